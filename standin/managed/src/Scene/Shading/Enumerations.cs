namespace Zorvik.Orbyte.Shading
{
    /// <summary>How texture coordinates outside 0 to 1 are treated.</summary>
    public enum WrapMode
    {
        Wrap = 0,
        Clamp = 1,
        Mirror = 2,
        MirrorOnce = 3,
        Border = 4,
    }

    /// <summary>A texture sampling filter.</summary>
    public enum TextureFilter
    {
        None = 0,
        Point = 1,
        Linear = 2,
        Anisotropic = 3,
    }

    /// <summary>Where a texture's alpha comes from.</summary>
    public enum AlphaSource
    {
        None = 0,
        PixelAlpha = 1,
        FixedValue = 2,
    }
}
