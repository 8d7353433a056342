using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    /// <summary>
    /// Fill and hole told apart by nesting rather than by winding: a loop inside an odd number
    /// of the others is a hole, any other loop fills. Font tools write outer contours either
    /// way round, so a glyph's winding says nothing; how its contours sit in one another does.
    /// </summary>
    internal static class Nesting
    {
        // the points of a loop tried before it is taken as lying on the other's outline all
        // along (as a loop drawn over another's edges does): bounds the work per pair of loops
        private const int MaxTries = 16;

        /// <summary>
        /// The loops without repeated points, each turned counter-clockwise where it fills and
        /// clockwise where it cuts. Loops are taken not to cross one another: one lies inside
        /// another when it is smaller, its box within the other's, and a point of it off the
        /// other's outline lies inside that outline.
        /// </summary>
        public static List<List<Vector2>> Orient(IList<List<Vector2>> contours)
        {
            int count = contours.Count;
            var loops = new List<Vector2>[count];
            var sizes = new double[count];
            var boxes = new (double x0, double y0, double x1, double y1)[count];
            for (int i = 0; i < count; i++)
            {
                loops[i] = Outlines.Distinct(contours[i]);
                sizes[i] = Math.Abs(Outlines.Area(loops[i]));
                boxes[i] = Box(loops[i]);
            }
            var oriented = new List<List<Vector2>>(count);
            for (int i = 0; i < count; i++)
            {
                int depth = 0;
                for (int j = 0; j < count; j++)
                {
                    if (j != i && sizes[j] > sizes[i] && Holds(boxes[j], boxes[i]) && Within(loops[i], loops[j])) depth++;
                }
                oriented.Add(Outlines.Oriented(loops[i], depth % 2 == 0));
            }
            return oriented;
        }

        private static (double x0, double y0, double x1, double y1) Box(List<Vector2> loop)
        {
            double x0 = double.PositiveInfinity, y0 = double.PositiveInfinity;
            double x1 = double.NegativeInfinity, y1 = double.NegativeInfinity;
            foreach (Vector2 p in loop)
            {
                (x0, y0) = (Math.Min(x0, p.X), Math.Min(y0, p.Y));
                (x1, y1) = (Math.Max(x1, p.X), Math.Max(y1, p.Y));
            }
            return (x0, y0, x1, y1);
        }

        private static bool Holds((double x0, double y0, double x1, double y1) outer, (double x0, double y0, double x1, double y1) inner) =>
            outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;

        /// <summary>
        /// Whether the inner loop lies inside the outer one, judged at its first corner off the
        /// outer outline (a hole may touch its outline at a corner), else at the middle of its
        /// first edge off it (a triangle cut from a square's corners touches it everywhere else).
        /// </summary>
        private static bool Within(List<Vector2> inner, List<Vector2> outer)
        {
            int tries = 0;
            for (int k = 0; k < inner.Count && tries < MaxTries; k++, tries++)
            {
                int side = Side(inner[k], outer);
                if (side != 0) return side > 0;
            }
            for (int k = 0; k < inner.Count && tries < 2 * MaxTries; k++, tries++)
            {
                Vector2 a = inner[k], b = inner[(k + 1) % inner.Count];
                int side = Side(new Vector2((a.X + b.X) / 2, (a.Y + b.Y) / 2), outer);
                if (side != 0) return side > 0;
            }
            return false;
        }

        /// <summary>1 inside the loop, -1 outside, 0 on its outline.</summary>
        private static int Side(Vector2 p, List<Vector2> loop)
        {
            bool inside = false;
            for (int i = 0, j = loop.Count - 1; i < loop.Count; j = i++)
            {
                Vector2 a = loop[i], b = loop[j];
                if ((b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X) == 0 && Math.Min(a.X, b.X) <= p.X && p.X <= Math.Max(a.X, b.X) &&
                    Math.Min(a.Y, b.Y) <= p.Y && p.Y <= Math.Max(a.Y, b.Y))
                    return 0;
                if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X) inside = !inside;
            }
            return inside ? 1 : -1;
        }
    }
}
