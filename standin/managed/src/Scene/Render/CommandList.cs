using System;
using Zorvik.Tesmar.Generic;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.Render
{
    /// <summary>Records the commands of a frame; binding the pipeline's objects is wrapped later.</summary>
    [PythonImplemented(typeof(PythonCommandList))]
    public interface ICommandList
    {
        void Draw(int start, int count);

        void Draw();

        void DrawIndex();

        void DrawIndex(int start, int count);

        void PushConstants(ShaderStage stage, byte[] data);

        void PushConstants(ShaderStage stage, byte[] data, int size);
    }

    /// <summary>The queue of a frame's work; its one member is wrapped later.</summary>
    [PythonImplemented(typeof(PythonRenderQueue))]
    public interface IRenderQueue
    {
    }

    // An upcall leaves every Python object it made (the arguments, then the answer) in the
    // caller's out-array; the proxies release them once the call is over, after a failure too.
    internal static unsafe class Upcalls
    {
        public static void Finish(int done, IntPtr* made, int count, string member)
        {
            Exception error = done == 0 ? Marshalling.TakePythonError(member) : null;
            for (int i = 0; i < count; i++) Marshalling.DecRef(made[i]);
            if (error != null) throw error;
        }

        // the data of push_constants crosses as a Python object the upcall takes over; no
        // data crosses as no object, which the upcall passes on as None
        public static IntPtr Data(byte[] data) => data != null ? Marshalling.PyBytes(data) : IntPtr.Zero;
    }

    /// <summary>A Python implementation of ICommandList handed to the managed side.</summary>
    public sealed unsafe class PythonCommandList : PythonImplementation, ICommandList
    {
        private const int DrawSlot = 11, DrawAllSlot = 12, DrawIndexAllSlot = 13, DrawIndexSlot = 14;
        private const int PushConstantsSlot = 15, PushConstantsSizedSlot = 16;

        public PythonCommandList(IntPtr python)
            : base(python)
        {
        }

        public void Draw(int start, int count)
        {
            IntPtr* made = stackalloc IntPtr[3];
            for (int i = 0; i < 3; i++) made[i] = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, int, int, IntPtr*, int>)Marshalling.Upcall(DrawSlot, "draw"))(
                Python, start, count, made);
            Upcalls.Finish(done, made, 3, "draw");
        }

        public void Draw()
        {
            IntPtr made = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, IntPtr*, int>)Marshalling.Upcall(DrawAllSlot, "draw"))(Python, &made);
            Upcalls.Finish(done, &made, 1, "draw");
        }

        public void DrawIndex()
        {
            IntPtr made = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, IntPtr*, int>)Marshalling.Upcall(DrawIndexAllSlot, "draw_index"))(
                Python, &made);
            Upcalls.Finish(done, &made, 1, "draw_index");
        }

        public void DrawIndex(int start, int count)
        {
            IntPtr* made = stackalloc IntPtr[3];
            for (int i = 0; i < 3; i++) made[i] = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, int, int, IntPtr*, int>)Marshalling.Upcall(DrawIndexSlot, "draw_index"))(
                Python, start, count, made);
            Upcalls.Finish(done, made, 3, "draw_index");
        }

        public void PushConstants(ShaderStage stage, byte[] data)
        {
            IntPtr* made = stackalloc IntPtr[3];
            for (int i = 0; i < 3; i++) made[i] = IntPtr.Zero;
            var upcall = (delegate* unmanaged<IntPtr, int, IntPtr, IntPtr*, int>)Marshalling.Upcall(
                PushConstantsSlot, "push_constants");
            int done = upcall(Python, (int)stage, Upcalls.Data(data), made);
            Upcalls.Finish(done, made, 3, "push_constants");
        }

        public void PushConstants(ShaderStage stage, byte[] data, int size)
        {
            IntPtr* made = stackalloc IntPtr[4];
            for (int i = 0; i < 4; i++) made[i] = IntPtr.Zero;
            var upcall = (delegate* unmanaged<IntPtr, int, IntPtr, int, IntPtr*, int>)Marshalling.Upcall(
                PushConstantsSizedSlot, "push_constants");
            int done = upcall(Python, (int)stage, Upcalls.Data(data), size, made);
            Upcalls.Finish(done, made, 4, "push_constants");
        }
    }

    /// <summary>A Python implementation of IRenderQueue handed to the managed side.</summary>
    public sealed class PythonRenderQueue : PythonImplementation, IRenderQueue
    {
        public PythonRenderQueue(IntPtr python)
            : base(python)
        {
        }
    }
}
