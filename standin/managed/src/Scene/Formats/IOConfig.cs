using System.Collections.Generic;
using Zorvik.Orbyte.Utilities;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>What loading and saving share: the settings every option object keeps.</summary>
    public class IOConfig : IOConfigMembers
    {
        protected IOConfig()
        {
        }

        /// <summary>The format the options were made for.</summary>
        public override FileFormat FileFormat => OwnFormat;

        internal virtual FileFormat OwnFormat => null;

        public override string Encoding { get; set; }

        /// <summary>Where the files a format refers to are opened; null for the local file system.</summary>
        public override FileSystem FileSystem { get; set; }

        public override List<string> LookupPaths { get; set; } = new List<string>();

        public override string FileName { get; set; }
    }

    /// <summary>The base of the load option types.</summary>
    public class LoadOptions : IOConfig
    {
        protected LoadOptions()
        {
        }
    }

    /// <summary>The base of the save option types.</summary>
    public class SaveOptions : IOConfig
    {
        protected SaveOptions()
        {
        }

        public bool ExportTextures { get; set; }
    }
}
