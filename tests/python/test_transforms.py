"""Transforms of the scene graph against Python's own arithmetic (local composition with
pivots, offsets, pre- and post-rotation, global matrices down a hierarchy, geometric
transforms, bounding boxes, axis-system conversions), optional values of value types
and dates, value-type results as values, and the generic collection properties of the
scene-graph types."""
import ctypes
import datetime
import math
import unittest

import support

TOLERANCE = 1e-9


def setUpModule():
    global orbyte, animation, deformers, utilities, generic, attach_box
    import zorvik.orbyte as orbyte
    import _orbyte_testing as hooks
    hooks.join_runtime()
    animation = orbyte.animation
    deformers = orbyte.deformers
    utilities = orbyte.utilities
    generic = orbyte._tesmar._generic
    probe = support.Probe()
    attach_box = probe.function("AttachProbeBox", None, ctypes.c_void_p, *[ctypes.c_double] * 6)


def handle_of(wrapper):
    """The managed handle of a sealed wrapper record: it follows the object header."""
    return ctypes.c_void_p.from_address(id(wrapper) + object.__basicsize__).value


# ---------------------------------------------------------------- row-vector matrices
# p' = p * M: a product applies its left factor first; the translation is the last row.

def mul(*matrices):
    out = matrices[0]
    for m in matrices[1:]:
        out = [[sum(out[i][k] * m[k][j] for k in range(4)) for j in range(4)] for i in range(4)]
    return out


def identity():
    return [[1.0 if i == j else 0.0 for j in range(4)] for i in range(4)]


def translate(x, y, z):
    m = identity()
    m[3][:3] = [x, y, z]
    return m


def scale(x, y, z):
    m = identity()
    m[0][0], m[1][1], m[2][2] = x, y, z
    return m


def rot_x(a):
    c, s = math.cos(a), math.sin(a)  # y turns towards z
    return [[1, 0, 0, 0], [0, c, s, 0], [0, -s, c, 0], [0, 0, 0, 1]]


def rot_y(a):
    c, s = math.cos(a), math.sin(a)  # z turns towards x
    return [[c, 0, -s, 0], [0, 1, 0, 0], [s, 0, c, 0], [0, 0, 0, 1]]


def rot_z(a):
    c, s = math.cos(a), math.sin(a)  # x turns towards y
    return [[c, s, 0, 0], [-s, c, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]


def euler(x, y, z):
    """About X first, then Y, then Z."""
    return mul(rot_x(x), rot_y(y), rot_z(z))


def transpose(m):
    return [[m[j][i] for j in range(4)] for i in range(4)]


def quat_mul(a, b):
    """Hamilton product of (w, x, y, z) quaternions."""
    aw, ax, ay, az = a
    bw, bx, by, bz = b
    return (aw * bw - ax * bx - ay * by - az * bz, aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx, aw * bz + ax * by - ay * bx + az * bw)


def quat_rotate(q, v):
    """v rotated as q v q^-1 (q of unit length)."""
    w, x, y, z = quat_mul(quat_mul(q, (0.0,) + tuple(v)), (q[0], -q[1], -q[2], -q[3]))
    return (x, y, z)


def quat_matrix(q):
    """The row-vector matrix of q: row i is the image of the i-th unit vector."""
    n = math.sqrt(sum(c * c for c in q))
    q = tuple(c / n for c in q)
    rows = [list(quat_rotate(q, e)) + [0.0] for e in ((1, 0, 0), (0, 1, 0), (0, 0, 1))]
    return rows + [[0.0, 0.0, 0.0, 1.0]]


def euler_quat(x, y, z):
    """The quaternion turning about X, then Y, then Z: qz * qy * qx."""
    def about(axis, a):
        q = [math.cos(a / 2), 0.0, 0.0, 0.0]
        q[1 + axis] = math.sin(a / 2)
        return tuple(q)
    return quat_mul(about(2, z), quat_mul(about(1, y), about(0, x)))


def neg(v):
    return [-c for c in v]


def local_matrix(p):
    """Scaling about its pivot, scaling offset, post-rotation undone, rotation, pre-rotation (all
    about the rotation pivot), rotation offset, translation."""
    rotation = quat_matrix(p["rotation"]) if "rotation" in p else euler(*p.get("euler", (0, 0, 0)))
    sp, rp = p.get("scaling_pivot", (0, 0, 0)), p.get("rotation_pivot", (0, 0, 0))
    return mul(translate(*neg(sp)), scale(*p.get("scaling", (1, 1, 1))), translate(*sp),
               translate(*p.get("scaling_offset", (0, 0, 0))), translate(*neg(rp)),
               transpose(euler(*p.get("post_rotation", (0, 0, 0)))), rotation,
               euler(*p.get("pre_rotation", (0, 0, 0))), translate(*rp),
               translate(*p.get("rotation_offset", (0, 0, 0))), translate(*p.get("translation", (0, 0, 0))))


def geometric_matrix(p):
    return mul(scale(*p.get("geometric_scaling", (1, 1, 1))), euler(*p.get("geometric_rotation", (0, 0, 0))),
               translate(*p.get("geometric_translation", (0, 0, 0))))


def rows_of(matrix4):
    return [[getattr(matrix4, "m%d%d" % (i, j)) for j in range(4)] for i in range(4)]


def vec(v):
    return utilities.Vector3(*[float(c) for c in v])


def components(v):
    return tuple(getattr(v, name) for name in ("w", "x", "y", "z") if hasattr(v, name))


# A hierarchy under the root: each node's description by Vector3 property (or quaternion).
HIERARCHY = [
    ("a", None, {"translation": (1.0, 2.0, 3.0), "euler": (0.3, -0.7, 1.1), "scaling": (2.0, 0.5, 1.5)}),
    ("b", "a", {"rotation": (0.9, 0.1, -0.3, 0.2), "translation": (-4.0, 0.5, 2.0),
                "scaling": (1.0, 3.0, 0.25), "scaling_pivot": (0.5, -1.0, 2.0), "scaling_offset": (0.1, 0.2, 0.3),
                "rotation_pivot": (-1.5, 0.25, 0.75), "rotation_offset": (2.0, -2.0, 1.0),
                "pre_rotation": (0.2, 0.4, -0.6), "post_rotation": (-0.5, 0.1, 0.35)}),
    ("c", "b", {"translation": (0.0, 0.0, 5.0), "euler": (math.pi / 2, 0.0, 0.0),
                "geometric_translation": (1.0, 1.0, 0.0), "geometric_rotation": (0.0, 0.5, 0.0),
                "geometric_scaling": (2.0, 2.0, 2.0)}),
    ("d", None, {"rotation": (0.0, 0.0, 0.0, 1.0), "translation": (7.0, 0.0, 0.0)}),
]


class Composition(support.HandleAccounting):
    def assertMatrix(self, actual, expected, what):
        got = rows_of(actual)
        for i in range(4):
            for j in range(4):
                self.assertAlmostEqual(got[i][j], expected[i][j], delta=TOLERANCE,
                                       msg="%s: element %d%d of %r" % (what, i, j, got))

    def build(self):
        scene = orbyte.Scene()
        nodes = {None: scene.root_node}
        for name, parent, parts in HIERARCHY:
            node = nodes[parent].create_child_node(name)
            t = node.transform
            for key, value in parts.items():
                if key == "rotation":
                    t.set_rotation(*value)
                elif key == "euler":
                    t.euler_angles = vec(value)
                else:
                    setattr(t, key, vec(value))
            nodes[name] = node
        return scene, nodes

    def expected_globals(self):
        out = {None: identity()}
        for name, parent, parts in HIERARCHY:
            out[name] = mul(local_matrix(parts), out[parent])
        return out

    def test_local_and_global_matrices_match_python_arithmetic(self):
        scene, nodes = self.build()
        expected = self.expected_globals()
        for name, parent, parts in HIERARCHY:
            with self.subTest(name):
                node = nodes[name]
                self.assertMatrix(node.transform.transform_matrix, local_matrix(parts), "local " + name)
                self.assertMatrix(node.global_transform.transform_matrix, expected[name], "global " + name)
                self.assertMatrix(node.evaluate_global_transform(False), expected[name], "evaluated " + name)
                self.assertMatrix(node.evaluate_global_transform(True), mul(geometric_matrix(parts), expected[name]),
                                  "with geometry " + name)
                translation = node.global_transform.translation
                self.assertEqual(len(expected[name][3]), 4)
                for got, want in zip((translation.x, translation.y, translation.z), expected[name][3][:3]):
                    self.assertAlmostEqual(got, want, delta=TOLERANCE)
        # the geometric transform is not inherited: c's child sees c's plain global matrix
        child = nodes["c"].create_child_node("e")
        self.assertMatrix(child.global_transform.transform_matrix, expected["c"], "child of c")

    def test_globals_follow_the_tree_when_nodes_move(self):
        scene, nodes = self.build()
        expected = self.expected_globals()
        nodes["d"].add_child_node(nodes["c"])
        moved = mul(local_matrix(HIERARCHY[2][2]), expected["d"])
        self.assertMatrix(nodes["c"].global_transform.transform_matrix, moved, "moved c")
        nodes["a"].transform.translation = vec((0.0, 0.0, 0.0))
        parts = dict(HIERARCHY[0][2], translation=(0.0, 0.0, 0.0))
        self.assertMatrix(nodes["b"].global_transform.transform_matrix,
                          mul(local_matrix(HIERARCHY[1][2]), local_matrix(parts)), "b after a moved")

    def test_global_parts_decompose_the_global_matrix(self):
        scene, nodes = self.build()
        node = nodes["d"].create_child_node("f")
        node.transform.set_scale(2.0, 3.0, 4.0).set_euler_angles(0.1, 0.2, 0.3).set_translation(1.0, 0.0, 0.0)
        g = node.global_transform
        want_rotation = quat_mul(euler_quat(0.1, 0.2, 0.3), (1.0, 0.0, 0.0, 0.0))
        want_rotation = quat_mul((0.0, 0.0, 0.0, 1.0), want_rotation)   # then d's half turn about Z
        got = components(g.rotation)
        sign = 1.0 if got[0] * want_rotation[0] + sum(a * b for a, b in zip(got[1:], want_rotation[1:])) > 0 else -1.0
        for a, b in zip(got, want_rotation):
            self.assertAlmostEqual(a, sign * b, delta=TOLERANCE)
        self.assertEqual([round(c, 9) for c in (g.scale.x, g.scale.y, g.scale.z)], [2.0, 3.0, 4.0])
        self.assertMatrix(utilities.Quaternion.from_euler_angle(g.euler_angles).to_matrix(), quat_matrix(got),
                          "global Euler angles")

    def test_euler_angles_and_quaternion_are_two_forms_of_one_rotation(self):
        t = orbyte.Node("n").transform
        t.euler_angles = vec((0.4, -0.2, 0.9))
        self.assertEqual(components(t.euler_angles), (0.4, -0.2, 0.9))     # read back as set
        for got, want in zip(components(t.rotation), euler_quat(0.4, -0.2, 0.9)):
            self.assertAlmostEqual(got, want, delta=TOLERANCE)
        t.rotation = utilities.Quaternion(*euler_quat(-0.3, 0.6, 0.1))
        for got, want in zip(components(t.euler_angles), (-0.3, 0.6, 0.1)):
            self.assertAlmostEqual(got, want, delta=TOLERANCE)
        t.set_rotation(2.0, 0.0, 0.0, 0.0)                                  # not normalised: still no rotation
        self.assertMatrix(t.transform_matrix, identity(), "unnormalised identity")
        with self.assertRaises(RuntimeError):
            t.rotation = utilities.Quaternion(0.0, 0.0, 0.0, 0.0)

    def test_setting_the_matrix_decomposes_it(self):
        t = orbyte.Node("n").transform
        t.rotation_pivot = vec((1.0, 1.0, 1.0))
        t.pre_rotation = vec((0.5, 0.0, 0.0))
        wanted = mul(scale(2.0, 0.5, 3.0), euler(0.2, -0.4, 0.6), translate(4.0, 5.0, 6.0))
        m = utilities.Matrix4(*[float(c) for row in wanted for c in row])
        t.transform_matrix = m
        self.assertMatrix(t.transform_matrix, wanted, "round trip")
        for name, want in (("translation", (4.0, 5.0, 6.0)), ("scaling", (2.0, 0.5, 3.0)),
                           ("rotation_pivot", (0.0, 0.0, 0.0)), ("pre_rotation", (0.0, 0.0, 0.0))):
            for got, w in zip(components(getattr(t, name)), want):
                self.assertAlmostEqual(got, w, delta=TOLERANCE, msg=name)
        for got, want in zip(components(t.euler_angles), (0.2, -0.4, 0.6)):
            self.assertAlmostEqual(got, want, delta=TOLERANCE)
        # typed to six digits: the rotation it stands for, not a refusal
        typed = [[float("%.6g" % c) for c in row] for row in wanted]
        t.transform_matrix = utilities.Matrix4(*[c for row in typed for c in row])
        for got, want in zip(rows_of(t.transform_matrix), typed):
            for g, w in zip(got, want):
                self.assertAlmostEqual(g, w, delta=1e-5 * 3.0)
        before = rows_of(t.transform_matrix)
        shear = [[1, 0, 0, 0], [0.5, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]
        for singular in (scale(0.0, 1.0, 1.0), [[1, 0, 0, 1], [0, 1, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]], shear,
                         mul(euler(0.2, -0.4, 0.6), scale(1.0, 3.0, 0.5))):
            with self.assertRaises(RuntimeError):
                t.transform_matrix = utilities.Matrix4(*[float(c) for row in singular for c in row])
        self.assertEqual(rows_of(t.transform_matrix), before)              # a refused matrix changes nothing

    def test_bounding_boxes_carry_entity_boxes_into_the_scene(self):
        scene, nodes = self.build()
        self.assertEqual(str(scene.root_node.get_bounding_box()), str(utilities.BoundingBox()))  # no extent
        attach_box(handle_of(nodes["c"]), -1.0, -2.0, 0.0, 1.0, 2.0, 0.5)
        attach_box(handle_of(nodes["d"]), 0.0, 0.0, 0.0, 1.0, 1.0, 1.0)
        m_c = mul(geometric_matrix(HIERARCHY[2][2]), self.expected_globals()["c"])
        m_d = self.expected_globals()["d"]

        def corners(lo, hi, m):
            for i in range(8):
                p = [hi[k] if i >> k & 1 else lo[k] for k in range(3)] + [1.0]
                yield [sum(p[r] * m[r][col] for r in range(4)) for col in range(3)]

        def box(points):
            points = list(points)
            return ([min(p[k] for p in points) for k in range(3)], [max(p[k] for p in points) for k in range(3)])

        box_c = box(corners((-1, -2, 0), (1, 2, 0.5), m_c))
        box_all = box(list(corners((-1, -2, 0), (1, 2, 0.5), m_c)) + list(corners((0, 0, 0), (1, 1, 1), m_d)))
        for node, (lo, hi) in ((nodes["b"], box_c), (nodes["c"], box_c), (scene.root_node, box_all)):
            got = node.get_bounding_box()
            self.assertIs(type(got), utilities.BoundingBox)
            for g, w in zip(components(got.minimum) + components(got.maximum), lo + hi):
                self.assertAlmostEqual(g, w, delta=TOLERANCE)
        entity = nodes["d"].entity
        self.assertEqual(components(entity.get_bounding_box().maximum), (1.0, 1.0, 1.0))   # its own coordinates


class GimbalLock(support.HandleAccounting):
    """Euler angles read back at y = +-pi/2 and just off it, through the quaternion, the local
    transform (after a quaternion or a matrix is set) and the global transform: Rx Ry Rz rebuilt
    from the answer in Python's arithmetic is the rotation asked for, entry by entry."""

    ANGLES = (0.3, 0.5)
    OFFSETS = (0.0, 1e-12, -1e-12, 1e-9, -1e-9, 1e-6, -1e-6)
    ROUNDING = 1e-14

    def cases(self):
        for lock in (math.pi / 2, -math.pi / 2):
            for offset in self.OFFSETS:
                yield self.ANGLES[0], lock + offset, self.ANGLES[1]

    def assertRebuilds(self, angles, wanted, what):
        got = (angles.x, angles.y, angles.z)
        self.assertLessEqual(abs(got[1]), math.pi / 2, what)
        rebuilt = euler(*got)
        worst = max(abs(rebuilt[i][j] - wanted[i][j]) for i in range(3) for j in range(3))
        self.assertLess(worst, self.ROUNDING, "%s: %r rebuilds with an error of %g" % (what, got, worst))

    def test_every_entry_point_rebuilds_the_rotation(self):
        parent = orbyte.Node("parent")
        parent.transform.set_euler_angles(0.0, 0.0, 0.7)
        child = parent.create_child_node("child")
        for x, y, z in self.cases():
            with self.subTest(y=y):
                wanted = euler(x, y, z)
                q = utilities.Quaternion.from_euler_angle(x, y, z)
                self.assertRebuilds(q.euler_angles(), wanted, "quaternion")
                t = orbyte.Node("n").transform
                t.rotation = q
                self.assertRebuilds(t.euler_angles, wanted, "transform after a quaternion")
                moved = mul(wanted, translate(1.0, 2.0, 3.0))
                t.transform_matrix = utilities.Matrix4(*[float(c) for row in moved for c in row])
                self.assertRebuilds(t.euler_angles, wanted, "transform after a matrix")
                # the parent's turn about Z is taken back off the child's last angle
                child.transform.set_euler_angles(x, y, z - 0.7)
                self.assertRebuilds(child.global_transform.euler_angles, wanted, "global transform")

    def test_at_the_lock_one_angle_carries_the_whole_turn(self):
        # at +pi/2 only z - x is fixed, at -pi/2 only z + x
        for lock, turn in ((math.pi / 2, self.ANGLES[1] - self.ANGLES[0]),
                           (-math.pi / 2, self.ANGLES[1] + self.ANGLES[0])):
            angles = utilities.Quaternion.from_euler_angle(self.ANGLES[0], lock, self.ANGLES[1]).euler_angles()
            self.assertEqual(angles.x, 0.0)
            self.assertAlmostEqual(angles.y, lock, delta=1e-15)
            self.assertAlmostEqual(angles.z, turn, delta=1e-15)


class AxisSystems(support.HandleAccounting):
    CASES = [
        # (from (handedness, up, front), to, where the unit vectors x, y, z land)
        (("RIGHT_HANDED", "Y_AXIS", "Z_AXIS"), ("RIGHT_HANDED", "Y_AXIS", "Z_AXIS"), [(1, 0, 0), (0, 1, 0), (0, 0, 1)]),
        (("RIGHT_HANDED", "Z_AXIS", "NEGATIVE_Y_AXIS"), ("RIGHT_HANDED", "Y_AXIS", "Z_AXIS"),
         [(1, 0, 0), (0, 0, -1), (0, 1, 0)]),
        (("RIGHT_HANDED", "Y_AXIS", "Z_AXIS"), ("LEFT_HANDED", "Y_AXIS", "Z_AXIS"), [(-1, 0, 0), (0, 1, 0), (0, 0, 1)]),
        (("LEFT_HANDED", "NEGATIVE_X_AXIS", "Y_AXIS"), ("RIGHT_HANDED", "Y_AXIS", "Z_AXIS"),
         [(0, -1, 0), (0, 0, 1), (1, 0, 0)]),
    ]

    def system(self, spec):
        handed, up, front = spec
        return orbyte.AxisSystem(orbyte.CoordinateSystem[handed], orbyte.Axis[up], orbyte.Axis[front])

    def test_transform_to_carries_up_front_and_right_over(self):
        for source, target, images in self.CASES:
            with self.subTest(source=source, target=target):
                m = rows_of(self.system(source).transform_to(self.system(target)))
                self.assertEqual([tuple(round(c, 12) for c in row[:3]) for row in m[:3]], images)
                self.assertEqual([row[3] for row in m], [0.0, 0.0, 0.0, 1.0])
                back = rows_of(self.system(target).transform_to(self.system(source)))
                product = mul(m, back)
                for i in range(4):
                    for j in range(4):
                        self.assertAlmostEqual(product[i][j], 1.0 if i == j else 0.0, delta=TOLERANCE)
        with self.assertRaises(RuntimeError):
            self.system(self.CASES[0][0]).transform_to(None)


class OptionalValues(support.HandleAccounting):
    def test_optional_vector_and_dates_set_read_and_cleared(self):
        info = orbyte.AssetInfo()
        when = datetime.datetime(2024, 2, 29, 23, 59, 58, 123456)
        cases = [("ambient", utilities.Vector4(0.25, 0.5, 0.75, 1.0), lambda v: (v.x, v.y, v.z, v.w)),
                 ("creation_time", when, lambda v: v),
                 ("modification_time", datetime.datetime(1, 1, 1), lambda v: v)]
        for name, value, key in cases:
            with self.subTest(name):
                self.assertIsNone(getattr(info, name))
                setattr(info, name, value)
                got = getattr(info, name)
                self.assertIs(type(got), type(value))
                self.assertEqual(key(got), key(value))
                setattr(info, name, None)
                self.assertIsNone(getattr(info, name))
                with self.assertRaises(AttributeError):
                    delattr(info, name)

    def test_optional_value_type_results(self):
        v2 = utilities.Vector2
        hit = utilities.MathUtils.ray_intersect(v2(0.0, 0.0), v2(1.0, 0.0), v2(2.0, -1.0), v2(2.0, 1.0))
        self.assertIs(type(hit), v2)
        self.assertEqual((hit.x, hit.y), (2.0, 0.0))
        self.assertIsNone(utilities.MathUtils.ray_intersect(v2(0.0, 0.0), v2(-1.0, 0.0), v2(2.0, -1.0), v2(2.0, 1.0)))

    def test_optional_values_refuse_other_types(self):
        info = orbyte.AssetInfo()
        info.ambient = utilities.Vector4(1.0, 2.0, 3.0, 4.0)
        for value in (utilities.Vector3(1.0, 2.0, 3.0), (1.0, 2.0, 3.0, 4.0), 1.0):
            # named by type: older interpreters keep a subtest's parameters until the test ends
            with self.subTest(type(value).__name__):
                with self.assertRaises(TypeError) as caught:
                    info.ambient = value
                name = type(value).__name__
                if type(value).__module__ != "builtins":
                    name = type(value).__module__ + "." + name
                self.assertEqual(str(caught.exception), "can't build Vector4 value from '%s'" % name)
        self.assertEqual((info.ambient.x, info.ambient.w), (1.0, 4.0))      # a refused value changes nothing
        info.creation_time = datetime.datetime(2000, 1, 1)
        for value in ("2024-01-01", 5, 1.5):
            with self.subTest(value=value):
                with self.assertRaises(TypeError):
                    info.creation_time = value
        self.assertEqual(info.creation_time, datetime.datetime(2000, 1, 1))


class ValueResults(support.HandleAccounting):
    def test_value_results_are_copies(self):
        node = orbyte.Node("n")
        t = node.transform
        t.translation = vec((1.0, 2.0, 3.0))
        got = t.translation
        got.x = 99.0                                  # changes the copy only
        self.assertEqual(components(t.translation), (1.0, 2.0, 3.0))
        t.translation = got                           # until it is set back
        self.assertEqual(components(t.translation), (99.0, 2.0, 3.0))
        given = vec((4.0, 5.0, 6.0))
        t.scaling = given
        given.y = -1.0                                # the argument was copied at the call
        self.assertEqual(components(t.scaling), (4.0, 5.0, 6.0))
        m = node.global_transform.transform_matrix
        m.m30 = 100.0
        self.assertEqual(node.global_transform.transform_matrix.m30, 99.0)
        self.assertIsNot(t.rotation, t.rotation)
        info = orbyte.AssetInfo()
        ambient = utilities.Vector4(1.0, 1.0, 1.0, 1.0)
        info.ambient = ambient
        ambient.x = 7.0
        self.assertEqual(info.ambient.x, 1.0)

    def test_matrix_members_of_poses_bones_and_key_frames(self):
        node = orbyte.Node("n")
        pose = orbyte.Pose("p")
        shifted = utilities.Matrix4.translate(1.0, 2.0, 3.0)
        pose.add_bone_pose(node, shifted)
        pose.add_bone_pose(None, utilities.Matrix4.scale(2.0), True)
        pose.add_bone_pose(node, utilities.Matrix4.scale(3.0), True)     # the node's second pose replaces the first
        poses = pose.bone_poses
        self.assertIs(type(poses), generic._IListWrapper_7D5E58AA)
        self.assertEqual([(p.node.name if p.node else None, p.is_local, p.matrix.m00) for p in poses],
                         [("n", True, 3.0), (None, True, 2.0)])
        bone_pose = orbyte.BonePose()
        self.assertEqual(rows_of(bone_pose.matrix), identity())
        bone_pose.matrix = shifted
        self.assertEqual(bone_pose.matrix.m31, 2.0)
        bone = deformers.Bone("b")
        for name in ("transform", "bone_transform"):
            self.assertEqual(rows_of(getattr(bone, name)), identity())
            setattr(bone, name, shifted)
            self.assertEqual(getattr(bone, name).m32, 3.0)
            with self.assertRaises(TypeError):
                setattr(bone, name, None)
        frame = animation.KeyFrame(animation.KeyframeSequence("s"), 1.0)
        frame.out_tangent = utilities.Vector2(0.5, -0.25)
        frame.next_in_tangent = utilities.Vector2(1.5, 2.0)
        self.assertEqual((frame.out_tangent.x, frame.out_tangent.y, frame.next_in_tangent.y), (0.5, -0.25, 2.0))
        self.assertIsNone(deformers.SkinDeformer("d").owner)


class CollectionProperties(support.HandleAccounting):
    def test_collection_properties_return_their_declared_wrappers(self):
        scene = orbyte.Scene()
        root = scene.root_node
        clip = scene.create_animation_clip("clip")
        anim = clip.create_animation_node("an")
        seq = animation.KeyframeSequence("s")
        seq.add(1.0, 2.0)
        group = orbyte.Group("g")
        channel = deformers.MorphTargetChannel("c")
        cases = [
            (lambda: root.child_nodes, "_IListWrapper_BA8236A1"),
            (lambda: root.entities, "_IListWrapper_9919FD9C"),
            (lambda: root.meta_datas, "_IListWrapper_14819591"),
            (lambda: root.select_objects("*"), "_ListWrapper_AB001DF4"),
            (lambda: scene.sub_scenes, "_IListWrapper_4CD62204"),
            (lambda: scene.library, "_IListWrapper_311B4858"),
            (lambda: scene.animation_clips, "_IListWrapper_620C2E03"),
            (lambda: scene.poses, "_IColWrapper_DBF101DE"),
            (lambda: group.groups, "_IListWrapper_3D437F21"),
            (lambda: group.nodes, "_IListWrapper_BA8236A1"),
            (lambda: orbyte.Pose().bone_poses, "_IListWrapper_7D5E58AA"),
            (lambda: seq.key_frames, "_IListWrapper_001D1151"),
            (lambda: clip.animations, "_IListWrapper_84455D40"),
            (lambda: anim.bind_points, "_IListWrapper_AF20E5E5"),
            (lambda: anim.sub_animations, "_IListWrapper_84455D40"),
            (lambda: deformers.SkinDeformer().bones, "_IListWrapper_81EB49AB"),
            (lambda: deformers.MorphTargetDeformer().channels, "_IListWrapper_ED3B23A3"),
            (lambda: channel.weights, "_IListWrapper_23DE84C0"),
        ]
        for get, wrapper in cases:
            with self.subTest(wrapper):
                self.assertIs(type(get()), getattr(generic, wrapper))
        self.assertEqual([c.name for c in scene.animation_clips], ["clip"])
        self.assertEqual([k.time for k in seq.key_frames], [1.0])
        with self.assertRaises(AttributeError):
            root.child_nodes = []

    def test_lists_are_live_views_of_the_tree(self):
        scene = orbyte.Scene()
        root = scene.root_node
        children = root.child_nodes
        self.assertEqual(len(children), 0)
        a = root.create_child_node("a")
        b = root.create_child_node("b")
        self.assertEqual([n.name for n in children], ["a", "b"])
        self.assertIs(type(children[0]), orbyte.Node)
        self.assertEqual(children[1], b)
        a.add_child_node(b)
        self.assertEqual([n.name for n in children], ["a"])
        self.assertEqual([n.name for n in a.child_nodes], ["b"])
        found = root.select_objects("//*")                # plain objects, seen as nodes through a cast
        self.assertEqual([orbyte.Node._reinterpret_obj(n).name for n in found], ["a", "b"])
        meta = orbyte.CustomObject("m")
        root.meta_datas.append(meta)
        self.assertEqual([m.name for m in root.meta_datas], ["m"])
        entity = a.create_child_node("holder")
        attach_box(handle_of(entity), 0.0, 0.0, 0.0, 1.0, 1.0, 1.0)
        probe_entity = entity.entity
        b.add_entity(probe_entity)
        parents = probe_entity.parent_nodes
        self.assertIs(type(parents), generic._ListWrapper_BA8236A1)
        self.assertEqual([n.name for n in parents], ["holder", "b"])
        self.assertEqual([e.name for e in b.entities], [probe_entity.name])

    def test_editing_the_lists_keeps_the_tree_whole(self):
        scene = orbyte.Scene()
        root = scene.root_node
        a, b, c = (root.create_child_node(n) for n in "abc")
        other = orbyte.Node("other")
        names = lambda node: [n.name for n in node.child_nodes]
        other.child_nodes.append(b)                   # moves b, as add_child_node does
        self.assertEqual((names(root), names(other)), (["a", "c"], ["b"]))
        self.assertEqual(b.parent_node, other)
        self.assertIsNone(b.scene)
        root.child_nodes.insert(0, b)
        self.assertEqual((names(root), names(other), b.scene), (["b", "a", "c"], [], scene))
        root.child_nodes.reverse()                    # written back position by position
        self.assertEqual(names(root), ["c", "a", "b"])
        root.child_nodes[:] = [a, b, c]
        self.assertEqual(names(root), ["a", "b", "c"])
        self.assertTrue(all(n.parent_node == root for n in (a, b, c)))
        root.child_nodes[0] = c                       # a child stored elsewhere trades places
        self.assertEqual(names(root), ["c", "b", "a"])
        root.child_nodes.append(a)                    # an existing child goes to the end, once
        self.assertEqual(names(root), ["c", "b", "a"])
        del root.child_nodes[1]
        self.assertEqual((names(root), b.parent_node, b.scene), (["c", "a"], None, None))
        root.child_nodes[0] = b                       # a new child replaces, the old one is let go
        self.assertEqual((names(root), c.parent_node), (["b", "a"], None))
        for bad in (root, None):
            with self.assertRaises(RuntimeError):
                b.child_nodes.append(bad)             # no cycles, no empty children
        self.assertEqual(names(b), [])
        root.child_nodes.clear()
        self.assertEqual((names(root), a.parent_node), ([], None))
        holder = orbyte.Node("holder")
        attach_box(handle_of(holder), 0.0, 0.0, 0.0, 1.0, 1.0, 1.0)
        entity = holder.entity
        a.entities.append(entity)
        a.entities.append(entity)                     # attached once
        self.assertEqual(len(a.entities), 1)
        self.assertEqual([n.name for n in entity.parent_nodes], ["holder", "a"])
        del holder.entities[0]
        self.assertEqual([n.name for n in entity.parent_nodes], ["a"])
        for node in (holder, c, holder):
            node.entities.append(entity)
        self.assertEqual([n.name for n in entity.parent_nodes], ["a", "holder", "c"])
        a.entities.clear()                            # the earliest of the rest comes first
        self.assertEqual(([n.name for n in entity.parent_nodes], entity.parent_node.name), (["holder", "c"], "holder"))
        entity.parent_node = a                        # from every node to this one
        self.assertEqual(([n.name for n in entity.parent_nodes], len(holder.entities), len(c.entities)), (["a"], 0, 0))

    def walk(self, node, depth=0):
        yield depth, node.name
        for child in node.child_nodes:
            yield from self.walk(child, depth + 1)

    def test_walking_with_child_nodes_matches_the_tree(self):
        scene = orbyte.Scene()
        root = scene.root_node
        expected = [(0, root.name)]
        for i in range(3):
            child = root.create_child_node("c%d" % i)
            expected.append((1, "c%d" % i))
            for j in range(2):
                child.create_child_node("c%d.%d" % (i, j))
                expected.append((2, "c%d.%d" % (i, j)))
        self.assertEqual(list(self.walk(root)), expected)


if __name__ == "__main__":
    unittest.main()
