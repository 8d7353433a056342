using System;

namespace Zorvik.Orbyte.Render
{
    /// <summary>The width of the indices of an index buffer.</summary>
    public enum IndexDataType
    {
        Int32 = 0,
        Int16 = 1,
    }

    /// <summary>The features an entity renderer is made with.</summary>
    [Flags]
    public enum EntityRendererFeatures : byte
    {
        Default = 0,
        FrameBegin = 1,
        FrameEnd = 2,
        Shadowmap = 4,
    }

    /// <summary>The primitive topology a pipeline draws.</summary>
    public enum DrawOperation
    {
        Points = 0,
        Lines = 1,
        LineStrip = 2,
        Triangles = 3,
        TriangleStrip = 4,
        TriangleFan = 5,
    }

    /// <summary>Which faces are culled.</summary>
    public enum CullFaceMode
    {
        Back = 1,
        Front = 2,
        Both = 3,
    }

    /// <summary>A face of a cube map.</summary>
    public enum CubeFace
    {
        PositiveX = 0,
        NegativeX = 1,
        PositiveY = 2,
        NegativeY = 3,
        PositiveZ = 4,
        NegativeZ = 5,
    }

    /// <summary>A depth or stencil comparison.</summary>
    public enum CompareFunction
    {
        Never = 0,
        Less = 1,
        Equal = 2,
        LEqual = 3,
        Greater = 4,
        NotEqual = 5,
        GEqual = 6,
        Always = 7,
    }

    /// <summary>A factor of the blend equation.</summary>
    public enum BlendFactor
    {
        Zero = 0,
        One = 1,
        SrcColor = 2,
        OneMinusSrcColor = 3,
        DstColor = 4,
        OneMinusDstColor = 5,
        SrcAlpha = 6,
        OneMinusSrcAlpha = 7,
        DstAlpha = 8,
        OneMinusDstAlpha = 9,
        ConstantColor = 10,
        OneMinusConstantColor = 11,
        ConstantAlpha = 12,
        OneMinusConstantAlpha = 13,
        SrcAlphaSaturate = 14,
    }

    /// <summary>The layout of a pixel in texture data.</summary>
    public enum PixelFormat
    {
        Unknown = 0,
        L8 = 1,
        L16 = 2,
        A8 = 3,
        A4L4 = 4,
        ByteLa = 5,
        R5G6B5 = 6,
        B5G6R5 = 7,
        R3G3B2 = 8,
        A4R4G4B4 = 9,
        A1R5G5B5 = 10,
        R8G8B8 = 11,
        B8G8R8 = 12,
        A8R8G8B8 = 13,
        A8B8G8R8 = 14,
        B8G8R8A8 = 15,
        R8G8B8A8 = 16,
        X8R8G8B8 = 17,
        X8B8G8R8 = 18,
        A2R10G10B10 = 19,
        A2B10G10R10 = 20,
        DXT1 = 21,
        DXT2 = 22,
        DXT3 = 23,
        DXT4 = 24,
        DXT5 = 25,
        Float16R = 26,
        Float16Rgb = 27,
        Float16Rgba = 28,
        Float32R = 29,
        Float32Rgb = 30,
        Float32Rgba = 31,
        Float16Gr = 32,
        Float32Gr = 33,
        Depth = 34,
        ShortRgba = 35,
        ShortGr = 36,
        ShortRgb = 37,
        R32Uint = 38,
        R32G32Uint = 39,
        R32G32B32A32Uint = 40,
        R8 = 41,
        G8 = 42,
        B8 = 43,
    }

    /// <summary>The access a pixel mapping grants.</summary>
    public enum PixelMapMode
    {
        ReadOnly = 0,
        ReadWrite = 1,
        WriteOnly = 2,
    }

    /// <summary>The winding of front faces.</summary>
    public enum FrontFace
    {
        Clockwise = 0,
        CounterClockwise = 1,
    }

    /// <summary>The dimensions of a texture unit.</summary>
    public enum TextureType
    {
        Texture1D = 0,
        Texture2D = 1,
        Texture3D = 2,
        CubeMap = 3,
        Array2D = 4,
    }

    /// <summary>What the stencil test does to the stencil value.</summary>
    public enum StencilAction
    {
        Keep = 0,
        Zero = 1,
        Replace = 2,
        Increment = 3,
        IncrementWrap = 4,
        Decrement = 5,
        DecrementWrap = 6,
        Invert = 7,
    }

    /// <summary>The shader stages a value is visible to.</summary>
    [Flags]
    public enum ShaderStage
    {
        VertexShader = 1,
        FragmentShader = 2,
        GeometryShader = 4,
        ComputeShader = 8,
    }

    /// <summary>The stage a renderer is in.</summary>
    public enum RenderStage
    {
        Idle = 0,
        ShadowMap = 1,
        Scene = 2,
        PostProcessing = 3,
    }

    /// <summary>The group of a render queue entry.</summary>
    public enum RenderQueueGroupId
    {
        Background = 0,
        Skies = 1,
        Geometries = 2,
        Main = 3,
        Opaque = 4,
        Overlay = 5,
    }

    /// <summary>Whether a renderer uses its default shaders or customised ones.</summary>
    public enum PresetShaders
    {
        Default = 0,
        Customized = 1,
    }

    /// <summary>How polygons are rasterised.</summary>
    public enum PolygonMode
    {
        Point = 0,
        Line = 1,
        Fill = 2,
    }
}
