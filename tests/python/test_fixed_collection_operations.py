"""The collection, list, array, array-list and collection-base wrappers, operation by operation.

The behaviour tables run each operation twice: on a Python list, and on a wrapper
over a fresh managed collection holding the same items. They compare the outcome
(the result, or the exception's type and text) and the contents afterwards, read
from the managed side by the probe, not through the wrapper. The Python list is
the oracle wherever the wrappers follow it; a case that states its own outcome is
one where the wrappers differ from the Python list on purpose, and says why.
"""
import ctypes
import sys
import unittest

import collection_support
from collection_support import (BIG, DATA, EVERY, INDEX_RANGE, INT_ARRAY, LONG, OBJECT_ARRAY, OBJECT_LIST, PROXY,
                                RESIZABLE, SEQUENCES, SHORT, WIDTH, CollectionCase, contents, delitem, iadd, imul, ok,
                                outcome_of, raises, self_reversed, setitem, wrap)

orbyte = None
hooks = None
probe = None
TYPES = {}


def setUpModule():
    global orbyte, hooks, probe, TYPES
    orbyte, hooks, probe, TYPES = collection_support.set_up()


# ------------------------------------------------------------------- behaviour tables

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


class Huge(object):
    """A sequence that claims more items than any list can hold."""

    def __len__(self):
        return sys.maxsize

    def __getitem__(self, index):
        raise IndexError(index)


UNKNOWN = raises(TypeError, "unknown variant type")
NOT_IN_LIST = raises(ValueError, "value is not in list")
SIZES = "attempt to assign sequence of size %d to extended slice of size %d"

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


if __name__ == "__main__":
    unittest.main()
