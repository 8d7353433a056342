using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Runtime.CompilerServices;
using System.Runtime.Intrinsics;
using System.Runtime.Intrinsics.X86;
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
                // triangles held as their corners one after another are a facet each: a count looks at none
                if (!facets.Corners && piece.Mesh?.OwnPolygons is Entities.PolygonList held && piece.PolygonCount <= held.Count
                    && held.Unmade.Length == 3 * held.Count)
                {
                    for (int p = 0; p < piece.PolygonCount; p++) facets.Facet(part, default, default, default);
                    continue;
                }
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
            int grouped = 0, count = piece.PolygonCount;
            bool mirrors = piece.Mirrors;
            // the corners of a group of facets, a column a coordinate (FacetRows)
            Span<double> columns = stackalloc double[9 * Group];
            int written = !flip && piece.Unmoved ? HeldTriangleRun(rows, part, piece, polygons, points, ref p, room, columns) : 0;
            // the rest, from where that stopped, each corner placed
            for (; p < count && written + grouped < room; p++)
            {
                if (p >= polygons.Count) throw piece.Lost("polygons", piece.PolygonCount, polygons.Count);
                ReadOnlySpan<int> corners = polygons.Corners(p);
                if (corners.Length != 3) break;
                int i0 = Corner(piece, polygons, p, corners[0], points.Length);
                int i1 = Corner(piece, polygons, p, corners[1], points.Length);
                int i2 = Corner(piece, polygons, p, corners[2], points.Length);
                if (mirrors) (i1, i2) = (i2, i1);
                Vector3 a = Placed(piece, points[i0], flip), b = Placed(piece, points[i1], flip), c = Placed(piece, points[i2], flip);
                columns[grouped] = a.X;
                columns[Group + grouped] = a.Y;
                columns[2 * Group + grouped] = a.Z;
                columns[3 * Group + grouped] = b.X;
                columns[4 * Group + grouped] = b.Y;
                columns[5 * Group + grouped] = b.Z;
                columns[6 * Group + grouped] = c.X;
                columns[7 * Group + grouped] = c.Y;
                columns[8 * Group + grouped] = c.Z;
                if (++grouped < Group) continue;
                FacetRows(rows.Slice(written * FacetSize), columns, grouped, part, piece);
                written += grouped;
                grouped = 0;
            }
            if (grouped > 0) FacetRows(rows.Slice(written * FacetSize), columns, grouped, part, piece);
            return written + grouped;
        }

        /// <summary>
        /// TriangleRun's walk where the corners are written as they are held (Unmoved, no flip)
        /// and the polygons are triangles held one after another (PolygonList.Unmade): each
        /// corner's coordinates taken into the columns as they stand, their finiteness left to
        /// FacetRows. Stops before a polygon whose corner is not a point of the save, or past the
        /// polygons there are, which TriangleRun's walk refuses: how many facets it wrote.
        /// </summary>
        private static int HeldTriangleRun(Span<byte> rows, SavedPart part, SavedPiece piece, Entities.PolygonList polygons,
            ReadOnlySpan<Vector4> points, ref int p, int room, Span<double> columns)
        {
            ReadOnlySpan<int> corners = polygons.Unmade;
            int held = polygons.Count;
            if (corners.Length != 3 * held || columns.Length < 9 * Group) return 0;
            int end = Math.Min(Math.Min(piece.PolygonCount, held), p + room);
            uint limit = (uint)Math.Min(piece.Count, points.Length);
            bool mirrors = piece.Mirrors;
            ref Vector4 at = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(points);
            ref double column = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(columns);
            int written = 0, grouped = 0;
            for (; p < end; p++)
            {
                uint i0 = (uint)corners[3 * p], i1 = (uint)corners[3 * p + 1], i2 = (uint)corners[3 * p + 2];
                if (i0 >= limit || i1 >= limit || i2 >= limit) break;
                if (mirrors) (i1, i2) = (i2, i1);
                ref Vector4 a = ref Unsafe.Add(ref at, (int)i0), b = ref Unsafe.Add(ref at, (int)i1), c = ref Unsafe.Add(ref at, (int)i2);
                ref double g = ref Unsafe.Add(ref column, grouped);
                g = a.X;
                Unsafe.Add(ref g, Group) = a.Y;
                Unsafe.Add(ref g, 2 * Group) = a.Z;
                Unsafe.Add(ref g, 3 * Group) = b.X;
                Unsafe.Add(ref g, 4 * Group) = b.Y;
                Unsafe.Add(ref g, 5 * Group) = b.Z;
                Unsafe.Add(ref g, 6 * Group) = c.X;
                Unsafe.Add(ref g, 7 * Group) = c.Y;
                Unsafe.Add(ref g, 8 * Group) = c.Z;
                if (++grouped < Group) continue;
                FacetRows(rows.Slice(written * FacetSize), columns, grouped, part, piece);
                written += grouped;
                grouped = 0;
            }
            if (grouped > 0) FacetRows(rows.Slice(written * FacetSize), columns, grouped, part, piece);
            return written + grouped;
        }

        // the facets whose corners are gathered before their rows are put: four facets a step of vectors
        private const int Group = 128;

        /// <summary>
        /// The rows of `count` facets whose corners stand in `columns` (Group numbers a
        /// coordinate: the first corners' x, y and z, then the second's, the third's), as
        /// BinaryFacetWriter.Put writes each: four at a time where the machine has the vectors,
        /// the rest, and any four of which a number is no single's, one by one.
        /// </summary>
        private static void FacetRows(Span<byte> rows, ReadOnlySpan<double> columns, int count, SavedPart part, SavedPiece piece)
        {
            if (rows.Length < count * FacetSize) throw new ArgumentOutOfRangeException(nameof(rows));
            int k = Vector256.IsHardwareAccelerated && BitConverter.IsLittleEndian ? FacetRowsInVectors(rows, columns, count) : 0;
            for (; k < count; k++)
            {
                Vector3 a = new Vector3(columns[k], columns[Group + k], columns[2 * Group + k]);
                Vector3 b = new Vector3(columns[3 * Group + k], columns[4 * Group + k], columns[5 * Group + k]);
                Vector3 c = new Vector3(columns[6 * Group + k], columns[7 * Group + k], columns[8 * Group + k]);
                // a corner taken as it is held (HeldTriangleRun) is refused by Placed, as the walk's are
                foreach (Vector3 corner in stackalloc[] { a, b, c })
                {
                    if (!FiniteValues.Finite(corner)) piece.Placed(new Vector4(corner.X, corner.Y, corner.Z, 1.0));
                }
                BinaryFacetWriter.Put(rows.Slice(k * FacetSize, FacetSize), a, b, c, part);
            }
        }

        /// <summary>
        /// The rows of the facets FacetRows is given, four a step: the normals by FacetNormal's
        /// four lanes (a lane it leaves out by Of alone, once the steps are done, so that no call
        /// is made among the vectors), every number narrowed to a single as a cast narrows it,
        /// the four facets' numbers turned into their rows by a transpose. Stops before a step
        /// with a number no single holds finite, whose facets Put refuses: how many facets it wrote.
        /// </summary>
        // in vectors of the machine's width, which no code compiled ahead of time uses: compiled
        // fully at its first call rather than run unoptimised until the runtime recompiles it
        [MethodImpl(MethodImplOptions.AggressiveOptimization)]
        private static int FacetRowsInVectors(Span<byte> rows, ReadOnlySpan<double> columns, int count)
        {
            if (!Avx.IsSupported || columns.Length < 9 * Group || count > Group) return 0;
            ref double at = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(columns);
            ref byte into = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(rows);
            int steps = count / 4;
            // the normals, a column a coordinate, and each step's lanes FacetNormal gave
            Span<double> normals = stackalloc double[3 * Group];
            Span<byte> sound = stackalloc byte[Group / 4];
            ref double normal = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(normals);
            bool every = true;
            for (int step = 0; step < steps; step++)
            {
                nuint k = (nuint)(4 * step);
                uint lanes = FacetNormal.Of(Vector256.LoadUnsafe(ref at, k), Vector256.LoadUnsafe(ref at, k + Group), Vector256.LoadUnsafe(ref at, k + 2 * Group),
                                            Vector256.LoadUnsafe(ref at, k + 3 * Group), Vector256.LoadUnsafe(ref at, k + 4 * Group),
                                            Vector256.LoadUnsafe(ref at, k + 5 * Group), Vector256.LoadUnsafe(ref at, k + 6 * Group),
                                            Vector256.LoadUnsafe(ref at, k + 7 * Group), Vector256.LoadUnsafe(ref at, k + 8 * Group),
                                            out Vector256<double> nx, out Vector256<double> ny, out Vector256<double> nz);
                nx.StoreUnsafe(ref normal, k);
                ny.StoreUnsafe(ref normal, k + Group);
                nz.StoreUnsafe(ref normal, k + 2 * Group);
                sound[step] = (byte)lanes;
                every &= lanes == 0xF;
            }
            for (int step = 0; !every && step < steps; step++)
            {
                for (int lane = 0; lane < 4; lane++)
                {
                    if ((sound[step] & (1 << lane)) != 0) continue;
                    int f = 4 * step + lane;
                    Vector3 n = FacetNormal.Of(new Vector3(columns[f], columns[Group + f], columns[2 * Group + f]),
                                               new Vector3(columns[3 * Group + f], columns[4 * Group + f], columns[5 * Group + f]),
                                               new Vector3(columns[6 * Group + f], columns[7 * Group + f], columns[8 * Group + f]));
                    (normals[f], normals[Group + f], normals[2 * Group + f]) = (n.X, n.Y, n.Z);
                }
            }
            int written = 0;
            for (; written < 4 * steps; written += 4)
            {
                nuint k = (nuint)written;
                Vector128<float> fnx = Narrowed(ref normal, k), fny = Narrowed(ref normal, k + Group), fnz = Narrowed(ref normal, k + 2 * Group);
                Vector128<float> fax = Narrowed(ref at, k), fay = Narrowed(ref at, k + Group), faz = Narrowed(ref at, k + 2 * Group);
                Vector128<float> fbx = Narrowed(ref at, k + 3 * Group), fby = Narrowed(ref at, k + 4 * Group), fbz = Narrowed(ref at, k + 5 * Group);
                Vector128<float> fcx = Narrowed(ref at, k + 6 * Group), fcy = Narrowed(ref at, k + 7 * Group), fcz = Narrowed(ref at, k + 8 * Group);
                // finite: a difference with itself is 0, and a sum of such differences too
                Vector128<float> differences = (fnx - fnx) + (fny - fny) + (fnz - fnz) + (fax - fax) + (fay - fay) + (faz - faz)
                                               + (fbx - fbx) + (fby - fby) + (fbz - fbz) + (fcx - fcx) + (fcy - fcy) + (fcz - fcz);
                if (Vector128.ExtractMostSignificantBits(Vector128.Equals(differences, Vector128<float>.Zero)) != 0xF) break;
                // a facet's row is its lane of the twelve columns: three sixteen bytes, then the attribute
                ref byte row = ref Unsafe.Add(ref into, written * FacetSize);
                Rows(ref row, 0, fnx, fny, fnz, fax);
                Rows(ref row, 16, fay, faz, fbx, fby);
                Rows(ref row, 32, fbz, fcx, fcy, fcz);
                for (int lane = 0; lane < 4; lane++) Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, lane * FacetSize + 48), (ushort)0);
            }
            return written;
        }

        // four doubles of a column narrowed to singles, each as a cast narrows it
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static Vector128<float> Narrowed(ref double column, nuint k) => Avx.ConvertToVector128Single(Vector256.LoadUnsafe(ref column, k));

        /// <summary>Four columns of four lanes transposed: lane j's four numbers put at `offset` of row j.</summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static void Rows(ref byte row, int offset, Vector128<float> a, Vector128<float> b, Vector128<float> c, Vector128<float> d)
        {
            Vector128<float> ab01 = Sse.UnpackLow(a, b), cd01 = Sse.UnpackLow(c, d), ab23 = Sse.UnpackHigh(a, b), cd23 = Sse.UnpackHigh(c, d);
            Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, offset), Sse.MoveLowToHigh(ab01, cd01));
            Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, FacetSize + offset), Sse.MoveHighToLow(cd01, ab01));
            Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 2 * FacetSize + offset), Sse.MoveLowToHigh(ab23, cd23));
            Unsafe.WriteUnaligned(ref Unsafe.Add(ref row, 3 * FacetSize + offset), Sse.MoveHighToLow(cd23, ab23));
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
