using System;
using System.Collections;
using System.Collections.Generic;
using Zorvik.Orbyte.Entities;

namespace Zorvik.Orbyte.Utilities
{
    /// <summary>Low four bits: the number of components; high four bits: the component type.</summary>
    public enum VertexFieldDataType
    {
        Float = 0x11,
        FVector2 = 0x12,
        FVector3 = 0x13,
        FVector4 = 0x14,
        Double = 0x21,
        Vector2 = 0x22,
        Vector3 = 0x23,
        Vector4 = 0x24,
        ByteVector4 = 0x34,
        Int8 = 0x31,
        Int16 = 0x41,
        Int32 = 0x51,
        Int64 = 0x61,
    }

    public enum VertexFieldSemantic
    {
        Position = 0,
        Binormal = 1,
        Normal = 2,
        Tangent = 3,
        UV = 4,
        VertexColor = 5,
        VertexCrease = 6,
        EdgeCrease = 7,
        UserData = 8,
        Visibility = 9,
        Specular = 10,
        Weight = 11,
        MorphPosition = 12,
        MorphNormal = 13,
    }

    [InDocument]
    public class VertexField : IComparable<VertexField>
    {
        internal VertexField(VertexFieldDataType dataType, VertexFieldSemantic semantic, int index, string alias, int offset)
        {
            DataType = dataType;
            Semantic = semantic;
            Index = index;
            Alias = alias;
            Offset = offset;
        }

        public VertexFieldDataType DataType { get; }
        public VertexFieldSemantic Semantic { get; }
        public string Alias { get; }
        public int Index { get; }
        public int Offset { get; }
        public int Size => SizeOf(DataType);

        internal static int SizeOf(VertexFieldDataType type)
        {
            int components = (int)type & 0xF;
            int componentSize = ((int)type >> 4) switch
            {
                1 => 4, 2 => 8, 3 => 1, 4 => 2, 5 => 4, 6 => 8,
                _ => throw new ArgumentOutOfRangeException(nameof(type)),
            };
            return components * componentSize;
        }

        public int CompareTo(VertexField other)
        {
            if (other == null) return 1;
            int c = Offset.CompareTo(other.Offset);
            if (c == 0) c = ((int)Semantic).CompareTo((int)other.Semantic);
            if (c == 0) c = Index.CompareTo(other.Index);
            return c != 0 ? c : ((int)DataType).CompareTo((int)other.DataType);
        }

        public override string ToString() => Semantic + "[" + Index + "]:" + DataType + "@" + Offset;
    }

    /// <summary>The ordered fields of one vertex; sealed once a mesh uses it.</summary>
    [InDocument]
    public class VertexDeclaration : IEnumerable<VertexField>, IComparable<VertexDeclaration>
    {
        private readonly List<VertexField> fields = new List<VertexField>();

        public VertexDeclaration()
        {
        }

        // set after the fields, which a sealed declaration refuses
        [InDocument(Late = true)]
        public bool Sealed { get; internal set; }
        public int Count => fields.Count;
        public int Size { get; private set; }

        /// <summary>The fields as the scene document carries them; each must lie where the fields before it end.</summary>
        [InDocument]
        internal VertexField[] HeldFields
        {
            get => fields.ToArray();
            set
            {
                ThrowIfSealed();
                int size = 0;
                foreach (VertexField held in value ?? Array.Empty<VertexField>())
                {
                    if (held == null || !Enum.IsDefined(typeof(VertexFieldDataType), held.DataType) || held.Offset != size)
                        throw new ArgumentException("the vertex fields do not follow each other");
                    size += held.Size;
                }
                fields.Clear();
                fields.AddRange(value ?? Array.Empty<VertexField>());
                Size = size;
            }
        }

        public VertexField this[int index] =>
            index >= 0 && index < fields.Count ? fields[index] : throw new ArgumentOutOfRangeException(nameof(index));

        public void Clear()
        {
            ThrowIfSealed();
            fields.Clear();
            Size = 0;
        }

        public VertexField AddField(VertexFieldDataType dataType, VertexFieldSemantic semantic, int index, string alias)
        {
            ThrowIfSealed();
            if (!Enum.IsDefined(typeof(VertexFieldDataType), dataType))
                throw new ArgumentOutOfRangeException(nameof(dataType));
            var field = new VertexField(dataType, semantic, index, alias, Size);
            fields.Add(field);
            Size += field.Size;
            return field;
        }

        /// <summary>A declaration of the geometry's vertex data: its positions, in single or double precision.</summary>
        public static VertexDeclaration FromGeometry(Geometry geometry, bool useFloat)
        {
            if (geometry == null) throw new ArgumentNullException(nameof(geometry));
            var declaration = new VertexDeclaration();
            declaration.AddField(useFloat ? VertexFieldDataType.FVector4 : VertexFieldDataType.Vector4,
                                 VertexFieldSemantic.Position, 0, null);
            return declaration;
        }

        public int CompareTo(VertexDeclaration other)
        {
            if (other == null) return 1;
            int c = Count.CompareTo(other.Count);
            for (int i = 0; c == 0 && i < Count; i++) c = fields[i].CompareTo(other.fields[i]);
            return c;
        }

        public IEnumerator<VertexField> GetEnumerator() => fields.GetEnumerator();
        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();

        private void ThrowIfSealed()
        {
            if (Sealed) throw new InvalidOperationException("a sealed vertex declaration cannot change");
        }
    }

    public class SemanticAttribute
    {
        public SemanticAttribute(VertexFieldSemantic semantic) : this(semantic, null) { }

        public SemanticAttribute(VertexFieldSemantic semantic, string alias)
        {
            Semantic = semantic;
            Alias = alias;
        }

        public VertexFieldSemantic Semantic { get; }
        public string Alias { get; }
    }

    /// <summary>One vertex of a triangle mesh: its values by field of the mesh's declaration.</summary>
    public class Vertex : IComparable<Vertex>
    {
        private readonly Vector4[] values;

        internal Vertex(VertexDeclaration declaration, int index, Vector4[] values)
        {
            Declaration = declaration;
            Index = index;
            this.values = values;
        }

        public VertexDeclaration Declaration { get; }
        public int Index { get; }

        private Vector4 Value(VertexField field)
        {
            if (field == null) throw new ArgumentNullException(nameof(field));
            int i = 0;
            foreach (VertexField f in Declaration)
            {
                if (ReferenceEquals(f, field)) return values[i];
                i++;
            }
            throw new ArgumentException("the field does not belong to this vertex's declaration", nameof(field));
        }

        public int CompareTo(Vertex other) => other == null ? 1 : Index.CompareTo(other.Index);
        public Vector4 ReadVector4(VertexField field) => Value(field);
        public FVector4 ReadFVector4(VertexField field) => new FVector4(Value(field));
        public Vector3 ReadVector3(VertexField field) => new Vector3(Value(field));
        public FVector3 ReadFVector3(VertexField field) => new FVector3(Value(field));
        public Vector2 ReadVector2(VertexField field) { Vector4 v = Value(field); return new Vector2(v.X, v.Y); }
        public FVector2 ReadFVector2(VertexField field) => new FVector2(ReadVector2(field));
        public double ReadDouble(VertexField field) => Value(field).X;
        public float ReadFloat(VertexField field) => (float)Value(field).X;
    }

    /// <summary>Hides a text in a mesh: the mesh returned carries it, guarded by an optional password.</summary>
    public sealed class Watermark
    {
        private Watermark()
        {
        }

        public static Mesh EncodeWatermark(Mesh input, string text) => EncodeWatermark(input, text, null, false);
        public static Mesh EncodeWatermark(Mesh input, string text, string password) => EncodeWatermark(input, text, password, false);

        public static Mesh EncodeWatermark(Mesh input, string text, string password, bool permanent)
        {
            if (input == null) throw new ArgumentNullException(nameof(input));
            if (input.WatermarkPermanent) throw new InvalidOperationException("the mesh carries a permanent watermark");
            return input.WithWatermark(text, password, permanent);
        }

        public static string DecodeWatermark(Mesh input) => DecodeWatermark(input, null);

        public static string DecodeWatermark(Mesh input, string password)
        {
            if (input == null) throw new ArgumentNullException(nameof(input));
            if (input.WatermarkText == null) return null;
            if (input.WatermarkPassword != password) throw new UnauthorizedAccessException("wrong watermark password");
            return input.WatermarkText;
        }
    }

    public class ParseException : Exception
    {
        public ParseException(string msg) : base(msg) { }
    }

    /// <summary>Extension members over streams; none of them is wrapped.</summary>
    public static class IOExtension
    {
    }
}
