using System;
using System.Runtime.InteropServices;
using Zorvik.Orbyte;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>A plain entity for the tests: the concrete entity types come with their own wrappers.</summary>
    public class ProbeEntity : Entity
    {
        public ProbeEntity()
            : base("probe entity")
        {
        }
    }

    public static unsafe partial class Probe
    {
        /// <summary>Attaches a new probe entity to the node.</summary>
        [UnmanagedCallersOnly]
        public static void AttachProbeEntity(IntPtr node)
        {
            try { Marshalling.FromHandle<Node>(node).AddEntity(new ProbeEntity()); }
            catch (Exception e) { Native.Report(e); }
        }

        /// <summary>The single-precision value a key frame holds, widened exactly.</summary>
        [UnmanagedCallersOnly]
        public static double ProbeKeyValue(IntPtr frame)
        {
            try { return Marshalling.FromHandle<Zorvik.Orbyte.Animation.KeyFrame>(frame).Value; }
            catch (Exception e) { Native.Report(e); return double.NaN; }
        }
    }
}
