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
}
