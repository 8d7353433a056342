using System;
using System.Collections;
using System.Collections.Generic;
using System.Numerics;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The order Python gives the values the elements of the stand-in's collections stand
    /// for: numbers by value whatever their managed width (a bool counts as 0 or 1, an
    /// integer and a double compare exactly, a NaN is neither less nor greater than
    /// anything), strings by code point. Anything else keeps the managed default order.
    /// </summary>
    internal static class PythonOrder
    {
        private const string Unordered = "Failed to compare two elements in the array.";

        /// <summary>
        /// The elements sorted stably by Python's '&lt;', as list.sort does it: a reversed
        /// sort reverses, sorts and reverses again, so equal elements keep their order.
        /// </summary>
        public static object[] Sorted(IList list, bool reversed)
        {
            var items = new object[list.Count];
            list.CopyTo(items, 0);
            if (reversed) Array.Reverse(items);
            MergeSort(items);
            if (reversed) Array.Reverse(items);
            return items;
        }

        /// <summary>
        /// A merge sort that asks only "is the right one less": stable, and well defined
        /// for values without a total order (NaN), where a sorting routine that checks its
        /// comparer would refuse.
        /// </summary>
        private static void MergeSort(object[] items)
        {
            int n = items.Length;
            var merged = new object[n];
            for (long width = 1; width < n; width *= 2)
            {
                for (long start = 0; start < n; start += 2 * width)
                {
                    int lo = (int)start, mid = (int)Math.Min(start + width, n), hi = (int)Math.Min(start + 2 * width, n);
                    int i = lo, j = mid, k = lo;
                    while (i < mid && j < hi) merged[k++] = Less(items[j], items[i]) ? items[j++] : items[i++];
                    while (i < mid) merged[k++] = items[i++];
                    while (j < hi) merged[k++] = items[j++];
                }
                Array.Copy(merged, items, n);
            }
        }

        /// <summary>Python's a &lt; b for the two elements.</summary>
        public static bool Less(object a, object b)
        {
            if (a is string left && b is string right) return CompareCodePoints(left, right) < 0;
            if (IsNumber(a) && IsNumber(b)) return CompareNumbers(a, b) < 0;
            try
            {
                return Comparer<object>.Default.Compare(a, b) < 0;
            }
            catch (ArgumentException e)
            {
                throw new InvalidOperationException(Unordered, e);
            }
        }

        // ------------------------------------------------------------------ strings

        /// <summary>
        /// Code-point order. UTF-16 units order the same way except where a surrogate pair
        /// (a code point above U+FFFF) meets a unit from U+E000 to U+FFFF, so the first
        /// difference is compared as the code points it belongs to.
        /// </summary>
        public static int CompareCodePoints(string a, string b)
        {
            int common = Math.Min(a.Length, b.Length);
            for (int i = 0; i < common; i++)
            {
                if (a[i] == b[i]) continue;
                if (i > 0 && char.IsHighSurrogate(a[i - 1]))
                {
                    // the equal unit before may start a pair in one string and stand alone in the other
                    bool pairA = char.IsLowSurrogate(a[i]), pairB = char.IsLowSurrogate(b[i]);
                    if (pairA || pairB)
                    {
                        int pointA = pairA ? char.ConvertToUtf32(a[i - 1], a[i]) : a[i - 1];
                        int pointB = pairB ? char.ConvertToUtf32(b[i - 1], b[i]) : b[i - 1];
                        return pointA.CompareTo(pointB);
                    }
                }
                return CodePointAt(a, i).CompareTo(CodePointAt(b, i));
            }
            return a.Length.CompareTo(b.Length);
        }

        private static int CodePointAt(string s, int i)
        {
            char unit = s[i];
            if (char.IsHighSurrogate(unit) && i + 1 < s.Length && char.IsLowSurrogate(s[i + 1]))
                return char.ConvertToUtf32(unit, s[i + 1]);
            return unit;
        }

        // ------------------------------------------------------------------ numbers

        private static bool IsNumber(object value) =>
            value is bool || value is sbyte || value is byte || value is short || value is ushort || value is int ||
            value is uint || value is long || value is ulong || value is float || value is double || value is decimal;

        private static bool IsInteger(object value, out Int128 integer)
        {
            switch (value)
            {
                case bool flag: integer = flag ? 1 : 0; return true;
                case sbyte v: integer = v; return true;
                case byte v: integer = v; return true;
                case short v: integer = v; return true;
                case ushort v: integer = v; return true;
                case int v: integer = v; return true;
                case uint v: integer = v; return true;
                case long v: integer = v; return true;
                case ulong v: integer = v; return true;
                default: integer = 0; return false;
            }
        }

        private static bool IsFloating(object value, out double real)
        {
            switch (value)
            {
                case double v: real = v; return true;
                case float v: real = v; return true;
                default: real = 0; return false;
            }
        }

        /// <summary>-1, 0 or 1; 0 also when a NaN is involved, which is never less.</summary>
        private static int CompareNumbers(object a, object b)
        {
            bool integerA = IsInteger(a, out Int128 intA), integerB = IsInteger(b, out Int128 intB);
            if (integerA && integerB) return intA.CompareTo(intB);
            bool floatingA = IsFloating(a, out double realA), floatingB = IsFloating(b, out double realB);
            if (floatingA && floatingB) return realA < realB ? -1 : realA > realB ? 1 : 0;
            if (a is decimal decimalA && b is decimal decimalB) return decimalA.CompareTo(decimalB);
            if ((floatingA && !double.IsFinite(realA)) || (floatingB && !double.IsFinite(realB)))
            {
                // one side is finite: an infinity is beyond it, a NaN is unordered
                if (double.IsNaN(realA) || double.IsNaN(realB)) return 0;
                return floatingA && !double.IsFinite(realA) ? Math.Sign(realA) : -Math.Sign(realB);
            }
            // mixed kinds, all finite: compared exactly as fractions
            Fraction x = Fraction.Of(a), y = Fraction.Of(b);
            return (x.Numerator * y.Denominator).CompareTo(y.Numerator * x.Denominator);
        }

        /// <summary>A finite number as numerator / denominator, the denominator positive.</summary>
        private readonly struct Fraction
        {
            public readonly BigInteger Numerator;
            public readonly BigInteger Denominator;

            private Fraction(BigInteger numerator, BigInteger denominator)
            {
                Numerator = numerator;
                Denominator = denominator;
            }

            public static Fraction Of(object value)
            {
                if (IsInteger(value, out Int128 integer)) return new Fraction((BigInteger)integer, BigInteger.One);
                if (IsFloating(value, out double real)) return OfDouble(real);
                decimal m = (decimal)value;
                int[] bits = decimal.GetBits(m);
                var magnitude = new BigInteger((uint)bits[0]) | (new BigInteger((uint)bits[1]) << 32) |
                                (new BigInteger((uint)bits[2]) << 64);
                int scale = (bits[3] >> 16) & 0xFF;
                return new Fraction(bits[3] < 0 ? -magnitude : magnitude, BigInteger.Pow(10, scale));
            }

            private static Fraction OfDouble(double real)
            {
                long bits = BitConverter.DoubleToInt64Bits(real);
                int exponent = (int)((bits >> 52) & 0x7FF);
                long mantissa = bits & 0xFFFFFFFFFFFFFL;
                if (exponent == 0)
                    exponent = 1;  // subnormal: no implicit leading bit
                else
                    mantissa |= 1L << 52;
                exponent -= 1075;
                var numerator = new BigInteger(bits < 0 ? -mantissa : mantissa);
                return exponent >= 0
                    ? new Fraction(numerator << exponent, BigInteger.One)
                    : new Fraction(numerator, BigInteger.One << -exponent);
            }
        }
    }
}
