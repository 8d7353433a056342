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
        internal static Exception Refusal(int error, string fileName)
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
    }
}
