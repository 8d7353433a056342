using System;
using System.IO;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    /// <summary>
    /// An image in memory: its pixels, rows of Stride bytes from the top row down, in its
    /// PixelFormat (the byte orders are PixelLayout's). The texture owns its pixels: the
    /// buffer-taking constructor keeps the array it is handed (the interop shim hands a
    /// fresh copy of the caller's buffer) after checking its length against the width,
    /// height and stride, none of which it trusts.
    /// </summary>
    public class TextureData : TextureDataMembers
    {
        private byte[] _pixels;
        private int _width, _height, _stride, _bytesPerPixel;
        private PixelFormat _format;

        /// <summary>An empty image: no pixels, format Unknown.</summary>
        public TextureData()
        {
            _pixels = Array.Empty<byte>();
        }

        /// <summary>A new image of the given size and format, every byte zero, rows packed tightly.</summary>
        public TextureData(int width, int height, PixelFormat pixelFormat)
        {
            PixelLayout layout = PixelLayout.Of(pixelFormat);
            if (pixelFormat == PixelFormat.Unknown) throw new ArgumentException("an image needs a known pixel format to be made by size", nameof(pixelFormat));
            CheckSize(width, height);
            long stride = layout.RowBytes(width);
            long length = stride * layout.Rows(height);
            string what = "an image of " + width + " x " + height + " " + pixelFormat + " pixels";
            // the stride is kept as an int even when there are no rows to hold
            ArraySizes.Check(stride, nameof(width), what);
            byte[] pixels = ArraySizes.New(length, nameof(width), what);
            Set(pixels, width, height, (int)stride, layout.BytesPerPixel, pixelFormat);
        }

        /// <summary>An image over the given pixels, checked against the size, stride and format given with them.</summary>
        public TextureData(int width, int height, int stride, int bytesPerPixel, PixelFormat pixelFormat, byte[] data)
        {
            PixelLayout layout = PixelLayout.Of(pixelFormat);
            CheckSize(width, height);
            if (stride < 0) throw new ArgumentOutOfRangeException(nameof(stride), stride, "the stride cannot be negative");
            if (pixelFormat == PixelFormat.Unknown)
            {
                if (bytesPerPixel < 0) throw new ArgumentOutOfRangeException(nameof(bytesPerPixel), bytesPerPixel, "the bytes per pixel cannot be negative");
            }
            else if (bytesPerPixel != layout.BytesPerPixel)
            {
                throw new ArgumentException("a " + pixelFormat + " pixel takes " + layout.BytesPerPixel + " bytes, not " + bytesPerPixel, nameof(bytesPerPixel));
            }
            long row = pixelFormat == PixelFormat.Unknown ? (long)width * bytesPerPixel : layout.RowBytes(width);
            if (stride < row) throw new ArgumentException("a stride of " + stride + " bytes is shorter than a row of " + row, nameof(stride));
            long needed = (long)stride * layout.Rows(height);
            if (pixelFormat == PixelFormat.Unknown) needed = (long)stride * height;
            int given = data?.Length ?? 0;
            if (given < needed)
                throw new ArgumentException("the pixel data holds " + given + " bytes; " + width + " x " + height
                    + " pixels with a stride of " + stride + " need " + needed, nameof(data));
            byte[] pixels = data ?? Array.Empty<byte>();
            if (given != needed) pixels = pixels.AsSpan(0, (int)needed).ToArray();
            Set(pixels, width, height, stride, bytesPerPixel, pixelFormat);
        }

        private static void CheckSize(int width, int height)
        {
            if (width < 0) throw new ArgumentOutOfRangeException(nameof(width), width, "the width cannot be negative");
            if (height < 0) throw new ArgumentOutOfRangeException(nameof(height), height, "the height cannot be negative");
        }

        private void Set(byte[] pixels, int width, int height, int stride, int bytesPerPixel, PixelFormat format)
        {
            _pixels = pixels;
            _width = width;
            _height = height;
            _stride = stride;
            _bytesPerPixel = bytesPerPixel;
            _format = format;
        }

        /// <summary>The pixels themselves (not a copy): the interop shim copies them into the Python object it makes.</summary>
        public override byte[] Data => _pixels;
        public override int Width => _width;
        public override int Height => _height;
        public override int Stride => _stride;
        public override int BytesPerPixel => _bytesPerPixel;
        public override PixelFormat PixelFormat => _format;

        internal PixelLayout Layout => PixelLayout.Of(_format);

        /// <summary>
        /// The grey level of the pixel at column x of row y (row 0 at the top) between 0 and 1
        /// for the normalised formats: a grey format's level, a colour's luma
        /// (0.299 R + 0.587 G + 0.114 B), the alpha of A8. For models that read an image as
        /// numbers, such as a height map. A grey pixel (red, green and blue equal) is its grey
        /// exactly: the weights sum to 1 only in decimal, and in binary would move a third of the
        /// levels, white among them, by their last bit.
        /// </summary>
        internal double ReadLevel(int x, int y)
        {
            Span<double> rgba = stackalloc double[4];
            ReadColor(x, y, rgba);
            if (_format == PixelFormat.A8) return rgba[3];
            if (rgba[0] == rgba[1] && rgba[1] == rgba[2]) return rgba[0];
            return 0.299 * rgba[0] + 0.587 * rgba[1] + 0.114 * rgba[2];
        }

        /// <summary>The pixel at column x of row y as red, green, blue and alpha (see PixelLayout).</summary>
        internal void ReadColor(int x, int y, Span<double> rgba)
        {
            if ((uint)x >= (uint)_width || (uint)y >= (uint)_height)
                throw new ArgumentOutOfRangeException(nameof(x), "the pixel (" + x + ", " + y + ") is outside the " + _width + " x " + _height + " image");
            PixelLayout layout = Layout;
            layout.RequireConvertible();
            layout.Read(new ReadOnlySpan<byte>(_pixels, y * _stride + x * _bytesPerPixel, _bytesPerPixel), rgba);
        }

        /// <summary>Converts the pixels to another format (see PixelLayout); rows end up packed tightly.</summary>
        public override void TransformPixelFormat(PixelFormat pixel_format)
        {
            PixelLayout target = PixelLayout.Of(pixel_format);
            if (pixel_format == _format) return;
            if (_format == PixelFormat.Unknown || pixel_format == PixelFormat.Unknown)
                throw new NotSupportedException("pixels of an unknown format cannot be converted");
            byte[] converted = Layout.Convert(_pixels, _stride, 0, 0, _width, _height, target, out int stride);
            Set(converted, _width, _height, stride, target.BytesPerPixel, pixel_format);
        }

        public override PixelMapping MapPixels(PixelMapMode map_mode) =>
            MapPixels(new Rect(0, 0, _width, _height), map_mode, _format);

        public override PixelMapping MapPixels(PixelMapMode map_mode, PixelFormat format) =>
            MapPixels(new Rect(0, 0, _width, _height), map_mode, format);

        /// <summary>
        /// A view of a rectangle of the pixels in the given format. A read-only or read-write
        /// mapping starts with the pixels; a write-only one with zeros. Disposing a
        /// read-write or write-only mapping writes its pixels back into the rectangle.
        /// </summary>
        public override PixelMapping MapPixels(Rect rect, PixelMapMode map_mode, PixelFormat format)
        {
            if (map_mode < PixelMapMode.ReadOnly || map_mode > PixelMapMode.WriteOnly)
                throw new ArgumentOutOfRangeException(nameof(map_mode), map_mode, "not a map mode");
            PixelLayout target = PixelLayout.Of(format);
            if (_format == PixelFormat.Unknown || format == PixelFormat.Unknown)
                throw new NotSupportedException("pixels of an unknown format cannot be mapped");
            if (rect.X < 0 || rect.Y < 0 || rect.Width < 0 || rect.Height < 0
                || (long)rect.X + rect.Width > _width || (long)rect.Y + rect.Height > _height)
                throw new ArgumentOutOfRangeException(nameof(rect), "the rectangle " + rect + " is not inside the " + _width + " x " + _height + " image");
            byte[] mapped;
            int stride;
            if (map_mode == PixelMapMode.WriteOnly)
            {
                if (format != _format) { Layout.RequireConvertible(); target.RequireConvertible(); }
                stride = checked((int)target.RowBytes(rect.Width));
                mapped = new byte[checked((long)stride * target.Rows(rect.Height))];
            }
            else
            {
                mapped = Layout.Convert(_pixels, _stride, rect.X, rect.Y, rect.Width, rect.Height, target, out stride);
            }
            return new PixelMapping(this, rect, map_mode, target, mapped, stride);
        }

        /// <summary>Writes a mapping's pixels back into its rectangle, in the texture's current format.</summary>
        internal void WriteBack(Rect rect, PixelLayout from, byte[] mapped, int mappedStride)
        {
            if ((long)rect.X + rect.Width > _width || (long)rect.Y + rect.Height > _height)
                throw new InvalidOperationException("the image changed size since it was mapped");
            PixelLayout layout = Layout;
            byte[] rows = from.Convert(mapped, mappedStride, 0, 0, rect.Width, rect.Height, layout, out int stride);
            long offset = layout.IsBlockCompressed ? 0 : (long)rect.X * _bytesPerPixel;
            for (int row = 0; row < layout.Rows(rect.Height); row++)
                System.Buffer.BlockCopy(rows, row * stride, _pixels, checked((int)((long)(rect.Y + row) * _stride + offset)), stride);
        }

        /// <summary>Writes the image to a stream as "png", "raw" or a format of a registered encoder.</summary>
        public override void Save(Stream stream, string format)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            ImageFiles.Write(this, stream, format);
        }

        /// <summary>
        /// Saves in the format the file name's extension names: ".png", ".raw" or the file
        /// extension of a registered encoder; a name without an extension is PNG, and any
        /// other extension is refused.
        /// </summary>
        public override void Save(string file_name) => Save(file_name, ImageFiles.FormatOfFileName(file_name));

        /// <summary>Saves to a file by the rule for named files (FileReplacement): a failed save leaves the old file as it was.</summary>
        public override void Save(string file_name, string format)
        {
            if (file_name == null) throw new ArgumentNullException(nameof(file_name));
            ImageFiles.FormatOf(format);
            FileReplacement.Write(file_name, file => ImageFiles.Write(this, file, format));
        }

        /// <summary>Reads a PNG, raw or registered decoder's image from a stream, from its current position to its end.</summary>
        public static new TextureData FromStream(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            return ImageFiles.Read(stream);
        }

        /// <summary>Reads a PNG or raw image file (told apart by their first bytes), or one a registered decoder reads.</summary>
        public static new TextureData FromFile(string file_name)
        {
            if (file_name == null) throw new ArgumentNullException(nameof(file_name));
            return Blocks.ReadFile(file_name, ImageFiles.Read);
        }
    }

    /// <summary>
    /// A view of a rectangle of a texture's pixels, in the format it was asked for. Its
    /// Data is the mapped buffer itself, which managed code may write into; disposing a
    /// read-write or write-only mapping writes it back into the texture. A disposed
    /// mapping keeps its size but has no data any more.
    /// </summary>
    public sealed class PixelMapping : IDisposable
    {
        private readonly TextureData _texture;
        private readonly Rect _rect;
        private readonly PixelMapMode _mode;
        private readonly PixelLayout _layout;
        private byte[] _data;

        /// <summary>A mapping of nothing.</summary>
        public PixelMapping()
        {
            _data = Array.Empty<byte>();
        }

        internal PixelMapping(TextureData texture, Rect rect, PixelMapMode mode, PixelLayout layout, byte[] data, int stride)
        {
            _texture = texture;
            _rect = rect;
            _mode = mode;
            _layout = layout;
            _data = data;
            Stride = stride;
            Width = rect.Width;
            Height = rect.Height;
        }

        public int Stride { get; }
        public int Height { get; }
        public int Width { get; }

        public PixelMapMode Mode => _mode;

        public byte[] Data => _data ?? throw new ObjectDisposedException(nameof(PixelMapping), "the pixel mapping was disposed");

        public bool Disposed => _data == null;

        public void Dispose()
        {
            byte[] data = _data;
            if (data == null) return;
            _data = null;
            if (_texture != null && _mode != PixelMapMode.ReadOnly)
                _texture.WriteBack(_rect, _layout, data, Stride);
        }
    }
}
