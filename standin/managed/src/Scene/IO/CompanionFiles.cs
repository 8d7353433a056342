using System;
using System.Collections.Generic;
using System.IO;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// The folder of the file a name leads to, held open: where that file's companions lie (an
    /// OBJ's material libraries), the folder a save writes them into (FileReplacement's
    /// NamedFile.Beside). The name and every symbolic link it ends in are resolved as the
    /// system resolves them, so a file opened through a link finds the companions that were
    /// saved through it.
    /// </summary>
    internal sealed class CompanionFolder : IDisposable
    {
        private readonly Place place;

        private CompanionFolder(Place place) => this.place = place;

        /// <summary>The folder of the file the name leads to, to read (or write) its companions; refused as a read (or save) of that name would be.</summary>
        public static CompanionFolder Of(string fileName, bool reading = true) => new CompanionFolder(Place.Find(fileName, reading));

        /// <summary>
        /// The folder of the file on disk a stream reads, where the stream names one (a Python
        /// file object opened by name, PyStreamProxy.DiskName) and the name still leads to the
        /// very file it reads; null for any other stream, and for a name that now leads
        /// elsewhere (the process moved to another folder since a relative name was opened, the
        /// file was renamed or replaced), so that no name reaches companions of another file.
        /// </summary>
        public static CompanionFolder OfStream(Stream stream)
        {
            if (!(stream is Zorvik.Tesmar.Interop.PyStreamProxy proxy)) return null;
            string name = proxy.DiskName(out int descriptor);
            if (name == null || !SystemFiles.TryStatOfNumber(descriptor, out SystemFiles.Status read) || !read.IsRegular) return null;
            Place place = Place.Find(name, reading: true);
            if (place.OwnDescriptor < 0 && !place.FollowedBySystem && place.Exists && place.Status.Same(read)) return new CompanionFolder(place);
            place.Dispose();
            return null;
        }

        /// <summary>
        /// A companion of the name (one name in the folder, or a path below it of names with
        /// no "." or ".." among them) opened for reading when it is a
        /// regular file, its own symbolic links followed wherever they point; null when it is
        /// anything else, which is never opened (see SystemFiles.TryOpenRegularAt). A name of
        /// one of the process's descriptors, or a link only the system follows, has no folder
        /// of companions: there are none.
        /// </summary>
        public Stream TryOpenRegular(string name)
        {
            if (name == null) throw new ArgumentNullException(nameof(name));
            if (place.OwnDescriptor >= 0 || place.FollowedBySystem) return null;
            int slash = name.LastIndexOf('/');
            if (slash < 0) return SystemFiles.TryOpenRegularAt(place.Folder, name, place.ShownBeside(name));
            // a companion in a folder below: each folder on the way is one of the folder's own,
            // never a link, so that the name stays below the file's folder; only the
            // companion's own links are followed, as they are beside the file
            var folders = new List<Descriptor>();
            try
            {
                Descriptor at = place.Folder;
                foreach (string part in name.Substring(0, slash).Split('/'))
                {
                    at = SystemFiles.TryOpenOwnFolderAt(at, part);
                    if (at == null) return null;
                    folders.Add(at);
                }
                return SystemFiles.TryOpenRegularAt(at, name.Substring(slash + 1), place.ShownBeside(name));
            }
            finally
            {
                foreach (Descriptor folder in folders) folder.Dispose();
            }
        }

        /// <summary>
        /// Where the file's own name leads, when a companion of the name would be written to that
        /// very file (a save of both would replace one by the other): the same name in the same
        /// folder, or one file under two names; null when it goes elsewhere. The companion's
        /// own links are followed, as a save follows them.
        /// </summary>
        public string Clash(string name)
        {
            using (Place beside = place.Beside(name))
                return beside.SameFile(place) ? place.Resolved : null;
        }

        public void Dispose() => place.Dispose();
    }
}
