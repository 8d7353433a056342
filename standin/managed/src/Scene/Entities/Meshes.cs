using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using Zorvik.Orbyte.Deformers;
using Zorvik.Orbyte.Render;
using Zorvik.Orbyte.Utilities;

// Meshes compute real geometry, kept simple and deterministic:
// - triangulation: a fan for convex polygons, ear clipping for simple concave ones;
// - union: the merge of both meshes; difference: the first mesh's polygons whose centroid
//   lies outside the second mesh's bounding box; intersect: those inside it (border included);
// - optimize: control points closer than the tolerance (at most it apart) become the first
//   of them; the polygons follow and lose repeated corners;
// - vertex elements follow every rebuild through their mapping mode (VertexElement.Pick).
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

        /// <summary>The box around the control points, in the geometry's own coordinates.</summary>
        public override BoundingBox GetBoundingBox()
        {
            var box = BoundingBox.Null;
            foreach (Vector4 point in ControlPoints) box.Merge(point);
            return box;
        }

        public override bool Visible { get; set; } = true;
        public override bool CastShadows { get; set; }
        public override bool ReceiveShadows { get; set; }
        public override IList<Vector4> ControlPoints { get; } = new List<Vector4>();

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

        // made on first use, as the geometry's vertex elements are
        private List<int> _edges;

        /// <summary>Edges as pairs of control-point indices, kept as given.</summary>
        public override IList<int> Edges =>
            _edges ?? System.Threading.LazyInitializer.EnsureInitialized(ref _edges, () => new List<int>());

        public IEnumerator<int[]> GetEnumerator() => polygons.GetEnumerator();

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
            result.polygons.Capacity = polygons.Count * 2;
            for (int p = 0; p < polygons.Count; p++)
            {
                int[] polygon = polygons[p];
                flat.Clear();
                Triangulation.Corners(ControlPoints, polygon, flat);
                for (int t = 0; t < flat.Count; t += 3)
                {
                    result.polygons.Add(new[] { polygon[flat[t]], polygon[flat[t + 1]], polygon[flat[t + 2]] });
                    if (!carry) continue;
                    corners.Add(first + flat[t]);
                    corners.Add(first + flat[t + 1]);
                    corners.Add(first + flat[t + 2]);
                    owners.Add(p);
                }
                first += polygon.Length;
            }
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

    /// <summary>Triangles of one polygon, as positions among its corners.</summary>
    internal static class Triangulation
    {
        internal static Vector3 Point(IList<Vector4> points, int index)
        {
            if (index < 0 || index >= points.Count)
                throw new ArgumentOutOfRangeException(nameof(index), "the polygon refers to control point " + index +
                                                      " of " + points.Count);
            Vector4 p = points[index];
            return new Vector3(p.X, p.Y, p.Z);
        }

        internal static Vector3 Centroid(IList<Vector4> points, int[] polygon)
        {
            var sum = new Vector3(0, 0, 0);
            foreach (int index in polygon) sum = sum + Point(points, index);
            return polygon.Length == 0 ? sum : sum * (1.0 / polygon.Length);
        }

        /// <summary>The polygon's normal by Newell's method, scaled by twice its area.</summary>
        internal static Vector3 AreaNormal(IList<Vector4> points, int[] polygon)
        {
            double x = 0, y = 0, z = 0;
            for (int c = 0; c < polygon.Length; c++)
            {
                Vector3 a = Point(points, polygon[c]), b = Point(points, polygon[(c + 1) % polygon.Length]);
                x += (a.Y - b.Y) * (a.Z + b.Z);
                y += (a.Z - b.Z) * (a.X + b.X);
                z += (a.X - b.X) * (a.Y + b.Y);
            }
            return new Vector3(x, y, z);
        }

        /// <summary>The triangles of the polygon as corner positions, three per triangle.</summary>
        internal static List<int[]> Corners(IList<Vector4> points, int[] polygon)
        {
            var flat = new List<int>();
            Corners(points, polygon, flat);
            var triangles = new List<int[]>(flat.Count / 3);
            for (int t = 0; t < flat.Count; t += 3) triangles.Add(new[] { flat[t], flat[t + 1], flat[t + 2] });
            return triangles;
        }

        [ThreadStatic] private static double[] scratchU, scratchV;
        [ThreadStatic] private static List<int> scratchLeft;

        /// <summary>
        /// Appends the polygon's triangles to `flat` as corner positions: a fan from the first
        /// corner when the polygon is convex (or degenerate), else ear clipping in the plane of
        /// its largest projection; a polygon with fewer than three corners gives none.
        /// </summary>
        internal static void Corners(IList<Vector4> points, int[] polygon, List<int> flat)
        {
            int n = polygon.Length;
            if (n < 3) return;
            if (scratchU == null || scratchU.Length < n)
            {
                scratchU = new double[Math.Max(n, 16)];
                scratchV = new double[Math.Max(n, 16)];
            }
            double[] u = scratchU, v = scratchV;
            // Newell's normal, read from the points once
            double nx = 0, ny = 0, nz = 0;
            Vector3 first = Point(points, polygon[0]), a = first;
            for (int c = 0; c < n; c++)
            {
                Vector3 b = c + 1 < n ? Point(points, polygon[c + 1]) : first;
                nx += (a.Y - b.Y) * (a.Z + b.Z);
                ny += (a.Z - b.Z) * (a.X + b.X);
                nz += (a.X - b.X) * (a.Y + b.Y);
                a = b;
            }
            if (n == 3)
            {
                flat.Add(0);
                flat.Add(1);
                flat.Add(2);
                return;
            }
            // project onto the plane of the two axes the normal is least along, keeping the winding
            double ax = Math.Abs(nx), ay = Math.Abs(ny), az = Math.Abs(nz);
            int drop = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
            double sign = (drop == 0 ? nx : drop == 1 ? ny : nz) < 0 ? -1 : 1;
            for (int c = 0; c < n; c++)
            {
                Vector4 p = points[polygon[c]];
                switch (drop)
                {
                    case 0: u[c] = p.Y; v[c] = p.Z * sign; break;
                    case 1: u[c] = p.Z; v[c] = p.X * sign; break;
                    default: u[c] = p.X; v[c] = p.Y * sign; break;
                }
            }
            double Turn(int i, int j, int k) => (u[j] - u[i]) * (v[k] - v[i]) - (v[j] - v[i]) * (u[k] - u[i]);
            bool convex = true;
            for (int c = 0; c < n && convex; c++) convex = Turn(c, (c + 1) % n, (c + 2) % n) >= 0;
            if (convex || (nx == 0 && ny == 0 && nz == 0))
            {
                for (int c = 1; c + 1 < n; c++)
                {
                    flat.Add(0);
                    flat.Add(c);
                    flat.Add(c + 1);
                }
                return;
            }
            List<int> left = scratchLeft ??= new List<int>();
            left.Clear();
            for (int c = 0; c < n; c++) left.Add(c);
            while (left.Count > 3)
            {
                int m = left.Count, ear = -1;
                for (int i = 0; i < m && ear < 0; i++)
                {
                    int pa = left[(i + m - 1) % m], pb = left[i], pc = left[(i + 1) % m];
                    if (Turn(pa, pb, pc) <= 0) continue;  // a reflex or flat corner is no ear
                    bool empty = true;
                    foreach (int other in left)
                    {
                        if (other == pa || other == pb || other == pc) continue;
                        if (Turn(pa, pb, other) >= 0 && Turn(pb, pc, other) >= 0 && Turn(pc, pa, other) >= 0)
                        {
                            empty = false;
                            break;
                        }
                    }
                    if (empty) ear = i;
                }
                if (ear < 0) ear = 0;  // not simple: cut the first corner
                flat.Add(left[(ear + m - 1) % m]);
                flat.Add(left[ear]);
                flat.Add(left[(ear + 1) % m]);
                left.RemoveAt(ear);
            }
            flat.Add(left[0]);
            flat.Add(left[1]);
            flat.Add(left[2]);
        }
    }

    /// <summary>Meshes brought into one, each carried through its own matrix.</summary>
    internal static class Merging
    {
        internal static Vector4 Place(Matrix4 m, Vector4 p)
        {
            Vector3 q = m.TransformPoint(new Vector3(p.X, p.Y, p.Z));
            return new Vector4(q.X, q.Y, q.Z, p.W);
        }

        /// <summary>A direction through the matrix's inverse transpose, normalised: how normals move.</summary>
        internal static Vector4 Turn(Matrix4 inverseTranspose, Vector4 n)
        {
            Vector3 origin = inverseTranspose.TransformPoint(new Vector3(0, 0, 0));
            Vector3 d = inverseTranspose.TransformPoint(new Vector3(n.X, n.Y, n.Z)) - origin;
            double length = d.Length;
            if (length > 0) d = d * (1.0 / length);
            return new Vector4(d.X, d.Y, d.Z, n.W);
        }

        /// <summary>Moves the geometry's control points, and turns its normal data, by the matrix.</summary>
        internal static void Apply(Geometry geometry, Matrix4 m)
        {
            for (int i = 0; i < geometry.ControlPoints.Count; i++) geometry.ControlPoints[i] = Place(m, geometry.ControlPoints[i]);
            Matrix4 normals = NormalMatrix(m);
            foreach (VertexElement element in geometry.VertexElements)
            {
                if (!(element is VertexElementNormal || element is VertexElementTangent || element is VertexElementBinormal)) continue;
                IList<Vector4> data = ((VertexElementVector4)element).Data;
                for (int i = 0; i < data.Count; i++) data[i] = Turn(normals, data[i]);
            }
        }

        internal static Matrix4 NormalMatrix(Matrix4 m)
        {
            var linear = new Matrix4(m[0, 0], m[0, 1], m[0, 2], 0, m[1, 0], m[1, 1], m[1, 2], 0, m[2, 0], m[2, 1], m[2, 2], 0, 0, 0, 0, 1);
            return linear.Determinant == 0 ? linear : linear.Inverse().Transpose();
        }

        /// <summary>A copy of the mesh with its own control points, polygons, edges and elements.</summary>
        internal static Mesh Copy(Mesh mesh)
        {
            var copy = new Mesh(mesh.Name);
            foreach (Vector4 p in mesh.ControlPoints) copy.ControlPoints.Add(p);
            foreach (int[] polygon in mesh.Polygons) copy.Polygons.Add((int[])polygon.Clone());
            foreach (int e in mesh.Edges) copy.Edges.Add(e);
            foreach (VertexElement element in mesh.VertexElements) copy.VertexElements.Add(element.Pick(null));
            return copy;
        }

        /// <summary>A copy of the mesh carried through the matrix.</summary>
        internal static Mesh Placed(Mesh mesh, Matrix4 m)
        {
            Mesh copy = Copy(mesh);
            Apply(copy, m);
            return copy;
        }

        /// <summary>
        /// One mesh with every part's control points and polygons, in order. An element is kept
        /// when every part has one of the same class, name, mapping and reference mode: the
        /// payloads are joined and the index lists shifted by the payload before them.
        /// </summary>
        internal static Mesh Merge(IList<Mesh> parts)
        {
            var result = new Mesh(parts.Count == 1 ? parts[0].Name : null);
            foreach (Mesh mesh in parts)
            {
                int offset = result.ControlPoints.Count;
                foreach (Vector4 p in mesh.ControlPoints) result.ControlPoints.Add(p);
                foreach (int[] polygon in mesh.Polygons)
                {
                    var moved = new int[polygon.Length];
                    for (int c = 0; c < polygon.Length; c++) moved[c] = polygon[c] + offset;
                    result.Polygons.Add(moved);
                }
                foreach (int e in mesh.Edges) result.Edges.Add(e + offset);
            }
            if (parts.Count == 0) return result;
            foreach (VertexElement model in parts[0].VertexElements)
            {
                VertexElement joined = model.Pick(new int[0]);
                joined.Indices.Clear();
                joined.ClearPayload();
                bool everywhere = true;
                foreach (Mesh mesh in parts)
                {
                    VertexElement same = mesh.VertexElements.Count == 0 ? null : Find(mesh, model);
                    if (same == null)
                    {
                        everywhere = false;
                        break;
                    }
                    int shift = Math.Max(0, joined.PayloadCount);
                    joined.AppendAllPayload(same);
                    foreach (int i in same.Indices) joined.Indices.Add(i + shift);
                }
                if (everywhere) result.VertexElements.Add(joined);
            }
            return result;
        }

        private static VertexElement Find(Mesh mesh, VertexElement model)
        {
            foreach (VertexElement candidate in mesh.VertexElements)
            {
                if (candidate.GetType() == model.GetType() && candidate.Name == model.Name &&
                    candidate.MappingMode == model.MappingMode && candidate.ReferenceMode == model.ReferenceMode)
                    return candidate;
            }
            return null;
        }
    }
    /// <summary>Points without polygons.</summary>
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

    /// <summary>
    /// Triangles over a vertex buffer laid out by its declaration: each vertex is Size bytes,
    /// its fields little-endian at their offsets.
    /// </summary>
    public class TriMesh : TriMeshMembers, IEnumerable<Vertex>
    {
        public TriMesh(string name, VertexDeclaration declaration)
        {
            Name = name;
            VertexDeclaration = declaration;
        }

        public override VertexDeclaration VertexDeclaration { get; }

        private readonly List<int> indices = new List<int>();
        private byte[] vertices = new byte[0];
        private int used;        // bytes of finished vertices
        private int open = -1;   // the vertex begun and not ended yet
        private int unmerged = -1;

        private int Stride
        {
            get
            {
                if (VertexDeclaration == null) throw new InvalidOperationException("the triangle mesh has no vertex declaration");
                if (VertexDeclaration.Size == 0) throw new InvalidOperationException("the vertex declaration has no field");
                VertexDeclaration.Sealed = true;
                return VertexDeclaration.Size;
            }
        }

        public override void AddTriangle(int a, int b, int c)
        {
            indices.Add(a);
            indices.Add(b);
            indices.Add(c);
        }

        public override int IndicesCount => indices.Count;
        public override int VerticesCount => VertexDeclaration == null || VertexDeclaration.Size == 0 ? 0 : used / VertexDeclaration.Size;
        public override int UnmergedVerticesCount => unmerged >= 0 ? unmerged : VerticesCount;
        public override int Capacity => VertexDeclaration == null || VertexDeclaration.Size == 0 ? 0 : vertices.Length / VertexDeclaration.Size;
        public override int VerticesSizeInBytes => used;

        public override void IndicesToArray(out ushort[] result) => result = indices.ConvertAll(i => checked((ushort)i)).ToArray();

        public override void IndicesToArray(out int[] result) => result = indices.ToArray();

        private void Reserve(int bytes)
        {
            if (vertices.Length >= bytes) return;
            Array.Resize(ref vertices, Math.Max(bytes, Math.Max(64, vertices.Length * 2)));
        }

        /// <summary>Starts a new vertex, zero in every field, and answers it; end_vertex finishes it.</summary>
        public override Vertex BeginVertex()
        {
            if (open >= 0) throw new InvalidOperationException("a vertex is already begun");
            int stride = Stride;
            Reserve(used + stride);
            Array.Clear(vertices, used, stride);
            open = used / stride;
            return VertexAt(open, true);
        }

        /// <summary>Finishes the vertex begun and answers its index.</summary>
        public override int EndVertex()
        {
            if (open < 0) throw new InvalidOperationException("no vertex is begun");
            int index = open;
            used += Stride;
            open = -1;
            return index;
        }

        /// <summary>Appends one vertex given as a value per field of the declaration.</summary>
        internal int AddVertex(Vector4[] values)
        {
            int stride = Stride;
            Reserve(used + stride);
            int i = 0;
            foreach (VertexField field in VertexDeclaration) VertexBytes.Write(vertices, used + field.Offset, field.DataType, values[i++]);
            used += stride;
            return used / stride - 1;
        }

        private Vertex VertexAt(int index, bool allowOpen = false)
        {
            int count = VerticesCount + (allowOpen && open >= 0 ? 1 : 0);
            if (index < 0 || index >= count)
                throw new ArgumentOutOfRangeException(nameof(index), "vertex " + index + " of " + VerticesCount);
            var values = new Vector4[VertexDeclaration.Count];
            int i = 0;
            foreach (VertexField field in VertexDeclaration)
                values[i++] = VertexBytes.Read(vertices, index * VertexDeclaration.Size + field.Offset, field.DataType);
            return new Vertex(VertexDeclaration, index, values);
        }

        private Vector4 Read(int idx, VertexField field)
        {
            if (field == null) throw new ArgumentNullException(nameof(field));
            if (idx < 0 || idx >= VerticesCount) throw new ArgumentOutOfRangeException(nameof(idx), "vertex " + idx + " of " + VerticesCount);
            bool ours = false;
            foreach (VertexField f in VertexDeclaration) ours |= ReferenceEquals(f, field);
            if (!ours) throw new ArgumentException("the field does not belong to this mesh's declaration", nameof(field));
            return VertexBytes.Read(vertices, idx * VertexDeclaration.Size + field.Offset, field.DataType);
        }

        public override Vector4 ReadVector4(int idx, VertexField field) => Read(idx, field);
        public override FVector4 ReadFVector4(int idx, VertexField field) => new FVector4(Read(idx, field));
        public override Vector3 ReadVector3(int idx, VertexField field) => new Vector3(Read(idx, field));
        public override FVector3 ReadFVector3(int idx, VertexField field) => new FVector3(Read(idx, field));
        public override Vector2 ReadVector2(int idx, VertexField field) { Vector4 v = Read(idx, field); return new Vector2(v.X, v.Y); }
        public override FVector2 ReadFVector2(int idx, VertexField field) => new FVector2(ReadVector2(idx, field));
        public override double ReadDouble(int idx, VertexField field) => Read(idx, field).X;
        public override float ReadFloat(int idx, VertexField field) => (float)Read(idx, field).X;

        public override byte[] VerticesToArray()
        {
            var copy = new byte[used];
            Array.Copy(vertices, copy, used);
            return copy;
        }

        public override void WriteVerticesTo(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            stream.Write(vertices, 0, used);
        }

        public override void Write16bIndicesTo(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            var bytes = new byte[indices.Count * 2];
            for (int i = 0; i < indices.Count; i++) BitConverter.TryWriteBytes(new Span<byte>(bytes, 2 * i, 2), checked((ushort)indices[i]));
            stream.Write(bytes, 0, bytes.Length);
        }

        public override void Write32bIndicesTo(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            var bytes = new byte[indices.Count * 4];
            for (int i = 0; i < indices.Count; i++) BitConverter.TryWriteBytes(new Span<byte>(bytes, 4 * i, 4), indices[i]);
            stream.Write(bytes, 0, bytes.Length);
        }

        /// <summary>Replaces the vertices by the bytes, whole vertices of the declaration.</summary>
        public override void LoadVerticesFromBytes(byte[] vertices_in_bytes)
        {
            if (vertices_in_bytes == null) throw new ArgumentNullException(nameof(vertices_in_bytes));
            int stride = Stride;
            if (vertices_in_bytes.Length % stride != 0)
                throw new ArgumentException("the bytes hold no whole number of " + stride + "-byte vertices", nameof(vertices_in_bytes));
            if (open >= 0) throw new InvalidOperationException("a vertex is begun");
            vertices = (byte[])vertices_in_bytes.Clone();
            used = vertices.Length;
            unmerged = -1;
        }

        /// <summary>
        /// A triangle mesh of the vertex bytes and indices; with the vertex mapping, equal vertices
        /// are kept once and the indices follow.
        /// </summary>
        public static new TriMesh FromRawData(VertexDeclaration vd, byte[] vertices, int[] indices, bool generate_vertex_mapping)
        {
            if (vd == null) throw new ArgumentNullException(nameof(vd));
            if (vertices == null) throw new ArgumentNullException(nameof(vertices));
            if (indices == null) throw new ArgumentNullException(nameof(indices));
            if (indices.Length % 3 != 0) throw new ArgumentException("the indices hold no whole number of triangles", nameof(indices));
            var mesh = new TriMesh(null, vd);
            mesh.LoadVerticesFromBytes(vertices);
            int count = mesh.VerticesCount;
            foreach (int index in indices)
            {
                if (index < 0 || index >= count)
                    throw new ArgumentOutOfRangeException(nameof(indices), "index " + index + " refers to no vertex of " + count);
            }
            if (generate_vertex_mapping) mesh.Compact(indices);
            else mesh.indices.AddRange(indices);
            return mesh;
        }

        private void Compact(int[] given)
        {
            int stride = Stride, count = used / stride;
            var seen = new Dictionary<string, int>();
            var map = new int[count];
            var kept = new byte[used];
            int keptCount = 0;
            for (int v = 0; v < count; v++)
            {
                string key = Convert.ToBase64String(vertices, v * stride, stride);
                if (!seen.TryGetValue(key, out int at))
                {
                    at = keptCount++;
                    seen[key] = at;
                    Array.Copy(vertices, v * stride, kept, at * stride, stride);
                }
                map[v] = at;
            }
            unmerged = count;
            vertices = kept;
            used = keptCount * stride;
            foreach (int index in given) indices.Add(map[index]);
        }

        /// <summary>A copy of the input whose vertices take the new declaration: same fields by semantic and index, else zero.</summary>
        public static new TriMesh CopyFrom(TriMesh input, VertexDeclaration vd)
        {
            if (input == null) throw new ArgumentNullException(nameof(input));
            if (vd == null) throw new ArgumentNullException(nameof(vd));
            var copy = new TriMesh(input.Name, vd);
            var sources = new List<VertexField>();
            foreach (VertexField field in vd)
            {
                VertexField source = null;
                if (input.VertexDeclaration != null)
                {
                    foreach (VertexField f in input.VertexDeclaration)
                    {
                        if (f.Semantic == field.Semantic && f.Index == field.Index)
                        {
                            source = f;
                            break;
                        }
                    }
                }
                sources.Add(source);
            }
            for (int v = 0; v < input.VerticesCount; v++)
            {
                var values = new Vector4[sources.Count];
                for (int i = 0; i < sources.Count; i++) values[i] = sources[i] == null ? new Vector4(0, 0, 0, 0) : input.Read(v, sources[i]);
                copy.AddVertex(values);
            }
            copy.indices.AddRange(input.indices);
            return copy;
        }

        /// <summary>The mesh's positions and, when it has them, its first normals and UVs, in double or single precision.</summary>
        public static new TriMesh FromMesh(Mesh mesh, bool use_float)
        {
            if (mesh == null) throw new ArgumentNullException(nameof(mesh));
            var declaration = new VertexDeclaration();
            declaration.AddField(use_float ? VertexFieldDataType.FVector4 : VertexFieldDataType.Vector4, VertexFieldSemantic.Position, 0, null);
            if (mesh.GetElement(VertexElementType.Normal) != null)
                declaration.AddField(use_float ? VertexFieldDataType.FVector3 : VertexFieldDataType.Vector3, VertexFieldSemantic.Normal, 0, null);
            if (mesh.GetElement(VertexElementType.Uv) != null)
                declaration.AddField(use_float ? VertexFieldDataType.FVector2 : VertexFieldDataType.Vector2, VertexFieldSemantic.UV, 0, null);
            return FromMesh(declaration, mesh);
        }

        /// <summary>
        /// The mesh triangulated, one vertex per triangle corner filled field by field from the
        /// mesh (positions from the control points, the other semantics from the first element of
        /// their kind, zero when missing); equal vertices are kept once.
        /// </summary>
        public static new TriMesh FromMesh(VertexDeclaration declaration, Mesh mesh)
        {
            if (declaration == null) throw new ArgumentNullException(nameof(declaration));
            if (mesh == null) throw new ArgumentNullException(nameof(mesh));
            var result = new TriMesh(mesh.Name, declaration);
            int stride = result.Stride;
            var elements = new List<VertexElementVector4>();
            foreach (VertexField field in declaration) elements.Add(ElementFor(mesh, field));
            var seen = new Dictionary<string, int>();
            var one = new byte[stride];
            int corners = 0, first = 0;
            for (int p = 0; p < mesh.Polygons.Count; p++)
            {
                int[] polygon = mesh.Polygons[p];
                foreach (int[] triangle in Triangulation.Corners(mesh.ControlPoints, polygon))
                {
                    foreach (int corner in triangle)
                    {
                        int point = polygon[corner];
                        int i = 0;
                        foreach (VertexField field in declaration)
                        {
                            Vector4 value = field.Semantic == VertexFieldSemantic.Position
                                ? mesh.ControlPoints[point]
                                : ValueOf(elements[i], point, first + corner, p);
                            VertexBytes.Write(one, field.Offset, field.DataType, value);
                            i++;
                        }
                        string key = Convert.ToBase64String(one);
                        if (!seen.TryGetValue(key, out int index))
                        {
                            result.Reserve(result.used + stride);
                            Array.Copy(one, 0, result.vertices, result.used, stride);
                            index = result.used / stride;
                            result.used += stride;
                            seen[key] = index;
                        }
                        result.indices.Add(index);
                        corners++;
                    }
                }
                first += polygon.Length;
            }
            result.unmerged = corners;
            return result;
        }

        private static VertexElementVector4 ElementFor(Mesh mesh, VertexField field)
        {
            VertexElementType? type = field.Semantic switch
            {
                VertexFieldSemantic.Normal => VertexElementType.Normal,
                VertexFieldSemantic.Binormal => VertexElementType.Binormal,
                VertexFieldSemantic.Tangent => VertexElementType.Tangent,
                VertexFieldSemantic.UV => VertexElementType.Uv,
                VertexFieldSemantic.VertexColor => VertexElementType.VertexColor,
                VertexFieldSemantic.Specular => VertexElementType.Specular,
                _ => null,
            };
            if (type == null) return null;
            int skip = field.Index;
            foreach (VertexElement element in mesh.VertexElements)
            {
                if (element.VertexElementType == type && element is VertexElementVector4 v && skip-- == 0) return v;
            }
            return null;
        }

        /// <summary>The element's value at a control point, polygon corner or polygon; zero when it has none.</summary>
        internal static Vector4 ValueOf(VertexElementVector4 element, int point, int corner, int polygon)
        {
            if (element == null) return new Vector4(0, 0, 0, 0);
            int item = element.MappingMode switch
            {
                MappingMode.ControlPoint => point,
                MappingMode.PolygonVertex => corner,
                MappingMode.Polygon => polygon,
                _ => 0,
            };
            int at = element.PayloadIndex(item);
            return at >= 0 && at < element.Data.Count ? element.Data[at] : new Vector4(0, 0, 0, 0);
        }

        // the position a vertex stands at: its first position field (lowest index), null without one
        private VertexField PositionField()
        {
            VertexField position = null;
            if (VertexDeclaration == null) return null;
            foreach (VertexField field in VertexDeclaration)
            {
                if (field.Semantic == VertexFieldSemantic.Position && (position == null || field.Index < position.Index)) position = field;
            }
            return position;
        }

        private Vector3 PositionOf(int vertex, VertexField position) =>
            new Vector3(VertexBytes.Read(vertices, vertex * VertexDeclaration.Size + position.Offset, position.DataType));

        /// <summary>
        /// The mesh the triangles make, which is what renders and saves of a triangle mesh: a
        /// control point per vertex at its position, a polygon per triangle. Triangles without
        /// a position field to place them are refused.
        /// </summary>
        internal Mesh ToMesh()
        {
            var mesh = new Mesh(Name);
            VertexField position = PositionField();
            if (position == null)
            {
                if (indices.Count > 0)
                    throw new InvalidOperationException("the triangle mesh '" + Name + "' has triangles but no position field to place them");
                return mesh;
            }
            int count = VerticesCount;
            var points = new List<Vector4>(count);
            for (int v = 0; v < count; v++) points.Add(new Vector4(PositionOf(v, position), 1.0));
            mesh.CopyControlPoints(points);
            for (int i = 0; i + 2 < indices.Count; i += 3) mesh.Polygons.Add(new[] { indices[i], indices[i + 1], indices[i + 2] });
            return mesh;
        }

        /// <summary>The box around the vertices' positions, in the mesh's own coordinates.</summary>
        public override BoundingBox GetBoundingBox()
        {
            var box = BoundingBox.Null;
            VertexField position = PositionField();
            if (position == null) return box;
            int count = VerticesCount;
            for (int v = 0; v < count; v++) box.Merge(PositionOf(v, position));
            return box;
        }

        public IEnumerator<Vertex> GetEnumerator()
        {
            int count = VerticesCount;
            for (int i = 0; i < count; i++) yield return VertexAt(i);
        }

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }

    /// <summary>Values of vertex fields as little-endian bytes: one Vector4 in, as many components as the type has.</summary>
    internal static class VertexBytes
    {
        private static double Component(Vector4 v, int i) => i switch { 0 => v.X, 1 => v.Y, 2 => v.Z, _ => v.W };

        internal static void Write(byte[] buffer, int at, VertexFieldDataType type, Vector4 value)
        {
            int components = (int)type & 0xF, kind = (int)type >> 4;
            int size = VertexField.SizeOf(type) / components;
            for (int i = 0; i < components; i++)
            {
                var span = new Span<byte>(buffer, at + i * size, size);
                double c = Component(value, i);
                switch (kind)
                {
                    case 1: BitConverter.TryWriteBytes(span, (float)c); break;
                    case 2: BitConverter.TryWriteBytes(span, c); break;
                    case 3: span[0] = unchecked((byte)(long)c); break;
                    case 4: BitConverter.TryWriteBytes(span, unchecked((short)(long)c)); break;
                    case 5: BitConverter.TryWriteBytes(span, unchecked((int)(long)c)); break;
                    default: BitConverter.TryWriteBytes(span, (long)c); break;
                }
            }
        }

        internal static Vector4 Read(byte[] buffer, int at, VertexFieldDataType type)
        {
            int components = (int)type & 0xF, kind = (int)type >> 4;
            int size = VertexField.SizeOf(type) / components;
            var c = new double[4];
            for (int i = 0; i < components; i++)
            {
                var span = new ReadOnlySpan<byte>(buffer, at + i * size, size);
                c[i] = kind switch
                {
                    1 => BitConverter.ToSingle(span),
                    2 => BitConverter.ToDouble(span),
                    3 => span[0],
                    4 => BitConverter.ToInt16(span),
                    5 => BitConverter.ToInt32(span),
                    _ => BitConverter.ToInt64(span),
                };
            }
            return new Vector4(c[0], c[1], c[2], c[3]);
        }
    }

    /// <summary>Appends polygons to its mesh one vertex index at a time.</summary>
    public class PolygonBuilder : PolygonBuilderMembers
    {
        private List<int> current;

        public PolygonBuilder(Mesh mesh)
        {
            Mesh = mesh ?? throw new ArgumentNullException(nameof(mesh));
        }

        internal Mesh Mesh { get; }

        public override void Begin()
        {
            if (current != null) throw new InvalidOperationException("a polygon is already begun");
            current = new List<int>();
        }

        public override void AddVertex(int index)
        {
            if (current == null) throw new InvalidOperationException("no polygon is begun");
            current.Add(index);
        }

        /// <summary>Adds the polygon begun to the mesh; one of fewer than three vertices is dropped with an error.</summary>
        public override void End()
        {
            if (current == null) throw new InvalidOperationException("no polygon is begun");
            List<int> polygon = current;
            current = null;
            if (polygon.Count < 3) throw new InvalidOperationException("a polygon needs at least 3 vertices, not " + polygon.Count);
            Mesh.CreatePolygon(polygon.ToArray());
        }
    }
    /// <summary>The static operations on meshes, nodes and scenes.</summary>
    public class PolygonModifier : PolygonModifierMembers
    {
        // the library makes none; the test probe does
        public PolygonModifier()
        {
        }

        /// <summary>Replaces every mesh of the scene by its triangulation.</summary>
        public static new void Triangulate(Scene scene)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            foreach (Node node in Nodes(scene.RootNode))
            {
                for (int i = 0; i < node.Entities.Count; i++)
                {
                    if (node.Entities[i] is Mesh mesh) node.Entities[i] = mesh.Triangulate();
                }
            }
        }

        public static new Mesh Triangulate(Mesh mesh) =>
            (mesh ?? throw new ArgumentNullException(nameof(mesh))).Triangulate();

        /// <summary>The triangles of every polygon, as control-point indices; with the normals, one face normal per triangle.</summary>
        public static new int[][] Triangulate(IList<Vector4> control_points, IList<int[]> polygons, bool generate_normals, out Vector3[] nor_out)
        {
            int[][] triangles = Triangulate(control_points, polygons);
            nor_out = null;
            if (generate_normals)
            {
                nor_out = new Vector3[triangles.Length];
                for (int t = 0; t < triangles.Length; t++)
                    nor_out[t] = Triangulation.AreaNormal(control_points, triangles[t]).Normalize();
            }
            return triangles;
        }

        public static new int[][] Triangulate(IList<Vector4> control_points, IList<int[]> polygons)
        {
            if (control_points == null) throw new ArgumentNullException(nameof(control_points));
            if (polygons == null) throw new ArgumentNullException(nameof(polygons));
            var triangles = new List<int[]>();
            foreach (int[] polygon in polygons) triangles.AddRange(TrianglesOf(control_points, polygon));
            return triangles.ToArray();
        }

        public static new int[][] Triangulate(IList<Vector4> control_points, int[] polygon)
        {
            if (control_points == null) throw new ArgumentNullException(nameof(control_points));
            return TrianglesOf(control_points, polygon).ToArray();
        }

        /// <summary>The points taken as one polygon in their order.</summary>
        public static new int[][] Triangulate(IList<Vector4> control_points)
        {
            if (control_points == null) throw new ArgumentNullException(nameof(control_points));
            var polygon = new int[control_points.Count];
            for (int i = 0; i < polygon.Length; i++) polygon[i] = i;
            return TrianglesOf(control_points, polygon).ToArray();
        }

        private static List<int[]> TrianglesOf(IList<Vector4> points, int[] polygon)
        {
            if (polygon == null) throw new ArgumentNullException(nameof(polygon));
            var triangles = Triangulation.Corners(points, polygon);
            foreach (int[] t in triangles)
            {
                for (int c = 0; c < 3; c++) t[c] = polygon[t[c]];
            }
            return triangles;
        }

        public static new Mesh MergeMesh(Scene scene) =>
            MergeMesh((scene ?? throw new ArgumentNullException(nameof(scene))).RootNode);

        public static new Mesh MergeMesh(Node node) =>
            MergeMesh(new[] { node ?? throw new ArgumentNullException(nameof(node)) });

        /// <summary>
        /// One mesh of every mesh (or mesh-convertible entity) under the nodes and their
        /// descendants, each placed by its node's global matrix with the geometric transform.
        /// </summary>
        public static new Mesh MergeMesh(IList<Node> nodes)
        {
            if (nodes == null) throw new ArgumentNullException(nameof(nodes));
            var parts = new List<Mesh>();
            var globals = new GlobalMatrices();
            foreach (Node top in nodes)
            {
                if (top == null) throw new ArgumentNullException(nameof(nodes), "a node is null");
                foreach (Node node in Nodes(top))
                {
                    Matrix4 m = globals.WithGeometric(node);
                    foreach (Entity entity in node.Entities)
                    {
                        Mesh mesh = entity as Mesh ?? (entity as IMeshConvertible)?.ToMesh();
                        if (mesh != null) parts.Add(Merging.Placed(mesh, m));
                    }
                }
            }
            return Merging.Merge(parts);
        }

        /// <summary>The node and its descendants, depth first, parents before children.</summary>
        internal static List<Node> Nodes(Node top)
        {
            var found = new List<Node>();
            var stack = new Stack<Node>();
            stack.Push(top);
            while (stack.Count > 0)
            {
                Node node = stack.Pop();
                found.Add(node);
                for (int i = node.ChildCount - 1; i >= 0; i--) stack.Push(node.ChildAt(i));
            }
            return found;
        }

        private static IEnumerable<Geometry> Geometries(Node top)
        {
            var seen = new HashSet<Geometry>();
            foreach (Node node in Nodes(top))
            {
                foreach (Entity entity in node.Entities)
                {
                    if (entity is Geometry g && seen.Add(g)) yield return g;
                }
            }
        }

        public static new Scene Scale(Scene scene, Vector3 scale)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            Scale(scene.RootNode, scale);
            return scene;
        }

        /// <summary>Scales the control points of every geometry under the node (each once) and the translations of its descendants.</summary>
        public static new void Scale(Node node, Vector3 scale)
        {
            if (node == null) throw new ArgumentNullException(nameof(node));
            foreach (Geometry g in Geometries(node)) Merging.Apply(g, Matrix4.Scale(scale));
            foreach (Node below in Nodes(node))
            {
                if (ReferenceEquals(below, node)) continue;
                Vector3 t = below.Transform.Translation;
                below.Transform.Translation = new Vector3(t.X * scale.X, t.Y * scale.Y, t.Z * scale.Z);
            }
        }

        /// <summary>Carries the control points (and normals) of the node's own geometries through the matrix.</summary>
        public static new void ApplyTransform(Node node, Matrix4 transform)
        {
            if (node == null) throw new ArgumentNullException(nameof(node));
            foreach (Entity entity in node.Entities)
            {
                if (entity is Geometry g) Merging.Apply(g, transform);
            }
        }

        /// <summary>
        /// One unit normal per control point: the sum of the normals of the polygons around it,
        /// each weighted by its area (Newell). Not added to the mesh.
        /// </summary>
        public static new VertexElementNormal GenerateNormal(Mesh mesh)
        {
            if (mesh == null) throw new ArgumentNullException(nameof(mesh));
            var sums = new Vector3[mesh.ControlPoints.Count];
            foreach (int[] polygon in mesh.Polygons)
            {
                Vector3 n = Triangulation.AreaNormal(mesh.ControlPoints, polygon);
                foreach (int index in polygon) sums[index] = sums[index] + n;
            }
            var normals = new VertexElementNormal { MappingMode = MappingMode.ControlPoint, ReferenceMode = ReferenceMode.Direct };
            foreach (Vector3 sum in sums)
            {
                double length = sum.Length;
                Vector3 unit = length > 0 ? sum * (1.0 / length) : sum;
                normals.Data.Add(new Vector4(unit, 0.0));
            }
            return normals;
        }

        public static new VertexElementUV GenerateUV(Mesh mesh) => GenerateUV(mesh, null);

        /// <summary>
        /// Box projection, one coordinate per polygon corner: each corner takes the two axes its
        /// normal (the given ones, else its polygon's) is least along, scaled to the mesh's box
        /// so that the coordinates lie in [0, 1]. Not added to the mesh.
        /// </summary>
        public static new VertexElementUV GenerateUV(Mesh mesh, VertexElementNormal normals)
        {
            if (mesh == null) throw new ArgumentNullException(nameof(mesh));
            BoundingBox box = mesh.GetBoundingBox();
            Vector3 lo = box.Minimum, size = box.Size;
            double Fit(double value, double low, double extent) => extent > 0 ? (value - low) / extent : 0.0;
            var uv = new VertexElementUV(TextureMapping.Diffuse) { MappingMode = MappingMode.PolygonVertex, ReferenceMode = ReferenceMode.Direct };
            int first = 0;
            for (int p = 0; p < mesh.Polygons.Count; p++)
            {
                int[] polygon = mesh.Polygons[p];
                Vector3 face = Triangulation.AreaNormal(mesh.ControlPoints, polygon);
                for (int c = 0; c < polygon.Length; c++)
                {
                    Vector3 n = face;
                    if (normals != null)
                    {
                        Vector4 given = TriMesh.ValueOf(normals, polygon[c], first + c, p);
                        n = new Vector3(given.X, given.Y, given.Z);
                    }
                    Vector3 q = Triangulation.Point(mesh.ControlPoints, polygon[c]);
                    double ax = Math.Abs(n.X), ay = Math.Abs(n.Y), az = Math.Abs(n.Z);
                    Vector2 coordinate = ax >= ay && ax >= az ? new Vector2(Fit(q.Y, lo.Y, size.Y), Fit(q.Z, lo.Z, size.Z))
                                         : ay >= az ? new Vector2(Fit(q.X, lo.X, size.X), Fit(q.Z, lo.Z, size.Z))
                                         : new Vector2(Fit(q.X, lo.X, size.X), Fit(q.Y, lo.Y, size.Y));
                    uv.Data.Add(new Vector4(coordinate.X, coordinate.Y, 0.0, 1.0));
                }
                first += polygon.Length;
            }
            return uv;
        }

        public static new void BuildTangentBinormal(Scene scene)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            foreach (Geometry g in Geometries(scene.RootNode))
            {
                if (g is Mesh mesh) BuildTangentBinormal(mesh);
            }
        }

        /// <summary>
        /// Adds a tangent and a binormal per polygon corner (replacing earlier ones), from the
        /// mesh's normals and UVs, each generated and added first when missing: the tangent
        /// follows u and the binormal v across the corner's polygon, made orthogonal to the normal.
        /// </summary>
        public static new void BuildTangentBinormal(Mesh mesh)
        {
            if (mesh == null) throw new ArgumentNullException(nameof(mesh));
            var normals = mesh.GetElement(VertexElementType.Normal) as VertexElementNormal;
            if (normals == null) mesh.AddElement(normals = GenerateNormal(mesh));
            var uvs = mesh.GetElement(VertexElementType.Uv) as VertexElementUV;
            if (uvs == null) mesh.AddElement(uvs = GenerateUV(mesh, normals));
            for (int i = mesh.VertexElements.Count - 1; i >= 0; i--)
            {
                if (mesh.VertexElements[i] is VertexElementTangent || mesh.VertexElements[i] is VertexElementBinormal)
                    mesh.VertexElements.RemoveAt(i);
            }
            var tangents = new VertexElementTangent { MappingMode = MappingMode.PolygonVertex, ReferenceMode = ReferenceMode.Direct };
            var binormals = new VertexElementBinormal { MappingMode = MappingMode.PolygonVertex, ReferenceMode = ReferenceMode.Direct };
            int first = 0;
            for (int p = 0; p < mesh.Polygons.Count; p++)
            {
                int[] polygon = mesh.Polygons[p];
                Vector3 t = new Vector3(0, 0, 0), b = new Vector3(0, 0, 0);
                foreach (int[] tri in Triangulation.Corners(mesh.ControlPoints, polygon))
                {
                    Vector3 p0 = Triangulation.Point(mesh.ControlPoints, polygon[tri[0]]);
                    Vector3 e1 = Triangulation.Point(mesh.ControlPoints, polygon[tri[1]]) - p0;
                    Vector3 e2 = Triangulation.Point(mesh.ControlPoints, polygon[tri[2]]) - p0;
                    Vector4 w0 = TriMesh.ValueOf(uvs, polygon[tri[0]], first + tri[0], p);
                    Vector4 w1 = TriMesh.ValueOf(uvs, polygon[tri[1]], first + tri[1], p);
                    Vector4 w2 = TriMesh.ValueOf(uvs, polygon[tri[2]], first + tri[2], p);
                    double du1 = w1.X - w0.X, dv1 = w1.Y - w0.Y, du2 = w2.X - w0.X, dv2 = w2.Y - w0.Y;
                    double det = du1 * dv2 - du2 * dv1;
                    if (det == 0) continue;
                    double r = 1.0 / det;
                    t = t + (e1 * dv2 - e2 * dv1) * r;
                    b = b + (e2 * du1 - e1 * du2) * r;
                }
                for (int c = 0; c < polygon.Length; c++)
                {
                    Vector4 given = TriMesh.ValueOf(normals, polygon[c], first + c, p);
                    Vector3 n = new Vector3(given.X, given.Y, given.Z);
                    Vector3 tc = t - n * n.Dot(t);
                    Vector3 bc = b - n * n.Dot(b) - tc * (tc.Length2 > 0 ? tc.Dot(b) / tc.Length2 : 0);
                    tangents.Data.Add(new Vector4(tc.Length > 0 ? tc.Normalize() : tc, 0.0));
                    binormals.Data.Add(new Vector4(bc.Length > 0 ? bc.Normalize() : bc, 0.0));
                }
                first += polygon.Length;
            }
            mesh.AddElement(tangents);
            mesh.AddElement(binormals);
        }

        /// <summary>
        /// One mesh per material of the polygons (the polygon-mapped material element's
        /// indices, ascending; all polygons in one part without one). CloneData keeps every
        /// control point in each part; CompactData keeps only those the part uses, renumbered.
        /// </summary>
        public static new Mesh[] SplitMesh(Mesh mesh, SplitMeshPolicy policy)
        {
            if (mesh == null) throw new ArgumentNullException(nameof(mesh));
            if (policy != SplitMeshPolicy.CloneData && policy != SplitMeshPolicy.CompactData)
                throw new ArgumentOutOfRangeException(nameof(policy), "unknown split policy " + (int)policy);
            var material = mesh.GetElement(VertexElementType.Material);
            var groups = new SortedDictionary<int, List<int>>();
            for (int p = 0; p < mesh.Polygons.Count; p++)
            {
                int key = material != null && material.MappingMode == MappingMode.Polygon && p < material.Indices.Count
                    ? material.Indices[p] : 0;
                if (!groups.TryGetValue(key, out List<int> list)) groups[key] = list = new List<int>();
                list.Add(p);
            }
            var starts = new int[mesh.Polygons.Count];
            for (int p = 1; p < starts.Length; p++) starts[p] = starts[p - 1] + mesh.Polygons[p - 1].Length;
            var parts = new List<Mesh>();
            foreach (List<int> owners in groups.Values)
            {
                var part = new Mesh(mesh.Name);
                var corners = new List<int>();
                List<int> points = null;
                var renumber = new Dictionary<int, int>();
                if (policy == SplitMeshPolicy.CompactData)
                {
                    points = new List<int>();
                    foreach (int p in owners)
                    {
                        foreach (int index in mesh.Polygons[p])
                        {
                            if (renumber.ContainsKey(index)) continue;
                            renumber[index] = points.Count;
                            points.Add(index);
                            part.ControlPoints.Add(mesh.ControlPoints[index]);
                        }
                    }
                }
                else
                {
                    foreach (Vector4 point in mesh.ControlPoints) part.ControlPoints.Add(point);
                }
                foreach (int p in owners)
                {
                    int[] polygon = mesh.Polygons[p];
                    var copy = new int[polygon.Length];
                    for (int c = 0; c < polygon.Length; c++)
                    {
                        copy[c] = points == null ? polygon[c] : renumber[polygon[c]];
                        corners.Add(starts[p] + c);
                    }
                    part.Polygons.Add(copy);
                }
                part.CarryElements(mesh, points, corners, owners);
                parts.Add(part);
            }
            return parts.ToArray();
        }

        /// <summary>
        /// Splits each mesh of the node: the parts go to new child nodes (named after the mesh,
        /// with the part's number) or to the node itself; the old mesh leaves the node on request.
        /// </summary>
        public static new void SplitMesh(Node node, SplitMeshPolicy policy, bool create_child_nodes, bool remove_old_mesh)
        {
            if (node == null) throw new ArgumentNullException(nameof(node));
            var meshes = new List<Mesh>();
            foreach (Entity entity in node.Entities)
            {
                if (entity is Mesh mesh) meshes.Add(mesh);
            }
            foreach (Mesh mesh in meshes)
            {
                Mesh[] parts = SplitMesh(mesh, policy);
                for (int i = 0; i < parts.Length; i++)
                {
                    if (create_child_nodes) node.CreateChildNode((mesh.Name ?? "mesh") + "_" + i, parts[i]);
                    else node.AddEntity(parts[i]);
                }
                if (remove_old_mesh) node.Entities.Remove(mesh);
            }
        }

        /// <summary>Splits the meshes of every node of the scene into parts kept on the same nodes.</summary>
        public static new void SplitMesh(Scene scene, SplitMeshPolicy policy, bool remove_old_mesh)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            foreach (Node node in Nodes(scene.RootNode)) SplitMesh(node, policy, false, remove_old_mesh);
        }
    }
}
