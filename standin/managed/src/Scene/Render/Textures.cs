using System;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    public interface ITextureUnit : ITextureUnitMembers, IDisposable
    {
    }

    public interface ITexture1D : ITexture1DMembers, ITextureUnit
    {
    }

    public interface ITexture2D : ITexture2DMembers, ITextureUnit
    {
    }

    public interface ITextureCubemap : ITextureCubemapMembers, ITextureUnit
    {
    }

    /// <summary>The stand-in's texture unit: sampling settings as plain data, and RGBA pixels.</summary>
    public class TextureUnit : ITextureUnit
    {
        public TextureUnit()
        {
        }

        public TextureUnit(TextureType type, int width, int height)
        {
            Type = type;
            Width = width;
            Height = height;
            Depth = 1;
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

        /// <summary>RGBA, 8 bits a channel, rows from the top; empty until loaded.</summary>
        public byte[] Pixels { get; private set; } = Array.Empty<byte>();

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;

        internal void SetPixels(int width, int height, byte[] rgba)
        {
            Width = width;
            Height = height;
            Pixels = (byte[])rgba.Clone();
        }

        public void Load(TextureData bitmap)
        {
            if (bitmap == null) throw new ArgumentNullException(nameof(bitmap));
            SetPixels(bitmap.Width, bitmap.Height, PixelConversion.ToRgba(bitmap));
        }

        public TextureData ToBitmap() => PixelConversion.FromRgba(Width, Height, Pixels);

        public void Save(string path, string format)
        {
            if (path == null) throw new ArgumentNullException(nameof(path));
            ToBitmap().Save(path, format);
        }

        public void Save(TextureData bitmap)
        {
            if (bitmap == null) throw new ArgumentNullException(nameof(bitmap));
            PixelConversion.CopyInto(Width, Height, Pixels, bitmap);
        }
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
        public Texture2D()
        {
        }

        public Texture2D(int width, int height)
            : base(TextureType.Texture2D, width, height)
        {
        }
    }

    /// <summary>Six faces of one size, each with its own pixels.</summary>
    public sealed class TextureCubemap : TextureUnit, ITextureCubemap
    {
        private readonly Texture2D[] _faces = new Texture2D[6];

        public TextureCubemap()
            : this(0, 0)
        {
        }

        public TextureCubemap(int width, int height)
            : base(TextureType.CubeMap, width, height)
        {
            for (int i = 0; i < 6; i++) _faces[i] = new Texture2D(width, height);
        }

        public void Load(CubeFace face, TextureData data)
        {
            if (data == null) throw new ArgumentNullException(nameof(data));
            Face(face).Load(data);
            Width = data.Width;
            Height = data.Height;
        }

        public void Save(CubeFace side, TextureData bitmap) => Face(side).Save(bitmap);

        public TextureData ToBitmap(CubeFace side) => Face(side).ToBitmap();

        private Texture2D Face(CubeFace face)
        {
            if ((int)face < 0 || (int)face > 5) throw new ArgumentOutOfRangeException(nameof(face), "no cube face " + (int)face);
            return _faces[(int)face];
        }
    }

    /// <summary>Reads and writes the pixels of texture data as RGBA bytes.</summary>
    internal static class PixelConversion
    {
        // (bytes per pixel, offsets of red, green, blue and alpha; -1: none)
        private static (int size, int r, int g, int b, int a) Layout(PixelFormat format)
        {
            switch (format)
            {
                case PixelFormat.R8G8B8A8: return (4, 0, 1, 2, 3);
                case PixelFormat.B8G8R8A8: return (4, 2, 1, 0, 3);
                case PixelFormat.A8R8G8B8: return (4, 1, 2, 3, 0);
                case PixelFormat.A8B8G8R8: return (4, 3, 2, 1, 0);
                case PixelFormat.X8R8G8B8: return (4, 1, 2, 3, -1);
                case PixelFormat.X8B8G8R8: return (4, 3, 2, 1, -1);
                case PixelFormat.R8G8B8: return (3, 0, 1, 2, -1);
                case PixelFormat.B8G8R8: return (3, 2, 1, 0, -1);
                case PixelFormat.L8: return (1, 0, 0, 0, -1);
                default: throw new NotSupportedException("pixels of the format " + format + " are not read as colours");
            }
        }

        public static byte[] ToRgba(TextureData bitmap)
        {
            var (size, r, g, b, a) = Layout(bitmap.PixelFormat);
            int width = bitmap.Width, height = bitmap.Height;
            byte[] data = bitmap.Data ?? Array.Empty<byte>();
            int stride = bitmap.Stride > 0 ? bitmap.Stride : width * size;
            if (width < 0 || height < 0 || (height > 0 && (long)stride * (height - 1) + (long)width * size > data.Length))
                throw new ArgumentException("the texture data holds fewer bytes than its size needs");
            var rgba = new byte[width * height * 4];
            for (int y = 0; y < height; y++)
            {
                for (int x = 0; x < width; x++)
                {
                    int from = y * stride + x * size, to = (y * width + x) * 4;
                    rgba[to] = data[from + r];
                    rgba[to + 1] = data[from + g];
                    rgba[to + 2] = data[from + b];
                    rgba[to + 3] = a < 0 ? (byte)255 : data[from + a];
                }
            }
            return rgba;
        }

        public static TextureData FromRgba(int width, int height, byte[] rgba)
        {
            var data = rgba.Length == width * height * 4 ? (byte[])rgba.Clone() : new byte[width * height * 4];
            return new TextureData(width, height, width * 4, 4, PixelFormat.R8G8B8A8, data);
        }

        // into the bitmap's own bytes, in its own format: it must have the size of the pixels
        public static void CopyInto(int width, int height, byte[] rgba, TextureData bitmap)
        {
            if (bitmap.Width != width || bitmap.Height != height)
                throw new ArgumentException("the texture data is " + bitmap.Width + " x " + bitmap.Height + ", the pixels " + width + " x " + height);
            var (size, r, g, b, a) = Layout(bitmap.PixelFormat);
            byte[] data = bitmap.Data;
            int stride = bitmap.Stride > 0 ? bitmap.Stride : width * size;
            if (data == null || (height > 0 && (long)stride * (height - 1) + (long)width * size > data.Length))
                throw new ArgumentException("the texture data holds fewer bytes than its size needs");
            for (int y = 0; y < height; y++)
            {
                for (int x = 0; x < width; x++)
                {
                    int to = y * stride + x * size, from = (y * width + x) * 4;
                    if (rgba.Length < from + 4) return;
                    if (size == 1)
                    {
                        data[to] = (byte)Math.Round(0.299 * rgba[from] + 0.587 * rgba[from + 1] + 0.114 * rgba[from + 2]);
                        continue;
                    }
                    data[to + r] = rgba[from];
                    data[to + g] = rgba[from + 1];
                    data[to + b] = rgba[from + 2];
                    if (a >= 0) data[to + a] = rgba[from + 3];
                    else if (size == 4) data[to + (6 - r - g - b)] = 255;
                }
            }
        }
    }
}
