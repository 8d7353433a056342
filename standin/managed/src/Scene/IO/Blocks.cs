using System;
using System.IO;

namespace Zorvik.Orbyte.IO
{
    internal static class Blocks
    {
        public const int Size = 64 * 1024;

        /// <summary>
        /// What is left of a stream, from where it stands. A stream that can seek tells its
        /// length, and is read as a named file is (ReadSized), so that a large Python file
        /// object costs its size once; any other is gathered block by block.
        /// </summary>
        public static byte[] ReadAll(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            return stream.CanSeek ? ReadSized(stream) : Gather(stream, new MemoryStream());
        }

        /// <summary>What is left of the stream, appended to what `all` holds.</summary>
        private static byte[] Gather(Stream stream, MemoryStream all)
        {
            var block = new byte[Size];
            for (int read = stream.Read(block, 0, Size); read > 0; read = stream.Read(block, 0, Size))
                all.Write(block, 0, read);
            return all.ToArray();
        }

        /// <summary>
        /// A file read from where it stands into one array of the length it has left, so that
        /// a large file costs its size once, not the copies of a growing buffer; a file that
        /// is still growing, or that tells no length (as files of the system's own do), is read
        /// to its end all the same.
        /// </summary>
        private static byte[] ReadSized(Stream file)
        {
            long left = file.Length - file.Position;
            if (left <= 0 || left > Array.MaxLength) return Gather(file, new MemoryStream());
            var data = new byte[left];
            int filled = 0;
            for (int read = 1; filled < data.Length && read > 0; filled += read)
                read = file.Read(data, filled, Math.Min(Size, data.Length - filled));
            if (filled < data.Length) return data.AsSpan(0, filled).ToArray();
            var more = new byte[Size];
            int extra = file.Read(more, 0, Size);
            if (extra == 0) return data;
            var all = new MemoryStream();
            all.Write(data, 0, data.Length);
            all.Write(more, 0, extra);
            return Gather(file, all);
        }

        public static void WriteAll(Stream stream, byte[] data)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            if (!stream.CanWrite) throw new NotSupportedException("the stream cannot be written");
            for (int offset = 0; offset < data.Length; offset += Size)
                stream.Write(data, offset, Math.Min(Size, data.Length - offset));
            stream.Flush();
        }

        /// <summary>A whole named file, its name resolved as the system resolves it (see SystemFiles).</summary>
        public static byte[] ReadFile(string fileName, string parameter = "file_name")
        {
            using (Stream file = SystemFiles.OpenRead(fileName, parameter)) return ReadAll(file);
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
            try
            {
                return reader(data);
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
