"""The cut's growth, pinned by what the machine cannot blur: the steps the sweep takes in its
tree of the edges across it (each step down, up or round the tree and each look-up in it, as
the managed probe counts them), per corner, on shapes that keep many edges across the sweep
at once. A balanced tree takes steps per corner that grow as the logarithm of the corners; a
tree out of balance (a plain search tree) or a scan of the edges takes as many as there are
edges across the sweep, which on these shapes grow with the corners. The shapes are the
growth benchmark's, which times the same cuts."""
import ctypes
import math
import os
import random
import sys
import unittest

import support

sys.path.insert(0, os.path.join(support.REPOSITORY, "bench"))
import bench_growth  # noqa: E402

orbyte = cut_steps = touch_steps = None

# steps per corner at most this many times log2 of the corners: the balanced tree takes 1.0
# to 2.1 on the rows below, a plain search tree 7.9 to 800 at 8 n (1.8 to 126 at n), a scan of
# the edges across the sweep for each corner 8.8 to 310 at 8 n
STEPS_PER_LOG = 4.0
# from n to 8 n corners the steps per corner grow at most as log2 of the corners does, with
# this to spare: the balanced tree's grow by 0.82 to 0.93 of it, a plain search tree's by
# 4.3 to 6.4 times it, a scan's by 3.6 to 6.3 times
GROWTH_SPARE = 1.25


def setUpModule():
    global orbyte, cut_steps, touch_steps
    orbyte = support.joined()
    cut_steps = support.Probe().function("CutSteps", ctypes.c_longlong)
    touch_steps = support.Probe().function("TouchSteps", ctypes.c_longlong)


def upright(outline):
    """The outline turned a quarter round, counterclockwise still: a comb or a row of beads
    lying along the sweep then stands across it, every tooth or bead across the sweep at once."""
    return lambda corners: [(-y, x) for x, y in outline(corners)]


def triangulated(outline):
    """(corners, steps) of Mesh.triangulate() of one polygon, the outline of that many corners."""
    def measure(corners):
        points = outline(corners)
        mesh = orbyte.entities.Mesh("outline")
        for x, y in points:
            mesh.control_points.append(orbyte.utilities.Vector4(x, y, 0.0, 1.0))
        mesh.create_polygon(list(range(len(points))))
        before = cut_steps()
        mesh.triangulate()
        return len(points), cut_steps() - before
    return measure


def extruded(profile):
    """(corners, steps) of LinearExtrusion(profile, 1.0).to_mesh(), the profile an outline of
    four corners with that many holes of four (one cut joins the holes in for both caps; two
    where holes touch the outline's side, the second after the touches are split)."""
    def line(points):
        return orbyte.entities.Line.from_points([orbyte.utilities.Vector3(x, y, 0.0) for x, y in points])

    def measure(holes):
        solid = orbyte.entities.LinearExtrusion(profile(holes, line), 1.0)
        before = cut_steps()
        solid.to_mesh()
        return 4 * (holes + 1), cut_steps() - before
    return measure


def text_page(glyphs):
    """(corners, steps) of LinearExtrusion(text, 1.0).to_mesh(), the text a page of that many
    glyphs of the built-in font (8 corners each) in as many lines as a line has glyphs: its
    loops are cut all together, each line's glyphs across the sweep at once, then glyph by glyph."""
    side = int(math.ceil(math.sqrt(glyphs)))
    text = orbyte.profiles.Text()
    text.content = "\n".join("x" * side for _ in range(glyphs // side)) + "\n" + "x" * (glyphs % side)
    solid = orbyte.entities.LinearExtrusion(text, 1.0)
    before = cut_steps()
    solid.to_mesh()
    return 8 * glyphs, cut_steps() - before


# (family, measure, n): each measured at n and at 8 n
FAMILIES = (
    ("a column of holes up a strip", extruded(bench_growth.hole_column_strip), 1000),
    ("a column of holes touching a strip's side", extruded(bench_growth.touching_column_strip), 1000),
    ("a page of text", text_page, 1000),
    ("a star of long spikes", triangulated(bench_growth.star), 1000),
    ("a circle with sparse spikes", triangulated(bench_growth.spikes), 8000),
    ("a star of uneven spikes", triangulated(bench_growth.jagged), 1000),
    ("a comb across the sweep", triangulated(upright(bench_growth.comb)), 1000),
    ("beads across the sweep", triangulated(upright(bench_growth.beads)), 1000),
    ("a zigzag band across the sweep", triangulated(upright(bench_growth.zigzag)), 1000),
)


class CutGrowth(unittest.TestCase):
    """On every family the sweep passes every corner, its steps per corner stay within a few
    times log2 of the corners, and from n to 8 n corners they grow no faster than that logarithm."""

    def test_steps_per_corner_grow_as_the_logarithm(self):
        for family, measure, n in FAMILIES:
            with self.subTest(family=family):
                (small, small_steps), (large, large_steps) = measure(n), measure(8 * n)
                rows = "%d corners: %d steps, %d corners: %d steps" % (small, small_steps, large, large_steps)
                for corners, steps in ((small, small_steps), (large, large_steps)):
                    # fewer than a step a corner: the sweep gave up before it passed them
                    self.assertGreaterEqual(steps, corners, rows)
                    self.assertLessEqual(steps / corners, STEPS_PER_LOG * math.log2(corners), rows)
                growth = (large_steps / large) / (small_steps / small)
                self.assertLessEqual(growth, GROWTH_SPARE * math.log2(large) / math.log2(small), rows)


def touched(profile):
    """(corners, steps) of LinearExtrusion(profile, 1.0).to_mesh(), the steps those of the
    trees of corners and regions (BoxTree) the touches and the holes' grouping look in."""
    def measure(count):
        tree_steps = support.Probe().function("BoxTreeSteps", ctypes.c_longlong)
        corners = [0]

        def line(points):
            corners[0] += len(points)
            return orbyte.entities.Line.from_points([orbyte.utilities.Vector3(x, y, 0.0) for x, y in points])

        solid = orbyte.entities.LinearExtrusion(profile(count, line), 1.0)
        before = tree_steps()
        solid.to_mesh()
        return corners[0], tree_steps() - before
    return measure


def text_column(glyphs):
    """(corners, steps) of LinearExtrusion(text, 1.0).to_mesh(), the text a column of that many
    lines of an "o" (a glyph round a hole) and a line of a million spaces and an "o" after it:
    each hole is grouped with the glyph round it among the glyphs in a speck of the text's box,
    and the touches of all the glyphs' sides are looked for together."""
    tree_steps = support.Probe().function("BoxTreeSteps", ctypes.c_longlong)
    one = orbyte.profiles.Text()
    one.content = "o"
    # an extrusion has a control point for each corner at each of its two ends
    corners = len(orbyte.entities.LinearExtrusion(one, 1.0).to_mesh().control_points) // 2
    text = orbyte.profiles.Text()
    text.content = "o\n" * (glyphs - 1) + " " * 1000000 + "o"
    solid = orbyte.entities.LinearExtrusion(text, 1.0)
    before = tree_steps()
    solid.to_mesh()
    return glyphs * corners, tree_steps() - before


# (family, measure, n, tree steps per corner at most this many times log2 of the corners):
# each measured at n and at 8 n. The plates' sides each ask the tree once, which takes 2.3 to
# 2.6 times the logarithm; a text's glyphs are cut together before each is cut on its own, so
# that each side asks twice, 4.6 to 4.8 times it. One leaf of every corner (as a grid over the
# plate's box with every corner in one of its cells) takes as many as there are corners.
CLUSTERED = (
    ("a round hole touching the side of a wide plate", touched(bench_growth.touching_round_plate), 1000, 3.0),
    ("holes in a corner of a wide plate, one touching its side", touched(bench_growth.corner_holes_plate), 256, 3.0),
    ("a column of glyphs in a text's wide box", text_column, 500, 6.0),
)


class ClusteredTouches(unittest.TestCase):
    """Where the corners cluster in a speck of a wide plate, the touches and the holes' grouping
    take steps per corner that stay within a few times log2 of the corners, and from n to 8 n
    corners grow no faster than that logarithm."""

    def test_steps_per_corner_grow_as_the_logarithm(self):
        for family, measure, n, per_log in CLUSTERED:
            with self.subTest(family=family):
                (small, small_steps), (large, large_steps) = measure(n), measure(8 * n)
                rows = "%d corners: %d steps, %d corners: %d steps" % (small, small_steps, large, large_steps)
                for corners, steps in ((small, small_steps), (large, large_steps)):
                    # fewer than a step a corner: the touches were never looked for
                    self.assertGreaterEqual(steps, corners, rows)
                    self.assertLessEqual(steps / corners, per_log * math.log2(corners), rows)
                growth = (large_steps / large) / (small_steps / small)
                self.assertLessEqual(growth, GROWTH_SPARE * math.log2(large) / math.log2(small), rows)

    def test_corners_at_one_place_or_of_no_number(self):
        """Many holes of the same corners touching the side (each place is looked for once), a
        touching hole beside holes with corners that are not finite, or a plate and holes near
        the limits of doubles: a mesh or a refusal, after a few steps a corner."""
        tree_steps = support.Probe().function("BoxTreeSteps", ctypes.c_longlong)
        nan, inf, big = float("nan"), float("inf"), 1.5e308
        square = [(0.0, 0.0), (4.0, 0.0), (4.0, 4.0), (0.0, 4.0)]
        diamond = [(0.0, 2.0), (1.0, 3.0), (2.0, 2.0), (1.0, 1.0)]
        cases = (
            ("4,000 diamonds touching the side at one place", square, [diamond] * 4000),
            ("4,000 holes with a corner of no number", square, [diamond] + [[(2.5, 2.5), (nan, 3.0), (3.0, 3.0)]] * 4000),
            ("4,000 holes with an infinite corner", square, [diamond] + [[(2.5, 2.5), (inf, -inf), (3.0, 3.0)]] * 4000),
            ("4,000 holes near the limits of doubles", [(-big, -big), (big, -big), (big, big), (-big, big)],
             [[(-big, 0.0), (0.0, big / 2), (big / 2, 0.0), (0.0, -big / 2)]] +
             [[(k * 1e304, 1e300), (k * 1e304, 2e300), (k * 1e304 + 5e299, 2e300)] for k in range(1, 4001)]),
        )
        for label, outline, holes in cases:
            with self.subTest(label):
                shape = orbyte.profiles.ArbitraryProfile(orbyte.entities.Line.from_points(
                    [orbyte.utilities.Vector3(x, y, 0.0) for x, y in outline]))
                for hole in holes:
                    shape.holes.append(orbyte.entities.Line.from_points([orbyte.utilities.Vector3(x, y, 0.0) for x, y in hole]))
                before = tree_steps()
                try:
                    orbyte.entities.LinearExtrusion(shape, 1.0).to_mesh()
                except RuntimeError as error:
                    self.assertIn("System.ArgumentException", str(error))
                corners = len(outline) + sum(len(hole) for hole in holes)
                self.assertLessEqual(tree_steps() - before, 100 * corners)


def perforated(rim):
    """(corners, steps) of LinearExtrusion(panel, 1.0).to_mesh(), the panel a round rim round
    that many square holes (bench_growth.perforated_panel), the steps the sides the holes'
    containment asked of the rim and the nodes of its tree of sides visited to find them."""
    containment_steps = support.Probe().function("ContainmentSteps", ctypes.c_longlong)

    def measure(holes):
        def line(points):
            return orbyte.entities.Line.from_points([orbyte.utilities.Vector3(x, y, 0.0) for x, y in points])
        solid = orbyte.entities.LinearExtrusion(bench_growth.perforated_panel(rim)(holes, line), 1.0)
        before = containment_steps()
        solid.to_mesh()
        return 4 * holes + (rim or holes), containment_steps() - before
    return measure


class ContainmentGrowth(unittest.TestCase):
    """Each hole's containment in the rim round it asks the sides near a corner of it and across
    the ray from there, found in a tree of the rim's sides: with holes and rim corners grown
    together from n to 8 n, the steps per corner stay within a few times log2 of the corners
    and grow no faster than it (walking the rim for each hole takes as many as its corners,
    a fifth of all: 200 a corner at n = 1,000, 15 times the logarithm)."""

    def test_steps_per_corner_grow_as_the_logarithm(self):
        # the tree takes 0.53 to 0.66 times the logarithm on these
        for family, measure, n in (("a fine rim round as many holes", perforated(None), 1000),
                                   ("a rim of 64 corners round many holes", perforated(64), 1000)):
            with self.subTest(family=family):
                (small, small_steps), (large, large_steps) = measure(n), measure(8 * n)
                rows = "%d corners: %d steps, %d corners: %d steps" % (small, small_steps, large, large_steps)
                for corners, steps in ((small, small_steps), (large, large_steps)):
                    # fewer than a step a hole: containment was never asked
                    self.assertGreaterEqual(steps, corners // 5, rows)
                    self.assertLessEqual(steps / corners, 2.0 * math.log2(corners), rows)
                growth = (large_steps / large) / (small_steps / small)
                self.assertLessEqual(growth, GROWTH_SPARE * math.log2(large) / math.log2(small), rows)


def comb(turn, long=False):
    """(corners, steps) of LinearExtrusion(comb, 1.0).to_mesh(), the comb of that many rim corners
    with a hole in every tooth (bench_growth.comb_teeth) turned by `turn`, its teeth 10 high or
    (`long`) 8 times as high as the comb is wide, the steps those of its holes' containment (as
    perforated)."""
    containment_steps = support.Probe().function("ContainmentSteps", ctypes.c_longlong)

    def measure(rim):
        def line(points):
            return orbyte.entities.Line.from_points([orbyte.utilities.Vector3(x, y, 0.0) for x, y in points])
        solid = orbyte.entities.LinearExtrusion(bench_growth.comb_teeth(rim, line, turn, 8.0 * rim if long else 10.0), 1.0)
        before = containment_steps()
        solid.to_mesh()
        return 2 * rim, containment_steps() - before
    return measure


# steps per corner at most this many times log2 of the corners: the shortest ray takes 0.89 to
# 0.93 times it on the combs of short teeth below, 3.0 to 3.4 on those of long teeth, where the
# rays across the teeth are the shorter and are given up; the ray to +x alone 11 at n and 68 at
# 8 n on the short teeth up or down
COMB_PER_LOG = 4.0
# a comb's teeth standing up, down, left and right: each hole's ray along the teeth crosses one
# side of its own tooth, the ray across them every tooth on its way; long teeth make the rays
# across them the shorter
COMBS = (("teeth up", comb(lambda x, y: (x, y))), ("teeth left", comb(lambda x, y: (-y, x))),
         ("teeth down", comb(lambda x, y: (-x, -y))), ("teeth right", comb(lambda x, y: (y, -x))),
         ("long teeth up, the rays across them the shorter", comb(lambda x, y: (x, y), True)),
         ("long teeth left, the rays across them the shorter", comb(lambda x, y: (-y, x), True)))


class ContainmentAcrossTeeth(unittest.TestCase):
    """Holes in every tooth of a comb, each ray across the teeth crossing every tooth on its
    way: each hole's containment asks the ray that crosses fewest sides, whichever way the
    teeth stand, so that with the rim grown from n to 8 n corners the steps per corner stay
    within a few times log2 of the corners and grow no faster than it (the ray to +x alone
    takes as many as the teeth to its right: 126 a corner at n = 1,000, 950 at 8 n)."""

    def test_steps_per_corner_grow_as_the_logarithm(self):
        for family, measure in COMBS:
            with self.subTest(family=family):
                (small, small_steps), (large, large_steps) = measure(1000), measure(8000)
                rows = "%d corners: %d steps, %d corners: %d steps" % (small, small_steps, large, large_steps)
                for corners, steps in ((small, small_steps), (large, large_steps)):
                    # fewer than a step a hole: containment was never asked
                    self.assertGreaterEqual(steps, corners // 8, rows)
                    self.assertLessEqual(steps / corners, COMB_PER_LOG * math.log2(corners), rows)
                growth = (large_steps / large) / (small_steps / small)
                self.assertLessEqual(growth, GROWTH_SPARE * math.log2(large) / math.log2(small), rows)


def flat_arc(corners):
    """A convex polygon: an arc of the corners bulging 0.4 of the tolerance of a touch below the
    line of its ends, and its apex far above: a fan from the first corner is all slivers, each
    turned in its turn (a cascade from the apex down the arc)."""
    bulge = 0.4 * corners * 2.0 ** -46
    return [(float(k), -bulge * math.sin(math.pi * k / (corners - 2))) for k in range(corners - 1)] + [(corners / 2.0, corners / 3.0)]


def jittered_run(corners):
    """The same with its corners jittered to either side of the line by up to 2 tolerances (seeded): the sweep's cut."""
    rng = random.Random(786)
    tol = corners * 2.0 ** -46
    return [(float(k), rng.uniform(-2 * tol, 2 * tol) if 0 < k < corners - 2 else 0.0) for k in range(corners - 1)] + \
        [(corners / 2.0, corners / 3.0)]


class SliverGrowth(unittest.TestCase):
    """Slivers turned out of a cut: each turn leaves one fewer, and puts back at most four
    triangles beside it, so that the triangles looked at stay a few per corner however many
    slivers turn: a convex polygon's fan, which takes no other step, at most 8 steps a corner
    at n and 8 n (it takes 4); the sweep's cut within the sweep's own bounds."""

    def test_steps_per_corner_stay_a_few(self):
        for family, outline, fan in (("a flat convex arc under its apex", flat_arc, True),
                                     ("a run jittered off its line", jittered_run, False)):
            with self.subTest(family=family):
                (small, small_steps), (large, large_steps) = rows = [triangulated(outline)(corners) for corners in (2000, 16000)]
                for corners, steps in rows:
                    # fewer than a step a corner: the slivers were never looked at
                    self.assertGreaterEqual(steps, corners, rows)
                    self.assertLessEqual(steps / corners, 8.0 if fan else STEPS_PER_LOG * math.log2(corners), rows)
                growth = (large_steps / large) / (small_steps / small)
                self.assertLessEqual(growth, 1.25 if fan else GROWTH_SPARE * math.log2(large) / math.log2(small), rows)


class RefusalGrowth(unittest.TestCase):
    """An outline that crosses itself all round is refused at the first crossing the cut meets:
    the steps of the sweep and of the search for touches per corner stay within a few times
    log2 of the corners, and grow from n to 8 n no faster."""

    def test_a_star_crossing_itself_is_refused_at_its_first_crossing(self):
        def line(points):
            return orbyte.entities.Line.from_points([orbyte.utilities.Vector3(x, y, 0.0) for x, y in points])
        rows = []
        for corners in (8000, 64000):
            solid = orbyte.entities.LinearExtrusion(orbyte.profiles.ArbitraryProfile(line(bench_growth.crossing(corners))), 1.0)
            before = cut_steps() + touch_steps()
            with self.assertRaises(RuntimeError) as caught:
                solid.to_mesh()
            rows.append((corners, cut_steps() + touch_steps() - before))
            self.assertIn("not loops that cross at (", str(caught.exception))
            del solid
        (small, small_steps), (large, large_steps) = rows
        for corners, steps in rows:
            self.assertLessEqual(steps / corners, STEPS_PER_LOG * math.log2(corners), rows)
        self.assertLessEqual(large_steps / large, GROWTH_SPARE * math.log2(large) / math.log2(small) * max(1.0, small_steps / small), rows)


if __name__ == "__main__":
    unittest.main()
