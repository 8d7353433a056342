"""The stand-in's mathematics through the value types, checked against Python's own arithmetic
on seeded random inputs: 1e-12 relative for the double-precision types, single-precision rounding
(through struct) for the F-types."""
import decimal
import fractions
import gc
import math
import random
import struct
import unittest

import support

CASES = 25
REL = 1e-12


def setUpModule():
    global u, probe
    import zorvik.orbyte as orbyte
    u = orbyte.utilities
    probe = support.Probe()


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def close(a, b, rel=REL):
    return abs(a - b) <= rel * max(1.0, abs(a), abs(b))


# ----------------------------------------------------------- plain-Python reference

def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def normalize(a):
    length = math.sqrt(dot(a, a))
    return tuple(x / length for x in a)


def matmul(a, b):
    """Row-major 4x4 tuples of 16."""
    return tuple(sum(a[4 * i + k] * b[4 * k + j] for k in range(4)) for i in range(4) for j in range(4))


def rot_x(a):
    c, s = math.cos(a), math.sin(a)
    return (1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1)


def rot_y(a):
    c, s = math.cos(a), math.sin(a)
    return (c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1)


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return (c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)


NAMES = ["m%d%d" % (i, j) for i in range(4) for j in range(4)]
IDENTITY = tuple(1.0 if i % 5 == 0 else 0.0 for i in range(16))


def elements(m):
    return tuple(getattr(m, n) for n in NAMES)


def xyz(v):
    return (v.x, v.y, v.z)


class Accounted(support.HandleAccounting):
    def setUp(self):
        super(Accounted, self).setUp()
        self.rng = random.Random(20261217)

    def vec(self, n=3, scale=10.0):
        return tuple(self.rng.uniform(-scale, scale) for _ in range(n))

    def assertClose(self, got, expected, rel=REL, msg=None):
        got, expected = tuple(got), tuple(expected)
        self.assertEqual(len(got), len(expected))
        for g, e in zip(got, expected):
            self.assertTrue(close(g, e, rel), "%r != %r (%s)" % (got, expected, msg))


class Vectors(Accounted):
    def test_dot_cross_normalize_in_double_precision(self):
        for _ in range(CASES):
            a, b = self.vec(), self.vec()
            va, vb = u.Vector3(*a), u.Vector3(*b)
            self.assertTrue(close(va.dot(vb), dot(a, b)))
            self.assertClose(xyz(va.cross(vb)), cross(a, b))
            self.assertClose(xyz(va.normalize()), normalize(a))
            self.assertTrue(close(va.length, math.sqrt(dot(a, a))))
            self.assertTrue(close(va.length2, dot(a, a)))
            self.assertClose(xyz(va.sin()), [math.sin(x) for x in a])
            self.assertTrue(close(va.angle_between(vb), math.acos(dot(a, b) / math.sqrt(dot(a, a) * dot(b, b)))))
            p, q = a[:2], b[:2]
            self.assertTrue(close(u.Vector2(*p).dot(u.Vector2(*q)), dot(p, q)))
            self.assertTrue(close(u.Vector2(*p).cross(u.Vector2(*q)), p[0] * q[1] - p[1] * q[0]))
            n = u.Vector2(*p).normalize()
            self.assertClose((n.x, n.y), normalize(p))

    def test_single_precision_vectors_round_each_step(self):
        for _ in range(CASES):
            a = tuple(f32(x) for x in self.vec())
            b = tuple(f32(x) for x in self.vec())
            fa, fb = u.FVector3(*a), u.FVector3(*b)
            self.assertEqual(xyz(fa), a)
            c = fa.cross(fb)
            expected = (f32(f32(a[1] * b[2]) - f32(a[2] * b[1])), f32(f32(a[2] * b[0]) - f32(a[0] * b[2])),
                        f32(f32(a[0] * b[1]) - f32(a[1] * b[0])))
            self.assertEqual(xyz(c), expected)
            length = f32(math.sqrt(f32(f32(f32(a[0] * a[0]) + f32(a[1] * a[1])) + f32(a[2] * a[2]))))
            self.assertEqual(xyz(fa.normalize()), tuple(f32(x / length) for x in a))
            wide = self.vec()
            self.assertEqual(xyz(u.FVector3(u.Vector3(*wide))), tuple(f32(x) for x in wide))
            self.assertEqual(xyz(u.Vector3(u.FVector3(*a))), a)


class Matrices(Accounted):
    def matrix(self):
        # diagonally dominant, so well conditioned
        m = [self.rng.uniform(-1.0, 1.0) for _ in range(16)]
        for i in range(4):
            m[5 * i] += 4.0 if self.rng.random() < 0.5 else -4.0
        return tuple(m)

    def test_product_transpose_determinant(self):
        for _ in range(CASES):
            a, b = self.matrix(), self.matrix()
            ma, mb = u.Matrix4(*a), u.Matrix4(*b)
            self.assertClose(elements(ma.concatenate(mb)), matmul(a, b))
            self.assertEqual(elements(ma.transpose()), tuple(a[4 * j + i] for i in range(4) for j in range(4)))
            self.assertEqual(elements(ma), a)  # the receiver is unchanged

    def test_inverse_times_matrix_is_identity(self):
        for _ in range(CASES):
            a = self.matrix()
            m = u.Matrix4(*a)
            inverse = elements(m.inverse())
            for product in (matmul(inverse, a), matmul(a, inverse)):
                for got, want in zip(product, IDENTITY):
                    self.assertLess(abs(got - want), REL)
            det = m.determinant
            self.assertTrue(close(det * u.Matrix4(*inverse).determinant, 1.0, 1e-11))
        with self.assertRaises(RuntimeError):
            u.Matrix4(*([0.0] * 16)).inverse()  # a singular matrix: the managed exception

    def exact_inverse(self, m):
        """The inverse of the 16 doubles, exact in fractions (None when singular), rounded at the end."""
        a = [[fractions.Fraction(m[4 * i + j]) for j in range(4)] + [fractions.Fraction(int(i == j)) for j in range(4)]
             for i in range(4)]
        for column in range(4):
            pivot = next((i for i in range(column, 4) if a[i][column] != 0), None)
            if pivot is None:
                return None
            a[column], a[pivot] = a[pivot], a[column]
            p = a[column][column]
            a[column] = [x / p for x in a[column]]
            for i in range(4):
                if i != column and a[i][column] != 0:
                    f = a[i][column]
                    a[i] = [x - f * y for x, y in zip(a[i], a[column])]
        return tuple(float(a[i][4 + j]) for i in range(4) for j in range(4))

    def test_singular_matrices_are_refused(self):
        cases = [(-2, 2, 1, 0, 1, -1, 0, -1, 0, 2, -1, 2, -5, 5, 2, 1), (0,) * 16,
                 (1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0),
                 (0.1, 0.2, 0.3, 0.0, 0.4, 0.5, 0.6, 0.0, 0.7, 0.8, 0.9, 0.0, 1.0, 2.0, 3.0, 1.0)]
        for _ in range(CASES):
            # the last row a combination of the others, in integers: singular without rounding
            rows = [[self.rng.randint(-9, 9) for _ in range(4)] for _ in range(3)]
            k = [self.rng.randint(-3, 3) for _ in range(3)]
            rows.append([sum(k[r] * rows[r][c] for r in range(3)) for c in range(4)])
            self.rng.shuffle(rows)
            cases.append(tuple(c for row in rows for c in row))
        for case in cases:
            with self.subTest(case=case):
                floats = [float(c) for c in case]
                with self.assertRaises(RuntimeError) as caught:
                    u.Matrix4(*floats).inverse()
                self.assertIn("the matrix is singular", str(caught.exception))
                with self.assertRaises(RuntimeError):
                    u.FMatrix4(*floats).inverse()

    def test_near_singular_and_unevenly_scaled_matrices_are_inverted(self):
        cases = [tuple(u.Matrix4.scale(1e-20, 1e-20, 1e-20).concatenate(u.Matrix4.translate(1.0, 2.0, 3.0)).to_array()),
                 (1e-30, 0, 0, 0, 0, 1e30, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1)]
        for condition in (1e4, 1e8, 1e12):
            # two rotations about a diagonal of the condition's spread
            q1 = u.Matrix4.rotate_from_euler(*self.vec(scale=3.0))
            q2 = u.Matrix4.rotate_from_euler(*self.vec(scale=3.0))
            spread = u.Matrix4.scale(1.0, condition ** -0.5, 1.0 / condition)
            cases.append(tuple(q1.concatenate(spread).concatenate(q2).to_array()))
        for case in cases:
            with self.subTest(case=case):
                want = self.exact_inverse(case)
                got = elements(u.Matrix4(*[float(c) for c in case]).inverse())
                largest = max(abs(w) for w in want)
                for g, w in zip(got, want):
                    self.assertLessEqual(abs(g - w), 1e-3 * largest)

    def test_decompose_is_true_only_when_the_parts_rebuild_the_matrix(self):
        turn = u.Matrix4.rotate_from_euler(0.4, -0.9, 1.3)
        move = u.Matrix4.translate(1.0, -2.0, 3.0)
        shear = u.Matrix4(*[float(c) for c in (1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)])
        cases = [(u.Matrix4.scale(1e-8, 1.0, 1e8).concatenate(turn).concatenate(move), True),
                 (u.Matrix4.scale(-2.0, 3.0, 0.5).concatenate(turn).concatenate(move), True),
                 (shear.concatenate(move), False),
                 (turn.concatenate(u.Matrix4.scale(1.0, 3.0, 0.5)).concatenate(move), False),  # uneven scale after turning
                 (u.Matrix4.scale(1.0, 1.0, 1.0 + 1e-9).concatenate(turn).concatenate(u.Matrix4.scale(1.0, 1.0, 1.0 - 1e-9)),
                  False)]
        for matrix, rebuilds in cases:
            with self.subTest(matrix=str(matrix)):
                translation, scaling, rotation = [], [], []
                self.assertIs(matrix.decompose(translation, scaling, rotation), rebuilds)
                m = elements(matrix)
                self.assertEqual(xyz(translation[0]), m[12:15])
                self.assertClose([abs(s) for s in xyz(scaling[0])], [math.sqrt(dot(m[4 * i:4 * i + 3], m[4 * i:4 * i + 3]))
                                                                     for i in range(3)], 1e-15)
                self.assertTrue(close(rotation[0].length, 1.0, 1e-15))
                rebuilt = elements(u.Matrix4.scale(scaling[0]).concatenate(rotation[0].to_matrix()).concatenate(
                    u.Matrix4.translate(translation[0])))
                worst = max(abs(rebuilt[4 * i + j] - m[4 * i + j]) / abs(xyz(scaling[0])[i])
                            for i in range(3) for j in range(3))
                self.assertEqual(worst < 1e-13, rebuilds, worst)

    def test_transforms_follow_the_row_vector_convention(self):
        for _ in range(CASES):
            e, t, s = self.vec(scale=3.0), self.vec(), tuple(self.rng.uniform(0.5, 3.0) for _ in range(3))
            expected_rotation = matmul(matmul(rot_x(e[0]), rot_y(e[1])), rot_z(e[2]))
            self.assertClose(elements(u.Matrix4.rotate_from_euler(*e)), expected_rotation)
            translation = tuple(IDENTITY[:12]) + t + (1.0,)
            self.assertEqual(elements(u.Matrix4.translate(*t)), translation)
            scaling = (s[0], 0, 0, 0, 0, s[1], 0, 0, 0, 0, s[2], 0, 0, 0, 0, 1)
            m = u.Matrix4()
            m.set_trs(u.Vector3(*t), u.Vector3(*e), u.Vector3(*s))
            self.assertClose(elements(m), matmul(matmul(scaling, expected_rotation), translation))

    def test_decompose_then_compose_round_trip(self):
        for _ in range(CASES):
            e, t = self.vec(scale=3.0), self.vec()
            s = tuple(self.rng.uniform(0.5, 3.0) * self.rng.choice((1.0, -1.0)) for _ in range(3))
            source = u.Matrix4.scale(*s).concatenate(u.Matrix4.rotate_from_euler(*e)).concatenate(
                u.Matrix4.translate(*t))
            translation, scaling, rotation = [], [], []
            self.assertIs(source.decompose(translation, scaling, rotation), True)
            self.assertEqual(xyz(translation[0]), t)
            got_scale = xyz(scaling[0])
            self.assertClose([abs(x) for x in got_scale], [abs(x) for x in s])
            self.assertEqual(got_scale[0] * got_scale[1] * got_scale[2] > 0, s[0] * s[1] * s[2] > 0)
            self.assertTrue(close(rotation[0].length, 1.0))
            composed = u.Matrix4.scale(scaling[0]).concatenate(rotation[0].to_matrix()).concatenate(
                u.Matrix4.translate(translation[0]))
            scale = max(abs(x) for x in elements(source))
            for got, want in zip(elements(composed), elements(source)):
                self.assertLess(abs(got - want), REL * scale)

    def test_single_precision_product(self):
        for _ in range(CASES):
            a = tuple(f32(x) for x in self.matrix())
            b = tuple(f32(x) for x in self.matrix())
            expected = []
            for i in range(4):
                for j in range(4):
                    total = f32(a[4 * i] * b[j])
                    for k in range(1, 4):
                        total = f32(total + f32(a[4 * i + k] * b[4 * k + j]))
                    expected.append(total)
            product = u.FMatrix4(*a).concatenate(u.FMatrix4(*b))
            self.assertEqual(elements(product), tuple(expected))
            self.assertEqual(elements(u.FMatrix4(u.Matrix4(*a))), a)
            inverse = elements(u.FMatrix4(*a).inverse())
            for got, want in zip(matmul(inverse, a), IDENTITY):
                self.assertLess(abs(got - want), 1e-5)


class Quaternions(Accounted):
    def euler(self):
        return (self.rng.uniform(-3.0, 3.0), self.rng.uniform(-1.2, 1.2), self.rng.uniform(-3.0, 3.0))

    def test_from_euler_and_back(self):
        for _ in range(CASES):
            p, y, r = self.euler()
            q = u.Quaternion.from_euler_angle(p, y, r)
            cr, sr, cp, sp, cy, sy = (math.cos(p / 2), math.sin(p / 2), math.cos(y / 2), math.sin(y / 2),
                                      math.cos(r / 2), math.sin(r / 2))
            expected = (cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy,
                        cr * cp * sy - sr * sp * cy)
            self.assertClose((q.w, q.x, q.y, q.z), expected)
            self.assertClose(xyz(q.euler_angles()), (p, y, r))
            # the same rotation as the Euler matrix
            self.assertClose(elements(q.to_matrix()), elements(u.Matrix4.rotate_from_euler(p, y, r)))

    def test_products_follow_matrix_concatenation(self):
        for _ in range(CASES):
            a = u.Quaternion.from_euler_angle(*self.euler())
            b = u.Quaternion.from_euler_angle(*self.euler())
            self.assertClose(elements(a.concat(b).to_matrix()), elements(a.to_matrix().concatenate(b.to_matrix())))
            c = a.conjugate()
            self.assertEqual((c.w, c.x, c.y, c.z), (a.w, -a.x, -a.y, -a.z))
            identity = a.concat(a.inverse())
            self.assertClose((identity.w, identity.x, identity.y, identity.z), (1.0, 0.0, 0.0, 0.0))
            self.assertTrue(close(a.dot(b), a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z))

    def test_angle_axis_round_trip(self):
        for _ in range(CASES):
            axis = normalize(self.vec())
            angle = self.rng.uniform(0.01, 3.1)
            q = u.Quaternion.from_angle_axis(angle, u.Vector3(*axis))
            self.assertClose((q.w, q.x, q.y, q.z), (math.cos(angle / 2),) + tuple(x * math.sin(angle / 2) for x in axis))
            got_angle, got_axis = [], []
            q.to_angle_axis(got_angle, got_axis)
            self.assertTrue(close(got_angle[0], angle))
            self.assertClose(xyz(got_axis[0]), axis)
            self.assertClose(elements(u.Matrix4.rotate(angle, u.Vector3(*axis))), elements(q.to_matrix()))

    def test_slerp_end_points(self):
        for _ in range(CASES):
            a = u.Quaternion.from_euler_angle(*self.euler())
            b = u.Quaternion.from_euler_angle(*self.euler())
            sign = 1.0 if a.dot(b) >= 0 else -1.0  # along the shorter arc
            start, end = u.Quaternion.slerp(0.0, a, b), u.Quaternion.slerp(1.0, a, b)
            self.assertClose((start.w, start.x, start.y, start.z), (a.w, a.x, a.y, a.z))
            self.assertClose((end.w, end.x, end.y, end.z), (sign * b.w, sign * b.x, sign * b.y, sign * b.z))
            middle = u.Quaternion.slerp(0.5, a, b)
            self.assertTrue(close(middle.length, 1.0))
            self.assertTrue(close(middle.dot(a), sign * middle.dot(b)))  # halfway between
            end = u.Quaternion.interpolate(1.0, a, b)
            self.assertClose((end.w, end.x, end.y, end.z), (sign * b.w, sign * b.x, sign * b.y, sign * b.z))

    def test_from_rotation_turns_one_direction_into_the_other(self):
        for _ in range(CASES):
            a, b = self.vec(), self.vec()
            q = u.Quaternion.from_rotation(u.Vector3(*a), u.Vector3(*b))
            turned = q.to_matrix()
            na = normalize(a)
            row = elements(turned)
            image = tuple(sum(na[k] * row[4 * k + j] for k in range(3)) for j in range(3))
            self.assertClose(image, normalize(b), 1e-11)


class Boxes(Accounted):
    def test_merge_contains_overlaps(self):
        for _ in range(CASES):
            points = [self.vec() for _ in range(6)]
            box = u.BoundingBox()
            for i, p in enumerate(points):
                if i % 3 == 0:
                    box.merge(u.Vector3(*p))
                elif i % 3 == 1:
                    box.merge(*p)
                else:
                    box.merge(u.Vector4(p[0], p[1], p[2], 99.0))
            low = tuple(min(p[k] for p in points) for k in range(3))
            high = tuple(max(p[k] for p in points) for k in range(3))
            self.assertEqual(xyz(box.minimum), low)
            self.assertEqual(xyz(box.maximum), high)
            self.assertClose(xyz(box.size), [h - l for h, l in zip(high, low)])
            self.assertClose(xyz(box.center), [(h + l) / 2 for h, l in zip(high, low)])
            self.assertTrue(close(box.scale(), math.sqrt(sum((h - l) ** 2 for h, l in zip(high, low)))))
            self.assertTrue(all(box.contains(u.Vector3(*p)) for p in points))
            outside = tuple(h + 1.0 for h in high)
            self.assertFalse(box.contains(u.Vector3(*outside)))
            other = u.BoundingBox(u.Vector3(*self.vec()), u.Vector3(*self.vec()))
            lo2, hi2 = xyz(other.minimum), xyz(other.maximum)
            overlaps = all(low[k] <= hi2[k] and lo2[k] <= high[k] for k in range(3))
            self.assertEqual(box.overlaps_with(other), overlaps)
            merged = u.BoundingBox(box.minimum, box.maximum)
            merged.merge(bb=other)
            self.assertEqual(xyz(merged.minimum), tuple(min(a, b) for a, b in zip(low, lo2)))
            self.assertEqual(xyz(merged.maximum), tuple(max(a, b) for a, b in zip(high, hi2)))
            self.assertTrue(merged.contains(bbox=box) and merged.contains(other))

    def test_extents(self):
        box = u.BoundingBox.null
        self.assertEqual(box.extent, u.BoundingBoxExtent.NULL)
        self.assertFalse(box.contains(u.Vector3()))
        box.merge(u.BoundingBox.infinite)
        self.assertEqual(box.extent, u.BoundingBoxExtent.INFINITE)
        self.assertTrue(box.contains(u.Vector3(1e300, 0.0, 0.0)))
        self.assertEqual(box.scale(), float("inf"))
        flat = u.BoundingBox2D()
        for _ in range(CASES):
            flat.merge(u.Vector2(*self.vec(2)))
        self.assertEqual(flat.extent, 1)
        wider = u.BoundingBox2D(u.Vector2(-100.0, -100.0), u.Vector2(100.0, 100.0))
        wider.merge(flat)
        self.assertEqual((wider.minimum.x, wider.maximum.y), (-100.0, 100.0))


def exact_length(values):
    """The length of the vector, correctly rounded: the squares summed exactly in decimal."""
    with decimal.localcontext() as context:
        context.prec = 60
        return float(sum(decimal.Decimal(v) ** 2 for v in values).sqrt())


def exact_scaled(values, power):
    """Each component over the vector's length to the power, correctly rounded (1: the unit
    vector; 2: the components of a quaternion's inverse, conjugated)."""
    with decimal.localcontext() as context:
        context.prec = 60
        square = sum(decimal.Decimal(v) ** 2 for v in values)
        divisor = square.sqrt() if power == 1 else square
        return tuple(float(decimal.Decimal(v) / divisor) for v in values)


def exact_angle(a, b):
    """atan2(|a x b|, a . b), the cross and dot products exact in decimal."""
    with decimal.localcontext() as context:
        context.prec = 60
        a, b = [decimal.Decimal(v) for v in a], [decimal.Decimal(v) for v in b]
        c = (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
        sine = sum(x * x for x in c).sqrt()
        cosine = sum(x * y for x, y in zip(a, b))
        size = max(sine, abs(cosine))
        return math.atan2(float(sine / size), float(cosine / size))


ULPS = 4e-16   # a few units in the last place


class Magnitudes(Accounted):
    """Tiny, huge, near-parallel and close cases, against Python's arithmetic: results within a
    few units in the last place of the correctly rounded answer."""

    # the last two: a length past the largest double, and subnormal components, whose direction
    # is lost unless the vector is scaled before it is divided by its length
    VECTORS = [(3e200, 4e200, 0.0), (3e-200, 4e-200, 0.0), (1e308, -1e308, 1e308), (5e-324, 0.0, 0.0),
               (1e-170, -1e-170, 1e-170), (1e154, 1e-154, 2.0), (1.0, 2.0, 3.0),
               (1.5e308, -1.5e308, 1.5e308), (5e-324, 1e-323, 0.0)]

    def assertNear(self, got, want, what):
        self.assertTrue(abs(got - want) <= max(ULPS * abs(want), 5e-324) or got == want,
                        "%s: %r, not %r" % (what, got, want))

    def test_lengths_and_unit_directions(self):
        for v in self.VECTORS:
            with self.subTest(v=v):
                length = exact_length(v)
                self.assertNear(u.Vector3(*v).length, length, "Vector3 length")
                self.assertNear(u.Vector2(*v[:2]).length, exact_length(v[:2]), "Vector2 length")
                unit = xyz(u.Vector3(*v).normalize())
                self.assertNear(exact_length(unit), 1.0, "Vector3 normalize")
                for got, want in zip(unit, exact_scaled(v, 1)):
                    self.assertTrue(abs(got - want) <= 2 * ULPS, "Vector3 normalize: %r" % (unit,))
                flat = u.Vector2(*v[:2]).normalize()
                if v[:2] != (0.0, 0.0):
                    self.assertNear(exact_length((flat.x, flat.y)), 1.0, "Vector2 normalize")
                    for got, want in zip((flat.x, flat.y), exact_scaled(v[:2], 1)):
                        self.assertTrue(abs(got - want) <= 2 * ULPS, "Vector2 normalize: %r" % ((flat.x, flat.y),))
                four = v + v[:1]
                q = u.Quaternion(*four)
                self.assertNear(q.length, exact_length(four), "Quaternion length")
                self.assertNear(q.normalize().length, 1.0, "Quaternion normalize")
                unit = q.normalize()
                for got, want in zip((unit.w, unit.x, unit.y, unit.z), exact_scaled(four, 1)):
                    self.assertTrue(abs(got - want) <= 2 * ULPS, "Quaternion normalize: %r" % (unit,))
                inverse = q.inverse()
                for got, want in zip((inverse.w, -inverse.x, -inverse.y, -inverse.z), exact_scaled(four, 2)):
                    self.assertNear(got, want, "Quaternion inverse")
        self.assertEqual(u.Vector3(0.0, 0.0, 0.0).normalize(), u.Vector3(0.0, 0.0, 0.0))

    def test_tiny_inverse_and_rotations_from_scaled_vectors(self):
        inverse = u.Quaternion(1e-200, 0.0, 0.0, 0.0).inverse()
        self.assertNear(inverse.w, 1e200, "tiny quaternion's inverse")
        axis = normalize((1.0, -2.0, 2.0))
        unit = u.Quaternion.from_angle_axis(0.7, u.Vector3(*axis))
        turn = elements(u.Matrix4.rotate(0.7, u.Vector3(*axis)))
        for scale in (1e-200, 1e200, 1e-320):
            with self.subTest(scale=scale):
                scaled = u.Vector3(*[c * scale for c in (1.0, -2.0, 2.0)])
                q = u.Quaternion.from_angle_axis(0.7, scaled)
                self.assertClose((q.w, q.x, q.y, q.z), (unit.w, unit.x, unit.y, unit.z), 1e-15)
                self.assertClose(elements(u.Matrix4.rotate(0.7, scaled)), turn, 1e-15)
                r = u.Quaternion.from_rotation(u.Vector3(scale, 0.0, 0.0), u.Vector3(0.0, 3.0 * scale, 0.0))
                self.assertClose((r.w, r.x, r.y, r.z), (math.sqrt(0.5), 0.0, 0.0, math.sqrt(0.5)), 1e-15)

    def test_angles_between_tiny_huge_and_near_parallel_vectors(self):
        cases = [((1.0, 0.0, 0.0), (1.0, 1e-10, 0.0)), ((1.0, 0.0, 0.0), (-1.0, 1e-10, 0.0)),
                 ((1.0, 2.0, 3.0), (1.0, 2.0, 3.0 + 1e-13)), ((3.0, 1.0, -2.0), (-3.0, -1.0, 2.0 + 1e-12)),
                 ((1e-200, 0.0, 0.0), (0.0, 1e-200, 0.0)), ((1e200, 0.0, 0.0), (1e200, 1e200, 0.0)),
                 ((1e-300, 0.0, 0.0), (1e300, 1e300, 1e300)), ((0.3, -0.4, 0.5), (2.0, 0.1, -0.7))]
        for a, b in cases:
            with self.subTest(a=a, b=b):
                want = exact_angle(a, b)
                self.assertNear(u.Vector3(*a).angle_between(u.Vector3(*b)), want, "angle")
                # signed by the side of up: below the plane of a and b it turns the other way
                up = cross(*[[c / max(abs(x) for x in v) for c in v] for v in (a, b)])
                self.assertNear(u.Vector3(*a).angle_between(u.Vector3(*b), u.Vector3(*[-c for c in up])), -want,
                                "signed angle")

    def test_slerp_between_close_rotations_is_the_rotation_between(self):
        axis = u.Vector3(*normalize((1.0, 2.0, -2.0)))
        for apart in (0.1, 0.05, 1e-4, 1e-9):
            for t in (0.25, 0.5, 0.9):
                with self.subTest(apart=apart, t=t):
                    start = u.Quaternion.from_angle_axis(0.3, axis)
                    got = u.Quaternion.slerp(t, start, u.Quaternion.from_angle_axis(0.3 + apart, axis))
                    want = u.Quaternion.from_angle_axis(0.3 + t * apart, axis)
                    self.assertNear(exact_length((got.w, got.x, got.y, got.z)), 1.0, "slerp's length")
                    self.assertClose((got.w, got.x, got.y, got.z), (want.w, want.x, want.y, want.z), 1e-15)

    def test_center_of_a_box_near_the_largest_double(self):
        for low, high in (((1e308, -1.7e308, 0.0), (1.7e308, 1e308, 1.7e308)), ((-1.0, 2.0, 3.0), (5.0, 7.0, 3.5))):
            with self.subTest(low=low, high=high):
                box = u.BoundingBox(u.Vector3(*low), u.Vector3(*high))
                self.assertEqual(xyz(box.center), tuple(a / 2 + b / 2 for a, b in zip(low, high)))


class Utilities(Accounted):
    def test_angle_conversions(self):
        for _ in range(CASES):
            a = self.rng.uniform(-10.0, 10.0)
            self.assertTrue(close(u.MathUtils.to_degree(radian=u.Vector3(a, a, a)).x, math.degrees(a)))
            self.assertTrue(close(u.MathUtils.to_radian(a, 0.0, 0.0).x, math.radians(a)))
            # a float takes the single-precision overload
            self.assertEqual(u.MathUtils.to_degree(a), f32(f32(a) * f32(180.0 / math.pi)))
        with self.assertRaises(TypeError) as caught:
            u.MathUtils.to_degree(1)
        self.assertEqual(len(caught.exception.args[0]), 4)

    def test_clamp_and_triangle(self):
        self.assertEqual(u.MathUtils.clamp(5.0, 0.0, 1.0), 1.0)
        self.assertEqual(u.MathUtils.clamp(val=-5.0, min=0.0, max=1.0), 0.0)
        with self.assertRaises(TypeError):
            u.MathUtils.clamp(1, 0, 2)
        v2 = u.Vector2
        self.assertTrue(u.MathUtils.point_inside_triangle(v2(0.2, 0.2), v2(0.0, 0.0), v2(1.0, 0.0), v2(0.0, 1.0)))
        self.assertFalse(u.MathUtils.point_inside_triangle(v2(0.8, 0.8), v2(0.0, 0.0), v2(1.0, 0.0), v2(0.0, 1.0)))
        with self.assertRaises(TypeError) as caught:
            u.MathUtils()
        self.assertEqual(str(caught.exception), "type has no available constructor")

    def test_transform_builder_composes_in_its_order(self):
        t = u.Matrix4.translate(1.0, 2.0, 3.0)
        r = u.Matrix4.rotate(0.5, u.Vector3(0.0, 0.0, 1.0))
        append = u.TransformBuilder(u.ComposeOrder.APPEND)
        same = append.translate(1.0, 2.0, 3.0).rotate_radian(0.5, u.Vector3(0.0, 0.0, 1.0)).scale(2.0)
        self.assertIs(type(same), u.TransformBuilder)
        self.assertEqual(same, append)  # the builder itself, chained
        self.assertClose(elements(append.matrix), elements(t.concatenate(r).concatenate(u.Matrix4.scale(2.0))))
        prepend = u.TransformBuilder(initial=u.Matrix4(), order=u.ComposeOrder.PREPEND)
        prepend.translate(u.Vector3(1.0, 2.0, 3.0)).rotate_degree(math.degrees(0.5), u.Vector3(0.0, 0.0, 1.0))
        self.assertClose(elements(prepend.matrix), elements(r.concatenate(t)))
        euler = u.TransformBuilder(u.ComposeOrder.APPEND)
        self.assertIsNone(euler.rotate_radian(u.Vector3(0.1, 0.2, 0.3), u.RotationOrder.XYZ))
        self.assertClose(elements(euler.matrix), elements(u.Matrix4.rotate_from_euler(0.1, 0.2, 0.3)))
        euler.reset()
        self.assertEqual(euler.matrix, u.Matrix4())
        euler.rotate_degree(u.Vector3(10.0, 20.0, 30.0), u.RotationOrder.ZYX)
        expected = u.Matrix4.rotate_from_euler(0.0, 0.0, math.radians(30.0)).concatenate(
            u.Matrix4.rotate_from_euler(0.0, math.radians(20.0), 0.0)).concatenate(
            u.Matrix4.rotate_from_euler(math.radians(10.0), 0.0, 0.0))
        self.assertClose(elements(euler.matrix), elements(expected))
        import zorvik.orbyte as orbyte
        swap = u.TransformBuilder(u.ComposeOrder.APPEND).rearrange(orbyte.Axis.Y_AXIS, orbyte.Axis.X_AXIS,
                                                                     orbyte.Axis.NEGATIVE_Z_AXIS)
        self.assertEqual(elements(swap.matrix)[:12], (0, 1, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0))
        self.assertIsNone(swap.compose(u.Matrix4()))


if __name__ == "__main__":
    unittest.main()
