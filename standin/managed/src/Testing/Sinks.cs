using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.Testing
{
    /// <summary>An interface Python classes implement whose upcalls pass every argument form.</summary>
    public interface ISink
    {
        object Take(Mode mode, Stream data, Gadget gadget, object payload);

        IShape Shape(Bits bits);

        string Mark(int count);

        string Mark(int first, int count);
    }

    /// <summary>Uses every member of a sink and reports what came back.</summary>
    public sealed class Feeder
    {
        public Feeder()
        {
        }

        public string Feed(ISink sink)
        {
            if (sink == null) throw new ArgumentNullException(nameof(sink));
            object taken = sink.Take(Mode.On, new MemoryStream(Encoding.UTF8.GetBytes("fed")), new Gadget("fed"), "payload");
            IShape shape = sink.Shape(Bits.High);
            return (taken ?? "null") + "|" + (shape == null ? "null" : shape.Describe()) + "|" + sink.Mark(3) + "|" +
                   sink.Mark(1, 2);
        }
    }

    /// <summary>
    /// Runs a Python implementation of ISink (borrowed for the call that handed it over):
    /// each argument crosses in its result form, and the slots the upcall fills (one per
    /// argument, one for the answer) are released once the answer is read.
    /// </summary>
    internal sealed unsafe class SinkProxy : ISink
    {
        private readonly IntPtr _implementation;

        public SinkProxy(IntPtr implementation)
        {
            _implementation = implementation;
        }

        public object Take(Mode mode, Stream data, Gadget gadget, object payload)
        {
            IntPtr* slots = stackalloc IntPtr[5];
            for (int i = 0; i < 5; i++) slots[i] = IntPtr.Zero;
            var answer = default(VariantArg);
            // the stream record's and the gadget's handles and the payload's reference go to the upcall
            int done = ((delegate* unmanaged<IntPtr, int, VariantArg, IntPtr, IntPtr, VariantArg*, IntPtr*, int>)FormsUpcalls.Slot(6))(
                _implementation, (int)mode, Marshalling.StreamResult(data), Marshalling.ToHandle(gadget),
                Marshalling.ToPython(payload), &answer, slots);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("take");
                return Marshalling.Any(&answer);
            }
            finally
            {
                FormsUpcalls.Release(slots, 5);
            }
        }

        public IShape Shape(Bits bits)
        {
            IntPtr* slots = stackalloc IntPtr[2];
            slots[0] = slots[1] = IntPtr.Zero;
            var answer = default(VariantArg);
            int done = ((delegate* unmanaged<IntPtr, byte, VariantArg*, IntPtr*, int>)FormsUpcalls.Slot(7))(
                _implementation, (byte)bits, &answer, slots);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("shape");
                return (IShape)Marshalling.Any(&answer);
            }
            finally
            {
                FormsUpcalls.Release(slots, 2);
            }
        }

        public string Mark(int count)
        {
            IntPtr* slots = stackalloc IntPtr[2];
            slots[0] = slots[1] = IntPtr.Zero;
            var view = new PyStringArg { Length = -1 };
            int done = ((delegate* unmanaged<IntPtr, int, PyStringArg*, IntPtr*, int>)FormsUpcalls.Slot(8))(
                _implementation, count, &view, slots);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("mark");
                return Marshalling.Str(&view);
            }
            finally
            {
                FormsUpcalls.Release(slots, 2);
            }
        }

        public string Mark(int first, int count)
        {
            IntPtr* slots = stackalloc IntPtr[3];
            for (int i = 0; i < 3; i++) slots[i] = IntPtr.Zero;
            var view = new PyStringArg { Length = -1 };
            int done = ((delegate* unmanaged<IntPtr, int, int, PyStringArg*, IntPtr*, int>)FormsUpcalls.Slot(9))(
                _implementation, first, count, &view, slots);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("mark");
                return Marshalling.Str(&view);
            }
            finally
            {
                FormsUpcalls.Release(slots, 3);
            }
        }
    }
}

namespace Zorvik.Orbyte.Testing
{
    /// <summary>A static field answering a fresh stream at each read.</summary>
    public sealed class Archive
    {
        private Archive()
        {
        }

        public static Stream Latest => new MemoryStream(Encoding.UTF8.GetBytes("latest"));
    }

    /// <summary>Describes the array it is handed: its element type and its items.</summary>
    public sealed class Tray
    {
        public string Fill(Array items)
        {
            if (items == null) return "null";
            var parts = new List<string>();
            foreach (object item in items) parts.Add(item == null ? "null" : item.GetType().Name + " " + item);
            return items.GetType().GetElementType().Name + "[" + string.Join(", ", parts) + "]";
        }
    }
}
