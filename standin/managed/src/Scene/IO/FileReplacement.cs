using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// How every writer of a named file writes it, so that no failed write destroys what it
    /// would replace. A regular file (or none) is written into a temporary file beside it,
    /// which is written whole, closed and then renamed over it: the old content stays whole
    /// until the new one is. The new file is a new inode, so other hard links of the old one
    /// keep the old content. A symbolic link is followed, and what it leads to is replaced, so
    /// the link stays a link. A file that is replaced keeps its permission bits, and its owner
    /// and group where the process may give them (as root); a new one gets what a plain create
    /// gives. Names are resolved by the system (Place, SystemFiles), and every error names the
    /// file as the caller named it.
    ///
    /// Anything else is written in place and never unlinked or renamed over: a name of one of
    /// the process's own descriptors ("/dev/stdout", "/dev/fd/N") through that descriptor, at
    /// its position and without truncating it; a FIFO, pipe or device through the descriptor
    /// the system gives when the name is opened, each wait for its reader bounded (PeerWait).
    /// A FIFO that no process has open for reading is refused at once. A folder or a socket is
    /// refused. When a regular file stands at the name by the time it is opened, it is replaced
    /// as above.
    ///
    /// Several files can be written as one save, all or nothing: every temporary file is
    /// written and closed before any is renamed; then they are renamed in the order given,
    /// each old file kept aside (a second hard link, or a rename aside where the file system
    /// has none) until every rename has succeeded, and put back if a later step fails. The
    /// signal handlers run just before the first rename (PendingSignals): a save that one of
    /// them ends changes no target and leaves no temporary file.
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

        /// <summary>Test seam: the new file's rename onto a target of this last name fails (EBUSY).</summary>
        internal static string RefusedRenameOnto;

        /// <summary>Test seam: no second hard link can be made, so an old file is kept aside by a rename.</summary>
        internal static bool HardLinksRefused;

        /// <summary>Test seam: an old file kept aside cannot be renamed back to its name (EBUSY).</summary>
        internal static bool PutBackRefused;

        /// <summary>Test seam: run once just before a target that is not a regular file is opened.</summary>
        internal static Action BeforeDirectOpen;

        public static void Write(string fileName, Action<Stream> write)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            if (write == null) throw new ArgumentNullException(nameof(write));
            Write(new[] { new NamedFile(fileName, write) });
        }

        /// <summary>
        /// Whether a save to the name writes a regular file (replacing one, or making it), rather
        /// than into a stream: not for one of the process's own descriptors, a FIFO or a device.
        /// A name that cannot be resolved answers true: the save itself says why it cannot be made.
        /// </summary>
        public static bool WritesRegularFile(string fileName) =>
            Place.Asked(fileName, reading: false, place => place.OwnDescriptor < 0 && (!place.Exists || place.Status.IsRegular), true);

        /// <summary>
        /// Writes the files as one save: each temporary file whole and closed (anything
        /// else only opened), then each renamed over its target in the order given, the old one
        /// kept aside, then the targets written in place. When a step fails, the renamed targets
        /// get their old files back, every temporary and kept file is removed, and the step's
        /// error is raised.
        /// </summary>
        public static void Write(IReadOnlyList<NamedFile> files)
        {
            if (files == null) throw new ArgumentNullException(nameof(files));
            var prepared = new List<Prepared>(files.Count);
            try
            {
                foreach (NamedFile file in files) prepared.Add(Prepare(file ?? throw new ArgumentNullException(nameof(files))));
                // the last check for signals: a save a signal ends here leaves every target as it was
                PendingSignals.CheckLast();
                bool keep = prepared.Count > 1;
                var renamed = new List<Prepared>();
                try
                {
                    foreach (Prepared file in prepared)
                    {
                        if (!file.Replaces) continue;
                        renamed.Add(file);
                        file.Rename(keep);
                    }
                    foreach (Prepared file in prepared)
                    {
                        if (!file.Replaces) file.WriteInPlace();
                    }
                }
                catch (Exception failure)
                {
                    var lost = new List<string>();
                    for (int i = renamed.Count - 1; i >= 0; i--)
                    {
                        string note = renamed[i].PutBack();
                        if (note != null) lost.Insert(0, note);
                    }
                    if (lost.Count > 0) throw new IOException(failure.Message + "; " + string.Join("; ", lost), failure);
                    throw;
                }
            }
            finally
            {
                foreach (Prepared file in prepared) file.Dispose();
            }
        }

        private static Prepared Prepare(NamedFile file)
        {
            Place place = Place.Find(file.FileName, reading: false);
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
                if (place.OwnDescriptor >= 0)
                    return new Prepared(place, file.Content, SystemFiles.OpenOwn(place.OwnDescriptor, place.Shown, writing: true));
                if (place.Exists && !place.Status.IsRegular)
                {
                    Prepared direct = Direct(place, file);
                    if (direct != null) return direct;
                }
                if (place.FollowedBySystem)
                    throw new IOException(SystemFiles.Shown(place.Shown) + " cannot be written: it leads to a file that has no name to "
                                          + "write its replacement beside");
                return Temporary(place, file);
            }
            catch
            {
                place.Dispose();
                throw;
            }
        }

        /// <summary>
        /// A FIFO or device, opened without waiting, to be written when the save commits; null
        /// when a regular file stands there by the time it is opened, which is replaced instead.
        /// </summary>
        private static Prepared Direct(Place place, NamedFile file)
        {
            string shown = SystemFiles.Shown(place.Shown);
            if (place.Status.IsFolder) throw new IOException(shown + " cannot be written: it is a folder");
            if (place.Status.IsSocket) throw new IOException(shown + " cannot be written: it is a socket, which no file is written into");
            Action before = BeforeDirectOpen;
            BeforeDirectOpen = null;
            before?.Invoke();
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
                SystemFiles.Status opened = SystemFiles.StatOf(target);
                if (opened.IsRegular)
                {
                    // written in place, its old bytes would stay past the new ones
                    target.Dispose();
                    place.Refresh();
                    return null;
                }
                if (opened.IsFolder) throw new IOException(shown + " cannot be written: it is a folder");
                return new Prepared(place, file.Content, new DescriptorStream(target, place.Shown, DescriptorStream.Kinds.Waited,
                                                                              writing: true, null));
            }
            catch
            {
                target.Dispose();
                throw;
            }
        }

        /// <summary>The new content written whole into a temporary file beside the target, and closed.</summary>
        private static Prepared Temporary(Place place, NamedFile file)
        {
            if (place.Exists)
            {
                // replacing is refused where writing in place would be: a write-protected file stays
                int check = place.OpenAt(place.Name, SystemFiles.WriteOnly | SystemFiles.NonBlocking | SystemFiles.CloseOnExec
                                                     | SystemFiles.NoControllingTerminal, 0);
                if (check < 0) throw Refusal(SystemFiles.LastError, place.Shown);
                SystemFiles.Libc.close(check);
            }
            byte[] partial = AsideName(place.Name, ".tmp");
            int fd = place.OpenAt(partial, SystemFiles.WriteOnly | SystemFiles.Create | SystemFiles.Exclusive | SystemFiles.CloseOnExec, 0x1B6);
            if (fd < 0)
            {
                int error = SystemFiles.LastError;
                if (error == SystemFiles.EACCES || error == SystemFiles.EPERM)
                    throw new UnauthorizedAccessException(SystemFiles.Shown(place.Shown) + " cannot be written: its folder takes no new "
                                                          + "file, which a save writes first and then renames over the old one");
                throw Refusal(error, place.Shown);
            }
            var prepared = new Prepared(place, partial);
            try
            {
                // the stream closes the temporary file: only its name is needed from here on
                using (var stream = new DescriptorStream(new Descriptor(fd), place.Shown, DescriptorStream.Kinds.Regular, writing: true, null))
                {
                    if (place.Exists) Keep(fd, place.Status);
                    stream.SendAhead();
                    file.Content(stream);
                    stream.Finish();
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
        private static void Keep(int file, SystemFiles.Status old)
        {
            if (SystemFiles.Libc.fchown(file, old.Owner, old.Group) != 0)
                SystemFiles.Libc.fchown(file, uint.MaxValue, old.Group);
            SystemFiles.Libc.fchmod(file, old.Permissions & 0x1FF);
        }

        /// <summary>
        /// A hidden name beside the target's that keeps the start of it, short enough that a
        /// name the file system takes still leaves room for the rest: a temporary file (".tmp")
        /// or an old file kept aside (".old").
        /// </summary>
        private static byte[] AsideName(byte[] target, string ending)
        {
            int stem = Math.Min(64, target.Length - 1);
            while (stem > 0 && stem < target.Length - 1 && (target[stem] & 0xC0) == 0x80) stem--;  // whole characters only
            byte[] rest = Encoding.ASCII.GetBytes("." + RandomDigits() + ending + "\0");
            var name = new byte[1 + stem + rest.Length];
            name[0] = (byte)'.';
            Array.Copy(target, 0, name, 1, stem);
            Array.Copy(rest, 0, name, 1 + stem, rest.Length);
            return name;
        }

        // a random id as 32 hex digits, spelled here: the framework's own formatting of an id
        // is left to the JIT at its first call, which a process's first save would wait for
        private static string RandomDigits()
        {
            Span<byte> id = stackalloc byte[16];
            Guid.NewGuid().TryWriteBytes(id);
            var digits = new char[32];
            for (int i = 0; i < 16; i++)
            {
                digits[2 * i] = "0123456789abcdef"[id[i] >> 4];
                digits[2 * i + 1] = "0123456789abcdef"[id[i] & 15];
            }
            return new string(digits);
        }

        /// <summary>A refusal of the system's, told with the name the caller gave, which was to be written (or read).</summary>
        internal static Exception Refusal(int error, string fileName, bool reading = false)
        {
            string shown = SystemFiles.Shown(fileName);
            string refused = shown + (reading ? " cannot be read: " : " cannot be written: ");
            switch (error)
            {
                case SystemFiles.EACCES:
                case SystemFiles.EPERM:
                    return new UnauthorizedAccessException("Access to the path " + shown + " is denied.");
                case SystemFiles.EISDIR:
                    return new IOException(refused + "it is a folder");
                case SystemFiles.ENAMETOOLONG:
                    return new PathTooLongException(refused + SystemFiles.Reason(error));
                default:
                    return new IOException(refused + SystemFiles.Reason(error));
            }
        }

        /// <summary>
        /// A file of a save made ready: a temporary file to rename over its target, or a stream
        /// to write the target in place through.
        /// </summary>
        private sealed class Prepared : IDisposable
        {
            private readonly Place place;
            private readonly Action<Stream> content;
            private readonly Stream inPlace;
            private readonly byte[] partial;
            private byte[] kept;           // the old file's name aside, while it is kept
            private bool keptByRename;     // else by a second hard link
            private bool keptForGood;      // the old file could not be put back: it stays aside
            private bool committed;

            public Prepared(Place place, byte[] partial)
            {
                this.place = place;
                this.partial = partial;
            }

            public Prepared(Place place, Action<Stream> content, Stream inPlace)
            {
                this.place = place;
                this.content = content;
                this.inPlace = inPlace;
            }

            /// <summary>Whether the save renames a new file over the target.</summary>
            public bool Replaces => partial != null;

            /// <summary>Renames the new file over the target, the old one kept aside first when asked.</summary>
            public void Rename(bool keep)
            {
                if (keep && place.Has(place.Name))
                {
                    byte[] aside = AsideName(place.Name, ".old");
                    if (place.LinkAt(place.Name, aside) == 0) kept = aside;
                    else
                    {
                        int error = place.RenameAt(place.Name, aside);
                        if (error != 0) throw Refusal(error, place.Shown);
                        kept = aside;
                        keptByRename = true;
                    }
                }
                int refused = RefusedRenameOnto != null && Encoding.UTF8.GetString(place.Name, 0, place.Name.Length - 1) == RefusedRenameOnto
                    ? SystemFiles.EBUSY : place.RenameAt(partial, place.Name);
                if (refused != 0) throw Refusal(refused, place.Shown);
                committed = true;
            }

            /// <summary>
            /// Undoes the rename: the old file back at its name, or the new one removed where
            /// there was none. A note of where the old file is when it cannot be put back.
            /// </summary>
            public string PutBack()
            {
                if (kept != null && (committed || keptByRename))
                {
                    if (!PutBackRefused && place.RenameAt(kept, place.Name) == 0)
                    {
                        kept = null;
                        return null;
                    }
                    keptForGood = true;
                    return "the old " + SystemFiles.Shown(place.Shown) + " is kept as "
                           + SystemFiles.Shown(place.ShownBeside(Encoding.UTF8.GetString(kept, 0, kept.Length - 1)));
                }
                if (committed && kept == null) place.UnlinkAt(place.Name);
                return null;
            }

            public void WriteInPlace()
            {
                content(inPlace);
                committed = true;
            }

            public void Dispose()
            {
                inPlace?.Dispose();
                // a temporary file that was not renamed is removed, and so is an old file kept
                // aside; if either cannot be, the save's own error is the one to report
                if (partial != null && !committed) place.UnlinkAt(partial);
                if (kept != null && !keptForGood) place.UnlinkAt(kept);
                place.Dispose();
            }
        }
    }
}
