using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;
using Zorvik.Tesmar.Interop;

namespace Zorvik.Tesmar.Testing
{
    /// <summary>
    /// Which members of the product's models still fall back on their generated member
    /// base (and so answer "not built yet"), found by reflection over the stand-in assembly.
    /// </summary>
    public static unsafe partial class Probe
    {
        private const string ProductNamespace = "Zorvik.Orbyte";
        private const string TestingNamespace = "Zorvik.Orbyte.Testing";

        private const BindingFlags Declared =
            BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.Static | BindingFlags.DeclaredOnly;

        /// <summary>"Type.Member" of every generated base member no concrete model provides, sorted, one a line.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr UnbuiltMembers()
        {
            try { return Marshalling.ToPython(string.Join("\n", FindUnbuiltMembers())); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        /// <summary>The same search over the test-only models, which leave members unbuilt on purpose.</summary>
        [UnmanagedCallersOnly]
        public static IntPtr UnbuiltTestingMembers()
        {
            try { return Marshalling.ToPython(string.Join("\n", FindUnbuiltMembers(TestingNamespace))); }
            catch (Exception e) { Native.Report(e); return IntPtr.Zero; }
        }

        internal static List<string> FindUnbuiltMembers(string only = null)
        {
            Type[] types = typeof(Probe).Assembly.GetTypes();
            var unbuilt = new SortedSet<string>(StringComparer.Ordinal);
            foreach (Type basis in types.Where(t => only == null ? IsMemberBase(t) : t.Namespace == only && IsBase(t)))
            {
                Type[] models = types.Where(t => !t.IsAbstract && !t.IsInterface && basis.IsAssignableFrom(t) && t != basis).ToArray();
                foreach (MethodInfo member in basis.GetMethods(Declared).Where(m => !m.IsPrivate))
                {
                    if (member.IsStatic ? !HiddenByModel(member, types, basis) : !ProvidedByEveryModel(member, basis, models))
                        unbuilt.Add(ModelName(basis) + "." + MemberName(member));
                }
            }
            return unbuilt.ToList();
        }

        /// <summary>A generated member base of the product: "&lt;Type&gt;Members", a class or an interface.</summary>
        private static bool IsMemberBase(Type t) =>
            t.Namespace != null && t.Namespace.StartsWith(ProductNamespace, StringComparison.Ordinal) &&
            t.Namespace != TestingNamespace && IsBase(t);

        private static bool IsBase(Type t) => t.Name.EndsWith("Members", StringComparison.Ordinal) && (t.IsInterface || t.IsAbstract);

        private static string ModelName(Type basis) => basis.Name.Substring(0, basis.Name.Length - "Members".Length);

        private static string MemberName(MethodInfo member) =>
            member.IsSpecialName && (member.Name.StartsWith("get_") || member.Name.StartsWith("set_"))
                ? member.Name.Substring(4)
                : member.Name;

        private static Type[] Parameters(MethodInfo m) => m.GetParameters().Select(p => p.ParameterType).ToArray();

        /// <summary>
        /// An instance member is provided when no concrete model (nor a class between it and
        /// the base) leaves the base's own body in place. A member base with no concrete
        /// model at all counts as unbuilt.
        /// </summary>
        private static bool ProvidedByEveryModel(MethodInfo member, Type basis, Type[] models)
        {
            if (models.Length == 0) return false;
            foreach (Type model in models)
            {
                MethodInfo target;
                if (basis.IsInterface)
                {
                    InterfaceMapping map = model.GetInterfaceMap(basis);
                    int at = Array.IndexOf(map.InterfaceMethods, member);
                    target = at < 0 ? null : map.TargetMethods[at];
                }
                else
                {
                    target = model.GetMethods(BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance)
                        .FirstOrDefault(m => m.GetBaseDefinition() == member.GetBaseDefinition() &&
                                             Parameters(m).SequenceEqual(Parameters(member)));
                }
                if (target == null || target.DeclaringType == basis) return false;
            }
            return true;
        }

        /// <summary>A static member is provided when a class deriving from the base declares its own with the same signature.</summary>
        private static bool HiddenByModel(MethodInfo member, Type[] types, Type basis) =>
            types.Any(t => t != basis && basis.IsAssignableFrom(t) &&
                           t.GetMethods(Declared).Any(m => m.IsStatic && m.Name == member.Name &&
                                                           Parameters(m).SequenceEqual(Parameters(member))));
    }
}
