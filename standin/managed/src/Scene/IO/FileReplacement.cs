using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// How every writer of a named file writes it, so that no failed write destroys what it
    /// would replace. A regular file (or none) is written into a temporary file beside it,
    /// which is flushed to the device and then renamed over it: the old content stays whole
    /// until the new one is. A symbolic link is followed, and what it leads to is replaced,
    /// so the link stays a link. Anything that is not a regular file (a device, a FIFO) is
    /// written directly: it is never unlinked or renamed over. A file that is replaced keeps
    /// its permission bits; a new one gets those a plain create gives.
    /// </summary>
    internal static class FileReplacement
    {
        public static void Write(string fileName, Action<Stream> write)
        {
            if (fileName == null) throw new ArgumentNullException(nameof(fileName));
            if (write == null) throw new ArgumentNullException(nameof(write));
            string given = Path.GetFullPath(fileName);
            string target = FinalTarget(given);
            FileKind kind = KindOf(target);
            if (kind == FileKind.Other)
            {
                using (var direct = new FileStream(target, FileMode.Open, FileAccess.Write, FileShare.ReadWrite, bufferSize: 0))
                using (var guarded = new GuardedFile(direct, given))
                {
                    write(guarded);
                    guarded.Flush();
                }
                return;
            }
            UnixFileMode? keep = null;
            if (kind == FileKind.Regular)
            {
                // replacing is refused where writing in place would be: a write-protected file stays
                using (File.OpenHandle(target, FileMode.Open, FileAccess.Write, FileShare.ReadWrite)) { }
                if (!OperatingSystem.IsWindows()) keep = File.GetUnixFileMode(target) & Permissions;
            }
            // the temporary name keeps the start of the target's, short enough that a name the
            // file system takes still leaves room for the rest
            string stem = Path.GetFileName(target);
            if (stem.Length > 64) stem = stem.Substring(0, 64);
            string partial = Path.Combine(Path.GetDirectoryName(target) ?? ".", "." + stem + "." + Guid.NewGuid().ToString("N") + ".tmp");
            bool replaced = false;
            try
            {
                using (var file = Create(partial, given))
                using (var guarded = new GuardedFile(file, given))
                {
                    if (keep.HasValue && !OperatingSystem.IsWindows()) File.SetUnixFileMode(file.SafeFileHandle, keep.Value);
                    write(guarded);
                    guarded.FlushToDisk();
                }
                File.Move(partial, target, overwrite: true);
                replaced = true;
            }
            finally
            {
                if (!replaced) TryDelete(partial);
            }
        }

        /// <summary>The temporary file; a folder that takes no new file is told as the target's.</summary>
        private static FileStream Create(string partial, string given)
        {
            try
            {
                return new FileStream(partial, FileMode.CreateNew, FileAccess.Write, FileShare.None, bufferSize: 0);
            }
            catch (UnauthorizedAccessException e)
            {
                throw new UnauthorizedAccessException("'" + given + "' cannot be written: its folder takes no new file, "
                                                      + "which a save writes first and then renames over the old one", e);
            }
        }

        private const UnixFileMode Permissions =
            UnixFileMode.UserRead | UnixFileMode.UserWrite | UnixFileMode.UserExecute |
            UnixFileMode.GroupRead | UnixFileMode.GroupWrite | UnixFileMode.GroupExecute |
            UnixFileMode.OtherRead | UnixFileMode.OtherWrite | UnixFileMode.OtherExecute;

        private enum FileKind { Missing, Regular, Other }

        /// <summary>The path a chain of symbolic links ends at (the path itself when it is none).</summary>
        private static string FinalTarget(string path)
        {
            if (new FileInfo(path).LinkTarget == null) return path;
            return Path.GetFullPath(File.ResolveLinkTarget(path, returnFinalTarget: true).FullName);
        }

        private static unsafe FileKind KindOf(string path)
        {
            var statx = (delegate* unmanaged<int, byte*, int, uint, byte*, int>)StatX;
            if (statx == null)
            {
                if (Directory.Exists(path)) return FileKind.Other;
                return File.Exists(path) ? FileKind.Regular : FileKind.Missing;
            }
            const int CurrentFolder = -100;  // AT_FDCWD
            const uint TypeAndMode = 0x3;    // STATX_TYPE | STATX_MODE
            byte* status = stackalloc byte[256];
            byte[] name = new byte[System.Text.Encoding.UTF8.GetByteCount(path) + 1];
            System.Text.Encoding.UTF8.GetBytes(path, 0, path.Length, name, 0);
            fixed (byte* zeroEnded = name)
            {
                // nothing there to keep; any other failure to look shows again when the file is made
                if (statx(CurrentFolder, zeroEnded, 0, TypeAndMode, status) != 0) return FileKind.Missing;
            }
            int type = *(ushort*)(status + 28) & 0xF000;  // stx_mode & S_IFMT
            return type == 0x8000 ? FileKind.Regular : FileKind.Other;
        }

        /// <summary>statx of the C library (a layout that is the same on every architecture), or null.</summary>
        private static readonly IntPtr StatX =
            NativeLibrary.TryGetExport(NativeLibrary.GetMainProgramHandle(), "statx", out IntPtr found) ? found : IntPtr.Zero;

        private static void TryDelete(string fileName)
        {
            try
            {
                File.Delete(fileName);
            }
            catch (Exception)
            {
                // it cannot be removed: the write's own error is the one to report
            }
        }

        /// <summary>
        /// The file as the writer sees it. The runtime reports a write beyond the process's
        /// file-size limit as an out-of-range argument; here it is the I/O error it is, with the
        /// file's name. The file is unbuffered (the writers write in large blocks), so that a
        /// failed write leaves nothing for the close to flush, fail on again and hide.
        /// </summary>
        private sealed class GuardedFile : WriteOnlyStream
        {
            private readonly FileStream file;
            private readonly string name;

            public GuardedFile(FileStream file, string name)
            {
                this.file = file;
                this.name = name;
            }

            public override void Write(ReadOnlySpan<byte> buffer)
            {
                try
                {
                    file.Write(buffer);
                }
                catch (ArgumentOutOfRangeException e)
                {
                    throw TooLarge(e);
                }
            }

            public override void Flush()
            {
                try
                {
                    file.Flush();
                }
                catch (ArgumentOutOfRangeException e)
                {
                    throw TooLarge(e);
                }
            }

            public void FlushToDisk()
            {
                try
                {
                    file.Flush(flushToDisk: true);
                }
                catch (ArgumentOutOfRangeException e)
                {
                    throw TooLarge(e);
                }
            }

            private IOException TooLarge(Exception cause) =>
                new IOException("the file '" + name + "' could not be written: it would exceed the file-size limit", cause);

        }
    }
}
