using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    /// <summary>
    /// An outline made ready for the points and loops asked about it: the reach of its
    /// coordinates (for the tolerance of a touch) and its sides in a tree of their boxes
    /// (BoxTree), both made once. Which side of it a point lies is answered as Outlines.Side
    /// answers it, from the sides near the point and those across a ray from it to the edge of
    /// the outline's box, so that a fine rim round many holes is not walked whole for each:
    /// the ray of the four along the axes whose query in the tree ends first (each given
    /// steps that double from a few, in turn, the shortest first), so that a hole in a comb's
    /// tooth asks the sides across the tooth and not those of every tooth beside it.
    /// </summary>
    internal sealed class OutlineSides
    {
        // below this many sides the tree costs more than a walk round them
        private const int Few = 32;

        // the steps each ray is first given (a ray across a few sides of a fine rim takes a few tens)
        private const long Start = 64;

        /// <summary>The sides the queries on this thread asked and the tree's nodes they visited to find them, for the tests that pin their cost.</summary>
        [ThreadStatic] internal static long Steps;

        public readonly List<Vector2> Loop;

        /// <summary>The largest finite coordinate magnitude of the outline (TouchTolerance.Reach).</summary>
        public readonly double Reach;

        private readonly BoxTree _tree;
        // the sides the tree holds by their first corners, and those with an end not finite,
        // which every point is asked against
        private readonly int[] _boxed;
        private readonly List<int> _wide = new List<int>();
        // the outline's box, where the rays end
        private readonly double _left, _bottom, _right, _top;
        private readonly List<int> _found = new List<int>();

        public OutlineSides(List<Vector2> loop)
        {
            Loop = loop;
            Reach = TouchTolerance.Reach(loop);
            if (loop.Count <= Few) return;
            var boxed = new List<int>(loop.Count);
            for (int i = 0; i < loop.Count; i++)
            {
                Vector2 a = loop[i], b = loop[(i + 1) % loop.Count];
                if (double.IsFinite(a.X) && double.IsFinite(a.Y) && double.IsFinite(b.X) && double.IsFinite(b.Y)) boxed.Add(i);
                else _wide.Add(i);
            }
            _boxed = boxed.ToArray();
            var x0 = new double[_boxed.Length];
            var y0 = new double[_boxed.Length];
            var x1 = new double[_boxed.Length];
            var y1 = new double[_boxed.Length];
            (_left, _bottom, _right, _top) = (double.PositiveInfinity, double.PositiveInfinity, double.NegativeInfinity, double.NegativeInfinity);
            for (int k = 0; k < _boxed.Length; k++)
            {
                Vector2 a = loop[_boxed[k]], b = loop[(_boxed[k] + 1) % loop.Count];
                (x0[k], y0[k], x1[k], y1[k]) = (Math.Min(a.X, b.X), Math.Min(a.Y, b.Y), Math.Max(a.X, b.X), Math.Max(a.Y, b.Y));
                (_left, _bottom, _right, _top) = (Math.Min(_left, x0[k]), Math.Min(_bottom, y0[k]), Math.Max(_right, x1[k]), Math.Max(_top, y1[k]));
            }
            _tree = new BoxTree(x0, y0, x1, y1);
        }

        /// <summary>1 inside the outline, -1 outside, 0 on it to `tol` (Outlines.Side, the same answer).</summary>
        public int Side(Vector2 p, double tol)
        {
            if (_tree == null)
            {
                Steps += Loop.Count;
                return Outlines.Side(p, Loop, tol);
            }
            long before = BoxTree.Steps;
            try
            {
                // a side p lies on to the tolerance has p in its box grown by the tolerance:
                // grown by twice it, no rounding of the distance loses one
                Asked(p.X, p.Y, p.X, p.Y, 2 * tol);
                foreach (int i in _found)
                {
                    if (Outlines.On(Loop[(i + 1) % Loop.Count], Loop[i], p, tol)) return 0;
                }
                if (_wide.Count > 0)
                {
                    // a side the ray from p to +x crosses has its box across the ray
                    Asked(p.X, p.Y, Math.Max(p.X, _right), p.Y, 0);
                    bool inside = false;
                    foreach (int i in _found)
                    {
                        Vector2 a = Loop[(i + 1) % Loop.Count], b = Loop[i];
                        // a side of the wide ones p lies on
                        if (Outlines.On(a, b, p, tol)) return 0;
                        if (Outlines.Crosses(a, b, p)) inside = !inside;
                    }
                    return inside ? 1 : -1;
                }
                // p lies on no side exactly (those near it were asked): every ray from it crosses
                // the outline an odd number of times or every one an even number. Each round
                // gives each ray twice the steps of the round before, so that the first to end
                // costs at most 16 times the steps of the ray that takes fewest (or 4 times
                // Start): O(log n) and the boxes it meets
                Span<int> ways = stackalloc int[4];
                Span<double> lengths = stackalloc double[4];
                for (int way = 0; way < 4; way++)
                {
                    // the shortest first: a ray across less of the box tends to meet fewer sides
                    double length = way == 0 ? _right - p.X : way == 1 ? _top - p.Y : way == 2 ? p.X - _left : p.Y - _bottom;
                    int k = way;
                    for (; k > 0 && !(lengths[k - 1] <= length); k--) (ways[k], lengths[k]) = (ways[k - 1], lengths[k - 1]);
                    (ways[k], lengths[k]) = (way, length);
                }
                for (long most = Start; ; most *= 2)
                {
                    foreach (int way in ways)
                    {
                        if (Ray(p, way, most, out bool inside)) return inside ? 1 : -1;
                    }
                }
            }
            finally
            {
                Steps += BoxTree.Steps - before;
            }
        }

        /// <summary>
        /// Whether the ray from p the way given (+x, +y, -x, -y) to the edge of the outline's
        /// box was asked of the tree within `most` steps, and then whether it crosses the
        /// outline an odd number of times (Outlines.Crosses, in the plane turned so that the
        /// ray runs to +x: the same exact turns, a half-open rule of its own).
        /// </summary>
        private bool Ray(Vector2 p, int way, long most, out bool inside)
        {
            inside = false;
            _found.Clear();
            double x = way == 0 ? Math.Max(p.X, _right) : way == 2 ? Math.Min(p.X, _left) : p.X;
            double y = way == 1 ? Math.Max(p.Y, _top) : way == 3 ? Math.Min(p.Y, _bottom) : p.Y;
            bool done = _tree.Along(p.X, p.Y, x, y, 0, _found, most);
            Steps += _found.Count;
            if (!done) return false;
            Vector2 q = Turned(p, way);
            foreach (int k in _found)
            {
                int i = _boxed[k];
                if (Outlines.Crosses(Turned(Loop[(i + 1) % Loop.Count], way), Turned(Loop[i], way), q)) inside = !inside;
            }
            return true;
        }

        // the point turned by quarter turns so that the way given runs to +x
        private static Vector2 Turned(Vector2 p, int way) =>
            way == 0 ? p : way == 1 ? new Vector2(p.Y, -p.X) : way == 2 ? new Vector2(-p.X, -p.Y) : new Vector2(-p.Y, p.X);

        /// <summary>Fills _found with the sides whose boxes meet the box (x0, y0) to (x1, y1) grown by `reach`, and the wide ones.</summary>
        private void Asked(double x0, double y0, double x1, double y1, double reach)
        {
            _found.Clear();
            _tree.Along(x0, y0, x1, y1, reach, _found);
            for (int k = 0; k < _found.Count; k++) _found[k] = _boxed[_found[k]];
            _found.AddRange(_wide);
            Steps += _found.Count;
        }
    }
}
