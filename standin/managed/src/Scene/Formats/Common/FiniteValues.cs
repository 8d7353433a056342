using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.Intrinsics;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// The one rule of the geometry formats for their numbers: the checks a save makes before it
    /// writes anything, and the refusals every check of it gives (the readers check where they
    /// read, a writer as it writes through SavedPiece.Written and the OBJ writer's own). A number
    /// a reader keeps (a coordinate, a normal's component, a texture coordinate) is finite in
    /// the precision the file declares for it: a double in OBJ and STL text, a single in binary
    /// STL, the property's type in PLY (a PLY float of 1e39 is an infinity there). A number a
    /// writer writes is finite in the precision it writes it in. A number a reader does not
    /// keep (an STL facet normal, a PLY property it passes over, an OBJ texture coordinate or
    /// normal no face names, a w) is not checked. The parse takes "NaN", "Infinity" in any
    /// case, and a number past the range of a double, as values that break this rule, since
    /// no peer reads them alike; a word it does not take ("inf") is no number at all, and
    /// leaves its line malformed wherever it stands.
    /// </summary>
    internal static class FiniteValues
    {
        public static bool Finite(Vector3 v) => double.IsFinite(v.X) && double.IsFinite(v.Y) && double.IsFinite(v.Z);

        public static bool Finite(Vector2 v) => double.IsFinite(v.X) && double.IsFinite(v.Y);

        public static bool Finite(Vector4 v) => double.IsFinite(v.X) && double.IsFinite(v.Y) && double.IsFinite(v.Z) && double.IsFinite(v.W);

        /// <summary>Whether the value is finite in single precision (`single`), else as a double.</summary>
        public static bool Finite(double value, bool single) => single ? float.IsFinite((float)value) : double.IsFinite(value);

        private static bool FiniteInSingle(Vector3 v) => float.IsFinite((float)v.X) && float.IsFinite((float)v.Y) && float.IsFinite((float)v.Z);

        private static bool FiniteInSingle(Vector2 v) => float.IsFinite((float)v.X) && float.IsFinite((float)v.Y);

        /// <summary>A point as an error shows it: "(x, y, z)", each number as Numbers.Of writes it.</summary>
        public static string Shown(Vector3 v) => "(" + Numbers.Of(v.X) + ", " + Numbers.Of(v.Y) + ", " + Numbers.Of(v.Z) + ")";

        public static string Shown(Vector2 v) => "(" + Numbers.Of(v.X) + ", " + Numbers.Of(v.Y) + ")";

        public static string Shown(Vector4 v) =>
            "(" + Numbers.Of(v.X) + ", " + Numbers.Of(v.Y) + ", " + Numbers.Of(v.Z) + ", " + Numbers.Of(v.W) + ")";

        // ---- the writers: each refusal comes before anything is written ----

        /// <summary>
        /// Refuses a part written in doubles (OBJ, the Draco container) with a point that is not
        /// finite, or (with `colours`) a point's colour where it has one by point, or (with
        /// `attributes`) a texture coordinate or normal that is, where its faces name them,
        /// before anything is written. `refusal` names what is refused; the items are those
        /// written, in scene space: a point at infinity comes out of a node's matrix as NaN where
        /// the matrix multiplies it by 0.
        /// </summary>
        public static void CheckDoubles(SavedPart part, string refusal, bool attributes, bool colours = false)
        {
            int at = 0;
            foreach (SavedPiece piece in part.Pieces)
            {
                CornerItems items = colours && piece.Colours != null && piece.Colours.ByPoint ? piece.Colours : null;
                for (int i = 0; i < piece.Count; i++, at++)
                {
                    Vector3 p = piece.Point(i);
                    if (!Finite(p)) throw NotFinite(refusal, "point " + at, Shown(p));
                    int n = items?.PointNumber(i) ?? -1;
                    if (n >= 0 && !Finite(items.Colour(n))) throw NotFinite(refusal, "colour of point " + at, Shown(items.Colour(n)));
                }
            }
            // a point cloud's "p" statements name vertices only
            if (!attributes) return;
            at = 0;
            foreach (SavedPiece piece in part.Pieces)
            {
                for (int i = 0; i < (piece.Mesh != null ? piece.UVs?.Count ?? 0 : 0); i++, at++)
                {
                    Vector2 uv = piece.UVs.UV(i);
                    if (!Finite(uv)) throw NotFinite(refusal, "texture coordinate " + at, Shown(uv));
                }
            }
            at = 0;
            foreach (SavedPiece piece in part.Pieces)
            {
                for (int i = 0; i < (piece.Mesh != null ? piece.Normals?.Count ?? 0 : 0); i++, at++)
                {
                    Vector3 n = piece.Normals.Normal(i);
                    if (!Finite(n)) throw NotFinite(refusal, "normal " + at, Shown(n));
                }
            }
        }

        // the points a check reads at a time
        private const int Run = 4096;

        /// <summary>
        /// Refuses a part with a point that is not finite, or a texture coordinate or normal of a
        /// corner (or of a point cloud's point) that is not finite in single precision, as PLY
        /// writes them: a value past about 3.4e38 is an infinity there; or a colour that is not
        /// finite. `refusal` names what is refused. The texture coordinates, normals and colours
        /// are numbered as the part's corners number them, those of a point cloud by its point.
        /// </summary>
        public static void CheckPly(SavedPart part, string refusal)
        {
            for (int at = 0; at < part.Pieces.Count; at++)
            {
                SavedPiece piece = part.Pieces[at];
                // in runs read straight from the geometry's list, as the binary writer reads them
                for (int from = 0; from < piece.Count; from += Run)
                {
                    ReadOnlySpan<Vector4> run = piece.Run(from, Math.Min(Run, piece.Count - from));
                    int k = piece.FirstNotFinite(run);
                    if (k >= 0) throw NotFinite(refusal, "point " + (part.FirstPoint(at) + from + k), Shown(piece.InSpace(run[k])));
                }
            }
            for (int at = 0; at < part.Pieces.Count; at++)
            {
                SavedPiece piece = part.Pieces[at];
                if (piece.UVs == null) continue;
                if (piece.IsCloud)
                {
                    // one a point where they are given so, read from the element's list
                    ReadOnlySpan<Vector4> items = piece.UVs.PointItems(piece.Count);
                    for (int i = items.IsEmpty ? 0 : FirstNotSingle(items, 2); i < piece.Count; i++)
                    {
                        Vector2 uv = items.IsEmpty ? piece.UVs.PointUV(i) : new Vector2(items[i].X, items[i].Y);
                        CheckSingle(uv, "texture coordinate of point ", part.FirstPoint(at) + i, refusal);
                    }
                    continue;
                }
                // each item the corners use once, in the order numbered, as a colour is; read from
                // the element's list where each is the point's of its number
                ReadOnlySpan<Vector4> numbered = piece.UVs.PointItems(piece.UVs.Count);
                for (int i = numbered.IsEmpty ? 0 : FirstNotSingle(numbered, 2); i < piece.UVs.Count; i++)
                {
                    Vector2 uv = numbered.IsEmpty ? piece.UVs.UV(i) : new Vector2(numbered[i].X, numbered[i].Y);
                    CheckSingle(uv, "texture coordinate ", part.FirstUV(at) + i, refusal);
                }
            }
            for (int at = 0; at < part.Pieces.Count; at++)
            {
                SavedPiece piece = part.Pieces[at];
                if (piece.Normals == null) continue;
                if (piece.IsCloud)
                {
                    ReadOnlySpan<Vector4> items = piece.Normals.PointItems(piece.Count);
                    FaceTurn? turn = piece.Normals.Turn;
                    for (int i = items.IsEmpty || !Kept(turn) ? 0 : FirstNotSingle(items, 3); i < piece.Count; i++)
                    {
                        Vector3 n = items.IsEmpty ? piece.Normals.PointNormal(i) : new Vector3(items[i].X, items[i].Y, items[i].Z);
                        if (!items.IsEmpty && turn.HasValue) n = CornerAttributes.Turned(n, turn.Value);
                        CheckSingle(n, "normal of point ", part.FirstPoint(at) + i, refusal);
                    }
                    continue;
                }
                ReadOnlySpan<Vector4> numbered = piece.Normals.PointItems(piece.Normals.Count);
                FaceTurn? turned = piece.Normals.Turn;
                for (int i = numbered.IsEmpty || !Kept(turned) ? 0 : FirstNotSingle(numbered, 3); i < piece.Normals.Count; i++)
                {
                    Vector3 n = numbered.IsEmpty ? piece.Normals.Normal(i) : new Vector3(numbered[i].X, numbered[i].Y, numbered[i].Z);
                    if (!numbered.IsEmpty && turned.HasValue) n = CornerAttributes.Turned(n, turned.Value);
                    CheckSingle(n, "normal ", part.FirstNormal(at) + i, refusal);
                }
            }
            // the colours a mesh's corners and points use, each once; a cloud's by its point
            for (int at = 0, first = 0; at < part.Pieces.Count; at++)
            {
                CornerItems colours = part.Pieces[at].Colours;
                if (colours == null) continue;
                bool cloud = part.Pieces[at].IsCloud;
                int count = cloud ? part.Pieces[at].Count : colours.Count;
                ReadOnlySpan<Vector4> items = cloud ? colours.PointItems(count) : default;
                bool opaque = false;
                int sound = items.IsEmpty ? 0 : FirstNotFinite(items, out opaque);
                // what the PLY writer asks of them next, the same items read once
                if (!items.IsEmpty && sound == count) colours.OpaqueAsChecked = opaque;
                for (int i = sound; i < count; i++)
                {
                    Vector4 c = !items.IsEmpty ? items[i] : colours.Colour(cloud ? colours.PointNumber(i) : i);
                    if (!Finite(c)) throw NotFinite(refusal, cloud ? "colour of point " + (part.FirstPoint(at) + i) : "colour " + (first + i), Shown(c));
                }
                if (!cloud) first += count;
            }
            // the faces' colours, each once
            for (int at = 0, first = 0; at < part.Pieces.Count; at++)
            {
                CornerItems colours = part.Pieces[at].FaceColours;
                if (colours == null) continue;
                for (int i = 0; i < colours.Count; i++)
                {
                    Vector4 c = colours.Colour(i);
                    if (!Finite(c)) throw NotFinite(refusal, "face colour " + (first + i), Shown(c));
                }
                first += colours.Count;
            }
        }

        // whether a turn leaves each normal as it is (CornerAttributes.Turned)
        private static bool Kept(FaceTurn? turn) => !turn.HasValue || turn.Value.KeepsNormals;

        // The first of the items a check would refuse, the items' count where none is: each
        // item's first `components` values finite in single precision (2: a texture coordinate,
        // 3: a normal), or all four finite. The checks before them, a call an item, cost a
        // save more than its writes; these, a comparison or a subtraction a value, none.
        private static int FirstNotSingle(ReadOnlySpan<Vector4> items, int components)
        {
            bool normals = components > 2;
            int from = 0;
            if (Vector128.IsHardwareAccelerated)
            {
                // runs of items at a time, the run with the first refused then looked at an item at a time
                ref double values = ref Unsafe.As<Vector4, double>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(items));
                Vector128<double> bound = Vector128.Create(SingleBound), kept = normals ? Vector128.Create(-1L, 0L).AsDouble() : Vector128<double>.Zero;
                for (; from + VectorRun <= items.Length; from += VectorRun)
                {
                    Vector128<double> within = Vector128<double>.AllBitsSet;
                    for (int i = from; i < from + VectorRun; i++)
                    {
                        Vector128<double> a = Vector128.LoadUnsafe(ref values, (nuint)(4 * i)), b = Vector128.LoadUnsafe(ref values, (nuint)(4 * i + 2)) & kept;
                        within &= Vector128.LessThan(Vector128.Abs(a), bound) & Vector128.LessThan(Vector128.Abs(b), bound);
                    }
                    if (within.AsInt64() != Vector128<long>.AllBitsSet) break;
                }
            }
            for (int i = from; i < items.Length; i++)
            {
                Vector4 v = items[i];
                double z = normals ? v.Z : 0.0;
                // within the doubles that round to a finite single (NaN is not)
                if (!(v.X < SingleBound & v.X > -SingleBound & v.Y < SingleBound & v.Y > -SingleBound & z < SingleBound & z > -SingleBound))
                    return i;
            }
            return items.Length;
        }

        // the items a step of the vector checks takes
        private const int VectorRun = 64;

        // the least double that rounds to a single's infinity: halfway between the greatest
        // single (2^128 - 2^104) and 2^128, which rounds to the even one, 2^128
        private const double SingleBound = 3.4028235677973366e38;

        // `opaque`: whether each item's fourth value (a colour's alpha) is 255 in the byte PLY
        // writes (PlyFiles.Channel), where all are finite: its clamped value times 255, plus a
        // half, is 255 at least
        private static int FirstNotFinite(ReadOnlySpan<Vector4> items, out bool opaque)
        {
            int from = 0;
            bool seen = true;
            if (Vector128.IsHardwareAccelerated)
            {
                ref double values = ref Unsafe.As<Vector4, double>(ref System.Runtime.InteropServices.MemoryMarshal.GetReference(items));
                Vector128<double> full = Vector128.Create(255.0), half = Vector128.Create(0.5), third = Vector128.Create(-1L, 0L).AsDouble();
                Vector128<double> solid = Vector128<double>.AllBitsSet;
                for (; from + VectorRun <= items.Length; from += VectorRun)
                {
                    Vector128<double> zero = Vector128<double>.Zero;
                    for (int i = from; i < from + VectorRun; i++)
                    {
                        Vector128<double> a = Vector128.LoadUnsafe(ref values, (nuint)(4 * i)), b = Vector128.LoadUnsafe(ref values, (nuint)(4 * i + 2));
                        zero += (a - a) + (b - b);
                        Vector128<double> alpha = Vector128.Min(Vector128.Max(b, Vector128<double>.Zero), Vector128<double>.One) * full + half;
                        solid &= Vector128.GreaterThanOrEqual(alpha, full) | third;
                    }
                    if (zero.AsInt64() != Vector128<long>.Zero) break;
                }
                seen = solid.AsInt64() == Vector128<long>.AllBitsSet;
            }
            for (int i = from; i < items.Length; i++)
            {
                Vector4 v = items[i];
                // a finite value less itself is 0, an infinity or NaN less itself NaN, and so is any sum with it
                if (!((v.X - v.X) + (v.Y - v.Y) + (v.Z - v.Z) + (v.W - v.W) == 0.0))
                {
                    opaque = false;
                    return i;
                }
                seen &= (v.W > 0.0 ? v.W < 1.0 ? v.W : 1.0 : 0.0) * 255.0 + 0.5 >= 255.0;
            }
            opaque = seen;
            return items.Length;
        }

        // the item's name is made only for a refusal: a sound save makes nothing a corner
        private static void CheckSingle(Vector2 uv, string item, int number, string refusal)
        {
            if (!FiniteInSingle(uv))
                throw SingleRefusal(refusal, item + number, Finite(uv), Shown(uv));
        }

        private static void CheckSingle(Vector3 n, string item, int number, string refusal)
        {
            if (!FiniteInSingle(n))
                throw SingleRefusal(refusal, item + number, Finite(n), Shown(n));
        }

        /// <summary>
        /// Refuses an STL part with a point that a polygon uses and that is not finite, in single
        /// precision for binary STL (`single`), which holds each number as the nearest single: a
        /// point no polygon uses is not written.
        /// </summary>
        public static void CheckStl(SavedPart part, bool flip, bool single)
        {
            for (int at = 0; at < part.Pieces.Count; at++)
            {
                SavedPiece piece = part.Pieces[at];
                // the points read where the geometry's list holds them, as Point gives them
                ReadOnlySpan<Vector4> points = piece.Points is List<Vector4> list
                    ? System.Runtime.InteropServices.CollectionsMarshal.AsSpan(list) : default;
                // every point finite, the polygons' corners need no look: each names a point under
                // the count (SceneExchange.FaultOf); else the points the polygons use are looked at
                if (piece.PolygonCount > 0 && piece.Count <= points.Length && EveryPointFinite(piece, points.Slice(0, piece.Count), single)) continue;
                for (int p = 0; p < piece.PolygonCount; p += StlRun)
                {
                    int i = FirstNotFiniteCorner(piece, points, p, Math.Min(piece.PolygonCount, p + StlRun), single);
                    if (i < 0) continue;
                    Vector3 point = piece.Point(i);
                    if (flip) point = SceneExchange.FlipForSave(point);
                    throw NotFinite(part.Refusal, "point " + (part.FirstPoint(at) + i), Shown(point),
                                    Finite(point) ? ", beyond the single precision binary STL writes it in" : ", and a file holds finite numbers only");
                }
            }
        }

        // the polygons a call checks: a method a run, called many times a save, so that the
        // runtime's tiers reach its loop within one save
        private const int StlRun = 1024;

        /// <summary>Whether every one of the points is finite in the space it is written in (in single precision where `single`).</summary>
        private static bool EveryPointFinite(SavedPiece piece, ReadOnlySpan<Vector4> points, bool single)
        {
            for (int from = 0; from < points.Length; from += StlRun)
            {
                ReadOnlySpan<Vector4> run = points.Slice(from, Math.Min(StlRun, points.Length - from));
                Zorvik.Tesmar.Interop.PendingSignals.Work(run.Length);
                if (!single)
                {
                    if (piece.FirstNotFinite(run) >= 0) return false;
                    continue;
                }
                foreach (Vector4 v in run)
                {
                    Vector3 point = piece.InSpace(v);
                    float x = (float)point.X, y = (float)point.Y, z = (float)point.Z;
                    // a difference with itself is 0 for a finite number, NaN for any other
                    if (!((x - x) + (y - y) + (z - z) == 0)) return false;
                }
            }
            return true;
        }

        /// <summary>The first point the polygons [from, to) use that is not finite (in single precision where `single`); -1 where none.</summary>
        private static int FirstNotFiniteCorner(SavedPiece piece, ReadOnlySpan<Vector4> points, int from, int to, bool single)
        {
            Entities.PolygonList polygons = piece.Mesh.OwnPolygons;
            for (int p = from; p < to; p++)
            {
                ReadOnlySpan<int> corners = polygons.Corners(p);
                Zorvik.Tesmar.Interop.PendingSignals.Work(corners.Length);
                foreach (int i in corners)
                {
                    Vector3 point = (uint)i < (uint)points.Length ? piece.InSpace(points[i]) : piece.Point(i);
                    // a difference with itself is 0 for a finite number, NaN for any other
                    if (single)
                    {
                        float x = (float)point.X, y = (float)point.Y, z = (float)point.Z;
                        if (!((x - x) + (y - y) + (z - z) == 0)) return i;
                    }
                    else if (!((point.X - point.X) + (point.Y - point.Y) + (point.Z - point.Z) == 0)) return i;
                }
            }
            return -1;
        }

        private static ExportException SingleRefusal(string refusal, string item, bool finite, string shown) =>
            finite ? NotFinite(refusal, item, shown, ", beyond the single precision PLY writes it in")
                : NotFinite(refusal, item, shown);

        public static ExportException NotFinite(string refusal, string item, string shown,
            string why = ", and a file holds finite numbers only") =>
            new ExportException(refusal + ": its " + item + " is " + shown + why);

        // ---- the readers: each names where the value stands, and the value ----

        /// <summary>
        /// The refusal of a statement of a text format ("OBJ", "STL") whose numbers the parse
        /// takes and which is not finite: "OBJ line 4: the normal is not finite: 'vn 0 nan 1'".
        /// </summary>
        public static ImportException NotFiniteLine(string format, int number, string item, string line, string how = "") =>
            new ImportException(format + " line " + number + ": the " + item + " is not finite" + how + ": " + Echo.Line(line));

        /// <summary>The refusal of a point of a binary input: "STL: facet 2 has the vertex (NaN, 0, 0), which is not finite".</summary>
        public static ImportException NotFinitePoint(string where, Vector3 point) =>
            new ImportException(where + Shown(point) + ", which is not finite");

        /// <summary>
        /// The refusal of a value read by its declared type (PLY): `where` names the value up to
        /// "the value", `single` the declared type's name where it is single precision (null for a double).
        /// </summary>
        public static ImportException NotFiniteValue(string where, double value, string single) =>
            new ImportException(where + " " + Numbers.Of(value) + (double.IsFinite(value)
                ? ", which is not finite in its type " + single : ", which is not a finite number"));
    }
}
