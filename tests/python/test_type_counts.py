"""What each submodule holds after import: its static wrapper types (value types and nested
types included), its enumerations and the interfaces Python classes may implement."""
import enum
import unittest

import zorvik.orbyte as orbyte

HEAP_TYPE = 1 << 9

# submodule: (static types, enumerations, implementable interfaces)
COUNTS = {
    "": (20, 5, 1),
    "animation": (7, 4, 0),
    "deformers": (5, 1, 0),
    "entities": (59, 14, 3),
    "formats": (35, 5, 0),
    "formats.gltf": (6, 0, 0),
    "profiles": (19, 0, 0),
    "render": (38, 17, 5),
    "shading": (10, 3, 0),
    "utilities": (23, 5, 0),
    "_tesmar._generic": (91, 0, 0),
}


def submodule(path):
    module = orbyte
    for part in filter(None, path.split(".")):
        module = getattr(module, part)
    return module


def wrapper_types(holder, found):
    # from the dictionaries: a static field's descriptor would call the managed side
    for name in sorted(vars(holder)):
        value = vars(holder)[name]
        if isinstance(value, type) and value not in found and (
                "_zorvik_clr_host" in vars(value) or hasattr(value, "_type_of")):
            found.append(value)
            if not issubclass(value, enum.Enum):
                wrapper_types(value, found)
    return found


class SubmoduleCounts(unittest.TestCase):
    def test_each_submodule_holds_its_types(self):
        for path, expected in sorted(COUNTS.items()):
            with self.subTest(path or "package"):
                found = wrapper_types(submodule(path), [])
                enumerations = [t for t in found if issubclass(t, enum.Enum)]
                interfaces = [t for t in found if t not in enumerations and t.__flags__ & HEAP_TYPE]
                static = len(found) - len(enumerations) - len(interfaces)
                self.assertEqual((static, len(enumerations), len(interfaces)), expected)

    def test_nested_types_are_attributes_of_their_container_only(self):
        gltf = orbyte.formats.gltf
        for name in ("ClassType", "EnumType", "EnumValue", "Property", "PropertyTable"):
            with self.subTest(name):
                self.assertNotIn(name, vars(gltf))
                self.assertEqual(vars(gltf.StructuralMetadata)[name].__name__, "StructuralMetadata+" + name)
        self.assertNotIn("Segment", vars(orbyte.entities))
        self.assertEqual(vars(orbyte.entities.CompositeCurve)["Segment"].__name__, "CompositeCurve+Segment")


if __name__ == "__main__":
    unittest.main()
