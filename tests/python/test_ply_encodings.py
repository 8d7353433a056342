"""PLY encodings against what other programs read and write: the corner count's type, every
encoding in either byte order, the values a declared type must hold, a header's words parted
by any blanks, and the normals and texture coordinates of every corner."""
import io
import os
import random
import struct
import tempfile
import unittest

import support
from ply_stl_peers import PLY_TYPES, TRIANGLE, peer_ply
from scene_files import attributed, mesh_of, opened, ply_encoded, saved
import ply_support
from ply_support import (BY_NAME_FACES, BY_NAME_POINTS, corners_of, f32, hard_cube, in_single, peer_corners, ply_file,
                         ring)

orbyte = None


def setUpModule():
    global orbyte, F, f, u
    ply_support.set_up()
    orbyte, F, f, u = ply_support.orbyte, ply_support.F, ply_support.f, ply_support.u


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
            ("one byte short", whole[:-1],
             "PLY: the data ends early, in row 1 (counted from 0) of the element 'face', of the 2 rows the header declares"),
            ("cut in a coordinate", whole[:whole.index(b"end_header\n") + 11 + 5],
             "PLY: the data ends early, in row 0 (counted from 0) of the element 'vertex', of the 4 rows the header declares"),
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
        # the header takes 9 lines: the points are lines 10 to 12, the face line 13
        points = "0 0 0\n1 0 0\n0 1 0\n"
        cases = [
            ("a count past its uchar", ("float", "uchar", "int"), points + "300 0 1 2\n",
             "line 13: row 0 (counted from 0) of the element 'face' gives the list 'vertex_indices' the count 300, which its count type uchar does not hold"),
            ("a negative count", ("float", "uchar", "int"), points + "-3 0 1 2\n",
             "line 13: row 0 (counted from 0) of the element 'face' gives the list 'vertex_indices' the count -3, which its count type uchar does not hold"),
            ("a count of a fraction", ("float", "int", "int"), points + "3.5 0 1 2\n",
             "line 13: row 0 (counted from 0) of the element 'face' gives the list 'vertex_indices' the count 3.5, which its count type int does not hold"),
            ("an index that is no whole number", ("float", "uchar", "int"), points + "3 0 1.5 2\n",
             "line 13: row 0 (counted from 0) of the element 'face' gives the property 'vertex_indices' the value 1.5, which its type int does not hold"),
            ("a negative index under uint", ("float", "uchar", "uint32"), points + "3 0 -1 2\n",
             "line 13: row 0 (counted from 0) of the element 'face' gives the property 'vertex_indices' the value -1, which its type uint32 does not hold"),
            ("a coordinate past its char", ("char", "uchar", "int"), "0 0 0\n1 0 0\n128 1 0\n3 0 1 2\n",
             "line 12: row 2 (counted from 0) of the element 'vertex' gives the property 'x' the value 128, which its type char does not hold"),
        ]
        for label, types, body, text in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    opened((head % types + body).encode())
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): PLY " + text)
        # the edges of each range are held
        edges = head % ("char", "ushort", "uint") + "-128 0 0\n127 0 0\n0 1 0\n3 0 1 2\n"
        self.assertEqual(opened(edges.encode())[0][1][0], [(-128.0, 0.0, 0.0), (127.0, 0.0, 0.0), (0.0, 1.0, 0.0)])

    def test_text_values_in_every_form(self):
        head = ("ply\nformat ascii 1.0\nelement vertex 4\nproperty double x\nproperty double y\nproperty float z\n"
                "element face 1\nproperty list uchar uint vertex_indices\nend_header\n")
        # every blank parts values, in any run; whole numbers past nine digits, signs, exponents,
        # the negative zero
        body = ("-0\t+7\v1e2\f\r\n.5 5. 007\r\n-2147483648   999999999 -999999999\n"
                "1000000000 12345678901234567890 -0.0\n\n3\t0\f1\v\v2  ")
        points = opened((head + body).encode())[0][1][0]
        self.assertEqual([repr(v) for p in points for v in p],
                         [repr(float(v)) for v in ("-0", "7", "1e2", ".5", "5.", "7", "-2147483648", "999999999",
                                                   "-999999999", "1000000000", "12345678901234567890", "-0.0")])
        self.assertEqual(opened((head + body).encode())[0][1][1], [[0, 1, 2]])
        # a word that is no number is named with its line, its row and its property
        for token in (b"0x10", b"1,5", b"1\xc3\xa92", b"\xd9\xa1", b"--1", b"1e", b"+"):
            with self.subTest(token=token):
                with self.assertRaises(RuntimeError) as caught:
                    opened(head.encode() + token + b" 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 1 2\n")
                self.assertEqual(str(caught.exception),
                                 "Proxy error(Zorvik.Orbyte.ImportException): PLY line 10: row 0 (counted from 0) of the "
                                 "element 'vertex' gives the property 'x' the value %r, which is not a number"
                                 % token.decode())

    def test_text_numbers_of_seeded_spellings_read_to_the_bit(self):
        # each word read as Python reads it, to the bit: the spellings writers use ("%.7g",
        # "%.17g", "%e", fixed points, whole numbers, leading zeros, exponents of either case
        # and sign), magnitudes where a short reading is exact and past them (digits past 2^53
        # or 19, powers of ten past 22 either way), and the negative zero
        rng = random.Random(5)
        edges = ["9007199254740992", "9007199254740993", "-9007199254740993.0", "1e22", "1e23", "1e-22", "1e-23",
                 "123e20", "4.5e-21", "1234567890123456789", "12345678901234567890", "0.30000000000000004",
                 "00000000000000000001.5", "1.5e0022", "1.5e-0022", "-0", "-0.0", "-0e5", "2.2250738585072014e-308",
                 "4.9e-324", "1.7976931348623157e308", "+.25", "-5.", "1E+2", "7e-1"]
        words = list(edges)
        for _ in range(3000):
            value = rng.uniform(-1.0, 1.0) * 10.0 ** rng.randint(-30, 30)
            form = rng.choice(["%.7g", "%.17g", "%e", "%.3f", "%r", "%d", "%E", "%.12g", "%010.4f"])
            words.append(form % (int(value) if form == "%d" else value))
        words += ["0"] * (-len(words) % 3)
        head = ("ply\nformat ascii 1.0\nelement vertex %d\nproperty double x\nproperty double y\nproperty double z\n"
                "element face 1\nproperty list uchar int vertex_indices\nend_header\n" % (len(words) // 3))
        body = "\n".join(" ".join(words[k:k + 3]) for k in range(0, len(words), 3)) + "\n3 0 1 2\n"
        points = opened((head + body).encode())[0][1][0]
        read = [v for p in points for v in p]
        self.assertEqual(len(read), len(words))
        for word, value in zip(words, read):
            self.assertEqual(struct.pack("<d", value), struct.pack("<d", float(word)), word)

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


class PlyHeaderWords(support.HandleAccounting):
    """A header line's words are parted by any run of the blanks (space, tab, vertical tab,
    form feed, carriage return), before the first word and after the last too; an element's
    count is a whole number of ASCII digits after an optional sign, of the value Python's int()
    gives it, and a negative count, one beyond 32 bits or any other word is a malformed line."""

    BODY = "".join("%r %r %r\n" % p for p in BY_NAME_POINTS) + "".join("3 %d %d %d\n" % tuple(f) for f in BY_NAME_FACES)

    def header(self, vertex_line, blank=" "):
        words = [["format", "ascii", "1.0"], ["element", "vertex", None], ["property", "float", "x"],
                 ["property", "float", "y"], ["property", "float", "z"], ["element", "face", "2"],
                 ["property", "list", "uchar", "int", "vertex_indices"]]
        lines = [blank + blank.join(w) + blank if w[2] is not None else vertex_line for w in words]
        return "ply\n" + "\n".join(lines) + "\nend_header\n"

    def test_any_run_of_blanks_parts_the_words(self):
        for blank in [" ", "\t", "\v", "\f", "\r", "  ", " \t\v\f\r ", "\f \f", "\r\r\t"]:
            with self.subTest(blank=blank):
                vertex = blank + blank.join(["element", "vertex", "4"]) + blank
                data = (self.header(vertex, blank) + self.BODY).encode()
                self.assertEqual(str(F.detect(io.BytesIO(data), None)), "PLY")
                self.assertEqual(opened(data), [("", (BY_NAME_POINTS, BY_NAME_FACES))])

    def test_counts_in_every_spelling(self):
        # the word, and the count it declares (None: the line is malformed); a count beyond the
        # bytes that follow is refused with the count read, so that each value shows as read
        cases = [("4", 4), ("+4", 4), ("04", 4), ("000000004", 4), ("0000000004", 4), ("+000000004", 4),
                 ("-000000004", None), ("-4", None), ("-1", None), ("+", None), ("-", None), ("4.0", None),
                 ("4x", None), ("x4", None), ("0x4", None), ("4e0", None), ("\u0664", None), ("\uff14", None),
                 ("+-4", None), ("--4", None), ("1000", 1000), ("999999999", 999999999), ("+999999999", 999999999),
                 ("1000000000", 1000000000), ("2147483647", 2 ** 31 - 1), ("02147483647", 2 ** 31 - 1),
                 ("2147483648", None), ("4294967300", None), ("99999999999999999999", None)]
        for word, count in cases:
            with self.subTest(word=word):
                line = "element vertex " + word
                data = (self.header(line) + self.BODY).encode()
                if count is not None:
                    self.assertEqual(int(word), count)  # the fixture is sound
                if count == 4:
                    self.assertEqual(opened(data), [("", (BY_NAME_POINTS, BY_NAME_FACES))])
                    continue
                with self.assertRaises(RuntimeError) as caught:
                    opened(data)
                if count is None:
                    self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): PLY header "
                                     "line 3 is malformed: %r" % line)
                else:
                    self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): PLY: the element "
                                     "'vertex' declares %d rows, and %d bytes follow the header" % (count, len(self.BODY)))


class PlyCornerAttributes(support.HandleAccounting):
    """Normals and texture coordinates survive PLY: a point is written once per distinct
    (normal, UV) its corners carry and the faces renumbered, so nothing is lost; read back,
    every corner has what it had, to single precision."""

    def ways(self, mesh):
        """(label, the PLY bytes of the mesh): saved in a scene, in text and binary, and encoded."""
        o = orbyte
        scene = orbyte.Scene()
        scene.root_node.create_child_node("cube", mesh)
        rows = []
        for content in (o.FileContentType.ASCII, o.FileContentType.BINARY):
            rows.append(("saved, " + str(content), saved(scene, f.PlySaveOptions(content))))
            rows.append(("encoded, " + str(content), ply_encoded(mesh, f.PlySaveOptions(content))))
        return rows

    def reopened(self, data, how):
        if how.startswith("saved"):
            scene = orbyte.Scene()
            scene.open(io.BytesIO(data))
            return orbyte.entities.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
        return orbyte.entities.Mesh._cast_to(F.PLY.decode(io.BytesIO(data))).value

    def assert_read_back(self, data, how, expected):
        e = orbyte.entities
        mesh = self.reopened(data, how)
        # a vertex's attributes are its point's: each opens one a point, which every corner of the point takes
        for kind in (e.VertexElementType.UV, e.VertexElementType.NORMAL):
            element = mesh.get_element(kind)
            self.assertEqual((element.mapping_mode, element.reference_mode),
                             (e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT))
        self.assertEqual(in_single(corners_of(mesh)), expected)

    def test_a_cube_with_hard_edges_and_seams(self):
        mesh = hard_cube()
        expected = in_single(corners_of(mesh))
        self.assertEqual(len(set(expected)), 24)
        for how, data in self.ways(mesh):
            with self.subTest(how):
                # the cube's corners are floats: binary writes them so, text as the doubles they are
                coordinates = b"float" if b"\nformat binary" in data else b"double"
                self.assertIn(b"\nproperty " + coordinates + b" z\nproperty float nx\nproperty float ny\nproperty float nz\n"
                              b"property float s\nproperty float t\nelement face 6\n", data)
                peer = peer_ply(data)
                self.assertEqual(len(peer["vertex"]), 24)
                self.assertEqual(in_single(peer_corners(peer)), expected)
                # a point's copies follow it, the points in their order
                runs = []
                for row in peer["vertex"]:
                    if not runs or runs[-1] != tuple(row[:3]):
                        runs.append(tuple(row[:3]))
                self.assertEqual(runs, [(p.x, p.y, p.z) for p in mesh.control_points])
                self.assert_read_back(data, how, expected)

    def test_corners_that_agree_keep_a_vertex_per_point(self):
        e = orbyte.entities
        points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (2, 0.5, 0), (9, 9, 9)]  # the last is used by no face
        polygons = [(0, 1, 2, 3), (1, 4, 2)]
        normals = [(0, 0, 1), (0, 0.6, 0.8), (0, 0.8, 0.6), (0, 0, 1), (1, 0, 0), (0, 1, 0)]
        uvs = [(0, 0), (0.5, 0), (0.5, 1), (0, 1), (1, 0.5), (0.25, 0.25)]
        corners = [i for polygon in polygons for i in polygon]
        cases = [
            ("by control point", e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT, normals, uvs, None),
            ("by control point, indexed", e.MappingMode.CONTROL_POINT, e.ReferenceMode.INDEX_TO_DIRECT,
             normals[::-1], uvs[::-1], [5 - i for i in range(6)]),
            # the same values repeated at every corner: equal values, one vertex
            ("by corner", e.MappingMode.POLYGON_VERTEX, e.ReferenceMode.DIRECT,
             [normals[i] for i in corners], [uvs[i] for i in corners], None),
        ]
        for label, mapping, reference, normal_data, uv_data, indices in cases:
            mesh = attributed(mesh_of("m", points, polygons), mapping, reference, uv_data, normal_data, indices)
            for content in (orbyte.FileContentType.ASCII, orbyte.FileContentType.BINARY):
                with self.subTest(label, content=str(content)):
                    peer = peer_ply(ply_encoded(mesh, f.PlySaveOptions(content)))
                    self.assertEqual([tuple(row[:3]) for row in peer["vertex"]], [tuple(map(float, p)) for p in points])
                    self.assertEqual([tuple(row) for (row,) in peer["face"]], polygons)
                    self.assertEqual([tuple(map(f32, row[3:6])) for row in peer["vertex"][:5]],
                                     [tuple(map(f32, n)) for n in normals[:5]])
                    self.assertEqual([tuple(map(f32, row[6:])) for row in peer["vertex"][:5]],
                                     [tuple(map(f32, t)) for t in uvs[:5]])
        # a mesh without either is written as it always was, to the byte
        stream = io.BytesIO()
        F.PLY.encode(mesh_of("t", TRIANGLE, [(0, 1, 2)]), stream)
        self.assertEqual(stream.getvalue(), b"ply\nformat ascii 1.0\ncomment orbyte stand-in\ncomment name t\n"
                         b"element vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
                         b"element face 1\nproperty list uchar int vertex_indices\nend_header\n"
                         b"0 0 0\n1 0 0\n0 0 1\n3 0 1 2\n")

    def test_every_mapping_and_reference_mode(self):
        e = orbyte.entities
        M, R = e.MappingMode, e.ReferenceMode
        points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0), (2, 0.5, 0)]
        polygons = [(0, 1, 2, 3), (1, 4, 2)]
        normals = [(0, 0, 1), (0, 0.6, 0.8), (0.8, 0, 0.6), (1, 0, 0), (0, 1, 0), (0, 0, -1), (0.6, 0.8, 0)]
        uvs = [(0.1, 0.2), (0.3, 0.4), (0.5, 0.6), (0.7, 0.8), (0.9, 1.0), (1.1, 1.2), (1.3, 1.4)]
        cases = [
            (M.CONTROL_POINT, R.DIRECT, None), (M.CONTROL_POINT, R.INDEX_TO_DIRECT, [6, 0, 0, 3, 2]),
            (M.POLYGON_VERTEX, R.DIRECT, None), (M.POLYGON_VERTEX, R.INDEX_TO_DIRECT, [1, 1, 2, 6, 0, 5, 2]),
            (M.POLYGON, R.DIRECT, None), (M.POLYGON, R.INDEX, [4, 1]),
            (M.ALL_SAME, R.DIRECT, None), (M.ALL_SAME, R.INDEX_TO_DIRECT, [3]),
        ]
        for mapping, reference, indices in cases:
            mesh = attributed(mesh_of("m", points, polygons), mapping, reference, uvs, normals, indices)
            expected = in_single(corners_of(mesh))
            # a vertex per distinct (point, uv, normal)
            vertices = len(set((p, uv, n) for p, uv, n in expected))
            for content in (orbyte.FileContentType.ASCII, orbyte.FileContentType.BINARY):
                with self.subTest(mapping=str(mapping), reference=str(reference), content=str(content)):
                    data = ply_encoded(mesh, f.PlySaveOptions(content))
                    peer = peer_ply(data)
                    self.assertEqual(len(peer["vertex"]), vertices)
                    self.assertEqual(in_single(peer_corners(peer)), expected)
                    self.assert_read_back(data, "encoded", expected)

    def test_peer_files_with_normals_and_texture_coordinates(self):
        points = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)]
        normals = [(0.0, 0.0, 1.0), (0.0, 0.6, 0.8), (0.8, 0.0, 0.6), (1.0, 0.0, 0.0)]
        uvs = [(0.0, 0.0), (0.25, 0.0), (0.25, 0.75), (0.0, 0.75)]   # exact in single precision
        faces = [[0, 1, 2], [0, 2, 3]]

        def fixture(fmt, properties, count_type="uchar"):
            """A file of the four vertices with the named properties ((type, name) or
            (type, name, value) for one that is no attribute), the two faces."""
            lines = ["ply", "format %s 1.0" % fmt, "element vertex 4"]
            lines += ["property %s %s" % p[:2] for p in properties]
            lines += ["element face 2", "property list %s int vertex_indices" % count_type, "end_header"]
            head = ("\n".join(lines) + "\n").encode()
            rows = []
            for p, n, t in zip(points, normals, uvs):
                values = dict(zip("x y z".split(), p))
                values.update(zip("nx ny nz".split(), n))
                for names in (("s", "t"), ("u", "v"), ("texture_u", "texture_v")):
                    values.update(zip(names, t))
                rows.append([(prop[0], prop[2] if len(prop) > 2 else values[prop[1]]) for prop in properties])
            if fmt == "ascii":
                body = "".join(" ".join(repr(v) for _, v in row) + "\n" for row in rows)
                body += "".join(" ".join(map(str, [len(face)] + face)) + "\n" for face in faces)
                return head + body.encode()
            order = "<" if fmt == "binary_little_endian" else ">"
            body = b"".join(struct.pack(order + "".join(PLY_TYPES[t] for t, _ in row), *(v for _, v in row)) for row in rows)
            for face in faces:
                body += struct.pack(order + PLY_TYPES[count_type] + "i" * len(face), len(face), *face)
            return head + body

        xyz = [("float", "x"), ("float", "y"), ("float", "z")]
        normal = [("float", "nx"), ("float", "ny"), ("float", "nz")]
        cases = [
            ("big-endian, u v", fixture("binary_big_endian", xyz + normal + [("float", "u"), ("float", "v")]), True, True),
            ("big-endian, int counts, s t", fixture("binary_big_endian", xyz + normal + [("float", "s"), ("float", "t")], "int"),
             True, True),
            ("text, s t, double positions", fixture("ascii", [("double", "x"), ("double", "y"), ("double", "z")] + normal
                                                    + [("float", "s"), ("float", "t")]), True, True),
            ("little-endian, texture_u texture_v, double normals, colours between",
             fixture("binary_little_endian", xyz + [("uchar", "red", 200), ("double", "nx"), ("double", "ny"),
                                                    ("double", "nz"), ("uchar", "green", 7), ("float", "texture_u"),
                                                    ("float", "texture_v"), ("uchar", "blue", 9)]), True, True),
            ("normals alone", fixture("binary_big_endian", xyz + normal), True, False),
            ("texture coordinates alone", fixture("ascii", xyz + [("float", "u"), ("float", "v")]), False, True),
        ]
        e = orbyte.entities
        for label, data, has_normals, has_uvs in cases:
            with self.subTest(label):
                self.assertEqual(len(peer_ply(data)["vertex"]), 4)  # the fixture is sound
                mesh = self.reopened(data, "saved")
                self.assertEqual([(p.x, p.y, p.z) for p in mesh.control_points], points)
                self.assertEqual([list(p) for p in mesh.polygons], faces)
                self.assertEqual(mesh.get_element(e.VertexElementType.NORMAL) is not None, has_normals)
                self.assertEqual(mesh.get_element(e.VertexElementType.UV) is not None, has_uvs)
                wanted = [(points[v], uvs[v] if has_uvs else None, tuple(map(f32, normals[v])) if has_normals else None)
                          for face in faces for v in face]
                self.assertEqual(in_single(corners_of(mesh)), wanted)

    def test_flipped_axes_turn_normals_with_points(self):
        mesh = hard_cube()
        options = f.PlySaveOptions(orbyte.FileContentType.BINARY)
        options.flip_coordinate = True
        data = ply_encoded(mesh, options)
        expected = in_single(corners_of(mesh))
        # Y-up to Z-up: (x, y, z) is written (x, -z, y), points and normals alike
        flipped = [((x, -z, y), uv, (nx, -nz, ny)) for (x, y, z), uv, (nx, ny, nz) in expected]
        self.assertEqual(in_single(peer_corners(peer_ply(data))), flipped)
        load = f.PlyLoadOptions()
        load.flip_coordinate_system = True
        again = orbyte.entities.Mesh._cast_to(F.PLY.decode(io.BytesIO(data), load)).value
        self.assertEqual(in_single(corners_of(again)), expected)

    def test_a_point_cloud_writes_each_point_once(self):
        mesh = hard_cube()
        options = f.PlySaveOptions(orbyte.FileContentType.ASCII)
        options.point_cloud = True
        peer = peer_ply(ply_encoded(mesh, options))
        self.assertNotIn("face", peer)
        self.assertEqual([tuple(row[:3]) for row in peer["vertex"]], [(p.x, p.y, p.z) for p in mesh.control_points])
        # each point with what its first corner carries
        first = {}
        for point, uv, normal in in_single(corners_of(mesh)):
            first.setdefault(point, normal + uv)
        self.assertEqual([tuple(map(f32, row[3:])) for row in peer["vertex"]],
                         [first[(p.x, p.y, p.z)] for p in mesh.control_points])

    def test_a_bare_part_beside_a_textured_one(self):
        # PLY gives every vertex the same properties: the bare part's corners are written with
        # zeros, and read back so
        e = orbyte.entities
        scene = orbyte.Scene()
        textured = attributed(mesh_of("a", TRIANGLE, [(0, 1, 2)]), e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT,
                              uvs=[(0.5, 0.25), (1, 0), (0, 1)], normals=[(0, 1, 0)] * 3)
        scene.root_node.create_child_node("textured", textured)
        scene.root_node.create_child_node("bare", mesh_of("b", [(5, 5, 5), (6, 5, 5), (5, 6, 5)], [(0, 1, 2)]))
        data = saved(scene, f.PlySaveOptions(orbyte.FileContentType.BINARY))
        again = self.reopened(data, "saved")
        self.assertEqual(in_single(corners_of(again)),
                         [((0.0, 0.0, 0.0), (0.5, 0.25), (0.0, 1.0, 0.0)), ((1.0, 0.0, 0.0), (1.0, 0.0), (0.0, 1.0, 0.0)),
                          ((0.0, 0.0, 1.0), (0.0, 1.0), (0.0, 1.0, 0.0))]
                         + [(p, (0.0, 0.0), (0.0, 0.0, 0.0)) for p in [(5.0, 5.0, 5.0), (6.0, 5.0, 5.0), (5.0, 6.0, 5.0)]])


if __name__ == "__main__":
    unittest.main()
