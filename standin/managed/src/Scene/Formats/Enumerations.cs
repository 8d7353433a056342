namespace Zorvik.Orbyte.Formats
{
    /// <summary>How a PDF scene is rendered.</summary>
    public enum PdfRenderMode
    {
        Solid = 0,
        SolidWireframe = 1,
        Transparent = 2,
        TransparentWireframe = 3,
        BoundingBox = 4,
        TransparentBoundingBox = 5,
        TransparentBoundingBoxOutline = 6,
        Wireframe = 7,
        ShadedWireframe = 8,
        HiddenWireframe = 9,
        Vertices = 10,
        ShadedVertices = 11,
        Illustration = 12,
        SolidOutline = 13,
        ShadedIllustration = 14,
    }

    /// <summary>The format of images embedded in a glTF file.</summary>
    public enum GltfEmbeddedImageFormat
    {
        NoChange = 0,
        Jpeg = 1,
        Png = 2,
    }

    /// <summary>The compression level of a Draco file.</summary>
    public enum DracoCompressionLevel
    {
        NoCompression = 0,
        Fast = 1,
        Standard = 2,
        Optimal = 3,
    }

    /// <summary>How transforms are written to a COLLADA file.</summary>
    public enum ColladaTransformStyle
    {
        Components = 0,
        Matrix = 1,
    }

    /// <summary>The lighting of a PDF scene.</summary>
    public enum PdfLightingScheme
    {
        Artwork = 0,
        None = 1,
        White = 2,
        Day = 3,
        Night = 4,
        Hard = 5,
        Primary = 6,
        Blue = 7,
        Red = 8,
        Cube = 9,
        Cad = 10,
        Headlamp = 11,
    }
}
