using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Shading
{
    /// <summary>
    /// Sampling and texture-coordinate state of a material texture. A new texture is
    /// opaque (alpha 1), wraps in every direction, filters linearly, and maps the
    /// coordinates unchanged (scale 1, no translation, no rotation).
    /// </summary>
    [InDocument]
    public class TextureBase : TextureBaseMembers
    {
        public TextureBase(string name)
            : base(name)
        {
        }

        protected TextureBase()
        {
        }

        /// <summary>Moves the texture coordinates by (u, v).</summary>
        public override void SetTranslation(double u, double v) => UVTranslation = new Vector2(u, v);

        /// <summary>Scales the texture coordinates by (u, v).</summary>
        public override void SetScale(double u, double v) => UVScale = new Vector2(u, v);

        /// <summary>Rotates the texture coordinates by u and v about their first two axes; the third angle stays.</summary>
        public override void SetRotation(double u, double v) => UVRotation = new Vector3(u, v, UVRotation.Z);

        public override double Alpha { get; set; } = 1.0;
        public override AlphaSource AlphaSource { get; set; }
        public override WrapMode WrapModeU { get; set; }
        public override WrapMode WrapModeV { get; set; }
        public override WrapMode WrapModeW { get; set; }
        public override TextureFilter MinFilter { get; set; } = TextureFilter.Linear;
        public override TextureFilter MagFilter { get; set; } = TextureFilter.Linear;
        public override TextureFilter MipFilter { get; set; } = TextureFilter.Linear;
        public override Vector3 UVRotation { get; set; }
        public override Vector2 UVScale { get; set; } = new Vector2(1.0, 1.0);
        public override Vector2 UVTranslation { get; set; }
    }

    /// <summary>A texture naming an image file or holding the image's bytes (a copy of its own).</summary>
    [InDocument]
    public class Texture : TextureBase
    {
        private byte[] _content;

        public Texture()
        {
        }

        public Texture(string name)
            : base(name)
        {
        }

        public bool EnableMipMap { get; set; }

        public byte[] Content
        {
            get => (byte[])_content?.Clone();
            set => _content = (byte[])value?.Clone();
        }

        public string FileName { get; set; }
    }
}
