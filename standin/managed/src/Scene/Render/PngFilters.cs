using System;
using System.Numerics;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using System.Runtime.Intrinsics;
using System.Runtime.Intrinsics.X86;

namespace Zorvik.Orbyte.Render
{
    /// <summary>
    /// The five PNG row filters (None, Sub, Up, Average, Paeth), each applied to a whole row at
    /// once and undone the same way. Filtering reads only the unfiltered row and the one above,
    /// so it runs in vectors; undoing Sub, Average and Paeth needs each byte's left neighbour
    /// undone first, so those run byte by byte, Up in vectors. `bpp` is the filter's step: the
    /// bytes of a pixel, at least one. Each is compiled fully at its first call: code in vectors
    /// of the machine's width is never compiled ahead of time, and its first, unoptimised
    /// compilation would run a first save or open many times slower.
    /// </summary>
    internal static class PngFilters
    {
        /// <summary>
        /// The row under `filter` into `output` (as long as the row), and its score: the sum of
        /// its bytes' distances from zero taken as signed, which the writer keeps smallest.
        /// </summary>
        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        public static long Apply(int filter, ReadOnlySpan<byte> row, ReadOnlySpan<byte> above, int bpp, Span<byte> output)
        {
            switch (filter)
            {
                case 0: row.CopyTo(output); break;
                case 1: Sub(row, bpp, output); break;
                case 2: Up(row, above, output); break;
                case 3: Average(row, above, bpp, output); break;
                default: Paeth(row, above, bpp, output); break;
            }
            return Score(output.Slice(0, row.Length));
        }

        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        private static void Sub(ReadOnlySpan<byte> row, int bpp, Span<byte> output)
        {
            int n = row.Length, i = Math.Min(bpp, n), width = Vector<byte>.Count;
            row.Slice(0, i).CopyTo(output);
            for (; i + width <= n; i += width)
                (new Vector<byte>(row.Slice(i)) - new Vector<byte>(row.Slice(i - bpp))).CopyTo(output.Slice(i));
            for (; i < n; i++) output[i] = (byte)(row[i] - row[i - bpp]);
        }

        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        private static void Up(ReadOnlySpan<byte> row, ReadOnlySpan<byte> above, Span<byte> output)
        {
            int n = row.Length, i = 0, width = Vector<byte>.Count;
            for (; i + width <= n; i += width)
                (new Vector<byte>(row.Slice(i)) - new Vector<byte>(above.Slice(i))).CopyTo(output.Slice(i));
            for (; i < n; i++) output[i] = (byte)(row[i] - above[i]);
        }

        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        private static void Average(ReadOnlySpan<byte> row, ReadOnlySpan<byte> above, int bpp, Span<byte> output)
        {
            int n = row.Length, i = 0, width = Vector<byte>.Count;
            for (; i < bpp && i < n; i++) output[i] = (byte)(row[i] - (above[i] >> 1));
            for (; i + width <= n; i += width)
            {
                var a = new Vector<byte>(row.Slice(i - bpp));
                var b = new Vector<byte>(above.Slice(i));
                // the floor of (a + b) / 2 without a ninth bit
                var mean = (a & b) + Vector.ShiftRightLogical(a ^ b, 1);
                (new Vector<byte>(row.Slice(i)) - mean).CopyTo(output.Slice(i));
            }
            for (; i < n; i++) output[i] = (byte)(row[i] - ((row[i - bpp] + above[i]) >> 1));
        }

        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        private static void Paeth(ReadOnlySpan<byte> row, ReadOnlySpan<byte> above, int bpp, Span<byte> output)
        {
            int n = row.Length, i = 0, width = Vector<byte>.Count;
            // with nothing to the left the predictor is the byte above
            for (; i < bpp && i < n; i++) output[i] = (byte)(row[i] - above[i]);
            for (; i + width <= n; i += width)
            {
                Vector.Widen(new Vector<byte>(row.Slice(i - bpp)), out Vector<ushort> aLow, out Vector<ushort> aHigh);
                Vector.Widen(new Vector<byte>(above.Slice(i)), out Vector<ushort> bLow, out Vector<ushort> bHigh);
                Vector.Widen(new Vector<byte>(above.Slice(i - bpp)), out Vector<ushort> cLow, out Vector<ushort> cHigh);
                Vector<ushort> low = PaethOf(Vector.AsVectorInt16(aLow), Vector.AsVectorInt16(bLow), Vector.AsVectorInt16(cLow));
                Vector<ushort> high = PaethOf(Vector.AsVectorInt16(aHigh), Vector.AsVectorInt16(bHigh), Vector.AsVectorInt16(cHigh));
                (new Vector<byte>(row.Slice(i)) - Vector.Narrow(low, high)).CopyTo(output.Slice(i));
            }
            for (; i < n; i++) output[i] = (byte)(row[i] - PaethOf(row[i - bpp], above[i], above[i - bpp]));
        }

        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        private static Vector<ushort> PaethOf(Vector<short> a, Vector<short> b, Vector<short> c)
        {
            Vector<short> pa = Vector.Abs(b - c), pb = Vector.Abs(a - c), pc = Vector.Abs(a + b - c - c);
            Vector<short> takeA = Vector.LessThanOrEqual(pa, pb) & Vector.LessThanOrEqual(pa, pc);
            Vector<short> takeB = Vector.LessThanOrEqual(pb, pc);
            return Vector.AsVectorUInt16(Vector.ConditionalSelect(takeA, a, Vector.ConditionalSelect(takeB, b, c)));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static int PaethOf(int a, int b, int c)
        {
            int pa = Math.Abs(b - c), pb = Math.Abs(a - c), pc = Math.Abs(a + b - 2 * c);
            // without branches, which noise would mispredict: all ones where a is not the
            // nearest (pb or pc below pa), and where c is nearer than b
            int notA = ((pb - pa) | (pc - pa)) >> 31;
            int notB = (pc - pb) >> 31;
            int bOrC = b ^ ((b ^ c) & notB);
            return a ^ ((a ^ bOrC) & notA);
        }

        /// <summary>Each byte's distance from zero taken as signed (min(v, 256 - v)), added up.</summary>
        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        public static long Score(ReadOnlySpan<byte> bytes)
        {
            int n = bytes.Length, i = 0;
            ulong score = 0;
            ref byte first = ref MemoryMarshal.GetReference(bytes);
            if (Avx2.IsSupported && n >= 32)
            {
                Vector256<ulong> sum = Vector256<ulong>.Zero;
                for (; i + 32 <= n; i += 32)
                {
                    Vector256<byte> v = Vector256.LoadUnsafe(ref first, (nuint)i);
                    Vector256<byte> distance = Vector256.Min(v, Vector256<byte>.Zero - v);
                    sum += Avx2.SumAbsoluteDifferences(distance, Vector256<byte>.Zero).AsUInt64();
                }
                score = Vector256.Sum(sum);
            }
            else if (Sse2.IsSupported && n >= 16)
            {
                Vector128<ulong> sum = Vector128<ulong>.Zero;
                for (; i + 16 <= n; i += 16)
                {
                    Vector128<byte> v = Vector128.LoadUnsafe(ref first, (nuint)i);
                    Vector128<byte> distance = Vector128.Min(v, Vector128<byte>.Zero - v);
                    sum += Sse2.SumAbsoluteDifferences(distance, Vector128<byte>.Zero).AsUInt64();
                }
                score = Vector128.Sum(sum);
            }
            for (; i < n; i++)
            {
                int v = bytes[i];
                score += (ulong)(v < 128 ? v : 256 - v);
            }
            return (long)score;
        }

        /// <summary>
        /// Undoes `filter` on a row in place; `above` is the row above as already undone, empty
        /// for an image's or a pass's first row (whose row above counts as zeros). False for a
        /// filter type PNG does not define.
        /// </summary>
        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        public static unsafe bool Undo(int filter, Span<byte> row, ReadOnlySpan<byte> above, int bpp)
        {
            int n = row.Length;
            if (filter < 0 || filter > 4) return false;
            if (filter == 0 || n == 0) return true;
            if (above.IsEmpty)
            {
                // zeros above: Up is nothing, Average half the left neighbour, Paeth the left neighbour
                fixed (byte* r = row)
                {
                    if (filter == 1 || filter == 4)
                        for (int i = bpp; i < n; i++) r[i] += r[i - bpp];
                    else if (filter == 3)
                        for (int i = bpp; i < n; i++) r[i] += (byte)(r[i - bpp] >> 1);
                }
                return true;
            }
            if (above.Length < n) throw new ArgumentException("the row above is shorter than the row", nameof(above));
            fixed (byte* r = row, u = above)
            {
                switch (filter)
                {
                    case 1:
                        for (int i = bpp; i < n; i++) r[i] += r[i - bpp];
                        break;
                    case 2:
                    {
                        int i = 0, width = Vector<byte>.Count;
                        for (; i + width <= n; i += width)
                            (new Vector<byte>(row.Slice(i)) + new Vector<byte>(above.Slice(i))).CopyTo(row.Slice(i));
                        for (; i < n; i++) r[i] += u[i];
                        break;
                    }
                    case 3:
                    {
                        int i = 0;
                        for (; i < bpp && i < n; i++) r[i] += (byte)(u[i] >> 1);
                        for (; i < n; i++) r[i] += (byte)((r[i - bpp] + u[i]) >> 1);
                        break;
                    }
                    default:
                    {
                        int i = 0;
                        for (; i < bpp && i < n; i++) r[i] += u[i];
                        for (; i < n; i++) r[i] += (byte)PaethOf(r[i - bpp], u[i], u[i - bpp]);
                        break;
                    }
                }
            }
            return true;
        }
    }
}
