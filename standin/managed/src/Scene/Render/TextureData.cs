using System;

namespace Zorvik.Orbyte.Render
{
    // Loading, saving, converting and mapping the pixels stay with the generated base.
    public class TextureData : TextureDataMembers
    {
        public TextureData()
        {
        }

        public TextureData(int width, int height, PixelFormat pixelFormat)
        {
            Width = width;
            Height = height;
            PixelFormat = pixelFormat;
        }

        public TextureData(int width, int height, int stride, int bytesPerPixel, PixelFormat pixelFormat, byte[] data)
            : this(width, height, pixelFormat)
        {
            Stride = stride;
            BytesPerPixel = bytesPerPixel;
            Data = data;
        }

        public override byte[] Data { get; }
        public override int Width { get; }
        public override int Height { get; }
        public override int Stride { get; }
        public override int BytesPerPixel { get; }
        public override PixelFormat PixelFormat { get; }
    }

    /// <summary>A view of a texture's pixels; what it maps comes with the texture data's mapping.</summary>
    public sealed class PixelMapping : IDisposable
    {
        public PixelMapping()
        {
        }

        public int Stride { get; set; }
        public int Height { get; set; }
        public int Width { get; set; }
        public byte[] Data { get; set; }

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }
}
