using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace Zorvik.Orbyte.Formats
{

    /// <summary>
    /// The stand-in's PDF container: a PDF header followed by embedded 3D blocks, each an
    /// object whose stream holds a scene document; extraction gives those blocks back.
    /// </summary>
    internal static class PdfContainer
    {
        private const string Header = "%PDF-1.7\n%orbyte stand-in 3D container\n";

        public static byte[] Write(Scene scene, PdfSaveOptions options)
        {
            byte[] block = scene.Document();
            var output = new MemoryStream();
            void Text(string s)
            {
                byte[] b = Encoding.ASCII.GetBytes(s);
                output.Write(b, 0, b.Length);
            }
            Text(Header);
            Text("1 0 obj\n<< /Type /3D /Subtype /OrbyteScene /RenderMode /" + (options?.RenderMode ?? PdfRenderMode.Solid)
                 + " /Length " + block.Length + " >>\nstream\n");
            output.Write(block, 0, block.Length);
            Text("\nendstream\nendobj\n%%EOF\n");
            return output.ToArray();
        }

        /// <summary>Reads a 3D block into the scene: a scene document, or the block is refused as holding none.</summary>
        public static void ReadScene(Scene scene, byte[] block)
        {
            if (!FormatDetection.IsDocument(block)) throw new ImportException("PDF: a 3D block that holds no scene document");
            scene.ReadDocument(block);
        }

        public static List<byte[]> Blocks(byte[] data)
        {
            string text = Encoding.ASCII.GetString(data);
            if (!text.StartsWith(Header, StringComparison.Ordinal))
                throw new ImportException("not a PDF file this library wrote");
            var blocks = new List<byte[]>();
            int at = Header.Length;
            while (true)
            {
                int length = text.IndexOf("/Length ", at, StringComparison.Ordinal);
                if (length < 0) break;
                int close = text.IndexOf(" >>\nstream\n", length, StringComparison.Ordinal);
                if (close < 0) throw new ImportException("PDF: a block without its stream");
                if (!int.TryParse(text.Substring(length + 8, close - length - 8), NumberStyles.None,
                        CultureInfo.InvariantCulture, out int size))
                    throw new ImportException("PDF: a block of unreadable length");
                int start = close + 11;
                if (size > data.Length - start) throw new ImportException("PDF: a block runs past the end of the file");
                var block = new byte[size];
                Array.Copy(data, start, block, 0, size);
                blocks.Add(block);
                at = start + size;
            }
            return blocks;
        }
    }
}
