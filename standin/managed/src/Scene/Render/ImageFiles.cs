using System;
using System.Buffers.Binary;
using System.IO;

namespace Zorvik.Orbyte.Render
{
    internal enum ImageFileFormat { Png, Raw, Registered }

    /// <summary>
    /// The one bound on an image the library makes itself, by rendering or by decoding a PNG:
    /// at most 2^26 pixels, and at most 2^28 bytes (256 MiB) of pixels, which is what 2^26
    /// pixels of RGBA, 8 bits a channel, take. The renderer draws RGBA of 8 bits a channel,
    /// so its pixel count bounds its bytes; a PNG of 16 bits a channel reaches the byte
    /// bound at a quarter of the pixels or less. Both are checked from a PNG's header, before
    /// anything is allocated, so a small file cannot ask for a large image. (A raw image
    /// file holds its pixels as they are: it costs what it weighs and is not bounded here.)
    /// </summary>
    internal static class ImageLimits
    {
        public const int MaxPixels = 1 << 26;
        public const long MaxBytes = 1L << 28;
    }

    /// <summary>
    /// The image files a texture reads and writes: PNG, and the raw format, which keeps
    /// any pixel format exactly: the eight bytes "RAWIMG01", then width, height, stride,
    /// bytes per pixel and pixel format as little-endian 32-bit integers, then the pixel
    /// rows as they are in memory.
    ///
    /// PNG is written as 8-bit grey (L8), 16-bit grey (L16), grey with alpha (BYTE_LA), RGB
    /// (R8G8B8) or RGBA (R8G8B8A8); any other convertible format is first converted to
    /// RGBA when it has alpha, else to grey or RGB. Each row gets the filter that gives it
    /// the smallest sum of absolute differences, and the image data goes out in IDAT
    /// chunks of at most 64 KiB as it is compressed. Reading takes every PNG, plain or
    /// interlaced: grey of 1 to 16 bits, RGB, palette, grey with alpha and RGBA, 8 or 16 bits.
    /// A colour key (tRNS) of a grey or RGB image gives it an alpha channel: the pixels of
    /// that exact value are transparent, all others opaque.
    ///
    /// Any other format is a registered codec's (TextureCodec): written by the encoder of
    /// that file extension, read by the first decoder that takes the data.
    /// </summary>
    internal static partial class ImageFiles
    {
        private static readonly byte[] PngSignature = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };
        private static readonly byte[] RawSignature = { (byte)'R', (byte)'A', (byte)'W', (byte)'I', (byte)'M', (byte)'G', (byte)'0', (byte)'1' };
        private const int ChunkSize = 1 << 16;

        /// <summary>
        /// Which writer writes a format: PNG and raw are the library's own; any other format
        /// is that of a registered encoder whose file extension it is (see TextureCodec).
        /// </summary>
        public static ImageFileFormat FormatOf(string format)
        {
            if (format == null) throw new ArgumentNullException(nameof(format));
            return Known(format, out string[] registered)
                   ?? throw new ArgumentException("unknown image format '" + format + "': " + Written(registered), nameof(format));
        }

        /// <summary>
        /// The format a file name's extension names; a name without an extension is written
        /// as PNG. An extension that no writer writes is refused rather than given bytes of
        /// another format.
        /// </summary>
        public static string FormatOfFileName(string fileName)
        {
            if (fileName == null) throw new ArgumentNullException("file_name");
            string extension = Path.GetExtension(fileName);
            if (extension.Length <= 1) return "png";
            string format = extension.Substring(1);
            if (Known(format, out string[] registered) == null)
                throw new ArgumentException("no image format is written as '" + extension + "' files: " + Written(registered), "file_name");
            return format;
        }

        private static ImageFileFormat? Known(string format, out string[] registered)
        {
            registered = Array.Empty<string>();
            if (string.Equals(format, "png", StringComparison.OrdinalIgnoreCase)) return ImageFileFormat.Png;
            if (string.Equals(format, "raw", StringComparison.OrdinalIgnoreCase)) return ImageFileFormat.Raw;
            registered = TextureCodec.GetSupportedEncoderFormats();
            return Array.IndexOf(registered, format.Trim().TrimStart('.').ToLowerInvariant()) >= 0 ? ImageFileFormat.Registered : null;
        }

        /// <summary>The formats that can be written, as a refusal names them.</summary>
        private static string Written(string[] registered)
        {
            var formats = new System.Collections.Generic.List<string> { "png", "raw" };
            foreach (string format in registered)
                if (!formats.Contains(format)) formats.Add(format);
            var text = new System.Text.StringBuilder("the formats are ");
            for (int i = 0; i < formats.Count; i++)
            {
                if (i > 0) text.Append(i == formats.Count - 1 ? " and " : ", ");
                text.Append('"').Append(formats[i]).Append('"');
            }
            return text.ToString();
        }

        public static void Write(TextureData image, Stream stream, string format)
        {
            switch (FormatOf(format))
            {
                case ImageFileFormat.Raw: WriteRaw(image, stream); break;
                case ImageFileFormat.Png: WritePng(image, stream); break;
                default: TextureCodec.Encode(image, stream, format); break;
            }
            stream.Flush();
        }

        /// <summary>A PNG or raw image (told apart by their first bytes), or else one a registered decoder reads.</summary>
        public static TextureData Read(Stream stream) => Read(Zorvik.Orbyte.IO.Blocks.ReadAll(stream));

        /// <summary>A PNG or raw image held whole (told apart by their first bytes), or else one a registered decoder reads.</summary>
        public static TextureData Read(byte[] all)
        {
            if (StartsWith(all, PngSignature)) return ReadPng(all);
            if (StartsWith(all, RawSignature)) return ReadRaw(all);
            return TextureCodec.TryDecode(all, false)
                   ?? throw new InvalidDataException("the data is neither a PNG nor a raw image, nor one that a registered decoder reads");
        }

        private static bool StartsWith(byte[] data, byte[] signature) =>
            data.Length >= signature.Length && data.AsSpan(0, signature.Length).SequenceEqual(signature);

        // --- raw ---

        private static void WriteRaw(TextureData image, Stream stream)
        {
            var header = new byte[28];
            RawSignature.CopyTo(header, 0);
            BinaryPrimitives.WriteInt32LittleEndian(header.AsSpan(8), image.Width);
            BinaryPrimitives.WriteInt32LittleEndian(header.AsSpan(12), image.Height);
            BinaryPrimitives.WriteInt32LittleEndian(header.AsSpan(16), image.Stride);
            BinaryPrimitives.WriteInt32LittleEndian(header.AsSpan(20), image.BytesPerPixel);
            BinaryPrimitives.WriteInt32LittleEndian(header.AsSpan(24), (int)image.PixelFormat);
            stream.Write(header, 0, header.Length);
            byte[] pixels = image.Data;
            for (int at = 0; at < pixels.Length; at += ChunkSize)
                stream.Write(pixels, at, Math.Min(ChunkSize, pixels.Length - at));
        }

        private static TextureData ReadRaw(byte[] all)
        {
            if (all.Length < 28) throw new InvalidDataException("the raw image header is truncated");
            int width = BinaryPrimitives.ReadInt32LittleEndian(all.AsSpan(8));
            int height = BinaryPrimitives.ReadInt32LittleEndian(all.AsSpan(12));
            int stride = BinaryPrimitives.ReadInt32LittleEndian(all.AsSpan(16));
            int bytesPerPixel = BinaryPrimitives.ReadInt32LittleEndian(all.AsSpan(20));
            int format = BinaryPrimitives.ReadInt32LittleEndian(all.AsSpan(24));
            if (format < 0 || format > (int)PixelFormat.B8) throw new InvalidDataException("the raw image names no pixel format (" + format + ")");
            try
            {
                return new TextureData(width, height, stride, bytesPerPixel, (PixelFormat)format, all.AsSpan(28).ToArray());
            }
            catch (ArgumentException e)
            {
                throw new InvalidDataException("the raw image is damaged: " + e.Message, e);
            }
        }
    }
}
