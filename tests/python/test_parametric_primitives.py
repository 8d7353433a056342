"""The meshes of the primitive entities, checked against Python's own arithmetic: the
primitives by their dimensions and tessellation counts, NURBS surfaces by their control points,
boolean operators by their rule, and each drawing entity's box."""
import math
import unittest

import support
from parametric_support import close, faces, made, read

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    orbyte = support.joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities


# Checks of a primitive's points: each takes the points and returns a list of failures.
def all_points(test):
    return lambda points: [pt for pt in points if not test(*pt[:3])]


def at_radius(r, centre=(0.0, 0.0, 0.0)):
    return all_points(lambda x, y, z: close(math.sqrt((x - centre[0]) ** 2 + (y - centre[1]) ** 2 + (z - centre[2]) ** 2), r))


def corners(expected):
    def check(points):
        found = {tuple(round(c, 9) for c in pt[:3]) for pt in points}
        return sorted(found ^ {tuple(float(c) for c in corner) for corner in expected})
    return check


def box_corners(lx, hy, wz):
    return corners([(sx * lx / 2, sy * hy / 2, sz * wz / 2) for sx in (-1, 1) for sy in (-1, 1) for sz in (-1, 1)])


def point_at(index, expected):
    return lambda points: [] if all(close(a, b) for a, b in zip(points[index][:3], expected)) else [points[index]]


def on_torus(ring, tube):
    return all_points(lambda x, y, z: close((math.hypot(x, z) - ring) ** 2 + y ** 2, tube * tube))


def on_cap(radius, height):
    sphere = (radius * radius + height * height) / (2 * height)
    return at_radius(sphere, (0.0, height - sphere, 0.0))


def sphere_grid_point(r, w, h, i, j, phi=(0.0, 2 * math.pi), theta=(0.0, math.pi)):
    a, t = phi[0] + phi[1] * i / w, theta[0] + theta[1] * j / h
    return j * (w + 1) + i, (-r * math.cos(a) * math.sin(t), r * math.cos(t), r * math.sin(a) * math.sin(t))


def cylinder_ring_point(radius, y, radial, x):
    t = 2 * math.pi * x / radial
    return (radius * math.sin(t), y, radius * math.cos(t))


def torus_grid_point(ring, tube, radial, tubular, arc, i, j):
    a, v = arc * i / tubular, 2 * math.pi * j / radial
    return j * (tubular + 1) + i, ((ring + tube * math.cos(v)) * math.cos(a), tube * math.sin(v),
                                   (ring + tube * math.cos(v)) * math.sin(a))


def primitives():
    """(label, factory, control points, polygons, checks of the points)."""
    sp = sphere_grid_point
    rows = [
        ("Box()", lambda: e.Box(), 8, 6, [box_corners(1, 1, 1)]),
        ("Box #2", lambda: e.Box(2.0, 4.0, 6.0), 8, 6, [box_corners(2, 6, 4)]),
        # 3 x 5 x 4 lattice points on the surface; 2 (length) x 4 (height) x 3 (width) cells
        ("Box #3", lambda: e.Box("b", 1.0, 2.0, 3.0, 2, 3, 4), 3 * 5 * 4 - 1 * 3 * 2, 2 * (2 * 4 + 4 * 3 + 3 * 2),
         [all_points(lambda x, y, z: close(max(abs(x) / 0.5, abs(y) / 1.5, abs(z) / 1.0), 1.0)),
          lambda pts: sorted({round(pt[2], 9) for pt in pts} ^ {round(-1 + 2 * k / 3, 9) for k in range(4)})]),
        ("Sphere()", lambda: e.Sphere(), 17 * 9, 16 * 8, [at_radius(1.0)]),
        ("Sphere #3", lambda: e.Sphere(2.0, 32, 16), 33 * 17, 32 * 16,
         [at_radius(2.0), point_at(*sp(2.0, 32, 16, 3, 5))]),
        ("Sphere #4, a band without poles", lambda: e.Sphere("s", 1.5, 8, 4, 0.0, math.pi, math.pi / 4, math.pi / 2),
         9 * 5, 8 * 4, [at_radius(1.5), point_at(*sp(1.5, 8, 4, 5, 3, (0.0, math.pi), (math.pi / 4, math.pi / 2)))]),
        # 17 x 2 ring points and two fan centres; 16 side quads and 2 x 16 cap triangles
        ("Cylinder()", lambda: e.Cylinder(), 17 * 2 + 2, 16 + 32, [point_at(1, cylinder_ring_point(1.0, 0.5, 16, 1))]),
        ("Cylinder #2 is (radius, height)", lambda: e.Cylinder(1.0, 2.0), 36, 48,
         [point_at(17 + 4, cylinder_ring_point(1.0, -1.0, 16, 4))]),
        ("Cylinder #3, a cone", lambda: e.Cylinder(0.5, 1.0, 2.0), 36, 48,
         [point_at(0, (0.0, 1.0, 0.5)), point_at(17 + 8, cylinder_ring_point(1.0, -1.0, 16, 8)),
          point_at(34, (0.0, 1.0, 0.0)), point_at(35, (0.0, -1.0, 0.0))]),
        # a tip: the top ring's 17 points at the apex, its cells triangles, no cap and no centre for it
        ("Cylinder #3 with a tip", lambda: e.Cylinder(0.0, 1.0, 2.0), 17 * 2 + 1, 16 + 16,
         [point_at(5, (0.0, 1.0, 0.0)), point_at(34, (0.0, -1.0, 0.0))]),
        ("Cylinder #4, open-ended", lambda: e.Cylinder(1.0, 1.0, 2.0, 8, 2, True), 9 * 3, 8 * 2,
         [point_at(9 + 2, cylinder_ring_point(1.0, 0.0, 8, 2))]),
        ("Cylinder without fan: one polygon per cap",
         made(lambda: e.Cylinder(1.0, 1.0, 1.0, 8, 1, False), generate_fan_cylinder=False), 18, 8 + 2, []),
        ("Cylinder #5, half a turn without fan",
         made(lambda: e.Cylinder("c", 1.0, 1.0, 1.0, 8, 1, False, 0.0, math.pi), generate_fan_cylinder=False), 18, 10,
         [point_at(8, (0.0, 0.5, -1.0))]),
        ("Cylinder with offset top", made(lambda: e.Cylinder(1.0, 1.0, 2.0, 4, 1, True), offset_top=lambda: u.Vector3(0.5, 0.0, 0.0)), 10, 4,
         [point_at(0, (0.5, 1.0, 1.0))]),
        ("Dish()", lambda: e.Dish(), 1 + 16 * 4, 16 * 4, [on_cap(1.0, 0.5), point_at(0, (0.0, 0.5, 0.0))]),
        ("Dish #3", lambda: e.Dish(None, 2.0, 1.0, 8, 4), 1 + 8 * 4, 8 * 4,
         [on_cap(2.0, 1.0), point_at(1 + 8 * 3 + 2, (2.0, 0.0, 0.0))]),
        ("Plane()", lambda: e.Plane(), 4, 1, [corners([(sx * 0.5, 0, sz * 0.5) for sx in (-1, 1) for sz in (-1, 1)])]),
        ("Plane #3", lambda: e.Plane("p", 2.0, 4.0, 2, 4), 3 * 5, 2 * 4,
         [all_points(lambda x, y, z: y == 0 and abs(x) <= 1 and abs(z) <= 2), point_at(0, (-1.0, 0.0, -2.0))]),
        ("Plane facing Z: length along Y, width along X", made(lambda: e.Plane(2.0, 4.0), up=lambda: u.Vector3(0.0, 0.0, 1.0)), 4, 1,
         [corners([(sx * 2, sy * 1, 0) for sx in (-1, 1) for sy in (-1, 1)])]),
        ("Pyramid()", lambda: e.Pyramid(), 5, 5,
         [corners([(sx * 0.5, 0, sz * 0.5) for sx in (-1, 1) for sz in (-1, 1)] + [(0, 1, 0)])]),
        ("Pyramid #3, a frustum", lambda: e.Pyramid(2.0, 2.0, 1.0, 1.0, 3.0), 8, 6,
         [corners([(sx, 0, sz) for sx in (-1, 1) for sz in (-1, 1)] +
                  [(sx * 0.5, 3, sz * 0.5) for sx in (-1, 1) for sz in (-1, 1)])]),
        ("Pyramid #4 with a bottom offset", made(lambda: e.Pyramid("p", 2.0, 4.0, 0.0, 0.0, 1.0), bottom_offset=lambda: u.Vector3(1.0, 0.0, 0.0)),
         5, 5, [corners([(1 + sx, 0, sz * 2) for sx in (-1, 1) for sz in (-1, 1)] + [(0, 1, 0)])]),
        ("RectangularTorus()", lambda: e.RectangularTorus(), 4 * 25, 4 * 24,
         [all_points(lambda x, y, z: round(math.hypot(x, z), 9) in (0.5, 1.0) and abs(y) == 0.25)]),
        ("RectangularTorus, half a turn with end caps",
         made(lambda: e.RectangularTorus("r"), arc=math.pi, radial_segments=4, angle_start=math.pi / 2), 4 * 5, 4 * 4 + 2,
         [point_at(1, (0.0, -0.25, 1.0)), point_at(4 * 4 + 1, (0.0, -0.25, -1.0))]),
        # no inner wall: bottom and top triangles and the outer wall's quads
        ("RectangularTorus with an inner radius of 0", made(lambda: e.RectangularTorus("r"), inner_radius=0.0), 4 * 25, 3 * 24,
         [all_points(lambda x, y, z: round(math.hypot(x, z), 9) in (0.0, 1.0) and abs(y) == 0.25)]),
        ("Torus()", lambda: e.Torus(), 13 * 25, 12 * 24, [on_torus(1.0, 0.4)]),
        ("Torus #3 with its arc", lambda: e.Torus(1.0, 0.25, 3.0), 13 * 25, 12 * 24,
         [on_torus(1.0, 0.25), point_at(*torus_grid_point(1.0, 0.25, 12, 24, 3.0, 24, 5))]),
        ("Torus #4: the arc comes last", lambda: e.Torus("t", 2.0, 0.5, 6, 8, math.pi), 7 * 9, 6 * 8,
         [on_torus(2.0, 0.5), point_at(*torus_grid_point(2.0, 0.5, 6, 8, math.pi, 3, 2))]),
    ]
    return rows


class Primitives(support.HandleAccounting):
    def test_meshes_follow_dimensions_and_segment_counts(self):
        for label, factory, point_count, polygon_count, checks in primitives():
            with self.subTest(label):
                entity = factory()
                mesh = entity.to_mesh()
                self.assertIs(type(mesh), e.Mesh)
                points, polygons = read(mesh)
                self.assertEqual((len(points), len(polygons), mesh.polygon_count),
                                 (point_count, polygon_count, polygon_count))
                self.assertTrue(all(pt[3] == 1.0 for pt in points))
                for polygon in polygons:
                    self.assertGreaterEqual(len(polygon), 3)
                    self.assertTrue(all(0 <= i < point_count for i in polygon), polygon)
                for check in checks:
                    self.assertEqual(check(points), [])
                del entity, mesh

    def test_box_faces_wind_outwards(self):
        points, polygons = read(e.Box(2.0, 2.0, 2.0).to_mesh())
        for polygon in polygons:
            a, b, c = (points[i][:3] for i in polygon[:3])
            ab, ac = [b[k] - a[k] for k in range(3)], [c[k] - a[k] for k in range(3)]
            normal = (ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2], ab[0] * ac[1] - ab[1] * ac[0])
            centre = [sum(points[i][k] for i in polygon) / 4 for k in range(3)]
            self.assertGreater(sum(n * c for n, c in zip(normal, centre)), 0, polygon)

    def test_each_call_makes_a_new_mesh_from_the_current_parameters(self):
        sphere = e.Sphere(1.0, 4, 2)
        first = sphere.to_mesh()
        sphere.radius, sphere.width_segments = 3.0, 6
        second = sphere.to_mesh()
        self.assertIsNot(first, second)
        self.assertEqual((len(first.control_points), len(second.control_points)), (5 * 3, 7 * 3))
        self.assertTrue(close(math.sqrt(sum(c * c for c in read(second)[0][4][:3])), 3.0))
        del sphere, first, second

    def test_counts_out_of_range_are_refused(self):
        cases = [
            (made(lambda: e.Box(), length_segments=0), "LengthSegments must be positive, not 0"),
            (lambda: e.Sphere(1.0, -1, 4), "WidthSegments must be positive, not -1"),
            (lambda: e.Cylinder(1.0, 1.0, 1.0, 8, 0, False), "HeightSegments must be positive, not 0"),
            (lambda: e.Torus("t", 1.0, 0.25, 0, 8, 1.0), "RadialSegments must be positive, not 0"),
            (made(lambda: e.Plane(), width_segments=-3), "WidthSegments must be positive, not -3"),
            (lambda: e.Dish(1.0, 0.0), "Height must be positive, not 0"),
            (made(lambda: e.Plane(), up=lambda: u.Vector3(0.0, 0.0, 0.0)), "the up vector of a plane must not be zero"),
            # counts whose mesh no memory holds are refused before anything is made
            (lambda: e.Sphere(1.0, 2147483647, 2147483647),
             "the segments would make %d control points, more than the 16777216 a mesh may hold" % (2 ** 31 * 2 ** 31)),
            (lambda: e.Box("b", 1.0, 1.0, 1.0, 4096, 4096, 2), "the segments would make 50356227 control points"),
            # a product of three counts beyond a 64-bit integer, which would wrap to 0
            (lambda: e.Box("b", 1.0, 1.0, 1.0, 2147483647, 2147483647, 2147483647),
             "the segments would make %d control points" % (2 ** 31) ** 3),
            (made(lambda: e.LinearExtrusion(p.CircleShape(1.0), 1.0), slices=1000000),
             "the sweep would make 24000024 control points"),
        ]
        for factory, text in cases:
            with self.subTest(text):
                entity = factory()
                with self.assertRaises(RuntimeError) as caught:
                    entity.to_mesh()
                self.assertTrue(str(caught.exception).startswith("Proxy error(System.ArgumentException): " + text),
                                str(caught.exception))
                del entity, caught

    def test_a_primitive_read_back_as_entity_still_tessellates_through_its_cast(self):
        node = orbyte.Node("n", e.Box(1.0, 2.0, 3.0))
        entity = node.entity
        self.assertIs(type(entity), orbyte.Entity)
        box = e.Box._cast_to(entity).value
        self.assertEqual((type(box), box.to_mesh().polygon_count), (e.Box, 6))
        primitive = e.Primitive._cast_to(entity).value
        self.assertEqual(len(primitive.to_mesh().control_points), 8)
        del node, entity, box, primitive


class BooleanOperators(support.HandleAccounting):
    """Operands become meshes; ADD keeps both, SUB the first's polygons centred outside the
    second's box, INTERSECT each side's polygons centred inside the other's box."""

    def test_two_overlapping_boxes(self):
        shifted = e.BooleanOperand.of(e.Box(), u.Matrix4.translate(0.75, 0.0, 0.0))
        cases = [(e.BooleanOperation.ADD, 16, 12), (e.BooleanOperation.SUB, 8, 5), (e.BooleanOperation.INTERSECT, 8, 2)]
        for operation, point_count, polygon_count in cases:
            with self.subTest(operation.name):
                operator = e.BooleanOperator(operation, e.Box(), e.Box())
                operator.second = shifted
                points, polygons = read(operator.to_mesh())
                self.assertEqual((len(points), len(polygons)), (point_count, polygon_count))
                self.assertTrue(all(0 <= i < point_count for polygon in polygons for i in polygon))
                if operation == e.BooleanOperation.SUB:
                    self.assertTrue(all(pt[0] <= 0.5 for pt in points))
                    self.assertFalse(any(all(points[i][0] == 0.5 for i in polygon) for polygon in polygons))
                if operation == e.BooleanOperation.INTERSECT:
                    faces = sorted({points[i][0] for i in polygon}.pop() for polygon in polygons)
                    self.assertEqual(faces, [0.25, 0.5])
                del operator
        del shifted

    def test_a_node_operand_places_its_entities(self):
        node = orbyte.Node("n", e.Box())
        node.transform.set_translation(0.0, 5.0, 0.0)
        operator = e.BooleanOperator(e.BooleanOperation.ADD, node, e.Sphere(1.0, 4, 2))
        points, polygons = read(operator.to_mesh())
        # the sphere's poles repeat a point per column; the end columns' pole points stay unused
        self.assertEqual((len(points), len(polygons)), (8 + 13, 6 + 8))
        self.assertEqual(sorted({pt[1] for pt in points[:8]}), [4.5, 5.5])
        operator.first = e.BooleanOperand.of(None)
        with self.assertRaises(RuntimeError) as caught:
            operator.to_mesh()
        self.assertEqual(str(caught.exception),
                         "Proxy error(System.InvalidOperationException): the first operand is missing")
        operator.first = e.BooleanOperand.of(e.Camera())
        with self.assertRaises(RuntimeError) as caught:
            operator.to_mesh()
        self.assertEqual(str(caught.exception),
                         "Proxy error(System.InvalidOperationException): a Camera cannot be turned into a mesh")
        del node, operator, caught


class Shapes(support.HandleAccounting):
    def test_from_control_points(self):
        shape = e.Shape.from_control_points([u.Vector3(1.0, 2.0, 3.0), u.Vector3(4.0, 5.0, 6.0)])
        self.assertIs(type(shape), e.Shape)
        self.assertEqual(([(v.x, v.y, v.z, v.w) for v in shape.control_points], list(shape.indices)),
                         ([(1.0, 2.0, 3.0, 1.0), (4.0, 5.0, 6.0, 1.0)], [0, 1]))
        with self.assertRaises(TypeError):
            e.Shape.from_control_points(5)
        del shape


class NurbsSurfaces(support.HandleAccounting):
    def test_bilinear_patch_and_a_curved_one(self):
        surface = e.NurbsSurface("s")
        surface.u.degree = surface.v.degree = 1
        surface.u.count = surface.v.count = 2
        surface.u.divisions, surface.v.divisions = 4, 2
        surface.control_points.extend([u.Vector4(0.0, 0.0, 0.0, 1.0), u.Vector4(2.0, 0.0, 0.0, 1.0),
                                       u.Vector4(0.0, 0.0, 1.0, 1.0), u.Vector4(2.0, 0.0, 1.0, 1.0)])
        points, polygons = read(surface.to_mesh())
        self.assertEqual((len(points), len(polygons)), (5 * 3, 4 * 2))
        self.assertEqual(points[5 + 3][:3], (1.5, 0.0, 0.5))
        # degree 2 by 1: a quadratic arch in U (clamped knots), a straight run in V
        surface.u.degree, surface.u.count = 2, 3
        surface.control_points.clear()
        for z in (0.0, 1.0):
            surface.control_points.extend([u.Vector4(0.0, 0.0, z, 1.0), u.Vector4(1.0, 2.0, z, 1.0),
                                           u.Vector4(2.0, 0.0, z, 1.0)])
        points, _ = read(surface.to_mesh())
        for a in range(5):
            t = a / 4
            expected = (2 * t * (1 - t) + 2 * t * t, 4 * t * (1 - t), 0.0)  # Bernstein form
            self.assertTrue(all(close(x, y) for x, y in zip(points[a][:3], expected)), (points[a], expected))
        surface.u.count = 4
        with self.assertRaises(RuntimeError) as caught:
            surface.to_mesh()
        self.assertEqual(str(caught.exception), "Proxy error(System.InvalidOperationException): the surface has 6 "
                         "control points, not U.Count x V.Count = 4 x 2")
        del surface, caught


def box_of(points):
    """(minimum, maximum) of the points, each (x, y, z)."""
    points = list(points)
    return tuple(min(pt[k] for pt in points) for k in range(3)), tuple(max(pt[k] for pt in points) for k in range(3))


def corners_of(box):
    """((x0, y0, z0), (x1, y1, z1)) of a BoundingBox."""
    return tuple((v.x, v.y, v.z) for v in (box.minimum, box.maximum))


def curved_surface():
    """A quadratic arch by a straight run: its control points stand higher than its mesh."""
    surface = e.NurbsSurface("arch")
    surface.u.degree, surface.u.count, surface.v.degree, surface.v.count = 2, 3, 1, 2
    surface.u.divisions, surface.v.divisions = 4, 1
    for z in (0.0, 1.0):
        surface.control_points.extend([u.Vector4(0.0, 0.0, z, 1.0), u.Vector4(1.0, 2.0, z, 1.0), u.Vector4(2.0, 0.0, z, 1.0)])
    return surface


def drawing_entities():
    """(label, factory) of an entity of every type that draws: every primitive row above,
    the solids, a boolean operator, a NURBS surface, a mesh and a triangle mesh."""
    text = made(p.Text, content="Ab\nc", font_size=2.0)
    rows = [(label, factory) for label, factory, _, _, _ in primitives()]
    rows += [
        ("LinearExtrusion of an L", lambda: e.LinearExtrusion(made(p.LShape, depth=3.0, width=1.8, thickness=0.5)(), 1.2)),
        ("LinearExtrusion of text, twisted",
         made(lambda: e.LinearExtrusion(text(), 1.0), twist=1.0, slices=3, direction=lambda: u.Vector3(0.5, 0.0, 1.0))),
        ("RevolvedAreaSolid, a quarter turn",
         made(e.RevolvedAreaSolid, shape=lambda: p.CircleShape(0.5), origin=lambda: u.Vector3(-2.0, 0.0, 0.0),
              angle_end=math.pi / 2)),
        ("SweptAreaSolid along a circle", made(e.SweptAreaSolid, shape=lambda: p.RectangleShape(0.5, 0.25),
                                               directrix=lambda: e.Circle(3.0))),
        ("BooleanOperator SUB", made(lambda: e.BooleanOperator(e.BooleanOperation.SUB, e.Box(), e.Box()),
                                     second=lambda: e.BooleanOperand.of(e.Sphere(), u.Matrix4.translate(0.75, 0.0, 0.0)))),
        ("NurbsSurface", curved_surface),
        ("Mesh", lambda: e.Sphere(1.0, 5, 3).to_mesh()),
        ("TriMesh", lambda: e.TriMesh.from_mesh(e.Torus("t", 2.0, 0.5, 6, 8, 2.0).to_mesh(), False)),
    ]
    return rows


def points_drawn(entity):
    """The (x, y, z) of the points the entity draws: its to_mesh(), a triangle mesh's vertices."""
    if isinstance(entity, e.TriMesh):
        position = [field for field in entity.vertex_declaration if field.semantic == u.VertexFieldSemantic.POSITION][0]
        return [xyz_of(entity.read_vector3(i, position)) for i in range(entity.vertices_count)]
    return [xyz_of(pt) for pt in entity.to_mesh().control_points]


def xyz_of(v):
    return (v.x, v.y, v.z)


def carried_by(matrix, pt):
    """A point through a row-vector matrix, in Python's arithmetic."""
    return tuple(sum(pt[r] * getattr(matrix, "m%d%d" % (r, c)) for r in range(3)) + getattr(matrix, "m3%d" % c)
                 for c in range(3))


class BoundingBoxes(support.HandleAccounting):
    """Every entity that draws reports, in its own frame, the box of the points it draws;
    a node's box carries those points (not the box's corners) through the node's global
    matrix with its geometric transform, and the root's box holds the node's."""

    def placed(self, entity):
        """A scene with the entity under a turned and scaled node, on a moved child with a
        geometric turn and shift, beside a camera and a light; also the entity's node."""
        scene = orbyte.Scene()
        turned = scene.root_node.create_child_node("turned")
        turned.transform.set_euler_angles(30.0, 45.0, -60.0).set_scale(2.0, 0.5, 1.5)
        node = turned.create_child_node("moved", entity)
        node.transform.set_translation(1.0, -2.0, 3.0).set_geometric_rotation(0.0, 20.0, 0.0)
        node.transform.set_geometric_translation(0.5, 0.0, -0.25)
        scene.root_node.create_child_node("camera", e.Camera("camera")).transform.set_translation(100.0, 100.0, 100.0)
        scene.root_node.create_child_node("light", e.Light("light")).transform.set_translation(-100.0, 0.0, 0.0)
        return scene, node

    def assertBoxNear(self, got, want, scale):
        for g, w in zip(got[0] + got[1], want[0] + want[1]):
            self.assertLessEqual(abs(g - w), 1e-12 * scale, (got, want))

    def test_every_entity_that_draws_reports_the_box_of_its_points(self):
        for label, factory in drawing_entities():
            with self.subTest(label):
                entity = factory()
                points = points_drawn(entity)
                own = entity.get_bounding_box()
                self.assertEqual(own.extent, u.BoundingBoxExtent.FINITE)
                self.assertEqual(corners_of(own), box_of(points))
                scene, node = self.placed(entity)
                matrix = node.evaluate_global_transform(True)
                want = box_of(carried_by(matrix, pt) for pt in points)
                scale = max(abs(x) for corner in want for x in corner)
                for holder in (node, node.parent_node, scene.root_node):
                    self.assertBoxNear(corners_of(holder.get_bounding_box()), want, scale)
                del entity, own, scene, node, matrix, holder

    def test_a_turned_node_takes_the_points_not_the_turned_box(self):
        # a sphere turned by 45 degrees: the corners of its own box would stand out by sqrt(2)
        scene = orbyte.Scene()
        node = scene.root_node.create_child_node("n", e.Sphere(1.0, 64, 32))
        node.transform.set_euler_angles(0.0, 45.0, 0.0)
        lo, hi = corners_of(scene.root_node.get_bounding_box())
        self.assertTrue(all(abs(x + 1.0) < 1e-2 for x in lo) and all(abs(x - 1.0) < 1e-2 for x in hi), (lo, hi))
        del scene, node

    def test_curves_and_profiles_span_their_outlines_in_their_plane(self):
        text = p.Text()
        text.content, text.font_size = "ab c", 2.0
        square = e.Line.from_points([u.Vector3(-1.0, 0.0, 2.0), u.Vector3(3.0, 1.0, 2.0), u.Vector3(0.0, 4.0, -1.0)])
        # the text spans the cap of its extrusion; each round outline reaches its radius
        cap = [pt for pt in points_drawn(e.LinearExtrusion(text, 1.0)) if pt[2] == 0.0]
        cases = [
            (e.Circle(2.0), ((-2.0, -2.0, 0.0), (2.0, 2.0, 0.0))),
            (e.Ellipse(3.0, 0.5), ((-3.0, -0.5, 0.0), (3.0, 0.5, 0.0))),
            (square, ((-1.0, 0.0, -1.0), (3.0, 4.0, 2.0))),
            (p.RectangleShape(2.0, 3.0), ((-1.0, -1.5, 0.0), (1.0, 1.5, 0.0))),
            (p.MirroredProfile(p.ArbitraryProfile(e.Circle(1.5))), ((-1.5, -1.5, 0.0), (1.5, 1.5, 0.0))),
            (text, box_of(cap)),
        ]
        for entity, want in cases:
            with self.subTest(type(entity).__name__):
                self.assertBoxNear(corners_of(entity.get_bounding_box()), want, 1.0)
        del text, square, cases, entity

    def test_what_has_no_extent_and_what_has_no_end(self):
        scene = orbyte.Scene()
        for entity in (e.Camera("c"), e.Light("l"), e.Skeleton("s"), e.Mesh("empty"), e.PointCloud("none")):
            with self.subTest(type(entity).__name__):
                self.assertEqual(entity.get_bounding_box().extent, u.BoundingBoxExtent.NULL)
                scene.root_node.create_child_node(entity.name, entity)
        self.assertEqual(scene.root_node.get_bounding_box().extent, u.BoundingBoxExtent.NULL)
        space = e.HalfSpace()
        self.assertEqual(space.get_bounding_box().extent, u.BoundingBoxExtent.INFINITE)
        scene.root_node.create_child_node("box", e.Box())
        scene.root_node.create_child_node("space", space)
        self.assertEqual(scene.root_node.get_bounding_box().extent, u.BoundingBoxExtent.INFINITE)
        del scene, entity, space

    def test_an_entity_whose_mesh_is_refused_has_no_box_either(self):
        # the box raises what to_mesh raises, and so does the box of every node above it
        refused = [
            ("no width segments", lambda: e.Sphere(1.0, 0, 8)),
            ("a negative radius", lambda: e.Dish(-1.0, 0.5)),
            ("a boolean without its operand", made(lambda: e.BooleanOperator(e.BooleanOperation.ADD, e.Box(), e.Box()),
                                                   first=lambda: e.BooleanOperand.of(None))),
        ]
        for label, factory in refused:
            with self.subTest(label):
                entity = factory()
                with self.assertRaises(RuntimeError) as made_mesh:
                    entity.to_mesh()
                scene = orbyte.Scene()
                node = scene.root_node.create_child_node("n", e.Box())
                node.add_entity(entity)
                for ask in (entity.get_bounding_box, node.get_bounding_box, scene.root_node.get_bounding_box):
                    with self.assertRaises(RuntimeError) as boxed:
                        ask()
                    self.assertEqual(str(boxed.exception), str(made_mesh.exception))
                del entity, scene, node, made_mesh, boxed, ask


if __name__ == "__main__":
    unittest.main()
