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
        /// steps taken: one for each triangle looked at.
        /// </summary>
        internal static long Unsliver(double[] u, double[] v, double[] x, double[] y, double[] z, int[] at, List<int> t, int mark,
                                      double tol)
        {
            var space = new Space { X = x, Y = y, Z = z, At = at, Tol = tol };
            List<int> work = null;
            for (int k = mark; k < t.Count; k += 3)
            {
                if (space.Side(t[k], t[k + 1], t[k + 2]) < 0) continue;
                work = work ?? new List<int>();
                work.Add(k);
            }
            long steps = (t.Count - mark) / 3;
            if (work == null) return steps;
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
                int k = work[n], s = space.Side(t[k], t[k + 1], t[k + 2]);
                if (s < 0) continue;
                int a = t[k + s], b = t[k + (s + 1) % 3], c = t[k + (s + 2) % 3];
                if (!across.TryGetValue((b, a), out int j)) continue;
                int d = t[j] != a && t[j] != b ? t[j] : t[j + 1] != a && t[j + 1] != b ? t[j + 1] : t[j + 2];
                if (!Takes(u, v, space, a, d, c) || !Takes(u, v, space, d, b, c)) continue;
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

            void Again(int from, int to)
            {
                if (across.TryGetValue((from, to), out int o)) work.Add(o);
            }
        }

        // whether a turn may make the triangle (a, b, c): wound the right way, and no sliver
        private static bool Takes(double[] u, double[] v, Space space, int a, int b, int c) =>
            Orientation.Turn(u[a], v[a], u[b], v[b], u[c], v[c]) > 0 && space.Side(a, b, c) < 0;

        // the corners in space
        private struct Space
        {
            public double[] X, Y, Z;
            public int[] At;
            public double Tol;

            /// <summary>
            /// The side (0, 1 or 2: from that corner of the triangle (a, b, c)) a thin
            /// triangle's third corner lies within the tolerance of a touch of, its longest; -1
            /// for a triangle not thin, one whose third corner lies that near an end of the side
            /// along each axis (a speck, which no turn thickens), or one whose lengths are past
            /// the range of their products.
            /// </summary>
            public int Side(int a, int b, int c)
            {
                int pa = At[a], pb = At[b], pc = At[c];
                double ab = Length(pa, pb), bc = Length(pb, pc), ca = Length(pc, pa);
                int side = ab >= bc && ab >= ca ? 0 : bc >= ca ? 1 : 2;
                int p = side == 0 ? pa : side == 1 ? pb : pc, q = side == 0 ? pb : side == 1 ? pc : pa;
                int r = side == 0 ? pc : side == 1 ? pa : pb;
                if (Close(p, r) || Close(q, r)) return -1;
                double ux = X[q] - X[p], uy = Y[q] - Y[p], uz = Z[q] - Z[p], wx = X[r] - X[p], wy = Y[r] - Y[p], wz = Z[r] - Z[p];
                double cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
                // the height over the side is the cross product's length over the side's
                return cx * cx + cy * cy + cz * cz <= Tol * Tol * (ux * ux + uy * uy + uz * uz) ? side : -1;
            }

            private double Length(int a, int b)
            {
                double dx = X[b] - X[a], dy = Y[b] - Y[a], dz = Z[b] - Z[a];
                return dx * dx + dy * dy + dz * dz;
            }

            private bool Close(int a, int b) =>
                Math.Abs(X[b] - X[a]) <= Tol && Math.Abs(Y[b] - Y[a]) <= Tol && Math.Abs(Z[b] - Z[a]) <= Tol;
        }
    }
}
