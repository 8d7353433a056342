using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>Curves' polylines as profiles and sweeps take them.</summary>
    public static unsafe partial class Probe
    {
        /// <summary>
        /// The polyline of a curve (by handle): its points' x, y, z into `xyz` while they fit in
        /// `capacity` points; returns how many points it has, -1 with the error when it cannot.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int CurvePolyline(IntPtr handle, double* xyz, int capacity)
        {
            try
            {
                List<Vector3> points = Marshalling.FromHandle<Curve>(handle).Polyline();
                for (int i = 0; i < points.Count && i < capacity; i++)
                {
                    (xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]) = (points[i].X, points[i].Y, points[i].Z);
                }
                return points.Count;
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>The bytes this thread allocates while the curve (by handle) makes its polyline; -1 with the error when it cannot.</summary>
        [UnmanagedCallersOnly]
        public static long AllocatedByPolyline(IntPtr handle)
        {
            try
            {
                var curve = Marshalling.FromHandle<Curve>(handle);
                long before = GC.GetAllocatedBytesForCurrentThread();
                curve.Polyline();
                return GC.GetAllocatedBytesForCurrentThread() - before;
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>How many times the curve's polyline (by handle) carries a point through a matrix; -1 with the error when it cannot.</summary>
        [UnmanagedCallersOnly]
        public static long PointsMovedByPolyline(IntPtr handle)
        {
            try
            {
                var curve = Marshalling.FromHandle<Curve>(handle);
                long before = CurveLinks.PointsMoved;
                curve.Polyline();
                return CurveLinks.PointsMoved - before;
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }
    }
}
