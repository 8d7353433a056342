"""Growth with the size of the input, of work whose cost must stay linear in it: each case
timed at n and at 4n in the same run (the median of the repeats, all repeats of one size
together), in ms. The median and not the minimum: building and opening a tree leave work
for the managed collector in proportion to the tree, which a small tree's luckiest run
escapes and a large tree's never does.

Prints one line per case: <case>/<4n>_vs_<n> <ms at 4n> <ms at n> <ratio>, with
- text_extrude: LinearExtrusion(text, 1.0).to_mesh() of a line of n characters of the
  built-in font (each a box round a hole), n = 4,000;
- triangulate_comb: Mesh.triangulate() of one polygon of n corners, a comb (a straight
  base under a zigzag edge), n = 20,000;
- triangulate_zigzag: the same of a zigzag band (both edges zigzag, one above the other);
- triangulate_beads: the same of a string of beads (squares standing on a corner in a
  row, each touching the next at a corner the outline passes twice, once along the
  bottom and once along the top);
- triangulate_star: the same of a star of long spikes (tips 100 times as far from the
  centre as the corners between them), whose long edges pass over the star's dense core;
- cap_holes: LinearExtrusion(plate, 1.0).to_mesh() of a square plate with n square holes
  in rows and columns, each cap joining every hole in through a bridge, n = 25,600 (the
  mesh of a smaller plate is made within the collector's first generations, so its time
  per hole is lower);
- cap_hole_column: LinearExtrusion(strip, 1.0).to_mesh() of a strip 2 wide and n long
  with one 0.5 x 0.5 hole in the middle of each unit of its length (a perforated strip),
  n = 64,000 holes;
- cap_plate_column: the same of a square plate n on a side with one column of n such
  holes up its middle, n = 64,000 holes;
- cap_touching_column: the same of a strip 2 wide and n long with a diamond hole in each
  unit of its length whose left corner lies on the strip's left side, where the outline has
  no corner (a column of notches open to one side), n = 64,000 holes;
- triangulate_spikes: Mesh.triangulate() of one polygon of n corners, a circle of radius
  1 with every 16th corner pushed out to radius 100 (sparse spikes), n = 256,000;
- triangulate_jagged: the same of a jagged star, its spikes of uneven lengths (tips at
  random radii from 2 to 100, seeded, the corners between them at 1), n = 256,000;
- triangulate_crossing: the same of a star whose corners are jittered in angle by up to
  a corner and a half either way, seeded, so that its outline crosses itself all round
  (as a scanned contour may), each edge crossing only edges near it, so that the
  crossings grow as the corners do, n = 256,000;
- triangulate_scattered: the same of a star whose corners are each moved by up to 2 in x
  and in y, seeded, so that each edge near the core crosses a good share of the others
  (the crossings grow as the square of the corners), n = 160,000;
- chain_build: a chain of n nodes under the root, each the only child of the one before,
  made with create_child_node from Python, n = 80,000 (smaller chains fit the caches
  and the collector's first generation, so their time per node is lower);
- chain_save: saving that scene as the scene document through a file path (one scene a
  size, saved once before the timed saves);
- chain_open: opening that document through a file path;
- keyframes_add: n key frames added to a new sequence in time order with add(time, value)
  from Python, n = 10,000;
- properties_set: set_property called from Python for n properties of new names on one
  node, n = 100,000;
- properties_remove: remove_property called from Python, by name, for each of the n
  properties of one node, the last made first (the node filled anew for each repeat),
  n = 100,000;
- properties_open: opening, through a file path, the scene document of one node holding n
  custom properties (one scene a size, saved once before the timed opens), n = 100,000
  (the document of 50,000 is read within the collector's first generations, so its time
  per property is lower);
- nested_booleans: saving as OBJ, through a file path, a scene holding a chain of n
  BooleanOperators, each adding a unit box moved one further along x to the one before,
  made from Python once a size, n = 20,000 (the mesh of 5,000 is made within the
  collector's first generations, so its time per level is lower);
- cap_touching_round: LinearExtrusion(plate, 1.0).to_mesh() of a square plate 1e6 on a
  side with one round hole of radius 1 and n corners, one of them on the plate's left side,
  where the outline has no corner: every corner the touches are looked for among lies in a
  speck of the plate, n = 10,000 corners;
- cap_corner_holes: the same of a square plate 1e6 on a side with n 0.5 x 0.5 holes in
  rows and columns in one corner of it, the first a diamond whose left corner lies on the
  plate's left side, n = 10,000 holes;
- cap_perforated_rim: LinearExtrusion(panel, 1.0).to_mesh() of a round rim of n corners
  round n square holes in rows and columns (a perforated panel traced finely), n = 5,000
  and n = 10,000 (two lines: 5,000, 10,000, 20,000 and 40,000 holes and rim corners);
- cap_perforated_coarse: the same, the rim of 64 corners, n = 5,000 holes;
- cap_comb_teeth: LinearExtrusion(comb, 1.0).to_mesh() of a comb of n rim corners (n / 4
  teeth 1 wide, 1 apart and 10 high on a base 1 high) with a 0.5 x 0.5 hole in every
  tooth, whose ray to +x crosses every tooth to its right, n = 20,000;
- composite_prepended: the bounding box of a composite curve of n levels, each a line of
  two points followed by the level before (a path grown at its front), n = 4,000;
- composite_reversed: the same, each level the level before run backwards followed by a
  line;
- composite_transformed: the same, each level the level before through a TransformedCurve
  moving it by 1 in x, followed by a line.
The cuts and caps are measured from sizes whose result (a small array a triangle) outgrows
the collector's first generation at both sizes: below that, the smaller size's triangles are
never collected while the larger's are, which alone makes a ratio of 5 to 20 for a fan of a
convex polygon, which costs no search at all.
Linear growth gives a ratio of about 4; the goal is at most 5.
"""
import math
import os
import random
import statistics
import sys
import tempfile
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

TEXT = 4000
HOLES = 25600
OUTLINE = 20000
HOLE_COLUMN = 64000
SPIKES = 256000
CROSSING = 256000
SCATTERED = 160000
CHAIN = 80000
KEYS = 10000
PROPERTIES = 100000
BOOLEANS = 20000
ROUND_HOLE = 10000
CORNER_HOLES = 10000
LEVELS = 4000
PERFORATED = (5000, 10000)
COARSE_RIM = 64
COMB_TEETH = 20000
TOUCHES_AND_COMPOSITES = ("cap_touching_round", "cap_corner_holes", "cap_perforated_rim", "cap_perforated_coarse", "cap_comb_teeth",
                          "composite_prepended", "composite_reversed",
                          "composite_transformed")
REPEATS = 5
SENTENCE = "The quick brown fox jumps over the lazy dog, 0123456789 times! "


def best_ms_of_both(measure, n):
    """The median ms of measure(4 n) and of measure(n). All repeats of one size run
    together, so that the managed collector's work on the last run's garbage, which a run
    pays for, is of the size being measured."""
    small = statistics.median(measure(n) for _ in range(REPEATS))
    large = statistics.median(measure(4 * n) for _ in range(REPEATS))
    return large, small


def report(case, n, large, small):
    print("%s/%d_vs_%d %.1f %.1f %.2f" % (case, 4 * n, n, large, small, large / small))


def text_extrude(count):
    text = orbyte.profiles.Text()
    text.content = (SENTENCE * (count // len(SENTENCE) + 1))[:count]
    solid = orbyte.entities.LinearExtrusion(text, 1.0)
    start = time.perf_counter()
    solid.to_mesh()
    return (time.perf_counter() - start) * 1e3


def comb(corners):
    """A straight base under a zigzag edge of teeth one unit wide, counterclockwise."""
    teeth = corners // 2 - 1
    points = [(0.0, 0.0), (float(teeth), 0.0)]
    for i in range(teeth, 0, -1):
        points += [(float(i), 1.0), (i - 0.5, 2.0)]
    return points


def zigzag(corners):
    """A band whose lower and upper edges zigzag alike, one unit apart, counterclockwise."""
    lower = [(float(i), 3.0 * (i % 2)) for i in range(corners // 2)]
    return lower + [(x, y + 1.0) for x, y in reversed(lower)]


def beads(corners):
    """Squares standing on a corner in a row, each touching the next, counterclockwise: along
    the bottom, then back along the top, through each touching corner both ways."""
    count = corners // 4
    bottom = [point for i in range(count) for point in ((float(i), 0.0), (i + 0.5, -0.5))]
    top = [point for i in range(count, 0, -1) for point in ((float(i), 0.0), (i - 0.5, 0.5))]
    return bottom + top


def star(corners):
    """A star of long spikes, counterclockwise: tips at radius 100, the corners between them at 1."""
    tips = corners // 2
    return [((100.0, 1.0)[k % 2] * math.cos(k * math.pi / tips), (100.0, 1.0)[k % 2] * math.sin(k * math.pi / tips))
            for k in range(2 * tips)]


def spikes(corners):
    """A circle of radius 1, counterclockwise, every 16th corner pushed out to radius 100."""
    return [((100.0 if k % 16 == 0 else 1.0) * math.cos(2 * math.pi * k / corners),
             (100.0 if k % 16 == 0 else 1.0) * math.sin(2 * math.pi * k / corners)) for k in range(corners)]


def jagged(corners):
    """A star of uneven spikes, counterclockwise: tips at seeded random radii from 2 to 100,
    the corners between them at 1."""
    draw = random.Random(corners).uniform
    tips = corners // 2
    radii = [draw(2.0, 100.0) if k % 2 == 0 else 1.0 for k in range(2 * tips)]
    return [(r * math.cos(k * math.pi / tips), r * math.sin(k * math.pi / tips)) for k, r in enumerate(radii)]


def crossing(corners):
    """A star of spikes (tips at radius 100, the corners between at 1) whose corners are moved
    round by a seeded random angle of up to one and a half corners either way: neighbours
    change places, so that the outline crosses itself all round."""
    draw = random.Random(corners).uniform
    tips = corners // 2
    step = math.pi / tips
    angles = [(k + draw(-1.5, 1.5)) * step for k in range(2 * tips)]
    return [((100.0, 1.0)[k % 2] * math.cos(a), (100.0, 1.0)[k % 2] * math.sin(a)) for k, a in enumerate(angles)]


def scattered(corners):
    """A star of spikes (tips at radius 100, the corners between at 1) whose corners are each
    moved by a seeded random offset of up to 2 in x and in y: the edges round the core cross
    a good share of each other."""
    draw = random.Random(corners).uniform
    return [(x + draw(-2.0, 2.0), y + draw(-2.0, 2.0)) for x, y in star(corners)]


def hole_column_strip(count, line):
    """A strip 2 wide and count long, a 0.5 x 0.5 hole in the middle of each unit."""
    shape = orbyte.profiles.ArbitraryProfile(line([(0.0, 0.0), (2.0, 0.0), (2.0, float(count)), (0.0, float(count))]))
    for j in range(count):
        shape.holes.append(line([(0.75, j + 0.25), (0.75, j + 0.75), (1.25, j + 0.75), (1.25, j + 0.25)]))
    return shape


def hole_column_plate(count, line):
    """A square plate count on a side, a column of count 0.5 x 0.5 holes up its middle."""
    side, middle = float(count), count / 2.0
    shape = orbyte.profiles.ArbitraryProfile(line([(0.0, 0.0), (side, 0.0), (side, side), (0.0, side)]))
    for j in range(count):
        shape.holes.append(line([(middle - 0.25, j + 0.25), (middle - 0.25, j + 0.75), (middle + 0.25, j + 0.75),
                                 (middle + 0.25, j + 0.25)]))
    return shape


def touching_column_strip(count, line):
    """A strip 2 wide and count long, a diamond hole in each unit whose left corner lies on the
    strip's left side."""
    shape = orbyte.profiles.ArbitraryProfile(line([(0.0, 0.0), (2.0, 0.0), (2.0, float(count)), (0.0, float(count))]))
    for j in range(count):
        shape.holes.append(line([(0.0, j + 0.5), (0.4, j + 0.9), (0.8, j + 0.5), (0.4, j + 0.1)]))
    return shape


def extruded(profile):
    """Times LinearExtrusion(profile(count, line), 1.0).to_mesh(), the profile made once a size."""
    entities, utilities = orbyte.entities, orbyte.utilities
    cache = {}

    def line(points):
        return entities.Line.from_points([utilities.Vector3(x, y, 0.0) for x, y in points])

    def measure(count):
        if count not in cache:
            cache.clear()
            cache[count] = entities.LinearExtrusion(profile(count, line), 1.0)
        start = time.perf_counter()
        cache[count].to_mesh()
        return (time.perf_counter() - start) * 1e3

    return measure


def cap_holes():
    entities, profiles, utilities = orbyte.entities, orbyte.profiles, orbyte.utilities
    cache = {}

    def line(points):
        return entities.Line.from_points([utilities.Vector3(x, y, 0.0) for x, y in points])

    def plate(count):
        side = int(round(math.sqrt(count)))
        shape = profiles.ArbitraryProfile(line([(0.0, 0.0), (float(side), 0.0), (float(side), float(side)), (0.0, float(side))]))
        for i in range(side):
            for j in range(side):
                shape.holes.append(line([(i + 0.25, j + 0.25), (i + 0.25, j + 0.75), (i + 0.75, j + 0.75), (i + 0.75, j + 0.25)]))
        return entities.LinearExtrusion(shape, 1.0)

    def measure(count):
        if count not in cache:
            cache.clear()
            cache[count] = plate(count)
        start = time.perf_counter()
        cache[count].to_mesh()
        return (time.perf_counter() - start) * 1e3

    return measure


def triangulate(outline):
    cache = {}

    def measure(corners):
        if corners not in cache:
            cache.clear()
            mesh = orbyte.entities.Mesh("outline")
            for x, y in outline(corners):
                mesh.control_points.append(orbyte.utilities.Vector4(x, y, 0.0, 1.0))
            mesh.create_polygon(list(range(len(mesh.control_points))))
            cache[corners] = mesh
        start = time.perf_counter()
        cache[corners].triangulate()
        return (time.perf_counter() - start) * 1e3

    return measure


def keyframes_add(count):
    sequence = orbyte.animation.KeyframeSequence("k")
    add = sequence.add
    start = time.perf_counter()
    for i in range(count):
        add(i * 0.04, 1.0)
    return (time.perf_counter() - start) * 1e3


def chain(depth):
    scene = orbyte.Scene()
    node = scene.root_node
    for i in range(depth):
        node = node.create_child_node("n%d" % i)
    return scene


def properties_set(count):
    node = orbyte.Scene().root_node.create_child_node("holder")
    set_property = node.set_property
    names = ["p%d" % i for i in range(count)]
    start = time.perf_counter()
    for i, name in enumerate(names):
        set_property(name, i)
    return (time.perf_counter() - start) * 1e3


def properties_remove(count):
    node = orbyte.Scene().root_node.create_child_node("holder")
    names = ["p%d" % i for i in range(count)]
    for i, name in enumerate(names):
        node.set_property(name, i)
    remove_property = node.remove_property
    names.reverse()
    start = time.perf_counter()
    for name in names:
        remove_property(name)
    return (time.perf_counter() - start) * 1e3


def properties_open(folder):
    """Opens of the document of one node of many properties, each size saved once."""
    saved = set()

    def measure(count):
        path = os.path.join(folder, "properties%d.oscene" % count)
        if count not in saved:
            scene = orbyte.Scene()
            node = scene.root_node.create_child_node("holder")
            for i in range(count):
                node.set_property("p%d" % i, i)
            scene.save(path)
            saved.add(count)
        start = time.perf_counter()
        orbyte.Scene.from_file(path)
        return (time.perf_counter() - start) * 1e3

    return measure


def nested_booleans(folder):
    """OBJ saves of a scene holding a chain of booleans, each scene made once a size."""
    held = {}

    def measure(depth):
        if depth not in held:
            held.clear()
            e = orbyte.entities
            boolean = e.Box()
            for i in range(depth):
                inner = boolean
                boolean = e.BooleanOperator()
                boolean.first = e.BooleanOperand.of(inner)
                boolean.second = e.BooleanOperand.of(e.Box(), orbyte.utilities.Matrix4.translate(float(i + 1), 0.0, 0.0))
            held[depth] = orbyte.Scene()
            held[depth].root_node.create_child_node("chain", boolean)
        path = os.path.join(folder, "booleans.obj")
        start = time.perf_counter()
        held[depth].save(path)
        return (time.perf_counter() - start) * 1e3

    return measure


def touching_round_plate(corners, line):
    """A square plate 1e6 on a side, a round hole of radius 1 whose corner at half a turn lies
    on the plate's left side."""
    side = 1e6
    shape = orbyte.profiles.ArbitraryProfile(line([(0.0, 0.0), (side, 0.0), (side, side), (0.0, side)]))
    # clockwise, from the corner on the side (cos of half a turn is -1 exactly)
    angles = [math.pi - 2 * math.pi * k / corners for k in range(corners)]
    shape.holes.append(line([(1.0 + math.cos(a), side / 2 + math.sin(a)) for a in angles]))
    return shape


def corner_holes_plate(count, line):
    """A square plate 1e6 on a side, count 0.5 x 0.5 holes in rows and columns in its lower
    left corner, the first a diamond whose left corner lies on the plate's left side."""
    side, rows = 1e6, int(round(math.sqrt(count)))
    shape = orbyte.profiles.ArbitraryProfile(line([(0.0, 0.0), (side, 0.0), (side, side), (0.0, side)]))
    shape.holes.append(line([(0.0, 0.5), (0.4, 0.9), (0.8, 0.5), (0.4, 0.1)]))
    for k in range(1, rows * rows):
        i, j = divmod(k, rows)
        shape.holes.append(line([(i + 0.25, j + 0.25), (i + 0.25, j + 0.75), (i + 0.75, j + 0.75), (i + 0.75, j + 0.25)]))
    return shape


def perforated_panel(rim):
    """A round rim of rim(count) corners (count when rim is None) round count 0.5 x 0.5 holes in
    rows and columns, the rim clear of them all."""
    def panel(count, line):
        side = int(math.ceil(math.sqrt(count)))
        corners, radius, low = rim or count, 0.75 * side, -side / 2.0
        shape = orbyte.profiles.ArbitraryProfile(line([(radius * math.cos(2 * math.pi * k / corners),
                                                        radius * math.sin(2 * math.pi * k / corners)) for k in range(corners)]))
        for k in range(count):
            x, y = low + k // side, low + k % side
            shape.holes.append(line([(x + 0.25, y + 0.25), (x + 0.25, y + 0.75), (x + 0.75, y + 0.75), (x + 0.75, y + 0.25)]))
        return shape
    return panel


def comb_teeth(count, line, turn=lambda x, y: (x, y), high=10.0):
    """A comb of count rim corners, count // 4 teeth 1 wide, 1 apart and `high` high standing on
    a base 1 high, and a 0.5 x 0.5 hole halfway up every tooth, all turned by `turn`."""
    teeth = count // 4
    rim = [(0.0, -1.0), (2.0 * teeth - 1, -1.0)]
    for k in range(teeth - 1, -1, -1):
        rim += [(2.0 * k + 1, high), (2.0 * k, high)]
        if k:
            rim += [(2.0 * k, 0.0), (2.0 * k - 1, 0.0)]
    shape = orbyte.profiles.ArbitraryProfile(line([turn(x, y) for x, y in rim]))
    for k in range(teeth):
        x, y = 2.0 * k + 0.25, high / 2
        shape.holes.append(line([turn(x, y), turn(x, y + 0.5), turn(x + 0.5, y + 0.5), turn(x + 0.5, y)]))
    return shape


def composite_chain(kind, levels):
    """A composite curve of that many levels, each a line of two points and the level before:
    after it ("prepended"), run backwards before it ("reversed") or moved by 1 in x through a
    TransformedCurve before it ("transformed")."""
    e, u = orbyte.entities, orbyte.utilities
    curve = e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(1.0, 1.0, 0.0)])
    for i in range(1, levels):
        piece = e.Line.from_points([u.Vector3(float(i), float(i % 2), 0.0), u.Vector3(i + 0.5, float((i + 1) % 2), 0.0)])
        outer = e.CompositeCurve()
        if kind == "prepended":
            outer.add_segment(piece, True)
            outer.add_segment(curve, True)
        else:
            outer.add_segment(curve if kind == "reversed" else e.TransformedCurve(curve, u.Matrix4.translate(1.0, 0.0, 0.0)),
                              kind != "reversed")
            outer.add_segment(piece, True)
        curve = outer
    return curve


def composite_bounds(kind):
    """Times the bounding box of composite_chain(kind, levels), the chain made once a size."""
    cache = {}

    def measure(levels):
        if levels not in cache:
            cache.clear()
            cache[levels] = composite_chain(kind, levels)
        start = time.perf_counter()
        cache[levels].get_bounding_box()
        return (time.perf_counter() - start) * 1e3

    return measure


def touches_and_composites(cases):
    """The cases of the touches, the perforated panels, the comb and the composite curves among those named."""
    for name, profile, n in (("cap_touching_round", touching_round_plate, ROUND_HOLE),
                             ("cap_corner_holes", corner_holes_plate, CORNER_HOLES)):
        if name in cases:
            measure = extruded(profile)
            measure(100)
            report(name, n, *best_ms_of_both(measure, n))
    for name, rim, sizes in (("cap_perforated_rim", None, PERFORATED), ("cap_perforated_coarse", COARSE_RIM, PERFORATED[:1])):
        if name in cases:
            measure = extruded(perforated_panel(rim))
            measure(100)
            for n in sizes:
                report(name, n, *best_ms_of_both(measure, n))
    if "cap_comb_teeth" in cases:
        measure = extruded(comb_teeth)
        measure(100)
        report("cap_comb_teeth", COMB_TEETH, *best_ms_of_both(measure, COMB_TEETH))
    for kind in ("prepended", "reversed", "transformed"):
        if "composite_" + kind in cases:
            measure = composite_bounds(kind)
            measure(100)
            report("composite_" + kind, LEVELS, *best_ms_of_both(measure, LEVELS))


def main(cases):
    hooks.join_runtime()
    if cases:
        # only the touches', the panels', the comb's and the composite curves' cases are chosen by name
        touches_and_composites(cases)
        return
    text_extrude(100)  # the managed side compiles the members once, before any is timed
    report("text_extrude", TEXT, *best_ms_of_both(text_extrude, TEXT))
    for name, outline in (("triangulate_comb", comb), ("triangulate_zigzag", zigzag), ("triangulate_beads", beads),
                          ("triangulate_star", star)):
        measure = triangulate(outline)
        measure(100)
        report(name, OUTLINE, *best_ms_of_both(measure, OUTLINE))
    measure = cap_holes()
    for _ in range(3):
        measure(400)  # the managed side compiles the bridging, which a small plate runs through too seldom
    report("cap_holes", HOLES, *best_ms_of_both(measure, HOLES))
    for name, profile in (("cap_hole_column", hole_column_strip), ("cap_plate_column", hole_column_plate),
                          ("cap_touching_column", touching_column_strip)):
        measure = extruded(profile)
        measure(100)
        report(name, HOLE_COLUMN, *best_ms_of_both(measure, HOLE_COLUMN))
    for name, outline, corners in (("triangulate_spikes", spikes, SPIKES), ("triangulate_jagged", jagged, SPIKES),
                                   ("triangulate_crossing", crossing, CROSSING),
                                   ("triangulate_scattered", scattered, SCATTERED)):
        measure = triangulate(outline)
        measure(1000)
        report(name, corners, *best_ms_of_both(measure, corners))
    keyframes_add(100)
    report("keyframes_add", KEYS, *best_ms_of_both(keyframes_add, KEYS))

    def build(depth):
        start = time.perf_counter()
        chain(depth)
        return (time.perf_counter() - start) * 1e3

    with tempfile.TemporaryDirectory() as folder:
        def path(depth):
            return os.path.join(folder, "chain%d.oscene" % depth)

        held = {}

        def save(depth):
            # one scene a size, saved once before it is timed: the first save also pays for
            # the collector's promotion of the new tree, which building it left behind
            if depth not in held:
                held.clear()
                held[depth] = chain(depth)
                held[depth].save(path(depth))
            start = time.perf_counter()
            held[depth].save(path(depth))
            return (time.perf_counter() - start) * 1e3

        def open_(depth):
            start = time.perf_counter()
            orbyte.Scene.from_file(path(depth))
            return (time.perf_counter() - start) * 1e3

        for name, measure in (("chain_build", build), ("chain_save", save), ("chain_open", open_)):
            measure(100)
            report(name, CHAIN, *best_ms_of_both(measure, CHAIN))

    # many properties on one node
    properties_set(100)
    report("properties_set", PROPERTIES, *best_ms_of_both(properties_set, PROPERTIES))
    properties_remove(100)
    report("properties_remove", PROPERTIES, *best_ms_of_both(properties_remove, PROPERTIES))
    with tempfile.TemporaryDirectory() as folder:
        measure = properties_open(folder)
        measure(100)
        report("properties_open", PROPERTIES, *best_ms_of_both(measure, PROPERTIES))
    with tempfile.TemporaryDirectory() as folder:
        measure = nested_booleans(folder)
        measure(100)
        report("nested_booleans", BOOLEANS, *best_ms_of_both(measure, BOOLEANS))
    touches_and_composites(TOUCHES_AND_COMPOSITES)


if __name__ == "__main__":
    main(sys.argv[1:])
