"""The README's commands, run with CMake and CTest replaced by recorders: what each
script asks of them, and what it prints while it builds."""
import os
import shutil
import stat
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPTS = os.path.join(ROOT, "scripts")

# Stands in for cmake and ctest: records its arguments (separated by US, one call a
# line); a configure run writes the interpreter list the real configure step leaves
# for build.sh.
RECORDER = r'''#!/usr/bin/env bash
{ printf '%s' "$(basename "$0")"; for a in "$@"; do printf '\037%s' "$a"; done; printf '\n'; } >>"$RECORDER_LOG"
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
  if [ "${args[$i]}" = "-B" ]; then
    mkdir -p "${args[$((i + 1))]}"
    printf '3.6\n3.13\n' >"${args[$((i + 1))]}/python-versions.txt"
  fi
done
'''


class ScriptsTestCase(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.temp)
        self.bin = os.path.join(self.temp, "bin")
        os.mkdir(self.bin)
        for name in ("cmake", "ctest"):
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(RECORDER)
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        self.log = os.path.join(self.temp, "calls.log")
        self.build = os.path.join(self.temp, "build")

    def stage_interpreter(self, script):
        """Stages a CPython 3.13 whose interpreter is the given shell script."""
        folder = os.path.join(self.build, "stage", "py313")
        os.makedirs(folder)
        interpreter = os.path.join(self.temp, "python3")
        with open(interpreter, "w") as f:
            f.write(script)
        os.chmod(interpreter, os.stat(interpreter).st_mode | stat.S_IXUSR)
        with open(os.path.join(folder, "interpreter"), "w") as f:
            f.write(interpreter + "\n")

    def run_script(self, name, *args, **env):
        child_env = dict(os.environ)
        child_env.pop("ORBYTE_PYTHON_VERSIONS", None)
        child_env.update({"PATH": self.bin + os.pathsep + os.environ["PATH"], "RECORDER_LOG": self.log,
                          "ORBYTE_BUILD_DIR": self.build, "ORBYTE_JOBS": "2"})
        child_env.update(env)
        result = subprocess.run(["bash", os.path.join(SCRIPTS, name)] + list(args), env=child_env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = [line.rstrip("\n").split("\x1f") for line in f]
        return result, calls

    def configure_calls(self, calls):
        return [c for c in calls if c[0] == "cmake" and "-S" in c]


class TestScript(ScriptsTestCase):
    def test_arguments_go_to_ctest(self):
        result, calls = self.run_script("test.sh", "-R", "python-3.13", "-V")
        self.assertEqual(result.returncode, 0, result.stderr)
        ctest = [c for c in calls if c[0] == "ctest"]
        self.assertEqual(len(ctest), 1)
        self.assertEqual(ctest[0][-3:], ["-R", "python-3.13", "-V"])
        self.assertIn("--output-on-failure", ctest[0])
        # none of them reached the configure step
        for call in self.configure_calls(calls):
            self.assertNotIn("-R", call)

    def test_a_line_per_build_stage(self):
        for script in ("test.sh", "demo.sh"):
            with self.subTest(script):
                result, calls = self.run_script(script)
                lines = result.stdout.decode().splitlines()
                stages = [line for line in lines if line.startswith("build: ")]
                self.assertGreaterEqual(len(stages), 8, lines)
                self.assertTrue(stages[0].startswith("build: configuring"))
                self.assertIn("build: CPython 3.6: companion packages, interop runtime, extension module, test hooks",
                              stages)
                self.assertIn("build: CPython 3.13: companion packages, interop runtime, extension module, test hooks",
                              stages)
                self.assertEqual(stages[-1], "build: done")
                # the build tools' own output is kept out of the terminal
                self.assertFalse([line for line in lines if line.startswith("[")])
                targets = [c[c.index("--target") + 1] for c in calls if "--target" in c]
                self.assertIn("orbyte_py313", targets)
                self.assertIn("orbyte_py36", targets)
                os.remove(self.log)

    def test_a_failing_stage_stops_with_the_end_of_the_log(self):
        with open(os.path.join(self.bin, "cmake"), "a") as f:
            f.write('case " $* " in *" orbyte_standin_managed "*) echo "error CS1002: ; expected"; exit 1 ;; esac\n')
        result, calls = self.run_script("test.sh")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("build: the stand-in managed assembly (dotnet build)", result.stdout.decode())
        self.assertIn("error CS1002: ; expected", result.stderr.decode())
        self.assertFalse([c for c in calls if c[0] == "ctest"])


class InterpreterRestriction(ScriptsTestCase):
    def versions_given(self, calls):
        return [[a for a in c if a.startswith("-DORBYTE_PYTHON_VERSIONS")] for c in self.configure_calls(calls)]

    def test_a_restriction_lasts_one_run_unless_asked(self):
        cases = (
            # (arguments, environment, the list each configure run is given)
            ((), {}, ["-DORBYTE_PYTHON_VERSIONS="]),
            (("-DORBYTE_PYTHON_VERSIONS=3.6;3.13",), {}, ["-DORBYTE_PYTHON_VERSIONS=3.6;3.13"]),
            ((), {"ORBYTE_PYTHON_VERSIONS": "3.8"}, ["-DORBYTE_PYTHON_VERSIONS=3.8"]),
        )
        for args, env, expected in cases:
            for stages in ((), ("--stages",)):
                with self.subTest(args=args, env=env, stages=stages):
                    if os.path.exists(self.log):
                        os.remove(self.log)
                    result, calls = self.run_script("build.sh", *(stages + args), **env)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(self.versions_given(calls), [expected])

    def test_the_iteration_form_keeps_working(self):
        result, calls = self.run_script("build.sh", "-DORBYTE_PYTHON_VERSIONS=3.6;3.13", ORBYTE_JOBS="3")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.configure_calls(calls)[0][-1], "-DORBYTE_PYTHON_VERSIONS=3.6;3.13")
        build = [c for c in calls if c[0] == "cmake" and "--build" in c]
        self.assertEqual(build, [["cmake", "--build", self.build, "-j", "3"]])


# Stands in for a staged interpreter: prints the variables a sanitized build sets.
SHOW_ENVIRONMENT = r'''#!/usr/bin/env bash
for name in LD_PRELOAD ASAN_OPTIONS UBSAN_OPTIONS PYTHONMALLOC; do
  printf '%s=%s\n' "$name" "${!name-<unset>}"
done
'''
SANITIZED = ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "PYTHONMALLOC")


class SanitizedBuildEnvironment(ScriptsTestCase):
    """run-python.sh gives the interpreter what the build folder's sanitize.env names."""

    def setUp(self):
        super().setUp()
        self.stage_interpreter(SHOW_ENVIRONMENT)

    def run_python(self, **env):
        child_env = {k: v for k, v in os.environ.items() if k not in SANITIZED}
        child_env.update({"ORBYTE_BUILD_DIR": self.build})
        child_env.update(env)
        result = subprocess.run(["bash", os.path.join(SCRIPTS, "run-python.sh"), "--python", "3.13"],
                                env=child_env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        return dict(line.split("=", 1) for line in result.stdout.decode().splitlines())

    def test_a_plain_build_sets_nothing(self):
        self.assertEqual(self.run_python(), {name: "<unset>" for name in SANITIZED})

    def test_the_settings_of_a_sanitized_build_reach_the_interpreter(self):
        with open(os.path.join(self.build, "sanitize.env"), "w") as f:
            f.write("LD_PRELOAD=/lib/a.so:/lib/b.so\nASAN_OPTIONS=detect_leaks=0:abort_on_error=1\n"
                    "UBSAN_OPTIONS=halt_on_error=1\nPYTHONMALLOC=malloc\n")
        self.assertEqual(self.run_python(), {"LD_PRELOAD": "/lib/a.so:/lib/b.so",
                                             "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1",
                                             "UBSAN_OPTIONS": "halt_on_error=1", "PYTHONMALLOC": "malloc"})
        # a variable the caller sets (CTest adds a report folder) is kept
        seen = self.run_python(ASAN_OPTIONS="log_path=/x/asan")
        self.assertEqual(seen["ASAN_OPTIONS"], "log_path=/x/asan")
        self.assertEqual(seen["PYTHONMALLOC"], "malloc")


# Stands in for a staged interpreter under demo.sh: says which example ran where and with
# which trace setting, and writes a file into its working folder as the examples do.
EXAMPLE = r'''#!/usr/bin/env bash
name=$(basename "$1" .py)
echo "ran $name in $PWD trace=${COREHOST_TRACE-unset} args=${*:2}"
echo "$name" >"$name.out"
'''


class Demo(ScriptsTestCase):
    """demo.sh runs each example after its title, in one folder it removes unless asked to keep it."""

    def setUp(self):
        super().setUp()
        self.stage_interpreter(EXAMPLE)
        self.tmp = os.path.join(self.temp, "tmp")
        os.mkdir(self.tmp)

    def run_demo(self, *args, **env):
        env.setdefault("TMPDIR", self.tmp)
        result, _ = self.run_script("demo.sh", *args, **env)
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout.decode().splitlines()

    def examples_and_folder(self, lines):
        ran = [line.split() for line in lines if line.startswith("ran ")]
        folders = {words[3] for words in ran}
        self.assertEqual(len(folders), 1, ran)
        folder = folders.pop()
        self.assertEqual(os.path.dirname(folder), self.tmp)
        return ran, folder

    def test_each_example_after_its_title_and_the_folder_removed(self):
        lines = self.run_demo()
        ran, folder = self.examples_and_folder(lines)
        names = [words[1] for words in ran]
        self.assertEqual(names, ["start_runtime", "scene_graph", "mesh", "entities", "formats", "materials",
                                 "render_scene", "type_catalogue"])
        for words in ran:
            index = lines.index(" ".join(words))
            self.assertTrue(lines[index - 1].startswith("== "), lines[index - 1])
        # the host trace in the first example only, said once
        self.assertEqual([words[4] for words in ran], ["trace=1"] + ["trace=unset"] * 7)
        self.assertEqual(len([line for line in lines if "COREHOST_TRACE" in line]), 1)
        # the examples that write files are given the folder
        self.assertEqual({words[1]: words[5:] for words in ran if words[5:] != ["args="]},
                         {name: ["args=" + folder] for name in ("formats", "materials", "render_scene")})
        self.assertFalse(os.path.exists(folder))
        self.assertEqual(os.listdir(self.tmp), [])
        self.assertIn("== The demo wrote these files into %s, now removed (keep them: demo.sh --keep):" % folder, lines)
        self.assertIn("render_scene.out", " ".join(lines[-8:]))

    def test_the_folder_is_kept_when_asked(self):
        for args, env in (((("--keep",)), {}), ((), {"ORBYTE_DEMO_KEEP": "1"})):
            with self.subTest(args=args, env=env):
                lines = self.run_demo(*args, **env)
                _, folder = self.examples_and_folder(lines)
                self.assertIn("== The pictures and files the demo wrote are in %s:" % folder, lines)
                self.assertEqual(len(os.listdir(folder)), 8)
                shutil.rmtree(folder)

    def test_an_unknown_option_is_refused(self):
        result, calls = self.run_script("demo.sh", "--kep", TMPDIR=self.tmp)
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage: demo.sh [--keep]", result.stderr.decode())
        self.assertEqual(calls, [])


class RunPythonInterpreter(ScriptsTestCase):
    """run-python.sh --interpreter runs another build of a staged version, never of another version."""

    def setUp(self):
        super().setUp()
        for tag in ("311", "313"):
            folder = os.path.join(self.build, "stage", "py" + tag)
            os.makedirs(folder)
            with open(os.path.join(folder, "interpreter"), "w") as f:
                f.write("/nonexistent/staged-python\n")
        self.other = os.path.join(self.temp, "other-python")
        with open(self.other, "w") as f:
            f.write('#!/usr/bin/env bash\n'
                    'if [ "$1" = -c ]; then echo "$OTHER_VERSION"; exit 0; fi\n'
                    'echo "other $* PYTHONPATH=$PYTHONPATH"\n')
        os.chmod(self.other, os.stat(self.other).st_mode | stat.S_IXUSR)

    def run_python(self, *args, **env):
        child_env = dict(os.environ, ORBYTE_BUILD_DIR=self.build, PYTHONPATH="")
        child_env.update(env)
        return subprocess.run(["bash", os.path.join(SCRIPTS, "run-python.sh")] + list(args), env=child_env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)

    def test_the_interpreter_runs_with_the_folder_of_its_version(self):
        stage = os.path.join(self.build, "stage")
        for args in (("--interpreter", self.other), ("--python", "3.11", "--interpreter", self.other),
                     ("--interpreter", self.other, "--python", "3.11")):
            with self.subTest(args=args):
                result = self.run_python(*(args + ("script.py", "x")), OTHER_VERSION="3.11")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode(), "other script.py x PYTHONPATH=%s/py311\n" % stage)

    def test_another_version_is_refused(self):
        for version, seen in (("3.12", "CPython 3.12"), ("", "CPython (not runnable)")):
            with self.subTest(version=version):
                result = self.run_python("--python", "3.11", "--interpreter", self.other, "-c", "1",
                                         OTHER_VERSION=version)
                self.assertEqual(result.returncode, 2)
                self.assertIn("%s, not 3.11 as the staged module needs" % seen, result.stderr.decode())
                self.assertEqual(result.stdout, b"")


@unittest.skipUnless(shutil.which("cmake"), "needs CMake")
class SanitizerReportCheck(unittest.TestCase):
    """The test sanitizer-reports fails, showing them, when any process left a report."""

    def run_check(self, folder, action):
        return subprocess.run(["cmake", "-DREPORTS=" + folder, "-DACTION=" + action, "-P",
                               os.path.join(ROOT, "cmake", "SanitizerReports.cmake")],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)

    def test_reports_fail_the_check(self):
        temp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, temp)
        folder = os.path.join(temp, "reports")
        self.assertEqual(self.run_check(folder, "clear").returncode, 0)
        self.assertEqual(os.listdir(folder), [])
        self.assertEqual(self.run_check(folder, "check").returncode, 0)
        with open(os.path.join(folder, "asan.4242"), "w") as f:
            f.write("==4242==ERROR: AddressSanitizer: heap-use-after-free\n")
        result = self.run_check(folder, "check")
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("heap-use-after-free", (result.stdout + result.stderr).decode())
        # the next run starts without the old reports
        self.assertEqual(self.run_check(folder, "clear").returncode, 0)
        self.assertEqual(self.run_check(folder, "check").returncode, 0)


BUILD = os.environ.get("ORBYTE_BUILD_DIR") or os.path.join(ROOT, "build")


def registered_tests():
    """The tests CTest registered in BUILD, as its JSON listing gives them."""
    import json
    result = subprocess.run(["ctest", "--show-only=json-v1"], cwd=BUILD, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, timeout=120)
    if result.returncode != 0:
        raise AssertionError(result.stderr.decode("utf-8", "replace"))
    return json.loads(result.stdout.decode("utf-8"))["tests"]


@unittest.skipUnless(shutil.which("ctest") and os.path.exists(os.path.join(BUILD, "CTestTestfile.cmake")),
                     "needs CTest and a configured build")
class RegisteredTests(unittest.TestCase):
    def test_every_registered_test_has_a_time_limit(self):
        """A test that hangs fails at its limit instead of holding CI until the job's own."""
        tests = registered_tests()
        self.assertTrue(tests)
        limits = {}
        for test in tests:
            properties = {p["name"]: p["value"] for p in test.get("properties", [])}
            limits[test["name"]] = properties.get("TIMEOUT")
        self.assertEqual([name for name, limit in limits.items() if not limit or limit <= 0], [])

    def test_every_test_file_runs_in_exactly_one_test_per_interpreter(self):
        """The suite runs as several CTest tests an interpreter: a file in none of them, or in
        two, would drop out of the run or run twice unseen."""
        files = sorted(name[:-3] for name in os.listdir(os.path.dirname(os.path.abspath(__file__)))
                       if name.startswith("test_") and name.endswith(".py"))
        runs = {}
        for test in registered_tests():
            command = test.get("command") or []
            if "unittest" not in command or "--python" not in command:
                continue
            version = command[command.index("--python") + 1]
            # the named modules; a dotted name is one test of a module (the cap's documents)
            modules = [a for a in command[command.index("unittest") + 1:] if not a.startswith("-") and "." not in a]
            for module in modules:
                runs.setdefault(version, {}).setdefault(module, []).append(test["name"])
        self.assertTrue(runs)
        for version, modules in sorted(runs.items()):
            with self.subTest(version=version):
                self.assertEqual([name for name in files if name not in modules], [], "files no test runs")
                self.assertEqual(sorted(set(modules) - set(files)), [], "modules run that are no test file")
                self.assertEqual({module: names for module, names in modules.items() if len(names) != 1}, {})


def ready_to_run_header(path):
    """The signature at the managed native header of a .NET assembly (b"RTR\\0" where its code is
    compiled ahead of time), or None where it has none."""
    import struct
    with open(path, "rb") as f:
        image = f.read()
    pe, = struct.unpack_from("<I", image, 0x3C)
    assert image[pe:pe + 4] == b"PE\0\0"
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    optional = pe + 24
    directories = optional + (112 if struct.unpack_from("<H", image, optional)[0] == 0x20B else 96)

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", image, optional + optional_size + 40 * i + 8)
            if address <= rva < address + size:
                return rva - address + raw
        raise AssertionError("no section holds 0x%x" % rva)
    cli, _ = struct.unpack_from("<II", image, directories + 14 * 8)
    native, native_size = struct.unpack_from("<II", image, offset(cli) + 64)
    return image[offset(native):offset(native) + 4] if native and native_size else None


STAGED_ASSEMBLY = os.path.join(os.environ.get("ORBYTE_STAGE_DIR", ""), "assemblies", "canvora", "WrpInterop.Zorvik.Orbyte.dll")


@unittest.skipUnless(os.path.exists(STAGED_ASSEMBLY), "needs the staged assembly")
class StagedAssembly(unittest.TestCase):
    def test_compiled_ahead_of_time_unless_configured_not_to_be(self):
        cache = os.path.join(os.path.dirname(os.environ["ORBYTE_STAGE_DIR"]), "CMakeCache.txt")
        with open(cache) as f:
            off = any(line.strip() in ("ORBYTE_READY_TO_RUN:BOOL=OFF", "ORBYTE_READY_TO_RUN:BOOL=0") for line in f)
        self.assertEqual(ready_to_run_header(STAGED_ASSEMBLY), None if off else b"RTR\0")
        # the assembly the compiler made, before it was compiled ahead of time, has no such header
        intermediate = os.path.join(os.path.dirname(os.environ["ORBYTE_STAGE_DIR"]), "managed", "obj",
                                    "WrpInterop.Zorvik.Orbyte", "release", "WrpInterop.Zorvik.Orbyte.dll")
        if os.path.exists(intermediate):
            self.assertIsNone(ready_to_run_header(intermediate))


# A project of its own that resolves the reference folder as the build does and writes it out.
REFERENCE_PROJECT = """cmake_minimum_required(VERSION 3.20)
project(reference_dir NONE)
include(%s)
orbyte_named_reference_dir(named)
file(WRITE ${CMAKE_BINARY_DIR}/named.txt "${named}")
"""


@unittest.skipUnless(shutil.which("cmake"), "needs CMake")
class ReferenceFolderSetting(unittest.TestCase):
    """ORBYTE_REFERENCE_DIR from the environment is kept in the CMake cache for the configurations
    that follow, a later value of it replaces the kept one, and a value given with -D outranks it."""

    def test_configurations_one_after_another(self):
        temp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, temp)
        source, build = os.path.join(temp, "source"), os.path.join(temp, "build")
        os.mkdir(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(REFERENCE_PROJECT % os.path.join(ROOT, "cmake", "ReferenceDir.cmake"))
        first, second, given, third = (os.path.join(temp, name) for name in ("first", "second", "given", "third"))
        steps = [
            # (the environment's value or None, configure arguments, the folder named after it)
            (first, [], first),
            (second, [], second),             # a later value replaces the one the cache kept
            (None, [], second),               # a configuration without it keeps the last
            ("data/here", [], os.path.join(source, "data", "here")),  # relative to the source folder
            (third, ["-DORBYTE_REFERENCE_DIR=" + given], given),
            (third, [], given),               # what -D gave stays
            (None, ["-DORBYTE_REFERENCE_DIR="], ""),  # until emptied
            (first, [], first),
        ]
        for number, (value, arguments, expected) in enumerate(steps):
            with self.subTest(step=number, environment=value, arguments=arguments):
                env = dict(os.environ)
                env.pop("ORBYTE_REFERENCE_DIR", None)
                if value is not None:
                    env["ORBYTE_REFERENCE_DIR"] = value
                result = subprocess.run(["cmake", "-S", source, "-B", build] + arguments, env=env, cwd=temp,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
                self.assertEqual(result.returncode, 0, (result.stdout + result.stderr).decode())
                with open(os.path.join(build, "named.txt")) as f:
                    self.assertEqual(f.read(), expected)


if __name__ == "__main__":
    unittest.main()
