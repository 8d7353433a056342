using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// A managed object that holds references to Python objects. The interpreter lock
    /// is held only on the thread of a Python call, so such an object lets go of them
    /// there: when it is disposed, or when the last handle to it is freed. There is no
    /// finalizer to fall back on, since a finalizer runs on a thread of its own.
    /// </summary>
    public interface IPythonHolder
    {
        /// <summary>Releases the Python references still held; called once, when the last handle goes.</summary>
        void ReleasePython();
    }

    /// <summary>
    /// Every managed object handed to the native side travels as a fresh GC handle.
    /// The table counts what is live so tests can prove each handle is released once.
    /// Everything here runs on the thread of a Python call, under the interpreter lock,
    /// which serialises it.
    /// </summary>
    public static class Handles
    {
        // the handles' bits as numbers, in a set of the assembly's own (see HandleSet)
        private static readonly HandleSet Live = new HandleSet();
        /// <summary>Live handles per Python holder: the holder lets go when its count reaches zero.</summary>
        private static readonly Dictionary<object, int> HolderHandles =
            new Dictionary<object, int>(ReferenceEqualityComparer.Instance);
        public static long Allocated;
        public static long Released;
        public static long DoubleReleased;

        public static IntPtr New(object value)
        {
            if (value == null) return IntPtr.Zero;
            IntPtr h = GCHandle.ToIntPtr(GCHandle.Alloc(value));
            Live.Add((long)h);
            Allocated++;
            if (value is IPythonHolder)
            {
                HolderHandles.TryGetValue(value, out int count);
                HolderHandles[value] = count + 1;
            }
            return h;
        }

        public static object Get(IntPtr handle)
        {
            if (handle == IntPtr.Zero) return null;
            if (!Live.Contains((long)handle)) throw new ObjectDisposedException("handle", "The handle 0x" + handle.ToString("x") + " is not live");
            return GCHandle.FromIntPtr(handle).Target;
        }

        /// <summary>
        /// Frees the handle; when it was the last one to a Python holder, the holder lets
        /// go of its Python objects now, which may run Python code (a flush, a finalizer).
        /// </summary>
        public static void Free(IntPtr handle)
        {
            if (handle == IntPtr.Zero) return;
            if (!Live.Remove((long)handle))
            {
                DoubleReleased++;
                return;
            }
            Released++;
            GCHandle gcHandle = GCHandle.FromIntPtr(handle);
            object target = gcHandle.Target;
            gcHandle.Free();
            // the tables are settled before the holder runs Python code, which may free handles in turn
            if (target is IPythonHolder holder && LastHandleGone(holder)) holder.ReleasePython();
        }

        private static bool LastHandleGone(IPythonHolder holder)
        {
            if (!HolderHandles.TryGetValue(holder, out int count)) return false;
            if (count > 1)
            {
                HolderHandles[holder] = count - 1;
                return false;
            }
            HolderHandles.Remove(holder);
            return true;
        }

        public static int LiveCount => Live.Count;
    }
}
