using System;
using System.Buffers.Binary;
using System.IO;
using System.IO.Compression;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Runtime.Intrinsics;
using System.Runtime.Intrinsics.X86;
using Zorvik.Orbyte.IO;

namespace Zorvik.Orbyte.Render
{
    internal static partial class ImageFiles
    {
        // --- PNG writing ---

        private static void WritePng(TextureData image, Stream stream)
        {
            if (image.Width <= 0 || image.Height <= 0) throw new InvalidOperationException("a PNG image needs at least one pixel");
            PixelLayout layout = image.Layout;
            byte[] pixels = image.Data;
            int stride = image.Stride;
            byte colourType, depth = 8;
            int bytesPerPixel;
            bool swap16 = false;
            switch (image.PixelFormat)
            {
                case PixelFormat.L8: colourType = 0; bytesPerPixel = 1; break;
                case PixelFormat.L16: colourType = 0; depth = 16; bytesPerPixel = 2; swap16 = true; break;
                case PixelFormat.ByteLa: colourType = 4; bytesPerPixel = 2; break;
                case PixelFormat.R8G8B8: colourType = 2; bytesPerPixel = 3; break;
                case PixelFormat.R8G8B8A8: colourType = 6; bytesPerPixel = 4; break;
                default:
                {
                    layout.RequireConvertible();
                    PixelLayout target = PixelLayout.Of(layout.HasAlpha ? PixelFormat.R8G8B8A8 : layout.IsGrey ? PixelFormat.L8 : PixelFormat.R8G8B8);
                    pixels = layout.Convert(pixels, stride, 0, 0, image.Width, image.Height, target, out stride);
                    colourType = target.Format == PixelFormat.R8G8B8A8 ? (byte)6 : target.Format == PixelFormat.L8 ? (byte)0 : (byte)2;
                    bytesPerPixel = target.BytesPerPixel;
                    break;
                }
            }
            stream.Write(PngSignature, 0, PngSignature.Length);
            var header = new byte[13];
            BinaryPrimitives.WriteInt32BigEndian(header.AsSpan(0), image.Width);
            BinaryPrimitives.WriteInt32BigEndian(header.AsSpan(4), image.Height);
            header[8] = depth;
            header[9] = colourType;
            WriteChunk(stream, "IHDR", header, header.Length);
            int rowBytes = checked(image.Width * bytesPerPixel);
            // a row with its filter byte: the unfiltered row (filter None), which becomes the
            // row above, the filter being tried and the best so far, no more rows than that
            var current = new byte[rowBytes + 1];
            var previous = new byte[rowBytes + 1];
            var tried = new byte[rowBytes + 1];
            var best = new byte[rowBytes + 1];
            ZLibCompressionOptions compression = CompressionFor(pixels, stride, image.Height, rowBytes, swap16, bytesPerPixel,
                                                                current, previous, ref tried, ref best);
            using (var chunks = new IdatStream(stream))
            {
                using (var deflate = new ZLibStream(chunks, compression, leaveOpen: true))
                {
                    // the chosen rows go to the compressor 64 KiB at a time: a call a row would
                    // cost more than their copy (a longer row goes alone)
                    var pending = new byte[ChunkSize];
                    int held = 0;
                    Array.Clear(previous);
                    for (int row = 0; row < image.Height; row++)
                    {
                        Zorvik.Tesmar.Interop.PendingSignals.Work(1 + rowBytes / 16);
                        LoadRow(pixels, row * stride, swap16, current.AsSpan(1, rowBytes));
                        byte[] chosen = FilterRow(current, previous, bytesPerPixel, ref tried, ref best, out _);
                        if (held + rowBytes + 1 > pending.Length && held > 0)
                        {
                            deflate.Write(pending, 0, held);
                            held = 0;
                        }
                        if (rowBytes + 1 > pending.Length)
                        {
                            deflate.Write(chosen, 0, rowBytes + 1);
                        }
                        else
                        {
                            chosen.AsSpan().CopyTo(pending.AsSpan(held));
                            held += rowBytes + 1;
                        }
                        (previous, current) = (current, previous);
                    }
                    deflate.Write(pending, 0, held);
                }
            }
            WriteChunk(stream, "IEND", Array.Empty<byte>(), 0);
        }

        /// <summary>The row of pixels at `at`, 16-bit samples high byte first as PNG holds them.</summary>
        private static void LoadRow(byte[] pixels, int at, bool swap16, Span<byte> line)
        {
            pixels.AsSpan(at, line.Length).CopyTo(line);
            if (swap16)
                for (int i = 0; i + 1 < line.Length; i += 2) (line[i], line[i + 1]) = (line[i + 1], line[i]);
        }

        /// <summary>
        /// The row in `current` (its filter byte first, the unfiltered row after it) under the
        /// filter of the smallest score against the row above in `above`: `current` itself for
        /// None, else `tried` or `best`, which it swaps as it goes.
        /// </summary>
        private static byte[] FilterRow(byte[] current, byte[] above, int bpp, ref byte[] tried, ref byte[] best, out long bestScore)
        {
            ReadOnlySpan<byte> line = current.AsSpan(1), up = above.AsSpan(1);
            current[0] = 0;
            byte[] chosen = current;
            bestScore = PngFilters.Score(line);
            for (int filter = 1; filter < 5; filter++)
            {
                tried[0] = (byte)filter;
                long score = PngFilters.Apply(filter, line, up, bpp, tried.AsSpan(1));
                if (score < bestScore)
                {
                    bestScore = score;
                    (best, tried) = (tried, best);
                    chosen = best;
                }
            }
            return chosen;
        }

        // rows of the image filtered ahead to choose the compressor's setting
        private const int SampledRows = 32;
        private const ulong GoldenFraction = 2654435769; // 2^32 (sqrt(5) - 1) / 2

        /// <summary>
        /// The compressor's setting for the image, judged from a few of its rows filtered ahead,
        /// spread down its height. The default level takes the first match it finds, which costs
        /// on two kinds of rows: noisy ones (photographs, scans: filtered bytes one to six from
        /// zero on average), whose short matches the strategy for filtered data codes as literals
        /// instead, and flat ones with hard edges (nearly every filtered byte zero, the rest
        /// large), where the next level's longer search settles on matches at a few distances,
        /// which code in fewer bits. Those take the next level up with that strategy: files
        /// 8-36% smaller for at most twice the compressor's time. Elsewhere (gradients, flat
        /// areas, mild noise, heavy noise) the default level's file is within 5% of it, or
        /// smaller, in half the time or less. The buffers are the writer's own rows, left for it to overwrite.
        /// </summary>
        private static ZLibCompressionOptions CompressionFor(byte[] pixels, int stride, int height, int rowBytes, bool swap16, int bpp,
                                                             byte[] current, byte[] above, ref byte[] tried, ref byte[] best)
        {
            int rows = Math.Min(height, SampledRows);
            long score = 0, zeros = 0, bytes = (long)rows * rowBytes;
            for (int k = 0; k < rows; k++)
            {
                // spread by the golden ratio's fraction, so that no period of a pattern's rows lines up with the picks
                int row = rows == height ? k : (int)((ulong)k * GoldenFraction % (1UL << 32) * (ulong)height >> 32);
                if (row > 0) LoadRow(pixels, (row - 1) * stride, swap16, above.AsSpan(1, rowBytes));
                else Array.Clear(above);
                LoadRow(pixels, row * stride, swap16, current.AsSpan(1, rowBytes));
                byte[] chosen = FilterRow(current, above, bpp, ref tried, ref best, out long rowScore);
                score += rowScore;
                zeros += chosen.AsSpan(1, rowBytes).Count((byte)0);
            }
            // beyond six from zero on average the rows hold few matches of any length to choose among
            bool noisy = score >= bytes && score < bytes * 6;
            bool hardEdges = zeros * 40 >= bytes * 39 && score * 20 >= bytes * 9;
            return noisy || hardEdges
                ? new ZLibCompressionOptions { CompressionLevel = 7, CompressionStrategy = ZLibCompressionStrategy.Filtered }
                : new ZLibCompressionOptions { CompressionLevel = 6, CompressionStrategy = ZLibCompressionStrategy.Default };
        }

        private static void WriteChunk(Stream stream, string type, byte[] data, int length)
        {
            var chunk = new byte[length + 12];
            BinaryPrimitives.WriteInt32BigEndian(chunk, length);
            for (int i = 0; i < 4; i++) chunk[4 + i] = (byte)type[i];
            System.Buffer.BlockCopy(data, 0, chunk, 8, length);
            BinaryPrimitives.WriteUInt32BigEndian(chunk.AsSpan(8 + length), Crc32.Of(chunk.AsSpan(4, length + 4)));
            stream.Write(chunk, 0, chunk.Length);
        }

        /// <summary>
        /// Gathers compressed bytes and writes them out as IDAT chunks of at most 64 KiB, one
        /// write per chunk. Once a write to the target has failed, nothing more goes to it:
        /// the compressor's flush as it is disposed would otherwise write again and replace
        /// the target's own error with a second one.
        /// </summary>
        private sealed class IdatStream : WriteOnlyStream
        {
            private readonly Stream _target;
            private readonly byte[] _chunk = new byte[ChunkSize + 12];
            private int _filled;
            private bool _failed;

            public IdatStream(Stream target) => _target = target;

            public override void Write(ReadOnlySpan<byte> buffer)
            {
                if (_failed) return;
                while (buffer.Length > 0)
                {
                    int take = Math.Min(ChunkSize - _filled, buffer.Length);
                    buffer.Slice(0, take).CopyTo(_chunk.AsSpan(8 + _filled));
                    _filled += take;
                    buffer = buffer.Slice(take);
                    if (_filled == ChunkSize) Emit();
                }
            }

            private void Emit()
            {
                if (_filled == 0 || _failed) return;
                BinaryPrimitives.WriteInt32BigEndian(_chunk, _filled);
                _chunk[4] = (byte)'I'; _chunk[5] = (byte)'D'; _chunk[6] = (byte)'A'; _chunk[7] = (byte)'T';
                BinaryPrimitives.WriteUInt32BigEndian(_chunk.AsSpan(8 + _filled), Crc32.Of(_chunk.AsSpan(4, _filled + 4)));
                _failed = true;
                _target.Write(_chunk, 0, _filled + 12);
                _failed = false;
                _filled = 0;
            }

            protected override void Dispose(bool disposing)
            {
                if (disposing) Emit();
                base.Dispose(disposing);
            }

            public override void Flush() { }
        }

        // --- PNG reading ---

        private static TextureData ReadPng(byte[] all)
        {
            int at = PngSignature.Length;
            int width = 0, height = 0, depth = 0, colourType = -1, interlace = 0;
            byte[] palette = null, transparency = null;
            var compressed = new IdatReader(all);
            bool ended = false;
            while (!ended)
            {
                if (at + 12 > all.Length) throw new InvalidDataException("the PNG data is truncated");
                int length = BinaryPrimitives.ReadInt32BigEndian(all.AsSpan(at));
                if (length < 0 || length > all.Length - at - 12) throw new InvalidDataException("the PNG data is truncated");
                string type = System.Text.Encoding.ASCII.GetString(all, at + 4, 4);
                Zorvik.Tesmar.Interop.PendingSignals.Work(1 + length / 16);
                uint crc = BinaryPrimitives.ReadUInt32BigEndian(all.AsSpan(at + 8 + length));
                if (crc != Crc32.Of(all.AsSpan(at + 4, length + 4))) throw new InvalidDataException("the PNG chunk " + type + " fails its CRC");
                ReadOnlySpan<byte> data = all.AsSpan(at + 8, length);
                if (colourType < 0 && type != "IHDR") throw new InvalidDataException("the PNG data does not start with its header");
                switch (type)
                {
                    case "IHDR":
                        if (length != 13) throw new InvalidDataException("the PNG header is damaged");
                        width = BinaryPrimitives.ReadInt32BigEndian(data);
                        height = BinaryPrimitives.ReadInt32BigEndian(data.Slice(4));
                        depth = data[8];
                        colourType = data[9];
                        interlace = data[12];
                        break;
                    case "PLTE": palette = data.ToArray(); break;
                    case "tRNS": transparency = data.ToArray(); break;
                    case "IDAT": compressed.Add(at + 8, length); break;
                    case "IEND": ended = true; break;
                    default:
                        if ((type[0] & 0x20) == 0)
                            throw new InvalidDataException("the PNG data holds the critical chunk " + type + ", which is not supported");
                        break;
                }
                at += length + 12;
            }
            if (width <= 0 || height <= 0) throw new InvalidDataException("the PNG image has no pixels");
            if (interlace != 0 && interlace != 1) throw new InvalidDataException("the PNG interlace method " + interlace + " is not valid");
            int channels = colourType switch { 0 => 1, 2 => 3, 3 => 1, 4 => 2, 6 => 4, _ => 0 };
            bool depthOk = colourType switch
            {
                0 => depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16,
                3 => depth == 1 || depth == 2 || depth == 4 || depth == 8,
                2 or 4 or 6 => depth == 8 || depth == 16,
                _ => false,
            };
            if (channels == 0 || !depthOk) throw new InvalidDataException("the PNG colour type " + colourType + " with " + depth + " bits is not valid");
            if (colourType == 3 && palette == null) throw new InvalidDataException("the PNG palette image has no palette");
            if ((long)width * height > ImageLimits.MaxPixels)
                throw Blocks.TooLarge("the PNG image is " + width + " x " + height + " pixels, more than the "
                                                + ImageLimits.MaxPixels + " (2^26) an image may have");
            if (colourType == 0 && transparency != null && transparency.Length != 2
                || colourType == 2 && transparency != null && transparency.Length != 6)
                throw new InvalidDataException("the PNG colour key (tRNS) is damaged: " + transparency.Length + " bytes");
            // Refused before anything is allocated. The inflated rows take no more than the
            // decoded pixels and at most two bytes more a row of each pass (its filter byte,
            // and a last byte part-filled below 8 bits a pixel); the passes have at most twice
            // the image's rows and two more, so the limits bound both.
            PixelFormat decoded = DecodedFormat(colourType, depth, transparency);
            int bpp = PixelLayout.Of(decoded).BytesPerPixel;
            long decodedBytes = (long)width * height * bpp;
            if (decodedBytes > ImageLimits.MaxBytes)
                throw Blocks.TooLarge("the PNG image is " + width + " x " + height + " pixels of " + decoded + ", "
                                                + decodedBytes + " bytes decoded, more than the " + ImageLimits.MaxBytes
                                                + " (2^28, 256 MiB) an image may take");
            PngPass[] passes = Passes(width, height, interlace, channels * depth, out long expected);
            // deflate expands at most about 1032 times: a header promising more is damaged
            if (expected > int.MaxValue || expected > compressed.Length * 1032 + 1024)
                throw new InvalidDataException("the PNG image data is truncated");
            int filterBpp = Math.Max(1, channels * depth / 8);
            int stride = width * bpp;
            bool plain = interlace == 0 && depth == 8 && colourType != 3 && transparency == null;
            // the plain rows are each inflated whole into their place before anything reads them
            byte[] pixels = plain ? GC.AllocateUninitializedArray<byte>((int)decodedBytes) : new byte[decodedBytes];
            using (var inflate = new ZLibStream(compressed, CompressionMode.Decompress))
            {
                if (plain)
                {
                    // the rows decoded are the rows inflated: inflated some rows at a time (a
                    // call each would cost more than the copy), each then copied to its place
                    // among the pixels and undone there against the row above it
                    int rowsAtOnce = Math.Max(1, Math.Min(height, ChunkSize / (stride + 1)));
                    var rows = new byte[rowsAtOnce * (stride + 1)];
                    for (int first = 0; first < height; first += rowsAtOnce)
                    {
                        int count = Math.Min(rowsAtOnce, height - first);
                        Inflate(inflate, rows.AsSpan(0, count * (stride + 1)));
                        for (int k = 0; k < count; k++)
                        {
                            Zorvik.Tesmar.Interop.PendingSignals.Work(1 + stride / 16);
                            int row = first + k;
                            byte filter = rows[k * (stride + 1)];
                            Span<byte> line = pixels.AsSpan(row * stride, stride);
                            rows.AsSpan(k * (stride + 1) + 1, stride).CopyTo(line);
                            ReadOnlySpan<byte> above = row > 0 ? pixels.AsSpan((row - 1) * stride, stride) : default;
                            if (!PngFilters.Undo(filter, line, above, filterBpp)) throw UnknownFilter(passes[0], row, filter);
                        }
                    }
                    return new TextureData(width, height, stride, bpp, decoded, pixels);
                }
                var raw = new byte[expected];
                Inflate(inflate, raw);
                var source = new PngSource(raw, depth, colourType, palette, transparency, bpp);
                foreach (PngPass pass in passes)
                {
                    Unfilter(pass, raw, filterBpp);
                    Decode(pass, source, pixels, stride);
                }
            }
            return new TextureData(width, height, stride, bpp, decoded, pixels);
        }

        /// <summary>
        /// Fills `into` from the inflated image data, which must hold that much: a chunk at a
        /// time, with a check for signals after each, since data that compresses well inflates
        /// to many MB in one read.
        /// </summary>
        private static void Inflate(ZLibStream inflate, Span<byte> into)
        {
            while (into.Length > 0)
            {
                int read;
                try
                {
                    read = inflate.Read(into.Slice(0, Math.Min(into.Length, ChunkSize)));
                }
                catch (InvalidDataException e)
                {
                    throw new InvalidDataException("the PNG image data is damaged", e);
                }
                if (read == 0) throw new InvalidDataException("the PNG image data is truncated");
                Zorvik.Tesmar.Interop.PendingSignals.Work(1 + read / 16);
                into = into.Slice(read);
            }
        }

        private static InvalidDataException UnknownFilter(PngPass pass, int row, int filter) =>
            new InvalidDataException("the PNG row " + row + (pass.Number > 0 ? " of pass " + pass.Number : "")
                                     + " names the unknown filter " + filter);

        /// <summary>
        /// The IDAT chunks' data, read where it lies in the file's bytes, one chunk after
        /// another, without a copy of its own.
        /// </summary>
        private sealed class IdatReader : Stream
        {
            private readonly byte[] _all;
            private readonly System.Collections.Generic.List<(int Start, int Length)> _chunks = new System.Collections.Generic.List<(int, int)>();
            private int _chunk, _at;
            private long _length;

            public IdatReader(byte[] all) => _all = all;

            public void Add(int start, int length)
            {
                if (length == 0) return;
                _chunks.Add((start, length));
                _length += length;
            }

            public override int Read(byte[] buffer, int offset, int count) => Read(buffer.AsSpan(offset, count));

            public override int Read(Span<byte> buffer)
            {
                while (_chunk < _chunks.Count && _at == _chunks[_chunk].Length)
                {
                    _chunk++;
                    _at = 0;
                }
                if (_chunk == _chunks.Count || buffer.IsEmpty) return 0;
                (int start, int length) = _chunks[_chunk];
                int take = Math.Min(buffer.Length, length - _at);
                _all.AsSpan(start + _at, take).CopyTo(buffer);
                _at += take;
                return take;
            }

            /// <summary>The compressed bytes in all.</summary>
            public override long Length => _length;
            public override bool CanRead => true;
            public override bool CanSeek => false;
            public override bool CanWrite => false;
            public override long Position { get => throw new NotSupportedException(); set => throw new NotSupportedException(); }
            public override void Flush() { }
            public override long Seek(long offset, SeekOrigin origin) => throw new NotSupportedException();
            public override void SetLength(long value) => throw new NotSupportedException();
            public override void Write(byte[] buffer, int offset, int count) => throw new NotSupportedException();
        }

        /// <summary>
        /// A run of filtered rows in the inflated data: the whole image, or one of the seven
        /// passes of an interlaced (Adam7) image, the pixels from (Left, Top) on every
        /// StepAcross-th column of every StepDown-th row. Each row is a filter byte and then
        /// RowBytes bytes of pixels, rows following each other from Start.
        /// </summary>
        private readonly struct PngPass
        {
            public readonly int Number, Left, Top, StepAcross, StepDown, Width, Height, RowBytes, Start;

            public PngPass(int number, int left, int top, int stepAcross, int stepDown, int width, int height, int rowBytes, int start)
            {
                Number = number; Left = left; Top = top; StepAcross = stepAcross; StepDown = stepDown;
                Width = width; Height = height; RowBytes = rowBytes; Start = start;
            }
        }

        /// <summary>Each Adam7 pass's first column and row, and its steps across and down.</summary>
        private static readonly int[,] Adam7 =
        {
            { 0, 0, 8, 8 }, { 4, 0, 8, 8 }, { 0, 4, 4, 8 }, { 2, 0, 4, 4 }, { 0, 2, 2, 4 }, { 1, 0, 2, 2 }, { 0, 1, 1, 2 },
        };

        /// <summary>
        /// The runs of rows an image's inflated data holds, in order, and their bytes in all: a
        /// plain image is one run; an interlaced one has a run for each of the seven passes that
        /// has pixels. A pass without pixels (of an image narrower or shorter than the pass grid
        /// of 8 x 8) has no bytes at all, not even filter bytes. Sizes are counted in 64 bits; a
        /// total past an array's size comes with no runs, and the caller refuses it.
        /// </summary>
        private static PngPass[] Passes(int width, int height, int interlace, int bitsPerPixel, out long total)
        {
            static long RowBytes(long pixels, int bits) => (pixels * bits + 7) / 8;
            total = 0;
            if (interlace == 0)
            {
                total = (RowBytes(width, bitsPerPixel) + 1) * height;
                return total > int.MaxValue ? Array.Empty<PngPass>()
                    : new[] { new PngPass(0, 0, 0, 1, 1, width, height, (int)RowBytes(width, bitsPerPixel), 0) };
            }
            var passes = new System.Collections.Generic.List<PngPass>(7);
            for (int p = 0; p < 7; p++)
            {
                int left = Adam7[p, 0], top = Adam7[p, 1], across = Adam7[p, 2], down = Adam7[p, 3];
                long columns = width > left ? ((long)width - left + across - 1) / across : 0;
                long rows = height > top ? ((long)height - top + down - 1) / down : 0;
                if (columns == 0 || rows == 0) continue;
                long start = total;
                total += (RowBytes(columns, bitsPerPixel) + 1) * rows;
                if (total > int.MaxValue) return Array.Empty<PngPass>();
                passes.Add(new PngPass(p + 1, left, top, across, down, (int)columns, (int)rows, (int)RowBytes(columns, bitsPerPixel), (int)start));
            }
            return passes.ToArray();
        }

        private static void Unfilter(PngPass pass, byte[] raw, int bpp)
        {
            int rowBytes = pass.RowBytes;
            for (int row = 0; row < pass.Height; row++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work(1 + rowBytes / 16);
                int start = pass.Start + row * (rowBytes + 1);
                byte filter = raw[start];
                ReadOnlySpan<byte> above = row > 0 ? raw.AsSpan(start - rowBytes, rowBytes) : default;
                if (!PngFilters.Undo(filter, raw.AsSpan(start + 1, rowBytes), above, bpp)) throw UnknownFilter(pass, row, filter);
            }
        }

        /// <summary>The unfiltered image data, what its samples are and the bytes of a decoded pixel.</summary>
        private sealed class PngSource
        {
            public readonly byte[] Raw, Palette, Transparency;
            public readonly int Depth, ColourType, Bpp;

            public PngSource(byte[] raw, int depth, int colourType, byte[] palette, byte[] transparency, int bpp)
            {
                Raw = raw; Depth = depth; ColourType = colourType; Palette = palette; Transparency = transparency; Bpp = bpp;
            }
        }

        /// <summary>
        /// Decodes one run of unfiltered rows straight into the image's pixels (rows of `stride`
        /// bytes), in the decoded format: pixel x of the run's row y is the image's pixel in
        /// column Left + x StepAcross of row Top + y StepDown.
        /// </summary>
        private static void Decode(PngPass pass, PngSource source, byte[] pixels, int stride)
        {
            int colourType = source.ColourType, depth = source.Depth, bpp = source.Bpp, width = pass.Width, rowBytes = pass.RowBytes;
            byte[] raw = source.Raw, palette = source.Palette, transparency = source.Transparency;
            if (transparency != null && (colourType == 0 || colourType == 2))
            {
                Keyed(pass, source, pixels, stride);
                return;
            }
            int step = pass.StepAcross * bpp;
            for (int y = 0; y < pass.Height; y++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work(1 + width * bpp / 16);
                int start = pass.Start + y * (rowBytes + 1) + 1;
                int first = (pass.Top + y * pass.StepDown) * stride + pass.Left * bpp;
                if (depth < 8)
                {
                    int perByte = 8 / depth, mask = (1 << depth) - 1;
                    for (int x = 0; x < width; x++)
                    {
                        int value = (raw[start + x / perByte] >> (8 - depth * (x % perByte + 1))) & mask;
                        if (colourType == 3) PaletteEntry(palette, transparency, value, pixels.AsSpan(first + x * step, bpp));
                        else pixels[first + x * step] = (byte)(value * 255 / mask);
                    }
                }
                else if (colourType == 3)
                {
                    for (int x = 0; x < width; x++) PaletteEntry(palette, transparency, raw[start + x], pixels.AsSpan(first + x * step, bpp));
                }
                else if (depth == 16)
                {
                    ReadOnlySpan<byte> line = raw.AsSpan(start, rowBytes);
                    for (int x = 0; x < width; x++)
                    {
                        Span<byte> target = pixels.AsSpan(first + x * step, bpp);
                        if (colourType == 4)
                        {
                            // grey with alpha, 16 bits: held as SHORT_RGBA
                            for (int k = 0; k < 3; k++) { target[2 * k] = line[x * 4 + 1]; target[2 * k + 1] = line[x * 4]; }
                            target[6] = line[x * 4 + 3];
                            target[7] = line[x * 4 + 2];
                        }
                        else
                        {
                            for (int i = 0; i + 1 < bpp; i += 2) { target[i] = line[x * bpp + i + 1]; target[i + 1] = line[x * bpp + i]; }
                        }
                    }
                }
                else if (step == bpp)
                {
                    raw.AsSpan(start, rowBytes).CopyTo(pixels.AsSpan(first));
                }
                else
                {
                    for (int x = 0; x < width; x++) raw.AsSpan(start + x * bpp, bpp).CopyTo(pixels.AsSpan(first + x * step));
                }
            }
        }

        /// <summary>
        /// The pixel format a PNG decodes into: palette images as RGB (RGBA with a tRNS),
        /// 16-bit samples as 16-bit formats (grey with alpha as SHORT_RGBA), a colour key as an
        /// alpha channel (see Keyed), everything else as the 8-bit format of its channels.
        /// </summary>
        private static PixelFormat DecodedFormat(int colourType, int depth, byte[] transparency)
        {
            if (transparency != null && (colourType == 0 || colourType == 2))
                return depth == 16 ? PixelFormat.ShortRgba : colourType == 0 ? PixelFormat.ByteLa : PixelFormat.R8G8B8A8;
            if (colourType == 3) return transparency != null ? PixelFormat.R8G8B8A8 : PixelFormat.R8G8B8;
            if (depth == 16)
                return colourType switch { 0 => PixelFormat.L16, 2 => PixelFormat.ShortRgb, _ => PixelFormat.ShortRgba };
            return colourType switch { 0 => PixelFormat.L8, 2 => PixelFormat.R8G8B8, 4 => PixelFormat.ByteLa, _ => PixelFormat.R8G8B8A8 };
        }

        /// <summary>
        /// A grey or RGB image with a colour key: each sample as the key's 16-bit values hold
        /// it (at the image's bit depth), the pixels whose every sample equals the key
        /// transparent, all others opaque. Grey of up to 8 bits becomes BYTE_LA and RGB of 8
        /// bits R8G8B8A8, with the samples as they are read without a key; 16 bits becomes
        /// SHORT_RGBA.
        /// </summary>
        private static void Keyed(PngPass pass, PngSource source, byte[] pixels, int stride)
        {
            int depth = source.Depth, bpp = source.Bpp, width = pass.Width, channels = source.ColourType == 0 ? 1 : 3;
            byte[] raw = source.Raw, key = source.Transparency;
            int step = pass.StepAcross * bpp;
            Span<int> sample = stackalloc int[3];
            Span<int> keyed = stackalloc int[3];
            for (int k = 0; k < channels; k++) keyed[k] = BinaryPrimitives.ReadUInt16BigEndian(key.AsSpan(2 * k));
            int mask = (1 << depth) - 1;
            for (int y = 0; y < pass.Height; y++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work(1 + width * bpp / 16);
                int start = pass.Start + y * (pass.RowBytes + 1) + 1;
                int first = (pass.Top + y * pass.StepDown) * stride + pass.Left * bpp;
                for (int x = 0; x < width; x++)
                {
                    bool transparent = true;
                    for (int k = 0; k < channels; k++)
                    {
                        if (depth < 8)
                        {
                            int perByte = 8 / depth;
                            sample[k] = (raw[start + x / perByte] >> (8 - depth * (x % perByte + 1))) & mask;
                        }
                        else if (depth == 8) sample[k] = raw[start + x * channels + k];
                        else sample[k] = BinaryPrimitives.ReadUInt16BigEndian(raw.AsSpan(start + 2 * (x * channels + k)));
                        transparent &= sample[k] == keyed[k];
                    }
                    Span<byte> pixel = pixels.AsSpan(first + x * step, bpp);
                    if (depth == 16)
                    {
                        for (int k = 0; k < 3; k++) BinaryPrimitives.WriteUInt16LittleEndian(pixel.Slice(2 * k), (ushort)sample[channels == 1 ? 0 : k]);
                        BinaryPrimitives.WriteUInt16LittleEndian(pixel.Slice(6), transparent ? (ushort)0 : ushort.MaxValue);
                    }
                    else
                    {
                        for (int k = 0; k < channels; k++) pixel[k] = (byte)(sample[k] * 255 / mask);
                        pixel[channels] = transparent ? (byte)0 : (byte)255;
                    }
                }
            }
        }

        private static void PaletteEntry(byte[] palette, byte[] transparency, int index, Span<byte> target)
        {
            if (index * 3 + 2 >= palette.Length) throw new InvalidDataException("the PNG pixel names the palette entry " + index + ", which is missing");
            target[0] = palette[index * 3];
            target[1] = palette[index * 3 + 1];
            target[2] = palette[index * 3 + 2];
            if (target.Length == 4) target[3] = transparency != null && index < transparency.Length ? transparency[index] : (byte)255;
        }
    }

    /// <summary>
    /// The CRC-32 of PNG chunks (polynomial 0xEDB88320): 64 bytes a step by carry-less
    /// multiplication where the processor has it (the folding of Gopal et al., "Fast CRC
    /// Computation for Generic Polynomials Using PCLMULQDQ Instruction", 2009), the bytes
    /// after the last whole 16 and any other machine's eight bytes a step through eight tables
    /// (table k: the CRC of a byte followed by k zero bytes).
    /// </summary>
    internal static class Crc32
    {
        private static readonly uint[] Tables = MakeTables();

        private static uint[] MakeTables()
        {
            var tables = new uint[8 * 256];
            for (uint n = 0; n < 256; n++)
            {
                uint c = n;
                for (int k = 0; k < 8; k++) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
                tables[n] = c;
            }
            for (int n = 0; n < 256; n++)
                for (int k = 1; k < 8; k++)
                {
                    uint previous = tables[(k - 1) * 256 + n];
                    tables[k * 256 + n] = tables[previous & 0xFF] ^ (previous >> 8);
                }
            return tables;
        }

        // compiled ahead of time, carry-less multiplication and all, for a machine that has it
        // (elsewhere the runtime compiles it at its first call)
        public static uint Of(ReadOnlySpan<byte> data)
        {
            uint c = 0xFFFFFFFFu;
            if (Pclmulqdq.IsSupported && data.Length >= 64)
            {
                int folded = data.Length & ~15;
                c = Folded(data.Slice(0, folded), c);
                data = data.Slice(folded);
            }
            uint[] t = Tables;
            while (data.Length >= 8)
            {
                uint low = BinaryPrimitives.ReadUInt32LittleEndian(data) ^ c;
                uint high = BinaryPrimitives.ReadUInt32LittleEndian(data.Slice(4));
                c = t[7 * 256 + (low & 0xFF)] ^ t[6 * 256 + ((low >> 8) & 0xFF)] ^ t[5 * 256 + ((low >> 16) & 0xFF)] ^ t[4 * 256 + (low >> 24)]
                    ^ t[3 * 256 + (high & 0xFF)] ^ t[2 * 256 + ((high >> 8) & 0xFF)] ^ t[256 + ((high >> 16) & 0xFF)] ^ t[high >> 24];
                data = data.Slice(8);
            }
            foreach (byte b in data) c = t[(c ^ b) & 0xFF] ^ (c >> 8);
            return c ^ 0xFFFFFFFFu;
        }

        /// <summary>The running CRC `c` carried over `data`, at least 64 bytes and a multiple of 16.</summary>
        private static uint Folded(ReadOnlySpan<byte> data, uint c)
        {
            // x^(4*128+64), x^(4*128), x^(128+64), x^128, x^64 mod P, each bit-reflected and shifted
            // by one; then P and its Barrett constant
            Vector128<ulong> k1k2 = Vector128.Create(0x0154442bd4UL, 0x01c6e41596UL);
            Vector128<ulong> k3k4 = Vector128.Create(0x01751997d0UL, 0x00ccaa009eUL);
            Vector128<ulong> k5 = Vector128.Create(0x0163cd6124UL, 0UL);
            Vector128<ulong> poly = Vector128.Create(0x01db710641UL, 0x01f7011641UL);
            Vector128<ulong> low32 = Vector128.Create(0xFFFFFFFFu, 0u, 0xFFFFFFFFu, 0u).AsUInt64();
            ref byte at = ref MemoryMarshal.GetReference(data);
            Vector128<ulong> x1 = Vector128.LoadUnsafe(ref at, 0).AsUInt64() ^ Vector128.CreateScalar(c).AsUInt64();
            Vector128<ulong> x2 = Vector128.LoadUnsafe(ref at, 16).AsUInt64();
            Vector128<ulong> x3 = Vector128.LoadUnsafe(ref at, 32).AsUInt64();
            Vector128<ulong> x4 = Vector128.LoadUnsafe(ref at, 48).AsUInt64();
            nuint i = 64, n = (nuint)data.Length;
            for (; i + 64 <= n; i += 64)
            {
                x1 = Fold(x1, k1k2) ^ Vector128.LoadUnsafe(ref at, i).AsUInt64();
                x2 = Fold(x2, k1k2) ^ Vector128.LoadUnsafe(ref at, i + 16).AsUInt64();
                x3 = Fold(x3, k1k2) ^ Vector128.LoadUnsafe(ref at, i + 32).AsUInt64();
                x4 = Fold(x4, k1k2) ^ Vector128.LoadUnsafe(ref at, i + 48).AsUInt64();
            }
            x1 = Fold(x1, k3k4) ^ x2;
            x1 = Fold(x1, k3k4) ^ x3;
            x1 = Fold(x1, k3k4) ^ x4;
            for (; i + 16 <= n; i += 16) x1 = Fold(x1, k3k4) ^ Vector128.LoadUnsafe(ref at, i).AsUInt64();
            // 128 bits to 64
            Vector128<ulong> x = Pclmulqdq.CarrylessMultiply(x1, k3k4, 0x10);
            x1 = Sse2.ShiftRightLogical128BitLane(x1, 8) ^ x;
            x = Sse2.ShiftRightLogical128BitLane(x1, 4);
            x1 = Pclmulqdq.CarrylessMultiply(x1 & low32, k5, 0x00) ^ x;
            // Barrett reduction to 32
            x = Pclmulqdq.CarrylessMultiply(x1 & low32, poly, 0x10);
            x = Pclmulqdq.CarrylessMultiply(x & low32, poly, 0x00);
            return (x1 ^ x).AsUInt32().GetElement(1);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static Vector128<ulong> Fold(Vector128<ulong> x, Vector128<ulong> k) =>
            Pclmulqdq.CarrylessMultiply(x, k, 0x00) ^ Pclmulqdq.CarrylessMultiply(x, k, 0x11);
    }
}
