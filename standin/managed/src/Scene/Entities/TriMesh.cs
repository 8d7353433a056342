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
            get => indices.ToArray();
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
            // the indices as they lie in memory, as BitConverter writes each of them: in the
            // machine's order of bytes; a stream given its blocks in turn, never a copy of them all
            ReadOnlySpan<byte> bytes = MemoryMarshal.AsBytes(CollectionsMarshal.AsSpan(indices));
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
            var kept = new VertexSet(stride, count, VertexDeclaration);
            for (int v = 0; v < count; v++) map[v] = kept.IndexOf(vertices.AsSpan(v * stride, stride));
            unmerged = count;
            vertices = kept.Vertices;
            used = kept.Count * stride;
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
            var fields = new List<VertexField>(declaration);
            IList<Vector4> points = mesh.ControlPoints;
            PolygonList polygons = mesh.OwnPolygons;
            List<int[]> list = polygons.List;
            int[] around = null;
            // sized for a vertex a point, as many as the polygons' corners could use at most
            var seen = new VertexSet(stride, (int)Math.Min(Math.Min(points.Count, 3L * polygons.Count), 1 << 20), declaration);
            var one = new byte[stride];
            // where every field is the point's own (a position, an element by control point or
            // one for all, or none), a point's vertex is the same at each of its corners: it is
            // looked up once (VerticesByPoint)
            bool byPoint = true;
            for (int i = 0; i < fields.Count; i++)
            {
                byPoint &= fields[i].Semantic == VertexFieldSemantic.Position || elements[i] == null
                           || elements[i].MappingMode == MappingMode.ControlPoint || elements[i].MappingMode == MappingMode.AllSame;
            }
            // three corners a polygon, as a mesh of triangles has: a larger polygon's grow the list
            result.indices.Capacity = (int)Math.Min(3L * polygons.Count, Array.MaxLength);
            if (byPoint)
            {
                VerticesByPoint(result, fields, elements, points, polygons, seen);
                return result;
            }
            var triangles = new List<int>();
            int corners = 0, first = 0;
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
            result.unmerged = corners;
            return result;
        }

        /// <summary>
        /// FromMesh where every field is the point's own: the corners are taken first, each as
        /// its point, with the points in the order of their first corners; then each point's
        /// vertex is looked up once in that order (so numbered as a walk of the corners numbers
        /// them), its hash and slot asked a few points ahead, since a large set's slot is a miss
        /// of every cache; then each corner becomes its point's vertex.
        /// </summary>
        private static void VerticesByPoint(TriMesh result, List<VertexField> fields, List<VertexElementVector4> elements,
                                            IList<Vector4> points, PolygonList polygons, VertexSet seen)
        {
            List<int[]> list = polygons.List;
            List<int> indices = result.indices;
            // a mesh's own points read in place: a call a corner would cost more than the corner
            List<Vector4> own = points as List<Vector4>;
            uint count = (uint)points.Count;
            var ofPoint = new int[points.Count];   // a point's place in `order` + 1, 0 before its first corner; then its vertex
            var order = new int[points.Count];     // the points in the order of their first corners, `taken` of them
            int taken = 0;
            var triangles = new List<int>();
            int[] around = null;
            ReadOnlySpan<int> unmade = polygons.HeldSize == 3 ? polygons.Unmade : default;
            if (unmade.Length > 0)
            {
                // triangles a reader gave, none asked for since: their corners are the indices' points as they lie
                CollectionsMarshal.SetCount(indices, unmade.Length);
                unmade.CopyTo(CollectionsMarshal.AsSpan(indices));
                for (int c = 0; c < unmade.Length; c++)
                {
                    // a triangle is a unit of work, as a polygon's cut is
                    if (c % (3 * 1024) == 0) Zorvik.Tesmar.Interop.PendingSignals.Work(Math.Min(1024, (unmade.Length - c) / 3));
                    int point = unmade[c];
                    if ((uint)point >= count) Triangulation.Point(points, point);
                    if (ofPoint[point] != 0) continue;
                    order[taken++] = point;
                    ofPoint[point] = taken;
                }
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
                        if ((uint)point >= count) Triangulation.Point(points, point);
                        if (ofPoint[point] == 0)
                        {
                            order[taken++] = point;
                            ofPoint[point] = taken;
                        }
                        indices.Add(point);
                    }
                    continue;
                }
                triangles.Clear();
                Triangulation.AppendCornerTriangles(points, polygon, list, p, ref around, triangles);
                foreach (int corner in triangles)
                {
                    int point = polygon[corner];
                    if (ofPoint[point] == 0)
                    {
                        order[taken++] = point;
                        ofPoint[point] = taken;
                    }
                    indices.Add(point);
                }
            }
            int stride = result.Stride;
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
                ofPoint[order[k]] = seen.IndexOf(ring.AsSpan(r * stride, stride), hashes[r]);
                if (k + Ahead < taken) Fill(k + Ahead);
            }

            Span<int> corners = System.Runtime.InteropServices.CollectionsMarshal.AsSpan(indices);
            for (int i = 0; i < corners.Length; i++) corners[i] = ofPoint[corners[i]];
            result.vertices = seen.Vertices;
            result.used = seen.Count * stride;
            result.unmerged = corners.Length;

            void Fill(int k)
            {
                int point = order[k], at = (k & (Ahead - 1)) * stride;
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

        public IEnumerator<Vertex> GetEnumerator()
        {
            int count = VerticesCount;
            for (int i = 0; i < count; i++) yield return VertexAt(i);
        }

        IEnumerator IEnumerable.GetEnumerator() => GetEnumerator();
    }

    /// <summary>
    /// Vertices kept once each, in the order they first come: an open-addressing table of their
    /// numbers over the bytes they are kept in, two vertices one when their bytes are equal, but
    /// for the sign of a zero in a float or double component: two zeros are equal numbers, so
    /// that positions that differ only there are one point (as the binary STL reader merges
    /// them), which keeps the bits of the first. A slot holds its vertex's hash beside its
    /// number, so that a lookup compares the bytes of a vertex of the same hash only: another's
    /// bytes lie anywhere in a large array.
    /// </summary>
    internal sealed class VertexSet
    {
        private readonly int _stride;
        private ulong[] _slots;   // a vertex's number + 1 (low half) and its hash (high half) where its hash leads, 0 where none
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
            _slots = Slots((int)System.Numerics.BitOperations.RoundUpToPowerOf2((uint)Math.Max(64, 2 * Math.Min(expected, 1 << 28))));
        }

        // on the heap of pinned objects, where a slot's address stays (Ahead)
        private static ulong[] Slots(int length) => GC.AllocateArray<ulong>(length, pinned: true);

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
        public unsafe int Ahead(ReadOnlySpan<byte> vertex)
        {
            int hash = Hash(vertex);
            ulong* slots = (ulong*)Unsafe.AsPointer(ref MemoryMarshal.GetArrayDataReference(_slots));
            if (System.Runtime.Intrinsics.X86.Sse.IsSupported) System.Runtime.Intrinsics.X86.Sse.Prefetch0(slots + (hash & (_slots.Length - 1)));
            return hash;
        }

        /// <summary>The number of the vertex of these bytes, kept as the next when there is none.</summary>
        public int IndexOf(ReadOnlySpan<byte> vertex) => IndexOf(vertex, Hash(vertex));

        /// <summary>IndexOf of a vertex whose hash is known (Ahead).</summary>
        public int IndexOf(ReadOnlySpan<byte> vertex, int hash)
        {
            int mask = _slots.Length - 1;
            uint tag = (uint)hash;
            for (int slot = hash & mask; ; slot = (slot + 1) & mask)
            {
                ulong held = _slots[slot];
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
                    _slots[slot] = (uint)++Count | ((ulong)tag << 32);
                    // at most half the slots held, so that a lookup passes few of them
                    if (2 * Count > _slots.Length) Grow();
                    return Count - 1;
                }
                if ((uint)(held >> 32) != tag) continue;
                int number = (int)(uint)held - 1;
                if (Same(Vertices.AsSpan(number * _stride, _stride), vertex)) return number;
            }
        }

        private void Grow()
        {
            ulong[] old = _slots;
            _slots = Slots(2 * old.Length);
            int mask = _slots.Length - 1;
            foreach (ulong held in old)
            {
                if (held == 0) continue;
                int slot = (int)(held >> 32) & mask;
                while (_slots[slot] != 0) slot = (slot + 1) & mask;
                _slots[slot] = held;
            }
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
