using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>The exchange service: callback registration and release of handles.</summary>
    public static unsafe class ExchangeHost
    {
        private const string TypeName = "Zorvik.Tesmar.Interop.ExchangeHost";

        [UnmanagedCallersOnly]
        public static IntPtr GetTypeName()
        {
            try { return Native.PyString(TypeName); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static void SetExceptionCallback(IntPtr fn)
        {
            Native.NoteStartCall(nameof(SetExceptionCallback));
            Native.ExceptionCallback = (delegate* unmanaged<IntPtr, IntPtr, void>)fn;
        }

        [UnmanagedCallersOnly]
        public static void SetCatchAndClearErrorCallback(IntPtr fn)
        {
            Native.NoteStartCall(nameof(SetCatchAndClearErrorCallback));
            Native.CatchAndClearError = (delegate* unmanaged<IntPtr*, PyStringArg*, int>)fn;
        }

        [UnmanagedCallersOnly]
        public static void SetU16StrBuilderCallback(IntPtr fn)
        {
            Native.NoteStartCall(nameof(SetU16StrBuilderCallback));
            Native.U16BufferBuilder = (delegate* unmanaged<ushort*, int, IntPtr>)fn;
        }

        [UnmanagedCallersOnly]
        public static void SetPyUnraisableStrBuilderCallback(IntPtr fn)
        {
            Native.NoteStartCall(nameof(SetPyUnraisableStrBuilderCallback));
            Native.UnraisableStrBuilder = (delegate* unmanaged<ushort*, int, IntPtr>)fn;
        }

        [UnmanagedCallersOnly]
        public static void SetPyStrBuilderCallback(IntPtr fn)
        {
            Native.NoteStartCall(nameof(SetPyStrBuilderCallback));
            Native.StrBuilder = (delegate* unmanaged<ushort*, int, IntPtr>)fn;
        }

        [UnmanagedCallersOnly]
        public static void SetPyBytesBuilderCallback(IntPtr fn)
        {
            Native.NoteStartCall(nameof(SetPyBytesBuilderCallback));
            Native.BytesBuilder = (delegate* unmanaged<byte*, int, IntPtr>)fn;
        }

        [UnmanagedCallersOnly]
        public static void SetPyObjApiCallbacks(IntPtr* table)
        {
            Native.NoteStartCall(nameof(SetPyObjApiCallbacks));
            Native.ObjApi = table;
        }

        [UnmanagedCallersOnly]
        public static void SetPyStaticCallbacks(IntPtr** tables)
        {
            Native.NoteStartCall(nameof(SetPyStaticCallbacks));
            Native.StaticTables = tables;
        }

        [UnmanagedCallersOnly]
        public static void SetPyGenericCallbacks(IntPtr** tables)
        {
            Native.NoteStartCall(nameof(SetPyGenericCallbacks));
            Native.GenericTables = tables;
        }

        [UnmanagedCallersOnly]
        public static void SetPyToCsReglTpFx(IntPtr* table)
        {
            Native.NoteStartCall(nameof(SetPyToCsReglTpFx));
            Native.Upcalls = table;
        }

        /// <summary>
        /// Frees a handle; a Python holder whose last handle this was lets go of its Python
        /// objects here, and a Python error that raised stays pending as it is.
        /// </summary>
        [UnmanagedCallersOnly]
        public static void FreeInstance(IntPtr handle) => Free(handle);

        // The body of FreeInstance: an ordinary method, which the runtime compiles again, optimised,
        // once busy (an entry point keeps its first code for good).
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void Free(IntPtr handle)
        {
            try
            {
                Zorvik.Tesmar.Testing.Switches.ThrowIfReleaseRefused(handle);
                Handles.Free(handle);
            }
            catch (Exception e) { PyStreamProxy.Report(e); }
        }

        [UnmanagedCallersOnly]
        public static void InitServices()
        {
            Native.InitServicesCalls++;
            Native.NoteStartCall(nameof(InitServices));
            Zorvik.Orbyte.Formats.Warmup.Start();
        }

        /// <summary>A fresh handle to the boxed value behind a value handle (the box is shared).</summary>
        [UnmanagedCallersOnly]
        public static IntPtr BoxStcTarget(IntPtr handle)
        {
            try { return Handles.New(Handles.Get(handle)); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
