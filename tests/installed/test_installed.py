"""The package as pip installed it, run by the interpreter of the environment it is installed
in, with none of the host's variables set and the working folder outside the checkout:
    cd SOMEWHERE && env -i PATH=$PATH HOME=$HOME VENV/bin/python -m unittest discover -s CHECKOUT/tests/installed
(.ci/run's wheel step, docs/development.md). ORBYTE_INSTALLED_NUMPY=1 makes numpy a requirement
of the guide's examples here (the system's python3 has it).
"""
import base64
import csv
import glob
import hashlib
import json
import os
import re
import runpy
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest

VARIABLES = ("NETCORE_WRAPPER_NETCORE_DIR_zorvik", "NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik")
STARTED_WITH = {name: os.environ.get(name) for name in VARIABLES}
CHECKOUT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CHILD_TIMEOUT = 120

import zorvik.orbyte as orbyte  # noqa: E402  after the variables were read

PACKAGE = os.path.dirname(os.path.abspath(orbyte.__file__))
e, u, F = orbyte.entities, orbyte.utilities, orbyte.FileFormat


def clean_environment(**extra):
    environment = {name: os.environ[name] for name in ("PATH", "HOME") if name in os.environ}
    environment.update(extra)
    return environment


def run_child(test, script, environment=None, command=None):
    """The last line of a child interpreter's output as JSON; the child runs in an empty folder
    of its own with only PATH and HOME set (and what `environment` adds)."""
    folder = tempfile.mkdtemp()
    test.addCleanup(shutil.rmtree, folder, True)
    command = (command or []) + [sys.executable, "-c", script]
    done = subprocess.run(command, cwd=folder, env=environment or clean_environment(),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=CHILD_TIMEOUT)
    test.assertEqual(done.returncode, 0, done.stderr.decode(errors="replace"))
    return json.loads(done.stdout.decode().strip().splitlines()[-1])


def distribution_record():
    """The installed distribution's RECORD rows: (path relative to site-packages, hash, size)."""
    site = os.path.dirname(PACKAGE)
    infos = [n for n in os.listdir(site) if n.startswith("zorvik_orbyte-") and n.endswith(".dist-info")]
    if len(infos) != 1:
        raise AssertionError("one dist-info of zorvik.orbyte expected in %s, found %r" % (site, infos))
    with open(os.path.join(site, infos[0], "RECORD"), newline="") as record:
        return site, infos[0], list(csv.reader(record))


WHERE_CHILD = r'''
import json, os, sys
before = {name: os.environ.get(name) for name in %r}
import zorvik.orbyte as o
scene = o.Scene()
scene.root_node.create_child_node("box", o.entities.Box(1.0, 1.0, 1.0))
print(json.dumps({"before": before, "file": o.__file__, "prefix": sys.prefix, "cwd": os.getcwd(),
                  "after": {name: os.environ.get(name) for name in before},
                  "nodes": [n.name for n in scene.root_node.child_nodes]}))
''' % (VARIABLES,)


class Import(unittest.TestCase):
    """The import finds the runtime and the assemblies in the package, wherever it runs from."""

    def test_the_suite_runs_with_no_variable_set(self):
        self.assertEqual(STARTED_WITH, {name: None for name in VARIABLES})
        self.assertFalse(os.path.realpath(os.getcwd()).startswith(os.path.realpath(CHECKOUT) + os.sep),
                         "the suite runs from a folder outside the checkout")

    def test_the_package_names_its_own_folders_when_none_is_set(self):
        found = run_child(self, WHERE_CHILD)
        self.assertEqual(found["before"], {name: None for name in VARIABLES})
        package = os.path.dirname(found["file"])
        self.assertEqual(os.path.realpath(package), os.path.realpath(PACKAGE))
        self.assertTrue(os.path.realpath(package).startswith(os.path.realpath(found["prefix"]) + os.sep))
        self.assertEqual(found["after"], {VARIABLES[0]: os.path.join(package, "runtime"),
                                          VARIABLES[1]: os.path.join(package, "assemblies")})
        self.assertEqual(found["nodes"], ["box"])

    def test_a_variable_the_user_sets_wins_and_an_empty_one_counts_as_unset(self):
        nowhere = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, nowhere, True)
        cases = [
            # a runtime folder without the runtime: the host falls back to the executable's
            # folder, which holds none either, and the import fails
            ({VARIABLES[0]: nowhere}, "ImportError"),
            # no assembly folder: the managed types are not found
            ({VARIABLES[1]: nowhere}, "ImportError"),
            ({VARIABLES[0]: "", VARIABLES[1]: ""}, "imported"),
        ]
        script = (
            "import json, os\n"
            "try:\n"
            "    import zorvik.orbyte\n"
            "    outcome = 'imported'\n"
            "except ImportError as error:\n"
            "    outcome = 'ImportError'\n"
            "print(json.dumps({'outcome': outcome, 'seen': {n: os.environ.get(n) for n in %r}}))\n" % (VARIABLES,))
        for setting, outcome in cases:
            with self.subTest(setting=setting):
                found = run_child(self, script, clean_environment(**setting))
                self.assertEqual(found["outcome"], outcome, found)
                for name, value in setting.items():
                    if value:
                        self.assertEqual(found["seen"][name], value)

    def test_the_package_needs_no_dotnet_nor_icu_of_the_machine(self):
        # In a mount namespace of the child: the machine's .NET folder hidden under an empty one,
        # where a dotnet on PATH that links into it runs nothing (DOTNET_ROOT is not set), and
        # each ICU library of the system read as an empty file. The child imports and runs the
        # scenes' tests.
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("hiding the machine's folders needs unshare and the superuser")
        dotnet = shutil.which("dotnet")
        folder = os.path.dirname(os.path.realpath(dotnet)) if dotnet is not None else tempfile.mkdtemp()
        icu = sorted(path for pattern in ("/usr/lib/*/libicu*.so.*", "/usr/lib64/libicu*.so.*", "/usr/lib/libicu*.so.*")
                     for path in glob.glob(pattern) if not os.path.islink(path))
        hide = [shutil.which("unshare"), "-m", shutil.which("sh"), "-c",
                'mount -t tmpfs none "$1" && shift && while [ "$1" != -- ]; do mount --bind /dev/null "$1" || exit 1; '
                'shift; done && shift && exec "$@"', "sh", folder] + icu + ["--"]
        script = HIDDEN_CHILD % {"folder": folder, "icu": icu, "tests": os.path.dirname(os.path.abspath(__file__))}
        found = run_child(self, script, command=hide)
        self.assertEqual(found, {"hidden": True, "ran": 1, "failed": []})


HIDDEN_CHILD = r'''
import json, os, shutil, sys, unittest
def empty(path):
    with open(path, "rb") as f:
        return f.read(1) == b""
hidden = shutil.which("dotnet") is None and os.listdir(%(folder)r) == [] and all(empty(p) for p in %(icu)r)
sys.path.insert(0, %(tests)r)
import test_installed
result = unittest.TextTestRunner(stream=sys.stderr).run(
    unittest.defaultTestLoader.loadTestsFromTestCase(test_installed.Scenes))
print(json.dumps({"hidden": hidden, "ran": result.testsRun, "failed": [t for _, t in result.failures + result.errors]}))
'''


IMPORT_UNDER_SIGINT_CHILD = r'''
import json, signal, sys
signal.signal(signal.SIGINT, signal.default_int_handler)
outcome = "imported"
try:
    sys.stdout.write("importing\n")
    sys.stdout.flush()
    import zorvik.orbyte
    signal.signal(signal.SIGINT, lambda number, frame: None)
except KeyboardInterrupt:
    outcome = "KeyboardInterrupt"
signal.signal(signal.SIGINT, lambda number, frame: None)
sys.stdin.readline()
import zorvik.orbyte as o
scene = o.Scene()
scene.root_node.create_child_node("again", o.entities.Box())
print(json.dumps({"outcome": outcome, "again": [n.name for n in scene.root_node.child_nodes]}))
'''


class Interrupted(unittest.TestCase):
    def test_an_import_under_ctrl_c_raises_keyboard_interrupt_or_completes_and_can_be_made_again(self):
        outcomes = []
        for delay in (0.0, 0.05, 0.1, 0.2, 0.4):
            with self.subTest(delay=delay):
                child = subprocess.Popen([sys.executable, "-c", IMPORT_UNDER_SIGINT_CHILD], stdin=subprocess.PIPE,
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=clean_environment(),
                                         cwd=tempfile.gettempdir())
                try:
                    self.assertEqual(child.stdout.readline(), b"importing\n")
                    time.sleep(delay)  # the child has said the import is under way
                    os.kill(child.pid, signal.SIGINT)
                    out, err = child.communicate(b"sent\n", timeout=CHILD_TIMEOUT)
                finally:
                    if child.poll() is None:
                        child.kill()
                        child.wait()
                self.assertEqual(child.returncode, 0, err.decode(errors="replace"))
                found = json.loads(out.decode().splitlines()[-1])
                self.assertIn(found["outcome"], ("KeyboardInterrupt", "imported"))
                self.assertEqual(found["again"], ["again"])
                outcomes.append(found["outcome"])
        self.assertIn("KeyboardInterrupt", outcomes, "no signal came during an import")


def box_scene():
    """root -> "box" (a unit cube moved by (1, 2, 3)) -> "tri" (one triangle), and "empty"."""
    scene = orbyte.Scene()
    box = scene.root_node.create_child_node("box", e.Box(2.0, 2.0, 2.0))
    mesh = e.Mesh("triangle")
    for x, y, z in ((0, 0, 0), (1, 0, 0), (0, 1, 0)):
        mesh.control_points.append(u.Vector4(float(x), float(y), float(z), 1.0))
    mesh.create_polygon([0, 1, 2])
    box.create_child_node("tri", mesh)
    scene.root_node.create_child_node("empty")
    return scene


class Scenes(unittest.TestCase):
    """A scene opened, edited, saved in every format the stand-in writes, opened again, rendered."""

    FORMATS = [("obj", "WAVEFRONT_OBJ"), ("ply", "PLY"), ("stl", "STLASCII"),
               ("stl", "STL_BINARY"), ("pdf", "PDF"), ("txt", None)]

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_every_format_saved_opened_again_and_rendered(self):
        first = os.path.join(self.folder, "first.txt")
        box_scene().save(first, None)  # the stand-in's own document, by its name
        scene = orbyte.Scene.from_file(first)
        self.assertEqual([n.name for n in scene.root_node.child_nodes], ["box", "empty"])
        box = scene.root_node.get_child("box")
        box.transform.translation = u.Vector3(1.0, 2.0, 3.0)  # edited
        box.name = "moved"
        for extension, name in self.FORMATS:
            with self.subTest(format=name):
                path = os.path.join(self.folder, "scene-%s.%s" % (name, extension))
                scene.save(path, getattr(F, name) if name else None)
                again = orbyte.Scene.from_file(path)
                names = [n.name for n in again.root_node.child_nodes]
                if name == "STL_BINARY":
                    # no names: one solid of the cube's 12 triangles and the triangle
                    with open(path, "rb") as binary:
                        data = binary.read()
                    self.assertEqual((struct.unpack("<I", data[80:84])[0], len(data)), (13, 84 + 50 * 13))
                else:
                    # a format of one mesh a scene or of nodes with geometry keeps the moved box
                    self.assertIn("moved", names, names)
                # what was saved is what opens: saved once more, the file is the same
                twice = os.path.join(self.folder, "twice-%s.%s" % (name, extension))
                again.save(twice, getattr(F, name) if name else None)
                with open(path, "rb") as a, open(twice, "rb") as b:
                    if name in ("WAVEFRONT_OBJ", "STLASCII", "STL_BINARY", "PLY"):
                        self.assertEqual(a.read(), b.read())
                if name == "WAVEFRONT_OBJ":
                    with open(path) as text:
                        lines = text.read().splitlines()
                    # the cube's 8 corners and the triangle's 3, moved by (1, 2, 3)
                    vertices = [tuple(float(v) for v in l.split()[1:4]) for l in lines if l.startswith("v ")]
                    self.assertEqual(len(vertices), 11)
                    self.assertIn((0.0, 1.0, 2.0), vertices)
                    self.assertIn((2.0, 3.0, 4.0), vertices)
        camera = e.Camera("camera")
        scene.root_node.create_child_node("camera", camera).transform.set_translation(6.0, 5.0, 8.0)
        camera.look_at = u.Vector3(1.0, 2.0, 3.0)
        picture = os.path.join(self.folder, "scene.png")
        scene.render(camera, picture)
        texture = orbyte.render.TextureData.from_file(picture)
        self.assertEqual(texture.width, 1024)


class Guide(unittest.TestCase):
    def test_the_guide_examples(self):
        guide = os.path.join(CHECKOUT, "docs", "guide.md")
        runner = os.path.join(CHECKOUT, "tests", "python", "guide_examples.py")
        command = [sys.executable, runner] + (["--require-numpy"] if os.environ.get("ORBYTE_INSTALLED_NUMPY") else [])
        done = subprocess.run(command + [guide], env=clean_environment(), cwd=tempfile.gettempdir(),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace")[-4000:])


class Files(unittest.TestCase):
    """What pip installed: every file in RECORD with its hash, none naming the build machine."""

    def test_record_lists_every_file_with_its_hash(self):
        site, dist_info, rows = distribution_record()
        listed = {}
        for path, digest, size in rows:
            listed[os.path.normpath(os.path.join(site, path))] = (digest, size)
        on_disk = set()
        for dirpath, dirnames, filenames in os.walk(PACKAGE):
            dirnames[:] = [d for d in dirnames if d != "__pycache__"]
            for name in filenames:
                on_disk.add(os.path.normpath(os.path.join(dirpath, name)))
        self.assertEqual(on_disk - set(listed), set(), "files RECORD does not list")
        for path in sorted(on_disk):
            digest, size = listed[path]
            with self.subTest(path=os.path.relpath(path, site)):
                self.assertFalse(os.path.islink(path))
                with open(path, "rb") as f:
                    data = f.read()
                self.assertEqual(int(size), len(data))
                self.assertEqual(digest, "sha256=" + base64.urlsafe_b64encode(
                    hashlib.sha256(data).digest()).rstrip(b"=").decode())

    def test_no_file_names_the_checkout_or_its_build(self):
        needles = {os.path.realpath(CHECKOUT).encode(), os.path.abspath(CHECKOUT).encode()}
        for dirpath, dirnames, filenames in os.walk(PACKAGE):
            for name in filenames:
                with open(os.path.join(dirpath, name), "rb") as f:
                    data = f.read()
                for needle in needles:
                    self.assertNotIn(needle, data, os.path.join(dirpath, name))

    def test_native_libraries_carry_no_debug_sections_nor_search_paths(self):
        if shutil.which("readelf") is None:
            self.skipTest("readelf is not installed")
        for dirpath, dirnames, filenames in os.walk(PACKAGE):
            for name in filenames:
                if ".so" not in name:
                    continue
                path = os.path.join(dirpath, name)
                with self.subTest(library=os.path.relpath(path, PACKAGE)):
                    sections = subprocess.check_output(["readelf", "-S", "-W", path]).decode()
                    self.assertNotIn(".debug_info", sections)
                    dynamic = subprocess.check_output(["readelf", "-d", path]).decode()
                    # a search path, if any, is the library's own folder (some of the runtime's)
                    paths = re.findall(r"\((?:RPATH|RUNPATH)\)\s+Library r(?:un)?path: \[(.*)\]", dynamic)
                    self.assertEqual([p for p in paths if p != "$ORIGIN"], [])

    def test_the_runtime_is_carried_in_the_hosts_layout_with_its_licence(self):
        runtime = os.path.join(PACKAGE, "runtime")
        netcore = [n for n in os.listdir(runtime) if n.startswith("netcore")]
        self.assertEqual(len(netcore), 1, netcore)
        held = set(os.listdir(os.path.join(runtime, netcore[0])))
        for name in ("libzorvik.embed.coreclrwrap.so", "libcoreclr.so", "libclrjit.so", "System.Private.CoreLib.dll",
                     "Microsoft.NETCore.App.deps.json"):
            self.assertIn(name, held)
        with open(os.path.join(runtime, "LICENSE.txt")) as licence:
            self.assertIn("MIT License", licence.read())
        self.assertTrue(os.path.isfile(os.path.join(PACKAGE, "assemblies", "canvora", "WrpInterop.Zorvik.Orbyte.dll")))


class Hooks(unittest.TestCase):
    """get_pyinstaller_hook_dirs(): folders of the package, each with a hook in PyInstaller's form
    (hook-<module>.py, datas and binaries of (source, destination folder)) that lists the
    runtime and the assemblies, each file once, to its folder relative to the package."""

    def expected(self):
        site = os.path.dirname(PACKAGE)
        wanted = set()
        for folder in ("runtime", "assemblies"):
            for dirpath, dirnames, filenames in os.walk(os.path.join(PACKAGE, folder)):
                for name in filenames:
                    wanted.add((os.path.join(dirpath, name), os.path.relpath(dirpath, site)))
        return wanted

    def test_each_folder_holds_a_hook_that_lists_the_runtime_and_the_assemblies(self):
        folders = orbyte.get_pyinstaller_hook_dirs()
        self.assertEqual(len(folders), 5)
        wanted = self.expected()
        self.assertGreater(len(wanted), 150)
        modules = set()
        for folder in folders:
            with self.subTest(folder=folder):
                self.assertTrue(folder.startswith(PACKAGE + os.sep))
                hooks = [n for n in os.listdir(folder) if n.startswith("hook-") and n.endswith(".py")]
                self.assertEqual(len(hooks), 1, hooks)
                module = hooks[0][len("hook-"):-len(".py")]
                modules.add(module)
                found = runpy.run_path(os.path.join(folder, hooks[0]))
                entries = found["datas"] + found["binaries"]
                self.assertEqual(len(entries), len(set(entries)))
                self.assertEqual(set(entries), wanted)
                self.assertTrue(all(source.endswith(".so") for source, _ in found["binaries"]))
                self.assertFalse(any(source.endswith(".so") for source, _ in found["datas"]))
                if module == "zorvik.orbyte":
                    self.assertEqual(sorted(found["hiddenimports"]), ["zorvik.nexbase", "zorvik.tethra", "zorvik.vestrel"])
        self.assertEqual(modules, {"zorvik", "zorvik.orbyte", "zorvik.vestrel", "zorvik.tethra", "zorvik.nexbase"})

    def test_the_distribution_names_the_hook_folders_to_pyinstaller(self):
        site, dist_info, rows = distribution_record()
        with open(os.path.join(site, dist_info, "entry_points.txt")) as entry_points:
            lines = [line.strip() for line in entry_points if line.strip()]
        self.assertEqual(lines, ["[pyinstaller40]", "hook-dirs = zorvik.orbyte:get_pyinstaller_hook_dirs"])
        module, name = lines[1].split(" = ")[1].split(":")
        self.assertIs(getattr(sys.modules[module], name), orbyte.get_pyinstaller_hook_dirs)


if __name__ == "__main__":
    unittest.main()
