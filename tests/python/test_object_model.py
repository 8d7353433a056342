"""The object and property model through the class-wrapper template and the real runtime."""
import collections
import copy
import ctypes
import pickle
import pydoc
import random
import unittest

import support

MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error occurred"
           " - Method '%s' not found (error=%d)")


def setUpModule():
    global orbyte, probe
    import zorvik.orbyte as orbyte
    probe = support.Probe()


class Construction(support.HandleAccounting):
    def test_constructor_overloads_in_declaration_order(self):
        self.assertIsNone(orbyte.Z3DObject().name)           # overload 001 after 000's missing argument
        self.assertEqual(orbyte.Z3DObject("a").name, "a")     # overload 000
        self.assertEqual(orbyte.Z3DObject(name="b").name, "b")
        self.assertEqual(orbyte.CustomObject().name, None)    # overload 000 (no parameters)
        self.assertEqual(orbyte.CustomObject("c").name, "c")
        self.assertIsNone(orbyte.CustomObject(None).name)     # the string converter takes None

    def test_no_overload_parses_gives_the_list_of_errors(self):
        with self.assertRaises(TypeError) as caught:
            orbyte.Z3DObject(1)
        errors = caught.exception.args[0]
        self.assertIsInstance(errors, list)
        self.assertEqual(len(caught.exception.args), 1)
        self.assertEqual(len(errors), 2)
        self.assertEqual(errors[0], "can't build String from 'int'")
        self.assertIn("0 arguments", errors[1])

    def test_types_without_public_constructor(self):
        for cls in (orbyte.SceneObject, orbyte.Property, orbyte.PropertyCollection):
            with self.subTest(cls.__name__):
                with self.assertRaises(TypeError) as caught:
                    cls()
                self.assertEqual(str(caught.exception), "type has no available constructor")

    def test_calling_init_again_releases_the_replaced_handle(self):
        obj = orbyte.Z3DObject("first")
        live = probe.live_handles()
        obj.__init__("second")
        self.assertEqual(probe.live_handles(), live)
        self.assertEqual(obj.name, "second")

    def test_a_constructor_initialises_instances_of_its_own_type_only(self):
        custom = orbyte.CustomObject("kept")
        for args in (("other",), ()):
            with self.subTest(args=args):
                with self.assertRaises(TypeError) as caught:
                    orbyte.Z3DObject.__init__(custom, *args)
                self.assertEqual(str(caught.exception), "the constructor of 'zorvik.orbyte.Z3DObject' cannot "
                                                        "initialise a 'zorvik.orbyte.CustomObject' object")
        # the instance keeps its managed object, of its own managed type
        self.assertEqual(custom.name, "kept")
        self.assertEqual(repr(custom), "Zorvik.Orbyte.CustomObject")  # the managed string form
        orbyte.CustomObject.__init__(custom, "again")
        self.assertEqual(custom.name, "again")
        plain = orbyte.Z3DObject("first")
        orbyte.Z3DObject.__init__(plain, "second")
        self.assertEqual(plain.name, "second")

    def test_wrapper_types_cannot_be_subclassed(self):
        with self.assertRaises(TypeError):
            type("Sub", (orbyte.Z3DObject,), {})

    def test_type_markers(self):
        self.assertIsNone(orbyte.Z3DObject.__dict__["_zorvik_clr_host"])
        self.assertIs(orbyte.Z3DObject.__dict__["_zrvsc2p_handle"], Ellipsis)
        for cls in (orbyte.PropertyFlags, orbyte.INamedObject):
            self.assertNotIn("_zorvik_clr_host", cls.__dict__)


class MethodsAndProperties(support.HandleAccounting):
    def test_properties_round_trip_any_value(self):
        obj = orbyte.Z3DObject("holder")
        for value in (1, 2.5, "text", True, None, [1, "two"]):
            with self.subTest(value=value):
                obj.set_property("p", value)
                self.assertEqual(obj.get_property("p"), value)
        found = obj.find_property("p")
        self.assertIs(type(found), orbyte.Property)
        self.assertEqual(found.name, "p")
        self.assertIsNone(obj.find_property("absent"))

    def test_overload_set_takes_a_property_or_a_name(self):
        obj = orbyte.Z3DObject()
        obj.set_property("a", 1)
        obj.set_property("b", 2)
        self.assertTrue(obj.remove_property(obj.find_property("a")))  # overload 000
        self.assertTrue(obj.remove_property("b"))                     # a string fails 000, runs 001
        self.assertFalse(obj.remove_property("b"))
        self.assertFalse(obj.remove_property(None))                    # a null Property
        with self.assertRaises(TypeError) as caught:
            obj.remove_property(1.5)
        self.assertEqual(caught.exception.args[0], ["can't build Property value from 'float'",
                                                    "can't build String from 'float'"])

    def test_property_accessors(self):
        obj = orbyte.Z3DObject("x")
        obj.name = "y"
        self.assertEqual(obj.name, "y")
        with self.assertRaises(AttributeError) as caught:
            del obj.name
        self.assertEqual(str(caught.exception),
                         "'zorvik.orbyte.Z3DObject' object does not support deletion of 'name' property")
        with self.assertRaises(AttributeError):
            obj.properties = None  # read-only
        with self.assertRaises(TypeError):
            obj.name = 5

    def test_strict_scalar_arguments(self):
        obj = orbyte.Z3DObject()
        obj.set_property("p", 1)
        prop = obj.find_property("p")
        with self.assertRaises(TypeError) as caught:
            prop.get_bind_point(None, 1)  # a bool parameter refuses 1
        self.assertEqual(str(caught.exception), "can't build bool from 'int'")

    def test_method_without_parameters_refuses_arguments(self):
        with self.assertRaises(TypeError):
            orbyte.Z3DObject._type_of(1)

    def test_declared_type_results(self):
        obj = orbyte.Z3DObject()
        self.assertIs(type(obj.properties), orbyte.PropertyCollection)
        obj.set_property("v", 3)
        prop = obj.properties[0]
        self.assertIs(type(prop), orbyte.Property)
        self.assertEqual(prop.value, 3)
        prop.value = "changed"
        self.assertEqual(obj.get_property("v"), "changed")
        self.assertIs(type(prop.value_type), __import__("zorvik.vestrel").vestrel.Type)

    def test_many_properties_keep_their_order_and_their_names(self):
        # additions, updates and removals, by name and by the property itself (a stale one,
        # whose name was taken again since, among them), mixed: the order, the indexer and
        # every look-up by name stay those of a Python model of the collection
        rng = random.Random(57)
        obj = orbyte.Z3DObject("holder")
        model = collections.OrderedDict()
        names = ["p%d" % i for i in range(120)] + ["P1", "p1 ", "caf\u00e9", ""]  # case and blanks tell names apart
        stale = []
        for step in range(2000):
            name, roll = rng.choice(names), rng.random()
            if roll < 0.55:
                obj.set_property(name, step)
                model[name] = step  # an update keeps its place
            elif roll < 0.75:
                self.assertEqual(obj.remove_property(name), model.pop(name, None) is not None)
            elif roll < 0.9:
                found = obj.find_property(name)
                self.assertEqual(found is not None, name in model)
                if found is not None:
                    self.assertTrue(obj.remove_property(found))
                    del model[name]
                    stale.append(found)
            elif stale:
                gone = stale.pop(rng.randrange(len(stale)))
                self.assertFalse(obj.remove_property(gone))
        properties = obj.properties
        self.assertEqual(properties.count, len(model))
        self.assertEqual([(properties[i].name, properties[i].value) for i in range(properties.count)], list(model.items()))
        self.assertEqual([p.name for p in properties], list(model))
        for name in names:
            self.assertEqual(obj.get_property(name), model.get(name))
            found = obj.find_property(name)
            self.assertEqual(None if found is None else (found.name, found.value),
                             (name, model[name]) if name in model else None)

    def test_positions_stay_true_while_properties_are_removed_anywhere(self):
        # removals by name, by the property and by position, from the front, the back and
        # the middle, mixed with additions: every position read meanwhile is the model's
        rng = random.Random(62)
        obj = orbyte.Z3DObject("holder")
        properties = obj.properties
        model = []
        made = 0
        for step in range(3000):
            roll = rng.random()
            if roll < 0.4 or not model:
                name = "p%d" % made
                made += 1
                obj.set_property(name, step)
                model.append(name)
            elif roll < 0.55:
                self.assertTrue(obj.remove_property(model.pop(rng.randrange(len(model)))))
            elif roll < 0.7:
                at = rng.choice([0, len(model) - 1, rng.randrange(len(model))])
                self.assertEqual(properties[at].name, model[at])
                self.assertTrue(obj.remove_property(properties[at]))
                del model[at]
            else:
                at = rng.randrange(len(model))
                self.assertEqual((properties.count, properties[at].name), (len(model), model[at]))
            if step % 500 == 0:
                self.assertEqual([p.name for p in properties], model)
        self.assertEqual([properties[i].name for i in range(properties.count)], model)
        for bad in (len(model), -len(model) - 1):
            with self.assertRaises(IndexError):
                properties[bad]

    def test_removing_every_property_costs_steps_linear_in_their_count(self):
        # the steps the collection takes (slots and tree nodes visited), which no clock
        # blurs: emptying an object of 4n properties costs about 4 times n's (the position
        # look-ups a logarithm more), where a search of the list for each would cost 16
        take_steps = probe.function("TakePropertySteps", ctypes.c_longlong)

        def emptied(count, how):
            obj = orbyte.Z3DObject("holder")
            names = ["p%d" % i for i in range(count)]
            for name in names:
                obj.set_property(name, 0)
            properties = obj.properties
            take_steps()
            if how == "by name, last first":
                for name in reversed(names):
                    obj.remove_property(name)
            elif how == "by name, first first":
                for name in names:
                    obj.remove_property(name)
            elif how == "by name, every other first":
                for name in names[::2] + names[1::2]:
                    obj.remove_property(name)
            elif how == "the first by position":
                # one removal a property, bounded: a removal that left its property is seen below
                for _ in range(count):
                    obj.remove_property(properties[0])
            else:
                for _ in range(count):
                    obj.remove_property(properties[properties.count // 2])
            steps = take_steps()
            self.assertEqual(properties.count, 0)
            return steps

        for how in ("by name, last first", "by name, first first", "by name, every other first",
                    "the first by position", "the middle by position"):
            with self.subTest(how):
                small, large = emptied(1000, how), emptied(4000, how)
                self.assertLess(large, 6 * small, (small, large))

    def test_managed_exception_surfaces_as_proxy_error(self):
        obj = orbyte.Z3DObject()
        obj.set_property("p", 1)
        prop = obj.find_property("p")
        with self.assertRaises(RuntimeError) as caught:
            prop.get_extra(None)
        self.assertTrue(str(caught.exception).startswith("Proxy error("))


class Indexer(support.HandleAccounting):
    def test_index_rules(self):
        obj = orbyte.Z3DObject()
        obj.set_property("a", 1)
        props = obj.properties
        self.assertEqual(props[0].name, "a")
        self.assertEqual(props.count, 1)
        for index in (1, -1):  # negative indexes reach the managed side as they are
            with self.assertRaises(IndexError) as caught:
                props[index]
            self.assertEqual(str(caught.exception), "list index out of range")
        with self.assertRaises(OverflowError) as caught:
            props[2 ** 31]
        self.assertEqual(str(caught.exception), "the index (2147483648) is out of the INT32 range")
        with self.assertRaises(TypeError):
            len(props)
        with self.assertRaises(TypeError):
            props[0] = None  # read-only indexer


class Helpers(support.HandleAccounting):
    def test_type_helpers_of_classes(self):
        import zorvik.vestrel as vestrel
        custom = orbyte.CustomObject("c")
        self.assertIs(type(orbyte.Z3DObject._type_of()), vestrel.Type)
        self.assertIs(type(custom.get_type()), vestrel.Type)
        status, cast = orbyte.Z3DObject._cast_to(custom)
        self.assertNotEqual(status, 0)
        self.assertIs(type(cast), orbyte.Z3DObject)
        self.assertEqual(cast, custom)  # the same managed object
        self.assertEqual(orbyte.SceneObject._cast_as(custom)[0], 0)
        self.assertEqual(orbyte.Z3DObject._cast_to(object())[0], 0)
        self.assertEqual(orbyte.Z3DObject._cast_as(None)[0], 0)
        self.assertTrue(orbyte.Z3DObject._is_assignable(custom))
        self.assertFalse(orbyte.SceneObject._is_assignable(custom))
        self.assertFalse(orbyte.Z3DObject._is_assignable(42))
        self.assertEqual(custom._cast_from(custom)[0], 0)
        holder = orbyte.Z3DObject()
        holder.set_property("object", custom)
        again = orbyte.Z3DObject._reinterpret_obj(holder.get_property("object"))
        self.assertIs(type(again), orbyte.Z3DObject)
        self.assertEqual(again, custom)
        self.assertIs(orbyte.Z3DObject._zrvsc2p_asserttp(), True)
        with self.assertRaises(TypeError) as caught:
            orbyte.Z3DObject._reinterpret_obj(1)
        self.assertEqual(str(caught.exception), "_reinterpret_obj() expects a .Net Object argument, got a int object")

    def test_helper_failing_without_an_error_raises(self):
        silent = probe.function("SetSilentHelperFailure", None, ctypes.c_int)
        holder = orbyte.Z3DObject()
        holder.set_property("object", orbyte.CustomObject())
        managed_object = holder.get_property("object")  # a managed object as System.Object
        self.assertEqual(type(managed_object).__name__, "Object")
        cases = [
            ("btp_TypeOf", "Z3DObject", lambda: orbyte.Z3DObject._type_of()),
            ("btp_ReInterpretObj", "Z3DObject", lambda: orbyte.Z3DObject._reinterpret_obj(managed_object)),
            ("btp_GetType", "Axis", lambda: orbyte.Axis.X_AXIS.get_type()),
            ("btp_AsUniEnum", "Axis", lambda: orbyte.Axis.X_AXIS._as_uni_enum()),
        ]
        for helper, owner, call in cases:
            with self.subTest(helper):
                silent(1)
                try:
                    with self.assertRaises(RuntimeError) as caught:
                        call()
                finally:
                    silent(0)
                self.assertEqual(str(caught.exception), "the managed helper '%s' of '%s' reported a failure "
                                                        "without an error" % (helper, owner))

    def test_a_reinterpreted_result_delivered_with_a_failure_is_released_once_at_once(self):
        # The shim hands over the result's handle and then reports a failure (status 0): no
        # wrapper is made, and the handle is released right there, once (tearDown counts the
        # double releases).
        refuse = probe.function("SetReinterpretResultRefused", None, ctypes.c_int)
        holder = orbyte.Z3DObject()
        holder.set_property("object", orbyte.CustomObject())
        managed_object = holder.get_property("object")
        live = probe.live_handles()
        refuse(1)
        try:
            with self.assertRaises(RuntimeError) as caught:
                orbyte.Z3DObject._reinterpret_obj(managed_object)
        finally:
            refuse(0)
        self.assertEqual(str(caught.exception),
                         "Proxy error(System.InvalidOperationException): the reinterpreted result was refused on request")
        self.assertEqual(probe.live_handles(), live)

    def test_class_argument_conversion(self):
        obj = orbyte.Z3DObject()
        with self.assertRaises(TypeError) as caught:
            obj.properties.remove_property(object())
        self.assertEqual(caught.exception.args[0][0], "can't build Property value from 'object'")


class Enumerations(support.HandleAccounting):
    def test_members_and_flags(self):
        flags = orbyte.PropertyFlags
        self.assertEqual([(name, m.value) for name, m in flags.__members__.items()],
                         [("NONE", 0), ("NOT_SERIALIZABLE", 1), ("USER_DEFINED", 2), ("ANIMATABLE", 4),
                          ("ANIMATED", 8), ("HIDDEN", 16)])
        self.assertEqual(flags.ANIMATABLE | flags.HIDDEN, 20)
        self.assertIs(orbyte.Axis(1), orbyte.Axis.Y_AXIS)
        self.assertEqual(orbyte.CoordinateSystem.LEFT_HANDED, 1)
        self.assertNotEqual(orbyte.animation.ExtrapolationType.CONSTANT.__class__,
                            orbyte.animation.Interpolation.CONSTANT.__class__)

    def test_classes_are_found_from_the_package_by_their_qualified_name(self):
        for cls, qualified_name in ((orbyte.PropertyFlags, "PropertyFlags"), (orbyte.Axis, "Axis"),
                                    (orbyte.animation.Interpolation, "animation.Interpolation"),
                                    (orbyte.deformers.BoneLinkMode, "deformers.BoneLinkMode")):
            with self.subTest(qualified_name):
                self.assertEqual((cls.__module__, cls.__qualname__), ("zorvik.orbyte", qualified_name))

    def test_members_pickle_with_every_protocol_and_copy(self):
        flags = orbyte.PropertyFlags
        values = [flags.HIDDEN, flags.ANIMATABLE | flags.HIDDEN, orbyte.Axis.Y_AXIS,
                  orbyte.animation.Interpolation.CONSTANT, list(orbyte.deformers.BoneLinkMode)[-1],
                  orbyte.animation.Interpolation, flags]
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            for value in values:
                with self.subTest(protocol=protocol, value=value):
                    back = pickle.loads(pickle.dumps(value, protocol))
                    self.assertIs(type(back), type(value))
                    self.assertEqual(back, value)
                    if value is not flags.ANIMATABLE | flags.HIDDEN:
                        self.assertIs(back, value)
        for value in values:
            with self.subTest(copy=value):
                self.assertEqual(copy.deepcopy(value), value)
                self.assertIs(type(copy.deepcopy(value)), type(value))
                self.assertIs(copy.deepcopy([orbyte.animation.Interpolation.CONSTANT])[0],
                              orbyte.animation.Interpolation.CONSTANT)

    def test_help_lists_the_root_enumerations(self):
        text = pydoc.render_doc(orbyte, renderer=pydoc.plaintext)
        for name in ("PropertyFlags", "Axis", "CoordinateSystem", "PoseType"):
            with self.subTest(name):
                self.assertIn("class %s(" % name, text)
        own = pydoc.render_doc(orbyte.animation.Interpolation, renderer=pydoc.plaintext)
        self.assertIn("in module zorvik.orbyte", own)
        self.assertIn("CONSTANT", own)

    def test_enumeration_helpers(self):
        import zorvik.vestrel as vestrel
        self.assertIs(orbyte.PropertyFlags._zrvsc2p_asserttp(), Ellipsis)
        self.assertIs(type(orbyte.Axis._type_of()), vestrel.Type)
        self.assertIs(type(orbyte.Axis.Z_AXIS.get_type()), vestrel.Type)
        self.assertIs(type(orbyte.Axis.Z_AXIS._as_uni_enum()), vestrel.Enum)
        self.assertEqual(orbyte.Axis._cast_to(None)[0], 0)


class ImplementableInterface(support.HandleAccounting):
    def test_interface_itself_is_abstract(self):
        with self.assertRaises(TypeError) as caught:
            orbyte.INamedObject()
        self.assertEqual(str(caught.exception), "Can't directly instantiate the 'zorvik.orbyte.INamedObject' abstract "
                                                "class. 'zorvik.orbyte.INamedObject' must be subclassed.")

    def test_subclass_without_name(self):
        class Nameless(orbyte.INamedObject):
            pass
        with self.assertRaises(NotImplementedError) as caught:
            Nameless().name
        self.assertEqual(str(caught.exception), "'name' abstract property should be implemented in subclasses")
        self.assertIs(Nameless._zrvsc2p_asserttp(), False)
        self.assertIs(orbyte.INamedObject._zrvsc2p_asserttp(), True)
        with self.assertRaises(NotImplementedError) as caught:
            Nameless().get_type()
        self.assertEqual(str(caught.exception), "get_type method should be implemented in subclasses")

    def test_managed_side_calls_a_python_implementation(self):
        class Named(orbyte.INamedObject):
            def __init__(self, name):
                self._name = name

            @property
            def name(self):
                return self._name

        class Failing(orbyte.INamedObject):
            @property
            def name(self):
                raise ValueError("no name here")

        read_name = probe.function("ReadNameOfPython", ctypes.py_object, ctypes.py_object)
        self.assertEqual(read_name(Named("from python")), "from python")
        with self.assertRaises(RuntimeError) as caught:
            read_name(Failing())
        self.assertIn("no name here", str(caught.exception))


class InvalidInterface(unittest.TestCase):
    def test_bound_subclass_of_an_invalid_interface_raises_instead_of_calling(self):
        shim = "WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_INamedOb_EA872FA4"
        snippet = r'''
import ctypes, json, support
import zorvik.orbyte as o
import _orbyte_testing as hooks
class Sub(o.INamedObject):
    pass
instance = Sub()
instance._zrvsc2p_handle = hooks.safe_target_handle(support.Probe().function("NewObject", ctypes.c_void_p)())
try:
    instance.name
except TypeError as e:
    print(json.dumps(str(e)))
'''
        env = {"ORBYTE_STANDIN_REFUSE": shim + ":get_Name=9",
               "PYTHONPATH": support.os.path.dirname(support.os.path.abspath(__file__)) + support.os.pathsep +
               support.os.environ["PYTHONPATH"]}
        self.assertEqual(support.run_child_json(self, snippet, env), MISSING % (shim, "get_Name", 9))


class InvalidTypes(unittest.TestCase):
    def test_refused_member_makes_the_type_and_its_derived_types_invalid(self):
        shim = "WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_Z3DObjec_AE7C9C0E"
        made, derived, static_helper, unrelated = support.refusal_results(self, shim, "get_Name", -5, [
            ("Z3DObject", "new", []), ("CustomObject", "new", []), ("CustomObject", "_type_of", []),
            ("Property", "_is_assignable", [None])])
        message = MISSING % (shim, "get_Name", -5)
        self.assertEqual(made, [message, None])
        chained = ["one or more refereced type is not initialized", message]
        self.assertEqual(derived, chained)
        self.assertEqual(static_helper, chained)
        self.assertIsNone(unrelated)  # an unrelated type stays valid


if __name__ == "__main__":
    unittest.main()
