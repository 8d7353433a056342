"""The enumerations of the scene library's file formats, entities, materials and
renderer: each is registered under its module and name as an `IntEnum` or `IntFlag`
with its members and values, stands for the stand-in's managed enumeration of the same
values in the helpers that reach the managed side, and its members pickle back to
themselves. The per-submodule enumeration counts cover every enumeration."""
import ctypes
import enum
import gc
import json
import pickle
import types
import unittest

import support

orbyte = None
probe = None

ENUM, FLAG, BYTE_FLAG = "IntEnum", "IntFlag", "IntFlag over a byte"

# (attribute path under zorvik.orbyte, managed type under Zorvik.Orbyte, kind, members in
# order: "NAME" for the values 0, 1, 2 ... in turn, else "NAME=value" each)
ENUMERATIONS = [
    ("entities.LightType", "Entities.LightType", ENUM,
     "POINT DIRECTIONAL SPOT AREA VOLUME"),
    ("entities.CurveDimension", "Entities.CurveDimension", ENUM,
     "TWO_DIMENSIONAL THREE_DIMENSIONAL"),
    ("entities.BooleanOperation", "Entities.BooleanOperation", ENUM,
     "ADD SUB INTERSECT"),
    ("entities.ApertureMode", "Entities.ApertureMode", ENUM,
     "HORIZ_AND_VERT HORIZONTAL VERTICAL FOCAL_LENGTH"),
    ("FileContentType", "FileContentType", ENUM,
     "BINARY ASCII"),
    ("entities.MappingMode", "Entities.MappingMode", ENUM,
     "CONTROL_POINT POLYGON_VERTEX POLYGON EDGE ALL_SAME"),
    ("entities.NurbsType", "Entities.NurbsType", ENUM,
     "OPEN CLOSED PERIODIC"),
    ("entities.PatchDirectionType", "Entities.PatchDirectionType", ENUM,
     "BEZIER QUADRATIC_BEZIER CARDINAL_SPLINE BASIS_SPLINE LINEAR"),
    ("render.IndexDataType", "Render.IndexDataType", ENUM,
     "INT32 INT16"),
    ("render.EntityRendererFeatures", "Render.EntityRendererFeatures", BYTE_FLAG,
     "DEFAULT=0 FRAME_BEGIN=1 FRAME_END=2 SHADOWMAP=4"),
    ("render.DrawOperation", "Render.DrawOperation", ENUM,
     "POINTS LINES LINE_STRIP TRIANGLES TRIANGLE_STRIP TRIANGLE_FAN"),
    ("render.CullFaceMode", "Render.CullFaceMode", ENUM,
     "BACK=1 FRONT=2 BOTH=3"),
    ("render.CubeFace", "Render.CubeFace", ENUM,
     "POSITIVE_X NEGATIVE_X POSITIVE_Y NEGATIVE_Y POSITIVE_Z NEGATIVE_Z"),
    ("render.CompareFunction", "Render.CompareFunction", ENUM,
     "NEVER LESS EQUAL L_EQUAL GREATER NOT_EQUAL G_EQUAL ALWAYS"),
    ("render.BlendFactor", "Render.BlendFactor", ENUM,
     "ZERO ONE SRC_COLOR ONE_MINUS_SRC_COLOR DST_COLOR ONE_MINUS_DST_COLOR SRC_ALPHA ONE_MINUS_SRC_ALPHA "
     "DST_ALPHA ONE_MINUS_DST_ALPHA CONSTANT_COLOR ONE_MINUS_CONSTANT_COLOR CONSTANT_ALPHA "
     "ONE_MINUS_CONSTANT_ALPHA SRC_ALPHA_SATURATE"),
    ("formats.PdfRenderMode", "Formats.PdfRenderMode", ENUM,
     "SOLID SOLID_WIREFRAME TRANSPARENT TRANSPARENT_WIREFRAME BOUNDING_BOX TRANSPARENT_BOUNDING_BOX "
     "TRANSPARENT_BOUNDING_BOX_OUTLINE WIREFRAME SHADED_WIREFRAME HIDDEN_WIREFRAME VERTICES "
     "SHADED_VERTICES ILLUSTRATION SOLID_OUTLINE SHADED_ILLUSTRATION"),
    ("formats.GltfEmbeddedImageFormat", "Formats.GltfEmbeddedImageFormat", ENUM,
     "NO_CHANGE JPEG PNG"),
    ("formats.DracoCompressionLevel", "Formats.DracoCompressionLevel", ENUM,
     "NO_COMPRESSION FAST STANDARD OPTIMAL"),
    ("formats.ColladaTransformStyle", "Formats.ColladaTransformStyle", ENUM,
     "COMPONENTS MATRIX"),
    ("entities.VertexElementType", "Entities.VertexElementType", ENUM,
     "BINORMAL NORMAL TANGENT MATERIAL POLYGON_GROUP UV VERTEX_COLOR SMOOTHING_GROUP VERTEX_CREASE "
     "EDGE_CREASE USER_DATA VISIBILITY SPECULAR WEIGHT HOLE"),
    ("entities.TextureMapping", "Entities.TextureMapping", ENUM,
     "AMBIENT EMISSIVE DIFFUSE OPACITY BUMP NORMAL SPECULAR GLOW REFLECTION SHADOW SHININESS DISPLACEMENT"),
    ("entities.SplitMeshPolicy", "Entities.SplitMeshPolicy", ENUM,
     "CLONE_DATA COMPACT_DATA"),
    ("entities.SkeletonType", "Entities.SkeletonType", ENUM,
     "SKELETON BONE"),
    ("entities.RotationMode", "Entities.RotationMode", ENUM,
     "FIXED_TARGET FIXED_DIRECTION"),
    ("entities.ReferenceMode", "Entities.ReferenceMode", ENUM,
     "DIRECT INDEX INDEX_TO_DIRECT"),
    ("entities.ProjectionType", "Entities.ProjectionType", ENUM,
     "PERSPECTIVE ORTHOGRAPHIC"),
    ("formats.PdfLightingScheme", "Formats.PdfLightingScheme", ENUM,
     "ARTWORK NONE WHITE DAY NIGHT HARD PRIMARY BLUE RED CUBE CAD HEADLAMP"),
    ("render.PixelFormat", "Render.PixelFormat", ENUM,
     "UNKNOWN L8 L16 A8 A4L4 BYTE_LA R5G6B5 B5G6R5 R3G3B2 A4R4G4B4 A1R5G5B5 R8G8B8 B8G8R8 A8R8G8B8 "
     "A8B8G8R8 B8G8R8A8 R8G8B8A8 X8R8G8B8 X8B8G8R8 A2R10G10B10 A2B10G10R10 DXT1 DXT2 DXT3 DXT4 DXT5 "
     "FLOAT16_R FLOAT16_RGB FLOAT16_RGBA FLOAT32_R FLOAT32_RGB FLOAT32_RGBA FLOAT16_GR FLOAT32_GR DEPTH "
     "SHORT_RGBA SHORT_GR SHORT_RGB R32_UINT R32G32_UINT R32G32B32A32_UINT R8 G8 B8"),
    ("render.PixelMapMode", "Render.PixelMapMode", ENUM,
     "READ_ONLY READ_WRITE WRITE_ONLY"),
    ("render.FrontFace", "Render.FrontFace", ENUM,
     "CLOCKWISE COUNTER_CLOCKWISE"),
    ("shading.WrapMode", "Shading.WrapMode", ENUM,
     "WRAP CLAMP MIRROR MIRROR_ONCE BORDER"),
    ("shading.TextureFilter", "Shading.TextureFilter", ENUM,
     "NONE POINT LINEAR ANISOTROPIC"),
    ("shading.AlphaSource", "Shading.AlphaSource", ENUM,
     "NONE PIXEL_ALPHA FIXED_VALUE"),
    ("render.TextureType", "Render.TextureType", ENUM,
     "TEXTURE_1D TEXTURE_2D TEXTURE_3D CUBE_MAP ARRAY_2D"),
    ("render.StencilAction", "Render.StencilAction", ENUM,
     "KEEP ZERO REPLACE INCREMENT INCREMENT_WRAP DECREMENT DECREMENT_WRAP INVERT"),
    ("render.ShaderStage", "Render.ShaderStage", FLAG,
     "VERTEX_SHADER=1 FRAGMENT_SHADER=2 GEOMETRY_SHADER=4 COMPUTE_SHADER=8"),
    ("render.RenderStage", "Render.RenderStage", ENUM,
     "IDLE SHADOW_MAP SCENE POST_PROCESSING"),
    ("render.RenderQueueGroupId", "Render.RenderQueueGroupId", ENUM,
     "BACKGROUND SKIES GEOMETRIES MAIN OPAQUE OVERLAY"),
    ("render.PresetShaders", "Render.PresetShaders", ENUM,
     "DEFAULT CUSTOMIZED"),
    ("render.PolygonMode", "Render.PolygonMode", ENUM,
     "POINT LINE FILL"),
]

# Enumerations per submodule once every type is registered.
PER_SUBMODULE = [("", 5), ("animation", 4), ("deformers", 1), ("entities", 14), ("formats", 5),
                 ("formats.gltf", 0), ("profiles", 0), ("render", 17), ("shading", 3), ("utilities", 5)]


class PyStringArg(ctypes.Structure):
    _fields_ = [("length", ctypes.c_int), ("unit_size", ctypes.c_int), ("chars", ctypes.c_void_p)]


def setUpModule():
    global orbyte, probe
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    _orbyte_testing.join_runtime()
    probe = support.Probe()


def members(text):
    words = text.split()
    if "=" not in text:
        return [(name, value) for value, name in enumerate(words)]
    return [(name, int(value)) for name, value in (word.split("=") for word in words)]


def resolve(path):
    found = orbyte
    for part in path.split("."):
        found = getattr(found, part)
    return found


def rows():
    """(type, path, managed name, kind, [(name, value)]) of each enumeration of the table."""
    return [(resolve(path), path, "Zorvik.Orbyte." + managed, kind, members(text))
            for path, managed, kind, text in ENUMERATIONS]


def type_name(managed_type):
    """The full name of a managed Type object, as the stand-in describes it."""
    import _orbyte_testing as hooks
    describe = probe.function("DescribeFixedHandle", ctypes.py_object, ctypes.c_void_p)
    text = describe(hooks.fixed_handle(managed_type))
    return text[len("Type:"):] if text.startswith("Type:") else text


def managed_members(full_name):
    """[underlying type name, flags?, "Member=value" ...] of the stand-in's enumeration."""
    describe = probe.function("SceneEnumMembers", ctypes.py_object, ctypes.POINTER(PyStringArg))
    data = full_name.encode("latin-1")
    buffer = ctypes.create_string_buffer(data, len(data))
    record = PyStringArg(len(full_name), 1, ctypes.cast(buffer, ctypes.c_void_p))
    return describe(ctypes.byref(record))


def every_enumeration():
    """[(path, type)] of every enumeration of the package and of each submodule below it,
    the private ones included, found through the modules' attributes."""
    found, seen = [], set()
    modules = [("", orbyte)]
    while modules:
        path, module = modules.pop(0)
        for name, value in vars(module).items():
            if isinstance(value, types.ModuleType) and value.__name__.startswith("zorvik.orbyte.") \
                    and id(value) not in seen:
                seen.add(id(value))
                modules.append((path + name + ".", value))
            elif isinstance(value, type) and issubclass(value, enum.Enum):
                found.append((path + name, value))
    return found


# The helpers an enumeration carries, in the order they stand in its own dictionary.
HELPER_ORDER = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_as_uni_enum", "_cast_as",
                "_is_assignable", "get_type", "_zrvsc2p_asserttp"]


class Registration(unittest.TestCase):
    def test_every_enumeration_installs_its_helpers_in_order(self):
        found = every_enumeration()
        self.assertEqual(len(found), sum(count for _, count in PER_SUBMODULE))
        for path, type_ in found:
            with self.subTest(path):
                self.assertEqual([name for name in vars(type_) if name in HELPER_ORDER], HELPER_ORDER)

    def test_module_attribute_name_kind_and_members(self):
        for type_, path, _, kind, expected in rows():
            with self.subTest(path):
                module, _, short = ("." + path).rpartition(".")
                self.assertIs(vars(resolve(module[1:]) if module else orbyte)[short], type_)
                self.assertEqual((type_.__name__, type_.__module__, type_.__qualname__), (short, "zorvik.orbyte", path))
                self.assertEqual(issubclass(type_, enum.IntFlag), kind != ENUM)
                self.assertTrue(issubclass(type_, enum.IntEnum if kind == ENUM else enum.IntFlag))
                self.assertEqual([(name, m.value) for name, m in type_.__members__.items()], expected)
                self.assertTrue(all(type(m) is type_ and m == value for m, (_, value) in
                                    zip(type_.__members__.values(), expected)))
                self.assertIs(type_._zrvsc2p_asserttp(), Ellipsis)

    def test_enumerations_per_submodule(self):
        for path, count in PER_SUBMODULE:
            with self.subTest(path or "zorvik.orbyte"):
                module = resolve(path) if path else orbyte
                found = [v for v in vars(module).values() if isinstance(v, type) and issubclass(v, enum.Enum)]
                self.assertEqual(len(found), count, sorted(t.__name__ for t in found))


class ManagedSide(support.HandleAccounting):
    def test_the_stand_in_enumeration_has_the_same_values(self):
        for _, path, managed, kind, expected in rows():
            with self.subTest(path):
                described = managed_members(managed)
                self.assertEqual(described[:2], ["Byte" if kind == BYTE_FLAG else "Int32", kind != ENUM])
                theirs = sorted((int(value), name.upper()) for name, value in
                                (item.split("=") for item in described[2:]))
                self.assertEqual(theirs, sorted((value, name.replace("_", "")) for name, value in expected))

    def test_type_of_and_the_member_helpers_reach_the_managed_type(self):
        for type_, path, managed, _, expected in rows():
            with self.subTest(path):
                self.assertEqual(type_name(type_._type_of()), managed)
                for name, _ in expected:
                    member = type_[name]
                    self.assertEqual(type_name(member.get_type()), managed)
                    boxed = member._as_uni_enum()
                    self.assertTrue(type_._is_assignable(boxed))
                    for cast in (type_._cast_as, type_._cast_to):
                        status, value = cast(boxed)
                        self.assertEqual(status, 1)
                        self.assertIs(value, member)
                    del boxed
        # the same value of another enumeration is another managed type
        render = orbyte.render
        status, value = render.StencilAction._cast_as(render.CompareFunction.LESS._as_uni_enum())
        self.assertEqual((status, value), (0, None))
        self.assertFalse(render.BlendFactor._is_assignable(render.StencilAction.ZERO._as_uni_enum()))
        gc.collect()

    def test_a_value_passes_as_its_low_byte_or_its_low_32_bits(self):
        # Every enumeration, through `_as_uni_enum` (which passes the member's value to the
        # managed side) and `_cast_as` back: the value beyond the underlying type, made
        # directly as an instance of the enumeration, arrives as the member of its low
        # byte (byte-based) or low 32 bits (others); only what the integer read refuses
        # fails: a negative value of a byte-based enumeration, a value beyond 64 bits.
        byte_based = {resolve(".".join(filter(None, [decl.submodule, decl.qualified_name.replace("+", ".")])))
                      for decl in support.api_declarations() if decl.kind == "enum" and decl.byte_based}
        # the model and the table agree on the enumerations the table lists
        tabled = {type_: kind for type_, _, _, kind, _ in rows()}
        self.assertEqual({type_ for type_, kind in tabled.items() if kind == BYTE_FLAG}, byte_based & set(tabled))
        for path, type_ in every_enumeration():
            member = list(type_)[-1]
            width = 8 if type_ in byte_based else 32
            for value in (member.value + 2 ** width, member.value + 2 ** 40, member.value - 2 ** 32,
                          member.value + 2 ** 64):
                with self.subTest(path, value=value):
                    made = int.__new__(type_, value)
                    if (value < 0 and width == 8) or value >= 2 ** 64:
                        with self.assertRaises(OverflowError):
                            made._as_uni_enum()
                        continue
                    self.assertEqual(value % 2 ** width, member.value)
                    boxed = made._as_uni_enum()
                    status, back = type_._cast_as(boxed)
                    self.assertEqual(status, 1)
                    self.assertIs(back, member)
                    del boxed, back
        # an IntFlag pseudo-member beyond the byte, as the enum machinery makes it
        flags = orbyte.PropertyFlags
        status, back = flags._cast_as((flags(256) | flags.ANIMATABLE)._as_uni_enum())
        self.assertEqual((status, back), (1, flags.ANIMATABLE))
        self.assertEqual(type_name(flags(0x1FF).get_type()), "Zorvik.Orbyte.PropertyFlags")
        # and through the converter: a flag property of the int32 kind
        weighted = orbyte.animation.WeightedMode
        frame = orbyte.animation.KeyFrame(None, 0.0)
        for value, arrives in ((2 ** 32 + 3, 3), (2 ** 31, -2 ** 31), (-2 ** 32 + 2, 2)):
            with self.subTest("KeyFrame.tangent_weight_mode", value=value):
                frame.tangent_weight_mode = int.__new__(weighted, value)
                # what the flag makes of a negative value differs between interpreters
                self.assertEqual(int(frame.tangent_weight_mode) % 2 ** 32, arrives % 2 ** 32)
        with self.assertRaises(OverflowError):
            frame.tangent_weight_mode = int.__new__(weighted, 2 ** 64)
        self.assertEqual(int(frame.tangent_weight_mode), 2)  # nothing was passed
        del frame
        gc.collect()

    def test_members_pickle_back_to_themselves(self):
        for type_, path, _, _, expected in rows():
            for name in {expected[0][0], expected[-1][0]}:
                member = type_[name]
                for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
                    with self.subTest(path, member=name, protocol=protocol):
                        self.assertIs(pickle.loads(pickle.dumps(member, protocol)), member)
            self.assertIs(pickle.loads(pickle.dumps(type_)), type_)


class IrregularMembers(support.HandleAccounting):
    def test_cull_face_mode_has_no_zero_member(self):
        cull = orbyte.render.CullFaceMode
        self.assertEqual(min(m.value for m in cull), 1)
        with self.assertRaises(ValueError):
            cull(0)

    def test_the_two_zero_members_differ(self):
        render = orbyte.render
        self.assertEqual((render.StencilAction.KEEP, render.StencilAction.ZERO, render.BlendFactor.ZERO), (0, 1, 0))
        self.assertNotEqual(render.StencilAction.ZERO, render.BlendFactor.ZERO)
        self.assertIs(render.StencilAction(1), render.StencilAction.ZERO)

    def test_pixel_format_has_44_members(self):
        pixel = orbyte.render.PixelFormat
        self.assertEqual(len(pixel.__members__), 44)
        self.assertEqual([m.value for m in pixel], list(range(44)))
        self.assertIs(pixel(43), pixel.B8)

    def test_flag_enumerations_combine_into_their_own_type(self):
        render = orbyte.render
        stages = render.ShaderStage.VERTEX_SHADER | render.ShaderStage.FRAGMENT_SHADER
        features = render.EntityRendererFeatures.FRAME_BEGIN | render.EntityRendererFeatures.FRAME_END
        for combined, type_ in ((stages, render.ShaderStage), (features, render.EntityRendererFeatures)):
            with self.subTest(type_.__name__):
                self.assertEqual((type(combined), combined), (type_, 3))
                self.assertEqual(type_name(combined.get_type()), "Zorvik.Orbyte.Render." + type_.__name__)
        self.assertNotIn(0, [m.value for m in render.ShaderStage.__members__.values()])
        # an IntEnum combines into a plain int
        operation = orbyte.entities.BooleanOperation
        self.assertIs(type(operation.ADD | operation.SUB), int)
        self.assertIs(operation(1), operation.SUB)

    def test_entity_renderer_features_pass_their_low_byte(self):
        render = orbyte.render
        features = render.EntityRendererFeatures
        # (value, the byte the managed constructor receives)
        for value, byte in ((3, 3), (255, 255), (256, 0), (257, 1), (0x1FF, 255), (2 ** 40 + 4, 4)):
            with self.subTest(value):
                made = render.EntityRenderer("k", features(value))
                self.assertEqual(str(made), "k (%d): " % byte)
                self.assertEqual(byte, value % 256)
                del made
        self.assertEqual(type_name(features(256).get_type()), "Zorvik.Orbyte.Render.EntityRendererFeatures")
        negative = int.__new__(features, -1)  # features(-1) is every flag on newer interpreters
        # both overloads fail: the converter's text (a negative value's OverflowError, or the
        # refusal of a plain int or bool), then the one-argument overload's
        for label, refused, text in (("-1", negative, "can't convert negative value to unsigned int"),
                                     ("1", 1, "can't build EntityRendererFeatures value from 'int'"),
                                     ("True", True, "can't build EntityRendererFeatures value from 'bool'")):
            with self.subTest(label):
                with self.assertRaises(TypeError) as caught:
                    render.EntityRenderer("k", refused)
                self.assertEqual(len(caught.exception.args[0]), 2)
                self.assertEqual(caught.exception.args[0][0], text)
        with self.assertRaises(OverflowError):
            negative.get_type()
        # the others pass their low 32 bits
        self.assertEqual(type_name(orbyte.render.ShaderStage(2 ** 31).get_type()), "Zorvik.Orbyte.Render.ShaderStage")
        del caught, negative

# Every enumeration of the package in the order the import makes them (path under zorvik.orbyte).
MADE_IN_ORDER = """
utilities.VertexFieldSemantic entities.LightType entities.CurveDimension entities.BooleanOperation
entities.ApertureMode deformers.BoneLinkMode animation.WeightedMode animation.StepMode animation.Interpolation
animation.ExtrapolationType PropertyFlags PoseType FileContentType CoordinateSystem Axis entities.MappingMode
entities.NurbsType entities.PatchDirectionType render.IndexDataType render.EntityRendererFeatures
render.DrawOperation render.CullFaceMode render.CubeFace render.CompareFunction render.BlendFactor
formats.PdfRenderMode formats.GltfEmbeddedImageFormat formats.DracoCompressionLevel formats.ColladaTransformStyle
entities.VertexElementType entities.TextureMapping entities.SplitMeshPolicy entities.SkeletonType
entities.RotationMode entities.ReferenceMode entities.ProjectionType formats.PdfLightingScheme render.PixelFormat
utilities.VertexFieldDataType render.PixelMapMode render.FrontFace shading.WrapMode shading.TextureFilter
utilities.BoundingBoxExtent utilities.ComposeOrder utilities.RotationOrder shading.AlphaSource render.TextureType
render.StencilAction render.ShaderStage render.RenderStage render.RenderQueueGroupId render.PresetShaders
render.PolygonMode
""".split()

# In a fresh interpreter: the enum machinery's two classes stand in for themselves, noting the
# classes made through them; the one named by sys.argv[1] is refused. What the import raised,
# what was made before it, and a retry with the machinery as it was.
REFUSED_CREATOR = r"""
import enum, json, sys
refused = sys.argv[1]
real = {"IntEnum": enum.IntEnum, "IntFlag": enum.IntFlag}
made = []
class Maker(type):
    def __call__(cls, name, members, **keywords):
        if name == refused:
            raise LookupError("refused " + name)
        made.append(real[cls.__name__](name, members, **keywords))
        return made[-1]
enum.IntEnum, enum.IntFlag = Maker("IntEnum", (), {}), Maker("IntFlag", (), {})
try:
    import zorvik.orbyte
    outcome = None
except ImportError as e:
    outcome = [str(e), type(e.__cause__).__name__, str(e.__cause__)]
enum.IntEnum, enum.IntFlag = real["IntEnum"], real["IntFlag"]
import zorvik.orbyte as o
def held(path):
    holder = o
    for part in path.split(".")[:-1]:
        holder = vars(holder)[part]
    return vars(holder).get(path.split(".")[-1])
paths = %r
retried = [held(path) for path in paths]
print(json.dumps({"outcome": outcome, "made": [m.__name__ for m in made],
                  "made again": all(t is not None and all(t is not m for m in made) for t in retried),
                  "retried": [t.__name__ for t in retried]}))
"""


class MadeAtImport(unittest.TestCase):
    def test_the_table_holds_every_enumeration(self):
        self.assertEqual(len(MADE_IN_ORDER), sum(count for _, count in PER_SUBMODULE))
        self.assertEqual(sorted(MADE_IN_ORDER), sorted(path for path, _ in every_enumeration()))

    def test_the_import_made_each_into_its_module_in_a_fresh_interpreter(self):
        code = ("import enum, json, sys, types\nimport zorvik.orbyte as o\n"
                "def held(path):\n    holder = o\n    for part in path.split('.')[:-1]:\n"
                "        holder = vars(holder)[part]\n    return holder, path.split('.')[-1]\n"
                "paths = %r\nfound = [held(p) for p in paths]\n"
                "space = {}\nexec('from zorvik.orbyte import *', space)\n"
                "print(json.dumps({'held': [isinstance(vars(m).get(n), enum.EnumMeta) for m, n in found],\n"
                "                  'listed': [n in dir(m) for m, n in found],\n"
                "                  'plain modules': sorted(set(type(m).__name__ for m, _ in found)),\n"
                "                  'star': [space['Axis'] is o.Axis, space['PropertyFlags'] is o.PropertyFlags,\n"
                "                           space['Scene'] is o.Scene]}))\n") % (MADE_IN_ORDER,)
        result = support.run_child_json(self, code)
        self.assertEqual(result["held"], [True] * len(MADE_IN_ORDER))
        self.assertEqual(result["listed"], [True] * len(MADE_IN_ORDER))
        self.assertEqual(result["plain modules"], ["module"])
        self.assertEqual(result["star"], [True, True, True])

    def test_a_refused_creator_fails_the_import_with_1013_after_those_before_it(self):
        shorts = [path.rpartition(".")[2] for path in MADE_IN_ORDER]
        for refused in ("VertexFieldSemantic", "PropertyFlags", "PolygonMode"):
            with self.subTest(refused):
                code = REFUSED_CREATOR.replace("sys.argv[1]", repr(refused)) % (MADE_IN_ORDER,)
                result = support.run_child_json(self, code)
                at = shorts.index(refused)
                self.assertEqual(result["outcome"], [
                    "Type initialization internal error (-1013) <zorvik.orbyte.%s>" % MADE_IN_ORDER[at],
                    "LookupError", "refused " + refused])
                self.assertEqual(result["made"], shorts[:at])
                # the retry makes every one anew, into its module
                self.assertTrue(result["made again"])
                self.assertEqual(result["retried"], shorts)

    def test_members_pickled_elsewhere_load_in_a_fresh_interpreter(self):
        code = ("import json, pickle, sys\nimport zorvik.orbyte as o\n"
                "loaded = [pickle.loads(bytes.fromhex(t)) for t in json.loads(sys.argv[1])]\n"
                "print(json.dumps([[type(m).__qualname__, m.name] for m in loaded] + \n"
                "                 [loaded[0] is o.Axis.Y_AXIS, loaded[1] is o.entities.LightType.SPOT]))\n")
        members = [orbyte.Axis.Y_AXIS, orbyte.entities.LightType.SPOT, orbyte.render.CullFaceMode.BACK]
        for protocol in range(2, pickle.HIGHEST_PROTOCOL + 1):
            with self.subTest(protocol=protocol):
                texts = [pickle.dumps(m, protocol).hex() for m in members]
                loaded = support.run_child_json(self, code.replace("sys.argv[1]", repr(json.dumps(texts))))
                self.assertEqual(loaded, [[type(m).__qualname__, m.name] for m in members] + [True, True])


if __name__ == "__main__":
    unittest.main()
