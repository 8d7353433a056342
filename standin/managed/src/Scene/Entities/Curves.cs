using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    public class Curve : Entity
    {
        protected Curve()
        {
        }

        protected Curve(string name)
            : base(name)
        {
        }

        public Vector3 Color { get; set; }
    }

    public class Circle : Curve
    {
        public Circle()
        {
        }

        public Circle(double radius)
        {
            Radius = radius;
        }

        public double Radius { get; set; }
    }

    public class Ellipse : Curve
    {
        public Ellipse()
        {
        }

        public Ellipse(double semiAxis1, double semiAxis2)
        {
            SemiAxis1 = semiAxis1;
            SemiAxis2 = semiAxis2;
        }

        public double SemiAxis1 { get; set; }
        public double SemiAxis2 { get; set; }
    }

    // Building a line from points and its default indices stay with the generated base.
    public class Line : LineMembers
    {
        public Line()
        {
        }

        public Line(string name)
        {
            Name = name;
        }

        public override bool Visible { get; set; }
        public override IList<int[]> Segments { get; } = new List<int[]>();
    }

    // Evaluation stays with the generated base.
    public class NurbsCurve : NurbsCurveMembers
    {
        public NurbsCurve()
        {
        }

        public NurbsCurve(string name)
        {
            Name = name;
        }

        public override int Order { get; set; }
        public override int Degree { get; set; }
        public override CurveDimension Dimension { get; set; }
        public override NurbsType CurveType { get; set; }
        public override bool Rational { get; set; }
    }

    public class TransformedCurve : Curve
    {
        public TransformedCurve()
        {
        }

        public TransformedCurve(Curve basisCurve, Matrix4 transformation)
        {
            BasisCurve = basisCurve;
            TransformMatrix = transformation;
        }

        public Matrix4 TransformMatrix { get; set; }
        public Curve BasisCurve { get; set; }
    }

    public class TrimmedCurve : Curve
    {
        public Curve BasisCurve { get; set; }
        public EndPoint First { get; set; }
        public EndPoint Second { get; set; }
        public bool SameDirection { get; set; }
    }

    public class CompositeCurve : Curve
    {
        public CompositeCurve()
        {
        }

        public List<Segment> Segments { get; } = new List<Segment>();

        public void AddSegment(Curve curve, bool sameDirection) =>
            Segments.Add(new Segment { Curve = curve, SameDirection = sameDirection });

        /// <summary>One piece of a composite curve.</summary>
        public class Segment
        {
            public Segment()
            {
            }

            public Curve Curve { get; set; }
            public bool SameDirection { get; set; }
        }
    }

    /// <summary>Where a trimmed curve or a swept solid starts or ends: a point, or a parameter value.</summary>
    public struct EndPoint : IEquatable<EndPoint>
    {
        private readonly Vector3 _point;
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
