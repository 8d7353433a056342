using System;
using System.IO;
using System.Text;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// Where a name leads: a folder, held open, and a name in it that is no symbolic link
    /// (it may not exist yet). Shown is the name as the caller gave it, or for a companion
    /// the path the system resolves to it. A name that cannot be resolved is refused as one
    /// that cannot be read or written, as the caller is about to do.
    ///
    /// The links of the process file system are the system's to follow: a link in a folder of
    /// the process's own descriptors ("/dev/stdout" leads to "/proc/self/fd/1") names that
    /// descriptor (OwnDescriptor), and any other link there whose text is no path ("pipe:[N]")
    /// is left for the system to follow when the name is opened (FollowedBySystem, its Status
    /// that of what it leads to).
    /// </summary>
    internal sealed unsafe class Place : IDisposable
    {
        private Descriptor folder;
        public byte[] Name;           // NUL-ended
        public string Shown;
        private string folderShown;   // the folder as a path a message shows ("" for the current one)
        private readonly bool reading;  // whether the name is resolved to be read, not written
        public bool Exists;
        public SystemFiles.Status Status;

        /// <summary>The process's own descriptor the name leads to, or -1.</summary>
        public int OwnDescriptor = -1;

        /// <summary>The name is a link of the process file system that only the system can follow.</summary>
        public bool FollowedBySystem;

        private Place(Descriptor folder, byte[] name, string shown, string folderShown, bool reading)
        {
            this.reading = reading;
            this.folder = folder;
            Name = name;
            Shown = shown;
            this.folderShown = folderShown;
        }

        /// <summary>The end of the chain of symbolic links the caller's name starts, to be read or written.</summary>
        public static Place Find(string fileName, bool reading)
        {
            byte[] path = SystemFiles.Encode(fileName, "file_name");
            return Followed(Split(null, path, path.Length - 1, fileName, "", reading));
        }

        /// <summary>
        /// What the place a name leads to answers, or `unresolved` when the name cannot be
        /// resolved (the call that opens it then says why).
        /// </summary>
        public static T Asked<T>(string fileName, bool reading, Func<Place, T> answer, T unresolved)
        {
            try
            {
                using (Place place = Find(fileName, reading)) return answer(place);
            }
            catch (Exception e) when (e is IOException || e is UnauthorizedAccessException || e is ArgumentException)
            {
                return unresolved;
            }
        }

        /// <summary>The process's own descriptor a name leads to ("/dev/stdin" to 0), or -1 when it leads elsewhere.</summary>
        public static int DescriptorNamed(string fileName, bool reading) => Asked(fileName, reading, place => place.OwnDescriptor, -1);

        /// <summary>The name in this place's folder, its own links followed.</summary>
        public Place Beside(string name)
        {
            byte[] path = SystemFiles.Encode(name, "name");
            return Followed(Split(this, path, path.Length - 1, ShownBeside(name), folderShown, reading));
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
        private static Place Split(Place from, byte[] path, int length, string shown, string fromShown, bool reading)
        {
            string refused = SystemFiles.Shown(shown) + (reading ? " cannot be read: " : " cannot be written: ");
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
                    throw new DirectoryNotFoundException(refused + "the folder "
                                                         + SystemFiles.Shown(folderShownNext) + " does not exist");
                if (error == SystemFiles.ENOTDIR)
                    throw new DirectoryNotFoundException(refused + "a part of "
                                                         + SystemFiles.Shown(folderShownNext) + " is not a folder");
                throw FileReplacement.Refusal(error, shown, reading);
            }
            var folder = new Descriptor(fd);
            var place = new Place(folder, name, shown, folderShownNext, reading);
            try
            {
                SystemFiles.Status status = SystemFiles.StatOf(folder);
                if (!status.IsFolder)
                    throw new DirectoryNotFoundException(refused + SystemFiles.Shown(folderShownNext) + " is not a folder");
                // a name that ends as a folder's does ("x/", "x/.", "x/..") names no file to write
                if (last.Length == 0 || last == "." || last == "..")
                {
                    bool isFolder = SystemFiles.StatAt(folder.Number, last.Length == 0 ? new byte[] { (byte)'.', 0 } : name, 0,
                                                       out SystemFiles.Status named) == 0 && named.IsFolder;
                    throw new IOException(refused + (isFolder ? "it is a folder" : "the name ends as a folder's does"));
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
                bool process = InProcessFiles(folder);
                if (process && DescriptorNumber(Name, out int number) && OwnDescriptorsFolder(folder))
                {
                    OwnDescriptor = number;
                    return;
                }
                int error = SystemFiles.StatAt(folder.Number, Name, SystemFiles.NoFollow, out Status);
                if (error == SystemFiles.ENOENT)
                {
                    Exists = false;
                    return;
                }
                if (error != 0) throw FileReplacement.Refusal(error, Shown, reading);
                Exists = true;
                if (!Status.IsLink) return;
                if (links == SystemFiles.MaxLinks) throw FileReplacement.Refusal(SystemFiles.ELOOP, Shown, reading);
                byte[] target = ReadLink();
                if (process && !PathLeadsThere(target))
                {
                    // "pipe:[N]", "socket:[N]", a file since removed: no path leads there but the link itself
                    FollowedBySystem = true;
                    error = SystemFiles.StatAt(folder.Number, Name, 0, out Status);
                    if (error != 0) throw FileReplacement.Refusal(error, Shown, reading);
                    return;
                }
                Place next = Split(this, target, target.Length - 1, Shown, folderShown, reading);
                folder.Dispose();
                folder = next.folder;
                Name = next.Name;
                folderShown = next.folderShown;
            }
        }

        /// <summary>Whether the text of a link of the process file system is a path to where the link leads.</summary>
        private bool PathLeadsThere(byte[] target)
        {
            if (target[0] != (byte)'/') return false;
            if (SystemFiles.StatAt(folder.Number, Name, 0, out SystemFiles.Status linked) != 0) return true;  // dangling: the path says where
            return SystemFiles.StatAt(SystemFiles.CurrentFolder, target, 0, out SystemFiles.Status named) == 0 && named.Same(linked);
        }

        /// <summary>Looks at the name again, following it if it has become a symbolic link.</summary>
        public void Refresh() => Follow();

        private const long ProcessFilesMagic = 0x9fa0;

        /// <summary>Whether the folder is in the process file system ("/proc").</summary>
        private static bool InProcessFiles(Descriptor folder)
        {
            byte* status = stackalloc byte[256];
            return SystemFiles.Libc.fstatfs(folder.Number, status) == 0 && *(long*)status == ProcessFilesMagic;
        }

        private static readonly byte[] SelfDescriptors = Encoding.ASCII.GetBytes("/proc/self/fd\0"),
                                       ThreadDescriptors = Encoding.ASCII.GetBytes("/proc/thread-self/fd\0");

        /// <summary>Whether the folder is the one that lists this process's descriptors.</summary>
        private static bool OwnDescriptorsFolder(Descriptor folder)
        {
            SystemFiles.Status status = SystemFiles.StatOf(folder);
            foreach (byte[] name in new[] { SelfDescriptors, ThreadDescriptors })
            {
                if (SystemFiles.StatAt(SystemFiles.CurrentFolder, name, 0, out SystemFiles.Status own) == 0 && own.Same(status))
                    return true;
            }
            return false;
        }

        /// <summary>A descriptor's number as its folder lists it: decimal digits, no sign or leading zero.</summary>
        private static bool DescriptorNumber(byte[] name, out int number)
        {
            number = 0;
            int length = name.Length - 1;
            if (length < 1 || length > 9 || (name[0] == (byte)'0' && length > 1)) return false;
            for (int i = 0; i < length; i++)
            {
                if (name[i] < (byte)'0' || name[i] > (byte)'9') return false;
                number = number * 10 + (name[i] - '0');
            }
            return true;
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
                if (read < 0) throw FileReplacement.Refusal(SystemFiles.LastError, Shown, reading);
                if (read < size)
                {
                    byte[] target = new byte[read + 1];
                    Array.Copy(buffer, target, read);
                    return target;
                }
                if (size >= 1 << 16) throw FileReplacement.Refusal(SystemFiles.ENAMETOOLONG, Shown, reading);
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

        /// <summary>Renames one name of the folder over another: 0, or the system's error.</summary>
        public int RenameAt(byte[] from, byte[] to)
        {
            fixed (byte* f = from)
            fixed (byte* t = to)
                return SystemFiles.Libc.renameat(folder.Number, f, folder.Number, t) == 0 ? 0 : SystemFiles.LastError;
        }

        /// <summary>Gives a file of the folder a second name there: 0, or the system's error.</summary>
        public int LinkAt(byte[] from, byte[] to)
        {
            if (FileReplacement.HardLinksRefused) return SystemFiles.EPERM;
            fixed (byte* f = from)
            fixed (byte* t = to)
                return SystemFiles.Libc.linkat(folder.Number, f, folder.Number, t, 0) == 0 ? 0 : SystemFiles.LastError;
        }

        /// <summary>Whether a name of the folder is there (a symbolic link is not followed).</summary>
        public bool Has(byte[] name) => SystemFiles.StatAt(folder.Number, name, SystemFiles.NoFollow, out _) == 0;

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
        /// Whether this place and another lead to one file, where a save of either lands on the
        /// other: the same name in the same folder, or, when both exist, the same file (one
        /// inode of one device: a hard link, or a name another case of which the file system
        /// does not tell apart). Names that differ only in case are otherwise two files.
        /// </summary>
        public bool SameFile(Place other)
        {
            if (Name.AsSpan().SequenceEqual(other.Name) && SystemFiles.StatOf(folder).Same(SystemFiles.StatOf(other.folder))) return true;
            return Exists && other.Exists && Status.Same(other.Status);
        }

        public void Dispose() => folder?.Dispose();
    }
}
