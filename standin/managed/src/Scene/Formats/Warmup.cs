using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Threading;
using Zorvik.Orbyte.IO;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.Formats
{
    /// <summary>
    /// Readies a process's first open while the extension module builds its Python types. The
    /// first call of each method costs the runtime its entry, the first use of each type its
    /// layout, and the framework's lists of the library's own values are compiled at their
    /// first use: a fresh process's first open of a 10,000-point PLY took 16 to 22 ms, its
    /// second 3 to 4. Started as the services start (ExchangeHost.InitServices), two threads of
    /// its own, while the import goes on: one opens a PLY of one triangle from memory into a
    /// scene of its own, which readies what every open shares (the scene and its nodes, the
    /// detection, the mesh and its lists) and the PLY reader; the other makes the table of
    /// handles, looks up the interpreter's functions the checks for signals call, and opens the
    /// library's own assembly through the file layer a named file is read through, reading its
    /// first bytes (alone, each took 11 to 17 ms). They touch no state of the program's and call
    /// no Python (their checks for signals never ask the interpreter, which may be finalized by
    /// the time they run). The import does not wait for them. The program's first open does, as
    /// it starts (at most 2 s each): an open that ran beside them shared the rest of their work,
    /// and took 10 to 12 ms where it takes 4 to 6 after them; one that comes once they are done
    /// finds them ended. The runtime's shutdown waits too (at most 2 s each), as it ends the
    /// compiler they may still be using. Whatever fails in them is dropped: the open they ready
    /// runs all the same.
    ///
    /// The program's first open starts a third as it ends, which readies the save: it opens the same PLY
    /// and saves it, as binary PLY and as binary STL, into memory. A first save of a 10,000-point
    /// binary PLY took 9 to 13 ms where its second took 1.5 (the code compiled ahead of time
    /// readied at its first calls, and the PLY writer's methods in vectors of the machine's
    /// width compiled); after it, 2 to 3. Not started by the import: a process that only
    /// imports would wait for it as it ends. The program's first save waits for its binary PLY
    /// (at most 2 s), the shutdown for the whole of it.
    /// </summary>
    internal static class Warmup
    {
        private static Thread _opening, _files;
        // the save's, started by the program's first open, and set once it has saved the binary PLY
        private static volatile Thread _saving;
        private static readonly ManualResetEventSlim _savedPly = new ManualResetEventSlim(false);
        private static bool _started;
        private static int _savingStarted;
        // set once an open of the program's has waited for the threads, and a save for its own
        private static volatile bool _opened, _saved;
        // the open the warm-up makes itself, which waits for nothing
        [ThreadStatic] private static bool _warming;
        // Stopwatch ticks: when each thread's work ended, and when the first open's wait returned
        private static long _openingEnded, _filesEnded, _awaited;

        internal static void Start()
        {
            if (_started) return;  // the services started again: once a process is enough
            _started = true;
            _opening = Started(OpenSmallPly, "orbyte open warm-up");
            _files = Started(OpenOwnFile, "orbyte file warm-up");
            try
            {
                // the runtime's shutdown ends its compiler's work (its output among it): a
                // thread still compiling then would fail the process as it exits
                AppDomain.CurrentDomain.ProcessExit += (sender, e) => Join(2000);
            }
            catch (Exception)
            {
            }
        }

        // a background thread running `work`, or null where none is to be had: the first
        // open then readies itself
        private static Thread Started(ThreadStart work, string name)
        {
            try
            {
                var thread = new Thread(work) { IsBackground = true, Name = name };
                thread.Start();
                return thread;
            }
            catch (Exception)
            {
                return null;
            }
        }

        // waits for the threads to end, at most `milliseconds` each; nothing fails
        private static void Join(int milliseconds)
        {
            try
            {
                _opening?.Join(milliseconds);
                _files?.Join(milliseconds);
                _saving?.Join(milliseconds);
            }
            catch (Exception)
            {
            }
        }

        /// <summary>
        /// Called as an open starts: the program's first waits for the threads (at most 2 s
        /// each), every later one finds the flag set.
        /// </summary>
        internal static void BeforeOpen()
        {
            if (_opened || _warming) return;
            if (_opening != null) Await(_opening.Join);
            if (_files != null) Await(_files.Join);
            _awaited = System.Diagnostics.Stopwatch.GetTimestamp();
            _opened = true;
        }

        /// <summary>
        /// Called once an open has read its file: the program's first starts the save's thread.
        /// A program that opens a file mostly saves one; started with the import, the thread
        /// would make a process that only imports wait for it as it ends, and started as the
        /// open starts, it would take the processor from the open on a busy machine.
        /// </summary>
        internal static void AfterOpen()
        {
            if (_warming || Interlocked.Exchange(ref _savingStarted, 1) != 0) return;
            _saving = Started(SaveSmallPly, "orbyte save warm-up");
        }

        /// <summary>
        /// Called as a save starts: the program's first waits for the save's thread to have
        /// saved the binary PLY (at most 2 s), what every save shares then ready; its binary
        /// STL may run beside it. Every later save finds the flag set.
        /// </summary>
        internal static void BeforeSave()
        {
            if (_saved || _warming) return;
            if (_saving != null) Await(_savedPly.Wait);
            _saved = true;
        }

        private const int AwaitStep = 20;

        /// <summary>
        /// Waits for `done` at most 2 s, a step at a time, the program's signals heard between
        /// steps: a Ctrl-C while a busy machine keeps a thread from its end ends the call as one
        /// during its work would (the call's own checks come only once it has started).
        /// </summary>
        private static void Await(Func<int, bool> done)
        {
            for (int waited = 0; waited < 2000; waited += AwaitStep)
            {
                try
                {
                    if (done(AwaitStep)) return;
                }
                catch (Exception)
                {
                    return;
                }
                PendingSignals.Check();
            }
        }

        /// <summary>
        /// Test probe: 0 when no open waited for the threads, 1 when both had ended by the time
        /// the first open's wait returned, 2 when one had not.
        /// </summary>
        internal static int Awaited()
        {
            long awaited = _awaited;
            if (awaited == 0) return 0;
            bool ended = (_opening == null || (_openingEnded != 0 && _openingEnded <= awaited))
                         && (_files == null || (_filesEnded != 0 && _filesEnded <= awaited));
            return ended ? 1 : 2;
        }

        /// <summary>
        /// Test probe: once the threads have ended, the program's next open (`save` false) or
        /// save finds a thread readying it that ends `milliseconds` later, as on a busy machine.
        /// </summary>
        internal static void HoldNext(bool save, int milliseconds)
        {
            Join(Timeout.Infinite);
            Thread held = Started(() => { Thread.Sleep(milliseconds); _savedPly.Set(); }, "orbyte test hold");
            if (save)
            {
                _savedPly.Reset();
                _saving = held;
                _saved = false;
            }
            else
            {
                _opening = held;
                _files = null;
                _opened = false;
            }
        }

        /// <summary>Test probe: waits for the threads to end; false when none was started.</summary>
        internal static bool Wait()
        {
            Join(Timeout.Infinite);
            return _opening != null || _files != null || _saving != null;
        }

        private static void OpenSmallPly()
        {
            PendingSignals.NeverAsks = true;
            _warming = true;
            try
            {
                new Scene().Open(new MemoryStream(SmallPly(), false));
            }
            catch (Exception)
            {
            }
            _openingEnded = System.Diagnostics.Stopwatch.GetTimestamp();
        }

        private static void SaveSmallPly()
        {
            PendingSignals.NeverAsks = true;
            _warming = true;
            try
            {
                var scene = new Scene();
                scene.Open(new MemoryStream(SmallPly(), false));
                try
                {
                    SceneExchange.Save(scene, new MemoryStream(), FileFormat.PLY, new PlySaveOptions(FileContentType.Binary));
                }
                finally
                {
                    _savedPly.Set();
                }
                SceneExchange.Save(scene, new MemoryStream(), FileFormat.STLBinary, null);
            }
            catch (Exception)
            {
            }
            _savedPly.Set();  // where the open failed
        }

        private static void OpenOwnFile()
        {
            PendingSignals.NeverAsks = true;
            // what a call's first handle and first check for signals make once: the table of
            // handles (its constructor makes empty tables only) and the interpreter's functions,
            // looked up, not called
            try
            {
                RuntimeHelpers.RunClassConstructor(typeof(Handles).TypeHandle);
                _ = PendingSignals.Api;
            }
            catch (Exception)
            {
            }
            // the file layer, through the one file the process is sure to have and to be let
            // read: the library's own assembly, which the runtime has just read
            try
            {
                string own = typeof(Warmup).Assembly.Location;
                if (own.Length > 0) Blocks.OpenFile(own, file => file.Read(new byte[16], 0, 16) >= 0 && file.Seek(0, SeekOrigin.End) > 0);
            }
            catch (Exception)
            {
            }
            _filesEnded = System.Diagnostics.Stopwatch.GetTimestamp();
        }

        /// <summary>A binary PLY of one triangle, float coordinates and an int list of corners, as scanners write them.</summary>
        private static byte[] SmallPly()
        {
            // constant data, as the encodings would cost the thread their own first use
            ReadOnlySpan<byte> head = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"u8
                                      + "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"u8;
            var data = new byte[head.Length + SmallPlyBody.Length];
            head.CopyTo(data);
            SmallPlyBody.CopyTo(data.AsSpan(head.Length));
            return data;
        }

        // (0, 0, 0), (1, 0, 0), (0, 1, 0) as little-endian floats, then the face: 3 and the corners 0, 1, 2
        private static ReadOnlySpan<byte> SmallPlyBody => new byte[]
        {
            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,
            0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0,
            3, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
        };
    }
}
