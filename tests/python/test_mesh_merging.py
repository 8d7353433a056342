"""Meshes merged and carried through matrices, checked by value against Python's own arithmetic:
merging, the boolean rules, each entity merged as a save writes it, meshes carried through
matrices that mirror, bounding boxes, and the polygon tools (normals, UVs, splitting)."""
import math
import unittest

import support
from scene_files import (BOX_FACES, MIRRORING_CHAINS, area_vector, attributed, attributed_box, box_corner_normal,
                         box_corner_uv, box_point, carried, chained_scene, corner_items, dot, framed, linear_rows,
                         mesh_of, point, saved, signed_volume, turned_direction, turned_normal, volume_error, xyz)

orbyte = None
probe = None
e = u = None


def setUpModule():
    global orbyte, probe, e, u
    orbyte = support.joined()
    e, u = orbyte.entities, orbyte.utilities
    probe = support.Probe()


def box_mesh(lo, hi):
    """An axis-aligned box of six outward quads."""
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    corners = [(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0),
               (x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]
    faces = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (2, 3, 7, 6), (1, 2, 6, 5), (0, 4, 7, 3)]
    return mesh_of(None, corners, faces)


def matrix_rows(m):
    values = list(m.to_array())
    return [values[4 * r:4 * r + 4] for r in range(4)]


def transform_point(rows, p):
    """Row vector times the matrix, as the library composes its matrices."""
    return tuple(p[0] * rows[0][c] + p[1] * rows[1][c] + p[2] * rows[2][c] + rows[3][c] for c in range(3))


class MergingAndBooleans(support.HandleAccounting):
    def test_merged_meshes_sum_points_and_polygons_at_their_global_positions(self):
        scene = orbyte.Scene()
        a = mesh_of("a", [(0, 0), (1, 0), (0, 1)], [(0, 1, 2)])
        b = mesh_of("b", [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], [(0, 1, 2, 3)])
        parent = scene.root_node.create_child_node("parent")
        parent.transform.translation = u.Vector3(10.0, 0.0, 0.0)
        first = parent.create_child_node("first", a)
        first.transform.scaling = u.Vector3(2.0, 3.0, 1.0)
        second = parent.create_child_node("second", b)
        second.transform.euler_angles = u.Vector3(0.0, 0.0, 90.0)
        merged = e.PolygonModifier.merge_mesh(scene)
        self.assertEqual((len(merged.control_points), merged.polygon_count), (7, 2))
        self.assertEqual([list(p) for p in merged.polygons], [[0, 1, 2], [3, 4, 5, 6]])
        expected = []
        for node, mesh in ((first, a), (second, b)):
            rows = matrix_rows(node.evaluate_global_transform(True))
            expected += [transform_point(rows, xyz(p)) for p in mesh.control_points]
        for got, want in zip(merged.control_points, expected):
            for g, w in zip(xyz(got), want):
                self.assertAlmostEqual(g, w, places=12)
        # one node (with its descendants) and a list of nodes give the same
        self.assertEqual(len(e.PolygonModifier.merge_mesh(first).control_points), 3)
        self.assertEqual(e.PolygonModifier.merge_mesh([second, first]).polygon_count, 2)

    def test_merged_elements_join_and_normals_turn_with_their_node(self):
        meshes, nodes = [], []
        root = orbyte.Node("root")
        for k, angle in enumerate((0.0, math.pi / 2)):
            mesh = mesh_of(None, [(0, 0), (1, 0), (0, 1)], [(0, 1, 2)])
            normals = e.VertexElementNormal._cast_to(mesh.create_element(e.VertexElementType.NORMAL)).value
            normals.set_data([u.Vector4(1.0, 0.0, 0.0, 0.0)] * 3)
            node = root.create_child_node("n%d" % k, mesh)
            node.transform.euler_angles = u.Vector3(0.0, 0.0, angle)
            meshes.append(mesh)
            nodes.append(node)
        merged = e.PolygonModifier.merge_mesh(root)
        joined = e.VertexElementNormal._cast_to(merged.get_element(e.VertexElementType.NORMAL)).value
        expected = []
        for node in nodes:
            rows = matrix_rows(node.evaluate_global_transform(True))
            origin = transform_point(rows, (0.0, 0.0, 0.0))
            turned = [a - b for a, b in zip(transform_point(rows, (1.0, 0.0, 0.0)), origin)]
            expected += [tuple(turned)] * 3
        self.assertEqual(len(joined.data), 6)
        for got, want in zip(joined.data, expected):
            for g, w in zip(xyz(got), want):
                self.assertAlmostEqual(g, w, places=12)
        # a part without normals leaves the others' by corner; it has no corner to give one
        root.create_child_node("bare", mesh_of(None, [(5, 5)], []))
        by_corner = corner_items(e.PolygonModifier.merge_mesh(root), e.VertexElementType.NORMAL)
        self.assertEqual(len(by_corner), 2)
        for got, want in zip([n for row in by_corner for n in row], expected):
            for g, w in zip(got, want):
                self.assertAlmostEqual(g, w, places=12)
        source = e.VertexElementNormal._cast_to(meshes[1].vertex_elements[0]).value
        self.assertEqual([xyz(n) for n in source.data], [(1.0, 0.0, 0.0)] * 3)  # the sources keep theirs

    def test_boolean_rules_on_two_boxes(self):
        a = box_mesh((0, 0, 0), (2, 2, 2))
        b = box_mesh((1, -1, -1), (3, 3, 3))  # holds the faces of a at x = 2 and the centroids x >= 1

        def centroids(mesh):
            pts = list(mesh.control_points)
            return sorted(tuple(sum(c) / len(p) for c in zip(*(xyz(pts[i]) for i in p))) for p in mesh.polygons)

        everything = centroids(a)
        inside = [c for c in everything if 1 <= c[0] <= 3 and -1 <= c[1] <= 3 and -1 <= c[2] <= 3]
        outside = [c for c in everything if c not in inside]
        self.assertEqual((len(inside), len(outside)), (5, 1))
        self.assertEqual(centroids(e.Mesh.intersect(a, b)), inside)
        self.assertEqual(centroids(e.Mesh.difference(a, b)), outside)
        union = e.Mesh.union(a, b)
        self.assertEqual((len(union.control_points), union.polygon_count), (16, 12))
        self.assertEqual(centroids(union), sorted(everything + centroids(b)))
        # do_boolean places each mesh by its transform first; None leaves it where it is
        op = e.BooleanOperation
        self.assertEqual(centroids(e.Mesh.do_boolean(op.INTERSECT, a, None, b, None)), inside)
        moved = e.Mesh.do_boolean(op.SUB, a, u.Matrix4.translate(10.0, 0.0, 0.0), b, None)
        self.assertEqual(centroids(moved), [(c[0] + 10, c[1], c[2]) for c in everything])
        self.assertEqual(e.Mesh.do_boolean(op.ADD, a, None, b, u.Matrix4()).polygon_count, 12)
        self.assertEqual(len(list(a.control_points)), 8)  # the operands are unchanged
        with self.assertRaises(RuntimeError) as caught:
            e.Mesh.union(a, None)
        self.assertIn("System.ArgumentNullException", str(caught.exception))

    def test_manifold_means_no_edge_run_twice_the_same_way(self):
        self.assertTrue(box_mesh((0, 0, 0), (1, 1, 1)).is_manifold())
        self.assertTrue(mesh_of(None, [(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 1, 2), (0, 2, 3)]).is_manifold())
        self.assertFalse(mesh_of(None, [(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 1, 2), (0, 1, 3)]).is_manifold())


def scaled_and_moved(p, chain):
    """A point through a chain of (scale, move) pairs, from the entity's node up to the root's
    child: each node scales, then moves, as a node's transform without a turn does."""
    for scale, move in chain:
        p = tuple(x * s + m for x, s, m in zip(p, scale, move))
    return p


def mirrors(chain):
    sign = 1
    for scale, _ in chain:
        for s in scale:
            sign *= -1 if s < 0 else 1
    return sign < 0


def chain_node(scene, name, chain, entity):
    """The entity's node at the end of the chain, whose first pair is the node's own."""
    node = scene.root_node
    for depth, (scale, move) in enumerate(reversed(chain)):
        node = node.create_child_node(name if depth == len(chain) - 1 else "%s-%d" % (name, depth))
        node.transform.set_scale(*(float(x) for x in scale))
        node.transform.set_translation(*(float(x) for x in move))
    node.add_entity(entity)
    return node


class MergedAsSaved(support.HandleAccounting):
    """merge_mesh takes each entity as a save writes it: a mesh as it is, a primitive, solid or
    boolean as the mesh it tessellates into, the points of a point cloud without faces, all in
    world space, a mirroring node's polygons rewound; checked against each entity's own mesh
    placed in Python's arithmetic, polygon by polygon, and against the save of the scene."""

    def rows(self):
        p, B = orbyte.profiles, e.BooleanOperation
        cloud = e.PointCloud("scan")
        for q in [(0, 0, 0), (1, 2, 3), (-1, 0.5, 2)]:
            cloud.control_points.append(point(*q))
        # (node name, entity, chain of (scale, move) from its node up)
        return [
            ("box", e.Box(), [((1, 1, 1), (0, 0, 0))]),
            ("bar", e.LinearExtrusion(p.RectangleShape(2.0, 1.0), 1.0), [((1, 1, 1), (0, 0, 0))]),
            ("ball", e.Sphere(1.0, 8, 4), [((2, 0.5, 1), (3, -1, 0.25)), ((1, 1, 1), (0, 10, 0))]),
            ("mirrored plane", e.Plane("p", 2.0, 3.0, 2, 3), [((-1, 1, 1), (1, 0, 0))]),
            ("mirrored in the parent", e.Cylinder(0.5, 1.5), [((1, 2, 1), (0, 0, -4)), ((1, 1, -0.5), (0, 2, 0))]),
            ("torus", e.Torus("t", 2.0, 0.5, 10, 12, 4.0), [((0.25, 0.25, 0.25), (5, 5, 5))]),
            ("boolean", e.BooleanOperator(B.SUB, e.Box(2.0, 2.0, 2.0), e.Sphere(0.5, 8, 4)), [((1, 1, 3), (-2, 0, 0))]),
            ("mesh", mesh_of("m", [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)], [(0, 1, 2, 3)]),
             [((-2, 1, 1), (0, 0, 1))]),
            ("scan", cloud, [((1, -1, 1), (0, 0, 7))]),
        ]

    def test_every_geometry_merges_as_the_mesh_its_save_writes_in_world_space(self):
        rows = self.rows()
        scene = orbyte.Scene()
        for name, entity, chain in rows:
            chain_node(scene, name, chain, entity)
        mine = rows[-2][1]
        kept = ([xyz(q) for q in mine.control_points], [list(q) for q in mine.polygons])
        merged = e.PolygonModifier.merge_mesh(scene)
        points = [xyz(q) for q in merged.control_points]
        polygons = [list(q) for q in merged.polygons]
        first_point = first_polygon = 0
        for name, entity, chain in rows:
            with self.subTest(name):
                if isinstance(entity, e.PointCloud):
                    own, faces = [xyz(q) for q in entity.control_points], []
                else:
                    mesh = entity.to_mesh()
                    own, faces = [xyz(q) for q in mesh.control_points], [list(q) for q in mesh.polygons]
                    self.assertGreater(len(faces), 0)
                want = [scaled_and_moved(q, chain) for q in own]
                reach = max(1.0, max(abs(x) for q in want for x in q))
                got = points[first_point:first_point + len(own)]
                self.assertEqual(len(got), len(want))
                for g, w in zip(got, want):
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(g, w)), 1e-12 * reach, (g, w))
                # each polygon on its own corners, wound to face as the placed entity does
                for f, face in enumerate(faces):
                    if mirrors(chain):
                        face = face[:1] + face[:0:-1]
                    polygon = polygons[first_polygon + f]
                    self.assertEqual(polygon, [first_point + i for i in face])
                    vector, wanted = area_vector([points[i] for i in polygon]), area_vector([want[i] for i in face])
                    self.assertGreater(dot(wanted, wanted), 0)
                    self.assertLessEqual(max(abs(a - b) for a, b in zip(vector, wanted)), 1e-12 * reach * reach)
                first_point += len(own)
                first_polygon += len(faces)
        self.assertEqual((len(points), len(polygons)), (first_point, first_polygon))
        # the scene's own mesh is left where it was
        self.assertEqual(([xyz(q) for q in mine.control_points], [list(q) for q in mine.polygons]), kept)
        # a PLY merges the scene's geometry as well: the merge, saved, is that file byte for byte
        alone = orbyte.Scene()
        alone.root_node.create_child_node(rows[0][0], merged)
        for how in (orbyte.FileFormat.PLY, orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY)):
            with self.subTest(how=str(how)):
                self.assertEqual(saved(alone, how), saved(scene, how))
        del scene, alone, merged, mine, rows

    def test_uvs_and_normals_some_meshes_carry_are_kept_by_corner(self):
        M, R, T = e.MappingMode, e.ReferenceMode, e.VertexElementType
        quad = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        # a quad with UVs by corner and normals by point, under a mirror
        a = attributed(mesh_of("a", quad, [(0, 1, 2, 3)]), M.POLYGON_VERTEX, R.DIRECT,
                       uvs=[(0.125 * k, 1 - 0.125 * k) for k in range(4)])
        attributed(a, M.CONTROL_POINT, R.DIRECT, normals=[(0.6, 0.0, 0.8), (0.0, 0.6, 0.8), (0.0, 0.0, 1.0), (0.8, 0.0, 0.6)])
        e.VertexElementTangent._cast_to(a.create_element(T.TANGENT, M.CONTROL_POINT, R.DIRECT)).value.set_data(
            [u.Vector4(1.0, 0.0, 0.0, 1.0)] * 4)
        # a triangle with UVs through indices, and one with a normal for its polygon
        c = attributed(mesh_of("c", quad[:3], [(0, 1, 2)]), M.POLYGON_VERTEX, R.INDEX_TO_DIRECT,
                       uvs=[(0.5, 0.25), (0.75, 0.5), (0.25, 0.75)], indices=[2, 0, 1])
        d = attributed(mesh_of("d", quad[1:], [(0, 1, 2)]), M.POLYGON, R.DIRECT, normals=[(0.0, 0.0, -1.0)])
        parts = [("a", a, [((-1, 1, 1), (3, 0, 0))]), ("box", e.Box(), [((1, 1, 1), (0, 0, 0))]),
                 ("c", c, [((1, 1, 1), (0, 5, 0))]), ("d", d, [((2, 2, 2), (0, 0, 0))])]
        scene = orbyte.Scene()
        want_uvs, want_normals = [], []
        for name, entity, chain in parts:
            chain_node(scene, name, chain, entity)
            mesh = entity.to_mesh()
            rows = [[float(chain[0][0][r]) if r == k else 0.0 for k in range(3)] for r in range(3)]
            uvs, normals = corner_items(mesh, T.UV), corner_items(mesh, T.NORMAL)
            for f, polygon in enumerate(mesh.polygons):
                order = list(range(len(polygon)))
                if mirrors(chain):
                    order = order[:1] + order[:0:-1]
                want_uvs += [uvs[f][k] if uvs else (0.0, 0.0) for k in order]
                want_normals += [turned_normal(normals[f][k], rows) if normals else (0.0, 0.0, 0.0) for k in order]
        merged = e.PolygonModifier.merge_mesh(scene)
        for kind, want in ((T.UV, want_uvs), (T.NORMAL, want_normals)):
            with self.subTest(kind=kind.name):
                element = merged.get_element(kind)
                self.assertEqual((element.mapping_mode, element.reference_mode), (M.POLYGON_VERTEX, R.DIRECT))
                got = [item for row in corner_items(merged, kind) for item in row]
                self.assertEqual(len(got), len(want))
                for g, w in zip(got, want):
                    self.assertLessEqual(max(abs(x - y) for x, y in zip(g, w)), 1e-15, (g, w))
        # an element only some parts have that a save does not write is left out
        self.assertIsNone(merged.get_element(T.TANGENT))
        self.assertEqual([v.vertex_element_type for v in merged.vertex_elements], [T.UV, T.NORMAL])
        # the corners of the parts without them hold zeros, as the scene's PLY writes them
        alone = orbyte.Scene()
        alone.root_node.create_child_node("a", merged)
        for how in (orbyte.FileFormat.PLY, orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY)):
            with self.subTest(how=str(how)):
                self.assertEqual(saved(alone, how), saved(scene, how))
        del scene, alone, merged, a, c, d, parts


class MatricesThatMirror(support.HandleAccounting):
    """merge_mesh, apply_transform and scale carry a closed box wound outward through a matrix.
    One that mirrors (a negative determinant) reverses each polygon's corners, the first staying
    first, with the items of the elements mapped by polygon vertex, so that the box stays wound
    outward: its signed volume is the box's times |det|, each corner keeps its point, UV and
    normal, and each normal (turned by the cofactor matrix, normalised) lies on the side its
    face's winding gives. Checked in Python's arithmetic for a direct and an indexed box."""

    CASES = MIRRORING_CHAINS

    def carried_boxes(self, chain, reference):
        """(way, the box it gives) for every way of carrying the box through the chain's matrix,
        and that matrix."""
        scene, node = chained_scene(chain, attributed_box(reference))
        matrix = node.evaluate_global_transform(True)
        top = scene.root_node.child_nodes[0]
        pm = e.PolygonModifier
        found = [("merge_mesh(scene)", pm.merge_mesh(scene)), ("merge_mesh(node)", pm.merge_mesh(top)),
                 ("merge_mesh([node])", pm.merge_mesh([top]))]
        box = attributed_box(reference)
        pm.apply_transform(orbyte.Node("bare", box), matrix)
        found.append(("apply_transform", box))
        if len(chain) == 1 and set(chain[0]) == {"scale"}:
            box = attributed_box(reference)
            pm.scale(orbyte.Node("bare", box), u.Vector3(*(float(x) for x in chain[0]["scale"])))
            found.append(("scale", box))
        return found, matrix

    def check_box(self, box, matrix, mirrored):
        rows = linear_rows(matrix)
        points = [xyz(p) for p in box.control_points]
        wanted = [carried(box_point(i), matrix) for i in range(len(points))]
        reach = max(abs(x) for w in wanted for x in w)
        for i, p in enumerate(points):
            for g, w in zip(p, wanted[i]):
                self.assertLessEqual(abs(g - w), 1e-12 * reach, (i, p))
        in_frame = framed(points)
        uvs, normals = corner_items(box, e.VertexElementType.UV), corner_items(box, e.VertexElementType.NORMAL)
        self.assertEqual(len(box.polygons), len(BOX_FACES))
        for f, polygon in enumerate(box.polygons):
            order = BOX_FACES[f][0]
            if mirrored:
                order = order[:1] + order[:0:-1]
            self.assertEqual(list(polygon), order)
            self.assertEqual(uvs[f], [box_corner_uv(f, i) for i in order])
            winding = area_vector([in_frame[i] for i in order])
            for normal, i in zip(normals[f], order):
                want = turned_normal(box_corner_normal(f, i), rows)
                for g, w in zip(normal, want):
                    self.assertLessEqual(abs(g - w), 1e-12, (normal, want))
                if dot(winding, winding) > 1e-12:
                    self.assertGreater(dot(normal, winding), 0, (normal, winding))
        return [[points[i] for i in polygon] for polygon in box.polygons]

    def test_a_closed_box_stays_wound_outward_with_its_corners_items(self):
        R = e.ReferenceMode
        for label, chain, det in self.CASES:
            for reference in (R.DIRECT, R.INDEX_TO_DIRECT):
                found, matrix = self.carried_boxes(chain, reference)
                for way, box in found:
                    with self.subTest(label, way=way, reference=str(reference)):
                        self.assertLessEqual(volume_error(self.check_box(box, matrix, det < 0), det), 1e-9)
                del found, matrix

    def test_tangents_and_binormals_move_with_the_matrix_itself(self):
        # they lie in the surface: a tangent (1, 1, 0) scaled by (2, 1, 1) runs along the edge
        # it followed, (2, 1, 0), not along the cofactor's (1, 2, 0); a mirror does not negate it
        given = [(1.0, 1.0, 0.0, 0.5), (0.0, 1.0, 0.0, 0.0), (1.0, 0.0, 1.0, 0.0), (0.3, -0.2, 0.9, 1.0)]
        T = e.VertexElementType
        cases = [("scale (2, 1, 1)", [dict(scale=(2, 1, 1))]), ("mirror (-1, 2, 1)", [dict(scale=(-1, 2, 1))]),
                 ("mirrored and turned", [dict(scale=(1, -0.5, 3), turn=(30, 45, -60), move=(-1, 2, 0.5))])]
        for label, chain in cases:
            mesh = mesh_of(None, [(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 1, 2, 3)])
            for kind, element in ((T.TANGENT, e.VertexElementTangent), (T.BINORMAL, e.VertexElementBinormal)):
                element._cast_to(mesh.create_element(kind)).value.set_data([u.Vector4(*t) for t in given])
            scene, node = chained_scene(chain, mesh)
            rows = linear_rows(node.evaluate_global_transform(True))
            merged = e.PolygonModifier.merge_mesh(scene)
            for kind, element in ((T.TANGENT, e.VertexElementTangent), (T.BINORMAL, e.VertexElementBinormal)):
                with self.subTest(label, kind=kind.name):
                    got = [(d.x, d.y, d.z, d.w) for d in element._cast_to(merged.get_element(kind)).value.data]
                    want = [turned_direction(t[:3], rows) + t[3:] for t in given]
                    for g, w in zip(got, want):
                        self.assertTrue(all(abs(a - b) <= 1e-12 for a, b in zip(g, w)), (g, w))
            if chain[0].keys() == {"scale"}:
                with self.subTest(label, way="scale"):
                    e.PolygonModifier.scale(orbyte.Node("bare", mesh), u.Vector3(*(float(x) for x in chain[0]["scale"])))
                    got = [(d.x, d.y, d.z) for d in e.VertexElementTangent._cast_to(mesh.get_element(T.TANGENT)).value.data]
                    self.assertTrue(all(abs(a - b) <= 1e-12 for g, t in zip(got, given)
                                        for a, b in zip(g, turned_direction(t[:3], rows))), got)
            del mesh, scene, node, merged
        self.assertEqual(turned_direction((1.0, 1.0, 0.0), [[2, 0, 0], [0, 1, 0], [0, 0, 1]]),
                         (2 / math.sqrt(5), 1 / math.sqrt(5), 0.0))

    def test_a_polygon_past_the_end_of_a_short_element_keeps_its_items(self):
        # 8 UV items for a quad and a pentagon: the quad's are reversed with its corners, the
        # pentagon, one item short, keeps all four of its items where they were
        uvs = [(k / 8.0, 1 - k / 8.0) for k in range(8)]
        R = e.ReferenceMode
        for reference, indices in ((R.DIRECT, None), (R.INDEX_TO_DIRECT, range(7, -1, -1))):
            with self.subTest(reference=reference.name):
                mesh = mesh_of(None, [(0, 0), (1, 0), (1, 1), (0, 1), (2, 0), (3, 0), (3, 1), (2.5, 2), (2, 1)],
                               [(0, 1, 2, 3), (4, 5, 6, 7, 8)])
                given = uvs if indices is None else uvs[::-1]
                attributed(mesh, e.MappingMode.POLYGON_VERTEX, reference, uvs=given, indices=indices)
                e.PolygonModifier.scale(orbyte.Node("bare", mesh), u.Vector3(-1.0, 1.0, 1.0))
                self.assertEqual([list(p) for p in mesh.polygons], [[0, 3, 2, 1], [4, 8, 7, 6, 5]])
                uv = mesh.get_element(e.VertexElementType.UV)
                values = e.VertexElementUV._cast_to(uv).value
                data = [(v.x, v.y) for v in values.data]
                per_corner = data if indices is None else [data[i] for i in values.indices]
                self.assertEqual(per_corner, [uvs[i] for i in (0, 3, 2, 1, 4, 5, 6, 7)])
                del mesh, uv, values

    def test_a_flattening_scale_turns_normals_without_an_inverse(self):
        # a zero scale has no inverse: the box comes out flat, wound as it was, with the normals
        # the cofactor matrix gives (a flattened one kept), all of them finite
        for reference in (e.ReferenceMode.DIRECT, e.ReferenceMode.INDEX_TO_DIRECT):
            found, matrix = self.carried_boxes([dict(scale=(1, 1, 0), turn=(0, 0, 30))], reference)
            for way, box in found:
                with self.subTest(way=way, reference=str(reference)):
                    polygons = self.check_box(box, matrix, False)
                    self.assertLessEqual(abs(signed_volume(polygons)), 1e-12)
                    normals = corner_items(box, e.VertexElementType.NORMAL)
                    self.assertTrue(all(math.isfinite(x) for row in normals for n in row for x in n))
            del found, matrix


class BoundingBoxes(support.HandleAccounting):
    def test_geometry_box_comes_from_the_control_points(self):
        mesh = mesh_of(None, [(1, -2, 3), (-4, 5, 0.5), (0, 0, -6)], [(0, 1, 2)])
        box = mesh.get_bounding_box()
        self.assertEqual((xyz(box.minimum), xyz(box.maximum)), ((-4.0, -2.0, -6.0), (1.0, 5.0, 3.0)))
        self.assertEqual(box.extent, u.BoundingBoxExtent.FINITE)
        self.assertEqual(e.Mesh().get_bounding_box().extent, u.BoundingBoxExtent.NULL)
        self.assertEqual(xyz(u.BoundingBox.from_geometry(mesh).maximum), (1.0, 5.0, 3.0))

    def test_node_box_applies_the_global_transform(self):
        points = [(1, -2, 3), (-4, 5, 0.5), (0, 0, -6), (2, 2, 2)]
        mesh = mesh_of(None, points, [(0, 1, 2, 3)])
        parent = orbyte.Node("parent")
        parent.transform.translation = u.Vector3(1.0, 2.0, 3.0)
        parent.transform.scaling = u.Vector3(2.0, 0.5, 1.0)
        child = parent.create_child_node("child", mesh)
        child.transform.euler_angles = u.Vector3(0.0, 0.0, 90.0)
        child.transform.translation = u.Vector3(-1.0, 0.0, 0.0)
        rows = matrix_rows(child.evaluate_global_transform(True))
        placed = [transform_point(rows, p) for p in points]
        box = parent.get_bounding_box()
        for got, want in ((xyz(box.minimum), [min(c) for c in zip(*placed)]),
                          (xyz(box.maximum), [max(c) for c in zip(*placed)])):
            for g, w in zip(got, want):
                self.assertAlmostEqual(g, w, places=9)


class PolygonTools(support.HandleAccounting):
    def test_polygon_builder_adds_polygons_vertex_by_vertex(self):
        mesh = e.Mesh()
        builder = e.PolygonBuilder(mesh)
        for polygon in ([0, 1, 2], [3, 2, 1, 0]):
            builder.begin()
            for index in polygon:
                builder.add_vertex(index)
            builder.end()
        self.assertEqual([list(p) for p in mesh], [[0, 1, 2], [3, 2, 1, 0]])
        for misuse, text in [(builder.end, "no polygon is begun"), (lambda: builder.add_vertex(1), "no polygon is begun")]:
            with self.assertRaises(RuntimeError) as caught:
                misuse()
            self.assertIn(text, str(caught.exception))
        builder.begin()
        with self.assertRaises(RuntimeError):
            builder.begin()
        builder.add_vertex(0)
        with self.assertRaises(RuntimeError) as caught:
            builder.end()
        self.assertIn("at least 3 vertices", str(caught.exception))
        self.assertEqual(mesh.polygon_count, 2)
        with self.assertRaises(RuntimeError):
            e.PolygonBuilder(None)

    def test_generated_normals_and_uvs(self):
        mesh = box_mesh((0, 0, 0), (2, 4, 8))
        normals = e.PolygonModifier.generate_normal(mesh)
        self.assertEqual(normals.mapping_mode, e.MappingMode.CONTROL_POINT)
        for n, p in zip(normals.data, mesh.control_points):
            # each corner's three faces, weighted by area: 4 x 8 across x, 2 x 8 across y, 2 x 4 across z
            sums = [area * (1 if c > m else -1) for c, m, area in zip(xyz(p), (1, 2, 4), (32, 16, 8))]
            length = math.sqrt(sum(c * c for c in sums))
            want = tuple(c / length for c in sums)
            for g, w in zip(xyz(n), want):
                self.assertAlmostEqual(g, w, places=12)
        uv = e.PolygonModifier.generate_uv(mesh)
        self.assertEqual((uv.mapping_mode, len(uv.data)), (e.MappingMode.POLYGON_VERTEX, 24))
        # the first face lies in z = 0: its corners take x and y scaled to the box
        pts = list(mesh.control_points)
        first = list(mesh.polygons[0])
        self.assertEqual([(c.x, c.y) for c in list(uv.data)[:4]], [(pts[i].x / 2, pts[i].y / 4) for i in first])
        self.assertTrue(all(0.0 <= c.x <= 1.0 and 0.0 <= c.y <= 1.0 for c in uv.data))
        self.assertEqual(len(mesh.vertex_elements), 0)  # neither is added to the mesh
        self.assertEqual(len(e.PolygonModifier.generate_uv(mesh, normals).data), 24)

    def test_tangents_and_binormals_follow_u_and_v(self):
        mesh = mesh_of(None, [(0, 0), (1, 0), (1, 1), (0, 1)], [(0, 1, 2, 3)])
        e.PolygonModifier.build_tangent_binormal(mesh)
        kinds = [el.vertex_element_type for el in mesh.vertex_elements]
        T = e.VertexElementType
        self.assertEqual(kinds, [T.NORMAL, T.UV, T.TANGENT, T.BINORMAL])
        tangent = e.VertexElementTangent._cast_to(mesh.get_element(T.TANGENT)).value
        binormal = e.VertexElementBinormal._cast_to(mesh.get_element(T.BINORMAL)).value
        self.assertEqual([xyz(t) for t in tangent.data], [(1.0, 0.0, 0.0)] * 4)
        self.assertEqual([xyz(b) for b in binormal.data], [(0.0, 1.0, 0.0)] * 4)
        e.PolygonModifier.build_tangent_binormal(mesh)  # replaces, never doubles
        self.assertEqual(len(mesh.vertex_elements), 4)

    def test_scale_and_apply_transform_move_the_control_points(self):
        scene = orbyte.Scene()
        mesh = mesh_of(None, [(1, 2, 3)], [])
        node = scene.root_node.create_child_node("n", mesh)
        node.transform.translation = u.Vector3(1.0, 1.0, 1.0)
        self.assertIs(type(e.PolygonModifier.scale(scene, u.Vector3(2.0, 3.0, 4.0))), orbyte.Scene)
        self.assertEqual(xyz(mesh.control_points[0]), (2.0, 6.0, 12.0))
        self.assertEqual(xyz(node.transform.translation), (2.0, 3.0, 4.0))
        e.PolygonModifier.apply_transform(node, u.Matrix4.translate(0.5, 0.0, -2.0))
        self.assertEqual(xyz(mesh.control_points[0]), (2.5, 6.0, 10.0))
        self.assertEqual(mesh.control_points[0].w, 1.0)

    def test_split_mesh_follows_its_policy(self):
        mesh = mesh_of(None, [(0, 0), (1, 0), (1, 1), (0, 1), (2, 0), (2, 1)], [(0, 1, 2, 3), (1, 4, 5, 2), (0, 1, 3)])
        material = mesh.create_element(e.VertexElementType.MATERIAL, e.MappingMode.POLYGON, e.ReferenceMode.INDEX)
        material.set_indices([1, 0, 1])
        policy = e.SplitMeshPolicy
        cloned = e.PolygonModifier.split_mesh(mesh, policy.CLONE_DATA)
        self.assertEqual([[list(p) for p in part.polygons] for part in cloned], [[[1, 4, 5, 2]], [[0, 1, 2, 3], [0, 1, 3]]])
        self.assertEqual([len(part.control_points) for part in cloned], [6, 6])
        compact = e.PolygonModifier.split_mesh(mesh, policy.COMPACT_DATA)
        self.assertEqual([[list(p) for p in part.polygons] for part in compact], [[[0, 1, 2, 3]], [[0, 1, 2, 3], [0, 1, 3]]])
        self.assertEqual([xyz(p) for p in compact[0].control_points],
                         [xyz(point(*q)) for q in [(1, 0), (2, 0), (2, 1), (1, 1)]])
        self.assertEqual([list(part.get_element(e.VertexElementType.MATERIAL).indices) for part in compact], [[0], [1, 1]])
        # a node's meshes: parts in new child nodes, the old mesh removed on request
        node = orbyte.Node("n", mesh)
        e.PolygonModifier.split_mesh(node, policy.COMPACT_DATA, True, True)
        self.assertEqual((len(node.entities), [c.name for c in node.child_nodes]), (0, ["mesh_0", "mesh_1"]))
        scene = orbyte.Scene(mesh)
        e.PolygonModifier.split_mesh(scene, policy.CLONE_DATA, False)
        self.assertEqual(len(scene.root_node.entities), 3)

    def test_point_cloud_keeps_points_and_samples_edges(self):
        mesh = mesh_of(None, [(0, 0), (3, 0), (0, 3)], [(0, 1, 2)])
        cloud = e.PointCloud.from_geometry(mesh)
        self.assertIs(type(cloud), e.PointCloud)
        self.assertEqual([xyz(p) for p in cloud.control_points], [xyz(p) for p in mesh.control_points])
        dense = e.PointCloud.from_geometry(mesh, 3)
        self.assertEqual(len(dense.control_points), 3 + 3 * 2)
        self.assertEqual(xyz(dense.control_points[3]), (1.0, 0.0, 0.0))
        self.assertEqual(str(cloud.get_entity_renderer_key()), "PointCloud")
        with self.assertRaises(RuntimeError):
            e.PointCloud.from_geometry(mesh, 0)


if __name__ == "__main__":
    unittest.main()
