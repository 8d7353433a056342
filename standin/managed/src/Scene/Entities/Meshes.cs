using System;
using System.Collections;
using System.Collections.Generic;
using Zorvik.Orbyte.Deformers;
using Zorvik.Orbyte.Render;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

// Meshes compute real geometry, kept simple and deterministic:
// - triangulation: a fan for convex polygons, ear clipping for concave ones, holes joined in by bridge edges included;
// - union: the merge of both meshes; difference: the first mesh's polygons whose centroid
//   lies outside the second mesh's bounding box; intersect: those inside it (border included);
// - optimize: control points closer than the tolerance (at most it apart) become the first
//   of them; the polygons follow and lose repeated corners;
// - vertex elements follow every rebuild through their mapping mode (VertexElement.Pick).
namespace Zorvik.Orbyte.Entities
{
    /// <summary>Control points, vertex elements and deformers of an entity with vertex data.</summary>
    [InDocument]
    public class Geometry : GeometryMembers
    {
        protected Geometry()
        {
        }

        public Geometry(string name)
        {
            Name = name;
        }

        /// <summary>
        /// The points of the mesh the geometry draws as (a NURBS surface's samples, a mesh's own
        /// points), else its control points (a point cloud's, a morph target's).
        /// </summary>
        internal override IEnumerable<Vector3> ExtentPoints() => PointsOf(BooleanOperator.TryMeshOf(this)?.ControlPoints ?? ControlPoints);

        public override bool Visible { get; set; } = true;
        public override bool CastShadows { get; set; }
        public override bool ReceiveShadows { get; set; }
        public override IList<Vector4> ControlPoints => controlPoints;

        private List<Vector4> controlPoints = new List<Vector4>();

        /// <summary>
        /// Makes a reader's list of points the geometry's own, before anything has seen the
        /// geometry: a large file's points are then held once, not twice while they are copied.
        /// </summary>
        internal void TakeControlPoints(List<Vector4> points) => controlPoints = points;

        // Made on first use: a file of many small parts makes a mesh for each, and those
        // meshes have neither vertex elements nor deformers.
        private List<VertexElement> _vertexElements;
        private List<Deformer> _deformers;

        public override IList<VertexElement> VertexElements =>
            _vertexElements ?? System.Threading.LazyInitializer.EnsureInitialized(ref _vertexElements, () => new List<VertexElement>());

        public override IList<Deformer> Deformers =>
            _deformers ?? System.Threading.LazyInitializer.EnsureInitialized(ref _deformers, () => new List<Deformer>());

        public override VertexElement CreateElement(VertexElementType type) =>
            CreateElement(type, MappingMode.ControlPoint, ReferenceMode.Direct);

        public override VertexElement CreateElement(VertexElementType type, MappingMode mapping_mode, ReferenceMode reference_mode)
        {
            VertexElement element = type == VertexElementType.Uv ? new VertexElementUV(TextureMapping.Diffuse) : VertexElement.Create(type);
            element.MappingMode = mapping_mode;
            element.ReferenceMode = reference_mode;
            VertexElements.Add(element);
            return element;
        }

        public override VertexElementUV CreateElementUV(TextureMapping uv_mapping) =>
            CreateElementUV(uv_mapping, MappingMode.ControlPoint, ReferenceMode.Direct);

        public override VertexElementUV CreateElementUV(TextureMapping uv_mapping, MappingMode mapping_mode, ReferenceMode reference_mode)
        {
            var element = new VertexElementUV(uv_mapping) { MappingMode = mapping_mode, ReferenceMode = reference_mode };
            VertexElements.Add(element);
            return element;
        }

        /// <summary>The first element of the type; null when there is none.</summary>
        public override VertexElement GetElement(VertexElementType type)
        {
            foreach (VertexElement element in VertexElements)
            {
                if (element.VertexElementType == type) return element;
            }
            return null;
        }

        public override VertexElementUV GetVertexElementOfUV(TextureMapping texture_mapping)
        {
            foreach (VertexElement element in VertexElements)
            {
                if (element is VertexElementUV uv && uv.TextureMapping == texture_mapping) return uv;
            }
            return null;
        }

        /// <summary>Adds the element once; adding it again changes nothing.</summary>
        public override void AddElement(VertexElement element)
        {
            if (element == null) throw new ArgumentNullException(nameof(element));
            if (!VertexElements.Contains(element)) VertexElements.Add(element);
        }
    }

    /// <summary>
    /// Polygons over the geometry's control points, each a list of control-point indices;
    /// iterating a mesh gives its polygons.
    /// </summary>
    [InDocument]
    public class Mesh : MeshMembers, IEnumerable<int[]>, IMeshConvertible
    {
        public Mesh()
            : base(null)
        {
        }

        public Mesh(string name)
            : base(name)
        {
        }

        // A height map becomes a grid over the x-z plane: the pixel in column x of row z is the
        // control point (x, level, z), its level the pixel's grey (or alpha) from 0 to 1, carried
        // by the transform when one is given. Each cell of four neighbours is a quad facing +y,
        // or two triangles for a triangle mesh. A null map gives an empty mesh.
        public Mesh(TextureData heightMap)
            : base(null)
        {
            BuildHeightField(heightMap, false, null);
        }

        public Mesh(TextureData heightMap, Matrix4 transform)
            : base(null)
        {
            BuildHeightField(heightMap, false, transform);
        }

        public Mesh(TextureData heightMap, bool triMesh, Matrix4 transform)
            : base(null)
        {
            BuildHeightField(heightMap, triMesh, transform);
        }

        private void BuildHeightField(TextureData heightMap, bool triMesh, Matrix4? transform)
        {
            if (heightMap == null) return;
            int width = heightMap.Width, height = heightMap.Height;
            var points = (List<Vector4>)ControlPoints;
            points.Capacity = checked(width * height);
            for (int z = 0; z < height; z++)
            {
                for (int x = 0; x < width; x++)
                {
                    var p = new Vector3(x, heightMap.ReadLevel(x, z), z);
                    if (transform.HasValue) p = transform.Value.TransformPoint(p);
                    points.Add(new Vector4(p.X, p.Y, p.Z, 1.0));
                }
            }
            for (int z = 0; z + 1 < height; z++)
            {
                for (int x = 0; x + 1 < width; x++)
                {
                    int a = z * width + x, b = a + width, c = b + 1, d = a + 1;
                    if (triMesh)
                    {
                        polygons.Add(new[] { a, b, c });
                        polygons.Add(new[] { a, c, d });
                    }
                    else
                    {
                        polygons.Add(new[] { a, b, c, d });
                    }
                }
            }
        }

        // each polygon is kept as the caller's indices copied at creation, or as a reader's corners
        // until it is asked for (PolygonList)
        private PolygonList polygons = new PolygonList();

        /// <summary>Makes a reader's list of polygons the mesh's own, as Geometry.TakeControlPoints its points.</summary>
        internal void TakePolygons(PolygonList list) => polygons = list;

        /// <summary>The polygons as the mesh holds them, which readers read the corners of without an array made.</summary>
        internal PolygonList OwnPolygons => polygons;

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

        public override int GetPolygonSize(int index) => polygons.Held ? polygons.Corners(index).Length : polygons[index].Length;

        public override int PolygonCount => polygons.Count;

        /// <summary>The live list of polygons: the elements are the mesh's own index arrays.</summary>
        public override IList<int[]> Polygons => polygons;

        // made on first use, as the geometry's vertex elements are
        private List<int> _edges;

        /// <summary>Edges as pairs of control-point indices, kept as given.</summary>
        public override IList<int> Edges =>
            _edges ?? System.Threading.LazyInitializer.EnsureInitialized(ref _edges, () => new List<int>());

        public IEnumerator<int[]> GetEnumerator() => ((IEnumerable<int[]>)polygons).GetEnumerator();

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();

        // sized once: a large mesh's lists live on the large-object heap, where growing them costs collections
        internal void CopyControlPoints(IList<Vector4> points)
        {
            if (ControlPoints is List<Vector4> own) own.Capacity = Math.Max(own.Capacity, own.Count + points.Count);
            if (points is List<Vector4> source && ControlPoints is List<Vector4> target) target.AddRange(source);
            else foreach (Vector4 p in points) ControlPoints.Add(p);
        }

        /// <summary>A mesh is its own mesh.</summary>
        public override Mesh ToMesh() => this;

        public override Mesh Triangulate()
        {
            var result = new Mesh(Name);
            result.CopyControlPoints(ControlPoints);
            bool carry = VertexElements.Count > 0;
            var corners = carry ? new List<int>() : null;
            var owners = carry ? new List<int>() : null;
            var flat = new List<int>(12);
            int first = 0;
            IList<Vector4> points = ControlPoints;
            List<int[]> list = polygons.List;
            // a polygon of n corners gives at most n - 2 triangles, held as their corners as a
            // reader's are: the corners are sized once, and no triangle has an array until asked for
            long most = 0;
            for (int p = 0; p < polygons.Count; p++) most += Math.Max(polygons.Corners(p).Length - 2, 0);
            var cut = new int[checked((int)(3 * most))];
            int taken = 0;
            int[] around = null;
            for (int p = 0; p < polygons.Count; p++)
            {
                ReadOnlySpan<int> polygon = polygons.Corners(p);
                flat.Clear();
                Triangulation.AppendCornerTriangles(points, polygon, list, p, ref around, flat);
                for (int t = 0; t < flat.Count; t += 3)
                {
                    cut[taken++] = polygon[flat[t]];
                    cut[taken++] = polygon[flat[t + 1]];
                    cut[taken++] = polygon[flat[t + 2]];
                    if (!carry) continue;
                    corners.Add(first + flat[t]);
                    corners.Add(first + flat[t + 1]);
                    corners.Add(first + flat[t + 2]);
                    owners.Add(p);
                }
                first += polygon.Length;
            }
            result.polygons.Hold(cut, 3, taken / 3);
            if (carry) result.CarryElements(this, null, corners, owners);
            return result;
        }

        public override Mesh Optimize(bool vertex_elements) => Optimize(vertex_elements, 0f, 0f, 0f);

        /// <summary>
        /// Merges control points at most `tolerance_control_point` apart (an infinite tolerance
        /// merges all of them, a negative or NaN one none). With the vertex elements, points
        /// merge only when the normals (and UVs) mapped to them also lie within their tolerance.
        /// </summary>
        public override Mesh Optimize(bool vertex_elements, float tolerance_control_point, float tolerance_normal, float tolerance_uv)
        {
            var keys = new List<Func<int, int, bool>>();
            if (vertex_elements)
            {
                foreach (VertexElement element in VertexElements)
                {
                    if (element.MappingMode != MappingMode.ControlPoint || !(element is VertexElementVector4 v)) continue;
                    double tolerance = element is VertexElementNormal ? tolerance_normal
                                       : element is VertexElementUV ? tolerance_uv : tolerance_control_point;
                    keys.Add((a, b) => Within(v, a, b, tolerance));
                }
            }
            int[] target = MergePoints(ControlPoints, tolerance_control_point, (a, b) => keys.TrueForAll(k => k(a, b)));
            var result = new Mesh(Name);
            var kept = new List<int>();
            var newIndex = new int[ControlPoints.Count];
            for (int i = 0; i < ControlPoints.Count; i++)
            {
                if (target[i] == i)
                {
                    newIndex[i] = kept.Count;
                    kept.Add(i);
                    result.ControlPoints.Add(ControlPoints[i]);
                }
                PendingSignals.Work();
            }
            var corners = new List<int>();
            var owners = new List<int>();
            int first = 0;
            for (int p = 0; p < polygons.Count; p++)
            {
                int[] polygon = polygons[p];
                var merged = new List<int>();
                var from = new List<int>();
                for (int c = 0; c < polygon.Length; c++)
                {
                    int index = polygon[c];
                    int point = index >= 0 && index < target.Length ? newIndex[target[index]] : index;
                    if (merged.Count > 0 && merged[merged.Count - 1] == point) continue;
                    merged.Add(point);
                    from.Add(first + c);
                }
                while (merged.Count > 1 && merged[0] == merged[merged.Count - 1])
                {
                    merged.RemoveAt(merged.Count - 1);
                    from.RemoveAt(from.Count - 1);
                }
                first += polygon.Length;
                PendingSignals.Work(polygon.Length);
                if (merged.Count < 3) continue;
                result.polygons.Add(merged.ToArray());
                corners.AddRange(from);
                owners.Add(p);
            }
            if (vertex_elements) result.CarryElements(this, kept, corners, owners);
            return result;
        }

        private static bool Within(VertexElementVector4 element, int a, int b, double tolerance)
        {
            int ia = element.PayloadIndex(a), ib = element.PayloadIndex(b);
            IList<Vector4> data = element.Data;
            if (ia < 0 || ib < 0 || ia >= data.Count || ib >= data.Count) return ia == ib;
            Vector4 d = new Vector4(data[ia].X - data[ib].X, data[ia].Y - data[ib].Y, data[ia].Z - data[ib].Z, data[ia].W - data[ib].W);
            return Math.Sqrt(d.X * d.X + d.Y * d.Y + d.Z * d.Z + d.W * d.W) <= tolerance;
        }

        /// <summary>For each point, the first point it merges with (itself when none comes earlier).</summary>
        internal static int[] MergePoints(IList<Vector4> points, double tolerance, Func<int, int, bool> alsoAlike)
        {
            int n = points.Count;
            var target = new int[n];
            for (int i = 0; i < n; i++) target[i] = i;
            if (double.IsNaN(tolerance) || tolerance < 0) return target;
            if (double.IsPositiveInfinity(tolerance))
            {
                var firsts = new List<int>();
                for (int i = 0; i < n; i++)
                {
                    // each point is compared with every first point before it
                    PendingSignals.Work(firsts.Count + 1);
                    int found = firsts.Find(f => alsoAlike(f, i));
                    if (firsts.Count > 0 && alsoAlike(found, i)) target[i] = found;
                    else firsts.Add(i);
                }
                return target;
            }
            if (tolerance == 0)
            {
                // only equal points merge: one bucket per position
                var same = new Dictionary<(double, double, double), List<int>>();
                for (int i = 0; i < n; i++)
                {
                    PendingSignals.Work();
                    Vector4 p = points[i];
                    if (double.IsNaN(p.X) || double.IsNaN(p.Y) || double.IsNaN(p.Z)) continue;  // no distance to anything
                    var key = (p.X, p.Y, p.Z);
                    if (!same.TryGetValue(key, out List<int> there)) same[key] = there = new List<int>(1);
                    int match = there.FindIndex(j => alsoAlike(j, i));
                    if (match >= 0) target[i] = there[match];
                    else there.Add(i);
                }
                return target;
            }
            // cells of the tolerance's size: a point's partners lie in its own or a neighbouring cell
            double cell = tolerance;
            var grid = new Dictionary<(long, long, long), List<int>>();
            for (int i = 0; i < n; i++)
            {
                PendingSignals.Work();
                Vector4 p = points[i];
                var key = ((long)Math.Floor(p.X / cell), (long)Math.Floor(p.Y / cell), (long)Math.Floor(p.Z / cell));
                int match = -1;
                for (long dx = -1; dx <= 1 && match < 0; dx++)
                for (long dy = -1; dy <= 1 && match < 0; dy++)
                for (long dz = -1; dz <= 1 && match < 0; dz++)
                {
                    if (!grid.TryGetValue((key.Item1 + dx, key.Item2 + dy, key.Item3 + dz), out List<int> there)) continue;
                    foreach (int j in there)
                    {
                        Vector4 q = points[j];
                        double dist = Math.Sqrt((p.X - q.X) * (p.X - q.X) + (p.Y - q.Y) * (p.Y - q.Y) + (p.Z - q.Z) * (p.Z - q.Z));
                        if (dist <= tolerance && alsoAlike(j, i))
                        {
                            match = j;
                            break;
                        }
                    }
                }
                if (match >= 0)
                {
                    target[i] = match;
                    continue;
                }
                if (!grid.TryGetValue(key, out List<int> own)) grid[key] = own = new List<int>();
                own.Add(i);
            }
            return target;
        }

        /// <summary>
        /// Copies the source's vertex elements, each following its mapping mode: `points` picks the
        /// control points (null: all of them), `corners` the polygon corners and `owners` the polygons.
        /// </summary>
        internal void CarryElements(Mesh source, IList<int> points, IList<int> corners, IList<int> owners)
        {
            foreach (VertexElement element in source.VertexElements)
            {
                IList<int> picks = element.MappingMode switch
                {
                    MappingMode.ControlPoint => points,
                    MappingMode.PolygonVertex => corners,
                    MappingMode.Polygon => owners,
                    _ => null,
                };
                VertexElements.Add(element.Pick(picks));
            }
        }

        /// <summary>
        /// Every undirected edge belongs to at most two polygons, and two polygons sharing an edge
        /// run it in opposite directions.
        /// </summary>
        public override bool IsManifold()
        {
            var uses = new Dictionary<(int, int), int>();
            foreach (int[] polygon in polygons)
            {
                for (int c = 0; c < polygon.Length; c++)
                {
                    int a = polygon[c], b = polygon[(c + 1) % polygon.Length];
                    if (a == b) continue;
                    if (uses.ContainsKey((a, b))) return false;  // the same direction twice
                    uses[(a, b)] = 1;
                }
            }
            return true;
        }

        public static new Mesh Union(Mesh a, Mesh b)
        {
            if (a == null) throw new ArgumentNullException(nameof(a));
            if (b == null) throw new ArgumentNullException(nameof(b));
            return Merging.Merge(new[] { a, b });
        }

        public static new Mesh Difference(Mesh a, Mesh b) => KeepByCentroid(a, b, false);

        public static new Mesh Intersect(Mesh a, Mesh b) => KeepByCentroid(a, b, true);

        public static new Mesh DoBoolean(BooleanOperation op, Mesh a, Matrix4? transform_a, Mesh b, Matrix4? transform_b)
        {
            if (a == null) throw new ArgumentNullException(nameof(a));
            if (b == null) throw new ArgumentNullException(nameof(b));
            Mesh placedA = transform_a.HasValue ? Merging.Placed(a, transform_a.Value) : a;
            Mesh placedB = transform_b.HasValue ? Merging.Placed(b, transform_b.Value) : b;
            return op switch
            {
                BooleanOperation.Add => Union(placedA, placedB),
                BooleanOperation.Sub => Difference(placedA, placedB),
                BooleanOperation.Intersect => Intersect(placedA, placedB),
                _ => throw new ArgumentOutOfRangeException(nameof(op), "unknown boolean operation " + (int)op),
            };
        }

        /// <summary>The first mesh's control points, with its polygons whose centroid lies inside (or outside) the second's box.</summary>
        private static Mesh KeepByCentroid(Mesh a, Mesh b, bool inside)
        {
            if (a == null) throw new ArgumentNullException(nameof(a));
            if (b == null) throw new ArgumentNullException(nameof(b));
            BoundingBox box = b.GetBoundingBox();
            var result = new Mesh(a.Name);
            foreach (Vector4 p in a.ControlPoints) result.ControlPoints.Add(p);
            var corners = new List<int>();
            var owners = new List<int>();
            int first = 0;
            for (int p = 0; p < a.polygons.Count; p++)
            {
                int[] polygon = a.polygons[p];
                if (box.Contains(Triangulation.Centroid(a.ControlPoints, polygon)) == inside)
                {
                    result.polygons.Add((int[])polygon.Clone());
                    for (int c = 0; c < polygon.Length; c++) corners.Add(first + c);
                    owners.Add(p);
                }
                first += polygon.Length;
            }
            result.CarryElements(a, null, corners, owners);
            return result;
        }


        internal string WatermarkText { get; private set; }
        internal string WatermarkPassword { get; private set; }
        internal bool WatermarkPermanent { get; private set; }

        // the marked mesh keeps the geometry of the mesh it was made from
        internal Mesh WithWatermark(string text, string password, bool permanent)
        {
            Mesh marked = Merging.Copy(this);
            marked.WatermarkText = text;
            marked.WatermarkPassword = password;
            marked.WatermarkPermanent = permanent;
            return marked;
        }
    }

    /// <summary>Points without polygons.</summary>
    [InDocument]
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

        public override EntityRendererKey GetEntityRendererKey() => new EntityRendererKey("PointCloud");

        public static new PointCloud FromGeometry(Geometry g) => FromGeometry(g, 1);

        /// <summary>
        /// The geometry's control points; with a density above one, each polygon edge of a mesh
        /// also gives density - 1 evenly spaced points between its ends (once per edge).
        /// </summary>
        public static new PointCloud FromGeometry(Geometry g, int density)
        {
            if (g == null) throw new ArgumentNullException(nameof(g));
            if (density < 1) throw new ArgumentOutOfRangeException(nameof(density), "the density is at least 1");
            var cloud = new PointCloud(g.Name);
            foreach (Vector4 p in g.ControlPoints) cloud.ControlPoints.Add(p);
            if (density > 1 && g is Mesh mesh)
            {
                var done = new HashSet<(int, int)>();
                foreach (int[] polygon in mesh.Polygons)
                {
                    for (int c = 0; c < polygon.Length; c++)
                    {
                        int a = polygon[c], b = polygon[(c + 1) % polygon.Length];
                        if (a == b || !done.Add((Math.Min(a, b), Math.Max(a, b)))) continue;
                        Vector3 pa = Triangulation.Point(g.ControlPoints, a), pb = Triangulation.Point(g.ControlPoints, b);
                        for (int k = 1; k < density; k++)
                            cloud.ControlPoints.Add(new Vector4(pa + (pb - pa) * ((double)k / density), 1.0));
                    }
                }
            }
            return cloud;
        }
    }
}
