"""Chains of entities made from each other (mirrored profiles, trimmed, transformed and composite
curves, nested booleans), opened from documents or built from Python, evaluated at any depth:
bounds, meshes, saves and renders; a chain made from itself is refused."""
import ctypes
import json
import math
import unittest

import support

orbyte = e = p = u = allocated_bytes = None


def setUpModule():
    global orbyte, e, p, u, allocated_bytes
    orbyte = support.joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities
    allocated_bytes = support.Probe().function("AllocatedBytes", ctypes.c_longlong)


# The rows run in one child interpreter, each in a thread of a small stack (Python threads may
# have far less stack than the main thread): the child prints a line as each row ends, so a
# row that kills the interpreter is the first row without its line.
CHILD = r'''
import io, json, math, os, sys, tempfile, threading
import zorvik.orbyte as orbyte
e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities

def document(objects):
    """The scene document of a scene whose root holds one node "n" with the entity of the first
    object given, each object given as (type, members), numbered from 3 in order."""
    lines = ["orbyte-standin-scene 4", "object 1 Zorvik.Orbyte.Scene", " RootNode {", "  ChildNodes list 1 ref 2", " }",
             "object 2 Zorvik.Orbyte.Node", " Entities list 1 ref 3", ' Name "n"']
    for number, (kind, members) in enumerate(objects, 3):
        lines.append("object %d Zorvik.Orbyte.%s" % (number, kind))
        lines.extend(" " + member for member in members)
    lines.append("end %d" % (len(objects) + 2))
    return ("\n".join(lines) + "\n").encode()

def opened(objects):
    scene = orbyte.Scene()
    scene.open(io.BytesIO(document(objects)))
    return scene, scene.root_node.get_child("n").entity

def box(entity):
    b = entity.get_bounding_box()
    return [[b.minimum.x, b.minimum.y, b.minimum.z], [b.maximum.x, b.maximum.y, b.maximum.z]]

def obj_of(scene):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "saved.obj")
        scene.save(path)
        with open(path) as f:
            lines = f.read().splitlines()
    points = [[float(w) for w in line.split()[1:4]] for line in lines if line.startswith("v ")]
    faces = sum(1 for line in lines if line.startswith("f "))
    return points, faces

def spans(points):
    return [[min(q[i] for q in points) for i in range(3)], [max(q[i] for q in points) for i in range(3)]]

def rendered(scene):
    camera = e.Camera("camera")
    scene.root_node.create_child_node("camera", camera).transform.set_translation(0.0, 0.0, 50.0)
    bitmap = orbyte.render.TextureData(8, 8, orbyte.render.PixelFormat.R8G8B8A8)
    scene.render(camera, bitmap)
    return True

def refused(action):
    try:
        action()
    except RuntimeError as error:
        return str(error)
    return None

ROWS = ROW_NAMES
ROW_CODE

def run():
    for name in ROWS:
        try:
            result = globals()[name]()
        except Exception as error:
            result = {"raised": "%s: %s" % (type(error).__name__, error)}
        print(json.dumps([name, result]))
        sys.stdout.flush()

threading.stack_size(STACK)
worker = threading.Thread(target=run)
worker.start()
worker.join()
'''

MIRRORED = 40001
TRIMMED = 100000
# what the reader takes longest over: each of these carries two values of a value type
DOCUMENT_TRIMS = 10000
BOOLEANS = 5000
PYTHON_BOOLEANS = 2000

# the rows, each a function of the child returning what the parent checks
ROW_CODE = r'''
L_POINTS = "Points list 4 { X 1 Y 0 Z 0 } { X 3 Y 0 Z 0 } { X 3 Y 1 Z 0 } { X 1 Y 2 Z 0 }"

def mirrored_document():
    n = MIRRORED
    objects = [("Entities.LinearExtrusion", ["Shape ref 4", "Height 2"])]
    objects += [("Profiles.MirroredProfile", ["BaseProfile ref %d" % (5 + i)]) for i in range(n)]
    objects += [("Profiles.ArbitraryProfile", ["Curve ref %d" % (5 + n)]), ("Entities.Line", [L_POINTS])]
    scene, solid = opened(objects)
    shape = e.LinearExtrusion._cast_to(solid).value.shape
    points, faces = obj_of(scene)
    return {"profile": box(shape), "solid": box(solid), "obj": spans(points), "faces": faces}

def mirrored_python():
    n = MIRRORED
    line = e.Line.from_points([u.Vector3(1.0, 0.0, 0.0), u.Vector3(3.0, 0.0, 0.0), u.Vector3(3.0, 1.0, 0.0), u.Vector3(1.0, 2.0, 0.0)])
    shape = p.ArbitraryProfile(line)
    for _ in range(n):
        shape = p.MirroredProfile(shape)
    mesh = e.LinearExtrusion(shape, 2.0).to_mesh()
    points = [[c.x, c.y, c.z] for c in mesh.control_points]
    return {"profile": box(shape), "obj": spans(points), "faces": mesh.polygon_count}

def trimmed_document():
    objects = [("Entities.TrimmedCurve", ["BasisCurve ref %d" % (4 + i), "First { _point { X 0 Y 0 Z 0 } _value %r IsCartesianPoint false }" % a,
                                          "Second { _point { X 0 Y 0 Z 0 } _value %r IsCartesianPoint false }" % b,
                                          "SameDirection %s" % ("true" if same else "false")])
               for i, (a, b, same) in enumerate(TRIMS[:DOCUMENT_TRIMS])]
    objects.append(("Entities.Circle", ["Radius 2"]))
    scene, curve = opened(objects)
    return {"curve": box(curve)}

def trimmed_python():
    curve = e.Circle(2.0)
    for a, b, same in reversed(TRIMS):
        trimmed = e.TrimmedCurve()
        trimmed.basis_curve, trimmed.first, trimmed.second, trimmed.same_direction = curve, e.EndPoint(a), e.EndPoint(b), same
        curve = trimmed
    return {"curve": box(curve)}

def chain_of_trims(count, basis):
    top = bottom = None
    for _ in range(count):
        trimmed = e.TrimmedCurve()
        trimmed.first, trimmed.second, trimmed.same_direction = e.EndPoint(0.0), e.EndPoint(1.0), True
        if bottom is None:
            top = trimmed
        else:
            bottom.basis_curve = trimmed
        bottom = trimmed
    bottom.basis_curve = basis
    return top, bottom

def setters_after_the_fact():
    """Two chains of 30,000, the second's end set into the first's after both were made, and
    the first's end set back to its own top."""
    arc = e.TrimmedCurve()
    arc.basis_curve, arc.first, arc.second, arc.same_direction = e.Circle(2.0), e.EndPoint(0.5), e.EndPoint(1.5), True
    top, bottom = chain_of_trims(30000, e.Circle(5.0))
    other, _ = chain_of_trims(30000, arc)
    bottom.basis_curve = other
    joined = box(top)
    bottom.basis_curve = top
    looped = refused(lambda: top.get_bounding_box())
    bottom.basis_curve = e.Circle(3.0)
    return {"joined": joined, "looped": looped, "mended": box(top)}

def transformed_and_composite():
    """20,000 transformed curves, each moving by 1 in x, over a line; 20,000 composite curves
    each of one segment, the one before, reversed but every third; a path of 20,000 segments,
    each composite the one before and a line more, closed by a composite; then curves made from
    themselves."""
    line = e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(1.0, 2.0, 0.0)])
    curve = line
    for _ in range(20000):
        curve = e.TransformedCurve(curve, u.Matrix4.translate(1.0, 0.0, 0.0))
    moved = box(curve)
    composite = e.Circle(1.0)
    for i in range(20000):
        outer = e.CompositeCurve()
        outer.add_segment(composite, i % 3 == 0)
        composite = outer
    joined = box(composite)
    profile = box(p.ArbitraryProfile(composite))
    ring_points = len(e.LinearExtrusion(p.ArbitraryProfile(composite), 1.0).to_mesh().control_points)
    path = e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(1.0, 1.0, 0.0)])
    for i in range(1, 20000):
        outer = e.CompositeCurve()
        outer.add_segment(path, True)
        outer.add_segment(e.Line.from_points([u.Vector3(float(i), float(i % 2), 0.0), u.Vector3(float(i + 1), float((i + 1) % 2), 0.0)]), True)
        path = outer
    closed = e.CompositeCurve()
    closed.add_segment(path, True)
    closed.add_segment(e.Line.from_points([u.Vector3(20000.0, 0.0, 0.0), u.Vector3(20000.0, -1.0, 0.0), u.Vector3(0.0, -1.0, 0.0),
                                           u.Vector3(0.0, 0.0, 0.0)]), True)
    path_solid = e.LinearExtrusion(p.ArbitraryProfile(closed), 1.0)
    looped = e.TransformedCurve(line, u.Matrix4.translate(1.0, 0.0, 0.0))
    looped.basis_curve = looped
    ring = e.CompositeCurve()
    ring.add_segment(line, True)
    ring.add_segment(ring, True)
    return {"moved": moved, "joined": joined, "profile": profile, "ring points": ring_points, "path": box(path_solid),
            "path points": len(path_solid.to_mesh().control_points), "transformed loop": refused(lambda: looped.get_bounding_box()),
            "composite loop": refused(lambda: ring.get_bounding_box())}

MOVED = ("struct Zorvik.Orbyte.Utilities.Matrix4 { m00 1 m01 0 m02 0 m03 0 m10 0 m11 1 m12 0 m13 0 m20 0 m21 0 m22 1 m23 0"
         " m30 %d m31 0 m32 0 m33 1 }")

def boolean_objects(n):
    """A boolean taking the box round the origin away from a chain of n, each adding a unit box
    moved to x = i + 1 to the next, the last adding one to a box at the origin."""
    objects = []
    def add(kind):
        objects.append((kind, []))
        return len(objects) + 2
    def members(number, *given):
        objects[number - 3][1].extend(given)
    def operand(ref, x=None):
        number = add("Entities.BooleanOperand")
        members(number, "Operand ref %d" % ref, "Transform " + ("null" if x is None else MOVED % x))
        return number
    top, origin = add("Entities.BooleanOperator"), add("Entities.Box")
    booleans = [add("Entities.BooleanOperator") for _ in range(n)]
    boxes = [add("Entities.Box") for _ in range(n + 1)]
    members(top, "Operator 1", "First ref %d" % operand(booleans[0]),
            "Second ref %d" % operand(origin))
    for i in range(n):
        first = operand(booleans[i + 1]) if i + 1 < n else operand(boxes[0])
        members(booleans[i], "First ref %d" % first, "Second ref %d" % operand(boxes[i + 1], i + 1))
    return objects

def booleans_document():
    scene, boolean = opened(BOOLEAN_OBJECTS)
    points, faces = obj_of(scene)
    return {"obj": spans(points), "faces": faces, "points": len(points), "box": box(boolean), "render": rendered(scene)}

def booleans_python():
    n = PYTHON_BOOLEANS
    boolean = e.Box()
    for i in range(n):
        inner = boolean
        boolean = e.BooleanOperator()
        boolean.operator = e.BooleanOperation.ADD
        boolean.first = e.BooleanOperand.of(inner)
        boolean.second = e.BooleanOperand.of(e.Box(), u.Matrix4.translate(float(i + 1), 0.0, 0.0))
    scene = orbyte.Scene()
    scene.root_node.create_child_node("n", boolean)
    points, faces = obj_of(scene)
    bottom = boolean
    for _ in range(n - 1):
        bottom = e.BooleanOperator._cast_to(bottom.first.operand).value
    top = boolean
    bottom.first = e.BooleanOperand.of(top)
    looped = refused(lambda: top.to_mesh())
    saved = refused(lambda: obj_of(scene))
    held = e.BooleanOperator()
    node = scene.root_node.create_child_node("held", held)
    held.first, held.second = e.BooleanOperand.of(node), e.BooleanOperand.of(e.Box())
    through_node = refused(lambda: held.to_mesh())
    # each level takes the one below away from itself and adds a box: combined once a level, not
    # once a path to it (two to the power of the depth)
    shared = e.Box()
    for _ in range(200):
        inner = e.BooleanOperator(e.BooleanOperation.SUB, shared, shared)
        shared = e.BooleanOperator(e.BooleanOperation.ADD, inner, e.Box())
    return {"obj": spans(points), "faces": faces, "looped": looped, "saved": saved, "through a node": through_node,
            "shared": shared.to_mesh().polygon_count}
'''


# the trims are made alike in the child, from the same seed
TRIMS_SOURCE = r'''
import random

def trims(count):
    """Seeded trims, the top one first, each of its basis's parameters from a to b, run either
    way: 0..1 or 1..0 of the trim below, the last 0.5..2.5 radians of a circle."""
    rng = random.Random(62)
    rows = [rng.choice([(0.0, 1.0), (1.0, 0.0)]) + (rng.random() < 0.5,) for _ in range(count - 1)]
    return rows + [(0.5, 2.5, True)]
'''
exec(TRIMS_SOURCE)


def trimmed_box(rows, radius):
    """The box of the 25 points a trimmed curve's polyline samples, by Python's arithmetic,
    walked down the trims in the order the curve evaluates them."""
    xs, ys = [], []
    for i in range(25):
        t = 0.0 + (1.0 - 0.0) * i / 24
        for a, b, same in rows:
            t = a + (b - a) * t if same else b + (a - b) * t
        xs.append(radius * math.cos(t))
        ys.append(radius * math.sin(t))
    return [[min(xs), min(ys), 0.0], [max(xs), max(ys), 0.0]]


class ChainsAtAnyDepth(unittest.TestCase):
    """Every chain the reader and the constructors take is evaluated, in a thread of 1 MiB of
    stack, where each link once took a frame or more of it and the interpreter died."""

    STACK = 1 << 20

    @classmethod
    def setUpClass(cls):
        rows = ["mirrored_document", "mirrored_python", "trimmed_document", "trimmed_python", "setters_after_the_fact",
                "transformed_and_composite", "booleans_document", "booleans_python"]
        code = (TRIMS_SOURCE + "MIRRORED, BOOLEANS, PYTHON_BOOLEANS = %d, %d, %d\n" % (MIRRORED, BOOLEANS, PYTHON_BOOLEANS)
                + "TRIMS, DOCUMENT_TRIMS = trims(%d), %d\n" % (TRIMMED, DOCUMENT_TRIMS) + ROW_CODE
                + "BOOLEAN_OBJECTS = boolean_objects(BOOLEANS)\n")
        child = CHILD.replace("ROW_NAMES", repr(rows)).replace("ROW_CODE", code).replace("STACK", str(cls.STACK))
        cls.child = support.run_child(child, timeout=240)
        cls.results = {}
        for line in cls.child.stdout.splitlines():
            if line.startswith("["):
                name, result = json.loads(line)
                cls.results[name] = result

    def result(self, name):
        if name not in self.results:
            self.fail("the child died before the row %s ended (exit %s):\n%s" % (name, self.child.returncode, self.child.stderr[-3000:]))
        result = self.results[name]
        self.assertNotIn("raised", result, result)
        return result

    def assertBox(self, found, expected, places=9):
        for f, x in zip(found[0] + found[1], expected[0] + expected[1]):
            self.assertAlmostEqual(f, x, places=places, msg="%r != %r" % (found, expected))

    def test_the_child_ended(self):
        self.assertEqual(self.child.returncode, 0, self.child.stderr[-3000:])

    def test_mirrored_profiles(self):
        # an odd chain mirrors the outline (x from 1 to 3) across the Y axis once
        for row in ("mirrored_document", "mirrored_python"):
            with self.subTest(row=row):
                result = self.result(row)
                self.assertBox(result["profile"], [[-3, 0, 0], [-1, 2, 0]])
                self.assertBox(result["obj"], [[-3, 0, 0], [-1, 2, 2]])
                # four walls and two caps
                self.assertEqual(result["faces"], 6)
        self.assertBox(self.result("mirrored_document")["solid"], [[-3, 0, 0], [-1, 2, 2]])

    def test_trimmed_curves(self):
        rows = trims(TRIMMED)
        self.assertBox(self.result("trimmed_document")["curve"], trimmed_box(rows[:DOCUMENT_TRIMS], 2.0))
        self.assertBox(self.result("trimmed_python")["curve"], trimmed_box(rows, 2.0))

    def test_chains_joined_and_looped_by_setters(self):
        result = self.result("setters_after_the_fact")
        # 60,000 trims of 0..1 over the arc from 0.5 to 1.5 radians of a circle of radius 2
        self.assertBox(result["joined"], trimmed_box([(0.5, 1.5, True)], 2.0))
        self.assertIn("System.InvalidOperationException", result["looped"])
        self.assertIn("the TrimmedCurve is made from itself", result["looped"])
        self.assertBox(result["mended"], trimmed_box([(0.0, 1.0, True)], 3.0))

    def test_transformed_and_composite_curves(self):
        result = self.result("transformed_and_composite")
        self.assertBox(result["moved"], [[20000, 0, 0], [20001, 2, 0]])
        circle = [(math.cos(2 * math.pi * i / 24), math.sin(2 * math.pi * i / 24)) for i in range(24)]
        expected = [[min(x for x, _ in circle), min(y for _, y in circle), 0], [max(x for x, _ in circle), max(y for _, y in circle), 0]]
        self.assertBox(result["joined"], expected)
        self.assertBox(result["profile"], expected)
        # the circle's 24 points, its closing point neither lost nor doubled, under and over
        self.assertEqual(result["ring points"], 2 * 24)
        # the zigzag's 20,001 points, each piece starting where the one before ends, and the
        # two corners below it that close the path
        self.assertBox(result["path"], [[0, -1, 0], [20000, 1, 1]])
        self.assertEqual(result["path points"], 2 * (20001 + 2))
        self.assertIn("the TransformedCurve is made from itself", result["transformed loop"])
        self.assertIn("the CompositeCurve is made from itself", result["composite loop"])

    def test_nested_booleans(self):
        document = self.result("booleans_document")
        # boxes at x = 0 .. n + 1 (the last level adds two), less the one round the origin and
        # the face of the next that touches it
        self.assertEqual(document["faces"], 6 * (BOOLEANS + 1) - 7)
        self.assertBox(document["obj"], [[0.5, -0.5, -0.5], [BOOLEANS + 0.5, 0.5, 0.5]])
        self.assertBox(document["box"], [[0.5, -0.5, -0.5], [BOOLEANS + 0.5, 0.5, 0.5]])
        self.assertTrue(document["render"])
        python = self.result("booleans_python")
        self.assertEqual(python["faces"], 6 * (PYTHON_BOOLEANS + 1))
        self.assertBox(python["obj"], [[-0.5, -0.5, -0.5], [PYTHON_BOOLEANS + 0.5, 0.5, 0.5]])
        self.assertEqual(python["shared"], 6)
        for row in ("looped", "saved", "through a node"):
            with self.subTest(row=row):
                self.assertIn("System.InvalidOperationException", python[row])
                self.assertIn("the BooleanOperator is made from itself, through its operands", python[row])


def transformed(point, m):
    """A point through a matrix as the library carries one: a row vector, its fourth column left out."""
    x, y, z = point
    return (x * m.m00 + y * m.m10 + z * m.m20 + m.m30, x * m.m01 + y * m.m11 + z * m.m21 + m.m31,
            x * m.m02 + y * m.m12 + z * m.m22 + m.m32)


class PlacedChains(unittest.TestCase):
    """Booleans that place the boolean below them, at every level, by matrices that do not
    commute: every box's points come out through the matrices of the levels above it, in order."""

    DEPTH = 300

    def placements(self):
        turn = u.Matrix4.rotate(math.pi / 2, u.Vector3(0.0, 0.0, 1.0))
        return [turn if i % 3 == 1 else u.Matrix4.translate(1.0, 0.5 * (i % 2), 0.25) for i in range(self.DEPTH)]

    def expected(self, placements):
        corners = [(x, y, z) for x in (-0.5, 0.5) for y in (-0.5, 0.5) for z in (-0.5, 0.5)]
        points = []
        # the base box is placed by every level, the box a level adds by the levels above it
        for added in range(-1, self.DEPTH):
            for corner in corners:
                for m in placements[added + 1:]:
                    corner = transformed(corner, m)
                points.append(corner)
        return points

    def assertSamePoints(self, found, expected):
        # the points lie on a grid of quarters: rounded, they sort alike
        def rounded(points):
            return sorted(tuple(round(v, 6) + 0.0 for v in point) for point in points)
        self.assertEqual(rounded(found), rounded(expected))

    def test_added(self):
        placements = self.placements()
        boolean = e.Box()
        for m in placements:
            inner = boolean
            boolean = e.BooleanOperator()
            boolean.first, boolean.second = e.BooleanOperand.of(inner, m), e.BooleanOperand.of(e.Box())
        mesh = boolean.to_mesh()
        self.assertEqual(mesh.polygon_count, 6 * (self.DEPTH + 1))
        self.assertSamePoints([(c.x, c.y, c.z) for c in mesh.control_points], self.expected(placements))

    def test_kept_and_placed_through_nodes(self):
        """The same chain with every tenth level an intersection with a box round everything
        (which keeps all), and every level's boolean reached through a node that places it."""
        placements = self.placements()
        scene = orbyte.Scene()
        everything = e.BooleanOperand.of(e.Box(1000.0, 1000.0, 1000.0))
        boolean = e.Box()
        for i, m in enumerate(placements):
            inner = boolean
            holder = scene.root_node.create_child_node("level %d" % i, inner)
            holder.transform.transform_matrix = m
            boolean = e.BooleanOperator()
            boolean.first, boolean.second = e.BooleanOperand.of(holder), e.BooleanOperand.of(e.Box())
            if i % 10 == 9:
                kept = e.BooleanOperator()
                kept.operator = e.BooleanOperation.INTERSECT
                kept.first, kept.second = e.BooleanOperand.of(boolean), everything
                boolean = kept
        mesh = boolean.to_mesh()
        found = [(c.x, c.y, c.z) for c in mesh.control_points]
        # every intersection keeps the chain whole and drops the big box, whose faces' centres lie
        # far outside the chain's box
        self.assertEqual(mesh.polygon_count, 6 * (self.DEPTH + 1))
        self.assertSamePoints(found, self.expected(placements))


class ChainCost(unittest.TestCase):
    """What a chain of booleans or of composite curves allocates for its bounding box grows as
    its depth does, not as its square: counted in bytes, which no clock blurs."""

    def allocated(self, entity):
        """The bytes the managed side allocates for the entity's bounding box, after a first one."""
        entity.get_bounding_box()
        before = allocated_bytes()
        entity.get_bounding_box()
        return allocated_bytes() - before

    def assertLinear(self, make, small_depth, large_depth):
        small, large = self.allocated(make(small_depth)), self.allocated(make(large_depth))
        self.assertGreater(small, 0)
        # linear makes the ratio of the depths, the square that ratio squared
        ratio = large_depth / small_depth
        self.assertLess(large / small, 1.5 * ratio, (large, small))

    def chain(self, operation, depth, chained_first, step):
        boolean = e.Box()
        for i in range(depth):
            moved = e.BooleanOperand.of(e.Box(), u.Matrix4.translate(step * (i + 1), 0.0, 0.0))
            inner = e.BooleanOperand.of(boolean)
            boolean = e.BooleanOperator()
            boolean.operator = operation
            boolean.first, boolean.second = (inner, moved) if chained_first else (moved, inner)
        return boolean

    def test_booleans_grow_linearly(self):
        ops = e.BooleanOperation
        # boxes in a row; boxes in one place, which every level keeps whole; boxes apart,
        # which take nothing away
        for operation, first, step in ((ops.ADD, True, 1.0), (ops.ADD, False, 1.0), (ops.INTERSECT, True, 0.0),
                                       (ops.INTERSECT, False, 0.0), (ops.SUB, True, 2.0)):
            with self.subTest(operation=operation, chained_first=first):
                self.assertLinear(lambda depth: self.chain(operation, depth, first, step), 500, 2000)

    def test_placed_chains_grow_linearly(self):
        """Each level places the boolean below it: what every point below is owed is carried once."""
        def placed(depth):
            boolean = e.Box()
            for _ in range(depth):
                inner = boolean
                boolean = e.BooleanOperator()
                boolean.first = e.BooleanOperand.of(inner, u.Matrix4.translate(1.0, 0.0, 0.0))
                boolean.second = e.BooleanOperand.of(e.Box())
            return boolean
        self.assertLinear(placed, 500, 2000)

    def test_composites_grow_linearly(self):
        """A composite curve made of the one before and a piece more, the way a path is
        extended."""
        def path(depth):
            curve = e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(1.0, 1.0, 0.0)])
            for i in range(1, depth):
                outer = e.CompositeCurve()
                outer.add_segment(curve, True)
                outer.add_segment(e.Line.from_points([u.Vector3(float(i), float(i % 2), 0.0),
                                                      u.Vector3(float(i + 1), float((i + 1) % 2), 0.0)]), True)
                curve = outer
            return curve
        self.assertLinear(path, 500, 2000)


if __name__ == "__main__":
    unittest.main()
