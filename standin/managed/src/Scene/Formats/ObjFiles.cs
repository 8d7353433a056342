using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// Wavefront OBJ: one object per node, faces over the file's running vertex numbers, with
    /// texture coordinates and normals per corner; the materials in a library beside the file.
    /// </summary>
    internal static class ObjFiles
    {
        /// <summary>The material of a node without one, in the colour the renderer gives it.</summary>
        public const string FallbackName = "default";

        /// <summary>The base of the name of a material whose name is empty, or blank, in the file.</summary>
        public const string UnnamedMaterial = "material";

        /// <summary>The size past which a material library is taken as absent.</summary>
        public const int LibraryCap = 4 << 20;

        public static byte[] Write(List<ScenePart> parts, ObjSaveOptions options, string target,
            Dictionary<string, byte[]> companions)
        {
            var text = new StringBuilder("# orbyte stand-in OBJ\n");
            bool materials = options.EnableMaterials && parts.Any(p => p.Material != null);
            // a usemtl holds until the next one, so each object after the first material names
            // its own, the fallback's for a node without one
            string fallback = null;
            Dictionary<string, string> names = materials ? MaterialNames(parts, out fallback) : null;
            // without a target there is nowhere to put the library: the file names none rather
            // than one that is never written. Nor has a target that is not a regular file (a
            // pipe, a FIFO, a device, one of the process's descriptors): it is written as a stream
            if (materials && target != null && FileReplacement.WritesRegularFile(target))
            {
                string library = LibraryName(target);
                // the library goes beside the target under this name: were it the target's own, the
                // library would replace the OBJ just written. A name in another case is another
                // file, unless it leads to the same one (LibraryClash)
                if (string.Equals(library, Path.GetFileName(target), StringComparison.Ordinal))
                    throw new ExportException("an OBJ cannot be saved as " + Echo.Line(Path.GetFileName(target))
                                              + ": its material library takes the name " + Echo.Line(library)
                                              + " beside it; give the OBJ another extension than .mtl");
                // nor may the library beside the file the target leads to be that file: a link
                // "x.obj" to "store/x.mtl", or a library name that is a link to the target
                string clash = LibraryClash(target, library);
                if (clash != null)
                    throw new ExportException("an OBJ cannot be saved as " + Echo.Line(target) + ": the name leads to "
                                              + Echo.Line(clash) + ", and its material library " + Echo.Line(library)
                                              + " would be written there as well, one replacing the other");
                text.Append("mtllib ").Append(library).Append('\n');
                companions[library] = MaterialLibrary(parts, names, fallback);
            }
            bool painted = false;
            int written = 0, writtenUVs = 0, writtenNormals = 0;
            foreach (ScenePart part in parts)
            {
                text.Append("o ").Append(LineNames.Of(part.Name)).Append('\n');
                foreach (Vector3 point in part.Points)
                {
                    Vector3 p = options.FlipCoordinateSystem ? SceneExchange.FlipForSave(point) : point;
                    text.Append("v ").Append(Numbers.Of(p.X)).Append(' ').Append(Numbers.Of(p.Y)).Append(' ')
                        .Append(Numbers.Of(p.Z));
                    if (options.SerializeW) text.Append(" 1");
                    text.Append('\n');
                }
                // a point cloud's "p" statements name vertices only
                bool uvs = !options.PointCloud && part.UVPolygons != null && part.UVs != null;
                bool normals = !options.PointCloud && part.NormalPolygons != null && part.Normals != null;
                if (uvs)
                {
                    foreach (Vector2 uv in part.UVs)
                        text.Append("vt ").Append(Numbers.Of(uv.X)).Append(' ').Append(Numbers.Of(uv.Y)).Append('\n');
                }
                if (normals)
                {
                    foreach (Vector3 normal in part.Normals)
                    {
                        Vector3 n = options.FlipCoordinateSystem ? SceneExchange.FlipForSave(normal) : normal;
                        text.Append("vn ").Append(Numbers.Of(n.X)).Append(' ').Append(Numbers.Of(n.Y)).Append(' ')
                            .Append(Numbers.Of(n.Z)).Append('\n');
                    }
                }
                if (materials && (part.Material != null || painted))
                {
                    text.Append("usemtl ").Append(part.Material != null ? names[part.Material] : fallback).Append('\n');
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
                    for (int p = 0; p < part.Polygons.Count; p++)
                    {
                        int[] polygon = part.Polygons[p];
                        int[] uv = uvs ? CornersOf(part.UVPolygons, p, polygon, part.UVs.Count) : null;
                        int[] normal = normals ? CornersOf(part.NormalPolygons, p, polygon, part.Normals.Count) : null;
                        text.Append('f');
                        for (int k = 0; k < polygon.Length; k++)
                        {
                            // every corner of a face in one form: v, v/vt, v//vn or v/vt/vn
                            text.Append(' ').Append(written + polygon[k] + 1);
                            if (uv == null && normal == null) continue;
                            text.Append('/');
                            if (uv != null) text.Append(writtenUVs + uv[k] + 1);
                            if (normal != null) text.Append('/').Append(writtenNormals + normal[k] + 1);
                        }
                        text.Append('\n');
                    }
                }
                written += part.Points.Count;
                if (uvs) writtenUVs += part.UVs.Count;
                if (normals) writtenNormals += part.Normals.Count;
            }
            return Encoding.UTF8.GetBytes(text.ToString());
        }

        /// <summary>
        /// Where a target leads, when the library beside that file would be written to the same
        /// place; null when it goes elsewhere. A name that cannot be resolved has no clash: the
        /// save reports why it cannot be made.
        /// </summary>
        private static string LibraryClash(string target, string library)
        {
            try
            {
                using (CompanionFolder folder = CompanionFolder.Of(target, reading: false)) return folder.Clash(library);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
                return null;
            }
        }

        /// <summary>
        /// The items of a polygon's corners in a part's corner list; null when the polygon has
        /// none. A list that does not fit its polygon is a fault of the part, never written.
        /// </summary>
        private static int[] CornersOf(List<int[]> corners, int p, int[] polygon, int items)
        {
            int[] found = p < corners.Count ? corners[p] : null;
            if (found == null) return null;
            if (found.Length != polygon.Length || found.Any(i => i < 0 || i >= items))
                throw new InvalidOperationException("the corner attributes of polygon " + p + " do not fit it");
            return found;
        }

        /// <summary>
        /// The name of the library beside a target: the target's own name with ".mtl" for its
        /// extension, its control characters as spaces and without the blanks around it that a
        /// reader of the "mtllib" line would drop.
        /// </summary>
        private static string LibraryName(string target) =>
            LineNames.Of(Path.GetFileNameWithoutExtension(target)).Trim() + ".mtl";

        /// <summary>
        /// The name each material takes in the file, and that of the fallback (null when no node
        /// without a material follows one). A reader takes the rest of a "usemtl" or "newmtl"
        /// line without the blanks around it, so a name is written as it comes back: a name
        /// that comes back as it is keeps it, byte for byte; any other is written with its
        /// control characters as spaces and trimmed, an empty one as "material", and numbered
        /// ("_2", "_3", ...) where that would meet another material's name, so that no two
        /// materials share a definition.
        /// </summary>
        private static Dictionary<string, string> MaterialNames(List<ScenePart> parts, out string fallback)
        {
            var names = new Dictionary<string, string>(StringComparer.Ordinal);
            var taken = new HashSet<string>(StringComparer.Ordinal);
            var distinct = new List<string>();
            foreach (ScenePart part in parts)
            {
                if (part.Material != null && taken.Add(part.Material)) distinct.Add(part.Material);
            }
            taken.Clear();
            foreach (string name in distinct)
            {
                if (name.Length > 0 && LineNames.Of(name).Trim() == name)
                {
                    names[name] = name;
                    taken.Add(name);
                }
            }
            foreach (string name in distinct)
            {
                if (names.ContainsKey(name)) continue;
                string written = LineNames.Of(name).Trim();
                names[name] = Unique(written.Length > 0 ? written : UnnamedMaterial, taken);
            }
            int first = parts.FindIndex(p => p.Material != null);
            fallback = parts.Skip(first + 1).Any(p => p.Material == null) ? Unique(FallbackName, taken) : null;
            return names;
        }

        private static string Unique(string name, HashSet<string> taken)
        {
            string found = name;
            for (int n = 2; taken.Contains(found); n++) found = name + "_" + n.ToString(CultureInfo.InvariantCulture);
            taken.Add(found);
            return found;
        }

        private static byte[] MaterialLibrary(List<ScenePart> parts, Dictionary<string, string> names, string fallback)
        {
            var text = new StringBuilder("# orbyte stand-in materials\n");
            var seen = new HashSet<string>(StringComparer.Ordinal);
            void Define(string name, Vector3? diffuse, string texture)
            {
                text.Append("newmtl ").Append(name).Append('\n');
                if (diffuse.HasValue)
                {
                    Vector3 d = diffuse.Value;
                    text.Append("Kd ").Append(Numbers.Of(d.X)).Append(' ').Append(Numbers.Of(d.Y)).Append(' ')
                        .Append(Numbers.Of(d.Z)).Append('\n');
                }
                string file = TextureLine(texture);
                if (file != null) text.Append("map_Kd ").Append(file).Append('\n');
            }
            foreach (ScenePart part in parts)
            {
                if (part.Material != null && seen.Add(part.Material))
                    Define(names[part.Material], part.Diffuse, part.DiffuseTexture);
            }
            if (fallback != null) Define(fallback, Render.SceneRasterizer.DefaultDiffuse, null);
            return Encoding.UTF8.GetBytes(text.ToString());
        }

        /// <summary>
        /// The objects of an OBJ input. A "usemtl" applies to the faces and points after it, across
        /// "o" and "g", until the next one; an object whose faces stand under several materials
        /// gives a part per material, each with the object's name, in the order the materials
        /// first apply. Texture coordinates ("vt") and normals ("vn") are kept per face corner.
        /// With the file's name, the diffuse colours ("Kd") and textures ("map_Kd") of its
        /// material libraries ("mtllib") are read from beside it (see ReadLibrary).
        /// </summary>
        public static List<ScenePart> Read(byte[] data, ObjLoadOptions options, string fileName)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            double scale = options?.Scale ?? 1.0;
            var parts = new List<ScenePart>();
            var vertices = new List<Vector3>();
            var uvs = new List<Vector2>();
            var normals = new List<Vector3>();
            var libraries = new List<string>();
            ObjectParts named = null;
            Piece current = null;
            string material = null;
            int number = 0;
            string text = Encoding.UTF8.GetString(data);
            foreach (string raw in text.Split('\n'))
            {
                number++;
                string line = raw.TrimEnd('\r');
                // a byte order mark before the first statement is no part of it
                if (number == 1 && line.Length > 0 && line[0] == '\uFEFF') line = line.Substring(1);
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
                            named = new ObjectParts(statement.Length > 2 ? statement.Substring(2) : "", parts);
                            current = named.For(material);
                            break;
                        case "v":
                            var v = new Vector3(Numbers.Parse(fields[1]), Numbers.Parse(fields[2]), Numbers.Parse(fields[3]));
                            if (flip) v = SceneExchange.FlipForLoad(v);
                            vertices.Add(v * scale);
                            break;
                        case "vt":
                            // a w, where given, is not kept
                            uvs.Add(new Vector2(Numbers.Parse(fields[1]), fields.Length > 2 ? Numbers.Parse(fields[2]) : 0.0));
                            break;
                        case "vn":
                            var n = new Vector3(Numbers.Parse(fields[1]), Numbers.Parse(fields[2]), Numbers.Parse(fields[3]));
                            normals.Add(flip ? SceneExchange.FlipForLoad(n) : n);
                            break;
                        case "f":
                        case "p":
                            if (named == null)
                            {
                                named = new ObjectParts("", parts);
                                current = named.For(material);
                            }
                            else if (!string.Equals(current.Part.Material, material, StringComparison.Ordinal))
                            {
                                current = named.For(material);
                            }
                            bool face = fields[0] == "f";
                            int corners = fields.Length - 1;
                            var polygon = new int[corners];
                            int[] uvCorners = null, normalCorners = null;
                            for (int i = 0; i < corners; i++)
                            {
                                string[] refs = fields[i + 1].Split('/');
                                polygon[i] = current.Point(Index(refs[0], vertices.Count, "vertex", number), vertices);
                                if (!face) continue;
                                // v, v/vt, v//vn or v/vt/vn, the same on every corner of a face
                                if (refs.Length > 3 || (refs.Length == 2 && refs[1].Length == 0)
                                    || (refs.Length == 3 && refs[1].Length == 0 && refs[2].Length == 0))
                                    throw new FormatException();
                                bool hasUV = refs.Length > 1 && refs[1].Length > 0, hasNormal = refs.Length > 2;
                                if (i == 0)
                                {
                                    if (hasUV) uvCorners = new int[corners];
                                    if (hasNormal) normalCorners = new int[corners];
                                }
                                else if (hasUV != (uvCorners != null) || hasNormal != (normalCorners != null))
                                {
                                    throw new ImportException("OBJ line " + number + ": the corners of a face mix the forms "
                                                              + "v, v/vt, v//vn and v/vt/vn: " + Echo.Line(trimmed));
                                }
                                if (hasUV) uvCorners[i] = current.UV(Index(refs[1], uvs.Count, "texture coordinate", number), uvs);
                                if (hasNormal) normalCorners[i] = current.Normal(Index(refs[2], normals.Count, "normal", number), normals);
                            }
                            if (face) current.AddFace(polygon, uvCorners, normalCorners);
                            break;
                        case "usemtl":
                            material = trimmed.Substring(6).Trim();
                            // an object with nothing under a material yet takes this one: a node
                            // without geometry keeps the material written after its "o"
                            if (current != null && current.Empty) current = named.Rename(current, material);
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
                Dictionary<string, LibraryMaterial> found = Materials(fileName, libraries);
                foreach (ScenePart part in parts)
                {
                    if (part.Material != null && found.TryGetValue(part.Material, out LibraryMaterial defined))
                    {
                        part.Diffuse = defined.Diffuse;
                        part.DiffuseTexture = defined.Texture;
                    }
                }
            }
            return parts;
        }

        /// <summary>
        /// The place in its list of the item a face names: counted from 1, or back from the last
        /// item read so far when negative.
        /// </summary>
        private static int Index(string written, int count, string item, int number)
        {
            int index = Numbers.ParseInt(written);
            int found = index < 0 ? count + index : index - 1;
            if (index == 0 || found < 0 || found >= count)
                throw new ImportException("OBJ line " + number + ": no " + item + " " + written);
            return found;
        }

        /// <summary>
        /// A part being read, with the numbers its file's vertices, texture coordinates and
        /// normals have in it: each item is taken in at its first use.
        /// </summary>
        private sealed class Piece
        {
            public readonly ScenePart Part;
            private readonly Dictionary<int, int> points = new Dictionary<int, int>();
            private Dictionary<int, int> uvs, normals;

            public Piece(ScenePart part) => Part = part;

            /// <summary>True until a face or point is read into the part.</summary>
            public bool Empty => Part.Points.Count == 0 && Part.Polygons.Count == 0;

            public int Point(int index, List<Vector3> vertices) => Take(points, Part.Points, index, vertices);

            public int UV(int index, List<Vector2> all)
            {
                uvs ??= new Dictionary<int, int>();
                Part.UVs ??= new List<Vector2>();
                return Take(uvs, Part.UVs, index, all);
            }

            public int Normal(int index, List<Vector3> all)
            {
                normals ??= new Dictionary<int, int>();
                Part.Normals ??= new List<Vector3>();
                return Take(normals, Part.Normals, index, all);
            }

            /// <summary>A face, with the corners of its texture coordinates and normals (null where it has none).</summary>
            public void AddFace(int[] polygon, int[] uvCorners, int[] normalCorners)
            {
                Part.Polygons.Add(polygon);
                Part.UVPolygons = Beside(Part.UVPolygons, uvCorners, Part.Polygons.Count);
                Part.NormalPolygons = Beside(Part.NormalPolygons, normalCorners, Part.Polygons.Count);
            }

            // the corner lists stay null until a face has such corners, then hold an entry per
            // polygon, null for one without them
            private static List<int[]> Beside(List<int[]> list, int[] corners, int polygons)
            {
                if (list == null && corners == null) return null;
                list ??= new List<int[]>(polygons);
                while (list.Count < polygons - 1) list.Add(null);
                list.Add(corners);
                return list;
            }

            private static int Take<T>(Dictionary<int, int> numbers, List<T> mine, int index, List<T> all)
            {
                if (!numbers.TryGetValue(index, out int number))
                {
                    number = mine.Count;
                    numbers[index] = number;
                    mine.Add(all[index]);
                }
                return number;
            }
        }

        /// <summary>The parts of one object, one per material its faces stand under.</summary>
        private sealed class ObjectParts
        {
            private readonly string name;
            private readonly List<ScenePart> parts;
            private readonly Dictionary<string, Piece> painted = new Dictionary<string, Piece>(StringComparer.Ordinal);
            private Piece bare;

            /// <summary>An object, with the parts of the file its own are added to.</summary>
            public ObjectParts(string name, List<ScenePart> parts)
            {
                this.name = name;
                this.parts = parts;
            }

            /// <summary>The object's part under a material (null for none), made when it has none yet.</summary>
            public Piece For(string material)
            {
                Piece piece = material == null ? bare : painted.TryGetValue(material, out Piece p) ? p : null;
                if (piece != null) return piece;
                piece = new Piece(new ScenePart { Name = name, Material = material });
                parts.Add(piece.Part);
                Keep(piece);
                return piece;
            }

            /// <summary>
            /// The object's first part, still empty, under another material. A part under a
            /// second material is only made for a face, so an empty part is the object's only one.
            /// </summary>
            public Piece Rename(Piece piece, string material)
            {
                bare = null;
                painted.Clear();
                piece.Part.Material = material;
                Keep(piece);
                return piece;
            }

            private void Keep(Piece piece)
            {
                if (piece.Part.Material == null) bare = piece;
                else painted[piece.Part.Material] = piece;
            }
        }

        /// <summary>What a material library defines of one material.</summary>
        private sealed class LibraryMaterial
        {
            public Vector3? Diffuse;
            public string Texture;
        }

        /// <summary>
        /// The materials of the libraries found beside the OBJ: in the folder of the file its name
        /// leads to, where a save through that name writes them (see CompanionFolder). A library
        /// is named by the rest of its "mtllib" line, or else by each word of it. A later
        /// definition of a material overrides what an earlier one gave. Where that folder cannot
        /// be found, no library is.
        /// </summary>
        private static Dictionary<string, LibraryMaterial> Materials(string fileName, List<string> libraries)
        {
            var materials = new Dictionary<string, LibraryMaterial>(StringComparer.Ordinal);
            var read = new HashSet<string>(StringComparer.Ordinal);
            CompanionFolder folder;
            try
            {
                folder = CompanionFolder.Of(fileName, reading: true);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException)
            {
                return materials;
            }
            using (folder)
            {
                foreach (string named in libraries)
                {
                    if (!read.Add(named)) continue;
                    if (ReadLibrary(folder, named, materials)) continue;
                    foreach (string word in named.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries))
                    {
                        if (word != named && read.Add(word)) ReadLibrary(folder, word, materials);
                    }
                }
            }
            return materials;
        }

        /// <summary>
        /// Reads one library into the materials; false when it is taken as absent. Only a plain
        /// file name is looked for, in the OBJ's folder: a name with a path separator, "." or
        /// ".." is passed over, so that no name written in an OBJ reaches outside its folder.
        /// A symbolic link in the folder is followed wherever it points: the folder and its
        /// links are the user's. A library that is not there, is not a regular file (a FIFO or
        /// a device is not even opened, so nothing waits), is empty or larger than LibraryCap,
        /// or cannot be read, is absent, and that is no error: its materials keep no colour. It
        /// is read a line at a time, and a damaged line is passed over (the geometry is the
        /// user's data, the library an optional companion).
        /// </summary>
        private static bool ReadLibrary(CompanionFolder folder, string name, Dictionary<string, LibraryMaterial> materials)
        {
            if (name.Length == 0 || name == "." || name == ".." || name.IndexOfAny(new[] { '/', '\\', '\0' }) >= 0) return false;
            var defined = new Dictionary<string, LibraryMaterial>(StringComparer.Ordinal);
            try
            {
                using (Stream file = folder.TryOpenRegular(name))
                {
                    if (file == null) return false;
                    long size = file.Length;
                    if (size == 0 || size > LibraryCap) return false;
                    using (var capped = new CappedStream(file, LibraryCap))
                    using (var reader = new StreamReader(capped, new UTF8Encoding(false), true))
                    {
                        LibraryMaterial current = null;
                        for (string line; (line = reader.ReadLine()) != null;) current = Statement(line, current, defined);
                        // a file that grew past the cap while it was read is absent as well
                        if (capped.Overflowed) return false;
                    }
                }
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException || e is ArgumentException)
            {
                // an ArgumentException: a name the system cannot be given (a character UTF-8 cannot hold)
                return false;
            }
            foreach (KeyValuePair<string, LibraryMaterial> pair in defined)
            {
                if (!materials.TryGetValue(pair.Key, out LibraryMaterial earlier)) materials[pair.Key] = pair.Value;
                else
                {
                    earlier.Diffuse = pair.Value.Diffuse ?? earlier.Diffuse;
                    earlier.Texture = pair.Value.Texture ?? earlier.Texture;
                }
            }
            return true;
        }

        /// <summary>
        /// One line of a library read into the materials; the material the lines after it define.
        /// A statement word is taken in any case of its ASCII letters ("kd", "MAP_KD", "NewMtl"), as
        /// common readers take it.
        /// </summary>
        private static LibraryMaterial Statement(string raw, LibraryMaterial current, Dictionary<string, LibraryMaterial> materials)
        {
            string line = raw.Trim();
            if (line.Length == 0 || line[0] == '#') return current;
            string[] fields = line.Split(new[] { ' ', '\t' }, StringSplitOptions.RemoveEmptyEntries);
            string statement = AsciiLower(fields[0]);
            if (statement == "newmtl")
            {
                string name = line.Substring(statement.Length).Trim();
                if (!materials.TryGetValue(name, out LibraryMaterial material))
                {
                    material = new LibraryMaterial();
                    materials[name] = material;
                }
                return material;
            }
            if (current == null) return null;
            if (statement == "kd")
            {
                // one value stands for all three; a spectral or CIE XYZ colour is not read, and a
                // damaged colour is passed over
                if (fields.Length == 2 && TryNumber(fields[1], out double grey)) current.Diffuse = new Vector3(grey, grey, grey);
                else if (fields.Length == 4 && TryNumber(fields[1], out double r) && TryNumber(fields[2], out double g)
                         && TryNumber(fields[3], out double b))
                    current.Diffuse = new Vector3(r, g, b);
            }
            else if (statement == "map_kd")
            {
                current.Texture = TextureFile(line) ?? current.Texture;
            }
            return current;
        }

        /// <summary>The word with its ASCII capitals made small, every other character as it is.</summary>
        private static string AsciiLower(string word)
        {
            int first = 0;
            while (first < word.Length && (word[first] < 'A' || word[first] > 'Z')) first++;
            if (first == word.Length) return word;
            var text = new StringBuilder(word);
            for (int i = first; i < text.Length; i++)
            {
                if (text[i] >= 'A' && text[i] <= 'Z') text[i] = (char)(text[i] + ('a' - 'A'));
            }
            return text.ToString();
        }

        /// <summary>An option word of a texture statement: how many words it takes, and what each must be.</summary>
        private sealed class TextureOption
        {
            public readonly int Least, Most;
            public readonly Func<string, bool> Fits;

            public TextureOption(int least, int most, Func<string, bool> fits)
            {
                Least = least;
                Most = most;
                Fits = fits;
            }
        }

        private static readonly Func<string, bool> OnOff = w => AsciiLower(w) == "on" || AsciiLower(w) == "off";

        private static readonly Func<string, bool> Channel = w => AsciiLower(w) is "r" or "g" or "b" or "m" or "l" or "z";

        private static readonly Func<string, bool> Projection = w => AsciiLower(w) is "sphere" or "cube_top" or "cube_bottom"
            or "cube_front" or "cube_back" or "cube_left" or "cube_right";

        private static readonly Func<string, bool> Number = IsDecimal;

        // the option words of a texture statement (in small letters; a word is matched in any case
        // of its letters) and their arguments: -o, -s and -t take one to three numbers, -mm two,
        // every other option one
        private static readonly Dictionary<string, TextureOption> TextureOptions = new Dictionary<string, TextureOption>(StringComparer.Ordinal)
        {
            ["-blendu"] = new TextureOption(1, 1, OnOff),
            ["-blendv"] = new TextureOption(1, 1, OnOff),
            ["-cc"] = new TextureOption(1, 1, OnOff),
            ["-clamp"] = new TextureOption(1, 1, OnOff),
            ["-imfchan"] = new TextureOption(1, 1, Channel),
            ["-type"] = new TextureOption(1, 1, Projection),
            ["-bm"] = new TextureOption(1, 1, Number),
            ["-boost"] = new TextureOption(1, 1, Number),
            ["-texres"] = new TextureOption(1, 1, Number),
            ["-mm"] = new TextureOption(2, 2, Number),
            ["-o"] = new TextureOption(1, 3, Number),
            ["-s"] = new TextureOption(1, 3, Number),
            ["-t"] = new TextureOption(1, 3, Number),
        };

        /// <summary>
        /// The file name of a texture statement ("map_Kd -s 1 1 1 wood.png"): the rest of the line
        /// after the statement's options, spaces inside it kept, without the "./" that the writer
        /// puts before a name a reader would otherwise take for an option or trim (TextureLine);
        /// null when nothing is left, or an option lacks its arguments or has one of the wrong
        /// kind. Only the option words of TextureOptions are options, each taking its own
        /// arguments; a word that begins with "-" and is no option begins the name.
        /// </summary>
        private static string TextureFile(string line)
        {
            var words = new List<(int Start, string Word)>();
            for (int i = 0; i < line.Length;)
            {
                while (i < line.Length && (line[i] == ' ' || line[i] == '\t')) i++;
                int start = i;
                while (i < line.Length && line[i] != ' ' && line[i] != '\t') i++;
                if (i > start) words.Add((start, line.Substring(start, i - start)));
            }
            int at = 1;
            while (at < words.Count && TextureOptions.TryGetValue(AsciiLower(words[at].Word), out TextureOption option))
            {
                at++;
                int taken = 0;
                while (taken < option.Most && at < words.Count && option.Fits(words[at].Word))
                {
                    taken++;
                    at++;
                }
                if (taken < option.Least) return null;
            }
            if (at == words.Count) return null;
            string name = line.Substring(words[at].Start).Trim();
            return name.StartsWith("./", StringComparison.Ordinal) && NeedsGuard(name, 2) ? name.Substring(2) : name;
        }

        /// <summary>
        /// A texture's file name as its map statement writes it; null when nothing is left of it.
        /// Its control characters are spaces and the blanks at its end are dropped, as every reader
        /// drops them. A name a reader would take for an option ("-clamp on.png") or trim
        /// (" lead.png") is written after "./" ("./-clamp on.png"), the same file beside the
        /// library; so is a name that holds such a name after "./" ("./-x.png" as "././-x.png"),
        /// so that TextureFile, taking off one "./" where it guards such a name, gives back every
        /// name as it was set.
        /// </summary>
        private static string TextureLine(string texture)
        {
            string file = LineNames.Of(texture)?.TrimEnd();
            if (string.IsNullOrEmpty(file)) return null;
            return NeedsGuard(file, 0) ? "./" + file : file;
        }

        /// <summary>
        /// Whether the name from a position on, past any "./" before it, begins with a "-" or a
        /// blank: a name that needs "./" before it on a map statement's line.
        /// </summary>
        private static bool NeedsGuard(string name, int at)
        {
            while (at + 1 < name.Length && name[at] == '.' && name[at + 1] == '/') at += 2;
            return at < name.Length && (name[at] == '-' || char.IsWhiteSpace(name[at]));
        }

        /// <summary>
        /// Whether a word is a decimal number as a library writes one: a sign, digits with a
        /// point among or around them, an exponent; never a word such as "nan" or "infinity".
        /// </summary>
        private static bool IsDecimal(string word)
        {
            int i = 0;
            if (i < word.Length && (word[i] == '+' || word[i] == '-')) i++;
            int digits = 0;
            while (i < word.Length && char.IsAsciiDigit(word[i])) { i++; digits++; }
            if (i < word.Length && word[i] == '.')
            {
                i++;
                while (i < word.Length && char.IsAsciiDigit(word[i])) { i++; digits++; }
            }
            if (digits == 0) return false;
            if (i < word.Length && (word[i] == 'e' || word[i] == 'E'))
            {
                i++;
                if (i < word.Length && (word[i] == '+' || word[i] == '-')) i++;
                int exponent = 0;
                while (i < word.Length && char.IsAsciiDigit(word[i])) { i++; exponent++; }
                if (exponent == 0) return false;
            }
            return i == word.Length;
        }

        private static bool TryNumber(string text, out double value) =>
            double.TryParse(text, NumberStyles.Float, CultureInfo.InvariantCulture, out value);
    }
}
