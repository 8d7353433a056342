"""Cost of representative calls through the module, against baselines measured in
the same process and run: an empty C-API method called from Python, and the same
managed entry point called through its function pointer from C.

Prints one line per case and baseline: <case> <ns per call> <ns baseline> <ratio>.
"""
import sys
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
REPEATS = 5


def per_call(loop):
    best = None
    for _ in range(REPEATS):
        start = time.perf_counter()
        loop(COUNT)
        elapsed = (time.perf_counter() - start) * 1e9 / COUNT
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    hooks.join_runtime()
    obj = orbyte.Z3DObject("bench")
    noop = hooks.noop

    def capi(n):
        for _ in range(n):
            noop(obj)

    def get_name(n):
        for _ in range(n):
            obj.name

    def set_name(n):
        for _ in range(n):
            obj.name = "bench"

    def find_property(n):
        find = obj.find_property
        for _ in range(n):
            find("absent")

    baseline = per_call(capi)
    cases = [("get_name", get_name, "get_Name"), ("set_name", set_name, "set_Name"),
             ("find_property", find_property, "call_000_FindProperty")]
    for name, loop, member in cases:
        cost = per_call(loop)
        direct = min(hooks.direct_call(member, obj, "bench" if member != "call_000_FindProperty" else "absent", COUNT)
                     for _ in range(REPEATS))
        print("%s/capi %.1f %.1f %.2f" % (name, cost, baseline, cost / baseline))
        print("%s/direct %.1f %.1f %.2f" % (name, cost, direct, cost / direct))


if __name__ == "__main__":
    main()
