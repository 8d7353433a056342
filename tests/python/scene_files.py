"""What the tests of saved and opened scenes share: meshes made from plain tuples, with UV and
normal elements of any mapping and reference mode, and what a scene, a node or an element
holds read back as plain Python values. zorvik.orbyte is imported inside each function, so
that importing this module starts nothing."""
import datetime
import inspect
import io
import math
import os
import struct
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


def xyz(v):
    return (v.x, v.y, v.z)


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


def files_of(folder):
    """{file name: bytes} of every file in the folder."""
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as stream:
            found[name] = stream.read()
    return found


def saved(scene, how):
    """The bytes of the scene saved to a Python stream (how: a format or save options)."""
    stream = io.BytesIO()
    scene.save(stream, how)
    return stream.getvalue()


def save_as(scene, target, kind):
    """Saves the scene to `target` in the format of that name, as the interrupt suites name them
    (the document by the target's name alone)."""
    o = _orbyte()
    how = {"obj": lambda: o.FileFormat.WAVEFRONT_OBJ, "ply": lambda: o.FileFormat.PLY, "stl": lambda: o.FileFormat.STLASCII,
           "stl-binary": lambda: o.FileFormat.STL_BINARY,
           "pdf": lambda: o.FileFormat.PDF, "ply-binary": lambda: o.formats.PlySaveOptions(o.FileContentType.BINARY),
           "document": lambda: None}[kind]()
    if how is None:
        scene.save(target)
    else:
        scene.save(target, how)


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


def element_values(element):
    """The element (UV, NORMAL or VERTEX_COLOR) as its class, with its payload and indices as lists."""
    e = _orbyte().entities
    T = e.VertexElementType
    kind = int(element.vertex_element_type)
    cls = {int(T.UV): e.VertexElementUV, int(T.NORMAL): e.VertexElementNormal, int(T.VERTEX_COLOR): e.VertexElementVertexColor}[kind]
    values = cls._cast_to(element).value
    return values, list(values.data), list(values.indices)


def point_colours(geometry):
    """(mapping mode, [(r, g, b, a) of each control point]) of the geometry's colour element, which
    maps by control point or one for all; None when it has none."""
    e = _orbyte().entities
    element = geometry.get_element(e.VertexElementType.VERTEX_COLOR)
    if element is None:
        return None
    values, data, indices = element_values(element)
    mapping = values.mapping_mode
    rows = []
    for i in range(len(geometry.control_points)):
        item = i if mapping == e.MappingMode.CONTROL_POINT else 0
        if values.reference_mode != e.ReferenceMode.DIRECT:
            item = indices[item]
        c = data[item]
        rows.append((c.x, c.y, c.z, c.w))
    return mapping, rows


def polyline(curve):
    """The curve's polyline as profiles and sweeps take it, as (x, y, z) tuples (a line's: its points)."""
    import ctypes
    import _orbyte_testing as hooks
    from support import Probe
    hooks.register_sealed(type(curve))
    read = Probe().function("CurvePolyline", ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ctypes.c_double), ctypes.c_int)
    count = read(hooks.fixed_handle(curve), None, 0)
    xyz = (ctypes.c_double * (3 * max(1, count)))()
    read(hooks.fixed_handle(curve), xyz, count)
    return [tuple(xyz[3 * i:3 * i + 3]) for i in range(count)]


def corner_items(mesh, kind):
    """The item of every corner of every polygon of the mesh's element of a kind (UV, NORMAL
    or VERTEX_COLOR), through its mapping and reference modes: (u, v), (x, y, z) or (r, g, b,
    a) per corner, a list per polygon, None for a corner the element gives no item (an index
    of -1, or past its items); None when the mesh has no such element."""
    e = _orbyte().entities
    element = mesh.get_element(kind)
    if element is None:
        return None
    uv = kind == e.VertexElementType.UV
    colour = kind == e.VertexElementType.VERTEX_COLOR
    values, data, indices = element_values(element)
    mapping, reference = int(values.mapping_mode), int(values.reference_mode)
    M = e.MappingMode
    rows, corner = [], 0
    for p, polygon in enumerate(mesh.polygons):
        row = []
        for point_number in polygon:
            item = {int(M.CONTROL_POINT): point_number, int(M.POLYGON_VERTEX): corner, int(M.POLYGON): p,
                    int(M.ALL_SAME): 0}[mapping]
            if reference != int(e.ReferenceMode.DIRECT):
                item = indices[item] if item < len(indices) else -1
            corner += 1
            if item < 0 or item >= len(data):
                row.append(None)
                continue
            v = data[item]
            row.append((v.x, v.y) if uv else (v.x, v.y, v.z, v.w) if colour else (v.x, v.y, v.z))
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


# ---- a scene holding every kind the stand-in's own document carries, and its comparison

def rich_scene(o):
    """A scene holding every kind the document carries, each with settings off their defaults."""
    e, s, u, a, d, p = o.entities, o.shading, o.utilities, o.animation, o.deformers, o.profiles

    def V2(*c):
        return u.Vector2(*[float(x) for x in c])

    def V3(*c):
        return u.Vector3(*[float(x) for x in c])

    def V4(*c):
        return u.Vector4(*[float(x) for x in c])
    scene = o.Scene()
    scene.name = "rich"
    scene.set_property("revision", 7)
    info = o.AssetInfo("asset")
    info.creation_time = datetime.datetime(2024, 5, 6, 7, 8, 9, 123456)
    info.ambient = V4(0.1, 0.2, 0.3, 1.0)
    info.title, info.author, info.unit_name, info.unit_scale_factor = "Title \u00e9\t\"q\"", "Ann", "m", 100.0
    info.coordinate_system = o.CoordinateSystem.LEFT_HANDED
    info.up_vector = o.Axis.Z_AXIS
    info.axis_system = o.AxisSystem(o.CoordinateSystem.RIGHT_HANDED, o.Axis.Z_AXIS, o.Axis.NEGATIVE_Y_AXIS)
    scene.asset_info = info
    root = scene.root_node

    def node(name, entity=None, material=None):
        return root.create_child_node(name, entity, material)

    box = e.Box("box", 2.0, 3.0, 4.0, 2, 3, 4)
    box.cast_shadows = False
    cylinder = e.Cylinder("cyl", 1.0, 2.0, 3.0, 12, 2, True, 0.5, 4.0)
    cylinder.offset_top, cylinder.shear_bottom, cylinder.generate_fan_cylinder = V3(0.1, 0.2, 0.3), V2(0.25, -0.5), True
    pyramid = e.Pyramid("pyr", 4.0, 3.0, 1.0, 0.5, 2.0)
    pyramid.bottom_offset = V3(1.0, 0.0, -1.0)
    torus = e.RectangularTorus("rt")
    torus.inner_radius, torus.outer_radius, torus.arc = 1.5, 2.5, 3.0
    plane = e.Plane("plane", 5.0, 6.0, 3, 2)
    plane.up = V3(0.0, 0.0, 1.0)
    primitives = [box, cylinder, e.Dish("dish", 2.0, 1.0, 10, 5), plane, pyramid, torus,
                  e.Sphere("sph", 1.5, 10, 8, 0.1, 5.0, 0.2, 2.0), e.Torus("tor", 2.0, 0.5, 10, 12, 4.0)]

    circle = e.Circle(2.5)
    circle.color = V3(1.0, 0.0, 0.5)
    ellipse = e.Ellipse(3.0, 1.0)
    line = e.Line.from_points([V3(0, 0, 0), V3(1, 2, 3), V3(4, 5, 6)])
    line.segments.append([0, 1])
    line.segments.append([1, 2])
    nurbs = e.NurbsCurve("nc")
    nurbs.degree, nurbs.rational, nurbs.curve_type = 3, True, e.NurbsType.PERIODIC
    nurbs.dimension = e.CurveDimension.TWO_DIMENSIONAL
    moved = e.TransformedCurve(ellipse, u.Matrix4.translate(1.0, 2.0, 3.0))
    trimmed = e.TrimmedCurve()
    trimmed.basis_curve, trimmed.first, trimmed.second = circle, e.EndPoint(0.25), e.EndPoint(V3(0.0, 2.5, 0.0))
    composite = e.CompositeCurve()
    composite.add_segment(line, True)
    composite.add_segment(trimmed, False)
    curves = [circle, ellipse, line, nurbs, moved, trimmed, composite]

    hollow = p.HollowRectangleShape()
    hollow.x_dim, hollow.y_dim, hollow.wall_thickness, hollow.inner_fillet_radius = 4.0, 3.0, 0.5, 0.1
    h = p.HShape()
    h.overall_depth, h.top_flange_width, h.bottom_flange_width, h.web_thickness = 10.0, 6.0, 5.0, 0.5
    h.top_flange_thickness, h.bottom_flange_thickness = 0.75, 0.8
    arbitrary = p.ArbitraryProfile(circle)
    arbitrary.holes.append(ellipse)
    text = p.Text()
    text.content, text.font_size = "Hi", 2.5
    text.font = p.FontFile.parse(b"outline-font 1\nunits 2\nglyph H 1.5\ncontour 0,0 1,0 1,1.75\n")
    text.font.name = "drawn"
    profiles = [p.CircleShape(1.25), hollow, h, arbitrary, p.CenterLineProfile(line, 0.2),
                p.MirroredProfile(hollow), text]

    extrusion = e.LinearExtrusion(hollow, 5.0)
    extrusion.direction, extrusion.slices, extrusion.twist, extrusion.center = V3(0.0, 0.5, 1.0), 4, 0.5, True
    revolved = e.RevolvedAreaSolid()
    revolved.shape, revolved.angle_end, revolved.axis, revolved.origin = p.CircleShape(0.5), 2.0, V3(0, 1, 0), V3(3, 0, 0)
    swept = e.SweptAreaSolid()
    swept.shape, swept.directrix, swept.start_point, swept.end_point = p.CircleShape(0.2), nurbs, e.EndPoint(0.1), e.EndPoint(0.9)
    boolean = e.BooleanOperator(e.BooleanOperation.SUB, box, cylinder)
    boolean.second = e.BooleanOperand.of(cylinder, u.Matrix4.scale(2.0, 2.0, 2.0))
    solids = [extrusion, revolved, swept, boolean, e.HalfSpace(V3(0, 0, 1), V3(1, 1, 1))]

    mesh = e.Mesh("mesh")
    for point in [V4(0, 0, 0, 1), V4(1, 0, 0, 1), V4(1, 1, 0, 1), V4(0, 1, 0, 1), V4(0, 0, 1, 1)]:
        mesh.control_points.append(point)
    mesh.create_polygon([0, 1, 2, 3])
    mesh.create_polygon([0, 1, 4])
    mesh.edges.append(0)
    mesh.edges.append(1)
    M, R, T = e.MappingMode, e.ReferenceMode, e.VertexElementType
    normals = e.VertexElementNormal._cast_to(mesh.create_element(T.NORMAL, M.POLYGON_VERTEX, R.INDEX_TO_DIRECT)).value
    normals.set_data([V4(0, 0, 1, 0), V4(0, -1, 0, 0)])
    normals.set_indices([0, 0, 0, 0, 1, 1, 1])
    normals.name = "n"
    uv = mesh.create_element_uv(e.TextureMapping.SPECULAR, M.CONTROL_POINT, R.DIRECT)
    uv.add_data([V2(0, 0), V2(1, 0), V2(1, 1), V2(0, 1), V2(0.5, 0.5)])
    colours = e.VertexElementVertexColor._cast_to(mesh.create_element(T.VERTEX_COLOR, M.POLYGON, R.DIRECT)).value
    colours.set_data([V4(1, 0, 0, 1), V4(0, 1, 0, 0.5)])
    smoothing = e.VertexElementSmoothingGroup._cast_to(mesh.create_element(T.SMOOTHING_GROUP, M.POLYGON, R.DIRECT)).value
    smoothing.set_data([1, 2])
    visibility = e.VertexElementVisibility._cast_to(mesh.create_element(T.VISIBILITY, M.EDGE, R.DIRECT)).value
    visibility.set_data([True, False])
    crease = e.VertexElementEdgeCrease._cast_to(mesh.create_element(T.EDGE_CREASE, M.EDGE, R.INDEX)).value
    crease.set_data([0.25, 0.75])
    crease.set_indices([1, 0])
    user = e.VertexElementUserData._cast_to(mesh.create_element(T.USER_DATA, M.ALL_SAME, R.DIRECT)).value
    user.data = "anything"
    mesh.create_element(T.MATERIAL, M.ALL_SAME, R.INDEX)
    skin = d.SkinDeformer("skin")
    bone = d.Bone("bone")
    bone.link_mode, bone.transform = d.BoneLinkMode.ADDITIVE, u.Matrix4.translate(0.0, 1.0, 0.0)
    bone.set_weight(2, 0.5)
    bone.set_weight(4, 0.25)
    skin.bones.append(bone)
    mesh.deformers.append(skin)
    morph = d.MorphTargetDeformer("morph")
    channel = d.MorphTargetChannel("smile")
    target = e.Shape.from_control_points([V3(0, 0, 0), V3(1, 1, 1)])
    channel.set_weight(target, 40.0)
    channel.channel_weight = 50.0
    morph.channels.append(channel)
    mesh.deformers.append(morph)

    cloud = e.PointCloud("cloud")
    for point in [V4(0.5, 0.25, 0.125, 1), V4(-1, -2, -3, 1)]:
        cloud.control_points.append(point)
    cloud.dimension = V2(2.0, 1.0)
    surface = e.NurbsSurface("ns")
    surface.u.degree, surface.u.count, surface.u.divisions, surface.v.type = 2, 3, 5, e.NurbsType.CLOSED
    patch = e.Patch("patch")
    patch.u.type, patch.u.control_points, patch.v.closed = e.PatchDirectionType.BASIS_SPLINE, 4, True
    shape = e.Shape.from_control_points([V3(0, 0, 0), V3(1, 0, 0), V3(1, 1, 0)])
    shape.indices.append(2)
    declaration = u.VertexDeclaration()
    declaration.add_field(u.VertexFieldDataType.F_VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
    declaration.add_field(u.VertexFieldDataType.VECTOR2, u.VertexFieldSemantic.UV, 1, "uv")
    vertices = b"".join(struct.pack("<3f2d", i, i * 0.5, -i, i / 3.0, 1 - i / 7.0) for i in range(4))
    packed = e.TriMesh.from_raw_data(declaration, vertices, [0, 1, 2, 2, 3, 0], False)
    packed.name = "packed"
    geometry = [mesh, cloud, surface, patch, shape, target, packed]

    camera = e.Camera("cam", e.ProjectionType.ORTHOGRAPHIC)
    camera.field_of_view_x, camera.magnification, camera.near_plane = 60.0, V2(2.0, 3.0), 0.5
    camera.aperture_mode = e.ApertureMode.FOCAL_LENGTH
    light = e.Light("lamp", e.LightType.SPOT)
    light.color, light.intensity, light.hot_spot, light.falloff, light.cast_shadows = V3(1, 0.5, 0.25), 3.0, 0.4, 0.8, True
    light.rotation_mode = e.RotationMode.FIXED_DIRECTION
    light.direction = V3(0.0, -1.0, 0.0)
    skeleton = e.Skeleton("skel", e.SkeletonType.BONE)
    skeleton.size = 2.0
    viewers = [camera, light, skeleton]

    texture = s.Texture("tex")
    texture.file_name, texture.content, texture.wrap_mode_u = "tex.png", b"\x00\x01\xff", s.WrapMode.CLAMP
    texture.set_scale(2.0, 3.0)
    texture.set_rotation(0.5, 0.25)
    lambert = s.LambertMaterial("lambert")
    lambert.diffuse_color, lambert.transparency = V3(0.5, 0.25, 1.0), 0.5
    lambert.set_texture(s.Material.MAP_DIFFUSE, texture)
    phong = s.PhongMaterial("phong")
    phong.specular_color, phong.shininess, phong.reflection_factor = V3(0.1, 0.2, 0.3), 40.0, 0.25
    phong.set_texture(s.Material.MAP_SPECULAR, texture)
    phong.set_texture("Custom slot", s.Texture("other"))
    pbr = s.PbrMaterial(V3(0.9, 0.8, 0.7))
    pbr.metallic_factor, pbr.roughness_factor, pbr.normal_texture = 0.25, 0.5, texture
    pbr.name = "pbr"
    specular = s.PbrSpecularMaterial()
    specular.glossiness_factor, specular.specular = 0.3, V3(0.2, 0.2, 0.2)
    shader = s.ShaderMaterial("shader")
    technique = s.ShaderTechnique()
    technique.description, technique.shader_content, technique.shader_language = "main", b"void main(){}", "GLSL"
    technique.add_binding("DiffuseColor", "u_colour")
    shader.techniques.append(technique)
    materials = [lambert, phong, pbr, specular, shader]

    kinds = primitives + curves + profiles + solids + geometry + viewers
    nodes = []
    for i, entity in enumerate(kinds):
        nodes.append(node("n%d" % i, entity, materials[i % len(materials)]))
    # one entity under two nodes, one material on two
    nodes[0].add_entity(circle)
    nodes[1].materials.append(phong)
    camera.target = nodes[2]
    camera.look_at = V3(1.0, 2.0, 3.0)

    full = node("full")
    t = full.transform
    t.translation, t.scaling, t.scaling_offset, t.scaling_pivot = V3(1, 2, 3), V3(2, 2, 0.5), V3(1.0, 2.0, 3.0), V3(0.5, 0, 0)
    t.rotation_offset, t.rotation_pivot, t.pre_rotation, t.post_rotation = V3(0, 1, 0), V3(0, 0, 1), V3(0.1, 0, 0), V3(0, 0.2, 0)
    t.geometric_translation, t.geometric_scaling, t.geometric_rotation = V3(3, 2, 1), V3(1, 2, 1), V3(0, 0, 0.3)
    t.euler_angles = V3(4.0, 0.0, 0.0)  # beyond pi: the angles come back as set, not as the quaternion's
    full.visible, full.excluded = False, True
    full.set_property("weight", 2.5)
    full.set_property("label", "heavy")
    full.set_property("count", 3)
    full.set_property("flag", True)
    full.set_property("where", V3(1.0, 2.0, 3.0))
    full.find_property("weight").set_extra("unit", "kg")
    meta = o.CustomObject("meta")
    meta.set_property("k", "v")
    full.meta_datas.append(meta)
    full.asset_info = o.AssetInfo("node asset")
    child = full.create_child_node("child", box)
    child.transform.rotation = u.Quaternion(0.5, 0.5, 0.5, 0.5)
    bone.node = child

    clip = scene.create_animation_clip("walk")
    clip.description, clip.start, clip.stop = "a walk", 0.5, 2.5
    anim = clip.create_animation_node("anim")
    sequence = anim.get_keyframe_sequence(full, "weight", "x", True)
    sequence.add(0.0, 1.0, a.Interpolation.BEZIER)
    sequence.add(1.5, 2.5)
    frame = a.KeyFrame(sequence, 1.0)
    frame.value, frame.out_tangent, frame.tension, frame.flat = 3.5, V2(0.5, 1.0), 0.25, True
    sequence.post_behavior.type, sequence.post_behavior.repeat_count = a.ExtrapolationType.CYCLE, 3
    own = anim.get_keyframe_sequence(child, "spin", True)
    own.add(0.25, 0.75)
    scene.current_animation_clip = clip
    pose = o.Pose("bind")
    pose.pose_type = o.PoseType.SNAPSHOT
    pose.add_bone_pose(child, u.Matrix4.translate(1.0, 0.0, 0.0), True)
    scene.poses.append(pose)
    scene.library.append(o.CustomObject("loose"))
    return scene


def wrapper_classes(o):
    classes = []
    for module in (o, o.entities, o.shading, o.animation, o.deformers, o.profiles, o.utilities):
        for value in vars(module).values():
            if inspect.isclass(value) and hasattr(value, "_cast_as"):
                classes.append(value)
    return classes


class Comparison(object):
    """Walks two object graphs from Python, property by property, from a pair of objects: each
    object as its concrete type, every property its type exposes, the items of lists and of
    iterable objects. Each object of the first graph is met with one object of the second, so
    shared objects and back references must correspond too. `kinds` are the class names of the
    objects met; `differences` (kind of the object holding it, path, first, second); `compared`
    the values compared. A property both sides refuse to read alike is passed over."""

    def __init__(self, o):
        self.classes = wrapper_classes(o)
        self.values = [c for c in self.classes if hasattr(c, "_zrvsc2p_gettpextrabind")]
        self.pairs = {}
        self.differences = []
        self.compared = 0
        self.kinds = set()
        self.owner = "Scene"

    def clear(self):
        self.pairs.clear()

    def differ(self, path, a, b):
        self.differences.append((self.owner, path, a, b))

    def unboxed(self, value):
        """A boxed managed value (a vector held by a custom property) as its value type."""
        for cls in self.values:
            status, unboxed = cls._cast_as(value)
            if status:
                return unboxed
        return value

    def concrete(self, value):
        best = type(value)
        for cls in self.classes:
            if issubclass(cls, best) and cls is not best and cls._cast_as(value).status:
                best = cls
        return best._cast_to(value).value if best is not type(value) else value

    def properties(self, cls):
        return sorted(n for n in dir(cls) if not n.startswith("_") and inspect.isdatadescriptor(getattr(cls, n)))

    def read(self, value, name):
        try:
            return getattr(value, name), None
        except Exception as error:  # a member the model has not built fails alike on both
            return None, str(error)

    def same(self, a, b, path):
        if a is None or b is None:
            if (a is None) != (b is None):
                self.differ(path, a, b)
            return
        if hasattr(a, "__len__") and hasattr(a, "__iter__") and not isinstance(a, (str, bytes)):
            items_a, items_b = list(a), list(b)
            if len(items_a) != len(items_b):
                self.differ(path + ".len", len(items_a), len(items_b))
                return
            for i, (x, y) in enumerate(zip(items_a, items_b)):
                self.same(x, y, "%s[%d]" % (path, i))
            return
        # a wrapper of a managed object (a value type's wrapper compares by value, as a leaf)
        if hasattr(type(a), "_cast_as") and not hasattr(type(a), "_zrvsc2p_gettpextrabind"):
            self.same_object(a, b, path)
            return
        if type(a).__module__ == "zorvik.vestrel":
            if type(a).__name__ == "Type":
                return  # a property's value type: what its value, compared beside it, has
            a, b = self.unboxed(a), self.unboxed(b)
        self.compared += 1
        if type(a) is not type(b) or (a != b and not (isinstance(a, float) and math.isnan(a) and math.isnan(b))):
            self.differ(path, a, b)

    def same_object(self, a, b, path):
        if a in self.pairs:
            if not self.pairs[a] == b:
                self.differ(path, "another object", b)
            return
        a, b = self.concrete(a), self.concrete(b)
        if type(a) is not type(b):
            self.differ(path, type(a), type(b))
            return
        self.pairs[a] = b
        owner, self.owner = self.owner, type(a).__name__
        self.kinds.add(self.owner)
        for name in self.properties(type(a)):
            (x, fault_x), (y, fault_y) = self.read(a, name), self.read(b, name)
            if fault_x or fault_y:
                if fault_x != fault_y:
                    self.differ(path + "." + name, fault_x, fault_y)
                continue
            self.same(x, y, path + "." + name)
        if hasattr(type(a), "__iter__") and not hasattr(type(a), "__len__"):
            self.same(list(a), list(b), path + "[...]")
        self.owner = owner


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


def assert_shape_refused(test, solid, rule):
    """The solid's to_mesh() is refused as its shape argument is refused where the solid is
    made: a RuntimeError from the ArgumentException, saying what the shape must be."""
    with test.assertRaises(RuntimeError) as caught:
        solid.to_mesh()
    test.assertEqual(str(caught.exception), "Proxy error(System.ArgumentException): Shape must %s (Parameter 'Shape')" % rule)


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


# the tolerance of a touch as a share of the corners' reach (TouchTolerance)
TOUCH_SHARE = 2.0 ** -46


def thin_side(triangle, tol):
    """The side (from corner s) of the triangle (positions) whose opposite corner lies within
    tol of it, its longest; -1 for a triangle not that thin, or one whose third corner lies
    that near an end of the side along each axis."""
    lengths = [dot(sub(b, a), sub(b, a)) for a, b in zip(triangle, triangle[1:] + triangle[:1])]
    s = lengths.index(max(lengths))
    a, b, c = triangle[s], triangle[(s + 1) % 3], triangle[(s + 2) % 3]
    if any(all(abs(x - y) <= tol for x, y in zip(c, q)) for q in (a, b)):
        return -1
    twice = cross(sub(b, a), sub(c, a))
    return s if dot(twice, twice) <= tol * tol * lengths[s] else -1


def turnable_slivers(triangles, reach):
    """The slivers among the triangles (positions) that one turn with the triangle across their
    longest side removes: both triangles it makes face as that one does and neither is thin. A
    sliver is judged by the tolerance of its own corners' reach, the triangles a turn makes by
    that of `reach`: no cut's tolerance is smaller than the first or larger than the second."""
    across = {}
    for k, t in enumerate(triangles):
        for a, b in zip(t, t[1:] + t[:1]):
            across[(a, b)] = k
    found = []
    for t in triangles:
        s = thin_side(t, TOUCH_SHARE * max(abs(x) for p in t for x in p))
        j = across.get((t[(s + 1) % 3], t[s])) if s >= 0 else None
        if j is None:
            continue
        a, b, c = t[s], t[(s + 1) % 3], t[(s + 2) % 3]
        d = [q for q in triangles[j] if q != a and q != b][0]
        facing = cross(sub(triangles[j][1], triangles[j][0]), sub(triangles[j][2], triangles[j][0]))
        if all(dot(cross(sub(q, p), sub(r, p)), facing) > 0 and thin_side((p, q, r), TOUCH_SHARE * reach) < 0
               for p, q, r in ((a, d, c), (d, b, c))):
            found.append(t)
    return found


def cut_mismatch(polygons, triangles):
    """Why the triangles (each three corner positions) are not a cut of the polygons (each a
    list of corner positions, holes joined in by bridges), or None: every triangle lies in the
    plane of a polygon and faces its way, the triangles' unsigned areas on each plane and side
    add up to the area of the polygons there, and none is a sliver that one turn removes."""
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
    slivers = turnable_slivers([tuple(tuple(p) for p in t) for t in triangles], size)
    if slivers:
        return "the triangle %r is a sliver one turn removes" % (slivers[0],)
    return None
