"""Scenes saved and opened in the formats the stand-in writes (Wavefront OBJ, PLY in text and
binary, STL text, the stand-in's own document, its PDF container) through paths and Python
binary streams: saved again byte for byte the same, failures, the glTF structural metadata,
and content told the same by path and through a stream."""
import io
import math
import os
import random
import stat
import struct
import tempfile
import unittest

import support
from scene_files import (QUAD, TRIANGLE_XZ as TRIANGLE, attributed, attributed_box, children, demo_scene, geometry_of,
                         joined, mesh_of, saved, vec3)

orbyte = None


def setUpModule():
    global orbyte, F, f, u, gltf
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities
    gltf = orbyte.formats.gltf


def world_box():
    return [(x * 2 + 10, y * 2, z * 2) for x, y, z in QUAD]


def world_tri():
    return [(x * 2 + 10, (y + 5) * 2, z * 2) for x, y, z in TRIANGLE]


def open_descriptors():
    return len(os.listdir("/proc/self/fd"))


def painted_triangle(node_name, rgb):
    """A scene of one node holding the triangle (1, 2, 3) (4, 5, 6) (7, 8, 9) and a Lambert
    material "red" of the colour."""
    scene = orbyte.Scene()
    node = scene.root_node.create_child_node(node_name, mesh_of("m", [(1, 2, 3), (4, 5, 6), (7, 8, 9)], [(0, 1, 2)]))
    red = orbyte.shading.LambertMaterial("red")
    red.diffuse_color = vec3(*rgb)
    node.material = red
    return scene


class RoundTrips(support.HandleAccounting):
    """A scene saved and opened again in each format, through a path and a BytesIO."""

    def expected(self, key):
        box, tri = world_box(), world_tri()
        quad = [[0, 1, 2, 3]]
        return {
            # one object per node, names kept, the geometry in world space
            "obj": [("box", (box, quad)), ("tri", (tri, [[0, 1, 2]])), ("empty", None)],
            # one mesh of everything, named after the first node with geometry
            "ply": [("box", (box + tri, quad + [[4, 5, 6]]))],
            # one solid per node with geometry, its polygons cut into triangles
            "stl": [("box", (box, [[0, 1, 2], [0, 2, 3]])), ("tri", (tri, [[0, 1, 2]]))],
        }[key]

    def test_each_format_through_a_path_and_a_stream(self):
        scene = demo_scene()
        o = orbyte
        binary_ply = f.PlySaveOptions(o.FileContentType.BINARY)
        cases = [
            ("obj", F.WAVEFRONT_OBJ, "obj"), ("obj", f.ObjSaveOptions(), "obj"),
            ("ply", F.PLY, "ply"), ("ply", binary_ply, "ply"),
            ("stl", F.STLASCII, "stl"), ("stl", f.StlSaveOptions(o.FileContentType.ASCII), "stl"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for extension, how, key in cases:
                with self.subTest(format=extension, how=type(how).__name__):
                    path = os.path.join(folder, "scene." + extension)
                    scene.save(path, how)
                    from_path = o.Scene.from_file(path)
                    self.assertEqual(children(from_path), self.expected(key))
                    stream = io.BytesIO()
                    scene.save(stream, how)
                    with open(path, "rb") as written:
                        self.assertEqual(stream.getvalue(), written.read())
                    stream.seek(0)
                    from_stream = o.Scene()
                    from_stream.open(stream)
                    self.assertEqual(children(from_stream), self.expected(key))
                    del from_path, from_stream
            # by the file name's extension alone, and with load options
            for extension in ("obj", "ply", "stl"):
                with self.subTest(by_name=extension):
                    path = os.path.join(folder, "by-name." + extension)
                    scene.save(path)
                    self.assertEqual(str(F.detect(path)), {"obj": "WavefrontOBJ", "ply": "PLY",
                                                           "stl": "STLASCII"}[extension])
                    again = o.Scene()
                    again.open(path, f.ObjLoadOptions())
                    self.assertEqual(children(again), self.expected(extension))
                    del again
        del binary_ply

    def test_the_stand_in_document_keeps_the_tree(self):
        scene = demo_scene()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "tree.txt")
            scene.save(path, None)  # no format: by the name, which no format claims
            with open(path) as stream:
                self.assertEqual(stream.readline(), "orbyte-standin-scene 4\n")
            again = orbyte.Scene.from_file(path)
            self.assertEqual([n.name for n in again.root_node.child_nodes], ["box", "empty"])
            box = again.root_node.get_child("box")
            self.assertEqual(box.child_nodes[0].name, "tri")
            # the transforms come back exactly
            self.assertEqual(box.transform.translation, vec3(10, 0, 0))
            self.assertEqual(box.transform.scaling, vec3(2, 2, 2))
            self.assertEqual(box.child_nodes[0].transform.translation, vec3(0, 5, 0))
            turned = scene.root_node.get_child("empty")
            turned.transform.rotation = u.Quaternion(0.5, 0.5, 0.5, 0.5)
            turned.transform.translation = vec3(0.1, 1 / 3, -7e-300)
            scene.save(path)
            turned_again = orbyte.Scene.from_file(path).root_node.get_child("empty").transform
            self.assertEqual(turned_again.rotation, u.Quaternion(0.5, 0.5, 0.5, 0.5))
            self.assertEqual(turned_again.translation, vec3(0.1, 1 / 3, -7e-300))
            self.assertEqual(turned_again.scaling, vec3(1, 1, 1))
            with open(path, "rb") as stream:
                self.assertEqual(str(F.detect(stream, None)), "OrbyteSceneDocument")
            with open(path, "w") as stream:
                stream.write("orbyte-standin-scene 1\nRootNode\n  a\tT 1 2\n")
            with self.assertRaises(RuntimeError) as caught:
                orbyte.Scene.from_file(path)
            self.assertIn("scene document line 3: malformed transform: 'T 1 2'", str(caught.exception))
            del again, box, turned, turned_again

    def test_a_binary_file_and_other_streams(self):
        scene = demo_scene()
        nexbase = __import__("zorvik.nexbase").nexbase
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "file.obj")
            with open(path, "wb") as stream:
                scene.save(stream, F.WAVEFRONT_OBJ)
                self.assertFalse(stream.closed)  # the caller's file stays open
            with open(path, "rb") as stream:
                again = orbyte.Scene()
                again.open(stream)
            self.assertEqual(children(again), self.expected("obj"))
            with open(path, "rb") as stream:
                data = stream.read()
            third = orbyte.Scene()
            third.open(nexbase.BytesAsStream(data))
            self.assertEqual([n.name for n in third.root_node.child_nodes], ["box", "tri", "empty"])
            target = nexbase.BytesAsStream(b"")
            scene.save(target, F.WAVEFRONT_OBJ)
            self.assertEqual(target.getvalue(), data)
            del again, third

    def test_the_stream_is_not_kept(self):
        import sys
        scene = demo_scene()
        stream = io.BytesIO()
        before = sys.getrefcount(stream)
        for _ in range(20):
            stream.seek(0)
            scene.save(stream, F.PLY)
            stream.seek(0)
            scene_again = orbyte.Scene()
            scene_again.open(stream)
        self.assertEqual(sys.getrefcount(stream), before)
        del scene_again

    def test_options_show_in_the_written_text(self):
        o = orbyte
        scene = painted_triangle("point", (1, 0, 0))
        obj = f.ObjSaveOptions()
        plain = saved(scene, obj).decode()
        self.assertIn("\nv 1 2 3\n", plain)
        self.assertNotIn("mtllib", plain)  # a stream without a file name gets no library beside it
        self.assertIn("\nusemtl red\n", plain)
        obj.flip_coordinate_system = True
        self.assertIn("\nv 1 -3 2\n", saved(scene, obj).decode())  # y-up turned into z-up
        obj.enable_materials = False
        self.assertNotIn("mtllib", saved(scene, obj).decode())
        ply = f.PlySaveOptions(o.FileContentType.ASCII)
        self.assertIn(b"\nformat ascii 1.0\n", saved(scene, ply))
        self.assertIn(b"\n1 2 3\n", saved(scene, ply))
        ply.flip_coordinate = True
        self.assertIn(b"\n1 -3 2\n", saved(scene, ply))
        ply.vertex_element = "point"
        self.assertIn(b"\nelement point 3\n", saved(scene, ply))
        binary = f.PlySaveOptions(o.FileContentType.BINARY)
        data = saved(scene, binary)
        self.assertIn(b"\nformat binary_little_endian 1.0\n", data)
        import struct
        body = data[data.index(b"end_header\n") + 11:]
        self.assertIn(b"\nproperty float x\nproperty float y\nproperty float z\n", data)  # the points are floats' values
        self.assertEqual(struct.unpack_from("<3f", body), (1.0, 2.0, 3.0))
        self.assertEqual(struct.unpack_from("<Biii", body, 36), (3, 0, 1, 2))
        stl = f.StlSaveOptions(o.FileContentType.ASCII)
        stl.flip_coordinate_system = True
        self.assertIn(b"vertex 1 -3 2\n", saved(scene, stl))
        del obj, ply, binary, stl

    def test_materials_beside_a_file_and_flipping_on_load(self):
        o = orbyte
        scene = painted_triangle("n", (1, 0.5, 0))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "painted.obj")
            options = f.ObjSaveOptions()
            options.flip_coordinate_system = True
            scene.save(path, options)
            with open(os.path.join(folder, "painted.mtl")) as stream:
                self.assertEqual(stream.read(), "# orbyte stand-in materials\nnewmtl red\nKa 0 0 0\nKd 1 0.5 0\nKe 0 0 0\n"
                                                "d 1\nillum 1\n")
            load = f.ObjLoadOptions()
            again = o.Scene()
            again.open(path, load)
            self.assertEqual(geometry_of(again.root_node.child_nodes[0])[0], [(1, -3, 2), (4, -6, 5), (7, -9, 8)])
            self.assertEqual(again.root_node.child_nodes[0].material.name, "red")
            load.flip_coordinate_system = True
            load.scale = 2.0
            again.open(path, load)
            self.assertEqual(geometry_of(again.root_node.child_nodes[0])[0], [(2, 4, 6), (8, 10, 12), (14, 16, 18)])
            load.enable_materials = False
            again.open(path, load)
            self.assertIsNone(again.root_node.child_nodes[0].material)
            # a stream save writes the library beside the options' file name
            options.file_name = os.path.join(folder, "streamed.obj")
            stream = io.BytesIO()
            scene.save(stream, options)
            self.assertIn(b"mtllib streamed.mtl", stream.getvalue())
            self.assertTrue(os.path.exists(os.path.join(folder, "streamed.mtl")))
            del again, load, options

    def test_a_named_nodes_only_scene_of_many_nodes(self):
        scene = orbyte.Scene()
        for i in range(300):
            scene.root_node.create_child_node("node%03d" % i)
        stream = io.BytesIO()
        scene.save(stream, F.WAVEFRONT_OBJ)
        self.assertGreater(len(stream.getvalue()), 64 * 1024 // 32)
        stream.seek(0)
        again = orbyte.Scene()
        again.open(stream)
        self.assertEqual([n.name for n in again.root_node.child_nodes], ["node%03d" % i for i in range(300)])
        del again


def random_unit(rng):
    # rejection sampling takes about one try in two: a thousand failing is no chance
    for _ in range(1000):
        v = [rng.uniform(-1.0, 1.0) for _ in range(3)]
        length = math.sqrt(sum(x * x for x in v))
        if 0.1 < length <= 1.0:
            return [x / length for x in v]
    raise AssertionError("no unit vector in a thousand tries")


def scene_with_normals_and_uvs():
    """A scene with every kind of thing a save carries beside plain geometry: a box under a turned,
    scaled and moved node, with a normal and a UV per corner and a textured Phong material; a
    mesh of 201 points each with a random unit normal and UV; a point cloud beside them."""
    e, s = orbyte.entities, orbyte.shading
    rng = random.Random(44)
    scene = orbyte.Scene()
    shiny = s.PhongMaterial("shiny")
    shiny.diffuse_color, shiny.specular_color = vec3(0.85, 0.15, 0.1), vec3(0.3, 0.3, 0.3)
    shiny.shininess, shiny.transparency = 20.0, 0.1
    texture = s.Texture("wood")
    texture.file_name = "wood.png"
    shiny.set_texture(s.Material.MAP_DIFFUSE, texture)
    box = scene.root_node.create_child_node("box", attributed_box(), shiny)
    box.transform.set_scale(2.0, 0.5, 1.5)
    box.transform.set_euler_angles(30.0, 45.0, -60.0)
    box.transform.set_translation(1.0, -2.0, 3.0)
    points = [tuple(rng.uniform(-5.0, 5.0) for _ in range(3)) for _ in range(201)]
    mesh = attributed(mesh_of("random", points, [(i, i + 1, i + 2) for i in range(0, 201, 3)]),
                      e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT,
                      normals=[random_unit(rng) for _ in points], uvs=[(rng.random(), rng.random()) for _ in points])
    scene.root_node.create_child_node("random", mesh)
    cloud = e.PointCloud("cloud")
    cloud.control_points.extend([u.Vector4(rng.uniform(-1, 1), rng.uniform(-1, 1), rng.uniform(-1, 1), 1.0)
                                 for _ in range(5)])
    scene.root_node.create_child_node("points", cloud)
    return scene


class SecondSaves(support.HandleAccounting):
    """A file the stand-in wrote, opened and saved again, is written byte for byte the same, in
    every format it writes: the points in the file's order, the normals as they were read."""

    def test_a_second_save_changes_nothing(self):
        binary = f.PlySaveOptions(orbyte.FileContentType.BINARY)
        rows = [("OBJ", "x.obj", F.WAVEFRONT_OBJ), ("PLY text", "x.ply", F.PLY), ("PLY binary", "x.ply", binary),
                ("STL", "x.stl", F.STLASCII), ("scene document", "x.scene", None),
                ("PDF", "x.pdf", F.PDF)]
        scene = scene_with_normals_and_uvs()
        for label, name, how in rows:
            with self.subTest(label), tempfile.TemporaryDirectory() as first, tempfile.TemporaryDirectory() as second:
                # the scene document by its extension, which no format claims
                given = [how] if how is not None else []
                scene.save(os.path.join(first, name), *given)
                orbyte.Scene.from_file(os.path.join(first, name)).save(os.path.join(second, name), *given)
                files = sorted(os.listdir(first))
                self.assertEqual(sorted(os.listdir(second)), files)
                for written in files:
                    with open(os.path.join(first, written), "rb") as a, open(os.path.join(second, written), "rb") as b:
                        self.assertTrue(a.read() == b.read(), written + " differs")
        del scene, binary


class Failures(support.HandleAccounting):
    def test_failures(self):
        scene = demo_scene()
        closed = io.BytesIO()
        closed.close()
        cases = [
            ("a format the stand-in does not write", lambda: scene.save(io.BytesIO(), F.FBX7400ASCII),
             "Proxy error(System.NotSupportedException): this library does not write the FBX7400ASCII format"),
            ("options of such a format", lambda: scene.save(io.BytesIO(), f.GltfSaveOptions(orbyte.FileContentType.ASCII)),
             "Proxy error(System.NotSupportedException): this library does not write the GLTF2 format"),
            ("a closed stream, saving", lambda: scene.save(closed, F.PLY), "Proxy error("),
            ("a closed stream, opening", lambda: orbyte.Scene().open(closed), "Proxy error("),
            ("a null stream", lambda: scene.save(None, F.PLY), "Proxy error(System.ArgumentNullException)"),
            ("a null format for a stream", lambda: scene.save(io.BytesIO(), None),
             "Proxy error(System.ArgumentNullException)"),
            ("a malformed PLY", lambda: orbyte.Scene().open(io.BytesIO(b"ply\nformat ascii 1.0\nelement vertex 2\n"
                                                                     b"property double x\nend_header\n1\n")),
             "Proxy error(Zorvik.Orbyte.ImportException): PLY line 7: the data ends early, in row 1 (counted from 0) of the "
             "element 'vertex', of the 2 rows the header declares"),
            ("a PLY list of impossible length", lambda: orbyte.Scene().open(io.BytesIO(
                b"ply\nformat binary_little_endian 1.0\nelement face 1\nproperty list int int vertex_indices\n"
                b"end_header\n\xff\xff\xff\x7f")),
             "Proxy error(Zorvik.Orbyte.ImportException): PLY: the data is malformed in row 0 (counted from 0) of the element "
             "'face': a list longer than the bytes that follow"),
            ("an OBJ face without its vertex", lambda: orbyte.Scene().open(io.BytesIO(b"v 1 2 3\nf 1 2 3\n")),
             "Proxy error(Zorvik.Orbyte.ImportException): OBJ line 2: no vertex 2"),
        ]
        for label, call, text in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertTrue(str(caught.exception).startswith(text), str(caught.exception))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "other.fbx")
            with open(path, "wb") as stream:
                stream.write(b"Kaydara FBX Binary  \x00")
            with self.assertRaises(RuntimeError) as caught:
                orbyte.Scene.from_file(path)
            self.assertEqual(str(caught.exception),
                             "Proxy error(System.NotSupportedException): this library does not read the FBX6100ASCII format")
        with tempfile.TemporaryFile("w+") as text_file:
            with self.assertRaises(TypeError) as caught:
                scene.save(text_file, F.PLY)
            self.assertIn("can't build Stream from '_io.TextIOWrapper'", caught.exception.args[0])
        # a refused open leaves the scene as it was
        kept = demo_scene()
        with self.assertRaises(RuntimeError):
            kept.open(io.BytesIO(b"v 1 2 3\nf 1 9 3\n"))
        self.assertEqual([n.name for n in kept.root_node.child_nodes], ["box", "empty"])
        del kept

    def test_a_read_only_folder(self):
        scene = demo_scene()
        with tempfile.TemporaryDirectory() as folder:
            if os.geteuid() == 0:
                locked = "/sys"  # refused even to the superuser
            else:
                locked = os.path.join(folder, "locked")
                os.mkdir(locked)
                os.chmod(locked, stat.S_IRUSR | stat.S_IXUSR)
            try:
                descriptors = open_descriptors()
                for name, how in (("s.obj", F.WAVEFRONT_OBJ), ("s.ply", f.PlySaveOptions()), ("s.tree", None)):
                    with self.subTest(name):
                        target = os.path.join(locked, name)
                        with self.assertRaises(RuntimeError) as caught:
                            scene.save(target) if how is None else scene.save(target, how)
                        self.assertTrue(str(caught.exception).startswith("Proxy error(System."), str(caught.exception))
                        self.assertFalse(os.path.exists(target))
                self.assertEqual(open_descriptors(), descriptors)
            finally:
                if locked != "/sys":
                    os.chmod(locked, stat.S_IRWXU)

    def test_save_options_take_no_load_options(self):
        with self.assertRaises(TypeError) as caught:
            orbyte.Scene().save("x.obj", f.GltfLoadOptions())
        texts = caught.exception.args[0]
        self.assertEqual(len(texts), 5)
        self.assertEqual(texts[-1], "can't build SaveOptions value from 'zorvik.orbyte.formats.GltfLoadOptions'")


class StructuralMetadataAtWork(support.HandleAccounting):
    def test_schema_tables_and_attachments(self):
        o = orbyte
        s = gltf.StructuralMetadata
        scene = o.Scene()
        self.assertIsNone(s.from_address(scene))
        metadata = s()
        metadata.attach(scene)
        found = s.from_address(scene)
        self.assertIsNot(found, metadata)
        self.assertEqual(found, metadata)
        colours = metadata.create_enum("colours")
        self.assertEqual(colours.add_value("red", 1).value, 1)
        self.assertEqual([(v.name, v.value) for v in colours.values], [("red", 1)])
        building = metadata.create_class("building")
        height = building.add_property("height", u.Vector3)
        self.assertEqual(height.name, "height")
        colour = building.add_property("colour", colours, False, None)
        self.assertEqual(colour.enum_type.name, "colours")
        self.assertIsNone(building.add_property(s.Property("floors", o.Scene)))  # overload 004 gives nothing
        tags = building.add_property("tags", "Tags", "free text", o.Scene, False, 4)
        self.assertEqual((tags.display_name, tags.count, tags.normalized), ("Tags", 4, False))
        self.assertEqual([p.name for p in building.properties], ["height", "colour", "floors", "tags"])
        with self.assertRaises(RuntimeError):
            building.add_property("height", u.Vector3)  # a name is taken once
        table = metadata.create_property_table("buildings", building)
        self.assertEqual(table.meta_class.name, "building")
        self.assertEqual([t.name for t in metadata.property_tables], ["buildings"])
        values = [("height", 12.5), ("colour", 1), ("floors", [1, 2, 3]), ("tags", "old town")]
        for name, value in values:
            table.add_value(name, value)
        table.add_value(height, True)  # by the property itself, replacing the value
        values[0] = ("height", True)
        for name, value in values:
            with self.subTest(name):
                got = table.get_value(name)
                self.assertEqual(got, value)
                self.assertIs(type(got), type(value))
        with self.assertRaises(RuntimeError) as caught:
            table.add_value("width", 1)
        self.assertIn("KeyNotFoundException", str(caught.exception))
        user_data = o.entities.VertexElementUserData()
        self.assertIsNone(s.PropertyTable.from_address(user_data))
        table.attach(user_data)
        self.assertEqual(s.PropertyTable.from_address(user_data).name, "buildings")
        self.assertIsNone(s.PropertyTable.from_address(None))
        # not on the module, and not the root Property
        self.assertNotIn("PropertyTable", vars(gltf))
        self.assertIsNot(s.Property, o.Property)
        del scene, metadata, found, colours, building, height, colour, tags, table, user_data


class AlikeByPathAndStream(support.HandleAccounting):
    """Content is told the same by path (under its format's extension or another) and through
    a stream without a name: each input is detected as one format, and opens to the same
    scene, or is refused with the same error, every way."""

    @staticmethod
    def ply_of_lone_carriage_returns(encoding):
        head = ["ply", "format %s 1.0" % encoding, "element vertex 3", "property double x", "property double y",
                "property double z", "element face 1", "property list uchar int vertex_indices", "end_header"]
        body = b"0 0 0\r1 0 0\r0 0 1\r3 0 1 2\r" if encoding == "ascii" else struct.pack("<9dB3i", 0, 0, 0, 1, 0, 0,
                                                                                           0, 0, 1, 3, 0, 1, 2)
        return "\r".join(head + [""]).encode() + body

    def cases(self):
        """(label, bytes, the format's extension, the format detected, the scene's children or the refusal)"""
        triangle = orbyte.Scene()
        triangle.root_node.create_child_node("t", mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        stl = saved(triangle, F.STLASCII)
        self.assertTrue(stl.startswith(b"solid t\n") and len(stl) > 84, stl)
        square = saved(triangle, F.WAVEFRONT_OBJ)
        cases = [
            ("PLY text, a header of lone CRs", self.ply_of_lone_carriage_returns("ascii"), "ply", "PLY",
             "PLY: the header's lines end in a carriage return alone, and a PLY header line ends in a line feed"),
            ("PLY binary, a header of lone CRs", self.ply_of_lone_carriage_returns("binary_little_endian"), "ply", "PLY",
             "PLY: the header's lines end in a carriage return alone, and a PLY header line ends in a line feed"),
            ("the OBJ of an empty scene", saved(orbyte.Scene(), F.WAVEFRONT_OBJ), "obj", "WavefrontOBJ", []),
            ("an OBJ of lone CRs and comments alone", b"# one\r# two\r\r", "obj", "WavefrontOBJ", []),
            ("an OBJ whose comments run past the head", b"# a long preamble\n" * 400 + square, "obj", "WavefrontOBJ",
             children(triangle)),
        ]
        # a text STL's solid line holding a control byte that no text line end is: text, as its
        # size is no binary STL's for the count its bytes 80 to 83 would give
        for byte in list(range(0x01, 0x09)) + list(range(0x0e, 0x20)):
            name = "t%cpart" % byte
            cases.append(("STL text, a solid named with 0x%02x" % byte, stl.replace(b"solid t", b"solid " + name.encode(), 1),
                          "stl", "STLASCII", [(name, children(triangle)[0][1])]))
        return cases

    def outcome(self, how, data, folder, name):
        try:
            if how == "stream":
                scene = orbyte.Scene()
                scene.open(io.BytesIO(data))
            else:
                path = os.path.join(folder, name)
                with open(path, "wb") as stream:
                    stream.write(data)
                scene = orbyte.Scene.from_file(path)
        except RuntimeError as error:
            text = str(error)
            prefix = "Proxy error(Zorvik.Orbyte.ImportException): "
            self.assertTrue(text.startswith(prefix), text)
            text = text[len(prefix):]
            return text.split(" cannot be opened: ", 1)[1] if how == "path" else text
        return children(scene)

    def test_detected_and_opened_alike(self):
        with tempfile.TemporaryDirectory() as folder:
            for label, data, extension, format_name, expected in self.cases():
                for how, name in (("path", "input." + extension), ("path", "input.bin"), ("stream", None)):
                    with self.subTest(label, how=how, name=name):
                        if how == "stream":
                            found = F.detect(io.BytesIO(data), None)
                        else:
                            with open(os.path.join(folder, name), "wb") as stream:
                                stream.write(data)
                            found = F.detect(os.path.join(folder, name))
                        self.assertEqual(None if found is None else str(found), format_name)
                        self.assertEqual(self.outcome(how, data, folder, name), expected)


if __name__ == "__main__":
    unittest.main()
