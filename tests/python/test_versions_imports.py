"""Version objects, the companion import, static-member descriptors, argument counts, error raisers, module helpers."""
import gc
import os
import struct
import sys
import types
import unittest
import weakref

import support

import _orbyte_testing as hooks

DEPENDENCY = "Unable to import module dependencies. Cannot import the %s module. "
NO_VERSION = DEPENDENCY + "The %s module found does not have 'VERSION' attribute to check version compatibility."
NO_THRESHOLD = (DEPENDENCY + "The %s module found does not have 'BACKWARD_COMPATIBILITY_THRESHOLD' attribute to "
                "check version compatibility.")
LOWER = (DEPENDENCY + "The %s module found has a version ('%s') that is lower than the referenced version of that "
         "module ('%s').")
INCOMPATIBLE = (DEPENDENCY + "The installed version of the module ('%s') is not compatible with the referenced "
                "version of the module ('%s'). The installed version of the module is not compatible with the "
                "module versions < '%s'.")
NOT_A_VERSION = DEPENDENCY + "The %s module found has a '%s' attribute that is not a version object ('%s')."
MISSING_MODULE = (DEPENDENCY + "The module not found or errors occurred while initializing it.")

VERSION_TYPE = type(hooks.make_version(0, 0, 0, 0))


def fnv1a(parts):
    """32-bit FNV-1a of the four numbers as little-endian words, sign-extended."""
    value = 0x811C9DC5
    for byte in bytearray(struct.pack("<4i", *parts)):
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value - (1 << 32) if value >= (1 << 31) else value


def dotted(parts):
    return ".".join(str(part) for part in parts)


def version(*parts):
    return hooks.make_version(*(parts + (dotted(parts),)))


class Versions(unittest.TestCase):
    def test_six_operators_between_the_module_versions(self):
        high, low = version(25, 8, 0, 0), version(22, 6, 0, 0)
        same = hooks.make_version(25, 8, 0, 0, "another text")
        cases = [
            ("<", lambda a, b: a < b, False, True, False),
            ("<=", lambda a, b: a <= b, False, True, True),
            ("==", lambda a, b: a == b, False, False, True),
            ("!=", lambda a, b: a != b, True, True, False),
            (">", lambda a, b: a > b, True, False, False),
            (">=", lambda a, b: a >= b, True, False, True),
        ]
        for name, compare, high_low, low_high, high_same in cases:
            with self.subTest(operator=name):
                self.assertIs(compare(high, low), high_low)
                self.assertIs(compare(low, high), low_high)
                self.assertIs(compare(high, same), high_same)
        self.assertEqual(sorted([high, low, same]), [low, high, same])

    def test_other_operands_and_operator_codes_are_not_implemented(self):
        v = version(25, 8, 0, 0)
        for other in [(25, 8, 0, 0), "25.8.0.0", 25, None]:
            with self.subTest(other=other):
                for method in ("__lt__", "__le__", "__eq__", "__ne__", "__gt__", "__ge__"):
                    self.assertIs(getattr(v, method)(other), NotImplemented)
                self.assertFalse(v == other)
                self.assertTrue(v != other)
                with self.assertRaises(TypeError):
                    v < other  # noqa: B015
        for op in (-1, 6, 100):
            with self.subTest(op=op):
                self.assertIs(hooks.version_richcompare_slot(v, v, op), NotImplemented)
        self.assertIs(hooks.version_richcompare_slot(v, v, 2), True)

    def test_compare_is_lexicographic_and_signed(self):
        cases = [
            ((25, 7, 0, 0), (25, 7, 0, 0), 0),
            ((25, 7, 0, 0), (25, 8, 0, 0), -1),
            ((25, 8, 0, 0), (25, 7, 0, 0), 1),
            ((1, 9, 9, 9), (2, 0, 0, 0), -1),
            ((2, 0, 0, 0), (1, 9, 9, 9), 1),
            ((3, 1, 9, 9), (3, 2, 0, 0), -1),
            ((3, 2, 1, 9), (3, 2, 2, 0), -1),
            ((3, 2, 2, 1), (3, 2, 2, 0), 1),
            ((0, 0, 0, -1), (0, 0, 0, 0), -1),
            ((-2147483648, 0, 0, 0), (2147483647, 0, 0, 0), -1),
        ]
        for referenced, parts, expected in cases:
            with self.subTest(referenced=referenced, version=parts):
                self.assertEqual(hooks.compare_version(referenced, version(*parts)), expected)

    def test_hash_is_fnv1a_of_the_four_numbers(self):
        cases = [(25, 8, 0, 0), (22, 6, 0, 0), (0, 0, 0, 0), (-1, -1, -1, -1), (1, 2, 3, 4), (4, 3, 2, 1),
                 (2147483647, -2147483648, 7, 0)]
        for parts in cases:
            with self.subTest(version=parts):
                self.assertEqual(hash(version(*parts)), fnv1a(parts))
        self.assertEqual(hash(version(25, 8, 0, 0)), hash(hooks.make_version(25, 8, 0, 0, "other text")))
        self.assertNotEqual(hash(version(1, 2, 3, 4)), hash(version(4, 3, 2, 1)))
        self.assertEqual(len({version(22, 6, 0, 0), version(22, 6, 0, 0), version(25, 8, 0, 0)}), 2)

    def test_a_hash_of_all_ones_is_not_reported_as_a_failure(self):
        parts = (3, 0, 0, 618139235)  # FNV-1a gives 0xFFFFFFFF, i.e. -1 once sign-extended
        self.assertEqual(fnv1a(parts), -1)
        self.assertEqual(hash(version(*parts)), -2)

    def test_texts_and_read_only_members(self):
        v = hooks.make_version(25, 8, 0, 0, "25.8.0.0")
        self.assertEqual(repr(v), "<zorvik.orbyte._ModuleVersionType: 25.8.0.0>")
        self.assertEqual(str(v), "25.8.0.0")
        self.assertEqual((v.major, v.minor, v.patch, v.sub, v.view), (25, 8, 0, 0, "25.8.0.0"))
        self.assertIs(hooks.version_view(v), v.view)
        self.assertEqual(hooks.make_version(-1, 2, 3, 2147483647).view, "-1.2.3.2147483647")
        for name in ("major", "minor", "patch", "sub", "view"):
            with self.subTest(member=name), self.assertRaises(AttributeError):
                setattr(v, name, 1)

    def test_type_is_final_and_made_only_by_the_module(self):
        self.assertEqual(VERSION_TYPE.__module__ + "." + VERSION_TYPE.__name__, "zorvik.orbyte._ModuleVersionType")
        with self.assertRaises(TypeError):
            type("Sub", (VERSION_TYPE,), {})
        with self.assertRaises(TypeError):
            VERSION_TYPE()
        self.assertFalse(gc.is_tracked(version(1, 2, 3, 4)))

    def test_no_reference_is_leaked(self):
        v = hooks.make_version(25, 8, 0, 0, "25.8.0.0")
        view = v.view
        before = (sys.getrefcount(v), sys.getrefcount(view))
        for _ in range(200):
            repr(v), str(v), hash(v), v.view, hooks.version_view(v)
            v == v, v < version(1, 0, 0, 0)  # noqa: B015
        self.assertEqual((sys.getrefcount(v), sys.getrefcount(view)), before)
        del v
        self.assertEqual(sys.getrefcount(view), 2)  # the object died and let its text go


class FakeCompanion(object):
    """A module in sys.modules with chosen VERSION and threshold attributes."""

    def __init__(self, testcase, name, module=None, **attributes):
        self.name = name
        self.module = module if module is not None else types.ModuleType(name)
        for key, value in attributes.items():
            setattr(self.module, key, value)
        sys.modules[name] = self.module
        testcase.addCleanup(sys.modules.pop, name, None)


def heap_mimic(module_name):
    """A Python class with the record's size and the companion's type name: must never be read as one."""
    class Mimic(object):
        __slots__ = ("a", "b", "c")
    Mimic.__name__ = module_name + "._ModuleVersionType"
    mimic = Mimic()
    mimic.a = mimic.b = object()
    mimic.c = "25.7.0.0"
    return mimic


class CompanionImport(unittest.TestCase):
    REFERENCED = (25, 7, 0, 0)

    def expect_import_error(self, name, referenced, text):
        with self.assertRaises(ImportError) as caught:
            hooks.import_ref_module(name, referenced)
        self.assertIs(type(caught.exception), ImportError)
        self.assertEqual(str(caught.exception), text)
        return caught.exception

    def test_version_contract(self):
        name = "orbyte_fake_companion"
        cases = [
            # VERSION, threshold, referenced, expected text (None: accepted)
            ((25, 7, 0, 0), (25, 7, 0, 0), (25, 7, 0, 0), None),
            ((25, 7, 0, 1), (22, 6, 0, 0), (25, 7, 0, 0), None),
            ((26, 0, 0, 0), (25, 7, 0, 0), (25, 7, 0, 0), None),
            ((25, 7, 0, 0), (22, 6, 0, 0), (25, 7, 0, 1), LOWER % (name, name, "25.7.0.0", "25.7.0.1")),
            ((25, 6, 9, 9), (22, 6, 0, 0), (25, 7, 0, 0), LOWER % (name, name, "25.6.9.9", "25.7.0.0")),
            ((25, 7, 0, 1), (25, 7, 0, 1), (25, 7, 0, 0),
             INCOMPATIBLE % (name, "25.7.0.1", "25.7.0.0", "25.7.0.1")),
            ((30, 0, 0, 0), (26, 0, 0, 0), (25, 7, 0, 0), INCOMPATIBLE % (name, "30.0.0.0", "25.7.0.0", "26.0.0.0")),
        ]
        for current, threshold, referenced, text in cases:
            with self.subTest(version=current, threshold=threshold, referenced=referenced):
                fake = FakeCompanion(self, name, VERSION=version(*current),
                                     _BACKWARD_COMPATIBILITY_THRESHOLD=version(*threshold))
                if text is None:
                    self.assertIs(hooks.import_ref_module(name, referenced), fake.module)
                else:
                    error = self.expect_import_error(name, referenced, text)
                    # replaces, not chains
                    self.assertIsNone(error.__cause__)
                    self.assertIsNone(error.__context__)

    def test_missing_attributes_in_the_order_checked(self):
        name = "orbyte_fake_companion"
        good, low = version(25, 7, 0, 0), version(25, 0, 0, 0)
        cases = [
            ({}, NO_VERSION % (name, name)),
            ({"_BACKWARD_COMPATIBILITY_THRESHOLD": good}, NO_VERSION % (name, name)),
            ({"VERSION": good}, NO_THRESHOLD % (name, name)),
            # a low VERSION is reported before the threshold is looked at
            ({"VERSION": low}, LOWER % (name, name, "25.0.0.0", "25.7.0.0")),
        ]
        for attributes, text in cases:
            with self.subTest(attributes=sorted(attributes)):
                FakeCompanion(self, name, **attributes)
                error = self.expect_import_error(name, self.REFERENCED, text)
                self.assertIsNone(error.__cause__)
                self.assertIsNone(error.__context__)

    def test_attributes_that_are_not_version_objects_are_rejected(self):
        import zorvik.vestrel
        name = "orbyte_fake_companion"
        good = version(25, 7, 0, 0)
        mimic = heap_mimic(name)
        self.assertEqual(type(mimic).__basicsize__, VERSION_TYPE.__basicsize__)
        self.assertEqual(type(mimic).__name__, name + "._ModuleVersionType")
        cases = [
            ("VERSION", 25, "int"),
            ("VERSION", (25, 7, 0, 0), "tuple"),
            ("VERSION", "25.7.0.0", "str"),
            ("VERSION", mimic, name + "._ModuleVersionType"),
            # a companion's version type is recognised under its own module's name only
            ("VERSION", zorvik.vestrel.VERSION, "zorvik.vestrel._ModuleVersionType"),
            ("_BACKWARD_COMPATIBILITY_THRESHOLD", None, "NoneType"),
            ("_BACKWARD_COMPATIBILITY_THRESHOLD", mimic, name + "._ModuleVersionType"),
        ]
        for attribute, value, type_name in cases:
            with self.subTest(attribute=attribute, value=type_name):
                attributes = {"VERSION": good, "_BACKWARD_COMPATIBILITY_THRESHOLD": good}
                attributes[attribute] = value
                FakeCompanion(self, name, **attributes)
                self.expect_import_error(name, self.REFERENCED, NOT_A_VERSION % (name, name, attribute, type_name))

    def test_missing_or_failing_module(self):
        name = "orbyte_no_such_companion"
        error = self.expect_import_error(name, self.REFERENCED, MISSING_MODULE % name)
        self.assertIsInstance(error.__cause__, ImportError)
        self.assertIn(name, str(error.__cause__))
        self.assertIs(error.__context__, error.__cause__)

        class Failing(types.ModuleType):
            def __getattr__(self, attribute):
                raise RuntimeError("lookup of %s failed" % attribute)

        FakeCompanion(self, "orbyte_failing_companion", module=Failing("orbyte_failing_companion"))
        error = self.expect_import_error("orbyte_failing_companion", self.REFERENCED,
                                         MISSING_MODULE % "orbyte_failing_companion")
        self.assertIs(type(error.__cause__), RuntimeError)
        self.assertEqual(str(error.__cause__), "lookup of VERSION failed")

    def test_stand_in_companions_with_their_defaults(self):
        import zorvik.tethra
        import zorvik.vestrel
        for module in (zorvik.vestrel, zorvik.tethra):
            name = module.__name__
            with self.subTest(companion=name):
                self.assertIs(hooks.import_ref_module(name, (25, 7, 0, 0)), module)
                self.assertIs(hooks.import_ref_module(name, (22, 6, 0, 0)), module)
                self.expect_import_error(name, (25, 7, 0, 1), LOWER % (name, name, "25.7.0.0", "25.7.0.1"))
                self.expect_import_error(name, (22, 5, 9, 9),
                                         INCOMPATIBLE % (name, "25.7.0.0", "22.5.9.9", "22.6.0.0"))

    def test_no_reference_is_leaked(self):
        name = "orbyte_fake_companion"
        current, threshold = version(25, 7, 0, 0), version(22, 6, 0, 0)
        fake = FakeCompanion(self, name, VERSION=current, _BACKWARD_COMPATIBILITY_THRESHOLD=threshold)
        watched = [fake.module, current, threshold]
        before = [sys.getrefcount(o) for o in watched]
        for _ in range(100):
            hooks.import_ref_module(name, (25, 7, 0, 0))
            for referenced in ((25, 7, 0, 1), (22, 5, 0, 0)):
                with self.assertRaises(ImportError):
                    hooks.import_ref_module(name, referenced)
        del fake.module.VERSION
        after_missing = sys.getrefcount(threshold)
        for _ in range(100):
            with self.assertRaises(ImportError):
                hooks.import_ref_module(name, (25, 7, 0, 0))
        fake.module.VERSION = current
        self.assertEqual([sys.getrefcount(o) for o in watched], before)
        self.assertEqual(sys.getrefcount(threshold), after_missing)


# Runs in a child: the stand-ins read their switches once, when they are imported.
STAND_IN_CHILD = r'''
import json
import _orbyte_testing as hooks
results = []
for name, referenced in %r:
    try:
        module = hooks.import_ref_module(name, tuple(referenced))
        results.append(None if module.__name__ == name else "wrong module")
    except ImportError as e:
        results.append(str(e))
print(json.dumps(results))
'''


class StandInSwitches(unittest.TestCase):
    def run_imports(self, env, calls):
        return support.run_child_json(self, STAND_IN_CHILD % (calls,), env=env)

    def test_switched_versions(self):
        vestrel = "zorvik.vestrel"
        env = {"ORBYTE_STANDIN_VESTREL_VERSION": "25.7.0.4", "ORBYTE_STANDIN_VESTREL_THRESHOLD": "25.7.0.4",
               "ORBYTE_STANDIN_TETHRA_OMIT": "VERSION"}
        calls = [(vestrel, (25, 7, 0, 4)), (vestrel, (25, 7, 0, 5)), (vestrel, (25, 7, 0, 3)),
                 ("zorvik.tethra", (25, 7, 0, 0))]
        self.assertEqual(self.run_imports(env, calls), [
            None,  # equal to both VERSION and threshold
            LOWER % (vestrel, vestrel, "25.7.0.4", "25.7.0.5"),  # VERSION one sub lower
            INCOMPATIBLE % (vestrel, "25.7.0.4", "25.7.0.3", "25.7.0.4"),  # threshold one sub higher
            NO_VERSION % ("zorvik.tethra", "zorvik.tethra"),
        ])

    def test_omitted_thresholds(self):
        env = {"ORBYTE_STANDIN_VESTREL_OMIT": "VERSION,_BACKWARD_COMPATIBILITY_THRESHOLD",
               "ORBYTE_STANDIN_TETHRA_OMIT": "_BACKWARD_COMPATIBILITY_THRESHOLD"}
        calls = [("zorvik.vestrel", (25, 7, 0, 0)), ("zorvik.tethra", (25, 7, 0, 0)), ("zorvik.tethra", (25, 8, 0, 0))]
        self.assertEqual(self.run_imports(env, calls), [
            NO_VERSION % ("zorvik.vestrel", "zorvik.vestrel"),
            NO_THRESHOLD % ("zorvik.tethra", "zorvik.tethra"),
            LOWER % ("zorvik.tethra", "zorvik.tethra", "25.7.0.0", "25.8.0.0"),
        ])


class StaticFieldDescriptors(unittest.TestCase):
    def setUp(self):
        self.owner = hooks.field_owner_type()
        self.addCleanup(hooks.set_answer, 42)

    def test_class_and_instance_read_the_same_static_value_on_every_access(self):
        marker = object()
        hooks.set_answer(marker)
        subclass = type("Derived", (self.owner,), {})
        readers = [lambda: self.owner.ANSWER, lambda: self.owner().ANSWER, lambda: subclass.ANSWER,
                   lambda: subclass().ANSWER, lambda: getattr(self.owner(), "ANSWER")]
        for index, read in enumerate(readers):
            with self.subTest(reader=index):
                before = hooks.answer_reads()
                self.assertIs(read(), marker)
                self.assertEqual(hooks.answer_reads(), before + 1)
        hooks.set_answer("changed")
        self.assertEqual((self.owner.ANSWER, self.owner().ANSWER), ("changed", "changed"))

    def test_type_texts_and_documentation(self):
        answer, quiet = self.owner.__dict__["ANSWER"], self.owner.__dict__["QUIET"]
        descr_type = type(answer)
        self.assertEqual(descr_type.__module__ + "." + descr_type.__name__, "zorvik.orbyte._FieldDescrType")
        self.assertEqual(repr(answer), "<attribute 'ANSWER' of '_orbyte_testing._FieldOwner' objects>")
        self.assertEqual(answer.__doc__, "The answer, read on the static side.")
        self.assertIsNone(quiet.__doc__)
        self.assertFalse(hasattr(answer, "__set__"))
        self.assertTrue(gc.is_tracked(answer))

    def test_owner_argument_must_be_a_type(self):
        answer = self.owner.__dict__["ANSWER"]
        for instance in (None, self.owner()):
            for owner, type_name in ((5, "int"), ("text", "str")):
                with self.subTest(instance=instance, owner=type_name):
                    with self.assertRaises(TypeError) as caught:
                        answer.__get__(instance, owner)
                    self.assertEqual(str(caught.exception),
                                     "descriptor 'ANSWER' needs a type, not '%s', as arg 2" % type_name)
        # the instance alone: its type is the owner
        self.assertEqual(answer.__get__(self.owner()), 42)
        self.assertEqual(answer.__get__(None, self.owner), 42)


class MixedMethodDescriptors(unittest.TestCase):
    def setUp(self):
        self.owner = hooks.field_owner_type()
        self.describe = self.owner.__dict__["describe"]

    def test_class_gets_the_static_set_and_instances_the_bound_instance_set(self):
        self.assertEqual(self.owner.describe(1, 2), ("static", None, (1, 2)))
        self.assertIs(self.describe.__get__(None, self.owner), self.owner.describe)
        instance = self.owner()
        self.assertEqual(instance.describe(3), ("instance", instance, (3,)))
        bound = instance.describe
        self.assertIs(bound.__self__, instance)
        derived = type("Derived", (self.owner,), {})()
        self.assertEqual(derived.describe(), ("instance", derived, ()))
        self.assertEqual(type(derived).describe(), ("static", None, ()))

    def test_texts_documentation_and_wrong_arguments(self):
        descr_type = type(self.describe)
        self.assertEqual(descr_type.__module__ + "." + descr_type.__name__, "zorvik.orbyte._MixMethodDescrType")
        self.assertEqual(repr(self.describe), "<method 'describe' of '_orbyte_testing._FieldOwner' objects>")
        self.assertEqual(self.describe.__doc__, "Describes the call: which overload set ran, on what, with what.")
        self.assertTrue(gc.is_tracked(self.describe))
        for stranger, type_name in ((5, "int"), (object(), "object")):
            with self.subTest(instance=type_name), self.assertRaises(TypeError) as caught:
                self.describe.__get__(stranger, self.owner)
            self.assertEqual(str(caught.exception),
                             "descriptor 'describe' for '_orbyte_testing._FieldOwner' objects doesn't apply to a "
                             "'%s' object" % type_name)
        with self.assertRaises(TypeError) as caught:
            self.describe.__get__(None, 5)
        self.assertEqual(str(caught.exception), "descriptor 'describe' needs a type, not 'int', as arg 2")


class DescriptorCollection(unittest.TestCase):
    @staticmethod
    def make_holder():
        holder = type("Holder", (object,), {})
        hooks.install_descriptors(holder)
        return holder

    def test_heap_owner_and_its_descriptors_are_collected(self):
        holder = self.make_holder()
        self.assertEqual(repr(holder.__dict__["ANSWER"]), "<attribute 'ANSWER' of 'Holder' objects>")
        self.assertEqual((holder.ANSWER, holder().ANSWER), (42, 42))
        self.assertEqual(holder().describe(1)[0], "instance")
        self.assertEqual(holder.describe(1)[0], "static")
        marker = object()
        hooks.set_answer(marker)
        self.addCleanup(hooks.set_answer, 42)
        instance = holder()
        before = (sys.getrefcount(holder), sys.getrefcount(instance), sys.getrefcount(marker))
        for _ in range(100):
            holder.ANSWER, instance.ANSWER, holder.describe, instance.describe(), holder.describe()
            with self.assertRaises(TypeError):
                holder.__dict__["describe"].__get__(5, holder)
        self.assertEqual((sys.getrefcount(holder), sys.getrefcount(instance), sys.getrefcount(marker)), before)
        del instance
        owner_ref = weakref.ref(holder)
        del holder
        gc.collect()
        self.assertIsNone(owner_ref(), "the type/descriptor cycle was not collected")

    def test_no_growth_over_many_owners(self):
        for _ in range(20):
            self.make_holder()
        gc.collect()
        before = len(gc.get_objects())
        for _ in range(300):
            self.make_holder()
        gc.collect()
        self.assertLess(len(gc.get_objects()) - before, 100)


class ArgumentCount(unittest.TestCase):
    def test_texts(self):
        long_name = "n" * 200
        cases = [
            (2, "pop", 0, 1, "pop() takes at most 1 argument (2 given)"),
            (0, "f", 1, 1, "f() takes exactly 1 argument (0 given)"),
            (0, None, 1, 1, "function takes exactly 1 argument (0 given)"),
            (3, "h", 2, 2, "h() takes exactly 2 arguments (3 given)"),
            (1, "g", 2, 5, "g() takes at least 2 arguments (1 given)"),
            (0, "m", 1, 3, "m() takes at least 1 argument (0 given)"),
            (6, "k", 0, 5, "k() takes at most 5 arguments (6 given)"),
            (4, None, 0, 3, "function takes at most 3 arguments (4 given)"),
            (1, "z", 0, 0, "z() takes exactly 0 arguments (1 given)"),
            (9, long_name, 0, 1, "n" * 150 + "() takes at most 1 argument (9 given)"),
        ]
        for given, name, low, high, text in cases:
            with self.subTest(given=given, name=name and name[:10], min=low, max=high):
                with self.assertRaises(TypeError) as caught:
                    hooks.check_args_count(given, name, low, high)
                self.assertEqual(str(caught.exception), text)

    def test_in_range(self):
        for given, low, high in ((0, 0, 1), (1, 0, 1), (2, 2, 2), (3, 1, 5), (0, 0, 0)):
            with self.subTest(given=given, min=low, max=high):
                self.assertIs(hooks.check_args_count(given, "f", low, high), False)


def raise_lookup():
    raise LookupError("pending one")


RAISERS = [
    ("ModuleInitializationInternalError", (-1003,), "Module initialization internal error (-1003)"),
    ("ModuleInitializationInternalError", (-1003, "zorvik.orbyte"),
     "Module initialization internal error (-1003) <zorvik.orbyte>"),
    ("ModuleInitializationInternalError", (-1002, "zorvik.orbyte", "zorvik.orbyte.render"),
     "Module initialization internal error (-1002) <zorvik.orbyte,zorvik.orbyte.render>"),
    ("TypeInitializationInternalError", (-1015, "zorvik.orbyte.Node"),
     "Type initialization internal error (-1015) <zorvik.orbyte.Node>"),
    ("TypeInitializationInternalError", (-1020, "zorvik.orbyte.Node", "DEFAULT"),
     "Type initialization internal error (-1020) <zorvik.orbyte.Node,DEFAULT>"),
    ("ModulePyInitError", ("zorvik.orbyte", -1009),
     "One or more errors occurred while loading the module 'zorvik.orbyte' (-1009)"),
    ("DependencyImportError", ("zorvik.tethra",), MISSING_MODULE % "zorvik.tethra"),
    ("UnableToImportModule", ("enum",),
     "Unable to import the specified module enum. The module not found or errors occurred while initializing it."),
    ("UnableToImportType", ("IntEnum", "enum"),
     "Unable to import the specified type IntEnum from the module enum. The type not found or errors occurred "
     "while initializing it."),
    ("UnableToImportNestedType", ("CompositeCurve", "Segment"), "CompositeCurve does not contain nested type Segment"),
    ("UnableToImportFunction", ("finalize", "weakref"),
     "Unable to import the specified function finalize from the module weakref. The function not found."),
    ("CapsuleImportError", ("zorvik.tethra._C_APIF",), "can't import capsule 'zorvik.tethra._C_APIF'"),
]


class Raisers(unittest.TestCase):
    def raised(self, name, args, pending):
        with self.assertRaises(BaseException) as caught:
            hooks.raise_error(name, args, pending)
        return caught.exception

    def assert_chained(self, error, pending):
        if pending is None:
            self.assertIsNone(error.__cause__)
            self.assertIsNone(error.__context__)
        else:
            self.assertIs(type(error.__cause__), LookupError)
            self.assertEqual(str(error.__cause__), "pending one")
            self.assertIs(error.__context__, error.__cause__)

    def test_import_error_texts_plain_and_chained(self):
        for name, args, text in RAISERS:
            for pending in (None, raise_lookup):
                with self.subTest(raiser=name, args=args, pending=pending is not None):
                    error = self.raised(name, args, pending)
                    self.assertIs(type(error), ImportError)
                    self.assertEqual(str(error), text)
                    self.assert_chained(error, pending)

    def test_chain_or_format_takes_the_text_literally(self):
        for pending in (None, raise_lookup):
            with self.subTest(pending=pending is not None):
                error = self.raised("ChainOrFormat", (ValueError, "100% sure: %s %U"), pending)
                self.assertIs(type(error), ValueError)
                self.assertEqual(str(error), "100% sure: %s %U")
                self.assert_chained(error, pending)

    def test_enum_type_initialization(self):
        for pending in (None, raise_lookup):
            with self.subTest(pending=pending is not None):
                error = self.raised("EnumTypeInitialization", ("members did not convert", "LightType"), pending)
                self.assertIs(type(error), ImportError)
                self.assertEqual(str(error), "enum type 'LightType' is not initialized")
                cause = error.__cause__
                self.assertIs(type(cause), TypeError)
                self.assertEqual(str(cause), "members did not convert")
                self.assertIs(error.__context__, cause)
                self.assert_chained(cause, pending)


class Chaining(unittest.TestCase):
    def test_cause_and_context_are_the_pending_error_with_its_traceback(self):
        def failing_inner_step():
            raise ValueError("inner")

        with self.assertRaises(RuntimeError) as caught:
            hooks.chain_format(RuntimeError, "outer 100%", failing_inner_step)
        error = caught.exception
        self.assertEqual(str(error), "outer 100%")
        self.assertIs(type(error.__cause__), ValueError)
        self.assertIs(error.__context__, error.__cause__)
        frames = []
        traceback = error.__cause__.__traceback__
        while traceback is not None:
            frames.append(traceback.tb_frame.f_code.co_name)
            traceback = traceback.tb_next
        self.assertIn("failing_inner_step", frames)

    def test_exception_raised_in_c_is_normalised(self):
        with self.assertRaises(OSError) as caught:
            hooks.chain_format_untraced(OSError, "outer")
        cause = caught.exception.__cause__
        self.assertIs(type(cause), KeyError)
        self.assertEqual(cause.args, ("raised in C",))
        self.assertIs(caught.exception.__context__, cause)


class ManagedExceptionCallback(unittest.TestCase):
    def test_texts(self):
        cases = [
            ("System.InvalidOperationException", "boom", "Proxy error(System.InvalidOperationException): boom"),
            (None, "boom", "Proxy error(<unknown>): boom"),
            ("System.Exception", None, "Proxy error(System.Exception): <unknown>"),
            (None, None, "Proxy error(<unknown>): <unknown>"),
        ]
        for first, second, text in cases:
            with self.subTest(first=first, second=second):
                with self.assertRaises(RuntimeError) as caught:
                    hooks.clr_exception(first, second)
                self.assertIs(type(caught.exception), RuntimeError)
                self.assertEqual(str(caught.exception), text)

    def test_both_references_are_consumed(self):
        first, second = "".join(["System.", "Exception"]), "".join(["message ", "text"])
        before = (sys.getrefcount(first), sys.getrefcount(second))
        for _ in range(100):
            with self.assertRaises(RuntimeError):
                hooks.clr_exception(first, second)
        self.assertEqual((sys.getrefcount(first), sys.getrefcount(second)), before)


class AddType(unittest.TestCase):
    def test_adds_and_keeps_one_reference(self):
        module = types.ModuleType("orbyte_target")
        added = type("Added", (object,), {})
        before = sys.getrefcount(added)
        hooks.add_type(module, added, "Renamed")
        self.assertIs(module.Renamed, added)
        self.assertEqual(sys.getrefcount(added), before + 1)
        owner = hooks.field_owner_type()
        hooks.add_type(module, owner, "_FieldOwner")
        self.assertIs(module._FieldOwner, owner)

    def test_failure_to_ready(self):
        module = types.ModuleType("orbyte_target")
        with self.assertRaises(ImportError) as caught:
            hooks.add_unready_type(module, "Unready")
        self.assertEqual(str(caught.exception), "Type initialization internal error (-1015) <_orbyte_testing._Unready>")
        self.assertIsInstance(caught.exception.__cause__, ValueError)
        self.assertFalse(hasattr(module, "Unready"))

    def test_failure_to_add_drops_the_reference(self):
        added = type("Added", (object,), {})
        before = sys.getrefcount(added)
        for _ in range(50):
            with self.assertRaises(ImportError) as caught:
                hooks.add_type(object(), added, "Added")
        self.assertEqual(str(caught.exception), "Type initialization internal error (-1014) <?,Added>")
        self.assertIsInstance(caught.exception.__cause__, TypeError)
        self.assertEqual(sys.getrefcount(added), before)


class HookFolders(unittest.TestCase):
    WORDS = ["orbyte", "vestrel", "tethra", "nexbase"]

    def test_paths_beside_the_module_file(self):
        folder = os.path.dirname(hooks.__file__)
        expected = [os.path.join(folder, "__pyinstaller")] + [
            os.path.join(folder, word, "__pyinstaller") for word in self.WORDS]
        self.assertEqual(hooks.hook_dirs(self.WORDS, "__pyinstaller"), expected)
        self.assertEqual(hooks.hook_dirs([], "hooks"), [os.path.join(folder, "hooks")])
        file_name = hooks.__file__
        before = sys.getrefcount(file_name)
        for _ in range(100):
            hooks.hook_dirs(self.WORDS, "__pyinstaller")
        self.assertEqual(sys.getrefcount(file_name), before)

    def test_os_path_cannot_be_imported(self):
        saved = sys.modules["os.path"]
        sys.modules["os.path"] = None
        try:
            with self.assertRaises(ImportError) as caught:
                hooks.hook_dirs(self.WORDS, "__pyinstaller")
        finally:
            sys.modules["os.path"] = saved
        self.assertEqual(str(caught.exception),
                         "Unable to import the specified module os.path. The module not found or errors occurred "
                         "while initializing it.")
        self.assertIsInstance(caught.exception.__cause__, ImportError)

    def test_module_of_a_definition_is_found_only_once_registered(self):
        module = hooks.private_module_new()
        with self.assertRaises(ImportError) as caught:
            hooks.private_hook_dirs(self.WORDS, "__pyinstaller")
        self.assertEqual(str(caught.exception), "the module '_orbyte_testing_private' is not loaded: its folder is "
                                                "known once its import has completed")
        self.addCleanup(sys.modules.pop, "_orbyte_testing_private", None)
        hooks.private_module_register(module)
        with self.assertRaises(SystemError):  # a module without __file__
            hooks.private_hook_dirs(self.WORDS, "__pyinstaller")
        module.__file__ = os.path.join(os.sep, "opt", "app", "private.so")
        self.assertEqual(hooks.private_hook_dirs(["one"], "__pyinstaller"),
                         [os.path.join(os.sep, "opt", "app", "__pyinstaller"),
                          os.path.join(os.sep, "opt", "app", "one", "__pyinstaller")])


if __name__ == "__main__":
    unittest.main()
