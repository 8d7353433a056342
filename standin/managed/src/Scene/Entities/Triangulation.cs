using System;
using System.Buffers;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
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
        internal static List<int[]> CornerTriangles(IList<Vector4> points, int[] polygon)
        {
            var flat = new List<int>();
            AppendCornerTriangles(points, polygon, flat);
            var triangles = new List<int[]>(flat.Count / 3);
            for (int t = 0; t < flat.Count; t += 3) triangles.Add(new[] { flat[t], flat[t + 1], flat[t + 2] });
            return triangles;
        }

        /// <summary>Appends the polygon's triangles to `flat` as corner positions (Ring.Cut).</summary>
        internal static void AppendCornerTriangles(IList<Vector4> points, int[] polygon, List<int> flat) =>
            Cut(polygon, c => Point(points, polygon[c]), flat);

        /// <summary>Appends the polygon's triangles to `flat` as corner positions (Ring.Cut).</summary>
        internal static void AppendCornerTriangles(IList<Vector3> points, int[] polygon, List<int> flat) =>
            Cut(polygon, c => points[polygon[c]], flat);

        private static void Cut(int[] polygon, Func<int, Vector3> corner, List<int> flat)
        {
            if (polygon.Length < 3) return;
            Ring ring = Ring.Take(polygon.Length);
            try
            {
                for (int c = 0; c < polygon.Length; c++)
                {
                    Vector3 p = corner(c);
                    ring.X[c] = p.X;
                    ring.Y[c] = p.Y;
                    ring.Z[c] = p.Z;
                }
                ring.Cut(polygon.Length, flat);
            }
            finally
            {
                Ring.Give(ring);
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

        /// <summary>
        /// A polygon's corners being cut into triangles: their positions, then their projection,
        /// the ring of corners not yet cut off, and the same corners in the order of their
        /// places along a Z-order curve over the projection's box, both as a list and in buckets
        /// under a tree of boxes, so that the corners in an ear's way are found without looking
        /// at the others: along the curve from the ear's corner while its box holds few corners,
        /// else down the tree, into the boxes that reach into the ear.
        /// </summary>
        private sealed class Ring
        {
            // a thread keeps a ring for its next polygon, unless the polygon was a large one; a
            // ring in use is not kept, so that reading a corner may cut another polygon. A large
            // ring's arrays are the shared pool's, given back when it is done: made anew for each
            // large polygon, they cost more than the cut (the collector clears and reclaims them),
            // and the pool lets their memory go when the process needs it
            private const int Kept = 1 << 16;
            [ThreadStatic] private static Ring kept;

            // corners a bucket of the tree holds; corners passed along the curve before the tree is asked
            private const int Bucket = 8, Walk = 32;

            public readonly double[] X, Y, Z, U, V;
            private readonly int[] _next, _prev, _zNext, _zPrev, _blocker, _order, _rank;
            private readonly uint[] _z;
            private double _u0, _v0, _scale, _reach;
            // the tree over the buckets, a node's children at 2 node and 2 node + 1, the buckets
            // from _leaves on: the box of the node's corners and how many of them are not cut off
            private readonly double[] _boxU0, _boxU1, _boxV0, _boxV1;
            private readonly int[] _uncut;
            private readonly int[] _stack = new int[64];
            private int _count, _leaves;

            private readonly bool _pooled;

            private Ring(int size)
            {
                _pooled = size > Kept;
                X = Make<double>(size);
                Y = Make<double>(size);
                Z = Make<double>(size);
                U = Make<double>(size);
                V = Make<double>(size);
                _next = Make<int>(size);
                _prev = Make<int>(size);
                _zNext = Make<int>(size);
                _zPrev = Make<int>(size);
                _blocker = Make<int>(size);
                _order = Make<int>(size);
                _rank = Make<int>(size);
                _z = Make<uint>(size);
                int nodes = 2 * Leaves(size);
                _boxU0 = Make<double>(nodes);
                _boxU1 = Make<double>(nodes);
                _boxV0 = Make<double>(nodes);
                _boxV1 = Make<double>(nodes);
                _uncut = Make<int>(nodes);
            }

            // every array is filled for the corners of a polygon before it is read
            private T[] Make<T>(int size) => _pooled ? ArrayPool<T>.Shared.Rent(size) : new T[size];

            private void Release()
            {
                foreach (double[] a in new[] { X, Y, Z, U, V, _boxU0, _boxU1, _boxV0, _boxV1 }) ArrayPool<double>.Shared.Return(a);
                foreach (int[] a in new[] { _next, _prev, _zNext, _zPrev, _blocker, _order, _rank, _uncut }) ArrayPool<int>.Shared.Return(a);
                ArrayPool<uint>.Shared.Return(_z);
            }

            // the buckets of n corners, a power of two
            private static int Leaves(int n)
            {
                int leaves = 1;
                while (leaves * Bucket < n) leaves *= 2;
                return leaves;
            }

            public static Ring Take(int n)
            {
                Ring ring = kept;
                if (ring == null || ring.X.Length < n) return new Ring(Math.Max(n, 16));
                kept = null;
                return ring;
            }

            public static void Give(Ring ring)
            {
                if (ring._pooled) ring.Release();
                else if (kept == null || kept.X.Length < ring.X.Length) kept = ring;
            }

            private double Turn(int i, int j, int k) => (U[j] - U[i]) * (V[k] - V[i]) - (V[j] - V[i]) * (U[k] - U[i]);

            private bool Same(int i, int j) => U[i] == U[j] && V[i] == V[j];

            /// <summary>
            /// Appends the triangles of the n corners as corner positions, each wound as the
            /// polygon is. A polygon without a plane (no area, or none finite) is a fan from its
            /// first corner, one that turns one way all round a fan from its first corner that
            /// turns; any other is cut by ear clipping in the plane of its largest projection. A
            /// corner where the outline runs straight on or turns back gives no triangle. Holes
            /// joined in by a bridge walked both ways repeat the bridge's end corners: corners at
            /// one place are told apart by their own neighbours, and a corner lying where one of
            /// an ear's corners lies never stands in its way. After an ear the next is looked
            /// for at the corner before it, never again from the first corner. A polygon that
            /// crosses itself, where a full round finds no ear, loses the corner that does least
            /// harm and the cut goes on.
            /// </summary>
            public void Cut(int n, List<int> flat)
            {
                double nx = 0, ny = 0, nz = 0;
                for (int a = n - 1, b = 0; b < n; a = b++)
                {
                    nx += (Y[a] - Y[b]) * (Z[a] + Z[b]);
                    ny += (Z[a] - Z[b]) * (X[a] + X[b]);
                    nz += (X[a] - X[b]) * (Y[a] + Y[b]);
                }
                double ax = Math.Abs(nx), ay = Math.Abs(ny), az = Math.Abs(nz);
                if (n == 3 || !(ax + ay + az > 0) || double.IsInfinity(ax + ay + az))
                {
                    for (int c = 1; c + 1 < n; c++) Add(flat, 0, c, c + 1);
                    return;
                }
                // project onto the plane of the two axes the normal is least along, keeping the winding
                int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
                double sign = (drop == 0 ? nx : drop == 1 ? ny : nz) < 0 ? -1 : 1;
                for (int c = 0; c < n; c++)
                {
                    switch (drop)
                    {
                        case 0: U[c] = Y[c]; V[c] = Z[c] * sign; break;
                        case 1: U[c] = Z[c]; V[c] = X[c] * sign; break;
                        default: U[c] = X[c]; V[c] = Y[c] * sign; break;
                    }
                    _next[c] = c + 1 < n ? c + 1 : 0;
                    _prev[c] = c > 0 ? c - 1 : n - 1;
                }
                bool convex = true;
                for (int c = 0; c < n && convex; c++) convex = Turn(_prev[c], c, _next[c]) >= 0;
                if (convex)
                {
                    int first = -1, previous = -1;
                    for (int c = 0; c < n; c++)
                    {
                        if (!(Turn(_prev[c], c, _next[c]) > 0)) continue;
                        if (previous > first) Add(flat, first, previous, c);
                        if (first < 0) first = c;
                        previous = c;
                    }
                    return;
                }
                Order(n);
                // ears that reach far (one of a fan round a distant corner) hold many corners in
                // their boxes, which makes looking for one in their way cost much: they wait
                // until a round finds no near one
                bool far = false;
                int left = n, ear = 0, fails = 0;
                while (left > 3)
                {
                    int a = _prev[ear], c = _next[ear];
                    double turn = Turn(a, ear, c);
                    if (!(turn > 0) && !(turn < 0))
                    {
                        // straight on or back: the corner covers nothing
                        Remove(ear);
                        left--;
                        ear = a;
                        fails = 0;
                        continue;
                    }
                    bool near = Near(a, ear, c);
                    if (turn > 0 && (near || far) && Blocked(a, ear, c, false) == 0)
                    {
                        Add(flat, a, ear, c);
                        Remove(ear);
                        left--;
                        ear = a;
                        fails = 0;
                        far &= !near;
                        continue;
                    }
                    ear = c;
                    if (++fails < left) continue;
                    fails = 0;
                    if (!far)
                    {
                        far = true;
                        continue;
                    }
                    int cut = Nearest(ear, left);
                    a = _prev[cut];
                    c = _next[cut];
                    Add(flat, a, cut, c);
                    Remove(cut);
                    left--;
                    ear = c;
                }
                int second = _next[ear], third = _next[second];
                if (Turn(ear, second, third) != 0) Add(flat, ear, second, third);
            }

            // whether the triangle's box spans no more than a few edges of mean length
            private bool Near(int a, int b, int c) =>
                Math.Max(U[a], Math.Max(U[b], U[c])) - Math.Min(U[a], Math.Min(U[b], U[c])) +
                Math.Max(V[a], Math.Max(V[b], V[c])) - Math.Min(V[a], Math.Min(V[b], V[c])) <= _reach;

            private static void Add(List<int> flat, int a, int b, int c)
            {
                flat.Add(a);
                flat.Add(b);
                flat.Add(c);
            }

            /// <summary>
            /// The corner nearest to an ear, for a round of the ring from `start` that found
            /// none: the first whose triangle has corners in its way on its edges only, else the
            /// first left turn, else the start.
            /// </summary>
            private int Nearest(int start, int left)
            {
                int turning = -1, c = start;
                for (int k = 0; k < left; k++, c = _next[c])
                {
                    if (!(Turn(_prev[c], c, _next[c]) > 0)) continue;
                    if (Blocked(_prev[c], c, _next[c], true) == 1) return c;
                    if (turning < 0) turning = c;
                }
                return turning >= 0 ? turning : start;
            }

            /// <summary>
            /// How the corners in the triangle a b c (a left turn at b) stand in its way: 0 none,
            /// 1 only on its edges, 2 inside it; unless `exact`, the first corner found in its
            /// way answers. Only corners that do not turn left can stand in an ear's way.
            /// </summary>
            private int Blocked(int a, int b, int c, bool exact)
            {
                // what stood in the way of b's last triangle mostly stands in the way of its next one
                int last = _blocker[b];
                if (last >= 0 && _next[last] >= 0 && last != a && last != c && !(Turn(_prev[last], last, _next[last]) > 0))
                {
                    int stands = Stands(a, b, c, last);
                    if (stands == 2 || (stands == 1 && !exact)) return stands;
                }
                double u0 = Math.Min(U[a], Math.Min(U[b], U[c])), u1 = Math.Max(U[a], Math.Max(U[b], U[c]));
                double v0 = Math.Min(V[a], Math.Min(V[b], V[c])), v1 = Math.Max(V[a], Math.Max(V[b], V[c]));
                // a Z-order place grows with each coordinate, so the corners in the box lie between those of its corners
                uint z0 = Place(u0, v0), z1 = Place(u1, v1);
                int result = 0, walked = 0;
                for (int step = 0; step < 2; step++)
                {
                    for (int p = step == 0 ? _zPrev[b] : _zNext[b]; p >= 0; p = step == 0 ? _zPrev[p] : _zNext[p])
                    {
                        if (step == 0 ? _z[p] < z0 : _z[p] > z1) break;
                        // a box reaching far along the curve, as a long spike's does, is asked of the tree
                        if (++walked > Walk) return Searched(a, b, c, exact, u0, u1, v0, v1);
                        int stands = InWay(a, b, c, p, u0, u1, v0, v1);
                        if (stands == 0) continue;
                        _blocker[b] = p;
                        if (stands == 2 || !exact) return stands;
                        result = 1;
                    }
                }
                return result;
            }

            /// <summary>Blocked, the corners looked for down the tree within the triangle's box.</summary>
            private int Searched(int a, int b, int c, bool exact, double u0, double u1, double v0, double v1)
            {
                int result = 0, top = 0;
                _stack[top++] = 1;
                while (top > 0)
                {
                    int node = _stack[--top];
                    if (_uncut[node] == 0 || _boxU1[node] < u0 || _boxU0[node] > u1 || _boxV1[node] < v0 || _boxV0[node] > v1)
                        continue;
                    if (Beyond(a, b, node) || Beyond(b, c, node) || Beyond(c, a, node)) continue;
                    if (node < _leaves)
                    {
                        _stack[top++] = 2 * node + 1;
                        _stack[top++] = 2 * node;
                        continue;
                    }
                    int first = (node - _leaves) * Bucket, end = Math.Min(first + Bucket, _count);
                    for (int k = first; k < end; k++)
                    {
                        int p = _order[k];
                        int stands = InWay(a, b, c, p, u0, u1, v0, v1);
                        if (stands == 0) continue;
                        _blocker[b] = p;
                        if (stands == 2 || !exact) return stands;
                        result = 1;
                    }
                }
                return result;
            }

            /// <summary>
            /// How the corner p stands in the way of the ear a b c whose box is given (Stands): 0
            /// when it is cut off, is one of the ear's corners, lies outside the box, or turns left
            /// (a corner that turns left cannot stand in an ear's way).
            /// </summary>
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            private int InWay(int a, int b, int c, int p, double u0, double u1, double v0, double v1)
            {
                if (_next[p] < 0 || p == a || p == b || p == c || U[p] < u0 || U[p] > u1 || V[p] < v0 || V[p] > v1) return 0;
                if (Turn(_prev[p], p, _next[p]) > 0) return 0;
                return Stands(a, b, c, p);
            }

            /// <summary>
            /// Whether the node's box lies wholly on the right of the line from i to j, where no
            /// corner in an ear's way can be: the box's corner furthest left of the line is on its
            /// right by more than the rounding of the turns Stands computes for the corners in it.
            /// </summary>
            private bool Beyond(int i, int j, int node)
            {
                double du = U[j] - U[i], dv = V[j] - V[i];
                double pu = (dv >= 0 ? _boxU0[node] : _boxU1[node]) - U[i];
                double pv = (du >= 0 ? _boxV1[node] : _boxV0[node]) - V[i];
                double reach = Math.Abs(du) * Math.Max(Math.Abs(_boxV0[node] - V[i]), Math.Abs(_boxV1[node] - V[i])) +
                               Math.Abs(dv) * Math.Max(Math.Abs(_boxU0[node] - U[i]), Math.Abs(_boxU1[node] - U[i]));
                return du * pv - dv * pu < -1e-9 * reach;
            }

            // 2 when p lies inside the triangle a b c, 1 on one of its edges, else (or where one of its corners lies) 0
            private int Stands(int a, int b, int c, int p)
            {
                if (Same(p, a) || Same(p, b) || Same(p, c)) return 0;
                double s0 = Turn(a, b, p), s1 = Turn(b, c, p), s2 = Turn(c, a, p);
                if (s0 < 0 || s1 < 0 || s2 < 0) return 0;
                return s0 > 0 && s1 > 0 && s2 > 0 ? 2 : 1;
            }

            // the place along the curve: 16 bits of each coordinate over the box, interleaved
            private uint Place(double u, double v) => Spread(Step(u, _u0)) | Spread(Step(v, _v0)) << 1;

            private uint Step(double at, double origin)
            {
                double k = (at - origin) * _scale;
                if (!(k >= 0)) return 0;
                return k >= 65535 ? 65535u : (uint)k;
            }

            private static uint Spread(uint x)
            {
                x = (x | x << 8) & 0x00FF00FF;
                x = (x | x << 4) & 0x0F0F0F0F;
                x = (x | x << 2) & 0x33333333;
                return (x | x << 1) & 0x55555555;
            }

            private void Order(int n)
            {
                double u0 = double.PositiveInfinity, u1 = double.NegativeInfinity;
                double v0 = double.PositiveInfinity, v1 = double.NegativeInfinity;
                for (int c = 0; c < n; c++)
                {
                    u0 = Math.Min(u0, U[c]);
                    u1 = Math.Max(u1, U[c]);
                    v0 = Math.Min(v0, V[c]);
                    v1 = Math.Max(v1, V[c]);
                }
                double size = Math.Max(u1 - u0, v1 - v0), outline = 0;
                for (int c = 0; c < n; c++) outline += Math.Abs(U[_next[c]] - U[c]) + Math.Abs(V[_next[c]] - V[c]);
                _reach = 8 * outline / n;
                _u0 = u0;
                _v0 = v0;
                _scale = size > 0 && double.IsFinite(size) ? 65535 / size : 0;
                for (int c = 0; c < n; c++)
                {
                    _z[c] = Place(U[c], V[c]);
                    _order[c] = c;
                    _blocker[c] = -1;
                }
                Array.Sort(_z, _order, 0, n);
                for (int k = 0; k < n; k++)
                {
                    int c = _order[k];
                    _zPrev[c] = k > 0 ? _order[k - 1] : -1;
                    _zNext[c] = k + 1 < n ? _order[k + 1] : -1;
                }
                for (int c = 0; c < n; c++) _z[c] = Place(U[c], V[c]);
                _count = n;
                _leaves = Leaves(n);
                for (int leaf = 0; leaf < _leaves; leaf++)
                {
                    int node = _leaves + leaf, first = leaf * Bucket, end = Math.Min(first + Bucket, n);
                    _boxU0[node] = _boxV0[node] = double.PositiveInfinity;
                    _boxU1[node] = _boxV1[node] = double.NegativeInfinity;
                    _uncut[node] = Math.Max(end - first, 0);
                    for (int k = first; k < end; k++)
                    {
                        int c = _order[k];
                        _rank[c] = k;
                        _boxU0[node] = Math.Min(_boxU0[node], U[c]);
                        _boxU1[node] = Math.Max(_boxU1[node], U[c]);
                        _boxV0[node] = Math.Min(_boxV0[node], V[c]);
                        _boxV1[node] = Math.Max(_boxV1[node], V[c]);
                    }
                }
                for (int node = _leaves - 1; node >= 1; node--)
                {
                    int l = 2 * node, r = l + 1;
                    _boxU0[node] = Math.Min(_boxU0[l], _boxU0[r]);
                    _boxU1[node] = Math.Max(_boxU1[l], _boxU1[r]);
                    _boxV0[node] = Math.Min(_boxV0[l], _boxV0[r]);
                    _boxV1[node] = Math.Max(_boxV1[l], _boxV1[r]);
                    _uncut[node] = _uncut[l] + _uncut[r];
                }
            }

            private void Remove(int c)
            {
                _next[_prev[c]] = _next[c];
                _prev[_next[c]] = _prev[c];
                if (_zPrev[c] >= 0) _zNext[_zPrev[c]] = _zNext[c];
                if (_zNext[c] >= 0) _zPrev[_zNext[c]] = _zPrev[c];
                _next[c] = -1;
                for (int node = _leaves + _rank[c] / Bucket; node >= 1; node >>= 1) _uncut[node]--;
            }
        }
    }
}
