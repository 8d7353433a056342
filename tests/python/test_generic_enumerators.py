"""The generic enumerator wrappers `_IterWrapper_<TAG>` of `_tesmar._generic`: the
types, iteration by element form, the iteration slot shared by the enumerable
wrappers (PropertyCollection), the type helper methods, and the validity of the
generic binding tables (refused members through the stand-in's switch, in a child).

Managed enumerators and enumerables come from the generated probe
(`Zorvik.Tesmar.Testing.GenericProbe`), built from Python lists."""
import ctypes
import gc
import sys
import unittest

import support

orbyte = None
hooks = None
probe = None
GENERIC = None
PY_TYPE_FLAGS_BASETYPE = 1 << 10
PY_TYPE_FLAGS_HAVE_GC = 1 << 14
GENERIC_PROBE = b"Zorvik.Tesmar.Testing.GenericProbe"
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error "
           "occurred - Method '%s' not found (error=%d)")
# probe source modes
PLAIN, FAIL_AT, FAIL_GET, NULL_ENUMERATOR, PYTHON_BACKED = range(5)


def setUpModule():
    global orbyte, hooks, probe, GENERIC
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte, hooks = orbyte_module, _orbyte_testing
    hooks.join_runtime()
    GENERIC = orbyte._tesmar._generic
    probe = GenericProbe()
    # the hooks' own registry of wrapper layouts learns the product types they wrap
    for type_ in list(iter_types().values()) + [orbyte.PropertyCollection, GENERIC._ArrayWrapper_1C150A13]:
        hooks.register_sealed(type_)


class GenericProbe(object):
    def __init__(self):
        self.base = support.Probe()
        self.live = self.base.live_handles
        self.double_releases = self.base.double_releases
        self._fail = self.base.function("CollectionShimsFail", None, ctypes.c_char_p, ctypes.c_int)
        self.describe = self.base.function("DescribeFixedHandle", ctypes.py_object, ctypes.c_void_p)
        self._sources = {}
        self._enumerators = {}

    def fail(self, member):
        self._fail(member.encode("utf-16-le"), len(member))

    def source(self, tag, items, mode=PLAIN, at=-1):
        fn = self._sources.get(tag)
        if fn is None:
            fn = self._sources[tag] = self.base.function("NewSource_" + tag, ctypes.c_void_p, ctypes.py_object,
                                                         ctypes.c_int, ctypes.c_int, type_name=GENERIC_PROBE)
        return fn(items, mode, at)

    def enumerator(self, tag, items):
        """A new _IterWrapper_<tag> over a managed enumerator of the items."""
        fn = self._enumerators.get(tag)
        if fn is None:
            fn = self._enumerators[tag] = self.base.function("NewEnumerator_" + tag, ctypes.c_void_p,
                                                             ctypes.py_object, type_name=GENERIC_PROBE)
        handle = fn(items)
        return hooks.seal_wrap(handle, getattr(GENERIC, "_IterWrapper_" + tag))

    def enumerable(self, items, mode=PLAIN, at=-1):
        """A PropertyCollection wrapper over a managed IEnumerable<Property> of the given behaviour."""
        return hooks.seal_wrap(self.source("DD1D9FC2", items, mode, at), orbyte.PropertyCollection)


def iter_types():
    return {name: getattr(GENERIC, name) for name in dir(GENERIC) if name.startswith("_IterWrapper_")}


class EnumeratorCase(support.HandleAccounting):
    """Handle accounting with the probe's failing member cleared after every test."""

    def reset_probe(self):
        probe.fail("")


# ------------------------------------------------------------------------- types


class TypeSweepTests(EnumeratorCase):
    def test_every_enumerator_type_is_registered_sealed_and_not_constructible(self):
        types = iter_types()
        self.assertEqual(len(types), 44)
        for name, type_ in sorted(types.items()):
            with self.subTest(name):
                self.assertEqual(type_.__name__, name)
                self.assertEqual(type_.__module__, "zorvik.orbyte._tesmar._generic")
                self.assertEqual(type_.__qualname__, name)
                self.assertIs(type_.__dict__["_zorvik_clr_host"], None)
                self.assertIs(type_._zrvsc2p_handle, Ellipsis)
                self.assertFalse(type_.__flags__ & PY_TYPE_FLAGS_BASETYPE)
                self.assertFalse(type_.__flags__ & PY_TYPE_FLAGS_HAVE_GC)
                with self.assertRaises(TypeError) as caught:
                    type_()
                self.assertEqual(str(caught.exception), "type has no available constructor")
                with self.assertRaises(TypeError):
                    type("Derived", (type_,), {})
                self.assertEqual([m for m in ("_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as",
                                              "_is_assignable", "get_type", "_zrvsc2p_asserttp", "__enter__",
                                              "__exit__") if m not in type_.__dict__], [])

    def test_the_type_of_each_enumerator_is_its_managed_enumerator_interface(self):
        for name, type_ in sorted(iter_types().items()):
            with self.subTest(name):
                managed_type = type_._type_of()
                text = probe.describe(hooks.fixed_handle(managed_type))
                self.assertTrue(text.startswith("Type:System.Collections.Generic.IEnumerator`1["), text)


# ---------------------------------------------------------------- element forms


def int32_array(values):
    """A live int32 array wrapper over a new managed int[] (probe source mode 5)."""
    new = probe.base.function("NewSource_1C150A13", ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
                              type_name=GENERIC_PROBE)
    return hooks.seal_wrap(new(list(values), 5, -1), GENERIC._ArrayWrapper_1C150A13)


def node_like():
    a, b = orbyte.CustomObject("a"), orbyte.CustomObject("b")
    return a, b


class ElementFormTests(EnumeratorCase):
    """One row per element form: the values handed in, and what iteration gives back."""

    def rows(self):
        a, b = node_like()
        return [
            ("int32", "1C150A13", [0, -1, 2147483647, -2147483648], [0, -1, 2147483647, -2147483648]),
            ("uint16", "4FC011C9", [0, 1, 65535], [0, 1, 65535]),
            ("double", "23DE84C0", [0.5, -1e300, float("inf")], [0.5, -1e300, float("inf")]),
            ("string", "B3A70401", ["a", None, "\u00fc\u20ac\U0001d11e", ""], ["a", None, "\u00fc\u20ac\U0001d11e", ""]),
            ("bytes", "728689B6", [b"ab", None, b""], [b"ab", None, b""]),
            ("object", "AB001DF4", [1, "s", None, 2.5, True], [1, "s", None, 2.5, True]),
            ("reference", "14819591", [a, None, b], ["a", None, "b"]),
            ("value", "A8761733", [orbyte.utilities.Vector3(1.0, 2.0, 3.0)], [(1.0, 2.0, 3.0)]),
            ("int32 array", "E2EB6BB6", [int32_array([1, 2]), None, int32_array([])], [[1, 2], None, []]),
        ]

    def test_iteration_to_the_end_and_past_it(self):
        for form, tag, values, expected in self.rows():
            with self.subTest(form):
                w = probe.enumerator(tag, values)
                self.assertIs(iter(w), w)
                got = list(w)
                if form == "value":
                    self.assertEqual([(x.x, x.y, x.z) for x in got], expected)
                elif form == "int32 array":
                    # live views of the inner arrays
                    self.assertEqual([None if x is None else x[:] for x in got], expected)
                    self.assertEqual({type(x) for x in got if x is not None},
                                     {GENERIC._ArrayWrapper_1C150A13})
                elif form == "reference":
                    self.assertEqual([None if x is None else x.name for x in got], expected)
                    self.assertEqual({type(x) for x in got if x is not None}, {orbyte.CustomObject})
                elif form == "bytes":
                    self.assertEqual([None if x is None else bytes(x) for x in got], expected)
                else:
                    self.assertEqual(got, expected)
                    self.assertEqual([type(x) for x in got], [type(x) for x in expected])
                for _ in range(2):
                    with self.assertRaises(StopIteration):
                        next(w)

    def test_interface_and_implementable_interface_elements_to_the_end(self):
        unit_type = orbyte.render.ITextureUnit
        units = [support.new_stand_in(probe.base, "Render.TextureUnit", unit_type) for _ in range(2)]
        w = probe.enumerator("767F7EF2", [units[0], None, units[1]])
        got = list(w)
        self.assertEqual([type(x) for x in got], [unit_type, type(None), unit_type])
        self.assertEqual([got[0], got[2]], units)  # the same managed objects
        with self.assertRaises(StopIteration):
            next(w)

        class Decoder(orbyte.render.ITextureDecoder):
            pass

        # Python implementations read through the typed callbacks come back as themselves
        decoders = [Decoder(), None, Decoder()]
        read_back = probe.base.function("ReadBack_269F2716", ctypes.c_void_p, ctypes.py_object, ctypes.c_int,
                                        type_name=GENERIC_PROBE)
        w = hooks.seal_wrap(read_back(decoders, 0), GENERIC._IterWrapper_269F2716)
        got = list(w)
        self.assertEqual([x is y for x, y in zip(got, decoders)], [True, True, True])
        with self.assertRaises(StopIteration):
            next(w)

    def test_elements_are_instances_of_exactly_the_declared_element_type(self):
        a, b = node_like()
        got = list(probe.enumerator("311B4858", [a, b]))  # Z3DObject elements, CustomObject values
        self.assertEqual([type(x) for x in got], [orbyte.Z3DObject, orbyte.Z3DObject])
        self.assertEqual([x.name for x in got], ["a", "b"])

    def test_for_loop_and_a_second_enumerator_advance_independently(self):
        first = probe.enumerator("1C150A13", [1, 2, 3])
        second = probe.enumerator("1C150A13", [1, 2, 3])
        self.assertEqual(next(first), 1)
        self.assertEqual([x for x in second], [1, 2, 3])
        self.assertEqual([x for x in first], [2, 3])

    def test_str_and_repr_agree(self):
        w = probe.enumerator("1C150A13", [1])
        self.assertEqual(str(w), repr(w))

    def test_with_binds_the_enumerator_and_lets_an_exception_through(self):
        w = probe.enumerator("1C150A13", [1, 2])
        with w as bound:
            self.assertIs(bound, w)
            self.assertEqual(next(bound), 1)
        with self.assertRaises(KeyError):
            with probe.enumerator("1C150A13", [1]):
                raise KeyError("inside")

    def test_iteration_does_not_leak_python_references(self):
        text = "s" * 10
        before = sys.getrefcount(text)
        for _ in range(50):
            self.assertEqual(list(probe.enumerator("AB001DF4", [text, text])), [text, text])
        self.assertEqual(sys.getrefcount(text), before)


# ------------------------------------------------------------ the iteration slot


class IterationSlotTests(EnumeratorCase):
    def properties(self):
        owner = orbyte.CustomObject("owner")
        owner.set_property("a", 1)
        owner.set_property("b", 2)
        return owner, list(owner.properties)

    def test_property_collection_iterates_its_properties(self):
        owner, props = self.properties()
        self.assertEqual([p.name for p in props], ["a", "b"])
        self.assertEqual({type(p) for p in props}, {orbyte.Property})
        it = iter(owner.properties)
        self.assertIs(type(it), GENERIC._IterWrapper_DD1D9FC2)

    def test_each_iter_gives_a_new_independent_enumerator(self):
        owner, props = self.properties()
        w = probe.enumerable(props)
        first, second = iter(w), iter(w)
        self.assertIsNot(first, second)
        self.assertEqual(next(first).name, "a")
        self.assertEqual([p.name for p in second], ["a", "b"])
        self.assertEqual([p.name for p in first], ["b"])

    def test_a_failing_move_next_raises_the_managed_error_after_the_elements_before_it(self):
        owner, props = self.properties()
        it = iter(probe.enumerable(props, FAIL_AT, 1))
        self.assertEqual(next(it).name, "a")
        with self.assertRaises(RuntimeError) as caught:
            next(it)
        self.assertIn("MoveNext failed on request at 1", str(caught.exception))

    def test_a_failing_get_enumerator_raises_from_iter(self):
        with self.assertRaises(RuntimeError) as caught:
            iter(probe.enumerable([], FAIL_GET))
        self.assertIn("GetEnumerator failed on request", str(caught.exception))

    def test_a_null_enumerator_is_refused_by_iter_and_by_every_iterating_caller(self):
        w = probe.enumerable([], NULL_ENUMERATOR)
        for call in (iter, list, tuple, sorted, lambda x: [y for y in x]):
            with self.assertRaises(TypeError):
                call(w)

    def test_an_enumerator_standing_for_a_python_object_is_that_object(self):
        backing = iter(["x", "y"])
        w = probe.enumerable(backing, PYTHON_BACKED)
        self.assertIs(iter(w), backing)
        self.assertEqual(list(w), ["x", "y"])
        not_an_iterator = [1, 2]
        with self.assertRaises(TypeError):
            iter(probe.enumerable(not_an_iterator, PYTHON_BACKED))


# ---------------------------------------------------------------- type helpers


class HelperMethodTests(EnumeratorCase):
    def test_cast_as_and_is_assignable_of_values_without_a_managed_object(self):
        T = GENERIC._IterWrapper_1C150A13
        result = T._cast_as(None)
        self.assertEqual((result.status, result.value), (0, None))
        for value in (5, None, "x", [1]):
            self.assertIs(T._is_assignable(value), False)
        result = T._cast_to(5)
        self.assertEqual((result.status, result.value), (0, None))

    def test_cast_to_none_asks_the_managed_side(self):
        result = GENERIC._IterWrapper_1C150A13._cast_to(None)
        self.assertEqual((result.status, result.value), (1, None))

    def test_casts_give_the_helpers_own_type(self):
        T = GENERIC._IterWrapper_1C150A13
        w = probe.enumerator("1C150A13", [7, 8])
        self.assertIs(T._is_assignable(w), True)
        self.assertIs(GENERIC._IterWrapper_23DE84C0._is_assignable(w), False)
        self.assertIs(T._is_assignable(orbyte.CustomObject("c")), False)
        for cast in (T._cast_to, T._cast_as):
            result = cast(w)
            self.assertEqual(result.status, 1)
            self.assertIs(type(result.value), T)
        self.assertEqual(list(T._cast_as(w).value), [7, 8])
        refused = GENERIC._IterWrapper_23DE84C0._cast_as(w)
        self.assertEqual((refused.status, refused.value), (0, None))
        with self.assertRaises(RuntimeError):
            GENERIC._IterWrapper_23DE84C0._cast_to(w)

    def test_cast_from_and_reinterpret_obj_give_fixed_answers(self):
        T = GENERIC._IterWrapper_1C150A13
        w = probe.enumerator("1C150A13", [])
        result = w._cast_from(object())
        self.assertEqual((result.status, result.value), (0, None))
        full_name = "zorvik.orbyte._tesmar._generic._IterWrapper_1C150A13"
        for value, name in (([1], "list"), (w, full_name), (None, "NoneType")):
            with self.assertRaises(TypeError) as caught:
                T._reinterpret_obj(value)
            self.assertEqual(str(caught.exception), "cannot convert from  '%s' to '%s'" % (name, full_name))

    def test_the_interpreter_refuses_wrong_argument_counts(self):
        T = GENERIC._IterWrapper_1C150A13
        for call in (lambda: T._type_of(1), lambda: T._cast_to(), lambda: T._cast_to(1, 2),
                     lambda: T._cast_to(obj=1)):
            with self.assertRaises(TypeError):
                call()

    def test_a_managed_failure_in_is_assignable_raises_itself(self):
        w = probe.enumerator("1C150A13", [])
        probe.fail("btp_IsAssignable")
        with self.assertRaises(RuntimeError) as caught:
            GENERIC._IterWrapper_1C150A13._is_assignable(w)
        self.assertIn("btp_IsAssignable failed on request", str(caught.exception))


# --------------------------------------------------------- refused members (child)


REFUSED = r'''
import json, sys
import zorvik.orbyte as orbyte
g = orbyte._tesmar._generic

def outcome(call):
    try:
        call()
    except TypeError as e:
        cause = e.__cause__
        return {"text": str(e), "cause": None if cause is None else str(cause),
                "cause_type": None if cause is None else type(cause).__name__}
    return None

owner = orbyte.CustomObject("o")
owner.set_property("a", 1)
print(json.dumps({
    "type_of": outcome(lambda: g._IterWrapper_1C150A13._type_of()),
    "again": outcome(lambda: g._IterWrapper_1C150A13._is_assignable(5)),
    "other": outcome(lambda: g._IterWrapper_23DE84C0._type_of()),
    "properties": outcome(lambda: owner.properties),
    "iterate": outcome(lambda: list(iter(owner.properties))),
}))
'''


class RefusedMemberTests(unittest.TestCase):
    def run_refused(self, rules):
        return support.run_child_json(self, REFUSED, env={"ORBYTE_STANDIN_REFUSE": rules})

    def test_an_enumerator_table_that_misses_a_member_makes_its_type_invalid(self):
        shim = "Zorvik.Tesmar.Generic.SiApiEnumerator_1C150A13"
        got = self.run_refused(shim + ":btp_CastTo=-7")
        expected = {"text": MISSING % (shim, "btp_CastTo", -7), "cause": None, "cause_type": None}
        self.assertEqual(got["type_of"], expected)
        self.assertEqual(got["again"], expected)
        self.assertIsNone(got["other"])

    def test_a_refused_disposable_table_is_chained_as_a_referenced_type(self):
        shim = "Zorvik.Tesmar.Interop.SiApiDisposable"
        got = self.run_refused(shim + ":btp_TypeOf=3")
        self.assertEqual(got["type_of"], {"text": "one or more refereced type is not initialized",
                                          "cause": MISSING % (shim, "btp_TypeOf", 3), "cause_type": "TypeError"})

    def test_a_refused_enumerable_table_invalidates_the_types_that_iterate_through_it(self):
        shim = "Zorvik.Tesmar.Generic.SiApiEnumerable_DD1D9FC2"
        got = self.run_refused(shim + ":GetEnumerator=-2")
        expected = {"text": "one or more refereced type is not initialized",
                    "cause": MISSING % (shim, "GetEnumerator", -2), "cause_type": "TypeError"}
        self.assertEqual(got["properties"], expected)
        self.assertIsNone(got["type_of"])

    def test_a_refused_move_next_makes_iteration_raise_the_recorded_text(self):
        shim = "Zorvik.Tesmar.Generic.SiApiEnumerator_DD1D9FC2"
        got = self.run_refused(shim + ":MoveNext=-9")
        self.assertEqual(got["iterate"], {"text": MISSING % (shim, "MoveNext", -9), "cause": None,
                                          "cause_type": None})


if __name__ == "__main__":
    unittest.main()
