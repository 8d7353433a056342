using System;
using System.IO;
using Zorvik.Tesmar.Generic;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Orbyte.Render
{
    /// <summary>A codec: the decoders and encoders it offers.</summary>
    [PythonImplemented(typeof(PythonTextureCodec))]
    public interface ITextureCodec
    {
        ITextureDecoder[] GetDecoders();

        ITextureEncoder[] GetEncoders();
    }

    /// <summary>Reads texture data from a stream.</summary>
    [PythonImplemented(typeof(PythonTextureDecoder))]
    public interface ITextureDecoder
    {
        TextureData Decode(Stream stream, bool reverse_y);
    }

    /// <summary>Writes texture data to a stream, in the format of its file extension.</summary>
    [PythonImplemented(typeof(PythonTextureEncoder))]
    public interface ITextureEncoder
    {
        void Encode(TextureData texture, Stream stream);

        string FileExtension { get; }
    }

    /// <summary>The registry of codecs; registering, listing and coding are not built yet.</summary>
    public class TextureCodec : TextureCodecMembers
    {
        public TextureCodec()
        {
        }
    }

    /// <summary>A Python implementation of ITextureCodec handed to the managed side.</summary>
    public sealed unsafe class PythonTextureCodec : PythonImplementation, ITextureCodec
    {
        private const int GetDecodersSlot = 18, GetEncodersSlot = 19;

        // The sub-tables of the decoder (269F2716) and encoder (E4E20762) elements in the
        // generic callback table's order, through which a Python list or sequence is read.
        private const int DecoderListTable = 4, DecoderSequenceTable = 25;
        private const int EncoderListTable = 5, EncoderSequenceTable = 26;

        public PythonTextureCodec(IntPtr python)
            : base(python)
        {
        }

        public ITextureDecoder[] GetDecoders()
        {
            var record = default(VariantArg);
            IntPtr made = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, VariantArg*, IntPtr*, int>)Marshalling.Upcall(GetDecodersSlot, "get_decoders"))(
                Python, &record, &made);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("get_decoders");
                return GenericCallbacks.ArrayArg<ITextureDecoder, VariantArg, VariantIn<ITextureDecoder>>(
                    &record, DecoderListTable, DecoderSequenceTable);
            }
            finally
            {
                Marshalling.DecRef(made);
            }
        }

        public ITextureEncoder[] GetEncoders()
        {
            var record = default(VariantArg);
            IntPtr made = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, VariantArg*, IntPtr*, int>)Marshalling.Upcall(GetEncodersSlot, "get_encoders"))(
                Python, &record, &made);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("get_encoders");
                return GenericCallbacks.ArrayArg<ITextureEncoder, VariantArg, VariantIn<ITextureEncoder>>(
                    &record, EncoderListTable, EncoderSequenceTable);
            }
            finally
            {
                Marshalling.DecRef(made);
            }
        }
    }

    /// <summary>A Python implementation of ITextureDecoder handed to the managed side.</summary>
    public sealed unsafe class PythonTextureDecoder : PythonImplementation, ITextureDecoder
    {
        private const int DecodeSlot = 20;

        public PythonTextureDecoder(IntPtr python)
            : base(python)
        {
        }

        public TextureData Decode(Stream stream, bool reverse_y)
        {
            IntPtr* made = stackalloc IntPtr[3];
            for (int i = 0; i < 3; i++) made[i] = IntPtr.Zero;
            IntPtr texture = IntPtr.Zero;
            // the stream record's handle goes to the upcall; the answer's handle is borrowed
            // from the wrapper in the last slot, so it is read before the slots are released
            var upcall = (delegate* unmanaged<IntPtr, VariantArg, byte, IntPtr*, IntPtr*, int>)Marshalling.Upcall(
                DecodeSlot, "decode");
            int done = upcall(Python, Marshalling.StreamResult(stream), (byte)(reverse_y ? 1 : 0), &texture, made);
            TextureData decoded = done != 0 ? Marshalling.FromHandle<TextureData>(texture) : null;
            Upcalls.Finish(done, made, 3, "decode");
            return decoded;
        }
    }

    /// <summary>A Python implementation of ITextureEncoder handed to the managed side.</summary>
    public sealed unsafe class PythonTextureEncoder : PythonImplementation, ITextureEncoder
    {
        private const int EncodeSlot = 21, FileExtensionSlot = 22;

        public PythonTextureEncoder(IntPtr python)
            : base(python)
        {
        }

        public void Encode(TextureData texture, Stream stream)
        {
            IntPtr* made = stackalloc IntPtr[3];
            for (int i = 0; i < 3; i++) made[i] = IntPtr.Zero;
            var upcall = (delegate* unmanaged<IntPtr, IntPtr, VariantArg, IntPtr*, int>)Marshalling.Upcall(EncodeSlot, "encode");
            int done = upcall(Python, Marshalling.ToHandle(texture), Marshalling.StreamResult(stream), made);
            Upcalls.Finish(done, made, 3, "encode");
        }

        public string FileExtension => Marshalling.UpcallString(FileExtensionSlot, "file_extension", Python);
    }
}
