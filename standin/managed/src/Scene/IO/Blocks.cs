using System;
using System.IO;

namespace Zorvik.Orbyte.IO
{
    internal static class Blocks
    {
        public const int Size = 64 * 1024;

        public static byte[] ReadAll(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            var all = new MemoryStream();
            var block = new byte[Size];
            for (int read = stream.Read(block, 0, Size); read > 0; read = stream.Read(block, 0, Size))
                all.Write(block, 0, read);
            return all.ToArray();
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

        /// <summary>Writes a whole file by the one rule for named files (see FileReplacement).</summary>
        public static void WriteFile(string fileName, byte[] data)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            FileReplacement.Write(fileName, file => WriteAll(file, data));
        }
    }
}
