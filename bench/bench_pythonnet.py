"""Wrapper calls against pythonnet's on the same managed members, side by side in one run.

pythonnet (a general bridge between Python and .NET, restored here from the package registry
into the build's cache folder `pythonnet/`, never part of the repository) runs in a child
process, since a process holds one .NET runtime: the child starts the machine's runtime
through its hosting library, loads pythonnet's assembly into it and then the stand-in's
managed assembly, whose model classes the wrappers call (`Zorvik.Orbyte.Z3DObject`, ...).
Each repeat runs every case once here and once in the child, in turn, so that a change of
the machine's load reaches both alike; the figures are the minimums over the repeats.
Goal: pythonnet's time at least twice ours in every case, at least 1.3 times for get_name.

Prints one line per case, or one "skipped: ..." line where pythonnet cannot run:
    <case> <calls> <ns per call> <ns per call pythonnet> <ratio pythonnet/ours>
"""
import ctypes
import glob
import json
import os
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import time

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1] != "--child" else 50000
REPEATS = 5
VERSION = "3.2.1"

# The same expressions both ways: ours (Python names) and pythonnet's (the managed ones).
# Each loop reads its objects from a dictionary made once, the same on both sides.
CASES = [
    ("get_name", "o.name", "o.Name"),
    ("set_name", "o.name = 'bench'", "o.Name = 'bench'"),
    ("find_property", "find('absent')", "find('absent')"),            # a method with an argument
    ("remove_property_str", "remove('x')", "remove('x')"),            # an overload chosen by its argument
    ("get_enum", "bone.link_mode", "bone.LinkMode"),
    ("get_properties", "o.properties", "o.Properties"),
    ("get_child", "children[1]", "children[1]"),                      # an item of a list interface
    ("new_object", "Z3DObject('bench')", "Z3DObject('bench')"),
    ("static_field", "FileFormat.WAVEFRONT_OBJ", "FileFormat.WavefrontOBJ"),
    ("static_method", "EndPoint.from_degree(1.0)", "EndPoint.FromDegree(1.0)"),
    ("vector3_dot", "v.dot(w)", "v.Dot(w)"),
]


def loops(expressions, names):
    """name -> function(n) running the expression n times, its names bound as locals."""
    made = {}
    for case, expression in expressions:
        source = "def run(n):\n    %s\n    for _ in range(n):\n        %s\n" % (
            "; ".join("%s = names[%r]" % (name, name) for name in sorted(names)), expression)
        scope = {"names": names}
        exec(source, scope)
        made[case] = scope["run"]
    return made


def timed(run):
    start = time.perf_counter()
    run(COUNT)
    return (time.perf_counter() - start) * 1e9 / COUNT


def our_names():
    import zorvik.orbyte as orbyte
    o = orbyte.Z3DObject("bench")
    node = orbyte.Node("root")
    for i in range(3):
        node.create_child_node("child%d" % i)
    return {"o": o, "find": o.find_property, "remove": o.remove_property, "bone": orbyte.deformers.Bone("bone"),
            "children": node.child_nodes, "Z3DObject": orbyte.Z3DObject, "FileFormat": orbyte.FileFormat,
            "EndPoint": orbyte.entities.EndPoint, "v": orbyte.utilities.Vector3(1.0, 2.0, 3.0),
            "w": orbyte.utilities.Vector3(0.5, 0.25, 2.0)}


# --- the child: pythonnet in a process of its own ----------------------------------------

def start_pythonnet(runtime_dll, assembly):
    """Starts the machine's .NET runtime through its hosting library (its documented native
    hosting calls), initialises pythonnet's loader in it and loads `assembly`."""
    root = os.environ.get("DOTNET_ROOT") or os.path.dirname(os.path.realpath(shutil.which("dotnet")))
    fxr = sorted(glob.glob(os.path.join(root, "host", "fxr", "*", "libhostfxr.so")),
                 key=lambda p: [int(x) if x.isdigit() else 0 for x in p.split(os.sep)[-2].split(".")])[-1]
    runtimes = glob.glob(os.path.join(root, "shared", "Microsoft.NETCore.App", "*"))
    newest = max((os.path.basename(r) for r in runtimes), key=lambda v: [int(x) for x in v.split("-")[0].split(".")])
    folder = tempfile.mkdtemp()
    config = os.path.join(folder, "bench.runtimeconfig.json")
    with open(config, "w") as f:
        json.dump({"runtimeOptions": {"tfm": "net" + ".".join(newest.split(".")[:2]),
                                      "framework": {"name": "Microsoft.NETCore.App", "version": newest}}}, f)
    hostfxr = ctypes.CDLL(fxr)
    handle = ctypes.c_void_p()
    if hostfxr.hostfxr_initialize_for_runtime_config(config.encode(), None, ctypes.byref(handle)) < 0:
        raise RuntimeError("the runtime did not start (%s)" % fxr)
    load = ctypes.c_void_p()
    load_assembly_and_get_function_pointer = 5
    if hostfxr.hostfxr_get_runtime_delegate(handle, load_assembly_and_get_function_pointer, ctypes.byref(load)) < 0:
        raise RuntimeError("no loader delegate from the runtime")
    shutil.rmtree(folder)
    loader = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p,
                              ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p))(load.value)
    entry = ctypes.c_void_p()
    if loader(runtime_dll.encode(), b"Python.Runtime.Loader, Python.Runtime", b"Initialize", None, None,
              ctypes.byref(entry)) != 0:
        raise RuntimeError("pythonnet's loader was not found in %s" % runtime_dll)
    empty = ctypes.create_string_buffer(b"")
    if ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_int)(entry.value)(ctypes.addressof(empty), 0) != 0:
        raise RuntimeError("pythonnet did not initialise")
    import clr
    clr.AddReference(assembly)


def pythonnet_names():
    from Zorvik.Orbyte import FileFormat, Node, Z3DObject
    from Zorvik.Orbyte.Deformers import Bone
    from Zorvik.Orbyte.Entities import EndPoint
    from Zorvik.Orbyte.Utilities import Vector3
    o = Z3DObject("bench")
    node = Node("root")
    for i in range(3):
        node.CreateChildNode("child%d" % i)
    return {"o": o, "find": o.FindProperty, "remove": o.RemoveProperty, "bone": Bone("bone"),
            "children": node.ChildNodes, "Z3DObject": Z3DObject, "FileFormat": FileFormat, "EndPoint": EndPoint,
            "v": Vector3(1.0, 2.0, 3.0), "w": Vector3(0.5, 0.25, 2.0)}


def child(runtime_dll, assembly):
    start_pythonnet(runtime_dll, assembly)
    runs = loops([(case, theirs) for case, _, theirs in CASES], pythonnet_names())
    print("ready", flush=True)
    for line in sys.stdin:
        print("%r" % timed(runs[line.strip()]), flush=True)
    # pythonnet's objects would be released by the interpreter's finalisation after pythonnet
    # has let go of the interpreter (it fails there with an unhandled exception): the child ends
    # here, its answers given
    os._exit(0)


# --- the parent ----------------------------------------------------------------------------

def restored(cache):
    """Python.Runtime.dll of pythonnet VERSION in `cache`, restored from the package registry on
    first use; None and why where it cannot be had."""
    found = os.path.join(cache, "packages", "pythonnet", VERSION, "lib", "netstandard2.0", "Python.Runtime.dll")
    if os.path.isfile(found):
        return found, None
    if shutil.which("dotnet") is None:
        return None, "no dotnet to restore pythonnet with"
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(cache, "restore.csproj"), "w") as f:
        f.write('<Project Sdk="Microsoft.NET.Sdk">\n  <PropertyGroup><TargetFramework>netstandard2.0</TargetFramework>'
                '</PropertyGroup>\n  <ItemGroup><PackageDownload Include="pythonnet" Version="[%s]" /></ItemGroup>\n'
                '</Project>\n' % VERSION)
    done = subprocess.run(["dotnet", "restore", os.path.join(cache, "restore.csproj"), "--packages",
                           os.path.join(cache, "packages"), "-nologo", "-v:q"],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, universal_newlines=True)
    if done.returncode != 0 or not os.path.isfile(found):
        return None, "pythonnet %s could not be restored: %s" % (VERSION, (done.stdout.strip().splitlines() or ["?"])[-1])
    return found, None


def shared_libpython():
    """The interpreter's own shared library as this process mapped it (pythonnet binds to it by
    name), or None for an interpreter linked statically."""
    name = sysconfig.get_config_var("LDLIBRARY") or ""
    with open("/proc/self/maps") as maps:
        for line in maps:
            path = line.split()[-1]
            if name and os.path.basename(path).startswith(name):
                return path
    return None


def main():
    stage = os.environ.get("ORBYTE_STAGE_DIR")
    if not stage:
        print("skipped: run through scripts/run-python.sh (ORBYTE_STAGE_DIR is not set)")
        return
    assemblies = glob.glob(os.path.join(stage, "assemblies", "*", "WrpInterop.Zorvik.Orbyte.dll"))
    libpython = shared_libpython()
    runtime_dll, missing = None, None
    if not assemblies:
        missing = "no staged managed assembly in %s" % stage
    elif libpython is None:
        missing = "%s has no shared libpython for pythonnet to bind to" % sys.executable
    else:
        runtime_dll, missing = restored(os.path.join(os.path.dirname(stage), "pythonnet"))
    if missing is not None:
        print("skipped: " + missing)
        return
    env = dict(os.environ, PYTHONNET_PYDLL=libpython)
    # both sides on one processor, which they take in turn (the child inherits it): on a
    # machine whose processors run at different speeds from moment to moment, a case and its
    # peer then meet the same one
    if hasattr(os, "sched_setaffinity"):
        os.sched_setaffinity(0, {max(os.sched_getaffinity(0))})
    errors = tempfile.TemporaryFile(mode="w+")
    peer = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--child", runtime_dll, assemblies[0]],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=errors, env=env,
                            universal_newlines=True)
    if peer.stdout.readline().strip() != "ready":
        peer.stdin.close()
        peer.wait()
        errors.seek(0)
        print("skipped: pythonnet did not start: %s" % (errors.read().strip().splitlines() or ["?"])[-1])
        return

    def theirs(case):
        peer.stdin.write(case + "\n")
        peer.stdin.flush()
        return float(peer.stdout.readline())

    runs = loops([(case, ours) for case, ours, _ in CASES], our_names())
    # each side compiles its busy code again, optimised, after the first calls: one run of
    # every case before any is measured
    for case, _, _ in CASES:
        timed(runs[case])
        theirs(case)
    best = {case: [float("inf"), float("inf")] for case, _, _ in CASES}
    for _ in range(REPEATS):
        for case, _, _ in CASES:
            best[case][0] = min(best[case][0], timed(runs[case]))
            best[case][1] = min(best[case][1], theirs(case))
    peer.stdin.close()
    if peer.wait() != 0:
        errors.seek(0)
        raise SystemExit("pythonnet's child failed: %s" % (errors.read().strip().splitlines() or ["?"])[-1])
    for case, _, _ in CASES:
        ours, peer_ns = best[case]
        print("%s %d %.1f %.1f %.2f" % (case, COUNT, ours, peer_ns, peer_ns / ours))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--child":
        child(sys.argv[2], sys.argv[3])
    else:
        main()
