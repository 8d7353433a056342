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
    /// <summary>What the OBJ reader gathers as it reads: a statement's corners, and the parts of the file's objects.</summary>
    internal static partial class ObjFiles
    {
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
            // made for an object's first material: a group of no material, as a file of many small
            // parts has a group each, makes none
            private Dictionary<string, Piece> painted;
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
                Piece piece = material == null ? bare : painted != null && painted.TryGetValue(material, out Piece p) ? p : null;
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
                painted?.Clear();
                piece.Part.Material = material;
                Keep(piece);
                return piece;
            }

            private void Keep(Piece piece)
            {
                if (piece.Part.Material == null) bare = piece;
                else (painted ??= new Dictionary<string, Piece>(StringComparer.Ordinal))[piece.Part.Material] = piece;
            }
        }
    }
}
