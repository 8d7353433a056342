using System;
using System.Buffers;
using System.Collections.Generic;
using BigInteger = System.Numerics.BigInteger;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// Triangles of one polygon, as positions among its corners: the one cut of the library, for
    /// triangulating meshes, saving STL, the rasteriser and the entity renderers' index buffers.
    /// </summary>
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

        /// <summary>The polygon's normal by Newell's method, scaled by twice its area (taken from its first corner).</summary>
        internal static Vector3 AreaNormal(IList<Vector4> points, int[] polygon)
        {
            double x = 0, y = 0, z = 0;
            Vector3 o = polygon.Length > 0 ? Point(points, polygon[0]) : Vector3.Zero;
            for (int c = 0; c < polygon.Length; c++)
            {
                Vector3 a = Point(points, polygon[c]) - o, b = Point(points, polygon[(c + 1) % polygon.Length]) - o;
                x += (a.Y - b.Y) * (a.Z + b.Z);
                y += (a.Z - b.Z) * (a.X + b.X);
                z += (a.X - b.X) * (a.Y + b.Y);
            }
            return new Vector3(x, y, z);
        }

        /// <summary>The triangles of the polygon as corner positions, three per triangle.</summary>
        internal static List<int[]> CornerTriangles(IList<Vector4> points, int[] polygon)
        {
            var flat = new List<int>();
            AppendCornerTriangles(points, polygon, flat);
            var triangles = new List<int[]>(flat.Count / 3);
            for (int t = 0; t < flat.Count; t += 3) triangles.Add(new[] { flat[t], flat[t + 1], flat[t + 2] });
            return triangles;
        }

        /// <summary>Appends the polygon's triangles to `flat` as corner positions (Corners.Cut).</summary>
        internal static void AppendCornerTriangles(IList<Vector4> points, int[] polygon, List<int> flat) =>
            Cut(polygon, c => Point(points, polygon[c]), flat);

        /// <summary>
        /// Appends the triangles of a mesh's polygon p given by its corners where the mesh holds
        /// them (PolygonList.Corners) to `flat`: `list` is the mesh's list of arrays, null where
        /// its polygons are held as corners, which are then cut from a copy in `around` so that
        /// the polygon stays without an array.
        /// </summary>
        internal static void AppendCornerTriangles(IList<Vector4> points, ReadOnlySpan<int> polygon, List<int[]> list, int p,
                                                   ref int[] around, List<int> flat)
        {
            if (polygon.Length == 3)
            {
                // a triangle is its own cut, its corners checked as the cut checks them
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                for (int c = 0; c < 3; c++) Point(points, polygon[c]);
                flat.Add(0);
                flat.Add(1);
                flat.Add(2);
                return;
            }
            int[] whole = list?[p];
            if (list == null)
            {
                if (around == null || around.Length != polygon.Length) around = new int[polygon.Length];
                polygon.CopyTo(around);
                whole = around;
            }
            AppendCornerTriangles(points, whole, flat);
        }

        /// <summary>Appends the polygon's triangles to `flat` as corner positions (Corners.Cut).</summary>
        internal static void AppendCornerTriangles(IList<Vector3> points, int[] polygon, List<int> flat) =>
            Cut(polygon, c => points[polygon[c]], flat);

        // a polygon is a unit of a cut's work between two checks for signals, and so is each of a large one's places (MonotoneSweep)
        private static void Cut(int[] polygon, Func<int, Vector3> corner, List<int> flat)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            if (polygon.Length < 3) return;
            Corners corners = Corners.Take(polygon.Length);
            try
            {
                for (int c = 0; c < polygon.Length; c++)
                {
                    Vector3 p = corner(c);
                    corners.X[c] = p.X;
                    corners.Y[c] = p.Y;
                    corners.Z[c] = p.Z;
                }
                corners.Cut(polygon.Length, flat);
            }
            finally
            {
                Corners.Give(corners);
            }
        }

        /// <summary>
        /// The mesh's triangles as control-point indices, three a triangle, polygon by polygon
        /// (a missing polygon gives none): what is drawn of the mesh.
        /// </summary>
        internal static List<int> PointTriangles(Mesh mesh)
        {
            var triangles = new List<int>();
            var flat = new List<int>();
            int count = mesh.ControlPoints.Count;
            foreach (int[] polygon in mesh.Polygons)
            {
                if (polygon == null) continue;
                foreach (int index in polygon)
                {
                    if ((uint)index >= (uint)count)
                        throw new InvalidOperationException("the mesh '" + mesh.Name + "' names a control point it does not have");
                }
                flat.Clear();
                AppendCornerTriangles(mesh.ControlPoints, polygon, flat);
                foreach (int corner in flat) triangles.Add(polygon[corner]);
            }
            return triangles;
        }

        /// <summary>A polygon's corners being cut: their positions, their projection, and the corners kept for the cut.</summary>
        private sealed class Corners
        {
            // a thread keeps the arrays of its last polygon for the next, unless that was a large
            // one; arrays in use are not kept, so that reading a corner may cut another polygon. A
            // large polygon's arrays are the shared pool's, given back when it is done: made anew
            // for each, they cost more than the cut, and the pool lets their memory go when the
            // process needs it
            private const int Kept = 1 << 16;
            [ThreadStatic] private static Corners kept;

            public readonly double[] X, Y, Z, U, V;
            private readonly int[] _kept, _next;
            private readonly bool _pooled;

            private Corners(int size)
            {
                _pooled = size > Kept;
                X = Make<double>(size);
                Y = Make<double>(size);
                Z = Make<double>(size);
                U = Make<double>(size);
                V = Make<double>(size);
                _kept = Make<int>(size);
                _next = Make<int>(size);
            }

            private T[] Make<T>(int size) => _pooled ? ArrayPool<T>.Shared.Rent(size) : new T[size];

            public static Corners Take(int n)
            {
                Corners corners = kept;
                if (corners == null || corners.X.Length < n) return new Corners(Math.Max(n, 16));
                kept = null;
                return corners;
            }

            public static void Give(Corners corners)
            {
                if (corners._pooled)
                {
                    foreach (double[] a in new[] { corners.X, corners.Y, corners.Z, corners.U, corners.V }) ArrayPool<double>.Shared.Return(a);
                    ArrayPool<int>.Shared.Return(corners._kept);
                    ArrayPool<int>.Shared.Return(corners._next);
                }
                else if (kept == null || kept.X.Length < corners.X.Length)
                {
                    kept = corners;
                }
            }

            // the largest coordinate magnitude of the corners kept (Skew)
            private double _reach;

            private double Turn(int i, int j, int k) => Orientation.Turn(U[i], V[i], U[j], V[j], U[k], V[k]);

            /// <summary>
            /// Appends the triangles of the n corners as corner positions, each wound as the
            /// polygon is. A polygon without a plane (no area, or none finite) is a fan from its
            /// first corner, and so is a triangle. Any other has a corner that repeats the one
            /// before it in place, in space (or the last that repeats the first), left out. A skew
            /// one (a corner off its plane by more than the tolerance of a touch) is cut in the
            /// plane across its normal (Newell's), where every triangle of a cut faces the
            /// normal's way; a planar one, and a skew one that plane does not take (two corners on
            /// one point, the sweep refuses it there, or a triangle there has no area in the
            /// polygon's plane or faces away, by the exact sign: Facing), in the plane of its largest projection;
            /// where two neighbours fall on one point there, in the plane of the next largest
            /// projection that keeps them apart, and where none does, a quad is a fan from its first
            /// corner and a larger one is cut without the corners that fall on one point (CutFolded). In the plane: one that turns left at every corner is a fan from its first
            /// corner; any other is cut by the sweep (MonotoneSweep), which uses every corner, so
            /// that no triangle has an edge running through a corner, and takes holes joined in by
            /// a bridge walked both ways as holes; the slivers of either turned out (Slivers). A
            /// polygon that crosses or runs over itself has no such cut between its corners: it is
            /// a fan from its first corner, whose triangles, counted by the way they face, cover
            /// each point as often as the polygon winds round it, every edge of the polygon the
            /// edge of one of them.
            /// </summary>
            public void Cut(int n, List<int> flat)
            {
                // taken from the first corner, so that the plane of a polygon far from the origin
                // is not lost to the rounding of its corners' sums
                double nx = 0, ny = 0, nz = 0, x0 = X[0], y0 = Y[0], z0 = Z[0];
                for (int a = n - 1, b = 0; b < n; a = b++)
                {
                    nx += (Y[a] - Y[b]) * (Z[a] - z0 + (Z[b] - z0));
                    ny += (Z[a] - Z[b]) * (X[a] - x0 + (X[b] - x0));
                    nz += (X[a] - X[b]) * (Y[a] - y0 + (Y[b] - y0));
                }
                double ax = Math.Abs(nx), ay = Math.Abs(ny), az = Math.Abs(nz);
                if (n == 3 || !(ax + ay + az > 0) || double.IsInfinity(ax + ay + az))
                {
                    for (int c = 1; c + 1 < n; c++) Add(flat, 0, c, c + 1);
                    return;
                }
                // a corner given again in place adds nothing; one that meets its neighbour only in
                // a projection (a skew side quad with two corners on a twist's axis) is a corner
                int m = 0;
                for (int c = 0; c < n; c++)
                {
                    if (m > 0 && SamePlace(c, _kept[m - 1])) continue;
                    _kept[m++] = c;
                }
                while (m > 1 && SamePlace(_kept[m - 1], _kept[0])) m--;
                if (m < 3) return;
                // a skew polygon is cut in the plane across its normal, where every triangle of a
                // cut faces the normal's way and none overlaps another; a planar one in the plane of
                // its largest projection, exactly
                (_nx, _ny, _nz) = (nx, ny, nz);
                _exactNormal = null;
                if (Skew(m, nx, ny, nz) && Across(nx, ny, nz, m) && CutProjected(m, flat, true)) return;
                // the axes by how little of the normal lies across them: a planar polygon's corners
                // are apart in any projection the normal is not across, a skew one's in some
                int first = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
                int second = first == 0 ? (ay >= az ? 1 : 2) : first == 1 ? (ax >= az ? 0 : 2) : (ax >= ay ? 0 : 1);
                for (int pass = 0; pass < 3; pass++)
                {
                    int drop = pass == 0 ? first : pass == 1 ? second : 3 - first - second;
                    double along = drop == 0 ? nx : drop == 1 ? ny : nz;
                    if (along == 0) break;
                    if (Projected(drop, along < 0 ? -1 : 1, m))
                    {
                        CutProjected(m, flat, false);
                        return;
                    }
                }
                // every projection folds two neighbouring corners onto one point
                if (m > 4 && ax + ay + az > 0 && CutFolded(first, (first == 0 ? nx : first == 1 ? ny : nz) < 0 ? -1 : 1, m, flat)) return;
                for (int c = 1; c + 1 < m; c++) Add(flat, _kept[0], _kept[c], _kept[c + 1]);
            }

            /// <summary>
            /// Appends the cut of the m corners kept in the plane of the axes other than `drop`,
            /// where some neighbours fall on one point (a side standing straight up from it): of
            /// each run of corners at one point there one is kept and the rest cut, and the run
            /// is then a fan standing up from the plane along the side it leaves by (the first
            /// kept, the fan from the corner after the run) or along the side it comes by (the
            /// last kept, the fan from the corner before): the first where every triangle faces
            /// the polygon's normal exactly (Facing), else the second where they do, else the
            /// first. False, appending nothing, where less than three points are left.
            /// </summary>
            private bool CutFolded(int drop, double sign, int m, List<int> flat)
            {
                Projected(drop, sign, m);
                var corners = new int[m];
                var u = new double[m];
                var v = new double[m];
                Array.Copy(_kept, corners, m);
                Array.Copy(U, u, m);
                Array.Copy(V, v, m);
                bool Same(int a, int b) => u[a] == u[b] && v[a] == v[b];
                int start = 0;
                while (start < m && Same(start, (start + m - 1) % m)) start++;
                if (start == m) return false;
                // the runs of corners at one point, from a corner that begins one: its first corner and how many
                var runs = new List<(int First, int Count)>();
                for (int k = 0; k < m;)
                {
                    int first = (start + k) % m, count = 1;
                    while (k + count < m && Same((start + k + count) % m, first)) count++;
                    runs.Add((first, count));
                    k += count;
                }
                if (runs.Count < 3) return false;
                int mark = flat.Count;
                for (int attempt = 0; attempt < 3; attempt++)
                {
                    int way = attempt == 1 ? 1 : 0;
                    for (int r = 0; r < runs.Count; r++)
                    {
                        (int first, int count) = runs[r];
                        int keep = way == 0 ? first : (first + count - 1) % m;
                        _kept[r] = corners[keep];
                        U[r] = u[keep];
                        V[r] = v[keep];
                    }
                    CutProjected(runs.Count, flat, false);
                    foreach ((int first, int count) in runs)
                    {
                        for (int k = 0; k + 1 < count; k++)
                        {
                            int a = corners[(first + k) % m], b = corners[(first + k + 1) % m];
                            if (way == 0) Add(flat, a, b, corners[(first + count) % m]);
                            else Add(flat, corners[(first + m - 1) % m], a, b);
                        }
                    }
                    Array.Copy(corners, _kept, m);
                    if (attempt == 2 || Facing(m, flat, mark, Given)) return true;
                    flat.RemoveRange(mark, flat.Count - mark);
                }
                return true;
            }

            /// <summary>
            /// Whether a corner of the m kept lies off the plane through the first across the
            /// normal (nx, ny, nz) by more than the tolerance of a touch of their reach
            /// (TouchTolerance, their largest coordinate magnitude: _reach): rounding leaves a
            /// planar polygon turned in space far nearer.
            /// </summary>
            private bool Skew(int m, double nx, double ny, double nz)
            {
                // the normal scaled to its largest part, whose length squared is then 1 to 3
                double scale = Math.Max(Math.Abs(nx), Math.Max(Math.Abs(ny), Math.Abs(nz)));
                double x = nx / scale, y = ny / scale, z = nz / scale;
                double x0 = X[_kept[0]], y0 = Y[_kept[0]], z0 = Z[_kept[0]], off = 0, reach = 0;
                for (int k = 0; k < m; k++)
                {
                    int c = _kept[k];
                    double cx = X[c], cy = Y[c], cz = Z[c];
                    double r = Math.Abs(cx), ry = Math.Abs(cy), rz = Math.Abs(cz), d = Math.Abs((cx - x0) * x + (cy - y0) * y + (cz - z0) * z);
                    if (ry > r) r = ry;
                    if (rz > r) r = rz;
                    if (r > reach) reach = r;
                    if (d > off) off = d;
                }
                _reach = reach;
                double tol = TouchTolerance.Tolerance(reach);
                return off * off > tol * tol * (x * x + y * y + z * z);
            }

            /// <summary>
            /// Projects the m corners kept onto the plane across the normal (nx, ny, nz), from
            /// the first, keeping the winding: false when two neighbours fall on one point there,
            /// or a corner on none.
            /// </summary>
            private bool Across(double nx, double ny, double nz, int m)
            {
                double scale = Math.Max(Math.Abs(nx), Math.Max(Math.Abs(ny), Math.Abs(nz)));
                double x = nx / scale, y = ny / scale, z = nz / scale, length = Math.Sqrt(x * x + y * y + z * z);
                x /= length;
                y /= length;
                z /= length;
                // across the normal: the axis along its least part crossed with it, then the normal
                // crossed with that, so that (e, f, normal) turn as (x, y, z) do
                double ex, ey, ez;
                if (Math.Abs(x) <= Math.Abs(y) && Math.Abs(x) <= Math.Abs(z)) (ex, ey, ez) = (0, -z, y);
                else if (Math.Abs(y) <= Math.Abs(z)) (ex, ey, ez) = (z, 0, -x);
                else (ex, ey, ez) = (-y, x, 0);
                double e = Math.Sqrt(ex * ex + ey * ey + ez * ez);
                ex /= e;
                ey /= e;
                ez /= e;
                double fx = y * ez - z * ey, fy = z * ex - x * ez, fz = x * ey - y * ex;
                double x0 = X[_kept[0]], y0 = Y[_kept[0]], z0 = Z[_kept[0]];
                for (int k = 0; k < m; k++)
                {
                    int c = _kept[k];
                    double dx = X[c] - x0, dy = Y[c] - y0, dz = Z[c] - z0;
                    U[k] = dx * ex + dy * ey + dz * ez;
                    V[k] = dx * fx + dy * fy + dz * fz;
                    if (!double.IsFinite(U[k]) || !double.IsFinite(V[k])) return false;
                    if (k > 0 && U[k] == U[k - 1] && V[k] == V[k - 1]) return false;
                }
                return !(U[m - 1] == U[0] && V[m - 1] == V[0]);
            }

            private bool SamePlace(int a, int b) => X[a] == X[b] && Y[a] == Y[b] && Z[a] == Z[b];

            /// <summary>
            /// Projects the m corners kept onto the plane of the two axes other than `drop`,
            /// keeping the winding (U, V by their place among the kept): false when two
            /// neighbours fall on one point there.
            /// </summary>
            private bool Projected(int drop, double sign, int m)
            {
                for (int k = 0; k < m; k++)
                {
                    int c = _kept[k];
                    switch (drop)
                    {
                        case 0: U[k] = Y[c]; V[k] = Z[c] * sign; break;
                        case 1: U[k] = Z[c]; V[k] = X[c] * sign; break;
                        default: U[k] = X[c]; V[k] = Y[c] * sign; break;
                    }
                    if (k > 0 && U[k] == U[k - 1] && V[k] == V[k - 1]) return false;
                }
                return !(U[m - 1] == U[0] && V[m - 1] == V[0]);
            }

            /// <summary>
            /// Appends the cut of the m corners kept, projected (U, V): one that turns left at
            /// every corner is a fan from its first corner, any other the sweep's; slivers turned
            /// out of either (Slivers). Where the sweep refuses the projection, a fan from the
            /// first corner, or, for a skew polygon (`skew`), nothing, and false; false too where
            /// the projection lays two of its corners on one point, which the sweep would make one.
            /// </summary>
            private bool CutProjected(int m, List<int> flat, bool skew)
            {
                bool convex = true;
                for (int c = 0; c < m && convex; c++) convex = Turn(c > 0 ? c - 1 : m - 1, c, c + 1 < m ? c + 1 : 0) > 0;
                int mark = flat.Count;
                double tol = TouchTolerance.Tolerance(_reach);
                if (convex)
                {
                    // the fan as it is where it has no sliver, as most have
                    int thin = 1;
                    while (thin + 1 < m && Slivers.Side(X, Y, Z, _kept, 0, thin, thin + 1, tol) < 0) thin++;
                    if (thin + 1 >= m)
                    {
                        if (skew && !Facing(m, flat, mark, FanOfKept)) return false;
                        for (int c = 1; c + 1 < m; c++) Add(flat, _kept[0], _kept[c], _kept[c + 1]);
                        return true;
                    }
                    for (int c = 1; c + 1 < m; c++) Add(flat, 0, c, c + 1);
                }
                else
                {
                    for (int c = 0; c < m; c++) _next[c] = c + 1 < m ? c + 1 : 0;
                    if (!MonotoneSweep.Cut(U, V, _next, m, flat, null))
                    {
                        if (skew) return false;
                        for (int c = 1; c + 1 < m; c++) Add(flat, _kept[0], _kept[c], _kept[c + 1]);
                        return true;
                    }
                    if (skew && !EveryCorner(m, flat, mark))
                    {
                        flat.RemoveRange(mark, flat.Count - mark);
                        return false;
                    }
                }
                long steps = Slivers.Unsliver(U, V, X, Y, Z, _kept, flat, mark, tol);
                if (steps > 0) MonotoneSweep.CutSteps += steps;
                if (skew && !Facing(m, flat, mark, AmongKept))
                {
                    flat.RemoveRange(mark, flat.Count - mark);
                    return false;
                }
                for (int t = mark; t < flat.Count; t++) flat[t] = _kept[flat[t]];
                return true;
            }

            // the polygon's normal as Newell's sum gives it in doubles (Cut), and exactly, once asked (Facing)
            private double _nx, _ny, _nz;
            private BigInteger[] _exactNormal;
            private int _unit;

            // how Facing reads the triangles: positions among the kept, the fan from the first
            // kept (none written), or positions among the polygon's corners
            private const int AmongKept = 0, FanOfKept = 1, Given = 2;

            /// <summary>
            /// Whether every triangle from mark on (read as `how` says) faces the polygon's normal, by the sign of its area
            /// vector's product with Newell's sum taken exactly: in the plane across the normal
            /// rounded to doubles, three corners on one line of the polygon's own plane (a side of
            /// a U folded along a line) may lie off a line by a rounding and make a triangle that
            /// stands upright, of no area in that plane. The plain product decides where it lies
            /// farther from 0 than its rounding and that of the sum may carry it.
            /// </summary>
            private bool Facing(int m, List<int> flat, int mark, int how)
            {
                const double Eps = 1.1102230246251565e-16;
                double x0 = X[_kept[0]], y0 = Y[_kept[0]], z0 = Z[_kept[0]], tx = 0, ty = 0, tz = 0;
                for (int a = m - 1, b = 0; b < m; a = b++)
                {
                    int ca = _kept[a], cb = _kept[b];
                    tx += Math.Abs((Y[ca] - Y[cb]) * (Z[ca] - z0 + (Z[cb] - z0)));
                    ty += Math.Abs((Z[ca] - Z[cb]) * (X[ca] - x0 + (X[cb] - x0)));
                    tz += Math.Abs((X[ca] - X[cb]) * (Y[ca] - y0 + (Y[cb] - y0)));
                }
                // how far the sum in doubles may lie from the exact one, each part
                double dx = (m + 8) * Eps * tx, dy = (m + 8) * Eps * ty, dz = (m + 8) * Eps * tz;
                double mx = Math.Abs(_nx) + dx, my = Math.Abs(_ny) + dy, mz = Math.Abs(_nz) + dz;
                bool fan = how == FanOfKept;
                int count = fan ? m - 2 : (flat.Count - mark) / 3;
                for (int t = 0; t < count; t++)
                {
                    int i = fan ? 0 : flat[mark + 3 * t], j = fan ? t + 1 : flat[mark + 3 * t + 1], k = fan ? t + 2 : flat[mark + 3 * t + 2];
                    if (how != Given) (i, j, k) = (_kept[i], _kept[j], _kept[k]);
                    double ux = X[j] - X[i], uy = Y[j] - Y[i], uz = Z[j] - Z[i], wx = X[k] - X[i], wy = Y[k] - Y[i], wz = Z[k] - Z[i];
                    double ax = uy * wz - uz * wy, ay = uz * wx - ux * wz, az = ux * wy - uy * wx;
                    double sx = Math.Abs(uy * wz) + Math.Abs(uz * wy), sy = Math.Abs(uz * wx) + Math.Abs(ux * wz),
                           sz = Math.Abs(ux * wy) + Math.Abs(uy * wx);
                    double product = ax * _nx + ay * _ny + az * _nz;
                    double bound = 2 * (5 * Eps * (sx * mx + sy * my + sz * mz) + (Math.Abs(ax) + 5 * Eps * sx) * dx +
                                        (Math.Abs(ay) + 5 * Eps * sy) * dy + (Math.Abs(az) + 5 * Eps * sz) * dz +
                                        4 * Eps * (Math.Abs(ax * _nx) + Math.Abs(ay * _ny) + Math.Abs(az * _nz)));
                    if (product > bound) continue;
                    if (product < -bound || !(bound < double.PositiveInfinity) || ExactFacing(m, i, j, k) <= 0) return false;
                }
                return true;
            }

            // the sign of the area vector of the triangle of the corners i, j, k with Newell's sum
            // of the m kept, exactly: every coordinate a whole multiple of the smallest unit among them
            private int ExactFacing(int m, int i, int j, int k)
            {
                if (_exactNormal == null)
                {
                    _unit = int.MaxValue;
                    for (int c = 0; c < m; c++)
                    {
                        foreach (double value in new[] { X[_kept[c]], Y[_kept[c]], Z[_kept[c]] })
                        {
                            if (!double.IsFinite(value)) return 0;
                            if (value != 0) _unit = Math.Min(_unit, Exponent(value));
                        }
                    }
                    if (_unit == int.MaxValue) return 0;
                    BigInteger nx = 0, ny = 0, nz = 0;
                    for (int a = m - 1, b = 0; b < m; a = b++)
                    {
                        BigInteger[] p = Whole(_kept[a]), q = Whole(_kept[b]);
                        nx += p[1] * q[2] - p[2] * q[1];
                        ny += p[2] * q[0] - p[0] * q[2];
                        nz += p[0] * q[1] - p[1] * q[0];
                    }
                    _exactNormal = new[] { nx, ny, nz };
                }
                BigInteger[] o = Whole(i), e = Whole(j), f = Whole(k);
                BigInteger ux = e[0] - o[0], uy = e[1] - o[1], uz = e[2] - o[2], wx = f[0] - o[0], wy = f[1] - o[1], wz = f[2] - o[2];
                BigInteger dot = (uy * wz - uz * wy) * _exactNormal[0] + (uz * wx - ux * wz) * _exactNormal[1] + (ux * wy - uy * wx) * _exactNormal[2];
                return dot.Sign;
            }

            // the corner's coordinates as whole multiples of 2^_unit
            private BigInteger[] Whole(int c) => new[] { Whole(X[c]), Whole(Y[c]), Whole(Z[c]) };

            private BigInteger Whole(double value)
            {
                if (value == 0) return BigInteger.Zero;
                long bits = BitConverter.DoubleToInt64Bits(value);
                int exponent = (int)((bits >> 52) & 0x7FF);
                long mantissa = bits & 0xFFFFFFFFFFFFFL;
                if (exponent == 0) exponent = 1;
                else mantissa |= 1L << 52;
                BigInteger whole = new BigInteger(mantissa) << (exponent - 1075 - _unit);
                return value < 0 ? -whole : whole;
            }

            // the exponent of the value's last bit: the value is a whole multiple of 2 to it
            private static int Exponent(double value)
            {
                long bits = BitConverter.DoubleToInt64Bits(value);
                int exponent = (int)((bits >> 52) & 0x7FF);
                return (exponent == 0 ? 1 : exponent) - 1075;
            }

            // whether every one of the m corners is a corner of the triangles from mark on
            private bool EveryCorner(int m, List<int> flat, int mark)
            {
                for (int c = 0; c < m; c++) _next[c] = 0;
                for (int t = mark; t < flat.Count; t++) _next[flat[t]] = 1;
                for (int c = 0; c < m; c++)
                {
                    if (_next[c] == 0) return false;
                }
                return true;
            }

            private static void Add(List<int> flat, int a, int b, int c)
            {
                flat.Add(a);
                flat.Add(b);
                flat.Add(c);
            }
        }
    }
}
