"""What the tests of saved and opened scenes share: meshes made from plain tuples, with UV and
normal elements of any mapping and reference mode, and what a scene, a node or an element
holds read back as plain Python values. zorvik.orbyte is imported inside each function, so
that importing this module starts nothing."""
import io
import math
from fractions import Fraction

from support import joined  # noqa: F401  the scene-file suites join through it


def _orbyte():
    import zorvik.orbyte
    return zorvik.orbyte


def vec3(x, y, z):
    return _orbyte().utilities.Vector3(float(x), float(y), float(z))


def point(x, y, z=0.0):
    """A control point: a position with w = 1 (z is 0 when left out)."""
    return _orbyte().utilities.Vector4(float(x), float(y), float(z), 1.0)


def mesh_of(name, points, polygons):
    """A mesh of the points ((x, y) or (x, y, z)) and polygons (point numbers); name None makes
    the mesh without a name argument."""
    e = _orbyte().entities
    mesh = e.Mesh(name) if name is not None else e.Mesh()
    for p in points:
        mesh.control_points.append(point(*p))
    for polygon in polygons:
        mesh.create_polygon(list(polygon))
    return mesh


def attributed(mesh, mapping, reference, uvs=None, normals=None, indices=None):
    """Gives the mesh a normal element and a UV element (in that order; each only where its
    values are given) of one mapping and reference mode, both with the indices if given.
    Returns the mesh."""
    o = _orbyte()
    e, u = o.entities, o.utilities
    if normals is not None:
        normal = e.VertexElementNormal._cast_to(mesh.create_element(e.VertexElementType.NORMAL, mapping,
                                                                    reference)).value
        normal.set_data([u.Vector4(float(x), float(y), float(z), 0.0) for x, y, z in normals])
        if indices is not None:
            normal.set_indices(list(indices))
    if uvs is not None:
        uv = mesh.create_element_uv(e.TextureMapping.DIFFUSE, mapping, reference)
        uv.add_data([u.Vector2(float(s), float(t)) for s, t in uvs])
        if indices is not None:
            uv.set_indices(list(indices))
    return mesh


def geometry_of(node):
    """(points, polygons) of the node's mesh as plain tuples and lists; None for a node
    without an entity."""
    entity = node.entity
    if entity is None:
        return None
    mesh = _orbyte().entities.Mesh._cast_to(entity).value
    return [(p.x, p.y, p.z) for p in mesh.control_points], [list(p) for p in mesh.polygons]


def cloud_of(node):
    """The points of the node's point cloud as plain tuples; None for a node without one."""
    e = _orbyte().entities
    for entity in node.entities:
        cloud = e.PointCloud._cast_as(entity).value
        if cloud is not None:
            return [(p.x, p.y, p.z) for p in cloud.control_points]
    return None


def children(scene):
    """(name, geometry_of) of each node under the scene's root."""
    return [(n.name, geometry_of(n)) for n in scene.root_node.child_nodes]


def saved(scene, how):
    """The bytes of the scene saved to a Python stream (how: a format or save options)."""
    stream = io.BytesIO()
    scene.save(stream, how)
    return stream.getvalue()


def ply_encoded(entity, options):
    """The bytes of the entity as the PLY format's encoder writes it with the save options."""
    stream = io.BytesIO()
    _orbyte().FileFormat.PLY.encode(entity, stream, options)
    return stream.getvalue()


def opened(data):
    """children() of a scene opened from the bytes, its format detected."""
    scene = _orbyte().Scene()
    scene.open(io.BytesIO(data))
    return children(scene)


def diffuse_of(node):
    return _orbyte().shading.LambertMaterial._cast_to(node.material).value.diffuse_color


def corner_items(mesh, kind):
    """The item of every corner of every polygon of the mesh's element of a kind (UV or
    NORMAL), through its mapping and reference modes: (u, v) or (x, y, z) per corner, a list
    per polygon; None when the mesh has no such element."""
    e = _orbyte().entities
    element = mesh.get_element(kind)
    if element is None:
        return None
    uv = kind == e.VertexElementType.UV
    values = (e.VertexElementUV if uv else e.VertexElementNormal)._cast_to(element).value
    data, indices = list(values.data), list(values.indices)
    mapping, reference = int(values.mapping_mode), int(values.reference_mode)
    M = e.MappingMode
    rows, corner = [], 0
    for p, polygon in enumerate(mesh.polygons):
        row = []
        for point_number in polygon:
            item = {int(M.CONTROL_POINT): point_number, int(M.POLYGON_VERTEX): corner, int(M.POLYGON): p,
                    int(M.ALL_SAME): 0}[mapping]
            if reference != int(e.ReferenceMode.DIRECT):
                item = indices[item]
            v = data[item]
            row.append((v.x, v.y) if uv else (v.x, v.y, v.z))
            corner += 1
        rows.append(row)
    return rows


def binary_stl(header, facets, count=None):
    """A binary STL: the header padded with zero bytes to 80, the count (that of the facets
    unless given), then each facet's zero normal, three corners and a zero attribute."""
    import struct
    data = header.ljust(80, b"\0") + struct.pack("<I", len(facets) if count is None else count)
    for corners in facets:
        data += struct.pack("<3f", 0, 0, 0)
        for corner in corners:
            data += struct.pack("<3f", *corner)
        data += struct.pack("<H", 0)
    return data


# two triangles over four corners, each corner exact in single precision
STL_FACETS = [[(0, 0, 0), (1.5, 0, 0), (0, -2.25, 0)], [(1.5, 0, 0), (1.5, -2.25, 8), (0, -2.25, 0)]]
STL_POINTS = [(0, 0, 0), (1.5, 0, 0), (0, -2.25, 0), (1.5, -2.25, 8)]


QUAD = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
TRIANGLE_XZ = [(0, 0, 0), (1, 0, 0), (0, 0, 1)]


def demo_scene():
    """root -> box (a quad, scaled by 2 and moved by 10 in x) -> tri (a triangle, moved
    by 5 in y), and an empty node "empty" beside box. World points: box p*2 + (10, 0, 0);
    tri ((p + (0, 5, 0)) * 2) + (10, 0, 0)."""
    scene = _orbyte().Scene()
    box = scene.root_node.create_child_node("box", mesh_of("quad", QUAD, [(0, 1, 2, 3)]))
    box.transform.scaling = vec3(2, 2, 2)
    box.transform.translation = vec3(10, 0, 0)
    tri = box.create_child_node("tri", mesh_of("triangle", TRIANGLE_XZ, [(0, 1, 2)]))
    tri.transform.translation = vec3(0, 5, 0)
    scene.root_node.create_child_node("empty")
    return scene


# ---- a closed box wound outward, with an item per corner, and how a matrix carries it

def box_point(i):
    """Corner i of a 2 x 1 x 3 box: bit 0 of i is x, bit 1 y, bit 2 z."""
    return (2.0 * (i & 1), 1.0 * ((i >> 1) & 1), 3.0 * ((i >> 2) & 1))


BOX_VOLUME = 6.0
# each face counterclockwise seen from outside, with its outward normal
BOX_FACES = [([0, 2, 3, 1], (0, 0, -1)), ([4, 5, 7, 6], (0, 0, 1)), ([0, 1, 5, 4], (0, -1, 0)),
             ([2, 6, 7, 3], (0, 1, 0)), ([0, 4, 6, 2], (-1, 0, 0)), ([1, 3, 7, 5], (1, 0, 0))]


def sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def unit(v):
    length = math.sqrt(dot(v, v))
    return tuple(x / length for x in v)


def area_vector(points):
    """Twice the vector area of a polygon: the sum of its fan's cross products, along the
    normal its winding gives it."""
    total = (0.0, 0.0, 0.0)
    for i in range(1, len(points) - 1):
        total = tuple(t + c for t, c in zip(total, cross(sub(points[i], points[0]), sub(points[i + 1], points[0]))))
    return total


def framed(points):
    """The points with every coordinate divided by the largest coordinate's size, so that the
    windings and the volume of a box scaled far below or above 1 stay in the range of a double."""
    points = [tuple(p) for p in points]
    reach = max(abs(x) for p in points for x in p) or 1.0
    return [tuple(x / reach for x in p) for p in points]


def volume_error(polygons, det):
    """How far the signed volume of a closed mesh (each polygon a list of corner positions) is
    from the box's times |det|, relative to it: reckoned with the corners divided by the largest
    coordinate's size, and the determinant (a float or a Fraction) taken exactly."""
    reach = max(abs(x) for polygon in polygons for p in polygon for x in p)
    scaled = [[tuple(x / reach for x in p) for p in polygon] for polygon in polygons]
    want = float(Fraction(BOX_VOLUME) * abs(Fraction(det)) / Fraction(reach) ** 3)
    return abs(signed_volume(scaled) - want) / want


def signed_volume(polygons):
    """The signed volume of a closed mesh (each polygon a list of corner positions), positive
    when it is wound outward: the sum over the fan triangles of a . (b x c) / 6."""
    return sum(dot(p[0], cross(p[i], p[i + 1])) for p in polygons for i in range(1, len(p) - 1)) / 6.0


def box_corner_normal(face, i):
    """The normal the box gives corner i of a face: the face's own, leant a little towards the corner."""
    centre = (1.0, 0.5, 1.5)
    return unit(tuple(n + 0.25 * d for n, d in zip(BOX_FACES[face][1], sub(box_point(i), centre))))


def box_corner_uv(face, i):
    """The texture coordinate the box gives corner i of a face: both numbers exact in single precision."""
    return (face / 8.0, i / 8.0)


def attributed_box(reference=None):
    """The 2 x 1 x 3 box wound outward, named "box", with a normal and a UV element mapped by
    polygon vertex (box_corner_normal, box_corner_uv). Direct by default; an indexed reference
    mode keeps the items in the reverse order of the corners, each corner indexing its own."""
    e = _orbyte().entities
    corners = [(f, i) for f, (face, _) in enumerate(BOX_FACES) for i in face]
    mesh = mesh_of("box", [box_point(i) for i in range(8)], [face for face, _ in BOX_FACES])
    uvs, normals = [box_corner_uv(f, i) for f, i in corners], [box_corner_normal(f, i) for f, i in corners]
    if reference is None or reference == e.ReferenceMode.DIRECT:
        return attributed(mesh, e.MappingMode.POLYGON_VERTEX, e.ReferenceMode.DIRECT, uvs=uvs, normals=normals)
    return attributed(mesh, e.MappingMode.POLYGON_VERTEX, reference, uvs=uvs[::-1], normals=normals[::-1],
                      indices=range(len(corners) - 1, -1, -1))


def linear_rows(matrix):
    return [[getattr(matrix, "m%d%d" % (r, c)) for c in range(3)] for r in range(3)]


def carried(p, matrix):
    """A point through a row-vector matrix."""
    return tuple(sum(p[r] * getattr(matrix, "m%d%d" % (r, c)) for r in range(3)) + getattr(matrix, "m3%d" % c)
                 for c in range(3))


def turned_normal(n, rows):
    """A normal through the cofactor matrix of the rows (r1 x r2, r2 x r0, r0 x r1), on the side
    of a face that a mirror rewinds (negated for a negative determinant), normalised; one the
    matrix flattens to nothing is kept as given. The rows are first divided by their largest
    element, which turns no direction, so that a tiny or a huge scale stays in range."""
    largest = max(abs(x) for row in rows for x in row)
    if largest > 0 and math.isfinite(largest):
        rows = [[x / largest for x in row] for row in rows]
    cofactor = [cross(rows[1], rows[2]), cross(rows[2], rows[0]), cross(rows[0], rows[1])]
    sign = -1.0 if dot(rows[0], cofactor[0]) < 0 else 1.0
    turned = tuple(sign * sum(n[r] * cofactor[r][c] for r in range(3)) for c in range(3))
    return unit(turned) if dot(turned, turned) > 0 else tuple(n)


def turned_direction(t, rows):
    """A direction along a surface (a tangent, a binormal) through the rows themselves, as an
    edge is carried, normalised; one the matrix flattens to nothing is kept as given."""
    turned = tuple(sum(t[r] * rows[r][c] for r in range(3)) for c in range(3))
    return unit(turned) if dot(turned, turned) > 0 else tuple(t)


# Chains of node transforms over a closed box, from the root's child down to the box's node, each
# with the determinant of the box's global matrix: one that does not mirror, then mirrors
# about each axis, all three, with a turn, through a parent, and by scales whose products
# leave the range of a double (the determinant then exact, as a Fraction).
MIRRORING_CHAINS = [
    ("turned and scaled, no mirror", [dict(scale=(2, 0.5, 1.5), turn=(30, 45, -60), move=(1, -2, 3))], 1.5),
    ("x mirrored", [dict(scale=(-2, 1, 1), move=(5, 0, 0))], -2.0),
    ("y mirrored", [dict(scale=(1, -0.5, 1))], -0.5),
    ("z mirrored", [dict(scale=(1, 1, -1))], -1.0),
    ("xyz mirrored", [dict(scale=(-1.5, -2, -0.5))], -1.5),
    ("mirrored and turned", [dict(scale=(1, -1, 1), turn=(30, 45, -60), move=(-1, 2, 0.5))], -1.0),
    ("mirrored in the parent", [dict(scale=(3, 1, -0.5), move=(0, 4, 0)), dict(turn=(0, 0, 40), move=(1, 0, 0))],
     -1.5),
    ("tiny mirror", [dict(scale=(-1e-170, -1e-170, -1e-170))], Fraction(-1e-170) ** 3),
    ("huge mirror", [dict(scale=(-1e160, -1e160, -1e160))], Fraction(-1e160) ** 3),
]


def chained_scene(chain, entity):
    """A scene whose entity hangs at the end of a chain of nodes n0, n1, ..., each set by a dict
    of scale, turn (Euler angles), move and geometric (scaling); also the entity's node."""
    scene = _orbyte().Scene()
    node = scene.root_node
    for depth, setting in enumerate(chain):
        node = node.create_child_node("n%d" % depth)
        for key, setter in (("scale", node.transform.set_scale), ("turn", node.transform.set_euler_angles),
                            ("move", node.transform.set_translation),
                            ("geometric", node.transform.set_geometric_scaling)):
            if key in setting:
                setter(*(float(x) for x in setting[key]))
    node.add_entity(entity)
    return scene, node
