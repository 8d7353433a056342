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


if __name__ == "__main__":
    unittest.main()
