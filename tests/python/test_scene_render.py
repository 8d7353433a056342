"""Rendering a scene to an image: a known scene (boxes, a camera, lights) drawn by
`Scene.render` into a TextureData and into image files read back, checked by pixels
against the flat shading computed here; what the renderer's own frame reads the same
way (materials, lights); and the refusals of bad cameras, sizes, formats and bitmaps."""
import math
import os
import shutil
import tempfile

import support
import test_render as rendering
from scene_files import MIRROR_X, chained_scene, concave_shapes, mesh_of, placed_polygons

orbyte = None
WIDTH, HEIGHT = 64, 48
BACKGROUND = (0.1, 0.2, 0.3)
LIGHT = (1.0, -1.0, -2.0)  # a directional light's travel, towards the lower right and away from the camera


def setUpModule():
    global orbyte
    rendering.setUpModule()
    orbyte = rendering.orbyte


def vector(*values):
    return orbyte.utilities.Vector3(*[float(v) for v in values])


def lambert_factor(normal, travel):
    """How much of a light travelling along `travel` a face of the normal receives."""
    length = math.sqrt(sum(t * t for t in travel))
    return max(0.0, sum(-n * t for n, t in zip(normal, travel)) / length)


def shade(diffuse, factor, light=(1.0, 1.0, 1.0)):
    return rendering.colour([d * factor * c for d, c in zip(diffuse, light)])


def column(x, distance):
    """The pixel column where a point x units right of the view axis, `distance` ahead, lands
    (the camera's vertical field of view is 60 degrees, the image 64 x 48)."""
    return rendering.perspective_column(x, distance, 60.0, WIDTH, HEIGHT)


class BoxScene(object):
    """A scene with a camera at (0, 0, 5) looking down -Z and whatever boxes and lights are added."""

    def __init__(self):
        e = orbyte.entities
        self.scene = orbyte.Scene()
        self.camera = e.Camera("camera")
        self.camera.field_of_view = 60.0
        node = self.scene.root_node.create_child_node("camera", self.camera, None)
        node.transform.set_translation(0.0, 0.0, 5.0)
        self.camera.direction = vector(0, 0, -1)
        self.options = orbyte.ImageRenderOptions()
        self.options.background_color = vector(*BACKGROUND)
        self.boxes, self.lights = [], []

    def box(self, size, z, material, name="box"):
        self.boxes.append(orbyte.entities.Box(size, size, size))
        node = self.scene.root_node.create_child_node(name, self.boxes[-1], material)
        node.transform.set_translation(0.0, 0.0, float(z))
        return node

    def light(self, kind, direction=None, position=None, colour=None, intensity=None, name="light"):
        light = orbyte.entities.Light(name, kind)
        self.lights.append(light)
        node = self.scene.root_node.create_child_node(name, light, None)
        if position is not None:
            node.transform.set_translation(*[float(p) for p in position])
        if direction is not None:
            light.direction = vector(*direction)
        if colour is not None:
            light.color = vector(*colour)
        if intensity is not None:
            light.intensity = float(intensity)
        return node

    def bitmap(self, pixel_format=None):
        r = orbyte.render
        bitmap = r.TextureData(WIDTH, HEIGHT, pixel_format or r.PixelFormat.R8G8B8A8)
        self.scene.render(self.camera, bitmap, self.options)
        return bitmap


def lambert(rgb):
    material = orbyte.shading.LambertMaterial("lambert")
    material.diffuse_color = vector(*rgb)
    return material


def image_of(texture_data):
    return rendering.Image(bytes(texture_data.data), texture_data.width, texture_data.height, texture_data.stride)


class RenderedPixels(support.HandleAccounting):
    def setUp(self):
        super(RenderedPixels, self).setUp()
        self.folder = tempfile.mkdtemp(prefix="orbyte-scene-render-")
        self.addCleanup(shutil.rmtree, self.folder)

    def test_one_lit_box_into_a_bitmap_and_a_png_file(self):
        diffuse = (0.9, 0.5, 0.2)
        made = BoxScene()
        made.box(1.0, 0.0, lambert(diffuse))
        made.light(orbyte.entities.LightType.DIRECTIONAL, direction=LIGHT)
        bitmap = made.bitmap()
        image = image_of(bitmap)
        self.assertEqual((bitmap.width, bitmap.height), (WIDTH, HEIGHT))
        lit = shade(diffuse, lambert_factor((0, 0, 1), LIGHT))
        self.assertEqual(lit, (187, 104, 42, 255))
        self.assertEqual(image.at(32, 24), lit)
        for corner in ((0, 0), (63, 0), (0, 47), (63, 47)):
            self.assertEqual(image.at(*corner), rendering.colour(BACKGROUND))
        # the front face (z = 0.5, 4.5 ahead) ends where the perspective puts x = 0.5
        edge = column(0.5, 4.5)
        self.assertEqual(image.at(int(math.floor(edge - 0.5)), 24), lit)
        self.assertEqual(image.at(int(math.floor(edge + 0.5)), 24), rendering.colour(BACKGROUND))
        # the same render written as PNG reads back as the same pixels
        path = os.path.join(self.folder, "box.png")
        made.scene.render(made.camera, path, orbyte.utilities.Vector2(float(WIDTH), float(HEIGHT)), "png",
                          made.options)
        with open(path, "rb") as written:
            self.assertEqual(written.read(8), b"\x89PNG\r\n\x1a\n")
        read = orbyte.render.TextureData.from_file(path)
        self.assertEqual((read.width, read.height), (WIDTH, HEIGHT))
        self.assertEqual(image_of(read).at(32, 24), lit)
        self.assertEqual(image_of(read).at(0, 0), rendering.colour(BACKGROUND))
        self.assertEqual(bytes(read.data), bytes(bitmap.data))
        del made, bitmap, read

    def test_a_nearer_box_hides_a_farther_one_in_either_order(self):
        near, far = (0.9, 0.1, 0.1), (0.2, 0.8, 0.3)
        factor = lambert_factor((0, 0, 1), LIGHT)
        for order in ("near first", "far first"):
            with self.subTest(order):
                made = BoxScene()
                albedo = orbyte.shading.PbrMaterial(vector(*far))  # the albedo of a metallic-roughness material
                boxes = [lambda: made.box(0.4, 2.5, lambert(near), "near"), lambda: made.box(2.0, 0.0, albedo, "far")]
                for add in (boxes if order == "near first" else boxes[::-1]):
                    add()
                made.light(orbyte.entities.LightType.DIRECTIONAL, direction=LIGHT)
                image = image_of(made.bitmap())
                self.assertEqual(image.at(32, 24), shade(near, factor))
                # beside the near box (it ends 0.2 / 2.3 off the axis), the far one's front (1 / 4)
                self.assertLess(column(0.2, 2.3) + 1, 39)
                self.assertLess(39, column(1.0, 4.0) - 1)
                self.assertEqual(image.at(39, 24), shade(far, factor))
                self.assertEqual(image.at(2, 2), rendering.colour(BACKGROUND))
                del made, albedo, boxes

    def test_lights_and_materials_shade_the_front_face(self):
        e = orbyte.entities
        grey = (0.8, 0.8, 0.8)
        phong = orbyte.shading.PhongMaterial("phong")
        phong.diffuse_color = vector(0.3, 0.6, 0.9)
        cases = [
            # label, material, diffuse, lights (kind, keywords), the light each face point receives
            ("no material: grey", None, grey, [(e.LightType.DIRECTIONAL, {"direction": LIGHT})],
             (lambert_factor((0, 0, 1), LIGHT),) * 3),
            ("Phong diffuse colour", phong, (0.3, 0.6, 0.9), [(e.LightType.DIRECTIONAL, {"direction": LIGHT})],
             (lambert_factor((0, 0, 1), LIGHT),) * 3),
            ("colour times intensity", None, grey,
             [(e.LightType.DIRECTIONAL, {"direction": (0, 0, -1), "colour": (1.0, 0.5, 0.25), "intensity": 0.5})],
             (0.5, 0.25, 0.125)),
            ("two lights add up", None, grey,
             [(e.LightType.DIRECTIONAL, {"direction": (0, 0, -1), "intensity": 0.5}),
              (e.LightType.DIRECTIONAL, {"direction": LIGHT, "intensity": 0.25})],
             (0.5 + 0.25 * lambert_factor((0, 0, 1), LIGHT),) * 3),
            ("a light from behind leaves the face dark", None, grey,
             [(e.LightType.DIRECTIONAL, {"direction": (0, 0, 1)})], (0.0,) * 3),
            # a point light far ahead on the axis: the face's points see it head on
            ("point light", None, grey, [(e.LightType.POINT, {"position": (0, 0, 1000)})], (1.0,) * 3),
            # behind the box, a point light reaches the back face only
            ("point light behind", None, grey, [(e.LightType.POINT, {"position": (0, 0, -1000)})], (0.0,) * 3),
            # without lights the scene is lit along the view direction
            ("no light", None, grey, [], (1.0,) * 3),
        ]
        for label, material, diffuse, lights, received in cases:
            with self.subTest(label):
                made = BoxScene()
                made.box(1.0, 0.0, material)
                for i, (kind, keywords) in enumerate(lights):
                    made.light(kind, name="light%d" % i, **keywords)
                expected = rendering.colour([d * r for d, r in zip(diffuse, received)])
                self.assertEqual(image_of(made.bitmap()).at(32, 24), expected)
                del made
        del phong

    def test_what_is_hidden_excluded_or_dark_draws_nothing(self):
        made = BoxScene()
        node = made.box(1.0, 0.0, lambert((1.0, 1.0, 1.0)))
        made.light(orbyte.entities.LightType.DIRECTIONAL, direction=(0, 0, 1))  # from behind: dark face
        light = made.lights[-1]
        self.assertEqual(image_of(made.bitmap()).at(32, 24), (0, 0, 0, 255))
        # a light that casts no light counts as none: the view light shows the face
        light.cast_light = False
        self.assertEqual(image_of(made.bitmap()).at(32, 24), (255, 255, 255, 255))
        box = made.boxes[-1]
        box.excluded = True
        self.assertEqual(image_of(made.bitmap()).at(32, 24), rendering.colour(BACKGROUND))
        box.excluded = False
        node.visible = False
        self.assertEqual(image_of(made.bitmap()).at(32, 24), rendering.colour(BACKGROUND))
        del made, node, light, box

    def test_the_camera_decides_the_view(self):
        e = orbyte.entities
        made = BoxScene()
        made.box(1.0, 0.0, None)
        grey = rendering.colour((0.8, 0.8, 0.8))
        background = rendering.colour(BACKGROUND)
        # orthographic, 4 units high: the unit box spans 12 of 48 rows and 12 of 64 columns
        made.camera.projection_type = e.ProjectionType.ORTHOGRAPHIC
        made.camera.ortho_height = 4.0
        image = image_of(made.bitmap())
        self.assertEqual([image.at(32, y) for y in (17, 18, 29, 30)], [background, grey, grey, background])
        self.assertEqual([image.at(x, 24) for x in (25, 26, 37, 38)], [background, grey, grey, background])
        # aimed at a target node beside the box, the box leaves the middle
        made.camera.projection_type = e.ProjectionType.PERSPECTIVE
        made.camera.target = made.scene.root_node.create_child_node("aside")
        made.camera.target.transform.set_translation(3.0, 0.0, 0.0)
        image = image_of(made.bitmap())
        self.assertEqual(image.at(32, 24), background)
        # looking straight down with the default up vector still gives a view
        made.camera.target = None
        made.camera.parent_node.transform.set_translation(0.0, 5.0, 0.0)
        made.camera.direction = vector(0, -1, 0)
        self.assertEqual(image_of(made.bitmap()).at(32, 24), grey)
        del made, image

    def test_a_floor_crossing_a_tiny_near_plane_is_drawn(self):
        # a floor running under the camera and behind it: only the near plane cuts it
        made = BoxScene()
        made.scene.root_node.create_child_node("floor", orbyte.entities.Plane(200.0, 200.0), lambert((0.2, 0.9, 0.4)))
        made.scene.root_node.child_nodes[0].transform.set_translation(0.0, 1.0, 0.0)
        made.camera.direction = vector(0.0, -0.3, -1.0)

        def picture(near):
            made.camera.near_plane = near
            return bytes(made.bitmap().data)

        drawn = picture(0.1)
        background = bytes(rendering.colour(BACKGROUND))
        floor = sum(1 for i in range(0, len(drawn), 4) if drawn[i:i + 4] != background)
        self.assertGreater(floor, WIDTH * HEIGHT // 4)
        for near in (1e-6, 1e-9, 1e-12):
            with self.subTest(near=near):
                self.assertEqual(picture(near), drawn)
        # so small beside the far plane that every depth would round to the far plane's
        made.camera.far_plane = 1000.0
        for near in (1e-15, 1e-300):
            with self.subTest(near=near):
                with self.assertRaises(RuntimeError) as caught:
                    picture(near)
                self.assertIn("a near plane below 2^-50 of the far plane", str(caught.exception))
        del made, caught

    def test_a_camera_inside_a_room_sees_each_wall_where_its_projection_falls(self):
        # the side walls, floor and ceiling run from in front of the eye to behind it, so only
        # the near plane cuts them; the eye stands off the middle and looks a little aside, so
        # that no edge runs through pixel centres and no two walls project alike
        width, height = 160, 120
        low, high = (-2.0, -1.5, -6.0), (2.0, 1.5, 4.0)
        eye, aim = (0.1234, -0.0567, 0.31), (0.35, 0.2, -6.0)
        # (axis, the wall's side of the room, its diffuse colour)
        walls = [(2, 0, (0.9, 0.6, 0.3)), (2, 1, (0.3, 0.3, 0.9)), (0, 0, (0.2, 0.9, 0.2)), (0, 1, (0.9, 0.2, 0.6)),
                 (1, 0, (0.7, 0.7, 0.2)), (1, 1, (0.2, 0.8, 0.9))]
        lights = [((1.0, 1.5, -2.0), (0.6, 0.6, 0.6)), ((-1.2, -1.0, -2.0), (0.7, 0.7, 0.7))]
        made = BoxScene()
        made.scene.root_node.child_nodes[0].transform.set_translation(*eye)
        made.camera.look_at = vector(*aim)
        for axis, side, diffuse in walls:
            u, v = (axis + 1) % 3, (axis + 2) % 3
            corners = []
            for cu, cv in ((0, 0), (1, 0), (1, 1), (0, 1)):
                corner = [0.0, 0.0, 0.0]
                corner[axis] = (low, high)[side][axis]
                corner[u], corner[v] = (low, high)[cu][u], (low, high)[cv][v]
                corners.append(corner)
            made.scene.root_node.create_child_node("wall", mesh_of(None, corners, [range(4)]), lambert(diffuse))
        for travel, colour in lights:
            made.light(orbyte.entities.LightType.DIRECTIONAL, direction=travel, colour=colour)
        bitmap = orbyte.render.TextureData(width, height, orbyte.render.PixelFormat.R8G8B8A8)
        made.scene.render(made.camera, bitmap, made.options)
        image = image_of(bitmap)

        def lit(axis, side, diffuse):
            normal = [0.0, 0.0, 0.0]
            normal[axis] = 1.0 if side == 0 else -1.0  # the side facing into the room
            return rendering.colour([d * sum(c[k] * lambert_factor(normal, travel) for travel, c in lights)
                                     for k, d in enumerate(diffuse)])

        colours = [lit(*wall) for wall in walls]
        self.assertEqual(len(set(colours)), len(walls))
        view = look_at(eye, aim)
        axes = [[view[4 * row + column] for row in range(3)] for column in range(3)]  # the view's x, y and z in the world
        f = 1 / math.tan(math.radians(made.camera.field_of_view) / 2)
        wrong, seen = [], set()
        for row in range(height):
            for column in range(width):
                # the ray through the pixel's centre, one unit along the view axis a unit of depth
                x = ((column + 0.5) / width * 2 - 1) * (width / height) / f
                y = (1 - (row + 0.5) / height * 2) / f
                ray = [x * axes[0][k] + y * axes[1][k] - axes[2][k] for k in range(3)]
                nearest, wall, margin = float("inf"), None, 0.0
                for index, (axis, side, _) in enumerate(walls):
                    if ray[axis] == 0:
                        continue
                    depth = ((low, high)[side][axis] - eye[axis]) / ray[axis]
                    hit = [eye[k] + depth * ray[k] for k in range(3)]
                    room = min(min(hit[k] - low[k], high[k] - hit[k]) for k in range(3) if k != axis)
                    if depth > 0 and room >= 0 and depth < nearest:
                        nearest, wall, margin = depth, index, room
                # a hit closer to a wall's edge than a tenth of a pixel may go to either wall
                pixel = 2 * nearest / f / height
                seen.add(wall)
                if image.at(column, row) != colours[wall] and margin > 0.1 * pixel:
                    wrong.append((column, row, wall, image.at(column, row)))
        self.assertEqual(seen, set(range(len(walls))) - {1})  # all but the wall behind the eye
        self.assertFalse(wrong, "%d pixels show another wall (column, row, the wall, the pixel), the first %r"
                         % (len(wrong), wrong[:5]))
        del made, bitmap

    def test_the_bitmap_keeps_its_pixel_format(self):
        r = orbyte.render
        made = BoxScene()
        made.box(1.0, 0.0, lambert((0.9, 0.5, 0.2)))
        made.light(orbyte.entities.LightType.DIRECTIONAL, direction=LIGHT)
        rgba = image_of(made.bitmap()).at(32, 24)
        bgr = made.bitmap(r.PixelFormat.B8G8R8)
        self.assertEqual((bgr.pixel_format, bgr.bytes_per_pixel), (r.PixelFormat.B8G8R8, 3))
        i = 24 * bgr.stride + 32 * 3
        self.assertEqual(tuple(bytes(bgr.data)[i:i + 3]), rgba[2::-1])
        del made, bgr


class RenderRefusals(support.HandleAccounting):
    def test_bad_arguments_are_refused(self):
        r, U = orbyte.render, orbyte.utilities
        made = BoxScene()
        folder = tempfile.mkdtemp(prefix="orbyte-scene-render-")
        self.addCleanup(shutil.rmtree, folder)
        path = os.path.join(folder, "x.png")
        bitmap = r.TextureData(4, 4, r.PixelFormat.R8G8B8A8)
        sized = U.Vector2(4.0, 4.0)
        no_direction = orbyte.entities.Camera("blind")
        no_direction.direction = vector(0, 0, 0)
        flat = orbyte.entities.Camera("flat")
        flat.near_plane = 0.0
        out_of_range = "Proxy error(System.ArgumentOutOfRangeException): the image %s must be a whole number of pixels" \
                       " from 1 to 65536, not %s (Parameter 'size')"
        cases = [
            ("no camera", lambda: made.scene.render(None, bitmap), rendering.NULL % "camera"),
            ("no file name", lambda: made.scene.render(made.camera, None), rendering.NULL % "file_name"),
            ("no format", lambda: made.scene.render(made.camera, path, sized, None), rendering.NULL % "format"),
            ("no bitmap", lambda: made.scene.render(made.camera, None, None), rendering.NULL % "bitmap"),
            ("unknown format", lambda: made.scene.render(made.camera, path, sized, "jpg"),
             "Proxy error(System.ArgumentException): unknown image format 'jpg': %s (Parameter 'format')"
             % rendering.written_formats()),
            ("unknown extension", lambda: made.scene.render(made.camera, os.path.join(folder, "x.jpg")),
             "Proxy error(System.ArgumentException): no image format is written as '.jpg' files: %s"
             " (Parameter 'file_name')" % rendering.written_formats()),
            ("no width", lambda: made.scene.render(made.camera, path, U.Vector2(0.0, 4.0), "png"),
             out_of_range % ("width", "0")),
            ("part of a pixel", lambda: made.scene.render(made.camera, path, U.Vector2(4.0, 2.5), "png"),
             out_of_range % ("height", "2.5")),
            ("not a number", lambda: made.scene.render(made.camera, path, U.Vector2(float("nan"), 4.0), "png"),
             out_of_range % ("width", "NaN")),
            ("an empty bitmap", lambda: made.scene.render(made.camera, r.TextureData()),
             "Proxy error(System.ArgumentException): the bitmap has no pixels to render into (0 x 0); make it with"
             " a size and a pixel format (Parameter 'bitmap')"),
            ("a camera without direction", lambda: made.scene.render(no_direction, bitmap),
             "Proxy error(System.InvalidOperationException): the camera 'blind' has no direction to look along"),
            ("a near plane at the eye", lambda: made.scene.render(flat, bitmap),
             "Proxy error(System.ArgumentException): a perspective camera needs 0 < near plane < far plane, not 0"
             " and 1000"),
        ]
        for label, call, text in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertEqual(str(caught.exception), text)
        # nothing was written by the refused calls
        self.assertEqual(os.listdir(folder), [])
        del made, bitmap, sized, no_direction, flat, caught


class RendererReadsTheScene(support.HandleAccounting):
    """The renderer's frame draws through the same routine: materials and lights under its node."""

    def test_a_material_and_a_light_under_the_renderer_node(self):
        r = orbyte.render
        with r.Renderer.create_renderer() as renderer:
            target = renderer.render_factory.create_render_texture(r.RenderParameters(True, 32, 24, 8), WIDTH, HEIGHT)
            target.create_viewport(None, vector(*BACKGROUND),
                                   orbyte.utilities.RelativeRectangle.from_scale(0.0, 0.0, 1.0, 1.0))
            root = orbyte.Node("root")
            diffuse = (0.9, 0.5, 0.2)
            root.create_child_node("square", rendering.square_mesh(1.0), lambert(diffuse))
            light = orbyte.entities.Light("sun", orbyte.entities.LightType.DIRECTIONAL)
            light.direction = vector(*LIGHT)
            root.create_child_node("sun", light, None)
            renderer.node = root
            renderer.variables.matrix_view, renderer.variables.matrix_projection = rendering.perspective_and_view()
            renderer.render(target)
            image = rendering.bitmap_image(rendering.texture_2d(target.targets[0]).to_bitmap())
            self.assertEqual(image.at(32, 24), shade(diffuse, lambert_factor((0, 0, 1), LIGHT)))
            self.assertEqual(image.at(2, 2), rendering.colour(BACKGROUND))
        del renderer, target, root, light, image


def look_at(eye, target, up=(0.0, 1.0, 0.0)):
    """The row-vector view matrix of an eye looking at the target (the view looks down -Z), row by row."""
    def unit(v):
        length = math.sqrt(sum(c * c for c in v))
        return [c / length for c in v]

    def cross(a, b):
        return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]

    z = unit([e - t for e, t in zip(eye, target)])
    x = unit(cross(up, z))
    y = cross(z, x)
    return [x[0], y[0], z[0], 0.0, x[1], y[1], z[1], 0.0, x[2], y[2], z[2], 0.0,
            -sum(a * b for a, b in zip(x, eye)), -sum(a * b for a, b in zip(y, eye)),
            -sum(a * b for a, b in zip(z, eye)), 1.0]


def perspective(fov, aspect, near, far):
    f = 1 / math.tan(math.radians(fov) / 2)
    return [f / aspect, 0.0, 0.0, 0.0, 0.0, f, 0.0, 0.0, 0.0, 0.0, (far + near) / (near - far), -1.0,
            0.0, 0.0, 2 * far * near / (near - far), 0.0]


def product(a, b):
    return [sum(a[4 * i + k] * b[4 * k + j] for k in range(4)) for i in range(4) for j in range(4)]


class PipelineCameras(support.HandleAccounting):
    """A frame of the render pipeline draws each enabled viewport through its camera, as
    Scene.render draws through it, and leaves the variables holding the matrices it drew with."""

    EYE, AIM = (3.0, 2.0, 6.0), (0.0, 0.0, 0.0)

    def setUp(self):
        super(PipelineCameras, self).setUp()
        self.made = BoxScene()
        self.made.box(1.0, 0.0, lambert((0.9, 0.5, 0.2)))
        self.made.box(0.5, -2.0, lambert((0.2, 0.3, 0.9)), name="behind").transform.set_translation(1.5, 0.5, -2.0)
        self.made.light(orbyte.entities.LightType.DIRECTIONAL, direction=LIGHT)
        self.made.scene.root_node.child_nodes[0].transform.set_translation(*self.EYE)
        self.made.camera.look_at = vector(*self.AIM)
        self.renderer = orbyte.render.Renderer.create_renderer()
        self.renderer.node = self.made.scene.root_node

    def tearDown(self):
        with self.renderer:
            pass
        del self.made, self.renderer

    def target(self, width=WIDTH, height=HEIGHT):
        return self.renderer.render_factory.create_render_texture(orbyte.render.RenderParameters(True, 32, 24, 8),
                                                                  width, height)

    def frame(self, target):
        self.renderer.render(target)
        return rendering.bitmap_image(rendering.texture_2d(target.targets[0]).to_bitmap())

    def picture(self, camera, width=WIDTH, height=HEIGHT, options=None):
        bitmap = orbyte.render.TextureData(width, height, orbyte.render.PixelFormat.R8G8B8A8)
        self.made.scene.render(camera, bitmap, options)
        return image_of(bitmap)

    def rows(self, image, left=0, width=None):
        width = image.width if width is None else width
        return [image.data[y * image.stride + 4 * left:y * image.stride + 4 * (left + width)] for y in range(image.height)]

    def assertVariables(self, eye, target, aspect, what):
        camera = self.made.camera
        view = look_at(eye, target)
        projection = perspective(camera.field_of_view, aspect, camera.near_plane, camera.far_plane)
        variables = self.renderer.variables
        position = variables.camera_position
        for name, got, want in (("view", variables.matrix_view, view), ("projection", variables.matrix_projection, projection),
                                ("view_projection", variables.matrix_view_projection, product(view, projection)),
                                ("camera_position", [position.x, position.y, position.z], eye)):
            if not isinstance(got, list):
                got = list(got.to_array()) if hasattr(got, "to_array") else [
                    getattr(got, "m%d%d" % (i, j)) for i in range(4) for j in range(4)]
            for g, w in zip(got, want):
                # the variables are single precision
                self.assertLessEqual(abs(g - w), 1e-6 * max(1.0, abs(w)), "%s %s: %r, not %r" % (what, name, got, want))

    def test_a_frame_through_a_camera_matches_scene_render_and_sets_the_variables(self):
        options = self.made.options
        whole = orbyte.utilities.RelativeRectangle.from_scale(0.0, 0.0, 1.0, 1.0)
        wanted = self.rows(self.picture(self.made.camera, options=options))
        # the viewport's camera; then the renderer's frustum for a viewport without one
        for through in ("viewport", "renderer"):
            with self.subTest(through=through):
                target = self.target()
                if through == "viewport":
                    target.create_viewport(self.made.camera, options.background_color, whole)
                else:
                    self.renderer.frustum = self.made.camera
                    target.create_viewport(None, options.background_color, whole)
                self.assertEqual(self.rows(self.frame(target)), wanted)
                self.assertVariables(self.EYE, self.AIM, WIDTH / HEIGHT, through)
        # no viewport at all: the renderer's frustum over the whole target, black around
        self.assertEqual(self.rows(self.frame(self.target())), self.rows(self.picture(self.made.camera)))

    def test_each_viewport_draws_its_area_through_its_own_camera(self):
        other = orbyte.entities.Camera("other")
        other.field_of_view = 60.0
        self.made.scene.root_node.create_child_node("other", other, None).transform.set_translation(-4.0, 1.0, 3.0)
        other.look_at = vector(0.5, 0.0, 0.0)
        r = orbyte.utilities.RelativeRectangle
        target = self.target()
        right = target.create_viewport(other, vector(0.0, 0.5, 0.0), r.from_scale(0.5, 0.0, 0.5, 1.0))
        target.create_viewport(self.made.camera, vector(0.5, 0.0, 0.0), r.from_scale(0.0, 0.0, 0.5, 1.0))
        right.z_order = 5                                        # drawn last, whatever the order made
        half = WIDTH // 2
        image = self.frame(target)
        options = orbyte.ImageRenderOptions()
        options.background_color = vector(0.5, 0.0, 0.0)
        self.assertEqual(self.rows(image, 0, half), self.rows(self.picture(self.made.camera, half, HEIGHT, options)))
        options.background_color = vector(0.0, 0.5, 0.0)
        self.assertEqual(self.rows(image, half, half), self.rows(self.picture(other, half, HEIGHT, options)))
        self.assertVariables((-4.0, 1.0, 3.0), (0.5, 0.0, 0.0), 1.0 * half / HEIGHT, "last viewport")
        self.assertEqual((self.renderer.variables.viewport_size.x, self.renderer.variables.viewport_size.y),
                         (float(half), float(HEIGHT)))
        # a disabled viewport draws nothing: its half keeps the black of the frame
        right.enabled = False
        self.assertEqual(set(self.frame(target).data[4 * half::4 * WIDTH]), {0})

    def test_without_a_camera_the_variables_as_set_and_a_light_refused(self):
        view, projection = rendering.perspective_and_view()
        variables = self.renderer.variables
        variables.matrix_view, variables.matrix_projection = view, projection
        target = self.target()
        target.create_viewport(None)
        self.frame(target)
        self.assertEqual(variables.matrix_view, view)
        self.assertEqual(variables.matrix_projection, projection)
        self.assertEqual((variables.camera_position.x, variables.camera_position.y, variables.camera_position.z),
                         (0.0, 0.0, 0.0))
        self.renderer.frustum = self.made.lights[0]
        with self.assertRaises(RuntimeError) as caught:
            self.frame(target)
        self.assertIn("is a Light", str(caught.exception))
        del view, projection, variables, target, caught


def inside(x, y, loops):
    """Whether (x, y) lies inside the loops by the even-odd rule: a hole's loop takes its area
    away, and a bridge walked both ways takes nothing."""
    crossings = 0
    for loop in loops:
        for (ax, ay), (bx, by) in zip(loop, loop[1:] + loop[:1]):
            if (ay > y) != (by > y) and x < ax + (bx - ax) * (y - ay) / (by - ay):
                crossings += 1
    return crossings % 2 == 1


def distance_to_outline(x, y, loops):
    nearest = float("inf")
    for loop in loops:
        for (ax, ay), (bx, by) in zip(loop, loop[1:] + loop[:1]):
            dx, dy = bx - ax, by - ay
            t = 0.0 if dx == dy == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
            nearest = min(nearest, math.hypot(x - ax - t * dx, y - ay - t * dy))
    return nearest


class ConcavePolygonsDrawn(support.HandleAccounting):
    """Concave outlines, holes joined in by bridges, and the caps of extruded profiles and text,
    under a plain node and a mirroring one, drawn head-on by an orthographic camera: no pixel
    whose centre lies outside the outline by more than half a pixel is drawn, and every pixel
    whose centre lies inside it by more than half a pixel is."""

    WIDTH, HEIGHT = 96, 72

    def picture(self, scene, outline):
        """The scene drawn by a camera looking down -z at the outline's middle, which it frames
        with some room, and the size of a pixel in the scene's units; the camera stands off
        the middle by a fraction of a pixel, so that no edge runs through pixel centres."""
        e = orbyte.entities
        xs, ys = [x for loop in outline for x, _ in loop], [y for loop in outline for _, y in loop]
        height = 1.2 * max(max(ys) - min(ys), (max(xs) - min(xs)) * self.HEIGHT / self.WIDTH)
        pixel = height / self.HEIGHT
        centre = ((min(xs) + max(xs)) / 2 + 0.3183 * pixel, (min(ys) + max(ys)) / 2 + 0.2718 * pixel)
        camera = e.Camera("camera")
        camera.projection_type = e.ProjectionType.ORTHOGRAPHIC
        camera.ortho_height = height
        scene.root_node.create_child_node("camera", camera).transform.set_translation(centre[0], centre[1], 10.0)
        camera.direction = vector(0, 0, -1)
        options = orbyte.ImageRenderOptions()
        options.background_color = vector(*BACKGROUND)
        bitmap = orbyte.render.TextureData(self.WIDTH, self.HEIGHT, orbyte.render.PixelFormat.R8G8B8A8)
        scene.render(camera, bitmap, options)
        return image_of(bitmap), centre, pixel

    def test_no_pixel_leaves_the_outline_and_none_inside_it_is_missed(self):
        background = rendering.colour(BACKGROUND)
        for chain in ([{}], MIRROR_X):
            for label, shape in concave_shapes():
                scene, node = chained_scene(chain, shape)
                polygons = placed_polygons(shape.to_mesh(), node.evaluate_global_transform(True))
                top = max(p[2] for polygon in polygons for p in polygon)
                outline = [[p[:2] for p in polygon] for polygon in polygons if all(p[2] == top for p in polygon)]
                image, (cx, cy), pixel = self.picture(scene, outline)
                wrong = []
                for row in range(self.HEIGHT):
                    for column in range(self.WIDTH):
                        x = cx + (column + 0.5 - self.WIDTH / 2.0) * pixel
                        y = cy - (row + 0.5 - self.HEIGHT / 2.0) * pixel
                        drawn = image.at(column, row) != background
                        if drawn != inside(x, y, outline) and distance_to_outline(x, y, outline) > 0.5 * pixel:
                            wrong.append((column, row, drawn))
                with self.subTest(label, mirrored=chain == MIRROR_X):
                    self.assertEqual(wrong, [])
                del scene, node, shape
