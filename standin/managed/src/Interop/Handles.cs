using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// Every managed object handed to the native side travels as a fresh GC handle.
    /// The table counts what is live so tests can prove each handle is released once.
    /// </summary>
    public static class Handles
    {
        private static readonly HashSet<IntPtr> Live = new HashSet<IntPtr>();
        public static long Allocated;
        public static long Released;
        public static long DoubleReleased;

        public static IntPtr New(object value)
        {
            if (value == null) return IntPtr.Zero;
            IntPtr h = GCHandle.ToIntPtr(GCHandle.Alloc(value));
            Live.Add(h);
            Allocated++;
            return h;
        }

        public static object Get(IntPtr handle)
        {
            if (handle == IntPtr.Zero) return null;
            if (!Live.Contains(handle)) throw new ObjectDisposedException("handle", "The handle 0x" + handle.ToString("x") + " is not live");
            return GCHandle.FromIntPtr(handle).Target;
        }

        public static void Free(IntPtr handle)
        {
            if (handle == IntPtr.Zero) return;
            if (!Live.Remove(handle))
            {
                DoubleReleased++;
                return;
            }
            Released++;
            GCHandle.FromIntPtr(handle).Free();
        }

        public static int LiveCount => Live.Count;
    }
}
