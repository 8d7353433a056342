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
        /// The lines of an OBJ, through a bounded window over its bytes (DocumentWindow), so that
        /// a file or a stream that seeks costs its read a window, not its size. A line is held
        /// whole, the window grown to a line longer than it, until the next line is asked for;
        /// a place the window no longer holds (a refusal that reads a line again) is read again
        /// from the source. The read counts the statements in a first pass and reads them in a
        /// second, which must read the bytes the first did (Passed).
        /// </summary>
        private sealed class ObjText
        {
            private readonly DocumentWindow w;

            /// <summary>Where the bytes begin.</summary>
            public readonly long Start;

            // whether the bytes are a stream's, read no further than Blocks.Limit: one may never end
            private readonly bool counted;

            /// <summary>The bytes from start to where the source gives no more (a stream's end, as it tells it, only sizes the read).</summary>
            public ObjText(Stream source, long start, bool counted)
            {
                w = new DocumentWindow(source, start, -1, WindowSize);
                Start = start;
                this.counted = counted;
                w.First(start);
            }

            /// <summary>Where the bytes end, once the first pass has read them.</summary>
            public long End => w.End;

            private bool Fill(int keep, out int moved)
            {
                bool more = w.Fill(keep, out moved);
                if (counted && w.Origin + w.Length - Start > Blocks.Limit) throw Blocks.TooLong();
                return more;
            }

            /// <summary>Whether a byte stands at the place.</summary>
            public bool More(long place)
            {
                int i = w.Index(place);
                return i < w.Length || Fill(i, out _);
            }

            /// <summary>
            /// The line that begins at `start`, held until the window next moves, and where the
            /// next begins: the line ends at a line feed, a carriage return or the two together
            /// (as LineBreaks ends one), or at the end. A byte order mark before the first
            /// statement (line `number` 1) is no part of it.
            /// </summary>
            public ReadOnlySpan<byte> Line(long start, out long next, int number)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                int i = w.Index(start), scanned = i, end;
                while (true)
                {
                    int found = w.Buffer.AsSpan(scanned, w.Length - scanned).IndexOfAny((byte)'\n', (byte)'\r');
                    if (found >= 0)
                    {
                        end = scanned + found;
                        // a carriage return the window ends on: whether a line feed follows it is in the next bytes
                        // (a fill moves the bytes held down, whether it finds more or not)
                        if (w.Buffer[end] == (byte)'\r' && end + 1 == w.Length)
                        {
                            Fill(i, out int shift);
                            i -= shift;
                            end -= shift;
                        }
                        bool pair = w.Buffer[end] == (byte)'\r' && end + 1 < w.Length && w.Buffer[end + 1] == (byte)'\n';
                        next = w.Origin + end + (pair ? 2 : 1);
                        break;
                    }
                    scanned = w.Length;
                    bool more = Fill(i, out int moved);
                    i -= moved;
                    scanned -= moved;
                    if (!more)
                    {
                        end = w.Length;
                        next = w.Origin + end;
                        break;
                    }
                }
                ReadOnlySpan<byte> line = w.Buffer.AsSpan(i, end - i);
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
