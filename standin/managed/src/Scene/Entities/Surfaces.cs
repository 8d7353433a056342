using System.Collections.Generic;

namespace Zorvik.Orbyte.Entities
{
    // Tessellation (ToMesh) stays with the generated base.
    public class NurbsSurface : NurbsSurfaceMembers
    {
        public NurbsSurface()
            : base(null)
        {
        }

        public NurbsSurface(string name)
            : base(name)
        {
        }

        public override NurbsDirection U { get; } = new NurbsDirection();
        public override NurbsDirection V { get; } = new NurbsDirection();
    }

    public class NurbsDirection
    {
        public int Order { get; set; }
        public int Degree { get; set; }
        public int Divisions { get; set; }
        public NurbsType Type { get; set; }
        public int Count { get; set; }
    }

    public class Patch : Geometry
    {
        public Patch()
        {
        }

        public Patch(string name)
        {
            Name = name;
        }

        public PatchDirection U { get; } = new PatchDirection();
        public PatchDirection V { get; } = new PatchDirection();
    }

    public class PatchDirection
    {
        public PatchDirectionType Type { get; set; }
        public int Divisions { get; set; }
        public int ControlPoints { get; set; }
        public bool Closed { get; set; }
    }

    // Building a shape from control points stays with the generated base.
    public class Shape : ShapeMembers
    {
        public Shape()
            : base(null)
        {
        }

        public Shape(string name)
            : base(name)
        {
        }

        public override IList<int> Indices { get; } = new List<int>();
    }
}
