using System;
using System.Runtime.InteropServices;

namespace Zorvik.Orbyte.Testing
{
    /// <summary>
    /// The steps a save takes, as the suite pins a save's growth by them: the polygons a save
    /// reads the corners of, each time it reads them (a walk from the first polygon to find
    /// one's corners counts every polygon it passes).
    /// </summary>
    public static class SaveSteps
    {
        public static long Polygons;
    }
}

namespace Zorvik.Tesmar.Testing
{
    public static unsafe partial class Probe
    {
        /// <summary>The bytes the managed side has allocated on this thread so far.</summary>
        [UnmanagedCallersOnly]
        public static long AllocatedBytes() => GC.GetAllocatedBytesForCurrentThread();

        /// <summary>The bytes of the blocks a stream that cannot seek has been held in so far (HeldBytes), off the collector's heap.</summary>
        [UnmanagedCallersOnly]
        public static long HeldStreamBytes() => System.Threading.Interlocked.Read(ref Zorvik.Orbyte.IO.HeldBytes.Allocated);

        /// <summary>The polygons saves have read the corners of since the last call (SaveSteps).</summary>
        [UnmanagedCallersOnly]
        public static long TakeSaveSteps()
        {
            long steps = Zorvik.Orbyte.Testing.SaveSteps.Polygons;
            Zorvik.Orbyte.Testing.SaveSteps.Polygons = 0;
            return steps;
        }
    }
}
