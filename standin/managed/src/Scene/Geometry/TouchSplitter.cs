using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Profiles
{
    /// <summary>
    /// Where loops touch other than at corners they share: a corner of one loop lying on a
    /// side of another (or of itself), or at a corner of another, to the tolerance of a touch
    /// (TouchTolerance). Looked for among the corners of a tree of them (BoxTree) that each side
    /// passes near, so that the touches cost about as much as the corners however they
    /// cluster: a round hole touching the side of a wide plate, many holes in one corner of a
    /// large sheet.
    /// </summary>
    internal static class TouchSplitter
    {
        // each side asked of the tree and each corner it offers: what an index that fits the
        // corners badly multiplies, counted for the tests that pin the refusal's growth (TouchSteps)
        [ThreadStatic] internal static long TouchSteps;

        // the rounds of splits and gatherings at most: each asks only the sides whose ends the
        // one before moved
        private const int Rounds = 8;

        /// <summary>
        /// The loops with every side split at the corners lying on it (in their order along
        /// it) and the corners within `tol` of one another gathered each onto one of them
        /// (Gathered), so that each touch is a corner the loops share exactly and no corner
        /// moves farther than `tol` from where it was given; without the spikes that leaves (a
        /// side walked out and straight back), each loop left with less than three corners,
        /// or all on one line, gone; none when the first (the outline) goes. A split makes
        /// pieces that may pass nearer a corner than the side did (a corner within the
        /// tolerance of the piece to a corner put on the side, though not of the side): each
        /// piece is asked in turn (Pieces) until none has a corner on it that lies within the
        /// tolerance of the side as given too (`source` keeps the side each piece is of), so that
        /// no side is carried farther than the tolerance from where it was given. A gathering moves
        /// ends: the sides that made are asked in a round after, until a round makes none (or
        /// after Rounds), a side asked once never again, as the corners only go from then on.
        /// `changed` tells whether any loop is not as it was; `sources`, when given, gets for
        /// each loop returned the place of the loop it was made from among those given.
        /// </summary>
        public static List<List<Vector2>> Split(List<List<Vector2>> loops, double tol, out bool changed, List<int> sources = null)
        {
            var corners = new List<Vector2>();
            foreach (List<Vector2> loop in loops) corners.AddRange(loop);
            var index = new Corners(corners);
            // the sides of the loops a round made anew that were asked already, and the loops
            // that came through a round as they were, every side of them asked
            var asked = new HashSet<(Vector2, Vector2)>();
            var settled = new HashSet<List<Vector2>>();
            // each place corners were gathered onto and the places they were given at
            var given = new Dictionary<Vector2, List<Vector2>>();
            // each side made, by a split or a gathering, to the side as given it is a piece of
            var source = new Dictionary<(Vector2, Vector2), (Vector2, Vector2)>();
            changed = false;
            List<List<Vector2>> current = loops;
            var from = new List<int>();
            for (int l = 0; l < loops.Count; l++) from.Add(l);
            var made = new List<int>();
            for (int round = 0; round < Rounds && current.Count > 0; round++)
            {
                made.Clear();
                List<List<Vector2>> next = Once(current, tol, index, asked, settled, given, source, round > 0, out bool again, made);
                if (!again) break;
                changed = true;
                var composed = new List<int>(made.Count);
                foreach (int l in made) composed.Add(from[l]);
                (current, from) = (next, composed);
            }
            sources?.AddRange(from);
            return current;
        }

        /// <summary>
        /// One round of Split: the sides not asked before split at the corners on them and the
        /// corners close gathered, those of loops gone left out where `present` (the later
        /// rounds, which ask only the sides not in `asked` of the loops not `settled`): the
        /// loops as they are when none changed (`again` false).
        /// </summary>
        private static List<List<Vector2>> Once(List<List<Vector2>> loops, double tol, Corners index, HashSet<(Vector2, Vector2)> asked,
                                                HashSet<List<Vector2>> settled, Dictionary<Vector2, List<Vector2>> given,
                                                Dictionary<(Vector2, Vector2), (Vector2, Vector2)> source, bool present, out bool again,
                                                List<int> sources)
        {
            (Vector2, Vector2) SourceOf(Vector2 x, Vector2 y) => source.TryGetValue((x, y), out (Vector2, Vector2) side) ? side : (x, y);
            HashSet<Vector2> corners = null;
            if (present)
            {
                corners = new HashSet<Vector2>();
                foreach (List<Vector2> loop in loops) corners.UnionWith(loop);
            }
            // each loop's corners with those on its sides, made only for a loop that has some
            var made = new List<Vector2>[loops.Count];
            var between = new List<Vector2>();
            var scratch = new Scratch();
            // each two corners within `tol` of each other, as the sides they end find them
            var close = new List<(Vector2, Vector2)>();
            again = false;
            for (int l = 0; l < loops.Count; l++)
            {
                List<Vector2> loop = loops[l];
                List<Vector2> split = null;
                if (settled.Contains(loop)) continue;
                for (int i = 0; i < loop.Count; i++)
                {
                    Zorvik.Tesmar.Interop.PendingSignals.Work();
                    Vector2 a = loop[i], b = loop[(i + 1) % loop.Count];
                    split?.Add(a);
                    if (present && !asked.Add((a, b))) continue;
                    between.Clear();
                    (Vector2, Vector2) given0 = SourceOf(a, b);
                    if (!Pieces(a, b, given0, tol, index, corners, asked, close, between, scratch)) continue;
                    again = true;
                    Vector2 last = a;
                    foreach (Vector2 p in between)
                    {
                        if (!p.Equals(last)) source[(last, p)] = given0;
                        last = p;
                    }
                    if (!last.Equals(b)) source[(last, b)] = given0;
                    if (split == null)
                    {
                        split = new List<Vector2>(loop.Count + between.Count);
                        for (int k = 0; k <= i; k++) split.Add(loop[k]);
                    }
                    foreach (Vector2 p in between)
                    {
                        if (!p.Equals(split[split.Count - 1])) split.Add(p);
                    }
                }
                made[l] = split;
            }
            Dictionary<Vector2, Vector2> onto = Gathered(close, given, tol);
            if (!again)
            {
                for (int l = 0; l < loops.Count; l++) sources.Add(l);
                return loops;
            }
            var kept = new List<List<Vector2>>(loops.Count);
            for (int l = 0; l < loops.Count; l++)
            {
                List<Vector2> split = made[l];
                if (onto != null && (split != null || loops[l].Exists(onto.ContainsKey)))
                {
                    split ??= new List<Vector2>(loops[l]);
                    // a side whose ends a gathering moves is still a piece of the side it came from
                    for (int k = 0; k < split.Count; k++)
                    {
                        Vector2 x = split[k], y = split[(k + 1) % split.Count];
                        bool movesX = onto.TryGetValue(x, out Vector2 mx), movesY = onto.TryGetValue(y, out Vector2 my);
                        if ((movesX || movesY) && !x.Equals(y))
                            source[(movesX ? mx : x, movesY ? my : y)] = SourceOf(x, y);
                    }
                    for (int k = 0; k < split.Count; k++)
                    {
                        if (onto.TryGetValue(split[k], out Vector2 q)) split[k] = q;
                    }
                }
                // a loop with nothing on its sides and no corner moved is as the regions made it
                List<Vector2> clean = split == null ? loops[l] : Outlines.Unspiked(Outlines.Distinct(split));
                if (clean == loops[l])
                {
                    settled.Add(clean);
                }
                else
                {
                    for (int i = 0; i < loops[l].Count; i++) asked.Add((loops[l][i], loops[l][(i + 1) % loops[l].Count]));
                }
                // a loop of no area that is not a line crosses itself: kept, for the cut to refuse
                bool keep = clean.Count >= 3 && !Outlines.Straight(clean);
                if (kept.Count == 0 && !keep)
                {
                    sources.Clear();
                    return new List<List<Vector2>>();
                }
                if (!keep) continue;
                kept.Add(clean);
                sources.Add(l);
            }
            return kept;
        }

        // what Pieces works with, made once a round
        private sealed class Scratch
        {
            public readonly List<Vector2> On = new List<Vector2>(), Inner = new List<Vector2>();
            public readonly Stack<(Vector2, Vector2)> Pending = new Stack<(Vector2, Vector2)>();
            public readonly HashSet<Vector2> Placed = new HashSet<Vector2>();
        }

        /// <summary>
        /// Appends to `between` the corners to put on the side from a to b, in their order along
        /// it: those on it, then those on the pieces they make, and so on, until no piece has one
        /// on it not put on the side already, each piece asked once (and noted in `asked`, a
        /// piece asked before taken as having none); a corner close to an end of a piece goes to
        /// `close` instead. Only corners within `tol` of the side as given (`given`: the side the
        /// one from a to b is a piece of, or itself) are taken, so that no split carries a side
        /// farther than that from where it was given: a loop that leaves another's side at a
        /// small angle, its corners each within the tolerance of the piece the last made, would
        /// drag the side along it corner by corner. Whether anything was found near the side.
        /// </summary>
        private static bool Pieces(Vector2 a, Vector2 b, (Vector2, Vector2) given, double tol, Corners index, HashSet<Vector2> present,
                                   HashSet<(Vector2, Vector2)> asked, List<(Vector2, Vector2)> close, List<Vector2> between, Scratch scratch)
        {
            (Vector2 ga, Vector2 gb) = given;
            bool own = ga.Equals(a) && gb.Equals(b);
            List<Vector2> on = scratch.On, inner = scratch.Inner;
            Stack<(Vector2, Vector2)> pending = scratch.Pending;
            HashSet<Vector2> placed = scratch.Placed;
            placed.Clear();
            placed.Add(a);
            placed.Add(b);
            pending.Clear();
            pending.Push((a, b));
            bool any = false;
            while (pending.Count > 0)
            {
                (Vector2 u, Vector2 v) = pending.Pop();
                on.Clear();
                inner.Clear();
                bool side = u.Equals(a) && v.Equals(b);
                if (side || asked.Add((u, v))) index.Along(u, v, tol, on, present);
                if (!(own && side))
                {
                    int kept = 0;
                    for (int k = 0; k < on.Count; k++)
                    {
                        if (TouchTolerance.Near(ga, gb, on[k], tol)) on[kept++] = on[k];
                    }
                    on.RemoveRange(kept, on.Count - kept);
                }
                any |= side && on.Count > 0;
                // along the piece from u: by the coordinate it changes most in, then the other
                bool byX = Math.Abs(v.X - u.X) >= Math.Abs(v.Y - u.Y);
                double way = byX ? Math.Sign(v.X - u.X) : Math.Sign(v.Y - u.Y);
                double across = byX ? Math.Sign(v.Y - u.Y) : Math.Sign(v.X - u.X);
                on.Sort((p, q) =>
                {
                    int first = (way * (byX ? p.X - q.X : p.Y - q.Y)).CompareTo(0.0);
                    return first != 0 ? first : (across * (byX ? p.Y - q.Y : p.X - q.X)).CompareTo(0.0);
                });
                foreach (Vector2 p in on)
                {
                    if (placed.Contains(p)) continue;
                    if (TouchTolerance.Close(u, p, tol)) close.Add((u, p));
                    else if (TouchTolerance.Close(v, p, tol)) close.Add((v, p));
                    else if (inner.Count == 0 || !p.Equals(inner[inner.Count - 1])) inner.Add(p);
                    else continue;
                    any = true;
                }
                if (inner.Count == 0)
                {
                    if (!v.Equals(b)) between.Add(v);
                    continue;
                }
                placed.UnionWith(inner);
                pending.Push((inner[inner.Count - 1], v));
                for (int k = inner.Count - 1; k > 0; k--) pending.Push((inner[k - 1], inner[k]));
                pending.Push((u, inner[0]));
            }
            return any;
        }

        /// <summary>
        /// Each corner of the close pairs to the one it is moved onto; null for none. The
        /// corners are taken in order by x then y, each not yet moved keeping its place and
        /// taking every corner not yet moved that is close to it: no corner is carried farther
        /// than the tolerance the pairs were found to, where following each pair on (a chain of
        /// moves) would carry a finely sampled hole, bump or arc, its corners each close to the
        /// next, onto one point; and no two places kept are close. A place that corners were
        /// gathered onto in a round before (`given`: the places they were given at) is taken
        /// only onto a place within `tol` of every one of them, so that no round carries a
        /// corner on.
        /// </summary>
        private static Dictionary<Vector2, Vector2> Gathered(List<(Vector2, Vector2)> close, Dictionary<Vector2, List<Vector2>> given,
                                                            double tol)
        {
            if (close.Count == 0) return null;
            var near = new Dictionary<Vector2, List<Vector2>>();
            void Pair(Vector2 p, Vector2 q)
            {
                if (!near.TryGetValue(p, out List<Vector2> them)) near[p] = them = new List<Vector2>();
                them.Add(q);
            }
            foreach ((Vector2 p, Vector2 q) in close)
            {
                Pair(p, q);
                Pair(q, p);
            }
            var order = new List<Vector2>(near.Keys);
            order.Sort((p, q) => p.X != q.X ? p.X.CompareTo(q.X) : p.Y.CompareTo(q.Y));
            var onto = new Dictionary<Vector2, Vector2>();
            var taken = new HashSet<Vector2>();
            foreach (Vector2 p in order)
            {
                if (!taken.Add(p)) continue;
                foreach (Vector2 q in near[p])
                {
                    if (taken.Contains(q)) continue;
                    if (given.TryGetValue(q, out List<Vector2> held) && !held.TrueForAll(g => TouchTolerance.Close(p, g, tol))) continue;
                    taken.Add(q);
                    onto[q] = p;
                }
            }
            foreach ((Vector2 q, Vector2 p) in onto)
            {
                if (!given.TryGetValue(p, out List<Vector2> holds)) given[p] = holds = new List<Vector2>();
                holds.Add(q);
                if (given.Remove(q, out List<Vector2> held)) holds.AddRange(held);
            }
            return onto.Count > 0 ? onto : null;
        }

        /// <summary>The places of the loops' corners in a tree of them (BoxTree); a corner that is not finite lies on no side.</summary>
        private sealed class Corners
        {
            private readonly Vector2[] _corners;
            private readonly BoxTree _tree;
            private readonly List<int> _found = new List<int>();

            public Corners(List<Vector2> corners)
            {
                // each place once: loops that share corners, or many at one place, offer it once
                var distinct = new HashSet<Vector2>();
                var finite = new List<Vector2>(corners.Count);
                foreach (Vector2 p in corners)
                {
                    if (double.IsFinite(p.X) && double.IsFinite(p.Y) && distinct.Add(p)) finite.Add(p);
                }
                _corners = finite.ToArray();
                var x = new double[_corners.Length];
                var y = new double[_corners.Length];
                for (int k = 0; k < _corners.Length; k++) (x[k], y[k]) = (_corners[k].X, _corners[k].Y);
                _tree = new BoxTree(x, y, x, y);
            }

            /// <summary>
            /// Adds the corners lying on the side from a to b or at its ends, to the tolerance of
            /// a touch (TouchTolerance.Near), but for its ends themselves, to `on`: of those the tree finds
            /// within twice the tolerance of the side, as a corner close to an end by
            /// TouchTolerance.Close (along each axis) may lie up to 1.42 times it from the side's line;
            /// only those `present` holds, when given.
            /// </summary>
            public void Along(Vector2 a, Vector2 b, double tol, List<Vector2> on, HashSet<Vector2> present = null)
            {
                if (a.X > b.X) (a, b) = (b, a);
                double reach = 2 * tol, bottom = Math.Min(a.Y, b.Y), top = Math.Max(a.Y, b.Y);
                _found.Clear();
                _tree.Along(a.X, a.Y, b.X, b.Y, reach, _found);
                TouchSteps += 1 + _found.Count;
                foreach (int k in _found)
                {
                    Vector2 q = _corners[k];
                    if (q.Equals(a) || q.Equals(b) || q.X < a.X - reach || q.X > b.X + reach || q.Y < bottom - reach || q.Y > top + reach ||
                        (present != null && !present.Contains(q)))
                        continue;
                    if (TouchTolerance.Near(a, b, q, tol)) on.Add(q);
                }
            }
        }
    }
}
