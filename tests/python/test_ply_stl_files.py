"""PLY and STL files against what other programs read and write: names that hold line breaks,
a point cloud in STL, the unit normal of every STL facet, and what the readers take in from
other programs (binary STL, PLY headers with CRLF line ends, names in UTF-8) with the errors
of damaged input."""
import ctypes
import io
import math
import os
import random
import struct
import tempfile
import unittest
from fractions import Fraction

import support
from stream_support import open_by_route, through_pipe
from ply_stl_peers import TRIANGLE, peer_binary_stl, peer_ply, peer_stl
from scene_files import STL_FACETS, STL_POINTS, binary_stl, children, demo_scene, geometry_of, joined, mesh_of, opened, saved

orbyte = None


def setUpModule():
    global orbyte, F, f, u
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities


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
        ("part\x01", "part "),
        ("trailing \t ", "trailing   "),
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
                        # the line's end is trimmed as every reader does: the name is written
                        # without the blanks at its end, as it opens again
                        read = written.rstrip(" ")
                        self.assertTrue(data.startswith(b"solid " + read.encode() + b"\n"), data[:40])
                        self.assertTrue(data.endswith(b"\nendsolid " + read.encode() + b"\n"), data[-40:])
                        peer = peer_stl(data.decode("utf-8"))
                        self.assertEqual([(n, len(t)) for n, t in peer], [(written.strip(), 1)])
                    else:
                        self.assertIn(b"\ncomment name " + written.encode() + b"\n", data)
                        peer = peer_ply(data)
                        self.assertIn("name " + written, peer["comments"])
                        self.assertEqual(peer["face"], [[[0, 1, 2]]])
                        read = written
                    self.assertEqual([n for n, _ in opened(data)], [read])
                    # what opens saves again the same, byte for byte
                    again = orbyte.Scene()
                    again.open(io.BytesIO(data))
                    self.assertEqual(saved(again, how), data)
                    del again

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
        # a name of one word is written as given, for readers that take it, and opens here again
        options = f.PlySaveOptions()
        options.vertex_element, options.face_element, options.face_property = "point", "facet", "corners"
        data = saved(scene, options)
        peer = peer_ply(data)
        self.assertEqual((len(peer["point"]), peer["facet"]), (3, [[[0, 1, 2]]]))
        self.assertEqual(opened(data), [("t", ([tuple(map(float, p)) for p in TRIANGLE], [[0, 1, 2]]))])


class StlPointClouds(support.HandleAccounting):
    """A point cloud bounds no surface: STL writes no solid for a node that holds only point
    clouds, and a node's solid holds its mesh's facets alone."""

    def test_a_point_cloud_writes_no_solid(self):
        e = orbyte.entities

        def cloud():
            made = e.PointCloud("c")
            made.control_points.extend([u.Vector4(5.0, 5.0, 5.0, 1.0), u.Vector4(6.0, 5.0, 5.0, 1.0)])
            return made

        triangle = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
        scene = orbyte.Scene()
        scene.root_node.create_child_node("points", cloud())
        both = scene.root_node.create_child_node("both", mesh_of("m", triangle, [(0, 1, 2)]))
        both.add_entity(cloud())
        scene.root_node.create_child_node("more points", cloud())
        text = saved(scene, F.STLASCII).decode()
        self.assertEqual([line for line in text.splitlines() if "solid" in line], ["solid both", "endsolid both"])
        self.assertEqual(text.count("facet normal"), 1)
        self.assertEqual(opened(text.encode()), [("both", (triangle, [[0, 1, 2]]))])
        clouds = orbyte.Scene()
        clouds.root_node.create_child_node("points", cloud())
        self.assertEqual(saved(clouds, F.STLASCII), b"solid\nendsolid\n")
        del scene, both, clouds


def unit_normal(a, b, c):
    """The unit normal of the facet a, b, c by the right hand, from its cross product taken
    exactly; (0, 0, 0) when it has no area."""
    u = [Fraction(q) - Fraction(p) for p, q in zip(a, b)]
    v = [Fraction(q) - Fraction(p) for p, q in zip(a, c)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    largest = max(abs(x) for x in n)
    if largest == 0:
        return (0.0, 0.0, 0.0)
    scaled = [float(x / largest) for x in n]
    length = math.sqrt(sum(x * x for x in scaled))
    return tuple(x / length for x in scaled)


class StlFacetNormals(support.HandleAccounting):
    """Each facet is written with its unit normal, whatever its size or shape: a huge one, a
    tiny one, and a sliver whose cross product is too small to square."""

    def test_facets_of_every_size_and_shape(self):
        rows = [
            ("a plain facet", [(0, 0, 0), (1, 0, 0), (0, 1, 0)]),
            ("a leaning one", [(1, 2, 3), (4, -5, 6), (0.5, 7, -8)]),
            ("a tiny one", [(0, 0, 0), (1e-300, 0, 0), (0, 0, 3e-300)]),
            ("one near the largest double", [(-1.5e308, 0, 0), (1.5e308, 0, 0), (0, 1.5e308, 0)]),
            # the edges are near 1, their cross product 1e-170: its squares vanish
            ("a sliver", [(0, 0, 0), (1, 0, 0), (1, 1e-170, 0)]),
            ("a sliver the other way", [(0, 0, 0), (1, 0, 0), (1, 0, -1e-170)]),
            ("a sliver across", [(0, 0, 0), (1, 1, 0), (1, 1, 3e-200)]),
            ("no area", [(0, 0, 0), (1, 1, 1), (2, 2, 2)]),
        ]
        for label, corners in rows:
            with self.subTest(label):
                scene = orbyte.Scene()
                scene.root_node.create_child_node("f", mesh_of("m", corners, [(0, 1, 2)]))
                lines = saved(scene, F.STLASCII).decode().split("\n")
                written = [tuple(float(x) for x in line.split()[2:]) for line in lines if line.startswith("  facet normal ")]
                self.assertEqual(len(written), 1)
                expected = unit_normal(*corners)
                for got, want in zip(written[0], expected):
                    self.assertAlmostEqual(got, want, delta=4e-16)
                if expected != (0.0, 0.0, 0.0):
                    self.assertAlmostEqual(math.fsum(x * x for x in written[0]), 1.0, delta=4e-16)
                else:
                    self.assertEqual(lines[1], "  facet normal 0 0 0")
                del scene


class Unprobed(io.BytesIO):
    """Bytes whose one-byte read gives nothing: a stream that does not show it holds the end
    it tells, which the reader then sizes nothing by."""

    def read(self, size=-1):
        return b"" if size == 1 else super().read(size)

    def readinto(self, into):
        return 0 if len(into) == 1 else super().readinto(into)


class Readers(support.HandleAccounting):
    """What the STL and PLY readers take in from other programs: binary STL, PLY headers with CRLF
    line ends, names in UTF-8, and the errors of damaged input."""

    def open_error(self, call):
        with self.assertRaises(RuntimeError) as caught:
            call()
        return str(caught.exception)

    def test_binary_stl_by_path_and_stream(self):
        headers = [
            (b"solid from elsewhere", "from elsewhere"),   # begins as the text form does
            (b"solid" + b" " * 75, ""),                     # and padded with spaces, no zero byte
            (b"made by a scanner", "made by a scanner"),
        ]
        expected = [(STL_POINTS, [[0, 1, 2], [1, 3, 2]])]
        with tempfile.TemporaryDirectory() as folder:
            for header, name in headers:
                data = binary_stl(header, STL_FACETS)
                self.assertEqual(len(data), 84 + 50 * 2)
                for file_name in ("part.stl", "part.bin"):
                    with self.subTest(header=header, file_name=file_name):
                        path = os.path.join(folder, file_name)
                        with open(path, "wb") as stream:
                            stream.write(data)
                        self.assertEqual(str(F.detect(path)), "STLBinary")
                        scene = orbyte.Scene.from_file(path)
                        self.assertEqual(children(scene), [(name, expected[0])])
                with self.subTest(header=header, stream=True):
                    self.assertEqual(str(F.detect(io.BytesIO(data), None)), "STLBinary")
                    self.assertEqual(opened(data), [(name, expected[0])])
            # longer than the head detection reads: by the length where the stream tells it,
            # else by a head that begins as text and is not
            class Unseekable(io.BytesIO):
                def seekable(self):
                    return False
            many = binary_stl(b"solid many", STL_FACETS * 50)
            self.assertGreater(len(many), 4096)
            for kind in (io.BytesIO, Unseekable):
                with self.subTest(stream=kind.__name__):
                    self.assertEqual(str(F.detect(kind(many), None)), "STLBinary")
                    scene = orbyte.Scene()
                    scene.open(kind(many))
                    self.assertEqual(children(scene), [("many", (STL_POINTS, [[0, 1, 2], [1, 3, 2]] * 50))])
            # the text form is still text, by content and by name
            text = os.path.join(folder, "text.stl")
            demo_scene().save(text, F.STLASCII)
            self.assertEqual(str(F.detect(text)), "STLASCII")
            # flipped on load as the text form is
            path = os.path.join(folder, "flip.stl")
            with open(path, "wb") as stream:
                stream.write(binary_stl(b"x", STL_FACETS[:1]))
            options = f.StlLoadOptions()
            options.flip_coordinate_system = True
            scene = orbyte.Scene()
            scene.open(path, options)
            self.assertEqual(geometry_of(scene.root_node.child_nodes[0])[0], [(0, 0, 0), (1.5, 0, 0), (0, 0, 2.25)])
            del scene, options

    def test_binary_stl_merges_equal_corners_at_their_first_place(self):
        import random
        import struct

        def single(v):
            return struct.unpack("<f", struct.pack("<f", v))[0]

        def expected(facets):
            """Points at their first corner, equal as numbers are (0 and -0 one point)."""
            points, index, polygons = [], {}, []
            for corners in facets:
                polygon = []
                for corner in corners:
                    key = tuple(single(c) + 0.0 for c in corner)
                    if key not in index:
                        index[key] = len(points)
                        points.append(tuple(single(c) for c in corner))
                    polygon.append(index[key])
                polygons.append(polygon)
            return points, polygons

        rng = random.Random(75)
        rows = [
            ("two facets sharing an edge", STL_FACETS),
            ("a corner twice in its own facet", [[(1, 2, 3), (4, 5, 6), (1, 2, 3)], [(4, 5, 6), (1, 2, 3), (7, 8, 9)]]),
            ("0 and -0", [[(0.0, 0.0, 1), (-0.0, 0.0, 1), (1, -0.0, 0)], [(1, 0.0, 0), (0, -0.0, -0.0), (0, 0, 1)]]),
        ]
        for scale, offset in ((1e-30, 0.0), (1.0, 1e6), (1e30, -1e31)):
            pool = [tuple(offset + scale * rng.uniform(-1, 1) for _ in range(3)) for _ in range(40)]
            rows.append(("shared at %g, %g" % (scale, offset),
                         [[rng.choice(pool) for _ in range(3)] for _ in range(300)]))
        rows.append(("a soup of facets", [[tuple(rng.uniform(-5, 5) for _ in range(3)) for _ in range(3)]
                                          for _ in range(200)]))

        def strip(seed, length):
            """Facets that each repeat up to three of the previous facet's corners at any of its
            own places, a repeated corner's zeros of either sign, or the corner with one
            coordinate's sign turned (another point unless that coordinate is a zero)."""
            rng = random.Random(seed)
            values = [0.0, -0.0, 1.5, -1.5, 2.25, -2.25, 3e-38, -3e-38]
            new = lambda: tuple(rng.choice(values) for _ in range(3))
            facets = [[new() for _ in range(3)]]
            for _ in range(length):
                previous = facets[-1]
                facet = [new() for _ in range(3)]
                for place in rng.sample(range(3), rng.randrange(4)):
                    corner = list(rng.choice(previous))
                    how = rng.randrange(3)
                    if how == 1:
                        corner = [-c if c == 0 else c for c in corner]
                    elif how == 2:
                        k = rng.randrange(3)
                        corner[k] = -corner[k]
                    facet[place] = tuple(corner)
                facets.append(facet)
            return facets

        for seed in range(4):
            # longer than the reader's window of about 1,310 facets, so that a facet's previous is in the window before
            rows.append(("a strip repeating its previous facet's corners, seed %d" % seed, strip(seed, 1400 if seed == 0 else 300)))
        for label, facets in rows:
            with self.subTest(label):
                found = opened(binary_stl(b"merged", facets))
                points, polygons = expected(facets)
                self.assertEqual(found, [("merged", (points, polygons))])
                # a point keeps the signs of its first corner's zeros
                self.assertEqual([[math.copysign(1, c) for c in p] for p in found[0][1][0]],
                                 [[math.copysign(1, c) for c in p] for p in points])
                # every corner at its own place, whatever the merging
                for corners, polygon in zip(facets, found[0][1][1]):
                    self.assertEqual([found[0][1][0][i] for i in polygon], [tuple(single(c) for c in corner) for corner in corners])

    def test_binary_stl_against_a_strict_peer(self):
        """Seeded random files, opened by path, through io.BytesIO, through a pipe (read
        whole from the blocks it gives) and through a stream that does not show it holds the
        end it tells (so that nothing is sized by the count: the table of points grows as they
        come, past the size from which it is pages of its own), as the peer reads them: a corner is the point of an
        earlier one exactly when their coordinates are equal numbers, the point is made at its
        first corner (a -0.0 there stays), the order of first corners kept, and a file with a
        coordinate that is no finite number refused naming its first such facet. The files
        are long enough to cross the reader's window of about 1,310 facets, which cuts facets
        in two."""
        rng = random.Random(81)

        def value():
            kind = rng.randrange(7)
            if kind == 0:
                return rng.choice([0.0, -0.0])
            if kind == 1:
                return rng.choice([1e-45, -1e-45, 1.1754942e-38, 3.4028235e38, -3.4028235e38])   # subnormals, the largest
            if kind == 2:
                return 1e6 + rng.randrange(-8, 8) * 0.0625                                        # far from the origin
            return struct.unpack("<f", struct.pack("<f", rng.uniform(-5, 5)))[0]

        def facets(count, points, bad):
            pool = [(value(), value(), value()) for _ in range(points)]
            # a corner given again with its zeros' signs turned: the same point
            pool += [tuple(-c if c == 0 else c for c in p) for p in rng.sample(pool, max(1, points // 4))]
            made = [[rng.choice(pool) for _ in range(3)] for _ in range(count)]
            for _ in range(bad):
                made[rng.randrange(count)][rng.randrange(3)] = (0.0, rng.choice([float("nan"), float("inf"), -float("inf")]), 1.0)
            return made

        def opened_by(route, data, path):
            scene = orbyte.Scene()
            try:
                if route == "path":
                    with open(path, "wb") as file:
                        file.write(data)
                    scene.open(path)
                elif route == "bytes":
                    scene.open(io.BytesIO(data))
                elif route == "unsized":
                    scene.open(Unprobed(data))
                else:
                    through_pipe(data, scene.open)
            except RuntimeError as refusal:
                return str(refusal)
            (name, geometry), = children(scene)
            points, polygons = geometry or ([], [])   # a file of no facet: a node without a mesh
            return name, [struct.pack("<3d", *p) for p in points], polygons

        rows = [
            # (what, facets, distinct positions drawn from, corners that are no number)
            ("one facet", 1, 3, 0),
            ("shared corners", 200, 40, 0),
            ("a surface across windows", 3000, 1600, 0),
            ("a soup across windows", 2700, 9000, 0),
            ("no number at some corners", 2000, 300, 3),
            ("no facet", 0, 1, 0),
            ("a soup of more points than the first table holds", 14000, 60000, 0),
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "peer.stl")
            for what, count, points, bad in rows:
                data = binary_stl(b"solid peer %d" % count, facets(count, points, bad))
                try:
                    name, points_, polygons = peer_binary_stl(data)
                    expected = (name, [struct.pack("<3d", *p) for p in points_], polygons)
                except ValueError as refusal:
                    expected = "STL: %s has the vertex " % refusal
                # (a file within the head detection reads is refused as changed by its one-byte read)
                for route in ("path", "bytes", "pipe") + (("unsized",) if len(data) > 4096 else ()):
                    with self.subTest(what, by=route):
                        found = opened_by(route, data, path)
                        if isinstance(expected, str):
                            self.assertIsInstance(found, str)
                            self.assertIn(expected, found)
                            self.assertIn("which is not finite", found)
                        else:
                            self.assertEqual(found, expected)

    def test_stl_text_against_a_strict_peer(self):
        """Seeded random STL text of several solids (numbers written in many forms, zeros of
        either sign, lines ended by LF, CRLF or CR, blank lines, indents, a byte order mark),
        opened by path, through open(path, "rb"), io.BytesIO and a pipe, through the default
        window and one of 61 bytes that cuts lines and line breaks anywhere: each solid is a
        part of its name, every facet's corners are the file's numbers exactly, and two corners
        are one point exactly when their numbers are equal (0 and -0 alike), made at the first
        of them, the points in the order of their first corners. The refusals of a solid left
        open are the same through either window."""
        probe = support.Probe()
        window = probe.function("SetDocumentWindow", ctypes.c_int, ctypes.c_int)
        self.addCleanup(probe.function("ResetFileLayer", None))
        rng = random.Random(83)

        def number():
            v = rng.choice([0.0, 1.5, 2.25, 1e6 + 0.0625, 3.4028235e38, 1e-300, rng.uniform(-9, 9)])
            v = -v if rng.random() < 0.5 else v
            forms = [repr(v), "%.17g" % v, "%.6e" % v, "%.9E" % v]
            if v == 0:
                forms += ["0", "-0", "+0.0", "0e5"]
            elif v == int(v) and abs(v) < 1e15:
                forms.append("%+d" % v)
            return rng.choice(forms)

        def solids(count, facets, positions):
            end = rng.choice(["\n", "\r\n", "\r"])
            lines = []
            for s in range(count):
                pool = [tuple(number() for _ in range(3)) for _ in range(positions)]
                name = rng.choice(["", "part %d" % s, "caf\u00e9 %d" % s])
                lines.append(("solid " + name).rstrip(" "))
                for _ in range(facets):
                    lines.append(rng.choice(["", "\t", " "]) + "facet normal 0 0 1")
                    lines.append("  outer loop")
                    lines += ["%svertex %s" % (rng.choice(["    ", "\t"]), " ".join(rng.choice(pool))) for _ in range(3)]
                    lines += ["  endloop", "  endfacet"] + [""] * rng.randrange(2)
                lines.append("endsolid " + name)
            data = end.join(lines).encode("utf-8") + end.encode()
            return b"\xef\xbb\xbf" + data if rng.random() < 0.5 else data

        def expected(data):
            parts = []
            for name, triangles in peer_stl(data.decode("utf-8-sig")):
                points, numbers, polygons = [], {}, []
                for triangle in triangles:
                    polygon = []
                    for x, y, z in triangle:
                        key = (x + 0.0, y + 0.0, z + 0.0)   # -0.0 + 0.0 is 0.0
                        if key not in numbers:
                            numbers[key] = len(points)
                            points.append(struct.pack("<3d", x, y, z))
                        polygon.append(numbers[key])
                    polygons.append(polygon)
                parts.append((name, (points, polygons) if triangles else None))
            return parts

        def opened_by(route, data, path):
            with open(path, "wb") as file:
                file.write(data)
            scene = open_by_route(orbyte.Scene(), route, data, path)
            return [(name, geometry and ([struct.pack("<3d", *p) for p in geometry[0]], geometry[1]))
                    for name, geometry in children(scene)]

        files = [solids(1, 1, 3), solids(3, 40, 12), solids(2, 150, 400), solids(1, 0, 1)]
        refusals = [
            (b"solid a\r\nsolid b\r\nendsolid b\r\n", "STL line 2: the solid 'a' has no end before the next"),
            # blank lines of CRLF, a window's end between a carriage return and its line feed at either parity
            (b"solid a" + b"\r\n" * 100 + b"solid b\r\nendsolid b\r\n", "STL line 101: the solid 'a' has no end before the next"),
            (b"solid a " + b"\r\n" * 100 + b"solid b\r\nendsolid b\r\n", "STL line 101: the solid 'a' has no end before the next"),
            (binary_stl(b"solid x", STL_FACETS, count=3),
             "STL: the solid 'x" + "\\x00" * 19 + "'... has no end, and the input is no binary STL either: its count of 3"
             " facets takes 234 bytes with the header, the input has 184"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "peer.stl")
            for size in (1 << 16, 61):
                window(size)
                for data in files:
                    want = expected(data)
                    for route in ("path", "file", "bytes", "pipe"):
                        with self.subTest(window=size, solids=len(want), by=route):
                            self.assertEqual(opened_by(route, data, path), want)
                for data, text in refusals:
                    with self.subTest(window=size, refusal=text):
                        with open(path, "wb") as file:
                            file.write(data)
                        self.assertIn(": " + text, self.open_error(lambda: orbyte.Scene.from_file(path)))
                        self.assertTrue(self.open_error(lambda: orbyte.Scene().open(io.BytesIO(data))).endswith(": " + text))

    def test_binary_stl_names_save_as_they_open_again(self):
        # (header, name it opens with, solid line of its save): a control character is a blank
        # there, and the blanks at the line's end are left off, so a second save is the first
        cases = [
            (b"part\x01", "part\x01", b"solid part"),
            (b"part\x01\x02 \x7f", "part\x01\x02 \x7f", b"solid part"),
            (b"solid part\x1b", "part\x1b", b"solid part"),
            (b"\x01lead", "\x01lead", b"solid  lead"),
            (b"mid\x01dle", "mid\x01dle", b"solid mid dle"),
        ]
        for header, name, line in cases:
            with self.subTest(header=header):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(binary_stl(header, STL_FACETS)))
                self.assertEqual(scene.root_node.child_nodes[0].name, name)
                first = saved(scene, F.STLASCII)
                self.assertEqual(first.split(b"\n")[0], line)
                again = orbyte.Scene()
                again.open(io.BytesIO(first))
                self.assertEqual(again.root_node.child_nodes[0].name, line[len(b"solid "):].decode())
                self.assertEqual(saved(again, F.STLASCII), first)
                del scene, again

    def test_binary_stl_refusals(self):
        solid_header = binary_stl(b"solid x", STL_FACETS, count=3)
        cases = [
            # the count is checked against the length before anything is made
            ("a count past the end", binary_stl(b"scan", STL_FACETS, count=3),
             "STL: not a binary STL: its count of 3 facets takes 234 bytes with the header, the input has 184"),
            ("a count of 2**32-1", binary_stl(b"scan", STL_FACETS, count=2 ** 32 - 1),
             "STL: not a binary STL: its count of 4294967295 facets takes 214748364834 bytes with the header, the input has 184"),
            ("bytes after the last facet", binary_stl(b"scan", STL_FACETS) + b"\0",
             "STL: not a binary STL: its count of 2 facets takes 184 bytes with the header, the input has 185"),
            # begun as text, and no binary STL by its size: read as text, which says why it is not binary
            ("a header begun as text, a wrong count", solid_header,
             "STL: the solid 'x" + "\\x00" * 19 + "'... has no end, and the input is no binary STL either: its count of 3"
             " facets takes 234 bytes with the header, the input has 184"),
            ("less than a header", b"\x00" * 20, "STL: a binary STL begins with 84 bytes of header and facet count; the input has 20"),
            ("text that is not STL", b"facet normal 0 0 1\n", 'STL: neither STL text (which begins with "solid") nor a binary STL'),
            ("a solid left open before the next", b"solid a\nsolid b\nendsolid b\n",
             "STL line 2: the solid 'a' has no end before the next"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "broken.stl")
            for label, data, text in cases:
                with self.subTest(label):
                    with open(path, "wb") as stream:
                        stream.write(data)
                    message = self.open_error(lambda: orbyte.Scene.from_file(path))
                    self.assertEqual(message, "Proxy error(Zorvik.Orbyte.ImportException): '%s' cannot be opened: %s" % (path, text))

    def test_ply_headers_and_utf8_names(self):
        import struct
        def header(lines, end="\n"):
            return end.join(["ply"] + lines + ["end_header"]).encode() + end.encode()
        points = ["element vertex 3", "property double x", "property double y", "property double z",
                  "element face 1", "property list uchar int vertex_indices"]
        body_text = b"0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"
        body_binary = struct.pack("<9dB3i", 0, 0, 0, 1, 0, 0, 0, 1, 0, 3, 0, 1, 2)
        triangle = ([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [[0, 1, 2]])
        cases = [
            ("CRLF, text", header(["format ascii 1.0", "comment name crlf"] + points, "\r\n") + body_text.replace(b"\n", b"\r\n"), "crlf"),
            ("CRLF, binary", header(["format binary_little_endian 1.0", "comment name crlf"] + points, "\r\n") + body_binary, "crlf"),
            ("a name comment without a name", header(["format ascii 1.0", "comment name"] + points) + body_text, ""),
            ("a name in UTF-8", header(["format ascii 1.0", "comment name caf\u00e9 \u65e5"] + points) + body_text,
             "caf\u00e9 \u65e5"),
            ("an STL text solid named in UTF-8", "solid caf\u00e9 \u65e5\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
             "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n".encode(), "caf\u00e9 \u65e5"),
        ]
        for label, data, name in cases:
            with self.subTest(label):
                self.assertEqual(opened(data), [(name, triangle)])
        cases = [
            ("a count that is no number", ["format ascii 1.0", "element vertex x"], "PLY header line 3 is malformed: 'element vertex x'"),
            ("a negative count", ["format ascii 1.0", "element vertex -1"], "PLY header line 3 is malformed: 'element vertex -1'"),
            ("a property before any element", ["format ascii 1.0", "property double x"],
             "PLY header line 3 is malformed: 'property double x'"),
            ("a list property cut short", ["format ascii 1.0", "element face 1", "property list uchar\tint"],
             "PLY header line 4 is malformed: 'property list uchar\\tint'"),
        ]
        for label, lines, text in cases:
            with self.subTest(label):
                message = self.open_error(lambda: orbyte.Scene().open(io.BytesIO(header(lines, "\r\n"))))
                self.assertEqual(message, "Proxy error(Zorvik.Orbyte.ImportException): " + text)

    def test_ply_counts_are_bounded_by_the_data(self):
        import struct
        points = ["element vertex 3", "property double x", "property double y", "property double z"]
        faces = ["element face 1", "property list uchar int vertex_indices"]
        body_text = b"0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"
        body_binary = struct.pack("<9dB3i", 0, 0, 0, 1, 0, 0, 0, 1, 0, 3, 0, 1, 2)
        triangle = ([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [[0, 1, 2]])
        # an element without properties holds nothing, whatever its count: the next are read as usual
        for form, body in (("ascii", body_text), ("binary_little_endian", body_binary)):
            with self.subTest(form):
                data = "\n".join(["ply", "format %s 1.0" % form] + points + ["element nothing 2147483647"] + faces
                                 + ["end_header", ""]).encode() + body
                self.assertEqual(opened(data), [("", triangle)])
        # a count of rows the bytes after the header cannot hold is refused before a row is made:
        # the vertex element makes a point per row even without properties
        cases = [
            ("vertices without properties", ["element vertex 10000000"], b"", "vertex", 10000000),
            ("vertices past the data", ["element vertex 2147483647"] + points[1:], body_text, "vertex", 2147483647),
            ("faces past the data", points + ["element face 2000000000"] + faces[1:], body_text, "face", 2000000000),
        ]
        for label, lines, body, element, count in cases:
            with self.subTest(label):
                data = "\n".join(["ply", "format ascii 1.0"] + lines + ["end_header", ""]).encode() + body
                message = self.open_error(lambda: orbyte.Scene().open(io.BytesIO(data)))
                self.assertEqual(message, "Proxy error(Zorvik.Orbyte.ImportException): PLY: the element '%s' declares %d "
                                 "rows, and %d bytes follow the header" % (element, count, len(body)))

    def test_names_beyond_ascii_survive_stl_and_ply(self):
        name = u"Ölfass Ω \u6c34 \U0001F6E2"
        scene = orbyte.Scene()
        scene.root_node.create_child_node(name, mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        hows = [("stl", F.STLASCII, b"solid "), ("ply", F.PLY, b"comment name "),
                ("ply", f.PlySaveOptions(orbyte.FileContentType.BINARY), b"comment name ")]
        with tempfile.TemporaryDirectory() as folder:
            for extension, how, prefix in hows:
                with self.subTest(how=str(how)):
                    data = saved(scene, how)
                    self.assertIn(prefix + name.encode("utf-8") + b"\n", data)
                    path = os.path.join(folder, "named." + extension)
                    scene.save(path, how)
                    from_path = orbyte.Scene.from_file(path)
                    from_stream = orbyte.Scene()
                    from_stream.open(io.BytesIO(data))
                    for again in (from_path, from_stream):
                        self.assertEqual([n.name for n in again.root_node.child_nodes], [name])
                    del from_path, from_stream, again
        del scene


if __name__ == "__main__":
    unittest.main()
