"""What a save makes of a scene's nodes, in every format the stand-in writes: every drawn
entity in world space, chains of nodes as deep as the scene allows, polygons refused before
any byte is written, and closed meshes under mirroring nodes written wound outward."""
import io
import math
import os
import tempfile
import unittest

import support
from scene_files import (BOX_FACES, MIRROR_X, MIRRORING_CHAINS, QUAD, area_vector, attributed_box, box_corner_normal,
                         box_corner_uv, box_point, carried, chained_scene, concave_shapes, cut_mismatch, dot, framed,
                         joined, linear_rows, mesh_of, placed_polygons, ply_encoded, saved, signed_volume,
                         turned_normal, vec3, volume_error)

orbyte = None


def setUpModule():
    global orbyte, F, f, u
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities


TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 0, 1)]


def raw_triangles():
    """A triangle mesh as a numpy user makes one: float positions and a weight per vertex in
    raw bytes, two triangles over four vertices; also its points and triangles as Python sees them."""
    import struct
    vd = u.VertexDeclaration()
    vd.add_field(u.VertexFieldDataType.F_VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
    vd.add_field(u.VertexFieldDataType.DOUBLE, u.VertexFieldSemantic.WEIGHT, 0, None)
    given = [(0.1, -0.5, 0.25), (1.5, -0.5, 0.0), (1.5, 1.25, -0.5), (0.1, 1.0, 0.0)]
    raw = b"".join(struct.pack("<3fd", *(p + (0.5,))) for p in given)
    triangles = [[0, 1, 2], [0, 2, 3]]
    mesh = orbyte.entities.TriMesh.from_raw_data(vd, raw, [i for t in triangles for i in t], False)
    points = [struct.unpack("<3f", struct.pack("<3f", *p)) for p in given]  # as single precision holds them
    return mesh, (points, triangles)


def local_mesh(entity):
    """The points and polygons of an entity's own mesh (what to_mesh makes)."""
    mesh = entity.to_mesh()
    return [(p.x, p.y, p.z) for p in mesh.control_points], [list(p) for p in mesh.polygons]


def drawn_entities():
    """(kind, entity, its mesh in its own space) for every entity kind the renderer draws."""
    e, p = orbyte.entities, orbyte.profiles
    surface = e.NurbsSurface("surface")
    surface.u.degree = surface.v.degree = 1
    surface.u.count = surface.v.count = 2
    surface.u.divisions, surface.v.divisions = 3, 2
    surface.control_points.extend([u.Vector4(0.0, 0.0, 0.0, 1.0), u.Vector4(2.0, 0.0, 0.0, 1.0),
                                   u.Vector4(0.0, 1.0, 1.0, 1.0), u.Vector4(2.0, 1.0, 1.0, 1.0)])
    revolved = e.RevolvedAreaSolid()
    revolved.shape = p.CircleShape(0.25)
    revolved.origin = vec3(-1, 0, 0)
    swept = e.SweptAreaSolid()
    swept.shape = p.RectangleShape(0.5, 1.0)
    swept.directrix = e.Line.from_points([vec3(0, 0, 0), vec3(0, 0, 1), vec3(0, 1, 2)])
    kinds = [
        ("Box", e.Box(1.0, 2.0, 0.5)), ("Sphere", e.Sphere(1.0, 8, 4)), ("Cylinder", e.Cylinder(0.5, 1.0, 2.0)),
        ("Dish", e.Dish()), ("Plane", e.Plane()), ("Pyramid", e.Pyramid()),
        ("RectangularTorus", e.RectangularTorus()), ("Torus", e.Torus()),
        ("LinearExtrusion", e.LinearExtrusion(p.RectangleShape(1.0, 0.5), 1.5)),
        ("RevolvedAreaSolid", revolved), ("SweptAreaSolid", swept), ("NurbsSurface", surface),
        ("BooleanOperator", e.BooleanOperator(e.BooleanOperation.ADD, e.Box(), e.Sphere(1.0, 4, 2))),
        ("Mesh", mesh_of("quad", QUAD, [(0, 1, 2, 3)])),
    ]
    rows = [(kind, entity, local_mesh(entity)) for kind, entity in kinds]
    triangles, held = raw_triangles()
    return rows + [("TriMesh", triangles, held)]


def placed(points):
    """Where a node under "holder" puts its points: the node scales by (2, 1, 0.5), turns a
    quarter round Z ((x, y) -> (-y, x)) and moves by (0.5, -0.25, 1); the holder moves by (0, 0, -1)."""
    return [(-y * 1.0 + 0.5, x * 2.0 - 0.25, z * 0.5 + 1.0 - 1.0) for x, y, z in points]


def scene_holding(kind, entity):
    scene = orbyte.Scene()
    holder = scene.root_node.create_child_node("holder")
    holder.transform.translation = vec3(0, 0, -1)
    node = holder.create_child_node(kind, entity)
    node.transform.scaling = vec3(2, 1, 0.5)
    node.transform.euler_angles = u.Vector3(0.0, 0.0, math.pi / 2)
    node.transform.translation = vec3(0.5, -0.25, 1)
    return scene


def obj_objects(text):
    """{name: (points, faces)} of an OBJ text, the faces over the object's own points."""
    objects, total = {}, 0
    for line in text.splitlines():
        fields = line.split()
        if not fields or fields[0] == "#":
            continue
        if fields[0] == "o":
            current = objects.setdefault(line[2:], ([], []))
            start = total
        elif fields[0] == "v":
            current[0].append(tuple(float(x) for x in fields[1:4]))
            total += 1
        elif fields[0] == "f":
            current[1].append([int(i) - 1 - start for i in fields[1:]])
    return objects


def ply_body(data):
    """The points and faces of a PLY text of one vertex and one face element."""
    header, body = data.split(b"end_header\n")
    counts = [int(line.split()[2]) for line in header.decode().splitlines() if line.startswith("element")]
    rows = [line.split() for line in body.decode().splitlines()]
    points = [tuple(float(x) for x in row) for row in rows[:counts[0]]]
    faces = [[int(i) for i in row[1:]] for row in rows[counts[0]:]]
    return points, faces


def stl_triangles(text):
    """The triangles of an STL text, as corner coordinates, solid by solid."""
    solids, corners = {}, []
    for line in text.splitlines():
        fields = line.split()
        if fields[0] == "solid":
            current = solids.setdefault(line[6:], [])
        elif fields[0] == "vertex":
            corners.append(tuple(float(x) for x in fields[1:]))
        elif fields[0] == "endloop":
            current.append(corners)
            corners = []
    return solids


def fan(polygons):
    return [[polygon[0], polygon[i], polygon[i + 1]] for polygon in polygons for i in range(1, len(polygon) - 1)]


class EveryDrawnEntitySaves(support.HandleAccounting):
    """What the renderer draws of an entity is what the OBJ, PLY and STL writers write: the mesh
    it turns into, placed by its node."""

    def assert_close(self, found, expected):
        self.assertEqual(len(found), len(expected))
        for got, want in zip(found, expected):
            for a, b in zip(got, want):
                self.assertLessEqual(abs(a - b), 1e-9 * max(1.0, abs(b)), (got, want))

    def test_each_kind_through_obj_ply_and_stl(self):
        for kind, entity, (points, polygons) in drawn_entities():
            with self.subTest(kind):
                world = placed(points)
                self.assertGreater(len(polygons), 0)
                scene = scene_holding(kind, entity)
                objects = obj_objects(saved(scene, F.WAVEFRONT_OBJ).decode())
                self.assertEqual(set(objects), {"holder", kind})
                self.assertEqual(objects["holder"], ([], []))
                got_points, got_faces = objects[kind]
                self.assert_close(got_points, world)
                self.assertEqual(got_faces, polygons)
                got_points, got_faces = ply_body(saved(scene, f.PlySaveOptions(orbyte.FileContentType.ASCII)))
                self.assert_close(got_points, world)
                self.assertEqual(got_faces, polygons)
                solids = stl_triangles(saved(scene, F.STLASCII).decode())
                self.assertEqual(list(solids), [kind])
                triangles = fan(polygons)
                self.assertEqual(len(solids[kind]), len(triangles))
                for got, corners in zip(solids[kind], triangles):
                    self.assert_close(got, [world[i] for i in corners])
                del scene
            del entity

    def test_what_renders_from_the_saved_obj_is_what_rendered_before(self):
        r = orbyte.render

        def rendered(scene):
            camera = orbyte.entities.Camera("camera")
            camera.field_of_view = 60.0
            camera.direction = vec3(0, 0, -1)
            scene.root_node.create_child_node("camera", camera, None).transform.translation = vec3(0, 0, 8)
            bitmap = r.TextureData(64, 48, r.PixelFormat.R8G8B8A8)
            options = orbyte.ImageRenderOptions()
            options.background_color = vec3(0, 0, 0)
            scene.render(camera, bitmap, options)
            return bytes(bitmap.data)

        nothing = rendered(orbyte.Scene())
        for kind, entity, _ in drawn_entities():
            with self.subTest(kind):
                scene = scene_holding(kind, entity)
                # turned so that no flat kind is seen edge on
                scene.root_node.get_child("holder").transform.euler_angles = vec3(0.5, 0.3, 0)
                before = rendered(scene)
                again = orbyte.Scene()
                again.open(io.BytesIO(saved(scene, F.WAVEFRONT_OBJ)))
                # something is drawn, and drawn alike (compared whole, not printed)
                self.assertTrue(before != nothing, "nothing drawn")
                self.assertTrue(rendered(again) == before, "drawn otherwise")
                del scene, again
            del entity

    def test_encoding_converts_as_saving_does(self):
        # the format classes encode an entity: the mesh it turns into, in its own space
        e = orbyte.entities
        for kind, entity, (points, polygons) in drawn_entities():
            with self.subTest(kind):
                stream = io.BytesIO()
                F.PLY.encode(entity, stream)
                stream.seek(0)
                decoded = orbyte.entities.Mesh._cast_to(F.PLY.decode(stream)).value
                self.assert_close([(p.x, p.y, p.z) for p in decoded.control_points], points)
                self.assertEqual([list(p) for p in decoded.polygons], polygons)
                from_draco = orbyte.entities.Mesh._cast_to(F.DRACO.decode(F.DRACO.encode(entity, None))).value
                self.assertEqual([list(p) for p in from_draco.polygons], polygons)
                del decoded, from_draco
            del entity
        # a geometry without faces gives its points; an entity without geometry is refused
        cloud = e.PointCloud("cloud")
        cloud.control_points.extend([u.Vector4(1.0, 2.0, 3.0, 1.0), u.Vector4(4.0, 5.0, 6.0, 1.0)])
        points, faces = ply_body(bytes(self.encoded(cloud)))
        self.assertEqual((points, faces), ([(1.0, 2.0, 3.0), (4.0, 5.0, 6.0)], []))
        for entity in (e.Camera("eye"), e.Circle(1.0)):
            with self.assertRaises(RuntimeError) as caught:
                self.encoded(entity)
            self.assertEqual(str(caught.exception).splitlines()[0],
                             "Proxy error(System.ArgumentException): only a geometry or an entity that turns into a "
                             "mesh can be encoded, not a " + type(entity).__name__ + " (Parameter 'entity')")
        del cloud, entity

    def encoded(self, entity):
        return ply_encoded(entity, f.PlySaveOptions(orbyte.FileContentType.ASCII))


class DeepChains(support.HandleAccounting):
    """A chain of nodes far deeper than the stack is saved, rendered, boxed and given
    attributes: each walk goes down it once, and every point lands at its node's place."""

    DEPTH = 100000
    EVERY = 1000

    def test_a_chain_saves_renders_and_boxes_in_place(self):
        # node i (1 at the top) moves by t(i); a triangle hangs at every 1000th node and the
        # leaf, so its points land moved by the sum of the moves down to it
        def move(i):
            return (i % 3 - 1, 2 * (i % 2) - 1, i % 5 - 2)

        facing = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]   # faces +Z, towards the camera below
        scene = orbyte.Scene()
        node, total, expected = scene.root_node, (0, 0, 0), {}
        for i in range(1, self.DEPTH + 1):
            placed = i % self.EVERY == 0
            node = node.create_child_node("m%d" % i if placed else "n")
            step = move(i)
            node.transform.translation = vec3(*step)
            total = tuple(a + b for a, b in zip(total, step))
            if placed:
                node.add_entity(mesh_of("t%d" % i, facing, [(0, 1, 2)]))
                expected["m%d" % i] = [tuple(a + b for a, b in zip(p, total)) for p in facing]
        self.assertEqual(len(expected), self.DEPTH // self.EVERY)
        leaf = "m%d" % self.DEPTH

        objects = obj_objects(saved(scene, F.WAVEFRONT_OBJ).decode())
        self.assertEqual({name: points for name, (points, _) in objects.items() if points}, expected)
        self.assertEqual(objects["n"], ([], []))
        self.assertEqual(stl_triangles(saved(scene, F.STLASCII).decode()), {k: [v] for k, v in expected.items()})
        points, faces = ply_body(saved(scene, f.PlySaveOptions(orbyte.FileContentType.ASCII)))
        self.assertEqual(points, [p for i in range(self.EVERY, self.DEPTH + 1, self.EVERY) for p in expected["m%d" % i]])
        self.assertEqual(faces, [[3 * k, 3 * k + 1, 3 * k + 2] for k in range(len(expected))])

        every = [p for triangle in expected.values() for p in triangle]
        box = scene.root_node.get_bounding_box()
        self.assertEqual((box.minimum.x, box.minimum.y, box.minimum.z), tuple(min(p[a] for p in every) for a in range(3)))
        self.assertEqual((box.maximum.x, box.maximum.y, box.maximum.z), tuple(max(p[a] for p in every) for a in range(3)))

        # the leaf's triangle fills the middle of a view from 5 in front of it; the camera
        # hangs at the top, so the picture shows the chain's placement, not the camera's
        r = orbyte.render
        camera = orbyte.entities.Camera("camera")
        camera.direction = vec3(0, 0, -1)
        x, y, z = expected[leaf][0]
        scene.root_node.create_child_node("camera", camera, None).transform.translation = vec3(x + 0.25, y + 0.25, z + 5)
        bitmap = r.TextureData(16, 16, r.PixelFormat.R8G8B8A8)
        options = orbyte.ImageRenderOptions()
        options.background_color = vec3(0, 0, 0)
        scene.render(camera, bitmap, options)
        pixels = bytes(bitmap.data)
        self.assertNotEqual(pixels[(8 * 16 + 8) * 4:(8 * 16 + 8) * 4 + 3], b"\0\0\0")
        self.assertEqual(pixels[:3], b"\0\0\0")

        # the attribute reader finds a node by name all the way down
        F.RVM_TEXT.load_attributes(scene, io.BytesIO(("NEW %s\n  depth := %d\nEND\n" % (leaf, self.DEPTH)).encode()), "rvm:")
        self.assertEqual(node.name, leaf)
        self.assertEqual(node.get_property("rvm:depth"), str(self.DEPTH))
        del scene, node, camera, bitmap, box


class InvalidPolygons(support.HandleAccounting):
    """A mesh may be built in any order, so it may hold polygons no file can: every writer
    refuses them before it writes a byte, naming the node and the polygon."""

    CASES = [
        ("past the last point", [(0, 1, 2), (0, 2, 3)], 1,
         "(0 2 3) names the control point 3, and the mesh has 3"),
        ("a negative index", [(0, -1, 2)], 0, "(0 -1 2) names the control point -1, and the mesh has 3"),
        ("two corners", [(0, 1, 2), (2, 1, 0), (0, 1)], 2, "(0 1) has 2 corners, and a face needs 3 at least"),
        ("no corner", [()], 0, "() has 0 corners, and a face needs 3 at least"),
    ]

    def test_every_writer_refuses_and_writes_nothing(self):
        o = orbyte
        hows = [("obj", F.WAVEFRONT_OBJ), ("ply", F.PLY), ("ply", f.PlySaveOptions(o.FileContentType.BINARY)),
                ("stl", F.STLASCII), ("obj", f.ObjSaveOptions())]
        with tempfile.TemporaryDirectory() as folder:
            for label, polygons, at, fault in self.CASES:
                mesh = mesh_of("m", TRIANGLE, polygons)
                scene = orbyte.Scene()
                scene.root_node.create_child_node("fine", mesh_of("ok", QUAD, [(0, 1, 2, 3)]))
                scene.root_node.create_child_node("bad", mesh)
                expected = ("Proxy error(Zorvik.Orbyte.ExportException): the node 'bad' cannot be saved: polygon %d "
                            "of its Mesh 'm' %s" % (at, fault))
                for extension, how in hows:
                    with self.subTest(label, how=str(how)):
                        path = os.path.join(folder, "kept." + extension)
                        with open(path, "wb") as stream:
                            stream.write(b"what was there")
                        with self.assertRaises(RuntimeError) as caught:
                            scene.save(path, how)
                        self.assertEqual(str(caught.exception), expected)
                        with open(path, "rb") as stream:
                            self.assertEqual(stream.read(), b"what was there")
                        target = io.BytesIO()
                        with self.assertRaises(RuntimeError) as caught:
                            scene.save(target, how)
                        self.assertEqual(str(caught.exception), expected)
                        self.assertEqual(target.getvalue(), b"")
                with self.subTest(label, how="encode"):
                    # encoding refuses the same, naming the entity
                    with self.assertRaises(RuntimeError) as caught:
                        F.PLY.encode(mesh, io.BytesIO())
                    self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ExportException): the Mesh 'm' "
                                     "cannot be encoded: polygon %d %s" % (at, fault))
                    with self.assertRaises(RuntimeError):
                        F.DRACO.encode(mesh, None)
                with self.subTest(label, how="merge_mesh"):
                    # a merge takes what a save writes, and refuses the same, shifting no polygon
                    # onto another mesh's points
                    with self.assertRaises(RuntimeError) as caught:
                        orbyte.entities.PolygonModifier.merge_mesh(scene)
                    self.assertEqual(str(caught.exception), "Proxy error(System.InvalidOperationException): the node 'bad' "
                                     "cannot be merged: polygon %d of its Mesh 'm' %s" % (at, fault))
                del mesh, scene
            self.assertEqual(sorted(os.listdir(folder)), ["kept.obj", "kept.ply", "kept.stl"])

    def test_a_triangle_mesh_and_a_long_polygon(self):
        triangles, _ = raw_triangles()
        triangles.add_triangle(0, 3, 4)
        scene = orbyte.Scene()
        scene.root_node.create_child_node("tri", triangles)
        with self.assertRaises(RuntimeError) as caught:
            saved(scene, F.WAVEFRONT_OBJ)
        self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ExportException): the node 'tri' cannot be "
                         "saved: polygon 2 of its TriMesh '' (0 3 4) names the control point 4, and the mesh has 4")
        # a long polygon is shown cut short
        scene = orbyte.Scene()
        scene.root_node.create_child_node("long", mesh_of("m", TRIANGLE, [list(range(3)) + [7] * 20]))
        with self.assertRaises(RuntimeError) as caught:
            saved(scene, F.STLASCII)
        self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ExportException): the node 'long' cannot be "
                         "saved: polygon 0 of its Mesh 'm' (0 1 2 7 7 7 7 7 ...) names the control point 7, and the mesh has 3")
        del triangles, scene


# ---- a closed mesh under a mirroring node: written wound outward

def parse_obj(data):
    """(points, uvs, normals, faces) of an OBJ; a face is a list of (point, uv, normal) numbers
    from 0, None where a corner has none."""
    points, uvs, normals, faces = [], [], [], []
    for line in data.decode().splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] in ("v", "vt", "vn"):
            {"v": points, "vt": uvs, "vn": normals}[words[0]].append(tuple(float(w) for w in words[1:]))
        elif words[0] == "f":
            face = []
            for corner in words[1:]:
                fields = (corner.split("/") + ["", ""])[:3]
                face.append(tuple(int(x) - 1 if x else None for x in fields))
            faces.append(face)
    return points, uvs, normals, faces


PLY_TYPES = {"char": "b", "uchar": "B", "short": "h", "ushort": "H", "int": "i", "uint": "I", "float": "f",
             "double": "d"}


def parse_ply(data):
    """(vertices, faces) of a PLY of a vertex and a face element, text or little-endian binary:
    each vertex a dict of its properties, each face its list of vertex numbers."""
    import struct
    head, body = data.split(b"end_header\n", 1)
    lines = head.decode().splitlines()
    binary = lines[1].split()[1] == "binary_little_endian"
    elements = []
    for words in (line.split() for line in lines):
        if words[0] == "element":
            elements.append((words[1], int(words[2]), []))
        elif words[0] == "property":
            elements[-1][2].append(words[1:])
    tokens = body.decode().split() if not binary else None
    at = 0

    def take(kind):
        nonlocal at
        if binary:
            code = "<" + PLY_TYPES[kind]
            value = struct.unpack_from(code, body, at)[0]
            at += struct.calcsize(code)
            return value
        at += 1
        return float(tokens[at - 1]) if kind in ("float", "double") else int(tokens[at - 1])

    read = {}
    for name, count, properties in elements:
        rows = []
        for _ in range(count):
            row = {}
            for prop in properties:
                if prop[0] == "list":
                    row[prop[3]] = [take(prop[2]) for _ in range(take(prop[1]))]
                else:
                    row[prop[1]] = take(prop[0])
            rows.append(row)
        read[name] = rows
    return read["vertex"], [row["vertex_indices"] for row in read["face"]]


def parse_stl(data):
    """(facet normal, three corners) of every facet of an STL text."""
    facets = []
    for words in (line.split() for line in data.decode().splitlines()):
        if words[:2] == ["facet", "normal"]:
            facets.append((tuple(float(w) for w in words[2:5]), []))
        elif words[:1] == ["vertex"]:
            facets[-1][1].append(tuple(float(w) for w in words[1:4]))
    return facets


class MirroredNodesAreWoundOutward(support.HandleAccounting):
    """A node whose global matrix (with its geometric part) mirrors, a negative determinant,
    writes each polygon's corners reversed, the first staying first, their texture coordinates
    and normals with them, so that a closed box is saved wound outward in every format: its
    signed volume is the box's times |det|, and every normal lies on the side its face's winding
    gives. Normals turn by the cofactor matrix, so a singular matrix saves as well. Each file is
    read back as bytes by the parsers above and checked in Python's arithmetic."""

    CASES = MIRRORING_CHAINS + [
        ("mirrored in the parent and the child", [dict(scale=(-1, 1, 1)), dict(scale=(1, -2, 1))], 2.0),
        ("mirrored by the geometric scaling", [dict(geometric=(1, 1, -2), turn=(10, 0, 0))], -2.0),
    ]

    def scene_of(self, chain):
        """A scene whose box hangs at the end of the chain of nodes; also the box's node."""
        return chained_scene(chain, attributed_box())

    def files(self, scene):
        """Each format's file of the scene, as (label, its polygons as lists of corner positions,
        (normal, the polygon's winding vector) for each corner, or for each facet of an STL)."""
        found = []
        points, _, normals, faces = parse_obj(saved(scene, F.WAVEFRONT_OBJ))
        found.append(("OBJ", [[points[c[0]] for c in face] for face in faces],
                      [(normals[c[2]], area_vector(framed(points[d[0]] for d in face))) for face in faces for c in face]))
        for label, content in (("PLY text", orbyte.FileContentType.ASCII), ("PLY binary", orbyte.FileContentType.BINARY)):
            vertices, faces = parse_ply(saved(scene, f.PlySaveOptions(content)))
            at = [(v["x"], v["y"], v["z"]) for v in vertices]
            found.append((label, [[at[i] for i in face] for face in faces],
                          [((vertices[i]["nx"], vertices[i]["ny"], vertices[i]["nz"]), area_vector(framed(at[j] for j in face)))
                           for face in faces for i in face]))
        facets = parse_stl(saved(scene, F.STLASCII))
        found.append(("STL", [corners for _, corners in facets], [(n, area_vector(framed(c))) for n, c in facets]))
        return found

    def test_a_closed_box_keeps_its_volume_and_its_normals_their_side(self):
        for label, chain, det in self.CASES:
            scene, node = self.scene_of(chain)
            for kind, polygons, normals in self.files(scene):
                with self.subTest(label, format=kind):
                    self.assertEqual(len(polygons), 12 if kind == "STL" else 6)
                    self.assertLessEqual(volume_error(polygons, det), 1e-9)
                    for normal, winding in normals:
                        self.assertGreater(dot(normal, winding), 0, (normal, winding))
            del scene, node

    def test_corners_keep_their_texture_coordinates_and_normals(self):
        # each corner of the file is traced to the box's corner by its texture coordinate,
        # (face / 8, point / 8): its position, normal and place in the face are that corner's
        for label, chain, det in self.CASES:
            scene, node = self.scene_of(chain)
            matrix = node.evaluate_global_transform(True)
            rows = linear_rows(matrix)
            reach = max(abs(x) for i in range(8) for x in carried(box_point(i), matrix))
            points, uvs, normals, faces = parse_obj(saved(scene, F.WAVEFRONT_OBJ))
            obj = [[(points[v], uvs[t], normals[n]) for v, t, n in face] for face in faces]
            ply = []
            for content in (orbyte.FileContentType.ASCII, orbyte.FileContentType.BINARY):
                vertices, faces = parse_ply(saved(scene, f.PlySaveOptions(content)))
                ply.append([[((v["x"], v["y"], v["z"]), (v["s"], v["t"]), (v["nx"], v["ny"], v["nz"]))
                             for v in (vertices[i] for i in face)] for face in faces])
            for kind, read, tolerance in [("OBJ", obj, 1e-12)] + [(k, p, 1e-6) for k, p in zip(("PLY text", "PLY binary"), ply)]:
                with self.subTest(label, format=kind):
                    self.assertEqual(len(read), len(BOX_FACES))
                    for f_number, corners in enumerate(read):
                        order = BOX_FACES[f_number][0]
                        if det < 0:
                            order = order[:1] + order[:0:-1]
                        self.assertEqual([uv for _, uv, _ in corners], [box_corner_uv(f_number, i) for i in order])
                        for (position, _, normal), i in zip(corners, order):
                            for got, want, size in ((position, carried(box_point(i), matrix), reach),
                                                    (normal, turned_normal(box_corner_normal(f_number, i), rows), 1.0)):
                                for g, w in zip(got, want):
                                    self.assertLessEqual(abs(g - w), tolerance * max(size, abs(w)), (got, want))
            del scene, node, matrix

    def test_a_flattening_scale_saves(self):
        # a zero scale has no inverse: the box is saved flat, with no volume, its top and bottom
        # facing apart as their windings say, and no number that is not finite
        scene, node = self.scene_of([dict(scale=(1, 1, 0), turn=(0, 0, 30))])
        for kind, polygons, normals in self.files(scene):
            with self.subTest(format=kind):
                self.assertLessEqual(abs(signed_volume(polygons)), 1e-12)
                self.assertTrue(all(math.isfinite(x) for polygon in polygons for p in polygon for x in p))
                flat = [(normal, winding) for normal, winding in normals if dot(winding, winding) > 1e-12]
                self.assertEqual(len(flat), 4 if kind == "STL" else 8)  # the top's and the bottom's
                for normal, winding in flat:
                    self.assertTrue(all(math.isfinite(x) for x in normal))
                    self.assertGreater(dot(normal, winding), 0, (normal, winding))
        del scene, node


class ConcavePolygonsSaveAsTheirArea(support.HandleAccounting):
    """An STL holds each polygon cut into triangles that cover it once: concave outlines, holes
    joined in by bridges, the caps of extruded profiles and text, under a plain node and a
    mirroring one (whose polygons are saved with their corners reversed). Every facet lies in
    its polygon's plane and faces its way, its normal line too, and the facets' unsigned areas
    add up to the polygons' areas."""

    def test_every_facet_lies_in_its_polygon_and_faces_its_way(self):
        for chain in ([{}], MIRROR_X):
            for label, shape in concave_shapes():
                scene, node = chained_scene(chain, shape)
                polygons = placed_polygons(shape.to_mesh(), node.evaluate_global_transform(True))
                facets = parse_stl(saved(scene, F.STLASCII))
                with self.subTest(label, mirrored=chain == MIRROR_X):
                    self.assertIsNone(cut_mismatch(polygons, [corners for _, corners in facets]))
                    for normal, corners in facets:
                        self.assertGreater(dot(normal, area_vector(corners)), 0, (normal, corners))
                del scene, node, shape


if __name__ == "__main__":
    unittest.main()
