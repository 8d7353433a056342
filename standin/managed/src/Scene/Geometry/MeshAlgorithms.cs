using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Formats;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// A list's items replaced whole in a constant time: the list stays the one its holders see
    /// (a Python wrapper of a mesh's control points reads the new items), and enumerators taken
    /// before fail as after any change.
    /// </summary>
    internal static class ListItems<T>
    {
        [System.Runtime.CompilerServices.UnsafeAccessor(System.Runtime.CompilerServices.UnsafeAccessorKind.Field, Name = "_items")]
        private static extern ref T[] Items(List<T> list);

        [System.Runtime.CompilerServices.UnsafeAccessor(System.Runtime.CompilerServices.UnsafeAccessorKind.Field, Name = "_version")]
        private static extern ref int Version(List<T> list);

        /// <summary>The changes the list has taken since it was made (its version): a swap is one, a copy one an item.</summary>
        internal static int Changes(List<T> list) => Version(list);

        /// <summary>Makes `items`, as many as the list holds, the list's own (the array is the list's afterwards).</summary>
        internal static void Swap(List<T> list, T[] items)
        {
            if (items.Length != list.Count) throw new ArgumentException("the items are not as many as the list holds", nameof(items));
            Items(list) = items;
            Version(list)++;
        }
    }

    /// <summary>Meshes brought into one, each carried through its own matrix.</summary>
    internal static class Merging
    {
        internal static Vector4 Place(Matrix4 m, Vector4 p)
        {
            Vector3 q = m.TransformPoint(new Vector3(p.X, p.Y, p.Z));
            return new Vector4(q.X, q.Y, q.Z, p.W);
        }

        /// <summary>
        /// Moves the geometry's control points by the matrix, turns its normals as FaceTurn
        /// turns normals and its tangents and binormals, which lie in the surface, as FaceTurn
        /// turns directions (their w kept). A mesh under a mirroring matrix is rewound (Rewind),
        /// so that a closed mesh wound outward stays wound outward. `saved` turns the normals
        /// as a save writes them (CornerAttributes.Turned: a unit normal whose direction the
        /// matrix keeps stays as it is), so that a merge saved is the scene saved. In place, for a
        /// geometry of the caller's own (the copy a merge made), which a signal that ends the call
        /// may leave half moved; Moved moves one that others see.
        /// </summary>
        internal static void Apply(Geometry geometry, Matrix4 m, bool saved = false) => Moved(geometry, m, saved, true).Commit();

        /// <summary>
        /// What Apply makes of the geometry, computed with the checks for signals of a long loop
        /// (PendingSignals.Work) and changing nothing of it until Commit, unless `inPlace`: a move
        /// that a signal ends leaves the geometry as it was. Commit only stores what was computed
        /// (and rewinds a mirrored mesh), with no check, so it cannot stop halfway; it puts the new
        /// arrays in place of the lists' old ones (ListItems.Swap), in a time that does not grow
        /// with the mesh, so that a signal that comes after the call's last check, and is heard
        /// once the call returned, comes while nothing is left to do.
        /// </summary>
        internal static Move Moved(Geometry geometry, Matrix4 m, bool saved = false, bool inPlace = false)
        {
            var move = new Move(geometry, new FaceTurn(m));
            IList<Vector4> points = geometry.ControlPoints;
            move.Points = inPlace ? points : new Vector4[points.Count];
            for (int i = 0; i < move.Points.Count; i++)
            {
                move.Points[i] = Place(m, points[i]);
                PendingSignals.Work();
            }
            foreach (VertexElement element in geometry.VertexElements)
            {
                bool normal = element is VertexElementNormal;
                if (!(normal || element is VertexElementTangent || element is VertexElementBinormal)) continue;
                IList<Vector4> data = ((VertexElementVector4)element).Data;
                IList<Vector4> turned = inPlace ? data : new Vector4[data.Count];
                for (int i = 0; i < turned.Count; i++)
                {
                    Vector4 n = data[i];
                    var given = new Vector3(n.X, n.Y, n.Z);
                    Vector3 t = !normal ? move.Turn.Direction(given) : saved ? CornerAttributes.Turned(given, move.Turn) : move.Turn.Normal(given);
                    turned[i] = new Vector4(t.X, t.Y, t.Z, n.W);
                    PendingSignals.Work();
                }
                move.Vectors.Add((data, turned));
            }
            return move;
        }

        /// <summary>
        /// Stores the moves once the call's last check has passed, in a time that does not grow
        /// with the meshes: a mirrored mesh is rewound in place before that check (its polygons'
        /// arrays are the ones their holders read), and wound back when the check ends the call,
        /// so that after the check only the arrays are swapped in.
        /// </summary>
        internal static void Store(List<Move> moves)
        {
            foreach (Move move in moves) move.Rewind();
            try
            {
                PendingSignals.CheckLast();
            }
            catch
            {
                foreach (Move move in moves) move.Rewind();
                throw;
            }
            foreach (Move move in moves) move.Commit();
        }

        /// <summary>A geometry's new points and turned vectors (Moved), not yet stored.</summary>
        internal sealed class Move
        {
            internal readonly Geometry Geometry;
            internal readonly FaceTurn Turn;
            internal IList<Vector4> Points;
            internal readonly List<(IList<Vector4> Data, IList<Vector4> Items)> Vectors = new List<(IList<Vector4>, IList<Vector4>)>();

            internal Move(Geometry geometry, FaceTurn turn)
            {
                Geometry = geometry;
                Turn = turn;
            }

            /// <summary>The mesh's polygons and corner items are rewound already (Commit's own rewind is done).</summary>
            private bool _rewound;

            /// <summary>Rewinds a mirrored mesh in place, or winds it back when it is rewound (Rewind is its own inverse).</summary>
            internal void Rewind()
            {
                if (!Turn.Mirrors || !(Geometry is Mesh mesh)) return;
                Merging.Rewind(mesh, Turn, Vectors);
                _rewound = !_rewound;
            }

            internal void Commit()
            {
                Store(Geometry.ControlPoints, Points);
                foreach ((IList<Vector4> data, IList<Vector4> items) in Vectors) Store(data, items);
                if (!_rewound && Turn.Mirrors && Geometry is Mesh mesh) Merging.Rewind(mesh, Turn);
                _rewound = false;
            }

            private static void Store(IList<Vector4> target, IList<Vector4> made)
            {
                if (ReferenceEquals(target, made)) return;
                if (target is List<Vector4> list && made is Vector4[] array && array.Length == list.Count)
                {
                    ListItems<Vector4>.Swap(list, array);
                    return;
                }
                for (int i = 0; i < made.Count; i++) target[i] = made[i];
            }
        }

        /// <summary>
        /// Reverses each polygon's corners in place, the first staying first, and with them the
        /// items of every element mapped by polygon vertex: the payload of a direct element, the
        /// index list of an indexed one. Elements mapped by control point, polygon, edge or all
        /// alike, and the edges (pairs of control points), need no change. A polygon an element
        /// has no item for at some of its corners keeps that element's items as they are: a
        /// part of it reversed would give its corners items of other corners. The payload of a
        /// direct element that `made` gives a new array of (a move not yet stored) is reversed in
        /// that array, which is to take the payload's place.
        /// </summary>
        private static void Rewind(Mesh mesh, FaceTurn turn, List<(IList<Vector4> Data, IList<Vector4> Items)> made = null)
        {
            foreach (VertexElement element in mesh.VertexElements)
            {
                if (element.MappingMode != MappingMode.PolygonVertex) continue;
                bool direct = element.ReferenceMode == ReferenceMode.Direct && element.PayloadCount >= 0;
                int count = direct ? element.PayloadCount : element.Indices.Count;
                IList<Vector4> payload = null;
                if (direct && made != null && element is VertexElementVector4 vectors)
                {
                    foreach ((IList<Vector4> data, IList<Vector4> items) in made)
                    {
                        if (ReferenceEquals(data, vectors.Data) && !ReferenceEquals(items, data)) payload = items;
                    }
                }
                int first = 0;
                foreach (int[] polygon in mesh.Polygons)
                {
                    if (first + polygon.Length > count) break;
                    for (int a = first + 1, b = first + polygon.Length - 1; a < b; a++, b--)
                    {
                        if (payload != null) (payload[a], payload[b]) = (payload[b], payload[a]);
                        else if (direct) element.SwapPayload(a, b);
                        else (element.Indices[a], element.Indices[b]) = (element.Indices[b], element.Indices[a]);
                    }
                    first += polygon.Length;
                }
            }
            foreach (int[] polygon in mesh.Polygons) turn.Wind(polygon);
        }

        /// <summary>A copy of the mesh with its own control points, polygons, edges and elements.</summary>
        internal static Mesh Copy(Mesh mesh)
        {
            var copy = new Mesh(mesh.Name);
            foreach (Vector4 p in mesh.ControlPoints)
            {
                copy.ControlPoints.Add(p);
                PendingSignals.Work();
            }
            foreach (int[] polygon in mesh.Polygons)
            {
                copy.Polygons.Add((int[])polygon.Clone());
                PendingSignals.Work(polygon.Length);
            }
            foreach (int e in mesh.Edges) copy.Edges.Add(e);
            foreach (VertexElement element in mesh.VertexElements) copy.VertexElements.Add(element.Pick(null));
            return copy;
        }

        /// <summary>A mesh of no polygons with a copy of the geometry's points and elements.</summary>
        internal static Mesh PointsOf(Geometry geometry)
        {
            var copy = new Mesh(geometry.Name);
            foreach (Vector4 p in geometry.ControlPoints)
            {
                copy.ControlPoints.Add(p);
                PendingSignals.Work();
            }
            foreach (VertexElement element in geometry.VertexElements) copy.VertexElements.Add(element.Pick(null));
            return copy;
        }

        /// <summary>A copy of the mesh carried through the matrix.</summary>
        internal static Mesh Placed(Mesh mesh, Matrix4 m)
        {
            Mesh copy = Copy(mesh);
            Apply(copy, m);
            return copy;
        }

        /// <summary>
        /// One mesh with every part's control points and polygons, in order. An element is kept
        /// when every part has one of the same class, name, mapping and reference mode: the
        /// payloads are joined and the index lists shifted by the payload before them. The
        /// texture coordinates and the normals a save writes of a mesh (CornerItems) are kept
        /// too where only some parts have them, or have them mapped otherwise: as one item per
        /// polygon corner, the corners of a part without them (or with an element that gives
        /// some corner none, which a save does not write) holding zeros, as in a PLY saved of
        /// the parts.
        /// </summary>
        internal static Mesh Merge(IList<Mesh> parts)
        {
            var result = new Mesh(parts.Count == 1 ? parts[0].Name : null);
            foreach (Mesh mesh in parts)
            {
                int offset = result.ControlPoints.Count;
                foreach (Vector4 p in mesh.ControlPoints)
                {
                    result.ControlPoints.Add(p);
                    PendingSignals.Work();
                }
                foreach (int[] polygon in mesh.Polygons)
                {
                    var moved = new int[polygon.Length];
                    for (int c = 0; c < polygon.Length; c++) moved[c] = polygon[c] + offset;
                    result.Polygons.Add(moved);
                    PendingSignals.Work(polygon.Length);
                }
                foreach (int e in mesh.Edges)
                {
                    result.Edges.Add(e + offset);
                    PendingSignals.Work();
                }
            }
            if (parts.Count == 0) return result;
            var cornered = new HashSet<VertexElement>(ReferenceEqualityComparer.Instance);
            VertexElement uvs = ByCorner(parts, CornerItems.UVElement, new Vector4(0, 0, 0, 1), cornered);
            VertexElement normals = ByCorner(parts, CornerItems.NormalElement, new Vector4(0, 0, 0, 0), cornered);
            foreach (VertexElement model in parts[0].VertexElements)
            {
                if (cornered.Contains(model)) continue;
                VertexElement joined = model.Pick(new int[0]);
                joined.Indices.Clear();
                joined.ClearPayload();
                bool everywhere = true;
                foreach (Mesh mesh in parts)
                {
                    VertexElement same = mesh.VertexElements.Count == 0 ? null : Find(mesh, model, cornered);
                    if (same == null)
                    {
                        everywhere = false;
                        break;
                    }
                    int shift = Math.Max(0, joined.PayloadCount);
                    joined.AppendAllPayload(same);
                    PendingSignals.Work(Math.Max(0, same.PayloadCount));
                    foreach (int i in same.Indices)
                    {
                        joined.Indices.Add(i + shift);
                        PendingSignals.Work();
                    }
                }
                if (everywhere) result.VertexElements.Add(joined);
            }
            if (uvs != null) result.VertexElements.Add(uvs);
            if (normals != null) result.VertexElements.Add(normals);
            return result;
        }

        private static VertexElement Find(Mesh mesh, VertexElement model, HashSet<VertexElement> cornered)
        {
            foreach (VertexElement candidate in mesh.VertexElements)
            {
                if (Alike(candidate, model) && !cornered.Contains(candidate)) return candidate;
            }
            return null;
        }

        private static bool Alike(VertexElement a, VertexElement b) =>
            a.GetType() == b.GetType() && a.Name == b.Name && a.MappingMode == b.MappingMode && a.ReferenceMode == b.ReferenceMode;

        /// <summary>
        /// The element `saved` chooses of each part (what a save writes) joined as one item per
        /// polygon corner, `none` at the corners of a part that gives them no item; null when no
        /// part has one, or every part has one alike, which is joined as it is. The elements
        /// taken are added to `cornered`, so that they are not joined again.
        /// </summary>
        private static VertexElement ByCorner(IList<Mesh> parts, Func<Geometry, VertexElementVector4> saved, Vector4 none,
            HashSet<VertexElement> cornered)
        {
            var chosen = new VertexElementVector4[parts.Count];
            VertexElementVector4 model = null;
            bool alike = true;
            for (int i = 0; i < parts.Count; i++)
            {
                chosen[i] = saved(parts[i]);
                model ??= chosen[i];
                alike &= chosen[i] != null && (model == null || Alike(chosen[i], model));
            }
            if (model == null || alike) return null;
            var joined = (VertexElementVector4)model.Pick(new int[0]);
            joined.Indices.Clear();
            joined.ClearPayload();
            joined.MappingMode = MappingMode.PolygonVertex;
            joined.ReferenceMode = ReferenceMode.Direct;
            for (int i = 0; i < parts.Count; i++)
            {
                if (chosen[i] != null) cornered.Add(chosen[i]);
                int start = joined.Data.Count;
                if (chosen[i] != null && AppendCorners(parts[i], chosen[i], joined.Data)) continue;
                // a part without items: whatever was taken of it is replaced by `none` a corner
                while (joined.Data.Count > start) joined.Data.RemoveAt(joined.Data.Count - 1);
                foreach (int[] polygon in parts[i].Polygons)
                {
                    for (int k = 0; k < polygon.Length; k++) joined.Data.Add(none);
                    PendingSignals.Work(polygon.Length);
                }
            }
            return joined;
        }

        /// <summary>The element's item of each corner of the mesh, in order; false when some corner has none.</summary>
        private static bool AppendCorners(Mesh mesh, VertexElementVector4 element, IList<Vector4> target)
        {
            int corner = 0;
            for (int p = 0; p < mesh.Polygons.Count; p++)
            {
                int[] polygon = mesh.Polygons[p];
                for (int k = 0; k < polygon.Length; k++, corner++)
                {
                    int item;
                    switch (element.MappingMode)
                    {
                        case MappingMode.ControlPoint: item = polygon[k]; break;
                        case MappingMode.PolygonVertex: item = corner; break;
                        case MappingMode.Polygon: item = p; break;
                        case MappingMode.AllSame: item = 0; break;
                        default: return false;
                    }
                    int at = element.PayloadIndex(item);
                    if (at < 0 || at >= element.Data.Count) return false;
                    target.Add(element.Data[at]);
                    PendingSignals.Work();
                }
            }
            return true;
        }
    }

    /// <summary>
    /// How a world matrix (row vectors, as points are turned) carries a mesh's faces.
    /// - Normals are turned by the cofactor matrix of its linear part: the rows r1 x r2, r2 x r0
    ///   and r0 x r1 of its rows r0, r1, r2. The cofactor matrix carries the cross product of two
    ///   edges onto the cross product of their images, so it needs no inverse and is defined for
    ///   a singular matrix as well; for one that has an inverse it is the transpose of the
    ///   inverse times the determinant.
    /// - A matrix whose determinant r0 . (r1 x r2) is negative mirrors: each polygon's corners
    ///   are reversed, the first staying first (so a convex polygon cut into a fan from its first
    ///   corner gives the mirror images of the same triangles), the corners' texture coordinates and
    ///   normals with them (or every element mapped by polygon vertex, as Merging rewinds a
    ///   mesh). A face seen counterclockwise from the side it faces stays so, and a closed mesh
    ///   wound outward stays wound outward, saved or carried. The cofactor matrix follows the
    ///   winding as the matrix leaves it, so under a mirror the turned normals are negated with
    ///   the reversal: each stays on the side its face's winding gives (for a matrix with an
    ///   inverse, the direction of the inverse transpose). A singular matrix (a zero scale)
    ///   keeps the winding.
    /// - Directions that lie in a surface (tangents, binormals) move with the matrix itself, as
    ///   edges do: t0 r0 + t1 r1 + t2 r2, with no sign for a mirror.
    /// - Normals and directions are normalised; one that the matrix flattens to nothing (the
    ///   normal of a face squeezed into a line) or to no finite length is kept as given.
    /// The rows are first divided by their largest element, which changes neither the turned
    /// directions nor the determinant's sign, so that a tiny or a huge scale does not leave the
    /// range of a double on the way.
    /// </summary>
    internal readonly struct FaceTurn
    {
        private readonly Vector3 _r0, _r1, _r2, _c0, _c1, _c2;

        /// <summary>Whether the matrix mirrors (a negative determinant).</summary>
        public readonly bool Mirrors;

        public FaceTurn(Matrix4 world)
        {
            double largest = 0;
            for (int i = 0; i < 3; i++)
            {
                for (int j = 0; j < 3; j++) largest = Math.Max(largest, Math.Abs(world[i, j]));
            }
            double scale = largest > 0 && double.IsFinite(largest) ? 1.0 / largest : 1.0;
            var r0 = new Vector3(world[0, 0] * scale, world[0, 1] * scale, world[0, 2] * scale);
            var r1 = new Vector3(world[1, 0] * scale, world[1, 1] * scale, world[1, 2] * scale);
            var r2 = new Vector3(world[2, 0] * scale, world[2, 1] * scale, world[2, 2] * scale);
            (_r0, _r1, _r2) = (r0, r1, r2);
            _c0 = r1.Cross(r2);
            _c1 = r2.Cross(r0);
            _c2 = r0.Cross(r1);
            Mirrors = r0.Dot(_c0) < 0;
            KeepsNormals = !Mirrors && _c0.X == 1.0 && _c0.Y == 0.0 && _c0.Z == 0.0 && _c1.X == 0.0 && _c1.Y == 1.0 && _c1.Z == 0.0
                           && _c2.X == 0.0 && _c2.Y == 0.0 && _c2.Z == 1.0;
        }

        /// <summary>
        /// Whether the normals' rows are the identity's and the matrix does not mirror (one that
        /// moves, or scales evenly by a power of two, or not at all): Normal then gives a
        /// normal's own components (but for a zero's sign) divided by its length.
        /// </summary>
        public readonly bool KeepsNormals;

        /// <summary>The normal turned, on the side its face's winding gives it.</summary>
        public Vector3 Normal(Vector3 n)
        {
            double sign = Mirrors ? -1.0 : 1.0;
            return Unit((_c0 * n.X + _c1 * n.Y + _c2 * n.Z) * sign, n);
        }

        /// <summary>A direction along the surface (a tangent, a binormal) turned as the surface is.</summary>
        public Vector3 Direction(Vector3 t) => Unit(_r0 * t.X + _r1 * t.Y + _r2 * t.Z, t);

        private static Vector3 Unit(Vector3 turned, Vector3 given)
        {
            double length = turned.Length;
            return length > 0 && double.IsFinite(length) ? turned * (1.0 / length) : given;
        }

        /// <summary>Reverses the corners in place, the first staying first, when the matrix mirrors.</summary>
        public void Wind(int[] corners)
        {
            if (Mirrors && corners != null && corners.Length > 2) Array.Reverse(corners, 1, corners.Length - 1);
        }
    }
}
