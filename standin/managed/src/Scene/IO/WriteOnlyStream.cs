using System;
using System.IO;

namespace Zorvik.Orbyte.IO
{
    /// <summary>A stream that is only written to, in spans: what the file writers hand their formats.</summary>
    internal abstract class WriteOnlyStream : Stream
    {
        public override void Write(byte[] buffer, int offset, int count) => Write(new ReadOnlySpan<byte>(buffer, offset, count));

        public abstract override void Write(ReadOnlySpan<byte> buffer);

        public override bool CanRead => false;
        public override bool CanSeek => false;
        public override bool CanWrite => true;
        public override long Length => throw new NotSupportedException();
        public override long Position { get => throw new NotSupportedException(); set => throw new NotSupportedException(); }
        public override int Read(byte[] buffer, int offset, int count) => throw new NotSupportedException();
        public override long Seek(long offset, SeekOrigin origin) => throw new NotSupportedException();
        public override void SetLength(long value) => throw new NotSupportedException();
    }
}
