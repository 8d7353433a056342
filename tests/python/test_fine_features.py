"""Features finer than a few tolerances of a touch apart but larger than it, far from the
origin: a finely sampled hole, bump or arc keeps its shape to within the tolerance (corners
are moved onto others only within it of where they were given), a band folds or not by the
same tolerance wherever it lies, a cap of tangent holes has no sliver, and glyphs inside
others are refused as an overlap whatever glyphs come before them. Judged in exact arithmetic."""
import math
import random
import unittest
from fractions import Fraction

import support
import test_caps
from test_caps import LOW_BOX, REFUSED_AT, exact_area, flaws, glyph_text, made_revolution, triangles_of, where_loops_meet

orbyte = e = p = u = None

# the tolerance of a touch as a share of the loops' reach
SHARE = Fraction(1, 2 ** 46)


def setUpModule():
    global orbyte, e, p, u
    orbyte = support.joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities
    # its glyph layout reads the module's own
    test_caps.setUpModule()


def line(points):
    return e.Line.from_points([u.Vector3(float(x), float(y), 0.0) for x, y in points])


def tolerance(loops):
    return SHARE * Fraction(max(abs(c) for loop in loops for pt in loop for c in pt))


def perimeter(loop):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(loop, loop[1:] + loop[:1]))


def cap_outline(triangles, z):
    """The directed edges round the cap at height z: the sides of its triangles not walked back by another."""
    edges = {}
    for t in triangles:
        if all(pt[2] == z for pt in t):
            for a, b in zip(t, t[1:] + t[:1]):
                edges[(a[:2], b[:2])] = edges.get((a[:2], b[:2]), 0) + 1
    return [edge for edge, k in edges.items() if k > edges.get((edge[1], edge[0]), 0)]


def edges_area(edges):
    return sum(Fraction(a[0]) * Fraction(b[1]) - Fraction(b[0]) * Fraction(a[1]) for a, b in edges) / 2


def round_hole(rng, n, reach, across=None, centre=None):
    """A plate reaching `reach` and a round hole of n corners tens to thousands of tolerances
    across near 1e6 (or half the reach), its corners closer than the tolerance or a few apart."""
    tol = float(SHARE) * reach
    across = across or rng.choice((70, 300, 2000)) * tol
    cx, cy = centre or (min(1e6, reach / 2) + rng.random(), min(1e6, reach / 2) + rng.random())
    start = rng.random()
    hole = [(cx + across / 2 * math.cos(-2 * math.pi * (i + start) / n), cy + across / 2 * math.sin(-2 * math.pi * (i + start) / n))
            for i in range(n)]
    return [(0.0, 0.0), (reach, 0.0), (reach, reach), (0.0, reach)], hole


def tent(rng, n, reach, apart=None):
    """A square about a millimetre across at `reach` with a tent of n corners on its top side,
    each a share of the tolerance to a few apart, its height hundreds of tolerances."""
    tol = float(SHARE) * reach
    apart = (apart or rng.choice((0.5, 0.9, 3.0))) * tol
    x0, y0, side = reach - 1e-3, reach - 1e-3 + rng.random() * 1e-4, 1e-3 * 0.9
    half = n // 2
    run = apart / math.sqrt(2)
    start = x0 + side / 2 - half * run
    top = [(start + k * run, y0 + side + k * run) for k in range(half)] + \
          [(start + (half + k) * run, y0 + side + (half - k) * run) for k in range(half + 1)]
    outline = [(x0, y0), (x0 + side, y0), (x0 + side, y0 + side)] + top[::-1] + [(x0, y0 + side)]
    return outline, None


def arc_bump(rng, n, reach):
    """A plate at `reach` with a half-disc of n corners a few hundred tolerances across on its top side."""
    tol = float(SHARE) * reach
    radius = rng.choice((40, 200, 1500)) * tol
    x0, y0, side = reach * 0.5, reach * 0.5 + rng.random(), radius * 8
    cx = x0 + side / 2
    arc = [(cx + radius * math.cos(math.pi * k / n), y0 + side + radius * math.sin(math.pi * k / n)) for k in range(n + 1)]
    return [(x0, y0), (x0 + side, y0), (x0 + side, y0 + side)] + arc + [(x0, y0 + side)], None


class FineFeaturesKeepTheirShape(support.HandleAccounting):
    """A hole, bump or arc sampled by 256 to 4,096 corners, each closer than the tolerance to
    its neighbour or a few tolerances apart, beside coordinates reaching 1e6 to 1e9: the cap
    keeps only corners as given, its outline round the feature spans the feature's box to
    within the tolerance and encloses its exact area to within the tolerance times its
    perimeter; the solid is closed."""

    def test_finely_sampled_features(self):
        rng = random.Random(72)
        # a hole a millimetre across at 1e6 on a plate reaching 1e9; a tent of 2,000 corners half
        # a tolerance or 0.9 of one apart on a millimetre square at 1e6
        cases = [("a 1 mm hole at 1e6", n, 1e9, round_hole(rng, n, 1e9, 1e-3, (1e6 + 0.5, 1e6 + 0.5))) for n in (256, 1024, 4096)]
        cases += [("a tent %s tolerances apart" % apart, 2000, 1e6, tent(rng, 2000, 1e6, apart)) for apart in (0.5, 0.9)]
        for family, make in (("round hole", round_hole), ("tent", tent), ("arc", arc_bump)):
            for n in (256, 1024, 4096):
                reach = rng.choice((1e6, 1e7, 1e8, 1e9))
                cases.append((family, n, reach, make(rng, n, reach)))
        for family, n, reach, (outline, hole) in cases:
            loops = [outline] + ([hole] if hole else [])
            feature = hole or outline
            tol = tolerance(loops)
            with self.subTest(family, corners=n, reach=reach):
                profile = p.ArbitraryProfile(line(outline))
                if hole:
                    profile.holes.append(line(hole))
                triangles = triangles_of(e.LinearExtrusion(profile, 1.0).to_mesh())
                # corners kept are more than the tolerance apart: none within half of it
                self.assertEqual(flaws(triangles, near=float(SHARE) / 2), [])
                edges = cap_outline(triangles, 1.0)
                xs, ys = [pt[0] for pt in feature], [pt[1] for pt in feature]
                box = (min(xs), min(ys), max(xs), max(ys))
                near = [(a, b) for a, b in edges
                        if all(box[0] - 1e3 * float(tol) <= q[0] <= box[2] + 1e3 * float(tol) and
                               box[1] - 1e3 * float(tol) <= q[1] <= box[3] + 1e3 * float(tol) for q in (a, b))]
                if hole:
                    self.assertTrue(near, "the hole is gone")
                given = set(pt for loop in loops for pt in loop)
                self.assertEqual([a for a, _ in near if a not in given][:3], [], "corners not as given")
                kept = [a for a, _ in near]
                # the feature's box to within the tolerance (a corner moves by it along each axis)
                for got, want in zip((min(q[0] for q in kept), min(q[1] for q in kept), max(q[0] for q in kept),
                                      max(q[1] for q in kept)), box):
                    self.assertLessEqual(abs(Fraction(got) - Fraction(want)), tol, "the box round the feature")
                want = exact_area([feature])
                slack = 2 * tol * Fraction(perimeter(feature))
                self.assertLessEqual(abs(edges_area(near) - want), slack, "the area round the feature")


def folded_band(depth, offset):
    """The centre line of an open band 0.6 thick turning 120 degrees, its last side stopping
    `depth` short of the inner mitre (negative: past it), moved by `offset` along x and y."""
    half, turn = 0.3, 2 * math.pi / 3
    length = half * math.tan(turn / 2) - depth
    corner = (offset + 2.0, offset + 1.0)
    end = (corner[0] + length * math.cos(turn), corner[1] + length * math.sin(turn))
    return [(offset + 0.0, offset + 1.0), corner, end]


class BandsFoldByTheToleranceOfATouch(support.HandleAccounting):
    """A band that folds by more than the tolerance of a touch is refused wherever it lies (at
    offsets 0 to 1e8); one that does not fold is taken, its cap the band's area."""

    def test_folds_at_every_offset(self):
        overlap = "not loops that overlap, or wind the wrong way round,"
        for offset in (0.0, 1e3, 1e6, 1e8):
            tol = float(SHARE) * max(offset + 3.0, 1.0)
            rows = [("open, folded by %s" % label, depth, False) for label, depth in
                    (("16 tolerances", 16 * tol), ("a thousand tolerances", 1e3 * tol), ("1e-3", 1e-3), ("0.05", 0.05))]
            rows += [("open, short of folding", -0.05, True), ("open, 16 tolerances short of folding", -16 * tol, True)]
            for label, depth, taken in rows:
                with self.subTest(label, offset=offset):
                    solid = e.LinearExtrusion(p.CenterLineProfile(line(folded_band(depth, offset)), 0.6), 1.0)
                    if taken:
                        self.assertEqual(flaws(triangles_of(solid.to_mesh()), near=float(SHARE) / 2), [])
                    else:
                        with self.assertRaises(RuntimeError) as caught:
                            solid.to_mesh()
                        self.assertIn(overlap, str(caught.exception))
            for label, thickness, taken in (("a ring banded past its centre", 1.99, False), ("a ring banded short of it", 1.9, True)):
                with self.subTest(label, offset=offset):
                    ring = e.TransformedCurve(e.Circle(1.0), u.Matrix4.translate(offset, offset, 0.0)) if offset else e.Circle(1.0)
                    solid = e.LinearExtrusion(p.CenterLineProfile(ring, thickness), 1.0)
                    if taken:
                        triangles = triangles_of(solid.to_mesh())
                        self.assertEqual(flaws(triangles), [])
                        # the band between the 24-gons the centre line's sides are offset to
                        apothem = math.cos(math.pi / 24)
                        band = 24 * math.tan(math.pi / 24) * ((apothem + thickness / 2) ** 2 - (apothem - thickness / 2) ** 2)
                        cap = [t for t in triangles if all(pt[2] == 1.0 for pt in t)]
                        area = sum(abs(float(exact_area([[pt[:2] for pt in t]]))) for t in cap)
                        self.assertAlmostEqual(area, band, delta=1e-9 * band + 1e3 * tol)
                    else:
                        with self.assertRaises(RuntimeError) as caught:
                            solid.to_mesh()
                        self.assertIn(overlap, str(caught.exception))


class TangentHolesLeaveNoSliver(support.HandleAccounting):
    """A flange of holes tangent to its rim and to each other (the holes' corners on the rim's
    and on one another's), as drawn and turned and moved by seeded amounts: every cap triangle
    stands more than the tolerance of a touch above its longest side, checked exactly, and the
    solid is closed."""

    def test_flanges_of_tangent_holes(self):
        rng = random.Random(724)
        cases = [(holes, rim, 0.0, 0.0) for holes in (3, 4, 6, 8, 12) for rim in (50.0, 3.0e4)]
        cases += [(rng.choice((3, 4, 6, 8, 12)), rng.choice((1.0, 50.0, 3.0e4)), rng.random() * 2 * math.pi, rng.choice((10.0, 1e3)))
                  for _ in range(8)]
        for holes, rim, angle, away in cases:
            s = math.sin(math.pi / holes)
            r = rim * s / (1 + s)
            move = u.Matrix4.rotate_from_euler(0.0, 0.0, angle).concatenate(u.Matrix4.translate(away * rim, 0.7 * away * rim, 0.0))
            profile = p.ArbitraryProfile(e.TransformedCurve(e.Circle(rim), move))
            for j in range(holes):
                profile.holes.append(e.TransformedCurve(e.Circle(r), u.Matrix4.translate(rim - r, 0.0, 0.0).concatenate(
                    u.Matrix4.rotate_from_euler(0.0, 0.0, 2 * math.pi * j / holes)).concatenate(move)))
            with self.subTest(holes=holes, rim=rim, angle=angle, away=away):
                triangles = triangles_of(e.LinearExtrusion(profile, 8.0).to_mesh())
                self.assertEqual(flaws(triangles), [])
                caps = [t for t in triangles if all(pt[2] == t[0][2] for pt in t)]
                tol = SHARE * Fraction(max(abs(c) for t in caps for pt in t for c in pt[:2]))
                thin = []
                for t in caps:
                    (ax, ay), (bx, by), (cx, cy) = ((Fraction(pt[0]), Fraction(pt[1])) for pt in t)
                    twice = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
                    longest = max((bx - ax) ** 2 + (by - ay) ** 2, (cx - bx) ** 2 + (cy - by) ** 2, (ax - cx) ** 2 + (ay - cy) ** 2)
                    # the height over the longest side, squared: twice the area over that side
                    if twice * twice <= tol * tol * longest:
                        thin.append(t)
                self.assertEqual(thin[:3], [])


# in font units: a box, and a smaller one inside it
INNER_BOX = [(((128, 128), (384, 128), (384, 384), (128, 384)), True)]


class GlyphsInsideOthers(support.HandleAccounting):
    """A glyph drawn inside another is refused as an overlap, naming a point where the two
    meet, whatever glyphs come before them."""

    def test_refused_as_an_overlap_after_any_glyphs(self):
        for label, content in (("the pair alone", "BC"), ("after a glyph", "ABC"), ("after a line of glyphs", "AAAABC")):
            glyphs = {"A": (640, LOW_BOX), "B": (0, LOW_BOX), "C": (512, INNER_BOX)}
            for size in (0.25, 1.0, 8.0):
                text, placed = glyph_text(content, glyphs, size)
                reach = max(abs(float(c)) for glyph in placed for loop in glyph for pt in loop for c in pt)
                for kind, solid in (("extruded", e.LinearExtrusion(text, 1.0)), ("revolved", made_revolution(text)),
                                    ("mirrored", e.LinearExtrusion(p.MirroredProfile(text), 1.0))):
                    with self.subTest(label, font_size=size, solid=kind):
                        with self.assertRaises(RuntimeError) as caught:
                            solid.to_mesh()
                        found = REFUSED_AT.match(str(caught.exception))
                        self.assertIsNotNone(found, str(caught.exception))
                        self.assertEqual(found.group(1), "loops that overlap, or wind the wrong way round,", str(caught.exception))
                        at = (float(found.group(2)) * (-1 if kind == "mirrored" else 1), float(found.group(3)))
                        self.assertTrue(where_loops_meet(at, [loop for glyph in placed[-2:] for loop in glyph], reach),
                                        str(caught.exception))
                del text, solid


def gathering(rng, reach):
    """A plate reaching `reach` and two holes tens of tolerances across near a point of it: B, a
    box whose top may lean by a few tolerances, and A above it, its lower side a row of corners
    a fraction of a tolerance to two above B's top (its ends above B's corners), so that putting
    one of them on B's top brings the next within the tolerance of a piece of it."""
    tol = float(SHARE) * reach
    x0, y0 = (rng.uniform(0.2, 0.8) * reach for _ in range(2))

    def at(x, y):
        return (x0 + x * tol, y0 + y * tol)
    lean = rng.uniform(-2.0, 2.0)
    width = rng.choice((10.0, 30.0))
    b = [at(0, 0), at(0, -20), at(width, -20), at(width, lean)]
    xs = sorted(rng.uniform(0.5, width - 0.5) for _ in range(rng.randint(2, 7)))
    low = [at(x, lean * x / width + rng.uniform(-0.3, 1.8)) for x in xs]
    a = low + [at(width, lean + rng.uniform(0.3, 0.99)), at(width, 20), at(0, 20), at(0, rng.uniform(0.3, 0.99))]
    return [(0.0, 0.0), (reach, 0.0), (reach, reach), (0.0, reach)], [b[::-1] if loop_sign(b) > 0 else b, a[::-1] if loop_sign(a) > 0 else a]


def loop_sign(loop):
    return sum(Fraction(p[0]) * Fraction(q[1]) - Fraction(q[0]) * Fraction(p[1]) for p, q in zip(loop, loop[1:] + loop[:1]))


def near_sides(mesh, tol):
    """The corners of the solid's lower cap within the tolerance of a side of its loops (the
    lower edge of a side quad) that they are not an end of, as (corner, side) pairs, exactly
    (a share of a millionth of the tolerance left to the rounding of the split's distances)."""
    points = [(v.x, v.y, v.z) for v in mesh.control_points]
    low = min(pt[2] for pt in points)
    corners = sorted({pt[:2] for pt in points if pt[2] == low})
    sides = []
    for polygon in mesh.polygons:
        polygon = list(polygon)
        if len(polygon) == 4:
            ends = [k for k in range(4) if points[polygon[k]][2] == low and points[polygon[(k + 1) % 4]][2] == low]
            sides += [(points[polygon[k]][:2], points[polygon[(k + 1) % 4]][:2]) for k in ends]
    reach = (tol * tol) * (1 - Fraction(1, 10 ** 6))
    found = []
    for a, b in sides:
        (ax, ay), (bx, by) = (Fraction(a[0]), Fraction(a[1])), (Fraction(b[0]), Fraction(b[1]))
        dx, dy = bx - ax, by - ay
        length = dx * dx + dy * dy
        lo, hi = (min(a[0], b[0]) - 2 * float(tol), max(a[0], b[0]) + 2 * float(tol))
        for q in corners:
            if q in (a, b) or not lo <= q[0] <= hi:
                continue
            qx, qy = Fraction(q[0]), Fraction(q[1])
            t = ((qx - ax) * dx + (qy - ay) * dy) / length
            t = min(max(t, Fraction(0)), Fraction(1))
            ex, ey = qx - ax - t * dx, qy - ay - t * dy
            if ex * ex + ey * ey <= reach:
                found.append((q, a, b))
    return corners, found


class SplitsUntilNoCornerNearASide(support.HandleAccounting):
    """A corner within the tolerance of a side is put on it, and so is one that putting
    another on the side brought within the tolerance of a piece of it, round after round: in
    the cap, no corner lies within the tolerance of a side of the loops it is not an end of,
    every corner is one given, no
    cap triangle stands less than the tolerance above its longest side where that side is one
    of the loops', the cap covers the region to within what moving corners by the tolerance
    adds or takes, and the solid is closed. Checked exactly, the tolerance a share of the
    plate's reach from 1 to 1e9."""

    def check(self, outline, holes):
        loops = [outline] + holes
        tol = tolerance(loops)
        mesh = e.LinearExtrusion(test_caps.plate(outline, holes), 1.0).to_mesh()
        corners, near = near_sides(mesh, tol)
        given = {pt for loop in loops for pt in loop}
        found = [("near a side",) + f for f in near[:3]]
        found += [("not given", q) for q in corners if q not in given][:3]
        triangles = triangles_of(mesh)
        found += list(flaws(triangles, near=float(SHARE) / 2))
        # a corner moves by the tolerance at most along each axis; one gone (a spike of no
        # area the gathering left) took none of the region with it
        cap = [[pt[:2] for pt in t] for t in triangles if t[0][2] == t[1][2] == t[2][2] == 0.0]
        covered = -sum(exact_area([t]) for t in cap)
        slack = 2 * tol * Fraction(sum(perimeter(loop) for loop in loops))
        if abs(covered - exact_area(loops)) > slack:
            found.append(("covers", float(covered), float(exact_area(loops))))
        sides = set()
        for polygon in mesh.polygons:
            pts = [mesh.control_points[i] for i in polygon]
            if len(pts) == 4:
                sides.update(frozenset(((p.x, p.y), (q.x, q.y))) for p, q in zip(pts, pts[1:] + pts[:1]) if p.z == q.z)
        for t in triangles:
            if not t[0][2] == t[1][2] == t[2][2]:
                continue
            (ax, ay), (bx, by), (cx, cy) = ((Fraction(pt[0]), Fraction(pt[1])) for pt in t)
            twice = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
            lengths = [((bx - ax) ** 2 + (by - ay) ** 2, 0), ((cx - bx) ** 2 + (cy - by) ** 2, 1), ((ax - cx) ** 2 + (ay - cy) ** 2, 2)]
            longest, k = max(lengths)
            if twice * twice <= tol * tol * longest and frozenset((t[k][:2], t[(k + 1) % 3][:2])) in sides:
                found.append(("a sliver against a side", t))
        del mesh
        return found[:5]

    def test_the_corner_a_split_brings_near_a_piece(self):
        T = 2.0 ** -46

        def at(x, y):
            return (0.37 + x * T, 0.61 + y * T)
        outline = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
        b = [at(0, 0), at(0, -20), at(10, -20), at(10, 0)][::-1]
        a = [at(4, 0.9), at(6, 1.02), at(10, 0.95), at(10, 20), at(0, 20), at(0, 0.95)][::-1]
        self.assertEqual(self.check(outline, [b, a]), [])
        # no cap triangle thinner than the tolerance at all: (6, 1.02) (4, 0.9) (10, 0) was 0.42 of it high
        triangles = triangles_of(e.LinearExtrusion(test_caps.plate(outline, [b, a]), 1.0).to_mesh())
        tol = Fraction(T)
        for t in triangles:
            if t[0][2] == t[1][2] == t[2][2]:
                (ax, ay), (bx, by), (cx, cy) = ((Fraction(pt[0]), Fraction(pt[1])) for pt in t)
                twice = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
                longest = max((bx - ax) ** 2 + (by - ay) ** 2, (cx - bx) ** 2 + (cy - by) ** 2, (ax - cx) ** 2 + (ay - cy) ** 2)
                self.assertGreater(twice * twice, tol * tol * longest, [((pt[0] - 0.37) / T, (pt[1] - 0.61) / T) for pt in t])

    def test_a_row_each_corner_of_which_the_one_before_brings_near(self):
        # above B's top, 100 tolerances wide, from (40, 0.9): each of 12 corners 0.8 tolerances
        # above the piece from the one before it to B's corner (100, 0), so that each split
        # brings the next within reach, the last two 0.6 of a tolerance apart
        T = 2.0 ** -46

        def at(x, y):
            return (0.37 + x * T, 0.61 + y * T)
        row = [(40.0, 0.9)]
        for _ in range(12):
            (x, h), nx = row[-1], row[-1][0] + (100 - row[-1][0]) / 4
            row.append((nx, h * (100 - nx) / (100 - x) + 0.8))
        outline = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
        b = [at(0, 0), at(0, -20), at(100, -20), at(100, 0)][::-1]
        a = ([at(x, y) for x, y in row] + [at(100, 0.95), at(100, 20), at(0, 20), at(0, 0.95)])[::-1]
        self.assertEqual(self.check(outline, [b, a]), [])

    def test_seeded_gatherings(self):
        rng = random.Random(784)
        for k in range(120):
            reach = rng.choice((1.0, 1e3, 1e6, 1e9))
            outline, holes = gathering(rng, reach)
            with self.subTest(k=k, reach=reach):
                self.assertEqual(self.check(outline, holes), [])


if __name__ == "__main__":
    unittest.main()
