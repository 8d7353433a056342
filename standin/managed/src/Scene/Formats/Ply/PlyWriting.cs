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
    /// <summary>PLY: the writer.</summary>
    internal static partial class PlyFiles
    {
        /// <summary>
        /// What writes the part as PLY, once the options' names are checked (the caller checks
        /// its numbers first, FiniteValues.CheckPly): nothing is written of a refused save.
        /// </summary>
        public static Action<Stream> Write(SavedPart part, PlySaveOptions options)
        {
            bool binary = options?.ContentType == FileContentType.Binary;
            bool flip = options?.FlipCoordinate ?? false;
            bool pointCloud = options?.PointCloud ?? false;
            string vertex = Word(options?.VertexElement ?? "vertex", "vertex element");
            string face = Word(options?.FaceElement ?? "face", "face element");
            string faceProperty = Word(options?.FaceProperty ?? "vertex_indices", "face property");
            // readers take the element named vertex for the points, whatever its place: faces
            // under that name, or under the vertex element's own, would be read as points or lost
            if (face == "vertex")
                throw new ExportException("PLY: the face element is named 'vertex', the name readers take the points from; "
                                          + "the faces need a name of their own");
            if (face == vertex)
                throw new ExportException("PLY: the vertex and face elements are both named " + Echo.Line(vertex)
                                          + "; a reader cannot tell the faces from the points under one name");
            if (vertex == "face")
                throw new ExportException("PLY: the vertex element is named 'face', the name readers take the faces from; "
                                          + "the points need a name of their own");
            var vertices = new Vertices(part, pointCloud);
            // the corner count's type holds the largest polygon; uchar while every polygon fits it,
            // as most files declare
            int corners = 0;
            if (!pointCloud)
            {
                foreach (SavedPiece piece in part.Pieces) corners = Math.Max(corners, piece.MostCorners);
            }
            bool wide = corners > byte.MaxValue;
            var header = new StringBuilder("ply\n");
            header.Append(binary ? "format binary_little_endian 1.0\n" : "format ascii 1.0\n");
            header.Append("comment ").Append(Mark).Append('\n');
            if (part.Name != null) header.Append("comment name ").Append(LineNames.Of(part.Name)).Append('\n');
            header.Append("element ").Append(vertex).Append(' ').Append(vertices.Count).Append('\n');
            // x, y and z as floats where every point written is one exactly, as the points of a
            // file read from floats are: half their bytes, and the same values read back
            bool singles = binary && Singles(part);
            header.Append(singles ? "property float x\nproperty float y\nproperty float z\n"
                                  : "property double x\nproperty double y\nproperty double z\n");
            if (part.HasNormals) header.Append("property float nx\nproperty float ny\nproperty float nz\n");
            if (part.HasUVs) header.Append("property float s\nproperty float t\n");
            if (part.HasColours) header.Append("property uchar red\nproperty uchar green\nproperty uchar blue\n");
            if (vertices.Alpha) header.Append("property uchar alpha\n");
            if (!pointCloud)
            {
                header.Append("element ").Append(face).Append(' ').Append(part.PolygonCount).Append('\n');
                header.Append("property list ").Append(wide ? "int" : "uchar").Append(" int ").Append(faceProperty).Append('\n');
                if (part.HasFaceColours) header.Append("property uchar red\nproperty uchar green\nproperty uchar blue\n");
                if (vertices.FaceAlpha) header.Append("property uchar alpha\n");
            }
            header.Append("end_header\n");
            string head = header.ToString();
            bool normals = part.HasNormals, uvs = part.HasUVs, colours = part.HasColours, alpha = vertices.Alpha;
            return stream => BlockWriter.To(stream, writer =>
            {
                writer.Text(head);
                if (binary && !vertices.Attributed)
                {
                    PointRows(writer, part, flip, singles);
                }
                else if (binary && vertices.PointForPoint)
                {
                    vertices.Rows(writer, flip, singles, normals, uvs, colours, alpha);
                }
                else vertices.Each((p, c) =>
                {
                    // checked again: a Python stream's write may have moved the point since
                    if (singles && !(IsSingle(p.X) && IsSingle(p.Y) && IsSingle(p.Z))) throw NotSingle(part.Refusal, p);
                    if (flip) p = SceneExchange.FlipForSave(p);
                    // the turn between the axis systems is exact on floats: it swaps and negates
                    float ny = flip ? -c.NZ : c.NY, nz = flip ? c.NY : c.NZ;
                    if (binary)
                    {
                        if (singles) writer.Single((float)p.X).Single((float)p.Y).Single((float)p.Z);
                        else writer.Double(p.X).Double(p.Y).Double(p.Z);
                        if (normals) writer.Single(c.NX).Single(ny).Single(nz);
                        if (uvs) writer.Single(c.U).Single(c.V);
                        if (colours) writer.Byte(c.R).Byte(c.G).Byte(c.B);
                        if (alpha) writer.Byte(c.A);
                    }
                    else
                    {
                        writer.Number(p.X).Char(' ').Number(p.Y).Char(' ').Number(p.Z);
                        if (normals) writer.Char(' ').Number(c.NX).Char(' ').Number(ny).Char(' ').Number(nz);
                        if (uvs) writer.Char(' ').Number(c.U).Char(' ').Number(c.V);
                        if (colours) writer.Char(' ').Number((long)c.R).Char(' ').Number((long)c.G).Char(' ').Number((long)c.B);
                        if (alpha) writer.Char(' ').Number((long)c.A);
                        writer.Char('\n');
                    }
                });
                if (pointCloud) return;
                bool faceColours = part.HasFaceColours, faceAlpha = vertices.FaceAlpha;
                if (binary)
                {
                    vertices.FaceRows(writer, wide, faceColours, faceAlpha);
                    return;
                }
                vertices.Faces(wide, (polygon, c) =>
                {
                    if (binary)
                    {
                        if (wide) writer.Int(polygon.Length);
                        else writer.Byte((byte)polygon.Length);
                        foreach (int index in polygon) writer.Int(index);
                        if (faceColours) writer.Byte(c.R).Byte(c.G).Byte(c.B);
                        if (faceAlpha) writer.Byte(c.A);
                    }
                    else
                    {
                        writer.Number(polygon.Length);
                        foreach (int index in polygon) writer.Char(' ').Number(index);
                        if (faceColours) writer.Char(' ').Number((long)c.R).Char(' ').Number((long)c.G).Char(' ').Number((long)c.B);
                        if (faceAlpha) writer.Char(' ').Number((long)c.A);
                        writer.Char('\n');
                    }
                });
            });
        }

        /// <summary>
        /// The binary vertex rows of a part without normals, texture coordinates or colours:
        /// its points in runs that fill a block, each run read straight from its geometry once
        /// the room for it is made (the one place the stream is called), three doubles a point,
        /// or three floats where `singles`.
        /// </summary>
        private static void PointRows(BlockWriter writer, SavedPart part, bool flip, bool singles)
        {
            const int row = 3 * sizeof(double);
            foreach (SavedPiece piece in part.Pieces)
            {
                bool held = singles && !flip && Unmoved(piece);
                for (int from = 0; from < piece.Count; from += Blocks.Size / row)
                {
                    int count = Math.Min(Blocks.Size / row, piece.Count - from);
                    Span<byte> room = writer.Open(count * row);
                    if (held)
                    {
                        writer.Advance(HeldRows(piece, piece.Run(from, count), room));
                        continue;
                    }
                    piece.PutPlaced(piece.Run(from, count), room, flip);
                    writer.Advance(singles ? Narrowed(piece, room, count, flip) : count * row);
                }
            }
        }

        /// <summary>
        /// The float rows of a run of points of a piece its matrix leaves in place (Unmoved),
        /// put in the room straight from the values held (12 bytes a point, the count
        /// returned): a coordinate other than a zero is written as it is placed. A point with
        /// a zero (whose sign the matrix may change), or that is not finite or no longer floats
        /// (a Python stream's write may have moved it since the check), is taken through
        /// SavedPiece.Placed, as PutPlaced takes it, and refused where it is not floats.
        /// The room holds 24 bytes a point: a step of a point writes 16 bytes, 4 past its row.
        /// </summary>
        // in vectors of 16 bytes, which every x86-64 machine has: the code compiled ahead of time
        // holds them, where code in vectors of the machine's width would run unoptimised at first
        private static int HeldRows(SavedPiece piece, ReadOnlySpan<Vector4> points, Span<byte> room)
        {
            const int row = 3 * sizeof(float);
            if (room.Length < points.Length * 3 * sizeof(double)) throw new ArgumentOutOfRangeException(nameof(room));
            int k = 0;
            if (Vector128.IsHardwareAccelerated && BitConverter.IsLittleEndian)
            {
                ref double start = ref Unsafe.As<Vector4, double>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(points));
                ref float into = ref Unsafe.As<byte, float>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(room));
                // the fourth of each point's values (W) is no coordinate: taken as sound; its
                // float lands past the row, where the next row is written over it
                Vector128<double> w = Vector128.Create(0L, -1L).AsDouble();
                Vector128<float> ws = Vector128.Create(0, 0, 0, -1).AsSingle();
                for (; k < points.Length; k++)
                {
                    Vector128<double> a = Vector128.LoadUnsafe(ref start, (nuint)(4 * k)), b = Vector128.LoadUnsafe(ref start, (nuint)(4 * k + 2));
                    Vector128<float> narrow = Vector128.Narrow(a, b);
                    // its first lane x's and z's, its second y's alone
                    Vector128<double> same = Vector128.Equals(Vector128.WidenLower(narrow), a) & (Vector128.Equals(Vector128.WidenUpper(narrow), b) | w);
                    // finite (a difference with itself is 0) and no zero
                    Vector128<float> plain = (Vector128.Equals(narrow - narrow, Vector128<float>.Zero)
                                              & ~Vector128.Equals(narrow, Vector128<float>.Zero)) | ws;
                    if (Vector128.ExtractMostSignificantBits(same) != 0x3 || Vector128.ExtractMostSignificantBits(plain) != 0xF)
                        HeldRow(piece, points[k], room.Slice(k * row));
                    else
                        narrow.StoreUnsafe(ref into, (nuint)(3 * k));
                }
            }
            for (; k < points.Length; k++) HeldRow(piece, points[k], room.Slice(k * row));
            return points.Length * row;
        }

        // one point's float row, as HeldRows writes it
        private static void HeldRow(SavedPiece piece, Vector4 v, Span<byte> into)
        {
            float x = (float)v.X, y = (float)v.Y, z = (float)v.Z;
            if (!(x == v.X && y == v.Y && z == v.Z && float.IsFinite(x) && float.IsFinite(y) && float.IsFinite(z)
                  && x != 0 && y != 0 && z != 0))
            {
                Vector3 p = piece.Placed(v);
                if (!IsSingle(p.X) || !IsSingle(p.Y) || !IsSingle(p.Z)) throw NotSingle(piece.Refusal, p);
                (x, y, z) = ((float)p.X, (float)p.Y, (float)p.Z);
            }
            BinaryPrimitives.WriteSingleLittleEndian(into, x);
            BinaryPrimitives.WriteSingleLittleEndian(into.Slice(4), y);
            BinaryPrimitives.WriteSingleLittleEndian(into.Slice(8), z);
        }

        /// <summary>
        /// Whether every point the part writes, in the space it is written in, is three floats'
        /// values exactly (a flip of the axes swaps and negates, which keeps a float a float): a
        /// look at each until the first that is not, before anything is written. The points of
        /// a piece its matrix leaves in place (Unmoved) are looked at as they are held.
        /// </summary>
        private static bool Singles(SavedPart part)
        {
            const int run = Blocks.Size / (3 * sizeof(double));
            foreach (SavedPiece piece in part.Pieces)
            {
                bool held = Unmoved(piece);
                for (int from = 0; from < piece.Count; from += run)
                {
                    ReadOnlySpan<Vector4> points = piece.Run(from, Math.Min(run, piece.Count - from));
                    if (held ? !HeldSingles(points) : !PlacedSingles(piece, points)) return false;
                }
            }
            return true;
        }

        /// <summary>
        /// Whether the piece's matrix (or its lack of one) takes every finite coordinate to
        /// itself, but for a zero's sign: where it takes the origin and the three unit points
        /// shows its terms to be the identity's, their zeros of either sign, and x * 1 plus
        /// zeros is x but for a zero's sign. A float is a float whatever the sign of its zero.
        /// </summary>
        private static bool Unmoved(SavedPiece piece) =>
            At(piece, 0, 0, 0, 0, 0, 0) && At(piece, 1, 0, 0, 1, 0, 0) && At(piece, 0, 1, 0, 0, 1, 0) && At(piece, 0, 0, 1, 0, 0, 1);

        private static bool At(SavedPiece piece, double x, double y, double z, double toX, double toY, double toZ)
        {
            Vector3 p = piece.InSpace(new Vector4(x, y, z, 1.0));
            return p.X == toX && p.Y == toY && p.Z == toZ;
        }

        // whether each point of a run is a float's value in each coordinate as it is held, two points a step where the machine has the vectors
        // in vectors of 16 bytes, which every x86-64 machine has: the code compiled ahead of time
        // holds them, where code in vectors of the machine's width would run unoptimised at first
        private static bool HeldSingles(ReadOnlySpan<Vector4> points)
        {
            int k = 0;
            if (Vector128.IsHardwareAccelerated)
            {
                ref double start = ref Unsafe.As<Vector4, double>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(points));
                // the fourth of each point's doubles (W) is no coordinate: taken as equal
                Vector128<double> w = Vector128.Create(0L, -1L).AsDouble();
                for (; k < points.Length; k++)
                {
                    Vector128<double> a = Vector128.LoadUnsafe(ref start, (nuint)(4 * k)), b = Vector128.LoadUnsafe(ref start, (nuint)(4 * k + 2));
                    Vector128<float> narrow = Vector128.Narrow(a, b);
                    // its first lane x's and z's, its second y's alone
                    Vector128<double> same = Vector128.Equals(Vector128.WidenLower(narrow), a) & (Vector128.Equals(Vector128.WidenUpper(narrow), b) | w);
                    if (Vector128.ExtractMostSignificantBits(same) != 0x3) return false;
                }
            }
            for (; k < points.Length; k++)
            {
                Vector4 v = points[k];
                if (!IsSingle(v.X) || !IsSingle(v.Y) || !IsSingle(v.Z)) return false;
            }
            return true;
        }

        private static bool PlacedSingles(SavedPiece piece, ReadOnlySpan<Vector4> points)
        {
            for (int k = 0; k < points.Length; k++)
            {
                Vector3 p = piece.InSpace(points[k]);
                if (!IsSingle(p.X) || !IsSingle(p.Y) || !IsSingle(p.Z)) return false;
            }
            return true;
        }

        // whether a double is a float's value: a finite one comes back from the float nearest it as it was, its sign too
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static bool IsSingle(double value) => (float)value == value;

        /// <summary>
        /// The `count` points PutPlaced put in the room, three doubles each (turned where
        /// `flip`), put again from the room's start as three floats each (12 bytes a point, the
        /// count returned); the floats of a double end no further on than the double began, so
        /// each is read before its bytes are written over. They were checked floats before the
        /// header; a Python stream's write may have moved them since, and the save fails rather
        /// than write another value.
        /// </summary>
        // in vectors of 16 bytes, which every x86-64 machine has: the code compiled ahead of time
        // holds them, where code in vectors of the machine's width would run unoptimised at first
        private static int Narrowed(SavedPiece piece, Span<byte> room, int count, bool flip)
        {
            if (room.Length < count * 3 * sizeof(double)) throw new ArgumentOutOfRangeException(nameof(room));
            int from = 0;
            if (Vector128.IsHardwareAccelerated && BitConverter.IsLittleEndian)
            {
                // four values a step, as they lie: x, y, z, x, ...
                ref double doubles = ref Unsafe.As<byte, double>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(room));
                ref float singles = ref Unsafe.As<byte, float>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(room));
                int values = 3 * count, at = 0;
                for (; at + 4 <= values; at += 4)
                {
                    Vector128<double> a = Vector128.LoadUnsafe(ref doubles, (nuint)at), b = Vector128.LoadUnsafe(ref doubles, (nuint)(at + 2));
                    Vector128<float> narrow = Vector128.Narrow(a, b);
                    // a step that is not all floats: from its first point on, a point at a time (which names it)
                    if (!Vector128.EqualsAll(Vector128.WidenLower(narrow), a) || !Vector128.EqualsAll(Vector128.WidenUpper(narrow), b)) break;
                    narrow.StoreUnsafe(ref singles, (nuint)at);
                }
                from = at / 3;
            }
            for (int k = from; k < count; k++)
            {
                Span<byte> row = room.Slice(k * 3 * sizeof(double));
                var p = new Vector3(BinaryPrimitives.ReadDoubleLittleEndian(row), BinaryPrimitives.ReadDoubleLittleEndian(row.Slice(8)),
                                    BinaryPrimitives.ReadDoubleLittleEndian(row.Slice(16)));
                if (!IsSingle(p.X) || !IsSingle(p.Y) || !IsSingle(p.Z))
                    throw NotSingle(piece.Refusal, flip ? SceneExchange.FlipForLoad(p) : p);
                Span<byte> into = room.Slice(k * 3 * sizeof(float));
                BinaryPrimitives.WriteSingleLittleEndian(into, (float)p.X);
                BinaryPrimitives.WriteSingleLittleEndian(into.Slice(4), (float)p.Y);
                BinaryPrimitives.WriteSingleLittleEndian(into.Slice(8), (float)p.Z);
            }
            return count * 3 * sizeof(float);
        }

        private static ExportException NotSingle(string refusal, Vector3 p) =>
            new ExportException(refusal + ": its point became " + FiniteValues.Shown(p) + " while it was written, which the "
                                + "float x, y and z its header declares do not hold");

        /// <summary>
        /// A colour's component as the uchar PLY writes it: 0 to 1 as the nearest of 0 to 255, a
        /// value outside taken to the nearer end (the component is finite: the save checked it).
        /// </summary>
        // inlined, and clamped by comparisons: a row's loop that calls a method a value runs at half its speed
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static byte Channel(double value)
        {
            // a half and up rounds up: x + 0.5 cut to its integer, but for the one double below a
            // half, whose sum with a half rounds to 1
            double x = (value > 0.0 ? value < 1.0 ? value : 1.0 : 0.0) * byte.MaxValue;
            return x < 0.5 ? (byte)0 : (byte)(x + 0.5);
        }

        /// <summary>
        /// An element or property name of the options as the header's lines need it: one word of
        /// printable ASCII, which every reader splits the line into alike.
        /// </summary>
        private static string Word(string name, string what)
        {
            bool word = name.Length > 0;
            foreach (char c in name) word &= c > ' ' && c <= '~';  // no query: its assembly's load would be a first save's
            if (!word)
                throw new ExportException("PLY: the " + what + " name " + Echo.Line(name)
                                          + " is not one word of printable ASCII characters");
            return name;
        }
    }
}
