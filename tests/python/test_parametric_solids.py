"""The meshes of the solid entities, checked against Python's own arithmetic: the solids by
their profile's outline, wound outward whichever way they sweep, bands by their centre line,
rings of radius 0 without caps or walls, and the sizes that make no shape refused."""
import math
import unittest

import support
from scene_files import area_vector, dot, saved, signed_volume
from parametric_support import (close, edges_to_themselves, faces, faces_pointing_inward, made, positional_edges, read,
                                volume)

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    orbyte = support.joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities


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


if __name__ == "__main__":
    unittest.main()
