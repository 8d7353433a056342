using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    // The primitives keep their dimensions; tessellation (ToMesh) stays with the generated base.
    public class Primitive : PrimitiveMembers
    {
        protected Primitive()
        {
        }

        public override bool CastShadows { get; set; }
        public override bool ReceiveShadows { get; set; }
    }

    public class Box : BoxMembers
    {
        public Box()
        {
        }

        public Box(double length, double width, double height)
        {
            Length = length;
            Width = width;
            Height = height;
        }

        public Box(string name, double length, double width, double height, int lengthSegments, int widthSegments,
                   int heightSegments)
            : this(length, width, height)
        {
            Name = name;
            LengthSegments = lengthSegments;
            WidthSegments = widthSegments;
            HeightSegments = heightSegments;
        }

        public override int LengthSegments { get; set; }
        public override int WidthSegments { get; set; }
        public override int HeightSegments { get; set; }
        public override double Length { get; set; }
        public override double Width { get; set; }
        public override double Height { get; set; }
    }

    public class Cylinder : CylinderMembers
    {
        public Cylinder()
        {
        }

        public Cylinder(double radius, double height)
            : this(radius, radius, height)
        {
        }

        public Cylinder(double radiusTop, double radiusBottom, double height)
        {
            RadiusTop = radiusTop;
            RadiusBottom = radiusBottom;
            Height = height;
        }

        public Cylinder(double radiusTop, double radiusBottom, double height, int radialSegments, int heightSegments,
                        bool openEnded)
            : this(radiusTop, radiusBottom, height)
        {
            RadialSegments = radialSegments;
            HeightSegments = heightSegments;
            OpenEnded = openEnded;
        }

        public Cylinder(string name, double radiusTop, double radiusBottom, double height, int radialSegments,
                        int heightSegments, bool openEnded, double thetaStart, double thetaLength)
            : this(radiusTop, radiusBottom, height, radialSegments, heightSegments, openEnded)
        {
            Name = name;
            ThetaStart = thetaStart;
            ThetaLength = thetaLength;
        }

        public override Vector3 OffsetBottom { get; set; }
        public override Vector3 OffsetTop { get; set; }
        public override bool GenerateFanCylinder { get; set; }
        public override Vector2 ShearBottom { get; set; }
        public override Vector2 ShearTop { get; set; }
        public override double RadiusTop { get; set; }
        public override double RadiusBottom { get; set; }
        public override double Height { get; set; }
        public override int RadialSegments { get; set; }
        public override int HeightSegments { get; set; }
        public override bool OpenEnded { get; set; }
        public override double ThetaStart { get; set; }
        public override double ThetaLength { get; set; }
    }

    public class Dish : DishMembers
    {
        public Dish()
        {
        }

        public Dish(double radius, double height)
        {
            Radius = radius;
            Height = height;
        }

        public Dish(string name, double radius, double height, int widthSegments, int heightSegments)
            : this(radius, height)
        {
            Name = name;
            WidthSegments = widthSegments;
            HeightSegments = heightSegments;
        }

        public override double Height { get; set; }
        public override double Radius { get; set; }
        public override int WidthSegments { get; set; }
        public override int HeightSegments { get; set; }
    }

    public class Plane : PlaneMembers
    {
        public Plane()
        {
        }

        public Plane(double length, double width)
        {
            Length = length;
            Width = width;
        }

        public Plane(string name, double length, double width, int lengthSegments, int widthSegments)
            : this(length, width)
        {
            Name = name;
            LengthSegments = lengthSegments;
            WidthSegments = widthSegments;
        }

        public override Vector3 Up { get; set; }
        public override double Length { get; set; }
        public override double Width { get; set; }
        public override int LengthSegments { get; set; }
        public override int WidthSegments { get; set; }
    }

    public class Pyramid : PyramidMembers
    {
        public Pyramid()
        {
        }

        public Pyramid(double xbottom, double ybottom, double height)
            : this(xbottom, ybottom, xbottom, ybottom, height)
        {
        }

        public Pyramid(double xbottom, double ybottom, double xtop, double ytop, double height)
        {
            BottomArea = new Vector2(xbottom, ybottom);
            TopArea = new Vector2(xtop, ytop);
            Height = height;
        }

        public Pyramid(string name, double xbottom, double ybottom, double xtop, double ytop, double height)
            : this(xbottom, ybottom, xtop, ytop, height)
        {
            Name = name;
        }

        public override Vector2 BottomArea { get; set; }
        public override Vector2 TopArea { get; set; }
        public override Vector3 BottomOffset { get; set; }
        public override double Height { get; set; }
    }

    public class RectangularTorus : RectangularTorusMembers
    {
        public RectangularTorus()
        {
        }

        public RectangularTorus(string name)
        {
            Name = name;
        }

        public override double InnerRadius { get; set; }
        public override double OuterRadius { get; set; }
        public override double Height { get; set; }
        public override double Arc { get; set; }
        public override double AngleStart { get; set; }
        public override int RadialSegments { get; set; }
    }

    public class Sphere : SphereMembers
    {
        public Sphere()
        {
        }

        public Sphere(double radius)
        {
            Radius = radius;
        }

        public Sphere(double radius, int widthSegments, int heightSegments)
            : this(radius)
        {
            WidthSegments = widthSegments;
            HeightSegments = heightSegments;
        }

        public Sphere(string name, double radius, int widthSegments, int heightSegments, double phiStart,
                      double phiLength, double thetaStart, double thetaLength)
            : this(radius, widthSegments, heightSegments)
        {
            Name = name;
            PhiStart = phiStart;
            PhiLength = phiLength;
            ThetaStart = thetaStart;
            ThetaLength = thetaLength;
        }

        public override int WidthSegments { get; set; }
        public override int HeightSegments { get; set; }
        public override double PhiStart { get; set; }
        public override double PhiLength { get; set; }
        public override double ThetaStart { get; set; }
        public override double ThetaLength { get; set; }
        public override double Radius { get; set; }
    }

    public class Torus : TorusMembers
    {
        public Torus()
        {
        }

        public Torus(double radius, double tube)
        {
            Radius = radius;
            Tube = tube;
        }

        public Torus(double radius, double tube, double arc)
            : this(radius, tube)
        {
            Arc = arc;
        }

        public Torus(string name, double radius, double tube, int radialSegments, int tubularSegments, double arc)
            : this(radius, tube, arc)
        {
            Name = name;
            RadialSegments = radialSegments;
            TubularSegments = tubularSegments;
        }

        public override double Radius { get; set; }
        public override double Tube { get; set; }
        public override int RadialSegments { get; set; }
        public override int TubularSegments { get; set; }
        public override double Arc { get; set; }
    }
}
