"""Damaged PLY and STL files, and inputs of no bytes in every format, refused in words that say
what is wrong, the same by path, through a file object that seeks (whole and in short reads) and
through a stream that cannot seek; the scene opened into is left as it was, and sound files of
every layout still open as a strict peer reads them."""
import io
import os
import struct
import tempfile
import unittest

import support
from ply_stl_peers import peer_ply, peer_stl, ply_of
from scene_files import children, cloud_of, joined

orbyte = None

IMPORT = "Proxy error(Zorvik.Orbyte.ImportException): "


def setUpModule():
    global orbyte
    orbyte = joined()


def routes(data, path):
    """(route, opener of a scene): the bytes by path, through the file opened by name, through a
    file object in memory, through one that gives a few bytes a read, and through a stream that
    cannot seek."""
    def by_name(scene):
        with open(path, "rb") as stream:
            scene.open(stream)
    return [
        ("path", lambda scene: scene.open(path)),
        ("opened by name", by_name),
        ("file object", lambda scene: scene.open(io.BytesIO(data))),
        ("short reads", lambda scene: scene.open(support.RawFile(data, step=777))),
        ("pipe", lambda scene: scene.open(support.RawFile(data, step=777, seekable=False))),
    ]


class Refusals(support.HandleAccounting):
    """Each file of a table refused alike by every route, with the file named first by path."""

    def assert_refused_alike(self, rows, extension):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "damaged" + extension)
            self.assertEqual(len(routes(b"", path)), 5)
            for label, data, why in rows:
                with open(path, "wb") as stream:
                    stream.write(data)
                for route, opener in routes(data, path):
                    with self.subTest(label, route=route):
                        scene = orbyte.Scene()
                        scene.root_node.create_child_node("kept")
                        with self.assertRaises(RuntimeError) as caught:
                            opener(scene)
                        named = "'%s' cannot be opened: " % path if route == "path" else ""
                        self.assertEqual(str(caught.exception), IMPORT + named + why)
                        # a refused open leaves the scene as it was
                        self.assertEqual([n.name for n in scene.root_node.child_nodes], ["kept"])
                        del scene


XYZ = [("float", "x"), ("float", "y"), ("float", "z")]
FACE = [("list", "uchar", "int", "vertex_indices")]
SQUARE = [[0.5, 4.0, 5.0], [1.5, 4.0, 5.0], [1.5, 6.0, 5.0], [0.5, 6.0, 5.0]]


def square_ply(fmt, points=SQUARE, faces=([0, 1, 2], [0, 2, 3]), comments=()):
    return ply_of(fmt, [("vertex", XYZ, points), ("face", FACE, [[list(f)] for f in faces])], comments=comments)


def edited(data, old, new):
    """The file with one header word edited, as a hand or a tool that damages it edits it."""
    head = data.index(b"end_header\n")
    assert data[:head].count(old) == 1, old
    return data[:head].replace(old, new) + data[head:]


class PlyDamage(Refusals):
    """A header line that is no header line, a body with more than its header declares, a body
    cut short, and a header of lone carriage returns: each refused naming where, where the
    format's strict peer refuses it too, and never opened as other geometry."""

    def rows(self):
        rows = []
        for fmt in ("ascii", "binary_little_endian", "binary_big_endian"):
            whole = square_ply(fmt)
            # a damaged property line, which passed over would shift every value after it
            damaged = edited(whole, b"property float z", b"propxrty float z")
            rows.append(("a damaged keyword, " + fmt, damaged,
                         "PLY header line 6 begins with 'propxrty', which is no header keyword (ply, format, comment, "
                         "obj_info, element, property, end_header): 'propxrty float z'"))
            rows.append(("words after end_header, " + fmt, edited(whole, b"element face 2\n", b"end_header 2\n"),
                         "PLY header line 7 is malformed: 'end_header 2'"))
        declared = "('vertex' of 4 rows, 'face' of 1 row)"
        text = square_ply("ascii")
        rows += [
            # a count edited down: the rows past it are refused, not passed over
            ("a text face count edited down", edited(text, b"element face 2", b"element face 1"),
             "PLY line 15: the text goes on past the last row of the elements the header declares %s: '3'" % declared),
            ("a word after the last row", text + b"  \n0x10\n",
             "PLY line 17: the text goes on past the last row of the elements the header declares "
             "('vertex' of 4 rows, 'face' of 2 rows): '0x10'"),
            ("a text body cut after a minus sign", text[:text.index(b"3 0 2 3")] + b"3 0 -",
             "PLY line 15: row 1 (counted from 0) of the element 'face' gives the property 'vertex_indices' the value '-', "
             "which is not a number"),
            ("a text body cut in a row", text[:text.index(b"3 0 2 3")] + b"3 0 ",
             "PLY line 15: the data ends early, in row 1 (counted from 0) of the element 'face', of the 2 rows the "
             "header declares"),
            # lone carriage returns end no header line: said so, not "no end of header"
            ("a text header of lone carriage returns", text.replace(b"\n", b"\r"),
             "PLY: the header's lines end in a carriage return alone, and a PLY header line ends in a line feed"),
        ]
        for fmt in ("binary_little_endian", "binary_big_endian"):
            whole = square_ply(fmt)
            face = struct.pack("<B3i" if fmt == "binary_little_endian" else ">B3i", 3, 0, 2, 3)
            rows += [
                ("a binary face count edited down, " + fmt, edited(whole, b"element face 2", b"element face 1"),
                 "PLY: 13 bytes follow the last row of the elements the header declares %s" % declared),
                ("a byte after the body, " + fmt, whole + b"\n",
                 "PLY: 1 byte follows the last row of the elements the header declares ('vertex' of 4 rows, 'face' of "
                 "2 rows)"),
                ("a binary body cut in a point, " + fmt, whole[:whole.index(b"end_header\n") + 11 + 12 * 2 + 5],
                 "PLY: the data ends early, in row 2 (counted from 0) of the element 'vertex', of the 4 rows the header "
                 "declares"),
                ("a binary body one byte short, " + fmt, whole[:-1],
                 "PLY: the data ends early, in row 1 (counted from 0) of the element 'face', of the 2 rows the header "
                 "declares"),
                ("a binary header of lone carriage returns, " + fmt,
                 whole[:whole.index(b"end_header\n") + 11].replace(b"\n", b"\r") + whole[whole.index(b"end_header\n") + 11:],
                 "PLY: the header's lines end in a carriage return alone, and a PLY header line ends in a line feed"),
            ]
            self.assertTrue(whole.endswith(face))
        # a count edited up reads the faces' bytes as a point, then runs out (in little-endian
        # these faces' bytes happen to read whole as a point and a face: no reader can tell)
        rows.append(("a binary vertex count edited up", edited(square_ply("binary_big_endian"), b"element vertex 4",
                                                               b"element vertex 5"),
                     "PLY: the data ends early, in row 1 (counted from 0) of the element 'face', of the 2 rows the header "
                     "declares"))
        return rows

    def test_damaged_files_are_refused_alike_by_every_route(self):
        rows = self.rows()
        for label, data, _ in rows:
            if "cut" in label or "short" in label or "carriage" in label:
                continue
            with self.subTest(label, peer=True):
                # the strict peer refuses each too: the fixtures are the faults, not the library's taste
                with self.assertRaises((ValueError, KeyError, IndexError, struct.error)):
                    peer_ply(data)
        self.assert_refused_alike(rows, ".ply")

    def test_bytes_past_a_body_read_through_its_window(self):
        # a body past the 64 KiB window: the bytes after it are found where the window ends up
        points = [[float(i), float(i % 7), 0.25 * i] for i in range(9000)]
        faces = [[i, i + 1, i + 2] for i in range(0, 8997, 3)]
        rows = []
        for fmt in ("binary_little_endian", "binary_big_endian"):
            whole = square_ply(fmt, points, faces)
            self.assertGreater(len(whole), 2 * 65536)
            rows.append(("a byte past a long body, " + fmt, whole + b"\x00",
                         "PLY: 1 byte follows the last row of the elements the header declares ('vertex' of 9000 rows, "
                         "'face' of 2999 rows)"))
            rows.append(("a long body's face count edited down, " + fmt,
                         edited(whole, b"element face 2999", b"element face 2000"),
                         "PLY: 12987 bytes follow the last row of the elements the header declares ('vertex' of 9000 "
                         "rows, 'face' of 2000 rows)"))
        text = square_ply("ascii", points, faces)
        rows.append(("a word past a long text body", text + b"7\n",
                     "PLY line 12009: the text goes on past the last row of the elements the header declares ('vertex' "
                     "of 9000 rows, 'face' of 2999 rows): '7'"))
        # a word longer than the window after it: shown cut, never gathered whole
        rows.append(("a long word past a text body", text + b"9" * 200000,
                     "PLY line 12009: the text goes on past the last row of the elements the header declares ('vertex' "
                     "of 9000 rows, 'face' of 2999 rows): '%s'..." % ("9" * 80)))
        self.assert_refused_alike(rows, ".ply")

    def test_sound_files_of_every_layout_open_as_the_peer_reads_them(self):
        rows = []
        for fmt in ("ascii", "binary_little_endian", "binary_big_endian"):
            whole = square_ply(fmt, comments=["made by hand"])
            # (label, the file, the file as the peer reads it)
            rows += [
                (fmt, whole, whole),
                (fmt + ", obj_info", edited(whole, b"comment made by hand", b"obj_info made by hand"), whole),
                # header lines ended in a carriage return and a line feed
                (fmt + ", CR LF header", whole[:whole.index(b"end_header\n")].replace(b"\n", b"\r\n")
                 + whole[whole.index(b"end_header\n"):], whole),
                (fmt + ", no faces", ply_of(fmt, [("vertex", XYZ, SQUARE)]), ply_of(fmt, [("vertex", XYZ, SQUARE)])),
            ]
        text = square_ply("ascii")
        rows += [
            ("ascii, blank lines after the body", text + b"\n \n\t\n", text),
            ("ascii, no line feed after the last row", text[:-1], text),
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "sound.ply")
            for label, data, peer in rows:
                with open(path, "wb") as stream:
                    stream.write(data)
                parsed = peer_ply(peer)
                points = [tuple(row) for row in parsed["vertex"]]
                polygons = [row[0] for row in parsed.get("face", [])]
                for route, opener in routes(data, path):
                    with self.subTest(label, route=route):
                        scene = orbyte.Scene()
                        opener(scene)
                        if polygons:
                            self.assertEqual(children(scene), [("", (points, polygons))])
                        else:
                            self.assertEqual([cloud_of(n) for n in scene.root_node.child_nodes], [points])
                        del scene

    def test_a_text_body_cut_in_its_last_number_opens_with_the_shorter_number(self):
        # no end marks a text body: a reader cannot tell a cut number from a shorter one
        data = ply_of("ascii", [("vertex", XYZ, [[0.5, 4.0, 5.25]])])
        self.assertTrue(data.endswith(b"5.25\n"))
        scene = orbyte.Scene()
        scene.open(io.BytesIO(data[:-2]))
        self.assertEqual([cloud_of(n) for n in scene.root_node.child_nodes], [[(0.5, 4.0, 5.2)]])
        del scene


class NoMarkOfTheirOwn(Refusals):
    """Content in no format is refused in the same words by path, whether its name names the
    format or none, as through every stream: text as no OBJ, other bytes as no binary STL (the
    two formats that bear no mark of their own), the name only ever choosing a format's reader."""

    def test_the_same_words_by_every_route_and_name(self):
        facets = bytes(80) + struct.pack("<I", 5) + bytes(50 * 3)
        count = "STL: not a binary STL: its count of 5 facets takes 334 bytes with the header, the input has 234"
        other = b"P 0.3 0.3 0.4 10 1 1558\n" + b"".join(b"%d.5 %d 0.25\n" % (i, i * 7) for i in range(20))
        foreign = ("OBJ: no line is an OBJ statement (v, vt, vn, f, l, p, o, g, usemtl, ...); line 1 is "
                   "'P 0.3 0.3 0.4 10 1 1558': the content is of another format, or text other than ASCII or UTF-8")
        for extension in (".stl", ".bin", ""):
            self.assert_refused_alike([
                ("a binary STL whose count is not its size, named " + repr(extension), facets, count),
                ("a header and no count, named " + repr(extension), bytes(20),
                 "STL: a binary STL begins with 84 bytes of header and facet count; the input has 20"),
            ], extension)
        for extension in (".obj", ".txt", ""):
            self.assert_refused_alike([("another program's text, named " + repr(extension), other, foreign)], extension)
        # a name of a format chooses its reader, which says so in its own words
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "other.ply")
            with open(path, "wb") as stream:
                stream.write(other)
            with self.assertRaises(RuntimeError) as caught:
                orbyte.Scene().open(path)
            self.assertEqual(str(caught.exception), IMPORT + "'%s' cannot be opened: PLY: not a PLY file" % path)

    def test_a_first_line_of_ply_and_blanks_is_a_ply_by_every_route(self):
        data = square_ply("ascii").replace(b"ply\n", b"ply \t\n", 1)
        with tempfile.TemporaryDirectory() as folder:
            for extension in (".ply", ""):
                path = os.path.join(folder, "blanks" + extension)
                with open(path, "wb") as stream:
                    stream.write(data)
                self.assertEqual(str(orbyte.FileFormat.detect(io.BytesIO(data), None)), "PLY")
                for route, opener in routes(data, path):
                    with self.subTest(extension, route=route):
                        scene = orbyte.Scene()
                        opener(scene)
                        self.assertEqual(children(scene), [("", ([tuple(p) for p in SQUARE], [[0, 1, 2], [0, 2, 3]]))])
                        del scene


class EmptyInput(support.HandleAccounting):
    """An input of no bytes is refused in every format, by every route, as "the file is empty":
    by path whatever its name says (a name of no format, of each format read, of none), through a
    file object opened by name, in memory, at its end, in short reads and through a pipe, and
    through a format's own decode; the scene is left as it was. The smallest files of each
    format that hold something still open."""

    NAMES = ("empty.obj", "empty.ply", "empty.stl", "empty.pdf", "empty.oscene", "empty.drc", "empty.bin", "empty")

    def test_no_bytes_are_refused_alike(self):
        streams = [
            ("in memory", lambda: io.BytesIO(b"")),
            ("at its end", lambda: self.at_end(io.BytesIO(b"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"))),
            ("short reads", lambda: support.RawFile(b"", step=1)),
            ("pipe", lambda: support.RawFile(b"", seekable=False)),
        ]
        with tempfile.TemporaryDirectory() as folder:
            rows = []
            for name in self.NAMES:
                path = os.path.join(folder, name)
                open(path, "wb").close()
                rows += [
                    (name, "path", "'%s' cannot be opened: " % path, lambda scene, path=path: scene.open(path)),
                    (name, "file object", "", lambda scene, path=path: self.through_file(scene, path)),
                ]
            rows += [("no name", label, "", lambda scene, stream=stream: scene.open(stream())) for label, stream in streams]
            for name, route, named, opener in rows:
                with self.subTest(name, route=route):
                    scene = orbyte.Scene()
                    scene.root_node.create_child_node("kept")
                    with self.assertRaises(RuntimeError) as caught:
                        opener(scene)
                    self.assertEqual(str(caught.exception), IMPORT + named + "the file is empty")
                    self.assertEqual([n.name for n in scene.root_node.child_nodes], ["kept"])
                    del scene
            with self.subTest("from_file"):
                path = os.path.join(folder, "empty.obj")
                with self.assertRaises(RuntimeError) as caught:
                    orbyte.Scene.from_file(path)
                self.assertEqual(str(caught.exception), IMPORT + "'%s' cannot be opened: the file is empty" % path)
            f = orbyte.formats
            decodes = [
                ("PLY by path", lambda: f.PlyFormat._cast_to(orbyte.FileFormat.PLY).value.decode(os.path.join(folder, "empty.ply")),
                 "'%s' cannot be opened: " % os.path.join(folder, "empty.ply")),
                ("PLY from a stream", lambda: f.PlyFormat._cast_to(orbyte.FileFormat.PLY).value.decode(io.BytesIO(b"")), ""),
                ("Draco", lambda: f.DracoFormat._cast_to(orbyte.FileFormat.DRACO).value.decode(b""), ""),
            ]
            for label, decode, named in decodes:
                with self.subTest(label, route="decode"):
                    with self.assertRaises(RuntimeError) as caught:
                        decode()
                    self.assertEqual(str(caught.exception), IMPORT + named + "the file is empty")

    def test_the_least_of_each_format_still_opens(self):
        rows = [
            ("an OBJ of one comment", b"#\n", []),
            # blanks tell no format: text, read as OBJ, of nothing, by every route and under any name
            ("text of blanks and line ends alone", b"\n \n\t\r\n", []),
            ("an STL text solid of no facet", b"solid\nendsolid\n", [("", None)]),
            ("a PLY of no element", b"ply\nformat ascii 1.0\nelement vertex 0\nproperty float x\nproperty float y\n"
                                  b"property float z\nend_header\n", [("", None)]),
            ("a binary STL of no facet", bytes(80) + bytes(4), [("", None)]),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for label, data, nodes in rows:
                path = os.path.join(folder, "least")
                with open(path, "wb") as stream:
                    stream.write(data)
                for route, opener in routes(data, path):
                    with self.subTest(label, route=route):
                        scene = orbyte.Scene()
                        opener(scene)
                        self.assertEqual(children(scene), nodes)
                        del scene

    @staticmethod
    def at_end(stream):
        stream.seek(0, io.SEEK_END)
        return stream

    @staticmethod
    def through_file(scene, path):
        with open(path, "rb") as stream:
            scene.open(stream)


def stl_text(*facets):
    lines = ["solid s"]
    for corners in facets:
        lines += ["  facet normal 0 0 1", "    outer loop"] + ["      vertex %r %r %r" % c for c in corners]
        lines += ["    endloop", "  endfacet"]
    return ("\n".join(lines + ["endsolid s"]) + "\n").encode()


class StlFacetCorners(Refusals):
    """A text facet of any count of vertices but three is refused naming its line, as the strict
    peer refuses it; three open."""

    TRIANGLE = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)]

    def test_facets_of_other_than_three_vertices(self):
        four = self.TRIANGLE + [(0.0, 1.0, 0.0)]
        rows = [
            # the fourth repeating the third, as a tool that writes quads as facets leaves it
            ("four vertices", stl_text(self.TRIANGLE, four), "STL line 14: a facet needs three vertices, and this is a fourth"),
            ("five vertices", stl_text(four + [(2.0, 2.0, 0.0)]), "STL line 7: a facet needs three vertices, and this is a fourth"),
            ("two vertices", stl_text(self.TRIANGLE[:2]), "STL line 6: a facet needs three vertices, and it has 2"),
            ("a second loop without its outer loop line",
             stl_text(self.TRIANGLE).replace(b"    endloop\n", b"    endloop\n" + b"      vertex 5 5 5\n" * 3 + b"    endloop\n"),
             "STL line 8: a facet needs three vertices, and this is a fourth"),
        ]
        for label, data, _ in rows:
            if "without" in label:
                continue
            with self.subTest(label, peer=True):
                with self.assertRaises((ValueError, IndexError)):
                    peer_stl(data.decode())
        self.assert_refused_alike(rows, ".stl")
        scene = orbyte.Scene()
        scene.open(io.BytesIO(stl_text(self.TRIANGLE, self.TRIANGLE[::-1])))
        self.assertEqual(children(scene), [("s", (self.TRIANGLE, [[0, 1, 2], [2, 1, 0]]))])
        del scene


if __name__ == "__main__":
    unittest.main()
