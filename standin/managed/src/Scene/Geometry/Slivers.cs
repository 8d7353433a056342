using System;
using System.Collections.Generic;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// The slivers of a cut turned out of it: a triangle whose third corner lies within the
    /// tolerance of a touch (TouchTolerance) of its longest side, which that tolerance takes for
    /// a corner on the side, is turned into two with the triangle across that side. Corners a
    /// few roundings apart that no line of the sweep orders (three holes' corners on one line, a
    /// flat arc's corners fanned from one end) leave such slivers, which a tool that drops
    /// degenerate faces opens into a crack.
    /// </summary>
    internal static class Slivers
    {
        /// <summary>
        /// Turns the slivers among the triangles of `t` from `mark` on (three corners each,
        /// counter-clockwise in the plane of the cut (u, v), every side of the region the side
        /// of one, each inner side of two) until none is left that one turn removes: a turn is
        /// taken only where both triangles it makes wind the right way by the exact turn in that
        /// plane and neither is a sliver, so that it adds no triangle of no area (three corners
        /// on one line, as a cap carried into space rounds them, pass the exact turn by rounding
        /// but not this), and each turn leaves one sliver fewer: the turns are at most the
        /// slivers, and a sliver whose turn was refused is tried again whenever a turn gives it
        /// a new triangle across. A side of the region has no triangle across, and its sliver is
        /// left. How thin a triangle is is judged in space (x, y, z of the corner at[k] for the
        /// corner k), where a cap carried there by a turn or a move keeps the heights and lengths
        /// its corners have in the profile to a rounding, which a projection would shrink. The
        /// steps taken: one for each triangle looked at, where there is a sliver to turn.
        /// </summary>
        internal static long Unsliver(double[] u, double[] v, double[] x, double[] y, double[] z, int[] at, List<int> t, int mark,
                                      double tol)
        {
            List<int> work = null;
            for (int k = mark; k < t.Count; k += 3)
            {
                if (Side(x, y, z, at, t[k], t[k + 1], t[k + 2], tol) < 0) continue;
                work = work ?? new List<int>();
                work.Add(k);
            }
            // a cut with no sliver takes no step of its own
            if (work == null) return 0;
            long steps = (t.Count - mark) / 3;
            // each triangle by its sides, walked the way it winds
            var across = new Dictionary<(int, int), int>(t.Count - mark);
            for (int k = mark; k < t.Count; k += 3)
            {
                for (int s = 0; s < 3; s++) across[(t[k + s], t[k + (s + 1) % 3])] = k;
            }
            // each turn leaves one sliver fewer and puts back at most four triangles: the list
            // never grows past five times its first length, which bounds the work should it
            int n = 0;
            for (int bound = 5 * work.Count; n < work.Count && n < bound; n++)
            {
                // each triangle looked at is a unit of the cut's work between two checks for signals, as each place of the sweep is
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                int k = work[n], s = Side(x, y, z, at, t[k], t[k + 1], t[k + 2], tol);
                if (s < 0) continue;
                int a = t[k + s], b = t[k + (s + 1) % 3], c = t[k + (s + 2) % 3];
                if (!across.TryGetValue((b, a), out int j)) continue;
                int d = t[j] != a && t[j] != b ? t[j] : t[j + 1] != a && t[j + 1] != b ? t[j + 1] : t[j + 2];
                if (!Takes(a, d, c) || !Takes(d, b, c)) continue;
                // (a, b, c) and (b, a, d) become (a, d, c) and (d, b, c)
                (t[k], t[k + 1], t[k + 2]) = (a, d, c);
                (t[j], t[j + 1], t[j + 2]) = (d, b, c);
                across.Remove((a, b));
                across.Remove((b, a));
                across[(a, d)] = k;
                across[(d, c)] = k;
                across[(c, a)] = k;
                across[(d, b)] = j;
                across[(b, c)] = j;
                across[(c, d)] = j;
                // the triangles round the two have a new one across: a sliver among them may turn now
                Again(d, a);
                Again(a, c);
                Again(b, d);
                Again(c, b);
            }
            return steps + n;

            // whether a turn may make the triangle (p, q, r): wound the right way, and no sliver
            bool Takes(int p, int q, int r) => Orientation.Turn(u[p], v[p], u[q], v[q], u[r], v[r]) > 0 && Side(x, y, z, at, p, q, r, tol) < 0;

            void Again(int from, int to)
            {
                if (across.TryGetValue((from, to), out int o)) work.Add(o);
            }
        }

        /// <summary>
        /// The side (0, 1 or 2: from that corner of the triangle (a, b, c), whose corners lie
        /// in space at (x, y, z) of at[a], at[b] and at[c]) a thin triangle's third corner lies
        /// within `tol` of, its longest; -1 for a triangle not thin, one whose third corner lies
        /// that near an end of the side along each axis (a speck, which no turn thickens), or
        /// one whose lengths are past the range of their products.
        /// </summary>
        internal static int Side(double[] x, double[] y, double[] z, int[] at, int a, int b, int c, double tol)
        {
            int pa = at[a], pb = at[b], pc = at[c];
            double ux = x[pb] - x[pa], uy = y[pb] - y[pa], uz = z[pb] - z[pa], wx = x[pc] - x[pa], wy = y[pc] - y[pa], wz = z[pc] - z[pa];
            double vx = wx - ux, vy = wy - uy, vz = wz - uz;
            double ab = ux * ux + uy * uy + uz * uz, bc = vx * vx + vy * vy + vz * vz, ca = wx * wx + wy * wy + wz * wz;
            double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
            int side = ab >= bc && ab >= ca ? 0 : bc >= ca ? 1 : 2;
            // the height over the longest side is twice the area (the cross product's length) over the side's length
            if (!(cx * cx + cy * cy + cz * cz <= tol * tol * (side == 0 ? ab : side == 1 ? bc : ca))) return -1;
            int p = side == 0 ? pa : side == 1 ? pb : pc, q = side == 0 ? pb : side == 1 ? pc : pa, r = side == 0 ? pc : side == 1 ? pa : pb;
            return Close(x, y, z, p, r, tol) || Close(x, y, z, q, r, tol) ? -1 : side;
        }

        private static bool Close(double[] x, double[] y, double[] z, int a, int b, double tol) =>
            Math.Abs(x[b] - x[a]) <= tol && Math.Abs(y[b] - y[a]) <= tol && Math.Abs(z[b] - z[a]) <= tol;
    }
}
