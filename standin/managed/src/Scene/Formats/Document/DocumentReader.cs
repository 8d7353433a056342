using System;
using System.Collections.Generic;
using Zorvik.Orbyte.Formats;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// Reads the third and later forms of the document into new objects, built as the text is
    /// read: an object is made at its first line, and each member that refers to no other object
    /// is set as it is read, a list's items read straight into the list the object owns; what
    /// refers to other objects (or is set late, or belongs to an object a constructor makes from
    /// others) is kept and set once every object is made. Only then does the scene take what was
    /// read, so that a document refused on any line leaves the scene as it was. The error names
    /// the line. A document is taken whole or not at all: the fourth form's closing line must
    /// count its objects, every object must be reached from the scene, and no node may be listed
    /// twice. The text is held only as the bytes it is read from (DocumentTokens).
    /// </summary>
    internal sealed partial class DocumentReader
    {
        private const int MaxNesting = 64;

        // the form the document declares: from the fourth on, a value type's fields are named
        private readonly int _form;
        private readonly DocumentTokens _t;
        // the objects in the document's order; found by number where each stands at its number
        // less one, as a save numbers them, else through the map of the others (to their place)
        private readonly List<Entry> _objects = new List<Entry>();
        private readonly Dictionary<int, int> _elsewhere = new Dictionary<int, int>();
        // the objects of which something is left to set or make, in the document's order
        private readonly List<Record> _records = new List<Record>();

        // the lists and arrays whose items end just before the token numbered _endedAt (where the
        // reader stood then: _endedPlace), innermost first; and the refusal of a miscounted one,
        // which those holding it pass on as it is
        private readonly List<Collection> _ended = new List<Collection>();
        private long _endedAt = -1;
        private DocumentTokens.Place _endedPlace;
        private ImportException _miscounted;

        // the lists and arrays being read, outermost first, each with the items it had read when
        // an item of it was refused: what a member's line is read again with, to find the count
        private readonly List<Collection> _open = new List<Collection>();

        // a member's value refused by the model as it was set, which no count explains
        private ImportException _refusedSet;

        // while a member's line is read again: the count token (by its number) read as another count
        private long _recountAt = -1;
        private int _recount;

        // values read where their type is known that refer to objects, which no object can be:
        // refused, as each would be when set, once every object is made
        private readonly List<(Parsed value, Type type)> _doomed = new List<(Parsed, Type)>();

        // the type names met, each looked up once
        private readonly Dictionary<string, Type> _typeNames = new Dictionary<string, Type>(StringComparer.Ordinal);

        internal static ImportException Fault(int line, string message) => new ImportException("scene document line " + line + ": " + message);

        private DocumentReader(int form, DocumentWindow window, long start)
        {
            _form = form;
            _t = new DocumentTokens(window, start);
        }

        /// <summary>
        /// Reads the document's text after its header line (the document's line 1), the bytes
        /// of the window from start to its end, of the form the header gives, into the scene.
        /// </summary>
        public static void Read(Scene into, DocumentWindow window, long start, int form)
        {
            var reader = new DocumentReader(form, window, start);
            (int count, int line) closing = reader._t.Check(form);
            // made at the count the closing line gives where the tokens can hold as many objects
            reader._objects.Capacity = (int)Math.Min(closing.count, reader._t.Total / 3);
            window.Passed();
            window.Pass();
            reader._t.Begin();
            reader.ParseRecords();
            if (form >= 4 && closing.count != reader._objects.Count)
                throw Fault(closing.line, "the closing line counts " + closing.count + " objects, the document holds " + reader._objects.Count);
            int scene = reader.Find(1);
            if (scene < 0 || reader.TypeAt(scene) != typeof(Scene))
                throw Fault(reader.LastLine, "the document has no scene as its object 1");
            foreach (Record record in reader._records) reader.Make(record);
            foreach ((Parsed value, Type type) in reader._doomed) reader.Resolve(value, type);
            foreach (Record record in reader._records) reader.Apply(record.Made, record.Body, record.Rest?.Given ?? default, false);
            foreach (Record record in reader._records) reader.Apply(record.Made, record.Body, record.Rest?.Given ?? default, true);
            reader.CheckListedOnce();
            reader.CheckReached();
            window.Passed();
            into.TakeFrom((Scene)reader.MadeAt(scene));
        }

        // the line of the last token: the document's last but for the closing line
        private int LastLine => _t.AtEnd ? _t.At.PreviousLine : _t.At.Line;

        private bool AtEnd => _t.AtEnd;

        private int Line => AtEnd ? _t.At.PreviousLine : _t.At.Line;

        private bool Peek(ReadOnlySpan<byte> word) => _t.Is(word);

        /// <summary>Checks that the next token is a word (not a string) and leaves it ahead; the error says what was expected.</summary>
        private void Wordy(string expected)
        {
            if (AtEnd) throw Fault(LastLine, "the document ends where " + expected + " was expected");
            if (_t.At.Quoted) throw Fault(_t.At.Line, expected + " was expected, not a string");
        }

        /// <summary>The next word (not a string), taken as text.</summary>
        private string Word(string expected)
        {
            Wordy(expected);
            string text = _t.Text();
            _t.Next();
            return text;
        }

        private void Expect(string word, ReadOnlySpan<byte> bytes)
        {
            int line = Line;
            Wordy("'" + word + "'");
            if (!_t.Bytes.SequenceEqual(bytes)) throw Fault(line, "'" + word + "' was expected, not " + Echo.Line(_t.Text()));
            _t.Next();
        }

        /// <summary>The next number, of the type (an enumeration by its underlying type), boxed.</summary>
        private object Number(Type type)
        {
            int line = Line;
            Wordy("a number");
            Type held = type.IsEnum ? Enum.GetUnderlyingType(type) : type;
            if (!DocumentText.TryNumber(_t.Bytes, held, out object value))
                throw Fault(line, "a malformed " + DocumentType.Of(held).Name + ": " + Echo.Line(_t.Text()));
            _t.Next();
            return type.IsEnum ? Enum.ToObject(type, value) : value;
        }

        /// <summary>The next number, of the number type T, with nothing boxed.</summary>
        private T Number<T>()
        {
            int line = Line;
            Wordy("a number");
            if (!DocumentText.TryNumber(_t.Bytes, out T value))
                throw Fault(line, "a malformed " + DocumentType.Of(typeof(T)).Name + ": " + Echo.Line(_t.Text()));
            _t.Next();
            return value;
        }

        /// <summary>A count of items to come, no more than the tokens left could hold.</summary>
        private int Count()
        {
            int line = Line;
            long at = _t.At.Taken;
            int count = Number<int>();
            if (at == _recountAt) count = _recount;
            if (count < 0 || count > _t.Total - _t.At.Taken) throw Fault(line, "a count of " + count + " items that the document does not hold");
            return count;
        }

        private Type TypeNamed(string what)
        {
            int line = Line;
            Wordy("a type name");
            if (_typeNames.GetAlternateLookup<ReadOnlySpan<char>>().TryGetValue(_t.Chars(), out Type known))
            {
                _t.Next();
                return known;
            }
            string name = Word("a type name");
            int levels = DocumentType.ArrayLevels(name);
            if (levels > DocumentType.MaxArrayLevels)
                throw Fault(line, "a type name of " + levels + " levels of arrays, past the " + DocumentType.MaxArrayLevels
                                  + " the document carries: " + Echo.Line(name));
            Type type = DocumentType.Named(name) ?? throw Fault(line, "no " + what + " is called " + Echo.Line(name));
            _typeNames[name] = type;
            return type;
        }

        /// <summary>Every object, each made as its line is read and its members set as they are, to the end of the text.</summary>
        private void ParseRecords()
        {
            while (!AtEnd)
            {
                Zorvik.Tesmar.Interop.PendingSignals.Work();
                int line = Line;
                Expect("object", "object"u8);
                int number = Number<int>();
                Type type = TypeNamed("object type");
                DocumentType facts = DocumentType.Of(type);
                if (!facts.IsModelClass || type.IsAbstract)
                    throw Fault(line, "the document cannot hold an object of the type " + type.FullName);
                if (number <= 0 || Find(number) >= 0) throw Fault(line, "a second object " + number);
                Record record = _spareRecord ?? new Record();
                _spareRecord = null;
                record.Number = number;
                record.Line = line;
                record.Made = null;
                record.Body = null;
                record.Rest = null;
                if (facts.Parameterless != null)
                {
                    try
                    {
                        record.Made = facts.MakeFresh();
                    }
                    catch (Exception e)
                    {
                        throw Fault(line, "a " + type.Name + " cannot be made: " + e.Message);
                    }
                }
                record.Body = Members(record.Made, type, false, line);
                if (record.Made == null && !MakeNow(record, facts)) record.Rest = new Unmade { Type = type };
                if (!Add(record)) _spareRecord = record;
            }
        }

        // the record of the last object read that was made with nothing left to set: the next object read is read into it
        private Record _spareRecord;
    }
}
