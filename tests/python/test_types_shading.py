"""The materials and textures of zorvik.orbyte.shading, the texture data and pixel mapping
of zorvik.orbyte.render and the root's image render options: each type is registered
where and as its documentation says, its members reach the stand-in model (which answers
plain data and reports what it has not built yet), the scene renders through its five
overloads, a failed base table or enumerable table invalidates every type depending on
it, and every wrapper releases its managed handle exactly once."""
import ctypes
import gc
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import support
import test_pending_types as pending

orbyte = None
probe = None
trace_on = None
take_trace = None
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def setUpModule():
    global orbyte, probe, trace_on, take_trace
    pending.setUpModule()
    orbyte, probe = pending.orbyte, pending.probe
    trace_on = probe.function("SetTraceCalls", None, ctypes.c_int)
    take_trace = probe.function("TakeTrace", ctypes.py_object)


def attribute(path):
    """The object at a dotted path under zorvik.orbyte ("" for the root module)."""
    found = orbyte
    for part in filter(None, path.split(".")):
        found = getattr(found, part)
    return found


class New(object):
    """A type with public constructors; an instance is made with these arguments (a
    callable argument is called first)."""

    def __init__(self, *arguments):
        self.arguments = arguments

    def make(self, type_):
        return type_(*[a() if callable(a) else a for a in self.arguments])


class Stand(object):
    """A type without public constructor: an instance comes from the stand-in, an object of
    the given managed type wrapped as the type."""

    def __init__(self, managed_path):
        self.managed_path = managed_path

    def make(self, type_):
        return support.new_stand_in(probe, self.managed_path, type_)


def rgba():
    return orbyte.render.PixelFormat.R8G8B8A8


# (path under zorvik.orbyte, Python base path or None for object, managed type under
# Zorvik.Orbyte, how an instance is made)
TYPES = [
    ("shading.Material", "Z3DObject", "Shading.Material", Stand("Shading.PhongMaterial")),
    ("shading.TextureSlot", None, "Shading.TextureSlot", Stand("Shading.TextureSlot")),
    ("shading.ShaderTechnique", None, "Shading.ShaderTechnique", New()),
    ("shading.TextureBase", "Z3DObject", "Shading.TextureBase", New("t")),
    ("shading.Texture", "shading.TextureBase", "Shading.Texture", New("t")),
    ("shading.ShaderMaterial", "shading.Material", "Shading.ShaderMaterial", New("m")),
    ("shading.PbrMaterial", "shading.Material", "Shading.PbrMaterial", New()),
    ("shading.LambertMaterial", "shading.Material", "Shading.LambertMaterial", New("m")),
    ("shading.PbrSpecularMaterial", "shading.Material", "Shading.PbrSpecularMaterial", New()),
    ("shading.PhongMaterial", "shading.LambertMaterial", "Shading.PhongMaterial", New("m")),
    ("render.TextureData", "Z3DObject", "Render.TextureData", New(2, 3, rgba)),
    ("render.PixelMapping", None, "Render.PixelMapping", Stand("Render.PixelMapping")),
    ("ImageRenderOptions", "Z3DObject", "ImageRenderOptions", New()),
]


def make(path):
    for row in TYPES:
        if row[0] == path:
            return row[3].make(attribute(path))
    raise KeyError(path)


class Raises(object):
    """The member raises RuntimeError with this text."""

    def __init__(self, text):
        self.text = text


def set_and_read(name, value):
    def use(made):
        setattr(made, name, value)
        return getattr(made, name)
    return use


def add_technique(material):
    techniques = material.techniques
    techniques.append(orbyte.shading.ShaderTechnique())
    again = material.techniques
    return type(techniques).__name__, len(again), type(again[0]).__name__


# (path, a member used on an instance made as in TYPES, its value or the member not built yet)
MEMBERS = [
    ("shading.Material", lambda x: x.get_texture("Bump"), None),
    ("shading.TextureSlot", lambda x: (x.slot_name, x.texture), (None, None)),
    ("shading.ShaderTechnique", lambda x: x.add_binding("a", None),
     Raises("Proxy error(System.ArgumentNullException): Value cannot be null. (Parameter 'shader_parameter')")),
    ("shading.TextureBase", lambda x: (x.set_scale(2.0, 3.0), x.uv_scale.x, x.uv_scale.y), (None, 2.0, 3.0)),
    ("shading.Texture", set_and_read("file_name", "wood.png"), "wood.png"),
    ("shading.ShaderMaterial", add_technique, ("_IListWrapper_27C48861", 1, "ShaderTechnique")),
    ("shading.PbrMaterial", lambda x: type(x).from_material(orbyte.shading.PhongMaterial("p")).name, "p"),
    ("shading.LambertMaterial", set_and_read("transparency", 0.5), 0.5),
    ("shading.PbrSpecularMaterial", lambda x: x.MAP_SPECULAR_GLOSSINESS, "SpecularGlossiness"),
    ("shading.PhongMaterial", set_and_read("shininess", 2.0), 2.0),
    ("render.TextureData", lambda x: (x.width, x.height, x.stride, x.pixel_format), (2, 3, 8, rgba)),
    ("render.PixelMapping", lambda x: (x.width, x.data), (0, bytearray())),
    ("ImageRenderOptions", set_and_read("enable_shadows", True), True),
]


class ShadingTypeTests(support.HandleAccounting):
    def test_identity_kind_and_construction(self):
        for path, base, _, maker in TYPES:
            with self.subTest(path):
                type_ = attribute(path)
                module_path, _, name = path.rpartition(".")
                self.assertEqual(pending.full_name(type_), "zorvik.orbyte." + path)
                self.assertIs(vars(attribute(module_path))[name], type_)
                self.assertIs(type_.__base__, object if base is None else attribute(base))
                # a static type of a reference type, not subclassable
                self.assertIs(type_.__dict__["_zorvik_clr_host"], None)
                pending.check_static_and_construction(self, type_, maker.make if isinstance(maker, New) else None)

    def test_type_of_names_the_managed_type(self):
        for path, _, managed, _ in TYPES:
            with self.subTest(path):
                self.assertEqual(pending.type_name(attribute(path)._type_of()), "Zorvik.Orbyte." + managed)

    def test_an_instance_casts_and_releases_its_handle_once(self):
        for path, _, _, maker in TYPES:
            with self.subTest(path):
                type_ = attribute(path)
                made = maker.make(type_)
                pending.check_cast_and_release(self, probe, type_, made)
                del made

    def test_members_reach_the_stand_in(self):
        self.assertEqual([row[0] for row in MEMBERS], [row[0] for row in TYPES])
        for path, use, expected in MEMBERS:
            with self.subTest(path):
                made = make(path)
                if isinstance(expected, Raises):
                    with self.assertRaises(RuntimeError) as caught:
                        use(made)
                    self.assertEqual(str(caught.exception), expected.text)
                else:
                    if isinstance(expected, tuple):
                        expected = tuple(e() if callable(e) else e for e in expected)
                    self.assertEqual(use(made), expected)
                del made

    def test_static_fields_are_installed_and_ask_the_stand_in(self):
        s = orbyte.shading
        cases = [
            (s.Material, {"MAP_SPECULAR": "Specular", "MAP_DIFFUSE": "Diffuse", "MAP_EMISSIVE": "Emissive",
                          "MAP_AMBIENT": "Ambient", "MAP_NORMAL": "Normal"}, "Material"),
            (s.PbrSpecularMaterial, {"MAP_SPECULAR_GLOSSINESS": "SpecularGlossiness"}, "PbrSpecularMaterial"),
        ]
        for type_, names, owner in cases:
            for name, text in names.items():
                with self.subTest(name):
                    self.assertIn(name, vars(type_))  # installed in its row
                    member = "".join(word.capitalize() for word in name.split("_"))
                    # read on the type, on a derived type and on an instance alike, each read asking the stand-in
                    for reader in (type_, s.PhongMaterial if owner == "Material" else s.PbrSpecularMaterial()):
                        take_trace()
                        trace_on(1)
                        try:
                            self.assertEqual(getattr(reader, name), text)
                            self.assertEqual(getattr(reader, name), text)
                        finally:
                            trace_on(0)
                        self.assertEqual(take_trace().count("%s.getsa_%s" % (owner, member)), 2)
        self.assertFalse(hasattr(s.PbrMaterial, "MAP_SPECULAR_GLOSSINESS"))

    def test_results_are_wrappers_of_the_declared_type(self):
        s = orbyte.shading
        node = orbyte.Node("n")
        node.material = s.PhongMaterial("p")
        read = node.material
        self.assertIs(type(read), s.Material)
        status, phong = s.PhongMaterial._cast_as(read)
        self.assertEqual((status, type(phong), phong.name), (1, s.PhongMaterial, "p"))
        # a Texture stored in a PBR slot reads back as a TextureBase
        pbr = s.PbrMaterial()
        pbr.albedo_texture = s.Texture("t")
        self.assertIs(type(pbr.albedo_texture), s.TextureBase)
        pbr.normal_texture = None
        self.assertIsNone(pbr.normal_texture)
        del node, read, phong, pbr

    def test_iterating_a_material_gives_its_texture_slots(self):
        for type_ in (orbyte.shading.LambertMaterial, orbyte.shading.ShaderMaterial):
            with self.subTest(type_.__name__):
                iterator = iter(type_())
                self.assertEqual(type(iterator).__name__, "_IterWrapper_E9A6BE90")
                self.assertEqual(list(iterator), [])

    def test_converters_refuse_what_they_cannot_take(self):
        s, r = orbyte.shading, orbyte.render
        cases = [
            ("an int as transparency", lambda: setattr(s.LambertMaterial(), "transparency", 1),
             "numeric argument expected, got 'int'"),
            ("None as a colour", lambda: setattr(s.PhongMaterial(), "specular_color", None),
             "can't build Vector3 value from 'NoneType'"),
            ("an int as a texture", lambda: setattr(s.PbrMaterial(), "albedo_texture", 3),
             "can't build TextureBase value from 'int'"),
            ("an int as a wrap mode", lambda: setattr(s.Texture(), "wrap_mode_u", 1),
             "can't build WrapMode value from 'int'"),
            ("an int as a material", lambda: s.PbrMaterial.from_material(3), "can't build Material value from 'int'"),
            ("an int as a bool", lambda: setattr(orbyte.ImageRenderOptions(), "enable_shadows", 1),
             "can't build bool from 'int'"),
            ("an int as a technique", lambda: s.ShaderMaterial().techniques.append(1),
             "can't build ShaderTechnique value from 'int'"),
            ("a plain int as a pixel format", lambda: r.TextureData(1, 1, 16), None),
        ]
        for label, call, text in cases:
            with self.subTest(label):
                with self.assertRaises(TypeError) as caught:
                    call()
                if text is not None:
                    self.assertEqual(str(caught.exception), text)
        self.assertEqual(len(caught.exception.args[0]), 3)  # one text per constructor overload

    def test_texture_data_overloads_keep_their_arguments(self):
        r = orbyte.render
        data = bytearray(b"\x01\x02\x03\x04")
        whole = r.TextureData(1, 1, 4, 4, r.PixelFormat.R8G8B8A8, data)
        self.assertEqual((whole.stride, whole.bytes_per_pixel, whole.data), (4, 4, bytearray(b"\x01\x02\x03\x04")))
        data.append(5)  # no buffer view of it is held after the call
        keywords = r.TextureData(width=5, height=6, pixel_format=r.PixelFormat.L8)
        self.assertEqual((keywords.width, keywords.height, keywords.pixel_format), (5, 6, r.PixelFormat.L8))
        empty = r.TextureData()
        self.assertEqual((empty.width, empty.data), (0, bytearray()))
        with self.assertRaises(AttributeError):
            empty.width = 3
        pbr = orbyte.shading.PbrMaterial(orbyte.utilities.Vector3(1.0, 2.0, 3.0))
        self.assertEqual(pbr.albedo.z, 3.0)
        del whole, keywords, empty, pbr

    def test_a_pixel_mapping_is_disposable(self):
        mapping = make("render.PixelMapping")
        with mapping as entered:
            self.assertIs(entered, mapping)
        self.assertEqual(mapping.stride, 0)  # the wrapper keeps its handle after disposal
        del mapping, entered


class SceneRender(support.HandleAccounting):
    """Rendering a scene: every overload of the set reaches its own shim member and draws
    (an empty scene: the background only) into its file or bitmap."""

    def reset_probe(self):
        trace_on(0)
        take_trace()

    def ran(self, call):
        take_trace()
        trace_on(1)
        try:
            self.assertIsNone(call())
        finally:
            trace_on(0)
        return [m for m in take_trace() if ".btp_" not in m]

    def test_each_overload_runs_its_member(self):
        o = orbyte
        r = o.render
        folder = tempfile.mkdtemp(prefix="orbyte-render-")
        self.addCleanup(shutil.rmtree, folder)
        scene, camera = o.Scene(), o.entities.Camera("c")
        bitmap = r.TextureData(4, 3, r.PixelFormat.R8G8B8A8)
        options = o.ImageRenderOptions()
        options.background_color = o.utilities.Vector3(0.2, 0.4, 0.6)
        size = o.utilities.Vector2(4.0, 3.0)
        black, background = (0, 0, 0, 255), (51, 102, 153, 255)
        path = lambda name: os.path.join(folder, name)  # noqa: E731

        def read(name):
            image = r.TextureData.from_file(path(name))
            return image.width, image.height, tuple(bytes(image.data)[:4])

        def filled():
            data = bytes(bitmap.data)
            self.assertEqual(len(set(data[i:i + 4] for i in range(0, len(data), 4))), 1)
            return 4, 3, tuple(data[:4])

        # the default size of a file rendered without one is 1024 x 768
        cases = [
            ("render(camera, str)", lambda: scene.render(camera, path("a.png")), "Scene.call_000_Render",
             lambda: read("a.png"), (1024, 768, black)),
            ("render(camera, str, size, format)", lambda: scene.render(camera, path("b"), size, "png"),
             "Scene.call_001_Render", lambda: read("b"), (4, 3, black)),
            ("render(camera, str, size, format, options)",
             lambda: scene.render(camera, path("c.img"), size, "raw", options), "Scene.call_002_Render",
             lambda: read("c.img"), (4, 3, background)),
            ("render(camera, TextureData)", lambda: scene.render(camera, bitmap), "Scene.call_003_Render",
             filled, (4, 3, black)),
            ("render(camera, TextureData, options)", lambda: scene.render(camera, bitmap, options),
             "Scene.call_004_Render", filled, (4, 3, background)),
            ("render with no options", lambda: scene.render(camera=camera, bitmap=bitmap, options=None),
             "Scene.call_004_Render", filled, (4, 3, black)),
        ]
        for label, call, member, result, expected in cases:
            with self.subTest(label):
                self.assertEqual(self.ran(call)[:1], [member])
                self.assertEqual(result(), expected)
        # a raw file is told from a PNG by its first bytes, whatever its name
        with open(path("c.img"), "rb") as raw, open(path("b"), "rb") as png:
            self.assertNotEqual(raw.read(8), png.read(8))
        del scene, camera, bitmap, options, size

    def test_refusals_list_every_overload(self):
        scene = orbyte.Scene()
        with self.assertRaises(TypeError) as caught:
            scene.render(1, 2)
        self.assertIsInstance(caught.exception.args[0], list)
        self.assertEqual(len(caught.exception.args[0]), 5)
        # options of another type refuse the overloads that take options
        with self.assertRaises(TypeError) as caught:
            scene.render(orbyte.entities.Camera(), orbyte.render.TextureData(), orbyte.CustomObject("c"))
        self.assertIn("can't build ImageRenderOptions value from 'zorvik.orbyte.CustomObject'",
                      caught.exception.args[0])
        del scene


INVALID_CHILD = r"""
import json
import zorvik.orbyte as o
s = o.shading
def outcome(call):
    try:
        call()
    except TypeError as error:
        cause = error.__cause__
        return [str(error), str(cause) if cause is not None else None]
    return None
print(json.dumps({
    "Material": outcome(lambda: s.Material._type_of()),
    "LambertMaterial": outcome(lambda: s.LambertMaterial()),
    "PhongMaterial": outcome(lambda: s.PhongMaterial()),
    "PbrMaterial": outcome(lambda: s.PbrMaterial()),
    "PbrSpecularMaterial": outcome(lambda: s.PbrSpecularMaterial()),
    "ShaderMaterial": outcome(lambda: s.ShaderMaterial()),
    "TextureSlot": outcome(lambda: s.TextureSlot._type_of()),
    "ShaderTechnique": outcome(lambda: s.ShaderTechnique()),
    "TextureBase": outcome(lambda: s.TextureBase("t")),
    "Texture": outcome(lambda: s.Texture()),
    "TextureData": outcome(lambda: o.render.TextureData()),
}))
"""
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error occurred"
           " - Method '%s' not found (error=%d)")
REFERENCED = "one or more refereced type is not initialized"
MATERIALS = ["LambertMaterial", "PhongMaterial", "PbrMaterial", "PbrSpecularMaterial", "ShaderMaterial"]


class InvalidBases(unittest.TestCase):
    """A member the runtime refuses in a table a type depends on makes the type invalid."""

    def test_invalid_base_chains_to_every_derived_type(self):
        shading = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Shading."
        # (shim, refused member, the type whose own table fails or None, the types depending on it)
        cases = [
            ("Zorvik.Tesmar.Generic.SiApiEnumerable_E9A6BE90", "GetEnumerator", None, ["Material"] + MATERIALS),
            (shading + "WrpCs_Material_D6715F6C", "getsa_MapNormal", "Material", MATERIALS),
            (shading + "WrpCs_LambertM_7F067A80", "set_Transparency", "LambertMaterial", ["PhongMaterial"]),
            (shading + "WrpCs_TextureB_A721223D", "call_000_SetRotation", "TextureBase", ["Texture"]),
        ]
        everything = set(["Material", "TextureSlot", "ShaderTechnique", "TextureBase", "Texture", "TextureData"]
                         + MATERIALS)
        for shim, member, own, derived in cases:
            with self.subTest(shim=shim):
                result = support.run_child_json(self, INVALID_CHILD,
                                                {"ORBYTE_STANDIN_REFUSE": "%s:%s=%d" % (shim, member, 7)})
                message = MISSING % (shim, member, 7)
                if own is not None:
                    self.assertEqual(result[own], [message, None])
                for name in derived:
                    self.assertEqual(result[name], [REFERENCED, message], name)
                for name in everything - {own} - set(derived):
                    self.assertIsNone(result[name], name)  # unrelated types stay usable


class Converters(unittest.TestCase):
    """The generated declarations hold exactly the converters the members use: a material
    or texture read back crosses as its declared base, the specialised materials and
    Texture have none, PbrMaterial, PixelMapping and TextureSlot come out only and the
    render options go in only."""

    def test_converters_follow_their_users(self):
        out = tempfile.mkdtemp()
        try:
            subprocess.check_call([sys.executable, os.path.join(REPOSITORY, "codegen", "generate.py"),
                                   "--api", os.path.join(REPOSITORY, "api"), "--out", out],
                                  stdout=subprocess.DEVNULL)
            with open(os.path.join(out, "generated", "declarations.h")) as f:
                text = f.read()
        finally:
            shutil.rmtree(out)
        both, out_only, in_only = {"clr_to_py", "py_to_clr"}, {"clr_to_py"}, {"py_to_clr"}
        cases = [
            ("D6715F6C_Material", both), ("065798F7_TextureSlot", out_only), ("58F872DC_ShaderTechnique", both),
            ("A721223D_TextureBase", both), ("E2471938_Texture", set()), ("9F180294_ShaderMaterial", set()),
            ("6E103CD8_PbrMaterial", out_only), ("7F067A80_LambertMaterial", set()),
            ("29622ADC_PbrSpecularMaterial", set()), ("10124FE0_PhongMaterial", set()),
            ("22B12904_TextureData", both), ("D904785F_PixelMapping", out_only),
            ("18BCD49A_ImageRenderOptions", in_only),
            # the map mode only goes in: no member returns one
            ("2AFB7894_PixelMapMode", in_only), ("664E71A7_PixelFormat", both),
        ]
        for stem, expected in cases:
            with self.subTest(stem):
                found = set(re.findall(r"wrpPy_conv_(py_to_clr|clr_to_py)_%s\(" % stem, text))
                self.assertEqual(found, expected)


if __name__ == "__main__":
    unittest.main()
