"""The caps that close an open sweep's ends and the cut of polygons into triangles, checked
against Python's own arithmetic: each cap covers its outline less its holes once, the
triangles of a closed solid match edge for edge with none of no area, and a polygon's
triangles cover it once, every corner given again in place adding nothing."""
import ctypes
import math
import random
import re
import struct
import unittest
from fractions import Fraction

import support
from scene_files import A_HOLE, A_OUTLINE, OUTLINE_FONT, SQUARE, SQUARE_HOLE, T_GLYPH, assert_shape_refused, bridged, contour, cross, mesh_of, saved, signed_volume, star, sub
from parametric_support import made, read, volume

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    orbyte = support.joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities


def line(*points):
    return e.Line.from_points([u.Vector3(x, y, 0.0) for x, y in points])


def loop_area(points):
    """The signed area of a closed loop of (x, y) points, positive counterclockwise."""
    return sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1])) / 2.0


def crossing(p1, p2, q1, q2):
    """Whether the segments cross at a point inside both."""
    def side(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    return side(q1, q2, p1) * side(q1, q2, p2) < 0 and side(p1, p2, q1) * side(p1, p2, q2) < 0


def square_hole(x, y, size):
    """A square hole (clockwise) of the size with its lower left corner at (x, y)."""
    return [(x, y), (x, y + size), (x + size, y + size), (x + size, y)]


# outlines counterclockwise, holes clockwise; a triangular hole's rightmost corner is (5, 5)
HOLE_BY_A_SLOT = (
    # a slot down from the top edge, its far wall bent towards the hole: that wall's corner
    # (5.7, 5) is the outline's nearest to the hole, across the slot's near wall
    [(0, 0), (10, 0), (10, 10), (5.6, 10), (5.7, 5), (5.6, 0.5), (5.5, 0.5), (5.5, 10), (0, 10)],
    [[(4, 4), (4, 6), (5, 5)]])
HOLE_UNDER_A_NOTCH = (
    # the ray along +x meets the slanted edge from (6, 2) to (7, 9), whose upper end a notch
    # down from the top to (6.4, 6.5) hides from the hole
    [(0, 0), (6, 0), (6, 2), (7, 9), (7, 10), (6.6, 10), (6.4, 6.5), (6.2, 10), (0, 10)],
    [[(4, 4), (4, 6), (5, 5)]])


class CapBridges(support.HandleAccounting):
    """An open sweep's cap joins each hole in through a bridge to a point the hole sees: the cap
    is one polygon per filled outline, none of its edges crosses another, and its triangles
    cover the profile's area."""

    def test_each_hole_is_bridged_to_a_point_it_sees(self):
        cases = [
            ("a hole beside a slot whose far wall is nearest",) + HOLE_BY_A_SLOT,
            ("a hole under a notch that hides the end of the edge its ray meets",) + HOLE_UNDER_A_NOTCH,
            ("a plate of 3 by 2 square holes, each ray meeting the hole to its right",
             [(0, 0), (3, 0), (3, 2), (0, 2)],
             [square_hole(i + 0.25, j + 0.25, 0.5) for i in range(3) for j in range(2)]),
            ("holes whose rightmost corners line up, behind a notch",
             [(0, 0), (4, 0), (4, 3), (2.5, 3), (2.2, 1.4), (2.0, 3), (0, 3)],
             [square_hole(1.0, 0.3, 0.5), square_hole(1.0, 1.2, 0.5), square_hole(1.0, 2.1, 0.5),
              [(3.0, 1.0), (3.0, 2.0), (3.5, 1.5)]]),
        ]
        for label, outline, holes in cases:
            outline = [(float(x), float(y)) for x, y in outline]
            holes = [[(float(x), float(y)) for x, y in hole] for hole in holes]
            with self.subTest(label):
                profile = p.ArbitraryProfile(line(*outline))
                for hole in holes:
                    profile.holes.append(line(*hole))
                mesh = e.LinearExtrusion(profile, 2.0).to_mesh()
                points, polygons = read(mesh)
                sides = len(outline) + sum(len(hole) for hole in holes)
                caps = [[points[i][:2] for i in polygon] for polygon in polygons
                        if len({points[i][2] for i in polygon}) == 1]
                # one cap a end: the outline, and each hole all round with its bridge both ways
                self.assertEqual((len(polygons), [len(cap) for cap in caps]),
                                 (sides + 2, [sides + 2 * len(holes)] * 2))
                for cap in caps:
                    edges = list(zip(cap, cap[1:] + cap[:1]))
                    crossed = [(a, b) for a, b in edges for c, d in edges if crossing(a, b, c, d)]
                    self.assertEqual(crossed, [])
                area = loop_area(outline) + sum(loop_area(hole) for hole in holes)
                triangulated = mesh.triangulate()
                corners = [(v.x, v.y, v.z) for v in triangulated.control_points]
                for z in (0.0, 2.0):
                    covered = 0.0
                    for t in triangulated.polygons:
                        a, b, c = (corners[i] for i in t)
                        if a[2] == b[2] == c[2] == z:
                            covered += abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0
                    self.assertAlmostEqual(covered, area, places=9, msg="cap at z = %r" % z)
                self.assertAlmostEqual(volume(mesh), 2.0 * area, places=9)
                del profile, mesh, triangulated



# ---- what a cut must be, computed here from the outlines and the triangles alone

def moment(points):
    """The first moment about the y axis (the integral of x) of the area a closed loop of (x,
    y) points winds round, positive counterclockwise."""
    return sum((a[0] + b[0]) * (a[0] * b[1] - b[0] * a[1]) for a, b in zip(points, points[1:] + points[:1])) / 6.0


def revolution_steps(sweep):
    return max(1, int(math.ceil(24 * abs(sweep) / (2 * math.pi) - 1e-9)))


def revolved_solid_volume(loops, sweep):
    """The volume of the loops' area turned round the y axis by the sweep in steps of at most a
    24th of a turn, each step's copies joined by plane faces: a step of angle a sweeps the area
    element at x through sin(a) x, so steps x sin(sweep / steps) x the area's moment."""
    steps = revolution_steps(sweep)
    return steps * math.sin(abs(sweep) / steps) * sum(moment(loop) for loop in loops)


def triangles_of(mesh):
    """The corner positions of each triangle of the mesh cut into triangles."""
    cut = mesh.triangulate()
    points = [(v.x, v.y, v.z) for v in cut.control_points]
    polygons = [list(polygon) for polygon in cut.polygons]
    assert all(len(polygon) == 3 for polygon in polygons)
    return [[points[i] for i in polygon] for polygon in polygons]


def twice_area(a, b, c):
    """Twice the vector area of a triangle."""
    return cross(sub(b, a), sub(c, a))


def flaws(triangles, boundary=(), near=1e-12):
    """What keeps the triangles (corner positions) from being a surface whose only open edges
    are the directed edges of `boundary` (each an edge the surface has once, reversed): faces of
    no area or with two corners rounding set apart (within `near` of the reach), and directed
    edges not matched by as many edges the other way (one, but where loops touch at a corner)."""
    found = []
    reach = near * max([abs(x) for t in triangles for p in t for x in p] + [1.0])
    for t in triangles:
        if twice_area(*t) == (0.0, 0.0, 0.0):
            found.append(("no area", t))
        # two corners meant as one that rounding set apart
        elif any(0 < max(abs(x - y) for x, y in zip(a, b)) <= reach for a, b in zip(t, t[1:] + t[:1])):
            found.append(("two corners at one place", t))
    count = {}
    for t in triangles:
        for a, b in zip(t, t[1:] + t[:1]):
            count[(a, b)] = count.get((a, b), 0) + 1
    for a, b in boundary:
        count[(b, a)] = count.get((b, a), 0) + 1
    for (a, b), k in count.items():
        # where loops touch, their walls meet two by two along one line
        if k != count.get((b, a), 0):
            found.append(("edge %d times, back %d times" % (k, count.get((b, a), 0)), (a, b)))
    return found[:5]


def crossed_edges(triangles):
    """Pairs of edges of the triangles (taken in the plane z = const they lie in) that cross at
    a point inside both, looked for among the edges passing through each cell of a grid over
    their box."""
    edges = sorted({tuple(sorted((a[:2], b[:2]))) for t in triangles for a, b in zip(t, t[1:] + t[:1])})
    if not edges:
        return []
    xs = [p[0] for e in edges for p in e]
    ys = [p[1] for e in edges for p in e]
    x0, y0 = min(xs), min(ys)
    side = max(max(xs) - x0, max(ys) - y0, 1e-9) / max(1, int(math.sqrt(len(edges))))
    pad = 1e-9 * side
    cells = {}
    for k, ((ax, ay), (bx, by)) in enumerate(edges):
        # the cells the edge passes through, column by column (ax <= bx), a little beyond
        for i in range(int((ax - pad - x0) / side), int((bx + pad - x0) / side) + 1):
            xa, xb = max(ax, x0 + i * side), min(bx, x0 + (i + 1) * side)
            if bx == ax:
                ya, yb = ay, by
            else:
                ya, yb = ay + (xa - ax) * (by - ay) / (bx - ax), ay + (xb - ax) * (by - ay) / (bx - ax)
            for j in range(int((min(ya, yb) - pad - y0) / side), int((max(ya, yb) + pad - y0) / side) + 1):
                cells.setdefault((i, j), []).append(k)
    found = set()
    for members in cells.values():
        for m, k in enumerate(members):
            for l in members[m + 1:]:
                if crossing(edges[k][0], edges[k][1], edges[l][0], edges[l][1]):
                    found.add((edges[k], edges[l]))
    return sorted(found)[:5]


def plate(outline, holes):
    profile = p.ArbitraryProfile(line(*outline))
    for hole in holes:
        profile.holes.append(line(*hole))
    return profile


def made_revolution(profile, sweep=1.0):
    solid = e.RevolvedAreaSolid()
    solid.shape = profile
    solid.angle_end = sweep
    return solid


# ---- outlines (counterclockwise) and holes (clockwise)

def clockwise(loop):
    return loop if loop_area(loop) < 0 else loop[::-1]


def regular(n, radius, centre=(0.0, 0.0), turn=0.0):
    return [(centre[0] + radius * math.cos(turn + 2 * math.pi * k / n),
             centre[1] + radius * math.sin(turn + 2 * math.pi * k / n)) for k in range(n)]


def spiked(tips, core, tip, turn=0.0):
    return [((tip, core)[k % 2] * math.cos(turn + k * math.pi / tips),
             (tip, core)[k % 2] * math.sin(turn + k * math.pi / tips)) for k in range(2 * tips)]


def comb_outline(teeth, width, depth):
    """A comb of teeth upward over a base 0..width x 0..depth, each tooth a triangle."""
    points = [(0.0, 0.0), (width, 0.0)]
    step = width / teeth
    for i in range(teeth, 0, -1):
        points += [(i * step, depth), ((i - 0.5) * step, depth + 2.0 * step)]
    return points


def collinear_outline(size, per_side):
    """A square with corners along its sides, and one side bent in to a notch whose two
    corners share a y with a side's corners."""
    points = []
    for (x0, y0), (x1, y1) in (((0, 0), (size, 0)), ((size, 0), (size, size)), ((size, size), (0, size)),
                               ((0, size), (0, 0))):
        for k in range(per_side):
            points.append((x0 + (x1 - x0) * k / per_side, y0 + (y1 - y0) * k / per_side))
    return points


def twice_given(points):
    """The outline with every third corner given twice."""
    out = []
    for k, pt in enumerate(points):
        out += [pt, pt] if k % 3 == 0 else [pt]
    return out


def triangle_hole(x, y, size, rng):
    """A clockwise triangle in the cell whose rightmost corner lies above or below both others."""
    up = rng.random() < 0.5
    right = (x + size, y + (size if up else 0.0))
    left = [(x + 0.3 * size * rng.random(), y + 0.5 * size), (x + 0.1 * size + 0.5 * size * rng.random(), y + (0.0 if up else size))]
    loop = [right] + left
    return clockwise(loop)


def quad_hole(x, y, size, rng):
    loop = [(x + 0.2 * size * rng.random(), y), (x + size, y + 0.2 * size * rng.random()),
            (x + size - 0.2 * size * rng.random(), y + size), (x, y + size - 0.2 * size * rng.random())]
    return loop[::-1]


def round_hole(x, y, size, rng):
    return regular(12, size / 2, (x + size / 2, y + size / 2))[::-1]


def random_plate(rng, kind, layout, count):
    """An outline of the kind and `count` holes (triangles, quads and circles) in free cells of a
    grid over a box inside it, laid out in a row, a column or at random."""
    if kind == "convex":
        outline, box = regular(16, 10.0), (-6.5, -6.5, 13.0)
    elif kind == "star":
        outline, box = spiked(9, 8.0, 14.0, 0.1), (-5.2, -5.2, 10.4)
    elif kind == "comb":
        outline, box = comb_outline(12, 12.0, 8.0), (0.5, 0.5, 7.0)
    elif kind == "collinear":
        outline, box = collinear_outline(12.0, 6), (0.5, 0.5, 11.0)
    else:
        outline, box = twice_given(regular(20, 10.0)), (-6.5, -6.5, 13.0)
    cells = max(count, 3)
    size = box[2] / cells
    if layout == "row":
        places = [(i, cells // 2) for i in range(count)]
    elif layout == "column":
        places = [(cells // 2, j) for j in range(count)]
    else:
        places = rng.sample([(i, j) for i in range(cells) for j in range(cells)], count)
    makers = (triangle_hole, triangle_hole, quad_hole, round_hole)
    holes = [rng.choice(makers)(box[0] + i * size + 0.1 * size, box[1] + j * size + 0.1 * size, 0.8 * size, rng)
             for i, j in places]
    return outline, holes


# a triangular hole whose rightmost corner lies below both others
PLATE_WITH_A_LOW_CORNER = ([(0, 0), (10, 0), (10, 10), (0, 10)], [[(1, 2), (1, 4), (5, 1)]])
T_OUTLINE = [(2, 0), (4, 0), (4, 8), (6, 8), (6, 10), (0, 10), (0, 8), (2, 8)]


def seven_spikes():
    """A star of seven spikes with a triangular hole in each, and one with a diamond in each."""
    outline = spiked(7, 3.0, 10.0)
    triangles, diamonds = [], []
    for k in range(7):
        a = 2 * math.pi * k / 7
        c, s = math.cos(a), math.sin(a)
        at = lambda r, t: (r * c - t * s, r * s + t * c)
        triangles.append(clockwise([at(4.0, 0.0), at(6.5, -0.4), at(5.0, 0.5)]))
        diamonds.append(clockwise([at(4.0, 0.0), at(5.0, 0.45), at(6.0, 0.0), at(5.0, -0.45)]))
    return outline, triangles, diamonds


def round_hole_grid(columns, rows):
    holes = [round_hole(i + 0.2, j + 0.2, 0.6, None) for i in range(columns) for j in range(rows)]
    return [(0.0, 0.0), (float(columns), 0.0), (float(columns), float(rows)), (0.0, float(rows))], holes


def touching_plate():
    """A plate whose holes each touch the outline at a corner: one at a corner of the square,
    one at the inner corner of a notch."""
    outline = [(0, 0), (10, 0), (10, 10), (6, 10), (5, 6), (4, 10), (0, 10)]
    holes = [[(1, 3), (3, 1), (0, 0)], [(4.5, 4), (5, 6), (5.5, 4)], [(10, 10), (9, 7), (7, 9)][::-1]]
    holes = [clockwise(hole) for hole in holes]
    # the first corner of each lies inside the outline, where a hole is placed by it
    holes = [hole[1:] + hole[:1] if hole[0] in outline else hole for hole in holes]
    holes = [hole[1:] + hole[:1] if hole[0] in outline else hole for hole in holes]
    return outline, holes


def fixed_cases():
    """(label, outline, holes) of the shapes faults were found in."""
    outline, triangles, diamonds = seven_spikes()
    rng = random.Random(5)
    random_triangles = [[(x + rng.random(), y + rng.random()) for _ in range(3)]
                        for x in range(1, 9, 2) for y in range(1, 9, 2)]
    random_triangles = [clockwise(t) for t in random_triangles]
    return [
        ("a plate with a hole whose rightmost corner is below both others",) + PLATE_WITH_A_LOW_CORNER,
        ("a 7-spike star with a triangular hole in each spike", outline, triangles),
        ("a 7-spike star with a diamond hole in each spike", outline, diamonds),
        ("a plate with holes of three random corners", [(0, 0), (10, 0), (10, 10), (0, 10)], random_triangles),
        ("a T whose cap corners lie on one line", T_OUTLINE, []),
        ("the T of the outline font", T_GLYPH, []),
        ("a 20 x 30 grid of round holes, their lowest corners in rows",) + round_hole_grid(20, 30),
        ("holes touching the outline at a corner",) + touching_plate(),
        ("a strip with a column of square holes", [(0, 0), (2, 0), (2, 40), (0, 40)],
         [square_hole(0.75, j + 0.25, 0.5) for j in range(40)]),
        ("a comb with its teeth on one line", comb_outline(30, 30.0, 2.0), []),
    ]


class CapsCoverTheirOutlines(support.HandleAccounting):
    """The caps of extrusions and revolutions and the triangles of their meshes, checked against
    what is computed here from the profile: each cap covers its outline less its holes once, no
    two of its edges cross, the triangulated solid is closed (every directed edge matched by one
    edge the other way: no edge through a corner, no gap) with no face of no area, and its
    signed volume is that of the profile swept."""

    def check_extrusion(self, outline, holes, height=1.5):
        loops = [outline] + holes
        area = sum(loop_area(loop) for loop in loops)
        triangles = triangles_of(e.LinearExtrusion(plate(outline, holes), height).to_mesh())
        self.assertEqual(flaws(triangles), [])
        self.assertAlmostEqual(signed_volume(triangles), height * area, delta=1e-9 * height * area)
        for z, facing in ((0.0, -1.0), (height, 1.0)):
            cap = [t for t in triangles if all(pt[2] == z for pt in t)]
            signed = sum(twice_area(*t)[2] for t in cap) / 2.0
            covered = sum(abs(twice_area(*t)[2]) for t in cap) / 2.0
            self.assertAlmostEqual(signed, facing * area, delta=1e-9 * area, msg="cap at z = %r" % z)
            self.assertAlmostEqual(covered, area, delta=1e-9 * area, msg="cap at z = %r" % z)
            self.assertEqual(crossed_edges(cap), [])

    def check_revolution(self, outline, holes, sweep):
        # moved to touch the axis: the outline's leftmost corners lie on it
        left = min(x for x, _ in outline)
        loops = [[(x - left, y) for x, y in loop] for loop in [outline] + holes]
        solid = e.RevolvedAreaSolid()
        solid.shape = plate(loops[0], loops[1:])
        solid.angle_end = sweep
        triangles = triangles_of(solid.to_mesh())
        self.assertEqual(flaws(triangles), [])
        want = revolved_solid_volume(loops, sweep)
        self.assertAlmostEqual(signed_volume(triangles), want, delta=1e-9 * want)

    def test_the_shapes_faults_were_found_in(self):
        for label, outline, holes in fixed_cases():
            outline = [(float(x), float(y)) for x, y in outline]
            holes = [[(float(x), float(y)) for x, y in hole] for hole in holes]
            with self.subTest(label):
                self.check_extrusion(outline, holes)
            with self.subTest(label, revolved=True):
                self.check_revolution(outline, holes, 0.5)

    def test_random_plates(self):
        rng = random.Random(56)
        for kind in ("convex", "star", "comb", "collinear", "twice"):
            for layout in ("row", "column", "random"):
                for count in ((0, 1, 4, 9) if layout == "row" else (1, 4, 9)):
                    outline, holes = random_plate(rng, kind, layout, count)
                    with self.subTest(kind=kind, layout=layout, holes=count):
                        self.check_extrusion(outline, holes, 0.5 + rng.random())
                    with self.subTest(kind=kind, layout=layout, holes=count, revolved=True):
                        self.check_revolution(outline, holes, rng.choice((1.0, 2 * math.pi)))

    def test_a_band_round_a_closed_sharp_triangle(self):
        # the cap's area is the walls' outline's, read from the walls' lower edges
        band = p.CenterLineProfile(line((0.0, 0.0), (4.0, 0.0), (0.0, 1.0), (0.0, 0.0)), 0.2)
        mesh = e.LinearExtrusion(band, 1.0).to_mesh()
        points, polygons = read(mesh)
        walls = [polygon for polygon in polygons if len({points[i][2] for i in polygon}) == 2]
        edges = [(points[w[0]][:2], points[w[1]][:2]) for w in walls]
        area = sum(a[0] * b[1] - b[0] * a[1] for a, b in edges) / 2.0
        # a band of 0.2 round a centre line of 5 + 17 ** 0.5, bevelled at its sharp corners
        self.assertTrue(0.5 * 0.2 * (5 + 17 ** 0.5) < area <= 0.2 * (5 + 17 ** 0.5), area)
        triangles = triangles_of(mesh)
        self.assertEqual(flaws(triangles), [])
        cap = [t for t in triangles if all(pt[2] == 1.0 for pt in t)]
        self.assertAlmostEqual(sum(abs(twice_area(*t)[2]) for t in cap) / 2.0, area, delta=1e-9)
        self.assertAlmostEqual(signed_volume(triangles), area, delta=1e-9)
        del band, mesh

    def test_text_in_an_outline_font(self):
        text = p.Text()
        text.content = "AT"
        text.font = p.FontFile.parse(OUTLINE_FONT.encode("utf-8"))
        self.assertEqual(flaws(triangles_of(e.LinearExtrusion(text, 0.5).to_mesh())), [])
        del text

    def check_caps(self, outline, holes, height=1.0, near=1e-12):
        """The extrusion's caps checked by their triangles against the loops; the mesh."""
        loops = [outline] + holes
        area = sum(relative_area(loop) for loop in loops)
        mesh = e.LinearExtrusion(plate(outline, holes), height).to_mesh()
        triangles = triangles_of(mesh)
        self.assertEqual(flaws(triangles, near=near), [])
        self.assertAlmostEqual(relative_volume(triangles), height * area, delta=1e-9 * abs(height) * area)
        sides = split_sides(loops)
        for z, facing in ((0.0, -1), (height, 1)):
            cap = [t for t in triangles if all(pt[2] == z for pt in t)]
            self.assertEqual(cap_flaws(cap, sides, facing, area), [], "cap at z = %r" % z)
        return mesh

    def test_holes_touching_their_outline_and_one_another(self):
        # each hole listed from each of its corners; the table moved and scaled, giving the same
        # triangles moved and scaled; turned round an axis the outline touches
        for label, outline, holes in touching_plates(random.Random(61)):
            base = None
            for k in range(4):
                listed = [listed_from(hole, k) for hole in holes]
                with self.subTest(label, listed_from=k):
                    mesh = self.check_caps(outline, listed)
                    if k == 0:
                        base = cut_indices(mesh)
                    del mesh
            for name, (move, scale) in TRANSFORMS:
                loops = transformed([outline] + holes, move, scale)
                with self.subTest(label, transform=name):
                    mesh = self.check_caps(loops[0], loops[1:], scale)
                    self.assertEqual(cut_indices(mesh), base)
                    del mesh
            for name, (move, scale) in [("as it is", (0.0, 1.0))] + TRANSFORMS[2:]:
                loops = [[(x * scale, y * scale + (move if scale == 1.0 else 0.0)) for x, y in loop] for loop in [outline] + holes]
                with self.subTest(label, revolved=name):
                    left = min(x for x, _ in loops[0])
                    loops = [[(x - left, y) for x, y in loop] for loop in loops]
                    solid = made_revolution(plate(loops[0], loops[1:]))
                    triangles = triangles_of(solid.to_mesh())
                    self.assertEqual(flaws(triangles), [])
                    want = revolved_solid_volume([[(x, y - loops[0][0][1]) for x, y in loop] for loop in loops], 1.0)
                    self.assertAlmostEqual(relative_volume(triangles), want, delta=1e-9 * abs(want))
                    del solid

    def test_random_plates_moved_and_scaled(self):
        # a plate of each kind of the random table, on a grid that keeps it exact when moved
        rng = random.Random(62)
        for kind in ("convex", "star", "comb", "collinear", "twice"):
            outline, holes = random_plate(rng, kind, "random", 9)
            loops = [snapped(loop) for loop in [outline] + holes]
            base = None
            for name, (move, scale) in [("as it is", (0.0, 1.0))] + TRANSFORMS:
                moved = transformed(loops, move, scale)
                with self.subTest(kind=kind, transform=name):
                    mesh = self.check_caps(moved[0], moved[1:], scale)
                    cut = cut_indices(mesh)
                    if base is None:
                        base = cut
                    self.assertEqual(cut, base)
                    del mesh

    def test_the_shapes_touches_and_far_places_were_found_wrong_in(self):
        square4 = [(0.0, 0.0), (4.0, 0.0), (4.0, 4.0), (0.0, 4.0)]
        free = [[(x, y), (x, y + 1.0), (x + 1.0, y + 1.0), (x + 1.0, y)] for x in (3.0, 4.75, 6.5, 8.25) for y in (1.0, 3.25, 5.5, 7.75)]
        cases = [
            ("a hole from the outline's corner, listed from it", [(0.0, 0.0), (20.0, 0.0), (20.0, 20.0), (0.0, 20.0)],
             [[(20.0, 20.0), (17.0, 14.0), (14.0, 17.0)]]),
            ("a diamond touching the side", square4, [[(0.0, 2.0), (1.0, 3.0), (2.0, 2.0), (1.0, 1.0)]]),
            ("a square along a stretch of the side", square4, [[(0.0, 1.0), (0.0, 2.0), (1.0, 2.0), (1.0, 1.0)]]),
            ("a notch from the bottom side", [(0.0, 0.0), (20.0, 0.0), (20.0, 20.0), (0.0, 20.0)], [[(10.0, 0.0), (7.0, 4.0), (13.0, 4.0)]]),
            ("a touching diamond and 16 free holes", [(0.0, 0.0), (10.0, 0.0), (10.0, 10.0), (0.0, 10.0)],
             [[(0.0, 5.0), (1.0, 6.0), (2.0, 5.0), (1.0, 4.0)]] + free),
        ]
        for o in (1e8, 1e10):
            cases.append(("a unit square at %g" % o, [(o, o), (o + 1, o), (o + 1, o + 1), (o, o + 1)], []))
        for o, w in ((1e7, 0.001), (1e8, 0.1)):
            cases.append(("a rhombus 2 x %g at %g" % (2 * w, o), [(o, o), (o + 1, o - w), (o + 2, o), (o + 1, o + w)], []))
        # its corners 1.2e-7 apart, which flaws() would take for one corner rounding set apart
        cases.append(("a sliver 1e-7 thick at 1e6", [(1e6, 1e6), (1e6 + 1, 1e6), (1e6 + 1, 1e6 + 2 ** -23), (1e6, 1e6 + 2 ** -23)], [], 1.0, 0.0))
        for case in cases:
            with self.subTest(case[0]):
                mesh = self.check_caps(*case[1:])
                del mesh

    def test_outlines_listed_from_each_corner(self):
        # where the cap's ring starts, and a spike or a web of no thickness across the end of
        # the list: the touching plates' outlines, and outlines with parts of no area, each
        # listed from every corner
        cases = touching_plates(random.Random(61)) + [
            ("a T of flange 0", [(-0.25, 0.0), (0.25, 0.0), (0.25, 2.0), (1.0, 2.0), (-1.0, 2.0), (-0.25, 2.0)], []),
            ("a U of web 0", [(0.0, 0.0), (2.0, 0.0), (2.0, 0.5), (0.0, 0.5), (0.0, 1.5), (2.0, 1.5), (2.0, 2.0), (0.0, 2.0)], []),
            ("a square with a spike from a corner", [(0.0, 0.0), (1.0, 0.0), (2.0, -1.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)], []),
        ]
        for label, outline, holes in cases:
            for k in range(len(outline)):
                with self.subTest(label, outline_from=k):
                    mesh = self.check_caps(listed_from(outline, k), holes)
                    del mesh

    def test_zero_thick_flanges_leave_out_what_has_no_area(self):
        def shape(kind, **sizes):
            made = getattr(p, kind)()
            for name, value in sizes.items():
                setattr(made, name, value)
            return made
        h = dict(overall_depth=2.0, bottom_flange_width=2.0, top_flange_width=2.0, web_thickness=0.5)
        cases = [
            ("a T of flange 0", shape("TShape", depth=2.0, flange_width=2.0, web_thickness=0.5), 1.0),
            ("a U of web 0", shape("UShape", depth=2.0, flange_width=2.0, flange_thickness=0.5), 2.0),
            ("a U of flange 0", shape("UShape", depth=2.0, flange_width=2.0, web_thickness=0.5), 1.0),
            ("a Z of flange 0", shape("ZShape", depth=2.0, flange_width=2.0, web_thickness=0.5), 1.0),
            ("an H of flanges 0", shape("HShape", **h), 1.0),
            ("an H of top flange 0", shape("HShape", bottom_flange_thickness=0.5, **h), 1.75),
            ("an H of bottom flange 0", shape("HShape", top_flange_thickness=0.5, **h), 1.75),
        ]
        for label, profile, area in cases:
            with self.subTest(label):
                triangles = triangles_of(e.LinearExtrusion(profile, 1.0).to_mesh())
                self.assertEqual(flaws(triangles), [])
                self.assertAlmostEqual(relative_volume(triangles), area, delta=1e-12)
                for z, facing in ((0.0, -1), (1.0, 1)):
                    cap = [t for t in triangles if all(pt[2] == z for pt in t)]
                    self.assertEqual([t for t in cap if (twice_area(*t)[2] > 0) != (facing > 0)], [])
                    self.assertAlmostEqual(sum(abs(twice_area(*t)[2]) for t in cap) / 2.0, area, delta=1e-12)
                    self.assertEqual(crossed_edges(cap), [])

    def test_glyph_caps_by_their_triangles(self):
        # the outline font's A and T, and a glyph whose counter meets its outline at a corner,
        # listed from that corner (and from the next), running either way round
        touching = "\n".join(["outline-font 1", "units 1000", "glyph P 700",
                               "contour 0,0 600,0 600,1000 0,1000", "contour 600,1000 400,900 500,800",
                               "glyph Q 700", "contour 0,1000 600,1000 600,0 0,0", "contour 400,900 500,800 600,1000", ""])
        scale = 0.001
        def placed(contours, x):
            return [[(x + px * scale, py * scale) for px, py in c] for c in contours]
        counter = [(600, 1000), (400, 900), (500, 800)]
        square = [(0, 0), (600, 0), (600, 1000), (0, 1000)]
        cases = [
            ("the outline font's A T", "AT", OUTLINE_FONT, placed([A_OUTLINE, A_HOLE], 0.0) + placed([T_GLYPH], 760 * scale)),
            ("a counter at the corner it is listed from", "PQ", touching, placed([square, counter], 0.0) + placed([square, counter], 700 * scale)),
        ]
        for label, content, font, contours in cases:
            with self.subTest(label):
                text = p.Text()
                text.content = content
                text.font = p.FontFile.parse(font.encode("utf-8"))
                # fill counter-clockwise, the counters clockwise: each glyph's second contour here
                loops = [c if (k % 2 == 0) == (loop_area(c) > 0) else c[::-1] for k, c in enumerate(contours)]
                if content == "AT":
                    loops = [loops[0], loops[1], loops[2] if loop_area(loops[2]) > 0 else loops[2][::-1]]
                area = sum(relative_area(loop) for loop in loops)
                triangles = triangles_of(e.LinearExtrusion(text, 0.5).to_mesh())
                self.assertEqual(flaws(triangles), [])
                sides = split_sides(loops)
                for z, facing in ((0.0, -1), (0.5, 1)):
                    cap = [t for t in triangles if all(pt[2] == z for pt in t)]
                    self.assertEqual(cap_flaws(cap, sides, facing, area), [], "cap at z = %r" % z)
                del text

    def test_loops_that_cross_are_refused_saying_where(self):
        square = [(0.0, 0.0), (20.0, 0.0), (20.0, 20.0), (0.0, 20.0)]
        cases = [
            ("a bow tie", [(0.0, 0.0), (2.0, 2.0), (2.0, 0.5), (0.0, 2.0)], [], "loops that cross at (1.1428571428571428, 1.1428571428571428)"),
            ("a symmetric bow tie", [(0.0, 0.0), (2.0, 2.0), (2.0, 0.0), (0.0, 2.0)], [],
             "loops that overlap, or wind the wrong way round, at (0, 0)"),
            ("two holes overlapping", square, [[(1.0, 1.0), (1.0, 5.0), (5.0, 5.0), (5.0, 1.0)], [(3.0, 3.0), (3.0, 7.0), (7.0, 7.0), (7.0, 3.0)]],
             "loops that overlap, or wind the wrong way round, at (3, 3)"),
            ("a hole crossing its outline", square, [[(15.0, 5.0), (15.0, 10.0), (25.0, 10.0), (25.0, 5.0)]], "loops that cross at (20, 5)"),
            ("a hole outside its outline", square, [[(25.0, 5.0), (25.0, 10.0), (30.0, 10.0), (30.0, 5.0)]],
             "a hole outside every filled outline at (25, 5)"),
        ]
        for label, outline, holes, where in cases:
            for make in (lambda: e.LinearExtrusion(plate(outline, holes), 1.0),
                         lambda: made_revolution(plate(outline, holes))):
                with self.subTest(label):
                    solid = make()
                    assert_shape_refused(self, solid, "be loops that neither cross nor overlap, not " + where)
                    del solid

    def test_corners_that_are_not_finite_are_refused_naming_the_corner(self):
        # NaN and either infinity in each coordinate of an outline's corner and of a hole's,
        # given or made by a transformed curve; corners that sizes or a font size carry past the
        # range of doubles
        square = [(0.0, 0.0), (20.0, 0.0), (20.0, 20.0), (0.0, 20.0)]
        hole = [(5.0, 5.0), (5.0, 10.0), (10.0, 10.0), (10.0, 5.0)]

        def shown(v):
            return "NaN" if v != v else "Infinity" if v == float("inf") else "-Infinity" if v == -float("inf") else "%d" % v

        def moved(points):
            return e.TransformedCurve(line(*points), u.Matrix4.translate(1.0, 2.0, 0.0))

        def swept(profile):
            solid = e.SweptAreaSolid()
            solid.shape, solid.directrix = profile, e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(0.0, 0.0, 1.0)])
            return solid

        def at(points, k, axis, bad):
            corner = list(points[k])
            corner[axis] = bad
            return points[:k] + [tuple(corner)] + points[k + 1:]

        cases = []
        for bad in (float("nan"), float("inf"), -float("inf")):
            for axis in (0, 1):
                outline, holed, centre = at(square, 2, axis, bad), at(hole, 1, axis, bad), at(square[:3], 1, axis, bad)

                def where(x, y):
                    return "(%s, %s)" % ((shown(bad), y) if axis == 0 else (x, shown(bad)))
                cases += [
                    ("the outline's corner", lambda outline=outline: plate(outline, [hole]), where("20", "20")),
                    ("a hole's corner", lambda holed=holed: plate(square, [holed]), where("5", "10")),
                    # through the matrix, 0 x NaN and 0 x infinity are NaN
                    ("the outline's corner moved", lambda outline=outline: p.ArbitraryProfile(moved(outline)),
                     "(%s, %s)" % (shown(outline[2][0] + 0.0 * outline[2][1] + 1.0), shown(0.0 * outline[2][0] + outline[2][1] + 2.0))),
                    ("a centre line's corner", lambda centre=centre: p.CenterLineProfile(line(*centre), 1.0), where("20", "0")),
                ]
        font = "\n".join(["outline-font 1", "glyph A 1", "contour 0,0 1e300,0 1e300,1e300 0,1e300", ""])
        far = p.Text()
        far.content, far.font, far.font_size = "A", p.FontFile.parse(font.encode("utf-8")), 1e10
        cases += [
            ("a corner scaled past the range of doubles",
             lambda: p.ArbitraryProfile(e.TransformedCurve(line((0.0, 0.0), (1.0, 0.0), (1.0, 1e10), (0.0, 1.0)),
                                                           u.Matrix4.scale(1e300, 1e300, 1.0))), "(1E+300, Infinity)"),
            ("a glyph at a font size past the range of doubles", lambda: far, "(Infinity, 0)"),
            ("a trapezium whose top reaches past the range of doubles",
             made(p.TrapeziumShape, bottom_x_dim=1.0, y_dim=1.0, top_x_dim=1e308, top_x_offset=1e308), "(-Infinity, -0.5)"),
        ]
        for label, profile, where in cases:
            for kind, solid in (("extruded", lambda: e.LinearExtrusion(profile(), 1.0)),
                                ("revolved", lambda: made_revolution(profile())), ("swept", lambda: swept(profile()))):
                with self.subTest(label, corner=where, solid=kind):
                    made_solid = solid()
                    assert_shape_refused(self, made_solid, "have finite corners, not a corner at " + where)
                    del made_solid
        del far

    def test_no_triangle_of_no_area_in_turned_planes(self):
        # a rectangle with a corner in the middle of each long side, turned in space: rounding
        # takes those corners off the line of their neighbours, by less than a cut may take
        def turned(pt):
            x, y, z = pt
            a, b = 2.0, 2.9
            y, z = y * math.cos(a) - z * math.sin(a), y * math.sin(a) + z * math.cos(a)
            return x * math.cos(b) + z * math.sin(b), y, -x * math.sin(b) + z * math.cos(b)
        points = [turned(pt) for pt in [(0, 0, 0), (1, 0, 0), (2, 0, 0), (2, 1, 0), (1, 1, 0), (0, 1, 0)]]
        triangles = cut_of(points, list(range(6)))
        self.assertEqual(len(triangles), 4)
        # each at least a quarter of the rectangle's area
        self.assertEqual([t for t in triangles if sum(x * x for x in twice_area(*t)) < 0.99], [])
        # a revolution's end caps with two holes touching at a corner
        solid = made_revolution(plate([(0.0, 0.0), (4.0, 0.0), (4.0, 4.0), (0.0, 4.0)],
                                      [[(1.0, 1.0), (1.0, 2.0), (2.0, 2.0), (2.0, 1.0)], [(2.0, 2.0), (2.0, 3.0), (3.0, 3.0), (3.0, 2.0)]]))
        triangles = triangles_of(solid.to_mesh())
        self.assertEqual(flaws(triangles), [])
        smallest = min(sum(x * x for x in twice_area(*t)) for t in triangles)
        self.assertGreater(smallest, 1e-6)
        del solid

    def test_a_square_from_the_axis_turned_a_full_turn_keeps_its_end_discs(self):
        # each wall beside the axis is a triangle: no quad with two corners at one place
        solid = e.RevolvedAreaSolid()
        solid.shape = plate([(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)], [])
        facets = stl_triangles(solid)
        cylinder = 24 * math.sin(math.pi / 12) * 0.5
        self.assertAlmostEqual(signed_volume(facets), cylinder, delta=1e-6)
        mesh = solid.to_mesh()
        points, polygons = read(mesh)
        self.assertEqual([polygon for polygon in polygons if len({points[i] for i in polygon}) < len(polygon)], [])
        self.assertEqual(flaws(triangles_of(mesh)), [])
        del solid, mesh


# ---- glyphs that lie apart, touch or overlap, cut together

# in font units, 1024 to the font size: each glyph a list of (contour, whether it fills)
EM = 1024
# its counter listed the same way round as its outline: nesting, not winding, makes it a hole
O_GLYPH = [(((0, 0), (512, 0), (512, 1024), (0, 1024)), True), (((128, 128), (384, 128), (384, 896), (128, 896)), False)]
LOW_BOX = [(((0, 0), (512, 0), (512, 512), (0, 512)), True)]
RAISED_BOX = [(((0, 1024), (512, 1024), (512, 2048), (0, 2048)), True)]
IN_COUNTER = [(((192, 384), (320, 384), (320, 640), (192, 640)), True)]
ACROSS_COUNTER = [(((300, 384), (500, 384), (500, 640), (300, 640)), True)]
CROSSED_BOXES = [(((0, 0), (512, 0), (512, 512), (0, 512)), True), (((256, 256), (768, 256), (768, 768), (256, 768)), True)]

# (label, content, {character: (advance, glyph)}); the font sizes they are laid out at, each
# a power of two, keep every corner exact
APART_OR_TOUCHING = [
    ("neighbours apart", "OO", {"O": (640, O_GLYPH)}),
    ("neighbours far apart", "OOO", {"O": (EM * 4096, O_GLYPH)}),
    ("neighbours touching along a side", "OOO", {"O": (512, O_GLYPH)}),
    ("a low glyph touching along part of its neighbour's side", "OoO", {"O": (512, O_GLYPH), "o": (512, LOW_BOX)}),
    ("a raised glyph touching its neighbour at a corner", "Ou", {"O": (512, O_GLYPH), "u": (512, RAISED_BOX)}),
    ("a glyph in the counter of the one before", "Oi", {"O": (0, O_GLYPH), "i": (512, IN_COUNTER)}),
]
OVERLAPPING = [
    ("neighbours overlapping by half", "OO", {"O": (256, O_GLYPH)}),
    ("neighbours overlapping by a unit", "OO", {"O": (511, O_GLYPH)}),
    ("a glyph drawn over itself", "OO", {"O": (0, O_GLYPH)}),
    ("a glyph across the counter of the one before", "Oi", {"O": (0, O_GLYPH), "i": (512, ACROSS_COUNTER)}),
    ("contours of one glyph that overlap", "X", {"X": (1024, CROSSED_BOXES)}),
    ("the last of a long line over the one before", "O" * 200 + "Ho", {"O": (640, O_GLYPH), "H": (256, O_GLYPH), "o": (512, LOW_BOX)}),
]
FONT_SIZES = (0.25, 1.0, 2.0, 8.0)


def glyph_text(content, glyphs, size):
    """(the Text, the loops of each glyph placed as the layout places them: filled ones
    counterclockwise, counters clockwise, in exact fractions)."""
    rows = ["outline-font 1", "units %d" % EM]
    for char, (advance, contours) in sorted(glyphs.items()):
        rows += ["glyph %s %d" % (char, advance)] + [contour(points) for points, _ in contours]
    text = p.Text()
    text.content = content
    text.font = p.FontFile.parse("\n".join(rows + [""]).encode("utf-8"))
    text.font_size = size
    scale, pen, placed = Fraction(size) / EM, 0, []
    for char in content:
        advance, contours = glyphs[char]
        placed.append([])
        for points, fills in contours:
            loop = [((pen + x) * scale, y * scale) for x, y in points]
            placed[-1].append(loop if (exact_area([loop]) > 0) == fills else loop[::-1])
        pen += advance
    return text, placed


def exact_cap_flaws(cap, facing, area):
    """The cap's triangles checked in exact arithmetic: none of no area, each facing the cap's
    way, their unsigned areas adding up to the region's."""
    found, covered = [], Fraction(0)
    for t in cap:
        (ax, ay), (bx, by), (cx, cy) = ((Fraction(pt[0]), Fraction(pt[1])) for pt in t)
        twice = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
        if twice == 0:
            found.append(("no area", t))
        elif (twice > 0) != (facing > 0):
            found.append(("facing inward", t))
        covered += abs(twice) / 2
    if covered != area:
        found.append(("covers %s of %s" % (covered, area),))
    return found[:5]


def on_outline(point, loop, reach):
    """Whether the loop's outline passes within a billionth of the reach of the point."""
    x, y = point
    for (ax, ay), (bx, by) in zip(loop, loop[1:] + loop[:1]):
        ax, ay, bx, by = float(ax), float(ay), float(bx), float(by)
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        if math.hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)) <= 1e-9 * reach:
            return True
    return False


def inside(point, loop):
    x, y = point
    crossings = 0
    for (ax, ay), (bx, by) in zip(loop, loop[1:] + loop[:1]):
        if (ay > y) != (by > y) and x < float(ax) + (y - float(ay)) * float(bx - ax) / float(by - ay):
            crossings += 1
    return crossings % 2 == 1


def where_loops_meet(point, loops, reach):
    """Whether the point lies on the outline of one loop and on or inside another: where two
    cross, or a corner of one lies on or inside another."""
    on = [k for k, loop in enumerate(loops) if on_outline(point, loop, reach)]
    return any(j != k and (j in on or inside(point, loops[j])) for k in on for j in range(len(loops)))


REFUSED_AT = re.compile(r"Proxy error\(System\.ArgumentException\): Shape must be loops that neither cross nor overlap, "
                        r"not (loops that cross|loops that overlap, or wind the wrong way round,) at \((\S+), (\S+)\) "
                        r"\(Parameter 'Shape'\)$")


class GlyphsCutTogether(support.HandleAccounting):
    """A text's glyphs are cut all together: glyphs apart or touching (along a side, part of
    one, at a corner, in a counter) give caps whose triangles cover each glyph once, checked in
    exact arithmetic; glyphs that overlap, neighbours or contours of one glyph, are refused as
    loops that cross, naming a point on the outlines of two of them."""

    def test_glyphs_apart_or_touching(self):
        for label, content, glyphs in APART_OR_TOUCHING:
            for size in FONT_SIZES:
                text, placed = glyph_text(content, glyphs, size)
                area = sum(exact_area([loop]) for glyph in placed for loop in glyph)
                floats = [[[(float(x), float(y)) for x, y in loop] for loop in glyph] for glyph in placed]
                # each glyph is cut on its own: its sides split where its own loops touch
                sides = [side for glyph in floats for side in split_sides(glyph)]
                with self.subTest(label, font_size=size):
                    triangles = triangles_of(e.LinearExtrusion(text, 0.5).to_mesh())
                    self.assertEqual(flaws(triangles), [])
                    for z, facing in ((0.0, -1), (0.5, 1)):
                        cap = [t for t in triangles if all(pt[2] == z for pt in t)]
                        self.assertEqual(exact_cap_flaws(cap, facing, area), [], "cap at z = %r" % z)
                        self.assertEqual(cap_flaws(cap, sides, facing, float(area)), [], "cap at z = %r" % z)
                with self.subTest(label, font_size=size, revolved=True):
                    want = revolved_solid_volume([loop for glyph in floats for loop in glyph], 1.0)
                    self.assertAlmostEqual(relative_volume(triangles_of(made_revolution(text).to_mesh())), want, delta=1e-9 * want)
                del text

    def test_glyphs_that_overlap_are_refused_saying_where(self):
        for label, content, glyphs in OVERLAPPING:
            for size in FONT_SIZES:
                text, loops = glyph_text(content, glyphs, size)
                reach = max(abs(float(c)) for glyph in loops for loop in glyph for pt in loop for c in pt)
                swept = e.SweptAreaSolid()
                swept.shape, swept.directrix = text, e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(0.0, 0.0, 1.0)])
                for kind, solid in (("extruded", e.LinearExtrusion(text, 1.0)), ("revolved", made_revolution(text)),
                                    ("swept", swept), ("mirrored", e.LinearExtrusion(p.MirroredProfile(text), 1.0))):
                    with self.subTest(label, font_size=size, solid=kind):
                        with self.assertRaises(RuntimeError) as caught:
                            solid.to_mesh()
                        found = REFUSED_AT.match(str(caught.exception))
                        self.assertIsNotNone(found, str(caught.exception))
                        x, y = float(found.group(2)), float(found.group(3))
                        if kind == "mirrored":
                            x = -x
                        self.assertTrue(where_loops_meet((x, y), [loop for glyph in loops for loop in glyph], reach), str(caught.exception))
                del text, swept, solid

# ---- loops that touch, far from the origin and at every scale

def snapped(points, grid=64.0):
    """The points on a grid of 1/64: moved by up to 2^36 they stay exact, so that a shape
    moved is the same shape."""
    return [(round(x * grid) / grid, round(y * grid) / grid) for x, y in points]


def relative_area(loop):
    """The signed area of a loop by the shoelace from its first corner, exact enough far from the origin."""
    x0, y0 = loop[0]
    return sum((a[0] - x0) * (b[1] - y0) - (b[0] - x0) * (a[1] - y0) for a, b in zip(loop[1:], loop[2:])) / 2.0


def relative_volume(triangles):
    """The signed volume of closed triangles, from a corner of theirs."""
    o = triangles[0][0]
    total = 0.0
    for t in triangles:
        a, b, c = (sub(pt, o) for pt in t)
        total += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0])
    return total / 6.0


def split_sides(loops):
    """The directed sides of the loops, each split at the corners of any loop lying on it (in
    their order along it): the edges a cut of the loops has, every touch made a shared corner."""
    corners = set(pt for loop in loops for pt in loop)
    sides = []
    for loop in loops:
        for a, b in zip(loop, loop[1:] + loop[:1]):
            on = [q for q in corners if q != a and q != b and min(a[0], b[0]) <= q[0] <= max(a[0], b[0]) and
                  min(a[1], b[1]) <= q[1] <= max(a[1], b[1]) and
                  (b[0] - a[0]) * (q[1] - a[1]) - (b[1] - a[1]) * (q[0] - a[0]) == 0]
            on.sort(key=lambda q: abs(q[0] - a[0]) + abs(q[1] - a[1]))
            chain = [a] + on + [b]
            sides += list(zip(chain, chain[1:]))
    return sides


def cap_flaws(cap, sides, facing, area):
    """What keeps the triangles of a cap (corners at one z) from covering the region once: a
    triangle of no area, or facing the other way, unsigned areas that do not add up to the
    region's, a loop side (split where loops touch) not the side of exactly one triangle, a
    triangle side not matched by one the other way, two triangles across one another."""
    found = []
    if not cap:
        return ["no triangles"]
    x0, y0 = cap[0][0][:2]
    covered = 0.0
    for t in cap:
        (ax, ay), (bx, by), (cx, cy) = ((pt[0] - x0, pt[1] - y0) for pt in t)
        twice = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)
        if twice == 0:
            found.append(("no area", t))
        elif (twice > 0) != (facing > 0):
            found.append(("facing inward", t))
        covered += abs(twice) / 2.0
    if abs(covered - area) > 1e-9 * area:
        found.append(("covers %r of %r" % (covered, area),))
    z = cap[0][0][2]
    boundary = [((a[0], a[1], z), (b[0], b[1], z)) if facing > 0 else ((b[0], b[1], z), (a[0], a[1], z)) for a, b in sides]
    found += flaws(cap, boundary, near=0.0)
    found += crossed_edges(cap)
    return found[:5]


def touching_plates(rng):
    """(label, outline, holes) of plates whose holes touch: the outline at its corners and in
    the middle of its sides, along a stretch of a side, one another and the outline together;
    seeded, all on the grid of snapped()."""
    def grid(lo, hi):
        return round(rng.uniform(lo, hi) * 8) / 8.0
    s = 12.0
    square = [(0.0, 0.0), (s, 0.0), (s, s), (0.0, s)]
    cases = []
    for k in range(3):
        # a triangle at each corner of the square, a diamond on each side's middle, free holes
        corners = [clockwise([c, (c[0] + dx * grid(1, 2), c[1] + dy * grid(2.5, 3.5)), (c[0] + dx * grid(2.5, 3.5), c[1] + dy * grid(1, 2))])
                   for c, dx, dy in ((square[0], 1, 1), (square[1], -1, 1), (square[2], -1, -1), (square[3], 1, -1))]
        y, x = grid(5, 7), grid(5, 7)
        sides = [clockwise([(0.0, y), (1.0, y + 1.0), (2.0, y), (1.0, y - 1.0)]),
                 clockwise([(s, y), (s - 1.0, y - 1.0), (s - 2.0, y), (s - 1.0, y + 1.0)]),
                 clockwise([(x, 0.0), (x + 1.0, 1.0), (x, 2.0), (x - 1.0, 1.0)]),
                 clockwise([(x, s), (x - 1.0, s - 1.0), (x, s - 2.0), (x + 1.0, s - 1.0)])]
        free = [clockwise(snapped(quad_hole(grid(3.5, 4), grid(3.5, 4), 1.5, rng))),
                clockwise(snapped(round_hole(grid(7, 7.5), grid(7, 7.5), 1.5, rng)))]
        cases.append(("a square with holes at its corners and sides, and free ones (%d)" % k, square, corners + sides + free))
    for k in range(2):
        # square holes along a stretch of each side, from its end or its middle
        a, w = grid(0, 4), grid(1, 2)
        stretches = [[(a, 0.0), (a, 1.0), (a + w, 1.0), (a + w, 0.0)],
                     [(s, a), (s - 1.0, a), (s - 1.0, a + w), (s, a + w)],
                     [(s - a, s), (s - a, s - 1.0), (s - a - w, s - 1.0), (s - a - w, s)],
                     [(0.0, s - a - w), (1.0, s - a - w), (1.0, s - a), (0.0, s - a)]]
        cases.append(("a square with square holes along stretches of its sides (%d)" % k, square,
                      [clockwise(h) for h in stretches]))
    for k in range(2):
        # a chain of triangles from the bottom side to the top, each touching the next at a
        # corner, one touching another's side, and a hole touching both
        x = grid(3, 9)
        chain = [clockwise([(x, 0.0), (x + 1.0, 3.0), (x - 1.0, 3.0)]), clockwise([(x + 1.0, 3.0), (x + 2.0, 6.0), (x, 6.0)]),
                 clockwise([(x + 1.0, 6.0), (x + 2.0, 9.0), (x, 9.0)]), clockwise([(x + 1.0, 9.0), (x + 2.0, s), (x, s)])]
        cases.append(("a square crossed by a chain of touching triangles (%d)" % k, square, chain))
    # a 16-gon with triangles from three of its corners, and the notch of the issue's plate
    outline = snapped(regular(16, 10.0))
    holes = []
    for c in (outline[0], outline[5], outline[11]):
        holes.append(clockwise([c, snapped([(0.7 * c[0] + 1.0, 0.7 * c[1])])[0], snapped([(0.7 * c[0], 0.7 * c[1] + 1.0)])[0]]))
    cases.append(("a 16-gon with holes from three corners", outline, holes))
    cases.append(("a plate with a notch from its bottom side", [(0.0, 0.0), (20.0, 0.0), (20.0, 20.0), (0.0, 20.0)],
                  [[(10.0, 0.0), (7.0, 4.0), (13.0, 4.0)]]))
    return cases


def listed_from(loop, k):
    k %= len(loop)
    return loop[k:] + loop[:k]


TRANSFORMS = [("moved by 1e3", (1e3, 1.0)), ("moved by 1e6", (1e6, 1.0)), ("moved by 1e9", (1e9, 1.0)),
              ("scaled by 1e-6", (0.0, 1e-6)), ("scaled by 1e6", (0.0, 1e6))]


def transformed(loops, move, scale):
    return [[(x * scale + move, y * scale + move) for x, y in loop] for loop in loops]


def cut_indices(mesh):
    cut = mesh.triangulate()
    return [list(polygon) for polygon in cut.polygons]


def beads(count):
    """A string of squares standing on a corner, each touching the next at a corner the outline
    passes twice."""
    bottom = [(float(k), (-1.0 if k % 2 else 0.0)) for k in range(2 * count + 1)]
    points = bottom + [pt for k in range(2 * count - 1, 0, -2) for pt in ((float(k), 1.0), (float(k - 1), 0.0))]
    return points[:-1] if points[-1] == points[0] else points


def cut_of(points, order):
    """The triangles (corner positions, z = 0) of one polygon over the points."""
    mesh = mesh_of(None, points, [order])
    triangles = triangles_of(mesh)
    del mesh
    return triangles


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


# ---- holes in a rim of many corners

def exactly_inside(point, loop):
    """Whether the point (off the loop) lies inside it, by the crossings of the ray to +x, exact."""
    x, y = Fraction(point[0]), Fraction(point[1])
    inside = False
    for a, b in zip(loop, loop[1:] + loop[:1]):
        (ax, ay), (bx, by) = (Fraction(a[0]), Fraction(a[1])), (Fraction(b[0]), Fraction(b[1]))
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            inside = not inside
    return inside


def distance_to(point, loop):
    x, y = point
    best = float("inf")
    for (ax, ay), (bx, by) in zip(loop, loop[1:] + loop[:1]):
        t = max(0.0, min(1.0, ((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
        best = min(best, math.hypot(x - ax - t * (bx - ax), y - ay - t * (by - ay)))
    return best


class FineRimContainment(support.HandleAccounting):
    """Holes in a spiked rim of 200 corners, each asked inside or outside it from the rim's tree of
    sides (the rays from most of them crossing many spikes): every hole exact arithmetic puts
    inside is taken, those with a corner on one of the rim's inner corners too, the caps
    covering the rim less the holes; each hole it puts outside is refused as outside."""

    def test_holes_judged_as_exact_arithmetic_judges_them(self):
        rng = random.Random(726)
        for move, scale in ((0.0, 1.0), (1e6, 1.0), (-3e3, 1e-6)):
            with self.subTest(move=move, scale=scale):
                spikes = 100
                rim = []
                for k in range(2 * spikes):
                    a = math.pi * k / spikes
                    r = rng.uniform(3.0, 10.0) if k % 2 else 1.0
                    rim.append((move + scale * r * math.cos(a), move + scale * r * math.sin(a)))
                size = 1e-3 * scale
                holes, outside = [], []
                for _ in range(150):
                    a, r = rng.uniform(0, 2 * math.pi), rng.uniform(0.1, 9.0)
                    x, y = move + scale * r * math.cos(a), move + scale * r * math.sin(a)
                    if distance_to((x, y), rim) < 10 * size:
                        continue
                    hole = [(x, y), (x, y + size), (x + size, y)]
                    (holes if exactly_inside((x, y), rim) else outside).append(hole)
                # on inner corners, pointing to the centre (their angle inside is more than half a turn)
                for k in range(0, 2 * spikes, 20):
                    (vx, vy), a = rim[k], math.pi * k / spikes
                    ux, uy = -math.cos(a) * 10 * size, -math.sin(a) * 10 * size
                    hole = [(vx, vy), (vx + ux + uy / 4, vy + uy - ux / 4), (vx + ux - uy / 4, vy + uy + ux / 4)]
                    # far from the origin the plain sum of the area may have the wrong sign
                    holes.append(hole if exact_area([hole]) < 0 else hole[::-1])
                self.assertGreater(len(holes), 20)
                self.assertGreater(len(outside), 20)
                solid = e.LinearExtrusion(plate(rim, holes), 1.0)
                want = exact_area([rim] + holes)
                self.assertAlmostEqual(float(exact_volume(triangles_of(solid.to_mesh()))), float(want), delta=1e-9 * float(want))
                for hole in outside[::4]:
                    with self.assertRaises(RuntimeError) as caught:
                        e.LinearExtrusion(plate(rim, [hole]), 1.0).to_mesh()
                    self.assertIn("not a hole outside every filled outline at (", str(caught.exception))
                del solid


def castle(rng, corners):
    """A rim of exactly that many corners on the integer lattice, counterclockwise: a body with
    towers 3 wide and 3 high standing 3 apart on its top, a corner at every point of the lattice
    along each side (but the bottom's, some of which are left out, and a few put between them
    to make the count), so that a ray from a lattice point along either axis meets the rim at
    its corners; with the towers' boxes."""
    towers = max(1, min(40, corners // 40))
    width = 6 * towers + 3
    height = max(4, (corners - 4 - 12 * towers - (width - 1)) // 2)
    top, boxes = [(width, height), (width - 1, height), (width - 2, height)], []
    for k in range(towers):
        x = width - 6 * k - 3
        boxes.append((x - 3, height, x, height + 3))
        top += [(x, height)] + [(x, height + j) for j in range(1, 4)] + [(x - 1, height + 3), (x - 2, height + 3)] + \
               [(x - 3, height + j) for j in range(3, -1, -1)] + [(x - 3 - j, height) for j in range(1, 3)]
    right = [(width, y) for y in range(0, height)]
    left = [(0, y) for y in range(height, 0, -1)]
    # the bottom's corners between its ends, some left out, a few at halves between to make the count
    inner = [(x, 0) for x in range(1, width)]
    short = corners - (len(right) + len(top) + len(left) + 1)
    assert 0 <= short < 2 * width, (corners, short)
    while len(inner) > short:
        inner.pop(rng.randrange(len(inner)))
    halves = [(x + 0.5, 0) for x in range(0, width)]
    rng.shuffle(halves)
    inner = sorted(inner + halves[:short - len(inner)])
    rim = [(0, 0)] + inner + right + top + left
    assert len(rim) == corners and len(set(rim)) == corners, (len(rim), corners)
    return [(float(x), float(y)) for x, y in rim], boxes, width, height


class HolesLevelWithRimCorners(support.HandleAccounting):
    """Square holes on the lattice of a castle-shaped rim of 33 to 1,000 corners (past 32 the
    rim's tree of sides answers), each hole's every corner level with corners of the rim along
    both axes, so that each ray from it passes through corners of the rim, where the rim runs
    on and where a tower's foot turns it back: a hole in the body or a tower is taken from any
    corner it starts at, its cap the rim less the holes; one in the space between two towers is
    refused as outside."""

    def test_rays_through_the_rims_corners(self):
        rng = random.Random(788)
        for corners in (33, 34, 40, 47, 48, 64, 65, 100, 129, 257, 512, 1000):
            rim, boxes, width, height = castle(rng, corners)
            inside = [square_hole(float(x), float(y), 1.0) for x, y in
                      [(1, 1), (width - 2, height - 2), (rng.randint(1, width - 2), rng.randint(1, height - 2))]]
            inside += [square_hole(float(x0 + 1), float(y0 + 1), 1.0) for x0, y0, _, _ in boxes[:3]]
            outside = [square_hole(float(x0 - 2), float(y0 + 1), 1.0) for x0, y0, _, _ in boxes[:-1][:3]]
            outside += [square_hole(float(width + 1), float(rng.randint(0, height - 1)), 1.0),
                        square_hole(float(rng.randint(0, width - 1)), -2.0, 1.0)]
            for start in range(4):
                holes = [hole[start:] + hole[:start] for hole in inside]
                with self.subTest(corners=corners, start=start):
                    triangles = triangles_of(e.LinearExtrusion(plate(rim, holes), 1.0).to_mesh())
                    self.assertEqual(flaws(triangles), [])
                    cap = [t for t in triangles if t[0][2] == t[1][2] == t[2][2] == 1.0]
                    self.assertEqual(sum(exact_area([[pt[:2] for pt in t]]) for t in cap), exact_area([rim] + holes))
                for hole in outside:
                    with self.subTest(corners=corners, start=start, outside=hole[0]):
                        with self.assertRaises(RuntimeError) as caught:
                            e.LinearExtrusion(plate(rim, holes + [hole[start:] + hole[:start]]), 1.0).to_mesh()
                        self.assertIn("not a hole outside every filled outline at (", str(caught.exception))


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


def exact_volume(triangles):
    """The volume the triangles bound, by the divergence theorem, exact."""
    total = Fraction(0)
    for t in triangles:
        a, b, c = ([Fraction(x) for x in pt] for pt in t)
        total += sum(x * y for x, y in zip(a, cross(b, c)))
    return total / 6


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


# ---- touches that rounding moved: corners computed by scaling, rotating, moving

def rounded(x, k, size=1.0):
    """x moved by k roundings (units in its last place; the sign says which way); 0, which
    a computed corner misses by roundings of the sizes it was computed from, by k of `size`'s."""
    if x == 0.0:
        return rounded(abs(size), k) - abs(size)
    bits, = struct.unpack("<q", struct.pack("<d", x))
    step = k if bits >= 0 else -k
    return struct.unpack("<d", struct.pack("<q", bits + step))[0]


def exact_twice(t, plane=(0, 1)):
    """Twice the signed area of a triangle's projection onto two of its coordinates, exactly."""
    (ax, ay), (bx, by), (cx, cy) = ((Fraction(pt[plane[0]]), Fraction(pt[plane[1]])) for pt in t)
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax)


def exact_area(loops):
    """The signed area of the loops (holes clockwise), exactly."""
    total = Fraction(0)
    for loop in loops:
        for a, b in zip(loop, loop[1:] + loop[:1]):
            total += Fraction(a[0]) * Fraction(b[1]) - Fraction(b[0]) * Fraction(a[1])
    return total / 2


def facing_flaws(cap, facing, area, slack=0.0, plane=(0, 1)):
    """What keeps the triangles of a cap (in the plane of two coordinates) from covering its
    region once, facing one way, checked exactly: a triangle of no area or facing the other
    way, unsigned areas not adding up to the region's (to `slack`, what rounding moved the
    corners by, and 1e-9 of it)."""
    found = []
    if not cap:
        return ["no triangles"]
    covered = Fraction(0)
    for t in cap:
        twice = exact_twice(t, plane)
        if twice == 0:
            found.append(("no area", t))
        elif (twice > 0) != (facing > 0):
            found.append(("facing inward", t))
        covered += abs(twice) / 2
    if abs(covered - abs(area)) > Fraction(1e-9) * abs(area) + Fraction(slack):
        found.append(("covers %r of %r" % (float(covered), float(area)),))
    return found[:5]


def perimeter(loops):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for loop in loops for a, b in zip(loop, loop[1:] + loop[:1]))


def stl_triangles(solid):
    """The facets of the solid's node saved as text STL, corner positions."""
    scene = orbyte.Scene()
    scene.root_node.create_child_node("solid", solid, None)
    facets, corners = [], []
    for row in saved(scene, orbyte.FileFormat.STLASCII).decode().splitlines():
        words = row.split()
        if words[:1] == ["vertex"]:
            corners.append(tuple(float(x) for x in words[1:]))
            if len(corners) == 3:
                facets.append(corners)
                corners = []
    del scene
    return facets


def extreme_caps(triangles):
    """The triangles lying in the two planes of one coordinate farthest apart (an extrusion's
    ends wherever a writer turns it), as ((lowest, -1), (highest, +1)) with the two others'
    coordinates for their plane."""
    for k in (2, 1, 0):
        flat = [t for t in triangles if t[0][k] == t[1][k] == t[2][k]]
        values = sorted({t[0][k] for t in flat})
        if len(values) >= 2:
            plane = tuple(i for i in range(3) if i != k)
            low = [t for t in flat if t[0][k] == values[0]]
            high = [t for t in flat if t[0][k] == values[-1]]
            # a right-handed plane (the two others in their order) faces +k for k = 2 and 0, -k for k = 1
            sign = -1 if k == 1 else 1
            return plane, ((low, -sign), (high, sign))
    return None, ()


def recuts(solid):
    """(how, triangles) of the solid's mesh cut into triangles by each cut the library has."""
    mesh = solid.to_mesh()
    yield "triangulate", triangles_of(mesh)
    cut = e.PolygonModifier.triangulate(mesh)
    points = [(v.x, v.y, v.z) for v in cut.control_points]
    yield "PolygonModifier.triangulate", [[points[i] for i in t] for t in cut.polygons]
    yield "STL", stl_triangles(solid)


def lattice_plate(rng, kinds):
    """(outline, holes, touching) on an integer lattice: a rectangle (or one with a notch) and
    holes touching its sides, its corners, a stretch of a side and one another, with the
    corners of theirs that lie on another loop (`touching`, as (hole, corner) pairs)."""
    w, h = rng.randint(14, 20), rng.randint(14, 20)
    outline = [(0, 0), (w, 0), (w, h), (0, h)]
    if "notch" in kinds:
        n = rng.randint(6, w - 6)
        outline = [(0, 0), (n - 2, 0), (n, 3), (n + 2, 0), (w, 0), (w, h), (0, h)]
    holes = []
    y = rng.randint(4, h - 4)
    x = rng.randint(5, w - 5)
    if "sides" in kinds:
        holes.append([(0, y), (2, y + 2), (4, y), (2, y - 2)][::-1])
        holes.append([(w, y), (w - 2, y - 1), (w - 3, y), (w - 2, y + 1)][::-1])
        holes.append([(x, h), (x + 1, h - 2), (x, h - 3), (x - 1, h - 2)][::-1])
    if "corner" in kinds:
        holes.append([(w, h), (w - 1, h - 3), (w - 3, h - 1)])
    if "stretch" in kinds:
        a = rng.randint(3, w - 8)
        holes.append([(a, 0), (a, 1), (a + 3, 1), (a + 3, 0)])
    if "chain" in kinds:
        # a diamond, a square whose side its corner touches, a triangle from the square's corner
        cx, cy = rng.randint(5, w - 10), rng.randint(4, h - 10)
        holes.append([(cx, cy), (cx + 1, cy + 1), (cx + 2, cy), (cx + 1, cy - 1)][::-1])
        holes.append([(cx + 2, cy - 1), (cx + 2, cy + 2), (cx + 5, cy + 2), (cx + 5, cy - 1)])
        holes.append([(cx + 5, cy + 2), (cx + 6, cy + 5), (cx + 7, cy + 3)][::-1])
    holes = [clockwise(hole) for hole in holes]
    corners = set(outline) | set(pt for hole in holes for pt in hole)
    sides = [(a, b) for loop in [outline] + holes for a, b in zip(loop, loop[1:] + loop[:1])]

    def on(q, a, b):
        return (q != a and q != b and (b[0] - a[0]) * (q[1] - a[1]) == (b[1] - a[1]) * (q[0] - a[0]) and
                min(a[0], b[0]) <= q[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= q[1] <= max(a[1], b[1]))
    touching = [(i, k) for i, hole in enumerate(holes) for k, q in enumerate(hole)
                if q in outline or any(on(q, a, b) for a, b in sides) or
                sum(q in other for other in holes) > 1]
    assert corners
    return outline, holes, touching


def mapped(loops, step, move, scale):
    """The lattice loops as doubles: each coordinate i as (i * step) * scale + move, rounded."""
    return [[((x * step) * scale + move, (y * step) * scale + move) for x, y in loop] for loop in loops]


def pushed(holes, touching, push, rng, way=1):
    """The holes with each touching corner moved: by `push` roundings each way at random when
    an int, else by that distance towards the middle of its hole (away from what it touches;
    `way` -1 the other way, across it)."""
    holes = [list(hole) for hole in holes]
    for i, k in touching:
        x, y = holes[i][k]
        if isinstance(push, int):
            size = max(abs(v) for hole in holes for pt in hole for v in pt)
            holes[i][k] = (rounded(x, rng.choice((-push, push)), size), rounded(y, rng.choice((-push, push)), size))
        else:
            mx = sum(pt[0] for pt in holes[i]) / len(holes[i]) - x
            my = sum(pt[1] for pt in holes[i]) / len(holes[i]) - y
            length = math.hypot(mx, my)
            holes[i][k] = (x + way * push * mx / length, y + way * push * my / length)
    return holes


def gasket(turns, radius=50.0):
    """A disc with round holes of radius 5 in a row touching one another, the first and last
    the rim, each placed by a turn of pi (or the turns given) round the centre of its own."""
    shape = p.ArbitraryProfile(e.Circle(radius))
    for k, turn in enumerate(turns):
        at = -radius + 5.0 + 10.0 * k
        placed = u.Matrix4.rotate_from_euler(0.0, 0.0, turn).concatenate(u.Matrix4.translate(at, 0.0, 0.0))
        shape.holes.append(e.TransformedCurve(e.Circle(5.0), placed))
    return shape


def on_side_triangle():
    """The triangle of the issue's revolution: four small holes whose corners lie on its long
    side at 0.1 steps, rounding off it."""
    holes = []
    for k in (2, 4, 6, 8):
        x, y = round(0.1 * k, 1), round(1.2 - 0.1 * k, 1)
        holes.append(clockwise([(x, y), (round(x - 0.1, 1), y), (x, round(y - 0.1, 1))]))
    return [(0.0, 0.0), (1.2, 0.0), (0.0, 1.2)], holes


class ComputedTouches(support.HandleAccounting):
    """Loops meant to touch whose corners land a few roundings to either side of the side or
    corner they touch: each cap, cut again by every cut the library has, checked by its
    triangles with exact arithmetic (each facing out, none of no area, unsigned areas adding
    up to the region); loops that cross by more are refused as loops that cross, where."""

    def check_extrusion(self, outline, holes, slack=0.0, height=1.0):
        area = exact_area([outline] + holes)
        solid = e.LinearExtrusion(plate(outline, holes), height)
        found = []
        for how, triangles in recuts(solid):
            plane, caps = extreme_caps(triangles)
            for cap, facing in caps:
                # text STL rounds corners to what its numbers keep: slivers may lose their area
                flaws_of = facing_flaws(cap, facing, area, slack + (1e-6 * abs(area) if how == "STL" else 0.0), plane)
                if how == "STL":
                    flaws_of = [f for f in flaws_of if f[0] != "no area"]
                found += [(how, facing) + tuple(f) for f in flaws_of]
        del solid
        return found[:5]

    def check_revolution(self, outline, holes, x0, slack=0.0, sweep=1.0):
        """The start cap (in the profile's plane, facing +z) and the end cap (turned by the sweep
        round the axis x = x0 along y) of the profile revolved."""
        area = exact_area([outline] + holes)
        solid = made_revolution(plate(outline, holes), sweep)
        solid.origin = u.Vector3(x0, 0.0, 0.0)
        triangles = triangles_of(solid.to_mesh())
        found = [("start",) + tuple(f) for f in facing_flaws([t for t in triangles if all(pt[2] == 0.0 for pt in t)], 1, area, slack)]
        # the end plane holds the axis and is turned by the sweep: it faces the way the turn goes
        s, c = math.sin(sweep), math.cos(sweep)
        reach = max(abs(x0), max(abs(v) for loop in [outline] + holes for pt in loop for v in pt))
        end = [t for t in triangles if all(abs((pt[0] - x0) * s + pt[2] * c) <= 1e-9 * reach for pt in t)]
        facing = (Fraction(-s), Fraction(0), Fraction(-c))
        covered = Fraction(0)
        for t in end:
            a, b, cc = ([Fraction(v) for v in pt] for pt in t)
            normal = cross(sub(b, a), sub(cc, a))
            along = sum(n * f for n, f in zip(normal, facing))
            if along <= 0:
                found.append(("end", "facing inward" if along < 0 else "no area", t))
            covered += Fraction(math.sqrt(float(sum(n * n for n in normal)))) / 2
        if abs(covered - abs(area)) > Fraction(1e-9) * abs(area) + Fraction(slack):
            found.append(("end", "covers %r of %r" % (float(covered), float(area))))
        self.assertEqual(flaws(triangles), [])
        del solid
        return found[:5]

    def test_the_shapes_computed_touches_were_found_wrong_in(self):
        def left_corner_inside(move, by):
            # the plate's hole touches its left side at a corner a few roundings inside it
            o = float(move)
            x = rounded(o, by) if by else 1e-16
            return ([(o, o), (o + 2, o), (o + 2, o + 2), (o, o + 2)],
                    [[(x, o + 1), (o + 0.5, o + 1.5), (o + 1, o + 1), (o + 0.5, o + 0.5)]])
        cases = [("a hole's corner 1e-16 inside the plate's side",) + left_corner_inside(0, 0)]
        for move in (1e3, 1e6, 1e9):
            for by in (1, 4):
                cases.append(("a hole's corner %d roundings inside the side at %g" % (by, move),) + left_corner_inside(move, by))
        cases.append(("a triangle with holes on its long side at 0.1 steps",) + on_side_triangle())
        for label, outline, holes in cases:
            # what the push moved the corner by, along the hole's sides
            slack = 4 * 2.0 ** -52 * max(1.0, abs(outline[0][0])) * perimeter([outline] + holes)
            with self.subTest(label):
                self.assertEqual(self.check_extrusion(outline, holes, slack), [])
            with self.subTest(label, revolved=True):
                for x0 in (-0.6000000000000001, -1.0, -5.0, -1000.0):
                    if outline[0][0] < 1e3:
                        self.assertEqual(self.check_revolution(outline, holes, x0 + outline[0][0], 1e-12), [], x0)

    def test_caps_keep_the_profiles_own_coordinates(self):
        # an extrusion untwisted round a far twist offset, and a revolution round a far axis:
        # the cap in the profile's plane is cut from the profile's corners, not re-rounded ones
        outline, holes = on_side_triangle()
        corners = set(pt for loop in [outline] + holes for pt in loop)
        extrusion = e.LinearExtrusion(plate(outline, holes), 1.0)
        extrusion.twist_offset = u.Vector3(1000.3, -7.1, 0.0)
        revolution = made_revolution(plate(outline, holes))
        revolution.origin = u.Vector3(-1000.0, 0.0, 0.0)
        for label, solid, facing in (("extruded", extrusion, -1), ("revolved", revolution, 1)):
            with self.subTest(label):
                cap = [t for t in triangles_of(solid.to_mesh()) if all(pt[2] == 0.0 for pt in t)]
                self.assertEqual(set(pt[:2] for t in cap for pt in t) - corners, set())
                self.assertEqual(facing_flaws(cap, facing, exact_area([outline] + holes)), [])
        del extrusion, revolution

    def test_round_holes_placed_by_rotations(self):
        # touching one another and the rim, each placed by a turn round its centre
        rng = random.Random(68)
        rows = [("the issue's gasket: a hole at the centre, one turned by pi beside it", None),
                ("a row of 10 across the disc, turned by pi", [math.pi] * 10),
                ("a row of 10, turned by steps of the circle's at random", [rng.randrange(24) * math.pi / 12 for _ in range(10)]),
                ("a row of 4 from the rim, turned by a quarter", [math.pi / 2] * 4)]
        for label, turns in rows:
            with self.subTest(label):
                if turns is None:
                    shape = p.ArbitraryProfile(e.Circle(50.0))
                    shape.holes.append(e.Circle(5.0))
                    turn = u.Matrix4.rotate_from_euler(0.0, 0.0, math.pi).concatenate(u.Matrix4.translate(10.0, 0.0, 0.0))
                    shape.holes.append(e.TransformedCurve(e.Circle(5.0), turn))
                else:
                    shape = gasket(turns)
                solid = e.LinearExtrusion(shape, 3.0)
                mesh = solid.to_mesh()
                points, polygons = read(mesh)
                caps = [[points[i] for i in polygon] for polygon in polygons if len({points[i][2] for i in polygon}) == 1]
                # the cap's ring: the outline and each hole, bridges both ways, its area the region's
                ring = [pt[:2] for pt in caps[-1]]
                area = exact_area([ring])
                for how, triangles in recuts(solid):
                    plane, ends = extreme_caps(triangles)
                    for cap, facing in ends:
                        found = facing_flaws(cap, facing, area, 1e-6 * area if how == "STL" else 1e-9, plane)
                        if how == "STL":
                            found = [f for f in found if f[0] != "no area"]
                        self.assertEqual(found, [], how)
                del shape, solid, mesh

    def test_lattice_plates_pushed_off_their_touches(self):
        # seeded plates on an integer lattice mapped to doubles at steps of 0.1 and 1/3, moved
        # and scaled, their touching corners pushed each way by roundings and by 1e-9 of their
        # size; every start corner of each hole somewhere among them
        rng = random.Random(681)
        kinds = [("sides",), ("corner", "stretch"), ("chain",), ("notch", "sides", "chain"), ("sides", "corner", "stretch", "chain")]
        places = [(0.0, 1.0), (1e6, 1.0), (1e9, 1.0), (0.0, 1e-6), (0.0, 1e6)]
        for n, kind in enumerate(kinds):
            outline, holes, touching = lattice_plate(rng, kind)
            self.assertTrue(touching)
            for step in (0.1, 1.0 / 3.0):
                for move, scale in places:
                    loops = mapped([outline] + holes, step, move, scale)
                    size = 20 * step * scale
                    for push in (0, 1, 4, 16, 1e-9 * size):
                        moved = pushed(loops[1:], touching, push, rng)
                        moved = [listed_from(hole, rng.randrange(len(hole))) for hole in moved]
                        reach = max(abs(v) for loop in loops for pt in loop for v in pt)
                        shift = push if not isinstance(push, int) else push * reach * 2.0 ** -52
                        slack = 4 * shift * perimeter(loops) + 1e-12 * size * size
                        with self.subTest(kind=kind, step=step, move=move, scale=scale, push=push):
                            self.assertEqual(self.check_extrusion(loops[0], moved, slack), [])
                        if move == 0.0 and scale == 1.0:
                            for x0 in (-1.0, -1000.0):
                                with self.subTest(kind=kind, step=step, push=push, revolved_about=x0):
                                    self.assertEqual(self.check_revolution(loops[0], moved, x0, slack), [])

    def test_glyphs_at_font_sizes(self):
        # a counter touching its outline's long side at a corner exact in font units, and
        # another along its left side; scaled, rounding moves them to either side
        font = p.FontFile.parse(b"outline-font 1\nunits 1000\nglyph A 700\ncontour 0,0 600,0 0,600\ncontour 200,400 200,200 0,200\n"
                                b"glyph B 700\ncontour 0,0 900,0 900,900 0,900\ncontour 300,0 300,300 600,300 600,0\n"
                                b"contour 900,450 700,600 700,300\n")
        for content, loops in (("A", [[(0, 0), (600, 0), (0, 600)], [(200, 400), (200, 200), (0, 200)]]),
                               ("B", [[(0, 0), (900, 0), (900, 900), (0, 900)], [(300, 0), (300, 300), (600, 300), (600, 0)],
                                      [(900, 450), (700, 600), (700, 300)]])):
            for size in (0.3, 0.7, 1.0, 2.0, 7.0, 12.0, 0.01, 1e-6, 1e6):
                with self.subTest(content, font_size=size):
                    text = p.Text()
                    text.content, text.font, text.font_size = content, font, size
                    scaled = [[(x * size / 1000.0, y * size / 1000.0) for x, y in loop] for loop in loops]
                    area = exact_area([scaled[0]] + [clockwise(loop) for loop in scaled[1:]])
                    solid = e.LinearExtrusion(text, 1.0)
                    triangles = triangles_of(solid.to_mesh())
                    plane, ends = extreme_caps(triangles)
                    # the glyph's corners are scaled in single precision: its area is the font units' to 1e-6
                    for cap, facing in ends:
                        self.assertEqual(facing_flaws(cap, facing, area, 1e-6 * area, plane), [])
                    del text, solid

    def test_holes_along_long_stretches_of_their_outline(self):
        # a hole sharing 16, 30 or 60 corners of a traced outline's side, listed from each corner
        for shared in (16, 30, 60):
            outline = [(float(k), 0.0) for k in range(shared + 4)] + [(shared + 4.0, 5.0), (0.0, 5.0)]
            hole = [(float(k), 0.0) for k in range(2, shared + 2)] + [(shared + 1.0, 2.0), (2.0, 2.0)]
            hole = clockwise(hole)
            for k in range(len(hole)):
                with self.subTest(shared=shared, listed_from=k):
                    found = self.check_extrusion(outline, [listed_from(hole, k)])
                    self.assertEqual(found, [])

    def test_loops_crossing_by_more_than_a_touch_are_refused_as_crossing(self):
        square = [(0.0, 0.0), (20.0, 0.0), (20.0, 20.0), (0.0, 20.0)]
        cases = [
            ("a diamond across the side by 1e-9 of it", square, [clockwise([(-2e-8, 10.0), (1.0, 11.0), (2.0, 10.0), (1.0, 9.0)])],
             "loops that cross at (0, 10.00000002)"),
            ("a hole crossing its outline from its first corner", square, [clockwise([(25.0, 5.0), (25.0, 10.0), (15.0, 10.0), (15.0, 5.0)])],
             "loops that cross at (20, 5)"),
        ]
        for label, outline, holes, where in cases:
            for make in (lambda: e.LinearExtrusion(plate(outline, holes), 1.0), lambda: made_revolution(plate(outline, holes))):
                with self.subTest(label):
                    solid = make()
                    assert_shape_refused(self, solid, "be loops that neither cross nor overlap, not " + where)
                    del solid
        # the lattice plates' touching corners pushed across what they touch by 1e-9 of their size
        rng = random.Random(684)
        for kind in (("sides",), ("corner", "stretch"), ("chain",)):
            outline, holes, touching = lattice_plate(rng, kind)
            # moved by 1e6, 1e-9 of the size is within a touch: 1e-7 of it is not
            for move, scale, share in ((0.0, 1.0, 1e-9), (1e6, 1.0, 1e-7), (0.0, 1e-6, 1e-9)):
                loops = mapped([outline] + holes, 0.1, move, scale)
                moved = pushed(loops[1:], touching, share * 2 * scale, rng, -1)
                with self.subTest(kind=kind, move=move, scale=scale):
                    solid = e.LinearExtrusion(plate(loops[0], moved), 1.0)
                    with self.assertRaises(RuntimeError) as caught:
                        solid.to_mesh()
                    self.assertIn("not loops that cross at (", str(caught.exception))
                    del solid
        # a round hole through the rim, not one outside it
        shape = p.ArbitraryProfile(e.Circle(50.0))
        shape.holes.append(e.TransformedCurve(e.Circle(5.0), u.Matrix4.translate(48.0, 0.0, 0.0)))
        solid = e.LinearExtrusion(shape, 1.0)
        with self.assertRaises(RuntimeError) as caught:
            solid.to_mesh()
        self.assertIn("not loops that cross at (", str(caught.exception))
        del shape, solid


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
