"""The wheel's build backend (packaging/orbyte_wheel.py) in parts: the zip it writes, the files
it refuses, the runtime folder and build folder it takes, a failed stage's report, the hooks,
the source archive.
The wheel built whole and installed is tests/installed/'s (run by .ci/wheels)."""
import base64
import contextlib
import csv
import hashlib
import importlib.util
import io
import os
import re
import runpy
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile
import unittest
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
# loaded from its file: packaging/ on the path would put its zorvik package before the stage's
_spec = importlib.util.spec_from_file_location("orbyte_wheel", os.path.join(ROOT, "packaging", "orbyte_wheel.py"))
orbyte_wheel = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(orbyte_wheel)


def digest_of(data):
    return "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()


class Folder(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.folder = self._folder.name
        self.addCleanup(self._folder.cleanup)

    def write(self, relative, data=b"", mode=0o644):
        path = os.path.join(self.folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)
        os.chmod(path, mode)
        return path


class WheelZip(Folder):
    INFO = {"wheel_tag": "cp39-cp39-linux_x86_64"}

    def test_record_lists_every_entry_with_its_hash_and_size_and_itself_last(self):
        tool = self.write("bin/tool", b"\x7fELF" + bytes(range(256)) * 40, 0o755)
        files = [("zorvik/__init__.py", b"x = 1\n", True), ("zorvik/runtime/netcore8.0/tool", tool, False),
                 ("zorvik/empty.txt", b"", True)]
        name = orbyte_wheel.write_wheel(self.folder, self.INFO, files, "1.2.3")
        self.assertEqual(name, "zorvik_orbyte-1.2.3-cp39-cp39-linux_x86_64.whl")
        self.assertFalse(os.path.exists(os.path.join(self.folder, name + ".part")))
        with zipfile.ZipFile(os.path.join(self.folder, name)) as wheel:
            names = wheel.namelist()
            rows = list(csv.reader(io.StringIO(wheel.read("zorvik_orbyte-1.2.3.dist-info/RECORD").decode())))
            self.assertEqual(rows[-1], ["zorvik_orbyte-1.2.3.dist-info/RECORD", "", ""])
            self.assertEqual(sorted(r[0] for r in rows), sorted(names))
            for path, digest, size in rows[:-1]:
                data = wheel.read(path)
                self.assertEqual((digest, int(size)), (digest_of(data), len(data)), path)
            with open(tool, "rb") as source:
                self.assertEqual(wheel.read("zorvik/runtime/netcore8.0/tool"), source.read())
            modes = {i.filename: i.external_attr >> 16 for i in wheel.infolist()}
            self.assertEqual(modes["zorvik/runtime/netcore8.0/tool"], stat.S_IFREG | 0o755)
            self.assertEqual(modes["zorvik/__init__.py"], stat.S_IFREG | 0o644)
            self.assertTrue(all(i.compress_type == zipfile.ZIP_DEFLATED for i in wheel.infolist()))
            wheel_text = wheel.read("zorvik_orbyte-1.2.3.dist-info/WHEEL").decode()
            self.assertIn("Tag: cp39-cp39-linux_x86_64\n", wheel_text)
            self.assertIn("Root-Is-Purelib: false\n", wheel_text)
            metadata = wheel.read("zorvik_orbyte-1.2.3.dist-info/METADATA").decode()
            self.assertIn("Name: zorvik.orbyte\nVersion: 1.2.3\n", metadata)

    def test_the_tag_names_this_interpreter(self):
        info = orbyte_wheel.interpreter()
        v = sys.version_info
        self.assertTrue(info["wheel_tag"].startswith("cp%d%d-cp%d%d%s-" % (v[0], v[1], v[0], v[1], sys.abiflags)))
        self.assertEqual(info["version"], "%d.%d" % v[:2])

    def test_the_version_is_the_modules(self):
        import zorvik.orbyte
        self.assertEqual(orbyte_wheel.module_version(), str(zorvik.orbyte.VERSION))


class Refusals(Folder):
    def test_a_file_made_here_that_names_a_build_machine_folder_is_refused(self):
        build = os.path.join(self.folder, "build")
        dotnet = os.path.join(self.folder, "dotnet")
        for needle in (orbyte_wheel.ROOT, build, dotnet):
            with self.subTest(needle=needle):
                path = self.write("lib.so", b"\0" + needle.encode() + b"/src/x.cpp\0")
                with self.assertRaises(orbyte_wheel.BuildError) as raised:
                    orbyte_wheel.check_no_build_paths([("zorvik/lib.so", path, True)], build, dotnet)
                self.assertIn("zorvik/lib.so", str(raised.exception))
        # the runtime's own files are not this machine's build: left as shipped
        orbyte_wheel.check_no_build_paths([("zorvik/runtime/x", path, False), ("zorvik/a.py", b"a", True)],
                                          build, dotnet)

    def test_the_runtime_folder_is_the_highest_that_holds_the_wrapper(self):
        for name, holds in (("netcore8.0", True), ("netcore10.0", True), ("netcore11.0", False),
                            ("netcore12", True), ("netcore9.9", True)):
            self.write(os.path.join("runtime", name, orbyte_wheel.WRAPPER_LIBRARY if holds else "other.so"))
        self.assertEqual(orbyte_wheel.netcore_folder(os.path.join(self.folder, "runtime")), "netcore10.0")
        os.makedirs(os.path.join(self.folder, "none"))
        with self.assertRaises(orbyte_wheel.BuildError):
            orbyte_wheel.netcore_folder(os.path.join(self.folder, "none"))

    def test_a_build_folder_staged_for_another_abi_is_refused(self):
        info = orbyte_wheel.interpreter()
        cases = [("%s" % info["suffix"], True), (".cpython-99-x86_64-linux-gnu.so", False)]
        for suffix, matches in cases:
            with self.subTest(suffix=suffix):
                build = os.path.join(self.folder, "b" + str(matches))
                staged = self.write(os.path.join(build, "stage", "py" + info["tag"], "python"),
                                    ("#!/bin/sh\necho %s; echo %s\n" % (info["version"], suffix)).encode(), 0o755)
                self.write(os.path.join(build, "stage", "py" + info["tag"], "interpreter"), (staged + "\n").encode())
                self.assertEqual(orbyte_wheel.staged_interpreter_matches(info, build), matches)
        self.assertFalse(orbyte_wheel.staged_interpreter_matches(info, os.path.join(self.folder, "nothing")))
        with self.assertRaises(orbyte_wheel.BuildError):
            orbyte_wheel.build_from(info, os.path.join(self.folder, "bFalse"))

    def test_a_stage_that_links_into_two_runtimes_is_refused(self):
        info = orbyte_wheel.interpreter()
        build = os.path.join(self.folder, "build")
        import zorvik.vestrel
        with open(zorvik.vestrel.__file__, "rb") as library:  # a shared library that strip takes
            elf = library.read()
        for module in ("orbyte",) + orbyte_wheel.COMPANIONS:
            self.write(os.path.join(build, "stage", "py" + info["tag"], "zorvik", module + info["suffix"]), elf)
        self.write(os.path.join(build, "stage", "py" + info["tag"], "zorvik", "nexbase.py"))
        netcore = os.path.join(build, "stage", "runtime", "netcore8.0")
        self.write(os.path.join(netcore, orbyte_wheel.WRAPPER_LIBRARY), elf)
        for version, name in (("8.0.1", "libcoreclr.so"), ("8.0.2", "System.Runtime.dll")):
            target = self.write(os.path.join("dotnet", "shared", "Microsoft.NETCore.App", version, name))
            os.symlink(target, os.path.join(netcore, name))
        scratch = os.path.join(self.folder, "scratch")
        os.makedirs(scratch)
        with self.assertRaises(orbyte_wheel.BuildError) as raised:
            orbyte_wheel.wheel_files(info, build, scratch)
        self.assertIn("another .NET runtime", str(raised.exception))

    def test_each_interpreter_build_has_a_folder_of_its_own(self):
        info = orbyte_wheel.interpreter()
        folders = {orbyte_wheel.own_build_folder(dict(info, **change))
                   for change in ({}, {"include": "/elsewhere/include"}, {"suffix": ".other.so"})}
        self.assertEqual(len(folders), 3)
        self.assertEqual(orbyte_wheel.own_build_folder(info), orbyte_wheel.own_build_folder(dict(info)))


class SourceArchive(Folder):
    EPOCH = 1700000000

    def build(self, root, folder, epoch=EPOCH):
        saved = os.environ.get("SOURCE_DATE_EPOCH")
        if epoch is None:
            os.environ.pop("SOURCE_DATE_EPOCH", None)
        else:
            os.environ["SOURCE_DATE_EPOCH"] = str(epoch)
        try:
            with contextlib.redirect_stdout(io.StringIO()):
                name = orbyte_wheel.make_sdist(folder, root)
        finally:
            if saved is None:
                os.environ.pop("SOURCE_DATE_EPOCH", None)
            else:
                os.environ["SOURCE_DATE_EPOCH"] = saved
        with open(os.path.join(folder, name), "rb") as archive:
            return name, archive.read()

    def members(self, data):
        with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as archive:
            return archive.getmembers(), {m.name: archive.extractfile(m).read() for m in archive.getmembers()
                                          if m.isfile()}

    def test_the_checkouts_archive_holds_its_tracked_files_and_what_the_build_names(self):
        version = orbyte_wheel.module_version()
        name, data = self.build(ROOT, self.folder)
        self.assertEqual(name, "zorvik_orbyte-%s.tar.gz" % version)
        self.assertEqual(self.build(ROOT, os.path.join(self.folder, "again"))[1], data)  # one tree, one archive
        members, contents = self.members(data)
        top = "zorvik_orbyte-%s/" % version
        names = [m.name for m in members]
        self.assertEqual(names[0], top + "PKG-INFO")
        self.assertEqual(names[1:], sorted(names[1:]))
        for member in members:
            self.assertTrue(member.name.startswith(top) and ".." not in member.name.split("/"), member.name)
            self.assertEqual((member.uid, member.gid, member.uname, member.gname, member.mtime),
                             (0, 0, "", "", self.EPOCH), member.name)
            self.assertTrue(member.isfile(), member.name)
        inside = {n[len(top):] for n in names}
        for left_out in ("build/", ".git/", "__pycache__/", "standin/managed/bin/", "standin/managed/obj/"):
            self.assertEqual([n for n in inside if ("/" + n).find("/" + left_out) >= 0], [], left_out)
        self.assertEqual([n for n in inside if n.endswith(".pyc")], [])
        metadata = contents[top + "PKG-INFO"].decode()
        self.assertEqual(metadata, orbyte_wheel.metadata_text(version))
        self.assertIn("Name: zorvik.orbyte\nVersion: %s\n" % version, metadata)
        self.assertTrue(metadata.startswith("Metadata-Version: 2.2\n"))
        with open(os.path.join(ROOT, "packaging", "orbyte_wheel.py"), "rb") as backend:
            self.assertEqual(contents[top + "packaging/orbyte_wheel.py"], backend.read())
        self.assertEqual(stat.S_IMODE(dict(zip(names, members))[top + "scripts/build.sh"].mode), 0o755)
        self.assertEqual(stat.S_IMODE(dict(zip(names, members))[top + "CMakeLists.txt"].mode), 0o644)
        # what the build reads: the backend's own files, and every path CMakeLists.txt names
        needed = {"pyproject.toml", "CMakeLists.txt", "packaging/orbyte_wheel.py", "packaging/zorvik/__init__.py",
                  "src/module/module_init.cpp", "standin/CMakeLists.txt"}
        with open(os.path.join(ROOT, "CMakeLists.txt")) as cmake:
            text = cmake.read()
        named = set(re.findall(r"\binclude\(([\w/.]+\.cmake)\)", text))
        named |= {d + "/CMakeLists.txt" for d in re.findall(r"add_subdirectory\(([\w/]+)\)", text)}
        named |= set(re.findall(r"\$\{CMAKE_SOURCE_DIR\}/([\w/.-]+\.\w+)(?=[\s)])", text))
        self.assertGreater(len(named), 5)
        self.assertEqual(sorted((needed | named) - inside), [])
        for folder in ("src", "standin", "api", "codegen", "packaging", "cmake", "tests"):
            self.assertTrue(any(n.startswith(folder + "/") for n in inside), folder)
        # every file git tracks, and no other
        try:
            listed = subprocess.check_output(["git", "-C", ROOT, "ls-files", "-z"], stderr=subprocess.DEVNULL)
        except (OSError, subprocess.CalledProcessError):
            return  # not a clone: the tree walked instead, as the next test checks
        tracked = {n.decode() for n in listed.split(b"\0") if n and os.path.lexists(os.path.join(ROOT, n.decode()))}
        self.assertEqual(inside - {"PKG-INFO"}, tracked)

    def fixture(self):
        root = os.path.join(self.folder, "tree")
        version_line = b'add_version(root, "VERSION", 1, 2, "4.5.6")\n'
        wanted = {"src/module/module_init.cpp": version_line, "CMakeLists.txt": b"project(x)\n",
                  "cmake/A.cmake": b"", "src/build/inner.cpp": b"kept: only the top build folders are a build's",
                  "standin/managed/src/A.cs": b"class A {}", "distinct/x": b"x", "scripts/run": b"#!/bin/sh\n"}
        for relative, data in wanted.items():
            self.write(os.path.join("tree", relative), data, 0o755 if relative == "scripts/run" else 0o644)
        for relative in ("build/CMakeCache.txt", "build-sanitize/x.o", "dist/old.tar.gz", ".git/HEAD",
                         "src/__pycache__/a.cpython-313.pyc", "codegen/b.pyc", "standin/managed/bin/A.dll",
                         "standin/managed/obj/A.json"):
            self.write(os.path.join("tree", relative), b"left out")
        os.symlink("module/module_init.cpp", os.path.join(root, "src", "alias.cpp"))
        os.symlink("../cmake", os.path.join(root, "src", "cmake"))
        return root, dict(wanted, **{"src/alias.cpp": "module/module_init.cpp", "src/cmake": "../cmake"})

    def test_a_tree_that_is_no_clone_is_walked_but_for_what_builds_leave(self):
        root, wanted = self.fixture()
        out = os.path.join(root, "dist")  # the archive's own folder inside the tree is left out as well
        when = 1600000000
        for path in orbyte_wheel.walked_files(root):
            os.utime(os.path.join(root, path), (when - 50, when - 50), follow_symlinks=False)
        os.utime(os.path.join(root, "cmake", "A.cmake"), (when, when))
        name, data = self.build(root, out, epoch=None)
        self.assertEqual(name, "zorvik_orbyte-4.5.6.tar.gz")
        members, contents = self.members(data)
        top = "zorvik_orbyte-4.5.6/"
        self.assertEqual({m.name[len(top):] for m in members}, set(wanted) | {"PKG-INFO"})
        for member in members:
            relative = member.name[len(top):]
            self.assertEqual(member.mtime, when, relative)  # the newest file's time, with no variable set
            if member.issym():
                self.assertEqual(member.linkname, wanted[relative])
            elif relative != "PKG-INFO":
                self.assertEqual(contents[member.name], wanted[relative])
                self.assertEqual(stat.S_IMODE(member.mode), 0o755 if relative == "scripts/run" else 0o644)
        self.assertIn("Version: 4.5.6\n", contents[top + "PKG-INFO"].decode())
        # the archive unpacked is a tree whose own archive is the same
        unpacked = os.path.join(self.folder, "unpacked")
        with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as archive:
            for member in archive.getmembers():  # as the "data" filter of later versions checks
                self.assertFalse(member.name.startswith("/") or ".." in member.name.split("/"))
            archive.extractall(unpacked, **({"filter": "data"} if hasattr(tarfile, "data_filter") else {}))
        self.assertEqual(self.build(os.path.join(unpacked, top), os.path.join(self.folder, "second"), None)[1], data)

    def test_a_link_out_of_the_tree_is_refused(self):
        for target in ("../../outside", "/etc/hostname", "../src/../../x"):
            with self.subTest(target=target):
                root, _ = self.fixture()
                os.symlink(target, os.path.join(root, "src", "escape"))
                with self.assertRaises(orbyte_wheel.BuildError) as raised:
                    self.build(root, os.path.join(self.folder, "out"))
                self.assertIn("src/escape", str(raised.exception))
                self.assertEqual(os.listdir(os.path.join(self.folder, "out")), [])
                shutil.rmtree(root)

    def test_the_hooks_answer_as_a_build_frontend_calls_them(self):
        self.assertEqual(orbyte_wheel.get_requires_for_build_sdist(), [])
        self.assertEqual(orbyte_wheel.get_requires_for_build_sdist({"x": "y"}), [])
        with contextlib.redirect_stdout(io.StringIO()):
            name = orbyte_wheel.build_sdist(self.folder)
        self.assertTrue(os.path.isfile(os.path.join(self.folder, name)))
        self.assertEqual(os.listdir(self.folder), [name])


class Stages(Folder):
    def test_a_stage_that_fails_reports_the_end_of_its_log(self):
        log = os.path.join(self.folder, "build.log")
        stages = orbyte_wheel.Stages(log)
        said = io.StringIO()
        with contextlib.redirect_stdout(said), self.assertRaises(orbyte_wheel.BuildError) as raised:
            stages.run("the first", [sys.executable, "-c", "print('first ran')"])
            stages.run("the second", [sys.executable, "-c",
                                      "import sys\nfor i in range(100): print('line', i)\nsys.exit(2)"])
        self.assertEqual(said.getvalue(), "build: the first\nbuild: the second\n")
        text = str(raised.exception)
        self.assertIn("FAILED while building the second", text)
        self.assertIn("line 99\n", text)
        self.assertIn("line %d\n" % (100 - orbyte_wheel.LOG_TAIL_LINES + 1), text)
        self.assertNotIn("line %d\n" % (100 - orbyte_wheel.LOG_TAIL_LINES - 1), text)
        with open(log) as whole:
            self.assertIn("first ran", whole.read())
        with contextlib.redirect_stdout(said), self.assertRaises(orbyte_wheel.BuildError) as raised:
            stages.run("the third", [os.path.join(self.folder, "no-such-program")])
        self.assertIn("cannot be run", str(raised.exception))


class Hooks(Folder):
    def test_a_hook_lists_the_runtime_and_the_assemblies_from_where_it_lies(self):
        package = os.path.join(self.folder, "site", "zorvik")
        wanted = set()
        for relative in ("runtime/netcore8.0/libcoreclr.so", "runtime/netcore8.0/System.Runtime.dll",
                         "runtime/LICENSE.txt", "assemblies/canvora/WrpInterop.Zorvik.Orbyte.dll"):
            path = self.write(os.path.join("site", "zorvik", relative))
            wanted.add((path, os.path.join("zorvik", os.path.dirname(relative))))
        self.write(os.path.join("site", "zorvik", "orbyte.so"))  # not the runtime's
        for folder, module in orbyte_wheel.HOOK_FOLDERS:
            with self.subTest(module=module):
                depth = folder.count("/") + 2
                hook = self.write(os.path.join("site", "zorvik", folder, "hook-%s.py" % module),
                                  orbyte_wheel.hook_text(module, depth).encode())
                found = runpy.run_path(hook)
                self.assertEqual(set(found["datas"] + found["binaries"]), wanted)
                self.assertEqual({s for s, _ in found["binaries"]},
                                 {os.path.join(package, "runtime", "netcore8.0", "libcoreclr.so")})
                self.assertEqual("hiddenimports" in found, module == "zorvik.orbyte")


if __name__ == "__main__":
    unittest.main()
