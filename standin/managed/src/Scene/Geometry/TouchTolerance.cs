using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// Whether a corner lies on a side, for the splitter of touches, the nesting of loops and
    /// the refusal of loops that cross: one decision, so that what one takes for a touch no
    /// other takes for a crossing or for a hole outside. Computed corners (a hole placed by a
    /// rotation, a glyph scaled to its size, a profile moved to map metres) land a rounding or
    /// a few to either side of the side they were meant to touch; a corner within the
    /// tolerance of a side touches it.
    /// </summary>
    internal static class TouchTolerance
    {
        // the tolerance as a share of the largest coordinate magnitude of the loops: 2^-46 is 64
        // roundings of it, above the few a rotation, a scaling or a move leaves in each corner
        // (and 16 pushed on purpose), and far below any feature a drawing means (a part in
        // 7e13 of the reach: ten micrometres at 700 thousand kilometres, a micrometre at 70 thousand)
        internal const double Share = 1.0 / (1L << 46);

        /// <summary>The tolerance for loops whose coordinates reach this far from 0 (NaN for none finite).</summary>
        internal static double Tolerance(double reach) => Share * reach;

        /// <summary>The tolerance for these loops: a share of their largest finite coordinate magnitude.</summary>
        internal static double Tolerance(IEnumerable<List<Vector2>> loops)
        {
            double reach = 0;
            foreach (List<Vector2> loop in loops) reach = Math.Max(reach, Reach(loop));
            return Tolerance(reach);
        }

        /// <summary>The loop's largest finite coordinate magnitude (0 for none).</summary>
        internal static double Reach(List<Vector2> loop)
        {
            double reach = 0;
            foreach (Vector2 p in loop)
            {
                if (double.IsFinite(p.X)) reach = Math.Max(reach, Math.Abs(p.X));
                if (double.IsFinite(p.Y)) reach = Math.Max(reach, Math.Abs(p.Y));
            }
            return reach;
        }

        /// <summary>
        /// Whether q lies within `tol` of the side from a to b, its ends included: on the
        /// line of a side exactly it always does (the exact turn), off it when its distance is
        /// more than tol. Coordinates past the range of the products are on no side.
        /// </summary>
        internal static bool Near(Vector2 a, Vector2 b, Vector2 q, double tol)
        {
            if (Close(a, q, tol) || Close(b, q, tol)) return true;
            double dx = b.X - a.X, dy = b.Y - a.Y;
            double along = (q.X - a.X) * dx + (q.Y - a.Y) * dy, length2 = dx * dx + dy * dy;
            if (!(along > 0 && along < length2)) return false;
            double turn = Orientation.Turn(a.X, a.Y, b.X, b.Y, q.X, q.Y);
            // the distance from the line is the turn over the side's length
            return turn == 0 || Math.Abs(turn) <= tol * Math.Sqrt(length2);
        }

        /// <summary>Whether q lies within `tol` of the corner a, along each axis (a box: the square of a distance may overflow).</summary>
        internal static bool Close(Vector2 a, Vector2 q, double tol) => Math.Abs(q.X - a.X) <= tol && Math.Abs(q.Y - a.Y) <= tol;
    }
}
