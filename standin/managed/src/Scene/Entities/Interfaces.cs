using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Generic;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.Entities
{
    /// <summary>An object with an index list.</summary>
    [PythonImplemented(typeof(PythonIndexedVertexElement))]
    public interface IIndexedVertexElement
    {
        IList<int> Indices { get; }
    }

    /// <summary>An object that can produce a mesh.</summary>
    [PythonImplemented(typeof(PythonMeshConvertible))]
    public interface IMeshConvertible
    {
        Mesh ToMesh();
    }

    /// <summary>An object with a direction and a target node.</summary>
    [PythonImplemented(typeof(PythonOrientable))]
    public interface IOrientable
    {
        Vector3 Direction { get; set; }

        Node Target { get; set; }
    }

    // The proxies below run a Python implementation's members through the module's upcall
    // table, on the thread that called into the managed side. An upcall leaves the Python
    // object it read or made in the caller's slot: the record it filled may borrow from it
    // (a wrapper's handle or box), so the slot is released only once the record is read.

    /// <summary>A Python implementation of IIndexedVertexElement handed to the managed side.</summary>
    public sealed unsafe class PythonIndexedVertexElement : PythonImplementation, IIndexedVertexElement
    {
        private const int IndicesSlot = 1;

        // The sub-tables of int32 (element tag 1C150A13) in the generic callback table's order,
        // through which a Python list or sequence answered for the indices is read.
        private const int Int32ListTable = 15, Int32SequenceTable = 33;

        public PythonIndexedVertexElement(IntPtr python)
            : base(python)
        {
        }

        public IList<int> Indices
        {
            get
            {
                var record = default(VariantArg);
                IntPtr made = IntPtr.Zero;
                int done = ((delegate* unmanaged<IntPtr, VariantArg*, IntPtr*, int>)Marshalling.Upcall(IndicesSlot, "indices"))(
                    Python, &record, &made);
                try
                {
                    if (done == 0) throw Marshalling.TakePythonError("indices");
                    if (record.Kind == 0) return Marshalling.FromHandle<IList<int>>(record.Value);
                    return GenericCallbacks.ArrayArg<int, int, Int32In>(&record, Int32ListTable, Int32SequenceTable);
                }
                finally
                {
                    Marshalling.DecRef(made);
                }
            }
        }
    }

    /// <summary>A Python implementation of IMeshConvertible handed to the managed side.</summary>
    public sealed unsafe class PythonMeshConvertible : PythonImplementation, IMeshConvertible
    {
        private const int ToMeshSlot = 2;

        public PythonMeshConvertible(IntPtr python)
            : base(python)
        {
        }

        public Mesh ToMesh()
        {
            IntPtr mesh = IntPtr.Zero;
            IntPtr* made = stackalloc IntPtr[1];
            made[0] = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, IntPtr*, IntPtr*, int>)Marshalling.Upcall(ToMeshSlot, "to_mesh"))(
                Python, &mesh, made);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("to_mesh");
                return Marshalling.FromHandle<Mesh>(mesh);
            }
            finally
            {
                Marshalling.DecRef(made[0]);
            }
        }
    }

    /// <summary>A Python implementation of IOrientable handed to the managed side.</summary>
    public sealed unsafe class PythonOrientable : PythonImplementation, IOrientable
    {
        private const int GetDirectionSlot = 3, SetDirectionSlot = 4, GetTargetSlot = 5, SetTargetSlot = 6;

        public PythonOrientable(IntPtr python)
            : base(python)
        {
        }

        public Vector3 Direction
        {
            get
            {
                var record = default(VariantArg);
                IntPtr made = IntPtr.Zero;
                int done = ((delegate* unmanaged<IntPtr, VariantArg*, IntPtr*, int>)Marshalling.Upcall(GetDirectionSlot, "direction"))(
                    Python, &record, &made);
                try
                {
                    if (done == 0) throw Marshalling.TakePythonError("direction");
                    return ValueBoxes.Value<Vector3>(&record);
                }
                finally
                {
                    Marshalling.DecRef(made);
                }
            }
            set
            {
                // the wrapper the upcall makes owns the fresh box
                IntPtr made = IntPtr.Zero;
                int done = ((delegate* unmanaged<IntPtr, IntPtr, IntPtr*, int>)Marshalling.Upcall(SetDirectionSlot, "direction"))(
                    Python, ValueBoxes.Box(value), &made);
                Marshalling.DecRef(made);
                if (done == 0) throw Marshalling.TakePythonError("direction");
            }
        }

        public Node Target
        {
            get
            {
                IntPtr handle = IntPtr.Zero;
                IntPtr made = IntPtr.Zero;
                int done = ((delegate* unmanaged<IntPtr, IntPtr*, IntPtr*, int>)Marshalling.Upcall(GetTargetSlot, "target"))(
                    Python, &handle, &made);
                try
                {
                    if (done == 0) throw Marshalling.TakePythonError("target");
                    return Marshalling.FromHandle<Node>(handle);
                }
                finally
                {
                    Marshalling.DecRef(made);
                }
            }
            set
            {
                IntPtr made = IntPtr.Zero;
                int done = ((delegate* unmanaged<IntPtr, IntPtr, IntPtr*, int>)Marshalling.Upcall(SetTargetSlot, "target"))(
                    Python, Marshalling.ToHandle(value), &made);
                Marshalling.DecRef(made);
                if (done == 0) throw Marshalling.TakePythonError("target");
            }
        }
    }
}
