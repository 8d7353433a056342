"""Rendering: the stand-in's software rasteriser on plain data, the renderer's frame driving
entity renderers, the render factory's resources, push constants, descriptor sets, targets,
viewports, textures and render state, the codec registry, and the upcalls the managed side
makes into Python command lists, render queues, codecs, decoders and encoders while it
renders (arguments, their ownership, arity variants, failures)."""
import ctypes
import gc
import io
import math
import os
import struct
import sys
import tempfile
import unittest

import support
from scene_files import concave_shapes, cut_mismatch, placed_polygons

orbyte = None
probe = None
PROXY = "Proxy error(System.%s): %s"
NULL = "Proxy error(System.ArgumentNullException): Value cannot be null. (Parameter '%s')"


def setUpModule():
    global orbyte, probe
    orbyte = support.joined()
    probe = support.Probe()


def channel(value):
    """A colour channel 0..1 as the rasteriser writes it: clamped, times 255, rounded half away from zero."""
    return int(math.floor(min(max(value, 0.0), 1.0) * 255 + 0.5))


def colour(rgb):
    return tuple(channel(c) for c in rgb) + (255,)


def doubles(values):
    values = list(values)
    return (ctypes.c_double * max(1, len(values)))(*values)


class Scene(object):
    """Plain data for the rasteriser probe: triangles with a colour, a camera and lights."""

    WIDTH, HEIGHT = 64, 48

    def __init__(self, perspective=60.0, eye=(0.0, 0.0, 5.0), target=(0.0, 0.0, 0.0), up=(0.0, 1.0, 0.0)):
        self.triangles, self.lights = [], []
        self.background, self.ambient = (0.1, 0.2, 0.3), (0.0, 0.0, 0.0)
        self.view = (ctypes.c_double * 16)()
        self.projection = (ctypes.c_double * 16)()
        look_at = probe.function("RasterLookAt", ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p,
                                 ctypes.c_void_p)
        projection = probe.function("RasterProjection", ctypes.c_int, ctypes.c_double, ctypes.c_double,
                                    ctypes.c_double, ctypes.c_double, ctypes.c_void_p)
        look_at(doubles(eye), doubles(target), doubles(up), self.view)
        # a positive field of view is a perspective; a negative one the height of an orthographic view
        projection(perspective, self.WIDTH / self.HEIGHT, 0.1, 100.0, self.projection)

    def quad(self, x0, y0, x1, y1, z, rgb):
        a, b, c, d = (x0, y0, z), (x1, y0, z), (x1, y1, z), (x0, y1, z)
        self.triangles += [a + b + c + tuple(rgb), a + c + d + tuple(rgb)]
        return self

    def directional(self, direction, rgb=(1.0, 1.0, 1.0)):
        self.lights.append((0.0,) + tuple(direction) + tuple(rgb))
        return self

    def point(self, position, rgb=(1.0, 1.0, 1.0)):
        self.lights.append((1.0,) + tuple(position) + tuple(rgb))
        return self

    def draw(self):
        rasterize = probe.function("Rasterize", ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p,
                                   ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                                   ctypes.c_int, ctypes.c_int, ctypes.c_void_p)
        pixels = (ctypes.c_ubyte * (self.WIDTH * self.HEIGHT * 4))()
        drawn = rasterize(doubles(v for t in self.triangles for v in t), len(self.triangles), self.view, self.projection,
                          doubles(self.background), doubles(self.ambient), doubles(v for l in self.lights for v in l),
                          len(self.lights), self.WIDTH, self.HEIGHT, pixels)
        return drawn, Image(bytes(pixels), self.WIDTH, self.HEIGHT)


class Image(object):
    def __init__(self, data, width, height, stride=None):
        self.data, self.width, self.height = data, width, height
        self.stride = stride or width * 4

    def at(self, x, y):
        i = y * self.stride + x * 4
        return tuple(self.data[i:i + 4])


def perspective_column(x, distance, fov=60.0, width=64, height=48):
    """The pixel column (fractional) where a point x units right of the view axis, `distance`
    in front of the eye, lands."""
    f = 1 / math.tan(math.radians(fov) / 2)
    ndc = f / (width / height) * x / distance
    return (ndc + 1) / 2 * width


class Rasteriser(unittest.TestCase):
    """The software rasteriser core, driven through a probe entry with plain data."""

    def test_background_and_lit_diffuse_colour_at_the_projected_centre(self):
        diffuse = (0.2, 0.6, 0.4)
        drawn, image = Scene().quad(-1, -1, 1, 1, 0.0, diffuse).directional((0, 0, -1)).draw()
        self.assertEqual(drawn, 2)
        self.assertEqual(image.at(0, 0), colour((0.1, 0.2, 0.3)))
        self.assertEqual(image.at(63, 47), colour((0.1, 0.2, 0.3)))
        self.assertEqual(image.at(32, 24), colour(diffuse))
        self.assertEqual(image.at(32, 24), (51, 153, 102, 255))
        # the quad's right edge projects where the perspective puts x = 1 at distance 5
        edge = perspective_column(1.0, 5.0)
        inside, outside = int(math.floor(edge - 0.5)), int(math.floor(edge + 0.5))
        self.assertEqual(image.at(inside, 24), colour(diffuse))
        self.assertEqual(image.at(outside, 24), colour((0.1, 0.2, 0.3)))
        # the y axis points up: a quad above the axis lands in the upper half
        _, upper = Scene().quad(-0.2, 0.5, 0.2, 0.9, 0.0, (1, 1, 1)).directional((0, 0, -1)).draw()
        row = (1 - (1 / math.tan(math.radians(30))) * 0.7 / 5) / 2 * 48
        self.assertEqual(upper.at(32, int(row)), (255, 255, 255, 255))
        self.assertEqual(upper.at(32, 48 - int(row)), colour((0.1, 0.2, 0.3)))

    def test_a_nearer_face_hides_a_farther_one_in_either_order(self):
        near, far = (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)
        for order in ("near first", "far first"):
            with self.subTest(order):
                scene = Scene().directional((0, 0, -1))
                quads = [(-0.5, -0.5, 0.5, 0.5, 1.0, near), (-2, -2, 2, 2, -1.0, far)]
                for q in (quads if order == "near first" else quads[::-1]):
                    scene.quad(*q)
                _, image = scene.draw()
                self.assertEqual(image.at(32, 24), colour(near))
                self.assertEqual(image.at(int(perspective_column(1.5, 6.0)), 24), colour(far))

    def test_orthographic_projection_keeps_sizes(self):
        # a view 4 units high and 4 * 64 / 48 wide: the 2-unit quad spans 24 of 64 columns
        _, image = Scene(perspective=-4.0).quad(-1, -1, 1, 1, 0.0, (0.5, 0.5, 0.5)).directional((0, 0, -1)).draw()
        left = (1 - 2 / (4 * 64 / 48)) / 2 * 64
        self.assertEqual(left, 20.0)
        lit, background = colour((0.5, 0.5, 0.5)), colour((0.1, 0.2, 0.3))
        self.assertEqual([image.at(x, 24) for x in (19, 20, 43, 44)], [background, lit, lit, background])
        self.assertEqual([image.at(32, y) for y in (11, 12, 35, 36)], [background, lit, lit, background])
        # the same quad farther away keeps its size
        _, farther = Scene(perspective=-4.0, eye=(0, 0, 50)).quad(-1, -1, 1, 1, 0.0, (0.5, 0.5, 0.5)).directional(
            (0, 0, -1)).draw()
        self.assertEqual(farther.data, image.data)

    def test_flat_shading_from_directional_and_point_lights(self):
        diffuse = (0.8, 0.4, 1.0)
        angle = math.radians(60)
        cases = [
            # (light, ambient, the factor each channel of the diffuse colour is lit by)
            ("slanted directional", lambda s: s.directional((-math.sin(angle), 0, -math.cos(angle))), 0.0,
             math.cos(angle)),
            ("with ambient", lambda s: s.directional((-math.sin(angle), 0, -math.cos(angle))), 0.25,
             0.25 + math.cos(angle)),
            ("coloured", lambda s: s.directional((0, 0, -1), (0.5, 0.5, 0.5)), 0.0, 0.5),
            ("from behind", lambda s: s.directional((0, 0, 1)), 0.1, 0.1),
            ("two lights", lambda s: s.directional((0, 0, -1), (0.25, 0.25, 0.25)).directional((0, 0, -1), (0.5,) * 3),
             0.0, 0.75),
        ]
        for label, light, ambient, factor in cases:
            with self.subTest(label):
                scene = light(Scene().quad(-1, -1, 1, 1, 0.0, diffuse))
                scene.ambient = (ambient,) * 3
                _, image = scene.draw()
                self.assertEqual(image.at(32, 24), colour(tuple(c * factor for c in diffuse)))
        # a point light: each triangle is lit from its centre's direction (both centres are
        # a third of the diagonal from the middle, so both get the same light)
        _, image = Scene().quad(-1, -1, 1, 1, 0.0, diffuse).point((0, 0, 2)).draw()
        third = 1 / 3
        factor = 2 / math.sqrt(2 * third ** 2 + 4)
        self.assertEqual(image.at(32, 24), colour(tuple(c * factor for c in diffuse)))
        self.assertEqual(image.at(28, 28), image.at(36, 20))

    def test_faces_crossing_the_eye_plane_are_clipped(self):
        scene = Scene()
        # a floor reaching from behind the eye to far in front of it
        scene.triangles.append((-50, -1, 20) + (50, -1, 20) + (0, -1, -80) + (0.0, 0.0, 1.0))
        drawn, image = scene.directional((0, -1, 0)).draw()
        self.assertEqual(drawn, 1)
        self.assertEqual(image.at(32, 47), (0, 0, 255, 255))  # below the horizon
        self.assertEqual(image.at(32, 0), colour((0.1, 0.2, 0.3)))
        # wholly behind the eye: nothing
        scene = Scene()
        scene.triangles.append((-1, -1, 6) + (1, -1, 6) + (0, 1, 6) + (1.0, 1.0, 1.0))
        drawn, image = scene.draw()
        self.assertEqual((drawn, set(image.data[0::4])), (0, {channel(0.1)}))

    def test_degenerate_and_non_finite_triangles_leave_nothing(self):
        nan, inf = float("nan"), float("inf")
        scene = Scene()
        scene.triangles += [(0, 0, 0) + (1, 1, 0) + (2, 2, 0) + (1.0, 0.0, 0.0),   # a line
                            (nan, 0, 0) + (1, 0, 0) + (0, 1, 0) + (1.0, 0.0, 0.0),
                            (inf, 0, 0) + (1, 0, 0) + (0, 1, 0) + (1.0, 0.0, 0.0)]
        drawn, image = scene.draw()
        self.assertEqual((drawn, set(image.data[0::4])), (0, {channel(0.1)}))

    def test_refused_sizes_and_projections(self):
        rasterize = probe.function("Rasterize", ctypes.c_int, ctypes.c_void_p, ctypes.c_int, ctypes.c_void_p,
                                   ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int,
                                   ctypes.c_int, ctypes.c_int, ctypes.c_void_p)
        m = doubles([0.0] * 16)
        with self.assertRaises(RuntimeError) as caught:
            rasterize(None, 0, m, m, doubles([0] * 3), doubles([0] * 3), None, 0, 0, 48, None)
        self.assertIn("ArgumentOutOfRangeException", str(caught.exception))
        projection = probe.function("RasterProjection", ctypes.c_int, ctypes.c_double, ctypes.c_double,
                                    ctypes.c_double, ctypes.c_double, ctypes.c_void_p)
        for fov, aspect, near, far in ((60.0, 1.0, 0.0, 10.0), (60.0, 1.0, 5.0, 1.0), (180.0, 1.0, 1.0, 2.0),
                                       (60.0, -1.0, 1.0, 2.0), (-4.0, 1.0, 3.0, 3.0)):
            with self.subTest((fov, aspect, near, far)):
                with self.assertRaises(RuntimeError):
                    projection(fov, aspect, near, far, m)


def matrix(elements):
    return orbyte.utilities.FMatrix4(*[float(e) for e in elements])


def perspective_and_view(fov=60.0, aspect=64 / 48, distance=5.0):
    """The row-vector view (eye on +Z at `distance`, looking at the origin) and perspective matrices."""
    f = 1 / math.tan(math.radians(fov) / 2)
    near, far = 0.1, 100.0
    view = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -distance, 1]
    projection = [f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
                  0, 0, 2 * far * near / (near - far), 0]
    return matrix(view), matrix(projection)


def square_mesh(half, z=0.0):
    u = orbyte.utilities
    mesh = orbyte.entities.Mesh()
    mesh.control_points.extend([u.Vector4(-half, -half, z, 1.0), u.Vector4(half, -half, z, 1.0),
                                u.Vector4(half, half, z, 1.0), u.Vector4(-half, half, z, 1.0)])
    mesh.create_polygon(0, 1, 2, 3)
    return mesh


def texture_2d(unit):
    """A texture unit the factory made for a target, as the 2D texture it is."""
    return orbyte.render.ITexture2D._cast_as(unit).value


def bitmap_image(texture_data):
    return Image(bytes(texture_data.data), texture_data.width, texture_data.height, texture_data.stride)


def command_list_type():
    class Recorder(orbyte.render.ICommandList):
        def __init__(self):
            self.seen = []

        def draw(self, *arguments):
            self.seen.append(("draw",) + arguments)

        def draw_index(self, *arguments):
            self.seen.append(("draw_index",) + arguments)

        def push_constants(self, stage, data, size=None):
            self.seen.append(("push_constants", stage, data) + (() if size is None else (size,)))

        def bind_pipeline(self, pipeline):
            self.seen.append(("bind_pipeline", pipeline))

        def bind_vertex_buffer(self, vertex_buffer):
            self.seen.append(("bind_vertex_buffer", vertex_buffer))

        def bind_index_buffer(self, index_buffer):
            self.seen.append(("bind_index_buffer", index_buffer))

        def bind_descriptor_set(self, descriptor_set):
            self.seen.append(("bind_descriptor_set", descriptor_set))

    return Recorder


def render_queue_type():
    class Queue(orbyte.render.IRenderQueue):
        def __init__(self, answer=None):
            self.seen, self.answer = [], answer

        def add(self, group_id, pipeline, renderable_resource, sub_entity):
            self.seen.append((group_id, pipeline, renderable_resource, sub_entity))
            return self.answer

    return Queue


class RendererFrames(support.HandleAccounting):
    def setUp(self):
        super(RendererFrames, self).setUp()
        r = orbyte.render
        self.renderer = r.Renderer.create_renderer()
        self.factory = self.renderer.render_factory

    def tearDown(self):
        del self.renderer, self.factory

    def scene(self):
        """A root with a mesh node (a 2 x 2 square at the origin) and a curve node."""
        root = orbyte.Node("root")
        square = square_mesh(1.0)
        square.name = "square"
        root.create_child_node("square", square, None)
        circle = orbyte.entities.Circle(1.0)
        circle.name = "ring"
        root.create_child_node("ring", circle, None)
        return root

    def test_render_runs_a_frame_through_the_entity_renderers_and_the_rasteriser(self):
        r = orbyte.render
        target = self.factory.create_render_texture(r.RenderParameters(True, 32, 24, 8), 64, 48)
        # no camera: the frame draws through the variables as set
        target.create_viewport(None, orbyte.utilities.Vector3(0.1, 0.2, 0.3),
                               orbyte.utilities.RelativeRectangle.from_scale(0.0, 0.0, 1.0, 1.0))
        curves = r.EntityRenderer("Curve", r.EntityRendererFeatures.FRAME_BEGIN)
        fallback = r.EntityRenderer("any")
        self.renderer.register_entity_renderer(curves)
        self.renderer.fallback_entity_renderer = fallback
        self.renderer.node = root = self.scene()
        view, projection = perspective_and_view()
        variables = self.renderer.variables
        variables.matrix_view, variables.matrix_projection = view, projection
        self.assertIsNone(self.renderer.render(target))
        self.assertEqual(str(curves), "Curve (1): initialize, frame_begin, prepare_render_queue ring, render_entity ring 0,"
                                      " frame_end")
        self.assertEqual(str(fallback), "any (0): frame_begin, prepare_render_queue square, render_entity square 0,"
                                        " frame_end")
        self.assertEqual(self.renderer.render_stage, r.RenderStage.IDLE)
        self.assertIs(type(self.renderer.render_target), r.IRenderTarget)
        self.assertEqual((variables.viewport_size.x, variables.viewport_size.y), (64.0, 48.0))
        # the frame's pixels: the square in the renderer's grey, lit head on, on the viewport's background
        image = bitmap_image(texture_2d(target.targets[0]).to_bitmap())
        self.assertEqual((image.width, image.height), (64, 48))
        self.assertEqual(image.at(32, 24), colour((0.8, 0.8, 0.8)))
        self.assertEqual(image.at(2, 2), colour((0.1, 0.2, 0.3)))
        edge = perspective_column(1.0, 5.0)
        self.assertEqual(image.at(int(math.floor(edge - 0.5)), 24), colour((0.8, 0.8, 0.8)))
        self.assertEqual(image.at(int(math.floor(edge + 0.5)), 24), colour((0.1, 0.2, 0.3)))
        # a node's transform moves its mesh: the square shifted right leaves the middle
        root.child_nodes[0].transform.set_translation(3.0, 0.0, 0.0)
        self.renderer.render(target)
        moved = bitmap_image(texture_2d(target.targets[0]).to_bitmap())
        self.assertEqual(moved.at(32, 24), colour((0.1, 0.2, 0.3)))
        self.assertEqual(moved.at(int(perspective_column(3.0, 5.0)), 24), colour((0.8, 0.8, 0.8)))
        del target, curves, fallback, root, view, projection, variables

    def test_render_refusals(self):
        r = orbyte.render
        with self.assertRaises(TypeError):
            self.renderer.render(r.RenderParameters(True, 32, 24, 8))
        with self.assertRaises(RuntimeError) as caught:
            self.renderer.render(None)
        self.assertEqual(str(caught.exception), NULL % "render_target")
        with self.assertRaises(RuntimeError) as caught:
            self.renderer.register_entity_renderer(None)
        self.assertEqual(str(caught.exception), NULL % "renderer")
        window = self.factory.create_render_window(r.RenderParameters(False, 24, 0, 0), None)
        self.renderer.render(window)  # a window of no size: the frame runs, no pixels
        with self.renderer:
            pass
        with self.assertRaises(RuntimeError) as caught:
            self.renderer.render(window)
        self.assertIn("ObjectDisposedException", str(caught.exception))
        del caught, window

    def test_entity_renderer_drives_python_queues_and_command_lists(self):
        r = orbyte.render
        Queue, Recorder = render_queue_type(), command_list_type()
        node = orbyte.Node("n")
        node.transform.set_translation(1.0, 2.0, 3.0)
        mesh = square_mesh(1.0)
        mesh.name = "sq"
        node.add_entity(mesh)
        renderer = r.EntityRenderer("mesh")
        renderer.initialize(self.renderer)
        queue, commands = Queue(), Recorder()
        before = (sys.getrefcount(queue), sys.getrefcount(commands))
        renderer.frame_begin(self.renderer, queue)
        renderer.prepare_render_queue(self.renderer, queue, node, mesh)
        renderer.render_entity(self.renderer, commands, node, mesh, 0)
        renderer.render_entity(self.renderer, commands, node, None, 2)
        renderer.frame_end(self.renderer, queue)
        # the proxies the managed side made for the calls gave their references back
        self.assertEqual((sys.getrefcount(queue), sys.getrefcount(commands)), before)
        self.assertEqual(str(renderer), "mesh (0): initialize, frame_begin, prepare_render_queue sq, render_entity sq 0,"
                                        " render_entity none 2, frame_end")
        (group, pipeline, resource, sub_entity), = queue.seen
        self.assertEqual((group, type(group), type(pipeline), sub_entity),
                         (r.RenderQueueGroupId.OPAQUE, r.RenderQueueGroupId, r.IPipeline, 0))
        self.assertEqual(type(resource).__name__, "Object")  # the entity as a plain managed object
        names = [seen[0] for seen in commands.seen]
        one_entity = ["bind_pipeline", "bind_vertex_buffer", "bind_index_buffer", "bind_descriptor_set", "push_constants"]
        self.assertEqual(names, one_entity + ["draw_index"] + one_entity + ["draw"])
        kinds = [type(seen[1]) for seen in commands.seen[:4]]
        self.assertEqual(kinds, [r.IPipeline, r.IVertexBuffer, r.IIndexBuffer, r.IDescriptorSet])
        # the index buffer holds the square's two triangles; the vertex buffer its corners,
        # three single-precision floats each
        self.assertEqual((commands.seen[2][1].count, commands.seen[1][1].size), (6, 4 * 3 * 4))
        self.assertEqual(str(commands.seen[1][1]), "VertexBuffer: Single[-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0]")
        self.assertEqual(commands.seen[5], ("draw_index", 0, 6))
        self.assertEqual(commands.seen[11], ("draw",))
        # the world matrix of the node, rows of single-precision floats, to the vertex stage
        _, stage, data = commands.seen[4]
        self.assertEqual((stage, type(data)), (r.ShaderStage.VERTEX_SHADER, bytearray))
        self.assertEqual(struct.unpack("<16f", data), (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1))
        del data, pipeline, resource, group
        # once the calls returned, what the upcalls received is the implementation's alone:
        # the out-array's references went back after each call
        for seen in commands.seen[:5] + [queue.seen[0]]:
            argument = seen[1] if seen[0] != "push_constants" else seen[2]
            if isinstance(argument, (int, str, type(None))):
                argument = seen[2]
            self.assertEqual(sys.getrefcount(argument), 3, seen[0])  # the record, this name, the call
        del queue, commands, seen, argument, stage, renderer, node, mesh

    def test_a_python_failure_in_an_upcall_surfaces_as_runtime_error(self):
        r = orbyte.render
        Queue, Recorder = render_queue_type(), command_list_type()

        class Broken(Recorder):
            def bind_vertex_buffer(self, vertex_buffer):
                raise ValueError("no vertices")

        class Full(Queue):
            def add(self, *arguments):
                raise OverflowError("queue full")

        renderer = r.EntityRenderer("mesh")
        renderer.initialize(self.renderer)
        broken, full = Broken(), Full()
        before = (sys.getrefcount(broken), sys.getrefcount(full))
        for call, text in [(lambda: renderer.render_entity(self.renderer, broken, None, "x", 0), "ValueError: no vertices"),
                           (lambda: renderer.prepare_render_queue(self.renderer, full, None, None),
                            "OverflowError: queue full")]:
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertTrue(str(caught.exception).startswith("Proxy error("), str(caught.exception))
                self.assertIn(text, str(caught.exception))
        self.assertEqual([seen[0] for seen in broken.seen], ["bind_pipeline"])  # nothing ran after the failure
        self.assertEqual((sys.getrefcount(broken), sys.getrefcount(full)), before)
        del renderer, broken, full, caught

    def test_an_interruption_in_an_upcall_passes_as_itself(self):
        # an exception that is no Exception, a MemoryError, and what a timer's handler raised
        # while the method ran end the call as themselves, not as the method's failure
        import signal
        import time
        r = orbyte.render
        Queue, Recorder = render_queue_type(), command_list_type()

        class Stop(Exception):
            pass

        def stop(number, frame):
            raise Stop("the timer")

        class Interrupted(Recorder):
            def __init__(self, error):
                super(Interrupted, self).__init__()
                self.error = error

            def bind_vertex_buffer(self, vertex_buffer):
                if self.error is not None:
                    raise self.error
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline:  # until the timer's handler raises
                    pass

        renderer = r.EntityRenderer("mesh")
        renderer.initialize(self.renderer)
        # (label, what the method raises, None for the timer's handler; the type the call ends with)
        cases = [("KeyboardInterrupt", KeyboardInterrupt(), KeyboardInterrupt), ("SystemExit", SystemExit(3), SystemExit),
                 ("MemoryError", MemoryError(), MemoryError), ("GeneratorExit", GeneratorExit(), GeneratorExit),
                 ("a handler's Exception", None, Stop)]
        before = signal.signal(signal.SIGALRM, stop)
        self.addCleanup(signal.signal, signal.SIGALRM, before)
        for label, error, expected in cases:
            with self.subTest(label):
                commands = Interrupted(error)
                counted = sys.getrefcount(commands)
                with self.assertRaises(BaseException) as caught:
                    signal.setitimer(signal.ITIMER_REAL, 0.01 if error is None else 0)
                    try:
                        renderer.render_entity(self.renderer, commands, None, "x", 0)
                    finally:
                        signal.setitimer(signal.ITIMER_REAL, 0)
                self.assertIs(type(caught.exception), expected, repr(caught.exception))
                self.assertEqual([seen[0] for seen in commands.seen], ["bind_pipeline"])
                del caught
                self.assertEqual(sys.getrefcount(commands), counted)
                # nothing of it is left to end the next call
                renderer.render_entity(self.renderer, Recorder(), None, "x", 0)

    def test_a_mesh_index_buffer_holds_triangles_that_cover_its_polygons_once(self):
        import _orbyte_testing as hooks
        indices_of = probe.function("IndexBufferIndices", ctypes.py_object, ctypes.c_void_p)
        Recorder = command_list_type()
        renderer = orbyte.render.EntityRenderer("mesh")
        renderer.initialize(self.renderer)
        for label, shape in concave_shapes():
            mesh = shape.to_mesh()
            commands = Recorder()
            renderer.render_entity(self.renderer, commands, None, mesh, 0)
            buffer = next(seen[1] for seen in commands.seen if seen[0] == "bind_index_buffer")
            hooks.register_sealed(type(buffer))
            indices = [int(i) for i in indices_of(hooks.fixed_handle(buffer)).split(",")]
            points = [(p.x, p.y, p.z) for p in mesh.control_points]
            with self.subTest(label):
                self.assertEqual(len(indices) % 3, 0)
                triangles = [[points[i] for i in indices[t:t + 3]] for t in range(0, len(indices), 3)]
                self.assertIsNone(cut_mismatch(placed_polygons(mesh), triangles))
            del shape, mesh, commands, buffer
        # a polygon that names a point the mesh lacks cannot be cut: refused, not loaded
        broken = orbyte.entities.Mesh("broken")
        broken.control_points.extend([orbyte.utilities.Vector4(float(k), float(k * k), 0.0, 1.0) for k in range(3)])
        broken.create_polygon([0, 1, 5])
        with self.assertRaises(RuntimeError) as caught:
            renderer.render_entity(self.renderer, Recorder(), None, broken, 0)
        self.assertEqual(str(caught.exception), PROXY % ("InvalidOperationException",
                                                         "the mesh 'broken' names a control point it does not have"))
        del renderer, broken, caught

    def test_draw_and_push_constants_arity_variants_and_missing_objects(self):
        r = orbyte.render
        Queue = render_queue_type()

        class Strict(r.ICommandList):
            """Separate signatures: the arity each upcall brings decides which runs."""

            def __init__(self):
                self.seen = []

            def draw(self, start=None, count=None):
                self.seen.append(("draw", start, count))

            def push_constants(self, stage, data, size=-1):
                self.seen.append(("push_constants", stage, data, size))

        record = probe.function("CommandListRecord", ctypes.py_object, ctypes.py_object)
        nulls = probe.function("RenderNullArguments", ctypes.py_object, ctypes.py_object, ctypes.py_object)
        commands, queue = Strict(), Queue()
        commands.draw_index = lambda *arguments: None
        self.assertIs(record(commands), True)
        self.assertIs(nulls(commands, queue), True)
        S = r.ShaderStage
        self.assertEqual(commands.seen, [
            ("draw", 5, 10), ("draw", None, None),
            ("push_constants", S.VERTEX_SHADER | S.FRAGMENT_SHADER, bytearray(b"\x01\x02\x03\x04"), -1),
            ("push_constants", S.VERTEX_SHADER, bytearray(b"\x07\x08"), 2),
            # no data is None in its place: the argument list is not cut short
            ("push_constants", S.COMPUTE_SHADER, None, -1),
            ("push_constants", S.FRAGMENT_SHADER, None, 5)])
        self.assertEqual(queue.seen, [(r.RenderQueueGroupId.BACKGROUND, None, None, 7)])
        del commands, queue

    def test_an_upcall_answer_is_released(self):
        Queue = render_queue_type()
        answer = object()
        queue = Queue(answer)
        count = sys.getrefcount(answer)
        loop = probe.function("RenderQueueLoop", ctypes.c_int, ctypes.py_object, ctypes.c_int)
        self.assertEqual(loop(queue, 50), 50)
        self.assertEqual(sys.getrefcount(answer), count)
        self.assertEqual([s[3] for s in queue.seen], list(range(50)))
        pipelines = {id(s[1]) for s in queue.seen}
        self.assertEqual(len(queue.seen), 50)
        del queue, pipelines

    def test_push_constants_record_their_values_and_commit_them(self):
        r, u = orbyte.render, orbyte.utilities
        constant = r.PushConstant()
        chained = constant.write(matrix(range(16))).write(7).write(0.1).write(u.FVector3(1.0, 2.0, 3.0)).write(
            1.0, 2.0, 3.0, 4.0).write(u.FVector4(0.5, 0.25, 0.125, 0.0))
        self.assertEqual(str(chained), str(constant))
        self.assertEqual(str(constant), "mat(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15) int(7) float(0.1)"
                                        " vec3(1, 2, 3) vec4(1, 2, 3, 4) vec4(0.5, 0.25, 0.125, 0)")
        commands = command_list_type()()
        constant.commit(r.ShaderStage.FRAGMENT_SHADER, commands)
        (_, stage, data), = commands.seen
        self.assertEqual(stage, r.ShaderStage.FRAGMENT_SHADER)
        expected = struct.pack("<16fif3f4f4f", *(list(range(16)) + [7, 0.1, 1, 2, 3, 1, 2, 3, 4, 0.5, 0.25, 0.125, 0]))
        self.assertEqual(bytes(data), expected)
        self.assertTrue(str(constant).endswith(" commit(FragmentShader)"))
        # beyond the single-precision range: infinity, without error
        big = r.PushConstant().write(1e300).write(-1e300, 0.0, 0.0, 1e39)
        managed = command_list_type()()
        big.commit(r.ShaderStage.VERTEX_SHADER, managed)
        self.assertEqual(struct.unpack("<5f", managed.seen[0][2]), (math.inf, -math.inf, 0.0, 0.0, math.inf))
        del constant, chained, commands, data, stage, big, managed


class Resources(support.HandleAccounting):
    def setUp(self):
        super(Resources, self).setUp()
        self.factory = orbyte.render.Renderer.create_renderer().render_factory

    def tearDown(self):
        del self.factory

    def test_the_factory_makes_what_it_is_given(self):
        r = orbyte.render
        parameters = r.RenderParameters(True, 32, 24, 8)
        texture = self.factory.create_render_texture(parameters, 2, 8, 4)
        self.assertEqual((len(texture.targets), texture.size.x, texture.size.y), (2, 8.0, 4.0))
        self.assertEqual([(t.type, t.width, t.height) for t in texture.targets], [(r.TextureType.TEXTURE_2D, 8, 4)] * 2)
        self.assertIsNotNone(texture.depth_texture)
        self.assertIsNone(self.factory.create_render_texture(r.RenderParameters(True, 32, 0, 0), 8, 4).depth_texture)
        cube = self.factory.create_cube_render_texture(parameters, 16, 16)
        self.assertEqual(cube.targets[0].type, r.TextureType.CUBE_MAP)
        for texture_type in r.TextureType:
            with self.subTest(texture_type):
                self.assertEqual(self.factory.create_texture_unit(texture_type).type, texture_type)
        source = r.GLSLSource()
        program = self.factory.create_shader_program(source)
        self.assertEqual(str(program), "ShaderProgram GLSLSource")
        pipeline = self.factory.create_pipeline(program, r.RenderState(), None, r.DrawOperation.LINES)
        self.assertEqual(str(pipeline), "Pipeline Lines")
        self.assertEqual(self.factory.create_uniform_buffer(16).size, 16)
        self.assertEqual(len(self.factory.create_render_texture(parameters, 8, 4, 4).targets), 8)
        targets = "a render texture has 0 to 8 targets, not %d (Parameter 'targets')"
        for call, text in [(lambda: self.factory.create_shader_program(None), NULL % "shader_source"),
                           (lambda: self.factory.create_uniform_buffer(-1),
                            PROXY % ("ArgumentOutOfRangeException", "a buffer size is not negative (Parameter 'size')")),
                           # more than one array holds: the size is refused, not the allocation
                           (lambda: self.factory.create_uniform_buffer(2 ** 31 - 1),
                            PROXY % ("ArgumentOutOfRangeException",
                                     "a buffer of 2147483647 bytes is too large (Parameter 'size')")),
                           (lambda: self.factory.create_render_texture(parameters, -1, 4, 4),
                            PROXY % ("ArgumentOutOfRangeException", targets % -1)),
                           (lambda: self.factory.create_render_texture(parameters, 9, 4, 4),
                            PROXY % ("ArgumentOutOfRangeException", targets % 9)),
                           (lambda: self.factory.create_render_texture(parameters, 2 ** 31 - 1, 4, 4),
                            PROXY % ("ArgumentOutOfRangeException", targets % (2 ** 31 - 1)))]:
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertEqual(str(caught.exception), text)
        del parameters, texture, cube, source, program, pipeline, caught

    def test_descriptor_set_updates_reach_the_set_when_the_update_ends(self):
        r = orbyte.render
        descriptors = self.factory.create_descriptor_set(None)
        buffer, unit = self.factory.create_uniform_buffer(8), self.factory.create_texture_unit()
        with descriptors.begin_update() as update:
            self.assertEqual(update.bind(buffer).bind(unit), update)
            update.bind(5, buffer, 2, 4).bind(binding=9, texture=unit)
            self.assertEqual(str(descriptors), "DescriptorSet {}")
        self.assertEqual(str(descriptors), "DescriptorSet {0: Buffer 0+8, 1: Texture2D Texture2D, 5: Buffer 2+4,"
                                           " 9: Texture2D Texture2D}")
        update = descriptors.begin_update()
        for call, text in [(lambda: update.bind(buffer, 4, 8), "the range 4+8 is outside the buffer of 8 bytes"),
                           (lambda: update.bind(-1, buffer), "a binding number is not negative")]:
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertIn(text, str(caught.exception))
        with update:
            pass
        with self.assertRaises(RuntimeError) as caught:
            update.bind(buffer)
        self.assertIn("the update is over", str(caught.exception))
        del descriptors, buffer, unit, update, caught

    def test_targets_and_viewports(self):
        r, u = orbyte.render, orbyte.utilities
        texture = self.factory.create_render_texture(r.RenderParameters(True, 32, 24, 8), 32, 16)
        camera = orbyte.entities.Camera("c")
        whole = texture.create_viewport(camera)
        part = texture.create_viewport(camera, u.RelativeRectangle(1, 2, 3, 4))
        coloured = texture.create_viewport(camera, u.Vector3(0.5, 0.25, 1.0), u.RelativeRectangle(0, 0, 8, 8))
        self.assertEqual([v.z_order for v in texture.viewports], [0, 1, 2])
        self.assertEqual((whole.area.scale_width, whole.area.scale_height, whole.background_color.x), (1.0, 1.0, 0.0))
        self.assertEqual((part.area.offset_x, part.area.offset_height), (1, 4))
        self.assertEqual((coloured.background_color.z, coloured.frustum.name), (1.0, "c"))
        self.assertIs(type(whole.render_target), r.IRenderTarget)
        texture.size = u.Vector2(10.0, 20.0)
        self.assertEqual((texture.size.x, texture.size.y), (10.0, 20.0))
        with self.assertRaises(RuntimeError):
            texture.size = u.Vector2(-1.0, 2.0)
        del texture, camera, whole, part, coloured

    def test_texture_units_keep_pixels(self):
        r = orbyte.render
        unit = r.ITexture2D._cast_as(self.factory.create_texture_unit(r.TextureType.TEXTURE_2D)).value
        unit.load(r.TextureData(2, 1, 6, 3, r.PixelFormat.B8G8R8, b"\x01\x02\x03\x04\x05\x06"))
        bitmap = unit.to_bitmap()
        self.assertEqual((bitmap.width, bitmap.height, bitmap.pixel_format, bytes(bitmap.data)),
                         (2, 1, r.PixelFormat.R8G8B8A8, b"\x03\x02\x01\xff\x06\x05\x04\xff"))
        cube = r.ITextureCubemap._cast_as(self.factory.create_texture_unit(r.TextureType.CUBE_MAP)).value
        cube.load(r.CubeFace.NEGATIVE_Y, r.TextureData(1, 1, 1, 1, r.PixelFormat.L8, b"\x09"))
        self.assertEqual(bytes(cube.to_bitmap(r.CubeFace.NEGATIVE_Y).data), b"\x09\x09\x09\xff")
        self.assertEqual(cube.to_bitmap(r.CubeFace.POSITIVE_X).width, 0)
        with self.assertRaises(RuntimeError) as caught:
            unit.load(r.TextureData(1, 1, 8, 8, r.PixelFormat.FLOAT16_RGBA, bytes(8)))
        self.assertIn("pixels of the format Float16Rgba are not read as colours", str(caught.exception))
        # an image short of its pixels is refused where it is made
        with self.assertRaises(RuntimeError) as caught:
            unit.load(r.TextureData(4, 4, 16, 4, r.PixelFormat.R8G8B8A8, bytes(4)))
        self.assertIn("the pixel data holds 4 bytes; 4 x 4 pixels with a stride of 16 need 64", str(caught.exception))
        del unit, bitmap, cube, caught

    def test_render_state_orders_by_its_settings(self):
        r = orbyte.render
        a, b = r.RenderState(), r.RenderState()
        self.assertEqual((a.compare_to(b), a.compare_to(a), a.compare_to(None)), (0, 0, 1))
        b.stencil_mask = 5
        self.assertEqual((a.compare_to(b), b.compare_to(a)), (1, -1))  # all bits set sort after 5
        a.blend = True
        self.assertEqual((a.compare_to(b), b.compare_to(a)), (1, -1))
        b.blend = True
        b.depth_function = r.CompareFunction.ALWAYS
        self.assertEqual(a.compare_to(b), -1)
        del a, b

    def test_glsl_includes_and_renderer_lookups(self):
        r = orbyte.render
        renderer = r.Renderer.create_renderer()
        effect = support.new_stand_in(probe, "Render.PostProcessing", r.PostProcessing, "blur")
        renderer.post_processings.append(effect)
        self.assertEqual(renderer.get_post_processing("blur").name, "blur")
        self.assertIsNone(renderer.get_post_processing("sharpen"))
        self.assertIsNone(renderer.get_post_processing(None))
        # an effect runs into a render texture: the stand-in's effects pass their input through
        source = r.ITexture2D._cast_as(self.factory.create_texture_unit()).value
        source.load(r.TextureData(1, 1, 4, 4, r.PixelFormat.R8G8B8A8, b"\x01\x02\x03\x04"))
        effect.input = source
        result = self.factory.create_render_texture(r.RenderParameters(True, 32, 0, 0), 1, 1)
        renderer.execute(effect, result)
        self.assertEqual(bytes(texture_2d(result.targets[0]).to_bitmap().data), b"\x01\x02\x03\x04")
        with self.assertRaises(RuntimeError) as caught:
            renderer.execute(None, result)
        self.assertEqual(str(caught.exception), NULL % "post_processing")
        keeper = r.EntityRenderer("k")
        renderer.register_entity_renderer(keeper)
        renderer.clear_cache()
        self.assertEqual(str(keeper), "k (0): initialize, reset_scene_cache")
        keeper.dispose()
        with self.assertRaises(RuntimeError) as caught:
            keeper.reset_scene_cache()
        self.assertIn("ObjectDisposedException", str(caught.exception))
        del renderer, effect, source, result, keeper, caught


class SealedInterfaces(support.HandleAccounting):
    def test_shared_members_and_no_relation_between_the_python_types(self):
        r = orbyte.render
        factory = r.Renderer.create_renderer().render_factory
        index, vertex = factory.create_index_buffer(), factory.create_vertex_buffer(None)
        texture = factory.create_render_texture(r.RenderParameters(True, 32, 24, 8), 4, 4)
        for derived in (index, vertex):
            with self.subTest(type(derived).__name__):
                derived.load_data(data=b"\x01\x00\x02\x00")
                self.assertEqual(derived.size, 4)  # IBuffer's getter on the derived object
                self.assertNotIsInstance(derived, r.IBuffer)
                self.assertTrue(r.IBuffer._is_assignable(derived))
                with self.assertRaises(TypeError) as caught:
                    r.IBuffer._reinterpret_obj(derived)
                self.assertEqual(str(caught.exception), "cannot convert from  'zorvik.orbyte.render.%s' to "
                                 "'zorvik.orbyte.render.IBuffer'" % type(derived).__name__)
        self.assertNotIsInstance(texture, r.IRenderTarget)
        self.assertEqual(len(texture.create_viewport(orbyte.entities.Camera("c")).render_target.viewports), 1)
        with index:
            pass
        with self.assertRaises(RuntimeError) as caught:
            index.load_data([1])
        self.assertIn("ObjectDisposedException", str(caught.exception))
        del factory, index, vertex, texture, derived, caught


def written_formats():
    """How a refusal of an unknown image format names the formats that are written: the
    library's own and those of the codecs registered so far in this process."""
    formats = ["png", "raw"]
    formats += [f for f in orbyte.render.TextureCodec.get_supported_encoder_formats() if f not in formats]
    quoted = ['"%s"' % f for f in formats]
    return "the formats are " + ", ".join(quoted[:-1]) + " and " + quoted[-1]


class Codecs(support.HandleAccounting):
    """The process-wide codec registry with Python codecs (each test uses its own formats)."""

    def codec(self, magic, extension, size="<2B"):
        r = orbyte.render

        class Decoder(r.ITextureDecoder):
            def __init__(self):
                self.seen = []

            def decode(self, stream, reverse_y):
                head = bytes(stream.read(len(magic)))
                self.seen.append((head, reverse_y))
                if head != magic:
                    return None
                width, height = struct.unpack(size, bytes(stream.read(struct.calcsize(size))))
                return r.TextureData(width, height, width * 4, 4, r.PixelFormat.R8G8B8A8,
                                     bytes(stream.read(width * height * 4)))

        class Encoder(r.ITextureEncoder):
            file_extension = extension

            def encode(self, texture, stream):
                stream.write(magic + struct.pack(size, texture.width, texture.height) + bytes(texture.data))

        class Codec(r.ITextureCodec):
            def __init__(self):
                self.decoder, self.encoder = Decoder(), Encoder()

            def get_decoders(self):
                return [self.decoder]

            def get_encoders(self):
                return (self.encoder,)

        return Codec()

    def test_registered_codecs_decode_and_encode_and_outlive_their_callers(self):
        r = orbyte.render
        codec = self.codec(b"TQ1", "tq1")
        count = sys.getrefcount(codec)
        r.TextureCodec.register_codec(codec)
        self.assertEqual(sys.getrefcount(codec), count + 1)
        r.TextureCodec.register_codec(codec)  # again: it replaces itself, one reference kept
        self.assertEqual(sys.getrefcount(codec), count + 1)
        self.assertIn("tq1", list(r.TextureCodec.get_supported_encoder_formats()))
        decoder = codec.decoder
        del codec
        gc.collect()
        texture = r.TextureData(1, 2, 4, 4, r.PixelFormat.R8G8B8A8, b"\x01\x02\x03\x04\x05\x06\x07\x08")
        out = io.BytesIO()
        self.assertIsNone(r.TextureCodec.encode(texture, out, ".TQ1"))
        self.assertEqual(out.getvalue(), b"TQ1\x01\x02\x01\x02\x03\x04\x05\x06\x07\x08")
        decoded = r.TextureCodec.decode(io.BytesIO(out.getvalue()), True)
        self.assertEqual((type(decoded), decoded.width, decoded.height, bytes(decoded.data)),
                         (r.TextureData, 1, 2, b"\x01\x02\x03\x04\x05\x06\x07\x08"))
        self.assertEqual(decoder.seen[-1], (b"TQ1", True))
        # the stream is rewound for each decoder it is offered to; none reads it: refused
        with self.assertRaises(RuntimeError) as caught:
            r.TextureCodec.decode(io.BytesIO(b"??????"), False)
        self.assertEqual(str(caught.exception), PROXY % ("NotSupportedException", "no registered decoder reads the stream"))
        self.assertEqual(decoder.seen[-1], (b"???", False))
        del decoder, texture, out, decoded, caught

    def test_files_of_a_registered_extension_go_through_its_codec(self):
        r, u = orbyte.render, orbyte.utilities
        codec = self.codec(b"TQ3", "tq3", "<2H")
        r.TextureCodec.register_codec(codec)
        pixels = b"\x01\x02\x03\x04\x05\x06\x07\x08"
        texture = r.TextureData(1, 2, 4, 4, r.PixelFormat.R8G8B8A8, pixels)
        scene = orbyte.Scene()
        camera = orbyte.entities.Camera("camera")
        scene.root_node.create_child_node("eye", camera)
        camera.direction = u.Vector3(0.0, 0.0, -1.0)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "image.TQ3")
            texture.save(path)
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"TQ3\x01\x00\x02\x00" + pixels)
            loaded = r.TextureData.from_file(path)  # neither PNG nor raw: the registered decoder reads it
            self.assertEqual((loaded.width, loaded.height, bytes(loaded.data)), (1, 2, pixels))
            self.assertEqual(codec.decoder.seen[-1], (b"TQ3", False))
            stream = io.BytesIO()
            texture.save(stream, ".tq3")
            self.assertEqual(stream.getvalue(), b"TQ3\x01\x00\x02\x00" + pixels)
            self.assertEqual(bytes(r.TextureData.from_stream(io.BytesIO(stream.getvalue())).data), pixels)
            rendered = os.path.join(folder, "render.tq3")
            scene.render(camera, rendered)
            with open(rendered, "rb") as f:
                data = f.read()
            # the default size, 1024 x 768, in RGBA
            self.assertEqual((data[:7], len(data)), (b"TQ3" + struct.pack("<2H", 1024, 768), 7 + 1024 * 768 * 4))
            scene.render(camera, os.path.join(folder, "sized"), u.Vector2(3.0, 2.0), "tq3")
            with open(os.path.join(folder, "sized"), "rb") as f:
                self.assertEqual(f.read(7), b"TQ3\x03\x00\x02\x00")
            # an extension nobody writes is refused, naming what is written; nothing is made or replaced
            with open(os.path.join(folder, "old.jpg"), "wb") as f:
                f.write(b"old")
            for label, call, parameter in [
                    ("texture", lambda: texture.save(os.path.join(folder, "new.ppm")), "'.ppm'"),
                    ("render", lambda: scene.render(camera, os.path.join(folder, "old.jpg")), "'.jpg'")]:
                with self.subTest(label):
                    with self.assertRaises(RuntimeError) as caught:
                        call()
                    self.assertEqual(str(caught.exception), PROXY % (
                        "ArgumentException", "no image format is written as %s files: %s (Parameter 'file_name')"
                        % (parameter, written_formats())))
            with self.assertRaises(RuntimeError) as caught:
                texture.save(io.BytesIO(), "jpg")
            self.assertEqual(str(caught.exception), PROXY % (
                "ArgumentException", "unknown image format 'jpg': %s (Parameter 'format')" % written_formats()))
            self.assertIn('"tq3"', written_formats())
            with open(os.path.join(folder, "old.jpg"), "rb") as f:
                self.assertEqual(f.read(), b"old")
            self.assertEqual(sorted(os.listdir(folder)), ["image.TQ3", "old.jpg", "render.tq3", "sized"])
            # a name without an extension is PNG, whatever codecs are registered
            texture.save(os.path.join(folder, "plain"))
            with open(os.path.join(folder, "plain"), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        del codec, texture, scene, camera, loaded, caught

    def test_a_failing_python_decoder_or_encoder_surfaces_as_runtime_error(self):
        r = orbyte.render
        codec = self.codec(b"TQ2", "tq2")

        def fail(*arguments):
            raise ValueError("cannot code")

        codec.encoder.encode = fail
        r.TextureCodec.register_codec(codec)
        texture = r.TextureData(1, 1, 4, 4, r.PixelFormat.R8G8B8A8, bytes(4))
        with self.assertRaises(RuntimeError) as caught:
            r.TextureCodec.encode(texture, io.BytesIO(), "tq2")
        self.assertIn("ValueError: cannot code", str(caught.exception))
        self.assertTrue(str(caught.exception).startswith("Proxy error("))
        codec.decoder.decode = fail
        with self.assertRaises(RuntimeError) as caught:
            r.TextureCodec.decode(io.BytesIO(b"TQ2"), False)
        self.assertIn("ValueError: cannot code", str(caught.exception))
        for call, text in [(lambda: r.TextureCodec.register_codec(None), NULL % "codec"),
                           (lambda: r.TextureCodec.encode(None, io.BytesIO(), "tq2"), NULL % "texture")]:
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertEqual(str(caught.exception), text)
        # the registry keeps this very object: with its own methods back, it works for later callers
        del codec.decoder.decode, codec.encoder.encode
        self.assertEqual(r.TextureCodec.decode(io.BytesIO(b"TQ2\x01\x01abcd"), False).width, 1)
        del codec, texture, caught


if __name__ == "__main__":
    unittest.main()
