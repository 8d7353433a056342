using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Shading
{
    // Moving, scaling and rotating the coordinates in one call stays with the generated base.
    public class TextureBase : TextureBaseMembers
    {
        public TextureBase(string name)
            : base(name)
        {
        }

        protected TextureBase()
        {
        }

        public override double Alpha { get; set; }
        public override AlphaSource AlphaSource { get; set; }
        public override WrapMode WrapModeU { get; set; }
        public override WrapMode WrapModeV { get; set; }
        public override WrapMode WrapModeW { get; set; }
        public override TextureFilter MinFilter { get; set; }
        public override TextureFilter MagFilter { get; set; }
        public override TextureFilter MipFilter { get; set; }
        public override Vector3 UVRotation { get; set; }
        public override Vector2 UVScale { get; set; }
        public override Vector2 UVTranslation { get; set; }
    }

    /// <summary>A texture naming an image file or holding the image's bytes.</summary>
    public class Texture : TextureBase
    {
        public Texture()
        {
        }

        public Texture(string name)
            : base(name)
        {
        }

        public bool EnableMipMap { get; set; }
        public byte[] Content { get; set; }
        public string FileName { get; set; }
    }
}
