using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;
using Zorvik.Orbyte.IO;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// PLY: a binary body's rows of a fixed layout converted a block of rows at a time, each
    /// list the geometry takes written in one loop over the rows where the properties it is
    /// given are of one type (in a loop of that type and byte order), else a property at a time;
    /// and the rows of faces that all have as many corners, read straight into the corners the
    /// mesh holds.
    /// </summary>
    internal static partial class PlyFiles
    {
        /// <summary>
        /// The `count` vertex rows of `size` bytes each at the start of the block, added to the
        /// lists given (null where the element has no such attribute), as Vertex adds a row:
        /// a point (x, y, z, 1), a normal (x, y, z, 0), a texture coordinate (u, v, 0, 1), a
        /// colour (r, g, b, a or 1), a role missing from the layout 0. False, with the lists as
        /// they were, where some value kept is not finite, which the row-at-a-time loop then
        /// refuses naming its row and property.
        /// </summary>
        private static bool VertexColumns(ReadOnlySpan<byte> block, int size, int count, Role[] roles, List<Property> properties,
                                          int[] offsets, bool big, bool flip, bool opaque, List<Vector4> points,
                                          List<Vector4> normals, List<Vector4> uvs, List<Vector4> colours)
        {
            if (block.Length < count * size) throw new ArgumentOutOfRangeException(nameof(block));
            // which property gives each list's component (-1: none, its default), in the order
            // declared: a role given twice takes its last, as a row at a time does
            // a loop of the library's own: the span's fill of ints is code the runtime compiles at a first open
            Span<int> sources = stackalloc int[16];
            for (int k = 0; k < sources.Length; k++) sources[k] = -1;
            for (int at = 0; at < roles.Length; at++)
            {
                Role role = roles[at];
                if (role == Role.None || (role == Role.A && opaque)) continue;
                sources[role <= Role.Z ? role - Role.X : role <= Role.NZ ? 4 + (role - Role.NX) : role <= Role.V ? 8 + (role - Role.U)
                        : 12 + (role - Role.R)] = at;
            }
            int first = points.Count;
            Span<double> p = Added(points, count), n = normals == null ? default : Added(normals, count);
            Span<double> t = uvs == null ? default : Added(uvs, count), c = colours == null ? default : Added(colours, count);
            bool finite = Items(block, size, count, sources.Slice(0, 4), properties, offsets, big, false, new Vector4(0.0, 0.0, 0.0, 1.0), p);
            if (normals != null)
                finite &= Items(block, size, count, sources.Slice(4, 4), properties, offsets, big, false, new Vector4(0.0, 0.0, 0.0, 0.0), n);
            if (uvs != null)
                finite &= Items(block, size, count, sources.Slice(8, 4), properties, offsets, big, false, new Vector4(0.0, 0.0, 0.0, 1.0), t);
            // a colour's uchar components are read as 0 to 1, as the element holds them
            if (colours != null)
                finite &= Items(block, size, count, sources.Slice(12, 4), properties, offsets, big, true, new Vector4(0.0, 0.0, 0.0, 1.0), c);
            if (!finite)
            {
                points.RemoveRange(first, count);
                normals?.RemoveRange(first, count);
                uvs?.RemoveRange(first, count);
                colours?.RemoveRange(first, count);
                return false;
            }
            if (flip)
            {
                Flipped(p, count);
                if (!n.IsEmpty) Flipped(n, count);
            }
            return true;
        }

        // `count` items added to the list, their values whatever its array held: each is written whole by the caller
        private static Span<double> Added(List<Vector4> list, int count)
        {
            int first = list.Count;
            if (list.Capacity < first + count) list.Capacity = Math.Max(first + count, 2 * list.Capacity);
            CollectionsMarshal.SetCount(list, first + count);
            return MemoryMarshal.Cast<Vector4, double>(CollectionsMarshal.AsSpan(list).Slice(first, count));
        }

        /// <summary>
        /// The `count` items of a list (four doubles each) whose components the properties at
        /// `sources` give (-1: the component of `defaults`), written whole, one row at a time
        /// where the properties given are of one type, else a component at a time; false where
        /// some value is not finite. A uchar is read a 255th where `scaled`.
        /// </summary>
        private static bool Items(ReadOnlySpan<byte> block, int size, int count, Span<int> sources, List<Property> properties,
                                  int[] offsets, bool big, bool scaled, Vector4 defaults, Span<double> into)
        {
            if (block.Length < count * size || into.Length < 4 * count) throw new ArgumentOutOfRangeException(nameof(block));
            Scalar type = Scalar.UInt8;
            bool one = true, any = false;
            Span<int> at = stackalloc int[4];
            for (int k = 0; k < 4; k++)
            {
                at[k] = -1;
                if (sources[k] < 0) continue;
                Scalar given = properties[sources[k]].Type;
                if (offsets[sources[k]] + SizeOf(given) > size) throw new ArgumentOutOfRangeException(nameof(offsets));
                one &= !any || given == type;
                type = given;
                any = true;
                at[k] = offsets[sources[k]];
            }
            ref byte from = ref MemoryMarshal.GetReference(block);
            ref double to = ref MemoryMarshal.GetReference(into);
            if (one)
            {
                switch (type)
                {
                    case Scalar.Float32: return big ? Rows<BigFloat32Value>(ref from, size, count, at, defaults, ref to)
                        : Rows<Float32Value>(ref from, size, count, at, defaults, ref to);
                    case Scalar.Float64: return big ? Rows<BigFloat64Value>(ref from, size, count, at, defaults, ref to)
                        : Rows<Float64Value>(ref from, size, count, at, defaults, ref to);
                    case Scalar.UInt8: return scaled ? Rows<Fraction8Value>(ref from, size, count, at, defaults, ref to)
                        : Rows<UInt8Value>(ref from, size, count, at, defaults, ref to);
                    case Scalar.Int8: return Rows<Int8Value>(ref from, size, count, at, defaults, ref to);
                    case Scalar.Int16: return big ? Rows<BigInt16Value>(ref from, size, count, at, defaults, ref to)
                        : Rows<Int16Value>(ref from, size, count, at, defaults, ref to);
                    case Scalar.UInt16: return big ? Rows<BigUInt16Value>(ref from, size, count, at, defaults, ref to)
                        : Rows<UInt16Value>(ref from, size, count, at, defaults, ref to);
                    case Scalar.Int32: return big ? Rows<BigInt32Value>(ref from, size, count, at, defaults, ref to)
                        : Rows<Int32Value>(ref from, size, count, at, defaults, ref to);
                    default: return big ? Rows<BigUInt32Value>(ref from, size, count, at, defaults, ref to)
                        : Rows<UInt32Value>(ref from, size, count, at, defaults, ref to);
                }
            }
            // components of several types: the defaults, then each component given in a loop of its own type
            Span<Vector4> items = MemoryMarshal.Cast<double, Vector4>(into.Slice(0, 4 * count));
            for (int i = 0; i < items.Length; i++) items[i] = defaults;
            bool finite = true;
            for (int k = 0; k < 4; k++)
            {
                if (at[k] < 0) continue;
                Scalar given = properties[sources[k]].Type;
                finite &= Column(block, size, at[k], count, given, big, scaled && given == Scalar.UInt8, into.Slice(k));
            }
            return finite;
        }

        /// <summary>
        /// Items of four doubles, one a row of `size` bytes: component k the value at offset
        /// `at[k]` of the row as R reads it, or the component of `defaults` where `at[k]` is -1.
        /// False where R saw a value that is not finite.
        /// </summary>
        private static bool Rows<R>(ref byte from, int size, int count, Span<int> at, Vector4 defaults, ref double to)
            where R : struct, IColumnValue
        {
            int a = at[0], b = at[1], c = at[2], d = at[3];
            uint bad = 0;
            R read = default;
            if (a >= 0 && b >= 0 && c >= 0 && d < 0)
            {
                // three components given and the fourth set, as points, normals and colours without alpha are
                for (int r = 0; r < count; r++)
                {
                    ref byte row = ref Unsafe.Add(ref from, r * size);
                    ref double item = ref Unsafe.Add(ref to, 4 * r);
                    item = read.Read(ref Unsafe.Add(ref row, a), ref bad);
                    Unsafe.Add(ref item, 1) = read.Read(ref Unsafe.Add(ref row, b), ref bad);
                    Unsafe.Add(ref item, 2) = read.Read(ref Unsafe.Add(ref row, c), ref bad);
                    Unsafe.Add(ref item, 3) = defaults.W;
                }
                return bad == 0;
            }
            if (a >= 0 && b >= 0 && c >= 0 && d >= 0)
            {
                // all four, as colours with alpha
                for (int r = 0; r < count; r++)
                {
                    ref byte row = ref Unsafe.Add(ref from, r * size);
                    ref double item = ref Unsafe.Add(ref to, 4 * r);
                    item = read.Read(ref Unsafe.Add(ref row, a), ref bad);
                    Unsafe.Add(ref item, 1) = read.Read(ref Unsafe.Add(ref row, b), ref bad);
                    Unsafe.Add(ref item, 2) = read.Read(ref Unsafe.Add(ref row, c), ref bad);
                    Unsafe.Add(ref item, 3) = read.Read(ref Unsafe.Add(ref row, d), ref bad);
                }
                return bad == 0;
            }
            for (int r = 0; r < count; r++)
            {
                ref byte row = ref Unsafe.Add(ref from, r * size);
                ref double item = ref Unsafe.Add(ref to, 4 * r);
                item = a >= 0 ? read.Read(ref Unsafe.Add(ref row, a), ref bad) : defaults.X;
                Unsafe.Add(ref item, 1) = b >= 0 ? read.Read(ref Unsafe.Add(ref row, b), ref bad) : defaults.Y;
                Unsafe.Add(ref item, 2) = c >= 0 ? read.Read(ref Unsafe.Add(ref row, c), ref bad) : defaults.Z;
                Unsafe.Add(ref item, 3) = d >= 0 ? read.Read(ref Unsafe.Add(ref row, d), ref bad) : defaults.W;
            }
            return bad == 0;
        }

        /// <summary>A value of a type and byte order read from its bytes as a double; `bad` marked where it is not finite.</summary>
        private interface IColumnValue
        {
            double Read(ref byte at, ref uint bad);
        }

        // a float whose exponent is all ones is an infinity or no number
        private struct Float32Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad)
            {
                uint bits = Unsafe.ReadUnaligned<uint>(ref at);
                bad |= (~bits & 0x7F800000u) == 0 ? 1u : 0u;
                return Unsafe.BitCast<uint, float>(bits);
            }
        }

        private struct BigFloat32Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad)
            {
                uint bits = BinaryPrimitives.ReverseEndianness(Unsafe.ReadUnaligned<uint>(ref at));
                bad |= (~bits & 0x7F800000u) == 0 ? 1u : 0u;
                return Unsafe.BitCast<uint, float>(bits);
            }
        }

        private struct Float64Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad)
            {
                ulong bits = Unsafe.ReadUnaligned<ulong>(ref at);
                bad |= (~bits & 0x7FF0000000000000ul) == 0 ? 1u : 0u;
                return Unsafe.BitCast<ulong, double>(bits);
            }
        }

        private struct BigFloat64Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad)
            {
                ulong bits = BinaryPrimitives.ReverseEndianness(Unsafe.ReadUnaligned<ulong>(ref at));
                bad |= (~bits & 0x7FF0000000000000ul) == 0 ? 1u : 0u;
                return Unsafe.BitCast<ulong, double>(bits);
            }
        }

        private struct UInt8Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => at;
        }

        // a colour's uchar component, 0 to 1: the quotient looked up, the same double the division makes
        private struct Fraction8Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => Unsafe.Add(ref MemoryMarshal.GetArrayDataReference(Fractions), at);
        }

        // a byte's 255th, each of the 256
        private static readonly double[] Fractions = MadeFractions();

        private static double[] MadeFractions()
        {
            var made = new double[byte.MaxValue + 1];
            for (int i = 0; i < made.Length; i++) made[i] = i / (double)byte.MaxValue;
            return made;
        }

        private struct Int8Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => (sbyte)at;
        }

        private struct Int16Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => Unsafe.ReadUnaligned<short>(ref at);
        }

        private struct BigInt16Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => BinaryPrimitives.ReverseEndianness(Unsafe.ReadUnaligned<short>(ref at));
        }

        private struct UInt16Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => Unsafe.ReadUnaligned<ushort>(ref at);
        }

        private struct BigUInt16Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => BinaryPrimitives.ReverseEndianness(Unsafe.ReadUnaligned<ushort>(ref at));
        }

        private struct Int32Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => Unsafe.ReadUnaligned<int>(ref at);
        }

        private struct BigInt32Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => BinaryPrimitives.ReverseEndianness(Unsafe.ReadUnaligned<int>(ref at));
        }

        private struct UInt32Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => Unsafe.ReadUnaligned<uint>(ref at);
        }

        private struct BigUInt32Value : IColumnValue
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public double Read(ref byte at, ref uint bad) => BinaryPrimitives.ReverseEndianness(Unsafe.ReadUnaligned<uint>(ref at));
        }

        // (x, y, z) as SceneExchange.FlipForLoad turns it, (x, z, -y), for each item of four doubles
        private static void Flipped(Span<double> items, int count)
        {
            for (int i = 0; i < count; i++)
            {
                double y = items[4 * i + 1];
                items[4 * i + 1] = items[4 * i + 2];
                items[4 * i + 2] = -y;
            }
        }

        /// <summary>
        /// One property of `count` rows of `size` bytes, at `offset` in each, put at every
        /// fourth double of `into` as its type and byte order give it (a uchar a 255th where
        /// `scaled`); false where some value is not finite (a float's or a double's).
        /// </summary>
        private static bool Column(ReadOnlySpan<byte> block, int size, int offset, int count, Scalar type, bool big, bool scaled,
                                   Span<double> into)
        {
            if (offset + SizeOf(type) > size || block.Length < count * size || into.Length < 4 * (count - 1) + 1)
                throw new ArgumentOutOfRangeException(nameof(block));
            ref byte from = ref Unsafe.Add(ref MemoryMarshal.GetReference(block), offset);
            ref double to = ref MemoryMarshal.GetReference(into);
            int r = 0;
            switch (type)
            {
                case Scalar.Float32:
                {
                    // a float whose exponent is all ones is an infinity or no number
                    uint exponents = 0;
                    for (; r < count; r++)
                    {
                        uint bits = Unsafe.ReadUnaligned<uint>(ref Unsafe.Add(ref from, r * size));
                        if (big) bits = BinaryPrimitives.ReverseEndianness(bits);
                        exponents |= (~bits & 0x7F800000u) == 0 ? 1u : 0u;
                        Unsafe.Add(ref to, 4 * r) = Unsafe.BitCast<uint, float>(bits);
                    }
                    return exponents == 0;
                }
                case Scalar.Float64:
                {
                    ulong exponents = 0;
                    for (; r < count; r++)
                    {
                        ulong bits = Unsafe.ReadUnaligned<ulong>(ref Unsafe.Add(ref from, r * size));
                        if (big) bits = BinaryPrimitives.ReverseEndianness(bits);
                        exponents |= (~bits & 0x7FF0000000000000ul) == 0 ? 1ul : 0ul;
                        Unsafe.Add(ref to, 4 * r) = Unsafe.BitCast<ulong, double>(bits);
                    }
                    return exponents == 0;
                }
                case Scalar.UInt8:
                    if (scaled)
                    {
                        for (; r < count; r++) Unsafe.Add(ref to, 4 * r) = Unsafe.Add(ref from, r * size) / (double)byte.MaxValue;
                    }
                    else
                    {
                        for (; r < count; r++) Unsafe.Add(ref to, 4 * r) = Unsafe.Add(ref from, r * size);
                    }
                    return true;
                case Scalar.Int8:
                    for (; r < count; r++) Unsafe.Add(ref to, 4 * r) = (sbyte)Unsafe.Add(ref from, r * size);
                    return true;
                case Scalar.Int16:
                    for (; r < count; r++)
                    {
                        short value = Unsafe.ReadUnaligned<short>(ref Unsafe.Add(ref from, r * size));
                        Unsafe.Add(ref to, 4 * r) = big ? BinaryPrimitives.ReverseEndianness(value) : value;
                    }
                    return true;
                case Scalar.UInt16:
                    for (; r < count; r++)
                    {
                        ushort value = Unsafe.ReadUnaligned<ushort>(ref Unsafe.Add(ref from, r * size));
                        Unsafe.Add(ref to, 4 * r) = big ? BinaryPrimitives.ReverseEndianness(value) : value;
                    }
                    return true;
                case Scalar.Int32:
                    for (; r < count; r++)
                    {
                        int value = Unsafe.ReadUnaligned<int>(ref Unsafe.Add(ref from, r * size));
                        Unsafe.Add(ref to, 4 * r) = big ? BinaryPrimitives.ReverseEndianness(value) : value;
                    }
                    return true;
                default:
                    for (; r < count; r++)
                    {
                        uint value = Unsafe.ReadUnaligned<uint>(ref Unsafe.Add(ref from, r * size));
                        Unsafe.Add(ref to, 4 * r) = big ? BinaryPrimitives.ReverseEndianness(value) : value;
                    }
                    return true;
            }
        }

        /// <summary>
        /// The face rows from row `number` on whose polygons have `corners` corners each, as
        /// their count type and item type give them (`countType`, `itemType`), read straight
        /// into the corners held from `heldCount` on while they have room: rows of the face
        /// element whose one property is its list. Stops before a row of another size, one
        /// the window does not hold whole at the input's end, or the held corners' end, which
        /// the row-at-a-time loop then reads, grows or refuses; returns the next row's number.
        /// A row with a corner past an int (a uint's) is left to that loop too, which refuses it.
        /// </summary>
        private static int HeldFaces(BinaryValues binary, Scalar countType, Scalar itemType, int corners, int[] held,
                                     ref int heldCount, int number, int rows)
        {
            int countSize = SizeOf(countType), itemSize = SizeOf(itemType), row = countSize + corners * itemSize;
            if (row > Blocks.Size) return number;
            bool big = binary.BigEndian;
            while (number < rows)
            {
                int room = Math.Min(rows - number, held.Length / corners - heldCount);
                if (room <= 0) return number;
                ReadOnlySpan<byte> window = binary.Ahead(row);
                int whole = Math.Min(room, window.Length / row), r = 0;
                if (whole == 0) return number;
                Span<int> into = held.AsSpan(heldCount * corners, whole * corners);
                if (countType == Scalar.UInt8 && (itemType == Scalar.Int32 || itemType == Scalar.UInt32))
                {
                    // the layouts of most files, in a loop of their own: an int's corner as it
                    // is, a uint's refused past an int (its sign bit set)
                    ref byte from = ref MemoryMarshal.GetReference(window);
                    int signs = 0;
                    ref int to = ref MemoryMarshal.GetReference(into);
                    for (; corners == 3 && r < whole; r++)
                    {
                        // triangles, most files' faces, without a loop a row
                        ref byte at = ref Unsafe.Add(ref from, r * row);
                        if (at != 3) break;
                        int a = Unsafe.ReadUnaligned<int>(ref Unsafe.Add(ref at, 1)), b = Unsafe.ReadUnaligned<int>(ref Unsafe.Add(ref at, 5));
                        int c = Unsafe.ReadUnaligned<int>(ref Unsafe.Add(ref at, 9));
                        if (big)
                        {
                            a = BinaryPrimitives.ReverseEndianness(a);
                            b = BinaryPrimitives.ReverseEndianness(b);
                            c = BinaryPrimitives.ReverseEndianness(c);
                        }
                        Unsafe.Add(ref to, 3 * r) = a;
                        Unsafe.Add(ref to, 3 * r + 1) = b;
                        Unsafe.Add(ref to, 3 * r + 2) = c;
                        signs |= a | b | c;
                    }
                    for (; corners != 3 && r < whole; r++)
                    {
                        ref byte at = ref Unsafe.Add(ref from, r * row);
                        if (at != corners) break;
                        for (int k = 0; k < corners; k++)
                        {
                            int corner = Unsafe.ReadUnaligned<int>(ref Unsafe.Add(ref at, 1 + 4 * k));
                            if (big) corner = BinaryPrimitives.ReverseEndianness(corner);
                            into[r * corners + k] = corner;
                            signs |= corner;
                        }
                    }
                    if (itemType == Scalar.UInt32 && signs < 0)
                    {
                        // a uint past an int: the rows before the first that has one are kept,
                        // and the row-at-a-time loop refuses it, naming it
                        int first = 0;
                        while (first < r && !Past(into.Slice(first * corners, corners))) first++;
                        r = first;
                    }
                }
                else
                {
                    for (; r < whole; r++)
                    {
                        ReadOnlySpan<byte> fields = window.Slice(r * row, row);
                        if (BinaryValues.Value(fields, countType, big) != corners) break;
                        bool past = false;
                        for (int k = 0; k < corners; k++)
                        {
                            long corner = Index(fields.Slice(countSize + k * itemSize), itemType, big);
                            past |= corner > int.MaxValue;
                            into[r * corners + k] = (int)corner;
                        }
                        // a uint past an int: left to the row-at-a-time loop, which refuses it naming its row
                        if (past) break;
                    }
                }
                binary.Skip(r * row);
                Zorvik.Tesmar.Interop.PendingSignals.Work(r);
                heldCount += r;
                number += r;
                if (r < whole) return number;
            }
            return number;
        }

        // whether some corner read as a uint is past an int (its sign bit set)
        private static bool Past(Span<int> corners)
        {
            foreach (int corner in corners)
                if (corner < 0) return true;
            return false;
        }

        // a corner of an integer type; a uint's may be past an int, which the caller refuses
        private static long Index(ReadOnlySpan<byte> bytes, Scalar type, bool big)
        {
            switch (type)
            {
                case Scalar.Int8: return (sbyte)bytes[0];
                case Scalar.UInt8: return bytes[0];
                case Scalar.Int16: return big ? BinaryPrimitives.ReadInt16BigEndian(bytes) : BinaryPrimitives.ReadInt16LittleEndian(bytes);
                case Scalar.UInt16: return big ? BinaryPrimitives.ReadUInt16BigEndian(bytes) : BinaryPrimitives.ReadUInt16LittleEndian(bytes);
                case Scalar.Int32: return big ? BinaryPrimitives.ReadInt32BigEndian(bytes) : BinaryPrimitives.ReadInt32LittleEndian(bytes);
                default: return big ? BinaryPrimitives.ReadUInt32BigEndian(bytes) : BinaryPrimitives.ReadUInt32LittleEndian(bytes);
            }
        }
    }
}
