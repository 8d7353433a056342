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
