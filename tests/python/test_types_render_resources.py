"""The renderer's resource types (buffers, descriptor sets and pipelines, push constants,
render resources and shader programs, render targets and viewports, texture units, render
and stencil state, shader sources and sets, entity renderers and the renderer's exception
classes): each is registered where and as its documentation says, its members reach the
stand-in model (which answers plain data and reports what it has not built yet), a failed
base interface table invalidates the interfaces extending it, and every wrapper releases
its managed handle exactly once."""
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
NOT_BUILT = "Proxy error(System.NotImplementedException): %s is not built yet"
REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def setUpModule():
    global orbyte, probe
    pending.setUpModule()
    orbyte, probe = pending.orbyte, pending.probe


class New(object):
    """A type with public constructors; an instance is made with these arguments."""

    def __init__(self, *arguments):
        self.arguments = arguments

    def make(self, type_):
        return type_(*self.arguments)


class Stand(object):
    """A type without public constructor: an object of the stand-in type under
    Zorvik.Orbyte.Render (itself or one implementing or deriving from it) wrapped as the type."""

    def __init__(self, managed):
        self.managed = managed

    def make(self, type_):
        return support.new_stand_in(probe, "Render." + self.managed, type_)


# (name under zorvik.orbyte.render, Python base name or None, how an instance is made, disposable)
TYPES = [
    ("IBuffer", None, Stand("Buffer"), True),
    ("IIndexBuffer", None, Stand("IndexBuffer"), True),
    ("IVertexBuffer", None, Stand("VertexBuffer"), True),
    ("IPipeline", None, Stand("Pipeline"), True),
    ("IDescriptorSet", None, Stand("DescriptorSet"), True),
    ("DescriptorSetUpdater", None, Stand("DescriptorSetUpdater"), True),
    ("PushConstant", None, New(), False),
    ("RenderResource", None, Stand("RenderResource"), True),
    ("ShaderProgram", None, Stand("ShaderProgram"), True),
    ("IRenderTarget", None, Stand("RenderWindow"), True),
    ("IRenderTexture", None, Stand("RenderTexture"), True),
    ("IRenderWindow", None, Stand("RenderWindow"), True),
    ("Viewport", None, Stand("Viewport"), False),
    ("ITextureUnit", None, Stand("TextureUnit"), True),
    ("ITexture1D", None, Stand("Texture1D"), True),
    ("ITexture2D", None, Stand("Texture2D"), True),
    ("ITextureCubemap", None, Stand("TextureCubemap"), True),
    ("RenderState", None, New(), True),
    ("StencilState", None, Stand("StencilState"), False),
    ("ShaderSource", None, Stand("GLSLSource"), False),
    ("GLSLSource", "ShaderSource", New(), False),
    ("SPIRVSource", "ShaderSource", New(), False),
    ("ShaderSet", None, New(), True),
    ("ShaderVariable", None, New("v"), False),
    ("EntityRenderer", None, New("key"), False),
    ("EntityRendererKey", None, New("k"), False),
    ("InitializationException", None, New(), False),
    ("DriverException", None, New(4294967295, "lost"), False),
    ("ShaderException", None, New("bad"), False),
]


class NotBuilt(object):
    """The stand-in reports the member as not built yet ("<Type>.<Member>")."""

    def __init__(self, member):
        self.text = NOT_BUILT % member


def camera():
    return orbyte.entities.Camera("c")


# (name, a member used on an instance made as in TYPES, its value or the member not built yet);
# the types without members of their own are not here
MEMBERS = [
    ("IBuffer", lambda x: x.size, 0),
    # the size of a derived buffer goes through the shared getter to the IBuffer table
    ("IIndexBuffer", lambda x: x.size, NotBuilt("IBuffer.Size")),
    ("IVertexBuffer", lambda x: x.vertex_declaration, NotBuilt("IVertexBuffer.VertexDeclaration")),
    ("IDescriptorSet", lambda x: x.begin_update(), NotBuilt("IDescriptorSet.BeginUpdate")),
    ("DescriptorSetUpdater", lambda x: x.bind(None), NotBuilt("DescriptorSetUpdater.Bind")),
    ("PushConstant", lambda x: x.write(1), NotBuilt("PushConstant.Write")),
    ("IRenderTarget", lambda x: (type(x.viewports).__name__, len(x.viewports)), ("_IListWrapper_BAC1F9A7", 0)),
    ("IRenderTexture", lambda x: (x.depth_texture, len(x.targets)), (None, 0)),
    ("IRenderWindow", lambda x: x.create_viewport(camera()), NotBuilt("IRenderTarget.CreateViewport")),
    ("Viewport", lambda x: (x.enabled, x.z_order, x.depth_clear), (True, 0, 1.0)),
    ("ITextureUnit", lambda x: x.type, "TEXTURE_2D"),
    ("ITexture1D", lambda x: x.type, "TEXTURE_1D"),
    ("ITexture2D", lambda x: x.save("a.png", "png"), NotBuilt("ITexture2D.Save")),
    ("ITextureCubemap", lambda x: x.type, "CUBE_MAP"),
    # the one unsigned property of the render state: all bits set read back positive
    ("RenderState", lambda x: x.stencil_mask, 4294967295),
    ("StencilState", lambda x: x.compare, "ALWAYS"),
    ("GLSLSource", lambda x: x.define_include("a.glsl", "void f();"), NotBuilt("GLSLSource.DefineInclude")),
    ("SPIRVSource", lambda x: x.maximum_descriptor_sets, 0),
    ("ShaderSet", lambda x: x.lambert, None),
    ("ShaderVariable", lambda x: x.name, "v"),
    ("EntityRenderer", lambda x: x.reset_scene_cache(), NotBuilt("EntityRenderer.ResetSceneCache")),
    ("DriverException", lambda x: x.error_code, 4294967295),
]


def is_interface(name):
    return name[0] == "I" and name[1].isupper()


def render(name):
    return getattr(orbyte.render, name)


def make(name):
    for row in TYPES:
        if row[0] == name:
            return row[2].make(render(name))
    raise KeyError(name)


class RenderResourceTypeTests(support.HandleAccounting):
    def test_identity_kind_and_construction(self):
        for name, base, maker, disposable in TYPES:
            with self.subTest(name):
                type_ = render(name)
                self.assertEqual(pending.full_name(type_), "zorvik.orbyte.render." + name)
                self.assertIs(vars(orbyte.render)[name], type_)
                self.assertIs(type_.__base__, object if base is None else render(base))
                self.assertEqual("__enter__" in vars(type_), disposable)
                # the sealed interfaces have the interface helper set
                self.assertEqual("_zrvsc2p_gettpextrabind" in vars(type_), is_interface(name))
                pending.check_static_and_construction(self, type_, maker.make if isinstance(maker, New) else None)

    def test_type_of_names_the_managed_type(self):
        for name, _, _, _ in TYPES:
            with self.subTest(name):
                self.assertEqual(pending.type_name(render(name)._type_of()), "Zorvik.Orbyte.Render." + name)

    def test_an_instance_casts_and_releases_its_handle_once(self):
        for name, _, maker, disposable in TYPES:
            with self.subTest(name):
                type_ = render(name)
                made = maker.make(type_)

                def entered():
                    with made as bound:
                        self.assertIs(bound, made)

                pending.check_cast_and_release(self, probe, type_, made, entered if disposable else None)
                del made

    def test_members_reach_the_stand_in(self):
        for name, use, expected in MEMBERS:
            with self.subTest(name):
                made = make(name)
                if isinstance(expected, NotBuilt):
                    with self.assertRaises(RuntimeError) as caught:
                        use(made)
                    self.assertEqual(str(caught.exception), expected.text)
                else:
                    value = use(made)
                    if isinstance(expected, str) and expected.isupper():
                        value = value.name  # an enumeration member, by name
                    self.assertEqual(value, expected)
                del made

    def test_members_taking_renderer_and_texture_types_reach_the_stand_in(self):
        render = orbyte.render
        cases = [
            ("ITextureCubemap", lambda x: x.to_bitmap(render.CubeFace.NEGATIVE_Z), "ITextureCubemap.ToBitmap"),
            ("ITexture1D", lambda x: x.load(None), "ITexture1D.Load"),
            ("ITexture2D", lambda x: x.save(bitmap=None), "ITexture2D.Save"),
            ("PushConstant", lambda x: x.commit(render.ShaderStage.VERTEX_SHADER | render.ShaderStage.FRAGMENT_SHADER,
                                                None), "PushConstant.Commit"),
            ("EntityRenderer", lambda x: x.initialize(None), "EntityRenderer.Initialize"),
        ]
        for name, use, member in cases:
            with self.subTest(member):
                made = make(name)
                with self.assertRaises(RuntimeError) as caught:
                    use(made)
                self.assertEqual(str(caught.exception), NOT_BUILT % member)
                del made

    def test_entities_hand_out_renderer_keys(self):
        # curves, profiles and point clouds name the key after their kind; a plain entity has none
        key_type = orbyte.render.EntityRendererKey
        cases = [
            (lambda: orbyte.entities.Circle(1.0), "Curve"),
            (lambda: orbyte.profiles.CircleShape(2.0), "Profile"),
            (lambda: orbyte.entities.PointCloud(), "PointCloud"),
        ]
        for make_entity, kind in cases:
            with self.subTest(kind):
                key = make_entity().get_entity_renderer_key()
                self.assertIs(type(key), key_type)
                self.assertEqual(str(key), kind)
                del key
        self.assertIsNone(orbyte.entities.Skeleton("s").get_entity_renderer_key())


class BufferLoading(support.HandleAccounting):
    """`load_data` of the derived buffers: their own overloads, then the byte overload of
    IBuffer run on the derived object; told apart by the shim call trace."""

    def ran(self, call):
        import ctypes
        trace_on = probe.function("SetTraceCalls", None, ctypes.c_int)
        take_trace = probe.function("TakeTrace", ctypes.py_object)
        take_trace()
        trace_on(1)
        try:
            with self.assertRaises(RuntimeError) as caught:
                call()
        finally:
            trace_on(0)
        return [m for m in take_trace() if ".btp_" not in m][:1], str(caught.exception)

    def managed_array(self, tag, items):
        """A managed array of the element tag, behind a plain wrapper."""
        import ctypes
        import _orbyte_testing as hooks
        new = probe.function("NewSource_" + tag, ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
                             type_name=support.GENERIC_PROBE)
        hooks.register_sealed(orbyte.Z3DObject)
        return hooks.seal_wrap(new(items, 5, -1), orbyte.Z3DObject)

    def test_each_overload_runs_its_member(self):
        index, vertex = make("IIndexBuffer"), make("IVertexBuffer")
        shorts = self.managed_array("FAEE3A42", [1, -2])
        cases = [
            ("index None", lambda: index.load_data(None), "IIndexBuffer.call_000_LoadData", "IIndexBuffer.LoadData"),
            # a list passes as itself to the first array overload
            ("index list", lambda: index.load_data([1, 2, 3]), "IIndexBuffer.call_001_LoadData", "IIndexBuffer.LoadData"),
            ("index keyword", lambda: index.load_data(indices=[1]), "IIndexBuffer.call_001_LoadData",
             "IIndexBuffer.LoadData"),
            # a managed array of 16-bit indices only fits its own overload
            ("index 16-bit array", lambda: index.load_data(shorts), "IIndexBuffer.call_003_LoadData",
             "IIndexBuffer.LoadData"),
            ("index bytes", lambda: index.load_data(data=b"\x01\x00"), "IBuffer.call_000_LoadData", "IBuffer.LoadData"),
            ("vertex None", lambda: vertex.load_data(None), "IVertexBuffer.call_000_LoadData",
             "IVertexBuffer.LoadData"),
            # positional bytes are a sequence for the array overload; only the keyword reaches IBuffer's
            ("vertex bytes", lambda: vertex.load_data(b"\x01"), "IVertexBuffer.call_001_LoadData",
             "IVertexBuffer.LoadData"),
            ("vertex bytes keyword", lambda: vertex.load_data(data=b"\x01"), "IBuffer.call_000_LoadData",
             "IBuffer.LoadData"),
            # any list, sized sequence or managed array fits the array overload of any element type
            ("vertex list", lambda: vertex.load_data([1.0, 2.0]), "IVertexBuffer.call_001_LoadData",
             "IVertexBuffer.LoadData"),
            ("vertex tuple", lambda: vertex.load_data(array=(1, 2)), "IVertexBuffer.call_001_LoadData",
             "IVertexBuffer.LoadData"),
            ("vertex managed array", lambda: vertex.load_data(shorts), "IVertexBuffer.call_001_LoadData",
             "IVertexBuffer.LoadData"),
        ]
        for label, call, member, not_built in cases:
            with self.subTest(label):
                members, text = self.ran(call)
                self.assertEqual(members, [member])
                self.assertEqual(text, NOT_BUILT % not_built)
        del shorts

    def test_refusals_list_every_overload(self):
        index = make("IIndexBuffer")
        with self.assertRaises(TypeError) as caught:
            index.load_data(object())
        texts = caught.exception.args[0]
        # the mesh, the three array overloads, then the byte overload of IBuffer
        self.assertEqual(texts, ["can't build TriMesh value from 'object'"] + ["can't build Array value from 'object'"] * 3
                         + ["can't build byte[] from 'object'"])
        with self.assertRaises(TypeError) as caught:
            make("IVertexBuffer").load_data({1})
        self.assertEqual(caught.exception.args[0], ["can't build TriMesh value from 'set'",
                                                    "can't build Array value from 'set'", "can't build byte[] from 'set'"])


INVALID_CHILD = r"""
import json
import zorvik.orbyte as o
r = o.render
def outcome(call):
    try:
        call()
    except TypeError as error:
        cause = error.__cause__
        return [str(error), str(cause) if cause is not None else None]
    return None
print(json.dumps({name: outcome(getattr(r, name)._type_of)
                  for name in ("IBuffer", "IIndexBuffer", "IVertexBuffer", "IPipeline")}))
"""
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error occurred"
           " - Method '%s' not found (error=%d)")
REFERENCED = "one or more refereced type is not initialized"


class InvalidBases(unittest.TestCase):
    """A member the runtime refuses in the base buffer table makes the interfaces extending it invalid."""

    def test_invalid_base_chains_to_every_derived_type(self):
        shim = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Render.WrpCs_IBuffer_E4AD2D12"
        result = support.run_child_json(self, INVALID_CHILD, {"ORBYTE_STANDIN_REFUSE": "%s:get_Size=7" % shim})
        message = MISSING % (shim, "get_Size", 7)
        self.assertEqual(result["IBuffer"], [message, None])
        for name in ("IIndexBuffer", "IVertexBuffer"):
            self.assertEqual(result[name], [REFERENCED, message], name)
        self.assertIsNone(result["IPipeline"])  # unrelated types stay usable


class Converters(unittest.TestCase):
    """The generated declarations hold exactly the converters the members use."""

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
        result, argument = {"clr_to_py"}, {"py_to_clr"}
        cases = [
            ("E37F7332_IndexDataType", result), ("CFDC9923_DescriptorSetUpdater", result),
            ("F519C73B_PushConstant", result), ("A8D62AD0_StencilState", result),
            ("E470FA43_EntityRendererKey", result), ("1C350515_EntityRendererFeatures", argument),
            ("605190F5_RenderState", argument), ("C8004457_ShaderProgram", result | argument),
            ("42E83A19_InitializationException", set()), ("6C416BA6_DriverException", set()),
            ("03312F84_ShaderException", set()), ("D58EC95C_RenderResource", set()),
        ]
        for stem, expected in cases:
            with self.subTest(stem):
                found = set(re.findall(r"wrpPy_conv_(py_to_clr|clr_to_py)_%s\(" % stem, text))
                self.assertEqual(found, expected)
        # no member takes a render texture or window, none returns a cube face
        for stem, absent in (("01610243_IRenderTexture", "py_to_clr"), ("A2DB69EC_IRenderWindow", "py_to_clr"),
                             ("350A2AA0_CubeFace", "clr_to_py")):
            with self.subTest(stem):
                self.assertNotIn("wrpPy_conv_%s_%s(" % (absent, stem), text)


if __name__ == "__main__":
    unittest.main()
