"""The generic list-interface wrappers `_IListWrapper_<TAG>` and the collection wrapper
`_IColWrapper_DBF101DE` of `_tesmar._generic`: one table of list operations run on a
Python list and on wrappers of several element forms, the slicing rules seen through
the stand-in's call log, the collection wrapper, the types and their validity.

The probe, the operation table and the handle accounting are shared with the other
generic collection suites (`generic_support`)."""
import sys
import unittest

import support
from generic_support import (CASES, HELPERS, MISSING, PY_TYPE_FLAGS_BASETYPE, PY_TYPE_FLAGS_HAVE_GC, SORTING, ListCase,
                             full_name, gen, norm, outcome, wrapper_types)
import generic_support

orbyte = None
hooks = None
probe = None
GENERIC = None
LIST_METHODS = HELPERS + ["extend", "insert", "pop", "index", "count", "sort", "reverse", "copy", "append", "remove",
                          "clear", "contains"]
COLLECTION_METHODS = HELPERS + ["append", "remove", "clear", "extend", "contains", "count", "copy"]
MODIFIED = "the collection was modified during the operation"


def setUpModule():
    global orbyte, hooks, probe, GENERIC
    generic_support.set_up()
    orbyte, hooks, probe, GENERIC = (generic_support.orbyte, generic_support.hooks, generic_support.probe,
                                     generic_support.GENERIC)


# ------------------------------------------------------------- the operation table

def forms():
    """(form, tag, five distinct values in ascending order where they have one, sortable)"""
    objects = [orbyte.CustomObject(name) for name in "abcde"]
    return [
        ("int32", "1C150A13", [-7, 0, 3, 2147483647, 12], True),
        ("double", "23DE84C0", [-1.25, 0.5, 2.0, 1e300, float("inf")], True),
        ("class", "14819591", objects, False),
    ]


class OperationTableTests(ListCase):
    """Each case on a Python list and on a wrapper: the same result or exception type,
    and the same contents afterwards."""

    def test_each_case_matches_a_python_list(self):
        for form, tag, values, sortable in forms():
            for name, operation in CASES:
                if name in SORTING and not sortable:
                    continue
                for bulk_declined in (False, True):
                    with self.subTest(form=form, case=name, bulk_declined=bulk_declined):
                        probe.decline(bulk_declined)
                        expected = outcome(operation, list(values[:4]), values)
                        wrapper = probe.wrapper(tag, values[:4])
                        self.assertEqual(outcome(operation, wrapper, values), expected)
                        self.assertEqual(type(wrapper), getattr(GENERIC, "_IListWrapper_" + tag))
                        del wrapper

    def test_elements_come_back_in_the_declared_element_type(self):
        objects = [orbyte.CustomObject("a"), None]
        w = probe.wrapper("311B4858", objects)  # Z3DObject elements, CustomObject values
        self.assertEqual([type(x) for x in w], [orbyte.Z3DObject, type(None)])
        self.assertEqual(type(w[0]), orbyte.Z3DObject)
        self.assertEqual(w.pop(0).name, "a")
        self.assertEqual([type(x) for x in probe.wrapper("1C150A13", [1]) * 2], [int, int])
        self.assertEqual([type(x) for x in probe.wrapper("23DE84C0", [1.0])[:]], [float])

    def test_a_class_element_may_be_none_and_a_subtype(self):
        w = probe.wrapper("311B4858", [])
        w.append(None)
        w.append(orbyte.CustomObject("c"))
        w.insert(0, None)
        w[1] = orbyte.CustomObject("d")
        self.assertEqual(norm(w[:], w), [None, ("object", "d"), ("object", "c")])
        self.assertIsNone(w.pop(0))
        self.assertEqual(w.count(None), 0)


# ---------------------------------------------------------------- the slicing rules


class SlicingRuleTests(ListCase):
    def test_slice_deletion_hands_the_highest_index_and_a_negative_step(self):
        cases = [(slice(1, 4), (3, 3, -1)), (slice(None, None, 3), (9, 4, -3)), (slice(None, None, -2), (9, 5, -2)),
                 (slice(5, 5), (4, 0, -1)), (slice(0, 0), (0, 0, -1)), (slice(2, 5), (4, 3, -1)),
                 (slice(1, 8, 3), (7, 3, -3)), (slice(None, None, -1), (9, 10, -1)), (slice(8, 2, -3), (8, 2, -3))]
        for key, arguments in cases:
            with self.subTest(key=key):
                w = probe.wrapper("1C150A13", range(10))
                expected = list(range(10))
                del expected[key]
                calls = self.calls_of(lambda: w.__delitem__(key))
                self.assertEqual(calls, ["SqLength", "MpRemoveItems(%d,%d,%d)" % arguments])
                self.assertEqual(w[:], expected)

    def test_an_empty_selection_reads_nothing(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])
        self.assertEqual(self.calls_of(lambda: self.assertEqual(w[5:1], [])), ["SqLength"])
        self.assertEqual(self.calls_of(lambda: w.__setitem__(slice(0, 0), [])), ["SqLength"])
        self.assertEqual(self.calls_of(lambda: self.assertEqual(w * 0, [])), ["SqLength"])
        self.assertEqual(self.calls_of(lambda: self.assertEqual(w * -5, [])), ["SqLength"])

    def test_reading_and_storing_by_index(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])
        self.assertEqual(self.calls_of(lambda: w[-1]), ["SqLength", "SqGetItem(2)"])
        with self.assertRaises(IndexError) as caught:
            self.calls_of(lambda: w[-4])
        self.assertEqual(str(caught.exception), "list index out of range")
        self.assertEqual(self.calls_of(lambda: self.assertRaises(IndexError, lambda: w[-4])),
                         ["SqLength", "SqGetItem(-1)"])
        self.assertEqual(self.calls_of(lambda: self.assertRaises(IndexError, lambda: w[-(2 ** 31 + 3)])),
                         ["SqLength", "SqGetItem(-2147483648)"])
        self.assertEqual(self.calls_of(lambda: w.__delitem__(2)), ["SqLength", "RemoveAt(2)"])
        self.assertEqual(self.calls_of(lambda: w.__setitem__(-1, 9)), ["SqLength", "SqSetItem(1)"])
        for key, value in ((2 ** 31, 2 ** 31), (-(2 ** 31 + 3), -(2 ** 31 + 1))):
            for action in (lambda: w[key], lambda: w.__setitem__(key, 1), lambda: w.__delitem__(key)):
                with self.assertRaises(OverflowError) as caught:
                    self.assertEqual(self.calls_of(action), [])
                self.assertEqual(str(caught.exception), "the index (%d) is out of the INT32 range" % value)
        with self.assertRaises(IndexError):
            w[2 ** 70]
        for key in ("1", 1.0, None):
            with self.assertRaises(TypeError) as caught:
                w[key]
            self.assertEqual(str(caught.exception), "list indices must be integers or slices, not %s"
                             % type(key).__name__)
            with self.assertRaises(TypeError):
                w[key] = 1

    def test_slice_assignment_keeps_the_length(self):
        w = probe.wrapper("1C150A13", [1, 2, 3, 4])
        with self.assertRaises(ValueError) as caught:
            w[1:3] = [7]
        self.assertEqual(str(caught.exception), "attempt to assign sequence of size 1 to extended slice of size 2")
        with self.assertRaises(ValueError):
            w[:] = range(5)
        for value in ({1, 2}, {1: 2, 3: 4}, iter([1, 2]), gen([1, 2]), 5, None):
            with self.assertRaises(TypeError) as caught:
                w[::2] = value
            self.assertEqual(str(caught.exception), "must assign iterable to extended slice")
        self.assertEqual(w[:], [1, 2, 3, 4])
        calls = self.calls_of(lambda: w.__setitem__(slice(0, 3), range(3)))
        self.assertEqual(calls, ["SqLength"] + ["SqSetItemNoChek(%d)" % i for i in range(3)])
        self.assertEqual(w[:], [0, 1, 2, 4])

    def test_a_managed_source_is_offered_whole_then_read_item_by_item(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])
        other = probe.wrapper("1C150A13", [7, 8, 9])
        self.assertEqual(self.calls_of(lambda: w.__setitem__(slice(None), other)),
                         ["SqLength", "SqLength", "MpSetItems(0,3,1)"])
        self.assertEqual(w[:], [7, 8, 9])
        probe.decline(True)
        calls = self.calls_of(lambda: w.__setitem__(slice(None, None, -1), probe.wrapper("1C150A13", [4, 5, 6])))
        self.assertEqual(calls[:3], ["SqLength", "SqLength", "MpSetItems(2,3,-1)"])
        self.assertEqual(w[:], [6, 5, 4])

    def test_self_overlapping_stores_see_the_source_as_it_was(self):
        # the managed side declines: the items of the source are read before the first store
        probe.decline(True)
        for key in (slice(None), slice(None, None, -1)):
            for second_wrapper in (False, True):
                with self.subTest(key=key, second_wrapper=second_wrapper):
                    w = probe.wrapper("1C150A13", [1, 2, 3, 4])
                    source = GENERIC._IListWrapper_1C150A13._cast_as(w)[1] if second_wrapper else w
                    self.assertIsNot(source, w) if second_wrapper else None
                    expected = [1, 2, 3, 4]
                    expected[key] = list(expected)
                    w[key] = source
                    self.assertEqual(w[:], expected)

    def test_a_source_that_shrinks_the_list_while_read_fails_managed(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])

        class Shrinking(object):
            def __len__(self):
                return 3

            def __getitem__(self, index):
                if index == 0:
                    del w[-1]
                if index >= 3:
                    raise IndexError(index)
                return 10 + index

        with self.assertRaises(RuntimeError) as caught:
            w[:] = Shrinking()
        self.assertIn("Proxy error", str(caught.exception))
        self.assertEqual(w[:], [10, 11])


# ------------------------------------------------------------------- the methods


class ListMethodTests(ListCase):
    def test_pop_none_is_pop_without_an_index(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])
        got = []
        self.assertEqual(self.calls_of(lambda: got.append(w.pop(None))), ["Pop(0,0)"])
        self.assertEqual((got, w[:]), ([3], [1, 2]))
        self.assertEqual(self.calls_of(lambda: w.pop(-1)), ["Pop(1,-1)"])
        self.assertEqual(self.calls_of(w.pop), ["Pop(0,0)"])

    def test_pop_refusals(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])
        with self.assertRaises(OverflowError) as caught:
            self.calls_of(lambda: w.pop(2 ** 31))
        self.assertEqual(str(caught.exception), "the index (2147483648) is out of the INT32 range")
        with self.assertRaises(TypeError) as caught:
            w.pop(1, 2)
        self.assertEqual(str(caught.exception), "pop() takes at most 1 argument (2 given)")
        with self.assertRaises(TypeError) as caught:
            w.pop("1")
        self.assertEqual(str(caught.exception), "argument should be integer or None, not 'str'")
        with self.assertRaises(IndexError) as caught:
            w.pop(3)
        self.assertEqual(str(caught.exception), "pop index out of range")
        w.clear()
        with self.assertRaises(IndexError) as caught:
            w.pop()
        self.assertEqual(str(caught.exception), "pop from empty list")

    def test_insert_and_index_pass_their_positions_unchanged(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])
        self.assertEqual(self.calls_of(lambda: w.insert(-1, 9)), ["Insert(-1)"])
        self.assertEqual(self.calls_of(lambda: w.index(2)), ["IndexBy(0,0,0,0)"])
        self.assertEqual(self.calls_of(lambda: w.index(2, 1)), ["IndexBy(1,1,0,0)"])
        self.assertEqual(self.calls_of(lambda: w.index(2, -3, 3)), ["IndexBy(1,-3,1,3)"])
        for action in (lambda: w.insert(2 ** 31, 1), lambda: w.index(2, 0, 2 ** 31), lambda: w.index(2, -2 ** 31 - 1)):
            with self.assertRaises(OverflowError):
                self.assertEqual(self.calls_of(action), [])
        with self.assertRaises(TypeError):
            w.insert(2 ** 31, "x")  # the element is converted before the index is checked
        with self.assertRaises(ValueError) as caught:
            w.index(99)
        self.assertEqual(str(caught.exception), "value is not in list")

    def test_elements_the_converter_refuses_raise_rather_than_count_as_absent(self):
        ints, doubles = probe.wrapper("1C150A13", [1]), probe.wrapper("23DE84C0", [1.0])
        objects = probe.wrapper("14819591", [])
        for w, bad in ((ints, "1"), (ints, 2 ** 31), (doubles, 1), (objects, 5)):
            for action in (lambda: bad in w, lambda: w.count(bad), lambda: w.index(bad), lambda: w.remove(bad),
                           lambda: w.append(bad), lambda: w.contains(bad), lambda: w.insert(0, bad)):
                with self.assertRaises((TypeError, OverflowError)):
                    self.assertEqual(self.calls_of(action), [])
        with self.assertRaises(TypeError) as caught:
            objects.append(5)
        self.assertEqual(str(caught.exception), "can't build CustomObject value from 'int'")
        self.assertEqual((ints[:], doubles[:], objects[:]), ([1], [1.0], []))

    def test_sort_refuses_a_key_before_calling(self):
        w = probe.wrapper("1C150A13", [3, 1, 2])
        with self.assertRaises(ValueError) as caught:
            self.assertEqual(self.calls_of(lambda: w.sort(key=len)), [])
        self.assertEqual(str(caught.exception), "custom sorting key is not supported")
        self.assertEqual(self.calls_of(lambda: w.sort(None, 1)), ["Sort(1)"])
        self.assertEqual(w[:], [3, 2, 1])

    def test_sort_is_stable_and_orders_as_python(self):
        values = [2.0, float("-inf"), 0.5, -0.0, 0.0, 1e-300, -2.5]
        w = probe.wrapper("23DE84C0", values)
        w.sort()
        self.assertEqual(w[:], sorted(values))
        self.assertEqual([str(x) for x in w[2:4]], [str(x) for x in sorted(values)[2:4]])  # -0.0 before 0.0
        w.sort(reverse=True)
        self.assertEqual(w[:], sorted(values, reverse=True))

    def test_extend_ways(self):
        w = probe.wrapper("1C150A13", [1])
        self.assertEqual(self.calls_of(lambda: w.extend(probe.wrapper("1C150A13", [2, 3]))), ["SqInplaceConcat"])
        probe.decline(True)
        calls = self.calls_of(lambda: w.extend(probe.wrapper("1C150A13", [4])))
        self.assertEqual(calls, ["SqInplaceConcat", "SqLength", "SqGetItem(0)", "Add"])

        class Listish(list):
            def __iter__(self):
                raise AssertionError("a list subclass is read as a sequence")

        w.extend(Listish([5, 6]))

        def broken():
            yield 7
            yield 8
            raise KeyError("generator")

        with self.assertRaises(KeyError):
            w.extend(broken())
        with self.assertRaises(TypeError):
            w.extend([9, "x", 10])
        with self.assertRaises(ValueError) as caught:
            w.extend(5)
        self.assertEqual(str(caught.exception), "argument must be iterable or sequence")
        self.assertEqual(self.calls_of(lambda: w.extend([])), [])
        self.assertEqual(w[:], [1, 2, 3, 4, 5, 6, 7, 8, 9])
        before = sys.getrefcount(None)
        for _ in range(100):
            w.extend([1])
            w += [1]
        self.assertEqual(sys.getrefcount(None), before)

    def test_concatenation_takes_the_operand_unconverted(self):
        w = probe.wrapper("1C150A13", [1, 2])
        marker = object()
        self.assertEqual(w + [marker, "s"], [1, 2, marker, "s"])
        self.assertEqual(w + ("x",), [1, 2, "x"])
        self.assertEqual(w + range(2), [1, 2, 0, 1])
        self.assertEqual(w + {3}, [1, 2, 3])
        self.assertEqual(w + "ab", [1, 2, "a", "b"])
        self.assertEqual(w + {"k": 1}, [1, 2, "k"])
        self.assertEqual(w + probe.wrapper("1C150A13", [5]), [1, 2, 5])
        for bad in (5, None):
            with self.assertRaises(ValueError) as caught:
                w + bad
            self.assertEqual(str(caught.exception), "argument must be iterable or sequence")

    def test_repetition_shares_one_object_per_element(self):
        a, b = orbyte.CustomObject("a"), orbyte.CustomObject("b")
        got = probe.wrapper("14819591", [a, b]) * 3
        self.assertEqual(norm(got, None), [("object", n) for n in "ababab"])
        self.assertIs(got[0], got[2])
        self.assertIs(got[1], got[5])
        self.assertIsNot(got[0], got[1])

    def test_sizes_that_overflow_raise_memory_error_before_reading(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])

        class Huge(object):
            def __len__(self):
                return sys.maxsize

            def __getitem__(self, index):
                raise AssertionError("no item is read")

        for action in (lambda: w * sys.maxsize, lambda: w * (sys.maxsize // 2), lambda: w + Huge()):
            with self.assertRaises(MemoryError):
                self.assertEqual(self.calls_of(action), ["SqLength"])

    def test_in_place_operators_keep_the_receiver(self):
        w = probe.wrapper("1C150A13", [1, 2])
        same = w
        w += [3]
        self.assertIs(w, same)
        self.assertEqual(self.calls_of(lambda: w.__imul__(-1)), ["SqInplaceRepeat(-1)"])
        self.assertIs(w, same)
        with self.assertRaises(OverflowError) as caught:
            w *= 2 ** 31
        self.assertEqual(str(caught.exception), "the value of 'count' (2147483648) is out of the INT32 range")
        with self.assertRaises(ValueError):
            w += 5
        self.assertIs(w, same)

    def test_a_managed_exception_is_raised_and_leaves_no_result(self):
        w = probe.wrapper("1C150A13", [1, 2, 3])
        for member, action in (("SqGetItemNoCheck", lambda: w[:]), ("SqGetItemNoCheck", w.copy),
                               ("SqGetItemNoCheck", lambda: w * 2), ("SqGetItem", lambda: w[0]),
                               ("SqLength", lambda: len(w)), ("Add", lambda: w.append(1)),
                               ("Pop", w.pop), ("Sort", w.sort), ("SqSetItemNoChek", lambda: w.__setitem__(slice(0, 1), [5]))):
            with self.subTest(member=member):
                probe.fail(member)
                with self.assertRaises(RuntimeError) as caught:
                    action()
                self.assertIn(member + " failed on request", str(caught.exception))
                probe.fail(None)
        self.assertEqual(w[:], [1, 2, 3])

    def test_length_property_is_read_only(self):
        w = probe.wrapper("1C150A13", [1, 2])
        self.assertEqual((len(w), w.length), (2, 2))
        with self.assertRaises(AttributeError):
            w.length = 3


# ---------------------------------------------------------- the collection of poses


class CollectionWrapperTests(ListCase):
    def test_sized_container_and_membership(self):
        c = probe.poses(3)
        self.assertEqual((len(c), c.length, bool(c), bool(probe.poses(0))), (3, 3, True, False))
        p0, p1, p2 = c.copy()
        self.assertEqual([type(p) for p in (p0, p1, p2)], [orbyte.Pose] * 3)
        self.assertEqual([p.name for p in list(c)], ["p0", "p1", "p2"])
        self.assertTrue(p1 in c and c.contains(p1))
        self.assertEqual(c.count(p1), 1)
        c.remove(p1)
        self.assertFalse(p1 in c or c.contains(p1))
        with self.assertRaises(ValueError) as caught:
            c.remove(p1)
        self.assertEqual(str(caught.exception), "list.remove(x): x not in list")
        self.assertEqual(self.calls_of(lambda: c.append(None)), ["Add"])
        self.assertEqual(c.count(None), 1)
        c.clear()
        self.assertEqual(len(c), 0)

    def test_refused_elements_and_no_indexing(self):
        c = probe.poses(1)
        for action in (lambda: 5 in c, lambda: c.contains(5), lambda: c.count(5), lambda: c.append(5),
                       lambda: c.remove(5)):
            with self.assertRaises(TypeError) as caught:
                self.assertEqual(self.calls_of(action), [])
            self.assertEqual(str(caught.exception), "can't build Pose value from 'int'")
        with self.assertRaises(TypeError):
            c[0]
        with self.assertRaises(TypeError):
            c[0] = None

    def test_lists_made_from_the_collection(self):
        c = probe.poses(2)
        marker = object()
        got = c + [1, marker]
        self.assertEqual([p.name for p in got[:2]] + got[2:], ["p0", "p1", 1, marker])
        self.assertEqual([p.name for p in c + probe.poses(1)], ["p0", "p1", "p0"])
        self.assertEqual(len(c + range(3)), 5)
        twice = c * 2
        self.assertEqual([p.name for p in twice], ["p0", "p1", "p0", "p1"])
        self.assertIs(twice[0], twice[2])
        self.assertEqual((c * 0, c * -3, probe.poses(0) * 5), ([], [], []))
        for action in (lambda: c + 5, lambda: c.extend(5)):
            with self.assertRaises(ValueError) as caught:
                action()
            self.assertEqual(str(caught.exception), "argument must be iterable or sequence")

    def test_an_enumeration_that_miscounts_fails_every_list_made_of_it(self):
        for skew in (1, -1):
            c = probe.poses(2, skew)
            # a repetition by none still enumerates, once
            for action in (c.copy, lambda: c * 2, lambda: c * 0, lambda: c + [1], lambda: c + range(1),
                           lambda: c + {1}):
                with self.subTest(skew=skew):
                    with self.assertRaises(ValueError) as caught:
                        action()
                    self.assertEqual(str(caught.exception), MODIFIED)

    def test_a_negative_length_without_an_error_fails_clearly(self):
        c = probe.poses(0, -1)
        for action in (lambda: len(c), c.copy, lambda: c * 2, lambda: c + []):
            with self.assertRaises(SystemError) as caught:
                action()
            self.assertIn("negative length", str(caught.exception))

    def test_extend_and_in_place_operators(self):
        c = probe.poses(1)
        (p0,) = c.copy()
        self.assertEqual(self.calls_of(lambda: c.extend(probe.poses(2))), ["SqInplaceConcat"])
        probe.decline(True)
        self.assertEqual(self.calls_of(lambda: c.extend(probe.poses(1))), ["SqInplaceConcat", "Add"])
        with self.assertRaises(TypeError):
            c.extend([p0, 7])
        self.assertEqual(len(c), 5)
        same = c
        c += [p0]
        self.assertIs(c, same)
        self.assertEqual(self.calls_of(lambda: c.__imul__(-1)), ["SqInplaceRepeat(-1)"])
        self.assertIs(c, same)
        self.assertEqual(len(c), 0)
        with self.assertRaises(OverflowError) as caught:
            c *= 2 ** 31
        self.assertEqual(str(caught.exception), "the value of 'count' (2147483648) is out of the INT32 range")

    def test_type_helpers(self):
        T = GENERIC._IColWrapper_DBF101DE
        c = probe.poses(1)
        self.assertEqual(T._is_assignable(c), True)
        self.assertEqual(T._is_assignable(5), False)
        status, cast = T._cast_as(c)
        self.assertEqual((type(cast), len(cast)), (T, 1))
        self.assertEqual(type(T._type_of()).__name__, "Type")
        self.assertEqual(tuple(c._cast_from(c)), (0, None))
        with self.assertRaises(TypeError) as caught:
            T._reinterpret_obj(5)
        self.assertEqual(str(caught.exception), "cannot convert from  'int' to '%s'" % full_name(T))


# ------------------------------------------------------------------------- types


class TypeTests(ListCase):
    def test_every_type_is_registered_sealed_and_not_constructible(self):
        types = wrapper_types()
        self.assertIn("_IColWrapper_DBF101DE", types)
        self.assertEqual(len(types), 29)
        for name, type_ in sorted(types.items()):
            with self.subTest(name):
                self.assertEqual((type_.__name__, type_.__module__), (name, "zorvik.orbyte._tesmar._generic"))
                self.assertIs(type_.__dict__["_zorvik_clr_host"], None)
                self.assertIs(type_._zrvsc2p_handle, Ellipsis)
                self.assertFalse(type_.__flags__ & (PY_TYPE_FLAGS_BASETYPE | PY_TYPE_FLAGS_HAVE_GC))
                with self.assertRaises(TypeError) as caught:
                    type_()
                self.assertEqual(str(caught.exception), "type has no available constructor")
                with self.assertRaises(TypeError):
                    type("Derived", (type_,), {})
                methods = COLLECTION_METHODS if name.startswith("_IColWrapper_") else LIST_METHODS
                self.assertEqual([m for m in type_.__dict__ if m in methods], methods)
                self.assertIn("length", type_.__dict__)
                self.assertIsNone(type_.__doc__)

    def test_the_type_of_a_list_wrapper_is_its_managed_list_interface(self):
        T = GENERIC._IListWrapper_1C150A13
        w = probe.wrapper("1C150A13", [1])
        self.assertEqual(type(T._type_of()).__name__, "Type")
        self.assertTrue(T._is_assignable(w))
        self.assertFalse(T._is_assignable(probe.wrapper("23DE84C0", [1.0])))
        status, cast = T._cast_as(w)
        self.assertEqual(cast[:], [1])
        self.assertEqual(str(w), repr(w))
        with self.assertRaises(TypeError) as caught:
            T._reinterpret_obj(w)
        self.assertEqual(str(caught.exception), "cannot convert from  '%s' to '%s'" % (full_name(T), full_name(T)))


# --------------------------------------------------------- refused members (child)


# How the child reaches each list type: (path, how, arguments) as support.refusal_outcomes takes them.
INTS, DOUBLES, POSES = ("_tesmar._generic._IListWrapper_1C150A13", "_tesmar._generic._IListWrapper_23DE84C0",
                        "_tesmar._generic._IColWrapper_DBF101DE")
REACHES = [(INTS, "new", []), (DOUBLES, "_type_of", []), (POSES, "new", [])]


class RefusedMemberTests(unittest.TestCase):
    def run_refused(self, shim, member, code):
        return support.refusal_outcomes(self, shim, member, code, REACHES)

    def test_the_list_interface_table_itself(self):
        shim = "Zorvik.Tesmar.Generic.SiApiCntList_1C150A13"
        got = self.run_refused(shim, "SqSetItemNoChek", -7)
        self.assertEqual(got[INTS], [MISSING % (shim, "SqSetItemNoChek", -7), None])
        self.assertIsNone(got[DOUBLES])
        self.assertEqual(got[POSES], ["type has no available constructor", None])

    def test_the_collection_and_enumerable_tables_are_referenced(self):
        referenced = "one or more refereced type is not initialized"
        for shim, member, key in (("Zorvik.Tesmar.Generic.SiApiCntCollection_1C150A13", "CountOf", INTS),
                                  ("Zorvik.Tesmar.Generic.SiApiEnumerable_1C150A13", "GetEnumerator", INTS),
                                  ("Zorvik.Tesmar.Generic.SiApiEnumerable_DBF101DE", "GetEnumerator", POSES)):
            with self.subTest(shim=shim):
                got = self.run_refused(shim, member, 3)
                self.assertEqual(got[key], [referenced, MISSING % (shim, member, 3)])

    def test_a_collection_table_of_poses_without_count_of(self):
        shim = "Zorvik.Tesmar.Generic.SiApiCntCollection_DBF101DE"
        got = self.run_refused(shim, "CountOf", -1)
        self.assertEqual(got[POSES], [MISSING % (shim, "CountOf", -1), None])
        self.assertIsNone(got[DOUBLES])


if __name__ == "__main__":
    unittest.main()
