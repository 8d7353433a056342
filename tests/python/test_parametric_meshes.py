"""The meshes of the parametric entities, checked against Python's own arithmetic: the
primitives by their dimensions and tessellation counts, the solids by their profile's
outline, NURBS surfaces by their control points, and boolean operators by their rule."""
import math
import unittest

import support
from scene_files import area_vector, cross, dot, saved, signed_volume, sub

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    orbyte = support.joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities


def read(mesh):
    """(points as (x, y, z, w) tuples, polygons as index lists) of a mesh."""
    return [(v.x, v.y, v.z, v.w) for v in mesh.control_points], [list(polygon) for polygon in mesh.polygons]


def made(factory, **properties):
    """An entity from the factory, with the properties set (a callable gives the value)."""
    def make():
        entity = factory()
        for name, value in properties.items():
            setattr(entity, name, value() if callable(value) else value)
        return entity
    return make


def close(a, b, tolerance=1e-9):
    return abs(a - b) <= tolerance


def faces(mesh):
    """The corner positions of each polygon of a mesh."""
    points, polygons = read(mesh)
    return [[points[i][:3] for i in polygon] for polygon in polygons]


def volume(mesh):
    return signed_volume(faces(mesh))


# a direction no edge or face of the meshes below lies along
RAY = (0.5772156649, 0.3183098862, 0.7390851332)


def crossings(origin, triangles):
    """How many of the triangles a ray from the origin along RAY passes through."""
    count = 0
    for a, b, c in triangles:
        ab, ac = sub(b, a), sub(c, a)
        h = cross(RAY, ac)
        det = dot(ab, h)
        if abs(det) < 1e-15:
            continue
        s = sub(origin, a)
        w = dot(s, h) / det
        q = cross(s, ab)
        v = dot(RAY, q) / det
        if w >= 0 and v >= 0 and w + v <= 1 and dot(ac, q) / det > 0:
            count += 1
    return count


def faces_pointing_inward(test_faces):
    """The faces of a closed solid whose normal (by their winding) does not point away from it:
    a point a little way along the normal from the face's centre must lie outside the solid
    (a ray from it crosses the surface an even number of times), one a little way back
    inside. The faces are convex."""
    triangles = [(f[0], f[i], f[i + 1]) for f in test_faces for i in range(1, len(f) - 1)]
    wrong = []
    for face in test_faces:
        normal = area_vector(face)
        length = math.sqrt(dot(normal, normal))
        centre = tuple(sum(p[k] for p in face) / len(face) for k in range(3))
        ahead = tuple(c + 1e-6 * n / length for c, n in zip(centre, normal))
        behind = tuple(c - 1e-6 * n / length for c, n in zip(centre, normal))
        if crossings(ahead, triangles) % 2 != 0 or crossings(behind, triangles) % 2 != 1:
            wrong.append(face)
    return wrong


def positional_edges(test_faces):
    """Each directed edge of the faces by its end positions (to 1e-9), with how often it occurs."""
    edges = {}
    for face in test_faces:
        for i, a in enumerate(face):
            key = (tuple(round(c, 9) for c in a), tuple(round(c, 9) for c in face[(i + 1) % len(face)]))
            edges[key] = edges.get(key, 0) + 1
    return edges


def edges_to_themselves(test_faces):
    """The faces with an edge from a point to the same place."""
    return [face for face in test_faces if any(a == b for a, b in positional_edges([face]))]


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


def outline_rectangle_box(test, points, x, y, height, z0=0.0):
    xs, ys, zs = ({round(pt[k], 9) for pt in points} for k in range(3))
    test.assertEqual((xs, ys, zs), ({-x / 2, x / 2}, {-y / 2, y / 2}, {z0, z0 + height}))


class Solids(support.HandleAccounting):
    def test_extruded_rectangle_is_a_box_of_its_size(self):
        extrusion = e.LinearExtrusion(p.RectangleShape(xdim=2.0, ydim=3.0), 4.0)
        points, polygons = read(extrusion.to_mesh())
        self.assertEqual((len(points), len(polygons)), (8, 6))
        outline_rectangle_box(self, points, 2.0, 3.0, 4.0)
        extrusion.center, extrusion.slices = True, 4
        points, polygons = read(extrusion.to_mesh())
        self.assertEqual((len(points), len(polygons)), (4 * 5, 4 * 4 + 2))
        self.assertEqual(sorted({round(pt[2], 9) for pt in points}), [-2.0, -1.0, 0.0, 1.0, 2.0])
        del extrusion

    def test_extrusion_follows_direction_and_twist(self):
        extrusion = e.LinearExtrusion(p.RectangleShape(2.0, 2.0), 3.0)
        extrusion.direction = u.Vector3(0.0, 2.0, 0.0)
        extrusion.twist = math.pi / 2
        points, _ = read(extrusion.to_mesh())
        # the top copy stands 3 up Y, turned a quarter round the origin: (x, y) -> (-y, x)
        for bottom, top in zip(points[:4], points[4:]):
            x, y = bottom[0], bottom[1]
            self.assertTrue(all(close(a, b) for a, b in zip(top[:3], (-y, x + 3.0, 0.0))), (bottom, top))
        del extrusion

    def test_hollow_profile_caps_join_their_hole(self):
        shape = p.HollowCircleShape()
        shape.radius, shape.wall_thickness = 1.0, 0.25
        points, polygons = read(e.LinearExtrusion(shape, 1.0).to_mesh())
        # 24 outer and 24 inner points at both ends; 48 side quads; each cap walks the outer
        # loop, the bridge, the hole all round and back: 24 + 1 + 24 + 1 points
        self.assertEqual((len(points), len(polygons)), (2 * 48, 48 + 2))
        self.assertEqual(sorted(len(poly) for poly in polygons)[-2:], [50, 50])
        radii = {round(math.hypot(pt[0], pt[1]), 9) for pt in points}
        self.assertEqual(radii, {1.0, 0.75})

    def test_revolved_circle_is_a_torus_with_a_ring_per_step(self):
        solid = e.RevolvedAreaSolid()
        solid.shape = p.CircleShape(0.5)
        solid.origin = u.Vector3(-2.0, 0.0, 0.0)
        points, polygons = read(solid.to_mesh())
        self.assertEqual((len(points), len(polygons)), (24 * 24, 24 * 24))  # a full turn: 24 rings, no caps
        for x, y, z, _ in points:
            self.assertTrue(close((math.hypot(x + 2.0, z) - 2.0) ** 2 + y * y, 0.25), (x, y, z))
        rings = {round(math.atan2(-z, x + 2.0), 6) for x, y, z, _ in points}
        self.assertEqual(len(rings), 24)
        solid.angle_start, solid.angle_end = 0.0, math.pi / 2  # a quarter: 6 steps, 7 rings, caps
        points, polygons = read(solid.to_mesh())
        self.assertEqual((len(points), len(polygons)), (24 * 7, 24 * 6 + 2))
        last = points[-24:]
        self.assertTrue(all(close(pt[0], -2.0) for pt in last))  # turned a quarter round Y
        del solid

    def test_swept_circle_along_a_circle(self):
        solid = e.SweptAreaSolid()
        solid.shape = p.CircleShape(0.25)
        solid.directrix = e.Circle(3.0)
        points, polygons = read(solid.to_mesh())
        self.assertEqual((len(points), len(polygons)), (24 * 24, 24 * 24))  # a closed directrix
        for x, y, z, _ in points:
            self.assertTrue(close((math.hypot(x, y) - 3.0) ** 2 + z * z, 0.0625), (x, y, z))
        line = e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(0.0, 0.0, 2.0), u.Vector3(0.0, 0.0, 5.0)])
        solid.directrix = line
        solid.shape = p.RectangleShape(1.0, 2.0)
        points, polygons = read(solid.to_mesh())
        self.assertEqual((len(points), len(polygons)), (3 * 4, 2 * 4 + 2))
        self.assertEqual({(round(pt[0], 9), round(pt[1], 9)) for pt in points}, {(sx * 0.5, sy * 1.0) for sx in (-1, 1)
                                                                                  for sy in (-1, 1)})
        self.assertEqual(sorted({pt[2] for pt in points}), [0.0, 2.0, 5.0])
        solid.start_point, solid.end_point = e.EndPoint(0.5), e.EndPoint(1.5)  # a part: 24 steps
        points, _ = read(solid.to_mesh())
        self.assertEqual((len(points), min(pt[2] for pt in points), max(pt[2] for pt in points)), (25 * 4, 1.0, 3.5))
        del solid, line

    def test_profiles_of_curves_mirrors_and_text_extrude(self):
        square = e.Line.from_points([u.Vector3(-1.0, -1.0, 0.0), u.Vector3(-1.0, 1.0, 0.0), u.Vector3(1.0, 1.0, 0.0),
                                     u.Vector3(1.0, -1.0, 0.0)])  # clockwise: the profile turns it
        arbitrary = p.ArbitraryProfile(square)
        arbitrary.holes.append(e.Circle(0.5))
        points, polygons = read(e.LinearExtrusion(arbitrary, 1.0).to_mesh())
        self.assertEqual((len(points), len(polygons)), (2 * (4 + 24), 4 + 24 + 2))
        mirrored = p.MirroredProfile(p.RectangleShape(2.0, 1.0))
        text = p.Text()
        text.content = "ab c"
        text.font_size = 2.0
        cases = [
            (mirrored, (8, 6)),
            (p.CenterLineProfile(e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(4.0, 0.0, 0.0)]), 1.0), (8, 6)),
            # three box glyphs with a hole each: 8 points, 8 side quads and 2 caps per glyph
            (text, (3 * 16, 3 * 10)),
        ]
        for profile, counts in cases:
            with self.subTest(type(profile).__name__):
                points, polygons = read(e.LinearExtrusion(profile, 1.0).to_mesh())
                self.assertEqual((len(points), len(polygons)), counts)
        xs = sorted({round(pt[0], 9) for pt in read(e.LinearExtrusion(text, 1.0).to_mesh())[0]})
        # glyphs of width 1.2 every 1.4, the space advancing 1.0; holes inset by 0.2
        self.assertEqual(xs, [0.0, 0.2, 1.0, 1.2, 1.4, 1.6, 2.4, 2.6, 3.8, 4.0, 4.8, 5.0])
        del square, arbitrary, mirrored, text, cases, profile


def revolved_volume(r1, r2, height, sweep):
    """The volume of a rectangle from radius r1 to r2 and of the height turned by the sweep in
    steps of at most a 24th of a turn: per step a prism over the difference of two triangles."""
    steps = max(1, int(math.ceil(24 * abs(sweep) / (2 * math.pi) - 1e-9)))
    return steps * 0.5 * (r2 * r2 - r1 * r1) * math.sin(abs(sweep) / steps) * height


class SolidsWoundOutward(support.HandleAccounting):
    """Whichever way a sweep runs, its solid has the volume of its formula, positive, and every
    face's normal points away from it."""

    def check_outward(self, mesh, expected):
        self.check_outward_faces(faces(mesh), expected)

    def check_outward_faces(self, test_faces, expected):
        self.assertAlmostEqual(signed_volume(test_faces), expected, delta=1e-9 * expected)
        self.assertEqual(faces_pointing_inward(test_faces), [])

    def test_revolutions_either_way_round_either_side_of_the_axis(self):
        # a 1 x 2 rectangle whose centre lies 3 from the axis: radii 2.5 to 3.5, y -1 to 1
        cases = [
            ("the default full turn, right of the axis", 0.0, None, -3.0),
            ("a full turn left of the axis", 0.0, None, 3.0),
            ("a quarter", 0.0, math.pi / 2, -3.0),
            ("a negative quarter", 0.0, -math.pi / 2, -3.0),
            ("a part crossing zero", -math.pi / 4, math.pi / 3, -3.0),
            ("a negative part left of the axis", math.pi, math.pi / 6, 3.0),
            ("a negative full turn", 2 * math.pi, 0.0, -3.0),
        ]
        for label, start, end, origin in cases:
            with self.subTest(label):
                solid = e.RevolvedAreaSolid()
                solid.shape = p.RectangleShape(1.0, 2.0)
                solid.origin = u.Vector3(origin, 0.0, 0.0)
                solid.angle_start = start
                if end is not None:
                    solid.angle_end = end
                self.check_outward(solid.to_mesh(), revolved_volume(2.5, 3.5, 2.0, solid.angle_end - start))
                del solid

    def test_extrusions_up_down_and_slanted(self):
        # a 2 x 1 rectangle: the volume is its area times the height times the direction's z share
        cases = [
            ("up Z", (0.0, 0.0, 1.0), 3.0, False),
            ("down Z", (0.0, 0.0, -1.0), 3.0, False),
            ("a negative height", (0.0, 0.0, 1.0), -3.0, False),
            ("a negative height down Z", (0.0, 0.0, -2.0), -3.0, False),
            ("slanted up", (1.0, 0.5, 2.0), 3.0, False),
            ("slanted down, centred", (0.5, -1.0, -1.0), 2.0, True),
        ]
        for label, direction, height, centred in cases:
            with self.subTest(label):
                extrusion = e.LinearExtrusion(p.RectangleShape(2.0, 1.0), height)
                extrusion.direction = u.Vector3(*direction)
                extrusion.center = centred
                share = abs(direction[2]) / math.sqrt(dot(direction, direction))
                self.check_outward(extrusion.to_mesh(), 2.0 * abs(height) * share)
                del extrusion


    def test_primitives_swept_the_negative_way_round(self):
        # each against the same primitive swept the positive way: the same solid, wound outward
        def fanless(cylinder):
            cylinder.generate_fan_cylinder = False
            return cylinder

        def ring(arc, segments):
            ring = e.RectangularTorus("r")
            ring.arc, ring.radial_segments = arc, segments
            return ring

        cases = [
            ("a cylinder", lambda sign: e.Cylinder("c", 1.0, 0.5, 1.0, 8, 2, False, 0.0, sign * 2 * math.pi)),
            ("a cylinder with ring caps",
             lambda sign: fanless(e.Cylinder("c", 1.0, 1.0, 1.0, 8, 1, False, 0.0, sign * 2 * math.pi))),
            ("a sphere round phi", lambda sign: e.Sphere("s", 1.0, 8, 4, 0.0, sign * 2 * math.pi, 0.0, math.pi)),
            ("a sphere down theta",
             lambda sign: e.Sphere("s", 1.0, 8, 4, 0.0, 2 * math.pi, *((0.0, math.pi) if sign > 0 else (math.pi, -math.pi)))),
            ("a torus", lambda sign: e.Torus("t", 1.0, 0.25, 6, 12, sign * 2 * math.pi)),
            ("a rectangular torus", lambda sign: ring(sign * 2 * math.pi, 8)),
            ("half a rectangular torus", lambda sign: ring(sign * math.pi, 4)),
        ]
        for label, factory in cases:
            with self.subTest(label):
                expected = volume(factory(1).to_mesh())
                self.assertGreater(expected, 0.0)
                test_faces = faces(factory(-1).to_mesh())
                self.check_outward_faces(test_faces, expected)
                # a pole reached the other way round is still a point of triangles
                self.assertEqual(edges_to_themselves(test_faces), [])


def line(*points):
    return e.Line.from_points([u.Vector3(x, y, 0.0) for x, y in points])


def polyline_length(points, closed):
    pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
    return sum(math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in pairs)


def sampled(x, y):
    """The 24 points a closed curve of the parameter 0..2 pi is read as."""
    return [(x(2 * math.pi * i / 24), y(2 * math.pi * i / 24)) for i in range(24)]


class CenterLineBands(support.HandleAccounting):
    """A band is its thickness wide all along its centre line: mitred at its corners, closed
    round a closed curve. Extruded by 1, its volume is its area: thickness x centre-line length."""

    def test_area_is_thickness_times_centre_line_length(self):
        circle = sampled(math.cos, math.sin)
        ellipse = sampled(lambda t: 2.0 * math.cos(t), math.sin)
        cases = [
            ("straight", [(0.0, 0.0), (4.0, 0.0)], False, 1.0),
            ("a right angle turning left", [(0.0, 0.0), (3.0, 0.0), (3.0, 4.0)], False, 0.2),
            ("a right angle turning right", [(0.0, 0.0), (3.0, 0.0), (3.0, -4.0)], False, 0.2),
            ("an acute corner", [(0.0, 0.0), (4.0, 0.0), (1.0, 2.0)], False, 0.2),
            ("a zigzag", [(0.0, 0.0), (2.0, 0.0), (3.0, 1.0), (3.0, 3.0), (1.0, 4.0), (0.5, 2.0)], False, 0.3),
            ("a square that ends where it starts, clockwise",
             [(0.0, 0.0), (0.0, 2.0), (2.0, 2.0), (2.0, 0.0), (0.0, 0.0)], False, 0.2),
            ("a circle", e.Circle(1.0), circle, 0.1),
            ("a circle banded to near its centre", e.Circle(1.0), circle, 1.9),
            ("a square whose band fills it, its inner side a point", [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0), (0.0, 0.0)], False, 1.0),
            ("an ellipse", e.Ellipse(2.0, 1.0), ellipse, 0.1),
        ]
        for label, curve, points, thickness in cases:
            with self.subTest(label):
                if isinstance(curve, list):
                    curve, points, closed = line(*curve), curve, False
                else:
                    closed = True
                expected = thickness * polyline_length(points, closed)
                band = p.CenterLineProfile(curve, thickness)
                self.assertAlmostEqual(volume(e.LinearExtrusion(band, 1.0).to_mesh()), expected, delta=1e-9 * expected)
                del band, curve

    def test_a_closed_band_is_a_ring_with_a_hole(self):
        points, polygons = read(e.LinearExtrusion(p.CenterLineProfile(e.Circle(1.0), 0.1), 1.0).to_mesh())
        # 24 outer and 24 inner points at both ends, 48 side quads, two caps with the hole bridged in
        self.assertEqual((len(points), len(polygons)), (4 * 24, 48 + 2))
        mitre = 0.05 / math.cos(math.pi / 24)
        radii = sorted({round(math.hypot(pt[0], pt[1]), 9) for pt in points})
        self.assertEqual(radii, [round(1.0 - mitre, 9), round(1.0 + mitre, 9)])

    def test_a_very_sharp_corner_is_bevelled(self):
        # the line turns back by 166 degrees at (4, 0): a mitre would reach 0.82 from the corner
        mesh = e.LinearExtrusion(p.CenterLineProfile(line((0.0, 0.0), (4.0, 0.0), (0.0, 1.0)), 0.2), 1.0).to_mesh()
        points = {(round(pt[0], 9), round(pt[1], 9)) for pt in read(mesh)[0]}
        near = sorted(pt for pt in points if math.hypot(pt[0] - 4.0, pt[1]) < 1.0)
        after = (-4.0 / math.sqrt(17.0), 1.0 / math.sqrt(17.0))
        n0, n1 = (0.0, 1.0), (-after[1], after[0])
        bisector = (n0[0] + n1[0], n0[1] + n1[1])
        length = math.hypot(*bisector)
        # the outer side cut across between the offset edges' ends, the inner side two thicknesses in
        expected = [(4.0 - 0.1 * n0[0], -0.1 * n0[1]), (4.0 - 0.1 * n1[0], -0.1 * n1[1]),
                    (4.0 + 0.4 * bisector[0] / length, 0.4 * bisector[1] / length)]
        self.assertEqual(near, sorted((round(x, 9), round(y, 9)) for x, y in expected))
        self.assertGreater(volume(mesh), 0.0)


    def test_a_band_that_folds_back_or_crosses_itself_is_refused_saying_where(self):
        # a band thicker than its line's turns allow folds back over itself, its inner side
        # running back against the line: round a closed line the sides would still be a ring, of
        # the wrong hole; a line that crosses itself, or runs back along itself, crosses its band
        square = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0), (0.0, 0.0)]
        overlap, crossing = "loops that overlap, or wind the wrong way round,", "loops that cross"
        cases = [
            ("a circle banded past its centre", e.Circle(1.0), 3.0, overlap + " at (-0.5129434408702291, 3.1766226528010647E-16)"),
            ("a circle banded just past its centre's polygon", e.Circle(1.0), 2.0, overlap + " at (-0.008628960580152834, 2.1177484352007099E-16)"),
            ("a square banded past its centre", line(*square), 3.0, overlap + " at (1.5, 1.5)"),
            ("an open U banded past its bottom", line(*square[:4]), 3.0, overlap + " at (0, 1.5)"),
            ("a line that runs back along itself", line((0.0, 0.0), (4.0, 0.0), (2.0, 0.0)), 0.2, overlap + " at (2, -0.1)"),
            ("a line that crosses itself", line((0.0, 0.0), (4.0, 0.0), (4.0, 2.0), (2.0, 2.0), (2.0, -2.0)), 0.2,
             crossing + " at (1.9000000000000001, -0.1)"),
            ("a closed line that crosses itself", line((0.0, 0.0), (2.0, 2.0), (2.0, 0.0), (0.0, 2.0), (0.0, 0.0)), 0.2,
             crossing + " at (1.1414213562373092, 1.0000000000000002)"),
        ]
        for label, curve, thickness, where in cases:
            with self.subTest(label):
                solid = e.LinearExtrusion(p.CenterLineProfile(curve, thickness), 1.0)
                with self.assertRaises(RuntimeError) as caught:
                    solid.to_mesh()
                self.assertEqual(str(caught.exception), "Proxy error(System.ArgumentException): Shape must be loops that neither "
                                 "cross nor overlap, not %s (Parameter 'Shape')" % where)
                del solid, curve, caught


class ZeroRadiusRings(support.HandleAccounting):
    """A ring of radius 0 (a cone's tip, a solid ring's inner side) gets no cap or wall: every
    face has area, and the solid stays closed, wound outward, of its volume."""

    def test_cones_and_solid_rings(self):
        def polygon_area(n, r=1.0):
            return 0.5 * n * r * r * math.sin(2 * math.pi / n)

        def solid_ring(**properties):
            return made(lambda: e.RectangularTorus("r"), inner_radius=0.0, **properties)

        cases = [
            ("a cone, tip up", lambda: e.Cylinder(0.0, 1.0, 2.0), 2.0 / 3 * polygon_area(16)),
            ("a cone, tip down, three rows", lambda: e.Cylinder(1.0, 0.0, 2.0, 8, 3, False), 2.0 / 3 * polygon_area(8)),
            ("a cone with a ring cap", made(lambda: e.Cylinder(0.0, 1.5, 1.0, 8, 1, False), generate_fan_cylinder=False),
             1.0 / 3 * polygon_area(8, 1.5)),
            ("a solid ring", solid_ring(), 0.5 * polygon_area(24)),
            ("half a solid ring", solid_ring(arc=math.pi, radial_segments=4), 0.5 * 2 * math.sin(math.pi / 4)),
        ]
        for label, factory, expected in cases:
            with self.subTest(label):
                test_faces = faces(factory().to_mesh())
                areas = [math.sqrt(dot(area_vector(face), area_vector(face))) / 2 for face in test_faces]
                self.assertGreater(min(areas), 1e-6)
                # closed and wound one way: each edge once each way round, none from a point to itself
                edges = positional_edges(test_faces)
                self.assertEqual([edge for edge, count in edges.items()
                                  if count != 1 or edges.get(edge[::-1]) != 1 or edge[0] == edge[1]], [])
                self.assertAlmostEqual(signed_volume(test_faces), expected, delta=1e-9)
                self.assertEqual(faces_pointing_inward(test_faces), [])


class SizesThatMakeNoShape(support.HandleAccounting):
    """Sizes are set freely; the mesh refuses those that make no shape, naming the parameter
    and its value."""

    def refusals(self):
        nan, inf = float("nan"), float("inf")

        def hollow_circle(radius, wall):
            return made(p.HollowCircleShape, radius=radius, wall_thickness=wall)

        def extruded(profile):
            return lambda: e.LinearExtrusion(profile(), 1.0)

        return [
            (lambda: e.Sphere(nan, 8, 4), "Radius must be finite, not NaN"),
            (lambda: e.Box(nan, 1.0, 1.0), "Length must be finite, not NaN"),
            (lambda: e.Box(-1.0, 1.0, 1.0), "Length must not be negative, not -1"),
            (lambda: e.Sphere(-1.0), "Radius must not be negative, not -1"),
            (lambda: e.Cylinder(1.0, 1.0, -2.0), "Height must not be negative, not -2"),
            (lambda: e.Cylinder(inf, 1.0, 1.0), "RadiusTop must be finite, not Infinity"),
            (made(lambda: e.Cylinder(), offset_top=lambda: u.Vector3(0.0, nan, 0.0)), "OffsetTop must be finite, not (0, NaN, 0)"),
            (made(lambda: e.RectangularTorus("r"), inner_radius=2.0), "InnerRadius must not exceed OuterRadius (1), not 2"),
            (lambda: e.Torus(-1.0, 0.25), "Radius must not be negative, not -1"),
            (lambda: e.Pyramid(1.0, -0.5, 1.0), "BottomArea must not be negative, not (1, -0.5)"),
            (lambda: e.Plane(1.0, -inf), "Width must be finite, not -Infinity"),
            (lambda: e.Dish(inf, 1.0), "Radius must be finite, not Infinity"),
            (lambda: e.LinearExtrusion(p.CircleShape(1.0), nan), "Height must be finite, not NaN"),
            (made(e.RevolvedAreaSolid, shape=lambda: p.CircleShape(1.0), angle_end=inf), "AngleEnd must be finite, not Infinity"),
            (extruded(lambda: p.CircleShape(-1.0)), "Radius must not be negative, not -1"),
            (extruded(hollow_circle(1.0, 1.5)), "WallThickness must be less than Radius (1), not 1.5"),
            (extruded(hollow_circle(1.0, 1.0)), "WallThickness must be less than Radius (1), not 1"),
            (extruded(made(p.HollowRectangleShape, x_dim=1.0, y_dim=1.0, wall_thickness=0.7)),
             "WallThickness must be less than half the smaller side (0.5), not 0.7"),
            (extruded(made(p.LShape, depth=2.0, width=0.5, thickness=0.8)),
             "Thickness must be less than Width (0.5), not 0.8"),
            (extruded(made(p.UShape, depth=1.0, flange_width=1.0, web_thickness=0.1, flange_thickness=0.5)),
             "FlangeThickness must be less than half the Depth (0.5), not 0.5"),
            (extruded(made(p.TShape, depth=1.0, flange_width=1.0, flange_thickness=0.2, web_thickness=1.0)),
             "WebThickness must be less than FlangeWidth (1), not 1"),
            (extruded(made(p.CShape, depth=1.0, width=1.0, girth=0.6, wall_thickness=0.1)),
             "Girth must be less than half the Depth (0.5), not 0.6"),
            (extruded(lambda: p.CenterLineProfile(line((0.0, 0.0), (1.0, 0.0)), -0.1)), "Thickness must not be negative, not -0.1"),
        ]

    def test_refused_when_the_mesh_is_made(self):
        for factory, text in self.refusals():
            with self.subTest(text):
                entity = factory()
                with self.assertRaises(RuntimeError) as caught:
                    entity.to_mesh()
                self.assertEqual(str(caught.exception), "Proxy error(System.ArgumentException): %s (Parameter '%s')"
                                 % (text, text.split()[0]))
                del entity, caught

    def test_refused_when_saved_or_rendered(self):
        scene = orbyte.Scene()
        scene.root_node.create_child_node("box", e.Box(-1.0, 1.0, 1.0), None)
        camera = e.Camera("camera")
        scene.root_node.create_child_node("camera", camera, None).transform.set_translation(0.0, 0.0, 5.0)
        bitmap = orbyte.render.TextureData(8, 8, orbyte.render.PixelFormat.R8G8B8A8)
        for label, action in (("save", lambda: saved(scene, orbyte.FileFormat.WAVEFRONT_OBJ)),
                              ("render", lambda: scene.render(camera, bitmap))):
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    action()
                self.assertEqual(str(caught.exception), "Proxy error(System.ArgumentException): "
                                 "Length must not be negative, not -1 (Parameter 'Length')")
        del scene, camera, bitmap, caught

    def test_zero_sizes_that_make_a_shape_and_sizes_set_in_any_order(self):
        # a flat box, a cone's tip, a flat extrusion, a hollow circle without a wall, bands of no
        # thickness (which fill nothing, closed or not); and a wall set before the radius that
        # makes room for it
        cases = [
            ("a flat box", lambda: e.Box(0.0, 1.0, 1.0), 8),
            ("a cone", lambda: e.Cylinder(0.0, 1.0, 1.0), 17 * 2 + 1),
            ("a flat extrusion", lambda: e.LinearExtrusion(p.RectangleShape(1.0, 1.0), 0.0), 8),
            ("no wall", lambda: e.LinearExtrusion(made(p.HollowCircleShape, radius=1.0)(), 1.0), 48),
            ("a closed band of no thickness", lambda: e.LinearExtrusion(p.CenterLineProfile(e.Circle(1.0), 0.0), 1.0), 0),
            ("an open band of no thickness",
             lambda: e.LinearExtrusion(p.CenterLineProfile(line((0.0, 0.0), (1.0, 0.0)), 0.0), 1.0), 0),
            ("the wall set first",
             lambda: e.LinearExtrusion(made(p.HollowCircleShape, wall_thickness=1.5, radius=2.0)(), 1.0), 96),
        ]
        for label, factory, point_count in cases:
            with self.subTest(label):
                self.assertEqual(len(factory().to_mesh().control_points), point_count)


    def test_shapes_of_no_area_are_empty(self):
        # each size, or set of sizes, that leaves a parameterized shape no area: its outline may
        # still run along the lines of its parts, out and back, but the shape is empty,
        # extruded, revolved or swept (the H's widths of the first kind rounding its area below 0)
        h = dict(overall_depth=1.94, bottom_flange_width=1.4, top_flange_width=2.82, top_flange_thickness=0.3,
                 bottom_flange_thickness=0.3, web_thickness=0.2)
        flanged = dict(depth=2.0, flange_width=1.0, web_thickness=0.2, flange_thickness=0.3)
        kinds = [
            ("RectangleShape", dict(x_dim=2.0, y_dim=1.0, rounding_radius=0.25), [dict(x_dim=0.0), dict(y_dim=0.0)]),
            ("CircleShape", dict(radius=1.0), [dict(radius=0.0)]),
            ("EllipseShape", dict(semi_axis1=2.0, semi_axis2=1.0), [dict(semi_axis1=0.0), dict(semi_axis2=0.0)]),
            ("HollowCircleShape", dict(radius=1.0), [dict(radius=0.0)]),
            ("HollowRectangleShape", dict(x_dim=2.0, y_dim=1.0, inner_fillet_radius=0.1), [dict(x_dim=0.0), dict(y_dim=0.0)]),
            ("CShape", dict(depth=2.0, width=1.0), [dict(depth=0.0), dict(width=0.0)]),
            ("HShape", h, [dict(web_thickness=0.0, top_flange_thickness=0.0, bottom_flange_thickness=0.0),
                           dict(web_thickness=0.0, top_flange_thickness=0.0, bottom_flange_thickness=0.0, top_flange_width=1.4),
                           dict(web_thickness=0.0, top_flange_thickness=0.0, bottom_flange_thickness=0.0, overall_depth=0.3,
                                bottom_flange_width=0.7, top_flange_width=1.9),
                           dict(overall_depth=0.0, top_flange_thickness=0.0, bottom_flange_thickness=0.0),
                           dict(web_thickness=0.0, bottom_flange_width=0.0, top_flange_width=0.0),
                           dict(web_thickness=0.0, bottom_flange_width=0.0, top_flange_thickness=0.0)]),
            ("LShape", dict(depth=2.0, width=1.0, thickness=0.2), [dict(thickness=0.0), dict(depth=0.0, thickness=0.0),
                                                                   dict(width=0.0, thickness=0.0)]),
            ("TShape", flanged, [dict(web_thickness=0.0, flange_thickness=0.0), dict(depth=0.0, flange_thickness=0.0),
                                 dict(flange_width=0.0, web_thickness=0.0)]),
            ("TrapeziumShape", dict(bottom_x_dim=2.0, top_x_dim=1.0, y_dim=1.0, top_x_offset=0.3),
             [dict(y_dim=0.0), dict(bottom_x_dim=0.0, top_x_dim=0.0)]),
            ("UShape", flanged, [dict(web_thickness=0.0, flange_thickness=0.0), dict(depth=0.0, flange_thickness=0.0),
                                 dict(flange_width=0.0, web_thickness=0.0)]),
            ("ZShape", flanged, [dict(web_thickness=0.0, flange_thickness=0.0), dict(depth=0.0, flange_thickness=0.0),
                                 dict(flange_width=0.0, web_thickness=0.0)]),
        ]

        def revolved(profile):
            solid = e.RevolvedAreaSolid()
            solid.shape, solid.angle_end, solid.origin = profile, 1.0, u.Vector3(-10.0, 0.0, 0.0)
            return solid

        def swept(profile):
            solid = e.SweptAreaSolid()
            solid.shape = profile
            solid.directrix = e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(0.0, 0.0, 1.0), u.Vector3(0.0, 1.0, 2.0)])
            return solid

        for kind, sizes, nothing in kinds:
            for zeroed in nothing:
                profile = made(getattr(p, kind), **dict(sizes, **zeroed))
                for label, solid in (("extruded", lambda: e.LinearExtrusion(profile(), 1.0)), ("revolved", lambda: revolved(profile())),
                                     ("swept", lambda: swept(profile()))):
                    with self.subTest(kind, sizes=zeroed, solid=label):
                        mesh = solid().to_mesh()
                        self.assertEqual((len(mesh.control_points), len(mesh.polygons)), (0, 0))
                        del mesh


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
