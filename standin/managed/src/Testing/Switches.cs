using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>Test switches of the generated shims, set by the tests through the probe.</summary>
    public static class Switches
    {
        /// <summary>Helpers answer failure (status 0) without reporting any error.</summary>
        public static bool SilentHelperFailure;
    }

    public static unsafe partial class Probe
    {
        [UnmanagedCallersOnly]
        public static void SetSilentHelperFailure(int on) => Switches.SilentHelperFailure = on != 0;
    }
}
