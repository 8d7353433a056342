using System;
using Zorvik.Tesmar.Generic;

namespace Zorvik.Orbyte.Render
{
    /// <summary>Reads texture data from a stream; its members are wrapped later.</summary>
    [PythonImplemented(typeof(PythonTextureDecoder))]
    public interface ITextureDecoder
    {
    }

    /// <summary>Writes texture data to a stream; its members are wrapped later.</summary>
    [PythonImplemented(typeof(PythonTextureEncoder))]
    public interface ITextureEncoder
    {
    }

    /// <summary>A Python implementation of ITextureDecoder handed to the managed side.</summary>
    public sealed class PythonTextureDecoder : PythonImplementation, ITextureDecoder
    {
        public PythonTextureDecoder(IntPtr python)
            : base(python)
        {
        }
    }

    /// <summary>A Python implementation of ITextureEncoder handed to the managed side.</summary>
    public sealed class PythonTextureEncoder : PythonImplementation, ITextureEncoder
    {
        public PythonTextureEncoder(IntPtr python)
            : base(python)
        {
        }
    }

    /// <summary>The stand-in's own decoder, made by tests through its public constructor.</summary>
    public sealed class TextureDecoder : ITextureDecoder
    {
        public TextureDecoder()
        {
        }
    }
}
