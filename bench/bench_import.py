"""The cost of importing the package in a fresh interpreter, and of the first use of every
wrapper type, which binds its table of managed entry points.

Prints:
  import/fresh <ms min> <ms max>               the import, over RUNS fresh interpreters
  import/dotnet_hello <ms> <ms hello> <ratio> <ratio q1> <ratio q3>
                                                what the import adds to a bare interpreter's
                                                run (`python -c "import zorvik.orbyte"`
                                                against `python -c pass`, each run whole),
                                                against a .NET hello-world program's run,
                                                built here with the machine's SDK: the
                                                medians of ROUNDS rounds, each running the
                                                three in turn, the ratio the median of the
                                                rounds' own ratios and its quartiles (goal:
                                                at most 1.1)
  bind_tables/first_use <us per table> <tables> the first `_type_of()` of every static
                                                wrapper type, in one fresh interpreter
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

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


HELLO_PROJECT = """<Project Sdk="Microsoft.NET.Sdk">
  <PropertyGroup>
    <OutputType>Exe</OutputType>
    <TargetFramework>net%s</TargetFramework>
    <ImplicitUsings>disable</ImplicitUsings>
  </PropertyGroup>
</Project>
"""


# The rounds of the side-by-side runs: each round runs every command once, in turn, so that a
# machine whose load drifts weighs on each alike. A round's own ratio compares runs a few
# milliseconds apart; the median of those, with its quartiles, is what a drifting load moves
# least (on a shared machine the medians of 15 rounds swung from 1.04 to 1.21).
ROUNDS = 41


def run_ms(*commands):
    """The wall times, in ms, of ROUNDS runs of each command, taken in turn round after round,
    after one round unmeasured: a list of ROUNDS for each command."""
    times = [[] for _ in commands]
    for i in range(ROUNDS + 1):
        for command, taken in zip(commands, times):
            start = time.perf_counter()
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL, env=dict(os.environ))
            if i:
                taken.append((time.perf_counter() - start) * 1e3)
    return times


def quartiles(values):
    """The first quartile, the median and the third quartile of values (at least four)."""
    ordered = sorted(values)
    return [statistics.median(part) for part in
            (ordered[:len(ordered) // 2], ordered, ordered[(len(ordered) + 1) // 2:])]


def hello_world(folder):
    """A .NET hello-world program built in folder with the machine's SDK for its newest runtime,
    or None (and why) where it cannot be built."""
    try:
        runtimes = subprocess.run(["dotnet", "--list-runtimes"], check=True, stdout=subprocess.PIPE,
                                  universal_newlines=True).stdout.split("\n")
    except (OSError, subprocess.CalledProcessError) as e:
        return None, "no dotnet (%s)" % e
    versions = [line.split()[1] for line in runtimes if line.startswith("Microsoft.NETCore.App ")]
    if not versions:
        return None, "no .NET runtime"
    newest = max(versions, key=lambda v: [int(part) for part in v.split("-")[0].split(".")])
    with open(os.path.join(folder, "hello.csproj"), "w") as project:
        project.write(HELLO_PROJECT % ".".join(newest.split(".")[:2]))
    with open(os.path.join(folder, "Program.cs"), "w") as program:
        program.write('System.Console.WriteLine("hello");\n')
    built = subprocess.run(["dotnet", "build", "-c", "Release", "-o", os.path.join(folder, "out"), "-nologo", "-v:q",
                            folder], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    if built.returncode != 0:
        return None, "the hello-world program did not build: " + built.stdout.strip().splitlines()[-1]
    return os.path.join(folder, "out", "hello"), None


def main():
    times = [float(child(IMPORT)[0]) for _ in range(RUNS)]
    print("import/fresh %.1f %.1f" % (min(times), max(times)))
    with tempfile.TemporaryDirectory() as folder:
        hello, missing = hello_world(folder)
        commands = [[sys.executable, "-c", "import zorvik.orbyte"], [sys.executable, "-c", "pass"]]
        if hello is None:
            imported, bare = run_ms(*commands)
            print("import/dotnet_hello %.1f (%s)" % (statistics.median(imported) - statistics.median(bare), missing))
        else:
            imported, bare, hello_ms = run_ms(*(commands + [[hello]]))
            over_bare = statistics.median(imported) - statistics.median(bare)
            first, ratio, third = quartiles([(i - b) / h for i, b, h in zip(imported, bare, hello_ms)])
            print("import/dotnet_hello %.1f %.1f %.2f %.2f %.2f" % (over_bare, statistics.median(hello_ms), ratio,
                                                                   first, third))
    per_table, count = child(BIND)
    print("bind_tables/first_use %.1f %s" % (float(per_table), count))


if __name__ == "__main__":
    main()
