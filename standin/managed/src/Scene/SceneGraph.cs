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
            Blocks.OpenFile(fileName, file =>
            {
                SceneExchange.Open(this, file, false, fileName, options);
                return true;
            });
        }

        public override void Open(Stream stream) => SceneExchange.Open(this, stream ?? throw new ArgumentNullException(nameof(stream)), true, null, null);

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

    /// <summary>
    /// A node of the scene tree. Each node has one parent at most: adding it elsewhere
    /// moves it, and a node cannot become its own descendant.
    ///
    /// Paths of SelectObjects and SelectSingleObject: segments separated by "/", read from
    /// this node; a leading "/" starts from the topmost ancestor instead. A segment is a node
    /// name, "*" (every child), "." (the node itself) or ".." (its parent); an empty segment
    /// ("a//b") matches the node and all its descendants before the next segment is applied.
    /// SelectObjects gives the matching nodes in tree order, without repeats;
    /// SelectSingleObject the first of them, or null.
    /// </summary>
    [InDocument]
    public partial class Node : SceneObject
    {
        private Node _parent;

        // Made on first use: most nodes read from a file keep the identity transform and no
        // materials or metadata, and a file of many small parts makes a node for each. The
        // lists of children and entities too: a leaf has no children, a group node no entity.
        // Reading them goes through the fields (null is empty), changing them through
        // Children and EntityItems, which make them.
        private ChildList _children;
        private EntityList _entities;
        private Transform _transform;
        private List<Zorvik.Orbyte.Shading.Material> _materials;
        private List<CustomObject> _metaDatas;

        public Node()
        {
        }

        public Node(string name)
            : base(name)
        {
        }

        public Node(string name, Entity entity)
            : this(name)
        {
            if (entity != null) AddEntity(entity);
        }

        public bool Visible { get; set; } = true;

        public bool Excluded { get; set; }

        public AssetInfo AssetInfo { get; set; }

        /// <summary>The children, a live list that keeps the tree whole (see ChildList).</summary>
        public IList<Node> ChildNodes => Children;

        /// <summary>The attached entities, a live list that keeps each entity's parents (see EntityList).</summary>
        public IList<Entity> Entities => EntityItems;

        private ChildList Children =>
            _children ?? System.Threading.LazyInitializer.EnsureInitialized(ref _children, () => new ChildList(this));

        private EntityList EntityItems =>
            _entities ?? System.Threading.LazyInitializer.EnsureInitialized(ref _entities, () => new EntityList(this));

        // for walks, without making the list of a leaf
        internal int ChildCount => _children?.Count ?? 0;

        internal Node ChildAt(int index) => _children[index];

        /// <summary>The scene whose root node this is; null for any other node.</summary>
        internal Scene RootOf => Scene is Scene holder && ReferenceEquals(holder.RootNode, this) ? holder : null;

        public IList<CustomObject> MetaDatas =>
            _metaDatas ?? System.Threading.LazyInitializer.EnsureInitialized(ref _metaDatas, () => new List<CustomObject>());

        /// <summary>The materials of the node's entities, in order.</summary>
        public IList<Zorvik.Orbyte.Shading.Material> Materials =>
            _materials ?? System.Threading.LazyInitializer.EnsureInitialized(ref _materials,
                () => new List<Zorvik.Orbyte.Shading.Material>());

        /// <summary>The first material; setting it replaces the first (None removes it).</summary>
        [NotInDocument]
        public Zorvik.Orbyte.Shading.Material Material
        {
            get
            {
                List<Zorvik.Orbyte.Shading.Material> materials = _materials;
                return materials != null && materials.Count > 0 ? materials[0] : null;
            }
            set
            {
                if (value == null && _materials == null) return;
                if (Materials.Count > 0) Materials.RemoveAt(0);
                if (value != null) Materials.Insert(0, value);
            }
        }

        /// <summary>The local transform, one object for the node's life.</summary>
        public Transform Transform =>
            _transform ?? System.Threading.LazyInitializer.EnsureInitialized(ref _transform, () => new Transform(this));

        /// <summary>A live view: it reports the node's global transform at the time it is read.</summary>
        [NotInDocument]
        public GlobalTransform GlobalTransform => new GlobalTransform(this);

        /// <summary>The first attached entity; setting it replaces every attached entity.</summary>
        [NotInDocument]
        public Entity Entity
        {
            get => _entities != null && _entities.Count > 0 ? _entities[0] : null;
            set
            {
                _entities?.Clear();
                if (value != null) AddEntity(value);
            }
        }

        [NotInDocument]
        public Node ParentNode
        {
            get => _parent;
            set
            {
                if (value != null)
                {
                    value.AddChildNode(this);
                }
                else if (_parent != null)
                {
                    _parent._children.Remove(this);
                    _parent = null;
                    AttachTo(null);
                }
            }
        }

        public Node CreateChildNode() => Adopt(new Node());

        public Node CreateChildNode(string nodeName) => Adopt(new Node(nodeName));

        public Node CreateChildNode(Entity entity) => Adopt(new Node(null, entity));

        public Node CreateChildNode(string nodeName, Entity entity) => Adopt(new Node(nodeName, entity));

        public Node CreateChildNode(string nodeName, Entity entity, Zorvik.Orbyte.Shading.Material material)
        {
            var child = new Node(nodeName, entity);
            if (material != null) child.Materials.Add(material);
            return Adopt(child);
        }

        private Node Adopt(Node child)
        {
            AddChildNode(child);
            return child;
        }

        /// <summary>The child at that position; null when the position is outside the children.</summary>
        public Node GetChild(int index) => index >= 0 && index < ChildCount ? _children[index] : null;

        /// <summary>The first child of that name; null when there is none.</summary>
        public Node GetChild(string nodeName)
        {
            if (_children == null) return null;
            foreach (Node child in _children)
            {
                if (child.Name == nodeName) return child;
            }
            return null;
        }

        /// <summary>Appends the node as the last child, moving it from its former parent.</summary>
        public void AddChildNode(Node node)
        {
            if (node == null) throw new ArgumentNullException(nameof(node));
            Children.Add(node);
        }

        /// <summary>
        /// The children of one node. Every change keeps the tree whole: a node added or stored
        /// here leaves its former parent (a node already here moves: added, it goes to the end;
        /// stored at another position, it trades places with the node there, so a list written
        /// back in another order keeps every child once); a node removed or replaced has no
        /// parent any more. A node cannot become a child of itself or of its descendant, nor a
        /// scene's root node a child at all.
        /// </summary>
        private sealed class ChildList : System.Collections.ObjectModel.Collection<Node>
        {
            private readonly Node _owner;

            public ChildList(Node owner)
            {
                _owner = owner;
            }

            private Node Adoptable(Node node)
            {
                if (node == null) throw new ArgumentNullException(nameof(node), "a child node cannot be null");
                // a root stays its scene's root: under a node of another tree it would be in two
                // places at once, which no save can write
                if (node.RootOf != null)
                    throw new ArgumentException("the root node of a scene cannot become a child of another node");
                // a node without children has no descendant to be the owner: only the owner itself is
                // refused, and a tree built downwards costs no walk up its depth for each new node
                if (node.ChildCount == 0)
                {
                    if (ReferenceEquals(node, _owner))
                        throw new ArgumentException("a node cannot become a child of itself or of its own descendant");
                    return node;
                }
                for (Node up = _owner; up != null; up = up._parent)
                {
                    if (ReferenceEquals(up, node))
                        throw new ArgumentException("a node cannot become a child of itself or of its own descendant");
                }
                return node;
            }

            private void Adopt(Node node)
            {
                node._parent?._children.Remove(node);
                node._parent = _owner;
            }

            private static void Orphan(Node node)
            {
                node._parent = null;
                node.AttachTo(null);
            }

            protected override void InsertItem(int index, Node item)
            {
                Adoptable(item);
                if (ReferenceEquals(item._parent, _owner))
                {
                    int old = IndexOf(item);
                    base.RemoveItem(old);
                    if (old < index) index--;
                }
                else
                {
                    Adopt(item);
                }
                base.InsertItem(Math.Min(index, Count), item);
                item.AttachTo(_owner.Scene);
            }

            protected override void SetItem(int index, Node item)
            {
                Node old = this[index];
                if (ReferenceEquals(old, item)) return;
                Adoptable(item);
                if (ReferenceEquals(item._parent, _owner))
                {
                    base.SetItem(IndexOf(item), old);
                    base.SetItem(index, item);
                    return;
                }
                Adopt(item);
                base.SetItem(index, item);
                item.AttachTo(_owner.Scene);
                Orphan(old);
            }

            protected override void RemoveItem(int index)
            {
                Node old = this[index];
                base.RemoveItem(index);
                Orphan(old);
            }

            protected override void ClearItems()
            {
                Node[] old = new Node[Count];
                CopyTo(old, 0);
                base.ClearItems();
                foreach (Node node in old) Orphan(node);
            }
        }

        /// <summary>
        /// The entities of one node: each at most once (adding an attached one changes nothing;
        /// storing one that is here at another position trades places), every change kept in the
        /// entities' own lists of parent nodes.
        /// </summary>
        private sealed class EntityList : System.Collections.ObjectModel.Collection<Entity>
        {
            private readonly Node _owner;

            // sized for the one entity most nodes carry
            public EntityList(Node owner)
                : base(new List<Entity>(1))
            {
                _owner = owner;
            }

            protected override void InsertItem(int index, Entity item)
            {
                if (item == null) throw new ArgumentNullException(nameof(item), "an entity cannot be null");
                if (Contains(item)) return;
                base.InsertItem(index, item);
                item.Attach(_owner);
            }

            protected override void SetItem(int index, Entity item)
            {
                if (item == null) throw new ArgumentNullException(nameof(item), "an entity cannot be null");
                Entity old = this[index];
                if (ReferenceEquals(old, item)) return;
                int there = IndexOf(item);
                if (there >= 0)
                {
                    base.SetItem(there, old);
                    base.SetItem(index, item);
                    return;
                }
                base.SetItem(index, item);
                item.Attach(_owner);
                old.Detach(_owner);
            }

            protected override void RemoveItem(int index)
            {
                Entity old = this[index];
                base.RemoveItem(index);
                old.Detach(_owner);
            }

            protected override void ClearItems()
            {
                Entity[] old = new Entity[Count];
                CopyTo(old, 0);
                base.ClearItems();
                foreach (Entity entity in old) entity.Detach(_owner);
            }
        }

        /// <summary>Moves the other node's children and entities to this node; the other node keeps nothing.</summary>
        public void Merge(Node node)
        {
            if (node == null) throw new ArgumentNullException(nameof(node));
            if (ReferenceEquals(node, this)) return;
            if (node._children != null)
            {
                foreach (Node child in node._children.ToArray()) AddChildNode(child);
            }
            if (node._entities == null) return;
            foreach (Entity entity in node._entities.ToArray())
            {
                node._entities.Remove(entity);
                AddEntity(entity);
            }
        }

        public void AddEntity(Entity entity)
        {
            if (entity == null) throw new ArgumentNullException(nameof(entity));
            EntityItems.Add(entity);
        }

        /// <summary>
        /// The node's matrix in the scene: its local matrix, then its parent's global one
        /// (row vectors, see Transform). With the geometric transform, the node's geometric
        /// matrix comes first: the matrix of its own entities.
        /// </summary>
        public Matrix4 EvaluateGlobalTransform(bool withGeometricTransform) =>
            withGeometricTransform ? GlobalMatrices.WithGeometric(this, null) : GlobalMatrices.Of(this, null);

        /// <summary>
        /// The box, in scene coordinates, around the entities of this node and of all its
        /// descendants, each carried through its node's global matrix with the geometric
        /// transform by the points that span it (Entity.ExtentPoints), so that a turned
        /// entity's box is as tight as its points; an entity known only by its box, by that
        /// box's eight corners. The null box when no entity has extent; the infinite box when
        /// one is infinite. An entity whose geometry cannot be made raises what making it raises.
        /// </summary>
        public BoundingBox GetBoundingBox()
        {
            var box = BoundingBox.Null;
            var globals = new GlobalMatrices();
            Walk(node =>
            {
                if (node._entities == null || node._entities.Count == 0) return;
                Matrix4 m = globals.WithGeometric(node);
                foreach (Entity entity in node._entities)
                {
                    IEnumerable<Vector3> points = entity.ExtentPoints();
                    if (points == null)
                    {
                        BoundingBox own = entity.GetBoundingBox();
                        if (own.Extent == BoundingBoxExtent.Infinite) box = BoundingBox.Infinite;
                        points = Corners(own);
                    }
                    foreach (Vector3 p in points) box.Merge(m.TransformPoint(p));
                }
            });
            return box;
        }

        private static IEnumerable<Vector3> Corners(BoundingBox box)
        {
            if (box.Extent != BoundingBoxExtent.Finite) yield break;
            Vector3 lo = box.Minimum, hi = box.Maximum;
            for (int corner = 0; corner < 8; corner++)
            {
                yield return new Vector3((corner & 1) != 0 ? hi.X : lo.X, (corner & 2) != 0 ? hi.Y : lo.Y,
                                         (corner & 4) != 0 ? hi.Z : lo.Z);
            }
        }

        public object SelectSingleObject(string path)
        {
            List<Node> found = Select(path);
            return found.Count > 0 ? found[0] : null;
        }

        public List<object> SelectObjects(string path) => new List<object>(Select(path));

        internal List<Node> Select(string path)
        {
            if (path == null) throw new ArgumentNullException(nameof(path));
            var current = new List<Node>();
            Node start = this;
            string rest = path;
            if (path.StartsWith("/"))
            {
                while (start._parent != null) start = start._parent;
                rest = path.Substring(1);
            }
            current.Add(start);
            if (rest.Length == 0) return current;
            foreach (string segment in rest.Split('/'))
            {
                var next = new List<Node>();
                var seen = new HashSet<Node>();
                void Keep(Node node)
                {
                    if (node != null && seen.Add(node)) next.Add(node);
                }
                foreach (Node node in current)
                {
                    switch (segment)
                    {
                        case "":
                            // the nodes come in tree order: one already kept was kept with all below it
                            if (!seen.Contains(node)) node.Walk(Keep);
                            break;
                        case ".":
                            Keep(node);
                            break;
                        case "..":
                            Keep(node._parent);
                            break;
                        case "*":
                            for (int i = 0; i < node.ChildCount; i++) Keep(node._children[i]);
                            break;
                        default:
                            for (int i = 0; i < node.ChildCount; i++)
                            {
                                Node child = node._children[i];
                                if (child.Name == segment) Keep(child);
                            }
                            break;
                    }
                }
                current = next;
            }
            return current;
        }

        // in tree order, without recursion: a chain of nodes may be deeper than the stack
        internal void Walk(Action<Node> visit)
        {
            var pending = new Stack<Node>();
            pending.Push(this);
            while (pending.Count > 0)
            {
                Node node = pending.Pop();
                visit(node);
                for (int i = node.ChildCount - 1; i >= 0; i--) pending.Push(node._children[i]);
            }
        }

        // Every node of one tree has the tree's scene, so a subtree that has the scene already
        // is left as it is: adding a tree below a node of the same scene costs nothing more.
        internal void AttachTo(Scene scene)
        {
            if (ReferenceEquals(Scene, scene)) return;
            Walk(node => node.Scene = scene);
        }

        public override string ToString() => "Node(" + Name + ")";
    }

    /// <summary>
    /// Global matrices made from the top down, each node's local matrix before its parent's
    /// global one. A walk keeps one of these and asks it for its nodes: each node's matrix is
    /// made once, from its parent's, so a deep chain costs its length rather than its square.
    /// </summary>
    internal sealed class GlobalMatrices
    {
        private readonly Dictionary<Node, Matrix4> _made = new Dictionary<Node, Matrix4>(ReferenceEqualityComparer.Instance);

        public Matrix4 Of(Node node) => Of(node, _made);

        public Matrix4 WithGeometric(Node node) => WithGeometric(node, _made);

        internal static Matrix4 WithGeometric(Node node, Dictionary<Node, Matrix4> made) =>
            node.Transform.Geometric().Concatenate(Of(node, made));

        // the ancestors whose matrices are not known yet, then down from the nearest known one
        internal static Matrix4 Of(Node node, Dictionary<Node, Matrix4> made)
        {
            var pending = new Stack<Node>();
            Matrix4 global = default;
            bool known = false;
            for (Node up = node; up != null; up = up.ParentNode)
            {
                if (made != null && made.TryGetValue(up, out global))
                {
                    known = true;
                    break;
                }
                pending.Push(up);
            }
            while (pending.Count > 0)
            {
                Node down = pending.Pop();
                global = known ? down.Transform.Compose().Concatenate(global) : down.Transform.Compose();
                known = true;
                if (made != null) made[down] = global;
            }
            return global;
        }
    }

    /// <summary>What is attached to nodes; one entity may hang under several nodes.</summary>
    [InDocument]
    public class Entity : SceneObject
    {
        // Most entities hang under one node: it is kept apart, and a list is made only for
        // the nodes after it. The first is always the one that was attached earliest. One
        // entity placed by many nodes (instancing) must cost each node what an entity of its
        // own would: past a few, each node's place in the list is kept, and a node that leaves
        // leaves a hole (null), the holes closed up once they are half the list; the list's
        // holes before _front are known, so that the next first is found without a search.
        private Node _firstParent;
        private LaterParents _moreParents;
        private Dictionary<Node, int> _placeOf;
        private int _holes;
        private int _front;

        // the nodes after the first that are searched rather than looked up
        private const int PlacedPast = 16;

        // the parents this thread's entities have visited, kept or looked up: their growth, which no clock blurs
        [ThreadStatic] internal static long ParentSteps;

        /// <summary>
        /// The nodes after the first, holes (null) among them: every node read of the list counts a
        /// parent step where it is read, so that no search of the list, however it is written,
        /// goes uncounted, and the list has no search of its own that does not count.
        /// </summary>
        private sealed class LaterParents
        {
            private readonly List<Node> _nodes;

            internal LaterParents(List<Node> nodes) => _nodes = nodes;

            internal int Count => _nodes.Count;

            internal Node this[int at]
            {
                get
                {
                    ParentSteps++;
                    return _nodes[at];
                }
                set => _nodes[at] = value;
            }

            internal void Add(Node node) => _nodes.Add(node);

            /// <summary>Where the node is from `from` on, -1 when it is not; each node passed is a step.</summary>
            internal int IndexOf(Node node, int from)
            {
                for (int at = from; at < _nodes.Count; at++)
                {
                    if (ReferenceEquals(this[at], node)) return at;
                }
                return -1;
            }

            /// <summary>Closes the holes up, a step a node.</summary>
            internal void CloseHoles()
            {
                ParentSteps += _nodes.Count;
                _nodes.RemoveAll(node => node == null);
            }
        }

        protected Entity()
        {
        }

        protected Entity(string name)
            : base(name)
        {
        }

        public bool Excluded { get; set; }

        /// <summary>
        /// The box of the entity in its own coordinates, around the points that span it
        /// (ExtentPoints); the null box for an entity without extent (a camera, a light, a
        /// skeleton). An entity whose geometry cannot be made (sizes that make no shape, a
        /// boolean without its operands) raises what making it raises, as drawing and saving it do.
        /// </summary>
        public virtual BoundingBox GetBoundingBox()
        {
            var box = BoundingBox.Null;
            IEnumerable<Vector3> points = ExtentPoints();
            if (points != null)
            {
                foreach (Vector3 p in points) box.Merge(p);
            }
            return box;
        }

        /// <summary>
        /// The points that span the entity, in its own coordinates: those of the mesh it draws
        /// as, which the renderer and the writers take of it (BooleanOperator.TryMeshOf); null
        /// for an entity that is known by its box alone or has no extent. Geometries without
        /// faces, curves and profiles give their own points.
        /// </summary>
        internal virtual IEnumerable<Vector3> ExtentPoints() => PointsOf(Entities.BooleanOperator.TryMeshOf(this)?.ControlPoints);

        internal static IEnumerable<Vector3> PointsOf(IList<Vector4> points) => points?.Select(p => new Vector3(p.X, p.Y, p.Z));

        /// <summary>
        /// The key of the entity renderer that draws the entity, named after its kind: the
        /// family for the primitives ("Primitive", as curves give "Curve" and profiles
        /// "Profile"), the type's own name for the other geometry ("Mesh", "TriMesh",
        /// "PointCloud", "NurbsSurface", "Patch", "Shape", the solids, "BooleanOperator",
        /// "HalfSpace"). Cameras, lights and skeletons have nothing to draw, so no key.
        /// </summary>
        public virtual Render.EntityRendererKey GetEntityRendererKey()
        {
            string kind = this switch
            {
                Entities.Primitive _ => "Primitive",
                Entities.Mesh _ => "Mesh",
                Entities.TriMesh _ => "TriMesh",
                Entities.PointCloud _ => "PointCloud",
                Entities.NurbsSurface _ => "NurbsSurface",
                Entities.Patch _ => "Patch",
                Entities.Shape _ => "Shape",
                Entities.LinearExtrusion _ => "LinearExtrusion",
                Entities.RevolvedAreaSolid _ => "RevolvedAreaSolid",
                Entities.SweptAreaSolid _ => "SweptAreaSolid",
                Entities.BooleanOperator _ => "BooleanOperator",
                Entities.HalfSpace _ => "HalfSpace",
                _ => null,
            };
            return kind == null ? null : new Render.EntityRendererKey(kind);
        }

        [NotInDocument]
        public List<Node> ParentNodes
        {
            get
            {
                var parents = new List<Node>(1 + (_moreParents?.Count ?? 0) - _holes);
                if (_firstParent != null) parents.Add(_firstParent);
                if (_moreParents == null) return parents;
                for (int at = _front; at < _moreParents.Count; at++)
                {
                    Node parent = _moreParents[at];
                    if (parent != null) parents.Add(parent);
                }
                return parents;
            }
        }

        /// <summary>The first node it hangs under; setting it detaches it from every node first.</summary>
        [NotInDocument]
        public Node ParentNode
        {
            get => _firstParent;
            set
            {
                foreach (Node parent in ParentNodes) parent.Entities.Remove(this);
                Parents(new List<Node>());
                value?.AddEntity(this);
            }
        }

        /// <summary>
        /// The nodes it hangs under, in the order they took it, as the scene document carries them;
        /// setting puts the nodes it hangs under in that order (those not named keep theirs, after).
        /// </summary>
        [InDocument(Late = true)]
        internal Node[] ParentOrder
        {
            get => ParentNodes.ToArray();
            set
            {
                List<Node> parents = ParentNodes;
                var left = new HashSet<Node>(parents, ReferenceEqualityComparer.Instance);
                var ordered = new List<Node>(parents.Count);
                foreach (Node node in value ?? Array.Empty<Node>())
                {
                    ParentSteps++;
                    if (node != null && left.Remove(node)) ordered.Add(node);
                }
                foreach (Node node in parents)
                {
                    ParentSteps++;
                    if (left.Remove(node)) ordered.Add(node);
                }
                Parents(ordered);
            }
        }

        /// <summary>Hangs the entity under the nodes given, in their order (the list is kept).</summary>
        private void Parents(List<Node> ordered)
        {
            _firstParent = ordered.Count > 0 ? ordered[0] : null;
            if (ordered.Count > 0) ordered.RemoveAt(0);
            _moreParents = ordered.Count > 0 ? new LaterParents(ordered) : null;
            _holes = 0;
            _front = 0;
            Place();
        }

        /// <summary>Keeps each later node's place once they are more than a few, and forgets them once they are not.</summary>
        private void Place()
        {
            _placeOf = null;
            if (_moreParents == null || _moreParents.Count <= PlacedPast) return;
            _placeOf = new Dictionary<Node, int>(_moreParents.Count, ReferenceEqualityComparer.Instance);
            for (int at = _front; at < _moreParents.Count; at++)
            {
                Node parent = _moreParents[at];
                if (parent != null) _placeOf.Add(parent, at);
            }
        }

        // Only the node's own list calls these, which holds an entity once: a node attached is
        // not among the entity's parents, a node detached is, so neither looks for it first.
        internal void Attach(Node node)
        {
            ParentSteps++;
            if (_firstParent == null)
            {
                _firstParent = node;
                return;
            }
            (_moreParents ??= new LaterParents(new List<Node>(1))).Add(node);
            if (_placeOf != null) _placeOf.Add(node, _moreParents.Count - 1);
            else if (_moreParents.Count > PlacedPast) Place();
        }

        internal void Detach(Node node)
        {
            if (!ReferenceEquals(_firstParent, node))
            {
                if (_placeOf != null) ParentSteps++;
                int at = _placeOf == null ? _moreParents?.IndexOf(node, _front) ?? -1 : _placeOf.TryGetValue(node, out int placed) ? placed : -1;
                if (at >= 0) Hole(at);
                return;
            }
            _firstParent = null;
            if (_moreParents == null) return;
            while (_front < _moreParents.Count && _moreParents[_front] == null) _front++;
            if (_front == _moreParents.Count) return;
            _firstParent = _moreParents[_front];
            Hole(_front);
        }

        /// <summary>Takes a later node out of the list, leaving a hole; the holes are closed up once they are half of it.</summary>
        private void Hole(int at)
        {
            _placeOf?.Remove(_moreParents[at]);
            _moreParents[at] = null;
            _holes++;
            if (at == _front) _front++;
            if (_holes * 2 < _moreParents.Count) return;
            _moreParents.CloseHoles();
            if (_moreParents.Count == 0) _moreParents = null;
            _holes = 0;
            _front = 0;
            Place();
        }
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
