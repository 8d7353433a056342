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


class Case(support.HandleAccounting):
    """Handle accounting, and no handle released twice since the process began."""

    def check_handles(self):
        super(Case, self).check_handles()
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

    def test_a_static_field_answers_a_tagged_record_by_value(self):
        for _ in range(2):  # read anew each time, each record's handle released once
            latest = forms.Archive.LATEST
            self.assertEqual(type(latest).__name__, "_StreamWrapper")
            self.assertEqual(latest.read(), b"latest")
            del latest
        with self.assertRaises(TypeError):
            forms.Archive()  # no constructor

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


class ByteFlags(Case):
    def test_a_byte_based_flag_crosses_as_its_unsigned_byte(self):
        Bits = forms.Bits
        latch = forms.Latch(Bits.LOW)
        self.assertIs(latch.state, Bits.LOW)
        both = latch.toggle(bits=Bits.HIGH)
        self.assertEqual((type(both), int(both)), (Bits, 129))  # above 127: not read as a signed byte
        self.assertEqual(latch.state, Bits.LOW | Bits.HIGH)
        latch.state = Bits.HIGH
        self.assertIs(latch.state, Bits.HIGH)
        self.assertIs(latch.toggle(Bits.HIGH), Bits.NONE)
        del latch, both

    def test_the_converters_pass_the_low_byte_or_the_low_32_bits(self):
        # (the flag, its value, what arrives: the value the managed side sees, or the error);
        # values beyond the flags are made directly as instances, as the enum machinery of
        # newer interpreters maps a negative one to all its flags
        Bits, Wrap = forms.Bits, forms.Wrap
        latch, dial = forms.Latch(Bits.LOW), forms.Dial()

        def latched(value):
            latch.state = value
            return int(latch.state)

        cases = [(Bits, 255, 255), (Bits, 256, 0), (Bits, 257, 1), (Bits, 2 ** 40 + 128, 128), (Bits, 2 ** 63 + 2, 2),
                 (Bits, -1, OverflowError), (Bits, 2 ** 64, OverflowError),
                 (Wrap, 129, 129), (Wrap, 2 ** 31, -2 ** 31), (Wrap, 2 ** 32 - 1, -1), (Wrap, 2 ** 32 + 1, 1),
                 (Wrap, -1, -1), (Wrap, -2 ** 32 + 5, 5), (Wrap, 2 ** 63 - 1, -1),
                 (Wrap, 2 ** 63, OverflowError), (Wrap, -2 ** 63 - 1, OverflowError)]
        for flag, value, arrives in cases:
            passing = latched if flag is Bits else dial.turn
            with self.subTest(flag.__name__, value=value):
                made = int.__new__(flag, value)
                if arrives is OverflowError:
                    latch.state = Bits.LOW
                    with self.assertRaises(OverflowError):
                        passing(made)
                    self.assertIs(latch.state, Bits.LOW)  # nothing was passed
                    continue
                self.assertEqual(arrives % 2 ** (8 if flag is Bits else 32), value % 2 ** (8 if flag is Bits else 32))
                self.assertEqual(passing(made), arrives)
        with self.assertRaises(OverflowError):
            forms.Latch(int.__new__(Bits, -1))
        self.assertIs(forms.Latch(Bits(256 | 128)).state, Bits.HIGH)
        self.assertEqual(dial.turn(wrap=Wrap.LOW | Wrap.HIGH), 129)
        # the helpers read the value the same way
        self.assertIsNotNone(Bits(256).get_type())
        self.assertIsNotNone(Wrap(2 ** 31).get_type())
        # other values are refused before any is read
        refused = [(Bits, 1, "can't build Bits value from 'int'"),
                   (Bits, forms.Mode.ON, "can't build Bits value from 'Mode'"),
                   (Wrap, 1, "can't build Wrap value from 'int'"),
                   (Wrap, True, "can't build Wrap value from 'bool'")]
        for flag, value, message in refused:
            with self.subTest(flag.__name__, refused=value):
                with self.assertRaises(TypeError) as caught:
                    (latched if flag is Bits else dial.turn)(value)
                self.assertEqual(str(caught.exception), message)
        del latch, dial, caught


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

    def test_a_byte_array_result_may_come_back_as_bytes(self):
        gadget = forms.Gadget("frozen")
        for argument in [b"abc", bytearray(b"\x00\xff"), memoryview(b"xyz"), b""]:
            with self.subTest(argument=argument):
                result = gadget.freeze(argument)
                self.assertIs(type(result), bytes)
                self.assertEqual(result, bytes(argument))
        self.assertIsNone(gadget.freeze(None))
        self.assertIs(type(gadget.echo(b"abc")), bytearray)  # the plain form stays a bytearray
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


class ExtendedInterfaces(Case):
    def test_derived_interface_serves_the_base_members_and_has_no_base_type(self):
        polygon_type = forms.IPolygon
        self.assertEqual(polygon_type.__bases__, (object,))
        self.assertEqual(forms.IShape.__bases__, (object,))
        square = forms.Gadget("sq").make_square(2.0)
        self.assertIs(type(square), polygon_type)
        self.assertEqual(square.sides, 4)          # the base's property, through its accessor
        self.assertEqual(square.corners, 4)
        square.corners = 5
        self.assertEqual(square.corners, 5)
        with self.assertRaises(AttributeError):
            square.sides = 3                        # read-only in the base
        # methods of the base it does not declare, through the base's own dispatchers
        self.assertEqual(square.grow(factor=3.0), 6.0)
        with self.assertRaises(TypeError):
            square.describe(1)
        self.assertEqual(square.describe(), "square")
        self.assertEqual(sorted(n for n in vars(polygon_type) if not n.startswith("_")),
                         ["area", "corners", "describe", "get_type", "grow", "sides"])
        with square as entered:          # disposable interfaces are context managers
            self.assertIs(entered, square)
        self.assertEqual(square.describe(), "disposed square")
        del square, entered

    def test_derived_dispatcher_ends_with_the_base_overload(self):
        square = forms.Gadget("sq").make_square(2.0)
        self.assertEqual(square.area(3.0), 36.0)   # its own overload first
        self.assertEqual(square.area(), 4.0)       # then the base's
        with self.assertRaises(TypeError) as caught:
            square.area("x")
        texts = caught.exception.args[0]
        self.assertIsInstance(texts, list)
        self.assertEqual(len(texts), 2)            # one text per overload, the base's last
        del square


class UpcallForms(Case):
    """Managed code runs a Python implementation whose upcalls take an enumeration, a
    stream record, a handle and a Python object, and answer tagged values and strings."""

    def test_every_argument_and_answer_form_crosses(self):
        seen = []

        class Sink(forms.ISink):
            def take(self, mode, data, gadget, payload):
                seen.append((mode, data.read(), type(gadget), gadget.name, payload))
                return "took"

            def shape(self, bits):
                seen.append(bits)
                return forms.Gadget("sq").make_square(2.0)

            def mark(self, *numbers):
                return "mark" + ",".join(str(n) for n in numbers)

        self.assertEqual(forms.Feeder().feed(Sink()), "took|square|mark3|mark1,2")
        self.assertEqual(seen, [(forms.Mode.ON, b"fed", forms.Gadget, "fed", "payload"), forms.Bits.HIGH])
        self.assertIs(type(seen[1]), forms.Bits)
        del seen[:]

    def test_a_refused_answer_and_a_failing_implementation_are_the_managed_exception(self):
        class Wrong(forms.ISink):
            def take(self, mode, data, gadget, payload):
                raise KeyError("no taking")

            def shape(self, bits):
                return 5

        for sink, text in [(Wrong(), "KeyError"), (type("Silent", (forms.ISink,), {})(), "take")]:
            with self.assertRaises(RuntimeError) as caught:
                forms.Feeder().feed(sink)
            self.assertIn(text, str(caught.exception))
        del caught

    def test_both_overloads_of_one_name_are_exported_by_number(self):
        import ctypes
        module = ctypes.CDLL(hooks.__file__)
        for number in (0, 1):
            self.assertTrue(hasattr(module, "rwpPy_mtfn_7E57B103_ISink_%03d_mark" % number))
        # on the Python side one dispatcher serves both, and refuses an unbound instance first
        unbound = forms.ISink.__new__(forms.ISink)
        for args in [(1,), (1, 2)]:
            with self.assertRaises(NotImplementedError) as caught:
                unbound.mark(*args)
            self.assertEqual(str(caught.exception), "the method cannot be invoked on an object that is not bound to clr object")
        del unbound, caught


class ModelBases(Case):
    """Models deriving from generated member bases: what the model provides answers, every
    other member reaches the generated base and raises "not built yet"."""

    def assertNotBuilt(self, call, member):
        with self.assertRaises(RuntimeError) as caught:
            call()
        self.assertEqual(str(caught.exception),
                         "Proxy error(System.NotImplementedException): %s is not built yet" % member)

    def test_members_the_model_lacks_are_not_built_yet(self):
        panel = forms.Panel("p", width=2.0)
        self.assertIs(type(panel).__base__, forms.Frame)
        board = panel.as_board()
        self.assertIs(type(board), forms.IBoard)
        provided = [(lambda: panel.name, "p"),            # the base model's data, through the base's shim
                    (lambda: panel.width, 2.0),
                    (lambda: forms.Panel.LIMIT, 12),      # a static the model hides
                    (lambda: board.title, "board p")]     # a sealed interface's member the model implements
        for read, value in provided:
            self.assertEqual(read(), value)
        panel.name = "q"
        self.assertEqual(panel.name, "q")
        missing = [(panel.describe, "Frame.Describe"),    # the base's base names the base type
                   (lambda: panel.label, "Panel.Label"),
                   (lambda: setattr(panel, "label", "x"), "Panel.Label"),
                   (lambda: panel.resize(1.0, [None]), "Panel.Resize"),
                   (lambda: forms.Panel.make("m"), "Panel.Make"),
                   (lambda: forms.Panel.ORIGIN, "Panel.Origin"),
                   (lambda: forms.Frame.KIND, "Frame.Kind"),
                   (lambda: forms.Frame("f").describe(), "Frame.Describe"),
                   (board.count, "IBoard.Count")]
        for call, member in missing:
            with self.subTest(member=member):
                self.assertNotBuilt(call, member)
        del panel, board

    def test_nested_types_and_extended_interfaces(self):
        hinge = forms.Frame.Hinge("h")
        self.assertEqual(hinge.name, "h")
        self.assertNotBuilt(lambda: hinge.angle, "Frame+Hinge.Angle")
        plate = forms.Frame("f").make_plate()
        self.assertIs(type(plate), forms.IPlate)
        self.assertEqual(plate.area(2.0), 16.0)           # the model's own overload
        self.assertNotBuilt(plate.area, "IFace.Area")      # the extended interface's, through its shim
        self.assertNotBuilt(lambda: plate.edges, "IPlate.Edges")
        del hinge, plate

    def test_a_waiting_overload_leaves_the_extended_method(self):
        pane = support.new_stand_in(probe, "Testing.Pane", forms.IPane)
        self.assertIn("area", vars(forms.IPane))
        self.assertNotBuilt(pane.area, "IFace.Area")  # the extended interface's, through its shim
        with self.assertRaises(TypeError):
            pane.area(2.0)  # the waiting overload has no Python side
        del pane


class InvalidInterfaces(unittest.TestCase):
    def test_an_extended_interface_that_cannot_bind_invalidates_the_derived_one(self):
        shim = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Testing.WrpCs_IShape_7E570005"
        snippet = r'''
import json
import zorvik.orbyte
import _orbyte_testing as hooks
hooks.join_runtime()
forms = hooks.forms_module()
def outcome(call):
    try:
        call()
    except TypeError as e:
        return [str(e), str(e.__cause__) if e.__cause__ is not None else None]
print(json.dumps({"IShape": outcome(forms.IShape._type_of), "IPolygon": outcome(forms.IPolygon._type_of),
                  "Gadget": outcome(forms.Gadget._type_of)}))
'''
        result = support.run_child_json(self, snippet, {"ORBYTE_STANDIN_REFUSE": shim + ":get_Sides=-7"})
        message = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error "
                   "occurred - Method 'get_Sides' not found (error=-7)" % shim)
        self.assertEqual(result["IShape"], [message, None])
        self.assertEqual(result["IPolygon"], ["one or more refereced type is not initialized", message])
        self.assertIsNone(result["Gadget"])


class ImplementableInterfaces(Case):
    def implementation(self):
        class Source(forms.ISource):
            weight = 2.5

            def __init__(self):
                self._label = "py"
                self.touched = 0

            @property
            def label(self):
                return self._label

            @label.setter
            def label(self, value):
                self._label = value

            def produce(self, count, prefix):
                return prefix * count

            def touch(self):
                self.touched += 1

            def attach(self, gadget):
                return gadget
        return Source()

    def test_managed_code_runs_a_python_implementation(self):
        gadget = forms.Gadget("consumer")
        source = self.implementation()
        self.assertEqual(gadget.consume(source), "py|py!|pp|True|2.5")
        self.assertEqual(source.label, "py!")      # the setter upcall assigned it
        self.assertEqual(source.touched, 1)
        self.assertEqual(gadget.attached().name, "consumer")   # the handle record came back
        refs = sys.getrefcount(source)
        for _ in range(50):
            gadget.consume(source)
        self.assertEqual(sys.getrefcount(source), refs)
        del gadget, source

    def test_a_failing_or_missing_member_fails_the_managed_call(self):
        gadget = forms.Gadget("consumer")

        class Missing(forms.ISource):
            pass

        class Wrong(forms.ISource):
            label = 42   # not a str

        for implementation, text in [(Missing(), "'label' abstract property should be implemented in subclasses"),
                                     (Wrong(), "label")]:
            with self.subTest(type(implementation).__name__):
                with self.assertRaises(RuntimeError) as caught:
                    gadget.consume(implementation)
                self.assertIn(text, str(caught.exception))
        del gadget

    def test_bound_instances_call_the_managed_members(self):
        gadget = forms.Gadget("g")
        bound = forms.ISource._cast_as(gadget.make_source("m")).value
        self.assertIs(type(bound), forms.ISource)
        self.assertEqual((bound.label, bound.weight, bound.produce(2, "x")), ("m", 1.5, "x0x1"))
        self.assertIsNone(bound.touch())
        bound.label = "n"
        self.assertEqual(bound.label, "n")
        self.assertIs(type(bound.attach(gadget)), forms.Gadget)
        self.assertIs(type(bound.get_type()), vestrel.Type)
        with self.assertRaises(AttributeError) as caught:
            del bound.label
        self.assertEqual(str(caught.exception),
                         "'zorvik.orbyte._forms.ISource' object does not support deletion of 'label' property")
        with self.assertRaises(TypeError):
            bound.produce("2", "x")
        self.assertEqual(gadget.consume(bound), "n|n!|p0p1|True|1.5")
        del gadget, bound

    def test_unbound_members_raise_their_texts(self):
        property_text = "the property cannot be get/set on an object that is not bound to clr object"
        method_text = "the method cannot be invoked on an object that is not bound to clr object"

        class Sub(forms.ISource):
            pass
        exact = forms.ISource.__new__(forms.ISource)
        sub = Sub()
        cases = [
            (lambda o: o.label, property_text, "'label' abstract property should be implemented in subclasses"),
            (lambda o: setattr(o, "label", "x"), property_text,
             "'label' abstract property should be implemented in subclasses"),
            (lambda o: o.produce(1, "a"), method_text, "'produce' abstract method should be implemented in subclasses"),
            (lambda o: o.touch(), method_text, "'touch' abstract method should be implemented in subclasses"),
            (lambda o: o.get_type(), method_text, "get_type method should be implemented in subclasses"),
        ]
        for use, exact_text, sub_text in cases:
            for instance, text in [(exact, exact_text), (sub, sub_text)]:
                with self.subTest(text=text):
                    with self.assertRaises(NotImplementedError) as caught:
                        use(instance)
                    self.assertEqual(str(caught.exception), text)
        with self.assertRaises(TypeError):
            forms.ISource()   # the interface itself is abstract


class Iteration(Case):
    def test_an_enumerable_class_iterates_its_elements(self):
        rack = forms.Rack()
        self.assertEqual(list(rack), [])
        gadgets = [forms.Gadget("r%d" % i) for i in range(3)]
        for gadget in gadgets:
            rack.add(gadget)
        items = list(rack)
        self.assertEqual(len(items), 3)
        names = [forms.Gadget._cast_to(item).value.name for item in items]
        self.assertEqual(names, ["r0", "r1", "r2"])
        with self.assertRaises(TypeError):
            len(rack)   # iterable, not a sequence
        del rack, gadgets, items


class ArrayArguments(Case):
    """A System.Array parameter: what arrives on the managed side for each accepted form."""

    def managed_ints(self, items):
        """A managed int[] of the items, behind a plain wrapper."""
        import ctypes
        from zorvik import orbyte
        new = probe.function("NewSource_1C150A13", ctypes.c_void_p, ctypes.py_object, ctypes.c_int, ctypes.c_int,
                             type_name=support.GENERIC_PROBE)
        hooks.register_sealed(orbyte.Z3DObject)
        return hooks.seal_wrap(new(items, 5, -1), orbyte.Z3DObject)

    def test_each_accepted_form_arrives_as_an_array(self):
        import collections
        managed = self.managed_ints([4, 5, 6])
        cases = [
            ("None", None, "null"),
            ("managed array", managed, "Int32[Int32 4, Int32 5, Int32 6]"),
            ("list", [1, "two", 3.5, None], "Object[Int32 1, String two, Double 3.5, null]"),
            ("tuple", (7, 8), "Object[Int32 7, Int32 8]"),
            ("sized sequence", collections.deque([True]), "Object[Boolean True]"),
            ("empty list", [], "Object[]"),
        ]
        tray = forms.Tray()
        for label, items, described in cases:
            with self.subTest(label):
                self.assertEqual(tray.fill(items), described)
                self.assertEqual(tray.fill(items=items), described)
        del tray, managed, cases

    def test_other_objects_are_refused_by_the_array_converter(self):
        tray = forms.Tray()
        cases = [({1, 2}, "set"), (5, "int"), (iter([1]), "list_iterator"),
                 (forms.Gadget("g"), "zorvik.orbyte._forms.Gadget")]   # managed, but no array
        for items, name in cases:
            with self.subTest(name):
                with self.assertRaises(TypeError) as caught:
                    tray.fill(items)
                self.assertEqual(str(caught.exception), "can't build Array value from '%s'" % name)
        del tray, caught, cases, items

    def test_a_failing_item_read_is_the_managed_error(self):
        class Broken(object):
            def __len__(self):
                return 2

            def __getitem__(self, index):
                if index == 1:
                    raise KeyError("no second item")
                return index

        with self.assertRaises(RuntimeError) as caught:
            forms.Tray().fill(Broken())
        self.assertIn("no second item", str(caught.exception))
        del caught


if __name__ == "__main__":
    unittest.main()
