"""A fresh process's first open of a file, against meshio's, side by side in one run.

A tool run once a file pays the first open in full: the runtime readies the reader's code as
its calls first run. The file is a binary PLY of a 100 x 100 grid (10,000 points, 19,602
triangles, float coordinates, 375 KB). Each library is imported in a fresh interpreter, then
opens the file twice (`Scene.from_file`, `meshio.read`); 5 interpreters each, the medians.
Goal: the first open in at most meshio's time (ratio <= 1.0).

Run it under an interpreter that has meshio, for one the system's:
  ./scripts/run-python.sh --interpreter /usr/bin/python3 bench/bench_first_open.py
Without meshio it measures the module alone.

Prints:
  first_open/ply_binary_10000 <ms> <ms meshio> <ratio>
  second_open/ply_binary_10000 <ms> <ms meshio> <ratio>
"""
import os
import statistics
import struct
import subprocess
import sys
import tempfile

RUNS = 5
SIDE = 100

OPENS = """
import sys, time
%s
path = sys.argv[1]
start = time.perf_counter()
%s
first = time.perf_counter()
%s
second = time.perf_counter()
print((first - start) * 1e3, (second - first) * 1e3)
"""
LIBRARIES = {
    "module": ("import zorvik.orbyte as orbyte", "orbyte.Scene.from_file(path)"),
    "meshio": ("import meshio", "meshio.read(path)"),
}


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


def opens(library, path):
    """The medians of the first and second opens, in ms, over RUNS fresh interpreters."""
    setup, call = LIBRARIES[library]
    code = OPENS % (setup, call, call)
    firsts, seconds = [], []
    for _ in range(RUNS):
        out = subprocess.run([sys.executable, "-c", code, path], check=True, stdout=subprocess.PIPE,
                             env=dict(os.environ), universal_newlines=True).stdout.split()
        firsts.append(float(out[0]))
        seconds.append(float(out[1]))
    return statistics.median(firsts), statistics.median(seconds)


def has_meshio():
    return subprocess.run([sys.executable, "-c", "import meshio"], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "grid.ply")
        write_grid(path)
        first, second = opens("module", path)
        if not has_meshio():
            print("first_open/ply_binary_10000 %.1f (meshio is not installed for %s)" % (first, sys.executable))
            print("second_open/ply_binary_10000 %.1f" % second)
            return
        peer_first, peer_second = opens("meshio", path)
        print("first_open/ply_binary_10000 %.1f %.1f %.2f" % (first, peer_first, first / peer_first))
        print("second_open/ply_binary_10000 %.1f %.1f %.2f" % (second, peer_second, second / peer_second))


if __name__ == "__main__":
    main()
