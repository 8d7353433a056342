using System;
using System.Buffers.Binary;

namespace Zorvik.Orbyte.Render
{
    /// <summary>
    /// How each pixel format lays its pixels out in memory, and the conversion between
    /// formats.
    ///
    /// Formats whose channels are whole bytes (R8G8B8, B8G8R8A8, A8R8G8B8, BYTE_LA, ...)
    /// name their bytes in memory order: R8G8B8 is the bytes R, G, B; X is a byte that is
    /// ignored when read and written as 255. Packed formats (R5G6B5, A4R4G4B4, A1R5G5B5,
    /// R3G3B2, A4L4, A2R10G10B10, ...) name their bit fields from the most significant bit
    /// down, in one little-endian word. Multi-byte channels (L16, SHORT_*, FLOAT16_*,
    /// FLOAT32_*, DEPTH) are little-endian; the GR formats hold green first.
    ///
    /// Conversion reads each pixel as red, green, blue and alpha and writes it in the
    /// target format. A grey level written from a colour is its luma: between whole-byte
    /// formats (299 R + 587 G + 114 B + 500) / 1000 in integers, else 0.299 R + 0.587 G +
    /// 0.114 B; a grey pixel read gives R = G = B = its level. Missing channels read as 0,
    /// a missing alpha as opaque. Whole-byte formats convert among themselves exactly;
    /// other values are scaled to 0..1 and rounded half up when written.
    /// </summary>
    internal sealed class PixelLayout
    {
        private readonly string _bytes;      // whole-byte channels in memory order, or null
        private readonly Kind _kind;
        private readonly int[] _bits;        // packed fields, most significant first
        private readonly string _fields;     // packed field names, most significant first

        private enum Kind { Bytes, Packed, Short, Half, Single, Block, Opaque }

        private PixelLayout(PixelFormat format, int bytesPerPixel, Kind kind, string channels, int[] bits = null)
        {
            Format = format;
            BytesPerPixel = bytesPerPixel;
            _kind = kind;
            if (kind == Kind.Bytes) _bytes = channels;
            _fields = channels;
            _bits = bits;
        }

        public PixelFormat Format { get; }

        /// <summary>Bytes of one pixel; 0 for the block-compressed formats.</summary>
        public int BytesPerPixel { get; }

        /// <summary>Every channel is one whole byte.</summary>
        public bool IsByteFormat => _kind == Kind.Bytes;

        public bool IsBlockCompressed => _kind == Kind.Block;

        /// <summary>The pixels can be read and written channel by channel (converted, mapped to another format, saved as PNG).</summary>
        public bool IsConvertible => _kind != Kind.Block && _kind != Kind.Opaque;

        public bool HasAlpha => _fields != null && _fields.IndexOf('A') >= 0;

        public bool IsGrey => _fields != null && (_fields == "L" || _fields == "LA" || _fields == "AL" || _fields == "D");

        /// <summary>Bytes of one row of the given width (4x4 blocks for the compressed formats).</summary>
        public long RowBytes(int width) => _kind == Kind.Block ? ((width + 3L) / 4) * BlockBytes : (long)width * BytesPerPixel;

        /// <summary>Rows of bytes an image of the given height takes.</summary>
        public int Rows(int height) => _kind == Kind.Block ? (int)((height + 3L) / 4) : height;

        private int BlockBytes => Format == PixelFormat.DXT1 ? 8 : 16;

        private static readonly PixelLayout[] All = Build();

        private static PixelLayout[] Build()
        {
            var all = new PixelLayout[44];
            void Add(PixelFormat f, int bpp, Kind kind, string channels, params int[] bits) =>
                all[(int)f] = new PixelLayout(f, bpp, kind, channels, bits.Length == 0 ? null : bits);
            Add(PixelFormat.Unknown, 0, Kind.Opaque, null);
            Add(PixelFormat.L8, 1, Kind.Bytes, "L");
            Add(PixelFormat.L16, 2, Kind.Short, "L");
            Add(PixelFormat.A8, 1, Kind.Bytes, "A");
            Add(PixelFormat.A4L4, 1, Kind.Packed, "AL", 4, 4);
            Add(PixelFormat.ByteLa, 2, Kind.Bytes, "LA");
            Add(PixelFormat.R5G6B5, 2, Kind.Packed, "RGB", 5, 6, 5);
            Add(PixelFormat.B5G6R5, 2, Kind.Packed, "BGR", 5, 6, 5);
            Add(PixelFormat.R3G3B2, 1, Kind.Packed, "RGB", 3, 3, 2);
            Add(PixelFormat.A4R4G4B4, 2, Kind.Packed, "ARGB", 4, 4, 4, 4);
            Add(PixelFormat.A1R5G5B5, 2, Kind.Packed, "ARGB", 1, 5, 5, 5);
            Add(PixelFormat.R8G8B8, 3, Kind.Bytes, "RGB");
            Add(PixelFormat.B8G8R8, 3, Kind.Bytes, "BGR");
            Add(PixelFormat.A8R8G8B8, 4, Kind.Bytes, "ARGB");
            Add(PixelFormat.A8B8G8R8, 4, Kind.Bytes, "ABGR");
            Add(PixelFormat.B8G8R8A8, 4, Kind.Bytes, "BGRA");
            Add(PixelFormat.R8G8B8A8, 4, Kind.Bytes, "RGBA");
            Add(PixelFormat.X8R8G8B8, 4, Kind.Bytes, "XRGB");
            Add(PixelFormat.X8B8G8R8, 4, Kind.Bytes, "XBGR");
            Add(PixelFormat.A2R10G10B10, 4, Kind.Packed, "ARGB", 2, 10, 10, 10);
            Add(PixelFormat.A2B10G10R10, 4, Kind.Packed, "ABGR", 2, 10, 10, 10);
            foreach (PixelFormat f in new[] { PixelFormat.DXT1, PixelFormat.DXT2, PixelFormat.DXT3, PixelFormat.DXT4, PixelFormat.DXT5 })
                Add(f, 0, Kind.Block, null);
            Add(PixelFormat.Float16R, 2, Kind.Half, "R");
            Add(PixelFormat.Float16Rgb, 6, Kind.Half, "RGB");
            Add(PixelFormat.Float16Rgba, 8, Kind.Half, "RGBA");
            Add(PixelFormat.Float32R, 4, Kind.Single, "R");
            Add(PixelFormat.Float32Rgb, 12, Kind.Single, "RGB");
            Add(PixelFormat.Float32Rgba, 16, Kind.Single, "RGBA");
            Add(PixelFormat.Float16Gr, 4, Kind.Half, "GR");
            Add(PixelFormat.Float32Gr, 8, Kind.Single, "GR");
            Add(PixelFormat.Depth, 4, Kind.Single, "D");
            Add(PixelFormat.ShortRgba, 8, Kind.Short, "RGBA");
            Add(PixelFormat.ShortGr, 4, Kind.Short, "GR");
            Add(PixelFormat.ShortRgb, 6, Kind.Short, "RGB");
            Add(PixelFormat.R32Uint, 4, Kind.Opaque, null);
            Add(PixelFormat.R32G32Uint, 8, Kind.Opaque, null);
            Add(PixelFormat.R32G32B32A32Uint, 16, Kind.Opaque, null);
            Add(PixelFormat.R8, 1, Kind.Bytes, "R");
            Add(PixelFormat.G8, 1, Kind.Bytes, "G");
            Add(PixelFormat.B8, 1, Kind.Bytes, "B");
            return all;
        }

        public static PixelLayout Of(PixelFormat format)
        {
            int index = (int)format;
            if (index < 0 || index >= All.Length) throw new ArgumentOutOfRangeException(nameof(format), format, "not a pixel format");
            return All[index];
        }

        public void RequireConvertible()
        {
            if (!IsConvertible) throw new NotSupportedException("pixels of the format " + Format + " cannot be read channel by channel");
        }

        // --- whole-byte formats: exact integer channels ---

        private void ReadBytes(ReadOnlySpan<byte> p, out int r, out int g, out int b, out int a)
        {
            r = g = b = 0;
            a = 255;
            for (int i = 0; i < _bytes.Length; i++)
            {
                int v = p[i];
                switch (_bytes[i])
                {
                    case 'R': r = v; break;
                    case 'G': g = v; break;
                    case 'B': b = v; break;
                    case 'A': a = v; break;
                    case 'L': r = g = b = v; break;
                }
            }
        }

        private void WriteBytes(Span<byte> p, int r, int g, int b, int a)
        {
            for (int i = 0; i < _bytes.Length; i++)
            {
                switch (_bytes[i])
                {
                    case 'R': p[i] = (byte)r; break;
                    case 'G': p[i] = (byte)g; break;
                    case 'B': p[i] = (byte)b; break;
                    case 'A': p[i] = (byte)a; break;
                    case 'X': p[i] = 255; break;
                    case 'L': p[i] = (byte)((299 * r + 587 * g + 114 * b + 500) / 1000); break;
                }
            }
        }

        // --- every convertible format: channels as doubles, 0..1 for the normalised ones ---

        /// <summary>The pixel at the start of p as red, green, blue and alpha.</summary>
        public void Read(ReadOnlySpan<byte> p, Span<double> rgba)
        {
            rgba[0] = rgba[1] = rgba[2] = 0.0;
            rgba[3] = 1.0;
            switch (_kind)
            {
                case Kind.Bytes:
                    ReadBytes(p, out int r, out int g, out int b, out int a);
                    rgba[0] = r / 255.0; rgba[1] = g / 255.0; rgba[2] = b / 255.0; rgba[3] = a / 255.0;
                    return;
                case Kind.Packed:
                {
                    uint word = BytesPerPixel == 1 ? p[0] : BytesPerPixel == 2 ? BinaryPrimitives.ReadUInt16LittleEndian(p) : BinaryPrimitives.ReadUInt32LittleEndian(p);
                    int shift = BytesPerPixel * 8;
                    for (int i = 0; i < _bits.Length; i++)
                    {
                        shift -= _bits[i];
                        uint max = (1u << _bits[i]) - 1;
                        Set(rgba, _fields[i], ((word >> shift) & max) / (double)max);
                    }
                    return;
                }
                default:
                {
                    int size = _kind == Kind.Single ? 4 : 2;
                    for (int i = 0; i < _fields.Length; i++)
                    {
                        ReadOnlySpan<byte> c = p.Slice(i * size, size);
                        double v = _kind switch
                        {
                            Kind.Short => BinaryPrimitives.ReadUInt16LittleEndian(c) / 65535.0,
                            Kind.Half => (double)BinaryPrimitives.ReadHalfLittleEndian(c),
                            _ => BinaryPrimitives.ReadSingleLittleEndian(c),
                        };
                        Set(rgba, _fields[i], v);
                    }
                    return;
                }
            }
        }

        private static void Set(Span<double> rgba, char field, double v)
        {
            switch (field)
            {
                case 'R': rgba[0] = v; break;
                case 'G': rgba[1] = v; break;
                case 'B': rgba[2] = v; break;
                case 'A': rgba[3] = v; break;
                case 'L':
                case 'D': rgba[0] = rgba[1] = rgba[2] = v; break;
            }
        }

        private static double Get(ReadOnlySpan<double> rgba, char field) => field switch
        {
            'R' => rgba[0],
            'G' => rgba[1],
            'B' => rgba[2],
            'A' => rgba[3],
            _ => 0.299 * rgba[0] + 0.587 * rgba[1] + 0.114 * rgba[2],
        };

        private static uint Scale(double v, uint max) => (uint)Math.Floor(Math.Clamp(v, 0.0, 1.0) * max + 0.5);

        /// <summary>Writes red, green, blue and alpha as one pixel at the start of p.</summary>
        public void Write(Span<byte> p, ReadOnlySpan<double> rgba)
        {
            switch (_kind)
            {
                case Kind.Bytes:
                    for (int i = 0; i < _bytes.Length; i++)
                        p[i] = _bytes[i] == 'X' ? (byte)255 : (byte)Scale(Get(rgba, _bytes[i]), 255);
                    return;
                case Kind.Packed:
                {
                    uint word = 0;
                    int shift = BytesPerPixel * 8;
                    for (int i = 0; i < _bits.Length; i++)
                    {
                        shift -= _bits[i];
                        word |= Scale(Get(rgba, _fields[i]), (1u << _bits[i]) - 1) << shift;
                    }
                    if (BytesPerPixel == 1) p[0] = (byte)word;
                    else if (BytesPerPixel == 2) BinaryPrimitives.WriteUInt16LittleEndian(p, (ushort)word);
                    else BinaryPrimitives.WriteUInt32LittleEndian(p, word);
                    return;
                }
                default:
                {
                    int size = _kind == Kind.Single ? 4 : 2;
                    for (int i = 0; i < _fields.Length; i++)
                    {
                        Span<byte> c = p.Slice(i * size, size);
                        double v = Get(rgba, _fields[i]);
                        switch (_kind)
                        {
                            case Kind.Short: BinaryPrimitives.WriteUInt16LittleEndian(c, (ushort)Scale(v, 65535)); break;
                            case Kind.Half: BinaryPrimitives.WriteHalfLittleEndian(c, (Half)v); break;
                            default: BinaryPrimitives.WriteSingleLittleEndian(c, (float)v); break;
                        }
                    }
                    return;
                }
            }
        }

        /// <summary>
        /// The pixels of the rectangle (x, y, width, height) of an image in this format, as
        /// an image of that size in the target format with rows packed tightly.
        /// </summary>
        public byte[] Convert(byte[] source, int sourceStride, int x, int y, int width, int height, PixelLayout target, out int targetStride)
        {
            targetStride = checked((int)target.RowBytes(width));
            var result = new byte[checked((long)targetStride * target.Rows(height))];
            if (target == this)
            {
                if (IsBlockCompressed && (x != 0 || y != 0))
                    throw new NotSupportedException("a part of a block-compressed image cannot be mapped");
                long offset = IsBlockCompressed ? 0 : (long)x * BytesPerPixel;
                for (int row = 0; row < Rows(height); row++)
                    System.Buffer.BlockCopy(source, checked((int)((long)(y + row) * sourceStride + offset)), result, row * targetStride, targetStride);
                return result;
            }
            RequireConvertible();
            target.RequireConvertible();
            int from = BytesPerPixel, to = target.BytesPerPixel;
            Span<double> rgba = stackalloc double[4];
            for (int row = 0; row < height; row++)
            {
                int s = checked((y + row) * sourceStride + x * from);
                int d = row * targetStride;
                for (int column = 0; column < width; column++, s += from, d += to)
                {
                    if (IsByteFormat && target.IsByteFormat)
                    {
                        ReadBytes(new ReadOnlySpan<byte>(source, s, from), out int r, out int g, out int b, out int a);
                        target.WriteBytes(new Span<byte>(result, d, to), r, g, b, a);
                    }
                    else
                    {
                        Read(new ReadOnlySpan<byte>(source, s, from), rgba);
                        target.Write(new Span<byte>(result, d, to), rgba);
                    }
                }
            }
            return result;
        }
    }
}
