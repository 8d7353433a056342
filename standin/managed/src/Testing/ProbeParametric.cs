using System;
using System.Globalization;
using System.Runtime.InteropServices;
using Zorvik.Orbyte;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>The parametric entities used the way the library's own code uses them.</summary>
    public static unsafe partial class Probe
    {
        private static string Number(double value) => value.ToString("R", CultureInfo.InvariantCulture);

        /// <summary>The target's name ("None" for none) and the direction of a Python IOrientable (borrowed): "name|x,y,z".</summary>
        [UnmanagedCallersOnly]
        public static IntPtr OrientableRead(IntPtr implementation)
        {
            try
            {
                using var orientable = new PythonOrientable(implementation);
                Node target = orientable.Target;
                Vector3 direction = orientable.Direction;
                return Marshalling.ToPython((target == null ? "None" : target.Name) + "|" + Number(direction.X) + "," +
                                            Number(direction.Y) + "," + Number(direction.Z));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// Aims a Python IOrientable (borrowed): its target becomes a new node of the name (none
        /// for a negative length), then its direction (x, y, z); 1 when both were set.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int OrientableAim(IntPtr implementation, ushort* targetName, int nameLength, double x, double y, double z)
        {
            try
            {
                using var orientable = new PythonOrientable(implementation);
                string name = nameLength < 0 ? null : new string((char*)targetName, 0, nameLength);
                orientable.Target = name == null ? null : new Node(name);
                orientable.Direction = new Vector3(x, y, z);
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        /// <summary>
        /// Gives a NURBS curve (by handle) its control points, `count` runs of x, y, z, w, and its
        /// knots (none for the default knots of its type), as an importer does; 1 when done.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int NurbsCurveDefine(IntPtr handle, double* points, int count, double* knots, int knotCount)
        {
            try
            {
                var curve = Marshalling.FromHandle<NurbsCurve>(handle);
                curve.ControlPoints.Clear();
                for (int i = 0; i < count; i++)
                {
                    curve.ControlPoints.Add(new Vector4(points[4 * i], points[4 * i + 1], points[4 * i + 2], points[4 * i + 3]));
                }
                curve.KnotVectors.Clear();
                for (int i = 0; i < knotCount; i++) curve.KnotVectors.Add(knots[i]);
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }
    }
}
