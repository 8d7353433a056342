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

        /// <summary>The box the entity reports in its own coordinates (none by default).</summary>
        internal Zorvik.Orbyte.Utilities.BoundingBox Box { get; set; } = Zorvik.Orbyte.Utilities.BoundingBox.Null;

        public override Zorvik.Orbyte.Utilities.BoundingBox GetBoundingBox() => Box;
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

        /// <summary>Attaches a new probe entity with that box (minimum, maximum) to the node.</summary>
        [UnmanagedCallersOnly]
        public static void AttachProbeBox(IntPtr node, double x0, double y0, double z0, double x1, double y1, double z1)
        {
            try
            {
                var box = new Zorvik.Orbyte.Utilities.BoundingBox(x0, y0, z0, x1, y1, z1);
                Marshalling.FromHandle<Node>(node).AddEntity(new ProbeEntity { Box = box });
            }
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
