using System;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// The unit normal an STL facet is written with, by the right hand from its corners' order;
    /// (0, 0, 0) for a facet without area. Written, never read: a reader takes the corners.
    /// </summary>
    internal static class FacetNormal
    {
        public static Vector3 Of(Vector3 a, Vector3 b, Vector3 c)
        {
            double ux = b.X - a.X, uy = b.Y - a.Y, uz = b.Z - a.Z;
            double vx = c.X - a.X, vy = c.Y - a.Y, vz = c.Z - a.Z;
            // the edges of a tiny or a huge facet are brought near 1 first: their cross product
            // would leave the range of a double and give no direction (zero, or NaN)
            double Largest() => Math.Max(Math.Max(Math.Max(Math.Abs(ux), Math.Abs(uy)), Math.Max(Math.Abs(uz), Math.Abs(vx))),
                                         Math.Max(Math.Abs(vy), Math.Abs(vz)));
            double largest = Largest();
            if (double.IsInfinity(largest))
            {
                // finite corners far apart: the edges of their halves are finite, and point the same way
                (ux, uy, uz) = (b.X * 0.5 - a.X * 0.5, b.Y * 0.5 - a.Y * 0.5, b.Z * 0.5 - a.Z * 0.5);
                (vx, vy, vz) = (c.X * 0.5 - a.X * 0.5, c.Y * 0.5 - a.Y * 0.5, c.Z * 0.5 - a.Z * 0.5);
                largest = Largest();
            }
            if (largest > 0 && double.IsFinite(largest))
            {
                (ux, uy, uz) = (ux / largest, uy / largest, uz / largest);
                (vx, vy, vz) = (vx / largest, vy / largest, vz / largest);
            }
            // a sliver's cross product may still be tiny (1e-170): its squares would vanish, so
            // it is normalised as every vector is, scaled first (Magnitude)
            double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx, nw = 0;
            // as Magnitude.Normalize scales it, by the power of two that brings its largest
            // component into [1, 2), here a product by that power, which rounds as the scaling
            // does: a save runs this once a facet, where the general call costs more than the rest
            double most = Math.Max(Math.Max(Math.Abs(nx), Math.Abs(ny)), Math.Abs(nz));
            if (most > 0 && most <= double.MaxValue)
            {
                int k = Math.ILogB(most);
                if (k >= -1022 && k <= 1022)
                {
                    double scale = BitConverter.Int64BitsToDouble((long)(1023 - k) << 52);
                    double sx = nx * scale, sy = ny * scale, sz = nz * scale;
                    double length = Math.Sqrt(sx * sx + sy * sy + sz * sz + 0.0 * 0.0);
                    return new Vector3(sx / length, sy / length, sz / length);
                }
            }
            return Magnitude.Normalize(ref nx, ref ny, ref nz, ref nw) ? new Vector3(nx, ny, nz) : new Vector3(0, 0, 0);
        }
    }
}
