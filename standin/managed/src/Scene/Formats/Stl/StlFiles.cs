using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// STL text: one solid per node with geometry, its polygons cut into triangles; a node that
    /// holds only point clouds has no surface, and no solid.
    /// </summary>
    internal static class StlFiles
    {
        /// <summary>
        /// What writes the parts as STL text, once every point a facet uses is checked finite:
        /// nothing is written of a refused save.
        /// </summary>
        public static Action<Stream> Write(List<SavedPart> parts, StlSaveOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            List<SavedPart> solids = parts.Where(p => p.HasGeometry && !p.OnlyClouds).ToList();
            foreach (SavedPart part in solids) FiniteValues.CheckStl(part, flip);
            return stream => BlockWriter.To(stream, text =>
            {
                foreach (SavedPart part in solids) WriteSolid(text, part, flip);
                if (solids.Count == 0) text.Text("solid\nendsolid\n");
            });
        }

        private static void WriteSolid(BlockWriter text, SavedPart part, bool flip)
        {
            // the name stays on the solid's line, written as it opens again: readers take the
            // line's rest after "solid" with its end trimmed, so the blanks at its end (a control
            // character there is one) are left off, and a file opened and saved again is the same
            string name = LineNames.Of(part.Name ?? "").TrimEnd(' ');
            text.Text("solid ").Text(name).Char('\n');
            var triangles = new List<int>();
            var corners = new List<Vector3>();
            int[] around = Array.Empty<int>();
            foreach (SavedPiece piece in part.Pieces)
            {
                for (int p = 0; p < piece.PolygonCount; p++)
                {
                    // the polygon's corners where they stand: its triangles are cut from their positions
                    int[] polygon = piece.Polygon(p, 0);
                    corners.Clear();
                    foreach (int i in polygon)
                    {
                        Vector3 at = piece.Written(i);
                        corners.Add(flip ? SceneExchange.FlipForSave(at) : at);
                    }
                    if (around.Length != polygon.Length)
                    {
                        around = new int[polygon.Length];
                        for (int k = 0; k < around.Length; k++) around[k] = k;
                    }
                    triangles.Clear();
                    Entities.Triangulation.AppendCornerTriangles(corners, around, triangles);
                    for (int t = 0; t < triangles.Count; t += 3)
                    {
                        Vector3 a = corners[triangles[t]], b = corners[triangles[t + 1]], c = corners[triangles[t + 2]];
                        Vector3 n = FacetNormal.Of(a, b, c);
                        text.Text("  facet normal ").Number(n.X).Char(' ').Number(n.Y).Char(' ').Number(n.Z).Text("\n    outer loop\n");
                        foreach (Vector3 v in new[] { a, b, c })
                            text.Text("      vertex ").Number(v.X).Char(' ').Number(v.Y).Char(' ').Number(v.Z).Char('\n');
                        text.Text("    endloop\n  endfacet\n");
                    }
                }
            }
            text.Text("endsolid ").Text(name).Char('\n');
        }

        // Binary STL: an 80-byte header, the facet count (uint32), then 50 bytes a facet: the
        // normal, three vertices (float32 x, y, z each) and a 16-bit attribute, little-endian.
        private const int BinaryHeader = 80, BinaryStart = 84, FacetSize = 50;

        /// <summary>Whether text begins as STL text does: "solid", alone or before a space.</summary>
        public static bool BeginsAsText(string text) =>
            text.StartsWith("solid", StringComparison.Ordinal) && (text.Length == 5 || char.IsWhiteSpace(text[5]));

        /// <summary>
        /// Whether the input (its head, and its whole length or -1) is a binary STL. The header
        /// may begin with "solid" as the text does, so the length decides: the count's facets
        /// fill the input exactly, and a header that begins as text is binary only when the
        /// head is not text. Without the length, only a head beginning as text that is not text.
        /// </summary>
        public static bool IsBinary(byte[] head, long length)
        {
            if (head.Length < BinaryStart) return false;
            bool text = BeginsAsText(Encoding.ASCII.GetString(head, 0, 6));
            if (length < 0) return text && !FormatDetection.IsText(head, head.Length);
            if (BinaryStart + FacetSize * (long)BinaryPrimitives.ReadUInt32LittleEndian(head.AsSpan(BinaryHeader)) != length) return false;
            return !text || !FormatDetection.IsText(head, head.Length);
        }

        private static string BinaryCount(byte[] data)
        {
            uint count = BinaryPrimitives.ReadUInt32LittleEndian(data.AsSpan(BinaryHeader));
            return ": its count of " + count + " facets takes " + (BinaryStart + FacetSize * (long)count)
                   + " bytes with the header, the input has " + data.Length;
        }

        /// <summary>
        /// A binary STL as one part named by its header (up to a zero byte, without a leading
        /// "solid"); equal vertices become one point, at the place of its first corner. The
        /// count is checked against the input's length before anything is made. The corners
        /// are merged where they lie in the input (FacetCorners), and the points made once their
        /// count is known, after the table is let go: a read holds the input, the polygons and
        /// the table, or the input, the polygons and the points, never the points growing
        /// beside the table.
        /// </summary>
        public static List<ScenePart> ReadBinary(byte[] data, StlLoadOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            if (data.Length < BinaryStart)
                throw new ImportException("STL: a binary STL begins with " + BinaryStart + " bytes of header and facet count; the input has "
                                          + data.Length);
            uint count = BinaryPrimitives.ReadUInt32LittleEndian(data.AsSpan(BinaryHeader));
            if (BinaryStart + FacetSize * (long)count != data.Length) throw new ImportException("STL: not a binary STL" + BinaryCount(data));
            int named = Array.IndexOf(data, (byte)0, 0, BinaryHeader);
            string name = Encoding.UTF8.GetString(data, 0, named < 0 ? BinaryHeader : named).Trim();
            if (BeginsAsText(name)) name = name.Substring(5).Trim();
            var part = new ScenePart { Name = name };
            List<int[]> polygons = part.Polygons;
            polygons.Capacity = (int)count;
            var corners = new FacetCorners(data, (int)count);
            int points = 0;
            for (int facet = 0; facet < count; facet++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                var polygon = new int[3];
                for (int corner = 0; corner < 3; corner++)
                {
                    int id = 3 * facet + corner;
                    Vector3 p = CornerAt(data, id);
                    if (!FiniteValues.Finite(p)) throw FiniteValues.NotFinitePoint("STL: facet " + facet + " has the vertex ", p);
                    if (!corners.TryFirst(id, out int first)) polygon[corner] = points++;
                    else polygon[corner] = first / 3 == facet ? polygon[first % 3] : polygons[first / 3][first % 3];
                }
                polygons.Add(polygon);
            }
            corners = null;
            // the points in the order of their first corners, each made at that corner
            part.Points = new List<Vector4>(points);
            for (int facet = 0; facet < count && part.Points.Count < points; facet++)
            {
                for (int corner = 0; corner < 3; corner++)
                {
                    if (polygons[facet][corner] != part.Points.Count) continue;
                    Vector3 p = CornerAt(data, 3 * facet + corner);
                    if (flip) p = SceneExchange.FlipForLoad(p);
                    part.Points.Add(new Vector4(p.X, p.Y, p.Z, 1.0));
                }
            }
            return new List<ScenePart> { part };
        }

        /// <summary>Where corner `id` (3 a facet, in their order) stands in a binary STL.</summary>
        private static int CornerOffset(int id) => BinaryStart + 12 + FacetSize * (id / 3) + 12 * (id % 3);

        private static float CornerValue(byte[] data, int id, int axis) =>
            BinaryPrimitives.ReadSingleLittleEndian(data.AsSpan(CornerOffset(id) + 4 * axis));

        private static Vector3 CornerAt(byte[] data, int id) =>
            new Vector3(CornerValue(data, id, 0), CornerValue(data, id, 1), CornerValue(data, id, 2));

        /// <summary>
        /// The corners of a binary STL by their position, read where they lie in the input: the
        /// set holds the number of the first corner at each position, four bytes an entry and
        /// its slot, sized once for one entry a facet (a closed surface has about half as many
        /// points as facets, a soup of facets three times as many). Positions are equal as
        /// numbers are (0 and -0 are one position, as the points they make are equal).
        /// </summary>
        private sealed class FacetCorners : IEqualityComparer<int>
        {
            private readonly byte[] _data;
            private readonly HashSet<int> _firsts;

            public FacetCorners(byte[] data, int facets)
            {
                _data = data;
                _firsts = new HashSet<int>(facets, this);
            }

            /// <summary>The first corner at the corner's position, or false when it is the first (then kept as such).</summary>
            public bool TryFirst(int id, out int first)
            {
                if (_firsts.TryGetValue(id, out first)) return true;
                _firsts.Add(id);
                return false;
            }

            public bool Equals(int a, int b) =>
                CornerValue(_data, a, 0) == CornerValue(_data, b, 0) && CornerValue(_data, a, 1) == CornerValue(_data, b, 1)
                && CornerValue(_data, a, 2) == CornerValue(_data, b, 2);

            // adding +0 makes -0 into +0, so that equal numbers hash alike
            public int GetHashCode(int id) =>
                HashCode.Combine(CornerValue(_data, id, 0) + 0f, CornerValue(_data, id, 1) + 0f, CornerValue(_data, id, 2) + 0f);
        }

        /// <summary>
        /// Each solid becomes a part, handed on as soon as it ends; equal vertices within a solid
        /// become one point. The lines are taken from the bytes one at a time, their numbers
        /// parsed where they stand: the input is not copied, so a file of many small solids
        /// costs the parts it makes and little more.
        /// </summary>
        public static IEnumerable<ScenePart> Read(byte[] data, StlLoadOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            // a byte order mark before the first line is no part of it
            int mark = FormatDetection.MarkLength(data), begin = mark;
            while (begin < data.Length && IsSpace(data[begin])) begin++;
            // an input that begins with "solid" and is no binary STL by its count is text, control
            // bytes and all (IsBinary)
            if (!BeginsAsText(Encoding.ASCII.GetString(data, begin, Math.Min(6, data.Length - begin))))
                throw new ImportException("STL: neither STL text (which begins with \"solid\") nor a binary STL"
                                          + (data.Length >= BinaryStart ? BinaryCount(data) : ""));
            ScenePart current = null;
            PointIndex seen = null;
            var facet = new List<int>();
            int number = 0;
            for (int start = mark; start < data.Length;)
            {
                int end = LineBreaks.End(data, start, out int next);
                number++;
                int from = start, to = end;
                start = next;
                while (from < to && IsSpace(data[from])) from++;
                while (to > from && IsSpace(data[to - 1])) to--;
                if (from == to) continue;
                ReadOnlySpan<byte> rest = data.AsSpan(from, to - from);
                ReadOnlySpan<byte> keyword = Word(ref rest);
                if (keyword.SequenceEqual("solid"u8))
                {
                    if (current != null)
                        throw new ImportException("STL line " + number + ": the solid " + Echo.Line(current.Name) + " has no end before the next"
                                                  + NoBinary(data));
                    current = new ScenePart { Name = to - from > 6 ? Encoding.UTF8.GetString(data, from + 6, to - from - 6) : "" };
                    seen = new PointIndex(current.Points);
                }
                else if (keyword.SequenceEqual("outer"u8))
                {
                    facet.Clear();
                }
                else if (keyword.SequenceEqual("vertex"u8))
                {
                    if (current == null) throw new ImportException("STL line " + number + ": a vertex outside a solid");
                    if (!Coordinate(ref rest, out double x) || !Coordinate(ref rest, out double y) || !Coordinate(ref rest, out double z))
                        throw new ImportException("STL line " + number + " is malformed: "
                                                  + Echo.Line(Encoding.UTF8.GetString(data, from, to - from)));
                    var p = new Vector3(x, y, z);
                    // the facet normal, which is not read, is not checked (FiniteValues)
                    if (!FiniteValues.Finite(p))
                        throw FiniteValues.NotFiniteLine("STL", number, "vertex", Encoding.UTF8.GetString(data, from, to - from));
                    if (flip) p = SceneExchange.FlipForLoad(p);
                    facet.Add(seen.IndexOf(p));
                }
                else if (keyword.SequenceEqual("endloop"u8))
                {
                    if (current == null || facet.Count < 3)
                        throw new ImportException("STL line " + number + ": a facet needs three vertices");
                    current.Polygons.Add(facet.ToArray());
                }
                else if (keyword.SequenceEqual("endsolid"u8) && current != null)
                {
                    ScenePart done = current;
                    current = null;
                    seen = null;
                    yield return done;
                }
            }
            if (current != null) throw new ImportException("STL: the solid " + Echo.Line(current.Name) + " has no end" + NoBinary(data));
        }

        // a binary STL whose header begins with "solid" but whose count is wrong is read as text,
        // and fails as text: the refusal says why it was not read as binary
        private static string NoBinary(byte[] data) =>
            data.Length >= BinaryStart && !FormatDetection.IsText(data, Math.Min(data.Length, FormatDetection.HeadSize))
                ? ", and the input is no binary STL either" + BinaryCount(data)
                : "";

        private static bool IsSpace(byte b) => b == (byte)' ' || (b >= (byte)'\t' && b <= (byte)'\r');

        /// <summary>
        /// The points of one solid, each kept once: the set holds positions in the part's own
        /// list rather than the points again, a few bytes a point beside the point itself.
        /// </summary>
        private sealed class PointIndex : IEqualityComparer<int>
        {
            private readonly List<Vector4> _points;
            private readonly HashSet<int> _positions;

            public PointIndex(List<Vector4> points)
            {
                _points = points;
                _positions = new HashSet<int>(this);
            }

            /// <summary>The position of an equal point already kept; else the point is appended.</summary>
            public int IndexOf(Vector3 point)
            {
                int added = _points.Count;
                _points.Add(new Vector4(point.X, point.Y, point.Z, 1.0));
                if (_positions.TryGetValue(added, out int kept))
                {
                    _points.RemoveAt(added);
                    return kept;
                }
                _positions.Add(added);
                return added;
            }

            public bool Equals(int a, int b) => _points[a].Equals(_points[b]);

            public int GetHashCode(int position) => _points[position].GetHashCode();
        }

        // the next word of the line, the line's rest after it
        private static ReadOnlySpan<byte> Word(ref ReadOnlySpan<byte> line)
        {
            int from = 0;
            while (from < line.Length && IsSpace(line[from])) from++;
            int to = from;
            while (to < line.Length && !IsSpace(line[to])) to++;
            ReadOnlySpan<byte> word = line.Slice(from, to - from);
            line = line.Slice(to);
            return word;
        }

        private static bool Coordinate(ref ReadOnlySpan<byte> line, out double value) =>
            double.TryParse(Word(ref line), NumberStyles.Float, CultureInfo.InvariantCulture, out value);
    }
}
