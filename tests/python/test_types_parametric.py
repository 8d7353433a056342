"""The parametric entities and the profiles beyond their registration and one member each
(test_declared_types.py): enumeration properties and arguments, and the invalidity a failed
base table passes on to the types derived from it."""
import unittest

import support

orbyte = None


def setUpModule():
    global orbyte
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    _orbyte_testing.join_runtime()


def box():
    return orbyte.entities.Box()


class Enumerations(support.HandleAccounting):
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
