using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using Zorvik.Orbyte.Formats;
using Zorvik.Orbyte.Utilities;
using ImageFiles = Zorvik.Orbyte.Render.ImageFiles;
using SceneRasterizer = Zorvik.Orbyte.Render.SceneRasterizer;
using TextureData = Zorvik.Orbyte.Render.TextureData;

namespace Zorvik.Orbyte
{
    public partial class Scene
    {
        /// <summary>
        /// The stand-in's own document: a header line, then one node per line in tree order,
        /// each its depth, a space and its line (see Node.Describe). The depth is a number rather
        /// than an indentation so that a deep tree costs a few bytes a node, not its depth.
        /// </summary>
        internal byte[] Document()
        {
            var text = new StringBuilder(FileHeader).Append('\n');
            var pending = new Stack<(Node, int)>();
            pending.Push((RootNode, 0));
            while (pending.Count > 0)
            {
                (Node node, int depth) = pending.Pop();
                text.Append(depth).Append(' ');
                node.Describe(text);
                IList<Node> children = node.ChildNodes;
                for (int i = children.Count - 1; i >= 0; i--) pending.Push((children[i], depth + 1));
            }
            return new UTF8Encoding(false).GetBytes(text.ToString());
        }

        internal static bool IsDocumentHeader(string line) => line == FileHeader || line == IndentedFileHeader;

        /// <summary>
        /// Reads the stand-in's own document into a new tree, in either form: a depth number before
        /// each node, or the first form's indentation by two spaces a level; the scene is unchanged
        /// when it is malformed, and the error names the line.
        /// </summary>
        internal void ReadDocument(byte[] data)
        {
            var reader = new StreamReader(new MemoryStream(data, false), Encoding.UTF8, false);
            string header = reader.ReadLine();
            if (!IsDocumentHeader(header)) throw new ImportException("not a stand-in scene document");
            bool indented = header == IndentedFileHeader;
            var root = new Node("RootNode");
            var open = new List<Node> { root };
            int number = 1;
            for (string line = reader.ReadLine(); line != null; line = reader.ReadLine())
            {
                number++;
                try
                {
                    int depth;
                    string rest;
                    if (indented)
                    {
                        int spaces = 0;
                        while (spaces < line.Length && line[spaces] == ' ') spaces++;
                        if (spaces % 2 != 0) throw new ImportException("malformed node line: " + Echo.Line(line));
                        depth = spaces / 2;
                        rest = line.Substring(spaces);
                    }
                    else
                    {
                        int space = line.IndexOf(' ');
                        if (space <= 0 || !int.TryParse(line.AsSpan(0, space), System.Globalization.NumberStyles.None,
                                System.Globalization.CultureInfo.InvariantCulture, out depth))
                            throw new ImportException("malformed node line: " + Echo.Line(line));
                        rest = line.Substring(space + 1);
                    }
                    // the first line has a rule of its own, checked before the depth bound, which would call it only malformed
                    bool first = number == 2;
                    if (first && depth != 0) throw new ImportException("the first node must be the root: " + Echo.Line(line));
                    if (depth > open.Count) throw new ImportException("malformed node line: " + Echo.Line(line));
                    int tab = rest.LastIndexOf('\t');
                    string name = tab >= 0 ? rest.Substring(0, tab) : rest;
                    string transform = tab >= 0 ? rest.Substring(tab + 1) : null;
                    if (!indented) name = Node.Unescape(name, line);
                    Node made;
                    if (first)
                    {
                        made = root;
                        root.Name = name;
                    }
                    else
                    {
                        if (depth == 0) throw new ImportException("a second root node: " + Echo.Line(name));
                        open.RemoveRange(depth, open.Count - depth);
                        made = open[depth - 1].CreateChildNode(name);
                        open.Add(made);
                    }
                    if (transform != null) made.ReadTransform(transform);
                }
                catch (ImportException e)
                {
                    throw new ImportException("scene document line " + number + ": " + e.Message);
                }
            }
            Replace(root);
        }

        /// <summary>Empties the document and takes the tree as its own.</summary>
        internal void Replace(Node root)
        {
            Clear();
            _root = root;
            root.AttachTo(this);
        }
    }

    public partial class Node
    {
        /// <summary>
        /// The node's line of the scene document (after its depth): its name, a backslash, tab,
        /// carriage return or line feed in it written as \\, \t, \r or \n, then, when its transform
        /// is not the identity, a tab and "T x y z S x y z R w x y z" (translation, scaling,
        /// rotation quaternion), written to read back exactly.
        /// </summary>
        internal void Describe(StringBuilder text)
        {
            Transform t = _transform;
            foreach (char c in Name ?? "")
            {
                switch (c)
                {
                    case '\\': text.Append("\\\\"); break;
                    case '\t': text.Append("\\t"); break;
                    case '\r': text.Append("\\r"); break;
                    case '\n': text.Append("\\n"); break;
                    default: text.Append(c); break;
                }
            }
            Quaternion r = t?.Rotation ?? Quaternion.Identity;
            if (t != null && (!t.Translation.Equals(new Vector3(0, 0, 0)) || !t.Scaling.Equals(new Vector3(1, 1, 1))
                              || !r.Equals(Quaternion.Identity)))
            {
                string Of(double v) => v.ToString("R", System.Globalization.CultureInfo.InvariantCulture);
                text.Append("\tT ").Append(Of(t.Translation.X)).Append(' ').Append(Of(t.Translation.Y)).Append(' ')
                    .Append(Of(t.Translation.Z)).Append(" S ").Append(Of(t.Scaling.X)).Append(' ').Append(Of(t.Scaling.Y))
                    .Append(' ').Append(Of(t.Scaling.Z)).Append(" R ").Append(Of(r.W)).Append(' ').Append(Of(r.X))
                    .Append(' ').Append(Of(r.Y)).Append(' ').Append(Of(r.Z));
            }
            text.Append('\n');
        }

        /// <summary>A name as Describe wrote it; the line is for the error when the name is malformed.</summary>
        internal static string Unescape(string written, string line)
        {
            if (written.IndexOf('\\') < 0) return written;
            var name = new StringBuilder(written.Length);
            for (int i = 0; i < written.Length; i++)
            {
                if (written[i] != '\\')
                {
                    name.Append(written[i]);
                    continue;
                }
                char next = ++i < written.Length ? written[i] : '\0';
                switch (next)
                {
                    case '\\': name.Append('\\'); break;
                    case 't': name.Append('\t'); break;
                    case 'r': name.Append('\r'); break;
                    case 'n': name.Append('\n'); break;
                    default: throw new ImportException("malformed node name: " + Echo.Line(line));
                }
            }
            return name.ToString();
        }

        /// <summary>Sets the transform a document line describes (see Describe).</summary>
        internal void ReadTransform(string description)
        {
            string[] f = description.Split(' ');
            if (f.Length != 13 || f[0] != "T" || f[4] != "S" || f[8] != "R")
                throw new ImportException("malformed transform: " + Echo.Line(description));
            double At(int i) => double.TryParse(f[i], System.Globalization.NumberStyles.Float,
                System.Globalization.CultureInfo.InvariantCulture, out double v)
                ? v : throw new ImportException("malformed transform: " + Echo.Line(description));
            var rotation = new Quaternion(At(9), At(10), At(11), At(12));
            if (rotation.Length == 0)
                throw new ImportException("malformed transform, a rotation quaternion cannot be zero: " + Echo.Line(description));
            Transform.Translation = new Vector3(At(1), At(2), At(3));
            Transform.Scaling = new Vector3(At(5), At(6), At(7));
            Transform.Rotation = rotation;
        }
    }
}
