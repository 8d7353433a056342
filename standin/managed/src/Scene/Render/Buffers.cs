using System;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Entities;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    public interface IBuffer : IBufferMembers, IDisposable
    {
    }

    public interface IIndexBuffer : IIndexBufferMembers, IBuffer
    {
    }

    public interface IVertexBuffer : IVertexBufferMembers, IBuffer
    {
    }

    /// <summary>
    /// What the stand-in's buffers share: the bytes they hold and a record of how each
    /// load reached them ("bytes 4", "int32[3]", "mesh none", ...), which is also their
    /// string form, so that the loading routes can be told apart from outside.
    /// </summary>
    public abstract class BufferStore : IDisposable
    {
        private readonly List<string> _loads = new List<string>();

        public byte[] Data { get; protected set; } = Array.Empty<byte>();

        public int Size => Data.Length;

        public IReadOnlyList<string> Loads => _loads;

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;

        // the byte overload of IBuffer: a copy, since the caller's view lives for the call only
        public void LoadData(byte[] data)
        {
            Data = data == null ? Array.Empty<byte>() : (byte[])data.Clone();
            Record(data == null ? "bytes none" : "bytes " + data.Length);
            LoadedBytes();
        }

        protected virtual void LoadedBytes()
        {
        }

        protected void Record(string load)
        {
            if (Disposed) throw new ObjectDisposedException(GetType().Name);
            _loads.Add(load);
        }

        public override string ToString() => GetType().Name + ": " + string.Join("; ", _loads);
    }

    /// <summary>The stand-in's uniform buffer: the bytes loaded last.</summary>
    public sealed class Buffer : BufferStore, IBuffer
    {
        public Buffer()
        {
        }

        public Buffer(int size)
        {
            if (size < 0) throw new ArgumentOutOfRangeException(nameof(size), "a buffer size is not negative");
            Data = ArraySizes.New(size, nameof(size), "a buffer of " + size + " bytes");
        }
    }

    /// <summary>The stand-in's index buffer: the indices loaded last and their width.</summary>
    public sealed class IndexBuffer : BufferStore, IIndexBuffer
    {
        public IndexBuffer()
        {
        }

        public IndexDataType IndexDataType { get; private set; } = IndexDataType.Int16;

        public int Count { get; private set; }

        public int[] Indices { get; private set; } = Array.Empty<int>();

        public void LoadData(TriMesh mesh)
        {
            if (mesh == null)
            {
                Record("mesh none");
                Keep(Array.Empty<int>(), IndexDataType.Int16);
                return;
            }
            mesh.IndicesToArray(out int[] indices);
            Record("mesh " + mesh.Name + " " + indices.Length);
            Keep(indices, Fits16(indices) ? IndexDataType.Int16 : IndexDataType.Int32);
        }

        public void LoadData(int[] indices)
        {
            Record(indices == null ? "int32 none" : "int32[" + indices.Length + "]");
            Keep(indices ?? Array.Empty<int>(), IndexDataType.Int32);
        }

        public void LoadData(uint[] indices)
        {
            Record(indices == null ? "uint32 none" : "uint32[" + indices.Length + "]");
            Keep(indices == null ? Array.Empty<int>() : Array.ConvertAll(indices, i => checked((int)i)), IndexDataType.Int32);
        }

        public void LoadData(short[] indices)
        {
            Record(indices == null ? "int16 none" : "int16[" + indices.Length + "]");
            Keep(indices == null ? Array.Empty<int>() : Array.ConvertAll(indices, i => (int)i), IndexDataType.Int16);
        }

        // raw bytes are 16-bit little-endian indices
        protected override void LoadedBytes()
        {
            var indices = new int[Data.Length / 2];
            for (int i = 0; i < indices.Length; i++) indices[i] = BitConverter.ToInt16(Data, 2 * i);
            Indices = indices;
            Count = indices.Length;
            IndexDataType = IndexDataType.Int16;
        }

        private void Keep(int[] indices, IndexDataType type)
        {
            Indices = (int[])indices.Clone();
            Count = indices.Length;
            IndexDataType = type;
            int width = type == IndexDataType.Int16 ? 2 : 4;
            var data = new byte[indices.Length * width];
            for (int i = 0; i < indices.Length; i++)
            {
                if (width == 2) BitConverter.TryWriteBytes(new Span<byte>(data, 2 * i, 2), (short)indices[i]);
                else BitConverter.TryWriteBytes(new Span<byte>(data, 4 * i, 4), indices[i]);
            }
            Data = data;
        }

        private static bool Fits16(int[] indices) => Array.TrueForAll(indices, i => i >= short.MinValue && i <= short.MaxValue);
    }

    /// <summary>
    /// The stand-in's vertex buffer: its declaration and the values loaded last, held as
    /// bytes: a triangle mesh's vertex bytes, or each item of an array in its own binary
    /// form (the machine's byte order). Items that have no such form (text, references,
    /// null) cannot be held, and the load is refused before anything changes.
    /// </summary>
    public sealed class VertexBuffer : BufferStore, IVertexBuffer
    {
        public VertexBuffer()
        {
        }

        public VertexBuffer(VertexDeclaration declaration)
        {
            VertexDeclaration = declaration;
        }

        public VertexDeclaration VertexDeclaration { get; }

        /// <summary>The items of the array loaded last, as loaded.</summary>
        public object[] Items { get; private set; } = Array.Empty<object>();

        public void LoadData(TriMesh mesh)
        {
            Record(mesh == null ? "mesh none" : "mesh " + mesh.Name);
            Items = Array.Empty<object>();
            Data = mesh == null ? Array.Empty<byte>() : mesh.VerticesToArray();
        }

        // any element type: each item is kept as the array holds it, its text in the record
        public void LoadData(Array array)
        {
            if (array == null)
            {
                Record("array none");
                Items = Array.Empty<object>();
                Data = Array.Empty<byte>();
                return;
            }
            var items = new object[array.Length];
            var texts = new string[array.Length];
            var bytes = new MemoryStream();
            int i = 0;
            foreach (object item in array)
            {
                Action<object, MemoryStream> append = item == null ? null : Appender(item.GetType());
                if (append == null)
                {
                    throw new ArgumentException("a vertex buffer holds values; item " + i + " of the array (" +
                                                (item == null ? "null" : item.GetType().Name) + ") has no binary form", nameof(array));
                }
                append(item, bytes);
                items[i] = item;
                texts[i] = Convert.ToString(item, CultureInfo.InvariantCulture);
                i++;
            }
            Record(array.GetType().GetElementType().Name + "[" + string.Join(", ", texts) + "]");
            Items = items;
            Data = bytes.ToArray();
        }

        private static readonly ConcurrentDictionary<Type, Action<object, MemoryStream>> Appenders =
            new ConcurrentDictionary<Type, Action<object, MemoryStream>>();

        // a value type that holds no reference is its bytes; anything else has no binary form (null)
        private static Action<object, MemoryStream> Appender(Type type) =>
            Appenders.GetOrAdd(type, t =>
            {
                if (!t.IsValueType || (bool)ContainsReferences.MakeGenericMethod(t).Invoke(null, null)) return null;
                return AppendValue.MakeGenericMethod(t).CreateDelegate<Action<object, MemoryStream>>();
            });

        private static readonly MethodInfo ContainsReferences =
            typeof(RuntimeHelpers).GetMethod(nameof(RuntimeHelpers.IsReferenceOrContainsReferences));

        private static readonly MethodInfo AppendValue =
            typeof(VertexBuffer).GetMethod(nameof(Append), BindingFlags.NonPublic | BindingFlags.Static);

        private static void Append<T>(object boxed, MemoryStream to)
            where T : struct
        {
            T value = (T)boxed;
            to.Write(MemoryMarshal.AsBytes(MemoryMarshal.CreateReadOnlySpan(ref value, 1)));
        }
    }
}
