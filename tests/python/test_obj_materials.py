"""Wavefront OBJ's materials and their library: names written so that the files stay valid, the
library's name beside the target, the materials a reader gives each face, the statements a
library carries, and a library read within a bound."""
import io
import os
import tempfile
import unittest

import support
from obj_support import OBJ_SQUARE, TRIANGLE, WHITE, colour
from scene_files import cloud_of, diffuse_of, geometry_of, joined, mesh_of, saved, vec3

orbyte = None

# the size past which a material library beside an OBJ is taken as absent
LIBRARY_CAP = 4 * 1024 * 1024


def setUpModule():
    global orbyte, F, f, u
    orbyte = joined()
    F, f, u = orbyte.FileFormat, orbyte.formats, orbyte.utilities


# what every control character and line or paragraph separator of a name is written as
BREAKS = [chr(c) for c in range(0x20)] + [chr(c) for c in range(0x7f, 0xa0)] + ["\u2028", "\u2029"]


def on_one_line(name):
    return "".join(" " if c in BREAKS else c for c in name)


def peer_read(obj_text, libraries):
    """What a reader of other programs makes of an OBJ: lines broken at every line end Python
    knows (str.splitlines), each statement's name the rest of its line without the blanks
    around it, a usemtl for the faces after it. Gives [(object, material, Kd, faces)], one row
    per object and material, faces as lists of the file's vertex numbers."""
    colours, material = {}, None
    for text in libraries:
        for line in text.splitlines():
            words = line.split()
            if not words or words[0].startswith("#"):
                continue
            if words[0] == "newmtl":
                material = line.strip()[6:].strip()
                colours[material] = None
            elif words[0] == "Kd":
                colours[material] = tuple(float(x) for x in words[1:4])
    rows, name, material = [], "", None
    for line in obj_text.splitlines():
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] in ("o", "usemtl"):
            if words[0] == "o":
                name = line.strip()[1:].strip()
            else:
                material = line.strip()[6:].strip()
        elif words[0] == "f":
            if not rows or rows[-1][:2] != (name, material):
                rows.append((name, material, colours.get(material), []))
            rows[-1][3].append([int(corner.split("/")[0]) for corner in words[1:]])
    return rows


class Names(support.HandleAccounting):
    """A name is written so that the file stays valid for every reader: each control character
    and line separator as a space, a material name as readers give it back, distinct from
    every other; an ordinary name byte for byte."""

    def painted(self, rows):
        """A scene of one triangle per (node name, material name or None, colour), each moved by
        its row number along x."""
        scene = orbyte.Scene()
        self.materials = {}
        for number, (name, material, rgb) in enumerate(rows):
            node = scene.root_node.create_child_node(name, mesh_of("m", [(x + number, y, z) for x, y, z in TRIANGLE],
                                                                   [(0, 1, 2)]))
            if material is not None:
                if material not in self.materials:
                    self.materials[material] = orbyte.shading.LambertMaterial(material)
                    self.materials[material].diffuse_color = vec3(*rgb)
                node.material = self.materials[material]
        return scene

    def saved(self, scene, folder, file_name="named.obj"):
        path = os.path.join(folder, file_name)
        scene.save(path, F.WAVEFRONT_OBJ)
        with open(path, "rb") as stream:
            obj = stream.read().decode("utf-8")
        libraries = [name for name in os.listdir(folder) if name.endswith(".mtl")]
        self.assertEqual(len(libraries), 1)
        with open(os.path.join(folder, libraries[0]), "rb") as stream:
            mtl = stream.read().decode("utf-8")
        return path, obj, mtl

    def test_names_with_line_breaks_through_the_writer_and_two_readers(self):
        odd = "lf\nand cr\rand tab\tand crlf\r\nvt 9 9\nand nel\x85ls\u2028ps\u2029vt\x0bff\x0cfs\x1cnul\x00del\x7f"
        rows = [(odd, odd, (1, 0, 0)), ("plain", "blue", (0, 0, 1)), ("f 1 2 3\nv 7 7 7", None, None)]
        with tempfile.TemporaryDirectory() as folder:
            path, obj, mtl = self.saved(self.painted(rows), folder)
            for text in (obj, mtl):
                # no reader, whatever it takes for a line end, finds a line the writer did not write
                self.assertEqual(text.splitlines(), text.split("\n")[:-1])
                self.assertNotIn("\t", text)
            written = on_one_line(odd)
            self.assertEqual([line[2:] for line in obj.split("\n") if line.startswith("o ")],
                             [written, "plain", "f 1 2 3 v 7 7 7"])
            # the material name as a reader gives it back: without the blanks at its end
            self.assertEqual([line[7:] for line in mtl.split("\n") if line.startswith("newmtl ")],
                             [written.strip(), "blue", "default"])
            # the project's own reader: every node, its geometry, its material and colour
            again = orbyte.Scene.from_file(path)
            nodes = again.root_node.child_nodes
            self.assertEqual([n.name for n in nodes], [written, "plain", "f 1 2 3 v 7 7 7"])
            for number, node in enumerate(nodes):
                self.assertEqual(geometry_of(node), ([(x + number, y, z) for x, y, z in TRIANGLE], [[0, 1, 2]]))
            self.assertEqual([n.material.name for n in nodes], [written.strip(), "blue", "default"])
            self.assertEqual([colour(diffuse_of(n)) for n in nodes], [(1, 0, 0), (0, 0, 1), (0.8, 0.8, 0.8)])
            # a reader of other programs: the same objects, faces and colours
            self.assertEqual(peer_read(obj, [mtl]), [
                (written.strip(), written.strip(), (1, 0, 0), [[1, 2, 3]]),
                ("plain", "blue", (0, 0, 1), [[4, 5, 6]]),
                ("f 1 2 3 v 7 7 7", "default", (0.8, 0.8, 0.8), [[7, 8, 9]]),
            ])
            # through a stream, the OBJ is the same bytes
            options = f.ObjSaveOptions()
            options.file_name = path
            self.assertEqual(saved(self.painted(rows), options).decode("utf-8"), obj)
            del again, nodes, node, options
        del self.materials

    def test_material_names_stay_distinct_and_ordinary_ones_unchanged(self):
        cases = [
            # (material names of the nodes, their names in the file)
            (["red", "Ölfass Ω \u6c34", "a#b", "two  spaces", "café"],
             ["red", "Ölfass Ω \u6c34", "a#b", "two  spaces", "café"]),
            # names a reader would give back as another material's
            (["red", " red", "red ", "r\ned", "r ed"], ["red", "red_2", "red_3", "r ed_2", "r ed"]),
            # nothing a reader could give back: a name of its own
            (["", "   ", "\n", "material"], ["material_2", "material_3", "material_4", "material"]),
            # the fallback of a node without a material takes a name no other has
            (["default", None, "default\t"], ["default", "default_3", "default_2"]),
        ]
        for materials, expected in cases:
            with self.subTest(materials=materials):
                rgb = [((i + 1) / 8.0, 0.5, 1 - i / 8.0) for i in range(len(materials))]
                rows = [("n%d" % i, m, c) for i, (m, c) in enumerate(zip(materials, rgb))]
                with tempfile.TemporaryDirectory() as folder:
                    path, obj, mtl = self.saved(self.painted(rows), folder)
                    self.assertEqual([line[7:] for line in obj.split("\n") if line.startswith("usemtl ")], expected)
                    defined = [line[7:] for line in mtl.split("\n") if line.startswith("newmtl ")]
                    self.assertEqual(sorted(defined), sorted(set(expected)))
                    nodes = orbyte.Scene.from_file(path).root_node.child_nodes
                    self.assertEqual([n.material.name for n in nodes], expected)
                    # each node keeps its own material's colour
                    self.assertEqual([colour(diffuse_of(n)) for n in nodes],
                                     [c if m is not None else (0.8, 0.8, 0.8) for m, c in zip(materials, rgb)])
                    self.assertEqual([row[2] for row in peer_read(obj, [mtl])],
                                     [c if m is not None else (0.8, 0.8, 0.8) for m, c in zip(materials, rgb)])
                    del nodes
        del self.materials

    def test_empty_and_blank_node_names_keep_their_objects(self):
        rows = [("", "red", (1, 0, 0)), ("   ", None, None), ("#hash", None, None), (" padded ", None, None)]
        with tempfile.TemporaryDirectory() as folder:
            path, obj, mtl = self.saved(self.painted(rows), folder)
            self.assertEqual([line for line in obj.split("\n") if line.startswith("o")],
                             ["o ", "o    ", "o #hash", "o  padded "])
            nodes = orbyte.Scene.from_file(path).root_node.child_nodes
            self.assertEqual([n.name for n in nodes], ["", "   ", "#hash", " padded "])
            for number, node in enumerate(nodes):
                self.assertEqual(geometry_of(node), ([(x + number, y, z) for x, y, z in TRIANGLE], [[0, 1, 2]]))
            del nodes, node
        del self.materials

    def test_a_target_name_with_a_line_break_names_its_library_on_one_line(self):
        rows = [("a", "red", (1, 0, 0))]
        with tempfile.TemporaryDirectory() as folder:
            path, obj, mtl = self.saved(self.painted(rows), folder, " line\nbreak.obj")
            self.assertEqual(sorted(os.listdir(folder)), [" line\nbreak.obj", "line break.mtl"])
            self.assertIn("\nmtllib line break.mtl\n", obj)
            nodes = orbyte.Scene.from_file(path).root_node.child_nodes
            self.assertEqual(colour(diffuse_of(nodes[0])), (1, 0, 0))
            del nodes
        del self.materials



class LibraryNaming(support.HandleAccounting):
    """The library goes beside the target under the target's name with ".mtl": a target of
    that name is refused, since the library would replace the OBJ."""

    def scene(self, painted=True):
        scene = orbyte.Scene()
        node = scene.root_node.create_child_node("a", mesh_of("m", TRIANGLE, [(0, 1, 2)]))
        if painted:
            self.red = orbyte.shading.LambertMaterial("red")
            node.material = self.red
        return scene

    def test_a_target_named_as_its_library_is_refused(self):
        scene = self.scene()
        with tempfile.TemporaryDirectory() as folder:
            for name in ("model.mtl", ".mtl"):
                with self.subTest(name):
                    path = os.path.join(folder, name)
                    with open(path, "wb") as stream:
                        stream.write(b"what was there")
                    library = name[:-4] + ".mtl"
                    expected = ("Proxy error(Zorvik.Orbyte.ExportException): an OBJ cannot be saved as '%s': its "
                                "material library takes the name '%s' beside it; give the OBJ another extension "
                                "than .mtl" % (name, library))
                    with self.assertRaises(RuntimeError) as caught:
                        scene.save(path, F.WAVEFRONT_OBJ)
                    self.assertEqual(str(caught.exception), expected)
                    with open(path, "rb") as stream:
                        self.assertEqual(stream.read(), b"what was there")
                    # through a stream with the name for its library, likewise, before a byte is written
                    options = f.ObjSaveOptions()
                    options.file_name = path
                    target = io.BytesIO()
                    with self.assertRaises(RuntimeError) as caught:
                        scene.save(target, options)
                    self.assertEqual(str(caught.exception), expected)
                    self.assertEqual(target.getvalue(), b"")
                    os.remove(path)
                    self.assertEqual(os.listdir(folder), [])
            # a name that differs from its library's in case alone is another file
            for name in ("model.MTL", "Model.Mtl"):
                with self.subTest(name):
                    path = os.path.join(folder, name)
                    with open(path, "wb") as stream:
                        stream.write(b"what was there")
                    scene.save(path, F.WAVEFRONT_OBJ)
                    library = name[:-4] + ".mtl"
                    with open(path, "rb") as stream:
                        self.assertIn(b"\nmtllib %s\n" % library.encode(), stream.read())
                    with open(os.path.join(folder, library), "rb") as stream:
                        self.assertIn(b"newmtl red\n", stream.read())
                    self.assertEqual(sorted(os.listdir(folder)), sorted([name, library]))
                    for made in os.listdir(folder):
                        os.remove(os.path.join(folder, made))
            # without materials there is no library, and the name is the caller's choice
            path = os.path.join(folder, "plain.mtl")
            self.scene(painted=False).save(path, F.WAVEFRONT_OBJ)
            self.assertEqual(os.listdir(folder), ["plain.mtl"])
            self.assertEqual(orbyte.Scene.from_file(path).root_node.child_nodes[0].name, "a")
            options = f.ObjSaveOptions()
            options.enable_materials = False
            scene.save(path, options)
            self.assertEqual([n.name for n in orbyte.Scene.from_file(path).root_node.child_nodes], ["a"])
            # a name that only holds ".mtl" before its extension is no clash
            os.remove(path)
            scene.save(os.path.join(folder, "model.mtl.obj"), F.WAVEFRONT_OBJ)
            self.assertEqual(sorted(os.listdir(folder)), ["model.mtl.mtl", "model.mtl.obj"])
            del options
        del self.red


class MaterialsOfFaces(support.HandleAccounting):
    """A usemtl applies to the faces after it; an object whose faces stand under several
    materials gives one node per material, each with the object's name."""

    def read(self, text, libraries=None):
        with tempfile.TemporaryDirectory() as folder:
            for name, content in (libraries or {}).items():
                with open(os.path.join(folder, name), "w") as stream:
                    stream.write(content)
            path = os.path.join(folder, "faces.obj")
            with open(path, "w") as stream:
                stream.write(text)
            scene = orbyte.Scene.from_file(path)
        rows = []
        for node in scene.root_node.child_nodes:
            cloud = cloud_of(node)
            geometry = geometry_of(node) if cloud is None else None
            material = node.material
            rows.append((node.name, material.name if material is not None else None,
                         colour(diffuse_of(node)) if material is not None else None,
                         geometry[1] if geometry else cloud))
        del scene, node, material
        return rows

    def test_each_face_under_the_material_before_it(self):
        library = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n"
        red, blue = (1, 0, 0), (0, 0, 1)
        cases = [
            ("a usemtl before the next object",
             "mtllib m.mtl\nusemtl red\no a\n" + OBJ_SQUARE + "f 1 2 3\nusemtl blue\no b\nf 1 3 4\n",
             [("a", "red", red, [[0, 1, 2]]), ("b", "blue", blue, [[0, 1, 2]])]),
            ("one object under two materials, and back",
             "mtllib m.mtl\no a\n" + OBJ_SQUARE + "usemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\nusemtl red\nf 2 3 4\n",
             [("a", "red", red, [[0, 1, 2], [1, 2, 3]]), ("a", "blue", blue, [[0, 1, 2]])]),
            ("faces before any material",
             "mtllib m.mtl\no a\n" + OBJ_SQUARE + "f 1 2 3\nusemtl red\nf 1 3 4\n",
             [("a", None, None, [[0, 1, 2]]), ("a", "red", red, [[0, 1, 2]])]),
            ("faces before any object",
             "mtllib m.mtl\n" + OBJ_SQUARE + "usemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n",
             [("", "red", red, [[0, 1, 2]]), ("", "blue", blue, [[0, 1, 2]])]),
            ("the last of several usemtl lines",
             "mtllib m.mtl\no a\n" + OBJ_SQUARE + "usemtl red\nusemtl blue\nf 1 2 3\n",
             [("a", "blue", blue, [[0, 1, 2]])]),
            ("an object without faces keeps the material after it, and passes it on",
             "mtllib m.mtl\no a\nusemtl red\no b\n" + OBJ_SQUARE + "f 1 2 3\n",
             [("a", "red", red, None), ("b", "red", red, [[0, 1, 2]])]),
            ("material names are compared as they are written, as the library's",
             "mtllib m.mtl\n" + OBJ_SQUARE + "usemtl Red\nf 1 2 3\nusemtl  blue \t\nf 1 3 4\n",
             [("", "Red", WHITE, [[0, 1, 2]]), ("", "blue", blue, [[0, 1, 2]])]),
            ("points under materials",
             "mtllib m.mtl\no a\n" + OBJ_SQUARE + "usemtl red\np 1 2\nusemtl blue\np 3\n",
             [("a", "red", red, [(0, 0, 0), (1, 0, 0)]), ("a", "blue", blue, [(1, 1, 0)])]),
        ]
        for label, text, expected in cases:
            with self.subTest(label):
                self.assertEqual(self.read(text, {"m.mtl": library}), expected)
                # a reader of other programs gives each face the same colour (white: none)
                ours = [(name, None if rgb == WHITE else rgb) for name, _, rgb, polygons in expected
                        for polygon in polygons or [] if isinstance(polygon, list)]
                peers = [(name, rgb) for name, _, rgb, faces in peer_read(text, [library]) for _ in faces]
                self.assertEqual(sorted(peers, key=repr), sorted(ours, key=repr))

    def test_geometry_of_each_material_part(self):
        text = "o a\n" + OBJ_SQUARE + "usemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n"
        scene = orbyte.Scene()
        scene.open(io.BytesIO(text.encode()))
        # each part holds the points of its own faces
        self.assertEqual([geometry_of(n) for n in scene.root_node.child_nodes], [
            ([(0, 0, 0), (1, 0, 0), (1, 1, 0)], [[0, 1, 2]]),
            ([(0, 0, 0), (1, 1, 0), (0, 1, 0)], [[0, 1, 2]]),
        ])
        del scene


class Libraries(support.HandleAccounting):
    """The library beside an OBJ is an optional companion read a line at a time: a damaged line
    is passed over, a library past the cap is absent, and the OBJ opens."""

    def open_with(self, folder, library_name="m.mtl"):
        path = os.path.join(folder, "faces.obj")
        with open(path, "w") as stream:
            stream.write("mtllib %s\n" % library_name + OBJ_SQUARE
                         + "o a\nusemtl red\nf 1 2 3\no b\nusemtl blue\nf 1 3 4\no c\nusemtl green\nf 2 3 4\n")
        nodes = orbyte.Scene.from_file(path).root_node.child_nodes
        found = [colour(diffuse_of(n)) for n in nodes]
        self.assertEqual([n.name for n in nodes], ["a", "b", "c"])
        del nodes
        return found

    def test_damaged_lines_are_passed_over(self):
        cases = [
            ("a colour that is no number", b"newmtl red\nKd 1 x 0\nnewmtl blue\nKd 0 0 1\n", [WHITE, (0, 0, 1), WHITE]),
            ("two values", b"newmtl red\nKd 1 0\nnewmtl blue\nKd 0 0 1\n", [WHITE, (0, 0, 1), WHITE]),
            ("no value", b"newmtl red\nKd\nnewmtl blue\nKd 0.5\n", [WHITE, (0.5, 0.5, 0.5), WHITE]),
            ("a damaged line after a sound one", b"newmtl red\nKd 1 0 0\nKd 1 0 nan0\n", [(1, 0, 0), WHITE, WHITE]),
            ("bytes that are not UTF-8", b"newmtl red\nKd 1 0 0\n\xff\xfe\x00\nnewmtl green\r\nKd 0 1 0\r\n",
             [(1, 0, 0), WHITE, (0, 1, 0)]),
            ("a colour before any material", b"Kd 1 1 0\nnewmtl blue\nKd 0 0 1\n", [WHITE, (0, 0, 1), WHITE]),
            ("a byte order mark", b"\xef\xbb\xbfnewmtl red\nKd 1 0 0\n", [(1, 0, 0), WHITE, WHITE]),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for label, library, expected in cases:
                with self.subTest(label):
                    with open(os.path.join(folder, "m.mtl"), "wb") as stream:
                        stream.write(library)
                    self.assertEqual(self.open_with(folder), expected)

    def test_a_library_past_the_cap_is_absent(self):
        start = b"newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n"
        cases = [
            ("at the cap", LIBRARY_CAP, [(1, 0, 0), (0, 0, 1), WHITE]),
            ("one byte past it", LIBRARY_CAP + 1, [WHITE, WHITE, WHITE]),
            ("three GiB", 3 << 30, [WHITE, WHITE, WHITE]),
        ]
        with tempfile.TemporaryDirectory() as folder:
            library = os.path.join(folder, "m.mtl")
            for label, size, expected in cases:
                with self.subTest(label):
                    # sparse: the zero bytes after the colours take no disk
                    with open(library, "wb") as stream:
                        stream.write(start)
                    os.truncate(library, size)
                    self.assertEqual(os.path.getsize(library), size)
                    self.assertEqual(self.open_with(folder), expected)
            # a name of several words: a whole name past the cap is absent, its words are looked for
            os.rename(library, os.path.join(folder, "m.mtl other.mtl"))
            with open(os.path.join(folder, "other.mtl"), "wb") as stream:
                stream.write(b"newmtl green\nKd 0 1 0\n")
            self.assertEqual(self.open_with(folder, "m.mtl other.mtl"), [WHITE, WHITE, (0, 1, 0)])

    def test_a_link_in_the_folder_is_followed_and_no_name_leaves_it(self):
        with tempfile.TemporaryDirectory() as top:
            folder, shared = os.path.join(top, "model"), os.path.join(top, "shared")
            os.mkdir(folder)
            os.mkdir(shared)
            with open(os.path.join(shared, "colours.mtl"), "w") as stream:
                stream.write("newmtl red\nKd 1 0 0\n")
            # the folder is the user's: its link reaches wherever it points
            os.symlink(os.path.join("..", "shared", "colours.mtl"), os.path.join(folder, "m.mtl"))
            self.assertEqual(self.open_with(folder), [(1, 0, 0), WHITE, WHITE])
            # a name in the file does not leave the folder, through a link to a folder either
            os.symlink(shared, os.path.join(folder, "linked"))
            for name in ("../shared/colours.mtl", "linked/colours.mtl", os.path.join(shared, "colours.mtl")):
                with self.subTest(name):
                    self.assertEqual(self.open_with(folder, name), [WHITE, WHITE, WHITE])
            # a link to a FIFO is no library, and is not opened
            os.mkfifo(os.path.join(top, "fifo"))
            os.remove(os.path.join(folder, "m.mtl"))
            os.symlink(os.path.join(top, "fifo"), os.path.join(folder, "m.mtl"))
            self.assertEqual(self.open_with(folder), [WHITE, WHITE, WHITE])


class LibrariesBelowAndBeside(support.HandleAccounting):
    """A library is looked for in the OBJ's folder and in folders below it, as exporters name
    one, never above it; an OBJ opened through a Python file object opened by name reads the
    library beside that file, where the name still leads to the file read, and through any
    other stream none."""

    RED = "newmtl red\nKd 1 0 0\n"

    def obj(self, folder, library_name):
        path = os.path.join(folder, "faces.obj")
        with open(path, "w") as stream:
            stream.write("mtllib %s\n" % library_name + OBJ_SQUARE + "o a\nusemtl red\nf 1 2 3\n")
        return path

    def colour_through(self, opener):
        scene = orbyte.Scene()
        opener(scene)
        found = colour(diffuse_of(scene.root_node.child_nodes[0]))
        del scene
        return found

    def test_library_names_below_the_folder(self):
        with tempfile.TemporaryDirectory() as top:
            folder = os.path.join(top, "model")
            os.makedirs(os.path.join(folder, "sub", "deeper"))
            for where in ((top, "up.mtl"), (folder, "m.mtl"), (folder, "sub", "m.mtl"), (folder, "sub", "deeper", "m.mtl"),
                          (folder, "sub\\m.mtl")):
                with open(os.path.join(*where), "w") as stream:
                    stream.write(self.RED)
            os.symlink(top, os.path.join(folder, "up"))
            rows = [
                ("m.mtl", (1, 0, 0)), ("./m.mtl", (1, 0, 0)), ("sub/m.mtl", (1, 0, 0)), ("./sub/./m.mtl", (1, 0, 0)),
                ("sub//deeper/m.mtl", (1, 0, 0)), ("sub/deeper/m.mtl", (1, 0, 0)),
                # never above it, by "..", an absolute name or a folder that is a link
                ("../up.mtl", WHITE), ("sub/../../up.mtl", WHITE), ("sub/../m.mtl", WHITE),
                (os.path.join(top, "up.mtl"), WHITE), ("up/up.mtl", WHITE),
                # a backslash is no separator here, and a name ending as a folder's names no file
                ("sub\\m.mtl", WHITE), ("sub/", WHITE), ("sub/.", WHITE), (".", WHITE),
            ]
            for name, expected in rows:
                with self.subTest(name):
                    path = self.obj(folder, name)
                    self.assertEqual(self.colour_through(lambda scene: scene.open(path)), expected)

    def test_a_file_object_reads_the_library_beside_its_file(self):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "m.mtl"), "w") as stream:
                stream.write(self.RED)
            path = self.obj(folder, "m.mtl")
            with open(path, "rb") as stream:
                data = stream.read()

            def through(open_file, after=None):
                def opener(scene):
                    with open_file() as stream:
                        if after is not None:
                            after()
                        scene.open(stream)
                return opener

            def named_bytes():
                stream = io.BytesIO(data)
                stream.name = path
                return stream

            def moved_away():
                os.rename(path, path + ".old")

            def replaced():
                os.rename(path, path + ".old")
                with open(path, "wb") as stream:
                    stream.write(data)

            here = os.getcwd()
            rows = [
                ("by path", lambda scene: scene.open(path), (1, 0, 0)),
                ("a buffered file", through(lambda: open(path, "rb")), (1, 0, 0)),
                ("a raw file", through(lambda: open(path, "rb", buffering=0)), (1, 0, 0)),
                ("bytes", through(lambda: io.BytesIO(data)), WHITE),
                # a name alone is no file on disk: a stream of bytes named so reads no library
                ("bytes with a name", through(named_bytes), WHITE),
                ("a file opened from its descriptor", through(lambda: open(os.open(path, os.O_RDONLY), "rb")), WHITE),
                # a name that no longer leads to the file read leads to no library
                ("a file moved after it was opened", through(lambda: open(path, "rb"), moved_away), WHITE),
                ("a file replaced after it was opened", through(lambda: open(path, "rb"), replaced), WHITE),
                ("a relative name, the process gone elsewhere",
                 through(lambda: open(os.path.basename(path), "rb"), lambda: os.chdir(os.path.dirname(folder))), WHITE),
            ]
            for label, opener, expected in rows:
                with self.subTest(label):
                    os.chdir(folder)
                    try:
                        self.assertEqual(self.colour_through(opener), expected)
                    finally:
                        os.chdir(here)
                        if os.path.exists(path + ".old"):
                            os.replace(path + ".old", path)


def material_values(material):
    """A material as plain values: its kind, colours, numbers and texture file names by slot."""
    s = orbyte.shading
    phong = s.PhongMaterial._cast_as(material).value
    lambert = phong if phong is not None else s.LambertMaterial._cast_to(material).value
    values = {"kind": type(lambert).__name__, "ambient": colour(lambert.ambient_color),
              "diffuse": colour(lambert.diffuse_color), "emissive": colour(lambert.emissive_color),
              "transparency": lambert.transparency}
    if phong is not None:
        values.update(specular=colour(phong.specular_color), shininess=phong.shininess)
    values["textures"] = {slot.slot_name: s.Texture._cast_to(slot.texture).value.file_name for slot in material}
    return values


# the statement of each texture slot, in the order the library writes them
TEXTURE_STATEMENTS = [("Ambient", "map_Ka"), ("Diffuse", "map_Kd"), ("Specular", "map_Ks"), ("Emissive", "map_Ke"),
                      ("Shininess", "map_Ns"), ("Opacity", "map_d"), ("Bump", "map_Bump"), ("Normal", "norm")]


class MaterialStatements(support.HandleAccounting):
    """The library carries what a .mtl holds: colours, shininess, transparency and every texture
    statement, written from a Lambert or Phong material and read into the kind it describes;
    every number read by one rule."""

    def painted(self, materials):
        scene = orbyte.Scene()
        for number, material in enumerate(materials):
            node = scene.root_node.create_child_node("n%d" % number, mesh_of("m", TRIANGLE, [(0, 1, 2)]), material)
            node.transform.translation = vec3(number * 2, 0, 0)
        return scene

    def textured(self, material, slots):
        for slot in slots:
            texture = orbyte.shading.Texture(slot)
            texture.file_name = slot.lower() + " map.png"
            material.set_texture(slot, texture)
        return material

    def test_lambert_and_phong_materials_come_back_whole(self):
        s = orbyte.shading
        shiny = self.textured(s.PhongMaterial("shiny"), [slot for slot, _ in TEXTURE_STATEMENTS])
        shiny.ambient_color, shiny.diffuse_color = vec3(0.1, 0.2, 0.3), vec3(0.85, 0.15, 0.1)
        shiny.specular_color, shiny.emissive_color = vec3(0.5, 0.25, 0.125), vec3(0, 0.3, 0.7)
        shiny.shininess, shiny.transparency = 37.5, 0.5
        # a Phong material of the default values still writes what makes it Phong
        plain_phong = s.PhongMaterial("plain phong")
        matte = self.textured(s.LambertMaterial("matte"), ["Specular", "Normal"])
        matte.ambient_color, matte.transparency = vec3(0.25, 0.25, 0.25), 0.3
        materials = [shiny, plain_phong, matte]
        # a transparency is written as its opacity, and opens as it was set
        for number, transparency in enumerate([0.1, 0.3, 0.7, 1.0, 0.0, 1e-05, 2.5, -0.25, 1e-300, 0.123456789]):
            see_through = s.LambertMaterial("t%d" % number)
            see_through.transparency = transparency
            materials.append(see_through)
        expected = [material_values(m) for m in materials]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "painted.obj")
            self.painted(materials).save(path, F.WAVEFRONT_OBJ)
            with open(os.path.join(folder, "painted.mtl")) as stream:
                definitions = stream.read().split("newmtl ")[1:]
            self.assertEqual(definitions[0].splitlines(), [
                "shiny", "Ka 0.1 0.2 0.3", "Kd 0.85 0.15 0.1", "Ks 0.5 0.25 0.125", "Ke 0 0.3 0.7", "Ns 37.5", "d 0.5",
                "illum 2"] + ["%s %s map.png" % (statement, slot.lower()) for slot, statement in TEXTURE_STATEMENTS])
            self.assertEqual(definitions[1].splitlines(),
                             ["plain phong", "Ka 0 0 0", "Kd 1 1 1", "Ks 1 1 1", "Ke 0 0 0", "Ns 0", "d 1", "illum 2"])
            self.assertEqual(definitions[2].splitlines(), ["matte", "Ka 0.25 0.25 0.25", "Kd 1 1 1", "Ke 0 0 0", "d 0.7",
                                                           "illum 1", "map_Ks specular map.png", "norm normal map.png"])
            self.assertEqual([d.splitlines()[4] for d in definitions[3:6]], ["d 0.9", "d 0.7", "d 0.3"])
            nodes = orbyte.Scene.from_file(path).root_node.child_nodes
            for material, node, values in zip(materials, nodes, expected):
                with self.subTest(material.name):
                    found = material_values(node.material)
                    if material.name == "t8":
                        # what an opacity cannot hold beside 1 opens opaque
                        values["transparency"] = 0.0
                    self.assertEqual(found, values)
            del nodes, node
        del materials, material, shiny, plain_phong, matte, see_through

    def library_cases(self, cases):
        """Each case (library lines of material "a", or a tuple of whole libraries the OBJ names
        in that order; the values it opens with, as material_values gives them, where they differ
        from a new Lambert material's)."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "t.obj")
            blank = orbyte.shading.LambertMaterial("a")
            lambert = material_values(blank)
            phong = material_values(orbyte.shading.PhongMaterial("a"))
            for lines, changes in cases:
                with self.subTest(lines):
                    libraries = lines if isinstance(lines, tuple) else ("newmtl a\n" + lines + "\n",)
                    names = ["t%d.mtl" % number for number in range(len(libraries))]
                    for name, library in zip(names, libraries):
                        with open(os.path.join(folder, name), "w", encoding="utf-8") as stream:
                            stream.write(library)
                    with open(path, "w") as stream:
                        stream.write("mtllib " + " ".join(names) + "\n" + OBJ_SQUARE + "usemtl a\nf 1 2 3\n")
                    node = orbyte.Scene.from_file(path).root_node.child_nodes[0]
                    expected = dict(phong if changes.get("kind") == "PhongMaterial" else lambert, **changes)
                    self.assertEqual(material_values(node.material), expected)
                    del node
            del blank

    def test_statements_open_into_the_kind_they_describe(self):
        P = "PhongMaterial"
        self.library_cases([
            ("Ka 0.2 0.3 0.4\nKd 0.5\nKe 1 0 0\nillum 2", dict(ambient=(0.2, 0.3, 0.4), diffuse=(0.5, 0.5, 0.5),
                                                              emissive=(1, 0, 0))),
            ("Ks 0.5 0.5 0.5", dict(kind=P, specular=(0.5, 0.5, 0.5))),
            ("Ns 250", dict(kind=P, shininess=250.0)),
            ("Ns 10\nKs 0.25", dict(kind=P, specular=(0.25, 0.25, 0.25), shininess=10.0)),
            ("d 0.25", dict(transparency=0.75)),
            ("Tr 0.25", dict(transparency=0.25)),
            ("d 0.9", dict(transparency=0.1)),
            # the later statement holds
            ("d 0.25\nTr 0.5", dict(transparency=0.5)),
            ("Tr 0.5\nd 0.25", dict(transparency=0.75)),
            ("d -halo 0.5", dict()),
            ("KS 1 0 0\nNS 5\nMAP_KS -s 2 2 s.png", dict(kind=P, specular=(1, 0, 0), shininess=5.0,
                                                        textures={"Specular": "s.png"})),
            ("bump -bm 0.5 b.png", dict(textures={"Bump": "b.png"})),
            ("map_bump b.png\nnorm -clamp on n.png", dict(textures={"Bump": "b.png", "Normal": "n.png"})),
            ("map_Ka a.png\nmap_Ke e.png\nmap_Ns ns.png\nmap_d d.png",
             dict(textures={"Ambient": "a.png", "Emissive": "e.png", "Shininess": "ns.png", "Opacity": "d.png"})),
            # a texture statement passed over keeps what an earlier one gave
            ("map_Ks kept.png\nmap_Ks -clamp on.png", dict(textures={"Specular": "kept.png"})),
        ])

    def test_a_name_defined_twice_opens_as_its_later_definition_whole(self):
        P = "PhongMaterial"
        self.library_cases([
            # nothing of the earlier definition is kept: not its kind, colours, numbers or textures
            ("Kd 0.5\nKs 1 0 0\nNs 5\nmap_Kd a.png\nnewmtl a\nKd 0.25", dict(diffuse=(0.25, 0.25, 0.25))),
            ("Kd 0.5\nd 0.5\nnewmtl a", dict()),
            ("Ka 0.2\nd 0.5\nmap_Bump b.png\nnewmtl a\nKs 0.5\nNs 10",
             dict(kind=P, specular=(0.5, 0.5, 0.5), shininess=10.0)),
            ("Kd 0.5\nnewmtl b\nKd 1 0 0\nnewmtl a\nKe 0 1 0", dict(emissive=(0, 1, 0))),
            ("Kd 0.5\nnewmtl a\nKd 0.75\nnewmtl a\nTr 0.25", dict(transparency=0.25)),
            # in two libraries, that of the library named later
            (("newmtl a\nKs 1 0 0\nNs 5\nKd 0.5\nmap_Ks s.png\n", "newmtl a\nKd 0.25\n"), dict(diffuse=(0.25, 0.25, 0.25))),
            (("newmtl a\nKd 0.5\nmap_Kd a.png\n", "newmtl a\n"), dict()),
            # a later library without the name leaves it as the earlier defined it
            (("newmtl a\nKd 0.5\n", "newmtl b\nKd 1 0 0\n"), dict(diffuse=(0.5, 0.5, 0.5))),
        ])

    def test_a_non_finite_number_passes_its_statement_over(self):
        P = "PhongMaterial"
        self.library_cases([
            # each statement is passed over as a damaged line is, and the sound ones around it hold
            ("Kd nan nan nan", dict()),
            ("Kd 0.5\nKd inf", dict(diffuse=(0.5, 0.5, 0.5))),
            ("Kd 1 0 Infinity", dict()),
            ("Ka -infinity 0 0\nKe 1e999 0 0", dict()),
            ("Kd NaN", dict()),
            ("Ks 1 1 1e400\nNs 5", dict(kind=P, shininess=5.0)),
            ("Ns nan", dict()),
            ("Ns inf\nKs 0 0 0", dict(kind=P, specular=(0, 0, 0))),
            ("d nan", dict()),
            ("d 0.5\nd -inf", dict(transparency=0.5)),
            ("Tr infinity", dict()),
            ("Tr 1e999", dict()),
            ("map_Kd -bm nan a.png\nmap_Ks -o 1e999 a.png", dict()),
            # a number in another form than a library's is no number either
            ("Kd 0x1 0 0", dict()),
            ("Ns 1,5", dict()),
        ])


# Opens an OBJ whose library is no regular file, in a child: a fault that opened a FIFO to read
# it would wait there for a writer that never comes.
ODD_LIBRARY_CHILD = r'''
import json, os, sys, tempfile
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import test_obj_materials as t
t.setUpModule()
outcome = {}
with tempfile.TemporaryDirectory() as folder:
    obj, library = os.path.join(folder, "faces.obj"), os.path.join(folder, "m.mtl")
    with open(obj, "w") as stream:
        stream.write("mtllib m.mtl\n" + t.OBJ_SQUARE + "o a\nusemtl red\nf 1 2 3\n")
    def colours():
        nodes = t.orbyte.Scene.from_file(obj).root_node.child_nodes
        return [list(t.colour(t.diffuse_of(n))) for n in nodes]
    os.mkfifo(library)
    outcome["a FIFO without a writer"] = colours()
    # with a writer and what it wrote waiting: nothing of it is taken
    held = os.open(library, os.O_RDONLY | os.O_NONBLOCK)
    end = os.open(library, os.O_WRONLY)
    os.write(end, b"newmtl red\nKd 1 0 0\n")
    outcome["a FIFO with a writer"] = colours()
    os.close(end)
    outcome["left in the FIFO"] = os.read(held, 100).decode()
    os.close(held)
    os.remove(library)
    os.symlink("/dev/zero", library)
    outcome["a link to a device"] = colours()
    os.remove(library)
    os.mkdir(library)
    outcome["a folder"] = colours()
print(json.dumps(outcome))
'''


class LibrariesThatAreNoFiles(support.HandleAccounting):
    def test_a_library_that_is_no_regular_file_is_absent_and_never_waited_on(self):
        outcome = support.run_child_json(self, ODD_LIBRARY_CHILD,
                                         env={"ORBYTE_TEST_HERE": os.path.dirname(os.path.abspath(__file__))},
                                         timeout=support.PEER_WAIT_TIMEOUT)
        self.assertEqual(outcome.pop("left in the FIFO"), "newmtl red\nKd 1 0 0\n")
        self.assertEqual(outcome, {label: [list(WHITE)] for label in ("a FIFO without a writer", "a FIFO with a writer",
                                                                      "a link to a device", "a folder")})


class Readers(support.HandleAccounting):
    """What the OBJ reader takes in from other programs: material state and libraries, and the
    errors of damaged lines."""

    def open_error(self, call):
        with self.assertRaises(RuntimeError) as caught:
            call()
        return str(caught.exception)

    def write_obj(self, folder, library_line, libraries):
        for name, text in libraries.items():
            with open(os.path.join(folder, name), "w") as stream:
                stream.write(text)
        path = os.path.join(folder, "painted.obj")
        with open(path, "w") as stream:
            stream.write(library_line + "usemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\no first\nf 1 2 3\n"
                         "o second\nusemtl blue\nf 1 2 3\no third\nf 1 2 3\n")
        return path

    def test_obj_material_state_and_library_colours(self):
        library = "# colours\nnewmtl red\nKd 1 0.5 0\nnewmtl blue\nKd 0.25\nillum 2\n"
        white, red, grey = vec3(1, 1, 1), vec3(1, 0.5, 0), vec3(0.25, 0.25, 0.25)
        with tempfile.TemporaryDirectory() as top:
            folder = os.path.join(top, "model")
            os.mkdir(folder)
            os.mkdir(os.path.join(folder, "sub"))
            # libraries a name must not reach: above the folder, below it, anywhere
            for elsewhere in (os.path.join(top, "up.mtl"), os.path.join(folder, "sub", "down.mtl")):
                with open(elsewhere, "w") as stream:
                    stream.write("newmtl red\nKd 0 0 1\n")
            cases = [
                ("beside the file", "mtllib painted.mtl\n", {"painted.mtl": library}, (red, grey)),
                ("a name with a space", "mtllib my colours.mtl\n", {"my colours.mtl": library}, (red, grey)),
                ("one of several names", "mtllib gone.mtl painted.mtl\n", {"painted.mtl": library}, (red, grey)),
                ("missing", "mtllib painted.mtl\n", {}, (white, white)),
                ("above the folder", "mtllib ../up.mtl\n", {}, (white, white)),
                # a folder below is the model's own, as exporters write it (and as "./" does)
                ("below the folder", "mtllib sub/down.mtl\n", {}, (vec3(0, 0, 1), white)),
                ("beside it after ./", "mtllib ./painted.mtl\n", {"painted.mtl": library}, (red, grey)),
                ("above the folder through the one below", "mtllib sub/../../up.mtl\n", {}, (white, white)),
                ("an absolute path", "mtllib " + os.path.join(top, "up.mtl") + "\n", {}, (white, white)),
                ("no library", "", {}, (white, white)),
            ]
            for label, line, libraries, (first, second) in cases:
                with self.subTest(label):
                    for name in os.listdir(folder):
                        if name.endswith(".mtl"):
                            os.remove(os.path.join(folder, name))
                    path = self.write_obj(folder, line, libraries)
                    nodes = orbyte.Scene.from_file(path).root_node.child_nodes
                    # a usemtl holds for what follows, across objects, until the next
                    self.assertEqual([n.material.name for n in nodes], ["red", "blue", "blue"])
                    self.assertEqual([diffuse_of(n) for n in nodes], [first, second, second])
            # a file object opened by name reads the library beside its file, as the name does;
            # a stream of bytes has no folder: names, no colours; without materials, neither
            path = self.write_obj(folder, "mtllib painted.mtl\n", {"painted.mtl": library})
            with open(path, "rb") as stream:
                streamed = orbyte.Scene()
                streamed.open(stream)
            self.assertEqual([diffuse_of(n) for n in streamed.root_node.child_nodes], [red, grey, grey])
            with open(path, "rb") as stream:
                streamed = orbyte.Scene()
                streamed.open(io.BytesIO(stream.read()))
            self.assertEqual([diffuse_of(n) for n in streamed.root_node.child_nodes], [white] * 3)
            options = f.ObjLoadOptions()
            options.enable_materials = False
            plain = orbyte.Scene()
            plain.open(path, options)
            self.assertEqual([n.material for n in plain.root_node.child_nodes], [None] * 3)
            # a damaged colour is passed over: the OBJ opens, its material without the colour
            self.write_obj(folder, "mtllib painted.mtl\n", {"painted.mtl": "newmtl red\nKd 1 x 0\nnewmtl blue\nKd 0.25\n"})
            nodes = orbyte.Scene.from_file(path).root_node.child_nodes
            self.assertEqual([diffuse_of(n) for n in nodes], [white, grey, grey])
            del nodes, streamed, plain, options

    def test_damaged_lines_are_shown_escaped_and_cut(self):
        long_line = "v 1 2 " + "9" * 50 + "x" * 100
        cases = [
            ("v 1 2 \x01\x1b[31m\x7f", None),
            ("v 1 2 it's", None),                  # a quote inside: the other quotes, as repr does
            ("v 1 2 caf\u00e9\u200b", None),       # printable kept, invisible escaped
            (long_line, "'" + repr(long_line)[1:81] + "'..."),
        ]
        for line, shown in cases:
            with self.subTest(line=line):
                data = ("v 0 0 0\n" + line + "\n").encode()
                message = self.open_error(lambda: orbyte.Scene().open(io.BytesIO(data)))
                self.assertEqual(message, "Proxy error(Zorvik.Orbyte.ImportException): OBJ line 2 is malformed: "
                                 + (repr(line) if shown is None else shown))


class MaterialsAndNames(support.HandleAccounting):
    def painted_scene(self, names):
        """A node per (name, material name or None), each holding a triangle; the materials Lambert, red."""
        scene = orbyte.Scene()
        self.materials = []
        for name, material in names:
            node = scene.root_node.create_child_node(name, mesh_of(name, TRIANGLE, [(0, 1, 2)]))
            if material is not None:
                self.materials.append(orbyte.shading.LambertMaterial(material))
                self.materials[-1].diffuse_color = vec3(1, 0, 0)
                node.material = self.materials[-1]
        return scene

    def test_every_object_after_the_first_material_names_its_own(self):
        rows = [
            # the fallback material is only there when a node without material follows a material
            ([("a", None), ("b", "red"), ("c", None), ("d", "blue"), ("e", None)],
             [None, "red", "default", "blue", "default"], ["red", "blue", "default"]),
            # two material objects of one name: a definition each, the second numbered
            ([("a", "red"), ("b", "red")], ["red", "red_2"], ["red", "red_2"]),
            ([("a", None), ("b", "red")], [None, "red"], ["red"]),
            # a user's material of that name keeps it; the fallback takes another
            ([("a", "default"), ("b", None), ("c", "default_2")], ["default", "default_3", "default_2"],
             ["default", "default_2", "default_3"]),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for names, used, defined in rows:
                with self.subTest(names=names):
                    path = os.path.join(folder, "painted.obj")
                    self.painted_scene(names).save(path, F.WAVEFRONT_OBJ)
                    current, seen = None, []
                    with open(path) as stream:
                        for line in stream.read().splitlines():
                            if line.startswith("o "):
                                if seen:
                                    seen[-1] = current
                                seen.append(None)
                            elif line.startswith("usemtl "):
                                current = line[7:]
                    seen[-1] = current
                    # what each object's faces are painted with, as any reader follows it
                    self.assertEqual(seen, used)
                    with open(os.path.join(folder, "painted.mtl")) as stream:
                        library = stream.read()
                    self.assertEqual([line[7:] for line in library.splitlines() if line.startswith("newmtl ")], defined)
                    if "default" in used and "default" not in [m for _, m in names]:
                        # in the colour the renderer gives a node without a material
                        self.assertTrue(library.endswith("newmtl default\nKa 0 0 0\nKd 0.8 0.8 0.8\nKe 0 0 0\nd 1\n"
                                                         "illum 1\n"), library)
        del self.materials

    def test_a_stream_names_no_library_it_does_not_write(self):
        scene = self.painted_scene([("a", "red"), ("b", None)])
        with tempfile.TemporaryDirectory() as folder:
            before = os.getcwd()
            os.chdir(folder)
            try:
                text = saved(scene, F.WAVEFRONT_OBJ).decode()
                self.assertEqual(os.listdir(folder), [])
            finally:
                os.chdir(before)
        self.assertNotIn("mtllib", text)
        self.assertEqual([line for line in text.splitlines() if line.startswith("usemtl")],
                         ["usemtl red", "usemtl default"])
        del self.materials


class LibraryFirstRead(unittest.TestCase):
    """A fresh process's first OBJ that reads a library of every statement of numbers loads
    none of the system's locale libraries (its numbers, the opacity's complement among them,
    are read without the culture's data, whose first use maps some 3 MB), and the material
    holds what the library says."""

    CHILD = r"""
import json, os, sys
import zorvik.orbyte as orbyte
folder = sys.argv[1]
with open(os.path.join(folder, "lit.obj"), "w") as out:
    out.write("mtllib lit.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl lit\nf 1 2 3\n")
with open(os.path.join(folder, "lit.mtl"), "w") as out:
    out.write("newmtl lit\nKa 0.1 0.2 0.3\nKd 0.5 0.25 1\nKs 0.75 0.75 0.75\nKe 0 0.125 0\nNs 12.5\nd 0.9\n"
              "illum 2\nmap_Kd wood.png\n")
node = orbyte.Scene.from_file(os.path.join(folder, "lit.obj")).root_node.child_nodes[0]
phong = orbyte.shading.PhongMaterial._cast_to(node.material).value
values = [[c.x, c.y, c.z] for c in (phong.ambient_color, phong.diffuse_color, phong.specular_color, phong.emissive_color)]
values += [phong.shininess, phong.transparency]
with open("/proc/self/maps") as maps:
    libraries = sorted(set(line.split()[-1].rsplit("/", 1)[-1] for line in maps if "libicu" in line))
print(json.dumps([values, libraries]))
"""

    def test_a_library_of_numbers_asks_no_culture(self):
        with tempfile.TemporaryDirectory() as folder:
            values, libraries = support.run_child_json(self, self.CHILD.replace("sys.argv[1]", repr(folder)))
        self.assertEqual(values, [[0.1, 0.2, 0.3], [0.5, 0.25, 1.0], [0.75, 0.75, 0.75], [0.0, 0.125, 0.0], 12.5, 0.1])
        self.assertEqual(libraries, [])


if __name__ == "__main__":
    unittest.main()
