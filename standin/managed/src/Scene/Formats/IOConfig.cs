using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>What loading and saving share; its members are wrapped later.</summary>
    public class IOConfig
    {
        protected IOConfig()
        {
        }

        /// <summary>Where the files a format refers to are opened; null for the local file system.</summary>
        public FileSystem FileSystem { get; set; }
    }
}
