using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using Zorvik.Tesmar.Generic;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.Render
{
    /// <summary>Records the commands of a frame.</summary>
    [PythonImplemented(typeof(PythonCommandList))]
    public interface ICommandList
    {
        void Draw(int start, int count);

        void Draw();

        void DrawIndex();

        void DrawIndex(int start, int count);

        void PushConstants(ShaderStage stage, byte[] data);

        void PushConstants(ShaderStage stage, byte[] data, int size);

        void BindPipeline(IPipeline pipeline);

        void BindVertexBuffer(IVertexBuffer vertexBuffer);

        void BindIndexBuffer(IIndexBuffer indexBuffer);

        void BindDescriptorSet(IDescriptorSet descriptorSet);
    }

    /// <summary>The queue of a frame's work.</summary>
    [PythonImplemented(typeof(PythonRenderQueue))]
    public interface IRenderQueue
    {
        void Add(RenderQueueGroupId groupId, IPipeline pipeline, object renderableResource, int subEntity);
    }

    /// <summary>
    /// The managed side's own command list: it records each command as text ("draw 0 6",
    /// "bind_pipeline Pipeline", ...), which is also its string form.
    /// </summary>
    public sealed class CommandList : ICommandList
    {
        public List<string> Commands { get; } = new List<string>();

        public IPipeline Pipeline { get; private set; }

        public IVertexBuffer VertexBuffer { get; private set; }

        public IIndexBuffer IndexBuffer { get; private set; }

        public IDescriptorSet DescriptorSet { get; private set; }

        public void Draw(int start, int count) => Commands.Add("draw " + start + " " + count);

        public void Draw() => Commands.Add("draw");

        public void DrawIndex() => Commands.Add("draw_index");

        public void DrawIndex(int start, int count) => Commands.Add("draw_index " + start + " " + count);

        public void PushConstants(ShaderStage stage, byte[] data) =>
            Commands.Add("push_constants " + stage + " " + (data == null ? "none" : Convert.ToHexString(data)));

        public void PushConstants(ShaderStage stage, byte[] data, int size) =>
            Commands.Add("push_constants " + stage + " " + (data == null ? "none" : Convert.ToHexString(data)) + " " + size);

        public void BindPipeline(IPipeline pipeline) => Commands.Add("bind_pipeline " + Name(Pipeline = pipeline));

        public void BindVertexBuffer(IVertexBuffer vertexBuffer) => Commands.Add("bind_vertex_buffer " + Name(VertexBuffer = vertexBuffer));

        public void BindIndexBuffer(IIndexBuffer indexBuffer) => Commands.Add("bind_index_buffer " + Name(IndexBuffer = indexBuffer));

        public void BindDescriptorSet(IDescriptorSet descriptorSet) =>
            Commands.Add("bind_descriptor_set " + Name(DescriptorSet = descriptorSet));

        private static string Name(object value) => value == null ? "none" : value.GetType().Name;

        public override string ToString() => string.Join("; ", Commands);
    }

    /// <summary>The managed side's own render queue: the entries of a frame, in the order added.</summary>
    public sealed class RenderQueue : IRenderQueue
    {
        public List<(RenderQueueGroupId group, IPipeline pipeline, object resource, int subEntity)> Entries { get; } =
            new List<(RenderQueueGroupId, IPipeline, object, int)>();

        public void Add(RenderQueueGroupId groupId, IPipeline pipeline, object renderableResource, int subEntity) =>
            Entries.Add((groupId, pipeline, renderableResource, subEntity));
    }

    internal static class RenderProxies
    {
        // Python implementations reach the models through these proxies; each proxy holds a
        // reference of its own, which the model gives back when the call is over (Release)
        // or, for what a registry keeps, when the registry lets go of it.
#pragma warning disable CA2255
        [ModuleInitializer]
#pragma warning restore CA2255
        internal static void Register()
        {
            Proxies<ICommandList>.Make = python => new PythonCommandList(python);
            Proxies<IRenderQueue>.Make = python => new PythonRenderQueue(python);
            Proxies<ITextureCodec>.Make = python => new PythonTextureCodec(python);
            Proxies<ITextureDecoder>.Make = python => new PythonTextureDecoder(python);
            Proxies<ITextureEncoder>.Make = python => new PythonTextureEncoder(python);
        }

        /// <summary>Gives back the reference of a proxy made for one call (managed implementations are left alone).</summary>
        public static void Release(object implementation)
        {
            if (implementation is PythonImplementation python) python.Dispose();
        }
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

        // the upcall takes the fresh handle over (its wrapper releases it); no object crosses
        // as no handle, which the upcall passes on as None
        public static IntPtr Handle(object value) => value != null ? Marshalling.ToHandle(value) : IntPtr.Zero;

        // one argument of an interface type: the argument, then the answer
        public static void Bind(int slot, string member, IntPtr python, object value)
        {
            IntPtr* made = stackalloc IntPtr[2];
            made[0] = made[1] = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, IntPtr, IntPtr*, int>)Marshalling.Upcall(slot, member))(
                python, Handle(value), made);
            Finish(done, made, 2, member);
        }
    }

    /// <summary>A Python implementation of ICommandList handed to the managed side.</summary>
    public sealed unsafe class PythonCommandList : PythonImplementation, ICommandList
    {
        private const int DrawSlot = 11, DrawAllSlot = 12, DrawIndexAllSlot = 13, DrawIndexSlot = 14;
        private const int PushConstantsSlot = 15, PushConstantsSizedSlot = 16;
        private const int BindPipelineSlot = 7, BindVertexBufferSlot = 8, BindIndexBufferSlot = 9, BindDescriptorSetSlot = 10;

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

        public void BindPipeline(IPipeline pipeline) => Upcalls.Bind(BindPipelineSlot, "bind_pipeline", Python, pipeline);

        public void BindVertexBuffer(IVertexBuffer vertexBuffer) =>
            Upcalls.Bind(BindVertexBufferSlot, "bind_vertex_buffer", Python, vertexBuffer);

        public void BindIndexBuffer(IIndexBuffer indexBuffer) =>
            Upcalls.Bind(BindIndexBufferSlot, "bind_index_buffer", Python, indexBuffer);

        public void BindDescriptorSet(IDescriptorSet descriptorSet) =>
            Upcalls.Bind(BindDescriptorSetSlot, "bind_descriptor_set", Python, descriptorSet);
    }

    /// <summary>A Python implementation of IRenderQueue handed to the managed side.</summary>
    public sealed unsafe class PythonRenderQueue : PythonImplementation, IRenderQueue
    {
        private const int AddSlot = 17;

        public PythonRenderQueue(IntPtr python)
            : base(python)
        {
        }

        public void Add(RenderQueueGroupId groupId, IPipeline pipeline, object renderableResource, int subEntity)
        {
            IntPtr* made = stackalloc IntPtr[5];
            for (int i = 0; i < 5; i++) made[i] = IntPtr.Zero;
            var upcall = (delegate* unmanaged<IntPtr, int, IntPtr, IntPtr, int, IntPtr*, int>)Marshalling.Upcall(AddSlot, "add");
            // the resource crosses as a new Python object the upcall takes over
            IntPtr resource = Marshalling.ToPython(renderableResource);
            int done = upcall(Python, (int)groupId, Upcalls.Handle(pipeline), resource, subEntity, made);
            Upcalls.Finish(done, made, 5, "add");
        }
    }
}
