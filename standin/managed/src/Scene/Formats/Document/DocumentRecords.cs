using System;
using System.Collections.Generic;
using System.Reflection;
using Zorvik.Orbyte.Formats;

namespace Zorvik.Orbyte
{
    internal sealed partial class DocumentReader
    {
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
    }
}
