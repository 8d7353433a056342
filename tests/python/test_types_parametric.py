"""The parametric entities (primitives, curves, camera and light, skeleton, solids, NURBS
surfaces and patches, shapes) and the profiles: each type is registered where and as
its documentation says, its members reach the stand-in model (which answers plain data
and refuses what it cannot do), a failed base table invalidates the types
derived from it, and every wrapper releases its managed handle exactly once."""
import gc
import unittest

import support
import test_pending_types as pending

orbyte = None
probe = None


def setUpModule():
    global orbyte, probe
    pending.setUpModule()
    orbyte, probe = pending.orbyte, pending.probe


def attribute(path):
    """The object at a dotted path under zorvik.orbyte ("entities.CompositeCurve+Segment")."""
    found = orbyte
    for part in path.replace("+", ".").split("."):
        found = getattr(found, part)
    return found


class New(object):
    """A type with public constructors; an instance is made with these arguments."""

    def __init__(self, *arguments):
        self.arguments = arguments

    def make(self, type_):
        return type_(*[a() if callable(a) else a for a in self.arguments])


class Stand(object):
    """A type without public constructor; an instance comes from the stand-in, as an object
    of the given managed type (itself or a derived one) wrapped as the type."""

    def __init__(self, managed_path):
        self.managed_path = managed_path

    def make(self, type_):
        return support.new_stand_in(probe, self.managed_path, type_)


class Made(object):
    """A type without public constructor whose instances a member of its own makes."""

    def __init__(self, make):
        self.make = make


def circle():
    return orbyte.entities.Circle(1.0)


def box():
    return orbyte.entities.Box()


# (path under zorvik.orbyte, Python base path, stand-in type under Zorvik.Orbyte, how an instance is made)
TYPES = [
    ("entities.Primitive", "Entity", "Entities.Primitive", Stand("Entities.Box")),
    ("entities.Box", "entities.Primitive", "Entities.Box", New(1.0, 2.0, 3.0)),
    ("entities.Cylinder", "entities.Primitive", "Entities.Cylinder", New(1.0, 2.0)),
    ("entities.Dish", "entities.Primitive", "Entities.Dish", New(None, 1.0, 0.5, 8, 4)),
    ("entities.Plane", "entities.Primitive", "Entities.Plane", New()),
    ("entities.Pyramid", "entities.Primitive", "Entities.Pyramid", New(1.0, 2.0, 3.0)),
    ("entities.RectangularTorus", "entities.Primitive", "Entities.RectangularTorus", New("r")),
    ("entities.Sphere", "entities.Primitive", "Entities.Sphere", New(2.0, 32, 16)),
    ("entities.Torus", "entities.Primitive", "Entities.Torus", New(1.0, 0.25, 3.0)),
    ("entities.Curve", "Entity", "Entities.Curve", Stand("Entities.Circle")),
    ("entities.Circle", "entities.Curve", "Entities.Circle", New(2.0)),
    ("entities.Ellipse", "entities.Curve", "Entities.Ellipse", New(1.0, 2.0)),
    ("entities.Line", "entities.Curve", "Entities.Line", New("l")),
    ("entities.NurbsCurve", "entities.Curve", "Entities.NurbsCurve", New()),
    ("entities.TransformedCurve", "entities.Curve", "Entities.TransformedCurve", New()),
    ("entities.TrimmedCurve", "entities.Curve", "Entities.TrimmedCurve", New()),
    ("entities.CompositeCurve", "entities.Curve", "Entities.CompositeCurve", New()),
    ("entities.CompositeCurve+Segment", None, "Entities.CompositeCurve+Segment", New()),
    ("entities.EndPoint", None, "Entities.EndPoint", New(0.5)),
    ("entities.Frustum", "Entity", "Entities.Frustum", Stand("Entities.Camera")),
    ("entities.Camera", "entities.Frustum", "Entities.Camera", New("c")),
    ("entities.Light", "entities.Frustum", "Entities.Light", New()),
    ("entities.Skeleton", "Entity", "Entities.Skeleton", New("s")),
    ("entities.LinearExtrusion", "Entity", "Entities.LinearExtrusion", New()),
    ("entities.RevolvedAreaSolid", "Entity", "Entities.RevolvedAreaSolid", New()),
    ("entities.SweptAreaSolid", "Entity", "Entities.SweptAreaSolid", New()),
    ("entities.HalfSpace", "Entity", "Entities.HalfSpace", New()),
    ("entities.BooleanOperator", "Entity", "Entities.BooleanOperator", New()),
    ("entities.BooleanOperand", None, "Entities.BooleanOperand",
     Made(lambda type_: type_.of(orbyte.Node("n")))),
    ("entities.NurbsSurface", "entities.Geometry", "Entities.NurbsSurface", New("n")),
    ("entities.NurbsDirection", None, "Entities.NurbsDirection", New()),
    ("entities.Patch", "entities.Geometry", "Entities.Patch", New()),
    ("entities.PatchDirection", None, "Entities.PatchDirection", New()),
    ("entities.Shape", "entities.Geometry", "Entities.Shape", New("s")),
    ("profiles.Profile", "Entity", "Profiles.Profile", Stand("Profiles.Text")),
    ("profiles.ParameterizedProfile", "profiles.Profile", "Profiles.ParameterizedProfile",
     Stand("Profiles.CircleShape")),
    ("profiles.ArbitraryProfile", "profiles.Profile", "Profiles.ArbitraryProfile", New(circle)),
    ("profiles.CenterLineProfile", "profiles.Profile", "Profiles.CenterLineProfile", New(None, 0.5)),
    ("profiles.MirroredProfile", "profiles.Profile", "Profiles.MirroredProfile",
     New(lambda: orbyte.profiles.CircleShape())),
    ("profiles.Text", "profiles.Profile", "Profiles.Text", New()),
    ("profiles.FontFile", "Z3DObject", "Profiles.FontFile", Stand("Profiles.FontFile")),
    ("profiles.CircleShape", "profiles.ParameterizedProfile", "Profiles.CircleShape", New(2.0)),
    ("profiles.EllipseShape", "profiles.ParameterizedProfile", "Profiles.EllipseShape", New()),
    ("profiles.RectangleShape", "profiles.ParameterizedProfile", "Profiles.RectangleShape", New(1.0, 2.0)),
    ("profiles.HollowCircleShape", "profiles.CircleShape", "Profiles.HollowCircleShape", New()),
    ("profiles.HollowRectangleShape", "profiles.RectangleShape", "Profiles.HollowRectangleShape", New()),
    ("profiles.CShape", "profiles.ParameterizedProfile", "Profiles.CShape", New()),
    ("profiles.HShape", "profiles.ParameterizedProfile", "Profiles.HShape", New()),
    ("profiles.LShape", "profiles.ParameterizedProfile", "Profiles.LShape", New()),
    ("profiles.TShape", "profiles.ParameterizedProfile", "Profiles.TShape", New()),
    ("profiles.TrapeziumShape", "profiles.ParameterizedProfile", "Profiles.TrapeziumShape", New()),
    ("profiles.UShape", "profiles.ParameterizedProfile", "Profiles.UShape", New()),
    ("profiles.ZShape", "profiles.ParameterizedProfile", "Profiles.ZShape", New()),
]

VALUE_TYPES = {"entities.EndPoint"}


class Raises(object):
    """The stand-in refuses the use with this error text."""

    def __init__(self, text):
        self.text = text


def refused(exception, text):
    return Raises("Proxy error(System.%s): %s" % (exception, text))


def extent(profile):
    found = profile.get_extent()
    return found.x, found.y


def mesh_counts(entity):
    mesh = entity.to_mesh()
    return len(mesh.control_points), mesh.polygon_count


def set_font_size(text, size):
    text.font_size = size
    return text.font_size


def add_segment(composite):
    """The segment list after one segment is added: its wrapper type, then the segment."""
    composite.add_segment(circle(), True)
    segments = composite.segments
    segment = segments[0]
    return type(segments).__name__, type(segment).__name__, segment.same_direction, type(segment.curve).__name__


# (path, a member used on an instance made as in TYPES, its value or the member not built yet);
# `Profile` is not here: its one member, the renderer key, is tested with the key's type
# (test_types_render_resources.py).
MEMBERS = [
    ("entities.Primitive", mesh_counts, (8, 6)),
    ("entities.Box", lambda x: x.height, 3.0),
    ("entities.Cylinder", lambda x: x.radius_bottom, 1.0),
    ("entities.Dish", lambda x: (x.name, x.width_segments), (None, 8)),
    ("entities.Plane", mesh_counts, (4, 1)),
    ("entities.Pyramid", lambda x: (x.top_area.x, x.height), (0.0, 3.0)),  # an apex
    ("entities.RectangularTorus", mesh_counts, (100, 96)),
    ("entities.Sphere", lambda x: x.height_segments, 16),
    ("entities.Torus", lambda x: x.arc, 3.0),
    ("entities.Curve", lambda x: x.color.x, 0.0),
    ("entities.Circle", lambda x: x.radius, 2.0),
    ("entities.Ellipse", lambda x: x.semi_axis2, 2.0),
    ("entities.Line", lambda x: (type(x.segments).__name__, len(x.segments)), ("_IListWrapper_E2EB6BB6", 0)),
    ("entities.NurbsCurve", lambda x: x.evaluate_at(0.5),
     refused("InvalidOperationException", "a NURBS of degree 3 needs at least 4 control points, not 0")),
    ("entities.TransformedCurve", lambda x: x.basis_curve, None),
    ("entities.TrimmedCurve", lambda x: x.same_direction, False),
    ("entities.CompositeCurve", lambda x: add_segment(x), ("_ListWrapper_433D4525", "CompositeCurve+Segment", True, "Curve")),
    ("entities.CompositeCurve+Segment", lambda x: (x.curve, x.same_direction), (None, False)),
    ("entities.EndPoint", lambda x: (x.is_cartesian_point, x.as_value), (False, 0.5)),
    ("entities.Frustum", lambda x: x.near_plane, 0.1),
    ("entities.Camera", lambda x: x.move_forward(1.0),
     refused("InvalidOperationException", "the camera hangs under no node, so it cannot move")),
    ("entities.Light", lambda x: x.cast_light, True),
    ("entities.Skeleton", lambda x: x.size, 0.0),
    ("entities.LinearExtrusion", lambda x: x.to_mesh(), refused("InvalidOperationException", "the solid has no shape")),
    ("entities.RevolvedAreaSolid", lambda x: x.shape, None),
    ("entities.SweptAreaSolid", lambda x: x.to_mesh(),
     refused("InvalidOperationException", "the swept solid has no directrix")),
    ("entities.HalfSpace", lambda x: x.normal.x, 0.0),
    ("entities.BooleanOperator", lambda x: x.to_mesh(),
     refused("InvalidOperationException", "the first operand is missing")),
    ("entities.BooleanOperand", lambda x: type(x.operand).__name__, "Z3DObject"),
    ("entities.NurbsSurface", lambda x: (x.u.order, x.u.degree), (4, 3)),
    ("entities.NurbsDirection", lambda x: x.count, 0),
    ("entities.Patch", lambda x: x.v.closed, False),
    ("entities.PatchDirection", lambda x: x.divisions, 0),
    ("entities.Shape", lambda x: len(x.indices), 0),
    ("profiles.ParameterizedProfile", extent, (0.0, 0.0)),
    ("profiles.ArbitraryProfile", lambda x: (type(x.curve).__name__, len(x.holes)), ("Curve", 0)),
    ("profiles.CenterLineProfile", lambda x: (x.curve, x.thickness), (None, 0.5)),
    ("profiles.MirroredProfile", lambda x: type(x.base_profile).__name__, "Profile"),
    # the size is single precision on the managed side
    ("profiles.Text", lambda x: set_font_size(x, 0.1), 0.10000000149011612),
    ("profiles.FontFile", lambda x: type(x).parse(b"font"),
     refused("IO.InvalidDataException", "font line 1: expected the header 'outline-font 1'")),
    ("profiles.CircleShape", extent, (4.0, 4.0)),
    ("profiles.EllipseShape", lambda x: x.semi_axis1, 0.0),
    ("profiles.RectangleShape", lambda x: (x.x_dim, x.y_dim), (1.0, 2.0)),
    ("profiles.HollowCircleShape", lambda x: x.wall_thickness, 0.0),
    ("profiles.HollowRectangleShape", lambda x: x.inner_fillet_radius, 0.0),
    ("profiles.CShape", extent, (0.0, 0.0)),
    ("profiles.HShape", lambda x: x.web_thickness, 0.0),
    ("profiles.LShape", lambda x: x.edge_radius, 0.0),
    ("profiles.TShape", lambda x: x.flange_edge_radius, 0.0),
    ("profiles.TrapeziumShape", lambda x: x.top_x_offset, 0.0),
    ("profiles.UShape", extent, (0.0, 0.0)),
    ("profiles.ZShape", lambda x: x.depth, 0.0),
]


def make(path):
    for row in TYPES:
        if row[0] == path:
            return row[3].make(attribute(path))
    raise KeyError(path)


class ParametricTypeTests(support.HandleAccounting):
    def test_identity_kind_and_construction(self):
        for path, base, _, maker in TYPES:
            with self.subTest(path):
                type_ = attribute(path)
                module_path, _, name = ("zorvik.orbyte." + path).rpartition(".")
                self.assertEqual(pending.full_name(type_), "zorvik.orbyte." + path)
                if "+" in name:
                    container, nested = name.split("+")
                    self.assertIs(vars(attribute(module_path[len("zorvik.orbyte."):] + "." + container))[nested],
                                  type_)
                    self.assertNotIn(nested, vars(attribute(module_path[len("zorvik.orbyte."):])))
                else:
                    self.assertIs(vars(attribute(module_path[len("zorvik.orbyte."):]))[name], type_)
                self.assertIs(type_.__base__, object if base is None else attribute(base))
                # a static type: the host marker of its kind, not subclassable
                host = Ellipsis if path in VALUE_TYPES else None
                self.assertIs(type_.__dict__["_zorvik_clr_host"], host)
                pending.check_static_and_construction(self, type_, maker.make if isinstance(maker, New) else None)

    def test_type_of_names_the_managed_type(self):
        for path, _, managed, _ in TYPES:
            with self.subTest(path):
                self.assertEqual(pending.type_name(attribute(path)._type_of()), "Zorvik.Orbyte." + managed)

    def test_an_instance_casts_and_releases_its_handle_once(self):
        for path, _, _, maker in TYPES:
            with self.subTest(path):
                type_ = attribute(path)
                made = maker.make(type_)
                pending.check_cast_and_release(self, probe, type_, made)
                del made

    def test_members_reach_the_stand_in(self):
        self.assertEqual(sorted(row[0] for row in MEMBERS),
                         sorted(row[0] for row in TYPES if row[0] != "profiles.Profile"))
        for path, use, expected in MEMBERS:
            with self.subTest(path):
                made = make(path)
                if isinstance(expected, Raises):
                    with self.assertRaises(RuntimeError) as caught:
                        use(made)
                    self.assertEqual(str(caught.exception), expected.text)
                else:
                    self.assertEqual(use(made), expected)
                del made

    def test_enumeration_properties_and_arguments(self):
        ent = orbyte.entities
        cases = [
            (lambda: ent.Camera(ent.ProjectionType.ORTHOGRAPHIC).projection_type, ent.ProjectionType.ORTHOGRAPHIC),
            (lambda: ent.Light("l", ent.LightType.SPOT).light_type, ent.LightType.SPOT),
            (lambda: ent.Skeleton(None, ent.SkeletonType.BONE).type, ent.SkeletonType.BONE),
            (lambda: ent.BooleanOperator(ent.BooleanOperation.SUB, box(), ent.Sphere()).operator,
             ent.BooleanOperation.SUB),
            (lambda: ent.NurbsDirection().type, ent.NurbsType.OPEN),
            (lambda: ent.EndPoint.from_radian(degree=1.0).as_value, 1.0),
        ]
        for use, expected in cases:
            with self.subTest(expected=expected):
                value = use()
                self.assertEqual(value, expected)
                self.assertIs(type(value), type(expected))


INVALID_CHILD = r"""
import json
import zorvik.orbyte as o
e, p = o.entities, o.profiles
def outcome(call):
    try:
        call()
    except TypeError as error:
        cause = error.__cause__
        return [str(error), str(cause) if cause is not None else None]
    return None
print(json.dumps({
    "Curve": outcome(lambda: e.Curve._type_of()),
    "Circle": outcome(lambda: e.Circle()),
    "Profile": outcome(lambda: p.Profile._type_of()),
    "ParameterizedProfile": outcome(lambda: p.ParameterizedProfile._type_of()),
    "CircleShape": outcome(lambda: p.CircleShape()),
    "HollowCircleShape": outcome(lambda: p.HollowCircleShape()),
    "Box": outcome(lambda: e.Box()),
}))
"""
MISSING = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error occurred"
           " - Method '%s' not found (error=%d)")
REFERENCED = "one or more refereced type is not initialized"


class InvalidBases(unittest.TestCase):
    """A member the runtime refuses in a base table makes every type derived from it invalid."""

    def test_invalid_base_chains_to_every_derived_type(self):
        entities = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Entities."
        profiles = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Profiles."
        # (shim, refused member, the type whose own table fails, the types derived from it)
        cases = [
            (entities + "WrpCs_Curve_4AC62BA0", "get_Color", "Curve", ["Circle"]),
            (profiles + "WrpCs_Profile_0EB68BA3", "call_000_GetEntityRendererKey", "Profile",
             ["ParameterizedProfile", "CircleShape", "HollowCircleShape"]),
            (profiles + "WrpCs_Paramete_5DD361A7", "call_000_GetExtent", "ParameterizedProfile",
             ["CircleShape", "HollowCircleShape"]),
            (profiles + "WrpCs_CircleSh_C098F214", "get_Radius", "CircleShape", ["HollowCircleShape"]),
        ]
        everything = {"Curve", "Circle", "Profile", "ParameterizedProfile", "CircleShape", "HollowCircleShape", "Box"}
        for shim, member, own, derived in cases:
            with self.subTest(shim=shim):
                result = support.run_child_json(self, INVALID_CHILD,
                                                {"ORBYTE_STANDIN_REFUSE": "%s:%s=%d" % (shim, member, 7)})
                message = MISSING % (shim, member, 7)
                self.assertEqual(result[own], [message, None])
                for name in derived:
                    self.assertEqual(result[name], [REFERENCED, message], name)
                for name in everything - {own} - set(derived):
                    self.assertIsNone(result[name], name)  # unrelated types stay usable


if __name__ == "__main__":
    unittest.main()
