"""File formats and their options: the registry of formats, detection (past a UTF-8 byte
order mark as well), option objects and their properties, and the format classes' own
operations."""
import io
import os
import tempfile
import unittest

import support
from scene_files import (QUAD, STL_FACETS, STL_POINTS, TRIANGLE_XZ as TRIANGLE, binary_stl, children, demo_scene,
                         joined, mesh_of, saved, vec3)

orbyte = None


def setUpModule():
    global orbyte, F, f, u, gltf
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities
    gltf = orbyte.formats.gltf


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


if __name__ == "__main__":
    unittest.main()
