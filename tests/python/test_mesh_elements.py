"""Meshes and their elements, checked by value against Python's own arithmetic: triangulation,
optimize, height maps; the vertex-element family; triangle meshes byte by byte."""
import io
import math
import os
import random
import struct
import tempfile
import unittest
import zlib

import support
from scene_files import carried, concave_shapes, cut_mismatch, mesh_of, placed_polygons, point, star, xyz

orbyte = None
probe = None
e = u = None


def setUpModule():
    global orbyte, probe, e, u
    orbyte = support.joined()
    e, u = orbyte.entities, orbyte.utilities
    probe = support.Probe()


def area2d(a, b, c):
    return abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0


def inside_triangle(p, a, b, c):
    def side(p1, p2, q):
        return (p2[0] - p1[0]) * (q[1] - p1[1]) - (p2[1] - p1[1]) * (q[0] - p1[0])
    s = [side(a, b, p), side(b, c, p), side(c, a, p)]
    return all(v >= -1e-12 for v in s) or all(v <= 1e-12 for v in s)


def strictly_inside_triangle(p, a, b, c):
    def side(p1, p2, q):
        return (p2[0] - p1[0]) * (q[1] - p1[1]) - (p2[1] - p1[1]) * (q[0] - p1[0])
    s = [side(a, b, p), side(b, c, p), side(c, a, p)]
    return all(v > 0 for v in s) or all(v < 0 for v in s)


class Triangulation(support.HandleAccounting):
    def test_convex_polygons_fan_into_n_minus_2_triangles_over_the_same_corners(self):
        for n in (3, 4, 5, 8):
            with self.subTest(n=n):
                points = [(math.cos(2 * math.pi * k / n), math.sin(2 * math.pi * k / n)) for k in range(n)]
                mesh = mesh_of(None, points, [range(n)])
                triangles = [list(t) for t in e.PolygonModifier.triangulate(mesh).polygons]
                self.assertEqual(len(triangles), n - 2)
                self.assertEqual(set(i for t in triangles for i in t), set(range(n)))
                total = sum(area2d(*(points[i] for i in t)) for t in triangles)
                self.assertAlmostEqual(total, n * math.sin(2 * math.pi / n) / 2, places=12)

    def test_a_concave_l_shape_gives_triangles_inside_it_whose_areas_sum_to_its_area(self):
        shape = [(0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2)]  # area 3, reflex corner at (1, 1)
        for rotation in range(len(shape)):  # wherever the polygon starts
            with self.subTest(start=rotation):
                order = [(k + rotation) % len(shape) for k in range(len(shape))]
                triangles = e.PolygonModifier.triangulate([point(*p) for p in shape], [order])
                self.assertEqual(len(triangles), 4)
                total = 0.0
                for t in triangles:
                    a, b, c = (shape[i] for i in t)
                    total += area2d(a, b, c)
                    centroid = ((a[0] + b[0] + c[0]) / 3.0, (a[1] + b[1] + c[1]) / 3.0)
                    # inside the L: not in the missing square (1, 2) x (1, 2)
                    self.assertFalse(centroid[0] > 1 and centroid[1] > 1, (a, b, c))
                self.assertAlmostEqual(total, 3.0, places=12)

    def test_the_same_polygon_triangulates_the_same_way_in_every_form(self):
        shape = [point(*p) for p in [(0, 0), (2, 0), (2, 1), (1, 1), (1, 2), (0, 2)]]
        mesh = mesh_of(None, [(p.x, p.y) for p in shape], [range(6)])
        expected = [list(t) for t in e.PolygonModifier.triangulate(mesh).polygons]
        self.assertEqual([list(t) for t in mesh.triangulate().polygons], expected)
        self.assertEqual([list(t) for t in e.PolygonModifier.triangulate(shape)], expected)
        self.assertEqual([list(t) for t in e.PolygonModifier.triangulate(shape, [list(range(6))])], expected)
        normals = []
        triangles = e.PolygonModifier.triangulate(shape, [list(range(6))], True, normals)
        self.assertEqual([list(t) for t in triangles], expected)
        self.assertEqual([xyz(n) for n in normals[0]], [(0.0, 0.0, 1.0)] * 4)

    def test_polygon_vertex_data_follows_the_triangles(self):
        mesh = mesh_of(None, [(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 1, 2, 3)])
        uv = mesh.create_element_uv(e.TextureMapping.DIFFUSE, e.MappingMode.POLYGON_VERTEX, e.ReferenceMode.DIRECT)
        uv.add_data([u.Vector2(float(k), 0.0) for k in range(4)])  # corner k carries u = k
        material = e.VertexElementMaterial._cast_to(
            mesh.create_element(e.VertexElementType.MATERIAL, e.MappingMode.POLYGON, e.ReferenceMode.INDEX)).value
        material.set_indices([7])
        triangulated = mesh.triangulate()
        triangles = [list(t) for t in triangulated.polygons]
        carried = e.VertexElementUV._cast_to(triangulated.get_element(e.VertexElementType.UV)).value
        self.assertEqual([v.x for v in carried.data], [float(i) for t in triangles for i in t])
        self.assertEqual(list(triangulated.get_element(e.VertexElementType.MATERIAL).indices), [7, 7])

    def test_concave_polygons_are_cut_into_triangles_that_cover_each_once_and_face_its_way(self):
        # each shape's mesh, and the same mirrored in x with its corners reversed (the first
        # staying first), as a save under a mirroring node writes it
        for label, shape in concave_shapes():
            mesh = shape.to_mesh()
            points = [(p.x, p.y, p.z) for p in mesh.control_points]
            polygons = [list(polygon) for polygon in mesh.polygons]
            for mirrored in (False, True):
                if mirrored:
                    points = [(-x, y, z) for x, y, z in points]
                    polygons = [polygon[:1] + polygon[:0:-1] for polygon in polygons]
                source = mesh_of(None, points, polygons)
                with self.subTest(label, mirrored=mirrored):
                    self.assertIsNone(cut_mismatch(placed_polygons(source), placed_polygons(source.triangulate())))
            del shape, mesh, source

    def test_stars_of_long_spikes_are_cut_into_triangles_that_hold_no_corner(self):
        # the ears of long spikes reach across the dense core of the star, where the corners
        # in their way are looked for down the tree rather than along the curve
        def spiky(tips, core, lengths, turn=0.0):
            """A star of the tips counterclockwise: corner 2k a tip of length lengths(k), 2k+1
            a core corner of radius core(k), the whole turned by `turn`."""
            points = []
            for k in range(2 * tips):
                radius = lengths(k // 2) if k % 2 == 0 else core(k // 2)
                angle = turn + k * math.pi / tips
                points.append((radius * math.cos(angle), radius * math.sin(angle)))
            return points

        cases = [
            ("regular", spiky(100, lambda k: 1.0, lambda k: 50.0)),
            ("regular, turned off the axes", spiky(100, lambda k: 1.0, lambda k: 50.0, 0.3)),
            ("spikes of many lengths on a jagged core",
             spiky(120, lambda k: 1.0 + 0.9 * math.sin(7.3 * k), lambda k: 5.0 + 45.0 * abs(math.sin(3.1 * k)))),
            ("a jagged core of spikes every other corner long",
             spiky(150, lambda k: 2.0 + math.sin(2.9 * k), lambda k: 60.0 if k % 2 else 3.5, 0.1)),
        ]
        for label, shape in cases:
            n = len(shape)
            for start in (0, 1, n // 3):
                with self.subTest(label, start=start):
                    order = [(k + start) % n for k in range(n)]
                    mesh = mesh_of(None, shape, [order])
                    triangles = [[shape[i] for i in t] for t in mesh.triangulate().polygons]
                    self.assertIsNone(cut_mismatch(placed_polygons(mesh), [[p + (0.0,) for p in t] for t in triangles]))
                    for t in triangles:
                        held = [p for p in shape if p not in t and strictly_inside_triangle(p, *t)]
                        self.assertEqual(held, [], t)
                    del mesh

    def test_large_polygons_cut_one_after_another_each_cover_themselves(self):
        # past 65,536 corners a cut works in arrays lent by a pool and given back after, where
        # the next large polygon finds them holding the last one's numbers
        def comb(teeth):
            points = [(0.0, 0.0), (float(teeth), 0.0)]
            for i in range(teeth, 0, -1):
                points += [(float(i), 1.0), (i - 0.5, 2.0)]
            return points

        cases = [("a comb of 40,000 teeth", comb(40000)), ("a star of 36,000 spikes", star(36000, 40.0, 1.0)),
                 ("a comb of 35,000 teeth", comb(35000))]
        for label, shape in cases:
            with self.subTest(label):
                mesh = mesh_of(None, shape, [list(range(len(shape)))])
                triangles = [[shape[i] + (0.0,) for i in t] for t in mesh.triangulate().polygons]
                self.assertIsNone(cut_mismatch(placed_polygons(mesh), triangles))
                del mesh

    def test_runs_off_one_line_turned_in_space_leave_no_sliver_one_turn_removes(self):
        # a flat side of corners a share of the tolerance off its line under an apex, and a flat
        # convex arc, turned by seeded rotations and moved as far as 1e3 (farther, rounding tilts
        # the arc's short triangles by more than cut_mismatch's share of their normal): the cut in
        # the plane of the largest projection, its slivers judged in space, faces the polygon's
        # way with none left that one turn removes
        rng = random.Random(787)
        shapes = [[(0.0, 0.0), (0.25, -0.5e-14), (0.5, -0.6e-14), (0.75, -0.5e-14), (1.0, 0.0), (0.5, 0.3)],
                  [(0.0, 0.6e-15), (1 / 6, -6.1e-15), (1 / 3, 5.7e-15), (0.5, 12.6e-15), (2 / 3, 2.7e-15), (5 / 6, -6.0e-15),
                   (1.0, 6.7e-15), (0.5, 0.3)],
                  [(k / 29, -6e-15 * math.sin(math.pi * k / 29)) for k in range(30)] + [(0.5, 0.3)]]
        for case in range(24):
            shape = shapes[case % len(shapes)]
            turn = u.Matrix4.rotate_from_euler(rng.uniform(-3, 3), rng.uniform(-3, 3), rng.uniform(-3, 3))
            move = rng.choice((0.0, 1.0, 1e3))
            placed = mesh_of(None, [tuple(c + move for c in carried((x, y, 0.0), turn)) for x, y in shape], [range(len(shape))])
            start = rng.randrange(len(shape))
            with self.subTest(case=case, corners=len(shape), move=move):
                polygon = placed_polygons(placed)
                order = [(k + start) % len(shape) for k in range(len(shape))]
                shifted = mesh_of(None, [polygon[0][i] for i in order], [range(len(shape))])
                self.assertIsNone(cut_mismatch(placed_polygons(shifted), placed_polygons(shifted.triangulate())))
            del placed, shifted

    def test_a_polygon_naming_a_missing_point_fails(self):
        mesh = mesh_of(None, [(0, 0), (1, 0)], [(0, 1, 2, 3)])
        with self.assertRaises(RuntimeError) as caught:
            mesh.triangulate()
        self.assertIn("System.ArgumentOutOfRangeException", str(caught.exception))


class Optimize(support.HandleAccounting):
    def test_duplicates_merge_and_polygons_follow(self):
        # two quads sharing an edge, stored with that edge's points twice, one a hair off
        points = [(0, 0), (1, 0), (1, 1), (0, 1), (1, 0), (2, 0), (2, 1), (1 + 1e-4, 1)]
        mesh = mesh_of(None, points, [(0, 1, 2, 3), (4, 5, 6, 7)])
        exact = mesh.optimize(False)
        self.assertEqual((len(exact.control_points), [list(p) for p in exact.polygons]),
                         (7, [[0, 1, 2, 3], [1, 4, 5, 6]]))
        loose = mesh.optimize(False, 1e-3, 0.0, 0.0)
        self.assertEqual((len(loose.control_points), [list(p) for p in loose.polygons]),
                         (6, [[0, 1, 2, 3], [1, 4, 5, 2]]))
        self.assertEqual([xyz(p) for p in loose.control_points][:4], [xyz(point(*p)) for p in points[:4]])

    def test_tolerances_beyond_single_precision_are_infinite_and_merge_everything(self):
        mesh = mesh_of(None, [(0, 0), (5, 0), (0, 5), (0, 0)], [(0, 1, 2), (3, 1, 2)])
        merged = mesh.optimize(False, 1e39, 1e39, 1e39)  # narrowed to +infinity, not an error
        self.assertEqual((len(merged.control_points), merged.polygon_count), (1, 0))
        self.assertEqual(len(mesh.optimize(False, -1.0, 0.0, 0.0).control_points), 4)

    def test_normals_keep_apart_points_whose_normals_differ(self):
        mesh = mesh_of(None, [(0, 0), (0, 0), (0, 0)], [])
        normals = e.VertexElementNormal._cast_to(mesh.create_element(e.VertexElementType.NORMAL)).value
        normals.set_data([u.Vector4(0.0, 0.0, 1.0, 0.0), u.Vector4(0.0, 0.0, 1.0, 0.0), u.Vector4(1.0, 0.0, 0.0, 0.0)])
        self.assertEqual(len(mesh.optimize(False).control_points), 1)
        kept = mesh.optimize(True)
        self.assertEqual(len(kept.control_points), 2)
        carried = e.VertexElementNormal._cast_to(kept.get_element(e.VertexElementType.NORMAL)).value
        self.assertEqual([xyz(n) for n in carried.data], [(0.0, 0.0, 1.0), (1.0, 0.0, 0.0)])
        self.assertEqual(len(mesh.optimize(True, 0.0, 2.0, 0.0).control_points), 1)


class HeightMaps(support.HandleAccounting):
    """A height map becomes a grid over x-z: one control point per pixel, its height the pixel's level."""

    def points(self, mesh):
        return [tuple(round(c, 9) for c in (p.x, p.y, p.z, p.w)) for p in mesh.control_points]

    def test_pixels_become_heights_of_a_grid(self):
        r = orbyte.render
        levels = [0, 51, 102, 255, 204, 153]    # 3 x 2 grey pixels, rows from the top
        grey = r.TextureData(3, 2, 3, 1, r.PixelFormat.L8, bytes(levels))
        expected = [(x, round(levels[z * 3 + x] / 255.0, 9), z, 1.0) for z in range(2) for x in range(3)]
        mesh = e.Mesh(grey)
        self.assertEqual(self.points(mesh), expected)
        # one quad per cell, wound to face +y
        self.assertEqual([list(p) for p in mesh.polygons], [[0, 3, 4, 1], [1, 4, 5, 2]])
        # the transform carries every point; a triangle mesh cuts each cell in two
        moved = e.Mesh(grey, True, u.Matrix4.translate(10.0, 0.0, -1.0))
        self.assertEqual(self.points(moved), [(x + 10.0, y, z - 1.0, w) for x, y, z, w in expected])
        self.assertEqual([list(p) for p in moved.polygons], [[0, 3, 4], [0, 4, 1], [1, 4, 5], [1, 5, 2]])
        self.assertEqual(self.points(e.Mesh(grey, u.Matrix4.scale(2.0, 3.0, 1.0)))[4], (2.0, round(3 * 204 / 255.0, 9), 1.0, 1.0))
        # a colour image gives its luma; a null map an empty mesh
        colour = r.TextureData(1, 1, 3, 3, r.PixelFormat.R8G8B8, bytes([255, 0, 0]))
        self.assertAlmostEqual(e.Mesh(colour).control_points[0].y, 0.299, places=6)
        self.assertEqual((e.Mesh(None).control_points.__len__(), e.Mesh(None).polygon_count), (0, 0))
        del grey, mesh, moved, colour

    @staticmethod
    def grey_png(width, depth, colour, rows):
        """A PNG of grey samples (colour 0, or 4 with alpha), the rows' samples of the given bit depth, unfiltered."""
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
        sample = ">H" if depth == 16 else ">B"
        raw = b"".join(b"\0" + b"".join(struct.pack(sample, v) for v in row) for row in rows)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), depth, colour, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

    def test_grey_pngs_give_their_grey_as_heights_exactly(self):
        r = orbyte.render
        rng = random.Random(11)
        # 16-bit samples that only the low byte tells apart, the ends, and a seeded few
        wide = [0, 1, 0xff, 0x100, 0x1234, 0x12ff, 0x7fff, 0x8000, 0xfffe, 0xffff] + [rng.randrange(65536) for _ in range(22)]
        cases = [
            # (label, bit depth, PNG colour, samples a pixel, grey levels, the picture's format)
            ("16-bit grey", 16, 0, 1, wide, r.PixelFormat.L16),
            ("16-bit grey with alpha", 16, 4, 2, wide, r.PixelFormat.SHORT_RGBA),
            ("8-bit grey", 8, 0, 1, list(range(256)), r.PixelFormat.L8),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for label, depth, colour, samples, levels, fmt in cases:
                width = 8
                top = (1 << depth) - 1
                rows = []
                for start in range(0, len(levels), width):
                    row = []
                    for level in levels[start:start + width]:
                        row += [level] + [rng.randrange(top + 1)] * (samples - 1)
                    rows.append(row)
                data = self.grey_png(width, depth, colour, rows)
                path = os.path.join(folder, "heights.png")
                with open(path, "wb") as stream:
                    stream.write(data)
                for how, picture in [("file", r.TextureData.from_file(path)), ("stream", r.TextureData.from_stream(io.BytesIO(data)))]:
                    with self.subTest(label, how=how):
                        self.assertEqual((picture.pixel_format, picture.width, picture.height), (fmt, width, len(rows)))
                        mesh = e.Mesh(picture)
                        # each height the sample over its largest value, as Python divides it: no
                        # bit of it lost, white exactly 1
                        expected = [(float(x), levels[z * width + x] / float(top), float(z)) for z in range(len(rows))
                                    for x in range(width)]
                        self.assertEqual([(p.x, p.y, p.z) for p in mesh.control_points], expected)
                        self.assertEqual(len({p.y for p in mesh.control_points}), len(set(levels)))
                        del mesh
                    del picture


V4 = [(0.0, 0.0, 1.0, 0.0), (1.0, 0.5, 0.25, 1.0)]


class VertexElements(support.HandleAccounting):
    """One table over the fifteen concrete elements: create, fill, read back, modes."""

    def rows(self):
        vectors = [u.Vector4(*v) for v in V4]

        def vector4(element):
            element.set_data(vectors)
            return [tuple(xyz(v)) + (v.w,) for v in element.data]

        def ints(element):
            element.set_data([3, 1, 4])
            element.data.append(1)
            return list(element.data)

        def doubles(element):
            element.set_data([0.5, 1.5])
            self.assertFalse(hasattr(element, "data"))
            target = type(element)()
            element.copy_to(target)  # payload copies can only be checked by value on the managed side
            return None

        def flags(element):
            element.set_data([True, False, True])  # a plain list, read during the call
            element.set_data((False,))
            return None

        def uv(element):
            element.add_data([u.Vector2(0.25, 0.75)])
            return [tuple(xyz(v)) + (v.w,) for v in element.data]

        def user(element):
            element.data = [1, "two", 3.5]
            return element.data

        T = e.VertexElementType
        return [
            (e.VertexElementBinormal, T.BINORMAL, vector4, [V4[0], V4[1]]),
            (e.VertexElementNormal, T.NORMAL, vector4, [V4[0], V4[1]]),
            (e.VertexElementSpecular, T.SPECULAR, vector4, [V4[0], V4[1]]),
            (e.VertexElementTangent, T.TANGENT, vector4, [V4[0], V4[1]]),
            (e.VertexElementVertexColor, T.VERTEX_COLOR, vector4, [V4[0], V4[1]]),
            (e.VertexElementUV, T.UV, uv, [(0.25, 0.75, 0.0, 1.0)]),
            (e.VertexElementPolygonGroup, T.POLYGON_GROUP, ints, [3, 1, 4, 1]),
            (e.VertexElementSmoothingGroup, T.SMOOTHING_GROUP, ints, [3, 1, 4, 1]),
            (e.VertexElementEdgeCrease, T.EDGE_CREASE, doubles, None),
            (e.VertexElementVertexCrease, T.VERTEX_CREASE, doubles, None),
            (e.VertexElementWeight, T.WEIGHT, doubles, None),
            (e.VertexElementHole, T.HOLE, flags, None),
            (e.VertexElementVisibility, T.VISIBILITY, flags, None),
            (e.VertexElementMaterial, T.MATERIAL, lambda element: None, None),
            (e.VertexElementUserData, T.USER_DATA, user, [1, "two", 3.5]),
        ]

    def test_each_concrete_element_fills_reads_back_and_clears(self):
        rows = self.rows()
        self.assertEqual(len(rows), 15)
        for type_, kind, fill, expected in rows:
            with self.subTest(type_.__name__):
                element = type_()
                self.assertIs(element.vertex_element_type, kind)
                self.assertEqual((element.mapping_mode, element.reference_mode),
                                 (e.MappingMode.CONTROL_POINT, e.ReferenceMode.DIRECT))
                element.mapping_mode = e.MappingMode.POLYGON_VERTEX
                element.reference_mode = e.ReferenceMode.INDEX_TO_DIRECT
                element.name = "layer"
                self.assertEqual(fill(element), expected)
                element.set_indices(data=[1, 0, 1])
                self.assertEqual(list(element.indices), [1, 0, 1])
                self.assertEqual((element.mapping_mode, element.reference_mode, element.name),
                                 (e.MappingMode.POLYGON_VERTEX, e.ReferenceMode.INDEX_TO_DIRECT, "layer"))
                element.clear()
                self.assertEqual(list(element.indices), [])
                if hasattr(element, "data"):
                    self.assertIn(element.data if kind is e.VertexElementType.USER_DATA else list(element.data), (None, []))
                with self.assertRaises(TypeError):
                    element.set_indices([1], [2])

    def test_geometry_creates_finds_and_adds_elements(self):
        mesh = e.Mesh()
        T = e.VertexElementType
        made = [mesh.create_element(kind) for kind in T]
        self.assertEqual([type(m) for m in made], [e.VertexElement] * 15)
        self.assertEqual([m.vertex_element_type for m in made], list(T))
        self.assertEqual(mesh.get_element(T.WEIGHT).vertex_element_type, T.WEIGHT)
        uv = mesh.create_element_uv(e.TextureMapping.BUMP, e.MappingMode.POLYGON, e.ReferenceMode.INDEX)
        self.assertEqual((type(uv), uv.mapping_mode), (e.VertexElementUV, e.MappingMode.POLYGON))
        self.assertEqual(mesh.get_vertex_element_of_uv(e.TextureMapping.BUMP).mapping_mode, e.MappingMode.POLYGON)
        self.assertIsNone(mesh.get_vertex_element_of_uv(e.TextureMapping.GLOW))
        self.assertIsNone(e.Mesh().get_element(T.NORMAL))
        normals = e.VertexElementNormal()
        mesh.add_element(normals)
        mesh.add_element(normals)
        self.assertEqual(len(mesh.vertex_elements), 17)
        with self.assertRaises(RuntimeError):
            mesh.add_element(None)

    def test_copy_to_replaces_the_target_payload(self):
        source, target = e.VertexElementNormal(), e.VertexElementTangent()
        source.set_data([u.Vector4(*V4[1])])
        source.set_indices([0, 0])
        target.set_data([u.Vector4(*V4[0])] * 3)
        source.copy_to(target)
        self.assertEqual(([xyz(v) for v in target.data], list(target.indices)), ([V4[1][:3]], [0, 0]))
        with self.assertRaises(RuntimeError):
            source.copy_to(None)

    def test_hole_and_visibility_read_their_flags_during_the_call(self):
        for type_ in (e.VertexElementHole, e.VertexElementVisibility):
            with self.subTest(type_.__name__):
                element = type_()
                # the items are read by the managed side: an int item fails there, not in the parse
                with self.assertRaises(RuntimeError) as caught:
                    element.set_data([True, 0])
                self.assertEqual(str(caught.exception),
                                 "Proxy error(Zorvik.Tesmar.Interop.PythonException): TypeError: can't build bool from 'int'")
                with self.assertRaises(TypeError) as caught:
                    element.set_data(5)
                self.assertEqual(str(caught.exception), "can't build Array value from 'int'")
                with self.assertRaises(RuntimeError) as caught:
                    element.set_data(None)
                self.assertIn("System.ArgumentNullException", str(caught.exception))
                del caught


class TriangleMeshes(support.HandleAccounting):
    def declaration(self):
        vd = u.VertexDeclaration()
        position = vd.add_field(u.VertexFieldDataType.F_VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
        weight = vd.add_field(u.VertexFieldDataType.DOUBLE, u.VertexFieldSemantic.WEIGHT, 0, None)
        return vd, position, weight

    def test_raw_data_round_trip_byte_by_byte(self):
        import struct
        vd, position, weight = self.declaration()
        values = [((0.1, 0.2, 0.3), 1.0 / 3), ((1.5, -2.0, 4.25), 2.5), ((7.0, 8.0, 9.0), -0.125)]
        raw = b"".join(struct.pack("<3fd", *(p + (w,))) for p, w in values)
        self.assertEqual(vd.size, 20)
        mesh = e.TriMesh.from_raw_data(vd, raw, [0, 1, 2, 2, 1, 0], False)
        self.assertEqual((mesh.vertices_count, mesh.indices_count, mesh.vertices_size_in_bytes), (3, 6, 60))
        self.assertEqual(mesh.vertices_to_array(), raw)
        for i, (p, w) in enumerate(values):
            self.assertEqual(mesh.read_float(i, position), struct.unpack("<f", struct.pack("<f", p[0]))[0])
            self.assertEqual(mesh.read_double(i, weight), w)
            self.assertEqual(xyz(mesh.read_vector3(i, position)), struct.unpack("<3f", struct.pack("<3f", *p)))
        sink = io.BytesIO()
        mesh.write_vertices_to(sink)
        self.assertEqual(sink.getvalue(), raw)
        sink = io.BytesIO()
        mesh.write_16b_indices_to(sink)
        self.assertEqual(sink.getvalue(), struct.pack("<6H", 0, 1, 2, 2, 1, 0))
        sink = io.BytesIO()
        mesh.write_32b_indices_to(sink)
        self.assertEqual(sink.getvalue(), struct.pack("<6i", 0, 1, 2, 2, 1, 0))
        self.assertEqual([v.read_double(weight) for v in mesh], [w for _, w in values])
        # equal vertices are kept once with the mapping
        doubled = e.TriMesh.from_raw_data(vd, raw + raw[:20], [0, 1, 3], True)
        self.assertEqual((doubled.vertices_count, doubled.unmerged_vertices_count), (3, 4))
        result = []
        doubled.indices_to_array(result)
        self.assertEqual(list(result[0]), [0, 1, 0])
        for bad in (raw[:-1], ):
            with self.assertRaises(RuntimeError):
                e.TriMesh.from_raw_data(vd, bad, [0, 1, 2], False)
        with self.assertRaises(RuntimeError):
            e.TriMesh.from_raw_data(vd, raw, [0, 1, 3], False)

    def test_seeded_meshes_round_trip_through_their_bytes(self):
        """Seeded random triangle meshes (positions shared, repeated at other points, zeros of
        either sign, far from the origin), with a normal element by control point, by corner or
        by polygon, or none: from_mesh gives one vertex to the corners whose position and normal
        are equal numbers (as Python compares them: zeros of either sign alike), in the order
        the corners first come, with the bytes of the first; the vertices and indices made again
        with from_raw_data are the same bytes, and merged by the mapping from a doubled buffer
        the same vertices again."""
        import random
        import struct
        rng = random.Random(79)
        M = e.MappingMode
        for trial in range(24):
            far = rng.choice([0.0, 1e7, -3e9])
            pool = [rng.choice([0.0, -0.0, 0.5, far + rng.randrange(4), rng.uniform(-1, 1)]) for _ in range(5)]
            count = rng.randrange(3, 40)
            points = [(rng.choice(pool), rng.choice(pool), rng.choice(pool)) for _ in range(count)]
            triangles = [[rng.randrange(count) for _ in range(3)] for _ in range(rng.randrange(1, 60))]
            mesh = e.Mesh("seeded")
            mesh.control_points.extend([u.Vector4(x, y, z, 1.0) for x, y, z in points])
            mesh.polygons.extend(triangles)
            mapping = rng.choice([None, M.CONTROL_POINT, M.POLYGON_VERTEX, M.POLYGON])
            items = {None: 0, M.CONTROL_POINT: count, M.POLYGON_VERTEX: 3 * len(triangles), M.POLYGON: len(triangles)}[mapping]
            normals = [(rng.choice([0.0, -0.0, 1.0]), rng.choice([0.0, 1.0]), 1.0) for _ in range(items)]
            if mapping is not None:
                element = mesh.create_element(e.VertexElementType.NORMAL, mapping, e.ReferenceMode.DIRECT)
                e.VertexElementNormal._cast_to(element).value.set_data([u.Vector4(x, y, z, 0.0) for x, y, z in normals])

            def normal_at(t, c):
                item = {M.CONTROL_POINT: triangles[t][c], M.POLYGON_VERTEX: 3 * t + c, M.POLYGON: t}[mapping]
                return normals[item]
            # the vertices as Python makes them: position (x, y, z, w), then the normal (x, y, z)
            expected, numbers, indices = [], {}, []
            for t, triangle in enumerate(triangles):
                for c, point in enumerate(triangle):
                    values = points[point] + (1.0,) + (normal_at(t, c) if mapping is not None else ())
                    if values not in numbers:
                        numbers[values] = len(expected)
                        expected.append(struct.pack("<%dd" % len(values), *values))
                    indices.append(numbers[values])
            with self.subTest(trial=trial, mapping=mapping):
                made = e.TriMesh.from_mesh(mesh, False)
                self.assertEqual(bytes(made.vertices_to_array()), b"".join(expected))
                sink = io.BytesIO()
                made.write_32b_indices_to(sink)
                self.assertEqual(sink.getvalue(), struct.pack("<%di" % len(indices), *indices))
                self.assertEqual((made.vertices_count, made.unmerged_vertices_count), (len(expected), len(indices)))
                again = e.TriMesh.from_raw_data(made.vertex_declaration, made.vertices_to_array(), indices, False)
                self.assertEqual(bytes(again.vertices_to_array()), b"".join(expected))
                sink = io.BytesIO()
                again.write_32b_indices_to(sink)
                self.assertEqual(sink.getvalue(), struct.pack("<%di" % len(indices), *indices))
                # each vertex given twice, the corners naming the second: merged back onto the first
                twice = e.TriMesh.from_raw_data(made.vertex_declaration, b"".join(expected) * 2,
                                                [i + len(expected) for i in indices], True)
                self.assertEqual(bytes(twice.vertices_to_array()), b"".join(expected))
                self.assertEqual(twice.unmerged_vertices_count, 2 * len(expected))
                sink = io.BytesIO()
                twice.write_32b_indices_to(sink)
                self.assertEqual(sink.getvalue(), struct.pack("<%di" % len(indices), *indices))
                del made, again, twice

    def test_from_mesh_and_vertex_by_vertex(self):
        quad = mesh_of(None, [(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 1, 2, 3)])
        tri = e.TriMesh.from_mesh(quad, False)
        self.assertEqual((tri.vertices_count, tri.indices_count, tri.unmerged_vertices_count), (4, 6, 6))
        position = tri.vertex_declaration[0]
        self.assertEqual([xyz(tri.read_vector4(i, position)) for i in range(4)],
                         [xyz(p) for p in quad.control_points])
        vd, copied_position, copied_weight = self.declaration()
        copy = e.TriMesh.copy_from(tri, vd)
        self.assertEqual(copy.vertices_size_in_bytes, 4 * 20)
        # fields found by semantic and index carry over (in single precision here); others are zero
        self.assertEqual([xyz(copy.read_vector3(i, copied_position)) for i in range(4)],
                         [xyz(p) for p in quad.control_points])
        self.assertEqual([copy.read_double(i, copied_weight) for i in range(4)], [0.0] * 4)
        self.assertEqual(copy.indices_count, 6)
        built = e.TriMesh("t", self.declaration()[0])
        vertex = built.begin_vertex()
        self.assertIs(type(vertex), u.Vertex)
        self.assertEqual(built.end_vertex(), 0)
        self.assertEqual(built.vertices_count, 1)
        with self.assertRaises(RuntimeError):
            built.end_vertex()
        built.load_vertices_from_bytes(bytes(40))
        self.assertEqual(built.vertices_count, 2)
        with self.assertRaises(RuntimeError):
            built.load_vertices_from_bytes(bytes(3))

    def test_boxes_renders_and_saves_like_the_mesh_it_holds(self):
        import struct
        r = orbyte.render
        vd, position, weight = self.declaration()
        given = [(0.5, -1.0, 0.25), (2.0, -1.0, -0.5), (2.0, 1.5, 0.0), (0.5, 1.0, 0.75)]
        raw = b"".join(struct.pack("<3fd", *(p + (1.0,))) for p in given)
        tri = e.TriMesh.from_raw_data(vd, raw, [0, 1, 2, 0, 2, 3], False)
        held = [struct.unpack("<3f", struct.pack("<3f", *p)) for p in given]
        box = tri.get_bounding_box()
        self.assertEqual((xyz(box.minimum), xyz(box.maximum)),
                         (tuple(min(c) for c in zip(*held)), tuple(max(c) for c in zip(*held))))
        self.assertEqual(e.TriMesh("t", u.VertexDeclaration()).get_bounding_box().extent, u.BoundingBoxExtent.NULL)
        mesh = mesh_of("same", held, [(0, 1, 2), (0, 2, 3)])

        def scene_of(entity):
            scene = orbyte.Scene()
            node = scene.root_node.create_child_node("n", entity)
            node.transform.euler_angles = u.Vector3(30.0, 0.0, 45.0)
            node.transform.translation = u.Vector3(0.0, 0.0, -1.0)
            camera = e.Camera("camera")
            camera.direction = u.Vector3(0.0, 0.0, -1.0)
            scene.root_node.create_child_node("camera", camera, None).transform.translation = u.Vector3(0.0, 0.0, 6.0)
            bitmap = r.TextureData(32, 24, r.PixelFormat.R8G8B8A8)
            scene.render(camera, bitmap, orbyte.ImageRenderOptions())
            stream = io.BytesIO()
            scene.save(stream, orbyte.FileFormat.WAVEFRONT_OBJ)
            rows = [line for line in stream.getvalue().decode().splitlines() if line[:2] in ("v ", "f ")]
            bounds = scene.root_node.get_bounding_box()
            return bytes(bitmap.data), rows, (xyz(bounds.minimum), xyz(bounds.maximum))

        as_triangles, as_mesh, empty = scene_of(tri), scene_of(mesh), scene_of(e.Mesh("none"))
        self.assertNotEqual(as_mesh[0], empty[0])
        self.assertEqual(len(as_mesh[1]), 4 + 2)
        self.assertEqual(as_triangles, as_mesh)
        # triangles with nothing to place them are refused, not drawn as nothing
        normals = u.VertexDeclaration()
        normals.add_field(u.VertexFieldDataType.F_VECTOR3, u.VertexFieldSemantic.NORMAL, 0, None)
        unplaced = e.TriMesh.from_raw_data(normals, bytes(36), [0, 1, 2], False)
        with self.assertRaises(RuntimeError) as caught:
            scene_of(unplaced)
        self.assertEqual(str(caught.exception), "Proxy error(System.InvalidOperationException): the triangle mesh '' "
                         "has triangles but no position field to place them")
        del tri, box, mesh, normals, unplaced


if __name__ == "__main__":
    unittest.main()
