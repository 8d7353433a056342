"""The marshalling helpers the managed shims call, and the managed scene model behind
them, driven through probe members that use them exactly as a shim does.

System.Object arguments are built the way the extension builds them: the product's
own classification (`_orbyte_testing.classify`) gives the kind, and the record then
carries the handle (kinds 0 and 1) or the Python object itself (kinds 2 to 15,
borrowed for the call). String arguments are views in the narrowest unit size that
holds every character, as the string converter makes them.
"""
import ctypes
import datetime
import decimal
import gc
import re
import sys
import unittest
import uuid

import support

PO = ctypes.py_object
VP = ctypes.c_void_p

hooks = None
vestrel = None
probe = None
TYPES = {}

OBJECT_MISSING = ("a Zorvik.Tesmar.Testing.ProbeItem cannot be handed to Python: the System.Object write callback "
                  "(slot 0 of the write table) is not registered")
NAME_UPCALL = "rwpPy_pafn_EA872FA4_INamedObject_000_get_name"


class VariantArg(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int), ("value", ctypes.c_void_p)]


class PyStringArg(ctypes.Structure):
    _fields_ = [("length", ctypes.c_int), ("unit_size", ctypes.c_int), ("chars", ctypes.c_void_p)]


VA = ctypes.POINTER(VariantArg)
SA = ctypes.POINTER(PyStringArg)


def setUpModule():
    global hooks, vestrel, probe, TYPES
    import zorvik.orbyte as orbyte
    import zorvik.vestrel as vestrel_module
    import _orbyte_testing

    hooks, vestrel = _orbyte_testing, vestrel_module
    hooks.join_runtime()
    TYPES = hooks.objects_setup(orbyte.__file__)
    probe = Probe()


class Probe(object):
    """The probe members used here, bound once."""

    MEMBERS = {
        "MarshalRoundTrip": (PO, VA), "MarshalDescribe": (PO, VA), "MarshalManagedSample": (PO, ctypes.c_int),
        "MarshalRoundTripWithoutObjects": (PO, VA), "MarshalStr": (PO, SA), "MarshalNullPyStr": (VP,),
        "MarshalFromHandle": (PO, VP, ctypes.c_int),
        "NewItem": (VP, ctypes.c_int, ctypes.c_int, ctypes.c_int), "NewPoint": (VP, ctypes.c_int, ctypes.c_int, ctypes.c_int),
        "HandleKey": (ctypes.c_int, VP),
        "SceneConstruct": (VP, SA, SA, ctypes.c_ubyte), "SceneTypeChain": (PO, VP), "SceneEnumMembers": (PO, SA),
        "SceneName": (PO, VP), "SceneSetName": (ctypes.c_int, VP, SA),
        "SceneSetProperty": (ctypes.c_int, VP, SA, VA), "SceneGetProperty": (PO, VP, SA),
        "SceneFindProperty": (VP, VP, SA), "SceneRemoveProperty": (ctypes.c_int, VP, SA, VP),
        "SceneProperties": (VP, VP), "SceneCollectionCount": (ctypes.c_int, VP),
        "SceneCollectionItem": (ctypes.c_int, VP, ctypes.c_int, ctypes.POINTER(ctypes.c_void_p)),
        "SceneCollectionNames": (PO, VP), "ScenePropertyDescribe": (PO, VP),
        "ScenePropertySetValue": (ctypes.c_int, VP, VA), "ScenePropertySetExtra": (ctypes.c_int, VP, SA, VA),
        "ScenePropertyGetExtra": (PO, VP, SA), "ScenePropertyAnimation": (VP, VP, VP, ctypes.c_ubyte, ctypes.c_int),
        "SceneSameObject": (ctypes.c_int, VP, VP), "SceneObjectScene": (VP, VP),
        "SceneNamedObjectName": (PO, VA), "SceneUpcallAvailable": (ctypes.c_int, ctypes.c_int),
    }

    def __init__(self):
        base = support.Probe()
        self.live = base.live_handles
        self.double_releases = base.double_releases
        for member, (restype, *argtypes) in self.MEMBERS.items():
            setattr(self, member, base.function(member, restype, *argtypes))


# ------------------------------------------------------------------ arguments

class Variant(object):
    """A System.Object argument record for `obj`, as the variant converter fills it."""

    def __init__(self, obj):
        kind, value = hooks.classify(obj)
        self.record = VariantArg(kind, value if kind <= 1 else id(obj))
        self.record.keep = obj  # the record borrows it: it lives as long as the record

    @property
    def ref(self):
        return ctypes.byref(self.record)


def handle_variant(handle):
    record = VariantArg(0, handle)
    return ctypes.byref(record), record


class StrView(object):
    """A str view of `text` (None: the null string) in the narrowest unit size."""

    def __init__(self, text, unit_size=None, data=None, length=None):
        if text is None and data is None:
            self.record = PyStringArg(-1, 0, None)
            return
        if data is None:
            widest = max(map(ord, text)) if text else 0
            unit_size = 1 if widest < 0x100 else 2 if widest < 0x10000 else 4
            encoding = {1: "latin-1", 2: "utf-16-le", 4: "utf-32-le"}[unit_size]
            data = text.encode(encoding, "surrogatepass")
            length = len(text)
        buffer = ctypes.create_string_buffer(data, max(len(data), 1))
        self.record = PyStringArg(length, unit_size, ctypes.cast(buffer, ctypes.c_void_p))
        self.record.keep = buffer  # the view points into it

    @property
    def ref(self):
        return ctypes.byref(self.record)


def s(text):
    return StrView(text).ref


def object_handle(obj):
    """The handle inside a System.Object (or any sealed) wrapper."""
    kind, handle = hooks.classify(obj)
    assert kind in (0, 1), (kind, obj)
    return handle


class MarshallingCase(support.HandleAccounting):
    """Handle accounting, and the fresh handles and wrappers the tests make."""

    def handle(self, handle):
        """Releases the fresh handle at the end of the test."""
        if handle is not None:
            self.addCleanup(hooks.free_handle, handle)
        return handle

    def item_wrapper(self, key):
        return hooks.seal_wrap(probe.NewItem(key, 0, 0), TYPES["SealRef"])

    def point_wrapper(self, x, y):
        return hooks.seal_wrap(probe.NewPoint(x, y, 0), TYPES["SealValue"])

    def assertProxyError(self, call, exception_type, message):
        with self.assertRaises(RuntimeError) as caught:
            call()
        self.assertEqual(str(caught.exception), "Proxy error(%s): %s" % (exception_type, message))

    def assertSame(self, value, expected):
        self.assertIs(type(value), type(expected))
        self.assertEqual(value, expected)


def zone(hours):
    return datetime.timezone(datetime.timedelta(hours=hours))


# ------------------------------------------------------------- Python values

class PythonValuesRoundTrip(MarshallingCase):
    def test_every_kind_reads_into_its_managed_type_and_back(self):
        aware = datetime.datetime(2024, 2, 29, 13, 14, 15, 16, tzinfo=zone(2))
        guid = uuid.UUID("00112233-4455-6677-8899-aabbccddeeff")
        cases = [
            (None, "null", None),
            ("", "String", ""), ("plain", "String", "plain"), ("h\xe9\xff", "String", "h\xe9\xff"),
            ("\u20ac and \u4e2d", "String", "\u20ac and \u4e2d"), ("astral \U0001F600", "String", "astral \U0001F600"),
            (b"", "Byte[]", bytearray()), (b"a\0b", "Byte[]", bytearray(b"a\0b")),
            (bytearray(b"\xff"), "Byte[]", bytearray(b"\xff")), (memoryview(b"abcdef")[1:4], "Byte[]", bytearray(b"bcd")),
            (True, "Boolean", True), (False, "Boolean", False),
            (0, "Int32", 0), (2 ** 31 - 1, "Int32", 2 ** 31 - 1), (-2 ** 31, "Int32", -2 ** 31),
            (2 ** 31, "Int64", 2 ** 31), (-2 ** 31 - 1, "Int64", -2 ** 31 - 1), (-2 ** 63, "Int64", -2 ** 63),
            (2 ** 63, "UInt64", 2 ** 63), (2 ** 64 - 1, "UInt64", 2 ** 64 - 1),
            (1.5, "Double", 1.5), (-0.0, "Double", -0.0), (float("inf"), "Double", float("inf")),
            (decimal.Decimal("-1.250"), "Decimal", decimal.Decimal("-1.250")),
            (decimal.Decimal("79228162514264337593543950335"), "Decimal", decimal.Decimal("79228162514264337593543950335")),
            (decimal.Decimal("3.5").as_tuple(), "Decimal", decimal.Decimal("3.5")),
            (datetime.datetime(2024, 2, 29, 1, 2, 3, 4), "DateTime(Unspecified)", datetime.datetime(2024, 2, 29, 1, 2, 3, 4)),
            (aware, "DateTimeOffset", aware),
            (datetime.date(2024, 2, 29), "DateTime(Unspecified)", datetime.datetime(2024, 2, 29)),
            (datetime.time(13, 45, 30, 123456), "TimeSpan", datetime.timedelta(hours=13, minutes=45, seconds=30.123456)),
            (datetime.time(10, 30, tzinfo=zone(5)), "TimeSpan", datetime.timedelta(hours=10, minutes=30)),
            (datetime.timedelta(days=-1, seconds=5), "TimeSpan", datetime.timedelta(days=-1, seconds=5)),
            (guid, "Guid", guid),
            ([], "List[]", []), ((), "Array[]", []),
            ([1, "a", [2.5, None], (True,)], "List[Int32,String,List[Double,null],Array[Boolean]]",
             [1, "a", [2.5, None], [True]]),
            ((2 ** 40, (b"x", [guid])), "Array[Int64,Array[Byte[],List[Guid]]]", [2 ** 40, [bytearray(b"x"), [guid]]]),
        ]
        for value, description, expected in cases:
            with self.subTest(value=value):
                argument = Variant(value)
                self.assertEqual(probe.MarshalDescribe(argument.ref), description)
                self.assertSame(probe.MarshalRoundTrip(argument.ref), expected)
        self.assertEqual(probe.MarshalRoundTrip(Variant(aware).ref).utcoffset(), datetime.timedelta(hours=2))

    def test_wrapped_managed_objects_come_back_as_the_same_objects(self):
        item, point = self.item_wrapper(7), self.point_wrapper(1, 2)
        for wrapper, description, key in [(item, "ProbeItem", 7), (point, "ProbePoint", 1002)]:
            with self.subTest(description=description):
                argument = Variant(wrapper)
                self.assertEqual(probe.MarshalDescribe(argument.ref), description)
                back = probe.MarshalRoundTrip(argument.ref)
                self.assertIs(type(back), vestrel.Object)
                self.assertEqual(probe.HandleKey(object_handle(back)), key)
        listed = probe.MarshalRoundTrip(Variant([item, (point, None)]).ref)
        self.assertEqual([type(listed[0]), type(listed[1]), listed[1][1]], [vestrel.Object, list, None])
        self.assertEqual([probe.HandleKey(object_handle(listed[0])), probe.HandleKey(object_handle(listed[1][0]))],
                         [7, 1002])

    def test_items_are_released_once_read(self):
        text = "".join(["not ", "interned"])
        number = decimal.Decimal("12.5")
        real = float("2.25")
        nested = [text, number]
        values = [text, number, real, nested, (real, nested)]
        before = [sys.getrefcount(v) for v in (text, number, real, nested)]
        for _ in range(50):
            self.assertEqual(probe.MarshalRoundTrip(Variant(values).ref),
                             [text, number, real, [text, number], [real, [text, number]]])
        # a failure in the middle releases what was read before it
        failing = [text, number, object()]
        for _ in range(50):
            self.assertRaises(RuntimeError, probe.MarshalRoundTrip, Variant(failing).ref)
        del failing
        self.assertEqual([sys.getrefcount(v) for v in (text, number, real, nested)], before)

    def test_nesting_is_limited_and_cycles_refused(self):
        def nested(depth):
            outer = current = []
            for _ in range(depth - 1):
                inner = []
                current.append(inner)
                current = inner
            return outer

        def depth_of(value):
            depth = 0
            while isinstance(value, list):
                depth += 1
                value = value[0] if value else None
            return depth

        self.assertEqual(depth_of(probe.MarshalRoundTrip(Variant(nested(1000)).ref)), 1000)
        self.assertProxyError(lambda: probe.MarshalRoundTrip(Variant(nested(1001)).ref), "System.InvalidOperationException",
                              "lists and tuples nested more than 1000 deep cannot be converted")
        itself = [1]
        itself.append((2, itself))
        self.assertProxyError(lambda: probe.MarshalRoundTrip(Variant(itself).ref), "System.InvalidOperationException",
                              "a list or tuple that contains itself cannot be converted")
        itself.pop()
        # the same list twice, side by side, is no cycle
        shared = [1]
        self.assertEqual(probe.MarshalRoundTrip(Variant([shared, shared]).ref), [[1], [1]])

    def test_failed_reads_report_the_python_error(self):
        class OddUuid(uuid.UUID):
            @property
            def bytes_le(self):
                return b"\0" * 17

        python_error = "Zorvik.Tesmar.Interop.PythonException"
        cases = [
            (2 ** 64, "cannot read an int: TypeError: can't build integer value from 'int'"),
            (-2 ** 63 - 1, "cannot read an int: TypeError: can't build integer value from 'int'"),
            (memoryview(b"abcdef")[::2], "cannot read a bytes-like object: BufferError: can't get internal buffer"),
            (OddUuid(int=1), "cannot read a UUID: ValueError: the value of 'bytes_le' must be 16 bytes long, not 17"),
            ([1, object()], "cannot read item 1 of a sequence: TypeError: unknown variant type"),
            ((1, [2, 2 ** 64]), "cannot read an int: TypeError: can't build integer value from 'int'"),
        ]
        for value, message in cases:
            with self.subTest(value=value):
                self.assertProxyError(lambda: probe.MarshalRoundTrip(Variant(value).ref), python_error, message)
        with self.assertRaises(RuntimeError) as caught:
            probe.MarshalRoundTrip(Variant(decimal.Decimal("1e40")).ref)
        self.assertTrue(str(caught.exception).startswith("Proxy error(%s): cannot read a decimal: " % python_error))

    def test_unknown_kinds_and_empty_records_are_refused(self):
        for kind, value, message in [(16, 1, "unknown variant kind 16"), (-1, 1, "unknown variant kind -1"),
                                     (2, None, "a variant of kind 2 without its Python object")]:
            with self.subTest(kind=kind):
                record = VariantArg(kind, value)
                self.assertProxyError(lambda: probe.MarshalRoundTrip(ctypes.byref(record)), "System.ArgumentException",
                                      message)
        stale = probe.NewItem(1, 0, 0)
        hooks.free_handle(stale)
        with self.assertRaises(RuntimeError) as caught:
            probe.MarshalRoundTrip(handle_variant(stale)[0])
        self.assertIn("System.ObjectDisposedException", str(caught.exception))


# ------------------------------------------------------------ managed values

class ManagedValuesToPython(MarshallingCase):
    def test_managed_values_become_python_values(self):
        cases = [
            (0, None), (1, "A"), (2, -7), (3, 200), (4, 2 ** 32 - 1), (5, 1.5), (6, (1, 2, 3)),
            (7, datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=datetime.timezone.utc)),
            (8, [1, "two", None, [3.5, True], []]), (16, bytearray(b"\0\xff")), (17, "\u20ac\U0001F600"),
            (18, -128), (19, 65535), (20, datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=zone(-5))),
        ]
        for which, expected in cases:
            with self.subTest(which=which):
                value = probe.MarshalManagedSample(which)
                self.assertSame(value, expected)
                if isinstance(expected, datetime.datetime):
                    self.assertEqual(value.utcoffset(), expected.utcoffset())

    def test_other_managed_objects_become_system_objects(self):
        array = probe.MarshalManagedSample(9)
        self.assertIs(type(array), vestrel.Object)  # a string[] is not an object[]
        item = probe.MarshalManagedSample(14)
        self.assertIs(type(item), vestrel.Object)
        self.assertEqual(probe.HandleKey(object_handle(item)), 14)
        mixed = probe.MarshalManagedSample(15)
        self.assertEqual([probe.HandleKey(object_handle(obj)) for obj in mixed], [15, 1005])

    def test_failed_builds_raise_and_leak_nothing(self):
        self.assertProxyError(lambda: probe.MarshalManagedSample(10), "System.InvalidOperationException",
                              "a list that contains itself cannot be converted")
        self.assertProxyError(lambda: probe.MarshalManagedSample(12), "System.InvalidOperationException",
                              "lists nested more than 1000 deep cannot be converted")
        deepest = probe.MarshalManagedSample(11)
        depth = 0
        while isinstance(deepest, list):
            depth += 1
            deepest = deepest[0] if deepest else None
        self.assertEqual(depth, 1000)

        # a lone surrogate cannot be a Python character: the list built so far is released
        gc.collect()
        lists_before = sum(1 for obj in gc.get_objects() if type(obj) is list)
        for _ in range(30):
            with self.assertRaises(RuntimeError) as caught:
                probe.MarshalManagedSample(13)
            self.assertIn("Zorvik.Tesmar.Interop.PythonException", str(caught.exception))
            self.assertIn("UnicodeDecodeError", str(caught.exception))
            del caught
        gc.collect()
        lists_after = sum(1 for obj in gc.get_objects() if type(obj) is list)
        self.assertLess(lists_after - lists_before, 5)

    def test_without_the_object_write_callback(self):
        item = self.item_wrapper(3)
        self.assertProxyError(lambda: probe.MarshalRoundTripWithoutObjects(Variant(item).ref),
                              "System.NotSupportedException", OBJECT_MISSING)
        self.assertEqual(probe.MarshalRoundTripWithoutObjects(Variant([1, "a"]).ref), [1, "a"])
        # the callback is back afterwards
        self.assertIs(type(probe.MarshalRoundTrip(Variant(item).ref)), vestrel.Object)


# ------------------------------------------------------------ strings, handles

class StringsAndHandles(MarshallingCase):
    def test_string_views_of_every_unit_size(self):
        for text, unit_size in [("", 1), ("abc", 1), ("h\xe9\xff", 1), ("\0nul", 1), ("\u20ac1", 2), ("\uffff", 2),
                                ("a\U0001F600", 4), ("\U00010000\U0010FFFF", 4), ("mixed \xff\u0100\U0010FFFF", 4),
                                (None, 0)]:
            with self.subTest(text=text):
                view = StrView(text)
                self.assertEqual(view.record.unit_size, unit_size)
                self.assertSame(probe.MarshalStr(view.ref), text)

    def test_broken_string_views_are_refused(self):
        beyond = StrView(None, unit_size=4, data=(0x110000).to_bytes(4, "little"), length=1)
        self.assertProxyError(lambda: probe.MarshalStr(beyond.ref), "System.ArgumentException",
                              "a str view holds the code point 0x110000, beyond Unicode")
        odd = StrView(None, unit_size=3, data=b"abc", length=1)
        self.assertProxyError(lambda: probe.MarshalStr(odd.ref), "System.ArgumentException",
                              "a str view of unknown unit size 3")

    def test_null_string_is_no_object_and_no_error(self):
        # PYFUNCTYPE would raise an error left pending
        self.assertIsNone(probe.MarshalNullPyStr())

    def test_from_handle(self):
        item = self.handle(probe.NewItem(3, 0, 0))
        point = self.handle(probe.NewPoint(1, 2, 0))
        wrong_type = "the handle 0x%x refers to a Zorvik.Tesmar.Testing.ProbeItem, not to a Zorvik.Tesmar.Testing.ProbePoint"
        cases = [
            (item, 0, "ProbeItem#3"), (item, 2, "ProbeItem#3"),
            (item, 1, ("System.InvalidCastException", wrong_type % item)),
            (point, 1, "Point(1, 2)"), (point, 3, "Point(1, 2)"),
            (point, 0, ("System.InvalidCastException", "the handle 0x%x refers to a Zorvik.Tesmar.Testing.ProbePoint, "
                        "not to a Zorvik.Tesmar.Testing.ProbeItem" % point)),
            (None, 0, None), (None, 2, None), (None, 3, None),
            (None, 1, ("System.InvalidCastException", "a null handle cannot stand for a Zorvik.Tesmar.Testing.ProbePoint")),
        ]
        for handle, which, expected in cases:
            with self.subTest(handle=handle, which=which):
                if isinstance(expected, tuple):
                    self.assertProxyError(lambda: probe.MarshalFromHandle(handle, which), *expected)
                else:
                    self.assertEqual(probe.MarshalFromHandle(handle, which), expected)


# --------------------------------------------------------------- scene model

ORBYTE, ANIMATION, DEFORMERS = "Zorvik.Orbyte.", "Zorvik.Orbyte.Animation.", "Zorvik.Orbyte.Deformers."
NAMED = "|INamedObject"

# (full name, public name constructor, public parameterless constructor, type chain)
SCENE_TYPES = [
    (ORBYTE + "Z3DObject", True, True, "Z3DObject" + NAMED),
    (ORBYTE + "SceneObject", False, False, None),
    (ORBYTE + "CustomObject", True, True, "CustomObject<Z3DObject" + NAMED),
    (ORBYTE + "Property", False, False, None),
    (ORBYTE + "PropertyCollection", False, False, None),
    # the scene model derives from its generated base of members not built yet
    (ORBYTE + "Scene", False, True, "Scene<SceneMembers<SceneObject<Z3DObject" + NAMED),
    (ORBYTE + "Node", True, True, "Node<SceneObject<Z3DObject" + NAMED),
    (ORBYTE + "Entity", False, False, None),
    (ORBYTE + "Group", True, False, "Group<Z3DObject" + NAMED),
    (ORBYTE + "ImportException", True, False, "ImportException<Exception"),
    (ORBYTE + "ExportException", True, False, "ExportException<Exception"),
    (ORBYTE + "AssetInfo", True, True, "AssetInfo<Z3DObject" + NAMED),
    (ORBYTE + "AxisSystem", False, False, None),
    (ORBYTE + "Transform", False, False, None),
    (ORBYTE + "GlobalTransform", False, False, None),
    (ORBYTE + "Pose", True, True, "Pose<Z3DObject" + NAMED),
    (ORBYTE + "BonePose", False, True, "BonePose"),
    (ANIMATION + "KeyframeSequence", True, True, "KeyframeSequence<Z3DObject" + NAMED),
    (ANIMATION + "KeyFrame", False, False, None),
    (ANIMATION + "Extrapolation", False, False, None),
    (ANIMATION + "AnimationClip", True, True, "AnimationClip<SceneObject<Z3DObject" + NAMED),
    (ANIMATION + "AnimationNode", True, True, "AnimationNode<Z3DObject" + NAMED),
    (ANIMATION + "BindPoint", False, False, None),
    (ANIMATION + "AnimationChannel", False, False, None),
    (DEFORMERS + "Deformer", False, False, None),
    (DEFORMERS + "SkinDeformer", True, True, "SkinDeformer<Deformer<Z3DObject" + NAMED),
    (DEFORMERS + "MorphTargetDeformer", True, True, "MorphTargetDeformer<Deformer<Z3DObject" + NAMED),
    (DEFORMERS + "MorphTargetChannel", True, True, "MorphTargetChannel<Z3DObject" + NAMED),
    (DEFORMERS + "Bone", True, True, "Bone<Z3DObject" + NAMED),
]

SCENE_ENUMS = [
    (ORBYTE + "PropertyFlags", "Byte", True,
     ["None=0", "NotSerializable=1", "UserDefined=2", "Animatable=4", "Animated=8", "Hidden=16"]),
    (ORBYTE + "Axis", "Int32", False,
     ["XAxis=0", "YAxis=1", "ZAxis=2", "NegativeXAxis=3", "NegativeYAxis=4", "NegativeZAxis=5"]),
    (ORBYTE + "CoordinateSystem", "Int32", False, ["RightHanded=0", "LeftHanded=1"]),
    (ORBYTE + "PoseType", "Int32", False, ["BindPose=0", "Snapshot=1"]),
    (ANIMATION + "ExtrapolationType", "Int32", False,
     ["Constant=0", "Gradient=1", "Cycle=2", "CycleRelative=3", "Oscillate=4"]),
    (ANIMATION + "Interpolation", "Int32", False,
     ["Constant=0", "Linear=1", "Bezier=2", "BSpline=3", "CardinalSpline=4", "TCBSpline=5"]),
    (ANIMATION + "StepMode", "Int32", False, ["PreviousValue=0", "NextValue=1"]),
    (ANIMATION + "WeightedMode", "Int32", True, ["None=0", "OutWeight=1", "NextInWeight=2", "Both=3"]),
    (DEFORMERS + "BoneLinkMode", "Int32", False, ["Normalize=0", "Additive=1", "TotalOne=2"]),
]


class SceneCase(MarshallingCase):
    def new(self, type_name, name=None, with_name=True):
        return self.handle(probe.SceneConstruct(s(type_name), s(name), 1 if with_name else 0))

    def set_property(self, target, name, value):
        self.assertEqual(probe.SceneSetProperty(target, s(name), Variant(value).ref), 1)

    def find(self, target, name):
        return self.handle(probe.SceneFindProperty(target, s(name)))

    def names(self, obj):
        collection = self.handle(probe.SceneProperties(obj))
        return probe.SceneCollectionNames(collection)


class SceneTypes(SceneCase):
    def test_constructors_and_bases(self):
        for full_name, by_name, parameterless, chain in SCENE_TYPES:
            for with_name, public in [(True, by_name), (False, parameterless)]:
                with self.subTest(type=full_name, with_name=with_name):
                    if public:
                        made = self.new(full_name, "n", with_name)
                        self.assertEqual(probe.SceneTypeChain(made), chain)
                        if chain.endswith(NAMED):
                            self.assertEqual(probe.SceneName(made), "n" if with_name else None)
                    else:
                        with self.assertRaises(RuntimeError) as caught:
                            self.new(full_name, "n", with_name)
                        self.assertIn("System.MissingMethodException", str(caught.exception))

    def test_enumerations(self):
        for full_name, underlying, flags, members in SCENE_ENUMS:
            with self.subTest(type=full_name):
                self.assertEqual(probe.SceneEnumMembers(s(full_name)), [underlying, flags] + members)

    def test_names_and_scene(self):
        node = self.new(ORBYTE + "Node", "first")
        for name in ["second", "\u20ac\U0001F600", "", None]:
            with self.subTest(name=name):
                self.assertEqual(probe.SceneSetName(node, s(name)), 1)
                self.assertEqual(probe.SceneName(node), name)
        self.assertIsNone(probe.SceneObjectScene(node))


class DynamicProperties(SceneCase):
    def test_properties_by_name(self):
        obj = self.new(ORBYTE + "CustomObject", "holder")
        for target_kind in ("object", "collection"):
            with self.subTest(target=target_kind):
                self.set_property(obj, "a", 1)
                self.set_property(obj, "b", "text")
                self.set_property(obj, "c", [1, (2.5, None)])
                target = obj if target_kind == "object" else self.handle(probe.SceneProperties(obj))
                self.assertEqual([probe.SceneGetProperty(target, s(n)) for n in ("a", "b", "c", "missing", None)],
                                 [1, "text", [1, [2.5, None]], None, None])
                self.assertIsNone(probe.SceneFindProperty(target, s("missing")))
                self.assertIsNone(probe.SceneFindProperty(target, s(None)))
                self.assertIsNone(probe.SceneFindProperty(target, s("A")))  # names are case-sensitive
                # setting again updates in place: same property, same place
                first = self.find(target, "a")
                self.set_property(obj, "a", 2.5)
                self.assertEqual(probe.SceneSameObject(first, self.find(target, "a")), 1)
                self.assertEqual(self.names(obj), ["a", "b", "c"])
                self.assertEqual(probe.SceneGetProperty(target, s("a")), 2.5)

                self.assertEqual(probe.SceneRemoveProperty(target, s("b"), None), 1)
                self.assertEqual(probe.SceneRemoveProperty(target, s("b"), None), 0)
                self.assertEqual(probe.SceneRemoveProperty(target, s(None), None), 0)
                self.assertEqual(probe.SceneRemoveProperty(target, None, first), 1)
                self.assertEqual(probe.SceneRemoveProperty(target, None, first), 0)
                self.assertEqual(self.names(obj), ["c"])
                self.assertEqual(probe.SceneRemoveProperty(target, s("c"), None), 1)
                self.assertEqual(self.names(obj), [])

    def test_a_property_belongs_to_one_object(self):
        first, second = self.new(ORBYTE + "Z3DObject", "first"), self.new(ORBYTE + "Node", "second")
        self.set_property(first, "shared", 1)
        self.set_property(second, "shared", 2)
        of_first = self.find(first, "shared")
        self.assertEqual(probe.SceneRemoveProperty(second, None, of_first), 0)
        self.assertEqual([probe.SceneGetProperty(first, s("shared")), probe.SceneGetProperty(second, s("shared"))], [1, 2])
        self.assertEqual(probe.SceneRemoveProperty(first, None, of_first), 1)
        self.assertEqual(self.names(second), ["shared"])

    def test_null_names_are_refused_where_a_property_would_be_made(self):
        obj = self.new(ORBYTE + "Z3DObject", "x")
        self.assertProxyError(lambda: probe.SceneSetProperty(obj, s(None), Variant(1).ref), "System.ArgumentNullException",
                              "Value cannot be null. (Parameter 'name')")
        self.assertEqual(self.names(obj), [])

    def test_collection_indexer_and_count(self):
        obj = self.new(ORBYTE + "Z3DObject", "x")
        for index, name in enumerate(["p0", "p1", "p2"]):
            self.set_property(obj, name, index)
        collection = self.handle(probe.SceneProperties(obj))
        self.assertEqual(probe.SceneCollectionCount(collection), 3)
        for index, expected in [(0, "p0"), (2, "p2"), (3, None), (-1, None), (2 ** 31 - 1, None)]:
            with self.subTest(index=index):
                item = ctypes.c_void_p()
                status = probe.SceneCollectionItem(collection, index, ctypes.byref(item))
                if expected is None:
                    self.assertEqual(status, 2)
                    self.assertIsNone(item.value)
                else:
                    self.assertEqual(status, 0)
                    self.handle(item.value)
                    self.assertEqual(probe.ScenePropertyDescribe(item.value), [expected, index, "System.Int32"])
        # the collection is live: it sees later changes of its object
        self.set_property(obj, "p3", None)
        self.assertEqual(probe.SceneCollectionCount(collection), 4)

    def test_property_values_and_types(self):
        obj = self.new(ORBYTE + "Z3DObject", "x")
        self.set_property(obj, "p", "text")
        prop = self.find(obj, "p")
        cases = [("text", "System.String"), (None, "System.Object"), (2 ** 40, "System.Int64"), (True, "System.Boolean"),
                 (datetime.timedelta(seconds=1), "System.TimeSpan"), (b"ab", "System.Byte[]"), ((1,), "System.Object[]")]
        for value, type_name in cases:
            with self.subTest(value=value):
                self.assertEqual(probe.ScenePropertySetValue(prop, Variant(value).ref), 1)
                described = probe.ScenePropertyDescribe(prop)
                self.assertEqual(described[0], "p")
                self.assertEqual(described[2], type_name)
                self.assertEqual(probe.SceneGetProperty(obj, s("p")), described[1])
        self.assertEqual(probe.SceneName(prop), "p")  # a property is a named object too

    def test_managed_values_stay_managed_objects(self):
        obj = self.new(ORBYTE + "Z3DObject", "x")
        self.set_property(obj, "item", self.item_wrapper(21))
        back = probe.SceneGetProperty(obj, s("item"))
        self.assertIs(type(back), vestrel.Object)
        self.assertEqual(probe.HandleKey(object_handle(back)), 21)
        self.assertEqual(probe.ScenePropertyDescribe(self.find(obj, "item"))[2], "Zorvik.Tesmar.Testing.ProbeItem")

    def test_extras(self):
        obj = self.new(ORBYTE + "Z3DObject", "x")
        self.set_property(obj, "p", 1)
        prop = self.find(obj, "p")
        self.assertIsNone(probe.ScenePropertyGetExtra(prop, s("unit")))
        for value in ["cm", 2.5, None, [1, "a"]]:
            with self.subTest(value=value):
                self.assertEqual(probe.ScenePropertySetExtra(prop, s("unit"), Variant(value).ref), 1)
                self.assertEqual(probe.ScenePropertyGetExtra(prop, s("unit")), value)
        self.assertIsNone(probe.ScenePropertyGetExtra(prop, s("Unit")))
        self.assertProxyError(lambda: probe.ScenePropertyGetExtra(prop, s(None)), "System.ArgumentNullException",
                              "Value cannot be null. (Parameter 'name')")
        self.assertEqual(probe.SceneGetProperty(obj, s("p")), 1)  # extras leave the value alone

    def test_bind_points_and_keyframe_sequences(self):
        obj = self.new(ORBYTE + "Z3DObject", "x")
        self.set_property(obj, "height", 1.0)
        self.set_property(obj, "width", 2.0)
        height, width = self.find(obj, "height"), self.find(obj, "width")
        anim = self.new(ANIMATION + "AnimationNode", "anim")
        bind_point, sequence = 0, 1
        self.assertIsNone(probe.ScenePropertyAnimation(height, anim, 0, bind_point))
        self.assertIsNone(probe.ScenePropertyAnimation(height, anim, 0, sequence))
        made = self.handle(probe.ScenePropertyAnimation(height, anim, 1, bind_point))
        self.assertEqual(probe.SceneTypeChain(made), "BindPoint<Z3DObject" + NAMED)
        self.assertEqual(probe.SceneName(made), "height")
        self.assertEqual(probe.SceneSameObject(made, self.handle(probe.ScenePropertyAnimation(height, anim, 0, bind_point))), 1)
        self.assertIsNone(probe.ScenePropertyAnimation(height, anim, 0, sequence))
        curve = self.handle(probe.ScenePropertyAnimation(height, anim, 1, sequence))
        self.assertEqual(probe.SceneTypeChain(curve), "AnimationChannel<KeyframeSequence<Z3DObject" + NAMED)
        self.assertEqual(probe.SceneSameObject(curve, self.handle(probe.ScenePropertyAnimation(height, anim, 0, sequence))), 1)
        # each property has its own; creating a sequence creates the bind point on the way
        self.assertIsNone(probe.ScenePropertyAnimation(width, anim, 0, bind_point))
        width_curve = self.handle(probe.ScenePropertyAnimation(width, anim, 1, sequence))
        self.assertEqual(probe.SceneSameObject(curve, width_curve), 0)
        self.assertIsNotNone(self.handle(probe.ScenePropertyAnimation(width, anim, 0, bind_point)))
        # another animation knows nothing of them
        other = self.new(ANIMATION + "AnimationNode", "other")
        self.assertIsNone(probe.ScenePropertyAnimation(height, other, 0, bind_point))
        self.assertProxyError(lambda: probe.ScenePropertyAnimation(height, None, 1, bind_point),
                              "System.ArgumentNullException", "Value cannot be null. (Parameter 'anim')")


class NamedObjects(SceneCase):
    def test_managed_implementations(self):
        node = self.new(ORBYTE + "Node", "a node")
        self.set_property(node, "prop", 1)
        prop = self.find(node, "prop")
        for handle, expected in [(node, "a node"), (prop, "prop")]:
            with self.subTest(expected=expected):
                self.assertEqual(probe.SceneNamedObjectName(handle_variant(handle)[0]), expected)
        item = self.handle(probe.NewItem(5, 0, 0))
        self.assertProxyError(lambda: probe.SceneNamedObjectName(handle_variant(item)[0]), "System.InvalidCastException",
                              "the handle 0x%x refers to a Zorvik.Tesmar.Testing.ProbeItem, not to a "
                              "Zorvik.Orbyte.INamedObject" % item)
        self.assertProxyError(lambda: probe.SceneNamedObjectName(handle_variant(None)[0]), "System.ArgumentNullException",
                              "no INamedObject was given (Parameter 'value')")

    def test_python_implementations_go_through_the_upcall(self):
        class Named(object):
            name = "from Python \u20ac"

        class Nameless(object):
            pass

        named, nameless = Named(), Nameless()
        before = sys.getrefcount(Named.name)
        if not probe.SceneUpcallAvailable(0):
            for obj in (named, nameless):
                self.assertProxyError(lambda: probe.SceneNamedObjectName(ctypes.byref(VariantArg(2, id(obj)))),
                                      "System.NotSupportedException",
                                      "the upcall %s (slot 0 of the upcall table) is not available" % NAME_UPCALL)
            return
        for _ in range(20):
            self.assertEqual(probe.SceneNamedObjectName(ctypes.byref(VariantArg(2, id(named)))), "from Python \u20ac")
        self.assertEqual(sys.getrefcount(Named.name), before)
        with self.assertRaises(RuntimeError) as caught:
            probe.SceneNamedObjectName(ctypes.byref(VariantArg(2, id(nameless))))
        self.assertIn("Zorvik.Tesmar.Interop.PythonException): %s: " % NAME_UPCALL, str(caught.exception))
        self.assertIn("AttributeError", str(caught.exception))


if __name__ == "__main__":
    unittest.main()
