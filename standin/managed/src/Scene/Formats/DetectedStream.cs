using System;
using System.IO;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// An input that seeks as its open reads it once its format was told from its head: every
    /// read of the bytes the head holds must give them as detection read them, and where
    /// detection met the input's end, no read finds more past it or an end before it, else the
    /// input is refused as changed (`Changed`, the reader's own refusal of a change). The
    /// readers' passes check one another; this makes detection's bytes part of every pass, so
    /// that an input rewritten between detection and a pass is never read as the other version
    /// under the format the first told.
    /// </summary>
    internal sealed class DetectedStream : Stream
    {
        private readonly Stream _inner;
        private readonly long _start;
        private readonly byte[] _head;
        // whether the head ends where the input ended
        private readonly bool _ended;
        // where the input stands, as far as this stream moved it
        private long _at;

        /// <summary>The refusal of a change: the reader's of the format detection told.</summary>
        public Func<ImportException> Changed = FormatDetection.Change(null);

        /// <summary>The input, standing at `start`, whose bytes from there on detection read as `head` (all of them, where it is shorter than it asked for).</summary>
        public DetectedStream(Stream inner, long start, byte[] head, bool ended)
        {
            _inner = inner;
            _start = start;
            _head = head;
            _ended = ended;
            _at = start;
        }

        public override int Read(byte[] buffer, int offset, int count) => Read(buffer.AsSpan(offset, count));

        public override int Read(Span<byte> buffer)
        {
            int read = _inner.Read(buffer);
            Check(buffer.Slice(0, Math.Max(0, read)), buffer.Length);
            _at += Math.Max(0, read);
            return read;
        }

        public override int ReadByte()
        {
            Span<byte> one = stackalloc byte[1];
            return Read(one) == 1 ? one[0] : -1;
        }

        /// <summary>Refuses bytes read at where the input stands that are not those detection read there, or an end it did not meet.</summary>
        private void Check(ReadOnlySpan<byte> read, int asked)
        {
            long headEnd = _start + _head.Length;
            if (_at < _start) return;
            if (_at >= headEnd)
            {
                if (_ended && read.Length > 0) throw Changed();
                return;
            }
            int from = (int)(_at - _start);
            int same = Math.Min(read.Length, _head.Length - from);
            if ((read.Length == 0 && asked > 0) || (_ended && read.Length > same)
                || !read.Slice(0, same).SequenceEqual(_head.AsSpan(from, same)))
                throw Changed();
        }

        public override long Seek(long offset, SeekOrigin origin) => _at = _inner.Seek(offset, origin);

        public override long Position
        {
            get => _inner.Position;
            set
            {
                _inner.Position = value;
                _at = value;
            }
        }

        public override long Length => _inner.Length;
        public override bool CanRead => true;
        public override bool CanSeek => true;
        public override bool CanWrite => false;
        public override void Flush() { }
        public override void SetLength(long value) => throw new NotSupportedException();
        public override void Write(byte[] buffer, int offset, int count) => throw new NotSupportedException();
    }
}
