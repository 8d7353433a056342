using System;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>The base of the curves; its members are wrapped later.</summary>
    public class Curve : Entity
    {
        public Curve()
        {
        }

        public Curve(string name)
            : base(name)
        {
        }
    }

    /// <summary>A curve made of segments; its members are wrapped later.</summary>
    public class CompositeCurve : Curve
    {
        public CompositeCurve()
        {
        }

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

    public class Shape : Geometry
    {
        public Shape()
        {
        }

        public Shape(string name)
            : base(name)
        {
        }
    }
}
