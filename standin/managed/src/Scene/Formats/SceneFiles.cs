using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

// The stand-in's writers and readers. A scene is written as the geometry of its nodes in
// world space (one part per node): the meshes their entities turn into, as the renderer
// draws them, and the points of geometry without faces; reading makes one child of the
// root node per part.
// Every write is assembled in memory and crosses to its target in 64 KiB blocks, flushed
// before the call returns; every read takes the whole input the same way first, so a
// Python stream is crossed once per block and never kept.
namespace Zorvik.Orbyte.Formats
{
    /// <summary>The geometry of one node: points in world space and polygons over them.</summary>
    internal sealed class ScenePart
    {
        public string Name;
        public readonly List<Vector3> Points = new List<Vector3>();
        public readonly List<int[]> Polygons = new List<int[]>();
        public string Material;
        public Vector3? Diffuse;

        public bool HasGeometry => Points.Count > 0;
    }

    internal static class Blocks
    {
        public const int Size = 64 * 1024;

        public static byte[] ReadAll(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            var all = new MemoryStream();
            var block = new byte[Size];
            for (int read = stream.Read(block, 0, Size); read > 0; read = stream.Read(block, 0, Size))
                all.Write(block, 0, read);
            return all.ToArray();
        }

        public static void WriteAll(Stream stream, byte[] data)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            if (!stream.CanWrite) throw new NotSupportedException("the stream cannot be written");
            for (int offset = 0; offset < data.Length; offset += Size)
                stream.Write(data, offset, Math.Min(Size, data.Length - offset));
            stream.Flush();
        }

        /// <summary>Writes a whole file by the one rule for named files (see FileReplacement).</summary>
        public static void WriteFile(string fileName, byte[] data)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            FileReplacement.Write(fileName, file => WriteAll(file, data));
        }
    }

    internal static class Numbers
    {
        public static string Of(double value) => value.ToString("R", CultureInfo.InvariantCulture);

        public static double Parse(string text) =>
            double.Parse(text, NumberStyles.Float, CultureInfo.InvariantCulture);

        public static int ParseInt(string text) => int.Parse(text, NumberStyles.Integer, CultureInfo.InvariantCulture);
    }

    /// <summary>How an error shows a damaged line of an input.</summary>
    internal static class Echo
    {
        public const int Length = 80;

        /// <summary>
        /// The line quoted and escaped as Python's repr shows a string (a control byte is \x00,
        /// a tab \t), cut after about Length characters with "..." after the quote, so that
        /// no byte of the input reaches a terminal raw and a long line stays readable.
        /// </summary>
        public static string Line(string line)
        {
            if (line == null) return "None";
            char quote = line.IndexOf('\'') >= 0 && line.IndexOf('"') < 0 ? '"' : '\'';
            var text = new StringBuilder().Append(quote);
            int i = 0;
            for (; i < line.Length; i++)
            {
                string piece = Piece(line, ref i, quote);
                if (text.Length - 1 + piece.Length > Length)
                {
                    text.Append(quote).Append("...");
                    return text.ToString();
                }
                text.Append(piece);
            }
            return text.Append(quote).ToString();
        }

        private static string Piece(string line, ref int i, char quote)
        {
            char c = line[i];
            switch (c)
            {
                case '\\': return "\\\\";
                case '\t': return "\\t";
                case '\n': return "\\n";
                case '\r': return "\\r";
            }
            if (c == quote) return "\\" + c;
            if (char.IsHighSurrogate(c) && i + 1 < line.Length && char.IsLowSurrogate(line[i + 1]))
            {
                int code = char.ConvertToUtf32(c, line[i + 1]);
                i++;
                return Printable(CharUnicodeInfo.GetUnicodeCategory(code)) ? char.ConvertFromUtf32(code)
                    : "\\U" + code.ToString("x8", CultureInfo.InvariantCulture);
            }
            if (c == ' ' || (c != '\u007f' && Printable(CharUnicodeInfo.GetUnicodeCategory(c)))) return c.ToString();
            return c < 0x100 ? "\\x" + ((int)c).ToString("x2", CultureInfo.InvariantCulture)
                : "\\u" + ((int)c).ToString("x4", CultureInfo.InvariantCulture);
        }

        private static bool Printable(UnicodeCategory category)
        {
            switch (category)
            {
                case UnicodeCategory.Control:
                case UnicodeCategory.Format:
                case UnicodeCategory.Surrogate:
                case UnicodeCategory.PrivateUse:
                case UnicodeCategory.OtherNotAssigned:
                case UnicodeCategory.LineSeparator:
                case UnicodeCategory.ParagraphSeparator:
                case UnicodeCategory.SpaceSeparator:
                    return false;
                default:
                    return true;
            }
        }
    }

    /// <summary>Recognises what the stand-in writes and reads from the first bytes of a file.</summary>
    internal static class FormatDetection
    {
        public const int HeadSize = 4096;

        private static readonly HashSet<string> objStatements = new HashSet<string>
        {
            "v", "vt", "vn", "vp", "f", "l", "p", "o", "g", "s", "usemtl", "mtllib",
        };

        public static byte[] Head(Stream stream)
        {
            var head = new byte[HeadSize];
            int filled = 0;
            while (filled < HeadSize)
            {
                int read = stream.Read(head, filled, HeadSize - filled);
                if (read <= 0) break;
                filled += read;
            }
            Array.Resize(ref head, filled);
            return head;
        }

        /// <summary>
        /// The format the first bytes show; the length is the whole input's, -1 when it is not
        /// known (a stream that cannot seek, longer than the head).
        /// </summary>
        public static FileFormat ByContent(byte[] head, long length)
        {
            string text = Encoding.ASCII.GetString(head);
            if (Scene.IsDocumentHeader(text.Split('\n')[0])) return FileFormat.SceneDocument;
            if (text.StartsWith("ply\n", StringComparison.Ordinal) || text.StartsWith("ply\r\n", StringComparison.Ordinal))
                return FileFormat.PLY;
            if (text.StartsWith("%PDF-", StringComparison.Ordinal)) return FileFormat.PDF;
            if (StlFiles.IsBinary(head, length)) return FileFormat.STLBinary;
            if (StlFiles.BeginsAsText(text)) return FileFormat.STLASCII;
            foreach (string raw in text.Split('\n'))
            {
                string line = raw.Trim();
                if (line.Length == 0 || line[0] == '#') continue;
                string keyword = line.Split(new[] { ' ', '\t' }, 2)[0];
                return objStatements.Contains(keyword) ? FileFormat.WavefrontOBJ : null;
            }
            return null;
        }

        /// <summary>
        /// The format the file name's extension names, for content that showed none; an STL
        /// name over content that is not text is the binary form.
        /// </summary>
        public static FileFormat ByName(string fileName, byte[] head)
        {
            FileFormat named = FileFormat.GetFormatByExtension(fileName);
            return named == FileFormat.STLASCII && !IsText(head, head.Length) ? FileFormat.STLBinary : named;
        }

        /// <summary>Whether the bytes could be text: no control byte but tab, line and page ends.</summary>
        public static bool IsText(byte[] data, int count)
        {
            for (int i = 0; i < count; i++)
            {
                byte b = data[i];
                if (b < 0x20 && b != (byte)'\t' && b != (byte)'\n' && b != (byte)'\r' && b != 0x0b && b != 0x0c) return false;
            }
            return true;
        }
    }

    /// <summary>Opening and saving a scene in the formats the stand-in writes and reads.</summary>
    internal static class SceneExchange
    {
        public static FileFormat Writable(FileFormat format)
        {
            if (format == null) throw new ArgumentNullException(nameof(format));
            if (!format.Writes)
                throw new NotSupportedException("the stand-in does not write the " + format + " format");
            return format;
        }

        public static FileFormat Readable(FileFormat format)
        {
            if (!format.Reads)
                throw new NotSupportedException("the stand-in does not read the " + format + " format");
            return format;
        }

        /// <summary>The bytes of a scene in a format; the companion files it needs beside the main one.</summary>
        public static byte[] Write(Scene scene, FileFormat format, SaveOptions options, string target,
            Dictionary<string, byte[]> companions)
        {
            Writable(format);
            if (format == FileFormat.SceneDocument) return scene.Document();
            if (format == FileFormat.PDF) return PdfContainer.Write(scene, options as PdfSaveOptions);
            List<ScenePart> parts = Parts(scene);
            if (format == FileFormat.WavefrontOBJ)
                return ObjFiles.Write(parts, options as ObjSaveOptions ?? new ObjSaveOptions(), target, companions);
            if (format == FileFormat.PLY) return PlyFiles.Write(Merge(parts), options as PlySaveOptions);
            if (format == FileFormat.STLASCII) return StlFiles.Write(parts, options as StlSaveOptions);
            throw new NotSupportedException("the stand-in does not write the " + format + " format");
        }

        public static void Save(Scene scene, string fileName, FileFormat format, SaveOptions options)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            var companions = new Dictionary<string, byte[]>();
            byte[] data = Write(scene, format, options, fileName, companions);
            Blocks.WriteFile(fileName, data);
            string folder = Path.GetDirectoryName(Path.GetFullPath(fileName));
            foreach (KeyValuePair<string, byte[]> companion in companions)
                Blocks.WriteFile(Path.Combine(folder, companion.Key), companion.Value);
        }

        public static void Save(Scene scene, Stream stream, FileFormat format, SaveOptions options)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            var companions = new Dictionary<string, byte[]>();
            byte[] data = Write(scene, format, options, options?.FileName, companions);
            Blocks.WriteAll(stream, data);
            // a stream has no folder: companions go beside the options' file name, when it has one
            if (options?.FileName == null) return;
            string folder = Path.GetDirectoryName(Path.GetFullPath(options.FileName));
            foreach (KeyValuePair<string, byte[]> companion in companions)
                Blocks.WriteFile(Path.Combine(folder, companion.Key), companion.Value);
        }

        /// <summary>Reads a whole input into new nodes under the scene's new root; the scene is unchanged on failure.</summary>
        public static void Open(Scene scene, byte[] data, string fileName, LoadOptions options)
        {
            FileFormat format;
            using (var head = new MemoryStream(data, false)) format = FileFormat.Detect(head, fileName);
            if (format == null || format == FileFormat.SceneDocument)
            {
                scene.ReadDocument(data);
                return;
            }
            Readable(format);
            IEnumerable<ScenePart> parts;
            if (format == FileFormat.WavefrontOBJ) parts = ObjFiles.Read(data, options as ObjLoadOptions, fileName);
            else if (format == FileFormat.PLY) parts = new List<ScenePart> { PlyFiles.Read(data, options as PlyLoadOptions) };
            else if (format == FileFormat.STLASCII) parts = StlFiles.Read(data, options as StlLoadOptions);
            else if (format == FileFormat.STLBinary) parts = StlFiles.ReadBinary(data, options as StlLoadOptions);
            else if (format == FileFormat.PDF)
            {
                List<byte[]> blocks = PdfContainer.Blocks(data);
                if (blocks.Count == 0) throw new ImportException("the PDF file holds no scene");
                scene.ReadDocument(blocks[0]);
                return;
            }
            else throw new NotSupportedException("the stand-in does not read the " + format + " format");
            var root = new Node("RootNode");
            foreach (ScenePart part in parts) root.AddChildNode(NodeOf(part, options));
            scene.Replace(root);
        }

        private static Node NodeOf(ScenePart part, LoadOptions options)
        {
            var node = new Node(part.Name);
            if (part.HasGeometry) node.AddEntity(MeshOf(part));
            bool materials = !(options is ObjLoadOptions obj) || obj.EnableMaterials;
            if (part.Material != null && materials)
            {
                var material = new Zorvik.Orbyte.Shading.LambertMaterial(part.Material);
                if (part.Diffuse.HasValue) material.DiffuseColor = part.Diffuse.Value;
                node.Material = material;
            }
            return node;
        }

        public static Mesh MeshOf(ScenePart part)
        {
            var mesh = new Mesh(part.Name);
            // sized once: a mesh read from a file holds its points and polygons without spare room
            ((List<Vector4>)mesh.ControlPoints).Capacity = part.Points.Count;
            ((List<int[]>)mesh.Polygons).Capacity = part.Polygons.Count;
            foreach (Vector3 p in part.Points) mesh.ControlPoints.Add(new Vector4(p.X, p.Y, p.Z, 1.0));
            // a part's polygons are arrays its reader made for it alone: the mesh takes them as they are
            foreach (int[] polygon in part.Polygons) mesh.Polygons.Add(polygon);
            return mesh;
        }

        /// <summary>
        /// What is encoded of an entity, in its own space: the mesh it turns into, as the scene
        /// writers and the renderer take it, or the points of a geometry without faces.
        /// </summary>
        public static ScenePart PartOf(Entity entity)
        {
            if (entity == null) throw new ArgumentNullException(nameof(entity));
            Mesh mesh = BooleanOperator.TryMeshOf(entity);
            IList<Vector4> points = mesh?.ControlPoints ?? (entity as Geometry)?.ControlPoints;
            if (points == null)
                throw new ArgumentException("only a geometry or an entity that turns into a mesh can be encoded, not a "
                                            + entity.GetType().Name, nameof(entity));
            if (mesh != null && FaultOf(mesh, out int at) is string fault)
                throw new ExportException("the " + entity.GetType().Name + " '" + entity.Name + "' cannot be encoded: polygon "
                                          + at + " " + fault);
            var part = new ScenePart { Name = entity.Name };
            foreach (Vector4 p in points) part.Points.Add(new Vector3(p.X, p.Y, p.Z));
            if (mesh != null) part.Polygons.AddRange(mesh.Polygons.Select(p => (int[])p.Clone()));
            return part;
        }

        /// <summary>
        /// Why no file can hold one of the mesh's polygons (fewer than three corners, or a corner
        /// on a control point the mesh does not have), and which; null when every one is sound.
        /// The mesh may be built in any order, so this is asked only when it is written.
        /// </summary>
        private static string FaultOf(Mesh mesh, out int at)
        {
            int count = mesh.ControlPoints.Count;
            for (at = 0; at < mesh.Polygons.Count; at++)
            {
                int[] polygon = mesh.Polygons[at];
                if (polygon == null || polygon.Length < 3)
                    return Corners(polygon) + " has " + (polygon?.Length ?? 0) + " corners, and a face needs 3 at least";
                foreach (int index in polygon)
                {
                    if (index < 0 || index >= count)
                        return Corners(polygon) + " names the control point " + index + ", and the mesh has " + count;
                }
            }
            return null;
        }

        private static string Corners(int[] polygon)
        {
            const int shown = 8;
            if (polygon == null) return "()";
            string text = string.Join(" ", polygon.Take(shown).Select(i => i.ToString(CultureInfo.InvariantCulture)));
            return "(" + text + (polygon.Length > shown ? " ..." : "") + ")";
        }

        /// <summary>One part per node below the root (and the root, when it holds geometry), in tree order.</summary>
        public static List<ScenePart> Parts(Scene scene)
        {
            var parts = new List<ScenePart>();
            var globals = new GlobalMatrices();
            Node root = scene.RootNode;
            root.Walk(node => Collect(node, parts, ReferenceEquals(node, root), globals));
            return parts;
        }

        // The global matrices are made top-down and only for nodes whose geometry (and their
        // ancestors) needs them: a tree of named nodes costs no matrix at all.
        private static void Collect(Node node, List<ScenePart> parts, bool root, GlobalMatrices globals)
        {
            var part = new ScenePart { Name = node.Name };
            foreach (Entity entity in node.Entities)
            {
                // what renders of an entity is what is written: the mesh the rasteriser turns it
                // into; a geometry without faces (a point cloud) gives its points
                Mesh mesh = entity == null ? null : BooleanOperator.TryMeshOf(entity);
                IList<Vector4> points = mesh?.ControlPoints ?? (entity as Geometry)?.ControlPoints;
                if (points == null) continue;
                if (mesh != null && FaultOf(mesh, out int at) is string fault)
                    throw new ExportException("the node '" + node.Name + "' cannot be saved: polygon " + at + " of its "
                                              + entity.GetType().Name + " '" + entity.Name + "' " + fault);
                Matrix4 world = globals.WithGeometric(node);
                int offset = part.Points.Count;
                foreach (Vector4 p in points)
                    part.Points.Add(world.TransformPoint(new Vector3(p.X, p.Y, p.Z)));
                if (mesh != null)
                {
                    foreach (int[] polygon in mesh.Polygons)
                        part.Polygons.Add(polygon.Select(i => i + offset).ToArray());
                }
            }
            if (node.Material != null)
            {
                part.Material = node.Material.Name;
                part.Diffuse = Render.SceneRasterizer.DiffuseOf(node.Material);
            }
            if (!root || part.HasGeometry) parts.Add(part);
        }

        /// <summary>All parts as one, the indices of each shifted past those before it.</summary>
        public static ScenePart Merge(List<ScenePart> parts)
        {
            var merged = new ScenePart { Name = parts.FirstOrDefault(p => p.HasGeometry)?.Name };
            foreach (ScenePart part in parts)
            {
                int offset = merged.Points.Count;
                merged.Points.AddRange(part.Points);
                merged.Polygons.AddRange(part.Polygons.Select(p => p.Select(i => i + offset).ToArray()));
            }
            return merged;
        }

        /// <summary>A right-handed turn between Y-up and Z-up: saving turns Y-up into Z-up, loading back.</summary>
        public static Vector3 FlipForSave(Vector3 p) => new Vector3(p.X, -p.Z, p.Y);

        public static Vector3 FlipForLoad(Vector3 p) => new Vector3(p.X, p.Z, -p.Y);

        public static void Check(ScenePart part, string format)
        {
            foreach (int[] polygon in part.Polygons)
            {
                foreach (int index in polygon)
                {
                    if (index < 0 || index >= part.Points.Count)
                        throw new ImportException(format + ": a polygon refers to the missing point " + index);
                }
            }
        }
    }

    /// <summary>Wavefront OBJ: one object per node, faces over the file's running vertex numbers.</summary>
    internal static class ObjFiles
    {
        /// <summary>The material of a node without one, in the colour the renderer gives it.</summary>
        public const string FallbackName = "default";

        public static byte[] Write(List<ScenePart> parts, ObjSaveOptions options, string target,
            Dictionary<string, byte[]> companions)
        {
            var text = new StringBuilder("# orbyte stand-in OBJ\n");
            bool materials = options.EnableMaterials && parts.Any(p => p.Material != null);
            // a usemtl holds until the next one, so each object after the first material names
            // its own, the fallback's for a node without one
            string fallback = materials ? FallbackMaterial(parts) : null;
            // without a target there is nowhere to put the library: the file names none rather
            // than one that is never written
            if (materials && target != null)
            {
                string library = Path.GetFileNameWithoutExtension(target) + ".mtl";
                text.Append("mtllib ").Append(library).Append('\n');
                companions[library] = MaterialLibrary(parts, fallback);
            }
            bool painted = false;
            int written = 0;
            foreach (ScenePart part in parts)
            {
                text.Append("o ").Append(part.Name ?? "").Append('\n');
                foreach (Vector3 point in part.Points)
                {
                    Vector3 p = options.FlipCoordinateSystem ? SceneExchange.FlipForSave(point) : point;
                    text.Append("v ").Append(Numbers.Of(p.X)).Append(' ').Append(Numbers.Of(p.Y)).Append(' ')
                        .Append(Numbers.Of(p.Z));
                    if (options.SerializeW) text.Append(" 1");
                    text.Append('\n');
                }
                if (materials && (part.Material != null || painted))
                {
                    text.Append("usemtl ").Append(part.Material ?? fallback).Append('\n');
                    painted = true;
                }
                if (options.PointCloud)
                {
                    if (part.HasGeometry)
                    {
                        text.Append('p');
                        for (int i = 0; i < part.Points.Count; i++) text.Append(' ').Append(written + i + 1);
                        text.Append('\n');
                    }
                }
                else
                {
                    foreach (int[] polygon in part.Polygons)
                    {
                        text.Append('f');
                        foreach (int index in polygon) text.Append(' ').Append(written + index + 1);
                        text.Append('\n');
                    }
                }
                written += part.Points.Count;
            }
            return Encoding.UTF8.GetBytes(text.ToString());
        }

        /// <summary>The name of the material for nodes without one; null when no such node follows a material.</summary>
        private static string FallbackMaterial(List<ScenePart> parts)
        {
            int first = parts.FindIndex(p => p.Material != null);
            if (!parts.Skip(first + 1).Any(p => p.Material == null)) return null;
            var taken = new HashSet<string>(parts.Where(p => p.Material != null).Select(p => p.Material));
            string name = FallbackName;
            for (int n = 2; taken.Contains(name); n++) name = FallbackName + "_" + n.ToString(CultureInfo.InvariantCulture);
            return name;
        }

        private static byte[] MaterialLibrary(List<ScenePart> parts, string fallback)
        {
            var text = new StringBuilder("# orbyte stand-in materials\n");
            var seen = new HashSet<string>();
            void Define(string name, Vector3? diffuse)
            {
                text.Append("newmtl ").Append(name).Append('\n');
                if (diffuse.HasValue)
                {
                    Vector3 d = diffuse.Value;
                    text.Append("Kd ").Append(Numbers.Of(d.X)).Append(' ').Append(Numbers.Of(d.Y)).Append(' ')
                        .Append(Numbers.Of(d.Z)).Append('\n');
                }
            }
            foreach (ScenePart part in parts)
            {
                if (part.Material != null && seen.Add(part.Material)) Define(part.Material, part.Diffuse);
            }
            if (fallback != null) Define(fallback, Render.SceneRasterizer.DefaultDiffuse);
            return Encoding.UTF8.GetBytes(text.ToString());
        }

        /// <summary>
        /// The objects of an OBJ input. A "usemtl" holds for what follows, across "o" and "g",
        /// until the next one. With the file's name, the diffuse colours ("Kd") of its material
        /// libraries ("mtllib") are read from beside it (see MaterialColours).
        /// </summary>
        public static List<ScenePart> Read(byte[] data, ObjLoadOptions options, string fileName)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            double scale = options?.Scale ?? 1.0;
            var parts = new List<ScenePart>();
            var vertices = new List<Vector3>();
            var libraries = new List<string>();
            ScenePart current = null;
            string material = null;
            Dictionary<int, int> local = null;
            int number = 0;
            foreach (string raw in Encoding.UTF8.GetString(data).Split('\n'))
            {
                number++;
                string line = raw.TrimEnd('\r');
                string trimmed = line.Trim();
                if (trimmed.Length == 0 || trimmed[0] == '#') continue;
                string[] fields = trimmed.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries);
                try
                {
                    switch (fields[0])
                    {
                        case "o":
                        case "g":
                            string statement = line.TrimStart();
                            current = new ScenePart { Name = statement.Length > 2 ? statement.Substring(2) : "", Material = material };
                            local = new Dictionary<int, int>();
                            parts.Add(current);
                            break;
                        case "v":
                            var v = new Vector3(Numbers.Parse(fields[1]), Numbers.Parse(fields[2]), Numbers.Parse(fields[3]));
                            if (flip) v = SceneExchange.FlipForLoad(v);
                            vertices.Add(v * scale);
                            break;
                        case "f":
                        case "p":
                            if (current == null)
                            {
                                current = new ScenePart { Name = "", Material = material };
                                local = new Dictionary<int, int>();
                                parts.Add(current);
                            }
                            var polygon = new int[fields.Length - 1];
                            for (int i = 1; i < fields.Length; i++)
                            {
                                int written = Numbers.ParseInt(fields[i].Split('/')[0]);
                                int index = written < 0 ? vertices.Count + written : written - 1;
                                if (index < 0 || index >= vertices.Count)
                                    throw new ImportException("OBJ line " + number + ": no vertex " + written);
                                if (!local.TryGetValue(index, out int mine))
                                {
                                    mine = current.Points.Count;
                                    local[index] = mine;
                                    current.Points.Add(vertices[index]);
                                }
                                polygon[i - 1] = mine;
                            }
                            if (fields[0] == "f") current.Polygons.Add(polygon);
                            break;
                        case "usemtl":
                            material = trimmed.Substring(6).Trim();
                            if (current != null) current.Material = material;
                            break;
                        case "mtllib":
                            libraries.Add(trimmed.Substring(6).Trim());
                            break;
                    }
                }
                catch (Exception e) when (e is FormatException || e is OverflowException || e is IndexOutOfRangeException)
                {
                    throw new ImportException("OBJ line " + number + " is malformed: " + Echo.Line(trimmed));
                }
            }
            bool materials = options?.EnableMaterials ?? true;
            if (fileName != null && materials && parts.Any(p => p.Material != null))
            {
                Dictionary<string, Vector3> colours = MaterialColours(Path.GetDirectoryName(Path.GetFullPath(fileName)), libraries);
                foreach (ScenePart part in parts)
                {
                    if (part.Material != null && colours.TryGetValue(part.Material, out Vector3 colour)) part.Diffuse = colour;
                }
            }
            return parts;
        }

        /// <summary>
        /// The diffuse colour of each material of the libraries found in the folder. A library is
        /// named by the rest of its "mtllib" line, or else by each word of it; only a plain file
        /// name is looked for, in the folder itself (a name with a path separator, "." or ".."
        /// is passed over, so that no name reaches outside the folder), and a library that is
        /// not there, or not a file of some size, is no error: the materials keep no colour.
        /// </summary>
        private static Dictionary<string, Vector3> MaterialColours(string folder, List<string> libraries)
        {
            var colours = new Dictionary<string, Vector3>(StringComparer.Ordinal);
            var read = new HashSet<string>(StringComparer.Ordinal);
            foreach (string named in libraries)
            {
                byte[] library = Companion(folder, named);
                if (library != null)
                {
                    if (read.Add(named)) ReadColours(named, library, colours);
                    continue;
                }
                foreach (string word in named.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries))
                {
                    if (word == named || !read.Add(word)) continue;
                    library = Companion(folder, word);
                    if (library != null) ReadColours(word, library, colours);
                }
            }
            return colours;
        }

        // A pipe or a device reports no size (and opening a pipe would wait for a writer), so only
        // a file of some size is opened, through its links, and no more than that size is read.
        private static byte[] Companion(string folder, string name)
        {
            if (name.Length == 0 || name == "." || name == ".." || name.IndexOfAny(new[] { '/', '\\', '\0' }) >= 0) return null;
            try
            {
                FileSystemInfo found = new FileInfo(Path.Combine(folder, name));
                if (found.LinkTarget != null) found = found.ResolveLinkTarget(true);
                if (!(found is FileInfo file) || !file.Exists || file.Length == 0) return null;
                using (var stream = new FileStream(file.FullName, FileMode.Open, FileAccess.Read, FileShare.Read))
                {
                    var data = new byte[Math.Min(file.Length, int.MaxValue)];
                    int filled = 0;
                    for (int got; filled < data.Length && (got = stream.Read(data, filled, data.Length - filled)) > 0;) filled += got;
                    Array.Resize(ref data, filled);
                    return data;
                }
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
                return null;
            }
        }

        private static void ReadColours(string library, byte[] data, Dictionary<string, Vector3> colours)
        {
            string material = null;
            int number = 0;
            foreach (string raw in Encoding.UTF8.GetString(data).Split('\n'))
            {
                number++;
                string line = raw.Trim();
                if (line.Length == 0 || line[0] == '#') continue;
                string[] fields = line.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries);
                if (fields[0] == "newmtl")
                {
                    material = line.Substring(6).Trim();
                }
                else if (fields[0] == "Kd" && material != null)
                {
                    // one value stands for all three; a spectral or CIE XYZ colour is not read
                    try
                    {
                        if (fields[1] == "spectral" || fields[1] == "xyz") continue;
                        double r = Numbers.Parse(fields[1]);
                        colours[material] = fields.Length == 2 ? new Vector3(r, r, r)
                            : new Vector3(r, Numbers.Parse(fields[2]), Numbers.Parse(fields[3]));
                    }
                    catch (Exception e) when (e is FormatException || e is OverflowException || e is IndexOutOfRangeException)
                    {
                        throw new ImportException("OBJ material library " + Echo.Line(library) + " line " + number
                                                  + " is malformed: " + Echo.Line(line));
                    }
                }
            }
        }
    }

    /// <summary>PLY: one mesh, in text or little-endian binary, with the element names the options give.</summary>
    internal static class PlyFiles
    {
        public static byte[] Write(ScenePart part, PlySaveOptions options, Matrix4? transform = null)
        {
            bool binary = options?.ContentType == FileContentType.Binary;
            bool flip = options?.FlipCoordinate ?? false;
            bool pointCloud = options?.PointCloud ?? false;
            string vertex = options?.VertexElement ?? "vertex";
            string face = options?.FaceElement ?? "face";
            string faceProperty = options?.FaceProperty ?? "vertex_indices";
            var header = new StringBuilder("ply\n");
            header.Append(binary ? "format binary_little_endian 1.0\n" : "format ascii 1.0\n");
            header.Append("comment orbyte stand-in\n");
            if (part.Name != null) header.Append("comment name ").Append(part.Name).Append('\n');
            header.Append("element ").Append(vertex).Append(' ').Append(part.Points.Count).Append('\n');
            header.Append("property double x\nproperty double y\nproperty double z\n");
            if (!pointCloud)
            {
                header.Append("element ").Append(face).Append(' ').Append(part.Polygons.Count).Append('\n');
                header.Append("property list uchar int ").Append(faceProperty).Append('\n');
            }
            header.Append("end_header\n");
            var output = new MemoryStream();
            byte[] head = Encoding.UTF8.GetBytes(header.ToString());
            output.Write(head, 0, head.Length);
            var points = part.Points.Select(p => flip ? SceneExchange.FlipForSave(p) : p).ToList();
            if (binary)
            {
                using (var writer = new BinaryWriter(output, Encoding.ASCII, true))
                {
                    foreach (Vector3 p in points)
                    {
                        writer.Write(p.X);
                        writer.Write(p.Y);
                        writer.Write(p.Z);
                    }
                    if (!pointCloud)
                    {
                        foreach (int[] polygon in part.Polygons)
                        {
                            if (polygon.Length > 255) throw new NotSupportedException("a PLY polygon holds 255 points at most");
                            writer.Write((byte)polygon.Length);
                            foreach (int index in polygon) writer.Write(index);
                        }
                    }
                }
            }
            else
            {
                var body = new StringBuilder();
                foreach (Vector3 p in points)
                    body.Append(Numbers.Of(p.X)).Append(' ').Append(Numbers.Of(p.Y)).Append(' ').Append(Numbers.Of(p.Z)).Append('\n');
                if (!pointCloud)
                {
                    foreach (int[] polygon in part.Polygons)
                    {
                        body.Append(polygon.Length);
                        foreach (int index in polygon) body.Append(' ').Append(index);
                        body.Append('\n');
                    }
                }
                byte[] text = Encoding.ASCII.GetBytes(body.ToString());
                output.Write(text, 0, text.Length);
            }
            return output.ToArray();
        }

        private sealed class Property
        {
            public string Name, Type, CountType;
            public bool IsList => CountType != null;
        }

        private sealed class Element
        {
            public string Name;
            public int Count;
            public readonly List<Property> Properties = new List<Property>();
        }

        public static ScenePart Read(byte[] data, PlyLoadOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            // the header's lines end in a line feed, or a carriage return and a line feed
            var lines = new List<string>();
            int body = -1;
            for (int start = 0; start < data.Length;)
            {
                int feed = Array.IndexOf(data, (byte)'\n', start);
                if (feed < 0) break;
                string line = Encoding.UTF8.GetString(data, start, feed - start).TrimEnd('\r');
                start = feed + 1;
                if (line.TrimEnd() == "end_header")
                {
                    body = start;
                    break;
                }
                lines.Add(line);
            }
            if (body < 0) throw new ImportException("PLY: no end of header");
            if (lines.Count == 0 || lines[0].TrimEnd() != "ply") throw new ImportException("PLY: not a PLY file");
            var part = new ScenePart { Name = "" };
            var elements = new List<Element>();
            string format = null;
            for (int number = 2; number <= lines.Count; number++)
            {
                string line = lines[number - 1];
                string[] f = line.Split(new[] { ' ' }, StringSplitOptions.RemoveEmptyEntries);
                if (f.Length == 0) continue;
                try
                {
                    switch (f[0])
                    {
                        case "format": format = f[1]; break;
                        case "comment":
                            // "comment name" alone names nothing: the name is empty
                            if (f.Length > 1 && f[1] == "name")
                            {
                                int after = line.IndexOf("name", StringComparison.Ordinal) + 5;
                                part.Name = after < line.Length ? line.Substring(after) : "";
                            }
                            break;
                        case "element":
                            int count = Numbers.ParseInt(f[2]);
                            if (count < 0) throw new FormatException("a negative count");
                            elements.Add(new Element { Name = f[1], Count = count });
                            break;
                        case "property":
                            var property = f[1] == "list"
                                ? new Property { CountType = f[2], Type = f[3], Name = f[4] }
                                : new Property { Type = f[1], Name = f[2] };
                            if (elements.Count == 0) throw new FormatException("a property before any element");
                            elements[elements.Count - 1].Properties.Add(property);
                            break;
                    }
                }
                catch (Exception e) when (e is FormatException || e is IndexOutOfRangeException || e is OverflowException)
                {
                    throw new ImportException("PLY header line " + number + " is malformed: " + Echo.Line(line));
                }
            }
            if (format != "ascii" && format != "binary_little_endian")
                throw new ImportException("PLY: the format " + (format ?? "(none)") + " is not read");
            var values = format == "ascii"
                ? (IValueSource)new TextValues(Encoding.ASCII.GetString(data, body, data.Length - body))
                : new BinaryValues(data, body);
            try
            {
                for (int e = 0; e < elements.Count; e++)
                {
                    Element element = elements[e];
                    bool isVertex = e == 0 || element.Name == "vertex";
                    // rows without values hold nothing to read or make
                    if (element.Properties.Count == 0 && !isVertex) continue;
                    // every row of values takes a byte at least, so a count beyond the bytes left is
                    // refused before any row is read or made (the vertex element's rows make points
                    // even without values: its count is bounded by the input all the same)
                    if (element.Count > data.Length - body)
                        throw new ImportException("PLY: the element " + Echo.Line(element.Name) + " declares " + element.Count
                                                  + " rows, and " + (data.Length - body) + " bytes follow the header");
                    for (int row = 0; row < element.Count; row++)
                    {
                        double x = 0, y = 0, z = 0;
                        int[] polygon = null;
                        foreach (Property property in element.Properties)
                        {
                            if (property.IsList)
                            {
                                int count = checked((int)values.Next(property.CountType));
                                if (count < 0 || count > data.Length) throw new FormatException("PLY: a list of impossible length");
                                var items = new int[count];
                                for (int i = 0; i < count; i++) items[i] = checked((int)values.Next(property.Type));
                                polygon = polygon ?? items;
                                continue;
                            }
                            double value = values.Next(property.Type);
                            if (property.Name == "x") x = value;
                            else if (property.Name == "y") y = value;
                            else if (property.Name == "z") z = value;
                        }
                        if (polygon != null) part.Polygons.Add(polygon);
                        else if (isVertex)
                        {
                            var p = new Vector3(x, y, z);
                            part.Points.Add(flip ? SceneExchange.FlipForLoad(p) : p);
                        }
                    }
                }
            }
            catch (Exception e) when (e is FormatException || e is OverflowException || e is EndOfStreamException
                                      || e is ArgumentException)
            {
                throw new ImportException("PLY: the data ends early or is malformed");
            }
            SceneExchange.Check(part, "PLY");
            return part;
        }

        private interface IValueSource
        {
            double Next(string type);
        }

        private sealed class TextValues : IValueSource
        {
            private readonly string[] _tokens;
            private int _next;

            public TextValues(string text)
            {
                _tokens = text.Split(new[] { ' ', '\n', '\r', '\t' }, StringSplitOptions.RemoveEmptyEntries);
            }

            public double Next(string type)
            {
                if (_next >= _tokens.Length) throw new EndOfStreamException();
                return Numbers.Parse(_tokens[_next++]);
            }
        }

        private sealed class BinaryValues : IValueSource
        {
            private readonly BinaryReader _reader;

            public BinaryValues(byte[] data, int start)
            {
                _reader = new BinaryReader(new MemoryStream(data, start, data.Length - start, false));
            }

            public double Next(string type)
            {
                switch (type)
                {
                    case "char": case "int8": return _reader.ReadSByte();
                    case "uchar": case "uint8": return _reader.ReadByte();
                    case "short": case "int16": return _reader.ReadInt16();
                    case "ushort": case "uint16": return _reader.ReadUInt16();
                    case "int": case "int32": return _reader.ReadInt32();
                    case "uint": case "uint32": return _reader.ReadUInt32();
                    case "float": case "float32": return _reader.ReadSingle();
                    case "double": case "float64": return _reader.ReadDouble();
                    default: throw new FormatException("PLY: unknown property type " + type);
                }
            }
        }
    }

    /// <summary>STL text: one solid per node with geometry, its polygons cut into triangles.</summary>
    internal static class StlFiles
    {
        public static byte[] Write(List<ScenePart> parts, StlSaveOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            var text = new StringBuilder();
            foreach (ScenePart part in parts.Where(p => p.HasGeometry))
            {
                text.Append("solid ").Append(part.Name ?? "").Append('\n');
                var points = part.Points.Select(p => flip ? SceneExchange.FlipForSave(p) : p).ToList();
                foreach (int[] polygon in part.Polygons)
                {
                    for (int i = 1; i + 1 < polygon.Length; i++)
                    {
                        Vector3 a = points[polygon[0]], b = points[polygon[i]], c = points[polygon[i + 1]];
                        Vector3 n = Normal(a, b, c);
                        text.Append("  facet normal ").Append(Numbers.Of(n.X)).Append(' ').Append(Numbers.Of(n.Y))
                            .Append(' ').Append(Numbers.Of(n.Z)).Append("\n    outer loop\n");
                        foreach (Vector3 p in new[] { a, b, c })
                            text.Append("      vertex ").Append(Numbers.Of(p.X)).Append(' ').Append(Numbers.Of(p.Y))
                                .Append(' ').Append(Numbers.Of(p.Z)).Append('\n');
                        text.Append("    endloop\n  endfacet\n");
                    }
                }
                text.Append("endsolid ").Append(part.Name ?? "").Append('\n');
            }
            if (text.Length == 0) text.Append("solid\nendsolid\n");
            return Encoding.UTF8.GetBytes(text.ToString());
        }

        private static Vector3 Normal(Vector3 a, Vector3 b, Vector3 c)
        {
            double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
            double vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
            double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            double length = Math.Sqrt(nx * nx + ny * ny + nz * nz);
            return length == 0 ? new Vector3(0, 0, 0) : new Vector3(nx / length, ny / length, nz / length);
        }

        // Binary STL: an 80-byte header, the facet count (uint32), then 50 bytes a facet: the
        // normal, three vertices (float32 x, y, z each) and a 16-bit attribute, little-endian.
        private const int BinaryHeader = 80, BinaryStart = 84, FacetSize = 50;

        /// <summary>Whether text begins as STL text does: "solid", alone or before a space.</summary>
        public static bool BeginsAsText(string text) =>
            text.StartsWith("solid", StringComparison.Ordinal) && (text.Length == 5 || char.IsWhiteSpace(text[5]));

        /// <summary>
        /// Whether the input (its head, and its whole length or -1) is a binary STL. The header
        /// may begin with "solid" as the text does, so the length decides: the count's facets
        /// fill the input exactly, and a header that begins as text is binary only when the
        /// head is not text. Without the length, only a head beginning as text that is not text.
        /// </summary>
        public static bool IsBinary(byte[] head, long length)
        {
            if (head.Length < BinaryStart) return false;
            bool text = BeginsAsText(Encoding.ASCII.GetString(head, 0, 6));
            if (length < 0) return text && !FormatDetection.IsText(head, head.Length);
            if (BinaryStart + FacetSize * (long)BinaryPrimitives.ReadUInt32LittleEndian(head.AsSpan(BinaryHeader)) != length) return false;
            return !text || !FormatDetection.IsText(head, head.Length);
        }

        private static string BinaryCount(byte[] data)
        {
            uint count = BinaryPrimitives.ReadUInt32LittleEndian(data.AsSpan(BinaryHeader));
            return ": its count of " + count + " facets takes " + (BinaryStart + FacetSize * (long)count)
                   + " bytes with the header, the input has " + data.Length;
        }

        /// <summary>
        /// A binary STL as one part named by its header (up to a zero byte, without a leading
        /// "solid"); equal vertices become one point. The count is checked against the input's
        /// length before anything is made.
        /// </summary>
        public static List<ScenePart> ReadBinary(byte[] data, StlLoadOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            if (data.Length < BinaryStart)
                throw new ImportException("STL: a binary STL begins with " + BinaryStart + " bytes of header and facet count; the input has "
                                          + data.Length);
            uint count = BinaryPrimitives.ReadUInt32LittleEndian(data.AsSpan(BinaryHeader));
            if (BinaryStart + FacetSize * (long)count != data.Length) throw new ImportException("STL: not a binary STL" + BinaryCount(data));
            int named = Array.IndexOf(data, (byte)0, 0, BinaryHeader);
            string name = Encoding.UTF8.GetString(data, 0, named < 0 ? BinaryHeader : named).Trim();
            if (BeginsAsText(name)) name = name.Substring(5).Trim();
            var part = new ScenePart { Name = name };
            part.Polygons.Capacity = (int)count;
            var seen = new PointIndex(part.Points);
            for (int facet = 0, at = BinaryStart + 12; facet < count; facet++, at += FacetSize)
            {
                var polygon = new int[3];
                for (int corner = 0; corner < 3; corner++)
                {
                    int o = at + 12 * corner;
                    var p = new Vector3(BinaryPrimitives.ReadSingleLittleEndian(data.AsSpan(o)),
                                        BinaryPrimitives.ReadSingleLittleEndian(data.AsSpan(o + 4)),
                                        BinaryPrimitives.ReadSingleLittleEndian(data.AsSpan(o + 8)));
                    if (flip) p = SceneExchange.FlipForLoad(p);
                    polygon[corner] = seen.IndexOf(p);
                }
                part.Polygons.Add(polygon);
            }
            return new List<ScenePart> { part };
        }

        /// <summary>
        /// Each solid becomes a part, handed on as soon as it ends; equal vertices within a solid
        /// become one point. The lines are taken from the bytes one at a time, their numbers
        /// parsed where they stand: the input is not copied, so a file of many small solids
        /// costs the parts it makes and little more.
        /// </summary>
        public static IEnumerable<ScenePart> Read(byte[] data, StlLoadOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            int begin = 0;
            while (begin < data.Length && IsSpace(data[begin])) begin++;
            if (!BeginsAsText(Encoding.ASCII.GetString(data, begin, Math.Min(6, data.Length - begin)))
                || !FormatDetection.IsText(data, Math.Min(data.Length, FormatDetection.HeadSize)))
                throw new ImportException("STL: neither STL text (which begins with \"solid\") nor a binary STL"
                                          + (data.Length >= BinaryStart ? BinaryCount(data) : ""));
            ScenePart current = null;
            PointIndex seen = null;
            var facet = new List<int>();
            int number = 0;
            for (int start = 0; start < data.Length;)
            {
                int end = Array.IndexOf(data, (byte)'\n', start);
                if (end < 0) end = data.Length;
                number++;
                int from = start, to = end;
                start = end + 1;
                while (from < to && IsSpace(data[from])) from++;
                while (to > from && IsSpace(data[to - 1])) to--;
                if (from == to) continue;
                ReadOnlySpan<byte> rest = data.AsSpan(from, to - from);
                ReadOnlySpan<byte> keyword = Word(ref rest);
                if (keyword.SequenceEqual("solid"u8))
                {
                    if (current != null)
                        throw new ImportException("STL line " + number + ": the solid " + Echo.Line(current.Name) + " has no end before the next");
                    current = new ScenePart { Name = to - from > 6 ? Encoding.UTF8.GetString(data, from + 6, to - from - 6) : "" };
                    seen = new PointIndex(current.Points);
                }
                else if (keyword.SequenceEqual("outer"u8))
                {
                    facet.Clear();
                }
                else if (keyword.SequenceEqual("vertex"u8))
                {
                    if (current == null) throw new ImportException("STL line " + number + ": a vertex outside a solid");
                    if (!Coordinate(ref rest, out double x) || !Coordinate(ref rest, out double y) || !Coordinate(ref rest, out double z))
                        throw new ImportException("STL line " + number + " is malformed: "
                                                  + Echo.Line(Encoding.UTF8.GetString(data, from, to - from)));
                    var p = new Vector3(x, y, z);
                    if (flip) p = SceneExchange.FlipForLoad(p);
                    facet.Add(seen.IndexOf(p));
                }
                else if (keyword.SequenceEqual("endloop"u8))
                {
                    if (current == null || facet.Count < 3)
                        throw new ImportException("STL line " + number + ": a facet needs three vertices");
                    current.Polygons.Add(facet.ToArray());
                }
                else if (keyword.SequenceEqual("endsolid"u8) && current != null)
                {
                    ScenePart done = current;
                    current = null;
                    seen = null;
                    yield return done;
                }
            }
            if (current != null) throw new ImportException("STL: the solid " + Echo.Line(current.Name) + " has no end");
        }

        private static bool IsSpace(byte b) => b == (byte)' ' || (b >= (byte)'\t' && b <= (byte)'\r');

        /// <summary>
        /// The points of one solid, each kept once: the set holds positions in the part's own
        /// list rather than the points again, a few bytes a point beside the point itself.
        /// </summary>
        private sealed class PointIndex : IEqualityComparer<int>
        {
            private readonly List<Vector3> _points;
            private readonly HashSet<int> _positions;

            public PointIndex(List<Vector3> points)
            {
                _points = points;
                _positions = new HashSet<int>(this);
            }

            /// <summary>The position of an equal point already kept; else the point is appended.</summary>
            public int IndexOf(Vector3 point)
            {
                int added = _points.Count;
                _points.Add(point);
                if (_positions.TryGetValue(added, out int kept))
                {
                    _points.RemoveAt(added);
                    return kept;
                }
                _positions.Add(added);
                return added;
            }

            public bool Equals(int a, int b) => _points[a].Equals(_points[b]);

            public int GetHashCode(int position) => _points[position].GetHashCode();
        }

        // the next word of the line, the line's rest after it
        private static ReadOnlySpan<byte> Word(ref ReadOnlySpan<byte> line)
        {
            int from = 0;
            while (from < line.Length && IsSpace(line[from])) from++;
            int to = from;
            while (to < line.Length && !IsSpace(line[to])) to++;
            ReadOnlySpan<byte> word = line.Slice(from, to - from);
            line = line.Slice(to);
            return word;
        }

        private static bool Coordinate(ref ReadOnlySpan<byte> line, out double value) =>
            double.TryParse(Word(ref line), NumberStyles.Float, CultureInfo.InvariantCulture, out value);
    }

    /// <summary>
    /// The stand-in's PDF container: a PDF header followed by embedded 3D blocks, each an
    /// object whose stream holds a scene document; extraction gives those blocks back.
    /// </summary>
    internal static class PdfContainer
    {
        private const string Header = "%PDF-1.7\n%orbyte stand-in 3D container\n";

        public static byte[] Write(Scene scene, PdfSaveOptions options)
        {
            byte[] block = scene.Document();
            var output = new MemoryStream();
            void Text(string s)
            {
                byte[] b = Encoding.ASCII.GetBytes(s);
                output.Write(b, 0, b.Length);
            }
            Text(Header);
            Text("1 0 obj\n<< /Type /3D /Subtype /OrbyteScene /RenderMode /" + (options?.RenderMode ?? PdfRenderMode.Solid)
                 + " /Length " + block.Length + " >>\nstream\n");
            output.Write(block, 0, block.Length);
            Text("\nendstream\nendobj\n%%EOF\n");
            return output.ToArray();
        }

        public static List<byte[]> Blocks(byte[] data)
        {
            string text = Encoding.ASCII.GetString(data);
            if (!text.StartsWith(Header, StringComparison.Ordinal))
                throw new ImportException("not a PDF file the stand-in wrote");
            var blocks = new List<byte[]>();
            int at = Header.Length;
            while (true)
            {
                int length = text.IndexOf("/Length ", at, StringComparison.Ordinal);
                if (length < 0) break;
                int close = text.IndexOf(" >>\nstream\n", length, StringComparison.Ordinal);
                if (close < 0) throw new ImportException("PDF: a block without its stream");
                if (!int.TryParse(text.Substring(length + 8, close - length - 8), NumberStyles.None,
                        CultureInfo.InvariantCulture, out int size))
                    throw new ImportException("PDF: a block of unreadable length");
                int start = close + 11;
                if (size > data.Length - start) throw new ImportException("PDF: a block runs past the end of the file");
                var block = new byte[size];
                Array.Copy(data, start, block, 0, size);
                blocks.Add(block);
                at = start + size;
            }
            return blocks;
        }
    }
}
