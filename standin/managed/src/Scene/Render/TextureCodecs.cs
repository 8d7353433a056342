using System;
using System.Collections.Generic;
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

    /// <summary>
    /// The process-wide registry of codecs. Decoding asks the decoders of the codecs in the
    /// order they were registered until one gives texture data (null: not its format; each
    /// decoder reads the stream's content from its start); encoding takes the first encoder
    /// whose file extension is the format (case and a leading dot aside). A codec object
    /// registered again replaces its earlier registration.
    /// </summary>
    public class TextureCodec : TextureCodecMembers
    {
        private static readonly List<ITextureCodec> Codecs = new List<ITextureCodec>();
        private static readonly object Gate = new object();

        public TextureCodec()
        {
        }

        public static new void RegisterCodec(ITextureCodec codec)
        {
            if (codec == null) throw new ArgumentNullException(nameof(codec));
            ITextureCodec replaced = null;
            lock (Gate)
            {
                int known = Codecs.FindIndex(c => c.Equals(codec) || ReferenceEquals(c, codec));
                if (known >= 0)
                {
                    replaced = Codecs[known];
                    Codecs.RemoveAt(known);
                }
                // a Python codec's proxy holds its own reference: the registry keeps it for the
                // life of the process, or until the codec is registered again
                Codecs.Add(codec);
            }
            if (!ReferenceEquals(replaced, codec)) RenderProxies.Release(replaced);
        }

        public static new string[] GetSupportedEncoderFormats()
        {
            var formats = new List<string>();
            foreach (ITextureEncoder encoder in Encoders())
            {
                string extension = Normalized(encoder.FileExtension);
                if (extension != null && !formats.Contains(extension)) formats.Add(extension);
            }
            return formats.ToArray();
        }

        public static new void Encode(TextureData texture, Stream stream, string format)
        {
            if (texture == null) throw new ArgumentNullException(nameof(texture));
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            string wanted = Normalized(format) ?? throw new ArgumentException("an encoding needs a format", nameof(format));
            foreach (ITextureEncoder encoder in Encoders())
            {
                if (Normalized(encoder.FileExtension) != wanted) continue;
                // the encoder writes into a stream of its own (a stream handed to Python code
                // is its for the call), which then goes to the caller's
                using (var written = new MemoryStream())
                {
                    encoder.Encode(texture, written);
                    written.Position = 0;
                    written.CopyTo(stream);
                }
                return;
            }
            throw new NotSupportedException("no registered encoder writes the format '" + format + "'");
        }

        public static new TextureData Decode(Stream stream, bool reverse_y)
        {
            if (stream == null) throw new ArgumentNullException(nameof(stream));
            // read once: each decoder gets the bytes from the start, in a stream of its own
            var content = new MemoryStream();
            stream.CopyTo(content);
            return TryDecode(content.ToArray(), reverse_y) ?? throw new NotSupportedException("no registered decoder reads the stream");
        }

        /// <summary>The texture data the first registered decoder that reads the bytes gives, or null.</summary>
        internal static TextureData TryDecode(byte[] bytes, bool reverse_y)
        {
            foreach (ITextureCodec codec in Registered())
            {
                ITextureDecoder[] decoders = codec.GetDecoders();
                if (decoders == null) continue;
                foreach (ITextureDecoder decoder in decoders)
                {
                    if (decoder == null) continue;
                    TextureData decoded = decoder.Decode(new MemoryStream(bytes, false), reverse_y);
                    if (decoded != null) return decoded;
                }
            }
            return null;
        }

        /// <summary>The codecs registered so far, in order.</summary>
        public static ITextureCodec[] Registered()
        {
            lock (Gate) return Codecs.ToArray();
        }

        private static IEnumerable<ITextureEncoder> Encoders()
        {
            foreach (ITextureCodec codec in Registered())
            {
                ITextureEncoder[] encoders = codec.GetEncoders();
                if (encoders == null) continue;
                foreach (ITextureEncoder encoder in encoders)
                    if (encoder != null) yield return encoder;
            }
        }

        private static string Normalized(string format)
        {
            if (format == null) return null;
            format = format.Trim().TrimStart('.').ToLowerInvariant();
            return format.Length == 0 ? null : format;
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
