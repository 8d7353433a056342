"""The fixed collection wrapper types themselves: the argument and result converters, the
type methods, the types' names, methods and what Python may not do with them, the slice
functions of the builds that carry their own, and the validity records that make a type
unusable when a shim member cannot be bound.
"""
import sys
import unittest

import support
import collection_support
from collection_support import (ARRAY_LIST, CLASS_KINDS, COLLECTION_BASE, INT_ARRAY, INTERFACE_KINDS, MODULE,
                                OBJECT_LIST, PROXY, QUEUE, READ_ONLY, SHIMS, TYPE_NAMES, VALUE_NAMES, CollectionCase,
                                assignable_to, contents, handle_of, sysobj, wrap)

orbyte = None
hooks = None
probe = None
TYPES = {}


def setUpModule():
    global orbyte, hooks, probe, TYPES
    orbyte, hooks, probe, TYPES = collection_support.set_up()


MANAGED_OF = {"ICol": QUEUE, "IList": OBJECT_LIST, "RoColBase": READ_ONLY, "ColBase": COLLECTION_BASE,
              "Array": INT_ARRAY, "ArrList": ARRAY_LIST}
KINDS = INTERFACE_KINDS + CLASS_KINDS


class MyList(list):
    pass


class ArgumentConverters(CollectionCase):

    def test_none_and_instances_of_the_type(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                self.assertEqual(hooks.col_arg(kind, None), (0, None))
                own = wrap(kind, MANAGED_OF[kind], [1])
                # an instance of the type itself is taken without asking the managed side
                self.assertEqual(self.calls_of(lambda: self.assertEqual(hooks.col_arg(kind, own), (0, handle_of(own)))),
                                 [])

    def test_managed_objects_are_tested_by_the_managed_side(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                subject = assignable_to(kind)
                calls = self.calls_of(lambda: self.assertEqual(hooks.col_arg(kind, subject), (0, handle_of(subject))))
                self.assertEqual(calls, [SHIMS[kind] + ".btp_IsAssignable"])
                plain = sysobj(probe.new_object())
                with self.assertRaises(TypeError) as caught:
                    hooks.col_arg(kind, plain)
                self.assertEqual(str(caught.exception),
                                 "can't build %s value from 'zorvik.vestrel.Object'" % VALUE_NAMES[kind])

    def test_a_managed_object_that_is_not_assignable_is_refused_even_when_iterable(self):
        queue = wrap("ICol", QUEUE, [1, 2])
        for kind in ("IList", "Array", "ArrList", "ColBase", "RoColBase"):
            with self.subTest(kind=kind):
                with self.assertRaises(TypeError) as caught:
                    hooks.col_arg(kind, queue)
                self.assertEqual(str(caught.exception),
                                 "can't build %s value from '%s'" % (VALUE_NAMES[kind], MODULE + "_IColWrapper"))

    def test_python_values(self):
        def generator():
            yield 1

        values = {
            "list": [1], "list subclass": MyList([1]), "tuple": (1,), "str": "ab", "range": range(2),
            "bytes": b"ab", "dict": {1: 2}, "set": {1}, "generator": generator(), "int": 5,
        }
        # what each converter makes of them: the kind, or the refusal
        interface_collection = {"list": 2, "list subclass": 2, "tuple": 2, "str": 2, "range": 2, "bytes": 2,
                                "dict": 2, "set": 2}
        sequence = {"list": 2, "list subclass": 2, "tuple": 3, "str": 3, "range": 3, "bytes": 3}
        for kind in KINDS:
            accepted = interface_collection if kind == "ICol" else sequence
            for name, value in sorted(values.items()):
                with self.subTest(kind=kind, value=name):
                    if name in accepted:
                        converted = hooks.col_arg(kind, value)
                        self.assertEqual(converted[0], accepted[name])
                        self.assertIs(converted[1], value)
                    else:
                        with self.assertRaises(TypeError) as caught:
                            hooks.col_arg(kind, value)
                        self.assertEqual(str(caught.exception), "can't build %s value from '%s'" % (
                            VALUE_NAMES[kind], type(value).__name__))

    def test_a_typed_array_is_taken_as_it_is(self):
        subtype = hooks.col_array_subtype()
        typed = hooks.col_wrap_as(subtype, probe.new(INT_ARRAY, [1, 2]))
        self.assertIsInstance(typed, TYPES["Array"])
        calls = self.calls_of(lambda: self.assertEqual(hooks.col_arg("Array", typed), (0, handle_of(typed))))
        self.assertEqual(calls, [])
        # the base type's slots serve it
        self.assertEqual(typed[::-1], [2, 1])
        with self.assertRaises(ValueError):
            del typed[0]


class ResultConverters(CollectionCase):

    def test_results(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                wrapper = hooks.col_result(kind, 0, probe.new(MANAGED_OF[kind], [1, 2]))
                self.assertIs(type(wrapper), TYPES[kind])
                self.assertEqual(contents(wrapper), "[1, 2]")
                self.assertIsNone(hooks.col_result(kind, 0, None))
                for record_kind in (2, 6):
                    value = ["a python object"]
                    before = sys.getrefcount(value)
                    self.assertIs(hooks.col_result(kind, record_kind, value), value)
                    self.assertEqual(sys.getrefcount(value), before)
                with self.assertRaises(SystemError) as caught:
                    hooks.col_result(kind, 7, value)
                self.assertEqual(str(caught.exception), "unknown variant kind (7) received from the managed side")


class TypeMethods(CollectionCase):

    def test_type_of(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                self.assertEqual(type(TYPES[kind]._type_of()).__name__, "Type")
                self.assertEqual(type(wrap(kind, MANAGED_OF[kind], []).get_type()).__name__, "Type")

    def test_cast_to(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                T = TYPES[kind]
                subject = assignable_to(kind)
                status, value = T._cast_to(subject)
                self.assertEqual(status, 1)
                self.assertIs(type(value), T)
                self.assertNotEqual(handle_of(value), handle_of(subject))
                self.assertEqual(contents(value), "[1]")
                # None crosses as a null reference
                self.assertEqual(tuple(T._cast_to(None)), (1, None))
                self.assertEqual(tuple(T._cast_to(sysobj(probe.new_object()))), (0, None))
                # no managed object: no managed call
                self.assertEqual(self.calls_of(lambda: self.assertEqual(tuple(T._cast_to(5)), (0, None))), [])

    def test_cast_as(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                T = TYPES[kind]
                status, value = T._cast_as(assignable_to(kind))
                self.assertEqual((status, type(value)), (1, T))
                self.assertEqual(tuple(T._cast_as(sysobj(probe.new_object()))), (0, None))
                for nothing in (None, 5):
                    self.assertEqual(self.calls_of(lambda: self.assertEqual(tuple(T._cast_as(nothing)), (0, None))), [])

    def test_is_assignable_and_cast_from(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                T = TYPES[kind]
                self.assertIs(T._is_assignable(assignable_to(kind)), True)
                self.assertIs(T._is_assignable(sysobj(probe.new_object())), False)
                for nothing in (None, 42, [1]):
                    self.assertEqual(self.calls_of(lambda: self.assertIs(T._is_assignable(nothing), False)), [])
                own = wrap(kind, MANAGED_OF[kind], [])
                self.assertEqual(tuple(own._cast_from(own)), (0, None))

    def test_reinterpret_obj(self):
        for kind in INTERFACE_KINDS:
            with self.subTest(kind=kind):
                for value, name in ((1, "int"), (sysobj(probe.new(MANAGED_OF[kind], [])), "zorvik.vestrel.Object")):
                    with self.assertRaises(TypeError) as caught:
                        TYPES[kind]._reinterpret_obj(value)
                    self.assertEqual(str(caught.exception),
                                     "cannot convert from  '%s' to '%s'" % (name, MODULE + TYPE_NAMES[kind]))
        for kind in CLASS_KINDS:
            with self.subTest(kind=kind):
                T = TYPES[kind]
                for value, name in ((1, "int"), (wrap(kind, MANAGED_OF[kind], []), MODULE + TYPE_NAMES[kind])):
                    with self.assertRaises(TypeError) as caught:
                        T._reinterpret_obj(value)
                    self.assertEqual(str(caught.exception),
                                     "_reinterpret_obj() expects a .Net Object argument, got a %s object" % name)
                self.assertIsNone(T._reinterpret_obj(None))
                again = T._reinterpret_obj(sysobj(probe.new(MANAGED_OF[kind], [3])))
                self.assertIs(type(again), T)
                self.assertEqual(contents(again), "[3]")
                with self.assertRaises(RuntimeError) as caught:
                    T._reinterpret_obj(sysobj(probe.new_object()))
                self.assertTrue(str(caught.exception).startswith("Proxy error(System.InvalidCastException): "))

    def test_a_reinterpreted_result_delivered_with_a_failure_is_released_once_at_once(self):
        # The shim hands over the result's handle and then reports a failure (status 0): no
        # wrapper is made, and the handle is released right there, once (tearDown counts the
        # double releases).
        for kind in CLASS_KINDS:
            with self.subTest(kind=kind):
                source = sysobj(probe.new(MANAGED_OF[kind], [3]))
                live = probe.live()
                probe.refuse_reinterpret(True)
                with self.assertRaises(RuntimeError) as caught:
                    TYPES[kind]._reinterpret_obj(source)
                probe.refuse_reinterpret(False)
                self.assertEqual(str(caught.exception), PROXY % ("System.InvalidOperationException",
                                                                 "the reinterpreted result was refused on request"))
                self.assertEqual(probe.live(), live)

    def test_a_failing_cast_leaves_nothing_behind(self):
        for kind in KINDS:
            for member, action in (("btp_CastTo", lambda T, v: T._cast_to(v)),
                                   ("btp_CastAs", lambda T, v: T._cast_as(v)),
                                   ("btp_TypeOf", lambda T, v: T._type_of())):
                with self.subTest(kind=kind, member=member):
                    probe.fail(member)
                    with self.assertRaises(RuntimeError) as caught:
                        action(TYPES[kind], assignable_to(kind))
                    probe.fail(None)
                    self.assertEqual(str(caught.exception), PROXY % (
                        "System.InvalidOperationException", SHIMS[kind] + "." + member + " failed on request"))


class Types(CollectionCase):

    METHODS = {
        "ICol": ["count", "copy", "contains"],
        "IList": ["append", "insert", "extend", "remove", "pop", "clear", "index", "count", "contains", "sort",
                  "reverse", "copy"],
        "RoColBase": ["count", "copy", "contains"],
        "ColBase": ["append", "insert", "extend", "remove", "pop", "clear", "index", "count", "contains", "sort",
                    "reverse", "copy"],
        "Array": ["index", "count", "sort", "reverse", "copy", "contains"],
        "ArrList": ["extend", "append", "insert", "remove", "pop", "clear", "index", "count", "sort", "reverse",
                    "copy", "contains"],
    }
    TYPE_METHODS = ["get_type", "_type_of", "_cast_to", "_cast_from", "_is_assignable", "_reinterpret_obj", "_cast_as",
                    "_zrvsc2p_asserttp"]

    def test_names_and_method_order(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                T = TYPES[kind]
                self.assertEqual(T.__name__, TYPE_NAMES[kind])
                self.assertEqual(repr(T), "<class '%s%s'>" % (MODULE, TYPE_NAMES[kind]))
                expected = self.METHODS[kind] + self.TYPE_METHODS
                self.assertEqual([name for name in vars(T) if name in expected], expected)
                self.assertIs(T._zrvsc2p_asserttp(), True)

    def test_python_can_neither_create_nor_derive(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                T = TYPES[kind]
                with self.assertRaises(TypeError) as caught:
                    T()
                self.assertEqual(str(caught.exception), "type has no available constructor")
                with self.assertRaises(TypeError):
                    type("Derived", (T,), {})

    def test_equality_and_hash_are_the_managed_objects(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                first = wrap(kind, MANAGED_OF[kind], [1])
                second = TYPES[kind]._cast_to(first).value
                self.assertEqual(first, second)
                self.assertEqual(hash(first), hash(second))
                self.assertNotEqual(first, wrap(kind, MANAGED_OF[kind], [1]))

    def test_only_the_lists_are_indexable(self):
        for kind in ("ICol", "RoColBase"):
            collection = wrap(kind, MANAGED_OF[kind], [1])
            with self.assertRaises(TypeError):
                collection[0]
            self.assertFalse(hasattr(collection, "append"))


class SliceFunctions(unittest.TestCase):
    """The builds that carry their own slice unpacking and adjustment."""

    def test_against_the_interpreter(self):
        if hooks.col_slice35(slice(None), 0) is None:
            self.skipTest("this build uses the interpreter's own slice functions")
        bounds = [None, 0, 1, 3, -1, -3, 7, -7, 2 ** 40, -2 ** 40, 2 ** 100, -2 ** 100, True]
        steps = [None, 1, 2, -1, -2, 3, -5, 2 ** 40, -2 ** 40, 2 ** 100, -2 ** 100]
        for length in (0, 1, 5):
            for start in bounds:
                for stop in bounds:
                    for step in steps:
                        key = slice(start, stop, step)
                        with self.subTest(key=key, length=length):
                            start_, stop_, step_ = key.indices(length)
                            count = len(range(start_, stop_, step_))
                            got = hooks.col_slice35(key, length)
                            self.assertEqual(got[2], max(min(step_, sys.maxsize), -sys.maxsize))
                            self.assertEqual(got[3], count)
                            if count:
                                self.assertEqual(got[0], start_)

    def test_errors(self):
        if hooks.col_slice35(slice(None), 0) is None:
            self.skipTest("this build uses the interpreter's own slice functions")
        for key, exc_type, text in (
                (slice(None, None, 0), ValueError, "slice step cannot be zero"),
                (slice("a", None), TypeError, "slice indices must be integers or None or have an __index__ method"),
                (slice(None, 1.5), TypeError, "slice indices must be integers or None or have an __index__ method"),
                (slice(None, None, "x"), TypeError, "slice indices must be integers or None or have an __index__ method")):
            with self.subTest(key=key):
                with self.assertRaises(exc_type) as caught:
                    hooks.col_slice35(key, 5)
                self.assertEqual(str(caught.exception), text)


VALIDITY_CHILD = r"""
import ctypes, json, sys
sys.path.insert(0, %(tests)r)
import support
import zorvik.orbyte as orbyte
import _orbyte_testing as hooks
hooks.join_runtime()
types = hooks.col_setup(orbyte.__file__)
# a managed object: the converters test validity before they ask the managed side
managed = hooks.col_sysobj(support.Probe().function("NewObject", ctypes.c_void_p)())
result = {}
for kind in sorted(types):
    flag, message = hooks.col_validity(kind)
    entry = {"query": [flag, message]}
    for name, action in (("invalidate", lambda: hooks.col_invalidate(kind)), ("create", lambda: types[kind]()),
                         ("type_of", lambda: types[kind]._type_of()), ("convert", lambda: hooks.col_arg(kind, managed))):
        try:
            action()
            entry[name] = None
        except Exception as e:
            cause = e.__cause__
            entry[name] = [type(e).__name__, str(e), str(cause) if cause is not None else None]
    result[kind] = entry
print(json.dumps(result))
"""


class ValidityRecords(unittest.TestCase):
    """A shim member that cannot be bound makes its type, and the types that refer to
    its table, unusable with the binding message (fresh processes)."""

    CHAINED = "one or more refereced type is not initialized"

    def run_refusing(self, shim, member, code):
        import os
        env = {"ORBYTE_STANDIN_REFUSE": "Zorvik.Tesmar.Interop.%s:%s=%d" % (shim, member, code)}
        tests = os.path.dirname(os.path.abspath(__file__))
        return support.run_child_json(self, VALIDITY_CHILD % {"tests": tests}, env=env)

    def message(self, shim, member, code):
        return ("While initializing the host for the 'Zorvik.Tesmar.Interop.%s (Assembly=WrpInterop.Zorvik.Orbyte)' "
                "type, an error occurred - Method '%s' not found (error=%d)" % (shim, member, code))

    def check(self, result, own, referenced, valid, message):
        for kind in own + referenced:
            with self.subTest(kind=kind):
                entry = result[kind]
                # the referenced-type text is chained onto the binding message
                expected = ["TypeError", self.CHAINED, message] if kind in referenced else ["TypeError", message, None]
                for name in ("invalidate", "create", "type_of", "convert"):
                    self.assertEqual(entry[name], expected, name)
        for kind in valid:
            with self.subTest(kind=kind):
                entry = result[kind]
                self.assertEqual(entry["query"], [False, ""])
                self.assertIsNone(entry["invalidate"])
                self.assertEqual(entry["create"], ["TypeError", "type has no available constructor", None])
                self.assertEqual(entry["convert"], [
                    "TypeError", "can't build %s value from 'zorvik.vestrel.Object'" % VALUE_NAMES[kind], None])

    def test_collection_table(self):
        result = self.run_refusing("SiApiCntCollection", "CountOf", -2146233069)
        message = self.message("SiApiCntCollection", "CountOf", -2146233069)
        self.check(result, ["ICol"], ["IList", "ColBase", "RoColBase"], ["Array", "ArrList"], message)
        # the interface queries answer for their own table, the others for the whole record
        self.assertEqual(result["ICol"]["query"], [True, message])
        self.assertEqual(result["IList"]["query"], [False, ""])
        self.assertEqual(result["ColBase"]["query"], [True, message])
        self.assertEqual(result["RoColBase"]["query"], [True, message])

    def test_list_table(self):
        result = self.run_refusing("SiApiCntList", "Pop", -3)
        message = self.message("SiApiCntList", "Pop", -3)
        self.check(result, ["IList"], ["ColBase"], ["ICol", "RoColBase", "Array", "ArrList"], message)
        self.assertEqual(result["IList"]["query"], [True, message])

    def test_array_table(self):
        result = self.run_refusing("SiApiArray", "btp_CastAs", -5)
        message = self.message("SiApiArray", "btp_CastAs", -5)
        self.check(result, ["Array"], [], ["ICol", "IList", "RoColBase", "ColBase", "ArrList"], message)
        self.assertEqual(result["Array"]["query"], [True, message])

    def test_collection_base_tables(self):
        for shim, kind in (("SiApiCollectionBase", "ColBase"), ("SiApiReadOnlyCollectionBase", "RoColBase"),
                           ("SiApiArrayList", "ArrList")):
            with self.subTest(shim=shim):
                result = self.run_refusing(shim, "btp_TypeOf", -9)
                message = self.message(shim, "btp_TypeOf", -9)
                self.check(result, [kind], [], [k for k in KINDS if k != kind], message)

    def test_enumerable_table(self):
        result = self.run_refusing("SiApiEnumerable", "GetEnumerator", -7)
        message = self.message("SiApiEnumerable", "GetEnumerator", -7)
        self.check(result, [], list(KINDS), [], message)
        for kind in INTERFACE_KINDS:
            self.assertEqual(result[kind]["query"], [False, ""])
        for kind in CLASS_KINDS:
            self.assertEqual(result[kind]["query"], [True, message])


if __name__ == "__main__":
    unittest.main()
