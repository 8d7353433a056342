using System;
using System.Collections;

namespace Zorvik.Tesmar.Interop
{
    /// <summary>
    /// The members that several fixed shims have, written once over the managed type T
    /// a shim serves. Every member runs whole inside its own catch and answers the
    /// shim's failure status, so that a shim's entry point is a single call. The entry
    /// points themselves stay in each shim: a binding table binds them by type and member
    /// name, and an entry point for native code can be neither generic nor in a generic
    /// type, so shims of the same members for two types list the same one-line calls. The
    /// collection shims pass their name: their calls are then recorded and the fail
    /// switch of SiApiCollectionSupport reaches them. The interface and stream shims
    /// pass none and are left out of both.
    /// </summary>
    internal unsafe class ShimHelpers<T> where T : class
    {
        private readonly string _shim;
        private readonly string _kind;

        /// <param name="shim">the name the calls are recorded under; null for none</param>
        /// <param name="kind">the type as the messages name it, with its article ("an Array")</param>
        public ShimHelpers(string shim, string kind)
        {
            _shim = shim;
            _kind = kind;
        }

        public void Enter(string member, params object[] arguments)
        {
            if (_shim != null) SiApiCollectionSupport.Enter(_shim, member, arguments);
        }

        public T Of(IntPtr handle) => SiApiCollectionSupport.Target<T>(handle, _kind);

        // ------------------------------------------------------------ type test and type object

        /// <summary>The test of a bare handle, as the class shims take it.</summary>
        public int IsAssignable(IntPtr handle)
        {
            try
            {
                Enter("btp_IsAssignable");
                return Handles.Get(handle) is T ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        /// <summary>The test of a record: one that carries no managed object holds no T.</summary>
        public int IsAssignableSource(VariantArg* value)
        {
            try
            {
                Enter("btp_IsAssignable");
                return SiApiCollectionSupport.FromSource(value) is T ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        /// <summary>The test of a record that must carry a managed object (handle kinds 0 and 1).</summary>
        public int IsAssignableRecord(VariantArg* value)
        {
            try
            {
                Enter("btp_IsAssignable");
                return HandleRecord(value) is T ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        public int TypeOf(IntPtr* type)
        {
            try
            {
                Enter("btp_TypeOf");
                *type = Handles.New(typeof(T));
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        // ------------------------------------------------------------ casts
        // 1 with a fresh handle, 0 for an object of another type, -1 on failure.

        /// <summary>
        /// A cast of a record, under the member name given: a null reference (or a
        /// record without a managed object) casts to null.
        /// </summary>
        public int CastSource(string member, VariantArg* value, IntPtr* result)
        {
            try
            {
                Enter(member);
                object target = SiApiCollectionSupport.FromSource(value);
                if (target == null)
                {
                    *result = IntPtr.Zero;
                    return 1;
                }
                if (!(target is T)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>"as" on a bare handle.</summary>
        public int CastAs(IntPtr handle, IntPtr* result)
        {
            try
            {
                Enter("btp_CastAs");
                if (!(Handles.Get(handle) is T target)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>"as" on a handle passed by address.</summary>
        public int CastAs(IntPtr* handle, IntPtr* result)
        {
            try
            {
                Enter("btp_CastAs");
                if (!(Handles.Get(*handle) is T target)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>"to" on a record that must carry a managed object: fails like a managed cast expression.</summary>
        public int CastToRecord(VariantArg* value, IntPtr* result)
        {
            try
            {
                Enter("btp_CastTo");
                *result = Handles.New((T)HandleRecord(value));
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>"as" on a record that must carry a managed object.</summary>
        public int CastAsRecord(VariantArg* value, IntPtr* result)
        {
            try
            {
                Enter("btp_CastAs");
                if (!(HandleRecord(value) is T target)) return 0;
                *result = Handles.New(target);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>The same object as a T: 1 with a fresh handle (null stays null); another type fails.</summary>
        public int ReInterpretObj(IntPtr handle, IntPtr* result)
        {
            try
            {
                Enter("btp_ReInterpretObj");
                object target = Handles.Get(handle);
                if (target != null && !(target is T))
                    throw new InvalidCastException("the object is a " + target.GetType().FullName + ", not " + _kind);
                *result = Handles.New(target);
                SiApiCollectionSupport.RefuseReinterpretResult();
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        private static object HandleRecord(VariantArg* value)
        {
            if (value == null) throw new ArgumentNullException(nameof(value));
            if (value->Kind > 1) throw new ArgumentException("a handle record of kind " + value->Kind + " carries no managed object");
            return Handles.Get(value->Value);
        }
    }

    /// <summary>The members every collection shim has.</summary>
    internal unsafe class CollectionShim<T> : ShimHelpers<T> where T : class, ICollection
    {
        public CollectionShim(string shim, string kind) : base(shim, kind)
        {
        }

        public int SqLength(IntPtr handle)
        {
            try
            {
                Enter("SqLength");
                return Of(handle).Count;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>Membership by enumeration, each element compared with Equals.</summary>
        public int SqContainsByEquals(IntPtr handle, VariantArg* value)
        {
            try
            {
                Enter("SqContains");
                return SiApiCollectionSupport.Contains(Of(handle), SiApiCollectionSupport.FromVariant(value)) ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        public int CountOf(IntPtr handle, VariantArg* value)
        {
            try
            {
                Enter("CountOf");
                return SiApiCollectionSupport.CountOf(Of(handle), SiApiCollectionSupport.FromVariant(value));
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }
    }

    /// <summary>
    /// The members the list shims share. Element access answers 0 done, 2 index out of
    /// range; positions given by Python (insert, pop, index bounds) count from the end
    /// when negative, as a Python list does. A bulk source is taken only when it is a T.
    /// </summary>
    internal unsafe class ListShim<T> : CollectionShim<T> where T : class, IList
    {
        public ListShim(string shim, string kind) : base(shim, kind)
        {
        }

        /// <summary>Membership as the list itself answers it.</summary>
        public int SqContains(IntPtr handle, VariantArg* value)
        {
            try
            {
                Enter("SqContains");
                return Of(handle).Contains(SiApiCollectionSupport.FromVariant(value)) ? 1 : 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        public int SqGetItem(IntPtr handle, int index, IntPtr* item)
        {
            try
            {
                Enter("SqGetItem", index);
                return SiApiCollectionSupport.GetItem(Of(handle), index, item);
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public IntPtr SqGetItemNoCheck(IntPtr handle, int index)
        {
            try
            {
                Enter("SqGetItemNoCheck", index);
                return SiApiCollectionSupport.ToPython(Of(handle)[index]);
            }
            catch (Exception e) { return SiApiCollectionSupport.FailPtr(e); }
        }

        public int SqSetItem(IntPtr handle, int index, VariantArg* value)
        {
            try
            {
                Enter("SqSetItem", index);
                return SiApiCollectionSupport.SetItem(Of(handle), index, value);
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>The unchecked store, under the member name the shim gives it.</summary>
        public int SqSetItemNoCheck(string member, IntPtr handle, int index, VariantArg* value)
        {
            try
            {
                Enter(member, index);
                Of(handle)[index] = SiApiCollectionSupport.FromVariant(value);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public int Add(IntPtr handle, VariantArg* value)
        {
            try
            {
                Enter("Add");
                Of(handle).Add(SiApiCollectionSupport.FromVariant(value));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public int Insert(IntPtr handle, int index, VariantArg* value)
        {
            try
            {
                Enter("Insert", index);
                T list = Of(handle);
                list.Insert(SiApiCollectionSupport.InsertPosition(index, list.Count), SiApiCollectionSupport.FromVariant(value));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>1 when the value was found and removed, 0 when it is not in the list.</summary>
        public int Remove(IntPtr handle, VariantArg* value)
        {
            try
            {
                Enter("Remove");
                T list = Of(handle);
                int position = list.IndexOf(SiApiCollectionSupport.FromVariant(value));
                if (position < 0) return 0;
                list.RemoveAt(position);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, 0); }
        }

        public int RemoveAt(IntPtr handle, int index)
        {
            try
            {
                Enter("RemoveAt", index);
                T list = Of(handle);
                if (index < 0 || index >= list.Count) return 2;
                list.RemoveAt(index);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public int Pop(IntPtr handle, int indexGiven, int index, IntPtr* item)
        {
            try
            {
                Enter("Pop", indexGiven, index);
                return SiApiCollectionSupport.Pop(Of(handle), indexGiven, index, item);
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public int Clear(IntPtr handle)
        {
            try
            {
                Enter("Clear");
                Of(handle).Clear();
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public int SqInplaceRepeat(IntPtr handle, int count)
        {
            try
            {
                Enter("SqInplaceRepeat", count);
                SiApiCollectionSupport.Repeat(Of(handle), count);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>
        /// 1 when the source, a T, was appended whole by `addAll` (given a copy of its
        /// elements, since the source may be the list itself); 0 leaves it to the caller's fallback.
        /// </summary>
        public int SqInplaceConcat(IntPtr handle, VariantArg* source, Action<T, object[]> addAll)
        {
            try
            {
                Enter("SqInplaceConcat");
                T list = Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is T other))
                    return 0;
                addAll(list, SiApiCollectionSupport.Snapshot(other));
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>The slice deletion, as the shim's `remove` describes it (start, count, step).</summary>
        public int MpRemoveItems(IntPtr handle, int start, int count, int step, Action<T, int, int, int> remove)
        {
            try
            {
                Enter("MpRemoveItems", start, count, step);
                remove(Of(handle), start, count, step);
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>The reversal, as the shim's own type reverses itself.</summary>
        public int Reverse(IntPtr handle, Action<T> reverse)
        {
            try
            {
                Enter("Reverse");
                reverse(Of(handle));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        /// <summary>1 when the source was stored whole; 0 leaves it to the caller's fallback.</summary>
        public int MpSetItems(IntPtr handle, VariantArg* source, int start, int count, int step)
        {
            try
            {
                Enter("MpSetItems", start, count, step);
                T list = Of(handle);
                if (SiApiCollectionSupport.DeclineBulk || !(SiApiCollectionSupport.FromSource(source) is T other) ||
                    other.Count != count)
                    return 0;
                SiApiCollectionSupport.SetItems(list, other, start, step);
                return 1;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public int Sort(IntPtr handle, int reversed)
        {
            try
            {
                Enter("Sort", reversed);
                T list = Of(handle);
                SiApiCollectionSupport.WriteBack(list, SiApiCollectionSupport.Sorted(list, reversed));
                return 0;
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }

        public int IndexBy(IntPtr handle, int startGiven, int start, int stopGiven, int stop, VariantArg* value)
        {
            try
            {
                Enter("IndexBy", startGiven, start, stopGiven, stop);
                return SiApiCollectionSupport.IndexBy(Of(handle), startGiven, start, stopGiven, stop,
                                                      SiApiCollectionSupport.FromVariant(value));
            }
            catch (Exception e) { return SiApiCollectionSupport.Fail(e, -1); }
        }
    }
}
