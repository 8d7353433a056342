namespace Zorvik.Orbyte
{
    /// <summary>A file format of the registry; its members are wrapped later.</summary>
    public class FileFormat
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
}
