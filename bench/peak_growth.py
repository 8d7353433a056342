"""What the file benchmarks' child interpreters share: the time of one call and the growth of
the process's peak resident size over it, read from /proc/self/status (VmHWM, reset just before
through /proc/self/clear_refs where the kernel lets it)."""

# put before the child's own code: defines measured(call), which prints "<ms> <bytes of peak growth>"
CHILD = """
import gc, time

def status(key):
    with open("/proc/self/status") as lines:
        for line in lines:
            if line.startswith(key + ":"):
                return int(line.split()[1]) * 1024

def measured(call):
    gc.collect()
    try:
        with open("/proc/self/clear_refs", "w") as clear:
            clear.write("5")
    except OSError:
        pass
    before = status("VmRSS")
    start = time.perf_counter()
    result = call()
    elapsed = (time.perf_counter() - start) * 1e3
    print(elapsed, status("VmHWM") - before)
    return result
"""

# a child that opens argv[1] through a path, a stream or a pipe (argv[3]: "path", "stream" for
# `open(path, "rb")` or "pipe" for a `cat` of the file, which cannot seek), after opening the
# small file argv[2] the same way, and prints what measured() prints of the first
OPEN = CHILD + """
import subprocess, sys
import zorvik.orbyte as orbyte

def load(path):
    if sys.argv[3] == "path":
        return orbyte.Scene.from_file(path)
    scene = orbyte.Scene()
    if sys.argv[3] == "pipe":
        cat = subprocess.Popen(["cat", path], stdout=subprocess.PIPE)
        try:
            scene.open(cat.stdout)
        finally:
            cat.stdout.close()
            cat.wait()
        return scene
    with open(path, "rb") as stream:
        scene.open(stream)
    return scene

load(sys.argv[2])
scene = measured(lambda: load(sys.argv[1]))
"""

MB = 1e6


def run_cases(cases, argv, measure):
    """Runs the cases ([(case, extension)]) that `argv` ([side] [case ...]; side 1000 and every
    case without arguments) asks for: measure(case, path, small, side) gives the child's
    "<ms> <bytes of peak growth>" for the file at `path`, which it leaves there; prints
    "<case> <ms> <MB peak growth> <MB file> <growth / file size>"."""
    import os
    import tempfile
    side = int(argv[0]) if argv else 1000
    asked = argv[1:] or [case for case, _ in cases]
    with tempfile.TemporaryDirectory() as folder:
        for case, extension in cases:
            if case not in asked:
                continue
            path, small = os.path.join(folder, case + extension), os.path.join(folder, case + "-small" + extension)
            ms, growth = measure(case, path, small, side).split()
            size = os.path.getsize(path)
            print("%s %.0f %.1f %.1f %.2f" % (case, float(ms), int(growth) / MB, size / MB, int(growth) / size))
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
