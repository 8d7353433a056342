using System;
using System.IO;
using System.Text.Unicode;
using Zorvik.Orbyte.IO;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// A bounded window over bytes of a stream that seeks (a file, a Python file object, the
    /// bytes of one held whole): the window holds what the reader looks at, from the start of
    /// the token it reads on, and is refilled from the stream as the reader goes, so that a
    /// document costs its reader a window's size, not its own. A token longer than the window
    /// grows it to the token's length. A place the window no longer holds (a reader that goes
    /// back to read a line again, a refusal that names a token read before) is read again from
    /// the stream; a later pass that does so is checked whole once more where it ends (Changed).
    /// </summary>
    internal sealed class DocumentWindow
    {
        public const int DefaultSize = 64 * 1024;

        /// <summary>The bytes a window holds at first (the test probe lowers it, to split tokens and lines at every offset).</summary>
        internal static int Size = DefaultSize;

        private readonly Stream _source;

        // where the stream stands, as far as the window moved it
        private long _at = -1;

        /// <summary>The bytes held, from Origin on, Length of them.</summary>
        public byte[] Buffer;

        public long Origin;
        public int Length;

        /// <summary>Where the bytes end: given, or found where the stream first gives no more (long.MaxValue until then).</summary>
        public long End;

        // A reader reads the bytes in passes, the first through Through; a source rewritten
        // between passes (an editor saving over the file) must not give a later pass other
        // bytes than the first read. Each pass sums each byte once, the first time the pass
        // reads it, and a later pass ends with the length and the sum of the first.
        // The pass being read: how far its bytes are summed (-1: no pass), and their sum.
        private long _passAt = -1;
        private uint _passSum;
        // the first pass: where it began and ended, and its sum
        private long _firstFrom = -1, _firstEnd;
        private uint _firstSum;
        // whether the pass being read is the first, which First began; and whether a later pass
        // read again bytes it had summed (a line looked at twice), which no sum then covers
        private bool _first, _again;

        /// <summary>A window from start to end (-1: the stream's end), holding `size` bytes at first where that is less than Size.</summary>
        public DocumentWindow(Stream source, long start, long end, int size = int.MaxValue)
        {
            _source = source;
            Buffer = new byte[Math.Max(1, Math.Min(size, Size))];
            Origin = start;
            End = end < 0 ? long.MaxValue : end;
        }

        /// <summary>The index in Buffer of a place; a place the window does not hold it moves to, holding nothing yet.</summary>
        public int Index(long place)
        {
            if (place >= Origin && place <= Origin + Length) return (int)(place - Origin);
            Origin = place;
            Length = 0;
            return 0;
        }

        /// <summary>
        /// Lets go of the bytes before the index `keep` and reads more after those held, the
        /// window grown when it is full of bytes kept; false at the end. `moved` is how far the
        /// bytes held moved down, either way: every index into Buffer is less as much.
        /// </summary>
        public bool Fill(int keep, out int moved)
        {
            moved = keep;
            if (keep > 0)
            {
                Array.Copy(Buffer, keep, Buffer, 0, Length - keep);
                Origin += keep;
                Length -= keep;
            }
            else if (Length == Buffer.Length)
            {
                if (Buffer.Length == Array.MaxLength) throw new ImportException("a token longer than " + Array.MaxLength + " bytes");
                Array.Resize(ref Buffer, (int)Math.Min(2L * Buffer.Length, Array.MaxLength));
            }
            long next = Origin + Length;
            if (next >= End) return false;
            if (_passAt >= 0 && next > _passAt) SumUpTo(next);
            if (_passAt > next && !_first) _again = true;
            if (_at != next)
            {
                _source.Seek(next, SeekOrigin.Begin);
                _at = next;
            }
            PendingSignals.Check();
            int read = _source.Read(Buffer, Length, (int)Math.Min(Buffer.Length - Length, End - next));
            if (read <= 0)
            {
                End = next;
                return false;
            }
            if (_passAt >= next && _passAt < next + read) Sum(Buffer.AsSpan(Length + (int)(_passAt - next), (int)(next + read - _passAt)));
            Length += read;
            _at += read;
            return true;
        }

        private void Sum(ReadOnlySpan<byte> bytes)
        {
            uint sum = _passSum;
            ReadOnlySpan<ulong> words = System.Runtime.InteropServices.MemoryMarshal.Cast<byte, ulong>(bytes);
            // a word is its eight bytes in turn, so that the sum is the same however the bytes are split
            if (!BitConverter.IsLittleEndian) words = default;
            foreach (ulong word in words) sum = System.Numerics.BitOperations.Crc32C(sum, word);
            for (int i = words.Length * 8; i < bytes.Length; i++) sum = System.Numerics.BitOperations.Crc32C(sum, bytes[i]);
            _passSum = sum;
            _passAt += bytes.Length;
        }

        /// <summary>Sums the bytes a pass passed over, from where it is summed to `to`, read for that alone.</summary>
        private void SumUpTo(long to)
        {
            Span<byte> piece = stackalloc byte[4096];
            _source.Seek(_passAt, SeekOrigin.Begin);
            _at = _passAt;
            while (_passAt < to)
            {
                int read = _source.Read(piece.Slice(0, (int)Math.Min(piece.Length, to - _passAt)));
                if (read <= 0) break;
                _at += read;
                Sum(piece.Slice(0, read));
            }
        }

        /// <summary>
        /// Starts a later pass over the bytes the first read (from where it began): the bytes
        /// held from there on count as read by it.
        /// </summary>
        public void Pass()
        {
            _passAt = _firstFrom;
            _passSum = 0;
            _again = false;
            if (_firstFrom < Origin || _firstFrom >= Origin + Length)
            {
                Origin = _firstFrom;
                Length = 0;
                return;
            }
            Sum(Buffer.AsSpan((int)(_firstFrom - Origin), Length - (int)(_firstFrom - Origin)));
        }

        /// <summary>
        /// Ends a later pass, its bytes read to their end where it has not: refused where they
        /// are not the first pass's, by their length or their sum.
        /// </summary>
        public void Passed()
        {
            if (Changed()) throw Change();
        }

        /// <summary>
        /// Whether the pass being read, read to its end, reads other bytes than the first; false
        /// where none is. Where the pass read again bytes it had summed, those it took the second
        /// time are in no sum: the bytes are then read once more, from the first's start, as a
        /// pass of their own, so that what a pass was given (a closing line, a line a refusal
        /// names) is the first's bytes or named as a change, whichever read of it the change fell on.
        /// </summary>
        public bool Changed()
        {
            if (_passAt < 0) return false;
            ReadToEnd();
            bool changed = _passAt != _firstEnd || _passSum != _firstSum, again = _again;
            _passAt = -1;
            _again = false;
            if (changed || !again) return changed;
            // nothing held counts as read by it
            Origin = _firstFrom;
            Length = 0;
            Pass();
            return Changed();
        }

        private void ReadToEnd()
        {
            if (_passAt >= End) return;
            Origin = _passAt;
            Length = 0;
            while (Fill(Length, out _))
            {
            }
        }

        /// <summary>
        /// Starts a first pass that its reader reads itself, line by line, where Through reads
        /// one with nothing kept: the bytes held from `from` on count as read by it.
        /// </summary>
        public void First(long from)
        {
            _firstFrom = from;
            _first = true;
            Pass();
        }

        /// <summary>Ends the pass First began, its bytes read to their end where the reader has not; End is then known.</summary>
        public void FirstRead()
        {
            ReadToEnd();
            _firstEnd = _passAt;
            _firstSum = _passSum;
            _passAt = -1;
            _first = false;
        }

        public static ImportException Change() => new ImportException("scene document: the document changed while it was read");

        /// <summary>The bytes from start to end (those there are before End), held by the window until it next moves.</summary>
        public ReadOnlySpan<byte> Span(long start, long end)
        {
            int i = Index(start);
            while (Length - i < end - start)
            {
                bool more = Fill(i, out int moved);
                i -= moved;
                if (!more) break;
            }
            return Buffer.AsSpan(i, (int)Math.Min(end - start, Length - i));
        }

        /// <summary>
        /// Reads the bytes from `from` to their end, which is then known, with nothing kept:
        /// refused past Blocks.Limit bytes from `counted` on where that is given (a stream, which
        /// may never end), and giving the place of the first byte from `strict` on that is not
        /// UTF-8 (-1 when all are, or when `strict` is -1).
        /// </summary>
        public long Through(long from, long counted, long strict)
        {
            // the bytes held from `from` on (a header looked at first) are not read again
            if (Origin != from)
            {
                Origin = from;
                Length = 0;
            }
            _firstFrom = from;
            _first = true;
            _passAt = from;
            _passSum = 0;
            Sum(Buffer.AsSpan(0, Length));
            long invalid = -1;
            // the bytes from `keep` on are not checked yet: a character the window ends part way through
            int keep = 0;
            bool more = Length > 0 || Fill(0, out _);
            while (more)
            {
                if (counted >= 0 && Origin + Length - counted > Blocks.Limit) throw Blocks.TooLong();
                int checkFrom = strict >= 0 && invalid < 0 ? (int)Math.Max(keep, Math.Min(Length, strict - Origin)) : Length;
                if (checkFrom >= Length) keep = Length;
                else
                {
                    ReadOnlySpan<byte> bytes = Buffer.AsSpan(checkFrom, Length - checkFrom);
                    int whole = WholeCharacters(bytes);
                    if (!Utf8.IsValid(bytes.Slice(0, whole)))
                    {
                        invalid = Origin + checkFrom + FirstInvalid(bytes.Slice(0, whole));
                        keep = Length;
                    }
                    else keep = checkFrom + whole;
                }
                more = Fill(keep, out int moved);
                keep -= moved;
            }
            // a character the bytes end part way through
            if (invalid < 0 && strict >= 0 && keep < Length) invalid = Origin + keep;
            _firstEnd = _passAt;
            _firstSum = _passSum;
            _passAt = -1;
            _first = false;
            return invalid;
        }

        /// <summary>The bytes' length less that of a character they end part way through (whose lead byte is among their last three).</summary>
        private static int WholeCharacters(ReadOnlySpan<byte> bytes)
        {
            for (int back = 1; back <= Math.Min(3, bytes.Length); back++)
            {
                byte b = bytes[bytes.Length - back];
                if ((b & 0xC0) == 0x80) continue;
                int needs = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                return needs > back ? bytes.Length - back : bytes.Length;
            }
            return bytes.Length;
        }

        /// <summary>The index of the first byte that is not UTF-8, in bytes that hold one, found a piece at a time.</summary>
        private static int FirstInvalid(ReadOnlySpan<byte> bytes)
        {
            Span<char> chars = stackalloc char[1024];
            int read = 0;
            System.Buffers.OperationStatus status;
            do
            {
                status = Utf8.ToUtf16(bytes.Slice(read), chars, out int taken, out _, false);
                read += taken;
            }
            while (status == System.Buffers.OperationStatus.DestinationTooSmall);
            return read;
        }

        /// <summary>
        /// The line a place stands on, the line at `from` being 1, counted as the reader counts
        /// lines: a line feed, a carriage return and line feed, or a carriage return alone ends one.
        /// </summary>
        public int LineAt(long from, long place)
        {
            int line = 1;
            bool afterReturn = false;
            int i = Index(from);
            while (Origin + i < place)
            {
                if (i >= Length)
                {
                    bool more = Fill(i, out int moved);
                    i -= moved;
                    if (!more) break;
                }
                byte b = Buffer[i++];
                if (b == (byte)'\r' || (b == (byte)'\n' && !afterReturn)) line++;
                afterReturn = b == (byte)'\r';
            }
            return line;
        }

        /// <summary>Where the first line break (a line feed or a carriage return) stands from a place on; -1 where none does.</summary>
        public long LineBreak(long from)
        {
            int i = Index(from);
            while (true)
            {
                int found = Buffer.AsSpan(i, Length - i).IndexOfAny((byte)'\n', (byte)'\r');
                if (found >= 0) return Origin + i + found;
                if (!Fill(Length, out _)) return -1;
                i = 0;
            }
        }

        /// <summary>Where the word first stands from a place on; -1 where it does not.</summary>
        public long IndexOf(ReadOnlySpan<byte> word, long from)
        {
            int i = Index(from);
            while (true)
            {
                int found = Buffer.AsSpan(i, Length - i).IndexOf(word);
                if (found >= 0) return Origin + i + found;
                // the bytes a word found after the next fill may begin in
                int keep = Math.Max(i, Length - word.Length + 1);
                if (!Fill(keep, out int moved)) return -1;
                i = keep - moved;
            }
        }
    }
}
