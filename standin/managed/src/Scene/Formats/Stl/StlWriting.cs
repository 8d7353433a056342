using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Runtime.CompilerServices;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>The STL writers: STL text, and binary STL.</summary>
    internal static partial class StlFiles
    {
        /// <summary>
        /// What writes the parts as STL text or binary STL, once every point a facet uses is
        /// checked finite (in single precision for binary STL), and for binary STL once the
        /// facets are counted: nothing is written of a refused save.
        /// </summary>
        public static Action<Stream> Write(List<SavedPart> parts, StlSaveOptions options, bool binary)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            var solids = new List<SavedPart>();
            foreach (SavedPart part in parts)
            {
                if (part.HasGeometry && !part.OnlyClouds) solids.Add(part);  // no query: its assembly's load would be a first save's
            }
            foreach (SavedPart part in solids) FiniteValues.CheckStl(part, flip, binary);
            if (binary)
            {
                var counted = new FacetCount();
                foreach (SavedPart part in solids) EachFacet(part, flip, ref counted);
                if (counted.Facets > uint.MaxValue)
                    throw new ExportException("the scene cannot be saved as binary STL: its " + counted.Facets
                                              + " facets are more than the file's count of " + uint.MaxValue + " holds");
                byte[] header = BinaryHeaderOf(solids);
                return stream => BlockWriter.To(stream, to =>
                {
                    to.Bytes(header);
                    to.Int(unchecked((int)(uint)counted.Facets));
                    var facets = new BinaryFacetWriter(to, counted.Facets);
                    foreach (SavedPart part in solids) WriteBinary(to, part, flip, ref facets);
                    if (facets.Written != counted.Facets) throw facets.Changed(solids[solids.Count - 1]);
                });
            }
            return stream => BlockWriter.To(stream, text =>
            {
                foreach (SavedPart part in solids) WriteSolid(text, part, flip);
                if (solids.Count == 0) text.Text("solid\nendsolid\n");
            });
        }

        /// <summary>What is done with each facet a part is cut into, its corners as they are written.</summary>
        private interface IFacets
        {
            /// <summary>Whether the corners of a triangle are wanted: a count needs only the polygon's length.</summary>
            bool Corners { get; }

            void Facet(SavedPart part, Vector3 a, Vector3 b, Vector3 c);
        }

        /// <summary>
        /// Cuts each polygon of the part into triangles from its corners' positions (a triangle
        /// is its own cut) and hands them on in order: the one walk of the text and the binary
        /// writers and of the binary count, so that they give the same facets.
        /// </summary>
        private static void EachFacet<T>(SavedPart part, bool flip, ref T facets) where T : struct, IFacets
        {
            var cut = new Cut();
            foreach (SavedPiece piece in part.Pieces)
            {
                for (int p = 0; p < piece.PolygonCount; p++)
                {
                    // a triangle is one facet: a count needs no more of it (its corners were checked)
                    if (!facets.Corners && piece.Mesh.OwnPolygons.Corners(p).Length == 3) facets.Facet(part, default, default, default);
                    else CutPolygon(part, piece, p, flip, ref facets, cut);
                }
            }
        }

        /// <summary>What cutting a polygon into triangles uses, kept from one polygon to the next.</summary>
        private sealed class Cut
        {
            public readonly List<int> Triangles = new List<int>();
            public readonly List<Vector3> Corners = new List<Vector3>();
            public int[] Around = Array.Empty<int>();
        }

        private static void CutPolygon<T>(SavedPart part, SavedPiece piece, int p, bool flip, ref T facets, Cut cut) where T : struct, IFacets
        {
            // the polygon's corners where they stand: its triangles are cut from their positions
            int[] polygon = piece.Polygon(p, 0);
            if (polygon.Length == 3)
            {
                if (!facets.Corners)
                {
                    facets.Facet(part, default, default, default);
                    return;
                }
                Vector3 a = piece.Written(polygon[0]), b = piece.Written(polygon[1]), c = piece.Written(polygon[2]);
                if (flip) (a, b, c) = (SceneExchange.FlipForSave(a), SceneExchange.FlipForSave(b), SceneExchange.FlipForSave(c));
                facets.Facet(part, a, b, c);
                return;
            }
            List<Vector3> corners = cut.Corners;
            corners.Clear();
            foreach (int i in polygon)
            {
                Vector3 at = piece.Written(i);
                corners.Add(flip ? SceneExchange.FlipForSave(at) : at);
            }
            if (cut.Around.Length != polygon.Length)
            {
                cut.Around = new int[polygon.Length];
                for (int k = 0; k < cut.Around.Length; k++) cut.Around[k] = k;
            }
            List<int> triangles = cut.Triangles;
            triangles.Clear();
            Entities.Triangulation.AppendCornerTriangles(corners, cut.Around, triangles);
            for (int t = 0; t < triangles.Count; t += 3)
                facets.Facet(part, corners[triangles[t]], corners[triangles[t + 1]], corners[triangles[t + 2]]);
        }

        /// <summary>
        /// The binary facets of the part, as EachFacet gives them: a mesh's run of triangles is
        /// written straight into the block from the lists where they stand, a run of facets
        /// between two calls of the stream, each index and point checked as Polygon and Written
        /// check them; other polygons are cut as EachFacet cuts them.
        /// </summary>
        private static void WriteBinary(BlockWriter to, SavedPart part, bool flip, ref BinaryFacetWriter facets)
        {
            var cut = new Cut();
            foreach (SavedPiece piece in part.Pieces)
            {
                if (piece.IsCloud || !(piece.Points is List<Vector4> list))
                {
                    for (int p = 0; p < piece.PolygonCount; p++) CutPolygon(part, piece, p, flip, ref facets, cut);
                    continue;
                }
                Entities.PolygonList polygons = piece.Mesh.OwnPolygons;
                for (int p = 0; p < piece.PolygonCount;)
                {
                    int room = (int)Math.Min(RunFacets, facets.Left);
                    int written = 0;
                    if (room > 0)
                    {
                        // the stream is called here alone: the lists are read after it, as they are now
                        Span<byte> rows = to.Open(room * FacetSize);
                        written = TriangleRun(rows, part, piece, polygons, System.Runtime.InteropServices.CollectionsMarshal.AsSpan(list),
                                              ref p, room, flip);
                        to.Advance(written * FacetSize);
                        facets.Written += written;
                        Testing.SaveSteps.Polygons += written;
                        // a facet's work is its polygon's and its three points', as Polygon and Written count them
                        Zorvik.Tesmar.Interop.PendingSignals.Work(4 * written);
                    }
                    // a polygon of more corners, or one past the count (which refuses the save)
                    if (p < piece.PolygonCount && written < Math.Max(room, 1)) CutPolygon(part, piece, p++, flip, ref facets, cut);
                }
            }
        }

        /// <summary>
        /// Writes the triangles from polygon p on into `rows`, up to `room` of them, and stops
        /// before a polygon of other corners: how many it wrote, p moved past them. A method a
        /// run, called many times a save, so that the runtime's tiers reach its loop in one save.
        /// </summary>
        private static int TriangleRun(Span<byte> rows, SavedPart part, SavedPiece piece, Entities.PolygonList polygons,
            ReadOnlySpan<Vector4> points, ref int p, int room, bool flip)
        {
            int written = 0, count = piece.PolygonCount;
            bool mirrors = piece.Mirrors;
            for (; p < count && written < room; p++)
            {
                if (p >= polygons.Count) throw piece.Lost("polygons", piece.PolygonCount, polygons.Count);
                ReadOnlySpan<int> corners = polygons.Corners(p);
                if (corners.Length != 3) break;
                int i0 = Corner(piece, polygons, p, corners[0], points.Length);
                int i1 = Corner(piece, polygons, p, corners[1], points.Length);
                int i2 = Corner(piece, polygons, p, corners[2], points.Length);
                if (mirrors) (i1, i2) = (i2, i1);
                Vector3 a = Placed(piece, points[i0], flip), b = Placed(piece, points[i1], flip), c = Placed(piece, points[i2], flip);
                BinaryFacetWriter.Put(rows.Slice(written * FacetSize, FacetSize), a, b, c, part);
                written++;
            }
            return written;
        }

        // the facets written into the block between two calls of the stream: as many as fill a block
        private const int RunFacets = Blocks.Size / FacetSize;

        /// <summary>A triangle's corner checked as Polygon and Written check it.</summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static int Corner(SavedPiece piece, Entities.PolygonList polygons, int p, int index, int points)
        {
            if ((uint)index >= (uint)piece.Count)
                throw piece.PolygonChanged(p, polygons[p], "it names the point " + index + ", and the save holds " + piece.Count);
            if (index >= points) throw piece.Lost("points", piece.Count, points);
            return index;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static Vector3 Placed(SavedPiece piece, Vector4 v, bool flip)
        {
            Vector3 p = piece.Placed(v);
            return flip ? SceneExchange.FlipForSave(p) : p;
        }

        private struct FacetCount : IFacets
        {
            public long Facets;

            public bool Corners => false;

            public void Facet(SavedPart part, Vector3 a, Vector3 b, Vector3 c) => Facets++;
        }

        private struct TextFacets : IFacets
        {
            public BlockWriter Text;

            public bool Corners => true;

            public void Facet(SavedPart part, Vector3 a, Vector3 b, Vector3 c)
            {
                Vector3 n = FacetNormal.Of(a, b, c);
                Text.Text("  facet normal ").Number(n.X).Char(' ').Number(n.Y).Char(' ').Number(n.Z).Text("\n    outer loop\n");
                Vertex(a);
                Vertex(b);
                Vertex(c);
                Text.Text("    endloop\n  endfacet\n");
            }

            private void Vertex(Vector3 v) => Text.Text("      vertex ").Number(v.X).Char(' ').Number(v.Y).Char(' ').Number(v.Z).Char('\n');
        }

        private static void WriteSolid(BlockWriter text, SavedPart part, bool flip)
        {
            // the name stays on the solid's line, written as it opens again: readers take the
            // line's rest after "solid" with its end trimmed, so the blanks at its end (a control
            // character there is one) are left off, and a file opened and saved again is the same
            string name = SolidName(part);
            text.Text("solid ").Text(name).Char('\n');
            var facets = new TextFacets { Text = text };
            EachFacet(part, flip, ref facets);
            text.Text("endsolid ").Text(name).Char('\n');
        }

        private static string SolidName(SavedPart part) => LineNames.Of(part.Name ?? "").TrimEnd(' ');

        /// <summary>
        /// The header of a binary STL: the name of its one solid in UTF-8 as the reader takes it
        /// back (up to a zero, its blanks at either end left off), cut at a character within the
        /// 80 bytes and ended by zeros. Zeros alone for several solids, none, or a name that
        /// begins with "solid" in any case, which readers take for the beginning of STL text.
        /// </summary>
        private static byte[] BinaryHeaderOf(List<SavedPart> solids)
        {
            var header = new byte[BinaryHeader];
            if (solids.Count != 1) return header;
            string name = solids[0].Name ?? "";
            int zero = name.IndexOf('\0');
            name = (zero < 0 ? name : name.Substring(0, zero)).Trim();
            if (name.StartsWith("solid", StringComparison.OrdinalIgnoreCase)) return header;
            int length = 0;
            for (int i = 0; i < name.Length;)
            {
                int units = char.IsSurrogatePair(name, i) ? 2 : 1;
                int bytes = Encoding.UTF8.GetByteCount(name.AsSpan(i, units));
                if (length + bytes > BinaryHeader) break;
                length += Encoding.UTF8.GetBytes(name.AsSpan(i, units), header.AsSpan(length));
                i += units;
            }
            return header;
        }

        /// <summary>
        /// Writes each facet as binary STL does: its normal as the text writes it, and its
        /// corners, each number rounded to the nearest single, then two zero bytes. A corner
        /// whose single is no longer finite (the scene changed while a stream was written) and
        /// a facet past the count the file begins with refuse the save.
        /// </summary>
        private struct BinaryFacetWriter : IFacets
        {
            private readonly BlockWriter _to;
            private readonly long _count;
            public long Written;

            public BinaryFacetWriter(BlockWriter to, long count)
            {
                _to = to;
                _count = count;
                Written = 0;
            }

            public bool Corners => true;

            /// <summary>The facets the count leaves to be written.</summary>
            public long Left => _count - Written;

            public void Facet(SavedPart part, Vector3 a, Vector3 b, Vector3 c)
            {
                if (Written == _count) throw Changed(part);
                Put(_to.Open(FacetSize), a, b, c, part);
                _to.Advance(FacetSize);
                Written++;
            }

            /// <summary>The facet's 50 bytes put at `row`.</summary>
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            public static void Put(Span<byte> row, Vector3 a, Vector3 b, Vector3 c, SavedPart part)
            {
                Vector3 n = FacetNormal.Of(a, b, c);
                Put(row, 0, n, part);
                Put(row, 12, a, part);
                Put(row, 24, b, part);
                Put(row, 36, c, part);
                BinaryPrimitives.WriteUInt16LittleEndian(row.Slice(48), 0);
            }

            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private static void Put(Span<byte> row, int at, Vector3 v, SavedPart part)
            {
                float x = (float)v.X, y = (float)v.Y, z = (float)v.Z;
                if (!(float.IsFinite(x) && float.IsFinite(y) && float.IsFinite(z)))
                    throw new ExportException(part.Refusal + ": its point became " + FiniteValues.Shown(v)
                                              + " while it was written, beyond the single precision binary STL writes it in");
                BinaryPrimitives.WriteSingleLittleEndian(row.Slice(at), x);
                BinaryPrimitives.WriteSingleLittleEndian(row.Slice(at + 4), y);
                BinaryPrimitives.WriteSingleLittleEndian(row.Slice(at + 8), z);
            }

            public ExportException Changed(SavedPart part) =>
                new ExportException(part.Refusal + ": its polygons changed while they were written: they were cut into " + _count
                                    + " facets when the save began, and into " + (Written == _count ? "more" : Written.ToString())
                                    + " as it was written");
        }
    }
}
