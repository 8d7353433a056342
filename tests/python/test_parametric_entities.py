"""Curves (NURBS evaluation against de Boor's algorithm written here), composite curves,
cameras and lights, profile shapes, text and fonts, constructor overloads told apart by
the shim call trace, and Python implementations of IOrientable run by managed code."""
import ctypes
import gc
import math
import os
import re
import sys
import tempfile
import unittest

import support

orbyte = e = p = u = probe = hooks = None


def setUpModule():
    global orbyte, e, p, u, probe, hooks
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    _orbyte_testing.join_runtime()
    orbyte, hooks = orbyte_module, _orbyte_testing
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities
    probe = support.Probe()


def close(a, b, tolerance=1e-9):
    return abs(a - b) <= tolerance


def xyz(vector):
    return vector.x, vector.y, vector.z


# --- NURBS curves --------------------------------------------------------------------

def define_curve(curve, points, knots=()):
    """Gives the curve its control points ((x, y, z, w) each) and knots, as an importer does."""
    hooks.register_sealed(type(curve))
    define = probe.function("NurbsCurveDefine", ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(ctypes.c_double),
                            ctypes.c_int, ctypes.POINTER(ctypes.c_double), ctypes.c_int)
    flat = (ctypes.c_double * (4 * len(points)))(*[c for point in points for c in point])
    knot_array = (ctypes.c_double * max(1, len(knots)))(*knots)
    return define(hooks.fixed_handle(curve), flat, len(points), knot_array, len(knots))


def de_boor(points, knots, degree, u_value, rational=True):
    """The curve point at u by de Boor's algorithm over homogeneous points."""
    n = len(points)
    k = degree
    while k < n - 1 and knots[k + 1] <= u_value:
        k += 1
    d = []
    for x, y, z, w in points[k - degree:k + 1]:
        w = w if rational else 1.0
        d.append([x * w, y * w, z * w, w])
    for r in range(1, degree + 1):
        for j in range(degree, r - 1, -1):
            i = j + k - degree
            alpha = (u_value - knots[i]) / (knots[i + degree - r + 1] - knots[i])
            d[j] = [(1 - alpha) * a + alpha * b for a, b in zip(d[j - 1], d[j])]
    x, y, z, w = d[degree]
    return x / w, y / w, z / w


CUBIC = [(0.0, 0.0, 0.0, 1.0), (1.0, 2.0, 0.5, 2.0), (2.0, -1.0, 1.0, 0.5), (3.0, 3.0, 0.0, 1.0),
         (4.0, 0.0, -1.0, 3.0), (5.0, 1.0, 0.0, 1.0)]
CUBIC_KNOTS = (0.0, 0.0, 0.0, 0.0, 0.3, 0.5, 1.0, 1.0, 1.0, 1.0)


def area(loop):
    """The signed area of a closed loop of (x, y) by the shoelace rule."""
    total = 0.0  # added in order: sum() of floats compensates its rounding
    for (ax, ay), (bx, by) in zip(loop, loop[1:] + loop[:1]):
        total += ax * by - bx * ay
    return total / 2


def area_from_corner(loop):
    """The signed area as the library sums it, from the loop's first corner (the frames of a
    text, alike but for rounding, are told apart by it)."""
    (x0, y0), total = loop[0], 0.0
    for (ax, ay), (bx, by) in zip(loop[1:], loop[2:]):
        total += (ax - x0) * (by - y0) - (bx - x0) * (ay - y0)
    return total / 2


def inside(point, loop):
    """Whether (x, y) lies inside the loop, by the crossings of a ray to its right."""
    px, py = point
    result = False
    for (ax, ay), (bx, by) in zip(loop, loop[-1:] + loop[:-1]):
        if (ay > py) != (by > py) and px < (bx - ax) * (py - ay) / (by - ay) + ax:
            result = not result
    return result


class NurbsCurves(support.HandleAccounting):
    def test_rational_cubic_against_de_boor(self):
        curve = e.NurbsCurve("n")
        curve.rational = True
        self.assertEqual(define_curve(curve, CUBIC, CUBIC_KNOTS), 1)
        self.assertEqual((curve.degree, curve.order), (3, 4))
        points = curve.evaluate(10)
        self.assertEqual(len(points), 11)
        for i, point in enumerate(points):
            expected = de_boor(CUBIC, CUBIC_KNOTS, 3, i / 10)
            self.assertTrue(all(close(a, b) for a, b in zip(xyz(point), expected)), (i, xyz(point), expected))
            self.assertEqual(point.w, 1.0)
        for value in (0.0, 0.37, 0.5, 0.999, 1.0):
            self.assertTrue(all(close(a, b) for a, b in zip(xyz(curve.evaluate_at(value)),
                                                            de_boor(CUBIC, CUBIC_KNOTS, 3, value))))
        self.assertEqual(xyz(curve.evaluate_at(1.0)), (5.0, 1.0, 0.0))  # clamped: the ends are control points
        curve.rational = False  # the weights are ignored
        self.assertTrue(all(close(a, b) for a, b in zip(xyz(curve.evaluate_at(0.37)),
                                                        de_boor(CUBIC, CUBIC_KNOTS, 3, 0.37, rational=False))))
        del curve, points

    def test_quarter_circle_and_default_knots(self):
        curve = e.NurbsCurve()
        curve.degree, curve.rational = 2, True
        define_curve(curve, [(1.0, 0.0, 0.0, 1.0), (1.0, 1.0, 0.0, math.sqrt(0.5)), (0.0, 1.0, 0.0, 1.0)])
        for point in curve.evaluate(16):
            self.assertTrue(close(math.hypot(point.x, point.y), 1.0), xyz(point))
        # no knots given: clamped and uniform over the domain 0 .. 1
        curve.degree, curve.rational = 1, False
        define_curve(curve, [(0.0, 0.0, 0.0, 1.0), (2.0, 0.0, 0.0, 1.0), (2.0, 4.0, 0.0, 1.0)])
        self.assertEqual([xyz(point) for point in curve.evaluate(4)],
                         [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (2.0, 0.0, 0.0), (2.0, 2.0, 0.0), (2.0, 4.0, 0.0)])
        curve.order = 3  # the order is the degree plus one
        self.assertEqual(curve.degree, 2)
        del curve

    def test_refusals(self):
        curve = e.NurbsCurve()
        define_curve(curve, CUBIC, CUBIC_KNOTS[:-1])
        cases = [
            (lambda: curve.evaluate(10), "InvalidOperationException",
             "a curve of 6 control points and degree 3 takes 10 knots, not 9"),
            (lambda: curve.evaluate(0), "ArgumentException", "steps must be positive, not 0"),
            (lambda: curve.evaluate(2147483647), "ArgumentException",
             "the steps would make 2147483648 control points, more than the 16777216 a mesh may hold"),
        ]
        for call, kind, text in cases:
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertTrue(str(caught.exception).startswith("Proxy error(System.%s): %s" % (kind, text)),
                                str(caught.exception))
        define_curve(curve, CUBIC, CUBIC_KNOTS)
        with self.assertRaises(RuntimeError) as caught:
            curve.evaluate_at(1.5)
        self.assertIn("the parameter 1.5 lies outside the curve's domain 0 .. 1", str(caught.exception))
        del curve, caught

    def test_a_degree_whose_order_is_no_int_is_refused(self):
        # a curve and each direction of a surface keep the order as the degree plus one
        owners = [("curve", e.NurbsCurve()), ("surface direction", e.NurbsSurface().u)]
        cases = [
            ("degree", 2 ** 31 - 1, "the degree must be below 2147483647, its order being the degree plus one"
                                    " (Parameter 'value')"),
            ("degree", 0, "the degree must be 1 or more, not 0 (Parameter 'value')"),
            ("order", -2 ** 31, "the order must be 2 or more, not -2147483648 (Parameter 'order')"),
            ("order", 1, "the order must be 2 or more, not 1 (Parameter 'order')"),
        ]
        for label, owner in owners:
            for name, value, text in cases:
                with self.subTest(label, **{name: value}):
                    with self.assertRaises(RuntimeError) as caught:
                        setattr(owner, name, value)
                    self.assertEqual(str(caught.exception), "Proxy error(System.ArgumentOutOfRangeException): " + text)
                    self.assertEqual((owner.degree, owner.order), (3, 4))
            owner.degree = 2 ** 31 - 2  # the largest degree has an order
            self.assertEqual(owner.order, 2 ** 31 - 1)
            owner.order = 2 ** 31 - 1
            self.assertEqual(owner.degree, 2 ** 31 - 2)
        del owners, owner, caught


# --- other curves ----------------------------------------------------------------------

class Curves(support.HandleAccounting):
    def test_circle_ellipse_and_line_by_their_properties(self):
        circle, ellipse = e.Circle(radius=2.0), e.Ellipse(1.0, 3.0)
        circle.radius, ellipse.semi_axis1 = 2.5, 1.5
        self.assertEqual((circle.radius, ellipse.semi_axis1, ellipse.semi_axis2), (2.5, 1.5, 3.0))
        self.assertEqual((e.Circle().radius, e.Ellipse().semi_axis2), (1.0, 1.0))
        line = e.Line.from_points([u.Vector3(0.0, 0.0, 0.0), u.Vector3(1.0, 0.0, 0.0), u.Vector3(1.0, 1.0, 0.0)])
        self.assertIs(type(line), e.Line)
        self.assertEqual(([list(s) for s in line.segments], line.visible), ([[0, 1, 2]], True))
        line.segments.clear()
        self.assertEqual(len(line.segments), 0)
        line.make_default_indices()
        self.assertEqual([list(s) for s in line.segments], [[0, 1, 2]])
        self.assertEqual([list(s) for s in e.Line.from_points([]).segments], [[]])
        with self.assertRaises(TypeError) as caught:
            e.Line.from_points(5)
        self.assertEqual(str(caught.exception), "can't build Array value from 'int'")
        del circle, ellipse, line, caught

    def test_composite_keeps_segment_order_and_direction(self):
        def line(*points):
            return e.Line.from_points([u.Vector3(x, y, 0.0) for x, y in points])

        composite = e.CompositeCurve()
        composite.add_segment(line((0.0, 0.0), (2.0, 0.0)), True)
        composite.add_segment(line((1.0, 2.0), (2.0, 0.0)), False)  # run backwards: (2, 0) to (1, 2)
        composite.add_segment(e.Circle(1.0), True)
        segments = composite.segments
        self.assertEqual([(type(s.curve).__name__, s.same_direction) for s in segments],
                         [("Curve", True), ("Curve", False), ("Curve", True)])
        self.assertEqual(e.Circle._cast_to(segments[2].curve).value.radius, 1.0)
        del segments[2]
        composite.add_segment(line((1.0, 2.0), (0.0, 0.0)), True)
        # the joined outline is the triangle (0, 0), (2, 0), (1, 2): the backward run decides it
        points = [(v.x, v.y) for v in e.LinearExtrusion(p.ArbitraryProfile(composite), 1.0).to_mesh().control_points]
        self.assertEqual(points, [(0.0, 0.0), (2.0, 0.0), (1.0, 2.0)] * 2)
        composite.segments[1].same_direction = True  # now the outline runs (2, 0), (1, 2), (2, 0), (1, 2)
        # out to (2, 0) and straight back bounds no area: the triangle is left
        points = [(v.x, v.y) for v in e.LinearExtrusion(p.ArbitraryProfile(composite), 1.0).to_mesh().control_points]
        self.assertEqual(points, [(0.0, 0.0), (2.0, 0.0), (1.0, 2.0)] * 2)
        del composite, segments

    def test_results_of_a_declared_base_come_back_as_it(self):
        transformed = e.TransformedCurve(e.Circle(2.0), u.Matrix4.translate(1.0, 0.0, 0.0))
        basis = transformed.basis_curve
        self.assertIs(type(basis), e.Curve)
        self.assertEqual(e.Circle._cast_to(basis).value.radius, 2.0)
        trimmed = e.TrimmedCurve()
        trimmed.basis_curve, trimmed.first, trimmed.second = e.Circle(1.0), e.EndPoint.from_degree(90.0), e.EndPoint(3.0)
        self.assertTrue(close(trimmed.first.as_value, math.pi / 2))
        self.assertEqual(type(trimmed.basis_curve), e.Curve)
        profile = p.ArbitraryProfile(transformed)
        xs = [v.x for v in e.LinearExtrusion(profile, 1.0).to_mesh().control_points]
        self.assertTrue(close(min(xs), -1.0) and close(max(xs), 3.0))
        del transformed, basis, trimmed, profile


# --- cameras and lights ----------------------------------------------------------------

class CamerasAndLights(support.HandleAccounting):
    def test_parameters_read_back(self):
        camera = e.Camera("c", e.ProjectionType.ORTHOGRAPHIC)
        values = [("aperture_mode", e.ApertureMode.FOCAL_LENGTH), ("field_of_view", 60.0), ("field_of_view_x", 50.0),
                  ("field_of_view_y", 40.0), ("width", 36.0), ("height", 24.0), ("aspect_ratio", 1.5),
                  ("magnification", u.Vector2(2.0, 3.0)), ("projection_type", e.ProjectionType.PERSPECTIVE),
                  ("near_plane", 0.5), ("far_plane", 50.0), ("aspect", 2.0), ("ortho_height", 10.0),
                  ("rotation_mode", e.RotationMode.FIXED_DIRECTION), ("up", u.Vector3(0.0, 0.0, 1.0))]
        self.assertEqual(camera.projection_type, e.ProjectionType.ORTHOGRAPHIC)
        for name, value in values:
            setattr(camera, name, value)
        for name, value in values:
            self.assertEqual(getattr(camera, name), value, name)
        self.assertEqual((camera.aspect_ratio, camera.aspect), (1.5, 2.0))  # two members
        light = e.Light(name="l", type=e.LightType.SPOT)
        self.assertEqual((light.name, light.light_type, light.cast_light, light.intensity, xyz(light.color)),
                         ("l", e.LightType.SPOT, True, 1.0, (1.0, 1.0, 1.0)))
        values = [("color", u.Vector3(1.0, 0.5, 0.0)), ("light_type", e.LightType.VOLUME), ("cast_light", False),
                  ("intensity", 3.0), ("hot_spot", 20.0), ("falloff", 30.0), ("constant_attenuation", 0.5),
                  ("linear_attenuation", 0.25), ("quadratic_attenuation", 0.125), ("cast_shadows", True),
                  ("shadow_color", u.Vector3(0.1, 0.1, 0.1)), ("near_plane", 2.0)]
        for name, value in values:
            setattr(light, name, value)
        for name, value in values:
            self.assertEqual(getattr(light, name), value, name)
        del camera, light

    def test_frustum_table_serves_camera_and_light(self):
        for type_ in (e.Camera, e.Light):
            with self.subTest(type_.__name__):
                for name in ("direction", "target", "look_at", "up", "near_plane"):
                    self.assertNotIn(name, vars(type_))
                    self.assertIn(name, vars(e.Frustum))
                item = type_()
                node = orbyte.Node("aim")
                vars(e.Frustum)["target"].__set__(item, node)
                vars(e.Frustum)["direction"].__set__(item, u.Vector3(0.0, 2.0, 0.0))
                self.assertEqual((item.target.name, xyz(item.direction), xyz(item.look_at)),
                                 ("aim", (0.0, 2.0, 0.0), (0.0, 2.0, 0.0)))
                item.target = None
                self.assertIsNone(item.target)
                del item, node

    def test_look_at_aims_from_the_node_position(self):
        camera = e.Camera("c")
        self.assertEqual((xyz(camera.direction), xyz(camera.up)), ((0.0, 0.0, -1.0), (0.0, 1.0, 0.0)))
        camera.look_at = u.Vector3(0.0, 3.0, 4.0)  # from the origin while it hangs under no node
        self.assertEqual(xyz(camera.direction), (0.0, 0.6, 0.8))
        node = orbyte.Node("camera", camera)
        node.transform.set_translation(1.0, 2.0, 3.0)
        camera.look_at = u.Vector3(4.0, 6.0, 3.0)
        self.assertEqual(xyz(camera.look_at), (4.0, 6.0, 3.0))
        difference = (3.0, 4.0, 0.0)
        length = math.sqrt(sum(c * c for c in difference))
        self.assertEqual(xyz(camera.direction), tuple(c / length for c in difference))
        camera.look_at = u.Vector3(1.0, 2.0, 3.0)  # at the position itself: the aim stays
        self.assertEqual(xyz(camera.direction), (0.6, 0.8, 0.0))
        camera.direction = u.Vector3(0.0, 0.0, 2.0)  # kept as given; the look-at point follows
        self.assertEqual((xyz(camera.direction), xyz(camera.look_at)), ((0.0, 0.0, 2.0), (1.0, 2.0, 5.0)))
        light = e.Light()
        orbyte.Node("lamp", light).transform.set_translation(0.0, 5.0, 0.0)
        light.look_at = u.Vector3(0.0, 0.0, 0.0)
        self.assertEqual(xyz(light.direction), (0.0, -1.0, 0.0))
        del camera, node, light

    def test_move_forward_moves_the_node_and_keeps_the_aim(self):
        root = orbyte.Node("root")
        root.transform.set_scale(2.0, 2.0, 2.0)
        camera = e.Camera()
        holder = root.create_child_node("camera", camera)
        holder.transform.set_translation(1.0, 0.0, 0.0)  # at 2, 0, 0 in the world
        camera.look_at = u.Vector3(2.0, 0.0, 10.0)
        camera.move_forward(4.0)
        self.assertEqual(xyz(holder.transform.translation), (1.0, 0.0, 2.0))  # 4 in the world is 2 in the parent
        self.assertEqual(xyz(holder.global_transform.translation), (2.0, 0.0, 4.0))
        self.assertEqual((xyz(camera.direction), xyz(camera.look_at)), ((0.0, 0.0, 1.0), (2.0, 0.0, 14.0)))
        camera.move_forward(-1.0)
        self.assertEqual(xyz(holder.global_transform.translation), (2.0, 0.0, 3.0))
        del root, camera, holder

    def test_skeleton_type_and_get_type_are_distinct(self):
        skeleton = e.Skeleton("s", e.SkeletonType.BONE)
        skeleton.size = 2.5
        self.assertEqual((skeleton.type, skeleton.size), (e.SkeletonType.BONE, 2.5))
        self.assertIsNot(type(skeleton.get_type()), e.SkeletonType)
        del skeleton


# --- profiles -------------------------------------------------------------------------

def shape(type_, *arguments, **properties):
    def make():
        made = type_(*arguments)
        for name, value in properties.items():
            setattr(made, name, value)
        return made
    return make


class Profiles(support.HandleAccounting):
    def test_shape_families(self):
        rows = [
            ("circle", shape(p.CircleShape, 1.5), {"radius": 1.5}, (3.0, 3.0)),
            ("circle by keyword", lambda: p.CircleShape(radius=0.5), {"radius": 0.5}, (1.0, 1.0)),
            ("empty circle", shape(p.CircleShape), {"radius": 0.0}, (0.0, 0.0)),
            ("ellipse", shape(p.EllipseShape, semi_axis1=2.0, semi_axis2=1.0), {"semi_axis2": 1.0}, (4.0, 2.0)),
            ("rectangle", lambda: p.RectangleShape(xdim=2.0, ydim=3.0), {"x_dim": 2.0, "y_dim": 3.0}, (2.0, 3.0)),
            ("rounded rectangle", shape(p.RectangleShape, 2.0, 3.0, rounding_radius=0.5), {"rounding_radius": 0.5},
             (2.0, 3.0)),
            ("hollow circle", shape(p.HollowCircleShape, radius=2.0, wall_thickness=0.5),
             {"radius": 2.0, "wall_thickness": 0.5}, (4.0, 4.0)),
            ("hollow rectangle", shape(p.HollowRectangleShape, x_dim=4.0, y_dim=2.0, wall_thickness=0.25),
             {"x_dim": 4.0, "inner_fillet_radius": 0.0}, (4.0, 2.0)),
            ("C", shape(p.CShape, depth=4.0, width=2.0, girth=1.0, wall_thickness=0.25), {"girth": 1.0}, (2.0, 4.0)),
            ("H", shape(p.HShape, overall_depth=6.0, bottom_flange_width=4.0, top_flange_width=3.0,
                        top_flange_thickness=0.5, bottom_flange_thickness=0.5, web_thickness=0.25),
             {"top_flange_width": 3.0}, (4.0, 6.0)),
            ("L", shape(p.LShape, depth=3.0, width=2.0, thickness=0.5), {"thickness": 0.5}, (2.0, 3.0)),
            ("T", shape(p.TShape, depth=3.0, flange_width=2.0, web_thickness=0.5, flange_thickness=0.5),
             {"flange_width": 2.0}, (2.0, 3.0)),
            ("trapezium", shape(p.TrapeziumShape, bottom_x_dim=4.0, top_x_dim=2.0, y_dim=1.0, top_x_offset=3.0),
             {"top_x_offset": 3.0}, (5.0, 1.0)),
            ("U", shape(p.UShape, depth=4.0, flange_width=2.0, web_thickness=0.5, flange_thickness=0.5),
             {"web_thickness": 0.5}, (2.0, 4.0)),
            ("Z", shape(p.ZShape, depth=4.0, flange_width=2.0, web_thickness=0.5, flange_thickness=0.5),
             {"flange_thickness": 0.5}, (3.5, 4.0)),
        ]
        for label, make, properties, extent in rows:
            with self.subTest(label):
                made = make()
                for name, value in properties.items():
                    self.assertEqual(getattr(made, name), value, name)
                found = made.get_extent()
                self.assertEqual((type(found), found.x, found.y), (u.Vector2,) + extent)
                del made, found

    def test_shared_and_irregular_names(self):
        self.assertNotIn("radius", vars(p.HollowCircleShape))
        hollow = p.HollowCircleShape()
        vars(p.CircleShape)["radius"].__set__(hollow, 3.0)
        self.assertEqual(hollow.radius, 3.0)
        with self.assertRaises(TypeError) as caught:
            p.RectangleShape(x_dim=1.0, y_dim=2.0)  # the constructor's keywords are xdim and ydim
        self.assertEqual(len(caught.exception.args[0]), 2)
        self.assertFalse(issubclass(p.UShape, p.ZShape) or issubclass(p.ZShape, p.UShape))
        self.assertEqual([name for name, member in vars(p.HShape).items() if type(member).__name__ == "getset_descriptor"],
                         ["overall_depth", "bottom_flange_width", "top_flange_width", "top_flange_thickness",
                          "top_flange_edge_radius", "top_flange_fillet_radius", "bottom_flange_thickness",
                          "web_thickness", "bottom_flange_fillet_radius", "bottom_flange_edge_radius"])
        del hollow, caught

    def test_font_size_is_single_precision(self):
        text = p.Text()
        self.assertEqual(text.font_size, 1.0)
        for value, expected in [(1e39, math.inf), (-1e39, -math.inf), (0.1, 0.10000000149011612)]:
            text.font_size = value
            self.assertEqual(text.font_size, expected)
        del text

    def test_fonts_from_bytes_and_files(self):
        source = ("# a triangle for A\noutline-font 1\nunits 1000\nglyph A 600\ncontour 0,0 500,0 250,800\n"
                  "glyph U+0042 700\ncontour 0,0 600,0 600,700 0,700\ncontour 100,100 100,600 500,600 500,100\n")
        font = p.FontFile.parse(source.encode("utf-8"))
        self.assertIs(type(font), p.FontFile)
        text = p.Text()
        text.content, text.font, text.font_size = "AB", font, 2.0
        self.assertEqual(type(text.font), p.FontFile)
        mesh = e.LinearExtrusion(text, 1.0).to_mesh()
        self.assertEqual((len(mesh.control_points), mesh.polygon_count), (2 * (3 + 8), (3 + 2) + (8 + 2)))
        xs = sorted({round(v.x, 9) for v in mesh.control_points})
        self.assertEqual(xs, [0.0, 0.5, 1.0, 1.2, 1.4, 2.2, 2.4])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "triangle.font")
            with open(path, "wb") as stream:
                stream.write(source.encode("utf-8"))
            loaded = p.FontFile.from_file(path)
            self.assertEqual(loaded.name, "triangle")
            with self.assertRaises(RuntimeError) as caught:
                p.FontFile.from_file(os.path.join(folder, "missing.font"))
            self.assertTrue(str(caught.exception).startswith("Proxy error(System.IO.FileNotFoundException): "))
        for data, why in [(b"outline-font 1\ncontour 0,0 1,0 0,1\n", "font line 2: a contour before any glyph"),
                          (b"outline-font 1\nglyph A x\n", "font line 2: 'x' is not a number"),
                          (b"outline-font 1\nglyph A 1\ncontour 0,0 1,0\n", "font line 3: a contour needs at least three points"),
                          (b"\xff\xfe", "the font is not UTF-8 text"), (b"", "the font is empty")]:
            with self.subTest(why):
                with self.assertRaises(RuntimeError) as caught:
                    p.FontFile.parse(data)
                self.assertEqual(str(caught.exception), "Proxy error(System.IO.InvalidDataException): " + why)
        del font, text, mesh, loaded, caught

    def test_text_holes_go_to_the_smallest_filled_outline_holding_them(self):
        # glyphs in the counters of two frames wider than the whole text, one inside the other:
        # each hole (a contour inside another of its glyph) is held by its own glyph's outline
        # and by every frame's round it, and is cut from the smallest filled outline that holds
        # it (coordinates are binary fractions, so that the reference below computes what the
        # library computes). Glyphs touch their neighbours along a side, an i lies in an O's
        # counter, a B holds two holes; none overlaps another, which is refused
        glyphs = {
            "O": (1.0, [[(0, 0), (1, 0), (1, 1), (0, 1)], [(0.25, 0.25), (0.25, 0.75), (0.75, 0.75), (0.75, 0.25)]]),
            "i": (0.0, [[(0.3125, 0.3125), (0.4375, 0.3125), (0.4375, 0.4375), (0.3125, 0.4375)]]),
            # holes wound as the outline is
            "B": (1.0, [[(0, 0), (1, 0), (1, 1), (0, 1)], [(0.125, 0.125), (0.375, 0.125), (0.375, 0.875), (0.125, 0.875)],
                        [(0.625, 0.125), (0.875, 0.125), (0.875, 0.875), (0.625, 0.875)]]),
            "M": (0.0, [[(-1024, -1024), (1024, -1024), (1024, 1024), (-1024, 1024), (-1024, 0)],
                        [(-1000, -1000), (1000, -1000), (1000, 1000), (-1000, 1000)]]),
            "N": (0.0, [[(-768, -768), (768, -768), (768, 768), (-768, 768)], [(-512, -512), (-512, 512), (512, 512), (512, -512)]]),
        }
        source = "outline-font 1\n" + "".join(
            "glyph %s %r\n" % (c, advance) + "".join(
                "contour " + " ".join("%r,%r" % point for point in contour) + "\n" for contour in contours)
            for c, (advance, contours) in sorted(glyphs.items()))
        seed = 12345
        content = []
        for _ in range(600):
            seed = (seed * 1103515245 + 12345) % 2 ** 31
            content.append(["O", "iO", "O", "B", "i", "O", "B", "\n"][seed % 8])
        # an i only where an O follows it at its place, in that O's counter
        content = "MN" + re.sub("i+(?!O)", "", re.sub("i+", "i", "".join(content)))
        text = p.Text()
        text.content, text.font = content, p.FontFile.parse(source.encode("utf-8"))
        mesh = e.LinearExtrusion(text, 1.0).to_mesh()

        def oriented(contours):
            # within a glyph, a contour inside an odd number of the others cuts, any other fills
            turned = []
            for loop in contours:
                depth = sum(1 for other in contours if abs(area(other)) > abs(area(loop)) and inside(loop[0], other))
                turned.append(loop if (area(loop) > 0) == (depth % 2 == 0) else loop[::-1])
            return turned

        loops, x, y = [], 0.0, 0.0
        for c in content:
            if c == "\n":
                x, y = 0.0, y - 1.2 * 1.0
                continue
            advance, contours = glyphs[c]
            loops.extend([(x + px, y + py) for px, py in contour] for contour in oriented(contours))
            x += advance
        filled = [loop for loop in loops if area(loop) > 0]
        held = [[] for _ in filled]
        for hole in (loop for loop in loops if area(loop) < 0):
            holders = [k for k, loop in enumerate(filled) if inside(hole[0], loop)]
            if holders:
                held[min(holders, key=lambda k: area_from_corner(filled[k]))].append(hole)
        expected = {}
        for outer, holes in zip(filled, held):
            for size in [4] * (len(outer) + sum(len(h) for h in holes)) + [len(outer) + sum(len(h) + 2 for h in holes)] * 2:
                expected[size] = expected.get(size, 0) + 1
        sizes = {}
        for polygon in mesh.polygons:
            sizes[len(polygon)] = sizes.get(len(polygon), 0) + 1
        self.assertEqual(sizes, expected)
        self.assertGreater(sum(1 for h in held if len(h) > 1), 0)  # a wide glyph holds several holes
        del text, mesh

    def test_glyph_contours_fill_or_cut_by_nesting_whichever_way_they_run(self):
        def square(lo, hi, clockwise=False):
            loop = [(lo, lo), (hi, lo), (hi, hi), (lo, hi)]
            return loop[::-1] if clockwise else loop

        def l_shape(clockwise):
            # its first corner turns against the loop: the turn there says nothing of the winding
            loop = [(2, 2), (2, 6), (0, 6), (0, 0), (6, 0), (6, 2)]
            return loop[:1] + loop[:0:-1] if clockwise else loop

        cw, ccw = True, False
        cases = [
            # (label, the glyphs as {character: contours}, the text)
            ("counter-clockwise", {"A": [square(0, 4, ccw)]}, "A"),
            ("clockwise", {"A": [square(0, 4, cw)]}, "A"),
            ("an L either way", {"A": [l_shape(cw)], "B": [[(x + 7, y) for x, y in l_shape(ccw)]]}, "AB"),
            ("a hole the other way round", {"A": [square(0, 4, ccw), square(1, 3, cw)]}, "A"),
            ("a hole the same way round", {"A": [square(0, 4, ccw), square(1, 3, ccw)]}, "A"),
            ("both clockwise", {"A": [square(0, 4, cw), square(1, 3, cw)]}, "A"),
            ("a clockwise outline round a counter-clockwise hole", {"A": [square(0, 4, cw), square(1, 3, ccw)]}, "A"),
            ("the hole given first", {"A": [square(1, 3, cw), square(0, 4, cw)]}, "A"),
            # the first corner of each hole lies on the outline: it tells neither inside nor out
            ("holes touching the outline, the same way round",
             {"A": [square(0, 4, ccw), [(0, 0), (2, 1), (1, 2)], [(2, 4), (2, 3), (3, 3)]]}, "A"),
            ("an island in a hole, all clockwise",
             {"A": [square(0, 8, cw), square(1, 7, cw), square(2, 6, cw), square(3, 5, cw)]}, "A"),
            ("an island in a hole, windings mixed",
             {"A": [square(3, 5, ccw), square(0, 8, ccw), square(2, 6, cw), square(1, 7, ccw)]}, "A"),
            ("two outlines each holding a hole, one each way",
             {"A": [square(0, 4, cw), square(1, 3, cw), [(x + 5, y) for x, y in square(0, 4, ccw)],
                    [(x + 5, y) for x, y in square(1, 3, ccw)]]}, "A"),
        ]

        def covered(contours):
            # a contour lies inside each larger one holding the centre of its first three corners,
            # a point inside it (its second corner is convex) and off the others' outlines
            middles = [(sum(x for x, _ in loop[:3]) / 3.0, sum(y for _, y in loop[:3]) / 3.0) for loop in contours]
            depths = [sum(1 for other in contours if abs(area(other)) > abs(area(loop)) and inside(middle, other))
                      for middle, loop in zip(middles, contours)]
            return sum((-1) ** depth * abs(area(loop)) for depth, loop in zip(depths, contours))

        height = 2.0
        for label, glyphs, content in cases:
            with self.subTest(label):
                source = "outline-font 1\n" + "".join(
                    "glyph %s 0\n" % c + "".join("contour " + " ".join("%d,%d" % point for point in loop) + "\n"
                                                  for loop in loops) for c, loops in sorted(glyphs.items()))
                text = p.Text()
                text.content, text.font = content, p.FontFile.parse(source.encode("utf-8"))
                mesh = e.LinearExtrusion(text, height).to_mesh()
                points = [(v.x, v.y, v.z) for v in mesh.control_points]
                polygons = [[points[i] for i in polygon] for polygon in mesh.polygons]
                want = sum(covered(glyphs[c]) for c in content)
                self.assertGreater(want, 0)
                # each cap covers the outlines less their holes, the top facing up, the bottom down
                for z, sign in [(height, 1.0), (0.0, -1.0)]:
                    cap = [[(x, y) for x, y, _ in polygon] for polygon in polygons if all(q[2] == z for q in polygon)]
                    self.assertEqual(sum(area(polygon) for polygon in cap), sign * want)
                # the solid is wound outward: its volume by the divergence theorem, over fans
                volume = 0.0
                for polygon in polygons:
                    a = polygon[0]
                    for b, c in zip(polygon[1:-1], polygon[2:]):
                        volume += (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                                   a[2] * (b[0] * c[1] - b[1] * c[0]))
                self.assertAlmostEqual(volume / 6.0, want * height, delta=1e-9 * want)
                # and closed: each edge runs back along another polygon
                edges = {}
                for polygon in mesh.polygons:
                    for i, j in zip(polygon, polygon[1:] + polygon[:1]):
                        edges[points[i], points[j]] = edges.get((points[i], points[j]), 0) + 1
                self.assertEqual([edge for edge, count in edges.items() if edges.get(edge[::-1], 0) != count], [])
                del text, mesh
        # nesting is counted within a glyph: another glyph's outline never cuts a hole, so that
        # a glyph drawn over another is covered twice, which is refused
        text = p.Text()
        text.content = "AB"
        text.font = p.FontFile.parse(b"outline-font 1\nglyph A 0\ncontour 0,4 4,4 4,0 0,0\nglyph B 0\ncontour 1,3 3,3 3,1 1,1\n")
        with self.assertRaises(RuntimeError) as caught:
            e.LinearExtrusion(text, height).to_mesh()
        self.assertEqual(str(caught.exception), "Proxy error(System.ArgumentException): Shape must be loops that neither cross "
                         "nor overlap, not loops that overlap, or wind the wrong way round, at (1, 1) (Parameter 'Shape')")
        del text, caught



# --- overloads -------------------------------------------------------------------------

class Overloads(support.ShimTrace):
    def test_each_call_reaches_its_overload(self):
        Vector3, m = u.Vector3, u.Matrix4.translate(1.0, 0.0, 0.0)
        box = e.Box()
        cases = [
            (lambda: e.Box(), "Box", "ctor_000_Box", None),
            (lambda: e.Box(length=1.0, width=2.0, height=3.0), "Box", "ctor_001_Box", lambda b: b.width == 2.0),
            (lambda: e.Box("b", 1.0, 2.0, 3.0, 2, 2, 2), "Box", "ctor_002_Box", lambda b: b.length_segments == 2),
            (lambda: e.Cylinder(1.0, 2.0), "Cylinder", "ctor_001_Cylinder",
             lambda c: (c.radius_top, c.radius_bottom, c.height) == (1.0, 1.0, 2.0)),
            (lambda: e.Cylinder(1.0, 2.0, height=3.0), "Cylinder", "ctor_002_Cylinder",
             lambda c: (c.radius_top, c.radius_bottom, c.height) == (1.0, 2.0, 3.0)),
            (lambda: e.Pyramid(2.0, 2.0, 1.0), "Pyramid", "ctor_001_Pyramid", lambda q: q.height == 1.0),
            (lambda: e.Pyramid(2.0, 2.0, 1.0, 1.0, 3.0), "Pyramid", "ctor_002_Pyramid",
             lambda q: (q.top_area.x, q.height) == (1.0, 3.0)),
            (lambda: e.Torus(1.0, 0.25, 6.0), "Torus", "ctor_002_Torus", lambda t: t.arc == 6.0),
            (lambda: e.Torus("t", 1.0, 0.25, 24, 12, 6.0), "Torus", "ctor_003_Torus",
             lambda t: (t.radial_segments, t.arc) == (24, 6.0)),
            (lambda: e.Sphere(radius=2.0, width_segments=32, height_segments=16), "Sphere", "ctor_002_Sphere", None),
            (lambda: e.Dish(None, 1.0, 0.5, 8, 4), "Dish", "ctor_002_Dish", lambda d: d.name is None),
            (lambda: e.Camera(e.ProjectionType.ORTHOGRAPHIC), "Camera", "ctor_001_Camera", None),
            (lambda: e.Camera("c"), "Camera", "ctor_002_Camera", lambda c: c.name == "c"),
            (lambda: e.Camera(None), "Camera", "ctor_002_Camera", lambda c: c.name is None),
            (lambda: e.Camera(name="c", projection_type=e.ProjectionType.PERSPECTIVE), "Camera", "ctor_003_Camera",
             None),
            (lambda: e.Light(), "Light", "ctor_000_Light", None),
            (lambda: e.Light("l"), "Light", "ctor_001_Light", None),
            (lambda: e.Light(None, e.LightType.AREA), "Light", "ctor_002_Light",
             lambda l: (l.name, l.light_type) == (None, e.LightType.AREA)),
            (lambda: e.BooleanOperand.of(None), "BooleanOperand", "call_000_Of", lambda o: o.operand is None),
            (lambda: e.BooleanOperand.of(orbyte.Node("n")), "BooleanOperand", "call_000_Of", None),
            (lambda: e.BooleanOperand.of(box), "BooleanOperand", "call_001_Of", None),
            (lambda: e.BooleanOperand.of(mesh=box), "BooleanOperand", "call_001_Of", None),
            (lambda: e.BooleanOperand.of(box, None), "BooleanOperand", "call_002_Of", None),
            (lambda: e.BooleanOperand.of(mesh=box, transform=m), "BooleanOperand", "call_002_Of", None),
            (lambda: e.BooleanOperator(e.BooleanOperation.SUB, box, orbyte.Node("n")), "BooleanOperator",
             "ctor_001_BooleanOperator", lambda b: type(b.first) is e.BooleanOperand),
        ]
        for call, owner, member, check in cases:
            with self.subTest(owner + "." + member):
                members, result = self.ran(call, owner)
                self.assertEqual(members, [owner + "." + member])
                if check is not None:
                    self.assertTrue(check(result))
                del result
        del box, m

    def test_calls_no_overload_takes(self):
        box = e.Box()
        cases = [
            (lambda: e.Box(1, 2, 3), 3),
            (lambda: e.Cylinder(1.0, 1.0, 2.0, 16, 1, 1), 5),
            (lambda: e.Camera(1), 4),
            (lambda: e.Light(type=e.LightType.SPOT), 3),
            (lambda: e.Skeleton(type=e.SkeletonType.BONE), 3),
            (lambda: e.BooleanOperand.of(box, transform=5), 3),
            (lambda: e.BooleanOperand.of(5), 3),
            (lambda: e.Sphere(2), 4),
        ]
        for call, count in cases:
            with self.subTest(count=count):
                with self.assertRaises(TypeError) as caught:
                    call()
                self.assertIsInstance(caught.exception.args[0], list)
                self.assertEqual(len(caught.exception.args[0]), count)
        del box, caught


# --- IOrientable -----------------------------------------------------------------------

class Orientable(support.HandleAccounting):
    def setUp(self):
        super(Orientable, self).setUp()
        self.read = probe.function("OrientableRead", ctypes.py_object, ctypes.py_object)
        aim = probe.function("OrientableAim", ctypes.c_int, ctypes.py_object, ctypes.c_char_p, ctypes.c_int,
                             ctypes.c_double, ctypes.c_double, ctypes.c_double)
        self.aim = lambda implementation, name, *direction: aim(
            implementation, None if name is None else name.encode("utf-16-le"), -1 if name is None else len(name),
            *direction)

    def test_get_and_set_both_properties(self):
        class Pointer(e.IOrientable):
            def __init__(self):
                self._direction = u.Vector3(1.0, 0.0, 0.0)
                self._target = orbyte.Node("start")

            @property
            def direction(self):
                return self._direction

            @direction.setter
            def direction(self, value):
                self._direction = value

            @property
            def target(self):
                return self._target

            @target.setter
            def target(self, value):
                self._target = value

        pointer = Pointer()
        self.assertEqual(self.read(pointer), "start|1,0,0")
        self.assertEqual(self.aim(pointer, "goal", 0.0, -1.0, 0.5), 1)
        self.assertEqual((type(pointer.target), pointer.target.name), (orbyte.Node, "goal"))
        self.assertEqual((type(pointer.direction), xyz(pointer.direction)), (u.Vector3, (0.0, -1.0, 0.5)))
        self.assertEqual(self.read(pointer), "goal|0,-1,0.5")
        self.assertEqual(self.aim(pointer, None, 2.0, 2.0, 2.0), 1)
        self.assertEqual(self.read(pointer), "None|2,2,2")
        del pointer

    def test_set_upcall_hides_a_class_attribute(self):
        class Fixed(e.IOrientable):
            direction = u.Vector3(0.0, 0.0, 1.0)
            target = None

        fixed = Fixed()
        self.assertEqual(self.read(fixed), "None|0,0,1")
        self.aim(fixed, "t", 3.0, 0.0, 0.0)
        self.assertEqual(sorted(vars(fixed)), ["direction", "target"])
        self.assertEqual((xyz(fixed.direction), xyz(Fixed.direction)), ((3.0, 0.0, 0.0), (0.0, 0.0, 1.0)))
        self.assertEqual(self.read(Fixed()), "None|0,0,1")
        del fixed

    def test_python_exceptions_surface_as_proxy_errors(self):
        class Broken(e.IOrientable):
            target = None

            @property
            def direction(self):
                raise ValueError("no direction today")

            @direction.setter
            def direction(self, value):
                raise KeyError("refused")

        class Missing(e.IOrientable):
            pass

        for implementation, call, text in [
                (Broken(), self.read, "ValueError: no direction today"),
                (Broken(), lambda x: self.aim(x, "n", 1.0, 0.0, 0.0), "KeyError: 'refused'"),
                (Missing(), self.read, "NotImplementedError: 'target' abstract property should be implemented in subclasses"),
                (type("Wrong", (e.IOrientable,), {"target": 5, "direction": None})(), self.read,
                 "TypeError: can't build Node value from 'int'")]:
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    call(implementation)
                self.assertTrue(str(caught.exception).startswith("Proxy error("), str(caught.exception))
                self.assertIn(text, str(caught.exception))
                del caught
        del implementation

    def test_reference_counts_stay_after_many_calls(self):
        direction, target = u.Vector3(0.0, 1.0, 0.0), orbyte.Node("t")

        class Steady(e.IOrientable):
            direction = target = None  # hide the interface's properties: instance attributes serve

        steady = Steady()
        steady.direction, steady.target = direction, target
        for _ in range(3):
            self.read(steady)
        gc.collect()
        before = (sys.getrefcount(steady), sys.getrefcount(direction), sys.getrefcount(target),
                  sys.getrefcount(Steady), len(gc.get_objects()))
        for _ in range(500):
            self.read(steady)
        gc.collect()
        after = (sys.getrefcount(steady), sys.getrefcount(direction), sys.getrefcount(target),
                 sys.getrefcount(Steady), len(gc.get_objects()))
        self.assertEqual(after[:4], before[:4])
        self.assertLess(after[4] - before[4], 50)
        for _ in range(200):
            self.aim(steady, "n", 1.0, 2.0, 3.0)
        gc.collect()
        self.assertEqual((sys.getrefcount(steady), sys.getrefcount(Steady)), before[0:1] + before[3:4])
        self.assertEqual(xyz(steady.direction), (1.0, 2.0, 3.0))
        del steady, direction, target


if __name__ == "__main__":
    unittest.main()
