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
    /// PLY: a binary body's rows of a fixed layout converted a column at a time, each property
    /// in a loop of its own type and byte order over the rows of a block, straight into the
    /// lists the geometry takes; and the rows of faces that all have as many corners, read
    /// straight into the corners the mesh holds.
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
            int first = points.Count;
            Span<double> p = Added(points, count, new Vector4(0.0, 0.0, 0.0, 1.0));
            Span<double> n = normals == null ? default : Added(normals, count, new Vector4(0.0, 0.0, 0.0, 0.0));
            Span<double> t = uvs == null ? default : Added(uvs, count, new Vector4(0.0, 0.0, 0.0, 1.0));
            Span<double> c = colours == null ? default : Added(colours, count, new Vector4(0.0, 0.0, 0.0, 1.0));
            bool finite = true;
            // in the order declared: a role given twice takes its last, as a row at a time does
            for (int at = 0; at < roles.Length; at++)
            {
                Role role = roles[at];
                Span<double> into;
                int component;
                switch (role)
                {
                    case Role.X: case Role.Y: case Role.Z: into = p; component = role - Role.X; break;
                    case Role.NX: case Role.NY: case Role.NZ: into = n; component = role - Role.NX; break;
                    case Role.U: case Role.V: into = t; component = role - Role.U; break;
                    case Role.R: case Role.G: case Role.B: into = c; component = role - Role.R; break;
                    case Role.A: into = opaque ? default : c; component = 3; break;
                    default: continue;
                }
                if (into.IsEmpty) continue;
                Scalar type = properties[at].Type;
                // a colour's uchar components are read as 0 to 1, as the element holds them
                bool scaled = role >= Role.R && role <= Role.A && type == Scalar.UInt8;
                finite &= Column(block, size, offsets[at], count, type, big, scaled, into.Slice(component));
            }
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

        // `count` items added to the list, each `value`, as four doubles an item
        private static Span<double> Added(List<Vector4> list, int count, Vector4 value)
        {
            int first = list.Count;
            if (list.Capacity < first + count) list.Capacity = Math.Max(first + count, 2 * list.Capacity);
            CollectionsMarshal.SetCount(list, first + count);
            Span<Vector4> added = CollectionsMarshal.AsSpan(list).Slice(first, count);
            // a loop of the library's own: the framework's fill of these items is code the runtime compiles at a first open
            for (int i = 0; i < added.Length; i++) added[i] = value;
            return MemoryMarshal.Cast<Vector4, double>(added);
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
                        Unsafe.Add(ref to, 4 * r) = BitConverter.UInt32BitsToSingle(bits);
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
                        Unsafe.Add(ref to, 4 * r) = BitConverter.UInt64BitsToDouble(bits);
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
