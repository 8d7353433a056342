"""Features finer than a few tolerances of a touch apart but larger than it, far from the
origin: a finely sampled hole, bump or arc keeps its shape to within the tolerance (corners
are moved onto others only within it of where they were given), a band folds or not by the
same tolerance wherever it lies, a cap of tangent holes has no sliver, a cut leaves no sliver
that one turn removes, and glyphs inside others are refused as an overlap whatever glyphs come
before them. Judged in exact arithmetic."""
import math
import random
import unittest
from fractions import Fraction

import support
import caps_support
from caps_support import LOW_BOX, REFUSED_AT, exact_area, flaws, glyph_text, made_revolution, triangles_of, where_loops_meet

orbyte = e = p = u = None

# the tolerance of a touch as a share of the loops' reach
SHARE = Fraction(1, 2 ** 46)


def setUpModule():
    global orbyte, e, p, u
    orbyte = support.joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities
    # its glyph layout reads the module's own
    caps_support.set_up()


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


# ---- slivers one turn removes

def twice(a, b, c):
    """Twice the signed area of the triangle (exact points)."""
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])


def thin_side(t, tol):
    """The side (from corner s) of the triangle t (exact points) its third corner lies within
    tol of, its longest; -1 for a triangle not that thin, or one whose third corner lies within
    tol of an end of that side along each axis (a speck, which no turn thickens)."""
    lengths = [(b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2 for a, b in zip(t, t[1:] + t[:1])]
    s = lengths.index(max(lengths))
    a, b, c = t[s], t[(s + 1) % 3], t[(s + 2) % 3]
    if any(abs(c[0] - q[0]) <= tol and abs(c[1] - q[1]) <= tol for q in (a, b)):
        return -1
    w = twice(a, b, c)
    return s if w * w <= tol * tol * lengths[s] else -1


def turnable(triangles, tol):
    """The slivers among the triangles (exact points, counterclockwise) that one turn with the
    triangle across their longest side removes: both triangles it makes wind counterclockwise
    and neither is a sliver."""
    across = {}
    for k, t in enumerate(triangles):
        for a, b in zip(t, t[1:] + t[:1]):
            across[(a, b)] = k
    found = []
    for t in triangles:
        s = thin_side(t, tol)
        if s < 0:
            continue
        a, b, c = t[s], t[(s + 1) % 3], t[(s + 2) % 3]
        j = across.get((b, a))
        if j is None:
            continue
        d = [q for q in triangles[j] if q != a and q != b][0]
        if all(twice(*n) > 0 and thin_side(n, tol) < 0 for n in ((a, d, c), (d, b, c))):
            found.append(t)
    return found


def cut_flaws(triangles, loop, tol):
    """What keeps the triangles (exact points) from a cut of the polygon `loop` (exact points,
    counterclockwise) with no sliver one turn removes: a triangle of no area or facing the other
    way, a polygon side not the side of one, the areas not adding up to the polygon's (they
    would, were some to overlap, only with some facing the other way), a sliver left."""
    found = [("no area" if twice(*t) == 0 else "facing the other way", t) for t in triangles if twice(*t) <= 0]
    sides = set((a, b) for t in triangles for a, b in zip(t, t[1:] + t[:1]))
    found += [("a side of no triangle", side) for side in zip(loop, loop[1:] + loop[:1]) if side not in sides]
    total, area = sum(twice(*t) for t in triangles), sum(twice((0, 0), a, b) for a, b in zip(loop, loop[1:] + loop[:1]))
    if total != area:
        found.append(("twice the area", total, area))
    found += [("a sliver one turn removes", t) for t in turnable(triangles, tol)]
    return found[:4]


def flat_run(rng):
    """A polygon of 4 to 40 corners a share of the tolerance to a few off one line (jittered, or
    on an arc bulging that far), and one or two corners far above it, 1 to 1e3 long at 0 to 1e6."""
    n, length, at = rng.randint(3, 38), rng.choice((1.0, 30.0, 1e3)), rng.choice((0.0, 1e3, 1e6))
    off = rng.choice((0.3, 0.7, 2.0, 3.0)) * float(SHARE) * (at + length)
    arc = rng.random() < 0.5
    run = [(at + length * k / n, at + (-off * math.sin(math.pi * k / n) if arc else rng.uniform(-off, off) if 0 < k < n else 0.0))
           for k in range(n + 1)]
    if rng.random() < 0.5:
        return run + [(at + length * rng.uniform(0.2, 0.8), at + length * rng.uniform(0.05, 0.5))]
    return run + [(at + length * 0.8, at + length * 0.3), (at + length * 0.2, at + length * 0.3)]


def tipped_holes(rng):
    """A right triangle 3 or 30 on a side at 0 to 1e6 with 3 to 40 triangular holes along its
    long side, each hole's tip half a tolerance to three inside that side; as its corners are
    given: the outline and the holes."""
    at, size, count = rng.choice((0.0, 1e3, 1e6)), rng.choice((3.0, 30.0)), rng.randint(3, 40)
    inside = rng.choice((0.5, 2.0, 3.0)) * float(SHARE) * (at + size) / math.sqrt(2)
    step = size / (count + 1)
    holes = [[(at + x - inside, at + size - x - inside), (at + x - 0.4 * step, at + size - x - 0.4 * step),
              (at + x, at + size - x - 0.4 * step)] for x in (step * (i + 0.8) for i in range(count))]
    return [(at, at), (at + size, at), (at, at + size)], holes


def tip_row_of_issue():
    """100 holes whose tips lie 2 tolerances inside the long side of a triangle 30 on a side at 1e6."""
    o, d = 1e6, 3e-8 / math.sqrt(2)
    holes = [[(o + x - d, o + y - d), (o + x - 0.1, o + y - 0.1), (o + x, o + y - 0.1)]
             for x, y in ((0.3 * i + 0.1, 30 - 0.3 * i - 0.1) for i in range(100))]
    return [(o, o), (o + 30, o), (o, o + 30)], holes


def cap_cut_flaws(mesh, outline, holes):
    """What keeps the two caps of the open sweep's mesh (its last two polygons, the first at the
    profile's own coordinates) from cuts with no sliver one turn removes, each triangle judged
    where its corners lie in the profile (the far cap's corners are the near one's, in the
    reverse order): no area there, a sliver one turn removes there (by the tolerance of the cap
    as it lies in space, the one the cut has), facing against the cap in space; the triangles'
    area off the profile's by more than its perimeter times the tolerance."""
    points = [(Fraction(c.x), Fraction(c.y), Fraction(c.z)) for c in mesh.control_points]
    polygons = [list(polygon) for polygon in mesh.polygons]
    near, far = polygons[-2], polygons[-1]
    where = {}
    for k, c in enumerate(near):
        where[c] = where[far[len(far) - 1 - k]] = points[c][:2]
    loops = [outline] + holes
    given = abs(exact_area([outline])) - sum(abs(exact_area([hole])) for hole in holes)
    slack = tolerance(loops) * Fraction(sum(perimeter(loop) for loop in loops))
    found = []
    for label, cap in (("near", near), ("far", far)):
        one = e.Mesh("cap")
        one.control_points.extend(mesh.control_points)
        one.create_polygon(cap)
        cut = [list(t) for t in one.triangulate().polygons]
        del one
        normal = [Fraction(0)] * 3
        for a, b in zip(cap, cap[1:] + cap[:1]):
            (ax, ay, az), (bx, by, bz) = points[a], points[b]
            normal = [normal[0] + (ay - by) * (az + bz), normal[1] + (az - bz) * (ax + bx), normal[2] + (ax - bx) * (ay + by)]
        for t in cut:
            (ax, ay, az), (bx, by, bz), (cx, cy, cz) = (points[i] for i in t)
            u1, u2, u3, w1, w2, w3 = bx - ax, by - ay, bz - az, cx - ax, cy - ay, cz - az
            if (u2 * w3 - u3 * w2) * normal[0] + (u3 * w1 - u1 * w3) * normal[1] + (u1 * w2 - u2 * w1) * normal[2] <= 0:
                found.append((label, "facing against the cap", t))
        # the profile's way round: the near cap is turned over when the sweep runs against it
        turned = sum(twice((0, 0), where[a], where[b]) for a, b in zip(cap, cap[1:] + cap[:1])) < 0
        triangles = [[where[i] for i in (t[::-1] if turned else t)] for t in cut]
        found += [(label, "no area in the profile", t) for t in triangles if twice(*t) <= 0]
        tol = SHARE * max(abs(x) for c in cap for x in points[c])
        found += [(label, "a sliver one turn removes", t) for t in turnable(triangles, tol)]
        area = sum(twice(*t) for t in triangles) / 2
        if abs(area - given) > slack:
            found.append((label, "area", float(area), float(given)))
    return found[:4]


def carried(kind, rng, outline, holes):
    """The profile of the outline and holes swept: revolved, extruded with a twist, or extruded
    along a leaning direction, each by seeded amounts."""
    profile = p.ArbitraryProfile(line(outline))
    for hole in holes:
        profile.holes.append(line(hole))
    at, size = outline[0][0], outline[1][0] - outline[0][0]
    if kind == "revolved":
        solid = made_revolution(profile, rng.uniform(0.3, 3.0))
        solid.origin = u.Vector3(at - size / 2, 0.0, 0.0)
        return solid
    solid = e.LinearExtrusion(profile, rng.uniform(1.0, 10.0))
    if kind == "twisted":
        solid.twist, solid.slices = rng.uniform(0.3, 3.0), 4
        solid.twist_offset = u.Vector3(at + size / 3, at + size / 3, 0.0)
    else:
        solid.direction = u.Vector3(rng.uniform(-1, 1), rng.uniform(-1, 1), 1.0)
    return solid


class CutsLeaveNoSliverOneTurnRemoves(support.HandleAccounting):
    """Polygons and caps whose corners lie a share of the tolerance to a few off one line: every
    triangle of their cut, checked exactly where its corners were given, faces the polygon's way
    and has area, the areas add up to the polygon's, and no triangle is a sliver (its third
    corner within the tolerance of its longest side) that one turn with the triangle across that
    side removes: where a turn is refused, a later turn beside it may allow it."""

    def check_polygon(self, points, start=0):
        n = len(points)
        order = [(k + start) % n for k in range(n)]
        exact = [(Fraction(x), Fraction(y)) for x, y in points]
        tol = tolerance([points])
        mesh = e.Mesh("polygon")
        mesh.control_points.extend([u.Vector4(x, y, 0.0, 1.0) for x, y in points])
        mesh.create_polygon(order)
        for how, cut in (("triangulate", mesh.triangulate().polygons), ("PolygonModifier", e.PolygonModifier.triangulate(mesh).polygons),
                         ("PolygonModifier of points", e.PolygonModifier.triangulate([u.Vector4(x, y, 0.0, 1.0) for x, y in points], [order]))):
            triangles = [[exact[i] for i in t] for t in cut]
            self.assertEqual(len(triangles), n - 2, how)
            self.assertEqual(cut_flaws(triangles, [exact[i] for i in order], tol), [], how)
        del mesh

    def test_the_polygons_slivers_were_left_in(self):
        arc = [(k / 29, -6e-15 * math.sin(math.pi * k / 29)) for k in range(30)] + [(0.5, 0.3)]
        cases = [
            # (0, 1, 2) 0.65 tolerances high, its turn with (7, 0, 2) refused until (2, 7, 3) turns
            ("a run whose sliver's turn is refused at first",
             [(0.0, 0.6e-15), (1 / 6, -6.1e-15), (1 / 3, 5.7e-15), (0.5, 12.6e-15), (2 / 3, 2.7e-15), (5 / 6, -6.0e-15),
              (1.0, 6.7e-15), (0.5, 0.3)]),
            # convex: a fan from its first corner is three slivers, one from its apex none
            ("a convex polygon with a flat side of five corners",
             [(0.0, 0.0), (0.25, -0.5e-14), (0.5, -0.6e-14), (0.75, -0.5e-14), (1.0, 0.0), (0.5, 0.3)]),
            ("a flat convex arc of 30 corners and its apex", arc),
            ("the arc at 1e6", [(x * 1e3 + 1e6, y * 1e9 + 1e6) for x, y in arc]),
        ]
        for label, points in cases:
            for start in range(len(points)):
                with self.subTest(label, start=start):
                    self.check_polygon(points, start)

    def test_seeded_runs_off_one_line(self):
        rng = random.Random(781)
        for case in range(240):
            points = flat_run(rng)
            for start in (0, rng.randrange(len(points))):
                with self.subTest(case=case, corners=len(points), start=start):
                    self.check_polygon(points, start)

    def test_caps_of_holes_by_a_side_carried_into_space(self):
        # judged in the profile, where three tips lie on one line exactly: carried into space
        # they pass the exact turn by rounding, and a turn to them would give a cap triangle of
        # no area, facing against the cap
        rng = random.Random(782)
        outline, holes = tip_row_of_issue()
        cases = [("the 100 tips revolved by 1.5", outline, holes, None)]
        cases += [("seeded, %s" % kind, ) + tipped_holes(rng) + (kind,) for kind in ("revolved", "twisted", "leaning") * 12]
        for label, outline, holes, kind in cases:
            with self.subTest(label, corners=3 * len(holes) + 3, at=outline[0][0]):
                if kind is None:
                    solid = carried("revolved", rng, outline, holes)
                    solid.angle_end = 1.5
                else:
                    solid = carried(kind, rng, outline, holes)
                self.assertEqual(cap_cut_flaws(solid.to_mesh(), outline, holes), [])
                del solid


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


def within(q, a, b, tol):
    """Whether the point q lies within tol of the segment from a to b, exactly (a share of a
    millionth of the tolerance left to the rounding of the split's distances)."""
    (ax, ay), (bx, by), (qx, qy) = ((Fraction(pt[0]), Fraction(pt[1])) for pt in (a, b, q))
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = ((qx - ax) * dx + (qy - ay) * dy) / length if length else Fraction(0)
    t = min(max(t, Fraction(0)), Fraction(1))
    ex, ey = qx - ax - t * dx, qy - ay - t * dy
    return ex * ex + ey * ey <= (tol * tol) * (1 - Fraction(1, 10 ** 6))


def given_sides(side, loops, tol):
    """The sides of the loops as given that the side (two corners) may be a piece of: both its
    ends within the tolerance of them, and the tolerance along each axis more (a corner put on
    a side may then be gathered onto another, which moves it by up to that)."""
    reach = tol * Fraction(24143, 10000)
    return [(a, b) for loop in loops for a, b in zip(loop, loop[1:] + loop[:1]) if within(side[0], a, b, reach) and within(side[1], a, b, reach)]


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


class SplitsBoundedByTheSidesAsGiven(support.HandleAccounting):
    """A corner within the tolerance of a side is put on it, and so is one that putting
    another on the side brought within the tolerance of a piece of it, where it lies within
    the tolerance of the side as given too, round after round: every side of the cap lies
    within the tolerance of a side given; no corner lies within the tolerance of a side of the
    cap it is not an end of and of the side given that one is a piece of; every corner is one
    given, no cap triangle stands less than the tolerance above its longest side where that
    side is one of the loops' and its third corner within the tolerance of that side as given,
    the cap covers the region to within what moving corners by the tolerance adds or takes, and
    the solid is closed. Checked exactly, the tolerance a share of the plate's reach from 1 to 1e9."""

    def check(self, outline, holes):
        loops = [outline] + holes
        tol = tolerance(loops)
        mesh = e.LinearExtrusion(caps_support.plate(outline, holes), 1.0).to_mesh()
        corners, near = near_sides(mesh, tol)
        given = {pt for loop in loops for pt in loop}
        pieces = {}

        def pieces_of(a, b):
            if (a, b) not in pieces:
                pieces[(a, b)] = given_sides((a, b), loops, tol)
            return pieces[(a, b)]
        def close(q, r):
            return all(abs(Fraction(x) - Fraction(y)) <= tol for x, y in zip(q, r))

        def off_ends(q, *ends):
            return not any(close(q, r) for r in ends)
        # near a side of the cap and inside the side given it is a piece of, away from their ends (where it is gathered)
        found = [("near a side",) + f for f in near
                 if any(within(f[0], g, h, tol) and off_ends(f[0], g, h, f[1], f[2]) for g, h in pieces_of(f[1], f[2]))][:3]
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
        found += [("a side off those given", tuple(side)) for side in sides if not pieces_of(*sorted(side))][:3]
        for t in triangles:
            if not t[0][2] == t[1][2] == t[2][2]:
                continue
            (ax, ay), (bx, by), (cx, cy) = ((Fraction(pt[0]), Fraction(pt[1])) for pt in t)
            twice = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
            lengths = [((bx - ax) ** 2 + (by - ay) ** 2, 0), ((cx - bx) ** 2 + (cy - by) ** 2, 1), ((ax - cx) ** 2 + (ay - cy) ** 2, 2)]
            longest, k = max(lengths)
            side = (t[k][:2], t[(k + 1) % 3][:2])
            if twice * twice <= tol * tol * longest and frozenset(side) in sides and \
                    any(within(t[(k + 2) % 3][:2], g, h, tol) and off_ends(t[(k + 2) % 3][:2], g, h, *side) for g, h in pieces_of(*sorted(side))):
                found.append(("a sliver against a side", t))
        del mesh
        return found[:5]

    def test_the_corner_a_split_brings_near_a_piece(self):
        T = 2.0 ** -46

        def at(x, y):
            return (0.37 + x * T, 0.61 + y * T)
        outline = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
        b = [at(0, 0), at(0, -20), at(10, -20), at(10, 0)][::-1]
        for high, on in ((0.98, True), (1.02, False)):
            # (6, high) lies 0.42 of a tolerance or less above the piece from (4, 0.9) to (10, 0);
            # it goes on B's top only where it lies within the tolerance of that side as given
            a = [at(4, 0.9), at(6, high), at(10, 0.95), at(10, 20), at(0, 20), at(0, 0.95)][::-1]
            with self.subTest(high=high):
                self.assertEqual(self.check(outline, [b, a]), [])
                mesh = e.LinearExtrusion(caps_support.plate(outline, [b, a]), 1.0).to_mesh()
                walls = [[(q.x, q.y) for q in (mesh.control_points[i] for i in polygon) if q.z == 0.0] for polygon in mesh.polygons]
                walls = {frozenset(w) for w in walls if len(w) == 2}
                # on it, the stretch from (4, 0.9) is walked both ways and has no wall; else both
                # B's piece under it and A's side over it have one
                self.assertEqual(frozenset((at(4, 0.9), at(6, high))) in walls, not on)
                self.assertEqual(frozenset((at(4, 0.9), at(10, 0))) in walls, not on)
                del mesh

    def test_a_row_each_corner_of_which_the_one_before_brings_near(self):
        # above B's top, 100 tolerances wide, from (40, 0.9): each of 12 corners 0.8 tolerances
        # above the piece from the one before it to B's corner (100, 0), so that each split
        # would bring the next within reach, the last two 0.6 of a tolerance apart, rising to
        # 3.2 tolerances above B's top as given: only the first goes on it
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
