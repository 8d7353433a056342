using System;
using System.Globalization;
using System.IO;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// Where a line of a text input ends, as every text reader here ends one: at a line feed,
    /// a carriage return, or the two together (files from systems that end lines with a
    /// carriage return alone hold no line feed at all). A line is a unit of the readers' work
    /// between two checks for signals (PendingSignals).
    /// </summary>
    internal static class LineBreaks
    {
        /// <summary>The end of the line that begins at `start` (its break, or the input's end), and where the next begins.</summary>
        public static int End(ReadOnlySpan<byte> data, int start, out int next)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            int found = data.Slice(start).IndexOfAny((byte)'\n', (byte)'\r');
            if (found < 0)
            {
                next = data.Length;
                return data.Length;
            }
            int end = start + found;
            next = end + (data[end] == (byte)'\r' && end + 1 < data.Length && data[end + 1] == (byte)'\n' ? 2 : 1);
            return end;
        }
    }

    /// <summary>
    /// The lines of a text input through a bounded window over its bytes (DocumentWindow), so
    /// that a file or a stream that seeks costs its reader a window, not its size. A line is
    /// held whole, the window grown to a line longer than it, until the next line is asked for;
    /// a place the window no longer holds is read again from the source. Lines end as
    /// LineBreaks ends them. Bytes of a stream (`counted`) are read no further than
    /// Blocks.Limit: one may never end.
    /// </summary>
    internal sealed class WindowLines
    {
        public readonly DocumentWindow Window;

        /// <summary>Where the bytes begin.</summary>
        public readonly long Start;

        private readonly bool counted;

        /// <summary>The bytes from start to where the source gives no more, through a window of `size` bytes at first.</summary>
        public WindowLines(Stream source, long start, bool counted, int size = int.MaxValue)
        {
            Window = new DocumentWindow(source, start, -1, size);
            Start = start;
            this.counted = counted;
        }

        /// <summary>DocumentWindow.Fill, refused past Blocks.Limit bytes of a stream.</summary>
        public bool Fill(int keep, out int moved)
        {
            DocumentWindow w = Window;
            bool more = w.Fill(keep, out moved);
            if (counted && w.Origin + w.Length - Start > Blocks.Limit) throw Blocks.TooLong();
            return more;
        }

        /// <summary>Whether a byte stands at the place.</summary>
        public bool More(long place)
        {
            int i = Window.Index(place);
            return i < Window.Length || Fill(i, out _);
        }

        /// <summary>
        /// The line that begins at `start`, held until the window next moves, and where the
        /// next begins: the line ends at a line feed, a carriage return or the two together,
        /// or at the end.
        /// </summary>
        public ReadOnlySpan<byte> Line(long start, out long next)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            DocumentWindow w = Window;
            int i = w.Index(start), scanned = i, end;
            while (true)
            {
                int found = w.Buffer.AsSpan(scanned, w.Length - scanned).IndexOfAny((byte)'\n', (byte)'\r');
                if (found >= 0)
                {
                    end = scanned + found;
                    // a carriage return the window ends on: whether a line feed follows it is in the next bytes
                    // (a fill moves the bytes held down, whether it finds more or not)
                    if (w.Buffer[end] == (byte)'\r' && end + 1 == w.Length)
                    {
                        Fill(i, out int shift);
                        i -= shift;
                        end -= shift;
                    }
                    bool pair = w.Buffer[end] == (byte)'\r' && end + 1 < w.Length && w.Buffer[end + 1] == (byte)'\n';
                    next = w.Origin + end + (pair ? 2 : 1);
                    break;
                }
                scanned = w.Length;
                bool more = Fill(i, out int moved);
                i -= moved;
                scanned -= moved;
                if (!more)
                {
                    end = w.Length;
                    next = w.Origin + end;
                    break;
                }
            }
            return w.Buffer.AsSpan(i, end - i);
        }
    }

    /// <summary>How a name is written into a line of a text format or a text header.</summary>
    internal static class LineNames
    {
        /// <summary>
        /// The name with each control character (line breaks, tabs, ...) and each line or paragraph
        /// separator (U+2028, U+2029) replaced by a space, so that it stays within its one line and
        /// the file stays readable by every reader; any other name is returned as it is, byte for byte.
        /// </summary>
        public static string Of(string name)
        {
            if (name == null) return null;
            int first = 0;
            while (first < name.Length && !Breaks(name[first])) first++;
            if (first == name.Length) return name;
            var text = new StringBuilder(name);
            for (int i = first; i < text.Length; i++)
            {
                if (Breaks(text[i])) text[i] = ' ';
            }
            return text.ToString();
        }

        private static bool Breaks(char c) => char.IsControl(c) || c == '\u2028' || c == '\u2029';
    }

    /// <summary>How an error shows a damaged line of an input.</summary>
    internal static class Echo
    {
        public const int Length = 80;

        /// <summary>
        /// The line quoted and escaped as Python's repr shows a string (a control byte is \x00,
        /// a tab \t), cut after about Length characters with "..." after the quote, so that
        /// no byte of the input reaches a terminal raw and a long line stays readable.
        /// </summary>
        public static string Line(string line)
        {
            if (line == null) return "None";
            char quote = line.IndexOf('\'') >= 0 && line.IndexOf('"') < 0 ? '"' : '\'';
            var text = new StringBuilder().Append(quote);
            int i = 0;
            for (; i < line.Length; i++)
            {
                string piece = Piece(line, ref i, quote);
                if (text.Length - 1 + piece.Length > Length)
                {
                    text.Append(quote).Append("...");
                    return text.ToString();
                }
                text.Append(piece);
            }
            return text.Append(quote).ToString();
        }

        private static string Piece(string line, ref int i, char quote)
        {
            char c = line[i];
            switch (c)
            {
                case '\\': return "\\\\";
                case '\t': return "\\t";
                case '\n': return "\\n";
                case '\r': return "\\r";
            }
            if (c == quote) return "\\" + c;
            if (char.IsHighSurrogate(c) && i + 1 < line.Length && char.IsLowSurrogate(line[i + 1]))
            {
                int code = char.ConvertToUtf32(c, line[i + 1]);
                i++;
                return Printable(CharUnicodeInfo.GetUnicodeCategory(code)) ? char.ConvertFromUtf32(code)
                    : "\\U" + code.ToString("x8", CultureInfo.InvariantCulture);
            }
            if (c == ' ' || (c != '\u007f' && Printable(CharUnicodeInfo.GetUnicodeCategory(c)))) return c.ToString();
            return c < 0x100 ? "\\x" + ((int)c).ToString("x2", CultureInfo.InvariantCulture)
                : "\\u" + ((int)c).ToString("x4", CultureInfo.InvariantCulture);
        }

        private static bool Printable(UnicodeCategory category)
        {
            switch (category)
            {
                case UnicodeCategory.Control:
                case UnicodeCategory.Format:
                case UnicodeCategory.Surrogate:
                case UnicodeCategory.PrivateUse:
                case UnicodeCategory.OtherNotAssigned:
                case UnicodeCategory.LineSeparator:
                case UnicodeCategory.ParagraphSeparator:
                case UnicodeCategory.SpaceSeparator:
                    return false;
                default:
                    return true;
            }
        }
    }
}
