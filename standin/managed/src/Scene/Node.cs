using System;
using System.Collections.Generic;
using System.Linq;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte
{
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
            if (path.StartsWith('/'))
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
}
