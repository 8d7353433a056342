"""The generic list wrappers `_ListWrapper_<TAG>` of `_tesmar._generic` over managed
List<T>: the operation table of the list-interface wrappers run on a Python list and
on list wrappers of each element form (class, string with None, bytes, object), the
slice deletion convention seen through the stand-in's call log, the byte-array buffer
views, and the types.

Managed lists come from the generated probe (`GenericProbe.NewSource_<TAG>`: a .NET
List<T> of the given items)."""
import ctypes
import gc
import sys
import unittest

import support
import generic_support as gs

orbyte = None
hooks = None
GENERIC = None
METHODS = gs.HELPERS + ["extend", "append", "insert", "remove", "pop", "clear", "index", "count", "sort",
                           "reverse", "copy", "contains"]


def setUpModule():
    global orbyte, hooks, GENERIC
    gs.set_up()
    orbyte, hooks, GENERIC = gs.orbyte, gs.hooks, gs.GENERIC
    for type_ in list_types().values():
        hooks.register_sealed(type_)
    hooks.register_sealed(orbyte.Node)


def list_types():
    return {name: getattr(GENERIC, name) for name in dir(GENERIC) if name.startswith("_ListWrapper_")}


def wrapper(tag, items):
    fn = gs.probe._sources.get(tag)
    if fn is None:
        fn = gs.probe._sources[tag] = gs.probe._base.function(
            "NewSource_" + tag, ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
            type_name=gs.GENERIC_PROBE)
    return hooks.seal_wrap(fn(list(items), 0, -1), getattr(GENERIC, "_ListWrapper_" + tag))


def forms():
    nodes = [orbyte.Node(name) for name in "abcde"]
    segments = [support.new_stand_in(gs.probe._base, "Entities.CompositeCurve+Segment",
                                     orbyte.entities.CompositeCurve.Segment) for _ in range(5)]
    return [
        ("class", "BA8236A1", nodes, False, lambda x: x),
        ("nested class", "433D4525", segments, False, lambda x: x),
        ("string", "B3A70401", ["b", None, "\u00fc", "a", "\U0001d11e"], False, lambda x: x),
        ("bytes", "728689B6", [b"a", b"", b"cd", None, b"e"], False, lambda x: None if x is None else bytes(x)),
        ("object", "AB001DF4", [1, "s", None, 2.5, "t"], False, lambda x: x),
    ]


class ListTableTests(gs.ListCase):
    def test_each_case_matches_a_python_list(self):
        for form, tag, values, sortable, plain in forms():
            for name, operation in gs.CASES:
                if name in gs.SORTING and not sortable:
                    continue
                with self.subTest(form=form, case=name):
                    expected = gs.outcome(operation, list(values[:4]), values)
                    w = wrapper(tag, values[:4])
                    got = gs.outcome(operation, w, values)
                    self.assertEqual(normalise(got, plain), normalise(expected, plain))
                    del w


def normalise(value, plain):
    if isinstance(value, (list, tuple)):
        return type(value)(normalise(v, plain) for v in value)
    if isinstance(value, (bytes, bytearray)):
        return plain(value)
    return value


class ListRuleTests(gs.ListCase):
    def test_a_contiguous_slice_deletion_names_its_lowest_index(self):
        cases = [(slice(1, 4), (1, 3, -1)), (slice(None, None, 3), (9, 4, -3)), (slice(None, None, -1), (0, 10, -1)),
                 (slice(5, 5), (5, 0, -1)), (slice(0, 0), (0, 0, -1)), (slice(8, 2, -3), (8, 2, -3))]
        for key, arguments in cases:
            with self.subTest(key=key):
                w = wrapper("B3A70401", [str(i) for i in range(10)])
                expected = [str(i) for i in range(10)]
                del expected[key]
                calls = gs.ListCase.calls_of(self, lambda: w.__delitem__(key))
                self.assertEqual(calls, ["SqLength", "MpRemoveItems(%d,%d,%d)" % arguments])
                self.assertEqual(w[:], expected)

    def test_repetition_by_none_reads_the_elements(self):
        w = wrapper("B3A70401", ["a", "b"])
        calls = self.calls_of(lambda: self.assertEqual(w * 0, []))
        self.assertEqual(calls, ["SqLength", "SqGetItemNoCheck(0)", "SqGetItemNoCheck(1)"])

    def test_extension_reserves_room_first(self):
        w = wrapper("B3A70401", ["a"])
        calls = self.calls_of(lambda: w.extend(["b", "c"]))
        self.assertEqual(calls, ["EnsureCapacity(2)", "Add", "Add"])

        class Huge(object):
            def __len__(self):
                return 2 ** 31

            def __getitem__(self, index):
                raise AssertionError("no item is read")

        with self.assertRaises(OverflowError):
            self.assertEqual(self.calls_of(lambda: w.extend(Huge())), [])

    def test_pop_none_is_pop_without_an_index(self):
        w = wrapper("B3A70401", ["a", "b"])
        self.assertEqual(self.calls_of(lambda: self.assertEqual(w.pop(None), "b")), ["Pop(0,0)"])

    def test_self_overlapping_stores(self):
        gs.probe.decline(True)
        w = wrapper("B3A70401", ["a", "b", "c", "d"])
        w[::-1] = w
        self.assertEqual(w[:], ["d", "c", "b", "a"])

    def test_an_element_that_comes_back_as_no_object_fails(self):
        no_object = gs.probe._base.function("CollectionShimsNoObject", None, ctypes.c_ubyte)
        for make in (lambda: wrapper("B3A70401", ["a", "b"]), lambda: wrapper("AB001DF4", [1, 2])):
            w = make()
            no_object(1)
            try:
                for name, action in (("item", lambda: w[0]), ("slice", lambda: w[:]), ("copy", w.copy),
                                     ("repetition", lambda: w * 2), ("concatenation", lambda: w + [3]),
                                     ("pop", w.pop)):
                    with self.subTest(name=name):
                        with self.assertRaises(SystemError) as caught:
                            action()
                        self.assertEqual(str(caught.exception), "the managed list delivered no element")
            finally:
                no_object(0)

    def test_byte_views_are_released_exactly_once(self):
        w = wrapper("728689B6", [b"x"])
        data = bytearray(b"abc")
        for action in (lambda: w.append(data), lambda: data in w, lambda: w.count(data), lambda: w.index(data),
                       lambda: w.insert(0, data), lambda: w.__setitem__(0, data),
                       lambda: w.__setitem__(slice(0, 1), [data]), lambda: w.remove(data), lambda: w.extend([data]),
                       lambda: w.index(data, 2 ** 31), lambda: w.insert(2 ** 31, data)):
            try:
                action()
            except (ValueError, OverflowError):
                pass
            data.append(1)  # a view still held would refuse the resize
            data.pop()
        self.assertIn(b"abc", [bytes(x) for x in w])
        with self.assertRaises(TypeError):
            w.append(5)
        mv = memoryview(b"mv")
        w.append(mv)
        self.assertEqual(bytes(w[-1]), b"mv")
        mv.release()


class ListTypeTests(gs.ListCase):
    def test_types(self):
        types = list_types()
        self.assertEqual(len(types), 8)
        for name, type_ in sorted(types.items()):
            with self.subTest(name):
                self.assertFalse(type_.__flags__ & (gs.PY_TYPE_FLAGS_BASETYPE | gs.PY_TYPE_FLAGS_HAVE_GC))
                with self.assertRaises(TypeError) as caught:
                    type_()
                self.assertEqual(str(caught.exception), "type has no available constructor")
                self.assertEqual([m for m in type_.__dict__ if m in METHODS], METHODS)

    def test_class_form_helpers(self):
        T = GENERIC._ListWrapper_B3A70401
        w = wrapper("B3A70401", ["a"])
        self.assertTrue(T._is_assignable(w))
        self.assertFalse(T._is_assignable(5))
        self.assertEqual(tuple(T._cast_as(None)), (0, None))
        status, cast = T._cast_as(w)
        self.assertEqual(cast[:], ["a"])
        with self.assertRaises(TypeError) as caught:
            T._reinterpret_obj(5)
        self.assertEqual(str(caught.exception), "_reinterpret_obj() expects a .Net Object argument, got a int object")

    def test_a_handle_of_another_list_is_refused_naming_the_type_plainly(self):
        wrapper("B3A70401", [])
        strings = gs.probe._sources["B3A70401"](["a"], 0, -1)
        nodes = hooks.seal_wrap(strings, GENERIC._ListWrapper_BA8236A1)
        with self.assertRaises(RuntimeError) as caught:
            len(nodes)
        text = str(caught.exception)
        self.assertTrue(text.startswith("Proxy error(System.InvalidCastException): the handle does not refer to a "
                                        "List<Zorvik.Orbyte.Node> (System.Collections.Generic.List`1[[System.String"),
                        text)


if __name__ == "__main__":
    unittest.main()
