using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    internal static partial class Sweeps
    {
        /// <summary>
        /// The polygons over a filled outline at two stations, each hole joined in through a
        /// bridge walked both ways (Joined): the joining is worked out once, for the corners
        /// both stations share.
        /// </summary>
        private static (int[] first, int[] last) Caps(List<List<Vector2>> loops, List<int[,]> grids, int first, int last)
        {
            List<(int loop, int corner)> ring = Joined(loops);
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
        /// ends are repeated. The bridges are the joins the sweep of the cut finds
        /// (MonotoneSweep): a loop touching another at a corner is joined there (a bridge of no
        /// length), and a hole's first corner along the sweep to the latest corner of the filled
        /// stretch it opens into, which it sees, so that no bridge crosses an edge or another
        /// bridge. Loops the sweep refuses (they cross) and holes it finds outside the outline
        /// are joined from their first corner to the outline's.
        /// </summary>
        private static List<(int loop, int corner)> Joined(List<List<Vector2>> loops)
        {
            int count = 0;
            var offset = new int[loops.Count];
            for (int l = 0; l < loops.Count; l++)
            {
                offset[l] = count;
                count += loops[l].Count;
            }
            var u = new double[count];
            var v = new double[count];
            var next = new int[count];
            var loopOf = new int[count];
            for (int l = 0; l < loops.Count; l++)
            {
                List<Vector2> loop = loops[l];
                for (int i = 0; i < loop.Count; i++)
                {
                    int c = offset[l] + i;
                    u[c] = loop[i].X;
                    v[c] = loop[i].Y;
                    next[c] = i + 1 < loop.Count ? c + 1 : offset[l];
                    loopOf[c] = l;
                }
            }
            var joins = new List<(int, int)>();
            if (loops.Count > 1) MonotoneSweep.Cut(u, v, next, count, null, joins);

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
            for (int l = 1; l < loops.Count; l++)
            {
                if (loops[l].Count > 0 && loops[0].Count > 0) Splice(0, offset[l]);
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
