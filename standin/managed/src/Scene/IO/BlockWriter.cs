using System;
using System.Buffers.Binary;
using System.Globalization;
using System.IO;
using System.Text;
using System.Runtime.CompilerServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// What a writer of a format writes through: text and little-endian numbers gathered into
    /// blocks of Blocks.Size bytes, each crossing to the stream as it fills, so that a file
    /// costs its writer two blocks, whatever its size, and a Python stream is crossed once a
    /// block. Every block but the last is whole, as when a whole file was handed over in blocks.
    /// Numbers are formatted straight into the block, as ToString("R") with the invariant
    /// culture writes them, without a string made of each.
    /// </summary>
    internal sealed class BlockWriter
    {
        private readonly Stream stream;
        // a block, and room past it for what is written while it fills
        private readonly byte[] block = new byte[2 * Blocks.Size];
        private int used;

        // the longest text a number of a double, a float or an int takes, with room to spare
        private const int NumberRoom = 64;

        public BlockWriter(Stream stream)
        {
            this.stream = stream ?? throw new ArgumentNullException(nameof(stream));
            if (!stream.CanWrite) throw new NotSupportedException("the stream cannot be written");
        }

        /// <summary>Runs a writer over the stream and hands the last block over, then flushes the stream.</summary>
        public static void To(Stream stream, Action<BlockWriter> write)
        {
            var writer = new BlockWriter(stream);
            write(writer);
            writer.Finish();
        }

        /// <summary>
        /// Room at `used` for a piece of Blocks.Size bytes at most, a whole block having crossed
        /// first: a block crosses as soon as it fills, and the room past it holds the piece.
        /// </summary>
        private Span<byte> Room(int size)
        {
            if (used >= Blocks.Size) Cross();
            return block.AsSpan(used, size);
        }

        /// <summary>
        /// Hands each whole block over, and keeps the rest at the start. A block takes a writer a
        /// millisecond or two: the signal handlers run before each (PendingSignals).
        /// </summary>
        private void Cross()
        {
            PendingSignals.Check();
            int at = 0;
            for (; used - at >= Blocks.Size; at += Blocks.Size) stream.Write(block, at, Blocks.Size);
            if (at == 0) return;
            Array.Copy(block, at, block, 0, used - at);
            used -= at;
        }

        public void Finish()
        {
            Cross();
            if (used > 0) stream.Write(block, 0, used);
            used = 0;
            stream.Flush();
        }

        /// <summary>Text in UTF-8, as Encoding.UTF8 encodes it: a text of any length crosses in blocks.</summary>
        public BlockWriter Text(string text)
        {
            if (string.IsNullOrEmpty(text)) return this;
            int most = Encoding.UTF8.GetMaxByteCount(text.Length);
            if (most <= Blocks.Size)
            {
                // the room first: making it may hand the block over, and start it again
                Span<byte> room = Room(most);
                used += Encoding.UTF8.GetBytes(text, room);
                return this;
            }
            Bytes(Encoding.UTF8.GetBytes(text));
            return this;
        }

        public BlockWriter Char(char c)
        {
            Room(1)[0] = (byte)c;
            used++;
            return this;
        }

        public BlockWriter Bytes(ReadOnlySpan<byte> bytes)
        {
            while (bytes.Length > 0)
            {
                if (used >= Blocks.Size) Cross();
                int take = Math.Min(bytes.Length, block.Length - used);
                bytes.Slice(0, take).CopyTo(block.AsSpan(used));
                used += take;
                bytes = bytes.Slice(take);
            }
            return this;
        }

        public BlockWriter Number(double value)
        {
            Span<char> chars = stackalloc char[NumberRoom];
            if (!value.TryFormat(chars, out int written, "R", CultureInfo.InvariantCulture)) throw Unformatted();
            return Ascii(chars.Slice(0, written));
        }

        public BlockWriter Number(float value)
        {
            Span<char> chars = stackalloc char[NumberRoom];
            if (!value.TryFormat(chars, out int written, "R", CultureInfo.InvariantCulture)) throw Unformatted();
            return Ascii(chars.Slice(0, written));
        }

        public BlockWriter Number(long value)
        {
            Span<char> chars = stackalloc char[NumberRoom];
            if (!value.TryFormat(chars, out int written, default, CultureInfo.InvariantCulture)) throw Unformatted();
            return Ascii(chars.Slice(0, written));
        }

        private static InvalidOperationException Unformatted() => new InvalidOperationException("a number's text did not fit its room");

        // a number's text is ASCII: a byte a character
        private BlockWriter Ascii(ReadOnlySpan<char> chars)
        {
            Span<byte> room = Room(chars.Length);
            for (int i = 0; i < chars.Length; i++) room[i] = (byte)chars[i];
            used += chars.Length;
            return this;
        }

        public BlockWriter Double(double value)
        {
            BinaryPrimitives.WriteDoubleLittleEndian(Room(8), value);
            used += 8;
            return this;
        }

        public BlockWriter Single(float value)
        {
            BinaryPrimitives.WriteSingleLittleEndian(Room(4), value);
            used += 4;
            return this;
        }

        public BlockWriter Int(int value)
        {
            BinaryPrimitives.WriteInt32LittleEndian(Room(4), value);
            used += 4;
            return this;
        }

        public BlockWriter Byte(byte value)
        {
            Room(1)[0] = value;
            used++;
            return this;
        }

        /// <summary>
        /// Room for `size` bytes (Blocks.Size at most) after what is written, for a writer that
        /// puts a run of rows there itself; Advance then counts what it put. A block crosses
        /// (and the stream is called) only here, before the room is given: nothing changes the
        /// model between the room and its Advance but the writer itself.
        /// </summary>
        public Span<byte> Open(int size)
        {
            if (size > Blocks.Size) throw new ArgumentOutOfRangeException(nameof(size));
            return Room(size);
        }

        public void Advance(int count) => used += count;
    }
}
