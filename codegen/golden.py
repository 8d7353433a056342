"""Checked-in copies of a few generated units (tests/golden/), so that a change of the
generator shows as a diff of the code it writes, reviewed like any other.

    python3 codegen/golden.py            compares; prints each unit's first differing line
    python3 codegen/golden.py --write    refreshes the copies from the generator as it is

One unit of each kind: a class, an enumeration and an implementable interface of the
test-only description, and a value type and one element tag's generic wrappers of the
product's (the test-only description has neither). Each description is generated in a
process of its own, as the build does, without the documented binding orders.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

CODEGEN = os.path.dirname(os.path.abspath(__file__))
REPOSITORY = os.path.dirname(CODEGEN)
GOLDEN = os.path.join(REPOSITORY, "tests", "golden")

# (description, test-only, the unit in the generator's output)
UNITS = [
    ("api/testing", True, "wrappers_testing/Gadget.cpp"),
    ("api/testing", True, "wrappers_testing/Mode.cpp"),
    ("api/testing", True, "wrappers_testing/ISource.cpp"),
    ("api", False, "wrappers/utilities/Vector2.cpp"),
    ("api", False, "wrappers/_generic/gn_1C150A13_int32.cpp"),
]

# Runs the generator in a fresh interpreter: argv[1] the codegen folder, argv[2] Python
# run first (a test's change to an emitter), the rest the generator's arguments.
_DRIVER = """
import sys
sys.path.insert(0, sys.argv[1])
exec(sys.argv[2])
import generate
sys.argv = ["generate.py"] + sys.argv[3:]
sys.exit(generate.main())
"""


def golden_name(unit):
    return unit.rsplit("/", 1)[-1]


def generate_units(before="", testing_only=False):
    """{golden name: text} as the generator writes them now; `before` is Python run in the
    generator's process before it starts."""
    units = [u for u in UNITS if u[1] or not testing_only]
    folder = tempfile.mkdtemp(prefix="orbyte-golden-")
    try:
        found = {}
        for api, testing in sorted({(api, testing) for api, testing, _ in units}):
            out = os.path.join(folder, api.replace("/", "_"))
            arguments = ["--api", os.path.join(REPOSITORY, api), "--out", out]
            arguments.append("--testing" if testing else "--no-orders")
            result = subprocess.run([sys.executable, "-c", _DRIVER, CODEGEN, before] + arguments,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
            if result.returncode != 0:
                raise RuntimeError("generating %s failed:\n%s%s" % (api, result.stdout, result.stderr))
            for unit_api, _, unit in units:
                if unit_api == api:
                    with open(os.path.join(out, unit)) as f:
                        found[golden_name(unit)] = f.read()
        return found
    finally:
        shutil.rmtree(folder)


def read_golden(names=None):
    found = {}
    for name in names or [golden_name(unit) for _, _, unit in UNITS]:
        path = os.path.join(GOLDEN, name)
        if os.path.isfile(path):
            with open(path) as f:
                found[name] = f.read()
    return found


def differences(golden, generated):
    """Per unit, its first difference: `tests/golden/<unit>:<line>: ...`; [] when equal."""
    found = []
    for name in sorted(set(golden) | set(generated)):
        where = "tests/golden/" + name
        if name not in golden:
            found.append("%s: no golden copy (refresh with: python3 codegen/golden.py --write)" % where)
            continue
        if name not in generated:
            found.append("%s: the generator no longer writes this unit" % where)
            continue
        want, got = golden[name].split("\n"), generated[name].split("\n")
        for number in range(max(len(want), len(got))):
            expected = want[number] if number < len(want) else None
            actual = got[number] if number < len(got) else None
            if expected != actual:
                found.append("%s:%d: golden %s, generated %s" % (
                    where, number + 1, "(end of file)" if expected is None else repr(expected),
                    "(end of file)" if actual is None else repr(actual)))
                break
    return found


def main():
    parser = argparse.ArgumentParser(description="Golden copies of generated units (tests/golden/).")
    parser.add_argument("--write", action="store_true", help="refresh the copies from the generator")
    options = parser.parse_args()
    generated = generate_units()
    if options.write:
        if not os.path.isdir(GOLDEN):
            os.makedirs(GOLDEN)
        for name, text in generated.items():
            with open(os.path.join(GOLDEN, name), "w") as f:
                f.write(text)
        print("golden.py: wrote %d units to tests/golden/" % len(generated))
        return 0
    found = differences(read_golden(), generated)
    for line in found:
        print(line)
    if found:
        print("golden.py: the generator changed; review the diff, then refresh: python3 codegen/golden.py --write")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
