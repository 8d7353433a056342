using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// The curves made from other curves (transformed and trimmed curves, composite curves'
    /// segments) evaluated by loops down their links rather than by recursion, so that a chain
    /// may be as long as the document or the program that made it; a curve made from itself is
    /// refused. A point walks down one path of links; a polyline joins each composite curve
    /// once, its segments' composites first, and carries the points through the transforms of
    /// a chain as one matrix.
    /// </summary>
    internal static class CurveLinks
    {
        /// <summary>The parameter domain: a transformed curve's is its basis curve's.</summary>
        public static (double start, double end) Domain(Curve curve)
        {
            Curve end = Untransformed(curve, null);
            return (end.DomainStart, end.DomainEnd);
        }

        public static bool IsClosed(Curve curve) => new Joiner().IsClosed(curve);

        public static List<Vector3> Polyline(Curve curve) => new Joiner().Polyline(curve);

        public static Vector3 PointAt(Curve curve, double t)
        {
            List<Matrix4> matrices = null;
            var walk = new Walk(curve);
            Span<double> at = stackalloc double[] { t };
            while ((curve = Descended(curve, at, ref matrices, ref walk)) is CompositeCurve composite)
            {
                (Curve inner, double f) = composite.SegmentAt(at[0]);
                (double start, double end) = Domain(inner);
                at[0] = start + (end - start) * f;
                curve = walk.Next(inner);
            }
            return Placed(curve.PointAt(at[0]), matrices);
        }

        /// <summary>
        /// The points at the parameters, the links down to the first composite curve (where the
        /// parameters part ways, each to its segment) walked once for them all.
        /// </summary>
        public static List<Vector3> PointsAt(Curve curve, double[] parameters)
        {
            List<Matrix4> matrices = null;
            var walk = new Walk(curve);
            curve = Descended(curve, parameters, ref matrices, ref walk);
            var points = new List<Vector3>(parameters.Length);
            foreach (double t in parameters) points.Add(Placed(curve is CompositeCurve ? PointAt(curve, t) : curve.PointAt(t), matrices));
            return points;
        }

        /// <summary>
        /// The first curve down the links of transformed and trimmed curves that is neither: the
        /// parameters carried to it through the trims, the matrices passed, outermost first, into
        /// `matrices` (made at the first).
        /// </summary>
        private static Curve Descended(Curve curve, Span<double> parameters, ref List<Matrix4> matrices, ref Walk walk)
        {
            while (true)
            {
                if (curve is TransformedCurve transformed)
                {
                    (matrices ??= new List<Matrix4>()).Add(transformed.TransformMatrix);
                    curve = walk.Next(transformed.Basis);
                }
                else if (curve is TrimmedCurve trimmed)
                {
                    Curve basis = trimmed.Basis;
                    (double from, double to) ends = trimmed.Ends(basis);
                    for (int i = 0; i < parameters.Length; i++) parameters[i] = trimmed.BasisParameter(parameters[i], ends);
                    curve = walk.Next(basis);
                }
                else
                {
                    return curve;
                }
            }
        }

        /// <summary>The point carried through the matrices, innermost first.</summary>
        private static Vector3 Placed(Vector3 p, List<Matrix4> matrices)
        {
            for (int i = (matrices?.Count ?? 0) - 1; i >= 0; i--) p = matrices[i].TransformPoint(p);
            return p;
        }

        /// <summary>The first curve down the basis curves of transformed curves that is none; their matrices, outermost first, into `matrices`.</summary>
        private static Curve Untransformed(Curve curve, List<Matrix4> matrices)
        {
            var walk = new Walk(curve);
            while (curve is TransformedCurve transformed)
            {
                matrices?.Add(transformed.TransformMatrix);
                curve = walk.Next(transformed.Basis);
            }
            return curve;
        }

        /// <summary>
        /// The curves a walk has passed, to refuse one it meets again: a short walk keeps none,
        /// a long one all it passes after its first steps, which a loop comes back to.
        /// </summary>
        private struct Walk
        {
            private const int Unkept = 64;
            private HashSet<Curve> _passed;
            private int _steps;

            public Walk(Curve first)
            {
                _passed = null;
                _steps = 0;
                Next(first);
            }

            public Curve Next(Curve curve)
            {
                if (++_steps > Unkept && !(_passed ??= new HashSet<Curve>(ReferenceEqualityComparer.Instance)).Add(curve))
                    throw new InvalidOperationException("the " + Named(curve) + " is made from itself, through the curves it is made from");
                return curve;
            }
        }

        private static string Named(Curve curve) =>
            curve.GetType().Name + (string.IsNullOrEmpty(curve.Name) ? "" : " '" + curve.Name + "'");

        /// <summary>Polylines of the curves of one query, each composite curve joined once.</summary>
        private sealed class Joiner
        {
            private readonly Dictionary<CompositeCurve, Run> _joined = new Dictionary<CompositeCurve, Run>(ReferenceEqualityComparer.Instance);

            // how many segments still to be joined end at each composite
            private readonly Dictionary<CompositeCurve, int> _uses = new Dictionary<CompositeCurve, int>(ReferenceEqualityComparer.Instance);

            public bool IsClosed(Curve curve) => Closed(Untransformed(curve, null));

            public List<Vector3> Polyline(Curve curve)
            {
                var matrices = new List<Matrix4>();
                return Polyline(Untransformed(curve, matrices), matrices, true);
            }

            // of the curve a chain of transformed curves ends at
            private bool Closed(Curve end) => end is CompositeCurve composite ? Closes(Joined(composite)) : end.IsClosed;

            // of the curve a chain of transformed curves ends at, carried through the chain's
            // matrices; a composite's own points when nothing reads them after (`last`)
            private List<Vector3> Polyline(Curve end, List<Matrix4> matrices, bool last)
            {
                List<Vector3> points;
                if (end is CompositeCurve composite)
                {
                    Run joined = Joined(composite);
                    if (last) _joined.Remove(composite);
                    points = joined.ToList(last);
                    if (Closes(points)) points.RemoveAt(points.Count - 1);
                }
                else
                {
                    points = end.Polyline();
                }
                if (matrices.Count == 0) return points;
                Matrix4 m = Folded(matrices);
                for (int i = 0; i < points.Count; i++) points[i] = Moving(m, points[i]);
                return points;
            }

            private static Matrix4 Folded(List<Matrix4> matrices)
            {
                Matrix4 m = matrices[matrices.Count - 1].Affine();
                for (int i = matrices.Count - 2; i >= 0; i--) m = m.Concatenate(matrices[i].Affine());
                return m;
            }

            private static bool Closes(List<Vector3> points) => points.Count > 2 && (points[0] - points[points.Count - 1]).Length < 1e-9;

            private static bool Closes(Run points) => points.Count > 2 && (points.First - points.Last).Length < 1e-9;

            // whether a point joined after `last` is kept: one too near the point before it
            // (or of no number) repeats it
            internal static bool Apart(Vector3 last, Vector3 p)
            {
                double x = last.X - p.X, y = last.Y - p.Y, z = last.Z - p.Z, squared = x * x + y * y + z * z;
                // the plain sum of squares, rounded by a few parts in 1e16 (and less only where a square
                // is below the smallest doubles), decides as the length would, but near the bound or
                // past the range of the squares
                if (squared > 1.000001e-18 && squared < 1e300) return true;
                if (squared < 0.999999e-18) return false;
                return (last - p).Length > 1e-9;
            }

            /// <summary>
            /// The points of the composite's segments end to end, the composites they are made from
            /// joined first, on a stack.
            /// </summary>
            private Run Joined(CompositeCurve top)
            {
                if (_joined.TryGetValue(top, out Run known)) return known;
                CountUses(top);
                var open = new HashSet<CompositeCurve>(ReferenceEqualityComparer.Instance) { top };
                var pending = new Stack<(CompositeCurve composite, int next)>();
                pending.Push((top, 0));
                while (pending.Count > 0)
                {
                    (CompositeCurve composite, int next) = pending.Pop();
                    CompositeCurve inner = null;
                    for (; next < composite.Segments.Count; next++)
                    {
                        if (Untransformed(composite.CurveOf(composite.Segments[next]), null) is CompositeCurve c && !_joined.ContainsKey(c))
                        {
                            inner = c;
                            break;
                        }
                    }
                    if (inner != null)
                    {
                        if (!open.Add(inner))
                            throw new InvalidOperationException("the " + Named(inner) + " is made from itself, through its segments");
                        pending.Push((composite, next));
                        pending.Push((inner, 0));
                        continue;
                    }
                    _joined[composite] = Join(composite);
                    open.Remove(composite);
                }
                return _joined[top];
            }

            /// <summary>
            /// Counts how many segments of the composites still to be joined end at each of them, so
            /// that the last may take its points rather than a copy.
            /// </summary>
            private void CountUses(CompositeCurve top)
            {
                var seen = new HashSet<CompositeCurve>(ReferenceEqualityComparer.Instance) { top };
                var pending = new Stack<CompositeCurve>();
                pending.Push(top);
                while (pending.Count > 0)
                {
                    foreach (CompositeCurve.Segment segment in pending.Pop().Segments)
                    {
                        if (!(segment?.Curve is Curve curve) || !(Untransformed(curve, null) is CompositeCurve inner) ||
                            _joined.ContainsKey(inner))
                            continue;
                        _uses[inner] = _uses.TryGetValue(inner, out int uses) ? uses + 1 : 1;
                        if (seen.Add(inner)) pending.Push(inner);
                    }
                }
            }

            /// <summary>The composite a segment's curve ends at (`end`), when the segment is the last still to read its points.</summary>
            private CompositeCurve Released(Curve end)
            {
                if (!(end is CompositeCurve inner) || !_uses.TryGetValue(inner, out int uses)) return null;
                if (uses > 1)
                {
                    _uses[inner] = uses - 1;
                    return null;
                }
                _uses.Remove(inner);
                return inner;
            }

            /// <summary>
            /// Every composite the segments end at is joined already. Of those whose last reader is
            /// a segment here, the one of the most points becomes the composite's points, in place,
            /// wherever it lies among the segments, whichever way it runs and through whatever
            /// matrices: the points before it are put in front of it, those after it behind, so
            /// that a composite grown at either end, turned round or moved costs its pieces, not
            /// the points it is made from once more.
            /// </summary>
            private Run Join(CompositeCurve composite)
            {
                int count = composite.Segments.Count;
                var ends = new Curve[count];
                var chains = new List<Matrix4>[count];
                int own = -1;
                for (int k = 0; k < count; k++)
                {
                    chains[k] = new List<Matrix4>();
                    ends[k] = Untransformed(composite.CurveOf(composite.Segments[k]), chains[k]);
                    // the last segment ending at a composite is the last to read it: none after reads it
                    if (Released(ends[k]) is CompositeCurve released && (own < 0 || _joined[released].Count > _joined[(CompositeCurve)ends[own]].Count))
                        own = k;
                }
                if (own < 0)
                {
                    var points = new Run();
                    for (int k = 0; k < count; k++) Add(points, composite.Segments[k], ends[k], chains[k]);
                    return points;
                }
                var before = new Run();
                for (int k = 0; k < own; k++) Add(before, composite.Segments[k], ends[k], chains[k]);
                var inner = (CompositeCurve)ends[own];
                Run run = _joined[inner];
                _joined.Remove(inner);
                Settle(run, composite.Segments[own].SameDirection, chains[own], before);
                for (int i = before.Count - 1; i >= 0; i--) run.AddFirst(before[i]);
                for (int k = own + 1; k < count; k++) Add(run, composite.Segments[k], ends[k], chains[k]);
                return run;
            }

            // the segment's points after those joined so far, each kept when apart from the last kept
            private void Add(Run points, CompositeCurve.Segment segment, Curve end, List<Matrix4> matrices)
            {
                List<Vector3> part = Polyline(end, matrices, false);
                if (Closed(end) && part.Count > 0) part.Add(part[0]);
                if (!segment.SameDirection) part.Reverse();
                foreach (Vector3 p in part)
                {
                    if (points.Count == 0 || Apart(points.Last, p)) points.AddLast(p);
                }
            }

            /// <summary>
            /// A composite's points made, in place, the points its segment adds after those before
            /// it, as Add would make them: closed by its first point, carried through the matrices,
            /// turned round, each kept when apart from the last kept. Its points are apart already:
            /// unless moved (a matrix may bring them together), only its first, those after one
            /// left out, and its closing point may repeat the one before. A move after the run's
            /// first is kept as a matrix, and the points it brings together told apart when the
            /// run is taken as a list, under the product of its moves.
            /// </summary>
            private static void Settle(Run run, bool sameDirection, List<Matrix4> matrices, Run before)
            {
                int n = run.Count;
                bool closes = Closes(run);
                if (closes) run.Last = run.First;
                bool moved = matrices.Count > 0, deferred = moved && run.Moved;
                if (deferred) run.Move(Folded(matrices));
                else if (moved) run.Transform(Folded(matrices));
                if (!sameDirection) run.Reverse();
                bool has = before.Count > 0;
                Vector3 last = has ? before.Last : default;
                if (deferred)
                {
                    // the points the moves bring together told apart once, under their product,
                    // when the run is taken; here those next to the points before
                    while (has && run.Count > 0 && !Apart(last, run.First)) run.RemoveFirst();
                    run.Unsettled = true;
                    return;
                }
                if (moved)
                {
                    int kept = 0;
                    for (int i = 0; i < n; i++)
                    {
                        Vector3 p = run[i];
                        if (has && !Apart(last, p)) continue;
                        run[kept++] = last = p;
                        has = true;
                    }
                    while (run.Count > kept) run.RemoveLast();
                    return;
                }
                // the point whose pair with the one before it may not be apart: the closing point,
                // next to the first once turned round
                int seam = !closes ? -1 : sameDirection ? n - 1 : 1;
                var front = new List<Vector3>();
                bool rest = false;
                for (int next = 0; next < n && !rest;)
                {
                    Vector3 p = run.First;
                    run.RemoveFirst();
                    next++;
                    if (has && !Apart(last, p)) continue;
                    front.Add(last = p);
                    has = true;
                    rest = next < n && next != seam;
                }
                // the rest apart from the point before each, but for the closing point at its end
                if (rest && seam == n - 1 && !Apart(run[run.Count - 2], run.Last)) run.RemoveLast();
                for (int i = front.Count - 1; i >= 0; i--) run.AddFirst(front[i]);
            }
        }

        /// <summary>
        /// Points in a row that may grow at either end and be turned round at no cost: two lists
        /// back to back, the first reversed, each from a start before which its points are gone.
        /// Moves after the first are kept as matrices, each point carried through those it has
        /// not met yet when it is read: the points at its ends as they are read, the rest once,
        /// through the product of their matrices, when the row is taken as a list.
        /// </summary>
        private sealed class Run
        {
            private List<Vector3> _front = new List<Vector3>(), _back = new List<Vector3>();
            private int _frontStart, _backStart;

            // the moves not applied to every point, innermost first, and for each point how many
            // of them it had met (made or carried through) when it was last set
            private readonly List<Matrix4> _moves = new List<Matrix4>();
            private List<int> _frontMet = new List<int>(), _backMet = new List<int>();

            /// <summary>Moved once already: a move after is kept as a matrix, not applied to every point.</summary>
            public bool Moved { get; private set; }

            /// <summary>Moved as a matrix: the points it may have brought together are told apart when taken as a list.</summary>
            public bool Unsettled { get; set; }

            private int Front => _front.Count - _frontStart;

            public int Count => Front + _back.Count - _backStart;

            public Vector3 this[int i]
            {
                get => i < Front ? Current(_front, _frontMet, _front.Count - 1 - i) : Current(_back, _backMet, _backStart + i - Front);
                set
                {
                    if (i < Front) (_front[_front.Count - 1 - i], _frontMet[_front.Count - 1 - i]) = (value, _moves.Count);
                    else (_back[_backStart + i - Front], _backMet[_backStart + i - Front]) = (value, _moves.Count);
                }
            }

            // the point carried through the moves it has not met, kept so
            private Vector3 Current(List<Vector3> points, List<int> met, int at)
            {
                int from = met[at];
                if (from == _moves.Count) return points[at];
                Matrix4 m = _moves[from];
                for (int j = from + 1; j < _moves.Count; j++) m = m.Concatenate(_moves[j]);
                met[at] = _moves.Count;
                return points[at] = Moving(m, points[at]);
            }

            public Vector3 First => this[0];

            public Vector3 Last { get => this[Count - 1]; set => this[Count - 1] = value; }

            public void AddFirst(Vector3 p)
            {
                _front.Add(p);
                _frontMet.Add(_moves.Count);
            }

            public void AddLast(Vector3 p)
            {
                _back.Add(p);
                _backMet.Add(_moves.Count);
            }

            public void RemoveFirst()
            {
                if (Front > 0)
                {
                    _front.RemoveAt(_front.Count - 1);
                    _frontMet.RemoveAt(_frontMet.Count - 1);
                }
                else
                {
                    _backStart++;
                }
            }

            public void RemoveLast()
            {
                if (_back.Count > _backStart)
                {
                    _back.RemoveAt(_back.Count - 1);
                    _backMet.RemoveAt(_backMet.Count - 1);
                }
                else
                {
                    _frontStart++;
                }
            }

            /// <summary>Every point carried through the matrix, now: the first move.</summary>
            public void Transform(Matrix4 m)
            {
                for (int i = _frontStart; i < _front.Count; i++) _front[i] = Moving(m, _front[i]);
                for (int i = _backStart; i < _back.Count; i++) _back[i] = Moving(m, _back[i]);
                Moved = true;
            }

            /// <summary>Every point carried through the matrix, each when read.</summary>
            public void Move(Matrix4 m) => _moves.Add(m);

            public void Reverse()
            {
                (_front, _back) = (_back, _front);
                (_frontMet, _backMet) = (_backMet, _frontMet);
                (_frontStart, _backStart) = (_backStart, _frontStart);
            }

            /// <summary>The points as a list: the run's own when it is one list (`take`: nothing reads the run after).</summary>
            public List<Vector3> ToList(bool take)
            {
                Settle();
                if (take && Front == 0 && _backStart == 0) return _back;
                var points = new List<Vector3>(Count);
                for (int i = _front.Count - 1; i >= _frontStart; i--) points.Add(_front[i]);
                for (int i = _backStart; i < _back.Count; i++) points.Add(_back[i]);
                return points;
            }

            /// <summary>
            /// Every point carried through the product of the moves it has not met, the products
            /// made innermost last, one for each number of moves met; then, where a move was kept
            /// as a matrix, each point kept when apart from the last kept.
            /// </summary>
            private void Settle()
            {
                if (_moves.Count > 0)
                {
                    var products = new Matrix4[_moves.Count];
                    products[_moves.Count - 1] = _moves[_moves.Count - 1];
                    for (int j = _moves.Count - 2; j >= 0; j--) products[j] = _moves[j].Concatenate(products[j + 1]);
                    Carry(_front, _frontMet, _frontStart, products);
                    Carry(_back, _backMet, _backStart, products);
                    _moves.Clear();
                }
                if (!Unsettled) return;
                Unsettled = false;
                var kept = new List<Vector3>(Count);
                for (int i = _front.Count - 1; i >= _frontStart; i--) Keep(kept, _front[i]);
                for (int i = _backStart; i < _back.Count; i++) Keep(kept, _back[i]);
                (_front, _back, _frontStart, _backStart) = (new List<Vector3>(), kept, 0, 0);
                _frontMet = new List<int>();
                _backMet = new List<int>(kept.Count);
                for (int i = 0; i < kept.Count; i++) _backMet.Add(0);
            }

            private static void Carry(List<Vector3> points, List<int> met, int start, Matrix4[] products)
            {
                for (int i = start; i < points.Count; i++)
                {
                    if (met[i] < products.Length) points[i] = Moving(products[met[i]], points[i]);
                    met[i] = 0;
                }
            }

            private static void Keep(List<Vector3> kept, Vector3 p)
            {
                if (kept.Count == 0 || Joiner.Apart(kept[kept.Count - 1], p)) kept.Add(p);
            }
        }

        /// <summary>How many points this thread's polylines have carried through a matrix, for the probe to count.</summary>
        [ThreadStatic]
        internal static long PointsMoved;

        private static Vector3 Moving(Matrix4 m, Vector3 p)
        {
            PointsMoved++;
            return m.TransformPoint(p);
        }
    }
}
