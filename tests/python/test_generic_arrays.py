"""The generic array wrappers `_ArrayWrapper_<TAG>` of `_tesmar._generic` over managed
T[]: the operations that keep the length, run on a Python list and on array wrappers of
each element form, and what only arrays do (deletion refused, `+=` and `*=` rebinding
the name, element refusals, live inner arrays); the array argument and result
converters of the described members; the types and their validity.

Managed arrays come from the generated probe (`GenericProbe.NewSource_<TAG>` in mode 5:
a .NET T[] of the given items)."""
import ctypes
import unittest

import support
import generic_support as gs

orbyte = None
hooks = None
GENERIC = None
U = None
METHODS = gs.HELPERS + ["index", "count", "sort", "reverse", "copy", "contains"]
NO_DELETION = "the object does not support item deletion"


def setUpModule():
    global orbyte, hooks, GENERIC, U
    gs.set_up()
    orbyte, hooks, GENERIC = gs.orbyte, gs.hooks, gs.GENERIC
    U = orbyte.utilities
    for type_ in array_types().values():
        hooks.register_sealed(type_)
    hooks.register_sealed(orbyte.Node)


def array_types():
    return {name: getattr(GENERIC, name) for name in dir(GENERIC) if name.startswith("_ArrayWrapper_")}


def array(tag, items):
    """A new _ArrayWrapper_<tag> over a managed array of the items."""
    fn = gs.probe._sources.get(tag)
    if fn is None:
        fn = gs.probe._sources[tag] = gs.probe._base.function(
            "NewSource_" + tag, ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
            type_name=gs.GENERIC_PROBE)
    return hooks.seal_wrap(fn(list(items), 5, -1), getattr(GENERIC, "_ArrayWrapper_" + tag))


def v3(x, y, z):
    return U.Vector3(float(x), float(y), float(z))


def v4(x, y, z, w):
    return U.Vector4(float(x), float(y), float(z), float(w))


def forms():
    """(form, tag, five distinct values, sortable)"""
    return [
        ("int32", "1C150A13", [-7, 0, 3, 2147483647, 12], True),
        ("double", "23DE84C0", [-1.25, 0.5, 2.0, 1e300, float("inf")], True),
        ("uint16", "4FC011C9", [5, 0, 65535, 7, 300], True),
        ("string", "B3A70401", ["b", None, "\u00fc", "a", "\U0001d11e"], False),
        ("Vector3", "A8761733", [v3(1, 2, 3), v3(0, 0, 0), v3(-1, 0.5, 9), v3(4, 4, 4), v3(7, 8, 9)], False),
        ("Vector4", "6FDAD6C7", [v4(1, 2, 3, 4), v4(0, 0, 0, 0), v4(-1, 0.5, 9, 1), v4(4, 4, 4, 4), v4(5, 6, 7, 8)],
         False),
    ]


def plain(value):
    """Vectors by their components, so that values read back compare with the originals."""
    if isinstance(value, (list, tuple)):
        return type(value)(plain(v) for v in value)
    if U is not None and isinstance(value, U.Vector3):
        return ("Vector3", value.x, value.y, value.z)
    if U is not None and isinstance(value, U.Vector4):
        return ("Vector4", value.x, value.y, value.z, value.w)
    return value


# The list operations that keep the length behave as on a Python list.
SAME_AS_A_LIST = {"len", "iterate", "item", "item past the end", "item before the start", "slices", "store",
                  "store from the end", "store past the end", "slice store", "reversed slice store",
                  "extended slice store", "empty slice store", "self onto self", "self reversed onto self",
                  "self onto odd positions", "concatenation", "repetition", "index", "index absent",
                  "index outside its bounds", "index before its stop", "membership", "sort with a None key",
                  "reverse", "copy"}

# What arrays do instead: (name, operation, expected exception type or result)
ARRAY_CASES = [
    ("delete", lambda s, v: s.__delitem__(0), TypeError),
    ("delete past the int32 range", lambda s, v: s.__delitem__(2 ** 40), TypeError),
    ("slice delete", lambda s, v: s.__delitem__(slice(1, 3)), TypeError),
    ("empty slice delete", lambda s, v: s.__delitem__(slice(3, 1)), TypeError),
    ("slice store of another size", lambda s, v: s.__setitem__(slice(1, 3), [v[4]]), ValueError),
    ("whole store of nothing", lambda s, v: s.__setitem__(slice(None), []), ValueError),
    ("store of a non-sequence", lambda s, v: s.__setitem__(slice(0, 2), 5), TypeError),
    ("store of a generator", lambda s, v: s.__setitem__(slice(0, 2), gs.gen(v[:2])), TypeError),
    ("count", lambda s, v: (s.count(v[1]), s.count(v[4])), (1, 0)),
]


class ArrayTableTests(gs.ListCase):
    def test_the_length_keeping_cases_match_a_python_list(self):
        for form, tag, values, sortable in forms():
            for name, operation in gs.CASES:
                if name not in SAME_AS_A_LIST or (name in gs.SORTING and not sortable):
                    continue
                for bulk_declined in (False, True):
                    with self.subTest(form=form, case=name, bulk_declined=bulk_declined):
                        gs.probe.decline(bulk_declined)
                        expected = gs.outcome(operation, list(values[:4]), values)
                        a = array(tag, values[:4])
                        self.assertEqual(plain(gs.outcome(operation, a, values)), plain(expected))
                        del a

    def test_what_arrays_do_instead(self):
        for form, tag, values, _ in forms():
            for name, operation, expected in ARRAY_CASES:
                with self.subTest(form=form, case=name):
                    a = array(tag, values[:4])
                    if isinstance(expected, type):
                        with self.assertRaises(expected) as caught:
                            operation(a, values)
                        if expected is TypeError and "delete" in name:
                            self.assertEqual(str(caught.exception), NO_DELETION)
                    else:
                        self.assertEqual(operation(a, values), expected)
                    self.assertEqual(plain(a[:]), plain(values[:4]), "an array keeps its elements")

    def test_in_place_operators_rebind_the_name(self):
        a = array("1C150A13", [1, 2])
        b = a
        b += [3]
        self.assertEqual((type(b), b), (list, [1, 2, 3]))
        c = a
        c *= 2
        self.assertEqual((type(c), c), (list, [1, 2, 1, 2]))
        self.assertIsInstance(a, GENERIC._ArrayWrapper_1C150A13)
        self.assertEqual(a[:], [1, 2])

    def test_repetition(self):
        a = array("A8761733", [v3(1, 2, 3), v3(4, 5, 6)])
        tripled = a * 3
        self.assertIs(tripled[0], tripled[2])
        self.assertIs(tripled[1], tripled[5])
        self.assertEqual(plain(3 * a), plain(tripled))
        calls = self.calls_of(lambda: self.assertEqual(a * -3, []))
        self.assertEqual(calls, ["SqLength", "SqGetItemNoCheck(0)", "SqGetItemNoCheck(1)"])
        with self.assertRaises(MemoryError):
            self.assertEqual(self.calls_of(lambda: a * (2 ** 62)), [])

    def test_concatenation_takes_the_other_items_as_they_are(self):
        a = array("1C150A13", [1, 2])
        self.assertEqual(a + ["x"], [1, 2, "x"])
        self.assertEqual(a + "xy", [1, 2, "x", "y"])
        self.assertEqual(a + {7: 8}, [1, 2, 7])
        self.assertEqual(a + array("B3A70401", ["s"]), [1, 2, "s"])
        with self.assertRaises(ValueError) as caught:
            a + 5
        self.assertEqual(str(caught.exception), "argument must be iterable or sequence")

    def test_a_slice_from_another_array_goes_whole_to_the_managed_side(self):
        a = array("1C150A13", [1, 2, 3])
        b = array("1C150A13", [7, 8, 9])
        # the receiver's length, the source's length, then the source whole
        self.assertEqual(self.calls_of(lambda: a.__setitem__(slice(None), b)),
                         ["SqLength", "SqLength", "MpSetItems(0,3,1)"])
        self.assertEqual(a[:], [7, 8, 9])
        gs.probe.decline(True)
        c = array("1C150A13", [4, 5, 6])
        calls = self.calls_of(lambda: a.__setitem__(slice(None, None, -1), c))
        self.assertEqual(calls[:3], ["SqLength", "SqLength", "MpSetItems(2,3,-1)"])
        self.assertEqual(a[:], [6, 5, 4])
        a[::-1] = a  # the source is read whole before the first store
        self.assertEqual(a[:], [4, 5, 6])

    def test_a_refused_value_leaves_the_rest_unchanged(self):
        a = array("1C150A13", [1, 2, 3])
        with self.assertRaises(TypeError):
            a[0:2] = [10, "x"]
        self.assertEqual(a[:], [10, 2, 3])


class ArrayItemTests(gs.ListCase):
    def test_indices(self):
        a = array("1C150A13", [10, 20, 30])
        self.assertEqual((a[-1], a[True], len(a), a.length), (30, 20, 3, 3))
        cases = [(2 ** 31, OverflowError, "the index (2147483648) is out of the INT32 range"),
                 (-2 ** 31 - 4, OverflowError, "the index (-2147483649) is out of the INT32 range"),
                 (-4, IndexError, "list index out of range"),
                 (2 ** 64, IndexError, None),
                 ("x", TypeError, "list indices must be integers or slices, not str")]
        for key, error, text in cases:
            with self.subTest(key=key):
                with self.assertRaises(error) as caught:
                    a[key]
                if text is not None:
                    self.assertEqual(str(caught.exception), text)
        with self.assertRaises(ValueError):
            a[::0]
        with self.assertRaises(ValueError):
            del a[::0]  # the slice is refused before the deletion
        with self.assertRaises(AttributeError):
            a.length = 5

    def test_element_refusals(self):
        cases = [("4FC011C9", -1, OverflowError), ("4FC011C9", 65536, OverflowError), ("4FC011C9", True, TypeError),
                 ("1C150A13", True, TypeError), ("1C150A13", 2 ** 40, OverflowError), ("23DE84C0", 1, TypeError),
                 ("A8761733", None, TypeError), ("1C150A13", "1", TypeError)]
        for tag, value, error in cases:
            with self.subTest(tag=tag, value=value):
                a = array(tag, [] if tag != "A8761733" else [v3(0, 0, 0)])
                for action in (lambda: a.__setitem__(0, value), lambda: value in a, lambda: a.count(value),
                               lambda: a.index(value), lambda: a.contains(value)):
                    with self.assertRaises(error):
                        self.assertEqual(self.calls_of(action), [])
        b = array("23DE84C0", [1.0])
        b[0] = 2.0
        self.assertEqual(b[0], 2.0)
        s = array("B3A70401", ["a"])
        s[0] = None
        self.assertEqual(s[:], [None])

    def test_index_bounds_reach_the_managed_side_as_given(self):
        a = array("1C150A13", [5, 6, 7, 6])
        self.assertEqual(self.calls_of(lambda: a.index(6)), ["IndexBy(0,0,0,0)"])
        self.assertEqual(self.calls_of(lambda: a.index(6, 2)), ["IndexBy(1,2,0,0)"])
        self.assertEqual(self.calls_of(lambda: a.index(6, -3, 4)), ["IndexBy(1,-3,1,4)"])
        for args, text in (((6, 2 ** 31), "2147483648"), ((6, 0, 2 ** 31), "2147483648")):
            with self.assertRaises(OverflowError) as caught:
                a.index(*args)
            self.assertEqual(str(caught.exception), "the index (%s) is out of the INT32 range" % text)
        with self.assertRaises(TypeError):
            a.index(6, start=1)
        with self.assertRaises(ValueError) as caught:
            a.index(9)
        self.assertEqual(str(caught.exception), "value is not in list")

    def test_sort_and_reverse(self):
        a = array("23DE84C0", [2.0, -1.0, 3.5])
        self.assertIsNone(a.sort())
        self.assertEqual(a[:], [-1.0, 2.0, 3.5])
        a.sort(None, True)
        self.assertEqual(a[:], [3.5, 2.0, -1.0])
        self.assertIsNone(a.reverse())
        self.assertEqual(a[:], [-1.0, 2.0, 3.5])
        with self.assertRaises(ValueError) as caught:
            a.sort(key=abs)
        self.assertEqual(str(caught.exception), "custom sorting key is not supported")

    def test_arrays_of_int32_arrays_hold_live_inner_arrays(self):
        inner = [array("1C150A13", [1, 2]), array("1C150A13", [3])]
        outer = array("E2EB6BB6", inner)
        first = outer[0]
        self.assertIsInstance(first, GENERIC._ArrayWrapper_1C150A13)
        first[1] = 20
        self.assertEqual(inner[0][:], [1, 20])
        self.assertEqual(outer[0][:], [1, 20])
        outer[1] = [7, 8, 9]  # a Python list becomes a new inner array
        self.assertEqual(outer[1][:], [7, 8, 9])
        self.assertEqual(inner[1][:], [3])
        self.assertEqual([x[:] for x in outer], [[1, 20], [7, 8, 9]])
        with self.assertRaises(RuntimeError):  # the managed side reads the list and refuses the str
            outer[0] = [1, "x"]

    def test_a_string_that_comes_back_as_no_object_fails(self):
        no_object = gs.probe._base.function("CollectionShimsNoObject", None, ctypes.c_ubyte)
        a = array("B3A70401", ["a", "b"])
        no_object(1)
        try:
            for action in (lambda: a[0], lambda: a[:], a.copy, lambda: a * 2, lambda: a + []):
                with self.assertRaises(SystemError):
                    action()
        finally:
            no_object(0)
        self.assertEqual(a[:], ["a", "b"])

    def test_class_elements(self):
        a = array("C267177A", [None, None])
        self.assertEqual(a[:], [None, None])
        a[0] = None
        with self.assertRaises(TypeError):
            a[0] = orbyte.Node("n")
        self.assertTrue(None in a)


class ArrayConverterTests(gs.ListCase):
    def test_results_are_live_arrays_of_the_declared_type(self):
        m = U.Matrix4(*[float(i) for i in range(16)])
        a = m.to_array()
        self.assertIs(type(a), GENERIC._ArrayWrapper_23DE84C0)
        self.assertEqual(a[:], [float(i) for i in range(16)])
        self.assertEqual(U.Matrix4(a).to_array()[:], a[:])

    def test_arguments(self):
        points = [v3(0, 0, 0), v3(2, 0, 0), v3(0, 3, 0)]
        normal = (0.0, 0.0, 1.0)
        for given in (points, tuple(points), array("A8761733", points)):
            with self.subTest(given=type(given).__name__):
                n = U.MathUtils.calc_normal(given)
                self.assertEqual((n.x, n.y, n.z), normal)
        refused = [({1, 2}, "set"), ({1: 2}, "dict"), (gs.gen(points), "generator"), (5, "int"),
                   (orbyte.Node("n"), "zorvik.orbyte.Node")]
        for given, name in refused:
            with self.subTest(given=name):
                with self.assertRaises(TypeError) as caught:
                    U.MathUtils.calc_normal(given)
                self.assertEqual(str(caught.exception), "can't build Array value from '%s'" % name)
        with self.assertRaises(TypeError) as caught:  # a double array is not an array of Vector3
            U.MathUtils.calc_normal(array("23DE84C0", [1.0]))
        self.assertEqual(str(caught.exception),
                         "can't build Array value from 'zorvik.orbyte._tesmar._generic._ArrayWrapper_23DE84C0'")

    def test_a_python_list_is_read_by_the_managed_side(self):
        self.assertEqual(U.Matrix4(list(map(float, range(16)))).to_array()[5], 5.0)
        self.assertEqual(U.Matrix4(range(16) and tuple(map(float, range(16)))).to_array()[15], 15.0)
        with self.assertRaises(RuntimeError) as caught:
            U.Matrix4([1] * 16)  # an int is no double: the managed side reports the element refused
        self.assertIn("numeric argument expected, got 'int'", str(caught.exception))

    def test_an_element_read_failure_reports_the_python_exception_alone(self):
        class Items(object):
            """A sized sequence whose third item raises `error` from Python code."""

            def __init__(self, error):
                self.error = error

            def __len__(self):
                return 3

            def __getitem__(self, index):
                if index == 2:
                    try:
                        raise KeyError(index)
                    except KeyError:
                        raise self.error
                return v3(1, index, 0)

        cases = [
            (lambda: U.MathUtils.calc_normal([v3(1, 0, 0), v3(0, 1, 0), 5]),
             "TypeError: can't build Vector3 value from 'int'"),
            (lambda: U.MathUtils.calc_normal((v3(1, 0, 0), "s")), "TypeError: can't build Vector3 value from 'str'"),
            (lambda: U.MathUtils.calc_normal(Items(ValueError("bad item"))), "ValueError: bad item"),
            (lambda: U.MathUtils.calc_normal(Items(ValueError("two\n  lines"))), "ValueError: two\n  lines"),
            (lambda: U.Matrix4([1.0] * 15 + ["x"]), "TypeError: numeric argument expected, got 'str'"),
        ]
        for call, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(RuntimeError) as caught:
                    call()
                self.assertEqual(str(caught.exception), "Proxy error(Zorvik.Tesmar.Interop.PythonException): " + message)


class ArrayTypeTests(gs.ListCase):
    def test_types(self):
        types = array_types()
        self.assertEqual(len(types), 10)
        for name, type_ in sorted(types.items()):
            with self.subTest(name):
                self.assertEqual(type_.__module__, "zorvik.orbyte._tesmar._generic")
                self.assertIs(type_.__base__, orbyte._tesmar._interop._ArrayWrapper)
                self.assertFalse(type_.__flags__ & (gs.PY_TYPE_FLAGS_BASETYPE | gs.PY_TYPE_FLAGS_HAVE_GC))
                with self.assertRaises(TypeError) as caught:
                    type_()
                self.assertEqual(str(caught.exception), "type has no available constructor")
                with self.assertRaises(TypeError):
                    type("Derived", (type_,), {})
                self.assertEqual([m for m in type_.__dict__ if m in METHODS], METHODS)
                self.assertNotIn("__iadd__", dir(type_))

    def test_codec_arrays_hold_python_implementations_as_themselves(self):
        render = orbyte.render
        for type_, tag in ((render.ITextureDecoder, "269F2716"), (render.ITextureEncoder, "E4E20762")):
            with self.subTest(tag):
                class Implementation(type_):
                    pass

                first, second = Implementation(), Implementation()
                a = array(tag, [None, None])
                a[0] = first
                a[1] = second
                self.assertIs(a[0], first)
                self.assertEqual([x is y for x, y in zip(a[:], [first, second])], [True, True])
                self.assertEqual(a.index(second), 1)
                self.assertIn(first, a)
                a[1] = None
                self.assertIsNone(a[1])
                with self.assertRaises(TypeError) as caught:
                    a[0] = 5
                self.assertEqual(str(caught.exception), "can't build %s value from 'int'" % type_.__name__)
                with self.assertRaises(TypeError):
                    del a[0]

    def test_class_form_helpers(self):
        T = GENERIC._ArrayWrapper_1C150A13
        a = array("1C150A13", [1])
        self.assertTrue(T._is_assignable(a))
        self.assertFalse(T._is_assignable(5))
        self.assertFalse(T._is_assignable(array("23DE84C0", [1.0])))
        self.assertEqual(tuple(T._cast_as(None)), (0, None))
        self.assertEqual(tuple(a._cast_from(5)), (0, None))
        status, cast = T._cast_as(a)
        self.assertEqual(cast[:], [1])
        self.assertIsNone(T._reinterpret_obj(None))
        with self.assertRaises(TypeError) as caught:
            T._reinterpret_obj(5)
        self.assertEqual(str(caught.exception), "_reinterpret_obj() expects a .Net Object argument, got a int object")
        self.assertIsInstance(a, orbyte._tesmar._interop._ArrayWrapper)
        self.assertEqual([x for x in a], [1])


# How the child reaches each array type: (path, how, arguments) as support.refusal_outcomes
# takes them; a matrix's array comes back through the result converter.
DOUBLES, INTS, MATRIX = ("_tesmar._generic._ArrayWrapper_23DE84C0", "_tesmar._generic._ArrayWrapper_1C150A13",
                         "utilities.Matrix4()")
REACHES = [(DOUBLES, "new", []), (INTS, "_type_of", []), (MATRIX, "to_array", [])]


class RefusedMemberTests(unittest.TestCase):
    def run_refused(self, shim, member, code):
        return support.refusal_outcomes(self, shim, member, code, REACHES)

    def test_the_array_table_itself(self):
        shim = "Zorvik.Tesmar.Generic.SiApiArray_23DE84C0"
        got = self.run_refused(shim, "MpSetItems", -7)
        own = [gs.MISSING % (shim, "MpSetItems", -7), None]
        self.assertEqual(got[DOUBLES], own)
        self.assertEqual(got[MATRIX], own)  # the result converter refuses, the handle is released
        self.assertIsNone(got[INTS])

    def test_the_fixed_array_and_the_enumerable_table_are_referenced(self):
        referenced = "one or more refereced type is not initialized"
        for shim, member in (("Zorvik.Tesmar.Interop.SiApiArray", "Sort"),
                             ("Zorvik.Tesmar.Generic.SiApiEnumerable_23DE84C0", "GetEnumerator")):
            with self.subTest(shim=shim):
                got = self.run_refused(shim, member, 3)
                self.assertEqual(got[DOUBLES], [referenced, gs.MISSING % (shim, member, 3)])
                if shim.endswith("SiApiArray"):
                    self.assertEqual(got[INTS][0], referenced)
                else:
                    self.assertIsNone(got[INTS])


if __name__ == "__main__":
    unittest.main()
