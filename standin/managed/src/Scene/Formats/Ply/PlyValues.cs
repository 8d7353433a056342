using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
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
        /// an element costs no memory.
        /// </summary>
        private sealed class TextValues : IValueSource
        {
            private readonly byte[] _data;
            private int _at, _last, _end;

            public TextValues(byte[] data, int start)
            {
                _data = data;
                _at = start;
            }

            private static bool IsBlank(byte b) => b == ' ' || b == '\n' || b == '\r' || b == '\t' || b == '\v' || b == '\f';

            public double Next(Scalar type)
            {
                byte[] data = _data;
                int at = _at;
                while (at < data.Length && IsBlank(data[at])) at++;
                if (at == data.Length) throw new EndOfStreamException();
                int start = at;
                while (at < data.Length && !IsBlank(data[at])) at++;
                _at = at;
                _last = start;
                _end = at;
                return Numbers.Parse(new ReadOnlySpan<byte>(data, start, at - start));
            }

            // no more of a long word than an error shows (Echo)
            public string Word() => Encoding.UTF8.GetString(_data, _last, Math.Min(_end - _last, 4 * (Echo.Length + 1)));

            // counted only for an error: the lines of the file, header included, up to the value
            public string Where() => "PLY line " + (new ReadOnlySpan<byte>(_data, 0, _last).Count((byte)'\n') + 1) + ": ";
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

            private ReadOnlySpan<byte> Take(int size)
            {
                if (_end - _at < size) More(size);
                var bytes = new ReadOnlySpan<byte>(_data, _at, size);
                _at += size;
                return bytes;
            }

            // what is left of the window moved to its start, and the rest filled from the input
            private void More(int size)
            {
                if (_rest == null) throw new EndOfStreamException();
                int left = _end - _at;
                byte[] window = _data.Length >= Blocks.Size ? _data : new byte[Blocks.Size];
                Buffer.BlockCopy(_data, _at, window, 0, left);
                _data = window;
                _at = 0;
                _end = left;
                while (_end < size)
                {
                    int read = Blocks.ReadBlock(_rest, window, _end, window.Length - _end);
                    if (read <= 0) throw new EndOfStreamException();
                    _end += read;
                }
            }

            public double Next(Scalar type)
            {
                switch (type)
                {
                    case Scalar.Int8: return (sbyte)Take(1)[0];
                    case Scalar.UInt8: return Take(1)[0];
                    case Scalar.Int16:
                        return _bigEndian ? BinaryPrimitives.ReadInt16BigEndian(Take(2)) : BinaryPrimitives.ReadInt16LittleEndian(Take(2));
                    case Scalar.UInt16:
                        return _bigEndian ? BinaryPrimitives.ReadUInt16BigEndian(Take(2)) : BinaryPrimitives.ReadUInt16LittleEndian(Take(2));
                    case Scalar.Int32:
                        return _bigEndian ? BinaryPrimitives.ReadInt32BigEndian(Take(4)) : BinaryPrimitives.ReadInt32LittleEndian(Take(4));
                    case Scalar.UInt32:
                        return _bigEndian ? BinaryPrimitives.ReadUInt32BigEndian(Take(4)) : BinaryPrimitives.ReadUInt32LittleEndian(Take(4));
                    case Scalar.Float32:
                        return _bigEndian ? BinaryPrimitives.ReadSingleBigEndian(Take(4)) : BinaryPrimitives.ReadSingleLittleEndian(Take(4));
                    default:
                        return _bigEndian ? BinaryPrimitives.ReadDoubleBigEndian(Take(8)) : BinaryPrimitives.ReadDoubleLittleEndian(Take(8));
                }
            }
        }
    }
}
