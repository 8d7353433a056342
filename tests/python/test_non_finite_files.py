"""Numbers that are not finite in the geometry formats: every reader (OBJ, PLY in each
encoding, STL text and binary) refuses a coordinate, normal or texture coordinate that is
not finite, naming its line or its row, and no writer writes one: the save is refused, naming
the node, before any file is touched."""
import io
import os
import tempfile
import unittest

import support
from scene_files import binary_stl, geometry_of, joined
from test_ply_stl_files import ply_of

orbyte = None

IMPORT = "Proxy error(Zorvik.Orbyte.ImportException): "
NAN, INF = float("nan"), float("inf")


def setUpModule():
    global orbyte, f
    orbyte = joined()
    f = orbyte.formats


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


def ply_refusal(where, row, name, shown):
    return (where + "row %d of the element 'vertex' gives the property '%s' the value %s, which is not a finite number"
            % (row, name, shown))


def reader_rows():
    """(format, encoding, what is bad, the input, the error) of every reader."""
    rows = []
    for line, item in [("v 1e999 0 0", "vertex"), ("v 0 nan 0", "vertex"), ("v 0 0 -Infinity", "vertex"),
                       ("v NaN 0 0 1", "vertex"), ("v -1e400 0 0", "vertex"), ("v +INFINITY 0 0", "vertex"),
                       ("vt 0 nan", "texture coordinate"), ("vt 1e999", "texture coordinate"),
                       ("vn 0 0 -NAN", "normal"), ("vn infinity 0 1", "normal")]:
        rows.append(("OBJ", "text", line, (OBJ_HEAD + line + OBJ_TAIL).encode(),
                     "OBJ line 4: the %s is not finite: '%s'" % (item, line)))
    # a word the parse does not take is no number: the line is malformed, as for any such word
    for line in ("v inf 0 0", "vt -inf 0", "vn 0 0 \u221e"):
        rows.append(("OBJ", "text", line, (OBJ_HEAD + line + OBJ_TAIL).encode(), "OBJ line 4 is malformed: %r" % line))
    for row, column, word, name, shown in [(1, 0, "nan", "x", "NaN"), (2, 2, "1e999", "z", "Infinity"),
                                           (0, 1, "-Infinity", "y", "-Infinity"), (1, 5, "NaN", "nz", "NaN"),
                                           (2, 7, "-1e400", "t", "-Infinity"), (0, 6, "+nan", "s", "NaN")]:
        rows.append(("PLY", "ascii", "%s %s" % (name, word), ply_text(row, column, word),
                     ply_refusal("PLY line %d: " % (16 + row), row, name, shown)))
    rows.append(("PLY", "ascii", "x inf", ply_text(1, 0, "inf"), "PLY: the data ends early or is malformed"))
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

    def test_numbers_a_reader_does_not_keep_may_be_anything(self):
        cases = [
            # a facet normal is computed, not read
            ("STL", stl_text("0").replace(b"facet normal 0 0 1", b"facet normal nan nan nan")),
            # a property that is no coordinate, normal or texture coordinate is passed over
            ("PLY", ply_text(1, 8, "nan")),
            ("PLY", ply_binary("binary_big_endian", 1, 8, NAN)),
        ]
        for fmt, data in cases:
            with self.subTest(fmt):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(data))
                self.assertEqual(len(scene.root_node.child_nodes), 1)
                del scene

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


if __name__ == "__main__":
    unittest.main()
