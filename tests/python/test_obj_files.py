"""Wavefront OBJ geometry: what a mesh holds (UVs, normals, the diffuse texture and the texture
statements of its library) through the file, point statements, and faces too short to keep."""
import io
import os
import tempfile
import unittest

import support
from obj_support import OBJ_SQUARE, SQUARE, TRIANGLE, WHITE, colour
from scene_files import attributed, cloud_of, corner_items, diffuse_of, geometry_of, joined, mesh_of, polyline, saved, vec3

orbyte = None


def setUpModule():
    global orbyte, F, f, u
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities


def texture_of(node):
    s = orbyte.shading
    texture = node.material.get_texture(s.Material.MAP_DIFFUSE) if node.material is not None else None
    return s.Texture._cast_to(texture).value.file_name if texture is not None else None


class MeshAttributes(support.HandleAccounting):
    """What a mesh holds beside its geometry survives OBJ: its UVs and normals as vt and vn
    lines with v/vt/vn corners, its material's diffuse texture as map_Kd."""

    def attributed(self, points, polygons, uvs=None, normals=None):
        """A mesh whose UVs are given per corner (polygon vertex, direct) and its normals per
        control point (direct)."""
        M, R = orbyte.entities.MappingMode, orbyte.entities.ReferenceMode
        mesh = attributed(mesh_of("m", points, polygons), M.POLYGON_VERTEX, R.DIRECT, uvs=uvs)
        return attributed(mesh, M.CONTROL_POINT, R.DIRECT, normals=normals)

    def textured(self, name, file_name):
        material = orbyte.shading.LambertMaterial(name)
        texture = orbyte.shading.Texture("t")
        texture.file_name = file_name
        material.set_texture(orbyte.shading.Material.MAP_DIFFUSE, texture)
        self.kept.append(material)
        return material

    def test_a_textured_scene_comes_back_with_its_uvs_normals_and_texture(self):
        e = orbyte.entities
        self.kept = []
        square = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
        square_uvs = [(0, 0), (0.5, 0), (0.5, 0.25), (0, 0.25), (0.5, 0), (0.5, 0.25), (0.75, 1)]
        up, side = (0, 0, 1), (0.6, 0, 0.8)
        rows = [
            # (node, mesh, material, corner forms written)
            ("both", self.attributed(square, [(0, 1, 2, 3), (1, 2, 3)], square_uvs, [up, up, side, up]),
             self.textured("wood", "textures/wood grain.png"), "v/vt/vn"),
            ("normals", self.attributed(TRIANGLE, [(0, 1, 2)], normals=[side, up, up]), None, "v//vn"),
            ("uvs", self.attributed(TRIANGLE, [(0, 1, 2)], uvs=[(1, 1), (0.125, 0), (0, 0.5)]),
             self.textured("tiles", "tiles\tnew.png"), "v/vt"),
            ("bare", mesh_of("m", TRIANGLE, [(0, 1, 2)]), None, "v"),
        ]
        scene = orbyte.Scene()
        for number, (name, mesh, material, _) in enumerate(rows):
            node = scene.root_node.create_child_node(name, mesh, material)
            node.transform.translation = vec3(number * 10, 0, 0)
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "textured.obj")
            scene.save(path, F.WAVEFRONT_OBJ)
            with open(path) as stream:
                text = stream.read()
            with open(os.path.join(folder, "textured.mtl")) as stream:
                library = stream.read()
            # the forms of the corners, object by object, and the numbers running through the file
            faces = [line.split()[1:] for line in text.split("\n") if line.startswith("f ")]
            self.assertEqual(faces, [["1/1/1", "2/2/2", "3/3/3", "4/4/4"], ["2/5/2", "3/6/3", "4/7/4"],
                                     ["5//5", "6//6", "7//7"], ["8/8", "9/9", "10/10"], ["11", "12", "13"]])
            self.assertEqual(sum(line.startswith("vt ") for line in text.split("\n")), 7 + 3)
            self.assertIn("\nvn 0.6 0 0.8\n", text)
            self.assertEqual([line for line in library.split("\n") if line.startswith("map_Kd")],
                             ["map_Kd textures/wood grain.png", "map_Kd tiles new.png"])
            again = orbyte.Scene.from_file(path)
            nodes = again.root_node.child_nodes
            self.assertEqual([n.name for n in nodes], [name for name, _, _, _ in rows])
            for (name, mesh, material, _), node in zip(rows, nodes):
                with self.subTest(name):
                    read = orbyte.entities.Mesh._cast_to(node.entity).value
                    self.assertEqual([list(p) for p in read.polygons], [list(p) for p in mesh.polygons])
                    for kind in (e.VertexElementType.UV, e.VertexElementType.NORMAL):
                        self.assertEqual(corner_items(read, kind), corner_items(mesh, kind))
            # the file name as given, on one line
            self.assertEqual([texture_of(n) for n in nodes], ["textures/wood grain.png", None, "tiles new.png", None])
            # turned from y-up to z-up as the points are, and back when read so
            options = f.ObjSaveOptions()
            options.flip_coordinate_system = True
            scene.save(path, options)
            with open(path) as stream:
                self.assertIn("\nvn 0.6 -0.8 0\n", stream.read())
            load = f.ObjLoadOptions()
            load.flip_coordinate_system = True
            load.scale = 3.0
            flipped = orbyte.Scene()
            flipped.open(path, load)
            read = orbyte.entities.Mesh._cast_to(flipped.root_node.child_nodes[0].entity).value
            self.assertEqual(corner_items(read, e.VertexElementType.NORMAL), corner_items(rows[0][1], e.VertexElementType.NORMAL))
            # a point cloud names vertices only
            options.point_cloud = True
            options.flip_coordinate_system = False
            lines = saved(scene, options).decode().split("\n")
            self.assertEqual([line for line in lines if line.startswith(("vt", "vn", "f"))], [])
            self.assertIn("p 1 2 3 4", lines)
            del again, nodes, node, read, flipped, options, load
        del scene, rows, mesh, material, self.kept

    def test_a_file_as_another_program_exports_it(self):
        e = orbyte.entities
        obj = ("# exported by a modelling program\r\nmtllib crate.mtl\r\no Crate\r\n"
               "v -1 -1 1\r\nv 1 -1 1\r\nv 1 1 1\r\nv -1 1 1\r\n"
               "vt 0 0\r\nvt 1 0\r\nvt 1 1\r\nvt 0 1 0\r\nvn 0 0 1\r\nvn 0 0.6 0.8\r\n"
               "usemtl Wood\r\ns off\r\nf 1/1/1 2/2/1 3/3/2 4/4/2\r\n"
               "o Label\r\nv 0 0 2\r\nv 1 0 2\r\nv 0 1 2\r\nvt 0.5 0.25\r\n"
               "usemtl Paper\r\nf -3/-1 -2/-2 -1/-1\r\nf 5//-1 6//1 7//2\r\n")
        mtl = ("# material library\r\nnewmtl Wood\r\nNs 250\r\nKa 1 1 1\r\nKd 0.75 0.5 0.25\r\n"
               "Ks 0.5 0.5 0.5\r\nNi 1.45\r\nd 1\r\nillum 2\r\nmap_Kd -s 1 1 1 -o 0 0 0 textures/wood grain.png\r\n"
               "\r\nnewmtl Paper\r\nKd 1 1 1\r\nmap_Kd paper.png\r\n")
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "crate.obj")
            for name, text in (("crate.obj", obj), ("crate.mtl", mtl)):
                with open(os.path.join(folder, name), "w", newline="") as stream:
                    stream.write(text)
            nodes = orbyte.Scene.from_file(path).root_node.child_nodes
            self.assertEqual([n.name for n in nodes], ["Crate", "Label"])
            crate = orbyte.entities.Mesh._cast_to(nodes[0].entity).value
            self.assertEqual(corner_items(crate, e.VertexElementType.UV), [[(0, 0), (1, 0), (1, 1), (0, 1)]])
            self.assertEqual(corner_items(crate, e.VertexElementType.NORMAL),
                             [[(0, 0, 1), (0, 0, 1), (0, 0.6, 0.8), (0, 0.6, 0.8)]])
            self.assertEqual((colour(diffuse_of(nodes[0])), texture_of(nodes[0])),
                             ((0.75, 0.5, 0.25), "textures/wood grain.png"))
            label = orbyte.entities.Mesh._cast_to(nodes[1].entity).value
            self.assertEqual([list(p) for p in label.polygons], [[0, 1, 2], [0, 1, 2]])
            # relative numbers count back from the last item read: vt -1 is the fifth, -2 the fourth
            uvs = corner_items(label, e.VertexElementType.UV)
            self.assertEqual(uvs[0], [(0.5, 0.25), (0, 1), (0.5, 0.25)])
            normals = corner_items(label, e.VertexElementType.NORMAL)
            self.assertEqual(normals[1], [(0, 0.6, 0.8), (0, 0, 1), (0, 0.6, 0.8)])
            self.assertEqual(texture_of(nodes[1]), "paper.png")
            del nodes, crate, label

    def test_a_byte_order_mark_before_the_first_statement(self):
        for first in ("v 5 5 5", "o marked", "mtllib m.mtl"):
            with self.subTest(first):
                text = "\ufeff" + first + "\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf -3 -2 -1\n"
                if first.startswith("v"):
                    text += "f 1 2 3\n"
                with tempfile.TemporaryDirectory() as folder:
                    path = os.path.join(folder, "marked.obj")
                    with open(path, "wb") as stream:
                        stream.write(text.encode())
                    scene = orbyte.Scene.from_file(path)
                nodes = scene.root_node.child_nodes
                self.assertEqual([n.name for n in nodes], ["marked" if first == "o marked" else ""])
                expected = ([(0, 0, 0), (1, 0, 0), (0, 1, 0)], [[0, 1, 2]])
                if first.startswith("v"):
                    # the points in the file's order
                    expected = ([(5, 5, 5)] + expected[0], [[1, 2, 3], [0, 1, 2]])
                self.assertEqual(geometry_of(nodes[0]), expected)
                del scene, nodes

    def texture_name_rows(self):
        """(texture file name as set, what its map_Kd line holds after the statement, the name
        read back)."""
        return [
            ("wood.png", "wood.png", "wood.png"),
            ("wood grain.png", "wood grain.png", "wood grain.png"),
            ("textures/-x.png", "textures/-x.png", "textures/-x.png"),
            ("./wood.png", "./wood.png", "./wood.png"),
            # a reader would take these for options: written after "./", the same file
            ("-clamp on.png", "./-clamp on.png", "-clamp on.png"),
            ("-s 1 a.png", "./-s 1 a.png", "-s 1 a.png"),
            ("-o.png", "./-o.png", "-o.png"),
            ("-.png", "./-.png", "-.png"),
            ("-", "./-", "-"),
            # or trim its blank
            (" lead.png", "./ lead.png", " lead.png"),
            ("\t-tab.png", "./ -tab.png", " -tab.png"),
            ("\u3000wide.png", "./\u3000wide.png", "\u3000wide.png"),
            # a "./" before such a name is the user's, and kept
            ("./-x.png", "././-x.png", "./-x.png"),
            ("././ lead.png", "./././ lead.png", "././ lead.png"),
            # blanks at the end: no reader keeps them
            ("trail.png \t", "trail.png", "trail.png"),
            ("  ", None, None),
        ]

    def test_texture_names_come_back_as_set(self):
        rows = self.texture_name_rows()
        self.kept = []
        scene = orbyte.Scene()
        for number, (name, _, _) in enumerate(rows):
            scene.root_node.create_child_node("n%d" % number, mesh_of("m", TRIANGLE, [(0, 1, 2)]),
                                              self.textured("m%d" % number, name))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "named.obj")
            scene.save(path, F.WAVEFRONT_OBJ)
            with open(os.path.join(folder, "named.mtl"), encoding="utf-8") as stream:
                library = stream.read()
            written, material = {}, None
            for line in library.split("\n"):
                if line.startswith("newmtl "):
                    material = line[7:]
                elif line.startswith("map_Kd "):
                    written[material] = line[7:]
            nodes = orbyte.Scene.from_file(path).root_node.child_nodes
            self.assertEqual([n.name for n in nodes], ["n%d" % number for number in range(len(rows))])
            for number, ((name, line, back), node) in enumerate(zip(rows, nodes)):
                with self.subTest(name):
                    self.assertEqual(written.get("m%d" % number), line)
                    self.assertEqual(texture_of(node), back)
                    if line is not None:
                        # a reader taking the rest of the line finds no option, no blank to trim,
                        # and the file the name read back leads to beside the library
                        self.assertEqual(line, line.strip())
                        self.assertFalse(line.startswith("-"))
                        self.assertEqual(os.path.normpath(os.path.join(folder, line)),
                                         os.path.normpath(os.path.join(folder, back)))
            del nodes, node
        del scene, self.kept

    def check_libraries(self, cases):
        """Each case (library text, (texture file name, colour)): what material "a" of an OBJ
        beside that library opens with."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "t.obj")
            with open(path, "w") as stream:
                stream.write("mtllib t.mtl\n" + OBJ_SQUARE + "usemtl a\nf 1 2 3\n")
            for library, expected in cases:
                with self.subTest(library):
                    with open(os.path.join(folder, "t.mtl"), "w", encoding="utf-8") as stream:
                        stream.write(library)
                    node = orbyte.Scene.from_file(path).root_node.child_nodes[0]
                    self.assertEqual((texture_of(node), colour(diffuse_of(node))), expected)
                    del node

    def test_texture_statements(self):
        cases = [
            ("map_Kd wood.png", "wood.png"),
            ("map_Kd -s 1 1 1 wood.png", "wood.png"),
            ("map_Kd -o 0.5 -s 2 2 -t 1 -bm 0.3 -clamp on -mm 0 1 -blendu off -blendv on -cc off -boost 2 "
             "-imfchan l -texres 512 wood grain.png", "wood grain.png"),
            ("map_Kd\t-s 1 1 1 2.png  \t", "2.png"),
            ("map_Kd C:\\textures\\wood.png", "C:\\textures\\wood.png"),
            ("map_Kd -dash.png", "-dash.png"),
            # each option takes its own arguments, and the rest is the name
            ("map_Kd -s 1 a.png", "a.png"),
            ("map_Kd -o 1 -2.5 a.png", "a.png"),
            ("map_Kd -t 1 2 3 4 a.png", "4 a.png"),
            ("map_Kd -mm 0 1 2.png", "2.png"),
            ("map_Kd -bm -0.5 -boost 1.5e0 -texres 512 on", "on"),
            ("map_Kd -clamp off -clamp.png", "-clamp.png"),
            ("map_Kd -imfchan z -type cube_top -blendu on -s 1 a.png", "a.png"),
            ("map_Kd -S 2 -CLAMP On -IMFCHAN R a.png", "a.png"),
            # a word that begins with "-" and is no option begins the name
            ("map_Kd -x 1 a.png", "-x 1 a.png"),
            ("map_Kd -clamp on -on.png", "-on.png"),
            ("map_Kd -s 1 -- a.png", "-- a.png"),
            # one "./" before a name that needs it is the writer's guard; any other stays
            ("map_Kd ./-clamp on.png", "-clamp on.png"),
            ("map_Kd -s 1 ./-s 1 a.png", "-s 1 a.png"),
            ("map_Kd ./ lead.png", " lead.png"),
            ("map_Kd ././-x.png", "./-x.png"),
            ("map_Kd ./wood.png", "./wood.png"),
            ("map_Kd ./", "./"),
            # nothing left for the name, or an option without its arguments or with one of the
            # wrong kind: passed over
            ("map_Kd", None),
            ("map_Kd -s 1 1 1", None),
            ("map_Kd -s", None),
            ("map_Kd -mm 0", None),
            ("map_Kd -mm 0 x.png", None),
            ("map_Kd -s x wood.png", None),
            ("map_Kd -clamp on.png", None),
            ("map_Kd -blendu yes a.png", None),
            ("map_Kd -imfchan q a.png", None),
            ("map_Kd -type cylinder a.png", None),
            ("map_Kd -s nan a.png", None),
            ("map_Kd -bm infinity a.png", None),
            ("map_Kd -o 1e a.png", None),
        ]
        self.check_libraries([("newmtl a\nKd 0 1 0\n" + line + "\n", (expected, (0, 1, 0)))
                              for line, expected in cases])
        # a statement passed over keeps what an earlier one gave
        self.check_libraries([("newmtl a\nKd 0 1 0\nmap_Kd kept.png\nmap_Kd -clamp on.png\n", ("kept.png", (0, 1, 0)))])

    def test_statements_in_any_case(self):
        cases = [
            ("newmtl a\nkd 0 1 0\nmap_kd t.png\n", ("t.png", (0, 1, 0))),
            ("NEWMTL a\nKD 0.5\nMAP_KD -S 2 -CLAMP ON T.PNG\n", ("T.PNG", (0.5, 0.5, 0.5))),
            ("NewMtl a\nkD 0 0 1\nMap_kD ./-t.png\n", ("-t.png", (0, 0, 1))),
            # the material's name is compared as it is written
            ("newmtl A\nKd 1 0 0\nmap_Kd t.png\n", (None, WHITE)),
            # only ASCII letters are taken in either case: a Kelvin sign is no K
            ("newmtl a\n\u212ad 1 0 0\nmap_\u212ad t.png\n", (None, WHITE)),
        ]
        self.check_libraries(cases)

    def test_malformed_corners(self):
        head = OBJ_SQUARE + "vt 0 0\nvt 1 0\nvn 0 0 1\n"
        cases = [
            ("f 1/1 2 3", "OBJ line 8: the corners of a face mix the forms v, v/vt, v//vn and v/vt/vn: 'f 1/1 2 3'"),
            ("f 1/1/1 2//1 3/1/1",
             "OBJ line 8: the corners of a face mix the forms v, v/vt, v//vn and v/vt/vn: 'f 1/1/1 2//1 3/1/1'"),
            ("f 1 2 3//1", "OBJ line 8: the corners of a face mix the forms v, v/vt, v//vn and v/vt/vn: 'f 1 2 3//1'"),
            # an empty slot is the form without it: "1//" is v, "1/1/" v/vt
            ("f 1// 2/1 3/1", "OBJ line 8: the corners of a face mix the forms v, v/vt, v//vn and v/vt/vn: 'f 1// 2/1 3/1'"),
            ("f 1/1/ 2/1/1 3/1/1",
             "OBJ line 8: the corners of a face mix the forms v, v/vt, v//vn and v/vt/vn: 'f 1/1/ 2/1/1 3/1/1'"),
            # a vertex the file does not give is refused; a texture coordinate or normal is dropped
            ("f 1 2 5", "OBJ line 8: no vertex 5"),
            ("f 1/1 0/1 3/1", "OBJ line 8: no vertex 0"),
            ("f 1/x 2/1 3/1", "OBJ line 8 is malformed: 'f 1/x 2/1 3/1'"),
            ("f 1//1.5 2//1 3//1", "OBJ line 8 is malformed: 'f 1//1.5 2//1 3//1'"),
            ("f 1/1/1/1 2/1/1/1 3/1/1/1", "OBJ line 8 is malformed: 'f 1/1/1/1 2/1/1/1 3/1/1/1'"),
            ("f /1 /1 /1", "OBJ line 8 is malformed: 'f /1 /1 /1'"),
            ("vt", "OBJ line 8 is malformed: 'vt'"),
            ("vt 0 x", "OBJ line 8 is malformed: 'vt 0 x'"),
            ("vn 0 1", "OBJ line 8 is malformed: 'vn 0 1'"),
        ]
        for line, message in cases:
            with self.subTest(line):
                with self.assertRaises(RuntimeError) as caught:
                    orbyte.Scene().open(io.BytesIO((head + line + "\n").encode()))
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): " + message)
        # faces of one object in different forms, each whole, are sound; a vt without v is 0
        scene = orbyte.Scene()
        scene.open(io.BytesIO((head + "vt 0.5\nf 1/1 2/2 3/3\nf 1 3 4\nf 2//1 3//1 4//1\n").encode()))
        mesh = orbyte.entities.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
        self.assertEqual(corner_items(mesh, orbyte.entities.VertexElementType.UV)[0], [(0, 0), (1, 0), (0.5, 0)])
        self.assertEqual(corner_items(mesh, orbyte.entities.VertexElementType.NORMAL)[2], [(0, 0, 1)] * 3)
        del scene, mesh

    def test_groups_that_name_each_others_items(self):
        """Seeded random files of groups, each writing its own v, vt and vn lines (some none)
        and faces that name mostly its own items, sometimes another group's before it, by
        positive and negative numbers, some without UVs or normals, some under a second
        material: every face of every part comes back with the points, UVs and normals its
        corners named, each part's points in the file's order, none lost or shifted by a run."""
        import random
        e = orbyte.entities
        for seed in range(20):
            rng = random.Random(seed)
            lines, faces = ["mtllib none.mtl\n"], {}
            points, uvs, normals = [], [], []
            # a usemtl holds across g lines, until the next one
            material = None
            for g in range(rng.randint(1, 12)):
                name = "part%d" % g
                lines.append("g %s\n" % name)
                own = [len(points), len(uvs), len(normals)]
                for _ in range(rng.choice([0, 3, 5, 9])):
                    points.append((g + rng.randint(0, 999) / 64.0, rng.randint(-99, 99) / 8.0, -1e6 + rng.randint(0, 9)))
                    uvs.append((rng.randint(0, 64) / 64.0, rng.randint(0, 64) / 64.0))
                    normals.append((0.0, rng.choice([-1.0, 1.0]), 0.0))
                    lines.append("v %r %r %r\nvt %r %r\nvn %r %r %r\n" % (points[-1] + uvs[-1] + normals[-1]))
                if not points:
                    continue
                for _ in range(rng.randint(0, 6)):
                    if rng.random() < 0.2:
                        material = rng.choice(["red", "blue"])
                        lines.append("usemtl %s\n" % material)
                    low = own[0] if rng.random() < 0.8 and own[0] < len(points) else 0
                    picked = [rng.randrange(low, len(points)) for _ in range(rng.choice([3, 4]))]
                    form = rng.choice(["v", "v/vt", "v//vn", "v/vt/vn"])
                    corners = []
                    for i in picked:
                        number = str(i + 1) if rng.random() < 0.5 else str(i - len(points))
                        corners.append({"v": number, "v/vt": number + "/" + number, "v//vn": number + "//" + number,
                                        "v/vt/vn": number + "/" + number + "/" + number}[form])
                    lines.append("f " + " ".join(corners) + "\n")
                    faces.setdefault((name, material), []).append(
                        ([points[i] for i in picked], [uvs[i] for i in picked] if "vt" in form else None,
                         [normals[i] for i in picked] if "vn" in form else None))
            scene = orbyte.Scene()
            scene.open(io.BytesIO("".join(lines).encode()))
            read = {}
            for node in scene.root_node.child_nodes:
                if node.entity is None:
                    continue
                mesh = e.Mesh._cast_to(node.entity).value
                xyz = [(p.x, p.y, p.z) for p in mesh.control_points]
                self.assertEqual(xyz, sorted(xyz, key=points.index), "points in the file's order")
                found = corner_items(mesh, e.VertexElementType.UV)
                normal = corner_items(mesh, e.VertexElementType.NORMAL)
                material = node.material.name if node.material is not None else None
                read[(node.name, material)] = [
                    ([xyz[i] for i in polygon], found[k] if found and None not in found[k] else None,
                     normal[k] if normal and None not in normal[k] else None)
                    for k, polygon in enumerate(mesh.polygons)]
                # a group of points and no face keeps them, in a mesh of no polygon
                if not read[(node.name, material)]:
                    del read[(node.name, material)]
                del mesh
            self.assertEqual(read, faces, "seed %d" % seed)
            del scene

    def test_every_form_of_a_number_reads_to_the_nearest_double(self):
        """A coordinate in each form a file writes reads to the double nearest its decimal
        value (Python's float of the same text), however many digits it has, near the ends of
        the range and in its halfway cases; a form that is no number is refused."""
        import random
        forms = ["1.", ".5", "+.5", "-.5", "+1.25", "1e5", "1E+05", "-1.5e-3", "1.5e-0", "00012.5", "0.000",
                 "-0.0", "-0.", "0.1234567890123456789", "123456789012345678901234567890.5", "1e308", "1.7976931348623157e308",
                 "4.9e-324", "2.4703282292062328e-324", "2.4703282292062327e-324", "1e-400", "9007199254740993.0",
                 "9007199254740992.5", "0.30000000000000004", "1e22", "1e23", "8.98846567431158e307", "123456789.25",
                 "1234567890", "-2147483648", "+0e0", ".5e1", "5.e-1"]
        rng = random.Random(81)
        for _ in range(300):
            digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 20)))
            point = rng.randint(0, len(digits))
            text = rng.choice(["", "-", "+"]) + digits[:point] + "." + digits[point:]
            forms.append(text + rng.choice(["", "e%d" % rng.randint(-330, 310), "E+%d" % rng.randint(0, 20)]))
        kept = [text for text in forms if abs(float(text)) < 1e300]
        body = "".join("v %s 0 0\n" % text for text in kept)
        for route in ("stream", "path"):
            with self.subTest(by=route):
                if route == "stream":
                    scene = orbyte.Scene()
                    scene.open(io.BytesIO(body.encode()))
                else:
                    with tempfile.TemporaryDirectory() as folder:
                        path = os.path.join(folder, "numbers.obj")
                        with open(path, "w") as out:
                            out.write(body)
                        scene = orbyte.Scene.from_file(path)
                mesh = orbyte.entities.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
                read = [p.x for p in mesh.control_points]
                self.assertEqual([(t, repr(x)) for t, x in zip(kept, read)], [(t, repr(float(t))) for t in kept])
                del scene, mesh
        for text in ("1e", "1e+", "e5", ".", "-", "+", "1.5.", "1..5", "--1", "1e5.5", "0x10", "1_0", "1,5", "1.5f", "5e-", ". 5"):
            with self.subTest(text):
                with self.assertRaises(RuntimeError) as caught:
                    orbyte.Scene().open(io.BytesIO(("v 0 0 0\nv %s 0 0\n" % text).encode()))
                self.assertIn("OBJ line 2 is malformed", str(caught.exception))


def nodes_of(text, held):
    """(name, the geometry of its mesh or None, what `held` finds in it) of each node of the OBJ text opened."""
    scene = orbyte.Scene()
    scene.open(io.BytesIO(text.encode()))
    found = []
    for node in scene.root_node.child_nodes:
        mesh = next((m for m in (orbyte.entities.Mesh._cast_as(entity).value for entity in node.entities) if m is not None),
                    None)
        found.append((node.name, geometry_of(node) if mesh is not None else None, held(node)))
    return found


def kind_of(entity):
    e = orbyte.entities
    return next((kind.__name__ for kind in (e.Mesh, e.PointCloud) if kind._cast_as(entity).value is not None), None)


class PointStatements(support.HandleAccounting):
    """A point cloud goes through OBJ as its vertices named by a "p" statement, and a "p"
    statement opens as a point cloud."""

    def test_a_point_cloud_comes_back(self):
        e = orbyte.entities
        scene = orbyte.Scene()
        cloud = e.PointCloud("cloud")
        cloud.control_points.extend([u.Vector4(1.0, 2.0, 3.0, 1.0), u.Vector4(4.0, 5.5, 6.0, 1.0),
                                     u.Vector4(-1.0, 0.0, 0.25, 1.0)])
        scene.root_node.create_child_node("before", mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        scene.root_node.create_child_node("points", cloud).transform.translation = vec3(10, 0, 0)
        both = scene.root_node.create_child_node("both", mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        both.add_entity(e.PointCloud.from_geometry(mesh_of("m", [(7, 7, 7), (8, 8, 8)], [])))
        text = saved(scene, F.WAVEFRONT_OBJ).decode()
        self.assertEqual([line for line in text.splitlines() if line.startswith(("o ", "f ", "p "))],
                         ["o before", "f 1 2 3", "o points", "p 4 5 6", "o both", "p 10 11", "f 7 8 9"])
        again = orbyte.Scene()
        again.open(io.BytesIO(text.encode()))
        nodes = again.root_node.child_nodes
        self.assertEqual([n.name for n in nodes], ["before", "points", "both"])
        self.assertEqual([[kind_of(entity) for entity in n.entities] for n in nodes],
                         [["Mesh"], ["PointCloud"], ["Mesh", "PointCloud"]])
        self.assertEqual(cloud_of(nodes[1]), [(11, 2, 3), (14, 5.5, 6), (9, 0, 0.25)])
        self.assertEqual(cloud_of(nodes[2]), [(7, 7, 7), (8, 8, 8)])
        self.assertEqual(geometry_of(nodes[2]), (TRIANGLE, [[0, 1, 2]]))
        self.assertEqual(saved(again, F.WAVEFRONT_OBJ).decode(), text)
        del scene, cloud, both, again, nodes

    def test_point_statements_of_other_programs(self):
        rows = [
            # every point statement of an object is one point cloud, its points in their order; a
            # point nothing names stays in its object, in a mesh without faces
            ("o a\n" + OBJ_SQUARE + "p 3\np 1 -1\n", [("a", ([(1, 0, 0)], []), [(1, 1, 0), (0, 0, 0), (0, 1, 0)])]),
            # a point a face uses is the mesh's, and the cloud's where a statement names it too
            ("o a\n" + OBJ_SQUARE + "f 1 2 3\np 3 4\n",
             [("a", ([(0, 0, 0), (1, 0, 0), (1, 1, 0)], [[0, 1, 2]]), [(1, 1, 0), (0, 1, 0)])]),
            ("o a\n" + OBJ_SQUARE + "p 2\no b\np 4\n",
             [("a", ([(0, 0, 0), (1, 1, 0)], []), [(1, 0, 0)]), ("b", None, [(0, 1, 0)])]),
            # a point statement that names no point names nothing
            ("o a\n" + OBJ_SQUARE + "p\nf 1 2 3\n", [("a", (SQUARE, [[0, 1, 2]]), None)]),
        ]
        for text, expected in rows:
            with self.subTest(text):
                self.assertEqual(nodes_of(text, cloud_of), expected)


class ShortFaces(support.HandleAccounting):
    """A face of fewer than three corners is passed over as it is read, with the texture
    coordinates and normals of its corners, so that a file that holds one opens and saves;
    its points stay in their object, as every point written in it does."""

    def test_short_faces_are_passed_over(self):
        e = orbyte.entities
        head = OBJ_SQUARE + "vt 0 0\nvt 1 0\nvt 1 1\nvt 0.5 0.5\nvn 0 0 1\nvn 1 0 0\n"
        sound = (SQUARE, [[0, 1, 2]])
        cases = [
            ("f 1 2 3\nf 1 4", sound, None, None),
            ("f 4 1\nf 1 2 3\nf 2", sound, None, None),
            ("f\nf 1 2 3", sound, None, None),
            # the texture coordinates and normals only a short face names are not taken in
            ("f 4/4/2 1/4/2\nf 1/1/1 2/2/1 3/3/1", sound, [[(0, 0), (1, 0), (1, 1)]], [[(0, 0, 1)] * 3]),
            ("f 1//2 2//2\nf 1//1 2//1 3//1", sound, None, [[(0, 0, 1)] * 3]),
            ("f 1/4 3/4\nf 1/1 2/2 3/3", sound, [[(0, 0), (1, 0), (1, 1)]], None),
        ]
        for body, geometry, uvs, normals in cases:
            with self.subTest(body):
                scene = orbyte.Scene()
                scene.open(io.BytesIO(("o a\n" + head + body + "\n").encode()))
                node = scene.root_node.child_nodes[0]
                self.assertEqual(geometry_of(node), geometry)
                mesh = e.Mesh._cast_to(node.entity).value
                for kind, cast, expected in ((e.VertexElementType.UV, e.VertexElementUV, uvs),
                                             (e.VertexElementType.NORMAL, e.VertexElementNormal, normals)):
                    self.assertEqual(corner_items(mesh, kind), expected)
                    element = mesh.get_element(kind)
                    if element is not None:
                        # the element holds the items of the sound face, none of the short ones'
                        data = [tuple(getattr(v, a) for a in "xyz"[:len(expected[0][0])])
                                for v in cast._cast_to(element).value.data]
                        self.assertEqual(sorted(data), sorted(set(expected[0])))
                # and the scene saves in every format
                for kind in (F.WAVEFRONT_OBJ, F.PLY, F.STLASCII):
                    self.assertTrue(saved(scene, kind))
                del scene, node, mesh, element
        # an object of short faces alone opens as a mesh of its points without faces
        scene = orbyte.Scene()
        scene.open(io.BytesIO(("o a\n" + OBJ_SQUARE + "f 1 2\nf 3\n").encode()))
        self.assertEqual([(n.name, geometry_of(n)) for n in scene.root_node.child_nodes], [("a", (SQUARE, []))])
        del scene



class OtherProgramsSyntax(support.HandleAccounting):
    """What other programs write and readers take: empty slots, references to texture
    coordinates and normals the file does not give (dropped for their face, its geometry kept),
    statements continued over lines with a backslash."""

    def faces(self, text):
        """The single node's geometry, and its UVs and normals per corner (None for none)."""
        e = orbyte.entities
        scene = orbyte.Scene()
        scene.open(io.BytesIO(text.encode()))
        node = scene.root_node.child_nodes[0]
        mesh = e.Mesh._cast_to(node.entity).value
        found = (geometry_of(node), corner_items(mesh, e.VertexElementType.UV),
                 corner_items(mesh, e.VertexElementType.NORMAL))
        del scene, node, mesh
        return found

    def test_empty_slots_and_missing_references(self):
        head = OBJ_SQUARE + "vt 0 0\nvt 1 0\nvn 0 0 1\n"
        face, two = [[0, 1, 2]], [[(0, 0), (1, 0), (0, 0)]]
        rows = [
            ("f 1// 2// 3//", face, None, None),
            ("f 1/ 2/ 3/", face, None, None),
            ("f 1/1/ 2/2/ 3/1/", face, two, None),
            ("f 1//1 2// 3//", None, None, None),
            # two corners are a short face, passed over whatever their slots
            ("f 1// 2//\nf 1 2 3", face, None, None),
            ("f 1/1/ 2/1/\nf 1 2 3", face, None, None),
            # a reference past the items, or 0, drops those of its face; the geometry stays
            ("f 1/3 2/1 3/1", face, None, None),
            ("f 1/0 2/1 3/1", face, None, None),
            ("f 1/-3 2/1 3/1", face, None, None),
            ("f 1/1/2 2/2/1 3/1/1", face, two, None),
            ("f 1/3/1 2/2/1 3/1/1", face, None, [[(0, 0, 1)] * 3]),
            ("f 1/1/-2 2/2/1 3/1/1", face, two, None),
            # a later face keeps its own, and the face that dropped them takes none of its
            ("f 1/3 2/1 3/1\nf 1/1 3/2 4/1", [[0, 1, 2], [0, 2, 3]], [[None] * 3, [(0, 0), (1, 0), (0, 0)]], None),
            ("f 1/1 3/2 4/1\nf 1/3 2/1 3/1", [[0, 2, 3], [0, 1, 2]], [[(0, 0), (1, 0), (0, 0)], [None] * 3], None),
            ("f 1//1 2//1 3//1\nf 1//1 3//2 4//1", [[0, 1, 2], [0, 2, 3]], None, [[(0, 0, 1)] * 3, [None] * 3]),
        ]
        for body, polygons, uvs, normals in rows:
            with self.subTest(body):
                if polygons is None:
                    with self.assertRaises(RuntimeError):
                        self.faces(head + body + "\n")
                    continue
                self.assertEqual(self.faces(head + body + "\n"), ((SQUARE, polygons), uvs, normals))
        # references other readers drop, in a file of no vt and no vn at all
        self.assertEqual(self.faces(OBJ_SQUARE + "f 1/1 2/2 3/3\nf 1//1 3//1 4//1\nf 1/1/1 2/2/2 4/4/4\n"),
                         ((SQUARE, [[0, 1, 2], [0, 2, 3], [0, 1, 3]]), None, None))

    def test_statements_continued_over_lines(self):
        quad = (SQUARE, [[0, 1, 2, 3]])
        for end in ("\n", "\r\n", "\r"):
            rows = [
                ("f 1 2 \\" + end + "3 4", quad),
                ("f 1 2\\" + end + "3 4", quad),
                ("f 1 \\" + end + "2 \\" + end + "3 \\" + end + "4", quad),
                ("f \\" + end + "1 2 3 4", quad),
                # a backslash on the last line continues it into nothing
                ("f 1 2 3 4 \\", quad),
                # a backslash in a comment continues nothing: the next line is a statement
                ("# a comment \\" + end + "f 1 2 3 4", quad),
                ("f 1 2 3 4 # a comment \\" + end + "f 1 2 3", (SQUARE, [[0, 1, 2, 3], [0, 1, 2]])),
                ("f 1 2 \\ # a comment" + end + "3 4 # another \\" + end + "f 1 2 3", (SQUARE, [[0, 1, 2, 3], [0, 1, 2]])),
                ("f 1 2 3 4" + end + "v 5 \\" + end + "6 7", (SQUARE + [(5, 6, 7)], [[0, 1, 2, 3]])),
            ]
            for body, geometry in rows:
                with self.subTest(body, end=repr(end)):
                    text = OBJ_SQUARE.replace("\n", end) + body + end
                    self.assertEqual(self.faces(text)[0], geometry)
            # a name keeps the backslash it ends in: a name runs to its line's end
            scene = orbyte.Scene()
            scene.open(io.BytesIO(("o dir\\" + end + OBJ_SQUARE.replace("\n", end) + "f 1 2 3" + end).encode()))
            self.assertEqual([(n.name, geometry_of(n)) for n in scene.root_node.child_nodes],
                             [("dir\\", (SQUARE, [[0, 1, 2]]))])
            # a line number after a continued statement counts every line
            with self.assertRaises(RuntimeError) as caught:
                self.faces(OBJ_SQUARE.replace("\n", end) + "f 1 2 \\" + end + "3 4" + end + "vt x" + end)
            self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): OBJ line 7 is malformed: 'vt x'")
            del scene


def line_of(node):
    """The points and segments of the node's line entity; None when it has none."""
    e = orbyte.entities
    for entity in node.entities:
        line = e.Line._cast_as(entity).value
        if line is not None:
            return (polyline(line), [list(s) for s in line.segments])
    return None


# a cube's twelve edges, as a wireframe writes them
CUBE_POINTS = [(x, y, z) for x in (0, 1) for y in (0, 1) for z in (0, 1)]
CUBE_EDGES = [[a, b] for a in range(8) for b in range(a + 1, 8)
              if sum(p != q for p, q in zip(CUBE_POINTS[a], CUBE_POINTS[b])) == 1]


class MissingReferences(support.HandleAccounting):
    """A face that names a vt or vn the file does not give opens with its geometry and no
    texture coordinate or normal at all, never another face's; a save writes it without them
    beside the faces that have them, and every format keeps it so or writes none."""

    NORMALS = OBJ_SQUARE + "vn 0 0 1\nvn 0 0 -1\nf 1//2 2//2 3//2\nf 1//1 3//9 4//1\n"
    UVS = OBJ_SQUARE + "vt 0 0\nvt 0.5 0.5\nf 1/2 2/2 3/2\nf 1/2 3/7 4/2\n"

    def items(self, scene):
        e = orbyte.entities
        node = scene.root_node.child_nodes[0]
        mesh = e.Mesh._cast_to(node.entity).value
        found = (geometry_of(node), corner_items(mesh, e.VertexElementType.UV), corner_items(mesh, e.VertexElementType.NORMAL))
        del node, mesh
        return found

    def test_the_face_keeps_its_geometry_and_takes_no_item(self):
        rows = [
            # (file, its corners' UVs, normals, the OBJ a save writes after its first line)
            ("vn", self.NORMALS, None, [[(0, 0, -1)] * 3, [None] * 3],
             "o \n" + OBJ_SQUARE + "vn 0 0 -1\nf 1//1 2//1 3//1\nf 1 3 4\n"),
            ("vt", self.UVS, [[(0.5, 0.5)] * 3, [None] * 3], None,
             "o \n" + OBJ_SQUARE + "vt 0.5 0.5\nf 1/1 2/1 3/1\nf 1 3 4\n"),
            # the face without them first: the kept face's items are numbered from 1 all the same
            ("vn, the face without first", OBJ_SQUARE + "vn 0 0 1\nvn 0 0 -1\nf 1//1 3//0 4//1\nf 1//2 2//2 3//2\n",
             None, [[None] * 3, [(0, 0, -1)] * 3],
             "o \n" + OBJ_SQUARE + "vn 0 0 -1\nf 1 3 4\nf 1//1 2//1 3//1\n"),
            ("both, vn missing", OBJ_SQUARE + "vt 0 0\nvt 1 1\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nf 1/2/1 3/2/2 4/2/1\n",
             [[(0, 0)] * 3, [(1, 1)] * 3], [[(0, 0, 1)] * 3, [None] * 3],
             "o \n" + OBJ_SQUARE + "vt 0 0\nvt 1 1\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\nf 1/2 3/2 4/2\n"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for label, text, uvs, normals, written in rows:
                name = os.path.join(folder, "m.obj")
                with open(name, "w") as stream:
                    stream.write(text)
                polygons_here = [[0, 1, 2], [0, 2, 3]] if "first" not in label else [[0, 2, 3], [0, 1, 2]]
                held = ((SQUARE, polygons_here), uvs, normals)
                scene = orbyte.Scene.from_file(name)
                with self.subTest(label, route="opened"):
                    self.assertEqual(self.items(scene), held)
                data = saved(scene, F.WAVEFRONT_OBJ)
                with self.subTest(label, route="saved as OBJ"):
                    self.assertEqual(data.decode().split("\n", 1)[1], written)
                # what the save wrote, the document and the PDF open again as the file held
                for route, how in [("OBJ", F.WAVEFRONT_OBJ), ("document", F.get_format_by_extension(".oscene")),
                                   ("PDF", F.PDF)]:
                    with self.subTest(label, route=route):
                        again = orbyte.Scene()
                        again.open(io.BytesIO(saved(scene, how)))
                        self.assertEqual(self.items(again), held)
                        del again
                # a PLY keeps an item a point: the face's points would take another face's, so
                # the element a face lacks is not written, the other is
                with self.subTest(label, route="PLY"):
                    header = saved(scene, F.PLY).split(b"end_header")[0]
                    self.assertEqual(b" nx\n" in header, normals is not None and None not in normals[0] + normals[1])
                    self.assertEqual(b" s\n" in header, uvs is not None and None not in uvs[0] + uvs[1])
                del scene

    def test_a_mesh_whose_element_gives_a_face_no_item_saves_it_without(self):
        """A mesh built with a normal element whose indices name nothing on every corner of a
        face saves that face without normals; one that names nothing on some corners only
        saves no normals at all, as before."""
        e = orbyte.entities
        M, R = e.MappingMode, e.ReferenceMode
        rows = [
            ("a face of none", [0, 0, 0, -1, -1, -1], "f 1//1 2//1 3//1\nf 1 3 4\n"),
            ("a face past the items", [0, 0, 0, 5, 9, 2], "f 1//1 2//1 3//1\nf 1 3 4\n"),
            ("a face of some", [0, 0, 0, 0, -1, 0], "f 1 2 3\nf 1 3 4\n"),
            ("no face of any", [-1] * 6, "f 1 2 3\nf 1 3 4\n"),
        ]
        for label, indices, faces in rows:
            with self.subTest(label):
                mesh = attributed(mesh_of("m", SQUARE, [(0, 1, 2), (0, 2, 3)]), M.POLYGON_VERTEX, R.INDEX_TO_DIRECT,
                                  normals=[(0, 0, 1)], indices=indices)
                scene = orbyte.Scene()
                scene.root_node.create_child_node("m", mesh)
                text = saved(scene, F.WAVEFRONT_OBJ).decode()
                self.assertTrue(text.endswith(faces), text)
                self.assertEqual(text.count("vn "), 0 if faces.startswith("f 1 2 3") else 1)
                del scene, mesh


class WhatOpensAsObj(support.HandleAccounting):
    """Content opens as an OBJ, or is refused, alike by path (named .obj) and through a stream:
    detection passes over the lines the reader passes over (a tool's `$` line, a material given
    inline), and content of which no line is an OBJ statement is refused in the same words by
    path and through a stream, saying why, never opened as an empty scene; UTF-16, which is no
    text, is refused through a stream (which has no name) as no binary STL."""

    BODY = b"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n"
    INLINE = b"newmtl Blue\nKa 0 0 0.2\nKd 0 0 1\nKs 0.5 0.5 0.5\nNs 10\nillum 2\n\n"
    FOREIGN = "OBJ: no line is an OBJ statement (v, vt, vn, f, l, p, o, g, usemtl, ...); line %d is %s: " \
              "the content is of another format, or text other than ASCII or UTF-8"
    NO_STL = "STL: a binary STL begins with 84 bytes of header and facet count; the input has %d"

    def routes(self, name, data):
        """(route, opener): each opens the bytes into a new scene and gives it."""
        def by(opener):
            def run():
                scene = orbyte.Scene()
                opener(scene)
                return scene
            return run

        def through_file(scene):
            with open(name, "rb") as stream:
                scene.open(stream)
        return [("path", lambda: orbyte.Scene.from_file(name)), ("file object", by(through_file)),
                ("BytesIO", by(lambda scene: scene.open(io.BytesIO(data))))]

    def shown(self, scene):
        return [(n.name, geometry_of(n)) for n in scene.root_node.child_nodes]

    def test_a_head_of_lines_the_reader_passes_over_opens_through_every_route(self):
        triangle = (SQUARE[:3], [[0, 1, 2]])
        long_head = b"".join(b"Kd 0.%d 0.5 0.5\n" % i for i in range(400))
        rows = [
            # (label, file, the nodes it opens as)
            ("a comment block with a $ line", b"#\n# cow.obj\n#\n$ a tool's own line\n#\n\ng cow\n" + self.BODY,
             [("cow", triangle)]),
            ("a $ line first", b"$ head\n" + self.BODY, [("", triangle)]),
            ("a material given inline", self.INLINE + b"usemtl Blue\n" + self.BODY, [("", triangle)]),
            ("after a byte order mark", b"\xef\xbb\xbf" + self.INLINE + self.BODY, [("", triangle)]),
            ("lines passed over past the detection head", long_head + self.BODY, [("", triangle)]),
            ("comments past the detection head", b"# a comment line of some length\n" * 200 + self.BODY, [("", triangle)]),
            # a name and a comment in Latin-1, as 8-bit tools write them: the name opens as its bytes show
            ("Latin-1", u"# cr\u00e9\u00e9 par un outil\no W\u00fcrfel\n".encode("latin-1") + self.BODY,
             [(u"W\ufffdrfel", triangle)]),
            ("Latin-1 first", u"\u00e9t\u00e9 $\nv 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n".encode("latin-1"),
             [("", triangle)]),
            # comments alone are an OBJ of nothing, as an empty scene is saved
            ("comments alone", b"# orbyte stand-in OBJ\n", []),
        ]
        with tempfile.TemporaryDirectory() as folder:
            name = os.path.join(folder, "m.obj")
            for label, data, nodes in rows:
                with open(name, "wb") as stream:
                    stream.write(data)
                for route, opened in self.routes(name, data):
                    with self.subTest(label, route=route):
                        scene = opened()
                        self.assertEqual(self.shown(scene), nodes)
                        del scene
                with self.subTest(label, route="detect"):
                    self.assertEqual(F.detect(io.BytesIO(data), None), F.WAVEFRONT_OBJ)
                    self.assertEqual(F.detect(io.BytesIO(data), "m.bin"), F.WAVEFRONT_OBJ)

    def test_content_of_no_obj_statement_named_obj_is_refused_by_every_route(self):
        other = b"P 0.3 0.3 0.4 10 1 1558\n" + b"".join(b"%d.5 %d 0.25\n" % (i, i * 7) for i in range(20))
        obj = self.BODY.decode()
        rows = [
            # (label, file, why by path (None: not checked), why through a stream (None: as by path))
            ("another program's format", other, self.FOREIGN % (1, "'P 0.3 0.3 0.4 10 1 1558'"), None),
            ("another program's format past the detection head", other * 40,
             self.FOREIGN % (1, "'P 0.3 0.3 0.4 10 1 1558'"), None),
            ("bare numbers after comments", b"# numbers\n\n1 2 3\n4 5 6\n", self.FOREIGN % (3, "'1 2 3'"), None),
            ("a material library", self.INLINE, self.FOREIGN % (1, "'newmtl Blue'"), None),
            ("UTF-16 with its mark", obj.encode("utf-16-le").join([b"\xff\xfe", b""]),
             self.FOREIGN % (1, repr(u"\ufffd\ufffdv\x00 \x000\x00 \x000\x00 \x000\x00")), self.NO_STL % (2 * len(obj) + 2)),
            ("UTF-16 big-endian", obj.encode("utf-16-be"), None, self.NO_STL % (2 * len(obj))),
            ("UTF-16 without a mark", obj.encode("utf-16-le"), None, self.NO_STL % (2 * len(obj))),
        ]
        with tempfile.TemporaryDirectory() as folder:
            name = os.path.join(folder, "x.obj")
            for label, data, why, streamed in rows:
                with open(name, "wb") as stream:
                    stream.write(data)
                for route, opened in self.routes(name, data):
                    with self.subTest(label, route=route):
                        scene = orbyte.Scene()
                        scene.root_node.create_child_node("kept")
                        def into():
                            if route == "path":
                                scene.open(name)
                            elif route == "file object":
                                with open(name, "rb") as stream:
                                    scene.open(stream)
                            else:
                                scene.open(io.BytesIO(data))
                        with self.assertRaises(RuntimeError) as caught:
                            into()
                        message = str(caught.exception)
                        self.assertTrue(message.startswith("Proxy error(Zorvik.Orbyte.ImportException): "), message)
                        if route == "path":
                            self.assertIn("'%s' cannot be opened: OBJ: no line is an OBJ statement" % name, message)
                            if why is not None:
                                self.assertTrue(message.endswith(why), message)
                        else:
                            self.assertEqual(message, "Proxy error(Zorvik.Orbyte.ImportException): " + (streamed or why))
                        # a refused open leaves the scene as it was
                        self.assertEqual([n.name for n in scene.root_node.child_nodes], ["kept"])
                        del scene


class LineStatements(support.HandleAccounting):
    """An "l" statement opens as a line of its object's node: one Line entity a part, its
    points those the lines name; a point only a line names is the line's, not a mesh's."""

    def test_lines_open_as_line_entities(self):
        cube = "".join("v %d %d %d\n" % p for p in CUBE_POINTS)
        rows = [
            ("o w\n" + cube + "".join("l %d %d\n" % (a + 1, b + 1) for a, b in CUBE_EDGES),
             [("w", None, (CUBE_POINTS, CUBE_EDGES))]),
            ("o w\n" + OBJ_SQUARE + "l 1 2 3 4 1\n", [("w", None, (SQUARE, [[0, 1, 2, 3, 0]]))]),
            # texture coordinates on a line are not kept; negative numbers count back; the points
            # nothing names stay in their object, a mesh without faces
            ("o w\n" + OBJ_SQUARE + "vt 0 0\nl 1/1 -1/1\n",
             [("w", (SQUARE[1:3], []), ([SQUARE[0], SQUARE[3]], [[0, 1]]))]),
            # beside faces: the mesh keeps its points, the line those only it names
            ("o a\n" + OBJ_SQUARE + "f 1 2 3\nl 3 4\n",
             [("a", (SQUARE[:3], [[0, 1, 2]]), ([SQUARE[2], SQUARE[3]], [[0, 1]]))]),
            ("o a\n" + OBJ_SQUARE + "l 1 2\no b\nf 2 3 4\nl 4 3 2\n",
             [("a", None, (SQUARE[:2], [[0, 1]])), ("b", (SQUARE[1:], [[0, 1, 2]]), (SQUARE[1:], [[2, 1, 0]]))]),
            # a line of one point joins nothing: passed over, its point stays in its object
            ("o a\n" + OBJ_SQUARE + "l 2\nf 1 2 3\n", [("a", (SQUARE, [[0, 1, 2]]), None)]),
        ]
        for text, expected in rows:
            with self.subTest(text):
                self.assertEqual(nodes_of(text, line_of), expected)
        with self.assertRaises(RuntimeError) as caught:
            orbyte.Scene().open(io.BytesIO((OBJ_SQUARE + "l 1 5\n").encode()))
        self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Orbyte.ImportException): OBJ line 5: no vertex 5")

    def test_what_a_save_writes_of_lines(self):
        scene = orbyte.Scene()
        scene.open(io.BytesIO(("o w\n" + OBJ_SQUARE + "l 1 2 3 4 1\no m\nf 1 2 3\n").encode()))
        # the scene document keeps them; a format of surfaces and points writes none
        again = orbyte.Scene()
        again.open(io.BytesIO(saved(scene, F.get_format_by_extension(".oscene"))))
        self.assertEqual(line_of(again.root_node.child_nodes[0]), (SQUARE, [[0, 1, 2, 3, 0]]))
        obj = saved(scene, F.WAVEFRONT_OBJ).decode()
        self.assertEqual([line for line in obj.splitlines() if line[:2] in ("o ", "v ", "l ", "f ")],
                         ["o w", "o m", "v 0 0 0", "v 1 0 0", "v 1 1 0", "f 1 2 3"])
        for how in (F.PLY, F.STLASCII):
            self.assertNotIn(b"element vertex 4", saved(scene, how))
        del scene, again


if __name__ == "__main__":
    unittest.main()


class LineEnds(support.HandleAccounting):
    """A line ends at a line feed, a carriage return or both, a comment's line too, whether
    the file is opened by its path or from a stream (its format told by its content)."""

    def opened_both_ways(self, data, extension=".obj"):
        """The scenes of the bytes opened by path and from a stream."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "ends" + extension)
            with open(path, "wb") as stream:
                stream.write(data)
            by_path = orbyte.Scene.from_file(path)
        by_stream = orbyte.Scene()
        by_stream.open(io.BytesIO(data))
        return [("path", by_path), ("stream", by_stream)]

    def test_a_comment_ends_at_a_lone_carriage_return(self):
        lines = ["# made elsewhere", "o square", OBJ_SQUARE.rstrip("\n").replace("\n", "\r\n"), "f 1 2 3 4", "# end"]
        for end in ("\n", "\r\n", "\r"):
            # the square's vertices keep their own line ends: a file may mix them
            data = end.join(lines).encode()
            for how, scene in self.opened_both_ways(data):
                with self.subTest(end=repr(end), how=how):
                    nodes = scene.root_node.child_nodes
                    self.assertEqual([n.name for n in nodes], ["square"])
                    self.assertEqual(geometry_of(nodes[0]), (SQUARE, [[0, 1, 2, 3]]))
                    del nodes
            del scene

    def test_the_librarys_own_file_with_carriage_returns_alone_opens_whole(self):
        M, R = orbyte.entities.MappingMode, orbyte.entities.ReferenceMode
        scene = orbyte.Scene()
        mesh = attributed(mesh_of("m", SQUARE, [(0, 1, 2), (0, 2, 3)]), M.POLYGON_VERTEX, R.DIRECT,
                          uvs=[(0, 0), (1, 0), (1, 1), (0, 0), (1, 1), (0, 1)],
                          normals=[(0, 0, 1)] * 6)
        scene.root_node.create_child_node("first", mesh)
        cloud = orbyte.entities.PointCloud("cloud")
        cloud.control_points.extend([u.Vector4(1.0, 2.0, 3.0, 1.0), u.Vector4(4.0, 5.5, 6.0, 1.0)])
        scene.root_node.create_child_node("points", cloud)
        text = saved(scene, F.WAVEFRONT_OBJ)
        self.assertTrue(text.startswith(b"#"), text[:40])
        for how, again in self.opened_both_ways(text.replace(b"\n", b"\r")):
            with self.subTest(how):
                nodes = again.root_node.child_nodes
                self.assertEqual([n.name for n in nodes], ["first", "points"])
                self.assertEqual(geometry_of(nodes[0]), (SQUARE, [[0, 1, 2], [0, 2, 3]]))
                self.assertEqual(cloud_of(nodes[1]), [(1, 2, 3), (4, 5.5, 6)])
                # the uvs and normals too: saved again, the file is the one first written
                self.assertEqual(saved(again, F.WAVEFRONT_OBJ), text)
                del nodes
        del scene, mesh, cloud, again

    def test_stl_text_and_the_scene_document_end_lines_alike(self):
        square = orbyte.Scene()
        square.root_node.create_child_node("part", mesh_of("m", SQUARE, [(0, 1, 2), (0, 2, 3)]))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "square.oscene")
            square.save(path)
            with open(path, "rb") as stream:
                document = stream.read()
        for name, data, extension in [("stl", saved(square, F.STLASCII), ".stl"), ("document", document, ".oscene")]:
            self.assertIn(b"\n", data)
            for how, again in self.opened_both_ways(data.replace(b"\n", b"\r"), extension):
                with self.subTest(name, how=how):
                    nodes = again.root_node.child_nodes
                    self.assertEqual([n.name for n in nodes], ["part"])
                    self.assertEqual(geometry_of(nodes[0]), (SQUARE, [[0, 1, 2], [0, 2, 3]]))
                    del nodes
            del again
        del square
