"""Binary PLY saves of normals, texture coordinates and colours given one a point, seeded:
scans opened from a file and saved again, and meshes and clouds made with their items by
control point (and by corner beside them), over rows enough for many blocks of the writer.
Each saved file is read back by the strict peer reader (and by meshio where it is installed):
every row must hold its point's values as single precision and the colour bytes hold them, to
the bit, each face its corners' values; a value the file cannot hold is refused by its number
wherever it stands, before a byte is written."""
import io
import os
import random
import struct
import tempfile
import unittest

import support
from ply_stl_peers import peer_ply, ply_of
from scene_files import joined, mesh_of, point

orbyte = None

# rows of 15 to 36 bytes: several blocks of the writer's 64 KiB each
ROWS = 6000
NAN, INF = float("nan"), float("inf")


def setUpModule():
    global orbyte
    orbyte = joined()


def f32(value):
    """What single precision holds of a value."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def bits(values):
    """Doubles as their bytes: equal only where equal to the bit, the sign of a zero too."""
    return struct.pack("<%dd" % len(values), *values)


def single(rng):
    """A float of varied sign and size, a zero of either sign now and then."""
    if rng.random() < 0.05:
        return rng.choice([0.0, -0.0])
    return f32(rng.uniform(-1.0, 1.0) * 10.0 ** rng.randint(-30, 30))


def saved(scene):
    """The scene saved as binary PLY, through a stream and through a path: the stream's bytes,
    checked to be the file's."""
    binary = orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY)
    stream = io.BytesIO()
    scene.save(stream, binary)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "saved.ply")
        scene.save(path, binary)
        with open(path, "rb") as stream_of_path:
            assert stream_of_path.read() == stream.getvalue(), "the path's save writes other bytes than the stream's"
    return stream.getvalue()


def meshio_rows(data, names):
    """The vertex rows meshio reads of the file, each the named properties in order (x, y, z
    first); None where meshio is not installed."""
    try:
        import meshio
    except ImportError:
        return None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "saved.ply")
        with open(path, "wb") as out:
            out.write(data)
        mesh = meshio.read(path)
    columns = [mesh.points[:, k] for k in range(3)] + [mesh.point_data[name] for name in names[3:]]
    # a uchar comes back as some versions type it, a signed byte among them: its byte, as a number of 0 to 255
    return [[float(column[i]) if column.dtype.kind == "f" else float(int(column[i]) % 256) for column in columns]
            for i in range(len(mesh.points))]


def element(geometry, kind, values, mapping=None, indices=None):
    """Gives the geometry an element of the kind (NORMAL, UV, VERTEX_COLOR) holding the values,
    mapped by control point directly unless told, with the indices where given."""
    e, u = orbyte.entities, orbyte.utilities
    M, R = e.MappingMode, e.ReferenceMode
    mapping = mapping or M.CONTROL_POINT
    reference = R.INDEX_TO_DIRECT if indices is not None else R.DIRECT
    if kind == "uv":
        made = geometry.create_element_uv(e.TextureMapping.DIFFUSE, mapping, reference)
        made.add_data([u.Vector2(s, t) for s, t in values])
    else:
        made = geometry.create_element(e.VertexElementType.NORMAL if kind == "normal" else e.VertexElementType.VERTEX_COLOR,
                                       mapping, reference)
        cast = e.VertexElementNormal if kind == "normal" else e.VertexElementVertexColor
        made = cast._cast_to(made).value
        made.set_data([u.Vector4(*(tuple(v) + (0.0,) * (4 - len(v)))) for v in values])
    if indices is not None:
        made.set_indices(list(indices))


def grid(side):
    """The points and triangles of a side x side grid, off its plane by a ripple."""
    points = [(i % side * 0.25, i // side * 0.5, ((i * 7919) % 13) / 8.0) for i in range(side * side)]
    triangles = []
    for r in range(side - 1):
        for c in range(side - 1):
            a = r * side + c
            triangles += [(a, a + 1, a + side + 1), (a, a + side + 1, a + side)]
    return points, triangles


class ScansSaveAsTheyOpened(support.HandleAccounting):
    """A scan opened from a file holds its attributes one a point: saved again, each row is the
    file's row, whichever attributes it has."""

    SUBSETS = [
        # (normals, texture coordinates, colours: None, "rgb" or "rgba")
        (True, False, None), (False, True, None), (False, False, "rgb"), (True, True, None),
        (True, False, "rgb"), (True, True, "rgba"), (False, True, "rgba"),
    ]

    def test_every_subset_of_attributes_in_a_cloud_and_a_mesh(self):
        rng = random.Random(90)
        for normals, uvs, colours in self.SUBSETS:
            names = ["x", "y", "z"] + (["nx", "ny", "nz"] if normals else []) + (["s", "t"] if uvs else [])
            floats = len(names)
            names += list(colours or "")
            names = [{"r": "red", "g": "green", "b": "blue", "a": "alpha"}.get(n, n) for n in names]
            properties = [("float", n) for n in names[:floats]] + [("uchar", n) for n in names[floats:]]
            rows = [[single(rng) for _ in range(floats)] + [rng.randint(0, 255) for _ in names[floats:]] for _ in range(ROWS)]
            # a mesh whose faces leave out each 97th point
            used = [i for i in range(ROWS) if i % 97 != 5]
            faces = [[[used[k], used[(k * 7 + 1) % len(used)], used[(k * 13 + 2) % len(used)]]] for k in range(len(used))]
            for what, elements in (("cloud", [("vertex", properties, rows)]),
                                   ("mesh", [("vertex", properties, rows),
                                             ("face", [("list", "uchar", "int", "vertex_indices")], faces)])):
                with self.subTest(what, normals=normals, uvs=uvs, colours=colours):
                    scene = orbyte.Scene()
                    scene.open(io.BytesIO(ply_of("binary_little_endian", elements)))
                    data = saved(scene)
                    peer = peer_ply(data)
                    self.assertEqual(peer["properties"]["vertex"], names)
                    self.assertEqual(peer["types"]["vertex"], {n: "f" if k < floats else "B" for k, n in enumerate(names)})
                    written = peer["vertex"]
                    self.assertEqual(len(written), ROWS)
                    # the points no face uses too: each row as the file gave it
                    self.assertEqual(bits([v for row in written for v in row]), bits([v for row in rows for v in row]))
                    if what == "mesh":
                        self.assertEqual(peer["face"], faces)
                    theirs = meshio_rows(data, names)
                    if theirs is not None:
                        self.assertEqual(bits([v for row in theirs for v in row]), bits([v for row in written for v in row]))


    def test_items_by_point_of_another_count_than_the_points(self):
        # a scan's mesh whose normals or texture coordinates are then given more items than its
        # points (those past them unused) or fewer (a point without one: not written)
        e, u = orbyte.entities, orbyte.utilities
        rng = random.Random(93)
        names = ["x", "y", "z", "nx", "ny", "nz", "s", "t"]
        rows = [[single(rng) for _ in names] for _ in range(ROWS)]
        faces = [[[k, (k * 7 + 1) % ROWS, (k * 13 + 2) % ROWS]] for k in range(ROWS)]
        data = ply_of("binary_little_endian", [("vertex", [("float", n) for n in names], rows),
                                               ("face", [("list", "uchar", "int", "vertex_indices")], faces)])
        for normals, uvs in ((-1, 0), (0, -1), (3, 0), (0, 5), (2, 2), (-1, 4)):
            with self.subTest(normals=normals, uvs=uvs):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(data))
                mesh = e.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
                normal = e.VertexElementNormal._cast_to(mesh.get_element(e.VertexElementType.NORMAL)).value
                uv = e.VertexElementUV._cast_to(mesh.get_element(e.VertexElementType.UV)).value
                extra = [[single(rng) for _ in names] for _ in range(max(normals, uvs, 0))]
                normal.set_data([u.Vector4(*(row[3:6] + [0.0])) for row in (rows + extra)[:ROWS + normals]])
                uv.set_data([u.Vector4(*(row[6:8] + [0.0, 0.0])) for row in (rows + extra)[:ROWS + uvs]])
                peer = peer_ply(saved(scene))
                kept = ["x", "y", "z"] + (["nx", "ny", "nz"] if normals >= 0 else []) + (["s", "t"] if uvs >= 0 else [])
                self.assertEqual(peer["properties"]["vertex"], kept)
                want = [row[:3] + (row[3:6] if normals >= 0 else []) + (row[6:8] if uvs >= 0 else []) for row in rows]
                self.assertEqual(bits([v for row in peer["vertex"] for v in row]), bits([v for row in want for v in row]))
                self.assertEqual(peer["face"], faces)


class MadeByPointAndByCorner(support.HandleAccounting):
    """Meshes and clouds made with their items by control point, of as many items as points or
    more (the items past the points unused), beside items by corner: each face corner's vertex
    holds its point, its point's normal and colour and its own texture coordinate, as single
    precision and bytes hold them."""

    def assert_corners(self, data, points, faces, normal_of, uv_of, colour_of):
        """Each corner of the file's faces against (point, normal, uv, colour) of the face's corner."""
        peer = peer_ply(data)
        names = peer["properties"]["vertex"]
        rows = [dict(zip(names, row)) for row in peer["vertex"]]
        self.assertEqual(len(peer.get("face", [])), len(faces))
        for p, ((written,), face) in enumerate(zip(peer.get("face", []), faces)):
            self.assertEqual(len(written), len(face), p)
            for k, (vertex, i) in enumerate(zip(written, face)):
                row = rows[vertex]
                got = [row[n] for n in ("x", "y", "z")]
                want = list(points[i])
                if normal_of:
                    got += [row[n] for n in ("nx", "ny", "nz")]
                    want += [f32(v) for v in normal_of(p, k, i)]
                if uv_of:
                    got += [row[n] for n in ("s", "t")]
                    want += [f32(v) for v in uv_of(p, k, i)]
                self.assertEqual(bits(got), bits(want), (p, k))
                if colour_of:
                    self.assertEqual([row[n] for n in ("red", "green", "blue")], colour_of(p, k, i), (p, k))
        return peer

    def test_items_by_point_of_every_count_beside_items_by_corner(self):
        e = orbyte.entities
        M = e.MappingMode
        rng = random.Random(91)
        points, triangles = grid(48)
        n = len(points)
        cases = [
            # (label, normal items past the points, uv items past the points, uvs by corner, colours by point)
            ("normals and uvs, as many as the points", 0, 0, False, False),
            ("uvs past the points", 0, 5, False, True),
            ("normals past the points", 3, 0, False, False),
            ("both past the points, by as many", 4, 4, False, True),
            # a point without a normal of its own: the normals are not written, the texture coordinates are
            ("normals fewer than the points", -1, 0, False, False),
            ("uvs by corner beside normals by point", 0, None, True, True),
        ]
        for label, normal_extra, uv_extra, by_corner, coloured in cases:
            with self.subTest(label):
                mesh = mesh_of("grid", points, triangles)
                normals = [(single(rng), single(rng), single(rng)) for _ in range(n + normal_extra)]
                element(mesh, "normal", normals)
                if by_corner:
                    # a texture square per triangle: the grid's points each need several vertices
                    squares = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
                    element(mesh, "uv", squares, M.POLYGON_VERTEX, indices=[k + (p % 2) for p in range(len(triangles)) for k in range(3)])
                    uv_of = (lambda p, k, i: squares[k + p % 2])
                else:
                    uvs = [(single(rng), single(rng)) for _ in range(n + uv_extra)]
                    element(mesh, "uv", uvs)
                    uv_of = (lambda p, k, i, uvs=uvs: uvs[i])
                colour_of = None
                if coloured:
                    channels = [(rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255)) for _ in range(n)]
                    element(mesh, "colour", [tuple(c / 255.0 for c in rgb) + (1.0,) for rgb in channels])
                    colour_of = (lambda p, k, i, channels=channels: list(channels[i]))
                scene = orbyte.Scene()
                scene.root_node.create_child_node("node", mesh)
                data = saved(scene)
                normal_of = (lambda p, k, i, normals=normals: normals[i]) if normal_extra >= 0 else None
                peer = self.assert_corners(data, points, triangles, normal_of, uv_of, colour_of)
                self.assertEqual("nx" in peer["properties"]["vertex"], normal_of is not None)

    def test_a_cloud_of_items_by_point(self):
        e = orbyte.entities
        rng = random.Random(92)
        cloud = e.PointCloud("scan")
        points = [(single(rng), single(rng), single(rng)) for _ in range(ROWS)]
        cloud.control_points.extend([point(*p) for p in points])
        normals = [(single(rng), single(rng), single(rng)) for _ in range(ROWS)]
        uvs = [(single(rng), single(rng)) for _ in range(ROWS)]
        channels = [(rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255), rng.randint(0, 255)) for _ in range(ROWS)]
        element(cloud, "normal", normals)
        element(cloud, "uv", uvs)
        element(cloud, "colour", [tuple(c / 255.0 for c in rgba) for rgba in channels])
        scene = orbyte.Scene()
        scene.root_node.create_child_node("node", cloud)
        peer = peer_ply(saved(scene))
        self.assertEqual(peer["properties"]["vertex"], ["x", "y", "z", "nx", "ny", "nz", "s", "t", "red", "green", "blue", "alpha"])
        want = [list(p) + [f32(v) for v in nv] + [f32(v) for v in uv] + list(c) for p, nv, uv, c in zip(points, normals, uvs, channels)]
        self.assertEqual(bits([v for row in peer["vertex"] for v in row]), bits([v for row in want for v in row]))


class PointsNoFaceUses(support.HandleAccounting):
    """A point no face uses keeps the normal, texture coordinate and colour it is given by
    point (directly or through an index by point), in binary and text saves, by path and
    stream, of meshes opened from files of either byte order or text and of meshes made: each
    row holds its point's values to the bit. Where an element maps by corner, such a point has
    no item of it and writes zeros."""

    POINTS = 2400  # 35-byte rows: the binary rows run over a block of the writer

    def unused(self, label):
        n = self.POINTS
        return {
            "the first point": {0},
            "a middle point": {n // 2},
            "the last point": {n - 1},
            "runs at the start, middle, a block's edge and end": (set(range(3)) | set(range(n // 3, n // 3 + 7))
                                                                   | set(range(1868, 1875)) | set(range(n - 5, n))),
            "every third point": set(range(1, n, 3)),
        }[label]

    def saves(self, scene):
        """(content type, bytes) of the scene's binary and text saves, the path's checked to be the stream's."""
        for name, content in (("binary", orbyte.FileContentType.BINARY), ("text", orbyte.FileContentType.ASCII)):
            options = orbyte.formats.PlySaveOptions(content)
            stream = io.BytesIO()
            scene.save(stream, options)
            with tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "saved.ply")
                scene.save(path, options)
                with open(path, "rb") as by_path:
                    self.assertEqual(by_path.read(), stream.getvalue(), name)
            yield name, stream.getvalue()

    def test_each_place_of_unused_points_in_every_source(self):
        e = orbyte.entities
        M = e.MappingMode
        rng = random.Random(94)
        n = self.POINTS
        cases = [
            # (unused points, source, normals, uvs: "point", "corner" or None, colours: None, "rgb" or "rgba")
            ("the first point", "binary_little_endian", True, "point", "rgb"),
            ("a middle point", "binary_big_endian", True, "point", "rgba"),
            ("the last point", "ascii", True, "point", "rgb"),
            ("runs at the start, middle, a block's edge and end", "binary_little_endian", True, "point", "rgba"),
            ("runs at the start, middle, a block's edge and end", "binary_big_endian", False, "point", None),
            ("every third point", "ascii", True, None, "rgb"),
            ("the first point", "made", True, "point", "rgb"),
            ("the last point", "made", False, "point", "rgba"),
            ("runs at the start, middle, a block's edge and end", "made", True, "point", "rgb"),
            ("a middle point", "made by index", True, "point", "rgb"),
            ("runs at the start, middle, a block's edge and end", "made by index", True, "point", "rgba"),
            ("every third point", "made by index", True, None, None),
            # texture coordinates by corner: an unused point has none, and writes zeros
            ("runs at the start, middle, a block's edge and end", "made", True, "corner", "rgb"),
        ]
        for label, source, has_normals, uv_mode, colours in cases:
            with self.subTest(label, source=source, normals=has_normals, uvs=uv_mode, colours=colours):
                unused = self.unused(label)
                used = [i for i in range(n) if i not in unused]
                triangles = [(used[k], used[k + 1], used[k + 2]) for k in range(len(used) - 2)]
                points = [(single(rng), single(rng), single(rng)) for _ in range(n)]
                normals = [(single(rng), single(rng), single(rng)) for _ in range(n)]
                uvs = [(single(rng), single(rng)) for _ in range(n)]
                channels = [tuple(rng.randint(0, 255) for _ in (colours or "")) for _ in range(n)]
                indices, items = None, (lambda values: values)
                if source == "made by index":
                    # fewer items than points, each point's through its index, some shared: a point's values are its item's
                    count = n // 2 + 7
                    indices = [rng.randrange(count) for _ in range(n)]
                    firsts = {}
                    for i, k in enumerate(indices):
                        firsts.setdefault(k, i)
                    normals, uvs, channels = ([values[firsts[k]] for k in indices] for values in (normals, uvs, channels))
                    items = (lambda values: [values[firsts[k]] if k in firsts else values[0] for k in range(count)])
                if source.startswith("made"):
                    mesh = mesh_of("m", points, triangles)
                    if has_normals:
                        element(mesh, "normal", items(normals), indices=indices)
                    if uv_mode == "point":
                        element(mesh, "uv", items(uvs), indices=indices)
                    elif uv_mode == "corner":
                        element(mesh, "uv", [uvs[i] for t in triangles for i in t], M.POLYGON_VERTEX)
                    if colours:
                        rgba = [tuple(c / 255.0 for c in ch) + ((1.0,) if colours == "rgb" else ()) for ch in channels]
                        element(mesh, "colour", items(rgba), indices=indices)
                    scene = orbyte.Scene()
                    scene.root_node.create_child_node("node", mesh)
                else:
                    names = ["x", "y", "z"] + (["nx", "ny", "nz"] if has_normals else []) + (["s", "t"] if uv_mode else [])
                    properties = [("float", name) for name in names]
                    properties += [("uchar", {"r": "red", "g": "green", "b": "blue", "a": "alpha"}[c]) for c in (colours or "")]
                    rows = [list(points[i]) + (list(normals[i]) if has_normals else []) + (list(uvs[i]) if uv_mode else [])
                            + list(channels[i]) for i in range(n)]
                    faces = [[list(t)] for t in triangles]
                    scene = orbyte.Scene()
                    scene.open(io.BytesIO(ply_of(source, [("vertex", properties, rows),
                                                          ("face", [("list", "uchar", "int", "vertex_indices")], faces)])))
                for content, data in self.saves(scene):
                    peer = peer_ply(data)
                    names = peer["properties"]["vertex"]
                    self.assertEqual(names, ["x", "y", "z"] + (["nx", "ny", "nz"] if has_normals else [])
                                     + (["s", "t"] if uv_mode else [])
                                     + ["red", "green", "blue", "alpha"][:len(colours or "")], content)
                    self.assertEqual(peer["face"], [[list(t)] for t in triangles], content)
                    floats = 3 + (3 if has_normals else 0) + (2 if uv_mode else 0)
                    written = peer["vertex"]
                    self.assertEqual(len(written), n, content)
                    got = [v for row in written for v in row[:3]]
                    self.assertEqual(bits(got), bits([v for p in points for v in p]), content)
                    # a text file's float is the digits of its single: the single it reads as is compared
                    got = [f32(v) for row in written for v in row[3:floats]]
                    want = []
                    for i in range(n):
                        want += list(normals[i]) if has_normals else []
                        if uv_mode == "point" or (uv_mode == "corner" and i not in unused):
                            want += list(uvs[i])
                        elif uv_mode == "corner":
                            want += [0.0, 0.0]
                    for i in sorted(unused)[:3] + sorted(unused)[-3:]:
                        # a few unused points' rows first, so that a failure names the point and shows its values
                        self.assertEqual([f32(v) for v in written[i][3:floats]],
                                         [f32(v) for v in want[(floats - 3) * i:(floats - 3) * (i + 1)]], (content, i))
                    self.assertEqual(bits(got), bits([f32(v) for v in want]), content)
                    self.assertEqual([tuple(row[floats:]) for row in written], channels, content)

    def test_a_value_the_file_cannot_hold_at_an_unused_point_is_refused(self):
        # written now as any point's, so checked as any point's: by its number, before a byte is written
        e = orbyte.entities
        n = self.POINTS
        sound = {"normal": (0.0, 0.6, 0.8), "uv": (0.25, 0.5), "colour": (0.2, 0.4, 0.6, 1.0)}
        named = {"normal": "normal", "uv": "texture coordinate", "colour": "colour"}
        for kind, bad in (("normal", (0.0, 1e39, 1.0)), ("uv", (NAN, 0.0)), ("colour", (0.5, 0.5, INF, 1.0))):
            for at in (0, n // 2, n - 1):
                with self.subTest(kind, at=at):
                    used = [i for i in range(n) if i != at]
                    mesh = mesh_of("m", [(i * 0.5, i % 2, 2.0) for i in range(n)],
                                   [(used[k], used[k + 1], used[k + 2]) for k in range(len(used) - 2)])
                    values = [sound[kind]] * n
                    values[at] = bad
                    element(mesh, kind, values)
                    scene = orbyte.Scene()
                    scene.root_node.create_child_node("node", mesh)
                    for content in (orbyte.FileContentType.BINARY, orbyte.FileContentType.ASCII):
                        target = io.BytesIO()
                        with self.assertRaises(Exception) as caught:
                            scene.save(target, orbyte.formats.PlySaveOptions(content))
                        self.assertIn("its %s %d is " % (named[kind], at), str(caught.exception))
                        self.assertEqual(target.getvalue(), b"")


class AlphaWhereSomeColourIsNotOpaque(support.HandleAccounting):
    """A cloud's colours by point have an alpha in the file exactly where some colour's alpha
    rounds to a byte below 255: the least alpha that rounds to 255 writes none, the one just
    below it writes its row's alpha as 254, wherever that row stands."""

    def test_the_edge_of_opaque_at_each_place(self):
        e = orbyte.entities

        def step(x, by):
            """The double `by` steps from a positive x."""
            return struct.unpack("<d", struct.pack("<q", struct.unpack("<q", struct.pack("<d", x))[0] + by))[0]
        # the least double whose byte is 255: its value times 255, plus a half, is 255 at least
        edge = 254.5 / 255.0
        while edge * 255.0 + 0.5 >= 255.0:
            edge = step(edge, -1)
        while not edge * 255.0 + 0.5 >= 255.0:
            edge = step(edge, 1)
        below = step(edge, -1)
        for at in (0, ROWS // 2 + 1, ROWS - 1):
            for alpha, written in ((edge, None), (below, 254), (1.5, None), (-0.0, 0)):
                with self.subTest(at=at, alpha=alpha):
                    cloud = e.PointCloud("scan")
                    cloud.control_points.extend([point(i * 0.5, 1.0, 2.0) for i in range(ROWS)])
                    colours = [(0.2, 0.4, 0.6, 1.0)] * ROWS
                    colours[at] = (0.2, 0.4, 0.6, alpha)
                    element(cloud, "colour", colours)
                    scene = orbyte.Scene()
                    scene.root_node.create_child_node("node", cloud)
                    peer = peer_ply(saved(scene))
                    names = peer["properties"]["vertex"]
                    self.assertEqual("alpha" in names, written is not None)
                    self.assertEqual([row[3:6] for row in peer["vertex"]], [[51, 102, 153]] * ROWS)
                    if written is not None:
                        self.assertEqual([row[6] for row in peer["vertex"]], [255] * at + [written] + [255] * (ROWS - at - 1))


class RefusedWhereverItStands(support.HandleAccounting):
    """A normal, texture coordinate or colour by point that the file cannot hold (past a
    single's range, infinite, NaN) is refused by its number at the first row, in a middle
    block and at the last row, and nothing is written."""

    def test_each_attribute_at_each_place(self):
        e = orbyte.entities
        binary = orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY)
        beyond = "beyond the single precision PLY writes it in"
        finite = "and a file holds finite numbers only"
        rows = [
            # (attribute, bad value, the refusal's end)
            ("normal", (0.0, 1e39, 1.0), beyond),
            ("normal", (-INF, 0.0, 1.0), finite),
            ("normal", (0.0, 0.0, NAN), finite),
            ("uv", (3.5e38, 0.0), beyond),
            ("uv", (0.0, NAN), finite),
            ("colour", (0.5, NAN, 0.5, 1.0), finite),
            ("colour", (0.5, 0.5, 0.5, INF), finite),
        ]
        named = {"normal": "normal", "uv": "texture coordinate", "colour": "colour"}
        sound = {"normal": (0.0, 0.6, 0.8), "uv": (0.25, 0.5), "colour": (0.2, 0.4, 0.6, 1.0)}
        for kind, bad, end in rows:
            for at in (0, ROWS // 2 + 1, ROWS - 1):
                for what in ("cloud", "mesh"):
                    with self.subTest(kind, bad=bad, at=at, what=what):
                        values = [sound[kind]] * ROWS
                        values[at] = bad
                        if what == "cloud":
                            geometry = e.PointCloud("scan")
                            geometry.control_points.extend([point(i * 0.5, 1.0, 2.0) for i in range(ROWS)])
                        else:
                            geometry = mesh_of("m", [(i * 0.5, i % 2, 2.0) for i in range(ROWS)],
                                               [(k, k + 1, k + 2) for k in range(ROWS - 2)])
                        element(geometry, kind, values)
                        scene = orbyte.Scene()
                        scene.root_node.create_child_node("node", geometry)
                        target = io.BytesIO()
                        with self.assertRaises(Exception) as caught:
                            scene.save(target, binary)
                        # a cloud's items are numbered by its point; a mesh's by the items its corners use, here each its point's
                        item = named[kind] + (" of point %d" if what == "cloud" else " %d") % at
                        message = str(caught.exception)
                        self.assertIn("its %s is " % item, message)
                        self.assertTrue(message.endswith(end), message)
                        self.assertEqual(target.getvalue(), b"")


if __name__ == "__main__":
    unittest.main()
