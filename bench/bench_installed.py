"""The import and a process's first open from the installed package (a wheel pip installed in a
virtual environment, no variable set) beside the staged module (scripts/run-python.sh's
variables), side by side in one run.

    ./scripts/run-python.sh bench/bench_installed.py [VENV-PYTHON]

VENV-PYTHON is an environment's interpreter that has the package installed, of the staged
CPython's version; without it the bench packs a wheel of the stage (packaging/orbyte_wheel.py
--from-build), installs it in a virtual environment of its own and removes it afterwards.
Each round runs the staged and the installed command once, in turn (bench_import.py's rounds);
the ratio is the median of the rounds' own ratios (installed over staged) with its quartiles.
Goal: the installed import within 1.1 times the staged one.

Prints:
  installed/import <ms staged> <ms installed> <ratio> <ratio q1> <ratio q3>
        a whole run of `python -c "import zorvik.orbyte"`, less a bare `python -c pass` of its
        own interpreter
  installed/first_open_ply_binary_10000 <ms staged> <ms installed> <ratio> <ratio q1> <ratio q3>
        bench_first_open.py's first open, in the process that imported the module
"""
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_first_open import write_grid  # noqa: E402
from bench_import import quartiles  # noqa: E402

ROUNDS = 41
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VARIABLES = ("NETCORE_WRAPPER_NETCORE_DIR_zorvik", "NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik")
FIRST_OPEN = """
import sys, time
import zorvik.orbyte as orbyte
start = time.perf_counter()
orbyte.Scene.from_file(sys.argv[1])
print((time.perf_counter() - start) * 1e3)
"""


def installed_environment():
    """The environment an installed package runs in: the host's variables unset, and the
    staged folder off the path."""
    environment = dict(os.environ)
    for name in VARIABLES + ("PYTHONPATH", "ORBYTE_STAGE_DIR"):
        environment.pop(name, None)
    return environment


def make_venv(folder):
    """A virtual environment of this interpreter with a wheel of the stage installed."""
    stage = os.environ.get("ORBYTE_STAGE_DIR")
    if not stage:
        raise SystemExit("bench_installed.py: run it through scripts/run-python.sh, or name an environment's python")
    venv = os.path.join(folder, "venv")
    subprocess.run([sys.executable, "-m", "venv", venv], check=True, env=installed_environment())
    python = os.path.join(venv, "bin", "python")
    subprocess.run([python, os.path.join(ROOT, "packaging", "orbyte_wheel.py"), "--from-build",
                    os.path.dirname(stage), os.path.join(folder, "wheels")],
                   check=True, stdout=subprocess.DEVNULL, env=installed_environment())
    wheel, = glob.glob(os.path.join(folder, "wheels", "*.whl"))
    subprocess.run([python, "-m", "pip", "install", "-q", "--no-index", wheel], check=True,
                   env=installed_environment())
    return python


def rounds(commands):
    """[[wall ms of each round] for each (command, environment)], after one round unmeasured."""
    times = [[] for _ in commands]
    for i in range(ROUNDS + 1):
        for (command, environment), taken in zip(commands, times):
            start = time.perf_counter()
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=environment, cwd=tempfile.gettempdir())
            if i:
                taken.append((time.perf_counter() - start) * 1e3)
    return times


def printed_rounds(commands):
    """[[the float each round's command printed] for each (command, environment)]."""
    values = [[] for _ in commands]
    for i in range(ROUNDS + 1):
        for (command, environment), found in zip(commands, values):
            out = subprocess.run(command, check=True, stdout=subprocess.PIPE, env=environment,
                                 universal_newlines=True, cwd=tempfile.gettempdir()).stdout
            if i:
                found.append(float(out.split()[-1]))
    return values


def row(name, staged, installed):
    first, ratio, third = quartiles([i / s for s, i in zip(staged, installed)])
    print("%s %.1f %.1f %.2f %.2f %.2f" % (name, statistics.median(staged), statistics.median(installed),
                                           ratio, first, third))


def main():
    folder = tempfile.mkdtemp(prefix="orbyte-bench-installed-")
    try:
        installed = sys.argv[1] if len(sys.argv) > 1 else make_venv(folder)
        staged_env, installed_env = dict(os.environ), installed_environment()
        imported, bare, installed_imported, installed_bare = rounds([
            ([sys.executable, "-c", "import zorvik.orbyte"], staged_env),
            ([sys.executable, "-c", "pass"], staged_env),
            ([installed, "-c", "import zorvik.orbyte"], installed_env),
            ([installed, "-c", "pass"], installed_env)])
        row("installed/import", [i - b for i, b in zip(imported, bare)],
            [i - b for i, b in zip(installed_imported, installed_bare)])
        grid = os.path.join(folder, "grid.ply")
        write_grid(grid)
        staged_open, installed_open = printed_rounds([
            ([sys.executable, "-c", FIRST_OPEN, grid], staged_env),
            ([installed, "-c", FIRST_OPEN, grid], installed_env)])
        row("installed/first_open_ply_binary_10000", staged_open, installed_open)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
