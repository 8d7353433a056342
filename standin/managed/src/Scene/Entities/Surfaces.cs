using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// A NURBS surface over its control points, laid out U fastest: the point (i, j) is
    /// ControlPoints[j * U.Count + i]; the w of each point is its weight. The knots of each
    /// direction follow its type (see <see cref="Nurbs"/>). ToMesh samples U.Divisions x
    /// V.Divisions cells: (U.Divisions + 1) x (V.Divisions + 1) points and one quad per cell.
    /// </summary>
    [InDocument]
    public class NurbsSurface : NurbsSurfaceMembers
    {
        public NurbsSurface()
            : base(null)
        {
        }

        public NurbsSurface(string name)
            : base(name)
        {
        }

        public override NurbsDirection U { get; } = new NurbsDirection();
        public override NurbsDirection V { get; } = new NurbsDirection();

        public override Mesh ToMesh()
        {
            int du = MeshWriter.Count(U.Divisions, "U.Divisions"), dv = MeshWriter.Count(V.Divisions, "V.Divisions");
            MeshWriter.Budget((du + 1L) * (dv + 1L), "divisions");
            if (U.Count <= 0 || V.Count <= 0 || U.Count * V.Count != ControlPoints.Count)
            {
                throw new InvalidOperationException("the surface has " + ControlPoints.Count + " control points, not U.Count x V.Count = " +
                                                    U.Count + " x " + V.Count);
            }
            foreach (Vector4 p in ControlPoints)
            {
                if (!(p.W > 0)) throw new InvalidOperationException("the weight (w) of every control point must be positive, not " + p.W);
            }
            var u = new Axis(U);
            var v = new Axis(V);
            var writer = new MeshWriter(Name);
            var grid = new int[dv + 1, du + 1];
            for (int b = 0; b <= dv; b++)
            {
                (int spanV, double[] basisV) = v.At(b, dv);
                for (int a = 0; a <= du; a++)
                {
                    (int spanU, double[] basisU) = u.At(a, du);
                    double x = 0, y = 0, z = 0, w = 0;
                    for (int j = 0; j <= v.Degree; j++)
                    {
                        int row = v.Walk[spanV - v.Degree + j] * U.Count;
                        for (int i = 0; i <= u.Degree; i++)
                        {
                            Vector4 p = ControlPoints[row + u.Walk[spanU - u.Degree + i]];
                            double weight = basisU[i] * basisV[j] * p.W;
                            x += weight * p.X;
                            y += weight * p.Y;
                            z += weight * p.Z;
                            w += weight;
                        }
                    }
                    grid[b, a] = writer.Point(x / w, y / w, z / w);
                }
            }
            for (int b = 0; b < dv; b++)
            {
                for (int a = 0; a < du; a++) writer.Polygon(grid[b, a], grid[b, a + 1], grid[b + 1, a + 1], grid[b + 1, a]);
            }
            return writer.Mesh;
        }

        /// <summary>One direction's control-point walk, knots and basis at sample positions.</summary>
        private sealed class Axis
        {
            public Axis(NurbsDirection direction)
            {
                Degree = direction.Degree;
                Walk = Nurbs.Walk(direction.Count, Degree, direction.Type);
                Nurbs.CheckDegree(Degree, Walk.Length);
                Knots = Nurbs.Knots(Walk.Length, Degree, direction.Type, null);
            }

            public int Degree { get; }
            public int[] Walk { get; }
            public double[] Knots { get; }

            public (int, double[]) At(int step, int steps)
            {
                double start = Knots[Degree], end = Knots[Walk.Length];
                double t = step == steps ? end : start + (end - start) * step / steps;
                int span = Nurbs.Span(Knots, Degree, Walk.Length, t);
                return (span, Nurbs.Basis(Knots, Degree, span, t));
            }
        }
    }

    /// <summary>One direction of a NURBS surface; the order is always the degree plus one.</summary>
    [InDocument]
    public class NurbsDirection
    {
        private int _degree = 3;

        public int Order { get => _degree + 1; set => _degree = Nurbs.DegreeOfOrder(value); }

        public int Degree { get => _degree; set => _degree = Nurbs.Degree(value); }

        public int Divisions { get; set; } = 8;
        public NurbsType Type { get; set; }
        public int Count { get; set; }
    }

    [InDocument]
    public class Patch : Geometry
    {
        public Patch()
        {
        }

        public Patch(string name)
        {
            Name = name;
        }

        public PatchDirection U { get; } = new PatchDirection();
        public PatchDirection V { get; } = new PatchDirection();
    }

    [InDocument]
    public class PatchDirection
    {
        public PatchDirectionType Type { get; set; }
        public int Divisions { get; set; }
        public int ControlPoints { get; set; }
        public bool Closed { get; set; }
    }

    /// <summary>A morph target: control points and the indices of the base geometry's points they move.</summary>
    [InDocument]
    public class Shape : ShapeMembers
    {
        public Shape()
            : base(null)
        {
        }

        public Shape(string name)
            : base(name)
        {
        }

        /// <summary>A shape over the points (w = 1), moving the base points 0 .. n - 1 in order.</summary>
        public static new Shape FromControlPoints(Vector3[] controlPoints)
        {
            if (controlPoints == null) throw new ArgumentNullException(nameof(controlPoints));
            var shape = new Shape();
            for (int i = 0; i < controlPoints.Length; i++)
            {
                shape.ControlPoints.Add(new Vector4(controlPoints[i], 1.0));
                shape.Indices.Add(i);
            }
            return shape;
        }

        public override IList<int> Indices { get; } = new List<int>();
    }
}
