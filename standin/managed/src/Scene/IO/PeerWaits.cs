using System;
using System.Globalization;
using System.IO;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// How long a read or write of anything that is not a regular file (a pipe, a FIFO, a
    /// socket, a device) waits for the process at its other end. Each wait is a poll with a
    /// timeout, resumed after every step that moves data: a call that moves no data for the
    /// deadline (10 s) is refused, naming the file and saying that its reader took nothing (or
    /// its writer gave nothing) for that long. A slow peer that keeps moving data is served to
    /// the end. A signal that interrupts the wait (Ctrl-C) ends it the same way, so that
    /// Python's handler runs as soon as the call returns. The call holds the interpreter lock
    /// throughout: while it waits, the interpreter waits with it.
    /// </summary>
    internal static unsafe class PeerWait
    {
        /// <summary>The default deadline, in milliseconds.</summary>
        public const int DefaultDeadline = 10_000;

        /// <summary>The deadline in milliseconds (the test probe shortens it).</summary>
        internal static int Deadline = DefaultDeadline;

        /// <summary>
        /// Milliseconds the wait's clock counts for every step that moves data, besides the
        /// time it took (0 but in tests, which use it to stand for a slow peer without waiting).
        /// </summary>
        internal static int StepCharge;

        private static long charged;

        private const short PollIn = 0x1, PollOut = 0x4;

        [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
        private struct PollFd
        {
            public int Fd;
            public short Events, Revents;
        }

        [System.Runtime.InteropServices.DllImport("libc", SetLastError = true)]
        private static extern int poll(PollFd* fds, ulong count, int timeout);

        private static long Now => Environment.TickCount64 + charged;

        /// <summary>The deadline as a message shows it: "10 s", "0.25 s".</summary>
        public static string Shown(int milliseconds) =>
            (milliseconds / 1000.0).ToString("0.###", CultureInfo.InvariantCulture) + " s";

        /// <summary>The wait of one read or write call: its clock starts when the call does.</summary>
        internal struct Clock
        {
            private long since;
            private readonly int deadline;

            public static Clock Start() => new Clock(Deadline);

            private Clock(int deadline)
            {
                this.deadline = deadline;
                since = Now;
            }

            /// <summary>A step moved data: the wait starts again.</summary>
            public void Moved()
            {
                charged += StepCharge;
                since = Now;
            }

            /// <summary>
            /// Waits until the descriptor can be read (or written), or has its end closed. Refuses
            /// the call when the deadline passes without that, or a signal interrupts the wait.
            /// </summary>
            public void Wait(int fd, bool reading, string name)
            {
                var entry = new PollFd { Fd = fd, Events = reading ? PollIn : PollOut };
                long left = deadline - (Now - since);
                int ready = left <= 0 ? 0 : poll(&entry, 1, (int)Math.Min(left, int.MaxValue));
                if (ready > 0) return;
                if (ready < 0 && SystemFiles.LastError != SystemFiles.EINTR)
                    throw new IOException(SystemFiles.Shown(name) + (reading ? " cannot be read: " : " cannot be written: ")
                                          + SystemFiles.Reason(SystemFiles.LastError));
                string what = SystemFiles.Shown(name) + (reading ? " cannot be read: " : " cannot be written: ");
                if (ready < 0)
                    throw new OperationCanceledException(what + "a signal interrupted the wait for its "
                                                         + (reading ? "writer" : "reader"));
                throw new TimeoutException(what + (reading ? "its writer gave nothing for " : "its reader took nothing for ")
                                           + Shown(deadline));
            }
        }
    }
}
