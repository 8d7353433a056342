using Zorvik.Orbyte.Profiles;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    // The solids keep their parameters; meshing them (ToMesh) stays with the generated bases.
    public class LinearExtrusion : LinearExtrusionMembers
    {
        public LinearExtrusion()
        {
        }

        public LinearExtrusion(Profile shape, double height)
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
    }

    public class RevolvedAreaSolid : RevolvedAreaSolidMembers
    {
        public RevolvedAreaSolid()
        {
        }

        public override double AngleStart { get; set; }
        public override double AngleEnd { get; set; }
        public override Vector3 Axis { get; set; }
        public override Vector3 Origin { get; set; }
        public override Profile Shape { get; set; }
    }

    public class SweptAreaSolid : SweptAreaSolidMembers
    {
        public SweptAreaSolid()
        {
        }

        public override Profile Shape { get; set; }
        public override Curve Directrix { get; set; }
        public override EndPoint StartPoint { get; set; }
        public override EndPoint EndPoint { get; set; }
    }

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
    }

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
    }

    /// <summary>One side of a boolean operation: a node, or an entity with an optional placement.</summary>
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

        internal Matrix4? Transform { get; }
    }
}
