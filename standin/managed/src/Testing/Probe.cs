using System;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.Entities;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>Test probe: counts live handles and releases, and hands out fresh objects.</summary>
    public static unsafe partial class Probe
    {
        [UnmanagedCallersOnly] public static int LiveHandleCount() => Handles.LiveCount;
        [UnmanagedCallersOnly] public static long ReleaseCount() => Handles.Released;
        [UnmanagedCallersOnly] public static long DoubleReleaseCount() => Handles.DoubleReleased;
        [UnmanagedCallersOnly] public static int InitServicesCount() => Native.InitServicesCalls;

        /// <summary>The exchange service's start calls (registrations, InitServices) in order, as a new Python str.</summary>
        [UnmanagedCallersOnly] public static IntPtr StartCalls() => Native.PyString(Native.StartCallsText());

        /// <summary>The steps the cuts' sweeps took in their trees on this thread so far (MonotoneSweep).</summary>
        [UnmanagedCallersOnly] public static long CutSteps() => MonotoneSweep.CutSteps;

        /// <summary>The steps the queries of the corners' and the regions' trees took on this thread so far (BoxTree).</summary>
        [UnmanagedCallersOnly] public static long BoxTreeSteps() => Zorvik.Orbyte.Profiles.BoxTree.Steps;

        /// <summary>The sides the search for touches asked of its tree and the corners it was offered on this thread so far (TouchSplitter).</summary>
        [UnmanagedCallersOnly] public static long TouchSteps() => Zorvik.Orbyte.Profiles.TouchSplitter.TouchSteps;

        /// <summary>The sign of the turn of a, b, c (Orientation.Turn): 1 left, -1 right, 0 on one line or no number.</summary>
        [UnmanagedCallersOnly]
        public static int TurnSign(double au, double av, double bu, double bv, double cu, double cv)
        {
            double turn = Orientation.Turn(au, av, bu, bv, cu, cv);
            return turn > 0 ? 1 : turn < 0 ? -1 : 0;
        }

        /// <summary>
        /// Runs operations on a fresh set of handles: for each i, ops[i] 0 adds, 1 removes, 2 asks
        /// for values[i], and results[i] is 1 where the operation answered true; the count of the
        /// set after each operation goes to counts[i]. A refused add gives 2.
        /// </summary>
        [UnmanagedCallersOnly]
        public static void HandleSetRun(long* values, byte* ops, int count, byte* results, int* counts)
        {
            var set = new HandleSet();
            for (int i = 0; i < count; i++)
            {
                bool answer;
                try
                {
                    answer = ops[i] == 0 ? set.Add(values[i]) : ops[i] == 1 ? set.Remove(values[i]) : set.Contains(values[i]);
                    results[i] = answer ? (byte)1 : (byte)0;
                }
                catch (ArgumentOutOfRangeException)
                {
                    results[i] = 2;
                }
                counts[i] = set.Count;
            }
        }

        /// <summary>Waits for the threads that ready the first open (Warmup) to end: 1, or 0 when none was started.</summary>
        [UnmanagedCallersOnly]
        public static int WarmupWait() => Zorvik.Orbyte.Formats.Warmup.Wait() ? 1 : 0;

        /// <summary>The program's next open (`save` 0) or save (1) finds a thread readying it that ends `milliseconds` later.</summary>
        [UnmanagedCallersOnly]
        public static void WarmupHoldNext(int save, int milliseconds) => Zorvik.Orbyte.Formats.Warmup.HoldNext(save != 0, milliseconds);

        /// <summary>Whether the program's first open waited for those threads: 0 none did, 1 both had ended when its wait returned, 2 one had not.</summary>
        [UnmanagedCallersOnly]
        public static int WarmupAwaited() => Zorvik.Orbyte.Formats.Warmup.Awaited();

        /// <summary>The methods the runtime has compiled in the process so far, on every thread.</summary>
        [UnmanagedCallersOnly]
        public static long CompiledMethods() => System.Runtime.JitInfo.GetCompiledMethodCount(false);

        /// <summary>The methods the runtime has compiled so far on the calling thread.</summary>
        [UnmanagedCallersOnly]
        public static long CompiledMethodsOnThread() => System.Runtime.JitInfo.GetCompiledMethodCount(true);

        /// <summary>Non-zero once every start-up registration has arrived.</summary>
        [UnmanagedCallersOnly]
        public static int CallbacksRegistered() =>
            Native.ExceptionCallback != null && Native.CatchAndClearError != null && Native.U16BufferBuilder != null &&
            Native.StrBuilder != null && Native.UnraisableStrBuilder != null && Native.BytesBuilder != null &&
            Native.ObjApi != null && Native.StaticTables != null && Native.GenericTables != null &&
            Native.Upcalls != null ? 1 : 0;

        /// <summary>A fresh handle to a new plain managed object.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewObject() => Handles.New(new object());

        /// <summary>Another fresh handle to the object behind a (borrowed) handle.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewHandleTo(IntPtr handle)
        {
            try { return Handles.New(Handles.Get(handle)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>Throws a managed exception of the given message and reports it; returns 0.</summary>
        [UnmanagedCallersOnly]
        public static int Throw(ushort* message, int length)
        {
            try { throw new InvalidOperationException(new string((char*)message, 0, length)); }
            catch (Exception e) { Native.Report(e); return 0; }
        }
    }
}
