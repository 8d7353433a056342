using System;
using System.IO;

namespace Zorvik.Orbyte.IO
{
    /// <summary>A read-only view of a stream that ends after a number of bytes, and tells whether more followed.</summary>
    internal sealed class CappedStream : Stream
    {
        private readonly Stream inner;
        private long left;

        public CappedStream(Stream inner, long cap)
        {
            this.inner = inner;
            left = cap;
        }

        public bool Overflowed { get; private set; }

        public override int Read(byte[] buffer, int offset, int count)
        {
            if (left == 0)
            {
                if (!Overflowed && inner.Read(new byte[1], 0, 1) > 0) Overflowed = true;
                return 0;
            }
            int got = inner.Read(buffer, offset, (int)Math.Min(count, left));
            left -= got;
            return got;
        }

        public override bool CanRead => true;
        public override bool CanSeek => false;
        public override bool CanWrite => false;
        public override long Length => throw new NotSupportedException();
        public override long Position { get => throw new NotSupportedException(); set => throw new NotSupportedException(); }
        public override void Flush() { }
        public override long Seek(long offset, SeekOrigin origin) => throw new NotSupportedException();
        public override void SetLength(long value) => throw new NotSupportedException();
        public override void Write(byte[] buffer, int offset, int count) => throw new NotSupportedException();
    }
}
