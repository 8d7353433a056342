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

    /// <summary>GLSL texts of the four stages and the include files they may name.</summary>
    public class GLSLSource : GLSLSourceMembers
    {
        public GLSLSource()
        {
        }

        public System.Collections.Generic.SortedDictionary<string, string> Includes { get; } =
            new System.Collections.Generic.SortedDictionary<string, string>(StringComparer.Ordinal);

        /// <summary>Defines (or redefines) the content an include of the file name stands for.</summary>
        public override void DefineInclude(string file_name, string content)
        {
            if (string.IsNullOrEmpty(file_name)) throw new ArgumentException("an include needs a file name", nameof(file_name));
            Includes[file_name] = content ?? "";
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
