"""The value-type form of the wrapper template, on the value types of zorvik.orbyte.utilities."""
import ctypes
import unittest

import support


def setUpModule():
    global u, orbyte, probe, vestrel
    import zorvik.orbyte as orbyte
    import zorvik.vestrel as vestrel
    u = orbyte.utilities
    probe = support.Probe()


VALUE_TYPES = ("Vector2", "Vector3", "Vector4", "FVector2", "FVector3", "FVector4", "Rect", "RelativeRectangle",
               "Matrix4", "FMatrix4", "Quaternion", "BoundingBox", "BoundingBox2D")
VECTORS = VALUE_TYPES[:6]


HandleAccounting = support.HandleAccounting


def components(value, names):
    return tuple(getattr(value, n) for n in names)


class TypeForm(HandleAccounting):
    def test_type_objects_and_markers(self):
        for name in VALUE_TYPES:
            with self.subTest(name):
                cls = getattr(u, name)
                self.assertEqual(cls.__module__ + "." + cls.__name__, "zorvik.orbyte.utilities." + name)
                self.assertIs(cls.__dict__["_zorvik_clr_host"], Ellipsis)
                self.assertIs(cls.__dict__["_zrvsc2p_handle"], Ellipsis)
                self.assertIs(cls._zrvsc2p_asserttp(), True)
                with self.assertRaises(TypeError):
                    type("Sub", (cls,), {})  # not an acceptable base type
                self.assertIs(type(cls._type_of()), vestrel.Type)
                names = [n for n in dir(cls) if n.startswith("_z")]
                self.assertEqual(names, ["_zorvik_clr_host", "_zrvsc2p_asserttp", "_zrvsc2p_gettpextrabind",
                                         "_zrvsc2p_gettpextratie", "_zrvsc2p_handle"])

    def test_helper_methods_follow_the_type_members_in_order(self):
        helpers = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable",
                   "get_type", "_zrvsc2p_asserttp", "_zrvsc2p_gettpextrabind", "_zrvsc2p_gettpextratie"]
        names = [n for n in u.Vector4.__dict__ if not n.startswith("__") and callable(getattr(u.Vector4, n))]
        self.assertEqual(names, ["set", "compare_to"] + helpers)

    def test_extra_handles_are_safe_target_handles(self):
        import zorvik.tethra as tethra
        for getter in (u.Vector3._zrvsc2p_gettpextrabind, u.Matrix4._zrvsc2p_gettpextratie):
            handle = getter()
            self.assertEqual(type(handle).__module__, tethra.__name__)
            del handle

    def test_string_form_equality_and_hash_follow_the_managed_value(self):
        a, b = u.Vector3(1.0, 2.0, 3.0), u.Vector3(1.0, 2.0, 3.0)
        self.assertIsNot(a, b)
        self.assertEqual(repr(a), "(1, 2, 3)")
        self.assertEqual(str(a), repr(a))
        self.assertTrue(a == b)
        self.assertFalse(a != b)
        self.assertEqual(hash(a), hash(b))
        self.assertEqual(len({a, b}), 1)
        b.z = 4.0
        self.assertNotEqual(a, b)
        self.assertFalse(a == 5)
        self.assertTrue(a != 5)
        self.assertNotEqual(a, u.Vector4(1.0, 2.0, 3.0))  # equality is the managed value's, by type too
        for op in ("__lt__", "__le__", "__gt__", "__ge__"):
            with self.assertRaises(TypeError):
                getattr(type(a), op)(a, b) if False else {"__lt__": lambda: a < b, "__le__": lambda: a <= b,
                                                          "__gt__": lambda: a > b, "__ge__": lambda: a >= b}[op]()

    def test_comparison_with_itself_needs_no_managed_call(self):
        blank = u.Vector3.__new__(u.Vector3)  # a null handle: any managed call would fail
        self.assertTrue(blank == blank)
        self.assertFalse(blank != blank)

    def test_get_type_is_the_run_time_type(self):
        t = u.Matrix4().get_type()
        self.assertIs(type(t), vestrel.Type)

    def test_no_arithmetic_no_length(self):
        v = u.Vector3(1.0, 1.0, 1.0)
        with self.assertRaises(TypeError):
            v + v
        with self.assertRaises(TypeError):
            len(v)
        with self.assertRaises(TypeError):
            u.Vector4()[0]  # only Vector3 is indexable


class Converters(HandleAccounting):
    def test_refused_arguments(self):
        cases = [(u.Vector3(1.0, 2.0, 3.0).dot, None, "Vector3", "NoneType"),
                 (u.Vector3(1.0, 2.0, 3.0).dot, (1.0, 2.0, 3.0), "Vector3", "tuple"),
                 (u.Vector3(1.0, 2.0, 3.0).dot, u.Vector4(), "Vector3", "zorvik.orbyte.utilities.Vector4"),  # never component-wise
                 (u.Matrix4().concatenate, [1.0] * 16, "Matrix4", "list"),
                 (u.Quaternion().dot, u.Matrix4(), "Quaternion", "zorvik.orbyte.utilities.Matrix4"),
                 (u.BoundingBox().overlaps_with, None, "BoundingBox", "NoneType")]
        for method, argument, name, given in cases:
            with self.subTest(name=name, given=given):
                with self.assertRaises(TypeError) as caught:
                    method(argument)
                self.assertEqual(str(caught.exception), "can't build %s value from '%s'" % (name, given))

    def test_refusal_messages_of_every_value_type(self):
        # each type's own converter, reached through a one-argument member of a type that takes it
        takers = {"Vector2": u.Vector2().dot, "Vector3": u.Vector3().dot, "Vector4": u.Vector4().compare_to,
                  "FVector2": u.FVector2().equals, "FVector3": u.FVector3().cross, "Matrix4": u.Matrix4().concatenate,
                  "Quaternion": u.Quaternion().dot, "BoundingBox": u.BoundingBox().overlaps_with,
                  "FMatrix4": u.FMatrix4().concatenate, "FVector4": lambda x: u.Vector4(vec=x)}
        for name, take in sorted(takers.items()):
            with self.subTest(name):
                with self.assertRaises(TypeError) as caught:
                    take(None)
                text = caught.exception.args[0]
                if isinstance(text, list):  # an overload set reports every overload's message
                    self.assertIn("can't build %s value from 'NoneType'" % name, text)
                else:
                    self.assertEqual(text, "can't build %s value from 'NoneType'" % name)

    def test_values_cross_as_copies(self):
        minimum, maximum = u.Vector3(0.0, 0.0, 0.0), u.Vector3(1.0, 1.0, 1.0)
        box = u.BoundingBox(minimum, maximum)
        minimum.x = -100.0  # the box keeps the value it was given
        self.assertEqual(box.minimum.x, 0.0)
        m = u.Matrix4.translate(1.0, 2.0, 3.0)
        builder = u.TransformBuilder(m, u.ComposeOrder.APPEND)
        m.m30 = 9.0
        self.assertEqual(builder.matrix.m30, 1.0)

    def test_null_handle_of_a_wrapper_whose_constructor_never_ran(self):
        blank = u.Vector3.__new__(u.Vector3)
        with self.assertRaises(RuntimeError) as caught:
            blank.x
        self.assertTrue(str(caught.exception).startswith("Proxy error("))
        with self.assertRaises(RuntimeError):
            u.Vector3(1.0, 1.0, 1.0).dot(blank)  # passed on as a null boxed value


class ValueSemantics(HandleAccounting):
    def test_property_read_is_a_copy(self):
        box = u.BoundingBox(u.Vector3(0.0, 0.0, 0.0), u.Vector3(1.0, 1.0, 1.0))
        corner = box.maximum
        corner.x = 5.0
        self.assertEqual(corner.x, 5.0)
        self.assertEqual(box.maximum.x, 1.0)
        builder = u.TransformBuilder(u.ComposeOrder.APPEND)
        matrix = builder.matrix
        matrix.m00 = 2.0
        self.assertEqual(builder.matrix.m00, 1.0)
        self.assertIsNot(box.maximum, box.maximum)

    def test_setters_and_mutating_methods_change_the_value_held(self):
        v = u.Vector3(1.0, 2.0, 3.0)
        v.x = 7.0
        self.assertEqual((v.x, v.y, v.z), (7.0, 2.0, 3.0))
        self.assertIsNone(v.set(4.0, 5.0, 6.0))
        self.assertEqual(list(v), [4.0, 5.0, 6.0])
        w = u.Vector4(1.0, 2.0, 3.0, 4.0)
        w.set(5.0, 6.0, 7.0)
        self.assertEqual((w.x, w.y, w.z, w.w), (5.0, 6.0, 7.0, 4.0))
        w.set(1.0, 1.0, 1.0, 1.0)
        self.assertEqual(w.w, 1.0)
        m = u.Matrix4()
        self.assertIsNone(m.set_trs(u.Vector3(1.0, 2.0, 3.0), u.Vector3(), u.Vector3(2.0, 2.0, 2.0)))
        self.assertEqual((m.m00, m.m30, m.m31, m.m32), (2.0, 1.0, 2.0, 3.0))
        box = u.BoundingBox()
        self.assertIsNone(box.merge(u.Vector3(1.0, 2.0, 3.0)))
        self.assertEqual(box.extent, u.BoundingBoxExtent.FINITE)

    def test_static_fields_are_fresh_values(self):
        zero = u.Vector3.zero
        zero.x = 1.0
        self.assertEqual(u.Vector3.zero.x, 0.0)
        self.assertIsNot(u.Vector3.zero, u.Vector3.zero)
        self.assertEqual(u.Vector3.unit_x, u.Vector3.unit_x)
        identity = u.Matrix4.identity
        identity.m00 = 5.0
        self.assertEqual(u.Matrix4.identity.m00, 1.0)
        self.assertEqual(u.Vector3(1.0, 1.0, 1.0).zero, u.Vector3.zero)  # read through an instance too
        for owner, name in ((u.Vector3, "zero"), (u.Quaternion, "IDENTITY"), (u.BoundingBox2D, "NULL")):
            with self.assertRaises((AttributeError, TypeError)):  # the type is immutable
                setattr(owner, name, None)

    def test_static_member_spellings(self):
        self.assertEqual(u.Quaternion.IDENTITY, u.Quaternion())
        self.assertFalse(hasattr(u.Quaternion, "identity"))
        self.assertEqual(u.BoundingBox.null.extent, u.BoundingBoxExtent.NULL)
        self.assertEqual(u.BoundingBox.infinite.extent, u.BoundingBoxExtent.INFINITE)
        self.assertFalse(hasattr(u.BoundingBox, "NULL"))
        self.assertEqual(u.BoundingBox2D.INFINITE.extent, 2)
        self.assertFalse(hasattr(u.BoundingBox2D, "null"))
        self.assertEqual([u.FVector3.zero.x, u.FVector3.one.x], [0.0, 1.0])

    def test_results_are_new_values(self):
        v = u.Vector3(3.0, 0.0, 4.0)
        n = v.normalize()
        self.assertEqual((v.x, n.x), (3.0, 0.6))
        self.assertIs(type(u.Matrix4().inverse()), u.Matrix4)
        self.assertIs(type(u.Quaternion().to_matrix()), u.Matrix4)

    def test_deleting_and_read_only_properties(self):
        cases = [(u.Vector3(), "x"), (u.Matrix4(), "m00"), (u.Quaternion(), "w"), (u.Rect(), "width")]
        for value, name in cases:
            with self.subTest(name):
                with self.assertRaises(AttributeError) as caught:
                    delattr(value, name)
                self.assertEqual(str(caught.exception), "'%s' object does not support deletion of '%s' property"
                                 % (type(value).__module__ + "." + type(value).__name__, name))
        for value, name in ((u.Matrix4(), "determinant"), (u.Quaternion(), "length"), (u.Rect(), "left"),
                            (u.BoundingBox(), "minimum")):
            with self.assertRaises(AttributeError):
                setattr(value, name, 1.0)

    def test_scalar_properties_are_strict(self):
        with self.assertRaises(TypeError) as caught:
            u.Vector3().x = 1
        self.assertEqual(str(caught.exception), "numeric argument expected, got 'int'")
        r = u.Rect(1, 2, 3, 4)
        with self.assertRaises(TypeError):
            r.x = 1.0
        with self.assertRaises(OverflowError):
            r.width = 2 ** 31


class Indexer(HandleAccounting):
    def test_components_by_index(self):
        v = u.Vector3(1.0, 2.0, 3.0)
        self.assertEqual([v[0], v[1], v[2]], [1.0, 2.0, 3.0])
        self.assertEqual(list(v), [1.0, 2.0, 3.0])  # iteration through the item slot until status 2
        for index in (3, -1):  # negative indexes reach the managed side unchanged
            with self.assertRaises(IndexError) as caught:
                v[index]
            self.assertEqual(str(caught.exception), "list index out of range")
        with self.assertRaises(IndexError):
            v[3] = 1.0
        with self.assertRaises(OverflowError) as caught:
            v[2 ** 31]
        self.assertEqual(str(caught.exception), "the index (2147483648) is out of the INT32 range")
        with self.assertRaises(TypeError) as caught:
            del v[0]
        self.assertEqual(str(caught.exception), "'zorvik.orbyte.utilities.Vector3' object does not support item deletion")
        with self.assertRaises(TypeError):
            v[0] = 1
        v[0] = 9.5
        self.assertEqual(v.x, 9.5)

    def test_failure_status_without_an_error_raises(self):
        silent = probe.function("SetSilentIndexerFailure", None, ctypes.c_int)
        v = u.Vector3(1.0, 2.0, 3.0)
        silent(1)
        try:
            with self.assertRaises(RuntimeError) as caught:
                v[0]
            self.assertIn("status 3", str(caught.exception))
            with self.assertRaises(RuntimeError):
                v[0] = 1.0
        finally:
            silent(0)
        self.assertEqual(v.x, 1.0)


class Construction(HandleAccounting):
    def test_second_init_releases_the_replaced_handle(self):
        v = u.Vector3(1.0, 2.0, 3.0)
        live = probe.live_handles()
        for _ in range(50):
            v.__init__(4.0, 5.0, 6.0)
        self.assertEqual(probe.live_handles(), live)
        self.assertEqual(v.x, 4.0)
        with self.assertRaises(TypeError):
            v.__init__(1)  # no overload parses: the value held stays
        self.assertEqual(v.x, 4.0)

    def test_constructor_overload_tables(self):
        V2, V3, V4 = u.Vector2, u.Vector3, u.Vector4
        cases = [
            (V2, (2.0,), {}, ("x", "y"), (2.0, 2.0)),
            (V2, (), {"s": 2.0}, ("x", "y"), (2.0, 2.0)),
            (V2, (), {"s": V3(1.0, 2.0, 3.0)}, ("x", "y"), (1.0, 2.0)),
            (V2, (u.FVector2(0.5, 1.5),), {}, ("x", "y"), (0.5, 1.5)),
            (V2, (1.0, 2.0), {}, ("x", "y"), (1.0, 2.0)),
            (V2, (), {}, ("x", "y"), (0.0, 0.0)),
            (V3, (1.0, 2.0, 3.0), {}, ("x", "y", "z"), (1.0, 2.0, 3.0)),
            (V3, (), {"x": 1.0, "y": 2.0, "z": 3.0}, ("x", "y", "z"), (1.0, 2.0, 3.0)),
            (V3, (u.FVector3(0.5, 1.0, 2.0),), {}, ("x", "y", "z"), (0.5, 1.0, 2.0)),
            (V3, (), {"v": 4.0}, ("x", "y", "z"), (4.0, 4.0, 4.0)),
            (V3, (V4(1.0, 2.0, 3.0, 4.0),), {}, ("x", "y", "z"), (1.0, 2.0, 3.0)),
            (V3, (), {}, ("x", "y", "z"), (0.0, 0.0, 0.0)),
            (V4, (V3(1.0, 2.0, 3.0), 4.0), {}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 4.0)),
            (V4, (V3(1.0, 2.0, 3.0),), {}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 1.0)),
            (V4, (), {"vec": u.FVector4(1.0, 2.0, 3.0, 5.0)}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 5.0)),
            (V4, (1.0, 2.0, 3.0), {}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 1.0)),
            (V4, (1.0, 2.0, 3.0, 7.0), {}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 7.0)),
            (u.FVector3, (), {"vec": V4(1.0, 2.0, 3.0, 4.0)}, ("x", "y", "z"), (1.0, 2.0, 3.0)),  # after 001 refuses
            (u.FVector3, (V3(1.0, 2.0, 3.0),), {}, ("x", "y", "z"), (1.0, 2.0, 3.0)),
            (u.FVector4, (1.0, 2.0, 3.0), {}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 1.0)),
            (u.FVector4, (1.0, 2.0, 3.0, 4.0), {}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 4.0)),
            (u.FVector4, (V3(1.0, 2.0, 3.0), 0.5), {}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 0.5)),
            (u.FVector4, (), {"vec": V4(1.0, 2.0, 3.0, 4.0)}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 4.0)),
            (u.FVector4, (V3(1.0, 2.0, 3.0),), {}, ("x", "y", "z", "w"), (1.0, 2.0, 3.0, 1.0)),
            (u.Quaternion, (0.5, 0.5, 0.5, 0.5), {}, ("w", "x", "y", "z"), (0.5, 0.5, 0.5, 0.5)),
            (u.Quaternion, (), {"w": 0.0, "x": 1.0, "y": 0.0, "z": 0.0}, ("w", "x", "y", "z"), (0.0, 1.0, 0.0, 0.0)),
            (u.Quaternion, (), {}, ("w", "x", "y", "z"), (1.0, 0.0, 0.0, 0.0)),
            (u.Rect, (1, 2, 3, 4), {}, ("x", "y", "width", "height", "right", "bottom"), (1, 2, 3, 4, 4, 6)),
            (u.RelativeRectangle, (1, 2, 3, 4), {}, ("offset_x", "offset_y", "offset_width", "scale_x"),
             (1, 2, 3, 0.0)),
            (u.BoundingBox, (V3(0.0, 0.0, 0.0), V3(1.0, 2.0, 3.0)), {}, ("extent",), (1,)),
            (u.BoundingBox, (0.0, 0.0, 0.0, 1.0, 2.0, 3.0), {}, ("extent",), (1,)),
            (u.BoundingBox, (), {}, ("extent",), (0,)),
            (u.BoundingBox2D, (u.Vector2(0.0, 0.0), u.Vector2(1.0, 1.0)), {}, ("extent",), (1,)),
        ]
        for number, (cls, args, kwargs, names, expected) in enumerate(cases):
            with self.subTest(case=number, cls=cls.__name__):  # no values kept by the sub-test
                self.assertEqual(components(cls(*args, **kwargs), names), expected)

    def test_matrix_constructor_overloads(self):
        rows = [u.Vector4(1.0, 2.0, 3.0, 4.0), u.Vector4(5.0, 6.0, 7.0, 8.0), u.Vector4(9.0, 10.0, 11.0, 12.0),
                u.Vector4(13.0, 14.0, 15.0, 16.0)]
        names = ["m%d%d" % (i, j) for i in range(4) for j in range(4)]
        elements = tuple(float(k) for k in range(1, 17))
        built = [u.Matrix4(*rows), u.Matrix4(r0=rows[0], r1=rows[1], r2=rows[2], r3=rows[3]), u.Matrix4(*elements),
                 u.Matrix4(**dict(zip(names, elements)))]
        for m in built:
            self.assertEqual(components(m, names), elements)
        single = u.FMatrix4(*elements)
        self.assertEqual(components(u.Matrix4(single), names), elements)
        self.assertEqual(components(u.Matrix4(m=single), names), elements)
        self.assertEqual(components(u.FMatrix4(mat=built[0]), names), elements)
        self.assertEqual(components(u.FMatrix4(*[u.FVector4(r.x, r.y, r.z, r.w) for r in rows]), names), elements)
        self.assertEqual(u.Matrix4(), u.Matrix4.identity)
        self.assertEqual(u.FMatrix4().m33, 1.0)

    def test_no_overload_parses(self):
        cases = [(u.Vector3, (1, 2, 3), 5), (u.Vector2, (1, 2), 5), (u.Vector4, (1,), 6), (u.FVector2, (1, 2), 3),
                 (u.Rect, (1, 2, 3.0, 4), 2), (u.Rect, (1, 2, True, 4), 2), (u.Rect, (1, 2, 2 ** 31, 4), 2),
                 (u.Quaternion, (1, 0, 0, 0), 2), (u.BoundingBox, (1.0, 2.0, 3.0), 3),
                 (u.TransformBuilder, (), 2), (u.TransformBuilder, (0,), 2), (u.FMatrix4, (1,), 4),
                 (u.Matrix4, (1,), 5)]
        for cls, args, count in cases:
            with self.subTest(cls=cls.__name__, args=args):
                with self.assertRaises(TypeError) as caught:
                    cls(*args)
                self.assertIsInstance(caught.exception.args[0], list)
                self.assertEqual(len(caught.exception.args[0]), count)
        with self.assertRaises(TypeError) as caught:
            u.Vector3(1, 2, 3)
        self.assertEqual(caught.exception.args[0][0], "numeric argument expected, got 'int'")
        with self.assertRaises(TypeError) as caught:
            u.Rect(1, 2, 2 ** 31, 4)
        self.assertIn("out of the INT32 range", caught.exception.args[0][0])

    def test_single_precision_narrowing(self):
        import struct
        f32 = lambda x: struct.unpack("f", struct.pack("f", x))[0]  # noqa: E731
        self.assertEqual(u.FVector3(0.1, 0.0, 0.0).x, f32(0.1))
        self.assertNotEqual(u.FVector3(0.1, 0.0, 0.0).x, 0.1)
        self.assertEqual(u.FVector2(1e39, 0.0).x, float("inf"))
        m = u.FMatrix4()
        m.m01 = 1e39
        self.assertEqual(m.m01, float("inf"))
        r = u.RelativeRectangle.from_scale(0.1, 0.2, 0.3, 0.4)
        self.assertEqual((r.scale_x, r.scale_height), (f32(0.1), f32(0.4)))
        with self.assertRaises(TypeError):
            u.RelativeRectangle.from_scale(1, 1, 1, 1)


class MethodOverloads(HandleAccounting):
    def test_method_overload_sets(self):
        a, b = u.Vector3(1.0, 0.0, 0.0), u.Vector3(0.0, 1.0, 0.0)
        self.assertAlmostEqual(a.angle_between(b), 1.5707963267948966)
        self.assertAlmostEqual(a.angle_between(b, up=u.Vector3(0.0, 0.0, -1.0)), -1.5707963267948966)
        with self.assertRaises(TypeError) as caught:
            a.angle_between(1.0)
        self.assertEqual(len(caught.exception.args[0]), 2)
        self.assertEqual(u.Matrix4.scale(2.0).m11, 2.0)  # a float after the Vector3 form refused it
        self.assertEqual(u.Matrix4.scale(u.Vector3(1.0, 2.0, 3.0)).m22, 3.0)
        self.assertEqual(u.Matrix4.scale(1.0, 2.0, 3.0).m11, 2.0)
        with self.assertRaises(TypeError):
            u.Matrix4.translate(1, 2, 3)
        self.assertEqual(u.Matrix4.translate(u.Vector3(1.0, 2.0, 3.0)), u.Matrix4.translate(1.0, 2.0, 3.0))
        self.assertEqual(u.Quaternion.from_euler_angle(u.Vector3(0.1, 0.2, 0.3)),
                         u.Quaternion.from_euler_angle(0.1, 0.2, 0.3))
        with self.assertRaises(TypeError) as caught:
            u.Quaternion.from_euler_angle(0.1, 0.2)
        self.assertEqual(len(caught.exception.args[0]), 2)
        q = u.Quaternion()
        self.assertEqual(q.to_matrix(u.Vector3(1.0, 2.0, 3.0)).m31, 2.0)
        box = u.BoundingBox()
        box.merge(pt=u.Vector3(1.0, 1.0, 1.0))   # fails the Vector4 form first
        box.merge(pt=u.Vector4(-1.0, 0.0, 0.0, 9.0))
        box.merge(2.0, 2.0, 2.0)
        self.assertEqual(components(box.minimum, "xyz") + components(box.maximum, "xyz"),
                         (-1.0, 0.0, 0.0, 2.0, 2.0, 2.0))
        with self.assertRaises(TypeError) as caught:
            box.merge(1, 2, 3)
        self.assertEqual(len(caught.exception.args[0]), 4)
        with self.assertRaises(TypeError):
            u.BoundingBox2D().merge(u.Vector3())
        fm = u.FMatrix4()
        self.assertIs(type(fm.concatenate(u.Matrix4())), u.FMatrix4)
        self.assertIs(type(fm.concatenate(m2=u.FMatrix4())), u.FMatrix4)
        with self.assertRaises(TypeError) as caught:
            fm.concatenate(1)
        self.assertEqual(len(caught.exception.args[0]), 2)

    def test_methods_without_parameters_refuse_arguments(self):
        for call in (lambda: u.Vector3().normalize(1.0), lambda: u.BoundingBox().scale(1.0),
                     lambda: u.Matrix4().inverse(None)):
            with self.assertRaises(TypeError):
                call()

    def test_interpolation_keywords(self):
        a, b = u.Quaternion(), u.Quaternion.from_angle_axis(1.0, u.Vector3(0.0, 0.0, 1.0))
        self.assertEqual(u.Quaternion.interpolate(t=0.0, from_address=a, to=b), a)
        with self.assertRaises(TypeError):
            u.Quaternion.interpolate(0, a, b)
        with self.assertRaises(TypeError):
            u.Quaternion.slerp(1, a, b)


class ByReference(HandleAccounting):
    def test_decompose_fills_the_lists(self):
        m = u.Matrix4.translate(1.0, 2.0, 3.0)
        t, s, r = [], [], []
        self.assertIs(m.decompose(t, s, r), True)
        self.assertEqual([type(t[0]), type(s[0]), type(r[0])], [u.Vector3, u.Vector3, u.Quaternion])
        t, s, r = ["old", "keep"], [1], [2, 3]
        m.decompose(translation=t, scaling=s, rotation=r)
        self.assertEqual((len(t), t[1], len(r)), (2, "keep", 2))
        self.assertEqual(components(t[0], "xyz"), (1.0, 2.0, 3.0))
        for bad in ((), [], []), ([], (), []), ([], [], "text"):
            with self.assertRaises(TypeError) as caught:
                m.decompose(*bad)
            self.assertTrue(str(caught.exception).startswith("argument should be empty list, not"))

    def test_decompose_after_a_managed_failure_releases_everything(self):
        blank = u.Matrix4.__new__(u.Matrix4)
        t, s, r = [], [], []
        with self.assertRaises(RuntimeError):
            blank.decompose(t, s, r)
        self.assertEqual((t, s, r), ([], [], []))

    def test_to_angle_axis(self):
        q = u.Quaternion.from_angle_axis(0.5, u.Vector3(0.0, 2.0, 0.0))
        angle, axis = [], []
        self.assertIsNone(q.to_angle_axis(angle, axis))
        self.assertAlmostEqual(angle[0], 0.5, places=14)
        self.assertEqual(type(axis[0]), u.Vector3)
        self.assertAlmostEqual(axis[0].y, 1.0, places=14)

        class Listish(list):
            pass
        for bad in ((), Listish()):
            with self.assertRaises(TypeError):
                q.to_angle_axis(bad, [])

    def test_repeated_by_reference_calls_do_not_leak(self):
        m = u.Matrix4.rotate_from_euler(0.1, 0.2, 0.3)
        out = [[], [], []]
        m.decompose(*out)
        live = probe.live_handles()
        for _ in range(200):
            m.decompose(*out)
        self.assertEqual(probe.live_handles(), live)


class Helpers(HandleAccounting):
    def test_cast_helpers(self):
        v = u.Vector3(1.0, 2.0, 3.0)
        status, cast = u.Vector3._cast_to(v)
        self.assertNotEqual(status, 0)
        self.assertIs(type(cast), u.Vector3)
        self.assertEqual(cast, v)
        cast.x = 9.0
        self.assertEqual(v.x, 1.0)  # the cast is a new box
        self.assertEqual(u.Vector4._cast_to(v)[0], 0)
        self.assertEqual(u.Vector3._cast_to(object())[0], 0)
        self.assertEqual(u.Vector3._cast_as(None)[0], 0)
        self.assertIs(type(u.Vector3._cast_as(v)[1]), u.Vector3)
        self.assertTrue(u.Vector3._is_assignable(v))
        self.assertFalse(u.Vector3._is_assignable(None))
        self.assertFalse(u.Vector3._is_assignable(u.Vector4()))
        self.assertFalse(u.Vector3._is_assignable(3.0))

    def test_cast_from_of_the_vectors(self):
        v = u.Vector3(1.0, 2.0, 3.0)
        status, converted = v._cast_from(u.FVector3._type_of())
        self.assertNotEqual(status, 0)
        self.assertEqual(type(converted).__name__, "Object")
        back = u.FVector3._reinterpret_obj(converted)
        self.assertIs(type(back), u.FVector3)
        self.assertEqual(components(back, "xyz"), (1.0, 2.0, 3.0))
        self.assertEqual(v._cast_from(u.Rect._type_of())[0], 0)
        self.assertNotEqual(v._cast_from(None)[0], 0)
        with self.assertRaises(TypeError) as caught:
            v._cast_from(5)
        self.assertEqual(str(caught.exception), "_cast_from() expects a .Net Type argument, got a int object")
        for name in VECTORS:
            with self.subTest(name):
                value = getattr(u, name)()
                self.assertNotEqual(value._cast_from(getattr(u, name)._type_of())[0], 0)

    def test_cast_from_stub_of_the_other_value_types(self):
        for name in VALUE_TYPES[6:]:
            with self.subTest(name):
                self.assertEqual(tuple(getattr(u, name)()._cast_from(5)), (0, None))

    def test_reinterpret_obj(self):
        with self.assertRaises(TypeError) as caught:
            u.Vector3._reinterpret_obj(u.Vector3())
        self.assertEqual(str(caught.exception),
                         "_reinterpret_obj() expects a .Net Object argument, got a zorvik.orbyte.utilities.Vector3 object")

    def test_is_assignable_reports_a_managed_failure(self):
        refuse = probe.function("SetTypeTestRefused", None, ctypes.c_int)
        v = u.Vector3()
        refuse(1)
        try:
            with self.assertRaises(RuntimeError) as caught:
                u.Vector3._is_assignable(v)
            self.assertTrue(str(caught.exception).startswith("Proxy error("))
            with self.assertRaises(RuntimeError):  # the converter's general path reports it too
                u.Vector3().dot(u.Matrix4())
        finally:
            refuse(0)


class Enumerations(HandleAccounting):
    def test_members_and_converters(self):
        self.assertEqual(u.RotationOrder.ZYX, 5)
        self.assertIs(u.ComposeOrder(1), u.ComposeOrder.PREPEND)
        self.assertEqual([m.name for m in u.VertexFieldDataType][8:10], ["BYTE_VECTOR4", "INT8"])
        self.assertEqual(len(u.VertexFieldSemantic), 14)
        self.assertEqual([m.value for m in u.BoundingBoxExtent], [0, 1, 2])
        self.assertIs(u.RotationOrder._zrvsc2p_asserttp(), Ellipsis)
        self.assertIs(type(u.RotationOrder.XYZ.get_type()), vestrel.Type)
        builder = u.TransformBuilder(u.ComposeOrder.PREPEND)
        self.assertIs(builder.compose_order, u.ComposeOrder.PREPEND)
        builder.compose_order = u.ComposeOrder.APPEND
        self.assertIs(builder.compose_order, u.ComposeOrder.APPEND)
        with self.assertRaises(TypeError) as caught:
            builder.compose_order = 1
        self.assertEqual(str(caught.exception), "can't build ComposeOrder value from 'int'")
        with self.assertRaises(AttributeError):
            del builder.matrix


if __name__ == "__main__":
    unittest.main()
