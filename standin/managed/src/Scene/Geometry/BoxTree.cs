using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    /// <summary>
    /// Boxes (a corner is a box of no size) in a tree of the boxes round them: the boxes of a
    /// node halved at the median of their centres across its wider side, until a leaf holds a
    /// few. However the boxes cluster, the tree is about as deep as the logarithm of their number,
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

        // a node's box and its boxes, _items[First .. End); its children Below and Below + 1, or
        // none (-1) for a leaf
        private struct Node
        {
            public double X0, Y0, X1, Y1;
            public int First, End, Below;
        }

        private readonly Node[] _nodes;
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
            var nodes = new List<Node>();
            var pending = new Stack<(int node, int depth)>();
            int deepest = 0;
            Add(nodes, x0, y0, x1, y1, 0, count);
            pending.Push((0, 0));
            while (pending.Count > 0)
            {
                (int node, int depth) = pending.Pop();
                deepest = Math.Max(deepest, depth);
                int first = nodes[node].First, end = nodes[node].End;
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
                // halved between two centres apart, nearest the median: were boxes of one centre
                // (a row of corners along a side) parted, a query along that side would meet both
                // halves at every level
                int middle = first + (end - first) / 2;
                (int low, int high) = Select(keys, _items, first, end, middle);
                middle = low > first && (high == end || middle - low <= high - middle) ? low : high;
                int below = nodes.Count;
                Node halved = nodes[node];
                halved.Below = below;
                nodes[node] = halved;
                Add(nodes, x0, y0, x1, y1, first, middle);
                Add(nodes, x0, y0, x1, y1, middle, end);
                pending.Push((below, depth + 1));
                pending.Push((below + 1, depth + 1));
            }
            _nodes = nodes.ToArray();
            // a query's nodes still to visit: each it visits puts back at most its two children
            _stack = new int[deepest + 2];
        }

        /// <summary>
        /// Puts the keys of keys[first .. end) (and their items alike) in order about the one
        /// k-th in order: those below it before it, those above after it, each part in no order,
        /// parted three ways round a median of three until the part holding k is small or has
        /// been parted more often than twice the logarithm of its keys, then sorted. Returns
        /// where the keys equal to it lie, one after another.
        /// </summary>
        private static (int low, int high) Select(double[] keys, int[] items, int first, int end, int k)
        {
            int lo = first, hi = end, left = 2 * (int)Math.Log2(end - first + 1);
            while (true)
            {
                if (hi - lo <= 16 || left-- == 0)
                {
                    Array.Sort(keys, items, lo, hi - lo);
                    break;
                }
                double a = keys[lo], b = keys[lo + (hi - lo) / 2], c = keys[hi - 1];
                double pivot = Math.Max(Math.Min(a, b), Math.Min(Math.Max(a, b), c));
                // [lo, below) under the pivot, [below, i) at it, [above, hi) over it
                int below = lo, i = lo, above = hi;
                while (i < above)
                {
                    if (keys[i] < pivot) Swap(keys, items, below++, i++);
                    else if (keys[i] > pivot) Swap(keys, items, i, --above);
                    else i++;
                }
                if (k < below) hi = below;
                else if (k >= above) lo = above;
                else break;
            }
            // every key before lo lies below those from it on, every key from hi on above them
            int low = k, high = k + 1;
            while (low > first && keys[low - 1] == keys[k]) low--;
            while (high < end && keys[high] == keys[k]) high++;
            return (low, high);
        }

        private static void Swap(double[] keys, int[] items, int i, int j)
        {
            (keys[i], keys[j]) = (keys[j], keys[i]);
            (items[i], items[j]) = (items[j], items[i]);
        }

        private void Add(List<Node> nodes, double[] x0, double[] y0, double[] x1, double[] y1, int first, int end)
        {
            var node = new Node
            {
                X0 = double.PositiveInfinity, Y0 = double.PositiveInfinity, X1 = double.NegativeInfinity, Y1 = double.NegativeInfinity,
                First = first, End = end, Below = -1,
            };
            for (int k = first; k < end; k++)
            {
                int i = _items[k];
                (node.X0, node.Y0, node.X1, node.Y1) = (Math.Min(node.X0, x0[i]), Math.Min(node.Y0, y0[i]), Math.Max(node.X1, x1[i]),
                                                        Math.Max(node.Y1, y1[i]));
            }
            nodes.Add(node);
        }

        /// <summary>Adds to `found` the boxes that hold the point (x, y), and a few more near it.</summary>
        public void Holding(double x, double y, List<int> found) => Near(x, y, x, y, 0, 0, 0, found);

        /// <summary>
        /// Adds to `found` every box within `reach` of the side from (ax, ay) to (bx, by), and a few
        /// more near it: those that meet the side's box grown by `reach` and may come within
        /// `reach` of its line. None for a side whose ends are not both finite.
        /// </summary>
        public void Along(double ax, double ay, double bx, double by, double reach, List<int> found) =>
            Along(ax, ay, bx, by, reach, found, long.MaxValue);

        /// <summary>
        /// Along, given up once it has taken more than `most` steps (nodes visited and boxes
        /// offered): false then, `found` holding some of the boxes.
        /// </summary>
        public bool Along(double ax, double ay, double bx, double by, double reach, List<int> found, long most)
        {
            if (!double.IsFinite(ax) || !double.IsFinite(ay) || !double.IsFinite(bx) || !double.IsFinite(by)) return true;
            return Near(Math.Min(ax, bx), Math.Min(ay, by), Math.Max(ax, bx), Math.Max(ay, by), reach > 0 ? reach : 0, bx - ax, by - ay, found,
                        most, ax, ay);
        }

        private bool Near(double x0, double y0, double x1, double y1, double reach, double ux, double uy, List<int> found,
                          long most = long.MaxValue, double ax = 0, double ay = 0)
        {
            if (_items.Length == 0) return true;
            (x0, y0, x1, y1) = (x0 - reach, y0 - reach, x1 + reach, y1 + reach);
            double limit = reach * Magnitude.Of(ux, uy) * (1 + Rounding);
            // along an axis, or of no length, the side's box is as near as its line
            bool line = ux != 0 && uy != 0;
            int top = 0;
            long steps = 0;
            _stack[top++] = 0;
            while (top > 0)
            {
                if (steps > most)
                {
                    Steps += steps;
                    return false;
                }
                ref Node node = ref _nodes[_stack[--top]];
                steps++;
                // written so that a box of no number meets nothing
                if (!(node.X0 <= x1 && node.X1 >= x0 && node.Y0 <= y1 && node.Y1 >= y0)) continue;
                if (line && Away(ref node, ax, ay, ux, uy, limit)) continue;
                if (node.Below >= 0)
                {
                    _stack[top++] = node.Below;
                    _stack[top++] = node.Below + 1;
                    continue;
                }
                for (int k = node.First; k < node.End; k++) found.Add(_items[k]);
                steps += node.End - node.First;
            }
            Steps += steps;
            return true;
        }

        /// <summary>
        /// Whether the node's box lies all to one side of the line from (ax, ay) along (ux, uy),
        /// further from it than the limit (the reach times the length of (ux, uy)), past the
        /// rounding of its corners' turns: false wherever a turn is not a number.
        /// </summary>
        private static bool Away(ref Node node, double ax, double ay, double ux, double uy, double limit)
        {
            bool left = true, right = true;
            for (int corner = 0; corner < 4 && (left || right); corner++)
            {
                double x = corner % 2 == 0 ? node.X0 : node.X1, y = corner < 2 ? node.Y0 : node.Y1;
                double along = ux * (y - ay), across = uy * (x - ax), turn = along - across;
                double rounding = Rounding * (Math.Abs(along) + Math.Abs(across));
                left &= turn - rounding > limit;
                right &= turn + rounding < -limit;
            }
            return left || right;
        }
    }
}
