using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    /// <summary>
    /// Where loops touch other than at corners they share: a corner of one loop lying on a
    /// side of another (or of itself). Looked for only once a cut has refused the loops as
    /// they are, among the corners in the cells of a grid over them that each side passes
    /// through, about one corner a cell, so that a plate of many holes touching its side costs
    /// about as much as its corners.
    /// </summary>
    internal static class Touches
    {
        /// <summary>
        /// The loops with every side split at the corners lying on it (in their order along
        /// it), without the spikes that leaves (a side walked out and straight back), each
        /// loop left with less than three corners, or all on one line, gone; none when the
        /// first (the outline) goes.
        /// </summary>
        public static List<List<Vector2>> Split(List<List<Vector2>> loops)
        {
            var corners = new List<Vector2>();
            foreach (List<Vector2> loop in loops) corners.AddRange(loop);
            var grid = new Grid(corners);
            var split = new List<List<Vector2>>(loops.Count);
            var on = new List<Vector2>();
            foreach (List<Vector2> loop in loops)
            {
                var made = new List<Vector2>(loop.Count);
                for (int i = 0; i < loop.Count; i++)
                {
                    Vector2 a = loop[i], b = loop[(i + 1) % loop.Count];
                    made.Add(a);
                    on.Clear();
                    grid.Along(a, b, on);
                    if (on.Count == 0) continue;
                    // along the side from a: by the coordinate it changes most in, exactly
                    bool byX = Math.Abs(b.X - a.X) >= Math.Abs(b.Y - a.Y);
                    double way = byX ? Math.Sign(b.X - a.X) : Math.Sign(b.Y - a.Y);
                    on.Sort((p, q) => (way * (byX ? p.X - q.X : p.Y - q.Y)).CompareTo(0.0));
                    foreach (Vector2 p in on)
                    {
                        if (!p.Equals(made[made.Count - 1])) made.Add(p);
                    }
                }
                List<Vector2> clean = Outlines.Unspiked(Outlines.Distinct(made));
                // a loop of no area that is not a line crosses itself: kept, for the cut to refuse
                bool kept = clean.Count >= 3 && !Outlines.Straight(clean);
                if (split.Count == 0 && !kept) return new List<List<Vector2>>();
                if (kept) split.Add(clean);
            }
            return split;
        }

        private sealed class Grid
        {
            private readonly double _x0, _y0, _cell;
            private readonly int _columns, _rows;
            private readonly int[] _first;
            private readonly Vector2[] _corners;

            public Grid(List<Vector2> corners)
            {
                (double x0, double y0, double x1, double y1) = Outlines.Box(corners);
                int n = Math.Max(1, corners.Count);
                double width = x1 - x0, height = y1 - y0;
                double cell = Math.Sqrt(width * height / n);
                if (!(cell > 0) || double.IsInfinity(cell)) cell = Math.Max(width, height) / n;
                // corners past the range of doubles' products, or all at one place: one cell
                if (!(cell > 0) || double.IsInfinity(cell)) (cell, width, height) = (1, 0, 0);
                (_x0, _y0, _cell) = (x0, y0, cell);
                _columns = (int)Math.Min(n, Math.Floor(width / cell) + 1);
                _rows = (int)Math.Min(n, Math.Floor(height / cell) + 1);
                // the corners by cell, each cell's together
                _first = new int[_columns * _rows + 1];
                var cells = new int[corners.Count];
                for (int k = 0; k < corners.Count; k++)
                {
                    cells[k] = Cell(corners[k]);
                    _first[cells[k] + 1]++;
                }
                for (int c = 0; c < _columns * _rows; c++) _first[c + 1] += _first[c];
                var at = (int[])_first.Clone();
                _corners = new Vector2[corners.Count];
                for (int k = 0; k < corners.Count; k++) _corners[at[cells[k]]++] = corners[k];
            }

            private int Column(double x) => double.IsNaN(x) ? 0 : (int)Math.Clamp(Math.Floor((x - _x0) / _cell), 0, _columns - 1);

            private int Row(double y) => double.IsNaN(y) ? 0 : (int)Math.Clamp(Math.Floor((y - _y0) / _cell), 0, _rows - 1);

            private int Cell(Vector2 p) => Row(p.Y) * _columns + Column(p.X);

            /// <summary>Adds the corners lying on the side from a to b, but for its ends, to `on`.</summary>
            public void Along(Vector2 a, Vector2 b, List<Vector2> on)
            {
                if (a.X > b.X) (a, b) = (b, a);
                double pad = 1e-6 * _cell, bottom = Math.Min(a.Y, b.Y), top = Math.Max(a.Y, b.Y);
                int c0 = Column(a.X), c1 = Column(b.X);
                for (int column = c0; column <= c1; column++)
                {
                    // the stretch of the side over the column, a little beyond it for rounding
                    double low = bottom, high = top;
                    if (b.X > a.X)
                    {
                        double xa = Math.Max(a.X, _x0 + column * _cell - pad), xb = Math.Min(b.X, _x0 + (column + 1) * _cell + pad);
                        double ya = a.Y + (xa - a.X) / (b.X - a.X) * (b.Y - a.Y), yb = a.Y + (xb - a.X) / (b.X - a.X) * (b.Y - a.Y);
                        low = Math.Max(low, Math.Min(ya, yb));
                        high = Math.Min(high, Math.Max(ya, yb));
                    }
                    int r0 = Row(low - pad), r1 = Row(high + pad);
                    for (int row = r0; row <= r1; row++)
                    {
                        int cell = row * _columns + column;
                        for (int k = _first[cell]; k < _first[cell + 1]; k++)
                        {
                            Vector2 q = _corners[k];
                            if (q.Equals(a) || q.Equals(b) || q.X < a.X || q.X > b.X || q.Y < bottom || q.Y > top)
                                continue;
                            if (Orientation.Turn(a.X, a.Y, b.X, b.Y, q.X, q.Y) == 0) on.Add(q);
                        }
                    }
                }
            }
        }
    }
}
