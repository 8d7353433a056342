using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Testing
{
    public static unsafe partial class Probe
    {
        /// <summary>The sides the containment of holes in outlines asked, and the tree nodes it visited to find them, on this thread so far (OutlineSides).</summary>
        [UnmanagedCallersOnly] public static long ContainmentSteps() => Zorvik.Orbyte.Profiles.OutlineSides.Steps;
    }
}
