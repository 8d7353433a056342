using System;

namespace Zorvik.Orbyte.Render
{
    /// <summary>Shader code of some kind.</summary>
    public class ShaderSource
    {
        protected ShaderSource()
        {
        }
    }

    // The stage texts are plain data; include files stay with the generated base.
    public class GLSLSource : GLSLSourceMembers
    {
        public GLSLSource()
        {
        }

        public override string ComputeShader { get; set; }
        public override string GeometryShader { get; set; }
        public override string VertexShader { get; set; }
        public override string FragmentShader { get; set; }
    }

    /// <summary>Compiled shader binaries of the four stages.</summary>
    public class SPIRVSource : ShaderSource
    {
        public SPIRVSource()
        {
        }

        public int MaximumDescriptorSets { get; set; }
        public byte[] ComputeShader { get; set; }
        public byte[] GeometryShader { get; set; }
        public byte[] VertexShader { get; set; }
        public byte[] FragmentShader { get; set; }
    }

    /// <summary>The shader programs of the built-in materials.</summary>
    public class ShaderSet : IDisposable
    {
        public ShaderSet()
        {
        }

        public ShaderProgram Lambert { get; set; }
        public ShaderProgram Phong { get; set; }
        public ShaderProgram Pbr { get; set; }
        public ShaderProgram Fallback { get; set; }

        public void Dispose()
        {
        }
    }

    /// <summary>A variable a shader reads, by name.</summary>
    public class ShaderVariable
    {
        public ShaderVariable(string name)
        {
            Name = name;
        }

        public ShaderVariable(string name, ShaderStage shaderStage)
            : this(name)
        {
            ShaderStage = shaderStage;
        }

        public string Name { get; }

        public ShaderStage ShaderStage { get; }
    }
}
