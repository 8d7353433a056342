using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    /// <summary>
    /// Boxes (a corner is a box of no size) in a tree of the boxes round them: the boxes of a
    /// node halved at the median of their centres across its wider side, until a leaf holds a
    /// few. However the boxes cluster, the tree is as deep as the logarithm of their number,
    /// and its nodes' boxes are only as large as what they hold, so that a query meets the
    /// nodes near what it asks about and no stretch of empty space. Boxes that are not finite
    /// are left to the caller.
    /// </summary>
    internal sealed class BoxTree
    {
        private const int Leaf = 8;

        // the rounding of a side's turn, bounded as a share of its two products, with a wide
        // margin: a node is passed over only when it lies beyond it
        private const double Rounding = 1e-12;

        // each node's box and its boxes, _items[_first[n] .. _end[n]); its children _below[n] and
        // _below[n] + 1, or none (-1) for a leaf
        private readonly List<double> _x0 = new List<double>(), _y0 = new List<double>(), _x1 = new List<double>(), _y1 = new List<double>();
        private readonly List<int> _first = new List<int>(), _end = new List<int>(), _below = new List<int>();
        private readonly int[] _items;
        private readonly int[] _stack;

        /// <summary>The nodes the queries on this thread visited and the boxes they offered so far, for the tests that pin their cost.</summary>
        [ThreadStatic] internal static long Steps;

        /// <summary>The tree of the boxes (x0[i], y0[i]) to (x1[i], y1[i]), each finite and x0 &lt;= x1, y0 &lt;= y1.</summary>
        public BoxTree(double[] x0, double[] y0, double[] x1, double[] y1)
        {
            int count = x0.Length;
            _items = new int[count];
            for (int i = 0; i < count; i++) _items[i] = i;
            var keys = new double[count];
            var pending = new Stack<(int node, int depth)>();
            int deepest = 0;
            Add(x0, y0, x1, y1, 0, count);
            pending.Push((0, 0));
            while (pending.Count > 0)
            {
                (int node, int depth) = pending.Pop();
                deepest = Math.Max(deepest, depth);
                int first = _first[node], end = _end[node];
                if (end - first <= Leaf) continue;
                Zorvik.Tesmar.Interop.PendingSignals.Work(1 + (end - first) / 64);
                // across the wider side of the box of the centres (halved first, so that boxes
                // near the limits of doubles do not overflow)
                double cx0 = double.PositiveInfinity, cy0 = double.PositiveInfinity;
                double cx1 = double.NegativeInfinity, cy1 = double.NegativeInfinity;
                for (int k = first; k < end; k++)
                {
                    int i = _items[k];
                    double cx = x0[i] / 2 + x1[i] / 2, cy = y0[i] / 2 + y1[i] / 2;
                    (cx0, cx1, cy0, cy1) = (Math.Min(cx0, cx), Math.Max(cx1, cx), Math.Min(cy0, cy), Math.Max(cy1, cy));
                }
                bool byX = cx1 - cx0 >= cy1 - cy0;
                // boxes all at one place: a leaf, which a query meets whole or not at all
                if (!((byX ? cx1 - cx0 : cy1 - cy0) > 0)) continue;
                for (int k = first; k < end; k++)
                {
                    int i = _items[k];
                    keys[k] = byX ? x0[i] / 2 + x1[i] / 2 : y0[i] / 2 + y1[i] / 2;
                }
                Array.Sort(keys, _items, first, end - first);
                // halved between two centres apart, nearest the median: were boxes of one centre
                // (a row of corners along a side) parted, a query along that side would meet both
                // halves at every level
                int middle = first + (end - first) / 2, low = middle, high = middle;
                while (low > first && keys[low - 1] == keys[middle]) low--;
                while (high < end && keys[high] == keys[middle]) high++;
                middle = low > first && (high == end || middle - low <= high - middle) ? low : high;
                _below[node] = _first.Count;
                Add(x0, y0, x1, y1, first, middle);
                Add(x0, y0, x1, y1, middle, end);
                pending.Push((_below[node], depth + 1));
                pending.Push((_below[node] + 1, depth + 1));
            }
            // a query's nodes still to visit: each it visits puts back at most its two children
            _stack = new int[deepest + 2];
        }

        private void Add(double[] x0, double[] y0, double[] x1, double[] y1, int first, int end)
        {
            double bx0 = double.PositiveInfinity, by0 = double.PositiveInfinity;
            double bx1 = double.NegativeInfinity, by1 = double.NegativeInfinity;
            for (int k = first; k < end; k++)
            {
                int i = _items[k];
                (bx0, by0, bx1, by1) = (Math.Min(bx0, x0[i]), Math.Min(by0, y0[i]), Math.Max(bx1, x1[i]), Math.Max(by1, y1[i]));
            }
            _x0.Add(bx0);
            _y0.Add(by0);
            _x1.Add(bx1);
            _y1.Add(by1);
            _first.Add(first);
            _end.Add(end);
            _below.Add(-1);
        }

        /// <summary>Adds to `found` the boxes that hold the point (x, y), and a few more near it.</summary>
        public void Holding(double x, double y, List<int> found) => Near(x, y, x, y, 0, 0, 0, found);

        /// <summary>
        /// Adds to `found` every box within `reach` of the side from (ax, ay) to (bx, by), and a few
        /// more near it: those that meet the side's box grown by `reach` and may come within
        /// `reach` of its line. None for a side whose ends are not both finite.
        /// </summary>
        public void Along(double ax, double ay, double bx, double by, double reach, List<int> found)
        {
            if (!double.IsFinite(ax) || !double.IsFinite(ay) || !double.IsFinite(bx) || !double.IsFinite(by)) return;
            Near(Math.Min(ax, bx), Math.Min(ay, by), Math.Max(ax, bx), Math.Max(ay, by), reach > 0 ? reach : 0, bx - ax, by - ay, found,
                 ax, ay);
        }

        private void Near(double x0, double y0, double x1, double y1, double reach, double ux, double uy, List<int> found,
                          double ax = 0, double ay = 0)
        {
            if (_items.Length == 0) return;
            (x0, y0, x1, y1) = (x0 - reach, y0 - reach, x1 + reach, y1 + reach);
            double limit = reach * Magnitude.Of(ux, uy) * (1 + Rounding);
            bool line = ux != 0 || uy != 0;
            int top = 0;
            long steps = 0;
            _stack[top++] = 0;
            while (top > 0)
            {
                int node = _stack[--top];
                steps++;
                // written so that a box of no number meets nothing
                if (!(_x0[node] <= x1 && _x1[node] >= x0 && _y0[node] <= y1 && _y1[node] >= y0)) continue;
                if (line && Away(node, ax, ay, ux, uy, limit)) continue;
                int below = _below[node];
                if (below >= 0)
                {
                    _stack[top++] = below;
                    _stack[top++] = below + 1;
                    continue;
                }
                for (int k = _first[node]; k < _end[node]; k++) found.Add(_items[k]);
                steps += _end[node] - _first[node];
            }
            Steps += steps;
        }

        /// <summary>
        /// Whether the node's box lies all to one side of the line from (ax, ay) along (ux, uy),
        /// further from it than the limit (the reach times the length of (ux, uy)), past the
        /// rounding of its corners' turns: false wherever a turn is not a number.
        /// </summary>
        private bool Away(int node, double ax, double ay, double ux, double uy, double limit)
        {
            bool left = true, right = true;
            for (int corner = 0; corner < 4 && (left || right); corner++)
            {
                double x = corner % 2 == 0 ? _x0[node] : _x1[node], y = corner < 2 ? _y0[node] : _y1[node];
                double along = ux * (y - ay), across = uy * (x - ax), turn = along - across;
                double rounding = Rounding * (Math.Abs(along) + Math.Abs(across));
                left &= turn - rounding > limit;
                right &= turn + rounding < -limit;
            }
            return left || right;
        }
    }
}
