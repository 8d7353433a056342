namespace Zorvik.Orbyte
{
    /// <summary>A file format of the registry.</summary>
    public class FileFormat : FileFormatMembers
    {
        public FileFormat()
        {
        }

        public FileFormat(string name)
        {
            Name = name;
        }

        public string Name { get; }
    }

    /// <summary>The family a file format belongs to.</summary>
    public class FileFormatType : FileFormatTypeMembers
    {
        public FileFormatType()
        {
        }
    }
}
