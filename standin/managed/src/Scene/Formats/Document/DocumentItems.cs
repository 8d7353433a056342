using System;
using System.Collections;
using System.Collections.Generic;

namespace Zorvik.Orbyte
{
    internal sealed partial class DocumentReader
    {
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
    }
}
