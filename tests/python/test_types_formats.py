"""The file-format types: FileFormat and FileFormatType of the root module, the option
hierarchy and the format classes of zorvik.orbyte.formats, and the glTF structural
metadata. Each is registered with its documented base and constructors, reaches its
stand-in model (plain settings answer, the rest says "not built yet"), and a wrapper
releases its managed handle exactly once. Objects without a public constructor come
from the stand-in through the generic probe."""
import gc
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import support
from test_pending_types import NO_CONSTRUCTOR, PY_TYPE_FLAGS_BASETYPE, check_cast_and_release, full_name, type_name

orbyte = None
probe = None
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
REFERENCED = "one or more refereced type is not initialized"
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error occurred"
           " - Method '%s' not found (error=%d)")


def setUpModule():
    global orbyte, probe, trace_on, take_trace
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing
    import test_pending_types

    test_pending_types.setUpModule()  # its type_name reads the managed type through its probe

    orbyte = orbyte_module
    _orbyte_testing.join_runtime()
    probe = support.Probe()
    import ctypes
    trace_on = probe.function("SetTraceCalls", None, ctypes.c_int)
    take_trace = probe.function("TakeTrace", ctypes.py_object)


def not_built(member):
    return "Proxy error(System.NotImplementedException): %s is not built yet" % member


class NotBuilt(str):
    """The expectation of a member the stand-in's model does not provide yet."""


class Fails(str):
    """The expectation of a managed exception of this type."""


def missing(name):
    return os.path.join(tempfile.gettempdir(), "orbyte-absent-folder", name)


def stand_in(path, type_, name=None):
    return support.new_stand_in(probe, path, type_, name)


def types():
    """(Python type, type name, Python base, managed type under Zorvik.Orbyte, a maker of an
    instance: the public constructor, or None for a type without one, then made from the
    stand-in type given last)"""
    o, f = orbyte, orbyte.formats
    s = f.gltf.StructuralMetadata
    ascii_ = o.FileContentType.ASCII
    rows = [
        (o.FileFormat, "zorvik.orbyte.FileFormat", object, "FileFormat", None, "FileFormat"),
        (o.FileFormatType, "zorvik.orbyte.FileFormatType", object, "FileFormatType", None, "FileFormatType"),
        (f.IOConfig, "zorvik.orbyte.formats.IOConfig", object, "Formats.IOConfig", None, "Formats.ObjLoadOptions"),
        (f.LoadOptions, "zorvik.orbyte.formats.LoadOptions", f.IOConfig, "Formats.LoadOptions", None,
         "Formats.GltfLoadOptions"),
        (f.SaveOptions, "zorvik.orbyte.formats.SaveOptions", f.IOConfig, "Formats.SaveOptions", None,
         "Formats.AmfSaveOptions"),
        (s, "zorvik.orbyte.formats.gltf.StructuralMetadata", object, "Formats.GLTF.StructuralMetadata", s, None),
        (s.ClassType, "zorvik.orbyte.formats.gltf.StructuralMetadata+ClassType", object,
         "Formats.GLTF.StructuralMetadata+ClassType", lambda: s.ClassType("c", "C", "", []), None),
        (s.EnumType, "zorvik.orbyte.formats.gltf.StructuralMetadata+EnumType", object,
         "Formats.GLTF.StructuralMetadata+EnumType", lambda: s.EnumType("e", None), None),
        (s.EnumValue, "zorvik.orbyte.formats.gltf.StructuralMetadata+EnumValue", object,
         "Formats.GLTF.StructuralMetadata+EnumValue", lambda: s.EnumValue("v", 2), None),
        (s.Property, "zorvik.orbyte.formats.gltf.StructuralMetadata+Property", object,
         "Formats.GLTF.StructuralMetadata+Property", lambda: s.Property("p", orbyte.Scene), None),
        (s.PropertyTable, "zorvik.orbyte.formats.gltf.StructuralMetadata+PropertyTable", object,
         "Formats.GLTF.StructuralMetadata+PropertyTable", lambda: s.PropertyTable("t", None), None),
    ]
    for name in ("PdfFormat", "PlyFormat", "DracoFormat", "RvmFormat", "Microsoft3MFFormat"):
        rows.append((getattr(f, name), "zorvik.orbyte.formats." + name, o.FileFormat, "Formats." + name, None,
                     "Formats." + name))
    makers = {"FbxLoadOptions": lambda: f.FbxLoadOptions(), "RvmLoadOptions": lambda: f.RvmLoadOptions(),
              "XLoadOptions": lambda: f.XLoadOptions(ascii_), "FbxSaveOptions": lambda: f.FbxSaveOptions(None),
              "GltfSaveOptions": lambda: f.GltfSaveOptions(ascii_)}
    for base, names in ((f.LoadOptions, LOAD_OPTIONS), (f.SaveOptions, SAVE_OPTIONS)):
        for name in names:
            type_ = getattr(f, name)
            rows.append((type_, "zorvik.orbyte.formats." + name, base, "Formats." + name,
                         makers.get(name, type_), None))
    return rows


LOAD_OPTIONS = ["Discreet3dsLoadOptions", "FbxLoadOptions", "GltfLoadOptions", "JtLoadOptions", "ObjLoadOptions",
                "PdfLoadOptions", "PlyLoadOptions", "RvmLoadOptions", "StlLoadOptions", "U3dLoadOptions",
                "XLoadOptions"]
SAVE_OPTIONS = ["Z3dwSaveOptions", "AmfSaveOptions", "ColladaSaveOptions", "Discreet3dsSaveOptions",
                "DracoSaveOptions", "FbxSaveOptions", "GltfSaveOptions", "Html5SaveOptions",
                "Microsoft3MFSaveOptions", "ObjSaveOptions", "PdfSaveOptions", "PlySaveOptions", "RvmSaveOptions",
                "StlSaveOptions", "U3dSaveOptions", "UsdSaveOptions"]


def make(row):
    type_, _, _, _, maker, path = row
    if maker is not None:
        return maker()
    return stand_in(path, type_, "made" if "+" in path else None)


class TypeSweep(support.HandleAccounting):
    def test_identity_base_and_construction(self):
        for type_, name, base, _, maker, _ in types():
            with self.subTest(name):
                self.assertEqual(full_name(type_), name)
                self.assertIs(type_.__base__, base)
                self.assertIs(type_.__dict__["_zorvik_clr_host"], None)
                self.assertFalse(type_.__flags__ & PY_TYPE_FLAGS_BASETYPE)
                with self.assertRaises(TypeError):
                    type("Derived", (type_,), {})
                if maker is None:
                    with self.assertRaises(TypeError) as caught:
                        type_()
                    self.assertEqual(str(caught.exception), NO_CONSTRUCTOR)
                else:
                    self.assertIs(type(maker()), type_)

    def test_module_and_container_attributes(self):
        o, f, g = orbyte, orbyte.formats, orbyte.formats.gltf
        for type_, name, _, _, _, _ in types():
            with self.subTest(name):
                module_name, _, short = name.rpartition(".")
                module = orbyte
                for part in module_name.split(".")[2:]:
                    module = getattr(module, part)
                self.assertEqual(module.__name__, module_name)
                if "+" in short:
                    container, nested = short.split("+")
                    self.assertIs(getattr(module, container).__dict__[nested], type_)
                    self.assertNotIn(nested, vars(module))
                else:
                    self.assertIs(vars(module)[short], type_)
        # the glTF Property is not the root one
        self.assertIsNot(g.StructuralMetadata.Property, o.Property)
        self.assertNotIn("FileFormat", vars(f))

    def test_type_of_names_the_managed_type(self):
        for type_, name, _, path, _, _ in types():
            with self.subTest(name):
                self.assertEqual(type_name(type_._type_of()), "Zorvik.Orbyte." + path)

    def test_an_instance_casts_and_releases_its_handle_once(self):
        for row in types():
            type_ = row[0]
            with self.subTest(row[1]):
                made = make(row)
                check_cast_and_release(self, probe, type_, made)
                del made
                gc.collect()
                self.assertEqual(probe.live_handles(), self.live_at_start)


class Members(support.HandleAccounting):
    """One member of each type reaches its stand-in model: a setting answers with what it
    keeps, a member not built yet raises the model base's error."""

    def test_members_reach_the_stand_in(self):
        o, f = orbyte, orbyte.formats
        s = f.gltf.StructuralMetadata
        enum_type = s.EnumType("colours", [])

        def new_class(name):
            return s.ClassType(name, None, None, None)

        def round_trip(made, name, value):
            setattr(made, name, value)
            return getattr(made, name)

        ascii_, binary = o.FileContentType.ASCII, o.FileContentType.BINARY
        vector = o.utilities.Vector3(1.0, 2.0, 3.0)
        cases = [
            (o.FileFormat, lambda: stand_in("FileFormat", o.FileFormat).can_export, False),
            (o.FileFormat, lambda: str(o.FileFormat.detect("x.obj")), "WavefrontOBJ"),
            (o.FileFormat, lambda: str(o.FileFormat.GLTF2), "GLTF2"),
            (o.FileFormat, lambda: type(o.FileFormat.formats).__name__, "_IListWrapper_F77919C5"),
            (o.FileFormatType, lambda: str(o.FileFormatType.COLLADA), "COLLADA"),
            (o.FileFormatType, lambda: stand_in("FileFormatType", o.FileFormatType).extension, None),
            (f.IOConfig, lambda: str(f.ObjLoadOptions().file_format), "WavefrontOBJ"),
            (f.IOConfig, lambda: round_trip(f.ObjLoadOptions(), "file_name", "a.obj"), "a.obj"),
            (f.IOConfig, lambda: round_trip(f.AmfSaveOptions(), "encoding", None), None),
            (f.SaveOptions, lambda: round_trip(f.AmfSaveOptions(), "export_textures", True), True),
            (f.PdfFormat, lambda: stand_in("Formats.PdfFormat", f.PdfFormat).extract_scene(missing("a.pdf")),
             Fails("System.IO.DirectoryNotFoundException")),
            (f.PlyFormat, lambda: stand_in("Formats.PlyFormat", f.PlyFormat).decode(missing("a.ply")),
             Fails("System.IO.DirectoryNotFoundException")),
            (f.DracoFormat, lambda: stand_in("Formats.DracoFormat", f.DracoFormat).decode(b"\0"),
             Fails("Zorvik.Orbyte.ImportException")),
            (f.RvmFormat, lambda: stand_in("Formats.RvmFormat", f.RvmFormat).load_attributes(None, "a", "p"),
             Fails("System.ArgumentNullException")),
            (f.Microsoft3MFFormat,
             lambda: stand_in("Formats.Microsoft3MFFormat", f.Microsoft3MFFormat).get_object_type(o.Node()), "model"),
            (s, lambda: type(s().property_tables).__name__, "_ListWrapper_B1D1E244"),
            (s, lambda: s().create_class("c").name, "c"),
            (s, lambda: s.from_address(None), None),
            (s.ClassType, lambda: new_class("c").name, "c"),
            (s.ClassType, lambda: new_class("c").add_property("p", o.Scene).name, "p"),
            (s.EnumType, lambda: type(enum_type.values).__name__, "_IListWrapper_289FE3BD"),
            (s.EnumType, lambda: enum_type.add_value("red", 1).value, 1),
            (s.EnumValue, lambda: s.EnumValue("minus", -1).value, -1),
            (s.Property, lambda: s.Property("n", "", "", enum_type, True, None).enum_type.name, "colours"),
            (s.Property, lambda: round_trip(s.Property("n", o.Scene), "count", 3), 3),
            (s.PropertyTable, lambda: s.PropertyTable("t", None).name, "t"),
            (s.PropertyTable, lambda: s.PropertyTable("t", None).get_value("x"),
             Fails("System.Collections.Generic.KeyNotFoundException")),
            (s.PropertyTable, lambda: s.PropertyTable.from_address(o.entities.VertexElementUserData()), None),
            (s.PropertyTable, lambda: s.PropertyTable("t", None).attach(None), Fails("System.ArgumentNullException")),
            (f.ObjLoadOptions, lambda: round_trip(f.ObjLoadOptions(), "scale", 2.5), 2.5),
            (f.PdfLoadOptions, lambda: round_trip(f.PdfLoadOptions(), "password", b"pw"), bytearray(b"pw")),
            (f.RvmLoadOptions, lambda: round_trip(f.RvmLoadOptions(binary), "attribute_prefix", "a:"), "a:"),
            (f.StlLoadOptions, lambda: round_trip(f.StlLoadOptions(ascii_), "recalculate_normal", True), True),
            (f.FbxSaveOptions, lambda: round_trip(f.FbxSaveOptions(binary), "fold_repeated_curve_data", None), None),
            (f.GltfSaveOptions, lambda: round_trip(f.GltfSaveOptions(o.FileFormat._cast_as(stand_in(
                "FileFormat", o.FileFormat))[1]), "fallback_normal", vector), vector),
            (f.DracoSaveOptions, lambda: round_trip(f.DracoSaveOptions(), "compression_level",
                                                    f.DracoCompressionLevel.OPTIMAL), f.DracoCompressionLevel.OPTIMAL),
            (f.Html5SaveOptions, lambda: round_trip(f.Html5SaveOptions(), "look_at", vector), vector),
            (f.PdfSaveOptions, lambda: round_trip(f.PdfSaveOptions(), "lighting_scheme", f.PdfLightingScheme.CAD),
             f.PdfLightingScheme.CAD),
            (f.PlySaveOptions, lambda: round_trip(f.PlySaveOptions(ascii_), "flip_coordinate", True), True),
            (f.ObjSaveOptions, lambda: round_trip(f.ObjSaveOptions(), "axis_system", None), None),
            (f.Discreet3dsSaveOptions, lambda: round_trip(f.Discreet3dsSaveOptions(), "duplicated_name_counter_base",
                                                          -7), -7),
            (f.UsdSaveOptions, lambda: round_trip(f.UsdSaveOptions(None), "primitive_to_mesh", True), True),
        ]
        covered = set()
        for number, (type_, call, expected) in enumerate(cases):
            covered.add(type_)
            # (the expected value stays out of the subtest: 3.6 keeps its parameters alive)
            with self.subTest(type=type_.__name__, case=number):
                if isinstance(expected, NotBuilt):
                    with self.assertRaises(RuntimeError) as caught:
                        call()
                    self.assertEqual(str(caught.exception), not_built(expected))
                elif isinstance(expected, Fails):
                    with self.assertRaises(RuntimeError) as caught:
                        call()
                    self.assertTrue(str(caught.exception).startswith("Proxy error(%s): " % expected),
                                    str(caught.exception))
                else:
                    self.assertEqual(call(), expected)
        # LoadOptions has no member of its own
        self.assertEqual({row[0] for row in types() if row[0].__name__ not in LOAD_OPTIONS + SAVE_OPTIONS}
                         - covered, {f.LoadOptions})
        del enum_type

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


class SceneFilesWithFormats(support.HandleAccounting):
    """Opening and saving with a format or options: every overload of the two sets
    reaches its own shim member."""

    def reset_probe(self):
        trace_on(0)
        take_trace()

    def ran(self, call):
        take_trace()
        trace_on(1)
        try:
            with self.assertRaises(RuntimeError) as caught:
                call()
        finally:
            trace_on(0)
        return [m for m in take_trace() if ".btp_" not in m], str(caught.exception)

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
                members, text = self.ran(call)
                self.assertEqual(members[:1], [member])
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


INVALID_CHILD = r'''
import json
import zorvik.orbyte as o
f = o.formats
def outcome(call):
    try:
        call()
    except TypeError as e:
        cause = e.__cause__
        return [str(e), str(cause) if cause is not None else None]
    except RuntimeError:
        pass  # a sound type's member not built yet
    return None
print(json.dumps({
    "FileFormat": outcome(lambda: o.FileFormat._type_of()),
    "GLTF2": outcome(lambda: o.FileFormat.GLTF2),
    "DracoFormat": outcome(lambda: f.DracoFormat._type_of()),
    "PlyFormat": outcome(lambda: f.PlyFormat._is_assignable(None)),
    "FileFormatType": outcome(lambda: o.FileFormatType._type_of()),
    "IOConfig": outcome(lambda: f.IOConfig._type_of()),
    "LoadOptions": outcome(lambda: f.LoadOptions._type_of()),
    "ObjLoadOptions": outcome(lambda: f.ObjLoadOptions()),
    "SaveOptions": outcome(lambda: f.SaveOptions._type_of()),
    "AmfSaveOptions": outcome(lambda: f.AmfSaveOptions()),
    "StructuralMetadata": outcome(lambda: f.gltf.StructuralMetadata()),
}))
'''


class InvalidBases(unittest.TestCase):
    """A member the runtime refuses in a base table makes every derived type fail with the
    base's message, chained."""

    def test_invalid_base_chains_to_every_derived_type(self):
        formats = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Formats."
        cases = [
            ("WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_FileForm_D008C472", "get_Version",
             ["FileFormat", "GLTF2"], ["DracoFormat", "PlyFormat"]),
            (formats + "WrpCs_IOConfig_61C6A936", "set_Encoding",
             ["IOConfig"], ["LoadOptions", "ObjLoadOptions", "SaveOptions", "AmfSaveOptions"]),
            (formats + "WrpCs_LoadOpti_DB1688B5", "btp_CastTo", ["LoadOptions"], ["ObjLoadOptions"]),
        ]
        everything = set(re.findall(r'^    "(\w+)":', INVALID_CHILD, re.M))
        for shim, member, own, derived in cases:
            with self.subTest(shim=shim):
                rule = {"ORBYTE_STANDIN_REFUSE": "%s:%s=7" % (shim, member)}
                result = support.run_child_json(self, INVALID_CHILD, rule)
                message = MISSING % (shim, member, 7)
                for name in own:
                    self.assertEqual(result[name], [message, None], name)
                for name in derived:
                    self.assertEqual(result[name], [REFERENCED, message], name)
                for name in everything - set(own) - set(derived):
                    self.assertIsNone(result[name], name)


class Converters(unittest.TestCase):
    """The generated declarations hold exactly the converters the members use: one way
    only for the format classes, FileFormatType, StructuralMetadata and IOConfig."""

    def test_one_way_converters(self):
        out = tempfile.mkdtemp()
        try:
            subprocess.check_call([sys.executable, os.path.join(REPOSITORY, "codegen", "generate.py"),
                                   "--api", os.path.join(REPOSITORY, "api"), "--out", out],
                                  stdout=subprocess.DEVNULL)
            with open(os.path.join(out, "generated", "declarations.h")) as f:
                text = f.read()
        finally:
            shutil.rmtree(out)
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
                found = set(re.findall(r"wrpPy_conv_(py_to_clr|clr_to_py)_%s\(" % stem, text))
                self.assertEqual(found, expected)


if __name__ == "__main__":
    unittest.main()
