"""What a file holds is written back as it was where nothing of the save moves it: normals of any
length, a subnormal one too, as they were read where no transform of the save turns them, and
turned and made unit where one does; a -0.0 coordinate kept by the OBJ, PLY and STL saves (text
and binary), by path and through a stream; and TriMesh.from_mesh making one point of positions
that are equal numbers, zeros of either sign alike."""
import io
import math
import os
import struct
import tempfile
import unittest

import support
from ply_stl_peers import peer_ply, peer_stl, ply_of
from scene_files import binary_stl, joined, linear_rows, mesh_of, turned_normal

orbyte = None


def setUpModule():
    global orbyte, e, f, u
    orbyte = joined()
    e, f, u = orbyte.entities, orbyte.formats, orbyte.utilities


def bits(values):
    """The doubles' bytes: equal only where the values are the same bits, a zero's sign too."""
    return struct.pack("<%dd" % len(values), *values)


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def obj_rows(text, keyword):
    return [tuple(float(w) for w in line.split()[1:4]) for line in text.splitlines() if line.startswith(keyword + " ")]


# normals as files give them: not unit, six digits, subnormal, zeros of either sign
NORMALS = [(0.0, 0.0, 3.0), (0.951057, 0.0, -0.309016), (5e-324, 0.0, 0.0), (-0.0, 2.5e-310, -1e-320),
           (0.0, -0.0, 1.0), (-4.5, 6.0, 1e-30)]
FAN_POINTS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0), (-1.0, 1.0, 0.0), (-1.0, 0.0, 0.0)]
FAN_OBJ = ("".join("v %r %r %r\n" % p for p in FAN_POINTS) + "".join("vn %r %r %r\n" % n for n in NORMALS)
           + "".join("f 1//1 %d//%d %d//%d\n" % (i, i, i + 1, i + 1) for i in range(2, len(FAN_POINTS))))


class NormalsAsRead(support.HandleAccounting):
    """An OBJ's normals, opened and saved as OBJ and PLY (text and binary; PLY holds floats): as
    they were read where the save turns nothing (the node as opened, moved and scaled evenly,
    the axes flipped, which swaps and negates) and where the node's matrix leaves a normal's
    direction as it was; turned and made unit where it turns the direction."""

    # (label, how the node is placed, whether its matrix turns the normals)
    PLACES = [
        ("as opened", None, False),
        ("moved and scaled evenly", lambda t: t.set_translation(3.0, -1.0, 2.0).set_scale(2.5, 2.5, 2.5), False),
        ("rotated", lambda t: t.set_euler_angles(30.0, 45.0, -60.0), True),
        ("mirrored and scaled unevenly", lambda t: t.set_scale(-1.0, 2.0, 0.5), True),
    ]
    # (label, save options, how the normals are read back from the bytes, whether the file holds floats)
    SAVES = [
        ("OBJ", lambda: f.ObjSaveOptions(), lambda data: obj_rows(data.decode(), "vn"), False),
        ("PLY text", lambda: f.PlySaveOptions(orbyte.FileContentType.ASCII),
         lambda data: [tuple(row[3:6]) for row in peer_ply(data)["vertex"]], True),
        ("PLY binary", lambda: f.PlySaveOptions(orbyte.FileContentType.BINARY),
         lambda data: [tuple(row[3:6]) for row in peer_ply(data)["vertex"]], True),
    ]

    def opened(self, place):
        scene = orbyte.Scene()
        scene.open(io.BytesIO(FAN_OBJ.encode()))
        node, = scene.root_node.child_nodes
        if place is not None:
            place(node.transform)
        return scene, node

    def test_normals_are_written_as_read_unless_the_save_turns_them(self):
        for place_label, place, turns in self.PLACES:
            for flip in (False, True):
                if flip and turns:
                    continue
                for save_label, options, normals_of, floats in self.SAVES:
                    with self.subTest(place_label, flip=flip, save=save_label):
                        scene, node = self.opened(place)
                        how = options()
                        if isinstance(how, f.PlySaveOptions):
                            how.flip_coordinate = flip
                        else:
                            how.flip_coordinate_system = flip
                        data = io.BytesIO()
                        scene.save(data, how)
                        got = normals_of(data.getvalue())
                        self.assertEqual(len(got), len(NORMALS))
                        rows = linear_rows(node.evaluate_global_transform(False))
                        for n, g in zip(NORMALS, got):
                            # the direction of the normal as read, found at a scale that loses nothing
                            largest = max(abs(c) for c in n)
                            direction = tuple(c / largest for c in n)
                            direction = tuple(c / math.sqrt(sum(d * d for d in direction)) for c in direction)
                            w = turned_normal(direction, rows)
                            if not turns or all(abs(a - b) < 1e-15 for a, b in zip(w, direction)):
                                # as read (a text PLY's float as the digits that name it)
                                want = (n[0], -n[2], n[1]) if flip else n
                                if floats:
                                    want, g = tuple(f32(c) for c in want), tuple(f32(c) for c in g)
                                self.assertEqual(bits(g), bits(want))
                                continue
                            self.assertAlmostEqual(sum(c * c for c in g), 1.0, places=6 if floats else 14)
                            for gc, wc in zip(g, w):
                                self.assertAlmostEqual(gc, wc, places=6 if floats else 14)
                        del node, scene

    def test_an_opened_file_saved_again_is_the_same(self):
        scene, node = self.opened(None)
        first = io.BytesIO()
        scene.save(first, f.ObjSaveOptions())
        again = orbyte.Scene()
        again.open(io.BytesIO(first.getvalue()))
        second = io.BytesIO()
        again.save(second, f.ObjSaveOptions())
        self.assertEqual(second.getvalue(), first.getvalue())
        self.assertIn(b"\nvn 0 0 3\nvn 0.951057 0 -0.309016\nvn 5E-324 0 0\n", first.getvalue())
        del node


# points with a -0.0 in each coordinate, all of them floats' values too
ZERO_POINTS = [(-0.0, 0.0, 1.0), (0.5, -0.0, -0.0), (-0.0, -0.0, -0.0), (1.0, 2.0, -0.0)]
ZERO_FACES = [[0, 1, 2], [0, 2, 3]]


def zero_source(kind):
    """The points and faces written as a file of the kind."""
    if kind == "OBJ":
        return ("".join("v %r %r %r\n" % p for p in ZERO_POINTS)
                + "".join("f %d %d %d\n" % tuple(i + 1 for i in face) for face in ZERO_FACES)).encode()
    if kind == "STL text":
        facets = "".join("facet normal 0 0 1\nouter loop\n" + "".join("vertex %r %r %r\n" % ZERO_POINTS[i] for i in face)
                         + "endloop\nendfacet\n" for face in ZERO_FACES)
        return ("solid zeros\n" + facets + "endsolid zeros\n").encode()
    if kind == "STL binary":
        return binary_stl(b"zeros", [[ZERO_POINTS[i] for i in face] for face in ZERO_FACES])
    fmt, kind_of = {"PLY text": ("ascii", "double"), "PLY binary doubles": ("binary_little_endian", "double"),
                    "PLY binary floats": ("binary_big_endian", "float")}[kind]
    return ply_of(fmt, [("vertex", [(kind_of, "x"), (kind_of, "y"), (kind_of, "z")], [list(p) for p in ZERO_POINTS]),
                        ("face", [("list", "uchar", "int", "vertex_indices")], [[face] for face in ZERO_FACES])])


def zero_points(kind, data):
    """The points a saved file holds, in its order; an STL's as its facets' corners."""
    if kind == "OBJ":
        return obj_rows(data.decode(), "v")
    if kind == "STL":
        (_, triangles), = peer_stl(data.decode())
        return [corner for triangle in triangles for corner in triangle]
    if kind == "STL binary":
        count, = struct.unpack_from("<I", data, 80)
        corners = [struct.unpack_from("<9f", data, 84 + 50 * facet + 12) for facet in range(count)]
        return [c[3 * k:3 * k + 3] for c in corners for k in range(3)]
    return [tuple(row[:3]) for row in peer_ply(data)["vertex"]]


class NegativeZeros(support.HandleAccounting):
    """A -0.0 coordinate, read from any of the formats, is written again as -0.0 by each save
    (text and binary), by path and through a stream, where the node is placed by no matrix."""

    SOURCES = ["OBJ", "PLY text", "PLY binary doubles", "PLY binary floats", "STL text", "STL binary"]
    # (label, save options, how its points are read back)
    TARGETS = [
        ("OBJ", lambda: f.ObjSaveOptions(), "OBJ", ".obj"),
        ("PLY text", lambda: f.PlySaveOptions(orbyte.FileContentType.ASCII), "PLY", ".ply"),
        ("PLY binary", lambda: f.PlySaveOptions(orbyte.FileContentType.BINARY), "PLY", ".ply"),
        ("STL text", lambda: f.StlSaveOptions(orbyte.FileContentType.ASCII), "STL", ".stl"),
        ("STL binary", lambda: f.StlSaveOptions(orbyte.FileContentType.BINARY), "STL binary", ".stl"),
    ]

    def test_every_save_keeps_a_negative_zero(self):
        with tempfile.TemporaryDirectory() as folder:
            for source in self.SOURCES:
                path = os.path.join(folder, "zeros" + (".obj" if source == "OBJ" else ".stl" if "STL" in source else ".ply"))
                with open(path, "wb") as stream:
                    stream.write(zero_source(source))
                scene = orbyte.Scene()
                scene.open(path)
                for label, options, kind, extension in self.TARGETS:
                    want = ([ZERO_POINTS[i] for face in ZERO_FACES for i in face] if kind.startswith("STL") else ZERO_POINTS)
                    streamed = io.BytesIO()
                    scene.save(streamed, options())
                    target = os.path.join(folder, "saved" + extension)
                    scene.save(target, options())
                    with open(target, "rb") as stream:
                        by_path = stream.read()
                    for route, data in (("stream", streamed.getvalue()), ("path", by_path)):
                        with self.subTest(source=source, save=label, route=route):
                            self.assertEqual([bits(p) for p in zero_points(kind, data)], [bits(p) for p in want])
                del scene


class EqualPositionsOnePoint(support.HandleAccounting):
    """TriMesh.from_mesh gives corners one vertex where their positions are equal numbers, zeros
    of either sign alike (as Python compares them), with the bits of the first corner's."""

    def position(self):
        declaration = u.VertexDeclaration()
        declaration.add_field(u.VertexFieldDataType.VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
        return declaration

    def vertices(self, made):
        data = bytes(made.vertices_to_array())
        return [struct.unpack_from("<3d", data, 24 * i) for i in range(len(data) // 24)]

    def test_zeros_of_either_sign_are_one_point(self):
        # a pole met by four triangles, each of its own copy of the pole, three of them a zero's sign apart
        points = [(-0.0, 0.0, 1.0), (0.0, 0.0, 1.0), (0.0, -0.0, 1.0), (-0.0, -0.0, 1.0),
                  (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (-1.0, 0.0, 0.0), (0.0, -1.0, 0.0)]
        triangles = [(0, 4, 5), (1, 5, 6), (2, 6, 7), (3, 7, 4)]
        for declaration in (self.position(), None):
            with self.subTest(declaration=declaration is not None):
                mesh = mesh_of("pole", points, triangles)
                made = e.TriMesh.from_mesh(declaration, mesh) if declaration is not None else e.TriMesh.from_mesh(mesh, False)
                self.assertEqual((made.vertices_count, made.unmerged_vertices_count), (5, 12))
                if declaration is not None:
                    self.assertEqual([bits(v) for v in self.vertices(made)],
                                     [bits(points[i]) for i in (0, 4, 5, 6, 7)])
                sink = io.BytesIO()
                made.write_32b_indices_to(sink)
                self.assertEqual(struct.unpack("<12i", sink.getvalue()), (0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1))
                del made, mesh

    def test_a_sphere_has_as_many_points_as_distinct_positions(self):
        for sphere in (e.Sphere(), e.Sphere(2.0, 40, 20), e.Sphere(0.5, 7, 3)):
            mesh = sphere.to_mesh()
            with self.subTest(points=len(mesh.control_points)):
                used = [tuple((p.x, p.y, p.z)) for p in mesh.control_points]
                corners = [used[i] for polygon in mesh.polygons for i in polygon]
                distinct = {}
                for corner in corners:
                    distinct.setdefault(corner, corner)
                made = e.TriMesh.from_mesh(self.position(), mesh)
                self.assertEqual(made.vertices_count, len(distinct))
                self.assertEqual([bits(v) for v in self.vertices(made)], [bits(v) for v in distinct.values()])
                del made
            del mesh, sphere


if __name__ == "__main__":
    unittest.main()
