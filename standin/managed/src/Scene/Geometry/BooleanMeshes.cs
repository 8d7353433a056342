using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// The mesh of a boolean, made without recursion: the booleans it is made from (its operands,
    /// and the entities of the nodes among them) are combined from the innermost out on a stack
    /// of their own, in the order a recursive evaluation would meet them, so that a chain of
    /// booleans each made from the next may be as deep as the document or the program that made
    /// it. Each is combined once however often it is used; the polygons of one used once are
    /// handed on to the boolean that uses it, not copied, and polygons are joined by linking
    /// their runs, so that a chain costs about its length rather than its square. A boolean made
    /// from itself is refused.
    /// </summary>
    internal sealed class BooleanMeshes
    {
        private readonly struct Piece
        {
            public Piece(Vector3[] points, int[] polygon, Vector3 centre)
            {
                Points = points;
                Polygon = polygon;
                Centre = centre;
            }

            public readonly Vector3[] Points;
            public readonly int[] Polygon;
            public readonly Vector3 Centre;
        }

        private sealed class Run
        {
            public readonly List<Piece> Pieces = new List<Piece>();
            public Run Next;

            // the first of the placements still owed that the run's points are owed too
            public int Start;
        }

        /// <summary>
        /// Polygons with the placed points of their meshes, with the boxes round their points and
        /// round their centres. Placements are owed, not carried out at once, until the points are
        /// read: a chain that places the boolean below it at every level carries each point
        /// through the matrices owed it as one, rather than through each level's once more.
        /// </summary>
        private sealed class Polygons
        {
            private Run _head, _tail;
            private int _runs;
            private List<Matrix4> _owed;
            public long Count;
            private Vector3 _pointsMin = new Vector3(double.PositiveInfinity), _pointsMax = new Vector3(double.NegativeInfinity);
            private Vector3 _centresMin = new Vector3(double.PositiveInfinity), _centresMax = new Vector3(double.NegativeInfinity);

            private int Owed => _owed?.Count ?? 0;

            public (Vector3 min, Vector3 max) PointsBox
            {
                get
                {
                    Settle();
                    return (_pointsMin, _pointsMax);
                }
            }

            public (Vector3 min, Vector3 max) CentresBox
            {
                get
                {
                    Settle();
                    return (_centresMin, _centresMax);
                }
            }

            /// <summary>A polygon on points placed where they are to stay.</summary>
            public void Add(Vector3[] points, int[] polygon)
            {
                Budget(Count + 1);
                if (_tail == null || _tail.Start != Owed) Link(new Run { Start = Owed });
                _tail.Pieces.Add(Measured(points, polygon));
                Count++;
            }

            private void Link(Run run)
            {
                if (_tail == null) _head = run;
                else _tail.Next = run;
                _tail = run;
                _runs++;
            }

            private Piece Measured(Vector3[] points, int[] polygon)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                var sum = Vector3.Zero;
                foreach (int i in polygon)
                {
                    Vector3 p = points[i];
                    sum += p;
                    _pointsMin = Vector3.Min(_pointsMin, p);
                    _pointsMax = Vector3.Max(_pointsMax, p);
                }
                Vector3 centre = sum * (1.0 / polygon.Length);
                _centresMin = Vector3.Min(_centresMin, centre);
                _centresMax = Vector3.Max(_centresMax, centre);
                return new Piece(points, polygon, centre);
            }

            /// <summary>Owes every polygon's points the matrix, after what they are owed already.</summary>
            public void Place(Matrix4 place) => (_owed ??= new List<Matrix4>()).Add(place);

            /// <summary>
            /// Takes the other's polygons after its own; the other is used up. The side of fewer
            /// runs is settled and its runs joined to the other's, so that what a chain owes stays
            /// owed, and the short side's runs are all that is walked.
            /// </summary>
            public void Append(Polygons other)
            {
                if (other._head == null) return;
                Budget(Count + other.Count);
                if (_runs < other._runs)
                {
                    Settle();
                    for (Run run = _head; run != null; run = run.Next) run.Start = other.Owed;
                    if (_head != null)
                    {
                        _tail.Next = other._head;
                        other._head = _head;
                        other._runs += _runs;
                    }
                    other.Count += Count;
                    if (other.Owed == 0) other.Merge(this);
                    (_head, _tail, _runs, _owed, Count) = (other._head, other._tail, other._runs, other._owed, other.Count);
                    (_pointsMin, _pointsMax, _centresMin, _centresMax) = (other._pointsMin, other._pointsMax, other._centresMin, other._centresMax);
                }
                else
                {
                    other.Settle();
                    for (Run run = other._head; run != null; run = run.Next) run.Start = Owed;
                    _tail.Next = other._head;
                    _tail = other._tail;
                    _runs += other._runs;
                    Count += other.Count;
                    if (Owed == 0) Merge(other);
                }
                other._head = other._tail = null;
                other._runs = 0;
                other.Count = 0;
            }

            private void Merge(Polygons other)
            {
                (_pointsMin, _pointsMax) = (Vector3.Min(_pointsMin, other._pointsMin), Vector3.Max(_pointsMax, other._pointsMax));
                (_centresMin, _centresMax) = (Vector3.Min(_centresMin, other._centresMin), Vector3.Max(_centresMax, other._centresMax));
            }

            /// <summary>
            /// Carries every point through the placements it is owed, in place (the points are the
            /// polygons' own: a use that shares them takes a copy), and measures the boxes again.
            /// The matrices a run is owed are made one, from the last back.
            /// </summary>
            private void Settle()
            {
                if (Owed == 0) return;
                var folded = new Matrix4[Owed];
                folded[Owed - 1] = _owed[Owed - 1].Affine();
                for (int j = Owed - 2; j >= 0; j--) folded[j] = _owed[j].Affine().Concatenate(folded[j + 1]);
                _pointsMin = _centresMin = new Vector3(double.PositiveInfinity);
                _pointsMax = _centresMax = new Vector3(double.NegativeInfinity);
                var carried = new HashSet<Vector3[]>(ReferenceEqualityComparer.Instance);
                for (Run run = _head; run != null; run = run.Next)
                {
                    for (int i = 0; i < run.Pieces.Count; i++)
                    {
                        Piece piece = run.Pieces[i];
                        if (run.Start < folded.Length && carried.Add(piece.Points))
                        {
                            Matrix4 m = folded[run.Start];
                            Vector3[] points = piece.Points;
                            for (int k = 0; k < points.Length; k++) points[k] = m.TransformPoint(points[k]);
                        }
                        run.Pieces[i] = Measured(piece.Points, piece.Polygon);
                    }
                    run.Start = 0;
                }
                _owed = null;
            }

            public IEnumerable<Piece> Pieces()
            {
                Settle();
                for (Run run = _head; run != null; run = run.Next)
                {
                    foreach (Piece piece in run.Pieces) yield return piece;
                }
            }

            // the result of a boolean holds no more polygons than a mesh holds points: a
            // boolean added to itself, over and over, doubles with every level of the document
            private static void Budget(long count)
            {
                if (count > MeshWriter.MaxPoints)
                {
                    throw new ArgumentException("the boolean would make " + count + " polygons, more than the " + MeshWriter.MaxPoints
                                                + " a mesh may hold", "operands");
                }
            }
        }

        /// <summary>A boolean being combined: the side it is at, and within a node operand the entity it is at.</summary>
        private sealed class Frame
        {
            public Frame(BooleanOperator boolean)
            {
                Boolean = boolean;
            }

            public readonly BooleanOperator Boolean;
            public readonly Polygons[] Sides = new Polygons[2];
            public int Side;
            public IList<Entity> Entities;
            public int Next;
            public Matrix4? Place;
        }

        /// <summary>A boolean combined, and how many more uses of it are to come.</summary>
        private sealed class Combined
        {
            public Polygons Polygons;
            public int Uses;
        }

        private readonly Dictionary<BooleanOperator, Combined> _combined =
            new Dictionary<BooleanOperator, Combined>(ReferenceEqualityComparer.Instance);

        private readonly HashSet<BooleanOperator> _open = new HashSet<BooleanOperator>(ReferenceEqualityComparer.Instance);

        public static Mesh Of(BooleanOperator boolean)
        {
            var meshes = new BooleanMeshes();
            meshes.CountUses(boolean);
            Polygons kept = meshes.Combine(boolean);
            var writer = new MeshWriter(boolean.Name);
            var made = new Dictionary<(Vector3[], int), int>();
            foreach (Piece piece in kept.Pieces())
            {
                int[] polygon = piece.Polygon;
                var indices = new int[polygon.Length];
                for (int i = 0; i < polygon.Length; i++)
                {
                    if (!made.TryGetValue((piece.Points, polygon[i]), out indices[i]))
                    {
                        indices[i] = writer.Point(piece.Points[polygon[i]]);
                        made.Add((piece.Points, polygon[i]), indices[i]);
                    }
                }
                writer.Polygon(indices);
            }
            return writer.Mesh;
        }

        /// <summary>
        /// Counts how often each boolean below the top one is used, so that the last use takes its
        /// polygons and every other a copy. What a mesh conversion run on the way changes is
        /// only a matter of cost: a use not counted combines the boolean again.
        /// </summary>
        private void CountUses(BooleanOperator top)
        {
            var pending = new Stack<BooleanOperator>();
            var seen = new HashSet<BooleanOperator>(ReferenceEqualityComparer.Instance) { top };
            pending.Push(top);
            while (pending.Count > 0)
            {
                BooleanOperator boolean = pending.Pop();
                foreach (BooleanOperand operand in new[] { boolean.First, boolean.Second })
                {
                    if (operand?.Operand is Node node)
                    {
                        foreach (Entity entity in node.Entities) Use(entity);
                    }
                    else
                    {
                        Use(operand?.Operand);
                    }
                }
            }
            void Use(object used)
            {
                if (!(used is BooleanOperator inner) || ReferenceEquals(inner, top)) return;
                if (!_combined.TryGetValue(inner, out Combined combined)) _combined.Add(inner, combined = new Combined());
                combined.Uses++;
                if (seen.Add(inner)) pending.Push(inner);
            }
        }

        private Polygons Combine(BooleanOperator top)
        {
            var frames = new Stack<Frame>();
            frames.Push(new Frame(top));
            _open.Add(top);
            Polygons result = null;
            while (frames.Count > 0)
            {
                Frame frame = frames.Peek();
                if (frame.Side == 2)
                {
                    frames.Pop();
                    _open.Remove(frame.Boolean);
                    result = Kept(frame.Boolean.Operator, frame.Sides[0], frame.Sides[1]);
                    if (frames.Count > 0)
                    {
                        if (!_combined.TryGetValue(frame.Boolean, out Combined combined))
                            _combined.Add(frame.Boolean, combined = new Combined { Uses = 1 });
                        combined.Polygons = result;
                    }
                    continue;
                }
                if (frame.Entities == null) Start(frame);
                BooleanOperator inner = null;
                while (frame.Next < frame.Entities.Count)
                {
                    Entity entity = frame.Entities[frame.Next];
                    if (entity is BooleanOperator boolean)
                    {
                        Polygons taken = Take(boolean, frame.Place);
                        if (taken == null)
                        {
                            inner = boolean;
                            break;
                        }
                        frame.Sides[frame.Side].Append(taken);
                    }
                    else
                    {
                        Add(frame.Sides[frame.Side], BooleanOperator.MeshOf(entity), frame.Place ?? Matrix4.Identity);
                    }
                    frame.Next++;
                }
                if (inner != null)
                {
                    if (!_open.Add(inner))
                        throw new InvalidOperationException("the " + Named(inner) + " is made from itself, through its operands");
                    frames.Push(new Frame(inner));
                    continue;
                }
                frame.Side++;
                frame.Entities = null;
            }
            return result;
        }

        private static string Named(BooleanOperator boolean) =>
            "BooleanOperator" + (string.IsNullOrEmpty(boolean.Name) ? "" : " '" + boolean.Name + "'");

        /// <summary>Sets the frame on the operand of its side: the entities it stands for and where they are placed.</summary>
        private static void Start(Frame frame)
        {
            string which = frame.Side == 0 ? "first" : "second";
            BooleanOperand operand = frame.Side == 0 ? frame.Boolean.First : frame.Boolean.Second;
            if (operand?.Operand == null) throw new InvalidOperationException("the " + which + " operand is missing");
            if (operand.Operand is Node node)
            {
                frame.Place = node.EvaluateGlobalTransform(true).Concatenate(operand.Transform ?? Matrix4.Identity);
                frame.Entities = node.Entities;
            }
            else if (operand.Operand is Entity entity)
            {
                frame.Place = operand.Transform;
                frame.Entities = new[] { entity };
            }
            else
            {
                throw new InvalidOperationException("the " + which + " operand, a " + operand.Operand.GetType().Name + ", has no mesh");
            }
            frame.Sides[frame.Side] = new Polygons();
            frame.Next = 0;
        }

        /// <summary>
        /// The polygons of a boolean already combined, placed: its own at its last use, else a
        /// copy; null when it is still to be combined.
        /// </summary>
        private Polygons Take(BooleanOperator boolean, Matrix4? place)
        {
            if (!_combined.TryGetValue(boolean, out Combined combined) || combined.Polygons == null) return null;
            Polygons polygons = combined.Polygons;
            if (--combined.Uses > 0) return Placed(polygons, place);
            _combined.Remove(boolean);
            if (place is Matrix4 m) polygons.Place(m);
            return polygons;
        }

        /// <summary>The polygons on points of their own, carried through the matrix when there is one.</summary>
        private static Polygons Placed(Polygons polygons, Matrix4? place)
        {
            var placed = new Polygons();
            var copies = new Dictionary<Vector3[], Vector3[]>(ReferenceEqualityComparer.Instance);
            foreach (Piece piece in polygons.Pieces())
            {
                if (!copies.TryGetValue(piece.Points, out Vector3[] copy))
                {
                    copy = (Vector3[])piece.Points.Clone();
                    if (place is Matrix4 m)
                    {
                        for (int i = 0; i < copy.Length; i++) copy[i] = m.TransformPoint(copy[i]);
                    }
                    copies.Add(piece.Points, copy);
                }
                placed.Add(copy, piece.Polygon);
            }
            return placed;
        }

        private static void Add(Polygons polygons, Mesh mesh, Matrix4 place)
        {
            var points = new Vector3[mesh.ControlPoints.Count];
            for (int i = 0; i < points.Length; i++) points[i] = place.TransformPoint(new Vector3(mesh.ControlPoints[i]));
            foreach (int[] polygon in mesh.Polygons) polygons.Add(points, polygon);
        }

        private static Polygons Kept(BooleanOperation operation, Polygons a, Polygons b)
        {
            switch (operation)
            {
                case BooleanOperation.Add:
                    a.Append(b);
                    return a;
                case BooleanOperation.Sub:
                    return Kept(a, b.PointsBox, false);
                case BooleanOperation.Intersect:
                    (Vector3 min, Vector3 max) boxA = a.PointsBox, boxB = b.PointsBox;
                    Polygons kept = Kept(a, boxB, true);
                    kept.Append(Kept(b, boxA, true));
                    return kept;
                default:
                    throw new ArgumentException("unknown boolean operation " + (int)operation);
            }
        }

        /// <summary>
        /// The polygons whose centre lies inside the box (or outside it); polygons whose centres
        /// all lie on one side of it (their box of centres inside it, or apart from it) are kept
        /// or left whole, without a look at each.
        /// </summary>
        private static Polygons Kept(Polygons polygons, (Vector3 min, Vector3 max) box, bool inside)
        {
            (Vector3 min, Vector3 max) = box;
            (Vector3 low, Vector3 high) = polygons.CentresBox;
            bool allInside = Inside(low, min, max) && Inside(high, min, max);
            bool allOutside = high.X < min.X || low.X > max.X || high.Y < min.Y || low.Y > max.Y || high.Z < min.Z || low.Z > max.Z;
            if (allInside || allOutside) return allInside == inside ? polygons : new Polygons();
            var kept = new Polygons();
            foreach (Piece piece in polygons.Pieces())
            {
                if (Inside(piece.Centre, min, max) == inside) kept.Add(piece.Points, piece.Polygon);
            }
            return kept;
        }

        private static bool Inside(Vector3 p, Vector3 min, Vector3 max) =>
            p.X >= min.X && p.X <= max.X && p.Y >= min.Y && p.Y <= max.Y && p.Z >= min.Z && p.Z <= max.Z;
    }
}
