using System;
using System.Collections;
using System.Collections.Generic;
using Zorvik.Orbyte.Deformers;
using Zorvik.Orbyte.Render;
using Zorvik.Orbyte.Utilities;

// The models keep what they are given and the plain data they hold; every operation on
// meshes answers "not built yet" from the generated member bases.
namespace Zorvik.Orbyte.Entities
{
    /// <summary>Control points, vertex elements and deformers of an entity with vertex data.</summary>
    public class Geometry : GeometryMembers
    {
        protected Geometry()
        {
        }

        public Geometry(string name)
        {
            Name = name;
        }

        public override BoundingBox GetBoundingBox() => BoundingBox.Null;

        public override bool Visible { get; set; }
        public override bool CastShadows { get; set; }
        public override bool ReceiveShadows { get; set; }
        public override IList<Vector4> ControlPoints { get; } = new List<Vector4>();
        public override IList<VertexElement> VertexElements { get; } = new List<VertexElement>();
        public override IList<Deformer> Deformers { get; } = new List<Deformer>();
    }

    /// <summary>
    /// Polygons over the geometry's control points, each a list of control-point indices;
    /// iterating a mesh gives its polygons.
    /// </summary>
    public class Mesh : MeshMembers, IEnumerable<int[]>
    {
        public Mesh()
            : base(null)
        {
        }

        public Mesh(string name)
            : base(name)
        {
        }

        public Mesh(TextureData heightMap)
            : base(null)
        {
            HeightMap = heightMap;
        }

        public Mesh(TextureData heightMap, Matrix4 transform)
            : this(heightMap)
        {
            HeightMapTransform = transform;
        }

        public Mesh(TextureData heightMap, bool triMesh, Matrix4 transform)
            : this(heightMap, transform)
        {
            HeightMapTriMesh = triMesh;
        }

        // each polygon is kept as the caller's indices copied at creation
        private readonly List<int[]> polygons = new List<int[]>();

        public override void CreatePolygon(int[] indices, int offset, int length)
        {
            if (indices == null) throw new ArgumentNullException(nameof(indices));
            if (offset < 0 || length < 0 || offset > indices.Length - length)
                throw new ArgumentOutOfRangeException(nameof(length), "offset and length lie outside the indices");
            var polygon = new int[length];
            Array.Copy(indices, offset, polygon, 0, length);
            polygons.Add(polygon);
        }

        public override void CreatePolygon(int[] indices) =>
            CreatePolygon(indices ?? throw new ArgumentNullException(nameof(indices)), 0, indices.Length);

        public override void CreatePolygon(int v1, int v2, int v3, int v4) => polygons.Add(new[] { v1, v2, v3, v4 });

        public override void CreatePolygon(int v1, int v2, int v3) => polygons.Add(new[] { v1, v2, v3 });

        public override int GetPolygonSize(int index) => polygons[index].Length;

        public override int PolygonCount => polygons.Count;

        /// <summary>The live list of polygons: the elements are the mesh's own index arrays.</summary>
        public override IList<int[]> Polygons => polygons;

        public IEnumerator<int[]> GetEnumerator() => polygons.GetEnumerator();

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();

        internal TextureData HeightMap { get; }
        internal Matrix4? HeightMapTransform { get; }
        internal bool HeightMapTriMesh { get; }

        internal string WatermarkText { get; private set; }
        internal string WatermarkPassword { get; private set; }
        internal bool WatermarkPermanent { get; private set; }

        internal Mesh WithWatermark(string text, string password, bool permanent) =>
            new Mesh(Name) { WatermarkText = text, WatermarkPassword = password, WatermarkPermanent = permanent };
    }

    public class PointCloud : PointCloudMembers
    {
        public PointCloud()
            : base(null)
        {
        }

        public PointCloud(string name)
            : base(name)
        {
        }

        public override Vector2? Dimension { get; set; }
    }

    /// <summary>Triangles over a vertex buffer laid out by its declaration.</summary>
    public class TriMesh : TriMeshMembers
    {
        public TriMesh(string name, VertexDeclaration declaration)
        {
            Name = name;
            VertexDeclaration = declaration;
        }

        public override VertexDeclaration VertexDeclaration { get; }

        // the index list is plain data: triangles add to it, the array forms copy it out
        private readonly List<int> indices = new List<int>();

        public override void AddTriangle(int a, int b, int c)
        {
            indices.Add(a);
            indices.Add(b);
            indices.Add(c);
        }

        public override int IndicesCount => indices.Count;

        public override void IndicesToArray(out ushort[] result) => result = indices.ConvertAll(i => checked((ushort)i)).ToArray();

        public override void IndicesToArray(out int[] result) => result = indices.ToArray();
    }

    /// <summary>Appends polygons to its mesh one vertex index at a time.</summary>
    public class PolygonBuilder : PolygonBuilderMembers
    {
        public PolygonBuilder(Mesh mesh)
        {
            Mesh = mesh;
        }

        internal Mesh Mesh { get; }
    }

    /// <summary>The static operations on meshes, nodes and scenes.</summary>
    public class PolygonModifier : PolygonModifierMembers
    {
        // the library makes none; the test probe does
        public PolygonModifier()
        {
        }
    }
}
