using System;
using System.Collections.Generic;
using System.Globalization;
using System.Runtime.InteropServices;
using Zorvik.Orbyte;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>Python implementations of the entity interfaces, used the way managed code uses them.</summary>
    public static unsafe partial class Probe
    {
        /// <summary>The function in a slot of the module's upcall table (zero when empty).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr UpcallAddress(int slot) => Native.Upcalls != null ? Native.Upcalls[slot] : IntPtr.Zero;

        private static string Text(double value) => value.ToString("R", CultureInfo.InvariantCulture);

        /// <summary>
        /// Reads the target's name and the direction of a Python IOrientable (borrowed), then
        /// sets a new node "probe" (or none when `clear`) and the direction (1, 2, 3): "name|x,y,z".
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr OrientableTurn(IntPtr implementation, byte clear)
        {
            try
            {
                using var orientable = new PythonOrientable(implementation);
                Node target = orientable.Target;
                Vector3 direction = orientable.Direction;
                orientable.Target = clear != 0 ? null : new Node("probe");
                orientable.Direction = new Vector3(1, 2, 3);
                string seen = (target == null ? "None" : target.Name) + "|" + Text(direction.X) + "," + Text(direction.Y) +
                              "," + Text(direction.Z);
                return Marshalling.ToPython(seen);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The managed type name of what a Python IMeshConvertible's to_mesh answered ("null" for none).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr MeshConvertibleToMesh(IntPtr implementation)
        {
            try
            {
                using var convertible = new PythonMeshConvertible(implementation);
                Mesh mesh = convertible.ToMesh();
                return Marshalling.ToPython(mesh == null ? "null" : mesh.GetType().FullName);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The indices of a Python IIndexedVertexElement, joined by commas ("null" for none).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr IndexedVertexElementIndices(IntPtr implementation)
        {
            try
            {
                using var element = new PythonIndexedVertexElement(implementation);
                IList<int> indices = element.Indices;
                return Marshalling.ToPython(indices == null ? "null" : string.Join(",", indices));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
