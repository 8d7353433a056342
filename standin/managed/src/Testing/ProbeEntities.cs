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

        /// <summary>
        /// The number of control points of the mesh an IMeshConvertible answers (-1 for none): a
        /// managed implementation by handle (kind 0), or a Python one (kind 2, borrowed) through its upcall.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr MeshConvertibleControlPointCount(VariantArg* value)
        {
            try
            {
                Mesh mesh;
                switch (value->Kind)
                {
                    case 0:
                        mesh = (Marshalling.FromHandle<IMeshConvertible>(value->Value) ??
                                throw new ArgumentNullException(nameof(value), "no IMeshConvertible was given")).ToMesh();
                        break;
                    case 2:
                        using (var convertible = new PythonMeshConvertible(value->Value)) mesh = convertible.ToMesh();
                        break;
                    default:
                        throw new ArgumentException("an IMeshConvertible travels as kind 0 or 2, not " + value->Kind);
                }
                return Marshalling.ToPython(mesh == null ? -1 : mesh.ControlPoints.Count);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The indices of an IIndexedVertexElement as a new Python list of ints (None for none), kind 0 or 2 as above.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr IndexedVertexElementIndexList(VariantArg* value)
        {
            try
            {
                IList<int> indices;
                switch (value->Kind)
                {
                    case 0:
                        indices = (Marshalling.FromHandle<IIndexedVertexElement>(value->Value) ??
                                   throw new ArgumentNullException(nameof(value), "no IIndexedVertexElement was given")).Indices;
                        break;
                    case 2:
                        using (var element = new PythonIndexedVertexElement(value->Value)) indices = element.Indices;
                        break;
                    default:
                        throw new ArgumentException("an IIndexedVertexElement travels as kind 0 or 2, not " + value->Kind);
                }
                return Marshalling.ToPython(indices == null ? null : new List<object>(System.Linq.Enumerable.Select(indices, i => (object)i)));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
