using System;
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
    /// bytes of a pixel, at least one. The vectors are of 16 bytes, which every x86-64 machine
    /// has, so that the code compiled ahead of time holds them: code in vectors of the
    /// machine's width never is, and its first, unoptimised compilation would run a first save
    /// or open many times slower.
    /// </summary>
    internal static class PngFilters
    {
        /// <summary>
        /// The row under `filter` into `output` (as long as the row), and its score: the sum of
        /// its bytes' distances from zero taken as signed, which the writer keeps smallest.
        /// </summary>
        public static long Apply(int filter, ReadOnlySpan<byte> row, ReadOnlySpan<byte> above, int bpp, Span<byte> output)
        {
            int n = row.Length;
            // the filters read and write through references, bounded by these
            if (output.Length < n) throw new ArgumentException("the output is shorter than the row", nameof(output));
            if (filter >= 2 && above.Length < n) throw new ArgumentException("the row above is shorter than the row", nameof(above));
            if (bpp < 1) throw new ArgumentOutOfRangeException(nameof(bpp));
            ref byte r = ref MemoryMarshal.GetReference(row);
            ref byte u = ref MemoryMarshal.GetReference(above);
            ref byte o = ref MemoryMarshal.GetReference(output);
            switch (filter)
            {
                case 0: row.CopyTo(output); break;
                case 1: Sub(ref r, n, bpp, ref o); break;
                case 2: Up(ref r, ref u, n, ref o); break;
                case 3: Average(ref r, ref u, n, bpp, ref o); break;
                default: Paeth(ref r, ref u, n, bpp, ref o); break;
            }
            return Score(output.Slice(0, n));
        }

        private static void Sub(ref byte row, int n, int bpp, ref byte output)
        {
            int i = 0, width = Vector128<byte>.Count;
            for (; i < bpp && i < n; i++) Unsafe.Add(ref output, i) = Unsafe.Add(ref row, i);
            for (; i + width <= n; i += width)
                (Vector128.LoadUnsafe(ref row, (nuint)i) - Vector128.LoadUnsafe(ref row, (nuint)(i - bpp))).StoreUnsafe(ref output, (nuint)i);
            for (; i < n; i++) Unsafe.Add(ref output, i) = (byte)(Unsafe.Add(ref row, i) - Unsafe.Add(ref row, i - bpp));
        }

        private static void Up(ref byte row, ref byte above, int n, ref byte output)
        {
            int i = 0, width = Vector128<byte>.Count;
            for (; i + width <= n; i += width)
                (Vector128.LoadUnsafe(ref row, (nuint)i) - Vector128.LoadUnsafe(ref above, (nuint)i)).StoreUnsafe(ref output, (nuint)i);
            for (; i < n; i++) Unsafe.Add(ref output, i) = (byte)(Unsafe.Add(ref row, i) - Unsafe.Add(ref above, i));
        }

        private static void Average(ref byte row, ref byte above, int n, int bpp, ref byte output)
        {
            int i = 0, width = Vector128<byte>.Count;
            for (; i < bpp && i < n; i++) Unsafe.Add(ref output, i) = (byte)(Unsafe.Add(ref row, i) - (Unsafe.Add(ref above, i) >> 1));
            for (; i + width <= n; i += width)
            {
                Vector128<byte> a = Vector128.LoadUnsafe(ref row, (nuint)(i - bpp));
                Vector128<byte> b = Vector128.LoadUnsafe(ref above, (nuint)i);
                // the floor of (a + b) / 2 without a ninth bit
                Vector128<byte> mean = (a & b) + Vector128.ShiftRightLogical(a ^ b, 1);
                (Vector128.LoadUnsafe(ref row, (nuint)i) - mean).StoreUnsafe(ref output, (nuint)i);
            }
            for (; i < n; i++)
                Unsafe.Add(ref output, i) = (byte)(Unsafe.Add(ref row, i) - ((Unsafe.Add(ref row, i - bpp) + Unsafe.Add(ref above, i)) >> 1));
        }

        private static void Paeth(ref byte row, ref byte above, int n, int bpp, ref byte output)
        {
            int i = 0, width = Vector128<byte>.Count;
            // with nothing to the left the predictor is the byte above
            for (; i < bpp && i < n; i++) Unsafe.Add(ref output, i) = (byte)(Unsafe.Add(ref row, i) - Unsafe.Add(ref above, i));
            for (; i + width <= n; i += width)
            {
                (Vector128<ushort> aLow, Vector128<ushort> aHigh) = Vector128.Widen(Vector128.LoadUnsafe(ref row, (nuint)(i - bpp)));
                (Vector128<ushort> bLow, Vector128<ushort> bHigh) = Vector128.Widen(Vector128.LoadUnsafe(ref above, (nuint)i));
                (Vector128<ushort> cLow, Vector128<ushort> cHigh) = Vector128.Widen(Vector128.LoadUnsafe(ref above, (nuint)(i - bpp)));
                Vector128<ushort> low = PaethOf(aLow.AsInt16(), bLow.AsInt16(), cLow.AsInt16());
                Vector128<ushort> high = PaethOf(aHigh.AsInt16(), bHigh.AsInt16(), cHigh.AsInt16());
                (Vector128.LoadUnsafe(ref row, (nuint)i) - Vector128.Narrow(low, high)).StoreUnsafe(ref output, (nuint)i);
            }
            for (; i < n; i++)
                Unsafe.Add(ref output, i) = (byte)(Unsafe.Add(ref row, i)
                                                   - PaethOf(Unsafe.Add(ref row, i - bpp), Unsafe.Add(ref above, i), Unsafe.Add(ref above, i - bpp)));
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static Vector128<ushort> PaethOf(Vector128<short> a, Vector128<short> b, Vector128<short> c)
        {
            Vector128<short> pa = Vector128.Abs(b - c), pb = Vector128.Abs(a - c), pc = Vector128.Abs(a + b - c - c);
            Vector128<short> takeA = Vector128.LessThanOrEqual(pa, pb) & Vector128.LessThanOrEqual(pa, pc);
            Vector128<short> takeB = Vector128.LessThanOrEqual(pb, pc);
            return Vector128.ConditionalSelect(takeA, a, Vector128.ConditionalSelect(takeB, b, c)).AsUInt16();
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
        public static long Score(ReadOnlySpan<byte> bytes)
        {
            int n = bytes.Length, i = 0;
            ulong score = 0;
            ref byte first = ref MemoryMarshal.GetReference(bytes);
            if (Sse2.IsSupported && n >= 16)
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
                        int i = 0, width = Vector128<byte>.Count;
                        for (; i + width <= n; i += width)
                            (Vector128.Load(r + i) + Vector128.Load(u + i)).Store(r + i);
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
