namespace Zorvik.Orbyte.Entities
{
    /// <summary>The kind of light a light entity gives.</summary>
    public enum LightType
    {
        Point = 0,
        Directional = 1,
        Spot = 2,
        Area = 3,
        Volume = 4,
    }

    /// <summary>Whether a curve lies in a plane or in space.</summary>
    public enum CurveDimension
    {
        TwoDimensional = 0,
        ThreeDimensional = 1,
    }

    /// <summary>How a boolean combination joins two solids or meshes.</summary>
    public enum BooleanOperation
    {
        Add = 0,
        Sub = 1,
        Intersect = 2,
    }

    /// <summary>Which of a camera's apertures is kept when its aspect changes.</summary>
    public enum ApertureMode
    {
        HorizAndVert = 0,
        Horizontal = 1,
        Vertical = 2,
        FocalLength = 3,
    }

    /// <summary>What a vertex element's values are attached to.</summary>
    public enum MappingMode
    {
        ControlPoint = 0,
        PolygonVertex = 1,
        Polygon = 2,
        Edge = 3,
        AllSame = 4,
    }

    /// <summary>The closure of a NURBS direction.</summary>
    public enum NurbsType
    {
        Open = 0,
        Closed = 1,
        Periodic = 2,
    }

    /// <summary>The curve type of a patch direction.</summary>
    public enum PatchDirectionType
    {
        Bezier = 0,
        QuadraticBezier = 1,
        CardinalSpline = 2,
        BasisSpline = 3,
        Linear = 4,
    }

    /// <summary>The kind of data a vertex element holds.</summary>
    public enum VertexElementType
    {
        Binormal = 0,
        Normal = 1,
        Tangent = 2,
        Material = 3,
        PolygonGroup = 4,
        Uv = 5,
        VertexColor = 6,
        SmoothingGroup = 7,
        VertexCrease = 8,
        EdgeCrease = 9,
        UserData = 10,
        Visibility = 11,
        Specular = 12,
        Weight = 13,
        Hole = 14,
    }

    /// <summary>The material channel a texture coordinate set or texture serves.</summary>
    public enum TextureMapping
    {
        Ambient = 0,
        Emissive = 1,
        Diffuse = 2,
        Opacity = 3,
        Bump = 4,
        Normal = 5,
        Specular = 6,
        Glow = 7,
        Reflection = 8,
        Shadow = 9,
        Shininess = 10,
        Displacement = 11,
    }

    /// <summary>Whether the parts of a split mesh share or compact their data.</summary>
    public enum SplitMeshPolicy
    {
        CloneData = 0,
        CompactData = 1,
    }

    /// <summary>Whether a skeleton entity is a skeleton root or a bone.</summary>
    public enum SkeletonType
    {
        Skeleton = 0,
        Bone = 1,
    }

    /// <summary>Whether a camera or light keeps a target or a direction when it rotates.</summary>
    public enum RotationMode
    {
        FixedTarget = 0,
        FixedDirection = 1,
    }

    /// <summary>How a vertex element's data is indexed.</summary>
    public enum ReferenceMode
    {
        Direct = 0,
        Index = 1,
        IndexToDirect = 2,
    }

    /// <summary>The projection of a camera.</summary>
    public enum ProjectionType
    {
        Perspective = 0,
        Orthographic = 1,
    }
}
