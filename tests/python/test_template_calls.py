"""The template's calls: out parameters, argument parsing, overload dispatch, getters
delivering a value together with an error, and enumeration results."""
import ctypes
import enum
import gc
import os
import unittest

import support


class Color(enum.IntEnum):
    RED = 1
    BLUE = 2


def setUpModule():
    global hooks, probe, vestrel, orbyte
    import zorvik.orbyte as orbyte
    import zorvik.vestrel as vestrel
    import _orbyte_testing as hooks
    hooks.join_runtime()
    probe = support.Probe()


class TemplateCase(support.HandleAccounting):
    """Handle accounting, and no handle released twice since the process began."""

    def check_handles(self):
        super(TemplateCase, self).check_handles()
        self.assertEqual(probe.double_releases(), 0)


class OutParameters(TemplateCase):
    def test_out_values_fill_their_lists_and_the_result_is_returned(self):
        first, second = [], ["kept first", "kept second"]
        result = hooks.call_with_outs(Color, False, (1, first, second))
        self.assertIs(type(result), vestrel.Object)
        self.assertEqual(first, [Color.RED])                       # appended to an empty list
        self.assertIs(type(second[0]), vestrel.Object)             # replaces the first item
        self.assertEqual(second[1], "kept second")
        self.assertEqual(probe.live_handles(), self.live_at_start + 2)
        del result, second

    def test_undeliverable_out_value_gives_back_the_rest_and_the_result(self):
        first, second = [], []
        with self.assertRaises(ValueError):  # the enumeration refuses 99
            hooks.call_with_outs(Color, False, (99, first, second))
        self.assertEqual((first, second), ([], []))
        self.assertEqual(probe.live_handles(), self.live_at_start)

    def test_error_during_the_call_gives_back_every_out_value_and_the_result(self):
        first, second = [], []
        with self.assertRaises(RuntimeError):
            hooks.call_with_outs(Color, True, (1, first, second))
        self.assertEqual((first, second), ([], []))
        self.assertEqual(probe.live_handles(), self.live_at_start)

    def test_out_argument_must_be_exactly_a_list(self):
        class MyList(list):
            pass
        with self.assertRaises(TypeError) as caught:
            hooks.call_with_outs(Color, False, (1, MyList(), []))
        self.assertEqual(str(caught.exception), "argument should be empty list, not 'MyList'")


def error_of(call):
    try:
        call()
    except Exception as error:
        return type(error), str(error)
    raise AssertionError("no error")


class ArgumentParsing(unittest.TestCase):
    def test_positional_arguments_parse_as_keywords_do(self):
        cases = [
            ("bytes_str", (b"data", "text"), {"data": b"data", "text": "text"}),
            ("bytes_str", (b"data", 5), {"data": b"data", "text": 5}),
            ("bytes_str", ("text", "text"), {"data": "text", "text": "text"}),
            ("bytes_str", (b"data", None), {"data": b"data", "text": None}),
            ("silent", (1,), {"value": 1}),
            ("silent", (0,), {"value": 0}),  # refused without an error: the parser words it
        ]
        for form, args, kwargs in cases:
            with self.subTest(form=form, args=args):
                try:
                    expected = hooks.parse_arguments(form, (), kwargs)
                except Exception as error:
                    expected = (type(error), str(error))
                    self.assertEqual(error_of(lambda: hooks.parse_arguments(form, args, None)), expected)
                    self.assertEqual(error_of(lambda: hooks.parse_arguments(form, args, {})), expected)
                else:
                    self.assertIs(expected, True)
                    self.assertIs(hooks.parse_arguments(form, args, None), True)

    def test_silent_refusal_is_worded_by_the_interpreters_parser(self):
        kind, text = error_of(lambda: hooks.parse_arguments("silent", (0,), None))
        self.assertEqual(text, "argument 1 (unspecified)")

    def test_buffer_view_is_released_when_a_later_argument_is_refused(self):
        data = bytearray(b"abc")
        with self.assertRaises(TypeError):
            hooks.parse_arguments("bytes_str", (data, 5), None)
        data.extend(b"def")  # refused while a view of it is still held
        self.assertEqual(data, bytearray(b"abcdef"))


class OverloadDispatch(TemplateCase):
    def test_str_falls_through_to_the_str_overload(self):
        obj = orbyte.Z3DObject()
        obj.set_property("x", 1)
        self.assertIs(obj.remove_property("y"), False)
        self.assertIs(obj.remove_property("x"), True)
        obj.set_property("x", 1)
        self.assertIs(obj.remove_property(property="x"), True)
        self.assertIs(obj.remove_property(obj.properties.find_property("absent")), False)

    def test_error_list_when_every_overload_refuses(self):
        obj = orbyte.Z3DObject()
        too_many = error_of(lambda: obj.get_property("a", "b"))[1]  # the same parse failure, one overload
        missing = error_of(lambda: obj.get_property())[1]           # its keyword is also "property"
        cases = [
            ((5,), {}, ["can't build Property value from 'int'", "can't build String from 'int'"]),
            ((2.5,), {}, ["can't build Property value from 'float'", "can't build String from 'float'"]),
            ((object(),), {}, ["can't build Property value from 'object'", "can't build String from 'object'"]),
            (("a", "b"), {}, [too_many, too_many]),
            ((), {}, [missing, missing]),
            ((), {"property": 5}, ["can't build Property value from 'int'", "can't build String from 'int'"]),
        ]
        for args, kwargs, texts in cases:
            with self.subTest(args=args, kwargs=kwargs):
                with self.assertRaises(TypeError) as caught:
                    obj.remove_property(*args, **kwargs)
                self.assertEqual(caught.exception.args, (texts,))

    def test_handle_lookup_failing_otherwise_than_absent_refuses_quietly(self):
        class Hostile(object):
            def __getattr__(self, name):
                raise KeyError(name)

        class HostileHandle(object):
            @property
            def _zrvsc2p_handle(self):
                raise RuntimeError("no handle here")

        obj = orbyte.Z3DObject()
        for value in (Hostile(), HostileHandle()):
            with self.subTest(type(value).__name__):
                name = type(value).__name__
                with self.assertRaises(TypeError) as caught:
                    obj.remove_property(value)
                self.assertEqual(caught.exception.args, (["can't build Property value from '%s'" % name,
                                                          "can't build String from '%s'" % name],))


class GetterValueWithError(TemplateCase):
    def setUp(self):
        super(GetterValueWithError, self).setUp()
        self.report = probe.function("SetReportWithValue", None, ctypes.c_int)
        self.released = probe.function("ReleaseCount", ctypes.c_longlong)
        self.getters = hooks.probe_getters()

    def tearDown(self):
        self.report(0)
        del self.getters
        super(GetterValueWithError, self).tearDown()

    def test_value_returned_with_an_error_is_released_exactly_once(self):
        class Bound(object):
            pass

        bound = hooks.bind_probe_object(Bound)
        readers = [
            ("fresh_value", lambda: self.getters.fresh_value),
            ("static_fresh_value", lambda: self.getters.static_fresh_value),
            ("implementable interface", lambda: hooks.interface_fresh_value(bound)),
        ]
        for name, read in readers:
            with self.subTest(name):
                self.assertIs(type(read()), vestrel.Object)
                gc.collect()
                live, released = probe.live_handles(), self.released()
                self.report(1)
                try:
                    for _ in range(3):
                        with self.assertRaises(Exception) as caught:
                            read()
                        self.assertIn("reported together with a value", str(caught.exception))
                finally:
                    self.report(0)
                self.assertEqual(probe.live_handles(), live)
                self.assertEqual(self.released(), released + 3)


class StringResults(TemplateCase):
    def test_names_come_back_as_they_were_given(self):
        obj = orbyte.Z3DObject()
        for name in ("", "plain", "h\xe9\xff", "\u20ac and \u4e2d", "astral \U0001F600", "\U0001F600",
                     "\U0010FFFF\uffff\ud7ff\ue000", "a" * 1000 + "\u4e2d"):
            with self.subTest(name=name):
                obj.name = name
                self.assertEqual(obj.name, name)
                self.assertIs(type(obj.name), str)

    def test_lone_surrogate_cannot_come_back(self):
        obj = orbyte.Z3DObject()
        for name in ("\ud800", "x\udfff", "\ude00\ud83d"):
            with self.subTest(name=ascii(name)):
                obj.name = name
                with self.assertRaises(RuntimeError) as caught:
                    obj.name
                self.assertIn("cannot build a Python str: UnicodeDecodeError: 'utf-16-le' codec can't decode",
                              str(caught.exception))


class Flags(enum.IntFlag):
    A = 1
    B = 2


class EnumerationResults(TemplateCase):
    def setUp(self):
        super(EnumerationResults, self).setUp()
        self.answer = probe.function("SetFlagsValue", None, ctypes.c_int)
        self.getters = hooks.probe_getters()

    def tearDown(self):
        self.answer(4)
        hooks.set_probe_enumeration(orbyte.PropertyFlags)
        del self.getters
        super(EnumerationResults, self).tearDown()

    def read(self, enumeration, value):
        hooks.set_probe_enumeration(enumeration)
        self.answer(value)
        return self.getters.flags

    def test_members_are_the_enumerations_own_objects(self):
        flags = orbyte.PropertyFlags
        interpolation = orbyte.animation.Interpolation
        cases = [(flags, 4), (flags, 0), (flags, 16), (flags, 20), (flags, 20), (flags, 64), (flags, 255),
                 (interpolation, 0), (interpolation, 5), (Flags, 3), (flags, 4), (flags, 20)]
        for enumeration, value in cases:
            with self.subTest(enumeration=enumeration.__name__, value=value):
                member = self.read(enumeration, value)
                self.assertIs(type(member), enumeration)
                self.assertEqual(member, value)
                self.assertIs(member, enumeration(value))

    def test_values_the_enumeration_refuses_raise_its_own_error(self):
        interpolation = orbyte.animation.Interpolation
        for value in (6, 99, 255):
            with self.subTest(value=value):
                expected = error_of(lambda: interpolation(value))
                self.assertEqual(error_of(lambda: self.read(interpolation, value)), expected)
                self.assertIs(expected[0], ValueError)


class BusyMembersRecompiled(unittest.TestCase):
    """The runtime compiles an entry point the native side calls once and never again (the code
    compiled ahead of time stays for good), so each generated member does its work in an
    ordinary method, which the runtime compiles again, optimised, once it is busy: in a child
    calling one member of each form many times, the runtime's own list of what it compiled
    names each member's body at its optimised tier."""

    CHILD = r"""
import ctypes, sys, time
sys.path.insert(0, %r)
import zorvik.orbyte as orbyte
import support
compiled = support.Probe().function("CompiledMethods", ctypes.c_longlong)
node = orbyte.Z3DObject("node")
node.set_property("p", 1)
properties = node.properties
v = orbyte.utilities.Vector3(1.0, 2.0, 3.0)
# rounds of calls until the runtime has compiled nothing for ten rounds (it compiles the busy
# methods again on a thread of its own), after twenty at least
counts = []
while len(counts) < 20 or (counts[-1] != counts[-11] and len(counts) < 2000):
    for _ in range(100):
        orbyte.Z3DObject("made")
        node.name
        node.name = "renamed"
        node.find_property("p")
        properties[0]
        v.x
        v.dot(v)
        orbyte.FileFormat.WAVEFRONT_OBJ
    time.sleep(0.01)
    counts.append(compiled())
""" % os.path.dirname(os.path.abspath(__file__))

    # (shim, member) of each form: constructor, getter, setter, method, indexer, a value type's
    # getter and method, static field
    MEMBERS = [("WrpCs_Z3DObjec_AE7C9C0E", "ctor_000_Z3DObject"), ("WrpCs_Z3DObjec_AE7C9C0E", "get_Name"),
               ("WrpCs_Z3DObjec_AE7C9C0E", "set_Name"), ("WrpCs_Z3DObjec_AE7C9C0E", "call_000_FindProperty"),
               ("WrpCs_Property_64B7ABAC", "btp_SqGetItem"), ("WrpCs_Vector3_9F231F2D", "get_X"),
               ("WrpCs_Vector3_9F231F2D", "call_000_Dot"), ("WrpCs_FileForm_D008C472", "getsa_WavefrontOBJ")]

    def test_each_form_of_member_reaches_optimised_code(self):
        # The runtime's list goes to the child's standard output, which the child writes nothing
        # else to: a list in a file of its own is closed by the runtime's shutdown even while its
        # thread compiling busy methods still writes to it, which can end the process in free().
        # Counting from the first call, not after the start's quiet spell.
        result = support.run_child(self.CHILD, env={"DOTNET_JitDisasmSummary": "1", "DOTNET_TC_CallCountingDelayMs": "0"},
                                   unset=("DOTNET_JitStdOutFile",))
        self.assertEqual(result.returncode, 0, "child failed:\n" + result.stderr)
        # "  12: JIT compiled Namespace.Shim+Bodies:get_Name(nint) [Tier1 with ..., IL size=...]"
        compiled = [line.split("JIT compiled ", 1)[1] for line in result.stdout.splitlines() if "JIT compiled " in line]
        for shim, member in self.MEMBERS:
            with self.subTest(shim=shim, member=member):
                tiers = [line.rsplit(" [", 1)[1].split(",")[0] for line in compiled
                         if line.split("(", 1)[0].endswith("." + shim + "+Bodies:" + member)]
                self.assertTrue(any(t.startswith("Tier1") for t in tiers), tiers)


if __name__ == "__main__":
    unittest.main()
