using System;

namespace Zorvik.Orbyte.Render
{
    /// <summary>A post-processing step of a renderer; its members are wrapped later.</summary>
    public class PostProcessing : Z3DObject
    {
        public PostProcessing()
        {
        }

        public PostProcessing(string name)
            : base(name)
        {
        }
    }
}
