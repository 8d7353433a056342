using System;
using System.IO;
using Zorvik.Orbyte.IO;

namespace Zorvik.Orbyte.Formats
{
    internal static partial class ObjFiles
    {
        /// <summary>The bytes the window over an OBJ holds at first (the test probe lowers it, to cut lines at every offset).</summary>
        internal static int WindowSize = DocumentWindow.DefaultSize;

        /// <summary>The refusal of an OBJ that changed while it was read.</summary>
        internal static ImportException Change() => ObjText.Change();

        /// <summary>
        /// The lines of an OBJ, through a bounded window over its bytes (WindowLines), so that
        /// a file or a stream that seeks costs its read a window, not its size. The read counts
        /// the statements in a first pass and reads them in a second, which must read the bytes
        /// the first did (Passed).
        /// </summary>
        private sealed class ObjText
        {
            private readonly WindowLines lines;
            private readonly DocumentWindow w;

            /// <summary>Where the bytes begin.</summary>
            public long Start => lines.Start;

            /// <summary>The bytes from start to where the source gives no more (a stream's end, as it tells it, only sizes the read).</summary>
            public ObjText(Stream source, long start, bool counted)
            {
                lines = new WindowLines(source, start, counted, WindowSize);
                w = lines.Window;
                w.First(start);
            }

            /// <summary>Where the bytes end, once the first pass has read them.</summary>
            public long End => w.End;

            /// <summary>Whether a byte stands at the place.</summary>
            public bool More(long place) => lines.More(place);

            /// <summary>
            /// The line that begins at `start`, held until the window next moves, and where the
            /// next begins (WindowLines.Line). A byte order mark before the first statement (line
            /// `number` 1) is no part of it.
            /// </summary>
            public ReadOnlySpan<byte> Line(long start, out long next, int number)
            {
                ReadOnlySpan<byte> line = lines.Line(start, out next);
                return number == 1 && line.StartsWith("\uFEFF"u8) ? line.Slice(3) : line;
            }

            /// <summary>Ends the first pass, where the bytes' end is found, and starts the second.</summary>
            public void Counted()
            {
                w.FirstRead();
                w.Pass();
            }

            /// <summary>Ends the second pass: refused where it read other bytes than the first.</summary>
            public void Passed()
            {
                if (w.Changed()) throw Change();
            }

            /// <summary>Whether the second pass, read to its end, read other bytes than the first.</summary>
            public bool Changed() => w.Changed();

            public static ImportException Change() => new ImportException("OBJ: the OBJ changed while it was read");
        }
    }
}
