using System;

namespace Zorvik.Orbyte.Render
{
    // Loading data into buffers stays with the generated bases.
    public interface IBuffer : IBufferMembers, IDisposable
    {
    }

    public interface IIndexBuffer : IIndexBufferMembers, IBuffer
    {
    }

    public interface IVertexBuffer : IVertexBufferMembers, IBuffer
    {
    }

    /// <summary>The stand-in's uniform buffer; it keeps its size.</summary>
    public sealed class Buffer : IBuffer
    {
        public Buffer()
        {
        }

        public int Size { get; set; }

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }

    /// <summary>The stand-in's index buffer; it keeps its index width and count.</summary>
    public sealed class IndexBuffer : IIndexBuffer
    {
        public IndexBuffer()
        {
        }

        public IndexDataType IndexDataType { get; set; } = IndexDataType.Int16;

        public int Count { get; set; }

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }

    public sealed class VertexBuffer : IVertexBuffer
    {
        public VertexBuffer()
        {
        }

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }
}
