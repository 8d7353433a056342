// The formats with operations of their own beyond those of every file format.
namespace Zorvik.Orbyte.Formats
{
    public class PdfFormat : PdfFormatMembers
    {
    }

    public class PlyFormat : PlyFormatMembers
    {
    }

    public class DracoFormat : DracoFormatMembers
    {
    }

    public class RvmFormat : RvmFormatMembers
    {
    }

    public class Microsoft3MFFormat : Microsoft3MFFormatMembers
    {
    }
}
