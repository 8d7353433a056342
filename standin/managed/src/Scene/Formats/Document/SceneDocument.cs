using System;
using System.Buffers;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;
using System.Text.Unicode;
using Zorvik.Orbyte.Animation;
using Zorvik.Orbyte.Formats;
using Zorvik.Orbyte.Utilities;
using ImageFiles = Zorvik.Orbyte.Render.ImageFiles;
using SceneRasterizer = Zorvik.Orbyte.Render.SceneRasterizer;
using TextureData = Zorvik.Orbyte.Render.TextureData;

namespace Zorvik.Orbyte
{
    public partial class Scene
    {
        /// <summary>Checks that the document can carry the scene, and gives back what writes it to a stream (see DocumentWriter.Prepare).</summary>
        internal Action<Stream> PrepareDocument() => DocumentWriter.Prepare(this, FileHeader);

        /// <summary>Whether the line is a document's header: one this library reads, or one it refuses for the blanks after its form (HeaderBlanks).</summary>
        internal static bool IsDocumentHeader(string line) => DocumentFormOf(line) > 0 || DocumentFormOf(line.TrimEnd(' ', '\t')) > 0;

        /// <summary>The form a document's header line declares, 1 to DocumentForm; 0 for any other line.</summary>
        private static int DocumentFormOf(string line)
        {
            if (!line.StartsWith(DocumentHeaderStart, StringComparison.Ordinal)
                || !int.TryParse(line.AsSpan(DocumentHeaderStart.Length), NumberStyles.None, CultureInfo.InvariantCulture, out int form))
                return 0;
            // the number as written, with no leading zero
            bool canonical = line.Length == DocumentHeaderStart.Length + form.ToString(CultureInfo.InvariantCulture).Length;
            return canonical && form >= 1 && form <= DocumentForm ? form : 0;
        }

        /// <summary>Reads the stand-in's own document, the whole of the bytes (see the stream's overload).</summary>
        internal void ReadDocument(byte[] data) => ReadDocument(data, 0, data.Length);

        /// <summary>Reads the stand-in's own document, the bytes from start on for length (a PDF's block where it lies).</summary>
        internal void ReadDocument(byte[] data, int start, int length) =>
            ReadDocument(new MemoryStream(data, start, length, false), 0, length, false, false);

        /// <summary>
        /// Reads the stand-in's own document from a stream that seeks, the bytes from start to
        /// end (-1: to the stream's end), into new objects, in any of its forms; the scene is
        /// unchanged when it is malformed, and the error names the line. The bytes are read
        /// through a bounded window (DocumentWindow), first to their end with nothing kept (as
        /// far as Blocks.Limit allows where they are `counted`, a stream's, which may never end),
        /// finding the first that is not UTF-8; the later forms are then read from the window
        /// as their tokens come, the earlier ones (which hold a node tree alone) as text, whole.
        /// Each later pass must read what the first did (DocumentWindow.Pass), else the
        /// document is refused as changed while it was read. With `leave`, the stream is left
        /// at the bytes' end just before the scene takes what was read (BeforeReplacing).
        /// </summary>
        internal void ReadDocument(Stream source, long start, long end, bool counted, bool leave)
        {
            var w = new DocumentWindow(source, start, end);
            long mark = start + FormatDetection.MarkLength(w.Span(start, start + 3));
            long invalid = w.Through(start, counted ? start : -1, mark);
            end = w.End;
            w.Pass();
            if (leave) BeforeReplacing = () => source.Seek(end, SeekOrigin.Begin);
            try
            {
                ReadDocument(w, mark, invalid);
            }
            catch (ImportException)
            {
                // a refusal of bytes other than the first pass read names the change, not them
                if (w.Changed()) throw DocumentWindow.Change();
                throw;
            }
            finally
            {
                if (leave) BeforeReplacing = null;
            }
        }

        /// <summary>The document's later passes, from its header on: the first (Through) found where it ends and its first byte that is not UTF-8.</summary>
        private void ReadDocument(DocumentWindow w, long mark, long invalid)
        {
            long end = w.End;
            // the header line may end as any text line does: LF, CRLF or a lone CR
            long stop = w.LineBreak(mark);
            long headerEnd = stop < 0 ? end : stop;
            // the earlier forms were read with each malformed byte as U+FFFD, and still are
            string header = Encoding.UTF8.GetString(w.Span(mark, headerEnd));
            long body = end;
            if (stop >= 0)
            {
                ReadOnlySpan<byte> ending = w.Span(stop, stop + 2);
                body = stop + (ending[0] == '\r' && ending.Length > 1 && ending[1] == '\n' ? 2 : 1);
            }
            int form = DocumentFormOf(header);
            if (form == 0 && DocumentFormOf(header.TrimEnd(' ', '\t')) > 0)
                throw DocumentReader.Fault(1, "the header has blanks after its form: " + Echo.Line(header));
            if (form == 0) throw new ImportException("not a stand-in scene document");
            if (form >= 3)
            {
                // lines are counted as the reader counts them: a line feed, a carriage return and line feed, or a carriage return alone ends one
                if (invalid >= 0) throw DocumentReader.Fault(w.LineAt(mark, invalid), "the text is not UTF-8");
                DocumentReader.Read(this, w, body, form);
                return;
            }
            string text = Encoding.UTF8.GetString(w.Span(mark, end));
            w.Passed();
            ReadTree(text, form == 1);
        }

        /// <summary>
        /// The earlier forms, which hold the node tree alone: a depth number before each node, or
        /// the first form's indentation by two spaces a level.
        /// </summary>
        private void ReadTree(string text, bool indented)
        {
            var reader = new StringReader(text);
            reader.ReadLine();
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
                        if (space <= 0 || !int.TryParse(line.AsSpan(0, space), NumberStyles.None,
                                CultureInfo.InvariantCulture, out depth))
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
                    throw DocumentReader.Fault(number, e.Message);
                }
            }
            Replace(root);
        }

        /// <summary>
        /// What an open reading from a stream still does with it once everything is read (leaves
        /// it at the end of what it read), run as the scene is about to take what was read:
        /// the stream's last call comes before the scene changes, so that its failure (or a
        /// handler's exception raised in it) leaves the scene as it was. Once only.
        /// </summary>
        internal Action BeforeReplacing;

        /// <summary>
        /// Empties the document and takes the tree as its own. The open's last call on its
        /// stream and its last check for signals come first: an open that fails there or that a
        /// signal ends leaves the scene as it was.
        /// </summary>
        internal void Replace(Node root)
        {
            Action before = BeforeReplacing;
            BeforeReplacing = null;
            before?.Invoke();
            Zorvik.Tesmar.Interop.PendingSignals.CheckLast();
            Clear();
            _root = root;
            root.AttachTo(this);
        }

        /// <summary>
        /// Empties the document and takes everything a scene read from a document holds: its tree,
        /// and every other member the document carries, each set as it was read.
        /// </summary>
        internal void TakeFrom(Scene read)
        {
            Replace(read._root);
            read.Reset();
            foreach (DocumentMember member in DocumentType.Of(typeof(Scene)).Members)
            {
                if (member.Kind == DocumentMemberKind.Value)
                {
                    member.Set(this, member.Get(read));
                }
                else if (member.Kind == DocumentMemberKind.List && member.Get(read) is IList from && member.Get(this) is IList to)
                {
                    foreach (object item in from) to.Add(item);
                }
            }
            foreach (AnimationClip clip in AnimationClips) clip.Scene = this;
        }
    }

    public partial class Node
    {
        /// <summary>A name as the earlier forms wrote it (a backslash, tab, carriage return or line feed escaped); the line is for the error when the name is malformed.</summary>
        internal static string Unescape(string written, string line)
        {
            if (written.IndexOf('\\') < 0) return written;
            var name = new StringBuilder(written.Length);
            for (int i = 0; i < written.Length; i++)
            {
                if (written[i] != '\\') name.Append(written[i]);
                else if (!DocumentText.TryUnescape(written, ref i, false, name))
                    throw new ImportException("malformed node name: " + Echo.Line(line));
            }
            return name.ToString();
        }

        /// <summary>Sets the transform a line of the earlier forms describes: "T x y z S x y z R w x y z".</summary>
        internal void ReadTransform(string description)
        {
            string[] f = description.Split(' ');
            if (f.Length != 13 || f[0] != "T" || f[4] != "S" || f[8] != "R")
                throw new ImportException("malformed transform: " + Echo.Line(description));
            double At(int i) => double.TryParse(f[i], NumberStyles.Float,
                CultureInfo.InvariantCulture, out double v)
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
