"""What the tests of saved and opened scenes share: meshes made from plain tuples, with UV and
normal elements of any mapping and reference mode, and what a scene, a node or an element
holds read back as plain Python values. zorvik.orbyte is imported inside each function, so
that importing this module starts nothing."""
import io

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
