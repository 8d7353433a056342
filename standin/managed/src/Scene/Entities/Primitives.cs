using System;
using System.Collections.Generic;
using BigInteger = System.Numerics.BigInteger;
using Zorvik.Orbyte.Utilities;

// The primitives tessellate into meshes whose control points lie on the analytic surface
// (w = 1) and whose polygons wind counter-clockwise seen from outside. Y is up; every
// primitive is centred on the origin unless its own comment says otherwise; angles are
// radians. Seams of closed surfaces repeat their first column of points, so a grid of
// n x m segments always has (n + 1) x (m + 1) points. Counts of zero or below are refused.
namespace Zorvik.Orbyte.Entities
{
    [InDocument]
    public class Primitive : PrimitiveMembers
    {
        protected Primitive()
        {
        }

        public override bool CastShadows { get; set; } = true;
        public override bool ReceiveShadows { get; set; } = true;

        public override Mesh ToMesh() => Tessellate();

        internal virtual Mesh Tessellate() => throw new NotSupportedException(GetType().Name + " has no tessellation");
    }

    /// <summary>
    /// A box: length along X, height along Y, width along Z. Neighbouring faces share their edge
    /// points, so one segment per axis gives the 8 corners and 6 quads.
    /// </summary>
    [InDocument]
    public class Box : BoxMembers
    {
        public Box()
            : this(1.0, 1.0, 1.0)
        {
        }

        public Box(double length, double width, double height)
        {
            Length = length;
            Width = width;
            Height = height;
            LengthSegments = WidthSegments = HeightSegments = 1;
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

        public override Mesh ToMesh() => Tessellate();

        internal override Mesh Tessellate()
        {
            int[] n =
            {
                MeshWriter.Count(LengthSegments, nameof(LengthSegments)), MeshWriter.Count(HeightSegments, nameof(HeightSegments)),
                MeshWriter.Count(WidthSegments, nameof(WidthSegments)),
            };
            MeshWriter.Budget((BigInteger)(n[0] + 1L) * (n[1] + 1L) * (n[2] + 1L), "segments");
            double[] size =
            {
                Sizes.Length(Length, nameof(Length)), Sizes.Length(Height, nameof(Height)), Sizes.Length(Width, nameof(Width)),
            };
            var writer = new MeshWriter(Name);
            var made = new Dictionary<(int, int, int), int>();
            int At(int[] c)
            {
                var key = (c[0], c[1], c[2]);
                if (!made.TryGetValue(key, out int index))
                {
                    index = writer.Point(size[0] * ((double)c[0] / n[0] - 0.5), size[1] * ((double)c[1] / n[1] - 0.5),
                                         size[2] * ((double)c[2] / n[2] - 0.5));
                    made.Add(key, index);
                }
                return index;
            }
            // each face spans the two axes that follow its own one cyclically (x: y,z; y: z,x; z: x,y),
            // whose cross product points along the face's axis
            for (int axis = 0; axis < 3; axis++)
            {
                int u = (axis + 1) % 3, v = (axis + 2) % 3;
                foreach (int side in new[] { 0, n[axis] })
                {
                    for (int i = 0; i < n[u]; i++)
                    {
                        for (int j = 0; j < n[v]; j++)
                        {
                            var corners = new int[4];
                            int[][] steps = { new[] { 0, 0 }, new[] { 1, 0 }, new[] { 1, 1 }, new[] { 0, 1 } };
                            for (int k = 0; k < 4; k++)
                            {
                                var c = new int[3];
                                c[axis] = side;
                                c[u] = i + steps[k][0];
                                c[v] = j + steps[k][1];
                                corners[k] = At(c);
                            }
                            if (side == 0) Array.Reverse(corners);
                            writer.Polygon(corners);
                        }
                    }
                }
            }
            return writer.Mesh;
        }
    }

    /// <summary>
    /// A cylinder or truncated cone along Y from -height/2 (bottom) to height/2 (top); a point at
    /// angle t of a ring of radius r lies at (r sin t, y, r cos t). Rings run from the top down.
    /// The offsets move the top and bottom rings (and those between, in proportion); a shear
    /// (sx, sz) lifts a ring point by sx * x + sz * z. Unless open-ended, each end gets a cap: a
    /// fan of triangles around an added centre point, or one polygon over the ring's points.
    /// </summary>
    [InDocument]
    public class Cylinder : CylinderMembers
    {
        public Cylinder()
            : this(1.0, 1.0, 1.0)
        {
        }

        public Cylinder(double radius, double height)
            : this(radius, radius, height)
        {
        }

        public Cylinder(double radiusTop, double radiusBottom, double height)
            : this(radiusTop, radiusBottom, height, 16, 1, false)
        {
        }

        public Cylinder(double radiusTop, double radiusBottom, double height, int radialSegments, int heightSegments,
                        bool openEnded)
        {
            RadiusTop = radiusTop;
            RadiusBottom = radiusBottom;
            Height = height;
            RadialSegments = radialSegments;
            HeightSegments = heightSegments;
            OpenEnded = openEnded;
            ThetaLength = 2 * Math.PI;
            GenerateFanCylinder = true;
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

        public override Mesh ToMesh() => Tessellate();

        private Vector3 RingCentre(double v) =>
            OffsetTop * (1 - v) + OffsetBottom * v + new Vector3(0, Height / 2 - v * Height, 0);

        internal override Mesh Tessellate()
        {
            int radial = MeshWriter.Count(RadialSegments, nameof(RadialSegments));
            int rows = MeshWriter.Count(HeightSegments, nameof(HeightSegments));
            MeshWriter.Budget((radial + 1L) * (rows + 1L) + 2, "segments");
            double radiusTop = Sizes.Length(RadiusTop, nameof(RadiusTop)), radiusBottom = Sizes.Length(RadiusBottom, nameof(RadiusBottom));
            Sizes.Length(Height, nameof(Height));
            Sizes.Finite(ThetaStart, nameof(ThetaStart));
            Sizes.Finite(ThetaLength, nameof(ThetaLength));
            Sizes.Finite(OffsetTop, nameof(OffsetTop));
            Sizes.Finite(OffsetBottom, nameof(OffsetBottom));
            Sizes.Finite(ShearTop, nameof(ShearTop));
            Sizes.Finite(ShearBottom, nameof(ShearBottom));
            var writer = new MeshWriter(Name) { TurnFaces = ThetaLength < 0 };
            var grid = new int[rows + 1, radial + 1];
            for (int y = 0; y <= rows; y++)
            {
                double v = (double)y / rows;
                double radius = radiusTop + v * (radiusBottom - radiusTop);
                Vector3 centre = RingCentre(v);
                double sx = ShearTop.X * (1 - v) + ShearBottom.X * v, sz = ShearTop.Y * (1 - v) + ShearBottom.Y * v;
                for (int x = 0; x <= radial; x++)
                {
                    double theta = ThetaStart + (double)x / radial * ThetaLength;
                    double px = radius * Math.Sin(theta), pz = radius * Math.Cos(theta);
                    grid[y, x] = writer.Point(centre.X + px, centre.Y + sx * px + sz * pz, centre.Z + pz);
                }
            }
            // an end ring of radius 0 is a cone's tip: the side cells meeting it are triangles
            // (the ring's points all lie there) and it has no cap
            bool tipTop = radiusTop == 0, tipBottom = radiusBottom == 0;
            for (int y = 0; y < rows; y++)
            {
                for (int x = 0; x < radial; x++)
                {
                    var corners = new List<int> { grid[y, x], grid[y + 1, x], grid[y + 1, x + 1], grid[y, x + 1] };
                    if (y == 0 && tipTop) corners.RemoveAt(3);
                    if (y + 1 == rows && tipBottom) corners.RemoveAt(2);
                    if (corners.Count >= 3) writer.Polygon(corners.ToArray());
                }
            }
            if (!OpenEnded)
            {
                bool full = Math.Abs(ThetaLength) >= 2 * Math.PI - 1e-12;
                foreach (bool top in new[] { true, false })
                {
                    int row = top ? 0 : rows;
                    if (top ? tipTop : tipBottom) continue;
                    if (GenerateFanCylinder)
                    {
                        int centre = writer.Point(RingCentre(top ? 0 : 1));
                        for (int x = 0; x < radial; x++)
                        {
                            if (top) writer.Polygon(centre, grid[row, x], grid[row, x + 1]);
                            else writer.Polygon(centre, grid[row, x + 1], grid[row, x]);
                        }
                    }
                    else
                    {
                        var ring = new List<int>();
                        for (int x = 0; x < (full ? radial : radial + 1); x++) ring.Add(grid[row, x]);
                        if (!top) ring.Reverse();
                        writer.Polygon(ring.ToArray());
                    }
                }
            }
            return writer.Mesh;
        }
    }

    /// <summary>
    /// A spherical cap over a base circle of the radius at y = 0, its apex at y = height: one
    /// apex point, then height-segment rings of width-segment points (at equal polar angles of the
    /// cap's sphere), a fan of triangles round the apex and quads below. The base stays open.
    /// </summary>
    [InDocument]
    public class Dish : DishMembers
    {
        public Dish()
            : this(1.0, 0.5)
        {
        }

        public Dish(double radius, double height)
        {
            Radius = radius;
            Height = height;
            WidthSegments = 16;
            HeightSegments = 4;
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

        public override Mesh ToMesh() => Tessellate();

        internal override Mesh Tessellate()
        {
            int around = MeshWriter.Count(WidthSegments, nameof(WidthSegments));
            int rings = MeshWriter.Count(HeightSegments, nameof(HeightSegments));
            MeshWriter.Budget(1L + (long)around * rings, "segments");
            double r = Sizes.Positive(Radius, nameof(Radius)), h = Sizes.Positive(Height, nameof(Height));
            double sphere = (r * r + h * h) / (2 * h);
            double widest = Math.Acos((sphere - h) / sphere);
            var writer = new MeshWriter(Name);
            int apex = writer.Point(0, h, 0);
            var ring = new int[rings + 1, around];
            for (int k = 1; k <= rings; k++)
            {
                double alpha = widest * k / rings, rho = sphere * Math.Sin(alpha), y = h - sphere * (1 - Math.Cos(alpha));
                for (int i = 0; i < around; i++)
                {
                    double phi = 2 * Math.PI * i / around;
                    ring[k, i] = writer.Point(rho * Math.Sin(phi), y, rho * Math.Cos(phi));
                }
            }
            for (int i = 0; i < around; i++) writer.Polygon(apex, ring[1, i], ring[1, (i + 1) % around]);
            for (int k = 1; k < rings; k++)
            {
                for (int i = 0; i < around; i++)
                {
                    int next = (i + 1) % around;
                    writer.Polygon(ring[k, i], ring[k + 1, i], ring[k + 1, next], ring[k, next]);
                }
            }
            return writer.Mesh;
        }
    }

    /// <summary>
    /// A grid in the plane through the origin normal to `Up`: the length runs along
    /// normalize(Up x Z) (along X for the default Up, Y), or normalize(Up x X) when Up is along Z;
    /// the width along length-axis x Up.
    /// </summary>
    [InDocument]
    public class Plane : PlaneMembers
    {
        public Plane()
            : this(1.0, 1.0)
        {
        }

        public Plane(double length, double width)
        {
            Length = length;
            Width = width;
            LengthSegments = WidthSegments = 1;
            Up = Vector3.UnitY;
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

        public override Mesh ToMesh() => Tessellate();

        internal override Mesh Tessellate()
        {
            int nl = MeshWriter.Count(LengthSegments, nameof(LengthSegments)), nw = MeshWriter.Count(WidthSegments, nameof(WidthSegments));
            MeshWriter.Budget((nl + 1L) * (nw + 1L), "segments");
            Sizes.Length(Length, nameof(Length));
            Sizes.Length(Width, nameof(Width));
            if (Sizes.Finite(Up, nameof(Up)).Length == 0) throw new ArgumentException("the up vector of a plane must not be zero", nameof(Up));
            Vector3 up = Up.Normalize();
            Vector3 along = up.Cross(Vector3.UnitZ);
            if (along.Length < 1e-9) along = up.Cross(Vector3.UnitX);
            along = along.Normalize();
            Vector3 across = along.Cross(up);
            var writer = new MeshWriter(Name);
            var grid = new int[nl + 1, nw + 1];
            for (int i = 0; i <= nl; i++)
            {
                for (int j = 0; j <= nw; j++)
                {
                    grid[i, j] = writer.Point(along * (Length * ((double)i / nl - 0.5)) + across * (Width * ((double)j / nw - 0.5)));
                }
            }
            for (int i = 0; i < nl; i++)
            {
                for (int j = 0; j < nw; j++) writer.Polygon(grid[i, j], grid[i, j + 1], grid[i + 1, j + 1], grid[i + 1, j]);
            }
            return writer.Mesh;
        }
    }

    /// <summary>
    /// A rectangular pyramid or frustum: the bottom rectangle (X by Z sizes of `BottomArea`)
    /// lies at y = 0 centred on `BottomOffset`, the top rectangle at y = height centred on the
    /// Y axis. A top area of zero makes an apex: 5 points and 5 polygons, else 8 and 6.
    /// </summary>
    [InDocument]
    public class Pyramid : PyramidMembers
    {
        public Pyramid()
            : this(1.0, 1.0, 1.0)
        {
        }

        public Pyramid(double xbottom, double ybottom, double height)
            : this(xbottom, ybottom, 0.0, 0.0, height)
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

        public override Mesh ToMesh() => Tessellate();

        internal override Mesh Tessellate()
        {
            Sizes.Length(BottomArea, nameof(BottomArea));
            Sizes.Length(TopArea, nameof(TopArea));
            Sizes.Length(Height, nameof(Height));
            Sizes.Finite(BottomOffset, nameof(BottomOffset));
            var writer = new MeshWriter(Name);
            int[] signs = { -1, 1, 1, -1 }, depths = { -1, -1, 1, 1 };
            var bottom = new int[4];
            for (int k = 0; k < 4; k++)
            {
                bottom[k] = writer.Point(BottomOffset.X + signs[k] * BottomArea.X / 2, BottomOffset.Y,
                                         BottomOffset.Z + depths[k] * BottomArea.Y / 2);
            }
            writer.Polygon(bottom);
            if (TopArea.X == 0 && TopArea.Y == 0)
            {
                int apex = writer.Point(0, Height, 0);
                for (int k = 0; k < 4; k++) writer.Polygon(bottom[k], apex, bottom[(k + 1) % 4]);
                return writer.Mesh;
            }
            var top = new int[4];
            for (int k = 0; k < 4; k++) top[k] = writer.Point(signs[k] * TopArea.X / 2, Height, depths[k] * TopArea.Y / 2);
            writer.Polygon(top[3], top[2], top[1], top[0]);
            for (int k = 0; k < 4; k++) writer.Polygon(bottom[k], top[k], top[(k + 1) % 4], bottom[(k + 1) % 4]);
            return writer.Mesh;
        }
    }

    /// <summary>
    /// A ring of rectangular section round the Y axis: the section spans the radii inner..outer
    /// and y -height/2..height/2; radial-segment + 1 sections at angles AngleStart + arc * k / n,
    /// a section point at radius r and angle a lying at (r cos a, y, r sin a). Each section has 4
    /// points; 4 quads join neighbouring sections; an arc short of a full turn gets two end caps.
    /// </summary>
    [InDocument]
    public class RectangularTorus : RectangularTorusMembers
    {
        public RectangularTorus()
        {
            InnerRadius = 0.5;
            OuterRadius = 1.0;
            Height = 0.5;
            Arc = 2 * Math.PI;
            RadialSegments = 24;
        }

        public RectangularTorus(string name)
            : this()
        {
            Name = name;
        }

        public override double InnerRadius { get; set; }
        public override double OuterRadius { get; set; }
        public override double Height { get; set; }
        public override double Arc { get; set; }
        public override double AngleStart { get; set; }
        public override int RadialSegments { get; set; }

        public override Mesh ToMesh() => Tessellate();

        internal override Mesh Tessellate()
        {
            int n = MeshWriter.Count(RadialSegments, nameof(RadialSegments));
            MeshWriter.Budget(4 * (n + 1L), "segments");
            double inner = Sizes.Length(InnerRadius, nameof(InnerRadius)), outer = Sizes.Length(OuterRadius, nameof(OuterRadius));
            Sizes.Length(Height, nameof(Height));
            Sizes.Finite(Arc, nameof(Arc));
            Sizes.Finite(AngleStart, nameof(AngleStart));
            Sizes.NotAbove(inner, nameof(InnerRadius), outer, nameof(OuterRadius));
            double[] radii = { inner, outer, outer, inner };
            double[] heights = { -Height / 2, -Height / 2, Height / 2, Height / 2 };
            var writer = new MeshWriter(Name) { TurnFaces = Arc < 0 };
            var section = new int[n + 1, 4];
            for (int k = 0; k <= n; k++)
            {
                double a = AngleStart + Arc * k / n;
                for (int c = 0; c < 4; c++) section[k, c] = writer.Point(radii[c] * Math.Cos(a), heights[c], radii[c] * Math.Sin(a));
            }
            // an inner radius of 0 puts the inner wall on the axis: it has no area and is left
            // out, and the top and bottom faces meet the axis in a point (triangles)
            bool solid = inner == 0;
            for (int k = 0; k < n; k++)
            {
                for (int c = 0; c < 4; c++)
                {
                    int d = (c + 1) % 4;
                    if (solid && c == 3) continue;
                    var corners = new List<int> { section[k, c], section[k, d], section[k + 1, d], section[k + 1, c] };
                    if (solid && c != 1) corners.Remove(section[k + 1, c == 0 ? 0 : 3]);
                    writer.Polygon(corners.ToArray());
                }
            }
            if (Math.Abs(Arc) < 2 * Math.PI - 1e-12)
            {
                writer.Polygon(section[0, 3], section[0, 2], section[0, 1], section[0, 0]);
                writer.Polygon(section[n, 0], section[n, 1], section[n, 2], section[n, 3]);
            }
            return writer.Mesh;
        }
    }

    /// <summary>
    /// A sphere (or part of one): a grid of (width + 1) x (height + 1) points at
    /// (-r cos(phi) sin(theta), r cos(theta), r sin(phi) sin(theta)) with
    /// phi = PhiStart + PhiLength * i / width and theta = ThetaStart + ThetaLength * j / height;
    /// one polygon per cell, a triangle where the cell touches a pole.
    /// </summary>
    [InDocument]
    public class Sphere : SphereMembers
    {
        public Sphere()
            : this(1.0)
        {
        }

        public Sphere(double radius)
            : this(radius, 16, 8)
        {
        }

        public Sphere(double radius, int widthSegments, int heightSegments)
        {
            Radius = radius;
            WidthSegments = widthSegments;
            HeightSegments = heightSegments;
            PhiLength = 2 * Math.PI;
            ThetaLength = Math.PI;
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

        public override Mesh ToMesh() => Tessellate();

        internal override Mesh Tessellate()
        {
            int w = MeshWriter.Count(WidthSegments, nameof(WidthSegments)), h = MeshWriter.Count(HeightSegments, nameof(HeightSegments));
            MeshWriter.Budget((w + 1L) * (h + 1L), "segments");
            Sizes.Length(Radius, nameof(Radius));
            Sizes.Finite(PhiStart, nameof(PhiStart));
            Sizes.Finite(PhiLength, nameof(PhiLength));
            Sizes.Finite(ThetaStart, nameof(ThetaStart));
            Sizes.Finite(ThetaLength, nameof(ThetaLength));
            var writer = new MeshWriter(Name) { TurnFaces = (PhiLength < 0) != (ThetaLength < 0) };
            var grid = new int[h + 1, w + 1];
            for (int j = 0; j <= h; j++)
            {
                double theta = ThetaStart + ThetaLength * j / h;
                for (int i = 0; i <= w; i++)
                {
                    double phi = PhiStart + PhiLength * i / w;
                    grid[j, i] = writer.Point(-Radius * Math.Cos(phi) * Math.Sin(theta), Radius * Math.Cos(theta),
                                              Radius * Math.Sin(phi) * Math.Sin(theta));
                }
            }
            // the first and last rows lie at a pole (either one) where sin(theta) is 0
            bool northPole = Math.Abs(Math.Sin(ThetaStart)) < 1e-12, southPole = Math.Abs(Math.Sin(ThetaStart + ThetaLength)) < 1e-12;
            for (int j = 0; j < h; j++)
            {
                for (int i = 0; i < w; i++)
                {
                    var corners = new List<int> { grid[j, i + 1], grid[j, i], grid[j + 1, i], grid[j + 1, i + 1] };
                    if (j == 0 && northPole) corners.RemoveAt(0);
                    if (j == h - 1 && southPole) corners.RemoveAt(corners.Count - 2);
                    if (corners.Count >= 3) writer.Polygon(corners.ToArray());
                }
            }
            return writer.Mesh;
        }
    }

    /// <summary>
    /// A torus round the Y axis: ring radius `Radius`, tube radius `Tube`; a grid of
    /// (radial + 1) x (tubular + 1) points at ((R + r cos v) cos u, r sin v, (R + r cos v) sin u)
    /// with u = arc * i / tubular along the ring and v = 2 pi * j / radial round the tube; one
    /// quad per cell.
    /// </summary>
    [InDocument]
    public class Torus : TorusMembers
    {
        public Torus()
            : this(1.0, 0.4)
        {
        }

        public Torus(double radius, double tube)
            : this(radius, tube, 2 * Math.PI)
        {
        }

        public Torus(double radius, double tube, double arc)
        {
            Radius = radius;
            Tube = tube;
            Arc = arc;
            RadialSegments = 12;
            TubularSegments = 24;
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

        public override Mesh ToMesh() => Tessellate();

        internal override Mesh Tessellate()
        {
            int radial = MeshWriter.Count(RadialSegments, nameof(RadialSegments));
            int tubular = MeshWriter.Count(TubularSegments, nameof(TubularSegments));
            MeshWriter.Budget((radial + 1L) * (tubular + 1L), "segments");
            Sizes.Length(Radius, nameof(Radius));
            Sizes.Length(Tube, nameof(Tube));
            Sizes.Finite(Arc, nameof(Arc));
            var writer = new MeshWriter(Name) { TurnFaces = Arc < 0 };
            var grid = new int[radial + 1, tubular + 1];
            for (int j = 0; j <= radial; j++)
            {
                double v = 2 * Math.PI * j / radial;
                for (int i = 0; i <= tubular; i++)
                {
                    double u = Arc * i / tubular, ring = Radius + Tube * Math.Cos(v);
                    grid[j, i] = writer.Point(ring * Math.Cos(u), Tube * Math.Sin(v), ring * Math.Sin(u));
                }
            }
            for (int j = 1; j <= radial; j++)
            {
                for (int i = 1; i <= tubular; i++) writer.Polygon(grid[j, i], grid[j - 1, i], grid[j - 1, i - 1], grid[j, i - 1]);
            }
            return writer.Mesh;
        }
    }
}
