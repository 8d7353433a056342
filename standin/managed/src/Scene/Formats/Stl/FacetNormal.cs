using System;
using System.Runtime.CompilerServices;
using System.Runtime.Intrinsics;
using System.Runtime.Intrinsics.X86;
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

        /// <summary>
        /// The normals of four facets at once, each lane's as Of computes it, step for step: each
        /// operation rounds lane by lane as its scalar form does, so that a lane's normal is Of's
        /// to the bit. The corners come by coordinate, a facet a lane. A facet Of takes another way
        /// (edges beyond a double's range, no area, a cross product that a power of two does not
        /// bring into [1, 2)) is left out of the mask of lanes returned (a bit a lane), for Of to
        /// compute. The corners are finite (a save checks them first).
        /// </summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static uint Of(Vector256<double> ax, Vector256<double> ay, Vector256<double> az, Vector256<double> bx, Vector256<double> by,
            Vector256<double> bz, Vector256<double> cx, Vector256<double> cy, Vector256<double> cz,
            out Vector256<double> nx, out Vector256<double> ny, out Vector256<double> nz)
        {
            Vector256<double> ux = bx - ax, uy = by - ay, uz = bz - az;
            Vector256<double> vx = cx - ax, vy = cy - ay, vz = cz - az;
            Vector256<double> largest = Larger(Larger(Larger(Vector256.Abs(ux), Vector256.Abs(uy)), Larger(Vector256.Abs(uz), Vector256.Abs(vx))),
                                               Larger(Vector256.Abs(vy), Vector256.Abs(vz)));
            Vector256<double> sound = Vector256.GreaterThan(largest, Vector256<double>.Zero)
                                      & Vector256.LessThan(largest, Vector256.Create(double.PositiveInfinity));
            (ux, uy, uz) = (ux / largest, uy / largest, uz / largest);
            (vx, vy, vz) = (vx / largest, vy / largest, vz / largest);
            Vector256<double> x = uy * vz - uz * vy, y = uz * vx - ux * vz, z = ux * vy - uy * vx;
            Vector256<double> most = Larger(Larger(Vector256.Abs(x), Vector256.Abs(y)), Vector256.Abs(z));
            // most's exponent field: 1 to 2045 where its power of two (ILogB) is within [-1022, 1022]
            Vector256<long> exponent = Vector256.ShiftRightLogical(most.AsInt64(), 52);
            sound &= (Vector256.GreaterThan(exponent, Vector256<long>.Zero) & Vector256.LessThan(exponent, Vector256.Create(2046L))).AsDouble();
            Vector256<double> scale = Vector256.ShiftLeft(Vector256.Create(2046L) - exponent, 52).AsDouble();
            Vector256<double> sx = x * scale, sy = y * scale, sz = z * scale;
            Vector256<double> length = Vector256.Sqrt(sx * sx + sy * sy + sz * sz + Vector256<double>.Zero);
            (nx, ny, nz) = (sx / length, sy / length, sz / length);
            return Vector256.ExtractMostSignificantBits(sound);
        }

        // the larger of two numbers that are neither NaN nor -0, as Math.Max gives it: the
        // machine's own maximum where it has one, which differs from Math.Max only there
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private static Vector256<double> Larger(Vector256<double> a, Vector256<double> b) => Avx.IsSupported ? Avx.Max(a, b) : Vector256.Max(a, b);
    }
}
