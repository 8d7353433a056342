"""Opening large PLY files through a path or a Python file object: the time and the peak
growth of the process.

Cases (each file is opened once in a fresh interpreter of its own, after a small file of
the same kind has been opened there, so that the reader is compiled and the runtime has
started before anything is measured):
- open_ply_text: 1,000,000 vertices (float x, y, z) and 1,000,000 triangles, as text;
- open_ply_binary: the same mesh as little-endian binary;
- open_ply_text_passed_over: a triangle, then 1,000,000 rows of three floats and
  1,000,000 rows of a list of three integers under other names, which the reader passes
  over, as text;
- open_ply_text_stream: the file of open_ply_text, opened from a Python file object
  (`Scene.open(stream)` over `open(path, "rb")`), the small file the same way.

Prints one line per case: <case> <ms> <MB peak growth> <MB file> <growth / file size>, the
time the minimum and the growth the maximum over the runs. The peak growth is the highest
resident size the process reaches during the open (VmHWM, reset just before) less its
resident size before it; goal: at most 3 times the file's size.
"""
import math
import os
import struct
import subprocess
import sys
import tempfile

from peak_growth import OPEN

COUNT = int(sys.argv[1]) if len(sys.argv) > 1 else 1000000
RUNS = 3
MB = 1e6


def header(fmt, elements):
    """elements: [(name, count, [property line, ...])]"""
    lines = ["ply", "format %s 1.0" % fmt, "comment bench"]
    for name, count, properties in elements:
        lines.append("element %s %d" % (name, count))
        lines += ["property " + p for p in properties]
    return ("\n".join(lines + ["end_header"]) + "\n").encode()


XYZ = ["float x", "float y", "float z"]
CORNERS = ["list uchar int vertex_indices"]


def point(i, side):
    """A scan of a rippled sheet, its coordinates written as scanners write them (%g: six
    significant digits), which makes the text file about 48 MB."""
    return (i % side) * 0.0123457, (i // side) * 0.0123457, math.sin(i * 0.01) * 0.5


def triangle(i, count):
    return i, (i + 1) % count, (i + 1000) % count


def text_rows(count):
    side = 1000
    points = "".join("%g %g %g\n" % point(i, side) for i in range(count))
    faces = "".join("3 %d %d %d\n" % triangle(i, count) for i in range(count))
    return points.encode(), faces.encode()


def write_text(path, count):
    points, faces = text_rows(count)
    with open(path, "wb") as f:
        f.write(header("ascii", [("vertex", count, XYZ), ("face", count, CORNERS)]))
        f.write(points)
        f.write(faces)


def write_binary(path, count):
    side = 1000
    vertex, face = struct.Struct("<fff"), struct.Struct("<Biii")
    points = bytearray(vertex.size * count)
    faces = bytearray(face.size * count)
    for i in range(count):
        vertex.pack_into(points, i * vertex.size, *point(i, side))
        face.pack_into(faces, i * face.size, 3, *triangle(i, count))
    with open(path, "wb") as f:
        f.write(header("binary_little_endian", [("vertex", count, XYZ), ("face", count, CORNERS)]))
        f.write(points)
        f.write(faces)


def write_passed_over(path, count):
    points, faces = text_rows(count)
    with open(path, "wb") as f:
        f.write(header("ascii", [("vertex", 3, XYZ), ("face", 1, CORNERS),
                                 ("sample", count, ["float confidence", "float intensity", "float time"]),
                                 ("range_grid", count, ["list uchar int vertex_indices"])]))
        f.write(b"0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n")
        f.write(points)
        f.write(faces)


def measure(path, small, how):
    times, growths = [], []
    for _ in range(RUNS):
        out = subprocess.check_output([sys.executable, "-c", OPEN, path, small, how], universal_newlines=True)
        ms, growth = out.split()
        times.append(float(ms))
        growths.append(int(growth))
    return min(times), max(growths)


def main():
    cases = [("open_ply_text", write_text, "path"), ("open_ply_binary", write_binary, "path"),
             ("open_ply_text_passed_over", write_passed_over, "path"),
             ("open_ply_text_stream", write_text, "stream")]
    with tempfile.TemporaryDirectory() as folder:
        for case, write, how in cases:
            path, small = os.path.join(folder, case + ".ply"), os.path.join(folder, case + "-small.ply")
            write(path, COUNT)
            write(small, 1000)
            ms, growth = measure(path, small, how)
            size = os.path.getsize(path)
            print("%s %.0f %.1f %.1f %.2f" % (case, ms, growth / MB, size / MB, growth / size))
            os.remove(path)


if __name__ == "__main__":
    main()
