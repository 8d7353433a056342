"""What the PLY suites share: the module state set up once (`set_up`), which the helpers here
read; a ring of points and a PLY file as a peer writes it; the points and faces of the files
read by name; what single precision holds of a value; every polygon corner of a mesh as Python
and as a peer read it; and a box of hard edges and seams."""
import math
import struct

from ply_stl_peers import ply_of
from scene_files import attributed, corner_items, joined

orbyte = None


def set_up():
    """Joins the runtime: the setUpModule of the suites."""
    global orbyte, F, f, u
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities


def ring(count):
    """count points on the unit circle in the XY plane, as a convex polygon's corners."""
    return [(math.cos(2 * math.pi * k / count), math.sin(2 * math.pi * k / count), 0.0) for k in range(count)]


def ply_file(fmt, vertex_types, count_type, index_type, points, faces):
    """A PLY file as a peer writes it: a vertex element with a short "flags" before x, y, z of
    the given types; a face element with its index list and a uchar after it."""
    vertex = ("vertex", [("short", "flags")] + [(t, axis) for t, axis in zip(vertex_types, "xyz")],
              [[-7] + list(p) for p in points])
    face = ("face", [("list", count_type, index_type, "vertex_indices"), ("uchar", "flags")], [[list(face), 9] for face in faces])
    return ply_of(fmt, [vertex, face], comments=["written by hand"])


# the points and faces every file of test_ply_elements' PlyReadByName holds, its vertex rows x, y, z
BY_NAME_POINTS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
BY_NAME_FACES = [[0, 1, 2], [0, 3, 1]]


def f32(value):
    """What single precision holds of a value."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def corners_of(mesh):
    """(point, uv or None, normal or None) of every polygon corner of a mesh, as Python reads its
    points and elements."""
    e = orbyte.entities
    points = [(p.x, p.y, p.z) for p in mesh.control_points]
    uvs, normals = (corner_items(mesh, kind) for kind in (e.VertexElementType.UV, e.VertexElementType.NORMAL))
    result = []
    for p, polygon in enumerate(mesh.polygons):
        for k, point in enumerate(polygon):
            result.append((points[point], uvs[p][k] if uvs else None, normals[p][k] if normals else None))
    return result


def in_single(corners):
    """The corners with their UVs and normals as single precision holds them."""
    return [(p, uv and tuple(map(f32, uv)), n and tuple(map(f32, n))) for p, uv, n in corners]


def peer_corners(peer):
    """(point, (s, t), (nx, ny, nz)) of every face corner as a peer reads the file's vertices."""
    names = peer["properties"]["vertex"]
    rows = [dict(zip(names, row)) for row in peer["vertex"]]
    result = []
    for (face,) in peer.get("face", []):
        for v in face:
            row = rows[v]
            result.append(((row["x"], row["y"], row["z"]), (row["s"], row["t"]) if "s" in row else None,
                           (row["nx"], row["ny"], row["nz"]) if "nx" in row else None))
    return result


def hard_cube():
    """A box's mesh whose faces carry their own normal at every corner (hard edges) and a
    texture square each (a seam along every edge), the UVs not exact in single precision."""
    e = orbyte.entities
    mesh = e.Box(1.0, 2.0, 3.0).to_mesh()
    points = [(p.x, p.y, p.z) for p in mesh.control_points]
    normals = []
    for polygon in mesh.polygons:
        a, b, c = (points[i] for i in list(polygon)[:3])
        n = [(b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]),
             (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]),
             (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])]
        length = math.sqrt(sum(x * x for x in n))
        normals.append(tuple(x / length for x in n))
    squares = [(0.1, 1 / 3), (0.9, 1 / 3), (0.9, 2 / 3), (0.1, 2 / 3)]
    attributed(mesh, e.MappingMode.POLYGON, e.ReferenceMode.DIRECT, normals=normals)
    return attributed(mesh, e.MappingMode.POLYGON_VERTEX, e.ReferenceMode.INDEX_TO_DIRECT, uvs=squares,
                      indices=[k for polygon in mesh.polygons for k in range(len(polygon))])
