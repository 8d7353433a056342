"""Materials, textures and image render options keep what they are given: one table per
kind of property over the material and texture types (default, write, read back, a
value of the wrong type refused, deletion refused), texture slots by name and by
iteration, the conversion to a metallic-roughness material, the live list of shader
techniques and the render options' properties."""
import math
import unittest

import support

orbyte = None
s = None
V2 = V3 = None


def setUpModule():
    global orbyte, s, V2, V3
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    _orbyte_testing.join_runtime()
    s = orbyte.shading
    V2, V3 = orbyte.utilities.Vector2, orbyte.utilities.Vector3


def xyz(v):
    return (v.x, v.y, v.z)


def xy(v):
    return (v.x, v.y)


class PropertyTables(support.HandleAccounting):
    """Each row: the type (made without arguments), the property, its default as read, the
    value written, how a read value compares, a value of the wrong type and the TypeError
    text it gives."""

    def check_rows(self, rows, written, read, wrong, text, back=None):
        for type_name, name, default in rows:
            with self.subTest(type=type_name, property=name):
                type_ = getattr(s, type_name)
                made = type_()
                self.assertEqual(read(getattr(made, name)), default)
                setattr(made, name, written())
                expected = read(written()) if back is None else back
                self.assertEqual(read(getattr(made, name)), expected)
                with self.assertRaises(TypeError) as caught:
                    setattr(made, name, wrong)
                self.assertEqual(str(caught.exception), text)
                self.assertEqual(read(getattr(made, name)), expected)  # the refused value changed nothing
                with self.assertRaises(AttributeError) as caught:
                    delattr(made, name)
                self.assertEqual(str(caught.exception), "'zorvik.orbyte.shading.%s' object does not support deletion of"
                                                        " '%s' property" % (type_name, name))
                del made

    def test_colours(self):
        black, white = (0.0, 0.0, 0.0), (1.0, 1.0, 1.0)
        rows = [("LambertMaterial", "emissive_color", black), ("LambertMaterial", "ambient_color", black),
                ("LambertMaterial", "diffuse_color", white), ("LambertMaterial", "transparent_color", black),
                ("PhongMaterial", "diffuse_color", white), ("PhongMaterial", "specular_color", white),
                ("PhongMaterial", "reflection_color", black),
                ("PbrMaterial", "albedo", white), ("PbrMaterial", "emissive_color", black),
                ("PbrSpecularMaterial", "specular", white), ("PbrSpecularMaterial", "diffuse", white),
                ("PbrSpecularMaterial", "emissive_color", black),
                # the rotation of texture coordinates is a Vector3
                ("Texture", "uv_rotation", black)]
        self.check_rows(rows, lambda: V3(0.25, 0.5, 0.75), xyz, None, "can't build Vector3 value from 'NoneType'")
        # a Vector2 is no colour
        self.check_rows([("PhongMaterial", "specular_color", white)], lambda: V3(0.5, 0.5, 0.5), xyz, V2(1.0, 2.0),
                        "can't build Vector3 value from 'zorvik.orbyte.utilities.Vector2'")

    def test_texture_coordinates_scale_and_move_as_vector2(self):
        rows = [("Texture", "uv_scale", (1.0, 1.0)), ("Texture", "uv_translation", (0.0, 0.0)),
                ("TextureBase", "uv_scale", (1.0, 1.0))]
        rows = [r for r in rows if r[0] == "Texture"]  # TextureBase needs a name: its own test below
        self.check_rows(rows, lambda: V2(2.0, -3.0), xy, V3(1.0, 2.0, 3.0),
                        "can't build Vector2 value from 'zorvik.orbyte.utilities.Vector3'")
        texture = s.TextureBase("t")
        self.assertEqual((xy(texture.uv_scale), xy(texture.uv_translation), xyz(texture.uv_rotation)),
                         ((1.0, 1.0), (0.0, 0.0), (0.0, 0.0, 0.0)))
        texture.uv_rotation = V3(0.0, 0.0, 9.0)
        for call, expected in [(lambda: texture.set_scale(2.0, 4.0), ("uv_scale", (2.0, 4.0))),
                               (lambda: texture.set_translation(0.5, -0.5), ("uv_translation", (0.5, -0.5))),
                               (lambda: texture.set_rotation(u=0.25, v=1.5), ("uv_rotation", (0.25, 1.5, 9.0)))]:
            self.assertIsNone(call())
            name, value = expected
            read = getattr(texture, name)
            self.assertEqual(xy(read) if len(value) == 2 else xyz(read), value)
        with self.assertRaises(TypeError) as caught:
            texture.set_scale(2, 2)
        self.assertEqual(str(caught.exception), "numeric argument expected, got 'int'")
        del texture

    def test_factors(self):
        rows = [("LambertMaterial", "transparency", 0.0), ("PhongMaterial", "transparency", 0.0),
                ("PhongMaterial", "specular_factor", 0.0), ("PhongMaterial", "shininess", 0.0),
                ("PhongMaterial", "reflection_factor", 0.0),
                ("PbrMaterial", "transparency", 0.0), ("PbrMaterial", "occlusion_factor", 1.0),
                ("PbrMaterial", "metallic_factor", 1.0), ("PbrMaterial", "roughness_factor", 1.0),
                ("PbrSpecularMaterial", "transparency", 0.0), ("PbrSpecularMaterial", "glossiness_factor", 1.0),
                ("Texture", "alpha", 1.0)]
        self.check_rows(rows, lambda: 0.375, float, 1, "numeric argument expected, got 'int'")

    def test_textures(self):
        rows = [("PbrMaterial", name, None) for name in
                ("normal_texture", "specular_texture", "albedo_texture", "occlusion_texture", "metallic_roughness",
                 "emissive_texture")]
        rows += [("PbrSpecularMaterial", name, None) for name in
                 ("normal_texture", "specular_glossiness_texture", "diffuse_texture", "emissive_texture")]
        texture = s.Texture("wood")

        def read(value):
            # a texture reads back as its declared base, over the same managed texture
            return None if value is None else (type(value).__name__, value.name)
        self.check_rows(rows, lambda: texture, read, 3, "can't build TextureBase value from 'int'",
                        back=("TextureBase", "wood"))
        del texture

    def test_strings(self):
        rows = [("ShaderTechnique", name, None) for name in
                ("description", "shader_language", "shader_version", "shader_file", "shader_entry", "render_api",
                 "render_api_version")]
        rows += [("Texture", "file_name", None), ("PhongMaterial", "name", None), ("ShaderMaterial", "name", None)]
        self.check_rows([r for r in rows if r[1] != "name"], lambda: "w\u00e9ave", lambda v: v, 5,
                        "can't build String from 'int'")
        for type_name in ("LambertMaterial", "PhongMaterial", "ShaderMaterial"):
            with self.subTest(type=type_name):
                type_ = getattr(s, type_name)
                self.assertEqual([type_().name, type_("m").name, type_(name="k").name, type_(None).name],
                                 [None, "m", "k", None])
                with self.assertRaises(TypeError) as caught:
                    type_(1)
                self.assertEqual(caught.exception.args[0][1], "can't build String from 'int'")
        # None clears a string
        technique = s.ShaderTechnique()
        technique.shader_language = "glsl"
        technique.shader_language = None
        self.assertIsNone(technique.shader_language)
        del technique

    def test_enumerations(self):
        W, F, A = s.WrapMode, s.TextureFilter, s.AlphaSource
        cases = [("wrap_mode_u", W.WRAP, W.CLAMP, "WrapMode"), ("wrap_mode_v", W.WRAP, W.MIRROR, "WrapMode"),
                 ("wrap_mode_w", W.WRAP, W.BORDER, "WrapMode"),
                 ("min_filter", F.LINEAR, F.POINT, "TextureFilter"), ("mag_filter", F.LINEAR, F.NONE, "TextureFilter"),
                 ("mip_filter", F.LINEAR, F.ANISOTROPIC, "TextureFilter"),
                 ("alpha_source", A.NONE, A.PIXEL_ALPHA, "AlphaSource")]
        for name, default, value, enum_name in cases:
            with self.subTest(name):
                self.check_rows([("Texture", name, (type(default), default))], lambda: value, lambda v: (type(v), v), 1,
                                "can't build %s value from 'int'" % enum_name)
                made = s.Texture()
                setattr(made, name, value)
                self.assertIs(getattr(made, name), value)
                del made

    def test_byte_contents_and_switches(self):
        texture, technique = s.Texture(), s.ShaderTechnique()
        self.assertEqual((texture.content, technique.shader_content, texture.enable_mip_map), (None, None, False))
        data = bytearray(b"\x00\x01\xfe\xff")
        view = memoryview(data)
        for source in (bytes(data), data, view):
            with self.subTest(type(source).__name__):
                texture.content = source
                technique.shader_content = source
                self.assertEqual(texture.content, bytearray(data))
                self.assertIsInstance(texture.content, bytearray)
                self.assertIs(type(technique.shader_content), bytes)  # the one byte result that is not a bytearray
                self.assertEqual(technique.shader_content, bytes(data))
        view.release()
        data.extend(b"more")  # the setters hold no view of it
        self.assertEqual(texture.content, bytearray(b"\x00\x01\xfe\xff"))  # the texture keeps its own copy
        read = texture.content
        read[0] = 9
        self.assertEqual(texture.content[0], 0)
        with self.assertRaises(BufferError) as caught:
            texture.content = memoryview(b"abcdef")[::2]
        self.assertEqual(str(caught.exception), "can't get internal buffer")
        with self.assertRaises(TypeError) as caught:
            technique.shader_content = "text"
        self.assertEqual(str(caught.exception), "can't build byte[] from 'str'")
        texture.content = None
        self.assertIsNone(texture.content)
        texture.enable_mip_map = True
        self.assertIs(texture.enable_mip_map, True)
        with self.assertRaises(TypeError) as caught:
            texture.enable_mip_map = 1
        self.assertEqual(str(caught.exception), "can't build bool from 'int'")
        del texture, technique, read

    def test_irregular_constructors(self):
        cases = [
            ("TextureBase() needs its name", lambda: s.TextureBase(), None),  # the parser's own text
            ("PbrMaterial(None) fails both overloads", lambda: s.PbrMaterial(None),
             ["function takes at most 0 arguments (1 given)", "can't build Vector3 value from 'NoneType'"]),
            ("Texture(1) fails both overloads", lambda: s.Texture(1),
             ["function takes at most 0 arguments (1 given)", "can't build String from 'int'"]),
            ("PbrSpecularMaterial takes nothing", lambda: s.PbrSpecularMaterial(1), None),
            ("a material is made by its kind", lambda: s.Material(), "type has no available constructor"),
        ]
        for label, call, text in cases:
            with self.subTest(label):
                with self.assertRaises(TypeError) as caught:
                    call()
                if text is not None:
                    self.assertEqual(caught.exception.args[0], text)
        self.assertEqual(s.Texture().name, None)
        self.assertEqual([s.Texture("a").name, s.Texture(name=None).name, s.TextureBase(None).name], ["a", None, None])
        self.assertEqual(xyz(s.PbrMaterial(albedo=V3(0.1, 0.2, 0.3)).albedo), (0.1, 0.2, 0.3))


class TextureSlots(support.HandleAccounting):
    def slots(self, material):
        return [(slot.slot_name, None if slot.texture is None else slot.texture.name) for slot in material]

    def test_slots_by_name_and_by_iteration(self):
        M = s.Material
        self.assertEqual([M.MAP_SPECULAR, M.MAP_DIFFUSE, M.MAP_EMISSIVE, M.MAP_AMBIENT, M.MAP_NORMAL],
                         ["Specular", "Diffuse", "Emissive", "Ambient", "Normal"])
        for type_ in (s.LambertMaterial, s.PhongMaterial, s.PbrMaterial, s.PbrSpecularMaterial, s.ShaderMaterial):
            with self.subTest(type_.__name__):
                material = type_()
                self.assertEqual(self.slots(material), [])
                self.assertIsNone(material.get_texture(M.MAP_DIFFUSE))
                material.set_texture(M.MAP_DIFFUSE, s.Texture("d"))
                material.set_texture(slot_name=type_.MAP_NORMAL, texture=s.Texture("n"))
                material.set_texture("Bump", s.TextureBase("b"))  # any slot name
                material.set_texture(M.MAP_DIFFUSE, s.Texture("d2"))  # replaces, keeps the place
                self.assertEqual(self.slots(material), [("Diffuse", "d2"), ("Normal", "n"), ("Bump", "b")])
                read = material.get_texture(M.MAP_NORMAL)
                self.assertIs(type(read), s.TextureBase)
                status, texture = s.Texture._cast_to(read)
                self.assertEqual((status, type(texture), texture.name), (1, s.Texture, "n"))
                material.set_texture(M.MAP_NORMAL, None)  # empties the slot
                self.assertEqual(self.slots(material), [("Diffuse", "d2"), ("Bump", "b")])
                slot = next(iter(material))
                self.assertIs(type(slot), s.TextureSlot)
                with self.assertRaises(AttributeError):
                    slot.slot_name = "x"
                with self.assertRaises(RuntimeError) as caught:
                    material.get_texture(None)
                self.assertEqual(str(caught.exception),
                                 "Proxy error(System.ArgumentNullException): Value cannot be null. (Parameter 'slot_name')")
                with self.assertRaises(TypeError) as caught:
                    material.get_texture(5)
                self.assertEqual(str(caught.exception), "can't build String from 'int'")
                del material, read, texture, slot

    def test_pbr_texture_properties_are_slots(self):
        pbr = s.PbrMaterial()
        pbr.albedo_texture = s.Texture("a")
        pbr.normal_texture = s.Texture("n")
        pbr.set_texture(s.Material.MAP_EMISSIVE, s.Texture("e"))
        self.assertEqual(self.slots(pbr), [("Albedo", "a"), ("Normal", "n"), ("Emissive", "e")])
        self.assertEqual(pbr.emissive_texture.name, "e")
        specular = s.PbrSpecularMaterial()
        self.assertEqual(specular.MAP_SPECULAR_GLOSSINESS, "SpecularGlossiness")
        specular.set_texture(s.PbrSpecularMaterial.MAP_SPECULAR_GLOSSINESS, s.Texture("g"))
        specular.diffuse_texture = s.Texture("d")
        self.assertEqual((specular.specular_glossiness_texture.name, specular.get_texture("Diffuse").name), ("g", "d"))
        self.assertFalse(hasattr(s.PbrMaterial, "MAP_SPECULAR_GLOSSINESS"))
        del pbr, specular

    def test_a_material_read_through_a_node_is_a_material(self):
        root = orbyte.Node("root")
        phong = s.PhongMaterial("shiny")
        phong.diffuse_color = V3(0.5, 0.25, 0.125)
        phong.set_texture(s.Material.MAP_DIFFUSE, s.Texture("checker"))
        child = root.create_child_node("child", None, phong)
        read = child.material
        self.assertIs(type(read), s.Material)
        self.assertEqual((read.name, read.get_texture("Diffuse").name), ("shiny", "checker"))
        self.assertEqual(self.slots(read), [("Diffuse", "checker")])
        self.assertEqual(read, phong)  # the same managed material
        for helper in (s.PhongMaterial._cast_as, s.PhongMaterial._cast_to, s.LambertMaterial._cast_as):
            status, cast = helper(read)
            self.assertEqual((status, xyz(cast.diffuse_color)), (1, (0.5, 0.25, 0.125)))
        self.assertEqual(tuple(s.PbrMaterial._cast_as(read)), (0, None))
        del root, phong, child, read, cast


class FromMaterial(support.HandleAccounting):
    def test_conversion_rules(self):
        phong = s.PhongMaterial("phong")
        phong.diffuse_color = V3(0.5, 0.25, 1.0)
        phong.emissive_color = V3(0.0, 0.125, 0.0)
        phong.transparency = 0.25
        phong.shininess = 30.0
        phong.set_texture(s.Material.MAP_DIFFUSE, s.Texture("d"))
        phong.set_texture(s.Material.MAP_NORMAL, s.Texture("n"))
        lambert = s.LambertMaterial("lambert")
        lambert.diffuse_color = V3(0.1, 0.2, 0.3)
        specular = s.PbrSpecularMaterial()
        specular.name = "sg"
        specular.diffuse = V3(0.75, 0.5, 0.25)
        specular.glossiness_factor = 0.25
        specular.diffuse_texture = s.Texture("sd")
        source = s.PbrMaterial(V3(0.3, 0.3, 0.3))
        source.metallic_factor, source.roughness_factor = 0.5, 0.125
        # (material, name, albedo, roughness, metallic, transparency, albedo texture, slots)
        cases = [
            (phong, "phong", (0.5, 0.25, 1.0), math.sqrt(2.0 / (30.0 + 2.0)), 0.0, 0.25, "d",
             [("Normal", "n"), ("Albedo", "d")]),
            (lambert, "lambert", (0.1, 0.2, 0.3), 1.0, 0.0, 0.0, None, []),
            (specular, "sg", (0.75, 0.5, 0.25), 1.0 - 0.25, 0.0, 0.0, "sd", [("Albedo", "sd")]),
            (source, None, (0.3, 0.3, 0.3), 0.125, 0.5, 0.0, None, []),
            (s.ShaderMaterial("sh"), "sh", (1.0, 1.0, 1.0), 1.0, 1.0, 0.0, None, []),
        ]
        for material, name, albedo, roughness, metallic, transparency, albedo_texture, slots in cases:
            with self.subTest(type(material).__name__):
                made = s.PbrMaterial.from_material(material=material)
                self.assertIs(type(made), s.PbrMaterial)
                self.assertEqual((made.name, xyz(made.albedo), made.metallic_factor, made.transparency),
                                 (name, albedo, metallic, transparency))
                self.assertAlmostEqual(made.roughness_factor, roughness, places=15)
                self.assertEqual(None if made.albedo_texture is None else made.albedo_texture.name, albedo_texture)
                self.assertEqual([(t.slot_name, t.texture.name) for t in made], slots)
                self.assertNotEqual(made, material)  # a new material
        self.assertEqual(xyz(s.PbrMaterial.from_material(phong).emissive_color), (0.0, 0.125, 0.0))
        with self.assertRaises(RuntimeError) as caught:
            s.PbrMaterial.from_material(None)
        self.assertEqual(str(caught.exception),
                         "Proxy error(System.ArgumentNullException): Value cannot be null. (Parameter 'material')")
        with self.assertRaises(TypeError) as caught:
            s.PbrMaterial.from_material(s.Texture())
        self.assertEqual(str(caught.exception), "can't build Material value from 'zorvik.orbyte.shading.Texture'")
        del phong, lambert, specular, source, made


class ShaderMaterials(support.HandleAccounting):
    def test_techniques_are_a_live_list_and_iteration_gives_slots(self):
        material = s.ShaderMaterial("toon")
        first, second = s.ShaderTechnique(), s.ShaderTechnique()
        first.shader_language, second.shader_language = "glsl", "hlsl"
        first.add_binding("DiffuseColor", "u_diffuse")
        first.add_binding(property="DiffuseColor", shader_parameter="u_albedo")
        techniques = material.techniques
        techniques.append(first)
        techniques.insert(0, second)
        self.assertEqual([t.shader_language for t in material.techniques], ["hlsl", "glsl"])
        del material.techniques[0]
        self.assertEqual(len(techniques), 1)
        self.assertEqual(material.techniques[0], first)
        material.set_texture("Ramp", s.Texture("ramp"))
        self.assertEqual([(slot.slot_name, type(slot).__name__) for slot in material], [("Ramp", "TextureSlot")])
        with self.assertRaises(AttributeError):
            material.techniques = []
        with self.assertRaises(RuntimeError):
            first.add_binding(None, "p")
        del material, first, second, techniques


class RenderOptions(support.HandleAccounting):
    def test_properties(self):
        options = orbyte.ImageRenderOptions()
        self.assertEqual((xyz(options.background_color), list(options.asset_directories), options.enable_shadows),
                         ((0.0, 0.0, 0.0), [], False))
        options.background_color = V3(0.2, 0.4, 0.6)
        self.assertEqual(xyz(options.background_color), (0.2, 0.4, 0.6))
        self.assertIsNot(options.background_color, options.background_color)
        options.enable_shadows = True
        self.assertIs(options.enable_shadows, True)
        directories = ["textures", "/srv/assets"]
        options.asset_directories = directories
        live = options.asset_directories
        live.append("more")
        self.assertEqual(list(options.asset_directories), ["textures", "/srv/assets", "more"])
        self.assertEqual(directories, ["textures", "/srv/assets"])  # read during the call, not kept
        options.asset_directories = ("a",)
        self.assertEqual(list(options.asset_directories), ["a"])
        options.asset_directories = "abc"  # a str is a sequence of one-character strings
        self.assertEqual(list(options.asset_directories), ["a", "b", "c"])
        options.asset_directories = None
        self.assertIsNone(options.asset_directories)
        cases = [("enable_shadows", 1, "can't build bool from 'int'"),
                 ("background_color", None, "can't build Vector3 value from 'NoneType'"),
                 ("asset_directories", {"a"}, "can't build List value from 'set'")]
        for name, value, text in cases:
            with self.subTest(name):
                with self.assertRaises(TypeError) as caught:
                    setattr(options, name, value)
                self.assertEqual(str(caught.exception), text)
                with self.assertRaises(AttributeError) as caught:
                    delattr(options, name)
                self.assertEqual(str(caught.exception), "'zorvik.orbyte.ImageRenderOptions' object does not support"
                                                        " deletion of '%s' property" % name)
        with self.assertRaises(TypeError):
            orbyte.ImageRenderOptions(1)
        del options, live


if __name__ == "__main__":
    unittest.main()
