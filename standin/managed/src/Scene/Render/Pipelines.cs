using System;
using System.Collections.Generic;
using System.Globalization;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Render
{
    public interface IPipeline : IDisposable
    {
    }

    public interface IDescriptorSet : IDescriptorSetMembers, IDisposable
    {
    }

    /// <summary>The stand-in's pipeline: the shader, state, vertex layout and topology it was made with.</summary>
    public sealed class Pipeline : IPipeline
    {
        public Pipeline()
        {
        }

        public Pipeline(ShaderProgram shader, RenderState renderState, VertexDeclaration vertexDeclaration, DrawOperation drawOperation)
        {
            Shader = shader;
            RenderState = renderState;
            VertexDeclaration = vertexDeclaration;
            DrawOperation = drawOperation;
        }

        public ShaderProgram Shader { get; }

        public RenderState RenderState { get; }

        public VertexDeclaration VertexDeclaration { get; }

        public DrawOperation DrawOperation { get; } = DrawOperation.Triangles;

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;

        public override string ToString() => "Pipeline " + DrawOperation;
    }

    /// <summary>The stand-in's descriptor set: what its updates bound, by binding number.</summary>
    public sealed class DescriptorSet : IDescriptorSet
    {
        public DescriptorSet()
        {
        }

        public DescriptorSet(ShaderProgram shader)
        {
            Shader = shader;
        }

        public ShaderProgram Shader { get; }

        public SortedDictionary<int, string> Bindings { get; } = new SortedDictionary<int, string>();

        public bool Disposed { get; private set; }

        public DescriptorSetUpdater BeginUpdate()
        {
            if (Disposed) throw new ObjectDisposedException(nameof(DescriptorSet));
            return new DescriptorSetUpdater(this);
        }

        public void Dispose() => Disposed = true;

        public override string ToString()
        {
            var parts = new List<string>();
            foreach (KeyValuePair<int, string> binding in Bindings) parts.Add(binding.Key + ": " + binding.Value);
            return "DescriptorSet {" + string.Join(", ", parts) + "}";
        }
    }

    /// <summary>
    /// Binds buffers and textures into its descriptor set: an explicit binding number, or
    /// the one after the last bound. The bindings reach the set when the update is disposed.
    /// </summary>
    public class DescriptorSetUpdater : DescriptorSetUpdaterMembers, IDisposable
    {
        private readonly DescriptorSet _set;
        private readonly SortedDictionary<int, string> _pending = new SortedDictionary<int, string>();
        private int _next;

        public DescriptorSetUpdater()
            : this(new DescriptorSet())
        {
        }

        internal DescriptorSetUpdater(DescriptorSet set)
        {
            _set = set;
        }

        public bool Committed { get; private set; }

        public override DescriptorSetUpdater Bind(IBuffer buffer, int offset, int size) => Bind(_next, buffer, offset, size);

        public override DescriptorSetUpdater Bind(IBuffer buffer) => Bind(_next, buffer);

        public override DescriptorSetUpdater Bind(int binding, IBuffer buffer) =>
            Bind(binding, buffer, 0, buffer?.Size ?? 0);

        public override DescriptorSetUpdater Bind(int binding, IBuffer buffer, int offset, int size)
        {
            if (buffer == null) throw new ArgumentNullException(nameof(buffer));
            if (offset < 0 || size < 0 || (long)offset + size > buffer.Size)
                throw new ArgumentOutOfRangeException(nameof(offset),
                    "the range " + offset + "+" + size + " is outside the buffer of " + buffer.Size + " bytes");
            return Put(binding, buffer.GetType().Name + " " + offset.ToString(CultureInfo.InvariantCulture) + "+" + size);
        }

        public override DescriptorSetUpdater Bind(ITextureUnit texture) => Bind(_next, texture);

        public override DescriptorSetUpdater Bind(int binding, ITextureUnit texture)
        {
            if (texture == null) throw new ArgumentNullException(nameof(texture));
            return Put(binding, texture.GetType().Name + " " + texture.Type);
        }

        private DescriptorSetUpdater Put(int binding, string what)
        {
            if (Committed) throw new ObjectDisposedException(nameof(DescriptorSetUpdater), "the update is over");
            if (binding < 0) throw new ArgumentOutOfRangeException(nameof(binding), "a binding number is not negative");
            _pending[binding] = what;
            _next = binding + 1;
            return this;
        }

        public void Dispose()
        {
            if (Committed) return;
            Committed = true;
            foreach (KeyValuePair<int, string> binding in _pending) _set.Bindings[binding.Key] = binding.Value;
        }
    }

    /// <summary>
    /// Values written one after another into a block of push constants (little-endian,
    /// single-precision floats and 32-bit integers, matrices by rows), committed to a
    /// command list for a shader stage. The values are recorded as written.
    /// </summary>
    public class PushConstant : PushConstantMembers
    {
        private readonly List<byte> _bytes = new List<byte>();
        private readonly List<string> _values = new List<string>();

        public PushConstant()
        {
        }

        public byte[] Bytes => _bytes.ToArray();

        public IReadOnlyList<string> Values => _values;

        public override PushConstant Write(FMatrix4 mat)
        {
            var elements = new float[16];
            for (int i = 0; i < 16; i++) elements[i] = mat[i / 4, i % 4];
            foreach (float f in elements) Put(f);
            _values.Add("mat(" + string.Join(", ", Array.ConvertAll(elements, Text)) + ")");
            return this;
        }

        public override PushConstant Write(int n)
        {
            _bytes.AddRange(BitConverter.GetBytes(n));
            _values.Add("int(" + n.ToString(CultureInfo.InvariantCulture) + ")");
            return this;
        }

        public override PushConstant Write(float f)
        {
            Put(f);
            _values.Add("float(" + Text(f) + ")");
            return this;
        }

        public override PushConstant Write(FVector4 vec) => Floats("vec4", vec.X, vec.Y, vec.Z, vec.W);

        public override PushConstant Write(FVector3 vec) => Floats("vec3", vec.X, vec.Y, vec.Z);

        public override PushConstant Write(float x, float y, float z, float w) => Floats("vec4", x, y, z, w);

        /// <summary>Pushes the bytes written so far to the command list for the stage; the block stays as it is.</summary>
        public override PushConstant Commit(ShaderStage stage, ICommandList command_list)
        {
            try
            {
                return Push(stage, command_list);
            }
            finally
            {
                RenderProxies.Release(command_list);
            }
        }

        internal PushConstant Push(ShaderStage stage, ICommandList commands)
        {
            if (commands == null) throw new ArgumentNullException("command_list");
            commands.PushConstants(stage, Bytes);
            _values.Add("commit(" + stage + ")");
            return this;
        }

        private PushConstant Floats(string kind, params float[] values)
        {
            foreach (float f in values) Put(f);
            _values.Add(kind + "(" + string.Join(", ", Array.ConvertAll(values, Text)) + ")");
            return this;
        }

        private void Put(float f) => _bytes.AddRange(BitConverter.GetBytes(f));

        private static string Text(float f) => f.ToString("R", CultureInfo.InvariantCulture);

        public override string ToString() => string.Join(" ", _values);
    }

    /// <summary>A resource the renderer owns.</summary>
    public class RenderResource : IDisposable
    {
        public RenderResource()
        {
        }

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }

    /// <summary>A shader program, made from its source (the stand-in compiles nothing).</summary>
    public class ShaderProgram : IDisposable
    {
        public ShaderProgram()
        {
        }

        public ShaderProgram(ShaderSource source)
        {
            Source = source;
        }

        public ShaderSource Source { get; }

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;

        public override string ToString() => "ShaderProgram " + (Source == null ? "none" : Source.GetType().Name);
    }
}
