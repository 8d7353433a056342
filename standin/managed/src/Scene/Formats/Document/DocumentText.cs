using System;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Globalization;
using System.Linq.Expressions;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;
using System.Threading;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte
{
    /// <summary>The text of the document's values: numbers, and strings with their escapes.</summary>
    internal static class DocumentText
    {
        // a NaN is written by its bits unless it is the one the text "NaN" reads as, so that a
        // number comes back bit for bit (a NaN from Python has another sign than the runtime's)
        private const string NaNBits = "NaN:";

        public static string Number(object value) =>
            value switch
            {
                double d when double.IsNaN(d) && BitConverter.DoubleToInt64Bits(d) != BitConverter.DoubleToInt64Bits(double.NaN) =>
                    NaNBits + BitConverter.DoubleToInt64Bits(d).ToString("x16", CultureInfo.InvariantCulture),
                float f when float.IsNaN(f) && BitConverter.SingleToInt32Bits(f) != BitConverter.SingleToInt32Bits(float.NaN) =>
                    NaNBits + BitConverter.SingleToInt32Bits(f).ToString("x8", CultureInfo.InvariantCulture),
                double d => d.ToString("R", CultureInfo.InvariantCulture),
                float f => f.ToString("R", CultureInfo.InvariantCulture),
                char c => ((int)c).ToString(CultureInfo.InvariantCulture),
                _ => Convert.ToString(value, CultureInfo.InvariantCulture),
            };

        /// <summary>A number of the type (one of the number types the document writes bare) from its text in UTF-8, boxed.</summary>
        public static bool TryNumber(ReadOnlySpan<byte> text, Type type, out object value)
        {
            bool ok;
            if (type == typeof(double)) { ok = TryNumber(text, out double v); value = v; }
            else if (type == typeof(float)) { ok = TryNumber(text, out float v); value = v; }
            else if (type == typeof(decimal)) { ok = TryNumber(text, out decimal v); value = v; }
            else if (type == typeof(int)) { ok = TryNumber(text, out int v); value = v; }
            else if (type == typeof(long)) { ok = TryNumber(text, out long v); value = v; }
            else if (type == typeof(short)) { ok = TryNumber(text, out short v); value = v; }
            else if (type == typeof(sbyte)) { ok = TryNumber(text, out sbyte v); value = v; }
            else if (type == typeof(byte)) { ok = TryNumber(text, out byte v); value = v; }
            else if (type == typeof(ushort)) { ok = TryNumber(text, out ushort v); value = v; }
            else if (type == typeof(uint)) { ok = TryNumber(text, out uint v); value = v; }
            else if (type == typeof(ulong)) { ok = TryNumber(text, out ulong v); value = v; }
            else if (type == typeof(char)) { ok = TryNumber(text, out char v); value = v; }
            else { ok = false; value = null; }
            return ok;
        }

        /// <summary>A number of the type T from its text in UTF-8, with nothing boxed: reals as floats, the others as integers, a NaN by its bits too.</summary>
        public static bool TryNumber<T>(ReadOnlySpan<byte> text, out T value)
        {
            const NumberStyles integer = NumberStyles.AllowLeadingSign;
            const NumberStyles real = NumberStyles.Float;
            CultureInfo c = CultureInfo.InvariantCulture;
            bool ok;
            if (text.StartsWith("NaN:"u8))
            {
                ok = TryNaN(text.Slice(NaNBits.Length), typeof(T), out object nan);
                value = ok ? (T)nan : default;
                return ok;
            }
            if (typeof(T) == typeof(double)) { ok = double.TryParse(text, real, c, out double v); value = (T)(object)v; }
            else if (typeof(T) == typeof(float)) { ok = float.TryParse(text, real, c, out float v); value = (T)(object)v; }
            else if (typeof(T) == typeof(decimal)) { ok = decimal.TryParse(text, real, c, out decimal v); value = (T)(object)v; }
            else if (typeof(T) == typeof(int)) { ok = int.TryParse(text, integer, c, out int v); value = (T)(object)v; }
            else if (typeof(T) == typeof(long)) { ok = long.TryParse(text, integer, c, out long v); value = (T)(object)v; }
            else if (typeof(T) == typeof(short)) { ok = short.TryParse(text, integer, c, out short v); value = (T)(object)v; }
            else if (typeof(T) == typeof(sbyte)) { ok = sbyte.TryParse(text, integer, c, out sbyte v); value = (T)(object)v; }
            else if (typeof(T) == typeof(byte)) { ok = byte.TryParse(text, integer, c, out byte v); value = (T)(object)v; }
            else if (typeof(T) == typeof(ushort)) { ok = ushort.TryParse(text, integer, c, out ushort v); value = (T)(object)v; }
            else if (typeof(T) == typeof(uint)) { ok = uint.TryParse(text, integer, c, out uint v); value = (T)(object)v; }
            else if (typeof(T) == typeof(ulong)) { ok = ulong.TryParse(text, integer, c, out ulong v); value = (T)(object)v; }
            else if (typeof(T) == typeof(char)) { ok = ushort.TryParse(text, integer, c, out ushort v); value = (T)(object)(char)v; }
            else { ok = false; value = default; }
            return ok;
        }

        private static bool TryNaN(ReadOnlySpan<byte> bits, Type type, out object value)
        {
            value = null;
            if (type == typeof(double) && bits.Length == 16
                && long.TryParse(bits, NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture, out long wide))
                value = BitConverter.Int64BitsToDouble(wide);
            else if (type == typeof(float) && bits.Length == 8
                     && int.TryParse(bits, NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture, out int narrow))
                value = BitConverter.Int32BitsToSingle(narrow);
            // the bits of a number that is no NaN have the number's own text
            return value is double d ? double.IsNaN(d) : value is float f && float.IsNaN(f);
        }

        /// <summary>A string quoted, with \\, \", \n, \r, \t and \uXXXX escapes.</summary>
        public static void Quote(StringBuilder text, string s)
        {
            text.Append('"');
            foreach (char c in s)
            {
                switch (c)
                {
                    case '\\': text.Append("\\\\"); break;
                    case '"': text.Append("\\\""); break;
                    case '\n': text.Append("\\n"); break;
                    case '\r': text.Append("\\r"); break;
                    case '\t': text.Append("\\t"); break;
                    default:
                        // control characters, and surrogates (a lone one has no UTF-8 form), by their code
                        if (c < ' ' || char.IsSurrogate(c)) text.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                        else text.Append(c);
                        break;
                }
            }
            text.Append('"');
        }

        /// <summary>
        /// Reads the escape whose backslash is at text[at] into the string being read, and gives
        /// the index of its last character; false when it is malformed. Every form knows \\, \t,
        /// \r and \n; the third form's quoted strings \" and \uXXXX too.
        /// </summary>
        public static bool TryUnescape(string text, ref int at, bool quoted, StringBuilder into)
        {
            char next = at + 1 < text.Length ? text[at + 1] : '\0';
            switch (next)
            {
                case '\\': into.Append('\\'); break;
                case 't': into.Append('\t'); break;
                case 'r': into.Append('\r'); break;
                case 'n': into.Append('\n'); break;
                case '"' when quoted: into.Append('"'); break;
                case 'u' when quoted:
                    if (at + 5 >= text.Length || !ushort.TryParse(text.AsSpan(at + 2, 4), NumberStyles.AllowHexSpecifier,
                            CultureInfo.InvariantCulture, out ushort code))
                        return false;
                    into.Append((char)code);
                    at += 4;
                    break;
                default:
                    return false;
            }
            at++;
            return true;
        }

        /// <summary>
        /// The escape of a quoted string whose backslash is at text[at], in UTF-8, read as the
        /// one above reads it: into the string being read (or only checked, into null), giving
        /// the index of its last byte; false when it is malformed.
        /// </summary>
        public static bool TryUnescape(ReadOnlySpan<byte> text, ref int at, StringBuilder into)
        {
            byte next = at + 1 < text.Length ? text[at + 1] : (byte)0;
            char made;
            switch (next)
            {
                case (byte)'\\': made = '\\'; break;
                case (byte)'t': made = '\t'; break;
                case (byte)'r': made = '\r'; break;
                case (byte)'n': made = '\n'; break;
                case (byte)'"': made = '"'; break;
                case (byte)'u':
                    if (at + 5 >= text.Length || !ushort.TryParse(text.Slice(at + 2, 4), NumberStyles.AllowHexSpecifier,
                            CultureInfo.InvariantCulture, out ushort code))
                        return false;
                    made = (char)code;
                    at += 4;
                    break;
                default:
                    return false;
            }
            into?.Append(made);
            at++;
            return true;
        }
    }
}
