using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

// What a save writes of a node, read where it lies. The meshes of a scene can be as large as
// the process can hold: a save that copied them into parts of its own, in world space, before
// writing would need several times their room. A saved part names the geometry of its node
// and the matrix that places it; each point is taken to world space as it is written, and a
// writer walks the part twice, once to check it (before the first byte) and once to write it.
namespace Zorvik.Orbyte.Formats
{
    /// <summary>One entity's geometry in a saved part: a mesh, or the points of a geometry without faces.</summary>
    internal sealed class SavedPiece
    {
        /// <summary>The mesh; null for points without faces (a point cloud).</summary>
        public readonly Mesh Mesh;
        public readonly IList<Vector4> Points;
        // the matrix that places the points, where one does; read in place, as a copy of its
        // sixteen numbers a point would cost more than the point's own arithmetic
        private readonly Matrix4 world;
        private readonly bool placed, identity, mirrors;
        private int[] scratch;

        /// <summary>Texture coordinates, normals and colours per corner of the mesh (or per point of a cloud); null where it has none.</summary>
        public readonly CornerItems UVs, Normals, Colours;

        /// <summary>
        /// The colours of a mesh's faces where it holds them beside its points' (a PLY's face
        /// rows, which only PLY writes); null where it has none, and Colours holds its one colour element.
        /// </summary>
        public readonly CornerItems FaceColours;

        /// <summary>
        /// A mesh (or a geometry without faces, `mesh` null) in the space `world` takes it to,
        /// its polygons wound and its normals turned by `turn`; both null keep its own space.
        /// `bare`: the format writes a face without texture coordinates or normals beside faces
        /// with them (CornerItems.OfMesh).
        /// </summary>
        public SavedPiece(Geometry geometry, Mesh mesh, Matrix4? world, FaceTurn? turn, bool bare = false, int mostCorners = -1)
        {
            this.mostCorners = mostCorners;
            Mesh = mesh;
            Points = mesh?.ControlPoints ?? geometry.ControlPoints;
            Count = Points.Count;
            PolygonCount = mesh?.Polygons.Count ?? 0;
            this.world = world ?? default;
            placed = world.HasValue;
            identity = placed && IsIdentity(in this.world);
            mirrors = turn?.Mirrors ?? false;
            Geometry shown = mesh ?? geometry;
            described = shown.GetType().Name + " '" + shown.Name + "'";
            if (mesh != null)
            {
                UVs = CornerItems.OfMesh(this, mesh, CornerItems.UVElement(mesh), turn, bare);
                Normals = CornerItems.OfMesh(this, mesh, CornerItems.NormalElement(mesh), turn, bare);
                Colours = CornerItems.ColoursOfMesh(this, mesh, turn);
                FaceColours = CornerItems.FaceColoursOfMesh(this, mesh, turn);
            }
            else
            {
                UVs = CornerItems.OfPoints(this, geometry, CornerItems.UVElement(geometry), turn);
                Normals = CornerItems.OfPoints(this, geometry, CornerItems.NormalElement(geometry), turn);
                Colours = CornerItems.OfPoints(this, geometry, CornerItems.ColourElement(geometry), turn);
            }
        }

        private readonly string described;

        /// <summary>What a refusal to save the piece's node begins with: set by the part it is first added to.</summary>
        public string Refusal { get; internal set; }

        // the counts as the save was checked: what it writes, and declares (a PLY header), even
        // should the geometry grow while it is written
        public int Count { get; }

        public int PolygonCount { get; }

        public bool IsCloud => Mesh == null;

        private readonly int mostCorners;

        /// <summary>
        /// The most corners a polygon of the piece has (0 for a cloud or a mesh without one), as
        /// the first look at the mesh counted them (SceneExchange.FaultOf), else counted now.
        /// </summary>
        public int MostCorners
        {
            get
            {
                if (mostCorners >= 0 || Mesh == null) return Math.Max(mostCorners, 0);
                int most = 0;
                for (int p = 0; p < Math.Min(PolygonCount, Mesh.Polygons.Count); p++) most = Math.Max(most, Mesh.OwnPolygons.Corners(p).Length);
                return most;
            }
        }

        /// <summary>Whether the piece's matrix mirrors, so that its polygons are wound the other way round.</summary>
        public bool Mirrors => mirrors;

        /// <summary>Whether a finite point is written as it is held: no matrix places it, or the identity's (Place).</summary>
        public bool Unmoved => !placed || identity;

        public Vector3 Point(int i)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            Vector4 p = Points[i];
            var point = new Vector3(p.X, p.Y, p.Z);
            return placed ? Place(point) : point;
        }

        // A save writes to its target as it goes, and a Python stream's own write may change the
        // geometry meanwhile: what is read as it is written is checked again, and the save fails
        // rather than write what the counts already written do not hold (a polygon naming a point
        // not written, fewer points or polygons than the file declares).

        /// <summary>Point i as it is written: refused when it is gone, or is no longer finite.</summary>
        public Vector3 Written(int i)
        {
            if (i >= Points.Count) throw Lost("points", Count, Points.Count);
            Vector3 p = Point(i);
            if (!FiniteValues.Finite(p)) throw Became("point", FiniteValues.Shown(p));
            return p;
        }

        /// <summary>
        /// Points [from, from + count) as the geometry holds them, for a writer of runs of rows
        /// (Placed takes each to what Written gives): straight from the geometry's list where it
        /// is one, else copied into an array kept for the next run. Refused when some are gone.
        /// </summary>
        public ReadOnlySpan<Vector4> Run(int from, int count)
        {
            if (from + count > Points.Count) throw Lost("points", Count, Points.Count);
            Zorvik.Tesmar.Interop.PendingSignals.Work(count);
            if (Points is List<Vector4> list) return System.Runtime.InteropServices.CollectionsMarshal.AsSpan(list).Slice(from, count);
            if (run == null || run.Length < count) run = new Vector4[count];
            for (int k = 0; k < count; k++) run[k] = Points[from + k];
            return new ReadOnlySpan<Vector4>(run, 0, count);
        }

        private Vector4[] run;

        // the point through the matrix; through the identity, a finite point is as it is held,
        // a -0 included, which the matrix's arithmetic would make +0 (a file opened and saved
        // again holds the coordinates it held)
        private Vector3 Place(Vector3 point) =>
            identity && double.IsFinite(point.X) && double.IsFinite(point.Y) && double.IsFinite(point.Z)
                ? point
                : Transformed(in world, point);

        // whether the matrix's terms a point goes through are the identity's: ones, and zeros of a plus sign
        private static bool IsIdentity(in Matrix4 m) =>
            m.m00 == 1.0 && m.m11 == 1.0 && m.m22 == 1.0
            && (BitConverter.DoubleToInt64Bits(m.m01) | BitConverter.DoubleToInt64Bits(m.m02) | BitConverter.DoubleToInt64Bits(m.m10)
                | BitConverter.DoubleToInt64Bits(m.m12) | BitConverter.DoubleToInt64Bits(m.m20) | BitConverter.DoubleToInt64Bits(m.m21)
                | BitConverter.DoubleToInt64Bits(m.m30) | BitConverter.DoubleToInt64Bits(m.m31) | BitConverter.DoubleToInt64Bits(m.m32)) == 0;

        // as Matrix4.TransformPoint takes a point, term for term
        private static Vector3 Transformed(in Matrix4 m, Vector3 p) =>
            new Vector3(p.X * m.m00 + p.Y * m.m10 + p.Z * m.m20 + m.m30, p.X * m.m01 + p.Y * m.m11 + p.Z * m.m21 + m.m31,
                        p.X * m.m02 + p.Y * m.m12 + p.Z * m.m22 + m.m32);

        /// <summary>A point of a Run in the space it is written in, as Point gives it.</summary>
        public Vector3 InSpace(Vector4 v)
        {
            var point = new Vector3(v.X, v.Y, v.Z);
            return placed ? Place(point) : point;
        }

        /// <summary>
        /// The first point of a Run that is not finite in the space it is written in (InSpace);
        /// -1 when every one is. A point the identity places (or none) is finite as it is held:
        /// its coordinates are checked where they lie, all three at once.
        /// </summary>
        public int FirstNotFinite(ReadOnlySpan<Vector4> run)
        {
            if (!placed || identity)
            {
                for (int k = 0; k < run.Length; k++)
                {
                    // a difference with itself is 0 for a finite number, NaN for any other
                    Vector4 v = run[k];
                    if (!((v.X - v.X) + (v.Y - v.Y) + (v.Z - v.Z) == 0.0)) return k;
                }
                return -1;
            }
            for (int k = 0; k < run.Length; k++)
            {
                if (!FiniteValues.Finite(InSpace(run[k]))) return k;
            }
            return -1;
        }

        /// <summary>
        /// The points of a Run as Written gives them, each as three little-endian doubles put at
        /// `into` (24 bytes a point), turned by SceneExchange.FlipForSave where `flip`; refused
        /// at the first that is not finite, as Placed refuses it.
        /// </summary>
        public void PutPlaced(ReadOnlySpan<Vector4> run, Span<byte> into, bool flip)
        {
            const int row = 3 * sizeof(double);
            if (into.Length < run.Length * row) throw new ArgumentOutOfRangeException(nameof(into));
            if ((!placed || identity) && !flip && BitConverter.IsLittleEndian)
            {
                // through the identity, as in its own space, a point is as it is held (Place)
                ref byte at = ref System.Runtime.InteropServices.MemoryMarshal.GetReference(into);
                for (int k = 0; k < run.Length; k++, at = ref Unsafe.Add(ref at, row))
                {
                    Vector4 v = run[k];
                    double x = v.X, y = v.Y, z = v.Z;
                    if (!((x - x) + (y - y) + (z - z) == 0.0)) Placed(v);
                    Unsafe.WriteUnaligned(ref at, x);
                    Unsafe.WriteUnaligned(ref Unsafe.Add(ref at, 8), y);
                    Unsafe.WriteUnaligned(ref Unsafe.Add(ref at, 16), z);
                }
                return;
            }
            for (int k = 0; k < run.Length; k++)
            {
                Vector3 p = Placed(run[k]);
                if (flip) p = SceneExchange.FlipForSave(p);
                Span<byte> at = into.Slice(k * row, row);
                System.Buffers.Binary.BinaryPrimitives.WriteDoubleLittleEndian(at, p.X);
                System.Buffers.Binary.BinaryPrimitives.WriteDoubleLittleEndian(at.Slice(8), p.Y);
                System.Buffers.Binary.BinaryPrimitives.WriteDoubleLittleEndian(at.Slice(16), p.Z);
            }
        }

        /// <summary>A point of a Run as Written gives it: in the space it is written in, refused when it is not finite.</summary>
        public Vector3 Placed(Vector4 v)
        {
            Vector3 point = InSpace(v);
            if (!FiniteValues.Finite(point)) throw Became("point", FiniteValues.Shown(point));
            return point;
        }

        /// <summary>
        /// Polygon p's corners moved on by `offset`, wound as the piece's matrix needs.
        /// Refused when the polygon is gone, has fewer than three corners, or names a point the
        /// save does not hold. In an array the next call may reuse: a save costs no array a polygon.
        /// </summary>
        public int[] Polygon(int p, int offset)
        {
            PolygonList polygons = Mesh.OwnPolygons;
            if (p >= polygons.Count) throw Lost("polygons", PolygonCount, polygons.Count);
            // the corners where the mesh holds them: a polygon a reader gave in bulk has no array made for a save
            ReadOnlySpan<int> polygon = polygons.Corners(p);
            if (polygon.Length < 3)
                throw PolygonChanged(p, polygons[p], "a face needs 3 corners at least");
            int[] corners = Scratch.Of(ref scratch, polygon.Length);
            Testing.SaveSteps.Polygons++;
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            for (int k = 0; k < polygon.Length; k++)
            {
                int index = polygon[k];
                if (index < 0 || index >= Count)
                    throw PolygonChanged(p, polygons[p], "it names the point " + index + ", and the save holds " + Count);
                corners[k] = index + offset;
            }
            // as FaceTurn.Wind winds them, without a copy of the turn a polygon
            if (mirrors && corners.Length > 2) Array.Reverse(corners, 1, corners.Length - 1);
            return corners;
        }

        /// <summary>A number checked finite that is not by the time it is written: the save fails rather than write it.</summary>
        public ExportException Became(string item, string shown) =>
            new ExportException(Refusal + ": its " + item + " became " + shown + " while it was written");

        public ExportException PolygonChanged(int p, int[] polygon, string why) =>
            new ExportException(Refusal + ": polygon " + p + " of its " + described + " became "
                                + SceneExchange.Corners(polygon) + " while it was written: " + why);

        /// <summary>The items of a kind ("normals") changed while written, where `counted` were counted and `left` are left.</summary>
        public ExportException Lost(string items, int counted, int left) =>
            new ExportException(Refusal + ": the " + items + " of its " + described + " changed while they were written, from "
                                + counted + " to " + left);

        public ExportException Changed(string items) =>
            new ExportException(Refusal + ": the " + items + " of its " + described + " changed while they were written");
    }

    /// <summary>An array of a length, kept from one polygon to the next while polygons are as long.</summary>
    internal static class Scratch
    {
        public static int[] Of(ref int[] kept, int length) =>
            kept != null && kept.Length == length ? kept : kept = new int[length];
    }

    /// <summary>
    /// The geometry of one node as a save writes it (the write side's ScenePart): its pieces
    /// in order, the points of each numbered after those before it, and its material.
    /// </summary>
    internal sealed class SavedPart
    {
        public string Name;
        /// <summary>The material's name ("" for a material without one); null for a node without a material.</summary>
        public string Material;
        /// <summary>The material itself: a definition is written for each material, not for each name.</summary>
        public Shading.Material MaterialObject;
        public MtlMaterial Definition;

        public readonly List<SavedPiece> Pieces = new List<SavedPiece>();
        // where each piece's points, texture coordinates and normals begin in the part's lists
        private readonly List<int> firstPoints = new List<int>(), firstUVs = new List<int>(), firstNormals = new List<int>();

        public int PointCount { get; private set; }
        public int PolygonCount { get; private set; }
        public int UVCount { get; private set; }
        public int NormalCount { get; private set; }
        public bool HasUVs { get; private set; }
        public bool HasNormals { get; private set; }
        public bool HasColours { get; private set; }
        public bool HasFaceColours { get; private set; }

        public void Add(SavedPiece piece)
        {
            piece.Refusal ??= Refusal;
            Pieces.Add(piece);
            firstPoints.Add(PointCount);
            firstUVs.Add(UVCount);
            firstNormals.Add(NormalCount);
            PointCount = checked(PointCount + piece.Count);
            PolygonCount = checked(PolygonCount + piece.PolygonCount);
            HasUVs |= piece.UVs != null;
            HasNormals |= piece.Normals != null;
            HasColours |= piece.Colours != null;
            HasFaceColours |= piece.FaceColours != null;
            UVCount += piece.UVs?.Count ?? 0;
            NormalCount += piece.Normals?.Count ?? 0;
        }

        public int FirstPoint(int piece) => firstPoints[piece];

        public int FirstUV(int piece) => firstUVs[piece];

        public int FirstNormal(int piece) => firstNormals[piece];

        public bool HasGeometry => PointCount > 0;

        /// <summary>Whether every point of the part is a point cloud's, and it has no polygon.</summary>
        public bool OnlyClouds
        {
            get
            {
                bool clouds = false;
                foreach (SavedPiece piece in Pieces)
                {
                    if (piece.IsCloud) clouds |= piece.Count > 0;
                    else if (piece.Count > 0) return false;
                }
                return clouds;
            }
        }

        /// <summary>All parts as one, named by the first with geometry: their pieces in order.</summary>
        public static SavedPart Merge(List<SavedPart> parts)
        {
            var merged = new SavedPart();
            foreach (SavedPart part in parts)
            {
                if (merged.Name == null && part.HasGeometry) merged.Name = part.Name;
                foreach (SavedPiece piece in part.Pieces) merged.Add(piece);
            }
            return merged;
        }

        /// <summary>What a refusal to save the node's part begins with.</summary>
        public string Refusal => "the node '" + Name + "' cannot be saved";

    }
}
