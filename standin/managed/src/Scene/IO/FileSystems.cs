using System;
using System.IO;
using System.IO.Compression;
using Zorvik.Orbyte.IO;
using Zorvik.Orbyte.Formats;

namespace Zorvik.Orbyte.Utilities
{
    /// <summary>Opens named files as streams, for loading and saving with the options in effect.</summary>
    public abstract class FileSystem : IDisposable
    {
        private bool disposed;

        public static FileSystem CreateZipFileSystem(Stream stream, string baseDir) =>
            new ZipFileSystem(stream, baseDir, ownsStream: false);

        public static FileSystem CreateZipFileSystem(string fileName) =>
            new ZipFileSystem(SystemFiles.OpenRead(fileName), null, ownsStream: true);

        public static FileSystem CreateLocalFileSystem(string directory) => new LocalFileSystem(directory);
        public static FileSystem CreateDummyFileSystem() => new DummyFileSystem();

        public Stream ReadFile(string fileName, IOConfig options)
        {
            ThrowIfDisposed();
            return OpenRead(fileName ?? throw new ArgumentNullException(nameof(fileName)));
        }

        public Stream WriteFile(string fileName, IOConfig options)
        {
            ThrowIfDisposed();
            return OpenWrite(fileName ?? throw new ArgumentNullException(nameof(fileName)));
        }

        protected abstract Stream OpenRead(string fileName);
        protected abstract Stream OpenWrite(string fileName);

        public int DisposeCount { get; private set; }

        public void Dispose()
        {
            DisposeCount++;
            if (disposed) return;
            disposed = true;
            Release();
        }

        protected virtual void Release()
        {
        }

        private void ThrowIfDisposed()
        {
            if (disposed) throw new ObjectDisposedException(GetType().Name);
        }
    }

    internal sealed class LocalFileSystem : FileSystem
    {
        private readonly string directory;

        public LocalFileSystem(string directory)
        {
            this.directory = directory ?? throw new ArgumentNullException(nameof(directory));
        }

        // names are joined as text and resolved by the system, as any program's are
        protected override Stream OpenRead(string fileName) => SystemFiles.OpenRead(Path.Combine(directory, fileName), nameof(fileName));
        protected override Stream OpenWrite(string fileName) => SystemFiles.OpenWrite(Path.Combine(directory, fileName), nameof(fileName));
    }

    /// <summary>Reads find nothing (an empty stream); writes are discarded.</summary>
    internal sealed class DummyFileSystem : FileSystem
    {
        protected override Stream OpenRead(string fileName) => new MemoryStream(Array.Empty<byte>(), false);
        protected override Stream OpenWrite(string fileName) => new MemoryStream();
    }

    /// <summary>The entries of a zip archive under a base folder; a copy of each entry is handed out.</summary>
    internal sealed class ZipFileSystem : FileSystem, Zorvik.Tesmar.Interop.IPythonHolder
    {
        private readonly Stream source;
        private readonly ZipArchive archive;
        private readonly string baseDir;

        /// <summary>
        /// The archive in the stream, which it reads from then on. The proxy of a Python file
        /// belongs to the call that made it, so the archive reads through a proxy of its own.
        /// A refused archive keeps nothing: what was made for it (that proxy, the file opened
        /// by name) is let go at once, as nobody else could.
        /// </summary>
        public ZipFileSystem(Stream stream, string baseDir, bool ownsStream)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            Stream kept = stream is Zorvik.Tesmar.Interop.PyStreamProxy proxy ? proxy.Share() : stream;
            try
            {
                archive = new ZipArchive(kept, ZipArchiveMode.Read, leaveOpen: true);
            }
            catch
            {
                if (ownsStream || kept != stream) kept.Dispose();
                throw;
            }
            source = kept;
            this.baseDir = string.IsNullOrEmpty(baseDir) ? "" : baseDir.TrimEnd('/') + "/";
        }

        protected override Stream OpenRead(string fileName)
        {
            ZipArchiveEntry entry = archive.GetEntry(baseDir + fileName) ??
                                    throw new FileNotFoundException("no entry " + baseDir + fileName + " in the archive");
            var copy = new MemoryStream();
            using (Stream content = entry.Open()) content.CopyTo(copy);
            copy.Position = 0;
            return copy;
        }

        protected override Stream OpenWrite(string fileName) =>
            throw new NotSupportedException("a zip file system is read-only");

        protected override void Release()
        {
            archive.Dispose();
            source.Dispose();  // a proxy over a Python stream gives its reference back, leaving the file open
        }

        public void ReleasePython() => Dispose();
    }
}
