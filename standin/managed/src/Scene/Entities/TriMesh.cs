using System;
using System.Buffers.Binary;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// Triangles over a vertex buffer laid out by its declaration: each vertex is Size bytes,
    /// its fields little-endian at their offsets.
    /// </summary>
    [InDocument]
    public class TriMesh : TriMeshMembers, IEnumerable<Vertex>
    {
        public TriMesh(string name, VertexDeclaration declaration)
        {
            Name = name;
            VertexDeclaration = declaration;
        }

        // the scene document makes a mesh with this one, by the name of the member it gives
        internal TriMesh(VertexDeclaration vertexDeclaration)
            : this(null, vertexDeclaration)
        {
        }

        /// <summary>The finished vertices as the scene document carries them; set after the declaration has its fields.</summary>
        [InDocument(Late = true)]
        internal byte[] HeldVertices
        {
            get
            {
                var held = new byte[used];
                Array.Copy(vertices, held, used);
                return held;
            }
            set
            {
                int size = VertexDeclaration?.Size ?? 0;
                int length = value?.Length ?? 0;
                if (length > 0 && (size == 0 || length % size != 0))
                    throw new ArgumentException("the vertex data is not a whole number of vertices of the declaration");
                if (open >= 0) throw new InvalidOperationException("a vertex is begun");
                vertices = length > 0 ? (byte[])value.Clone() : new byte[0];
                used = length;
            }
        }

        [InDocument]
        internal int[] HeldIndices
        {
            get => indices.Span.ToArray();
            set
            {
                indices.Clear();
                if (value != null) indices.AddRange(value);
            }
        }

        [InDocument]
        internal int HeldUnmerged
        {
            get => unmerged;
            set => unmerged = value < -1 ? throw new ArgumentOutOfRangeException(nameof(value)) : value;
        }

        public override VertexDeclaration VertexDeclaration { get; }

        private readonly TriangleIndices indices = new TriangleIndices();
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

        public override void IndicesToArray(out ushort[] result)
        {
            ReadOnlySpan<int> held = indices.Span;
            var narrow = new ushort[held.Length];
            for (int i = 0; i < held.Length; i++) narrow[i] = checked((ushort)held[i]);
            result = narrow;
        }

        public override void IndicesToArray(out int[] result) => result = indices.Span.ToArray();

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

        /// <summary>
        /// The vertices' bytes: the array they are kept in where it holds them exactly, which
        /// nothing of the mesh writes again (a vertex begun first moves them to a larger one),
        /// so that the bytes Python is given are copied once; a copy of them otherwise.
        /// </summary>
        public override byte[] VerticesToArray()
        {
            if (vertices.Length == used) return vertices;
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
            ReadOnlySpan<int> held = indices.Span;
            var bytes = new byte[held.Length * 2];
            for (int i = 0; i < held.Length; i++) BitConverter.TryWriteBytes(new Span<byte>(bytes, 2 * i, 2), checked((ushort)held[i]));
            stream.Write(bytes, 0, bytes.Length);
        }

        public override void Write32bIndicesTo(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            // the indices as they lie in memory, as BitConverter writes each of them: in the
            // machine's order of bytes; a stream given its blocks in turn, never a copy of them all
            ReadOnlySpan<byte> bytes = MemoryMarshal.AsBytes(indices.Span);
            for (int at = 0; at < bytes.Length; at += Blocks.Size)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Check();
                stream.Write(bytes.Slice(at, Math.Min(Blocks.Size, bytes.Length - at)));
            }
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
            var map = new int[count];
            using (var kept = new VertexSet(stride, count, VertexDeclaration))
            {
                for (int v = 0; v < count; v++) map[v] = kept.IndexOf(vertices.AsSpan(v * stride, stride));
                unmerged = count;
                vertices = kept.Vertices;
                used = kept.Count * stride;
            }
            Span<int> into = indices.Fresh(given.Length);
            for (int i = 0; i < given.Length; i++) into[i] = map[given[i]];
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
            copy.indices.AddRange(input.indices.Span);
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
            var fields = new List<VertexField>(declaration);
            IList<Vector4> points = mesh.ControlPoints;
            PolygonList polygons = mesh.OwnPolygons;
            List<int[]> list = polygons.List;
            int[] around = null;
            // where every field is the point's own (a position, an element by control point or
            // one for all, or none), a point's vertex is the same at each of its corners: it is
            // looked up once (VerticesByPoint)
            bool byPoint = true;
            for (int i = 0; i < fields.Count; i++)
            {
                byPoint &= fields[i].Semantic == VertexFieldSemantic.Position || elements[i] == null
                           || elements[i].MappingMode == MappingMode.ControlPoint || elements[i].MappingMode == MappingMode.AllSame;
            }
            if (byPoint)
            {
                VerticesByPoint(result, fields, elements, points, polygons, declaration);
                return result;
            }
            // three corners a polygon, as a mesh of triangles has: a larger polygon's grow the list
            result.indices.Reserve((int)Math.Min(3L * polygons.Count, Array.MaxLength));
            var triangles = new List<int>();
            int corners = 0, first = 0;
            var one = new byte[stride];
            // sized for a vertex a point, as many as the polygons' corners could use at most
            using (var seen = new VertexSet(stride, (int)Math.Min(Math.Min(points.Count, 3L * polygons.Count), 1 << 20), declaration))
            {
                for (int p = 0; p < polygons.Count; p++)
                {
                    // the corners where the mesh holds them: a polygon a reader gave in bulk has no array made
                    ReadOnlySpan<int> polygon = polygons.Corners(p);
                    triangles.Clear();
                    Triangulation.AppendCornerTriangles(points, polygon, list, p, ref around, triangles);
                    foreach (int corner in triangles)
                    {
                        int point = polygon[corner];
                        corners++;
                        for (int i = 0; i < fields.Count; i++)
                        {
                            VertexField field = fields[i];
                            Vector4 value = field.Semantic == VertexFieldSemantic.Position
                                ? points[point]
                                : ValueOf(elements[i], point, first + corner, p);
                            VertexBytes.Write(one, field.Offset, field.DataType, value);
                        }
                        result.indices.Add(seen.IndexOf(one));
                    }
                    first += polygon.Length;
                }
                result.vertices = seen.Vertices;
                result.used = seen.Count * stride;
            }
            result.unmerged = corners;
            return result;
        }

        /// <summary>
        /// FromMesh where every field is the point's own: the corners are taken first, each as
        /// its point, with the points in the order of their first corners; then each point's
        /// vertex is looked up once in that order (so numbered as a walk of the corners numbers
        /// them), its hash and slot asked a few points ahead, since a large set's slot is a miss
        /// of every cache; then each corner becomes its point's vertex. Triangles a reader gave
        /// in bulk whose points are met in their own order and are distinct vertices (as a
        /// reader that merges equal corners gives them) are their own indices: the mesh's corners
        /// are kept as they stand, no copy made, and no table of the points either.
        /// </summary>
        private static void VerticesByPoint(TriMesh result, List<VertexField> fields, List<VertexElementVector4> elements,
                                            IList<Vector4> points, PolygonList polygons, VertexDeclaration declaration)
        {
            List<int[]> list = polygons.List;
            TriangleIndices indices = result.indices;
            // a mesh's own points read in place: a call a corner would cost more than the corner
            List<Vector4> own = points as List<Vector4>;
            int count = points.Count;
            // the points in the order of their first corners, `taken` of them: while `order` is
            // null, the points 0 to taken - 1 in their own order; else order lists them, and
            // ofPoint holds a point's place in it + 1 (0 before its first corner), then its vertex
            int[] ofPoint = null, order = null;
            int taken = 0;
            var triangles = new List<int>();
            int[] around = null;
            ArraySegment<int> held = polygons.HeldSize == 3 ? polygons.UnmadeCorners : default;
            ReadOnlySpan<int> unmade = held.AsSpan();
            if (unmade.Length > 0)
            {
                // triangles a reader gave, none asked for since: their corners are the indices' points as they lie
                for (int c = 0; c < unmade.Length; c++)
                {
                    // a triangle is a unit of work, as a polygon's cut is
                    if (c % (3 * 1024) == 0) Zorvik.Tesmar.Interop.PendingSignals.Work(Math.Min(1024, (unmade.Length - c) / 3));
                    int point = unmade[c];
                    if ((uint)point >= (uint)count) Triangulation.Point(points, point);
                    if (order == null)
                    {
                        if (point < taken) continue;
                        if (point == taken)
                        {
                            taken++;
                            continue;
                        }
                        Placed(count, taken, out ofPoint, out order);
                    }
                    if (ofPoint[point] != 0) continue;
                    order[taken++] = point;
                    ofPoint[point] = taken;
                }
            }
            else
            {
                // three corners a polygon, as a mesh of triangles has: a larger polygon's grow the list
                indices.Reserve((int)Math.Min(3L * polygons.Count, Array.MaxLength));
            }
            for (int p = unmade.Length / 3; p < polygons.Count; p++)
            {
                // the corners where the mesh holds them: a polygon a reader gave in bulk has no array made
                ReadOnlySpan<int> polygon = polygons.Corners(p);
                if (polygon.Length == 3)
                {
                    // a triangle is its own cut (Triangulation's), its corners checked as the cut checks them
                    Zorvik.Tesmar.Interop.PendingSignals.Work();
                    for (int c = 0; c < 3; c++)
                    {
                        int point = polygon[c];
                        if ((uint)point >= (uint)count) Triangulation.Point(points, point);
                        Take(point);
                        indices.Add(point);
                    }
                    continue;
                }
                triangles.Clear();
                Triangulation.AppendCornerTriangles(points, polygon, list, p, ref around, triangles);
                foreach (int corner in triangles)
                {
                    int point = polygon[corner];
                    Take(point);
                    indices.Add(point);
                }
            }
            int stride = result.Stride;
            // a point's vertex where some point's is not its own number (null while each is)
            int[] map = ofPoint;
            // sized for the points taken, a vertex each at most: the vertices' array is theirs
            // exactly when they are distinct, and the table never grows; it is let go before
            // anything is made of the result
            using (var seen = new VertexSet(stride, taken, declaration))
            {
                // the vertices of the points Ahead of the one looked up, and their hashes, by their place's low bits
                const int Ahead = 8;
                var ring = new byte[Ahead * stride];
                VertexField alone = fields.Count == 1 && fields[0].Semantic == VertexFieldSemantic.Position && own != null ? fields[0] : null;
                var hashes = new int[Ahead];
                for (int k = 0; k < Math.Min(taken, Ahead); k++) Fill(k);
                for (int k = 0; k < taken; k++)
                {
                    if ((k & 1023) == 0) Zorvik.Tesmar.Interop.PendingSignals.Work();
                    int r = k & (Ahead - 1);
                    int point = order == null ? k : order[k];
                    int number = seen.IndexOf(ring.AsSpan(r * stride, stride), hashes[r]);
                    if (map == null && number != point)
                    {
                        // the first point whose vertex is an earlier point's: the points before it their own
                        map = new int[taken];
                        for (int before = 0; before < k; before++) map[before] = before;
                    }
                    if (map != null) map[point] = number;
                    if (k + Ahead < taken) Fill(k + Ahead);
                }
                result.vertices = seen.Vertices;
                result.used = seen.Count * stride;

                void Fill(int k)
                {
                    int point = order == null ? k : order[k], at = (k & (Ahead - 1)) * stride;
                    if (alone != null)
                    {
                        // a position alone, as the arrays a caller wants of a mesh most often are
                        VertexBytes.Write(ring, at + alone.Offset, alone.DataType, own[point]);
                        hashes[k & (Ahead - 1)] = seen.Ahead(ring.AsSpan(at, stride));
                        return;
                    }
                    for (int i = 0; i < fields.Count; i++)
                    {
                        VertexField field = fields[i];
                        Vector4 value = field.Semantic != VertexFieldSemantic.Position ? ValueOf(elements[i], point, 0, 0)
                            : own != null ? own[point] : points[point];
                        VertexBytes.Write(ring, at + field.Offset, field.DataType, value);
                    }
                    hashes[k & (Ahead - 1)] = seen.Ahead(ring.AsSpan(at, stride));
                }
            }
            if (unmade.Length > 0 && map == null)
            {
                indices.Share(held.Array, unmade.Length);
            }
            else if (unmade.Length > 0)
            {
                Span<int> into = indices.Fresh(unmade.Length);
                for (int c = 0; c < unmade.Length; c++) into[c] = map[unmade[c]];
            }
            else if (map != null)
            {
                Span<int> corners = indices.Span;
                for (int i = 0; i < corners.Length; i++) corners[i] = map[corners[i]];
            }
            result.unmerged = indices.Count;

            void Take(int point)
            {
                if (order == null)
                {
                    if (point < taken) return;
                    if (point == taken)
                    {
                        taken++;
                        return;
                    }
                    Placed(count, taken, out ofPoint, out order);
                }
                if (ofPoint[point] != 0) return;
                order[taken++] = point;
                ofPoint[point] = taken;
            }
        }

        // the places of the points 0 to taken - 1, taken in their own order, for corners that leave it
        private static void Placed(int count, int taken, out int[] ofPoint, out int[] order)
        {
            ofPoint = new int[count];
            order = new int[count];
            for (int k = 0; k < taken; k++)
            {
                order[k] = k;
                ofPoint[k] = k + 1;
            }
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
            ReadOnlySpan<int> held = indices.Span;
            for (int i = 0; i + 2 < held.Length; i += 3) mesh.Polygons.Add(new[] { held[i], held[i + 1], held[i + 2] });
            return mesh;
        }

        public IEnumerator<Vertex> GetEnumerator()
        {
            int count = VerticesCount;
            for (int i = 0; i < count; i++) yield return VertexAt(i);
        }

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }

    /// <summary>
    /// A triangle mesh's indices: an array of their own, or corners a mesh holds as a reader gave
    /// them (which nothing writes), kept as they stand until the first change makes them a copy.
    /// </summary>
    internal sealed class TriangleIndices
    {
        private int[] _items = Array.Empty<int>();
        private int _count;
        private bool _shared;

        public int Count => _count;

        /// <summary>The indices in place: only the mesh's own may be written through it.</summary>
        public Span<int> Span => _items.AsSpan(0, _count);

        /// <summary>The first `count` of the array, kept as they stand: nothing may write them.</summary>
        public void Share(int[] items, int count)
        {
            if ((uint)count > (uint)items.Length) throw new ArgumentOutOfRangeException(nameof(count));
            _items = items;
            _count = count;
            _shared = true;
        }

        /// <summary>`count` indices of their own, to be written through the span answered.</summary>
        public Span<int> Fresh(int count)
        {
            _items = count == 0 ? Array.Empty<int>() : GC.AllocateUninitializedArray<int>(count);
            _count = count;
            _shared = false;
            return _items;
        }

        public void Clear()
        {
            if (_shared) _items = Array.Empty<int>();
            _count = 0;
            _shared = false;
        }

        /// <summary>Room for `room` indices in an array of their own.</summary>
        public void Reserve(int room)
        {
            if (!_shared && _items.Length >= room) return;
            var larger = new int[Math.Max(room, _count)];
            Array.Copy(_items, larger, _count);
            _items = larger;
            _shared = false;
        }

        public void Add(int index)
        {
            if (_shared || _count == _items.Length) Grow(1);
            _items[_count++] = index;
        }

        public void AddRange(ReadOnlySpan<int> more)
        {
            if (_shared || more.Length > _items.Length - _count) Grow(more.Length);
            more.CopyTo(_items.AsSpan(_count));
            _count += more.Length;
        }

        // as a list grows: twice the room, or what is asked where that is more
        private void Grow(int more)
        {
            long need = (long)_count + more;
            if (need > Array.MaxLength) throw new OutOfMemoryException("a triangle mesh holds at most " + Array.MaxLength + " indices");
            Reserve((int)Math.Min(Array.MaxLength, Math.Max(need, Math.Max(4L, 2L * _items.Length))));
        }
    }

    /// <summary>
    /// Vertices kept once each, in the order they first come: an open-addressing table of their
    /// numbers over the bytes they are kept in, two vertices one when their bytes are equal, but
    /// for the sign of a zero in a float or double component: two zeros are equal numbers, so
    /// that positions that differ only there are one point (as the binary STL reader merges
    /// them), which keeps the bits of the first. A slot holds its vertex's hash beside its
    /// number, so that a lookup compares the bytes of a vertex of the same hash only: another's
    /// bytes lie anywhere in a large array. The slots lie outside the collector's heap and are
    /// given back when the set is disposed: a large table let go to the collector would stay in
    /// the process until its next collection, which making arrays of the result does not cause.
    /// A large one is pages of its own mapping, not the C library's: that allocator, given back a
    /// block it mapped (up to 32 MiB), maps no block of that size again, and a Python buffer that
    /// grows by steps (the BytesIO the indices are written to) then grows inside its heap, each
    /// step's copy left behind.
    /// </summary>
    internal sealed unsafe class VertexSet : IDisposable
    {
        private readonly int _stride;
        private ulong* _slots;    // a vertex's number + 1 (low half) and its hash (high half) where its hash leads, 0 where none
        private int _length;      // slots, a power of two
        // where the double and float components lie in a vertex (null where it has none), and
        // room for a vertex with its zeros made +0, to hash and compare it by
        private readonly int[] _doubles, _floats;
        private readonly byte[] _plain, _otherPlain;

        public VertexSet(int stride, int expected, VertexDeclaration declaration)
        {
            _stride = stride;
            var doubles = new List<int>();
            var floats = new List<int>();
            foreach (VertexField field in declaration)
            {
                int components = (int)field.DataType & 0xF, kind = (int)field.DataType >> 4;
                int size = field.Size / components;
                for (int c = 0; c < components; c++)
                {
                    if (field.Offset + (c + 1) * size > stride) break;
                    if (kind == 2) doubles.Add(field.Offset + c * size);
                    else if (kind == 1) floats.Add(field.Offset + c * size);
                }
            }
            if (doubles.Count + floats.Count > 0)
            {
                _doubles = doubles.ToArray();
                _floats = floats.ToArray();
                _plain = new byte[stride];
                _otherPlain = new byte[stride];
            }
            expected = Math.Max(expected, 1);
            Vertices = new byte[(long)expected * stride <= Array.MaxLength ? expected * stride : stride];
            _length = (int)System.Numerics.BitOperations.RoundUpToPowerOf2((uint)Math.Max(64, 2 * Math.Min(expected, 1 << 28)));
            _slots = Slots(_length);
        }

        // from where the C library maps a block of its own (by default)
        private const int Mapped = 128 * 1024;

        private static ulong* Slots(int length)
        {
            nuint bytes = (nuint)length * sizeof(ulong);
            if (bytes < Mapped || !OperatingSystem.IsLinux()) return (ulong*)NativeMemory.AllocZeroed(bytes);
            // readable and writable, private and anonymous: pages that read zero until written
            void* pages = Pages.mmap(null, bytes, 0x1 | 0x2, 0x02 | 0x20, -1, 0);
            if (pages == (void*)-1) throw new OutOfMemoryException("no room for a table of " + length + " vertices");
            // lookups land anywhere in it: huge pages where the system grants them (MADV_HUGEPAGE),
            // which spare a miss of the address cache a lookup, all of them made at once
            // (MADV_POPULATE_WRITE) rather than a fault a page; a system that refuses either
            // gives ordinary pages as they are first written
            Pages.madvise(pages, bytes, 14);
            Pages.madvise(pages, bytes, 23);
            return (ulong*)pages;
        }

        private static void Free(ulong* slots, int length)
        {
            nuint bytes = (nuint)length * sizeof(ulong);
            if (bytes < Mapped || !OperatingSystem.IsLinux()) NativeMemory.Free(slots);
            else Pages.munmap(slots, bytes);
        }

        private static class Pages
        {
            [DllImport("libc")] public static extern void* mmap(void* address, nuint length, int protection, int flags, int file, nint offset);
            [DllImport("libc")] public static extern int munmap(void* address, nuint length);
            [DllImport("libc")] public static extern int madvise(void* address, nuint length, int advice);
        }

        public void Dispose()
        {
            ulong* slots = _slots;
            _slots = null;
            if (slots != null) Free(slots, _length);
        }

        /// <summary>The vertices kept, Count of them, at the start of the array.</summary>
        public byte[] Vertices { get; private set; }

        public int Count { get; private set; }

        // whether the vertex holds a negative zero in a float or double component
        private bool HasNegativeZero(ReadOnlySpan<byte> vertex)
        {
            if (_doubles == null) return false;
            foreach (int at in _doubles)
            {
                if (BinaryPrimitives.ReadUInt64LittleEndian(vertex.Slice(at)) == 0x8000000000000000UL) return true;
            }
            foreach (int at in _floats)
            {
                if (BinaryPrimitives.ReadUInt32LittleEndian(vertex.Slice(at)) == 0x80000000U) return true;
            }
            return false;
        }

        // the vertex with each zero +0, in `into`
        private ReadOnlySpan<byte> Plain(ReadOnlySpan<byte> vertex, byte[] into)
        {
            vertex.CopyTo(into);
            foreach (int at in _doubles)
            {
                if (BinaryPrimitives.ReadUInt64LittleEndian(vertex.Slice(at)) == 0x8000000000000000UL) BinaryPrimitives.WriteUInt64LittleEndian(into.AsSpan(at), 0);
            }
            foreach (int at in _floats)
            {
                if (BinaryPrimitives.ReadUInt32LittleEndian(vertex.Slice(at)) == 0x80000000U) BinaryPrimitives.WriteUInt32LittleEndian(into.AsSpan(at), 0);
            }
            return into;
        }

        // two zeros of either sign alike
        private int Hash(ReadOnlySpan<byte> vertex) => Bits(HasNegativeZero(vertex) ? Plain(vertex, _plain) : vertex);

        // whether a vertex kept and one looked up are equal: their bytes, or their numbers where a zero's sign is all that differs
        private bool Same(ReadOnlySpan<byte> kept, ReadOnlySpan<byte> vertex) =>
            kept.SequenceEqual(vertex)
            || (_doubles != null && (HasNegativeZero(kept) || HasNegativeZero(vertex)) && Plain(kept, _plain).SequenceEqual(Plain(vertex, _otherPlain)));

        private static int Bits(ReadOnlySpan<byte> vertex)
        {
            ulong h = (ulong)vertex.Length;
            int at = 0;
            for (; at + 8 <= vertex.Length; at += 8) h = BitMix.Round(h, BinaryPrimitives.ReadUInt64LittleEndian(vertex.Slice(at)));
            for (; at < vertex.Length; at++) h = BitMix.Round(h, vertex[at]);
            return BitMix.Final(h);
        }

        /// <summary>The hash of a vertex to be looked up soon, its slot asked of the memory now.</summary>
        public int Ahead(ReadOnlySpan<byte> vertex)
        {
            int hash = Hash(vertex);
            ulong* slots = Live();
            if (System.Runtime.Intrinsics.X86.Sse.IsSupported) System.Runtime.Intrinsics.X86.Sse.Prefetch0(slots + (hash & (_length - 1)));
            return hash;
        }

        private ulong* Live() => _slots != null ? _slots : throw new ObjectDisposedException(nameof(VertexSet));

        /// <summary>The number of the vertex of these bytes, kept as the next when there is none.</summary>
        public int IndexOf(ReadOnlySpan<byte> vertex) => IndexOf(vertex, Hash(vertex));

        /// <summary>IndexOf of a vertex whose hash is known (Ahead).</summary>
        public int IndexOf(ReadOnlySpan<byte> vertex, int hash)
        {
            ulong* slots = Live();
            int mask = _length - 1;
            uint tag = (uint)hash;
            for (int slot = hash & mask; ; slot = (slot + 1) & mask)
            {
                ulong held = slots[slot];
                if (held == 0)
                {
                    if ((long)(Count + 1) * _stride > Vertices.Length)
                    {
                        long grown = Math.Max(2L * Vertices.Length, (long)(Count + 1) * _stride);
                        var larger = new byte[Math.Min(grown, Array.MaxLength / _stride * (long)_stride)];
                        Array.Copy(Vertices, larger, (long)Count * _stride);
                        Vertices = larger;
                    }
                    vertex.CopyTo(Vertices.AsSpan(Count * _stride, _stride));
                    slots[slot] = (uint)++Count | ((ulong)tag << 32);
                    // at most half the slots held, so that a lookup passes few of them
                    if (2L * Count > _length) Grow();
                    return Count - 1;
                }
                if ((uint)(held >> 32) != tag) continue;
                int number = (int)(uint)held - 1;
                if (Same(Vertices.AsSpan(number * _stride, _stride), vertex)) return number;
            }
        }

        private void Grow()
        {
            ulong* old = _slots;
            int oldLength = _length;
            if (oldLength >= 1 << 30) throw new OutOfMemoryException("more vertices than a table of them holds");
            ulong* slots = Slots(2 * oldLength);
            int mask = 2 * oldLength - 1;
            for (int i = 0; i < oldLength; i++)
            {
                ulong held = old[i];
                if (held == 0) continue;
                int slot = (int)(held >> 32) & mask;
                while (slots[slot] != 0) slot = (slot + 1) & mask;
                slots[slot] = held;
            }
            _slots = slots;
            _length = 2 * oldLength;
            Free(old, oldLength);
        }
    }

    /// <summary>
    /// The mixing of the hashes of bit patterns (vertices, an STL's corners): each lane is spread
    /// over the whole word and turned, so that the top bits of a number (its exponent, where
    /// small whole numbers differ) reach the low bits a table's slot is taken from.
    /// </summary>
    internal static class BitMix
    {
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static ulong Round(ulong h, ulong lane) => System.Numerics.BitOperations.RotateLeft(h + lane * 0xC2B2AE3D27D4EB4FUL, 31) * 0x9E3779B185EBCA87UL;

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static int Final(ulong h)
        {
            h ^= h >> 33;
            h *= 0xFF51AFD7ED558CCDUL;
            h ^= h >> 33;
            h *= 0xC4CEB9FE1A85EC53UL;
            return (int)(h ^ (h >> 33));
        }
    }

    /// <summary>Values of vertex fields as little-endian bytes: one Vector4 in, as many components as the type has.</summary>
    internal static class VertexBytes
    {
        private static double Component(Vector4 v, int i) => i switch { 0 => v.X, 1 => v.Y, 2 => v.Z, _ => v.W };

        internal static void Write(byte[] buffer, int at, VertexFieldDataType type, Vector4 value)
        {
            int components = (int)type & 0xF, kind = (int)type >> 4;
            if (kind == 2 && components <= 4)
            {
                // doubles, as positions are most often kept: the same bytes, written without a call a component
                Span<byte> doubles = buffer.AsSpan(at, 8 * components);
                MemoryMarshal.Write(doubles, in value.X);
                if (components > 1) MemoryMarshal.Write(doubles.Slice(8), in value.Y);
                if (components > 2) MemoryMarshal.Write(doubles.Slice(16), in value.Z);
                if (components > 3) MemoryMarshal.Write(doubles.Slice(24), in value.W);
                return;
            }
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
}
