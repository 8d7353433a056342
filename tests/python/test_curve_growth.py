"""Composite curves' polylines: the points of a deep composite, grown at either end, turned
round and moved through transformed curves at any level, exactly as Python's arithmetic makes
them from the curves' definitions; and what a polyline allocates, which grows as the levels
do and not as their square, whichever way a chain is grown (counted in bytes, which no clock
blurs)."""
import ctypes
import math
import random
import struct
import unittest

import support
from scene_files import polyline

import _orbyte_testing as hooks

orbyte = e = u = probe = None


def setUpModule():
    global orbyte, e, u, probe
    orbyte = support.joined()
    e, u = orbyte.entities, orbyte.utilities
    probe = support.Probe()




def line(points):
    return e.Line.from_points([u.Vector3(*p) for p in points])


# --- the definitions, in Python's arithmetic ------------------------------------------------

def rows(m):
    """The matrix as the library folds it: without its projective column."""
    return [[m.m00, m.m01, m.m02, 0.0], [m.m10, m.m11, m.m12, 0.0], [m.m20, m.m21, m.m22, 0.0], [m.m30, m.m31, m.m32, 1.0]]


def concatenate(a, b):
    return [[a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j] for j in range(4)] for i in range(4)]


class Point(tuple):
    """A point as Python makes it level by level, with the magnitude of every term that went
    into each coordinate (the point's and the matrices' taken without their signs, multiplied
    as they are) and how many moves it has been carried through."""

    def __new__(cls, xyz, magnitude=None, moves=0):
        point = tuple.__new__(cls, xyz)
        point.magnitude = tuple(abs(c) for c in xyz) if magnitude is None else magnitude
        point.moves = moves
        return point


def carried(m, p):
    x, y, z = p
    return (x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0], x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
            x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2])


def moved(m, p):
    """A point through a matrix as the library carries one: a row vector."""
    p = p if isinstance(p, Point) else Point(p)
    return Point(carried(m, p), carried([[abs(c) for c in row] for row in m], p.magnitude), p.moves + 1)


def length(a, b):
    """The distance from b to a, scaled by a power of two first as the library takes lengths."""
    v = [a[0] - b[0], a[1] - b[1], a[2] - b[2]]
    largest = max(abs(c) for c in v)
    if not largest > 0 or math.isinf(largest):
        return largest
    k = math.frexp(largest)[1] - 1
    v = [math.ldexp(c, -k) for c in v]
    return math.ldexp(math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + 0.0 * 0.0), k)


class Model(object):
    """Curves as Python knows them: ("line", points), ("moved", curve, matrix rows) and
    ("composite", [(curve, same direction)]), each composite joined once."""

    def __init__(self):
        self.joined = {}

    @staticmethod
    def untransformed(curve):
        matrices = []
        while curve[0] == "moved":
            matrices.append(curve[2])
            curve = curve[1]
        return curve, matrices

    def closes(self, points):
        return len(points) > 2 and length(points[0], points[-1]) < 1e-9

    def closed(self, end):
        return end[0] == "composite" and self.closes(self.join(end))

    def polyline(self, curve):
        end, matrices = self.untransformed(curve)
        if end[0] == "composite":
            points = list(self.join(end))
            if self.closes(points):
                points.pop()
        else:
            points = list(end[1])
        if matrices:
            # a chain of transformed curves carries its points through its matrices as one
            m = matrices[-1]
            for outer in reversed(matrices[:-1]):
                m = concatenate(m, outer)
            points = [moved(m, p) for p in points]
        return points

    def join(self, composite):
        if id(composite) in self.joined:
            return self.joined[id(composite)]
        points = []
        for curve, same in composite[1]:
            part = self.polyline(curve)
            if self.closed(self.untransformed(curve)[0]) and part:
                part.append(part[0])
            if not same:
                part.reverse()
            for p in part:
                if not points or length(points[-1], p) > 1e-9:
                    points.append(p)
        self.joined[id(composite)] = points
        return points


def deep_composite(seed, levels, origin, scale, moved_at=None):
    """(curve, known, model) of a seeded composite of that many levels, each made of the level before
    (twice, at two levels) and a line or two: after or before them, run either way, through a
    chain of one or two transformed curves or none; lines that start where the one before ends,
    repeat a point, close the level on its first point, or lie apart; only at the levels
    `moved_at` through a chain of two when given."""
    draw = random.Random(seed)
    matrices = [u.Matrix4.translate(scale * 0.5, -scale * 0.25, 0.0), u.Matrix4.rotate(0.3, u.Vector3(0.0, 0.0, 1.0)),
                u.Matrix4.scale(1.5, 0.75, 1.0), u.Matrix4.rotate(-1.1, u.Vector3(0.2, 0.3, 1.0)),
                u.Matrix4.translate(-origin, origin * 0.5, scale)]
    model = Model()

    def piece(start):
        points = [start] if start is not None else []
        for _ in range(draw.randint(1, 3)):
            points.append((origin + scale * draw.uniform(-10, 10), origin + scale * draw.uniform(-10, 10), scale * draw.uniform(-1, 1)))
        if draw.random() < 0.2:
            points.insert(draw.randrange(len(points) + 1), points[draw.randrange(len(points))])
        return line(points), ("line", points)

    curve, known = piece(None)
    for level in range(levels):
        inner, inner_known = curve, known
        chain = draw.choice((0, 0, 1, 2))
        for _ in range(chain if moved_at is None else 2 if level in moved_at else 0):
            m = draw.choice(matrices)
            inner, inner_known = e.TransformedCurve(inner, m), ("moved", inner_known, rows(m))
        points = model.polyline(inner_known)
        same = draw.random() < 0.6
        ends = (points[-1] if same else points[0]) if points else None
        joins = draw.random() < 0.5 and ends is not None
        if draw.random() < 0.5:
            # the line after the level before, from where it ends now and then, back to where
            # it starts now and then
            extra, extra_known = piece(ends if joins else None)
            if draw.random() < 0.2 and points:
                closing = (extra_known[1] + [points[0] if same else points[-1]])
                extra, extra_known = line(closing), ("line", closing)
            segments = [(inner, inner_known, same), (extra, extra_known, True)]
        else:
            extra, extra_known = piece(None)
            if joins:
                # the line ends where the level before starts
                ending = extra_known[1] + [points[0] if same else points[-1]]
                extra, extra_known = line(ending), ("line", ending)
            segments = [(extra, extra_known, True), (inner, inner_known, same)]
        if level in (5, levels // 2):
            # read twice: the first reader copies it
            segments.append((inner, inner_known, not same))
        outer = e.CompositeCurve()
        for c, _, way in segments:
            outer.add_segment(c, way)
        curve, known = outer, ("composite", [(k, way) for _, k, way in segments])
        # joined level by level, so that the model need not recurse down all the levels at once
        model.polyline(known)
    return curve, known, model


def packed(points):
    """The points' bytes: -0.0 and 0.0 apart, as the library's output must be."""
    return [struct.pack("<3d", *p) for p in points]


class Polylines(unittest.TestCase):
    """A composite's polyline, the points exactly as Python makes them from the definitions, in
    their order, each join dropping the point that repeats the one before."""

    def assertSamePoints(self, found, expected):
        """The points byte for byte where Python made them through one move or none; through
        several within a few roundings a move of the magnitude of their terms, the library
        carrying a point through the product of the matrices it has not met where Python
        carries it through one matrix after another: either rounds each coordinate of a move
        (three products and three sums) by a part in 2**53 of its terms' magnitude, which the
        next move carries on, so that both lie within 8 roundings a move of that magnitude."""
        self.assertEqual(len(found), len(expected))
        for i, (f, x) in enumerate(zip(found, expected)):
            moves = getattr(x, "moves", 0)
            if moves < 2:
                if packed([f]) != packed([x]):
                    self.fail("point %d of %d: %r, not %r" % (i, len(found), f, x))
                continue
            for axis in range(3):
                bound = 8 * moves * 2.0 ** -53 * x.magnitude[axis]
                if not abs(f[axis] - x[axis]) <= bound:
                    self.fail("point %d of %d, %d moves: %r, not %r within %r" % (i, len(found), moves, f, x, bound))

    def test_deep_seeded_composites(self):
        for seed, origin, scale in ((1, 0.0, 1.0), (2, 1e6, 1.0), (3, -3e9, 1e-3), (4, 0.0, 1e5), (5, 12.5, 1e-7)):
            with self.subTest(seed=seed, origin=origin, scale=scale):
                curve, known, model = deep_composite(seed, 300, origin, scale)
                expected = model.polyline(known)
                self.assertGreater(len(expected), 300)
                self.assertSamePoints(polyline(curve), expected)
                # through a transformed curve over it too
                m = u.Matrix4.rotate(0.7, u.Vector3(1.0, 0.0, 0.0))
                self.assertSamePoints(polyline(e.TransformedCurve(curve, m)), model.polyline(("moved", known, rows(m))))

    def test_deep_composites_moved_once(self):
        """A deep composite moved at no level or at one, by a chain of two transformed curves
        (one matrix, their product), has every point byte for byte as Python makes it: a
        product of one matrix is that matrix."""
        for seed, origin, scale, moved_at in ((6, 1e6, 1.0, ()), (7, -3e9, 1e-3, (150,)), (8, 0.0, 1e5, (3,)), (9, 12.5, 1e-7, (298,))):
            with self.subTest(seed=seed, moved_at=moved_at):
                curve, known, model = deep_composite(seed, 300, origin, scale, moved_at)
                expected = model.polyline(known)
                self.assertGreater(len(expected), 300)
                self.assertEqual(max(getattr(p, "moves", 0) for p in expected), len(moved_at))
                self.assertSamePoints(polyline(curve), expected)

    def test_closing_levels(self):
        """A composite that ends within a rounding of where it starts has its first point put
        back in place of its last, and the point before that dropped when it comes as near,
        under a level that runs it either way, moved or not, between lines that join it."""
        square = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)]
        # apart from each other, both within a rounding of the first corner
        back = [(0.0, 1.0, 0.0), (6e-10, 0.0, 0.0), (-6e-10, 0.0, 0.0)]
        first = e.CompositeCurve()
        first.add_segment(line(square), True)
        first.add_segment(line(back), True)
        known = ("composite", [(("line", square), True), (("line", back), True)])
        into, out = [(-1.0, -1.0, 0.0), (0.0, 0.0, 0.0)], [(0.0, 0.0, 0.0), (-1.0, -1.0, 0.0)]
        turn = u.Matrix4.rotate(0.25, u.Vector3(0.0, 0.0, 1.0))
        for same, matrix in ((True, None), (False, None), (True, turn), (False, turn)):
            with self.subTest(same=same, moved=matrix is not None):
                inner, inner_known = (first, known) if matrix is None else (e.TransformedCurve(first, matrix), ("moved", known, rows(matrix)))
                outer = e.CompositeCurve()
                outer.add_segment(line(into), True)
                outer.add_segment(inner, same)
                outer.add_segment(line(out), True)
                outer_known = ("composite", [(("line", into), True), (inner_known, same), (("line", out), True)])
                expected = Model().polyline(outer_known)
                # the square's corners but its first once, joined in at both ends
                self.assertEqual(len(expected), 6, expected)
                self.assertSamePoints(polyline(outer), expected)


    def test_points_a_rounding_apart(self):
        """Points of a line whose steps lie within a few roundings of the billionth that tells a
        point apart from the one before, along an axis or a diagonal, near the origin and far
        from it: each kept or dropped as the length of the step decides, joined as they are and
        through a matrix that scales them by about as little."""
        steps = [1e-9 * (1 + k * 2.0 ** -52) for k in range(-4, 5)] + [0.999999e-9, 1.000001e-9, 0.9999999e-9, 1.0000001e-9]
        directions = [(1.0, 0.0, 0.0), (0.0, -1.0, 0.0), (1 / math.sqrt(3), 1 / math.sqrt(3), -1 / math.sqrt(3))]
        draw = random.Random(7)
        for origin in (0.0, 1.0, 1e3):
            with self.subTest(origin=origin):
                points = [(origin, origin, 0.0)]
                for _ in range(400):
                    d, (x, y, z) = draw.choice(steps), draw.choice(directions)
                    last = points[-1]
                    points.append((last[0] + d * x, last[1] + d * y, last[2] + d * z))
                inner = e.CompositeCurve()
                inner.add_segment(line(points), True)
                inner_known = ("composite", [(("line", points), True)])
                m = u.Matrix4.scale(1 + 2.0 ** -40, 1 - 2.0 ** -40, 1.0)
                outer = e.CompositeCurve()
                outer.add_segment(e.TransformedCurve(inner, m), False)
                outer.add_segment(line(points[:5]), True)
                outer_known = ("composite", [(("moved", inner_known, rows(m)), False), (("line", points[:5]), True)])
                model = Model()
                kept = model.polyline(inner_known)
                # some kept, some dropped
                self.assertLess(len(kept), len(points) - 20)
                self.assertGreater(len(kept), 20)
                self.assertSamePoints(polyline(inner), kept)
                self.assertSamePoints(polyline(outer), model.polyline(outer_known))

    def test_moves_bringing_points_together(self):
        """Points a chain of moved levels brings within the billionth only at its last move
        are dropped as Python drops them, whether the moves run them either way or put lines
        in front of them or behind: the library tells them apart once, under the product."""
        draw = random.Random(11)
        # each level shrinks its points a hundredfold round a point far from the origin
        shrink = u.Matrix4.scale(0.01, 0.01, 0.01)
        shrink.m30, shrink.m31, shrink.m32 = 990.0, -2e3, 5.0
        points = [(1e5, 2e5, 0.0)]
        for _ in range(300):
            # a billionth and a half or a third of one once shrunk thrice
            d = draw.choice((3e-4, 1.5e-3))
            last = points[-1]
            points.append((last[0] + d * draw.choice((-1, 1)), last[1] + d * draw.choice((-1, 1)) * 0.25, last[2]))
        for ways in ((True, True, True), (False, True, False), (True, False, False)):
            with self.subTest(ways=ways):
                curve, known = e.CompositeCurve(), ("composite", [(("line", points), True)])
                curve.add_segment(line(points), True)
                for level, same in enumerate(ways):
                    piece = [(1e3 + level, -1e3, 5.0), (1e3 + level, -1e3 + 1.0, 5.0)]
                    outer = e.CompositeCurve()
                    moved_in, moved_known = e.TransformedCurve(curve, shrink), ("moved", known, rows(shrink))
                    if level % 2:
                        outer.add_segment(line(piece), True)
                        outer.add_segment(moved_in, same)
                        known = ("composite", [(("line", piece), True), (moved_known, same)])
                    else:
                        outer.add_segment(moved_in, same)
                        outer.add_segment(line(piece), True)
                        known = ("composite", [(moved_known, same), (("line", piece), True)])
                    curve = outer
                expected = Model().polyline(known)
                # about a third dropped
                self.assertLess(len(expected), 250)
                self.assertGreater(len(expected), 150)
                self.assertSamePoints(polyline(curve), expected)


class PolylineCost(unittest.TestCase):
    """What a composite's polyline allocates grows as its levels do, not as their square: a
    level that copied the points below it would make the ratio the square of the depths'."""

    def allocated(self, curve):
        hooks.register_sealed(type(curve))
        measure = probe.function("AllocatedByPolyline", ctypes.c_longlong, ctypes.c_void_p)
        measure(hooks.fixed_handle(curve))
        return measure(hooks.fixed_handle(curve))

    @staticmethod
    def chain(kind, levels):
        """Each level a line of two points and the level before: after it, before it, run
        backwards before it, or through a transformed curve before it."""
        curve = line([(0.0, 0.0, 0.0), (1.0, 1.0, 0.0)])
        for i in range(1, levels):
            piece = line([(float(i), float(i % 2), 0.0), (i + 0.5, float((i + 1) % 2), 0.0)])
            outer = e.CompositeCurve()
            if kind == "prepended":
                outer.add_segment(piece, True)
                outer.add_segment(curve, True)
            elif kind == "appended":
                outer.add_segment(curve, True)
                outer.add_segment(piece, True)
            elif kind == "reversed":
                outer.add_segment(curve, False)
                outer.add_segment(piece, True)
            elif kind == "transformed":
                outer.add_segment(e.TransformedCurve(curve, u.Matrix4.translate(1.0, 0.0, 0.0)), True)
                outer.add_segment(piece, True)
            elif kind == "transformed prepended":
                outer.add_segment(piece, True)
                outer.add_segment(e.TransformedCurve(curve, u.Matrix4.rotate(0.5, u.Vector3(0.0, 0.0, 1.0))), True)
            else:
                # through two transformed curves, run backwards, between two lines
                turned = e.TransformedCurve(e.TransformedCurve(curve, u.Matrix4.scale(1.0, -1.0, 1.0)), u.Matrix4.translate(0.0, 2.0, 0.0))
                outer.add_segment(piece, True)
                outer.add_segment(turned, False)
                outer.add_segment(line([(-float(i), 0.5, 0.0), (-i - 0.5, 0.25, 0.0)]), True)
            curve = outer
        return curve

    def moves(self, curve):
        hooks.register_sealed(type(curve))
        return probe.function("PointsMovedByPolyline", ctypes.c_longlong, ctypes.c_void_p)(hooks.fixed_handle(curve))

    def test_each_point_moved_about_once(self):
        """A point under many moved levels is carried through the product of their matrices
        once, and the points at the ends of a level (read to join the next) once a level: the
        moves a point stay as few at any depth, where moving every point at each level makes
        them half the depth."""
        for kind in ("transformed", "transformed prepended", "transformed reversed"):
            for levels in (50, 500, 2000):
                with self.subTest(kind=kind, levels=levels):
                    curve = self.chain(kind, levels)
                    points = len(polyline(curve))
                    self.assertGreater(points, levels)
                    moves = self.moves(curve)
                    self.assertLessEqual(moves, 3 * points, (moves, points))

    def test_growth_is_linear(self):
        for kind in ("appended", "prepended", "reversed", "transformed", "transformed prepended", "transformed reversed"):
            with self.subTest(kind=kind):
                small, large = self.allocated(self.chain(kind, 500)), self.allocated(self.chain(kind, 2000))
                self.assertGreater(small, 0)
                # linear makes 4, the square 16
                self.assertLess(large / small, 6, (large, small))


if __name__ == "__main__":
    unittest.main()
