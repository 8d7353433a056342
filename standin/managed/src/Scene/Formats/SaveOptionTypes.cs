// The save option types: each keeps its settings for the save that reads them.
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    public class Z3dwSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.Zorvik3DWeb;

        public Z3dwSaveOptions()
        {
        }

        public bool ExportMetaData { get; set; }
        public string MetaDataPrefix { get; set; } = "";
    }

    public class AmfSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.AMF;

        public AmfSaveOptions()
        {
        }

        public bool EnableCompression { get; set; }
    }

    public class ColladaSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.Collada;

        public ColladaSaveOptions()
        {
        }

        public bool Indented { get; set; } = true;
        public ColladaTransformStyle TransformStyle { get; set; }
    }

    public class Discreet3dsSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.Discreet3DS;

        public Discreet3dsSaveOptions()
        {
        }

        public bool ExportLight { get; set; }
        public bool ExportCamera { get; set; }
        public string DuplicatedNameSeparator { get; set; } = "_";
        public int DuplicatedNameCounterBase { get; set; } = 2;
        public string DuplicatedNameCounterFormat { get; set; } = "";
        public double MasterScale { get; set; } = 1.0;
        public bool GammaCorrectedColor { get; set; }
        public bool FlipCoordinateSystem { get; set; }
        public bool HighPreciseColor { get; set; }
    }

    public class DracoSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.Draco;

        public DracoSaveOptions()
        {
        }

        public int PositionBits { get; set; } = 14;
        public int TextureCoordinateBits { get; set; } = 12;
        public int ColorBits { get; set; } = 10;
        public int NormalBits { get; set; } = 10;
        public DracoCompressionLevel CompressionLevel { get; set; } = DracoCompressionLevel.Standard;
        public bool ApplyUnitScale { get; set; }
        public bool PointCloud { get; set; }
    }

    public class FbxSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => Format ?? (ContentType == FileContentType.Binary ? FileFormat.FBX7400Binary : FileFormat.FBX7400ASCII);

        /// <summary>The format the options were made for.</summary>
        public FileFormat Format { get; }

        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public FbxSaveOptions(FileFormat format)
        {
            Format = format;
        }

        public FbxSaveOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public bool ReusePrimitiveMesh { get; set; }
        public bool EnableCompression { get; set; }
        public bool? FoldRepeatedCurveData { get; set; }
        public bool ExportLegacyMaterialProperties { get; set; }
        public bool VideoForTexture { get; set; }
        public bool EmbedTextures { get; set; }
        public bool GenerateVertexElementMaterial { get; set; }
    }

    public class GltfSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => Format ?? (ContentType == FileContentType.Binary ? FileFormat.GLTF2_Binary : FileFormat.GLTF2);

        /// <summary>The format the options were made for.</summary>
        public FileFormat Format { get; }

        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public GltfSaveOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public GltfSaveOptions(FileFormat format)
        {
            Format = format;
        }

        public bool PrettyPrint { get; set; }
        public Vector3? FallbackNormal { get; set; }
        public bool EmbedAssets { get; set; }
        public GltfEmbeddedImageFormat ImageFormat { get; set; } = GltfEmbeddedImageFormat.Png;
        public bool UseCommonMaterials { get; set; }
        public string ExternalDracoEncoder { get; set; }
        public bool FlipTexCoordV { get; set; } = true;
        public string BufferFile { get; set; }
        public bool SaveExtras { get; set; }
        public bool ApplyUnitScale { get; set; }
        public bool DracoCompression { get; set; }
    }

    public class Html5SaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.HTML5;

        public Html5SaveOptions()
        {
        }

        public bool ShowGrid { get; set; } = true;
        public bool ShowRulers { get; set; }
        public bool ShowUI { get; set; } = true;
        public bool OrientationBox { get; set; } = true;
        public string UpVector { get; set; } = "y";
        public double FarPlane { get; set; } = 1000.0;
        public double NearPlane { get; set; } = 1.0;
        public Vector3 LookAt { get; set; }
        public Vector3 CameraPosition { get; set; } = new Vector3(10, 10, 10);
        public double FieldOfView { get; set; } = 45.0;
    }

    public class Microsoft3MFSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.Microsoft3MF;

        public Microsoft3MFSaveOptions()
        {
        }

        public bool EnableCompression { get; set; } = true;
        public bool BuildAll { get; set; } = true;
    }

    public class ObjSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.WavefrontOBJ;

        public ObjSaveOptions()
        {
        }

        public bool ApplyUnitScale { get; set; }
        public bool PointCloud { get; set; }
        public bool Verbose { get; set; }
        public bool SerializeW { get; set; }
        public bool EnableMaterials { get; set; } = true;
        public bool FlipCoordinateSystem { get; set; }
        public AxisSystem AxisSystem { get; set; }
    }

    public class PdfSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.PDF;

        public PdfSaveOptions()
        {
        }

        public PdfRenderMode RenderMode { get; set; }
        public PdfLightingScheme LightingScheme { get; set; }
        public Vector3 BackgroundColor { get; set; } = new Vector3(1, 1, 1);
        public Vector3 FaceColor { get; set; } = new Vector3(1, 1, 1);
        public Vector3 AuxiliaryColor { get; set; }
        public bool FlipCoordinateSystem { get; set; }
        public bool EmbedTextures { get; set; }
    }

    public class PlySaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.PLY;

        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public PlySaveOptions()
        {
        }

        public PlySaveOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public bool PointCloud { get; set; }
        public bool FlipCoordinate { get; set; }
        public string VertexElement { get; set; } = "vertex";
        public string FaceElement { get; set; } = "face";
        public string FaceProperty { get; set; } = "vertex_indices";
        public AxisSystem AxisSystem { get; set; }
    }

    public class RvmSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => ContentType == FileContentType.Binary ? FileFormat.RvmBinary : FileFormat.RvmText;

        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public RvmSaveOptions()
        {
        }

        public RvmSaveOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public string FileNote { get; set; } = "";
        public string Author { get; set; } = "";
        public string CreationTime { get; set; }
        public string AttributePrefix { get; set; } = "rvm:";
        public string AttributeListFile { get; set; }
        public bool ExportAttributes { get; set; }
    }

    public class StlSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => ContentType == FileContentType.Binary ? FileFormat.STLBinary : FileFormat.STLASCII;

        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public StlSaveOptions()
        {
        }

        public StlSaveOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public AxisSystem AxisSystem { get; set; }
        public bool FlipCoordinateSystem { get; set; }
    }

    public class U3dSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => FileFormat.Universal3D;

        public U3dSaveOptions()
        {
        }

        public bool FlipCoordinateSystem { get; set; }
        public bool MeshCompression { get; set; }
        public bool ExportNormals { get; set; } = true;
        public bool ExportTextureCoordinates { get; set; } = true;
        public bool ExportVertexDiffuse { get; set; }
        public bool ExportVertexSpecular { get; set; }
        public bool EmbedTextures { get; set; }
    }

    public class UsdSaveOptions : SaveOptions
    {
        internal override FileFormat OwnFormat => Format ?? FileFormat.USD;

        /// <summary>The format the options were made for.</summary>
        public FileFormat Format { get; }

        public UsdSaveOptions()
        {
        }

        public UsdSaveOptions(FileFormat fileFormat)
        {
            Format = fileFormat;
        }

        public bool PrimitiveToMesh { get; set; } = true;
        public bool ExportMetaData { get; set; }
    }
}
