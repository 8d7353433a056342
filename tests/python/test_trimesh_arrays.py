"""A mesh's triangles as arrays through TriMesh (from_mesh of a position, vertices_to_array and
write_32b_indices_to) and back (from_raw_data): seeded random meshes, built and opened from PLY
and binary STL, with repeated positions, zeros of either sign and (built) NaNs of several bit patterns,
checked against Python's own merge of the corners by their bytes; a triangle mesh's indices
stay its own while the mesh it came from, another triangle mesh of it and itself change; and
the bytes from_mesh allocates a vertex, at n and 8n points."""
import array
import ctypes
import io
import random
import struct
import unittest

import support
from ply_stl_peers import ply_of
from scene_files import binary_stl, joined, mesh_of

orbyte = None


def setUpModule():
    global orbyte, e, u, allocated
    orbyte = joined()
    e, u = orbyte.entities, orbyte.utilities
    allocated = support.Probe().function("AllocatedBytes", ctypes.c_longlong)


def double(bits):
    return struct.unpack("<d", struct.pack("<Q", bits))[0]


# positions drawn from few values, so that corners meet: zeros of both signs, a subnormal and
# plain numbers; and for a built mesh (the readers refuse them) NaNs of three bit patterns, a
# quiet one, one with a payload and a negative one
FINITE = [0.0, -0.0, 1.0, -1.5, 2.25, 1e-310, 3.0e8]
VALUES = FINITE + [double(0x7FF8000000000000), double(0x7FF8000000000001), double(0xFFF8000000000000)]


def merged(corners):
    """Python's own merge of the corners ((x, y, z) each, in the triangles' order): a vertex per
    distinct position by its bytes, a zero of either sign alike, with the bits of its first
    corner, numbered in the order the corners first meet them; the vertices' bytes and each
    corner's vertex."""
    number, kept, flat = {}, [], []
    for corner in corners:
        key = struct.pack("<3d", *[0.0 if v == 0 else v for v in corner])
        if key not in number:
            number[key] = len(kept)
            kept.append(struct.pack("<3d", *corner))
        flat.append(number[key])
    return b"".join(kept), flat


def random_mesh(seed, points, triangles, in_order=False, distinct=False, values=FINITE):
    """Seeded points ((x, y, z) of the values, or all distinct) and triangles over them (a
    point left out now and then); in_order renumbers the points in the order the corners first
    meet them, as a reader that merges corners numbers them."""
    rng = random.Random(seed)
    if distinct:
        made = [(float(i), rng.choice(values), float(-i)) for i in range(points)]
    else:
        made = [tuple(rng.choice(values) for _ in range(3)) for _ in range(points)]
    faces = [tuple(rng.randrange(points) for _ in range(3)) for _ in range(triangles)]
    if in_order:
        place = {}
        for face in faces:
            for p in face:
                place.setdefault(p, len(place))
        made = [made[p] for p in sorted(place, key=place.get)]
        faces = [tuple(place[p] for p in face) for face in faces]
    return made, faces


def position():
    declaration = u.VertexDeclaration()
    declaration.add_field(u.VertexFieldDataType.VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
    return declaration


def arrays(triangulated):
    """The recipe's two arrays, as bytes and a list: the vertices and the triangles' indices."""
    indices = io.BytesIO()
    triangulated.write_32b_indices_to(indices)
    data = indices.getvalue()
    return bytes(triangulated.vertices_to_array()), list(struct.unpack("=%di" % (len(data) // 4), data))


def opened(data):
    scene = orbyte.Scene()
    scene.open(io.BytesIO(data))
    return e.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value


def ply_mesh(points, faces):
    return opened(ply_of("binary_little_endian", [
        ("vertex", [("double", "x"), ("double", "y"), ("double", "z")], points),
        ("face", [("list", "uchar", "int", "vertex_indices")], [[list(f)] for f in faces])]))


def stl_mesh(points, faces):
    # binary_stl's file, its facets joined once (its own concatenation grows as the square of a large file)
    facets = [binary_stl(b"", [[points[p] for p in face]])[84:] for face in faces]
    return opened(binary_stl(b"grid", [], len(faces)) + b"".join(facets))


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


class TrianglesAsArrays(support.HandleAccounting):

    # (label, how the mesh is made of points and faces, whether the points are those corners'
    # float32 values, points, triangles, in the corners' order, all distinct)
    CASES = [
        ("built", mesh_of, False, 300, 500, False, False),
        ("built, points in their corners' order", mesh_of, False, 300, 500, True, False),
        ("built, points in order and distinct", mesh_of, False, 300, 500, True, True),
        ("PLY", ply_mesh, False, 300, 500, False, False),
        ("PLY, points in their corners' order", ply_mesh, False, 300, 500, True, False),
        ("PLY, points in order and distinct", ply_mesh, False, 300, 500, True, True),
        ("binary STL", stl_mesh, True, 300, 500, False, False),
        ("binary STL of distinct points", stl_mesh, True, 300, 500, False, True),
    ]

    def made(self, make, points, faces):
        return make(points, faces) if make is not mesh_of else mesh_of("random", points, faces)

    def test_arrays_are_the_corners_merged_by_their_bytes(self):
        for label, make, single, count, triangles, in_order, distinct in self.CASES:
            for seed in (1, 2, 3):
                with self.subTest(label, seed=seed):
                    points, faces = random_mesh(seed, count, triangles, in_order, distinct,
                                                VALUES if make is mesh_of else FINITE)
                    want_points, want_flat = merged(
                        [tuple(f32(v) if single else v for v in points[p]) for face in faces for p in face])
                    mesh = self.made(make, points, faces)
                    triangulated = e.TriMesh.from_mesh(position(), mesh)
                    got_points, got_flat = arrays(triangulated)
                    self.assertEqual(got_points, want_points)
                    self.assertEqual(got_flat, want_flat)
                    self.assertEqual((triangulated.vertices_count, triangulated.unmerged_vertices_count),
                                     (len(want_points) // 24, 3 * triangles))
                    # the mesh's polygons asked for as arrays, which a second triangle mesh reads so
                    again = e.TriMesh.from_mesh(position(), mesh)
                    self.assertEqual([len(p) for p in mesh.polygons], [3] * triangles)
                    self.assertEqual(arrays(e.TriMesh.from_mesh(position(), mesh)), (want_points, want_flat))
                    self.assertEqual(arrays(again), (want_points, want_flat))
                    del triangulated, again, mesh

    def test_arrays_back_into_a_triangle_mesh(self):
        """from_raw_data of the arrays gives them back as they are; of every corner its own
        vertex with the vertex mapping, the corners merged as from_mesh merges them."""
        for seed in (4, 5):
            points, faces = random_mesh(seed, 200, 400, values=VALUES)
            want_points, want_flat = merged([points[p] for face in faces for p in face])
            with self.subTest(seed=seed, mapping=False):
                back = e.TriMesh.from_raw_data(position(), want_points, memoryview(array.array("i", want_flat)), False)
                self.assertEqual(arrays(back), (want_points, want_flat))
                del back
            with self.subTest(seed=seed, mapping=True):
                every = b"".join(struct.pack("<3d", *points[p]) for face in faces for p in face)
                back = e.TriMesh.from_raw_data(position(), every, memoryview(array.array("i", range(3 * len(faces)))), True)
                self.assertEqual(arrays(back), (want_points, want_flat))
                self.assertEqual(back.unmerged_vertices_count, 3 * len(faces))
                del back

    def test_indices_stay_the_triangle_meshs_own(self):
        """Two triangle meshes of one opened mesh, whose points are distinct and in their
        corners' order: a triangle added to one, the mesh's polygons changed, added and taken
        away, and each keeps its own triangles."""
        points, faces = random_mesh(6, 120, 200, in_order=True, distinct=True)
        for label, make in (("binary STL", stl_mesh), ("PLY", ply_mesh)):
            with self.subTest(label):
                mesh = make(points, faces)
                first, second = e.TriMesh.from_mesh(position(), mesh), e.TriMesh.from_mesh(position(), mesh)
                vertices, flat = arrays(first)
                self.assertEqual(flat, [p for face in faces for p in face])
                first.add_triangle(3, 2, 1)
                self.assertEqual(arrays(first), (vertices, flat + [3, 2, 1]))
                self.assertEqual(arrays(second), (vertices, flat))
                mesh.polygons[0][0] = 7
                mesh.create_polygon([5, 6, 7])
                del mesh.polygons[1]
                self.assertEqual(list(mesh.polygons[0]), [7] + list(faces[0][1:]))
                self.assertEqual(list(mesh.polygons[1]), list(faces[2]))
                self.assertEqual(list(mesh.polygons[len(faces) - 1]), [5, 6, 7])
                self.assertEqual(arrays(first), (vertices, flat + [3, 2, 1]))
                self.assertEqual(arrays(second), (vertices, flat))
                second.add_triangle(0, 0, 0)
                self.assertEqual(arrays(second), (vertices, flat + [0, 0, 0]))
                del first, second, mesh

    def test_bytes_allocated_a_vertex(self):
        """The bytes from_mesh allocates for each further point, at n and 25n: the vertices' own
        bytes (24 a point) and, for triangles a reader gave whose points are distinct and in
        their corners' order (a binary STL), nothing more than a few bytes: the triangles'
        indices are the mesh's corners as they stand; else their indices too (two triangles
        a point, 24 bytes) and the points' order (8). The larger grid's table of vertices is
        pages mapped for it, the smaller's the C library's: both give Python's merge."""
        # (what, made of a side, most bytes allocated a point)
        cases = [("binary STL grid", lambda side: stl_mesh(*grid(side)), 26),
                 ("binary PLY grid of points in another order", lambda side: ply_mesh(*grid(side, shuffled=True)), 60),
                 ("built grid", lambda side: mesh_of("grid", *grid(side)), 60)]
        sides = (20, 100)
        for what, make, most in cases:
            with self.subTest(what):
                spent = []
                for side in sides:
                    mesh = make(side)
                    e.TriMesh.from_mesh(position(), mesh)   # warmed
                    before = allocated()
                    triangulated = e.TriMesh.from_mesh(position(), mesh)
                    spent.append(allocated() - before)
                    points, faces = grid(side, shuffled="PLY" in what)
                    self.assertEqual(arrays(triangulated), merged([points[p] for face in faces for p in face]))
                    del triangulated, mesh
                self.assertLessEqual((spent[1] - spent[0]) / (sides[1] ** 2 - sides[0] ** 2), most, "bytes allocated a point")


def grid(side, shuffled=False):
    """A grid's points (distinct, float32 exact) and its squares' two triangles each, the
    points in the order the triangles first meet them unless shuffled."""
    points = [(i * 0.25, j * 0.5, float((7 * i + 3 * j) % 5)) for i in range(side) for j in range(side)]
    faces = []
    for i in range(side - 1):
        for j in range(side - 1):
            a, b, c, d = i * side + j, (i + 1) * side + j, (i + 1) * side + j + 1, i * side + j + 1
            faces += [(a, b, c), (a, c, d)]
    if shuffled:
        order = list(range(len(points)))
        random.Random(9).shuffle(order)
        points = [points[p] for p in order]
        place = {p: k for k, p in enumerate(order)}
        faces = [tuple(place[p] for p in face) for face in faces]
    return points, faces


if __name__ == "__main__":
    unittest.main()
