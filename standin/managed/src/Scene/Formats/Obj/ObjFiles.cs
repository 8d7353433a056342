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
            if ((fileName != null || source != null) && materials && libraries.Count > 0 && parts.Exists(p => p.Material != null))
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
            // a run's first part is sized at its first face for the faces after it that the
            // run's corners can make (a face has three at least), which is exact for a file of
            // one object and for a group of triangles, and a reference a face at most for others
            private int facesBefore;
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
                if (face && current.Corners > 0 && current.Part.Polygons.Count == 0)
                    current.Part.Polygons.Capacity = Math.Max(current.Part.Polygons.Capacity, Math.Min(remaining, current.Corners / 3));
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
    }
}
