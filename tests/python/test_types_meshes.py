"""The geometry, mesh and vertex-element types of zorvik.orbyte.entities beyond their
registration and one member each (test_declared_types.py): inherited and hidden members,
whole overload sets, collection arguments and results, declared result types and the
converters each type needs (what the models compute is checked by value in
test_mesh_merging and test_mesh_elements, what a refused base member makes invalid in
test_declared_types)."""
import os
import sys
import tempfile
import unittest

import support

orbyte = None
probe = None


def setUpModule():
    global orbyte, probe
    orbyte = support.joined()
    probe = support.Probe()


class Members(support.HandleAccounting):
    def test_inherited_members_and_hidden_clear(self):
        e = orbyte.entities
        normal = e.VertexElementNormal()
        normal.mapping_mode = e.MappingMode.POLYGON_VERTEX
        self.assertIs(normal.mapping_mode, e.MappingMode.POLYGON_VERTEX)
        self.assertEqual(list(normal.indices), [])
        # each payload class binds its own clear, which hides the base's and empties both lists
        normal.data.append(orbyte.utilities.Vector4(0.0, 0.0, 1.0, 0.0))
        normal.set_indices(data=[0, 0])
        self.assertEqual((len(normal.data), list(normal.indices)), (1, [0, 0]))
        normal.clear()
        self.assertEqual((len(normal.data), list(normal.indices)), (0, []))
        self.assertFalse(hasattr(e.VertexElementWeight(), "data"))
        # the managed element has an index list, the Python type stays apart from the interface
        self.assertTrue(e.IIndexedVertexElement._is_assignable(normal))
        self.assertFalse(issubclass(e.VertexElement, e.IIndexedVertexElement))
        with self.assertRaises(AttributeError):
            del normal.name

    def test_overload_sets_are_whole(self):
        e, u = orbyte.entities, orbyte.utilities
        # the height-map constructors take a TextureData; anything else is refused by all five
        self.assertEqual(e.Mesh("m").name, "m")
        height_map = orbyte.render.TextureData()
        for args in [(height_map,), (height_map, u.Matrix4()), (height_map, True, u.Matrix4())]:
            self.assertIsInstance(e.Mesh(*args), e.Mesh)
        vector = "zorvik.orbyte.utilities.Vector3"
        refused = [
            (lambda: e.Mesh(1), 5, None),
            (lambda: e.PolygonModifier.triangulate(u.Vector3()), 6,
             ["can't build Scene value from '%s'" % vector, "can't build Mesh value from '%s'" % vector]
             + ["can't build IList value from '%s'" % vector] * 4),
            (lambda: e.PolygonModifier.merge_mesh(1), 3,
             ["can't build Scene value from 'int'", "can't build IList value from 'int'",
              "can't build Node value from 'int'"]),
            (lambda: e.VertexElementUV().add_data(1), 2, ["can't build IEnumerable value from 'int'"] * 2),
            (lambda: e.TriMesh("t", u.VertexDeclaration()).indices_to_array(()), 2,
             ["argument should be empty list, not 'tuple'"] * 2),
        ]
        for call, count, texts in refused:
            with self.assertRaises(TypeError) as caught:
                call()
            self.assertEqual(len(caught.exception.args[0]), count)
            if texts is not None:
                self.assertEqual([str(x) for x in caught.exception.args[0]], texts)
        # the polygons the overloads create come back in order, as a list and by iteration
        mesh = e.Mesh()
        mesh.create_polygon(0, 1, 2)
        mesh.create_polygon(0, 1, 2, 3)
        mesh.create_polygon([4, 5, 6, 7])
        mesh.create_polygon(indices=[9, 8, 7, 6, 5], offset=1, length=3)
        expected = [[0, 1, 2], [0, 1, 2, 3], [4, 5, 6, 7], [8, 7, 6]]
        self.assertEqual([list(p) for p in mesh.polygons], expected)
        self.assertEqual([list(p) for p in mesh], expected)
        self.assertEqual((mesh.polygon_count, [mesh.get_polygon_size(i) for i in range(4)]), (4, [3, 4, 4, 3]))
        with self.assertRaises(RuntimeError):
            mesh.create_polygon(indices=[0, 1, 2], offset=2, length=3)
        self.assertEqual(mesh.polygon_count, 4)


class PolygonsOfAnOpenedMesh(support.HandleAccounting):
    """The polygons of a mesh opened from a binary STL, which the reader gives in bulk, are the
    live list every mesh has: an element asked twice is the same array, a change through it is
    the mesh's (its saves, its triangulation and its triangles in bulk all see it), threads
    asking the same element get the one array, and a change of the list's shape keeps each
    element that was asked for and the order of all of them."""

    SIDE = 9

    def opened_grid(self):
        """A seeded grid of SIDE x SIDE squares, two triangles each, coordinates exact in single
        precision; the mesh opened from it and the (points, polygons) it should hold."""
        import io
        import random
        from scene_files import binary_stl
        rng = random.Random(1281)
        side = self.SIDE
        corner = {(i, j): (0.25 * i - 1.0, 0.5 * j + 3.0, 0.125 * rng.randrange(-40, 40))
                  for i in range(side + 1) for j in range(side + 1)}
        facets = []
        for i in range(side):
            for j in range(side):
                a, b, c, d = corner[i, j], corner[i + 1, j], corner[i + 1, j + 1], corner[i, j + 1]
                facets += [[a, b, c], [a, c, d]]
        points, number, polygons = [], {}, []
        for facet in facets:
            polygon = []
            for at in facet:
                if at not in number:
                    number[at] = len(points)
                    points.append(at)
                polygon.append(number[at])
            polygons.append(polygon)
        scene = orbyte.Scene()
        scene.open(io.BytesIO(binary_stl(b"grid", facets)))
        mesh = orbyte.entities.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
        self.assertEqual([(p.x, p.y, p.z) for p in mesh.control_points], points)
        self.assertEqual([list(p) for p in mesh.polygons], polygons)
        return scene, mesh, points, polygons

    @staticmethod
    def placed(points, polygons):
        return [[tuple(points[i]) for i in polygon] for polygon in polygons]

    def saved_and_opened(self, mesh, target):
        """The placed polygons of the mesh saved to bytes in the format and opened again."""
        import io
        scene = orbyte.Scene()
        scene.root_node.create_child_node("grid", mesh)
        data = io.BytesIO()
        scene.save(data, target)
        again = orbyte.Scene()
        again.open(io.BytesIO(data.getvalue()))
        node = again.root_node.child_nodes[0]
        found = orbyte.entities.Mesh._cast_to(node.entity).value
        points = [(p.x, p.y, p.z) for p in found.control_points]
        return self.placed(points, [list(p) for p in found.polygons])

    def triangles_in_bulk(self, mesh):
        """The mesh's triangles as positions, through TriMesh.from_mesh of a position-only
        declaration, vertices_to_array and write_32b_indices_to."""
        import io
        import struct
        u = orbyte.utilities
        declaration = u.VertexDeclaration()
        declaration.add_field(u.VertexFieldDataType.VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
        triangulated = orbyte.entities.TriMesh.from_mesh(declaration, mesh)
        raw = bytes(triangulated.vertices_to_array())
        vertices = [struct.unpack_from("<3d", raw, 24 * v) for v in range(len(raw) // 24)]
        indices = io.BytesIO()
        triangulated.write_32b_indices_to(indices)
        flat = struct.unpack("<%di" % (len(indices.getvalue()) // 4), indices.getvalue())
        return [[vertices[i] for i in flat[t:t + 3]] for t in range(0, len(flat), 3)]

    def test_an_element_is_the_meshs_own_array(self):
        scene, mesh, points, polygons = self.opened_grid()
        count = len(polygons)
        # asked in an order of their own, each element twice: the same array (managed equality
        # of arrays is identity), and no element is another's
        for i in [count - 1, 0, count // 2, 1, count - 2]:
            with self.subTest(element=i):
                first, second = mesh.polygons[i], mesh.polygons[i]
                self.assertTrue(first == second)
                self.assertFalse(first == mesh.polygons[(i + 1) % count])
                self.assertEqual(list(first), polygons[i])
        # a change through an element is the mesh's: by index, by iteration, by its size
        changed = [(0, 0, polygons[0][2]), (count - 1, 2, 0), (count // 2, 1, len(points) - 1), (7, 0, 5)]
        for i, k, value in changed:
            element = mesh.polygons[i]
            element[k] = value
            polygons[i][k] = value
            self.assertEqual(list(mesh.polygons[i]), polygons[i])
        self.assertEqual([list(p) for p in mesh.polygons], polygons)
        self.assertEqual([list(p) for p in mesh], polygons)
        self.assertEqual([mesh.get_polygon_size(i) for i in range(count)], [3] * count)
        self.assertEqual(mesh.polygon_count, count)
        # the saves, the triangulation and the triangles in bulk read the changed corners
        expected = self.placed(points, polygons)
        o = orbyte
        targets = [("binary PLY", o.formats.PlySaveOptions(o.FileContentType.BINARY)),
                   ("text PLY", o.formats.PlySaveOptions(o.FileContentType.ASCII)),
                   ("OBJ", o.FileFormat.WAVEFRONT_OBJ), ("STL text", o.FileFormat.STLASCII)]
        for label, target in targets:
            with self.subTest(save=label):
                self.assertEqual(self.saved_and_opened(mesh, target), expected)
        with self.subTest("triangulate"):
            cut = mesh.triangulate()
            self.assertEqual([list(p) for p in cut.polygons], polygons)
            # the cut's own polygons are arrays of its own, live as any mesh's
            cut.polygons[3][1] = 0
            self.assertEqual(list(cut.polygons[3]), [polygons[3][0], 0, polygons[3][2]])
            self.assertEqual(list(mesh.polygons[3]), polygons[3])
        with self.subTest("into arrays"):
            self.assertEqual(self.triangles_in_bulk(mesh), expected)
        del scene

    def test_corners_past_the_points_are_refused_as_a_built_meshs(self):
        """With its last points removed, an opened mesh's polygons name points it no longer has:
        its cut, its triangles in bulk and its saves refuse it with the words they refuse a
        mesh built of the same polygons with, naming the same polygon."""
        import io
        scene, mesh, points, polygons = self.opened_grid()
        built = orbyte.entities.Mesh("grid")
        for p in mesh.control_points:
            built.control_points.append(p)
        for polygon in polygons:
            built.create_polygon(list(polygon))
        u = orbyte.utilities
        declaration = u.VertexDeclaration()
        declaration.add_field(u.VertexFieldDataType.VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
        for each in (mesh, built):
            del each.control_points[len(points) - 2:]

        def saved(which, target):
            scene = orbyte.Scene()
            scene.root_node.create_child_node("grid", which)
            scene.save(io.BytesIO(), target)

        o = orbyte
        calls = [("triangulate", lambda which: which.triangulate()),
                 ("from_mesh", lambda which: orbyte.entities.TriMesh.from_mesh(declaration, which)),
                 ("binary PLY", lambda which: saved(which, o.formats.PlySaveOptions(o.FileContentType.BINARY))),
                 ("STL text", lambda which: saved(which, o.FileFormat.STLASCII))]
        for label, call in calls:
            with self.subTest(label):
                refusals = []
                for which in (mesh, built):
                    with self.assertRaises(RuntimeError) as caught:
                        call(which)
                    refusals.append(str(caught.exception))
                self.assertEqual(refusals[0], refusals[1])
                self.assertIn("control point %d" % (len(points) - 2), refusals[0])
        del scene

    def test_threads_asking_one_element_get_one_array(self):
        import threading
        scene, mesh, points, polygons = self.opened_grid()
        count = len(polygons)
        got = [[None] * count for _ in range(6)]
        start = threading.Barrier(len(got))

        def ask(into, order):
            start.wait()
            for i in order:
                into[i] = mesh.polygons[i]

        import random
        rng = random.Random(7)
        threads = []
        for into in got:
            order = list(range(count))
            rng.shuffle(order)
            threads.append(threading.Thread(target=ask, args=(into, order)))
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for i in range(count):
            self.assertTrue(all(into[i] == got[0][i] for into in got), "the threads' element %d is one array" % i)
        # each is the mesh's: a change through one thread's seen by the mesh
        got[3][5][0] = polygons[5][1]
        self.assertEqual(list(mesh.polygons[5]), [polygons[5][1]] + polygons[5][1:])
        del got, scene

    def test_a_change_of_the_lists_shape_keeps_its_elements(self):
        rows = [
            ("insert", lambda p, model: (p.insert(2, [0, 1, 2]), model.insert(2, [0, 1, 2]))),
            ("append", lambda p, model: (p.append([3, 4, 5]), model.append([3, 4, 5]))),
            ("delete", lambda p, model: (p.__delitem__(4), model.__delitem__(4))),
            ("set", lambda p, model: (p.__setitem__(6, [6, 7, 8]), model.__setitem__(6, [6, 7, 8]))),
            ("clear", lambda p, model: (p.clear(), model.clear())),
        ]
        for label, change in rows:
            with self.subTest(label):
                scene, mesh, points, polygons = self.opened_grid()
                count = len(polygons)
                # elements asked before the change stay the mesh's after it
                asked = {i: mesh.polygons[i] for i in (1, 9, count - 1)}
                model = [list(p) for p in polygons]
                change(mesh.polygons, model)
                self.assertEqual([list(p) for p in mesh.polygons], model)
                self.assertEqual(mesh.polygon_count, len(model))
                if label == "clear":
                    continue
                shift = {"insert": lambda i: i + (i >= 2), "delete": lambda i: i - (i > 4)}.get(label, lambda i: i)
                for i, element in asked.items():
                    self.assertTrue(mesh.polygons[shift(i)] == element, "element %d after the change" % i)
                    element[0] = 2
                    model[shift(i)][0] = 2
                self.assertEqual([list(p) for p in mesh.polygons], model)
                # and a save reads the list as it is now
                o = orbyte
                self.assertEqual(self.saved_and_opened(mesh, o.formats.PlySaveOptions(o.FileContentType.BINARY)),
                                 self.placed(points, model))
                del scene


def managed_source(tag, items, mode):
    """A new generic wrapper over a managed List (mode 0) or array (mode 5) of the items."""
    import ctypes
    import _orbyte_testing as hooks
    fn = probe.function("NewSource_" + tag, ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
                        type_name=support.GENERIC_PROBE)
    type_ = getattr(orbyte._tesmar._generic, ("_IListWrapper_" if mode == 0 else "_ArrayWrapper_") + tag)
    hooks.register_sealed(type_)
    return hooks.seal_wrap(fn(list(items), mode, -1), type_)


class CollectionArguments(support.ShimTrace):
    """IList<T> and IEnumerable<T> arguments, int[][] results and out arrays of the polygon
    tools, the UV element and the triangle mesh: each call reaches its own shim member,
    which reads a Python collection through the element's typed callbacks."""

    def traced(self, call, owner):
        """The owner's shim members a call ran, and the text of the RuntimeError it raised (None for none)."""
        members, outcome = self.ran(call, owner, catch=RuntimeError)
        return members, str(outcome) if isinstance(outcome, RuntimeError) else None

    def test_polygon_tools_dispatch_on_their_collections(self):
        e, u = orbyte.entities, orbyte.utilities
        pm = e.PolygonModifier
        points = [u.Vector4(0.0, 0.0, 0.0, 1.0), u.Vector4(1.0, 0.0, 0.0, 1.0), u.Vector4(0.0, 1.0, 0.0, 1.0)]
        geometry = e.Geometry("g")
        geometry.control_points.extend(points)
        node = orbyte.Node("n")
        node.create_child_node("a")
        polygon = managed_source("1C150A13", [0, 1, 2], 5)
        triangulate = merge = None  # they succeed
        no_points = "Proxy error(System.ArgumentNullException): Value cannot be null. (Parameter 'control_points')"
        no_scene = "Proxy error(System.ArgumentNullException): Value cannot be null. (Parameter 'scene')"
        element_error = "Proxy error(Zorvik.Tesmar.Interop.PythonException): TypeError: can't build %s value from 'int'"
        cases = [
            ("points and polygons", lambda: pm.triangulate(points, [[0, 1, 2]]), "call_003_Triangulate", triangulate),
            ("a tuple of tuples", lambda: pm.triangulate(tuple(points), ((0, 1, 2),)), "call_003_Triangulate",
             triangulate),
            # a flat list still selects the polygons overload; its items fail as int arrays
            ("a flat list", lambda: pm.triangulate(points, [0, 1, 2]), "call_003_Triangulate",
             element_error % "Array"),
            ("a managed int array", lambda: pm.triangulate(points, polygon), "call_004_Triangulate", triangulate),
            ("a live list of points", lambda: pm.triangulate(geometry.control_points), "call_005_Triangulate",
             triangulate),
            ("None for the points", lambda: pm.triangulate(None, [[0, 1, 2]]), "call_003_Triangulate", no_points),
            ("an item that is no point", lambda: pm.triangulate([1]), "call_005_Triangulate", element_error % "Vector4"),
            ("normals out", lambda: pm.triangulate(points, [[0, 1, 2]], True, []), "call_002_Triangulate",
             triangulate),
            ("a list of nodes", lambda: pm.merge_mesh([node, orbyte.Node("b")]), "call_001_MergeMesh", merge),
            ("a tuple of nodes", lambda: pm.merge_mesh((node,)), "call_001_MergeMesh", merge),
            ("a live list of nodes", lambda: pm.merge_mesh(node.child_nodes), "call_001_MergeMesh", merge),
            ("an item that is no node", lambda: pm.merge_mesh([1]), "call_001_MergeMesh", element_error % "Node"),
            ("one node", lambda: pm.merge_mesh(node), "call_002_MergeMesh", merge),
            ("None", lambda: pm.merge_mesh(None), "call_000_MergeMesh", no_scene),
        ]
        for label, call, member, error in cases:
            with self.subTest(label):
                self.assertEqual(self.traced(call, "PolygonModifier"), (["PolygonModifier." + member], error))

    def test_uv_coordinates_are_added_from_any_iterable(self):
        e, u = orbyte.entities, orbyte.utilities
        element = e.VertexElementUV()
        element.add_data([u.Vector2(1.0, 2.0)])
        element.add_data((u.Vector2(3.0, 4.0),))
        element.add_data(u.Vector2(float(i), 0.5) for i in range(2))
        # a managed array of Vector3 is no enumerable of Vector2: the second overload takes it
        normals = managed_source("A8761733", [u.Vector3(5.0, 6.0, 7.0)], 5)
        members, _ = self.traced(lambda: element.add_data(normals), "VertexElementUV")
        self.assertEqual(members, ["VertexElementUV.call_001_AddData"])
        self.assertEqual(list(element.data), [u.Vector4(1.0, 2.0, 0.0, 1.0), u.Vector4(3.0, 4.0, 0.0, 1.0),
                                              u.Vector4(0.0, 0.5, 0.0, 1.0), u.Vector4(1.0, 0.5, 0.0, 1.0),
                                              u.Vector4(5.0, 6.0, 7.0, 1.0)])
        # a Python list always selects the Vector2 overload, whatever its items
        self.assertEqual(self.traced(lambda: element.add_data([u.Vector3()]), "VertexElementUV"), (
            ["VertexElementUV.call_000_AddData"], "Proxy error(Zorvik.Tesmar.Interop.PythonException): TypeError: "
            "can't build Vector2 value from 'zorvik.orbyte.utilities.Vector3'"))
        # None passes a null enumerable, which the element refuses
        members, error = self.traced(lambda: element.add_data(None), "VertexElementUV")
        self.assertEqual(members, ["VertexElementUV.call_000_AddData"])
        self.assertIn("System.ArgumentNullException", error)
        # a managed list of another element type is refused by both overloads
        with self.assertRaises(TypeError) as caught:
            element.add_data(e.Geometry("g").control_points)
        self.assertEqual(caught.exception.args[0], [
            "can't build IEnumerable value from 'zorvik.orbyte._tesmar._generic._IListWrapper_6FDAD6C7'"] * 2)
        self.assertEqual(len(element.data), 5)

    def test_indices_arrive_through_the_by_reference_list(self):
        e, u = orbyte.entities, orbyte.utilities
        generic = orbyte._tesmar._generic
        mesh = e.TriMesh("t", u.VertexDeclaration())
        mesh.add_triangle(0, 1, 2)
        mesh.add_triangle(2, 1, 3)
        self.assertEqual(mesh.indices_count, 6)
        result = []
        self.assertIsNone(mesh.indices_to_array(result))
        # appended to an empty list, then stored over the first item
        self.assertEqual(len(result), 1)
        self.assertIsInstance(result[0], generic._ArrayWrapper_4FC011C9)
        self.assertEqual(list(result[0]), [0, 1, 2, 2, 1, 3])
        result[:] = ["kept out", "second"]
        mesh.indices_to_array(result=result)
        self.assertEqual(list(result[0]), [0, 1, 2, 2, 1, 3])
        self.assertEqual(result[1], "second")
        # the unsigned 16-bit overload runs for every list
        self.assertEqual(self.traced(lambda: mesh.indices_to_array([]), "TriMesh"),
                         (["TriMesh.call_000_IndicesToArray"], None))
        # a failing call leaves the list as it was
        unchanged = [None]
        with self.assertRaises(RuntimeError):
            e.PolygonModifier.triangulate([u.Vector4()], [[0, 1, 2]], True, unchanged)
        self.assertEqual(unchanged, [None])
        with self.assertRaises(TypeError) as caught:
            mesh.indices_to_array(type("Listed", (list,), {})())
        self.assertEqual(caught.exception.args[0], ["argument should be empty list, not 'Listed'"] * 2)


class DeclaredResultTypes(support.HandleAccounting):
    def test_results_are_wrapped_as_their_declared_type(self):
        e = orbyte.entities
        geometry = e.Geometry("g")
        geometry.vertex_elements.append(e.VertexElementNormal())
        geometry.vertex_elements.append(e.VertexElementUV())
        items = list(geometry.vertex_elements)
        self.assertEqual([type(item) for item in items], [e.VertexElement, e.VertexElement])
        self.assertEqual([item.vertex_element_type for item in items],
                         [e.VertexElementType.NORMAL, e.VertexElementType.UV])
        self.assertIs(type(e.VertexElementNormal._cast_to(items[0]).value), e.VertexElementNormal)
        # a mesh held by a node comes back as the node's declared Entity
        node = orbyte.Node("n")
        node.entity = e.Mesh("m")
        self.assertIs(type(node.entity), orbyte.Entity)
        self.assertIs(type(e.Mesh._cast_to(node.entity).value), e.Mesh)
        # a mesh is a geometry a vertex declaration can be made from
        self.assertEqual(orbyte.utilities.VertexDeclaration.from_geometry(e.Mesh(), True).count, 1)


REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def codegen_module(name):
    sys.path.insert(0, os.path.join(REPOSITORY, "codegen"))
    try:
        return __import__(name)
    finally:
        sys.path.pop(0)


class Converters(unittest.TestCase):
    # type: (takes an argument converter, has a result converter), as the members using them need
    DIRECTIONS = [
        ("Geometry", True, True), ("Mesh", True, True), ("PointCloud", False, True), ("TriMesh", True, True),
        ("PolygonBuilder", False, False), ("PolygonModifier", False, False),
        ("VertexElement", True, True), ("VertexElementVector4", True, False),
        ("VertexElementDoublesTemplate", True, False), ("VertexElementIntsTemplate", True, False),
        ("VertexElementNormal", True, True), ("VertexElementUV", False, True),
        ("VertexElementHole", False, False), ("VertexElementWeight", False, False),
        ("TextureMapping", True, False), ("SplitMeshPolicy", True, False),
    ]

    def test_each_type_has_the_converters_its_users_need(self):
        api_model, catalogue = codegen_module("api_model"), codegen_module("catalogue")
        types, by_name = api_model.load(os.path.join(REPOSITORY, "api"))
        takes, returns = catalogue.used_converters(types, by_name)
        for name, argument, result in self.DIRECTIONS:
            with self.subTest(name):
                self.assertEqual((name in takes, name in returns), (argument, result))


class LaterForms(unittest.TestCase):
    """A member waiting for a generic form may name it; an ordinary member may not. Arrays
    of arrays and enumerable arguments are ordinary forms."""

    def parse(self, line):
        api_model = codegen_module("api_model")
        with tempfile.NamedTemporaryFile("w", suffix=".api", delete=False) as f:
            f.write("module zorvik.orbyte.entities\nnamespace Entities\nclass Tool 7E570100 noctor\n  bindings 6\n")
            f.write("  " + line + "\n")
        self.addCleanup(os.unlink, f.name)
        return api_model.parse_file(f.name)[0].methods[0], api_model.ApiError

    def test_only_a_later_member_names_a_form_not_built(self):
        for form in ("int[][][]", "IEnumerable<Vector2>[]"):
            with self.subTest(form):
                method, error = self.parse("method Split split(data: %s) -> %s static later" % (form, form))
                self.assertEqual((method.params[0].type, method.result, method.later), (form, form, True))
                with self.assertRaises(error):
                    self.parse("method Split split(data: %s) static" % form)
        for form in ("int[][]", "IEnumerable<Vector2>", "uint16[]"):
            with self.subTest(form):
                method, _ = self.parse("method Split split(data: %s) static" % form)
                self.assertEqual((method.params[0].type, method.later), (form, False))


if __name__ == "__main__":
    unittest.main()
