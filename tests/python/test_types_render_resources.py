"""The renderer's resource types (buffers, descriptor sets and pipelines, push constants,
render resources and shader programs, render targets and viewports, texture units, render
and stencil state, shader sources and sets, entity renderers and the renderer's exception
classes) beyond their registration and one member each (test_declared_types.py): members
taking renderer and texture types, the renderer keys entities hand out, the buffers' load
overloads and the converters each type needs (what a refused base member makes invalid:
test_declared_types.py)."""
import unittest

import support
import test_declared_types as declared

orbyte = None
probe = None


def setUpModule():
    global orbyte, probe
    declared.setUpModule()  # its makers make the instances used here
    orbyte, probe = declared.orbyte, declared.probe


def make(name):
    return declared.make("render." + name)


class RenderResourceMembers(support.HandleAccounting):
    def test_members_taking_renderer_and_texture_types_reach_the_stand_in(self):
        render = orbyte.render
        null = "Proxy error(System.ArgumentNullException): Value cannot be null. (Parameter '%s')"
        cases = [
            ("ITextureCubemap", lambda x: x.load(render.CubeFace.NEGATIVE_Z, None), null % "data"),
            ("ITexture1D", lambda x: x.load(None), null % "bitmap"),
            ("ITexture2D", lambda x: x.save(bitmap=None), null % "bitmap"),
            ("PushConstant", lambda x: x.commit(render.ShaderStage.VERTEX_SHADER | render.ShaderStage.FRAGMENT_SHADER,
                                                None), null % "command_list"),
            ("EntityRenderer", lambda x: x.initialize(None), null % "renderer"),
        ]
        for name, use, text in cases:
            with self.subTest(name):
                made = make(name)
                with self.assertRaises(RuntimeError) as caught:
                    use(made)
                self.assertEqual(str(caught.exception), text)
                del made
        # a cube face out of range is refused by the model
        cube = make("ITextureCubemap")
        self.assertEqual(cube.to_bitmap(render.CubeFace.NEGATIVE_Z).width, 0)
        del cube

    def test_entities_hand_out_renderer_keys(self):
        # the geometry names the key after its kind (the family for curves, profiles and
        # primitives); cameras, lights and skeletons have nothing to draw, so no key
        e = orbyte.entities
        key_type = orbyte.render.EntityRendererKey
        cases = [
            ("Circle", lambda: e.Circle(1.0), "Curve"),
            ("NurbsCurve", e.NurbsCurve, "Curve"),
            ("CircleShape", lambda: orbyte.profiles.CircleShape(2.0), "Profile"),
            ("PointCloud", e.PointCloud, "PointCloud"),
            ("Mesh", e.Mesh, "Mesh"),
            ("Box", e.Box, "Primitive"),
            ("Sphere", e.Sphere, "Primitive"),
            ("Torus", e.Torus, "Primitive"),
            ("NurbsSurface", e.NurbsSurface, "NurbsSurface"),
            ("Patch", e.Patch, "Patch"),
            ("Shape", e.Shape, "Shape"),
            ("LinearExtrusion", e.LinearExtrusion, "LinearExtrusion"),
            ("RevolvedAreaSolid", e.RevolvedAreaSolid, "RevolvedAreaSolid"),
            ("SweptAreaSolid", e.SweptAreaSolid, "SweptAreaSolid"),
            ("BooleanOperator", e.BooleanOperator, "BooleanOperator"),
            ("HalfSpace", e.HalfSpace, "HalfSpace"),
            ("Camera", e.Camera, None),
            ("Light", e.Light, None),
            ("Skeleton", lambda: e.Skeleton("s"), None),
        ]
        for label, make_entity, kind in cases:
            with self.subTest(label):
                entity = make_entity()
                key = entity.get_entity_renderer_key()
                if kind is None:
                    self.assertIsNone(key)
                else:
                    self.assertIs(type(key), key_type)
                    self.assertEqual(str(key), kind)
                # the base method gives the same key as the type's own
                self.assertEqual(str(orbyte.Entity.get_entity_renderer_key(entity)), str(key))
                del entity, key


class BufferLoading(support.ShimTrace):
    """`load_data` of the derived buffers: their own overloads, then the byte overload of
    IBuffer run on the derived object; told apart by the shim call trace and by the
    stand-in buffer's record of its loads (its string form)."""

    def managed_array(self, tag, items):
        """A managed array of the element tag, behind a plain wrapper."""
        import ctypes
        import _orbyte_testing as hooks
        new = probe.function("NewSource_" + tag, ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
                             type_name=support.GENERIC_PROBE)
        hooks.register_sealed(orbyte.Z3DObject)
        return hooks.seal_wrap(new(items, 5, -1), orbyte.Z3DObject)

    def test_each_overload_runs_its_member(self):
        factory = orbyte.render.Renderer.create_renderer().render_factory
        shorts = self.managed_array("FAEE3A42", [1, -2])
        mesh = orbyte.entities.TriMesh("tri", orbyte.utilities.VertexDeclaration())
        mesh.add_triangle(0, 1, 2)
        # (label, buffer kind, load, member run, record of the load, then size and count)
        cases = [
            ("index None", "index", lambda b: b.load_data(None), "IIndexBuffer.call_000_LoadData", "mesh none", (0, 0)),
            ("index mesh", "index", lambda b: b.load_data(mesh), "IIndexBuffer.call_000_LoadData", "mesh tri 3", (6, 3)),
            # a list passes as itself to the first array overload
            ("index list", "index", lambda b: b.load_data([1, 2, 3]), "IIndexBuffer.call_001_LoadData", "int32[3]",
             (12, 3)),
            ("index keyword", "index", lambda b: b.load_data(indices=[1]), "IIndexBuffer.call_001_LoadData", "int32[1]",
             (4, 1)),
            # positional bytes are a sequence of ints for the first array overload
            ("index bytes", "index", lambda b: b.load_data(b"\x01\x00"), "IIndexBuffer.call_001_LoadData", "int32[2]",
             (8, 2)),
            # a managed array of 16-bit indices only fits its own overload
            ("index 16-bit array", "index", lambda b: b.load_data(shorts), "IIndexBuffer.call_003_LoadData", "int16[2]",
             (4, 2)),
            ("index bytes keyword", "index", lambda b: b.load_data(data=b"\x01\x00\x02\x00"), "IBuffer.call_000_LoadData",
             "bytes 4", (4, 2)),
            ("vertex None", "vertex", lambda b: b.load_data(None), "IVertexBuffer.call_000_LoadData", "mesh none", 0),
            ("vertex mesh", "vertex", lambda b: b.load_data(mesh=mesh), "IVertexBuffer.call_000_LoadData", "mesh tri", 0),
            # positional bytes are a sequence for the array overload; only the keyword reaches IBuffer's
            ("vertex bytes", "vertex", lambda b: b.load_data(b"\x01"), "IVertexBuffer.call_001_LoadData", "Object[1]", 4),
            ("vertex bytes keyword", "vertex", lambda b: b.load_data(data=b"\x01"), "IBuffer.call_000_LoadData",
             "bytes 1", 1),
            # any list, sized sequence or managed array fits the array overload of any element type
            # a vertex buffer holds each item's bytes: an int's 4, a float's 8, a 16-bit index's 2
            ("vertex list", "vertex", lambda b: b.load_data([1.0, 2.5]), "IVertexBuffer.call_001_LoadData",
             "Object[1, 2.5]", 16),
            ("vertex tuple", "vertex", lambda b: b.load_data(array=(1, 0.5)), "IVertexBuffer.call_001_LoadData",
             "Object[1, 0.5]", 12),
            ("vertex managed array", "vertex", lambda b: b.load_data(shorts), "IVertexBuffer.call_001_LoadData",
             "Int16[1, -2]", 4),
            ("uniform bytes", "uniform", lambda b: b.load_data(bytearray(3)), "IBuffer.call_000_LoadData", "bytes 3", 3),
            ("uniform None", "uniform", lambda b: b.load_data(None), "IBuffer.call_000_LoadData", "bytes none", 0),
        ]
        for label, kind, load, member, record, sizes in cases:
            with self.subTest(label):
                buffer = {"index": factory.create_index_buffer, "vertex": lambda: factory.create_vertex_buffer(None),
                          "uniform": lambda: factory.create_uniform_buffer(8)}[kind]()
                members, result = self.ran(lambda: load(buffer))
                self.assertEqual((members[:1], result), ([member], None))
                self.assertEqual(str(buffer).split(": ", 1)[1], record)
                self.assertEqual((buffer.size, buffer.count) if kind == "index" else buffer.size, sizes)
                del buffer
        index = factory.create_index_buffer()
        index.load_data(data=b"\x05\x00\x07\x00")
        self.assertEqual((index.count, index.index_data_type), (2, orbyte.render.IndexDataType.INT16))
        index.load_data(indices=[70000])
        self.assertEqual((index.count, index.index_data_type, index.size), (1, orbyte.render.IndexDataType.INT32, 4))
        self.assertEqual(str(index), "IndexBuffer: bytes 4; int32[1]")
        del shorts, mesh, index, factory

    def test_a_vertex_buffer_holds_the_bytes_of_what_it_loads(self):
        import struct
        u = orbyte.utilities
        factory = orbyte.render.Renderer.create_renderer().render_factory
        declaration = u.VertexDeclaration()
        declaration.add_field(u.VertexFieldDataType.F_VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
        raw = struct.pack("<9f", *range(9))
        mesh = orbyte.entities.TriMesh.from_raw_data(declaration, raw, [0, 1, 2], False)
        mesh.name = "tri"
        vertex = factory.create_vertex_buffer(declaration)
        vertex.load_data(mesh)
        self.assertEqual(vertex.size, len(raw))
        # an item without a binary form cannot be held: the load is refused and the buffer
        # keeps what it held
        for items, text in [(["a"], "item 0 of the array (String)"), ([1.0, None], "item 1 of the array (null)"),
                            ([0.5, orbyte.Node("n")], "item 1 of the array (Node)")]:
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    vertex.load_data(items)
                self.assertEqual(str(caught.exception), "Proxy error(System.ArgumentException): a vertex buffer holds"
                                 " values; %s has no binary form (Parameter 'array')" % text)
                self.assertEqual((vertex.size, str(vertex)), (len(raw), "VertexBuffer: mesh tri"))
        # a value of a structure is its fields' bytes: three doubles
        vertex.load_data([u.Vector3(1.0, 2.0, 3.0), 0.5])
        self.assertEqual(vertex.size, 3 * 8 + 8)
        del factory, declaration, mesh, vertex, caught

    def test_a_view_that_is_not_contiguous_is_refused(self):
        factory = orbyte.render.Renderer.create_renderer().render_factory
        strided = memoryview(bytearray(8))[::2]
        with self.assertRaises(BufferError) as refused:
            factory.create_uniform_buffer(0).load_data(strided)
        # on an index buffer the view is a sized sequence first; the keyword reaches the byte
        # overload, whose refusal is the fifth text of the overload set's TypeError
        index = factory.create_index_buffer()
        index.load_data(strided)
        self.assertEqual(str(index), "IndexBuffer: int32[4]")
        with self.assertRaises(TypeError) as caught:
            index.load_data(data=strided)
        self.assertEqual(caught.exception.args[0][4], str(refused.exception))
        self.assertEqual(str(index), "IndexBuffer: int32[4]")
        with self.assertRaises(TypeError) as caught:
            index.load_data(object())
        self.assertEqual(len(caught.exception.args[0]), 5)
        del factory, index, caught, refused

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


class Converters(unittest.TestCase):
    """The generated declarations hold exactly the converters the members use."""

    def test_one_way_converters(self):
        text = support.generated_declarations()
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
                self.assertEqual(support.converters_declared(text, stem), expected)
        # no member takes a render texture or window, none returns a cube face
        for stem, absent in (("01610243_IRenderTexture", "py_to_clr"), ("A2DB69EC_IRenderWindow", "py_to_clr"),
                             ("350A2AA0_CubeFace", "clr_to_py")):
            with self.subTest(stem):
                self.assertNotIn("wrpPy_conv_%s_%s(" % (absent, stem), text)


if __name__ == "__main__":
    unittest.main()
