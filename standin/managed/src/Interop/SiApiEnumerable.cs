using System;
using System.Collections;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>The fixed shim of System.Collections.IEnumerable.</summary>
    public static unsafe class SiApiEnumerable
    {
        private static readonly ShimHelpers<IEnumerable> Shim = new ShimHelpers<IEnumerable>(null, "an IEnumerable");

        private const int UcolTable = 4;
        private const int UcolGetEnumerator = 4;

        /// <summary>
        /// A managed enumerable standing for a Python object, as the assembly builds
        /// for a Python argument. It holds a reference to the object until its last
        /// handle is freed.
        /// </summary>
        public sealed class PythonBacked : IEnumerable, IPythonHolder
        {
            private IntPtr _python;
            public readonly bool StandsForIterator;

            public PythonBacked(IntPtr python, bool standsForIterator)
            {
                if (python == IntPtr.Zero) throw new ArgumentNullException(nameof(python));
                ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[1])(python);
                _python = python;
                StandsForIterator = standsForIterator;
            }

            /// <summary>The Python object, borrowed from the enumerable.</summary>
            public IntPtr Python =>
                _python != IntPtr.Zero ? _python : throw new ObjectDisposedException(nameof(PythonBacked));

            public IEnumerator GetEnumerator() =>
                throw new NotSupportedException("a Python-backed enumerable is enumerated from Python only");

            void IPythonHolder.ReleasePython()
            {
                IntPtr python = _python;
                _python = IntPtr.Zero;
                if (python != IntPtr.Zero) ((delegate* unmanaged<IntPtr, void>)Native.ObjApi[2])(python);
            }
        }

        /// <summary>
        /// 0 with the enumerator in `*result`: a fresh handle (kind 0), the Python
        /// iterator a proxy stands for (kind 2, borrowed), or a new Python iterator
        /// (kind 6, owned by the receiver); -1 on failure with the error pending.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int GetEnumerator(IntPtr enumerable, VariantArg* result)
        {
            try
            {
                object target = Handles.Get(enumerable);
                if (target is PythonBacked proxy)
                {
                    if (proxy.StandsForIterator)
                    {
                        // borrowed: the caller holds the enumerable's handle for the call
                        *result = new VariantArg { Kind = 2, Value = proxy.Python };
                        return 0;
                    }
                    var getIter = (delegate* unmanaged<IntPtr, IntPtr>)Native.StaticTables[UcolTable][UcolGetEnumerator];
                    IntPtr iterator = getIter(proxy.Python);
                    if (iterator == IntPtr.Zero) return -1;
                    *result = new VariantArg { Kind = 6, Value = iterator };
                    return 0;
                }
                IEnumerator enumerator = ((IEnumerable)target).GetEnumerator();
                *result = new VariantArg { Kind = 0, Value = Handles.New(enumerator) };
                return 0;
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        [UnmanagedCallersOnly] public static int btp_IsAssignable(VariantArg* value) => Shim.IsAssignableRecord(value);
        [UnmanagedCallersOnly] public static int btp_TypeOf(IntPtr* type) => Shim.TypeOf(type);
        [UnmanagedCallersOnly] public static int btp_CastTo(VariantArg* value, IntPtr* result) => Shim.CastToRecord(value, result);
        [UnmanagedCallersOnly] public static int btp_CastAs(VariantArg* value, IntPtr* result) => Shim.CastAsRecord(value, result);
    }
}
