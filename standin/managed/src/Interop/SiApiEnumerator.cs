using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>The fixed shim of System.Collections.IEnumerator.</summary>
    public static unsafe class SiApiEnumerator
    {
        private const int WriteTable = 1;
        private const int WriteSysObj = 0;
        private const int WriteBool = 1;
        private const int WriteLong = 2;
        private const int WriteLongLong = 4;
        private const int WriteDouble = 6;

        /// <summary>0 with the next item (a new Python reference), 1 at the end, 2 on failure (error pending).</summary>
        [UnmanagedCallersOnly]
        public static int MoveNext(IntPtr enumerator, IntPtr* item)
        {
            try
            {
                var source = (IEnumerator)Handles.Get(enumerator);
                if (!source.MoveNext()) return 1;
                IntPtr value = ToPython(source.Current);
                if (value == IntPtr.Zero) return 2;
                *item = value;
                return 0;
            }
            catch (Exception e) { Native.Report(e); return 2; }
        }

        [UnmanagedCallersOnly] public static int btp_IsAssignable(VariantArg* value) => SiApiDisposable.InterfaceCasts<IEnumerator>.IsAssignable(value);
        [UnmanagedCallersOnly] public static int btp_TypeOf(IntPtr* type) => SiApiDisposable.InterfaceCasts<IEnumerator>.TypeOf(type);
        [UnmanagedCallersOnly] public static int btp_CastTo(VariantArg* value, IntPtr* result) => SiApiDisposable.InterfaceCasts<IEnumerator>.CastTo(value, result);
        [UnmanagedCallersOnly] public static int btp_CastAs(VariantArg* value, IntPtr* result) => SiApiDisposable.InterfaceCasts<IEnumerator>.CastAs(value, result);

        /// <summary>
        /// A managed item as a new Python object, through the registered builders: the
        /// scalars the write table knows, strings through the string builder, anything
        /// else as a System.Object (the write callback takes over the fresh handle).
        /// Zero with the Python error pending when a builder failed.
        /// </summary>
        internal static IntPtr ToPython(object value)
        {
            IntPtr* write = Native.StaticTables[WriteTable];
            switch (value)
            {
                case null: return ((delegate* unmanaged<IntPtr>)Native.ObjApi[0])();
                case string s: return Native.PyString(s);
                case bool b: return ((delegate* unmanaged<byte, IntPtr>)write[WriteBool])(b ? (byte)1 : (byte)0);
                case int i: return ((delegate* unmanaged<int, IntPtr>)write[WriteLong])(i);
                case long l: return ((delegate* unmanaged<long, IntPtr>)write[WriteLongLong])(l);
                case double d: return ((delegate* unmanaged<double, IntPtr>)write[WriteDouble])(d);
                default: return ((delegate* unmanaged<IntPtr, IntPtr>)write[WriteSysObj])(Handles.New(value));
            }
        }
    }
}
