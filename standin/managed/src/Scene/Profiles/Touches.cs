using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    /// <summary>
    /// Where loops touch other than at corners they share: a corner of one loop lying on a
    /// side of another (or of itself). Looked for only once a cut has refused the loops as
    /// they are, among the corners of a tree of them (BoxTree) that each side passes near, so
    /// that the touches cost about as much as the corners however they cluster: a round hole
    /// touching the side of a wide plate, many holes in one corner of a large sheet.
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
            var index = new Corners(corners);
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
                    index.Along(a, b, 0, on);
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

        /// <summary>The places of the loops' corners in a tree of them (BoxTree); a corner that is not finite lies on no side.</summary>
        private sealed class Corners
        {
            private readonly Vector2[] _corners;
            private readonly BoxTree _tree;
            private readonly List<int> _found = new List<int>();

            public Corners(List<Vector2> corners)
            {
                // each place once: loops that share corners, or many at one place, offer it once
                var distinct = new HashSet<Vector2>();
                var finite = new List<Vector2>(corners.Count);
                foreach (Vector2 p in corners)
                {
                    if (double.IsFinite(p.X) && double.IsFinite(p.Y) && distinct.Add(p)) finite.Add(p);
                }
                _corners = finite.ToArray();
                var x = new double[_corners.Length];
                var y = new double[_corners.Length];
                for (int k = 0; k < _corners.Length; k++) (x[k], y[k]) = (_corners[k].X, _corners[k].Y);
                _tree = new BoxTree(x, y, x, y);
            }

            /// <summary>
            /// Adds the corners lying on the side from a to b, but for its ends, to `on`: of those
            /// within `reach` of the side's box, each found near it in the tree.
            /// </summary>
            public void Along(Vector2 a, Vector2 b, double reach, List<Vector2> on)
            {
                if (a.X > b.X) (a, b) = (b, a);
                double bottom = Math.Min(a.Y, b.Y), top = Math.Max(a.Y, b.Y);
                _found.Clear();
                _tree.Along(a.X, a.Y, b.X, b.Y, reach, _found);
                foreach (int k in _found)
                {
                    Vector2 q = _corners[k];
                    if (q.Equals(a) || q.Equals(b) || q.X < a.X - reach || q.X > b.X + reach || q.Y < bottom - reach || q.Y > top + reach)
                        continue;
                    if (Orientation.Turn(a.X, a.Y, b.X, b.Y, q.X, q.Y) == 0) on.Add(q);
                }
            }
        }
    }
}
