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


# ---- concave polygons: a fan from the first corner leaves each of them

def bridged(outer, hole, outer_corner, hole_corner):
    """(points, corner order) of one polygon: the outer loop with the hole joined in by a bridge
    from its corner `outer_corner` to the hole's `hole_corner`, walked both ways, so that both
    ends of the bridge are repeated."""
    hole_order = [len(outer) + (hole_corner + k) % len(hole) for k in range(len(hole) + 1)]
    order = list(range(outer_corner + 1)) + hole_order + list(range(outer_corner, len(outer)))
    return outer + hole, order


def star(tips, outer, inner):
    """A star's corners counterclockwise, the first a tip straight up."""
    return [((outer, inner)[k % 2] * math.cos(math.pi / 2 + k * math.pi / tips),
             (outer, inner)[k % 2] * math.sin(math.pi / 2 + k * math.pi / tips)) for k in range(2 * tips)]


# counterclockwise outlines; holes clockwise
L_OUTLINE = [(-0.9, -1.5), (0.9, -1.5), (0.9, -1.0), (-0.4, -1.0), (-0.4, 1.5), (-0.9, 1.5)]
T_OUTLINE = [(-1.5, 0.5), (-0.25, 0.5), (-0.25, -1.5), (0.25, -1.5), (0.25, 0.5), (1.5, 0.5), (1.5, 1.0), (-1.5, 1.0)]
U_OUTLINE = [(-1, -1), (1, -1), (1, 1), (0.5, 1), (0.5, -0.5), (-0.5, -0.5), (-0.5, 1), (-1, 1)]
STRAIGHT_CORNERED_L = [(0, 0), (1, 0), (2, 0), (2, 0.5), (2, 1), (1, 1), (1, 2), (0, 2), (0, 1)]
SQUARE, SQUARE_HOLE = [(0, 0), (4, 0), (4, 4), (0, 4)], [(3, 1), (1, 1), (1, 3), (3, 3)]
A_OUTLINE = [(0, 0), (160, 0), (215, 180), (485, 180), (540, 0), (700, 0), (430, 760), (270, 760)]
A_HOLE = [(450, 300), (250, 300), (350, 600)]
T_GLYPH = [(0, 600), (250, 600), (250, 0), (400, 0), (400, 600), (650, 600), (650, 750), (0, 750)]

# (label, points (x, y), the polygon's corners in order), each in the plane z = 0 facing +z
CONCAVE_POLYGONS = [
    ("L from the corner after its notch", L_OUTLINE, [4, 5, 0, 1, 2, 3]),
    ("L from the corner before its notch", L_OUTLINE, [2, 3, 4, 5, 0, 1]),
    ("T", T_OUTLINE, list(range(8))),
    ("U", U_OUTLINE, [2, 3, 4, 5, 6, 7, 0, 1]),
    ("five-point star", star(5, 1.0, 0.4), list(range(10))),
    ("corners on straight edges", STRAIGHT_CORNERED_L, [3, 4, 5, 6, 7, 8, 0, 1, 2]),
    ("square with a bridged square hole",) + bridged(SQUARE, SQUARE_HOLE, 2, 3),
    ("A with a bridged triangular hole",) + bridged(A_OUTLINE, A_HOLE, 3, 0),
]


def contour(points):
    return "contour " + " ".join("%r,%r" % p for p in points)


# an outline font of an A with its hole and a T, 1000 units to the font size
OUTLINE_FONT = "\n".join(["outline-font 1", "units 1000", "glyph A 760", contour(A_OUTLINE), contour(A_HOLE),
                          "glyph T 700", contour(T_GLYPH), ""])


def concave_shapes():
    """(label, entity) for each polygon of CONCAVE_POLYGONS as a mesh, then solids whose caps
    are concave: an L profile, and text in the built-in font (boxes round a box-shaped hole)
    and in OUTLINE_FONT, extruded along +z."""
    o = _orbyte()
    e, p = o.entities, o.profiles
    shapes = [(label, mesh_of(label, points, [order])) for label, points, order in CONCAVE_POLYGONS]
    angle = p.LShape()
    angle.depth, angle.width, angle.thickness = 3.0, 1.8, 0.5
    shapes.append(("L profile extruded", e.LinearExtrusion(angle, 1.2)))
    for label, content, font in (("built-in", "AB", None), ("outline", "AT", OUTLINE_FONT)):
        text = p.Text()
        text.content = content
        if font is not None:
            text.font = p.FontFile.parse(font.encode("utf-8"))
        shapes.append(("text in the %s font extruded" % label, e.LinearExtrusion(text, 0.5)))
    return shapes


# a node that mirrors x
MIRROR_X = [dict(scale=(-1, 1, 1))]


def placed_polygons(mesh, matrix=None):
    """The mesh's polygons as lists of corner positions, carried through the matrix when one is
    given and, when it mirrors, with their corners reversed (the first staying first), as a
    save writes them."""
    points = [(p.x, p.y, p.z) for p in mesh.control_points]
    polygons = [[points[i] for i in polygon] for polygon in mesh.polygons]
    if matrix is None:
        return polygons
    rows = linear_rows(matrix)
    mirrors = dot(rows[0], cross(rows[1], rows[2])) < 0
    placed = [[carried(p, matrix) for p in polygon] for polygon in polygons]
    return [polygon[:1] + polygon[:0:-1] for polygon in placed] if mirrors else placed


def cut_mismatch(polygons, triangles):
    """Why the triangles (each three corner positions) are not a cut of the polygons (each a
    list of corner positions, holes joined in by bridges), or None: every triangle lies in the
    plane of a polygon and faces its way, and the triangles' unsigned areas on each plane and
    side add up to the area of the polygons there."""
    size = max(max(abs(x) for polygon in polygons for p in polygon for x in p), 1.0)
    sides = []  # [unit normal, offset, the polygons' area, the triangles' area]
    for polygon in polygons:
        vector = area_vector(polygon)
        if dot(vector, vector) == 0:
            continue
        normal = unit(vector)
        area = math.sqrt(dot(vector, vector)) / 2
        side = next((s for s in sides if all(abs(a - b) <= 1e-9 for a, b in zip(s[0], normal))
                     and abs(s[1] - dot(normal, polygon[0])) <= 1e-9 * size), None)
        if side is None:
            sides.append([normal, dot(normal, polygon[0]), area, 0.0])
        else:
            side[2] += area
    for triangle in triangles:
        vector = cross(sub(triangle[1], triangle[0]), sub(triangle[2], triangle[0]))
        if dot(vector, vector) == 0:
            return "the triangle %r has no area" % (triangle,)
        normal = unit(vector)
        side = next((s for s in sides if all(abs(a - b) <= 1e-9 for a, b in zip(s[0], normal))
                     and all(abs(dot(s[0], p) - s[1]) <= 1e-9 * size for p in triangle)), None)
        if side is None:
            return "the triangle %r faces no polygon's way in its plane" % (triangle,)
        side[3] += math.sqrt(dot(vector, vector)) / 2
    for normal, _, want, got in sides:
        if abs(got - want) > 1e-9 * size * size:
            return "the triangles facing %r cover %r, the polygons %r" % (normal, got, want)
    return None
