using System;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    public static unsafe partial class Probe
    {
        /// <summary>
        /// A fresh handle to a vertex of two fields, a Vector4 position (1, 2, 3, 4) and a single-precision
        /// weight nearest to 0.1, numbered `index`; its declaration's handle goes to `declaration`.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr NewVertex(int index, IntPtr* declaration)
        {
            try
            {
                var fields = new VertexDeclaration();
                fields.AddField(VertexFieldDataType.Vector4, VertexFieldSemantic.Position, 0, null);
                fields.AddField(VertexFieldDataType.Float, VertexFieldSemantic.Weight, 0, "weight");
                var vertex = new Vertex(fields, index, new[] { new Vector4(1, 2, 3, 4), new Vector4((float)0.1, 0, 0, 0) });
                *declaration = Handles.New(fields);
                return Handles.New(vertex);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    }
}
