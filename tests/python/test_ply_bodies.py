"""PLY bodies read and written: text and binary bodies read through a window of an input that
seeks, binary bodies a block of rows at a time, a binary save's rows and its points as floats
or doubles, a stream whose end claims more than it holds, and a fresh process's first open."""
import io
import os
import struct
import tempfile
import unittest

import support
from ply_stl_peers import peer_ply, ply_of
from scene_files import corner_items, joined, mesh_of, opened, ply_encoded, point_colours, saved
from ply_support import f32

orbyte = None


def setUpModule():
    global orbyte, F, f, u
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities


def is_single(value):
    """Whether single precision holds the value exactly (a value past its range it does not)."""
    try:
        return f32(value) == value
    except OverflowError:
        return False


class PlyThroughAWindow(support.HandleAccounting):
    """A binary body of an input that seeks is read through a window moved on as the rows are
    read: values that straddle its edges, a header longer than the window, short reads, in
    either byte order, open as from a file held whole (the format's decode, and a stream that
    cannot seek); a body that ends early is refused alike, and the stream is left at its end."""

    def fixture(self, fmt, comments):
        import random
        chance = random.Random(7500 + comments)
        scale = 2.0 ** chance.randint(-30, 30)
        # 27 bytes a vertex and 13 a face: rows fall across every edge of a 64 KiB window
        points = [tuple(chance.uniform(-1, 1) * scale + 1e6 * scale for _ in range(3)) for _ in range(6000)]
        colours = [tuple(chance.randint(0, 255) for _ in range(3)) for _ in points]
        faces = [[chance.randrange(6000) for _ in range(3)] for _ in range(4000)]
        vertex = [("double", "x"), ("double", "y"), ("double", "z"), ("uchar", "red"), ("uchar", "green"), ("uchar", "blue")]
        data = ply_of(fmt, [("vertex", vertex, [list(p) + list(c) for p, c in zip(points, colours)]),
                            ("face", [("list", "uchar", "int", "vertex_indices")], [[f] for f in faces])],
                      comments=["padding %05d of a header longer than the window" % i for i in range(comments)])
        return data, (points, faces, [tuple(c / 255 for c in colour) + (1.0,) for colour in colours])

    def ways(self, data, folder):
        path = os.path.join(folder, "windowed.ply")
        with open(path, "wb") as stream:
            stream.write(data)

        def by_stream(stream):
            scene = orbyte.Scene()
            scene.open(stream)
            return orbyte.entities.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
        return [
            ("a path", lambda: orbyte.entities.Mesh._cast_to(orbyte.Scene.from_file(path).root_node.child_nodes[0].entity).value,
             None),
            ("a file object", None, lambda: io.BytesIO(data)),
            ("short reads", None, lambda: support.RawFile(data, step=777)),
            ("a stream that cannot seek", None, lambda: support.RawFile(data, step=777, seekable=False)),
            ("the format's decode", lambda: orbyte.entities.Mesh._cast_to(F.PLY.decode(io.BytesIO(data))).value, None),
        ], by_stream

    def test_binary_bodies_open_as_written(self):
        e = orbyte.entities
        with tempfile.TemporaryDirectory() as folder:
            for fmt in ("binary_little_endian", "binary_big_endian"):
                for comments in (0, 2000):
                    data, (points, faces, colours) = self.fixture(fmt, comments)
                    self.assertGreater(data.index(b"end_header"), 65536 if comments else 0)
                    ways, by_stream = self.ways(data, folder)
                    for label, load, stream in ways:
                        with self.subTest(label, format=fmt, header=len(data[:data.index(b"end_header")])):
                            mesh = load() if load else by_stream(stream())
                            self.assertEqual([(p.x, p.y, p.z) for p in mesh.control_points], points)
                            self.assertEqual([list(p) for p in mesh.polygons], faces)
                            self.assertEqual(point_colours(mesh), (e.MappingMode.CONTROL_POINT, colours))
                            del mesh
                    # cut short: refused alike, the stream read to its end
                    cut = data[:-5]
                    ways, by_stream = self.ways(cut, folder)
                    for label, load, stream in ways:
                        with self.subTest(label, format=fmt, cut=True):
                            given = stream() if stream else None
                            with self.assertRaises(RuntimeError) as caught:
                                load() if load else by_stream(given)
                            self.assertIn("PLY: the data ends early, in row 3999 (counted from 0) of the element 'face', of the "
                                          "4000 rows the header declares", str(caught.exception))
                            if given is not None:
                                self.assertEqual(given.tell(), len(cut))


class PlyTextThroughAWindow(support.HandleAccounting):
    """A text body of an input that seeks is read through a window moved on as its values are
    read: words that straddle the window's edges (one longer than the window among them), a
    header longer than it, short reads, open as from a file held whole; an error deep in the
    body names the line the file has it on, whichever way it is read."""

    def ways(self, data, folder):
        path = os.path.join(folder, "text.ply")
        with open(path, "wb") as stream:
            stream.write(data)

        def by(stream):
            scene = orbyte.Scene()
            scene.open(stream)
            return scene
        return [("a path", lambda: orbyte.Scene.from_file(path)), ("a file object", lambda: by(io.BytesIO(data))),
                ("short reads", lambda: by(support.RawFile(data, step=777))),
                ("a stream that cannot seek", lambda: by(support.RawFile(data, step=777, seekable=False))),
                ("the format's decode", lambda: F.PLY.decode(io.BytesIO(data)))]

    def fixture(self, comments, long_word):
        import random
        chance = random.Random(6400 + comments)
        points = [tuple(chance.uniform(-1e6, 1e6) for _ in range(3)) for _ in range(5000)]
        faces = [[chance.randrange(5000) for _ in range(3)] for _ in range(3000)]
        lines = ["%r %r %r" % p for p in points]
        if long_word:
            # a coordinate spelled with 70,000 leading zeros: longer than the window
            lines[2500] = "0" * 70000 + "1.5 2 3"
            points[2500] = (1.5, 2.0, 3.0)
        lines += ["3 %d %d %d" % tuple(f) for f in faces]
        head = ("ply\nformat ascii 1.0\n" + "".join("comment padding %05d of a long header\n" % i for i in range(comments))
                + "element vertex 5000\nproperty double x\nproperty double y\nproperty double z\n"
                "element face 3000\nproperty list uchar int vertex_indices\nend_header\n")
        return head, lines, points, faces

    def test_text_bodies_open_as_written_and_errors_name_their_line(self):
        e = orbyte.entities
        with tempfile.TemporaryDirectory() as folder:
            for comments in (0, 2000):
                for long_word in (False, True):
                    head, lines, points, faces = self.fixture(comments, long_word)
                    data = (head + "\n".join(lines) + "\n").encode()
                    for label, load in self.ways(data, folder):
                        with self.subTest(label, header_lines=head.count("\n"), long_word=long_word):
                            found = load()
                            entity = found if label == "the format's decode" else found.root_node.child_nodes[0].entity
                            mesh = e.Mesh._cast_to(entity).value
                            self.assertEqual([(p.x, p.y, p.z) for p in mesh.control_points], points)
                            self.assertEqual([list(p) for p in mesh.polygons], faces)
                            del mesh, entity, found
                    # a word that is no number, deep in the body: its line as the file counts it
                    bad = list(lines)
                    bad[4321] = "1 2 oops"
                    data = (head + "\n".join(bad) + "\n").encode()
                    line = head.count("\n") + 4321 + 1
                    for label, load in self.ways(data, folder):
                        with self.subTest(label, header_lines=head.count("\n"), long_word=long_word, bad=True):
                            with self.assertRaises(RuntimeError) as caught:
                                load()
                            self.assertIn("PLY line %d: row 4321 (counted from 0) of the element 'vertex' gives the property 'z' "
                                          "the value 'oops', which is not a number" % line, str(caught.exception))

class PlyBinaryBlocks(support.HandleAccounting):
    """A binary body read a block of rows at a time: on seeded random values of every scalar
    type, in either byte order, each coordinate, normal, texture coordinate and colour opens as
    the value its bytes hold, each face's corners (of every count and index type) as written,
    properties passed over of every type between them, rows falling across the window's edges;
    by path, through a file object and through short reads alike. Saved as binary, the file
    holds those values, and opened and saved again it is the same, byte for byte."""

    TYPES = ["char", "uchar", "short", "ushort", "int", "uint", "float", "double"]
    RANGES = {"char": (-128, 127), "uchar": (0, 255), "short": (-32768, 32767), "ushort": (0, 65535),
              "int": (-2 ** 31, 2 ** 31 - 1), "uint": (0, 2 ** 32 - 1)}

    def value(self, chance, kind):
        if kind in self.RANGES:
            return chance.randint(*self.RANGES[kind])
        value = chance.uniform(-1, 1) * 2.0 ** chance.randint(-60, 60)
        return struct.unpack("<f", struct.pack("<f", value))[0] if kind == "float" else value

    def fixture(self, fmt, case):
        import random
        chance = random.Random(8100 + case)
        points = 3000
        coordinate = self.TYPES[case % len(self.TYPES)]
        extras = [(t, "extra_" + t) for t in self.TYPES]
        chance.shuffle(extras)
        vertex = ([extras[0], (coordinate, "x"), (coordinate, "y"), extras[1], (coordinate, "z")]
                  + [("float", "nx"), ("double", "ny"), ("float", "nz"), ("double", "s"), ("float", "t")]
                  + [("uchar", "red"), ("uchar", "green"), ("uchar", "blue"), ("uchar", "alpha")] + extras[2:])
        rows = []
        for _ in range(points):
            row = [self.value(chance, t) for t, _ in vertex]
            rows.append(row)
        count_type = ["uchar", "char", "ushort", "short", "uint", "int"][case % 6]
        index_type = ["int", "uint", "short", "ushort", "char", "uchar"][case % 6]
        most = min(points, self.RANGES[index_type][1] + 1)
        faces = [[chance.randrange(most) for _ in range(chance.choice((3, 3, 4, 7)))] for _ in range(1500)]
        face = [extras[3], ("list", count_type, index_type, "vertex_indices"), extras[4]]
        face_rows = [[self.value(chance, extras[3][0]), f, self.value(chance, extras[4][0])] for f in faces]
        data = ply_of(fmt, [("vertex", vertex, rows), ("face", face, face_rows)])
        at = {name: i for i, (_, name) in enumerate(vertex)}
        expected = {
            "points": [tuple(float(r[at[a]]) for a in "xyz") for r in rows],
            "normals": [tuple(float(r[at[a]]) for a in ("nx", "ny", "nz")) for r in rows],
            "uvs": [(float(r[at["s"]]), float(r[at["t"]])) for r in rows],
            "colours": [tuple(r[at[c]] / 255.0 for c in ("red", "green", "blue", "alpha")) for r in rows],
            "faces": faces,
        }
        return data, expected

    def read(self, mesh):
        T = orbyte.entities.VertexElementType
        normals = corner_items(mesh, T.NORMAL)
        uvs = corner_items(mesh, T.UV)
        polygons = [list(p) for p in mesh.polygons]
        by_point_normal, by_point_uv = {}, {}
        for polygon, n, t in zip(polygons, normals, uvs):
            for point, normal, uv in zip(polygon, n, t):
                by_point_normal[point] = normal
                by_point_uv[point] = uv
        return {"points": [(p.x, p.y, p.z) for p in mesh.control_points], "faces": polygons,
                "normals": by_point_normal, "uvs": by_point_uv, "colours": point_colours(mesh)[1]}

    def test_every_type_in_either_order_opens_as_its_bytes_and_saves_again_byte_for_byte(self):
        e = orbyte.entities
        binary = f.PlySaveOptions(orbyte.FileContentType.BINARY)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "blocks.ply")
            for fmt in ("binary_little_endian", "binary_big_endian"):
                for case in range(len(self.TYPES)):
                    data, expected = self.fixture(fmt, case)
                    with open(path, "wb") as stream:
                        stream.write(data)
                    ways = [("path", lambda: orbyte.Scene.from_file(path)),
                            ("file object", lambda: self.opened(io.BytesIO(data))),
                            ("short reads", lambda: self.opened(support.RawFile(data, step=1001)))]
                    for label, load in ways:
                        with self.subTest(fmt=fmt, coordinates=self.TYPES[case], by=label):
                            scene = load()
                            mesh = e.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
                            found = self.read(mesh)
                            self.assertEqual(found["points"], expected["points"])
                            self.assertEqual(found["faces"], expected["faces"])
                            used = sorted(found["normals"])
                            self.assertEqual([found["normals"][i] for i in used], [expected["normals"][i] for i in used])
                            self.assertEqual([found["uvs"][i] for i in used], [expected["uvs"][i] for i in used])
                            self.assertEqual(found["colours"], expected["colours"])
                            if label != "path":
                                del mesh, scene
                                continue
                            first = saved(scene, binary)
                            peer = peer_ply(first)
                            self.assertEqual([tuple(r[:3]) for r in peer["vertex"]], expected["points"])
                            again = saved(self.opened(io.BytesIO(first)), binary)
                            self.assertEqual(again, first)
                            del mesh, scene

    @staticmethod
    def opened(stream):
        scene = orbyte.Scene()
        scene.open(stream)
        return scene


class PlyBinarySaveRows(support.HandleAccounting):
    """A binary save's rows against what they must hold, on seeded random scenes of several
    nodes: each point three little-endian doubles, or three floats where every coordinate
    written is a float's value exactly (at any scale, far from the origin, a -0 too), its
    coordinates through its node's matrix by the matrix's own arithmetic (a -0 comes out +0),
    through the identity as they are held (a -0 kept), turned where the axes are flipped; each face its corner count (uchar, an int once a polygon has more
    than 255 corners) and its corners moved on by the points before its mesh, wound the other
    way round under a node that mirrors; runs of triangles between other polygons and across the
    blocks the writer fills; a point cloud's points among the meshes'. Through a stream and a
    path alike."""

    # a node's place: (scale, translation); a negative product of the scale mirrors
    PLACES = [None, ((1.0, 1.0, 1.0), (1.5, -0.0, 1e6)), ((-1.0, 1.0, 1.0), (0.0, 0.0, 0.0)),
              ((2.0, 0.5, -4.0), (-3.0, 2.0, 0.25))]
    ALL, EXACT = (0, 1, 2, 3), (0, 2)  # the places nodes take in turn; EXACT keeps any float a float
    CASES = [
        # (seed, corner counts a polygon is drawn from, how many polygons a mesh has at most,
        # the coordinates drawn, the places, whether the points written are floats: None where it
        # falls as the draw falls)
        (0, (3,), 12000, "any", ALL, False),
        (1, (4,), 6000, "any", ALL, False),
        (2, (3, 3, 3, 3, 4, 5, 6, 7, 8), 9000, "any", ALL, False),
        (3, (3,) * 40 + (300,), 3000, "any", ALL, False),
        (4, (3, 3, 255, 256), 400, "any", ALL, False),
        (5, (3, 3, 3, 4), 7000, "any", ALL, False),
        # quarters stay floats through every place: 1e6 and a quarter are 22 bits
        (6, (3,), 12000, "quarters", ALL, True),
        (7, (3, 3, 4, 300), 3000, "quarters", ALL, True),
        (8, (3,), 9000, "singles", EXACT, True),
        (9, (3, 3, 3, 4), 7000, "singles", EXACT, True),
        (10, (3,), 6000, "singles", ALL, None),
        # floats but for the last point's x, 2^-30 off its quarter
        (11, (3,), 9000, "quarters", ALL, False),
        # no float as held, each z 2^-40 off a quarter from 1000 to 3000, and floats as placed: 1e6 on z takes the 2^-40 away
        (12, (3, 4), 6000, "nudged", (1,), True),
    ]

    def coordinate(self, chance, kind="any"):
        pick = chance.random()
        if kind in ("quarters", "nudged"):
            return -0.0 if pick < 0.15 else 0.0 if pick < 0.25 else chance.randint(-4000, 4000) / 4.0
        if kind == "singles":
            # floats at any scale: their zeros, subnormals, the largest, far from the origin
            if pick < 0.1:
                return -0.0
            if pick < 0.2:
                return chance.choice((1, -1)) * chance.randint(1, 2 ** 23) * 2.0 ** -149
            if pick < 0.25:
                return chance.choice((1, -1)) * f32(3.4028234663852886e38)
            if pick < 0.35:
                return f32(chance.choice((1, -1)) * 2.0 ** 30 + chance.randint(0, 2 ** 10) * 2.0 ** 7)
            return f32(chance.uniform(-1, 1) * 2.0 ** chance.randint(-126, 127))
        if pick < 0.15:
            return -0.0
        if pick < 0.25:
            return 0.0
        if pick < 0.35:
            return chance.uniform(-1e300, 1e300)
        if pick < 0.45:
            return chance.uniform(-1e-300, 1e-300)
        return chance.uniform(-1000.0, 1000.0) + chance.choice((0.0, 1e7, -1e7))

    def fixture(self, seed, sizes, most, kind="any", places=ALL):
        """(scene, its points as placed, its faces as wound, whether a polygon has more than 255 corners)."""
        import random
        chance = random.Random(8150 + seed)
        e = orbyte.entities
        scene = orbyte.Scene()
        placed, faces, wide = [], [], False
        nodes = chance.randint(2, 4)
        for n in range(nodes):
            points = [(self.coordinate(chance, kind), self.coordinate(chance, kind), self.coordinate(chance, kind))
                      for _ in range(chance.randint(1, 6000))]
            if seed == 11 and n == nodes - 1:
                points[-1] = (points[-1][0] + 2.0 ** -30,) + points[-1][1:]
            if kind == "nudged":
                points = [(x, y, z + 2000.0 + 2.0 ** -40) for x, y, z in points]
                self.assertFalse(any(is_single(z) for _, _, z in points))
            cloud = n == 1 and seed % 2 == 0
            if cloud:
                entity = e.PointCloud("cloud")
                entity.control_points.extend([u.Vector4(x, y, z, 1.0) for x, y, z in points])
                polygons = []
            else:
                polygons = [[chance.randrange(len(points)) for _ in range(chance.choice(sizes))]
                            for _ in range(chance.randint(1, most))]
                entity = mesh_of("mesh%d" % n, points, polygons)
            node = scene.root_node.create_child_node("n%d" % n, entity)
            place = self.PLACES[places[(seed + n) % len(places)]]
            if place is not None:
                node.transform.set_scale(*place[0]).set_translation(*place[1])
            m = node.global_transform.transform_matrix
            r = [[getattr(m, "m%d%d" % (i, j)) for j in range(3)] for i in range(4)]
            mirrors = place is not None and place[0][0] * place[0][1] * place[0][2] < 0
            offset = len(placed)
            for x, y, z in points:
                placed.append((x, y, z) if place is None
                              else tuple(x * r[0][j] + y * r[1][j] + z * r[2][j] + r[3][j] for j in range(3)))
            for polygon in polygons:
                wound = [polygon[0]] + polygon[:0:-1] if mirrors else polygon
                faces.append([i + offset for i in wound])
                wide |= len(polygon) > 255
        return scene, placed, faces, wide

    def rows(self, placed, faces, wide, flip, singles):
        out = bytearray()
        for x, y, z in placed:
            out += struct.pack("<3f" if singles else "<3d", *((x, -z, y) if flip else (x, y, z)))
        for face in faces:
            out += struct.pack("<i" if wide else "<B", len(face)) + struct.pack("<%di" % len(face), *face)
        return bytes(out)

    def test_points_and_faces_as_their_nodes_place_and_wind_them(self):
        for seed, sizes, most, kind, places, floats in self.CASES:
            scene, placed, faces, wide = self.fixture(seed, sizes, most, kind, places)
            singles = all(is_single(v) for p in placed for v in p)
            if floats is not None:
                self.assertEqual(singles, floats, "the draw of case %d" % seed)
            coordinate = "float" if singles else "double"
            for flip in (False, True):
                with self.subTest(seed=seed, flip=flip):
                    options = f.PlySaveOptions(orbyte.FileContentType.BINARY)
                    options.flip_coordinate = flip
                    data = saved(scene, options)
                    end = data.index(b"end_header\n") + len(b"end_header\n")
                    lines = data[:end].decode("ascii").split("\n")
                    self.assertEqual(lines[:2], ["ply", "format binary_little_endian 1.0"])
                    self.assertEqual(lines[3:], ["comment name n0", "element vertex %d" % len(placed),
                                                 "property %s x" % coordinate, "property %s y" % coordinate,
                                                 "property %s z" % coordinate, "element face %d" % len(faces),
                                                 "property list %s int vertex_indices" % ("int" if wide else "uchar"),
                                                 "end_header", ""])
                    expected = self.rows(placed, faces, wide, flip, singles)
                    self.assertEqual(len(data) - end, len(expected))
                    if data[end:] != expected:
                        at = next(i for i in range(len(expected)) if data[end + i] != expected[i])
                        self.fail("the rows differ from byte %d of %d on" % (at, len(expected)))
                    if seed in (0, 6):
                        with tempfile.TemporaryDirectory() as folder:
                            path = os.path.join(folder, "rows.ply")
                            scene.save(path, options)
                            with open(path, "rb") as stream:
                                self.assertEqual(stream.read(), data)


class PlyFloatPoints(support.HandleAccounting):
    """A binary save holds x, y and z as floats exactly when every coordinate it writes is a
    float's value, else as doubles: either way every point opens again as it was, bit for bit
    (a -0 kept where no matrix places it), by the module's reader, a strict peer's and numpy's
    where there is numpy; one coordinate that no float holds, anywhere in the mesh, makes them
    all doubles. A file read from floats and saved again holds the same floats."""

    # one coordinate that is no float's value, each among floats
    NOT_FLOATS = [0.1, 1e300, -1e300, 5e-324, -2.0 ** -1074 * 3, 2.0 ** -150, 1.0 + 2.0 ** -30,
                  16777217.0, 3.4028235677973366e38, 2.0 ** 128, 2.0 ** -149 * 1.5]
    # floats at their ends: zeros, subnormals, the smallest normal, the largest, far from the origin
    FLOATS = [-0.0, 0.0, 2.0 ** -149, -2.0 ** -149, 3 * 2.0 ** -140, 2.0 ** -126, 3.4028234663852886e38,
              -3.4028234663852886e38, 16777216.0, 1e7 + 1, 2.0 ** 100 + 2.0 ** 77, -0.5]

    def mesh(self, points):
        return mesh_of("m", points, [(i, (i + 1) % len(points), (i + 2) % len(points)) for i in range(len(points))])

    def check(self, data, points, singles):
        end = data.index(b"end_header\n") + len(b"end_header\n")
        kind = "float" if singles else "double"
        self.assertIn("\nelement vertex %d\nproperty %s x\nproperty %s y\nproperty %s z\nelement face"
                      % (len(points), kind, kind, kind), data[:end].decode("ascii"))
        code = "<%d%s" % (3 * len(points), "f" if singles else "d")
        self.assertEqual(struct.calcsize(code) + len(points) * 13, len(data) - end)
        expected = struct.pack("<%dd" % (3 * len(points)), *[v for p in points for v in p])
        as_doubles = lambda values: struct.pack("<%dd" % len(values), *values)
        self.assertEqual(as_doubles(struct.unpack_from(code, data, end)), expected)
        peer = peer_ply(data)
        self.assertEqual(as_doubles([v for row in peer["vertex"] for v in row[:3]]), expected)
        (_, geometry), = opened(data)
        self.assertEqual(as_doubles([v for p in geometry[0] for v in p]), expected)
        try:
            import numpy
        except ImportError:
            return
        held = numpy.frombuffer(data, dtype="<f4" if singles else "<f8", count=3 * len(points), offset=end)
        self.assertEqual(held.astype("<f8").tobytes(), expected)

    def test_one_coordinate_no_float_holds_makes_them_doubles(self):
        binary = f.PlySaveOptions(orbyte.FileContentType.BINARY)
        floats = [tuple(self.FLOATS[(3 * i + k) % len(self.FLOATS)] for k in range(3)) for i in range(40)]
        self.check(ply_encoded(self.mesh(floats), binary), floats, True)
        for value in self.NOT_FLOATS:
            self.assertFalse(is_single(value))
            for at in (0, 20 * 3 + 1, len(floats) * 3 - 1):
                with self.subTest(value=value, at=at):
                    coordinates = [v for p in floats for v in p]
                    coordinates[at] = value
                    points = [tuple(coordinates[i:i + 3]) for i in range(0, len(coordinates), 3)]
                    self.check(ply_encoded(self.mesh(points), binary), points, False)

    def test_seeded_meshes_of_floats_and_of_doubles_come_back_bit_for_bit(self):
        import random
        binary = f.PlySaveOptions(orbyte.FileContentType.BINARY)
        for seed in range(12):
            chance = random.Random(8170 + seed)
            scale = 2.0 ** chance.randint(-120, 100)
            origin = [f32(chance.choice((1, -1)) * chance.randint(0, 2 ** 20) * scale) for _ in range(3)]
            points = []
            for _ in range(chance.randint(3, 5000)):
                # a float near the origin chosen, at the scale chosen: a float's value, or -0
                point = tuple(f32(o + chance.uniform(-1, 1) * scale * 2.0 ** chance.randint(-30, 0)) if chance.random() > 0.05
                              else -0.0 for o in origin)
                points.append(point)
            doubles = seed % 2 == 1
            if doubles:
                # one coordinate a double's value between two floats
                i, k = chance.randrange(len(points)), chance.randrange(3)
                value = points[i][k] * (1.0 + 2.0 ** -40) if points[i][k] != 0 else 0.1 * scale
                points[i] = points[i][:k] + (value,) + points[i][k + 1:]
            with self.subTest(seed=seed, doubles=doubles):
                self.assertEqual(all(is_single(v) for p in points for v in p), not doubles)
                self.check(ply_encoded(self.mesh(points), binary), points, not doubles)
                scene = orbyte.Scene()
                scene.root_node.create_child_node("m", self.mesh(points))
                # through the identity too, a -0 kept
                self.check(saved(scene, binary), points, not doubles)

    def test_a_file_of_floats_saves_the_same_floats(self):
        import random
        chance = random.Random(8190)
        values = [f32(chance.uniform(-1, 1) * 2.0 ** chance.randint(-100, 100)) for _ in range(3 * 3000)]
        points = struct.pack("<%df" % len(values), *values)
        faces = b"".join(struct.pack("<B3i", 3, i, (i + 1) % 3000, (i + 7) % 3000) for i in range(2000))
        data = (b"ply\nformat binary_little_endian 1.0\nelement vertex 3000\nproperty float x\nproperty float y\n"
                b"property float z\nelement face 2000\nproperty list uchar int vertex_indices\nend_header\n") + points + faces
        scene = orbyte.Scene()
        scene.open(io.BytesIO(data))
        again = saved(scene, f.PlySaveOptions(orbyte.FileContentType.BINARY))
        end = again.index(b"end_header\n") + len(b"end_header\n")
        self.assertIn(b"\nproperty float x\nproperty float y\nproperty float z\n", again[:end])
        self.assertEqual(again[end:], points + faces)


class PlyClaimedEnds(unittest.TestCase):
    """A stream whose seek to its end answers past the bytes it holds sizes nothing by that
    end: a body that declares more rows than its bytes hold is refused as through a stream
    that tells the truth, naming the bytes there are, binary and text alike, whether the
    bytes end within the first block read or past it; a sound file through such a stream opens
    as it is. In a child whose managed heap is held to 1 GiB (the runtime's own limit, which
    a sanitized build's reserved address space does not touch, as a limit of the process's
    address space would), where a body sized by the claim (50,000,000 points) runs out of
    memory."""

    CHILD = r"""
import io, json, struct
import zorvik.orbyte as orbyte

class Claiming(io.RawIOBase):
    # its seek to the end answers two billion, the bytes it holds are the data's
    def __init__(self, data):
        self.inner = io.BytesIO(data)
    def readable(self):
        return True
    def seekable(self):
        return True
    def tell(self):
        return self.inner.tell()
    def seek(self, pos, whence=0):
        if whence == 2:
            self.inner.seek(2000000000)
            return 2000000000
        return self.inner.seek(pos, whence)
    def readinto(self, b):
        return self.inner.readinto(b)

def ply(fmt, count, body):
    return (("ply\nformat %s 1.0\nelement vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
             "element face 1\nproperty list uchar int vertex_indices\nend_header\n") % (fmt, count)).encode() + body

def points(fmt, values):
    if fmt == "ascii":
        return "".join("%r %r %r\n" % tuple(values[i:i + 3]) for i in range(0, len(values), 3)).encode()
    return struct.pack(("<" if fmt == "binary_little_endian" else ">") + "%df" % len(values), *values)

def face(fmt):
    return b"3 0 1 2\n" if fmt == "ascii" else struct.pack(("<" if fmt == "binary_little_endian" else ">") + "B3i", 3, 0, 1, 2)

results = []
for fmt in ("binary_little_endian", "binary_big_endian", "ascii"):
    for rows in (1, 30000):
        data = ply(fmt, 50000000, points(fmt, [1.0, 2.0, 3.0] * rows))
        for label, make in (("truthful", io.BytesIO), ("claiming", Claiming)):
            try:
                orbyte.Scene().open(make(data))
                outcome = "opened"
            except Exception as error:
                outcome = type(error).__name__ + ": " + str(error)
            results.append([fmt, rows, label, len(data) - data.index(b"end_header\n") - 11, outcome])
    sound = ply(fmt, 3, points(fmt, [0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0]) + face(fmt))
    scene = orbyte.Scene()
    scene.open(Claiming(sound))
    mesh = orbyte.entities.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
    results.append([fmt, "sound", [[p.x, p.y, p.z] for p in mesh.control_points], [list(p) for p in mesh.polygons]])
print(json.dumps(results))
"""

    def test_a_claimed_end_past_the_bytes_sizes_nothing(self):
        results = support.run_child_json(self, self.CHILD, env={"DOTNET_GCHeapHardLimit": "0x40000000"})
        checked = 0
        for row in results:
            if row[1] == "sound":
                fmt, _, points, polygons = row
                with self.subTest(fmt, sound=True):
                    self.assertEqual(points, [[0.0, 0.0, 0.0], [1.0, 0.0, 0.0], [0.0, 1.0, 0.0]])
                    self.assertEqual(polygons, [[0, 1, 2]])
                continue
            fmt, rows, label, body, outcome = row
            with self.subTest(fmt, rows=rows, stream=label):
                self.assertIn("PLY: the element 'vertex' declares 50000000 rows, and %d bytes follow the header" % body, outcome)
                self.assertNotIn("OutOfMemory", outcome)
                checked += 1
        self.assertEqual(checked, 12)

class PlyFirstOpen(unittest.TestCase):
    """A fresh process's first open of a PLY, binary or text of plain numbers, loads none of the
    system's locale libraries (the culture's data is never asked) nor the framework's assembly
    of queries, and, in a build compiled ahead of time, makes no stub for a call into the C
    library and compiles none of the framework's queries, sets or checked conversions at run
    time: the runtime's own list of what it compiles, in one child that opens the files and one
    that only imports, set side by side."""

    CHILD = r"""
import json, struct, sys
import zorvik.orbyte as orbyte
folder, opens = sys.argv[1], sys.argv[2] == "open"
if opens:
    points = [(0.5, 0.25, 0.0), (1.5, 0.25, 0.0), (0.5, 1.25, 2.0)]
    head = ("ply\nformat %s 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 1\nproperty list uchar int vertex_indices\nend_header\n")
    with open(folder + "/binary.ply", "wb") as out:
        out.write((head % "binary_little_endian").encode() + b"".join(struct.pack("<3f", *p) for p in points)
                  + struct.pack("<B3i", 3, 0, 1, 2))
    with open(folder + "/text.ply", "w") as out:
        out.write(head % "ascii" + "".join("%r %r %r\n" % p for p in points) + "3 0 1 2\n")
    for name in ("binary.ply", "text.ply"):
        node = orbyte.Scene.from_file(folder + "/" + name).root_node.child_nodes[0]
        mesh = orbyte.entities.Mesh._cast_to(node.entity).value
        assert [(p.x, p.y, p.z) for p in mesh.control_points] == points, name
with open("/proc/self/maps") as maps:
    print(json.dumps(sorted(set(line.split()[-1].rsplit("/", 1)[-1] for line in maps
                                if "libicu" in line or line.rstrip().endswith("/System.Linq.dll")))))
"""

    def compiled(self, folder, what):
        listed = os.path.join(folder, what + ".txt")
        libraries = support.run_child_json(self, self.CHILD.replace("sys.argv[1], sys.argv[2]", "%r, %r" % (folder, what)),
                                           env={"DOTNET_JitStdOutFile": listed, "DOTNET_JitDisasmSummary": "1"})
        with open(listed) as f:
            # "   12: JIT compiled Type:Method(...) [Tier0, ...]": the method and the first tier only
            methods = set(line.split("JIT compiled ", 1)[1].rsplit(" [", 1)[0] for line in f
                          if "JIT compiled " in line and "Tier1" not in line and "OSR" not in line)
        return libraries, methods

    def test_no_locale_library_no_stub_no_query(self):
        with tempfile.TemporaryDirectory() as folder:
            imported_libraries, imported = self.compiled(folder, "import")
            libraries, opened_methods = self.compiled(folder, "open")
        self.assertEqual(imported_libraries, [])
        self.assertEqual(libraries, [])
        if not support.compiled_ahead_of_time():
            return
        made = sorted(opened_methods - imported)
        self.assertTrue(all(" " not in m.split("(", 1)[0] for m in made), made)  # the list is read as the runtime writes it
        self.assertEqual([m for m in made if "IL_STUB" in m], [])
        self.assertEqual([m for m in made if m.startswith(("System.Linq.", "System.Buffers.ProbabilisticMap",
                                                           "System.Globalization."))], [])
        self.assertEqual([m for m in made if m.startswith(("System.Collections.Generic.HashSet", "System.Double:Convert",
                                                           "System.Math:Convert"))], [])


class PlyFirstOpenReadied(unittest.TestCase):
    """The import readies the first open on threads of its own, and the program's first open waits
    for them as it starts (each thread's end against the return of the open's wait, on the
    runtime's clock), so that it does not share their work: a fresh process's first open of a
    binary PLY through its path opens the mesh whole and, once they have ended, in a build
    compiled ahead of time compiles nothing at run time (the framework's lists of the library's
    values, which it compiled there, are ready). The runtime's count of what it compiled on the
    open's thread (the open starts the save's warm-up, which compiles on a thread of its own),
    with tiering off so that nothing is compiled again in the background."""

    CHILD = r"""
import ctypes, json, struct, sys
sys.path.insert(0, %r)
import zorvik.orbyte as orbyte
import support
probe = support.Probe()
# the threads waited for first, or left to the open
started = probe.function("WarmupWait", ctypes.c_int)() if WAIT_FIRST else None
compiled = probe.function("CompiledMethodsOnThread", ctypes.c_longlong)
side = 20
points = [(x * 0.5, y * 0.25, (x * y %% 7) * 0.125) for y in range(side) for x in range(side)]
faces = [(c, c + 1, c + side + 1) for c in (y * side + x for y in range(side - 1) for x in range(side - 1))]
path = sys.argv[1] if len(sys.argv) > 1 else %r
with open(path, "wb") as out:
    out.write(("ply\nformat binary_little_endian 1.0\nelement vertex %%d\nproperty float x\nproperty float y\n"
               "property float z\nelement face %%d\nproperty list uchar int vertex_indices\nend_header\n"
               %% (len(points), len(faces))).encode())
    out.write(b"".join(struct.pack("<3f", *p) for p in points) + b"".join(struct.pack("<B3i", 3, *f) for f in faces))
before = compiled()
scene = orbyte.Scene.from_file(path)
after = compiled()
awaited = probe.function("WarmupAwaited", ctypes.c_int)()
node = scene.root_node.child_nodes[0]
mesh = orbyte.entities.Mesh._cast_to(node.entity).value
opened = [(p.x, p.y, p.z) for p in mesh.control_points] == points and [list(f) for f in mesh.polygons] == [list(f) for f in faces]
print(json.dumps([awaited, started, after - before, opened]))
"""

    def run_child(self, wait_first):
        with tempfile.TemporaryDirectory() as folder:
            code = self.CHILD % (os.path.dirname(os.path.abspath(__file__)), os.path.join(folder, "grid.ply"))
            code = code.replace("WAIT_FIRST", repr(wait_first))
            return support.run_child_json(self, code, env={"DOTNET_TieredCompilation": "0"})

    def test_an_open_right_after_the_import_waits_for_the_threads(self):
        awaited, started, _, opened = self.run_child(False)
        self.assertEqual(awaited, 1)
        self.assertIsNone(started)
        self.assertTrue(opened)

    def test_the_first_open_compiles_nothing(self):
        awaited, started, compiled, opened = self.run_child(True)
        self.assertEqual(awaited, 1)
        self.assertEqual(started, 1)
        self.assertTrue(opened)
        if support.compiled_ahead_of_time():
            self.assertEqual(compiled, 0)


if __name__ == "__main__":
    unittest.main()
