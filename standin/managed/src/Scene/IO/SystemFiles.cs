using System;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// Named files as the system takes them. A name is handed to the system as the bytes of
    /// its UTF-8 form and resolved by the system alone: "sub/../x" where "sub" is a symbolic
    /// link leads to the folder above the link's target, as it does for every other program,
    /// never to "x" beside "sub" as a textual clean-up of the name would have it. A name that
    /// UTF-8 cannot hold is refused (any name put in its place would be another file's).
    ///
    /// Nothing here waits for another process without bound: a FIFO is opened without
    /// blocking, and one that no process has open for writing (when reading) or for reading
    /// (when writing) is refused at once. A FIFO that has its peer is read or written at the
    /// pace of that peer, each wait bounded (PeerWait), and no read or write of anything but a
    /// regular file can block. A name of one of the process's own descriptors ("/dev/stdin",
    /// "/dev/fd/N", "/proc/self/fd/N") is read through that descriptor from its current
    /// position (OpenOwn). A source without a length (anything but a
    /// regular file) is read up to SourceCap, and a character device other than the null
    /// device is refused as a source at once. Errors name the file as the caller named it.
    ///
    /// The calls are Linux's (the flags and the statx layout below are the same on every
    /// architecture Linux runs .NET on).
    /// </summary>
    internal static unsafe class SystemFiles
    {
        internal const int ReadOnly = 0x0, WriteOnly = 0x1, Create = 0x40, Exclusive = 0x80, NoControllingTerminal = 0x100,
                           Truncate = 0x200, NonBlocking = 0x800, CloseOnExec = 0x80000, PathOnly = 0x200000;
        internal const int CurrentFolder = -100, NoFollow = 0x100, EmptyPath = 0x1000;
        internal const int AccessModes = 0x3;
        private const int GetFlags = 3, SetFlags = 4, DuplicateCloseOnExec = 1030;

        internal const int EPERM = 1, ENOENT = 2, EINTR = 4, ENXIO = 6, EBADF = 9, EAGAIN = 11, EACCES = 13, EBUSY = 16,
                           ENOTDIR = 20, EISDIR = 21, EFBIG = 27, EROFS = 30, ENAMETOOLONG = 36, ELOOP = 40,
                           ENOTSOCK = 88;

        /// <summary>
        /// How much of a source without a length (a pipe, a FIFO, a device) is read: 256 MiB.
        /// A source that gives more is refused (the test probe lowers the cap).
        /// </summary>
        public const long DefaultSourceCap = 1L << 28;

        internal static long SourceCap = DefaultSourceCap;

        /// <summary>How many symbolic links one name may lead through, as the system allows.</summary>
        internal const int MaxLinks = 40;

        internal static class Libc
        {
            // Each call keeps the error number it ends with, as the runtime's own capture of it
            // would (LastError): the thread's error number is cleared before the call and taken
            // at its return, before anything else of the thread runs. The imports themselves
            // need no marshalling, so that their code is compiled ahead of time with the rest of
            // the assembly, rather than made as each is first called; the error number is the C
            // library's own (glibc and musl alike), not the framework's calls for it, whose
            // stubs would be made at their first call all the same.
            internal static int* Cleared()
            {
                int* error = Import.__errno_location();
                *error = 0;
                return error;
            }

            public static int open(byte* path, int flags, int mode)
            {
                int* error = Cleared();
                int result = Import.open(path, flags, mode);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int openat(int folder, byte* path, int flags, int mode)
            {
                int* error = Cleared();
                int result = Import.openat(folder, path, flags, mode);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int statx(int folder, byte* path, int flags, uint mask, byte* status)
            {
                int* error = Cleared();
                int result = Import.statx(folder, path, flags, mask, status);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static nint readlinkat(int folder, byte* path, byte* buffer, nint size)
            {
                int* error = Cleared();
                nint result = Import.readlinkat(folder, path, buffer, size);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int renameat(int fromFolder, byte* from, int toFolder, byte* to)
            {
                int* error = Cleared();
                int result = Import.renameat(fromFolder, from, toFolder, to);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int unlinkat(int folder, byte* path, int flags)
            {
                int* error = Cleared();
                int result = Import.unlinkat(folder, path, flags);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int fchown(int fd, uint owner, uint group)
            {
                int* error = Cleared();
                int result = Import.fchown(fd, owner, group);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int fchmod(int fd, uint mode)
            {
                int* error = Cleared();
                int result = Import.fchmod(fd, mode);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int sync_file_range(int fd, long offset, long count, uint flags)
            {
                int* error = Cleared();
                int result = Import.sync_file_range(fd, offset, count, flags);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int fcntl(int fd, int command, int argument)
            {
                int* error = Cleared();
                int result = Import.fcntl(fd, command, argument);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static nint read(int fd, byte* buffer, nint count)
            {
                int* error = Cleared();
                nint result = Import.read(fd, buffer, count);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static nint write(int fd, byte* buffer, nint count)
            {
                int* error = Cleared();
                nint result = Import.write(fd, buffer, count);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static long lseek(int fd, long offset, int whence)
            {
                int* error = Cleared();
                long result = Import.lseek(fd, offset, whence);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int close(int fd)
            {
                int* error = Cleared();
                int result = Import.close(fd);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int fstatfs(int fd, byte* status)
            {
                int* error = Cleared();
                int result = Import.fstatfs(fd, status);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static int linkat(int fromFolder, byte* from, int toFolder, byte* to, int flags)
            {
                int* error = Cleared();
                int result = Import.linkat(fromFolder, from, toFolder, to, flags);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static nint send(int fd, byte* buffer, nint count, int flags)
            {
                int* error = Cleared();
                nint result = Import.send(fd, buffer, count, flags);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            public static nint recv(int fd, byte* buffer, nint count, int flags)
            {
                int* error = Cleared();
                nint result = Import.recv(fd, buffer, count, flags);
                Marshal.SetLastPInvokeError(*error);
                return result;
            }

            private static class Import
            {
                [DllImport("libc")] public static extern int* __errno_location();
                [DllImport("libc")] public static extern int open(byte* path, int flags, int mode);
                [DllImport("libc")] public static extern int openat(int folder, byte* path, int flags, int mode);
                [DllImport("libc")] public static extern int statx(int folder, byte* path, int flags, uint mask, byte* status);
                [DllImport("libc")] public static extern nint readlinkat(int folder, byte* path, byte* buffer, nint size);
                [DllImport("libc")] public static extern int renameat(int fromFolder, byte* from, int toFolder, byte* to);
                [DllImport("libc")] public static extern int unlinkat(int folder, byte* path, int flags);
                [DllImport("libc")] public static extern int fchown(int fd, uint owner, uint group);
                [DllImport("libc")] public static extern int fchmod(int fd, uint mode);
                [DllImport("libc")] public static extern int sync_file_range(int fd, long offset, long count, uint flags);
                [DllImport("libc")] public static extern int fcntl(int fd, int command, int argument);
                [DllImport("libc")] public static extern nint read(int fd, byte* buffer, nint count);
                [DllImport("libc")] public static extern nint write(int fd, byte* buffer, nint count);
                [DllImport("libc")] public static extern long lseek(int fd, long offset, int whence);
                [DllImport("libc")] public static extern int close(int fd);
                [DllImport("libc")] public static extern int fstatfs(int fd, byte* status);
                [DllImport("libc")] public static extern int linkat(int fromFolder, byte* from, int toFolder, byte* to, int flags);
                [DllImport("libc")] public static extern nint send(int fd, byte* buffer, nint count, int flags);
                [DllImport("libc")] public static extern nint recv(int fd, byte* buffer, nint count, int flags);
            }
        }

        internal static int LastError => Marshal.GetLastPInvokeError();

        /// <summary>The system's words for an error number ("No such file or directory").</summary>
        internal static string Reason(int error) => Marshal.GetPInvokeErrorMessage(error);

        // --- names ---

        /// <summary>
        /// The name as the bytes the system takes, NUL-ended. An empty name, a NUL character
        /// and a lone surrogate (how Python holds a byte of a name that is not UTF-8) are refused.
        /// </summary>
        public static byte[] Encode(string fileName, string parameter)
        {
            if (fileName == null) throw new ArgumentNullException(parameter);
            if (fileName.Length == 0) throw new ArgumentException("the file name is empty", parameter);
            for (int i = 0; i < fileName.Length; i++)
            {
                char c = fileName[i];
                if (c == '\0')
                    throw new ArgumentException("the file name " + Shown(fileName) + " holds a NUL character, which no file name can",
                                                parameter);
                if (char.IsHighSurrogate(c) && i + 1 < fileName.Length && char.IsLowSurrogate(fileName[i + 1]))
                {
                    i++;
                    continue;
                }
                if (char.IsSurrogate(c))
                    throw new ArgumentException("the file name " + Shown(fileName) + " cannot be encoded as UTF-8: character " + i
                                                + " is the lone surrogate U+" + ((int)c).ToString("X4")
                                                + " (a byte that is not UTF-8, as Python passes it on), and no other name may stand for it",
                                                parameter);
            }
            byte[] name = new byte[Encoding.UTF8.GetByteCount(fileName) + 1];
            Encoding.UTF8.GetBytes(fileName, 0, fileName.Length, name, 0);
            return name;
        }

        /// <summary>A name quoted for a message, a lone surrogate or a control character shown as its escape.</summary>
        public static string Shown(string fileName)
        {
            var text = new StringBuilder("'");
            for (int i = 0; i < fileName.Length; i++)
            {
                char c = fileName[i];
                if (char.IsHighSurrogate(c) && i + 1 < fileName.Length && char.IsLowSurrogate(fileName[i + 1]))
                    text.Append(c).Append(fileName[++i]);
                else if (char.IsSurrogate(c) || c < ' ') text.Append("\\u").Append(((int)c).ToString("x4"));
                else text.Append(c);
            }
            return text.Append('\'').ToString();
        }

        /// <summary>Bytes the system handed back (a link's target), as a message shows them.</summary>
        internal static string ShownBytes(byte[] bytes, int start, int count) =>
            Encoding.UTF8.GetString(bytes, start, count);

        // --- status ---

        internal const int TypeMask = 0xF000, FolderType = 0x4000, RegularType = 0x8000, LinkType = 0xA000, FifoType = 0x1000,
                           SocketType = 0xC000, CharacterDeviceType = 0x2000;

        internal struct Status
        {
            public int Type;
            public uint Permissions;  // the mode's lower twelve bits
            public uint Owner, Group;
            public long Size;
            public ulong Inode;
            public uint DeviceMajor, DeviceMinor;
            public uint NodeMajor, NodeMinor;  // the device a device node stands for

            public bool IsFolder => Type == FolderType;
            public bool IsRegular => Type == RegularType;
            public bool IsLink => Type == LinkType;
            public bool IsFifo => Type == FifoType;
            public bool IsSocket => Type == SocketType;

            /// <summary>A character device other than the null device: a source that never ends or waits for a person.</summary>
            public bool IsRefusedSource => Type == CharacterDeviceType && !(NodeMajor == 1 && NodeMinor == 3);

            /// <summary>Whether the two are one file (or folder): one inode of one device.</summary>
            public bool Same(Status other) =>
                Inode == other.Inode && DeviceMajor == other.DeviceMajor && DeviceMinor == other.DeviceMinor;
        }

        /// <summary>statx of a name under a folder descriptor (or the descriptor itself for an empty name); 0 or the error.</summary>
        internal static int StatAt(int folder, byte[] name, int flags, out Status status)
        {
            const uint Wanted = 0x1 | 0x2 | 0x8 | 0x10 | 0x100 | 0x200;  // type, mode, uid, gid, inode, size (the device always)
            byte* buffer = stackalloc byte[256];
            status = default;
            fixed (byte* path = name)
            {
                if (Libc.statx(folder, path, flags, Wanted, buffer) != 0) return LastError;
            }
            ushort mode = *(ushort*)(buffer + 28);
            status.Type = mode & TypeMask;
            status.Permissions = (uint)mode & 0xFFF;
            status.Owner = *(uint*)(buffer + 20);
            status.Group = *(uint*)(buffer + 24);
            status.Inode = *(ulong*)(buffer + 32);
            status.Size = *(long*)(buffer + 40);
            status.NodeMajor = *(uint*)(buffer + 128);
            status.NodeMinor = *(uint*)(buffer + 132);
            status.DeviceMajor = *(uint*)(buffer + 136);
            status.DeviceMinor = *(uint*)(buffer + 140);
            return 0;
        }

        private static readonly byte[] NoName = { 0 };

        internal static Status StatOf(Descriptor file)
        {
            int error = StatAt(file.Number, NoName, EmptyPath, out Status status);
            if (error != 0) throw new IOException("the file cannot be examined: " + Reason(error));
            return status;
        }

        /// <summary>The status of a descriptor the process holds by number, borrowed (a Python file's); false when it cannot be examined.</summary>
        internal static bool TryStatOfNumber(int descriptor, out Status status) =>
            StatAt(descriptor, NoName, EmptyPath, out status) == 0;

        /// <summary>Clears O_NONBLOCK: a descriptor opened without waiting is read and written as any other.</summary>
        internal static void Block(Descriptor file, string fileName)
        {
            int flags = Libc.fcntl(file.Number, GetFlags, 0);
            if (flags < 0 || Libc.fcntl(file.Number, SetFlags, flags & ~NonBlocking) < 0)
                throw new IOException(Shown(fileName) + " cannot be used: " + Reason(LastError));
        }

        // --- reading ---

        /// <summary>
        /// A named file opened for reading from its start. A folder is refused, and so is a
        /// FIFO that no process has open for writing; a FIFO that has a writer is read as it writes.
        /// </summary>
        public static Stream OpenRead(string fileName, string parameter = "file_name")
        {
            Stream opened = TryOpenRead(fileName, parameter, out int missing);
            if (opened != null) return opened;
            if (missing == EISDIR) throw new IOException(Shown(fileName) + " is a folder, not a file");
            throw NotFound(fileName, missing);
        }

        /// <summary>As OpenRead, but null when there is no such file or it is a folder (ENOENT, ENOTDIR or EISDIR given).</summary>
        public static Stream TryOpenRead(string fileName, string parameter, out int missing)
        {
            byte[] path = Encode(fileName, parameter);
            missing = 0;
            int own = Place.DescriptorNamed(fileName, reading: true);
            if (own >= 0) return OpenOwn(own, fileName, writing: false);
            // a device is refused before it is opened: opening some acts on them
            if (StatAt(CurrentFolder, path, 0, out Status named) == 0 && named.IsRefusedSource) throw RefusedSource(fileName);
            int fd;
            fixed (byte* name = path)
            {
                do fd = Libc.open(name, ReadOnly | NonBlocking | CloseOnExec | NoControllingTerminal, 0);
                while (fd < 0 && LastError == EINTR);
            }
            if (fd < 0)
            {
                int error = LastError;
                if (error == ENOENT || error == ENOTDIR)
                {
                    missing = error;
                    return null;
                }
                if (error == EACCES || error == EPERM) throw new UnauthorizedAccessException("Access to the path " + Shown(fileName) + " is denied.");
                throw new IOException(Shown(fileName) + " cannot be read: " + Reason(error));
            }
            var file = new Descriptor(fd);
            try
            {
                Status status = StatOf(file);
                if (status.IsFolder)
                {
                    missing = EISDIR;
                    file.Dispose();
                    return null;
                }
                if (status.IsRefusedSource) throw RefusedSource(fileName);
                byte first = 0;
                bool hasFirst = false;
                if (status.IsFifo)
                {
                    // Opened without blocking, a FIFO answers a read at once: with the end of
                    // input when no process has it open for writing, with "try again" when one
                    // does and has written nothing yet.
                    nint read;
                    do read = Libc.read(file.Number, &first, 1);
                    while (read < 0 && LastError == EINTR);
                    if (read == 0)
                        throw new IOException(Shown(fileName) + " is a FIFO that no process has open for writing: "
                                              + "a read does not wait for a writer");
                    if (read < 0 && LastError != EAGAIN) throw new IOException(Shown(fileName) + " cannot be read: " + Reason(LastError));
                    hasFirst = read == 1;
                }
                if (status.IsRegular)
                {
                    Block(file, fileName);
                    return new DescriptorStream(file, fileName, DescriptorStream.Kinds.Regular, writing: false, hasFirst ? new[] { first } : null);
                }
                // anything else stays without blocking: each wait for its writer is bounded
                return new DescriptorStream(file, fileName, DescriptorStream.Kinds.Waited, writing: false, hasFirst ? new[] { first } : null);
            }
            catch
            {
                file.Dispose();
                throw;
            }
        }

        private static Exception RefusedSource(string fileName) =>
            new IOException(Shown(fileName) + " cannot be read: it is a character device, whose input has no end, not a file");

        /// <summary>
        /// One of the process's own descriptors, named by a caller ("/dev/stdout"), for reading or
        /// writing through it. A regular file is used through a copy of the descriptor, which
        /// shares its position, so it is read or written from where the descriptor stands, as a
        /// shell does with such a name. Anything else is used through a descriptor that cannot
        /// block: a copy where the process's own does not block either, else a new description
        /// of the same file (opened through the process file system), so that no read or write
        /// waits in the system, where no deadline runs; a socket, which cannot be opened again,
        /// is sent to and received from without waiting. The process's own flags are not changed.
        /// </summary>
        public static Stream OpenOwn(int number, string fileName, bool writing)
        {
            string shown = Shown(fileName);
            string refused = shown + (writing ? " cannot be written: " : " cannot be read: ");
            int fd = Libc.fcntl(number, DuplicateCloseOnExec, 0);
            if (fd < 0)
            {
                int error = LastError;
                if (error == EBADF) throw new IOException(refused + "it names descriptor " + number + ", which the process does not have open");
                throw new IOException(refused + Reason(error));
            }
            var file = new Descriptor(fd);
            try
            {
                Status status = StatOf(file);
                if (status.IsFolder) throw new IOException(refused + "it names descriptor " + number + ", which is open on a folder");
                if (!writing && status.IsRefusedSource) throw RefusedSource(fileName);
                int flags = Libc.fcntl(fd, GetFlags, 0);
                if ((flags & AccessModes) == (writing ? ReadOnly : WriteOnly))
                    throw new IOException(refused + "it names descriptor " + number + ", which is open for "
                                          + (writing ? "reading" : "writing") + " only");
                if (status.IsRegular) return new DescriptorStream(file, fileName, DescriptorStream.Kinds.Regular, writing, null);
                if (status.IsSocket) return new DescriptorStream(file, fileName, DescriptorStream.Kinds.Socket, writing, null);
                if ((flags & NonBlocking) == 0)
                {
                    Descriptor reopened = Reopened(number, writing, refused);
                    file.Dispose();
                    file = reopened;
                }
                return new DescriptorStream(file, fileName, DescriptorStream.Kinds.Waited, writing, null);
            }
            catch
            {
                file.Dispose();
                throw;
            }
        }

        /// <summary>A new description of the file behind one of the process's descriptors, which does not block.</summary>
        private static Descriptor Reopened(int number, bool writing, string refused)
        {
            byte[] path = Encoding.ASCII.GetBytes("/proc/self/fd/" + number.ToString(System.Globalization.CultureInfo.InvariantCulture) + "\0");
            int fd;
            fixed (byte* name = path)
            {
                do fd = Libc.open(name, (writing ? WriteOnly : ReadOnly) | NonBlocking | CloseOnExec | NoControllingTerminal, 0);
                while (fd < 0 && LastError == EINTR);
            }
            if (fd >= 0) return new Descriptor(fd);
            int error = LastError;
            if (error == ENXIO && writing)
                throw new IOException(refused + "it names descriptor " + number + ", a FIFO that no process has open for reading");
            throw new IOException(refused + "it names descriptor " + number + ", which blocks and cannot be opened again "
                                  + "without blocking: " + Reason(error));
        }

        /// <summary>
        /// A regular file named in a folder (a descriptor), opened for reading from its start,
        /// the name's symbolic links followed as the system follows them; null when the name
        /// leads to nothing, or to anything but a regular file. Nothing else is opened at all:
        /// a FIFO has nothing to give without a writer and opening a device may act on it.
        /// The open does not wait either. Errors name the file as shown.
        /// </summary>
        public static Stream TryOpenRegularAt(Descriptor folder, string name, string shown)
        {
            byte[] path = Encode(name, nameof(name));
            if (StatAt(folder.Number, path, 0, out Status status) != 0 || !status.IsRegular) return null;
            int fd;
            fixed (byte* p = path)
            {
                do fd = Libc.openat(folder.Number, p, ReadOnly | NonBlocking | CloseOnExec | NoControllingTerminal, 0);
                while (fd < 0 && LastError == EINTR);
            }
            if (fd < 0)
            {
                int error = LastError;
                if (error == ENOENT || error == ENOTDIR) return null;
                if (error == EACCES || error == EPERM) throw new UnauthorizedAccessException("Access to the path " + Shown(shown) + " is denied.");
                throw new IOException(Shown(shown) + " cannot be read: " + Reason(error));
            }
            var file = new Descriptor(fd);
            try
            {
                // the name may have been given to another file between the look and the open
                if (!StatOf(file).IsRegular)
                {
                    file.Dispose();
                    return null;
                }
                return new DescriptorStream(file, shown, DescriptorStream.Kinds.Regular, writing: false, null);
            }
            catch
            {
                file.Dispose();
                throw;
            }
        }

        /// <summary>
        /// A folder by its name in another, opened to find names in (O_PATH) only when the name
        /// is the folder's own and no symbolic link: null for anything else, and for a name that
        /// was made a link to another folder between the look and the open.
        /// </summary>
        public static Descriptor TryOpenOwnFolderAt(Descriptor folder, string name)
        {
            byte[] path = Encode(name, nameof(name));
            if (StatAt(folder.Number, path, NoFollow, out Status status) != 0 || !status.IsFolder) return null;
            int fd;
            fixed (byte* p = path)
            {
                do fd = Libc.openat(folder.Number, p, PathOnly | CloseOnExec, 0);
                while (fd < 0 && LastError == EINTR);
            }
            if (fd < 0) return null;
            var opened = new Descriptor(fd);
            if (StatAt(fd, NoName, EmptyPath, out Status found) == 0 && found.IsFolder && found.Same(status)) return opened;
            opened.Dispose();
            return null;
        }

        /// <summary>The refusal of a name that leads to nothing: no such file, or no such folder on the way.</summary>
        private static Exception NotFound(string fileName, int error)
        {
            if (error == ENOENT)
            {
                string folder = Path.GetDirectoryName(fileName);
                byte[] folderName = Encode(string.IsNullOrEmpty(folder) ? "." : folder, "file_name");
                if (StatAt(CurrentFolder, folderName, 0, out Status status) == 0 && status.IsFolder)
                    return new FileNotFoundException("Could not find file " + Shown(fileName) + ".", fileName);
            }
            return new DirectoryNotFoundException("Could not find a part of the path " + Shown(fileName) + ".");
        }

        // --- writing in place ---

        /// <summary>
        /// A named file opened for writing in place, made or emptied first: a stream handed
        /// out for its caller to fill, where no replacement can be made. FIFOs as for reading; a
        /// name of one of the process's descriptors is written through it, not emptied.
        /// </summary>
        public static Stream OpenWrite(string fileName, string parameter = "file_name")
        {
            byte[] path = Encode(fileName, parameter);
            int own = Place.DescriptorNamed(fileName, reading: false);
            if (own >= 0) return OpenOwn(own, fileName, writing: true);
            int fd;
            fixed (byte* name = path)
            {
                do fd = Libc.open(name, WriteOnly | Create | Truncate | NonBlocking | CloseOnExec | NoControllingTerminal, 0x1B6);
                while (fd < 0 && LastError == EINTR);
            }
            if (fd < 0)
            {
                int error = LastError;
                if (error == EISDIR) throw new IOException(Shown(fileName) + " cannot be written: it is a folder");
                if (error == ENXIO) throw new IOException(Shown(fileName) + " is a FIFO that no process has open for reading: "
                                                          + "a save does not wait for a reader");
                if (error == ENOENT || error == ENOTDIR) throw NotFound(fileName, error);
                if (error == EACCES || error == EPERM) throw new UnauthorizedAccessException("Access to the path " + Shown(fileName) + " is denied.");
                throw new IOException(Shown(fileName) + " cannot be written: " + Reason(error));
            }
            var file = new Descriptor(fd);
            try
            {
                if (!StatOf(file).IsRegular) return new DescriptorStream(file, fileName, DescriptorStream.Kinds.Waited, writing: true, null);
                Block(file, fileName);
                return new DescriptorStream(file, fileName, DescriptorStream.Kinds.Regular, writing: true, null);
            }
            catch
            {
                file.Dispose();
                throw;
            }
        }
    }

    /// <summary>A file descriptor, closed once when released.</summary>
    internal sealed class Descriptor : SafeHandle
    {
        public Descriptor(int fd) : base((IntPtr)(-1), ownsHandle: true) => SetHandle((IntPtr)fd);

        public override bool IsInvalid => (long)handle < 0;

        public int Number => (int)(long)handle;

        protected override bool ReleaseHandle() => SystemFiles.Libc.close(Number) == 0;
    }

    /// <summary>
    /// A stream over a descriptor, unbuffered: each write is the system's (the writers write in
    /// large blocks), so a failed write leaves nothing behind for a later flush to fail on again
    /// and hide. Errors name the file as the caller named it; a write past the process's
    /// file-size limit is told as such. A regular file opened for reading seeks; the bytes a
    /// FIFO gave before the stream was made are read first.
    ///
    /// Anything but a regular file is read and written through a descriptor that does not
    /// block (Waited), or a socket sent to and received from without waiting (Socket), each
    /// wait for its peer bounded (PeerWait), and read up to SystemFiles.SourceCap.
    /// </summary>
    internal sealed unsafe class DescriptorStream : Stream
    {
        internal enum Kinds { Regular, Waited, Socket }

        private const int DontWait = 0x40, NoSignal = 0x4000;

        private readonly Descriptor file;
        private readonly string name;
        private readonly bool writing;
        private readonly Kinds kind;
        private byte[] first;
        private long left;  // what a source without a length may still give
        private long moved; // what the peer gave or was given through this stream
        private long sent = -1; // how much of a file written for Finish is on its way to the device; -1 for any other

        public DescriptorStream(Descriptor file, string name, Kinds kind, bool writing, byte[] first)
        {
            this.file = file;
            this.name = name;
            this.kind = kind;
            this.writing = writing;
            this.first = first;
            moved = first?.Length ?? 0;
            left = SystemFiles.SourceCap;
        }

        public override bool CanRead => !writing && !file.IsClosed;
        public override bool CanWrite => writing && !file.IsClosed;
        public override bool CanSeek => kind == Kinds.Regular && !writing && !file.IsClosed;

        public override int Read(byte[] buffer, int offset, int count) => Read(new Span<byte>(buffer, offset, count));

        public override int Read(Span<byte> buffer)
        {
            if (writing) throw new NotSupportedException("the file is open for writing");
            if (buffer.Length == 0) return 0;
            if (kind == Kinds.Regular) return ReadStep(buffer, -1);
            if (left == 0)
            {
                // at the cap: one more byte, and the source is refused
                byte more;
                if (ReadWaiting(new Span<byte>(&more, 1)) == 0) return 0;
                throw new IOException(SystemFiles.Shown(name) + " cannot be read: it has no length, so it is read up to "
                                      + SystemFiles.SourceCap + " bytes, and it gives more");
            }
            int got = ReadWaiting(buffer.Slice(0, (int)Math.Min(buffer.Length, left)));
            left -= got;
            return got;
        }

        private int ReadWaiting(Span<byte> buffer)
        {
            if (first != null)
            {
                buffer[0] = first[0];
                first = null;
                return 1;
            }
            PeerWait.Clock clock = PeerWait.Clock.Start();
            while (true)
            {
                int got = ReadStep(buffer, kind == Kinds.Socket ? DontWait : -1);
                if (got >= 0)
                {
                    moved += got;
                    return got;
                }
                clock.Wait(file.Number, reading: true, name, moved);
            }
        }

        /// <summary>One read: what it gave, or -1 when it would wait (flags: recv's, or -1 for read).</summary>
        private int ReadStep(Span<byte> buffer, int flags)
        {
            nint read;
            fixed (byte* at = buffer)
            {
                do read = flags < 0 ? SystemFiles.Libc.read(file.Number, at, buffer.Length) : SystemFiles.Libc.recv(file.Number, at, buffer.Length, flags);
                while (read < 0 && SystemFiles.LastError == SystemFiles.EINTR);
            }
            if (read >= 0) return (int)read;
            if (SystemFiles.LastError == SystemFiles.EAGAIN && kind != Kinds.Regular) return -1;
            throw new IOException("the file " + SystemFiles.Shown(name) + " could not be read: " + SystemFiles.Reason(SystemFiles.LastError));
        }

        public override void Write(byte[] buffer, int offset, int count) => Write(new ReadOnlySpan<byte>(buffer, offset, count));

        public override void Write(ReadOnlySpan<byte> buffer)
        {
            if (!writing) throw new NotSupportedException("the file is open for reading");
            PeerWait.Clock clock = PeerWait.Clock.Start();
            fixed (byte* start = buffer)
            {
                for (int done = 0; done < buffer.Length;)
                {
                    int step = buffer.Length - done;
                    nint written = kind == Kinds.Socket
                        ? SystemFiles.Libc.send(file.Number, start + done, step, DontWait | NoSignal)
                        : SystemFiles.Libc.write(file.Number, start + done, step);
                    if (written < 0)
                    {
                        int error = SystemFiles.LastError;
                        if (error == SystemFiles.EINTR) continue;
                        if (error == SystemFiles.EAGAIN && kind != Kinds.Regular)
                        {
                            clock.Wait(file.Number, reading: false, name, moved);
                            continue;
                        }
                        throw WriteFailure(error);
                    }
                    done += (int)written;
                    moved += written;
                    if (written > 0) clock.Moved();
                }
            }
            if (sent >= 0 && moved - sent >= SendStep) Send();
        }

        // what is written of a file before it is sent on to the device
        private const long SendStep = 1 << 20;

        /// <summary>
        /// Has the system start writing each MiB to the device as it is written (the file is
        /// written from its start on), for a file that Finish then ends: what a save renames
        /// over its target is on its way to the device before the rename, and the writes of a
        /// large file do not wait for the system to write back the pages they dirtied. Only a
        /// start, that waits for nothing: a failure is the writes' and the close's to report.
        /// </summary>
        public void SendAhead()
        {
            if (writing && kind == Kinds.Regular && moved == 0) sent = 0;
        }

        private void Send()
        {
            const uint StartWriting = 2;    // SYNC_FILE_RANGE_WRITE: starts the writing of the range's dirty pages, waits for none
            try
            {
                SystemFiles.Libc.sync_file_range(file.Number, sent, moved - sent, StartWriting);
            }
            catch (EntryPointNotFoundException)
            {
                // a C library without it: the flush does it all
                sent = -1;
                return;
            }
            sent = moved;
        }

        private IOException WriteFailure(int error) =>
            new IOException("the file " + SystemFiles.Shown(name) + " could not be written: "
                            + (error == SystemFiles.EFBIG ? "it would exceed the file-size limit" : SystemFiles.Reason(error)));

        public override void Flush()
        {
        }

        /// <summary>
        /// Ends the writing of a file that a save renames over its target next: the rest of it
        /// sent on to the device, and the descriptor closed, a failure the system reports only
        /// then (a file system that writes back at the close) raised as a write's. It does not
        /// wait for the device: a save returns once the system holds the file, as every
        /// program's writes do, and the rename keeps the old file whole until then.
        /// </summary>
        public void Finish()
        {
            if (sent >= 0 && moved > sent) Send();
            int number = file.Number;
            file.SetHandleAsInvalid();
            // the descriptor is closed whatever close answers: EINTR is no failure to retry
            int error = SystemFiles.Libc.close(number) != 0 ? SystemFiles.LastError : FailingClose;
            if (error != 0 && error != SystemFiles.EINTR) throw WriteFailure(error);
        }

        /// <summary>
        /// Test seam: the close that ends a save's file answers this error number where it
        /// succeeded (it closes the file all the same), as a file system that writes back only
        /// at the close reports a failure there.
        /// </summary>
        internal static int FailingClose;

        public override long Length
        {
            get
            {
                if (!CanSeek) throw new NotSupportedException("the file cannot seek");
                return SystemFiles.StatOf(file).Size;
            }
        }

        public override long Position
        {
            get => Seek(0, SeekOrigin.Current);
            set => Seek(value, SeekOrigin.Begin);
        }

        public override long Seek(long offset, SeekOrigin origin)
        {
            if (!CanSeek) throw new NotSupportedException("the file cannot seek");
            long at = SystemFiles.Libc.lseek(file.Number, offset, (int)origin);
            if (at < 0) throw new IOException("the file " + SystemFiles.Shown(name) + " could not seek: " + SystemFiles.Reason(SystemFiles.LastError));
            return at;
        }

        public override void SetLength(long value) => throw new NotSupportedException("the file's length is not set");

        protected override void Dispose(bool disposing)
        {
            if (disposing) file.Dispose();
            base.Dispose(disposing);
        }
    }
}
