using System;
using System.Diagnostics;
using System.Runtime.InteropServices;
using System.Threading;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>The checks for signals of the long calls (PendingSignals), and signals sent at a chosen check.</summary>
    public static unsafe partial class Probe
    {
        [DllImport("libc")]
        private static extern int kill(int pid, int signal);

        [DllImport("libc")]
        private static extern int getpid();

        private static long signalSent;

        /// <summary>The checks that asked the interpreter to run the signal handlers, on every thread, since the process started.</summary>
        [UnmanagedCallersOnly]
        public static long SignalChecks() => Interlocked.Read(ref PendingSignals.Asked);

        /// <summary>
        /// Once `checks` more checks have asked the interpreter, a thread of its own sends the
        /// process `signal`, as a timer or another process would: the call in progress hears it
        /// at a later check. The check that reached the count waits until the signal is sent, so
        /// that a call quicker than a busy machine wakes the sender still has checks to come.
        /// The time it was sent is SignalSentAt's.
        /// </summary>
        [UnmanagedCallersOnly]
        public static void SignalAfterChecks(int checks, int signal)
        {
            Interlocked.Exchange(ref signalSent, 0);
            var reached = new ManualResetEventSlim();
            var sent = new ManualResetEventSlim();
            int left = checks;
            PendingSignals.AfterAsking = () =>
            {
                if (--left > 0) return;
                PendingSignals.AfterAsking = null;
                reached.Set();
                sent.Wait(TimeSpan.FromSeconds(30));
            };
            var sender = new Thread(() =>
            {
                reached.Wait();
                Interlocked.Exchange(ref signalSent, Stopwatch.GetTimestamp());
                kill(getpid(), signal);
                sent.Set();
            }) { IsBackground = true };
            sender.Start();
        }

        /// <summary>When SignalAfterChecks's (or SignalBeforeWait's) signal was sent, in seconds of the clock Python's time.monotonic() reads; 0 before.</summary>
        [UnmanagedCallersOnly]
        public static double SignalSentAt()
        {
            long sent = Interlocked.Read(ref signalSent);
            return sent == 0 ? 0 : (double)sent / Stopwatch.Frequency;
        }

        /// <summary>
        /// The next last check of a call (a save's just before its renames, an open's just before
        /// the scene is replaced) has the process sent `signal` first, as if it came then; 0 sends none.
        /// </summary>
        [UnmanagedCallersOnly]
        public static void SignalBeforeLastCheck(int signal)
        {
            PendingSignals.BeforeLast = signal == 0 ? null : (Action)(() =>
            {
                PendingSignals.BeforeLast = null;
                kill(getpid(), signal);
            });
        }

        /// <summary>
        /// The changes the geometry's lists of points and of vectors (normals, tangents, binormals)
        /// have taken since they were made, summed, and the number of those lists: a store that
        /// puts a new array in place of a list's (ListItems.Swap) is one change, a copy one an item.
        /// </summary>
        [UnmanagedCallersOnly]
        public static long GeometryListChanges(IntPtr geometry, int* lists)
        {
            try
            {
                var g = Marshalling.FromHandle<Zorvik.Orbyte.Entities.Geometry>(geometry);
                long changes = Zorvik.Orbyte.Entities.ListItems<Zorvik.Orbyte.Utilities.Vector4>.Changes(
                    (System.Collections.Generic.List<Zorvik.Orbyte.Utilities.Vector4>)g.ControlPoints);
                *lists = 1;
                foreach (Zorvik.Orbyte.Entities.VertexElement element in g.VertexElements)
                {
                    if (!(element is Zorvik.Orbyte.Entities.VertexElementNormal || element is Zorvik.Orbyte.Entities.VertexElementTangent ||
                          element is Zorvik.Orbyte.Entities.VertexElementBinormal)) continue;
                    var vectors = (Zorvik.Orbyte.Entities.VertexElementVector4)element;
                    changes += Zorvik.Orbyte.Entities.ListItems<Zorvik.Orbyte.Utilities.Vector4>.Changes(
                        (System.Collections.Generic.List<Zorvik.Orbyte.Utilities.Vector4>)vectors.Data);
                    ++*lists;
                }
                return changes;
            }
            catch (Exception e)
            {
                Native.Report(e);
                return -1;
            }
        }

        /// <summary>
        /// The next wait on a peer (a pipe, a FIFO) has the process sent `signal` just before its
        /// first poll, so that no poll is interrupted by it; 0 sends none.
        /// </summary>
        [UnmanagedCallersOnly]
        public static void SignalBeforeWait(int signal)
        {
            Interlocked.Exchange(ref signalSent, 0);
            Zorvik.Orbyte.IO.PeerWait.BeforeWait = signal == 0 ? null : (Action)(() =>
            {
                Zorvik.Orbyte.IO.PeerWait.BeforeWait = null;
                Interlocked.Exchange(ref signalSent, Stopwatch.GetTimestamp());
                kill(getpid(), signal);
            });
        }
    }
}
