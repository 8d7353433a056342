"""A fresh process's first open and first save of each format, against its second, and meshio's.

A tool run once a file pays the first open in full: the runtime readies the reader's code as
its calls first run. The model is a 100 x 100 grid (10,000 points, 19,602 triangles), made by
the bench as a binary PLY of float coordinates (375 KB) and, from that, saved by the module in
each format it writes: binary and text STL, binary and text PLY, OBJ, the scene document and
the PDF container; a 100 x 100 RGBA texture (10,000 pixels) as PNG. In a fresh interpreter the
library is imported, then (a save's case) the grid's binary PLY opened, or a texture made, and
the call run twice, each timed: `Scene.from_file(path)`, `scene.save(path, format)`,
`TextureData.from_file(path)`, `texture.save(stream, "png")`; 5 interpreters a case, the
medians. Goals: a first call in at most 2 times the second, and the binary PLY's first open in
at most meshio's (`meshio.read`); meshio's first and second calls of the formats it has are
timed the same way beside.

Run it under an interpreter that has meshio, for one the system's:
  ./scripts/run-python.sh --interpreter /usr/bin/python3 bench/bench_first_open.py [case ...]
Without meshio it measures the module alone.

  bench_first_open.py --compiled [case ...]
lists instead, a case at a time, the methods the runtime compiled while the first call ran
(on any thread: the warm-up's the call waited for too), as its map of compiled code
(`DOTNET_PerfMapEnabled`) lists them; code compiled ahead of time is not listed, and neither
are the background recompilations of busy methods (their tiers named Tier1 or Instrumented).

Prints:
  first_open/ply_binary_10000 <ms> <ms meshio> <ratio>
  second_open/ply_binary_10000 <ms> <ms meshio> <ratio>
  first/<open|save>_<format> 10000 <ms first> <ms second> <first / second> [<ms meshio first> <ms meshio second> <its ratio>]
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile

RUNS = 5
SIDE = 100

CHILD = """
import io, os, sys, time
%s
folder, case = sys.argv[1], sys.argv[2]
%s
listing = os.environ.get("DOTNET_PerfMapEnabled") is not None
mapped = os.path.join(folder, "perf-%%d.map" %% os.getpid())
size = os.path.getsize(mapped) if listing else 0
start = time.perf_counter()
call()
first = time.perf_counter()
after = os.path.getsize(mapped) if listing else 0
call()
second = time.perf_counter()
print((first - start) * 1e3, (second - first) * 1e3)
if listing:
    with open(mapped) as f:
        f.seek(size)
        sys.stdout.write(f.read(after - size))
"""

MODULE = """
import zorvik.orbyte as orbyte
""", """
kind, _, name = case.partition("_")
files = {"stl_binary": "grid.stl", "stl_text": "grid_text.stl", "ply_binary": "grid.ply", "ply_text": "grid_text.ply",
         "obj": "grid.obj", "document": "grid.oscene", "pdf": "grid.pdf", "png": "grid.png"}
path = os.path.join(folder, files[name])
formats = {"stl_binary": lambda: orbyte.FileFormat.STL_BINARY, "stl_text": lambda: orbyte.FileFormat.STLASCII,
           "ply_binary": lambda: orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
           "ply_text": lambda: orbyte.formats.PlySaveOptions(orbyte.FileContentType.ASCII),
           "obj": lambda: orbyte.FileFormat.WAVEFRONT_OBJ, "document": lambda: orbyte.FileFormat.get_format_by_extension(".oscene"),
           "pdf": lambda: orbyte.FileFormat.PDF}
if name == "png" and kind == "open":
    call = lambda: orbyte.render.TextureData.from_file(path)
elif name == "png":
    pixels = bytes(b for y in range(100) for x in range(100) for b in (x * 2, y * 2, x + y, 255))
    texture = orbyte.render.TextureData(100, 100, 400, 4, orbyte.render.PixelFormat.R8G8B8A8, pixels)
    call = lambda: texture.save(io.BytesIO(), "png")
elif kind == "open":
    call = lambda: orbyte.Scene.from_file(path)
else:
    scene = orbyte.Scene.from_file(os.path.join(folder, "grid.ply"))
    saved, how = os.path.join(folder, "saved_" + files[name]), formats[name]()
    call = lambda: scene.save(saved, how)
"""

MESHIO = """
import meshio
""", """
kind, _, name = case.partition("_")
files = {"stl_binary": ("grid.stl", "stl", True), "stl_text": ("grid_text.stl", "stl", False),
         "ply_binary": ("grid.ply", "ply", True), "ply_text": ("grid_text.ply", "ply", False), "obj": ("grid.obj", "obj", None)}
file_name, file_format, binary = files[name]
path = os.path.join(folder, file_name)
if kind == "open":
    call = lambda: meshio.read(path)
else:
    mesh = meshio.read(os.path.join(folder, "grid.ply"))
    saved = os.path.join(folder, "meshio_" + file_name)
    options = {} if binary is None else {"binary": binary}
    call = lambda: meshio.write(saved, mesh, file_format=file_format, **options)
"""

FORMATS = ["stl_binary", "stl_text", "ply_binary", "ply_text", "obj", "document", "pdf", "png"]
MESHIO_FORMATS = ["stl_binary", "stl_text", "ply_binary", "ply_text", "obj"]
CASES = ["%s_%s" % (kind, name) for name in FORMATS for kind in ("open", "save")]

# the saves the module makes the bench's files with, from the binary PLY
MAKE = """
import sys
import zorvik.orbyte as orbyte
folder = sys.argv[1]
scene = orbyte.Scene.from_file(folder + "/grid.ply")
scene.save(folder + "/grid.stl", orbyte.FileFormat.STL_BINARY)
scene.save(folder + "/grid_text.stl", orbyte.FileFormat.STLASCII)
scene.save(folder + "/grid_text.ply", orbyte.formats.PlySaveOptions(orbyte.FileContentType.ASCII))
scene.save(folder + "/grid.obj", orbyte.FileFormat.WAVEFRONT_OBJ)
scene.save(folder + "/grid.oscene", orbyte.FileFormat.get_format_by_extension(".oscene"))
scene.save(folder + "/grid.pdf", orbyte.FileFormat.PDF)
pixels = bytes(b for y in range(100) for x in range(100) for b in (x * 2, y * 2, x + y, 255))
orbyte.render.TextureData(100, 100, 400, 4, orbyte.render.PixelFormat.R8G8B8A8, pixels).save(folder + "/grid.png", "png")
"""


def write_grid(path):
    points = [(x * 0.5, y * 0.25, ((x * y) % 7) * 0.1) for y in range(SIDE) for x in range(SIDE)]
    faces = []
    for y in range(SIDE - 1):
        for x in range(SIDE - 1):
            corner = y * SIDE + x
            faces += [(corner, corner + 1, corner + SIDE + 1), (corner, corner + SIDE + 1, corner + SIDE)]
    header = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
              "property float z\nelement face %d\nproperty list uchar int vertex_indices\nend_header\n"
              % (len(points), len(faces))).encode("ascii")
    with open(path, "wb") as out:
        out.write(header)
        out.write(b"".join(struct.pack("<3f", *p) for p in points))
        out.write(b"".join(struct.pack("<B3i", 3, *f) for f in faces))


def run_child(library, folder, case, env=None):
    setup, call = library
    environment = dict(os.environ)
    environment.update(env or {})
    return subprocess.run([sys.executable, "-c", CHILD % (setup, call), folder, case], check=True,
                          stdout=subprocess.PIPE, env=environment, universal_newlines=True).stdout


def calls(library, folder, case):
    """The medians of the first and second calls, in ms, over RUNS fresh interpreters."""
    firsts, seconds = [], []
    for _ in range(RUNS):
        out = run_child(library, folder, case).split()
        firsts.append(float(out[0]))
        seconds.append(float(out[1]))
    return statistics.median(firsts), statistics.median(seconds)


def compiled(folder, case):
    """What the runtime compiled while a fresh interpreter's first call ran: each method once, with its tier."""
    out = run_child(MODULE, folder, case, {"DOTNET_PerfMapEnabled": "3", "DOTNET_PerfMapShowOptimizationTiers": "1",
                                           "DOTNET_PerfMapJitDumpPath": folder})
    made = []
    for line in out.splitlines()[1:]:
        fields = line.split(" ", 2)
        if len(fields) < 3 or fields[2].startswith("stub ") or "Tier1" in fields[2] or "Instrumented" in fields[2]:
            continue
        made.append(fields[2])
    return made


def has_meshio():
    return subprocess.run([sys.executable, "-c", "import meshio"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def main():
    arguments = sys.argv[1:]
    listing = "--compiled" in arguments
    chosen = [a for a in arguments if a != "--compiled"] or CASES
    with tempfile.TemporaryDirectory() as folder:
        write_grid(os.path.join(folder, "grid.ply"))
        subprocess.run([sys.executable, "-c", MAKE, folder], check=True)
        if listing:
            for case in chosen:
                made = compiled(folder, case)
                print("compiled/%s %d" % (case, len(made)))
                for method in made:
                    print("  " + method)
                sys.stdout.flush()
            return
        meshio = has_meshio()
        if not arguments:
            first, second = calls(MODULE, folder, "open_ply_binary")
            if not meshio:
                print("first_open/ply_binary_10000 %.1f (meshio is not installed for %s)" % (first, sys.executable))
                print("second_open/ply_binary_10000 %.1f" % second)
            else:
                peer_first, peer_second = calls(MESHIO, folder, "open_ply_binary")
                print("first_open/ply_binary_10000 %.1f %.1f %.2f" % (first, peer_first, first / peer_first))
                print("second_open/ply_binary_10000 %.1f %.1f %.2f" % (second, peer_second, second / peer_second))
            sys.stdout.flush()
        for case in chosen:
            first, second = calls(MODULE, folder, case)
            row = "first/%s %d %.1f %.1f %.2f" % (case, SIDE * SIDE, first, second, first / second)
            if meshio and case.split("_", 1)[1] in MESHIO_FORMATS:
                peer_first, peer_second = calls(MESHIO, folder, case)
                row += " %.1f %.1f %.2f" % (peer_first, peer_second, peer_first / peer_second)
            print(row)
            sys.stdout.flush()


if __name__ == "__main__":
    main()
