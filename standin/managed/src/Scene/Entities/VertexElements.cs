using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

// A vertex element keeps its name, modes, index list and payload as plain data. Mesh
// operations that rebuild polygons or control points carry the elements along through
// Pick: the items an element's mapping mode attaches to are chosen anew, by index.
namespace Zorvik.Orbyte.Entities
{
    /// <summary>A named per-vertex or per-polygon data layer of a geometry, with its index list.</summary>
    [InDocument]
    public class VertexElement : VertexElementMembers, IIndexedVertexElement
    {
        // the library makes only the concrete elements; the test probe makes this one too
        public VertexElement()
        {
        }

        /// <summary>
        /// Each concrete element names its kind; the bare element and the three payload
        /// templates, which only the test probe makes, have none.
        /// </summary>
        public override VertexElementType VertexElementType =>
            throw new NotSupportedException("a bare " + GetType().Name + " has no element kind");

        public override string Name { get; set; }
        public override MappingMode MappingMode { get; set; }
        public override ReferenceMode ReferenceMode { get; set; }
        public override IList<int> Indices => indices;

        private List<int> indices = new List<int>();

        /// <summary>Makes a reader's list of indices the element's own, before anything has seen the element.</summary>
        internal void TakeIndices(List<int> list) => indices = list;

        public override void SetIndices(int[] data)
        {
            if (data == null) throw new ArgumentNullException(nameof(data));
            Indices.Clear();
            foreach (int index in data) Indices.Add(index);
        }

        /// <summary>Empties the index list and the payload.</summary>
        public override void Clear() => ClearAll();

        /// <summary>Empties the index list and the payload (each kind's `clear`).</summary>
        internal void ClearAll()
        {
            Indices.Clear();
            ClearPayload();
        }

        internal virtual void ClearPayload()
        {
        }

        /// <summary>The number of payload items; -1 for an element whose payload is no list.</summary>
        internal virtual int PayloadCount => -1;

        /// <summary>Appends the payload item at `index` of `source`, an element of the same class.</summary>
        internal virtual void AppendPayload(VertexElement source, int index)
        {
        }

        /// <summary>Appends the whole payload of `source`, an element of the same class.</summary>
        internal virtual void AppendAllPayload(VertexElement source)
        {
        }

        /// <summary>Exchanges payload items `a` and `b`.</summary>
        internal virtual void SwapPayload(int a, int b)
        {
        }

        /// <summary>
        /// A new element of the same class, name and modes whose items follow `picks`: item i of
        /// the new element is item picks[i] of this one (directly, or through the index list
        /// with the payload kept whole). Without picks (null) everything is copied as it is.
        /// </summary>
        internal VertexElement Pick(IList<int> picks)
        {
            var copy = (VertexElement)Activator.CreateInstance(GetType(), true);
            copy.Name = Name;
            copy.MappingMode = MappingMode;
            copy.ReferenceMode = ReferenceMode;
            copy.CopyExtras(this);
            bool direct = ReferenceMode == ReferenceMode.Direct && PayloadCount >= 0;
            // a whole payload is one block copy, counted after it (PendingSignals.Work)
            if (picks == null)
            {
                copy.AppendAllPayload(this);
                PendingSignals.Work(Math.Max(0, PayloadCount));
                foreach (int i in Indices)
                {
                    copy.Indices.Add(i);
                    PendingSignals.Work();
                }
            }
            else if (direct)
            {
                foreach (int p in picks)
                {
                    if (p >= 0 && p < PayloadCount) copy.AppendPayload(this, p);
                    PendingSignals.Work();
                }
            }
            else
            {
                copy.AppendAllPayload(this);
                PendingSignals.Work(Math.Max(0, PayloadCount));
                foreach (int p in picks)
                {
                    if (p >= 0 && p < Indices.Count) copy.Indices.Add(Indices[p]);
                    PendingSignals.Work();
                }
            }
            return copy;
        }

        internal virtual void CopyExtras(VertexElement source)
        {
        }

        /// <summary>The payload item of a polygon corner, control point or polygon, through the reference mode.</summary>
        internal int PayloadIndex(int item) =>
            ReferenceMode == ReferenceMode.Direct ? item : item < Indices.Count ? Indices[item] : -1;

        internal static VertexElement Create(VertexElementType type) => type switch
        {
            VertexElementType.Binormal => new VertexElementBinormal(),
            VertexElementType.Normal => new VertexElementNormal(),
            VertexElementType.Tangent => new VertexElementTangent(),
            VertexElementType.Material => new VertexElementMaterial(),
            VertexElementType.PolygonGroup => new VertexElementPolygonGroup(),
            VertexElementType.Uv => new VertexElementUV(),
            VertexElementType.VertexColor => new VertexElementVertexColor(),
            VertexElementType.SmoothingGroup => new VertexElementSmoothingGroup(),
            VertexElementType.VertexCrease => new VertexElementVertexCrease(),
            VertexElementType.EdgeCrease => new VertexElementEdgeCrease(),
            VertexElementType.UserData => new VertexElementUserData(),
            VertexElementType.Visibility => new VertexElementVisibility(),
            VertexElementType.Specular => new VertexElementSpecular(),
            VertexElementType.Weight => new VertexElementWeight(),
            VertexElementType.Hole => new VertexElementHole(),
            _ => throw new ArgumentOutOfRangeException(nameof(type), "unknown vertex element type " + (int)type),
        };
    }

    internal static class Payloads
    {
        internal static void Fill<T>(List<T> target, T[] data, string name)
        {
            if (data == null) throw new ArgumentNullException(name);
            target.Clear();
            target.AddRange(data);
        }

        /// <summary>
        /// Replaces the target's index list and payload with copies of the source's (nothing
        /// when they are one element); `setData` fills the target's payload.
        /// </summary>
        internal static void CopyElement<T>(VertexElement source, VertexElement target, List<T> data, Action<T[]> setData)
        {
            if (target == null) throw new ArgumentNullException(nameof(target));
            if (ReferenceEquals(target, source)) return;
            setData(data.ToArray());
            var indices = new int[source.Indices.Count];
            source.Indices.CopyTo(indices, 0);
            target.SetIndices(indices);
        }
    }

    [InDocument]
    public class VertexElementVector4 : VertexElementVector4Members
    {
        public VertexElementVector4()
        {
        }

        private List<Vector4> data = new List<Vector4>();

        /// <summary>The live payload: adding to it adds to the element.</summary>
        public override IList<Vector4> Data => data;

        /// <summary>Makes a reader's list of items the element's payload, before anything has seen the element.</summary>
        internal void TakeData(List<Vector4> items) => data = items;

        public override void SetData(Vector4[] data) => Payloads.Fill(this.data, data, nameof(data));

        /// <summary>Replaces the target's index list and payload with copies of this element's.</summary>
        public override void CopyTo(VertexElementVector4 target) => Payloads.CopyElement(this, target, data, copied => target.SetData(copied));

        public override void Clear() => ClearAll();

        internal override void ClearPayload() => data.Clear();
        internal override int PayloadCount => data.Count;
        internal override void AppendPayload(VertexElement source, int index) => data.Add(((VertexElementVector4)source).data[index]);
        internal override void AppendAllPayload(VertexElement source) => data.AddRange(((VertexElementVector4)source).data);
        internal override void SwapPayload(int a, int b) => (data[a], data[b]) = (data[b], data[a]);
    }

    /// <summary>Doubles per item; they can only be replaced, never read through a list.</summary>
    [InDocument]
    public class VertexElementDoublesTemplate : VertexElementDoublesTemplateMembers
    {
        public VertexElementDoublesTemplate()
        {
        }

        private readonly List<double> data = new List<double>();

        /// <summary>The payload as the model reads it; not wrapped.</summary>
        public IReadOnlyList<double> Values => data;

        public override void SetData(double[] data) => Payloads.Fill(this.data, data, nameof(data));

        public override void CopyTo(VertexElementDoublesTemplate target) => Payloads.CopyElement(this, target, data, copied => target.SetData(copied));

        public override void Clear() => ClearAll();

        internal override void ClearPayload() => data.Clear();
        internal override int PayloadCount => data.Count;
        internal override void AppendPayload(VertexElement source, int index) => data.Add(((VertexElementDoublesTemplate)source).data[index]);
        internal override void AppendAllPayload(VertexElement source) => data.AddRange(((VertexElementDoublesTemplate)source).data);
        internal override void SwapPayload(int a, int b) => (data[a], data[b]) = (data[b], data[a]);
    }

    [InDocument]
    public class VertexElementIntsTemplate : VertexElementIntsTemplateMembers
    {
        public VertexElementIntsTemplate()
        {
        }

        private readonly List<int> data = new List<int>();

        public override IList<int> Data => data;

        public override void SetData(int[] data) => Payloads.Fill(this.data, data, nameof(data));

        public override void CopyTo(VertexElementIntsTemplate target) => Payloads.CopyElement(this, target, data, copied => target.SetData(copied));

        public override void Clear() => ClearAll();

        internal override void ClearPayload() => data.Clear();
        internal override int PayloadCount => data.Count;
        internal override void AppendPayload(VertexElement source, int index) => data.Add(((VertexElementIntsTemplate)source).data[index]);
        internal override void AppendAllPayload(VertexElement source) => data.AddRange(((VertexElementIntsTemplate)source).data);
        internal override void SwapPayload(int a, int b) => (data[a], data[b]) = (data[b], data[a]);
    }

    [InDocument]
    public class VertexElementBinormal : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.Binormal;
    }

    [InDocument]
    public class VertexElementEdgeCrease : VertexElementDoublesTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.EdgeCrease;
    }

    /// <summary>One flag per item: true marks a hole.</summary>
    [InDocument]
    public class VertexElementHole : VertexElementHoleMembers
    {
        public VertexElementHole()
        {
        }

        private readonly List<bool> data = new List<bool>();

        /// <summary>The payload as the model reads it; not wrapped.</summary>
        public IReadOnlyList<bool> Values => data;

        public override VertexElementType VertexElementType => VertexElementType.Hole;

        public override void SetData(bool[] data) => Payloads.Fill(this.data, data, nameof(data));

        public override void Clear() => ClearAll();

        internal override void ClearPayload() => data.Clear();
        internal override int PayloadCount => data.Count;
        internal override void AppendPayload(VertexElement source, int index) => data.Add(((VertexElementHole)source).data[index]);
        internal override void AppendAllPayload(VertexElement source) => data.AddRange(((VertexElementHole)source).data);
        internal override void SwapPayload(int a, int b) => (data[a], data[b]) = (data[b], data[a]);
    }

    /// <summary>A material index per item, held in the element's index list.</summary>
    [InDocument]
    public class VertexElementMaterial : VertexElementMaterialMembers
    {
        public VertexElementMaterial()
        {
        }

        public override VertexElementType VertexElementType => VertexElementType.Material;

        public override void Clear() => ClearAll();
    }

    [InDocument]
    public class VertexElementNormal : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.Normal;
    }

    [InDocument]
    public class VertexElementPolygonGroup : VertexElementIntsTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.PolygonGroup;
    }

    [InDocument]
    public class VertexElementSmoothingGroup : VertexElementIntsTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.SmoothingGroup;
    }

    [InDocument]
    public class VertexElementSpecular : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.Specular;
    }

    [InDocument]
    public class VertexElementTangent : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.Tangent;
    }

    [InDocument]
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
        [InDocument]
        internal TextureMapping TextureMapping { get; private set; }

        internal override void CopyExtras(VertexElement source) => TextureMapping = ((VertexElementUV)source).TextureMapping;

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

    /// <summary>Any value, kept as given; clearing drops it with the index list.</summary>
    [InDocument]
    public class VertexElementUserData : VertexElementUserDataMembers
    {
        public VertexElementUserData()
        {
        }

        public override VertexElementType VertexElementType => VertexElementType.UserData;
        public override object Data { get; set; }

        /// <summary>The glTF property table attached to this user data, if any.</summary>
        internal Zorvik.Orbyte.Formats.GLTF.StructuralMetadata.PropertyTable PropertyTable;

        public override void Clear() => ClearAll();

        internal override void ClearPayload() => Data = null;
        internal override void CopyExtras(VertexElement source) => Data = ((VertexElementUserData)source).Data;
    }

    [InDocument]
    public class VertexElementVertexColor : VertexElementVector4
    {
        public override VertexElementType VertexElementType => VertexElementType.VertexColor;
    }

    [InDocument]
    public class VertexElementVertexCrease : VertexElementDoublesTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.VertexCrease;
    }

    /// <summary>One flag per item: false hides it.</summary>
    [InDocument]
    public class VertexElementVisibility : VertexElementVisibilityMembers
    {
        public VertexElementVisibility()
        {
        }

        private readonly List<bool> data = new List<bool>();

        /// <summary>The payload as the model reads it; not wrapped.</summary>
        public IReadOnlyList<bool> Values => data;

        public override VertexElementType VertexElementType => VertexElementType.Visibility;

        public override void SetData(bool[] data) => Payloads.Fill(this.data, data, nameof(data));

        public override void Clear() => ClearAll();

        internal override void ClearPayload() => data.Clear();
        internal override int PayloadCount => data.Count;
        internal override void AppendPayload(VertexElement source, int index) => data.Add(((VertexElementVisibility)source).data[index]);
        internal override void AppendAllPayload(VertexElement source) => data.AddRange(((VertexElementVisibility)source).data);
        internal override void SwapPayload(int a, int b) => (data[a], data[b]) = (data[b], data[a]);
    }

    [InDocument]
    public class VertexElementWeight : VertexElementDoublesTemplate
    {
        public override VertexElementType VertexElementType => VertexElementType.Weight;
    }
}
