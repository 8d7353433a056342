using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Runtime.CompilerServices;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

// The stand-in's writers and readers. A scene is written as the geometry of its nodes in
// world space (one part per node): the meshes their entities turn into, as the renderer
// draws them, and the points of geometry without faces; reading makes one child of the
// root node per part.
// A save checks everything that would refuse it first, then writes to its target as it goes,
// in 64 KiB blocks (BlockWriter), flushed before the call returns; a refused save writes
// nothing. Every read takes the whole input in blocks first. A Python stream is crossed once
// per block and never kept.
namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// The geometry of one node as a reader gives it (a save reads a node where it lies, through
    /// SavedPart): points in world space and polygons over them, with what the formats carry
    /// beside them. Texture coordinates and normals are kept per polygon corner,
    /// as OBJ writes them: UVCorners holds the index in UVs of each corner, the corners of the
    /// polygons one after another in their order, and likewise for normals; a corner of a
    /// polygon without them (a node may hold a textured mesh beside a bare one) holds -1, no
    /// item, and the lists are null when no polygon has any. A mesh made of the part takes its lists.
    /// </summary>
    internal sealed class ScenePart
    {
        public string Name;
        public List<Vector4> Points = new List<Vector4>();
        public readonly PolygonList Polygons = new PolygonList();
        public string Material;
        /// <summary>What a material library defines of the material; null where nothing does.</summary>
        public MtlMaterial Definition;
        /// <summary>The texture coordinates as a UV element holds them, (u, v, 0, 1).</summary>
        public List<Vector4> UVs;
        public List<int> UVCorners;
        /// <summary>The normals as a normal element holds them, (x, y, z, 0).</summary>
        public List<Vector4> Normals;
        public List<int> NormalCorners;
        /// <summary>The colour of each point, (r, g, b, a) of 0 to 1 as a colour element holds them; null when none has one.</summary>
        public List<Vector4> Colours;
        /// <summary>
        /// The points of each point cloud (a geometry without faces) as numbers in Points: they
        /// bound no surface, and OBJ names them in a point statement; null when there is none.
        /// </summary>
        public List<int[]> Clouds;
        /// <summary>The points of each line (OBJ's "l") as numbers in Points; null when there is none.</summary>
        public List<int[]> Lines;

        public bool HasGeometry => Points.Count > 0;

    }

    /// <summary>Opening and saving a scene in the formats the stand-in writes and reads.</summary>
    internal static class SceneExchange
    {
        public static FileFormat Writable(FileFormat format)
        {
            if (format == null) throw new ArgumentNullException(nameof(format));
            if (!format.Writes)
                throw new NotSupportedException("this library does not write the " + format + " format");
            return format;
        }

        public static FileFormat Readable(FileFormat format)
        {
            if (!format.Reads)
                throw new NotSupportedException("this library does not read the " + format + " format");
            return format;
        }

        /// <summary>
        /// What writes a scene in a format, given once every check that refuses the save has
        /// passed, so that a refused save writes nothing; the companion files it needs beside the
        /// main one are added to `companions`, each written the same way.
        /// </summary>
        public static Action<Stream> Write(Scene scene, FileFormat format, SaveOptions options, string target,
            Dictionary<string, Action<Stream>> companions)
        {
            Writable(format);
            if (format == FileFormat.SceneDocument) return scene.PrepareDocument();
            if (format == FileFormat.PDF) return PdfContainer.Prepare(scene, options as PdfSaveOptions);
            // an OBJ writes a face without texture coordinates or normals beside faces with them
            List<SavedPart> parts = Parts(scene, format == FileFormat.WavefrontOBJ);
            if (format == FileFormat.WavefrontOBJ)
                return ObjFiles.Write(parts, options as ObjSaveOptions ?? new ObjSaveOptions(), target, companions);
            if (format == FileFormat.PLY)
            {
                // checked before the parts are merged, while each has its node's name
                foreach (SavedPart part in parts) FiniteValues.CheckPly(part, part.Refusal);
                return PlyFiles.Write(SavedPart.Merge(parts), options as PlySaveOptions);
            }
            if (format == FileFormat.STLASCII || format == FileFormat.STLBinary)
                return StlFiles.Write(parts, options as StlSaveOptions, format == FileFormat.STLBinary);
            throw new NotSupportedException("this library does not write the " + format + " format");
        }

        /// <summary>
        /// Saves to a named file and its companions (an OBJ's material library) as one save,
        /// the companions first: none of the files changes unless all of them were written.
        /// Companions go beside the file the name leads to, where a reader of it looks.
        /// </summary>
        public static void Save(Scene scene, string fileName, FileFormat format, SaveOptions options)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            Warmup.BeforeSave();
            var companions = new Dictionary<string, Action<Stream>>();
            Action<Stream> write = Write(scene, format, options, fileName, companions);
            List<FileReplacement.NamedFile> files = Companions(fileName, companions);
            files.Add(new FileReplacement.NamedFile(fileName, write));
            FileReplacement.Write(files);
        }

        /// <summary>
        /// Saves into a stream. A stream has no folder: companions go beside the options' file
        /// name, when it has one, written as one save before the stream is.
        /// </summary>
        public static void Save(Scene scene, Stream stream, FileFormat format, SaveOptions options)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            Warmup.BeforeSave();
            var companions = new Dictionary<string, Action<Stream>>();
            Action<Stream> write = Write(scene, format, options, options?.FileName, companions);
            if (options?.FileName != null && companions.Count > 0) FileReplacement.Write(Companions(options.FileName, companions));
            write(stream);
        }

        private static List<FileReplacement.NamedFile> Companions(string fileName, Dictionary<string, Action<Stream>> companions)
        {
            var files = new List<FileReplacement.NamedFile>();
            foreach (KeyValuePair<string, Action<Stream>> companion in companions)
                files.Add(FileReplacement.NamedFile.Beside(fileName, companion.Key, companion.Value));
            return files;
        }

        /// <summary>
        /// Reads a file (`counted` false) or a stream (true) from where it stands into new nodes
        /// under the scene's new root; the scene is unchanged on failure. The scene document and
        /// the PDF around it are read through a bounded window where the input seeks, never held
        /// whole, and so are a binary PLY's body, an STL and an OBJ; any other input is read
        /// whole first (a stream no further than Blocks.Limit), and one that cannot seek is held
        /// in the blocks it came in (HeldBytes), from which an OBJ and an STL are read as
        /// from a file and any other format takes them as one array. An input read is left at
        /// its end, as a whole read leaves it. The format of one that seeks is told once, from its
        /// head, and every read of the head's bytes after must give them as detection read them
        /// (DetectedStream), so that an input rewritten since is refused as changed, not read as
        /// the other version.
        /// </summary>
        public static void Open(Scene scene, Stream input, bool counted, string fileName, LoadOptions options)
        {
            if (input.CanSeek)
            {
                long here = input.Position;
                byte[] head = FormatDetection.Head(input);
                input.Seek(here, SeekOrigin.Begin);
                if (head.Length == 0) throw FormatDetection.Empty();
                // detection's bytes are read again by every pass as it read them, or the input changed since
                var detected = new DetectedStream(input, here, head, head.Length < FormatDetection.HeadSize);
                // as detection tells them, whose first tests they are: a document's header, then a PDF's (no PLY begins as one)
                bool document = FormatDetection.IsDocument(head), pdf = !document && head.AsSpan().StartsWith("%PDF-"u8);
                if (document || pdf)
                {
                    detected.Changed = DocumentWindow.Change;
                    // each leaves the input at its end before the scene takes what was read
                    if (document) scene.ReadDocument(detected, here, -1, counted, true);
                    else PdfContainer.Open(scene, detected, here, counted);
                    return;
                }
                // a PLY is read straight into its geometry (a binary body through a window of the
                // input), a binary STL facets by facets through a window, an OBJ and STL text line by line through a window to where the input gives no more (the
                // end it tells only chooses the way), its companions looked for as the whole read
                // looks for them; the format as the head tells it, whose length a binary STL's head
                // is judged by, as the whole read tells it
                long length = detected.Seek(0, SeekOrigin.End) - here;
                detected.Seek(here, SeekOrigin.Begin);
                FileFormat format = FormatDetection.ByContent(head, () => head.Length < FormatDetection.HeadSize ? head.Length : length)
                                    ?? (fileName == null ? null : FormatDetection.ByName(fileName, head));
                detected.Changed = FormatDetection.Change(format);
                bool window = format == FileFormat.PLY || format == FileFormat.WavefrontOBJ || format == FileFormat.STLBinary
                              || format == FileFormat.STLASCII;
                if (window && length > 0 && length <= Blocks.Limit)
                {
                    Geometry geometry = null;
                    List<ScenePart> parts = null;
                    try
                    {
                        if (format == FileFormat.STLBinary)
                        {
                            // a named file's length is the bytes it has; a Python stream's is what it tells
                            parts = StlFiles.ReadBinary(detected, length, !counted, options as StlLoadOptions);
                            detected.Seek(here + length, SeekOrigin.Begin);
                        }
                        else if (format == FileFormat.STLASCII)
                        {
                            parts = StlFiles.Read(detected, here, counted, options as StlLoadOptions, out long end);
                            detected.Seek(end, SeekOrigin.Begin);
                        }
                        else if (format == FileFormat.PLY)
                        {
                            geometry = PlyFiles.Read(detected, length, options as PlyLoadOptions);
                            detected.Seek(here + length, SeekOrigin.Begin);
                        }
                        else
                        {
                            parts = ObjFiles.Read(detected, here, counted, options as ObjLoadOptions, fileName, input, out long end);
                            detected.Seek(end, SeekOrigin.Begin);
                        }
                    }
                    catch (ImportException)
                    {
                        // a refused input is left at its end, as a whole read leaves it
                        input.Seek(here + length, SeekOrigin.Begin);
                        throw;
                    }
                    if (parts != null)
                    {
                        Replace(scene, parts, options);
                        return;
                    }
                    var root = new Node("RootNode");
                    root.AddChildNode(NodeOf(geometry));
                    scene.Replace(root);
                    return;
                }
                // content of no format is read whole first, as its kind tells it (ByKind): a stream
                // that never ends is refused as one, not by what its first bytes are not
                Open(scene, counted ? Blocks.ReadAll(detected) : Blocks.ReadOpened(detected), fileName, options, input);
                return;
            }
            else
            {
                // a stream that cannot seek (a pipe) is held in the blocks it came in, and an OBJ,
                // a PLY and an STL read from them through their windows as a file is: the
                // bytes cost their size once, where one array of them costs twice while it is
                // gathered. Any other format takes them as one array
                byte[] data;
                using (var held = new HeldBytes(input))
                {
                    if (held.Length == 0) throw FormatDetection.Empty();
                    FileFormat format = FileFormat.Detect(held, fileName);
                    held.Position = 0;
                    if (format == null)
                    {
                        byte[] head = FormatDetection.Head(held);
                        format = FormatDetection.ByKind(head, head.Length);
                        held.Position = 0;
                    }
                    if (format == FileFormat.WavefrontOBJ)
                    {
                        Replace(scene, ObjFiles.Read(held, 0, false, options as ObjLoadOptions, fileName, input, out _), options);
                        return;
                    }
                    if (format == FileFormat.STLASCII)
                    {
                        Replace(scene, StlFiles.Read(held, 0, false, options as StlLoadOptions, out _), options);
                        return;
                    }
                    if (format == FileFormat.STLBinary && held.Length > 0)
                    {
                        Replace(scene, StlFiles.ReadBinary(held, held.Length, true, options as StlLoadOptions), options);
                        return;
                    }
                    if (format == FileFormat.PLY)
                    {
                        var root = new Node("RootNode");
                        root.AddChildNode(NodeOf(PlyFiles.Read(held, held.Length, options as PlyLoadOptions)));
                        scene.Replace(root);
                        return;
                    }
                    data = held.ToArray();
                }
                Open(scene, data, fileName, options, input);
                return;
            }
        }

        /// <summary>
        /// Reads a whole input into new nodes under the scene's new root; the scene is unchanged
        /// on failure. The companions of an OBJ are looked for beside the file the name leads to,
        /// or without a name beside the file on disk the source reads, where it says which
        /// (CompanionFolder.OfStream).
        /// </summary>
        public static void Open(Scene scene, byte[] data, string fileName, LoadOptions options, Stream source = null)
        {
            if (data.Length == 0) throw FormatDetection.Empty();
            FileFormat format;
            using (var head = new MemoryStream(data, false)) format = FileFormat.Detect(head, fileName);
            format ??= FormatDetection.ByKind(data, data.Length);
            if (format == FileFormat.SceneDocument)
            {
                scene.ReadDocument(data);
                return;
            }
            Readable(format);
            var root = new Node("RootNode");
            IEnumerable<ScenePart> parts;
            if (format == FileFormat.WavefrontOBJ) parts = ObjFiles.Read(data, options as ObjLoadOptions, fileName, source);
            else if (format == FileFormat.PLY)
            {
                // PLY is read straight into its mesh, which a large file needs the room of once only
                root.AddChildNode(NodeOf(PlyFiles.Read(data, options as PlyLoadOptions)));
                parts = Enumerable.Empty<ScenePart>();
            }
            else if (format == FileFormat.STLASCII) parts = StlFiles.Read(data, options as StlLoadOptions);
            else if (format == FileFormat.STLBinary) parts = StlFiles.ReadBinary(data, options as StlLoadOptions);
            else if (format == FileFormat.PDF)
            {
                PdfContainer.Open(scene, new MemoryStream(data, false), 0, false);
                return;
            }
            else throw new NotSupportedException("this library does not read the " + format + " format");
            Replace(scene, parts, options, root);
        }

        /// <summary>Makes the scene's new root of the parts read, after the nodes it holds (a PLY's).</summary>
        private static void Replace(Scene scene, IEnumerable<ScenePart> parts, LoadOptions options, Node root = null)
        {
            root ??= new Node("RootNode");
            // the nodes of one material in the file share it, as they shared it when it was saved
            var materials = new Dictionary<string, Zorvik.Orbyte.Shading.Material>(StringComparer.Ordinal);
            foreach (ScenePart part in parts) root.AddChildNode(NodeOf(part, options, materials));
            scene.Replace(root);
        }

        /// <summary>A node of the geometry's name, holding the geometry when it has any point.</summary>
        private static Node NodeOf(Geometry geometry)
        {
            var node = new Node(geometry.Name);
            if (geometry.ControlPoints.Count > 0) node.AddEntity(geometry);
            return node;
        }

        private static Node NodeOf(ScenePart part, LoadOptions options, Dictionary<string, Zorvik.Orbyte.Shading.Material> made)
        {
            var node = new Node(part.Name);
            AddGeometry(node, part);
            bool materials = !(options is ObjLoadOptions obj) || obj.EnableMaterials;
            if (part.Material != null && materials)
            {
                if (!made.TryGetValue(part.Material, out Zorvik.Orbyte.Shading.Material material))
                {
                    material = part.Definition?.ToMaterial(part.Material) ?? new Zorvik.Orbyte.Shading.LambertMaterial(part.Material);
                    made.Add(part.Material, material);
                }
                node.Material = material;
            }
            return node;
        }

        /// <summary>
        /// The entities of a part read from a file: a mesh of its polygons and of the points no
        /// point cloud or line holds alone, a point cloud of each of its clouds, and one line of
        /// all its lines, over the points they name.
        /// </summary>
        private static void AddGeometry(Node node, ScenePart part)
        {
            if (part.Clouds == null && part.Lines == null)
            {
                if (part.HasGeometry) node.AddEntity(MeshOf(part));
                return;
            }
            AddGeometryApart(node, part);
        }

        // a part with point clouds or lines: apart, as its queries make the method that holds
        // them load their assembly as it is first called, which every open would otherwise pay
        private static void AddGeometryApart(Node node, ScenePart part)
        {
            var alone = new bool[part.Points.Count];
            foreach (int[] only in (part.Clouds ?? Enumerable.Empty<int[]>()).Concat(part.Lines ?? Enumerable.Empty<int[]>()))
            {
                foreach (int i in only) alone[i] = true;
            }
            foreach (int[] polygon in part.Polygons)
            {
                foreach (int i in polygon) alone[i] = false;
            }
            if (alone.Contains(false))
            {
                // the mesh's points keep their order, and its polygons are renumbered onto them
                var meshPart = new ScenePart
                {
                    Name = part.Name, UVs = part.UVs, UVCorners = part.UVCorners, Normals = part.Normals,
                    NormalCorners = part.NormalCorners, Colours = part.Colours != null ? new List<Vector4>() : null,
                };
                var number = new int[alone.Length];
                for (int i = 0; i < alone.Length; i++)
                {
                    if (alone[i]) continue;
                    number[i] = meshPart.Points.Count;
                    meshPart.Points.Add(part.Points[i]);
                    meshPart.Colours?.Add(part.Colours[i]);
                }
                foreach (int[] polygon in part.Polygons) meshPart.Polygons.Add(polygon.Select(i => number[i]).ToArray());
                node.AddEntity(MeshOf(meshPart));
            }
            foreach (int[] cloud in part.Clouds ?? Enumerable.Empty<int[]>())
            {
                var points = new PointCloud(part.Name);
                foreach (int i in cloud) points.ControlPoints.Add(part.Points[i]);
                if (part.Colours != null) CornerAttributes.AddColours(points, cloud.Select(i => part.Colours[i]).ToList());
                node.AddEntity(points);
            }
            if (part.Lines != null) node.AddEntity(LineOf(part));
        }

        /// <summary>The part's lines as one line entity, holding the points they name in the part's order.</summary>
        private static Line LineOf(ScenePart part)
        {
            var line = new Line(part.Name);
            var number = new int[part.Points.Count];
            foreach (int[] segment in part.Lines)
            {
                foreach (int i in segment) number[i] = 1;
            }
            for (int i = 0; i < number.Length; i++)
            {
                if (number[i] == 0) continue;
                number[i] = line.Points.Count;
                Vector4 p = part.Points[i];
                line.Points.Add(new Vector3(p.X, p.Y, p.Z));
            }
            foreach (int[] segment in part.Lines) line.Segments.Add(segment.Select(i => number[i]).ToArray());
            return line;
        }

        public static Mesh MeshOf(ScenePart part)
        {
            var mesh = new Mesh(part.Name);
            // a part's lists and polygons are a reader's, made for it alone: the mesh takes them
            // as they are, so that a large file's mesh is never held twice
            mesh.TakeControlPoints(part.Points);
            mesh.TakePolygons(part.Polygons);
            CornerAttributes.ToElements(part, mesh);
            return mesh;
        }

        /// <summary>
        /// What is encoded of an entity, in its own space: the mesh it turns into, as the scene
        /// writers and the renderer take it, or the points of a geometry without faces, read where
        /// they lie as a save reads a node (SavedPart).
        /// </summary>
        public static SavedPart SavedOf(Entity entity)
        {
            Geometry geometry = Encoded(entity, out Mesh mesh, out int most);
            var part = new SavedPart { Name = entity.Name };
            part.Add(new SavedPiece(geometry, mesh, null, null, mostCorners: most));
            return part;
        }

        /// <summary>The geometry encoded of an entity, and the mesh it is when it has faces; refused when none can be.</summary>
        private static Geometry Encoded(Entity entity, out Mesh mesh, out int most)
        {
            most = 0;
            if (entity == null) throw new ArgumentNullException(nameof(entity));
            mesh = BooleanOperator.TryMeshOf(entity);
            Geometry geometry = mesh ?? entity as Geometry;
            if (geometry?.ControlPoints == null)
                throw new ArgumentException("only a geometry or an entity that turns into a mesh can be encoded, not a "
                                            + entity.GetType().Name, nameof(entity));
            if (mesh != null && FaultOf(mesh, out int at, out most) is string fault)
                throw new ExportException("the " + entity.GetType().Name + " '" + entity.Name + "' cannot be encoded: polygon "
                                          + at + " " + fault);
            return geometry;
        }

        /// <summary>What a refusal to encode an entity begins with.</summary>
        public static string Refusal(Entity entity) => "the " + entity.GetType().Name + " '" + entity.Name + "' cannot be encoded";

        /// <summary>
        /// Why no file can hold one of the mesh's polygons (fewer than three corners, or a corner
        /// on a control point the mesh does not have), and which; null when every one is sound.
        /// The mesh may be built in any order, so this is asked only when it is written. `most`
        /// is the most corners a polygon has, which a PLY header declares the type of: the
        /// polygons are walked once for both.
        /// </summary>
        private static string FaultOf(Mesh mesh, out int at, out int most)
        {
            most = 0;
            int count = mesh.ControlPoints.Count;
            PolygonList polygons = mesh.OwnPolygons;
            List<int[]> list = polygons.List;
            // a mesh's own list read in place: a call an item would cost more than the item's check
            ReadOnlySpan<int[]> arrays = list != null ? System.Runtime.InteropServices.CollectionsMarshal.AsSpan(list) : default;
            bool triangles = list != null || polygons.HeldSize == 3;
            for (at = 0; at < (list != null ? arrays.Length : polygons.Count); at++)
            {
                if (triangles)
                {
                    // a run of sound triangles, the polygons of most meshes, in a loop of their own
                    int to = Math.Min(list != null ? arrays.Length : polygons.Count, at + TriangleRun);
                    int next = list != null ? SoundTriangles(arrays, at, to, count) : SoundTriangles(polygons, at, to, count);
                    if (next > at)
                    {
                        Zorvik.Tesmar.Interop.PendingSignals.Work(next - at);
                        most = Math.Max(most, 3);
                        at = next - 1;
                        continue;
                    }
                }
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                ReadOnlySpan<int> polygon = list != null ? arrays[at] : polygons.Corners(at);
                if (polygon.Length < 3)
                {
                    int[] shown = list != null ? arrays[at] : polygons[at];
                    return Corners(shown) + " has " + (shown?.Length ?? 0) + " corners, and a face needs 3 at least";
                }
                most = Math.Max(most, polygon.Length);
                foreach (int index in polygon)
                {
                    if (index < 0 || index >= count)
                        return Corners(list != null ? arrays[at] : polygons[at]) + " names the control point " + index + ", and the mesh has "
                               + count;
                }
            }
            return null;
        }

        // the triangles FaultOf reads between two counts of its work
        private const int TriangleRun = 1 << 16;

        /// <summary>The first of the polygons [from, to) that is not a triangle of points under `count`; `to` when all are.</summary>
        private static int SoundTriangles(ReadOnlySpan<int[]> held, int from, int to, int count)
        {
            uint points = (uint)count;
            for (; from < to; from++)
            {
                int[] polygon = held[from];
                if (polygon == null || polygon.Length != 3
                    || (uint)polygon[0] >= points || (uint)polygon[1] >= points || (uint)polygon[2] >= points) break;
            }
            return from;
        }

        /// <summary>SoundTriangles of polygons held as corners, read where they lie while no array is made of any.</summary>
        private static int SoundTriangles(PolygonList polygons, int from, int to, int count)
        {
            uint points = (uint)count;
            ReadOnlySpan<int> unmade = polygons.Unmade;
            if (unmade.Length >= 3 * to)
            {
                ReadOnlySpan<int> run = unmade.Slice(3 * from, 3 * (to - from));
                int t = 0;
                for (; t < run.Length; t += 3)
                {
                    if ((uint)run[t] >= points || (uint)run[t + 1] >= points || (uint)run[t + 2] >= points) break;
                }
                return from + t / 3;
            }
            for (; from < to; from++)
            {
                ReadOnlySpan<int> polygon = polygons.Corners(from);
                if (polygon.Length != 3 || (uint)polygon[0] >= points || (uint)polygon[1] >= points || (uint)polygon[2] >= points) break;
            }
            return from;
        }

        internal static string Corners(int[] polygon)
        {
            const int shown = 8;
            if (polygon == null) return "()";
            string text = string.Join(" ", polygon.Take(shown).Select(i => i.ToString(CultureInfo.InvariantCulture)));
            return "(" + text + (polygon.Length > shown ? " ..." : "") + ")";
        }

        /// <summary>One part per node below the root (and the root, when it holds geometry), in tree order.</summary>
        public static List<SavedPart> Parts(Scene scene, bool bare = false)
        {
            var parts = new List<SavedPart>();
            var globals = new GlobalMatrices();
            Node root = scene.RootNode;
            root.Walk(node => Collect(node, parts, ReferenceEquals(node, root), globals, bare));
            return parts;
        }

        // The global matrices are made top-down and only for nodes whose geometry (and their
        // ancestors) needs them: a tree of named nodes costs no matrix at all. A node whose
        // matrix mirrors has its polygons wound the other way round, so that a closed mesh is
        // written wound outward (FaceTurn).
        private static void Collect(Node node, List<SavedPart> parts, bool root, GlobalMatrices globals, bool bare)
        {
            var part = new SavedPart { Name = node.Name };
            Matrix4? placed = null;
            FaceTurn turn = default;
            foreach (Entity entity in node.Entities)
            {
                Geometry geometry = Written(entity, out Mesh mesh, out string fault, out int most);
                if (fault != null) throw new ExportException("the node '" + node.Name + "' cannot be saved: " + fault);
                if (geometry == null) continue;
                if (placed == null)
                {
                    placed = globals.WithGeometric(node);
                    turn = new FaceTurn(placed.Value);
                }
                part.Add(new SavedPiece(geometry, mesh, placed.Value, turn, bare, most));
            }
            if (node.Material != null)
            {
                // a material without a name is written as one with a blank name, so that its
                // colour stays with the faces rather than the node losing its material unseen
                part.Material = node.Material.Name ?? "";
                part.MaterialObject = node.Material;
                part.Definition = MtlMaterial.Of(node.Material);
            }
            if (!root || part.HasGeometry) parts.Add(part);
        }

        /// <summary>
        /// What is written of a node's entity: what renders of it, the mesh the rasteriser
        /// turns it into, or a geometry without faces (a point cloud), whose points are written;
        /// null for an entity that has neither. `fault` says which polygon of the mesh no file can
        /// hold, of which entity, and why; null when every one is sound.
        /// </summary>
        internal static Geometry Written(Entity entity, out Mesh mesh, out string fault) => Written(entity, out mesh, out fault, out _);

        /// <summary>As Written, and the most corners a polygon of the mesh has (0 for none), counted in the same look.</summary>
        internal static Geometry Written(Entity entity, out Mesh mesh, out string fault, out int most)
        {
            fault = null;
            most = 0;
            mesh = entity == null ? null : BooleanOperator.TryMeshOf(entity);
            Geometry geometry = mesh ?? entity as Geometry;
            if (geometry?.ControlPoints == null) return null;
            if (mesh != null && FaultOf(mesh, out int at, out most) is string why)
                fault = "polygon " + at + " of its " + entity.GetType().Name + " '" + entity.Name + "' " + why;
            return geometry;
        }

        /// <summary>A right-handed turn between Y-up and Z-up: saving turns Y-up into Z-up, loading back.</summary>
        public static Vector3 FlipForSave(Vector3 p) => new Vector3(p.X, -p.Z, p.Y);

        public static Vector3 FlipForLoad(Vector3 p) => new Vector3(p.X, p.Z, -p.Y);

        public static void Check(ScenePart part, string format) => Check(part.Polygons, part.Points.Count, format);

        /// <summary>Refuses polygons read from a file that name a point it does not have.</summary>
        public static void Check(IList<int[]> polygons, int points, string format)
        {
            foreach (int[] polygon in polygons)
            {
                foreach (int index in polygon)
                {
                    if (index < 0 || index >= points)
                        throw new ImportException(format + ": a polygon refers to the missing point " + index);
                }
            }
        }
    }
}
