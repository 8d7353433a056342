using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

// The outlines of the shapes, in the XY plane, centred on the middle of their extent. The
// sections are drawn with sharp corners: their fillet and edge radii are kept as data only.
// Round outlines have Outlines.RoundSteps points per turn.
namespace Zorvik.Orbyte.Profiles
{
    /// <summary>The checks the sections with a web between flanges of one width share.</summary>
    internal static class Flanged
    {
        /// <summary>A web as wide as the flanges, or flanges as thick as their share of the depth, leave no section.</summary>
        public static void Check(double depth, double flangeWidth, double web, double flange, int flanges)
        {
            Sizes.Length(depth, "Depth");
            Sizes.Length(flangeWidth, "FlangeWidth");
            if (Sizes.Length(web, "WebThickness") > 0) Sizes.Below(web, "WebThickness", flangeWidth, "FlangeWidth");
            if (Sizes.Length(flange, "FlangeThickness") > 0)
                Sizes.Below(flange, "FlangeThickness", depth / flanges, flanges == 1 ? "Depth" : "half the Depth");
        }
    }

    [InDocument]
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

        public override Vector2 GetExtent() => Extent();

        internal override void Check() => Sizes.Length(Radius, nameof(Radius));

        internal override List<List<Vector2>> Loops() =>
            new List<List<Vector2>> { Outlines.Ellipse(0, 0, Radius, Radius) };

    }

    [InDocument]
    public class EllipseShape : EllipseShapeMembers
    {
        public EllipseShape()
        {
        }

        public override double SemiAxis1 { get; set; }
        public override double SemiAxis2 { get; set; }

        public override Vector2 GetExtent() => Extent();

        internal override void Check()
        {
            Sizes.Length(SemiAxis1, nameof(SemiAxis1));
            Sizes.Length(SemiAxis2, nameof(SemiAxis2));
        }

        /// <summary>The first semi-axis along X, the second along Y.</summary>
        internal override List<List<Vector2>> Loops() =>
            new List<List<Vector2>> { Outlines.Ellipse(0, 0, SemiAxis1, SemiAxis2) };

    }

    [InDocument]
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

        public override Vector2 GetExtent() => Extent();

        internal override void Check()
        {
            Sizes.Length(XDim, nameof(XDim));
            Sizes.Length(YDim, nameof(YDim));
            Sizes.Length(RoundingRadius, nameof(RoundingRadius));
        }

        /// <summary>X by Y, its corners rounded by the rounding radius.</summary>
        internal override List<List<Vector2>> Loops() =>
            new List<List<Vector2>> { Outlines.Rectangle(XDim, YDim, RoundingRadius) };

    }

    [InDocument]
    public class HollowCircleShape : HollowCircleShapeMembers
    {
        public HollowCircleShape()
        {
        }

        public override double WallThickness { get; set; }

        /// <summary>A wall of 0 leaves the circle whole; a wall of the radius or more would leave no hole.</summary>
        internal override void Check()
        {
            base.Check();
            if (Sizes.Length(WallThickness, nameof(WallThickness)) > 0) Sizes.Below(WallThickness, nameof(WallThickness), Radius, nameof(Radius));
        }

        /// <summary>The circle with a hole of the radius less the wall thickness.</summary>
        internal override List<List<Vector2>> Loops()
        {
            List<List<Vector2>> loops = base.Loops();
            double inner = Radius - WallThickness;
            if (WallThickness > 0 && inner > 0) loops.Add(Outlines.Ellipse(0, 0, inner, inner, false));
            return loops;
        }

    }

    [InDocument]
    public class HollowRectangleShape : HollowRectangleShapeMembers
    {
        public HollowRectangleShape()
        {
        }

        public override double WallThickness { get; set; }
        public override double InnerFilletRadius { get; set; }

        /// <summary>A wall of 0 leaves the rectangle whole; a wall of half the smaller side or more would leave no hole.</summary>
        internal override void Check()
        {
            base.Check();
            Sizes.Length(InnerFilletRadius, nameof(InnerFilletRadius));
            if (Sizes.Length(WallThickness, nameof(WallThickness)) > 0)
                Sizes.Below(WallThickness, nameof(WallThickness), Math.Min(XDim, YDim) / 2, "half the smaller side");
        }

        /// <summary>The rectangle with a hole inset by the wall thickness, its corners rounded by the inner fillet radius.</summary>
        internal override List<List<Vector2>> Loops()
        {
            List<List<Vector2>> loops = base.Loops();
            double x = XDim - 2 * WallThickness, y = YDim - 2 * WallThickness;
            if (WallThickness > 0 && x > 0 && y > 0) loops.Add(Outlines.Rectangle(x, y, InnerFilletRadius, false));
            return loops;
        }

    }

    [InDocument]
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

        public override Vector2 GetExtent() => Extent();

        internal override void Check()
        {
            Sizes.Length(Depth, nameof(Depth));
            Sizes.Length(Width, nameof(Width));
            if (Sizes.Length(Girth, nameof(Girth)) > 0) Sizes.Below(Girth, nameof(Girth), Depth / 2, "half the Depth");
            if (Sizes.Length(WallThickness, nameof(WallThickness)) > 0)
            {
                Sizes.Below(WallThickness, nameof(WallThickness), Width / 2, "half the Width");
                Sizes.Below(WallThickness, nameof(WallThickness), Girth, nameof(Girth));
            }
        }

        /// <summary>A lipped channel opening to +X: depth along Y, width along X, lips of the girth.</summary>
        internal override List<List<Vector2>> Loops()
        {
            double d = Depth, w = Width, g = Girth, t = WallThickness;
            return new List<List<Vector2>>
            {
                Outlines.Polygon(-w / 2, -d / 2, 0, 0, w, 0, w, g, w - t, g, w - t, t, t, t, t, d - t, w - t, d - t, w - t, d - g,
                                 w, d - g, w, d, 0, d),
            };
        }

    }

    [InDocument]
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

        public override Vector2 GetExtent() => Extent();

        internal override void Check()
        {
            Sizes.Length(OverallDepth, nameof(OverallDepth));
            Sizes.Length(BottomFlangeWidth, nameof(BottomFlangeWidth));
            Sizes.Length(TopFlangeWidth, nameof(TopFlangeWidth));
            double bottom = Sizes.Length(BottomFlangeThickness, nameof(BottomFlangeThickness));
            if (Sizes.Length(TopFlangeThickness, nameof(TopFlangeThickness)) + bottom > 0)
                Sizes.Below(TopFlangeThickness, nameof(TopFlangeThickness), OverallDepth - bottom, "OverallDepth less BottomFlangeThickness");
            if (Sizes.Length(WebThickness, nameof(WebThickness)) > 0)
            {
                Sizes.Below(WebThickness, nameof(WebThickness), BottomFlangeWidth, nameof(BottomFlangeWidth));
                Sizes.Below(WebThickness, nameof(WebThickness), TopFlangeWidth, nameof(TopFlangeWidth));
            }
        }

        /// <summary>
        /// A flange fills when it has both width and thickness; the web when it has thickness
        /// and the depth (the checks leave it of some height between flanges of some thickness).
        /// </summary>
        internal override bool Fills() =>
            (BottomFlangeWidth > 0 && BottomFlangeThickness > 0) || (TopFlangeWidth > 0 && TopFlangeThickness > 0) ||
            (WebThickness > 0 && OverallDepth > 0);

        /// <summary>An I section: the overall depth along Y, the flanges along X, the web centred.</summary>
        internal override List<List<Vector2>> Loops()
        {
            double d = OverallDepth, bw = BottomFlangeWidth / 2, tw = TopFlangeWidth / 2, wt = WebThickness / 2;
            double bf = BottomFlangeThickness, tf = d - TopFlangeThickness;
            return new List<List<Vector2>>
            {
                Outlines.Polygon(0, -d / 2, -bw, 0, bw, 0, bw, bf, wt, bf, wt, tf, tw, tf, tw, d, -tw, d, -tw, tf, -wt, tf, -wt, bf,
                                 -bw, bf),
            };
        }

    }

    [InDocument]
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

        public override Vector2 GetExtent() => Extent();

        internal override void Check()
        {
            Sizes.Length(Depth, nameof(Depth));
            Sizes.Length(Width, nameof(Width));
            if (Sizes.Length(Thickness, nameof(Thickness)) > 0)
            {
                Sizes.Below(Thickness, nameof(Thickness), Width, nameof(Width));
                Sizes.Below(Thickness, nameof(Thickness), Depth, nameof(Depth));
            }
        }

        /// <summary>An angle: a leg of the depth up Y and a leg of the width along X, both of the thickness, meeting at the bottom left.</summary>
        internal override List<List<Vector2>> Loops()
        {
            double d = Depth, w = Width, t = Thickness;
            return new List<List<Vector2>> { Outlines.Polygon(-w / 2, -d / 2, 0, 0, w, 0, w, t, t, t, t, d, 0, d) };
        }

    }

    [InDocument]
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

        public override Vector2 GetExtent() => Extent();

        /// <summary>One flange: it takes up to the whole depth.</summary>
        internal override void Check() => Flanged.Check(Depth, FlangeWidth, WebThickness, FlangeThickness, 1);

        /// <summary>A tee: the flange on top, the web centred below it, the depth along Y.</summary>
        internal override List<List<Vector2>> Loops()
        {
            double d = Depth, fw = FlangeWidth / 2, wt = WebThickness / 2, f = d - FlangeThickness;
            return new List<List<Vector2>>
            {
                Outlines.Polygon(0, -d / 2, -wt, 0, wt, 0, wt, f, fw, f, fw, d, -fw, d, -fw, f, -wt, f),
            };
        }

    }

    [InDocument]
    public class TrapeziumShape : TrapeziumShapeMembers
    {
        public TrapeziumShape()
        {
        }

        public override double BottomXDim { get; set; }
        public override double TopXDim { get; set; }
        public override double YDim { get; set; }
        public override double TopXOffset { get; set; }

        public override Vector2 GetExtent() => Extent();

        internal override void Check()
        {
            Sizes.Length(BottomXDim, nameof(BottomXDim));
            Sizes.Length(TopXDim, nameof(TopXDim));
            Sizes.Length(YDim, nameof(YDim));
            Sizes.Finite(TopXOffset, nameof(TopXOffset));
        }

        /// <summary>
        /// The bottom edge from x = 0, the top edge from the top offset, the height along Y; an
        /// edge of no length is a corner, of a triangle.
        /// </summary>
        internal override List<List<Vector2>> Loops()
        {
            double bx = BottomXDim, tx = TopXDim, y = YDim, o = TopXOffset;
            double left = Math.Min(0, o), right = Math.Max(bx, o + tx);
            return new List<List<Vector2>> { Outlines.Polygon(-(left + right) / 2, -y / 2, 0, 0, bx, 0, o + tx, y, o, y) };
        }

    }

    [InDocument]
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

        public override Vector2 GetExtent() => Extent();

        /// <summary>Two flanges: each takes up to half the depth.</summary>
        internal override void Check() => Flanged.Check(Depth, FlangeWidth, WebThickness, FlangeThickness, 2);

        /// <summary>A channel opening to +X: the web on the left, flanges of the flange width at top and bottom.</summary>
        internal override List<List<Vector2>> Loops()
        {
            double d = Depth, fw = FlangeWidth, wt = WebThickness, ft = FlangeThickness;
            return new List<List<Vector2>>
            {
                Outlines.Polygon(-fw / 2, -d / 2, 0, 0, fw, 0, fw, ft, wt, ft, wt, d - ft, fw, d - ft, fw, d, 0, d),
            };
        }

    }

    [InDocument]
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

        public override Vector2 GetExtent() => Extent();

        /// <summary>Two flanges: each takes up to half the depth.</summary>
        internal override void Check() => Flanged.Check(Depth, FlangeWidth, WebThickness, FlangeThickness, 2);

        /// <summary>A zed: the web centred, the bottom flange to the left, the top flange to the right, each the flange width including the web.</summary>
        internal override List<List<Vector2>> Loops()
        {
            double d = Depth, fw = FlangeWidth, wt = WebThickness / 2, ft = FlangeThickness;
            return new List<List<Vector2>>
            {
                Outlines.Polygon(0, -d / 2, wt - fw, 0, wt, 0, wt, d - ft, fw - wt, d - ft, fw - wt, d, -wt, d, -wt, ft, wt - fw, ft),
            };
        }

    }
}
