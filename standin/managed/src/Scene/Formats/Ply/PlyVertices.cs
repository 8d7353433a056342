using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using System.Runtime.CompilerServices;
using System.Runtime.Intrinsics;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>PLY: the vertices a save writes, a point once per distinct normal, UV and colour its corners carry.</summary>
    internal static partial class PlyFiles
    {
        /// <summary>
        /// The PLY vertices of a part. PLY holds a normal, a texture coordinate and a colour per
        /// vertex, a part holds them per polygon corner: a point is written once for each
        /// distinct (normal, texture coordinate, colour) its corners carry, its copies right
        /// after it, and the faces are renumbered onto them; a point whose corners all agree (and
        /// one no corner uses) is written once, so a part without any of them is written point
        /// for point. The normals and texture coordinates are float properties, as common peers
        /// write them: single precision, which keeps about seven significant digits (a relative
        /// error of 2^-24 at most); the colours are uchar, as scanners write them (Channel). Two
        /// corners that write the same values are one vertex. A polygon of a part that has no
        /// attribute of its own writes zeros, and opaque white for a colour. Saved as a point
        /// cloud (the option), a mesh has no faces: each point is written once, with the
        /// attributes of its first corner. The points of a point cloud stand in no polygon, and
        /// each is written with its own attributes, so that a scan opened and saved keeps them.
        /// What this holds beside the part is, for each attribute a mesh gives its corners other
        /// than by point, the number of each point's first item (whose values are read again as
        /// the point is written), and a number a corner once a point needs a copy; an attribute
        /// given by point (a point cloud's, a mesh's by control point) is read from its element
        /// as each point is written, and costs nothing a point.
        /// </summary>
        private sealed class Vertices
        {
            private readonly SavedPart _part;
            private readonly bool _attributed;          // whether the part has normals, texture coordinates or colours
            private readonly System.Collections.BitArray _seen; // the points some corner stored its items for; null when none is stored
            // each point's first item of an attribute some piece gives other than by point; null where none does
            private readonly int[] _firstUV, _firstNormal, _firstColour;
            private readonly int[] _start;              // each point's vertex, its copies after it; null when no point has a copy
            private readonly Corner[] _copies;          // the values of each copy, in vertex order
            private readonly int[] _copyOf;             // each corner's copy of its point (0: the point's own); null when none has one

            public int Count { get; }

            /// <summary>Whether the part has normals, texture coordinates or colours, which its vertices carry.</summary>
            public bool Attributed => _attributed;

            /// <summary>Whether some colour written is not opaque, so that the vertices have an alpha.</summary>
            public bool Alpha { get; }

            /// <summary>Whether some face colour written is not opaque, so that the faces have an alpha.</summary>
            public bool FaceAlpha { get; }

            public Vertices(SavedPart part, bool pointCloud)
            {
                _part = part;
                Count = part.PointCount;
                FaceAlpha = part.HasFaceColours && !pointCloud && !FacesOpaque(part);
                _attributed = part.HasUVs || part.HasNormals || part.HasColours;
                if (!_attributed) return;
                Alpha = part.HasColours && !Opaque(part);
                int points = part.PointCount;
                _firstUV = Firsts(part, piece => piece.UVs);
                _firstNormal = Firsts(part, piece => piece.Normals);
                _firstColour = Firsts(part, piece => piece.Colours);
                if (_firstUV == null && _firstNormal == null && _firstColour == null) return;
                _seen = new System.Collections.BitArray(points);
                // the first items met at each point; then the other distinct values, with their
                // number among the point's copies (1, 2, ...)
                int[] copies = null;                    // made at the first copy
                var others = new Dictionary<Corner, int>();
                int corner = 0;
                for (int at = 0; at < part.Pieces.Count; at++)
                {
                    SavedPiece piece = part.Pieces[at];
                    if (piece.IsCloud) continue;
                    int offset = part.FirstPoint(at);
                    bool uvs = Stored(piece.UVs), normals = Stored(piece.Normals), colours = Stored(piece.Colours);
                    for (int p = 0; p < piece.PolygonCount; p++)
                    {
                        if (!uvs && !normals && !colours)
                        {
                            // items by point are the same at every corner of a point: no copy
                            corner += piece.Mesh.OwnPolygons.Corners(p).Length;
                            continue;
                        }
                        int[] polygon = piece.Polygon(p, offset);
                        int[] uv = uvs ? piece.UVs.Corners(p) : null, normal = normals ? piece.Normals.Corners(p) : null;
                        int[] colour = colours ? piece.Colours.Corners(p) : null;
                        for (int k = 0; k < polygon.Length; k++, corner++)
                        {
                            int point = polygon[k];
                            if (!_seen[point])
                            {
                                _seen[point] = true;
                                if (uvs) _firstUV[point] = uv[k];
                                if (normals) _firstNormal[point] = normal[k];
                                if (colours) _firstColour[point] = colour[k];
                                continue;
                            }
                            if (pointCloud) continue;
                            // one item is one value; two items may write the same ones
                            if ((!uvs || uv[k] == _firstUV[point]) && (!normals || normal[k] == _firstNormal[point])
                                && (!colours || colour[k] == _firstColour[point]))
                                continue;
                            int i = point - offset;
                            Corner found = Values(piece, i, point, uvs ? uv[k] : Item(piece.UVs, i),
                                                  normals ? normal[k] : Item(piece.Normals, i), colours ? colour[k] : Item(piece.Colours, i));
                            if (found.Equals(First(piece, i, point))) continue;
                            copies ??= new int[points];
                            if (!others.TryGetValue(found, out int copy)) others.Add(found, copy = ++copies[point]);
                            // a copy's number until the vertices are counted; the list is made at the first copy
                            _copyOf ??= new int[CornerCount(part)];
                            _copyOf[corner] = copy;
                        }
                    }
                }
                // without a copy, each point is its own vertex
                if (copies == null) return;
                _start = new int[points];
                int count = 0;
                for (int i = 0; i < points; i++)
                {
                    _start[i] = count;
                    count += 1 + copies[i];
                }
                Count = count;
                // the copies in vertex order: those of point i after the copies of the points before it
                _copies = new Corner[count - points];
                foreach (KeyValuePair<Corner, int> other in others)
                    _copies[_start[other.Key.Point] - other.Key.Point + other.Value - 1] = other.Key;
            }

            // whether a piece's items of an attribute are given by corner, so that each point's first is stored
            private static bool Stored(CornerItems items) => items != null && !items.ByPoint;

            private static int[] Firsts(SavedPart part, Func<SavedPiece, CornerItems> items) =>
                part.Pieces.Exists(piece => Stored(items(piece))) ? new int[part.PointCount] : null;

            private static int CornerCount(SavedPart part)
            {
                long count = 0;
                foreach (SavedPiece piece in part.Pieces)
                {
                    for (int p = 0; p < piece.PolygonCount; p++) count += piece.Mesh.OwnPolygons.Corners(p).Length;
                }
                return checked((int)count);
            }

            /// <summary>Whether every colour the part writes is opaque in the byte written; a point without one is.</summary>
            private static bool Opaque(SavedPart part)
            {
                foreach (SavedPiece piece in part.Pieces)
                {
                    CornerItems colours = piece.Colours;
                    if (colours == null) continue;
                    if (piece.IsCloud)
                    {
                        if (colours.OpaqueAsChecked is bool seen)
                        {
                            if (!seen) return false;
                            continue;
                        }
                        ReadOnlySpan<Vector4> items = colours.PointItems(piece.Count);
                        if (!items.IsEmpty)
                        {
                            // read where they lie, a loop that calls nothing
                            for (int i = 0; i < items.Length; i++)
                            {
                                if (Channel(items[i].W) != byte.MaxValue) return false;
                            }
                            continue;
                        }
                        for (int i = 0; i < piece.Count; i++)
                        {
                            if (Channel(colours.Colour(colours.PointNumber(i)).W) != byte.MaxValue) return false;
                        }
                        continue;
                    }
                    for (int n = 0; n < colours.Count; n++)
                    {
                        if (Channel(colours.Colour(n).W) != byte.MaxValue) return false;
                    }
                }
                return true;
            }

            /// <summary>Whether every face colour the part writes is opaque in the byte written; a face without one is.</summary>
            private static bool FacesOpaque(SavedPart part)
            {
                foreach (SavedPiece piece in part.Pieces)
                {
                    CornerItems colours = piece.FaceColours;
                    for (int n = 0; n < (colours?.Count ?? 0); n++)
                    {
                        if (Channel(colours.Colour(n).W) != byte.MaxValue) return false;
                    }
                }
                return true;
            }

            // the item of point i where its piece gives the attribute by point; -1 where it has none
            private static int Item(CornerItems items, int i) => items == null ? -1 : items.PointNumber(i);

            // the item of point i (`point` in the part) its vertex is written with: the one of its first corner
            private int FirstItem(CornerItems items, int[] firsts, int i, int point)
            {
                if (items == null) return -1;
                if (items.ByPoint) return items.PointNumber(i);
                return _seen[point] ? firsts[point] : -1;
            }

            private Corner First(SavedPiece piece, int i, int point) =>
                Values(piece, i, point, FirstItem(piece.UVs, _firstUV, i, point), FirstItem(piece.Normals, _firstNormal, i, point),
                       FirstItem(piece.Colours, _firstColour, i, point));

            /// <summary>
            /// The values written of point i (`point` in the part) with the items of those numbers
            /// (-1: none). They were checked with the save; a Python stream's write may have
            /// changed them since, and the save fails rather than write what is not finite.
            /// </summary>
            private static Corner Values(SavedPiece piece, int i, int point, int uv, int normal, int colour)
            {
                var corner = new Corner { Point = point, R = byte.MaxValue, G = byte.MaxValue, B = byte.MaxValue, A = byte.MaxValue };
                if (uv >= 0) PutUV(ref corner, piece, point, piece.UVs.UV(uv));
                if (normal >= 0) PutNormal(ref corner, piece, point, piece.Normals.Normal(normal));
                if (colour >= 0) PutColour(ref corner, piece, point, piece.Colours.Colour(colour));
                return corner;
            }

            // A vertex's texture coordinate, normal and colour as written, each refused where it is not finite.
            private static void PutUV(ref Corner corner, SavedPiece piece, int point, Vector2 t)
            {
                corner.U = (float)t.X;
                corner.V = (float)t.Y;
                if (!float.IsFinite(corner.U) || !float.IsFinite(corner.V))
                    throw piece.Became("texture coordinate of point " + point, FiniteValues.Shown(t));
            }

            private static void PutNormal(ref Corner corner, SavedPiece piece, int point, Vector3 n)
            {
                corner.NX = (float)n.X;
                corner.NY = (float)n.Y;
                corner.NZ = (float)n.Z;
                if (!float.IsFinite(corner.NX) || !float.IsFinite(corner.NY) || !float.IsFinite(corner.NZ))
                    throw piece.Became("normal of point " + point, FiniteValues.Shown(n));
            }

            private static void PutColour(ref Corner corner, SavedPiece piece, int point, Vector4 c)
            {
                if (!FiniteValues.Finite(c)) throw piece.Became("colour of point " + point, FiniteValues.Shown(c));
                corner.R = Channel(c.X);
                corner.G = Channel(c.Y);
                corner.B = Channel(c.Z);
                corner.A = Channel(c.W);
            }

            /// <summary>Whether each vertex is its point, no point having a copy.</summary>
            public bool PointForPoint => _start == null;

            /// <summary>
            /// The binary rows of the vertices where each is its point (PointForPoint), as Each
            /// gives them, without a call a value: the rows that fill a block put in its room at
            /// once, each point and its attributes read once the room is made (the one place
            /// the stream is called), and checked as Each checks them.
            /// </summary>
            public void Rows(BlockWriter writer, bool flip, bool singles, bool normals, bool uvs, bool colours, bool alpha)
            {
                int size = (singles ? 3 * sizeof(float) : 3 * sizeof(double)) + (normals ? 3 * sizeof(float) : 0)
                           + (uvs ? 2 * sizeof(float) : 0) + (colours ? 3 : 0) + (alpha ? 1 : 0);
                int run = Blocks.Size / size, point = 0;
                foreach (SavedPiece piece in _part.Pieces)
                {
                    for (int from = 0; from < piece.Count; from += run)
                    {
                        int count = Math.Min(run, piece.Count - from);
                        Span<byte> room = writer.Open(count * size);
                        // read once the room is made: what the stream's call may have changed is read as it now is
                        ReadOnlySpan<Vector4> points = piece.Run(from, count);
                        ReadOnlySpan<Vector4> uvItems = Items(piece.UVs, from, count), normalItems = Items(piece.Normals, from, count);
                        ReadOnlySpan<Vector4> colourItems = Items(piece.Colours, from, count);
                        FaceTurn? turn = piece.Normals?.Turn;
                        bool given = uvItems.IsEmpty != (piece.UVs != null) && normalItems.IsEmpty != (piece.Normals != null)
                                     && colourItems.IsEmpty != (piece.Colours != null);
                        // floats of a piece its matrix leaves in place are written as they are held (HeldRow)
                        bool held = singles && !flip && Unmoved(piece);
                        if (given && held && BitConverter.IsLittleEndian
                            && Columns(piece, room, size, points, uvItems, normalItems, colourItems, turn, normals, uvs, colours, alpha))
                        {
                            point += count;
                            writer.Advance(count * size);
                            continue;
                        }
                        for (int k = 0, put = 0; k < count; k++, point++)
                        {
                            int i = from + k;
                            Vector4 v = points[k];
                            float x = (float)v.X, y = (float)v.Y, z = (float)v.Z;
                            bool plain = held && x == v.X && y == v.Y && z == v.Z && float.IsFinite(x) && float.IsFinite(y) && float.IsFinite(z)
                                         && x != 0 && y != 0 && z != 0;
                            Vector3 p = plain ? default : piece.Placed(v);
                            Corner c = given ? Given(piece, point, uvItems, normalItems, colourItems, turn, k) : First(piece, i, point);
                            if (!plain)
                            {
                                // checked again: a Python stream's write may have moved the point since
                                if (singles && !(IsSingle(p.X) && IsSingle(p.Y) && IsSingle(p.Z))) throw NotSingle(_part.Refusal, p);
                                if (flip) p = SceneExchange.FlipForSave(p);
                                (x, y, z) = ((float)p.X, (float)p.Y, (float)p.Z);
                            }
                            if (singles)
                            {
                                BinaryPrimitives.WriteSingleLittleEndian(room.Slice(put), x);
                                BinaryPrimitives.WriteSingleLittleEndian(room.Slice(put + 4), y);
                                BinaryPrimitives.WriteSingleLittleEndian(room.Slice(put + 8), z);
                                put += 3 * sizeof(float);
                            }
                            else
                            {
                                BinaryPrimitives.WriteDoubleLittleEndian(room.Slice(put), p.X);
                                BinaryPrimitives.WriteDoubleLittleEndian(room.Slice(put + 8), p.Y);
                                BinaryPrimitives.WriteDoubleLittleEndian(room.Slice(put + 16), p.Z);
                                put += 3 * sizeof(double);
                            }
                            if (normals)
                            {
                                // the turn between the axis systems is exact on floats: it swaps and negates
                                BinaryPrimitives.WriteSingleLittleEndian(room.Slice(put), c.NX);
                                BinaryPrimitives.WriteSingleLittleEndian(room.Slice(put + 4), flip ? -c.NZ : c.NY);
                                BinaryPrimitives.WriteSingleLittleEndian(room.Slice(put + 8), flip ? c.NY : c.NZ);
                                put += 3 * sizeof(float);
                            }
                            if (uvs)
                            {
                                BinaryPrimitives.WriteSingleLittleEndian(room.Slice(put), c.U);
                                BinaryPrimitives.WriteSingleLittleEndian(room.Slice(put + 4), c.V);
                                put += 2 * sizeof(float);
                            }
                            if (colours)
                            {
                                room[put++] = c.R;
                                room[put++] = c.G;
                                room[put++] = c.B;
                            }
                            if (alpha) room[put++] = c.A;
                        }
                        writer.Advance(count * size);
                    }
                }
            }

            /// <summary>
            /// The rows of a block of points of floats their matrix leaves in place, each with its
            /// attributes given one a point (a piece without one writes zeros, or opaque white),
            /// put in the room a column at a time, as the loop of a point at a time puts them;
            /// false where some point or value needs that loop (a point no longer floats, a
            /// value not finite), which then writes the block again and refuses what
            /// it must, naming it. Each column is a loop of its own that calls nothing, as the
            /// code compiled ahead of time runs it: a call a value there costs more than the
            /// value's write.
            /// </summary>
            private static bool Columns(SavedPiece piece, Span<byte> room, int size, ReadOnlySpan<Vector4> points, ReadOnlySpan<Vector4> uvs,
                                        ReadOnlySpan<Vector4> normals, ReadOnlySpan<Vector4> colours, FaceTurn? turn, bool hasNormals,
                                        bool hasUVs, bool hasColours, bool alpha)
            {
                int count = points.Length;
                if (room.Length < count * size || (!uvs.IsEmpty && uvs.Length < count) || (!normals.IsEmpty && normals.Length < count)
                    || (!colours.IsEmpty && colours.Length < count))
                    throw new ArgumentOutOfRangeException(nameof(room));
                ref byte start = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(room);
                // the rows of the points with a zero, which are put again; all of them looked at where they are more
                Span<int> zeros = stackalloc int[ZeroRows];
                bool sound = PointColumn(points, ref start, size, zeros, out int zeroCount);
                for (int z = 0; z < (zeroCount < 0 ? count : zeroCount); z++)
                {
                    int k = zeroCount < 0 ? z : zeros[z];
                    Vector4 v = points[k];
                    if ((float)v.X != 0 && (float)v.Y != 0 && (float)v.Z != 0) continue;
                    // a zero, whose sign the matrix may change: placed as the loop of a point at a time places it
                    Vector3 p = piece.Placed(v);
                    sound &= IsSingle(p.X) && IsSingle(p.Y) && IsSingle(p.Z);
                    ref byte row = ref Unsafe.Add(ref start, k * size);
                    Unsafe.WriteUnaligned(ref row, (float)p.X);
                    Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 4), (float)p.Y);
                    Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 8), (float)p.Z);
                }
                int at = 3 * sizeof(float);
                if (hasNormals)
                {
                    // a turn that keeps normals keeps each as it is (CornerAttributes.Turned)
                    if (normals.IsEmpty) FloatZeros(count, 3, ref Unsafe.Add(ref start, at), size);
                    else if (!turn.HasValue || turn.Value.KeepsNormals) sound &= FloatColumn(normals, count, 3, ref Unsafe.Add(ref start, at), size);
                    else
                    {
                        FaceTurn turning = turn.Value;
                        for (int k = 0; k < count; k++)
                        {
                            Vector4 item = normals[k];
                            Vector3 n = CornerAttributes.Turned(new Vector3(item.X, item.Y, item.Z), turning);
                            float a = (float)n.X, b = (float)n.Y, c = (float)n.Z;
                            sound &= (a - a) + (b - b) + (c - c) == 0f;
                            ref byte row = ref Unsafe.Add(ref start, k * size + at);
                            Unsafe.WriteUnaligned(ref row, a);
                            Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 4), b);
                            Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 8), c);
                        }
                    }
                    at += 3 * sizeof(float);
                }
                if (hasUVs)
                {
                    if (uvs.IsEmpty) FloatZeros(count, 2, ref Unsafe.Add(ref start, at), size);
                    else sound &= FloatColumn(uvs, count, 2, ref Unsafe.Add(ref start, at), size);
                    at += 2 * sizeof(float);
                }
                if (hasColours) sound &= ColourColumn(colours, count, alpha, ref Unsafe.Add(ref start, at), size);
                return sound;
            }

            // the rows with a zero a block's points are put again by, past which they are all looked at
            private const int ZeroRows = 64;

            /// <summary>
            /// The points' x, y and z as floats at the start of each row (`size` bytes apart):
            /// whether each point is three finite floats' values. The points with a zero, whose
            /// rows Columns puts again, are numbered in `zeros`, as many as `zeroCount` (-1:
            /// more than it holds).
            /// </summary>
            private static bool PointColumn(ReadOnlySpan<Vector4> points, ref byte row, int size, Span<int> zeros, out int zeroCount)
            {
                int found = 0;
                if (Vector128.IsHardwareAccelerated)
                {
                    ref double values = ref Unsafe.As<Vector4, double>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(points));
                    // each point's fourth value (W) is no coordinate: taken as sound, and as no zero
                    Vector128<double> w = Vector128.Create(0L, -1L).AsDouble();
                    Vector128<float> ws = Vector128.Create(0, 0, 0, -1).AsSingle();
                    Vector128<double> same = Vector128<double>.AllBitsSet;
                    Vector128<float> finite = Vector128<float>.AllBitsSet;
                    for (int k = 0; k < points.Length; k++, row = ref Unsafe.Add(ref row, size))
                    {
                        Vector128<double> a = Vector128.LoadUnsafe(ref values, (nuint)(4 * k)), b = Vector128.LoadUnsafe(ref values, (nuint)(4 * k + 2));
                        Vector128<float> narrow = Vector128.Narrow(a, b);
                        same &= Vector128.Equals(Vector128.WidenLower(narrow), a) & (Vector128.Equals(Vector128.WidenUpper(narrow), b) | w);
                        // finite: a finite value less itself is 0, an infinity or NaN less itself NaN
                        finite &= Vector128.Equals(narrow - narrow, Vector128<float>.Zero) | ws;
                        if (Vector128.AndNot(Vector128.Equals(narrow, Vector128<float>.Zero), ws) != Vector128<float>.Zero)
                            found = Zero(zeros, found, k);
                        Unsafe.WriteUnaligned(ref row, narrow.AsUInt64().ToScalar());
                        Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 8), narrow.GetElement(2));
                    }
                    zeroCount = found;
                    return same.AsInt64() == Vector128<long>.AllBitsSet && finite.AsInt32() == Vector128<int>.AllBitsSet;
                }
                bool floats = true;
                for (int k = 0; k < points.Length; k++, row = ref Unsafe.Add(ref row, size))
                {
                    Vector4 v = points[k];
                    float x = (float)v.X, y = (float)v.Y, z = (float)v.Z;
                    floats &= x == v.X & y == v.Y & z == v.Z & (x - x) + (y - y) + (z - z) == 0f;
                    if (x == 0 | y == 0 | z == 0) found = Zero(zeros, found, k);
                    Unsafe.WriteUnaligned(ref row, x);
                    Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 4), y);
                    Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 8), z);
                }
                zeroCount = found;
                return floats;
            }

            // point k numbered among those with a zero, where there is room (-1 once there is none)
            private static int Zero(Span<int> zeros, int found, int k)
            {
                if (found < 0 || found == zeros.Length) return -1;
                zeros[found] = k;
                return found + 1;
            }

            // the first `components` values of each of `count` items as floats, a row (`size` bytes) apart: whether each is finite
            private static bool FloatColumn(ReadOnlySpan<Vector4> items, int count, int components, ref byte row, int size)
            {
                if (Vector128.IsHardwareAccelerated && items.Length >= count)
                {
                    ref double values = ref Unsafe.As<Vector4, double>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(items));
                    Vector128<float> sound = Vector128<float>.AllBitsSet;
                    if (components == 2)
                    {
                        for (int k = 0; k < count; k++, row = ref Unsafe.Add(ref row, size))
                        {
                            Vector128<double> a = Vector128.LoadUnsafe(ref values, (nuint)(4 * k));
                            Vector128<float> narrow = Vector128.Narrow(a, a);
                            sound &= Vector128.Equals(narrow - narrow, Vector128<float>.Zero);
                            Unsafe.WriteUnaligned(ref row, narrow.AsUInt64().ToScalar());
                        }
                        return sound.AsInt32() == Vector128<int>.AllBitsSet;
                    }
                    // a normal's fourth value is none of it
                    Vector128<float> ws = Vector128.Create(0, 0, 0, -1).AsSingle();
                    for (int k = 0; k < count; k++, row = ref Unsafe.Add(ref row, size))
                    {
                        Vector128<float> narrow = Vector128.Narrow(Vector128.LoadUnsafe(ref values, (nuint)(4 * k)),
                                                                   Vector128.LoadUnsafe(ref values, (nuint)(4 * k + 2)));
                        sound &= Vector128.Equals(narrow - narrow, Vector128<float>.Zero) | ws;
                        Unsafe.WriteUnaligned(ref row, narrow.AsUInt64().ToScalar());
                        Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 8), narrow.GetElement(2));
                    }
                    return sound.AsInt32() == Vector128<int>.AllBitsSet;
                }
                bool finite = true;
                if (components == 2)
                {
                    for (int k = 0; k < count; k++, row = ref Unsafe.Add(ref row, size))
                    {
                        float u = (float)items[k].X, t = (float)items[k].Y;
                        finite &= (u - u) + (t - t) == 0f;
                        Unsafe.WriteUnaligned(ref row, u);
                        Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 4), t);
                    }
                    return finite;
                }
                for (int k = 0; k < count; k++, row = ref Unsafe.Add(ref row, size))
                {
                    Vector4 v = items[k];
                    float a = (float)v.X, b = (float)v.Y, c = (float)v.Z;
                    finite &= (a - a) + (b - b) + (c - c) == 0f;
                    Unsafe.WriteUnaligned(ref row, a);
                    Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 4), b);
                    Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 8), c);
                }
                return finite;
            }

            // zeros for `components` floats of `count` rows, `size` bytes apart
            private static void FloatZeros(int count, int components, ref byte row, int size)
            {
                for (int k = 0; k < count; k++, row = ref Unsafe.Add(ref row, size))
                {
                    Unsafe.WriteUnaligned(ref row, 0L);
                    if (components > 2) Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 8), 0f);
                }
            }

            // the colours' channels (and alpha) a row apart, opaque white for a piece without: whether each is finite
            private static bool ColourColumn(ReadOnlySpan<Vector4> colours, int count, bool alpha, ref byte row, int size)
            {
                if (colours.IsEmpty)
                {
                    for (int k = 0; k < count; k++, row = ref Unsafe.Add(ref row, size))
                    {
                        row = Unsafe.Add(ref row, 1) = Unsafe.Add(ref row, 2) = byte.MaxValue;
                        if (alpha) Unsafe.Add(ref row, 3) = byte.MaxValue;
                    }
                    return true;
                }
                if (Vector128.IsHardwareAccelerated && colours.Length >= count)
                {
                    // Channel's arithmetic two values at a time: each clamped to 0 to 1, times 255,
                    // a half and up rounded up (its floor plus a half), and below a half 0
                    ref double values = ref Unsafe.As<Vector4, double>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(colours));
                    Vector128<double> scale = Vector128.Create((double)byte.MaxValue), half = Vector128.Create(0.5);
                    Vector128<double> sound = Vector128<double>.AllBitsSet;
                    for (int k = 0; k < count; k++, row = ref Unsafe.Add(ref row, size))
                    {
                        Vector128<double> a = Vector128.LoadUnsafe(ref values, (nuint)(4 * k)), b = Vector128.LoadUnsafe(ref values, (nuint)(4 * k + 2));
                        sound &= Vector128.Equals((a - a) + (b - b), Vector128<double>.Zero);
                        a = Vector128.Min(Vector128.Max(a, Vector128<double>.Zero), Vector128<double>.One) * scale;
                        b = Vector128.Min(Vector128.Max(b, Vector128<double>.Zero), Vector128<double>.One) * scale;
                        a = Vector128.AndNot(Vector128.Floor(a + half), Vector128.LessThan(a, half));
                        b = Vector128.AndNot(Vector128.Floor(b + half), Vector128.LessThan(b, half));
                        // whole numbers of 0 to 255, which floats hold exactly
                        Vector128<int> channels = Vector128.ConvertToInt32(Vector128.Narrow(a, b));
                        uint packed = Vector128.Narrow(Vector128.Narrow(channels, channels), Vector128<short>.Zero).AsUInt32().ToScalar();
                        if (alpha)
                        {
                            Unsafe.WriteUnaligned(ref row, packed);
                            continue;
                        }
                        Unsafe.WriteUnaligned(ref row, (ushort)packed);
                        Unsafe.Add(ref row, 2) = (byte)(packed >> 16);
                    }
                    return sound.AsInt64() == Vector128<long>.AllBitsSet;
                }
                bool finite = true;
                for (int k = 0; k < count; k++, row = ref Unsafe.Add(ref row, size))
                {
                    Vector4 c = colours[k];
                    finite &= (c.X - c.X) + (c.Y - c.Y) + (c.Z - c.Z) + (c.W - c.W) == 0.0;
                    row = Channel(c.X);
                    Unsafe.Add(ref row, 1) = Channel(c.Y);
                    Unsafe.Add(ref row, 2) = Channel(c.Z);
                    if (alpha) Unsafe.Add(ref row, 3) = Channel(c.W);
                }
                return finite;
            }

            // the items of points [from, from + count) of an attribute given a point each (CornerItems.PointItems); empty where not
            private static ReadOnlySpan<Vector4> Items(CornerItems items, int from, int count)
            {
                ReadOnlySpan<Vector4> all = items == null ? default : items.PointItems(from + count);
                return all.IsEmpty ? default : all.Slice(from, count);
            }

            /// <summary>
            /// The values written of a point whose attributes are the k-th of the items given (a
            /// piece without the attribute gives none), as Values makes them of the same items.
            /// </summary>
            private static Corner Given(SavedPiece piece, int point, ReadOnlySpan<Vector4> uvs, ReadOnlySpan<Vector4> normals,
                                        ReadOnlySpan<Vector4> colours, FaceTurn? turn, int k)
            {
                var corner = new Corner { Point = point, R = byte.MaxValue, G = byte.MaxValue, B = byte.MaxValue, A = byte.MaxValue };
                if (!uvs.IsEmpty) PutUV(ref corner, piece, point, new Vector2(uvs[k].X, uvs[k].Y));
                if (!normals.IsEmpty)
                {
                    Vector4 v = normals[k];
                    var n = new Vector3(v.X, v.Y, v.Z);
                    PutNormal(ref corner, piece, point, turn.HasValue ? CornerAttributes.Turned(n, turn.Value) : n);
                }
                if (!colours.IsEmpty) PutColour(ref corner, piece, point, colours[k]);
                return corner;
            }

            /// <summary>Gives each vertex in order: its point (in scene space) and the values of its attributes.</summary>
            public void Each(Action<Vector3, Corner> vertex)
            {
                int point = 0;
                foreach (SavedPiece piece in _part.Pieces)
                {
                    for (int i = 0; i < piece.Count; i++, point++)
                    {
                        Vector3 p = piece.Written(i);
                        if (!_attributed)
                        {
                            vertex(p, default);
                            continue;
                        }
                        vertex(p, First(piece, i, point));
                        if (_start == null) continue;
                        int copies = Copies(point);
                        for (int c = 0; c < copies; c++) vertex(p, _copies[_start[point] - point + c]);
                    }
                }
            }

            /// <summary>
            /// Gives each face in order, its corners numbered as the vertices are (an array for
            /// each), and its colour where the part has face colours (opaque white for a face of
            /// a piece without). A face is checked again as it is written (a Python stream may
            /// change the mesh): its corner count must fit the header's type (`wide`), its corners
            /// the vertices written, and its colour must be finite.
            /// </summary>
            public void Faces(bool wide, Action<int[], Corner> face)
            {
                int corner = 0;
                for (int at = 0; at < _part.Pieces.Count; at++)
                {
                    SavedPiece piece = _part.Pieces[at];
                    int offset = _part.FirstPoint(at);
                    for (int p = 0; p < piece.PolygonCount; p++)
                    {
                        int[] polygon = Face(piece, p, offset, wide, ref corner);
                        face(polygon, FaceColour(piece, p));
                    }
                }
            }

            /// <summary>
            /// The binary face rows, as Faces gives them, without a call a face: each row put in
            /// the block at once, its count, its corners and its colour (where `colours`, with `alpha`).
            /// </summary>
            public void FaceRows(BlockWriter writer, bool wide, bool colours, bool alpha)
            {
                int tail = (colours ? 3 : 0) + (alpha ? 1 : 0), count = wide ? 4 : 1;
                int corner = 0;
                for (int at = 0; at < _part.Pieces.Count; at++)
                {
                    SavedPiece piece = _part.Pieces[at];
                    int offset = _part.FirstPoint(at);
                    int p = 0;
                    if (_start == null && tail == 0 && !piece.IsCloud) p = Plain(writer, piece, piece.Mesh.OwnPolygons, offset, wide);
                    for (; p < piece.PolygonCount; p++)
                    {
                        // the face's values are taken before the room is made, whose making may
                        // call the stream (which may change the mesh), as the values a row
                        // writes are taken before its first is written
                        int[] polygon = Face(piece, p, offset, wide, ref corner);
                        Corner c = FaceColour(piece, p);
                        int size = count + 4 * polygon.Length + tail;
                        if (size > Blocks.Size)
                        {
                            // a polygon of more corners than a block holds (its count an int), a value at a time
                            writer.Int(polygon.Length);
                            foreach (int index in polygon) writer.Int(index);
                            if (colours) writer.Byte(c.R).Byte(c.G).Byte(c.B);
                            if (alpha) writer.Byte(c.A);
                            continue;
                        }
                        Span<byte> room = writer.Open(size);
                        if (wide) BinaryPrimitives.WriteInt32LittleEndian(room, polygon.Length);
                        else room[0] = (byte)polygon.Length;
                        int put = count;
                        for (int k = 0; k < polygon.Length; k++, put += 4) BinaryPrimitives.WriteInt32LittleEndian(room.Slice(put), polygon[k]);
                        if (colours)
                        {
                            room[put++] = c.R;
                            room[put++] = c.G;
                            room[put++] = c.B;
                        }
                        if (alpha) room[put] = c.A;
                        writer.Advance(size);
                    }
                }
            }

            /// <summary>
            /// The face rows of a piece whose vertices are its points and whose faces have no
            /// colour, a block of rows at a time, read straight from the mesh's list once the
            /// block's room is made (the one place the stream is called), each checked as
            /// SavedPiece.Polygon checks it and wound as it winds it. Returns the number of
            /// polygons written: it stops before one that is not sound (Face then refuses it, as
            /// the save has always refused it) or longer than a block.
            /// </summary>
            private static int Plain(BlockWriter writer, SavedPiece piece, PolygonList polygons, int offset, bool wide)
            {
                int count = wide ? 4 : 1, points = piece.Count, p = 0;
                bool mirrors = piece.Mirrors;
                while (p < piece.PolygonCount)
                {
                    Span<byte> room = writer.Open(Blocks.Size);
                    // how the mesh holds its polygons is read after the stream is called, which may change them
                    List<int[]> list = polygons.List;
                    ReadOnlySpan<int[]> held = list != null ? System.Runtime.InteropServices.CollectionsMarshal.AsSpan(list) : default;
                    int put = 0, first = p, last = Math.Min(piece.PolygonCount, list != null ? held.Length : polygons.Count);
                    bool full = false;
                    for (; p < last; p++)
                    {
                        if (!wide)
                        {
                            p = list != null ? Triangles(held, p, last, room, ref put, points, offset, mirrors)
                                : Triangles(polygons.HeldSize == 3 ? polygons.Unmade : default, p, last, room, ref put, points, offset, mirrors);
                            if (p == last) break;
                        }
                        ReadOnlySpan<int> polygon = list != null ? held[p] : polygons.Corners(p);
                        if (polygon.Length < 3 || (!wide && polygon.Length > byte.MaxValue)) break;
                        int size = count + 4 * polygon.Length;
                        if (put + size > Blocks.Size)
                        {
                            full = true;
                            break;
                        }
                        Span<byte> row = room.Slice(put, size);
                        if (wide) BinaryPrimitives.WriteInt32LittleEndian(row, polygon.Length);
                        else row[0] = (byte)polygon.Length;
                        bool sound = true;
                        for (int k = 0; k < polygon.Length; k++)
                        {
                            // wound: the first corner first, the others from the last
                            int index = polygon[mirrors && k > 0 ? polygon.Length - k : k];
                            if (index < 0 || index >= points)
                            {
                                sound = false;
                                break;
                            }
                            BinaryPrimitives.WriteInt32LittleEndian(row.Slice(count + 4 * k), index + offset);
                        }
                        if (!sound) break;
                        put += size;
                    }
                    writer.Advance(put);
                    Testing.SaveSteps.Polygons += p - first;
                    Zorvik.Tesmar.Interop.PendingSignals.Work(p - first);
                    // all written; or a polygon that is not sound, gone, or longer than a block: it and
                    // those after it written (or refused) one at a time
                    if (!full || p == first) return p;
                }
                return p;
            }

            /// <summary>
            /// The rows of the triangles from p on (before `last`), 13 bytes each, put at `put` in
            /// the room while they fit it, each checked and wound as Plain checks and winds it: the
            /// rows of most meshes, in a loop of their own. Returns the number of the first polygon
            /// not written (`last` when all are), which Plain then writes, refuses, or starts the
            /// next block with.
            /// </summary>
            private static int Triangles(ReadOnlySpan<int> corners, int p, int last, Span<byte> room, ref int put, int points,
                                         int offset, bool mirrors)
            {
                // triangles held as corners, where no array is made of any (PolygonList.Unmade)
                const int row = 1 + 3 * sizeof(int);
                if (!BitConverter.IsLittleEndian || corners.Length < 3 * last) return p;
                ref byte start = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(room);
                int at = put, end = room.Length - row;
                uint count = (uint)points;
                for (; p < last && at <= end; p++, at += row)
                {
                    int a = corners[3 * p], b = corners[3 * p + 1], c = corners[3 * p + 2];
                    if (mirrors) (b, c) = (c, b);
                    if ((uint)a >= count || (uint)b >= count || (uint)c >= count) break;
                    TriangleRow(ref Unsafe.Add(ref start, at), a + offset, b + offset, c + offset);
                }
                put = at;
                return p;
            }

            // a triangle's row: its corner count (a byte), then its corners (little-endian ints)
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private static void TriangleRow(ref byte into, int a, int b, int c)
            {
                into = 3;
                Unsafe.WriteUnaligned(ref Unsafe.Add(ref into, 1), a);
                Unsafe.WriteUnaligned(ref Unsafe.Add(ref into, 5), b);
                Unsafe.WriteUnaligned(ref Unsafe.Add(ref into, 9), c);
            }

            private static int Triangles(ReadOnlySpan<int[]> held, int p, int last, Span<byte> room, ref int put, int points,
                                         int offset, bool mirrors)
            {
                const int row = 1 + 3 * sizeof(int);
                if (!BitConverter.IsLittleEndian) return p;
                ref byte start = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(room);
                int at = put, end = room.Length - row;
                uint count = (uint)points;
                for (; p < last && at <= end; p++, at += row)
                {
                    int[] polygon = held[p];
                    if (polygon == null || polygon.Length != 3) break;
                    // wound: the first corner first, the others from the last
                    int a = polygon[0], b = polygon[1], c = polygon[2];
                    if (mirrors) (b, c) = (c, b);
                    if ((uint)a >= count || (uint)b >= count || (uint)c >= count) break;
                    TriangleRow(ref Unsafe.Add(ref start, at), a + offset, b + offset, c + offset);
                }
                put = at;
                return p;
            }

            /// <summary>
            /// Polygon p of a piece as it is written, checked again (a Python stream may change
            /// the mesh): its corner count must fit the header's type (`wide`), and its corners
            /// the vertices written, numbered as they are; `corner` counts the part's corners.
            /// </summary>
            private int[] Face(SavedPiece piece, int p, int offset, bool wide, ref int corner)
            {
                int[] polygon = piece.Polygon(p, offset);
                if (!wide && polygon.Length > byte.MaxValue)
                    throw piece.PolygonChanged(p, piece.Mesh.Polygons[p], "its " + polygon.Length
                                               + " corners are more than the header's uchar count holds");
                if (_start == null) return polygon;
                for (int k = 0; k < polygon.Length; k++, corner++)
                {
                    // a copy is the corner's as it was checked: a corner of another point, or past them all, has none
                    int copy = corner < _copyOf.Length ? _copyOf[corner] : -1;
                    int point = polygon[k];
                    if (copy < 0 || copy > Copies(point)) throw piece.PolygonChanged(p, piece.Mesh.Polygons[p], "its corners are not those checked");
                    polygon[k] = _start[point] + copy;
                }
                return polygon;
            }

            private static readonly Corner White = new Corner { R = byte.MaxValue, G = byte.MaxValue, B = byte.MaxValue, A = byte.MaxValue };

            // the colour of polygon p where its piece has face colours, opaque white where not
            private static Corner FaceColour(SavedPiece piece, int p)
            {
                if (piece.FaceColours == null) return White;
                Vector4 c = piece.FaceColours.Colour(piece.FaceColours.Corners(p)[0]);
                if (!FiniteValues.Finite(c)) throw piece.Became("colour of face " + p, FiniteValues.Shown(c));
                return new Corner { R = Channel(c.X), G = Channel(c.Y), B = Channel(c.Z), A = Channel(c.W) };
            }

            // how many copies follow the point's own vertex (once some point has one)
            private int Copies(int point) => (point + 1 < _start.Length ? _start[point + 1] : Count) - _start[point] - 1;
        }

        /// <summary>
        /// A point with the values written of its corner's attributes, the floats compared by
        /// their bits: two corners are one vertex exactly when they write the same bytes.
        /// </summary>
        private struct Corner : IEquatable<Corner>
        {
            public int Point;
            public float U, V, NX, NY, NZ;
            public byte R, G, B, A;

            private static int Bits(float value) => BitConverter.SingleToInt32Bits(value);

            private int Colour => R | G << 8 | B << 16 | A << 24;

            public bool Equals(Corner other) =>
                Point == other.Point && Bits(U) == Bits(other.U) && Bits(V) == Bits(other.V)
                && Bits(NX) == Bits(other.NX) && Bits(NY) == Bits(other.NY) && Bits(NZ) == Bits(other.NZ) && Colour == other.Colour;

            public override bool Equals(object other) => other is Corner corner && Equals(corner);

            public override int GetHashCode() => HashCode.Combine(Point, Bits(U), Bits(V), Bits(NX), Bits(NY), Bits(NZ), Colour);
        }
    }
}
