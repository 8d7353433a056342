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
            private readonly Dictionary<CompositeCurve, List<Vector3>> _joined =
                new Dictionary<CompositeCurve, List<Vector3>>(ReferenceEqualityComparer.Instance);

            // how many segments still to be joined end at each composite
            private readonly Dictionary<CompositeCurve, int> _uses = new Dictionary<CompositeCurve, int>(ReferenceEqualityComparer.Instance);

            public bool IsClosed(Curve curve) => Closed(Untransformed(curve, null));

            public List<Vector3> Polyline(Curve curve)
            {
                var matrices = new List<Matrix4>();
                return Polyline(Untransformed(curve, matrices), matrices);
            }

            // of the curve a chain of transformed curves ends at
            private bool Closed(Curve end) => end is CompositeCurve composite ? Closes(Joined(composite)) : end.IsClosed;

            // of the curve a chain of transformed curves ends at, carried through the chain's matrices
            private List<Vector3> Polyline(Curve end, List<Matrix4> matrices)
            {
                List<Vector3> points;
                if (end is CompositeCurve composite)
                {
                    points = new List<Vector3>(Joined(composite));
                    if (Closes(points)) points.RemoveAt(points.Count - 1);
                }
                else
                {
                    points = end.Polyline();
                }
                if (matrices.Count == 0) return points;
                Matrix4 m = matrices[matrices.Count - 1].Affine();
                for (int i = matrices.Count - 2; i >= 0; i--) m = m.Concatenate(matrices[i].Affine());
                for (int i = 0; i < points.Count; i++) points[i] = m.TransformPoint(points[i]);
                return points;
            }

            private static bool Closes(List<Vector3> points) => points.Count > 2 && (points[0] - points[points.Count - 1]).Length < 1e-9;

            /// <summary>
            /// The points of the composite's segments end to end, the composites they are made from
            /// joined first, on a stack.
            /// </summary>
            private List<Vector3> Joined(CompositeCurve top)
            {
                if (_joined.TryGetValue(top, out List<Vector3> known)) return known;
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

            // every composite the segments end at is joined already
            private List<Vector3> Join(CompositeCurve composite)
            {
                var points = new List<Vector3>();
                for (int k = 0; k < composite.Segments.Count; k++)
                {
                    CompositeCurve.Segment segment = composite.Segments[k];
                    Curve curve = composite.CurveOf(segment);
                    var matrices = new List<Matrix4>();
                    Curve end = Untransformed(curve, matrices);
                    // a composite first and in its own direction, which nothing else reads, starts the
                    // points in place: a composite made of the one before it and a piece more costs
                    // the piece, not the points before it once more. Its points are apart already, so
                    // only its closing point, its first put back where it ended, may repeat the one before.
                    CompositeCurve last = Released(end);
                    if (k == 0 && segment.SameDirection && ReferenceEquals(last, curve) && _joined.Remove(last, out List<Vector3> own))
                    {
                        if (Closes(own))
                        {
                            own[own.Count - 1] = own[0];
                            if ((own[own.Count - 2] - own[own.Count - 1]).Length <= 1e-9) own.RemoveAt(own.Count - 1);
                        }
                        points = own;
                        continue;
                    }
                    List<Vector3> part = Polyline(end, matrices);
                    if (Closed(end) && part.Count > 0) part.Add(part[0]);
                    if (!segment.SameDirection) part.Reverse();
                    foreach (Vector3 p in part)
                    {
                        if (points.Count == 0 || (points[points.Count - 1] - p).Length > 1e-9) points.Add(p);
                    }
                }
                return points;
            }
        }
    }
}
