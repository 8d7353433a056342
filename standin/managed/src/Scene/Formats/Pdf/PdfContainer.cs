using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Text;

namespace Zorvik.Orbyte.Formats
{

    /// <summary>
    /// The stand-in's PDF container: a PDF header followed by embedded 3D blocks, each an
    /// object whose stream holds a scene document; extraction gives those blocks back.
    /// </summary>
    internal static class PdfContainer
    {
        private const string Header = "%PDF-1.7\n%orbyte stand-in 3D container\n";

        /// <summary>
        /// Checks that the scene document can carry the scene, and gives back what writes the
        /// container to a stream as it goes. The block's length comes before the block, so the
        /// document is written twice: counted, then written, and refused when the second writing
        /// is not as long as the first (the scene was changed in between).
        /// </summary>
        public static Action<Stream> Prepare(Scene scene, PdfSaveOptions options)
        {
            Action<Stream> document = scene.PrepareDocument();
            PdfRenderMode mode = options?.RenderMode ?? PdfRenderMode.Solid;
            return stream =>
            {
                var counted = new Counted(null);
                document(counted);
                Text(stream, Header + "1 0 obj\n<< /Type /3D /Subtype /OrbyteScene /RenderMode /" + mode
                             + " /Length " + counted.Length.ToString(CultureInfo.InvariantCulture) + " >>\nstream\n");
                var written = new Counted(stream);
                document(written);
                if (written.Length != counted.Length)
                    throw new ExportException("PDF: the scene changed while it was saved (its document was " + counted.Length
                                              + " bytes long, then " + written.Length + ")");
                Text(stream, "\nendstream\nendobj\n%%EOF\n");
            };
        }

        private static void Text(Stream stream, string text)
        {
            byte[] bytes = Encoding.ASCII.GetBytes(text);
            stream.Write(bytes, 0, bytes.Length);
        }

        /// <summary>A stream that counts the bytes written through it to another, or to nowhere.</summary>
        private sealed class Counted : Stream
        {
            private readonly Stream _target;

            public Counted(Stream target)
            {
                _target = target;
            }

            public override bool CanRead => false;
            public override bool CanSeek => false;
            public override bool CanWrite => true;
            public override long Length => _length;
            private long _length;

            public override long Position
            {
                get => _length;
                set => throw new NotSupportedException();
            }

            public override void Write(byte[] buffer, int offset, int count) => Write(new ReadOnlySpan<byte>(buffer, offset, count));

            public override void Write(ReadOnlySpan<byte> buffer)
            {
                _target?.Write(buffer);
                _length += buffer.Length;
            }

            public override void Flush() => _target?.Flush();
            public override int Read(byte[] buffer, int offset, int count) => throw new NotSupportedException();
            public override long Seek(long offset, SeekOrigin origin) => throw new NotSupportedException();
            public override void SetLength(long value) => throw new NotSupportedException();
        }

        /// <summary>Reads a 3D block where it lies in a container that seeks into the scene: a scene document, or the block is refused as holding none.</summary>
        private static void ReadScene(Scene scene, Stream container, long start, long length)
        {
            // the block's head alone: its document's passes read the rest
            var head = new DocumentWindow(container, start, start + length, 2 * FormatDetection.HeadSize);
            if (!FormatDetection.IsDocument(head.Span(start, start + Math.Min(length, 3 + FormatDetection.HeadSize))))
                throw new ImportException("PDF: a 3D block that holds no scene document");
            scene.ReadDocument(container, start, start + length, false, false);
        }

        /// <summary>
        /// Reads the first 3D block of a container in a stream that seeks, from `start` on, into
        /// the scene, the block's document read where it lies in the stream (see
        /// Scene.ReadDocument), never copied; gives where the container ends. The block is
        /// found by reading up to its dictionary and seeking past it, and only what follows it
        /// is read through to the container's end (as far as Blocks.Limit allows where it is
        /// `counted`, a stream's), so that the block alone is read more than once: the
        /// document's three passes. The stream is never asked where it ends, which some answer
        /// with no position. It is left at the container's end just before the scene takes
        /// what was read (Scene.BeforeReplacing), so that its last call comes before the scene changes.
        /// </summary>
        public static void Open(Scene scene, Stream container, long start, bool counted)
        {
            // small, as what it reads of the block its document's passes read again
            var window = new DocumentWindow(container, start, -1, FormatDetection.HeadSize);
            CheckHeader(window, start);
            if (!NextBlock(window, start + Header.Length, out long begins, out int size)) throw new ImportException("the PDF file holds no scene");
            long after = begins + size;
            if (counted && after - start > Zorvik.Orbyte.IO.Blocks.Limit) throw Zorvik.Orbyte.IO.Blocks.TooLong();
            if (size > 0 && window.Span(after - 1, after).Length == 0) throw RunsPast();
            window.Through(after, counted ? start : -1, -1);
            for (long at = after; NextBlock(window, at, out long next, out int length); at = next + length)
            {
                if (length > window.End - next) throw RunsPast();
            }
            long end = window.End;
            scene.BeforeReplacing = () => container.Seek(end, SeekOrigin.Begin);
            try
            {
                ReadScene(scene, container, begins, size);
            }
            finally
            {
                scene.BeforeReplacing = null;
            }
        }

        /// <summary>
        /// A scene of each 3D block of a container, from where a file (`counted` false) or a
        /// stream stands, each block's document read where it lies (as Open reads the first);
        /// one that cannot seek is read whole first. The input is left at its end.
        /// </summary>
        public static List<Scene> Scenes(Stream container, bool counted)
        {
            Stream input = container;
            if (!container.CanSeek) input = new MemoryStream(counted ? Zorvik.Orbyte.IO.Blocks.ReadAll(container) : Zorvik.Orbyte.IO.Blocks.ReadOpened(container), false);
            long start = input.Position;
            var window = new DocumentWindow(input, start, -1);
            window.Through(start, counted && input == container ? start : -1, -1);
            var scenes = new List<Scene>();
            foreach ((long at, long length) in Spans(window, start))
            {
                var scene = new Scene();
                ReadScene(scene, input, at, length);
                scenes.Add(scene);
            }
            if (input == container) container.Seek(window.End, SeekOrigin.Begin);
            return scenes;
        }

        /// <summary>The 3D blocks of a container, each a copy of its own.</summary>
        public static List<byte[]> Blocks(byte[] data) => Spans(data).ConvertAll(span => data.AsSpan(span.start, span.length).ToArray());

        /// <summary>Where the 3D blocks of a container lie in its bytes, found with nothing copied.</summary>
        public static List<(int start, int length)> Spans(byte[] data) =>
            Spans(new DocumentWindow(new MemoryStream(data, false), 0, data.Length), 0).ConvertAll(span => ((int)span.start, (int)span.length));

        /// <summary>Where the 3D blocks of a container from `origin` on lie, read through a window whose end is known.</summary>
        private static List<(long start, long length)> Spans(DocumentWindow text, long origin)
        {
            CheckHeader(text, origin);
            var blocks = new List<(long, long)>();
            for (long at = origin + Header.Length; NextBlock(text, at, out long begins, out int size); at = begins + size)
            {
                if (size > text.End - begins) throw RunsPast();
                blocks.Add((begins, size));
            }
            return blocks;
        }

        private static void CheckHeader(DocumentWindow text, long origin)
        {
            byte[] header = Encoding.ASCII.GetBytes(Header);
            if (!text.Span(origin, origin + header.Length).SequenceEqual(header))
                throw new ImportException("not a PDF file this library wrote");
        }

        /// <summary>The next 3D block from a place on: where its bytes begin and how many its dictionary gives; false where there is none.</summary>
        private static bool NextBlock(DocumentWindow text, long at, out long begins, out int size)
        {
            begins = size = 0;
            long length = text.IndexOf("/Length "u8, at);
            if (length < 0) return false;
            long close = text.IndexOf(" >>\nstream\n"u8, length);
            if (close < 0) throw new ImportException("PDF: a block without its stream");
            if (close < length + 8 || !int.TryParse(text.Span(length + 8, close), NumberStyles.None, CultureInfo.InvariantCulture, out size))
                throw new ImportException("PDF: a block of unreadable length");
            begins = close + 11;
            return true;
        }

        private static ImportException RunsPast() => new ImportException("PDF: a block runs past the end of the file");

    }
}
