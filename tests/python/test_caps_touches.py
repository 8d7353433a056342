"""Caps of loops that touch, checked in exact arithmetic: a text's glyphs cut all together, those
apart or touching covered once and those that overlap refused, and loops meant to touch whose
corners land a few roundings to either side of what they touch, cut again by every cut."""
import math
import random
import unittest
from fractions import Fraction

import caps_support
import support
from scene_files import assert_shape_refused, cross, sub
from parametric_support import read
from caps_support import (EM, LOW_BOX, REFUSED_AT, cap_flaws, clockwise, exact_area, facing_flaws, flaws, glyph_text,
                          listed_from, made_revolution, plate, recuts, relative_volume, revolved_solid_volume, rounded,
                          split_sides, triangles_of, where_loops_meet)

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    caps_support.set_up()
    orbyte, e, p, u = caps_support.orbyte, caps_support.e, caps_support.p, caps_support.u


# its counter listed the same way round as its outline: nesting, not winding, makes it a hole
O_GLYPH = [(((0, 0), (512, 0), (512, 1024), (0, 1024)), True), (((128, 128), (384, 128), (384, 896), (128, 896)), False)]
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

def perimeter(loops):
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for loop in loops for a, b in zip(loop, loop[1:] + loop[:1]))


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


if __name__ == "__main__":
    unittest.main()
