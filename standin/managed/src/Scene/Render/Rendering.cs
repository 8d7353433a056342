using System;

namespace Zorvik.Orbyte.Render
{
    /// <summary>A post-processing step of a renderer, with its input texture.</summary>
    public class PostProcessing : Z3DObject
    {
        public PostProcessing()
        {
        }

        public PostProcessing(string name)
            : base(name)
        {
        }

        public ITextureUnit Input { get; set; }
    }

    /// <summary>A region of a render target; its members are wrapped later.</summary>
    public class Viewport
    {
        public Viewport()
        {
        }
    }

    /// <summary>A texture bound to a shader stage; its members are wrapped later.</summary>
    public interface ITextureUnit : IDisposable
    {
    }

    /// <summary>The stand-in's texture unit, made by tests through its public constructor.</summary>
    public sealed class TextureUnit : ITextureUnit
    {
        public TextureUnit()
        {
        }

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;
    }
}
