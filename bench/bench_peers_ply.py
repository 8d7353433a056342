"""Binary PLY opened and saved beside what a Python user would reach for instead: meshio.

Cases, each at about 10^5 and 10^6 points (a side x side grid, off its plane by a ripple,
cut into 2 (side - 1)^2 triangles), in one process:
- open_ply_binary: `Scene.from_file(path)` of a little-endian binary PLY of float x, y, z and
  `list uchar int vertex_indices` faces, as scanners and meshio write it;
- save_ply_binary: `Scene.save(path, PlySaveOptions(BINARY))` of the scene that open made,
  which writes a file beside the target, flushes it to the device and renames it over the
  target (a failed save leaves the old file whole), where meshio writes the target in place
  and flushes nothing;
- save_ply_binary_file: the same save into a Python file object, `open(path, "wb")`, which
  writes in place as meshio does;
- save_ply_binary_sink: the same save into a Python stream that keeps nothing of what it is
  given, against meshio's write into the same: the writers' own work, without the file
  system's (both files hold x, y and z as the floats read, 12 bytes a point: the module writes
  floats where every coordinate is one exactly).
Baseline `/meshio`: `meshio.read(path)` of the same file, and `meshio.write(path, mesh,
binary=True)` of the mesh it read (into the stream for the last). Each call is made once to
warm it; then, round after round, each case is timed and its baseline right after it, so that
a load that drifts over the run weighs on both alike (15 rounds at 10^5 points, 7 at 10^6).

Run it with an interpreter that has numpy and meshio (the system's: `./scripts/run-python.sh
--interpreter /usr/bin/python3 bench/bench_peers_ply.py`); without meshio the cases are
timed alone (ratio `-`). Prints one line per case and size:
`<case>/meshio <points> <ms> <ms baseline> <ratio> <ratio q1> <ratio q3>` (the medians of the
rounds; the ratio is the median of the rounds' own ratios of the case over its baseline, with
their quartiles; goal: at most 1.0).
"""
import io
import math
import os
import statistics
import struct
import sys
import tempfile
import time

import zorvik.orbyte as orbyte

try:
    import meshio
except ImportError:
    meshio = None

SIDES = [int(a) for a in sys.argv[1:]] or [317, 1000]


def grid_ply(path, side):
    """A side x side grid as a binary PLY, written with struct (numpy is not needed)."""
    points = bytearray()
    pack = struct.Struct("<fff").pack
    for j in range(side):
        for i in range(side):
            points += pack(i * 0.01, j * 0.01, 0.05 * math.sin(0.3 * i) * math.cos(0.2 * j))
    faces = bytearray()
    face = struct.Struct("<Biii").pack
    for j in range(side - 1):
        for i in range(side - 1):
            a = j * side + i
            faces += face(3, a, a + 1, a + side + 1)
            faces += face(3, a, a + side + 1, a + side)
    header = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
              "property float z\nelement face %d\nproperty list uchar int vertex_indices\nend_header\n"
              % (side * side, 2 * (side - 1) ** 2)).encode()
    with open(path, "wb") as stream:
        stream.write(header)
        stream.write(points)
        stream.write(faces)


class Sink(io.RawIOBase):
    """A stream that takes every write and keeps nothing."""

    def writable(self):
        return True

    def write(self, data):
        return len(data)


def rounds_for(points):
    return 15 if points <= 200000 else 7


def quartiles(values):
    """The first quartile, the median and the third quartile of values."""
    ordered = sorted(values)
    half = len(ordered) // 2
    return [statistics.median(part) for part in (ordered[:half] or ordered, ordered, ordered[-half:] or ordered)]


def timed_ms(call):
    start = time.perf_counter()
    call()
    return (time.perf_counter() - start) * 1000.0


def compare(cases, rounds):
    """Times each (ours, theirs) pair of cases, theirs None where meshio is missing: every call
    once to warm it, then `rounds` rounds of each case and its baseline in turn. The medians of
    ours and theirs, with the quartiles of the rounds' own ratios, case by case."""
    for ours, theirs in cases:
        ours()
        if theirs is not None:
            theirs()
    taken = [([], []) for _ in cases]
    for _ in range(rounds):
        for (ours, theirs), (mine, peer) in zip(cases, taken):
            mine.append(timed_ms(ours))
            if theirs is not None:
                peer.append(timed_ms(theirs))
    results = []
    for mine, peer in taken:
        if not peer:
            results.append((statistics.median(mine), None, None))
        else:
            results.append((statistics.median(mine), statistics.median(peer),
                            quartiles([a / b for a, b in zip(mine, peer)])))
    return results


def line(case, points, result):
    ours, theirs, ratios = result
    if theirs is None:
        print("%s/meshio %d %.1f - -" % (case, points, ours))
    else:
        first, ratio, third = ratios
        print("%s/meshio %d %.1f %.1f %.2f %.2f %.2f" % (case, points, ours, theirs, ratio, first, third))
    sys.stdout.flush()


def main():
    binary = orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY)
    with tempfile.TemporaryDirectory() as folder:
        for side in SIDES:
            path = os.path.join(folder, "grid.ply")
            ours, theirs = os.path.join(folder, "ours.ply"), os.path.join(folder, "theirs.ply")
            grid_ply(path, side)
            points = side * side
            opened = orbyte.Scene.from_file(path)
            mesh = meshio.read(path) if meshio is not None else None

            def save_file():
                with open(ours, "wb") as stream:
                    opened.save(stream, binary)
            cases = [
                ("open_ply_binary", lambda: orbyte.Scene.from_file(path), lambda: meshio.read(path)),
                ("save_ply_binary", lambda: opened.save(ours, binary),
                 lambda: meshio.write(theirs, mesh, file_format="ply", binary=True)),
                ("save_ply_binary_file", save_file, lambda: meshio.write(theirs, mesh, file_format="ply", binary=True)),
                ("save_ply_binary_sink", lambda: opened.save(Sink(), binary),
                 lambda: meshio.write(Sink(), mesh, file_format="ply", binary=True)),
            ]
            results = compare([(mine, peer if meshio is not None else None) for _, mine, peer in cases],
                              rounds_for(points))
            for (case, _, _), result in zip(cases, results):
                line(case, points, result)
            del opened, mesh


if __name__ == "__main__":
    main()
