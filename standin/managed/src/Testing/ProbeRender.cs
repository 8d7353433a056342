using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using Zorvik.Orbyte.Render;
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
    }
}
