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

    [Flags]
    public enum Bits : byte
    {
        None = 0,
        Low = 1,
        High = 128,
    }

    /// <summary>Holds a byte-based flag value.</summary>
    public sealed class Latch
    {
        public Latch(Bits state)
        {
            State = state;
        }

        public Bits State { get; set; }

        /// <summary>Flips the given flags and answers the new state.</summary>
        public Bits Toggle(Bits bits)
        {
            State ^= bits;
            return State;
        }
    }

    [Flags]
    public enum Wrap
    {
        None = 0,
        Low = 1,
        High = 128,
    }

    /// <summary>Answers the value a Wrap argument arrives as.</summary>
    public sealed class Dial
    {
        public int Turn(Wrap wrap) => (int)wrap;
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

        /// <summary>The bytes given, unchanged; they come back as an immutable Python bytes object.</summary>
        public byte[] Freeze(byte[] data) => data;

        /// <summary>Writes the data to the stream (the shim gives a Python file's proxy back).</summary>
        public void Save(Stream target, byte[] data)
        {
            if (target == null) throw new ArgumentNullException(nameof(target));
            target.Write(data, 0, data.Length);
            target.Flush();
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

        public IPolygon MakeSquare(double side) => new Square(side);

        /// <summary>A managed implementation of the Python-implementable interface, as an object.</summary>
        public object MakeSource(string label) => new ManagedSource(label);

        /// <summary>The gadget the last consumed source's Attach answered.</summary>
        public Gadget Attached() => _attached;

        private Gadget _attached;

        /// <summary>Uses every member of the source, Python implementations included, and reports what it saw.</summary>
        public string Consume(ISource source)
        {
            if (source == null) throw new ArgumentNullException(nameof(source));
            string label = source.Label;
            source.Label = label + "!";
            string produced = source.Produce(2, "p");
            source.Touch();
            _attached = source.Attach(this);
            return label + "|" + source.Label + "|" + produced + "|" + (_attached == this) + "|" +
                   source.Weight.ToString(System.Globalization.CultureInfo.InvariantCulture);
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

    public interface IShape : IDisposable
    {
        double Area();
        string Describe();
        double Grow(double factor);
        int Sides { get; }
    }

    public interface IPolygon : IShape
    {
        double Area(double scale);
        int Corners { get; set; }
    }

    public sealed class Square : IPolygon
    {
        private readonly double _side;

        public Square(double side)
        {
            _side = side;
            Corners = 4;
        }

        public double Area() => _side * _side;

        public double Area(double scale) => Area() * scale * scale;

        public string Describe() => Disposed ? "disposed square" : "square";

        public double Grow(double factor) => _side * factor;

        public bool Disposed { get; private set; }

        public void Dispose() => Disposed = true;

        public int Sides => 4;

        public int Corners { get; set; }
    }

    /// <summary>An interface Python classes may implement.</summary>
    public interface ISource
    {
        string Label { get; set; }
        double Weight { get; }
        string Produce(int count, string prefix);
        void Touch();
        Gadget Attach(Gadget gadget);
    }

    public sealed class ManagedSource : ISource
    {
        public ManagedSource(string label)
        {
            Label = label;
        }

        public string Label { get; set; }

        public double Weight => 1.5;

        public int Touches { get; private set; }

        public string Produce(int count, string prefix)
        {
            var text = new StringBuilder();
            for (int i = 0; i < count; i++) text.Append(prefix).Append(i);
            return text.ToString();
        }

        public void Touch() => Touches++;

        public Gadget Attach(Gadget gadget) => gadget;
    }

    /// <summary>An enumerable class.</summary>
    public sealed class Rack : IEnumerable<Gadget>
    {
        private readonly List<Gadget> _items = new List<Gadget>();

        public void Add(Gadget gadget) => _items.Add(gadget);

        public IEnumerator<Gadget> GetEnumerator() => _items.GetEnumerator();

        System.Collections.IEnumerator System.Collections.IEnumerable.GetEnumerator() => GetEnumerator();
    }

    /// <summary>
    /// The test module's upcall table and the proxy through which managed code runs a
    /// Python implementation of ISource (borrowed for the call that handed it over).
    /// </summary>
    public static unsafe class FormsUpcalls
    {
        public static IntPtr* Table;

        [System.Runtime.InteropServices.UnmanagedCallersOnly]
        public static void Register(IntPtr* table)
        {
            Table = table;
            Proxies<ISource>.Make = implementation => new SourceProxy(implementation);
            Proxies<ISink>.Make = implementation => new SinkProxy(implementation);
        }

        internal static IntPtr Slot(int slot)
        {
            if (Table == null || Table[slot] == IntPtr.Zero) throw new NotSupportedException("test upcall " + slot + " is not registered");
            return Table[slot];
        }

        internal static void Release(IntPtr* slots, int count)
        {
            for (int i = 0; i < count; i++) Marshalling.DecRef(slots[i]);
        }
    }

    internal sealed unsafe class SourceProxy : ISource
    {
        private readonly IntPtr _implementation;

        public SourceProxy(IntPtr implementation)
        {
            _implementation = implementation;
        }

        public string Label
        {
            get
            {
                var view = new PyStringArg { Length = -1 };
                IntPtr made = IntPtr.Zero;
                int done = ((delegate* unmanaged<IntPtr, PyStringArg*, IntPtr*, int>)FormsUpcalls.Slot(0))(_implementation, &view, &made);
                try
                {
                    if (done == 0) throw Marshalling.TakePythonError("label");
                    return Marshalling.Str(&view);
                }
                finally
                {
                    Marshalling.DecRef(made);
                }
            }
            set
            {
                IntPtr made = IntPtr.Zero;
                int done = ((delegate* unmanaged<IntPtr, IntPtr, IntPtr*, int>)FormsUpcalls.Slot(1))(_implementation, Marshalling.PyStr(value), &made);
                Marshalling.DecRef(made);
                if (done == 0) throw Marshalling.TakePythonError("label");
            }
        }

        public double Weight
        {
            get
            {
                double weight = 0;
                IntPtr made = IntPtr.Zero;
                int done = ((delegate* unmanaged<IntPtr, double*, IntPtr*, int>)FormsUpcalls.Slot(5))(_implementation, &weight, &made);
                Marshalling.DecRef(made);
                if (done == 0) throw Marshalling.TakePythonError("weight");
                return weight;
            }
        }

        public string Produce(int count, string prefix)
        {
            IntPtr* slots = stackalloc IntPtr[3];
            for (int i = 0; i < 3; i++) slots[i] = IntPtr.Zero;
            var view = new PyStringArg { Length = -1 };
            int done = ((delegate* unmanaged<IntPtr, int, IntPtr, PyStringArg*, IntPtr*, int>)FormsUpcalls.Slot(2))(
                _implementation, count, Marshalling.PyStr(prefix), &view, slots);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("produce");
                return Marshalling.Str(&view);
            }
            finally
            {
                FormsUpcalls.Release(slots, 3);
            }
        }

        public void Touch()
        {
            IntPtr* slots = stackalloc IntPtr[1];
            slots[0] = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, IntPtr*, int>)FormsUpcalls.Slot(3))(_implementation, slots);
            FormsUpcalls.Release(slots, 1);
            if (done == 0) throw Marshalling.TakePythonError("touch");
        }

        public Gadget Attach(Gadget gadget)
        {
            IntPtr* slots = stackalloc IntPtr[2];
            slots[0] = slots[1] = IntPtr.Zero;
            IntPtr answer = IntPtr.Zero;
            int done = ((delegate* unmanaged<IntPtr, IntPtr, IntPtr*, IntPtr*, int>)FormsUpcalls.Slot(4))(
                _implementation, Marshalling.ToHandle(gadget), &answer, slots);
            try
            {
                if (done == 0) throw Marshalling.TakePythonError("attach");
                // the handle is the answer's own, valid while the out-array holds it
                return Marshalling.FromHandle<Gadget>(answer);
            }
            finally
            {
                FormsUpcalls.Release(slots, 2);
            }
        }
    }
}
