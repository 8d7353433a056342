"""The generator's second source: each broken copy of the real description must be
refused with the place and the first difference, and the description as it is must
pass. The checks run in-process on a copy of api/ against the documented member
signatures and binding orders beside the repository."""
import copy
import os
import shutil
import subprocess
import sys
import tempfile
import types
import unittest

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPOSITORY, "codegen"))

import api_model  # noqa: E402
import generate  # noqa: E402
import generic  # noqa: E402
import signature_check  # noqa: E402
import type_spellings  # noqa: E402

REFERENCE = generate.reference_folder()
ORDERS = REFERENCE and os.path.join(REFERENCE, generate.ORDERS)
SIGNATURES = REFERENCE and os.path.join(REFERENCE, generate.SIGNATURES)
AT_HAND = bool(REFERENCE) and os.path.isfile(ORDERS) and os.path.isfile(SIGNATURES)
# In CI the reference data is required: these checks fail there instead of being skipped.
REQUIRED = generate.reference_required()

# What the check cannot compare, at most: documented members matched to nothing, type
# cells it cannot read, cells the documentation gives no type in. A count that grows is
# a spelling to teach SPELLINGS or a member the description lost.
UNMATCHED, UNREAD, UNTYPED = 0, 6, 12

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
    # the rows of buffer interfaces name the interface binding each managed member
    ("a member of a base interface", "render.api", "property Size size: int\n", "property Size byte_size: int\n",
     "render.api:{line}: IBuffer.byte_size: Python name byte_size here, size in the documentation"),
    ("signed for the remark's unsigned", "render.api", "stencil_mask: uint rw", "stencil_mask: int rw",
     "render.api:{line}: RenderState.stencil_mask: type int here, uint in the documentation"),
    ("signed for the text's unsigned", "render.api", "ctor (code: uint,", "ctor (code: int,",
     "render.api:{line}: DriverException.DriverException: argument code is int here, uint in the documentation"),
    ("derived before its base", "registration_order.txt", "SceneObject\n", "",
     "registers before SceneObject (line"),
    # spellings read since: "bytes-like object or None", "new X wrapper of the returned handle",
    # "X?", "list of T" settled by the wrapper its remark names
    ("bytes for str", "render.api", "load_data(data: bytes)", "load_data(data: str)",
     "render.api:{line}: IBuffer.load_data: argument data is str here, bytes in the documentation"),
    ("a changed result", "render.api", "begin_update() -> DescriptorSetUpdater", "begin_update() -> RenderState",
     "render.api:{line}: IDescriptorSet.begin_update: result RenderState here, DescriptorSetUpdater in the "
     "documentation"),
    ("another enumeration", "render.api", "pixel_format: PixelFormat\n", "pixel_format: PixelMapMode\n",
     "render.api:{line}: TextureData.pixel_format: type PixelMapMode here, PixelFormat in the documentation"),
    ("unsigned for signed", "render.api", "  property Width width: int\n  property Height height: int\n  property Stride",
     "  property Width width: uint\n  property Height height: int\n  property Stride",
     "render.api:{line}: TextureData.width: type uint here, int in the documentation"),
    ("the list class for the list interface", "render.api", "viewports: IList<Viewport>", "viewports: List<Viewport>",
     "render.api:{line}: IRenderTarget.viewports: type List<Viewport> here, IList<Viewport> in the documentation"),
    ("an array element", "render.api", "get_decoders() -> ITextureDecoder[]", "get_decoders() -> ITextureEncoder[]",
     "render.api:{line}: ITextureCodec.get_decoders: result ITextureEncoder[] here, ITextureDecoder[] in the "
     "documentation"),
    # members the template gives a type, and members of an extended interface
    ("not disposable", "render.api", "interface IPipeline BE34624C disposable", "interface IPipeline BE34624C",
     "render.api:{line}: IPipeline is not disposable here, the documentation gives it __enter__, __exit__"),
    ("not iterating", "root.api", "PropertyCollection 64B7ABAC noctor iterates Property DD1D9FC2",
     "PropertyCollection 64B7ABAC noctor",
     "root.api:{line}: PropertyCollection does not iterate here, the documentation iterates it"),
    ("a constructor the documentation does not give", "entities.api",
     "class Frustum F345BC27 : Entity noctor\n  bindings 23\n",
     "class Frustum F345BC27 : Entity\n  bindings 24\n  ctor (name: str)\n",
     "entities.api:{line}: Frustum has constructors here, none in the documentation"),
    # upcall slots
    ("upcall slots swapped", "entities.api", "indices: IList<int> upcall 1", "indices: IList<int> upcall 2",
     "entities.api:{line}: IIndexedVertexElement.get_indices: upcall slot 2 here, 1 in the documentation "
     "(rwpPy_pafn_B5CE5189_IIndexedVertexElement_000_get_indices)"),
    ("an upcall renamed", "entities.api", "method ToMesh to_mesh() -> Mesh upcall 2",
     "method ToMesh to_mesh() -> Mesh upcall 2\n  method ToMesh to_mesh(copy: bool) -> Mesh upcall 5",
     "upcall rwpPy_mtfn_22AF51A0_IMeshConvertible_001_to_mesh (slot 5) is not among the documented upcalls"),
]


@unittest.skipUnless(AT_HAND or REQUIRED, "the reference data is not at hand (set %s)" % generate.REFERENCE_VARIABLE)
class SignatureCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not AT_HAND:
            raise AssertionError("the reference data is required here (CI) and not found: set %s to the folder "
                                 "of %s and %s" % (generate.REFERENCE_VARIABLE, generate.ORDERS, generate.SIGNATURES))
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
        report = self.check()
        # every documented member of the described types is counted, every upcall slot compared
        self.assertEqual(report.documented, sum(len(e.get("members") or []) for e in self.signatures))
        self.assertEqual(report.upcalls, sum(len(e.get("upcalls") or []) for e in self.signatures))
        self.assertEqual(report.upcalls, 23)
        counts = (len(report.undescribed), len(report.unread), len(report.untyped))
        self.assertLessEqual(counts, (UNMATCHED, UNREAD, UNTYPED), "\n".join(
            [str(x) for x in report.undescribed + report.unread + report.untyped]))
        self.assertTrue(all(a <= b for a, b in zip(counts, (UNMATCHED, UNREAD, UNTYPED))), counts)
        self.assertIn("0 of %d documented members matched to nothing" % report.documented, report.summary())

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

    def test_a_swapped_binding_order_or_upcall_slot_fails_generation(self):
        # the whole generator, as the build runs it, over a copy with one mistake each
        cases = [
            ("entities.api", "  property CastShadows cast_shadows: bool rw\n  property ReceiveShadows receive_shadows: "
             "bool rw\n  property VertexElements", "  property ReceiveShadows receive_shadows: bool rw\n  property "
             "CastShadows cast_shadows: bool rw\n  property VertexElements",
             "Geometry: binding order differs from the documentation at position 12: get_ReceiveShadows here, "
             "get_CastShadows there"),
            ("entities.api", "indices: IList<int> upcall 1\n", "indices: IList<int> upcall 2\n",
             "IIndexedVertexElement.get_indices: upcall slot 2 here, 1 in the documentation"),
        ]
        for name, text, replacement, message in cases:
            with self.subTest(message):
                shutil.rmtree(self.api)
                shutil.copytree(os.path.join(REPOSITORY, "api"), self.api)
                if name == "entities.api" and "CastShadows" in text:
                    # the pair stands in several types; Geometry's is the one before its elements
                    with open(os.path.join(self.api, name)) as f:
                        content = f.read()
                    start = content.index("class Geometry ")
                    end = content.index(text, start) + len(text)
                    with open(os.path.join(self.api, name), "w") as f:
                        f.write(content[:start] + content[start:end].replace(text, replacement) + content[end:])
                else:
                    self.edit(name, text, replacement)
                result = subprocess.run([sys.executable, os.path.join(REPOSITORY, "codegen", "generate.py"),
                                         "--api", self.api, "--out", os.path.join(self.folder, "out"),
                                         "--reference", REFERENCE, "--require-reference"],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                self.assertEqual(result.returncode, 1, result.stderr.decode())
                self.assertIn(message, result.stderr.decode())
        # unchanged, it generates and says what it could not compare
        shutil.rmtree(self.api)
        shutil.copytree(os.path.join(REPOSITORY, "api"), self.api)
        result = subprocess.run([sys.executable, os.path.join(REPOSITORY, "codegen", "generate.py"),
                                 "--api", self.api, "--out", os.path.join(self.folder, "out"), "--reference", REFERENCE],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual((result.returncode, result.stderr.decode()), (0, ""))
        self.assertRegex(result.stdout.decode(), r"^generate\.py: member signatures: \d+ of \d+ documented members "
                                                 r"matched to nothing, \d+ type cells unread .*; 23 upcall slots compared\n$")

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
                self.assertEqual(type_spellings.read_type(text, by_name, width).forms, forms)
        self.assertTrue(type_spellings.read_type("by-reference lists", by_name).byref)


class CatalogueRows(unittest.TestCase):
    """A mistyped tag in the element catalogue is refused with its place (no reference
    data needed)."""

    def test_a_mistyped_tag_is_refused_with_its_place(self):
        types, by_name = api_model.load(os.path.join(REPOSITORY, "api"))
        with open(os.path.join(REPOSITORY, "api", generic.CATALOGUE)) as f:
            content = f.read()
        row = [n for n, line in enumerate(content.splitlines(), 1) if line.startswith("289FE3BD ")][0]
        first = [n for n, line in enumerate(content.splitlines(), 1) if line.startswith("1588A005 ")][0]
        callbacks = [n for n, line in enumerate(content.splitlines(), 1) if "pylist:289FE3BD" in line][0]
        cases = [("289FE3BE ", "generic_elements.txt:%d: callback table pylist:289FE3BD names a tag no row has; "
                               "rows not in the order: generic_elements.txt:%d (289FE3BE)" % (callbacks, row)),
                 ("1588A005 ", "generic_elements.txt:%d: tag 1588A005 has a row already (generic_elements.txt:%d)"
                  % (row, first)),
                 ("289FE3B ", "generic_elements.txt:%d: bad tag '289FE3B'" % row)]
        for typo, message in cases:
            with self.subTest(typo):
                folder = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, folder)
                with open(os.path.join(folder, generic.CATALOGUE), "w") as f:
                    f.write(content.replace("\n289FE3BD ", "\n" + typo))
                with self.assertRaises(api_model.ApiError) as caught:
                    generic.load(folder, by_name)
                self.assertEqual(str(caught.exception), message)


class TagSpellings(unittest.TestCase):
    """"_ArrayWrapper_<TAG>" reads as an array of the element the catalogue in use gives
    the tag (no reference data needed)."""

    def test_a_tag_reads_by_the_catalogue_in_use(self):
        _, by_name = api_model.load(os.path.join(REPOSITORY, "api"))
        type_spellings.use_catalogue(generic.load(os.path.join(REPOSITORY, "api"), by_name))
        self.addCleanup(type_spellings.use_catalogue, types_of_rows([]))
        cases = [("_ArrayWrapper_23DE84C0", {"double[]"}),
                 ("_ArrayWrapper_1C150A13", {"int[]"}),
                 ("_ArrayWrapper_A8761733", {"Vector3[]"}),
                 ("_ArrayWrapper_0BADF00D", None)]  # a tag no row has: unread, not guessed
        for text, forms in cases:
            with self.subTest(text):
                self.assertEqual(type_spellings.read_type(text, by_name).forms, forms)
        # another catalogue replaces the first one whole
        type_spellings.use_catalogue(types_of_rows([("0BADF00D", "string")]))
        self.assertEqual(type_spellings.read_type("_ArrayWrapper_0BADF00D", by_name).forms, {"str[]"})
        self.assertIsNone(type_spellings.read_type("_ArrayWrapper_23DE84C0", by_name).forms)


def types_of_rows(rows):
    """A stand-in element catalogue of (tag, element) rows."""
    return types.SimpleNamespace(elements=[types.SimpleNamespace(tag=tag, element=element) for tag, element in rows])


if __name__ == "__main__":
    unittest.main()
