using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The fixed shim of ReadOnlyCollectionBase: the type members only. The collection operations of
    /// its wrapper run through the ICollection shim on the same handle.
    /// </summary>
    public static unsafe class SiApiReadOnlyCollectionBase
    {
        private const string Shim = "ReadOnlyCollectionBase";

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_IsAssignable");
                return Handles.Get(handle) is ReadOnlyCollectionBase ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_TypeOf");
                *type = Handles.New(typeof(ReadOnlyCollectionBase));
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_CastTo(VariantArg* value, IntPtr* result)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_CastTo");
                object target = SiApiCollectionSupport.FromSource(value);
                if (target == null)
                {
                    *result = IntPtr.Zero;
                    return 1;
                }
                if (!(target is ReadOnlyCollectionBase)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        [UnmanagedCallersOnly]
        public static int btp_ReInterpretObj(IntPtr handle, IntPtr* result)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_ReInterpretObj");
                object target = Handles.Get(handle);
                if (target != null && !(target is ReadOnlyCollectionBase))
                    throw new InvalidCastException("the object is a " + target.GetType().FullName + ", not a ReadOnlyCollectionBase");
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_CastAs(IntPtr handle, IntPtr* result)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_CastAs");
                object target = Handles.Get(handle);
                if (!(target is ReadOnlyCollectionBase)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }
    }
}
