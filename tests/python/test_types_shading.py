"""The materials and textures of zorvik.orbyte.shading, the texture data and pixel mapping
of zorvik.orbyte.render and the root's image render options beyond their registration and
one member each (test_declared_types.py): static fields, results of the declared type,
iteration, refused values, overloads, disposal, the scene rendering through its five
overloads and the converters each type needs (what a refused base member or enumerable
makes invalid: test_declared_types.py)."""
import os
import shutil
import tempfile
import unittest

import support
import test_declared_types as declared

orbyte = None
probe = None


def setUpModule():
    global orbyte, probe
    declared.setUpModule()  # its makers make the instances used here
    orbyte, probe = declared.orbyte, declared.probe


make = declared.make


class ShadingTypeTests(support.ShimTrace):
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
                        members, read = self.ran(lambda: (getattr(reader, name), getattr(reader, name)))
                        self.assertEqual(read, (text, text))
                        self.assertEqual(members.count("%s.getsa_%s" % (owner, member)), 2)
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


class SceneRender(support.ShimTrace):
    """Rendering a scene: every overload of the set reaches its own shim member and draws
    (an empty scene: the background only) into its file or bitmap."""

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
                members, rendered = self.ran(call)
                self.assertEqual((members[:1], rendered), ([member], None))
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


class Converters(unittest.TestCase):
    """The generated declarations hold exactly the converters the members use: a material
    or texture read back crosses as its declared base, the specialised materials and
    Texture have none, PbrMaterial, PixelMapping and TextureSlot come out only and the
    render options go in only."""

    def test_converters_follow_their_users(self):
        text = support.generated_declarations()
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
                self.assertEqual(support.converters_declared(text, stem), expected)


if __name__ == "__main__":
    unittest.main()
