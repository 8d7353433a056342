using System;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Generic
{
    /// <summary>The type test behind System.Type parameters.</summary>
    public static class WrpQr_Type_1DFEF1EF
    {
        /// <summary>Non-zero when the object behind the handle is a System.Type.</summary>
        [UnmanagedCallersOnly]
        public static int btp_IsAssignable(IntPtr handle)
        {
            try { return Handles.Get(handle) is Type ? 1 : 0; }
            catch (Exception e) { Native.Report(e); return 0; }
        }
    }
}
