"""The caps that close an open sweep's ends and the cut of polygons into triangles, checked
against Python's own arithmetic: each cap covers its outline less its holes once, the
triangles of a closed solid match edge for edge with none of no area, and a polygon's
triangles cover it once, every corner given again in place adding nothing."""
import math
import random
import unittest

import support
from scene_files import OUTLINE_FONT, SQUARE, SQUARE_HOLE, T_GLYPH, bridged, cross, mesh_of, saved, signed_volume, star, sub
from test_parametric_meshes import read, volume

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


def flaws(triangles, boundary=()):
    """What keeps the triangles (corner positions) from being a surface whose only open edges
    are the directed edges of `boundary` (each an edge the surface has once, reversed): faces of
    no area or with two corners rounding set apart, and directed edges not matched by as many
    edges the other way (one, but where loops touch at a corner)."""
    found = []
    reach = max([abs(x) for t in triangles for p in t for x in p] + [1.0])
    for t in triangles:
        if twice_area(*t) == (0.0, 0.0, 0.0):
            found.append(("no area", t))
        # two corners meant as one that rounding set apart
        elif any(0 < max(abs(x - y) for x, y in zip(a, b)) <= 1e-12 * reach for a, b in zip(t, t[1:] + t[:1])):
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


    def test_a_square_from_the_axis_turned_a_full_turn_keeps_its_end_discs(self):
        # each wall beside the axis is a triangle: no quad with two corners at one place
        solid = e.RevolvedAreaSolid()
        solid.shape = plate([(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)], [])
        scene = orbyte.Scene()
        scene.root_node.create_child_node("turned", solid, None)
        facets, corners = [], []
        for row in saved(scene, orbyte.FileFormat.STLASCII).decode().splitlines():
            words = row.split()
            if words[:1] == ["vertex"]:
                corners.append(tuple(float(x) for x in words[1:]))
                if len(corners) == 3:
                    facets.append(corners)
                    corners = []
        cylinder = 24 * math.sin(math.pi / 12) * 0.5
        self.assertAlmostEqual(signed_volume(facets), cylinder, delta=1e-6)
        mesh = solid.to_mesh()
        points, polygons = read(mesh)
        self.assertEqual([polygon for polygon in polygons if len({points[i] for i in polygon}) < len(polygon)], [])
        self.assertEqual(flaws(triangles_of(mesh)), [])
        del solid, scene, mesh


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


if __name__ == "__main__":
    unittest.main()
