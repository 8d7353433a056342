using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The fixed shim of CollectionBase: the type members only. The collection operations of
    /// its wrapper run through the IList and ICollection shims on the same handle.
    /// </summary>
    public static unsafe class SiApiCollectionBase
    {
        private const string Shim = "CollectionBase";

        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(IntPtr handle)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_IsAssignable");
                return Handles.Get(handle) is CollectionBase ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        [UnmanagedCallersOnly]
        public static int btp_TypeOf(IntPtr* type)
        {
            try
            {
                SiApiCollectionSupport.Enter(Shim, "btp_TypeOf");
                *type = Handles.New(typeof(CollectionBase));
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
                if (!(target is CollectionBase)) return 0;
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
                if (target != null && !(target is CollectionBase))
                    throw new InvalidCastException("the object is a " + target.GetType().FullName + ", not a CollectionBase");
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
                if (!(target is CollectionBase)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }
    }
}
