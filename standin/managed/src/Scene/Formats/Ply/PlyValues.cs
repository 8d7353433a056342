using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using System.Runtime.CompilerServices;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>PLY: the values of a body, read from text or binary.</summary>
    internal static partial class PlyFiles
    {
        private interface IValueSource
        {
            double Next(Scalar type);

            /// <summary>Where an error about the value just read begins: "PLY line N: " in text, "PLY: " in binary.</summary>
            string Where();

            /// <summary>The value just read as the text spells it.</summary>
            string Word();
        }

        /// <summary>
        /// The values of a text body, each read from its bytes where it stands, as the binary
        /// reader reads its own: nothing of a value is kept once it is read, so passing over
        /// an element costs no memory. From the bytes given, then (where the input follows them)
        /// through a window of it, moved on as it is read, so that opening a text body through
        /// an input that seeks costs the mesh and no copy of the file.
        /// </summary>
        private sealed class TextValues : IValueSource
        {
            private byte[] _data;
            private int _at, _last, _end, _limit;   // _limit: how many bytes of _data hold the input
            private readonly Stream _rest;
            private bool _ended;
            private long _lines;                     // the line feeds of the input before the window

            public TextValues(byte[] data, int start, Stream rest)
            {
                _data = data;
                _at = start;
                _limit = data.Length;
                _rest = rest;
                _ended = rest == null;
            }

            // a space, or a tab, line feed, vertical tab, form feed or carriage return (9 to 13)
            private static bool IsBlank(byte b) => b == ' ' || (uint)(b - '\t') <= '\r' - '\t';

            public double Next(Scalar type)
            {
                int at = _at;
                for (;;)
                {
                    at = Blanks(at);
                    if (at < _limit) break;
                    if (!More(ref at)) throw new EndOfStreamException();
                }
                int start = at;
                for (;;)
                {
                    at = Word(at);
                    if (at < _limit || _ended) break;
                    // the word reaches the window's end: it is kept whole as the window moves on
                    int length = at - start;
                    bool more = More(ref start);
                    // the word's bytes stand at the window's start, whether or not more followed them
                    at = start + length;
                    if (!more) break;
                }
                _at = at;
                _last = start;
                _end = at;
                return Number(new ReadOnlySpan<byte>(_data, start, at - start));
            }

            // where the blanks from `at` on end in the window (its end where they reach it)
            private int Blanks(int at)
            {
                ReadOnlySpan<byte> window = new ReadOnlySpan<byte>(_data, 0, _limit);
                while ((uint)at < (uint)window.Length && IsBlank(window[at])) at++;
                return at;
            }

            // where the word from `at` on ends in the window (its end where it reaches it)
            private int Word(int at)
            {
                ReadOnlySpan<byte> window = new ReadOnlySpan<byte>(_data, 0, _limit);
                while ((uint)at < (uint)window.Length && !IsBlank(window[at])) at++;
                return at;
            }

            /// <summary>
            /// A word's number as Numbers.Parse reads it: a sign, digits with a point among or
            /// around them and an exponent, of a value whose digits (19 at most) and power of ten
            /// (22 at most either way) are each a double exactly, made by one multiplication or
            /// division, which rounds it as the parse does; any other word parsed by it.
            /// </summary>
            private static double Number(ReadOnlySpan<byte> word)
            {
                int i = 0, digits = 0, scale = 0;
                bool negative = false, point = false;
                if (word.Length > 0 && (word[0] == '-' || word[0] == '+')) negative = word[i++] == '-';
                ulong mantissa = 0;
                for (; i < word.Length; i++)
                {
                    uint digit = (uint)(word[i] - '0');
                    if (digit <= 9)
                    {
                        mantissa = mantissa * 10 + digit;
                        digits++;
                        if (point) scale--;
                    }
                    else if (word[i] == '.' && !point) point = true;
                    else break;
                }
                if (i < word.Length && (word[i] == 'e' || word[i] == 'E') && digits > 0)
                {
                    int j = i + 1, sign = 1, exponent = 0, from;
                    if (j < word.Length && (word[j] == '-' || word[j] == '+')) sign = word[j++] == '-' ? -1 : 1;
                    for (from = j; j < word.Length && j - from < 4 && (uint)(word[j] - '0') <= 9; j++) exponent = exponent * 10 + (word[j] - '0');
                    if (j > from) scale += sign * exponent;
                    i = j > from ? j : -1;
                }
                if (i != word.Length || digits == 0 || digits > 19 || mantissa > 1UL << 53 || scale < -22 || scale > 22)
                    return Numbers.Parse(word);
                double value = scale < 0 ? mantissa / Powers[-scale] : mantissa * Powers[scale];
                return negative ? -value : value;
            }

            // the powers of ten a double holds exactly, 10^0 to 10^22
            private static readonly double[] Powers =
            {
                1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
                1e20, 1e21, 1e22,
            };

            /// <summary>
            /// The window moved on: the bytes from `keep` moved to its start (`keep` becomes 0),
            /// the line feeds before them counted, and the rest filled from the input; the window
            /// doubles where what is kept fills it (a word longer than it). False where the input
            /// gives no more.
            /// </summary>
            private bool More(ref int keep)
            {
                if (_ended) return false;
                _lines += new ReadOnlySpan<byte>(_data, 0, keep).Count((byte)'\n');
                int left = _limit - keep;
                int size = Math.Max(_data.Length, Blocks.Size);
                byte[] window = left == size ? new byte[2 * (long)size > Array.MaxLength ? Array.MaxLength : 2 * size]
                    : _data.Length >= Blocks.Size ? _data : new byte[Blocks.Size];
                Buffer.BlockCopy(_data, keep, window, 0, left);
                _data = window;
                _limit = left;
                keep = 0;
                int read = Blocks.ReadBlock(_rest, window, left, window.Length - left);
                if (read <= 0)
                {
                    _ended = true;
                    return false;
                }
                _limit += read;
                return true;
            }

            /// <summary>The next word of the text where one follows its last value, else null: what comes after the rows.</summary>
            public string Rest()
            {
                // the blanks passed over without an exception, which the end of every sound file would
                // cost (its message is the framework's, read in the culture's language)
                int at = _at;
                for (;;)
                {
                    while (at < _limit && IsBlank(_data[at])) at++;
                    if (at < _limit) break;
                    if (!More(ref at)) return null;
                }
                // as much of the word as an error shows, from the window as it stands: a long one is
                // not gathered whole only to be cut
                int end = at;
                while (end < _limit && !IsBlank(_data[end]) && end - at < 4 * (Echo.Length + 1)) end++;
                _at = end;
                _last = at;
                _end = end;
                return Word();
            }

            // no more of a long word than an error shows (Echo)
            public string Word() => Encoding.UTF8.GetString(_data, _last, Math.Min(_end - _last, 4 * (Echo.Length + 1)));

            // counted only for an error: the lines of the file, header included, up to the value
            public string Where() => "PLY line " + (_lines + new ReadOnlySpan<byte>(_data, 0, _last).Count((byte)'\n') + 1) + ": ";
        }

        /// <summary>
        /// The values of a binary body, in the byte order its format line names: from the
        /// bytes given, then (where the input follows them) through a window of it, moved on
        /// as it is read.
        /// </summary>
        private sealed class BinaryValues : IValueSource
        {
            private byte[] _data;
            private readonly bool _bigEndian;
            private readonly Stream _rest;
            private int _at, _end;
            private long _consumed;             // the bytes of the input before the window's start

            public BinaryValues(byte[] data, int start, bool bigEndian, Stream rest)
            {
                _data = data;
                _at = start;
                _end = data.Length;
                _bigEndian = bigEndian;
                _rest = rest;
            }

            public string Where() => "PLY: ";

            public string Word() => null;

            public bool BigEndian => _bigEndian;

            /// <summary>How many bytes are left of an input of `length` bytes, past what was read.</summary>
            public long Left(long length) => length - _consumed - _at;

            /// <summary>The next `size` bytes (Blocks.Size at most), as they stand in the window.</summary>
            public ReadOnlySpan<byte> Take(int size)
            {
                if (_end - _at < size) More(size);
                var bytes = new ReadOnlySpan<byte>(_data, _at, size);
                _at += size;
                return bytes;
            }

            // what is left of the window moved to its start, and the rest filled from the input
            private void More(int size)
            {
                if (!Fill(size)) throw new EndOfStreamException();
            }

            /// <summary>
            /// The window's bytes not read yet, at least `least` of them (Blocks.Size at most)
            /// where the input holds them, fewer at its end: what a loop over rows reads in
            /// place, then passes over with Skip.
            /// </summary>
            public ReadOnlySpan<byte> Ahead(int least)
            {
                if (_end - _at < least) Fill(least);
                return new ReadOnlySpan<byte>(_data, _at, _end - _at);
            }

            /// <summary>Passes over `size` bytes of those Ahead gave.</summary>
            public void Skip(int size)
            {
                if ((uint)size > (uint)(_end - _at)) throw new ArgumentOutOfRangeException(nameof(size));
                _at += size;
            }

            // as More, false where the input ends before `size` bytes are in the window
            private bool Fill(int size)
            {
                if (_rest == null) return false;
                int left = _end - _at;
                _consumed += _at;
                byte[] window = _data.Length >= Blocks.Size ? _data : new byte[Blocks.Size];
                Buffer.BlockCopy(_data, _at, window, 0, left);
                _data = window;
                _at = 0;
                _end = left;
                while (_end < size)
                {
                    int read = Blocks.ReadBlock(_rest, window, _end, window.Length - _end);
                    if (read <= 0) return false;
                    _end += read;
                }
                return true;
            }

            /// <summary>
            /// The rows of `size` bytes (Blocks.Size at most) that the window holds whole, `most`
            /// at most and one at least (the window refilled first where it holds none): a
            /// block of rows of a fixed layout, read as one.
            /// </summary>
            public ReadOnlySpan<byte> Rows(int size, int most, out int count)
            {
                if (_end - _at < size) More(size);
                count = Math.Min(most, (_end - _at) / size);
                var rows = new ReadOnlySpan<byte>(_data, _at, count * size);
                _at += count * size;
                return rows;
            }

            public double Next(Scalar type) => Value(Take(SizeOf(type)), type, _bigEndian);

            /// <summary>The value of a type at the start of the bytes, in the byte order given.</summary>
            public static double Value(ReadOnlySpan<byte> bytes, Scalar type, bool bigEndian)
            {
                switch (type)
                {
                    case Scalar.Int8: return (sbyte)bytes[0];
                    case Scalar.UInt8: return bytes[0];
                    case Scalar.Int16:
                        return bigEndian ? BinaryPrimitives.ReadInt16BigEndian(bytes) : BinaryPrimitives.ReadInt16LittleEndian(bytes);
                    case Scalar.UInt16:
                        return bigEndian ? BinaryPrimitives.ReadUInt16BigEndian(bytes) : BinaryPrimitives.ReadUInt16LittleEndian(bytes);
                    case Scalar.Int32:
                        return bigEndian ? BinaryPrimitives.ReadInt32BigEndian(bytes) : BinaryPrimitives.ReadInt32LittleEndian(bytes);
                    case Scalar.UInt32:
                        return bigEndian ? BinaryPrimitives.ReadUInt32BigEndian(bytes) : BinaryPrimitives.ReadUInt32LittleEndian(bytes);
                    case Scalar.Float32:
                        return bigEndian ? BinaryPrimitives.ReadSingleBigEndian(bytes) : BinaryPrimitives.ReadSingleLittleEndian(bytes);
                    default:
                        return bigEndian ? BinaryPrimitives.ReadDoubleBigEndian(bytes) : BinaryPrimitives.ReadDoubleLittleEndian(bytes);
                }
            }
        }
    }
}
