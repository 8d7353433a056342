"""What the writers of OBJ, PLY and STL save, beyond the geometry's points and faces: a
material library with one definition for each material (not for each name), a point cloud's
normals and texture coordinates in PLY, and a refused save that writes nothing to its target,
however far into the scene the refused number stands."""
import io
import math
import os
import re
import struct
import tempfile
import unittest

import support
from scene_files import attributed, cloud_of, diffuse_of, files_of, joined, mesh_of, opened, point, saved

orbyte = None

EXPORT = "Proxy error(Zorvik.Orbyte.ExportException): "
NAN, INF = float("nan"), float("inf")


def setUpModule():
    global orbyte, F, f, e, u
    orbyte = joined()
    F, f, e, u = orbyte.FileFormat, orbyte.formats, orbyte.entities, orbyte.utilities


TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]

RED, BLUE, GREEN, YELLOW, GREY = (1.0, 0.0, 0.0), (0.0, 0.0, 1.0), (0.0, 1.0, 0.0), (1.0, 1.0, 0.0), (0.5, 0.5, 0.5)


def f32(x):
    """x as single precision gives it back."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


class MaterialsKeptApart(support.HandleAccounting):
    """Each material gets a definition of its own in the library, named as the guide says:
    two materials of one name (or of none) stay two, and one material on many nodes stays one."""

    def painted(self, nodes, materials):
        """A scene of a triangle a node, (node name, material key or None) each; materials:
        {key: (material name or None, colour)}, one material object a key."""
        made = {}
        for key, (name, colour) in materials.items():
            made[key] = orbyte.shading.LambertMaterial(name) if name is not None else orbyte.shading.LambertMaterial()
            made[key].diffuse_color = u.Vector3(*colour)
        scene = orbyte.Scene()
        for node_name, key in nodes:
            node = scene.root_node.create_child_node(node_name, mesh_of(node_name, TRIANGLE, [(0, 1, 2)]))
            if key is not None:
                node.material = made[key]
        return scene

    def test_each_material_comes_back_in_its_own_colour(self):
        rows = [
            # (nodes, materials, each node's usemtl, the definitions in the library)
            ("two of one name, two without one",
             [("a", "red"), ("b", "blue"), ("c", "green"), ("d", "yellow")],
             {"red": ("paint", RED), "blue": ("paint", BLUE), "green": (None, GREEN), "yellow": (None, YELLOW)},
             ["paint", "paint_2", "material", "material_2"], ["paint", "paint_2", "material", "material_2"]),
            ("one material on three nodes", [("a", "red"), ("b", "red"), ("c", "red")], {"red": ("paint", RED)},
             ["paint", "paint", "paint"], ["paint"]),
            # a material really named paint_2 keeps its name; the second paint is numbered past it
            ("a name that ends as a number would",
             [("a", "red"), ("b", "blue"), ("c", "green")],
             {"red": ("paint", RED), "blue": ("paint", BLUE), "green": ("paint_2", GREEN)},
             ["paint", "paint_3", "paint_2"], ["paint", "paint_3", "paint_2"]),
            ("a nameless material beside one named material",
             [("a", "green"), ("b", "red")], {"green": (None, GREEN), "red": ("material", RED)},
             ["material_2", "material"], ["material_2", "material"]),
            ("a name that comes back trimmed beside the trimmed name",
             [("a", "red"), ("b", "blue")], {"red": ("paint ", RED), "blue": ("paint", BLUE)},
             ["paint_2", "paint"], ["paint_2", "paint"]),
            # the nodes without a material after the first that has one take the fallback's
            ("shared and bare nodes mixed",
             [("a", "red"), ("b", None), ("c", "blue"), ("d", "red")],
             {"red": ("paint", RED), "blue": ("paint", BLUE)},
             ["paint", "default", "paint_2", "paint"], ["paint", "paint_2", "default"]),
        ]
        for label, nodes, materials, used, defined in rows:
            with self.subTest(label), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "painted.obj")
                self.painted(nodes, materials).save(path, F.WAVEFRONT_OBJ)
                with open(path) as stream:
                    self.assertEqual([line[7:] for line in stream.read().splitlines() if line.startswith("usemtl ")],
                                     used)
                with open(os.path.join(folder, "painted.mtl")) as stream:
                    self.assertEqual([line[7:] for line in stream.read().splitlines() if line.startswith("newmtl ")],
                                     defined)
                back = orbyte.Scene.from_file(path)
                colours = {}
                for node in back.root_node.child_nodes:
                    diffuse = diffuse_of(node)
                    colours[node.name] = (diffuse.x, diffuse.y, diffuse.z)
                expected = {name: materials[key][1] for name, key in nodes if key is not None}
                expected.update({name: (0.8, 0.8, 0.8) for name, key in nodes if key is None})
                self.assertEqual(colours, expected)
                del back

    def test_materials_opened_shared_save_again_the_same(self):
        # the nodes that share a material in the file share it when opened, so that the next
        # save defines it once again rather than once a node
        # (the fallback of a bare node is defined last, and opens as a material of its own: a
        # bare node stands last here, where a second save defines it in the same place)
        nodes = [("a", "red"), ("b", "blue"), ("c", "red"), ("d", "green"), ("e", None)]
        materials = {"red": ("paint", RED), "blue": ("paint", BLUE), "green": (None, GREEN)}
        with tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
            self.painted(nodes, materials).save(os.path.join(first, "x.obj"), F.WAVEFRONT_OBJ)
            back = orbyte.Scene.from_file(os.path.join(first, "x.obj"))
            a, c = back.root_node.child_nodes[0], back.root_node.child_nodes[2]
            self.assertEqual(a.material.name, "paint")
            self.assertEqual(c.material.name, "paint")
            back.save(os.path.join(second, "x.obj"), F.WAVEFRONT_OBJ)
            self.assertEqual(files_of(second), files_of(first))
            del back, a, c


def cloud_with(points, mapping, reference, normals=None, uvs=None, indices=None):
    cloud = e.PointCloud("scan")
    for p in points:
        cloud.control_points.append(point(*p))
    return attributed(cloud, mapping, reference, uvs=uvs, normals=normals, indices=indices)


def cloud_items(node, kind):
    """The items of the node's point cloud's element of a kind, one a point, as the reader gives them (per point)."""
    for entity in node.entities:
        cloud = e.PointCloud._cast_as(entity).value
        if cloud is None:
            continue
        element = cloud.get_element(kind)
        if element is None:
            return None
        if kind == e.VertexElementType.UV:
            return [(v.x, v.y) for v in e.VertexElementUV._cast_to(element).value.data]
        return [(v.x, v.y, v.z) for v in e.VertexElementNormal._cast_to(element).value.data]
    return None


SCAN = [(0.5, 0.25, 1.0), (-1.0, 2.0, 0.125), (3.0, -0.75, 2.5), (0.1, 0.2, 0.3)]
SCAN_NORMALS = [(0.0, 0.0, 1.0), (0.6, 0.8, 0.0), (0.0, -1.0, 0.0), (0.48, 0.6, 0.64)]
SCAN_UVS = [(0.0, 0.0), (0.25, 0.75), (1.0, 0.5), (0.1, 0.9)]


class PointCloudAttributes(support.HandleAccounting):
    """A point cloud's normals and texture coordinates go into PLY, one a point, in each encoding,
    so that a scan opened and saved keeps them; OBJ's point statements carry none."""

    ENCODINGS = [("text", lambda: f.PlySaveOptions(orbyte.FileContentType.ASCII)),
                 ("binary", lambda: f.PlySaveOptions(orbyte.FileContentType.BINARY))]

    def mappings(self):
        """(label, the cloud, its normals and texture coordinates a point) of each mapping a cloud's element takes."""
        M, R = e.MappingMode, e.ReferenceMode
        reverse = [3, 2, 1, 0]
        return [
            ("by point, direct", cloud_with(SCAN, M.CONTROL_POINT, R.DIRECT, SCAN_NORMALS, SCAN_UVS),
             SCAN_NORMALS, SCAN_UVS),
            ("by point, through indices",
             cloud_with(SCAN, M.CONTROL_POINT, R.INDEX_TO_DIRECT, SCAN_NORMALS, SCAN_UVS, indices=reverse),
             SCAN_NORMALS[::-1], SCAN_UVS[::-1]),
            ("one for all", cloud_with(SCAN, M.ALL_SAME, R.DIRECT, SCAN_NORMALS[1:2], SCAN_UVS[2:3]),
             SCAN_NORMALS[1:2] * 4, SCAN_UVS[2:3] * 4),
            ("normals only", cloud_with(SCAN, M.CONTROL_POINT, R.DIRECT, normals=SCAN_NORMALS), SCAN_NORMALS, None),
        ]

    def check_back(self, data, normals, uvs, points=SCAN):
        scene = orbyte.Scene()
        scene.open(io.BytesIO(data))
        node = scene.root_node.child_nodes[0]
        self.assertEqual(cloud_of(node), points)
        # written as floats, as PLY writes a normal and a texture coordinate: each comes back
        # as the float it was written as (binary), or as the shortest text of it (text)
        for kind, want in ((e.VertexElementType.NORMAL, normals), (e.VertexElementType.UV, uvs)):
            got = cloud_items(node, kind)
            self.assertEqual(got is None, want is None)
            if want is not None:
                self.assertEqual([tuple(f32(x) for x in item) for item in got],
                                 [tuple(f32(x) for x in item) for item in want])
        del scene, node

    def test_a_cloud_keeps_its_normals_and_texture_coordinates_in_each_encoding(self):
        for label, cloud, normals, uvs in self.mappings():
            for encoding, options in self.ENCODINGS:
                with self.subTest(label, encoding=encoding, how="scene"):
                    scene = orbyte.Scene()
                    scene.root_node.create_child_node("scan", cloud)
                    self.check_back(saved(scene, options()), normals, uvs)
                    del scene
                with self.subTest(label, encoding=encoding, how="encoder"):
                    stream = io.BytesIO()
                    F.PLY.encode(cloud, stream, options())
                    self.check_back(stream.getvalue(), normals, uvs)
            del cloud

    def test_a_cloud_under_a_turned_node_has_its_normals_turned(self):
        cloud = cloud_with(SCAN, e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT, SCAN_NORMALS)
        scene = orbyte.Scene()
        node = scene.root_node.create_child_node("scan", cloud)
        # a mirror in x that doubles it, then a quarter turn about z: a normal goes as the
        # surface it stands on, by the inverse transpose, R S^-1 here, made unit again
        node.transform.set_euler_angles(0.0, 0.0, math.pi / 2)
        node.transform.set_scale(-2.0, 1.0, 1.0)
        back = orbyte.Scene()
        back.open(io.BytesIO(saved(scene, F.PLY)))
        turned = cloud_items(back.root_node.child_nodes[0], e.VertexElementType.NORMAL)
        c, s = math.cos(math.pi / 2), math.sin(math.pi / 2)
        for (nx, ny, nz), got in zip(SCAN_NORMALS, turned):
            a, b = -nx / 2.0, ny
            want = (a * c - b * s, a * s + b * c, nz)
            length = math.sqrt(sum(x * x for x in want))
            for x, y in zip(got, want):
                self.assertAlmostEqual(x, y / length, places=6)
        # and the points went the same way
        self.assertEqual(len(cloud_of(back.root_node.child_nodes[0])), len(SCAN))
        for (x, y, z), got in zip(SCAN, cloud_of(back.root_node.child_nodes[0])):
            for p, q in zip(got, (-2.0 * x * c - y * s, -2.0 * x * s + y * c, z)):
                self.assertAlmostEqual(p, q, places=12)
        del cloud, scene, node, back

    def test_a_scan_opened_and_saved_keeps_its_normals(self):
        rows = "".join("%r %r %r %r %r %r %r %r\n" % (p + n + t) for p, n, t in zip(SCAN, SCAN_NORMALS, SCAN_UVS))
        scan = ("ply\nformat ascii 1.0\nelement vertex 4\nproperty double x\nproperty double y\nproperty double z\n"
                "property float nx\nproperty float ny\nproperty float nz\nproperty float u\nproperty float v\n"
                "end_header\n" + rows).encode()
        for encoding, options in self.ENCODINGS:
            with self.subTest(encoding):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(scan))
                first = saved(scene, options())
                self.check_back(first, SCAN_NORMALS, SCAN_UVS)
                again = orbyte.Scene()
                again.open(io.BytesIO(first))
                self.assertEqual(saved(again, options()), first)
                del scene, again

    def test_obj_point_statements_carry_no_attributes(self):
        cloud = cloud_with(SCAN, e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT, SCAN_NORMALS, SCAN_UVS)
        scene = orbyte.Scene()
        scene.root_node.create_child_node("scan", cloud)
        text = saved(scene, F.WAVEFRONT_OBJ).decode()
        self.assertEqual([line.split()[0] for line in text.splitlines() if not line.startswith("#")],
                         ["o"] + ["v"] * 4 + ["p"])
        back = orbyte.Scene()
        back.open(io.BytesIO(text.encode()))
        self.assertEqual(cloud_of(back.root_node.child_nodes[0]), SCAN)
        del cloud, scene, back


def grid(name, side, last=None):
    """A side x side grid of points in quads, its last point `last` where given: more than a
    block of any format (64 KiB) for a side of 60."""
    points = [(x * 0.125, y * 0.25, (x * y) % 7 * 0.5) for y in range(side) for x in range(side)]
    if last is not None:
        points[-1] = last
    corners = [y * side + x for y in range(side - 1) for x in range(side - 1)]
    return mesh_of(name, points, [(c, c + 1, c + side + 1, c + side) for c in corners])


def flat_normals(mesh):
    return attributed(mesh, e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT,
                      normals=[(0, 0, 1)] * len(mesh.control_points))


class RecordingStream(io.RawIOBase):
    """A Python stream that keeps every write, to see that a refused save made none."""

    def __init__(self):
        io.RawIOBase.__init__(self)
        self.writes = []

    def writable(self):
        return True

    def write(self, data):
        self.writes.append(bytes(data))
        return len(data)


class RefusalsWriteNothing(support.HandleAccounting):
    """A writer streams to its target, and checks all it would refuse before its first byte: a
    refusal in the last node of a scene whose first node fills many blocks leaves a stream
    unwritten, and a file (and the folder it stands in) as it was."""

    def scene_refused_last(self, last):
        """A large grid first, then a node holding `last` under a material (so that OBJ writes a library)."""
        scene = orbyte.Scene()
        scene.root_node.create_child_node("big", flat_normals(grid("big", 60)))
        node = scene.root_node.create_child_node("last", last)
        node.material = orbyte.shading.LambertMaterial("paint")
        return scene

    def rows(self):
        """(label, writer: format name, the call given a target, the refusal)."""
        text, binary = orbyte.FileContentType.ASCII, orbyte.FileContentType.BINARY
        node = "the node 'last' cannot be saved: its %s is %s, and a file holds finite numbers only"
        single = "the node 'last' cannot be saved: its %s is %s, beyond the single precision PLY writes it in"
        bad_point = self.scene_refused_last(mesh_of("m", [(0, 0, 0), (1, 0, 0), (0, NAN, 0)], [(0, 1, 2)]))
        big_point = self.scene_refused_last(mesh_of("m", [(0, 0, 0), (1, 0, 0), (0, 1e39, 0)], [(0, 1, 2)]))
        bad_normal = self.scene_refused_last(attributed(mesh_of("m", TRIANGLE, [(0, 1, 2)]), e.MappingMode.CONTROL_POINT,
                                                        e.ReferenceMode.DIRECT, normals=[(0, 0, 1), (0, 0, 1), (INF, 0, 1)]))
        big_uv = self.scene_refused_last(attributed(mesh_of("m", TRIANGLE, [(0, 1, 2)]), e.MappingMode.CONTROL_POINT,
                                                    e.ReferenceMode.DIRECT, uvs=[(0, 0), (0, 1e39), (0, 1)]))
        cloud_normal = self.scene_refused_last(cloud_with(SCAN, e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT,
                                                          [(0, 0, 1), (0, 0, 1), (0, NAN, 1), (0, 0, 1)]))
        sound = self.scene_refused_last(mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        # a triangle naming a point just past the mesh's, or before its first, after a long run of sound ones
        past = self.scene_refused_last(mesh_of("m", TRIANGLE, [(0, 1, 2)] * 5000 + [(0, 2, 3)]))
        before = self.scene_refused_last(mesh_of("m", TRIANGLE, [(0, 1, 2)] * 5000 + [(-1, 0, 1)]))
        corner = "the node 'last' cannot be saved: polygon 5000 of its Mesh 'm' %s names the control point %d, and the mesh has 3"
        # the grid's last point not finite: every other point comes before it in the file
        last_point = grid("g", 60, last=(0, 0, NAN))
        last_normal = attributed(grid("g", 60), e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT,
                                 normals=[(0, 0, 1)] * 3599 + [(0, 0, -INF)])
        encoded = "the Mesh 'g' cannot be encoded: its %s is %s, and a file holds finite numbers only"
        bad_face = f.PlySaveOptions(text)
        bad_face.face_element = "vertex"
        spaced = f.PlySaveOptions(binary)
        spaced.vertex_element = "two words"

        def save(scene, how):
            return lambda target: scene.save(target, how)

        def encode(entity, how):
            return lambda target: F.PLY.encode(entity, target, how)

        # the grid's point numbers in the last node: it has 3 points, after the grid's 3600 in the merged PLY
        return [
            ("a point", "OBJ", save(bad_point, F.WAVEFRONT_OBJ), node % ("point 2", "(NaN, NaN, NaN)")),
            ("a point", "PLY text", save(bad_point, f.PlySaveOptions(text)), node % ("point 2", "(NaN, NaN, NaN)")),
            ("a point", "PLY binary", save(bad_point, f.PlySaveOptions(binary)), node % ("point 2", "(NaN, NaN, NaN)")),
            ("a point", "STL", save(bad_point, F.STLASCII), node % ("point 2", "(NaN, NaN, NaN)")),
            ("a point", "STL binary", save(bad_point, F.STL_BINARY), node % ("point 2", "(NaN, NaN, NaN)")),
            ("a point past single precision", "STL binary", save(big_point, F.STL_BINARY),
             "the node 'last' cannot be saved: its point 2 is (0, 1E+39, 0), beyond the single precision binary STL "
             "writes it in"),
            ("a triangle past the points", "OBJ", save(past, F.WAVEFRONT_OBJ), corner % ("(0 2 3)", 3)),
            ("a triangle past the points", "PLY binary", save(past, f.PlySaveOptions(binary)), corner % ("(0 2 3)", 3)),
            ("a triangle past the points", "STL", save(past, F.STLASCII), corner % ("(0 2 3)", 3)),
            ("a triangle past the points", "STL binary", save(past, F.STL_BINARY), corner % ("(0 2 3)", 3)),
            ("a triangle before the points", "PLY binary", save(before, f.PlySaveOptions(binary)), corner % ("(-1 0 1)", -1)),
            ("a normal", "OBJ", save(bad_normal, F.WAVEFRONT_OBJ), node % ("normal 2", "(Infinity, 0, 1)")),
            ("a normal", "PLY text", save(bad_normal, F.PLY), node % ("normal 2", "(Infinity, 0, 1)")),
            ("a texture coordinate past single precision", "PLY binary", save(big_uv, f.PlySaveOptions(binary)),
             single % ("texture coordinate 1", "(0, 1E+39)")),
            ("a point cloud's normal", "PLY text", save(cloud_normal, F.PLY),
             node % ("normal of point 2", "(0, NaN, 1)")),
            ("a point cloud's normal", "PLY binary", save(cloud_normal, f.PlySaveOptions(binary)),
             node % ("normal of point 2", "(0, NaN, 1)")),
            ("the face element named vertex", "PLY text", save(sound, bad_face),
             "PLY: the face element is named 'vertex', the name readers take the points from; the faces need a name "
             "of their own"),
            ("a vertex element of two words", "PLY binary", save(sound, spaced),
             "PLY: the vertex element name 'two words' is not one word of printable ASCII characters"),
            ("the last point", "PLY encoder", encode(last_point, f.PlySaveOptions(text)),
             encoded % ("point 3599", "(0, 0, NaN)")),
            ("the last normal", "PLY encoder", encode(last_normal, f.PlySaveOptions(binary)),
             encoded % ("normal 3599", "(0, 0, -Infinity)")),
        ]

    def test_a_refused_save_writes_nothing_to_a_stream_or_a_file(self):
        with tempfile.TemporaryDirectory() as folder:
            for label, writer, call, message in self.rows():
                with self.subTest(label, writer=writer, target="stream"):
                    stream = RecordingStream()
                    with self.assertRaises(RuntimeError) as caught:
                        call(stream)
                    self.assertEqual(str(caught.exception), EXPORT + message)
                    self.assertEqual(stream.writes, [])
                with self.subTest(label, writer=writer, target="file"):
                    path = os.path.join(folder, "kept." + writer.split()[0].lower())
                    with open(path, "wb") as old:
                        old.write(b"kept")
                    before = files_of(folder)
                    with self.assertRaises(RuntimeError) as caught:
                        call(path)
                    self.assertEqual(str(caught.exception), EXPORT + message)
                    self.assertEqual(files_of(folder), before)

    def test_the_scenes_save_once_their_refused_item_is_sound(self):
        # the same large scenes with the last node sound: each writer fills many blocks
        scene = self.scene_refused_last(mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        for how in (F.WAVEFRONT_OBJ, F.PLY, f.PlySaveOptions(orbyte.FileContentType.BINARY), F.STLASCII, F.STL_BINARY):
            with self.subTest(how=str(how)):
                stream = RecordingStream()
                scene.save(stream, how)
                self.assertGreater(len(stream.writes), 1)
                # every block but the last is whole
                self.assertEqual({len(w) for w in stream.writes[:-1]}, {64 * 1024})
        del scene


class LargeSavesThroughAPath(support.HandleAccounting):
    """A save through a path of several MiB, which reaches the device a MiB at a time as it is
    written, holds what the same save into a stream holds, byte for byte, whether its length
    falls on a MiB or not; it replaces the file there, and leaves nothing else in the folder."""

    def test_the_file_holds_what_the_stream_is_given(self):
        rows = [("PLY binary", lambda: f.PlySaveOptions(orbyte.FileContentType.BINARY), 420),
                ("PLY binary, a side of another length", lambda: f.PlySaveOptions(orbyte.FileContentType.BINARY), 377),
                ("OBJ", lambda: F.WAVEFRONT_OBJ, 300), ("STL", lambda: F.STLASCII, 200),
                ("STL binary", lambda: F.STL_BINARY, 200)]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "large.out")
            with open(path, "wb") as stream:
                stream.write(b"the old file")
            for label, how, side in rows:
                with self.subTest(label):
                    scene = orbyte.Scene()
                    scene.root_node.create_child_node("grid", grid("grid", side))
                    expected = saved(scene, how())
                    self.assertGreater(len(expected), 2 * 2 ** 20)
                    scene.save(path, how())
                    with open(path, "rb") as stream:
                        self.assertTrue(stream.read() == expected)
                    self.assertEqual(os.listdir(folder), ["large.out"])
                    del scene


class ChangingStream(RecordingStream):
    """A stream whose first write runs `change`: a Python stream may change the scene while it is saved into it."""

    def __init__(self, change):
        RecordingStream.__init__(self)
        self.change = change

    def write(self, data):
        if self.change is not None:
            change, self.change = self.change, None
            change()
        return RecordingStream.write(self, data)


class ChangedWhileWritten(support.HandleAccounting):
    """A save writes to its target as it goes: what its Python stream changes of the scene after
    the save was checked (a point turned NaN, points or polygons taken away, a polygon past the
    points) fails the save where it is met, naming the node or the list, rather than being
    written; and no file names what it did not write."""

    def test_a_point_made_not_finite_by_the_stream_fails_the_save(self):
        for how, label in [(lambda: F.WAVEFRONT_OBJ, "OBJ"), (lambda: F.PLY, "PLY text"),
                           (lambda: f.PlySaveOptions(orbyte.FileContentType.BINARY), "PLY binary"),
                           (lambda: F.STLASCII, "STL"), (lambda: F.STL_BINARY, "STL binary")]:
            with self.subTest(label):
                mesh = grid("g", 100)
                scene = orbyte.Scene()
                # a node before it, which PLY merges into one part with it: the refusal names the node changed
                scene.root_node.create_child_node("first", mesh_of("first", TRIANGLE, [(0, 1, 2)]))
                scene.root_node.create_child_node("grid", mesh)
                last = len(mesh.control_points) - 1

                def change():
                    mesh.control_points[last] = point(NAN, 0.0, 0.0)

                stream = ChangingStream(change)
                with self.assertRaises(RuntimeError) as caught:
                    scene.save(stream, how())
                self.assertEqual(str(caught.exception),
                                 EXPORT + "the node 'grid' cannot be saved: its point became (NaN, NaN, NaN) while it "
                                          "was written")
                # what reached the stream before is a whole first block, without the point
                self.assertGreater(len(stream.writes), 0)
                if "binary" not in label:
                    self.assertNotIn(b"nan", b"".join(stream.writes).lower())
                del mesh, scene

    def test_a_point_moved_off_the_floats_its_header_declares_fails_the_save(self):
        # a grid of floats, saved with float x, y and z: its last point moved by the stream to a
        # value no float holds is refused, however the save reaches it; moved to other floats, it
        # is written as it is then
        moved = (0.1, 0.25, 0.5)
        ways = [("in place", None, False, False, moved), ("placed", (2.0, 2.0, 2.0), False, False, (0.2, 0.5, 1.0)),
                ("flipped", None, True, False, moved), ("with normals", None, False, True, moved)]
        for label, scale, flip, normals, shown in ways:
            for to, refused in ((moved, True), ((0.375, -0.0, 3.0), False)):
                with self.subTest(label, to=to):
                    mesh = grid("grid", 100)
                    if normals:
                        flat_normals(mesh)
                    scene = orbyte.Scene()
                    node = scene.root_node.create_child_node("grid", mesh)
                    if scale is not None:
                        node.transform.set_scale(*scale)
                    last = len(mesh.control_points) - 1

                    def change():
                        mesh.control_points[last] = point(*to)

                    options = f.PlySaveOptions(orbyte.FileContentType.BINARY)
                    options.flip_coordinate = flip
                    stream = ChangingStream(change)
                    if refused:
                        with self.assertRaises(RuntimeError) as caught:
                            scene.save(stream, options)
                        self.assertEqual(str(caught.exception),
                                         EXPORT + "the node 'grid' cannot be saved: its point became (%s, %s, %s) while it "
                                                  "was written, which the float x, y and z its header declares do not hold"
                                         % tuple("%g" % v for v in shown))
                        continue
                    scene.save(stream, options)
                    data = b"".join(stream.writes)
                    end = data.index(b"end_header\n") + len(b"end_header\n")
                    self.assertIn(b"\nproperty float x\nproperty float y\nproperty float z\n", data[:end])
                    row = 24 if normals else 12
                    # through the node's matrix a -0 comes out +0, through the identity it is kept
                    x, y, z = (v * scale[0] + 0.0 for v in to) if scale is not None else to
                    self.assertEqual(data[end + last * row:end + last * row + 12],
                                     struct.pack("<3f", *((x, -z, y) if flip else (x, y, z))))
                    del mesh, scene, node

    # each edit a Python stream's first write makes to the mesh being saved into it, and what
    # each format then says: a refusal (its text after EXPORT), or None where the file written
    # is whole and sound (the edit is to what the format took before its first byte, or writes
    # as it finds it); "PDF" stands for a PDF whose document came out of another length
    POINTS_GONE = "the node 'grid' cannot be saved: the points of its Mesh 'grid' changed while they were written, from 2304 to 0"
    POLYGONS_GONE = ("the node 'grid' cannot be saved: the polygons of its Mesh 'grid' changed while they were written, "
                     "from 2209 to 0")
    PAST = ("the node 'grid' cannot be saved: polygon 2208 of its Mesh 'grid' became (0 1 2309) while it was written: "
            "it names the point 2309, and the save holds 2304")
    WIDE = ("the node 'grid' cannot be saved: polygon 2208 of its Mesh 'grid' became (0 1 2 3 4 5 6 7 ...) while it was "
            "written: its 300 corners are more than the header's uchar count holds")
    # binary STL counts its facets before its first byte: a polygon cut into more facets than
    # counted fails the save
    FACETS = ("the node 'grid' cannot be saved: its polygons changed while they were written: they were cut into 4418 "
              "facets when the save began, and into more as it was written")
    UVS_GONE = "the node 'grid' cannot be saved: the texture coordinates of its Mesh 'grid' changed while they were written"
    DOCUMENT = "the scene document cannot carry the %s: it held %d items when the save began, and %d as it was written"
    # a grid whose first block (64 KiB) ends within its points in every format: its numbers
    # are written with many digits
    SIDE = 48

    def grid(self):
        side = self.SIDE
        points = [(x * 0.1234567891, y * 0.9876543211, (x * y) % 7 / 3.0) for y in range(side) for x in range(side)]
        corners = [y * side + x for y in range(side - 1) for x in range(side - 1)]
        mesh = mesh_of("grid", points, [(c, c + 1, c + side + 1, c + side) for c in corners])
        return attributed(mesh, e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT,
                          uvs=[(i % side / 3.0, i // side / 7.0) for i in range(side * side)])
    FORMATS = ["OBJ", "PLY text", "PLY binary", "STL", "document", "PDF", "STL binary"]
    EDITS = [
        ("the points cleared", lambda mesh: mesh.control_points.clear(),
         [POINTS_GONE] * 4 + [DOCUMENT % ("ControlPoints of Mesh 'grid'", 2304, 0)] * 2 + [POINTS_GONE]),
        ("the polygons cleared", lambda mesh: mesh.polygons.clear(),
         [POLYGONS_GONE] * 4 + [DOCUMENT % ("Polygons of Mesh 'grid'", 2209, 0)] * 2 + [POLYGONS_GONE]),
        # the document carries a mesh as the model holds it, a polygon past its points too
        ("the last polygon past the points", lambda mesh: mesh.polygons.__setitem__(len(mesh.polygons) - 1, [0, 1, 2309]),
         [PAST] * 4 + [None, "PDF", PAST]),
        ("points added, the last polygon on one of them",
         lambda mesh: (mesh.control_points.extend([point(9, 9, 9)] * 10), mesh.polygons.__setitem__(len(mesh.polygons) - 1, [0, 1, 2309])),
         [PAST] * 4 + [DOCUMENT % ("ControlPoints of Mesh 'grid'", 2304, 2314)] * 2 + [PAST]),
        # PLY declares the type of a face's corner count in its header, from the largest face
        ("a face of 300 corners", lambda mesh: mesh.polygons.__setitem__(len(mesh.polygons) - 1, list(range(300))),
         [None, WIDE, WIDE, None, None, "PDF", FACETS]),
        # PLY reads a point's texture coordinate as it writes the point, as OBJ its vt lines; STL writes none
        ("the texture coordinates cleared", lambda mesh: mesh.get_element(e.VertexElementType.UV).clear(),
         [UVS_GONE, UVS_GONE, UVS_GONE, None] + [DOCUMENT % ("Data of a VertexElementUV", SIDE * SIDE, 0)] * 2 + [None]),
    ]

    def how(self, label):
        return {"OBJ": F.WAVEFRONT_OBJ, "PLY text": F.PLY, "PLY binary": f.PlySaveOptions(orbyte.FileContentType.BINARY),
                "STL": F.STLASCII, "document": F.get_format_by_extension(".oscene"), "PDF": F.PDF,
                "STL binary": F.STL_BINARY}[label]

    @staticmethod
    def dangling(data, label):
        """The first face index of a text file that names a vertex not written before it; None when none does."""
        if label not in ("OBJ", "PLY text"):
            return None
        lines = data.decode("ascii", "replace").split("\n")
        if label == "OBJ":
            vertices = 0
            for line in lines:
                if line.startswith("v "):
                    vertices += 1
                elif line.startswith("f "):
                    for corner in line.split()[1:]:
                        if not 1 <= int(corner.split("/")[0]) <= vertices:
                            return line
            return None
        end = lines.index("end_header")
        declared = int([line for line in lines if line.startswith("element vertex ")][0].split()[-1])
        written = lines[end + 1:]
        vertices = min(declared, len(written))
        for line in written[declared:]:
            numbers = line.split()
            if len(numbers) > 1 and not all(0 <= int(i) < vertices for i in numbers[1:]):
                return line
        return None

    def test_a_mesh_changed_by_the_stream_fails_the_save_or_is_written_whole(self):
        for edit_label, edit, outcomes in self.EDITS:
            for label, outcome in zip(self.FORMATS, outcomes):
                with self.subTest(edit_label, format=label):
                    mesh = self.grid()
                    scene = orbyte.Scene()
                    scene.root_node.create_child_node("grid", mesh)
                    stream = ChangingStream(lambda: edit(mesh))
                    if outcome is None:
                        scene.save(stream, self.how(label))
                        data = b"".join(stream.writes)
                        self.assertIsNone(self.dangling(data, label))
                        self.assertEqual(len(opened(data)), 1)
                    else:
                        with self.assertRaises(RuntimeError) as caught:
                            scene.save(stream, self.how(label))
                        if outcome == "PDF":
                            self.assertRegex(str(caught.exception), "^" + re.escape(EXPORT) + r"PDF: the scene changed while it "
                                             r"was saved \(its document was \d+ bytes long, then \d+\)$")
                        else:
                            self.assertEqual(str(caught.exception), EXPORT + outcome)
                        data = b"".join(stream.writes)
                        # the stream had what came before, and no face in it names a vertex it lacks
                        self.assertGreater(len(data), 0)
                        self.assertIsNone(self.dangling(data, label))
                        if label in ("document", "PDF", "PLY binary"):
                            # cut short of its closing line, of its length or of its faces: refused whole
                            with self.assertRaises(RuntimeError):
                                opened(data)
                    del mesh, scene, stream

    def test_an_index_moved_onto_an_item_no_corner_used_is_refused_not_written_as_another(self):
        # the items are numbered among those the corners use when the save begins: one left
        # unused then has no number, and a corner the stream moves onto it is refused, never
        # written as the first item
        side = self.SIDE
        count = side * side
        for kind, label in (("uvs", "texture coordinates"), ("normals", "normals")):
            with self.subTest(kind):
                points = [(x * 0.1234567891, y * 0.9876543211, 0.0) for y in range(side) for x in range(side)]
                corners = [y * side + x for y in range(side - 1) for x in range(side - 1)]
                mesh = mesh_of("grid", points, [(c, c + 1, c + side + 1, c + side) for c in corners])
                # an item a point, and one more past them that no point names
                items = {"uvs": [(i / (count + 1.0), 0.5) for i in range(count + 1)],
                         "normals": [(0.0, 0.0, 1.0)] * count + [(1.0, 0.0, 0.0)]}
                attributed(mesh, e.MappingMode.CONTROL_POINT, e.ReferenceMode.INDEX_TO_DIRECT,
                           indices=range(count), **{kind: items[kind]})
                element = mesh.get_element(e.VertexElementType.UV if kind == "uvs" else e.VertexElementType.NORMAL)
                moved = list(range(count))
                moved[count - 1] = count
                scene = orbyte.Scene()
                scene.root_node.create_child_node("grid", mesh)
                stream = ChangingStream(lambda: element.set_indices(moved))
                with self.assertRaises(RuntimeError) as caught:
                    scene.save(stream, F.WAVEFRONT_OBJ)
                self.assertEqual(str(caught.exception), EXPORT + "the node 'grid' cannot be saved: the %s of its Mesh "
                                 "'grid' changed while they were written" % label)
                self.assertIsNone(self.dangling(b"".join(stream.writes), "OBJ"))
                del mesh, element, scene, stream

    def test_a_list_the_document_wrote_already_and_the_stream_changed_is_refused_before_the_closing_line(self):
        # a small mesh written whole in the first block, then a large one: the stream's first
        # write takes the small mesh's polygons away after they were written
        small = mesh_of("small", TRIANGLE, [(0, 1, 2)])
        scene = orbyte.Scene()
        scene.root_node.create_child_node("small", small)
        scene.root_node.create_child_node("grid", self.grid())
        stream = ChangingStream(lambda: small.polygons.clear())
        with self.assertRaises(RuntimeError) as caught:
            scene.save(stream, F.get_format_by_extension(".oscene"))
        self.assertEqual(str(caught.exception), EXPORT + "the scene document cannot carry the Polygons of Mesh 'small': it "
                                                         "held 1 item when the save began, and 0 once it was written")
        data = b"".join(stream.writes)
        self.assertGreater(len(data), 64 * 1024)
        self.assertNotIn(b"\nend ", data)
        del small, scene, stream


if __name__ == "__main__":
    unittest.main()
