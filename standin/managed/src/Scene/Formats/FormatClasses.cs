// The formats with operations of their own beyond those of every file format. They work on
// the stand-in's own containers, described with each class, not on the real codecs.
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>Extracts the 3D blocks of a PDF file the stand-in wrote (see PdfContainer).</summary>
    public class PdfFormat : PdfFormatMembers
    {
        // the stand-in writes no encrypted file: any password, or none, opens what it wrote
        public override List<byte[]> Extract(string file_name, byte[] password) =>
            Blocks.ReadFile(file_name, PdfContainer.Blocks);

        public override List<byte[]> Extract(Stream stream, byte[] password) => PdfContainer.Blocks(Blocks.ReadAll(stream));

        public override List<Scene> ExtractScene(string file_name) => ExtractScene(file_name, null);

        public override List<Scene> ExtractScene(string file_name, byte[] password) =>
            Blocks.OpenFile(file_name, file => PdfContainer.Scenes(file, false));

        public override List<Scene> ExtractScene(Stream stream, byte[] password) =>
            PdfContainer.Scenes(stream ?? throw new ArgumentNullException(nameof(stream)), true);
    }

    /// <summary>
    /// Encodes one geometry as a PLY file and decodes a PLY file into a mesh, or into a point
    /// cloud when it has points and no faces (see PlyFiles).
    /// </summary>
    public class PlyFormat : PlyFormatMembers
    {
        public override void Encode(Entity entity, Stream stream) => Encode(entity, stream, null);

        public override void Encode(Entity entity, Stream stream, PlySaveOptions opt)
        {
            Action<Stream> write = Encoded(entity, opt);
            write(stream ?? throw new ArgumentNullException(nameof(stream)));
        }

        public override void Encode(Entity entity, string file_name) => Encode(entity, file_name, null);

        public override void Encode(Entity entity, string file_name, PlySaveOptions opt) =>
            FileReplacement.Write(file_name, Encoded(entity, opt));

        /// <summary>What writes the entity as PLY, once every check that refuses it has passed.</summary>
        private static Action<Stream> Encoded(Entity entity, PlySaveOptions opt)
        {
            SavedPart part = SceneExchange.SavedOf(entity);
            FiniteValues.CheckPly(part, SceneExchange.Refusal(entity));
            return PlyFiles.Write(part, opt);
        }

        public override Geometry Decode(string file_name) => Decode(file_name, null);

        public override Geometry Decode(string file_name, PlyLoadOptions opt) =>
            Blocks.ReadFile(file_name, data => PlyFiles.Read(data, opt));

        public override Geometry Decode(Stream stream) => Decode(stream, null);

        public override Geometry Decode(Stream stream, PlyLoadOptions opt) =>
            PlyFiles.Read(Blocks.ReadAll(stream), opt);
    }

    /// <summary>
    /// Reads an attribute file into the properties of the scene's nodes. The file holds
    /// blocks "NEW &lt;node name&gt;", lines "&lt;key&gt; := &lt;value&gt;", and "END"; each
    /// value becomes the property prefix + key of every node of that name.
    /// </summary>
    public class RvmFormat : RvmFormatMembers
    {
        public override void LoadAttributes(Scene scene, string file_name, string prefix)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            Blocks.ReadFile(file_name, data =>
            {
                Load(scene, data, prefix);
                return true;
            });
        }

        public override void LoadAttributes(Scene scene, Stream stream, string prefix) =>
            Load(scene ?? throw new ArgumentNullException(nameof(scene)), Blocks.ReadAll(stream), prefix);

        private static void Load(Scene scene, byte[] data, string prefix)
        {
            if (scene == null) throw new ArgumentNullException(nameof(scene));
            var byName = new Dictionary<string, List<Node>>();
            scene.RootNode.Walk(node => Index(node, byName));
            List<Node> current = null;
            int number = 0;
            foreach (string raw in Encoding.UTF8.GetString(data).Split('\n'))
            {
                number++;
                string line = raw.Trim();
                if (line.Length == 0 || line.StartsWith("#", StringComparison.Ordinal)) continue;
                if (line.StartsWith("NEW ", StringComparison.Ordinal))
                {
                    byName.TryGetValue(line.Substring(4).Trim(), out current);
                    current = current ?? new List<Node>();
                }
                else if (line == "END")
                {
                    current = null;
                }
                else
                {
                    int at = line.IndexOf(":=", StringComparison.Ordinal);
                    if (current == null || at < 0)
                        throw new ImportException("RVM attribute line " + number + " is malformed: " + line);
                    string key = (prefix ?? "") + line.Substring(0, at).Trim();
                    string value = line.Substring(at + 2).Trim();
                    foreach (Node node in current) node.SetProperty(key, value);
                }
            }
        }

        private static void Index(Node node, Dictionary<string, List<Node>> byName)
        {
            if (node.Name != null)
            {
                if (!byName.TryGetValue(node.Name, out List<Node> nodes)) byName[node.Name] = nodes = new List<Node>();
                nodes.Add(node);
            }
        }
    }

    /// <summary>
    /// The build items of a 3MF package: whether a node is built, with which transform, and
    /// its object type. A node is built by default, without a transform, as a "model".
    /// </summary>
    public class Microsoft3MFFormat : Microsoft3MFFormatMembers
    {
        private sealed class BuildItem
        {
            public bool Buildable = true;
            public Matrix4? Transform;
            public string ObjectType = "model";
        }

        // kept with the node, for as long as the node lives, whichever format object was asked
        private static readonly ConditionalWeakTable<Node, BuildItem> items = new ConditionalWeakTable<Node, BuildItem>();

        private static BuildItem Of(Node node) =>
            items.GetValue(node ?? throw new ArgumentNullException(nameof(node)), _ => new BuildItem());

        public override bool IsBuildable(Node node) => Of(node).Buildable;

        public override Matrix4? GetTransformForBuild(Node node) => Of(node).Transform;

        public override void SetBuildable(Node node, bool value, Matrix4? transform)
        {
            BuildItem item = Of(node);
            item.Buildable = value;
            item.Transform = transform;
        }

        public override void SetObjectType(Node node, string model_type) =>
            Of(node).ObjectType = model_type ?? throw new ArgumentNullException(nameof(model_type));

        public override string GetObjectType(Node node) => Of(node).ObjectType;
    }
}
