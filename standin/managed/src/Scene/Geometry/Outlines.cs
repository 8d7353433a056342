using System;
using System.Collections.Generic;
using System.Linq;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    internal static class Outlines
    {
        /// <summary>Points on round outlines: a full turn is sampled with this many points.</summary>
        public const int RoundSteps = 24;

        /// <summary>
        /// The signed area (positive for counter-clockwise loops), summed from the loop's first
        /// corner: from the origin, a loop far from it would be lost to the rounding of products
        /// of its place.
        /// </summary>
        public static double Area(IList<Vector2> loop)
        {
            if (loop.Count < 3) return 0;
            double sum = 0, x0 = loop[0].X, y0 = loop[0].Y;
            for (int i = 1; i + 1 < loop.Count; i++)
            {
                Vector2 a = loop[i], b = loop[i + 1];
                sum += (a.X - x0) * (b.Y - y0) - (b.X - x0) * (a.Y - y0);
            }
            return sum / 2;
        }

        /// <summary>The centre of the area the regions fill, their holes left out; null when they fill none.</summary>
        public static Vector2? Centroid(IEnumerable<Region> regions)
        {
            // from a corner of the shape, as the area is
            double twice = 0, mx = 0, my = 0, x0 = double.NaN, y0 = 0;
            foreach (Region region in regions)
            {
                foreach (List<Vector2> loop in region.Holes.Prepend(region.Outer))
                {
                    if (double.IsNaN(x0) && loop.Count > 0) (x0, y0) = (loop[0].X, loop[0].Y);
                    for (int i = 0; i < loop.Count; i++)
                    {
                        Vector2 a = loop[i] - new Vector2(x0, y0), b = loop[(i + 1) % loop.Count] - new Vector2(x0, y0);
                        double cross = a.X * b.Y - b.X * a.Y;
                        twice += cross;
                        mx += (a.X + b.X) * cross;
                        my += (a.Y + b.Y) * cross;
                    }
                }
            }
            if (twice == 0) return null;
            return new Vector2(x0 + mx / (3 * twice), y0 + my / (3 * twice));
        }

        public static List<Vector2> Oriented(List<Vector2> loop, bool counterClockwise)
        {
            var copy = new List<Vector2>(loop);
            if (Area(copy) > 0 != counterClockwise) copy.Reverse();
            return copy;
        }

        /// <summary>
        /// 1 inside the loop, -1 outside, 0 on its outline to the tolerance of a touch
        /// (TouchTolerance.Near; 0 for on it exactly): by the turns of its edges, exact wherever it
        /// lies.
        /// </summary>
        public static int Side(Vector2 p, IList<Vector2> loop, double tol = 0)
        {
            bool inside = false;
            for (int i = 0, j = loop.Count - 1; i < loop.Count; j = i++)
            {
                Vector2 a = loop[i], b = loop[j];
                if (On(a, b, p, tol)) return 0;
                if (Crosses(a, b, p)) inside = !inside;
            }
            return inside ? 1 : -1;
        }

        /// <summary>Whether p lies on the side from a to b, exactly or (for a tolerance) to the tolerance of a touch.</summary>
        internal static bool On(Vector2 a, Vector2 b, Vector2 p, double tol)
        {
            double turn = Orientation.Turn(a.X, a.Y, b.X, b.Y, p.X, p.Y);
            if (turn == 0 && Math.Min(a.X, b.X) <= p.X && p.X <= Math.Max(a.X, b.X) && Math.Min(a.Y, b.Y) <= p.Y && p.Y <= Math.Max(a.Y, b.Y))
                return true;
            return tol > 0 && TouchTolerance.Near(a, b, p, tol);
        }

        /// <summary>Whether the ray from p to +x crosses the side from a to b (p off it): the side runs across the line through p, p to the left of it taken upward.</summary>
        internal static bool Crosses(Vector2 a, Vector2 b, Vector2 p) =>
            (a.Y > p.Y) != (b.Y > p.Y) && (b.Y > a.Y ? Orientation.Turn(a.X, a.Y, b.X, b.Y, p.X, p.Y) > 0
                                                       : Orientation.Turn(a.X, a.Y, b.X, b.Y, p.X, p.Y) < 0);

        /// <summary>
        /// Whether the inner loop lies inside the outer one, loops taken not to cross: judged at
        /// its first corner off the outer outline (a hole may touch its outline at corners and
        /// along stretches, from whichever corner it is listed), else at the middle of its first
        /// edge off it (a triangle cut from a square's corners touches it everywhere else); a
        /// loop on the outline all along is not inside. On the outline is to the tolerance of a
        /// touch for both loops (TouchTolerance), the inner loop's coordinates reaching
        /// `innerReach` (TouchTolerance.Reach).
        /// </summary>
        public static bool Within(List<Vector2> inner, double innerReach, OutlineSides outer)
        {
            double tol = TouchTolerance.Tolerance(Math.Max(innerReach, outer.Reach));
            for (int k = 0; k < inner.Count; k++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                int side = outer.Side(inner[k], tol);
                if (side != 0) return side > 0;
            }
            for (int k = 0; k < inner.Count; k++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                Vector2 a = inner[k], b = inner[(k + 1) % inner.Count];
                int side = outer.Side(new Vector2(a.X + (b.X - a.X) / 2, a.Y + (b.Y - a.Y) / 2), tol);
                if (side != 0) return side > 0;
            }
            return false;
        }

        /// <summary>
        /// Groups loops into regions: each clockwise loop becomes a hole of the smallest filled
        /// loop holding it (the first such loop of that area, in loop order). Every loop is
        /// taken without its repeated points and its spikes, whichever profile made it. A corner
        /// that is not finite, a hole that no filled loop holds, and a loop of no area that
        /// crosses itself, are refused.
        /// </summary>
        public static List<Region> Regions(IEnumerable<List<Vector2>> loops)
        {
            var regions = new List<Region>();
            var areas = new List<double>();
            var holes = new List<List<Vector2>>();
            foreach (List<Vector2> given in loops)
            {
                Sizes.Corners(given);
                List<Vector2> loop = Unspiked(Distinct(given));
                if (loop.Count < 3) continue;
                double area = Area(loop);
                if (area > 0)
                {
                    regions.Add(new Region(loop));
                    areas.Add(area);
                }
                else if (area < 0)
                {
                    holes.Add(loop);
                }
                else if (!Straight(loop))
                {
                    // winding round as much area one way as the other, it crosses itself: kept,
                    // so that the cut refuses it, saying where
                    regions.Add(new Region(loop));
                    areas.Add(0);
                }
            }
            if (holes.Count == 0) return regions;
            // a text holds a filled loop and its holes per glyph: looking only at the loops
            // whose boxes hold a hole keeps the grouping linear in the number of loops
            var index = new RegionIndex(regions);
            var near = new List<int>();
            // each filled outline's sides made ready once, when a hole first asks about it
            var outlines = new OutlineSides[regions.Count];
            foreach (List<Vector2> hole in holes)
            {
                // a loop holding the hole holds the middle of its box (its corners only to the
                // tolerance of a touch): that finds the loops near
                int holder = -1;
                (double x0, double y0, double x1, double y1) = Box(hole);
                index.Near(new Vector2(x0 + (x1 - x0) / 2, y0 + (y1 - y0) / 2), near);
                double reach = TouchTolerance.Reach(hole);
                foreach (int r in near)
                {
                    bool smaller = holder < 0 || areas[r] < areas[holder] || (areas[r] == areas[holder] && r < holder);
                    if (smaller && Within(hole, reach, outlines[r] ?? (outlines[r] = new OutlineSides(regions[r].Outer)))) holder = r;
                }
                if (holder < 0) throw Outside(hole, reach, regions, outlines, near);
                regions[holder].Holes.Add(hole);
            }
            return regions;
        }

        /// <summary>
        /// The refusal of a hole no filled outline holds: as loops that cross, where they do,
        /// when some corner of it lies inside a filled outline near it, else as a hole outside.
        /// </summary>
        private static Exception Outside(List<Vector2> hole, double reach, List<Region> regions, OutlineSides[] outlines, List<int> near)
        {
            foreach (int r in near)
            {
                OutlineSides outer = outlines[r] ?? (outlines[r] = new OutlineSides(regions[r].Outer));
                double tol = TouchTolerance.Tolerance(Math.Max(reach, outer.Reach));
                int inside = -1, outside = -1;
                for (int k = 0; k < hole.Count && (inside < 0 || outside < 0); k++)
                {
                    Zorvik.Tesmar.Interop.PendingSignals.Work();
                    int side = outer.Side(hole[k], tol);
                    if (side > 0 && inside < 0) inside = k;
                    if (side < 0 && outside < 0) outside = k;
                }
                if (inside >= 0 && outside >= 0) return Sizes.Loops("loops that cross", Crossing(hole, outside, outer.Loop, tol));
            }
            return Sizes.Loops("a hole outside every filled outline", hole[0]);
        }

        /// <summary>
        /// Where a loop with its corner `start` outside the outline crosses into it, walking on
        /// from there: at the first corner on the outline (to the tolerance of a touch) when the
        /// walk meets one, else where the side that comes back inside crosses the outline's.
        /// </summary>
        public static Vector2 Crossing(List<Vector2> loop, int start, List<Vector2> outline, double tol)
        {
            int k = start;
            for (int walked = 0; walked < loop.Count; walked++)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                Vector2 p = loop[k], q = loop[(k + 1) % loop.Count];
                int side = Side(q, outline, tol);
                if (side == 0) return q;
                if (side > 0)
                {
                    for (int i = 0, j = outline.Count - 1; i < outline.Count; j = i++)
                    {
                        Vector2 a = outline[j], b = outline[i];
                        double d1 = Orientation.Turn(a.X, a.Y, b.X, b.Y, p.X, p.Y), d2 = Orientation.Turn(a.X, a.Y, b.X, b.Y, q.X, q.Y);
                        double d3 = Orientation.Turn(p.X, p.Y, q.X, q.Y, a.X, a.Y), d4 = Orientation.Turn(p.X, p.Y, q.X, q.Y, b.X, b.Y);
                        if ((d1 > 0) == (d2 > 0) || (d3 > 0) == (d4 > 0) || d1 == 0 || d2 == 0) continue;
                        double t = d1 / (d1 - d2);
                        return new Vector2(p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y));
                    }
                    return q;
                }
                k = (k + 1) % loop.Count;
            }
            return loop[start];
        }

        /// <summary>The box the points lie in (from +infinity to -infinity for none).</summary>
        public static (double x0, double y0, double x1, double y1) Box(List<Vector2> points)
        {
            double x0 = double.PositiveInfinity, y0 = double.PositiveInfinity;
            double x1 = double.NegativeInfinity, y1 = double.NegativeInfinity;
            foreach (Vector2 p in points)
            {
                (x0, y0) = (Math.Min(x0, p.X), Math.Min(y0, p.Y));
                (x1, y1) = (Math.Max(x1, p.X), Math.Max(y1, p.Y));
            }
            return (x0, y0, x1, y1);
        }

        /// <summary>Whether every corner of the loop lies on one line.</summary>
        public static bool Straight(List<Vector2> loop)
        {
            Vector2 a = loop[0];
            int k = 1;
            while (k < loop.Count && loop[k].Equals(a)) k++;
            if (k == loop.Count) return true;
            Vector2 b = loop[k];
            foreach (Vector2 c in loop)
            {
                if (Orientation.Turn(a.X, a.Y, b.X, b.Y, c.X, c.Y) != 0) return false;
            }
            return true;
        }

        /// <summary>
        /// The loop without its spikes: where it runs out to a corner and straight back (the
        /// corners before and after are one), the corner and the way back bound no area and
        /// go, until none is left (a flange of no thickness leaves the rest of its shape).
        /// </summary>
        public static List<Vector2> Unspiked(List<Vector2> loop)
        {
            if (loop.Count < 3) return loop;
            bool any = false;
            for (int i = 0; i < loop.Count && !any; i++) any = loop[(i + loop.Count - 1) % loop.Count].Equals(loop[(i + 1) % loop.Count]);
            if (!any) return loop;
            // the corners kept, as a stack: a corner that takes the loop back to the one below
            // the top ends a spike, which goes; round the end, the first corners are met again
            var kept = new List<Vector2>(loop.Count);
            foreach (Vector2 p in loop) Push(kept, p);
            int start = 0;
            while (kept.Count - start >= 3)
            {
                int n = kept.Count;
                if (kept[n - 1].Equals(kept[start])) kept.RemoveAt(n - 1);
                else if (kept[n - 2].Equals(kept[start])) kept.RemoveRange(n - 2, 2);
                else if (kept[n - 1].Equals(kept[start + 1]))
                {
                    kept.RemoveAt(n - 1);
                    start++;
                }
                else
                {
                    break;
                }
            }
            kept.RemoveRange(0, start);
            return kept;
        }

        private static void Push(List<Vector2> kept, Vector2 p)
        {
            int n = kept.Count;
            if (n > 0 && kept[n - 1].Equals(p)) return;
            if (n > 1 && kept[n - 2].Equals(p)) kept.RemoveAt(n - 1);
            else kept.Add(p);
        }

        /// <summary>
        /// The regions by their bounding boxes, in a tree of them (BoxTree), however they
        /// cluster; a region whose box is not finite is kept aside and offered for every point.
        /// A region whose box holds a point is always offered for it.
        /// </summary>
        private sealed class RegionIndex
        {
            private readonly List<int> _wide = new List<int>();
            private readonly List<int> _boxed = new List<int>();
            private readonly BoxTree _tree;
            private readonly List<int> _found = new List<int>();

            public RegionIndex(List<Region> regions)
            {
                var boxes = new List<(double x0, double y0, double x1, double y1)>(regions.Count);
                for (int r = 0; r < regions.Count; r++)
                {
                    var box = Box(regions[r].Outer);
                    if (double.IsFinite(box.x0) && double.IsFinite(box.y0) && double.IsFinite(box.x1) && double.IsFinite(box.y1))
                    {
                        _boxed.Add(r);
                        boxes.Add(box);
                    }
                    else
                    {
                        _wide.Add(r);
                    }
                }
                var x0 = new double[boxes.Count];
                var y0 = new double[boxes.Count];
                var x1 = new double[boxes.Count];
                var y1 = new double[boxes.Count];
                for (int k = 0; k < boxes.Count; k++) (x0[k], y0[k], x1[k], y1[k]) = boxes[k];
                _tree = new BoxTree(x0, y0, x1, y1);
            }

            /// <summary>Fills `near` with the regions that may hold the point.</summary>
            public void Near(Vector2 p, List<int> near)
            {
                near.Clear();
                near.AddRange(_wide);
                // a point that is not finite lies in no finite box
                _found.Clear();
                _tree.Holding(p.X, p.Y, _found);
                foreach (int k in _found) near.Add(_boxed[k]);
            }
        }

        public static List<Vector2> Ellipse(double cx, double cy, double rx, double ry, bool counterClockwise = true)
        {
            var loop = new List<Vector2>(RoundSteps);
            for (int i = 0; i < RoundSteps; i++)
            {
                double t = 2 * Math.PI * i / RoundSteps;
                loop.Add(new Vector2(cx + rx * Math.Cos(t), cy + ry * Math.Sin(t)));
            }
            if (!counterClockwise) loop.Reverse();
            return loop;
        }

        /// <summary>The loop through the points (x0, y0, x1, y1 ...), moved by (dx, dy).</summary>
        public static List<Vector2> Polygon(double dx, double dy, params double[] xy)
        {
            var loop = new List<Vector2>(xy.Length / 2);
            for (int i = 0; i + 1 < xy.Length; i += 2) loop.Add(new Vector2(xy[i] + dx, xy[i + 1] + dy));
            return loop;
        }

        /// <summary>A centred rectangle, its corners rounded with quarter circles of 4 steps when the radius is positive.</summary>
        public static List<Vector2> Rectangle(double x, double y, double radius, bool counterClockwise = true)
        {
            double r = Math.Min(Math.Max(radius, 0), Math.Min(Math.Abs(x), Math.Abs(y)) / 2);
            var loop = new List<Vector2>();
            double[][] corners = { new[] { x / 2, -y / 2 }, new[] { x / 2, y / 2 }, new[] { -x / 2, y / 2 }, new[] { -x / 2, -y / 2 } };
            for (int c = 0; c < 4; c++)
            {
                if (r == 0)
                {
                    loop.Add(new Vector2(corners[c][0], corners[c][1]));
                    continue;
                }
                double cx = corners[c][0] - Math.Sign(corners[c][0]) * r, cy = corners[c][1] - Math.Sign(corners[c][1]) * r;
                double start = -Math.PI / 2 + c * Math.PI / 2;
                // a radius of half the side before this corner leaves that side no length: the
                // arc starts where the last one ended (rounded apart by the sines)
                bool sideless = (c % 2 == 0 ? Math.Abs(x) : Math.Abs(y)) - 2 * r == 0;
                for (int k = sideless ? 1 : 0; k <= 4; k++)
                {
                    double t = start + Math.PI / 2 * k / 4;
                    loop.Add(new Vector2(cx + r * Math.Cos(t), cy + r * Math.Sin(t)));
                }
            }
            if (!counterClockwise) loop.Reverse();
            return loop;
        }

        public static List<Vector2> Flat(IEnumerable<Vector3> points)
        {
            var loop = new List<Vector2>();
            foreach (Vector3 p in points) loop.Add(new Vector2(p.X, p.Y));
            return loop;
        }

        /// <summary>
        /// The loop without the points that repeat the one before them, round its end too: a
        /// loop closed by repeating its first point (as many tools write one), or a corner given
        /// twice, would make an edge of no length, and the sweep a wall of no width along it.
        /// </summary>
        public static List<Vector2> Distinct(List<Vector2> loop)
        {
            var distinct = new List<Vector2>(loop.Count);
            foreach (Vector2 p in loop)
            {
                if (distinct.Count == 0 || !p.Equals(distinct[distinct.Count - 1])) distinct.Add(p);
            }
            while (distinct.Count > 1 && distinct[0].Equals(distinct[distinct.Count - 1])) distinct.RemoveAt(distinct.Count - 1);
            return distinct;
        }
    }
}
