using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>Recognises what this library writes and reads from the first bytes of a file.</summary>
    internal static class FormatDetection
    {
        public const int HeadSize = 4096;

        public static byte[] Head(Stream stream)
        {
            var head = new byte[HeadSize];
            int filled = 0;
            while (filled < HeadSize)
            {
                int read = stream.Read(head, filled, HeadSize - filled);
                if (read <= 0) break;
                filled += read;
            }
            Array.Resize(ref head, filled);
            return head;
        }

        /// <summary>How much of an input that does not tell its length detection reads at most: 1 MiB.</summary>
        public const int BoundedHead = 1 << 20;

        /// <summary>
        /// The length of an input whose head was read from a stream that does not tell it,
        /// decided from a bounded head: the rest is read in blocks and let go, up to one byte
        /// past the length a binary STL of the head's facet count has, and no further than
        /// BoundedHead. An input that ends within that is as long as it is; one that goes on
        /// past it has the length the count asks for, which nothing read contradicts, unless
        /// it already gave more than that. An endless stream ends the count too.
        /// </summary>
        public static long LengthOf(byte[] head, Stream stream)
        {
            // a binary STL: an 80-byte header, the facet count (uint32), 50 bytes a facet
            long asked = 84 + 50 * (long)BinaryPrimitives.ReadUInt32LittleEndian(head.AsSpan(80));
            long limit = Math.Min(asked + 1, BoundedHead);
            var block = new byte[Zorvik.Orbyte.IO.Blocks.Size];
            long count = head.Length;
            while (count < limit)
            {
                int read = stream.Read(block, 0, (int)Math.Min(block.Length, limit - count));
                if (read <= 0) return count;
                count += read;
            }
            return count > asked ? count : asked;
        }

        /// <summary>
        /// The format the first bytes show; the whole input's length is asked for only when the
        /// head could be a binary STL, which its length decides.
        /// </summary>
        public static FileFormat ByContent(byte[] head, Func<long> length)
        {
            // the text formats are told by the text after a byte order mark, as their readers
            // read it; the binary forms by their bytes as they stand
            int mark = MarkLength(head);
            string text = Encoding.ASCII.GetString(head, mark, head.Length - mark);
            if (IsDocument(text)) return FileFormat.SceneDocument;
            // a carriage return alone ends no PLY header line, but the reader is the one to say so,
            // as it does for the file named .ply
            if (IsPlyLine(text)) return FileFormat.PLY;
            if (head.AsSpan().StartsWith("%PDF-"u8)) return FileFormat.PDF;
            // a head shorter than a binary STL's header and count is no binary STL, whatever the length
            if (head.Length >= 84 && StlFiles.IsBinary(head, length())) return FileFormat.STLBinary;
            // the STL reader passes over blanks before "solid" as well
            if (StlFiles.BeginsAsText(text.TrimStart(' ', '\t', '\n', '\v', '\f', '\r'))) return FileFormat.STLASCII;
            // a line ends as the OBJ reader ends it: a carriage return alone ends a comment too;
            // a line that is no statement of the format (a material given inline, a tool's "$"
            // line) is passed over, as the reader passes over it
            bool comments = false, passed = false;
            foreach (string raw in text.Split('\n', '\r'))
            {
                string line = raw.Trim();
                if (line.Length == 0) continue;
                if (line[0] == '#')
                {
                    comments = true;
                    continue;
                }
                if (ObjFiles.IsStatement(line.Split(new[] { ' ', '\t' }, 2)[0])) return FileFormat.WavefrontOBJ;
                passed = true;
            }
            // text of comments alone is an OBJ of no statement (as an empty scene is saved), or
            // one whose comments run on past the head; so may be text of lines passed over that
            // runs on past it, whose reader tells which, refusing one of no statement
            if (!IsText(head, head.Length)) return null;
            return (comments && !passed) || (passed && head.Length >= HeadSize) ? FileFormat.WavefrontOBJ : null;
        }

        /// <summary>
        /// Whether the text's first line is a PLY's, as the reader takes it: "ply" and blanks after
        /// it, ended by a line feed or a carriage return.
        /// </summary>
        private static bool IsPlyLine(string text)
        {
            if (!text.StartsWith("ply", StringComparison.Ordinal)) return false;
            int at = 3;
            while (at < text.Length && (text[at] == ' ' || text[at] == '\t' || text[at] == '\v' || text[at] == '\f')) at++;
            return at < text.Length && (text[at] == '\n' || text[at] == '\r');
        }

        /// <summary>
        /// Whether text (after any byte order mark) begins as a scene document does: its first
        /// line, ended as the document's reader ends a line (a line feed, a carriage return or
        /// both), is a document header.
        /// </summary>
        public static bool IsDocument(string text) => Scene.IsDocumentHeader(text.Split('\n', '\r')[0]);

        /// <summary>Whether the bytes begin as a scene document does (IsDocument).</summary>
        public static bool IsDocument(ReadOnlySpan<byte> data)
        {
            int mark = MarkLength(data);
            return IsDocument(Encoding.ASCII.GetString(data.Slice(mark, Math.Min(data.Length - mark, HeadSize))));
        }

        /// <summary>
        /// The refusal of an input of no bytes, in every format, by path and through a stream alike:
        /// no format is told by nothing, and the one a name gives would read it as a scene of
        /// nothing or refuse it in its own words.
        /// </summary>
        public static ImportException Empty() => new ImportException("the file is empty");

        /// <summary>
        /// The format an open reads content in that shows none, under a name that names none (or
        /// none at all): one of the two formats that bear no mark of their own, OBJ for text and a
        /// binary STL for any other bytes, whose readers say why the content is neither. So a
        /// file whose name names the format refuses in the same words through a stream, which
        /// has no name.
        /// </summary>
        public static FileFormat ByKind(byte[] data, int count) =>
            IsText(data, Math.Min(count, HeadSize)) ? FileFormat.WavefrontOBJ : FileFormat.STLBinary;

        /// <summary>The refusal of an input of the format that changed while it was read, as its reader refuses one.</summary>
        public static Func<ImportException> Change(FileFormat format)
        {
            if (format == FileFormat.SceneDocument || format == FileFormat.PDF) return DocumentWindow.Change;
            if (format == FileFormat.WavefrontOBJ) return ObjFiles.Change;
            string name = format == FileFormat.PLY ? "PLY" : format == FileFormat.STLASCII || format == FileFormat.STLBinary ? "STL" : null;
            return () => new ImportException(name == null ? "the content changed while it was read" : name + ": the " + name + " changed while it was read");
        }

        /// <summary>
        /// The bytes of a UTF-8 byte order mark at the start of an input (3), or 0 without one.
        /// The text formats' readers pass over such a mark before their first line.
        /// </summary>
        public static int MarkLength(ReadOnlySpan<byte> data) => data.StartsWith(ByteOrderMark) ? ByteOrderMark.Length : 0;

        private static ReadOnlySpan<byte> ByteOrderMark => new byte[] { 0xEF, 0xBB, 0xBF };

        /// <summary>
        /// The format the file name's extension names, for content that showed none; an STL
        /// name over content that is not text is the binary form.
        /// </summary>
        public static FileFormat ByName(string fileName, byte[] head)
        {
            FileFormat named = FileFormat.GetFormatByExtension(fileName);
            return named == FileFormat.STLASCII && !IsText(head, head.Length) ? FileFormat.STLBinary : named;
        }

        /// <summary>Whether the bytes could be text: no control byte but tab, line and page ends.</summary>
        public static bool IsText(byte[] data, int count)
        {
            for (int i = 0; i < count; i++)
            {
                byte b = data[i];
                if (b < 0x20 && b != (byte)'\t' && b != (byte)'\n' && b != (byte)'\r' && b != 0x0b && b != 0x0c) return false;
            }
            return true;
        }
    }
}
