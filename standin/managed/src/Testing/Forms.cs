using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using Zorvik.Tesmar.Interop;

// The small model behind the test-only types of api/testing/: each member does
// something a test can check from Python (an echo, a count, a flag).
namespace Zorvik.Orbyte.Testing
{
    /// <summary>A type exposed without members.</summary>
    public sealed class Blank
    {
    }

    public enum Mode
    {
        Off = 0,
        On = 1,
    }

    /// <summary>A named, disposable object with members of every form.</summary>
    public class Gadget : IDisposable
    {
        private static readonly Dictionary<string, Gadget> Registry = new Dictionary<string, Gadget>();

        public Gadget(string name)
        {
            Name = name ?? DefaultName;
            Made++;
            Registry[Name] = this;
        }

        public static string DefaultName => "gadget";

        /// <summary>How many gadgets were constructed so far.</summary>
        public static int Made { get; private set; }

        public string Name { get; set; }

        public int? Limit { get; set; }

        public bool Disposed { get; private set; }

        /// <summary>Takes the new name and answers the old one.</summary>
        public string Rename(string name)
        {
            string old = Name;
            Name = name;
            return old;
        }

        public string Describe() => "Gadget(" + Name + ")";

        public Part MakePart(string label) => new Part(label);

        /// <summary>Twice the factor; no value for no value.</summary>
        public double? Scale(double? factor) => factor * 2;

        /// <summary>The other mode; no value for no value.</summary>
        public Mode? Pick(Mode? mode) => mode == null ? (Mode?)null : mode == Mode.On ? Mode.Off : Mode.On;

        /// <summary>The bytes in reverse order; null for null.</summary>
        public byte[] Echo(byte[] data)
        {
            if (data == null) return null;
            var copy = (byte[])data.Clone();
            Array.Reverse(copy);
            return copy;
        }

        /// <summary>Writes the data to the stream; a Python file's proxy is let go at once.</summary>
        public void Save(Stream target, byte[] data)
        {
            if (target == null) throw new ArgumentNullException(nameof(target));
            try
            {
                target.Write(data, 0, data.Length);
                target.Flush();
            }
            finally
            {
                if (target is PyStreamProxy) target.Dispose();
            }
        }

        /// <summary>A managed stream holding the name in UTF-8.</summary>
        public Stream OpenData()
        {
            var stream = new MemoryStream();
            byte[] bytes = Encoding.UTF8.GetBytes(Name);
            stream.Write(bytes, 0, bytes.Length);
            stream.Position = 0;
            return stream;
        }

        /// <summary>Half of the whole out, the rest added to what the reference held; even or not.</summary>
        public bool Split(int whole, out int half, ref int rest)
        {
            half = whole / 2;
            rest += whole - half;
            return whole % 2 == 0;
        }

        public static Gadget Make(string name) => new Gadget(name);

        /// <summary>How many names are registered.</summary>
        public static int Count() => Registry.Count;

        public static bool TryFind(string name, out Gadget found) => Registry.TryGetValue(name ?? string.Empty, out found);

        public void Dispose() => Disposed = true;

        /// <summary>A type nested in Gadget.</summary>
        public sealed class Part
        {
            public Part(string label)
            {
                Label = label;
            }

            public string Label { get; }
        }
    }
}
