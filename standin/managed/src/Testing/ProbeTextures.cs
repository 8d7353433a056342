using System;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.Render;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>What managed code does with texture data besides the Python members.</summary>
    public static unsafe partial class Probe
    {
        /// <summary>
        /// Writes into the data of a pixel mapping (by handle) the bytes start, start + 1,
        /// ... (modulo 256), as managed code that maps pixels for writing does. Returns 0, or
        /// -1 with the error reported.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int PixelMappingFill(IntPtr mapping, int start)
        {
            try
            {
                byte[] data = Marshalling.FromHandle<PixelMapping>(mapping).Data;
                for (int i = 0; i < data.Length; i++) data[i] = (byte)(start + i);
                return 0;
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>
        /// The grey level a model reading a texture (by handle) as numbers sees at (x, y), or
        /// NaN with the error reported.
        /// </summary>
        [UnmanagedCallersOnly]
        public static double TextureDataLevel(IntPtr texture, int x, int y)
        {
            try
            {
                return Marshalling.FromHandle<TextureData>(texture).ReadLevel(x, y);
            }
            catch (Exception e) { Native.Report(e); return double.NaN; }
        }
    }
}
