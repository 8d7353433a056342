"""How the mesh tools' calls bind: overload selection told apart by the shim call trace,
by-reference outs, the two upcalls and interfaces without a binding."""
import ctypes
import gc
import os
import sys
import unittest

import support
from scene_files import mesh_of, point

orbyte = None
probe = None
e = u = None


def setUpModule():
    global orbyte, probe, e, u
    orbyte = support.joined()
    e, u = orbyte.entities, orbyte.utilities
    probe = support.Probe()


class VariantArg(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int), ("value", ctypes.c_void_p)]


def xyz(v):
    return (v.x, v.y, v.z)


class OverloadSelection(support.ShimTrace):
    def members(self, call, owner):
        """The names of the owner shim's members a call ran, whether it raised or not."""
        return [m.split(".", 1)[1] for m in self.ran(call, owner, catch=(RuntimeError, TypeError))[0]]

    def test_mesh_overloads(self):
        texture = orbyte.render.TextureData()
        cases = [
            ((), "ctor_000_Mesh"),
            ((texture,), "ctor_001_Mesh"),
            ((None,), "ctor_001_Mesh"),       # None is a null height map, never a null name
            (("name",), "ctor_004_Mesh"),     # a str falls through the height-map overloads
            ((texture, u.Matrix4()), "ctor_002_Mesh"),
            ((texture, True, u.Matrix4()), "ctor_003_Mesh"),
        ]
        for args, member in cases:
            with self.subTest(member=member, count=len(args)):  # no wrapper in the parameters: 3.6 keeps them
                self.assertEqual(self.members(lambda: e.Mesh(*args), "Mesh"), [member])
        mesh = e.Mesh()
        calls = [
            (lambda: mesh.create_polygon([0, 1, 2], 0, 3), "call_000_CreatePolygon"),
            (lambda: mesh.create_polygon([0, 1, 2]), "call_001_CreatePolygon"),
            (lambda: mesh.create_polygon(0, 1, 2, 3), "call_002_CreatePolygon"),
            (lambda: mesh.create_polygon(0, 1, 2), "call_003_CreatePolygon"),
            (lambda: mesh.optimize(True), "call_000_Optimize"),
            (lambda: mesh.optimize(True, 0.5, 0.5, 0.5), "call_001_Optimize"),
        ]
        for call, member in calls:
            self.assertEqual(self.members(call, "Mesh"), [member])
        with self.assertRaises(TypeError) as caught:
            e.Mesh(1)
        self.assertEqual(len(caught.exception.args[0]), 5)
        with self.assertRaises(TypeError):
            e.Mesh(texture, None)
        with self.assertRaises(TypeError):
            mesh.optimize(True, 1, 0.5, 0.5)  # an int is no float
        # an overload passed over for too few arguments still gives its own parse error, in order
        with self.assertRaises(TypeError) as caught:
            mesh.create_polygon([0, 1, 2], 5)
        texts = [str(x) for x in caught.exception.args[0]]
        self.assertIn("'length' (pos 3)", texts[0])
        self.assertEqual(texts[1:], ["function takes at most 1 argument (2 given)"]
                         + ["integer argument expected, got 'list'"] * 2)
        self.assertEqual(mesh.polygon_count, 4)  # the four the calls above created
        del caught

    def test_tri_mesh_overloads(self):
        quad = mesh_of(None, [(0, 0), (1, 0), (1, 1)], [(0, 1, 2)])
        tri = e.TriMesh.from_mesh(quad, True)
        cases = [
            (lambda: e.TriMesh.from_mesh(u.VertexDeclaration.from_geometry(quad, True), quad), ["call_000_FromMesh"]),
            (lambda: e.TriMesh.from_mesh(None, quad), ["call_000_FromMesh"]),
            (lambda: e.TriMesh.from_mesh(quad, True), ["call_001_FromMesh"]),
            (lambda: e.TriMesh.from_mesh(quad, 1), []),
            # the int overload is never reached with a list
            (lambda: tri.indices_to_array([]), ["call_000_IndicesToArray"]),
            (lambda: tri.indices_to_array(result=[None]), ["call_000_IndicesToArray"]),
        ]
        for call, members in cases:
            self.assertEqual(self.members(call, "TriMesh"), members)
        with self.assertRaises(TypeError) as caught:
            tri.indices_to_array(())
        self.assertEqual([str(x) for x in caught.exception.args[0]], ["argument should be empty list, not 'tuple'"] * 2)

    def test_polygon_modifier_overloads(self):
        import test_types_meshes
        test_types_meshes.orbyte, test_types_meshes.probe = orbyte, probe
        pm = e.PolygonModifier
        points = [point(0, 0), point(1, 0), point(0, 1)]
        mesh = mesh_of(None, [(0, 0), (1, 0), (0, 1)], [(0, 1, 2)])
        scene = orbyte.Scene(mesh)
        node = scene.root_node
        array = test_types_meshes.managed_source("1C150A13", [0, 1, 2], 5)
        policy = e.SplitMeshPolicy.CLONE_DATA
        cases = [
            (lambda: pm.triangulate(scene), "call_000_Triangulate"),
            (lambda: pm.triangulate(mesh), "call_001_Triangulate"),
            (lambda: pm.triangulate(points, [[0, 1, 2]], False, []), "call_002_Triangulate"),
            (lambda: pm.triangulate(points, [[0, 1, 2]]), "call_003_Triangulate"),
            (lambda: pm.triangulate(points, [0, 1, 2]), "call_003_Triangulate"),   # a list is taken as polygons
            (lambda: pm.triangulate(points, array), "call_004_Triangulate"),       # only a managed int array
            (lambda: pm.triangulate(points), "call_005_Triangulate"),
            (lambda: pm.scale(scene, u.Vector3(1.0)), "call_000_Scale"),
            (lambda: pm.scale(node, u.Vector3(1.0)), "call_001_Scale"),
            (lambda: pm.generate_uv(mesh, None), "call_000_GenerateUV"),
            (lambda: pm.generate_uv(mesh), "call_001_GenerateUV"),
            # split_mesh selects by the number of arguments
            (lambda: pm.split_mesh(node, policy, False, False), "call_000_SplitMesh"),
            (lambda: pm.split_mesh(scene, policy, False), "call_001_SplitMesh"),
            (lambda: pm.split_mesh(mesh, policy), "call_002_SplitMesh"),
            (lambda: pm.build_tangent_binormal(scene), "call_000_BuildTangentBinormal"),
            (lambda: pm.build_tangent_binormal(mesh), "call_001_BuildTangentBinormal"),
        ]
        for call, member in cases:
            self.assertEqual(self.members(call, "PolygonModifier"), [member])
        self.assertEqual(pm.triangulate(points, array)[0][:], [0, 1, 2])
        del array

    def test_add_data_takes_vector2_for_every_python_iterable(self):
        import test_types_meshes
        test_types_meshes.orbyte, test_types_meshes.probe = orbyte, probe
        element = e.VertexElementUV()
        uvw = test_types_meshes.managed_source("A8761733", [u.Vector3(1.0, 2.0, 3.0)], 5)
        self.assertEqual(self.members(lambda: element.add_data([u.Vector2(1.0, 2.0)]), "VertexElementUV"),
                         ["call_000_AddData"])
        self.assertEqual(self.members(lambda: element.add_data([u.Vector3(1.0, 2.0, 3.0)]), "VertexElementUV"),
                         ["call_000_AddData"])
        self.assertEqual(self.members(lambda: element.add_data(uvw), "VertexElementUV"), ["call_001_AddData"])
        self.assertEqual([xyz(v) for v in element.data], [(1.0, 2.0, 0.0), (1.0, 2.0, 3.0)])
        del uvw


OUT_CHILD = r'''
import ctypes, json, support
import zorvik.orbyte as o
e, u = o.entities, o.utilities
probe = support.Probe()
points = [u.Vector4(0.0, 0.0, 0.0, 1.0), u.Vector4(1.0, 0.0, 0.0, 1.0), u.Vector4(0.0, 1.0, 0.0, 1.0)]
before = probe.live_handles()
kept = ["kept"]
try:
    e.PolygonModifier.triangulate(points, [[0, 1, 2]], True, kept)
    outcome = None
except TypeError as x:
    outcome = str(x)
import gc
gc.collect()
print(json.dumps({"outcome": outcome, "kept": kept, "leaked": probe.live_handles() - before,
                  "twice": probe.double_releases()}))
'''


class ByReferenceOuts(support.HandleAccounting):
    def test_a_list_of_one_is_replaced_and_an_empty_list_appended_to(self):
        points = [point(0, 0), point(1, 0), point(0, 1)]
        for given in ([], ["old"]):
            with self.subTest(size=len(given)):
                triangles = e.PolygonModifier.triangulate(points, [[0, 1, 2]], True, given)
                self.assertEqual([list(t) for t in triangles], [[0, 1, 2]])
                self.assertEqual(len(given), 1)
                self.assertEqual([xyz(n) for n in given[0]], [(0.0, 0.0, 1.0)])
        nothing = ["old"]
        e.PolygonModifier.triangulate(points, [[0, 1, 2]], False, nothing)
        self.assertEqual(nothing, [None])  # no normals asked: a null array
        del given, triangles

    def test_tuples_and_list_subclasses_are_refused(self):
        tri = e.TriMesh("t", u.VertexDeclaration())
        for refused, name in (((), "tuple"), (type("Listed", (list,), {})(), "Listed")):
            with self.subTest(name):
                with self.assertRaises(TypeError) as caught:
                    tri.indices_to_array(refused)
                self.assertEqual([str(x) for x in caught.exception.args[0]],
                                 ["argument should be empty list, not '%s'" % name] * 2)

    def test_a_managed_failure_leaves_the_list_unchanged(self):
        unchanged = ["kept"]
        with self.assertRaises(RuntimeError):
            e.PolygonModifier.triangulate([point(0, 0)], [[0, 1, 2]], True, unchanged)
        self.assertEqual(unchanged, ["kept"])
        tri = e.TriMesh("t", u.VertexDeclaration())
        tri.add_triangle(0, 1, 70000)  # no unsigned 16-bit index: the filled out handle is released
        result = ["kept"]
        with self.assertRaises(RuntimeError) as caught:
            tri.indices_to_array(result)
        self.assertIn("System.OverflowException", str(caught.exception))
        self.assertEqual(result, ["kept"])

    def test_a_failed_result_conversion_leaves_the_list_unchanged_and_releases_everything(self):
        # the array-of-arrays wrapper of the result refuses to bind, the normals out array is made
        refuse = {"ORBYTE_STANDIN_REFUSE": "Zorvik.Tesmar.Generic.SiApiArray_E2EB6BB6:btp_TypeOf=7",
                  "PYTHONPATH": os.path.dirname(os.path.abspath(__file__)) + os.pathsep + os.environ["PYTHONPATH"]}
        result = support.run_child_json(self, OUT_CHILD, refuse)
        self.assertIn("SiApiArray_E2EB6BB6", result["outcome"])
        self.assertEqual((result["kept"], result["leaked"], result["twice"]), (["kept"], 0, 0))


class Upcalls(support.HandleAccounting):
    def setUp(self):
        super(Upcalls, self).setUp()
        self.count = probe.function("MeshConvertibleControlPointCount", ctypes.py_object, ctypes.POINTER(VariantArg))
        self.indices = probe.function("IndexedVertexElementIndexList", ctypes.py_object, ctypes.POINTER(VariantArg))

    @staticmethod
    def through(entry, implementation):
        """The probe entry run on the implementation, passed as a borrowed kind-2 value."""
        return entry(ctypes.byref(VariantArg(2, id(implementation))))

    def test_to_mesh_result_is_delivered(self):
        mesh = mesh_of(None, [(0, 0), (1, 0), (0, 1), (1, 1)], [(0, 1, 2)])

        class Convertible(e.IMeshConvertible):
            def __init__(self, answer):
                self.answer = answer

            def to_mesh(self):
                return self.answer

        self.assertEqual(self.through(self.count, (Convertible(mesh))), 4)
        self.assertEqual(self.through(self.count, (Convertible(None))), -1)
        with self.assertRaises(RuntimeError) as caught:
            self.through(self.count, (Convertible("no mesh")))
        self.assertIn("can't build Mesh value from 'str'", str(caught.exception))
        # a managed implementation by handle: the mesh is its own mesh
        bound = e.IMeshConvertible._cast_to(mesh).value
        self.assertEqual(bound.to_mesh().polygon_count, 1)
        del bound, caught

    def test_indices_result_is_delivered(self):
        class Element(e.IIndexedVertexElement):
            def __init__(self, answer):
                self.answer = answer

            @property
            def indices(self):
                return self.answer

        for answer in ([5, 6, 7], (1,), [], range(3)):
            with self.subTest(answer=answer):
                self.assertEqual(self.through(self.indices, (Element(answer))), list(answer))
        self.assertIsNone(self.through(self.indices, (Element(None))))

    def test_python_errors_and_missing_methods_surface_as_proxy_errors(self):
        class Failing(e.IMeshConvertible):
            def to_mesh(self):
                raise ValueError("no mesh today")

        class Missing(e.IIndexedVertexElement):
            def __getattribute__(self, name):
                if name == "indices":
                    raise AttributeError("'Missing' object has no attribute 'indices'")
                return object.__getattribute__(self, name)

        class Bare(e.IMeshConvertible):
            pass

        for call, text in [(lambda: self.through(self.count, (Failing())), "ValueError: no mesh today"),
                           (lambda: self.through(self.indices, (Missing())), "AttributeError: 'Missing' object"),
                           (lambda: self.through(self.count, (Bare())),
                            "NotImplementedError: 'to_mesh' abstract method should be implemented in subclasses")]:
            with self.assertRaises(RuntimeError) as caught:
                call()
            message = str(caught.exception)
            self.assertTrue(message.startswith("Proxy error("), message)
            self.assertIn(text, message)
        self.assertIsNone(sys.exc_info()[0])
        del caught

    def test_reference_counts_stay_put_over_many_calls(self):
        mesh = mesh_of(None, [(0, 0), (1, 0), (0, 1)], [(0, 1, 2)])
        answer = [4, 5]

        class Convertible(e.IMeshConvertible):
            def to_mesh(self):
                return mesh

        class Element(e.IIndexedVertexElement):
            indices = answer

        convertible, element = Convertible(), Element()
        for _ in range(5):  # warm up caches
            self.through(self.count, (convertible))
            self.through(self.indices, (element))
        counts = [sys.getrefcount(x) for x in (convertible, element, mesh, answer)]
        for _ in range(500):
            self.through(self.count, (convertible))
            self.through(self.indices, (element))
        gc.collect()
        self.assertEqual([sys.getrefcount(x) for x in (convertible, element, mesh, answer)], counts)


class UnboundInterfaces(support.HandleAccounting):
    def test_unbound_instances_give_their_two_texts(self):
        member = "the %s cannot %s on an object that is not bound to clr object"
        default = "the method cannot be invoked on an object that is not bound to the clr object"
        for type_, read, what in [(e.IMeshConvertible, lambda x: x.to_mesh(), ("method", "be invoked")),
                                  (e.IIndexedVertexElement, lambda x: x.indices, ("property", "be get/set"))]:
            with self.subTest(type_.__name__):
                exact = type_.__new__(type_)
                with self.assertRaises(NotImplementedError) as caught:
                    read(exact)
                self.assertEqual(str(caught.exception), member % what)
                for default_slot in (repr, hash, lambda x: x == x):
                    with self.assertRaises(NotImplementedError) as caught:
                        default_slot(exact)
                    self.assertEqual(str(caught.exception), default)
                # the reinterpretation never applies, and its text keeps two blanks
                with self.assertRaises(TypeError) as caught:
                    type_._reinterpret_obj(e.Mesh())
                self.assertEqual(str(caught.exception), "cannot convert from  'zorvik.orbyte.entities.Mesh' to "
                                 "'zorvik.orbyte.entities.%s'" % type_.__name__)
                del caught

    def test_a_subclass_instance_bound_through_cast_to_works(self):
        mesh = mesh_of("bound", [(0, 0), (1, 0), (0, 1)], [(0, 1, 2)])
        normal = e.VertexElementNormal()
        normal.set_indices([2, 0])

        class Convertible(e.IMeshConvertible):
            pass

        class Element(e.IIndexedVertexElement):
            pass

        convertible, element = Convertible(), Element()
        convertible._zrvsc2p_handle = e.IMeshConvertible._cast_to(mesh).value._zrvsc2p_handle
        element._zrvsc2p_handle = e.IIndexedVertexElement._cast_to(normal).value._zrvsc2p_handle
        self.assertEqual(convertible.to_mesh().name, "bound")
        self.assertEqual(list(element.indices), [2, 0])
        del convertible, element


if __name__ == "__main__":
    unittest.main()
