using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Testing
{
    public static unsafe partial class Probe
    {
        /// <summary>The parents this thread's entities visited, kept or looked up since the last call (Entity.ParentSteps).</summary>
        [UnmanagedCallersOnly]
        public static long TakeParentSteps()
        {
            long steps = Zorvik.Orbyte.Entity.ParentSteps;
            Zorvik.Orbyte.Entity.ParentSteps = 0;
            return steps;
        }
    }
}
