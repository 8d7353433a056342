"""The bridges between managed System.Type, System.Object and System.Enum values and
the Type, Object and Enum types of zorvik.vestrel: the translations both ways,
`get_type` of the sealed wrappers, the write callback of System.Object values, and
the converter of System.Type parameters with its managed type test.
"""
import contextlib
import ctypes
import gc
import os
import sys
import unittest

import support

orbyte = None
hooks = None
vestrel = None
probe = None
TYPES = {}
BASE_TYPES = {}
IDISPOSABLE = "zorvik.orbyte._tesmar._interop._IDisposableWrapper"
TYPE_SHIM = "Zorvik.Tesmar.Generic.WrpQr_Type_1DFEF1EF"
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error "
           "occurred - Method '%s' not found (error=%d)")
VESTREL_IMPORT_ERROR = ("Unable to import the specified module zorvik.vestrel. The module not found or errors "
                        "occurred while initializing it.")
DISPOSABLE_TYPE, IDISPOSABLE_TYPE, STRING_TYPE = range(3)


def setUpModule():
    global orbyte, hooks, vestrel, probe, TYPES, BASE_TYPES
    import zorvik.orbyte as orbyte_module
    import zorvik.vestrel as vestrel_module
    import _orbyte_testing

    orbyte, vestrel, hooks = orbyte_module, vestrel_module, _orbyte_testing
    hooks.join_runtime()
    TYPES = hooks.fixed_setup()
    BASE_TYPES = hooks.objects_setup(orbyte.__file__)  # SealRef and SealValue: the base get_type slots
    probe = BridgeProbe()


class BridgeProbe(object):
    """The probe members these tests use; every factory returns a fresh handle."""

    def __init__(self):
        base = support.Probe()
        self.live = base.live_handles
        self.double_releases = base.double_releases
        fn = base.function
        self.token = fn("NewFixedToken", ctypes.c_void_p, ctypes.c_int)
        self._disposable = fn("NewFixedDisposable", ctypes.c_void_p, ctypes.c_int, ctypes.c_ubyte)
        self.type_handle = fn("NewFixedTypeHandle", ctypes.c_void_p, ctypes.c_int)
        self.enum_value = fn("NewFixedEnumValue", ctypes.c_void_p, ctypes.c_int)
        self.mixed_enumerator = fn("NewFixedMixedEnumerator", ctypes.c_void_p)
        self.item = fn("NewItem", ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self.point = fn("NewPoint", ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self.describe = fn("DescribeFixedHandle", ctypes.py_object, ctypes.c_void_p)

    def disposable(self, key=1):
        return self._disposable(key, 0)


def describe(obj):
    return probe.describe(hooks.fixed_handle(obj))


def wrapped(handle, kind="idisposable"):
    """A managed object behind one of the fixed wrapper types."""
    return hooks.fixed_result(kind, 0, handle)


def managed_type(which=DISPOSABLE_TYPE):
    return hooks.tran_to_py("Type", probe.type_handle(which))


@contextlib.contextmanager
def vestrel_unavailable():
    """zorvik.vestrel cannot be imported for the duration."""
    saved = sys.modules["zorvik.vestrel"]
    sys.modules["zorvik.vestrel"] = None
    try:
        yield
    finally:
        sys.modules["zorvik.vestrel"] = saved


def type_subclass():
    return type("TypeSubclass", (vestrel.Type,), {})


# ------------------------------------------------------------- managed to Python


class ManagedToPythonTests(support.HandleAccounting):
    def test_translations_store_the_handle_in_a_companion_object(self):
        cases = (
            ("Type", lambda: probe.type_handle(STRING_TYPE), "Type", "Type:System.String"),
            ("conv_Type", lambda: probe.type_handle(IDISPOSABLE_TYPE), "Type", "Type:System.IDisposable"),
            ("Object", lambda: probe.token(3), "Object", "Zorvik.Tesmar.Testing.FixedProbeToken:token#3"),
            ("sysobj", lambda: probe.token(4), "Object", "Zorvik.Tesmar.Testing.FixedProbeToken:token#4"),
            ("Enum", lambda: probe.enum_value(5), "Enum", "System.DayOfWeek:Friday"),
        )
        for which, factory, companion, text in cases:
            with self.subTest(which=which):
                handle = factory()
                obj = hooks.tran_to_py(which, handle)
                self.assertIs(type(obj), getattr(vestrel, companion))
                self.assertEqual(hooks.fixed_handle(obj), handle)
                self.assertEqual(describe(obj), text)
                self.assertIsNone(hooks.tran_to_py(which, None))

    def test_without_the_companion_the_handle_is_released_and_the_import_error_raised(self):
        for which in ("Type", "conv_Type", "Object", "sysobj", "Enum"):
            with self.subTest(which=which):
                handle = probe.token(6)
                with vestrel_unavailable():
                    with self.assertRaises(ImportError) as caught:
                        hooks.tran_to_py(which, handle)
                self.assertEqual(str(caught.exception), VESTREL_IMPORT_ERROR)
                with self.assertRaises(RuntimeError):
                    probe.describe(handle)  # no longer live

    def test_a_look_alike_companion_never_receives_a_handle(self):
        class Type(object):
            pass

        fake = type(sys)("zorvik.vestrel")
        fake.Type = Type
        saved = sys.modules["zorvik.vestrel"]
        sys.modules["zorvik.vestrel"] = fake
        try:
            with self.assertRaises(TypeError):
                hooks.tran_to_py("Type", probe.type_handle(STRING_TYPE))
            obj = Type()
            with self.assertRaises(TypeError):
                hooks.tran_to_clr("Type", obj)
        finally:
            sys.modules["zorvik.vestrel"] = saved


class TypeOfAndGetTypeTests(support.HandleAccounting):
    def test_get_type_of_reference_and_value_wrappers(self):
        cases = (
            ("fixed wrapper", lambda: wrapped(probe.disposable(2)), "Type:Zorvik.Tesmar.Testing.FixedProbeDisposable"),
            ("reference", lambda: hooks.seal_wrap(probe.item(1, 0, 0), BASE_TYPES["SealRef"]),
             "Type:Zorvik.Tesmar.Testing.ProbeItem"),
            ("value", lambda: hooks.seal_wrap(probe.point(1, 2, 0), BASE_TYPES["SealValue"]),
             "Type:Zorvik.Tesmar.Testing.ProbePoint"),
        )
        for label, factory, text in cases:
            with self.subTest(wrapper=label):
                obj = factory()
                result = obj.get_type()
                self.assertIs(type(result), vestrel.Type)
                self.assertEqual(describe(result), text)

    def test_get_type_and_type_of_without_the_companion(self):
        obj = wrapped(probe.disposable(3))
        for label, call in (("get_type", obj.get_type), ("_type_of", TYPES["iter"]._type_of)):
            with self.subTest(method=label):
                with vestrel_unavailable():
                    with self.assertRaises(ImportError) as caught:
                        call()
                self.assertEqual(str(caught.exception), VESTREL_IMPORT_ERROR)

    def test_get_type_of_a_wrapper_whose_object_is_gone(self):
        obj = wrapped(probe.token(8))
        handle = hooks.fixed_handle(obj)
        hooks.free_handle(handle)  # released behind the wrapper's back
        try:
            with self.assertRaises(RuntimeError) as caught:
                obj.get_type()
            self.assertIn("ObjectDisposedException", str(caught.exception))
        finally:
            hooks.seal_detach(obj)

    def test_items_written_back_as_objects_without_the_companion(self):
        # the enumerator's fourth item is a managed object: its handle goes through
        # the write callback, which must release it when no Object can be made
        iterator = wrapped(probe.mixed_enumerator(), "iter")
        self.assertEqual([next(iterator) for _ in range(3)], [7, "two", 2.5])
        with vestrel_unavailable():
            with self.assertRaises(ImportError):
                next(iterator)
        self.assertIsNone(next(iterator))


# ------------------------------------------------------------- Python to managed


class PythonToManagedTests(support.HandleAccounting):
    def test_only_none_and_the_exact_companion_type_translate(self):
        sub_type = type_subclass()
        sub_object = type("ObjectSubclass", (vestrel.Object,), {})
        a_type, an_object = managed_type(), hooks.tran_to_py("Object", probe.token(1))
        cases = (
            ("Type", None, None),
            ("Type", a_type, hooks.fixed_handle(a_type)),
            ("Type", sub_type(), "can't build Type value from 'TypeSubclass'"),
            ("Type", an_object, "can't build Type value from 'zorvik.vestrel.Object'"),
            ("Type", 1, "can't build Type value from 'int'"),
            ("Object", None, None),
            ("Object", an_object, hooks.fixed_handle(an_object)),
            ("Object", sub_object(), "can't build Object value from 'ObjectSubclass'"),
            ("Object", a_type, "can't build Object value from 'zorvik.vestrel.Type'"),
            ("Object", wrapped(probe.token(2)), "can't build Object value from '%s'" % IDISPOSABLE),
        )
        for which, obj, expected in cases:
            with self.subTest(which=which, argument=type(obj).__name__):
                if isinstance(expected, str):
                    with self.assertRaises(TypeError) as caught:
                        hooks.tran_to_clr(which, obj)
                    self.assertEqual(str(caught.exception), expected)
                else:
                    self.assertEqual(hooks.tran_to_clr(which, obj), expected)

    def test_without_the_companion_nothing_translates(self):
        a_type = managed_type()
        for which, obj in (("Type", a_type), ("Type", None), ("Object", None)):
            with self.subTest(which=which, argument=type(obj).__name__):
                with vestrel_unavailable():
                    with self.assertRaises(ImportError):
                        hooks.tran_to_clr(which, obj)


# --------------------------------------------------------- System.Type argument


class Counted(object):
    """Records how often the class methods of the test classes below run."""
    calls = []


def castable_class(name, type_of=None, assert_result=None, assert_raises=False, marker=False):
    """A class of another package as the System.Type converter may meet it; `assert_raises`
    True raises ValueError from its assertion, an exception raises that."""
    namespace = {}
    if assert_result is not None or assert_raises:
        def asserttp(cls):
            Counted.calls.append((name, "asserttp"))
            if assert_raises is True:
                raise ValueError("asserttp failed")
            if assert_raises:
                raise assert_raises
            return assert_result
        namespace["_zrvsc2p_asserttp"] = classmethod(asserttp)
    if marker:
        namespace["_zorvik_clr_castable_obj"] = True
    if type_of is not None:
        def _type_of():
            Counted.calls.append((name, "_type_of"))
            return type_of()
        namespace["_type_of"] = staticmethod(_type_of)
    return type(name, (object,), namespace)


def failing_type_of():
    raise KeyError("no type")


class TypeArgumentTests(support.HandleAccounting):
    def setUp(self):
        super(TypeArgumentTests, self).setUp()
        del Counted.calls[:]

    def assert_accepted(self, obj, temporary_expected):
        handle, temporary = hooks.type_arg(obj)
        if temporary_expected:
            self.assertIsNotNone(temporary)
            self.assertEqual(handle, hooks.fixed_handle(temporary))
        else:
            self.assertIsNone(temporary)
        return handle, temporary

    def assert_refused(self, obj, name, temporary=None):
        error, left = hooks.type_arg_failure(obj)
        self.assertIsInstance(error, TypeError)
        self.assertEqual(str(error), "can't build Type value from '%s'" % name)
        # the converter's own failures are not chained to anything it cleared
        self.assertIsNone(error.__context__)
        if temporary is None:
            self.assertIsNone(left)
        else:
            self.assertIs(left, temporary)

    def test_none_companion_types_and_their_subclasses(self):
        self.assertEqual(hooks.type_arg(None), (None, None))
        a_type = managed_type()
        self.assertEqual(hooks.type_arg(a_type), (hooks.fixed_handle(a_type), None))
        sub_type = type_subclass()
        with_handle = hooks.seal_wrap(probe.type_handle(STRING_TYPE), sub_type)
        self.assertEqual(hooks.type_arg(with_handle), (hooks.fixed_handle(with_handle), None))
        self.assertEqual(hooks.type_arg(sub_type()), (None, None))

    def test_wrapper_classes_stand_for_their_managed_type(self):
        for kind, text in (("idisposable", "Type:System.IDisposable"), ("iter", "Type:System.Collections.IEnumerator"),
                           ("iterable", "Type:System.Collections.IEnumerable")):
            with self.subTest(kind=kind):
                handle, temporary = self.assert_accepted(TYPES[kind], True)
                self.assertIs(type(temporary), vestrel.Type)
                self.assertEqual(probe.describe(handle), text)

    def test_classes_of_other_packages(self):
        stored = managed_type(STRING_TYPE)
        type_wrapper = wrapped(probe.type_handle(STRING_TYPE), "iter")
        accepted = (
            ("asserts True", castable_class("A", lambda: stored, assert_result=True), stored),
            ("asserts 0 (not False)", castable_class("B", lambda: stored, assert_result=0), stored),
            ("marker", castable_class("C", lambda: stored, marker=True), stored),
            ("answers a wrapped Type", castable_class("D", lambda: type_wrapper, marker=True), type_wrapper),
        )
        for label, cls, answer in accepted:
            with self.subTest(case=label):
                refs = sys.getrefcount(answer)
                handle, temporary = hooks.type_arg(cls)
                self.assertIs(temporary, answer)
                self.assertEqual(handle, hooks.fixed_handle(answer))
                self.assertEqual(probe.describe(handle), "Type:System.String")
                del temporary
                self.assertEqual(sys.getrefcount(answer), refs)

    def test_classes_that_cannot_stand_for_a_type(self):
        stored = managed_type()
        cases = (
            ("asserts False", castable_class("E", lambda: stored, assert_result=False), False),
            ("asserttp raises", castable_class("F", lambda: stored, assert_raises=True), False),
            ("_type_of raises", castable_class("G", failing_type_of, marker=True), True),
            ("no marker", castable_class("H", lambda: stored), False),
            ("plain class", int, False),
            ("the companion class", vestrel.Type, False),
        )
        for label, cls, type_of_called in cases:
            with self.subTest(case=label):
                del Counted.calls[:]
                self.assert_refused(cls, "type")
                self.assertEqual((cls.__name__, "_type_of") in Counted.calls, type_of_called)

    def test_an_interruption_in_the_classs_methods_is_no_refusal(self):
        # what stops the class's own methods (Ctrl-C, a MemoryError) is raised as itself,
        # where their ordinary failures mean that the class stands for no type
        stored = managed_type()

        def raising(error):
            def fail():
                raise error
            return fail

        for label, error in (("KeyboardInterrupt", KeyboardInterrupt()), ("MemoryError", MemoryError("out")),
                             ("SystemExit", SystemExit(3))):
            for where, cls in (("asserttp", castable_class("J", lambda: stored, assert_raises=error)),
                               ("_type_of", castable_class("K", raising(error), marker=True))):
                with self.subTest(label, raised_in=where):
                    got, left = hooks.type_arg_failure(cls)
                    self.assertIs(got, error)
                    self.assertIsNone(left)

    def test_a_type_of_answer_that_is_no_type_is_left_to_the_caller(self):
        answer = 12345.5
        cls = castable_class("I", lambda: answer, marker=True)
        refs = sys.getrefcount(answer)
        self.assert_refused(cls, "float", temporary=answer)
        self.assertEqual(sys.getrefcount(answer), refs)

    def test_managed_objects_are_tested_by_the_managed_side(self):
        type_object = hooks.tran_to_py("Object", probe.type_handle(IDISPOSABLE_TYPE))
        type_wrapper = wrapped(probe.type_handle(STRING_TYPE))
        for obj in (type_object, type_wrapper):
            with self.subTest(argument=type(obj).__name__):
                self.assertEqual(hooks.type_arg(obj), (hooks.fixed_handle(obj), None))
        self.assert_refused(wrapped(probe.token(1)), IDISPOSABLE)
        self.assert_refused(hooks.tran_to_py("Object", probe.token(2)), "zorvik.vestrel.Object")

    def test_other_objects_are_refused(self):
        instance = castable_class("J", lambda: managed_type(), marker=True)()
        for obj, name in ((1, "int"), ("System.String", "str"), (instance, "J")):
            with self.subTest(argument=name):
                self.assert_refused(obj, name)

    def test_without_the_companion_nothing_converts(self):
        a_type = managed_type()
        for obj in (None, a_type, TYPES["iter"]):
            with self.subTest(argument=repr(obj)):
                with vestrel_unavailable():
                    with self.assertRaises(ImportError):
                        hooks.type_arg(obj)


TYPE_REFUSED_CHILD = r'''
import ctypes, json
import support
import zorvik.orbyte
import _orbyte_testing as hooks
hooks.join_runtime()
types = hooks.fixed_setup()
probe = support.Probe()
type_handle = probe.function("NewFixedTypeHandle", ctypes.c_void_p, ctypes.c_int)

def outcome(call):
    try:
        result = call()
    except BaseException as e:
        return {"type": type(e).__name__, "text": str(e)}
    return {"type": None, "handle_is_none": result[0] is None}

report = {
    "managed_type_object": outcome(lambda: hooks.type_arg(hooks.fixed_result("iter", 0, type_handle(2)))),
    "none": outcome(lambda: hooks.type_arg(None)),
    "companion": outcome(lambda: hooks.type_arg(hooks.tran_to_py("Type", type_handle(2)))),
    "wrapper_class": outcome(lambda: hooks.type_arg(types["iter"])),
    "int": outcome(lambda: hooks.type_arg(1)),
}
print(json.dumps(report))
'''


class FailedTypeBindingTests(unittest.TestCase):
    def test_refused_type_test_fails_only_the_managed_object_step(self):
        env = {
            "ORBYTE_STANDIN_REFUSE": "%s:btp_IsAssignable=3" % TYPE_SHIM,
            "PYTHONPATH": os.path.dirname(os.path.abspath(__file__)) + os.pathsep + os.environ.get("PYTHONPATH", ""),
        }
        report = support.run_child_json(self, TYPE_REFUSED_CHILD, env)
        message = MISSING % (TYPE_SHIM, "btp_IsAssignable", 3)
        self.assertEqual(report["managed_type_object"], {"type": "TypeError", "text": message})
        self.assertEqual(report["int"], {"type": "TypeError", "text": "can't build Type value from 'int'"})
        self.assertEqual(report["none"], {"type": None, "handle_is_none": True})
        self.assertEqual(report["companion"], {"type": None, "handle_is_none": False})
        self.assertEqual(report["wrapper_class"], {"type": None, "handle_is_none": False})


if __name__ == "__main__":
    unittest.main()
