using System;
using System.Collections.Generic;
using System.IO;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// What is left of a stream that cannot seek (a pipe), held in the blocks it was read into
    /// and read again as a stream that seeks, so that a reader that takes a stream (an OBJ's,
    /// through its window) costs the bytes once: gathered into one array, they cost twice while
    /// the blocks are copied into it. The blocks double from Blocks.Size up to Step, past which
    /// each is Step long, so that the room held past the bytes is one block at most, and the
    /// large ones stand where the collector never moves them.
    /// </summary>
    internal sealed class HeldBytes : Stream
    {
        private const int Step = 1 << 20;

        private readonly List<byte[]> blocks = new List<byte[]>();
        // where each block begins among the bytes
        private readonly List<long> starts = new List<long>();
        private readonly long length;
        private long position;
        // the block the last read ended in: the reads go forward
        private int at;

        /// <summary>
        /// Holds the rest of the stream, read a block of Blocks.Size at most a call, counted as it
        /// comes: a stream that gives more than Blocks.Limit is refused as soon as it has.
        /// </summary>
        public HeldBytes(Stream stream)
        {
            long total = 0;
            for (int size = Blocks.Size; ; size = Math.Min(size * 2, Step))
            {
                // a block reaches one byte past the limit at most: that byte is the refusal
                var block = new byte[Math.Min(size, Blocks.Limit - total + 1)];
                int filled = 0;
                for (int read = 1; filled < block.Length && read > 0; filled += read)
                    read = Blocks.ReadBlock(stream, block, filled, Math.Min(Blocks.Size, block.Length - filled));
                if (filled == 0) break;
                blocks.Add(block);
                starts.Add(total);
                total += filled;
                if (total > Blocks.Limit) throw Blocks.TooLong();
                if (filled < block.Length) break;
            }
            length = total;
        }

        /// <summary>The bytes as one array (the only block itself, when it holds them exactly).</summary>
        public byte[] ToArray()
        {
            if (blocks.Count == 1 && blocks[0].Length == length) return blocks[0];
            var all = new byte[length];
            for (int i = 0; i < blocks.Count; i++)
                Array.Copy(blocks[i], 0, all, starts[i], Math.Min(blocks[i].Length, length - starts[i]));
            return all;
        }

        public override int Read(byte[] buffer, int offset, int count) => Read(buffer.AsSpan(offset, count));

        public override int Read(Span<byte> buffer)
        {
            if (position >= length || buffer.Length == 0) return 0;
            if (at >= blocks.Count || starts[at] > position) at = 0;
            while (at + 1 < blocks.Count && starts[at + 1] <= position) at++;
            int from = (int)(position - starts[at]);
            int count = (int)Math.Min(buffer.Length, Math.Min(blocks[at].Length - from, length - position));
            blocks[at].AsSpan(from, count).CopyTo(buffer);
            position += count;
            return count;
        }

        public override long Seek(long offset, SeekOrigin origin)
        {
            long to = origin == SeekOrigin.Begin ? offset : origin == SeekOrigin.Current ? position + offset : length + offset;
            if (to < 0) throw new IOException("a seek before the start of the bytes");
            return position = to;
        }

        public override bool CanRead => true;
        public override bool CanSeek => true;
        public override bool CanWrite => false;
        public override long Length => length;
        public override long Position { get => position; set => Seek(value, SeekOrigin.Begin); }
        public override void Flush() { }
        public override void SetLength(long value) => throw new NotSupportedException();
        public override void Write(byte[] buffer, int offset, int count) => throw new NotSupportedException();
    }
}
