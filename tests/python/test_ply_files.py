"""PLY files against what other programs read and write: the corner count's type, every
encoding in either byte order, the values a declared type must hold, PLY read by the names of
its elements and lists, short faces passed over, and the normals and texture coordinates of
every corner."""
import io
import math
import os
import struct
import tempfile
import unittest

import support
from fractions import Fraction

from ply_stl_peers import PLY_TYPES, TRIANGLE, peer_colours, peer_face_rows, peer_ply, peer_strips, ply_of
from scene_files import (attributed, cloud_of, corner_items, joined, mesh_of, opened, ply_encoded, point_colours,
                         saved)

orbyte = None


def setUpModule():
    global orbyte, F, f, u
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities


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
    vertex = ("vertex", [("short", "flags")] + [(t, axis) for t, axis in zip(vertex_types, "xyz")],
              [[-7] + list(p) for p in points])
    face = ("face", [("list", count_type, index_type, "vertex_indices"), ("uchar", "flags")], [[list(face), 9] for face in faces])
    return ply_of(fmt, [vertex, face], comments=["written by hand"])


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


# the points and faces every file of PlyReadByName holds, its vertex rows x, y, z
BY_NAME_POINTS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0)]
BY_NAME_FACES = [[0, 1, 2], [0, 3, 1]]
XYZ = [("float", "x"), ("float", "y"), ("float", "z")]
VERTEX = ("vertex", XYZ, [list(p) for p in BY_NAME_POINTS])
FACE = ("face", [("list", "uchar", "int", "vertex_indices")], [[face] for face in BY_NAME_FACES])
# an element that is no geometry, with a property of every type and lists counted and filled
# by each, at the ends of their ranges: read at a wrong size, what follows it shifts
EVERY_TYPE = ("material", [("char", "a"), ("uchar", "b"), ("short", "c"), ("ushort", "d"), ("int", "e"), ("uint", "f"),
                           ("float", "g"), ("double", "h"), ("list", "uchar", "float", "i"), ("list", "ushort", "double", "j"),
                           ("list", "uint", "char", "k"), ("list", "char", "uint16", "l"), ("list", "short", "int32", "m"),
                           ("list", "int", "uint8", "n")],
              [[-128, 255, -32768, 65535, -2 ** 31, 2 ** 32 - 1, 0.5, 1e300, [0.25, -1.5], [-1e-300], [-128, 127, 0],
                [65535], [-2 ** 31, 2 ** 31 - 1], [255, 0, 7]],
               [0, 0, 0, 0, 0, 0, 0.0, 0.0, [], [], [], [], [], []]])


def face_with(properties, lists):
    """The faces as an element of the given properties, the polygon list among them at `lists`'
    None; lists gives each other property's value for every row."""
    rows = [[face if value is None else value for value in lists] for face in BY_NAME_FACES]
    return ("face", properties, rows)


def renamed(element, name):
    return (name,) + tuple(element[1:])


# the comment every header this library writes holds
MARKED = "orbyte stand-in"


def strips_of(rows, count_type="int", index_type="int"):
    """A tristrips element of the rows, each one list of indices."""
    return ("tristrips", [("list", count_type, index_type, "vertex_indices")], [[row] for row in rows])


class PlyReadByName(support.HandleAccounting):
    """The points are the element named vertex and the faces the element named face, wherever
    they stand; failing the name, the points are the one element with properties x, y and z,
    and in a file this library wrote (its mark in the header) the faces the one other element
    with a list of integers. A face's polygon is its list
    named vertex_indices or vertex_index, else its first list of an integer type. Everything
    else is passed over by its declared layout, in text and in either byte order, and a
    header's words are parted by any run of blanks. Every file this library writes opens as
    it was saved."""

    FORMATS = ("ascii", "binary_little_endian", "binary_big_endian")

    # (label, elements, blank between a header line's words[, MARKED: the header has this library's mark])
    LEGAL = [
        ("an element of one uchar before vertex", [("material", [("uchar", "index")], [[1]]), VERTEX, FACE], " "),
        ("an element of every type before vertex", [EVERY_TYPE, VERTEX, FACE], " "),
        ("face before vertex", [FACE, VERTEX], " "),
        ("face before vertex, an element of every type between", [FACE, EVERY_TYPE, VERTEX], "\t"),
        ("a float list before vertex_indices",
         [VERTEX, face_with([("list", "uchar", "float", "texcoord"), ("list", "uchar", "int", "vertex_indices")],
                            [[0.0, 0.0, 1.0, 0.0, 0.0, 1.0], None])], " "),
        ("vertex_index names the polygon", [VERTEX, face_with([("list", "uchar", "uint", "vertex_index")], [None])], " "),
        ("the named list after another integer list",
         [VERTEX, face_with([("list", "uchar", "int", "edges"), ("uchar", "flags"), ("list", "ushort", "int", "vertex_indices")],
                            [[3, 2, 1, 0], 200, None])], " "),
        ("else the first integer list, whatever its name",
         [VERTEX, face_with([("list", "uchar", "double", "weights"), ("list", "ushort", "uint16", "corners"),
                             ("list", "uchar", "int", "more")], [[0.5, 2.5], None, [3, 3, 3]])], " "),
        ("properties and lists of every type among x, y, z",
         [("vertex", [("uchar", "red"), ("float", "x"), ("list", "uchar", "double", "extra"), ("double", "y"),
                      ("short", "flags"), ("list", "int", "float", "weights"), ("int", "z"), ("uint", "id")],
           [[255, p[0], [1e300, -2.5], p[1], -32768, [0.75] * k, int(p[2]), 2 ** 32 - 1 - k]
            for k, p in enumerate(BY_NAME_POINTS)]), FACE], " "),
        ("lists after the faces are no polygons",
         [VERTEX, FACE, ("edge", [("int", "vertex1"), ("int", "vertex2")], [[0, 3], [3, 2]]),
          ("strip", [("list", "int", "int", "vertex_indices")], [[[3, 2, 1, 0, -1, 1, 2, 3]]])], " "),
        ("tab-separated header words", [VERTEX, FACE], "\t"),
        ("runs of blanks", [EVERY_TYPE, FACE, VERTEX], " \t  \t"),
        ("no faces: an empty face element without a list", [VERTEX, ("face", [("uchar", "flags")], [])], " "),
        ("no faces: no element named face, none with a list of integers",
         [VERTEX, ("edge", [("int", "vertex1"), ("int", "vertex2")], [[0, 3]]),
          ("texcoords", [("list", "uchar", "float", "uv")], [[[0.5, 0.5]]])], " "),
        ("the points under another name", [renamed(VERTEX, "point"), FACE], " "),
        ("the faces under another name", [VERTEX, renamed(FACE, "facet")], " ", MARKED),
        ("both under other names, the faces first, an element of every type between",
         [renamed(FACE, "facet"), EVERY_TYPE[:1] + (EVERY_TYPE[1][:8],) + ([row[:8] for row in EVERY_TYPE[2]],),
          renamed(VERTEX, "point")], " ", MARKED),
        ("another name, vertex_index after another integer list",
         [VERTEX, renamed(face_with([("list", "uchar", "int", "edges"), ("list", "uchar", "uint", "vertex_index")],
                                    [[3, 2, 1, 0], None]), "facet")], " ", MARKED),
        ("another name, else its first integer list",
         [VERTEX, renamed(face_with([("list", "uchar", "double", "weights"), ("list", "ushort", "uint16", "corners"),
                                     ("list", "uchar", "int", "more")], [[0.5, 2.5], None, [3, 3, 3]]), "facet")], " ", MARKED),
        ("the points' own integer list makes them no faces, nor do lists of floats",
         [("point", XYZ + [("list", "uchar", "int", "ids")], [list(p) + [[k, k]] for k, p in enumerate(BY_NAME_POINTS)]),
          ("texcoords", [("list", "uchar", "float", "uv")], [[[0.5, 0.5]]]), renamed(FACE, "facet")], " ", MARKED),
        ("coordinates in lists make no points",
         [("normals", [("list", "uchar", "float", "x"), ("float", "y"), ("float", "z")], [[[1.0], 0.0, 0.0]]),
          renamed(VERTEX, "point"), FACE], " "),
    ]

    def test_legal_files_open_with_their_geometry(self):
        for label, elements, blank, *marked in self.LEGAL:
            for fmt in self.FORMATS:
                with self.subTest(label, format=fmt):
                    data = ply_of(fmt, elements, blank, comments=marked)
                    peer = peer_ply(data)  # the fixture is sound
                    self.assertEqual([len(peer[name]) for name, _, _ in elements], [len(rows) for _, _, rows in elements])
                    self.assertEqual(str(F.detect(io.BytesIO(data), None)), "PLY")
                    if label.startswith("no faces"):
                        # points without faces are a point cloud
                        scene = orbyte.Scene()
                        scene.open(io.BytesIO(data))
                        self.assertEqual([(n.name, cloud_of(n)) for n in scene.root_node.child_nodes], [("", BY_NAME_POINTS)])
                        del scene
                    else:
                        self.assertEqual(opened(data), [("", (BY_NAME_POINTS, BY_NAME_FACES))])

    def test_files_without_a_mesh_under_its_names(self):
        float_faces = [("list", "uchar", "float", "vertex_indices"), ("list", "uchar", "double", "texcoord")]
        cases = [
            ("no element with x, y and z", [("point", XYZ[:2], [[0.0, 0.0]]), ("facet", [], [])],
             "PLY: no element is named 'vertex' or has the properties x, y and z, the element of the points "
             "(the header declares 'point', 'facet')"),
            ("no element", [], "PLY: no element is named 'vertex' or has the properties x, y and z, the element of the "
             "points (the header declares no element)"),
            ("two elements could be the points", [renamed(VERTEX, "point"), FACE, ("sample", XYZ, [[1.0, 2.0, 3.0]])],
             "PLY: no element is named 'vertex', and more than one has the properties x, y and z: 'point', 'sample' "
             "could each be the points"),
            ("two elements could be the faces",
             [VERTEX, ("strip", [("list", "int", "int", "vertex_indices")], [[[3, 2, 1, 0]]]), renamed(FACE, "facet")],
             "PLY: no element is named 'face', and more than one has a list of integers: 'strip', 'facet' could each "
             "be the faces", MARKED),
            ("a strip naming a point the file lacks", [VERTEX, strips_of([[0, 1, 2, -1, 3, 2, 9]])],
             "PLY: a strip of the element 'tristrips' refers to the missing point 9"),
            ("a strip naming -2", [VERTEX, FACE, strips_of([[0, 1, -2]])],
             "PLY: a strip of the element 'tristrips' refers to the missing point -2"),
            ("strips without an integer list",
             [VERTEX, ("tristrips", [("list", "uchar", "float", "vertex_indices")], [[[0.0, 1.0, 2.0]]])],
             "PLY: the element 'tristrips' has 1 rows and no list of an integer type to read their corners from"),
            ("a face with float lists only", [VERTEX, face_with(float_faces, [None, [0.5]])],
             "PLY: the element 'face' has 2 rows and no list of an integer type to read their corners from"),
            ("a scalar vertex_indices and a float list",
             [VERTEX, face_with([("uint", "vertex_indices"), ("list", "uchar", "float", "s")], [7, None])],
             "PLY: the element 'face' has 2 rows and no list of an integer type to read their corners from"),
            ("a face without a list", [VERTEX, face_with([("uchar", "flags")], [5])],
             "PLY: the element 'face' has 2 rows and no list of an integer type to read their corners from"),
            ("a second vertex element", [VERTEX, FACE, VERTEX],
             "PLY header line 9 declares a second element 'vertex': 'element vertex 4'"),
            ("a second face element", [FACE, VERTEX, FACE],
             "PLY header line 9 declares a second element 'face': 'element face 2'"),
        ]
        for label, elements, text, *marked in cases:
            for fmt in self.FORMATS:
                with self.subTest(label, format=fmt):
                    data = ply_of(fmt, elements, comments=marked)
                    peer_ply(data)  # the fixture is sound
                    with self.assertRaises(RuntimeError) as caught:
                        opened(data)
                    self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): " + text)

    def test_a_save_that_would_hide_its_faces_is_refused(self):
        scene = orbyte.Scene()
        scene.root_node.create_child_node("t", mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        named_vertex = "PLY: the face element is named 'vertex', the name readers take the points from; the faces need a name of their own"
        named_face = "PLY: the vertex element is named 'face', the name readers take the faces from; the points need a name of their own"
        cases = [
            # (vertex element, face element, point cloud, message)
            ("vertex", "vertex", False, named_vertex),
            ("point", "vertex", False, named_vertex),
            ("vertex", "vertex", True, named_vertex),
            ("face", "facet", False, named_face),
            ("face", "facet", True, named_face),
            ("mesh", "mesh", False, "PLY: the vertex and face elements are both named 'mesh'; a reader cannot tell the "
             "faces from the points under one name"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "kept.ply")
            with open(path, "wb") as stream:
                stream.write(b"old")
            for vertex, face, point_cloud, text in cases:
                for content in (orbyte.FileContentType.ASCII, orbyte.FileContentType.BINARY):
                    with self.subTest(vertex=vertex, face=face, point_cloud=point_cloud, content=str(content)):
                        options = f.PlySaveOptions(content)
                        options.vertex_element, options.face_element, options.point_cloud = vertex, face, point_cloud
                        target = io.BytesIO()
                        for save in (lambda: scene.save(target, options), lambda: scene.save(path, options),
                                     lambda: F.PLY.encode(scene.root_node.child_nodes[0].entity, target, options)):
                            with self.assertRaises(RuntimeError) as caught:
                                save()
                            self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ExportException): " + text)
                        self.assertEqual(target.getvalue(), b"")
                        with open(path, "rb") as stream:
                            self.assertEqual(stream.read(), b"old")
                        self.assertEqual(os.listdir(folder), ["kept.ply"])
                        del options

    def test_every_save_of_the_options_opens_as_saved(self):
        o = orbyte
        # normals and UVs on every corner; a polygon past 255 corners, counted by int
        meshes = [("a cube with seams", hard_cube()), ("a wide ring", mesh_of("r", ring(300), [list(range(300)), [0, 1, 2]]))]
        for label, mesh in meshes:
            expected = in_single(corners_of(mesh))
            points = [(p.x, p.y, p.z) for p in mesh.control_points]
            for vertex in ("vertex", "points"):
                for face in ("face", "facet"):
                    for prop in ("vertex_indices", "corners"):
                        for point_cloud in (False, True):
                            for flip in (False, True):
                                for content in (o.FileContentType.ASCII, o.FileContentType.BINARY):
                                    with self.subTest(label, vertex=vertex, face=face, property=prop, point_cloud=point_cloud,
                                                      flip=flip, content=str(content)):
                                        options = f.PlySaveOptions(content)
                                        options.vertex_element, options.face_element, options.face_property = vertex, face, prop
                                        options.point_cloud, options.flip_coordinate = point_cloud, flip
                                        load = f.PlyLoadOptions()
                                        load.flip_coordinate_system = flip
                                        again = F.PLY.decode(io.BytesIO(ply_encoded(mesh, options)), load)
                                        if point_cloud:
                                            again = o.entities.PointCloud._cast_to(again).value
                                            self.assertEqual([(p.x, p.y, p.z) for p in again.control_points], points)
                                        else:
                                            again = o.entities.Mesh._cast_to(again).value
                                            self.assertEqual(in_single(corners_of(again)), expected)
                                        del options, load, again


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


class PlyShortFaces(support.HandleAccounting):
    """A face of fewer than three corners (a list of 2, 1 or 0 items) is passed over in every
    encoding, its corners read past, so that what opens saves in every format."""

    FACES = [[0, 1], [0, 1, 2], [3], [], [0, 2, 3, 1], [2, 9]]  # the last names a point the file lacks
    KEPT = [[0, 1, 2], [0, 2, 3, 1]]

    def test_short_faces_are_passed_over(self):
        for count_type, index_type in (("uchar", "int"), ("int", "uint16")):
            for fmt in PlyReadByName.FORMATS:
                with self.subTest(counts=(count_type, index_type), format=fmt):
                    # a uchar after each face's list: a short face read at a wrong length shifts it
                    data = ply_file(fmt, ("float", "float", "float"), count_type, index_type, BY_NAME_POINTS, self.FACES)
                    self.assertEqual([row[0] for row in peer_ply(data)["face"]], self.FACES)  # the fixture is sound
                    self.assertEqual(opened(data), [("", (BY_NAME_POINTS, self.KEPT))])
                    scene = orbyte.Scene()
                    scene.open(io.BytesIO(data))
                    for how in (F.PLY, f.PlySaveOptions(orbyte.FileContentType.BINARY), F.WAVEFRONT_OBJ, F.STLASCII):
                        self.assertTrue(saved(scene, how))
                    del scene

    def test_the_kept_faces_keep_their_corners_attributes(self):
        normals = [(0.0, 0.0, 1.0), (0.0, 0.6, 0.8), (0.8, 0.0, 0.6), (1.0, 0.0, 0.0)]
        uvs = [(0.0, 0.0), (0.25, 0.0), (0.25, 0.75), (0.0, 0.75)]
        vertex = ("vertex", XYZ + [("float", "nx"), ("float", "ny"), ("float", "nz"), ("float", "s"), ("float", "t")],
                  [list(p) + list(n) + list(t) for p, n, t in zip(BY_NAME_POINTS, normals, uvs)])
        face = ("face", [("list", "uchar", "int", "vertex_indices")], [[polygon] for polygon in self.FACES])
        expected = [(BY_NAME_POINTS[v], uvs[v], tuple(map(f32, normals[v]))) for polygon in self.KEPT for v in polygon]
        for fmt in PlyReadByName.FORMATS:
            with self.subTest(format=fmt):
                data = ply_of(fmt, [vertex, face])
                peer_ply(data)  # the fixture is sound
                mesh = orbyte.entities.Mesh._cast_to(F.PLY.decode(io.BytesIO(data))).value
                self.assertEqual(in_single(corners_of(mesh)), expected)
                del mesh


def f32(value):
    """What single precision holds of a value."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def is_single(value):
    """Whether single precision holds the value exactly (a value past its range it does not)."""
    try:
        return f32(value) == value
    except OverflowError:
        return False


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


def opened_geometry(data):
    """The one geometry a scene opened from the bytes holds: a Mesh or a PointCloud."""
    e = orbyte.entities
    scene = orbyte.Scene()
    scene.open(io.BytesIO(data))
    nodes = scene.root_node.child_nodes
    if len(nodes) != 1:
        raise AssertionError("%d nodes" % len(nodes))
    entity = nodes[0].entity
    mesh = e.Mesh._cast_as(entity).value
    return mesh if mesh is not None else e.PointCloud._cast_to(entity).value


# a ladder of 8 rungs far from the origin, a quarter apart: point 2i its top at column i,
# point 2i + 1 its bottom, so that a strip of the points in their order climbs it, every
# triangle facing +z with the area of half a square
STEP = 0.25
LADDER = [(100000.0 + STEP * (i // 2), -200000.0 + STEP * (1 - i % 2), 30000.0) for i in range(16)]


def area_and_facing(points, triangle):
    """(the square of the triangle's doubled area, the sign of its normal's z) in exact arithmetic."""
    a, b, c = ([Fraction(v) for v in points[i]] for i in triangle)
    u, v = [q - p for p, q in zip(a, b)], [q - p for p, q in zip(a, c)]
    n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
    return sum(x * x for x in n), (n[2] > 0) - (n[2] < 0)


class PlyTriangleStrips(support.HandleAccounting):
    """A tristrips element opens as the triangles its strips make: -1 begins a new strip, every
    other triangle turned so that all face the way the first does, a triangle with a repeated
    corner (strips joined) passed over; after the faces of a face element beside it."""

    # (label, the strips' rows, faces beside them, how many triangles)
    ROWS = [
        ("four items: two triangles", [[0, 1, 2, 3]], None, 2),
        ("an odd length", [list(range(7))], None, 5),
        ("restarts, an odd strip after an even one", [[0, 1, 2, 3, -1, 4, 5, 6, 7, 8]], None, 5),
        ("restarts twice in a row, at the end, and a strip of two items",
         [[0, 1, 2, -1, -1, 4, 5, -1, 6, 7, 8, 9, -1]], None, 3),
        ("one strip a row", [[0, 1, 2, 3], list(range(4, 12))], None, 8),
        ("strips joined by repeated items", [[0, 1, 2, 3, 3, 4, 4, 5, 6, 7]], None, 4),
        ("an empty row and rows too short for a triangle", [[], [0, 1], [-1], [2, 3, 4]], None, 1),
        ("after the faces of a face element", [[2, 3, 4, 5]], [[0, 1, 2], [12, 13, 15, 14]], 2),
    ]

    def test_strips_open_as_their_triangles(self):
        for label, rows, faces, count in self.ROWS:
            for count_type, index_type in (("int", "int"), ("uchar", "short")):
                for fmt in PlyReadByName.FORMATS:
                    with self.subTest(label, types=(count_type, index_type), format=fmt):
                        elements = [("vertex", XYZ, [list(p) for p in LADDER]), strips_of(rows, count_type, index_type)]
                        if faces is not None:
                            elements.insert(1, ("face", [("list", "uchar", "int", "vertex_indices")], [[f] for f in faces]))
                        data = ply_of(fmt, elements)
                        peer = peer_ply(data)
                        expected = [tuple(f) for f in faces or []] + peer_strips(peer["tristrips"])
                        mesh = opened_geometry(data)
                        self.assertEqual([(p.x, p.y, p.z) for p in mesh.control_points], LADDER)
                        polygons = [tuple(polygon) for polygon in mesh.polygons]
                        self.assertEqual(polygons, expected)
                        triangles = polygons[len(faces or []):]
                        self.assertEqual(len(triangles), count)
                        # each the half square of the ladder, facing +z as the first does
                        half = (STEP * STEP) ** 2
                        self.assertEqual([area_and_facing(LADDER, t) for t in triangles], [(half, 1)] * count)
        # the strip of four items is the square, not the bow tie of one polygon
        data = ply_of("ascii", [("vertex", XYZ, [[0, 0, 0], [1, 0, 0], [0, 1, 0], [1, 1, 0]]), strips_of([[0, 1, 2, 3]])])
        self.assertEqual([list(p) for p in opened_geometry(data).polygons], [[0, 1, 2], [2, 1, 3]])

    def test_strips_of_a_seeded_grid_far_from_the_origin(self):
        import random
        chance = random.Random(75)
        for fmt in PlyReadByName.FORMATS:
            with self.subTest(format=fmt):
                # a grid of columns x rows points at a scale and place of its own, one strip a row
                # of quads, restarted by -1 or a new row; each triangle half a cell, facing +z
                columns, rows = chance.randint(2, 9), chance.randint(2, 6)
                scale = 2.0 ** chance.randint(-20, 20)
                origin = [chance.randint(-10 ** 6, 10 ** 6) * scale for _ in range(3)]
                points = [(origin[0] + scale * c, origin[1] + scale * r, origin[2]) for r in range(rows) for c in range(columns)]
                strips = []
                for r in range(rows - 1):
                    strip = []
                    for c in range(columns):
                        strip += [(r + 1) * columns + c, r * columns + c]
                    strips.append(strip)
                joined_rows = [sum(([-1] + s for s in strips[1:]), strips[0])] if chance.random() < 0.5 else strips
                mesh = opened_geometry(ply_of(fmt, [("vertex", [("double", "x"), ("double", "y"), ("double", "z")],
                                                     [list(p) for p in points]), strips_of(joined_rows)]))
                triangles = [tuple(polygon) for polygon in mesh.polygons]
                self.assertEqual(len(triangles), 2 * (columns - 1) * (rows - 1))
                half = (scale * scale) ** 2
                self.assertEqual([area_and_facing(points, t) for t in triangles], [(half, 1)] * len(triangles))
                # every inner edge of the grid is shared by two triangles that run it opposite ways
                edges = {}
                for t in triangles:
                    for k in range(3):
                        edges[(t[k], t[(k + 1) % 3])] = edges.get((t[k], t[(k + 1) % 3]), 0) + 1
                self.assertTrue(all(count == 1 for count in edges.values()))
                self.assertEqual(sum(1 for a, b in edges if (b, a) in edges), 2 * (3 * (columns - 1) * (rows - 1)
                                                                                   - (columns - 1) - (rows - 1)))


class PlyFacesOfOneSize(support.HandleAccounting):
    """Faces all of one size (and strips' triangles after triangles) are held by the mesh as
    their corners: seeded layouts of faces of one size, a face of another size at any row,
    faces too short to keep among them, strips before or after them, and a corner naming a
    missing point in a face or a strip, each opening as a strict peer reads it, refused
    naming what gave the missing point, the polygons live as any mesh's."""

    def layout(self, chance):
        """(the face rows, the strips' rows, whether the strips come first, a missing point's
        place: None, "face" or "strip")."""
        points = len(LADDER)
        size = chance.choice([3, 3, 4, 5])
        faces = [[chance.randrange(points) for _ in range(size)] for _ in range(chance.randrange(0, 40))]
        how = chance.randrange(4)
        if how == 1 and faces:
            # a face of another size at any row, the first included
            other = chance.choice([s for s in (3, 4, 6) if s != size])
            faces.insert(chance.randrange(len(faces) + 1), [chance.randrange(points) for _ in range(other)])
        elif how == 2:
            # faces too short to keep, passed over wherever they are
            for _ in range(3):
                faces.insert(chance.randrange(len(faces) + 1), [chance.randrange(points) for _ in range(chance.randrange(3))])
        strips = []
        if chance.random() < 0.6:
            strips = [[chance.randrange(points) for _ in range(chance.randrange(2, 12))] for _ in range(chance.randrange(1, 4))]
        first = chance.random() < 0.3
        missing = chance.choice([None, None, "face", "strip"])
        if missing == "face" and not any(len(f) >= 3 for f in faces):
            missing = None
        if missing == "strip" and not strips:
            missing = None
        return faces, strips, first, missing

    def test_seeded_layouts_open_as_a_peer_reads_them(self):
        import random
        chance = random.Random(8128)
        for case in range(60):
            faces, strips, first, missing = self.layout(chance)
            if missing == "face":
                kept = [f for f in faces if len(f) >= 3]
                chance.choice(kept)[chance.randrange(3)] = len(LADDER) + chance.randrange(3)
            elif missing == "strip":
                strip = chance.choice(strips)
                strip[chance.randrange(len(strip))] = len(LADDER) + chance.randrange(3)
            fmt = PlyReadByName.FORMATS[case % 3]
            with self.subTest(case=case, format=fmt, faces=len(faces), strips=len(strips), first=first, missing=missing):
                elements = [("vertex", XYZ, [list(p) for p in LADDER]),
                            ("face", [("list", "uchar", "int", "vertex_indices")], [[f] for f in faces])]
                if strips:
                    elements.insert(1 if first else 2, strips_of(strips))
                data = ply_of(fmt, elements)
                peer = peer_ply(data)
                expected = [tuple(f) for (f,) in peer["face"] if len(f) >= 3] + (peer_strips(peer["tristrips"]) if strips else [])
                bad = [i for polygon in expected for i in polygon if i >= len(LADDER)]
                if bad:
                    # the first missing point in the polygons' order: the faces', then the strips'
                    faulty = next(p for p in range(len(expected)) if any(i >= len(LADDER) for i in expected[p]))
                    face_count = sum(1 for (f,) in peer["face"] if len(f) >= 3)
                    words = "a polygon refers" if faulty < face_count else "a strip of the element 'tristrips' refers"
                    with self.assertRaises(RuntimeError) as caught:
                        opened_geometry(data)
                    self.assertIn("PLY: %s to the missing point %d" % (words, bad[0]), str(caught.exception))
                    continue
                if not expected:
                    continue
                mesh = opened_geometry(data)
                self.assertEqual([tuple(p) for p in mesh.polygons], expected)
                self.assertEqual([mesh.get_polygon_size(p) for p in range(len(expected))], [len(p) for p in expected])
                # live: the same array twice, a change through it the mesh's
                last = len(expected) - 1
                self.assertTrue(mesh.polygons[last] == mesh.polygons[last])
                mesh.polygons[last][0] = 15
                self.assertEqual(list(mesh.polygons[last]), [15] + list(expected[last][1:]))


class PlyOnlyFacesAreFaces(support.HandleAccounting):
    """Only the element named face gives polygons (and tristrips triangles): any other element
    of lists, a cloud's selection of points or a mesh's edges, is passed over, and the points
    without faces are a point cloud. A file this library wrote, its mark in the header, holds
    its faces under whatever name its options gave."""

    POINT_LIST = ("point_list", [("list", "uchar", "uint", "point_indices")], [[[0, 1, 2]]])
    # (label, elements, comments, the faces; None: a point cloud)
    ROWS = [
        ("a cloud's list of points", [VERTEX, POINT_LIST], (), None),
        ("a list of points past the points", [VERTEX, POINT_LIST[:2] + ([[[0, 7, 99]]],)], (), None),
        ("a list before the points", [POINT_LIST, VERTEX], (), None),
        ("a mesh's edges beside its faces",
         [VERTEX, ("edges", [("list", "uchar", "int", "vertex_indices")], [[[0, 1, 2, 3]], [[3, 2]]]), FACE], (), BY_NAME_FACES),
        ("faces under another name, in a file of another writer", [VERTEX, renamed(FACE, "facet")], (), None),
        ("faces under another name, in a file of this library", [VERTEX, renamed(FACE, "facet")], (MARKED,), BY_NAME_FACES),
        ("strips are no faces of this library either", [VERTEX, strips_of([[0, 1, 2, 3]])], (MARKED,), [[0, 1, 2], [2, 1, 3]]),
    ]

    def test_other_lists_are_passed_over(self):
        for label, elements, comments, faces in self.ROWS:
            for fmt in PlyReadByName.FORMATS:
                with self.subTest(label, format=fmt):
                    data = ply_of(fmt, elements, comments=comments)
                    peer_ply(data)  # the fixture is sound
                    geometry = opened_geometry(data)
                    self.assertEqual([(p.x, p.y, p.z) for p in geometry.control_points], BY_NAME_POINTS)
                    if faces is None:
                        self.assertEqual(type(geometry).__name__, "PointCloud")
                    else:
                        self.assertEqual([list(p) for p in geometry.polygons], faces)


class PlyFaceRows(support.HandleAccounting):
    """What the face rows give their polygons: a texcoord list of two floats a corner opens as
    texture coordinates per corner (one item each, apart from any the vertices give), a colour
    (red, green, blue, alpha, uchar or float) as one a polygon; a PLY save writes each corner's
    as it writes a vertex's, so that they survive it. Vertex colours under the names diffuse_red
    ... and r, g, b are colours."""

    FACES = [[0, 1, 2], [0, 3, 1]]
    UVS = [[(0.0, 0.125), (0.5, 0.25), (1.0, 0.875)], [(0.25, 0.75), (0.375, 0.0), (0.5, 0.5)]]   # exact in single

    def fixture(self, fmt, colour_types, colours, vertex_uvs=False):
        """The four points (with their own s, t where asked) and two faces with texcoord lists
        and, where colour_types is given, colours of those types."""
        vertex = XYZ + ([("float", "s"), ("float", "t")] if vertex_uvs else [])
        points = [list(p) + ([0.5, 0.5] if vertex_uvs else []) for p in BY_NAME_POINTS]
        properties = [("list", "uchar", "int", "vertex_indices"), ("list", "uchar", "float", "texcoord")]
        properties += [(t, n) for t, n in zip(colour_types, ("red", "green", "blue", "alpha"))]
        rows = [[face, [v for uv in uvs for v in uv]] + list(colour)
                for face, uvs, colour in zip(self.FACES, self.UVS, colours)]
        return ply_of(fmt, [("vertex", vertex, points), ("face", properties, rows)])

    def test_corner_texture_coordinates_and_face_colours(self):
        e = orbyte.entities
        M, R, T = e.MappingMode, e.ReferenceMode, e.VertexElementType
        # (label, colour types, the rows' colours, the colours read (0 to 1), whether the vertices have UVs too)
        rows = [
            ("uchar colours with alpha", ["uchar"] * 4, [[255, 0, 51, 255], [0, 102, 255, 0]],
             [(1.0, 0.0, 0.2, 1.0), (0.0, 0.4, 1.0, 0.0)], False),
            ("float colours, no alpha", ["float"] * 3, [[0.25, 0.5, 1.0], [1.0, 0.0, 0.75]],
             [(0.25, 0.5, 1.0, 1.0), (1.0, 0.0, 0.75, 1.0)], False),
            ("no colour; the vertices' UVs beside the corners'", [], [[], []], None, True),
        ]
        for label, types, colours, read, vertex_uvs in rows:
            for fmt in PlyReadByName.FORMATS:
                with self.subTest(label, format=fmt):
                    data = self.fixture(fmt, types, colours, vertex_uvs)
                    peer = peer_face_rows(peer_ply(data))
                    self.assertEqual([uvs for _, uvs, _ in peer], self.UVS)   # the fixture is sound
                    mesh = opened_geometry(data)
                    self.assertEqual([list(p) for p in mesh.polygons], self.FACES)
                    uv = mesh.get_element(T.UV)
                    self.assertEqual((uv.mapping_mode, uv.reference_mode), (M.POLYGON_VERTEX, R.DIRECT))
                    self.assertEqual(corner_items(mesh, T.UV), self.UVS)
                    colour = mesh.get_element(T.VERTEX_COLOR)
                    if read is None:
                        self.assertIsNone(colour)
                    else:
                        self.assertEqual((colour.mapping_mode, colour.reference_mode), (M.POLYGON, R.DIRECT))
                        self.assertEqual(corner_items(mesh, T.VERTEX_COLOR), [[c] * 3 for c in read])
                    # saved as PLY, each corner's vertex carries them, and they open again
                    scene = orbyte.Scene()
                    scene.root_node.create_child_node("m", mesh)
                    for content in (orbyte.FileContentType.ASCII, orbyte.FileContentType.BINARY):
                        again = saved(scene, f.PlySaveOptions(content))
                        peer = peer_ply(again)
                        self.assertEqual([[uv for _, uv, _ in in_single(peer_corners(peer))[3 * p:3 * p + 3]] for p in range(2)],
                                         self.UVS)
                        if read is not None:
                            by_vertex = peer_colours(peer)
                            self.assertEqual([[by_vertex[v] for v in face] for (face,) in peer["face"]],
                                             [[tuple(round(255 * x) for x in c)] * 3 for c in read])
                        reopened = opened_geometry(again)
                        self.assertEqual(corner_items(reopened, T.UV), self.UVS)
                        if read is not None:
                            self.assertEqual(corner_items(reopened, T.VERTEX_COLOR),
                                             [[tuple(round(255 * x) / 255 for x in c)] * 3 for c in read])
                    del scene, mesh

    def test_texcoord_lists_of_another_length_are_refused(self):
        data = ply_of("ascii", [VERTEX, ("face", [("list", "uchar", "int", "vertex_indices"), ("list", "uchar", "float", "texcoord")],
                                         [[[0, 1, 2], [0.0] * 6], [[0, 3, 1], [0.0] * 4]])])
        with self.assertRaises(RuntimeError) as caught:
            opened(data)
        self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): PLY line 16: row 1 (counted from 0) "
                         "of the element 'face' gives the list 'texcoord' 4 values for its 3 corners, where a corner takes two")

    def test_vertex_colours_under_other_names(self):
        e = orbyte.entities
        colours = [[255, 0, 0], [0, 255, 0], [0, 0, 255], [51, 102, 153]]
        # (label, the names, the type, the values written)
        rows = [
            ("diffuse_red, diffuse_green, diffuse_blue", ("diffuse_red", "diffuse_green", "diffuse_blue"), "uchar", colours),
            ("r, g, b", ("r", "g", "b"), "uchar", colours),
            ("r, g, b as floats", ("r", "g", "b"), "float", [[c / 255 for c in row] for row in colours]),
        ]
        expected = [tuple(c / 255 for c in row) + (1.0,) for row in colours]
        for label, names, kind, values in rows:
            vertex = XYZ + [("float", n) for n in ("nx", "ny", "nz")] + [(kind, n) for n in names]
            points = [list(p) + [0.0, 0.0, 1.0] + v for p, v in zip(BY_NAME_POINTS, values)]
            for faces in ([], [FACE]):
                for fmt in PlyReadByName.FORMATS:
                    with self.subTest(label, cloud=not faces, format=fmt):
                        geometry = opened_geometry(ply_of(fmt, [("vertex", vertex, points)] + faces))
                        # a text float keeps the double written, a binary one is single precision
                        single = kind == "float" and fmt != "ascii"
                        self.assertEqual(point_colours(geometry), (e.MappingMode.CONTROL_POINT,
                                                                   [tuple(map(f32, c)) if single else c for c in expected]))
                        self.assertIsNotNone(geometry.get_element(e.VertexElementType.NORMAL))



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

def compiled_ahead_of_time():
    """Whether the staged assembly was compiled ahead of time (the build's default)."""
    cache = os.path.join(os.path.dirname(support.STAGE), "CMakeCache.txt")
    with open(cache) as f:
        return not any(line.strip() in ("ORBYTE_READY_TO_RUN:BOOL=OFF", "ORBYTE_READY_TO_RUN:BOOL=0") for line in f)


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
        if not compiled_ahead_of_time():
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
    values, which it compiled there, are ready). The runtime's count of what it compiled, with
    tiering off so that nothing is compiled again in the background."""

    CHILD = r"""
import ctypes, json, struct, sys
sys.path.insert(0, %r)
import zorvik.orbyte as orbyte
import support
probe = support.Probe()
# the threads waited for first, or left to the open
started = probe.function("WarmupWait", ctypes.c_int)() if WAIT_FIRST else None
compiled = probe.function("CompiledMethods", ctypes.c_longlong)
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
        if compiled_ahead_of_time():
            self.assertEqual(compiled, 0)


if __name__ == "__main__":
    unittest.main()
