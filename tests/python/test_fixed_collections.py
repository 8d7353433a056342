"""The collection, list, array, array-list and collection-base wrappers.

The behaviour tables run each operation twice: on a Python list, and on a wrapper
over a fresh managed collection holding the same items. They compare the outcome
(the result, or the exception's type and text) and the contents afterwards, read
from the managed side by the probe, not through the wrapper. The Python list is
the oracle wherever the wrappers follow it; a case that states its own outcome is
one where the wrappers differ from the Python list on purpose, and says why.

The wrapper types are reached through the hooks module (`col_setup`, `col_wrap`);
managed collections come from the test probe, which also switches the collection
shims (declining bulk sources, failing a member) and records the shim calls.
"""
import ctypes
import gc
import sys
import unittest

import support

orbyte = None
hooks = None
probe = None
TYPES = {}

# managed collection kinds of the probe's NewCollection
ARRAY_LIST, OBJECT_LIST, OBJECT_ARRAY, INT_ARRAY, COLLECTION_BASE, READ_ONLY, SHORT, LONG, THROWING, QUEUE = range(10)

INTERFACE_KINDS = ("ICol", "IList")
CLASS_KINDS = ("RoColBase", "ColBase", "Array", "ArrList")
TYPE_NAMES = {
    "ICol": "_IColWrapper", "IList": "_IListWrapper", "RoColBase": "_RoColBaseWrapper",
    "ColBase": "_ColBaseWrapper", "Array": "_ArrayWrapper", "ArrList": "_ArrListWrapper",
}
VALUE_NAMES = {
    "ICol": "List", "IList": "List", "RoColBase": "ReadOnlyCollectionBase", "ColBase": "CollectionBase",
    "Array": "Array", "ArrList": "ArrayList",
}
MODULE = "zorvik.orbyte._tesmar._interop."
PROXY = "Proxy error(%s): %s"


def setUpModule():
    global orbyte, hooks, probe, TYPES
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    hooks = _orbyte_testing
    hooks.join_runtime()
    TYPES = hooks.col_setup(orbyte.__file__)
    probe = CollectionProbe()


def take(address):
    """The object behind a new reference the managed side handed over; that reference is dropped."""
    if not address:
        return None
    obj = ctypes.cast(address, ctypes.py_object).value
    ctypes.pythonapi.Py_DecRef(ctypes.c_void_p(address))
    return obj


class CollectionProbe(object):
    """The probe members these tests use."""

    def __init__(self):
        base = support.Probe()
        self.live = base.live_handles
        self.double_releases = base.double_releases
        self._new = base.function("NewCollection", ctypes.c_void_p, ctypes.c_int, ctypes.py_object)
        self._describe = base.function("DescribeCollection", ctypes.c_void_p, ctypes.c_void_p)
        self._capacity = base.function("ArrayListCapacity", ctypes.c_int, ctypes.c_void_p)
        self._decline = base.function("CollectionShimsDecline", None, ctypes.c_ubyte)
        self._fail = base.function("CollectionShimsFail", None, ctypes.c_char_p, ctypes.c_int)
        self._record = base.function("CollectionCallsRecord", None, ctypes.c_ubyte)
        self._calls = base.function("CollectionCalls", ctypes.c_void_p)
        self._new_object = base.function("NewObject", ctypes.c_void_p)
        self._new_item = base.function("NewItem", ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self._refuse_reinterpret = base.function("SetReinterpretResultRefused", None, ctypes.c_int)

    def new(self, kind, items):
        """A fresh handle to a new managed collection of `kind` holding `items`."""
        return self._new(kind, list(items))

    def describe(self, handle):
        return take(self._describe(handle))

    def capacity(self, handle):
        return self._capacity(handle)

    def decline(self, on):
        self._decline(1 if on else 0)

    def fail(self, member):
        """The shim member of that name throws from now on; None ends it."""
        units = (member or "").encode("utf-16-le")
        self._fail(units, len(units) // 2)

    def record(self, on):
        self._record(1 if on else 0)

    def refuse_reinterpret(self, on):
        """btp_ReInterpretObj fails after it delivered its result's handle, from now on (or no more)."""
        self._refuse_reinterpret(1 if on else 0)

    def calls(self):
        text = take(self._calls())
        return text.split(";") if text else []

    def new_object(self):
        return self._new_object()

    THROW_ON_EQUALS = 4

    def new_item(self, key, flags=0):
        return self._new_item(key, 0, flags)


def wrap(kind, managed, items):
    return hooks.col_wrap(kind, probe.new(managed, items))


def handle_of(wrapper):
    return hooks.seal_record(wrapper)[0]


def contents(wrapper):
    return probe.describe(handle_of(wrapper))


def sysobj(handle):
    """A companion Object holding the handle."""
    return hooks.col_sysobj(handle)


class CollectionCase(support.HandleAccounting):
    """Handle accounting with the collection shims switched back to normal after every test,
    and the shim calls an action makes."""

    def reset_probe(self):
        probe.decline(False)
        probe.fail(None)
        probe.record(False)
        probe.refuse_reinterpret(False)

    def calls_of(self, action, raising=None):
        """The shim calls `action` makes; `raising` is the exception type it must raise."""
        probe.record(True)
        try:
            if raising is None:
                action()
            else:
                with self.assertRaises(raising):
                    action()
        finally:
            calls = probe.calls()
            probe.record(False)
        return calls


# ------------------------------------------------------------------- behaviour tables

def ok(value):
    return ("ok", value)


def raises(exc_type, text):
    return ("raise", exc_type, text)


def outcome_of(action, target):
    try:
        result = action(target)
    except Exception as e:  # the outcome is what is compared
        return ("raise", type(e), str(e))
    return ("ok", "self" if result is target else result)


class Case(object):
    """One operation. `outcome` and `contents` (the repr of the expected items) are given
    where the wrappers differ from the Python list on purpose; `why` says which rule."""

    def __init__(self, name, action, oracle=None, outcome=None, contents=None, why=None):
        self.name = name
        self.action = action
        self.oracle = oracle or action
        self.outcome = outcome
        self.contents = contents
        if (outcome is not None or contents is not None) and not why:
            raise ValueError("a case that differs from the Python list says why: " + name)


def fresh(value):
    """A value made anew for each run (an iterator is used up by the first)."""
    return value() if callable(value) else value


def setitem(key, value):
    def action(s):
        s[key] = fresh(value)
    return action


def delitem(key):
    def action(s):
        del s[key]
    return action


def iadd(other):
    def action(s):
        s += fresh(other)
        return s
    return action


def imul(times):
    def action(s):
        s *= times
        return s
    return action


def self_reversed(s):
    s[::-1] = s


class Huge(object):
    """A sequence that claims more items than any list can hold."""

    def __len__(self):
        return sys.maxsize

    def __getitem__(self, index):
        raise IndexError(index)


DATA = [5, 1, 3, 1, 4, 7]
BIG = 2 ** 31
WIDTH = "the index (%d) is out of the INT32 range"
UNKNOWN = raises(TypeError, "unknown variant type")
NOT_IN_LIST = raises(ValueError, "value is not in list")
SIZES = "attempt to assign sequence of size %d to extended slice of size %d"
INDEX_RANGE = raises(IndexError, "list index out of range")

# Every wrapper: length, membership, counting, concatenation, repetition, copy.
COLLECTION_CASES = [
    Case("len", len),
    Case("length property", lambda s: s.length, oracle=len),
    Case("bool", bool),
    Case("count present", lambda s: s.count(1)),
    Case("count absent", lambda s: s.count(9)),
    Case("count None", lambda s: s.count(None)),
    Case("in", lambda s: 3 in s),
    Case("in absent", lambda s: 9 in s),
    Case("not in", lambda s: 9 not in s),
    Case("None in", lambda s: None in s),
    Case("contains", lambda s: s.contains(4), oracle=lambda s: 4 in s),
    Case("contains absent", lambda s: s.contains(8), oracle=lambda s: 8 in s),
    Case("set in", lambda s: {1} in s, outcome=UNKNOWN,
         why="a value the System.Object classification rejects raises instead of answering False"),
    Case("count set", lambda s: s.count({1}), outcome=UNKNOWN, why="as above"),
    Case("contains set", lambda s: s.contains({1}), oracle=lambda s: {1} in s, outcome=UNKNOWN, why="as above"),
    Case("concat list", lambda s: s + [8, 9]),
    Case("concat empty list", lambda s: s + []),
    Case("concat tuple", lambda s: s + (8, 9), outcome=ok(DATA + [8, 9]),
         why="any sequence or iterable concatenates, not only a list"),
    Case("concat range", lambda s: s + range(2), outcome=ok(DATA + [0, 1]), why="as above"),
    Case("concat iterator", lambda s: s + iter([8]), outcome=ok(DATA + [8]), why="as above"),
    Case("concat str", lambda s: s + "ab", outcome=ok(DATA + ["a", "b"]), why="as above"),
    Case("concat beyond the address space", lambda s: s + Huge(), outcome=raises(MemoryError, ""),
         why="any sequence concatenates; one too large for a list is a MemoryError"),
    Case("concat int", lambda s: s + 5, outcome=raises(ValueError, "argument must be iterable or sequence"),
         why="the concatenation's own text"),
    Case("repeat", lambda s: s * 2),
    Case("repeat on the right", lambda s: 2 * s),
    Case("repeat once", lambda s: s * 1),
    Case("repeat zero", lambda s: s * 0),
    Case("repeat negative", lambda s: s * -3),
    # sizes that cannot be represented are a MemoryError, as for a Python list
    Case("repeat beyond the address space", lambda s: s * (sys.maxsize // 2)),
    Case("repeat just beyond the address space", lambda s: s * (sys.maxsize // len(DATA) + 1)),
    Case("repeat far beyond", lambda s: s * sys.maxsize),
    Case("copy", lambda s: s.copy()),
    Case("iterate", lambda s: list(iter(s))),
]

# Lists and arrays: element and slice reads, search, order.
SEQUENCE_CASES = [Case("item %d" % i, (lambda i: lambda s: s[i])(i)) for i in range(-7, 7)] + [
    Case("item 2**31-1", lambda s: s[BIG - 1]),
    Case("item -2**31-1 (in range once the length is added)", lambda s: s[-BIG - 1]),
    Case("item 2**31", lambda s: s[BIG], outcome=raises(OverflowError, WIDTH % BIG),
         why="indexes cross as signed 32-bit values"),
    Case("item -2**40", lambda s: s[-2 ** 40], outcome=raises(OverflowError, WIDTH % (-2 ** 40 + 6)),
         why="as above, after the length was added once"),
    Case("item 2**100", lambda s: s[2 ** 100]),
    Case("item True", lambda s: s[True]),
    Case("item str", lambda s: s["a"]),
    Case("item float", lambda s: s[1.5]),
    Case("item None", lambda s: s[None]),
    Case("slice", lambda s: s[1:4]),
    Case("slice all", lambda s: s[:]),
    Case("slice step", lambda s: s[::2]),
    Case("slice odd", lambda s: s[1::2]),
    Case("slice reversed", lambda s: s[::-1]),
    Case("slice reversed step", lambda s: s[::-2]),
    Case("slice tail", lambda s: s[-2:]),
    Case("slice head", lambda s: s[:-2]),
    Case("slice empty", lambda s: s[5:5]),
    Case("slice crossed", lambda s: s[4:1]),
    Case("slice crossed reversed", lambda s: s[4:1:-1]),
    Case("slice beyond", lambda s: s[1:100]),
    Case("slice before", lambda s: s[-100:2]),
    Case("slice far beyond", lambda s: s[100:]),
    Case("slice step 3", lambda s: s[::3]),
    Case("slice step -4", lambda s: s[::-4]),
    Case("slice huge start", lambda s: s[2 ** 100:]),
    Case("slice huge negative stop", lambda s: s[:-2 ** 100]),
    Case("slice huge negative start reversed", lambda s: s[-2 ** 100::-1]),
    Case("slice step 2**40", lambda s: s[::2 ** 40]),
    Case("slice step -2**40", lambda s: s[::-2 ** 40]),
    Case("slice step maxsize", lambda s: s[::sys.maxsize]),
    Case("slice step minimal", lambda s: s[::-sys.maxsize - 1]),
    Case("slice step zero", lambda s: s[::0]),
    Case("slice str start", lambda s: s["a":]),
    Case("slice float stop", lambda s: s[:1.5]),
    Case("index", lambda s: s.index(1)),
    Case("index from", lambda s: s.index(1, 2)),
    Case("index from the end", lambda s: s.index(4, -2)),
    Case("index in range", lambda s: s.index(1, 0, 2)),
    Case("index negative range", lambda s: s.index(1, -5, -1)),
    Case("index lowest start", lambda s: s.index(1, -BIG)),
    Case("index absent", lambda s: s.index(9), outcome=NOT_IN_LIST, why="the wrappers' own text"),
    Case("index outside the range", lambda s: s.index(1, 2, 3), outcome=NOT_IN_LIST, why="as above"),
    Case("index start beyond", lambda s: s.index(1, 100), outcome=NOT_IN_LIST, why="as above"),
    Case("index stop 2**40", lambda s: s.index(1, 0, 2 ** 40),
         outcome=raises(OverflowError, WIDTH % 2 ** 40), why="start and stop cross as signed 32-bit values"),
    Case("index start 2**31", lambda s: s.index(1, BIG), outcome=raises(OverflowError, WIDTH % BIG), why="as above"),
    Case("index start below", lambda s: s.index(1, -BIG - 1),
         outcome=raises(OverflowError, WIDTH % (-BIG - 1)), why="as above"),
    Case("index set", lambda s: s.index({1}), outcome=UNKNOWN, why="the classification rejects a set"),
    Case("index without value", lambda s: s.index(),
         outcome=raises(TypeError, "function takes at least 1 argument (0 given)"), why="the argument parser's text"),
    Case("reverse", lambda s: s.reverse()),
    Case("sort", lambda s: s.sort()),
    Case("sort reversed", lambda s: s.sort(reverse=True)),
    Case("sort key None", lambda s: s.sort(key=None, reverse=True)),
    Case("sort reverse 0", lambda s: s.sort(reverse=0)),
    Case("sort key", lambda s: s.sort(key=abs), outcome=raises(ValueError, "custom sorting key is not supported"),
         contents=repr(DATA), why="a sorting key is refused"),
    Case("sort positional", lambda s: s.sort(None, True), outcome=ok(None), contents=repr(sorted(DATA, reverse=True)),
         why="key and reverse may be given by position"),
]

# Lists and arrays: stores that keep the length.
STORE_CASES = [
    Case("store first", setitem(0, 9)),
    Case("store last", setitem(-1, 9)),
    Case("store from the end", setitem(-6, 9)),
    Case("store beyond", setitem(6, 9), outcome=INDEX_RANGE, why="the element store's own text"),
    Case("store before", setitem(-7, 9), outcome=INDEX_RANGE, why="as above"),
    Case("store 2**31", setitem(BIG, 9), outcome=raises(OverflowError, WIDTH % BIG),
         why="indexes cross as signed 32-bit values"),
    Case("store str key", setitem("a", 9)),
    Case("store set", setitem(0, {1}), outcome=UNKNOWN, contents=repr(DATA), why="the classification rejects a set"),
    Case("slice store", setitem(slice(1, 3), [8, 9])),
    Case("slice store tuple", setitem(slice(1, 3), (8, 9))),
    Case("slice store range", setitem(slice(1, 3), range(2))),
    Case("slice store extended", setitem(slice(None, None, 2), [7, 8, 9])),
    Case("slice store reversed", setitem(slice(None, None, -2), [7, 8, 9])),
    Case("slice store crossed reversed", setitem(slice(4, 1, -1), (8, 9, 10))),
    Case("slice store all", setitem(slice(None), [0, 1, 2, 3, 4, 5])),
    Case("slice store empty", setitem(slice(0, 0), [])),
    Case("slice store empty tuple", setitem(slice(5, 5), ())),
    Case("slice store reversed self", self_reversed),
    Case("slice store extended short", setitem(slice(None, None, 2), [1])),
    Case("slice store longer", setitem(slice(1, 3), [8, 9, 10]), outcome=raises(ValueError, SIZES % (3, 2)),
         contents=repr(DATA), why="a slice assignment never changes the length"),
    Case("slice store shorter", setitem(slice(1, 3), []), outcome=raises(ValueError, SIZES % (0, 2)),
         contents=repr(DATA), why="as above"),
    Case("slice store into nothing", setitem(slice(3, 1), [8]), outcome=raises(ValueError, SIZES % (1, 0)),
         contents=repr(DATA), why="as above"),
    Case("slice store int", setitem(slice(1, 3), 5),
         outcome=raises(TypeError, "must assign iterable to extended slice"), why="the slice store's own text"),
    Case("slice store iterator", setitem(slice(1, 3), lambda: iter([8, 9])),
         outcome=raises(TypeError, "must assign iterable to extended slice"), contents=repr(DATA),
         why="only lists, tuples and sized sequences are assigned"),
    Case("slice store set element", setitem(slice(0, 2), [8, {1}]), outcome=UNKNOWN,
         contents=repr([8] + DATA[1:]), why="the classification rejects a set; what was stored stays"),
]

# Resizable lists.
LIST_CASES = [
    Case("delete first", delitem(0)),
    Case("delete last", delitem(-1)),
    Case("delete beyond", delitem(6), outcome=INDEX_RANGE, why="the element removal's own text"),
    Case("delete 2**31", delitem(BIG), outcome=raises(OverflowError, WIDTH % BIG),
         why="indexes cross as signed 32-bit values"),
    Case("delete slice", delitem(slice(1, 3))),
    Case("delete extended", delitem(slice(None, None, 2))),
    Case("delete extended reversed", delitem(slice(None, None, -2))),
    Case("delete every third", delitem(slice(1, None, 3))),
    Case("delete crossed", delitem(slice(3, 1))),
    Case("delete all", delitem(slice(None))),
    Case("delete tail", delitem(slice(-2, None))),
    Case("delete reversed range", delitem(slice(4, 1, -1))),
    Case("delete step 2**40", delitem(slice(None, None, 2 ** 40))),
    Case("delete step -2**40", delitem(slice(None, None, -2 ** 40))),
    Case("delete step zero", delitem(slice(None, None, 0))),
    Case("delete str key", delitem("a")),
    Case("+= list", iadd([8])),
    Case("+= tuple", iadd((8, 9))),
    Case("+= iterator", iadd(lambda: iter([8, 9]))),
    Case("+= range", iadd(range(2))),
    Case("+= str", iadd("ab")),
    Case("+= set", iadd({1})),
    Case("+= int", iadd(5), outcome=raises(ValueError, "argument must be iterable or sequence"),
         why="the extension's own text"),
    Case("+= set element", iadd([8, {1}]), outcome=UNKNOWN, contents=repr(DATA + [8]),
         why="the classification rejects a set; what was appended stays"),
    Case("*= 2", imul(2)),
    Case("*= 0", imul(0)),
    Case("*= -1", imul(-1)),
    Case("*= 2**31", imul(BIG),
         outcome=raises(OverflowError, "the value of 'count' (%d) is out of the INT32 range" % BIG),
         why="the count crosses as a signed 32-bit value"),
    Case("append", lambda s: s.append(8)),
    Case("append None", lambda s: s.append(None)),
    Case("append str", lambda s: s.append("x")),
    Case("append set", lambda s: s.append({1}), outcome=UNKNOWN, contents=repr(DATA),
         why="the classification rejects a set"),
    Case("insert front", lambda s: s.insert(0, 8)),
    Case("insert middle", lambda s: s.insert(3, 8)),
    Case("insert from the end", lambda s: s.insert(-1, 8)),
    Case("insert beyond", lambda s: s.insert(100, 8)),
    Case("insert before", lambda s: s.insert(-100, 8)),
    Case("insert 2**31-1", lambda s: s.insert(BIG - 1, 8)),
    Case("insert -2**31", lambda s: s.insert(-BIG, 8)),
    Case("insert 2**31", lambda s: s.insert(BIG, 8), outcome=raises(OverflowError, WIDTH % BIG),
         contents=repr(DATA), why="positions cross as signed 32-bit values"),
    Case("insert -2**31-1", lambda s: s.insert(-BIG - 1, 8), outcome=raises(OverflowError, WIDTH % (-BIG - 1)),
         contents=repr(DATA), why="as above"),
    Case("insert without value", lambda s: s.insert(0),
         outcome=raises(TypeError, "function takes exactly 2 arguments (1 given)"), contents=repr(DATA),
         why="the argument parser's text"),
    Case("extend list", lambda s: s.extend([8, 9])),
    Case("extend tuple", lambda s: s.extend((8,))),
    Case("extend iterator", lambda s: s.extend(iter([8, 9]))),
    Case("extend range", lambda s: s.extend(range(3))),
    Case("extend empty", lambda s: s.extend([])),
    Case("extend str", lambda s: s.extend("ab")),
    Case("extend itself", lambda s: s.extend(s)),
    Case("extend int", lambda s: s.extend(5), outcome=raises(ValueError, "argument must be iterable or sequence"),
         why="the extension's own text"),
    Case("remove", lambda s: s.remove(1)),
    Case("remove absent", lambda s: s.remove(9)),
    Case("remove None", lambda s: s.remove(None)),
    Case("remove set", lambda s: s.remove({1}), outcome=UNKNOWN, why="the classification rejects a set"),
    Case("pop", lambda s: s.pop()),
    Case("pop first", lambda s: s.pop(0)),
    Case("pop last", lambda s: s.pop(-1)),
    Case("pop from the end", lambda s: s.pop(-6)),
    Case("pop beyond", lambda s: s.pop(6)),
    Case("pop before", lambda s: s.pop(-7)),
    Case("pop lowest", lambda s: s.pop(-BIG)),
    Case("pop None", lambda s: s.pop(None), outcome=ok(DATA[-1]), contents=repr(DATA[:-1]),
         why="pop(None) is pop(): the last element goes"),
    Case("pop 2**31", lambda s: s.pop(BIG), outcome=raises(OverflowError, WIDTH % BIG), contents=repr(DATA),
         why="indexes cross as signed 32-bit values"),
    Case("pop two arguments", lambda s: s.pop(1, 2),
         outcome=raises(TypeError, "pop() takes at most 1 argument (2 given)"), contents=repr(DATA),
         why="the argument-count check's text"),
    Case("pop str", lambda s: s.pop("a"), outcome=raises(TypeError, "argument should be integer or None, not 'str'"),
         contents=repr(DATA), why="the optional index converter's text"),
    Case("clear", lambda s: s.clear()),
]

# On a collection without elements.
EMPTY_COLLECTION_CASES = [
    Case("len", len),
    Case("copy", lambda s: s.copy()),
    Case("repeat", lambda s: s * 3),
    Case("concat", lambda s: s + [1]),
    Case("in", lambda s: 1 in s),
]
EMPTY_SEQUENCE_CASES = [
    Case("item", lambda s: s[0]),
    Case("item from the end", lambda s: s[-1]),
    Case("slice", lambda s: s[::-1]),
    Case("sort", lambda s: s.sort()),
    Case("index", lambda s: s.index(1), outcome=NOT_IN_LIST, why="the wrappers' own text"),
]
EMPTY_LIST_CASES = [
    Case("pop", lambda s: s.pop()),
    Case("pop first", lambda s: s.pop(0)),
    Case("pop None", lambda s: s.pop(None), outcome=raises(IndexError, "pop from empty list"),
         why="pop(None) is pop()"),
    Case("remove", lambda s: s.remove(1)),
    Case("delete all", delitem(slice(None))),
    Case("+= empty", iadd([])),
    Case("*= 3", imul(3)),
]

MIXED = ["a", None, 2.5, "b", "a", True, -3, "\u00e9", "\u03a9", "\U0001F600"]
MIXED_CASES = [
    Case("count str", lambda s: s.count("a")),
    Case("in str", lambda s: "b" in s),
    Case("in float", lambda s: 2.5 in s),
    Case("in bool", lambda s: True in s),
    Case("in wide str", lambda s: "\U0001F600" in s),
    Case("in latin-1 str", lambda s: "\u00e9" in s),
    Case("None in", lambda s: None in s),
    Case("copy", lambda s: s.copy()),
    Case("concat", lambda s: s + ["z"]),
]
MIXED_SEQUENCE_CASES = [
    Case("item", lambda s: s[-1]),
    Case("slice", lambda s: s[::-3]),
    Case("index str", lambda s: s.index("b")),
    Case("index None", lambda s: s.index(None)),
    Case("store str", setitem(0, "\u03a9\u03a9")),
    Case("slice store str", setitem(slice(0, 2), "xy")),
    Case("slice store mixed", setitem(slice(1, 3), [None, 1.5])),
    Case("reverse", lambda s: s.reverse()),
]
MIXED_LIST_CASES = [
    Case("remove str", lambda s: s.remove("a")),
    Case("append float", lambda s: s.append(-0.5)),
    Case("extend str", lambda s: s.extend("xy")),
    Case("insert wide", lambda s: s.insert(1, "\U0001F600")),
    Case("pop wide", lambda s: s.pop()),
    Case("delete reversed", delitem(slice(None, None, -3))),
]

# Sorting orders values as Python does: numbers by value whatever their width (a bool
# counts as an int), strings by code point; equal values keep their order.
ORDER_CASES = [
    Case("sort", lambda s: s.sort()),
    Case("sort reversed", lambda s: s.sort(reverse=True)),
]
ORDER_DATA = [
    ("32- and 64-bit integers", [2 ** 40, 1, -2 ** 40, -1, 2 ** 31, -2 ** 31 - 1, 2 ** 63 - 1, -2 ** 63, 0]),
    ("integers, floats and bools", [2 ** 53 + 1, float(2 ** 53), 2 ** 53, 0.5, -0.0, 0, True, False, 1.0, 2 ** 53 - 1,
                                    -2 ** 63, float(-2 ** 63), 2.0 ** 70, float("inf"), float("-inf"), -1e-300,
                                    2 ** 63 - 1, float(2 ** 63), 1e308, 5e-324, 0.0001, 1e16, 123.456]),
    ("strings", ["b", "B", "a", "", "ab", "\u00e9", "e", "\ufffd", "\U0001F600", "\uff21", "a\U0001F600", "a\ufb01",
                 "Z", "\U00010000", "\u0131", "I", "i"]),
]
UNORDERED = ["a", 1]
UNORDERED_CASES = [
    Case(case.name, case.action, outcome=raises(RuntimeError, PROXY % (
        "System.InvalidOperationException", "Failed to compare two elements in the array.")),
        contents=repr(UNORDERED), why="a managed failure, where Python raises TypeError")
    for case in ORDER_CASES
]

# (label, wrapper kind, managed kind) by what the wrapper can do.
RESIZABLE = [
    ("IList over List<object>", "IList", OBJECT_LIST),
    ("IList over ArrayList", "IList", ARRAY_LIST),
    ("ArrList", "ArrList", ARRAY_LIST),
    ("ColBase", "ColBase", COLLECTION_BASE),
]
FIXED_SIZE = [
    ("Array over object[]", "Array", OBJECT_ARRAY),
    ("Array over int[]", "Array", INT_ARRAY),
    ("IList over object[]", "IList", OBJECT_ARRAY),
]
READ_ONLY_COLLECTIONS = [
    ("ICol over ArrayList", "ICol", ARRAY_LIST),
    ("ICol over Queue", "ICol", QUEUE),
    ("RoColBase", "RoColBase", READ_ONLY),
]
SEQUENCES = RESIZABLE + FIXED_SIZE
EVERY = SEQUENCES + READ_ONLY_COLLECTIONS
OBJECT_SUBJECTS = [s for s in EVERY if s[2] != INT_ARRAY]


class BehaviourTables(CollectionCase):
    """The Python list as the oracle, case by case, over every wrapper that has the operation."""

    def run_table(self, subjects, cases, data):
        for label, kind, managed in subjects:
            for case in cases:
                with self.subTest(subject=label, case=case.name):
                    oracle = list(data)
                    expected = outcome_of(case.oracle, oracle)
                    expected_contents = repr(oracle)
                    if case.outcome is not None:
                        expected = case.outcome
                    if case.contents is not None:
                        expected_contents = case.contents
                    wrapper = wrap(kind, managed, data)
                    got = outcome_of(case.action, wrapper)
                    got_contents = contents(wrapper)
                    del wrapper
                    self.assertEqual(got, expected)
                    self.assertEqual(got_contents, expected_contents)

    def test_collection_operations(self):
        self.run_table(EVERY, COLLECTION_CASES, DATA)

    def test_sequence_operations(self):
        self.run_table(SEQUENCES, SEQUENCE_CASES, DATA)

    def test_stores(self):
        self.run_table(SEQUENCES, STORE_CASES, DATA)

    def test_list_operations(self):
        self.run_table(RESIZABLE, LIST_CASES, DATA)

    def test_empty(self):
        self.run_table(EVERY, EMPTY_COLLECTION_CASES, [])
        self.run_table(SEQUENCES, EMPTY_SEQUENCE_CASES, [])
        self.run_table(RESIZABLE, EMPTY_LIST_CASES, [])

    def test_values_of_every_kind(self):
        self.run_table(OBJECT_SUBJECTS, MIXED_CASES, MIXED)
        self.run_table([s for s in SEQUENCES if s[2] != INT_ARRAY], MIXED_SEQUENCE_CASES, MIXED)
        self.run_table(RESIZABLE, MIXED_LIST_CASES, MIXED)

    def test_ordering_of_mixed_values(self):
        subjects = [s for s in SEQUENCES if s[2] != INT_ARRAY]
        for name, data in ORDER_DATA:
            with self.subTest(data=name):
                self.run_table(subjects, ORDER_CASES, data)
        self.run_table(subjects, UNORDERED_CASES, UNORDERED)


REMOVAL = "elements removing not supported"


class FixedSizeArrays(CollectionCase):
    """What the array wrapper refuses, and the operations it lacks."""

    def test_removal_is_refused_before_any_index_check(self):
        cases = [
            (0, ValueError, REMOVAL), (-1, ValueError, REMOVAL), (99, ValueError, REMOVAL),
            # the refusal comes before the 32-bit check of the index
            (BIG, ValueError, REMOVAL), (slice(1, 3), ValueError, REMOVAL), (slice(None), ValueError, REMOVAL),
            (slice(5, 5), ValueError, REMOVAL),
            # an invalid key or slice raises its own error first
            (slice(None, None, 0), ValueError, "slice step cannot be zero"),
            (slice("a", None), TypeError, "slice indices must be integers or None or have an __index__ method"),
            ("a", TypeError, "list indices must be integers or slices, not str"),
            (2 ** 100, IndexError, "cannot fit 'int' into an index-sized integer"),
        ]
        for managed in (OBJECT_ARRAY, INT_ARRAY):
            for key, exc_type, text in cases:
                with self.subTest(managed=managed, key=key):
                    array = wrap("Array", managed, DATA)
                    with self.assertRaises(exc_type) as caught:
                        del array[key]
                    self.assertEqual(str(caught.exception), text)
                    self.assertEqual(contents(array), repr(DATA))

    def test_removal_makes_no_managed_call_but_the_length(self):
        array = wrap("Array", OBJECT_ARRAY, DATA)
        for key in (0, slice(1, 3)):
            self.assertEqual(self.calls_of(lambda: array.__delitem__(key), ValueError), ["Array.SqLength"])

    def test_element_removal_through_the_sequence_protocol(self):
        # PySequence_DelItem reaches the element slot itself: the refusal comes before
        # the 32-bit check there too
        delete = ctypes.pythonapi.PySequence_DelItem
        delete.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
        delete.restype = ctypes.c_int
        array = wrap("Array", INT_ARRAY, DATA)
        for index in (0, BIG):
            with self.assertRaises(ValueError) as caught:
                delete(array, index)
            self.assertEqual(str(caught.exception), REMOVAL)

    def test_in_place_forms_rebind_to_a_new_list(self):
        for action, expected in ((iadd([8]), DATA + [8]), (imul(2), DATA * 2)):
            array = wrap("Array", INT_ARRAY, DATA)
            result = action(array)
            self.assertIsNot(result, array)
            self.assertEqual(result, expected)
            self.assertEqual(contents(array), repr(DATA))

    def test_no_method_adds_or_removes(self):
        array = wrap("Array", OBJECT_ARRAY, DATA)
        for name in ("append", "insert", "extend", "remove", "pop", "clear"):
            with self.subTest(name=name):
                self.assertFalse(hasattr(array, name))
        for name in ("index", "count", "sort", "reverse", "copy", "contains"):
            with self.subTest(name=name):
                self.assertTrue(callable(getattr(array, name)))

    def test_a_store_the_element_type_refuses_is_a_managed_error(self):
        array = wrap("Array", INT_ARRAY, DATA)
        with self.assertRaises(RuntimeError) as caught:
            array[0] = "x"
        self.assertTrue(str(caught.exception).startswith("Proxy error(System.InvalidCastException): "),
                        str(caught.exception))
        self.assertEqual(contents(array), repr(DATA))


class SliceSelfAssignment(CollectionCase):
    """w[::-1] = w: the source is the very list being assigned."""

    def test_reversal_from_itself(self):
        expected = repr(DATA[::-1])
        for label, kind, managed in SEQUENCES:
            for declined in (False, True):
                with self.subTest(subject=label, element_by_element=declined):
                    target = wrap(kind, managed, DATA)
                    probe.decline(declined)
                    calls = self.calls_of(lambda: self_reversed(target))
                    probe.decline(False)
                    self.assertEqual(contents(target), expected)
                    bulk = [c for c in calls if c.endswith("MpSetItems(5,6,-1)")]
                    self.assertEqual(len(bulk), 1, calls)
                    stores = [c for c in calls if "SqSetItemNoCh" in c]
                    self.assertEqual(len(stores), 6 if declined else 0, calls)

    def test_reversal_from_another_wrapper_of_the_same_list(self):
        for declined in (False, True):
            with self.subTest(element_by_element=declined):
                first = wrap("IList", OBJECT_LIST, DATA)
                second = type(first)._cast_to(first).value
                self.assertIsNot(second, first)
                probe.decline(declined)
                first[::-1] = second
                probe.decline(False)
                self.assertEqual(contents(first), repr(DATA[::-1]))


class ShimCalls(CollectionCase):
    """What reaches the managed side, call by call."""

    def test_slice_deletion_is_one_call_naming_the_slice(self):
        five = [0, 1, 2, 3, 4]
        cases = [
            # (kind, key, the removal call): the list interface names the highest index,
            # the array list the lowest of a contiguous slice
            ("IList", slice(None, None, 2), "List.MpRemoveItems(4,3,-2)"),
            ("IList", slice(1, 3), "List.MpRemoveItems(2,2,-1)"),
            ("IList", slice(3, 1), "List.MpRemoveItems(2,0,-1)"),
            ("IList", slice(None, None, -2), "List.MpRemoveItems(4,3,-2)"),
            ("IList", slice(None, None, 2 ** 40), "List.MpRemoveItems(0,1,-1)"),
            ("ArrList", slice(1, 3), "ArrayList.MpRemoveItems(1,2,-1)"),
            ("ArrList", slice(None, None, 2), "ArrayList.MpRemoveItems(4,3,-2)"),
            ("ArrList", slice(None), "ArrayList.MpRemoveItems(0,5,-1)"),
            ("ArrList", slice(3, 0, -1), "ArrayList.MpRemoveItems(1,3,-1)"),
        ]
        for kind, key, call in cases:
            with self.subTest(kind=kind, key=key):
                target = wrap(kind, ARRAY_LIST, five)
                length = "Collection.SqLength" if kind == "IList" else "ArrayList.SqLength"
                self.assertEqual(self.calls_of(lambda: target.__delitem__(key)), [length, call])
                expected = list(five)
                del expected[key]
                self.assertEqual(contents(target), repr(expected))

    def test_slice_assignment_from_python_values_stores_element_by_element(self):
        target = wrap("IList", OBJECT_LIST, DATA)
        self.assertEqual(self.calls_of(lambda: target.__setitem__(slice(1, 3), (8, 9))),
                         ["Collection.SqLength", "List.SqSetItemNoCheck(1)", "List.SqSetItemNoCheck(2)"])
        array = wrap("Array", OBJECT_ARRAY, DATA)
        self.assertEqual(self.calls_of(lambda: array.__setitem__(slice(0, 2), ["x", "y"])),
                         ["Array.SqLength", "Array.SqSetItemNoChek(0)", "Array.SqSetItemNoChek(1)"])
        self.assertEqual(contents(array), repr(["x", "y"] + DATA[2:]))

    def test_slice_assignment_from_a_managed_array_is_one_call(self):
        array = wrap("Array", OBJECT_ARRAY, DATA)
        source = wrap("Array", INT_ARRAY, [8, 9])
        self.assertEqual(self.calls_of(lambda: array.__setitem__(slice(0, 2), source)),
                         ["Array.SqLength", "Array.SqLength", "Array.MpSetItems(0,2,1)"])
        self.assertEqual(contents(array), repr([8, 9] + DATA[2:]))

    def test_a_declined_source_is_read_as_a_python_sequence(self):
        array = wrap("Array", OBJECT_ARRAY, DATA)
        source = wrap("Array", INT_ARRAY, [8, 9])
        probe.decline(True)
        calls = self.calls_of(lambda: array.__setitem__(slice(4, None), source))
        self.assertEqual(calls, ["Array.SqLength", "Array.SqLength", "Array.MpSetItems(4,2,1)",
                                 "Array.SqGetItem(0)", "Array.SqGetItem(1)",
                                 "Array.SqSetItemNoChek(4)", "Array.SqSetItemNoChek(5)"])
        self.assertEqual(contents(array), repr(DATA[:4] + [8, 9]))

    def test_reads(self):
        n = len(DATA)
        every = ["List.SqGetItemNoCheck(%d)" % i for i in range(n)]
        cases = [
            # a negative index gets the length added once, then crosses as it is
            (lambda t: t[-n - 1], IndexError, ["Collection.SqLength", "List.SqGetItem(-1)"]),
            (lambda t: t[-1], None, ["Collection.SqLength", "List.SqGetItem(5)"]),
            # an empty slice reads nothing
            (lambda t: t[5:5], None, ["Collection.SqLength"]),
            (lambda t: t[4:1:-2], None, ["Collection.SqLength", "List.SqGetItemNoCheck(4)", "List.SqGetItemNoCheck(2)"]),
            # copies, repetitions and concatenations read each element once
            (lambda t: t * 0, None, ["Collection.SqLength"] + every),
            (lambda t: t * 3, None, ["Collection.SqLength"] + every),
            (lambda t: t.copy(), None, ["Collection.SqLength"] + every),
            (lambda t: t + [1], None, ["Collection.SqLength"] + every),
        ]
        for action, raising, expected in cases:
            with self.subTest(expected=expected):
                target = wrap("IList", OBJECT_LIST, DATA)
                self.assertEqual(self.calls_of(lambda: action(target), raising), expected)

    def test_list_methods(self):
        cases = [
            (lambda t: t.sort(key=None, reverse=True), None, ["List.Sort(1)"]),
            (lambda t: t.sort(reverse=0), None, ["List.Sort(0)"]),
            # bounds go unadjusted, with flags saying which were given
            (lambda t: t.index(1, -2), ValueError, ["List.IndexBy(1,-2,0,0)"]),
            (lambda t: t.index(1), None, ["List.IndexBy(0,0,0,0)"]),
            (lambda t: t.index(1, 0, -1), None, ["List.IndexBy(1,0,1,-1)"]),
            (lambda t: t.insert(-3, 0), None, ["List.Insert(-3)"]),
            # the managed side chooses what pop() and pop(None) remove
            (lambda t: t.pop(), None, ["List.Pop(0,0)"]),
            (lambda t: t.pop(None), None, ["List.Pop(0,0)"]),
            (lambda t: t.pop(-2), None, ["List.Pop(1,-2)"]),
            (lambda t: t.__imul__(3), None, ["List.SqInplaceRepeat(3)"]),
            (lambda t: t.__imul__(-2), None, ["List.SqInplaceRepeat(-2)"]),
        ]
        for action, raising, expected in cases:
            with self.subTest(expected=expected):
                target = wrap("IList", OBJECT_LIST, DATA)
                self.assertEqual(self.calls_of(lambda: action(target), raising), expected)

    def test_extension(self):
        other = wrap("IList", ARRAY_LIST, [8, 9])
        cases = [
            # a managed list is handed over whole
            ("IList", lambda t: t.__iadd__(other), ["List.SqInplaceConcat"]),
            ("IList", lambda t: t.__iadd__(iter([1, 2])), ["List.Add", "List.Add"]),
            ("IList", lambda t: t.extend([1, 2, 3]), ["List.Add", "List.Add", "List.Add"]),
            # the array list reserves room for a list, tuple or sized sequence first
            ("ArrList", lambda t: t.extend([1, 2, 3]),
             ["ArrayList.EnsureCapacity(3)", "ArrayList.Add", "ArrayList.Add", "ArrayList.Add"]),
            ("ArrList", lambda t: t.extend(range(2)), ["ArrayList.EnsureCapacity(2)", "ArrayList.Add", "ArrayList.Add"]),
            ("ArrList", lambda t: t.__iadd__((7,)), ["ArrayList.EnsureCapacity(1)", "ArrayList.Add"]),
            ("ArrList", lambda t: t.extend(iter([1, 2])), ["ArrayList.Add", "ArrayList.Add"]),
            ("ArrList", lambda t: t.extend(wrap("ArrList", ARRAY_LIST, [5])), ["ArrayList.SqInplaceConcat"]),
        ]
        for kind, action, expected in cases:
            with self.subTest(kind=kind, expected=expected):
                target = wrap(kind, ARRAY_LIST, [0])
                self.assertEqual(self.calls_of(lambda: action(target)), expected)

    def test_a_source_the_shim_declines_is_extended_from_by_the_python_protocols(self):
        # an ICollection that is not an IList is left to the caller, which iterates it
        target = wrap("IList", OBJECT_LIST, [0])
        source = wrap("RoColBase", READ_ONLY, [1, 2])
        self.assertEqual(self.calls_of(lambda: target.extend(source)), ["List.SqInplaceConcat", "List.Add", "List.Add"])
        self.assertEqual(contents(target), "[0, 1, 2]")
        # an array list takes only array lists whole
        target = wrap("ArrList", ARRAY_LIST, [0])
        source = wrap("IList", OBJECT_LIST, [1, 2])
        calls = self.calls_of(lambda: target.extend(source))
        self.assertEqual(calls[:2], ["ArrayList.SqInplaceConcat", "Collection.SqLength"])
        self.assertEqual(calls[2], "ArrayList.EnsureCapacity(2)")
        self.assertEqual(contents(target), "[0, 1, 2]")

    def test_collection_bases_run_through_the_interface_shims(self):
        target = wrap("ColBase", COLLECTION_BASE, [1])
        self.assertEqual(self.calls_of(lambda: len(target)), ["Collection.SqLength"])
        self.assertEqual(self.calls_of(lambda: target.append(2)), ["List.Add"])
        self.assertEqual(self.calls_of(lambda: 2 in target), ["List.SqContains"])
        self.assertEqual(self.calls_of(lambda: target.count(2)), ["List.CountOf"])
        read_only = wrap("RoColBase", READ_ONLY, [1])
        self.assertEqual(self.calls_of(lambda: 2 in read_only), ["Collection.SqContains"])
        self.assertEqual(self.calls_of(lambda: read_only.count(1)), ["Collection.CountOf"])


class Faults(CollectionCase):
    """Edges where a collection operation must fail loudly or work whole; each case names
    the wrong outcome it rules out."""

    def test_repetition_beyond_the_address_space_is_a_memory_error(self):
        # a repetition whose size passes the address space is a MemoryError, never a
        # product that wraps around to a list too small for what is stored
        for label, kind, managed in EVERY:
            for times in (sys.maxsize // 2, sys.maxsize // 3 + 1, sys.maxsize):
                with self.subTest(subject=label, times=times):
                    target = wrap(kind, managed, [1, 2, 3, 4])
                    with self.assertRaises(MemoryError):
                        target * times
        # an empty collection repeats to an empty list however large the count
        self.assertEqual(wrap("IList", OBJECT_LIST, []) * sys.maxsize, [])

    def test_pop_none_removes_what_pop_removes(self):
        for label, kind, managed in RESIZABLE:
            with self.subTest(subject=label):
                target = wrap(kind, managed, DATA)
                self.assertEqual(target.pop(None), DATA[-1])
                self.assertEqual(contents(target), repr(DATA[:-1]))

    def test_integers_beyond_32_bits_are_stored(self):
        # an integer outside the 32-bit range is stored whole; a shim that failed with
        # no error set would let append() answer None and store nothing
        wide = [2 ** 31, -2 ** 31 - 1, 2 ** 40, 2 ** 63 - 1, -2 ** 63]
        for label, kind, managed in RESIZABLE:
            with self.subTest(subject=label):
                target = wrap(kind, managed, [1])
                for value in wide:
                    target.append(value)
                self.assertEqual(contents(target), repr([1] + wide))
                self.assertEqual([target.count(value) for value in wide], [1] * len(wide))
                self.assertEqual([target.index(value) for value in wide], list(range(1, len(wide) + 1)))
                self.assertIn(2 ** 40, target)
                # beyond the signed 64-bit range the managed side says so
                with self.assertRaises(RuntimeError) as caught:
                    target.append(2 ** 63)
                self.assertEqual(str(caught.exception), PROXY % (
                    "System.OverflowException", "the stand-in collections hold integers of at most 64 bits, signed"))
                self.assertEqual(contents(target), repr([1] + wide))

    def test_is_assignable_reports_a_managed_failure(self):
        for kind, shim in sorted(SHIMS.items()):
            with self.subTest(kind=kind):
                subject = assignable_to(kind)
                probe.fail("btp_IsAssignable")
                # a managed failure raises: it never reads as "no" with the error left pending
                with self.assertRaises(RuntimeError) as caught:
                    TYPES[kind]._is_assignable(subject)
                probe.fail(None)
                self.assertEqual(str(caught.exception), PROXY % ("System.InvalidOperationException",
                                                                 shim + ".btp_IsAssignable failed on request"))
                self.assertIs(TYPES[kind]._is_assignable(subject), True)

    def test_converters_report_a_managed_failure(self):
        for kind, shim in sorted(SHIMS.items()):
            with self.subTest(kind=kind):
                subject = assignable_to(kind)
                probe.fail("btp_IsAssignable")
                with self.assertRaises(RuntimeError) as caught:
                    hooks.col_arg(kind, subject)
                probe.fail(None)
                self.assertEqual(str(caught.exception), PROXY % ("System.InvalidOperationException",
                                                                 shim + ".btp_IsAssignable failed on request"))
                self.assertEqual(hooks.col_arg(kind, subject), (0, handle_of(subject)))


SHIMS = {"ICol": "Collection", "IList": "List", "RoColBase": "ReadOnlyCollectionBase",
         "ColBase": "CollectionBase", "Array": "Array", "ArrList": "ArrayList"}
# a managed object of the kind's managed type, behind a wrapper of another type, so
# that only the managed test can accept it
ASSIGNABLE = {"ICol": ("RoColBase", READ_ONLY), "IList": ("ArrList", ARRAY_LIST), "RoColBase": ("ICol", READ_ONLY),
              "ColBase": ("IList", COLLECTION_BASE), "Array": ("IList", INT_ARRAY), "ArrList": ("IList", ARRAY_LIST)}


def assignable_to(kind):
    other_kind, managed = ASSIGNABLE[kind]
    return wrap(other_kind, managed, [1])


class ManagedFailures(CollectionCase):
    """A managed exception is the operation's error; what was done before it stays done."""

    def test_every_operation_of_a_failing_list_raises_the_managed_error(self):
        def failure(member):
            return PROXY % ("System.InvalidOperationException", "ThrowingList." + member + " failed")

        cases = [
            (lambda s: s[0], "get"),
            (lambda s: s[0:2], "get"),
            (lambda s: s.copy(), "get"),
            (lambda s: s + [1], "get"),
            (lambda s: s * 2, "get"),
            (setitem(0, 1), "set"),
            (setitem(slice(0, 2), [1, 2]), "set"),
            (delitem(0), "RemoveAt"),
            (delitem(slice(0, 2)), "RemoveAt"),
            (lambda s: s.append(1), "Add"),
            (lambda s: s.insert(0, 1), "Insert"),
            (lambda s: s.extend([1]), "Add"),
            (lambda s: s.remove(1), "IndexOf"),
            (lambda s: s.pop(), "get"),
            (lambda s: s.clear(), "Clear"),
            (lambda s: 1 in s, "Contains"),
            (lambda s: s.count(1), "GetEnumerator"),
            (lambda s: s.index(1), "get"),
            (lambda s: s.reverse(), "CopyTo"),
            (lambda s: s.sort(), "CopyTo"),
            (imul(2), "CopyTo"),
        ]
        for action, member in cases:
            with self.subTest(member=member):
                target = wrap("IList", THROWING, [0, 0, 0])
                self.assertEqual(len(target), 3)
                with self.assertRaises(RuntimeError) as caught:
                    action(target)
                self.assertEqual(str(caught.exception), failure(member))

    def test_partial_work_is_kept(self):
        # a fixed-size array behind the list interface refuses additions
        target = wrap("IList", OBJECT_ARRAY, [1, 2])
        with self.assertRaises(RuntimeError) as caught:
            target.append(3)
        self.assertEqual(str(caught.exception),
                         PROXY % ("System.NotSupportedException", "Collection was of a fixed size."))
        # the collection base validates each addition: the ones before the refusal stay
        for action in (lambda s: s.extend([8, "refused", 9]), iadd([8, "refused", 9]),
                       lambda s: s.extend(iter([8, "refused", 9]))):
            target = wrap("ColBase", COLLECTION_BASE, [1])
            with self.assertRaises(RuntimeError) as caught:
                action(target)
            self.assertEqual(str(caught.exception), PROXY % ("System.ArgumentException", "ProbeCollection refuses 'refused'"))
            self.assertEqual(contents(target), "[1, 8]")
        target = wrap("ColBase", COLLECTION_BASE, [1, 2, 3])
        with self.assertRaises(RuntimeError):
            target[0:3] = [7, "refused", 9]
        self.assertEqual(contents(target), "[7, 2, 3]")

    def test_a_failed_capacity_reservation_leaves_the_list_unchanged(self):
        target = wrap("ArrList", ARRAY_LIST, [1])
        probe.fail("EnsureCapacity")
        with self.assertRaises(RuntimeError) as caught:
            target.extend([2, 3])
        probe.fail(None)
        self.assertEqual(str(caught.exception), PROXY % ("System.InvalidOperationException",
                                                         "ArrayList.EnsureCapacity failed on request"))
        self.assertEqual(contents(target), "[1]")

    def test_a_failing_element_comparison(self):
        target = wrap("IList", ARRAY_LIST, [])
        target.append(sysobj(probe.new_item(1, probe.THROW_ON_EQUALS)))
        for action in (lambda: 5 in target, lambda: target.count(5), lambda: target.index(5), lambda: target.remove(5)):
            with self.assertRaises(RuntimeError) as caught:
                action()
            self.assertEqual(str(caught.exception), PROXY % ("System.InvalidOperationException", "Equals failed for item 1"))

    def test_a_failing_shim_member_leaves_no_result(self):
        target = wrap("ArrList", ARRAY_LIST, DATA)
        for member, action in (("SqGetItemNoCheck", lambda: target[1:3]), ("SqGetItem", lambda: target[0]),
                               ("Pop", lambda: target.pop()), ("SqLength", lambda: len(target)),
                               ("SqLength", lambda: target.length), ("MpRemoveItems", lambda: target.__delitem__(slice(2))),
                               ("Sort", lambda: target.sort()), ("IndexBy", lambda: target.index(1))):
            with self.subTest(member=member):
                probe.fail(member)
                with self.assertRaises(RuntimeError) as caught:
                    action()
                probe.fail(None)
                self.assertEqual(str(caught.exception),
                                 PROXY % ("System.InvalidOperationException", "ArrayList." + member + " failed on request"))
        self.assertEqual(contents(target), repr(DATA))


class CollectionIteration(CollectionCase):
    """Collections without indexing are read through their own iteration."""

    MISCOUNT = raises(ValueError, "argument must be iterable or sequence")

    def test_an_iteration_that_disagrees_with_the_length(self):
        for managed in (SHORT, LONG):
            for name, action in (("concat", lambda c: c + [1]), ("repeat", lambda c: c * 2),
                                 ("repeat zero", lambda c: c * 0), ("copy", lambda c: c.copy()),
                                 ("concat iterator", lambda c: c + iter([1]))):
                with self.subTest(managed=managed, case=name):
                    collection = wrap("ICol", managed, [1, 2, 3])
                    self.assertEqual(outcome_of(action, collection), self.MISCOUNT)

    def test_the_length_and_membership_come_from_the_collection(self):
        collection = wrap("ICol", SHORT, [1, 2, 3])
        self.assertEqual(len(collection), 3)
        self.assertEqual(collection.length, 3)
        self.assertEqual(list(collection), [1, 2])


class ArrayListCapacity(CollectionCase):

    def test_an_extension_of_known_size_reserves_its_room_first(self):
        target = wrap("ArrList", ARRAY_LIST, [])
        self.assertEqual(probe.capacity(handle_of(target)), 0)
        target.extend(range(37))
        self.assertEqual(probe.capacity(handle_of(target)), 37)
        self.assertEqual(contents(target), repr(list(range(37))))


class SequenceProtocolSlots(CollectionCase):
    """The element slots as C code reaches them (PySequence_GetItem and friends), where
    the interpreter adds the length to a negative index before the slot sees it."""

    def setUp(self):
        super(SequenceProtocolSlots, self).setUp()
        api = ctypes.pythonapi
        self.get = api.PySequence_GetItem
        self.get.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
        self.get.restype = ctypes.py_object
        self.set = api.PySequence_SetItem
        self.set.argtypes = [ctypes.py_object, ctypes.c_ssize_t, ctypes.py_object]
        self.set.restype = ctypes.c_int
        self.delete = api.PySequence_DelItem
        self.delete.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
        self.delete.restype = ctypes.c_int

    def test_element_slots(self):
        for label, kind, managed in SEQUENCES:
            with self.subTest(subject=label):
                target = wrap(kind, managed, DATA)
                self.assertEqual(self.get(target, 1), DATA[1])
                self.assertEqual(self.get(target, -1), DATA[-1])
                self.assertEqual(outcome_of(lambda s: self.get(s, 6), target), INDEX_RANGE)
                self.assertEqual(outcome_of(lambda s: self.get(s, BIG), target),
                                 raises(OverflowError, WIDTH % BIG))
                self.set(target, 0, 9)
                self.assertEqual(outcome_of(lambda s: self.set(s, -7, 9), target), INDEX_RANGE)
                self.assertEqual(outcome_of(lambda s: self.set(s, BIG, 9), target), raises(OverflowError, WIDTH % BIG))
                self.assertEqual(contents(target), repr([9] + DATA[1:]))

    def test_element_removal_slot(self):
        for label, kind, managed in RESIZABLE:
            with self.subTest(subject=label):
                target = wrap(kind, managed, DATA)
                self.delete(target, -1)
                self.assertEqual(outcome_of(lambda s: self.delete(s, 9), target), INDEX_RANGE)
                self.assertEqual(outcome_of(lambda s: self.delete(s, BIG), target), raises(OverflowError, WIDTH % BIG))
                self.assertEqual(contents(target), repr(DATA[:-1]))


class ManagedElements(CollectionCase):
    """Managed objects as elements: in by handle, out as companion objects."""

    def test_round_trip(self):
        for label, kind, managed in RESIZABLE:
            with self.subTest(subject=label):
                target = wrap(kind, managed, [])
                first = sysobj(probe.new_item(1))
                target.append(first)
                target.append(sysobj(probe.new_item(2)))
                # equality is the managed side's: an item of the same key is equal
                same = sysobj(probe.new_item(1))
                self.assertIn(same, target)
                self.assertEqual(target.count(same), 1)
                self.assertEqual(target.index(sysobj(probe.new_item(2))), 1)
                element = target[0]
                self.assertEqual(type(element).__name__, "Object")
                self.assertIsNot(element, first)
                # the element read back stands for the same managed object
                self.assertEqual(target.index(element), 0)
                self.assertEqual([target.index(e) for e in target.copy()], [0, 1])
                self.assertEqual(contents(target), "[ProbeItem#1, ProbeItem#2]")
                target.remove(same)
                self.assertEqual(contents(target), "[ProbeItem#2]")

    def test_a_wrapper_as_an_element(self):
        inner = wrap("IList", OBJECT_LIST, [1])
        outer = wrap("ArrList", ARRAY_LIST, [])
        outer.append(inner)
        outer.append(outer)
        self.assertIn(inner, outer)
        self.assertEqual(outer.index(outer), 1)
        # the managed list holds itself: removing it breaks the cycle
        outer.remove(outer)
        self.assertEqual(len(outer), 1)


class ReferenceCounts(CollectionCase):
    """No operation keeps or loses a reference to the Python objects it handles."""

    def test_repeated_operations(self):
        marker = ("a tuple", "of strings")
        source = [marker[0], marker[1]]
        target = wrap("IList", OBJECT_LIST, DATA)
        actions = [
            lambda: target + source,
            lambda: target + tuple(source),
            lambda: target + iter(source),
            lambda: target * 3,
            lambda: target[::-1],
            lambda: target.__setitem__(slice(0, 2), source),
            lambda: target.__setitem__(slice(0, 2), tuple(source)),
            lambda: target.extend(source),
            lambda: target.__delitem__(slice(-2, None)),
            lambda: marker[0] in target,
            lambda: outcome_of(lambda s: s.index(marker), target),
            lambda: outcome_of(lambda s: s.pop(marker), target),
        ]
        for index, action in enumerate(actions):
            with self.subTest(action=index):
                action()
                gc.collect()
                before = (sys.getrefcount(source), sys.getrefcount(marker[0]), sys.getrefcount(marker))
                for _ in range(50):
                    action()
                gc.collect()
                after = (sys.getrefcount(source), sys.getrefcount(marker[0]), sys.getrefcount(marker))
                self.assertEqual(after, before)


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
