using System;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>Vertex data with control points; its members are wrapped later.</summary>
    public class Geometry : Entity
    {
        protected Geometry()
        {
        }

        protected Geometry(string name)
            : base(name)
        {
        }

        public override BoundingBox GetBoundingBox() => BoundingBox.Null;
    }

    public class Mesh : Geometry
    {
        public Mesh()
        {
        }

        public Mesh(string name)
            : base(name)
        {
        }

        internal string WatermarkText { get; private set; }
        internal string WatermarkPassword { get; private set; }
        internal bool WatermarkPermanent { get; private set; }

        internal Mesh WithWatermark(string text, string password, bool permanent) =>
            new Mesh(Name) { WatermarkText = text, WatermarkPassword = password, WatermarkPermanent = permanent };
    }

    /// <summary>The base of the per-vertex data layers of a geometry; its members are wrapped later.</summary>
    public class VertexElement
    {
        public VertexElement()
        {
        }
    }
}
