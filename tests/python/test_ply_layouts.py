"""Binary PLY bodies of seeded layouts against the strict peer reader: vertex rows of every
property type in either byte order, with properties the reader passes over between those it
keeps, more rows than one read of the file holds, and faces of every count and index type, one
size or mixed, opened through a path, a stream and a pipe; every coordinate, normal, texture
coordinate and colour must be the peer's value to the bit, every polygon its corners."""
import io
import math
import os
import random
import struct
import tempfile
import unittest

import support
from ply_stl_peers import PLY_TYPES, peer_ply, ply_of
from scene_files import joined
from stream_support import through_pipe

orbyte = None

INTEGERS = ["char", "uchar", "short", "ushort", "int", "uint"]
FLOATS = ["float", "double"]
RANGES = {"b": (-128, 127), "B": (0, 255), "h": (-32768, 32767), "H": (0, 65535), "i": (-2 ** 31, 2 ** 31 - 1),
          "I": (0, 2 ** 32 - 1)}
# rows enough that a body is read through several windows of the file
ROWS = 3000


def setUpModule():
    global orbyte
    orbyte = joined()


def value_of(code, rng):
    """A value of the type's code: an integer within its range, a float or double of varied sign and size, zeros of either sign."""
    if code in RANGES:
        low, high = RANGES[code]
        return rng.randint(low, high)
    pick = rng.random()
    if pick < 0.05:
        return rng.choice([0.0, -0.0])
    value = rng.uniform(-1.0, 1.0) * 10.0 ** rng.randint(-30, 30)
    return struct.unpack("<f", struct.pack("<f", value))[0] if code == "f" else value


def layout(rng, grouped=False):
    """A vertex element's properties in a seeded order: x, y, z of any type; maybe a normal, a
    texture coordinate and a colour (uchar, float or double); extra scalars and names between.
    Grouped: the point's coordinates of one type, the normal's of one and the texture
    coordinate's of one, as tools write them, at times a component of the normal or the
    texture coordinate left out, or a property given again (the reader keeps the last)."""
    def types(names, choices):
        one = rng.choice(choices)
        return [(name, one if grouped else rng.choice(choices)) for name in names]
    kept = types(("x", "y", "z"), INTEGERS + FLOATS)
    if rng.random() < 0.6:
        kept += types(("nx", "ny", "nz"), FLOATS + INTEGERS)
    if rng.random() < 0.6:
        kept += types(rng.choice([("s", "t"), ("u", "v"), ("texture_u", "texture_v")]), FLOATS)
    if rng.random() < 0.6:
        colour = rng.choice(["uchar", "float", "double"])
        kept += [(name, colour) for name in ("red", "green", "blue")] + ([("alpha", colour)] if rng.random() < 0.5 else [])
    if grouped and rng.random() < 0.3:
        kept.remove(rng.choice([p for p in kept if p[0] not in ("x", "y", "z", "red", "green", "blue")] or [kept[-1]]))
    if grouped and rng.random() < 0.3:
        kept.append((rng.choice(kept)[0], rng.choice(INTEGERS + FLOATS)))
    extras = [("extra%d" % k, rng.choice(INTEGERS + FLOATS)) for k in range(rng.randint(0, 4))]
    # a colour of an integer type other than uchar is no colour: passed over, as an extra is
    extras += [("red", "short")] if not any(n == "red" for n, _ in kept) and rng.random() < 0.2 else []
    order = kept + extras
    rng.shuffle(order)
    return [(t, n) for n, t in order]


def expected_vertex(peer):
    """What the module keeps of each peer-read vertex row: (x, y, z), the normal, the (u, v) and
    the colour (r, g, b, a of 0 to 1: uchar a 255th, float as it is), None for what the row lacks."""
    names = peer["properties"]["vertex"]
    types = peer["types"]["vertex"]
    at = {name: i for i, name in enumerate(names)}   # the last of a name, as the reader keeps the last

    def colour_component(name):
        return name in at and types[name] in ("B", "f", "d")

    rows = []
    for row in peer["vertex"]:
        point = tuple(float(row[at[n]]) for n in "xyz")
        normal = tuple(float(row[at[n]]) if n in at else 0.0 for n in ("nx", "ny", "nz")) \
            if any(n in at for n in ("nx", "ny", "nz")) else None
        uv = None
        for u, v in (("s", "t"), ("u", "v"), ("texture_u", "texture_v")):
            if u in at or v in at:
                uv = (float(row[at[u]]) if u in at else 0.0, float(row[at[v]]) if v in at else 0.0)
        colour = None
        if all(colour_component(n) for n in ("red", "green", "blue")):
            def channel(name):
                value = row[at[name]]
                return value / 255.0 if types[name] == "B" else float(value)
            colour = tuple(channel(n) for n in ("red", "green", "blue")) + ((channel("alpha"),) if colour_component("alpha") else (1.0,))
        rows.append((point, normal, uv, colour))
    return rows


def bits(values):
    """Doubles as their bytes: equal only where equal to the bit, the sign of a zero too."""
    return None if values is None else struct.pack("<%dd" % len(values), *values)


def seeded_file(seed, grouped=False):
    """A PLY of a seeded layout and byte order, its faces of a seeded count and index type."""
    rng = random.Random(seed)
    fmt = rng.choice(["binary_little_endian", "binary_big_endian"])
    properties = layout(rng, grouped)
    rows = []
    for _ in range(ROWS):
        rows.append([value_of(PLY_TYPES[t], rng) for t, _ in properties])
    count_type = rng.choice(INTEGERS)
    index_type = rng.choice(["int", "uint"] + (["ushort", "short"] if ROWS < 32768 else []))
    sizes = [3] if rng.random() < 0.5 else [3, 4]
    faces = []
    for k in range(2 * ROWS):
        size = sizes[0] if k < ROWS else rng.choice(sizes)
        faces.append([rng.randrange(ROWS) for _ in range(size)])
    elements = [("vertex", properties, rows),
                ("face", [("list", count_type, index_type, "vertex_indices")], [[f] for f in faces])]
    return ply_of(fmt, elements), faces


def geometry_values(geometry):
    e = orbyte.entities
    points = [(p.x, p.y, p.z) for p in geometry.control_points]

    def items(kind, cast, take):
        element = geometry.get_element(kind)
        if element is None:
            return None
        element = cast._cast_to(element).value
        return [take(d) for d in element.data]
    normals = items(e.VertexElementType.NORMAL, e.VertexElementNormal, lambda d: (d.x, d.y, d.z))
    uvs = items(e.VertexElementType.UV, e.VertexElementUV, lambda d: (d.x, d.y))
    colours = items(e.VertexElementType.VERTEX_COLOR, e.VertexElementVertexColor, lambda d: (d.x, d.y, d.z, d.w))
    return points, normals, uvs, colours


class SeededLayouts(unittest.TestCase):
    def assert_opened(self, mesh, data, faces, how):
        peer = peer_ply(data)
        expected = expected_vertex(peer)
        points, normals, uvs, colours = geometry_values(mesh)
        self.assertEqual(len(points), ROWS, how)
        for i, (point, normal, uv, colour) in enumerate(expected):
            self.assertEqual(bits(points[i]), bits(point), (how, "point", i))
            self.assertEqual(bits(None if normals is None else normals[i]), bits(normal), (how, "normal", i))
            self.assertEqual(bits(None if uvs is None else uvs[i]), bits(uv), (how, "uv", i))
            self.assertEqual(bits(None if colours is None else colours[i]), bits(colour), (how, "colour", i))
        self.assertEqual([list(p) for p in mesh.polygons], [row[0] for row in peer["face"]], how)
        self.assertEqual([row[0] for row in peer["face"]], faces)

    def test_every_type_and_order_by_path_stream_and_pipe(self):
        self.assert_seeded(False)

    def test_groups_of_one_type_by_path_stream_and_pipe(self):
        self.assert_seeded(True)

    def assert_seeded(self, grouped):
        e = orbyte.entities
        with tempfile.TemporaryDirectory() as folder:
            for seed in range(12):
                data, faces = seeded_file(seed, grouped)
                with self.subTest(seed=seed, grouped=grouped):
                    path = os.path.join(folder, "seeded.ply")
                    with open(path, "wb") as out:
                        out.write(data)
                    ways = [("path", lambda: orbyte.Scene.from_file(path))]

                    def by_stream():
                        scene = orbyte.Scene()
                        scene.open(io.BytesIO(data))
                        return scene

                    def by_pipe():
                        scene = orbyte.Scene()
                        through_pipe(data, scene.open)
                        return scene
                    ways += [("stream", by_stream), ("pipe", by_pipe)]
                    for how, opened in ways:
                        mesh = e.Mesh._cast_to(opened().root_node.child_nodes[0].entity).value
                        self.assert_opened(mesh, data, faces, how)

    def test_a_value_not_finite_is_named_by_its_row_in_any_block(self):
        # the bulk conversion finds it; the error names the row and property a row-at-a-time read names
        for fmt, order in (("binary_little_endian", "<"), ("binary_big_endian", ">")):
            for row in (0, 1234, ROWS - 1):
                for bad in (float("inf"), float("nan")):
                    properties = [("uchar", "flag"), ("float", "x"), ("double", "y"), ("float", "z")]
                    rows = [[1, float(i), 0.5 * i, -1.0] for i in range(ROWS)]
                    rows[row][3 if row % 2 else 1] = bad
                    data = ply_of(fmt, [("vertex", properties, rows)])
                    with self.subTest(fmt=fmt, row=row, bad=bad):
                        scene = orbyte.Scene()
                        with self.assertRaises(Exception) as caught:
                            scene.open(io.BytesIO(data))
                        message = str(caught.exception)
                        self.assertIn("row %d (counted from 0) of the element 'vertex'" % row, message)
                        self.assertIn("'%s'" % ("z" if row % 2 else "x"), message)

    def test_a_corner_past_an_int_is_named_by_its_row_in_any_block(self):
        for fmt in ("binary_little_endian", "binary_big_endian"):
            for count_type in ("uchar", "int"):
                for row in (0, 1234, 2 * ROWS - 1):
                    faces = [[[k % ROWS, (k + 1) % ROWS, (k + 2) % ROWS]] for k in range(2 * ROWS)]
                    faces[row][0][1] = 2 ** 31
                    data = ply_of(fmt, [("vertex", [("float", "x"), ("float", "y"), ("float", "z")], [[1.0, 2.0, 3.0]] * ROWS),
                                        ("face", [("list", count_type, "uint", "vertex_indices")], faces)])
                    with self.subTest(fmt=fmt, count=count_type, row=row):
                        scene = orbyte.Scene()
                        with self.assertRaises(Exception) as caught:
                            scene.open(io.BytesIO(data))
                        self.assertIn("malformed in row %d (counted from 0) of the element 'face'" % row, str(caught.exception))

    def test_attributes_a_point_save_as_they_opened_and_as_the_text_save_writes_them(self):
        # points of floats with zeros of either sign, normals of any length, UVs and colours, one
        # a point: a binary save writes each row as it was read, to the bit, and the same values
        # as a text save of the same scene (which writes a point at a time)
        rng = random.Random(11)
        properties = [("float", n) for n in ("x", "y", "z", "nx", "ny", "nz", "s", "t")] + [
            ("uchar", n) for n in ("red", "green", "blue", "alpha")]

        def coordinate():
            return rng.choice([0.0, -0.0]) if rng.random() < 0.1 else value_of("f", rng)
        rows = [[coordinate() for _ in range(3)] + [value_of("f", rng) for _ in range(5)] + [rng.randint(0, 255) for _ in range(4)]
                for _ in range(ROWS)]
        faces = [[[k % ROWS, (k * 7 + 1) % ROWS, (k * 13 + 2) % ROWS]] for k in range(ROWS)]
        binary = orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY)
        text = orbyte.formats.PlySaveOptions(orbyte.FileContentType.ASCII)
        for what, elements in (("cloud", [("vertex", properties, rows)]),
                               ("mesh", [("vertex", properties, rows), ("face", [("list", "uchar", "int", "vertex_indices")], faces)])):
            with self.subTest(what):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(ply_of("binary_little_endian", elements)))
                saved, written = io.BytesIO(), io.BytesIO()
                scene.save(saved, binary)
                scene.save(written, text)
                peer, words = peer_ply(saved.getvalue()), peer_ply(written.getvalue())
                self.assertEqual(peer["properties"]["vertex"], [n for _, n in properties])
                self.assertEqual(struct.pack("<%dd" % (12 * ROWS), *(v for row in peer["vertex"] for v in row)),
                                 struct.pack("<%dd" % (12 * ROWS), *(v for row in rows for v in row)))
                single = [[struct.unpack("<f", struct.pack("<f", v))[0] if i < 8 else v for i, v in enumerate(row)]
                          for row in words["vertex"]]
                self.assertEqual(struct.pack("<%dd" % (12 * ROWS), *(v for row in single for v in row)),
                                 struct.pack("<%dd" % (12 * ROWS), *(v for row in rows for v in row)))

    def test_a_cloud_of_normals_and_colours_opens_one_a_point(self):
        e = orbyte.entities
        rng = random.Random(7)
        properties = [("float", "x"), ("float", "y"), ("float", "z"), ("float", "nx"), ("float", "ny"), ("float", "nz"),
                      ("uchar", "red"), ("uchar", "green"), ("uchar", "blue")]
        rows = [[value_of("f", rng) for _ in range(6)] + [rng.randint(0, 255) for _ in range(3)] for _ in range(ROWS)]
        for fmt in ("binary_little_endian", "binary_big_endian"):
            data = ply_of(fmt, [("vertex", properties, rows)])
            scene = orbyte.Scene()
            scene.open(io.BytesIO(data))
            cloud = e.PointCloud._cast_to(scene.root_node.child_nodes[0].entity).value
            points, normals, uvs, colours = geometry_values(cloud)
            self.assertIsNone(uvs)
            for i, (point, normal, _, colour) in enumerate(expected_vertex(peer_ply(data))):
                self.assertEqual((bits(points[i]), bits(normals[i]), bits(colours[i])), (bits(point), bits(normal), bits(colour)))


if __name__ == "__main__":
    unittest.main()
