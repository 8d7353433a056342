"""Every type the api/ description declares (enumerations aside): registered under its
module, or its containing type, with its documented name and base, of its kind (a wrapper
of a managed class or interface, a value type, or an interface Python classes implement),
constructible exactly when it has a public constructor, answering `_type_of` with its
managed type; an instance is assignable and casts to the type and releases each managed
handle once, and its members reach the stand-in's model (which answers plain data and
refuses what it cannot do). A shim member the runtime refuses makes its type invalid, and
exactly the types depending on it.

One row per type: (path under zorvik.orbyte with "+" before a nested type's name, Python
base path or None for object, how an instance is made, the uses of members on it with what
each answers)."""
import ctypes
import gc
import os
import tempfile
import types
import unittest

import support

orbyte = None
probe = None
PY_TPFLAGS_HEAPTYPE = 1 << 9
PY_TYPE_FLAGS_BASETYPE = 1 << 10
NO_CONSTRUCTOR = "type has no available constructor"
# the managed namespace under Zorvik.Orbyte of each submodule
NAMESPACES = {"": "", "animation": "Animation.", "deformers": "Deformers.", "entities": "Entities.",
              "formats": "Formats.", "formats.gltf": "Formats.GLTF.", "profiles": "Profiles.", "render": "Render.",
              "shading": "Shading.", "utilities": "Utilities."}


def setUpModule():
    global orbyte, probe
    orbyte = support.joined()
    probe = support.Probe()


def attribute(path):
    """The object at a dotted path under zorvik.orbyte ("" for the module itself)."""
    found = orbyte
    for part in filter(None, path.replace("+", ".").split(".")):
        found = getattr(found, part)
    return found


def split(path):
    """(submodule path, name within it)."""
    module, _, name = path.rpartition(".")
    return module, name


def declared():
    """The api/ declarations of every type but the enumerations, by path."""
    return {(decl.submodule + "." if decl.submodule else "") + decl.qualified_name: decl
            for decl in support.api_declarations() if decl.kind != "enum"}


def type_name(managed_type):
    """The full name of a managed Type object, as the stand-in describes it."""
    import _orbyte_testing as hooks
    describe = probe.function("DescribeFixedHandle", ctypes.py_object, ctypes.c_void_p)
    text = describe(hooks.fixed_handle(managed_type))
    return text[len("Type:"):] if text.startswith("Type:") else text


def full_name(type_):
    return "%s.%s" % (type_.__module__, type_.__name__)


class New(object):
    """A type with public constructors; an instance is made with these arguments (an
    argument that is a function is called first)."""

    def __init__(self, *arguments):
        self.arguments = arguments

    def make(self, type_):
        return type_(*[a() if isinstance(a, types.FunctionType) else a for a in self.arguments])


class Stand(object):
    """A type without public constructor: an object of the stand-in's type at this path under
    Zorvik.Orbyte (the type itself or one deriving from or implementing it), wrapped as the type."""

    def __init__(self, managed_path):
        self.managed_path = managed_path

    def make(self, type_):
        return support.new_stand_in(probe, self.managed_path, type_)


class Made(object):
    """A type without public constructor whose instances some member makes."""

    def __init__(self, make):
        self.make = make


class Implemented(object):
    """An interface Python classes implement: an instance is one of a Python class."""

    @staticmethod
    def make(type_):
        return type("Implementation", (type_,), {})()


class NoInstance(object):
    """A type of static members only: nothing makes an instance."""


class Raises(object):
    """The use raises RuntimeError with this text, or, with `prefix`, one starting with it."""

    def __init__(self, text, prefix=False):
        self.text = text
        self.prefix = prefix


def refused(exception, text):
    return Raises("Proxy error(System.%s): %s" % (exception, text))


def fails(exception):
    return Raises("Proxy error(%s): " % exception, prefix=True)


def missing(name):
    return os.path.join(tempfile.gettempdir(), "orbyte-absent-folder", name)


def stand_in(path, type_):
    return support.new_stand_in(probe, path, type_)


def stored(name, value):
    def use(made):
        setattr(made, name, value)
        return getattr(made, name)
    return use


def round_trip(made, name, value):
    setattr(made, name, value)
    return getattr(made, name)


def replaced(made, name, value):
    """A property's value, then whether it reads back the value set: the same managed object."""
    before = getattr(made, name)
    return before, round_trip(made, name, value) == value


def cleared(element, payload=None):
    """The index list set (after the payload, which these elements read back through no
    member), then after `clear`, which empties both."""
    if payload is not None:
        element.set_data(payload)
    element.set_indices([1, 0])
    before = list(element.indices)
    element.clear()
    return before, list(element.indices)


def attached(made, holder):
    """What the type's from_address finds for None and for the holder, then whether it finds
    the instance once it is attached to the holder."""
    find = type(made).from_address
    before = find(None), find(holder)
    made.attach(holder)
    return before + (find(holder) == made,)


def extent(profile):
    found = profile.get_extent()
    return found.x, found.y


def mesh_counts(entity):
    mesh = entity.to_mesh()
    return len(mesh.control_points), mesh.polygon_count


def add_segment(composite):
    """The segment list after one segment is added: its wrapper type, then the segment."""
    composite.add_segment(orbyte.entities.Circle(1.0), True)
    segments = composite.segments
    segment = segments[0]
    return type(segments).__name__, type(segment).__name__, segment.same_direction, type(segment.curve).__name__


def add_technique(material):
    techniques = material.techniques
    techniques.append(orbyte.shading.ShaderTechnique())
    again = material.techniques
    return type(techniques).__name__, len(again), type(again[0]).__name__


def copied(source, target):
    source.set_data([4, 5])
    source.copy_to(target)
    return list(target.data)


LOAD_OPTIONS = ["Discreet3dsLoadOptions", "FbxLoadOptions", "GltfLoadOptions", "JtLoadOptions", "ObjLoadOptions",
                "PdfLoadOptions", "PlyLoadOptions", "RvmLoadOptions", "StlLoadOptions", "U3dLoadOptions",
                "XLoadOptions"]
SAVE_OPTIONS = ["Z3dwSaveOptions", "AmfSaveOptions", "ColladaSaveOptions", "Discreet3dsSaveOptions",
                "DracoSaveOptions", "FbxSaveOptions", "GltfSaveOptions", "Html5SaveOptions",
                "Microsoft3MFSaveOptions", "ObjSaveOptions", "PdfSaveOptions", "PlySaveOptions", "RvmSaveOptions",
                "StlSaveOptions", "U3dSaveOptions", "UsdSaveOptions"]


def formats_rows():
    o, f = orbyte, orbyte.formats
    s = f.gltf.StructuralMetadata
    ascii_, binary = o.FileContentType.ASCII, o.FileContentType.BINARY
    vector = o.utilities.Vector3(1.0, 2.0, 3.0)
    sm = "formats.gltf.StructuralMetadata"

    def colours():
        return s.EnumType("colours", [])

    rows = [
        ("FileFormat", None, Stand("FileFormat"), [
            (lambda x: x.can_export, False),
            (lambda x: str(type(x).detect("x.obj")), "WavefrontOBJ"),
            (lambda x: str(type(x).GLTF2), "GLTF2"),
            (lambda x: type(type(x).formats).__name__, "_IListWrapper_F77919C5")]),
        # a bare format type has no extension, the one of a field has its own
        ("FileFormatType", None, Stand("FileFormatType"), [
            (lambda x: str(type(x).COLLADA), "COLLADA"),
            (lambda x: (x.extension, type(x).WAVEFRONT_OBJ.extension), (None, ".obj"))]),
        ("formats.IOConfig", None, Stand("Formats.ObjLoadOptions"), [
            (lambda x: str(x.file_format), "WavefrontOBJ"),
            (lambda x: round_trip(x, "file_name", "a.obj"), "a.obj"),
            (lambda x: (round_trip(x, "encoding", "utf-8"), round_trip(x, "encoding", None)), ("utf-8", None))]),
        ("formats.LoadOptions", "formats.IOConfig", Stand("Formats.GltfLoadOptions"), []),
        ("formats.SaveOptions", "formats.IOConfig", Stand("Formats.AmfSaveOptions"), [
            (lambda x: round_trip(x, "export_textures", True), True)]),
        (sm, None, New(), [
            (lambda x: type(x.property_tables).__name__, "_ListWrapper_B1D1E244"),
            (lambda x: x.create_class("c").name, "c"),
            (lambda x: attached(x, o.Scene()), (None, None, True))]),
        (sm + "+ClassType", None, New("c", "C", "", []), [
            (lambda x: x.name, "c"),
            (lambda x: (x.add_property("p", o.Scene).name, [p.name for p in x.properties]), ("p", ["p"]))]),
        (sm + "+EnumType", None, New("e", None), [
            (lambda x: type(x.values).__name__, "_IListWrapper_289FE3BD"),
            (lambda x: (x.add_value("red", 1).value, [v.name for v in x.values]), (1, ["red"]))]),
        (sm + "+EnumValue", None, New("minus", -1), [(lambda x: (x.name, x.value), ("minus", -1))]),
        (sm + "+Property", None, New("n", "", "", colours, True, None), [
            (lambda x: x.enum_type.name, "colours"),
            (lambda x: round_trip(x, "count", 3), 3)]),
        (sm + "+PropertyTable", None, New("t", None), [
            (lambda x: x.name, "t"),
            (lambda x: x.get_value("x"), fails("System.Collections.Generic.KeyNotFoundException")),
            (lambda x: attached(x, o.entities.VertexElementUserData()), (None, None, True)),
            (lambda x: x.attach(None), fails("System.ArgumentNullException"))]),
        ("formats.PdfFormat", "FileFormat", Stand("Formats.PdfFormat"), [
            (lambda x: x.extract_scene(missing("a.pdf")), fails("System.IO.DirectoryNotFoundException"))]),
        ("formats.PlyFormat", "FileFormat", Stand("Formats.PlyFormat"), [
            (lambda x: x.decode(missing("a.ply")), fails("System.IO.DirectoryNotFoundException"))]),
        ("formats.DracoFormat", "FileFormat", Stand("Formats.DracoFormat"), [
            (lambda x: x.decode(b"\0"), fails("Zorvik.Orbyte.ImportException"))]),
        ("formats.RvmFormat", "FileFormat", Stand("Formats.RvmFormat"), [
            (lambda x: x.load_attributes(None, "a", "p"), fails("System.ArgumentNullException"))]),
        ("formats.Microsoft3MFFormat", "FileFormat", Stand("Formats.Microsoft3MFFormat"), [
            (lambda x: x.get_object_type(o.Node()), "model")]),
    ]
    def file_format():
        return o.FileFormat._cast_as(stand_in("FileFormat", o.FileFormat))[1]

    axes = o.AxisSystem(o.CoordinateSystem.LEFT_HANDED, o.Axis.Z_AXIS)
    makers = {"FbxLoadOptions": New(), "RvmLoadOptions": New(binary), "StlLoadOptions": New(ascii_),
              "XLoadOptions": New(ascii_), "FbxSaveOptions": New(None), "GltfSaveOptions": New(file_format),
              "PlySaveOptions": New(ascii_), "UsdSaveOptions": New(None)}
    uses = {
        "ObjLoadOptions": [(stored("scale", 2.5), 2.5)],
        "PdfLoadOptions": [(stored("password", b"pw"), bytearray(b"pw"))],
        "RvmLoadOptions": [(stored("attribute_prefix", "a:"), "a:")],
        "StlLoadOptions": [(stored("recalculate_normal", True), True)],
        # an optional bool takes None back
        "FbxSaveOptions": [(lambda x: (round_trip(x, "fold_repeated_curve_data", True),
                                       round_trip(x, "fold_repeated_curve_data", None)), (True, None))],
        "GltfSaveOptions": [(stored("fallback_normal", vector), vector)],
        "DracoSaveOptions": [(stored("compression_level", f.DracoCompressionLevel.OPTIMAL),
                              f.DracoCompressionLevel.OPTIMAL)],
        "Html5SaveOptions": [(stored("look_at", vector), vector)],
        "PdfSaveOptions": [(stored("lighting_scheme", f.PdfLightingScheme.CAD), f.PdfLightingScheme.CAD)],
        "PlySaveOptions": [(stored("flip_coordinate", True), True)],
        "ObjSaveOptions": [(lambda x: (round_trip(x, "axis_system", axes) == axes, round_trip(x, "axis_system", None)),
                            (True, None))],
        "Discreet3dsSaveOptions": [(stored("duplicated_name_counter_base", -7), -7)],
        "UsdSaveOptions": [(stored("primitive_to_mesh", True), True)],
    }
    for base, names in (("formats.LoadOptions", LOAD_OPTIONS), ("formats.SaveOptions", SAVE_OPTIONS)):
        for name in names:
            rows.append(("formats." + name, base, makers.get(name, New()), uses.get(name, [])))
    return rows


def mesh_rows():
    e, u = orbyte.entities, orbyte.utilities

    def made(name):
        return support.new_stand_in(probe, "Entities." + name, getattr(e, name))

    def kind(name):
        return [(lambda x: x.vertex_element_type, getattr(e.VertexElementType, name))]

    # the builders of the row add to this mesh
    built = e.Mesh()

    def triangle(builder):
        builder.begin()
        for index in (2, 0, 1):
            builder.add_vertex(index)
        builder.end()
        return [list(polygon) for polygon in built.polygons]

    return [
        ("entities.Geometry", "Entity", New("g"), [(lambda x: round_trip(x, "cast_shadows", True), True)]),
        ("entities.Mesh", "entities.Geometry", New(), [(lambda x: x.is_manifold(), True)]),
        ("entities.PointCloud", "entities.Geometry", New("p"), [
            (lambda x: round_trip(x, "dimension", u.Vector2(1.0, 2.0)), u.Vector2(1.0, 2.0))]),
        ("entities.TriMesh", "Entity", New("t", lambda: u.VertexDeclaration()), [(lambda x: x.vertices_count, 0)]),
        ("entities.PolygonBuilder", None, New(lambda: built), [(triangle, [[2, 0, 1]])]),
        ("entities.PolygonModifier", None, Stand("Entities.PolygonModifier"), [
            (lambda x: len(type(x).generate_normal(e.Mesh()).data), 0)]),
        ("entities.VertexElement", None, Stand("Entities.VertexElement"), [
            (lambda x: round_trip(x, "name", "uv0"), "uv0")]),
        ("entities.VertexElementVector4", "entities.VertexElement", Stand("Entities.VertexElementVector4"), [
            (lambda x: len(x.data), 0)]),
        ("entities.VertexElementDoublesTemplate", "entities.VertexElement",
         Stand("Entities.VertexElementDoublesTemplate"), [(lambda x: cleared(x, [0.5]), ([1, 0], []))]),
        ("entities.VertexElementIntsTemplate", "entities.VertexElement", Stand("Entities.VertexElementIntsTemplate"), [
            (lambda x: copied(x, made("VertexElementIntsTemplate")), [4, 5])]),
        ("entities.VertexElementBinormal", "entities.VertexElementVector4", New(), kind("BINORMAL")),
        ("entities.VertexElementEdgeCrease", "entities.VertexElementDoublesTemplate", New(), kind("EDGE_CREASE")),
        ("entities.VertexElementHole", "entities.VertexElement", New(), [(lambda x: cleared(x, [True]), ([1, 0], []))]),
        ("entities.VertexElementMaterial", "entities.VertexElement", New(), [(cleared, ([1, 0], []))]),
        ("entities.VertexElementNormal", "entities.VertexElementVector4", New(), kind("NORMAL")),
        ("entities.VertexElementPolygonGroup", "entities.VertexElementIntsTemplate", New(), kind("POLYGON_GROUP")),
        ("entities.VertexElementSmoothingGroup", "entities.VertexElementIntsTemplate", New(),
         kind("SMOOTHING_GROUP")),
        ("entities.VertexElementSpecular", "entities.VertexElementVector4", New(), kind("SPECULAR")),
        ("entities.VertexElementTangent", "entities.VertexElementVector4", New(), kind("TANGENT")),
        ("entities.VertexElementUV", "entities.VertexElementVector4", New(lambda: e.TextureMapping.DIFFUSE), kind("UV")),
        ("entities.VertexElementUserData", "entities.VertexElement", New(), [
            (lambda x: round_trip(x, "data", [1, "two"]), [1, "two"])]),
        ("entities.VertexElementVertexColor", "entities.VertexElementVector4", New(), kind("VERTEX_COLOR")),
        ("entities.VertexElementVertexCrease", "entities.VertexElementDoublesTemplate", New(), kind("VERTEX_CREASE")),
        ("entities.VertexElementVisibility", "entities.VertexElement", New(), [
            (lambda x: cleared(x, [False, True]), ([1, 0], []))]),
        ("entities.VertexElementWeight", "entities.VertexElementDoublesTemplate", New(), kind("WEIGHT")),
    ]


def parametric_rows():
    def circle():
        return orbyte.entities.Circle(1.0)

    def set_font_size(text, size):
        text.font_size = size
        return text.font_size

    return [
        ("entities.Primitive", "Entity", Stand("Entities.Box"), [(mesh_counts, (8, 6))]),
        ("entities.Box", "entities.Primitive", New(1.0, 2.0, 3.0), [(lambda x: x.height, 3.0)]),
        ("entities.Cylinder", "entities.Primitive", New(1.0, 2.0), [(lambda x: x.radius_bottom, 1.0)]),
        ("entities.Dish", "entities.Primitive", New(None, 1.0, 0.5, 8, 4), [
            (lambda x: (x.name, x.width_segments), (None, 8))]),
        ("entities.Plane", "entities.Primitive", New(), [(mesh_counts, (4, 1))]),
        # an apex
        ("entities.Pyramid", "entities.Primitive", New(1.0, 2.0, 3.0), [(lambda x: (x.top_area.x, x.height), (0.0, 3.0))]),
        ("entities.RectangularTorus", "entities.Primitive", New("r"), [(mesh_counts, (100, 96))]),
        ("entities.Sphere", "entities.Primitive", New(2.0, 32, 16), [(lambda x: x.height_segments, 16)]),
        ("entities.Torus", "entities.Primitive", New(1.0, 0.25, 3.0), [(lambda x: x.arc, 3.0)]),
        ("entities.Curve", "Entity", Stand("Entities.Circle"), [(lambda x: x.color.x, 0.0)]),
        ("entities.Circle", "entities.Curve", New(2.0), [(lambda x: x.radius, 2.0)]),
        ("entities.Ellipse", "entities.Curve", New(1.0, 2.0), [(lambda x: x.semi_axis2, 2.0)]),
        ("entities.Line", "entities.Curve", New("l"), [
            (lambda x: (type(x.segments).__name__, len(x.segments)), ("_IListWrapper_E2EB6BB6", 0))]),
        ("entities.NurbsCurve", "entities.Curve", New(), [
            (lambda x: x.evaluate_at(0.5),
             refused("InvalidOperationException", "a NURBS of degree 3 needs at least 4 control points, not 0"))]),
        ("entities.TransformedCurve", "entities.Curve", New(), [
            (lambda x: replaced(x, "basis_curve", circle()), (None, True))]),
        ("entities.TrimmedCurve", "entities.Curve", New(), [(lambda x: x.same_direction, False)]),
        ("entities.CompositeCurve", "entities.Curve", New(), [
            (add_segment, ("_ListWrapper_433D4525", "CompositeCurve+Segment", True, "Curve"))]),
        ("entities.CompositeCurve+Segment", None, New(), [(lambda x: (x.curve, x.same_direction), (None, False))]),
        ("entities.EndPoint", None, New(0.5), [(lambda x: (x.is_cartesian_point, x.as_value), (False, 0.5))]),
        ("entities.Frustum", "Entity", Stand("Entities.Camera"), [(lambda x: x.near_plane, 0.1)]),
        ("entities.Camera", "entities.Frustum", New("c"), [
            (lambda x: x.move_forward(1.0),
             refused("InvalidOperationException", "the camera hangs under no node, so it cannot move"))]),
        ("entities.Light", "entities.Frustum", New(), [(lambda x: x.cast_light, True)]),
        ("entities.Skeleton", "Entity", New("s"), [(lambda x: x.size, 0.0)]),
        ("entities.LinearExtrusion", "Entity", New(), [
            (lambda x: x.to_mesh(), refused("InvalidOperationException", "the solid has no shape"))]),
        ("entities.RevolvedAreaSolid", "Entity", New(), [
            (lambda x: replaced(x, "shape", orbyte.profiles.CircleShape(1.0)), (None, True))]),
        ("entities.SweptAreaSolid", "Entity", New(), [
            (lambda x: x.to_mesh(), refused("InvalidOperationException", "the swept solid has no directrix"))]),
        ("entities.HalfSpace", "Entity", New(), [(lambda x: x.normal.x, 0.0)]),
        ("entities.BooleanOperator", "Entity", New(), [
            (lambda x: x.to_mesh(), refused("InvalidOperationException", "the first operand is missing"))]),
        ("entities.BooleanOperand", None, Made(lambda type_: type_.of(orbyte.Node("n"))), [
            (lambda x: type(x.operand).__name__, "Z3DObject")]),
        ("entities.NurbsSurface", "entities.Geometry", New("n"), [(lambda x: (x.u.order, x.u.degree), (4, 3))]),
        ("entities.NurbsDirection", None, New(), [(lambda x: x.count, 0)]),
        ("entities.Patch", "entities.Geometry", New(), [(lambda x: x.v.closed, False)]),
        ("entities.PatchDirection", None, New(), [(lambda x: x.divisions, 0)]),
        ("entities.Shape", "entities.Geometry", New("s"), [(lambda x: len(x.indices), 0)]),
        ("profiles.Profile", "Entity", Stand("Profiles.Text"), []),
        ("profiles.ParameterizedProfile", "profiles.Profile", Stand("Profiles.CircleShape"), [(extent, (0.0, 0.0))]),
        ("profiles.ArbitraryProfile", "profiles.Profile", New(circle), [
            (lambda x: (type(x.curve).__name__, len(x.holes)), ("Curve", 0))]),
        ("profiles.CenterLineProfile", "profiles.Profile", New(None, 0.5), [
            (lambda x: (x.curve, x.thickness), (None, 0.5))]),
        ("profiles.MirroredProfile", "profiles.Profile", New(lambda: orbyte.profiles.CircleShape()), [
            (lambda x: type(x.base_profile).__name__, "Profile")]),
        # the size is single precision on the managed side
        ("profiles.Text", "profiles.Profile", New(), [(lambda x: set_font_size(x, 0.1), 0.10000000149011612)]),
        ("profiles.FontFile", "Z3DObject", Stand("Profiles.FontFile"), [
            (lambda x: type(x).parse(b"font"),
             refused("IO.InvalidDataException", "font line 1: expected the header 'outline-font 1'"))]),
        ("profiles.CircleShape", "profiles.ParameterizedProfile", New(2.0), [(extent, (4.0, 4.0))]),
        ("profiles.EllipseShape", "profiles.ParameterizedProfile", New(), [(lambda x: x.semi_axis1, 0.0)]),
        ("profiles.RectangleShape", "profiles.ParameterizedProfile", New(1.0, 2.0), [
            (lambda x: (x.x_dim, x.y_dim), (1.0, 2.0))]),
        ("profiles.HollowCircleShape", "profiles.CircleShape", New(), [(lambda x: x.wall_thickness, 0.0)]),
        ("profiles.HollowRectangleShape", "profiles.RectangleShape", New(), [(lambda x: x.inner_fillet_radius, 0.0)]),
        ("profiles.CShape", "profiles.ParameterizedProfile", New(), [(extent, (0.0, 0.0))]),
        ("profiles.HShape", "profiles.ParameterizedProfile", New(), [(lambda x: x.web_thickness, 0.0)]),
        ("profiles.LShape", "profiles.ParameterizedProfile", New(), [(lambda x: x.edge_radius, 0.0)]),
        ("profiles.TShape", "profiles.ParameterizedProfile", New(), [(lambda x: x.flange_edge_radius, 0.0)]),
        ("profiles.TrapeziumShape", "profiles.ParameterizedProfile", New(), [(lambda x: x.top_x_offset, 0.0)]),
        ("profiles.UShape", "profiles.ParameterizedProfile", New(), [(extent, (0.0, 0.0))]),
        ("profiles.ZShape", "profiles.ParameterizedProfile", New(), [(lambda x: x.depth, 0.0)]),
    ]


def render_rows():
    import io
    r = orbyte.render

    def stand(name):
        return Stand("Render." + name)

    def camera():
        return orbyte.entities.Camera("c")

    def factory():
        return r.Renderer.create_renderer().render_factory

    def rendered(renderer):
        """The renderer's target, then whether it is the window it rendered into last."""
        before = renderer.render_target
        window = renderer.render_factory.create_render_window(r.RenderParameters(True, 32, 24, 8), None)
        renderer.render(window)
        return before, renderer.render_target == window

    rgba = r.PixelFormat.R8G8B8A8
    return [
        # the renderer and what surrounds it, and the interfaces Python classes implement for it
        ("render.Renderer", None, Made(lambda type_: type_.create_renderer()), [
            (lambda x: (x.enable_shadows, type(x.render_stage).__name__, x.render_stage.name),
             (False, "RenderStage", "IDLE")),
            (rendered, (None, True))]),
        ("render.RenderFactory", None, stand("RenderFactory"), [
            (lambda x: x.create_texture_unit().type.name, "TEXTURE_2D"),
            (lambda x: str(x.create_index_buffer()), "IndexBuffer: "),
            (lambda x: type(x.create_render_window(r.RenderParameters(True, 32, 24, 8), None)).__name__,
             "IRenderWindow")]),
        ("render.RenderParameters", None, New(True, 32, 24, 8), [
            (lambda x: (x.double_buffering, x.color_bits, x.depth_bits, x.stencil_bits), (True, 32, 24, 8))]),
        ("render.WindowHandle", None, stand("WindowHandle"), []),
        ("render.RendererVariableManager", None, stand("RendererVariableManager"), [
            (lambda x: x.world_time >= 0.0, True)]),
        ("render.PostProcessing", "Z3DObject", stand("PostProcessing"), [
            (lambda x: replaced(x, "input", stand("TextureUnit").make(r.ITextureUnit)), (None, True))]),
        ("render.TextureCodec", None, New(), [
            (lambda x: type(x).encode(r.TextureData(1, 1, r.PixelFormat.R8), io.BytesIO(), "no-such-format"),
             refused("NotSupportedException", "no registered encoder writes the format 'no-such-format'"))]),
        ("render.ICommandList", None, Implemented, []),
        ("render.IRenderQueue", None, Implemented, []),
        ("render.ITextureCodec", None, Implemented, []),
        ("render.ITextureDecoder", None, Implemented, []),
        ("render.ITextureEncoder", None, Implemented, []),
        # the resources
        ("render.IBuffer", None, stand("Buffer"), [(lambda x: x.size, 0)]),
        # the size of a derived buffer goes through the shared getter to the IBuffer table
        ("render.IIndexBuffer", None, stand("IndexBuffer"), [
            (lambda x: (x.size, x.count, x.index_data_type.name), (0, 0, "INT16"))]),
        ("render.IVertexBuffer", None, Made(lambda type_: factory().create_vertex_buffer(declaration())), [
            (lambda x: [field.semantic for field in x.vertex_declaration],
             [orbyte.utilities.VertexFieldSemantic.POSITION])]),
        ("render.IPipeline", None, stand("Pipeline"), []),
        ("render.IDescriptorSet", None, stand("DescriptorSet"), [
            (lambda x: type(x.begin_update()).__name__, "DescriptorSetUpdater")]),
        ("render.DescriptorSetUpdater", None, stand("DescriptorSetUpdater"), [
            (lambda x: x.bind(None), refused("ArgumentNullException", "Value cannot be null. (Parameter 'buffer')"))]),
        ("render.PushConstant", None, New(), [(lambda x: str(x.write(1).write(0.5)), "int(1) float(0.5)")]),
        ("render.RenderResource", None, stand("RenderResource"), []),
        ("render.ShaderProgram", None, stand("ShaderProgram"), []),
        ("render.IRenderTarget", None, stand("RenderWindow"), [
            (lambda x: (type(x.viewports).__name__, len(x.viewports)), ("_IListWrapper_BAC1F9A7", 0))]),
        ("render.IRenderTexture", None, stand("RenderTexture"), [(lambda x: (x.depth_texture, len(x.targets)), (None, 0))]),
        ("render.IRenderWindow", None, stand("RenderWindow"), [
            (lambda x: (x.create_viewport(camera()).z_order, len(x.viewports)), (0, 1))]),
        ("render.Viewport", None, stand("Viewport"), [(lambda x: (x.enabled, x.z_order, x.depth_clear), (True, 0, 1.0))]),
        ("render.ITextureUnit", None, stand("TextureUnit"), [(lambda x: x.type.name, "TEXTURE_2D")]),
        ("render.ITexture1D", None, stand("Texture1D"), [(lambda x: x.type.name, "TEXTURE_1D")]),
        ("render.ITexture2D", None, stand("Texture2D"), [
            (lambda x: (x.to_bitmap().width, x.to_bitmap().pixel_format.name), (0, "R8G8B8A8"))]),
        ("render.ITextureCubemap", None, stand("TextureCubemap"), [(lambda x: x.type.name, "CUBE_MAP")]),
        # the one unsigned property of the render state: all bits set read back positive
        ("render.RenderState", None, New(), [(lambda x: x.stencil_mask, 4294967295)]),
        ("render.StencilState", None, stand("StencilState"), [(lambda x: x.compare.name, "ALWAYS")]),
        ("render.ShaderSource", None, stand("GLSLSource"), []),
        ("render.GLSLSource", "render.ShaderSource", New(), [
            (lambda x: x.define_include("", "void f();"),
             refused("ArgumentException", "an include needs a file name (Parameter 'file_name')"))]),
        ("render.SPIRVSource", "render.ShaderSource", New(), [(lambda x: x.maximum_descriptor_sets, 0)]),
        ("render.ShaderSet", None, New(), [
            (lambda x: replaced(x, "lambert", stand("ShaderProgram").make(r.ShaderProgram)), (None, True))]),
        ("render.ShaderVariable", None, New("v"), [(lambda x: x.name, "v")]),
        ("render.EntityRenderer", None, New("key"), [
            (lambda x: (x.reset_scene_cache(), str(x)), (None, "key (0): reset_scene_cache"))]),
        ("render.EntityRendererKey", None, New("k"), []),
        ("render.InitializationException", None, New(), []),
        ("render.DriverException", None, New(4294967295, "lost"), [(lambda x: x.error_code, 4294967295)]),
        ("render.ShaderException", None, New("bad"), []),
        # the texture data and its pixel mapping
        ("render.TextureData", "Z3DObject", New(2, 3, rgba), [
            (lambda x: (x.width, x.height, x.stride, x.pixel_format), (2, 3, 8, rgba))]),
        ("render.PixelMapping", None, stand("PixelMapping"), [(lambda x: (x.width, x.data), (0, bytearray()))]),
    ]


def shading_rows():
    s = orbyte.shading
    return [
        ("shading.Material", "Z3DObject", Stand("Shading.PhongMaterial"), [(textured, (None, True))]),
        ("shading.TextureSlot", None, Made(lambda type_: next(iter(textured_material()))), [
            (lambda x: (x.slot_name, x.texture.name), ("Bump", "t"))]),
        ("shading.ShaderTechnique", None, New(), [
            (lambda x: x.add_binding("a", None),
             refused("ArgumentNullException", "Value cannot be null. (Parameter 'shader_parameter')"))]),
        ("shading.TextureBase", "Z3DObject", New("t"), [
            (lambda x: (x.set_scale(2.0, 3.0), x.uv_scale.x, x.uv_scale.y), (None, 2.0, 3.0))]),
        ("shading.Texture", "shading.TextureBase", New("t"), [(stored("file_name", "wood.png"), "wood.png")]),
        ("shading.ShaderMaterial", "shading.Material", New("m"), [
            (add_technique, ("_IListWrapper_27C48861", 1, "ShaderTechnique"))]),
        ("shading.PbrMaterial", "shading.Material", New(), [
            (lambda x: type(x).from_material(s.PhongMaterial("p")).name, "p")]),
        ("shading.LambertMaterial", "shading.Material", New("m"), [(stored("transparency", 0.5), 0.5)]),
        ("shading.PbrSpecularMaterial", "shading.Material", New(), [
            (lambda x: x.MAP_SPECULAR_GLOSSINESS, "SpecularGlossiness")]),
        ("shading.PhongMaterial", "shading.LambertMaterial", New("m"), [(stored("shininess", 2.0), 2.0)]),
        ("ImageRenderOptions", "Z3DObject", New(), [(stored("enable_shadows", True), True)]),
    ]


def declaration():
    """A vertex declaration of one field."""
    u = orbyte.utilities
    made = u.VertexDeclaration()
    made.add_field(u.VertexFieldDataType.F_VECTOR2, u.VertexFieldSemantic.POSITION, 0, None)
    return made


def a_holder():
    """An object holding one property, p = 1."""
    holder = orbyte.CustomObject("c")
    holder.set_property("p", 1)
    return holder


def a_property():
    return a_holder().find_property("p")


def textured_material():
    """A material with one texture, "t" in the slot "Bump": the one slot it iterates."""
    material = orbyte.shading.PhongMaterial("p")
    material.set_texture("Bump", orbyte.shading.Texture("t"))
    return material


def textured(material):
    """The material's texture of a slot, then whether it is the texture set there."""
    before = material.get_texture("Bump")
    texture = orbyte.shading.Texture("t")
    material.set_texture("Bump", texture)
    return before, material.get_texture("Bump") == texture


def placed(made):
    """The scene object's scene, then whether it is the scene whose tree took it."""
    before = made.scene
    scene = orbyte.Scene()
    scene.root_node.add_child_node(orbyte.Node._cast_as(made)[1])
    return before, made.scene == scene


def a_channel():
    point = orbyte.animation.BindPoint(orbyte.Scene(), a_property())
    point.add_channel("x", 1.0)
    return point.get_channel("x")


# one member of each; what these types compute is tested by value in their own areas (the
# object model, the scene graph, animation, transforms, mathematical values and utilities)
def model_rows():
    import math
    o, a, d, u = orbyte, orbyte.animation, orbyte.deformers, orbyte.utilities
    return [
        ("Z3DObject", None, New("z"), [(lambda x: x.name, "z")]),
        ("SceneObject", "Z3DObject", Stand("Node"), [(placed, (None, True))]),
        ("CustomObject", "Z3DObject", New("c"), []),
        ("Property", None, Made(lambda type_: a_property()), [(lambda x: (x.name, x.value), ("p", 1))]),
        ("PropertyCollection", None, Made(lambda type_: a_holder().properties), [
            (lambda x: (x.find_property("absent"), x.find_property("p").value), (None, 1))]),
        ("INamedObject", None, Implemented, []),
        ("Scene", "SceneObject", New(), [(lambda x: type(x.root_node).__name__, "Node")]),
        ("Node", "SceneObject", New("n"), [(lambda x: (x.name, len(x.child_nodes)), ("n", 0))]),
        ("Entity", "SceneObject", Stand("Entities.Box"), [(lambda x: len(x.parent_nodes), 0)]),
        ("Group", "Z3DObject", New("g"), [(lambda x: (x.parent, len(x.nodes)), (None, 0))]),
        ("ImportException", None, New("m"), []),
        ("ExportException", None, New("m"), []),
        ("AssetInfo", "Z3DObject", New("a"), [(stored("copyright", "(c)"), "(c)")]),
        ("AxisSystem", None, New(o.CoordinateSystem.RIGHT_HANDED, o.Axis.Y_AXIS), [
            (lambda x: x.coordinate_system, o.CoordinateSystem.RIGHT_HANDED)]),
        ("Transform", "Z3DObject", Made(lambda type_: o.Node("n").transform), [
            (lambda x: x.set_geometric_translation(1.0, 2.0, 3.0).geometric_translation, u.Vector3(1.0, 2.0, 3.0))]),
        ("GlobalTransform", None, Made(lambda type_: o.Node("n").global_transform), [
            (lambda x: x.translation, u.Vector3(0.0, 0.0, 0.0))]),
        ("Pose", "Z3DObject", New("p"), [(lambda x: len(x.bone_poses), 0)]),
        ("BonePose", None, New(), [(stored("is_local", True), True)]),
        ("animation.KeyframeSequence", "Z3DObject", New("k"), [(lambda x: (x.add(0.5, 2.0), len(x.key_frames)), (None, 1))]),
        ("animation.KeyFrame", None, New(lambda: a.KeyframeSequence("k"), 0.5), [(lambda x: x.time, 0.5)]),
        ("animation.Extrapolation", None, Made(lambda type_: a.KeyframeSequence("k").post_behavior), [
            (stored("repeat_count", 3), 3)]),
        ("animation.AnimationClip", "SceneObject", New("c"), [(stored("description", "walk"), "walk")]),
        ("animation.AnimationNode", "Z3DObject", New("n"), [(lambda x: len(x.bind_points), 0)]),
        ("animation.BindPoint", "Z3DObject", New(lambda: o.Scene(), a_property), [
            (lambda x: (x.add_channel("x", 1.0), x.channels_count), (True, 1))]),
        ("animation.AnimationChannel", "animation.KeyframeSequence", Made(lambda type_: a_channel()), [
            (lambda x: x.default_value, 1.0)]),
        ("deformers.Deformer", "Z3DObject", Stand("Deformers.SkinDeformer"), [(lambda x: x.owner, None)]),
        ("deformers.SkinDeformer", "deformers.Deformer", New("s"), [(lambda x: len(x.bones), 0)]),
        ("deformers.MorphTargetDeformer", "deformers.Deformer", New("m"), [(lambda x: len(x.channels), 0)]),
        ("deformers.MorphTargetChannel", "Z3DObject", New("c"), [(stored("channel_weight", 0.5), 0.5)]),
        ("deformers.Bone", "Z3DObject", New("b"), [(lambda x: x.weight_count, 0)]),
        ("entities.IIndexedVertexElement", None, Implemented, []),
        ("entities.IMeshConvertible", None, Implemented, []),
        ("entities.IOrientable", None, Implemented, []),
        ("utilities.Vector2", None, New(1.0, 2.0), [(lambda x: (x.x, x.y), (1.0, 2.0))]),
        ("utilities.Vector3", None, New(1.0, 2.0, 3.0), [(lambda x: (x.x, x.y, x.z), (1.0, 2.0, 3.0))]),
        ("utilities.Vector4", None, New(1.0, 2.0, 3.0), [(lambda x: (x.x, x.y, x.z, x.w), (1.0, 2.0, 3.0, 1.0))]),
        ("utilities.FVector2", None, New(1.0, 2.0), [(lambda x: (x.x, x.y), (1.0, 2.0))]),
        ("utilities.FVector3", None, New(), [(lambda x: (x.x, x.y, x.z), (0.0, 0.0, 0.0))]),
        ("utilities.FVector4", None, New(1.0, 2.0, 3.0, 4.0), [(lambda x: (x.x, x.y, x.z, x.w), (1.0, 2.0, 3.0, 4.0))]),
        ("utilities.Rect", None, New(1, 2, 3, 4), [(lambda x: (x.x, x.y, x.width, x.height), (1, 2, 3, 4))]),
        ("utilities.RelativeRectangle", None, New(1, 2, 3, 4), [
            (lambda x: (x.offset_x, x.offset_y, x.offset_width, x.offset_height), (1, 2, 3, 4))]),
        # made without arguments, the matrices and the quaternion are the identity
        ("utilities.Matrix4", None, New(), [(lambda x: (x.m00, x.m01), (1.0, 0.0))]),
        ("utilities.FMatrix4", None, New(), [(lambda x: (x.m00, x.m01), (1.0, 0.0))]),
        ("utilities.Quaternion", None, New(), [(lambda x: (x.w, x.x, x.y, x.z), (1.0, 0.0, 0.0, 0.0))]),
        ("utilities.TransformBuilder", None, New(u.ComposeOrder.APPEND), [
            (lambda x: x.compose_order, u.ComposeOrder.APPEND)]),
        ("utilities.MathUtils", None, NoInstance, [(lambda x: u.MathUtils.to_degree(math.pi), 180.0)]),
        ("utilities.BoundingBox", None, New(), [(lambda x: x.extent, u.BoundingBoxExtent.NULL)]),
        ("utilities.BoundingBox2D", None, New(), [(lambda x: x.extent, u.BoundingBoxExtent.NULL)]),
        ("utilities.VertexDeclaration", None, New(), [(lambda x: (x.count, x.sealed), (0, False))]),
        ("utilities.VertexField", None, Made(lambda type_: list(declaration())[0]), [
            (lambda x: (x.semantic, x.offset), (u.VertexFieldSemantic.POSITION, 0))]),
        ("utilities.SemanticAttribute", None, New(u.VertexFieldSemantic.POSITION), [
            (lambda x: (x.semantic, x.alias), (u.VertexFieldSemantic.POSITION, None))]),
        ("utilities.Vertex", None, Made(lambda type_: o.entities.TriMesh("t", declaration()).begin_vertex()), [
            (lambda x: x.compare_to(x), 0)]),
        ("utilities.Watermark", None, NoInstance, [
            (lambda x: (u.Watermark.decode_watermark(o.entities.Mesh()),
                        u.Watermark.decode_watermark(u.Watermark.encode_watermark(o.entities.Mesh(), "mark"))),
             (None, "mark"))]),
        ("utilities.ParseException", None, New("m"), []),
        ("utilities.IOExtension", None, NoInstance, []),
        ("utilities.FileSystem", None, Made(lambda type_: type_.create_dummy_file_system()), [
            # the dummy file system reads every file empty
            (lambda x: x.read_file("absent", None).read(), b"")]),
    ]


def rows():
    """Every row, made anew: the makers and the expected values are objects of the module."""
    return (model_rows() + formats_rows() + mesh_rows() + parametric_rows() + render_rows() + shading_rows())


def row_of(path):
    for row in rows():
        if row[0] == path:
            return row
    raise KeyError(path)


def make(path):
    """An instance of the type at the path, made as its row says."""
    return row_of(path)[2].make(attribute(path))


# the types that have members of their own but no use in their row
WITHOUT_USES = set(
    # the managed side calls the members of the interfaces Python classes implement
    # (test_object_model.py, test_entity_interfaces.py, test_types_render_pipeline.py)
    ["INamedObject", "entities.IIndexedVertexElement", "entities.IMeshConvertible", "entities.IOrientable",
     "render.ICommandList", "render.IRenderQueue", "render.ITextureCodec", "render.ITextureDecoder",
     "render.ITextureEncoder",
     # its one member, the renderer key, is tested with the key's type (test_types_render_resources.py)
     "profiles.Profile"]
    # each options class names its settings only; one setting of several classes is used
    + ["formats." + name for name in ["Discreet3dsLoadOptions", "FbxLoadOptions", "GltfLoadOptions",
                                      "JtLoadOptions", "PlyLoadOptions", "U3dLoadOptions", "XLoadOptions",
                                      "Z3dwSaveOptions", "AmfSaveOptions", "ColladaSaveOptions",
                                      "Microsoft3MFSaveOptions", "RvmSaveOptions", "StlSaveOptions",
                                      "U3dSaveOptions"]])


class DeclaredTypes(support.HandleAccounting):
    DECLARED = None

    @classmethod
    def setUpClass(cls):
        cls.DECLARED = declared()

    def test_every_declared_type_has_one_row(self):
        paths = [row[0] for row in rows()]
        self.assertEqual(len(paths), len(set(paths)))
        self.assertEqual(sorted(paths), sorted(self.DECLARED))

    def test_identity_kind_and_construction(self):
        for path, base, maker, _ in rows():
            with self.subTest(path):
                decl = self.DECLARED[path]
                type_ = attribute(path)
                module_path, name = split(path)
                module = attribute(module_path)
                self.assertEqual(module.__name__, "zorvik.orbyte" + ("." + module_path if module_path else ""))
                self.assertEqual(full_name(type_), "zorvik.orbyte." + path)
                # a nested type is an attribute of its container only
                if "+" in name:
                    container, nested = name.split("+")
                    self.assertIs(vars(getattr(module, container))[nested], type_)
                    self.assertNotIn(nested, vars(module))
                else:
                    self.assertIs(vars(module)[name], type_)
                self.assertIs(type_.__base__, object if base is None else attribute(base))
                if decl.kind == "pyinterface":
                    self.check_implementable(type_)
                    continue
                # a static type: the host marker of its kind, not subclassable
                self.assertIs(type_.__dict__["_zorvik_clr_host"], Ellipsis if decl.kind == "struct" else None)
                self.assertFalse(type_.__flags__ & PY_TYPE_FLAGS_BASETYPE)
                with self.assertRaises(TypeError):
                    type("Derived", (type_,), {})
                self.assertEqual("__enter__" in vars(type_), decl.disposable)
                self.assertEqual("_zrvsc2p_gettpextrabind" in vars(type_), decl.kind in ("interface", "struct"))
                self.assertEqual(isinstance(maker, New), bool(decl.ctors))
                if isinstance(maker, New):
                    self.assertIs(type(maker.make(type_)), type_)
                else:
                    with self.assertRaises(TypeError) as caught:
                        type_()
                    self.assertEqual(str(caught.exception), NO_CONSTRUCTOR)

    def check_implementable(self, type_):
        full = full_name(type_)
        self.assertEqual(type_.__bases__, (object,))
        self.assertTrue(type_.__flags__ & PY_TPFLAGS_HEAPTYPE)
        self.assertTrue(type_.__flags__ & PY_TYPE_FLAGS_BASETYPE)
        with self.assertRaises(TypeError) as caught:
            type_()
        self.assertEqual(str(caught.exception),
                         "Can't directly instantiate the '%s' abstract class. '%s' must be subclassed." % (full, full))
        self.assertIsInstance(Implemented.make(type_), type_)
        self.assertFalse(type_._is_assignable(5))

    def test_type_of_names_the_managed_type(self):
        for path, _, _, _ in rows():
            with self.subTest(path):
                module_path, name = split(path)
                self.assertEqual(type_name(attribute(path)._type_of()), "Zorvik.Orbyte." + NAMESPACES[module_path] + name)

    def test_an_instance_casts_and_releases_its_handle_once(self):
        # The collections below walk only what this test makes, not whatever the modules run
        # before it in the process left alive (half a minute of walking after the whole suite):
        # that is frozen out of them once its garbage is collected (3.7 and later; 3.6 walks it).
        if hasattr(gc, "freeze"):
            gc.collect()
            gc.freeze()
            self.addCleanup(gc.unfreeze)
        for path, _, maker, _ in rows():
            if maker is Implemented or maker is NoInstance:
                continue
            with self.subTest(path):
                type_ = attribute(path)
                gc.collect()
                before = probe.live_handles()
                made = maker.make(type_)
                gc.collect()
                live = probe.live_handles()
                self.assertIs(type(made), type_)
                self.assertTrue(type_._is_assignable(made))
                other = orbyte.CustomObject("c")
                if isinstance(other, type_):
                    other = orbyte.utilities.VertexDeclaration()
                self.assertFalse(type_._is_assignable(other))
                del other
                status, cast = type_._cast_as(made)
                self.assertEqual((status, type(cast)), (1, type_))
                self.assertEqual(cast, made)  # the same managed object
                self.assertEqual(probe.live_handles(), live + 1)
                if "__enter__" in vars(type_):
                    with made as entered:
                        self.assertIs(entered, made)
                    del entered
                del cast
                gc.collect()
                self.assertEqual(probe.live_handles(), live)
                del made
                gc.collect()
                self.assertEqual(probe.live_handles(), before)

    def test_members_reach_the_stand_in(self):
        for path, _, maker, uses in rows():
            for number, (use, expected) in enumerate(uses):
                # (the expected value stays out of the subtest: 3.6 keeps its parameters alive)
                with self.subTest(path, use=number):
                    made = None if maker is NoInstance else maker.make(attribute(path))
                    if isinstance(expected, Raises):
                        with self.assertRaises(RuntimeError) as caught:
                            use(made)
                        if expected.prefix:
                            self.assertTrue(str(caught.exception).startswith(expected.text), str(caught.exception))
                        else:
                            self.assertEqual(str(caught.exception), expected.text)
                        del caught
                    else:
                        self.assertEqual(use(made), expected)
                    del made

    def test_every_type_with_members_of_its_own_has_a_use(self):
        without = set()
        for path, _, _, uses in rows():
            decl = self.DECLARED[path]
            if not uses and (decl.methods or decl.properties or decl.fields or decl.indexer):
                without.add(path)
        self.assertEqual(without, WITHOUT_USES)

    def test_names_that_two_modules_share(self):
        g = orbyte.formats.gltf
        # the glTF Property is not the root one, and FileFormat is the root's only
        self.assertIsNot(g.StructuralMetadata.Property, orbyte.Property)
        self.assertNotIn("FileFormat", vars(orbyte.formats))
        # an object of a derived stand-in type is assignable to its bases
        shape = support.new_stand_in(probe, "Entities.Shape", orbyte.entities.Shape)
        self.assertTrue(orbyte.entities.Geometry._is_assignable(shape))
        self.assertTrue(orbyte.Entity._is_assignable(shape))
        del shape



REFUSED = ("While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Orbyte)' type, an error occurred"
           " - Method '%s' not found (error=%d)")
REFERENCED = "one or more refereced type is not initialized"
# How a child reaches a type, a static field of it or a constructor: (path, how, arguments) as
# support.refusal_outcomes takes them; each reach starts the types it needs, bases first.
REACHES = [
    ("FileFormat", "_type_of", []), ("FileFormat.GLTF2", "read", []), ("formats.DracoFormat", "_type_of", []),
    ("formats.PlyFormat", "_is_assignable", [None]), ("FileFormatType", "_type_of", []),
    ("formats.IOConfig", "_type_of", []), ("formats.LoadOptions", "_type_of", []),
    ("formats.ObjLoadOptions", "new", []), ("formats.SaveOptions", "_type_of", []),
    ("formats.AmfSaveOptions", "new", []), ("formats.gltf.StructuralMetadata", "new", []),
    ("entities.Geometry", "new", ["g"]), ("entities.Mesh", "new", []),
    ("entities.PointCloud", "_is_assignable", [None]),
    ("entities.Shape", "_type_of", []), ("entities.VertexElement", "_type_of", []),
    ("entities.VertexElementVector4", "_type_of", []), ("entities.VertexElementNormal", "new", []),
    ("entities.VertexElementHole", "new", []), ("entities.TriMesh", "_type_of", []),
    ("utilities.Vertex", "_type_of", []),
    ("entities.Curve", "_type_of", []), ("entities.Circle", "new", []), ("profiles.Profile", "_type_of", []),
    ("profiles.ParameterizedProfile", "_type_of", []), ("profiles.CircleShape", "new", []),
    ("profiles.HollowCircleShape", "new", []), ("entities.Box", "new", []),
    ("render.IBuffer", "_type_of", []), ("render.IIndexBuffer", "_type_of", []),
    ("render.IVertexBuffer", "_type_of", []),
    ("render.IPipeline", "_type_of", []),
    ("shading.Material", "_type_of", []), ("shading.LambertMaterial", "new", []), ("shading.PhongMaterial", "new", []),
    ("shading.PbrMaterial", "new", []), ("shading.PbrSpecularMaterial", "new", []),
    ("shading.ShaderMaterial", "new", []),
    ("shading.TextureSlot", "_type_of", []), ("shading.ShaderTechnique", "new", []),
    ("shading.TextureBase", "new", ["t"]), ("shading.Texture", "new", []), ("render.TextureData", "new", []),
    ("animation.KeyframeSequence", "new", []), ("animation.AnimationChannel", "_type_of", []),
    ("animation.KeyFrame", "new", [None, 0.0]), ("deformers.Deformer", "_type_of", []),
    ("deformers.SkinDeformer", "new", []), ("deformers.MorphTargetDeformer", "_is_assignable", [None]),
    ("deformers.Bone", "new", []), ("deformers.MorphTargetChannel.DEFAULT_WEIGHT", "read", []),
    ("SceneObject", "_type_of", []), ("Scene", "new", []), ("Scene.VERSION", "read", []), ("Node", "new", []),
    ("Entity", "_type_of", []), ("animation.AnimationClip", "new", []), ("Group", "new", ["g"]),
]
SHIMS = "WrpNs_Zorvik.WrpNs_Orbyte."
MATERIALS = ["shading." + name for name in
             ("LambertMaterial", "PhongMaterial", "PbrMaterial", "PbrSpecularMaterial", "ShaderMaterial")]
# (shim, the member refused, what fails with the refusal's own message, what fails because a
# type it depends on failed: derived types, interfaces extending it, types iterating through
# a refused enumerable); every other reach works
REFUSALS = [
    (SHIMS + "WrpCs_FileForm_D008C472", "get_Version", ["FileFormat", "FileFormat.GLTF2"],
     ["formats.DracoFormat", "formats.PlyFormat"]),
    (SHIMS + "WrpNs_Formats.WrpCs_IOConfig_61C6A936", "set_Encoding", ["formats.IOConfig"],
     ["formats.LoadOptions", "formats.ObjLoadOptions", "formats.SaveOptions", "formats.AmfSaveOptions"]),
    (SHIMS + "WrpNs_Formats.WrpCs_LoadOpti_DB1688B5", "btp_CastTo", ["formats.LoadOptions"],
     ["formats.ObjLoadOptions"]),
    (SHIMS + "WrpNs_Entities.WrpCs_Geometry_97120DDE", "get_Visible", ["entities.Geometry"],
     ["entities.Mesh", "entities.PointCloud", "entities.Shape"]),
    (SHIMS + "WrpNs_Entities.WrpCs_VertexEl_2BF64E40", "call_000_SetIndices", ["entities.VertexElement"],
     ["entities.VertexElementVector4", "entities.VertexElementNormal", "entities.VertexElementHole"]),
    # the enumerables a mesh, a triangle mesh and a material iterate through are part of their records
    ("Zorvik.Tesmar.Generic.SiApiEnumerable_E2EB6BB6", "GetEnumerator", [], ["entities.Mesh"]),
    ("Zorvik.Tesmar.Generic.SiApiEnumerable_BA0E49D5", "GetEnumerator", [], ["entities.TriMesh"]),
    ("Zorvik.Tesmar.Generic.SiApiEnumerable_E9A6BE90", "GetEnumerator", [], ["shading.Material"] + MATERIALS),
    (SHIMS + "WrpNs_Entities.WrpCs_Curve_4AC62BA0", "get_Color", ["entities.Curve"], ["entities.Circle"]),
    (SHIMS + "WrpNs_Profiles.WrpCs_Profile_0EB68BA3", "call_000_GetEntityRendererKey", ["profiles.Profile"],
     ["profiles.ParameterizedProfile", "profiles.CircleShape", "profiles.HollowCircleShape"]),
    (SHIMS + "WrpNs_Profiles.WrpCs_Paramete_5DD361A7", "call_000_GetExtent", ["profiles.ParameterizedProfile"],
     ["profiles.CircleShape", "profiles.HollowCircleShape"]),
    (SHIMS + "WrpNs_Profiles.WrpCs_CircleSh_C098F214", "get_Radius", ["profiles.CircleShape"],
     ["profiles.HollowCircleShape"]),
    # interfaces extend the buffer interface without a Python base
    (SHIMS + "WrpNs_Render.WrpCs_IBuffer_E4AD2D12", "get_Size", ["render.IBuffer"],
     ["render.IIndexBuffer", "render.IVertexBuffer"]),
    (SHIMS + "WrpNs_Shading.WrpCs_Material_D6715F6C", "getsa_MapNormal", ["shading.Material"], MATERIALS),
    (SHIMS + "WrpNs_Shading.WrpCs_LambertM_7F067A80", "set_Transparency", ["shading.LambertMaterial"],
     ["shading.PhongMaterial"]),
    (SHIMS + "WrpNs_Shading.WrpCs_TextureB_A721223D", "call_000_SetRotation", ["shading.TextureBase"],
     ["shading.Texture"]),
    (SHIMS + "WrpNs_Animation.WrpCs_Keyframe_20470625", "call_000_Reset", ["animation.KeyframeSequence"],
     ["animation.AnimationChannel"]),
    (SHIMS + "WrpNs_Deformers.WrpCs_Deformer_2D9072DA", "get_Owner", ["deformers.Deformer"],
     ["deformers.SkinDeformer", "deformers.MorphTargetDeformer"]),
    # every entity is a scene object
    (SHIMS + "WrpCs_SceneObj_5664B608", "get_Scene", ["SceneObject"],
     ["Scene", "Scene.VERSION", "Node", "Entity", "animation.AnimationClip", "entities.Geometry", "entities.Mesh",
      "entities.PointCloud", "entities.Shape", "entities.TriMesh", "entities.Curve", "entities.Circle",
      "entities.Box", "profiles.Profile", "profiles.ParameterizedProfile", "profiles.CircleShape",
      "profiles.HollowCircleShape"]),
    # a static field's own getter fails the field alone
    (SHIMS + "WrpNs_Deformers.WrpCs_MorphTar_DFA621BC", "getsa_DefaultWeight",
     ["deformers.MorphTargetChannel.DEFAULT_WEIGHT"], []),
]


class RefusedMembers(unittest.TestCase):
    """A shim member the runtime refuses makes its type invalid, with the refusal's message,
    and every type depending on it, with that message as the cause; other types stay usable."""

    def test_a_refusal_reaches_exactly_the_types_depending_on_it(self):
        self.assertEqual(len({path for path, _, _ in REACHES}), len(REACHES))
        for shim, member, own, dependents in REFUSALS:
            with self.subTest(shim=shim, member=member):
                outcomes = support.refusal_outcomes(self, shim, member, 7, REACHES)
                message = REFUSED % (shim, member, 7)
                expected = {path: None for path, _, _ in REACHES}
                expected.update((path, [message, None]) for path in own)
                expected.update((path, [REFERENCED, message]) for path in dependents)
                self.assertEqual(outcomes, expected)


if __name__ == "__main__":
    unittest.main()
