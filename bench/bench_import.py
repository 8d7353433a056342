"""The cost of importing the package in a fresh interpreter, and of the first use of every
wrapper type, which binds its table of managed entry points.

Prints:
  import/fresh <ms min> <ms max>               the import, over RUNS fresh interpreters
  bind_tables/first_use <us per table> <tables> the first `_type_of()` of every static
                                                wrapper type, in one fresh interpreter
"""
import os
import subprocess
import sys

RUNS = 5

IMPORT = """
import time
start = time.perf_counter()
import zorvik.orbyte
print((time.perf_counter() - start) * 1e3)
"""

# Every static wrapper type with a binding table of its own: the types of the package
# and its public submodules (nested types through their container), not the enumerations,
# whose helpers read no table, nor the implementable interfaces.
BIND = """
import enum, time
import zorvik.orbyte as orbyte

def types_of(holder, seen):
    # read from the dictionary: a static field's descriptor would call the managed side
    for name in sorted(vars(holder)):
        value = vars(holder)[name]
        if (isinstance(value, type) and value not in seen and "_zorvik_clr_host" in vars(value)
                and not issubclass(value, enum.Enum)):
            seen.append(value)
            types_of(value, seen)
    return seen

holders = [orbyte] + [getattr(orbyte, name) for name in ("animation", "deformers", "entities",
           "formats", "profiles", "render", "shading", "utilities")]
holders.append(orbyte.formats.gltf)
found = []
for holder in holders:
    types_of(holder, found)
start = time.perf_counter()
for wrapper in found:
    try:
        wrapper._type_of()
    except TypeError:
        pass
elapsed = time.perf_counter() - start
print(elapsed * 1e6 / len(found), len(found))
"""


def child(code):
    out = subprocess.run([sys.executable, "-c", code], check=True, stdout=subprocess.PIPE,
                         env=dict(os.environ), universal_newlines=True).stdout
    return out.split()


def main():
    times = [float(child(IMPORT)[0]) for _ in range(RUNS)]
    print("import/fresh %.1f %.1f" % (min(times), max(times)))
    per_table, count = child(BIND)
    print("bind_tables/first_use %.1f %s" % (float(per_table), count))


if __name__ == "__main__":
    main()
