using System;
using System.Collections;
using System.Collections.Concurrent;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;

namespace Zorvik.Orbyte
{
    /// <summary>
    /// On a public property: a view of state the document carries through other members (an
    /// alias, a back reference, a value computed from others), so it is not written.
    /// On a class: an object the scene document cannot carry; saving a scene that holds one
    /// is refused, naming it, rather than writing it without what makes it.
    /// </summary>
    [AttributeUsage(AttributeTargets.Property | AttributeTargets.Class, Inherited = true)]
    internal sealed class NotInDocumentAttribute : Attribute
    {
    }

    /// <summary>
    /// On a non-public property: state no public member sets back as it was, which the document
    /// carries. A late one is set after every other member of every object, when it orders what
    /// those made.
    /// </summary>
    [AttributeUsage(AttributeTargets.Property)]
    internal sealed class InDocumentAttribute : Attribute
    {
        public bool Late { get; set; }
    }

    internal enum DocumentMemberKind
    {
        /// <summary>Read and set back as a value.</summary>
        Value,

        /// <summary>A list the object owns: its items are written, and set back into it.</summary>
        List,

        /// <summary>An object the owner makes and keeps for its life: its own members are set in place.</summary>
        InPlace,
    }

    /// <summary>
    /// What the scene document carries of an object: its properties, found by reflection, so
    /// that a property a model class gains is carried with no new code. A public property is
    /// carried when it can be set, or when it holds a list or an object of the scene model the
    /// owner keeps (Node.ChildNodes, Node.Transform); a property that only reads is computed
    /// from others. A property the generated member bases declare but the model has not built
    /// has nothing to carry. The attributes above name the exceptions.
    /// </summary>
    internal sealed class DocumentMember
    {
        private static readonly ConcurrentDictionary<Type, List<DocumentMember>> made =
            new ConcurrentDictionary<Type, List<DocumentMember>>();

        private static readonly string[] modelNamespaces =
        {
            "Zorvik.Orbyte", "Zorvik.Orbyte.Entities", "Zorvik.Orbyte.Shading", "Zorvik.Orbyte.Animation",
            "Zorvik.Orbyte.Deformers", "Zorvik.Orbyte.Profiles",
        };

        private DocumentMember(PropertyInfo info, DocumentMemberKind kind)
        {
            Info = info;
            Kind = kind;
            Late = info.GetCustomAttribute<InDocumentAttribute>(true)?.Late ?? false;
        }

        public PropertyInfo Info { get; }

        public DocumentMemberKind Kind { get; }

        public string Name => Info.Name;

        private MethodInvoker _getter, _setter;

        public object Get(object owner) =>
            Invoke(() => (_getter ??= MethodInvoker.Create(Info.GetGetMethod(true))).Invoke(owner));

        /// <summary>Set after every other member of every object (see InDocumentAttribute).</summary>
        public bool Late { get; }

        /// <summary>False for a value only a constructor takes.</summary>
        public bool Settable => Info.GetSetMethod(true) != null;

        public void Set(object owner, object value) =>
            Invoke(() => (_setter ??= MethodInvoker.Create(Info.GetSetMethod(true))).Invoke(owner, value));

        private static object Invoke(Func<object> call)
        {
            try
            {
                return call();
            }
            catch (TargetInvocationException e) when (e.InnerException != null)
            {
                System.Runtime.ExceptionServices.ExceptionDispatchInfo.Capture(e.InnerException).Throw();
                throw;
            }
        }

        /// <summary>Whether the type is a class of the scene model, whose objects the document writes by reference.</summary>
        public static bool IsModelClass(Type type) =>
            type.IsClass && type.Assembly == typeof(Scene).Assembly && Array.IndexOf(modelNamespaces, type.Namespace) >= 0
            && !type.Name.EndsWith("Members", StringComparison.Ordinal);

        /// <summary>Whether the type is a value type of the library (vectors, matrices, end points), written field by field.</summary>
        public static bool IsModelValue(Type type) =>
            type.IsValueType && !type.IsEnum && type.Assembly == typeof(Scene).Assembly && type.Namespace != null
            && (Array.IndexOf(modelNamespaces, type.Namespace) >= 0 || type.Namespace == "Zorvik.Orbyte.Utilities");

        /// <summary>The type of the items of a list member; object when its type does not say.</summary>
        public Type ItemType
        {
            get
            {
                foreach (Type face in Info.PropertyType.IsInterface
                             ? new[] { Info.PropertyType }.Concat(Info.PropertyType.GetInterfaces())
                             : Info.PropertyType.GetInterfaces())
                {
                    if (face.IsGenericType && face.GetGenericTypeDefinition() == typeof(IEnumerable<>)) return face.GetGenericArguments()[0];
                }
                return typeof(object);
            }
        }

        /// <summary>The members of the type, in a fixed order: those a derived class declares first.</summary>
        public static List<DocumentMember> Of(Type type) => made.GetOrAdd(type, Find);

        public static DocumentMember Find(Type type, string name)
        {
            foreach (DocumentMember member in Of(type))
            {
                if (member.Name == name) return member;
            }
            return null;
        }

        private static List<DocumentMember> Find(Type type)
        {
            var members = new List<DocumentMember>();
            var seen = new HashSet<string>(StringComparer.Ordinal);
            const BindingFlags flags = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.DeclaredOnly;
            // from the type down to its bases: a property a derived class hides or overrides is the one carried
            for (Type at = type; at != null && at != typeof(object); at = at.BaseType)
            {
                foreach (PropertyInfo info in at.GetProperties(flags))
                {
                    if (info.GetIndexParameters().Length > 0 || !seen.Add(info.Name)) continue;
                    DocumentMember member = Classify(type, info);
                    if (member != null) members.Add(member);
                }
            }
            return members;
        }

        private const BindingFlags AnyConstructor = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance;

        /// <summary>Whether objects of the type are made only by constructors, one of which takes the property.</summary>
        private static bool MadeWith(Type type, PropertyInfo info)
        {
            if (type.GetConstructor(AnyConstructor, null, Type.EmptyTypes, null) != null) return false;
            foreach (ConstructorInfo constructor in type.GetConstructors(AnyConstructor))
            {
                foreach (ParameterInfo parameter in constructor.GetParameters())
                {
                    if (string.Equals(parameter.Name, info.Name, StringComparison.OrdinalIgnoreCase)) return true;
                }
            }
            return false;
        }

        private static DocumentMember Classify(Type owner, PropertyInfo info)
        {
            MethodInfo getter = info.GetGetMethod(true);
            if (getter == null) return null;
            bool carried = info.IsDefined(typeof(InDocumentAttribute), true);
            if (!carried && (!getter.IsPublic || info.IsDefined(typeof(NotInDocumentAttribute), true))) return null;
            Type declaring = info.DeclaringType;
            if (declaring.IsAbstract && declaring.Name.EndsWith("Members", StringComparison.Ordinal)) return null;
            MethodInfo setter = info.GetSetMethod(carried);
            if (setter != null || MadeWith(owner, info)) return new DocumentMember(info, DocumentMemberKind.Value);
            Type type = info.PropertyType;
            if (IsModelClass(type) && !typeof(IList).IsAssignableFrom(type)) return new DocumentMember(info, DocumentMemberKind.InPlace);
            if (type != typeof(string) && !type.IsArray && typeof(IEnumerable).IsAssignableFrom(type))
                return new DocumentMember(info, DocumentMemberKind.List);
            return null;
        }
    }
}
