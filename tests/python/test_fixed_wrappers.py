"""The wrappers of the managed IDisposable, IEnumerator and IEnumerable:
`_IDisposableWrapper`, `_IterWrapper` and `_IterableWrapper`, their context-manager,
iteration and type methods, their argument and result converters, and the validity
of their binding tables.

The types are reached through `_orbyte_testing` (its own copy of the runtime, bound
to the runtime the product started); managed objects come from the test probe and
the fixed shims of the stand-in interop assembly.
"""
import ctypes
import gc
import json
import os
import sys
import unittest
import weakref

import support

orbyte = None
hooks = None
vestrel = None
probe = None
TYPES = {}
KINDS = ("idisposable", "iter", "iterable")
FULL_NAMES = {
    "idisposable": "zorvik.orbyte._tesmar._interop._IDisposableWrapper",
    "iter": "zorvik.orbyte._tesmar._interop._IterWrapper",
    "iterable": "zorvik.orbyte._tesmar._interop._IterableWrapper",
}
INTERFACES = {"idisposable": "IDisposable", "iter": "IEnumerator", "iterable": "IEnumerable"}
MANAGED_INTERFACES = {
    "idisposable": "System.IDisposable",
    "iter": "System.Collections.IEnumerator",
    "iterable": "System.Collections.IEnumerable",
}
SHIMS = {
    "idisposable": "Zorvik.Tesmar.Interop.SiApiDisposable",
    "iter": "Zorvik.Tesmar.Interop.SiApiEnumerator",
    "iterable": "Zorvik.Tesmar.Interop.SiApiEnumerable",
}
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error "
           "occurred - Method '%s' not found (error=%d)")
TOKEN_TEXT = "Zorvik.Tesmar.Testing.FixedProbeToken:token#%d"
PY_TYPE_FLAGS_BASETYPE = 1 << 10
PY_TYPE_FLAGS_HAVE_GC = 1 << 14


def setUpModule():
    global orbyte, hooks, vestrel, probe, TYPES
    import zorvik.orbyte as orbyte_module
    import zorvik.vestrel as vestrel_module
    import _orbyte_testing

    orbyte, vestrel, hooks = orbyte_module, vestrel_module, _orbyte_testing
    hooks.join_runtime()
    TYPES = hooks.fixed_setup()
    probe = FixedProbe()


class FixedProbe(object):
    """The probe members these tests use; every factory returns a fresh handle."""

    THROW_ON_MOVE_NEXT, UNDECODABLE_ITEM = 0, 1

    def __init__(self):
        base = support.Probe()
        self.live = base.live_handles
        self.double_releases = base.double_releases
        fn = base.function
        self.disposable = lambda key=1, fail=False: self._disposable(key, 1 if fail else 0)
        self._disposable = fn("NewFixedDisposable", ctypes.c_void_p, ctypes.c_int, ctypes.c_ubyte)
        self.dispose_count = fn("FixedDisposeCount", ctypes.c_int, ctypes.c_void_p)
        self.token = fn("NewFixedToken", ctypes.c_void_p, ctypes.c_int)
        self.mixed_enumerator = fn("NewFixedMixedEnumerator", ctypes.c_void_p)
        self.failing_enumerator = fn("NewFixedFailingEnumerator", ctypes.c_void_p, ctypes.c_int, ctypes.c_int)
        self.mixed_enumerable = fn("NewFixedMixedEnumerable", ctypes.c_void_p)
        self.failing_enumerable = fn("NewFixedFailingEnumerable", ctypes.c_void_p)
        self.python_enumerable = fn("NewFixedPythonEnumerable", ctypes.c_void_p, ctypes.py_object, ctypes.c_ubyte)
        self.handle_to = fn("NewHandleTo", ctypes.c_void_p, ctypes.c_void_p)
        self.describe = fn("DescribeFixedHandle", ctypes.py_object, ctypes.c_void_p)


def wrap(kind, handle):
    return hooks.fixed_result(kind, 0, handle)


def describe(obj):
    """What the managed object behind a sealed wrapper (or companion object) is."""
    return probe.describe(hooks.fixed_handle(obj))


class FixedCase(support.HandleAccounting):
    """Handle accounting, and managed objects of each fixed interface."""

    # a managed object of each interface, and one of none of them
    def matching(self, kind):
        factory = {"idisposable": lambda: probe.disposable(5), "iter": probe.mixed_enumerator,
                   "iterable": probe.mixed_enumerable}[kind]
        return wrap(kind, factory())

    def token(self, key=41, kind="idisposable"):
        return wrap(kind, probe.token(key))


# -------------------------------------------------------------------- the types


class TypeShapeTests(FixedCase):
    def test_types_cannot_be_constructed_or_subclassed_from_python(self):
        for kind in KINDS:
            type_ = TYPES[kind]
            with self.subTest(kind=kind):
                self.assertEqual("%s.%s" % (type_.__module__, type_.__qualname__), FULL_NAMES[kind])
                with self.assertRaises(TypeError) as caught:
                    type_()
                self.assertEqual(str(caught.exception), "type has no available constructor")
                with self.assertRaises(TypeError):
                    type("Derived", (type_,), {})
                self.assertFalse(type_.__flags__ & PY_TYPE_FLAGS_BASETYPE)
                self.assertFalse(type_.__flags__ & PY_TYPE_FLAGS_HAVE_GC)

    def test_method_tables_and_default_text(self):
        common = ["get_type", "_type_of", "_cast_to", "_cast_from", "_is_assignable", "_reinterpret_obj",
                  "_cast_as", "_zrvsc2p_asserttp"]
        for kind, extra in (("idisposable", ["__enter__", "__exit__"]), ("iter", []), ("iterable", [])):
            type_ = TYPES[kind]
            with self.subTest(kind=kind):
                own = [name for name in type_.__dict__ if name in common + ["__enter__", "__exit__"]]
                self.assertEqual(own, extra + common)
                self.assertIsInstance(type_.__dict__["_type_of"], staticmethod)
                self.assertEqual(type(type_.__dict__["_zrvsc2p_asserttp"]).__name__, "classmethod_descriptor")
                self.assertIs(type_._zrvsc2p_asserttp(), True)
                obj = self.matching(kind)
                self.assertTrue(repr(obj).startswith("<%s object at 0x" % FULL_NAMES[kind]), repr(obj))
        self.assertFalse(hasattr(TYPES["iter"], "__enter__"))

    def test_wrappers_compare_and_hash_through_the_managed_object(self):
        handle = probe.disposable(3)
        first = wrap("idisposable", handle)
        # a second wrapper of the same managed object, reached through a cast
        second = TYPES["idisposable"]._cast_as(first).value
        self.assertIsNot(first, second)
        self.assertNotEqual(hooks.fixed_handle(first), hooks.fixed_handle(second))
        self.assertTrue(first == second)
        self.assertEqual(hash(first), hash(second))
        self.assertTrue(first != self.token())


# ------------------------------------------------------------------- disposable


class DisposableTests(FixedCase):
    def test_with_binds_the_wrapper_and_disposes_once_on_leaving(self):
        handle = probe.disposable(1)
        obj = wrap("idisposable", handle)
        with obj as bound:
            self.assertIs(bound, obj)
            self.assertEqual(probe.dispose_count(handle), 0)
        self.assertEqual(probe.dispose_count(handle), 1)
        # the handle outlives the disposal: the managed object is still reachable
        self.assertEqual(hooks.fixed_handle(obj), handle)
        self.assertEqual(describe(obj), "Zorvik.Tesmar.Testing.FixedProbeDisposable:disposable#1")

    def test_exception_of_the_block_propagates_after_dispose(self):
        handle = probe.disposable(2)
        obj = wrap("idisposable", handle)
        with self.assertRaises(KeyError) as caught:
            with obj:
                raise KeyError("from the block")
        self.assertEqual(caught.exception.args, ("from the block",))
        self.assertEqual(probe.dispose_count(handle), 1)

    def test_failing_dispose_raises_on_leaving_the_block(self):
        message = "Proxy error(System.InvalidOperationException): Dispose failed for disposable 3"
        handle = probe.disposable(3, fail=True)
        obj = wrap("idisposable", handle)
        with self.assertRaises(RuntimeError) as caught:
            with obj:
                pass
        self.assertEqual(str(caught.exception), message)
        # the block's own exception stays attached as the context
        with self.assertRaises(RuntimeError) as caught:
            with obj:
                raise KeyError("from the block")
        self.assertEqual(str(caught.exception), message)
        self.assertIsInstance(caught.exception.__context__, KeyError)
        self.assertEqual(probe.dispose_count(handle), 2)

    def test_enter_and_exit_called_directly(self):
        handle = probe.disposable(4)
        obj = wrap("idisposable", handle)
        self.assertIs(obj.__enter__(), obj)
        with self.assertRaises(TypeError):
            obj.__enter__(1)
        for args in ((), (None, None, None), (1, 2, 3, 4, 5)):
            with self.subTest(args=args):
                self.assertIsNone(obj.__exit__(*args))
        self.assertEqual(probe.dispose_count(handle), 3)


# -------------------------------------------------------------------- iteration


class IterationTests(FixedCase):
    def assert_mixed_items(self, items):
        self.assertEqual(items[:3], [7, "two", 2.5])
        self.assertIs(type(items[3]), vestrel.Object)
        self.assertEqual(describe(items[3]), TOKEN_TEXT % 41)
        self.assertEqual(items[4:], [None, True, 1 << 40])
        self.assertIs(items[5], True)
        self.assertEqual(len(items), 7)

    def test_iterating_an_enumerator_yields_the_managed_items(self):
        iterator = wrap("iter", probe.mixed_enumerator())
        self.assertIs(iter(iterator), iterator)
        self.assert_mixed_items(list(iterator))

    def test_exhausted_enumerator_keeps_raising_stop_iteration(self):
        iterator = wrap("iter", probe.mixed_enumerator())
        for _ in range(7):
            next(iterator)
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                with self.assertRaises(StopIteration) as caught:
                    next(iterator)
                self.assertEqual(caught.exception.args, ())
        self.assertEqual(list(iterator), [])

    def test_failing_enumerator_raises_after_the_good_items(self):
        cases = (
            (FixedProbe.THROW_ON_MOVE_NEXT, RuntimeError,
             "Proxy error(System.InvalidOperationException): enumeration failed after 2 items"),
            (FixedProbe.UNDECODABLE_ITEM, UnicodeDecodeError, None),
        )
        for mode, error, text in cases:
            with self.subTest(mode=mode):
                iterator = wrap("iter", probe.failing_enumerator(2, mode))
                self.assertEqual([next(iterator), next(iterator)], [0, 1])
                for _ in range(2):  # a failure is not an end: it is reported again
                    with self.assertRaises(error) as caught:
                        next(iterator)
                    if text is not None:
                        self.assertEqual(str(caught.exception), text)

    def test_iterable_hands_out_a_fresh_enumerator_each_time(self):
        iterable = wrap("iterable", probe.mixed_enumerable())
        first, second = iter(iterable), iter(iterable)
        self.assertIs(type(first), TYPES["iter"])
        self.assertIsNot(first, second)
        self.assertEqual([next(first), next(first)], [7, "two"])
        self.assertEqual(next(second), 7)
        self.assert_mixed_items(list(iterable))
        self.assert_mixed_items(list(iterable))

    def test_failing_get_enumerator_raises(self):
        iterable = wrap("iterable", probe.failing_enumerable())
        with self.assertRaises(RuntimeError) as caught:
            iter(iterable)
        self.assertEqual(str(caught.exception), "Proxy error(System.InvalidOperationException): no enumerator today")

    def test_enumerable_standing_for_a_python_iterator_returns_it(self):
        source = iter([1, 2, 3])
        refs = sys.getrefcount(source)
        iterable = wrap("iterable", probe.python_enumerable(source, 1))
        for _ in range(20):
            self.assertIs(iter(iterable), source)
        # the enumerable's own reference, and no more
        self.assertEqual(sys.getrefcount(source), refs + 1)
        self.assertEqual(list(iterable), [1, 2, 3])
        del iterable
        self.assertEqual(sys.getrefcount(source), refs)

    def test_enumerable_standing_for_a_python_iterable_gets_a_new_iterator(self):
        source = [1, 2, 3]
        refs = sys.getrefcount(source)
        iterable = wrap("iterable", probe.python_enumerable(source, 0))
        iterators = [iter(iterable) for _ in range(3)]
        self.assertEqual(len(set(map(id, iterators))), 3)
        self.assertEqual([list(it) for it in iterators], [[1, 2, 3]] * 3)
        del iterators
        self.assertEqual(sys.getrefcount(source), refs + 1)
        del iterable
        self.assertEqual(sys.getrefcount(source), refs)

    def test_enumerable_standing_for_a_python_object_holds_it_until_its_last_handle_goes(self):
        class Items(object):
            def __iter__(self):
                return iter([1, 2, 3])

        def generator():
            yield 1
            yield 2

        for stands_for_iterator, make, items in ((0, Items, [1, 2, 3]), (1, generator, [1, 2])):
            with self.subTest(stands_for_iterator=stands_for_iterator):
                source = make()
                watch = weakref.ref(source)
                handle = probe.python_enumerable(source, stands_for_iterator)
                iterable, again = wrap("iterable", handle), wrap("iterable", probe.handle_to(handle))
                del source
                self.assertIsNotNone(watch())
                self.assertEqual(list(iterable), items)
                del iterable
                self.assertIsNotNone(watch(), "let go while another handle lives")
                del again
                self.assertIsNone(watch(), "not let go with the last handle")

        not_iterable = 42
        iterable = wrap("iterable", probe.python_enumerable(not_iterable, 0))
        with self.assertRaises(TypeError):
            iter(iterable)


# ----------------------------------------------------------------- type methods


class TypeMethodTests(FixedCase):
    def test_type_of_is_the_interface_type(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                managed_type = TYPES[kind]._type_of()
                self.assertIs(type(managed_type), vestrel.Type)
                self.assertEqual(describe(managed_type), "Type:" + MANAGED_INTERFACES[kind])
                # also reachable through an instance, as static methods are
                self.assertIs(type(self.matching(kind)._type_of()), vestrel.Type)

    def test_cast_to(self):
        for kind in KINDS:
            type_ = TYPES[kind]
            with self.subTest(kind=kind, argument="None"):
                # a null reference is handed to the managed cast, which accepts it
                result = type_._cast_to(None)
                self.assertEqual((result.status, result.value), (1, None))
            with self.subTest(kind=kind, argument=42):
                result = type_._cast_to(42)
                self.assertEqual((result.status, result.value), (0, None))
            with self.subTest(kind=kind, argument="matching"):
                source = self.matching(kind)
                result = type_._cast_to(source)
                self.assertEqual(result.status, 1)
                self.assertIs(type(result.value), type_)
                self.assertNotEqual(hooks.fixed_handle(result.value), hooks.fixed_handle(source))
                self.assertEqual(describe(result.value), describe(source))
            with self.subTest(kind=kind, argument="not matching"):
                with self.assertRaises(RuntimeError) as caught:
                    type_._cast_to(self.token(7))
                self.assertEqual(str(caught.exception),
                                 "Proxy error(System.InvalidCastException): Unable to cast object of type "
                                 "'Zorvik.Tesmar.Testing.FixedProbeToken' to type '%s'." % MANAGED_INTERFACES[kind])

    def test_cast_as(self):
        for kind in KINDS:
            type_ = TYPES[kind]
            for label, make in (("None", lambda: None), ("42", lambda: 42), ("not matching", self.token)):
                with self.subTest(kind=kind, argument=label):
                    result = type_._cast_as(make())
                    self.assertEqual((result.status, result.value), (0, None))
            with self.subTest(kind=kind, argument="matching"):
                source = self.matching(kind)
                result = type_._cast_as(source)
                self.assertEqual(result.status, 1)
                self.assertIs(type(result.value), type_)
                self.assertEqual(describe(result.value), describe(source))

    def test_casts_find_the_managed_object_behind_any_wrapper(self):
        # the list enumerator is also disposable; a companion Object carries a handle too
        enumerator = wrap("iter", probe.mixed_enumerator())
        as_object = hooks.tran_to_py("Object", probe.disposable(8))
        for type_, source in ((TYPES["idisposable"], enumerator), (TYPES["idisposable"], as_object),
                              (TYPES["iterable"], wrap("idisposable", probe.mixed_enumerable()))):
            with self.subTest(type=type_.__name__, source=type(source).__name__):
                self.assertIs(type_._is_assignable(source), True)
                result = type_._cast_as(source)
                self.assertEqual(result.status, 1)
                self.assertIs(type(result.value), type_)

    def test_is_assignable(self):
        for kind in KINDS:
            type_ = TYPES[kind]
            for label, make, expected in (("None", lambda: None, False), ("42", lambda: 42, False),
                                          ("not matching", self.token, False),
                                          ("matching", lambda k=kind: self.matching(k), True)):
                with self.subTest(kind=kind, argument=label):
                    self.assertIs(type_._is_assignable(make()), expected)

    def test_cast_from_never_converts(self):
        for kind in KINDS:
            obj = self.matching(kind)
            for argument in (None, 42, obj, self.token()):
                with self.subTest(kind=kind, argument=type(argument).__name__):
                    result = obj._cast_from(argument)
                    self.assertEqual((result.status, result.value), (0, None))
            with self.assertRaises(TypeError):
                TYPES[kind]._cast_from(None)  # an instance method

    def test_reinterpret_obj_always_refuses(self):
        for kind in KINDS:
            for argument, name in ((1, "int"), (None, "NoneType"), (self.token(), FULL_NAMES["idisposable"])):
                with self.subTest(kind=kind, argument=name):
                    with self.assertRaises(TypeError) as caught:
                        TYPES[kind]._reinterpret_obj(argument)
                    self.assertEqual(str(caught.exception),
                                     "cannot convert from  '%s' to '%s'" % (name, FULL_NAMES[kind]))

    def test_get_type_is_the_run_time_type(self):
        cases = (("idisposable", lambda: probe.disposable(9), "Type:Zorvik.Tesmar.Testing.FixedProbeDisposable"),
                 ("iterable", probe.mixed_enumerable,
                  "Type:System.Collections.Generic.List`1[[System.Object"),
                 ("iter", lambda: probe.token(3), "Type:Zorvik.Tesmar.Testing.FixedProbeToken"))
        for kind, factory, expected in cases:
            with self.subTest(kind=kind):
                obj = wrap(kind, factory())
                first, second = obj.get_type(), obj.get_type()
                self.assertIs(type(first), vestrel.Type)
                self.assertNotEqual(hooks.fixed_handle(first), hooks.fixed_handle(second))
                self.assertTrue(describe(first).startswith(expected), describe(first))

    def test_repeated_calls_keep_python_references_balanced(self):
        source = self.matching("idisposable")
        refs = sys.getrefcount(source)
        type_ = TYPES["idisposable"]
        for _ in range(50):
            type_._cast_to(source)
            type_._cast_as(source)
            type_._is_assignable(source)
            source._cast_from(source)
            try:
                type_._reinterpret_obj(source)
            except TypeError:
                pass
        self.assertEqual(sys.getrefcount(source), refs)


# ------------------------------------------------------------------- converters


def generator():
    yield 1


class ArgumentConverterTests(FixedCase):
    def test_none_and_the_exact_type_need_no_managed_test(self):
        for kind in KINDS:
            with self.subTest(kind=kind, argument="None"):
                self.assertEqual(hooks.fixed_arg(kind, None), (0, None))
            with self.subTest(kind=kind, argument="exact type"):
                # the exact type is taken on trust, whatever the managed object is
                obj = self.token(kind=kind)
                self.assertEqual(hooks.fixed_arg(kind, obj), (0, hooks.fixed_handle(obj)))

    def test_managed_objects_are_tested_by_the_managed_side(self):
        # wrapped as a type other than the one converted to, so the managed test decides
        enumerator = wrap("iterable", probe.mixed_enumerator())
        enumerable = wrap("iter", probe.mixed_enumerable())
        disposable_object = hooks.tran_to_py("Object", probe.disposable(6))
        for kind, obj in (("iter", enumerator), ("idisposable", enumerator), ("iterable", enumerable),
                          ("idisposable", disposable_object)):
            with self.subTest(kind=kind, argument=type(obj).__name__):
                self.assertEqual(hooks.fixed_arg(kind, obj), (0, hooks.fixed_handle(obj)))

    def test_python_fallbacks_travel_as_the_object_itself(self):
        gen, items, text = generator(), [1, 2], "abc"
        for kind, obj in (("iter", gen), ("iter", iter(items)), ("iterable", items), ("iterable", gen),
                          ("iterable", text), ("iterable", range(3))):
            with self.subTest(kind=kind, argument=type(obj).__name__):
                refs = sys.getrefcount(obj)
                record_kind, value = hooks.fixed_arg(kind, obj)
                self.assertEqual(record_kind, 2)
                self.assertIs(value, obj)
                del value
                self.assertEqual(sys.getrefcount(obj), refs)

    def test_refusals(self):
        token_as_iter = self.token(kind="iter")  # iterable in Python, not an IEnumerable
        token_as_disposable = self.token(kind="idisposable")
        cases = (
            ("idisposable", generator(), "generator"),
            ("idisposable", 42, "int"),
            ("iter", [1, 2], "list"),
            ("iter", 42, "int"),
            ("iter", token_as_disposable, FULL_NAMES["idisposable"]),
            ("iterable", 42, "int"),
            ("iterable", token_as_iter, FULL_NAMES["iter"]),
            ("iterable", hooks.tran_to_py("Object", probe.token(2)), "zorvik.vestrel.Object"),
        )
        for kind, obj, name in cases:
            with self.subTest(kind=kind, argument=name):
                with self.assertRaises(TypeError) as caught:
                    hooks.fixed_arg(kind, obj)
                self.assertEqual(str(caught.exception), "can't build %s value from '%s'" % (INTERFACES[kind], name))


class ResultConverterTests(FixedCase):
    def test_handles_become_new_wrappers_of_the_type(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                handle = probe.token(1)
                obj = hooks.fixed_result(kind, 0, handle)
                self.assertIs(type(obj), TYPES[kind])
                self.assertEqual(hooks.fixed_handle(obj), handle)
                self.assertIsNone(hooks.fixed_result(kind, 0, None))

    def test_python_objects_come_back_as_they_are(self):
        for kind in KINDS:
            for record_kind in (2, 6):
                with self.subTest(kind=kind, record_kind=record_kind):
                    obj = object()
                    refs = sys.getrefcount(obj)
                    result = hooks.fixed_result(kind, record_kind, obj)
                    self.assertIs(result, obj)
                    del result
                    self.assertEqual(sys.getrefcount(obj), refs)

    def test_unknown_record_kind_is_refused(self):
        with self.assertRaises(SystemError):
            hooks.fixed_result("iter", 1, object())


class ValidityTests(FixedCase):
    def test_bound_tables_are_valid(self):
        for kind in KINDS:
            with self.subTest(kind=kind):
                self.assertEqual(hooks.fixed_validity(kind), (False, ""))
                self.assertIsNone(hooks.fixed_invalidate(kind))


# ------------------------------------------------------------ failed bindings

REFUSED_CHILD = r'''
import ctypes, gc, json, os, sys
import support
import zorvik.orbyte
import _orbyte_testing as hooks
hooks.join_runtime()
types = hooks.fixed_setup()
probe = support.Probe()
token = probe.function("NewFixedToken", ctypes.c_void_p, ctypes.c_int)
kind = os.environ["FIXED_KIND"]
T = types[kind]

def outcome(call):
    try:
        result = call()
    except BaseException as e:
        return {"type": type(e).__name__, "text": str(e), "cause": repr(e.__cause__), "context": repr(e.__context__)}
    return {"type": None, "result": repr(result)}

live = probe.live_handles()
report = {
    "call": outcome(lambda: T()),
    "type_of": outcome(lambda: T._type_of()),
    "cast_to": outcome(lambda: T._cast_to(None)),
    "cast_as": outcome(lambda: T._cast_as(42)),
    "is_assignable": outcome(lambda: T._is_assignable(None)),
    "wrap": outcome(lambda: hooks.fixed_result(kind, 0, token(1))),
    "convert_managed": outcome(lambda: hooks.fixed_arg(kind, hooks.tran_to_py("Object", token(2)))),
    "convert_none": outcome(lambda: hooks.fixed_arg(kind, None)),
    "validity": hooks.fixed_validity(kind),
    "others": [hooks.fixed_validity(k) for k in ("idisposable", "iter", "iterable") if k != kind],
    "reinterpret": outcome(lambda: T._reinterpret_obj(1)),
}
gc.collect()
report["live_delta"] = probe.live_handles() - live
print(json.dumps(report))
'''


class FailedBindingTests(unittest.TestCase):
    """A refused shim member makes its type invalid for the life of the process."""

    def run_refused(self, kind, member, code, log):
        env = {
            "ORBYTE_STANDIN_REFUSE": "%s:%s=%d" % (SHIMS[kind], member, code),
            "ORBYTE_STANDIN_BIND_LOG": log,
            "FIXED_KIND": kind,
            "PYTHONPATH": os.path.dirname(os.path.abspath(__file__)) + os.pathsep + os.environ.get("PYTHONPATH", ""),
        }
        return support.run_child_json(self, REFUSED_CHILD, env)

    def test_refused_member_stops_the_binding_and_every_use_raises_its_message(self):
        import tempfile

        cases = (("iter", "btp_TypeOf", 7, ["MoveNext", "btp_IsAssignable", "btp_TypeOf"]),
                 ("idisposable", "btp_CastAs", 11, ["btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs"]),
                 ("iterable", "GetEnumerator", -5, ["GetEnumerator"]))
        for kind, member, code, bound in cases:
            with self.subTest(kind=kind, member=member), tempfile.TemporaryDirectory() as folder:
                log = os.path.join(folder, "bind.log")
                report = self.run_refused(kind, member, code, log)
                message = MISSING % (SHIMS[kind], member, code)
                for step in ("call", "type_of", "cast_to", "cast_as", "is_assignable", "wrap", "convert_managed"):
                    with self.subTest(kind=kind, step=step):
                        self.assertEqual(report[step]["type"], "TypeError")
                        self.assertEqual(report[step]["text"], message)
                        # nothing is chained: the cause is the type's own table
                        self.assertEqual(report[step]["context"], "None")
                self.assertEqual(report["convert_none"], {"type": None, "result": "(0, None)"})
                self.assertEqual(report["validity"], [True, message])
                self.assertEqual(report["others"], [[False, ""], [False, ""]])
                self.assertEqual(report["reinterpret"]["type"], "TypeError")
                self.assertTrue(report["reinterpret"]["text"].startswith("cannot convert from  'int'"))
                self.assertEqual(report["live_delta"], 0)
                with open(log) as entries:
                    members = [line.rstrip("\n").split("\t")[2] for line in entries
                               if line.split("\t")[1] == SHIMS[kind]]
                # bound once, in order, up to the refused member
                self.assertEqual(members, bound)


if __name__ == "__main__":
    unittest.main()
