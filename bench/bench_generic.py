"""Iterating a managed collection of int32 values through its generic enumerator
(`_IterWrapper_1C150A13`), beside iterating a Python list of the same values in the
same run.

Prints one line per case: <case> <ns per element> <ns baseline> <ratio>.
"""
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "python"))

import _orbyte_testing as hooks  # noqa: E402
import support  # noqa: E402
import zorvik.orbyte as orbyte  # noqa: E402

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
REPEATS = 5


def best_of(run):
    """The best time per element of `run(fresh enumerator)` over the repeats."""
    best = None
    for _ in range(REPEATS):
        subject = run.prepare()
        start = time.perf_counter()
        run(subject)
        elapsed = (time.perf_counter() - start) * 1e9 / COUNT
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    hooks.join_runtime()
    iter_type = orbyte._tesmar._generic._IterWrapper_1C150A13
    hooks.register_sealed(iter_type)
    new_enumerator = support.Probe().function("NewEnumerator_1C150A13", ctypes.c_void_p, ctypes.py_object,
                                              type_name=b"Zorvik.Tesmar.Testing.GenericProbe")
    values = list(range(COUNT))

    def managed():
        return hooks.seal_wrap(new_enumerator(values), iter_type)

    def for_loop(w):
        for _ in w:
            pass

    def to_list(w):
        list(w)

    def case(loop, prepare):
        loop.prepare = prepare
        return best_of(loop)

    baseline_for = case(lambda w: for_loop(w), lambda: values)
    baseline_list = case(lambda w: to_list(w), lambda: values)
    managed_for = case(lambda w: for_loop(w), managed)
    managed_list = case(lambda w: to_list(w), managed)
    print("iter_int32_for/pylist %.1f %.1f %.2f" % (managed_for, baseline_for, managed_for / baseline_for))
    print("iter_int32_list/pylist %.1f %.1f %.2f" % (managed_list, baseline_list, managed_list / baseline_list))


if __name__ == "__main__":
    main()
