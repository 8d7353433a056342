"""The caps that close an open sweep's ends, checked against Python's own arithmetic: each cap
covers its outline less its holes once, each hole joined in through a bridge to a point it
sees, holes in fine spiked rims and level with a rim's corners told inside or outside it, and
the triangles of a closed solid match edge for edge with none of no area."""
import math
import random
import unittest
from fractions import Fraction

import caps_support
import support
from scene_files import A_HOLE, A_OUTLINE, OUTLINE_FONT, T_GLYPH, assert_shape_refused, signed_volume
from parametric_support import made, read, volume
from caps_support import (T_OUTLINE, cap_flaws, clockwise, comb_outline, crossed_edges, crossing, cut_of, exact_area,
                          exact_volume, flaws, inside, line, listed_from, loop_area, made_revolution, plate, regular,
                          relative_volume, revolved_solid_volume, split_sides, stl_triangles, triangles_of, twice_area)

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    caps_support.set_up()
    orbyte, e, p, u = caps_support.orbyte, caps_support.e, caps_support.p, caps_support.u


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



def spiked(tips, core, tip, turn=0.0):
    return [((tip, core)[k % 2] * math.cos(turn + k * math.pi / tips),
             (tip, core)[k % 2] * math.sin(turn + k * math.pi / tips)) for k in range(2 * tips)]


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


# ---- loops that touch, far from the origin and at every scale

def snapped(points, grid=64.0):
    """The points on a grid of 1/64: moved by up to 2^36 they stay exact, so that a shape
    moved is the same shape."""
    return [(round(x * grid) / grid, round(y * grid) / grid) for x, y in points]


def relative_area(loop):
    """The signed area of a loop by the shoelace from its first corner, exact enough far from the origin."""
    x0, y0 = loop[0]
    return sum((a[0] - x0) * (b[1] - y0) - (b[0] - x0) * (a[1] - y0) for a, b in zip(loop[1:], loop[2:])) / 2.0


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
    # a 16-gon with triangles from three of its corners, and the notch of the plate
    outline = snapped(regular(16, 10.0))
    holes = []
    for c in (outline[0], outline[5], outline[11]):
        holes.append(clockwise([c, snapped([(0.7 * c[0] + 1.0, 0.7 * c[1])])[0], snapped([(0.7 * c[0], 0.7 * c[1] + 1.0)])[0]]))
    cases.append(("a 16-gon with holes from three corners", outline, holes))
    cases.append(("a plate with a notch from its bottom side", [(0.0, 0.0), (20.0, 0.0), (20.0, 20.0), (0.0, 20.0)],
                  [[(10.0, 0.0), (7.0, 4.0), (13.0, 4.0)]]))
    return cases


TRANSFORMS = [("moved by 1e3", (1e3, 1.0)), ("moved by 1e6", (1e6, 1.0)), ("moved by 1e9", (1e9, 1.0)),
              ("scaled by 1e-6", (0.0, 1e-6)), ("scaled by 1e6", (0.0, 1e6))]


def transformed(loops, move, scale):
    return [[(x * scale + move, y * scale + move) for x, y in loop] for loop in loops]


def cut_indices(mesh):
    cut = mesh.triangulate()
    return [list(polygon) for polygon in cut.polygons]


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


if __name__ == "__main__":
    unittest.main()
