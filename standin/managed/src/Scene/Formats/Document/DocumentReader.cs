using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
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

        /// <summary>A list or an array read: where its count stands, the count, and how an item is read (ItemOf).</summary>
        private struct Collection
        {
            public readonly string Kind;
            public readonly int Line, Count, Nesting;
            public readonly Type Item;
            // the number of its count's token, and the items read when one was refused
            public readonly long CountAt;
            public int Read;

            public Collection(string kind, int line, int count, Type item, int nesting, long countAt)
            {
                Kind = kind;
                Line = line;
                Count = count;
                Item = item;
                Nesting = nesting;
                CountAt = countAt;
                Read = 0;
            }
        }

        private abstract class Parsed
        {
            public int Line;
        }

        /// <summary>A value as it will be set: it refers to no object.</summary>
        private sealed class Literal : Parsed
        {
            public object Value;
        }

        private sealed class Reference : Parsed
        {
            public int Number;
        }

        /// <summary>An object another holds in place, named by its holder and the member that holds it: "in 1 RootNode".</summary>
        private sealed class Held : Parsed
        {
            public int Number;
            public string Member;
        }

        private sealed class ArrayOf : Parsed
        {
            public Type Item;
            public ParsedList Items;
        }

        private sealed class ListOf : Parsed
        {
            public ParsedList Items;
        }

        /// <summary>
        /// The items of a list or an array as read. While every item is a reference (as in a
        /// node's list of properties or children) each is kept as its number and line in one
        /// long, and made a Reference only when it is looked at: a reference costs the reader 8
        /// bytes until every object is made, not an object of its own and its slot.
        /// </summary>
        private sealed class ParsedList
        {
            private List<long> _references;
            private List<Parsed> _items;

            // the items of every collection counted empty, which nothing adds to
            public static readonly ParsedList None = new ParsedList(0);

            public ParsedList(int capacity) => _references = new List<long>(capacity);

            public int Count => _items?.Count ?? _references.Count;

            public Parsed this[int index] => _items != null ? _items[index] : Unpacked(_references[index]);

            public bool AllLiteral => _items != null ? _items.TrueForAll(HoldsNoReference) : _references.Count == 0;

            public void AddReference(int number, int line)
            {
                if (_items == null) _references.Add(((long)number << 32) | (uint)line);
                else _items.Add(new Reference { Number = number, Line = line });
            }

            /// <summary>The number and line of the item at the index when it is a reference, with nothing made.</summary>
            public bool TryReference(int index, out int number, out int line)
            {
                long packed = _items == null ? _references[index] : 0;
                if (_items != null && _items[index] is Reference reference)
                {
                    (number, line) = (reference.Number, reference.Line);
                    return true;
                }
                (number, line) = ((int)(packed >> 32), (int)packed);
                return _items == null;
            }

            public void Add(Parsed item)
            {
                if (_items == null && item is Reference reference)
                {
                    AddReference(reference.Number, reference.Line);
                    return;
                }
                if (_items == null)
                {
                    _items = new List<Parsed>(_references.Capacity);
                    foreach (long packed in _references) _items.Add(Unpacked(packed));
                    _references = null;
                }
                _items.Add(item);
            }

            /// <summary>Gives the numbers of the objects the items refer to.</summary>
            public void References(Action<int> found)
            {
                if (_items == null)
                {
                    foreach (long packed in _references) found((int)(packed >> 32));
                    return;
                }
                foreach (Parsed item in _items) ReferencesIn(item, found);
            }

            private static Reference Unpacked(long packed) => new Reference { Number = (int)(packed >> 32), Line = (int)packed };

            public Enumerator GetEnumerator() => new Enumerator(this);

            public struct Enumerator
            {
                private readonly ParsedList _list;
                private int _at;

                public Enumerator(ParsedList list)
                {
                    _list = list;
                    _at = -1;
                }

                public Parsed Current => _list[_at];

                public bool MoveNext() => ++_at < _list.Count;
            }
        }

        private sealed class Body : Parsed
        {
            public readonly List<(DocumentMember member, Parsed value)> Entries = new List<(DocumentMember, Parsed)>();
        }

        /// <summary>
        /// An object read: its number, its line, and the object made where nothing of it is left
        /// to set (as of most, which then cost the reader no more than this), else its Record.
        /// </summary>
        private struct Entry
        {
            public object Held;
            public int Number, Line;
        }

        private sealed class Record
        {
            public int Number;
            public int Line;
            public object Made;

            // what is left to set once every object is made; for an object a constructor makes
            // from others, every member, as read
            public Body Body;

            // while it waits to be made with a constructor
            public Unmade Rest;

            public Type Type => Made?.GetType() ?? Rest.Type;
        }

        /// <summary>
        /// What a record waits for while it is made with a constructor: its type, the members the
        /// constructor takes, the constructor, its arguments as written, and the objects they
        /// refer to, the next of which to make first.
        /// </summary>
        private sealed class Unmade
        {
            public Type Type;
            public bool Making;
            public MemberSet Given;
            public ConstructorInfo Chosen;
            public List<(Parsed value, Type type)> Arguments;
            public List<int> Needs;
            public int Needed;
        }

        /// <summary>The place of the object of that number among those read; -1 when there is none.</summary>
        private int Find(int number)
        {
            if (number >= 1 && number <= _objects.Count && _objects[number - 1].Number == number) return number - 1;
            return _elsewhere.TryGetValue(number, out int at) ? at : -1;
        }

        /// <summary>Adds an object read: kept as its Record only while something of it is left (true).</summary>
        private bool Add(Record record)
        {
            bool done = record.Made != null && record.Body == null && record.Rest == null;
            if (record.Number != _objects.Count + 1) _elsewhere.Add(record.Number, _objects.Count);
            _objects.Add(new Entry { Held = done ? record.Made : record, Number = record.Number, Line = record.Line });
            if (!done) _records.Add(record);
            return !done;
        }

        private Record RecordAt(int at) => _objects[at].Held as Record;

        private Type TypeAt(int at) => _objects[at].Held is Record record ? record.Type : _objects[at].Held.GetType();

        /// <summary>The object at a place, made first when it is not yet.</summary>
        private object MadeAt(int at) => _objects[at].Held is Record record ? Make(record) : _objects[at].Held;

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
            into.TakeFrom((Scene)reader.MadeAt(scene));
        }

        /// <summary>
        /// Refuses a node that lists of nodes (children) hold twice, which the second list would
        /// take from the first without a word: a node has one parent.
        /// </summary>
        private void CheckListedOnce()
        {
            var listed = new Dictionary<int, int>();
            foreach (Record record in _records)
            {
                if (record.Body != null) ListedIn(record.Body, listed);
            }
        }

        private static void ListedIn(Body body, Dictionary<int, int> listed)
        {
            foreach ((DocumentMember member, Parsed value) in body.Entries)
            {
                if (value is Body inner) ListedIn(inner, listed);
                if (member.Kind != DocumentMemberKind.List || !(value is ListOf list) || !typeof(Node).IsAssignableFrom(member.ItemType)) continue;
                // a node held in place (a scene's root) never gets this far: the model refuses it
                // as a child when the list is applied
                foreach (Parsed item in list.Items)
                {
                    if (!(item is Reference reference)) continue;
                    if (listed.TryGetValue(reference.Number, out int first))
                        throw Fault(item.Line, "the node " + reference.Number + " is listed a second time (first on line " + first + "): a node has one parent");
                    listed.Add(reference.Number, item.Line);
                }
            }
        }

        /// <summary>
        /// Refuses an object no reference from the scene reaches, which would be dropped without a
        /// word: named, where it can be, one that nothing in the document refers to, the top of
        /// what is cut off. Every reference is in what was kept to be set once the objects were
        /// made.
        /// </summary>
        private void CheckReached()
        {
            var reached = new bool[_objects.Count];
            // the objects reached with something to walk: a record's body
            var pending = new Stack<int>();
            int count = 0;
            void Reach(int number)
            {
                int at = Find(number);
                if (at < 0 || reached[at]) return;
                reached[at] = true;
                count++;
                if (RecordAt(at)?.Body != null) pending.Push(at);
            }
            Reach(1);
            while (pending.Count > 0) ReferencesIn(RecordAt(pending.Pop()).Body, Reach);
            if (count == _objects.Count) return;
            var referred = new bool[_objects.Count];
            foreach (Record record in _records)
            {
                if (record.Body == null) continue;
                ReferencesIn(record.Body, number =>
                {
                    int to = Find(number);
                    if (to >= 0) referred[to] = true;
                });
            }
            int cut = -1;
            for (int at = 0; at < _objects.Count; at++)
            {
                if (reached[at]) continue;
                if (cut < 0) cut = at;
                if (!referred[at])
                {
                    cut = at;
                    break;
                }
            }
            throw Fault(_objects[cut].Line, "nothing in the scene refers to the object " + _objects[cut].Number + " (" + TypeAt(cut).FullName + ")");
        }

        private static void ReferencesIn(Parsed parsed, List<int> found) => ReferencesIn(parsed, found.Add);

        private static void ReferencesIn(Parsed parsed, Action<int> found)
        {
            switch (parsed)
            {
                case Reference reference:
                    found(reference.Number);
                    break;
                case Held held:
                    found(held.Number);
                    break;
                case ArrayOf array:
                    array.Items.References(found);
                    break;
                case ListOf list:
                    list.Items.References(found);
                    break;
                case Body body:
                    foreach ((DocumentMember _, Parsed value) in body.Entries) ReferencesIn(value, found);
                    break;
            }
        }

        private static bool HoldsNoReference(Parsed parsed) => parsed is Literal;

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

        /// <summary>Whether the line of a collection's count ended with the item before: an item that cannot be read is one too many.</summary>
        private bool PastLine(int line) => _t.At.PreviousLine == line && (AtEnd || _t.At.Line != line);

        /// <summary>
        /// Whether an item refused is one the count has too many (past: the line ended after the
        /// items before it); otherwise the items read so far are noted on the open collection,
        /// for a reading of the member's line again (Recounted).
        /// </summary>
        private bool TooMany(ImportException e, bool past, int open, int read)
        {
            if (past && e != _miscounted && e != _refusedSet) return true;
            if (open < _open.Count)
            {
                Collection noted = _open[open];
                noted.Read = read;
                _open[open] = noted;
            }
            return false;
        }

        /// <summary>Starts a collection's items: noted as open, for a reading of its line again.</summary>
        private int Opened(string kind, int line, int count, Type item, int nesting, long countAt)
        {
            _open.Add(new Collection(kind, line, count, item, nesting, countAt));
            return _open.Count - 1;
        }

        /// <summary>Ends a collection's items: no longer open, and among those whose items end just before the token ahead.</summary>
        private void Closed(int open)
        {
            Collection collection = _open[open];
            _open.RemoveRange(open, _open.Count - open);
            if (_endedAt != _t.At.Taken)
            {
                _ended.Clear();
                _endedAt = _t.At.Taken;
                _endedPlace = _t.At;
            }
            _ended.Add(collection);
        }

        /// <summary>
        /// A list's or an array's count and its items, each read by ItemOf. A save writes them on
        /// the count's line, so an item that cannot be read where that line has ended after the
        /// items before it is one the count has too many: the refusal names the count's line, not
        /// the next, with the count against the items the line holds.
        /// </summary>
        private ParsedList Items(string kind, Type item, int nesting)
        {
            int line = Line;
            long countAt = _t.At.Taken;
            int count = Count();
            ParsedList items = count == 0 ? ParsedList.None : new ParsedList(count);
            // where an item may be a reference, one is read with nothing made of it (as Value would read it)
            bool references = item == null || (!DocumentType.Of(item).IsModelValue && !DocumentType.Of(item).IsBare);
            int open = Opened(kind, line, count, item, nesting, countAt);
            for (int i = 0; i < count; i++)
            {
                bool past = PastLine(line);
                try
                {
                    if (references && nesting <= MaxNesting && Peek("ref"u8))
                    {
                        int at = Line;
                        _t.Next();
                        items.AddReference(Number<int>(), at);
                    }
                    else items.Add(ItemOf(item, nesting));
                }
                catch (ImportException e) when (TooMany(e, past, open, i))
                {
                    throw _miscounted = Fault(line, Miscount(kind, count, i));
                }
            }
            Closed(open);
            return items;
        }

        /// <summary>The count and items of a collection whose items are read straight as values of the type (Reading.Direct).</summary>
        private T[] DirectItems<T>(string kind, int nesting)
        {
            int line = Line;
            long countAt = _t.At.Taken;
            int count = Count();
            // made at its count where the tokens left can hold that many items, as they do in any
            // document but a damaged one, which a list no larger than they can hold reads to its refusal
            int room = Room<T>(count);
            T[] items = room == count ? new T[count] : null;
            List<T> more = items == null ? new List<T>(room) : null;
            int open = Opened(kind, line, count, typeof(T), nesting, countAt);
            for (int i = 0; i < count; i++)
            {
                bool past = PastLine(line);
                try
                {
                    T item = Reading<T>.Read(this, nesting);
                    if (items != null) items[i] = item;
                    else more.Add(item);
                }
                catch (ImportException e) when (TooMany(e, past, open, i))
                {
                    throw _miscounted = Fault(line, Miscount(kind, count, i));
                }
            }
            Closed(open);
            return items ?? more.ToArray();
        }

        /// <summary>The items of a count that the tokens left can hold, each taking at least the tokens of its type's value.</summary>
        private int Room<T>(int count) => (int)Math.Min(count, (_t.Total - _t.At.Taken) / Reading<T>.Tokens);

        /// <summary>
        /// The count and items of a list member whose items are read straight as values of the
        /// type, into the list the object owns (into), or into a new list when it cannot be filled
        /// yet (null): the list is given back.
        /// </summary>
        private IList DirectList<T>(IList into, object target, DocumentMember member)
        {
            int line = Line;
            long countAt = _t.At.Taken;
            int count = Count();
            List<T> typed = into == null ? new List<T>(Room<T>(count)) : into as List<T>;
            typed?.EnsureCapacity(Room<T>(count));
            int open = Opened("list", line, count, typeof(T), 0, countAt);
            for (int i = 0; i < count; i++)
            {
                bool past = PastLine(line);
                int at = Line;
                T item;
                try
                {
                    item = Reading<T>.Read(this, 0);
                }
                catch (ImportException e) when (TooMany(e, past, open, i))
                {
                    throw _miscounted = Fault(line, Miscount("list", count, i));
                }
                if (typed != null)
                {
                    typed.Add(item);
                    continue;
                }
                // a list may refuse an item: named on the item's line
                try
                {
                    into.Add(item);
                }
                catch (Exception e) when (!(e is ImportException))
                {
                    throw _refusedSet = CannotSet(at, target, member, e);
                }
            }
            Closed(open);
            return (IList)typed ?? into;
        }

        /// <summary>An item of a collection: of the type given, or (null) any value, as a list held by a property is.</summary>
        private Parsed ItemOf(Type item, int nesting) => item != null ? Typed(item, nesting) : Value(nesting);

        /// <summary>
        /// The refusal of a list or array counted short, for the token numbered `at`, which
        /// cannot stand where it does: when it goes on the line of collections whose items end
        /// just before it, the first of them (innermost first) whose items the line's rest is.
        /// Null when none is: the token is damage of its own.
        /// </summary>
        private ImportException CountedShort(long at)
        {
            if (_endedAt != at || AtEnd || _t.At.Line != _t.At.PreviousLine) return null;
            int line = _t.At.Line;
            // read ahead only to find which count is short: the document is refused either way
            foreach (Collection collection in _ended.ToArray())
            {
                if (collection.Line != line) continue;
                int more = More(collection, line);
                if (more >= 0) return Fault(line, Miscount(collection.Kind, collection.Count, collection.Count + more));
            }
            return null;
        }

        /// <summary>
        /// How many more items of a collection that ended just before _endedPlace the rest of its
        /// line reads as, to its end; -1 when it does not. Short of the end (prefix), how many it
        /// reads as before a token that is no such item.
        /// </summary>
        private int More(Collection collection, int line, bool prefix = false)
        {
            _t.At = _endedPlace;
            int more = 0;
            try
            {
                for (; !AtEnd && _t.At.Line == line; more++) OneOf(collection.Item, collection.Nesting);
            }
            catch (ImportException)
            {
                return prefix ? more : -1;
            }
            return _t.At.PreviousLine == line || prefix ? more : -1;
        }

        /// <summary>An item of a collection read and thrown away.</summary>
        private void OneOf(Type item, int nesting)
        {
            if (item != null && Reading.Of(item).Direct) Reading.Of(item).One(this, nesting);
            else ItemOf(item, nesting);
        }

        private static string Miscount(string kind, int count, int held) =>
            "the " + kind + " gives the count " + count + ", and its line holds " + held + (held == 1 ? " item" : " items");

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

        /// <summary>
        /// Makes an object a constructor makes as soon as its members are read, when those refer
        /// to no object and none is set late or in place, and sets the rest: nothing of it is
        /// kept. Any other is made once every object is (Make).
        /// </summary>
        private bool MakeNow(Record record, DocumentType facts)
        {
            foreach ((DocumentMember member, Parsed value) in record.Body.Entries)
            {
                if (!HoldsNoReference(value) || member.Late || member.Kind == DocumentMemberKind.InPlace) return false;
            }
            ConstructorInfo[] constructors = facts.Constructors;
            for (int c = 0; c < constructors.Length; c++)
            {
                ParameterInfo[] parameters = facts.Parameters[c];
                if (Taken(parameters, record.Body) != parameters.Length) continue;
                object[] arguments = Arguments(parameters.Length);
                var given = new MemberSet(facts.Members.Count);
                for (int i = 0; i < parameters.Length; i++)
                {
                    foreach ((DocumentMember member, Parsed value) in record.Body.Entries)
                    {
                        if (!Takes(parameters[i], member)) continue;
                        arguments[i] = Resolve(value, parameters[i].ParameterType);
                        given.Add(member.Index);
                        break;
                    }
                }
                record.Made = Invoke(facts.Type, record.Line, constructors[c], arguments);
                Array.Clear(arguments);
                Apply(record.Made, record.Body, given, false);
                // the next object a constructor makes reads its members into the same body, and its values into the same literals
                foreach ((DocumentMember _, Parsed value) in record.Body.Entries) Spare(value);
                record.Body.Entries.Clear();
                _spare = record.Body;
                record.Body = null;
                return true;
            }
            throw Fault(record.Line, "a " + facts.Type.Name + " cannot be made from the members given");
        }

        // the arguments of the constructors that make objects as soon as their members are read, by their count, each used again
        private object[][] _arguments = Array.Empty<object[]>();

        private object[] Arguments(int count)
        {
            if (_arguments.Length <= count) Array.Resize(ref _arguments, count + 1);
            return _arguments[count] ??= new object[count];
        }

        /// <summary>How many of the members given a constructor's parameters take, by name.</summary>
        private static int Taken(ParameterInfo[] parameters, Body body)
        {
            int taken = 0;
            foreach (ParameterInfo parameter in parameters)
            {
                foreach ((DocumentMember member, Parsed _) in body.Entries)
                {
                    if (Takes(parameter, member)) taken++;
                }
            }
            return taken;
        }

        private static bool Takes(ParameterInfo parameter, DocumentMember member) =>
            string.Equals(member.Name, parameter.Name, StringComparison.OrdinalIgnoreCase);

        private static object Invoke(Type type, int line, ConstructorInfo constructor, object[] arguments)
        {
            try
            {
                return constructor.Invoke(arguments);
            }
            catch (TargetInvocationException e) when (e.InnerException != null)
            {
                throw Fault(line, "a " + type.Name + " cannot be made: " + e.InnerException.Message);
            }
        }

        /// <summary>
        /// The members of an object, up to the next object (braced: up to its '}'), each set on
        /// the target as it is read where it can be; what cannot be set yet (all of it while the
        /// target is null: an object a constructor makes) is kept, in the body given back (null
        /// when nothing is).
        /// </summary>
        private Body Members(object target, Type type, bool braced, int line)
        {
            Body body = target == null ? Fresh(line) : null;
            DocumentType facts = DocumentType.Of(type);
            var given = new MemberSet(facts.Members.Count);
            // the lines of the members given, for a type that settles them once they are set
            int[] lines = target is IDocumentSettled ? new int[facts.Members.Count] : null;
            // a value read, set once the token after it is found to be no item a count left out
            (DocumentMember member, Parsed value) pending = default;
            while (true)
            {
                if (braced && Peek("}"u8))
                {
                    _t.Next();
                    break;
                }
                if (!braced && (AtEnd || Peek("object"u8))) break;
                int at = Line;
                long token = _t.At.Taken;
                if (!AtEnd && _t.At.Quoted && CountedShort(token) is ImportException quoted) throw quoted;
                Wordy(braced ? "a member or '}'" : "a member");
                DocumentMember member = facts.Member(_t.Chars());
                if (member == null)
                {
                    string name = _t.Text();
                    throw CountedShort(token) ?? Fault(at, "a " + type.Name + " has no member " + Echo.Line(name));
                }
                if (pending.member != null)
                {
                    SetNow(target, pending.member, pending.value);
                    Spare(pending.value);
                }
                pending = default;
                if (!given.Add(member.Index)) throw Fault(at, "the member " + member.Name + " is given twice");
                if (lines != null) lines[member.Index] = at;
                _t.Next();
                Parsed kept = MemberValue(target, member, at, out bool now);
                if (now) pending = (member, kept);
                else if (kept != null)
                {
                    body ??= new Body { Line = line };
                    body.Entries.Add((member, kept));
                }
            }
            if (pending.member != null)
            {
                SetNow(target, pending.member, pending.value);
                Spare(pending.value);
            }
            if (lines != null) Settle((IDocumentSettled)target, facts, given, lines);
            return body;
        }

        // the body of the last object a constructor made as soon as its members were read, emptied
        private Body _spare;

        // the values set as soon as they were read, which nothing holds any longer: the next values read are made in them
        private readonly Stack<Literal> _spareLiterals = new Stack<Literal>();

        private Literal Lit(int line, object value)
        {
            Literal literal = _spareLiterals.Count > 0 ? _spareLiterals.Pop() : new Literal();
            literal.Line = line;
            literal.Value = value;
            return literal;
        }

        /// <summary>Gives back a value that was set, and that nothing holds any more, to be made again.</summary>
        private void Spare(Parsed value)
        {
            if (!(value is Literal literal)) return;
            literal.Value = null;
            _spareLiterals.Push(literal);
        }

        private Body Fresh(int line)
        {
            Body body = _spare ?? new Body();
            _spare = null;
            body.Line = line;
            return body;
        }

        /// <summary>Has an object whose members agree only together settle those given, refused at the line of the member it names.</summary>
        private void Settle(IDocumentSettled target, DocumentType facts, MemberSet given, int[] lines)
        {
            string refusal = target.Settle(name => facts.Member(name) is DocumentMember m && given.Contains(m.Index), out string at);
            if (refusal == null) return;
            DocumentMember member = facts.Member(at);
            throw _refusedSet = Fault(lines[member.Index], "the " + member.Name + " of a " + facts.Type.Name + " cannot be set: " + refusal);
        }

        /// <summary>
        /// A member's value: what is to be set on the target now (now), a list's items read into
        /// the list the target owns already (null), or what is kept to set later. A value refused where a count on its line explains it is
        /// refused as that miscount (Recounted).
        /// </summary>
        private Parsed MemberValue(object target, DocumentMember member, int at, out bool now)
        {
            DocumentTokens.Place start = _t.At;
            _open.Clear();
            try
            {
                return MemberValueAsRead(target, member, at, out now);
            }
            catch (ImportException e) when (e != _miscounted && e != _refusedSet && _recountAt < 0 && _t.At.PreviousLine == at
                                            && member.Kind != DocumentMemberKind.InPlace)
            {
                throw Recounted(start, member, at) ?? e;
            }
        }

        private Parsed MemberValueAsRead(object target, DocumentMember member, int at, out bool now)
        {
            now = target != null && !member.Late;
            if (Peek("null"u8))
            {
                _t.Next();
                var none = Lit(at, null);
                // a list or an object held in place given as null is left as it is
                if (member.Kind == DocumentMemberKind.Value) return none;
                now = false;
                return target == null ? none : null;
            }
            switch (member.Kind)
            {
                case DocumentMemberKind.List:
                {
                    Expect("list", "list"u8);
                    Type item = member.ItemType;
                    Reading reading = Reading.Of(item);
                    if (reading.Direct)
                    {
                        bool into = now;
                        now = false;
                        IList filled = reading.List(this, into ? ListToFill(target, member, at) : null, target, member);
                        return into ? null : Lit(at, filled);
                    }
                    var list = new ListOf { Line = at, Items = Items("list", item, 0) };
                    now = now && list.Items.AllLiteral;
                    return list;
                }
                case DocumentMemberKind.InPlace:
                {
                    Expect("{", "{"u8);
                    now = false;
                    if (target == null) return Members(null, member.Info.PropertyType, true, at);
                    object inner = member.Get(target) ?? throw Fault(at, "a " + target.GetType().Name + " has no " + member.Name);
                    return Members(inner, member.Info.PropertyType, true, at);
                }
                default:
                {
                    Parsed value = Typed(member.Info.PropertyType, 0);
                    now = now && HoldsNoReference(value);
                    return value;
                }
            }
        }

        /// <summary>
        /// The refusal of a member's value that a count on its line explains, found by reading
        /// the line again from the value's start with one count changed: a collection still open
        /// where the value was refused, read as counting the items it had read (one too many), or
        /// one whose items ended just before, as counting those and the items after it that the
        /// line reads as before a token that is none (too few), or one more. It is that count only where the value then reads to the
        /// line's end. Null when no count does.
        /// </summary>
        private ImportException Recounted(DocumentTokens.Place start, DocumentMember member, int line)
        {
            // the innermost few of each: a count off deeper than that is named as the item it leaves out
            const int Few = 4;
            var candidates = new List<(Collection collection, int count)>();
            for (int i = _open.Count - 1; i >= 0 && candidates.Count < Few; i--)
            {
                if (_open[i].Line == line) candidates.Add((_open[i], _open[i].Read));
            }
            if (_endedAt >= start.Taken)
            {
                foreach (Collection collection in _ended.GetRange(0, Math.Min(Few, _ended.Count)))
                {
                    if (collection.Line != line) continue;
                    int more = More(collection, line, true);
                    if (more > 0) candidates.Add((collection, collection.Count + more));
                    if (more > 1) candidates.Add((collection, collection.Count + 1));
                }
            }
            foreach ((Collection collection, int count) in candidates)
            {
                if (count == collection.Count) continue;
                _t.At = start;
                _recountAt = collection.CountAt;
                _recount = count;
                try
                {
                    MemberValueAsRead(null, member, line, out _);
                    if (AtEnd || _t.At.Line != line) return _miscounted = Fault(line, Miscount(collection.Kind, collection.Count, count));
                }
                catch (ImportException)
                {
                }
                finally
                {
                    _recountAt = -1;
                }
            }
            return null;
        }

        /// <summary>The list a member owns, emptied, for its items to be read into; refused when there is none.</summary>
        private IList ListToFill(object target, DocumentMember member, int at)
        {
            if (!(member.Get(target) is IList list) || list.IsReadOnly || list.IsFixedSize)
                throw Fault(at, "a " + target.GetType().Name + " has no list " + member.Name + " to fill");
            list.Clear();
            return list;
        }

        /// <summary>Sets a member's value that refers to no object as it is read (once the token after it is read).</summary>
        private void SetNow(object target, DocumentMember member, Parsed value)
        {
            try
            {
                Set(target, member, value, false);
            }
            catch (Exception e) when (!(e is ImportException))
            {
                throw _refusedSet = CannotSet(value.Line, target, member, e);
            }
            catch (ImportException e) when (e != _miscounted)
            {
                throw _refusedSet = e;
            }
        }

        /// <summary>A value of a type known where it stands (a member's, a field's, an item's).</summary>
        private Parsed Typed(Type known, int nesting)
        {
            int line = Line;
            DocumentType facts = DocumentType.Of(known);
            if (facts.IsModelValue) return Lit(line, Reading.Of(known).One(this, nesting));
            if (!facts.IsBare || AtEnd) return Value(nesting);
            return Lit(line, Number(known));
        }

        /// <summary>A value of a type known where it stands, as Typed reads it, given as the type: one that refers to an object, which cannot be one, is refused once the objects are made.</summary>
        private T Fitted<T>(Parsed parsed)
        {
            if (parsed is Literal literal)
            {
                if (!Fits(literal.Value, typeof(T))) throw NotFitting(parsed.Line, literal.Value, typeof(T));
                return (T)literal.Value;
            }
            _doomed.Add((parsed, typeof(T)));
            return default;
        }

        /// <summary>A value type of the library as its fields, each read through what it is boxed in (see Reading for the others).</summary>
        private object Fields(Type type, int line, int nesting)
        {
            if (nesting > MaxNesting) throw Fault(line, "values nest too deep");
            object made = Activator.CreateInstance(type);
            DocumentType facts = DocumentType.Of(type);
            if (_form >= 4)
            {
                NamedFields(facts, made, line, nesting);
                return made;
            }
            DocumentField[] stated = facts.FormThreeFields ?? throw Fault(line, "the document cannot hold a value of the type " + type.FullName);
            foreach (DocumentField field in stated) Field(facts, field, made, line, nesting);
            return made;
        }

        /// <summary>The fields of a value each under its name, "{ X 1 Y 2 Z 3 }": every field the type carries, each once.</summary>
        private void NamedFields(DocumentType facts, object made, int line, int nesting)
        {
            Expect("{", "{"u8);
            var given = new MemberSet(facts.Fields.Length);
            while (!Peek("}"u8))
            {
                int at = Line;
                DocumentField field = NextField(facts, at, ref given);
                Field(facts, field, made, at, nesting);
            }
            _t.Next();
            FieldsGiven(facts, given, line);
        }

        /// <summary>The field a value names next, taken; refused when the type has none of the name or it was given already.</summary>
        private DocumentField NextField(DocumentType facts, int at, ref MemberSet given)
        {
            Wordy("a field or '}'");
            DocumentField field = facts.Field(_t.Chars());
            if (field == null) throw Fault(at, "a " + facts.Type.Name + " has no field " + Echo.Line(_t.Text()));
            if (!given.Add(field.Index)) throw Fault(at, "the field " + field.Name + " of a " + facts.Type.Name + " is given twice");
            _t.Next();
            return field;
        }

        private static void FieldsGiven(DocumentType facts, MemberSet given, int line)
        {
            foreach (DocumentField field in facts.Fields)
            {
                if (!given.Contains(field.Index)) throw Fault(line, "a " + facts.Type.Name + " without its field " + field.Name);
            }
        }

        private void Field(DocumentType facts, DocumentField field, object made, int line, int nesting)
        {
            Type type = field.Info.FieldType;
            if (!(Typed(type, nesting + 1) is Literal literal) || !Fits(literal.Value, type)) throw OtherField(facts, field, line);
            field.Info.SetValue(made, literal.Value);
        }

        private static ImportException OtherField(DocumentType facts, DocumentField field, int line) =>
            Fault(line, "a " + facts.Type.Name + " whose " + field.Name + " is of another type");

        private Parsed Value(int nesting)
        {
            int line = Line;
            if (nesting > MaxNesting) throw Fault(line, "values nest too deep");
            if (AtEnd) throw Fault(line, "the document ends where a value was expected");
            if (_t.At.Quoted)
            {
                string text = _t.At.Text;
                _t.Next();
                return Lit(line, text);
            }
            ReadOnlySpan<byte> word = _t.Bytes;
            if (word.SequenceEqual("array"u8))
            {
                _t.Next();
                return ArrayValue(TypeNamed("item type"), line, nesting);
            }
            if (word.SequenceEqual("ref"u8))
            {
                _t.Next();
                return new Reference { Line = line, Number = Number<int>() };
            }
            if (word.SequenceEqual("null"u8))
            {
                _t.Next();
                return Lit(line, null);
            }
            if (word.SequenceEqual("true"u8) || word.SequenceEqual("false"u8))
            {
                bool value = word[0] == 't';
                _t.Next();
                return Lit(line, value);
            }
            if (word.SequenceEqual("list"u8))
            {
                _t.Next();
                ParsedList items = Items("list", null, nesting + 1);
                if (!items.AllLiteral) return new ListOf { Line = line, Items = items };
                var made = new List<object>(items.Count);
                foreach (Parsed item in items) made.Add(((Literal)item).Value);
                return Lit(line, made);
            }
            string keyword = _t.Text();
            _t.Next();
            switch (keyword)
            {
                case "in":
                {
                    int holder = Number<int>();
                    return new Held { Line = line, Number = holder, Member = Word("the member that holds it") };
                }
                case "timespan": return Lit(line, new TimeSpan(Number<long>()));
                case "guid":
                {
                    string text = Word("a UUID");
                    if (!Guid.TryParseExact(text, "D", out Guid id)) throw Fault(line, "a malformed UUID: " + Echo.Line(text));
                    return Lit(line, id);
                }
                case "enum":
                {
                    Type type = TypeNamed("enumeration");
                    if (!type.IsEnum) throw Fault(line, type.FullName + " is no enumeration");
                    return Lit(line, Number(type));
                }
                case "date":
                {
                    long ticks = Number<long>();
                    int kind = Number<int>();
                    if (ticks < DateTime.MinValue.Ticks || ticks > DateTime.MaxValue.Ticks || kind < 0 || kind > 2)
                        throw Fault(line, "a date out of range");
                    return Lit(line, new DateTime(ticks, (DateTimeKind)kind));
                }
                case "dateoffset":
                {
                    long ticks = Number<long>();
                    int minutes = Number<int>();
                    if (ticks < DateTime.MinValue.Ticks || ticks > DateTime.MaxValue.Ticks || minutes < -14 * 60 || minutes > 14 * 60)
                        throw Fault(line, "a date out of range");
                    try
                    {
                        var offset = TimeSpan.FromMinutes(minutes);
                        return Lit(line, new DateTimeOffset(ticks + offset.Ticks, offset));
                    }
                    catch (ArgumentException)
                    {
                        throw Fault(line, "a date out of range");
                    }
                }
                case "type": return Lit(line, TypeNamed("type"));
                case "bytes":
                {
                    Wordy("the bytes");
                    if (_t.Bytes.SequenceEqual("="u8))
                    {
                        _t.Next();
                        return Lit(line, Array.Empty<byte>());
                    }
                    if (!_t.TryBase64(out byte[] bytes)) throw Fault(line, "malformed bytes");
                    _t.Next();
                    return Lit(line, bytes);
                }
                case "struct":
                {
                    Type type = TypeNamed("value type");
                    if (!DocumentType.Of(type).IsModelValue) throw Fault(line, "the document cannot hold a value of the type " + type.FullName);
                    return Lit(line, Reading.Of(type).One(this, line, nesting + 1));
                }
            }
            Type number = DocumentType.Named(keyword);
            if (number != null && DocumentType.Of(number).IsNumber) return Lit(line, Number(number));
            if (DocumentText.TryNumber(System.Text.Encoding.UTF8.GetBytes(keyword), typeof(double), out _))
                throw Fault(line, "a value was expected, not " + Echo.Line(keyword) + ": where the type is not known, a number is written after"
                                  + " its type, as " + Echo.Line("double " + keyword));
            throw Fault(line, "a value was expected, not " + Echo.Line(keyword));
        }

        /// <summary>An array's count and items after "array ItemType": of items read straight where the type allows, else as values.</summary>
        private Parsed ArrayValue(Type item, int line, int nesting)
        {
            Reading reading = Reading.Of(item);
            if (reading.Direct) return Lit(line, reading.Array(this, nesting + 1));
            ParsedList items = Items("array", item, nesting + 1);
            if (!items.AllLiteral) return new ArrayOf { Line = line, Item = item, Items = items };
            Array made = items.Count == 0 ? DocumentType.Of(item).NoItems : Array.CreateInstance(item, items.Count);
            for (int i = 0; i < items.Count; i++) made.SetValue(Resolve(items[i], item), i);
            return Lit(line, made);
        }

        private static bool Fits(object value, Type type)
        {
            if (value == null) return !type.IsValueType || Nullable.GetUnderlyingType(type) != null;
            return type.IsInstanceOfType(value) || (Nullable.GetUnderlyingType(type)?.IsInstanceOfType(value) ?? false);
        }

        private static ImportException NotFitting(int line, object value, Type type) =>
            Fault(line, (value == null ? "null" : "a " + value.GetType().Name) + " where a " + type.Name + " belongs");

        private object Resolve(Parsed parsed, Type type)
        {
            Zorvik.Tesmar.Interop.PendingSignals.Work();
            object value;
            switch (parsed)
            {
                case Literal literal:
                    value = literal.Value;
                    break;
                case Reference reference:
                    return Referred(reference.Number, reference.Line, type);
                case Held held:
                    value = HeldObject(held);
                    break;
                case ArrayOf array:
                    var made = Array.CreateInstance(array.Item, array.Items.Count);
                    for (int i = 0; i < array.Items.Count; i++) made.SetValue(ResolveItem(array.Items, i, array.Item), i);
                    value = made;
                    break;
                case ListOf list:
                    var items = new List<object>(list.Items.Count);
                    for (int i = 0; i < list.Items.Count; i++) items.Add(ResolveItem(list.Items, i, typeof(object)));
                    value = items;
                    break;
                default:
                    throw Fault(parsed.Line, "a value was expected");
            }
            if (!Fits(value, type)) throw NotFitting(parsed.Line, value, type);
            return value;
        }

        private object ResolveItem(ParsedList items, int index, Type type) =>
            items.TryReference(index, out int number, out int line) ? Referred(number, line, type) : Resolve(items[index], type);

        /// <summary>The object of that number, made first when it is not yet, checked to be of the type.</summary>
        private object Referred(int number, int line, Type type)
        {
            int at = Find(number);
            if (at < 0) throw Fault(line, "no object " + number + " is in the document");
            object value = MadeAt(at);
            if (!Fits(value, type)) throw NotFitting(line, value, type);
            return value;
        }

        /// <summary>
        /// The object of a record: made with its parameterless constructor as its line is read,
        /// else with the one whose parameters are all members the record gives, by name (those
        /// members are then given). The objects a constructor's arguments refer to are made before
        /// it, on a stack of the records being made rather than by recursion, so that a chain of
        /// objects each made from the next (profiles mirrored from profiles) may be as long as the
        /// document is.
        /// </summary>
        private object Make(Record first)
        {
            if (first.Made != null) return first.Made;
            var making = new Stack<Record>();
            first.Rest.Making = true;
            making.Push(first);
            while (making.Count > 0)
            {
                Record record = making.Peek();
                Unmade rest = record.Rest;
                if (rest.Chosen == null) Choose(record, DocumentType.Of(rest.Type));
                Record next = NextNeeded(rest);
                if (next != null)
                {
                    next.Rest.Making = true;
                    making.Push(next);
                    continue;
                }
                var arguments = new object[rest.Arguments.Count];
                for (int i = 0; i < arguments.Length; i++) arguments[i] = Resolve(rest.Arguments[i].value, rest.Arguments[i].type);
                record.Made = Invoke(rest.Type, record.Line, rest.Chosen, arguments);
                rest.Arguments = null;
                rest.Needs = null;
                rest.Making = false;
                making.Pop();
            }
            return first.Made;
        }

        /// <summary>The constructor a record is made with: the first whose parameters the record's members all give.</summary>
        private void Choose(Record record, DocumentType type)
        {
            ConstructorInfo[] constructors = type.Constructors;
            for (int c = 0; c < constructors.Length; c++)
            {
                ParameterInfo[] parameters = type.Parameters[c];
                if (Taken(parameters, record.Body) != parameters.Length) continue;
                Unmade rest = record.Rest;
                rest.Chosen = constructors[c];
                rest.Arguments = new List<(Parsed, Type)>();
                rest.Needs = new List<int>();
                rest.Given = new MemberSet(type.Members.Count);
                foreach (ParameterInfo parameter in parameters)
                {
                    foreach ((DocumentMember member, Parsed value) in record.Body.Entries)
                    {
                        if (!Takes(parameter, member)) continue;
                        rest.Arguments.Add((value, parameter.ParameterType));
                        ReferencesIn(value, rest.Needs);
                        rest.Given.Add(member.Index);
                    }
                }
                return;
            }
            throw Fault(record.Line, "a " + type.Type.Name + " cannot be made from the members given");
        }

        /// <summary>
        /// The next object a record's constructor arguments refer to that is not made yet; null
        /// when every one is (a number that names no object is refused where it is resolved).
        /// </summary>
        private Record NextNeeded(Unmade rest)
        {
            while (rest.Needed < rest.Needs.Count)
            {
                int at = Find(rest.Needs[rest.Needed]);
                Record needed = at < 0 ? null : RecordAt(at);
                if (needed != null && needed.Made == null)
                {
                    if (needed.Rest.Making) throw Fault(needed.Line, "the object " + needed.Number + " is made from itself");
                    return needed;
                }
                rest.Needed++;
            }
            return null;
        }

        /// <summary>The object a record holds in place under a member, "in 1 RootNode": a scene's root node, its children with it.</summary>
        private object HeldObject(Held held)
        {
            int at = Find(held.Number);
            if (at < 0) throw Fault(held.Line, "no object " + held.Number + " is in the document");
            Type type = TypeAt(at);
            DocumentMember member = DocumentType.Of(type).Member(held.Member);
            if (member == null || member.Kind != DocumentMemberKind.InPlace)
                throw Fault(held.Line, "a " + type.Name + " holds no object in place as " + Echo.Line(held.Member));
            return member.Get(MadeAt(at));
        }

        private void Apply(object target, Body body, MemberSet given, bool late)
        {
            if (body == null) return;
            foreach ((DocumentMember member, Parsed value) in body.Entries)
            {
                if (given.Contains(member.Index) || (member.Late != late && member.Kind != DocumentMemberKind.InPlace)) continue;
                try
                {
                    Set(target, member, value, late);
                }
                catch (Exception e) when (!(e is ImportException))
                {
                    throw CannotSet(value.Line, target, member, e);
                }
            }
        }

        private static ImportException CannotSet(int line, object target, DocumentMember member, Exception e) =>
            Fault(line, "the " + member.Name + " of a " + target.GetType().Name + " cannot be set: " + e.Message);

        private void Set(object target, DocumentMember member, Parsed value, bool late)
        {
            bool none = value is Literal literal && literal.Value == null;
            switch (member.Kind)
            {
                case DocumentMemberKind.List:
                    if (none) return;
                    if (!(member.Get(target) is IList list) || list.IsReadOnly || list.IsFixedSize)
                        throw Fault(value.Line, "a " + target.GetType().Name + " has no list " + member.Name + " to fill");
                    list.Clear();
                    if (value is Literal read)
                    {
                        // the items as they were read, before the object could take them
                        foreach (object taken in (IList)read.Value) Add(list, taken, value.Line, target, member);
                        return;
                    }
                    Type item = member.ItemType;
                    foreach (Parsed entry in ((ListOf)value).Items) Add(list, Resolve(entry, item), entry.Line, target, member);
                    return;
                case DocumentMemberKind.InPlace:
                    if (none) return;
                    object inner = member.Get(target) ?? throw Fault(value.Line, "a " + target.GetType().Name + " has no " + member.Name);
                    if (value is Body body) Apply(inner, body, default, late);
                    return;
                default:
                    if (!member.Settable) throw Fault(value.Line, "the " + member.Name + " of a " + target.GetType().Name + " is given only when it is made");
                    member.Set(target, Resolve(value, member.Info.PropertyType));
                    return;
            }
        }

        // a list may refuse an item (a node's children, a scene's root node): named on the item's line
        private static void Add(IList list, object item, int line, object target, DocumentMember member)
        {
            try
            {
                list.Add(item);
            }
            catch (Exception e) when (!(e is ImportException))
            {
                throw CannotSet(line, target, member, e);
            }
        }
    }
}
