using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Profiles;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    internal static partial class Sweeps
    {
        /// <summary>
        /// The loops of a filled outline (the outline first, its holes after) as the sweep
        /// takes them, with the joins the cut finds between them (MonotoneSweep): the loops as
        /// they are when they are apart; where a corner of one lies on a side of another (or of
        /// itself: a hole touching its outline's side, sharing a stretch of it, holes touching
        /// each other) or at a corner of another, to the tolerance of a touch (TouchTolerance), that
        /// side split there and that corner made the other's, so that every touch is a corner
        /// both share exactly, which the cut joins, and what then runs out and straight back (a
        /// flange of no thickness) left out. Loops that still cannot be cut cross by more than
        /// a touch, or overlap, and are refused, saying where: a cut that finds two sides
        /// clear across each other refuses at once. None for an outline left with no area;
        /// bothWays when the loops walk some side both ways.
        /// </summary>
        internal static (List<List<Vector2>> loops, List<(int, int)> joins, bool bothWays) Loops(Region region)
        {
            var loops = new List<List<Vector2>> { region.Outer };
            loops.AddRange(region.Holes);
            // each hole the outline's
            var outlines = new int[loops.Count];
            outlines[0] = -1;
            return Loops(loops, outlines);
        }

        /// <summary>
        /// The loops of filled outlines cut together (Loops), the outline each loop is a hole of
        /// given by its place among them (-1 for an outline): where the cut refuses the loops at
        /// a hole's corner outside its own outline, they are refused as crossing there; a
        /// refusal at an outline's corner (a glyph inside another) is the overlap the cut found.
        /// </summary>
        private static (List<List<Vector2>> loops, List<(int, int)> joins, bool bothWays) Loops(List<List<Vector2>> loops, int[] outlines)
        {
            var joins = new List<(int, int)>();
            // a touch that rounding moved leaves loops the exact cut takes, cut wrong where they
            // were meant to meet: touches are looked for whatever the cut says, but for sides
            // that cross clear of any touch
            bool took = Cut(loops, joins, out MonotoneSweep.Report report);
            if (!took && report.Crossing && report.Clear) throw Crossing(report);
            double tol = TouchTolerance.Tolerance(loops);
            var sources = new List<int>();
            List<List<Vector2>> split = TouchSplitter.Split(loops, tol, out bool changed, sources);
            if (took && !changed) return (loops, joins, report.BothWays);
            if (split.Count == 0) return (split, new List<(int, int)>(), false);
            var splitJoins = new List<(int, int)>();
            if (Cut(split, splitJoins, out MonotoneSweep.Report again)) return (split, splitJoins, again.BothWays);
            // loops the exact cut took are kept as they are, should their touches made exact not be
            if (took) return (loops, joins, report.BothWays);
            report = again;
            // a hole's corner outside its outline, which the sweep meets where the winding
            // goes wrong, is where the hole starts across it
            if (!report.Crossing)
            {
                var at = new Vector2(report.U, report.V);
                // where each loop given is among those split: none for a loop gone
                var splitAt = new int[loops.Count];
                Array.Fill(splitAt, -1);
                for (int l = 0; l < split.Count; l++) splitAt[sources[l]] = l;
                for (int l = 1; l < split.Count; l++)
                {
                    int given = outlines[sources[l]], outline = given >= 0 ? splitAt[given] : -1;
                    int k = outline >= 0 ? split[l].IndexOf(at) : -1;
                    if (k >= 0 && Outlines.Side(at, split[outline], tol) < 0)
                        throw Sizes.Loops("loops that cross", Outlines.Crossing(split[l], k, split[outline], tol));
                }
            }
            throw Crossing(report);
        }

        /// <summary>The refusal of loops the cut refused, saying where: as loops that cross, or that overlap.</summary>
        internal static Exception Crossing(MonotoneSweep.Report report) =>
            Sizes.Loops(report.Crossing ? "loops that cross" : "loops that overlap, or wind the wrong way round,", new Vector2(report.U, report.V));

        // the loops' corners one after another, each loop's next to one another round it
        private static bool Cut(List<List<Vector2>> loops, List<(int, int)> joins, out MonotoneSweep.Report report)
        {
            int count = 0;
            foreach (List<Vector2> loop in loops) count += loop.Count;
            var u = new double[count];
            var v = new double[count];
            var next = new int[count];
            int c = 0;
            foreach (List<Vector2> loop in loops)
            {
                for (int i = 0; i < loop.Count; i++, c++)
                {
                    u[c] = loop[i].X;
                    v[c] = loop[i].Y;
                    next[c] = i + 1 < loop.Count ? c + 1 : c + 1 - loop.Count;
                }
            }
            return MonotoneSweep.Cut(u, v, next, count, null, joins, out report);
        }

        /// <summary>
        /// The polygons over a filled outline at two stations, each hole joined in through a
        /// bridge walked both ways (Joined): the joining is worked out once, for the corners
        /// both stations share.
        /// </summary>
        private static (int[] first, int[] last) Caps(List<List<Vector2>> loops, List<(int, int)> joins, List<int[,]> grids, int first,
                                                      int last)
        {
            List<(int loop, int corner)> ring = Joined(loops, joins);
            var at = new int[ring.Count];
            var to = new int[ring.Count];
            for (int n = 0; n < ring.Count; n++)
            {
                int[,] grid = grids[ring[n].loop];
                at[n] = grid[first, ring[n].corner];
                to[n] = grid[last, ring[n].corner];
            }
            return (at, to);
        }

        /// <summary>
        /// The loops of a filled outline (the outline first, its holes after) as one ring of
        /// their corners, each hole joined in by a bridge from one of its corners to a corner of
        /// the outline or of another hole, walked there and back, so that both of the bridge's
        /// ends are repeated. The bridges are the joins the sweep of the cut found (Loops): a
        /// loop touching another at a corner is joined there (a bridge of no length), and a
        /// hole's first corner along the sweep to the latest corner of the filled stretch it
        /// opens into, which it sees, so that no bridge crosses an edge or another bridge.
        /// </summary>
        private static List<(int loop, int corner)> Joined(List<List<Vector2>> loops, List<(int, int)> joins)
        {
            int count = 0;
            var offset = new int[loops.Count];
            for (int l = 0; l < loops.Count; l++)
            {
                offset[l] = count;
                count += loops[l].Count;
            }
            var next = new int[count];
            var loopOf = new int[count];
            for (int l = 0; l < loops.Count; l++)
            {
                for (int i = 0; i < loops[l].Count; i++)
                {
                    int c = offset[l] + i;
                    next[c] = i + 1 < loops[l].Count ? c + 1 : offset[l];
                    loopOf[c] = l;
                }
            }

            // the ring as nodes: a node for each corner, then one for each end of a bridge
            var corner = new List<int>(count + 2 * loops.Count);
            var after = new List<int>(count + 2 * loops.Count);
            var before = new List<int>(count + 2 * loops.Count);
            for (int c = 0; c < count; c++)
            {
                corner.Add(c);
                after.Add(next[c]);
            }
            for (int c = 0; c < count; c++) before.Add(0);
            for (int c = 0; c < count; c++) before[next[c]] = c;
            var group = new int[loops.Count];
            for (int l = 0; l < loops.Count; l++) group[l] = l;
            int Group(int l)
            {
                while (group[l] != l) l = group[l] = group[group[l]];
                return l;
            }
            // p's copy, m round its loop, m's copy, p: the copies' edges are the bridge
            void Splice(int p, int m)
            {
                int lp = Group(loopOf[corner[p]]), lm = Group(loopOf[corner[m]]);
                if (lp == lm) return;
                group[lm] = lp;
                int beforeP = before[p], lastM = before[m];
                int p2 = corner.Count;
                corner.Add(corner[p]);
                after.Add(m);
                before.Add(beforeP);
                int m2 = corner.Count;
                corner.Add(corner[m]);
                after.Add(p);
                before.Add(lastM);
                after[beforeP] = p2;
                before[m] = p2;
                after[lastM] = m2;
                before[p] = m2;
            }
            foreach ((int a, int b) in joins) Splice(a, b);
            // a cut that took the loops joins every hole to the outline, through other holes
            for (int l = 1; l < loops.Count; l++)
            {
                if (Group(l) != Group(0)) throw new InvalidOperationException("a hole of the profile was not joined to its outline");
            }
            var ring = new List<(int loop, int corner)>(corner.Count);
            if (loops[0].Count == 0) return ring;
            int start = 0, node = 0;
            do
            {
                int c = corner[node];
                ring.Add((loopOf[c], c - offset[loopOf[c]]));
                node = after[node];
            } while (node != start && ring.Count <= corner.Count);
            return ring;
        }
    }
}
