using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Animation;
using Zorvik.Orbyte.Formats;
using Zorvik.Orbyte.Utilities;
using ImageFiles = Zorvik.Orbyte.Render.ImageFiles;
using SceneRasterizer = Zorvik.Orbyte.Render.SceneRasterizer;
using TextureData = Zorvik.Orbyte.Render.TextureData;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// The scene document: a root node, sub-scenes, a library of loose objects, animation
    /// clips and poses. Saving writes every object the scene holds as text (see
    /// DocumentWriter.cs); opening reads that text back into new objects.
    /// </summary>
    [InDocument]
    public partial class Scene : SceneMembers
    {
        /// <summary>The form of the document a save writes; every earlier form still opens.</summary>
        internal const int DocumentForm = 4;

        internal const string DocumentHeaderStart = "orbyte-standin-scene ";
        internal static readonly string FileHeader = DocumentHeaderStart + DocumentForm;

        public Scene()
        {
            Reset();
        }

        /// <summary>A scene whose root node carries the entity.</summary>
        public Scene(Entity entity)
            : this()
        {
            if (entity != null) RootNode.AddEntity(entity);
        }

        /// <summary>A named sub-scene of the parent scene.</summary>
        public Scene(Scene parentScene, string name)
            : this()
        {
            Name = name;
            parentScene?.SubScenes.Add(this);
        }

        /// <summary>The version of the scene library the document model follows.</summary>
        public new static object Version => "25.7.0.0";

        public override Node RootNode => _root;

        private Node _root;

        public override IList<Scene> SubScenes { get; } = new List<Scene>();

        public override IList<Z3DObject> Library { get; } = new List<Z3DObject>();

        public override IList<AnimationClip> AnimationClips { get; } = new List<AnimationClip>();

        public override ICollection<Pose> Poses { get; } = new List<Pose>();

        public override AnimationClip CurrentAnimationClip { get; set; }

        public override AssetInfo AssetInfo { get; set; }

        private void Reset()
        {
            _root = new Node("RootNode");
            RootNode.AttachTo(this);
        }

        /// <summary>Empties the document: a new root node, no clips, poses, sub-scenes or library objects.</summary>
        public override void Clear()
        {
            Reset();
            SubScenes.Clear();
            Library.Clear();
            AnimationClips.Clear();
            Poses.Clear();
            CurrentAnimationClip = null;
            AssetInfo = null;
        }

        public override AnimationClip CreateAnimationClip(string name)
        {
            var clip = new AnimationClip(name) { Scene = this };
            AnimationClips.Add(clip);
            return clip;
        }

        /// <summary>The first clip of that name; null when there is none.</summary>
        public override AnimationClip GetAnimationClip(string name)
        {
            foreach (AnimationClip clip in AnimationClips)
            {
                if (clip.Name == name) return clip;
            }
            return null;
        }

        public new static Scene FromFile(string fileName)
        {
            var scene = new Scene();
            scene.Open(fileName);
            return scene;
        }

        public override void Open(string fileName) => Open(fileName, null);

        /// <summary>Opens a file in the format its content (or else its extension) shows; the options apply where they fit.</summary>
        public override void Open(string fileName, LoadOptions options)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            Warmup.BeforeOpen();
            Blocks.OpenFile(fileName, file =>
            {
                SceneExchange.Open(this, file, false, fileName, options);
                return true;
            });
            Warmup.AfterOpen();
        }

        public override void Open(Stream stream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            Warmup.BeforeOpen();
            SceneExchange.Open(this, stream, true, null, null);
            Warmup.AfterOpen();
        }

        /// <summary>Saves in the format the file name's extension names; the stand-in's own document for any other name.</summary>
        public override void Save(string fileName)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            SceneExchange.Save(this, fileName, FileFormat.GetFormatByExtension(fileName) ?? FileFormat.SceneDocument, null);
        }

        public override void Save(string fileName, FileFormat format)
        {
            if (format == null)
            {
                Save(fileName);
                return;
            }
            SceneExchange.Save(this, fileName, format, null);
        }

        public override void Save(string fileName, SaveOptions options) =>
            SceneExchange.Save(this, fileName, (options ?? throw new ArgumentNullException(nameof(options))).FileFormat, options);

        public override void Save(Stream stream, FileFormat format) =>
            SceneExchange.Save(this, stream, format ?? throw new ArgumentNullException(nameof(format)), null);

        public override void Save(Stream stream, SaveOptions options) =>
            SceneExchange.Save(this, stream, (options ?? throw new ArgumentNullException(nameof(options))).FileFormat, options);

        /// <summary>
        /// Renders the scene seen through the camera into an image file of the default size
        /// (SceneRasterizer.DefaultWidth x DefaultHeight, 1024 x 768) on a black background,
        /// in the format the file name's extension names, as TextureData.Save takes it (".png",
        /// ".raw", a registered encoder's extension; PNG without an extension).
        /// </summary>
        public override void Render(Entities.Camera camera, string file_name)
        {
            if (file_name == null) throw new ArgumentNullException(nameof(file_name));
            Render(camera, file_name, new Vector2(SceneRasterizer.DefaultWidth, SceneRasterizer.DefaultHeight),
                   ImageFiles.FormatOfFileName(file_name), null);
        }

        public override void Render(Entities.Camera camera, string file_name, Vector2 size, string format) =>
            Render(camera, file_name, size, format, null);

        /// <summary>
        /// Renders into an image file of the size (whole pixels, 1 or more each way) in the
        /// format "png", "raw" or a registered encoder's, on the options' background colour
        /// (black without options).
        /// </summary>
        public override void Render(Entities.Camera camera, string file_name, Vector2 size, string format, ImageRenderOptions options)
        {
            if (camera == null) throw new ArgumentNullException(nameof(camera));
            if (file_name == null) throw new ArgumentNullException(nameof(file_name));
            if (format == null) throw new ArgumentNullException(nameof(format));
            ImageFiles.FormatOf(format);
            int width = Pixels(size.X, "width"), height = Pixels(size.Y, "height");
            var image = SceneRasterizer.Render(RootNode, camera, width, height, options?.BackgroundColor ?? Vector3.Zero);
            SceneRasterizer.ToTextureData(image).Save(file_name, format);
        }

        public override void Render(Entities.Camera camera, TextureData bitmap) => Render(camera, bitmap, null);

        /// <summary>Renders into the bitmap's pixels, at its size and in its pixel format, on the options' background colour.</summary>
        public override void Render(Entities.Camera camera, TextureData bitmap, ImageRenderOptions options)
        {
            if (camera == null) throw new ArgumentNullException(nameof(camera));
            if (bitmap == null) throw new ArgumentNullException(nameof(bitmap));
            if (bitmap.Width == 0 || bitmap.Height == 0)
                throw new ArgumentException("the bitmap has no pixels to render into (" + bitmap.Width + " x " + bitmap.Height
                                            + "); make it with a size and a pixel format", nameof(bitmap));
            var image = SceneRasterizer.Render(RootNode, camera, bitmap.Width, bitmap.Height, options?.BackgroundColor ?? Vector3.Zero);
            SceneRasterizer.Fill(bitmap, image);
        }

        private static int Pixels(double value, string which)
        {
            if (!(value >= 1 && value <= 1 << 16) || value != Math.Floor(value))
                throw new ArgumentOutOfRangeException("size", "the image " + which + " must be a whole number of pixels from 1 to 65536, not " + value);
            return (int)value;
        }

        public override string ToString() => "Scene(" + Name + ")";
    }

    [InDocument]
    public class Group : Z3DObject
    {
        public Group(string name)
            : base(name)
        {
        }

        [NotInDocument]
        public Group Parent { get; private set; }

        public IList<Group> Groups { get; } = new List<Group>();

        public IList<Node> Nodes { get; } = new List<Node>();
    }

    public class ImportException : Exception
    {
        public ImportException(string msg)
            : base(msg)
        {
        }

        internal ImportException(string msg, Exception inner)
            : base(msg, inner)
        {
        }
    }

    public class ExportException : Exception
    {
        public ExportException(string msg)
            : base(msg)
        {
        }
    }
}
