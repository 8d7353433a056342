using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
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
        /// <summary>
        /// The loops without repeated points, each turned counter-clockwise where it fills and
        /// clockwise where it cuts. Loops are taken not to cross one another (the cut refuses
        /// those that do): one lies inside another when it is smaller, its box within the
        /// other's, and it lies inside that outline (Outlines.Within), both to the tolerance of
        /// a touch (TouchTolerance): a counter touching its outline's extreme side lies within it
        /// however the glyph's scaling rounds it.
        /// </summary>
        public static List<List<Vector2>> Orient(IList<List<Vector2>> contours)
        {
            int count = contours.Count;
            var loops = new List<Vector2>[count];
            var sizes = new double[count];
            var boxes = new (double x0, double y0, double x1, double y1)[count];
            var tols = new double[count];
            var sides = new OutlineSides[count];
            for (int i = 0; i < count; i++)
            {
                loops[i] = Outlines.Distinct(contours[i]);
                sizes[i] = Math.Abs(Outlines.Area(loops[i]));
                boxes[i] = Outlines.Box(loops[i]);
                sides[i] = new OutlineSides(loops[i]);
                tols[i] = TouchTolerance.Tolerance(sides[i].Reach);
            }
            var oriented = new List<List<Vector2>>(count);
            for (int i = 0; i < count; i++)
            {
                int depth = 0;
                for (int j = 0; j < count; j++)
                {
                    if (j != i && sizes[j] > sizes[i] && Holds(boxes[j], boxes[i], Math.Max(tols[i], tols[j])) &&
                        Outlines.Within(loops[i], sides[i].Reach, sides[j]))
                        depth++;
                }
                oriented.Add(Outlines.Oriented(loops[i], depth % 2 == 0));
            }
            return oriented;
        }

        private static bool Holds((double x0, double y0, double x1, double y1) outer, (double x0, double y0, double x1, double y1) inner,
                                  double tol) =>
            outer.x0 - tol <= inner.x0 && outer.y0 - tol <= inner.y0 && inner.x1 <= outer.x1 + tol && inner.y1 <= outer.y1 + tol;
    }
}
