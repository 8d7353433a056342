"""Every form of the description, through the generated test-only types of
api/testing/ and the real runtime: what each form accepts, returns and gives back."""
import gc
import io
import sys
import unittest

import support


def setUpModule():
    global hooks, probe, forms, vestrel
    import zorvik.orbyte  # noqa: F401
    import zorvik.vestrel as vestrel
    import _orbyte_testing as hooks
    hooks.join_runtime()
    probe = support.Probe()
    forms = hooks.forms_module()


class Case(unittest.TestCase):
    def setUp(self):
        gc.collect()
        self.live = probe.live_handles()

    def tearDown(self):
        gc.collect()
        self.assertEqual(probe.live_handles(), self.live)
        self.assertEqual(probe.double_releases(), 0)


class TypesAndRows(Case):
    def test_nested_type_lives_in_its_container_with_a_plus_in_its_name(self):
        part_type = forms.Gadget.Part
        self.assertEqual(part_type.__name__, "Gadget+Part")
        self.assertEqual(part_type.__module__, "zorvik.orbyte._forms")
        self.assertFalse(hasattr(forms, "Part"))
        self.assertIn("Part", forms.Gadget.__dict__)
        self.assertIs(part_type.__dict__["_zrvsc2p_handle"], Ellipsis)
        part = forms.Gadget("nest").make_part("wheel")
        self.assertIs(type(part), part_type)
        self.assertEqual(part.label, "wheel")
        with self.assertRaises(TypeError):
            part_type()  # declared without a constructor
        del part

    def test_member_less_type(self):
        blank = forms.Blank
        with self.assertRaises(TypeError) as caught:
            blank()
        self.assertEqual(str(caught.exception), "type has no available constructor")
        self.assertIs(type(blank._type_of()), vestrel.Type)
        self.assertFalse(blank._is_assignable(forms.Gadget("x")))
        with self.assertRaises(TypeError):
            blank._reinterpret_obj(forms.Gadget("y"))
        members = [n for n in vars(blank) if not n.startswith("__")]
        self.assertEqual(sorted(members), sorted(["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as",
                                                  "_is_assignable", "get_type", "_zrvsc2p_asserttp",
                                                  "_zorvik_clr_host", "_zrvsc2p_handle"]))


class CallsAndStatics(Case):
    def test_single_overload_constructor_and_methods(self):
        gadget = forms.Gadget("first")
        self.assertEqual(gadget.describe(), "Gadget(first)")
        self.assertEqual(gadget.rename(name="second"), "first")
        self.assertEqual(gadget.name, "second")
        with self.assertRaises(TypeError):
            gadget.describe(1)  # no parameters: no arguments
        with self.assertRaises(TypeError) as caught:
            forms.Gadget(1)  # one overload: the converter's own error, not a list
        self.assertIsInstance(caught.exception.args[0], str)
        with self.assertRaises(TypeError):
            forms.Gadget()
        del gadget

    def test_static_methods_and_fields_are_read_anew(self):
        made = forms.Gadget.made
        gadget = forms.Gadget.make("static")
        self.assertIs(type(gadget), forms.Gadget)
        self.assertEqual(forms.Gadget.made, made + 1)
        self.assertEqual(gadget.made, made + 1)  # through an instance too
        self.assertEqual(forms.Gadget.DEFAULT_NAME, "gadget")
        self.assertGreaterEqual(forms.Gadget.count(), 1)
        with self.assertRaises((TypeError, AttributeError)):
            forms.Gadget.DEFAULT_NAME = "other"  # a static type refuses it
        del gadget

    def test_disposable_is_a_context_manager(self):
        gadget = forms.Gadget("ctx")
        with gadget as entered:
            self.assertIs(entered, gadget)
            self.assertFalse(gadget.disposed)
        self.assertTrue(gadget.disposed)
        with self.assertRaises(KeyError):  # never suppressed
            with forms.Gadget("ctx2"):
                raise KeyError("inside")
        del gadget, entered


class OutAndReference(Case):
    def test_out_and_reference_lists_receive_the_values(self):
        gadget = forms.Gadget("split")
        cases = [(7, [], [], False, 3, 4), (8, ["old"], [100, "kept"], True, 4, 4)]
        for whole, half, rest, even, want_half, want_rest in cases:
            with self.subTest(whole=whole):
                self.assertIs(gadget.split(whole, half, rest), even)
                self.assertEqual(half[0], want_half)
                self.assertEqual(rest[0], want_rest)  # the list's content is not read
        self.assertEqual(rest, [4, "kept"])
        with self.assertRaises(TypeError) as caught:
            gadget.split(1, (), [])
        self.assertEqual(str(caught.exception), "argument should be empty list, not 'tuple'")
        del gadget

    def test_out_handle_of_a_static_method(self):
        gadget = forms.Gadget("findme")
        found = []
        self.assertTrue(forms.Gadget.try_find("findme", found))
        self.assertIs(type(found[0]), forms.Gadget)
        self.assertEqual(found[0].name, "findme")
        missing = ["x"]
        self.assertFalse(forms.Gadget.try_find("nobody here", missing))
        self.assertEqual(missing, [None])
        del gadget, found

    def test_out_values_do_not_leak(self):
        gadget = forms.Gadget("loop")
        found = []
        forms.Gadget.try_find("loop", found)
        gc.collect()
        live = probe.live_handles()
        for _ in range(200):
            forms.Gadget.try_find("loop", found)
        gc.collect()
        self.assertEqual(probe.live_handles(), live)
        self.assertEqual(sys.getrefcount(found), 2)
        del gadget, found


class OptionalValues(Case):
    def test_none_is_no_value_both_ways(self):
        gadget = forms.Gadget("opt")
        Mode = forms.Mode
        cases = [("scale", 2.5, 5.0), ("scale", None, None), ("pick", Mode.ON, Mode.OFF), ("pick", None, None)]
        for method, argument, expected in cases:
            with self.subTest(method=method, argument=argument):
                result = getattr(gadget, method)(argument)
                self.assertEqual(result, expected)
                if expected is not None:
                    self.assertIs(type(result), type(expected))
        self.assertIsNone(gadget.limit)
        gadget.limit = 7
        self.assertEqual(gadget.limit, 7)
        gadget.limit = None
        self.assertIsNone(gadget.limit)
        del gadget

    def test_a_value_still_converts_strictly(self):
        gadget = forms.Gadget("strict")
        for method, argument in [("scale", 2), ("pick", 1), ("scale", "x")]:
            with self.subTest(method=method, argument=argument):
                with self.assertRaises(TypeError):
                    getattr(gadget, method)(argument)
        with self.assertRaises(OverflowError):
            gadget.limit = 2 ** 31
        with self.assertRaises(AttributeError):
            del gadget.limit
        del gadget


class BytesAndStreams(Case):
    def test_byte_arrays_cross_both_ways(self):
        gadget = forms.Gadget("bytes")
        for argument in [b"abc", bytearray(b"\x00\xff"), memoryview(b"xyz"), b""]:
            with self.subTest(argument=argument):
                self.assertEqual(gadget.echo(argument), bytearray(bytes(argument)[::-1]))
        self.assertIsNone(gadget.echo(None))
        with self.assertRaises(TypeError):
            gadget.echo("text")
        data = bytearray(b"view")
        for _ in range(100):
            gadget.echo(data)
        data.append(1)  # every buffer view was released
        del gadget

    def test_streams_cross_both_ways(self):
        gadget = forms.Gadget("stream")
        target = io.BytesIO()
        gadget.save(target, b"written")
        self.assertEqual(target.getvalue(), b"written")
        self.assertFalse(target.closed)
        managed = gadget.open_data()
        self.assertEqual(managed.read(), b"stream")
        copy = forms.Gadget("copy")
        copy.save(managed, b"!")  # a managed stream passes by handle
        managed.seek(0)
        self.assertEqual(managed.read(), b"stream!")
        with self.assertRaises(TypeError):
            gadget.save(42, b"")
        refs = sys.getrefcount(target)
        for _ in range(50):
            gadget.save(target, b"x")
        self.assertEqual(sys.getrefcount(target), refs)
        del gadget, managed, copy


if __name__ == "__main__":
    unittest.main()
