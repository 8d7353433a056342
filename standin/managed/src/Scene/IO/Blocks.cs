using System;
using System.Collections.Generic;
using System.IO;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.IO
{
    internal static class Blocks
    {
        public const int Size = 64 * 1024;

        /// <summary>The largest block a stream of no told length is gathered in.</summary>
        private const int Large = 4 << 20;

        /// <summary>The most bytes a stream is read to: the largest array that can hold them.</summary>
        public static readonly long DefaultLimit = Array.MaxLength;

        /// <summary>The most bytes a stream is read to (the test probe lowers it).</summary>
        internal static long Limit = DefaultLimit;

        internal static IOException TooLong() =>
            new IOException("the stream gives more than " + Limit + " bytes, the most a stream is read to");

        /// <summary>
        /// Whether the input holds a byte `ahead` bytes on from where it stands, which is where
        /// it is left: what a reader sizes by a stream's length must be there, and a stream's
        /// seek to its end answers what the stream says, not what it holds.
        /// </summary>
        public static bool Reaches(Stream input, long ahead)
        {
            long here = input.Position;
            input.Seek(here + ahead - 1, SeekOrigin.Begin);
            var last = new byte[1];
            int read = ReadBlock(input, last, 0, 1);
            input.Seek(here, SeekOrigin.Begin);
            return read == 1;
        }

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
        internal static byte[] Gather(Stream stream, byte[] first = null)
        {
            var blocks = new List<byte[]>();
            if (first != null) blocks.Add(first);
            long total = first?.Length ?? 0;
            int last = first?.Length ?? 0;
            if (total > Limit) throw TooLong();
            for (int size = Size; ; size = Math.Min(size * 2, Large))
            {
                // a block reaches one byte past the limit at most: that byte is the refusal
                var block = new byte[Math.Min(size, Limit - total + 1)];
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
            if (blocks.Count == 1 && last == blocks[0].Length) return blocks[0];
            var all = new byte[total];
            long at = 0;
            for (int i = 0; i < blocks.Count; i++)
            {
                int length = i == blocks.Count - 1 ? last : blocks[i].Length;
                Array.Copy(blocks[i], 0, all, at, length);
                at += length;
            }
            return all;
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
