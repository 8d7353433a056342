"""The cut of polygons into triangles, checked against Python's own arithmetic: a polygon's
triangles cover it once, every corner given again in place adding nothing; twisted solids cut
closed and their side quads facing out by every cut, and the turn every cut decides by taken
with the sign of its exact value."""
import ctypes
import math
import random
import unittest
from fractions import Fraction

import caps_support
import support
from scene_files import SQUARE, SQUARE_HOLE, bridged, cross, mesh_of, star, sub
from parametric_support import read
from caps_support import (T_OUTLINE, comb_outline, cut_of, exact_area, exact_volume, facing_flaws, flaws, line,
                          loop_area, recuts, regular, rounded, triangles_of, twice_area)

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    caps_support.set_up()
    orbyte, e, p, u = caps_support.orbyte, caps_support.e, caps_support.p, caps_support.u


def beads(count):
    """A string of squares standing on a corner, each touching the next at a corner the outline
    passes twice."""
    bottom = [(float(k), (-1.0 if k % 2 else 0.0)) for k in range(2 * count + 1)]
    points = bottom + [pt for k in range(2 * count - 1, 0, -2) for pt in ((float(k), 1.0), (float(k - 1), 0.0))]
    return points[:-1] if points[-1] == points[0] else points


def boundary_of(points, order):
    """The polygon's directed edges of some length, those walked both ways (a bridge) left out."""
    corners = [tuple(points[i]) + (0.0,) * (3 - len(points[i])) for i in order]
    edges = [(a, b) for a, b in zip(corners, corners[1:] + corners[:1]) if a != b]
    return [(a, b) for a, b in edges if edges.count((b, a)) == 0]


class PolygonsCutIntoTriangles(support.HandleAccounting):
    """`triangulate()` of one polygon, checked against its corners: the triangles cover it once,
    facing its way, each of its edges the edge of exactly one triangle and every other edge
    matched by one the other way (no edge runs through a corner), none of no area; a corner
    given again in place adds nothing and takes nothing away."""

    def check(self, points, order, area):
        triangles = cut_of(points, order)
        self.assertEqual(flaws(triangles, boundary_of(points, order)), [])
        self.assertAlmostEqual(sum(twice_area(*t)[2] for t in triangles) / 2.0, area, delta=1e-9 * area)
        self.assertAlmostEqual(sum(abs(twice_area(*t)[2]) for t in triangles) / 2.0, area, delta=1e-9 * area)
        return triangles

    def test_polygons(self):
        square_with_sides = [(0, 0), (1, 0), (2, 0), (2, 1), (2, 2), (1, 2), (0, 2), (0, 1)]
        cases = [
            # (label, points, corner order, area)
            ("a triangle with its second corner given twice", [(0, 0), (1, 0), (0, 1)], [0, 1, 1, 2], 0.5),
            ("a triangle with two control points at one place", [(0, 0), (1, 0), (1, 0), (0, 1)], [0, 1, 2, 3], 0.5),
            ("a 2 x 1 rectangle with a corner given twice", [(0, 0), (2, 0), (2, 1), (0, 1)], [0, 1, 2, 2, 3], 2.0),
            ("a 2 x 1 rectangle with its first corner given last", [(0, 0), (2, 0), (2, 1), (0, 1)], [0, 1, 2, 3, 0], 2.0),
            ("a square with a corner on each side, from a corner", square_with_sides, list(range(8)), 4.0),
            ("the same from a corner on a side", square_with_sides, list(range(1, 8)) + [0], 4.0),
            ("a T whose cap corners lie on one line", T_OUTLINE, list(range(8)), loop_area(T_OUTLINE)),
            ("a comb with its teeth on one line", comb_outline(40, 40.0, 2.0), list(range(82)),
             loop_area(comb_outline(40, 40.0, 2.0))),
            ("a square with a bridged square hole",) + bridged(SQUARE, SQUARE_HOLE, 2, 3) + (12.0,),
            ("a string of 30 beads", beads(30), list(range(len(beads(30)))), loop_area(beads(30))),
            ("a star of 200 spikes", star(200, 40.0, 1.0), list(range(400)), loop_area(star(200, 40.0, 1.0))),
        ]
        for label, points, order, area in cases:
            with self.subTest(label):
                self.check([tuple(float(x) for x in pt) for pt in points], order, area)

    def test_a_convex_polygon_is_a_fan_from_its_first_corner(self):
        octagon = regular(8, 1.0)
        for start in (0, 3):
            order = [(k + start) % 8 for k in range(8)]
            triangles = self.check(octagon, order, loop_area(octagon))
            first = octagon[start] + (0.0,)
            self.assertEqual([t[0] for t in triangles], [first] * 6)

    def test_a_polygon_that_crosses_itself_is_a_fan_of_its_winding(self):
        # no cut between its corners covers it once: the fan's triangles, counted by the way they
        # face, cover each point as often as the polygon winds round it
        rng = random.Random(7)
        jittered = [(x + rng.uniform(-3, 3), y + rng.uniform(-3, 3)) for x, y in star(300, 30.0, 10.0)]
        cases = [
            ("a bow tie", [(0.0, 0.0), (2.0, 2.0), (2.0, 0.0), (0.0, 2.0)]),
            ("a star with its corners jittered", jittered),
            ("a square that runs over its own side", [(0.0, 0.0), (2.0, 0.0), (2.0, 1.0), (1.0, 0.0), (1.0, 2.0), (0.0, 2.0)]),
        ]
        for label, points in cases:
            with self.subTest(label):
                n = len(points)
                triangles = cut_of(points, list(range(n)))
                self.assertEqual(len(triangles), n - 2)
                self.assertEqual({t[0] for t in triangles}, {points[0] + (0.0,)})
                self.assertAlmostEqual(sum(twice_area(*t)[2] for t in triangles) / 2.0, loop_area(points), delta=1e-9 * n)


    def test_a_side_that_turns_back_within_rounding_of_its_line(self):
        # a plate's cap joined to its hole by a bridge from the outline's corner (0, 2) to the
        # hole's corner a few roundings off the outline's side x = 0 below it: up that side and
        # down the bridge, the side turns back along its line (inside: a polygon crossing itself is a fan)
        for move, by in ((0.0, 0), (0.0, 1), (1e3, 1), (1e6, 4), (1e9, 16)):
            o = move
            x = rounded(o, by, 2.0) if by else 1e-16
            ring = [(o, o), (o + 2, o), (o + 2, o + 2), (o, o + 2), (x, o + 1), (o + 0.5, o + 1.5), (o + 1, o + 1),
                    (o + 0.5, o + 0.5), (x, o + 1), (o, o + 2)]
            with self.subTest(move=move, roundings=by):
                triangles = cut_of(ring, list(range(len(ring))))
                self.assertEqual(facing_flaws(triangles, 1, exact_area([ring])), [])

    def test_a_skew_polygon_keeps_every_corner(self):
        # corners that meet their neighbour only in the largest projection (a twisted side quad
        # with two corners on the axis), or in every projection: triangles covering every side
        quad = [(0.0, 0.0, 0.5), (1.8, 0.87, 0.5), (1.24, 1.57, 1.0), (0.0, 0.0, 1.0)]
        folded = [(0.0, 0.0, 0.0), (0.0, 0.0, 2.0), (0.0, 2.0, 2.0), (2.0, 2.0, 2.0), (2.0, 2.0, 0.0)]
        cases = [("a side quad of a twist round its corner, from corner %d" % k, quad, [(c + k) % 4 for c in range(4)])
                 for k in range(4)]
        cases += [("a pentagon folding a pair of neighbours in each projection", folded, list(range(5))),
                  ("the same with a corner given twice", folded, [0, 1, 2, 2, 3, 4])]
        for label, points, order in cases:
            with self.subTest(label):
                mesh = mesh_of(None, points, [order])
                triangles = triangles_of(mesh)
                cut = e.PolygonModifier.triangulate(mesh)
                positions = [(v.x, v.y, v.z) for v in cut.control_points]
                for how, found in (("triangulate", triangles), ("PolygonModifier", [[positions[i] for i in t] for t in cut.polygons])):
                    self.assertEqual(len(found), len(points) - 2, how)
                    self.assertEqual(flaws(found, boundary_of(points, order)), [], how)
                del mesh, cut

    def test_skew_polygons_face_their_normal(self):
        # folded in every projection (a side standing up), once fanned from their first corner:
        # cut in the plane across their normal, every triangle faces its way (exactly), so that
        # with every side of the polygon the side of one and every other side paired, none overlaps
        rng = random.Random(785)
        u_shape = [(0, 0, 0), (3, 0, 0), (3, 2, 0), (2, 2, 0), (2, 1, 0), (1, 1, 0), (1, 2, 0), (0, 2, 0), (0, 2, 0.5)]
        l_shape = [(0, 0, 0), (2, 0, 0), (2, 1, 0), (1, 1, 0), (1, 2, 0), (0, 2, 0), (0, 2, 0.5)]

        def comb(teeth, lifted, height):
            """A comb of the teeth along its top, the top of the tooth `lifted` standing up by
            `height` on two sides straight up from its corners."""
            points = [(0.0, 0.0, 0.0), (2.0 * teeth - 1, 0.0, 0.0)]
            for k in range(teeth - 1, -1, -1):
                top = [(2.0 * k + 1, 2.0, 0.0), (2.0 * k, 2.0, 0.0)]
                points += top if k != lifted else [top[0], top[0][:2] + (height,), top[1][:2] + (height,), top[1]]
                if k:
                    points += [(2.0 * k, 1.0, 0.0), (2.0 * k - 1, 1.0, 0.0)]
            return points

        shapes = [("a U with one side standing", u_shape), ("an L with one side standing", l_shape),
                  ("a comb lifted at one tooth", comb(4, 2, 0.7))]
        for _ in range(6):
            teeth = rng.randint(2, 9)
            shapes.append(("a seeded comb lifted at one tooth", comb(teeth, rng.randrange(teeth), rng.uniform(0.1, 3.0))))
        for label, shape in shapes:
            for move in (0.0, 1e6):
                points = [(x + move, y + move, z + move) for x, y, z in shape]
                n = len(points)
                exact = [tuple(Fraction(c) for c in pt) for pt in points]
                normal = [Fraction(0)] * 3
                for (ax, ay, az), (bx, by, bz) in zip(exact, exact[1:] + exact[:1]):
                    normal = [normal[0] + (ay - by) * (az + bz), normal[1] + (az - bz) * (ax + bx), normal[2] + (ax - bx) * (ay + by)]
                for start in range(n):
                    order = [(k + start) % n for k in range(n)]
                    with self.subTest(label, corners=n, move=move, start=start):
                        mesh = mesh_of(None, points, [order])
                        cut = [list(t) for t in mesh.triangulate().polygons]
                        self.assertEqual(len(cut), n - 2)
                        self.assertEqual(flaws([[points[i] for i in t] for t in cut], boundary_of(points, order)), [])
                        against = []
                        for t in cut:
                            a, b, c = (exact[i] for i in t)
                            v, w = [q - p for p, q in zip(a, b)], [q - p for p, q in zip(a, c)]
                            facing = [v[1] * w[2] - v[2] * w[1], v[2] * w[0] - v[0] * w[2], v[0] * w[1] - v[1] * w[0]]
                            if sum(f * g for f, g in zip(facing, normal)) <= 0:
                                against.append(t)
                        self.assertEqual(against, [])
                        del mesh

    def test_corners_past_the_range_of_their_products_give_a_fan(self):
        # a plane or turn that is no number cuts nothing wrong and fails nothing: a fan from the first corner
        shape = [(0.0, 0.0), (2.0, 0.0), (2.0, 1.0), (1.0, 1.0), (1.0, 2.0), (0.0, 2.0)]
        cases = [
            ("an L 1e200 across", [(x * 1e200, y * 1e200) for x, y in shape]),
            ("an L with a corner that is no number", shape[:3] + [(float("nan"), 1.0)] + shape[4:]),
            ("an L with an infinite corner", shape[:3] + [(float("inf"), 1.0)] + shape[4:]),
        ]
        for label, points in cases:
            with self.subTest(label):
                mesh = mesh_of(None, points, [list(range(6))])
                self.assertEqual([list(t) for t in mesh.triangulate().polygons], [[0, k, k + 1] for k in range(1, 5)])
                del mesh


# ---- twisted solids cut: side quads with corners on the twist's axis

def star_shaped(rng, spikes):
    """A seeded star-shaped loop, counterclockwise: corners at rising angles round the origin,
    each at a radius of its own."""
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(spikes))
    return [(rng.uniform(0.5, 3.0) * math.cos(a), rng.uniform(0.5, 3.0) * math.sin(a)) for a in angles]


def convex_loop(rng, corners):
    """A seeded convex loop, counterclockwise: corners at rising angles on an ellipse."""
    rx, ry = rng.uniform(1.0, 3.0), rng.uniform(1.0, 3.0)
    angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(corners))
    return [(rx * math.cos(a), ry * math.sin(a)) for a in angles]


def exact_pairing_flaws(triangles):
    """Directed edges of the triangles that are not there once with their reverse there once."""
    count = {}
    for t in triangles:
        for a, b in zip(t, t[1:] + t[:1]):
            count[(a, b)] = count.get((a, b), 0) + 1
    return [(a, b, k, count.get((b, a), 0)) for (a, b), k in count.items() if k != 1 or count.get((b, a), 0) != 1][:5]


def prismatoid_volume(points, polygons, triangles):
    """The volume of a solid between planes of z, each slice's side quads cut along the diagonal
    the triangles have, by the prismatoid rule h (A0 + 4 Am + A1) / 6, exact: A0 and A1 the
    areas of its ends, Am that of its section halfway, through the middles of its side edges
    and diagonals. None, and the quad, where the triangles have neither diagonal."""
    edges = {frozenset((a, b)) for t in triangles for a, b in zip(t, t[1:] + t[:1])}
    total = Fraction(0)

    def turn(p, q):
        return p[0] * q[1] - p[1] * q[0]
    for polygon in polygons:
        corners = [points[i][:3] for i in polygon]
        levels = sorted({pt[2] for pt in corners})
        if len(corners) != 4 or len(levels) != 2:
            continue
        # outward: along the lower end (the loop's own way round), up, back along the upper end
        k = [i for i in range(4) if corners[i][2] == corners[(i + 1) % 4][2] == levels[0]][0]
        a0, b0, b1, a1 = (corners[(k + i) % 4] for i in range(4))
        if frozenset((a0, b1)) in edges:
            d = (a0, b1)
        elif frozenset((b0, a1)) in edges:
            d = (b0, a1)
        else:
            return None, corners
        a0, b0, b1, a1 = ([Fraction(x) for x in pt[:2]] for pt in (a0, b0, b1, a1))
        d = [sum(Fraction(pt[i]) for pt in d) / 2 for i in range(2)]
        ma, mb = [(x + y) / 2 for x, y in zip(a0, a1)], [(x + y) / 2 for x, y in zip(b0, b1)]
        h = Fraction(levels[1]) - Fraction(levels[0])
        total += h / 6 * (turn(a0, b0) / 2 + turn(a1, b1) / 2 + 2 * (turn(ma, d) + turn(d, mb)))
    return total, None


class TwistedSolidsCut(support.HandleAccounting):
    """Extrusions twisted round a corner of their profile or a point on its side, cut into
    triangles by every cut the library has: every directed edge has its reverse exactly once,
    no triangle is of no area, each polygon gives two triangles fewer than its corners, and the
    volume the triangles bound is that of the solid whose twisted side quads are cut along the
    diagonals the cut chose (the prismatoid rule, exact), within what a twist may add or take
    of the profile's area times the height."""

    def check(self, loop, offset, twist, slices, height=1.0):
        solid = e.LinearExtrusion(p.ArbitraryProfile(line(*loop)), height)
        solid.twist, solid.slices = twist, slices
        solid.twist_offset = u.Vector3(offset[0], offset[1], 0.0)
        points, polygons = read(solid.to_mesh())
        found = []
        # far from the origin the plain sum of the area loses its last digits
        area, sides = exact_area([loop]), sum((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2 for a, b in zip(loop, loop[1:] + loop[:1]))
        step = twist / slices
        # h / 3 (A (2 + cos) -+ sin / 4 of the sides' squared lengths) a slice, by the rule above,
        # the sign of each side's term that of its quad's diagonal
        spread = height * (float(area) * (1 - math.cos(step)) / 3 + abs(math.sin(step)) * sides / 12)
        for how, triangles in recuts(solid):
            if len(triangles) != sum(len(polygon) - 2 for polygon in polygons):
                found.append((how, "%d triangles for %d polygons" % (len(triangles), len(polygons))))
            found += [(how, "unpaired") + f for f in exact_pairing_flaws(triangles)]
            found += [(how,) + f for f in flaws(triangles) if f[0] == "no area"]
            want, quad = prismatoid_volume(points, polygons, triangles)
            if want is None:
                found.append((how, "a quad cut along neither diagonal", quad))
                continue
            have = exact_volume(triangles)
            if have != want:
                found.append((how, "volume %r, the prismatoid's %r" % (float(have), float(want))))
            if float(abs(want - area * Fraction(height))) > spread * (1 + 1e-9) + 1e-9 * float(area):
                found.append((how, "volume %r for %r of area x height" % (float(want), float(area * Fraction(height)))))
        del solid
        return found[:5]

    def test_the_square_twisted_round_its_corner(self):
        self.assertEqual(self.check([(0.0, 0.0), (2.0, 0.0), (2.0, 2.0), (0.0, 2.0)], (0.0, 0.0), 0.9, 2), [])

    def test_seeded_shapes_twisted_round_their_corners_and_sides(self):
        rng = random.Random(72)
        square = [(x * 1.5 - 0.5, y * 1.5 + 0.25) for x, y in ((0, 0), (1, 0), (1, 1), (0, 1))]
        shapes = [("a square", square),
                  ("an L", [(0.0, 0.0), (2.0, 0.0), (2.0, 1.0), (1.0, 1.0), (1.0, 2.0), (0.0, 2.0)]),
                  ("a star-shaped loop", star_shaped(rng, 7)),
                  ("a convex loop", convex_loop(rng, 6)),
                  ("a star-shaped loop far from the origin", [(x + 1e6, y - 1e6) for x, y in star_shaped(rng, 6)])]
        for label, loop in shapes:
            self.assertGreater(loop_area(loop), 0)
            # each corner, and a point at random along each side (the L's inner corner among them)
            offsets = list(loop)
            for a, b in zip(loop, loop[1:] + loop[:1]):
                t = rng.uniform(0.1, 0.9)
                offsets.append((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])))
            for offset in offsets:
                twist = rng.choice((-1, 1)) * rng.uniform(0.3, 1.6)
                for slices in range(1, 6):
                    with self.subTest(label, offset=offset, slices=slices):
                        self.assertEqual(self.check(loop, offset, twist, slices), [])


def quad_facing_flaws(points, polygons, triangles):
    """The side quads (two corners at each of two heights) cut along a diagonal whose two
    triangles do not both face the quad's way (its normal by Newell's method), where the other
    diagonal's both do, exactly; with the quads that neither diagonal cuts so, counted."""
    edges = {frozenset((a, b)) for t in triangles for a, b in zip(t, t[1:] + t[:1])}
    found, neither = [], 0

    def out(normal, p, q, r):
        return sum(x * y for x, y in zip(cross(sub(q, p), sub(r, p)), normal)) > 0
    for polygon in polygons:
        corners = [tuple(points[i][:3]) for i in polygon]
        if len(corners) != 4 or len({pt[2] for pt in corners}) != 2:
            continue
        q = [tuple(Fraction(x) for x in pt) for pt in corners]
        normal = cross(sub(q[2], q[0]), sub(q[3], q[1]))
        good = [out(normal, q[0], q[1], q[2]) and out(normal, q[0], q[2], q[3]),
                out(normal, q[1], q[2], q[3]) and out(normal, q[1], q[3], q[0])]
        if not any(good):
            neither += 1
            continue
        used = [frozenset((corners[0], corners[2])) in edges, frozenset((corners[1], corners[3])) in edges]
        if not any(u and g for u, g in zip(used, good)):
            found.append(("cut facing in", corners, used, good))
    return found, neither


class TwistedQuadsFaceOut(support.HandleAccounting):
    """Extrusions up and down twisted by up to 3.1 radians a slice, short walls leaning far:
    every side quad that one diagonal cuts into two triangles facing its way is cut so by every
    cut the library has, exactly, and the solid stays closed."""

    def check(self, loop, offset, twist, slices, height):
        solid = e.LinearExtrusion(p.ArbitraryProfile(line(*loop)), height)
        solid.twist, solid.slices = twist, slices
        solid.twist_offset = u.Vector3(offset[0], offset[1], 0.0)
        points, polygons = read(solid.to_mesh())
        found, neither = [], 0
        for how, triangles in recuts(solid):
            flawed, neither = quad_facing_flaws(points, polygons, triangles)
            found += [(how,) + f for f in flawed]
            found += [(how, "unpaired") + f for f in exact_pairing_flaws(triangles)]
        del solid
        return found[:5], neither

    def test_seeded_twists_leaning_far(self):
        rng = random.Random(786)
        def star(spikes):
            angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(spikes))
            return [(r * math.cos(a), r * math.sin(a)) for a, r in ((a, rng.uniform(0.5, 3.0)) for a in angles)]
        shapes = [("a square", [(0.0, 0.0), (2.0, 0.0), (2.0, 2.0), (0.0, 2.0)]),
                  ("an L", [(0.0, 0.0), (2.0, 0.0), (2.0, 1.0), (1.0, 1.0), (1.0, 2.0), (0.0, 2.0)]),
                  ("a star-shaped loop", star(7)),
                  ("a convex loop", convex_loop(rng, 6)),
                  ("a star-shaped loop far from the origin", [(x + 1e6, y - 1e6) for x, y in star(6)])]
        cut, skewed = 0, 0
        for label, loop in shapes:
            cx, cy = (sum(c) / len(loop) for c in zip(*loop))
            for k in range(32):
                offset = rng.choice([loop[rng.randrange(len(loop))], (cx, cy), (cx + rng.uniform(-4, 4), cy + rng.uniform(-4, 4))])
                # every other one downward, the walls' faces turned over
                slices, height = rng.randint(1, 3), (-1) ** k * rng.choice((0.05, 0.3, 1.0))
                twist = rng.choice((-1, 1)) * rng.uniform(1.0, 3.1) * slices
                with self.subTest(label, offset=offset, twist=twist, slices=slices, height=height):
                    found, neither = self.check(loop, offset, twist, slices, height)
                    self.assertEqual(found, [])
                    cut += 1
                    skewed += neither
        # the walls lean far: many quads neither diagonal cuts facing out
        self.assertEqual(cut, 160)
        self.assertGreater(skewed, 100)


def hostile_triples():
    """Triples of points nearly on one line, of the kinds that round the plain turn to the
    wrong sign: near 0.5 on the diagonal, far from the origin, tiny and huge, on a slanted
    line rounded to doubles; each with the sign of its exact turn."""
    rows = []
    for i in range(-8, 9):
        for j in range(-8, 9):
            rows.append(((rounded(0.5, i), rounded(0.5, j)), (12.0, 12.0), (24.0, 24.0)))
    for o in (1e9, 1e15, 2.0 ** 60):
        for i in range(-3, 4):
            rows.append(((rounded(o, i), rounded(o, -i)), (o + 1.0, o + 1.0), (rounded(o + 3.0, 1), o + 3.0)))
    for scale in (1e-100, 1e100, 1e150):
        for i in range(-4, 5):
            rows.append(((rounded(0.5, i) * scale, 0.5 * scale), (12.0 * scale, 12.0 * scale), (24.0 * scale, 24.0 * scale)))
    draw = random.Random(683)
    for _ in range(200):
        ax, ay, dx, dy = draw.uniform(-1e3, 1e3), draw.uniform(-1e3, 1e3), draw.uniform(-1, 1), draw.uniform(-1, 1)
        t, v = draw.uniform(0.1, 10), draw.uniform(10, 100)
        rows.append(((ax, ay), (ax + t * dx, ay + t * dy), (ax + v * dx, ay + v * dy)))

    def exact(a, b, c):
        (ax, ay), (bx, by), (cx, cy) = ((Fraction(x), Fraction(y)) for x, y in (a, b, c))
        turn = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
        return (turn > 0) - (turn < 0)

    def plain(a, b, c):
        turn = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
        return (turn > 0) - (turn < 0)
    return [(a, b, c, exact(a, b, c), plain(a, b, c)) for a, b, c in rows]


class ExactTurns(unittest.TestCase):
    """The turn every cut decides by has the sign of the exact value on triples of points nearly
    on one line, where the plain sum in doubles rounds to the wrong sign."""

    def test_turn_signs_against_exact_arithmetic(self):
        support.joined()
        turn_sign = support.Probe().function("TurnSign", ctypes.c_int, *([ctypes.c_double] * 6))
        rows = hostile_triples()
        # the table holds triples the plain sum gets wrong, each kind of them
        self.assertGreater(sum(1 for row in rows if row[3] != row[4]), 50)
        wrong = [(a, b, c, want, turn_sign(a[0], a[1], b[0], b[1], c[0], c[1])) for a, b, c, want, _ in rows
                 if turn_sign(a[0], a[1], b[0], b[1], c[0], c[1]) != want]
        self.assertEqual(wrong[:5], [])


if __name__ == "__main__":
    unittest.main()
