using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Formats;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.Entities
{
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

        /// <summary>
        /// Replaces every mesh of the scene by its triangulation. Every triangulation is made
        /// before any mesh is replaced, so that a signal that ends the call leaves the scene.
        /// </summary>
        public static new void Triangulate(Scene scene)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            var made = new List<(Node Node, int At, Mesh Mesh)>();
            foreach (Node node in Nodes(scene.RootNode))
            {
                for (int i = 0; i < node.Entities.Count; i++)
                {
                    if (node.Entities[i] is Mesh mesh) made.Add((node, i, mesh.Triangulate()));
                }
            }
            PendingSignals.CheckLast();
            foreach ((Node node, int at, Mesh mesh) in made) node.Entities[at] = mesh;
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
                {
                    nor_out[t] = Triangulation.AreaNormal(control_points, triangles[t]).Normalize();
                    PendingSignals.Work(3);
                }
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
            var triangles = Triangulation.CornerTriangles(points, polygon);
            foreach (int[] t in triangles)
            {
                for (int c = 0; c < 3; c++) t[c] = polygon[t[c]];
                PendingSignals.Work(3);
            }
            return triangles;
        }

        public static new Mesh MergeMesh(Scene scene) =>
            MergeMesh((scene ?? throw new ArgumentNullException(nameof(scene))).RootNode);

        public static new Mesh MergeMesh(Node node) =>
            MergeMesh(new[] { node ?? throw new ArgumentNullException(nameof(node)) });

        /// <summary>
        /// One mesh of the geometry under the nodes and their descendants, each entity as a save
        /// writes it (SceneExchange.Written): a mesh as it is, a primitive, solid, surface,
        /// boolean or triangle mesh as the mesh it turns into, the points of a geometry without
        /// faces without polygons; each placed by its node's global matrix with the geometric
        /// transform. A mesh with a polygon no file can hold is refused, as a save refuses it.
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
                        Geometry geometry = SceneExchange.Written(entity, out Mesh mesh, out string fault);
                        if (fault != null) throw new InvalidOperationException("the node '" + node.Name + "' cannot be merged: " + fault);
                        if (geometry == null) continue;
                        // a tessellation made for the merge alone is placed as it is; a mesh the
                        // scene (or a Python to_mesh) holds is copied first
                        if (mesh == null) mesh = Merging.PointsOf(geometry);
                        else if (entity is IMeshConvertible) mesh = Merging.Copy(mesh);
                        Merging.Apply(mesh, m, true);
                        parts.Add(mesh);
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
                PendingSignals.Work();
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

        /// <summary>
        /// Scales the control points of every geometry under the node (each once) and the
        /// translations of its descendants. Every geometry's new points and every descendant's
        /// translation are made before any is stored (Merging.Moved), and the call's last check
        /// comes then, so that a signal that ends the call leaves them all, and one heard after
        /// it comes while the arrays are swapped in (Merging.Move.Commit).
        /// </summary>
        public static new void Scale(Node node, Vector3 scale)
        {
            if (node == null) throw new ArgumentNullException(nameof(node));
            var moves = new List<Merging.Move>();
            foreach (Geometry g in Geometries(node)) moves.Add(Merging.Moved(g, Matrix4.Scale(scale)));
            var translations = new List<(Node Node, Vector3 Translation)>();
            foreach (Node below in Nodes(node))
            {
                if (ReferenceEquals(below, node)) continue;
                Vector3 t = below.Transform.Translation;
                translations.Add((below, new Vector3(t.X * scale.X, t.Y * scale.Y, t.Z * scale.Z)));
                PendingSignals.Work();
            }
            Merging.Store(moves);
            foreach ((Node below, Vector3 translation) in translations) below.Transform.Translation = translation;
        }

        /// <summary>
        /// Carries the control points (and normals) of the node's own geometries through the
        /// matrix, every geometry's made before any is stored, as Scale does.
        /// </summary>
        public static new void ApplyTransform(Node node, Matrix4 transform)
        {
            if (node == null) throw new ArgumentNullException(nameof(node));
            var moves = new List<Merging.Move>();
            foreach (Entity entity in node.Entities)
            {
                if (entity is Geometry g) moves.Add(Merging.Moved(g, transform));
            }
            Merging.Store(moves);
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
                PendingSignals.Work(polygon.Length);
            }
            var normals = new VertexElementNormal { MappingMode = MappingMode.ControlPoint, ReferenceMode = ReferenceMode.Direct };
            // sized once: a list that grows copies itself whole, with no check while it does
            var data = new List<Vector4>(sums.Length);
            foreach (Vector3 sum in sums)
            {
                double length = sum.Length;
                Vector3 unit = length > 0 ? sum * (1.0 / length) : sum;
                data.Add(new Vector4(unit, 0.0));
                PendingSignals.Work();
            }
            normals.TakeData(data);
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
            // sized once, as GenerateNormal's
            long corners = 0;
            foreach (int[] polygon in mesh.Polygons) corners += polygon.Length;
            var data = new List<Vector4>((int)Math.Min(corners, int.MaxValue));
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
                    data.Add(new Vector4(coordinate.X, coordinate.Y, 0.0, 1.0));
                }
                PendingSignals.Work(polygon.Length);
                first += polygon.Length;
            }
            uv.TakeData(data);
            return uv;
        }

        public static new void BuildTangentBinormal(Scene scene)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            var built = new List<Action>();
            foreach (Geometry g in Geometries(scene.RootNode))
            {
                if (g is Mesh mesh) built.Add(TangentBinormal(mesh));
            }
            PendingSignals.CheckLast();
            foreach (Action add in built) add();
        }

        /// <summary>
        /// Adds a tangent and a binormal per polygon corner (replacing earlier ones), from the
        /// mesh's normals and UVs, each generated and added first when missing: the tangent
        /// follows u and the binormal v across the corner's polygon, made orthogonal to the normal.
        /// </summary>
        public static new void BuildTangentBinormal(Mesh mesh)
        {
            if (mesh == null) throw new ArgumentNullException(nameof(mesh));
            Action add = TangentBinormal(mesh);
            PendingSignals.CheckLast();
            add();
        }

        /// <summary>
        /// What BuildTangentBinormal adds to the mesh, made with the checks of a long loop; the
        /// mesh changes only when the action returned runs, which does no more than add and
        /// remove elements: a signal that ends the making leaves the mesh as it was.
        /// </summary>
        private static Action TangentBinormal(Mesh mesh)
        {
            var normals = mesh.GetElement(VertexElementType.Normal) as VertexElementNormal;
            VertexElementNormal newNormals = normals == null ? normals = GenerateNormal(mesh) : null;
            var uvs = mesh.GetElement(VertexElementType.Uv) as VertexElementUV;
            VertexElementUV newUVs = uvs == null ? uvs = GenerateUV(mesh, normals) : null;
            var tangents = new VertexElementTangent { MappingMode = MappingMode.PolygonVertex, ReferenceMode = ReferenceMode.Direct };
            var binormals = new VertexElementBinormal { MappingMode = MappingMode.PolygonVertex, ReferenceMode = ReferenceMode.Direct };
            int first = 0;
            for (int p = 0; p < mesh.Polygons.Count; p++)
            {
                int[] polygon = mesh.Polygons[p];
                Vector3 t = new Vector3(0, 0, 0), b = new Vector3(0, 0, 0);
                foreach (int[] tri in Triangulation.CornerTriangles(mesh.ControlPoints, polygon))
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
                PendingSignals.Work(polygon.Length);
            }
            return () =>
            {
                if (newNormals != null) mesh.AddElement(newNormals);
                if (newUVs != null) mesh.AddElement(newUVs);
                for (int i = mesh.VertexElements.Count - 1; i >= 0; i--)
                {
                    if (mesh.VertexElements[i] is VertexElementTangent || mesh.VertexElements[i] is VertexElementBinormal)
                        mesh.VertexElements.RemoveAt(i);
                }
                mesh.AddElement(tangents);
                mesh.AddElement(binormals);
            };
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
                PendingSignals.Work();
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
                        PendingSignals.Work(mesh.Polygons[p].Length);
                    }
                }
                else
                {
                    foreach (Vector4 point in mesh.ControlPoints)
                    {
                        part.ControlPoints.Add(point);
                        PendingSignals.Work();
                    }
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
                    PendingSignals.Work(polygon.Length);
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
            Action split = Split(node, policy, create_child_nodes, remove_old_mesh);
            PendingSignals.CheckLast();
            split();
        }

        /// <summary>
        /// Splits the meshes of every node of the scene into parts kept on the same nodes; every
        /// node's parts are made before any node changes.
        /// </summary>
        public static new void SplitMesh(Scene scene, SplitMeshPolicy policy, bool remove_old_mesh)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            var splits = new List<Action>();
            foreach (Node node in Nodes(scene.RootNode)) splits.Add(Split(node, policy, false, remove_old_mesh));
            PendingSignals.CheckLast();
            foreach (Action split in splits) split();
        }

        /// <summary>
        /// The parts of the node's meshes, made with the checks of a long loop; the node changes
        /// only when the action returned runs, so a signal that ends the making leaves it as it was.
        /// </summary>
        private static Action Split(Node node, SplitMeshPolicy policy, bool create_child_nodes, bool remove_old_mesh)
        {
            var meshes = new List<Mesh>();
            foreach (Entity entity in node.Entities)
            {
                if (entity is Mesh mesh) meshes.Add(mesh);
            }
            var made = new List<Mesh[]>();
            foreach (Mesh mesh in meshes) made.Add(SplitMesh(mesh, policy));
            return () =>
            {
                for (int m = 0; m < meshes.Count; m++)
                {
                    Mesh mesh = meshes[m];
                    Mesh[] parts = made[m];
                    for (int i = 0; i < parts.Length; i++)
                    {
                        if (create_child_nodes) node.CreateChildNode((mesh.Name ?? "mesh") + "_" + i, parts[i]);
                        else node.AddEntity(parts[i]);
                    }
                    if (remove_old_mesh) node.Entities.Remove(mesh);
                }
            };
        }
    }
}
