using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

// A vertex element keeps its name, modes, index list and payload as plain data; the
// operations that change them (set_data, copy_to, clear, ...) come from the generated
// member bases, which answer "not built yet".
namespace Zorvik.Orbyte.Entities
{
    /// <summary>A named per-vertex or per-polygon data layer of a geometry, with its index list.</summary>
    public class VertexElement : VertexElementMembers, IIndexedVertexElement
    {
        // the library makes only the concrete elements; the test probe makes this one too
        public VertexElement()
        {
        }

        public override string Name { get; set; }
        public override MappingMode MappingMode { get; set; }
        public override ReferenceMode ReferenceMode { get; set; }
        public override IList<int> Indices { get; } = new List<int>();
    }

    public class VertexElementVector4 : VertexElementVector4Members
    {
        public VertexElementVector4()
        {
        }

        public override IList<Vector4> Data { get; } = new List<Vector4>();
    }

    public class VertexElementDoublesTemplate : VertexElementDoublesTemplateMembers
    {
        public VertexElementDoublesTemplate()
        {
        }
    }

    public class VertexElementIntsTemplate : VertexElementIntsTemplateMembers
    {
        public VertexElementIntsTemplate()
        {
        }

        public override IList<int> Data { get; } = new List<int>();
    }

    public class VertexElementBinormal : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.Binormal;
    }

    public class VertexElementEdgeCrease : VertexElementDoublesTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.EdgeCrease;
    }

    public class VertexElementHole : VertexElementHoleMembers
    {
        public VertexElementHole()
        {
        }

        public override VertexElementType VertexElementType => VertexElementType.Hole;
    }

    public class VertexElementMaterial : VertexElementMaterialMembers
    {
        public VertexElementMaterial()
        {
        }

        public override VertexElementType VertexElementType => VertexElementType.Material;
    }

    public class VertexElementNormal : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.Normal;
    }

    public class VertexElementPolygonGroup : VertexElementIntsTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.PolygonGroup;
    }

    public class VertexElementSmoothingGroup : VertexElementIntsTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.SmoothingGroup;
    }

    public class VertexElementSpecular : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.Specular;
    }

    public class VertexElementTangent : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.Tangent;
    }

    public class VertexElementUV : VertexElementVector4
    {
        public VertexElementUV()
        {
        }

        public VertexElementUV(TextureMapping textureMapping)
        {
            TextureMapping = textureMapping;
        }

        /// <summary>The texture the coordinates belong to, as given.</summary>
        internal TextureMapping TextureMapping { get; }

        public override VertexElementType VertexElementType => VertexElementType.Uv;

        // coordinates are kept as the element's Vector4 data: a missing z is 0, w is 1
        public void AddData(IEnumerable<Vector2> data)
        {
            if (data == null) throw new System.ArgumentNullException(nameof(data));
            foreach (var uv in data) Data.Add(new Vector4(uv.X, uv.Y, 0.0, 1.0));
        }

        public void AddData(IEnumerable<Vector3> data)
        {
            if (data == null) throw new System.ArgumentNullException(nameof(data));
            foreach (var uvw in data) Data.Add(new Vector4(uvw, 1.0));
        }
    }

    public class VertexElementUserData : VertexElementUserDataMembers
    {
        public VertexElementUserData()
        {
        }

        public override VertexElementType VertexElementType => VertexElementType.UserData;
        public override object Data { get; set; }

        /// <summary>The glTF property table attached to this user data, if any.</summary>
        internal Zorvik.Orbyte.Formats.GLTF.StructuralMetadata.PropertyTable PropertyTable;
    }

    public class VertexElementVertexColor : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.VertexColor;
    }

    public class VertexElementVertexCrease : VertexElementDoublesTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.VertexCrease;
    }

    public class VertexElementVisibility : VertexElementVisibilityMembers
    {
        public VertexElementVisibility()
        {
        }

        public override VertexElementType VertexElementType => VertexElementType.Visibility;
    }

    public class VertexElementWeight : VertexElementDoublesTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.Weight;
    }
}
