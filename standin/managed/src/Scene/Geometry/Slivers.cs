using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// The slivers of a cut turned out of it: a triangle whose third corner lies within the
    /// tolerance of a touch of its longest side (TouchTolerance.Near, which takes such a corner
    /// for one on the side) is turned into two with the triangle across that side. Corners a
    /// few roundings apart that no line of the sweep orders (three holes' corners on one line, a
    /// flat arc's corners fanned from one end) leave such slivers, which a tool that drops
    /// degenerate faces opens into a crack.
    /// </summary>
    internal static class Slivers
    {
        /// <summary>
        /// Turns the slivers among the triangles of `t` from `mark` on (three corners each,
        /// counter-clockwise in (u, v), every side of the region the side of one, each inner
        /// side of two) until none is left that one turn removes: a turn is taken only where
        /// both triangles it makes wind the right way by the exact turn and neither is a sliver,
        /// so that it adds no triangle of no area (three corners on one line, as a cap carried
        /// into space rounds them, pass the exact turn by rounding but not this), and each turn
        /// leaves one sliver fewer: the turns are at most the slivers, and a sliver whose turn
        /// was refused is tried again whenever a turn gives it a new triangle across. A side of
        /// the region has no triangle across, and its sliver is left. The steps taken: one for
        /// each triangle looked at.
        /// </summary>
        internal static long Unsliver(double[] u, double[] v, List<int> t, int mark, double tol)
        {
            List<int> work = null;
            for (int k = mark; k < t.Count; k += 3)
            {
                if (Side(u, v, t[k], t[k + 1], t[k + 2], tol) < 0) continue;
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
            int n = 0;
            for (; n < work.Count; n++)
            {
                int k = work[n], s = Side(u, v, t[k], t[k + 1], t[k + 2], tol);
                if (s < 0) continue;
                int a = t[k + s], b = t[k + (s + 1) % 3], c = t[k + (s + 2) % 3];
                if (!across.TryGetValue((b, a), out int j)) continue;
                int d = t[j] != a && t[j] != b ? t[j] : t[j + 1] != a && t[j + 1] != b ? t[j + 1] : t[j + 2];
                if (!Takes(u, v, a, d, c, tol) || !Takes(u, v, d, b, c, tol)) continue;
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
        private static bool Takes(double[] u, double[] v, int a, int b, int c, double tol) =>
            Orientation.Turn(u[a], v[a], u[b], v[b], u[c], v[c]) > 0 && Side(u, v, a, b, c, tol) < 0;

        /// <summary>
        /// The side (0, 1 or 2: from that corner of the triangle (a, b, c)) a thin triangle's
        /// third corner lies within the tolerance of a touch of, its longest; -1 for a triangle
        /// not thin, or one whose third corner lies that near an end of the side (a speck, which
        /// no turn thickens).
        /// </summary>
        internal static int Side(double[] u, double[] v, int a, int b, int c, double tol)
        {
            double ab = Length(u, v, a, b), bc = Length(u, v, b, c), ca = Length(u, v, c, a);
            int side = ab >= bc && ab >= ca ? 0 : bc >= ca ? 1 : 2;
            int p = side == 0 ? a : side == 1 ? b : c, q = side == 0 ? b : side == 1 ? c : a, r = side == 0 ? c : side == 1 ? a : b;
            var from = new Vector2(u[p], v[p]);
            var to = new Vector2(u[q], v[q]);
            var at = new Vector2(u[r], v[r]);
            return !TouchTolerance.Close(from, at, tol) && !TouchTolerance.Close(to, at, tol) && TouchTolerance.Near(from, to, at, tol)
                ? side : -1;
        }

        private static double Length(double[] u, double[] v, int a, int b)
        {
            double du = u[b] - u[a], dv = v[b] - v[a];
            return du * du + dv * dv;
        }
    }
}
