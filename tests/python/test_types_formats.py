"""The file-format types beyond their registration and one member each
(test_declared_types.py): the static fields of FileFormat, list arguments, the open and
save overloads that take formats and options, and the converters each type needs (what a
refused base member makes invalid: test_declared_types.py)."""
import os
import tempfile
import unittest

import support

orbyte = None
probe = None


def setUpModule():
    global orbyte, probe
    orbyte = support.joined()
    probe = support.Probe()


def missing(name):
    return os.path.join(tempfile.gettempdir(), "orbyte-absent-folder", name)


def stand_in(path, type_, name=None):
    return support.new_stand_in(probe, path, type_, name)


class StaticFields(support.HandleAccounting):
    def test_static_fields_are_installed_in_their_order(self):
        fields = [k for k in vars(orbyte.FileFormat) if k.isupper() or k == "formats"]
        self.assertEqual(len(fields), 52)
        self.assertEqual(fields[:3], ["formats", "FBX6100ASCII", "FBX6100_BINARY"])
        self.assertEqual(fields[-1], "PCD_BINARY")
        self.assertLess(fields.index("STL_BINARY"), fields.index("STLASCII"))
        type_fields = [k for k in vars(orbyte.FileFormatType) if k.isupper()]
        self.assertEqual(len(type_fields), 27)
        self.assertEqual((type_fields[0], type_fields[-1]), ("MAYA", "ZORVIK_3D_WEB"))
        for absent in ("GLTF2", "FBX7400ASCII", "RVM_TEXT"):
            self.assertNotIn(absent, type_fields)


class ListArguments(support.HandleAccounting):
    """A managed-list argument takes None, a live list wrapper or a Python list or sequence,
    whose items the stand-in reads during the call; anything else is refused."""

    def test_list_arguments(self):
        f = orbyte.formats
        s = f.gltf.StructuralMetadata
        options = f.ObjLoadOptions()
        live = options.lookup_paths
        prop = s.Property("p", orbyte.Scene)

        def paths(value):
            options.lookup_paths = value
            read = options.lookup_paths
            return None if read is None else (type(read).__name__, list(read))

        cases = [
            ("a list of str", lambda: paths(["a", "b"]), ("_ListWrapper_B3A70401", ["a", "b"])),
            ("a tuple", lambda: paths(("c",)), ("_ListWrapper_B3A70401", ["c"])),
            ("None", lambda: paths(None), None),
            ("a live list wrapper", lambda: paths(live), ("_ListWrapper_B3A70401", [])),
            ("a list of properties", lambda: [p.name for p in s.ClassType("c", "", "", [prop, prop]).properties],
             ["p", "p"]),
            ("no properties", lambda: len(s.ClassType("c", "", "", None).properties), 0),
            ("a tuple of values", lambda: [v.value for v in s.EnumType("e", (s.EnumValue("a", 3),)).values], [3]),
        ]
        for label, call, expected in cases:
            with self.subTest(label):
                self.assertEqual(call(), expected)
        for label, call, text in [
            ("an int for lookup paths", lambda: setattr(options, "lookup_paths", 1),
             "can't build List value from 'int'"),
            ("an int for the values", lambda: s.EnumType("e", 3), "can't build List value from 'int'"),
            ("too few arguments", lambda: s.ClassType("c"), None),
        ]:
            with self.subTest(label):
                with self.assertRaises(TypeError) as caught:
                    call()
                if text is not None:
                    self.assertEqual(str(caught.exception), text)
        # a value that is no element fails while the stand-in reads the list
        with self.assertRaises(RuntimeError) as caught:
            s.EnumType("e", [1])
        self.assertIn("can't build EnumValue value from 'int'", str(caught.exception))
        del live, prop


class SceneFilesWithFormats(support.ShimTrace):
    """Opening and saving with a format or options: every overload of the two sets
    reaches its own shim member."""

    def test_each_overload_runs_its_member(self):
        import io
        o, f = orbyte, orbyte.formats
        scene = o.Scene()
        file_format = stand_in("FileFormat", o.FileFormat)
        draco = stand_in("Formats.DracoFormat", f.DracoFormat)
        gltf, amf = f.GltfSaveOptions(o.FileContentType.ASCII), f.AmfSaveOptions()
        obj, stl = f.ObjLoadOptions(), f.StlLoadOptions()
        cases = [
            ("save(str, FileFormat)", lambda: scene.save("x", file_format), "Scene.call_003_Save"),
            ("save(str, a format class)", lambda: scene.save("x", draco), "Scene.call_003_Save"),
            ("save(str, SaveOptions)", lambda: scene.save("x", gltf),
             "Scene.call_004_Save"),
            ("save(stream, FileFormat)", lambda: scene.save(io.BytesIO(), file_format), "Scene.call_000_Save"),
            ("save(stream, SaveOptions)", lambda: scene.save(io.BytesIO(), amf),
             "Scene.call_001_Save"),
            ("open(str, LoadOptions)", lambda: scene.open(missing("x"), obj), "Scene.call_001_Open"),
            ("open with the options keyword", lambda: scene.open(file_name=missing("x"), options=stl),
             "Scene.call_001_Open"),
        ]
        for label, call, member in cases:
            with self.subTest(label):
                members, error = self.ran(call, catch=RuntimeError)
                self.assertIsInstance(error, RuntimeError)
                self.assertEqual(members[:1], [member])
                text = str(error)
                # the stand-in writes none of these formats and opens no missing file
                cause = "System.IO.DirectoryNotFoundException" if "Open" in member else "System.NotSupportedException"
                self.assertTrue(text.startswith("Proxy error(%s): " % cause), text)

    def test_refusals_list_every_overload(self):
        scene = orbyte.Scene()
        for method, count in ((scene.open, 3), (scene.save, 5)):
            with self.subTest(method.__name__):
                with self.assertRaises(TypeError) as caught:
                    method(1, 2)
                self.assertIsInstance(caught.exception.args[0], list)
                self.assertEqual(len(caught.exception.args[0]), count)
        # load options are no save options
        with self.assertRaises(TypeError) as caught:
            scene.save("x", orbyte.formats.ObjLoadOptions())
        self.assertIn("can't build SaveOptions value from 'zorvik.orbyte.formats.ObjLoadOptions'",
                      caught.exception.args[0])


class Converters(unittest.TestCase):
    """The generated declarations hold exactly the converters the members use: one way
    only for the format classes, FileFormatType, StructuralMetadata and IOConfig."""

    def test_one_way_converters(self):
        text = support.generated_declarations()
        cases = [
            ("0518A88A_DracoFormat", {"clr_to_py"}), ("72DFEBD4_Microsoft3MFFormat", {"clr_to_py"}),
            ("BC515558_PdfFormat", {"clr_to_py"}), ("33C96586_PlyFormat", {"clr_to_py"}),
            ("DF364F12_RvmFormat", {"clr_to_py"}), ("786D8671_FileFormatType", {"clr_to_py"}),
            ("3D812A5E_StructuralMetadata", {"clr_to_py"}), ("61C6A936_IOConfig", {"py_to_clr"}),
            ("D008C472_FileFormat", {"clr_to_py", "py_to_clr"}), ("DB1688B5_LoadOptions", {"clr_to_py", "py_to_clr"}),
            ("BC7E48C7_SaveOptions", {"clr_to_py", "py_to_clr"}), ("5614CB68_PlyLoadOptions", {"py_to_clr"}),
            ("6786333A_DracoSaveOptions", {"py_to_clr"}), ("81074F98_PlySaveOptions", {"py_to_clr"}),
            ("C4D10CDB_ObjLoadOptions", set()), ("6D1F6A02_GltfSaveOptions", set()),
        ]
        for stem, expected in cases:
            with self.subTest(stem):
                self.assertEqual(support.converters_declared(text, stem), expected)


if __name__ == "__main__":
    unittest.main()
