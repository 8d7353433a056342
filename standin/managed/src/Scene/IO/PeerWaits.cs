using System;
using System.Globalization;
using System.IO;
using System.Runtime.InteropServices;

namespace Zorvik.Orbyte.IO
{
    /// <summary>
    /// How long a read or write of anything that is not a regular file (a pipe, a FIFO, a
    /// socket, a terminal, a device) waits for the process at its other end. Each wait is a
    /// poll with a timeout, resumed whenever the peer takes or gives a byte: a step that moves
    /// data, and, while a write waits, a fall in the count of bytes still queued for the peer,
    /// which the system reports for pipes, sockets and terminals (a pipe polls writable only
    /// when a whole page is free, however steadily its reader reads); the system is asked by
    /// Linux's generic ioctl numbers, and on an architecture that numbers them otherwise a write
    /// that has to wait is refused (QueueRequests). A call whose peer moves nothing for the
    /// deadline (10 s) is refused, naming the file, saying that its reader took nothing (or its
    /// writer gave nothing) for that long and how many bytes had moved before.
    /// A slow peer that keeps moving data is served to the end. A signal that interrupts the
    /// wait, or came just before it, has its Python handler run there (PendingSignals): one that raises (Ctrl-C) ends the
    /// call with its exception, one that returns lets the wait go on. The call holds the
    /// interpreter lock throughout: while it waits, the interpreter waits with it.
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

        /// <summary>Test seam: run as a wait begins, as a signal that comes just before its first poll.</summary>
        internal static Action BeforeWait;

        /// <summary>The longest one poll waits, in milliseconds, before the signals are asked for again.</summary>
        private const int SignalStep = 50;

        private const short PollIn = 0x1, PollOut = 0x4;

        [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
        private struct PollFd
        {
            public int Fd;
            public short Events, Revents;
        }

        // the error number kept as SystemFiles.Libc's calls keep it
        private static int poll(PollFd* fds, ulong count, int timeout)
        {
            int* error = SystemFiles.Libc.Cleared();
            int result = pollImport(fds, count, timeout);
            System.Runtime.InteropServices.Marshal.SetLastPInvokeError(*error);
            return result;
        }

        [System.Runtime.InteropServices.DllImport("libc", EntryPoint = "poll")]
        private static extern int pollImport(PollFd* fds, ulong count, int timeout);

        private static long Now => Environment.TickCount64 + charged;

        /// <summary>The deadline as a message shows it: "10 s", "0.25 s".</summary>
        public static string Shown(int milliseconds) =>
            (milliseconds / 1000.0).ToString("0.###", CultureInfo.InvariantCulture) + " s";

        // only whether it answers is read, never its error number
        [System.Runtime.InteropServices.DllImport("libc")]
        private static extern int ioctl(int fd, nuint request, int* value);

        /// <summary>
        /// The ioctl requests that ask for a descriptor's queues on Linux on the architecture:
        /// TIOCOUTQ (SIOCOUTQ for a socket) and FIONREAD. Linux numbers them alike on the
        /// architectures that take the generic table (asm-generic/ioctls.h); others (powerpc,
        /// mips, sparc, alpha among them) number them their own way, and are refused: a wrong
        /// number would ask the descriptor something else.
        /// </summary>
        internal static (nuint OutputQueued, nuint InputQueued) QueueRequests(Architecture architecture)
        {
            switch (architecture)
            {
                case Architecture.X86:
                case Architecture.X64:
                case Architecture.Arm:
                case Architecture.Armv6:
                case Architecture.Arm64:
                case Architecture.RiscV64:
                case Architecture.LoongArch64:
                case Architecture.S390x:
                    return (0x5411, 0x541B);
                default:
                    throw new PlatformNotSupportedException(
                        "the bytes queued for the peer of a pipe, socket or terminal cannot be asked for on Linux on " + architecture
                        + ": its numbers of the requests (TIOCOUTQ, FIONREAD) are not the generic ones, the only ones this library knows");
            }
        }

        /// <summary>
        /// The bytes written to the descriptor that its peer has not taken yet, or -1 when the
        /// system does not tell: a terminal's or socket's output queue, else a pipe's content.
        /// </summary>
        private static int Queued(int fd)
        {
            var (outputQueued, inputQueued) = QueueRequests(RuntimeInformation.ProcessArchitecture);
            int count;
            if (ioctl(fd, outputQueued, &count) == 0 || ioctl(fd, inputQueued, &count) == 0) return count;
            return -1;
        }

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
            /// Waits until the descriptor can be read (or written), or has its end closed. A
            /// write's wait looks at what is still queued for the reader now and then (a
            /// twentieth of the deadline, at most half a second): any byte taken starts it
            /// again. Refuses the call when the deadline passes without either; a signal that
            /// interrupts the wait has its handlers run, which may end the call (PendingSignals);
            /// `moved` is what the stream had moved before.
            /// </summary>
            public void Wait(int fd, bool reading, string name, long moved)
            {
                BeforeWait?.Invoke();
                var entry = new PollFd { Fd = fd, Events = reading ? PollIn : PollOut };
                int queued = reading ? -1 : Queued(fd);
                int look = Math.Clamp(deadline / 20, 10, 500);
                long looked = Now;
                string what = SystemFiles.Shown(name) + (reading ? " cannot be read: " : " cannot be written: ");
                while (true)
                {
                    long left = deadline - (Now - since);
                    if (left <= 0) break;
                    // A signal that came before the poll began interrupts nothing: its handler
                    // is asked for before each poll, and the poll waits in steps, so that one
                    // landing between the two is heard a step later.
                    Zorvik.Tesmar.Interop.PendingSignals.Check();
                    int ready = poll(&entry, 1, (int)Math.Min(left, SignalStep));
                    if (ready > 0) return;
                    if (ready < 0)
                    {
                        if (SystemFiles.LastError != SystemFiles.EINTR) throw new IOException(what + SystemFiles.Reason(SystemFiles.LastError));
                        continue;
                    }
                    if (queued < 0 || Now - looked < look) continue;
                    looked = Now;
                    int now = Queued(fd);
                    if (now >= 0 && now < queued) Moved();
                    queued = now;
                }
                string before = moved == 0 ? ""
                    : reading ? ", after it had given " + moved + " bytes"
                    : ", after " + moved + " bytes had been written to it";
                throw new TimeoutException(what + (reading ? "its writer gave nothing for " : "its reader took nothing for ")
                                           + Shown(deadline) + before);
            }
        }
    }
}
