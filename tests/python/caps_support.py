"""What the caps suites share: the module state set up once (`set_up`), which the helpers here
read; profiles made of plain loops and the solids swept from them; a text's glyphs laid out;
the triangles of a mesh and the flaws a cap or a cut may have, judged in exact arithmetic; and
every cut the library has, run again on a solid."""
import math
import re
import struct
from fractions import Fraction

import support
from scene_files import contour, cross, mesh_of, saved, sub

orbyte = e = p = u = None


def set_up():
    """Joins the runtime: the setUpModule of the suites."""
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


def comb_outline(teeth, width, depth):
    """A comb of teeth upward over a base 0..width x 0..depth, each tooth a triangle."""
    points = [(0.0, 0.0), (width, 0.0)]
    step = width / teeth
    for i in range(teeth, 0, -1):
        points += [(i * step, depth), ((i - 0.5) * step, depth + 2.0 * step)]
    return points


T_OUTLINE = [(2, 0), (4, 0), (4, 8), (6, 8), (6, 10), (0, 10), (0, 8), (2, 8)]


# ---- glyphs that lie apart, touch or overlap, cut together

# in font units, 1024 to the font size: each glyph a list of (contour, whether it fills)
EM = 1024
LOW_BOX = [(((0, 0), (512, 0), (512, 512), (0, 512)), True)]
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


def listed_from(loop, k):
    k %= len(loop)
    return loop[k:] + loop[:k]


def cut_of(points, order):
    """The triangles (corner positions, z = 0) of one polygon over the points."""
    mesh = mesh_of(None, points, [order])
    triangles = triangles_of(mesh)
    del mesh
    return triangles


def exact_volume(triangles):
    """The volume the triangles bound, by the divergence theorem, exact."""
    total = Fraction(0)
    for t in triangles:
        a, b, c = ([Fraction(x) for x in pt] for pt in t)
        total += sum(x * y for x, y in zip(a, cross(b, c)))
    return total / 6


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


def recuts(solid):
    """(how, triangles) of the solid's mesh cut into triangles by each cut the library has."""
    mesh = solid.to_mesh()
    yield "triangulate", triangles_of(mesh)
    cut = e.PolygonModifier.triangulate(mesh)
    points = [(v.x, v.y, v.z) for v in cut.control_points]
    yield "PolygonModifier.triangulate", [[points[i] for i in t] for t in cut.polygons]
    yield "STL", stl_triangles(solid)
