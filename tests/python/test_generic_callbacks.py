"""The typed sequence callbacks and the generic callback table handed to the managed
side at start-up: the managed probe reads Python lists, sequences and iterators of
each element form through them and calls the list and sequence operations with
elements it gives (`Zorvik.Tesmar.Testing.GenericProbe`)."""
import ctypes
import gc
import glob
import os
import sys
import unittest

import support

orbyte = None
hooks = None
probe = None
utilities = None
GENERIC_PROBE = b"Zorvik.Tesmar.Testing.GenericProbe"
LIST, SEQUENCE, ITERATOR = 0, 1, 2
GET_ITEM, SET_ITEM, ADD, INSERT, REMOVE, CONTAINS, INDEX_OF = range(7)
SEQ_CONTAINS, SEQ_INDEX_OF = 1, 2

# The 38 sub-tables in the order the managed side reads them.
TABLE_ORDER = [
    "pylist_289FE3BD", "pylist_3F98BF94", "pyiter_BA8236A1", "pylist_BA8236A1", "pylist_269F2716", "pylist_E4E20762",
    "pyiter_690D13E3", "pylist_690D13E3", "pyiter_A8761733", "pylist_A8761733", "pyiter_6FDAD6C7", "pylist_6FDAD6C7",
    "pylist_422E2CC8", "pylist_23DE84C0", "pylist_FAEE3A42", "pylist_1C150A13", "pyiter_1C150A13", "pylist_E2EB6BB6",
    "pyiter_E2EB6BB6", "pylist_B3A70401", "pylist_4FC011C9", "pylist_A987E49E",
    "pyseq_289FE3BD", "pyseq_3F98BF94", "pyseq_BA8236A1", "pyseq_269F2716", "pyseq_E4E20762", "pyseq_690D13E3",
    "pyseq_A8761733", "pyseq_6FDAD6C7", "pyseq_422E2CC8", "pyseq_23DE84C0", "pyseq_FAEE3A42", "pyseq_1C150A13",
    "pyseq_E2EB6BB6", "pyseq_B3A70401", "pyseq_4FC011C9", "pyseq_A987E49E",
]
FULL_TAGS = ("1C150A13", "6FDAD6C7", "BA8236A1", "E2EB6BB6")
# element forms read back as handles, through an enumerator of the tag
HANDLE_TAGS = ("BA8236A1", "A8761733", "6FDAD6C7", "E2EB6BB6")
FIRST_CALLBACK = {"pylist": "get_item", "pyseq": "get_item", "pyiter": "iter_next"}


def setUpModule():
    global orbyte, hooks, probe, utilities
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte, hooks = orbyte_module, _orbyte_testing
    utilities = orbyte.utilities
    hooks.join_runtime()
    probe = CallbackProbe()
    for tag in HANDLE_TAGS:
        hooks.register_sealed(getattr(orbyte._tesmar._generic, "_IterWrapper_" + tag))
    hooks.register_sealed(orbyte.Node)


class CallbackProbe(object):
    def __init__(self):
        self.base = support.Probe()
        self.live = self.base.live_handles
        self.double_releases = self.base.double_releases
        self._new_named = self.base.function("NewNamed", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int,
                                             ctypes.c_char_p, ctypes.c_int, type_name=GENERIC_PROBE)
        self._functions = {}

    def function(self, name, restype, *argtypes):
        if name not in self._functions:
            self._functions[name] = self.base.function(name, restype, *argtypes, type_name=GENERIC_PROBE)
        return self._functions[name]

    def node(self, name):
        handle = self._new_named("Node".encode("utf-16-le"), 4, name.encode("utf-16-le"), len(name))
        return hooks.seal_wrap(handle, orbyte.Node)

    def read_back(self, tag, source, shape):
        if tag in HANDLE_TAGS:
            handle = self.function("ReadBack_" + tag, ctypes.c_void_p, ctypes.py_object, ctypes.c_int)(source, shape)
            return list(hooks.seal_wrap(handle, getattr(orbyte._tesmar._generic, "_IterWrapper_" + tag)))
        return self.function("ReadBack_" + tag, ctypes.py_object, ctypes.py_object, ctypes.c_int)(source, shape)

    def get_item(self, tag, source, table, index):
        return self.function("GetItem_" + tag, ctypes.py_object, ctypes.py_object, ctypes.c_int,
                             ctypes.c_int)(source, table, index)

    def operate(self, tag, source, table, slot, value, index=0):
        return self.function("Operate_" + tag, ctypes.py_object, ctypes.py_object, ctypes.c_int, ctypes.c_int,
                             ctypes.c_int, ctypes.py_object)(source, table, slot, index, [value])


class CallbackTableTests(unittest.TestCase):
    def test_the_exported_table_holds_the_sub_tables_in_order(self):
        found = glob.glob(os.path.join(os.path.dirname(orbyte.__file__), "orbyte*.so"))
        library = ctypes.CDLL(found[0])
        table = (ctypes.c_void_p * 38).in_dll(library, "m_all_genconcptp_pytocsfx")
        built = 0
        for index, name in enumerate(TABLE_ORDER):
            with self.subTest(name):
                self.assertTrue(table[index])
                built += 1
                shape = name.split("_")[0]
                first = ctypes.c_void_p.from_address(table[index]).value
                expected = ctypes.cast(getattr(library, "fn_clbk_%s_%s" % (name, FIRST_CALLBACK[shape])),
                                       ctypes.c_void_p).value
                self.assertEqual(first, expected)
        self.assertEqual(built, 38)


class ReadBackTests(support.HandleAccounting):
    """The managed side reads each element form from a list, a sequence and an iterator."""

    def rows(self):
        a, b = probe.node("a"), probe.node("b")
        return [
            ("int32", "1C150A13", [1, -2, 2147483647, -2147483648], True),
            ("double", "23DE84C0", [0.5, -2.0, 1e300], False),
            ("bool", "422E2CC8", [True, False], False),
            ("uint16", "4FC011C9", [0, 65535], False),
            ("uint32", "A987E49E", [0, 4294967295], False),
            ("int16", "FAEE3A42", [-32768, 32767], False),
            ("string", "B3A70401", ["a", "\u00fc\u20ac\U0001d11e", None, ""], False),
            ("reference", "BA8236A1", [a, None, b], True),
            ("value", "A8761733", [utilities.Vector3(1.0, 2.0, 3.0), utilities.Vector3(-0.5, 0.0, 1e300)], True),
            ("int32 array", "E2EB6BB6", [[1, 2], (3,), []], True),
        ]

    def check(self, form, got, values):
        if form == "value":
            self.assertEqual([(x.x, x.y, x.z) for x in got], [(x.x, x.y, x.z) for x in values])
            self.assertEqual({type(x) for x in got}, {utilities.Vector3})
        elif form == "int32 array":
            # each inner Python list or sequence became a managed int[], read back as a live array
            self.assertEqual([list(x) for x in got], [list(x) for x in values])
            self.assertEqual({type(x) for x in got}, {orbyte._tesmar._generic._ArrayWrapper_1C150A13})
        elif form == "reference":
            self.assertEqual([None if x is None else x.name for x in got],
                             [None if x is None else x.name for x in values])
            self.assertEqual({type(x) for x in got if x is not None}, {orbyte.Node})
        else:
            self.assertEqual(got, values)

    def test_list_sequence_and_iterator(self):
        for form, tag, values, has_iterator in self.rows():
            with self.subTest(form):
                self.check(form, probe.read_back(tag, list(values), LIST), values)
                self.check(form, probe.read_back(tag, tuple(values), SEQUENCE), values)
                if has_iterator:
                    self.check(form, probe.read_back(tag, iter(values), ITERATOR), values)

    def test_a_range_and_a_str_are_sequences(self):
        self.assertEqual(probe.read_back("1C150A13", range(3, 6), SEQUENCE), [3, 4, 5])
        self.assertEqual(probe.read_back("B3A70401", "ab", SEQUENCE), ["a", "b"])

    def test_element_errors_surface_with_the_converters_text(self):
        cases = [
            ("1C150A13", [1, "x"], "integer argument expected, got 'str'"),
            ("1C150A13", [2147483648], "value '2147483648' is out of the INT32 range"),
            ("4FC011C9", [65536], "value '65536' is out of the UINT16 range"),
            ("422E2CC8", [1], "can't build bool from 'int'"),
            ("B3A70401", [3], "can't build String from 'int'"),
            ("BA8236A1", [5], "can't build Node value from 'int'"),
        ]
        for tag, values, text in cases:
            for shape, source in ((LIST, list(values)), (SEQUENCE, tuple(values))):
                with self.subTest(tag=tag, shape=shape):
                    with self.assertRaises(RuntimeError) as caught:
                        probe.read_back(tag, source, shape)
                    self.assertIn(text, str(caught.exception))

    def test_a_python_error_raised_inside_an_iterator_reaches_the_managed_side(self):
        def failing():
            yield 1
            raise KeyError("from the generator")

        with self.assertRaises(RuntimeError) as caught:
            probe.read_back("1C150A13", failing(), ITERATOR)
        self.assertIn("KeyError", str(caught.exception))
        self.assertIn("from the generator", str(caught.exception))

    def test_an_unconvertible_iterator_item_is_released(self):
        marker = object()
        before = sys.getrefcount(marker)
        for _ in range(20):
            with self.assertRaises(RuntimeError):
                probe.read_back("1C150A13", iter([marker]), ITERATOR)
        self.assertEqual(sys.getrefcount(marker), before)

    def test_sequence_items_are_released_after_reading(self):
        text = "t" * 20
        before = sys.getrefcount(text)
        for _ in range(20):
            self.assertEqual(probe.read_back("B3A70401", (text, text), SEQUENCE), [text, text])
        self.assertEqual(sys.getrefcount(text), before)


class ElementReadTests(support.HandleAccounting):
    def test_list_reads_do_not_count_from_the_end_while_sequences_do(self):
        self.assertEqual(probe.get_item("1C150A13", [1, 2, 3], LIST, 1), "0=2")
        for index in (3, -1):
            status = probe.get_item("1C150A13", [1, 2, 3], LIST, index)
            self.assertTrue(status.startswith("-2|"), status)
            self.assertIn("IndexError", status)
        self.assertEqual(probe.get_item("1C150A13", (1, 2, 3), SEQUENCE, -1), "0=3")
        self.assertTrue(probe.get_item("1C150A13", (1, 2, 3), SEQUENCE, 3).startswith("-2|"))
        status = probe.get_item("1C150A13", ["x"], LIST, 0)
        self.assertTrue(status.startswith("-1|"), status)


class VanishingElementTests(support.HandleAccounting):
    """An element whose conversion empties the list it is read from is held for the
    whole conversion: the read ends with the converter's own answer about that element,
    or is refused when the value would borrow from an element nothing holds any more."""

    def tearDown(self):
        del support.DECOYS[:]
        super(VanishingElementTests, self).tearDown()

    def test_every_element_form(self):
        vanishing = support.vanishing
        gone = "-1|RuntimeError: the list item 0 was taken out of the list while it was read"
        refused = "-1|TypeError: can't build %s value from 'Vanishing'"
        rows = [
            # form, tag, element, read from the list, read from the list as a sequence
            ("value", "A8761733", vanishing(object, (), "__getattr__"), refused % "Vector3", None),
            ("reference", "BA8236A1", vanishing(object, (), "__getattr__"), refused % "Node", None),
            ("interface", "269F2716", vanishing(object, (), "__getattr__"), refused % "ITextureDecoder", None),
            ("interface implementation", "269F2716", vanishing(orbyte.render.ITextureDecoder, (), "__getattr__"),
             gone, "0=Zorvik.Orbyte.Render.PythonTextureDecoder"),
            ("int32", "1C150A13", vanishing(int, (7,), "__class__"),
             "-1|TypeError: integer argument expected, got 'Vanishing'", None),
            ("double", "23DE84C0", vanishing(float, (2.5,), "__class__"), "0=2.5", None),
            ("string", "B3A70401", vanishing(str, ("abc",), "__class__"), "0=abc", None),
            ("int32 array", "E2EB6BB6", vanishing(list, ([1, 2],), "__getattr__"), gone, "0=System.Int32[]"),
        ]
        for form, tag, make, from_list, from_sequence in rows:
            with self.subTest(form):
                self.assertEqual(probe.get_item(tag, make(), LIST, 0), from_list)
                # a sequence read hands its own reference over with the value
                self.assertEqual(probe.get_item(tag, make(), SEQUENCE, 0), from_sequence or from_list)

    @unittest.skipIf(sys.version_info < (3, 11), "enum.EnumType exists from 3.11")
    def test_an_inner_list_taken_out_while_its_elements_are_read(self):
        # an int subclass passes the integer test when it claims the enumeration
        # metaclass as its class; that claim runs Python code in the middle of the read
        # of the inner list, which here takes the inner list out of the outer one
        import enum
        outer = []

        class Striking(int):
            __slots__ = ()

            @property
            def __class__(self):
                if outer:
                    del outer[:]
                    support.DECOYS.extend([0, 0, 0] for _ in range(1000))
                return enum.EnumType

        outer.append([1, Striking(2), 3])
        read = probe.read_back("E2EB6BB6", outer, LIST)
        self.assertEqual([list(inner) for inner in read], [[1, 2, 3]])

    def test_through_a_public_member(self):
        items = support.vanishing(object, (), "__getattr__")()
        items += [utilities.Vector3(2.0, 0.0, 0.0), utilities.Vector3(0.0, 3.0, 0.0)]
        with self.assertRaises(RuntimeError) as caught:
            utilities.MathUtils.calc_normal(items)
        self.assertIn("TypeError: can't build Vector3 value from 'Vanishing'", str(caught.exception))


class ListOperationTests(support.HandleAccounting):
    def test_set_item(self):
        target = [1, 2, 3]
        self.assertEqual(probe.operate("1C150A13", target, LIST, SET_ITEM, 9, index=1), "0")
        self.assertEqual(target, [1, 9, 3])
        status = probe.operate("1C150A13", target, LIST, SET_ITEM, 9, index=10)
        self.assertTrue(status.startswith("-2|") and "IndexError" in status, status)
        self.assertEqual(target, [1, 9, 3])

    def test_set_item_releases_a_refused_element_once(self):
        target = [probe.node("a")]
        status = probe.operate("BA8236A1", target, LIST, SET_ITEM, probe.node("b"), index=10)
        self.assertTrue(status.startswith("-2|"), status)
        self.assertEqual(probe.operate("BA8236A1", target, LIST, SET_ITEM, probe.node("c"), index=0), "0")
        self.assertEqual([n.name for n in target], ["c"])
        self.assertIs(type(target[0]), orbyte.Node)

    def test_add_and_insert(self):
        target = [1, 2, 3]
        self.assertEqual(probe.operate("1C150A13", target, LIST, ADD, 4), "0")
        self.assertEqual(probe.operate("1C150A13", target, LIST, INSERT, 5, index=100), "0")
        self.assertEqual(probe.operate("1C150A13", target, LIST, INSERT, 6, index=-1), "0")
        self.assertEqual(target, [1, 2, 3, 4, 6, 5])
        nodes = []
        self.assertEqual(probe.operate("BA8236A1", nodes, LIST, ADD, None), "0")
        self.assertEqual(nodes, [None])

    def test_remove_contains_and_index_of(self):
        target = [1, 2, 3, 2]
        self.assertEqual(probe.operate("1C150A13", target, LIST, REMOVE, 7), "0")
        self.assertEqual(probe.operate("1C150A13", target, LIST, REMOVE, 2), "1")
        self.assertEqual(target, [1, 3, 2])
        self.assertEqual(probe.operate("1C150A13", target, LIST, CONTAINS, 3), "1")
        self.assertEqual(probe.operate("1C150A13", target, LIST, CONTAINS, 7), "0")
        self.assertEqual(probe.operate("1C150A13", target, LIST, INDEX_OF, 2), "2")
        self.assertEqual(probe.operate("1C150A13", target, LIST, INDEX_OF, 7), "-1")

    def test_a_subclass_index_that_raises_is_an_error_not_an_absence(self):
        class Stubborn(list):
            def index(self, *args):
                raise RuntimeError("index refused")

        status = probe.operate("1C150A13", Stubborn([1]), LIST, CONTAINS, 1)
        self.assertTrue(status.startswith("-1|") and "index refused" in status, status)
        status = probe.operate("1C150A13", Stubborn([1]), LIST, INDEX_OF, 1)
        self.assertTrue(status.startswith("-2|") and "index refused" in status, status)

    def test_node_handles_given_to_the_callbacks_are_released(self):
        a = probe.node("a")
        target = [a]
        for _ in range(10):
            self.assertEqual(probe.operate("BA8236A1", target, LIST, CONTAINS, probe.node("x")), "0")
            self.assertEqual(probe.operate("BA8236A1", target, LIST, INDEX_OF, probe.node("x")), "-1")


class SequenceOperationTests(support.HandleAccounting):
    def test_contains_and_index_of(self):
        self.assertEqual(probe.operate("1C150A13", (5, 6, 7), SEQUENCE, SEQ_CONTAINS, 6), "1")
        self.assertEqual(probe.operate("1C150A13", (5, 6, 7), SEQUENCE, SEQ_CONTAINS, 8), "0")
        self.assertEqual(probe.operate("1C150A13", range(5, 8), SEQUENCE, SEQ_INDEX_OF, 7), "2")
        self.assertEqual(probe.operate("1C150A13", (), SEQUENCE, SEQ_INDEX_OF, 7), "-1")

    def test_a_failing_comparison_or_length_is_an_error(self):
        class Touchy(object):
            def __eq__(self, other):
                raise ValueError("no comparing")

        class Lengthless(object):
            def __len__(self):
                raise OSError("no length")

            def __getitem__(self, index):
                return 1

        for slot, code in ((SEQ_CONTAINS, "-1|"), (SEQ_INDEX_OF, "-2|")):
            status = probe.operate("1C150A13", (Touchy(),), SEQUENCE, slot, 1)
            self.assertTrue(status.startswith(code) and "no comparing" in status, status)
            status = probe.operate("1C150A13", Lengthless(), SEQUENCE, slot, 1)
            self.assertTrue(status.startswith(code) and "no length" in status, status)


if __name__ == "__main__":
    unittest.main()
