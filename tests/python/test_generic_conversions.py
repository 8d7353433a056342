"""The generic conversions that need no wrapper type of their own: the enumerable
argument converters, the argument-only array and List converters, and the optional
values (through `_orbyte_testing`, bound to the runtime the product started)."""
import ctypes
import datetime
import gc
import os
import sys
import unittest

import support

orbyte = None
hooks = None
probe = None
GENERIC_PROBE = b"Zorvik.Tesmar.Testing.GenericProbe"
PLAIN, ARRAY = 0, 5
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error "
           "occurred - Method '%s' not found (error=%d)")

# converter -> (tag, managed source mode, value name)
COLLECTIONS = {
    "array_422E2CC8": ("422E2CC8", ARRAY, "Array", [True]),
    "array_690D13E3": ("690D13E3", ARRAY, "Array", []),
    "array_A987E49E": ("A987E49E", ARRAY, "Array", [7]),
    "array_FAEE3A42": ("FAEE3A42", ARRAY, "Array", [-7]),
    "list_289FE3BD": ("289FE3BD", PLAIN, "List", []),
    "list_3F98BF94": ("3F98BF94", PLAIN, "List", []),
    "list_B3A70401": ("B3A70401", PLAIN, "List", ["s"]),
    "array_1C150A13": ("1C150A13", ARRAY, "Array", [7]),
    "ilist_1C150A13": ("1C150A13", PLAIN, "IList", [7]),
    "ilist_E2EB6BB6": ("E2EB6BB6", PLAIN, "IList", []),
}
ENUMERABLES = {"iterable_690D13E3": "690D13E3", "iterable_A8761733": "A8761733"}


def setUpModule():
    global orbyte, hooks, probe
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte, hooks = orbyte_module, _orbyte_testing
    hooks.join_runtime()
    hooks.register_sealed(orbyte.Z3DObject)
    probe = ConversionProbe()


class ConversionProbe(object):
    def __init__(self):
        self.base = support.Probe()
        self.live = self.base.live_handles
        self.double_releases = self.base.double_releases
        self._fail = self.base.function("CollectionShimsFail", None, ctypes.c_char_p, ctypes.c_int)

    def fail(self, member):
        self._fail(member.encode("utf-16-le"), len(member))

    def managed(self, tag, items, mode):
        """A managed collection of the tag, behind a plain wrapper (only its handle matters here)."""
        new = self.base.function("NewSource_" + tag, ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
                                 type_name=GENERIC_PROBE)
        return hooks.seal_wrap(new(items, mode, -1), orbyte.Z3DObject)


def handle_of(obj):
    return hooks.fixed_handle(obj)


class ConversionCase(support.HandleAccounting):
    """Handle accounting with the probe's failing member cleared after every test."""

    def reset_probe(self):
        probe.fail("")


def generator():
    yield 1


class CollectionArgumentTests(ConversionCase):
    def test_python_collections_in(self):
        for name, (tag, mode, value_name, items) in sorted(COLLECTIONS.items()):
            with self.subTest(name):
                self.assertEqual(hooks.generic_argument(name, None), (0, None))
                source = [1, 2]
                kind, obj = hooks.generic_argument(name, source)
                self.assertEqual(kind, 2)
                self.assertIs(obj, source)

                class Sub(list):
                    pass

                self.assertEqual(hooks.generic_argument(name, Sub())[0], 2)
                for sequence in ((1, 2), range(3), "abc"):
                    kind, obj = hooks.generic_argument(name, sequence)
                    self.assertEqual(kind, 3)
                    self.assertIs(obj, sequence)
                for refused in ({1}, {1: 2}, generator(), 5):
                    with self.assertRaises(TypeError) as caught:
                        hooks.generic_argument(name, refused)
                    self.assertEqual(str(caught.exception), "can't build %s value from '%s'" % (
                        value_name, type(refused).__name__))

    def test_managed_objects_in(self):
        for name, (tag, mode, value_name, items) in sorted(COLLECTIONS.items()):
            with self.subTest(name):
                matching = probe.managed(tag, items, mode)
                self.assertEqual(hooks.generic_argument(name, matching), (0, handle_of(matching)))
                other = orbyte.CustomObject("c")
                with self.assertRaises(TypeError) as caught:
                    hooks.generic_argument(name, other)
                self.assertEqual(str(caught.exception), "can't build %s value from 'zorvik.orbyte.CustomObject'"
                                 % value_name)

    def test_a_managed_failure_of_the_type_test_raises_itself(self):
        matching = probe.managed("422E2CC8", [True], ARRAY)
        probe.fail("btp_IsAssignable")
        with self.assertRaises(RuntimeError) as caught:
            hooks.generic_argument("array_422E2CC8", matching)
        self.assertIn("btp_IsAssignable failed on request", str(caught.exception))


class CollectionResultTests(ConversionCase):
    def test_a_python_object_comes_back_as_itself(self):
        source = [1]
        for name in ("ilist_BA8236A1", "icol_DBF101DE"):
            with self.subTest(name):
                self.assertIs(hooks.generic_result(name, source), source)
                self.assertIsNone(hooks.generic_result(name, None))
        for name in ("array_1C150A13", "list_BA8236A1"):
            self.assertIsNone(hooks.generic_result(name, None))

    def test_a_typed_list_argument_takes_only_its_own_element_type(self):
        ints = probe.managed("1C150A13", [1], PLAIN)
        self.assertEqual(hooks.generic_argument("ilist_1C150A13", ints), (0, handle_of(ints)))
        for name in ("ilist_6FDAD6C7", "ilist_BA8236A1", "ilist_E2EB6BB6"):
            with self.subTest(name):
                with self.assertRaises(TypeError):
                    hooks.generic_argument(name, ints)
        with self.assertRaises(TypeError):
            hooks.generic_argument("array_A8761733", probe.managed("1C150A13", [1], ARRAY))


class EnumerableArgumentTests(ConversionCase):
    def test_any_iterable_travels_as_itself(self):
        for name in sorted(ENUMERABLES):
            with self.subTest(name):
                self.assertEqual(hooks.generic_argument(name, None), (0, None))
                for source in ([1], (1,), range(2), "ab", {1}, {1: 2}, generator(), iter([1])):
                    kind, obj = hooks.generic_argument(name, source)
                    self.assertEqual(kind, 2)
                    self.assertIs(obj, source)
                with self.assertRaises(TypeError) as caught:
                    hooks.generic_argument(name, 5)
                self.assertEqual(str(caught.exception), "can't build IEnumerable value from 'int'")

    def test_managed_enumerables_are_asked(self):
        for name, tag in sorted(ENUMERABLES.items()):
            with self.subTest(name):
                matching = probe.managed(tag, [], PLAIN)
                self.assertEqual(hooks.generic_argument(name, matching), (0, handle_of(matching)))
                with self.assertRaises(TypeError) as caught:
                    hooks.generic_argument(name, orbyte.CustomObject("c"))
                self.assertEqual(str(caught.exception),
                                 "can't build IEnumerable value from 'zorvik.orbyte.CustomObject'")


REFUSED = r'''
import ctypes, json, sys
sys.path.insert(0, %(tests)r)
import support
import zorvik.orbyte as orbyte
import _orbyte_testing as hooks
hooks.join_runtime()
hooks.register_sealed(orbyte.Z3DObject)
new = support.Probe().function("NewSource_%(tag)s", ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
                               type_name=b"Zorvik.Tesmar.Testing.GenericProbe")
wrapped = hooks.seal_wrap(new([], %(mode)d, -1), orbyte.Z3DObject)
out = {}
for key, value in (("managed", wrapped), ("again", wrapped), ("none", None), ("list", [1])):
    try:
        out[key] = hooks.generic_argument("%(name)s", value)[0]
    except TypeError as e:
        out[key] = [str(e), None if e.__cause__ is None else str(e.__cause__)]
print(json.dumps(out))
'''


class RefusedTableTests(unittest.TestCase):
    def test_a_refused_table_refuses_managed_objects_but_not_python_collections(self):
        for name, shim, member, mode in (
                ("array_422E2CC8", "Zorvik.Tesmar.Generic.SiApiArray_422E2CC8", "btp_IsAssignable", ARRAY),
                ("iterable_A8761733", "Zorvik.Tesmar.Generic.SiApiEnumerable_A8761733", "GetEnumerator", PLAIN)):
            with self.subTest(name):
                code = REFUSED % {"tag": name.split("_")[1], "mode": mode, "name": name,
                                  "tests": os.path.dirname(os.path.abspath(__file__))}
                got = support.run_child_json(self, code, env={"ORBYTE_STANDIN_REFUSE": "%s:%s=-4" % (shim, member)})
                expected = [MISSING % (shim, member, -4), None]
                self.assertEqual(got, {"managed": expected, "again": expected, "none": 0, "list": 2})


class OptionalValueTests(unittest.TestCase):
    def test_values_in(self):
        when = datetime.datetime(2020, 1, 2, 3, 4, 5, 600000)
        ticks = ((when - datetime.datetime(1, 1, 1)) // datetime.timedelta(microseconds=1)) * 10
        cases = [
            ("1C150A13", None, (0, 0)), ("1C150A13", 5, (1, 5)), ("1C150A13", -2147483648, (1, -2147483648)),
            ("422E2CC8", None, (0, 0)), ("422E2CC8", True, (1, 1)), ("422E2CC8", False, (1, 0)),
            ("67DCD58E", None, (0, 0)), ("67DCD58E", when, (1, ticks)),
        ]
        for tag, value, expected in cases:
            with self.subTest(tag=tag, value=value):
                self.assertEqual(hooks.optional_in(tag, value), expected)

    def test_refused_values_raise_the_element_converters_error(self):
        cases = [
            ("1C150A13", True, TypeError, "integer argument expected, got 'bool'"),
            ("1C150A13", 2147483648, OverflowError, "value '2147483648' is out of the INT32 range"),
            ("422E2CC8", 1, TypeError, "can't build bool from 'int'"),
            ("67DCD58E", "x", TypeError, "can't build DateTime from 'str'"),
        ]
        for tag, value, error, text in cases:
            with self.subTest(tag=tag, value=value):
                with self.assertRaises(error) as caught:
                    hooks.optional_in(tag, value)
                self.assertEqual(str(caught.exception), text)

    def test_values_out(self):
        self.assertIsNone(hooks.optional_out("1C150A13", 0, 77))
        self.assertEqual(hooks.optional_out("1C150A13", 1, -5), -5)
        self.assertIsNone(hooks.optional_out("422E2CC8", 0, 1))
        self.assertIs(hooks.optional_out("422E2CC8", 1, 2), True)
        self.assertIs(hooks.optional_out("422E2CC8", 1, 0), False)
        when = datetime.datetime(2021, 5, 6)
        before = sys.getrefcount(when)
        for _ in range(10):
            self.assertIs(hooks.optional_out("67DCD58E", 1, when), when)
        self.assertEqual(sys.getrefcount(when), before)
        self.assertIsNone(hooks.optional_out("67DCD58E", 0, when))
        self.assertEqual(sys.getrefcount(when), before)
        self.assertIsNone(hooks.optional_out("67DCD58E", 1, None))


class ManagedCollectionReaders(ConversionCase):
    """What the stand-in's array, List and IList argument readers make of each record
    kind: the managed object of the parameter's own type passes as itself, another
    managed collection of the element is copied, a Python list or sequence is read whole,
    and anything else is refused with the reader's own words."""

    ARRAY, LIST, ILIST = 0, 1, 2

    def read(self, reader, kind, value):
        read = probe.base.function("ReadInt32Argument", ctypes.py_object, ctypes.c_int, ctypes.c_int, ctypes.c_void_p)
        return read(reader, kind, value)

    def source(self, items, mode, at=-1):
        """A managed int32 collection (0 a List, 1 an enumerable only, 5 an array) behind a plain wrapper."""
        new = probe.base.function("NewSource_1C150A13", ctypes.c_void_p, ctypes.py_object, ctypes.c_int,
                                  ctypes.c_int, type_name=GENERIC_PROBE)
        return hooks.seal_wrap(new(items, mode, at), orbyte.Z3DObject)

    def test_each_record_kind_by_reader(self):
        A, L, I = self.ARRAY, self.LIST, self.ILIST
        array, listed, enumerable = self.source([4, 5], ARRAY), self.source([4, 5], PLAIN), self.source([4, 5], 1)
        failing = self.source([4, 5, 6], 1, at=1)
        scene = orbyte.Scene()
        python_list, python_tuple, wrong_item = [1, 2], (3,), [1, "x"]
        cases = [
            # (reader, kind, value, what it makes)
            (A, 0, array, "same"), (L, 0, listed, "same"), (I, 0, listed, "same"),
            (I, 1, array, "same"),  # an array is a list interface of its element
            (A, 0, listed, "Int32[]:4,5"), (L, 0, array, "List`1:4,5"),
            (A, 0, enumerable, "Int32[]:4,5"), (L, 1, enumerable, "List`1:4,5"), (I, 0, enumerable, "List`1:4,5"),
            (A, 0, None, "null"), (L, 1, None, "null"), (I, 0, None, "null"),
            (A, 2, python_list, "Int32[]:1,2"), (L, 2, python_list, "List`1:1,2"), (I, 2, python_list, "List`1:1,2"),
            (A, 3, python_tuple, "Int32[]:3"), (L, 3, python_tuple, "List`1:3"), (I, 3, python_tuple, "List`1:3"),
            (A, 2, wrong_item, "PythonException: TypeError: integer argument expected, got 'str'"),
            (I, 2, wrong_item, "PythonException: TypeError: integer argument expected, got 'str'"),
            (L, 0, failing, "InvalidOperationException: MoveNext failed on request at 1"),
            (A, 0, scene, "InvalidCastException: a Zorvik.Orbyte.Scene is no array of System.Int32"),
            (L, 1, scene, "InvalidCastException: a Zorvik.Orbyte.Scene is no list of System.Int32"),
            (I, 0, scene, "InvalidCastException: a Zorvik.Orbyte.Scene is no list of System.Int32"),
            (A, 4, None, "ArgumentException: an array argument of kind 4"),
            (L, 4, None, "ArgumentException: a list argument of kind 4"),
            (I, 4, None, "ArgumentException: a list-interface argument of kind 4"),
        ]
        for reader, kind, value, made in cases:
            # the value stays out of the label: before 3.11 unittest keeps every subtest's
            # parameters until the test ends, which would hold its handles past the check
            with self.subTest(reader=reader, kind=kind, made=made):
                if value is None:
                    address = None
                elif kind < 2:
                    address = handle_of(value)
                else:
                    address = id(value)
                self.assertEqual(self.read(reader, kind, address), made)
        # the readers took nothing and left nothing behind
        self.assertEqual((python_list, python_tuple), ([1, 2], (3,)))
        del array, listed, enumerable, failing, scene


if __name__ == "__main__":
    unittest.main()
