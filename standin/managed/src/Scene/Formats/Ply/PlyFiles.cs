using System;
using System.Buffers.Binary;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using System.Runtime.CompilerServices;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// PLY: one mesh, written in text or little-endian binary with the element names the options
    /// give; read in text and binary of either byte order.
    /// </summary>
    internal static partial class PlyFiles
    {
        /// <summary>
        /// The mesh of a PLY file, built as its rows are read: a large file costs the mesh it
        /// holds beside its own bytes, and nothing of the rows it passes over. A file of points
        /// without faces holds a point cloud instead, read the same way.
        /// </summary>
        public static Geometry Read(byte[] data, PlyLoadOptions options) =>
            data.Length == 0 ? throw FormatDetection.Empty() : Read(data, data.Length, null, options);

        /// <summary>
        /// The geometry of the `length` bytes of an input that seeks, from where it stands: a
        /// body, binary or text, is read through a window of the input as its rows are, so that
        /// opening one costs the mesh and no copy of the file (a scanner's cloud is 2.7 times its
        /// file). The input is left past what was read.
        /// </summary>
        public static Geometry Read(Stream input, long length, PlyLoadOptions options)
        {
            // the header and the first of the body: blocks read until the header's end is among them
            var head = new byte[(int)Math.Min(length, Blocks.Size)];
            int filled = 0;
            for (int pass = 0; pass < 64; pass++)
            {
                for (int read = 1; filled < head.Length && read > 0; filled += read)
                    read = Blocks.ReadBlock(input, head, filled, head.Length - filled);
                if (filled < head.Length || filled == length || Header(head, null) >= 0 || LoneReturns(head) || NotPly(head)) break;
                Array.Resize(ref head, (int)Math.Min(length, 2L * head.Length));
            }
            if (filled < head.Length)
            {
                // the input ended before the end it told: its bytes are those read
                Array.Resize(ref head, filled);
                length = filled;
            }
            else if (filled < length && !Blocks.Reaches(input, length - filled))
            {
                // nor does it reach that end later: what it gives is gathered as it comes, so
                // that nothing is sized by a length it does not hold
                byte[] whole = Blocks.Gather(input, head);
                return Read(whole, whole.Length, null, options);
            }
            return Read(head, length, input, options);
        }

        /// <summary>
        /// Where the body of a PLY begins in the first bytes of its input, the header's lines
        /// gathered (where `lines` is given); -1 when the header's end is not among them. The
        /// lines end in a line feed, or a carriage return and a line feed; a byte order mark
        /// before the first is no part of it.
        /// </summary>
        private static int Header(byte[] data, List<string> lines)
        {
            for (int start = FormatDetection.MarkLength(data); start < data.Length;)
            {
                // through a span: the array's own search over bytes is code the runtime compiles
                // at a process's first open
                int feed = data.AsSpan(start).IndexOf((byte)'\n');
                if (feed < 0) break;
                feed += start;
                string line = Encoding.UTF8.GetString(data, start, feed - start);
                start = feed + 1;
                string[] words = Words(line);
                if (words.Length == 1 && words[0] == "end_header") return start;
                lines?.Add(line);
            }
            return -1;
        }

        private const string NoPly = "PLY: not a PLY file";

        // whether the first line is whole among the bytes and is no "ply" line: no header to look further for
        private static bool NotPly(byte[] data)
        {
            int start = FormatDetection.MarkLength(data);
            int end = data.AsSpan(start).IndexOfAny((byte)'\n', (byte)'\r');
            return end >= 0 && Encoding.UTF8.GetString(data, start, end).TrimEnd(Blanks) != "ply";
        }

        private const string NoLineFeeds = "PLY: the header's lines end in a carriage return alone, and a PLY header line ends in a line feed";

        // whether the first line ends in a carriage return that no line feed follows, as old systems ended lines
        private static bool LoneReturns(byte[] data)
        {
            int start = FormatDetection.MarkLength(data);
            int end = data.AsSpan(start).IndexOfAny((byte)'\n', (byte)'\r');
            return end >= 0 && data[start + end] == (byte)'\r' && (start + end + 1 == data.Length || data[start + end + 1] != (byte)'\n');
        }

        /// <summary>
        /// The geometry of a PLY input of `length` bytes whose first are `data`; `rest`, where
        /// given, holds what follows them.
        /// </summary>
        private static Geometry Read(byte[] data, long length, Stream rest, PlyLoadOptions options)
        {
            bool flip = options?.FlipCoordinateSystem ?? false;
            var lines = new List<string>();
            int body = Header(data, lines);
            if (body < 0) throw new ImportException(NotPly(data) ? NoPly : LoneReturns(data) ? NoLineFeeds : "PLY: no end of header");
            if (lines.Count == 0 || lines[0].TrimEnd(Blanks) != "ply") throw new ImportException(NoPly);
            string name = "";
            var elements = new List<Element>();
            Element vertices = null, faces = null, strips = null;
            string format = null;
            bool ours = false;                  // whether the file bears the mark this library's writer puts in every header
            for (int lineNumber = 2; lineNumber <= lines.Count; lineNumber++)
            {
                string line = lines[lineNumber - 1].TrimEnd('\r');
                string[] f = Words(line);
                if (f.Length == 0) continue;
                try
                {
                    switch (f[0])
                    {
                        case "format": format = f[1]; break;
                        case "comment":
                            if (line.TrimEnd(Blanks) == "comment " + Mark) ours = true;
                            // "comment name" alone names nothing: the name is empty; one blank
                            // after "name" parts it from the name, which keeps any other
                            if (f.Length > 1 && f[1] == "name")
                            {
                                int after = line.IndexOf("name", StringComparison.Ordinal) + 5;
                                name = after < line.Length ? line.Substring(after) : "";
                            }
                            break;
                        case "element":
                            int count = Numbers.ParseInt(f[2]);
                            if (count < 0) throw new FormatException("a negative count");
                            var made = new Element { Name = f[1], Count = count };
                            if ((made.Name == "vertex" && vertices != null) || (made.Name == "face" && faces != null)
                                || (made.Name == Strips && strips != null))
                                throw new ImportException("PLY header line " + lineNumber + " declares a second element "
                                                          + Echo.Line(made.Name) + ": " + Echo.Line(line));
                            if (made.Name == "vertex") vertices = made;
                            if (made.Name == "face") faces = made;
                            if (made.Name == Strips) strips = made;
                            elements.Add(made);
                            break;
                        case "property":
                            var property = f[1] == "list"
                                ? new Property { CountTypeName = f[2], TypeName = f[3], Name = f[4] }
                                : new Property { TypeName = f[1], Name = f[2] };
                            property.Type = TypeOf(property.TypeName);
                            if (property.IsList)
                            {
                                property.CountType = TypeOf(property.CountTypeName);
                                if (!IsInteger(property.CountType)) throw new FormatException("a list count that is no integer");
                            }
                            if (elements.Count == 0) throw new FormatException("a property before any element");
                            elements[elements.Count - 1].Properties.Add(property);
                            break;
                        case "ply": case "obj_info": break;
                        // the header's end has the line to itself: one with more words is damaged
                        case "end_header": throw new FormatException("words after end_header");
                        default:
                            // a damaged keyword: passed over, a property line lost would shift every value after it
                            throw new ImportException("PLY header line " + lineNumber + " begins with " + Echo.Line(f[0])
                                                      + ", which is no header keyword (ply, format, comment, obj_info, element, "
                                                      + "property, end_header): " + Echo.Line(line));
                    }
                }
                catch (Exception e) when (e is FormatException || e is IndexOutOfRangeException || e is OverflowException)
                {
                    throw new ImportException("PLY header line " + lineNumber + " is malformed: " + Echo.Line(line));
                }
            }
            // read by name first; failing a name, the points are the one element with the
            // coordinates, as a file saved under names of the options' choosing holds them. Only
            // the element named face gives polygons, and tristrips triangles: other files hold
            // lists of indices that are no faces (a cloud's selections of points, edges), and
            // other readers pass them over. A file of this library's writer, which marks every
            // header it writes, holds its faces in the one other element with a list of
            // integers, under whatever name its options gave
            List<Element> pointElements = null, faceElements = null;
            if (vertices == null)
            {
                pointElements = new List<Element>();
                foreach (Element e in elements)
                {
                    if (e != faces && e != strips && HasCoordinates(e)) pointElements.Add(e);
                }
                if (pointElements.Count == 1) vertices = pointElements[0];
            }
            if (faces == null && ours)
            {
                faceElements = new List<Element>();
                foreach (Element e in elements)
                {
                    if (e != vertices && e != strips && PolygonOf(e) >= 0) faceElements.Add(e);
                }
                if (faceElements.Count == 1) faces = faceElements[0];
            }
            IValueSource values;
            switch (format)
            {
                case "ascii":
                    // a text error names the line of its value, counted from the first
                    values = new TextValues(data, body, rest);
                    break;
                case "binary_little_endian": values = new BinaryValues(data, body, false, rest); break;
                case "binary_big_endian": values = new BinaryValues(data, body, true, rest); break;
                default: throw new ImportException("PLY: the format " + (format ?? "(none)") + " is not read");
            }
            var binary = values as BinaryValues;
            int polygonAt = faces == null ? -1 : PolygonOf(faces), stripAt = strips == null ? -1 : PolygonOf(strips);
            // the corners' texture coordinates, two values a corner, as mesh tools write them in the face rows
            int texcoordAt = faces == null ? -1 : faces.Properties.FindIndex(p => p.IsList && !IsInteger(p.Type) && p.Name == "texcoord");
            // points without a face element, or with one of no rows (what the writer makes of a
            // point cloud, with the PointCloud option or without), and without strips, are a
            // point cloud, as the points of an OBJ's point statements are
            bool cloud = vertices != null && vertices.Count > 0 && (faces == null || faces.Count == 0)
                         && (strips == null || strips.Count == 0);
            Mesh mesh = cloud ? null : new Mesh(name);
            Geometry geometry = cloud ? new PointCloud(name) : mesh;
            var points = (List<Vector4>)geometry.ControlPoints;
            List<int[]> polygons = cloud ? new List<int[]>() : mesh.OwnPolygons.List;
            // the faces, while every one has as many corners as the first, held as their corners
            // (PolygonList): no array a face; a face of another size, or strips after them, make
            // them the list's arrays
            int[] held = null;
            int heldSize = 0, heldCount = 0, faceRows = 0;
            List<Vector4> normals = null, uvs = null, colours = null;
            // what the face rows give their polygons: a texture coordinate a corner, a colour a polygon
            List<Vector4> cornerUVs = null, faceColours = null;
            var triangles = new List<int[]>();  // the strips' triangles, where faces follow them
            Action<int, int, int> toPolygons = StripTriangle, toTriangles = (a, b, c) => triangles.Add(new[] { a, b, c });
            bool facesRead = faces == null;     // whether the faces are read, so that the strips' triangles follow them in the polygons
            int facePolygons = 0;               // how many of the polygons are the faces' (the strips' follow)
            var items = new double[16];         // a row's texture coordinates, grown to the longest
            Element element = null;             // the element and row being read, which a refusal names
            int number = 0;
            try
            {
                // the elements are read in the order declared; each property of another element, and
                // each that gives no coordinate, normal, texture coordinate or polygon, is passed over
                // by its declared type
                foreach (Element declared in elements)
                {
                    element = declared;
                    number = 0;
                    bool isVertex = element == vertices, isFace = element == faces, isStrip = element == strips;
                    // rows without values hold nothing to read or make
                    if (element.Properties.Count == 0 && !isVertex) continue;
                    // every row of values takes a byte at least, so a count beyond the bytes left is
                    // refused before any row is read or made (the vertex element's rows make points
                    // even without values: its count is bounded by the input all the same)
                    if (element.Count > length - body)
                        throw new ImportException("PLY: the element " + Echo.Line(element.Name) + " declares " + element.Count
                                                  + " rows, and " + (length - body) + " bytes follow the header");
                    // loops rather than queries: a query over these types is code the runtime
                    // compiles at a process's first open, which the assembly's own is not
                    var roles = new Role[element.Properties.Count];
                    for (int at = 0; at < roles.Length; at++)
                        roles[at] = isVertex ? RoleOf(element.Properties[at]) : isFace ? FaceRole(element.Properties[at]) : Role.None;
                    var row = new double[(int)Role.None];
                    // sized once, to what the rows can hold: the lists of a large mesh live on
                    // the large-object heap, where each copy of a growing one would stay until
                    // a full collection
                    int rows = RowsAtMost(element, format == "ascii", length - body);
                    // a colour's uchar components are read as 0 to 1, as the element holds them
                    var scales = new double[roles.Length];
                    for (int at = 0; at < roles.Length; at++)
                        scales[at] = roles[at] >= Role.R && roles[at] <= Role.A && element.Properties[at].Type == Scalar.UInt8 ? byte.MaxValue : 1.0;
                    bool opaque = !Has(roles, Role.A);
                    if (isVertex)
                    {
                        points.Capacity = rows;
                        if (Has(roles, Role.NX) || Has(roles, Role.NY) || Has(roles, Role.NZ)) normals = new List<Vector4>(rows);
                        if (Has(roles, Role.U) || Has(roles, Role.V)) uvs = new List<Vector4>(rows);
                        // a colour needs its three components; alpha alone is none
                        if (Has(roles, Role.R) && Has(roles, Role.G) && Has(roles, Role.B)) colours = new List<Vector4>(rows);
                    }
                    if (isFace)
                    {
                        faceRows = rows;
                        if (Has(roles, Role.R) && Has(roles, Role.G) && Has(roles, Role.B)) faceColours = new List<Vector4>(rows);
                        // three corners a row, as most meshes have, grown once for quads
                        if (texcoordAt >= 0) cornerUVs = new List<Vector4>((int)Math.Min(3L * rows, Array.MaxLength));
                    }
                    if (isStrip && binary != null && stripAt >= 0)
                    {
                        // a strip's items are its triangles but for two a strip: the polygons are
                        // sized once to the items the bytes left can hold, as the faces' are to their rows
                        long stripItems = (binary.Left(length) + 1) / SizeOf(element.Properties[stripAt].Type);
                        if (facesRead && element.Count > 0 && (heldSize == 3 || (heldSize == 0 && polygons.Count == 0)))
                        {
                            // triangles held as corners, after the faces' where those are triangles
                            long room = Math.Min(3L * (heldCount + stripItems), Array.MaxLength / 3 * 3L);
                            if (heldSize == 0) held = new int[room];
                            else if (room > held.Length) Array.Resize(ref held, (int)room);
                            heldSize = 3;
                        }
                        if (facesRead && heldSize != 3 && element.Count > 0)
                        {
                            Listed();
                            long most = polygons.Count + stripItems;
                            if (most > polygons.Capacity) polygons.Capacity = (int)Math.Min(most, Array.MaxLength);
                        }
                    }
                    int fixedRow = 0;
                    for (int at = 0; binary != null && at < element.Properties.Count; at++)
                    {
                        if (element.Properties[at].IsList)
                        {
                            fixedRow = 0;
                            break;
                        }
                        fixedRow += SizeOf(element.Properties[at].Type);
                    }
                    if (fixedRow > 0 && fixedRow <= Blocks.Size)
                    {
                        // a row of a fixed layout: the rows the window holds read as one block, each
                        // value from its place in its row; an element that makes nothing is passed over
                        int[] offsets = new int[roles.Length];
                        for (int at = 1; at < roles.Length; at++) offsets[at] = offsets[at - 1] + SizeOf(element.Properties[at - 1].Type);
                        bool big = binary.BigEndian;
                        for (number = 0; number < element.Count;)
                        {
                            ReadOnlySpan<byte> block = binary.Rows(fixedRow, element.Count - number, out int count);
                            Zorvik.Tesmar.Interop.PendingSignals.Work(count);
                            if (!isVertex)
                            {
                                number += count;
                                continue;
                            }
                            if (VertexColumns(block, fixedRow, count, roles, element.Properties, offsets, big, flip, opaque, points,
                                              normals, uvs, colours))
                            {
                                number += count;
                                continue;
                            }
                            // a value that is not finite: the block a row at a time, which names it; the row a
                            // refusal names counted a block at a time, not in the loop over its rows
                            for (int r = 0; r < count; r++)
                            {
                                ReadOnlySpan<byte> fields = block.Slice(r * fixedRow, fixedRow);
                                for (int at = 0; at < roles.Length; at++)
                                {
                                    if (roles[at] == Role.None) continue;
                                    Property property = element.Properties[at];
                                    double value = BinaryValues.Value(fields.Slice(offsets[at]), property.Type, big);
                                    if (!double.IsFinite(value))
                                        throw FiniteValues.NotFiniteValue(values.Where() + Row(number + r, element) + " gives the property "
                                                                          + Echo.Line(property.Name) + " the value", value,
                                                                          property.Type == Scalar.Float32 ? property.TypeName : null);
                                    row[(int)roles[at]] = value / scales[at];
                                }
                                Vertex(row, opaque);
                            }
                            number += count;
                        }
                        continue;
                    }
                    // faces of one size, each row its list alone, as most files hold them: read
                    // straight into the corners held once the first has sized them
                    bool heldRows = isFace && binary != null && roles.Length == 1 && polygonAt == 0;
                    for (number = 0; number < element.Count; number++)
                    {
                        if (heldRows && heldSize >= 3)
                        {
                            Property list = element.Properties[0];
                            number = HeldFaces(binary, list.CountType, list.Type, heldSize, held, ref heldCount, number, element.Count);
                            if (number == element.Count) break;
                        }
                        Zorvik.Tesmar.Interop.PendingSignals.Work();
                        Array.Clear(row, 0, row.Length);
                        int kept = 0;                   // the corners of the row's polygon, where it is kept
                        int texcoords = -1;             // how many texture coordinate values the row gives
                        for (int at = 0; at < roles.Length; at++)
                        {
                            Property property = element.Properties[at];
                            if (property.IsList)
                            {
                                int count = Numbers.CheckedInt32(Next(values, property.CountType, element, number, property, true));
                                // each item takes its size in binary, a byte and a blank in text: a count
                                // past the bytes there are is no list, and sizes nothing
                                if (count < 0 || (long)count * (format == "ascii" ? 2 : SizeOf(property.Type)) > length - body + 1)
                                    throw new FormatException(ImpossibleList);
                                // a face of fewer than three corners bounds no surface: it is
                                // passed over, as peers pass it over, and the mesh stays savable
                                if (isFace && at == polygonAt && count >= 3)
                                {
                                    int size = SizeOf(property.Type);
                                    Span<int> polygon;
                                    if (heldSize == 0 && polygons.Count == 0)
                                    {
                                        // the first face: the corners of as many faces of its size as the rows and the bytes left hold,
                                        // not cleared first: only the corners read into them are ever read
                                        heldSize = count;
                                        held = GC.AllocateUninitializedArray<int>(
                                            (int)Math.Min(Math.Min((long)faceRows * count, (length - body) / size + count), Array.MaxLength));
                                    }
                                    if (heldSize == count)
                                    {
                                        if ((long)(heldCount + 1) * count > held.Length) GrowHeld((long)(heldCount + 1) * count, Array.MaxLength);
                                        polygon = held.AsSpan(heldCount++ * count, count);
                                    }
                                    else
                                    {
                                        Listed();
                                        var own = new int[count];
                                        polygons.Add(own);
                                        polygon = own;
                                    }
                                    if (binary != null && count <= Blocks.Size / size)
                                    {
                                        // the corners read as one block
                                        ReadOnlySpan<byte> corners = binary.Take(count * size);
                                        for (int i = 0; i < count; i++)
                                            polygon[i] = Numbers.CheckedInt32(BinaryValues.Value(corners.Slice(i * size), property.Type, binary.BigEndian));
                                    }
                                    else
                                    {
                                        for (int i = 0; i < count; i++)
                                            polygon[i] = Numbers.CheckedInt32(Next(values, property.Type, element, number, property, false));
                                    }
                                    kept = count;
                                }
                                else if (isStrip && at == stripAt)
                                {
                                    // the items made triangles as they come: a row costs nothing of its length
                                    var strip = new StripRow();
                                    Action<int, int, int> into = facesRead ? toPolygons : toTriangles;
                                    int size = SizeOf(property.Type);
                                    if (binary != null && count <= Blocks.Size / size)
                                    {
                                        // the items read as one block
                                        ReadOnlySpan<byte> block = binary.Take(count * size);
                                        for (int i = 0; i < count; i++) strip.Add(BinaryValues.Value(block.Slice(i * size), property.Type, binary.BigEndian), into);
                                    }
                                    else
                                    {
                                        for (int i = 0; i < count; i++) strip.Add(Next(values, property.Type, element, number, property, false), into);
                                    }
                                }
                                else if (isFace && at == texcoordAt)
                                {
                                    if (items.Length < count) items = new double[Math.Max(count, 2 * items.Length)];
                                    bool inSingle = property.Type == Scalar.Float32;
                                    for (int i = 0; i < count; i++)
                                    {
                                        double item = Next(values, property.Type, element, number, property, false);
                                        if (!FiniteValues.Finite(item, inSingle))
                                            throw FiniteValues.NotFiniteValue(values.Where() + Row(number, element) + " gives the list "
                                                                              + Echo.Line(property.Name) + " the value", item,
                                                                              inSingle ? property.TypeName : null);
                                        items[i] = item;
                                    }
                                    texcoords = count;
                                }
                                else
                                {
                                    for (int i = 0; i < count; i++) Next(values, property.Type, element, number, property, false);
                                }
                                continue;
                            }
                            double value = Next(values, property.Type, element, number, property, false);
                            if (roles[at] == Role.None) continue;
                            // a value kept is finite in its declared type: a float of 1e39 is an infinity
                            bool single = property.Type == Scalar.Float32;
                            if (!FiniteValues.Finite(value, single))
                                throw FiniteValues.NotFiniteValue(values.Where() + Row(number, element) + " gives the property "
                                                                  + Echo.Line(property.Name) + " the value", value,
                                                                  single ? property.TypeName : null);
                            row[(int)roles[at]] = value / scales[at];
                        }
                        if (isFace && kept > 0)
                        {
                            if (cornerUVs != null)
                            {
                                // a pair a corner, in the polygon's order; a list of another length
                                // gives no corner its own, and no reader could tell whose each is
                                if (texcoords != 2 * kept)
                                    throw new ImportException(values.Where() + Row(number, element)
                                                              + " gives the list 'texcoord' " + Math.Max(texcoords, 0) + " values for its "
                                                              + kept + " corners, where a corner takes two");
                                for (int k = 0; k < kept; k++) cornerUVs.Add(new Vector4(items[2 * k], items[2 * k + 1], 0.0, 1.0));
                            }
                            if (faceColours != null)
                                faceColours.Add(new Vector4(row[(int)Role.R], row[(int)Role.G], row[(int)Role.B], opaque ? 1.0 : row[(int)Role.A]));
                        }
                        if (isVertex) Vertex(row, opaque);
                    }
                    if (isFace)
                    {
                        facesRead = true;
                        facePolygons = polygons.Count + heldCount;
                    }
                }
                // what follows the last row is no part of any element: a count edited down would
                // otherwise open as fewer rows, and a count edited up reads the next element's bytes
                long after = binary?.Left(length) ?? 0;
                if (after > 0)
                    throw new ImportException("PLY: " + after + (after == 1 ? " byte follows" : " bytes follow") + " the last row of the "
                                              + "elements the header declares (" + Declared(elements) + ")");
                if (values is TextValues text && text.Rest() is string word)
                    throw new ImportException(values.Where() + "the text goes on past the last row of the elements the header declares ("
                                              + Declared(elements) + "): " + Echo.Line(word));
            }
            catch (EndOfStreamException)
            {
                throw new ImportException(values.Where() + "the data ends early, in " + Row(number, element) + ", of the "
                                          + element.Count + " rows the header declares");
            }
            catch (Exception e) when (e is FormatException || e is OverflowException || e is ArgumentException)
            {
                throw new ImportException(values.Where() + "the data is malformed in " + Row(number, element)
                                          + (e is FormatException && e.Message == ImpossibleList ? ": " + ImpossibleList : ""));
            }
            // a file sound in its layout holds a mesh only under the names every reader takes
            if (vertices == null && pointElements.Count == 0)
                throw new ImportException("PLY: no element is named 'vertex' or has the properties x, y and z, the element of the "
                                          + "points (" + (elements.Count == 0 ? "the header declares no element"
                                              : "the header declares " + Names(elements)) + ")");
            if (vertices == null)
                throw new ImportException("PLY: no element is named 'vertex', and more than one has the properties x, y and z: "
                                          + Names(pointElements) + " could each be the points");
            if (faces == null && faceElements != null && faceElements.Count > 1)
                throw new ImportException("PLY: no element is named 'face', and more than one has a list of integers: "
                                          + Names(faceElements) + " could each be the faces");
            if (faces != null && faces.Count > 0 && polygonAt < 0) throw NoCorners(faces);
            if (strips != null && strips.Count > 0 && stripAt < 0) throw NoCorners(strips);
            // the faces' polygons, then the strips' triangles (read after them into the polygons, or
            // before them apart), each refused naming what gave it
            // the first corner out of range found by the span's search, a block of corners a step
            int outside = heldCount > 0 ? held.AsSpan(0, heldCount * heldSize).IndexOfAnyExceptInRange(0, points.Count - 1) : -1;
            for (int c = Math.Max(outside, 0); outside >= 0 && c < heldCount * heldSize; c++)
            {
                if (held[c] < 0 || held[c] >= points.Count)
                    throw new ImportException(c / heldSize < facePolygons ? "PLY: a polygon refers to the missing point " + held[c]
                                              : "PLY: a strip of the element 'tristrips' refers to the missing point " + held[c]);
            }
            for (int p = 0; p < polygons.Count; p++)
            {
                foreach (int index in polygons[p])
                {
                    if (index < 0 || index >= points.Count)
                        throw new ImportException(p < facePolygons ? "PLY: a polygon refers to the missing point " + index
                                                  : "PLY: a strip of the element 'tristrips' refers to the missing point " + index);
                }
            }
            foreach (int[] triangle in triangles)
            {
                foreach (int index in triangle)
                {
                    if (index < 0 || index >= points.Count)
                        throw new ImportException("PLY: a strip of the element 'tristrips' refers to the missing point " + index);
                }
            }
            if (cloud)
            {
                // a point cloud has no corners: its normals and texture coordinates are the points'
                if (normals != null) PerPoint(geometry.CreateElement(VertexElementType.Normal), normals);
                if (uvs != null) PerPoint(geometry.CreateElementUV(TextureMapping.Diffuse), uvs);
                if (colours != null) CornerAttributes.AddColours(geometry, colours);
                return geometry;
            }
            // the strips' triangles, after the faces, carry what the face rows give as a polygon
            // that has none: no texture coordinate, opaque white
            if (triangles.Count > 0) Listed();
            polygons.AddRange(triangles);
            int stripped = polygons.Count + heldCount - facePolygons;
            if (heldCount > 0) mesh.OwnPolygons.Hold(held, heldSize, heldCount);
            if (stripped > 0)
            {
                if (cornerUVs != null) AddCopies(cornerUVs, new Vector4(0.0, 0.0, 0.0, 1.0), 3 * stripped);
                if (faceColours != null) AddCopies(faceColours, new Vector4(1.0, 1.0, 1.0, 1.0), stripped);
            }
            // the points' colours, one a point, and the faces' beside them, one a polygon, each an
            // element of its own (the points' first, as the formats of colours by point read
            // them); and the texture coordinates the faces give their corners are the corners' own
            if (colours != null) CornerAttributes.AddColours(mesh, colours);
            if (faceColours != null)
                ((VertexElementVector4)mesh.CreateElement(VertexElementType.VertexColor, MappingMode.Polygon, ReferenceMode.Direct))
                    .TakeData(faceColours);
            if (cornerUVs != null)
            {
                ((VertexElementVector4)mesh.CreateElementUV(TextureMapping.Diffuse, MappingMode.PolygonVertex, ReferenceMode.Direct))
                    .TakeData(cornerUVs);
                uvs = null;
            }
            // the attributes are the vertices', one a point: each corner takes its point's
            if (uvs != null) PerPoint(mesh.CreateElementUV(TextureMapping.Diffuse, MappingMode.ControlPoint, ReferenceMode.Direct), uvs);
            if (normals != null) PerPoint(mesh.CreateElement(VertexElementType.Normal, MappingMode.ControlPoint, ReferenceMode.Direct), normals);
            return mesh;

            // a strip's triangle after the faces: held as corners while the polygons are triangles held so
            void StripTriangle(int a, int b, int c)
            {
                if (heldSize == 0 && polygons.Count == 0)
                {
                    heldSize = 3;
                    held = new int[3 * 1024];
                }
                if (heldSize != 3)
                {
                    Listed();
                    polygons.Add(new[] { a, b, c });
                    return;
                }
                if (3L * (heldCount + 1) > held.Length) GrowHeld(3L * (heldCount + 1), Array.MaxLength / 3 * 3L);
                held[3 * heldCount] = a;
                held[3 * heldCount + 1] = b;
                held[3 * heldCount + 2] = c;
                heldCount++;
            }

            // room in the held corners for `need` of them, doubled as it grows, at most `most`
            void GrowHeld(long need, long most)
            {
                long grown = Math.Min(Math.Max(2L * held.Length, need), most);
                if (grown < need) throw new ImportException("PLY: more corners than a mesh holds");
                Array.Resize(ref held, (int)grown);
            }

            // the faces held as corners made the list's arrays, which it holds from then on
            void Listed()
            {
                if (heldSize <= 0) return;
                polygons.Capacity = Math.Max(polygons.Capacity, faceRows);
                for (int f = 0; f < heldCount; f++) polygons.Add(held.AsSpan(f * heldSize, heldSize).ToArray());
                held = null;
                heldCount = 0;
                heldSize = -1;
            }

            // a vertex row's values, as its roles give them, made the point and its attributes
            void Vertex(double[] row, bool opaque)
            {
                var p = new Vector3(row[(int)Role.X], row[(int)Role.Y], row[(int)Role.Z]);
                if (flip) p = SceneExchange.FlipForLoad(p);
                points.Add(new Vector4(p.X, p.Y, p.Z, 1.0));
                if (normals != null)
                {
                    var n = new Vector3(row[(int)Role.NX], row[(int)Role.NY], row[(int)Role.NZ]);
                    if (flip) n = SceneExchange.FlipForLoad(n);
                    normals.Add(new Vector4(n.X, n.Y, n.Z, 0.0));
                }
                if (uvs != null) uvs.Add(new Vector4(row[(int)Role.U], row[(int)Role.V], 0.0, 1.0));
                if (colours != null)
                    colours.Add(new Vector4(row[(int)Role.R], row[(int)Role.G], row[(int)Role.B], opaque ? 1.0 : row[(int)Role.A]));
            }
        }

        // the element takes the list as it is: a copy made as it grew would double what the open holds
        private static void PerPoint(VertexElement created, List<Vector4> items) => ((VertexElementVector4)created).TakeData(items);

        /// <summary>What the header of every file this library writes says, after the word comment.</summary>
        internal const string Mark = "orbyte stand-in";

        private const string Strips = "tristrips";

        private const string ImpossibleList = "a list longer than the bytes that follow";

        /// <summary>The elements as a refusal names them, with the rows each declares: the first few of a long header.</summary>
        private static string Declared(List<Element> elements)
        {
            const int shown = 8;
            var named = new List<string>();
            for (int at = 0; at < Math.Min(elements.Count, shown); at++)
                named.Add(Echo.Line(elements[at].Name) + " of " + elements[at].Count + (elements[at].Count == 1 ? " row" : " rows"));
            return string.Join(", ", named) + (elements.Count > shown ? ", ..." : "");
        }

        private static ImportException NoCorners(Element element) =>
            new ImportException("PLY: the element " + Echo.Line(element.Name) + " has " + element.Count + " rows and no list of an "
                                + "integer type to read their corners from");

        /// <summary>
        /// The triangles of a row of triangle strips, its items given in order: -1 ends a strip
        /// and begins the next; in each, every three items in a row make a triangle, every other
        /// one turned (its first two corners swapped) so that all face the way the first does. A
        /// triangle with a corner twice bounds nothing and is passed over, as other readers pass
        /// it over; it still counts for the turn, so the strips that writers join through
        /// repeated items keep their facing. What it holds is the two items before the next.
        /// </summary>
        private struct StripRow
        {
            private double _a, _b;
            private int _at;                    // how far into its strip the next item is

            public void Add(double item, Action<int, int, int> triangle)
            {
                if (item == -1)
                {
                    _at = 0;
                    return;
                }
                if (_at >= 2)
                {
                    int a = checked((int)_a), b = checked((int)_b), c = checked((int)item);
                    if (a != b && b != c && a != c)
                    {
                        if ((_at - 2) % 2 == 0) triangle(a, b, c);
                        else triangle(b, a, c);
                    }
                }
                _a = _b;
                _b = item;
                _at++;
            }
        }

        /// <summary>The blanks that part a header line's words, in any run: spaces, tabs and the other ASCII spacing but the line feed.</summary>
        private static readonly char[] Blanks = { ' ', '\t', '\v', '\f', '\r' };

        // as line.Split(Blanks, StringSplitOptions.RemoveEmptyEntries) parts it, without the split's
        // search over a set of characters, code the runtime compiles at a process's first open
        private static string[] Words(string line)
        {
            var words = new List<string>();
            for (int at = 0; at < line.Length;)
            {
                while (at < line.Length && IsBlank(line[at])) at++;
                int start = at;
                while (at < line.Length && !IsBlank(line[at])) at++;
                if (at > start) words.Add(line.Substring(start, at - start));
            }
            return words.ToArray();
        }

        // one of Blanks
        private static bool IsBlank(char c) => c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';

        private static bool Has(Role[] roles, Role role)
        {
            foreach (Role each in roles)
                if (each == role) return true;
            return false;
        }

        /// <summary>
        /// The face property that gives each face's corners: the list named vertex_indices or
        /// vertex_index, else the first list of an integer type; a list of floats never does. -1
        /// when the element has none.
        /// </summary>
        private static int PolygonOf(Element faces)
        {
            List<Property> properties = faces.Properties;
            int named = properties.FindIndex(p => p.IsList && IsInteger(p.Type) && (p.Name == "vertex_indices" || p.Name == "vertex_index"));
            return named >= 0 ? named : properties.FindIndex(p => p.IsList && IsInteger(p.Type));
        }

        private static void AddCopies(List<Vector4> list, Vector4 value, int count)
        {
            if (list.Capacity < list.Count + count) list.Capacity = list.Count + count;
            for (int i = 0; i < count; i++) list.Add(value);
        }

        private static string Names(IEnumerable<Element> elements)
        {
            var names = new List<string>();
            foreach (Element e in elements) names.Add(Echo.Line(e.Name));
            return string.Join(", ", names);
        }

        /// <summary>Whether the element has the coordinates of points: properties x, y and z that are no lists.</summary>
        private static bool HasCoordinates(Element element) =>
            HasScalar(element, "x") && HasScalar(element, "y") && HasScalar(element, "z");

        private static bool HasScalar(Element element, string name)
        {
            foreach (Property p in element.Properties)
            {
                if (!p.IsList && p.Name == name) return true;
            }
            return false;
        }

        /// <summary>What a vertex property gives: a coordinate, a normal's component, a texture coordinate or a colour's component.</summary>
        private enum Role { X, Y, Z, NX, NY, NZ, U, V, R, G, B, A, None }

        private static Role RoleOf(Property property)
        {
            if (property.IsList) return Role.None;
            switch (property.Name)
            {
                // a colour as scanners write it: uchar of 0 to 255, or float or double of 0 to 1;
                // a component of another type is passed over. The other names are those some
                // scanners write and other readers take as the same
                case "red": case "diffuse_red": case "r": return Colour(property, Role.R);
                case "green": case "diffuse_green": case "g": return Colour(property, Role.G);
                case "blue": case "diffuse_blue": case "b": return Colour(property, Role.B);
                case "alpha": return Colour(property, Role.A);
                case "x": return Role.X;
                case "y": return Role.Y;
                case "z": return Role.Z;
                case "nx": return Role.NX;
                case "ny": return Role.NY;
                case "nz": return Role.NZ;
                // the names peers give texture coordinates
                case "s": case "u": case "texture_u": return Role.U;
                case "t": case "v": case "texture_v": return Role.V;
                default: return Role.None;
            }
        }

        // a face's colour is read as a vertex's; its other scalars are passed over
        private static Role FaceRole(Property property)
        {
            Role role = RoleOf(property);
            return role >= Role.R && role <= Role.A ? role : Role.None;
        }

        private static Role Colour(Property property, Role role) =>
            property.Type == Scalar.UInt8 || !IsInteger(property.Type) ? role : Role.None;

        /// <summary>
        /// The most rows of the element that `left` bytes can hold, and no more than it declares:
        /// each value takes a byte and a blank at least in text, its size in binary, a list its count.
        /// </summary>
        private static int RowsAtMost(Element element, bool text, long left)
        {
            long least = 0;
            foreach (Property p in element.Properties) least += text ? 2L : SizeOf(p.IsList ? p.CountType : p.Type);
            return least == 0 ? element.Count : (int)Math.Min(element.Count, (left + 1) / least);
        }

        private static int SizeOf(Scalar type)
        {
            switch (type)
            {
                case Scalar.Int8: case Scalar.UInt8: return 1;
                case Scalar.Int16: case Scalar.UInt16: return 2;
                case Scalar.Float64: return 8;
                default: return 4;
            }
        }

        /// <summary>
        /// The next value, which must fit its declared type: a text file's count of 300 under a
        /// uchar is a file no reader reads alike, so it is refused rather than taken.
        /// </summary>
        private static double Next(IValueSource values, Scalar type, Element element, int row, Property property, bool count)
        {
            // a binary value is one its type holds, read without a call through the interface
            if (values is BinaryValues binary) return binary.Next(type);
            double value;
            try
            {
                value = values.Next(type);
            }
            catch (FormatException)
            {
                // a word of the text that is no number ("inf", "0x10") is refused wherever it stands
                throw new ImportException(values.Where() + Given(element, row, property, count) + Echo.Line(values.Word())
                                          + ", which is not a number");
            }
            if (!Fits(type, value))
                throw new ImportException(values.Where() + Given(element, row, property, count) + Numbers.Of(value) + ", which its "
                                          + (count ? "count type " + property.CountTypeName : "type " + property.TypeName)
                                          + " does not hold");
            return value;
        }

        // what an error about a value read says before the value, made only for the error
        private static string Given(Element element, int row, Property property, bool count) =>
            Row(row, element) + " gives the " + (count ? "list " : "property ") + Echo.Line(property.Name) + " the "
            + (count ? "count " : "value ");

        /// <summary>
        /// A row as an error names it: counted from 0, as a face's list counts the vertex rows,
        /// and said so, since the line beside it in text is counted from 1.
        /// </summary>
        private static string Row(int row, Element element) => "row " + row + " (counted from 0) of the element " + Echo.Line(element.Name);
    }
}
