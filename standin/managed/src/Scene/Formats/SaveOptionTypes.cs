// The save option types: each keeps its settings for the save that reads them.
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    public class Z3dwSaveOptions : SaveOptions
    {
        public Z3dwSaveOptions()
        {
        }

        public bool ExportMetaData { get; set; }
        public string MetaDataPrefix { get; set; }
    }

    public class AmfSaveOptions : SaveOptions
    {
        public AmfSaveOptions()
        {
        }

        public bool EnableCompression { get; set; }
    }

    public class ColladaSaveOptions : SaveOptions
    {
        public ColladaSaveOptions()
        {
        }

        public bool Indented { get; set; }
        public ColladaTransformStyle TransformStyle { get; set; }
    }

    public class Discreet3dsSaveOptions : SaveOptions
    {
        public Discreet3dsSaveOptions()
        {
        }

        public bool ExportLight { get; set; }
        public bool ExportCamera { get; set; }
        public string DuplicatedNameSeparator { get; set; }
        public int DuplicatedNameCounterBase { get; set; }
        public string DuplicatedNameCounterFormat { get; set; }
        public double MasterScale { get; set; }
        public bool GammaCorrectedColor { get; set; }
        public bool FlipCoordinateSystem { get; set; }
        public bool HighPreciseColor { get; set; }
    }

    public class DracoSaveOptions : SaveOptions
    {
        public DracoSaveOptions()
        {
        }

        public int PositionBits { get; set; }
        public int TextureCoordinateBits { get; set; }
        public int ColorBits { get; set; }
        public int NormalBits { get; set; }
        public DracoCompressionLevel CompressionLevel { get; set; }
        public bool ApplyUnitScale { get; set; }
        public bool PointCloud { get; set; }
    }

    public class FbxSaveOptions : SaveOptions
    {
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
        public GltfEmbeddedImageFormat ImageFormat { get; set; }
        public bool UseCommonMaterials { get; set; }
        public string ExternalDracoEncoder { get; set; }
        public bool FlipTexCoordV { get; set; }
        public string BufferFile { get; set; }
        public bool SaveExtras { get; set; }
        public bool ApplyUnitScale { get; set; }
        public bool DracoCompression { get; set; }
    }

    public class Html5SaveOptions : SaveOptions
    {
        public Html5SaveOptions()
        {
        }

        public bool ShowGrid { get; set; }
        public bool ShowRulers { get; set; }
        public bool ShowUI { get; set; }
        public bool OrientationBox { get; set; }
        public string UpVector { get; set; }
        public double FarPlane { get; set; }
        public double NearPlane { get; set; }
        public Vector3 LookAt { get; set; }
        public Vector3 CameraPosition { get; set; }
        public double FieldOfView { get; set; }
    }

    public class Microsoft3MFSaveOptions : SaveOptions
    {
        public Microsoft3MFSaveOptions()
        {
        }

        public bool EnableCompression { get; set; }
        public bool BuildAll { get; set; }
    }

    public class ObjSaveOptions : SaveOptions
    {
        public ObjSaveOptions()
        {
        }

        public bool ApplyUnitScale { get; set; }
        public bool PointCloud { get; set; }
        public bool Verbose { get; set; }
        public bool SerializeW { get; set; }
        public bool EnableMaterials { get; set; }
        public bool FlipCoordinateSystem { get; set; }
        public AxisSystem AxisSystem { get; set; }
    }

    public class PdfSaveOptions : SaveOptions
    {
        public PdfSaveOptions()
        {
        }

        public PdfRenderMode RenderMode { get; set; }
        public PdfLightingScheme LightingScheme { get; set; }
        public Vector3 BackgroundColor { get; set; }
        public Vector3 FaceColor { get; set; }
        public Vector3 AuxiliaryColor { get; set; }
        public bool FlipCoordinateSystem { get; set; }
        public bool EmbedTextures { get; set; }
    }

    public class PlySaveOptions : SaveOptions
    {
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
        public string VertexElement { get; set; }
        public string FaceElement { get; set; }
        public string FaceProperty { get; set; }
        public AxisSystem AxisSystem { get; set; }
    }

    public class RvmSaveOptions : SaveOptions
    {
        /// <summary>The content type the options were made for.</summary>
        public FileContentType? ContentType { get; }

        public RvmSaveOptions()
        {
        }

        public RvmSaveOptions(FileContentType contentType)
        {
            ContentType = contentType;
        }

        public string FileNote { get; set; }
        public string Author { get; set; }
        public string CreationTime { get; set; }
        public string AttributePrefix { get; set; }
        public string AttributeListFile { get; set; }
        public bool ExportAttributes { get; set; }
    }

    public class StlSaveOptions : SaveOptions
    {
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
        public U3dSaveOptions()
        {
        }

        public bool FlipCoordinateSystem { get; set; }
        public bool MeshCompression { get; set; }
        public bool ExportNormals { get; set; }
        public bool ExportTextureCoordinates { get; set; }
        public bool ExportVertexDiffuse { get; set; }
        public bool ExportVertexSpecular { get; set; }
        public bool EmbedTextures { get; set; }
    }

    public class UsdSaveOptions : SaveOptions
    {
        /// <summary>The format the options were made for.</summary>
        public FileFormat Format { get; }

        public UsdSaveOptions()
        {
        }

        public UsdSaveOptions(FileFormat fileFormat)
        {
            Format = fileFormat;
        }

        public bool PrimitiveToMesh { get; set; }
        public bool ExportMetaData { get; set; }
    }
}
