// The load option types: each keeps its settings for the load that reads them.
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    public class Discreet3dsLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => FileFormat.Discreet3DS;

        public Discreet3dsLoadOptions()
        {
        }

        public bool GammaCorrectedColor { get; set; }
        public bool FlipCoordinateSystem { get; set; }
        public bool ApplyAnimationTransform { get; set; }
    }

    public class FbxLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => Format ?? FileFormat.FBX7400ASCII;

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
        internal override FileFormat OwnFormat => FileFormat.GLTF2;

        public GltfLoadOptions()
        {
        }

        public bool FlipTexCoordV { get; set; } = true;
    }

    public class JtLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => FileFormat.SiemensJT9;

        public JtLoadOptions()
        {
        }

        public bool LoadProperties { get; set; }
        public bool LoadPMI { get; set; }
    }

    public class ObjLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => FileFormat.WavefrontOBJ;

        public ObjLoadOptions()
        {
        }

        public bool FlipCoordinateSystem { get; set; }
        public bool EnableMaterials { get; set; } = true;
        public double Scale { get; set; } = 1.0;
        public bool NormalizeNormal { get; set; }
    }

    public class PdfLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => FileFormat.PDF;

        public PdfLoadOptions()
        {
        }

        public byte[] Password { get; set; }
    }

    public class PlyLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => FileFormat.PLY;

        public PlyLoadOptions()
        {
        }

        public bool FlipCoordinateSystem { get; set; }
    }

    public class RvmLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => ContentType == FileContentType.Binary ? FileFormat.RvmBinary : FileFormat.RvmText;

        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public RvmLoadOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public RvmLoadOptions()
        {
        }

        public bool GenerateMaterials { get; set; } = true;
        public int CylinderRadialSegments { get; set; } = 16;
        public int DishLongitudeSegments { get; set; } = 12;
        public int DishLatitudeSegments { get; set; } = 8;
        public int TorusTubularSegments { get; set; } = 20;
        public int RectangularTorusSegments { get; set; } = 20;
        public bool CenterScene { get; set; }
        public string AttributePrefix { get; set; } = "rvm:";
        public bool LookupAttributes { get; set; } = true;
    }

    public class StlLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => ContentType == FileContentType.Binary ? FileFormat.STLBinary : FileFormat.STLASCII;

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
        internal override FileFormat OwnFormat => FileFormat.Universal3D;

        public U3dLoadOptions()
        {
        }

        public bool FlipCoordinateSystem { get; set; }
    }

    public class XLoadOptions : LoadOptions
    {
        internal override FileFormat OwnFormat => ContentType == FileContentType.Binary ? FileFormat.XBinary : FileFormat.XText;

        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public XLoadOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public bool FlipCoordinateSystem { get; set; }
    }
}
