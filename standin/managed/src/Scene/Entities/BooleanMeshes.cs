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
        }

        /// <summary>Polygons with the placed points of their meshes, with the boxes round their points and round their centres.</summary>
        private sealed class Polygons
        {
            private Run _head, _tail;
            public long Count;
            public Vector3 PointsMin = new Vector3(double.PositiveInfinity), PointsMax = new Vector3(double.NegativeInfinity);
            public Vector3 CentresMin = new Vector3(double.PositiveInfinity), CentresMax = new Vector3(double.NegativeInfinity);

            public void Add(Vector3[] points, int[] polygon)
            {
                var sum = Vector3.Zero;
                foreach (int i in polygon)
                {
                    Vector3 p = points[i];
                    sum += p;
                    PointsMin = Vector3.Min(PointsMin, p);
                    PointsMax = Vector3.Max(PointsMax, p);
                }
                Vector3 centre = sum * (1.0 / polygon.Length);
                CentresMin = Vector3.Min(CentresMin, centre);
                CentresMax = Vector3.Max(CentresMax, centre);
                Budget(Count + 1);
                if (_tail == null) _head = _tail = new Run();
                _tail.Pieces.Add(new Piece(points, polygon, centre));
                Count++;
            }

            /// <summary>Takes the other's polygons after its own; the other is used up.</summary>
            public void Append(Polygons other)
            {
                if (other._head == null) return;
                Budget(Count + other.Count);
                if (_tail == null) _head = other._head;
                else _tail.Next = other._head;
                _tail = other._tail;
                Count += other.Count;
                (PointsMin, PointsMax) = (Vector3.Min(PointsMin, other.PointsMin), Vector3.Max(PointsMax, other.PointsMax));
                (CentresMin, CentresMax) = (Vector3.Min(CentresMin, other.CentresMin), Vector3.Max(CentresMax, other.CentresMax));
                other._head = other._tail = null;
                other.Count = 0;
            }

            public IEnumerable<Piece> Pieces()
            {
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
            return place == null ? polygons : Placed(polygons, place);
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
                    return Kept(a, b.PointsMin, b.PointsMax, false);
                case BooleanOperation.Intersect:
                    Polygons kept = Kept(a, b.PointsMin, b.PointsMax, true);
                    kept.Append(Kept(b, a.PointsMin, a.PointsMax, true));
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
        private static Polygons Kept(Polygons polygons, Vector3 min, Vector3 max, bool inside)
        {
            Vector3 low = polygons.CentresMin, high = polygons.CentresMax;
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
