"""The types declared before their own members are described (pending): each is
registered under its module and name with its documented base and constructor
availability, answers the type helpers of its kind, and a wrapper of it releases its
managed handle exactly once. Objects come from the stand-in through the generic
probe (`GenericProbe.NewNamed`)."""
import ctypes
import gc
import unittest

import support

orbyte = None
probe = None
PY_TYPE_FLAGS_BASETYPE = 1 << 10
NO_CONSTRUCTOR = "type has no available constructor"


def setUpModule():
    global orbyte, probe
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    _orbyte_testing.join_runtime()
    probe = support.Probe()


def classes():
    """(Python type, type name, Python base, stand-in type under Zorvik.Orbyte, constructible)"""
    o = orbyte
    e = o.entities
    return [
        (e.VertexElement, "zorvik.orbyte.entities.VertexElement", object, "Entities.VertexElement", False),
        # FileFormat and the glTF metadata types have their members: test_types_formats.py;
        # Material, TextureSlot and ShaderTechnique theirs: test_types_shading.py;
        # PostProcessing and the texture codec interfaces: test_types_render_pipeline.py;
        # Viewport and ITextureUnit: test_types_render_resources.py
    ]


def check_static_and_construction(case, type_, make=None):
    """A static type, not subclassable; `make` builds an instance through a public
    constructor, or, without one, construction is refused."""
    case.assertFalse(type_.__flags__ & PY_TYPE_FLAGS_BASETYPE)
    with case.assertRaises(TypeError):
        type("Derived", (type_,), {})
    if make is not None:
        case.assertIs(type(make(type_)), type_)
    else:
        with case.assertRaises(TypeError) as caught:
            type_()
        case.assertEqual(str(caught.exception), NO_CONSTRUCTOR)


def check_cast_and_release(case, probe, type_, made, while_cast=None):
    """`made` is exactly a `type_`, is assignable to it and casts to it; the cast holds one
    more handle, which goes when the cast does."""
    gc.collect()
    live = probe.live_handles()
    case.assertIs(type(made), type_)
    case.assertTrue(type_._is_assignable(made))
    case.assertFalse(type_._is_assignable(orbyte_module().CustomObject("c")))
    status, cast = type_._cast_as(made)
    case.assertEqual((status, type(cast)), (1, type_))
    case.assertEqual(cast, made)  # the same managed object
    case.assertEqual(probe.live_handles(), live + 1)
    if while_cast is not None:
        while_cast()
    del cast
    gc.collect()
    case.assertEqual(probe.live_handles(), live)


def orbyte_module():
    import zorvik.orbyte
    return zorvik.orbyte


def type_name(managed_type):
    """The full name of a managed Type object, as the stand-in describes it."""
    import _orbyte_testing as hooks
    describe = probe.function("DescribeFixedHandle", ctypes.py_object, ctypes.c_void_p)
    text = describe(hooks.fixed_handle(managed_type))
    return text[len("Type:"):] if text.startswith("Type:") else text


def full_name(type_):
    return "%s.%s" % (type_.__module__, type_.__name__)


class PendingClassTests(support.HandleAccounting):
    def test_identity_base_and_construction(self):
        for type_, name, base, _, constructible in classes():
            with self.subTest(name):
                self.assertEqual(full_name(type_), name)
                self.assertIs(type_.__base__, base)
                self.assertIs(type_.__dict__["_zorvik_clr_host"], None)
                self.assertFalse(type_.__flags__ & PY_TYPE_FLAGS_BASETYPE)
                with self.assertRaises(TypeError):
                    type("Derived", (type_,), {})
                # pending: even a type with documented constructors has none bound yet
                with self.assertRaises(TypeError) as caught:
                    type_()
                self.assertEqual(str(caught.exception), NO_CONSTRUCTOR)

    def test_nested_types_are_attributes_of_their_container_only(self):
        e, g = orbyte.entities, orbyte.formats.gltf
        self.assertIs(e.CompositeCurve.__dict__["Segment"], e.CompositeCurve.Segment)
        self.assertNotIn("Segment", vars(e))
        for nested in ("EnumValue", "Property", "PropertyTable"):
            self.assertIn(nested, g.StructuralMetadata.__dict__)
            self.assertNotIn(nested, vars(g))

    def test_type_of_names_the_managed_type(self):
        for type_, name, _, path, _ in classes():
            with self.subTest(name):
                self.assertEqual(type_name(type_._type_of()), "Zorvik.Orbyte." + path)

    def test_an_instance_casts_and_releases_its_handle_once(self):
        for type_, name, base, path, _ in classes():
            with self.subTest(name):
                made = support.new_stand_in(probe, path, type_)
                self.assertIs(type(made), type_)
                self.assertTrue(type_._is_assignable(made))
                self.assertFalse(type_._is_assignable(orbyte.CustomObject("c")))
                status, cast = type_._cast_as(made)
                self.assertEqual((status, type(cast)), (1, type_))
                self.assertEqual(cast, made)  # the same managed object
                self.assertEqual(probe.live_handles(), self.live_at_start + 2)
                del made, cast
                gc.collect()
                self.assertEqual(probe.live_handles(), self.live_at_start)
        # an object of a derived stand-in type is assignable to the pending base
        shape = support.new_stand_in(probe, "Entities.Shape", orbyte.entities.Shape)
        self.assertTrue(orbyte.entities.Geometry._is_assignable(shape))
        self.assertTrue(orbyte.Entity._is_assignable(shape))


if __name__ == "__main__":
    unittest.main()
