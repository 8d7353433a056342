"""The wheel's build backend (packaging/orbyte_wheel.py) in parts: the zip it writes, the files
it refuses, the runtime folder and build folder it takes, a failed stage's report, the hooks.
The wheel built whole and installed is tests/installed/'s (run by .ci/wheels)."""
import base64
import contextlib
import csv
import hashlib
import importlib.util
import io
import os
import runpy
import stat
import sys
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
