"""What an operation of the fixed collection wrappers asks of the managed side: the shim
calls it makes, call by call; managed failures, which are the operation's error and leave
the work done before them; managed objects as elements; and the Python references the
operations keep, none.
"""
import gc
import sys
import unittest

import collection_support
from collection_support import (ARRAY_LIST, COLLECTION_BASE, DATA, EVERY, INT_ARRAY, OBJECT_ARRAY, OBJECT_LIST, PROXY,
                                READ_ONLY, RESIZABLE, SHIMS, THROWING, CollectionCase, assignable_to, contents,
                                delitem, handle_of, iadd, imul, outcome_of, setitem, sysobj, wrap)

orbyte = None
hooks = None
probe = None
TYPES = {}


def setUpModule():
    global orbyte, hooks, probe, TYPES
    orbyte, hooks, probe, TYPES = collection_support.set_up()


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
                    "System.OverflowException", "the collections hold integers of at most 64 bits, signed"))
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


class ArrayListCapacity(CollectionCase):

    def test_an_extension_of_known_size_reserves_its_room_first(self):
        target = wrap("ArrList", ARRAY_LIST, [])
        self.assertEqual(probe.capacity(handle_of(target)), 0)
        target.extend(range(37))
        self.assertEqual(probe.capacity(handle_of(target)), 37)
        self.assertEqual(contents(target), repr(list(range(37))))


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


if __name__ == "__main__":
    unittest.main()
