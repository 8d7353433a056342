"""Cost of value-type calls through the module, each beside its floors measured in the
same process and run: an empty C-API member of the same calling convention called
from Python (/capi: a creation and initialisation, a getter, a method taking
positional and keyword arguments), the same managed entry point called through its function pointer from C (/direct), and the same
computation written in plain Python on tuples (/python).

Prints one line per case and baseline: <case>/<baseline> <ns per call> <ns baseline>
<ratio>, with the floor of a wrapper call, /capi plus /direct (what no wrapper can
avoid), as the baseline /floor.
"""
import sys
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
REPEATS = 5


def best_of(*measures):
    """The minimum of each measure over the repeats. Each repeat runs every measure
    once, so that a change of the machine's load reaches a case and its baselines
    alike."""
    samples = [[measure() for measure in measures] for _ in range(REPEATS)]
    return [min(column) for column in zip(*samples)]


def timed(loop):
    def measure():
        start = time.perf_counter()
        loop(COUNT)
        return (time.perf_counter() - start) * 1e9 / COUNT
    return measure


def tuple_concatenate(a, b):
    return tuple(a[i] * b[j] + a[i + 1] * b[j + 4] + a[i + 2] * b[j + 8] + a[i + 3] * b[j + 12]
                 for i in (0, 4, 8, 12) for j in (0, 1, 2, 3))


def main():
    hooks.join_runtime()
    u = orbyte.utilities
    Vector3 = u.Vector3
    a, b = Vector3(1.0, 2.0, 3.0), Vector3(4.0, 5.0, 6.0)
    m = u.Matrix4.rotate_from_euler(0.1, 0.2, 0.3)
    n = u.Matrix4.translate(1.0, 2.0, 3.0)
    ta, tb = (1.0, 2.0, 3.0), (4.0, 5.0, 6.0)
    tm = tuple(getattr(m, "m%d%d" % (i, j)) for i in range(4) for j in range(4))
    tn = tuple(getattr(n, "m%d%d" % (i, j)) for i in range(4) for j in range(4))
    Floor = hooks.floor_type()
    empty = Floor()

    def capi_new(count):
        for _ in range(count):
            Floor(1.0, 2.0, 3.0)

    def capi_get(count):
        for _ in range(count):
            empty.value

    def capi_call(count):
        call = empty.call
        for _ in range(count):
            call(b)

    def construct(count):
        for _ in range(count):
            Vector3(1.0, 2.0, 3.0)

    def construct_tuple(count):
        for _ in range(count):
            tuple((1.0, 2.0, 3.0))

    def read_x(count):
        for _ in range(count):
            a.x

    def read_x_tuple(count):
        for _ in range(count):
            ta[0]

    def dot(count):
        d = a.dot
        for _ in range(count):
            d(b)

    def dot_tuple(count):
        for _ in range(count):
            ta[0] * tb[0] + ta[1] * tb[1] + ta[2] * tb[2]

    def concatenate(count):
        c = m.concatenate
        for _ in range(count):
            c(n)

    def concatenate_tuple(count):
        for _ in range(count):
            tuple_concatenate(tm, tn)

    cases = [("vector3_new", construct, capi_new, construct_tuple, "ctor", a, b),
             ("vector3_get_x", read_x, capi_get, read_x_tuple, "get_x", a, b),
             ("vector3_dot", dot, capi_call, dot_tuple, "dot", a, b),
             ("matrix4_concatenate", concatenate, capi_call, concatenate_tuple, "concatenate", m, n)]
    for name, loop, capi, plain, member, left, right in cases:
        cost, baseline, direct, python = best_of(
            timed(loop), timed(capi), lambda: hooks.value_direct_call(member, left, right, COUNT), timed(plain))
        print("%s/capi %.1f %.1f %.2f" % (name, cost, baseline, cost / baseline))
        print("%s/direct %.1f %.1f %.2f" % (name, cost, direct, cost / direct))
        print("%s/floor %.1f %.1f %.2f" % (name, cost, baseline + direct, cost / (baseline + direct)))
        print("%s/python %.1f %.1f %.2f" % (name, cost, python, cost / python))


if __name__ == "__main__":
    main()
