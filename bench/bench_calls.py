"""Cost of representative calls through the module, against baselines measured in
the same process and run: an empty C-API member of the same calling convention
called from Python (a getter, a setter, a method taking positional and keyword
arguments), and the same managed entry point called through its function pointer
from C.

Prints three lines per case, one per baseline and one for the floor of a wrapper
call, the sum of both baselines (what no wrapper can avoid):
    <case>/<baseline> <ns min> <ns max> <baseline ns min> <baseline ns max> <ratio>
where min and max are over the repeats and the ratio is min over min. The
enumeration result has a fourth line, /floor+member: the floor plus making the
member of the value (the enumeration's own lookup, which every enumeration result
needs), timed in C.
"""
import sys
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 200000
REPEATS = 5


def spreads(*measures):
    """(min, max) of each measure over the repeats. Each repeat runs every measure
    once, so that a change of the machine's load reaches a case and its baselines
    alike."""
    samples = [[measure() for measure in measures] for _ in range(REPEATS)]
    return [(min(column), max(column)) for column in zip(*samples)]


def timed(loop):
    def measure():
        start = time.perf_counter()
        loop(COUNT)
        return (time.perf_counter() - start) * 1e9 / COUNT
    return measure


def main():
    hooks.join_runtime()
    obj = orbyte.Z3DObject("bench")
    getters = hooks.probe_getters()  # an enumeration-typed property (no product type has one yet)
    hooks.set_probe_enumeration(orbyte.PropertyFlags)
    empty = hooks.floor_type()()

    def capi_get(n):
        for _ in range(n):
            empty.value

    def capi_set(n):
        for _ in range(n):
            empty.value = "bench"

    def capi_call(n):
        call = empty.call
        for _ in range(n):
            call("absent")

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

    def get_enum(n):
        for _ in range(n):
            getters.flags

    def get_properties(n):
        for _ in range(n):
            obj.properties

    def remove_property_str(n):
        remove = obj.remove_property  # the first overload takes a Property and refuses the str
        for _ in range(n):
            remove("x")

    if getters.flags is not orbyte.PropertyFlags.ANIMATABLE or obj.remove_property("x") is not False:
        raise SystemExit("the benchmark cases do not answer what they should")
    # case, loop, its empty C-API member, managed member called directly, its wrapper, its text argument
    cases = [
        ("get_name", get_name, capi_get, "get_Name", obj, "bench"),
        ("set_name", set_name, capi_set, "set_Name", obj, "bench"),
        ("find_property", find_property, capi_call, "call_000_FindProperty", obj, "absent"),
        ("get_enum", get_enum, capi_get, "GetFlags", getters, ""),
        ("get_properties", get_properties, capi_get, "get_Properties", obj, ""),
        ("remove_property_str", remove_property_str, capi_call, "call_001_RemoveProperty", obj, "x"),
    ]
    # The managed side compiles a member again, optimised, after its first calls:
    # every case runs once before any is measured.
    for name, loop, capi, member, wrapper, text in cases:
        loop(COUNT)
        hooks.direct_call(member, wrapper, text, COUNT)
    member_value = int(orbyte.PropertyFlags.ANIMATABLE)
    for name, loop, capi, member, wrapper, text in cases:
        cost, baseline, direct, made = spreads(
            timed(loop), timed(capi), lambda: hooks.direct_call(member, wrapper, text, COUNT),
            lambda: hooks.member_call(orbyte.PropertyFlags, member_value, COUNT) if name == "get_enum" else 0.0)
        floor = (baseline[0] + direct[0], baseline[1] + direct[1])
        lines = [("capi", baseline), ("direct", direct), ("floor", floor)]
        if name == "get_enum":
            lines.append(("floor+member", (floor[0] + made[0], floor[1] + made[1])))
        for label, base in lines:
            print("%s/%s %.1f %.1f %.1f %.1f %.2f" % (name, label, cost[0], cost[1], base[0], base[1],
                                                     cost[0] / base[0]))


if __name__ == "__main__":
    main()
