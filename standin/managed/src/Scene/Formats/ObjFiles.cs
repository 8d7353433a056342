using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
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
}
