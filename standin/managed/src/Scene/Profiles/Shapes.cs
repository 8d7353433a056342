namespace Zorvik.Orbyte.Profiles
{
    // The shapes keep their dimensions; their extents stay with the generated bases.
    public class CircleShape : CircleShapeMembers
    {
        public CircleShape()
        {
        }

        public CircleShape(double radius)
        {
            Radius = radius;
        }

        public override double Radius { get; set; }
    }

    public class EllipseShape : EllipseShapeMembers
    {
        public EllipseShape()
        {
        }

        public override double SemiAxis1 { get; set; }
        public override double SemiAxis2 { get; set; }
    }

    public class RectangleShape : RectangleShapeMembers
    {
        public RectangleShape()
        {
        }

        public RectangleShape(double xdim, double ydim)
        {
            XDim = xdim;
            YDim = ydim;
        }

        public override double RoundingRadius { get; set; }
        public override double XDim { get; set; }
        public override double YDim { get; set; }
    }

    public class HollowCircleShape : HollowCircleShapeMembers
    {
        public HollowCircleShape()
        {
        }

        public override double WallThickness { get; set; }
    }

    public class HollowRectangleShape : HollowRectangleShapeMembers
    {
        public HollowRectangleShape()
        {
        }

        public override double WallThickness { get; set; }
        public override double InnerFilletRadius { get; set; }
    }

    public class CShape : CShapeMembers
    {
        public CShape()
        {
        }

        public override double Depth { get; set; }
        public override double Width { get; set; }
        public override double Girth { get; set; }
        public override double WallThickness { get; set; }
        public override double InternalFilletRadius { get; set; }
    }

    public class HShape : HShapeMembers
    {
        public HShape()
        {
        }

        public override double OverallDepth { get; set; }
        public override double BottomFlangeWidth { get; set; }
        public override double TopFlangeWidth { get; set; }
        public override double TopFlangeThickness { get; set; }
        public override double TopFlangeEdgeRadius { get; set; }
        public override double TopFlangeFilletRadius { get; set; }
        public override double BottomFlangeThickness { get; set; }
        public override double WebThickness { get; set; }
        public override double BottomFlangeFilletRadius { get; set; }
        public override double BottomFlangeEdgeRadius { get; set; }
    }

    public class LShape : LShapeMembers
    {
        public LShape()
        {
        }

        public override double Depth { get; set; }
        public override double Width { get; set; }
        public override double Thickness { get; set; }
        public override double FilletRadius { get; set; }
        public override double EdgeRadius { get; set; }
    }

    public class TShape : TShapeMembers
    {
        public TShape()
        {
        }

        public override double Depth { get; set; }
        public override double FlangeWidth { get; set; }
        public override double WebThickness { get; set; }
        public override double FlangeThickness { get; set; }
        public override double FilletRadius { get; set; }
        public override double FlangeEdgeRadius { get; set; }
        public override double WebEdgeRadius { get; set; }
    }

    public class TrapeziumShape : TrapeziumShapeMembers
    {
        public TrapeziumShape()
        {
        }

        public override double BottomXDim { get; set; }
        public override double TopXDim { get; set; }
        public override double YDim { get; set; }
        public override double TopXOffset { get; set; }
    }

    public class UShape : UShapeMembers
    {
        public UShape()
        {
        }

        public override double Depth { get; set; }
        public override double FlangeWidth { get; set; }
        public override double WebThickness { get; set; }
        public override double FlangeThickness { get; set; }
        public override double FilletRadius { get; set; }
        public override double EdgeRadius { get; set; }
    }

    public class ZShape : ZShapeMembers
    {
        public ZShape()
        {
        }

        public override double Depth { get; set; }
        public override double FlangeWidth { get; set; }
        public override double WebThickness { get; set; }
        public override double FlangeThickness { get; set; }
        public override double FilletRadius { get; set; }
        public override double EdgeRadius { get; set; }
    }
}
