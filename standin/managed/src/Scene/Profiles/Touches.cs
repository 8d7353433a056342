using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    /// <summary>
    /// Where loops touch other than at corners they share: a corner of one loop lying on a
    /// side of another (or of itself), or at a corner of another, to the tolerance of a touch
    /// (Touching). Looked for among the corners in the cells of a grid over them that each
    /// side passes through, about one corner a cell, so that a plate of many holes touching
    /// its side costs about as much as its corners.
    /// </summary>
    internal static class Touches
    {
        // each cell a side passes through and each corner met there: what a grid that fits the
        // corners badly multiplies, counted for the tests that pin the refusal's growth (TouchSteps)
        [ThreadStatic] internal static long TouchSteps;

        /// <summary>
        /// The loops with every side split at the corners lying on it (in their order along
        /// it) and every corner within `tol` of another loop's corner moved onto it, so that
        /// each touch is a corner the loops share exactly; without the spikes that leaves (a
        /// side walked out and straight back), each loop left with less than three corners,
        /// or all on one line, gone; none when the first (the outline) goes. `changed` tells
        /// whether any loop is not as it was.
        /// </summary>
        public static List<List<Vector2>> Split(List<List<Vector2>> loops, double tol, out bool changed)
        {
            var corners = new List<Vector2>();
            foreach (List<Vector2> loop in loops) corners.AddRange(loop);
            var grid = new Grid(corners, tol);
            // each loop's corners with those on its sides, made only for a loop that has some
            var made = new List<Vector2>[loops.Count];
            var on = new List<Vector2>();
            // each corner close to another's, to the one of them first by x then y
            Dictionary<Vector2, Vector2> onto = null;
            Vector2 Onto(Vector2 p)
            {
                for (int k = 0; k < corners.Count && onto.TryGetValue(p, out Vector2 q); k++) p = q;
                return p;
            }
            void Join(Vector2 p, Vector2 q)
            {
                onto ??= new Dictionary<Vector2, Vector2>();
                (p, q) = (Onto(p), Onto(q));
                if (p.Equals(q)) return;
                if (q.X < p.X || (q.X == p.X && q.Y < p.Y)) (p, q) = (q, p);
                onto[q] = p;
            }
            changed = false;
            for (int l = 0; l < loops.Count; l++)
            {
                List<Vector2> loop = loops[l];
                List<Vector2> split = null;
                for (int i = 0; i < loop.Count; i++)
                {
                    Zorvik.Tesmar.Interop.PendingSignals.Work();
                    Vector2 a = loop[i], b = loop[(i + 1) % loop.Count];
                    split?.Add(a);
                    on.Clear();
                    grid.Along(a, b, on);
                    if (on.Count == 0) continue;
                    changed = true;
                    if (split == null)
                    {
                        split = new List<Vector2>(loop.Count + on.Count);
                        for (int k = 0; k <= i; k++) split.Add(loop[k]);
                    }
                    // along the side from a: by the coordinate it changes most in, then the other
                    bool byX = Math.Abs(b.X - a.X) >= Math.Abs(b.Y - a.Y);
                    double way = byX ? Math.Sign(b.X - a.X) : Math.Sign(b.Y - a.Y);
                    double across = byX ? Math.Sign(b.Y - a.Y) : Math.Sign(b.X - a.X);
                    on.Sort((p, q) =>
                    {
                        int first = (way * (byX ? p.X - q.X : p.Y - q.Y)).CompareTo(0.0);
                        return first != 0 ? first : (across * (byX ? p.Y - q.Y : p.X - q.X)).CompareTo(0.0);
                    });
                    foreach (Vector2 p in on)
                    {
                        if (Touching.Close(a, p, tol)) Join(a, p);
                        else if (Touching.Close(b, p, tol)) Join(b, p);
                        else if (!p.Equals(split[split.Count - 1])) split.Add(p);
                    }
                }
                made[l] = split;
            }
            if (!changed) return loops;
            var kept = new List<List<Vector2>>(loops.Count);
            for (int l = 0; l < loops.Count; l++)
            {
                List<Vector2> split = made[l];
                if (onto != null)
                {
                    split ??= new List<Vector2>(loops[l]);
                    for (int k = 0; k < split.Count; k++) split[k] = Onto(split[k]);
                }
                // a loop with nothing on its sides and no corner moved is as the regions made it
                List<Vector2> clean = split == null ? loops[l] : Outlines.Unspiked(Outlines.Distinct(split));
                // a loop of no area that is not a line crosses itself: kept, for the cut to refuse
                bool keep = clean.Count >= 3 && !Outlines.Straight(clean);
                if (kept.Count == 0 && !keep) return new List<List<Vector2>>();
                if (keep) kept.Add(clean);
            }
            return kept;
        }

        private sealed class Grid
        {
            private readonly double _x0, _y0, _cell, _tol;
            private readonly int _columns, _rows;
            private readonly int[] _first;
            private readonly Vector2[] _corners;

            public Grid(List<Vector2> corners, double tol)
            {
                _tol = tol;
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

            /// <summary>
            /// Adds the corners lying on the side from a to b or at its ends, to the tolerance of
            /// a touch (Touching.Near), but for its ends themselves, to `on`.
            /// </summary>
            public void Along(Vector2 a, Vector2 b, List<Vector2> on)
            {
                if (a.X > b.X) (a, b) = (b, a);
                // a little beyond the side for rounding, and as far as a touch reaches
                double pad = Math.Max(1e-6 * _cell, _tol), bottom = Math.Min(a.Y, b.Y) - _tol, top = Math.Max(a.Y, b.Y) + _tol;
                int c0 = Column(a.X - _tol), c1 = Column(b.X + _tol);
                for (int column = c0; column <= c1; column++)
                {
                    // the stretch of the side over the column, a little beyond it for rounding
                    double low = bottom, high = top;
                    if (b.X > a.X)
                    {
                        double xa = Math.Min(b.X, Math.Max(a.X, _x0 + column * _cell - pad)), xb = Math.Max(a.X, Math.Min(b.X, _x0 + (column + 1) * _cell + pad));
                        double ya = a.Y + (xa - a.X) / (b.X - a.X) * (b.Y - a.Y), yb = a.Y + (xb - a.X) / (b.X - a.X) * (b.Y - a.Y);
                        low = Math.Max(low, Math.Min(ya, yb));
                        high = Math.Min(high, Math.Max(ya, yb));
                    }
                    int r0 = Row(low - pad), r1 = Row(high + pad);
                    for (int row = r0; row <= r1; row++)
                    {
                        int cell = row * _columns + column;
                        TouchSteps += 1 + _first[cell + 1] - _first[cell];
                        for (int k = _first[cell]; k < _first[cell + 1]; k++)
                        {
                            Vector2 q = _corners[k];
                            if (q.Equals(a) || q.Equals(b) || q.X < a.X - _tol || q.X > b.X + _tol || q.Y < bottom || q.Y > top)
                                continue;
                            if (Touching.Near(a, b, q, _tol)) on.Add(q);
                        }
                    }
                }
            }
        }
    }
}
