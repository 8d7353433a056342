using System;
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

    /// <summary>Reads texture data from a stream; decoding is wrapped later.</summary>
    [PythonImplemented(typeof(PythonTextureDecoder))]
    public interface ITextureDecoder
    {
    }

    /// <summary>Writes texture data to a stream; encoding is wrapped later.</summary>
    [PythonImplemented(typeof(PythonTextureEncoder))]
    public interface ITextureEncoder
    {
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
    public sealed class PythonTextureDecoder : PythonImplementation, ITextureDecoder
    {
        public PythonTextureDecoder(IntPtr python)
            : base(python)
        {
        }
    }

    /// <summary>A Python implementation of ITextureEncoder handed to the managed side.</summary>
    public sealed class PythonTextureEncoder : PythonImplementation, ITextureEncoder
    {
        private const int FileExtensionSlot = 22;

        public PythonTextureEncoder(IntPtr python)
            : base(python)
        {
        }

        public string FileExtension => Marshalling.UpcallString(FileExtensionSlot, "file_extension", Python);
    }

    /// <summary>The stand-in's own decoder, made by tests through its public constructor.</summary>
    public sealed class TextureDecoder : ITextureDecoder
    {
        public TextureDecoder()
        {
        }
    }
}
