using System;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>The object service: string form, hash, equality, run-time type and disposal.</summary>
    public static unsafe class ObjectHost
    {
        private static int ToStringOf(IntPtr handle, IntPtr* slot)
        {
            try
            {
                object target = Handles.Get(handle);
                IntPtr s = Native.PyString(target?.ToString() ?? string.Empty);
                if (s == IntPtr.Zero) return 0;
                *slot = s;
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        private static int HashOf(IntPtr handle)
        {
            try { return Handles.Get(handle)?.GetHashCode() ?? 0; }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        private static byte EqualsOf(IntPtr handle, VariantArg* other)
        {
            try
            {
                object self = Handles.Get(handle);
                if (other == null || other->Kind > 1) return 0;
                return Equals(self, Handles.Get(other->Value)) ? (byte)1 : (byte)0;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        private static int TypeOf(IntPtr handle, IntPtr* slot)
        {
            try
            {
                object target = Handles.Get(handle);
                if (target == null) return 0;
                *slot = Handles.New(target.GetType());
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        [UnmanagedCallersOnly] public static int ToStringOfObj(IntPtr h, IntPtr* slot) => ToStringOf(h, slot);
        [UnmanagedCallersOnly] public static int ToStringOfStc(IntPtr h, IntPtr* slot) => ToStringOf(h, slot);
        [UnmanagedCallersOnly] public static int GetHashOfObj(IntPtr h) => HashOf(h);
        [UnmanagedCallersOnly] public static int GetHashOfStc(IntPtr h) => HashOf(h);
        [UnmanagedCallersOnly] public static byte IsEqualsOfObj(IntPtr h, VariantArg* other) => EqualsOf(h, other);
        [UnmanagedCallersOnly] public static byte IsEqualsOfStc(IntPtr h, VariantArg* other) => EqualsOf(h, other);

        [UnmanagedCallersOnly]
        public static byte IsTypeOf(IntPtr h, IntPtr typeHandle)
        {
            try
            {
                object target = Handles.Get(h);
                return Handles.Get(typeHandle) is Type t && t.IsInstanceOfType(target) ? (byte)1 : (byte)0;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr GetTypeName(IntPtr h)
        {
            try { return Native.PyString(Handles.Get(h)?.GetType().FullName); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly] public static int GetObjType(IntPtr h, IntPtr* slot) => TypeOf(h, slot);
        [UnmanagedCallersOnly] public static int GetStcType(IntPtr h, IntPtr* slot) => TypeOf(h, slot);

        [UnmanagedCallersOnly]
        public static void Dispose(IntPtr h)
        {
            try { (Handles.Get(h) as IDisposable)?.Dispose(); }
            catch (Exception e) { Native.Report(e); }
        }
    }
}
