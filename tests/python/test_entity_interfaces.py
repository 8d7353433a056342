"""The entity interfaces Python classes implement (IIndexedVertexElement,
IMeshConvertible, IOrientable): their heap types, their slots of the upcall table and
exports, a Python implementation used by managed code through its stand-in proxy, and
the guard of a bound instance whose binding table failed."""
import ctypes
import os
import unittest

import support

orbyte = None
probe = None
PY_TPFLAGS_HEAPTYPE = 1 << 9
PY_TPFLAGS_BASETYPE = 1 << 10
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error occurred"
           " - Method '%s' not found (error=%d)")

# (interface, shim, its upcall exports by slot of the upcall table)
INTERFACES = [
    ("IIndexedVertexElement", "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Entities.WrpCs_IIndexed_B5CE5189",
     {1: "rwpPy_pafn_B5CE5189_IIndexedVertexElement_000_get_indices"}),
    ("IMeshConvertible", "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Entities.WrpCs_IMeshCon_22AF51A0",
     {2: "rwpPy_mtfn_22AF51A0_IMeshConvertible_000_to_mesh"}),
    ("IOrientable", "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Entities.WrpCs_IOrienta_9D78FD0F",
     {3: "rwpPy_pafn_9D78FD0F_IOrientable_000_get_direction", 4: "rwpPy_pafn_9D78FD0F_IOrientable_000_set_direction",
      5: "rwpPy_pafn_9D78FD0F_IOrientable_000_get_target", 6: "rwpPy_pafn_9D78FD0F_IOrientable_000_set_target"}),
]


def setUpModule():
    global orbyte, probe
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    _orbyte_testing.join_runtime()
    probe = support.Probe()


def type_name(managed_type):
    """The full name of a managed Type object, as the stand-in describes it."""
    import _orbyte_testing as hooks
    describe = probe.function("DescribeFixedHandle", ctypes.py_object, ctypes.c_void_p)
    text = describe(hooks.fixed_handle(managed_type))
    return text[len("Type:"):] if text.startswith("Type:") else text


class Types(support.HandleAccounting):
    def test_each_is_a_subclassable_heap_type_of_the_entities_module(self):
        for name, _, _ in INTERFACES:
            with self.subTest(name):
                type_ = getattr(orbyte.entities, name)
                self.assertEqual((type_.__module__, type_.__name__), ("zorvik.orbyte.entities", name))
                self.assertEqual(type_.__bases__, (object,))
                self.assertTrue(type_.__flags__ & PY_TPFLAGS_HEAPTYPE)
                self.assertTrue(type_.__flags__ & PY_TPFLAGS_BASETYPE)
                with self.assertRaises(TypeError) as caught:
                    type_()
                full = "zorvik.orbyte.entities." + name
                self.assertEqual(str(caught.exception), "Can't directly instantiate the '%s' abstract class. "
                                 "'%s' must be subclassed." % (full, full))

                class Implementation(type_):
                    pass

                self.assertIsInstance(Implementation(), type_)
                self.assertFalse(type_._is_assignable(5))
                self.assertEqual(type_name(type_._type_of()), "Zorvik.Orbyte.Entities." + name)

    def test_unimplemented_members_of_a_subclass_raise_their_texts(self):
        e = orbyte.entities

        element, convertible, orientable = [type("Bare", (t,), {})() for t in
                                            (e.IIndexedVertexElement, e.IMeshConvertible, e.IOrientable)]
        for read, text in [(lambda: element.indices, "'indices' abstract property should be implemented in subclasses"),
                           (convertible.to_mesh, "'to_mesh' abstract method should be implemented in subclasses"),
                           (lambda: orientable.direction,
                            "'direction' abstract property should be implemented in subclasses"),
                           (lambda: orientable.target, "'target' abstract property should be implemented in subclasses")]:
            with self.assertRaises(NotImplementedError) as caught:
                read()
            self.assertEqual(str(caught.exception), text)
        with self.assertRaises(AttributeError) as caught:
            del orientable.target  # refused before the not-implemented test
        self.assertIn("does not support deletion of 'target' property", str(caught.exception))


class UpcallTable(unittest.TestCase):
    def test_slots_hold_the_exported_functions(self):
        module = ctypes.CDLL(orbyte.__file__)
        address = probe.function("UpcallAddress", ctypes.c_void_p, ctypes.c_int)
        for slot in range(7):  # the slots of the interfaces implemented so far
            with self.subTest(slot=slot):
                self.assertTrue(address(slot))
        for _, _, exports in INTERFACES:
            for slot, name in exports.items():
                with self.subTest(name):
                    self.assertEqual(ctypes.cast(getattr(module, name), ctypes.c_void_p).value, address(slot))


class Upcalls(support.HandleAccounting):
    """Managed code runs the members of Python implementations through the stand-in's proxies."""

    def test_orientable_direction_and_target_both_ways(self):
        Vector3, Node = orbyte.utilities.Vector3, orbyte.Node
        turn = probe.function("OrientableTurn", ctypes.py_object, ctypes.py_object, ctypes.c_int)

        class Pointer(orbyte.entities.IOrientable):
            direction = Vector3(0.5, 0.0, -1.0)  # a class attribute serves until an instance one hides it
            target = None

        pointer = Pointer()
        self.assertEqual(turn(pointer, 0), "None|0.5,0,-1")
        self.assertEqual((type(pointer.target), pointer.target.name), (Node, "probe"))
        self.assertEqual(pointer.direction, Vector3(1.0, 2.0, 3.0))
        self.assertEqual(Pointer.direction, Vector3(0.5, 0.0, -1.0))
        self.assertEqual(turn(pointer, 1), "probe|1,2,3")
        self.assertIsNone(pointer.target)
        pointer.direction = "not a vector"
        with self.assertRaises(RuntimeError) as caught:
            turn(pointer, 0)
        self.assertIn("can't build Vector3 value from 'str'", str(caught.exception))
        del pointer, caught

    def test_mesh_convertible_answers_a_mesh_or_none(self):
        to_mesh = probe.function("MeshConvertibleToMesh", ctypes.py_object, ctypes.py_object)
        mesh = support.new_stand_in(probe, "Entities.Mesh", orbyte.entities.Mesh)

        class Convertible(orbyte.entities.IMeshConvertible):
            def __init__(self, answer):
                self.answer = answer

            def to_mesh(self):
                return self.answer

        self.assertEqual(to_mesh(Convertible(mesh)), "Zorvik.Orbyte.Entities.Mesh")
        self.assertEqual(to_mesh(Convertible(None)), "null")
        with self.assertRaises(RuntimeError) as caught:
            to_mesh(Convertible(5))
        self.assertIn("can't build Mesh value from 'int'", str(caught.exception))
        del mesh, caught

    def test_indexed_vertex_element_answers_a_list_or_sequence(self):
        indices = probe.function("IndexedVertexElementIndices", ctypes.py_object, ctypes.py_object)

        class Element(orbyte.entities.IIndexedVertexElement):
            def __init__(self, answer):
                self.answer = answer

            @property
            def indices(self):
                return self.answer

        for answer, seen in [([3, 1, 2], "3,1,2"), ((7, 8), "7,8"), ([], ""), (None, "null")]:
            with self.subTest(answer=answer):
                self.assertEqual(indices(Element(answer)), seen)
        with self.assertRaises(RuntimeError) as caught:
            indices(Element(4.5))
        self.assertIn("can't build IList value from 'float'", str(caught.exception))
        del caught


class InvalidTables(unittest.TestCase):
    def test_members_of_a_bound_instance_raise_the_validity_error(self):
        snippet = r'''
import ctypes, json, support
import zorvik.orbyte as o
import _orbyte_testing as hooks
e = o.entities
def bound(type_):
    class Sub(type_):
        pass
    instance = Sub()
    instance._zrvsc2p_handle = hooks.safe_target_handle(support.Probe().function("NewObject", ctypes.c_void_p)())
    return instance
def outcome(call):
    try:
        call()
    except TypeError as error:
        return str(error)
print(json.dumps({"IIndexedVertexElement": outcome(lambda: bound(e.IIndexedVertexElement).indices),
                  "IMeshConvertible": outcome(lambda: bound(e.IMeshConvertible).to_mesh()),
                  "IOrientable": outcome(lambda: setattr(bound(e.IOrientable), "target", None))}))
'''
        refused = {"IIndexedVertexElement": "get_Indices", "IMeshConvertible": "call_000_ToMesh",
                   "IOrientable": "set_Target"}
        rules = ";".join("%s:%s=-3" % (shim, refused[name]) for name, shim, _ in INTERFACES)
        env = {"ORBYTE_STANDIN_REFUSE": rules,
               "PYTHONPATH": os.path.dirname(os.path.abspath(__file__)) + os.pathsep + os.environ["PYTHONPATH"]}
        result = support.run_child_json(self, snippet, env)
        for name, shim, _ in INTERFACES:
            with self.subTest(name):
                self.assertEqual(result[name], MISSING % (shim, refused[name], -3))


if __name__ == "__main__":
    unittest.main()
