"""PLY and STL files against what other programs read and write: names that hold line
breaks, the corner count's type, every PLY encoding in either byte order, the values a
declared type must hold. The peer readers here are small strict ones written from the file
layouts: they take the header and the lines as a line-based reader does, so a file that only
the project's own reader tolerates fails them."""
import io
import math
import os
import struct
import tempfile
import unittest

import support

orbyte = None

PLY_TYPES = {
    "char": "b", "int8": "b", "uchar": "B", "uint8": "B", "short": "h", "int16": "h",
    "ushort": "H", "uint16": "H", "int": "i", "int32": "i", "uint": "I", "uint32": "I",
    "float": "f", "float32": "f", "double": "d", "float64": "d",
}
HEADER_KEYWORDS = ("ply", "format", "comment", "obj_info", "element", "property")


def setUpModule():
    global orbyte, F, f, u
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing
    _orbyte_testing.join_runtime()
    orbyte = orbyte_module
    F = orbyte.FileFormat
    f = orbyte.formats
    u = orbyte.utilities


def mesh_of(name, points, polygons):
    mesh = orbyte.entities.Mesh(name)
    for x, y, z in points:
        mesh.control_points.append(u.Vector4(float(x), float(y), float(z), 1.0))
    for polygon in polygons:
        mesh.create_polygon(list(polygon))
    return mesh


def saved(scene, how):
    stream = io.BytesIO()
    scene.save(stream, how)
    return stream.getvalue()


def geometry_of(node):
    mesh = orbyte.entities.Mesh._cast_to(node.entity).value
    return [(p.x, p.y, p.z) for p in mesh.control_points], [list(p) for p in mesh.polygons]


def opened(data):
    scene = orbyte.Scene()
    scene.open(io.BytesIO(data))
    return [(n.name, geometry_of(n)) for n in scene.root_node.child_nodes]


def peer_ply(data):
    """A PLY file as a strict peer reads it: the header's lines as str.splitlines cuts them,
    each a known keyword; then the body by the declared types, in the declared byte order,
    to its last byte. {"comments": [...], "format": ..., element name: [row, ...]}, a row
    being the property values in order (a list property as a list)."""
    end = data.index(b"end_header")
    lines = data[:end].decode("utf-8").splitlines()
    after = data[end + len(b"end_header"):]
    if not after.startswith(b"\n"):
        raise ValueError("end_header is not a line of its own")
    body = after[1:]
    if lines[0] != "ply":
        raise ValueError("no magic line")
    result, elements, fmt = {"comments": []}, [], None
    for line in lines[1:]:
        fields = line.split()
        if not fields or fields[0] not in HEADER_KEYWORDS:
            raise ValueError("not a header line: %r" % line)
        if fields[0] == "format":
            fmt = fields[1]
        elif fields[0] == "comment":
            result["comments"].append(line[len("comment "):])
        elif fields[0] == "element":
            if len(fields) != 3:
                raise ValueError("malformed element line: %r" % line)
            elements.append((fields[1], int(fields[2]), []))
        elif fields[0] == "property":
            if fields[1] == "list":
                if len(fields) != 5:
                    raise ValueError("malformed list property: %r" % line)
                elements[-1][2].append((fields[4], PLY_TYPES[fields[2]], PLY_TYPES[fields[3]]))
            else:
                if len(fields) != 3:
                    raise ValueError("malformed property: %r" % line)
                elements[-1][2].append((fields[2], None, PLY_TYPES[fields[1]]))
    result["format"] = fmt
    if fmt == "ascii":
        tokens, at = body.split(), 0

        def take(code):
            nonlocal at
            token = tokens[at]
            at += 1
            value = float(token) if code in "fd" else int(token)
            struct.pack("<" + code, value)  # refuses a value its type does not hold
            return value
    else:
        order = {"binary_little_endian": "<", "binary_big_endian": ">"}[fmt]
        at = 0

        def take(code):
            nonlocal at
            value, = struct.unpack_from(order + code, body, at)
            at += struct.calcsize(code)
            return value
    for name, count, properties in elements:
        rows = result.setdefault(name, [])
        for _ in range(count):
            row = []
            for _, count_code, code in properties:
                if count_code is None:
                    row.append(take(code))
                else:
                    row.append([take(code) for _ in range(take(count_code))])
            rows.append(row)
    left = len(tokens) - at if fmt == "ascii" else len(body) - at
    if left:
        raise ValueError("%d values or bytes after the last element" % left)
    return result


def peer_stl(text):
    """An STL text as a strict line-based peer reads it: [(name, [triangle, ...]), ...], the
    name being the solid line's rest, stripped; any line out of its place is an error."""
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    solids, at = [], 0

    def expect(word):
        nonlocal at
        fields = lines[at].split()
        if fields[0] != word:
            raise ValueError("expected %s, found %r" % (word, lines[at]))
        at += 1
        return fields

    while at < len(lines):
        name = lines[at][len("solid"):].strip()
        expect("solid")
        triangles = []
        while lines[at].split()[0] == "facet":
            if expect("facet")[1] != "normal":
                raise ValueError("facet without normal")
            expect("outer")
            triangles.append([tuple(float(x) for x in expect("vertex")[1:]) for _ in range(3)])
            expect("endloop")
            expect("endfacet")
        expect("endsolid")
        solids.append((name, triangles))
    return solids


TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 0, 1)]


class NamesStayOnTheirLine(support.HandleAccounting):
    """A name is written so that it stays on its one line: each control character and line or
    paragraph separator becomes a space; any other name is written byte for byte."""

    # (name, as written); every character str.splitlines breaks a line at is among them
    NAMES = [
        ("a\nb", "a b"),
        ("a\r\nb", "a  b"),
        ("\tlead", " lead"),
        ("x\x00y\x1f\x7f", "x y  "),
        ("p\x85q\u2028r\u2029s\x0bt\x0cu\x1cv\x1dw\x1ex", "p q r s t u v w x"),
        ("Ölfass Ω \u6c34 \U0001F6E2", "Ölfass Ω \u6c34 \U0001F6E2"),
        ("  two  spaces", "  two  spaces"),
    ]

    def writers(self):
        o = orbyte
        ply_text, ply_binary = f.PlySaveOptions(o.FileContentType.ASCII), f.PlySaveOptions(o.FileContentType.BINARY)
        return [("stl", F.STLASCII), ("ply", F.PLY), ("ply", ply_text), ("ply", ply_binary)]

    def test_every_writer_through_both_readers(self):
        for name, written in self.NAMES:
            scene = orbyte.Scene()
            scene.root_node.create_child_node(name, mesh_of("m", TRIANGLE, [(0, 1, 2)]))
            for extension, how in self.writers():
                with self.subTest(name=name, how=str(how)):
                    data = saved(scene, how)
                    if extension == "stl":
                        self.assertTrue(data.startswith(b"solid " + written.encode() + b"\n"), data[:40])
                        self.assertTrue(data.endswith(b"\nendsolid " + written.encode() + b"\n"), data[-40:])
                        peer = peer_stl(data.decode("utf-8"))
                        self.assertEqual([(n, len(t)) for n, t in peer], [(written.strip(), 1)])
                        # the line's end is trimmed as every reader does: trailing spaces are not kept
                        read = written.rstrip()
                    else:
                        self.assertIn(b"\ncomment name " + written.encode() + b"\n", data)
                        peer = peer_ply(data)
                        self.assertIn("name " + written, peer["comments"])
                        self.assertEqual(peer["face"], [[[0, 1, 2]]])
                        read = written
                    self.assertEqual([n for n, _ in opened(data)], [read])

    def test_encoding_names_the_file_alike(self):
        for name, written in self.NAMES:
            mesh = mesh_of(name, TRIANGLE, [(0, 1, 2)])
            for content in (orbyte.FileContentType.ASCII, orbyte.FileContentType.BINARY):
                with self.subTest(name=name, content=str(content)):
                    stream = io.BytesIO()
                    F.PLY.encode(mesh, stream, f.PlySaveOptions(content))
                    self.assertIn("name " + written, peer_ply(stream.getvalue())["comments"])
                    stream.seek(0)
                    self.assertEqual(F.PLY.decode(stream).name, written)

    def test_element_names_of_the_options_are_one_word(self):
        scene = orbyte.Scene()
        scene.root_node.create_child_node("t", mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        cases = [
            ("vertex_element", "my vertex", "vertex element", "'my vertex'"),
            ("face_element", "", "face element", "''"),
            ("face_property", "a\nb", "face property", "'a\\nb'"),
            ("vertex_element", "v\u00e9rtex", "vertex element", "'v\u00e9rtex'"),
        ]
        for attribute, value, what, shown in cases:
            with self.subTest(attribute=attribute, value=value):
                options = f.PlySaveOptions()
                setattr(options, attribute, value)
                target = io.BytesIO()
                with self.assertRaises(RuntimeError) as caught:
                    scene.save(target, options)
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ExportException): PLY: the %s name %s "
                                 "is not one word of printable ASCII characters" % (what, shown))
                self.assertEqual(target.getvalue(), b"")
        # a name of one word is written as given and read by position
        options = f.PlySaveOptions()
        options.vertex_element, options.face_element, options.face_property = "point", "facet", "corners"
        data = saved(scene, options)
        peer = peer_ply(data)
        self.assertEqual((len(peer["point"]), peer["facet"]), (3, [[[0, 1, 2]]]))
        self.assertEqual(opened(data), [("t", ([tuple(map(float, p)) for p in TRIANGLE], [[0, 1, 2]]))])


def ring(count):
    """count points on the unit circle in the XY plane, as a convex polygon's corners."""
    return [(math.cos(2 * math.pi * k / count), math.sin(2 * math.pi * k / count), 0.0) for k in range(count)]


class PlyCornerCounts(support.HandleAccounting):
    """The corner count is declared with a type that holds the largest polygon: uchar while
    every polygon fits it, so files of small polygons do not change."""

    def test_the_count_type_follows_the_largest_polygon(self):
        o = orbyte
        for corners, count_type in ((3, "uchar"), (255, "uchar"), (256, "int"), (300, "int")):
            scene = orbyte.Scene()
            polygons = [list(range(corners)), [0, 1, 2]]
            scene.root_node.create_child_node("ring", mesh_of("m", ring(corners), polygons))
            for content in (o.FileContentType.ASCII, o.FileContentType.BINARY):
                with self.subTest(corners=corners, content=str(content)):
                    data = saved(scene, f.PlySaveOptions(content))
                    self.assertIn(b"\nproperty list %s int vertex_indices\n" % count_type.encode(), data)
                    self.assertEqual(peer_ply(data)["face"], [[p] for p in polygons])
                    self.assertEqual(opened(data)[0][1][1], polygons)

    def test_a_cylinder_with_wide_caps_saves_in_binary(self):
        cylinder = orbyte.entities.Cylinder(1.0, 1.0, 2.0, 300, 1, False)
        cylinder.generate_fan_cylinder = False  # each cap one polygon over its ring
        expected = [list(p) for p in cylinder.to_mesh().polygons]
        self.assertEqual(max(len(p) for p in expected), 300)
        scene = orbyte.Scene()
        scene.root_node.create_child_node("cylinder", cylinder)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "cylinder.ply")
            scene.save(path, f.PlySaveOptions(orbyte.FileContentType.BINARY))
            with open(path, "rb") as stream:
                data = stream.read()
        self.assertEqual([row[0] for row in peer_ply(data)["face"]], expected)
        self.assertEqual(opened(data)[0][1][1], expected)


def ply_file(fmt, vertex_types, count_type, index_type, points, faces):
    """A PLY file as a peer writes it: a vertex element with a short "flags" before x, y, z of
    the given types; a face element with its index list and a uchar after it."""
    header = ["ply", "format %s 1.0" % fmt, "comment written by hand", "element vertex %d" % len(points),
              "property short flags"]
    header += ["property %s %s" % (t, axis) for t, axis in zip(vertex_types, "xyz")]
    header += ["element face %d" % len(faces), "property list %s %s vertex_indices" % (count_type, index_type),
               "property uchar flags", "end_header"]
    head = ("\n".join(header) + "\n").encode()
    if fmt == "ascii":
        rows = ["-7 " + " ".join(repr(v) for v in p) for p in points]
        rows += [" ".join(str(v) for v in [len(face)] + face + [9]) for face in faces]
        return head + ("\n".join(rows) + "\n").encode()
    order = "<" if fmt == "binary_little_endian" else ">"
    body = b""
    codes = "h" + "".join(PLY_TYPES[t] for t in vertex_types)
    for p in points:
        body += struct.pack(order + codes, -7, *p)
    for face in faces:
        codes = PLY_TYPES[count_type] + PLY_TYPES[index_type] * len(face) + "B"
        body += struct.pack(order + codes, len(face), *face, 9)
    return head + body


class PlyEncodings(support.HandleAccounting):
    """Every encoding is read alike: text, and binary in either byte order, with every
    property type under both of its names."""

    FACES = [[0, 1, 2], [0, 2, 3, 1]]
    CASES = [
        # the binary default of common peers: float coordinates, uchar counts, int indices
        (("float", "float", "float"), "uchar", "int", [(-2.5, 0.25, 1.0), (1.0, -1.75, 0.0), (0.0, 1.0, 2.5), (3.0, 2.0, -1.0)]),
        (("double", "double", "double"), "int", "int", [(0.1, -0.2, 1e300), (1.0, 2.0, 3.0), (-0.0, 5e-324, 7.0), (8.0, 9.0, 10.0)]),
        (("char", "short", "int"), "ushort", "uint", [(-128, -32768, -2 ** 31), (127, 32767, 2 ** 31 - 1), (0, 1, 2), (-1, -2, -3)]),
        (("uchar", "ushort", "uint"), "uint8", "int32", [(255, 65535, 2 ** 32 - 1), (0, 0, 0), (1, 2, 3), (4, 5, 6)]),
        (("float32", "float64", "int16"), "char", "ushort", [(0.5, 0.1, -5), (1.5, 0.2, 6), (2.5, 0.3, 7), (3.5, 0.4, 8)]),
        (("int8", "uint16", "uint32"), "int16", "uint16", [(1, 2, 3), (4, 5, 6), (7, 8, 9), (10, 11, 12)]),
    ]

    def test_each_type_in_each_encoding(self):
        for vertex_types, count_type, index_type, points in self.CASES:
            # the float cases' values are exact in single precision
            expected = [tuple(float(v) for v in p) for p in points]
            for fmt in ("ascii", "binary_little_endian", "binary_big_endian"):
                with self.subTest(types=vertex_types, counts=(count_type, index_type), format=fmt):
                    data = ply_file(fmt, vertex_types, count_type, index_type, points, self.FACES)
                    self.assertEqual(len(peer_ply(data)["vertex"]), 4)  # the fixture is sound
                    self.assertEqual(str(F.detect(io.BytesIO(data), None)), "PLY")
                    self.assertEqual(opened(data), [("", (expected, self.FACES))])

    def test_big_endian_ends_and_lists_out_of_range(self):
        types = ("float", "float", "float")
        points = self.CASES[0][3]
        whole = ply_file("binary_big_endian", types, "uchar", "int", points, self.FACES)
        # an index past the points, read in the right order, is no point of the mesh
        wrong = ply_file("binary_big_endian", types, "uchar", "int", points, [[0, 1, 4]])
        cases = [
            ("one byte short", whole[:-1], "PLY: the data ends early or is malformed"),
            ("cut in a coordinate", whole[:whole.index(b"end_header\n") + 11 + 5], "PLY: the data ends early or is malformed"),
            ("an index past the points", wrong, "PLY: a polygon refers to the missing point 4"),
        ]
        for label, data, text in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    opened(data)
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): " + text)

    def test_values_must_fit_their_declared_type(self):
        head = ("ply\nformat ascii 1.0\nelement vertex 3\nproperty %s x\nproperty float y\nproperty float z\n"
                "element face 1\nproperty list %s %s vertex_indices\nend_header\n")
        points = "0 0 0\n1 0 0\n0 1 0\n"
        cases = [
            ("a count past its uchar", ("float", "uchar", "int"), points + "300 0 1 2\n",
             "row 0 of the element 'face' gives the list 'vertex_indices' the count 300, which its count type uchar does not hold"),
            ("a negative count", ("float", "uchar", "int"), points + "-3 0 1 2\n",
             "row 0 of the element 'face' gives the list 'vertex_indices' the count -3, which its count type uchar does not hold"),
            ("a count of a fraction", ("float", "int", "int"), points + "3.5 0 1 2\n",
             "row 0 of the element 'face' gives the list 'vertex_indices' the count 3.5, which its count type int does not hold"),
            ("an index that is no whole number", ("float", "uchar", "int"), points + "3 0 1.5 2\n",
             "row 0 of the element 'face' gives the property 'vertex_indices' the value 1.5, which its type int does not hold"),
            ("a negative index under uint", ("float", "uchar", "uint32"), points + "3 0 -1 2\n",
             "row 0 of the element 'face' gives the property 'vertex_indices' the value -1, which its type uint32 does not hold"),
            ("a coordinate past its char", ("char", "uchar", "int"), "0 0 0\n1 0 0\n128 1 0\n3 0 1 2\n",
             "row 2 of the element 'vertex' gives the property 'x' the value 128, which its type char does not hold"),
        ]
        for label, types, body, text in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    opened((head % types + body).encode())
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): PLY: " + text)
        # the edges of each range are held
        edges = head % ("char", "ushort", "uint") + "-128 0 0\n127 0 0\n0 1 0\n3 0 1 2\n"
        self.assertEqual(opened(edges.encode())[0][1][0], [(-128.0, 0.0, 0.0), (127.0, 0.0, 0.0), (0.0, 1.0, 0.0)])

    def test_types_a_header_cannot_declare(self):
        cases = [
            ("an unknown type", "property quad x", 4),
            ("a list counted by a float", "property list float int vertex_indices", 4),
            ("an unknown list item type", "property list uchar long vertex_indices", 4),
        ]
        for label, line, number in cases:
            with self.subTest(label):
                data = ("ply\nformat binary_big_endian 1.0\nelement vertex 1\n%s\nend_header\n" % line).encode() + b"\0" * 16
                with self.assertRaises(RuntimeError) as caught:
                    opened(data)
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): PLY header line "
                                 "%d is malformed: %r" % (number, line))


if __name__ == "__main__":
    unittest.main()
