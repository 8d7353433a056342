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
- open_stl_binary: binary STL of the plane's mesh cut into triangles (which the library reads
  but does not write: the maker writes its facets itself), each corner written once a facet
  as the format holds it, the reader merging equal points again;
- open_document, open_pdf: the scene document and the PDF container around it;
- open_document_stream, open_pdf_stream: the file of open_document (open_pdf) opened from a
  Python file object (`Scene.open(stream)` over `open(path, "rb")`), the small file the same way;
- open_document_properties, open_pdf_properties: one node holding 100 side string properties
  (100,000 at the default side), in the document and the PDF container; with _stream after
  them, opened from a Python file object.

Usage: bench_opens.py [side] [case ...]. Prints one line per case: <case> <ms> <MB peak
growth> <MB file> <growth / file size>. The peak growth is the highest resident size the
process reaches during the open (VmHWM, reset just before) less its resident size before it;
goal: at most 3 times the file's size (for open_ply_cloud, or 1.25 times the cloud it makes,
64 bytes a point, where that is more). The runtime's background recompilation of the busiest
methods adds 0 to 7 MB to any case, whatever the file: run with DOTNET_TieredCompilation=0 in
the environment to set it aside.
"""
import subprocess
import sys

from peak_growth import OPEN, run_cases


# writes the files of one case at the side given, and of the small plane beside them
MAKE = """
import sys
import zorvik.orbyte as orbyte

F = orbyte.FileFormat
HOW = {
    "open_obj": F.WAVEFRONT_OBJ, "open_obj_triangles": F.WAVEFRONT_OBJ, "open_obj_normals_uvs": F.WAVEFRONT_OBJ,
    "open_stl_binary": "stl", "open_ply_text": F.PLY, "open_ply_binary": orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
    # the stand-in's own document, which a file of any other extension is saved as
    "open_document": None, "open_document_stream": None, "open_pdf": F.PDF, "open_pdf_stream": F.PDF,
    "open_document_properties": None, "open_document_properties_stream": None, "open_pdf_properties": F.PDF,
    "open_pdf_properties_stream": F.PDF,
}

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
    if case in ("open_obj_triangles", "open_stl_binary"):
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
         ("open_stl_binary", ".stl"), ("open_ply_text", ".ply"), ("open_ply_binary", ".ply"), ("open_ply_cloud", ".ply"),
         ("open_document", ".scene"), ("open_document_stream", ".scene"),
         ("open_pdf", ".pdf"), ("open_pdf_stream", ".pdf"), ("open_document_properties", ".scene"),
         ("open_document_properties_stream", ".scene"), ("open_pdf_properties", ".pdf"), ("open_pdf_properties_stream", ".pdf")]


def measure(case, path, small, side):
    subprocess.check_call([sys.executable, "-c", MAKE, path, small, case, str(side)])
    route = "stream" if case.endswith("_stream") else "path"
    return subprocess.check_output([sys.executable, "-c", OPEN, path, small, route], universal_newlines=True)


def main():
    run_cases(CASES, sys.argv[1:], measure)


if __name__ == "__main__":
    main()
