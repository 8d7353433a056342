using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>The fixed shim of System.Collections.IEnumerator.</summary>
    public static unsafe class SiApiEnumerator
    {
        private static readonly ShimHelpers<IEnumerator> Shim = new ShimHelpers<IEnumerator>(null, "an IEnumerator");

        /// <summary>
        /// 0 with the next item (a new Python reference), 1 at the end, 2 on failure (error
        /// pending). The item crosses as the collection shims hand out their elements.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int MoveNext(IntPtr enumerator, IntPtr* item)
        {
            try
            {
                var source = (IEnumerator)Handles.Get(enumerator);
                if (!source.MoveNext()) return 1;
                *item = SiApiCollectionSupport.ToPython(source.Current);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 2); }
        }

        [UnmanagedCallersOnly] public static int btp_IsAssignable(VariantArg* value) => Shim.IsAssignableRecord(value);
        [UnmanagedCallersOnly] public static int btp_TypeOf(IntPtr* type) => Shim.TypeOf(type);
        [UnmanagedCallersOnly] public static int btp_CastTo(VariantArg* value, IntPtr* result) => Shim.CastToRecord(value, result);
        [UnmanagedCallersOnly] public static int btp_CastAs(VariantArg* value, IntPtr* result) => Shim.CastAsRecord(value, result);
    }
}
