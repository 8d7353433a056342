using System;
using System.Collections.Generic;
using BigInteger = System.Numerics.BigInteger;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>
    /// Adds control points and polygons to a new mesh. A point is a unit of a tessellation's work
    /// between two checks for signals (PendingSignals).
    /// </summary>
    internal sealed class MeshWriter
    {
        public MeshWriter(string name)
        {
            Mesh = new Mesh(name);
        }

        public Mesh Mesh { get; }

        public int PointCount => Mesh.ControlPoints.Count;

        public int Point(double x, double y, double z)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            Mesh.ControlPoints.Add(new Vector4(x, y, z, 1.0));
            return Mesh.ControlPoints.Count - 1;
        }

        public int Point(Vector3 p) => Point(p.X, p.Y, p.Z);

        /// <summary>
        /// Writes every polygon with its corners the other way round: a tessellation whose
        /// parameters run the other way (a negative sweep) would otherwise wind inward.
        /// </summary>
        public bool TurnFaces { get; set; }

        public void Polygon(params int[] indices)
        {
            if (TurnFaces)
            {
                indices = (int[])indices.Clone();
                Array.Reverse(indices);
            }
            Mesh.CreatePolygon(indices);
        }

        /// <summary>Sizes the point list once for what is to come (a large list lives where growing it costs collections).</summary>
        public void Reserve(long points)
        {
            if (Mesh.ControlPoints is List<Vector4> own && points <= MaxPoints) own.Capacity = Math.Max(own.Capacity, (int)points);
        }

        /// <summary>The value of a tessellation count, refused when it is zero or below.</summary>
        public static int Count(int value, string name)
        {
            if (value <= 0) throw new ArgumentException(name + " must be positive, not " + value, name);
            return value;
        }

        /// <summary>The most control points a tessellation makes.</summary>
        public const long MaxPoints = 1L << 24;

        /// <summary>
        /// Refuses counts that would make more control points than a mesh may hold. The count is
        /// exact whatever the product it comes from: three int counts multiply past a long.
        /// </summary>
        public static void Budget(BigInteger points, string what)
        {
            if (points > MaxPoints)
            {
                throw new ArgumentException("the " + what + " would make " + points + " control points, more than the " + MaxPoints +
                                            " a mesh may hold", what);
            }
        }
    }
}
