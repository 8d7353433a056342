"""Solids swept from profiles whose outlines challenge the sweep, checked against Python's
own arithmetic by the signed volume of each connected piece and by the faces of no area:
revolutions of profiles on both sides of the axis, across it and touching it; outlines that
repeat a point (closing their loop, or at a corner); a trapezium whose top is a corner."""
import math
import unittest

import support
import parametric_support as meshes
from scene_files import area_vector, assert_shape_refused, dot, joined, saved, signed_volume

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    orbyte = joined()
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities


def pieces(mesh):
    """The faces (corner positions) of each connected piece of a mesh: polygons that share a
    control point, directly or through others, belong to one piece; in the order of their
    first polygons."""
    points, polygons = meshes.read(mesh)
    parent = list(range(len(points)))

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    for polygon in polygons:
        for i in polygon[1:]:
            parent[root(i)] = root(polygon[0])
    grouped = {}
    for polygon in polygons:
        grouped.setdefault(root(polygon[0]), []).append([points[i][:3] for i in polygon])
    return list(grouped.values())


def without_area(test_faces):
    """The faces whose corners span no area."""
    return [face for face in test_faces if dot(area_vector(face), area_vector(face)) <= 1e-24]


def line(points):
    return e.Line.from_points([u.Vector3(x, y, 0.0) for x, y in points])


def revolved(shape, origin_x, start=0.0, end=None, axis=None):
    solid = e.RevolvedAreaSolid()
    solid.shape = shape
    solid.origin = u.Vector3(origin_x, 0.0, 0.0)
    solid.angle_start = start
    if end is not None:
        solid.angle_end = end
    if axis is not None:
        solid.axis = u.Vector3(*axis)
    return solid


def revolution_volume(area, distance, sweep):
    """The volume of an area whose centre lies the distance from the axis, turned by the sweep in
    steps of at most a 24th of a turn: per step, the area times the chord the centre moves
    across (each step a prism over the difference of two triangles, as meshes.revolved_volume)."""
    steps = max(1, int(math.ceil(24 * abs(sweep) / (2 * math.pi) - 1e-9)))
    return steps * math.sin(abs(sweep) / steps) * area * distance


# two triangles 0..1 wide, right-angled at (1, 0), advancing 1.5: their centres (x = 2/3 and
# 2 + 1/6) lie 7/12 left and 11/12 right of an axis at x = 1.25, which neither touches
TRIANGLE_FONT = b"outline-font 1\nglyph H 1.5\ncontour 0,0 1,0 1,1\n"


def two_triangles():
    text = p.Text()
    text.content = "HH"
    text.font = p.FontFile.parse(TRIANGLE_FONT)
    return text


class Revolutions(support.HandleAccounting):
    """Each filled outline is wound outward by its own side of the axis; one that reaches to
    both sides is refused when the mesh is made, one that touches the axis is legal."""

    def test_each_piece_is_wound_outward_on_its_own_side_of_the_axis(self):
        cases = [
            ("a full turn", 0.0, None),
            ("a quarter turn", 0.0, math.pi / 2),
            ("a negative quarter turn", 0.0, -math.pi / 2),
        ]
        for label, start, end in cases:
            with self.subTest(label):
                solid = revolved(two_triangles(), 1.25, start, end)
                found = pieces(solid.to_mesh())
                sweep = solid.angle_end - start
                self.assertEqual(len(found), 2)
                # the left piece has the points nearest the axis's left, x below 1.25
                found.sort(key=lambda piece: min(pt[0] for face in piece for pt in face))
                for piece, distance in zip(found, (7 / 12.0, 11 / 12.0)):
                    expected = revolution_volume(0.5, distance, sweep)
                    self.assertAlmostEqual(signed_volume(piece), expected, delta=1e-9 * expected)
                    self.assertEqual(meshes.faces_pointing_inward(piece), [])
                del solid

    def test_a_profile_across_the_axis_is_refused_one_touching_it_is_not_and_sweeps_no_wall_along_it(self):
        def square(x0, x1, y0=-1.0, y1=1.0):
            return line([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])

        def named(shape, name):
            shape.name = name
            return shape

        refused = [
            ("a square from x = -1 to 1", lambda: revolved(p.RectangleShape(2.0, 2.0), 0.0),
             "the RectangleShape reaching from -1 to 1 across it"),
            ("a quarter turn of it, about x = 0.5", lambda: revolved(named(p.RectangleShape(2.0, 2.0), "plate"), 0.5, 0.0,
                                                                    math.pi / 2),
             "the RectangleShape 'plate' reaching from -1.5 to 0.5 across it"),
            # about X the side of a point is -y
            ("the X axis", lambda: revolved(p.ArbitraryProfile(square(1.0, 3.0, -0.5, 1.0)), 0.0, axis=(1.0, 0.0, 0.0)),
             "the ArbitraryProfile reaching from -1 to 0.5 across it"),
            # the second triangle, from 1.5 to 2.5, crosses; the first lies to one side
            ("two triangles about x = 2", lambda: revolved(two_triangles(), 2.0), "the Text reaching from -0.5 to 0.5 across it"),
        ]
        for label, factory, value in refused:
            with self.subTest(label):
                solid = factory()
                assert_shape_refused(self, solid, "lie on one side of the axis, not " + value)
                del solid
        touching = [
            # (label, solid, the area times its centre's distance from the axis)
            ("a square from x = 0 to 1", lambda: revolved(p.ArbitraryProfile(square(0.0, 1.0)), 0.0), 1.0),
            ("a square from x = -1 to 0", lambda: revolved(p.ArbitraryProfile(square(-1.0, 0.0)), 0.0), 1.0),
            ("a quarter of one from x = 2 to 3, about x = 2", lambda: revolved(p.ArbitraryProfile(square(2.0, 3.0)), 2.0, 0.0,
                                                                             math.pi / 2), 1.0),
            # (3, 9) lies on the axis, but the axis's direction, rounded, misses it by 4e-16
            ("a triangle on a slanted axis", lambda: revolved(p.ArbitraryProfile(line([(0.0, 0.0), (3.0, 0.0), (3.0, 9.0)])),
                                                              0.0, axis=(1.0, 3.0, 0.0)), 13.5 * 3.0 / math.sqrt(10.0)),
        ]
        for label, factory, moment in touching:
            with self.subTest(label):
                solid = factory()
                expected = revolution_volume(1.0, moment, solid.angle_end - solid.angle_start)
                mesh = solid.to_mesh()
                self.assertAlmostEqual(meshes.volume(mesh), expected, delta=1e-9 * expected)
                # an edge on the axis sweeps no wall
                self.assertEqual(without_area(meshes.faces(mesh)), [])
                del solid, mesh


class RepeatedPoints(support.HandleAccounting):
    """A point that repeats the one before it (the first point closing the loop, or a corner
    given twice) adds nothing: the solid is the one of the outline without it, no face of it
    spans no area, and its STL holds no facet without a normal."""

    def extruded(self, outline, holes=()):
        profile = p.ArbitraryProfile(line(outline))
        for hole in holes:
            profile.holes.append(line(hole))
        return e.LinearExtrusion(profile, 2.0)

    def check_solid(self, test_faces, volume):
        self.assertAlmostEqual(signed_volume(test_faces), volume, delta=1e-9 * volume)
        self.assertEqual(without_area(test_faces), [])
        self.assertEqual(meshes.edges_to_themselves(test_faces), [])

    def test_outlines_closed_by_their_first_point_or_with_a_corner_twice(self):
        rectangle = [(0.0, 0.0), (4.0, 0.0), (4.0, 3.0), (0.0, 3.0)]
        hole = [(1.0, 1.0), (1.0, 2.0), (2.0, 2.0), (2.0, 1.0)]
        cases = [
            # (label, outline, holes, the same without the repeats, the area)
            ("an outline closed by its first point", rectangle + rectangle[:1], [], rectangle, [], 12.0),
            ("a clockwise outline closed by it", (rectangle + rectangle[:1])[::-1], [], (rectangle + rectangle[:1])[:0:-1], [],
             12.0),
            ("a corner given twice", rectangle[:2] + rectangle[1:], [], rectangle, [], 12.0),
            ("a hole closed by its first point", rectangle, [hole + hole[:1]], rectangle, [hole], 11.0),
            ("both closed by their first points", rectangle + rectangle[:1], [hole + hole[:1]], rectangle, [hole], 11.0),
        ]
        for label, outline, holes, plain, plain_holes, area in cases:
            with self.subTest(label):
                extrusion = self.extruded(outline, holes)
                test_faces = meshes.faces(extrusion.to_mesh())
                self.assertEqual(test_faces, meshes.faces(self.extruded(plain, plain_holes).to_mesh()))
                self.check_solid(test_faces, area * 2.0)
                scene = orbyte.Scene()
                scene.root_node.create_child_node("plate", extrusion, None)
                self.assertNotIn(b"facet normal 0 0 0", saved(scene, orbyte.FileFormat.STLASCII))
                del extrusion, scene

    def test_shapes_whose_sides_shrink_to_nothing_leave_them_out(self):
        def trapezium(bottom, top, offset):
            shape = p.TrapeziumShape()
            shape.bottom_x_dim, shape.top_x_dim, shape.y_dim, shape.top_x_offset = bottom, top, 1.0, offset
            return shape

        def rounded(x, y, radius):
            shape = p.RectangleShape(x, y)
            shape.rounding_radius = radius
            return shape

        # each rounded corner is a quarter circle in four chords: its fan of four triangles
        # stands for the square of the radius it rounds off
        rounded_area = lambda x, y, r: x * y - 4.0 * r * r + 8.0 * r * r * math.sin(math.pi / 8.0)
        cases = [
            # (label, shape, points, faces, area)
            ("a trapezium with a top of 0", lambda: trapezium(2.0, 0.0, 0.5), 6, 5, 1.0),
            ("a trapezium with a bottom of 0", lambda: trapezium(0.0, 2.0, -1.0), 6, 5, 1.0),
            ("a trapezium", lambda: trapezium(2.0, 1.0, 0.5), 8, 6, 1.5),
            ("a rectangle rounded by half its height", lambda: rounded(2.0, 1.0, 0.5), 36, 20, rounded_area(2.0, 1.0, 0.5)),
            ("a square rounded into a circle", lambda: rounded(1.0, 1.0, 0.5), 32, 18, rounded_area(1.0, 1.0, 0.5)),
            ("a rectangle rounded less", lambda: rounded(2.0, 1.0, 0.25), 40, 22, rounded_area(2.0, 1.0, 0.25)),
        ]
        for label, shape, point_count, face_count, area in cases:
            with self.subTest(label):
                mesh = e.LinearExtrusion(shape(), 2.0).to_mesh()
                test_faces = meshes.faces(mesh)
                self.assertEqual((len(mesh.control_points), len(test_faces)), (point_count, face_count))
                self.check_solid(test_faces, area * 2.0)
                del mesh

if __name__ == "__main__":
    unittest.main()
