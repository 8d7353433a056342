"""How cameras and lights are aimed by their nodes: in FIXED_TARGET (the default) a frustum
looks at its target node, else at its look-at point, from wherever its node is now; in
FIXED_DIRECTION, and in FIXED_TARGET with neither, it looks along `direction` with `up`, both
turned by its node's global rotation. Every picture is compared byte for byte with the same
view set up another way (an unturned node given the turned vectors, a camera aimed afresh),
and with the picture a frustum that ignored its node would give."""
import math

import support
import test_render as rendering

orbyte = None
WIDTH, HEIGHT = 64, 48
BACKGROUND = (0.1, 0.2, 0.3)
SUN = (-0.3, -1.0, -0.45)
# an off-centre still life: size, place and colour of each box, so that no view of it is symmetric
BOXES = [((2.3, 1.6, 2.0), (0.6, 0.2, -0.45), (0.9, 0.3, 0.2)),
         ((1.3, 2.9, 1.1), (-2.8, 0.8, 1.15), (0.2, 0.8, 0.35)),
         ((0.9, 0.9, 1.4), (2.25, -1.25, 1.9), (0.25, 0.4, 0.9))]


def setUpModule():
    global orbyte
    rendering.setUpModule()
    orbyte = rendering.orbyte


def vector(values):
    return orbyte.utilities.Vector3(*[float(v) for v in values])


def xyz(v):
    return (v.x, v.y, v.z)


def normalised(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def times(v, rows):
    """The row vector v times the 3 x 3 matrix of the rows."""
    return tuple(sum(v[k] * rows[k][j] for k in range(3)) for j in range(3))


def turned(v, euler):
    """v turned by Euler angles (radians) in the module's convention: row vectors, right-handed
    (about X, y turns towards z), about X first, then Y, then Z."""
    (cx, sx), (cy, sy), (cz, sz) = [(math.cos(a), math.sin(a)) for a in euler]
    v = times(v, ((1, 0, 0), (0, cx, sx), (0, -sx, cx)))
    v = times(v, ((cy, 0, -sy), (0, 1, 0), (sy, 0, cy)))
    return times(v, ((cz, sz, 0), (-sz, cz, 0), (0, 0, 1)))


def turned_back(v, euler):
    """v turned by the inverse of `turned` (the transposed matrices in the reverse order)."""
    (cx, sx), (cy, sy), (cz, sz) = [(math.cos(a), math.sin(a)) for a in euler]
    v = times(v, ((cz, -sz, 0), (sz, cz, 0), (0, 0, 1)))
    v = times(v, ((cy, 0, sy), (0, 1, 0), (-sy, 0, cy)))
    return times(v, ((1, 0, 0), (0, cx, -sx), (0, sx, cx)))


def degrees(*angles):
    return tuple(math.radians(a) for a in angles)


class Stage(object):
    """The still life, lit by a directional sun (or by lights the test adds), and the frusta
    the test hangs into it; a frustum's node may hang under a parent of its own."""

    def __init__(self, sun=True):
        e = orbyte.entities
        self.scene = orbyte.Scene()
        self.root = self.scene.root_node
        for i, (size, place, rgb) in enumerate(BOXES):
            material = orbyte.shading.LambertMaterial("paint%d" % i)
            material.diffuse_color = vector(rgb)
            self.root.create_child_node("box%d" % i, e.Box(*size), material).transform.set_translation(*place)
        if sun:
            light = e.Light("sun", e.LightType.DIRECTIONAL)
            self.root.create_child_node("sun", light)
            light.direction = vector(SUN)
        self.options = orbyte.ImageRenderOptions()
        self.options.background_color = vector(BACKGROUND)
        self.count = 0

    def hang(self, entity, position, euler=None, parent=None):
        """A new node holding the entity, at the position (in its parent's frame), turned by the Euler angles."""
        self.count += 1
        node = (parent or self.root).create_child_node("holder%d" % self.count, entity, None)
        node.transform.set_translation(*[float(p) for p in position])
        if euler is not None:
            node.transform.set_euler_angles(*euler)
        return node

    def camera(self, position=(0.0, 0.0, 0.0), euler=None, parent=None):
        camera = orbyte.entities.Camera("camera%d" % (self.count + 1))
        camera.field_of_view = 55.0
        return camera, self.hang(camera, position, euler, parent)

    def light(self, position=(0.0, 0.0, 0.0), euler=None, parent=None):
        light = orbyte.entities.Light("lamp%d" % (self.count + 1), orbyte.entities.LightType.DIRECTIONAL)
        return light, self.hang(light, position, euler, parent)

    def picture(self, camera):
        r = orbyte.render
        bitmap = r.TextureData(WIDTH, HEIGHT, r.PixelFormat.R8G8B8A8)
        self.scene.render(camera, bitmap, self.options)
        return bytes(bitmap.data)


class Aiming(support.HandleAccounting):
    def assertShowsTheStillLife(self, picture):
        """A picture worth comparing: many pixels drawn, in several shades."""
        pixels = [picture[i:i + 4] for i in range(0, len(picture), 4)]
        background = bytes(rendering.colour(BACKGROUND))
        self.assertGreater(sum(p != background for p in pixels), WIDTH * HEIGHT // 20)
        self.assertGreaterEqual(len(set(pixels)), 4)

    def assertSamePicture(self, picture, reference):
        self.assertShowsTheStillLife(reference)
        self.assertTrue(picture == reference, "the pictures differ in %d of %d pixels" % (
            sum(picture[i:i + 4] != reference[i:i + 4] for i in range(0, len(picture), 4)), WIDTH * HEIGHT))

    def assertVectorAlmostEqual(self, actual, expected):
        for a, b in zip(actual, expected):
            self.assertAlmostEqual(a, b, places=12)


class CamerasTurnWithTheirNodes(Aiming):
    # label, the camera node's position and Euler angles, its parent's (or None), direction and up (None: defaults)
    CASES = [
        ("yawed", (6.0, 0.3, 0.2), degrees(0, 90, 0), None, None, None),
        ("pitched", (0.25, 6.5, 1.9), degrees(-74, 0, 0), None, None, None),
        ("yawed, pitched and rolled", (-4.6, 3.1, 3.7), degrees(-38, -45, 17), None, None, None),
        ("own direction and up", (0.4, 1.2, 6.5), degrees(6, 13, 33), None, (0.12, -0.2, -1.0), (0.3, 1.0, 0.1)),
        # the global rotation counts: a turned parent, scaled evenly, under the camera's own turn
        ("under a turned parent", (2.1, 0.2, 1.6), degrees(-12, 48, 0), ((0.3, 0.5, 0.2), degrees(0, 35, 0), 2.0),
         None, None),
    ]

    def test_direction_and_up_turn_with_the_node_in_both_modes(self):
        e = orbyte.entities
        for label, position, euler, parent, direction, up in self.CASES:
            stage = Stage()
            holder = None
            if parent is not None:
                holder = stage.root.create_child_node("parent")
                holder.transform.set_translation(*parent[0]).set_euler_angles(*parent[1])
                holder.transform.set_scale(parent[2], parent[2], parent[2])
            camera, node = stage.camera(position, euler, holder)
            local_direction, local_up = direction or (0.0, 0.0, -1.0), up or (0.0, 1.0, 0.0)
            if direction is not None:
                camera.direction, camera.up = vector(direction), vector(up)
            world_direction, world_up = turned(local_direction, euler), turned(local_up, euler)
            if parent is not None:
                world_direction, world_up = turned(world_direction, parent[1]), turned(world_up, parent[1])
            eye = xyz(node.global_transform.translation)
            # the same view from an unturned node given the turned vectors
            reference, _ = stage.camera(eye)
            reference.direction, reference.up = vector(world_direction), vector(world_up)
            expected = stage.picture(reference)
            # what a camera ignoring its node's rotation would show
            unturned, _ = stage.camera(eye)
            unturned.direction, unturned.up = vector(local_direction), vector(local_up)
            for mode in (e.RotationMode.FIXED_TARGET, e.RotationMode.FIXED_DIRECTION):
                with self.subTest(label, mode=mode):
                    camera.rotation_mode = mode
                    self.assertSamePicture(stage.picture(camera), expected)
            self.assertNotEqual(stage.picture(unturned), expected, label)
            # the direction reads as set, in the node's frame; the look-at point lies along the turned one
            self.assertEqual(xyz(camera.direction), tuple(float(c) for c in local_direction))
            self.assertVectorAlmostEqual(xyz(camera.look_at), [p + d for p, d in zip(eye, world_direction)])

    def test_a_direction_read_and_written_back_keeps_the_view(self):
        stage = Stage()
        euler = degrees(0, 63, 0)
        camera, node = stage.camera((3.8, 0.6, 4.1), euler)
        camera.look_at = vector((0.1, 0.2, 0.0))
        before = stage.picture(camera)
        self.assertShowsTheStillLife(before)
        # read in the node's frame: turned by the yaw it points at the look-at point again
        self.assertVectorAlmostEqual(turned(xyz(camera.direction), euler), normalised((0.1 - 3.8, 0.2 - 0.6, -4.1)))
        camera.direction = camera.direction
        self.assertSamePicture(stage.picture(camera), before)

    def test_move_forward_follows_the_turned_direction(self):
        stage = Stage()
        camera, node = stage.camera((6.0, 0.3, 0.2), degrees(0, 90, 0))  # looks along -x
        camera.move_forward(2.5)
        self.assertVectorAlmostEqual(xyz(node.transform.translation), (3.5, 0.3, 0.2))
        camera.rotation_mode = orbyte.entities.RotationMode.FIXED_DIRECTION
        camera.move_forward(-1.0)
        self.assertVectorAlmostEqual(xyz(node.transform.translation), (4.5, 0.3, 0.2))


class CamerasKeepTheirTarget(Aiming):
    def test_the_look_at_point_holds_wherever_the_node_goes(self):
        point = (0.15, 0.3, -0.1)
        start, moved, euler = (5.0, 3.0, 6.0), (-4.5, 2.5, 5.5), degrees(10, 40, 15)
        stage = Stage()
        camera, node = stage.camera(start)
        camera.look_at = vector(point)
        node.transform.set_translation(*moved).set_euler_angles(*euler)
        # aimed afresh from where the node is now
        fresh, _ = stage.camera(moved)
        fresh.look_at = vector(point)
        expected = stage.picture(fresh)
        self.assertSamePicture(stage.picture(camera), expected)
        # the direction worked out where the point was set shows something else
        stale, _ = stage.camera(moved)
        stale.direction = vector(normalised([p - s for p, s in zip(point, start)]))
        self.assertNotEqual(stage.picture(stale), expected)
        # the readings: the point as set, the direction towards it from the node now, in the node's frame
        self.assertEqual(xyz(camera.look_at), point)
        self.assertVectorAlmostEqual(xyz(camera.direction),
                                     turned_back(normalised([p - m for p, m in zip(point, moved)]), euler))
        # moving forward takes the point along, so the view keeps its direction
        camera.move_forward(1.5)
        ahead = [m + 1.5 * d for m, d in zip(moved, normalised([p - m for p, m in zip(point, moved)]))]
        self.assertVectorAlmostEqual(xyz(node.transform.translation), ahead)
        self.assertVectorAlmostEqual(xyz(camera.look_at), [p + a - m for p, a, m in zip(point, ahead, moved)])

    def test_a_target_node_beats_the_point_and_the_node_rotation(self):
        stage = Stage()
        goal = stage.root.create_child_node("goal")
        goal.transform.set_translation(-0.4, 0.6, 0.3)
        camera, node = stage.camera((3.5, 4.0, 5.0), degrees(0, -70, 25))
        camera.look_at = vector((9.0, 9.0, 9.0))
        camera.target = goal
        fresh, _ = stage.camera((3.5, 4.0, 5.0))
        fresh.look_at = vector((-0.4, 0.6, 0.3))
        self.assertSamePicture(stage.picture(camera), stage.picture(fresh))
        # the target is followed where it goes
        goal.transform.set_translation(0.9, -0.2, -0.6)
        fresh.look_at = vector((0.9, -0.2, -0.6))
        self.assertSamePicture(stage.picture(camera), stage.picture(fresh))

    def test_fixed_direction_keeps_the_aim_the_point_gave_where_it_was_set(self):
        e = orbyte.entities
        point, start, moved = (0.15, 0.3, -0.1), (5.0, 3.0, 6.0), (3.9, 2.1, 7.2)
        euler = degrees(0, 90, 0)
        aim = normalised([p - s for p, s in zip(point, start)])
        stage = Stage()
        # a turned node: the point is taken into its frame, so that its turn gives the aim back
        camera, node = stage.camera(start, euler)
        camera.rotation_mode = e.RotationMode.FIXED_DIRECTION
        camera.look_at = vector(point)
        camera.target = stage.root.create_child_node("ignored")
        node.transform.set_translation(*moved)
        kept, _ = stage.camera(moved)
        kept.direction = vector(aim)
        expected = stage.picture(kept)
        self.assertSamePicture(stage.picture(camera), expected)
        # what the point's world direction, turned by the node once more, would show
        turned_twice, _ = stage.camera(moved)
        turned_twice.direction = vector(turned(aim, euler))
        self.assertNotEqual(stage.picture(turned_twice), expected)
        self.assertVectorAlmostEqual(xyz(camera.direction), turned_back(aim, euler))
        # back in FIXED_TARGET, without the target, the point is looked at from the node's new place
        camera.target = None
        camera.rotation_mode = e.RotationMode.FIXED_TARGET
        fresh, _ = stage.camera(moved)
        fresh.look_at = vector(point)
        self.assertSamePicture(stage.picture(camera), stage.picture(fresh))

    def test_a_target_or_point_at_the_eye_leaves_the_turned_direction(self):
        eye, euler = (0.3, 0.8, 6.0), degrees(-5, 12, 0)
        stage = Stage()
        along, _ = stage.camera(eye)
        along.direction = vector(turned((0.0, 0.0, -1.0), euler))
        expected = stage.picture(along)
        on_target, node = stage.camera(eye, euler)
        on_target.target = node  # its own node
        self.assertSamePicture(stage.picture(on_target), expected)
        at_point, node = stage.camera(eye, euler)
        at_point.look_at = vector(eye)
        self.assertSamePicture(stage.picture(at_point), expected)
        self.assertEqual(xyz(at_point.direction), (0.0, 0.0, -1.0))


class LightsTurnWithTheirNodes(Aiming):
    """Directional lights follow the same rule; the camera stays put and only the lighting changes."""

    def picture_of(self, stage):
        camera, _ = stage.camera((2.5, 3.5, 6.5))
        camera.look_at = vector((0.0, 0.2, 0.0))
        return stage.picture(camera)

    def test_a_light_on_a_turned_node(self):
        e = orbyte.entities
        euler = degrees(-35, 50, 10)
        parent_euler = degrees(0, -20, 0)
        expected_direction = turned(turned((0.0, 0.0, -1.0), euler), parent_euler)
        plain = Stage(sun=False)
        reference, _ = plain.light()
        reference.direction = vector(expected_direction)
        expected = self.picture_of(plain)
        unturned = Stage(sun=False)
        unturned.light()
        self.assertNotEqual(self.picture_of(unturned), expected)
        for mode in (e.RotationMode.FIXED_TARGET, e.RotationMode.FIXED_DIRECTION):
            with self.subTest(mode=mode):
                stage = Stage(sun=False)
                parent = stage.root.create_child_node("parent")
                parent.transform.set_euler_angles(*parent_euler)
                light, _ = stage.light((1.0, 2.0, 3.0), euler, parent)
                light.rotation_mode = mode
                if mode == e.RotationMode.FIXED_DIRECTION:
                    light.target = stage.root.create_child_node("ignored")
                self.assertSamePicture(self.picture_of(stage), expected)

    def test_a_light_keeps_its_look_at_point_as_its_node_moves(self):
        point, start, moved = (0.2, -0.1, 0.3), (3.0, 7.0, 1.0), (-5.0, 4.0, 6.0)
        fresh = Stage(sun=False)
        light, _ = fresh.light(moved)
        light.look_at = vector(point)
        expected = self.picture_of(fresh)
        stage = Stage(sun=False)
        light, node = stage.light(start)
        light.look_at = vector(point)
        node.transform.set_translation(*moved).set_euler_angles(*degrees(30, 60, 0))
        self.assertSamePicture(self.picture_of(stage), expected)
        stale = Stage(sun=False)
        light, _ = stale.light(moved)
        light.direction = vector([p - s for p, s in zip(point, start)])
        self.assertNotEqual(self.picture_of(stale), expected)

    def test_a_light_under_two_nodes_is_turned_by_each(self):
        first, second = degrees(0, 75, 0), degrees(-60, 0, 20)
        two = Stage(sun=False)
        for euler in (first, second):
            light, _ = two.light()
            light.direction = vector(turned((0.0, 0.0, -1.0), euler))
        expected = self.picture_of(two)
        stage = Stage(sun=False)
        light, _ = stage.light((0.0, 1.0, 0.0), first)
        stage.hang(light, (2.0, 0.0, 0.0), second)
        self.assertEqual(len(light.parent_nodes), 2)
        self.assertSamePicture(self.picture_of(stage), expected)
