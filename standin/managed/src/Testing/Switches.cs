using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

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

        /// <summary>
        /// FreeInstance refuses every release while set: the handle stays live and the release
        /// reports an error. Switching it off carries the refused releases out.
        /// </summary>
        public static bool ReleaseRefused;

        // The lists of the switches are made as a switch first needs them, never by the first
        // call of a shim: the switches are read on every call, and a process that never sets
        // one makes neither list nor the code of its type.
        private static class Refused
        {
            internal static readonly List<IntPtr> Releases = new List<IntPtr>();
        }

        public static void ThrowIfReleaseRefused(IntPtr handle)
        {
            if (!ReleaseRefused || handle == IntPtr.Zero) return;
            Refused.Releases.Add(handle);
            throw new InvalidOperationException("the release of a handle was refused on request");
        }

        internal static void AllowReleases()
        {
            ReleaseRefused = false;
            var refused = new List<IntPtr>(Refused.Releases);
            Refused.Releases.Clear();
            foreach (IntPtr handle in refused) Handles.Free(handle);
        }

        /// <summary>The generated shims note each member they run, by binding name, while set.</summary>
        public static bool TraceCalls;

        private static class Traced
        {
            internal static readonly List<object> Members = new List<object>();
        }

        public static void Note(string member)
        {
            if (TraceCalls) Traced.Members.Add(member);
        }

        internal static List<object> TakeTrace()
        {
            var taken = new List<object>(Traced.Members);
            Traced.Members.Clear();
            return taken;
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

        [UnmanagedCallersOnly]
        public static void SetReinterpretResultRefused(int on) => SiApiCollectionSupport.ReinterpretResultRefused = on != 0;

        [UnmanagedCallersOnly]
        public static void SetReleaseRefused(int on)
        {
            try
            {
                if (on != 0) Switches.ReleaseRefused = true;
                else Switches.AllowReleases();
            }
            catch (Exception e) { Native.Report(e); }
        }

        [UnmanagedCallersOnly]
        public static void SetTraceCalls(int on) => Switches.TraceCalls = on != 0;

        /// <summary>The shim members run since the last call, as a Python list of "Type.member" texts.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr TakeTrace()
        {
            try { return Marshalling.ToPython(Switches.TakeTrace()); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
