using System;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>Test switches of the generated shims, set by the tests through the probe.</summary>
    public static class Switches
    {
        /// <summary>Helpers answer failure (status 0) without reporting any error.</summary>
        public static bool SilentHelperFailure;

        /// <summary>Indexers answer a failure status other than 2 without reporting any error.</summary>
        public static bool SilentIndexerFailure;

        /// <summary>The managed type tests ("btp_IsAssignable") throw.</summary>
        public static bool TypeTestRefused;

        public static void ThrowIfTypeTestRefused()
        {
            if (TypeTestRefused) throw new InvalidOperationException("the type test was refused");
        }
    }

    public static unsafe partial class Probe
    {
        [UnmanagedCallersOnly]
        public static void SetSilentHelperFailure(int on) => Switches.SilentHelperFailure = on != 0;

        [UnmanagedCallersOnly]
        public static void SetSilentIndexerFailure(int on) => Switches.SilentIndexerFailure = on != 0;

        [UnmanagedCallersOnly]
        public static void SetTypeTestRefused(int on) => Switches.TypeTestRefused = on != 0;
    }
}
