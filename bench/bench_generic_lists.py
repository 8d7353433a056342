"""Operations on a list-interface wrapper of int32 values (`_IListWrapper_1C150A13` over
a managed List<int>), each beside the same operation on a Python list in the same run.

Prints one line per case: <case> <ns per operation> <ns baseline> <ratio>.
"""
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "python"))

import _orbyte_testing as hooks  # noqa: E402
import support  # noqa: E402
import zorvik.orbyte as orbyte  # noqa: E402

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
SIZE = 1000
REPEATS = 5


def best_of(operation, prepare, count):
    """The best time per operation over the repeats, each on a fresh subject."""
    best = None
    for _ in range(REPEATS):
        subject = prepare()
        start = time.perf_counter()
        operation(subject, count)
        elapsed = (time.perf_counter() - start) * 1e9 / count
        best = elapsed if best is None else min(best, elapsed)
        del subject
    return best


def item(w, count):
    i = 500
    for _ in range(count):
        w[i]


def slice_100(w, count):
    for _ in range(count):
        w[100:200]


def length(w, count):
    for _ in range(count):
        len(w)


def append(w, count):
    x = 7
    for _ in range(count):
        w.append(x)


def main():
    hooks.join_runtime()
    list_type = orbyte._tesmar._generic._IListWrapper_1C150A13
    hooks.register_sealed(list_type)
    new_source = support.Probe().function("NewSource_1C150A13", ctypes.c_void_p, ctypes.py_object, ctypes.c_int,
                                          ctypes.c_int, type_name=b"Zorvik.Tesmar.Testing.GenericProbe")
    values = list(range(SIZE))

    def managed():
        return hooks.seal_wrap(new_source(values, 0, -1), list_type)

    def python():
        return list(values)

    for name, operation, count in (("ilist_int32_item", item, COUNT), ("ilist_int32_slice100", slice_100, COUNT // 20),
                                   ("ilist_int32_len", length, COUNT), ("ilist_int32_append", append, COUNT)):
        managed_ns = best_of(operation, managed, count)
        python_ns = best_of(operation, python, count)
        print("%s/pylist %.1f %.1f %.2f" % (name, managed_ns, python_ns, managed_ns / python_ns))


if __name__ == "__main__":
    main()
