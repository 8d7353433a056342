using System;
using System.Collections.Generic;
using System.Linq;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte
{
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
}
