using System;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>The fixed shim of System.IDisposable: type test, type object and casts.</summary>
    public static unsafe class SiApiDisposable
    {
        [UnmanagedCallersOnly] public static int btp_IsAssignable(VariantArg* value) => InterfaceCasts<IDisposable>.IsAssignable(value);
        [UnmanagedCallersOnly] public static int btp_TypeOf(IntPtr* type) => InterfaceCasts<IDisposable>.TypeOf(type);
        [UnmanagedCallersOnly] public static int btp_CastTo(VariantArg* value, IntPtr* result) => InterfaceCasts<IDisposable>.CastTo(value, result);
        [UnmanagedCallersOnly] public static int btp_CastAs(VariantArg* value, IntPtr* result) => InterfaceCasts<IDisposable>.CastAs(value, result);

        /// <summary>
        /// The type members every fixed interface shim has, over the managed type
        /// hierarchy of the object behind a handle record. A cast answers 1 with a
        /// fresh handle (null for a null reference); "to" fails like a managed cast
        /// expression, "as" answers 0 for an object of another type.
        /// </summary>
        internal static class InterfaceCasts<T> where T : class
        {
            private static object Target(VariantArg* value)
            {
                if (value == null) throw new ArgumentNullException(nameof(value));
                if (value->Kind > 1) throw new ArgumentException("a handle record of kind " + value->Kind + " carries no managed object");
                return Handles.Get(value->Value);
            }

            public static int IsAssignable(VariantArg* value)
            {
                try { return Target(value) is T ? 1 : 0; }
                catch (Exception e) { Native.Report(e); return 0; }
            }

            public static int TypeOf(IntPtr* type)
            {
                try
                {
                    *type = Handles.New(typeof(T));
                    return 1;
                }
                catch (Exception e) { Native.Report(e); return 0; }
            }

            public static int CastTo(VariantArg* value, IntPtr* result)
            {
                try
                {
                    *result = Handles.New((T)Target(value));
                    return 1;
                }
                catch (Exception e) { Native.Report(e); return -1; }
            }

            public static int CastAs(VariantArg* value, IntPtr* result)
            {
                try
                {
                    if (!(Target(value) is T target)) return 0;
                    *result = Handles.New(target);
                    return 1;
                }
                catch (Exception e) { Native.Report(e); return -1; }
            }
        }
    }
}
