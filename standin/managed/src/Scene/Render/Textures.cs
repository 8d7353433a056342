using System;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    public interface ITextureUnit : ITextureUnitMembers, IDisposable
    {
    }

    // Saving to a file stays with the generated bases.
    public interface ITexture1D : ITexture1DMembers, ITextureUnit
    {
    }

    public interface ITexture2D : ITexture2DMembers, ITextureUnit
    {
    }

    public interface ITextureCubemap : ITextureCubemapMembers, ITextureUnit
    {
    }

    /// <summary>The stand-in's texture unit: its sampling settings are plain data.</summary>
    public class TextureUnit : ITextureUnit
    {
        public TextureUnit()
        {
        }

        public TextureType Type { get; set; } = TextureType.Texture2D;
        public int Width { get; set; }
        public int Height { get; set; }
        public int Depth { get; set; }
        public Shading.WrapMode UWrap { get; set; }
        public Shading.WrapMode VWrap { get; set; }
        public Shading.WrapMode WWrap { get; set; }
        public Shading.TextureFilter Minification { get; set; }
        public Shading.TextureFilter Magnification { get; set; }
        public Shading.TextureFilter Mipmap { get; set; }
        public Vector2 Scroll { get; set; }
        public Vector2 Scale { get; set; }

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }

    public sealed class Texture1D : TextureUnit, ITexture1D
    {
        public Texture1D()
        {
            Type = TextureType.Texture1D;
        }
    }

    public sealed class Texture2D : TextureUnit, ITexture2D
    {
    }

    public sealed class TextureCubemap : TextureUnit, ITextureCubemap
    {
        public TextureCubemap()
        {
            Type = TextureType.CubeMap;
        }
    }
}
