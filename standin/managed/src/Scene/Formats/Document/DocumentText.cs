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

        public static bool TryNumber(string text, Type type, out object value)
        {
            const NumberStyles integer = NumberStyles.AllowLeadingSign;
            const NumberStyles real = NumberStyles.Float;
            CultureInfo c = CultureInfo.InvariantCulture;
            bool ok;
            if (text.StartsWith(NaNBits, StringComparison.Ordinal)) return TryNaN(text.Substring(NaNBits.Length), type, out value);
            if (type == typeof(double)) { ok = double.TryParse(text, real, c, out double v); value = v; }
            else if (type == typeof(float)) { ok = float.TryParse(text, real, c, out float v); value = v; }
            else if (type == typeof(decimal)) { ok = decimal.TryParse(text, real, c, out decimal v); value = v; }
            else if (type == typeof(int)) { ok = int.TryParse(text, integer, c, out int v); value = v; }
            else if (type == typeof(long)) { ok = long.TryParse(text, integer, c, out long v); value = v; }
            else if (type == typeof(short)) { ok = short.TryParse(text, integer, c, out short v); value = v; }
            else if (type == typeof(sbyte)) { ok = sbyte.TryParse(text, integer, c, out sbyte v); value = v; }
            else if (type == typeof(byte)) { ok = byte.TryParse(text, integer, c, out byte v); value = v; }
            else if (type == typeof(ushort)) { ok = ushort.TryParse(text, integer, c, out ushort v); value = v; }
            else if (type == typeof(uint)) { ok = uint.TryParse(text, integer, c, out uint v); value = v; }
            else if (type == typeof(ulong)) { ok = ulong.TryParse(text, integer, c, out ulong v); value = v; }
            else if (type == typeof(char)) { ok = ushort.TryParse(text, integer, c, out ushort v); value = (char)v; }
            else { ok = false; value = null; }
            return ok;
        }

        private static bool TryNaN(string bits, Type type, out object value)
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
    }
}
