"""Array and List wrappers of the generic collections, each case beside the same
operation on a Python list in the same run: `a[i]` read and write on an int32 array
(`_ArrayWrapper_1C150A13` over a managed int[]), `list(a)` of an int32 array of
1,000,000 elements, and `w.extend(...)` of 1,000,000 strings from a Python list on a
string List (`_ListWrapper_B3A70401` over a managed List<string>).

Prints one line per case: <case>/pylist <ns per operation or element> <ns baseline> <ratio>.
"""
import ctypes
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "python"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import _orbyte_testing as hooks  # noqa: E402
import support  # noqa: E402
import zorvik.orbyte as orbyte  # noqa: E402
from bench_generic_lists import best_of  # noqa: E402

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
BIG = 1000000


def read(a, count):
    i = 500
    for _ in range(count):
        a[i]


def write(a, count):
    i, x = 500, 7
    for _ in range(count):
        a[i] = x


def to_list(a, count):
    list(a)


STRINGS = ["s%d" % i for i in range(BIG)]


def extend(w, count):
    w.extend(STRINGS)


def main():
    hooks.join_runtime()
    generic = orbyte._tesmar._generic
    probe = support.Probe()
    sources = {}

    def managed(tag, kind, values, mode):
        fn = sources.get(tag)
        if fn is None:
            fn = sources[tag] = probe.function("NewSource_" + tag, ctypes.c_void_p, ctypes.py_object, ctypes.c_int,
                                               ctypes.c_int, type_name=b"Zorvik.Tesmar.Testing.GenericProbe")
        type_ = getattr(generic, "_%sWrapper_%s" % (kind, tag))
        hooks.register_sealed(type_)
        return lambda: hooks.seal_wrap(fn(values, mode, -1), type_)

    small = list(range(1000))
    big = list(range(BIG))
    cases = (
        ("array_int32_item_read", read, managed("1C150A13", "Array", small, 5), lambda: list(small), COUNT),
        ("array_int32_item_write", write, managed("1C150A13", "Array", small, 5), lambda: list(small), COUNT),
        ("array_int32_list_1m", to_list, managed("1C150A13", "Array", big, 5), lambda: list(big), BIG),
        ("list_string_extend_1m", extend, managed("B3A70401", "List", [], 0), list, BIG),
    )
    for name, operation, wrapped, python, count in cases:
        managed_ns = best_of(operation, wrapped, count)
        python_ns = best_of(operation, python, count)
        print("%s/pylist %.1f %.1f %.2f" % (name, managed_ns, python_ns, managed_ns / python_ns))


if __name__ == "__main__":
    main()
