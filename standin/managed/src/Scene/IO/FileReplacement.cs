using System;
using System.Collections.Generic;
using System.IO;
using System.Text;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// How every writer of a named file writes it, so that no failed write destroys what it
    /// would replace. A regular file (or none) is written into a temporary file beside it,
    /// which is flushed to the device and then renamed over it: the old content stays whole
    /// until the new one is. A symbolic link is followed, and what it leads to is replaced,
    /// so the link stays a link. A FIFO or a device is written directly: it is never unlinked
    /// or renamed over; a FIFO that no process has open for reading is refused at once rather
    /// than waited on. A folder is refused as one. A file that is replaced keeps its
    /// permission bits, and its owner and group where the process may give them (as root); a
    /// new one gets what a plain create gives. Names are resolved by the system (SystemFiles),
    /// and every error names the file as the caller named it.
    ///
    /// Several files can be written as one save: every temporary file is written and flushed
    /// before any is renamed, then they are renamed in the order given, so a failure while
    /// writing any of them changes none of the targets.
    /// </summary>
    internal static class FileReplacement
    {
        /// <summary>One file of a save: where it goes and how its content is written.</summary>
        internal sealed class NamedFile
        {
            /// <summary>The file the caller named.</summary>
            public NamedFile(string fileName, Action<Stream> write)
            {
                FileName = fileName ?? throw new ArgumentNullException(nameof(fileName));
                Content = write ?? throw new ArgumentNullException(nameof(write));
            }

            /// <summary>
            /// The file of that name in the folder where the caller's file is written: beside
            /// the target its symbolic links lead to, where a reader of that file looks for it.
            /// </summary>
            public static NamedFile Beside(string fileName, string name, Action<Stream> write) =>
                new NamedFile(fileName, write) { Companion = name ?? throw new ArgumentNullException(nameof(name)) };

            public string FileName { get; }
            public string Companion { get; private set; }
            public Action<Stream> Content { get; }
        }

        public static void Write(string fileName, Action<Stream> write)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            if (write == null) throw new ArgumentNullException(nameof(write));
            Write(new[] { new NamedFile(fileName, write) });
        }

        /// <summary>
        /// Writes the files as one save: each temporary file whole and on the device (a FIFO or
        /// device only opened), then each renamed over its target (or the FIFO or device
        /// written) in the order given. A failure before the renames removes every temporary
        /// file and changes no target.
        /// </summary>
        public static void Write(IReadOnlyList<NamedFile> files)
        {
            if (files == null) throw new ArgumentNullException(nameof(files));
            var prepared = new List<Prepared>(files.Count);
            try
            {
                foreach (NamedFile file in files) prepared.Add(Prepare(file ?? throw new ArgumentNullException(nameof(files))));
                foreach (Prepared file in prepared) file.Commit();
            }
            finally
            {
                foreach (Prepared file in prepared) file.Dispose();
            }
        }

        private static Prepared Prepare(NamedFile file)
        {
            Place place = Place.Find(file.FileName);
            if (file.Companion != null)
            {
                try
                {
                    Place beside = place.Beside(file.Companion);
                    place.Dispose();
                    place = beside;
                }
                catch
                {
                    place.Dispose();
                    throw;
                }
            }
            try
            {
                return place.Exists && !place.Status.IsRegular ? Direct(place, file) : Temporary(place, file);
            }
            catch
            {
                place.Dispose();
                throw;
            }
        }

        /// <summary>A FIFO or device, opened without waiting, to be written when the save commits.</summary>
        private static unsafe Prepared Direct(Place place, NamedFile file)
        {
            string shown = SystemFiles.Shown(place.Shown);
            if (place.Status.IsFolder) throw new IOException(shown + " cannot be written: it is a folder");
            if (place.Status.Type == SystemFiles.SocketType) throw new IOException(shown + " cannot be written: it is a socket");
            int fd = place.OpenAt(place.Name, SystemFiles.WriteOnly | SystemFiles.NonBlocking | SystemFiles.CloseOnExec
                                              | SystemFiles.NoControllingTerminal, 0);
            if (fd < 0)
            {
                int error = SystemFiles.LastError;
                if (error == SystemFiles.ENXIO && place.Status.IsFifo)
                    throw new IOException(shown + " is a FIFO that no process has open for reading: a save does not wait for a reader");
                throw Refusal(error, place.Shown);
            }
            var target = new Descriptor(fd);
            try
            {
                SystemFiles.Block(target, place.Shown);
            }
            catch
            {
                target.Dispose();
                throw;
            }
            return new Prepared(place, file.Content, target, null);
        }

        /// <summary>The new content written whole into a temporary file beside the target and flushed to the device.</summary>
        private static unsafe Prepared Temporary(Place place, NamedFile file)
        {
            if (place.Exists)
            {
                // replacing is refused where writing in place would be: a write-protected file stays
                int check = place.OpenAt(place.Name, SystemFiles.WriteOnly | SystemFiles.NonBlocking | SystemFiles.CloseOnExec
                                                     | SystemFiles.NoControllingTerminal, 0);
                if (check < 0) throw Refusal(SystemFiles.LastError, place.Shown);
                SystemFiles.Libc.close(check);
            }
            byte[] partial = TemporaryName(place.Name);
            int fd = place.OpenAt(partial, SystemFiles.WriteOnly | SystemFiles.Create | SystemFiles.Exclusive | SystemFiles.CloseOnExec, 0x1B6);
            if (fd < 0)
            {
                int error = SystemFiles.LastError;
                if (error == SystemFiles.EACCES || error == SystemFiles.EPERM)
                    throw new UnauthorizedAccessException(SystemFiles.Shown(place.Shown) + " cannot be written: its folder takes no new "
                                                          + "file, which a save writes first and then renames over the old one");
                throw Refusal(error, place.Shown);
            }
            var prepared = new Prepared(place, file.Content, new Descriptor(fd), partial);
            try
            {
                if (place.Exists) Keep(prepared.Target, place.Status);
                // the stream closes the temporary file: only its name is needed from here on
                using (var stream = new DescriptorStream(prepared.Target, place.Shown, writing: true, seekable: false, null))
                {
                    file.Content(stream);
                    stream.FlushToDisk();
                }
                return prepared;
            }
            catch
            {
                prepared.Dispose();
                throw;
            }
        }

        /// <summary>
        /// Gives the new file the old one's owner and group, where the process may (the owner
        /// as root, the group also to a member of it), then its permission bits, which a change
        /// of owner may clear.
        /// </summary>
        private static void Keep(Descriptor file, SystemFiles.Status old)
        {
            if (SystemFiles.Libc.fchown(file.Number, old.Owner, old.Group) != 0)
                SystemFiles.Libc.fchown(file.Number, uint.MaxValue, old.Group);
            SystemFiles.Libc.fchmod(file.Number, old.Permissions & 0x1FF);
        }

        /// <summary>
        /// A hidden name beside the target's that keeps the start of it, short enough that a
        /// name the file system takes still leaves room for the rest.
        /// </summary>
        private static byte[] TemporaryName(byte[] target)
        {
            int stem = Math.Min(64, target.Length - 1);
            while (stem > 0 && stem < target.Length - 1 && (target[stem] & 0xC0) == 0x80) stem--;  // whole characters only
            byte[] rest = Encoding.ASCII.GetBytes("." + Guid.NewGuid().ToString("N") + ".tmp\0");
            var name = new byte[1 + stem + rest.Length];
            name[0] = (byte)'.';
            Array.Copy(target, 0, name, 1, stem);
            Array.Copy(rest, 0, name, 1 + stem, rest.Length);
            return name;
        }

        /// <summary>A refusal of the system's, told with the name the caller gave.</summary>
        private static Exception Refusal(int error, string fileName)
        {
            string shown = SystemFiles.Shown(fileName);
            switch (error)
            {
                case SystemFiles.EACCES:
                case SystemFiles.EPERM:
                    return new UnauthorizedAccessException("Access to the path " + shown + " is denied.");
                case SystemFiles.EISDIR:
                    return new IOException(shown + " cannot be written: it is a folder");
                case SystemFiles.ENAMETOOLONG:
                    return new PathTooLongException(shown + " cannot be written: " + SystemFiles.Reason(error));
                default:
                    return new IOException(shown + " cannot be written: " + SystemFiles.Reason(error));
            }
        }

        /// <summary>A file of a save made ready: a temporary file to rename, or a FIFO or device to write into.</summary>
        private sealed class Prepared : IDisposable
        {
            private readonly Place place;
            private readonly Action<Stream> content;
            public readonly Descriptor Target;
            private readonly byte[] partial;
            private bool committed;

            public Prepared(Place place, Action<Stream> content, Descriptor target, byte[] partial)
            {
                this.place = place;
                this.content = content;
                Target = target;
                this.partial = partial;
            }

            public unsafe void Commit()
            {
                if (partial == null)
                {
                    using (var stream = new DescriptorStream(Target, place.Shown, writing: true, seekable: false, null))
                        content(stream);
                }
                else if (place.RenameAt(partial, place.Name) != 0)
                {
                    throw Refusal(SystemFiles.LastError, place.Shown);
                }
                committed = true;
            }

            public unsafe void Dispose()
            {
                Target.Dispose();
                // a temporary file that was not renamed is removed; if it cannot be, the
                // save's own error is the one to report
                if (partial != null && !committed) place.UnlinkAt(partial);
                place.Dispose();
            }
        }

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
                    throw Refusal(error, shown);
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
                    if (error != 0) throw Refusal(error, Shown);
                    Exists = true;
                    if (!Status.IsLink) return;
                    if (links == SystemFiles.MaxLinks) throw Refusal(SystemFiles.ELOOP, Shown);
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
                    if (read < 0) throw Refusal(SystemFiles.LastError, Shown);
                    if (read < size)
                    {
                        byte[] target = new byte[read + 1];
                        Array.Copy(buffer, target, read);
                        return target;
                    }
                    if (size >= 1 << 16) throw Refusal(SystemFiles.ENAMETOOLONG, Shown);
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
}
