using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>Triangles of one polygon, as positions among its corners.</summary>
    internal static class Triangulation
    {
        internal static Vector3 Point(IList<Vector4> points, int index)
        {
            if (index < 0 || index >= points.Count)
                throw new ArgumentOutOfRangeException(nameof(index), "the polygon refers to control point " + index +
                                                      " of " + points.Count);
            Vector4 p = points[index];
            return new Vector3(p.X, p.Y, p.Z);
        }

        internal static Vector3 Centroid(IList<Vector4> points, int[] polygon)
        {
            var sum = new Vector3(0, 0, 0);
            foreach (int index in polygon) sum = sum + Point(points, index);
            return polygon.Length == 0 ? sum : sum * (1.0 / polygon.Length);
        }

        /// <summary>The polygon's normal by Newell's method, scaled by twice its area.</summary>
        internal static Vector3 AreaNormal(IList<Vector4> points, int[] polygon)
        {
            double x = 0, y = 0, z = 0;
            for (int c = 0; c < polygon.Length; c++)
            {
                Vector3 a = Point(points, polygon[c]), b = Point(points, polygon[(c + 1) % polygon.Length]);
                x += (a.Y - b.Y) * (a.Z + b.Z);
                y += (a.Z - b.Z) * (a.X + b.X);
                z += (a.X - b.X) * (a.Y + b.Y);
            }
            return new Vector3(x, y, z);
        }

        /// <summary>The triangles of the polygon as corner positions, three per triangle.</summary>
        internal static List<int[]> Corners(IList<Vector4> points, int[] polygon)
        {
            var flat = new List<int>();
            Corners(points, polygon, flat);
            var triangles = new List<int[]>(flat.Count / 3);
            for (int t = 0; t < flat.Count; t += 3) triangles.Add(new[] { flat[t], flat[t + 1], flat[t + 2] });
            return triangles;
        }

        [ThreadStatic] private static double[] scratchU, scratchV;
        [ThreadStatic] private static List<int> scratchLeft;

        /// <summary>
        /// Appends the polygon's triangles to `flat` as corner positions: a fan from the first
        /// corner when the polygon is convex (or degenerate), else ear clipping in the plane of
        /// its largest projection; a polygon with fewer than three corners gives none.
        /// </summary>
        internal static void Corners(IList<Vector4> points, int[] polygon, List<int> flat)
        {
            int n = polygon.Length;
            if (n < 3) return;
            if (scratchU == null || scratchU.Length < n)
            {
                scratchU = new double[Math.Max(n, 16)];
                scratchV = new double[Math.Max(n, 16)];
            }
            double[] u = scratchU, v = scratchV;
            // Newell's normal, read from the points once
            double nx = 0, ny = 0, nz = 0;
            Vector3 first = Point(points, polygon[0]), a = first;
            for (int c = 0; c < n; c++)
            {
                Vector3 b = c + 1 < n ? Point(points, polygon[c + 1]) : first;
                nx += (a.Y - b.Y) * (a.Z + b.Z);
                ny += (a.Z - b.Z) * (a.X + b.X);
                nz += (a.X - b.X) * (a.Y + b.Y);
                a = b;
            }
            if (n == 3)
            {
                flat.Add(0);
                flat.Add(1);
                flat.Add(2);
                return;
            }
            // project onto the plane of the two axes the normal is least along, keeping the winding
            double ax = Math.Abs(nx), ay = Math.Abs(ny), az = Math.Abs(nz);
            int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
            double sign = (drop == 0 ? nx : drop == 1 ? ny : nz) < 0 ? -1 : 1;
            for (int c = 0; c < n; c++)
            {
                Vector4 p = points[polygon[c]];
                switch (drop)
                {
                    case 0: u[c] = p.Y; v[c] = p.Z * sign; break;
                    case 1: u[c] = p.Z; v[c] = p.X * sign; break;
                    default: u[c] = p.X; v[c] = p.Y * sign; break;
                }
            }
            double Turn(int i, int j, int k) => (u[j] - u[i]) * (v[k] - v[i]) - (v[j] - v[i]) * (u[k] - u[i]);
            bool convex = true;
            for (int c = 0; c < n && convex; c++) convex = Turn(c, (c + 1) % n, (c + 2) % n) >= 0;
            if (convex || (nx == 0 && ny == 0 && nz == 0))
            {
                for (int c = 1; c + 1 < n; c++)
                {
                    flat.Add(0);
                    flat.Add(c);
                    flat.Add(c + 1);
                }
                return;
            }
            List<int> left = scratchLeft ??= new List<int>();
            left.Clear();
            for (int c = 0; c < n; c++) left.Add(c);
            while (left.Count > 3)
            {
                int m = left.Count, ear = -1;
                for (int i = 0; i < m && ear < 0; i++)
                {
                    int pa = left[(i + m - 1) % m], pb = left[i], pc = left[(i + 1) % m];
                    if (Turn(pa, pb, pc) <= 0) continue;  // a reflex or flat corner is no ear
                    bool empty = true;
                    foreach (int other in left)
                    {
                        if (other == pa || other == pb || other == pc) continue;
                        if (Turn(pa, pb, other) >= 0 && Turn(pb, pc, other) >= 0 && Turn(pc, pa, other) >= 0)
                        {
                            empty = false;
                            break;
                        }
                    }
                    if (empty) ear = i;
                }
                if (ear < 0) ear = 0;  // not simple: cut the first corner
                flat.Add(left[(ear + m - 1) % m]);
                flat.Add(left[ear]);
                flat.Add(left[(ear + 1) % m]);
                left.RemoveAt(ear);
            }
            flat.Add(left[0]);
            flat.Add(left[1]);
            flat.Add(left[2]);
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
        /// so that a closed mesh wound outward stays wound outward.
        /// </summary>
        internal static void Apply(Geometry geometry, Matrix4 m)
        {
            for (int i = 0; i < geometry.ControlPoints.Count; i++) geometry.ControlPoints[i] = Place(m, geometry.ControlPoints[i]);
            var turn = new FaceTurn(m);
            foreach (VertexElement element in geometry.VertexElements)
            {
                bool normal = element is VertexElementNormal;
                if (!(normal || element is VertexElementTangent || element is VertexElementBinormal)) continue;
                IList<Vector4> data = ((VertexElementVector4)element).Data;
                for (int i = 0; i < data.Count; i++)
                {
                    Vector4 n = data[i];
                    var given = new Vector3(n.X, n.Y, n.Z);
                    Vector3 turned = normal ? turn.Normal(given) : turn.Direction(given);
                    data[i] = new Vector4(turned.X, turned.Y, turned.Z, n.W);
                }
            }
            if (turn.Mirrors && geometry is Mesh mesh) Rewind(mesh, turn);
        }

        /// <summary>
        /// Reverses each polygon's corners in place, the first staying first, and with them the
        /// items of every element mapped by polygon vertex: the payload of a direct element, the
        /// index list of an indexed one. Elements mapped by control point, polygon, edge or all
        /// alike, and the edges (pairs of control points), need no change. A polygon an element
        /// has no item for at some of its corners keeps that element's items as they are: a
        /// part of it reversed would give its corners items of other corners.
        /// </summary>
        private static void Rewind(Mesh mesh, FaceTurn turn)
        {
            foreach (VertexElement element in mesh.VertexElements)
            {
                if (element.MappingMode != MappingMode.PolygonVertex) continue;
                bool direct = element.ReferenceMode == ReferenceMode.Direct && element.PayloadCount >= 0;
                int count = direct ? element.PayloadCount : element.Indices.Count;
                int first = 0;
                foreach (int[] polygon in mesh.Polygons)
                {
                    if (first + polygon.Length > count) break;
                    for (int a = first + 1, b = first + polygon.Length - 1; a < b; a++, b--)
                    {
                        if (direct) element.SwapPayload(a, b);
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
            foreach (Vector4 p in mesh.ControlPoints) copy.ControlPoints.Add(p);
            foreach (int[] polygon in mesh.Polygons) copy.Polygons.Add((int[])polygon.Clone());
            foreach (int e in mesh.Edges) copy.Edges.Add(e);
            foreach (VertexElement element in mesh.VertexElements) copy.VertexElements.Add(element.Pick(null));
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
        /// payloads are joined and the index lists shifted by the payload before them.
        /// </summary>
        internal static Mesh Merge(IList<Mesh> parts)
        {
            var result = new Mesh(parts.Count == 1 ? parts[0].Name : null);
            foreach (Mesh mesh in parts)
            {
                int offset = result.ControlPoints.Count;
                foreach (Vector4 p in mesh.ControlPoints) result.ControlPoints.Add(p);
                foreach (int[] polygon in mesh.Polygons)
                {
                    var moved = new int[polygon.Length];
                    for (int c = 0; c < polygon.Length; c++) moved[c] = polygon[c] + offset;
                    result.Polygons.Add(moved);
                }
                foreach (int e in mesh.Edges) result.Edges.Add(e + offset);
            }
            if (parts.Count == 0) return result;
            foreach (VertexElement model in parts[0].VertexElements)
            {
                VertexElement joined = model.Pick(new int[0]);
                joined.Indices.Clear();
                joined.ClearPayload();
                bool everywhere = true;
                foreach (Mesh mesh in parts)
                {
                    VertexElement same = mesh.VertexElements.Count == 0 ? null : Find(mesh, model);
                    if (same == null)
                    {
                        everywhere = false;
                        break;
                    }
                    int shift = Math.Max(0, joined.PayloadCount);
                    joined.AppendAllPayload(same);
                    foreach (int i in same.Indices) joined.Indices.Add(i + shift);
                }
                if (everywhere) result.VertexElements.Add(joined);
            }
            return result;
        }

        private static VertexElement Find(Mesh mesh, VertexElement model)
        {
            foreach (VertexElement candidate in mesh.VertexElements)
            {
                if (candidate.GetType() == model.GetType() && candidate.Name == model.Name &&
                    candidate.MappingMode == model.MappingMode && candidate.ReferenceMode == model.ReferenceMode)
                    return candidate;
            }
            return null;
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
    ///   are reversed, the first staying first (so a polygon cut into a fan from its first corner
    ///   gives the mirror images of the same triangles), the corners' texture coordinates and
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
        }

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
