"""Opening the library's own files of a large mesh: the time and the peak growth of the
process against the size of the file opened.

The files hold the mesh of a `Plane` of side x side segments ((side + 1)^2 points, side^2
quads; 1,002,001 points at the default side of 1000), saved by the library in a first
interpreter. Cases, each opened once through a path in a fresh interpreter of its own, after
a file of a small plane has been opened there the same way, so that the reader is compiled
and the runtime has started before anything is measured:
- open_obj: Wavefront OBJ;
- open_obj_triangles: OBJ of the plane's mesh cut into triangles (2 side^2 of them);
- open_obj_normals_uvs: OBJ of the plane with a normal and a texture coordinate at each
  corner (vt and vn statements, v/vt/vn corners);
- open_ply_text, open_ply_binary: PLY as text and as little-endian binary;
- open_ply_cloud: a scanner's binary PLY point cloud, float x y z nx ny nz (92 side points,
  92,000 at the default side: a 2.2 MB file), written as such tools write it;
- open_ply_colours_pipe: a coloured binary PLY point cloud, float x y z and uchar red green
  blue (1000 side points, 1,000,000 at the default side: a 15 MB file), opened through a pipe
  (a `cat` of the file, which cannot seek), the small cloud the same way;
- open_stl_binary: binary STL of the plane's mesh cut into triangles (which the library reads
  but does not write: the maker writes its facets itself), each corner written once a facet
  as the format holds it, the reader merging equal points again;
- open_stl_binary_stream: the file of open_stl_binary opened from a Python file object
  (`Scene.open(stream)` over `open(path, "rb")`), the small file the same way;
- open_document, open_pdf: the scene document and the PDF container around it;
- open_document_stream, open_pdf_stream: the file of open_document (open_pdf) opened from a
  Python file object (`Scene.open(stream)` over `open(path, "rb")`), the small file the same way;
- open_document_properties, open_pdf_properties: one node holding 100 side string properties
  (100,000 at the default side), in the document and the PDF container; with _stream after
  them, opened from a Python file object.

The OBJ rows, each of the size it is named by whatever the side, opened once in a fresh
interpreter after a three-point OBJ opened the same way, against a goal of max(3 times the
file, 1.25 times the model it builds: 32 bytes a point and each normal, UV or colour, 48 a
polygon) + 2 MB:
- obj_groups: 1,000 groups of 20 points, one a part as exporters write them (its g line, its
  v, vt and vn lines, a UV and a normal a point, then its 18 triangles), 1.8 MB;
- obj_groups_shared: a grid of 4,624 points written first, then its 8,978 triangles in 173
  groups of faces over them (0.3 MB: a model in a public collection, a cow, is of this shape);
- obj_objects, obj_objects_pipe: four objects with a UV and a normal a point, 10.6 MB, through
  the path and through a pipe (a `cat` of the file, which cannot seek);
- obj_small: a plane of 48 x 48 quads, 0.08 MB;
- obj_first: the three-point OBJ as the process's first open after the import (goal: 4 MB);
- obj_first_library: the same OBJ under a material of a library beside it (colours, a
  shininess, an opacity and a texture), as the process's first open (goal: 4 MB);
- obj_first_format: the same after a scene document has been made and opened: the OBJ
  reader's own first open (goal: 4 MB).

Usage: bench_opens.py [side] [case ...]. Prints one line per case: <case> <ms> <MB peak
growth> <MB file> <growth / file size>. The peak growth is the highest resident size the
process reaches during the open (VmHWM, reset just before) less its resident size before it;
goal: at most 3 times the file's size (for open_ply_cloud and open_ply_colours_pipe, or 1.25
times the cloud it makes, 64 bytes a point, where that is more, + 2 MB). The OBJ rows print <case> <ms> <MB peak growth> <MB file>
<MB goal> <growth / goal>. The runtime's background recompilation of the busiest methods adds
0 to 7 MB to any case, whatever the file (0.1 to 5 MB to an OBJ's): run with
DOTNET_TieredCompilation=0 in the environment to set it aside.
"""
import subprocess
import sys

from peak_growth import CHILD, MB, OPEN, run_cases


# writes the files of one case at the side given, and of the small plane beside them
MAKE = """
import sys
import zorvik.orbyte as orbyte

F = orbyte.FileFormat
HOW = {
    "open_obj": F.WAVEFRONT_OBJ, "open_obj_triangles": F.WAVEFRONT_OBJ, "open_obj_normals_uvs": F.WAVEFRONT_OBJ,
    "open_stl_binary": "stl", "open_stl_binary_stream": "stl", "open_ply_text": F.PLY, "open_ply_binary": orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
    # the stand-in's own document, which a file of any other extension is saved as
    "open_document": None, "open_document_stream": None, "open_pdf": F.PDF, "open_pdf_stream": F.PDF,
    "open_document_properties": None, "open_document_properties_stream": None, "open_pdf_properties": F.PDF,
    "open_pdf_properties_stream": F.PDF,
}

def coloured(name, count):
    # points of a scan's sheet, each with a colour of its own
    import struct
    rows = bytearray(15 * count)
    for i in range(count):
        struct.pack_into("<3f3B", rows, 15 * i, 0.01 * (i % 1000), 0.01 * (i // 1000), 0.001 * (i % 7), i % 256, (7 * i) % 256, 255 - i % 256)
    head = ("ply\\nformat binary_little_endian 1.0\\nelement vertex %d\\n" % count
            + "".join("property float %s\\n" % p for p in ("x", "y", "z"))
            + "".join("property uchar %s\\n" % p for p in ("red", "green", "blue")) + "end_header\\n")
    with open(name, "wb") as stream:
        stream.write(head.encode() + bytes(rows))

def cloud(name, count):
    # points on a sphere, far from the origin, each with its outward normal
    import math, struct
    rows = []
    for i in range(count):
        a, b = 2.399963 * i, math.acos(1.0 - 2.0 * (i + 0.5) / count)
        n = (math.cos(a) * math.sin(b), math.sin(a) * math.sin(b), math.cos(b))
        rows.append(struct.pack("<6f", 1000.0 + 5.0 * n[0], -2000.0 + 5.0 * n[1], 300.0 + 5.0 * n[2], *n))
    head = ("ply\\nformat binary_little_endian 1.0\\nelement vertex %d\\n" % count
            + "".join("property float %s\\n" % p for p in ("x", "y", "z", "nx", "ny", "nz")) + "end_header\\n")
    with open(name, "wb") as stream:
        stream.write(head.encode() + b"".join(rows))

def mesh_of(side, case):
    mesh = orbyte.entities.Plane("plane", float(side), float(side), side, side).to_mesh()
    if case in ("open_obj_triangles", "open_stl_binary", "open_stl_binary_stream"):
        mesh = mesh.triangulate()
    if case == "open_obj_normals_uvs":
        e, u = orbyte.entities, orbyte.utilities
        corners = [i for polygon in mesh.polygons for i in polygon]
        points = [(p.x, p.z) for p in mesh.control_points]
        uv = mesh.create_element_uv(e.TextureMapping.DIFFUSE, e.MappingMode.POLYGON_VERTEX, e.ReferenceMode.DIRECT)
        uv.add_data([u.Vector2(points[i][0] / side + 0.5, points[i][1] / side + 0.5) for i in corners])
        normal = e.VertexElementNormal._cast_to(mesh.create_element(e.VertexElementType.NORMAL,
                                                                    e.MappingMode.CONTROL_POINT,
                                                                    e.ReferenceMode.DIRECT)).value
        normal.set_data([u.Vector4(0.0, 1.0, 0.0, 0.0)] * len(points))
    return mesh

path, small, case, side = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
for name, size in ((small, 10), (path, side)):
    if case == "open_ply_cloud":
        cloud(name, 92 * size)
        continue
    if case == "open_ply_colours_pipe":
        coloured(name, 1000 * size)
        continue
    scene = orbyte.Scene()
    if "_properties" in case:
        node = scene.root_node.create_child_node("valued")
        for i in range(100 * size):
            node.set_property("property %d" % i, "value %d" % i)
    else:
        scene.root_node.create_child_node("plane", mesh_of(size, case))
    if HOW[case] == "stl":
        import struct
        mesh = mesh_of(size, case)
        points = [(p.x, p.y, p.z) for p in mesh.control_points]
        with open(name, "wb") as out:
            polygons = mesh.polygons
            out.write(b"plane".ljust(80, b" ") + struct.pack("<I", len(polygons)))
            for polygon in polygons:
                corners = [c for i in polygon for c in points[i]]
                out.write(struct.pack("<12fH", 0.0, 0.0, 0.0, *corners, 0))
    elif HOW[case] is None:
        scene.save(name)
    else:
        scene.save(name, HOW[case])
"""


CASES = [("open_obj", ".obj"), ("open_obj_triangles", ".obj"), ("open_obj_normals_uvs", ".obj"),
         ("open_stl_binary", ".stl"), ("open_stl_binary_stream", ".stl"), ("open_ply_text", ".ply"), ("open_ply_binary", ".ply"),
         ("open_ply_cloud", ".ply"), ("open_ply_colours_pipe", ".ply"),
         ("open_document", ".scene"), ("open_document_stream", ".scene"),
         ("open_pdf", ".pdf"), ("open_pdf_stream", ".pdf"), ("open_document_properties", ".scene"),
         ("open_document_properties_stream", ".scene"), ("open_pdf_properties", ".pdf"), ("open_pdf_properties_stream", ".pdf")]


def measure(case, path, small, side):
    subprocess.check_call([sys.executable, "-c", MAKE, path, small, case, str(side)])
    route = "stream" if case.endswith("_stream") else "pipe" if case.endswith("_pipe") else "path"
    return subprocess.check_output([sys.executable, "-c", OPEN, path, small, route], universal_newlines=True)


# the OBJ files of the rows against a goal of their model, of the sizes they are named by
# (whatever the side): each writes the file and its small one and gives the bytes of the model
# the file builds (32 a point, and each normal, UV or colour; 48 a polygon)
def obj_groups(count, points, attributes=True):
    """`count` groups of `points` points each, one a part as exporters write them: each its
    g line, its v lines (and a vt and a vn a point), then its triangles in a fan."""
    lines, base = [], 0
    for g in range(count):
        lines.append("g part%d\n" % g)
        for i in range(points):
            lines.append("v %.4f %.4f 0.5\n" % (g + i * 0.01, i * 0.1))
            if attributes:
                lines.append("vt %.4f 0.5\nvn 0 0 1\n" % (i * 0.05))
        for i in range(points - 2):
            form = "%d/%d/%d" if attributes else "%d"
            lines.append("f " + " ".join(form % ((c,) * form.count("%d")) for c in (base + 1, base + i + 2, base + i + 3)) + "\n")
        base += points
    return "".join(lines), count * (points * (96 if attributes else 32) + (points - 2) * 48)


def obj_shared(side, groups):
    """A grid of (side + 1)^2 points written first, then its triangles in `groups` groups of
    faces over them: a model written as several exporters write one (a public cow of 173)."""
    row = side + 1
    lines = ["v %.6f %.6f %.6f\n" % (i % row * 0.013 - 0.4, i // row * 0.011 - 0.3, (i % 11) * 0.0173 - 0.09)
             for i in range(row * row)]
    triangles = []
    for i in range(side):
        for j in range(side):
            a = i * row + j + 1
            triangles += ["f %d %d %d\n" % (a, a + 1, a + row + 1), "f %d %d %d\n" % (a, a + row + 1, a + row)]
    for g in range(groups):
        lines.append("g part%d\n" % g)
        lines += triangles[g * len(triangles) // groups:(g + 1) * len(triangles) // groups]
    return "".join(lines), row * row * 32 + len(triangles) * 48


def obj_objects(objects, side):
    """`objects` planes of side x side quads, each written as exporters write one: its v, vt
    and vn lines, a UV and a normal a point, then its v/vt/vn faces."""
    lines, base, row = [], 0, side + 1
    for o in range(objects):
        lines.append("o part%d\n" % o)
        lines += ["v %.6f %.6f %.6f\n" % (i // row * 0.1 + o, i % row * 0.1, (i % 7) * 0.01) for i in range(row * row)]
        lines += ["vt %.6f %.6f\n" % (i // row / side, i % row / side) for i in range(row * row)]
        lines += ["vn 0.000000 0.000000 1.000000\n"] * (row * row)
        for i in range(side):
            for j in range(side):
                a = base + i * row + j + 1
                lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n" % ((a,) * 3 + (a + row,) * 3 + (a + row + 1,) * 3 + (a + 1,) * 3))
        base += row * row
    return "".join(lines), objects * (row * row * 96 + side * side * 48)


def obj_plane(side):
    """A plane of side x side quads as the library writes it: points and quads."""
    row = side + 1
    lines = ["v %r 0 %r\n" % (i % row - side / 2.0, i // row - side / 2.0) for i in range(row * row)]
    for i in range(side):
        for j in range(side):
            a = i * row + j + 1
            lines.append("f %d %d %d %d\n" % (a, a + row, a + row + 1, a + 1))
    return "".join(lines), row * row * 32 + side * side * 48


THREE = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"
# the library of obj_first_library, beside its OBJ as "library.mtl"
LIBRARY = "newmtl lit\nKa 0.1 0.1 0.1\nKd 0.8 0.4 0.2\nKs 0.5 0.5 0.5\nNs 12.5\nd 0.9\nillum 2\nmap_Kd wood.png\n"

# the goal of a first open: what it costs once in a process, whatever the file
FIRST_GOAL = 4e6

# (case, the file, how it is opened: "path"; "pipe"; "first", the process's first open of any
# file; "format", the OBJ reader's first, after a scene document made and opened)
OBJ_ROWS = [
    ("obj_groups", lambda: obj_groups(1000, 20), "path"),
    ("obj_groups_shared", lambda: obj_shared(67, 173), "path"),
    ("obj_objects", lambda: obj_objects(4, 131), "path"),
    ("obj_objects_pipe", lambda: obj_objects(4, 131), "pipe"),
    ("obj_small", lambda: obj_plane(48), "path"),
    ("obj_first", lambda: (THREE, 3 * 32 + 48), "first"),
    ("obj_first_library", lambda: ("mtllib library.mtl\nusemtl lit\n" + THREE, 3 * 32 + 48), "first"),
    ("obj_first_format", lambda: (THREE, 3 * 32 + 48), "format"),
]

# opens argv[1] through its path, through a pipe (a `cat` of it, which cannot seek), or as the
# process's first open (argv[3]), after the three-point OBJ argv[2] the same way
OBJ_OPEN = CHILD + """
import os, subprocess, sys
import zorvik.orbyte as orbyte

def load(path):
    if sys.argv[3] != "pipe":
        return orbyte.Scene.from_file(path)
    scene = orbyte.Scene()
    cat = subprocess.Popen(["cat", path], stdout=subprocess.PIPE)
    try:
        scene.open(cat.stdout)
    finally:
        cat.stdout.close()
        cat.wait()
    return scene

if sys.argv[3] == "format":
    made = orbyte.Scene()
    made.root_node.create_child_node("node")
    made.save(sys.argv[2] + ".scene")
    orbyte.Scene.from_file(sys.argv[2] + ".scene")
    os.remove(sys.argv[2] + ".scene")
elif sys.argv[3] != "first":
    load(sys.argv[2])
scene = measured(lambda: load(sys.argv[1]))
"""


def obj_rows(asked):
    """Prints "<case> <ms> <MB peak growth> <MB file> <MB goal> <growth / goal>" for each row
    asked (every one when none is): the goal max(3 times the file, 1.25 times the model it
    builds) + 2 MB, and 4 MB for a first open."""
    import os
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        for case, make, route in OBJ_ROWS:
            if asked and case not in asked:
                continue
            path, small = os.path.join(folder, case + ".obj"), os.path.join(folder, case + "-small.obj")
            text, model = make()
            with open(path, "w") as out:
                out.write(text)
            with open(small, "w") as out:
                out.write(THREE)
            with open(os.path.join(folder, "library.mtl"), "w") as out:
                out.write(LIBRARY)
            del text
            ms, growth = subprocess.check_output([sys.executable, "-c", OBJ_OPEN, path, small, route],
                                                 universal_newlines=True).split()
            size = os.path.getsize(path)
            goal = FIRST_GOAL if route in ("first", "format") else max(3 * size, 1.25 * model) + 2 * MB
            print("%s %.0f %.1f %.2f %.1f %.2f" % (case, float(ms), int(growth) / MB, size / MB, goal / MB, int(growth) / goal))


def main():
    args = sys.argv[1:]
    rows = [case for case, _, _ in OBJ_ROWS]
    named = [a for a in args if not a.isdigit()]
    if not named or any(a not in rows for a in named):
        run_cases(CASES, [a for a in args if a not in rows], measure)
    if not named or any(a in rows for a in named):
        obj_rows([a for a in named if a in rows])


if __name__ == "__main__":
    main()
