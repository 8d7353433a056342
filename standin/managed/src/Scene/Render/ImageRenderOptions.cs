using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte
{
    /// <summary>What rendering a scene to an image takes besides the camera.</summary>
    public class ImageRenderOptions : Z3DObject
    {
        public ImageRenderOptions()
        {
        }

        public Vector3 BackgroundColor { get; set; }
        public List<string> AssetDirectories { get; set; } = new List<string>();
        public bool EnableShadows { get; set; }
    }
}
