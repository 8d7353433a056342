using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.Render;
using Zorvik.Orbyte.Utilities;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>Python implementations of the render interfaces, used the way the renderer uses them.</summary>
    public static unsafe partial class Probe
    {
        /// <summary>
        /// Records on a Python ICommandList (borrowed) one command of each managed overload:
        /// draw(5, 10), draw(), draw_index(), draw_index(1, 2), push_constants(vertex and
        /// fragment stages, bytes 1..4), push_constants(vertex stage, bytes 7 8, 2),
        /// push_constants(compute stage, no data). Returns True.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr CommandListRecord(IntPtr implementation)
        {
            try
            {
                using var commands = new PythonCommandList(implementation);
                commands.Draw(5, 10);
                commands.Draw();
                commands.DrawIndex();
                commands.DrawIndex(1, 2);
                commands.PushConstants(ShaderStage.VertexShader | ShaderStage.FragmentShader, new byte[] { 1, 2, 3, 4 });
                commands.PushConstants(ShaderStage.VertexShader, new byte[] { 7, 8 }, 2);
                commands.PushConstants(ShaderStage.ComputeShader, null);
                return Marshalling.ToPython(true);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// Binds on a Python ICommandList (borrowed) a new stand-in pipeline, vertex buffer,
        /// index buffer and descriptor set, in that order. Returns True.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr CommandListBind(IntPtr implementation)
        {
            try
            {
                using var commands = new PythonCommandList(implementation);
                commands.BindPipeline(new Pipeline());
                commands.BindVertexBuffer(new VertexBuffer());
                commands.BindIndexBuffer(new IndexBuffer());
                commands.BindDescriptorSet(new DescriptorSet());
                return Marshalling.ToPython(true);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The indices a stand-in index buffer (by handle) holds, joined by commas.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr IndexBufferIndices(IntPtr handle)
        {
            try
            {
                var buffer = (IndexBuffer)Handles.Get(handle);
                return Marshalling.ToPython(string.Join(",", buffer.Indices));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// Adds to a Python IRenderQueue (borrowed) a new stand-in pipeline in the opaque
        /// group, the resource "terrain" and sub-entity 3. Returns True.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr RenderQueueAdd(IntPtr implementation)
        {
            try
            {
                using var queue = new PythonRenderQueue(implementation);
                queue.Add(RenderQueueGroupId.Opaque, new Pipeline(), "terrain", 3);
                return Marshalling.ToPython(true);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// What a Python ITextureCodec (borrowed) offers: its decoders' managed types, then
        /// its encoders' file extensions, "decoders|extensions" joined by commas ("null" for none).
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr TextureCodecOffers(IntPtr implementation)
        {
            try
            {
                using var codec = new PythonTextureCodec(implementation);
                ITextureDecoder[] decoders = codec.GetDecoders();
                ITextureEncoder[] encoders = codec.GetEncoders();
                var seen = new List<string>();
                if (encoders != null)
                    foreach (ITextureEncoder encoder in encoders) seen.Add(encoder.FileExtension ?? "None");
                string decoded = decoders == null ? "null" : string.Join(",", Array.ConvertAll(decoders, d => d.GetType().Name));
                return Marshalling.ToPython(decoded + "|" + (encoders == null ? "null" : string.Join(",", seen)));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// Decodes the bytes "img" with a Python ITextureDecoder (borrowed), the y axis reversed,
        /// then encodes a new 2 x 3 texture into a memory stream with a Python ITextureEncoder
        /// (borrowed): "the decoded texture's width (or null)|the bytes the encoder wrote".
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr TextureCoding(IntPtr decoderImplementation, IntPtr encoderImplementation)
        {
            try
            {
                using var decoder = new PythonTextureDecoder(decoderImplementation);
                using var encoder = new PythonTextureEncoder(encoderImplementation);
                TextureData decoded = decoder.Decode(new MemoryStream(new byte[] { (byte)'i', (byte)'m', (byte)'g' }), true);
                var written = new MemoryStream();
                encoder.Encode(new TextureData(2, 3, PixelFormat.R8G8B8), written);
                string text = System.Text.Encoding.ASCII.GetString(written.ToArray());
                return Marshalling.ToPython((decoded == null ? "null" : decoded.Width.ToString()) + "|" + text);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }
    
        /// <summary>
        /// Runs the two upcalls whose Python-object argument may be missing with no object:
        /// push_constants(fragment stage, no data, 5) on a Python ICommandList, then add(background
        /// group, no pipeline, no resource, 7) on a Python IRenderQueue (both borrowed). Returns True.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr RenderNullArguments(IntPtr commandList, IntPtr renderQueue)
        {
            try
            {
                using var commands = new PythonCommandList(commandList);
                using var queue = new PythonRenderQueue(renderQueue);
                commands.PushConstants(ShaderStage.FragmentShader, null, 5);
                queue.Add(RenderQueueGroupId.Background, null, null, 7);
                return Marshalling.ToPython(true);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// Adds `count` entries (the main group, one pipeline, the resource "r", sub-entity i)
        /// to a Python IRenderQueue (borrowed), inside this one call. Returns the count added.
        /// </summary>
        [UnmanagedCallersOnly]
        public static int RenderQueueLoop(IntPtr implementation, int count)
        {
            try
            {
                using var queue = new PythonRenderQueue(implementation);
                using var pipeline = new Pipeline();
                for (int i = 0; i < count; i++) queue.Add(RenderQueueGroupId.Main, pipeline, "r", i);
                return count;
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>
        /// Rasterises plain data: `count` triangles of 12 doubles each (three corners, then the
        /// diffuse colour), 16 doubles each of the view and projection matrices (rows), the
        /// background colour and the ambient light (3 doubles each), `lightCount` lights of 7
        /// doubles (1 for a point light or 0 for a directional one, its position or direction,
        /// its colour), into `pixels` (width x height x 4 bytes, RGBA, top row first). Returns
        /// the number of triangles that left pixels, -1 on failure (reported).
        /// </summary>
        [UnmanagedCallersOnly]
        public static int Rasterize(double* triangles, int count, double* view, double* projection, double* background,
                                    double* ambient, double* lights, int lightCount, int width, int height, byte* pixels)
        {
            try
            {
                var image = new SoftwareRasterizer(width, height)
                {
                    View = MatrixOf(view),
                    Projection = MatrixOf(projection),
                    Background = new Vector3(background[0], background[1], background[2]),
                    Ambient = new Vector3(ambient[0], ambient[1], ambient[2]),
                };
                image.Clear();
                for (int i = 0; i < lightCount; i++)
                {
                    double* l = lights + 7 * i;
                    var where = new Vector3(l[1], l[2], l[3]);
                    var color = new Vector3(l[4], l[5], l[6]);
                    image.Lights.Add(l[0] != 0 ? RasterLight.Point(where, color) : RasterLight.Directional(where, color));
                }
                for (int i = 0; i < count; i++)
                {
                    double* t = triangles + 12 * i;
                    image.DrawTriangle(new Vector3(t[0], t[1], t[2]), new Vector3(t[3], t[4], t[5]),
                                       new Vector3(t[6], t[7], t[8]), new Vector3(t[9], t[10], t[11]));
                }
                Marshal.Copy(image.Pixels, 0, (IntPtr)pixels, image.Pixels.Length);
                return image.TrianglesDrawn;
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>The perspective (fieldOfView above 0) or orthographic (height from -fieldOfView) projection into 16 doubles.</summary>
        [UnmanagedCallersOnly]
        public static int RasterProjection(double fieldOfView, double aspect, double near, double far, double* out16)
        {
            try
            {
                Matrix4 m = fieldOfView > 0 ? SoftwareRasterizer.Perspective(fieldOfView, aspect, near, far)
                                                      : SoftwareRasterizer.Orthographic(-fieldOfView * aspect, -fieldOfView, near, far);
                for (int i = 0; i < 16; i++) out16[i] = m[i / 4, i % 4];
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        /// <summary>The view transform of an eye looking at a target (3 doubles each, then up) into 16 doubles.</summary>
        [UnmanagedCallersOnly]
        public static int RasterLookAt(double* eye, double* target, double* up, double* out16)
        {
            try
            {
                Matrix4 m = SoftwareRasterizer.LookAt(new Vector3(eye[0], eye[1], eye[2]),
                    new Vector3(target[0], target[1], target[2]), new Vector3(up[0], up[1], up[2]));
                for (int i = 0; i < 16; i++) out16[i] = m[i / 4, i % 4];
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        private static Matrix4 MatrixOf(double* m)
        {
            var elements = new double[16];
            for (int i = 0; i < 16; i++) elements[i] = m[i];
            return new Matrix4(elements);
        }
    }
}
