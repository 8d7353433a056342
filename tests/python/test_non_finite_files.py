"""Numbers that are not finite in the geometry formats: every reader (OBJ, PLY in each
encoding, STL text and binary) refuses a coordinate, normal or texture coordinate it keeps that
is not finite in the precision its file declares, naming its line or its row, and passes over
one it does not keep; no writer writes one: the save is refused, naming the node, before any
file is touched."""
import io
import math
import os
import struct
import tempfile
import unittest

import support
from ply_stl_peers import ply_of
from scene_files import attributed, binary_stl, corner_items, files_of, geometry_of, joined, mesh_of, point, saved

orbyte = None

IMPORT = "Proxy error(Zorvik.Orbyte.ImportException): "
EXPORT = "Proxy error(Zorvik.Orbyte.ExportException): "
NAN, INF = float("nan"), float("inf")


def setUpModule():
    global orbyte, F, f, e
    orbyte = joined()
    F, f, e = orbyte.FileFormat, orbyte.formats, orbyte.entities


# three points and a face after the line under test, the fourth of the file
OBJ_HEAD = "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
OBJ_TAIL = "\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n"

# a vertex element of coordinates, normals, texture coordinates and a value that is none of them,
# each row on its line: the header takes 15 lines, row r is line 16 + r of the text
PLY_VERTEX = [("float", "x"), ("float", "y"), ("float", "z"), ("float", "nx"), ("float", "ny"), ("float", "nz"),
              ("double", "s"), ("double", "t"), ("float", "quality")]
PLY_ROWS = [[0, 0, 0, 0, 0, 1, 0, 0, 1], [1, 0, 0, 0, 0, 1, 1, 0, 1], [0, 1, 0, 0, 0, 1, 0, 1, 1]]
PLY_FACE = ("face", [("list", "uchar", "int", "vertex_indices")], [[[0, 1, 2]]])


def ply_text(row, column, word):
    """The text PLY with one value of the vertex rows given as its word."""
    lines = ply_of("ascii", [("vertex", PLY_VERTEX, PLY_ROWS), PLY_FACE]).decode().split("\n")
    end = lines.index("end_header")
    words = lines[end + 1 + row].split(" ")
    words[column] = word
    lines[end + 1 + row] = " ".join(words)
    return "\n".join(lines).encode()


def ply_binary(fmt, row, column, value):
    rows = [list(r) for r in PLY_ROWS]
    rows[row][column] = value
    return ply_of(fmt, [("vertex", PLY_VERTEX, rows), PLY_FACE])


def stl_text(word):
    """A solid of one facet, its third vertex (line 6) beginning with the word."""
    return ("solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex %s 1 0\nendloop\nendfacet\n"
            "endsolid a\n" % word).encode()


def ply_refusal(where, row, name, shown, why="which is not a finite number"):
    return (where + "row %d (counted from 0) of the element 'vertex' gives the property '%s' the value %s, %s"
            % (row, name, shown, why))


def single_holds(value):
    """Whether single precision holds the value as a finite number, as Python packs it."""
    try:
        return math.isfinite(struct.unpack("<f", struct.pack("<f", value))[0])
    except OverflowError:
        return False


# numbers about the largest single: the largest itself, the last that rounds to it, the first
# that rounds to infinity (half a step above), and past it
SINGLE_EDGE = ["3.4028234663852886e38", "3.4028235677973362e38", "3.4028235677973366e38", "1e39", "-1e39"]


def as_shown(value):
    """A number as an error shows it: shortest, an exponent with a capital E and its sign."""
    return repr(value).replace("e", "E")


def reader_rows():
    """(format, encoding, what is bad, the input, the error) of every reader."""
    rows = []
    for line, item in [("v 1e999 0 0", "vertex"), ("v 0 nan 0", "vertex"), ("v 0 0 -Infinity", "vertex"),
                       ("v NaN 0 0 1", "vertex"), ("v -1e400 0 0", "vertex"), ("v +INFINITY 0 0", "vertex"),
                       ("vt 0 nan", "texture coordinate"), ("vt 1e999", "texture coordinate"),
                       ("vn 0 0 -NAN", "normal"), ("vn infinity 0 1", "normal")]:
        rows.append(("OBJ", "text", line, (OBJ_HEAD + line + OBJ_TAIL).encode(),
                     "OBJ line 4: the %s is not finite: '%s'" % (item, line)))
    # a texture coordinate or normal is refused where a face names it, naming its own line
    for text, line, number, item in [
            (OBJ_HEAD + "vt 0 0\n# vt nan 0\n\t vt\t0 nan \nvn 0 0 1\nf 1/2/1 2/1/1 3/1/1\n", "vt\t0 nan", 6,
             "texture coordinate"),
            ("\ufeffvn nan 0 1\n" + OBJ_HEAD + "vn 0 0 1\nf 1//2 2//2 3//-2\n", "vn nan 0 1", 1, "normal")]:
        rows.append(("OBJ", "text", line, text.encode(), "OBJ line %d: the %s is not finite: %r" % (number, item, line)))
    # a word the parse does not take is no number: the line is malformed, as for any such word
    for line in ("v inf 0 0", "vt -inf 0", "vn 0 0 \u221e"):
        rows.append(("OBJ", "text", line, (OBJ_HEAD + line + OBJ_TAIL).encode(), "OBJ line 4 is malformed: %r" % line))
    for row, column, word, name, shown in [(1, 0, "nan", "x", "NaN"), (2, 2, "1e999", "z", "Infinity"),
                                           (0, 1, "-Infinity", "y", "-Infinity"), (1, 5, "NaN", "nz", "NaN"),
                                           (2, 7, "-1e400", "t", "-Infinity"), (0, 6, "+nan", "s", "NaN")]:
        rows.append(("PLY", "ascii", "%s %s" % (name, word), ply_text(row, column, word),
                     ply_refusal("PLY line %d: " % (16 + row), row, name, shown)))
    # a float past single precision is an infinity in its declared type; a double holds it
    for word in SINGLE_EDGE:
        if not single_holds(float(word)):
            rows.append(("PLY", "ascii", "z " + word, ply_text(2, 2, word),
                         ply_refusal("PLY line 18: ", 2, "z", as_shown(float(word)), "which is not finite in its type float")))
    rows.append(("PLY", "ascii", "ny 1e39", ply_text(1, 4, "1e39"),
                 ply_refusal("PLY line 17: ", 1, "ny", "1E+39", "which is not finite in its type float")))
    # a word the parse does not take is no number wherever it stands, as in OBJ and STL
    for row, column, word, name in [(1, 0, "inf", "x"), (2, 7, "-inf", "t"), (0, 8, "inf", "quality")]:
        rows.append(("PLY", "ascii", "%s %s" % (name, word), ply_text(row, column, word),
                     ply_refusal("PLY line %d: " % (16 + row), row, name, repr(word), "which is not a number")))
    for fmt in ("binary_little_endian", "binary_big_endian"):
        for row, column, value, name, shown in [(1, 0, NAN, "x", "NaN"), (2, 1, -INF, "y", "-Infinity"),
                                                (0, 2, INF, "z", "Infinity"), (2, 3, NAN, "nx", "NaN"),
                                                (1, 7, INF, "t", "Infinity"), (0, 6, NAN, "s", "NaN")]:
            rows.append(("PLY", fmt, "%s %r" % (name, value), ply_binary(fmt, row, column, value),
                         ply_refusal("PLY: ", row, name, shown)))
    for word in ("nan", "Infinity", "-1e999", "-NaN", "INFINITY"):
        rows.append(("STL", "text", word, stl_text(word),
                     "STL line 6: the vertex is not finite: 'vertex %s 1 0'" % word))
    rows.append(("STL", "text", "inf", stl_text("inf"), "STL line 6 is malformed: 'vertex inf 1 0'"))
    sound = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
    for facet, corner, bad, shown in [(0, 0, (NAN, 0, 0), "(NaN, 0, 0)"), (1, 2, (0, INF, 1), "(0, Infinity, 1)"),
                                      (1, 1, (0, 0, -INF), "(0, 0, -Infinity)")]:
        facets = [list(sound), list(sound)]
        facets[facet][corner] = bad
        rows.append(("STL", "binary", shown, binary_stl(b"scan", facets),
                     "STL: facet %d has the vertex %s, which is not finite" % (facet, shown)))
    return rows


class Reading(support.HandleAccounting):
    """A reader refuses each number it keeps of the geometry that is not finite."""

    def test_every_reader_refuses_a_number_that_is_not_finite(self):
        for fmt, encoding, bad, data, message in reader_rows():
            with self.subTest(format=fmt, encoding=encoding, bad=bad):
                with self.assertRaises(RuntimeError) as caught:
                    orbyte.Scene().open(io.BytesIO(data))
                self.assertEqual(str(caught.exception), IMPORT + message)

    def test_the_fixtures_open_with_finite_numbers(self):
        # each fixture opens as it stands, so that only the number under test refuses it
        cases = [(OBJ_HEAD + "v 0 0 1" + OBJ_TAIL).encode(), ply_text(0, 0, "0"), stl_text("0"),
                 binary_stl(b"scan", [[(0, 0, 0), (1, 0, 0), (0, 1, 0)]])]
        cases += [ply_binary(fmt, 0, 0, 0.0) for fmt in ("binary_little_endian", "binary_big_endian")]
        for data in cases:
            with self.subTest(data=data[:20]):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(data))
                self.assertEqual(len(scene.root_node.child_nodes), 1)
                del scene

    def test_the_draco_decoder_refuses_a_point_that_is_not_finite(self):
        mesh = orbyte.entities.Mesh("m")
        for x, y, z in ((0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)):
            mesh.control_points.append(orbyte.utilities.Vector4(x, y, z, 1.0))
        mesh.create_polygon([0, 1, 2])
        sound = bytes(F.DRACO.encode(mesh, None))
        # the points start after the magic, the version, the level, the flag and the two counts
        start = 5 + 2 + 1 + 1 + 4 + 4
        for point, axis, value, shown in [(0, 0, NAN, "(NaN, 0, 0)"), (2, 1, INF, "(0, Infinity, 0)"),
                                          (1, 2, -INF, "(1, 0, -Infinity)")]:
            with self.subTest(point=point, axis=axis):
                at = start + 24 * point + 8 * axis
                data = sound[:at] + struct.pack("<d", value) + sound[at + 8:]
                with self.assertRaises(RuntimeError) as caught:
                    F.DRACO.decode(data)
                self.assertEqual(str(caught.exception),
                                 IMPORT + "Draco: point %d is %s, which is not finite" % (point, shown))
        self.assertEqual(len(F.DRACO.decode(sound).control_points), 3)
        del mesh

    def test_numbers_a_reader_does_not_keep_may_be_anything(self):
        obj_head = OBJ_HEAD + "v 0 0 1\nvt 0 0\nvn 0 0 1\n"
        cases = [
            # a facet normal is computed, not read
            ("STL", stl_text("0").replace(b"facet normal 0 0 1", b"facet normal nan nan nan")),
            # a property that is no coordinate, normal or texture coordinate is passed over
            ("PLY", ply_text(1, 8, "nan")),
            ("PLY", ply_binary("binary_big_endian", 1, 8, NAN)),
            ("PLY", ply_text(1, 8, "1e39")),
            # a texture coordinate or normal no face names, and a w, are not kept
            ("OBJ", (obj_head + "vn nan 0 1\nvt 0 -1e999\nf 1/1/1 2/1/1 3/1/1\n").encode()),
            ("OBJ", (obj_head + "vt nan\nvn 0 Infinity 0\nf 1/-2/-2 2/-2/-2 3/-2/-2\n").encode()),
            ("OBJ", (obj_head + "v 1 1 1 nan\nvt 0 0 nan\nf 1/1 2/1 3/1\n").encode()),
            # nor those only a face too short to keep names
            ("OBJ", (obj_head + "vt nan nan\nvn nan 0 0\nf 1/2/2 2/2/2\nf 1/1/1 2/1/1 3/1/1\n").encode()),
        ]
        for fmt, data in cases:
            with self.subTest(fmt, data=data):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(data))
                self.assertEqual(len(scene.root_node.child_nodes), 1)
                del scene

    def test_a_ply_float_about_the_largest_single(self):
        # the fixture: the first two round to the largest single, the others past it
        self.assertEqual([single_holds(float(word)) for word in SINGLE_EDGE], [True, True, False, False, False])
        # what single precision holds opens as the text gives it, a double holds any of them
        for word in SINGLE_EDGE:
            for column, name, single in ((2, "z", True), (6, "s", False)):
                if single and not single_holds(float(word)):
                    continue  # refused: a row of the readers' table
                with self.subTest(word=word, property=name):
                    mesh = orbyte.entities.Mesh._cast_to(F.PLY.decode(io.BytesIO(ply_text(2, column, word)))).value
                    point = mesh.control_points[2]
                    uvs = corner_items(mesh, e.VertexElementType.UV)
                    read = point.z if single else uvs[0][2][0]
                    self.assertEqual(read, float(word))
                    del mesh, point

    def test_a_scale_that_carries_a_vertex_past_the_range_of_a_double(self):
        options = f.ObjLoadOptions()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "far.obj")
            with open(path, "w") as stream:
                stream.write("v 0 0 0\nv 1e10 0 0\nv 0 1 0\nf 1 2 3\n")
            for scale, refusal in [(1e300, "OBJ line 2: the vertex is not finite once scaled by 1E+300: 'v 1e10 0 0'"),
                                   (NAN, "OBJ line 1: the vertex is not finite once scaled by NaN: 'v 0 0 0'")]:
                with self.subTest(scale=scale):
                    options.scale = scale
                    with self.assertRaises(RuntimeError) as caught:
                        orbyte.Scene().open(path, options)
                    self.assertEqual(str(caught.exception), IMPORT + "'%s' cannot be opened: %s" % (path, refusal))
            options.scale = 1e290
            scene = orbyte.Scene()
            scene.open(path, options)
            self.assertEqual(geometry_of(scene.root_node.child_nodes[0])[0][1], (1e10 * 1e290, 0.0, 0.0))
        del options, scene


# what each writer is asked to save: OBJ, PLY in each encoding, STL text
WRITERS = ["OBJ", "PLY text", "PLY binary", "STL"]


def save_options(writer):
    return {"OBJ": lambda: F.WAVEFRONT_OBJ, "PLY text": lambda: f.PlySaveOptions(orbyte.FileContentType.ASCII),
            "PLY binary": lambda: f.PlySaveOptions(orbyte.FileContentType.BINARY), "STL": lambda: F.STLASCII}[writer]()


def painted(node):
    node.material = orbyte.shading.LambertMaterial("red")
    return node


def scene_of(entity, scale=None):
    scene = orbyte.Scene()
    node = painted(scene.root_node.create_child_node("far", entity))
    if scale is not None:
        node.transform.scaling = orbyte.utilities.Vector3(scale, scale, scale)
    return scene


def triangle(points=((0, 0, 0), (1, 0, 0), (0, 1, 0)), **attributes):
    mesh = mesh_of("m", points, [(0, 1, 2)])
    if attributes:
        attributed(mesh, e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT, **attributes)
    return mesh


def cloud(points):
    entity = e.PointCloud("c")
    for p in points:
        entity.control_points.append(point(*p))
    return entity


def refused(item, shown, why=", and a file holds finite numbers only"):
    return "the node 'far' cannot be saved: its %s is %s%s" % (item, shown, why)


SINGLE = ", beyond the single precision PLY writes it in"


def writer_rows():
    """(what the node holds, the scene, {writer: the refusal, None where the save is made})."""
    flat = [(0, 0, 1)] * 3
    return [
        # a point at infinity meets the zeros of the node's matrix: NaN beside it
        ("a point at infinity", lambda: scene_of(triangle(((0, 0, 0), (INF, 0, 0), (0, 1, 0)))),
         dict.fromkeys(WRITERS, refused("point 1", "(Infinity, NaN, NaN)"))),
        ("a NaN coordinate", lambda: scene_of(triangle(((0, 0, 0), (1, 0, 0), (0, NAN, 0)))),
         dict.fromkeys(WRITERS, refused("point 2", "(NaN, NaN, NaN)"))),
        ("a finite point the node's scale carries to infinity",
         lambda: scene_of(triangle(((0, 0, 0), (1e300, 0, 0), (0, 1, 0))), 1e10),
         dict.fromkeys(WRITERS, refused("point 1", "(Infinity, 0, 0)"))),
        # STL writes no normals and no texture coordinates: it saves
        ("a NaN normal", lambda: scene_of(triangle(normals=[(0, 0, 1), (0, NAN, 1), (0, 0, 1)])),
         {"OBJ": refused("normal 1", "(0, NaN, 1)"), "PLY text": refused("normal 1", "(0, NaN, 1)"),
          "PLY binary": refused("normal 1", "(0, NaN, 1)"), "STL": None}),
        ("an infinite texture coordinate", lambda: scene_of(triangle(uvs=[(0, 0), (1, -INF), (0, 1)], normals=flat)),
         {"OBJ": refused("texture coordinate 1", "(1, -Infinity)"), "PLY text": refused("texture coordinate 1", "(1, -Infinity)"),
          "PLY binary": refused("texture coordinate 1", "(1, -Infinity)"), "STL": None}),
        # PLY writes them in single precision, where they would be infinite
        ("a texture coordinate past single precision", lambda: scene_of(triangle(uvs=[(0, 0), (1e39, 0), (0, 1)])),
         {"OBJ": None, "PLY text": refused("texture coordinate 1", "(1E+39, 0)", SINGLE),
          "PLY binary": refused("texture coordinate 1", "(1E+39, 0)", SINGLE), "STL": None}),
        # STL writes no point cloud
        ("a point cloud's point at infinity", lambda: scene_of(cloud([(0, 0, 0), (0, 0, -INF)])),
         {"OBJ": refused("point 1", "(NaN, NaN, -Infinity)"), "PLY text": refused("point 1", "(NaN, NaN, -Infinity)"),
          "PLY binary": refused("point 1", "(NaN, NaN, -Infinity)"), "STL": None}),
        # finite corners far apart: the facet's normal stays finite
        ("a facet near the largest double", lambda: scene_of(triangle(((-1.5e308, 0, 0), (1.5e308, 0, 0), (0, 1.5e308, 0)))),
         dict.fromkeys(WRITERS)),
    ]


class Writing(support.HandleAccounting):
    """No writer writes a number that is not finite: the save is refused before any file changes."""

    def test_every_writer_refuses_what_it_would_write_not_finite(self):
        with tempfile.TemporaryDirectory() as folder:
            for label, make, expected in writer_rows():
                scene = make()
                for writer in WRITERS:
                    with self.subTest(label, writer=writer):
                        message = expected[writer]
                        if message is None:
                            data = saved(scene, save_options(writer))
                            if writer != "PLY binary":
                                text = data.decode().lower()
                                self.assertNotIn("nan", text)
                                self.assertNotIn("infinity", text)
                            continue
                        stream = io.BytesIO()
                        with self.assertRaises(RuntimeError) as caught:
                            scene.save(stream, save_options(writer))
                        self.assertEqual(str(caught.exception), EXPORT + message)
                        self.assertEqual(stream.getvalue(), b"")
                        # a file already there stays as it was, and no companion is written beside it
                        path = os.path.join(folder, "far." + writer.split()[0].lower())
                        with open(path, "wb") as old:
                            old.write(b"kept")
                        before = files_of(folder)
                        with self.assertRaises(RuntimeError) as caught:
                            scene.save(path, save_options(writer))
                        self.assertEqual(str(caught.exception), EXPORT + message)
                        self.assertEqual(files_of(folder), before)
                del scene

    def test_a_facet_near_the_largest_double_keeps_its_normal(self):
        # its edges are past the range of a double, their halves are not
        data = saved(scene_of(triangle(((-1.5e308, 0, 0), (1.5e308, 0, 0), (0, 1.5e308, 0)))), F.STLASCII)
        self.assertIn(b"  facet normal 0 0 1\n", data)

    def test_the_encoders_refuse_a_point_that_is_not_finite(self):
        mesh = triangle(((0, 0, 0), (1, NAN, 0), (0, 1, 0)))
        big_normal = triangle(normals=[(0, 0, 1), (0, 1e39, 1), (0, 0, 1)])
        nan_uv = triangle(uvs=[(0, 0), (NAN, 0), (0, 1)])
        message = "the Mesh 'm' cannot be encoded: its %s is %s%s"
        why = ", and a file holds finite numbers only"
        cases = [
            ("PLY", lambda: F.PLY.encode(mesh, io.BytesIO()), message % ("point 1", "(1, NaN, 0)", why)),
            ("PLY binary", lambda: F.PLY.encode(mesh, io.BytesIO(), f.PlySaveOptions(orbyte.FileContentType.BINARY)),
             message % ("point 1", "(1, NaN, 0)", why)),
            ("PLY normal", lambda: F.PLY.encode(big_normal, io.BytesIO()), message % ("normal 1", "(0, 1E+39, 1)", SINGLE)),
            ("PLY texture coordinate", lambda: F.PLY.encode(nan_uv, io.BytesIO()),
             message % ("texture coordinate 1", "(NaN, 0)", why)),
            ("Draco", lambda: F.DRACO.encode(mesh, None), message % ("point 1", "(1, NaN, 0)", why)),
        ]
        for label, call, text in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertEqual(str(caught.exception), EXPORT + text)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "m.ply")
            with open(path, "wb") as old:
                old.write(b"kept")
            with self.assertRaises(RuntimeError):
                F.PLY.encode(mesh, path)
            self.assertEqual(files_of(folder), {"m.ply": b"kept"})
        del mesh, big_normal, nan_uv


if __name__ == "__main__":
    unittest.main()
