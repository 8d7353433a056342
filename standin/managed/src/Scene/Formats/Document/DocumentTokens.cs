using System;
using System.Buffers.Text;
using System.Globalization;
using System.Text;
using Zorvik.Orbyte.Formats;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// The tokens of a document of the later forms, read where they lie in its bytes, one ahead
    /// of the reader, through a bounded window over them (DocumentWindow): only a quoted token
    /// is made a string, so that the text of a document is never held but as the window's
    /// bytes. Every token, in the check and in the reading, is read by Scan, one at a time, in
    /// one loop over the text, a token or a line break the window ends part way through read on
    /// once it is refilled. A token ends at a blank (a space or a tab) or a line break (a line feed, a carriage
    /// return and line feed, or a carriage return alone); a quoted one at its closing quote.
    /// </summary>
    internal sealed class DocumentTokens
    {
        private readonly DocumentWindow _w;
        private readonly long _start;

        /// <summary>Where the reader stands: the token ahead and what it needs of the one before.</summary>
        public struct Place
        {
            // where the token after the one ahead is looked for, and the line there
            public long Pos;
            public int LineAtPos;
            // the token ahead: its bytes (a quoted one's between its quotes), its line, its text when quoted
            public long Start, End;
            public int Line;
            public bool Quoted;
            public string Text;
            // tokens taken, and the line of the last one taken
            public long Taken;
            public int PreviousLine;
        }

        public Place At;

        /// <summary>The tokens the reader takes: all but the fourth form's closing line.</summary>
        public long Total { get; private set; }

        private char[] _chars = new char[256];
        private readonly StringBuilder _quoted = new StringBuilder();

        public DocumentTokens(DocumentWindow window, long start)
        {
            _w = window;
            _start = start;
        }

        /// <summary>
        /// Reads every token once, as the reader will, with nothing kept: refuses a malformed
        /// string and, in the fourth form, a closing line missing, malformed or not the last, and
        /// counts the tokens before it. The line of a token is known only here on its first
        /// reading, so the refusals come in the order a reading of the whole text finds them.
        /// </summary>
        public (int count, int line) Check(int form)
        {
            var place = new Place { Pos = _start, LineAtPos = 2, PreviousLine = 1 };
            // the last four tokens: the one read (k), and the three before it
            var lines = new int[4];
            var starts = new long[4];
            var ends = new long[4];
            var quoted = new bool[4];
            // whether each is "end", and the count each after an "end" gives (-1: none), found while the window holds it
            var ending = new bool[4];
            var counts = new int[4];
            long n = 0;
            ImportException follows = null;
            while (Scan(ref place, false))
            {
                int k = (int)(n & 3);
                lines[k] = place.Line;
                starts[k] = place.Start;
                ends[k] = place.End;
                quoted[k] = place.Quoted;
                ending[k] = !place.Quoted && _w.Span(place.Start, place.End).SequenceEqual("end"u8);
                counts[k] = -1;
                if (n > 0 && ending[(int)((n - 1) & 3)] && !place.Quoted
                    && int.TryParse(_w.Span(place.Start, place.End), NumberStyles.None, CultureInfo.InvariantCulture, out int given))
                    counts[k] = given;
                n++;
                // the closing line given before the last: the token two back is "end" and alone on its line with one more
                if (form >= 4 && follows == null && n >= 3)
                {
                    int at = (int)((n - 3) & 3), count = (int)((n - 2) & 3);
                    if (ending[at] && lines[count] == lines[at] && lines[k] != lines[at]
                        && (n == 3 || lines[(int)((n - 4) & 3)] != lines[at]))
                        follows = DocumentReader.Fault(lines[k], "a line follows the closing line " + Echo.Line("end " + Text(starts[count], ends[count], quoted[count]))
                                                              + " (line " + lines[at] + "), which must be the document's last");
                }
            }
            Total = n;
            if (form < 4) return (0, 0);
            if (follows != null) throw follows;
            int last = n > 0 ? lines[(int)((n - 1) & 3)] : 1;
            int endAt = (int)((n - 2) & 3), countAt = (int)((n - 1) & 3);
            if (n < 2 || !ending[endAt] || lines[countAt] != lines[endAt]
                || (n > 2 && lines[(int)((n - 3) & 3)] == lines[endAt]))
                throw DocumentReader.Fault(last, "the document ends without its closing line 'end <count of objects>'");
            int objects = counts[countAt];
            if (objects < 0)
                throw DocumentReader.Fault(last, "a malformed count on the closing line: " + Echo.Line(Text(starts[countAt], ends[countAt], quoted[countAt])));
            Total = n - 2;
            return (objects, last);
        }

        /// <summary>The text of a token the check read, made again from its bytes (a quoted one unescaped).</summary>
        private string Text(long start, long end, bool quoted)
        {
            if (!quoted) return Encoding.UTF8.GetString(_w.Span(start, end));
            var place = new Place { Pos = start - 1, LineAtPos = 0 };
            Scan(ref place, true);
            return place.Text;
        }

        /// <summary>Takes the first token ahead; the reader starts there.</summary>
        public void Begin()
        {
            At = new Place { Pos = _start, LineAtPos = 2, PreviousLine = 1 };
            Ahead();
        }

        public bool AtEnd => At.Taken >= Total;

        /// <summary>Takes the token ahead and reads the next.</summary>
        public void Next()
        {
            At.PreviousLine = At.Line;
            At.Taken++;
            Ahead();
        }

        private void Ahead()
        {
            // the bytes are read again from the file or stream: one that changed since the check may hold fewer tokens
            if (At.Taken < Total && !Scan(ref At, true)) throw DocumentReader.Fault(At.PreviousLine, "the document changed while it was read");
            if (At.Taken >= Total) At.Text = null;
        }

        /// <summary>The token ahead's bytes; a quoted token's are its text's, escapes and all.</summary>
        public ReadOnlySpan<byte> Bytes => _w.Span(At.Start, At.End);

        /// <summary>Whether the token ahead is the word (unquoted).</summary>
        public bool Is(ReadOnlySpan<byte> word) => !AtEnd && !At.Quoted && Bytes.SequenceEqual(word);

        /// <summary>The token ahead as text, for a refusal or a name looked up once.</summary>
        public string Text() => At.Quoted ? At.Text : Encoding.UTF8.GetString(Bytes);

        /// <summary>The token ahead's characters, in a buffer the next call reuses: for looking up a name with nothing made.</summary>
        public ReadOnlySpan<char> Chars()
        {
            ReadOnlySpan<byte> bytes = Bytes;
            if (_chars.Length < bytes.Length) _chars = new char[Math.Max(bytes.Length, 2 * _chars.Length)];
            int i = 0;
            for (; i < bytes.Length && bytes[i] < 0x80; i++) _chars[i] = (char)bytes[i];
            if (i == bytes.Length) return _chars.AsSpan(0, i);
            int written = Encoding.UTF8.GetChars(bytes, _chars);
            return _chars.AsSpan(0, written);
        }

        /// <summary>The bytes a base64 token gives; false when it is malformed.</summary>
        public bool TryBase64(out byte[] bytes)
        {
            ReadOnlySpan<byte> text = Bytes;
            bytes = null;
            if (text.Length % 4 != 0) return false;
            int padding = text.Length == 0 ? 0 : text[text.Length - 1] != '=' ? 0 : text[text.Length - 2] == '=' ? 2 : 1;
            var made = new byte[text.Length / 4 * 3 - padding];
            if (Base64.DecodeFromUtf8(text, made, out int read, out int written) != System.Buffers.OperationStatus.Done
                || read != text.Length || written != made.Length)
                return false;
            bytes = made;
            return true;
        }

        /// <summary>
        /// Reads the token after place.Pos into place, its line and the next place to look;
        /// false at the end of the text. A quoted token's text is made only when asked.
        /// </summary>
        private bool Scan(ref Place place, bool text)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            DocumentWindow w = _w;
            int i = w.Index(place.Pos), line = place.LineAtPos, moved;
            byte[] data = w.Buffer;
            int length = w.Length;
            while (true)
            {
                if (i >= length)
                {
                    bool more = w.Fill(i, out moved);
                    i -= moved;
                    (data, length) = (w.Buffer, w.Length);
                    if (!more) break;
                }
                byte c = data[i];
                if (c == '\n')
                {
                    line++;
                    i++;
                }
                else if (c == '\r')
                {
                    line++;
                    if (i + 1 >= length)
                    {
                        w.Fill(i, out moved);
                        i -= moved;
                        (data, length) = (w.Buffer, w.Length);
                    }
                    i += i + 1 < length && data[i + 1] == '\n' ? 2 : 1;
                }
                else if (c == ' ' || c == '\t') i++;
                else break;
            }
            if (i >= length)
            {
                place.Pos = w.Origin + i;
                place.LineAtPos = line;
                return false;
            }
            place.Line = line;
            place.Quoted = data[i] == '"';
            int start;
            if (!place.Quoted)
            {
                start = i;
                while (true)
                {
                    if (i >= length)
                    {
                        bool more = w.Fill(start, out moved);
                        i -= moved;
                        start -= moved;
                        (data, length) = (w.Buffer, w.Length);
                        if (!more) break;
                    }
                    byte c = data[i];
                    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
                    i++;
                }
                place.Start = w.Origin + start;
                place.End = w.Origin + i;
                place.Text = null;
            }
            else
            {
                start = ++i;
                _quoted.Clear();
                int run = i;
                bool escaped = false;
                for (; ; i++)
                {
                    if (i >= length)
                    {
                        w.Fill(start, out moved);
                        i -= moved;
                        start -= moved;
                        run -= moved;
                        (data, length) = (w.Buffer, w.Length);
                    }
                    if (i >= length || data[i] == '\n' || data[i] == '\r') throw DocumentReader.Fault(line, "a string without its closing quote");
                    byte c = data[i];
                    if (c == '"') break;
                    if (c != '\\') continue;
                    escaped = true;
                    // the escape whole in the window: \uXXXX is six bytes
                    for (bool more = true; more && length - i < 6;)
                    {
                        more = w.Fill(start, out moved);
                        i -= moved;
                        start -= moved;
                        run -= moved;
                        (data, length) = (w.Buffer, w.Length);
                    }
                    if (text) Append(run, i);
                    if (!DocumentText.TryUnescape(data.AsSpan(0, length), ref i, text ? _quoted : null))
                        throw DocumentReader.Fault(line, i + 1 < length && data[i + 1] == 'u' ? "a malformed \\u escape in a string" : "an unknown escape in a string");
                    run = i + 1;
                }
                if (text && !escaped) place.Text = Encoding.UTF8.GetString(data, start, i - start);
                else if (text)
                {
                    Append(run, i);
                    place.Text = _quoted.ToString();
                }
                place.Start = w.Origin + start;
                place.End = w.Origin + i++;
            }
            place.Pos = w.Origin + i;
            place.LineAtPos = line;
            return true;
        }

        private void Append(int from, int to)
        {
            if (to <= from) return;
            ReadOnlySpan<byte> bytes = _w.Buffer.AsSpan(from, to - from);
            int count = Encoding.UTF8.GetCharCount(bytes);
            if (_chars.Length < count) _chars = new char[Math.Max(count, 2 * _chars.Length)];
            int written = Encoding.UTF8.GetChars(bytes, _chars);
            _quoted.Append(_chars, 0, written);
        }
    }
}
