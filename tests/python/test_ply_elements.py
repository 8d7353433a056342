"""PLY elements against what other programs read and write: PLY read by the names of its
elements and lists, short faces passed over, triangle strips, faces all of one size held as
their corners, only the element named face giving polygons, and what the face rows' lists
give their polygons."""
import io
import os
import tempfile
import unittest

import support
from fractions import Fraction

from ply_stl_peers import TRIANGLE, peer_colours, peer_face_rows, peer_ply, peer_strips, ply_of
from scene_files import cloud_of, corner_items, mesh_of, opened, ply_encoded, point_colours, saved
import ply_support
from ply_support import (BY_NAME_FACES, BY_NAME_POINTS, corners_of, f32, hard_cube, in_single, peer_corners, ply_file,
                         ring)

orbyte = None


def setUpModule():
    global orbyte, F, f, u
    ply_support.set_up()
    orbyte, F, f, u = ply_support.orbyte, ply_support.F, ply_support.f, ply_support.u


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



if __name__ == "__main__":
    unittest.main()
