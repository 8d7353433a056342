using System;
using System.Collections.Generic;
using System.IO;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.IO
{
    internal static class Blocks
    {
        public const int Size = 64 * 1024;

        /// <summary>The most bytes a stream is read to: the largest array that can hold them.</summary>
        public static readonly long DefaultLimit = Array.MaxLength;

        /// <summary>The most bytes a stream is read to (the test probe lowers it).</summary>
        internal static long Limit = DefaultLimit;

        internal static IOException TooLong() =>
            new IOException("the stream gives more than " + Limit + " bytes, the most a stream is read to");

        /// <summary>
        /// What is left of a stream, from where it stands. A stream that can seek is read as a
        /// named file is (ReadSized), so that a large Python file object costs its size once;
        /// any other is gathered block by block. Its end is found by seeking there and back
        /// rather than by its length: a Python file's failure then reaches the caller as the
        /// file's own error, as a failed read does, not wrapped in the length query's.
        /// </summary>
        public static byte[] ReadAll(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            if (!stream.CanSeek) return Gather(stream);
            long here = stream.Position;
            long end = stream.Seek(0, SeekOrigin.End);
            stream.Seek(here, SeekOrigin.Begin);
            return ReadSized(stream, end - here);
        }

        /// <summary>
        /// What is left of the stream, after the whole of `first` when it was read from it
        /// already: gathered in blocks kept as they fill (each read still asks for Size bytes
        /// at most) and copied once into an array of the length they add up to, so that the
        /// input costs its size twice at most while it is read, where a buffer grown by
        /// doubling costs up to three times and leaves its earlier copies behind. The bytes are
        /// counted as they come: a stream that gives more than Limit is refused as soon as it
        /// has, so that one without end costs no more than the limit.
        /// </summary>
        private static byte[] Gather(Stream stream, byte[] first = null) => Gathered.Of(stream, first).Joined();

        /// <summary>What is left of a stream that cannot seek, as the blocks it came in (see Gather).</summary>
        public static Gathered GatherBlocks(Stream stream) => Gathered.Of(stream, null);

        /// <summary>
        /// The bytes of a stream as the blocks they were read in, which a reader that takes them
        /// in order can read without their joined copy (Reading), letting each block go once it
        /// has read past it.
        /// </summary>
        internal sealed class Gathered
        {
            private readonly List<byte[]> _blocks = new List<byte[]>();
            private int _last;

            public long Length { get; private set; }

            internal static Gathered Of(Stream stream, byte[] first)
            {
                var gathered = new Gathered();
                List<byte[]> blocks = gathered._blocks;
                if (first != null) blocks.Add(first);
                long total = first?.Length ?? 0;
                int last = first?.Length ?? 0;
                if (total > Limit) throw TooLong();
                // blocks of one size, so that the last, which the stream may fill only in part,
                // leaves a block's room at most unused, whatever the stream's length
                for (;;)
                {
                    // a block reaches one byte past the limit at most: that byte is the refusal
                    var block = new byte[Math.Min(Size, Limit - total + 1)];
                    int filled = 0;
                    for (int read = 1; filled < block.Length && read > 0; filled += read)
                        read = ReadBlock(stream, block, filled, Math.Min(Size, block.Length - filled));
                    if (filled == 0) break;
                    blocks.Add(block);
                    total += filled;
                    last = filled;
                    if (total > Limit) throw TooLong();
                    if (filled < block.Length) break;
                }
                gathered.Length = total;
                gathered._last = last;
                return gathered;
            }

            private int LengthOf(int block) => block == _blocks.Count - 1 ? _last : _blocks[block].Length;

            /// <summary>The bytes as one array: the only block where it holds them all, else their copy.</summary>
            public byte[] Joined()
            {
                if (_blocks.Count == 0) return Array.Empty<byte>();
                if (_blocks.Count == 1 && _last == _blocks[0].Length) return _blocks[0];
                var all = new byte[Length];
                long at = 0;
                for (int i = 0; i < _blocks.Count; i++)
                {
                    Array.Copy(_blocks[i], 0, all, at, LengthOf(i));
                    at += LengthOf(i);
                }
                return all;
            }

            /// <summary>
            /// A stream over the blocks that seeks; once `LetGo` is set, a read past a block lets
            /// it go, and the stream no longer goes back before it (Joined then fails).
            /// </summary>
            public Reader Reading() => new Reader(this);

            internal sealed class Reader : Stream
            {
                private readonly Gathered _bytes;
                private long _position;
                private int _block;      // the block holding _position, and where it begins
                private long _blockStart;

                public Reader(Gathered bytes) => _bytes = bytes;

                public bool LetGo { get; set; }

                public override bool CanRead => true;
                public override bool CanSeek => true;
                public override bool CanWrite => false;
                public override long Length => _bytes.Length;

                public override long Position
                {
                    get => _position;
                    set => Seek(value, SeekOrigin.Begin);
                }

                public override long Seek(long offset, SeekOrigin origin)
                {
                    long to = origin == SeekOrigin.Begin ? offset : origin == SeekOrigin.Current ? _position + offset : _bytes.Length + offset;
                    if (to < 0) throw new IOException("a seek before the beginning of the stream");
                    if (to < _blockStart)
                    {
                        if (_bytes._blocks[0] == null) throw new InvalidOperationException("the blocks before the position are let go");
                        _block = 0;
                        _blockStart = 0;
                    }
                    _position = to;
                    return to;
                }

                public override int Read(byte[] buffer, int offset, int count) => Read(buffer.AsSpan(offset, count));

                public override int Read(Span<byte> into)
                {
                    List<byte[]> blocks = _bytes._blocks;
                    int done = 0;
                    while (done < into.Length && _block < blocks.Count)
                    {
                        int length = blocks[_block] == null ? 0 : _bytes.LengthOf(_block);
                        long within = _position - _blockStart;
                        if (within >= length)
                        {
                            if (LetGo) blocks[_block] = null;
                            _blockStart += length;
                            _block++;
                            continue;
                        }
                        if (blocks[_block] == null) throw new InvalidOperationException("the blocks before the position are let go");
                        int n = (int)Math.Min(length - within, into.Length - done);
                        blocks[_block].AsSpan((int)within, n).CopyTo(into.Slice(done));
                        done += n;
                        _position += n;
                    }
                    return done;
                }

                public override void Flush()
                {
                }

                public override void SetLength(long value) => throw new NotSupportedException();
                public override void Write(byte[] buffer, int offset, int count) => throw new NotSupportedException();
            }
        }

        /// <summary>
        /// A file read from where it stands into one array of the length it tells it has left
        /// (`left`), so that a large file costs its size once, not the copies of a growing
        /// buffer; a file that is still growing, or that tells no length (as files of the
        /// system's own do), is read to its end all the same.
        /// </summary>
        private static byte[] ReadSized(Stream file, long left)
        {
            if (left <= 0 || left > Limit) return Gather(file);
            var data = new byte[left];
            int filled = 0;
            for (int read = 1; filled < data.Length && read > 0; filled += read)
                read = ReadBlock(file, data, filled, Math.Min(Size, data.Length - filled));
            if (filled < data.Length) return data.AsSpan(0, filled).ToArray();
            return Gather(file, data);
        }

        /// <summary>One read of a block at most, the signal handlers run first (PendingSignals).</summary>
        internal static int ReadBlock(Stream stream, byte[] into, int at, int count)
        {
            PendingSignals.Check();
            return stream.Read(into, at, count);
        }

        public static void WriteAll(Stream stream, byte[] data)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            if (!stream.CanWrite) throw new NotSupportedException("the stream cannot be written");
            for (int offset = 0; offset < data.Length; offset += Size)
            {
                PendingSignals.Check();
                stream.Write(data, offset, Math.Min(Size, data.Length - offset));
            }
            stream.Flush();
        }

        /// <summary>A whole named file, its name resolved as the system resolves it (see SystemFiles).</summary>
        public static byte[] ReadFile(string fileName, string parameter = "file_name")
        {
            using (Stream file = SystemFiles.OpenRead(fileName, parameter))
                return ReadOpened(file);
        }

        /// <summary>
        /// Runs a reader over the whole named file. Where the reader refuses the content (an
        /// ImportException or an InvalidDataException), the same type is raised again as
        /// "'name' cannot be opened: why", the name as the caller gave it (see SystemFiles.Shown)
        /// and the refusal as its inner exception; so is a NotSupportedException the reader marked
        /// as a refusal of the content (TooLarge: an image larger than the limits). The file
        /// layer's own errors already name the file and pass as they are, as do bad arguments
        /// and formats this library does not read.
        /// </summary>
        public static T ReadFile<T>(string fileName, Func<byte[], T> reader, string parameter = "file_name")
        {
            byte[] data = ReadFile(fileName, parameter);
            return Refusing(fileName, () => reader(data));
        }

        /// <summary>
        /// Runs a reader over the named file as a stream, which it reads as it needs (a file that
        /// seeks need never be held whole); its refusals are raised again as ReadFile's are.
        /// </summary>
        public static T OpenFile<T>(string fileName, Func<Stream, T> reader, string parameter = "file_name")
        {
            using (Stream file = SystemFiles.OpenRead(fileName, parameter))
                return Refusing(fileName, () => reader(file));
        }

        /// <summary>What a file as the reader takes it gives: all of it, from where it stands (see ReadFile).</summary>
        public static byte[] ReadOpened(Stream file) => file.CanSeek ? ReadSized(file, file.Length - file.Position) : Gather(file);

        private static T Refusing<T>(string fileName, Func<T> reader)
        {
            try
            {
                return reader();
            }
            catch (ImportException e)
            {
                throw new ImportException(Refused(fileName, e), e);
            }
            catch (InvalidDataException e)
            {
                throw new InvalidDataException(Refused(fileName, e), e);
            }
            catch (NotSupportedException e) when (e.Data.Contains(ContentTooLarge))
            {
                throw new NotSupportedException(Refused(fileName, e), e);
            }
        }

        private const string ContentTooLarge = "content too large";

        /// <summary>The refusal of content that asks for more than a limit allows, which an open by name names the file in.</summary>
        public static NotSupportedException TooLarge(string message)
        {
            var refusal = new NotSupportedException(message);
            refusal.Data[ContentTooLarge] = true;
            return refusal;
        }

        private static string Refused(string fileName, Exception e) => SystemFiles.Shown(fileName) + " cannot be opened: " + e.Message;

        /// <summary>Writes a whole file by the one rule for named files (see FileReplacement).</summary>
        public static void WriteFile(string fileName, byte[] data)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            FileReplacement.Write(fileName, file => WriteAll(file, data));
        }
    }
}
