"""Vertex colours through every format that carries them: PLY's red, green, blue and alpha in
each encoding and type, OBJ's `v x y z r g b`, the scene document and the PDF container, each
file opened, saved, opened again and compared by value, and each PLY or OBJ written read back
by an independent reader (meshio's PLY reader where it is installed, else the suite's own
strict peer); STL carries none. And the comment after an OBJ statement."""
import io
import math
import struct
import unittest

import support
from ply_stl_peers import meshio_colours, peer_colours, peer_ply, ply_of
from scene_files import corner_items, element_values, joined, mesh_of, point_colours, saved

orbyte = None


def setUpModule():
    global orbyte, e, F, f, u
    orbyte = joined()
    e, F, f, u = orbyte.entities, orbyte.FileFormat, orbyte.formats, orbyte.utilities


def geometry(scene):
    """The geometry of the scene's one node: its mesh, else its point cloud."""
    nodes = list(scene.root_node.child_nodes)
    entity = nodes[0].entity
    mesh = e.Mesh._cast_as(entity).value
    return mesh if mesh is not None else e.PointCloud._cast_to(entity).value


def opened_scene(data):
    scene = orbyte.Scene()
    scene.open(io.BytesIO(data))
    return scene


def single(value):
    """The value as a PLY float holds it."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def channel(value):
    """A colour's component as the uchar PLY writes: 0 to 1 as the nearest of 0 to 255, halves up, clamped."""
    return int(math.floor(min(max(value, 0.0), 1.0) * 255 + 0.5))


def obj_colours(text):
    """The colour of each `v` line of an OBJ as an independent reader takes it: (r, g, b) where
    the line has six numbers, None where it has three."""
    found = []
    for line in text.decode("utf-8").splitlines():
        words = line.split()
        if words and words[0] == "v":
            if len(words) not in (4, 7):
                raise ValueError("a vertex of neither three numbers nor six: %r" % line)
            found.append(tuple(float(w) for w in words[4:7]) if len(words) == 7 else None)
    return found


def ply_read_back(data):
    """The colours of a PLY the library wrote, as bytes, read by meshio where it is installed,
    else by the strict peer; each reader sees the same values."""
    parsed = peer_ply(data)
    ours = peer_colours(parsed)
    theirs = meshio_colours(data)
    return ours if theirs is None else theirs


SAVES = ["PLY text", "PLY binary", "OBJ", "document", "PDF"]


def how(label):
    return {"PLY text": F.PLY, "PLY binary": f.PlySaveOptions(orbyte.FileContentType.BINARY), "OBJ": F.WAVEFRONT_OBJ,
            "STL": F.STLASCII, "document": F.get_format_by_extension(".oscene"), "PDF": F.PDF}[label]


class PlyColours(support.HandleAccounting):
    """A coloured PLY of each encoding and type opens with a colour element by control point,
    for a mesh and a point cloud alike, and keeps its colours through every format that
    carries them."""

    POINTS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (1.0, 1.0, 0.5)]
    FACES = [[0, 1, 2], [1, 3, 2]]
    # uchar colours: an opaque one, translucent ones, the ends of the range
    BYTES = [(255, 0, 0, 255), (0, 128, 0, 10), (1, 2, 3, 255), (254, 253, 252, 0)]
    # float colours of 0 to 1, with halves of a byte step and values beyond the range
    FLOATS = [(1.0, 0.0, 0.25, 1.0), (0.5, 0.75, 0.1, 0.2), (0.003, 0.997, 0.33, 1.0), (1.5, -0.25, 0.6, 0.0)]

    def file(self, fmt, kind, alpha, faces):
        components = ["red", "green", "blue"] + (["alpha"] if alpha else [])
        properties = [("float", "x"), ("float", "y"), ("float", "z")] + [(kind, c) for c in components]
        colours = self.BYTES if kind == "uchar" else self.FLOATS
        rows = [list(p) + list(c[:len(components)]) for p, c in zip(self.POINTS, colours)]
        # the colours as the file holds them, each component of 0 to 1
        if kind == "uchar":
            held = [tuple(v / 255.0 for v in c) for c in colours]
        elif kind == "float" and fmt != "ascii":
            held = [tuple(single(v) for v in c) for c in colours]
        else:
            held = list(colours)
        held = [c[:3] + ((c[3],) if alpha else (1.0,)) for c in held]
        elements = [("vertex", properties, rows)]
        if faces:
            elements.append(("face", [("list", "uchar", "int", "vertex_indices")], [[face] for face in self.FACES]))
        return ply_of(fmt, elements), held

    def assert_read(self, scene, held, faces, what):
        found = geometry(scene)
        self.assertEqual(type(found).__name__, "Mesh" if faces else "PointCloud", what)
        mapping, colours = point_colours(found)
        self.assertEqual(mapping, e.MappingMode.CONTROL_POINT, what)
        for i, (got, expected) in enumerate(zip(colours, held)):
            self.assertEqual(got, expected, "%s: point %d" % (what, i))
        self.assertEqual(len(colours), len(held), what)
        self.assertEqual([(p.x, p.y, p.z) for p in found.control_points], self.POINTS, what)
        if faces:
            self.assertEqual([list(p) for p in found.polygons], self.FACES, what)

    def test_each_encoding_and_type_opens_and_keeps_its_colours_in_every_format(self):
        for fmt in ("ascii", "binary_little_endian", "binary_big_endian"):
            for kind in ("uchar", "float", "double"):
                for alpha in (False, True):
                    for faces in (True, False):
                        data, held = self.file(fmt, kind, alpha, faces)
                        first = opened_scene(data)
                        self.assert_read(first, held, faces, "opened")
                        for label in SAVES:
                            with self.subTest(fmt=fmt, kind=kind, alpha=alpha, faces=faces, saved=label):
                                written = saved(first, how(label))
                                if label.startswith("PLY"):
                                    # as uchar, with alpha where some colour is not opaque
                                    expected = [tuple(channel(v) for v in c) for c in held]
                                    self.assertEqual(ply_read_back(written), expected)
                                    self.assertEqual("alpha" in peer_ply(written)["properties"]["vertex"],
                                                     any(c[3] != 255 for c in expected))
                                    again = [tuple(v / 255.0 for v in c) for c in expected]
                                elif label == "OBJ":
                                    # r g b after x y z; OBJ has no alpha
                                    self.assertEqual(obj_colours(written), [c[:3] for c in held])
                                    again = [c[:3] + (1.0,) for c in held]
                                else:
                                    again = held
                                self.assert_read(opened_scene(written), again, faces, label)
                        del first

    def test_a_colour_of_another_type_or_without_all_three_components_is_passed_over(self):
        rows = [
            # (properties after x y z, values of a row)
            ([("ushort", "red"), ("ushort", "green"), ("ushort", "blue")], [65535, 0, 0]),
            ([("uchar", "red"), ("uchar", "green")], [255, 0]),
            ([("uchar", "alpha")], [128]),
        ]
        for properties, values in rows:
            with self.subTest(properties=properties):
                data = ply_of("ascii", [("vertex", [("float", "x"), ("float", "y"), ("float", "z")] + properties,
                                         [list(p) + values for p in self.POINTS])])
                found = geometry(opened_scene(data))
                self.assertEqual(len(found.control_points), 4)
                self.assertIsNone(point_colours(found))

    def test_a_colour_that_is_not_finite_in_its_type_is_refused_naming_its_row(self):
        data = ply_of("ascii", [("vertex", [("float", "x"), ("float", "y"), ("float", "z"), ("float", "red"), ("float", "green"),
                                            ("float", "blue")], [[0, 0, 0, 0.5, 0.5, 0.5], [1, 0, 0, 0.5, 1e39, 0.5]])])
        with self.assertRaises(RuntimeError) as caught:
            opened_scene(data)
        self.assertIn("row 1 (counted from 0) of the element 'vertex' gives the property 'green' the value 1E+39, "
                      "which is not finite in its type float", str(caught.exception))


def colour_elements(geometry):
    """(mapping mode, [(r, g, b, a) of each item, through its indices]) of each colour element of
    the geometry, in its order."""
    found = []
    for element in geometry.vertex_elements:
        if element.vertex_element_type != e.VertexElementType.VERTEX_COLOR:
            continue
        values, data, indices = element_values(element)
        items = [data[i] for i in indices] if values.reference_mode != e.ReferenceMode.DIRECT else data
        found.append((values.mapping_mode, [(c.x, c.y, c.z, c.w) for c in items]))
    return found


class PlyPointAndFaceColours(support.HandleAccounting):
    """A PLY with colours on its vertices and on its faces (as CAD exports and scans write them)
    opens with both: the points' colours by control point, first, and the faces' by polygon;
    a PLY save writes each back to its rows, OBJ keeps the points' (it colours points), STL
    neither, the document and the PDF both."""

    POINTS = [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (1.0, 1.0, 0.5)]
    FACES = [[0, 1, 2], [1, 3, 2]]
    VERTEX = [(255, 0, 0, 255), (0, 255, 0, 128), (0, 0, 255, 255), (7, 8, 9, 255)]
    FACE = [(10, 20, 30, 255), (200, 100, 50, 40)]

    def file(self, fmt, alpha):
        components = ["red", "green", "blue"] + (["alpha"] if alpha else [])
        colour = [("uchar", c) for c in components]
        n = len(components)
        return ply_of(fmt, [("vertex", [("float", "x"), ("float", "y"), ("float", "z")] + colour,
                             [list(p) + list(c[:n]) for p, c in zip(self.POINTS, self.VERTEX)]),
                            ("face", [("list", "uchar", "int", "vertex_indices")] + colour,
                             [[face] + list(c[:n]) for face, c in zip(self.FACES, self.FACE)])])

    @staticmethod
    def held(colours, alpha):
        return [tuple(v / 255.0 for v in c[:3]) + (c[3] / 255.0 if alpha else 1.0,) for c in colours]

    def assert_geometry(self, mesh, what):
        self.assertEqual([(p.x, p.y, p.z) for p in mesh.control_points], self.POINTS, what)
        self.assertEqual([list(p) for p in mesh.polygons], self.FACES, what)

    def test_both_colours_open_and_keep_through_every_format(self):
        M = e.MappingMode
        for fmt in ("ascii", "binary_little_endian", "binary_big_endian"):
            for alpha in (False, True):
                points, faces = self.held(self.VERTEX, alpha), self.held(self.FACE, alpha)
                first = opened_scene(self.file(fmt, alpha))
                mesh = e.Mesh._cast_to(geometry(first)).value
                with self.subTest(fmt=fmt, alpha=alpha, saved=None):
                    self.assert_geometry(mesh, "opened")
                    self.assertEqual(colour_elements(mesh), [(M.CONTROL_POINT, points), (M.POLYGON, faces)])
                    self.assertEqual(point_colours(mesh), (M.CONTROL_POINT, points))
                for label in SAVES + ["STL"]:
                    with self.subTest(fmt=fmt, alpha=alpha, saved=label):
                        written = saved(first, how(label))
                        again = e.Mesh._cast_to(geometry(opened_scene(written))).value
                        if label.startswith("PLY"):
                            # each colour in its own rows, a point written once
                            parsed = peer_ply(written)
                            bytes_of = lambda colours: [tuple(channel(v) for v in c) for c in colours]
                            self.assertEqual(ply_read_back(written), bytes_of(points))
                            self.assertEqual(peer_colours(parsed, "face"), bytes_of(faces))
                            self.assertEqual([row[0] for row in parsed["face"]], self.FACES)
                            self.assertEqual("alpha" in parsed["properties"]["face"], alpha)
                            self.assertEqual(colour_elements(again), [(M.CONTROL_POINT, points), (M.POLYGON, faces)])
                        elif label == "OBJ":
                            # a colour a vertex, without alpha: the faces' have no place
                            self.assertEqual(obj_colours(written), [c[:3] for c in points])
                            self.assertEqual(colour_elements(again), [(M.CONTROL_POINT, [c[:3] + (1.0,) for c in points])])
                        elif label == "STL":
                            self.assertEqual(colour_elements(again), [])
                            plain = ply_of(fmt, [("vertex", [("float", "x"), ("float", "y"), ("float", "z")], self.POINTS),
                                                 ("face", [("list", "uchar", "int", "vertex_indices")], [[f] for f in self.FACES])])
                            self.assertEqual(written, saved(opened_scene(plain), how(label)))
                            continue
                        else:
                            self.assertEqual(colour_elements(again), [(M.CONTROL_POINT, points), (M.POLYGON, faces)])
                        self.assert_geometry(again, label)
                        del again
                del first, mesh


def coloured_mesh(mapping, reference, colours, indices=None):
    """A quad and a triangle over five points, with a colour element of the mapping and reference mode."""
    mesh = mesh_of("painted", [(0, 0), (1, 0), (1, 1), (0, 1), (2, 0)], [[0, 1, 2, 3], [1, 4, 2]])
    element = e.VertexElementVertexColor._cast_to(mesh.create_element(e.VertexElementType.VERTEX_COLOR, mapping, reference)).value
    element.set_data([u.Vector4(*c) for c in colours])
    if indices is not None:
        element.set_indices(indices)
    return mesh


def scene_of(entity, name="painted"):
    scene = orbyte.Scene()
    scene.root_node.create_child_node(name, entity)
    return scene


class ColourSaves(support.HandleAccounting):
    """A mesh's colours in each mapping are written to PLY at each corner (a point written once
    for each colour its corners carry), and to OBJ where the mapping is by point; a colour
    that is not finite refuses the save, and STL writes none."""

    RED, GREEN, BLUE, GREY = (1.0, 0.0, 0.0, 1.0), (0.0, 1.0, 0.0, 1.0), (0.0, 0.0, 1.0, 1.0), (0.5, 0.5, 0.5, 0.25)

    def cases(self):
        M, R = e.MappingMode, e.ReferenceMode
        red, green, blue, grey = self.RED, self.GREEN, self.BLUE, self.GREY
        five = [red, green, blue, grey, red]
        return [
            # (what, mapping, reference, payload, indices, the colour of each corner, by point)
            ("by control point", M.CONTROL_POINT, R.DIRECT, five, None, [[red, green, blue, grey], [green, red, blue]], True),
            ("by control point, indexed", M.CONTROL_POINT, R.INDEX_TO_DIRECT, [blue, red], [1, 0, 0, 1, 1],
             [[red, blue, blue, red], [blue, red, blue]], True),
            ("one for all", M.ALL_SAME, R.DIRECT, [grey], None, [[grey] * 4, [grey] * 3], True),
            ("by polygon", M.POLYGON, R.DIRECT, [red, blue], None, [[red] * 4, [blue] * 3], False),
            ("by polygon corner", M.POLYGON_VERTEX, R.DIRECT, [red, green, blue, grey, grey, green, red], None,
             [[red, green, blue, grey], [grey, green, red]], False),
        ]

    def test_each_mapping_is_written_at_each_corner(self):
        for what, mapping, reference, payload, indices, corners, by_point in self.cases():
            mesh = coloured_mesh(mapping, reference, payload, indices)
            self.assertEqual(corner_items(mesh, e.VertexElementType.VERTEX_COLOR), corners)  # the fixture is as meant
            scene = scene_of(mesh)
            for label in ("PLY text", "PLY binary"):
                with self.subTest(what, format=label):
                    data = saved(scene, how(label))
                    parsed = peer_ply(data)
                    colours = ply_read_back(data)
                    written = [[colours[i] for i in row[0]] for row in parsed["face"]]
                    self.assertEqual(written, [[tuple(channel(v) for v in c) for c in row] for row in corners])
                    # a point is written once for each colour its corners carry, the face over it
                    points = [tuple(row[:3]) for row in parsed["vertex"]]
                    self.assertEqual([[points[i] for i in row[0]] for row in parsed["face"]],
                                     [[(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (1.0, 1.0, 0.0), (0.0, 1.0, 0.0)],
                                      [(1.0, 0.0, 0.0), (2.0, 0.0, 0.0), (1.0, 1.0, 0.0)]])
                    self.assertEqual(len(set(zip(points, colours))), len(points), "no vertex written twice")
                    reopened = e.Mesh._cast_to(geometry(opened_scene(data))).value
                    self.assertEqual(corner_items(reopened, e.VertexElementType.VERTEX_COLOR),
                                     [[tuple(channel(v) / 255.0 for v in c) for c in row] for row in corners])
            with self.subTest(what, format="OBJ"):
                data = saved(scene, how("OBJ"))
                if by_point:
                    point_colour = {}
                    for polygon, row in zip([[0, 1, 2, 3], [1, 4, 2]], corners):
                        for i, c in zip(polygon, row):
                            point_colour[i] = c[:3]
                    self.assertEqual(obj_colours(data), [point_colour[i] for i in range(5)])
                else:
                    # OBJ gives a colour to a vertex: one by polygon or corner is not written
                    self.assertEqual(obj_colours(data), [None] * 5)
            del mesh, scene

    def test_a_point_cloud_and_a_loose_point_keep_their_own_colours(self):
        cloud = e.PointCloud("scan")
        cloud.control_points.extend([u.Vector4(float(i), 0.0, 0.0, 1.0) for i in range(3)])
        colours = e.VertexElementVertexColor._cast_to(cloud.create_element(e.VertexElementType.VERTEX_COLOR, e.MappingMode.CONTROL_POINT,
                                                                           e.ReferenceMode.DIRECT)).value
        colours.set_data([u.Vector4(*c) for c in (self.RED, self.GREY, self.BLUE)])
        # a mesh's point no face names keeps its colour too
        loose = mesh_of("loose", [(0, 0), (1, 0), (0, 1), (5, 5)], [[0, 1, 2]])
        element = e.VertexElementVertexColor._cast_to(loose.create_element(e.VertexElementType.VERTEX_COLOR, e.MappingMode.CONTROL_POINT,
                                                                           e.ReferenceMode.DIRECT)).value
        element.set_data([u.Vector4(*c) for c in (self.RED, self.GREEN, self.BLUE, self.GREY)])
        for entity, expected in ((cloud, [self.RED, self.GREY, self.BLUE]), (loose, [self.RED, self.GREEN, self.BLUE, self.GREY])):
            for label in ("PLY text", "PLY binary", "OBJ"):
                with self.subTest(type(entity).__name__, format=label):
                    data = saved(scene_of(entity), how(label))
                    if label == "OBJ":
                        self.assertEqual(obj_colours(data), [c[:3] for c in expected])
                    else:
                        self.assertEqual(ply_read_back(data), [tuple(channel(v) for v in c) for c in expected])
        del cloud, colours, loose, element

    def test_opaque_colours_write_no_alpha(self):
        mesh = coloured_mesh(e.MappingMode.ALL_SAME, e.ReferenceMode.DIRECT, [(0.2, 0.4, 0.6, 0.999)])
        data = saved(scene_of(mesh), how("PLY text"))
        # 0.999 is the byte 255: opaque as written
        self.assertEqual(peer_ply(data)["properties"]["vertex"], ["x", "y", "z", "red", "green", "blue"])
        self.assertEqual(set(ply_read_back(data)), {(51, 102, 153, 255)})

    def test_a_colour_that_is_not_finite_refuses_the_save_before_any_byte(self):
        for bad in (float("nan"), float("inf")):
            for at in range(4):
                colour = [0.5, 0.5, 0.5, 1.0]
                colour[at] = bad
                mesh = coloured_mesh(e.MappingMode.CONTROL_POINT, e.ReferenceMode.INDEX_TO_DIRECT, [self.RED, tuple(colour)], [0, 1, 0, 0, 0])
                scene = scene_of(mesh)
                for label in ("PLY text", "PLY binary", "OBJ"):
                    with self.subTest(bad=bad, component=at, format=label):
                        stream = io.BytesIO()
                        with self.assertRaises(RuntimeError) as caught:
                            scene.save(stream, how(label))
                        # the colour the file would give point 1 (the second colour used, in PLY's numbering)
                        self.assertRegex(str(caught.exception), r"the node 'painted' cannot be saved: its colour (of point )?1 is "
                                         r"\(0\.5|\(NaN|\(Infinity")
                        self.assertEqual(stream.getvalue(), b"")
                del mesh, scene

    def test_stl_writes_no_colour(self):
        plain = mesh_of("painted", [(0, 0), (1, 0), (1, 1), (0, 1), (2, 0)], [[0, 1, 2, 3], [1, 4, 2]])
        painted = coloured_mesh(e.MappingMode.POLYGON, e.ReferenceMode.DIRECT, [self.RED, self.BLUE])
        self.assertEqual(saved(scene_of(painted), how("STL")), saved(scene_of(plain), how("STL")))
        del plain, painted


class ObjColours(support.HandleAccounting):
    """`v x y z r g b` opens as a colour element by control point; a vertex without a colour
    beside coloured ones is white, and an object of no coloured vertex has no element."""

    def test_six_numbers_give_a_colour(self):
        obj = (b"o painted\nv 0 0 0 1 0 0\nv 1 0 0 0 0.5 0.25 # a note\nv 0 1 0\nv 1 1 0 0.1 0.2 0.3\nf 1 2 3\np 4\n"
               b"o plain\nv 5 5 5\nv 6 5 5 1\nv 5 6 5 0.5 0.5\nv 6 6 5 1 0.1 0.2 0.3\nf 5 6 7\n")
        scene = opened_scene(obj)
        nodes = list(scene.root_node.child_nodes)
        self.assertEqual([n.name for n in nodes], ["painted", "plain"])
        entities = list(nodes[0].entities)
        mesh, cloud = e.Mesh._cast_to(entities[0]).value, e.PointCloud._cast_to(entities[1]).value
        white = (1.0, 1.0, 1.0, 1.0)
        self.assertEqual(point_colours(mesh), (e.MappingMode.CONTROL_POINT, [(1.0, 0.0, 0.0, 1.0), (0.0, 0.5, 0.25, 1.0), white]))
        self.assertEqual(point_colours(cloud), (e.MappingMode.CONTROL_POINT, [(0.1, 0.2, 0.3, 1.0)]))
        # four numbers are a w, five or seven nothing more than a point
        self.assertIsNone(point_colours(e.Mesh._cast_to(nodes[1].entity).value))
        for label in ("OBJ", "PLY text", "PLY binary"):
            with self.subTest(format=label):
                data = saved(scene, how(label))
                if label == "OBJ":
                    self.assertEqual(obj_colours(data), [(1.0, 0.0, 0.0), (0.0, 0.5, 0.25), (1.0, 1.0, 1.0), (0.1, 0.2, 0.3),
                                                         None, None, None, None])
                else:
                    # PLY merges the nodes: the uncoloured one's points are written white
                    self.assertEqual(ply_read_back(data), [(255, 0, 0, 255), (0, 128, 64, 255), (255, 255, 255, 255),
                                                           (26, 51, 77, 255)] + [(255, 255, 255, 255)] * 4)
        del scene, nodes, entities, mesh, cloud

    def test_whole_colours_past_one_are_0_to_255_judged_over_the_whole_file(self):
        """A file's colours are 0 to 255 only when every colour component in it is a whole
        number and some is past 1; any other file's stay as written, linear light past 1
        among them; and so do those of a file this library wrote."""
        white = (1.0, 1.0, 1.0)
        rows = [
            ("0 to 1", "v 0 0 0 0 0.2 1\nv 1 0 0 0.4 0.6 0.8\nv 0 1 0 1 1 1\nf 1 2 3\n",
             [(0, 0.2, 1), (0.4, 0.6, 0.8), (1, 1, 1)]),
            ("0 to 255", "v 0 0 0 10 128 250\nv 1 0 0 0 255 0\nv 0 1 0 0 0 255\nf 1 2 3\n",
             [(10 / 255.0, 128 / 255.0, 250 / 255.0), (0, 1, 0), (0, 0, 1)]),
            ("0 to 255 with points and exponents", "v 0 0 0 255.0 1.28e2 0\nv 1 0 0 0 255 0\nv 0 1 0 0 0 2.55E+2\nf 1 2 3\n",
             [(1, 128 / 255.0, 0), (0, 1, 0), (0, 0, 1)]),
            # one component past 1 makes the whole file 0 to 255, a vertex of "1 1 1" all but black
            ("mixed", "v 0 0 0 1 1 1\nv 1 0 0 255 0 0\nv 0 1 0 0 51 0\nf 1 2 3\n",
             [(1 / 255.0,) * 3, (1, 0, 0), (0, 0.2, 0)]),
            # light past 1, as renderers and scanners write it: kept, and so is every colour of
            # its file, whole numbers past 1 too
            ("linear light past 1", "v 0 0 0 1.02 0.5 0.25\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n",
             [(1.02, 0.5, 0.25), (0, 1, 0), (0, 0, 1)]),
            ("linear light beside whole numbers", "v 0 0 0 3 2 1\nv 1 0 0 0 1.5 0\nv 0 1 0 255 0 0\nf 1 2 3\n",
             [(3, 2, 1), (0, 1.5, 0), (255, 0, 0)]),
            # judged once the whole file is read, in any object; a vertex without a colour is white
            ("past 1 in a later object", "o a\nv 0 0 0 1 0 0\nv 1 0 0\nv 0 1 0 0 1 0\nf 1 2 3\n"
                                         "o b\nv 0 0 1 0 0 2\nv 1 0 1 0 0 0\nv 0 1 1 0 0 0\nf 4 5 6\n",
             [(1 / 255.0, 0, 0), white, (0, 1 / 255.0, 0), (0, 0, 2 / 255.0), (0, 0, 0), (0, 0, 0)]),
            ("a fraction in a later object", "o a\nv 0 0 0 2 0 0\nv 1 0 0\nv 0 1 0 0 1 0\nf 1 2 3\n"
                                             "o b\nv 0 0 1 0 0 0.5\nv 1 0 1 0 0 0\nv 0 1 1 0 0 0\nf 4 5 6\n",
             [(2, 0, 0), white, (0, 1, 0), (0, 0, 0.5), (0, 0, 0), (0, 0, 0)]),
            # a file this library wrote holds the scene's colours, past 1 as well: kept as written
            ("the library's own", "# orbyte stand-in OBJ\nv 0 0 0 2 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n",
             [(2, 0, 0), (0, 1, 0), (0, 0, 1)]),
            ("another's first comment", "# orbyte stand-in OBJ 2\nv 0 0 0 2 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nf 1 2 3\n",
             [(2 / 255.0, 0, 0), (0, 1 / 255.0, 0), (0, 0, 1 / 255.0)]),
        ]
        for label, text, held in rows:
            scene = opened_scene(text.encode())
            found = []
            for node in scene.root_node.child_nodes:
                found += [c[:3] for c in point_colours(e.Mesh._cast_to(node.entity).value)[1]]
            with self.subTest(label, route="opened"):
                self.assertEqual(found, held)
            for fmt in SAVES:
                with self.subTest(label, route=fmt):
                    data = saved(scene, how(fmt))
                    if fmt.startswith("PLY"):
                        # each component the nearest byte, never clamped to white
                        self.assertEqual(ply_read_back(data), [tuple(channel(v) for v in c) + (255,) for c in held])
                        continue
                    again = opened_scene(data)
                    back = []
                    for node in again.root_node.child_nodes:
                        back += [c[:3] for c in point_colours(e.Mesh._cast_to(node.entity).value)[1]]
                    # what a save writes of 0 to 1 opens again as it was, never divided again
                    self.assertEqual(back, held)
                    del again, node
            del scene

    def test_a_colour_that_is_no_number_or_not_finite_is_refused_naming_its_line(self):
        rows = [
            (b"v 0 0 0 1 0 red\n", "OBJ line 2 is malformed: 'v 0 0 0 1 0 red'"),
            (b"v 0 0 0 1 nan 0\n", "OBJ line 2: the vertex colour is not finite: 'v 0 0 0 1 nan 0'"),
            (b"v 0 0 0 1e999 0 0\n", "OBJ line 2: the vertex colour is not finite: 'v 0 0 0 1e999 0 0'"),
        ]
        for line, message in rows:
            with self.subTest(line=line):
                with self.assertRaises(RuntimeError) as caught:
                    opened_scene(b"v 1 1 1\n" + line + b"v 0 1 0\nf 1 2 3\n")
                self.assertTrue(str(caught.exception).endswith(message), str(caught.exception))


class ObjComments(support.HandleAccounting):
    """A '#' after a statement of numbers begins a comment; a name keeps a '#' it holds."""

    def test_a_comment_after_each_statement_is_passed_over(self):
        obj = (b"v 0 0 0 # one\nv 1 0 0#two\nv 0 0 1 # 3 4 5\nvt 0.5 # u only\nvt 0 1 # w\nvn 0 1 0 #up\n"
               b"f 1/1/1 2/2/1 3/1/1 # a note\np 1 # point\n")
        scene = opened_scene(obj)
        mesh = e.Mesh._cast_to(list(scene.root_node.child_nodes)[0].entities[0]).value
        self.assertEqual([(p.x, p.y, p.z) for p in mesh.control_points], [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 0.0, 1.0)])
        self.assertEqual([list(p) for p in mesh.polygons], [[0, 1, 2]])
        self.assertIsNone(point_colours(mesh))
        self.assertEqual(corner_items(mesh, e.VertexElementType.UV), [[(0.5, 0.0), (0.0, 1.0), (0.5, 0.0)]])
        self.assertEqual(corner_items(mesh, e.VertexElementType.NORMAL), [[(0.0, 1.0, 0.0)] * 3])
        del scene, mesh

    def test_names_keep_their_hash(self):
        obj = b"o part #1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\ng #hash\nf 1 2 3\n"
        scene = opened_scene(obj)
        self.assertEqual([n.name for n in scene.root_node.child_nodes], ["part #1", "#hash"])
        del scene


if __name__ == "__main__":
    unittest.main()
