using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Threading;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// What is left of a stream that cannot seek (a pipe), held in the blocks it was read into
    /// and read again as a stream that seeks, so that a reader that takes a stream (an OBJ's,
    /// through its window) costs the bytes once: gathered into one array, they cost twice while
    /// the blocks are copied into it. The blocks double from Blocks.Size up to Step, past which
    /// each is Step long, so that the room held past the bytes is one block at most. They are
    /// the process's memory, not the collector's: a pipe's bytes on the collector's heap pushed
    /// a large OBJ's read past the room the collector lets grow before it collects, and the
    /// collection then copied what the read had made so far (10 MB more at the peak of a
    /// 10.9 MB file's open). Disposing frees them; so does the finalizer of one never disposed.
    /// </summary>
    internal sealed unsafe class HeldBytes : Stream
    {
        private const int Step = 1 << 20;

        /// <summary>The bytes of blocks held so far in the process (the test probe reads it).</summary>
        internal static long Allocated;

        private readonly List<IntPtr> blocks = new List<IntPtr>();
        private readonly List<int> sizes = new List<int>();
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
            var piece = new byte[Blocks.Size];
            long total = 0;
            try
            {
                for (int size = Blocks.Size; ; size = Math.Min(size * 2, Step))
                {
                    // a block reaches one byte past the limit at most: that byte is the refusal
                    int room = (int)Math.Min(size, Blocks.Limit - total + 1);
                    var block = (IntPtr)NativeMemory.Alloc((nuint)room);
                    blocks.Add(block);
                    sizes.Add(room);
                    starts.Add(total);
                    Interlocked.Add(ref Allocated, room);
                    int filled = 0;
                    for (int read = 1; filled < room && read > 0; filled += read)
                    {
                        read = Blocks.ReadBlock(stream, piece, 0, Math.Min(piece.Length, room - filled));
                        piece.AsSpan(0, read).CopyTo(new Span<byte>((byte*)block + filled, read));
                    }
                    total += filled;
                    if (total > Blocks.Limit) throw Blocks.TooLong();
                    if (filled < room) break;
                }
            }
            catch
            {
                Free();
                throw;
            }
            length = total;
        }

        ~HeldBytes() => Free();

        protected override void Dispose(bool disposing)
        {
            Free();
            if (disposing) GC.SuppressFinalize(this);
            base.Dispose(disposing);
        }

        private void Free()
        {
            foreach (IntPtr block in blocks) NativeMemory.Free((void*)block);
            blocks.Clear();
        }

        private Span<byte> Block(int i) =>
            new Span<byte>((byte*)blocks[i], (int)Math.Min(sizes[i], length - starts[i]));

        /// <summary>The bytes as one array.</summary>
        public byte[] ToArray()
        {
            var all = new byte[length];
            for (int i = 0; i < blocks.Count; i++) Block(i).CopyTo(all.AsSpan((int)starts[i]));
            return all;
        }

        public override int Read(byte[] buffer, int offset, int count) => Read(buffer.AsSpan(offset, count));

        public override int Read(Span<byte> buffer)
        {
            if (blocks.Count == 0 && length > 0) throw new ObjectDisposedException(nameof(HeldBytes));
            if (position >= length || buffer.Length == 0) return 0;
            if (at >= blocks.Count || starts[at] > position) at = 0;
            while (at + 1 < blocks.Count && starts[at + 1] <= position) at++;
            Span<byte> block = Block(at).Slice((int)(position - starts[at]));
            int count = Math.Min(buffer.Length, block.Length);
            block.Slice(0, count).CopyTo(buffer);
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
