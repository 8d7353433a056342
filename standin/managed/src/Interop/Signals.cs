using System;
using System.Runtime.CompilerServices;
using System.Threading;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// An interruption taken out of the interpreter: what a signal handler raised while a long
    /// call asked the interpreter to run the handlers (PendingSignals), or an interruption a
    /// callback into the program's code left pending (Marshalling.TakePythonError: an exception
    /// that is no Exception, a MemoryError, what a handler raised while that code ran). Taken
    /// out so that nothing calls Python with it pending while the call unwinds, it is put back
    /// when the call reports its failure (Native.Report), and reaches Python as itself,
    /// whatever its type.
    /// </summary>
    public sealed unsafe class InterruptionException : Exception
    {
        private IntPtr _type, _value, _traceback;
        /// <summary>The later interruption of the same call that took this one's place (Replace).</summary>
        private InterruptionException _replacement;

        internal InterruptionException(string message, IntPtr type, IntPtr value, IntPtr traceback) : base(message)
        {
            _type = type;
            _value = value;
            _traceback = traceback;
        }

        /// <summary>Makes the exception the pending Python error again (once); inside the call, with the lock held.</summary>
        internal void Restore()
        {
            PendingSignals.TakeUnreported();
            InterruptionException raised = this;
            while (raised._type == IntPtr.Zero && raised._replacement != null) raised = raised._replacement;
            IntPtr type = raised._type, value = raised._value, traceback = raised._traceback;
            raised._type = raised._value = raised._traceback = IntPtr.Zero;
            if (type == IntPtr.Zero) return;
            ((delegate* unmanaged<IntPtr, IntPtr, IntPtr, void>)PendingSignals.Api.Restore)(type, value, traceback);
        }

        /// <summary>
        /// Lets the exception go unraised for a later interruption of the same call, which a
        /// report that finds this one (the cause of a failure the call wrapped) puts back instead.
        /// </summary>
        internal void Replace(InterruptionException later)
        {
            IntPtr type = _type, value = _value, traceback = _traceback;
            _type = _value = _traceback = IntPtr.Zero;
            _replacement = later;
            Marshalling.DecRef(type);
            Marshalling.DecRef(value);
            Marshalling.DecRef(traceback);
        }
    }

    /// <summary>
    /// Where the long loops of the library (writers, readers, the render, the cut) let Python
    /// run its signal handlers, as the interpreter runs them between the steps of a Python
    /// loop: a handler that raises (KeyboardInterrupt from Ctrl-C, SystemExit, any exception a
    /// SIGALRM handler raises) ends the call with InterruptionException, one that returns lets
    /// it go on. A loop counts its work (Work): the interpreter is asked once every Quantum
    /// units, a unit being about a line or a point written or read, so that the cost is a
    /// counter in the loop. Only the thread that holds the interpreter lock asks; where the
    /// interpreter's functions are not in the process (native tests) nothing is asked.
    /// Asking may run the handlers and, from 3.12 on, the cyclic garbage collector (finalizers,
    /// handle releases): a check point is a place where Python code may run, as it runs in a
    /// stream's callbacks, with no Python error pending.
    /// The exception not yet reported is the calling thread's own: Python code that a call
    /// runs may let another Python thread make a call of its own, which must not raise the
    /// first call's exception. The count is shared: only the thread that holds the lock runs
    /// the library's loops, and a thread that ran while another waited in Python code moves
    /// the other's next check by at most a quantum, where a count of each thread's own
    /// would cost its lookup in every loop step.
    /// </summary>
    public static unsafe class PendingSignals
    {
        /// <summary>The units of work between two checks: about a millisecond of writing or reading.</summary>
        internal const int Quantum = 8192;

        private static int _left = Quantum;

        /// <summary>Test probe: the checks that asked the interpreter, on every thread.</summary>
        internal static long Asked;

        /// <summary>Counts `units` of work, and checks once a quantum has been done.</summary>
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static void Work(int units = 1)
        {
            if ((_left -= units) <= 0) Check();
        }

        /// <summary>
        /// Set on a thread of the library's own that runs no call of the program's (Warmup): its
        /// checks never ask the interpreter, which such a thread may find already finalized.
        /// </summary>
        [ThreadStatic]
        internal static bool NeverAsks;

        /// <summary>Test seam: run after each check has asked the interpreter.</summary>
        internal static Action AfterAsking;

        /// <summary>Test seam: run before each last check (CheckLast), as a signal that comes just then.</summary>
        internal static Action BeforeLast;

        /// <summary>
        /// The last check of a call, just before it commits what it did (a save's renames, an
        /// open's new scene): a signal heard after it came while the call was committing.
        /// </summary>
        public static void CheckLast()
        {
            if (NeverAsks) return;
            BeforeLast?.Invoke();
            Check();
        }

        /// <summary>Runs the pending signals' handlers now; throws InterruptionException when one raised.</summary>
        public static void Check()
        {
            _left = Quantum;
            if (NeverAsks) return;
            InterpreterApi api = Api;
            if (api.CheckSignals == IntPtr.Zero || Thread.CurrentThread.IsThreadPoolThread) return;
            if (((delegate* unmanaged<int>)api.GilHeld)() == 0) return;
            if (_unreported != null) throw _unreported;
            // a Python error already pending is the call's to report: the handlers run after it
            if (((delegate* unmanaged<IntPtr>)api.Occurred)() != IntPtr.Zero) return;
            Interlocked.Increment(ref Asked);
            int raised = ((delegate* unmanaged<int>)api.CheckSignals)();
            AfterAsking?.Invoke();
            if (raised == 0) return;
            IntPtr type, value, traceback;
            ((delegate* unmanaged<IntPtr*, IntPtr*, IntPtr*, void>)api.Fetch)(&type, &value, &traceback);
            if (type != IntPtr.Zero) throw Unreported(new InterruptionException(HandlerRaised, type, value, traceback));
        }

        private const string HandlerRaised = "a signal handler raised an exception, which ends the call";

        /// <summary>
        /// The pending Python error, an interruption that a callback into the program's code left
        /// (Marshalling.PythonErrorPassesThrough), taken out of the interpreter to end the call
        /// as a handler's exception at a check does.
        /// </summary>
        internal static InterruptionException TakeInterruption()
        {
            IntPtr type, value, traceback;
            ((delegate* unmanaged<IntPtr*, IntPtr*, IntPtr*, void>)Api.Fetch)(&type, &value, &traceback);
            return Unreported(new InterruptionException("the program's code was interrupted, which ends the call", type, value,
                                                        traceback));
        }

        private static InterruptionException Unreported(InterruptionException raised)
        {
            _unreported?.Replace(raised);
            return _unreported = raised;
        }

        /// <summary>
        /// The handler's exception of the last check that raised, until the call that raised it
        /// reports it. A step that catches every failure of what it runs (a reader naming the
        /// line of a value it could not make) may wrap it without its cause, or go on: the call
        /// still reports the handler's exception, and the next check raises it again.
        /// </summary>
        [ThreadStatic]
        private static InterruptionException _unreported;

        /// <summary>The exception a check raised that no report has put back, taken; null when there is none.</summary>
        internal static InterruptionException TakeUnreported()
        {
            InterruptionException raised = _unreported;
            _unreported = null;
            return raised;
        }

        internal sealed class InterpreterApi
        {
            public IntPtr CheckSignals, GilHeld, Occurred, Fetch, Restore;
        }

        private static InterpreterApi _api;

        /// <summary>The interpreter's functions, found once in the process; none at all when any is missing.</summary>
        internal static InterpreterApi Api => _api ?? (_api = Find());

        private static InterpreterApi Find()
        {
            IntPtr program = System.Runtime.InteropServices.NativeLibrary.GetMainProgramHandle();
            IntPtr Export(string name) =>
                System.Runtime.InteropServices.NativeLibrary.TryGetExport(program, name, out IntPtr found) ? found : IntPtr.Zero;
            var api = new InterpreterApi
            {
                CheckSignals = Export("PyErr_CheckSignals"), GilHeld = Export("PyGILState_Check"), Occurred = Export("PyErr_Occurred"),
                Fetch = Export("PyErr_Fetch"), Restore = Export("PyErr_Restore"),
            };
            if (api.GilHeld == IntPtr.Zero || api.Occurred == IntPtr.Zero || api.Fetch == IntPtr.Zero || api.Restore == IntPtr.Zero)
                api.CheckSignals = IntPtr.Zero;
            return api;
        }
    }
}
