using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.IO;
using System.Linq;
using Zorvik.Orbyte.Formats;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// A file format of the registry. The registry holds one object per format, made once;
    /// every static getter hands out that object. The stand-in writes and reads the
    /// Wavefront OBJ, PLY (text and binary) and STL text formats, and its own scene document;
    /// it reads binary STL too. The other formats are known by name, extension and options only.
    /// </summary>
    public class FileFormat : FileFormatMembers
    {
        public FileFormat()
        {
        }

        public FileFormat(string name)
        {
            Name = name;
        }

        public string Name { get; private set; }

        private string[] _extensions = new string[0];
        private FileContentType _contentType = FileContentType.Binary;
        private FileFormatType _type;
        private string _version;
        private Func<LoadOptions> _loadOptions;
        private Func<SaveOptions> _saveOptions;
        internal bool Writes { get; private set; }
        internal bool Reads { get; private set; }

        private FileFormat Describe(string name, string version, FileContentType contentType, FileFormatType type,
            string[] extensions, Func<LoadOptions> load, Func<SaveOptions> save, bool writes = false, bool reads = false)
        {
            Name = name;
            _version = version;
            _contentType = contentType;
            _type = type;
            _extensions = extensions;
            _loadOptions = load;
            _saveOptions = save;
            Writes = writes;
            Reads = reads;
            return this;
        }

        public override object Version => _version;
        public override bool CanExport => Writes;
        public override bool CanImport => Reads;
        public override string Extension => _extensions.Length > 0 ? _extensions[0] : null;
        public override string[] Extensions => (string[])_extensions.Clone();
        public override FileContentType ContentType => _contentType;
        public override FileFormatType FileFormatType => _type;

        /// <summary>Fresh options of the format's own option type; null for a format that has none.</summary>
        public override LoadOptions CreateLoadOptions() => _loadOptions?.Invoke();

        public override SaveOptions CreateSaveOptions() => _saveOptions?.Invoke();

        public override string ToString() => Name ?? "FileFormat";

        // --- the registry -------------------------------------------------------------

        private static readonly List<FileFormat> registry = new List<FileFormat>();
        private static readonly IList<FileFormat> readOnlyRegistry = new ReadOnlyCollection<FileFormat>(registry);

        private static T Add<T>(T format, string name, string version, FileContentType content, FileFormatType type,
            string extensions, Func<LoadOptions> load, Func<SaveOptions> save, bool writes = false, bool reads = false)
            where T : FileFormat
        {
            format.Describe(name, version, content, type, extensions.Split(' ', StringSplitOptions.RemoveEmptyEntries),
                load, save, writes, reads);
            registry.Add(format);
            return format;
        }

        private static FileFormat Add(string name, string version, FileContentType content, FileFormatType type,
            string extensions, Func<LoadOptions> load, Func<SaveOptions> save, bool writes = false, bool reads = false) =>
            Add(new FileFormat(), name, version, content, type, extensions, load, save, writes, reads);

        private const FileContentType Ascii = FileContentType.Ascii, Binary = FileContentType.Binary;

        private static readonly FileFormat fbx6100Ascii = Add("FBX6100ASCII", "6.1", Ascii, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx6100Ascii), () => new FbxSaveOptions(fbx6100Ascii));
        private static readonly FileFormat fbx6100Binary = Add("FBX6100Binary", "6.1", Binary, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx6100Binary), () => new FbxSaveOptions(fbx6100Binary));
        private static readonly FileFormat fbx7200Ascii = Add("FBX7200ASCII", "7.2", Ascii, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7200Ascii), () => new FbxSaveOptions(fbx7200Ascii));
        private static readonly FileFormat fbx7200Binary = Add("FBX7200Binary", "7.2", Binary, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7200Binary), () => new FbxSaveOptions(fbx7200Binary));
        private static readonly FileFormat fbx7300Ascii = Add("FBX7300ASCII", "7.3", Ascii, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7300Ascii), () => new FbxSaveOptions(fbx7300Ascii));
        private static readonly FileFormat fbx7300Binary = Add("FBX7300Binary", "7.3", Binary, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7300Binary), () => new FbxSaveOptions(fbx7300Binary));
        private static readonly FileFormat fbx7400Ascii = Add("FBX7400ASCII", "7.4", Ascii, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7400Ascii), () => new FbxSaveOptions(fbx7400Ascii));
        private static readonly FileFormat fbx7400Binary = Add("FBX7400Binary", "7.4", Binary, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7400Binary), () => new FbxSaveOptions(fbx7400Binary));
        private static readonly FileFormat fbx7500Ascii = Add("FBX7500ASCII", "7.5", Ascii, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7500Ascii), () => new FbxSaveOptions(fbx7500Ascii));
        private static readonly FileFormat fbx7500Binary = Add("FBX7500Binary", "7.5", Binary, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7500Binary), () => new FbxSaveOptions(fbx7500Binary));
        private static readonly FileFormat fbx7600Ascii = Add("FBX7600ASCII", "7.6", Ascii, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7600Ascii), () => new FbxSaveOptions(fbx7600Ascii));
        private static readonly FileFormat fbx7600Binary = Add("FBX7600Binary", "7.6", Binary, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7600Binary), () => new FbxSaveOptions(fbx7600Binary));
        private static readonly FileFormat fbx7700Ascii = Add("FBX7700ASCII", "7.7", Ascii, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7700Ascii), () => new FbxSaveOptions(fbx7700Ascii));
        private static readonly FileFormat fbx7700Binary = Add("FBX7700Binary", "7.7", Binary, FileFormatType.FBX, ".fbx",
            () => new FbxLoadOptions(fbx7700Binary), () => new FbxSaveOptions(fbx7700Binary));
        private static readonly FileFormat mayaAscii = Add("MayaASCII", "1.0", Ascii, FileFormatType.Maya, ".ma",
            null, null);
        private static readonly FileFormat mayaBinary = Add("MayaBinary", "1.0", Binary, FileFormatType.Maya, ".mb",
            null, null);
        private static readonly FileFormat stlBinary = Add("STLBinary", "1.0", Binary, FileFormatType.STL, ".stl",
            () => new StlLoadOptions(Binary), () => new StlSaveOptions(Binary), writes: true, reads: true);
        private static readonly FileFormat stlAscii = Add("STLASCII", "1.0", Ascii, FileFormatType.STL, ".stl",
            () => new StlLoadOptions(Ascii), () => new StlSaveOptions(Ascii), writes: true, reads: true);
        private static readonly FileFormat wavefrontObj = Add("WavefrontOBJ", "1.0", Ascii, FileFormatType.WavefrontOBJ,
            ".obj", () => new ObjLoadOptions(), () => new ObjSaveOptions(), writes: true, reads: true);
        private static readonly FileFormat discreet3ds = Add("Discreet3DS", "1.0", Binary, FileFormatType.Discreet3DS,
            ".3ds", () => new Discreet3dsLoadOptions(), () => new Discreet3dsSaveOptions());
        private static readonly FileFormat collada = Add("Collada", "1.4.1", Ascii, FileFormatType.COLLADA, ".dae",
            null, () => new ColladaSaveOptions());
        private static readonly FileFormat universal3d = Add("Universal3D", "1.0", Binary, FileFormatType.Universal3D,
            ".u3d", () => new U3dLoadOptions(), () => new U3dSaveOptions());
        private static readonly FileFormat gltf = Add("GLTF", "1.0", Ascii, FileFormatType.GLTF, ".gltf",
            () => new GltfLoadOptions(), () => new GltfSaveOptions(gltf));
        private static readonly FileFormat gltf2 = Add("GLTF2", "2.0", Ascii, FileFormatType.GLTF, ".gltf",
            () => new GltfLoadOptions(), () => new GltfSaveOptions(gltf2));
        private static readonly FileFormat gltfBinary = Add("GLTF_Binary", "1.0", Binary, FileFormatType.GLTF, ".glb",
            () => new GltfLoadOptions(), () => new GltfSaveOptions(gltfBinary));
        private static readonly FileFormat gltf2Binary = Add("GLTF2_Binary", "2.0", Binary, FileFormatType.GLTF, ".glb",
            () => new GltfLoadOptions(), () => new GltfSaveOptions(gltf2Binary));
        private static readonly PdfFormat pdf = Add(new PdfFormat(), "PDF", "1.7", Binary, FileFormatType.PDF, ".pdf",
            () => new PdfLoadOptions(), () => new PdfSaveOptions(), writes: true, reads: true);
        private static readonly FileFormat blender = Add("Blender", "1.0", Binary, FileFormatType.Blender, ".blend",
            null, null);
        private static readonly FileFormat dxf = Add("DXF", "1.0", Ascii, FileFormatType.DXF, ".dxf", null, null);
        private static readonly PlyFormat ply = Add(new PlyFormat(), "PLY", "1.0", Ascii, FileFormatType.PLY, ".ply",
            () => new PlyLoadOptions(), () => new PlySaveOptions(), writes: true, reads: true);
        private static readonly FileFormat xBinary = Add("XBinary", "3.3", Binary, FileFormatType.X, ".x",
            () => new XLoadOptions(Binary), null);
        private static readonly FileFormat xText = Add("XText", "3.3", Ascii, FileFormatType.X, ".x",
            () => new XLoadOptions(Ascii), null);
        private static readonly DracoFormat draco = Add(new DracoFormat(), "Draco", "2.2", Binary, FileFormatType.Draco,
            ".drc", null, () => new DracoSaveOptions());
        private static readonly Microsoft3MFFormat microsoft3mf = Add(new Microsoft3MFFormat(), "Microsoft3MF", "1.2",
            Binary, FileFormatType.Microsoft3MF, ".3mf", null, () => new Microsoft3MFSaveOptions());
        private static readonly RvmFormat rvmText = Add(new RvmFormat(), "RvmText", "2.0", Ascii, FileFormatType.Rvm,
            ".rvm", () => new RvmLoadOptions(Ascii), () => new RvmSaveOptions(Ascii));
        private static readonly RvmFormat rvmBinary = Add(new RvmFormat(), "RvmBinary", "2.0", Binary, FileFormatType.Rvm,
            ".rvm", () => new RvmLoadOptions(Binary), () => new RvmSaveOptions(Binary));
        private static readonly FileFormat ase = Add("ASE", "2.0", Ascii, FileFormatType.ASE, ".ase", null, null);
        private static readonly FileFormat ifc = Add("IFC", "4.0", Ascii, FileFormatType.IFC, ".ifc", null, null);
        private static readonly FileFormat siemensJt8 = Add("SiemensJT8", "8.0", Binary, FileFormatType.SiemensJT, ".jt",
            () => new JtLoadOptions(), null);
        private static readonly FileFormat siemensJt9 = Add("SiemensJT9", "9.0", Binary, FileFormatType.SiemensJT, ".jt",
            () => new JtLoadOptions(), null);
        private static readonly FileFormat amf = Add("AMF", "1.1", Ascii, FileFormatType.AMF, ".amf",
            null, () => new AmfSaveOptions());
        private static readonly FileFormat vrml = Add("VRML", "2.0", Ascii, FileFormatType.VRML, ".wrl", null, null);
        private static readonly FileFormat zorvik3dWeb = Add("Zorvik3DWeb", "1.0", Binary, FileFormatType.Zorvik3DWeb,
            ".z3dw", null, () => new Z3dwSaveOptions());
        private static readonly FileFormat html5 = Add("HTML5", "5.0", Ascii, FileFormatType.HTML5, ".html",
            null, () => new Html5SaveOptions());
        private static readonly FileFormat zip = Add("Zip", "1.0", Binary, FileFormatType.Zip, ".zip", null, null);
        private static readonly FileFormat usd = Add("USD", "1.0", Binary, FileFormatType.USD, ".usd",
            null, () => new UsdSaveOptions(usd));
        private static readonly FileFormat usda = Add("USDA", "1.0", Ascii, FileFormatType.USD, ".usda",
            null, () => new UsdSaveOptions(usda));
        private static readonly FileFormat usdz = Add("USDZ", "1.0", Binary, FileFormatType.USD, ".usdz",
            null, () => new UsdSaveOptions(usdz));
        private static readonly FileFormat xyz = Add("Xyz", "1.0", Ascii, FileFormatType.Xyz, ".xyz", null, null);
        private static readonly FileFormat pcd = Add("Pcd", "0.7", Ascii, FileFormatType.Pcd, ".pcd", null, null);
        private static readonly FileFormat pcdBinary = Add("PcdBinary", "0.7", Binary, FileFormatType.Pcd, ".pcd",
            null, null);

        /// <summary>The stand-in's own scene document: the node tree, one node a line after its depth.</summary>
        internal static readonly FileFormat SceneDocument = Add("OrbyteSceneDocument", "2", Ascii, null, ".oscene",
            null, null, writes: true, reads: true);

        public new static IList<FileFormat> Formats => readOnlyRegistry;
        public new static FileFormat FBX6100ASCII => fbx6100Ascii;
        public new static FileFormat FBX6100Binary => fbx6100Binary;
        public new static FileFormat FBX7200ASCII => fbx7200Ascii;
        public new static FileFormat FBX7200Binary => fbx7200Binary;
        public new static FileFormat FBX7300ASCII => fbx7300Ascii;
        public new static FileFormat FBX7300Binary => fbx7300Binary;
        public new static FileFormat FBX7400ASCII => fbx7400Ascii;
        public new static FileFormat FBX7400Binary => fbx7400Binary;
        public new static FileFormat FBX7500ASCII => fbx7500Ascii;
        public new static FileFormat FBX7500Binary => fbx7500Binary;
        public new static FileFormat FBX7600ASCII => fbx7600Ascii;
        public new static FileFormat FBX7600Binary => fbx7600Binary;
        public new static FileFormat FBX7700ASCII => fbx7700Ascii;
        public new static FileFormat FBX7700Binary => fbx7700Binary;
        public new static FileFormat MayaASCII => mayaAscii;
        public new static FileFormat MayaBinary => mayaBinary;
        public new static FileFormat STLBinary => stlBinary;
        public new static FileFormat STLASCII => stlAscii;
        public new static FileFormat WavefrontOBJ => wavefrontObj;
        public new static FileFormat Discreet3DS => discreet3ds;
        public new static FileFormat Collada => collada;
        public new static FileFormat Universal3D => universal3d;
        public new static FileFormat GLTF => gltf;
        public new static FileFormat GLTF2 => gltf2;
        public new static FileFormat GLTF_Binary => gltfBinary;
        public new static FileFormat GLTF2_Binary => gltf2Binary;
        public new static PdfFormat PDF => pdf;
        public new static FileFormat Blender => blender;
        public new static FileFormat DXF => dxf;
        public new static PlyFormat PLY => ply;
        public new static FileFormat XBinary => xBinary;
        public new static FileFormat XText => xText;
        public new static DracoFormat Draco => draco;
        public new static Microsoft3MFFormat Microsoft3MF => microsoft3mf;
        public new static RvmFormat RvmText => rvmText;
        public new static RvmFormat RvmBinary => rvmBinary;
        public new static FileFormat ASE => ase;
        public new static FileFormat IFC => ifc;
        public new static FileFormat SiemensJT8 => siemensJt8;
        public new static FileFormat SiemensJT9 => siemensJt9;
        public new static FileFormat AMF => amf;
        public new static FileFormat VRML => vrml;
        public new static FileFormat Zorvik3DWeb => zorvik3dWeb;
        public new static FileFormat HTML5 => html5;
        public new static FileFormat Zip => zip;
        public new static FileFormat USD => usd;
        public new static FileFormat USDA => usda;
        public new static FileFormat USDZ => usdz;
        public new static FileFormat Xyz => xyz;
        public new static FileFormat Pcd => pcd;
        public new static FileFormat PcdBinary => pcdBinary;

        /// <summary>
        /// The format claiming the extension ("obj", ".obj", "OBJ" or a file name ending in it);
        /// of several, the first the stand-in writes, else the first in registry order; null
        /// for none. Of the two STL forms, the text: a save by a name alone writes STL text, and
        /// binary STL when its format or options ask for it.
        /// </summary>
        public new static FileFormat GetFormatByExtension(string extensionName)
        {
            if (string.IsNullOrEmpty(extensionName)) return null;
            string extension = Path.GetExtension(extensionName);
            if (string.IsNullOrEmpty(extension)) extension = "." + extensionName.TrimStart('.');
            var claiming = registry.Where(f => f._extensions.Any(e => string.Equals(e, extension,
                StringComparison.OrdinalIgnoreCase))).ToList();
            return claiming.FirstOrDefault(f => f.Writes && f != stlBinary) ?? claiming.FirstOrDefault();
        }

        /// <summary>
        /// The format of a file: by its content first, then by the name's extension; null when
        /// unknown. A name that leads to no file (or to a folder) is told by its extension alone.
        /// </summary>
        public new static FileFormat Detect(string fileName)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            Stream file = Zorvik.Orbyte.IO.SystemFiles.TryOpenRead(fileName, nameof(fileName), out _);
            if (file == null) return FormatDetection.ByName(fileName, Array.Empty<byte>());
            using (file) return Detect(file, fileName);
        }

        /// <summary>
        /// The format of a stream's content from its current position (restored afterwards
        /// when the stream can seek), then of the file name's extension; null when unknown.
        /// Where the stream does not tell its length, the rest of it is read and counted when
        /// the content needs its length (a binary STL's count of facets fills it exactly), up to
        /// a bounded head (FormatDetection.LengthOf), so that the answer is the one opening the
        /// same stream gives and a stream without end is answered too.
        /// </summary>
        public new static FileFormat Detect(Stream stream, string fileName)
        {
            byte[] head = Array.Empty<byte>();
            if (stream != null)
            {
                long start = stream.CanSeek ? stream.Position : -1;
                head = FormatDetection.Head(stream);
                // what is left of the stream: all of it when the head took less than it asked
                // for, else known when the stream seeks and tells its length, else counted
                long length = head.Length < FormatDetection.HeadSize ? head.Length : -1;
                try
                {
                    if (length < 0 && start >= 0) length = Math.Max(0, stream.Length - start);
                }
                catch (NotSupportedException)
                {
                    // a stream that seeks but cannot tell its length: it is counted
                }
                FileFormat found = FormatDetection.ByContent(head, () => length >= 0 ? length : FormatDetection.LengthOf(head, stream));
                if (start >= 0) stream.Position = start;
                if (found != null) return found;
            }
            return fileName == null ? null : FormatDetection.ByName(fileName, head);
        }
    }

    /// <summary>The family a file format belongs to, with its usual extension.</summary>
    public class FileFormatType : FileFormatTypeMembers
    {
        public FileFormatType()
        {
        }

        private FileFormatType(string name, string extension)
        {
            Name = name;
            _extension = extension;
        }

        private readonly string _extension;

        public string Name { get; }

        public override string Extension => _extension;

        public override string ToString() => Name ?? "FileFormatType";

        private static readonly FileFormatType maya = new FileFormatType("Maya", ".ma");
        private static readonly FileFormatType blender = new FileFormatType("Blender", ".blend");
        private static readonly FileFormatType fbx = new FileFormatType("FBX", ".fbx");
        private static readonly FileFormatType stl = new FileFormatType("STL", ".stl");
        private static readonly FileFormatType wavefrontObj = new FileFormatType("WavefrontOBJ", ".obj");
        private static readonly FileFormatType discreet3ds = new FileFormatType("Discreet3DS", ".3ds");
        private static readonly FileFormatType collada = new FileFormatType("COLLADA", ".dae");
        private static readonly FileFormatType universal3d = new FileFormatType("Universal3D", ".u3d");
        private static readonly FileFormatType pdf = new FileFormatType("PDF", ".pdf");
        private static readonly FileFormatType gltf = new FileFormatType("GLTF", ".gltf");
        private static readonly FileFormatType dxf = new FileFormatType("DXF", ".dxf");
        private static readonly FileFormatType ply = new FileFormatType("PLY", ".ply");
        private static readonly FileFormatType x = new FileFormatType("X", ".x");
        private static readonly FileFormatType draco = new FileFormatType("Draco", ".drc");
        private static readonly FileFormatType microsoft3mf = new FileFormatType("Microsoft3MF", ".3mf");
        private static readonly FileFormatType rvm = new FileFormatType("Rvm", ".rvm");
        private static readonly FileFormatType ase = new FileFormatType("ASE", ".ase");
        private static readonly FileFormatType zip = new FileFormatType("Zip", ".zip");
        private static readonly FileFormatType usd = new FileFormatType("USD", ".usd");
        private static readonly FileFormatType pcd = new FileFormatType("Pcd", ".pcd");
        private static readonly FileFormatType xyz = new FileFormatType("Xyz", ".xyz");
        private static readonly FileFormatType ifc = new FileFormatType("IFC", ".ifc");
        private static readonly FileFormatType siemensJt = new FileFormatType("SiemensJT", ".jt");
        private static readonly FileFormatType amfType = new FileFormatType("AMF", ".amf");
        private static readonly FileFormatType vrml = new FileFormatType("VRML", ".wrl");
        private static readonly FileFormatType html5 = new FileFormatType("HTML5", ".html");
        private static readonly FileFormatType zorvik3dWeb = new FileFormatType("Zorvik3DWeb", ".z3dw");

        public new static FileFormatType Maya => maya;
        public new static FileFormatType Blender => blender;
        public new static FileFormatType FBX => fbx;
        public new static FileFormatType STL => stl;
        public new static FileFormatType WavefrontOBJ => wavefrontObj;
        public new static FileFormatType Discreet3DS => discreet3ds;
        public new static FileFormatType COLLADA => collada;
        public new static FileFormatType Universal3D => universal3d;
        public new static FileFormatType PDF => pdf;
        public new static FileFormatType GLTF => gltf;
        public new static FileFormatType DXF => dxf;
        public new static FileFormatType PLY => ply;
        public new static FileFormatType X => x;
        public new static FileFormatType Draco => draco;
        public new static FileFormatType Microsoft3MF => microsoft3mf;
        public new static FileFormatType Rvm => rvm;
        public new static FileFormatType ASE => ase;
        public new static FileFormatType Zip => zip;
        public new static FileFormatType USD => usd;
        public new static FileFormatType Pcd => pcd;
        public new static FileFormatType Xyz => xyz;
        public new static FileFormatType IFC => ifc;
        public new static FileFormatType SiemensJT => siemensJt;
        public new static FileFormatType AMF => amfType;
        public new static FileFormatType VRML => vrml;
        public new static FileFormatType HTML5 => html5;
        public new static FileFormatType Zorvik3DWeb => zorvik3dWeb;
    }
}
