using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;
using Zorvik.Orbyte;
using Zorvik.Orbyte.Animation;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>
    /// The managed scene model driven through the marshalling helpers, member by member,
    /// the way the generated shims will drive it: names as string views, values as
    /// System.Object records, results as fresh handles or new Python references.
    /// </summary>
    public static unsafe partial class Probe
    {
        private const int NamedObjectNameUpcall = 0;

        /// <summary>
        /// A new object of the named scene type (full managed name) through its public
        /// constructor: with the name as its one argument when `withName` is set, else
        /// without arguments. Types without such a public constructor fail.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr SceneConstruct(PyStringArg* typeName, PyStringArg* name, byte withName)
        {
            try
            {
                string fullName = Marshalling.Str(typeName);
                Type type = typeof(Z3DObject).Assembly.GetType(fullName, true);
                object[] arguments = withName != 0 ? new object[] { Marshalling.Str(name) } : Array.Empty<object>();
                return Marshalling.ToHandle(Activator.CreateInstance(type, arguments));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>[underlying type name, flags?, "Member=value" ...] of a scene enumeration, in value order.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr SceneEnumMembers(PyStringArg* typeName)
        {
            try
            {
                Type type = typeof(Z3DObject).Assembly.GetType(Marshalling.Str(typeName), true);
                var description = new List<object>
                {
                    Enum.GetUnderlyingType(type).Name,
                    type.IsDefined(typeof(FlagsAttribute), false),
                };
                foreach (object member in Enum.GetValues(type))
                    description.Add(Enum.GetName(type, member) + "=" + Convert.ToInt64(member));
                return Marshalling.ToPython(description);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>"Node<SceneObject<Z3DObject", with "|INamedObject" when the object implements it.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr SceneTypeChain(IntPtr handle)
        {
            try
            {
                object target = Marshalling.FromHandle<object>(handle);
                var names = new List<string>();
                for (Type type = target.GetType(); type != typeof(object); type = type.BaseType) names.Add(type.Name);
                string chain = string.Join("<", names);
                if (target is INamedObject) chain += "|INamedObject";
                return Marshalling.PyStr(chain);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr SceneName(IntPtr handle)
        {
            try { return Marshalling.ToPython(Marshalling.FromHandle<INamedObject>(handle).Name); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static int SceneSetName(IntPtr handle, PyStringArg* name)
        {
            try
            {
                Marshalling.FromHandle<Z3DObject>(handle).Name = Marshalling.Str(name);
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        [UnmanagedCallersOnly]
        public static int SceneSetProperty(IntPtr handle, PyStringArg* name, VariantArg* value)
        {
            try
            {
                Marshalling.FromHandle<Z3DObject>(handle).SetProperty(Marshalling.Str(name), Marshalling.Any(value));
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        /// <summary>GetProperty of an object, or Get of a property collection.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr SceneGetProperty(IntPtr target, PyStringArg* name)
        {
            try
            {
                string key = Marshalling.Str(name);
                object value = Marshalling.FromHandle<object>(target) is PropertyCollection collection
                    ? collection.Get(key)
                    : Marshalling.FromHandle<Z3DObject>(target).GetProperty(key);
                return Marshalling.ToPython(value);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>FindProperty of an object or a property collection: a fresh handle, zero when absent.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr SceneFindProperty(IntPtr target, PyStringArg* name)
        {
            try
            {
                string key = Marshalling.Str(name);
                Property found = Marshalling.FromHandle<object>(target) is PropertyCollection collection
                    ? collection.FindProperty(key)
                    : Marshalling.FromHandle<Z3DObject>(target).FindProperty(key);
                return Marshalling.ToHandle(found);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>RemoveProperty of an object or a collection: by instance when `property` is set, else by name. 1, 0 or -1.</summary>
        [UnmanagedCallersOnly]
        public static int SceneRemoveProperty(IntPtr target, PyStringArg* name, IntPtr property)
        {
            try
            {
                object owner = Marshalling.FromHandle<object>(target);
                bool removed;
                if (property != IntPtr.Zero)
                {
                    Property instance = Marshalling.FromHandle<Property>(property);
                    removed = owner is PropertyCollection collection
                        ? collection.RemoveProperty(instance)
                        : Marshalling.FromHandle<Z3DObject>(target).RemoveProperty(instance);
                }
                else
                {
                    string key = Marshalling.Str(name);
                    removed = owner is PropertyCollection collection
                        ? collection.RemoveProperty(key)
                        : Marshalling.FromHandle<Z3DObject>(target).RemoveProperty(key);
                }
                return removed ? 1 : 0;
            }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>The steps the property collections of this thread took since the last call: their growth, which no clock blurs.</summary>
        [UnmanagedCallersOnly]
        public static long TakePropertySteps()
        {
            long steps = PropertyCollection.Steps;
            PropertyCollection.Steps = 0;
            return steps;
        }

        [UnmanagedCallersOnly]
        public static IntPtr SceneProperties(IntPtr handle)
        {
            try { return Marshalling.ToHandle(Marshalling.FromHandle<Z3DObject>(handle).Properties); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static int SceneCollectionCount(IntPtr collection)
        {
            try { return Marshalling.FromHandle<PropertyCollection>(collection).Count; }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>The indexer as the shims expose it: 0 with a fresh handle, 2 out of range, -1 failure.</summary>
        [UnmanagedCallersOnly]
        public static int SceneCollectionItem(IntPtr collection, int index, IntPtr* item)
        {
            try
            {
                *item = Marshalling.ToHandle(Marshalling.FromHandle<PropertyCollection>(collection)[index]);
                return 0;
            }
            catch (ArgumentOutOfRangeException) { return 2; }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        /// <summary>The names met by enumerating the collection, as a Python list.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr SceneCollectionNames(IntPtr collection)
        {
            try
            {
                IEnumerable<Property> properties = Marshalling.FromHandle<PropertyCollection>(collection);
                return Marshalling.ToPython(properties.Select(p => (object)p.Name).ToList());
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>[name, value, full name of the value type] of a property.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr ScenePropertyDescribe(IntPtr property)
        {
            try
            {
                Property target = Marshalling.FromHandle<Property>(property);
                return Marshalling.ToPython(new List<object> { target.Name, target.Value, target.ValueType.FullName });
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        [UnmanagedCallersOnly]
        public static int ScenePropertySetValue(IntPtr property, VariantArg* value)
        {
            try
            {
                Marshalling.FromHandle<Property>(property).Value = Marshalling.Any(value);
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        [UnmanagedCallersOnly]
        public static int ScenePropertySetExtra(IntPtr property, PyStringArg* name, VariantArg* value)
        {
            try
            {
                Marshalling.FromHandle<Property>(property).SetExtra(Marshalling.Str(name), Marshalling.Any(value));
                return 1;
            }
            catch (Exception e) { Native.Report(e); return 0; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr ScenePropertyGetExtra(IntPtr property, PyStringArg* name)
        {
            try { return Marshalling.ToPython(Marshalling.FromHandle<Property>(property).GetExtra(Marshalling.Str(name))); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>GetBindPoint (which 0) or GetKeyframeSequence (1) of a property: a fresh handle, zero for null.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr ScenePropertyAnimation(IntPtr property, IntPtr anim, byte create, int which)
        {
            try
            {
                Property target = Marshalling.FromHandle<Property>(property);
                var node = Marshalling.FromHandle<AnimationNode>(anim);
                object result = which == 0
                    ? target.GetBindPoint(node, create != 0)
                    : (object)target.GetKeyframeSequence(node, create != 0);
                return Marshalling.ToHandle(result);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>1 when both handles refer to the same managed object.</summary>
        [UnmanagedCallersOnly]
        public static int SceneSameObject(IntPtr first, IntPtr second)
        {
            try { return ReferenceEquals(Marshalling.FromHandle<object>(first), Marshalling.FromHandle<object>(second)) ? 1 : 0; }
            catch (Exception e) { Native.Report(e); return -1; }
        }

        [UnmanagedCallersOnly]
        public static IntPtr SceneObjectScene(IntPtr handle)
        {
            try { return Marshalling.ToHandle(Marshalling.FromHandle<SceneObject>(handle).Scene); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>
        /// The name of an INamedObject argument: a managed implementation by handle
        /// (kind 0), or a Python implementation (kind 2, borrowed) through its upcall.
        /// </summary>
        [UnmanagedCallersOnly]
        public static IntPtr SceneNamedObjectName(VariantArg* value)
        {
            try
            {
                string name;
                switch (value->Kind)
                {
                    case 0:
                        INamedObject named = Marshalling.FromHandle<INamedObject>(value->Value);
                        if (named == null) throw new ArgumentNullException(nameof(value), "no INamedObject was given");
                        name = named.Name;
                        break;
                    case 2:
                        name = Marshalling.UpcallString(NamedObjectNameUpcall, "rwpPy_pafn_EA872FA4_INamedObject_000_get_name",
                                                        value->Value);
                        break;
                    default:
                        throw new ArgumentException("an INamedObject travels as kind 0 or 2, not " + value->Kind);
                }
                return Marshalling.ToPython(name);
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The name of a Python implementation of INamedObject (borrowed), read through its upcall.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr ReadNameOfPython(IntPtr impl)
        {
            try
            {
                return Marshalling.ToPython(Marshalling.UpcallString(NamedObjectNameUpcall,
                                                                    "rwpPy_pafn_EA872FA4_INamedObject_000_get_name", impl));
            }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>1 when the upcall table holds a function in that slot.</summary>
        [UnmanagedCallersOnly]
        public static int SceneUpcallAvailable(int slot) =>
            Native.Upcalls != null && Native.Upcalls[slot] != IntPtr.Zero ? 1 : 0;
    }
}
