"""The parametric entities and the profiles beyond their registration and one member each
(test_declared_types.py, which also checks what a refused base member makes invalid):
enumeration properties and arguments."""
import unittest

import support

orbyte = None


def setUpModule():
    global orbyte
    orbyte = support.joined()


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


if __name__ == "__main__":
    unittest.main()
