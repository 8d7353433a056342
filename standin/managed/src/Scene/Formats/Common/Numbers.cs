using System;
using System.Buffers.Text;
using System.Globalization;
using System.Text;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    internal static class Numbers
    {
        public static string Of(double value) => value.ToString("R", CultureInfo.InvariantCulture);

        /// <summary>
        /// The value cut to a whole int, as a checked conversion gives it, and the same
        /// OverflowException where it does not fit (a NaN included): the framework's checked
        /// conversion of a double is compiled at its first use in a process.
        /// </summary>
        public static int CheckedInt32(double value)
        {
            if (!(value > -2147483649.0 && value < 2147483648.0)) throw new OverflowException();
            return (int)value;
        }

        /// <summary>
        /// A number of text by the invariant culture's rule, to the same value or error, read as
        /// ASCII bytes are (Parse(ReadOnlySpan&lt;byte&gt;)) where it is ASCII, so that a
        /// material library's numbers do not ask the culture's data either.
        /// </summary>
        public static double Parse(string text)
        {
            if (text == null || text.Length > 128 || !System.Text.Ascii.IsValid(text))
                return double.Parse(text, NumberStyles.Float, CultureInfo.InvariantCulture);
            Span<byte> ascii = stackalloc byte[text.Length];
            for (int i = 0; i < text.Length; i++) ascii[i] = (byte)text[i];
            return Parse(ascii);
        }

        /// <summary>
        /// A whole number of text: up to nine digits after any sign, a header's counts, read digit
        /// by digit without asking the culture's data (see Parse(ReadOnlySpan&lt;byte&gt;)); any
        /// other text by the parse of the invariant culture, to the same value or error.
        /// </summary>
        public static int ParseInt(string text)
        {
            if (text != null && Whole(text.AsSpan(), out int whole)) return text[0] == '-' ? -whole : whole;
            return int.Parse(text, NumberStyles.Integer, CultureInfo.InvariantCulture);
        }

        /// <summary>
        /// A number written in ASCII, read by the rule of Parse(string) without a string made of
        /// it; a byte beyond ASCII is no part of any number. Whole numbers of up to nine digits,
        /// most of what a mesh's text holds, are read digit by digit, to the same value; digits
        /// with a point and an exponent, nearly all the rest, straight from the bytes (Utf8Parser,
        /// the same rounding), so that a file of numbers never asks the culture's data, whose first
        /// use loads the system's locale libraries (some 3 MB of a process). Any other form (an
        /// infinity's name, a NaN) is read by the text's own rule.
        /// </summary>
        public static double Parse(ReadOnlySpan<byte> ascii)
        {
            // -0 is the negative zero, as the text's own rule reads it
            if (Whole(ascii, out int whole)) return ascii[0] == '-' ? -(double)whole : whole;
            if (Decimal(ascii) && Utf8Parser.TryParse(ascii, out double value, out int used) && used == ascii.Length) return value;
            return AsText(ascii, text => double.Parse(text, NumberStyles.Float, CultureInfo.InvariantCulture));
        }

        // an optional sign, digits with at most one point among or around them (one digit at
        // least), then an optional exponent of e or E, a sign and digits: the forms Parse(string)
        // takes that Utf8Parser reads alike, to the same double
        private static bool Decimal(ReadOnlySpan<byte> ascii)
        {
            int i = ascii.Length > 0 && (ascii[0] == '-' || ascii[0] == '+') ? 1 : 0, digits = 0;
            for (bool point = false; i < ascii.Length; i++)
            {
                if ((uint)(ascii[i] - '0') <= 9) digits++;
                else if (ascii[i] == '.' && !point) point = true;
                else break;
            }
            if (digits == 0) return false;
            if (i == ascii.Length) return true;
            if (ascii[i] != 'e' && ascii[i] != 'E') return false;
            i++;
            if (i < ascii.Length && (ascii[i] == '-' || ascii[i] == '+')) i++;
            int from = i;
            while (i < ascii.Length && (uint)(ascii[i] - '0') <= 9) i++;
            return i > from && i == ascii.Length;
        }

        /// <summary>A whole number written in ASCII, read by the rule of ParseInt(string) without a string made of it.</summary>
        public static int ParseInt(ReadOnlySpan<byte> ascii)
        {
            if (Whole(ascii, out int whole)) return ascii[0] == '-' ? -whole : whole;
            return AsText(ascii, text => int.Parse(text, NumberStyles.Integer, CultureInfo.InvariantCulture));
        }

        // the digits of a whole number of up to nine of them, after any sign; false for any other text
        private static bool Whole(ReadOnlySpan<byte> ascii, out int whole)
        {
            whole = 0;
            int at = ascii.Length > 0 && (ascii[0] == '-' || ascii[0] == '+') ? 1 : 0;
            if (ascii.Length <= at || ascii.Length - at > 9) return false;
            int i = at;
            for (; i < ascii.Length && (uint)(ascii[i] - '0') <= 9; i++) whole = whole * 10 + (ascii[i] - '0');
            return i == ascii.Length;
        }

        private static bool Whole(ReadOnlySpan<char> text, out int whole)
        {
            whole = 0;
            int at = text.Length > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
            if (text.Length <= at || text.Length - at > 9) return false;
            int i = at;
            for (; i < text.Length && (uint)(text[i] - '0') <= 9; i++) whole = whole * 10 + (text[i] - '0');
            return i == text.Length;
        }

        private delegate T TextParse<T>(ReadOnlySpan<char> text);

        // the bytes as characters, a byte beyond ASCII as one no number holds, read by `parse`
        private static T AsText<T>(ReadOnlySpan<byte> ascii, TextParse<T> parse)
        {
            const int Held = 128;
            Span<char> text = ascii.Length <= Held ? stackalloc char[Held] : new char[ascii.Length];
            text = text.Slice(0, ascii.Length);
            for (int i = 0; i < ascii.Length; i++) text[i] = ascii[i] < 0x80 ? (char)ascii[i] : '?';
            return parse(text);
        }
    }
}
