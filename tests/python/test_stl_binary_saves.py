"""Binary STL saves: the byte layout other readers read (an 80-byte header, the facet count,
50 bytes a facet), the facets the text save writes with each number rounded to the nearest
single, refusals of what a single does not hold, and the same file through a path and a
stream, read back by the module, a strict peer and the peer libraries where installed."""
import ctypes
import gc
import io
import math
import os
import random
import struct
import tempfile
import unittest
from fractions import Fraction

import support
from ply_stl_peers import peer_binary_stl, peer_stl
from scene_files import children, joined, mesh_of, opened, point, saved

orbyte = None
NAN, INF = float("nan"), float("inf")
EXPORT = "Proxy error(Zorvik.Orbyte.ExportException): "
FLT_MAX = struct.unpack("<f", b"\xff\xff\x7f\x7f")[0]


def setUpModule():
    global orbyte, F, f
    orbyte = joined()
    F, f = orbyte.FileFormat, orbyte.formats


def single(x):
    """x rounded to the nearest single, as Python's struct rounds it (ties to even)."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def layout(data):
    """(header, [(normal, [a, b, c], attribute), ...]) of a binary STL read by its layout
    alone, every byte accounted for."""
    count, = struct.unpack_from("<I", data, 80)
    if len(data) != 84 + 50 * count:
        raise AssertionError("%d bytes for %d facets" % (len(data), count))
    facets = []
    for k in range(count):
        values = struct.unpack_from("<12fH", data, 84 + 50 * k)
        facets.append((values[0:3], [values[3:6], values[6:9], values[9:12]], values[12]))
    return data[:80], facets


def text_facets(data):
    """[(normal, [a, b, c]), ...] of an STL text as the module writes it, every number a double."""
    facets, normal, corners = [], None, []
    for line in data.decode("utf-8").splitlines():
        words = line.split()
        if words[:2] == ["facet", "normal"]:
            normal, corners = tuple(float(w) for w in words[2:]), []
        elif words and words[0] == "vertex":
            corners.append(tuple(float(w) for w in words[1:]))
        elif words == ["endfacet"]:
            facets.append((normal, corners))
    return facets


def unit_normal(a, b, c):
    """The unit normal of the facet by the right hand, its cross product taken exactly; (0, 0, 0) without area."""
    u = [Fraction(q) - Fraction(p) for p, q in zip(a, b)]
    v = [Fraction(q) - Fraction(p) for p, q in zip(a, c)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    largest = max(abs(x) for x in n)
    if largest == 0:
        return (0.0, 0.0, 0.0)
    scaled = [float(x / largest) for x in n]
    length = math.sqrt(sum(x * x for x in scaled))
    return tuple(x / length for x in scaled)


def twice_area(a, b, c):
    """Twice the unsigned area of the facet, exactly, squared (no square root is taken)."""
    u = [Fraction(q) - Fraction(p) for p, q in zip(a, b)]
    v = [Fraction(q) - Fraction(p) for p, q in zip(a, c)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    return sum(x * x for x in n)


def scene_of(*nodes):
    scene = orbyte.Scene()
    for name, points, polygons in nodes:
        scene.root_node.create_child_node(name, mesh_of("m", points, polygons))
    return scene


def seeded_scene(rng, polygons):
    """One node of seeded random polygons of 3 to 7 corners, convex ones (corners round an
    ellipse) and others (their radii drawn), at coordinates no single holds exactly."""
    points, faces = [], []
    for _ in range(polygons):
        n = rng.randrange(3, 8)
        cx, cy, cz = (rng.uniform(-1e3, 1e3) for _ in range(3))
        convex = rng.random() < 0.5
        first = len(points)
        for k in range(n):
            angle = 2 * math.pi * k / n
            r = 1.0 if convex else rng.uniform(0.3, 1.0)
            points.append((cx + r * math.cos(angle) * 3.1, cy + r * math.sin(angle), cz + 0.1 * k))
        faces.append(tuple(range(first, first + n)))
    return scene_of(("seeded", points, faces))


class Layout(support.HandleAccounting):
    """A binary STL holds the facets the text save writes, in its order, each number rounded
    to the nearest single: the corners as they stand (in the node's space, cut into triangles
    as the text cuts them), the normal as the text computes it, two zero bytes after."""

    def test_the_facets_of_the_text_save_in_singles(self):
        rng = random.Random(90)
        for label, scene in [
            # more facets than a block of the file holds, triangles and others mixed
            ("seeded polygons of 3 to 7 corners", seeded_scene(rng, 1200)),
            ("three nodes, one moved, one mirrored",
             scene_of(("a", [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], [(0, 1, 2, 3)]),
                      ("b", [(0.1, 0.2, 0.3), (4, -5, 6), (0.5, 7, -8)], [(0, 1, 2)]),
                      ("c", [(0.1, 0.2, 0.3), (4, -5, 6), (0.5, 7, -8), (1, 1, 1)], [(0, 1, 2), (0, 2, 3, 1)]))),
        ]:
            with self.subTest(label):
                if label.startswith("three"):
                    scene.root_node.child_nodes[1].transform.set_translation(1e-3, 2.0, 3.0)
                    scene.root_node.child_nodes[2].transform.set_scale(-1.0, 2.0, 1.0)
                header, facets = layout(saved(scene, F.STL_BINARY))
                expected = text_facets(saved(scene, F.STLASCII))
                self.assertEqual(len(facets), len(expected))
                self.assertGreater(len(facets), 3000 if label.startswith("seeded") else 4)
                for (normal, corners, attribute), (text_normal, text_corners) in zip(facets, expected):
                    self.assertEqual(attribute, 0)
                    self.assertEqual(corners, [tuple(single(c) for c in v) for v in text_corners])
                    self.assertEqual(normal, tuple(single(c) for c in text_normal))
                    # each facet has its area and faces the way of its normal
                    self.assertGreater(twice_area(*text_corners), 0)
                    exact = unit_normal(*text_corners)
                    self.assertGreater(sum(a * b for a, b in zip(normal, exact)), 1 - 1e-6)
                del scene

    def test_odd_facets_among_plain_ones(self):
        # facets whose normal is not a plain facet's (no area, a cross product too small to
        # scale by a power of two, slivers, a tiny and a huge facet), each at every place of a
        # run of four among plain facets and four together, a plain facet's normal beside them
        # whole; in a mesh made polygon by polygon and in one opened from STL text, which holds
        # its triangles as their corners
        odd = [
            ("no area", [(0, 0, 0), (1, 1, 1), (2, 2, 2)]),
            ("a cross product below the least normal double", [(0, 0, 0), (1, 0, 0), (1, 1e-310, 0)]),
            ("a sliver", [(0, 0, 0), (1, 0, 0), (1, 1e-170, 0)]),
            ("a tiny one, of subnormal singles", [(0, 0, 0), (1e-40, 0, 0), (0, 0, 3e-41)]),
            ("a huge one", [(-3e38, 0, 0), (3e38, 0, 0), (0, 3e38, 0)]),
        ]
        rng = random.Random(7)

        def plain():
            c = [rng.uniform(-50, 50) for _ in range(3)]
            return [tuple(x + rng.uniform(-1, 1) for x in c) for _ in range(3)]

        facets = []
        for _, corners in odd:
            for place in range(4):
                facets.extend(corners if k == place else plain() for k in range(4))
        facets.extend(corners for _, corners in odd[:4])
        facets.extend(plain() for _ in range(3))   # and past the last whole four
        made = scene_of(("odd", [v for corners in facets for v in corners], [(3 * k, 3 * k + 1, 3 * k + 2) for k in range(len(facets))]))
        text = saved(made, F.STLASCII)
        held = orbyte.Scene()
        held.open(io.BytesIO(text))
        for how, scene in [("made", made), ("opened", held)]:
            with self.subTest(how):
                _, written = layout(saved(scene, F.STL_BINARY))
                expected = text_facets(saved(scene, F.STLASCII))
                self.assertEqual(len(written), len(facets))
                self.assertEqual([c for _, c in expected], [[tuple(float(x) for x in v) for v in corners] for corners in facets])
                for (normal, corners, _), (text_normal, text_corners) in zip(written, expected):
                    self.assertEqual(struct.pack("<3f", *normal), struct.pack("<3f", *text_normal))
                    self.assertEqual([struct.pack("<3f", *v) for v in corners], [struct.pack("<3f", *v) for v in text_corners])
                    exact = unit_normal(*text_corners)
                    if exact == (0.0, 0.0, 0.0):
                        self.assertEqual(normal, (0.0, 0.0, 0.0))
                    else:
                        self.assertGreater(sum(a * b for a, b in zip(normal, exact)), 1 - 1e-6)
        del made, held

    def test_values_single_precision_holds_and_does_not(self):
        # (label, the coordinate, what is written: the nearest single; None where the save is refused)
        rows = [
            ("a tenth, which no single holds", 0.1, single(0.1)),
            ("a third", 1 / 3, single(1 / 3)),
            ("a double between two singles, nearer the lower", 1 + 2 ** -24 - 2 ** -40, 1.0),
            ("the tie, to even", 1 + 2 ** -24, 1.0),
            ("the largest single", FLT_MAX, FLT_MAX),
            ("just past the largest single, which rounds to it", FLT_MAX * (1 + 2 ** -30), FLT_MAX),
            ("the least subnormal single", 2 ** -149, 2 ** -149),
            ("below half the least single: zero", 2 ** -151, 0.0),
            ("past the range of a single", 1e39, None),
            ("past it the other way", -3.5e38, None),
            ("the largest double", 1.7976931348623157e308, None),
        ]
        for label, value, written in rows:
            with self.subTest(label):
                scene = scene_of(("n", [(0, 0, 0), (1, 0, 0), (0, value, 0)], [(0, 1, 2)]))
                if written is None:
                    with self.assertRaises(RuntimeError) as caught:
                        saved(scene, F.STL_BINARY)
                    self.assertEqual(str(caught.exception),
                                     EXPORT + "the node 'n' cannot be saved: its point 2 is (0, %s, 0), beyond the single "
                                              "precision binary STL writes it in" % ("%r" % value).upper())
                    # the text holds it as the double it is
                    self.assertEqual(text_facets(saved(scene, F.STLASCII))[0][1][2], (0.0, value, 0.0))
                else:
                    _, facets = layout(saved(scene, F.STL_BINARY))
                    self.assertEqual(facets[0][1][2], (0.0, written, 0.0))
                    self.assertEqual(math.copysign(1, facets[0][1][2][1]), 1)
                del scene

    def test_signs_of_zero_and_the_flip_are_written_as_the_text_has_them(self):
        corners = [(-0.0, 0.0, 2.5), (1.0, -0.0, 2.5), (0.0, 1.0, -0.0)]
        for flip in (False, True):
            with self.subTest(flip=flip):
                scene = scene_of(("z", corners, [(0, 1, 2)]))
                binary, text = f.StlSaveOptions(orbyte.FileContentType.BINARY), f.StlSaveOptions(orbyte.FileContentType.ASCII)
                binary.flip_coordinate_system = text.flip_coordinate_system = flip
                _, facets = layout(saved(scene, binary))
                (normal, expected), = text_facets(saved(scene, text))
                self.assertEqual([tuple(struct.pack("<3f", *v)) for v in facets[0][1]],
                                 [tuple(struct.pack("<3f", *v)) for v in expected])
                if flip:
                    self.assertNotEqual(facets[0][1], [tuple(single(c) for c in v) for v in corners])
                del scene

    def test_headers_and_counts(self):
        triangle = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]
        long_name = "\u00e9" * 39 + "ab\u00e9"   # 78 bytes, then a character of two that would pass the 80th
        rows = [
            # (label, the nodes, the header's bytes before its zeros, the facets)
            ("one solid, named", [("plate", triangle, [(0, 1, 2)])], b"plate", 1),
            ("its name's blanks at either end left off", [("  plate  ", triangle, [(0, 1, 2)])], b"plate", 1),
            ("a name in UTF-8, cut at a character within 80 bytes", [(long_name, triangle, [(0, 1, 2)])],
             ("\u00e9" * 39 + "ab").encode("utf-8"), 1),
            ("a name that begins as STL text: none", [("solid part", triangle, [(0, 1, 2)])], b"", 1),
            ("and in capitals", [("SOLIDS", triangle, [(0, 1, 2)])], b"", 1),
            ("two solids: no name", [("a", triangle, [(0, 1, 2)]), ("b", triangle, [(0, 1, 2)])], b"", 2),
            ("no solid", [], b"", 0),
            ("a quad, two facets", [("q", [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], [(0, 1, 2, 3)])], b"q", 2),
        ]
        for label, nodes, name, count in rows:
            with self.subTest(label):
                scene = scene_of(*nodes)
                data = saved(scene, F.STL_BINARY)
                self.assertEqual(data[:80], name.ljust(80, b"\0"))
                self.assertEqual(struct.unpack_from("<I", data, 80)[0], count)
                self.assertEqual(len(data), 84 + 50 * count)
                del scene

    def test_a_point_cloud_writes_no_facet(self):
        e, u = orbyte.entities, orbyte.utilities
        scene = orbyte.Scene()
        cloud = e.PointCloud("c")
        cloud.control_points.extend([u.Vector4(5.0, 5.0, 5.0, 1.0), u.Vector4(6.0, 5.0, 5.0, 1.0)])
        scene.root_node.create_child_node("points", cloud)
        self.assertEqual(saved(scene, F.STL_BINARY), bytes(80) + struct.pack("<I", 0))
        del scene, cloud


class Targets(support.HandleAccounting):
    """The same bytes by path, into a stream and by every way of asking for binary STL; a name
    alone saves STL text."""

    def test_every_way_of_asking_writes_the_same_file(self):
        scene = seeded_scene(random.Random(7), 400)
        expected = saved(scene, F.STL_BINARY)
        self.assertEqual(saved(scene, f.StlSaveOptions(orbyte.FileContentType.BINARY)), expected)
        self.assertIs(F.STL_BINARY.can_export, True)
        self.assertEqual(str(F.STL_BINARY.create_save_options().file_format), "STLBinary")
        self.assertEqual(saved(scene, F.STL_BINARY.create_save_options()), expected)
        with tempfile.TemporaryDirectory() as folder:
            for label, call in [("format", lambda p: scene.save(p, F.STL_BINARY)),
                                ("options", lambda p: scene.save(p, f.StlSaveOptions(orbyte.FileContentType.BINARY)))]:
                with self.subTest(label):
                    path = os.path.join(folder, "out.stl")
                    call(path)
                    with open(path, "rb") as stream:
                        self.assertTrue(stream.read() == expected)
                    self.assertEqual(os.listdir(folder), ["out.stl"])
            path = os.path.join(folder, "named.stl")
            scene.save(path)
            with open(path, "rb") as stream:
                self.assertTrue(stream.read() == saved(scene, F.STLASCII))
            self.assertEqual(str(F.get_format_by_extension(".stl")), "STLASCII")
        del scene


def read_from_file(data, read):
    """What `read` makes of the file holding `data`, a peer reading it by its path."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "grid.stl")
        with open(path, "wb") as stream:
            stream.write(data)
        return read(path)


class ReadBack(support.HandleAccounting):
    """What the module, a strict peer and the peer libraries read of a binary STL saved: the
    save's facets exactly, the points merged as the reader merges them."""

    def scene(self):
        rng = random.Random(5)
        side = 40
        points = [(x * 0.37 + rng.uniform(0, 0.1), y * 0.71, (x * y) % 5 * 0.3) for y in range(side) for x in range(side)]
        quads = [(y * side + x, y * side + x + 1, (y + 1) * side + x + 1, (y + 1) * side + x)
                 for y in range(side - 1) for x in range(side - 1)]
        return scene_of(("grid", points, quads))

    def test_the_module_and_a_strict_peer_read_it_alike(self):
        scene = self.scene()
        data = saved(scene, F.STL_BINARY)
        name, points, polygons = peer_binary_stl(data)
        self.assertEqual(name, "grid")
        self.assertEqual(len(polygons), 2 * 39 * 39)
        self.assertEqual(len(points), 40 * 40)
        (read_name, (read_points, read_polygons)), = opened(data)
        self.assertEqual((read_name, read_polygons), (name, polygons))
        self.assertEqual(read_points, [tuple(float(c) for c in p) for p in points])
        # the text save of what was read holds the binary's facets, as doubles
        again = orbyte.Scene()
        again.open(io.BytesIO(data))
        (solid, triangles), = peer_stl(saved(again, F.STLASCII).decode())
        self.assertEqual(triangles, [[points[i] for i in polygon] for polygon in polygons])
        # and its binary save holds the same corners (the normals are of the corners as singles now)
        self.assertEqual([c for _, c, _ in layout(saved(again, F.STL_BINARY))[1]], [c for _, c, _ in layout(data)[1]])
        del scene, again

    def test_numpy_stl_reads_it(self):
        try:
            from stl import mesh as stl_mesh
            import numpy
        except ImportError:
            self.skipTest("numpy-stl is not installed")
        scene = self.scene()
        data = saved(scene, F.STL_BINARY)
        _, facets = layout(data)
        read = read_from_file(data, lambda path: stl_mesh.Mesh.from_file(path, calculate_normals=False))
        self.assertEqual(read.vectors.shape, (len(facets), 3, 3))
        self.assertTrue(numpy.array_equal(read.vectors, numpy.array([c for _, c, _ in facets], dtype=numpy.float32)))
        self.assertTrue(numpy.array_equal(read.normals, numpy.array([n for n, _, _ in facets], dtype=numpy.float32)))
        del scene

    def test_meshio_reads_it(self):
        try:
            import meshio
            import numpy
        except ImportError:
            self.skipTest("meshio is not installed")
        scene = self.scene()
        data = saved(scene, F.STL_BINARY)
        name, points, polygons = peer_binary_stl(data)
        read = read_from_file(data, meshio.read)
        triangles = read.cells_dict["triangle"]
        self.assertEqual(len(triangles), len(polygons))
        got = [[tuple(float(c) for c in read.points[i]) for i in t] for t in triangles]
        self.assertEqual(got, [[points[i] for i in polygon] for polygon in polygons])
        del scene

    def test_open3d_reads_it(self):
        try:
            import open3d
            import numpy
        except ImportError:
            self.skipTest("Open3D is not installed")
        scene = self.scene()
        data = saved(scene, F.STL_BINARY)
        _, facets = layout(data)
        read = read_from_file(data, open3d.io.read_triangle_mesh)
        corners = numpy.asarray(read.vertices)[numpy.asarray(read.triangles)]
        self.assertEqual(corners.tolist(), [[list(c) for c in cs] for _, cs, _ in facets])
        del scene


class Refusals(support.HandleAccounting):
    """A refused binary save writes nothing, and a save its stream changes fails where the
    change is met."""

    def test_a_refused_save_leaves_the_stream_and_the_file(self):
        scene = scene_of(("big", [(float(i), 0.0, float(i % 3)) for i in range(3000)],
                          [(i, i + 1, i + 2) for i in range(2998)]),
                         ("last", [(0, 0, 0), (1, 0, 0), (0, 4e38, 0)], [(0, 1, 2)]))
        stream = io.BytesIO()
        with self.assertRaises(RuntimeError):
            scene.save(stream, F.STL_BINARY)
        self.assertEqual(stream.getvalue(), b"")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "kept.stl")
            with open(path, "wb") as old:
                old.write(b"kept")
            with self.assertRaises(RuntimeError) as caught:
                scene.save(path, F.STL_BINARY)
            self.assertIn("beyond the single precision binary STL writes it in", str(caught.exception))
            self.assertEqual(os.listdir(folder), ["kept.stl"])
            with open(path, "rb") as old:
                self.assertEqual(old.read(), b"kept")
        del scene

    def test_a_point_the_stream_takes_past_single_precision_fails_the_save(self):
        side = 100
        made = scene_of(("grid", [(float(i % side), float(i // side), 0.0) for i in range(side * side)],
                         [(i, i + 1, i + side) for i in range(side * (side - 1)) if i % side != side - 1]))
        data = saved(made, F.STL_BINARY)
        # (the mesh: made polygon by polygon, or opened, its triangles held as their corners; the point it becomes; the refusal)
        rows = [
            ("made", 1e39, "(1E+39, 0, 0) while it was written, beyond the single precision binary STL writes it in"),
            ("made", NAN, "(NaN, NaN, NaN) while it was written"),
            ("opened", 1e39, "(1E+39, 0, 0) while it was written, beyond the single precision binary STL writes it in"),
            ("opened", NAN, "(NaN, NaN, NaN) while it was written"),
        ]
        for how, value, refusal in rows:
            with self.subTest(how=how, value=value):
                if how == "made":
                    scene = made
                else:
                    scene = orbyte.Scene()
                    scene.open(io.BytesIO(data))
                mesh = orbyte.entities.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
                # a point of the last facets: the merged points of an opened file stand in the facets' order
                last = len(mesh.control_points) - 1 - side
                node = scene.root_node.child_nodes[0].name

                class Changing(io.RawIOBase):
                    def __init__(self):
                        io.RawIOBase.__init__(self)
                        self.writes = []

                    def writable(self):
                        return True

                    def write(self, data):
                        if not self.writes:
                            mesh.control_points[last] = point(value, 0.0, 0.0)
                        self.writes.append(bytes(data))
                        return len(data)

                stream = Changing()
                with self.assertRaises(RuntimeError) as caught:
                    scene.save(stream, F.STL_BINARY)
                self.assertEqual(str(caught.exception), EXPORT + "the node '%s' cannot be saved: its point became %s" % (node, refusal))
                self.assertGreater(len(stream.writes), 0)
                mesh.control_points[last] = point(0.0, 0.0, 0.0)
                del scene, mesh
        del made


class SaveGrowth(support.HandleAccounting):
    """Between n and 8n facets, what each further facet costs a binary save: the bytes the
    managed side allocates (nothing a triangle: its row is put straight into the block; a
    quad the triangulation's closure of it, once counted and once written, about 96 bytes a
    facet) and the polygons read (a triangle
    once, where a save that looked each up again to count it and to write it would read it
    twice; a quad twice, counted and written, one a facet)."""

    def setUp(self):
        probe = support.Probe()
        self.allocated = probe.function("AllocatedBytes", ctypes.c_longlong)
        self.take_steps = probe.function("TakeSaveSteps", ctypes.c_longlong)

    def cost(self, scene):
        scene.save(io.BytesIO(), F.STL_BINARY)   # compiled and warm before anything is counted
        self.take_steps()
        gc.collect()
        was_enabled = gc.isenabled()
        gc.disable()
        try:
            before = self.allocated()
            scene.save(io.BytesIO(), F.STL_BINARY)
            spent = self.allocated() - before
        finally:
            if was_enabled:
                gc.enable()
        return spent, self.take_steps()

    @staticmethod
    def quads(side):
        points = [(x * 0.5, y * 0.25, (x * y) % 3 * 0.1) for y in range(side + 1) for x in range(side + 1)]
        faces = [(y * (side + 1) + x, y * (side + 1) + x + 1, (y + 1) * (side + 1) + x + 1, (y + 1) * (side + 1) + x)
                 for y in range(side) for x in range(side)]
        return scene_of(("grid", points, faces)), 2 * side * side

    def triangles(self, side):
        # the quads' facets opened again: a mesh of triangles held as their corners, as a reader gives them
        made, count = self.quads(side)
        scene = orbyte.Scene()
        scene.open(io.BytesIO(saved(made, F.STL_BINARY)))
        return scene, count

    def test_bytes_and_polygons_a_facet(self):
        # (what, made of a side, most bytes a further facet, most polygons read a further facet)
        rows = [("triangles", self.triangles, 0.5, 1.0), ("quads", self.quads, 100, 1.0)]
        for what, make, most_bytes, most_steps in rows:
            with self.subTest(what):
                (small, n), (large, n8) = make(20), make(57)   # 800 and 6,498 facets
                (bytes_n, steps_n), (bytes_8n, steps_8n) = self.cost(small), self.cost(large)
                per_byte = (bytes_8n - bytes_n) / (n8 - n)
                per_step = (steps_8n - steps_n) / (n8 - n)
                self.assertLessEqual(per_byte, most_bytes, "bytes allocated a facet")
                self.assertLessEqual(per_step, most_steps, "polygons read a facet")
                self.assertGreater(per_step, 0.4, "the probe counts the polygons read")
                del small, large


if __name__ == "__main__":
    unittest.main()
