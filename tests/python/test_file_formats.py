"""File formats at work: the registry of formats, detection, option objects and their
properties, scenes saved and opened in the formats the stand-in writes (Wavefront OBJ,
PLY in text and binary, STL text, the stand-in's own document, its PDF container)
through paths and Python binary streams, the format classes' own operations, the
glTF structural metadata and UTF-8 byte order marks."""
import io
import math
import os
import random
import stat
import struct
import tempfile
import unittest

import support
from scene_files import (QUAD, STL_FACETS, STL_POINTS, attributed, attributed_box, binary_stl, children, demo_scene,
                         geometry_of, joined, mesh_of, saved, vec3)

orbyte = None


def setUpModule():
    global orbyte, F, f, u, gltf
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities
    gltf = orbyte.formats.gltf


TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 0, 1)]


def world_box():
    return [(x * 2 + 10, y * 2, z * 2) for x, y, z in QUAD]


def world_tri():
    return [(x * 2 + 10, (y + 5) * 2, z * 2) for x, y, z in TRIANGLE]


def check_texts(test, found, expected):
    """The TypeError of an overload set: one text per overload, in order; None stands for the
    argument parser's own text."""
    test.assertIsInstance(found, list)
    test.assertEqual(len(found), len(expected))
    for text, wanted in zip(found, expected):
        if wanted is None:
            test.assertNotIn("can't build", text)
            test.assertIn("argument", text)
        else:
            test.assertEqual(text, wanted)


def open_descriptors():
    return len(os.listdir("/proc/self/fd"))


class Registry(support.HandleAccounting):
    def test_static_formats(self):
        o = orbyte
        classes = {"DRACO": f.DracoFormat, "MICROSOFT_3MF": f.Microsoft3MFFormat, "PDF": f.PdfFormat,
                   "PLY": f.PlyFormat, "RVM_TEXT": f.RvmFormat, "RVM_BINARY": f.RvmFormat}
        names = [k for k in vars(F) if k.isupper()]
        self.assertEqual(len(names), 51)
        # (field, the managed format's name, class): the irregular spellings are rows here
        rows = [(name, None, classes.get(name, F)) for name in names] + [
            ("FBX6100ASCII", "FBX6100ASCII", F), ("FBX6100_BINARY", "FBX6100Binary", F),
            ("STL_BINARY", "STLBinary", F), ("STLASCII", "STLASCII", F),
            ("GLTF_BINARY", "GLTF_Binary", F), ("ZORVIK_3D_WEB", "Zorvik3DWeb", F),
            ("COLLADA", "Collada", F), ("WAVEFRONT_OBJ", "WavefrontOBJ", F), ("RVM_TEXT", "RvmText", f.RvmFormat),
        ]
        for name, managed, class_ in rows:
            with self.subTest(name):
                first, second = getattr(F, name), getattr(F, name)
                self.assertIs(type(first), class_)
                self.assertIsNot(first, second)
                self.assertEqual(first, second)
                self.assertEqual(hash(first), hash(second))
                if managed is not None:
                    self.assertEqual(str(first), managed)
                # through an instance too
                self.assertEqual(getattr(first, name), first)
        self.assertEqual(str(orbyte.FileFormatType.COLLADA), "COLLADA")
        self.assertEqual(orbyte.FileFormatType.COLLADA.extension, ".dae")
        for absent in ("FBX7400_ASCII", "STL_ASCII"):
            self.assertFalse(hasattr(F, absent))
        with self.assertRaises(TypeError):
            F.GLTF = None

    def test_properties_of_a_format(self):
        obj = F.WAVEFRONT_OBJ
        self.assertEqual((obj.version, obj.extension, list(obj.extensions)), ("1.0", ".obj", [".obj"]))
        self.assertEqual(type(obj.extensions).__name__, "_ArrayWrapper_B3A70401")
        self.assertIs(obj.content_type, orbyte.FileContentType.ASCII)
        self.assertEqual(obj.file_format_type, orbyte.FileFormatType.WAVEFRONT_OBJ)
        cases = [("WAVEFRONT_OBJ", True, True), ("PLY", True, True), ("STLASCII", True, True),
                 ("STL_BINARY", True, True), ("FBX7400ASCII", False, False), ("DRACO", False, False)]
        for name, exports, imports in cases:
            with self.subTest(name):
                self.assertEqual((getattr(F, name).can_export, getattr(F, name).can_import), (exports, imports))
        self.assertIs(F.GLTF2_BINARY.content_type, orbyte.FileContentType.BINARY)
        with self.assertRaises(AttributeError):
            obj.version = "2"

    def test_formats_is_a_live_list_of_plain_formats(self):
        formats = F.formats
        self.assertEqual(type(formats).__name__, "_IListWrapper_F77919C5")
        items = list(formats)
        self.assertEqual(len(items), len(formats))
        self.assertTrue(all(type(item) is F for item in items))
        self.assertIn(F.PLY, items)  # the plain wrapper of the same managed object
        self.assertEqual(items[[str(i) for i in items].index("Draco")], F.DRACO)
        # the registry is read-only: a change is refused by the managed list
        with self.assertRaises(RuntimeError) as caught:
            formats.append(F.PLY)
        self.assertIn("NotSupportedException", str(caught.exception))
        self.assertEqual(len(F.formats), len(items))
        del formats, items

    def test_lookup_by_extension(self):
        cases = [(".obj", "WavefrontOBJ"), ("obj", "WavefrontOBJ"), ("OBJ", "WavefrontOBJ"),
                 ("scene.ply", "PLY"), (".stl", "STLASCII"), (".drc", "Draco"), (".fbx", "FBX6100ASCII"),
                 (".qqq", None), ("", None), (None, None)]
        for extension, expected in cases:
            with self.subTest(extension):
                found = F.get_format_by_extension(extension)
                self.assertEqual(None if found is None else str(found), expected)
                if found is not None:
                    self.assertIs(type(found), F)
        self.assertIs(type(F.get_format_by_extension(".drc")), F)  # never the format class
        with self.assertRaises(TypeError) as caught:
            F.get_format_by_extension(1)
        self.assertEqual(str(caught.exception), "can't build String from 'int'")


class Detection(support.HandleAccounting):
    def test_detect_what_the_stand_in_wrote(self):
        scene = demo_scene()
        with tempfile.TemporaryDirectory() as folder:
            cases = [("s.obj", F.WAVEFRONT_OBJ, "WavefrontOBJ"), ("s.ply", F.PLY, "PLY"),
                     ("s.stl", F.STLASCII, "STLASCII"), ("s.pdf", F.PDF, "PDF"),
                     ("s.tree", None, "OrbyteSceneDocument")]
            for name, format_, expected in cases:
                with self.subTest(name):
                    path = os.path.join(folder, name)
                    # a content that says the format under a name that does not
                    written = os.path.join(folder, "content-" + name.replace(".", "-") + ".bin")
                    scene.save(path) if format_ is None else scene.save(path, format_)
                    os.rename(path, written)
                    self.assertEqual(str(F.detect(written)), expected)
                    self.assertIs(type(F.detect(written)), F)
                    with open(written, "rb") as stream:
                        data = stream.read()
                    stream = io.BytesIO(data)
                    self.assertEqual(str(F.detect(stream, None)), expected)
                    self.assertEqual(stream.tell(), 0)  # the stream is where it was
                    self.assertEqual(str(F.detect(stream=io.BytesIO(data), file_name="x.qqq")), expected)
            binary = os.path.join(folder, "binary.ply")
            scene.save(binary, f.PlySaveOptions(orbyte.FileContentType.BINARY))
            self.assertEqual(str(F.detect(binary)), "PLY")
            junk = os.path.join(folder, "junk.qqq")
            with open(junk, "wb") as stream:
                stream.write(b"\x00\x01 nothing known")
            cases = [
                ("unknown content, unknown extension", lambda: F.detect(junk), None),
                ("unknown content, known extension", lambda: F.detect(io.BytesIO(b"\x00"), "a.obj"), "WavefrontOBJ"),
                ("a missing file by its extension", lambda: F.detect(os.path.join(folder, "gone.stl")), "STLASCII"),
                ("unknown stream, no name", lambda: F.detect(io.BytesIO(b"\x00\x01"), None), None),
                ("no stream, no name", lambda: F.detect(None, None), None),
                ("an empty stream", lambda: F.detect(io.BytesIO(), "x.unknownext"), None),
                ("a nexbase stream", lambda: F.detect(__import__("zorvik.nexbase").nexbase.BytesAsStream(
                    b"ply\nformat ascii 1.0\nend_header\n"), None), "PLY"),
            ]
            for label, call, expected in cases:
                with self.subTest(label):
                    found = call()
                    self.assertEqual(None if found is None else str(found), expected)

    def test_refused_arguments(self):
        # None: the argument parser's own text, whose words vary with the interpreter
        cases = [
            ("a stream alone", lambda: F.detect(io.BytesIO(b"v 1 2 3\n")),
             [None, "can't build String from '_io.BytesIO'"]),
            ("two ints", lambda: F.detect(1, 2), ["can't build Stream from 'int'", None]),
        ]
        for label, call, texts in cases:
            with self.subTest(label):
                with self.assertRaises(TypeError) as caught:
                    call()
                check_texts(self, caught.exception.args[0], texts)
        with self.assertRaises(RuntimeError) as caught:
            F.detect(None)
        self.assertIn("ArgumentNullException", str(caught.exception))


class FreshOptions(support.HandleAccounting):
    def test_created_options_are_the_base_type_until_cast(self):
        o = orbyte
        cases = [
            (F.WAVEFRONT_OBJ, "create_load_options", f.LoadOptions, f.ObjLoadOptions),
            (F.WAVEFRONT_OBJ, "create_save_options", f.SaveOptions, f.ObjSaveOptions),
            (F.PLY, "create_save_options", f.SaveOptions, f.PlySaveOptions),
            (F.STL_BINARY, "create_load_options", f.LoadOptions, f.StlLoadOptions),
            (F.GLTF2_BINARY, "create_save_options", f.SaveOptions, f.GltfSaveOptions),
            (F.FBX7700ASCII, "create_load_options", f.LoadOptions, f.FbxLoadOptions),
            (F.DRACO, "create_save_options", f.SaveOptions, f.DracoSaveOptions),
            (F.USDZ, "create_save_options", f.SaveOptions, f.UsdSaveOptions),
        ]
        for format_, method, base, specific in cases:
            with self.subTest(format=str(format_), method=method):
                options = getattr(format_, method)()
                self.assertIs(type(options), base)
                self.assertFalse(hasattr(options, "enable_materials"))
                self.assertEqual(options.file_format, format_)
                cast = specific._cast_to(options)
                self.assertNotEqual(cast.status, 0)
                self.assertIs(type(cast.value), specific)
                self.assertEqual(cast.value.file_format, format_)
                del options, cast
        # a format without options of its own gives none
        self.assertIsNone(F.BLENDER.create_load_options())
        self.assertIsNone(F.MAYA_ASCII.create_save_options())
        # a wrong cast is refused with a zero status
        self.assertEqual(f.PlyLoadOptions._cast_as(F.WAVEFRONT_OBJ.create_load_options()).status, 0)
        self.assertEqual(str(f.StlSaveOptions(o.FileContentType.BINARY).file_format), "STLBinary")
        self.assertEqual(str(f.GltfSaveOptions(o.FileContentType.BINARY).file_format), "GLTF2_Binary")


class OptionProperties(support.HandleAccounting):
    """Each row: the options, the property, its default, a new value, a refused value and the
    converter's text for it. Every row also reads back, and refuses deletion with the
    instance's own type name."""

    def check(self, rows):
        for make, name, default, value, wrong, text in rows:
            options = make()
            with self.subTest(type=type(options).__name__, property=name):
                self.assertEqual(getattr(options, name), default)
                setattr(options, name, value)
                self.assertEqual(getattr(options, name), value)
                with self.assertRaises(TypeError) as caught:
                    setattr(options, name, wrong)
                self.assertEqual(str(caught.exception), text % type(wrong).__name__)
                self.assertEqual(getattr(options, name), value)  # a refused value changes nothing
                with self.assertRaises(AttributeError) as caught:
                    delattr(options, name)
                self.assertEqual(str(caught.exception), "'zorvik.orbyte.formats.%s' object does not support deletion "
                                 "of '%s' property" % (type(options).__name__, name))
            del options

    def test_bool(self):
        B = "can't build bool from '%s'"
        ascii_ = orbyte.FileContentType.ASCII
        self.check([
            (f.ObjSaveOptions, "enable_materials", True, False, 1, B),
            (f.ObjSaveOptions, "flip_coordinate_system", False, True, None, B),
            (f.ObjLoadOptions, "flip_coordinate_system", False, True, 0, B),
            (lambda: f.PlySaveOptions(ascii_), "flip_coordinate", False, True, "yes", B),
            (f.AmfSaveOptions, "export_textures", False, True, 1.0, B),
            (f.Html5SaveOptions, "show_grid", True, False, 1, B),
            (f.GltfLoadOptions, "flip_tex_coord_v", True, False, 1, B),
            (lambda: f.FbxSaveOptions(ascii_), "fold_repeated_curve_data", None, True, 1, B),
        ])

    def test_int(self):
        I = "integer argument expected, got '%s'"
        self.check([
            (f.DracoSaveOptions, "position_bits", 14, 11, 1.5, I),
            (f.RvmLoadOptions, "cylinder_radial_segments", 16, -3, True, I),
            (f.Discreet3dsSaveOptions, "duplicated_name_counter_base", 2, 2147483647, "2", I),
        ])
        options = f.DracoSaveOptions()
        with self.assertRaises(OverflowError):
            options.color_bits = 2147483648
        del options

    def test_double(self):
        D = "numeric argument expected, got '%s'"
        self.check([
            (f.ObjLoadOptions, "scale", 1.0, 0.25, 1, D),
            (f.Html5SaveOptions, "field_of_view", 45.0, 60.5, "60", D),
            (f.Discreet3dsSaveOptions, "master_scale", 1.0, -2.0, None, D),
        ])

    def test_str(self):
        S = "can't build String from '%s'"
        self.check([
            (f.PlySaveOptions, "vertex_element", "vertex", "point", 1, S),
            (f.Html5SaveOptions, "up_vector", "y", "z", 1, S),
            (f.RvmSaveOptions, "creation_time", None, "2024-01-01", 1.0, S),
            (f.ObjLoadOptions, "file_name", None, "a.obj", 3, S),
            (f.AmfSaveOptions, "encoding", None, "utf-8", b"x", S),
        ])

    def test_enumeration(self):
        self.check([
            (f.DracoSaveOptions, "compression_level", f.DracoCompressionLevel.STANDARD,
             f.DracoCompressionLevel.OPTIMAL, 3, "can't build DracoCompressionLevel value from '%s'"),
            (f.PdfSaveOptions, "lighting_scheme", f.PdfLightingScheme.ARTWORK, f.PdfLightingScheme.CAD, 10,
             "can't build PdfLightingScheme value from '%s'"),
            (f.ColladaSaveOptions, "transform_style", f.ColladaTransformStyle.COMPONENTS,
             f.ColladaTransformStyle.MATRIX, None, "can't build ColladaTransformStyle value from '%s'"),
        ])

    def test_value_types_and_classes(self):
        self.check([
            (f.Html5SaveOptions, "look_at", vec3(0, 0, 0), vec3(1, 2, 3), None, "can't build Vector3 value from '%s'"),
            (f.Html5SaveOptions, "camera_position", vec3(10, 10, 10), vec3(0, 0, 5), (1.0, 2.0, 3.0),
             "can't build Vector3 value from '%s'"),
            (lambda: f.GltfSaveOptions(orbyte.FileContentType.ASCII), "fallback_normal", None, vec3(0, 1, 0), 1,
             "can't build Vector3 value from '%s'"),
            (f.ObjSaveOptions, "axis_system", None, orbyte.AxisSystem(orbyte.CoordinateSystem.LEFT_HANDED,
                                                                    orbyte.Axis.Z_AXIS, orbyte.Axis.X_AXIS), 1,
             "can't build AxisSystem value from '%s'"),
            (f.PdfLoadOptions, "password", None, bytearray(b"pw"), 1, "can't build byte[] from '%s'"),
        ])

    def test_file_format_of_options(self):
        o = orbyte
        cases = [
            (lambda: f.UsdSaveOptions(file_format=F.USDA), "USDA"),
            (lambda: f.UsdSaveOptions(), "USD"),
            (lambda: f.FbxLoadOptions(F.FBX7200_BINARY), "FBX7200Binary"),
            (lambda: f.RvmLoadOptions(o.FileContentType.BINARY), "RvmBinary"),
            (lambda: f.XLoadOptions(o.FileContentType.ASCII), "XText"),
            (lambda: f.ObjLoadOptions(), "WavefrontOBJ"),
        ]
        for make, expected in cases:
            with self.subTest(expected):
                self.assertEqual(str(make().file_format), expected)
                self.assertIs(type(make().file_format), F)
        with self.assertRaises(AttributeError):
            f.ObjLoadOptions().file_format = F.PLY

    def test_constructor_overload_order(self):
        CT = "can't build FileContentType value from 'int'"
        FF = "can't build FileFormat value from 'int'"
        NONE = None
        cases = [
            (f.GltfSaveOptions, [CT, FF]),
            (f.FbxSaveOptions, [FF, CT]),
            (f.StlLoadOptions, [NONE, CT]),
            (f.RvmLoadOptions, [CT, NONE]),
            (f.PlySaveOptions, [NONE, CT]),
            (f.UsdSaveOptions, [NONE, FF]),
        ]
        for type_, texts in cases:
            with self.subTest(type_.__name__):
                with self.assertRaises(TypeError) as caught:
                    type_(1)
                check_texts(self, caught.exception.args[0], texts)
        with self.assertRaises(TypeError) as caught:
            f.XLoadOptions()
        self.assertIn("content_type", str(caught.exception))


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


class FormatClasses(support.HandleAccounting):
    def test_ply_encode_and_decode(self):
        o = orbyte
        mesh = mesh_of("quad", QUAD, [(0, 1, 2, 3)])
        stream = io.BytesIO()
        self.assertIsNone(F.PLY.encode(mesh, stream))
        stream.seek(0)
        decoded = F.PLY.decode(stream)
        self.assertIs(type(decoded), o.entities.Geometry)
        self.assertEqual([(p.x, p.y, p.z) for p in decoded.control_points], [tuple(map(float, p)) for p in QUAD])
        self.assertEqual(list(o.entities.Mesh._cast_to(decoded).value.polygons[0]), [0, 1, 2, 3])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "quad.ply")
            options = f.PlySaveOptions(o.FileContentType.BINARY)
            F.PLY.encode(mesh, path, options)
            load = f.PlyLoadOptions()
            load.flip_coordinate_system = True
            self.assertEqual([(p.x, p.y, p.z) for p in F.PLY.decode(path, opt=None).control_points][2], (1, 1, 0))
            self.assertEqual([(p.x, p.y, p.z) for p in F.PLY.decode(path, load).control_points][2], (1, 0, -1))
            del options, load
        del mesh, decoded

    def test_draco_round_trip_and_released_views(self):
        o = orbyte
        mesh = mesh_of("quad", QUAD, [(0, 1, 2, 3)])
        options = f.DracoSaveOptions()
        options.compression_level = f.DracoCompressionLevel.OPTIMAL
        data = F.DRACO.encode(mesh, options)
        self.assertIsInstance(data, bytearray)
        self.assertEqual(bytes(data[:5]), b"DRACO")
        self.assertEqual(data[7], int(f.DracoCompressionLevel.OPTIMAL))  # recorded, not applied
        decoded = F.DRACO.decode(data)
        self.assertEqual([(p.x, p.y, p.z) for p in decoded.control_points], [tuple(map(float, p)) for p in QUAD])
        # the byte view is given back after the call: the bytearray can grow again
        data.extend(b"tail")
        broken = bytearray(data[:20])
        with self.assertRaises(RuntimeError) as caught:
            F.DRACO.decode(broken)
        self.assertIn("ImportException", str(caught.exception))
        broken.extend(b"more")
        stream = io.BytesIO()
        F.DRACO.encode(mesh, stream, None)
        self.assertEqual(stream.getvalue()[:5], b"DRACO")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "m.drc")
            F.DRACO.encode(mesh, path, None)
            self.assertEqual(len(F.DRACO.decode(path).control_points), 4)
        cases = [
            ("no entity", lambda: F.DRACO.encode(None, options), "(Parameter 'entity')"),
            # None in the second place is the stream overload's null stream, not the bytes overload
            ("a null stream", lambda: F.DRACO.encode(mesh, None, options), "(Parameter 'stream')"),
            ("a null file name", lambda: F.DRACO.encode(mesh, file_name=None, options=options), "(Parameter 'fileName')"),
        ]
        for label, call, parameter in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertTrue(str(caught.exception).startswith("Proxy error(System.ArgumentNullException)"))
                self.assertTrue(str(caught.exception).endswith(parameter), str(caught.exception))
        with self.assertRaises(TypeError) as caught:
            F.DRACO.decode(123)
        self.assertEqual(caught.exception.args[0], ["can't build String from 'int'", "can't build byte[] from 'int'"])
        del mesh, options, decoded

    def test_pdf_3mf_and_rvm(self):
        o = orbyte
        scene = demo_scene()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "s.pdf")
            scene.save(path, F.PDF)
            blocks = F.PDF.extract(path, None)
            self.assertEqual(len(blocks), 1)
            self.assertTrue(bytes(blocks[0]).startswith(b"orbyte-standin-scene 4\n"))
            with open(path, "rb") as stream:
                scenes = F.PDF.extract_scene(stream, b"any")
            self.assertEqual([n.name for n in scenes[0].root_node.child_nodes], ["box", "empty"])
            with self.assertRaises(RuntimeError) as caught:
                F.PDF.extract(io.BytesIO(b"%PDF-1.4 from elsewhere"), None)
            self.assertIn("not a PDF file this library wrote", str(caught.exception))
            attributes = os.path.join(folder, "attributes.txt")
            with open(attributes, "w") as stream:
                stream.write("NEW box\n  material := steel\n  weight := 12\nEND\nNEW nobody\n  x := 1\nEND\n")
            F.RVM_TEXT.load_attributes(scene, attributes, "rvm:")
            box = scene.root_node.get_child("box")
            self.assertEqual(box.get_property("rvm:material"), "steel")
            self.assertEqual(box.get_property("rvm:weight"), "12")
            with self.assertRaises(RuntimeError):
                F.RVM_BINARY.load_attributes(scene, io.BytesIO(b"orphan := 1\n"), None)
            del blocks, scenes, box
        node = scene.root_node.get_child("box")
        mf = F.MICROSOFT_3MF
        self.assertEqual((mf.is_buildable(node), mf.get_transform_for_build(node), mf.get_object_type(node)),
                         (True, None, "model"))
        moved = u.Matrix4.translate(1.0, 2.0, 3.0)
        mf.set_buildable(node, False, moved)
        F.MICROSOFT_3MF.set_object_type(node, "support")
        again = F.MICROSOFT_3MF  # another wrapper, the same records
        self.assertEqual((again.is_buildable(node), again.get_transform_for_build(node), again.get_object_type(node)),
                         (False, moved, "support"))
        mf.set_buildable(node, True, None)
        self.assertIsNone(mf.get_transform_for_build(node))
        del node, mf, moved, again


# ---- what the writers write of every entity kind the renderer draws

class ByteOrderMarks(support.HandleAccounting):
    """A UTF-8 byte order mark before the first line of a text format is passed over: detection
    tells the format by what follows it and the reader reads what follows it, by path (under
    the format's own extension or another) and through a stream alike. A binary form is told
    by its bytes as they stand."""

    MARK = b"\xef\xbb\xbf"

    def opened(self, how, data, folder, name):
        if how == "stream":
            scene = orbyte.Scene()
            scene.open(io.BytesIO(data))
            return scene
        path = os.path.join(folder, name)
        with open(path, "wb") as stream:
            stream.write(data)
        return orbyte.Scene.from_file(path)

    def detected(self, how, data, folder, name):
        if how == "stream":
            found = F.detect(io.BytesIO(data), None)
        else:
            path = os.path.join(folder, name)
            with open(path, "wb") as stream:
                stream.write(data)
            found = F.detect(path)
        return None if found is None else str(found)

    def test_every_text_format_with_a_mark_by_path_and_stream(self):
        scene = demo_scene()
        solid = mesh_of("m", TRIANGLE, [(0, 1, 2)])
        triangle = orbyte.Scene()
        triangle.root_node.create_child_node("t", solid)
        # (label, the unmarked bytes, the format's extension, the format detection names)
        cases = [
            ("OBJ", saved(scene, F.WAVEFRONT_OBJ), "obj", "WavefrontOBJ"),
            ("OBJ beginning with a comment", b"# made elsewhere\n" + saved(scene, F.WAVEFRONT_OBJ), "obj", "WavefrontOBJ"),
            ("PLY text", saved(scene, F.PLY), "ply", "PLY"),
            ("PLY text, CRLF header", saved(triangle, F.PLY).replace(b"\n", b"\r\n"), "ply", "PLY"),
            ("PLY binary", saved(scene, f.PlySaveOptions(orbyte.FileContentType.BINARY)), "ply", "PLY"),
            ("STL text", saved(scene, F.STLASCII), "stl", "STLASCII"),
            ("STL text, blank lines first", b"\n  \n" + saved(triangle, F.STLASCII), "stl", "STLASCII"),
            ("scene document", saved(scene, F.detect(io.BytesIO(b"orbyte-standin-scene 2\n"), None)), "oscene",
             "OrbyteSceneDocument"),
            ("scene document, first form", b"orbyte-standin-scene 1\nRootNode\n  a\n    b\n  c\n", "oscene",
             "OrbyteSceneDocument"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for label, data, extension, format_name in cases:
                expected = children(self.opened("stream", data, folder, "plain.bin"))
                self.assertNotEqual(expected, [])
                self.assertEqual(self.detected("stream", data, folder, "plain.bin"), format_name)
                for how, name in (("path", "marked." + extension), ("path", "marked.bin"), ("stream", None)):
                    with self.subTest(label, how=how, name=name):
                        self.assertEqual(self.detected(how, self.MARK + data, folder, name), format_name)
                        self.assertEqual(children(self.opened(how, self.MARK + data, folder, name)), expected)
        del scene, solid, triangle

    def test_a_binary_form_is_told_by_its_bytes(self):
        expected = [(STL_POINTS, [[0, 1, 2], [1, 3, 2]])]
        # a binary STL whose header begins with the mark's bytes, before "solid" or anything else
        for header in (self.MARK + b"solid marked", self.MARK + b"made by a scanner"):
            data = binary_stl(header, STL_FACETS)
            with tempfile.TemporaryDirectory() as folder:
                for how, name in (("path", "part.stl"), ("path", "part.bin"), ("stream", None)):
                    with self.subTest(header=header, how=how, name=name):
                        self.assertEqual(self.detected(how, data, folder, name), "STLBinary")
                        self.assertEqual([geometry for _, geometry in children(self.opened(how, data, folder, name))],
                                         expected)
        # the mark is text's: before a PDF's signature it makes no PDF
        pdf = saved(demo_scene(), F.PDF)
        self.assertEqual(str(F.detect(io.BytesIO(pdf), None)), "PDF")
        self.assertIsNone(F.detect(io.BytesIO(self.MARK + pdf), None))
        # a mark is passed over once, at the start only
        for label, data in (("two marks", self.MARK * 2 + b"ply\nformat ascii 1.0\nend_header\n"),
                            ("a mark after a blank line", b"\n" + self.MARK + b"solid a\nendsolid a\n")):
            with self.subTest(label):
                self.assertIsNone(F.detect(io.BytesIO(data), None))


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
