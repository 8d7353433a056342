"""Cuts judged by exact arithmetic where rounding would pass a wrong one: each triangle's
facing and area by its area vector against the polygon's exact Newell sum, every corner a
corner of the triangles and every edge of the polygon the edge of one; caps of holes sampled
finely along another loop's side, which keep every side within the tolerance of where it was
given; and twisted solids whose volume does not depend on the way they turn."""
import math
import random
import unittest
from fractions import Fraction

import support

orbyte = e = p = u = None

# the tolerance of a touch as a share of the loops' reach
SHARE = 2.0 ** -46


def setUpModule():
    global orbyte, e, p, u
    orbyte = support.joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities


def line(points):
    return e.Line.from_points([u.Vector3(float(x), float(y), 0.0) for x, y in points])


def exact(point):
    return tuple(Fraction(x) for x in point)


def minus(a, b):
    return tuple(x - y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def newell(corners):
    """Twice the polygon's area vector, exactly."""
    total = (Fraction(0),) * 3
    for a, b in zip(corners, corners[1:] + corners[:1]):
        total = tuple(x + y for x, y in zip(total, cross(a, b)))
    return total


def cut_polygon(points, order):
    """The polygon of the points (x, y, z) in that order cut into triangles, as triples of
    positions among the points."""
    mesh = e.Mesh("polygon")
    mesh.control_points.extend([u.Vector4(float(x), float(y), float(z), 1.0) for x, y, z in points])
    mesh.create_polygon(list(order))
    cut = mesh.triangulate()
    at = {(v.x, v.y, v.z): k for k, v in enumerate(mesh.control_points)}
    placed = [at[(v.x, v.y, v.z)] for v in cut.control_points]
    triangles = [tuple(placed[i] for i in polygon) for polygon in cut.polygons]
    del mesh, cut
    return triangles


def cut_flaws(points, order, triangles):
    """What keeps the triangles from being a cut of the polygon, exactly: a triangle of no
    area in the polygon's plane or facing against its normal (its area vector's product with
    the polygon's Newell sum), a corner in no triangle, an edge of the polygon not the edge of
    exactly one triangle or an inner edge not of two facing each other, the area vectors not
    adding up to the polygon's. A triangle's product is its area in the polygon's plane
    times the normal's length, so that with all of them positive their sum is the unsigned."""
    corners = [exact(points[i]) for i in order]
    normal = newell(corners)
    found = []
    total = Fraction(0)
    for t in triangles:
        a, b, c = (exact(points[i]) for i in t)
        product = dot(cross(minus(b, a), minus(c, a)), normal)
        if product == 0:
            found.append(("no area in its plane", t))
        elif product < 0:
            found.append(("facing against the polygon", t))
        total += product
    if total != dot(normal, normal):
        found.append(("covers %r of %r" % (float(total), float(dot(normal, normal))),))
    used = {i for t in triangles for i in t}
    found += [("a corner in no triangle", i) for i in order if i not in used][:3]
    edges = {}
    for t in triangles:
        for a, b in zip(t, t[1:] + t[:1]):
            edges[(a, b)] = edges.get((a, b), 0) + 1
    sides = {(a, b) for a, b in zip(order, order[1:] + order[:1])}
    for (a, b), k in edges.items():
        if k != 1 or (((b, a) in edges) == ((a, b) in sides)):
            found.append(("an edge unpaired", a, b))
    found += [("a side in no triangle", a, b) for a, b in sides if (a, b) not in edges]
    return found[:5]


def far(points, move, scale):
    return [tuple(x * scale + m for x, m in zip(pt, move)) for pt in points]


class SkewCutsJudgedExactly(support.HandleAccounting):
    """A U folded along two lines across its bottom side, whose corners then lie on one line
    in the polygon's plane though not in space: in the plane across its normal rounded to
    doubles they lie a rounding off it, and no cut there may make a triangle of them, which
    stands upright, of no area in the polygon's plane. And an L with a side standing straight
    up from one of its corners, which every projection folds onto a point."""

    def folded_u(self, rng):
        width = rng.uniform(2.0, 6.0)
        # its arms alike, so that the sum across the folds is 0 in doubles and the one along them a rounding off it
        a = rng.uniform(0.2, 0.45) * width
        b = width - a
        height, notch = rng.uniform(1.0, 3.0), rng.uniform(0.1, 0.5)
        low, bend = rng.uniform(0.0, 0.05), rng.choice((0.001, 0.01, 0.1, 0.3)) * rng.uniform(0.3, 1.0)
        flat = [(0.0, 0.0), (a, 0.0), (b, 0.0), (width, 0.0), (width, height), (b, height), (b, notch), (a, notch), (a, height), (0.0, height)]
        return [(x, y, low + bend * (max(0.0, a - x) + max(0.0, x - b))) for x, y in flat]

    def test_folded_us(self):
        rng = random.Random(8702)
        cases = [("the U of the report", [(0, 0, .015), (1, 0, .005), (2, 0, .005), (3, 0, .015), (3, 2, .015), (2, 2, .005),
                                           (2, .6, .005), (1, .6, .005), (1, 2, .005), (0, 2, .015)])]
        cases += [("folded U %d" % k, self.folded_u(rng)) for k in range(160)]
        for label, points in cases:
            for move, scale in (((0.0, 0.0, 0.0), 1.0), ((0.0, 0.0, 0.0), 1e-3), ((1e3, -2e3, 5e2), 1.0), ((0.0, 0.0, 0.0), 1e3)):
                placed = far(points, move, scale)
                # the U turned a quarter round about z, its fold lines along x
                turned = [(-y, x, z) for x, y, z in placed]
                for how, corners in (("as drawn", placed), ("turned", turned)):
                    order = list(range(len(corners)))
                    with self.subTest(label, move=move, scale=scale, how=how):
                        self.assertEqual(cut_flaws(corners, order, cut_polygon(corners, order)), [])

    def test_an_l_with_a_side_standing_over_a_corner(self):
        # every projection of such an L lays two neighbours on one point: the L is cut flat and
        # the side standing up is a triangle of its own
        rng = random.Random(8704)
        cases = [("the L of the report", [(0.5, 2, 0), (0, 2, 0), (0, 0, 0), (2, 0, 0), (2, 0.5, 0), (0.5, 0.5, 0), (0.5, 0.5, 0.3)])]
        for k in range(24):
            w, d, t = rng.uniform(1.0, 3.0), rng.uniform(1.0, 3.0), rng.uniform(0.1, 0.8)
            flat = [(0.0, 0.0), (w, 0.0), (w, t), (t, t), (t, d), (0.0, d)]
            at = rng.randrange(6)
            start = rng.randrange(6)
            corners = [(x, y, 0.0) for x, y in flat]
            corners.insert(at + 1, (flat[at][0], flat[at][1], rng.choice((-1, 1)) * rng.uniform(0.05, 1.0)))
            corners = corners[start:] + corners[:start]
            cases.append(("L %d standing at %d" % (k, at), corners))
        for label, points in cases:
            for move, scale in (((0.0, 0.0, 0.0), 1.0), ((1e6, 1e6, -1e6), 1.0), ((0.0, 0.0, 0.0), 1e-3)):
                corners = far(points, move, scale)
                order = list(range(len(corners)))
                with self.subTest(label, move=move, scale=scale):
                    self.assertEqual(cut_flaws(corners, order, cut_polygon(corners, order)), [])


def thin_rectangle(rng, start=(0.0, 0.0), length=1.0):
    """A rectangle 2 tolerances (of its reach) high and `length` long from `start`, its long
    sides each sampled by a dozen corners 0.06 to 0.3 of a tolerance inside it, counterclockwise."""
    x0, y0 = start
    tol = SHARE * max(abs(x0), abs(x0 + length), abs(y0))
    below = sorted(x0 + rng.uniform(0.02, 0.98) * length for _ in range(12))
    above = sorted((x0 + rng.uniform(0.02, 0.98) * length for _ in range(11)), reverse=True)
    return ([(x0, y0)] + [(x, y0 + rng.uniform(0.06, 0.3) * tol) for x in below] + [(x0 + length, y0), (x0 + length, y0 + 2 * tol)] +
            [(x, y0 + (2 - rng.uniform(0.06, 0.3)) * tol) for x in above] + [(x0, y0 + 2 * tol)])


def twice_area(a, b, c):
    (ax, ay), (bx, by), (cx, cy) = (exact(pt[:2]) for pt in (a, b, c))
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)


def loop_area(loop):
    return sum(Fraction(a[0]) * Fraction(b[1]) - Fraction(b[0]) * Fraction(a[1]) for a, b in zip(loop, loop[1:] + loop[:1])) / 2


class ThinPlanarCutsJudgedExactly(support.HandleAccounting):
    """Rectangles two tolerances wide whose corners lie a fraction of a tolerance inside their
    long sides, a few roundings off the line of their neighbours: no triangle of the cut winds
    against the polygon by the exact turn, as a polygon and as the caps of its extrusion, at 0
    and far from it, at several scales."""

    def test_thin_rectangles(self):
        rng = random.Random(8703)
        places = [((0.0, 0.0), 1.0), ((1e6, 0.0), 1.0), ((0.0, 0.0), 1e-3), ((0.0, 0.0), 1e3), ((-2e4, 3e4), 7.0)]
        for k in range(400):
            start, length = places[k % len(places)]
            loop = thin_rectangle(rng, start, length)
            corners = [(x, y, 0.0) for x, y in loop]
            order = list(range(len(corners)))
            with self.subTest(k=k, start=start, length=length):
                self.assertEqual(cut_flaws(corners, order, cut_polygon(corners, order)), [])
            if k % 3:
                continue
            mesh = e.LinearExtrusion(p.ArbitraryProfile(line(loop)), 1.0).to_mesh()
            cut = mesh.triangulate()
            points = [(v.x, v.y, v.z) for v in cut.control_points]
            for level, facing in ((0.0, -1), (1.0, 1)):
                cap = [[points[i] for i in t] for t in cut.polygons if all(points[i][2] == level for i in t)]
                with self.subTest(k=k, start=start, length=length, cap=level):
                    turns = [twice_area(*t) for t in cap]
                    self.assertEqual([t for t, turn in zip(cap, turns) if turn * facing <= 0], [])
                    self.assertEqual(sum(abs(turn) for turn in turns) / 2, loop_area(loop))
                    self.assertEqual({pt[:2] for t in cap for pt in t}, set(loop))
            del mesh, cut


def distance_to(q, a, b):
    """The distance from q to the segment from a to b (plain arithmetic: the faults it is to see
    are tens of tolerances, the tolerance itself is checked with room for rounding)."""
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = dx * dx + dy * dy
    t = ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / length if length else 0.0
    t = min(max(t, 0.0), 1.0)
    return math.hypot(q[0] - a[0] - t * dx, q[1] - a[1] - t * dy)


class Sides(object):
    """The sides of loops in buckets along x, for the sides near a point."""

    def __init__(self, loops, size):
        self.size, self.buckets = size, {}
        for n, loop in enumerate(loops):
            for a, b in zip(loop, loop[1:] + loop[:1]):
                for k in range(int(math.floor(min(a[0], b[0]) / size)) - 1, int(math.floor(max(a[0], b[0]) / size)) + 2):
                    self.buckets.setdefault(k, []).append((n, a, b))

    def near(self, q):
        return self.buckets.get(int(math.floor(q[0] / self.size)), [])


def fine_cap_flaws(outline, holes, height=1.0):
    """What is wrong with the top cap of the plate extruded: a triangle of no area or facing
    down (exactly); a corner of a hole farther than the tolerance from every side of the
    other loops in no triangle; an edge of the cap's boundary not within the tolerance (and
    that of a corner's gathering) of a side given; an area not that of the region to within
    the tolerance times the loops' perimeter."""
    loops = [outline] + holes
    reach = max(abs(c) for loop in loops for pt in loop for c in pt)
    tol = SHARE * reach
    profile = p.ArbitraryProfile(line(outline))
    for hole in holes:
        profile.holes.append(line(hole))
    mesh = e.LinearExtrusion(profile, height).to_mesh()
    cut = mesh.triangulate()
    points = [(v.x, v.y, v.z) for v in cut.control_points]
    top = max(pt[2] for pt in points)
    cap = [[points[i][:2] for i in t] for t in cut.polygons if all(points[i][2] == top for i in t)]
    del mesh, cut, profile
    found = []
    turns = [twice_area(*t) for t in cap]
    found += [("no area" if turn == 0 else "facing down", t) for t, turn in zip(cap, turns) if turn <= 0][:3]
    covered = sum(abs(turn) for turn in turns) / 2
    want = loop_area(outline) + sum(loop_area(hole) for hole in holes)
    perimeter = sum(math.hypot(b[0] - a[0], b[1] - a[1]) for loop in loops for a, b in zip(loop, loop[1:] + loop[:1]))
    if abs(covered - want) > Fraction(tol * perimeter):
        found.append(("covers %r more than the region (%r tolerances squared)" % (float(covered - want), float((covered - want) / Fraction(tol) ** 2)),))
    sides = Sides(loops, max(64 * tol, reach / 4096))
    used = {pt for t in cap for pt in t}
    for n, hole in enumerate(holes, 1):
        for q in hole:
            if q not in used and all(distance_to(q, a, b) > 1.01 * tol for m, a, b in sides.near(q) if m != n):
                found.append(("a corner in no triangle", q))
                break
    edges = {}
    for t in cap:
        for a, b in zip(t, t[1:] + t[:1]):
            edges[(a, b)] = edges.get((a, b), 0) + 1
    # a corner put on a side lies within the tolerance of it, and may be gathered by the tolerance along each axis more
    reach_off = (1 + math.sqrt(2)) * tol * 1.01
    for (a, b), k in edges.items():
        if (b, a) in edges:
            continue
        if not any(distance_to(a, g, h) <= reach_off and distance_to(b, g, h) <= reach_off for _, g, h in sides.near(a)):
            off = min(max(distance_to(a, g, h), distance_to(b, g, h)) for _, g, h in sides.near(a))
            found.append(("an edge of the cap %r tolerances off every side given" % (off / tol), a, b))
            break
    return found[:5]


def round_hole(centre, gap, corners, tol):
    """A round hole (clockwise) of that many corners `gap` tolerances apart, its lowest corner
    half a tolerance above the height centre[1]."""
    r = gap * tol * corners / (2 * math.pi)
    return [(centre[0] + r * math.sin(2 * math.pi * i / corners), centre[1] + r + 0.5 * tol - r * math.cos(2 * math.pi * i / corners))
            for i in range(corners)]


def staircase(start, steps, tol, along=2.0, rise=0.5, above=0.5):
    """A hole (clockwise) whose lower side is a staircase of corners `along` tolerances apart,
    each `rise` higher than the one before, the first `above` over the height start[1]."""
    x0, y0 = start
    low = [(x0 + along * k * tol, y0 + (above + rise * k) * tol) for k in range(steps)]
    x1, y1 = low[-1]
    return [(x0, y0 + (above + rise * steps + 50) * tol), (x1, y1 + 50 * tol)] + low[::-1]


class FineHolesAlongSides(support.HandleAccounting):
    """Holes whose lower side leaves a side of another loop at a small angle, their corners a
    few tolerances apart: a round hole of hundreds of corners just over a slot's top, a
    staircase rising half a tolerance a corner over the plate's bottom. Only the corners
    within the tolerance of the side as given are put on it, so that it keeps its place to
    within the tolerance and every other corner of the hole stays in the cap."""

    def test_round_holes_over_a_slot(self):
        tol = SHARE
        outline = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
        slot = [(0.2, 0.3), (0.8, 0.3), (0.8, 0.1), (0.2, 0.1)]
        for corners, gap in ((500, 1.5), (500, 4.0), (500, 10.0), (2000, 1.5), (2000, 3.0)):
            for move, scale in (((0.0, 0.0), 1.0), ((1e6, 1e6), 1.0), ((0.0, 0.0), 1e3), ((0.0, 0.0), 1e-3)):
                def placed(loop):
                    return [(x * scale + move[0], y * scale + move[1]) for x, y in loop]
                loops = [placed(outline), placed(slot)]
                t = SHARE * max(abs(c) for loop in loops for pt in loop for c in pt)
                hole = round_hole((0.5 * scale + move[0], 0.3 * scale + move[1]), gap, corners, t)
                with self.subTest(corners=corners, gap=gap, move=move, scale=scale):
                    self.assertEqual(fine_cap_flaws(loops[0], [loops[1], hole]), [])

    def test_staircases_over_the_plates_side(self):
        rng = random.Random(8701)
        for k in range(12):
            size = rng.choice((1.0, 1e3, 1e-3))
            move = rng.choice((0.0, 1e6 * size))
            outline = [(move, move), (move + size, move), (move + size, move + size), (move, move + size)]
            tol = SHARE * max(abs(c) for pt in outline for c in pt)
            steps = rng.choice((50, 200, 1000))
            stairs = staircase((move + 0.3 * size, move), steps, tol, along=rng.uniform(1.5, 4.0), rise=rng.uniform(0.2, 0.6),
                               above=rng.uniform(0.2, 0.9))
            with self.subTest(k=k, size=size, move=move, steps=steps):
                self.assertEqual(fine_cap_flaws(outline, [stairs]), [])


def exact_volume(points, triangles):
    total = Fraction(0)
    for t in triangles:
        a, b, c = (exact(points[i]) for i in t)
        total += dot(a, cross(b, c))
    return total / 6


def twisted(loop, offset, twist, slices, height):
    """(control points, polygons before the cut, triangles after it) of the loop extruded with the twist."""
    solid = e.LinearExtrusion(p.ArbitraryProfile(line(loop)), height)
    solid.twist, solid.slices = twist, slices
    solid.twist_offset = u.Vector3(offset[0], offset[1], 0.0)
    mesh = solid.to_mesh()
    cut = mesh.triangulate()
    points = [(v.x, v.y, v.z) for v in mesh.control_points]
    at = {pt: k for k, pt in enumerate(points)}
    placed = [at[(v.x, v.y, v.z)] for v in cut.control_points]
    polygons = [list(polygon) for polygon in mesh.polygons]
    triangles = [tuple(placed[i] for i in t) for t in cut.polygons]
    del solid, mesh, cut
    return points, polygons, triangles


def both_diagonals_face_out(points, polygons):
    """Whether each side quad is cut into two triangles facing its way (its normal by Newell's
    method) by either diagonal, exactly: a wall no twist leans past that."""
    for polygon in polygons:
        q = [exact(points[i]) for i in polygon]
        if len(q) != 4 or len({pt[2] for pt in q}) != 2:
            continue
        normal = newell(q)
        for a, b, c in ((0, 1, 2), (0, 2, 3), (1, 2, 3), (1, 3, 0)):
            if dot(cross(minus(q[b], q[a]), minus(q[c], q[a])), normal) <= 0:
                return False
    return True


def mirrored(loop):
    """The loop mirrored across x = 0, counterclockwise still."""
    return [(-x, y) for x, y in loop][::-1]


class TwistsEitherWay(support.HandleAccounting):
    """A twisted solid and its mirror image twisted the other way have the same volume, exactly
    to rounding, and cutting the walls into twice the slices takes their volume at least
    three times nearer the solid's own (the profile's area times the height), whether the
    slices are odd or even in number, where no wall leans so far that a diagonal cuts it into a
    triangle facing in; the walls stay one quad a slice and outline edge until cut."""

    def shapes(self):
        rng = random.Random(8705)
        square = [(-5.0, -5.0), (5.0, -5.0), (5.0, 5.0), (-5.0, 5.0)]
        star = [((3.0, 1.2)[k % 2] * math.cos(k * math.pi / 5), (3.0, 1.2)[k % 2] * math.sin(k * math.pi / 5)) for k in range(10)]
        angles = sorted(rng.uniform(0, 2 * math.pi) for _ in range(9))
        seeded = [(r * math.cos(a) + 0.7, r * math.sin(a) - 0.4) for a, r in ((a, rng.uniform(1.0, 3.0)) for a in angles)]
        return [("a square about its centre", square, (0.0, 0.0)), ("a star about its centre", star, (0.0, 0.0)),
                ("a seeded star off its centre", seeded, (0.0, 0.3)), ("a square about a corner", square, (-5.0, -5.0))]

    def test_mirrored_twists(self):
        checked = 0
        for label, loop, offset in self.shapes():
            area = loop_area(loop)
            for twist, height in ((math.pi / 2, 10.0), (1.2, 3.0), (3.0, -2.0), (0.9, -12.0)):
                own = area * Fraction(abs(height))
                for slices in (3, 8, 24):
                    with self.subTest(label, twist=twist, height=height, slices=slices):
                        volumes, mild = [], True
                        for n in (slices, 2 * slices):
                            points, polygons, triangles = twisted(loop, offset, twist, n, height)
                            walls = [polygon for polygon in polygons if len({points[i][2] for i in polygon}) > 1]
                            self.assertEqual((len(walls), len(polygons)), (n * len(loop), n * len(loop) + 2))
                            self.assertEqual({len(polygon) for polygon in walls}, {4})
                            volume = exact_volume(points, triangles)
                            mild = mild and both_diagonals_face_out(points, polygons)
                            points, polygons, triangles = twisted(mirrored(loop), (-offset[0], offset[1]), -twist, n, height)
                            other = exact_volume(points, triangles)
                            # the mirror image winds the other way round: its volume the same
                            self.assertLessEqual(abs(float(volume - other)), 1e-9 * float(own), (float(volume), float(other)))
                            volumes.append(volume)
                        errors = [abs(float(v - own)) for v in volumes]
                        if mild:
                            self.assertLessEqual(errors[1], 0.3 * errors[0], (float(own), [float(v) for v in volumes]))
                            checked += 1
        self.assertGreaterEqual(checked, 24)


if __name__ == "__main__":
    unittest.main()
