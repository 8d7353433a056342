using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

// Every curve is a point function over a parameter domain; profiles and swept solids read
// curves as polylines sampled from it (closed curves without repeating their first point).
namespace Zorvik.Orbyte.Entities
{
    [InDocument]
    public class Curve : Entity
    {
        /// <summary>The number of equal parameter steps a smooth curve is sampled with.</summary>
        internal const int SampleSteps = 24;

        /// <summary>Curves are drawn by the renderer of their kind.</summary>
        public override Render.EntityRendererKey GetEntityRendererKey() => new Render.EntityRendererKey("Curve");

        protected Curve()
        {
        }

        protected Curve(string name)
            : base(name)
        {
        }

        public Vector3 Color { get; set; }

        internal virtual double DomainStart => 0;
        internal virtual double DomainEnd => 1;

        /// <summary>True when the curve ends where it starts.</summary>
        internal virtual bool IsClosed => false;

        internal virtual Vector3 PointAt(double t) => throw new NotSupportedException("a " + GetType().Name + " has no points");

        /// <summary>The points at equal parameter steps between two parameters (both included).</summary>
        internal List<Vector3> Sample(double from, double to, int steps)
        {
            var parameters = new double[steps + 1];
            for (int i = 0; i <= steps; i++) parameters[i] = from + (to - from) * i / steps;
            return CurveLinks.PointsAt(this, parameters);
        }

        /// <summary>The curve as a polyline; a closed curve does not repeat its first point.</summary>
        internal virtual List<Vector3> Polyline()
        {
            List<Vector3> points = Sample(DomainStart, DomainEnd, SampleSteps);
            if (IsClosed) points.RemoveAt(points.Count - 1);
            return points;
        }

        /// <summary>A curve spans the points of its polyline, which profiles and sweeps take of it.</summary>
        internal override IEnumerable<Vector3> ExtentPoints() => Polyline();
    }

    /// <summary>A circle in the XY plane round the origin, parameter t in radians at (r cos t, r sin t, 0).</summary>
    [InDocument]
    public class Circle : Curve
    {
        public Circle()
            : this(1.0)
        {
        }

        public Circle(double radius)
        {
            Radius = radius;
        }

        public double Radius { get; set; }

        internal override double DomainEnd => 2 * Math.PI;
        internal override bool IsClosed => true;
        internal override Vector3 PointAt(double t) => new Vector3(Radius * Math.Cos(t), Radius * Math.Sin(t), 0);
    }

    /// <summary>An ellipse in the XY plane: the first semi-axis along X, the second along Y.</summary>
    [InDocument]
    public class Ellipse : Curve
    {
        public Ellipse()
            : this(1.0, 1.0)
        {
        }

        public Ellipse(double semiAxis1, double semiAxis2)
        {
            SemiAxis1 = semiAxis1;
            SemiAxis2 = semiAxis2;
        }

        public double SemiAxis1 { get; set; }
        public double SemiAxis2 { get; set; }

        internal override double DomainEnd => 2 * Math.PI;
        internal override bool IsClosed => true;
        internal override Vector3 PointAt(double t) => new Vector3(SemiAxis1 * Math.Cos(t), SemiAxis2 * Math.Sin(t), 0);
    }

    /// <summary>
    /// A polyline through its points; each segment is a run of point indices. The parameter runs
    /// from 0 at the first point to n - 1 at the last, one unit per point.
    /// </summary>
    [InDocument]
    public class Line : LineMembers
    {
        public Line()
        {
        }

        public Line(string name)
        {
            Name = name;
        }

        /// <summary>The points of the polyline (the library's control points).</summary>
        public List<Vector3> Points { get; } = new List<Vector3>();

        public static new Line FromPoints(Vector3[] points)
        {
            if (points == null) throw new ArgumentNullException(nameof(points));
            var line = new Line();
            line.Points.AddRange(points);
            line.MakeDefaultIndices();
            return line;
        }

        /// <summary>Replaces the segments with one segment through every point in order.</summary>
        public override void MakeDefaultIndices()
        {
            Segments.Clear();
            var all = new int[Points.Count];
            for (int i = 0; i < all.Length; i++) all[i] = i;
            Segments.Add(all);
        }

        public override bool Visible { get; set; } = true;
        public override IList<int[]> Segments { get; } = new List<int[]>();

        internal override double DomainEnd => Math.Max(0, Points.Count - 1);

        internal override Vector3 PointAt(double t)
        {
            if (Points.Count == 0) throw new InvalidOperationException("the line has no points");
            if (t <= 0 || Points.Count == 1) return Points[0];
            if (t >= Points.Count - 1) return Points[Points.Count - 1];
            int i = (int)Math.Floor(t);
            double f = t - i;
            return Points[i] * (1 - f) + Points[i + 1] * f;
        }

        internal override List<Vector3> Polyline() => new List<Vector3>(Points);
    }

    /// <summary>
    /// The B-spline arithmetic of curves and surfaces: knot vectors and basis functions.
    /// A direction of `count` control points and degree p uses, unless given its own knots,
    /// clamped uniform knots (open), the same with its first point appended (closed), or
    /// uniform knots over its points followed by the first p again (periodic).
    /// </summary>
    internal static class Nurbs
    {
        /// <summary>The control-point sequence a type walks: indices into the given points.</summary>
        public static int[] Walk(int count, int degree, NurbsType type)
        {
            int extra = type == NurbsType.Periodic ? degree : type == NurbsType.Closed ? 1 : 0;
            var walk = new int[count + extra];
            for (int i = 0; i < walk.Length; i++) walk[i] = i % count;
            return walk;
        }

        public static double[] Knots(int count, int degree, NurbsType type, IList<double> given)
        {
            int length = count + degree + 1;
            if (given != null && given.Count > 0)
            {
                if (given.Count != length)
                {
                    throw new InvalidOperationException("a curve of " + count + " control points and degree " + degree +
                                                        " takes " + length + " knots, not " + given.Count);
                }
                var copy = new double[length];
                given.CopyTo(copy, 0);
                for (int i = 1; i < length; i++)
                {
                    if (copy[i] < copy[i - 1]) throw new InvalidOperationException("the knots must not decrease");
                }
                return copy;
            }
            var knots = new double[length];
            if (type == NurbsType.Periodic)
            {
                for (int i = 0; i < length; i++) knots[i] = i;
                return knots;
            }
            int spans = count - degree;
            for (int i = 0; i < length; i++) knots[i] = Math.Clamp(i - degree, 0, spans) / (double)spans;
            return knots;
        }

        /// <summary>The span k (degree <= k < count) with knots[k] <= u < knots[k + 1]; the last non-empty one at the end.</summary>
        public static int Span(double[] knots, int degree, int count, double u)
        {
            if (u >= knots[count])
            {
                int last = count - 1;
                while (last > degree && knots[last] >= knots[count]) last--;
                return last;
            }
            int k = degree;
            while (k < count - 1 && knots[k + 1] <= u) k++;
            return k;
        }

        /// <summary>The degree + 1 basis values that are not zero at u, for control points span - degree .. span.</summary>
        public static double[] Basis(double[] knots, int degree, int span, double u)
        {
            var n = new double[degree + 1];
            var left = new double[degree + 1];
            var right = new double[degree + 1];
            n[0] = 1;
            for (int j = 1; j <= degree; j++)
            {
                left[j] = u - knots[span + 1 - j];
                right[j] = knots[span + j] - u;
                double saved = 0;
                for (int r = 0; r < j; r++)
                {
                    double denominator = right[r + 1] + left[j - r];
                    double temp = denominator == 0 ? 0 : n[r] / denominator;
                    n[r] = saved + right[r + 1] * temp;
                    saved = left[j - r] * temp;
                }
                n[j] = saved;
            }
            return n;
        }

        /// <summary>
        /// A degree as set: 1 or more, and below the largest int, so that the order (the
        /// degree plus one) is an int too.
        /// </summary>
        public static int Degree(int value)
        {
            if (value < 1) throw new ArgumentOutOfRangeException(nameof(value), "the degree must be 1 or more, not " + value);
            if (value == int.MaxValue)
                throw new ArgumentOutOfRangeException(nameof(value), "the degree must be below " + int.MaxValue + ", its order being the degree plus one");
            return value;
        }

        /// <summary>The degree of an order as set: the order is 2 or more.</summary>
        public static int DegreeOfOrder(int order)
        {
            if (order < 2) throw new ArgumentOutOfRangeException(nameof(order), "the order must be 2 or more, not " + order);
            return order - 1;
        }

        public static void CheckDegree(int degree, int count)
        {
            if (degree < 1) throw new InvalidOperationException("the degree must be 1 or more, not " + degree);
            if (count < degree + 1)
            {
                throw new InvalidOperationException("a NURBS of degree " + degree + " needs at least " + (degree + 1) +
                                                    " control points, not " + count);
            }
        }
    }

    /// <summary>
    /// A NURBS curve over its control points (w is the weight when the curve is rational, else
    /// ignored) and knots (see <see cref="Nurbs"/> for the knots used when none are given).
    /// The order is always the degree plus one.
    /// </summary>
    [InDocument]
    public class NurbsCurve : NurbsCurveMembers
    {
        private int _degree = 3;

        public NurbsCurve()
        {
            Dimension = CurveDimension.ThreeDimensional;
        }

        public NurbsCurve(string name)
            : this()
        {
            Name = name;
        }

        /// <summary>The control points; the library's importers fill them.</summary>
        public List<Vector4> ControlPoints { get; } = new List<Vector4>();

        /// <summary>The knot vector; empty for the default knots of the curve type.</summary>
        public List<double> KnotVectors { get; } = new List<double>();

        public override int Order { get => _degree + 1; set => _degree = Nurbs.DegreeOfOrder(value); }

        public override int Degree { get => _degree; set => _degree = Nurbs.Degree(value); }

        public override CurveDimension Dimension { get; set; }
        public override NurbsType CurveType { get; set; }
        public override bool Rational { get; set; }

        private (int[] walk, double[] knots) Layout()
        {
            int[] walk = ControlPoints.Count == 0 ? new int[0] : Nurbs.Walk(ControlPoints.Count, _degree, CurveType);
            Nurbs.CheckDegree(_degree, walk.Length);
            return (walk, Nurbs.Knots(walk.Length, _degree, CurveType, KnotVectors));
        }

        private Vector4 At((int[] walk, double[] knots) layout, double u)
        {
            int count = layout.walk.Length;
            int span = Nurbs.Span(layout.knots, _degree, count, u);
            double[] basis = Nurbs.Basis(layout.knots, _degree, span, u);
            double x = 0, y = 0, z = 0, w = 0;
            for (int j = 0; j <= _degree; j++)
            {
                Vector4 p = ControlPoints[layout.walk[span - _degree + j]];
                double weight = Rational ? p.W : 1.0;
                double b = basis[j] * weight;
                x += b * p.X;
                y += b * p.Y;
                z += b * p.Z;
                w += b;
            }
            if (w == 0) throw new InvalidOperationException("the weights of the curve sum to zero at " + u);
            return new Vector4(x / w, y / w, Dimension == CurveDimension.TwoDimensional ? 0 : z / w, 1.0);
        }

        /// <summary>The point at parameter u (inside the knots' domain) as (x, y, z, 1).</summary>
        public override Vector4 EvaluateAt(double u)
        {
            var layout = Layout();
            double start = layout.knots[_degree], end = layout.knots[layout.walk.Length];
            if (!(u >= start && u <= end))
            {
                throw new ArgumentOutOfRangeException(nameof(u), "the parameter " + u + " lies outside the curve's domain " + start +
                                                      " .. " + end);
            }
            return At(layout, u);
        }

        /// <summary>steps + 1 points at equal parameter steps from the start of the domain to its end.</summary>
        public override Vector4[] Evaluate(int steps)
        {
            MeshWriter.Count(steps, nameof(steps));
            MeshWriter.Budget(steps + 1L, nameof(steps));
            var layout = Layout();
            double start = layout.knots[_degree], end = layout.knots[layout.walk.Length];
            var points = new Vector4[steps + 1];
            for (int i = 0; i <= steps; i++) points[i] = At(layout, i == steps ? end : start + (end - start) * i / steps);
            return points;
        }

        internal override double DomainStart
        {
            get
            {
                var layout = Layout();
                return layout.knots[_degree];
            }
        }

        internal override double DomainEnd
        {
            get
            {
                var layout = Layout();
                return layout.knots[layout.walk.Length];
            }
        }

        internal override bool IsClosed => CurveType != NurbsType.Open;

        internal override Vector3 PointAt(double t) => new Vector3(EvaluateAt(t));
    }

    /// <summary>A basis curve with every point transformed by the matrix.</summary>
    [InDocument]
    public class TransformedCurve : Curve
    {
        public TransformedCurve()
        {
            TransformMatrix = Matrix4.Identity;
        }

        public TransformedCurve(Curve basisCurve, Matrix4 transformation)
        {
            BasisCurve = basisCurve;
            TransformMatrix = transformation;
        }

        public Matrix4 TransformMatrix { get; set; }
        public Curve BasisCurve { get; set; }

        internal Curve Basis => BasisCurve ?? throw new InvalidOperationException("the transformed curve has no basis curve");

        internal override double DomainStart => CurveLinks.Domain(this).start;
        internal override double DomainEnd => CurveLinks.Domain(this).end;
        internal override bool IsClosed => CurveLinks.IsClosed(this);
        internal override Vector3 PointAt(double t) => CurveLinks.PointAt(this, t);

        internal override List<Vector3> Polyline() => CurveLinks.Polyline(this);
    }

    /// <summary>
    /// The part of a basis curve between two parameter values (end points given as points stand
    /// for the ends of the basis domain), run from the first to the second, or backwards when
    /// not in the same direction.
    /// </summary>
    [InDocument]
    public class TrimmedCurve : Curve
    {
        public Curve BasisCurve { get; set; }
        public EndPoint First { get; set; }
        public EndPoint Second { get; set; }
        public bool SameDirection { get; set; }

        internal Curve Basis => BasisCurve ?? throw new InvalidOperationException("the trimmed curve has no basis curve");

        /// <summary>The parameters of the basis curve the trim runs between (a point stands for that end of its domain).</summary>
        internal (double from, double to) Ends(Curve basis)
        {
            if (!First.IsCartesianPoint && !Second.IsCartesianPoint) return (First.AsValue, Second.AsValue);
            (double start, double end) = CurveLinks.Domain(basis);
            return (First.IsCartesianPoint ? start : First.AsValue, Second.IsCartesianPoint ? end : Second.AsValue);
        }

        /// <summary>The parameter of the basis curve at the trimmed curve's own parameter t (0 to 1).</summary>
        internal double BasisParameter(double t, (double from, double to) ends) =>
            SameDirection ? ends.from + (ends.to - ends.from) * t : ends.to + (ends.from - ends.to) * t;

        internal override Vector3 PointAt(double t) => CurveLinks.PointAt(this, t);
    }

    /// <summary>
    /// Curves joined end to end in the order of their segments, each run backwards when not in
    /// the same direction; the parameter runs one unit per segment.
    /// </summary>
    [InDocument]
    public class CompositeCurve : Curve
    {
        public CompositeCurve()
        {
        }

        public List<Segment> Segments { get; } = new List<Segment>();

        public void AddSegment(Curve curve, bool sameDirection) =>
            Segments.Add(new Segment { Curve = curve, SameDirection = sameDirection });

        /// <summary>One piece of a composite curve.</summary>
        [InDocument]
        public class Segment
        {
            public Segment()
            {
            }

            public Curve Curve { get; set; }
            public bool SameDirection { get; set; }
        }

        internal Curve CurveOf(Segment segment) =>
            segment?.Curve ?? throw new InvalidOperationException("a segment of the composite curve has no curve");

        internal override double DomainEnd => Segments.Count;

        /// <summary>The curve of the segment at the parameter, and how far along it (0 to 1, in the segment's direction) it lies.</summary>
        internal (Curve curve, double along) SegmentAt(double t)
        {
            if (Segments.Count == 0) throw new InvalidOperationException("the composite curve has no segments");
            int k = Math.Clamp((int)Math.Floor(t), 0, Segments.Count - 1);
            double f = Math.Clamp(t - k, 0, 1);
            Segment segment = Segments[k];
            Curve curve = CurveOf(segment);
            return (curve, segment.SameDirection ? f : 1 - f);
        }

        internal override Vector3 PointAt(double t) => CurveLinks.PointAt(this, t);

        /// <summary>A composite curve is closed when its joined points end where they start.</summary>
        internal override bool IsClosed => CurveLinks.IsClosed(this);

        internal override List<Vector3> Polyline() => CurveLinks.Polyline(this);
    }

    /// <summary>Where a trimmed curve or a swept solid starts or ends: a point, or a parameter value.</summary>
    [InDocument]
    public struct EndPoint : IEquatable<EndPoint>
    {
        [InDocument]
        private readonly Vector3 _point;
        [InDocument]
        private readonly double _value;

        public EndPoint(Vector3 point)
        {
            _point = point;
            _value = 0;
            IsCartesianPoint = true;
        }

        public EndPoint(double v)
        {
            _point = default;
            _value = v;
            IsCartesianPoint = false;
        }

        public static EndPoint FromDegree(double degree) => new EndPoint(degree * Math.PI / 180.0);

        public static EndPoint FromRadian(double degree) => new EndPoint(degree);

        [field: InDocument]
        public bool IsCartesianPoint { get; }
        public Vector3 AsPoint => _point;
        public double AsValue => _value;

        public bool Equals(EndPoint other) =>
            IsCartesianPoint == other.IsCartesianPoint && _point.Equals(other._point) && _value.Equals(other._value);

        public override bool Equals(object obj) => obj is EndPoint other && Equals(other);

        public override int GetHashCode() => HashCode.Combine(IsCartesianPoint, _point, _value);

        public override string ToString() => IsCartesianPoint ? "EndPoint(" + _point + ")" : "EndPoint(" + _value + ")";
    }
}
