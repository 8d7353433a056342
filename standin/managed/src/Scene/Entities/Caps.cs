using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    internal static partial class Sweeps
    {
        /// <summary>
        /// One polygon over a filled outline at a station, each hole spliced in at the outline
        /// point nearest to the hole's rightmost point (the bridge is walked both ways).
        /// </summary>
        private static int[] Cap(List<List<Vector2>> loops, List<int[,]> grids, int station)
        {
            var merged = new List<(int index, Vector2 at)>();
            for (int i = 0; i < loops[0].Count; i++) merged.Add((grids[0][station, i], loops[0][i]));
            var holes = new List<int>();
            for (int h = 1; h < loops.Count; h++) holes.Add(h);
            holes.Sort((a, b) => MaxX(loops[b]).CompareTo(MaxX(loops[a])));
            foreach (int h in holes)
            {
                List<Vector2> hole = loops[h];
                int right = 0;
                for (int i = 1; i < hole.Count; i++)
                {
                    if (hole[i].X > hole[right].X) right = i;
                }
                int nearest = 0;
                for (int i = 1; i < merged.Count; i++)
                {
                    if ((merged[i].at - hole[right]).Length < (merged[nearest].at - hole[right]).Length) nearest = i;
                }
                var spliced = new List<(int, Vector2)>(merged.GetRange(0, nearest + 1));
                for (int k = 0; k <= hole.Count; k++)
                {
                    int i = (right + k) % hole.Count;
                    spliced.Add((grids[h][station, i], hole[i]));
                }
                spliced.AddRange(merged.GetRange(nearest, merged.Count - nearest));
                merged = spliced;
            }
            return merged.ConvertAll(m => m.index).ToArray();
        }

        private static double MaxX(List<Vector2> loop)
        {
            double max = double.NegativeInfinity;
            foreach (Vector2 p in loop) max = Math.Max(max, p.X);
            return max;
        }
    }
}
