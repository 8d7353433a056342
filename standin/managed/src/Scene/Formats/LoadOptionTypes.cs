// The load option types: each keeps its settings for the load that reads them.
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    public class Discreet3dsLoadOptions : LoadOptions
    {
        public Discreet3dsLoadOptions()
        {
        }

        public bool GammaCorrectedColor { get; set; }
        public bool FlipCoordinateSystem { get; set; }
        public bool ApplyAnimationTransform { get; set; }
    }

    public class FbxLoadOptions : LoadOptions
    {
        /// <summary>The format the options were made for.</summary>
        public FileFormat Format { get; }

        public FbxLoadOptions(FileFormat format)
        {
            Format = format;
        }

        public FbxLoadOptions()
        {
        }

        public bool KeepBuiltinGlobalSettings { get; set; }
        public bool CompatibleMode { get; set; }
    }

    public class GltfLoadOptions : LoadOptions
    {
        public GltfLoadOptions()
        {
        }

        public bool FlipTexCoordV { get; set; }
    }

    public class JtLoadOptions : LoadOptions
    {
        public JtLoadOptions()
        {
        }

        public bool LoadProperties { get; set; }
        public bool LoadPMI { get; set; }
    }

    public class ObjLoadOptions : LoadOptions
    {
        public ObjLoadOptions()
        {
        }

        public bool FlipCoordinateSystem { get; set; }
        public bool EnableMaterials { get; set; }
        public double Scale { get; set; }
        public bool NormalizeNormal { get; set; }
    }

    public class PdfLoadOptions : LoadOptions
    {
        public PdfLoadOptions()
        {
        }

        public byte[] Password { get; set; }
    }

    public class PlyLoadOptions : LoadOptions
    {
        public PlyLoadOptions()
        {
        }

        public bool FlipCoordinateSystem { get; set; }
    }

    public class RvmLoadOptions : LoadOptions
    {
        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public RvmLoadOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public RvmLoadOptions()
        {
        }

        public bool GenerateMaterials { get; set; }
        public int CylinderRadialSegments { get; set; }
        public int DishLongitudeSegments { get; set; }
        public int DishLatitudeSegments { get; set; }
        public int TorusTubularSegments { get; set; }
        public int RectangularTorusSegments { get; set; }
        public bool CenterScene { get; set; }
        public string AttributePrefix { get; set; }
        public bool LookupAttributes { get; set; }
    }

    public class StlLoadOptions : LoadOptions
    {
        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public StlLoadOptions()
        {
        }

        public StlLoadOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public bool FlipCoordinateSystem { get; set; }
        public bool RecalculateNormal { get; set; }
    }

    public class U3dLoadOptions : LoadOptions
    {
        public U3dLoadOptions()
        {
        }

        public bool FlipCoordinateSystem { get; set; }
    }

    public class XLoadOptions : LoadOptions
    {
        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public XLoadOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public bool FlipCoordinateSystem { get; set; }
    }
}
