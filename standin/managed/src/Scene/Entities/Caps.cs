using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    internal static partial class Sweeps
    {
        /// <summary>
        /// The polygons over a filled outline at two stations, each hole spliced in through a
        /// bridge walked both ways, from its rightmost point to a point of the outline (or of a
        /// hole spliced in before it) that the point sees (Bridges): the bridging is worked out
        /// once, for the corners both stations share.
        /// </summary>
        private static (int[] first, int[] last) Caps(List<List<Vector2>> loops, List<int[,]> grids, int first, int last)
        {
            var bridges = new Bridges(loops);
            var at = new int[bridges.Count];
            var to = new int[bridges.Count];
            for (int node = bridges.Head, n = 0; n < at.Length; n++, node = bridges.Next[node])
            {
                int[,] grid = grids[bridges.Loop[node]];
                at[n] = grid[first, bridges.Corner[node]];
                to[n] = grid[last, bridges.Corner[node]];
            }
            return (at, to);
        }

        private static double MaxX(List<Vector2> loop)
        {
            double max = double.NegativeInfinity;
            foreach (Vector2 p in loop) max = Math.Max(max, p.X);
            return max;
        }

        /// <summary>
        /// The holes of a filled outline joined into it, one ring of nodes (a loop's corner each,
        /// a bridge's two ends twice). The holes are taken by their rightmost points, right to
        /// left; from a hole's rightmost point a ray along +x meets the ring first on an edge,
        /// and the bridge goes to that edge's end further right, or, where corners of the ring
        /// lie in the triangle between the point, the meeting and that end, to the one of them
        /// nearest in angle to the ray whose corner opens towards the point: a point the hole
        /// sees, so that no bridge crosses the ring. The ring's edges are kept in a grid of
        /// cells over the outline's box (an edge in each cell it passes), so that the ray and
        /// the triangle look only at the edges near them; a splice changes no edge's ends.
        /// </summary>
        private sealed class Bridges
        {
            public readonly List<int> Loop = new List<int>(), Corner = new List<int>(), Next = new List<int>();
            private readonly List<int> _prev = new List<int>();
            private readonly List<Vector2> _at = new List<Vector2>();
            // the cells' edges as lists: the first entry of a cell, and each entry's edge (its
            // first node) and the cell's next entry
            private readonly int[] _first;
            private readonly List<int> _edge = new List<int>(), _link = new List<int>();
            private readonly double _x0, _y0, _w, _h;
            private readonly int _columns, _rows;

            public int Head { get; private set; }
            public int Count { get; private set; }

            public Bridges(List<List<Vector2>> loops)
            {
                int points = 0;
                double x0 = double.PositiveInfinity, x1 = double.NegativeInfinity;
                double y0 = double.PositiveInfinity, y1 = double.NegativeInfinity;
                foreach (List<Vector2> loop in loops)
                {
                    points += loop.Count;
                    foreach (Vector2 p in loop)
                    {
                        x0 = Math.Min(x0, p.X);
                        x1 = Math.Max(x1, p.X);
                        y0 = Math.Min(y0, p.Y);
                        y1 = Math.Max(y1, p.Y);
                    }
                }
                // each corner a node, and a bridge's two ends a second one each: sized once, as a
                // large plate's lists would otherwise be copied into new ones as they grow
                int nodes = points + 2 * (loops.Count - 1);
                foreach (List<int> list in new[] { Loop, Corner, Next, _prev, _edge, _link }) list.Capacity = nodes;
                _at.Capacity = nodes;
                double w = x1 - x0, h = y1 - y0;
                _columns = _rows = 1;
                if (double.IsFinite(w) && double.IsFinite(h) && w > 0 && h > 0)
                {
                    // about a corner a cell, the cells as square as the box allows
                    double side = Math.Sqrt(w * h / Math.Max(points, 1));
                    _columns = (int)Math.Clamp(Math.Ceiling(w / side), 1, points);
                    _rows = (int)Math.Clamp(Math.Ceiling(h / side), 1, points);
                }
                _x0 = double.IsFinite(x0) ? x0 : 0;
                _y0 = double.IsFinite(y0) ? y0 : 0;
                _w = _columns > 1 ? w / _columns : 1;
                _h = _rows > 1 ? h / _rows : 1;
                _first = new int[_columns * _rows];
                Array.Fill(_first, -1);

                Head = Ring(loops[0], 0);
                Count = loops[0].Count;
                var holes = new List<(double right, int loop)>();
                for (int i = 1; i < loops.Count; i++) holes.Add((MaxX(loops[i]), i));
                // right to left, so that a ray along +x meets only holes already spliced in
                holes.Sort((a, b) => b.right != a.right ? b.right.CompareTo(a.right) : a.loop.CompareTo(b.loop));
                foreach ((double _, int loop) in holes)
                {
                    List<Vector2> hole = loops[loop];
                    if (hole.Count == 0) continue;
                    int right = 0;
                    for (int i = 1; i < hole.Count; i++)
                    {
                        if (hole[i].X > hole[right].X) right = i;
                    }
                    int m = Ring(hole, loop) + right;
                    int p = Seen(_at[m]);
                    if (p < 0) p = Nearest(_at[m]);
                    Splice(p, m);
                    Count += hole.Count + 2;
                }
            }

            // the loop's corners as a ring of new nodes, their edges in the grid; its first node
            private int Ring(List<Vector2> loop, int index)
            {
                int first = _at.Count;
                for (int i = 0; i < loop.Count; i++)
                    Node(index, i, loop[i], i + 1 < loop.Count ? first + i + 1 : first, i > 0 ? first + i - 1 : first + loop.Count - 1);
                for (int i = 0; i < loop.Count; i++) Register(first + i);
                return first;
            }

            private int Node(int loop, int corner, Vector2 at, int next, int prev)
            {
                Loop.Add(loop);
                Corner.Add(corner);
                _at.Add(at);
                Next.Add(next);
                _prev.Add(prev);
                return _at.Count - 1;
            }

            /// <summary>
            /// Joins the hole whose ring holds m into the ring at p: p's copy, m round the hole,
            /// m's copy, p; the copies' edges are the bridge, every other edge keeps its ends.
            /// </summary>
            private void Splice(int p, int m)
            {
                int before = _prev[p], last = _prev[m];
                int p2 = Node(Loop[p], Corner[p], _at[p], m, before);
                int m2 = Node(Loop[m], Corner[m], _at[m], p, last);
                Next[before] = p2;
                _prev[m] = p2;
                Next[last] = m2;
                _prev[p] = m2;
                if (Head == p) Head = p2;
                Register(p2);
                Register(m2);
            }

            private int Column(double x) => (int)Math.Clamp(Math.Floor((x - _x0) / _w), 0, _columns - 1);

            private int Row(double y) => (int)Math.Clamp(Math.Floor((y - _y0) / _h), 0, _rows - 1);

            // the edge from the node to the next in every cell it passes, and a little beyond
            private void Register(int e)
            {
                Vector2 a = _at[e], b = _at[Next[e]];
                double padX = 1e-6 * _w, padY = 1e-6 * _h;
                double low = Math.Min(a.Y, b.Y), high = Math.Max(a.Y, b.Y);
                for (int r = Row(low - padY), r1 = Row(high + padY); r <= r1; r++)
                {
                    double ya = Math.Max(low, _y0 + r * _h - padY), yb = Math.Min(high, _y0 + (r + 1) * _h + padY);
                    double xa = Math.Min(a.X, b.X), xb = Math.Max(a.X, b.X);
                    if (a.Y != b.Y && _rows > 1)
                    {
                        double ta = a.X + (ya - a.Y) * (b.X - a.X) / (b.Y - a.Y), tb = a.X + (yb - a.Y) * (b.X - a.X) / (b.Y - a.Y);
                        xa = Math.Max(xa, Math.Min(ta, tb));
                        xb = Math.Min(xb, Math.Max(ta, tb));
                    }
                    for (int c = Column(xa - padX), c1 = Column(xb + padX); c <= c1; c++)
                    {
                        int cell = r * _columns + c;
                        _edge.Add(e);
                        _link.Add(_first[cell]);
                        _first[cell] = _edge.Count - 1;
                    }
                }
            }

            private static double Turn(Vector2 a, Vector2 b, Vector2 c) => (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);

            /// <summary>The node of the ring the point m sees first along +x (as above); -1 when the ray meets no edge.</summary>
            private int Seen(Vector2 m)
            {
                int row = Row(m.Y), best = -1;
                double hit = double.PositiveInfinity;
                for (int c = Column(m.X); c < _columns; c++)
                {
                    for (int k = _first[row * _columns + c]; k >= 0; k = _link[k])
                    {
                        // the ring has the area on its left: the ray leaves it through an edge going up
                        int e = _edge[k];
                        Vector2 a = _at[e], b = _at[Next[e]];
                        if (!(a.Y <= m.Y && m.Y <= b.Y && a.Y < b.Y)) continue;
                        double x = a.X + (m.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y);
                        if (x < m.X || x >= hit) continue;
                        hit = x;
                        best = a.X > b.X ? e : Next[e];
                    }
                    if (best >= 0 && Column(hit) <= c) break;
                }
                if (best < 0) return -1;
                var meets = new Vector2(hit, m.Y);
                Vector2 end = _at[best];
                if (hit == m.X) return best;
                // the corners in the triangle m, the meeting, the end: the one nearest in angle to the ray
                double tangent = double.PositiveInfinity;
                int seen = best;
                double xa = m.X, xb = Math.Max(hit, end.X), ya = Math.Min(m.Y, end.Y), yb = Math.Max(m.Y, end.Y);
                for (int r = Row(ya), r1 = Row(yb); r <= r1; r++)
                {
                    for (int c = Column(xa), c1 = Column(xb); c <= c1; c++)
                    {
                        for (int k = _first[r * _columns + c]; k >= 0; k = _link[k])
                        {
                            int p = _edge[k];
                            Vector2 at = _at[p];
                            // each node once: in its own cell
                            if (Row(at.Y) != r || Column(at.X) != c) continue;
                            if (!(at.X > m.X && at.X <= end.X) || !InTriangle(at, m, meets, end)) continue;
                            double t = Math.Abs(m.Y - at.Y) / (at.X - m.X);
                            if (!Opens(p, m)) continue;
                            if (t < tangent || (t == tangent && (at.X < _at[seen].X || (at.X == _at[seen].X && Holds(seen, p)))))
                            {
                                seen = p;
                                tangent = t;
                            }
                        }
                    }
                }
                return seen;
            }

            private static bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c)
            {
                double s0 = Turn(a, b, p), s1 = Turn(b, c, p), s2 = Turn(c, a, p);
                return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
            }

            // whether the way from node a to the point m leaves a into the area (between its edges)
            private bool Opens(int a, Vector2 m)
            {
                Vector2 before = _at[_prev[a]], at = _at[a], after = _at[Next[a]];
                return Turn(before, at, after) > 0
                    ? Turn(at, m, after) <= 0 && Turn(at, before, m) <= 0
                    : Turn(at, m, before) > 0 || Turn(at, after, m) > 0;
            }

            // of two nodes at one place, whether a's opening holds b's (a bridge from b would cross a's edges)
            private bool Holds(int a, int b) =>
                Turn(_at[_prev[a]], _at[a], _at[_prev[b]]) > 0 && Turn(_at[Next[b]], _at[a], _at[Next[a]]) > 0;

            // the ring's node nearest to the point: for a hole the outline does not hold
            private int Nearest(Vector2 m)
            {
                int nearest = Head;
                for (int node = Next[Head]; node != Head; node = Next[node])
                {
                    if ((_at[node] - m).Length < (_at[nearest] - m).Length) nearest = node;
                }
                return nearest;
            }
        }
    }
}
