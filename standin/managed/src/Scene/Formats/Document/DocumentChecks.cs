using System;
using System.Collections.Generic;

namespace Zorvik.Orbyte
{
    internal sealed partial class DocumentReader
    {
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
    }
}
