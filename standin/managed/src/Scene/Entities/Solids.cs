using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Profiles;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// The profile (in the XY plane) pushed along the direction over the height, in equal slices;
    /// each slice turns the profile further round the twist offset (a point of the profile's
    /// plane), the whole height by the twist (radians). Centred, it reaches half the height to
    /// either side of the profile's plane. Points: (slices + 1) x outline points; polygons:
    /// slices x outline edges plus two caps per filled outline.
    /// </summary>
    [InDocument]
    public class LinearExtrusion : LinearExtrusionMembers
    {
        public LinearExtrusion()
        {
            Direction = Vector3.UnitZ;
            Height = 1.0;
            Slices = 1;
        }

        public LinearExtrusion(Profile shape, double height)
            : this()
        {
            Shape = shape;
            Height = height;
        }

        public override Profile Shape { get; set; }
        public override Vector3 Direction { get; set; }
        public override double Height { get; set; }
        public override int Slices { get; set; }
        public override bool Center { get; set; }
        public override Vector3 TwistOffset { get; set; }
        public override double Twist { get; set; }

        public override Mesh ToMesh()
        {
            int slices = MeshWriter.Count(Slices, nameof(Slices));
            MeshWriter.Budget(slices + 1L, nameof(Slices));
            Vector3 direction = Sweeps.Unit(Direction, nameof(Direction));
            Sizes.Finite(Height, nameof(Height));
            Sizes.Finite(Twist, nameof(Twist));
            Sizes.Finite(TwistOffset, nameof(TwistOffset));
            var stations = new List<Func<Vector2, Vector3>>();
            for (int s = 0; s <= slices; s++)
            {
                double angle = Twist * s / slices, c = Math.Cos(angle), sin = Math.Sin(angle);
                Vector3 offset = direction * (Height * s / slices - (Center ? Height / 2 : 0));
                double ox = TwistOffset.X, oy = TwistOffset.Y;
                // the point moved by what the twist moves it by: untwisted, the profile's own coordinates
                stations.Add(p =>
                {
                    double x = p.X - ox, y = p.Y - oy;
                    return new Vector3(p.X + (x * c - y * sin - x), p.Y + (x * sin + y * c - y), 0) + offset;
                });
            }
            return Sweeps.Build(Name, Shape, stations, false, Twist != 0);
        }
    }

    /// <summary>
    /// The profile (in the XY plane) turned round the axis through the origin point, from the
    /// start angle to the end angle (radians), in steps of at most a 24th of a turn. A full turn
    /// closes on itself (24 copies of the outline, no caps); a part of one has steps + 1 copies
    /// and two caps per filled outline.
    /// </summary>
    [InDocument]
    public class RevolvedAreaSolid : RevolvedAreaSolidMembers
    {
        public RevolvedAreaSolid()
        {
            AngleEnd = 2 * Math.PI;
            Axis = Vector3.UnitY;
        }

        public override double AngleStart { get; set; }
        public override double AngleEnd { get; set; }
        public override Vector3 Axis { get; set; }
        public override Vector3 Origin { get; set; }
        public override Profile Shape { get; set; }

        public override Mesh ToMesh()
        {
            Vector3 axis = Sweeps.Unit(Axis, nameof(Axis));
            Sizes.Finite(AngleStart, nameof(AngleStart));
            Sizes.Finite(AngleEnd, nameof(AngleEnd));
            Sizes.Finite(Origin, nameof(Origin));
            double sweep = AngleEnd - AngleStart;
            if (sweep == 0) throw new InvalidOperationException("the start and end angles of the revolution are equal");
            bool full = Math.Abs(sweep) >= 2 * Math.PI - 1e-9;
            if (full) sweep = Math.Sign(sweep) * 2 * Math.PI;
            int steps = Math.Max(1, (int)Math.Ceiling(Curve.SampleSteps * Math.Abs(sweep) / (2 * Math.PI) - 1e-9));
            Vector3 origin = Origin;
            List<Region> regions = Sweeps.Regions(Shape);
            foreach (Region region in regions) OneSide(region, axis, origin);
            // a point on the axis, to the rounding of the profile's reach from it
            double reach = 0;
            foreach (Region region in regions)
            {
                foreach (Vector2 p in region.Outer) reach = Math.Max(reach, Off(p, axis, origin));
            }
            bool OnAxis(Vector2 p) => Off(p, axis, origin) <= 1e-9 * reach;
            var stations = new List<Func<Vector2, Vector3>>();
            for (int k = 0; k < (full ? steps : steps + 1); k++)
            {
                double angle = AngleStart + sweep * k / steps;
                // the point moved by what the turn moves it by, rather than turned from the
                // origin and moved back: at no angle the profile's own coordinates, not rounded
                // by the origin's (a cap there is cut from the corners the profile gives)
                stations.Add(p =>
                {
                    var at = new Vector3(p.X, p.Y, 0);
                    Vector3 from = at - origin;
                    return at + (Sweeps.Rotate(from, axis, angle) - from);
                });
            }
            return Sweeps.Build(Name, regions, stations, full, OnAxis);
        }

        // how far the profile's point lies from the axis (a unit vector) through the origin
        private static double Off(Vector2 p, Vector3 axis, Vector3 origin) => (new Vector3(p.X, p.Y, 0) - origin).Cross(axis).Length;

        /// <summary>
        /// Refuses a filled outline that reaches to both sides of the axis: its parts there would
        /// leave the profile's plane opposite ways, wound against each other, and cancel. The
        /// side of a point is the way it starts to move off the plane, which changes across the
        /// axis projected onto the plane (the axis itself when it lies in the plane); an axis
        /// normal to the plane turns the profile within it, to no side.
        /// </summary>
        private void OneSide(Region region, Vector3 axis, Vector3 origin)
        {
            double across = Math.Sqrt(axis.X * axis.X + axis.Y * axis.Y);
            if (across == 0) return;
            double low = 0, high = 0;
            foreach (Vector2 p in region.Outer)
            {
                double side = (axis.Y * (p.X - origin.X) - axis.X * (p.Y - origin.Y)) / across;
                low = Math.Min(low, side);
                high = Math.Max(high, side);
            }
            string shape = Shape.GetType().Name + (string.IsNullOrEmpty(Shape.Name) ? "" : " '" + Shape.Name + "'");
            Sizes.OneSide(low, high, nameof(Shape), "the " + shape, "the axis");
        }
    }

    /// <summary>
    /// The profile carried along the directrix: its X axis along a normal that is transported
    /// without twist along the curve (starting from the curve's first tangent crossed into the
    /// X axis, or the Y axis when that tangent runs along X), its Y axis along tangent x normal.
    /// When both end points are parameter values that differ, only that part of the directrix
    /// is swept, in 24 equal steps; otherwise the whole directrix as a polyline. A closed
    /// directrix closes the solid on itself.
    /// </summary>
    [InDocument]
    public class SweptAreaSolid : SweptAreaSolidMembers
    {
        public SweptAreaSolid()
        {
        }

        public override Profile Shape { get; set; }
        public override Curve Directrix { get; set; }
        public override EndPoint StartPoint { get; set; }
        public override EndPoint EndPoint { get; set; }

        public override Mesh ToMesh()
        {
            Curve directrix = Directrix ?? throw new InvalidOperationException("the swept solid has no directrix");
            List<Vector3> path;
            bool closed;
            if (!StartPoint.IsCartesianPoint && !EndPoint.IsCartesianPoint && StartPoint.AsValue != EndPoint.AsValue)
            {
                path = directrix.Sample(StartPoint.AsValue, EndPoint.AsValue, Curve.SampleSteps);
                closed = false;
            }
            else
            {
                path = directrix.Polyline();
                closed = directrix.IsClosed;
            }
            if (path.Count < 2) throw new InvalidOperationException("the directrix needs at least two points");
            int n = path.Count;
            var tangents = new Vector3[n];
            for (int i = 0; i < n; i++)
            {
                Vector3 before = i > 0 ? path[i - 1] : closed ? path[n - 1] : path[i];
                Vector3 after = i + 1 < n ? path[i + 1] : closed ? path[0] : path[i];
                tangents[i] = Sweeps.Unit(after - before, "the directrix's tangent");
            }
            var normals = new Vector3[n];
            Vector3 reference = Math.Abs(tangents[0].X) > 0.99 ? Vector3.UnitY : Vector3.UnitX;
            normals[0] = (reference - tangents[0] * reference.Dot(tangents[0])).Normalize();
            for (int i = 1; i < n; i++)
            {
                Vector3 axis = tangents[i - 1].Cross(tangents[i]);
                Vector3 normal = normals[i - 1];
                if (axis.Length > 1e-12)
                {
                    double angle = Math.Acos(Math.Clamp(tangents[i - 1].Dot(tangents[i]), -1, 1));
                    normal = Sweeps.Rotate(normal, axis.Normalize(), angle);
                }
                normals[i] = (normal - tangents[i] * normal.Dot(tangents[i])).Normalize();
            }
            var stations = new List<Func<Vector2, Vector3>>();
            for (int i = 0; i < n; i++)
            {
                Vector3 at = path[i], x = normals[i], y = tangents[i].Cross(normals[i]);
                stations.Add(p => at + x * p.X + y * p.Y);
            }
            return Sweeps.Build(Name, Shape, stations, closed);
        }
    }

    [InDocument]
    public class HalfSpace : Entity
    {
        public HalfSpace()
        {
        }

        public HalfSpace(Vector3 normal, Vector3 position)
        {
            Normal = normal;
            Position = position;
        }

        public Vector3 Normal { get; set; }
        public Vector3 Position { get; set; }

        /// <summary>A half-space reaches without end: its box is the infinite one.</summary>
        public override BoundingBox GetBoundingBox() => BoundingBox.Infinite;
    }

    /// <summary>
    /// Two operands combined into one mesh. Each operand becomes a mesh (a mesh as it is, a
    /// primitive, solid, surface, triangle mesh or boolean by its ToMesh, a node as the meshes of its entities
    /// under its global transform), placed by the operand's transform, and the two combine by
    /// polygons: ADD keeps every polygon of both; SUB keeps the first's polygons whose centre
    /// (the mean of their points) lies outside the second's bounding box; INTERSECT keeps the
    /// polygons of each whose centre lies inside the other's box (boxes include their faces).
    /// The result holds only the points its polygons use, in first use order. Booleans made
    /// from booleans are combined without recursion, at any depth (BooleanMeshes).
    /// </summary>
    [InDocument]
    public class BooleanOperator : BooleanOperatorMembers
    {
        public BooleanOperator()
        {
        }

        public BooleanOperator(BooleanOperation operation, Z3DObject first, Z3DObject second)
        {
            Operator = operation;
            First = new BooleanOperand(first, null);
            Second = new BooleanOperand(second, null);
        }

        public override BooleanOperation Operator { get; set; }
        public override BooleanOperand First { get; set; }
        public override BooleanOperand Second { get; set; }

        public override Mesh ToMesh() => BooleanMeshes.Of(this);

        internal static Mesh MeshOf(Entity entity) =>
            TryMeshOf(entity) ?? throw new InvalidOperationException("a " + entity.GetType().Name + " cannot be turned into a mesh");

        /// <summary>The entity as a mesh (itself, or what its to_mesh makes); null for an entity that has none.</summary>
        internal static Mesh TryMeshOf(Entity entity) => entity switch
        {
            Mesh mesh => mesh,
            Primitive primitive => primitive.ToMesh(),
            LinearExtrusion solid => solid.ToMesh(),
            RevolvedAreaSolid solid => solid.ToMesh(),
            SweptAreaSolid solid => solid.ToMesh(),
            NurbsSurface surface => surface.ToMesh(),
            BooleanOperator boolean => boolean.ToMesh(),
            TriMesh triangles => triangles.ToMesh(),
            IMeshConvertible convertible => convertible.ToMesh(),
            _ => null,
        };
    }

    /// <summary>One side of a boolean operation: a node, or an entity with an optional placement.</summary>
    [InDocument]
    public class BooleanOperand
    {
        internal BooleanOperand(Z3DObject operand, Matrix4? transform)
        {
            Operand = operand;
            Transform = transform;
        }

        public static BooleanOperand Of(Node node) => new BooleanOperand(node, null);

        public static BooleanOperand Of(Entity mesh) => new BooleanOperand(mesh, null);

        public static BooleanOperand Of(Entity mesh, Matrix4? transform) => new BooleanOperand(mesh, transform);

        public Z3DObject Operand { get; }

        [InDocument]
        internal Matrix4? Transform { get; }
    }
}
