using System;
using Zorvik.Orbyte.Entities;

namespace Zorvik.Orbyte.Utilities
{
    public enum BoundingBoxExtent
    {
        Null = 0,
        Finite = 1,
        Infinite = 2,
    }

    /// <summary>An axis-aligned box: empty (Null), finite between two corners, or infinite.</summary>
    [InDocument]
    public struct BoundingBox : IEquatable<BoundingBox>
    {
        [InDocument]
        private Vector3 minimum;
        [InDocument]
        private Vector3 maximum;

        public BoundingBox(Vector3 minimum, Vector3 maximum)
        {
            this.minimum = Vector3.Min(minimum, maximum);
            this.maximum = Vector3.Max(minimum, maximum);
            Extent = BoundingBoxExtent.Finite;
        }

        public BoundingBox(double minX, double minY, double minZ, double maxX, double maxY, double maxZ)
            : this(new Vector3(minX, minY, minZ), new Vector3(maxX, maxY, maxZ)) { }

        public BoundingBox()
        {
            minimum = maximum = Vector3.Zero;
            Extent = BoundingBoxExtent.Null;
        }

        public static BoundingBox Null => new BoundingBox();
        public static BoundingBox Infinite => new BoundingBox { Extent = BoundingBoxExtent.Infinite };

        [field: InDocument]
        public BoundingBoxExtent Extent { get; private set; }
        public Vector3 Minimum => minimum;
        public Vector3 Maximum => maximum;
        public Vector3 Size => Extent == BoundingBoxExtent.Finite ? maximum - minimum : Vector3.Zero;
        // halves first: the sum of two corners near the largest double overflows
        public Vector3 Center => Extent == BoundingBoxExtent.Finite ? minimum * 0.5 + maximum * 0.5 : Vector3.Zero;

        public void Merge(Vector4 pt) => Merge(new Vector3(pt.X, pt.Y, pt.Z));
        public void Merge(double x, double y, double z) => Merge(new Vector3(x, y, z));

        public void Merge(Vector3 pt)
        {
            switch (Extent)
            {
                case BoundingBoxExtent.Null:
                    minimum = maximum = pt;
                    Extent = BoundingBoxExtent.Finite;
                    break;
                case BoundingBoxExtent.Finite:
                    minimum = Vector3.Min(minimum, pt);
                    maximum = Vector3.Max(maximum, pt);
                    break;
            }
        }

        public void Merge(BoundingBox bb)
        {
            if (bb.Extent == BoundingBoxExtent.Null || Extent == BoundingBoxExtent.Infinite) return;
            if (bb.Extent == BoundingBoxExtent.Infinite)
            {
                this = Infinite;
                return;
            }
            Merge(bb.minimum);
            Merge(bb.maximum);
        }

        public bool Contains(Vector3 p) =>
            Extent == BoundingBoxExtent.Infinite ||
            (Extent == BoundingBoxExtent.Finite && p.X >= minimum.X && p.Y >= minimum.Y && p.Z >= minimum.Z &&
             p.X <= maximum.X && p.Y <= maximum.Y && p.Z <= maximum.Z);

        public bool Contains(BoundingBox bbox) => bbox.Extent switch
        {
            BoundingBoxExtent.Null => true,
            BoundingBoxExtent.Infinite => Extent == BoundingBoxExtent.Infinite,
            _ => Contains(bbox.minimum) && Contains(bbox.maximum),
        };

        /// <summary>The length of the diagonal: 0 when empty, infinity when infinite.</summary>
        public double Scale() => Extent switch
        {
            BoundingBoxExtent.Null => 0,
            BoundingBoxExtent.Infinite => double.PositiveInfinity,
            _ => Size.Length,
        };

        public static BoundingBox FromGeometry(Geometry geometry) =>
            geometry?.GetBoundingBox() ?? throw new ArgumentNullException(nameof(geometry));

        public bool OverlapsWith(BoundingBox box)
        {
            if (Extent == BoundingBoxExtent.Null || box.Extent == BoundingBoxExtent.Null) return false;
            if (Extent == BoundingBoxExtent.Infinite || box.Extent == BoundingBoxExtent.Infinite) return true;
            return minimum.X <= box.maximum.X && box.minimum.X <= maximum.X && minimum.Y <= box.maximum.Y &&
                   box.minimum.Y <= maximum.Y && minimum.Z <= box.maximum.Z && box.minimum.Z <= maximum.Z;
        }

        public bool Equals(BoundingBox o) =>
            Extent == o.Extent && (Extent != BoundingBoxExtent.Finite || (minimum.Equals(o.minimum) && maximum.Equals(o.maximum)));
        public override bool Equals(object obj) => obj is BoundingBox b && Equals(b);
        public override int GetHashCode() =>
            Extent == BoundingBoxExtent.Finite ? HashCode.Combine(Extent, minimum, maximum) : Extent.GetHashCode();
        public override string ToString() =>
            Extent == BoundingBoxExtent.Finite ? "[" + minimum + ", " + maximum + "]" : "[" + Extent + "]";
    }

    [InDocument]
    public struct BoundingBox2D : IEquatable<BoundingBox2D>
    {
        [InDocument]
        private Vector2 minimum;
        [InDocument]
        private Vector2 maximum;

        public BoundingBox2D(Vector2 minimum, Vector2 maximum)
        {
            this.minimum = new Vector2(Math.Min(minimum.X, maximum.X), Math.Min(minimum.Y, maximum.Y));
            this.maximum = new Vector2(Math.Max(minimum.X, maximum.X), Math.Max(minimum.Y, maximum.Y));
            Extent = BoundingBoxExtent.Finite;
        }

        public BoundingBox2D()
        {
            minimum = maximum = new Vector2(0, 0);
            Extent = BoundingBoxExtent.Null;
        }

        public static BoundingBox2D Null => new BoundingBox2D();
        public static BoundingBox2D Infinite => new BoundingBox2D { Extent = BoundingBoxExtent.Infinite };

        [field: InDocument]
        public BoundingBoxExtent Extent { get; private set; }
        public Vector2 Minimum => minimum;
        public Vector2 Maximum => maximum;

        public void Merge(Vector2 pt)
        {
            switch (Extent)
            {
                case BoundingBoxExtent.Null:
                    minimum = maximum = pt;
                    Extent = BoundingBoxExtent.Finite;
                    break;
                case BoundingBoxExtent.Finite:
                    minimum = new Vector2(Math.Min(minimum.X, pt.X), Math.Min(minimum.Y, pt.Y));
                    maximum = new Vector2(Math.Max(maximum.X, pt.X), Math.Max(maximum.Y, pt.Y));
                    break;
            }
        }

        public void Merge(BoundingBox2D bb)
        {
            if (bb.Extent == BoundingBoxExtent.Null || Extent == BoundingBoxExtent.Infinite) return;
            if (bb.Extent == BoundingBoxExtent.Infinite)
            {
                this = Infinite;
                return;
            }
            Merge(bb.minimum);
            Merge(bb.maximum);
        }

        public bool Equals(BoundingBox2D o) =>
            Extent == o.Extent && (Extent != BoundingBoxExtent.Finite || (minimum.Equals(o.minimum) && maximum.Equals(o.maximum)));
        public override bool Equals(object obj) => obj is BoundingBox2D b && Equals(b);
        public override int GetHashCode() =>
            Extent == BoundingBoxExtent.Finite ? HashCode.Combine(Extent, minimum, maximum) : Extent.GetHashCode();
        public override string ToString() =>
            Extent == BoundingBoxExtent.Finite ? "[" + minimum + ", " + maximum + "]" : "[" + Extent + "]";
    }
}
