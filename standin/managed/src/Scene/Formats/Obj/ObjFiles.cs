using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// Wavefront OBJ: one object per node, faces over the file's running vertex numbers, with
    /// texture coordinates and normals per corner; the materials in a library beside the file.
    /// </summary>
    internal static partial class ObjFiles
    {
        /// <summary>The material of a node without one, in the colour the renderer gives it.</summary>
        public const string FallbackName = "default";

        /// <summary>The base of the name of a material whose name is empty, or blank, in the file.</summary>
        public const string UnnamedMaterial = "material";

        /// <summary>
        /// The first line of every OBJ this library writes: a file that begins with it keeps its
        /// colours as written (Read), so that a colour past 1 in a scene comes back as it was saved.
        /// </summary>
        private const string Signature = "# orbyte stand-in OBJ";

        /// <summary>The size past which a material library is taken as absent.</summary>
        public const int LibraryCap = 4 << 20;

        /// <summary>
        /// What writes the parts as an OBJ, once they are checked: every point, and every
        /// texture coordinate and normal its faces name, finite. The material library goes into
        /// `companions` under its name beside the target.
        /// </summary>
        public static Action<Stream> Write(List<SavedPart> parts, ObjSaveOptions options, string target,
            Dictionary<string, Action<Stream>> companions)
        {
            bool materials = options.EnableMaterials && parts.Any(p => p.Material != null);
            // a usemtl holds until the next one, so each object after the first material names
            // its own, the fallback's for a node without one
            string fallback = null;
            Dictionary<Shading.Material, string> names = materials ? MaterialNames(parts, out fallback) : null;
            string library = null;
            // without a target there is nowhere to put the library: the file names none rather
            // than one that is never written. Nor has a target that is not a regular file (a
            // pipe, a FIFO, a device, one of the process's descriptors): it is written as a stream
            if (materials && target != null && FileReplacement.WritesRegularFile(target))
            {
                library = LibraryName(target);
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
            }
            foreach (SavedPart part in parts) FiniteValues.CheckDoubles(part, part.Refusal, !options.PointCloud, true);
            if (library != null) companions[library] = stream => BlockWriter.To(stream, w => MaterialLibrary(w, parts, names, fallback));
            return stream => BlockWriter.To(stream, w => Write(w, parts, options, library, names, fallback));
        }

        private static void Write(BlockWriter text, List<SavedPart> parts, ObjSaveOptions options, string library,
            Dictionary<Shading.Material, string> names, string fallback)
        {
            text.Text(Signature).Char('\n');
            if (library != null) text.Text("mtllib ").Text(library).Char('\n');
            bool painted = false;
            int written = 0, writtenUVs = 0, writtenNormals = 0;
            foreach (SavedPart part in parts)
            {
                text.Text("o ").Text(LineNames.Of(part.Name)).Char('\n');
                foreach (SavedPiece piece in part.Pieces)
                {
                    // a colour is written on its vertex's line, where the geometry gives it by point
                    CornerItems colours = piece.Colours != null && piece.Colours.ByPoint ? piece.Colours : null;
                    for (int i = 0; i < piece.Count; i++)
                    {
                        Vector3 point = piece.Written(i);
                        Vector3 p = options.FlipCoordinateSystem ? SceneExchange.FlipForSave(point) : point;
                        text.Text("v ").Number(p.X).Char(' ').Number(p.Y).Char(' ').Number(p.Z);
                        if (colours != null)
                        {
                            // x y z r g b, without a w, which would make it seven numbers no reader takes alike
                            int n = colours.PointNumber(i);
                            Vector4 c = n >= 0 ? colours.Colour(n) : White;
                            if (!FiniteValues.Finite(c)) throw piece.Became("colour of point " + i, FiniteValues.Shown(c));
                            text.Char(' ').Number(c.X).Char(' ').Number(c.Y).Char(' ').Number(c.Z);
                        }
                        else if (options.SerializeW) text.Text(" 1");
                        text.Char('\n');
                    }
                }
                // a point cloud's "p" statements name vertices only; the texture coordinates and
                // normals written are those of the faces' corners
                bool uvs = !options.PointCloud && part.UVCount > 0;
                bool normals = !options.PointCloud && part.NormalCount > 0;
                foreach (SavedPiece piece in part.Pieces)
                {
                    if (!uvs || piece.Mesh == null || piece.UVs == null) continue;
                    for (int i = 0; i < piece.UVs.Count; i++)
                    {
                        Vector2 uv = piece.UVs.UV(i);
                        if (!FiniteValues.Finite(uv)) throw piece.Became("texture coordinate", FiniteValues.Shown(uv));
                        text.Text("vt ").Number(uv.X).Char(' ').Number(uv.Y).Char('\n');
                    }
                }
                foreach (SavedPiece piece in part.Pieces)
                {
                    if (!normals || piece.Mesh == null || piece.Normals == null) continue;
                    for (int i = 0; i < piece.Normals.Count; i++)
                    {
                        Vector3 normal = piece.Normals.Normal(i);
                        if (!FiniteValues.Finite(normal)) throw piece.Became("normal", FiniteValues.Shown(normal));
                        Vector3 n = options.FlipCoordinateSystem ? SceneExchange.FlipForSave(normal) : normal;
                        text.Text("vn ").Number(n.X).Char(' ').Number(n.Y).Char(' ').Number(n.Z).Char('\n');
                    }
                }
                if (names != null && (part.MaterialObject != null || painted))
                {
                    text.Text("usemtl ").Text(part.MaterialObject != null ? names[part.MaterialObject] : fallback).Char('\n');
                    painted = true;
                }
                if (options.PointCloud)
                {
                    if (part.HasGeometry)
                    {
                        text.Char('p');
                        for (int i = 0; i < part.PointCount; i++) text.Char(' ').Number(written + i + 1L);
                        text.Char('\n');
                    }
                }
                else
                {
                    for (int at = 0; at < part.Pieces.Count; at++)
                    {
                        SavedPiece piece = part.Pieces[at];
                        if (!piece.IsCloud || piece.Count == 0) continue;
                        text.Char('p');
                        long first = written + part.FirstPoint(at) + 1L;
                        for (int i = 0; i < piece.Count; i++) text.Char(' ').Number(first + i);
                        text.Char('\n');
                    }
                    for (int at = 0; at < part.Pieces.Count; at++)
                    {
                        SavedPiece piece = part.Pieces[at];
                        long firstUV = writtenUVs + part.FirstUV(at) + 1L, firstNormal = writtenNormals + part.FirstNormal(at) + 1L;
                        for (int p = 0; p < piece.PolygonCount; p++)
                        {
                            int[] polygon = piece.Polygon(p, part.FirstPoint(at));
                            int[] uv = uvs ? piece.UVs?.Corners(p) : null;
                            int[] normal = normals ? piece.Normals?.Corners(p) : null;
                            text.Char('f');
                            for (int k = 0; k < polygon.Length; k++)
                            {
                                // every corner of a face in one form: v, v/vt, v//vn or v/vt/vn
                                text.Char(' ').Number(written + polygon[k] + 1L);
                                if (uv == null && normal == null) continue;
                                text.Char('/');
                                if (uv != null) text.Number(firstUV + uv[k]);
                                if (normal != null) text.Char('/').Number(firstNormal + normal[k]);
                            }
                            text.Char('\n');
                        }
                    }
                }
                written += part.PointCount;
                if (uvs) writtenUVs += part.UVCount;
                if (normals) writtenNormals += part.NormalCount;
            }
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
        /// materials share a definition (a material is itself, not its name: two of one name,
        /// or two without one, are two definitions, and one material on many nodes is one).
        /// </summary>
        private static Dictionary<Shading.Material, string> MaterialNames(List<SavedPart> parts, out string fallback)
        {
            var names = new Dictionary<Shading.Material, string>(ReferenceEqualityComparer.Instance);
            var taken = new HashSet<string>(StringComparer.Ordinal);
            // one definition a material, however many nodes share it, and one for each of two
            // materials that share a name, or have none
            var distinct = new List<SavedPart>();
            foreach (SavedPart part in parts)
            {
                if (part.MaterialObject != null && names.TryAdd(part.MaterialObject, null)) distinct.Add(part);
            }
            // the names that come back as they are keep them, the first material of each name
            // first; then the rest, numbered past every name kept
            foreach (SavedPart part in distinct)
            {
                string name = part.Material;
                if (name.Length > 0 && LineNames.Of(name).Trim() == name && taken.Add(name)) names[part.MaterialObject] = name;
            }
            foreach (SavedPart part in distinct)
            {
                if (names[part.MaterialObject] != null) continue;
                string written = LineNames.Of(part.Material).Trim();
                names[part.MaterialObject] = Unique(written.Length > 0 ? written : UnnamedMaterial, taken);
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

        /// <summary>
        /// The objects of an OBJ input. A "usemtl" applies to the faces and points after it, across
        /// "o" and "g", until the next one; an object whose faces stand under several materials
        /// gives a part per material, each with the object's name, in the order the materials
        /// first apply. Texture coordinates ("vt") and normals ("vn") are kept per face corner,
        /// and the points of an object's point statements ("p") are its point cloud; a vertex that
        /// nothing names stays in the part it is written in (Loose). With the
        /// file's name, the definitions of its material libraries ("mtllib") are read from beside
        /// it (see ReadLibrary); without a name, from beside the file on disk a stream reads,
        /// where it names one (CompanionFolder.OfStream), and from nowhere else. A line ends at a line feed, a carriage return or both, a
        /// comment's too. What the read holds beside the input is the file's items in lists
        /// sized once by a first count of their statements, a number a corner, and the parts'
        /// polygons: no string of the whole input, nor an object a statement; a part that takes
        /// every item of a list in the file's order (a file of one object) takes the list itself.
        /// </summary>
        public static List<ScenePart> Read(byte[] data, ObjLoadOptions options, string fileName, Stream source = null) =>
            Read(new MemoryStream(data, false), 0, false, options, fileName, source, out _);

        /// <summary>
        /// The objects of the OBJ from `start` of a stream that seeks to where it gives no more
        /// (`end`), no further than Blocks.Limit where they are `counted`, read through a
        /// bounded window (ObjText): their statements counted in a first pass, read in a second,
        /// refused as changed where the second reads other bytes than the first.
        /// </summary>
        public static List<ScenePart> Read(Stream input, long start, bool counted, ObjLoadOptions options, string fileName,
            Stream source, out long end)
        {
            var data = new ObjText(input, start, counted);
            var runs = new List<int>();
            int vertexCount = Statements(data, runs, out int uvCount, out int normalCount, out int faceCount, out bool own,
                                         out string foreign, out int foreignLine);
            // lines that are none of the format's statements, and no statement among them: the
            // content of another program's format under the name, or text other than ASCII or
            // UTF-8 (UTF-16 has a zero byte in every ASCII character), not an empty scene
            if (foreign != null)
                throw new ImportException("OBJ: no line is an OBJ statement (v, vt, vn, f, l, p, o, g, usemtl, ...); line "
                                          + foreignLine + " is " + Echo.Line(foreign)
                                          + ": the content is of another format, or text other than ASCII or UTF-8");
            data.Counted();
            end = data.End;
            List<ScenePart> parts;
            List<string> libraries;
            try
            {
                parts = Read(data, runs, vertexCount, faceCount, own, options, out libraries);
            }
            catch (ImportException)
            {
                // a refusal of bytes other than the first pass read names the change, not them
                if (data.Changed()) throw ObjText.Change();
                throw;
            }
            data.Passed();
            bool materials = options?.EnableMaterials ?? true;
            if ((fileName != null || source != null) && materials && libraries.Count > 0 && parts.Any(p => p.Material != null))
            {
                Dictionary<string, MtlMaterial> found = Materials(fileName, source, libraries);
                foreach (ScenePart part in parts)
                {
                    if (part.Material != null && found.TryGetValue(part.Material, out MtlMaterial defined))
                        part.Definition = defined;
                }
            }
            return parts;
        }

        private static List<ScenePart> Read(ObjText data, List<int> runs, int vertexCount, int faceCount, bool own,
            ObjLoadOptions options, out List<string> libraries)
        {
            var read = new Reading(data, runs, vertexCount, faceCount, options);
            libraries = read.Libraries;
            return read.Parts(own);
        }

        /// <summary>
        /// One read of an OBJ's statements into its parts, a method a statement: the loop over
        /// the lines stays small, so that the runtime's recompilation of it while it runs (which
        /// compiles the whole method again, its callees inlined) costs a small method's room, not
        /// the 8 MB the reader of every statement in one method took.
        /// </summary>
        private sealed class Reading
        {
            private readonly ObjText data;
            private readonly bool flip;
            private readonly double scale;
            private readonly int faceCount, vertexCount;
            private readonly List<Piece> pieces = new List<Piece>();
            // the vertices as a mesh holds them, in the runs of the file's objects
            private readonly Runs vertices;
            // the texture coordinates and normals as their elements hold them
            private readonly Runs uvs, normals;
            // the vertices' colours, once one has a colour, and the vertices given one
            private List<Vector4> colours;
            private NumberSet coloured;
            // whether a colour component goes past 1, and whether every one is a whole number:
            // the file's colours are then 0 to 255
            private bool past, whole = true;
            public readonly List<string> Libraries = new List<string>();
            private ObjectParts named;
            private Piece current;
            // the part being read from each vertex on: a vertex no face or point statement names
            // is kept in the part it stands in (Loose)
            private readonly List<(int Vertex, Piece Part)> from = new List<(int Vertex, Piece Part)>();
            private string material;
            private int number;
            // the corners of the statement being read, kept from one statement to the next
            private readonly Corners corners = new Corners();
            // the first part to take a face is sized for every face after it, which is exact
            // for a file of one object and costs the others a number a face at most
            private int facesBefore;
            private bool sized;
            // the run being read, and whether a part was given the count of its corners
            private readonly List<int> runs;
            private int run;
            private bool hinted;

            public Reading(ObjText data, List<int> runs, int vertexCount, int faceCount, ObjLoadOptions options)
            {
                this.data = data;
                this.faceCount = faceCount;
                this.vertexCount = vertexCount;
                this.runs = runs;
                flip = options?.FlipCoordinateSystem ?? false;
                scale = options?.Scale ?? 1.0;
                vertices = new Runs(runs, 0);
                uvs = new Runs(runs, 1);
                normals = new Runs(runs, 2);
            }

            private void Enter(Piece piece)
            {
                current = piece;
                from.Add((vertices.Count, piece));
                // the run's first part sizes its corner lists by the run's corners, exact for an
                // object of one material; a part made after it starts small
                if (hinted) return;
                int place = Runs.RunCounts * run + 3;
                piece.Corners = place < runs.Count ? runs[place] : 0;
                hinted = true;
            }

            // the part that takes the geometry of a statement: the object's under the material
            // that applies, a nameless object's before any "o" or "g"
            private void Taking()
            {
                if (named == null)
                {
                    named = new ObjectParts("", pieces);
                    Enter(named.For(material));
                }
                else if (!string.Equals(current.Part.Material, material, StringComparison.Ordinal))
                {
                    Enter(named.For(material));
                }
            }

            /// <summary>Reads every statement, then gives the parts their items.</summary>
            public List<ScenePart> Parts(bool own)
            {
                // the lines a statement continued over past its first
                int continued = 0;
                for (long start = data.Start, next; data.More(start); start = next)
                {
                    number += 1 + continued;
                    continued = 0;
                    ReadOnlySpan<byte> line = data.Line(start, out next, number);
                    ReadOnlySpan<byte> trimmed = Trimmed(line);
                    if (trimmed.Length == 0 || trimmed[0] == '#') continue;
                    ReadOnlySpan<byte> rest = trimmed;
                    ReadOnlySpan<byte> keyword = Field(ref rest);
                    if (!TakesName(keyword))
                    {
                        rest = Uncommented(rest);
                        if (GoesOn(rest))
                        {
                            trimmed = line = Continued(data, Uncommented(trimmed), ref next, out continued);
                            rest = trimmed;
                            // the keyword again, from the joined statement: the window that held it moved
                            keyword = Field(ref rest);
                        }
                    }
                    try
                    {
                        Statement(keyword, rest, line, trimmed);
                    }
                    catch (Exception e) when (e is FormatException || e is OverflowException || e is IndexOutOfRangeException)
                    {
                        throw new ImportException("OBJ line " + number + " is malformed: " + Echo.Line(Text(trimmed)));
                    }
                }
                return Finished(own);
            }

            private void Statement(ReadOnlySpan<byte> keyword, ReadOnlySpan<byte> rest, ReadOnlySpan<byte> line, ReadOnlySpan<byte> trimmed)
            {
                if (keyword.SequenceEqual("v"u8)) Vertex(rest, trimmed);
                else if (keyword.SequenceEqual("vt"u8))
                {
                    // a w, where given, is not kept; the rest is kept where a face names it,
                    // and checked there (Named)
                    double u = Coordinate(ref rest);
                    ReadOnlySpan<byte> second = Field(ref rest);
                    uvs.Add(new Vector4(u, second.Length > 0 ? Numbers.Parse(second) : 0.0, 0.0, 1.0));
                }
                else if (keyword.SequenceEqual("vn"u8))
                {
                    var n = new Vector3(Coordinate(ref rest), Coordinate(ref rest), Coordinate(ref rest));
                    if (flip) n = SceneExchange.FlipForLoad(n);
                    normals.Add(new Vector4(n.X, n.Y, n.Z, 0.0));
                }
                else if (keyword.SequenceEqual("f"u8) || keyword.SequenceEqual("p"u8)) Face(keyword[0] == (byte)'f', rest, trimmed);
                else if (keyword.SequenceEqual("l"u8))
                {
                    // a line's texture coordinates ("l 1/1 2/2") are not kept; a line of one
                    // point joins nothing and is passed over, as a short face is
                    corners.Read(rest, false, vertices.Count, uvs.Count, normals.Count, number, trimmed);
                    if (corners.Count < 2) return;
                    Taking();
                    current.AddLine(corners.Points().ToArray());
                }
                else if (keyword.SequenceEqual("o"u8) || keyword.SequenceEqual("g"u8))
                {
                    vertices.Next();
                    uvs.Next();
                    normals.Next();
                    run++;
                    hinted = false;
                    string statement = Text(line).TrimStart();
                    named = new ObjectParts(statement.Length > 2 ? statement.Substring(2) : "", pieces);
                    Enter(named.For(material));
                }
                else if (keyword.SequenceEqual("usemtl"u8))
                {
                    material = Text(trimmed).Substring(6).Trim();
                    // an object with nothing under a material yet takes this one: a node
                    // without geometry keeps the material written after its "o"
                    if (current != null && current.Empty) current = named.Rename(current, material);
                }
                else if (keyword.SequenceEqual("mtllib"u8))
                {
                    Libraries.Add(Text(trimmed).Substring(6).Trim());
                }
            }

            private void Vertex(ReadOnlySpan<byte> rest, ReadOnlySpan<byte> trimmed)
            {
                var v = new Vector3(Coordinate(ref rest), Coordinate(ref rest), Coordinate(ref rest));
                // x y z r g b: six numbers give the vertex a colour; four are a w, which is not kept
                ReadOnlySpan<byte> after = rest;
                Field(ref after);
                Field(ref after);
                if (Field(ref after).Length > 0 && Field(ref after).Length == 0)
                {
                    var colour = new Vector4(Coordinate(ref rest), Coordinate(ref rest), Coordinate(ref rest), 1.0);
                    if (!FiniteValues.Finite(colour)) throw FiniteValues.NotFiniteLine("OBJ", number, "vertex colour", Text(trimmed));
                    if (colours == null)
                    {
                        // the vertices before the first colour are white, as those after without one
                        colours = new List<Vector4>(Math.Max(vertexCount, vertices.Count + 1));
                        coloured = new NumberSet(Math.Max(vertexCount, vertices.Count + 1));
                        for (int i = 0; i < vertices.Count; i++) colours.Add(White);
                    }
                    coloured.Add(vertices.Count);
                    colours.Add(colour);
                    past |= colour.X > 1 || colour.Y > 1 || colour.Z > 1;
                    whole &= Whole(colour.X) && Whole(colour.Y) && Whole(colour.Z);
                }
                else colours?.Add(White);
                // every vertex is kept, in the part it stands in when nothing names it (Loose)
                if (!FiniteValues.Finite(v)) throw FiniteValues.NotFiniteLine("OBJ", number, "vertex", Text(trimmed));
                if (flip) v = SceneExchange.FlipForLoad(v);
                // the scale of the options may carry a finite vertex past the range of a double
                Vector3 scaled = v * scale;
                if (!FiniteValues.Finite(scaled))
                    throw FiniteValues.NotFiniteLine("OBJ", number, "vertex", Text(trimmed), " once scaled by " + Numbers.Of(scale));
                vertices.Add(new Vector4(scaled.X, scaled.Y, scaled.Z, 1.0));
            }

            private void Face(bool face, ReadOnlySpan<byte> rest, ReadOnlySpan<byte> trimmed)
            {
                int remaining = face ? faceCount - facesBefore++ : 0;
                corners.Read(rest, face, vertices.Count, uvs.Count, normals.Count, number, trimmed);
                // a face of fewer than three corners bounds no surface, and no writer
                // could save it: it is passed over with its corners, as other readers
                // pass it over, and so is a point statement that names no point
                if (corners.Count < (face ? 3 : 1)) return;
                if (corners.HasUVs) Named(corners.UVs(), uvs, data, true);
                if (corners.HasNormals) Named(corners.Normals(), normals, data, false);
                Taking();
                if (face && !sized)
                {
                    current.Part.Polygons.Capacity = Math.Max(current.Part.Polygons.Capacity, remaining);
                    sized = true;
                }
                if (face) current.AddFace(corners.Points().ToArray(), corners.HasUVs ? corners.UVs() : default,
                                          corners.HasNormals ? corners.Normals() : default, corners.HasUVs, corners.HasNormals);
                else current.AddPoints(corners.Points());
            }

            private List<ScenePart> Finished(bool own)
            {
                if (past && whole && !own)
                {
                    // many tools write a colour's components as whole numbers of 0 to 255; the file
                    // is judged whole, so that its colours keep their ratios (a vertex of "1 1 1"
                    // beside one of "255 0 0" is near black, not white). A colour of a fraction is
                    // of 0 to 1, or past 1 where it is light (1.02), and every colour of its file
                    // stays as written; so does a file of this library's own, of the scene's colours
                    foreach (int i in coloured.Members())
                    {
                        Vector4 c = colours[i];
                        colours[i] = new Vector4(c.X / 255.0, c.Y / 255.0, c.Z / 255.0, 1.0);
                    }
                }
                var vertexSet = new NumberSet(vertices.Count);
                Loose(vertices.Count, from, pieces, vertexSet);
                NumberSet uvSet = uvs.Count > 0 ? new NumberSet(uvs.Count) : null;
                NumberSet normalSet = normals.Count > 0 ? new NumberSet(normals.Count) : null;
                var parts = new List<ScenePart>(pieces.Count);
                foreach (Piece piece in pieces)
                {
                    piece.Finish(vertices, uvs, normals, colours, coloured, vertexSet, uvSet, normalSet);
                    parts.Add(piece.Part);
                }
                return parts;
            }
        }

        /// <summary>
        /// Gives each vertex that no face or point statement names to the part it stands in: the
        /// part of the object (or of the material) read last before it, the first part when it
        /// stands before any, a nameless part of its own when the file has none. An object keeps
        /// every vertex written in it (a sphere's repeated poles), so that a file saved, opened
        /// and saved again is written the same.
        /// </summary>
        private static void Loose(int vertices, List<(int Vertex, Piece Part)> from, List<Piece> pieces, NumberSet named)
        {
            foreach (Piece piece in pieces) piece.MarkNamed(named);
            int at = 0;
            for (int v = 0; v < vertices; v++)
            {
                if (named.Contains(v)) continue;
                while (at < from.Count && from[at].Vertex <= v) at++;
                Piece part = at > 0 ? from[at - 1].Part : null;
                if (part == null)
                {
                    if (pieces.Count == 0) new ObjectParts("", pieces).For(null);
                    part = pieces[0];
                }
                part.AddLoose(v);
            }
            named.Clear();
        }

        /// <summary>
        /// Refuses a texture coordinate or normal a face names that is not finite. Only what a
        /// face names is kept, and so checked: a file whose faces name none of them opens.
        /// </summary>
        private static void Named(ReadOnlySpan<int> corners, Runs items, ObjText data, bool uvs)
        {
            foreach (int at in corners)
            {
                Vector4 item = items[at];
                if (uvs && !FiniteValues.Finite(new Vector2(item.X, item.Y))) throw NotFiniteStatement(data, "vt"u8, at, "texture coordinate");
                if (!uvs && !FiniteValues.Finite(new Vector3(item.X, item.Y, item.Z))) throw NotFiniteStatement(data, "vn"u8, at, "normal");
            }
        }

        /// <summary>
        /// The refusal naming the line of the item at `index` among the statements `keyword`,
        /// found again by counting them as Read does: only when one is refused, so that a sound
        /// file pays nothing for it.
        /// </summary>
        private static ImportException NotFiniteStatement(ObjText data, ReadOnlySpan<byte> keyword, int index, string item)
        {
            for (long start = data.Start, next, number = 1, seen = -1; data.More(start); start = next, number++)
            {
                ReadOnlySpan<byte> trimmed = Trimmed(data.Line(start, out next, (int)number)), rest = trimmed;
                if (!Field(ref rest).SequenceEqual(keyword)) continue;
                if (++seen == index) return FiniteValues.NotFiniteLine("OBJ", (int)number, item, Text(trimmed));
            }
            throw new InvalidOperationException("the " + item + " " + index + " has no line");
        }

        /// <summary>
        /// The place in its list of the item a face names: counted from 1, or back from the last
        /// item read so far when negative.
        /// </summary>
        private static int Index(ReadOnlySpan<byte> written, int count, string item, int number)
        {
            int index = Numbers.ParseInt(written);
            int found = index < 0 ? count + index : index - 1;
            if (index == 0 || found < 0 || found >= count)
                throw new ImportException("OBJ line " + number + ": no " + item + " " + Text(written));
            return found;
        }

        /// <summary>Whether the input's first line is the one this library writes first (Signature).</summary>
        private static bool Own(ReadOnlySpan<byte> first) =>
            first.Length == Signature.Length && Encoding.ASCII.GetString(first) == Signature;

        /// <summary>
        /// A statement continued over the lines after it, each but the last ending in a
        /// backslash before any comment, as the format continues one: the lines without their
        /// comments joined, each backslash a blank (a backslash in a comment continues nothing).
        /// `next` moves past the last line taken; `lines` is how many were taken after the first.
        /// Only a statement of numbers continues (Read): a name keeps a backslash at its end.
        /// </summary>
        private static byte[] Continued(ObjText data, ReadOnlySpan<byte> first, ref long next, out int lines)
        {
            var joined = new List<byte>(2 * first.Length);
            lines = 0;
            for (ReadOnlySpan<byte> piece = first; ; lines++)
            {
                piece = piece.TrimEnd(" \t"u8);
                bool goesOn = GoesOn(piece);
                foreach (byte b in goesOn ? piece.Slice(0, piece.Length - 1) : piece) joined.Add(b);
                if (!goesOn || !data.More(next)) break;
                joined.Add((byte)' ');
                // a line after the first has no byte order mark before it (Line's number 0)
                piece = Uncommented(Trimmed(data.Line(next, out next, 0)));
            }
            return joined.ToArray();
        }

        /// <summary>Whether a statement's fields (its comment taken off) end in a backslash, which continues it.</summary>
        private static bool GoesOn(ReadOnlySpan<byte> fields)
        {
            ReadOnlySpan<byte> end = fields.TrimEnd(" \t"u8);
            return end.Length > 0 && end[end.Length - 1] == '\\';
        }

        /// <summary>
        /// The place in its list of the texture coordinate or normal a corner names, as Index
        /// counts it; false when the list holds no such item. A field that is no whole number
        /// is malformed.
        /// </summary>
        private static bool Reference(ReadOnlySpan<byte> written, int count, out int found)
        {
            int index = Numbers.ParseInt(written);
            found = index < 0 ? count + index : index - 1;
            return index != 0 && found >= 0 && found < count;
        }

        private static string Text(ReadOnlySpan<byte> line) => Encoding.UTF8.GetString(line);

        private static bool Whole(double component) => component == Math.Floor(component);

        /// <summary>The colour of a vertex without one, where others have one.</summary>
        private static readonly Vector4 White = new Vector4(1.0, 1.0, 1.0, 1.0);

        /// <summary>
        /// A statement's fields without the comment after them: a '#' begins one wherever it
        /// stands in a statement of numbers (v, vt, vn, f, p, ...). A name (o, g, usemtl,
        /// mtllib) is the rest of its line, '#' and all, as the writer writes it.
        /// </summary>
        private static ReadOnlySpan<byte> Uncommented(ReadOnlySpan<byte> rest)
        {
            int hash = rest.IndexOf((byte)'#');
            return hash < 0 ? rest : rest.Slice(0, hash);
        }

        private static bool TakesName(ReadOnlySpan<byte> keyword) =>
            keyword.SequenceEqual("o"u8) || keyword.SequenceEqual("g"u8) || keyword.SequenceEqual("usemtl"u8)
            || keyword.SequenceEqual("mtllib"u8);

        /// <summary>
        /// How many vertex, texture coordinate, normal and face statements the input holds, read
        /// as Read reads them; and, for an input of no statement of the format (IsStatement) but
        /// lines other than comments, the first of those lines and its number (`foreign`, null
        /// otherwise: a file of comments alone is an OBJ of nothing, as an empty scene is saved).
        /// </summary>
        private static int Statements(ObjText data, List<int> runs, out int uvs, out int normals, out int faces, out bool own,
            out string foreign, out int foreignLine)
        {
            // the vertices, texture coordinates, normals and face corners of each run (Runs.RunCounts):
            // from the start, and from each o or g line
            for (int k = 0; k < Runs.RunCounts; k++) runs.Add(0);
            int vertices = 0;
            uvs = normals = faces = 0;
            own = false;
            foreign = null;
            foreignLine = 0;
            bool stated = false;
            for (long start = data.Start, next, number = 1; data.More(start); start = next, number++)
            {
                ReadOnlySpan<byte> line = data.Line(start, out next, (int)number);
                if (number == 1) own = Own(line);
                ReadOnlySpan<byte> trimmed = Trimmed(line), rest = trimmed;
                ReadOnlySpan<byte> keyword = Field(ref rest);
                // the lines are told apart only until the first statement of the format
                if (!stated && trimmed.Length > 0 && trimmed[0] != '#')
                {
                    stated = IsStatement(Encoding.ASCII.GetString(keyword));
                    if (!stated && foreign == null)
                    {
                        foreign = Text(trimmed);
                        foreignLine = (int)number;
                    }
                }
                int kind = -1;
                if (keyword.SequenceEqual("v"u8))
                {
                    vertices++;
                    kind = 0;
                }
                else if (keyword.SequenceEqual("vt"u8))
                {
                    uvs++;
                    kind = 1;
                }
                else if (keyword.SequenceEqual("vn"u8))
                {
                    normals++;
                    kind = 2;
                }
                else if (keyword.SequenceEqual("f"u8))
                {
                    faces++;
                    int fields = 0;
                    for (ReadOnlySpan<byte> field = Field(ref rest); field.Length > 0 && field[0] != '#'; field = Field(ref rest)) fields++;
                    runs[runs.Count - Runs.RunCounts + 3] += fields;
                }
                else if (keyword.SequenceEqual("o"u8) || keyword.SequenceEqual("g"u8))
                {
                    for (int k = 0; k < Runs.RunCounts; k++) runs.Add(0);
                }
                if (kind >= 0) runs[runs.Count - Runs.RunCounts + kind]++;
            }
            if (stated) foreign = null;
            return vertices;
        }

        private static readonly HashSet<string> statementKeywords = new HashSet<string>(StringComparer.Ordinal)
        {
            "v", "vt", "vn", "vp", "f", "l", "p", "o", "g", "s", "usemtl", "mtllib",
        };

        /// <summary>
        /// Whether a keyword begins one of the format's statements, read or passed over: what
        /// makes an input an OBJ, for its reader and for detection alike. Any other line (a
        /// material given inline, `newmtl` and `Kd`; a tool's `$` line) is passed over.
        /// </summary>
        internal static bool IsStatement(string keyword) => statementKeywords.Contains(keyword);

        /// <summary>
        /// A line without the white space around it, as the text's own Trim takes it off: a line
        /// of ASCII is trimmed where it lies; one with other characters is trimmed as text
        /// (a no-break space is white space there) and given again in new bytes.
        /// </summary>
        private static ReadOnlySpan<byte> Trimmed(ReadOnlySpan<byte> line)
        {
            if (line.IndexOfAnyInRange((byte)0x80, (byte)0xFF) >= 0) return Encoding.UTF8.GetBytes(Text(line).Trim());
            int from = 0, to = line.Length;
            while (from < to && char.IsWhiteSpace((char)line[from])) from++;
            while (to > from && char.IsWhiteSpace((char)line[to - 1])) to--;
            return line.Slice(from, to - from);
        }

        /// <summary>The next field of a statement, parted from the others by spaces and tabs; empty after the last.</summary>
        private static ReadOnlySpan<byte> Field(ref ReadOnlySpan<byte> rest)
        {
            int from = 0;
            while (from < rest.Length && (rest[from] == ' ' || rest[from] == '\t')) from++;
            int to = from;
            while (to < rest.Length && rest[to] != ' ' && rest[to] != '\t') to++;
            ReadOnlySpan<byte> field = rest.Slice(from, to - from);
            rest = rest.Slice(to);
            return field;
        }

        private static double Coordinate(ref ReadOnlySpan<byte> rest)
        {
            ReadOnlySpan<byte> field = Field(ref rest);
            if (field.Length == 0) throw new FormatException("a number is missing");
            return Numbers.Parse(field);
        }

        /// <summary>
        /// The corners of a face or point statement as they are read, in arrays kept from one
        /// statement to the next: the vertex, texture coordinate and normal each names, by its
        /// place in the file's lists.
        /// </summary>
        private sealed class Corners
        {
            private int[] points = new int[8], uvs = new int[8], normals = new int[8];

            public int Count { get; private set; }
            public bool HasUVs { get; private set; }
            public bool HasNormals { get; private set; }

            public ReadOnlySpan<int> Points() => points.AsSpan(0, Count);
            public ReadOnlySpan<int> UVs() => uvs.AsSpan(0, Count);
            public ReadOnlySpan<int> Normals() => normals.AsSpan(0, Count);

            public void Read(ReadOnlySpan<byte> rest, bool face, int vertexCount, int uvCount, int normalCount, int number,
                ReadOnlySpan<byte> statement)
            {
                Count = 0;
                HasUVs = HasNormals = false;
                bool writtenUVs = false, writtenNormals = false;
                for (ReadOnlySpan<byte> field = Field(ref rest); field.Length > 0; field = Field(ref rest))
                {
                    if (Count == points.Length)
                    {
                        Array.Resize(ref points, Count * 2);
                        Array.Resize(ref uvs, Count * 2);
                        Array.Resize(ref normals, Count * 2);
                    }
                    // v, v/vt, v//vn or v/vt/vn, the same on every corner of a face
                    int first = field.IndexOf((byte)'/');
                    ReadOnlySpan<byte> vertex = first < 0 ? field : field.Slice(0, first);
                    points[Count] = Index(vertex, vertexCount, "vertex", number);
                    if (!face)
                    {
                        Count++;
                        continue;
                    }
                    ReadOnlySpan<byte> uv = field.Slice(0, 0), normal = field.Slice(0, 0);
                    int refs = 1;
                    if (first >= 0)
                    {
                        ReadOnlySpan<byte> after = field.Slice(first + 1);
                        int second = after.IndexOf((byte)'/');
                        uv = second < 0 ? after : after.Slice(0, second);
                        refs = 2;
                        if (second >= 0)
                        {
                            normal = after.Slice(second + 1);
                            refs = 3;
                            if (normal.IndexOf((byte)'/') >= 0) refs = 4;
                        }
                    }
                    if (refs > 3) throw new FormatException();
                    // an empty slot names nothing, as the format has it: "1//" is the form v,
                    // "1/1/" the form v/vt
                    bool hasUV = uv.Length > 0, hasNormal = normal.Length > 0;
                    if (Count == 0)
                    {
                        writtenUVs = HasUVs = hasUV;
                        writtenNormals = HasNormals = hasNormal;
                    }
                    else if (hasUV != writtenUVs || hasNormal != writtenNormals)
                    {
                        throw new ImportException("OBJ line " + number + ": the corners of a face mix the forms "
                                                  + "v, v/vt, v//vn and v/vt/vn: " + Echo.Line(Text(statement)));
                    }
                    // a texture coordinate or normal the file does not give (one past those read
                    // so far, or 0) drops those of the face, whose geometry is kept, as other
                    // readers open it; a vertex the file does not give is refused (Index)
                    if (hasUV) HasUVs &= Reference(uv, uvCount, out uvs[Count]);
                    if (hasNormal) HasNormals &= Reference(normal, normalCount, out normals[Count]);
                    Count++;
                }
            }
        }

        /// <summary>
        /// A part being read. Its faces and point statements name the file's vertices, texture
        /// coordinates and normals by their place in the file until Finish takes the items they
        /// name into the part, each list in the file's order, so that a file opens with its
        /// points as it holds them and saves again the same.
        /// </summary>
        private sealed class Piece
        {
            public readonly ScenePart Part;
            private PackedList<int> cloud;
            private PackedList<int> loose;
            // the vertices of each line statement; null until one is read
            private List<int[]> lines;
            // the texture coordinate and normal of each corner of the faces, in their order, -1
            // on a face without; null until a face has one
            private List<int> uvCorners, normalCorners;
            private int corners;

            /// <summary>The corners the first pass counted for the part, which size its corner lists.</summary>
            public int Corners;

            public Piece(ScenePart part) => Part = part;

            /// <summary>True until a face, point or line is read into the part.</summary>
            public bool Empty => Part.Polygons.Count == 0 && cloud == null && lines == null;

            /// <summary>The vertices of a line statement: the part's lines are one Line entity.</summary>
            public void AddLine(int[] points) => (lines ??= new List<int[]>()).Add(points);

            /// <summary>A face, with the corners of its texture coordinates and normals (null where it has none).</summary>
            public void AddFace(int[] polygon, ReadOnlySpan<int> uvs, ReadOnlySpan<int> normals, bool hasUVs, bool hasNormals)
            {
                Part.Polygons.Add(polygon);
                uvCorners = Beside(uvCorners, uvs, hasUVs, polygon.Length);
                normalCorners = Beside(normalCorners, normals, hasNormals, polygon.Length);
                corners = checked(corners + polygon.Length);
            }

            private List<int> Beside(List<int> list, ReadOnlySpan<int> items, bool has, int length)
            {
                if (list == null && !has) return null;
                if (list == null)
                {
                    list = new List<int>(Math.Max(Corners, corners + length));
                    for (int i = 0; i < corners; i++) list.Add(-1);
                }
                for (int k = 0; k < length; k++) list.Add(has ? items[k] : -1);
                return list;
            }

            /// <summary>The vertices of a point statement: every point statement of a part is one point cloud.</summary>
            public void AddPoints(ReadOnlySpan<int> points)
            {
                cloud ??= new PackedList<int>();
                foreach (int point in points) cloud.Add(point);
            }

            /// <summary>A vertex of the part that none of its faces or points names.</summary>
            public void AddLoose(int vertex)
            {
                loose ??= new PackedList<int>();
                loose.Add(vertex);
            }

            /// <summary>Marks the vertices the part's faces and points name.</summary>
            public void MarkNamed(NumberSet named)
            {
                foreach (int[] polygon in Part.Polygons)
                {
                    foreach (int v in polygon) named.Add(v);
                }
                for (int i = 0; i < (cloud?.Count ?? 0); i++) named.Add(cloud[i]);
                foreach (int[] line in lines ?? Enumerable.Empty<int[]>())
                {
                    foreach (int v in line) named.Add(v);
                }
            }

            /// <summary>
            /// Takes the items the part names, and its loose vertices, into it, renumbering its
            /// corners onto them; each set is left empty for the next part.
            /// </summary>
            public void Finish(Runs vertices, Runs uvs, Runs normals, List<Vector4> colours,
                NumberSet coloured, NumberSet vertexSet, NumberSet uvSet, NumberSet normalSet)
            {
                MarkNamed(vertexSet);
                for (int i = 0; i < (loose?.Count ?? 0); i++) vertexSet.Add(loose[i]);
                vertexSet.Number();
                Part.Points = vertices.Kept(vertexSet);
                // a part of which no vertex has a colour has none
                if (colours != null && vertexSet.Members().Any(coloured.Contains))
                {
                    Part.Colours = new List<Vector4>(vertexSet.Count);
                    foreach (int index in vertexSet.Members()) Part.Colours.Add(colours[index]);
                }
                foreach (int[] polygon in Part.Polygons)
                {
                    for (int k = 0; k < polygon.Length; k++) polygon[k] = vertexSet.Rank(polygon[k]);
                }
                if (cloud != null)
                {
                    var points = new int[cloud.Count];
                    for (int i = 0; i < points.Length; i++) points[i] = vertexSet.Rank(cloud[i]);
                    Part.Clouds = new List<int[]> { points };
                }
                if (lines != null)
                {
                    foreach (int[] line in lines)
                    {
                        for (int k = 0; k < line.Length; k++) line[k] = vertexSet.Rank(line[k]);
                    }
                    Part.Lines = lines;
                }
                vertexSet.Clear();
                if (uvCorners != null) Part.UVCorners = Take(uvCorners, uvs, out Part.UVs, uvSet);
                if (normalCorners != null) Part.NormalCorners = Take(normalCorners, normals, out Part.Normals, normalSet);
                cloud = loose = null;
                uvCorners = normalCorners = null;
                lines = null;
            }

            /// <summary>
            /// Puts the items the corners name into `mine`, in the order of `all` (a run of it
            /// itself when they name every item of the run: Runs.Kept), and gives the corners
            /// numbered onto them: a corner of a face without them names none (-1), so that the
            /// face takes no item the file did not give it.
            /// </summary>
            private static List<int> Take(List<int> corners, Runs all, out List<Vector4> mine, NumberSet set)
            {
                Span<int> numbers = CollectionsMarshal.AsSpan(corners);
                foreach (int corner in numbers)
                {
                    if (corner >= 0) set.Add(corner);
                }
                set.Number();
                mine = all.Kept(set);
                // numbered where they stand: the list is the part's alone
                for (int i = 0; i < numbers.Length; i++)
                {
                    if (numbers[i] >= 0) numbers[i] = set.Rank(numbers[i]);
                }
                set.Clear();
                return corners;
            }

        }

        /// <summary>
        /// The file's vertices (or texture coordinates, or normals) as they are read, in runs: one
        /// from the start, and one from each o or g line, each list sized by the first pass's
        /// count of its items. A part that takes every item of one run, in its order (an object
        /// written as exporters write one: its v, vt and vn lines, then its faces; a file of one
        /// object), takes the run's list itself, so that the items are held once, not once in
        /// the file's list and again in the part's.
        /// </summary>
        private sealed class Runs
        {
            /// <summary>
            /// The first pass's counts of a run: its vertices, texture coordinates, normals, and
            /// the corners of its faces (which size the corner lists of its first part).
            /// </summary>
            public const int RunCounts = 4;

            private readonly List<int> counted;
            private readonly int kind;
            // the runs that hold an item, where each begins among the file's items, and whether a part took it
            private readonly List<List<Vector4>> lists = new List<List<Vector4>>();
            private readonly List<int> firsts = new List<int>();
            private readonly List<bool> taken = new List<bool>();
            // the run being read (its place among the first pass's), and whether it holds an item yet
            private int run;
            private bool begun;
            // the run the last item looked up stands in: a face names the items written just before it
            private int at;

            /// <summary>The runs of one kind (0 vertices, 1 texture coordinates, 2 normals) of the first pass's counts, RunCounts a run.</summary>
            public Runs(List<int> counted, int kind)
            {
                this.counted = counted;
                this.kind = kind;
            }

            public int Count { get; private set; }

            /// <summary>Begins the next run, at an o or g line.</summary>
            public void Next()
            {
                run++;
                begun = false;
            }

            public void Add(Vector4 item)
            {
                if (!begun)
                {
                    // the count is the first pass's: the bytes read again may hold more (a file
                    // changed meanwhile, refused once read), which the list takes as it grows
                    int place = RunCounts * run + kind;
                    lists.Add(new List<Vector4>(place < counted.Count ? counted[place] : 0));
                    firsts.Add(Count);
                    taken.Add(false);
                    begun = true;
                }
                lists[lists.Count - 1].Add(item);
                Count++;
            }

            public Vector4 this[int index]
            {
                get
                {
                    if (at >= firsts.Count || index < firsts[at] || index >= firsts[at] + lists[at].Count) at = Of(index);
                    return lists[at][index - firsts[at]];
                }
            }

            // the run that holds the item
            private int Of(int index)
            {
                int found = firsts.BinarySearch(index);
                return found >= 0 ? found : ~found - 1;
            }

            /// <summary>
            /// The items the set holds, in its order: the list of their run itself when they are
            /// every item of one that no part has taken yet, else a list of their own.
            /// </summary>
            public List<Vector4> Kept(NumberSet set)
            {
                if (set.Count > 0)
                {
                    int lowest = set.Lowest(), r = Of(lowest);
                    if (firsts[r] == lowest && lists[r].Count == set.Count && set.Highest() == lowest + set.Count - 1 && !taken[r])
                    {
                        taken[r] = true;
                        return lists[r];
                    }
                }
                var kept = new List<Vector4>(set.Count);
                foreach (int index in set.Members()) kept.Add(this[index]);
                return kept;
            }
        }

        /// <summary>The parts of one object, one per material its faces stand under.</summary>
        private sealed class ObjectParts
        {
            private readonly string name;
            private readonly List<Piece> pieces;
            private readonly Dictionary<string, Piece> painted = new Dictionary<string, Piece>(StringComparer.Ordinal);
            private Piece bare;

            /// <summary>An object, with the parts of the file its own are added to.</summary>
            public ObjectParts(string name, List<Piece> pieces)
            {
                this.name = name;
                this.pieces = pieces;
            }

            /// <summary>The object's part under a material (null for none), made when it has none yet.</summary>
            public Piece For(string material)
            {
                Piece piece = material == null ? bare : painted.TryGetValue(material, out Piece p) ? p : null;
                if (piece != null) return piece;
                piece = new Piece(new ScenePart { Name = name, Material = material });
                pieces.Add(piece);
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
    }
}
