using System;
using System.IO;
using System.Text;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// Where a name leads: a folder, held open, and a name in it that is no symbolic link
    /// (it may not exist yet). Shown is the name as the caller gave it, or for a companion
    /// the path the system resolves to it.
    /// </summary>
    internal sealed unsafe class Place : IDisposable
    {
        private Descriptor folder;
        public byte[] Name;           // NUL-ended
        public string Shown;
        private string folderShown;   // the folder as a path a message shows ("" for the current one)
        public bool Exists;
        public SystemFiles.Status Status;

        private Place(Descriptor folder, byte[] name, string shown, string folderShown)
        {
            this.folder = folder;
            Name = name;
            Shown = shown;
            this.folderShown = folderShown;
        }

        /// <summary>The end of the chain of symbolic links the caller's name starts.</summary>
        public static Place Find(string fileName)
        {
            byte[] path = SystemFiles.Encode(fileName, "file_name");
            return Followed(Split(null, path, path.Length - 1, fileName, ""));
        }

        /// <summary>The name in this place's folder, its own links followed.</summary>
        public Place Beside(string name)
        {
            byte[] path = SystemFiles.Encode(name, "name");
            return Followed(Split(this, path, path.Length - 1, ShownBeside(name), folderShown));
        }

        // the place with its own links followed; a failure releases its folder handles
        private static Place Followed(Place place)
        {
            try
            {
                place.Follow();
                return place;
            }
            catch
            {
                place.Dispose();
                throw;
            }
        }

        /// <summary>
        /// The folder and last name of a path (its first `length` bytes), the folder opened
        /// from `from`'s folder (the current one when null) as the system resolves it.
        /// </summary>
        private static Place Split(Place from, byte[] path, int length, string shown, string fromShown)
        {
            int slash = Array.LastIndexOf(path, (byte)'/', Math.Max(0, length - 1), length);
            byte[] name = new byte[length - slash];
            Array.Copy(path, slash + 1, name, 0, length - slash - 1);
            string last = Encoding.UTF8.GetString(name, 0, name.Length - 1);
            string folderText = slash < 0 ? "" : slash == 0 ? "/" : SystemFiles.ShownBytes(path, 0, slash);
            string folderShownNext = slash >= 0 && path[0] == '/' ? folderText
                : fromShown.Length == 0 ? folderText
                : folderText.Length == 0 ? fromShown : fromShown.TrimEnd('/') + "/" + folderText;
            byte[] folderName = new byte[(slash < 0 ? 1 : Math.Max(slash, 1)) + 1];
            if (slash < 0) folderName[0] = (byte)'.';
            else if (slash == 0) folderName[0] = (byte)'/';
            else Array.Copy(path, 0, folderName, 0, slash);
            int at = from?.folder.Number ?? SystemFiles.CurrentFolder;
            int fd;
            fixed (byte* p = folderName)
            {
                do fd = SystemFiles.Libc.openat(at, p, SystemFiles.PathOnly | SystemFiles.CloseOnExec, 0);
                while (fd < 0 && SystemFiles.LastError == SystemFiles.EINTR);
            }
            if (fd < 0)
            {
                int error = SystemFiles.LastError;
                if (error == SystemFiles.ENOENT)
                    throw new DirectoryNotFoundException(SystemFiles.Shown(shown) + " cannot be written: the folder "
                                                         + SystemFiles.Shown(folderShownNext) + " does not exist");
                if (error == SystemFiles.ENOTDIR)
                    throw new DirectoryNotFoundException(SystemFiles.Shown(shown) + " cannot be written: a part of "
                                                         + SystemFiles.Shown(folderShownNext) + " is not a folder");
                throw FileReplacement.Refusal(error, shown);
            }
            var folder = new Descriptor(fd);
            var place = new Place(folder, name, shown, folderShownNext);
            try
            {
                SystemFiles.Status status = SystemFiles.StatOf(folder);
                if (!status.IsFolder)
                    throw new DirectoryNotFoundException(SystemFiles.Shown(shown) + " cannot be written: "
                                                         + SystemFiles.Shown(folderShownNext) + " is not a folder");
                // a name that ends as a folder's does ("x/", "x/.", "x/..") names no file to write
                if (last.Length == 0 || last == "." || last == "..")
                {
                    bool isFolder = SystemFiles.StatAt(folder.Number, last.Length == 0 ? new byte[] { (byte)'.', 0 } : name, 0,
                                                       out SystemFiles.Status named) == 0 && named.IsFolder;
                    throw new IOException(SystemFiles.Shown(shown) + " cannot be written: "
                                          + (isFolder ? "it is a folder" : "the name ends as a folder's does"));
                }
                return place;
            }
            catch
            {
                place.Dispose();
                throw;
            }
        }

        /// <summary>Follows the name while it is a symbolic link, as far as the system would.</summary>
        private void Follow()
        {
            for (int links = 0; ; links++)
            {
                int error = SystemFiles.StatAt(folder.Number, Name, SystemFiles.NoFollow, out Status);
                if (error == SystemFiles.ENOENT)
                {
                    Exists = false;
                    return;
                }
                if (error != 0) throw FileReplacement.Refusal(error, Shown);
                Exists = true;
                if (!Status.IsLink) return;
                if (links == SystemFiles.MaxLinks) throw FileReplacement.Refusal(SystemFiles.ELOOP, Shown);
                byte[] target = ReadLink();
                Place next = Split(this, target, target.Length - 1, Shown, folderShown);
                folder.Dispose();
                folder = next.folder;
                Name = next.Name;
                folderShown = next.folderShown;
            }
        }

        private byte[] ReadLink()
        {
            for (int size = 256; ; size *= 2)
            {
                byte[] buffer = new byte[size];
                nint read;
                fixed (byte* name = Name)
                fixed (byte* into = buffer)
                    read = SystemFiles.Libc.readlinkat(folder.Number, name, into, size);
                if (read < 0) throw FileReplacement.Refusal(SystemFiles.LastError, Shown);
                if (read < size)
                {
                    byte[] target = new byte[read + 1];
                    Array.Copy(buffer, target, read);
                    return target;
                }
                if (size >= 1 << 16) throw FileReplacement.Refusal(SystemFiles.ENAMETOOLONG, Shown);
            }
        }

        public int OpenAt(byte[] name, int flags, int mode)
        {
            int fd;
            fixed (byte* p = name)
            {
                do fd = SystemFiles.Libc.openat(folder.Number, p, flags, mode);
                while (fd < 0 && SystemFiles.LastError == SystemFiles.EINTR);
            }
            return fd;
        }

        public int RenameAt(byte[] from, byte[] to)
        {
            fixed (byte* f = from)
            fixed (byte* t = to)
                return SystemFiles.Libc.renameat(folder.Number, f, folder.Number, t);
        }

        public void UnlinkAt(byte[] name)
        {
            fixed (byte* p = name) SystemFiles.Libc.unlinkat(folder.Number, p, 0);
        }

        /// <summary>The folder, held open as a handle that the calls taking a folder start from.</summary>
        public Descriptor Folder => folder;

        /// <summary>Where the name leads, as a message shows it: the folder reached, then the last name.</summary>
        public string Resolved => ShownBeside(Encoding.UTF8.GetString(Name, 0, Name.Length - 1));

        /// <summary>A name in the folder, as a message shows it.</summary>
        public string ShownBeside(string name) => folderShown.Length == 0 ? name : folderShown.TrimEnd('/') + "/" + name;

        /// <summary>
        /// Whether this place and another are one entry of one folder, where a rename of
        /// either lands on the other. Names that differ only in case are taken as one, since
        /// many file systems do not tell them apart.
        /// </summary>
        public bool SameEntry(Place other) =>
            SameName(Name, other.Name) && SystemFiles.StatOf(folder).Same(SystemFiles.StatOf(other.folder));

        private static readonly Encoding Strict = new UTF8Encoding(false, true);

        private static bool SameName(byte[] one, byte[] other)
        {
            if (one.AsSpan().SequenceEqual(other)) return true;
            try
            {
                return string.Equals(Strict.GetString(one, 0, one.Length - 1), Strict.GetString(other, 0, other.Length - 1),
                                     StringComparison.OrdinalIgnoreCase);
            }
            catch (DecoderFallbackException)
            {
                // bytes that are not UTF-8 have no case to compare
                return false;
            }
        }

        public void Dispose() => folder?.Dispose();
    }
}
