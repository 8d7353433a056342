using System.Runtime.InteropServices;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>The OBJ reader's settings, as the tests set them.</summary>
    public static unsafe partial class Probe
    {
        /// <summary>Sets the bytes an OBJ's window holds at first; returns the size it replaces.</summary>
        [UnmanagedCallersOnly]
        public static int SetObjWindow(int size)
        {
            int before = Zorvik.Orbyte.Formats.ObjFiles.WindowSize;
            Zorvik.Orbyte.Formats.ObjFiles.WindowSize = size;
            return before;
        }
    }
}
