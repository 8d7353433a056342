"""What a mesh's UV and normal elements become in a saved OBJ, in every mapping and reference
mode: each polygon corner's texture coordinate and normal, read back from the file's `vt`, `vn`
and `f v/vt/vn` lines and checked against Python's own arithmetic (normals turned by the
transpose of the inverse of the node's matrix, then normalised), and read back through the
elements of the mesh the file opens as."""
import math
import os
import tempfile
import unittest

from scene_files import attributed, corner_items, mesh_of

orbyte = None
e = u = None

# two quads over six points, sharing the edge 1-4
POINTS = [(0, 0, 0), (1, 0, 0), (2, 0, 0), (0, 1, 0), (1, 1, 0), (2, 1, 0)]
POLYGONS = [(0, 1, 4, 3), (1, 2, 5, 4)]


def setUpModule():
    global orbyte, e, u
    import zorvik.orbyte as orbyte_module

    orbyte = orbyte_module
    e, u = orbyte.entities, orbyte.utilities


def planned_items(mapping, reference, payload):
    """What an element of the modes is given and what each corner gets from it, worked out
    from the modes alone: (the number of items, the indices or None, each corner's payload
    item). A mode that goes through an index list is given the items in reverse order."""
    corners = [(p, k, point) for p, polygon in enumerate(POLYGONS) for k, point in enumerate(polygon)]
    if mapping == "CONTROL_POINT":
        items = [point for _, _, point in corners]
        count = len(POINTS)
    elif mapping == "POLYGON_VERTEX":
        items = list(range(len(corners)))
        count = len(corners)
    elif mapping == "POLYGON":
        items = [p for p, _, _ in corners]
        count = len(POLYGONS)
    else:
        items = [0] * len(corners)
        count = 1
    if reference == "DIRECT":
        return count, None, [payload(i) for i in items]
    indices = list(reversed(range(count)))
    return count, indices, [payload(indices[i]) for i in items]


def flat(rows):
    return [item for row in rows for item in row]


def uv_of(i):
    return (0.125 * i, 1.0 - 0.25 * i)


def normal_of(i):
    n = (math.cos(i), math.sin(i), 0.5 + i)
    length = math.sqrt(sum(c * c for c in n))
    return tuple(c / length for c in n)


def turned(normal, matrix):
    """n * inverse(M)^T for a row-vector matrix M, by cofactors, normalised."""
    m = [[matrix[r][c] for c in range(3)] for r in range(3)]
    det = (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
           + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))
    cof = [[(m[(r + 1) % 3][(c + 1) % 3] * m[(r + 2) % 3][(c + 2) % 3]
             - m[(r + 1) % 3][(c + 2) % 3] * m[(r + 2) % 3][(c + 1) % 3]) for c in range(3)] for r in range(3)]
    # inverse = adjugate / det, adjugate = cofactor transposed; inverse^T = cofactor / det
    out = [sum(normal[i] * cof[i][j] for i in range(3)) / det for j in range(3)]
    length = math.sqrt(sum(c * c for c in out))
    return tuple(c / length for c in out)


def read_obj(path):
    vt, vn, corners = [], [], []
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "vt":
                vt.append(tuple(float(w) for w in words[1:3]))
            elif words[0] == "vn":
                vn.append(tuple(float(w) for w in words[1:4]))
            elif words[0] == "f":
                for corner in words[1:]:
                    fields = corner.split("/")
                    corners.append((int(fields[1]) if len(fields) > 1 and fields[1] else None,
                                    int(fields[2]) if len(fields) > 2 and fields[2] else None))
    uvs = [vt[t - 1] if t else None for t, _ in corners]
    normals = [vn[n - 1] if n else None for _, n in corners]
    return uvs, normals


class CornerAttributesInObj(unittest.TestCase):
    MODES = [
        ("CONTROL_POINT", "DIRECT"), ("CONTROL_POINT", "INDEX_TO_DIRECT"), ("CONTROL_POINT", "INDEX"),
        ("POLYGON_VERTEX", "DIRECT"), ("POLYGON_VERTEX", "INDEX_TO_DIRECT"),
        ("POLYGON", "DIRECT"), ("POLYGON", "INDEX_TO_DIRECT"), ("ALL_SAME", "DIRECT"),
    ]

    def save(self, mesh, node_setup=None):
        scene = orbyte.Scene()
        node = scene.root_node.create_child_node("panel", mesh)
        if node_setup:
            node_setup(node)
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "panel.obj")
        scene.save(path, orbyte.FileFormat.WAVEFRONT_OBJ)
        return path, node

    def opened_mesh(self, path):
        """The mesh of the one part a scene opened from the file holds."""
        scene = orbyte.Scene()
        scene.open(path)
        parts = list(scene.root_node.child_nodes)
        self.assertEqual(len(parts), 1)
        return e.Mesh._cast_to(parts[0].entity).value

    def mesh(self, mapping, reference, with_uv=True, with_normal=True):
        count, indices, _ = planned_items(mapping, reference, uv_of)
        uvs = [uv_of(i) for i in range(count)] if with_uv else None
        normals = [normal_of(i) for i in range(count)] if with_normal else None
        return attributed(mesh_of("panel", POINTS, POLYGONS), getattr(e.MappingMode, mapping),
                          getattr(e.ReferenceMode, reference), uvs=uvs, normals=normals, indices=indices)

    def test_every_mode_gives_each_corner_its_item(self):
        for mapping, reference in self.MODES:
            with self.subTest(mapping=mapping, reference=reference):
                mesh = self.mesh(mapping, reference)
                path, _ = self.save(mesh)
                uvs, normals = read_obj(path)
                _, _, want_uv = planned_items(mapping, reference, uv_of)
                _, _, want_normal = planned_items(mapping, reference, normal_of)
                self.assertEqual(len(uvs), len(want_uv))
                for got, want in zip(uvs, want_uv):
                    self.assertEqual(got, want)
                for got, want in zip(normals, want_normal):
                    for g, w in zip(got, want):
                        self.assertAlmostEqual(g, w, places=12)
                # the file opened again gives the corners of its mesh the same items through its elements
                opened = self.opened_mesh(path)
                self.assertEqual(flat(corner_items(opened, e.VertexElementType.UV)), want_uv)
                normals_back = flat(corner_items(opened, e.VertexElementType.NORMAL))
                self.assertEqual(len(normals_back), len(want_normal))
                for got, want in zip(normals_back, want_normal):
                    for g, w in zip(got, want):
                        self.assertAlmostEqual(g, w, places=12)

    def test_normals_turn_with_the_node(self):
        def place(node):
            node.transform.set_translation(3.0, -1.0, 2.0)
            node.transform.set_scale(2.0, 0.5, 1.0)
            node.transform.set_euler_angles(30.0, 45.0, -60.0)
        path, node = self.save(self.mesh("POLYGON_VERTEX", "DIRECT", with_uv=False), place)
        matrix = node.evaluate_global_transform(False)
        rows = [[getattr(matrix, "m%d%d" % (r, c)) for c in range(4)] for r in range(4)]
        uvs, normals = read_obj(path)
        self.assertEqual(uvs, [None] * len(normals))
        _, _, want = planned_items("POLYGON_VERTEX", "DIRECT", normal_of)
        for got, n in zip(normals, want):
            for g, w in zip(got, turned(n, rows)):
                self.assertAlmostEqual(g, w, places=12)

    def test_an_element_that_misses_a_corner_is_not_written(self):
        mesh = self.mesh("POLYGON_VERTEX", "DIRECT", with_normal=False)
        short = e.VertexElementNormal._cast_to(mesh.create_element(
            e.VertexElementType.NORMAL, e.MappingMode.POLYGON_VERTEX, e.ReferenceMode.INDEX_TO_DIRECT)).value
        short.set_data([u.Vector4(0.0, 0.0, 1.0, 0.0)])
        short.set_indices([0, 0, 0, 0, 0, 0, 0, 5])  # the last corner names an item the element lacks
        path, _ = self.save(mesh)
        uvs, normals = read_obj(path)
        self.assertEqual(normals, [None] * 8)
        self.assertEqual(uvs, planned_items("POLYGON_VERTEX", "DIRECT", uv_of)[2])


if __name__ == "__main__":
    unittest.main()
