"""The wrapper base types: handle lifetime, string form, hash and equality through
the managed object service, handle extraction, wrapping, release, classification
of System.Object values, and the forwarding of Python subclasses of the
derivable interface types.

The wrapper types used here are test-only types of `_orbyte_testing` built on the
runtime's own base slots: SealRef (a reference type), SealValue (a value type),
DerivlBase and DerivlChild (derivable interface types, DerivlChild deriving from
DerivlBase). Managed objects come from the test probe.
"""
import ctypes
import datetime
import decimal
import gc
import sys
import unittest
import uuid
import weakref

import support

orbyte = None
hooks = None
probe = None
TYPES = {}
SealRef = SealValue = DerivlBase = DerivlChild = None

NOT_BOUND = "the method cannot be invoked on an object that is not bound to the clr object"

# Two handle values the managed side never handed out: any managed call on them
# fails, so a comparison that succeeds on them made no managed call.
FAKE_HANDLES = (0x10, 0x20)


def setUpModule():
    global orbyte, hooks, probe, TYPES, SealRef, SealValue, DerivlBase, DerivlChild
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    hooks = _orbyte_testing
    hooks.join_runtime()
    TYPES = hooks.objects_setup(orbyte.__file__)
    SealRef, SealValue = TYPES["SealRef"], TYPES["SealValue"]
    DerivlBase, DerivlChild = TYPES["DerivlBase"], TYPES["DerivlChild"]
    probe = Probe()


class Probe(object):
    """The probe members these tests use."""

    def __init__(self):
        base = support.Probe()
        self.live = base.live_handles
        self.double_releases = base.double_releases
        self._new_item = base.function("NewItem", ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self._new_point = base.function("NewPoint", ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self.key = base.function("HandleKey", ctypes.c_int, ctypes.c_void_p)
        self.equals_calls = base.function("ItemEqualsCalls", ctypes.c_int)

    THROW_ON_TO_STRING, THROW_ON_HASH, THROW_ON_EQUALS = 1, 2, 4

    def item(self, key, hash_code=0, flags=0):
        """A fresh handle to a managed object of the given key, hash code and failures."""
        return self._new_item(key, hash_code, flags)

    def point(self, x, y, hash_code=0):
        """A fresh handle to a boxed managed structure."""
        return self._new_point(x, y, hash_code)


class WrapperCase(support.HandleAccounting):
    """Handle accounting, and wrappers of the probe's objects."""

    def ref(self, key=1, hash_code=0, flags=0):
        return hooks.seal_wrap(probe.item(key, hash_code, flags), SealRef)

    def value(self, x=1, y=2, hash_code=0):
        return hooks.seal_wrap(probe.point(x, y, hash_code), SealValue)

    def derivable(self, key=1, hash_code=0, flags=0, type_=None):
        return hooks.derivl_wrap(probe.item(key, hash_code, flags), type_ or DerivlBase)

    def fake(self, handle, type_):
        obj = hooks.seal_wrap(handle, type_)
        self.addCleanup(hooks.seal_detach, obj)
        return obj


# --------------------------------------------------------------------- lifetime


class LifetimeTests(WrapperCase):
    def test_null_handle_wraps_to_none_for_every_wrap_function(self):
        self.assertIsNone(hooks.seal_wrap(None, SealRef))
        self.assertIsNone(hooks.seal_wrap(None, SealValue))
        self.assertIsNone(hooks.derivl_wrap(None, DerivlBase))
        for which, type_ in (("twin", DerivlBase), ("twin_extern", DerivlBase), ("twin_extern", SealRef),
                             ("icnpt", SealRef)):
            with self.subTest(which=which, type=type_.__name__):
                self.assertIsNone(hooks.wrap_variant(which, 0, None, type_))

    def test_sealed_wrappers_own_their_handle_until_they_die(self):
        for type_, new_handle, flag in ((SealRef, lambda: probe.item(7), 0),
                                        (SealValue, lambda: probe.point(1, 2), 1)):
            with self.subTest(type=type_.__name__):
                handle = new_handle()
                obj = hooks.seal_wrap(handle, type_)
                self.assertIs(type(obj), type_)
                self.assertEqual(hooks.seal_record(obj), (handle, flag))
                self.assertEqual(probe.live(), self.live_at_start + 1)
                del obj
                self.assertEqual(probe.live(), self.live_at_start)

    def test_many_wrappers_release_each_handle_once(self):
        objects = [self.ref(i) for i in range(50)] + [self.value(i, i) for i in range(50)]
        self.assertEqual(probe.live(), self.live_at_start + 100)
        del objects

    def test_wrappers_made_after_others_died_are_whole_objects_of_their_own_type(self):
        # the memory of a dropped wrapper serves the next one made, whatever its type:
        # class results, subclass results and value types in turn
        u = orbyte.utilities
        for _ in range(3):
            made = []
            for i in range(40):
                made.append((orbyte.FileFormat.WAVEFRONT_OBJ, orbyte.FileFormat.PLY, u.Vector3(float(i), 2.0, 3.0)))
            self.assertEqual(probe.live(), self.live_at_start + 120)
            for i, (obj, ply, vector) in enumerate(made):
                self.assertIs(type(obj), orbyte.FileFormat)
                self.assertIs(type(ply), orbyte.formats.PlyFormat)
                self.assertIs(type(vector), u.Vector3)
                self.assertEqual((obj.extension, ply.extension), (".obj", ".ply"))
                self.assertEqual((vector.x, vector.y), (float(i), 2.0))
                # the value-type slots read the handle as a boxed value
                self.assertEqual(vector, u.Vector3(float(i), 2.0, 3.0))
                self.assertEqual(hash(vector), hash(u.Vector3(float(i), 2.0, 3.0)))
            del made, obj, ply, vector
            self.assertEqual(probe.live(), self.live_at_start)

    def test_a_release_that_fails_goes_to_the_unraisable_hook(self):
        # no error is pending when a wrapper dies here: the release's own error is all there is
        refuse = support.Probe().function("SetReleaseRefused", None, ctypes.c_int)
        for type_, make in ((SealRef, self.ref), (SealValue, self.value)):
            with self.subTest(type=type_.__name__):
                obj = make()
                refuse(1)
                try:
                    with support.UnraisableCatcher() as catcher:
                        del obj
                finally:
                    refuse(0)  # and the refused release is carried out
                catcher.assertCaught(self, type_, "the release of a handle was refused on request")
                self.assertEqual(probe.live(), self.live_at_start)

    def test_failed_creation_releases_the_handle_at_once(self):
        for type_ in (SealRef, SealValue):
            with self.subTest(type=type_.__name__):
                hooks.fail_next_new()
                with self.assertRaisesRegex(MemoryError, "creation failure requested"):
                    hooks.seal_wrap(probe.item(1), type_)
                self.assertEqual(probe.live(), self.live_at_start)

    def test_wrapping_into_an_own_registered_type_gives_that_type(self):
        # the generated converters' path, which trusts the type without the registry
        self.assertIsNone(hooks.own_seal_wrap(None, SealRef))
        for type_, new_handle, flag in ((SealRef, lambda: probe.item(7), 0),
                                        (SealValue, lambda: probe.point(1, 2), 1)):
            with self.subTest(type=type_.__name__):
                handle = new_handle()
                obj = hooks.own_seal_wrap(handle, type_)
                self.assertIs(type(obj), type_)
                self.assertEqual(hooks.seal_record(obj), (handle, flag))
                self.assertEqual(probe.live(), self.live_at_start + 1)
                del obj
                self.assertEqual(probe.live(), self.live_at_start)

    def test_failed_creation_of_an_own_registered_type_releases_the_handle_at_once(self):
        for type_, new_handle in ((SealRef, lambda: probe.item(1)), (SealValue, lambda: probe.point(1, 2))):
            with self.subTest(type=type_.__name__):
                hooks.fail_next_new()
                with self.assertRaisesRegex(MemoryError, "creation failure requested"):
                    hooks.own_seal_wrap(new_handle(), type_)
                self.assertEqual(probe.live(), self.live_at_start)

    def test_a_type_without_the_wrapper_record_is_refused_and_the_handle_released(self):
        class Marked(object):
            _zrvsc2p_handle = Ellipsis
            _zorvik_clr_host = None

        for type_ in (int, Marked, DerivlBase):
            with self.subTest(type=type_.__name__):
                with self.assertRaisesRegex(TypeError, "is not a wrapper type of managed objects"):
                    hooks.seal_wrap(probe.item(1), type_)
                self.assertEqual(probe.live(), self.live_at_start)

    def test_companion_objects_take_handles_like_wrappers(self):
        from zorvik import vestrel

        for type_ in (vestrel.Type, vestrel.Object, vestrel.Enum):
            with self.subTest(type=type_.__name__):
                handle = probe.item(3)
                obj = hooks.seal_wrap(handle, type_)
                self.assertIs(type(obj), type_)
                self.assertEqual(hooks.extract(obj, "gen"), (0, handle))
                del obj
                self.assertEqual(probe.live(), self.live_at_start)

    def test_no_available_constructor(self):
        for type_ in (SealRef, SealValue):
            with self.subTest(type=type_.__name__):
                with self.assertRaises(TypeError) as caught:
                    type_()
                self.assertEqual(str(caught.exception), "type has no available constructor")

    def test_bound_derivable_instance_releases_its_handle_once(self):
        obj = self.derivable(4)
        self.assertEqual(probe.live(), self.live_at_start + 1)
        watcher = weakref.ref(obj)
        del obj
        self.assertIsNone(watcher())
        self.assertEqual(probe.live(), self.live_at_start)

    def test_derivable_instance_in_a_reference_cycle_is_collected(self):
        obj = self.derivable(5)
        obj.me = obj
        watcher = weakref.ref(obj)
        del obj
        gc.collect()
        self.assertIsNone(watcher())
        self.assertEqual(probe.live(), self.live_at_start)

    def test_failed_derivable_wrap_releases_the_handle_once(self):
        class RefusesCreation(DerivlBase):
            def __new__(cls, *args, **kwargs):
                raise RuntimeError("no instance")

        class RefusesAttributes(DerivlBase):
            def __setattr__(self, name, value):
                raise AttributeError("read-only " + name)

        for type_, error in ((RefusesCreation, RuntimeError), (RefusesAttributes, AttributeError)):
            with self.subTest(type=type_.__name__):
                with self.assertRaises(error):
                    hooks.derivl_wrap(probe.item(1), type_)
                gc.collect()
                self.assertEqual(probe.live(), self.live_at_start)

    def test_twin_wraps_by_kind(self):
        marker = object()
        refcount = sys.getrefcount(marker)
        for which, type_ in (("twin", DerivlBase), ("twin_extern", SealRef), ("icnpt", SealRef)):
            with self.subTest(which=which):
                # kind 2: the Python object a managed proxy stands for, as a new reference
                self.assertIs(hooks.wrap_variant(which, 2, marker, type_), marker)
                # kind 6: an owned reference, passed on as it came
                self.assertIs(hooks.wrap_variant(which, 6, marker, type_), marker)
                self.assertEqual(sys.getrefcount(marker), refcount)
                with self.assertRaisesRegex(SystemError, r"unknown variant kind \(3\)"):
                    hooks.wrap_variant(which, 3, marker, type_)

        handle = probe.item(9)
        bound = hooks.wrap_variant("twin", 0, handle, DerivlBase)
        self.assertIs(type(bound), DerivlBase)
        self.assertEqual(hooks.extract(bound, "attr"), (0, handle))
        sealed = hooks.wrap_variant("icnpt", 0, probe.item(9), SealRef)
        self.assertIs(type(sealed), SealRef)
        # the extern form picks the record by the kind of type: heap types are derivable
        self.assertIs(type(hooks.wrap_variant("twin_extern", 0, probe.item(9), DerivlChild)), DerivlChild)
        self.assertIs(type(hooks.wrap_variant("twin_extern", 0, probe.item(9), SealValue)), SealValue)

    def test_release_of_values_that_will_not_be_converted(self):
        handle = probe.item(1)
        hooks.free_twin_origin(0, handle)
        self.assertEqual(probe.live(), self.live_at_start)
        hooks.free_twin_origin(0, None)

        owned = object()
        refcount = sys.getrefcount(owned)
        hooks.free_twin_origin(6, owned)  # the hook gives the record its own reference first
        self.assertEqual(sys.getrefcount(owned), refcount)
        hooks.free_twin_origin(2, owned)  # borrowed: nothing to release
        self.assertEqual(sys.getrefcount(owned), refcount)

        hooks.free_handle(probe.item(2))
        hooks.free_handle(None)


# ------------------------------------------------------- string form, hash, equality


class StringFormTests(WrapperCase):
    def test_string_form_is_the_managed_text(self):
        for obj, text in ((self.ref(12), "ProbeItem#12"), (self.value(3, 4), "Point(3, 4)"),
                          (self.derivable(13), "ProbeItem#13")):
            with self.subTest(text=text):
                self.assertEqual(repr(obj), text)
                self.assertEqual(str(obj), text)

    def test_managed_failure_of_the_string_form_raises(self):
        for obj in (self.ref(5, flags=Probe.THROW_ON_TO_STRING), self.derivable(5, flags=Probe.THROW_ON_TO_STRING)):
            with self.subTest(type=type(obj).__name__):
                with self.assertRaisesRegex(RuntimeError, "ToString failed for item 5"):
                    repr(obj)

    def test_string_form_with_an_exception_pending_keeps_it(self):
        for obj in (self.ref(6), self.value(6, 7), self.derivable(6)):
            with self.subTest(type=type(obj).__name__):
                sys._clear_type_cache()  # a cold attribute cache must not lose the pending error
                text, pending = hooks.repr_with_pending(obj)
                self.assertEqual(text, repr(obj))
                self.assertIsInstance(pending, KeyError)
                self.assertEqual(pending.args, ("kept",))

    @unittest.skipIf(sys.version_info < (3, 8), "sys.unraisablehook is 3.8 and later")
    def test_failure_while_an_exception_is_pending_goes_to_the_unraisable_hook(self):
        reported = []
        old_hook = sys.unraisablehook
        sys.unraisablehook = reported.append
        try:
            text, pending = hooks.repr_with_pending(self.ref(8, flags=Probe.THROW_ON_TO_STRING))
        finally:
            sys.unraisablehook = old_hook
        self.assertIsNone(text)
        self.assertIsInstance(pending, KeyError)
        self.assertEqual(len(reported), 1)
        self.assertIn("ToString failed for item 8", str(reported[0].exc_value))
        self.assertEqual(reported[0].object, "FormatCallbackException")

    def test_get_type_and_assert_type(self):
        for obj in (self.ref(), self.value()):
            with self.subTest(type=type(obj).__name__):
                import zorvik.vestrel
                self.assertIs(type(obj.get_type()), zorvik.vestrel.Type)
                self.assertIs(type(obj)._zrvsc2p_asserttp(), True)
                self.assertIs(obj._zrvsc2p_asserttp(), True)


class HashTests(WrapperCase):
    CASES = ((5, 5), (0, 0), (-1, -2), (-2, -2), (2 ** 31 - 1, 2 ** 31 - 1), (-2 ** 31, -2 ** 31))

    def test_hash_is_the_managed_hash_code_with_minus_one_remapped(self):
        for code, expected in self.CASES:
            for make in (lambda c: self.ref(1, c), lambda c: self.value(1, 1, c), lambda c: self.derivable(1, c)):
                obj = make(code)
                with self.subTest(code=code, type=type(obj).__name__):
                    self.assertEqual(hash(obj), expected)

    def test_managed_failure_of_the_hash_raises(self):
        for obj in (self.ref(2, flags=Probe.THROW_ON_HASH), self.derivable(2, flags=Probe.THROW_ON_HASH)):
            with self.subTest(type=type(obj).__name__):
                with self.assertRaisesRegex(RuntimeError, "GetHashCode failed for item 2"):
                    hash(obj)


class EqualityTests(WrapperCase):
    def test_same_object_is_equal_without_a_managed_call(self):
        for type_ in (SealRef, SealValue):
            with self.subTest(type=type_.__name__):
                first, second = self.fake(FAKE_HANDLES[0], type_), self.fake(FAKE_HANDLES[1], type_)
                self.assertIs(first == first, True)
                self.assertIs(first != first, False)
                # a comparison that does reach the managed side fails on these handles
                with self.assertRaisesRegex(RuntimeError, "not live"):
                    first == second
        bound = self.derivable(3)
        calls = probe.equals_calls()
        self.assertIs(bound == bound, True)
        self.assertIs(bound != bound, False)
        self.assertEqual(probe.equals_calls(), calls)

    def test_equality_is_the_managed_equality(self):
        pairs = (
            (self.ref(1), self.ref(1), True),
            (self.ref(1), self.ref(2), False),
            (self.value(1, 2), self.value(1, 2), True),
            (self.value(1, 2), self.value(2, 1), False),
            (self.derivable(4), self.derivable(4), True),
            (self.derivable(4), self.ref(4), True),
            (self.ref(4), self.derivable(5), False),
        )
        for left, right, equal in pairs:
            with self.subTest(left=repr(left), right=repr(right)):
                self.assertIs(left == right, equal)
                self.assertIs(left != right, not equal)

    def test_plain_objects_are_not_comparable_and_none_is_a_null_reference(self):
        for obj in (self.ref(), self.value(), self.derivable()):
            with self.subTest(type=type(obj).__name__):
                self.assertIs(obj.__eq__(object()), NotImplemented)
                self.assertIs(obj.__ne__("text"), NotImplemented)
                self.assertIs(obj == object(), False)
                # None reaches the managed Equals as null instead of falling back
                self.assertIs(obj.__eq__(None), False)
                self.assertIs(obj.__ne__(None), True)

    def test_ordering_is_not_supported(self):
        left, right = self.ref(1), self.ref(2)
        for name in ("__lt__", "__le__", "__gt__", "__ge__"):
            with self.subTest(operator=name):
                self.assertIs(getattr(left, name)(right), NotImplemented)
        with self.assertRaises(TypeError):
            left < right
        with self.assertRaises(TypeError):
            self.value() >= self.value()

    def test_managed_failure_of_equality_raises(self):
        left = self.ref(1, flags=Probe.THROW_ON_EQUALS)
        with self.assertRaisesRegex(RuntimeError, "Equals failed for item 1"):
            left == self.ref(1)


class UnboundDerivableTests(WrapperCase):
    def test_unbound_instance_refuses_string_form_hash_and_equality(self):
        obj = hooks.blank(DerivlBase)
        for operation in (repr, hash, lambda o: o == o, lambda o: o != 1):
            with self.subTest(operation=operation):
                with self.assertRaises(NotImplementedError) as caught:
                    operation(obj)
                self.assertEqual(str(caught.exception), NOT_BOUND)

    def test_interface_type_cannot_be_instantiated_and_its_dict_is_read_only(self):
        with self.assertRaises(TypeError) as caught:
            DerivlBase()
        self.assertEqual(str(caught.exception),
                         "Can't directly instantiate the '_orbyte_testing.DerivlBase' abstract class. "
                         "'_orbyte_testing.DerivlBase' must be subclassed.")
        obj = self.derivable()
        with self.assertRaisesRegex(AttributeError, "the __dict__ attribute is read-only"):
            obj.__dict__ = {}


# ------------------------------------------------------------------- extraction


class HandleExtractionTests(WrapperCase):
    VARIANTS = ("ref", "gen_not_null", "gen", "attr")

    def test_plain_python_objects_carrying_markers_are_not_read_as_records(self):
        class HandleEllipsis(object):
            _zrvsc2p_handle = Ellipsis

        class HostNone(object):
            _zorvik_clr_host = None

        class HostEllipsis(object):
            _zorvik_clr_host = Ellipsis

        class BothMarkers(object):
            _zrvsc2p_handle = Ellipsis
            _zorvik_clr_host = None

        class LargeSlots(object):
            __slots__ = ("a", "b", "c", "d")
            _zrvsc2p_handle = Ellipsis
            _zorvik_clr_host = None

        class OtherAttribute(object):
            _zrvsc2p_handle = 12345

        cases = [HandleEllipsis(), HostNone(), HostEllipsis(), BothMarkers(), LargeSlots(), OtherAttribute(),
                 object(), 5, "text", [1], hooks.blank(DerivlBase)]
        for obj in cases:
            for variant in self.VARIANTS:
                with self.subTest(object=type(obj).__name__, variant=variant):
                    self.assertIsNone(hooks.extract(obj, variant))

    def test_none(self):
        self.assertEqual(hooks.extract(None, "gen"), (0, None))
        for variant in ("ref", "gen_not_null", "attr"):
            with self.subTest(variant=variant):
                self.assertIsNone(hooks.extract(None, variant))

    def test_handles_of_wrappers(self):
        ref, value, bound = self.ref(), self.value(), self.derivable()
        ref_handle = hooks.seal_record(ref)[0]
        value_handle = hooks.seal_record(value)[0]
        bound_handle = hooks.extract(bound, "attr")[1]
        expected = {
            (SealRef, "ref"): (0, ref_handle), (SealRef, "gen_not_null"): (0, ref_handle),
            (SealRef, "gen"): (0, ref_handle), (SealRef, "attr"): None,
            (SealValue, "ref"): None, (SealValue, "gen_not_null"): (1, value_handle),
            (SealValue, "gen"): (1, value_handle), (SealValue, "attr"): None,
            (DerivlBase, "ref"): (0, bound_handle), (DerivlBase, "gen_not_null"): (0, bound_handle),
            (DerivlBase, "gen"): (0, bound_handle), (DerivlBase, "attr"): (0, bound_handle),
        }
        self.assertIsNotNone(bound_handle)
        for obj in (ref, value, bound):
            for variant in self.VARIANTS:
                with self.subTest(type=type(obj).__name__, variant=variant):
                    self.assertEqual(hooks.extract(obj, variant), expected[type(obj), variant])

    def test_wrapper_whose_constructor_has_not_run_yields_a_null_handle(self):
        from zorvik import vestrel

        self.assertEqual(hooks.extract(hooks.blank(SealRef), "gen"), (0, None))
        self.assertEqual(hooks.extract(hooks.blank(SealRef), "ref"), (0, None))
        self.assertEqual(hooks.extract(hooks.blank(SealValue), "gen"), (1, None))
        self.assertIsNone(hooks.extract(hooks.blank(SealValue), "ref"))
        self.assertEqual(hooks.extract(vestrel.Object(), "gen"), (0, None))

        class CompanionSubclass(vestrel.Object):
            pass

        # the record is there, but the marker is looked up in the type's own dictionary
        self.assertIsNone(hooks.extract(CompanionSubclass(), "gen"))

    def test_safe_target_handle_as_class_attribute(self):
        handle = probe.item(5)
        safe = hooks.safe_target_handle(handle)

        class Holder(object):
            _zrvsc2p_handle = safe

        self.assertEqual(hooks.extract(Holder(), "attr"), (0, handle))
        self.assertEqual(hooks.extract(Holder(), "ref"), (0, handle))
        del Holder, safe

    def test_a_safe_target_handle_that_dies_with_the_lookup_is_not_lent(self):
        class MakesOneEachTime(object):
            @property
            def _zrvsc2p_handle(self):
                return hooks.safe_target_handle(probe.item(6))

        for variant in self.VARIANTS:
            with self.subTest(variant=variant):
                self.assertIsNone(hooks.extract(MakesOneEachTime(), variant))

    def test_failing_attribute_lookup_is_cleared(self):
        class Raises(object):
            def __getattr__(self, name):
                raise ValueError(name)

        for variant in self.VARIANTS:
            with self.subTest(variant=variant):
                self.assertIsNone(hooks.extract(Raises(), variant))


class TypeMarkerTests(unittest.TestCase):
    def test_markers_are_read_from_the_type_s_own_dictionary(self):
        class HostNone(object):
            _zorvik_clr_host = None

        class HostEllipsis(object):
            _zorvik_clr_host = Ellipsis

        class Inherits(HostNone):
            pass

        class Other(object):
            _zorvik_clr_host = 0

        cases = ((hooks.blank(SealRef), (True, 0)), (hooks.blank(SealValue), (False, 1)),
                 (HostNone(), (True, 0)), (HostEllipsis(), (False, 1)), (Inherits(), (False, None)),
                 (Other(), (False, None)), (object(), (False, None)), (5, (False, None)))
        for obj, expected in cases:
            with self.subTest(object=type(obj).__name__):
                self.assertEqual(hooks.markers(obj), expected)

    def test_marker_setters(self):
        for which, name, value, result in (("obj", "_zorvik_clr_host", None, 1),
                                           ("stc", "_zorvik_clr_host", Ellipsis, 1),
                                           ("fnlt", "_zrvsc2p_handle", Ellipsis, 0)):
            with self.subTest(marker=which):
                fresh = type("Fresh", (object,), {})
                self.assertEqual(hooks.set_marker(fresh, which), result)
                self.assertIs(fresh.__dict__[name], value)

    def test_registration_refuses_types_too_small_for_the_record(self):
        with self.assertRaisesRegex(SystemError, "too small for a managed object wrapper"):
            hooks.register_sealed(int)


# --------------------------------------------------------------- classification


class ClassificationTests(WrapperCase):
    def test_kinds_of_python_values(self):
        class Text(str):
            pass

        class Raw(bytes):
            pass

        class Buffer(bytearray):
            pass

        class Real(float):
            pass

        class Moment(datetime.datetime):
            pass

        cases = (
            (True, 4), (False, 4), (1, 5), (-2 ** 70, 5), (1.0, 6), (Real(2.5), 6),
            (decimal.Decimal("1"), 7), (decimal.Decimal("1").as_tuple(), 8),
            (datetime.datetime(2024, 1, 2, 3, 4), 9), (Moment(2024, 1, 2), 9), (datetime.date(2024, 1, 2), 10),
            (datetime.time(1, 2), 11), (datetime.timedelta(3), 12), (uuid.UUID(int=7), 13),
            ("", 2), (Text("t"), 2), (b"", 3), (Raw(b"r"), 3), (bytearray(), 3), (Buffer(b"b"), 3),
            (memoryview(b""), 3), ([], 14), ((), 15),
        )
        for obj, kind in cases:
            with self.subTest(value=repr(obj)):
                classified_kind, value = hooks.classify(obj)
                self.assertEqual(classified_kind, kind)
                self.assertIs(value, obj)

    def test_none_and_wrappers(self):
        self.assertEqual(hooks.classify(None), (0, None))
        ref, value, bound = self.ref(), self.value(), self.derivable()
        self.assertEqual(hooks.classify(ref), (0, hooks.seal_record(ref)[0]))
        self.assertEqual(hooks.classify(value), (1, hooks.seal_record(value)[0]))
        self.assertEqual(hooks.classify(bound), (0, hooks.extract(bound, "attr")[1]))

    def test_unknown_values(self):
        class Items(list):
            pass

        Pair = __import__("collections").namedtuple("Pair", "a b")
        for obj in (set(), {}, object(), Items(), Pair(1, 2), hooks.blank(DerivlBase), 1j):
            with self.subTest(value=type(obj).__name__):
                with self.assertRaises(TypeError) as caught:
                    hooks.classify(obj)
                self.assertEqual(str(caught.exception), "unknown variant type")

    def test_object_tests(self):
        class OnlyGetItem(object):
            def __getitem__(self, index):
                raise IndexError(index)

        class Sized(object):
            def __len__(self):
                return 0

        cases = (([], (True, True)), ({}, (True, True)), ("s", (True, True)), (5, (False, False)),
                 (iter([]), (False, True)), (OnlyGetItem(), (False, True)), (Sized(), (True, False)))
        for obj, expected in cases:
            with self.subTest(value=type(obj).__name__):
                self.assertEqual(hooks.object_tests(obj), expected)


# ------------------------------------------------------------- derivable forwarding


class Mixin(object):
    def __init__(self, *args, **kwargs):
        self.init_args = (args, kwargs)

    def __repr__(self):
        return "mixin text"

    def __hash__(self):
        return -1

    def __lt__(self, other):
        return ("lt", other)

    def __eq__(self, other):
        return ("eq", other)


class DerivableForwardingTests(WrapperCase):
    def test_subclass_without_mixin_behaves_as_object(self):
        class Plain(DerivlBase):
            pass

        obj = Plain()
        self.assertEqual(repr(obj), object.__repr__(obj))
        self.assertEqual(hash(obj), object.__hash__(obj))
        self.assertIs(obj == obj, True)
        self.assertIs(obj == Plain(), False)
        with self.assertRaises(TypeError):
            obj < obj

    def test_mixin_members_are_reached(self):
        class WithMixin(DerivlBase, Mixin):
            pass

        obj = WithMixin(1, b=2)
        self.assertEqual(obj.init_args, ((1,), {"b": 2}))
        self.assertEqual(repr(obj), "mixin text")
        # the mixin answers -1, which a hash slot may not return without an error
        self.assertEqual(hash(obj), -2)
        self.assertEqual(obj < 3, ("lt", 3))
        self.assertEqual(obj == 4, ("eq", 4))
        with self.assertRaises(TypeError):
            obj >= 4

    def test_unhashable_mixin_makes_the_subclass_unhashable(self):
        class EqualityOnly(object):
            def __eq__(self, other):
                return True

        class Unhashable(DerivlBase, EqualityOnly):
            pass

        with self.assertRaisesRegex(TypeError, "unhashable"):
            hash(Unhashable())

    def test_bound_subclass_instance_forwards_instead_of_asking_the_managed_side(self):
        class WithMixin(DerivlBase, Mixin):
            pass

        obj = hooks.derivl_wrap(probe.item(3), WithMixin)
        self.assertIsNotNone(hooks.extract(obj, "attr"))
        self.assertEqual(repr(obj), "mixin text")
        del obj

    def test_forwarding_errors_propagate(self):
        class Failing(object):
            def __repr__(self):
                raise ValueError("repr failed")

            def __hash__(self):
                return "not a number"

        class Sub(DerivlBase, Failing):
            pass

        with self.assertRaisesRegex(ValueError, "repr failed"):
            repr(Sub())
        with self.assertRaises(TypeError):
            hash(Sub())

    def test_start_class_of_the_forwarding(self):
        class Other(object):
            pass

        class Between(DerivlBase):
            pass

        def instance(*bases):
            return type("Sub", bases, {})()

        cases = (
            ("own type", DerivlBase, lambda: hooks.blank(DerivlBase), DerivlBase),
            ("directly before object", DerivlBase, lambda: instance(DerivlBase), DerivlBase),
            ("with a mixin", DerivlBase, lambda: instance(DerivlBase, Other), DerivlBase),
            ("mixin first", DerivlBase, lambda: instance(Other, DerivlBase), DerivlBase),
            ("child, chain repeated", DerivlChild, lambda: instance(DerivlChild), DerivlBase),
            ("child with a mixin", DerivlChild, lambda: instance(DerivlChild, Other), DerivlBase),
            ("child, mixin first", DerivlChild, lambda: instance(Other, DerivlChild), DerivlBase),
            ("child, chain interrupted", DerivlChild, lambda: instance(DerivlChild, Between), DerivlChild),
        )
        for name, type_, make, start in cases:
            with self.subTest(case=name):
                proxy = hooks.rightmost_super(type_, make())
                self.assertIs(proxy.__thisclass__, start)


if __name__ == "__main__":
    unittest.main()
