"""The generator's second source: each broken copy of the real description must be
refused with the place and the first difference, and the description as it is must
pass. The checks run in-process on a copy of api/ against the documented member
signatures and binding orders beside the repository."""
import copy
import os
import shutil
import sys
import tempfile
import unittest

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPOSITORY, "codegen"))

import api_model  # noqa: E402
import generate  # noqa: E402
import generic  # noqa: E402
import signature_check  # noqa: E402

ORDERS = generate.find_orders(os.path.dirname(REPOSITORY))
SIGNATURES = ORDERS and os.path.join(os.path.dirname(ORDERS), generate.SIGNATURES)
AT_HAND = bool(SIGNATURES) and os.path.isfile(SIGNATURES)

# (what is broken, file, text, replacement, expected message); "{line}" is the line
# the edit starts on
BROKEN = [
    ("float for double", "utilities.api", "  ctor (x: double, y: double, z: double)\n  ctor (vec: FVector3)",
     "  ctor (x: float, y: double, z: double)\n  ctor (vec: FVector3)",
     "utilities.api:{line}: Vector3.Vector3: argument x is float here, double in the documentation"),
    ("double for float", "animation.api", "add(time: double, value: float)\n",
     "add(time: double, value: double)\n",
     "animation.api:{line}: KeyframeSequence.add: argument value is double here, float in the documentation"),
    ("int for uint", "root.api", "get_child(index: int)", "get_child(index: uint)",
     "root.api:{line}: Node.get_child: argument index is uint here, int in the documentation"),
    ("out dropped", "utilities.api", "decompose(translation: out Vector3,", "decompose(translation: Vector3,",
     "utilities.api:{line}: Matrix4.decompose: argument translation is passed by value here, by reference in the documentation"),
    ("out added", "root.api", "merge(node: Node)", "merge(node: out Node)",
     "root.api:{line}: Node.merge: argument node is out here, passed by value in the documentation"),
    ("optional dropped", "root.api", "ambient: Vector4? rw", "ambient: Vector4 rw",
     "root.api:{line}: AssetInfo.ambient: type Vector4 here, Vector4? in the documentation"),
    ("result dropped", "root.api", "get_child(node_name: str) -> Node", "get_child(node_name: str)",
     "root.api:{line}: Node.get_child: result void here, Node in the documentation"),
    ("static dropped", "root.api", "from_file(file_name: str) -> Scene static", "from_file(file_name: str) -> Scene",
     "root.api:{line}: Scene.from_file is a method here, a static method in the documentation"),
    ("static added", "root.api", "merge(node: Node)", "merge(node: Node) static",
     "root.api:{line}: Node.merge is a static method here, a method in the documentation"),
    ("IList for List", "root.api", "child_nodes: IList<Node>", "child_nodes: List<Node>",
     "root.api:{line}: Node.child_nodes: type List<Node> here, IList<Node> in the documentation"),
    ("another declared type", "root.api", "merge(node: Node)", "merge(node: Entity)",
     "root.api:{line}: Node.merge: argument node is Entity here, Node in the documentation"),
    ("keyword renamed", "root.api", "get_child(index: int)", "get_child(position: int)",
     "root.api:{line}: Node.get_child: argument 0 is named position here, index in the documentation"),
    ("overloads swapped", "root.api",
     "  method GetChild get_child(index: int) -> Node\n  method GetChild get_child(node_name: str) -> Node\n",
     "  method GetChild get_child(node_name: str) -> Node\n  method GetChild get_child(index: int) -> Node\n",
     "root.api:{line}: Node.get_child: argument 0 is named node_name here, index in the documentation"),
    ("argument dropped", "root.api", "get_child(node_name: str)", "get_child()",
     "root.api:{line}: Node.get_child takes 0 arguments here, 1 in the documentation"),
    ("Python name", "root.api", "method Merge merge(", "method Merge merge_node(",
     "root.api:{line}: Node.merge_node: Python name merge_node here, merge in the documentation"),
    ("the root type for the nested one of that name", "formats_gltf.api", "add_value(prop: StructuralMetadata+Property,",
     "add_value(prop: Property,",
     "formats_gltf.api:{line}: StructuralMetadata+PropertyTable.add_value: argument prop is Property here, "
     "StructuralMetadata+Property in the documentation"),
    ("another base", "root.api", "class Scene 2B399D41 : SceneObject", "class Scene 2B399D41 : Z3DObject",
     "root.api:{line}: Scene derives from Z3DObject here, from SceneObject in the documentation"),
    ("enumeration value", "root.api", "member HIDDEN 16", "member HIDDEN 32",
     "root.api:{line}: PropertyFlags.HIDDEN is 32 here, 16 in the documentation"),
    ("enumeration name", "root.api", "member HIDDEN 16", "member HIDEN 16",
     "root.api:{line}: PropertyFlags: member 5 is HIDEN here, HIDDEN in the documentation"),
    ("IntFlag for IntEnum", "root.api", "PropertyFlags 25C382EF intflag byte", "PropertyFlags 25C382EF intenum byte",
     "root.api:{line}: PropertyFlags is IntEnum here, IntFlag in the documentation"),
    ("byte width dropped", "root.api", "PropertyFlags 25C382EF intflag byte", "PropertyFlags 25C382EF intflag",
     "root.api:{line}: PropertyFlags is byte-based in the documentation"),
    ("namespace line", "deformers.api", "namespace Deformers", "namespace Deformer",
     "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Deformer.WrpCs_"),
    ("module line", "deformers.api", "module zorvik.orbyte.deformers\n", "module zorvik.orbyte.deformer\n",
     "in module 'deformer' here, 'deformers' in the documentation"),
    ("iteration tag", "root.api", "iterates Property DD1D9FC2", "iterates Property 001D1151",
     "root.api:{line}: PropertyCollection iterates Property, but tag 001D1151 is the element animation.KeyFrame"),
    ("scalar element converter", "generic_elements.txt", "fn_conv_py_long_to_clr_int32  ",
     "fn_conv_py_long_to_clr_int16  ",
     "generic_elements.txt:{line}: element int32 converts with fn_conv_py_long_to_clr_int16"),
    ("an array element dropped", "entities.api", "segments: IList<int[]>\n", "segments: IList<int>\n",
     "entities.api:{line}: Line.segments: type IList<int> here, IList<int[]> in the documentation"),
    ("derived before its base", "registration_order.txt", "SceneObject\n", "",
     "registers before SceneObject (line"),
]


@unittest.skipUnless(AT_HAND, "the documented member signatures are not at hand")
class SignatureCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.entries = signature_check.load(ORDERS)
        cls.signatures = signature_check.load(SIGNATURES)

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.api = os.path.join(self.folder, "api")
        shutil.copytree(os.path.join(REPOSITORY, "api"), self.api)

    def tearDown(self):
        shutil.rmtree(self.folder)

    def check(self, entries=None, signatures=None):
        types, by_name = api_model.load(self.api)
        elements = generic.load(self.api, by_name)
        order = os.path.join(self.api, "registration_order.txt")
        return signature_check.check_all(types, by_name, elements, order, entries or self.entries,
                                         signatures or self.signatures)

    def edit(self, name, text, replacement):
        """Replaces the text, which must occur once; answers the line it starts on."""
        path = os.path.join(self.api, name)
        with open(path) as f:
            content = f.read()
        self.assertEqual(content.count(text), 1, "%s: %r" % (name, text))
        with open(path, "w") as f:
            f.write(content.replace(text, replacement))
        return content[:content.index(text)].count("\n") + 1

    def test_the_description_matches_the_documentation(self):
        self.check()

    def test_each_broken_description_is_refused_with_its_place(self):
        for what, name, text, replacement, message in BROKEN:
            with self.subTest(what):
                shutil.rmtree(self.api)
                shutil.copytree(os.path.join(REPOSITORY, "api"), self.api)
                line = self.edit(name, text, replacement)
                if name == "registration_order.txt":
                    # moved after the types built on it
                    with open(os.path.join(self.api, name), "a") as f:
                        f.write("SceneObject\n")
                with self.assertRaises(api_model.ApiError) as caught:
                    self.check()
                self.assertIn(message.replace("{line}", str(line)), str(caught.exception))

    def test_documented_shims_of_the_generic_tables(self):
        entries = copy.deepcopy(self.entries)
        entry = [e for e in entries if e["table"] == "PyHost_gn_Iter_001D1151"][0]
        entry["shim"] = entry["shim"].replace("Enumerator", "Enumerable")
        with self.assertRaises(api_model.ApiError) as caught:
            self.check(entries=entries)
        self.assertIn("generic_elements.txt:", str(caught.exception))
        self.assertIn("the Iter table of 001D1151 binds the shim Zorvik.Tesmar.Generic.SiApiEnumerator_001D1151, "
                      "documented as Zorvik.Tesmar.Generic.SiApiEnumerable_001D1151", str(caught.exception))

    def test_a_null_field_is_skipped_not_read_as_none(self):
        self.edit("root.api", "merge(node: Node)", "merge(other: Entity) -> Node")
        signatures = copy.deepcopy(self.signatures)
        node = [e for e in signatures if e["binding_table"] == "PyHost_cs_5537FA29_Node"][0]
        merge = [m for m in node["members"] if m["python"] == "merge"][0]
        merge["parameters"] = None
        merge["result"] = None
        self.check(signatures=signatures)
        merge["parameters"] = []
        with self.assertRaises(api_model.ApiError) as caught:
            self.check(signatures=signatures)
        self.assertIn("Node.merge takes 1 arguments here, 0 in the documentation", str(caught.exception))

    def test_spellings_of_the_documentation(self):
        types, by_name = api_model.load(os.path.join(REPOSITORY, "api"))
        cases = [
            ("str or None", None, {"str"}),
            ("float", None, {"double", "float"}),
            ("float", "float", {"float"}),
            ("float (double)", None, {"double"}),
            ("single precision", None, {"float"}),
            ("Node or None", None, {"Node"}),
            ("Axis or None", None, {"Axis?"}),
            ("optional int", None, {"int?"}),
            ("datetime.datetime or None", None, {"DateTime?"}),
            ("list interface of Node", None, {"IList<Node>"}),
            ("collection interface of Pose", None, {"ICollection<Pose>"}),
            ("list class of object (_ListWrapper_AB001DF4) or None", None, {"List<object>"}),
            ("array of Vector3", None, {"Vector3[]"}),
            ("int[]", None, {"int[]"}),
            ("a stream", None, {"stream"}),
            ("the cast result", None, None),
        ]
        for text, width, forms in cases:
            with self.subTest(text):
                self.assertEqual(signature_check.read_type(text, by_name, width).forms, forms)
        self.assertTrue(signature_check.read_type("by-reference lists", by_name).byref)


if __name__ == "__main__":
    unittest.main()
