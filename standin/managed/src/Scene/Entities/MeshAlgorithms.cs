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

        /// <summary>A direction through the matrix's inverse transpose, normalised: how normals move.</summary>
        internal static Vector4 Turn(Matrix4 inverseTranspose, Vector4 n)
        {
            Vector3 origin = inverseTranspose.TransformPoint(new Vector3(0, 0, 0));
            Vector3 d = inverseTranspose.TransformPoint(new Vector3(n.X, n.Y, n.Z)) - origin;
            double length = d.Length;
            if (length > 0) d = d * (1.0 / length);
            return new Vector4(d.X, d.Y, d.Z, n.W);
        }

        /// <summary>Moves the geometry's control points, and turns its normal data, by the matrix.</summary>
        internal static void Apply(Geometry geometry, Matrix4 m)
        {
            for (int i = 0; i < geometry.ControlPoints.Count; i++) geometry.ControlPoints[i] = Place(m, geometry.ControlPoints[i]);
            Matrix4 normals = NormalMatrix(m);
            foreach (VertexElement element in geometry.VertexElements)
            {
                if (!(element is VertexElementNormal || element is VertexElementTangent || element is VertexElementBinormal)) continue;
                IList<Vector4> data = ((VertexElementVector4)element).Data;
                for (int i = 0; i < data.Count; i++) data[i] = Turn(normals, data[i]);
            }
        }

        internal static Matrix4 NormalMatrix(Matrix4 m)
        {
            var linear = new Matrix4(m[0, 0], m[0, 1], m[0, 2], 0, m[1, 0], m[1, 1], m[1, 2], 0, m[2, 0], m[2, 1], m[2, 2], 0, 0, 0, 0, 1);
            return linear.Determinant == 0 ? linear : linear.Inverse().Transpose();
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
}
