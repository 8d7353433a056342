"""The renderer and what surrounds it (render factory and parameters, window handle,
renderer variables, post-processing) and the interfaces Python classes implement for it
(command list, render queue, texture codec, decoder and encoder) with the codec registry,
beyond their registration and one member each (test_declared_types.py): refused values and
read-only properties, values crossing as declared, and the managed side running Python
implementations through the upcall table."""
import ctypes
import io
import os
import unittest

import support

orbyte = None
probe = None
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error occurred"
           " - Method '%s' not found (error=%d)")
RENDER_SHIM = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Render."


def setUpModule():
    global orbyte, probe
    orbyte = support.joined()
    probe = support.Probe()


def set_depth_bias(variables, value):
    variables.depth_bias = value
    return variables.depth_bias


class Conversions(support.HandleAccounting):
    def test_refused_values_and_read_only_properties(self):
        r = orbyte.render
        renderer = r.Renderer.create_renderer()
        variables = renderer.variables
        cases = [
            (lambda: setattr(renderer, "preset_shaders", 1), TypeError, "can't build PresetShaders value from 'int'"),
            (lambda: setattr(variables, "depth_bias", 0), TypeError, "numeric argument expected, got 'int'"),
            (lambda: setattr(variables, "camera_position", None), TypeError, "can't build FVector3 value from 'NoneType'"),
            (lambda: r.RenderParameters(1, 32, 24, 8), TypeError, "can't build bool from 'int'"),
            (lambda: setattr(renderer, "enable_shadows", 1), TypeError, "can't build bool from 'int'"),
            (lambda: r.TextureCodec.decode(io.BytesIO(b"img"), 1), TypeError, "can't build bool from 'int'"),
            (lambda: r.TextureCodec.register_codec(5), TypeError, "can't build ITextureCodec value from 'int'"),
        ]
        for call, error, text in cases:
            with self.subTest(text):
                with self.assertRaises(error) as caught:
                    call()
                self.assertEqual(str(caught.exception), text)
        with self.assertRaises(TypeError):
            r.RenderParameters(True, 32, 24)  # stencil_bits missing
        for owner, member in ((renderer, "render_stage"), (renderer, "variables"), (renderer, "render_factory"),
                              (variables, "world_time"), (variables, "matrix_world"), (variables, "viewport_size")):
            with self.subTest(member):
                with self.assertRaises(AttributeError):
                    setattr(owner, member, None)
        with self.assertRaises(AttributeError) as caught:
            del variables.camera_position
        self.assertEqual(str(caught.exception), "'zorvik.orbyte.render.RendererVariableManager' object does not "
                         "support deletion of 'camera_position' property")
        del caught

    def test_values_cross_as_declared(self):
        r = orbyte.render
        renderer = r.Renderer.create_renderer()
        renderer.preset_shaders = r.PresetShaders.CUSTOMIZED
        renderer.enable_shadows = True
        node = orbyte.Node("n")
        renderer.node = node
        self.assertEqual((renderer.preset_shaders, renderer.enable_shadows, renderer.node.name),
                         (r.PresetShaders.CUSTOMIZED, True, "n"))
        self.assertIs(type(renderer.preset_shaders), r.PresetShaders)
        renderer.asset_directories.append("textures")
        self.assertEqual(list(renderer.asset_directories), ["textures"])
        variables = renderer.variables
        # single precision on the managed side
        self.assertEqual(set_depth_bias(variables, 0.5), 0.5)
        self.assertEqual(set_depth_bias(variables, 0.1), 0.10000000149011612)
        variables.shadowmap = None
        self.assertIsNone(variables.shadowmap)
        self.assertIsNot(variables.matrix_view, variables.matrix_view)  # a new wrapper per read
        parameters = r.RenderParameters(double_buffering=False, color_bits=16, depth_bits=0, stencil_bits=0)
        parameters.color_bits = 24
        self.assertEqual((parameters.double_buffering, parameters.color_bits), (False, 24))
        with renderer as bound:
            self.assertIs(bound, renderer)
        del renderer, bound, variables, node, parameters


class UpcallTable(unittest.TestCase):
    # slot: export
    EXPORTS = {
        7: "rwpPy_mtfn_39C38BC9_ICommandList_000_bind_pipeline",
        8: "rwpPy_mtfn_39C38BC9_ICommandList_000_bind_vertex_buffer",
        9: "rwpPy_mtfn_39C38BC9_ICommandList_000_bind_index_buffer",
        10: "rwpPy_mtfn_39C38BC9_ICommandList_000_bind_descriptor_set",
        11: "rwpPy_mtfn_39C38BC9_ICommandList_000_draw",
        12: "rwpPy_mtfn_39C38BC9_ICommandList_001_draw",
        13: "rwpPy_mtfn_39C38BC9_ICommandList_000_draw_index",
        14: "rwpPy_mtfn_39C38BC9_ICommandList_001_draw_index",
        15: "rwpPy_mtfn_39C38BC9_ICommandList_000_push_constants",
        16: "rwpPy_mtfn_39C38BC9_ICommandList_001_push_constants",
        17: "rwpPy_mtfn_57FFB281_IRenderQueue_000_add",
        18: "rwpPy_mtfn_75AC1BD5_ITextureCodec_000_get_decoders",
        19: "rwpPy_mtfn_75AC1BD5_ITextureCodec_000_get_encoders",
        20: "rwpPy_mtfn_4DC0613B_ITextureDecoder_000_decode",
        21: "rwpPy_mtfn_EFB2BAB9_ITextureEncoder_000_encode",
        22: "rwpPy_pafn_EFB2BAB9_ITextureEncoder_000_get_file_extension",
    }

    def test_slots_hold_the_exported_functions(self):
        module = ctypes.CDLL(orbyte.__file__)
        address = probe.function("UpcallAddress", ctypes.c_void_p, ctypes.c_int)
        for slot in range(23):
            self.assertTrue(address(slot), slot)
        for slot, name in sorted(self.EXPORTS.items()):
            with self.subTest(name):
                self.assertTrue(hasattr(module, name))
                self.assertEqual(ctypes.cast(getattr(module, name), ctypes.c_void_p).value, address(slot))


class Upcalls(support.HandleAccounting):
    """Managed code runs the members of Python implementations through the stand-in's proxies."""

    def test_command_list_overloads_reach_one_python_method_each(self):
        record = probe.function("CommandListRecord", ctypes.py_object, ctypes.py_object)
        ShaderStage = orbyte.render.ShaderStage

        class Commands(orbyte.render.ICommandList):
            def __init__(self):
                self.seen = []

            def draw(self, *arguments):
                self.seen.append(("draw",) + arguments)

            def draw_index(self, *arguments):
                self.seen.append(("draw_index",) + arguments)

            def push_constants(self, *arguments):
                self.seen.append(("push_constants",) + arguments)

        commands = Commands()
        self.assertIs(record(commands), True)
        self.assertEqual(commands.seen, [
            ("draw", 5, 10), ("draw",), ("draw_index",), ("draw_index", 1, 2),
            ("push_constants", ShaderStage.VERTEX_SHADER | ShaderStage.FRAGMENT_SHADER, bytearray(b"\x01\x02\x03\x04")),
            ("push_constants", ShaderStage.VERTEX_SHADER, bytearray(b"\x07\x08"), 2),
            # no data is None, not the end of the argument list
            ("push_constants", ShaderStage.COMPUTE_SHADER, None)])
        self.assertIs(type(commands.seen[4][1]), ShaderStage)

        class Failing(Commands):
            def draw(self, start=None, count=None):
                raise ValueError("no draw")

        with self.assertRaises(RuntimeError) as caught:
            record(Failing())
        self.assertIn("ValueError: no draw", str(caught.exception))
        # an implementation without draw reaches the interface's own method
        with self.assertRaises(RuntimeError) as caught:
            record(type("Bare", (orbyte.render.ICommandList,), {})())
        self.assertIn("'draw' abstract method should be implemented in subclasses", str(caught.exception))
        del caught

    def test_command_list_binds_receive_wrapped_arguments_of_their_declared_types(self):
        bind = probe.function("CommandListBind", ctypes.py_object, ctypes.py_object)
        r = orbyte.render

        class Commands(r.ICommandList):
            def __init__(self):
                self.seen = []

            def bind_pipeline(self, pipeline):
                self.seen.append(("bind_pipeline", type(pipeline)))

            def bind_vertex_buffer(self, vertex_buffer):
                self.seen.append(("bind_vertex_buffer", type(vertex_buffer)))

            def bind_index_buffer(self, index_buffer):
                self.seen.append(("bind_index_buffer", type(index_buffer)))

            def bind_descriptor_set(self, descriptor_set):
                self.seen.append(("bind_descriptor_set", type(descriptor_set)))

        commands = Commands()
        self.assertIs(bind(commands), True)
        self.assertEqual(commands.seen, [("bind_pipeline", r.IPipeline), ("bind_vertex_buffer", r.IVertexBuffer),
                                         ("bind_index_buffer", r.IIndexBuffer),
                                         ("bind_descriptor_set", r.IDescriptorSet)])
        # a failure in any of them reaches the caller; the binds before it have run
        for member in ("bind_pipeline", "bind_vertex_buffer", "bind_index_buffer", "bind_descriptor_set"):
            with self.subTest(member):
                def fail(self, argument, member=member):
                    raise ValueError("no " + member)

                failing = type("Failing", (Commands,), {member: fail})()
                with self.assertRaises(RuntimeError) as caught:
                    bind(failing)
                self.assertIn("ValueError: no " + member, str(caught.exception))
                self.assertNotIn(member, [seen[0] for seen in failing.seen])
        del commands, failing, caught

    def test_render_queue_add_receives_the_group_pipeline_resource_and_sub_entity(self):
        add = probe.function("RenderQueueAdd", ctypes.py_object, ctypes.py_object)
        r = orbyte.render

        class Queue(r.IRenderQueue):
            def add(self, group_id, pipeline, renderable_resource, sub_entity):
                self.seen = (group_id, type(group_id), type(pipeline), renderable_resource, sub_entity)

        queue = Queue()
        self.assertIs(add(queue), True)
        self.assertEqual(queue.seen, (r.RenderQueueGroupId.OPAQUE, r.RenderQueueGroupId, r.IPipeline, "terrain", 3))

        class Failing(r.IRenderQueue):
            def add(self, group_id, pipeline, renderable_resource, sub_entity):
                raise KeyError("full")

        with self.assertRaises(RuntimeError) as caught:
            add(Failing())
        self.assertIn("KeyError: 'full'", str(caught.exception))
        del queue, caught

    def test_texture_codec_answers_its_decoders_and_encoders(self):
        offers = probe.function("TextureCodecOffers", ctypes.py_object, ctypes.py_object)
        r = orbyte.render

        class Decoder(r.ITextureDecoder):
            pass

        class Encoder(r.ITextureEncoder):
            def __init__(self, extension):
                self.extension = extension

            @property
            def file_extension(self):
                return self.extension

        class Codec(r.ITextureCodec):
            def __init__(self, decoders, encoders):
                self.decoders, self.encoders = decoders, encoders

            def get_decoders(self):
                return self.decoders

            def get_encoders(self):
                return self.encoders

        cases = [
            (Codec([Decoder(), Decoder()], (Encoder("png"), Encoder(None))),
             "PythonTextureDecoder,PythonTextureDecoder|png,None"),
            (Codec((), []), "|"),
            (Codec(None, None), "null|null"),
        ]
        for codec, seen in cases:
            with self.subTest(seen):
                self.assertEqual(offers(codec), seen)
        for codec, text in [(Codec(5, None), "can't build Array value from 'int'"),
                            (Codec([], [Encoder(42)]), "can't build String from 'int'")]:
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    offers(codec)
                self.assertIn(text, str(caught.exception))
        del caught


    def test_texture_decoder_and_encoder_take_a_stream_and_texture_data(self):
        coding = probe.function("TextureCoding", ctypes.py_object, ctypes.py_object, ctypes.py_object)
        r = orbyte.render

        class Decoder(r.ITextureDecoder):
            def __init__(self, answer):
                self.answer, self.seen = answer, None

            def decode(self, stream, reverse_y):
                self.seen = (bytes(stream.read()), reverse_y)
                return self.answer

        class Encoder(r.ITextureEncoder):
            file_extension = "raw"

            def encode(self, texture, stream):
                self.seen = type(texture)
                stream.write(b"%dx%d" % (texture.width, texture.height))

        encoder = Encoder()
        for answer, seen in [(None, "null|2x3"), (r.TextureData(4, 1, r.PixelFormat.R8), "4|2x3")]:
            with self.subTest(seen):
                decoder = Decoder(answer)
                self.assertEqual(coding(decoder, encoder), seen)
                self.assertEqual(decoder.seen, (b"img", True))
                self.assertIs(encoder.seen, r.TextureData)
        with self.assertRaises(RuntimeError) as caught:
            coding(Decoder("texture"), encoder)
        self.assertIn("can't build TextureData value from 'str'", str(caught.exception))
        del answer, decoder, caught

class PythonFacingMembers(unittest.TestCase):
    def test_unbound_members_raise_their_texts(self):
        r = orbyte.render
        commands = type("Bare", (r.ICommandList,), {})()
        encoder = type("Bare", (r.ITextureEncoder,), {})()
        codec = type("Bare", (r.ITextureCodec,), {})()
        for call, text in [(lambda: commands.draw(0, 3), "'draw' abstract method should be implemented in subclasses"),
                           (lambda: codec.get_decoders(),
                            "'get_decoders' abstract method should be implemented in subclasses"),
                           (lambda: encoder.file_extension,
                            "'file_extension' abstract property should be implemented in subclasses")]:
            with self.subTest(text):
                with self.assertRaises(NotImplementedError) as caught:
                    call()
                self.assertEqual(str(caught.exception), text)
        with self.assertRaises(AttributeError):
            encoder.file_extension = "png"  # a read-only property of the interface


class BoundCommandList(support.ShimTrace):
    """A bound instance calls the managed member of the overload its arguments parse as; the
    shim call trace tells them apart (the managed object here is no command list, so each
    call ends in the stand-in's cast error)."""

    def test_overloads_dispatch_by_their_arguments(self):
        import _orbyte_testing as hooks
        ShaderStage = orbyte.render.ShaderStage
        commands = type("Bound", (orbyte.render.ICommandList,), {})()
        commands._zrvsc2p_handle = hooks.safe_target_handle(probe.function("NewObject", ctypes.c_void_p)())
        both = ShaderStage.VERTEX_SHADER | ShaderStage.FRAGMENT_SHADER
        cases = [
            (lambda: commands.draw(0, 3), "call_000_Draw"),
            (lambda: commands.draw(), "call_001_Draw"),
            (lambda: commands.draw_index(), "call_000_DrawIndex"),
            (lambda: commands.draw_index(start=1, count=2), "call_001_DrawIndex"),
            (lambda: commands.push_constants(both, bytes(16)), "call_000_PushConstants"),
            (lambda: commands.push_constants(ShaderStage.VERTEX_SHADER, bytearray(4), 4), "call_001_PushConstants"),
        ]
        for call, member in cases:
            with self.subTest(member):
                members, error = self.ran(call, catch=RuntimeError, helpers=True)
                self.assertIsInstance(error, RuntimeError)
                self.assertEqual(members, ["ICommandList." + member])
        # both parses fail: a list of the two messages, and no managed call
        for call in (lambda: commands.draw(0), lambda: commands.draw(2147483648, 1),
                     lambda: commands.push_constants(1, bytes(16))):
            members, error = self.ran(call, catch=TypeError, helpers=True)
            self.assertIsInstance(error, TypeError)
            self.assertEqual(members, [])
            messages = error.args[0]
            self.assertEqual((type(messages), len(messages)), (list, 2))
        self.assertEqual(messages[0], "can't build ShaderStage value from 'int'")
        del commands, error


class InvalidTables(unittest.TestCase):
    def test_member_of_a_bound_instance_raises_the_validity_error(self):
        snippet = r'''
import ctypes, json, support
import zorvik.orbyte as o
import _orbyte_testing as hooks
class Sub(o.render.ICommandList):
    pass
commands = Sub()
commands._zrvsc2p_handle = hooks.safe_target_handle(support.Probe().function("NewObject", ctypes.c_void_p)())
try:
    commands.draw(0, 3)
    outcome = None
except TypeError as error:
    outcome = str(error)
print(json.dumps(outcome))
'''
        shim = RENDER_SHIM + "WrpCs_ICommand_39C38BC9"
        env = {"ORBYTE_STANDIN_REFUSE": "%s:call_001_PushConstants=-3" % shim,
               "PYTHONPATH": os.path.dirname(os.path.abspath(__file__)) + os.pathsep + os.environ["PYTHONPATH"]}
        self.assertEqual(support.run_child_json(self, snippet, env), MISSING % (shim, "call_001_PushConstants", -3))


if __name__ == "__main__":
    unittest.main()
