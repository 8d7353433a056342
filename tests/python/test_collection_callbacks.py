"""The iterator, collection, list, sequence and type callbacks, driven from the
managed side: the test probe calls each slot of the registered static tables with
the Python objects given here, as the interop assembly does, and reports the
status code the slot answered (also when the slot left a Python error, which then
surfaces here as the raised exception).
"""
import ctypes
import enum
import gc
import io
import sys
import threading
import types
import unittest

import support
from support import take

ITER, UCOL, OLIST, OSEQ, TPFUNCS = 3, 4, 5, 6, 8
LIST_LENGTH, REMOVE_AT, CLEAR, SEQUENCE_LENGTH, GET_ENUMERATOR, OBJECT_LENGTH, UNICODE_UNITS = range(7)
GET_ITEM, SET_ITEM, ADD, INSERT, REMOVE, CONTAINS, INDEX_OF = range(7)
SEQ_GET_ITEM, SEQ_CONTAINS, SEQ_INDEX_OF = range(3)
UNSET = -12345

FIXTURE = "_orbyte_callbacks_fixture"

hooks = None
drive = None
TYPES = {}


def setUpModule():
    global hooks, drive, TYPES
    import zorvik.orbyte as orbyte
    import _orbyte_testing

    hooks = _orbyte_testing
    hooks.join_runtime()
    TYPES = hooks.objects_setup(orbyte.__file__)
    drive = Driver()
    sys.modules[FIXTURE] = make_fixture_module()


def tearDownModule():
    sys.modules.pop(FIXTURE, None)


class Driver(object):
    """The probe's callback drivers; each call returns (result..., pending exception or None)."""

    def __init__(self):
        probe = support.Probe()
        self.live = probe.live_handles
        self.double_releases = probe.double_releases
        i, p, o, s = ctypes.c_int, ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p
        ip = ctypes.POINTER(ctypes.c_int)
        pp = ctypes.POINTER(ctypes.c_void_p)
        f = probe.function
        self._new_item = f("NewItem", p, i, i, i)
        self.key = f("HandleKey", i, p)
        self._object = f("CallObjectSlot", i, i, i, o, ip)
        self._index = f("CallIndexSlot", i, i, i, o, i, ip)
        self._value = f("CallValueSlot", i, i, i, o, o, ip)
        self._index_value = f("CallIndexValueSlot", i, i, i, o, i, o, ip)
        self._get_item = f("CallGetItem", i, i, i, o, i, ip, ip, pp)
        self._iter_next = f("CallIterNext", i, o, ip, ip, pp, pp)
        self._enumerator = f("CallGetEnumerator", p, i, i, o)
        self._units = f("CallUnicodeUnits", i, i, i, o, ip, ip, ctypes.POINTER(ctypes.c_uint16), i, pp, pp)
        self._extra_bind = f("CallTypeExtraBind", p, i, i, pp)
        self._extra_tie = f("CallTypeExtraTie", p, s, s, s, i, pp)
        self._from_object = f("CallFromObject", p, s, s, i, p)
        self._from_enum = f("CallFromEnum", p, s, s, o)

    def item(self, key):
        return self._new_item(key, key, 0)

    @staticmethod
    def _run(function, *args):
        try:
            function(*args)
        except Exception as error:  # the Python error the slot left pending
            return error
        return None

    def status(self, table, slot, obj, *rest):
        """(status, error) of an (object), (object, index), (object, value) or (object, index, value) slot."""
        status = ctypes.c_int(UNSET)
        if not rest:
            error = self._run(self._object, table, slot, obj, ctypes.byref(status))
        elif len(rest) == 2:
            error = self._run(self._index_value, table, slot, obj, rest[0], rest[1], ctypes.byref(status))
        elif isinstance(rest[0], int) and not isinstance(rest[0], bool) and table == UCOL:
            error = self._run(self._index, table, slot, obj, rest[0], ctypes.byref(status))
        else:
            error = self._run(self._value, table, slot, obj, rest[0], ctypes.byref(status))
        return status.value, error

    def get_item(self, table, slot, obj, index):
        """(status, kind, value, error); value is an address or a handle."""
        status, kind, value = ctypes.c_int(UNSET), ctypes.c_int(UNSET), ctypes.c_void_p()
        error = self._run(self._get_item, table, slot, obj, index, ctypes.byref(status), ctypes.byref(kind),
                          ctypes.byref(value))
        return status.value, kind.value, value.value, error

    def iter_next(self, iterator):
        status, kind, value, item = ctypes.c_int(UNSET), ctypes.c_int(UNSET), ctypes.c_void_p(), ctypes.c_void_p()
        error = self._run(self._iter_next, iterator, ctypes.byref(status), ctypes.byref(kind), ctypes.byref(value),
                          ctypes.byref(item))
        return status.value, kind.value, value.value, item.value, error

    def enumerator(self, obj):
        address, error = None, None
        try:
            address = self._enumerator(UCOL, GET_ENUMERATOR, obj)
        except Exception as caught:
            error = caught
        return take(address), error

    def units(self, text, capacity=16):
        """(status, count, units, holder, units address, error)."""
        status, count = ctypes.c_int(UNSET), ctypes.c_int(UNSET)
        buffer = (ctypes.c_uint16 * capacity)()
        holder, address = ctypes.c_void_p(), ctypes.c_void_p()
        error = self._run(self._units, UCOL, UNICODE_UNITS, text, ctypes.byref(status), ctypes.byref(count), buffer,
                          capacity, ctypes.byref(holder), ctypes.byref(address))
        units = list(buffer[:max(count.value, 0)]) if status.value == 1 else None
        return status.value, count.value, units, take(holder.value), address.value, error

    def _extra(self, function, *args):
        out = ctypes.c_void_p()
        handle, error = None, None
        try:
            handle = function(*(args + (ctypes.byref(out),)))
        except Exception as caught:
            error = caught
        return handle, take(out.value), error

    def extra_bind(self, index, flag):
        """(handle, out object, error)."""
        return self._extra(self._extra_bind, index, flag)

    def extra_tie(self, names, flag):
        names = [n.encode() if n is not None else None for n in names] + [None] * (3 - len(names))
        return self._extra(self._extra_tie, names[0], names[1], names[2], flag)

    def from_object(self, module, type_name, kind, value):
        """(object, error); `value` is a handle for kind 0, else an object (borrowed)."""
        if kind != 0:
            value = id(value)
        try:
            return take(self._from_object(module.encode(), type_name.encode() if type_name else None, kind,
                                          value)), None
        except Exception as error:
            return None, error

    def from_enum(self, module, type_name, value):
        try:
            return take(self._from_enum(module.encode(), type_name.encode(), value)), None
        except Exception as error:
            return None, error


class Color(enum.IntEnum):
    RED = 1
    GREEN = 2


def make_fixture_module():
    """Types the type callbacks look up by module and type name."""
    module = types.ModuleType(FIXTURE)

    def static(function):
        return classmethod(lambda cls: function())

    class Binds(object):
        result = None
        _zrvsc2p_gettpextrabind = static(lambda: Binds.result())
        _zrvsc2p_gettpextratie = static(lambda: Binds.result())

        class Nested(object):
            result = None
            _zrvsc2p_gettpextratie = static(lambda: Binds.Nested.result())

    module.Binds = Binds
    module.Color = Color
    module.SealRef = TYPES["SealRef"]
    module.DerivlBase = TYPES["DerivlBase"]
    module.NotAType = 5
    return module


class CallbackTestCase(support.HandleAccounting):
    """Handle accounting, and assertions on errors and reference counts."""

    def assertError(self, error, type_, text=None):
        self.assertIsInstance(error, type_)
        if text is not None:
            self.assertEqual(str(error), text)

    def assertRefcountSteady(self, objects, action, rounds=200):
        """`action` run many times changes no reference count of `objects`."""
        action()  # first-use caches (interned names, imports) are not leaks
        gc.collect()  # caught errors hold their frames in cycles until collected
        before = [sys.getrefcount(obj) for obj in objects]
        for _ in range(rounds):
            action()
        gc.collect()
        self.assertEqual([sys.getrefcount(obj) for obj in objects], before)


class MakesWrappers(object):
    """A sequence that makes a new wrapper for each item it is asked for: the callback holds the only reference."""

    def __init__(self, driver, first_key):
        self.driver = driver
        self.first_key = first_key

    def __len__(self):
        return 2

    def __getitem__(self, index):
        return hooks.seal_wrap(self.driver.item(self.first_key + index), TYPES["SealRef"])


class Sized(object):
    def __init__(self, length):
        self.length = length

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        if index >= self.length:
            raise IndexError(index)
        return index


class FailingLength(object):
    def __len__(self):
        raise LookupError("no length")

    def __getitem__(self, index):
        return 1


class FailingEquality(object):
    def __eq__(self, other):
        raise ArithmeticError("no comparison")

    __hash__ = object.__hash__


# ------------------------------------------------------------------------ iteration


class IterationTests(CallbackTestCase):
    def test_items_then_end(self):
        text = "text"
        wrapper = hooks.seal_wrap(drive.item(5), TYPES["SealRef"])
        items = [text, 7, wrapper]
        iterator = iter(items)
        status, kind, value, item, error = drive.iter_next(iterator)
        self.assertEqual((status, kind, value, item, error), (0, 2, id(text), id(text), None))
        status, kind, value, item, error = drive.iter_next(iterator)
        self.assertEqual((status, kind, value, item), (0, 5, id(items[1]), id(items[1])))
        status, kind, value, item, error = drive.iter_next(iterator)
        self.assertEqual((status, kind, item), (0, 0, id(wrapper)))
        self.assertEqual(drive.key(value), 5)
        for _ in range(2):
            status, kind, value, item, error = drive.iter_next(iterator)
            self.assertEqual((status, item, error), (1, None, None))

    def test_failures(self):
        def failing():
            yield 1
            raise KeyError("broken")

        iterator = failing()
        self.assertEqual(drive.iter_next(iterator)[0], 0)
        status, _, _, item, error = drive.iter_next(iterator)
        self.assertEqual((status, item), (2, None))
        self.assertError(error, KeyError)

        status, _, _, item, error = drive.iter_next(iter([set()]))
        self.assertEqual((status, item), (2, None))
        self.assertError(error, TypeError, "unknown variant type")

        status, _, _, item, error = drive.iter_next([1, 2])
        self.assertEqual((status, item), (2, None))
        self.assertError(error, TypeError, "'list' object is not an iterator")

    def test_references_are_balanced(self):
        values = ["a", ("t",), 1.5]

        def iterate_all():
            iterator = iter(values)
            for _ in range(len(values) + 1):
                if drive.iter_next(iterator)[0] != 0:
                    return
            self.fail("the iterator did not end after its %d values" % len(values))

        self.assertRefcountSteady(values, iterate_all)


# ---------------------------------------------------------------------- collections


class CollectionTests(CallbackTestCase):
    def test_lengths(self):
        big = Sized(2 ** 31)
        overflow = "the value of 'length' (2147483648) is out of the INT32 range"
        cases = (
            (LIST_LENGTH, [1, 2, 3], 3, None, None),
            (LIST_LENGTH, [], 0, None, None),
            (LIST_LENGTH, (1, 2), -1, SystemError, None),
            (SEQUENCE_LENGTH, (1, 2), 2, None, None),
            (SEQUENCE_LENGTH, Sized(2 ** 31 - 1), 2 ** 31 - 1, None, None),
            (SEQUENCE_LENGTH, big, -1, OverflowError, overflow),
            (SEQUENCE_LENGTH, 5, -1, TypeError, None),
            (SEQUENCE_LENGTH, FailingLength(), -1, LookupError, None),
            (OBJECT_LENGTH, {1: 2}, 1, None, None),
            (OBJECT_LENGTH, big, -1, OverflowError, overflow),
            (OBJECT_LENGTH, object(), -1, TypeError, None),
        )
        for slot, obj, expected, error_type, text in cases:
            with self.subTest(slot=slot, object=type(obj).__name__):
                status, error = drive.status(UCOL, slot, obj)
                self.assertEqual(status, expected)
                if error_type is None:
                    self.assertIsNone(error)
                else:
                    self.assertError(error, error_type, text)

    def test_remove_at(self):
        items = ["a", "b", "c"]
        self.assertEqual(drive.status(UCOL, REMOVE_AT, items, 1), (0, None))
        self.assertEqual(items, ["a", "c"])
        for index in (2, 5, -1, -2, -2 ** 31):
            with self.subTest(index=index):
                status, error = drive.status(UCOL, REMOVE_AT, items, index)
                self.assertEqual(status, -2)
                self.assertError(error, IndexError)
                # a negative index must not take an item from the end
                self.assertEqual(items, ["a", "c"])

        class Refusing(list):
            def pop(self, index):
                raise ValueError("refused")

        status, error = drive.status(UCOL, REMOVE_AT, Refusing([1]), 0)
        self.assertEqual(status, -1)
        self.assertError(error, ValueError)

    def test_clear(self):
        items = [1, 2]
        self.assertEqual(drive.status(UCOL, CLEAR, items), (0, None))
        self.assertEqual(items, [])
        status, error = drive.status(UCOL, CLEAR, (1,))
        self.assertEqual(status, -1)
        self.assertError(error, AttributeError)

    def test_get_enumerator(self):
        iterator, error = drive.enumerator([4, 5])
        self.assertIsNone(error)
        self.assertEqual(list(iterator), [4, 5])

        class NotAnIterator(object):
            def __iter__(self):
                return 5

        for obj in (5, NotAnIterator()):
            with self.subTest(object=type(obj).__name__):
                iterator, error = drive.enumerator(obj)
                self.assertIsNone(iterator)
                self.assertError(error, TypeError)

    def test_unicode_units(self):
        class Text(str):
            pass

        cases = (("ab", [0x61, 0x62]), ("", []), ("\u00e9", [0xE9]), ("\u4e2d", [0x4E2D]),
                 ("\U0001F600", [0xD83D, 0xDE00]), (Text("xy"), [0x78, 0x79]))
        for text, units in cases:
            with self.subTest(text=text):
                status, count, read, holder, address, error = drive.units(text)
                self.assertEqual((status, count, read, error), (1, len(units), units, None))
                self.assertIsInstance(holder, bytes)
                # the units are read in place, right after the byte-order mark of the holder
                self.assertEqual(address, id(holder) + bytes.__basicsize__ - 1 + 2)

        status, count, read, holder, address, error = drive.units(5)
        self.assertEqual((status, holder), (0, None))
        self.assertError(error, TypeError, "can't build Char from 'int'")
        status, count, read, holder, address, error = drive.units("\ud800")
        self.assertEqual((status, holder), (0, None))
        self.assertError(error, UnicodeEncodeError)


# --------------------------------------------------------------------- object lists


class ObjectListTests(CallbackTestCase):
    def test_get_item(self):
        text = "x"
        wrapper = hooks.seal_wrap(drive.item(9), TYPES["SealRef"])
        items = [True, text, wrapper, None]
        self.assertEqual(drive.get_item(OLIST, GET_ITEM, items, 0), (0, 4, id(True), None))
        self.assertEqual(drive.get_item(OLIST, GET_ITEM, items, 1), (0, 2, id(text), None))
        status, kind, value, error = drive.get_item(OLIST, GET_ITEM, items, 2)
        self.assertEqual((status, kind, error), (0, 0, None))
        self.assertEqual(drive.key(value), 9)
        self.assertEqual(drive.get_item(OLIST, GET_ITEM, items, 3), (0, 0, None, None))
        for index in (4, 5, -1):
            with self.subTest(index=index):
                status, _, _, error = drive.get_item(OLIST, GET_ITEM, items, index)
                self.assertEqual(status, -2)
                self.assertError(error, IndexError)
        status, _, _, error = drive.get_item(OLIST, GET_ITEM, [set()], 0)
        self.assertEqual(status, -1)
        self.assertError(error, TypeError, "unknown variant type")

    def test_an_item_that_empties_its_list_while_it_is_read(self):
        gone = "the list item 0 was taken out of the list while it was read"
        rows = [
            # isinstance asks the str for its __class__: the str itself would be handed over
            ("str", support.vanishing(str, ("abc",), "__class__"), (-1, RuntimeError, gone), (0, None, None)),
            # the handle lookup asks the object: refused, as any object of its kind
            ("object", support.vanishing(object, (), "__getattr__"), (-1, TypeError, "unknown variant type"),
             (-1, TypeError, "unknown variant type")),
        ]

        def outcome(status, error):
            return status, type(error) if error else None, str(error) if error else None

        try:
            for name, make, from_list, from_sequence in rows:
                with self.subTest(name):
                    status, kind, _, error = drive.get_item(OLIST, GET_ITEM, make(), 0)
                    self.assertEqual(outcome(status, error), from_list)
                    # a sequence read hands its own reference over with the value
                    status, kind, _, error = drive.get_item(OSEQ, SEQ_GET_ITEM, make(), 0)
                    self.assertEqual(outcome(status, error), from_sequence)
        finally:
            del support.DECOYS[:]

    def test_set_item(self):
        value = object()
        items = [1, 2, 3]
        self.assertEqual(drive.status(OLIST, SET_ITEM, items, 1, value), (0, None))
        self.assertIs(items[1], value)
        for index in (3, -1):
            with self.subTest(index=index):
                status, error = drive.status(OLIST, SET_ITEM, items, index, value)
                self.assertEqual(status, -2)
                self.assertError(error, IndexError)
        status, error = drive.status(OLIST, SET_ITEM, (1,), 0, value)
        self.assertEqual(status, -1)
        self.assertError(error, SystemError)

    def test_add_and_insert(self):
        value = object()
        items = [1, 2, 3]
        self.assertEqual(drive.status(OLIST, ADD, items, value), (4, None))
        self.assertIs(items[-1], value)
        items = [1, 2, 3]
        # as list.insert: negative positions count from the end, beyond the ends insert at the ends
        for index, expected in ((100, [1, 2, 3, value]), (0, [value, 1, 2, 3]), (1, [1, value, 2, 3]),
                                (-1, [1, 2, value, 3]), (-3, [value, 1, 2, 3]), (-100, [value, 1, 2, 3])):
            with self.subTest(index=index):
                items = [1, 2, 3]
                self.assertEqual(drive.status(OLIST, INSERT, items, index, value), (0, None))
                self.assertEqual(items, expected)
        for slot in (ADD,):
            status, error = drive.status(OLIST, slot, (1,), value)
            self.assertEqual(status, -1)
            self.assertError(error, SystemError)

    def test_remove(self):
        items = ["a", "b"]
        self.assertEqual(drive.status(OLIST, REMOVE, items, "a"), (0, None))
        self.assertEqual(items, ["b"])
        status, error = drive.status(OLIST, REMOVE, items, "z")
        self.assertEqual(status, -1)
        self.assertError(error, ValueError)

    def test_contains_and_index_of(self):
        items = ["a", "b", "c"]
        self.assertEqual(drive.status(OLIST, CONTAINS, items, "b"), (1, None))
        self.assertEqual(drive.status(OLIST, CONTAINS, items, "z"), (0, None))
        self.assertEqual(drive.status(OLIST, INDEX_OF, items, "c"), (2, None))
        self.assertEqual(drive.status(OLIST, INDEX_OF, items, "z"), (-1, None))
        for slot, failure in ((CONTAINS, -1), (INDEX_OF, -2)):
            with self.subTest(slot=slot):
                status, error = drive.status(OLIST, slot, [FailingEquality()], "a")
                self.assertEqual(status, failure)
                self.assertError(error, ArithmeticError)

    def test_index_of_answers_out_of_range(self):
        def answering(value):
            class Answers(list):
                def index(self, item):
                    return value
            return Answers()

        cases = ((2 ** 31, OverflowError, "the index (2147483648) is out of the INT32 range"),
                 (-2 ** 31 - 1, OverflowError, "the index (-2147483649) is out of the INT32 range"),
                 (-1, ValueError, None), ("3", TypeError, None))
        for answer, error_type, text in cases:
            with self.subTest(answer=answer):
                status, error = drive.status(OLIST, INDEX_OF, answering(answer), "a")
                self.assertEqual(status, -2)
                self.assertError(error, error_type, text)
        self.assertEqual(drive.status(OLIST, INDEX_OF, answering(2 ** 31 - 1), "a"), (2 ** 31 - 1, None))

    def test_consumed_values_are_released_on_every_path(self):
        value = object()
        missing = object()

        def every_slot():
            items = [1, 2, 3]
            drive.status(OLIST, SET_ITEM, items, 0, value)
            drive.status(OLIST, SET_ITEM, items, 9, value)
            drive.status(OLIST, ADD, items, value)
            drive.status(OLIST, ADD, (), value)
            drive.status(OLIST, INSERT, items, 2, value)
            drive.status(OLIST, REMOVE, items, value)
            drive.status(OLIST, REMOVE, items, missing)
            drive.status(OLIST, CONTAINS, items, value)
            drive.status(OLIST, CONTAINS, items, missing)
            drive.status(OLIST, INDEX_OF, items, value)
            drive.status(OLIST, INDEX_OF, items, missing)
            drive.get_item(OLIST, GET_ITEM, items, 0)
            drive.get_item(OLIST, GET_ITEM, items, 50)

        self.assertRefcountSteady([value, missing], every_slot)


# ----------------------------------------------------------------- object sequences


class ObjectSequenceTests(CallbackTestCase):
    def test_get_item(self):
        text = "t"
        wrapper = hooks.seal_wrap(drive.item(4), TYPES["SealRef"])
        items = (text, wrapper, 2.5)
        self.assertEqual(drive.get_item(OSEQ, SEQ_GET_ITEM, items, 0), (0, 2, id(text), None))
        status, kind, value, error = drive.get_item(OSEQ, SEQ_GET_ITEM, items, 1)
        self.assertEqual((status, kind, drive.key(value)), (0, 0, 4))
        for index in (3, -1):
            with self.subTest(index=index):
                status, _, _, error = drive.get_item(OSEQ, SEQ_GET_ITEM, items, index)
                self.assertEqual(status, -2)
                self.assertError(error, IndexError)

        class Failing(object):
            def __len__(self):
                return 1

            def __getitem__(self, index):
                raise KeyError(index)

        status, _, _, error = drive.get_item(OSEQ, SEQ_GET_ITEM, Failing(), 0)
        self.assertEqual(status, -1)
        self.assertError(error, KeyError)
        status, _, _, error = drive.get_item(OSEQ, SEQ_GET_ITEM, (set(),), 0)
        self.assertEqual(status, -1)
        self.assertError(error, TypeError, "unknown variant type")
        self.assertRefcountSteady(list(items), lambda: drive.get_item(OSEQ, SEQ_GET_ITEM, items, 0))

    def test_wrapper_made_on_demand_outlives_the_callback(self):
        class MakesWrappers(object):
            def __len__(self):
                return 2

            def __getitem__(self, index):
                return hooks.seal_wrap(drive.item(100 + index), TYPES["SealRef"])

        sequence = MakesWrappers()
        for index in (0, 1):
            status, kind, value, error = drive.get_item(OSEQ, SEQ_GET_ITEM, sequence, index)
            self.assertEqual((status, kind, error), (0, 0, None))
            # the handle is still live after the callback returned
            self.assertEqual(drive.key(value), 100 + index)
        # the next call lets the last one go
        drive.get_item(OSEQ, SEQ_GET_ITEM, (1,), 0)

    def test_wrapper_parked_by_a_nested_read_is_released(self):
        inner = MakesWrappers(drive, 200)

        class ReadsWhileIndexing(object):
            def __len__(self):
                return 1

            def __getitem__(self, index):
                # a managed read of another on-demand sequence inside this one's __getitem__
                status, kind, value, error = drive.get_item(OSEQ, SEQ_GET_ITEM, inner, 0)
                assert (status, kind, error) == (0, 0, None)
                return hooks.seal_wrap(drive.item(300), TYPES["SealRef"])

        for _ in range(20):
            status, kind, value, error = drive.get_item(OSEQ, SEQ_GET_ITEM, ReadsWhileIndexing(), 0)
            self.assertEqual((status, kind, error), (0, 0, None))
            self.assertEqual(drive.key(value), 300)
        drive.get_item(OSEQ, SEQ_GET_ITEM, (1,), 0)
        gc.collect()
        self.assertEqual(drive.live(), self.live_at_start)

    def test_each_thread_parks_its_own_wrapper(self):
        seen = []

        def read():
            status, kind, value, error = drive.get_item(OSEQ, SEQ_GET_ITEM, MakesWrappers(drive, 400), 1)
            seen.append((status, kind, error, drive.key(value)))

        for _ in range(5):
            thread = threading.Thread(target=read)
            thread.start()
            thread.join()
        self.assertEqual(seen, [(0, 0, None, 401)] * 5)
        # what a thread left parked goes with the thread
        gc.collect()
        self.assertEqual(drive.live(), self.live_at_start)

    def test_contains_and_index_of(self):
        value = object()
        items = (1, value, 3)
        self.assertEqual(drive.status(OSEQ, SEQ_CONTAINS, items, value), (1, None))
        self.assertEqual(drive.status(OSEQ, SEQ_CONTAINS, items, 9), (0, None))
        self.assertEqual(drive.status(OSEQ, SEQ_CONTAINS, (), 9), (0, None))
        self.assertEqual(drive.status(OSEQ, SEQ_INDEX_OF, items, value), (1, None))
        self.assertEqual(drive.status(OSEQ, SEQ_INDEX_OF, items, 3), (2, None))
        self.assertEqual(drive.status(OSEQ, SEQ_INDEX_OF, items, 9), (-1, None))
        self.assertEqual(drive.status(OSEQ, SEQ_INDEX_OF, (), 9), (-1, None))
        self.assertEqual(drive.status(OSEQ, SEQ_INDEX_OF, [5, 6], 6), (1, None))

    def test_failures_are_errors_not_absence(self):
        cases = (
            ("size query fails", FailingLength(), LookupError),
            ("no size", iter([1]), TypeError),
            ("comparison fails", (FailingEquality(),), ArithmeticError),
        )
        for name, sequence, error_type in cases:
            for slot, failure in ((SEQ_CONTAINS, -1), (SEQ_INDEX_OF, -2)):
                with self.subTest(case=name, slot=slot):
                    status, error = drive.status(OSEQ, slot, sequence, "a")
                    self.assertEqual(status, failure)
                    self.assertError(error, error_type)

    def test_consumed_values_are_released_on_every_path(self):
        value = object()
        self.assertRefcountSteady([value], lambda: [
            drive.status(OSEQ, SEQ_CONTAINS, (1, value), value),
            drive.status(OSEQ, SEQ_CONTAINS, (1, 2), value),
            drive.status(OSEQ, SEQ_CONTAINS, FailingLength(), value),
            drive.status(OSEQ, SEQ_INDEX_OF, (value,), value),
            drive.status(OSEQ, SEQ_INDEX_OF, (), value),
            drive.status(OSEQ, SEQ_INDEX_OF, FailingLength(), value),
            drive.status(OSEQ, SEQ_INDEX_OF, (FailingEquality(),), value),
        ])


# ------------------------------------------------------------------- type callbacks


class TypeCallbackTests(CallbackTestCase):
    def setUp(self):
        super(TypeCallbackTests, self).setUp()
        self.fixture = sys.modules[FIXTURE]
        self.addCleanup(setattr, self.fixture.Binds, "result", None)
        self.addCleanup(setattr, self.fixture.Binds.Nested, "result", None)

    def safe_handle_of(self, key):
        handle = drive.item(key)
        return handle, hooks.safe_target_handle(handle)

    def test_extra_tie_returns_the_handle_of_the_safe_target_handle(self):
        for names, holder in (((FIXTURE, "Binds"), self.fixture.Binds),
                              ((FIXTURE, "Binds", "Nested"), self.fixture.Binds.Nested)):
            for flag in (0, 1):
                with self.subTest(names=names, flag=flag):
                    handle, safe = self.safe_handle_of(11)
                    holder.result = lambda: safe
                    returned, out, error = drive.extra_tie(names, flag)
                    self.assertIsNone(error)
                    self.assertEqual(returned, handle)
                    self.assertIs(out, safe)
                    self.assertEqual(drive.key(returned), 11)
                    holder.result = None
                    del safe, out

    def test_extra_tie_failures_by_flag(self):
        binds = self.fixture.Binds
        wrong_kind = "The _zrvsc2p_gettpextratie method is expected to return a target object safe handle, not 'int'"
        null_handle = ("The method '_zrvsc2p_gettpextratie' returned a handle that is not set to an object "
                       "instance (NULL)")
        number = 10 ** 30
        null_safe = hooks.safe_target_handle(None)
        cases = (
            # (name, result, names, flag, error type, text); whatever the method returned reaches *out
            ("not a safe handle", lambda: number, None, 0, TypeError, wrong_kind),
            ("not a safe handle", lambda: number, None, 1, None, None),
            ("null safe handle", lambda: null_safe, None, 0, None, None),
            ("null safe handle", lambda: null_safe, None, 1, ValueError, null_handle),
            ("method raises", lambda: 1 / 0, None, 0, ZeroDivisionError, None),
            ("method raises", lambda: 1 / 0, None, 1, None, None),
            ("unknown type", None, (FIXTURE, "Missing"), 0, ImportError, None),
            ("unknown type", None, (FIXTURE, "Missing"), 1, None, None),
            ("unknown module", None, ("_orbyte_no_such_module", "X"), 0, ImportError, None),
            ("unknown module", None, ("_orbyte_no_such_module", "X"), 1, None, None),
            ("not a type", None, (FIXTURE, "NotAType"), 0, TypeError, None),
        )
        for name, result, names, flag, error_type, text in cases:
            with self.subTest(case=name, flag=flag):
                binds.result = result
                returned, out, error = drive.extra_tie(names or (FIXTURE, "Binds"), flag)
                self.assertIsNone(returned)
                self.assertIs(out, result() if result is not None and name != "method raises" else None)
                if error_type is None:
                    self.assertIsNone(error)
                else:
                    self.assertError(error, error_type, text)
        binds.result = lambda: number
        self.assertRefcountSteady([number], lambda: [drive.extra_tie((FIXTURE, "Binds"), flag) for flag in (0, 1)])

    def test_quiet_lookup_clears_a_failed_capsule_import(self):
        # a fresh process, so that the hooks module's copy of the runtime has not taken the capsule yet
        snippet = r'''
import json, sys
import zorvik.orbyte, zorvik.tethra
import _orbyte_testing as hooks
del zorvik.tethra._C_APIF
outcome = []
for flag in (0, 1):
    handle, out, error = hooks.extra_tie_direct("builtins", "int", flag)
    outcome.append([handle, out, type(error).__name__ if error is not None else None])
print(json.dumps(outcome))
'''
        self.assertEqual(support.run_child_json(self, snippet), [[None, None, "AttributeError"], [None, None, None]])

    def test_incomplete_name_arrays_are_refused(self):
        for names in ((FIXTURE, None), (None, "Binds"), (None, None)):
            for flag in (0, 1):
                with self.subTest(names=names, flag=flag):
                    returned, out, error = drive.extra_tie(names, flag)
                    self.assertIsNone(returned)
                    self.assertError(error, ValueError, "a type name array needs a module name and a type name")

    def test_extra_bind_checks_the_index(self):
        for index in (0, 1, -1, 2 ** 31 - 1):
            for flag in (0, 1):
                with self.subTest(index=index, flag=flag):
                    returned, out, error = drive.extra_bind(index, flag)
                    self.assertIsNone(returned)
                    self.assertIsNone(out)
                    self.assertError(error, IndexError,
                                     "the type index (%d) is out of range: 0 type name arrays are registered" % index)

    def test_extra_bind_resolves_the_registered_names(self):
        hooks.install_type_names([(FIXTURE, "Missing"), (FIXTURE, "Binds")])
        self.addCleanup(hooks.install_type_names, None)
        handle, safe = self.safe_handle_of(12)
        self.fixture.Binds.result = lambda: safe
        returned, out, error = drive.extra_bind(1, 0)
        self.assertEqual((returned, error), (handle, None))
        self.assertIs(out, safe)
        self.assertIsInstance(drive.extra_bind(0, 0)[2], ImportError)
        self.assertEqual(drive.extra_bind(0, 1), (None, None, None))
        self.assertIsInstance(drive.extra_bind(2, 1)[2], IndexError)
        del safe, out

    def test_from_object(self):
        handle = drive.item(21)
        sealed, error = drive.from_object(FIXTURE, "SealRef", 0, handle)
        self.assertIsNone(error)
        self.assertIs(type(sealed), TYPES["SealRef"])
        self.assertEqual(hooks.seal_record(sealed), (handle, 0))
        bound, error = drive.from_object(FIXTURE, "DerivlBase", 0, drive.item(22))
        self.assertIs(type(bound), TYPES["DerivlBase"])
        self.assertEqual(repr(bound), "ProbeItem#22")
        marker = object()
        refcount = sys.getrefcount(marker)
        same, error = drive.from_object(FIXTURE, "SealRef", 2, marker)
        self.assertIs(same, marker)
        del same
        self.assertEqual(sys.getrefcount(marker), refcount)
        self.assertEqual(drive.from_object(FIXTURE, "SealRef", 0, None), (None, None))
        del sealed, bound

    def test_from_object_failures_release_the_handle(self):
        cases = (((FIXTURE, "Missing"), ImportError), ((FIXTURE, "NotAType"), TypeError),
                 (("builtins", "int"), TypeError), ((FIXTURE, None), ValueError))
        for (module, type_name), error_type in cases:
            with self.subTest(type=type_name):
                obj, error = drive.from_object(module, type_name, 0, drive.item(23))
                self.assertIsNone(obj)
                self.assertError(error, error_type)
                self.assertEqual(drive.live(), self.live_at_start)

    def test_from_enum(self):
        member, error = drive.from_enum(FIXTURE, "Color", 2)
        self.assertIs(member, Color.GREEN)
        for type_name, value, error_type in (("Color", 9, ValueError), ("Missing", 1, ImportError)):
            with self.subTest(type=type_name, value=value):
                member, error = drive.from_enum(FIXTURE, type_name, value)
                self.assertIsNone(member)
                self.assertError(error, error_type)
        number = 10 ** 30  # not a cached small int, so its count is its own
        self.assertRefcountSteady([number], lambda: [drive.from_enum(FIXTURE, "Color", number),
                                                     drive.from_enum(FIXTURE, "Missing", number)], rounds=50)



# -------------------------------------------------------------- catch and clear


class UnprintableError(Exception):
    def __str__(self):
        raise LookupError("no text for this exception")


class BrokenFormatting(object):
    """Stands in for the traceback module while its formatting fails."""

    @staticmethod
    def format_exception(*args):
        raise ArithmeticError("formatting failed")

    format_exception_only = format_exception


class CatchAndClearTests(unittest.TestCase):
    def catch(self, exception, formatting=None):
        """hooks.catch_and_clear with `formatting` standing for the traceback module; what went unraisable."""
        reported = []
        saved_stderr, saved_traceback = sys.stderr, sys.modules.get("traceback")
        saved_hook = getattr(sys, "unraisablehook", None)
        sys.stderr = io.StringIO()
        if saved_hook is not None:
            sys.unraisablehook = reported.append
        if formatting is not None:
            sys.modules["traceback"] = formatting
        try:
            return hooks.catch_and_clear(exception), reported
        finally:
            sys.modules["traceback"] = saved_traceback
            if saved_hook is not None:
                sys.unraisablehook = saved_hook
            sys.stderr = saved_stderr

    def test_an_error_pending_on_entry_always_gets_a_text(self):
        cases = (
            # (name, exception, traceback module stand-in, expected text)
            ("formatted", ValueError("bad"), None, "ValueError: bad\n"),
            ("formatting fails", ValueError("bad"), BrokenFormatting, "ValueError: bad"),
            ("formatting and str() fail", UnprintableError(), BrokenFormatting, "<unknown>"),
        )
        for name, exception, formatting, text in cases:
            with self.subTest(name):
                (result, got, length, left), _ = self.catch(exception, formatting)
                self.assertEqual((result, got, length, left), (0, text, len(text), None))

    def test_nothing_pending_answers_minus_one(self):
        (result, text, length, left), _ = self.catch(None)
        self.assertEqual((result, text, left), (-1, None, None))

    @unittest.skipIf(sys.version_info < (3, 8), "sys.unraisablehook is 3.8 and later")
    def test_the_formatting_failure_goes_to_the_unraisable_hook(self):
        _, reported = self.catch(UnprintableError(), BrokenFormatting)
        self.assertEqual([type(r.exc_value) for r in reported], [LookupError])
        self.assertEqual(reported[0].object, "FormatCallbackException")


if __name__ == "__main__":
    unittest.main()
