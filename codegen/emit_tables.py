"""Whole-program outputs: the declarations every unit sees, the registration
table of the module start, and the upcall table handed to the managed side."""
from api_model import ApiError
import bindings
import names
from names import stem

UPCALL_SLOTS = 23

PACKAGE = "zorvik.orbyte"

# The private modules, created after the public ones in this order. No description
# declares types into them: `_interop` holds the fixed interop wrappers, `_generic` the
# generic wrappers of the element catalogue. None of them is a package, `_tesmar`
# included, although it holds the other two.
PRIVATE_SUBMODULES = ["_tesmar", "_tesmar._interop", "_tesmar._generic"]


def submodules(modules):
    """Below the package, in creation order: the public modules that `module` lines of
    the description name, by name (a parent before its children), then the private ones.
    Each is (submodule, parent submodule, is a package)."""
    public = sorted({m[len(PACKAGE):].lstrip(".") for m in modules} - {""})
    for name in public:
        parent = name.rsplit(".", 1)[0] if "." in name else ""
        if parent and parent not in public:
            raise ApiError("module %s.%s: its parent module %s.%s has no description" % (PACKAGE, name, PACKAGE, parent))
    rows = [(name, name.rsplit(".", 1)[0] if "." in name else "", any(m.startswith(name + ".") for m in public))
            for name in public]
    rows += [(name, name.rsplit(".", 1)[0] if "." in name else "", False) for name in PRIVATE_SUBMODULES]
    return rows


def submodules_header(modules):
    """`Submodule`, the modules' constants, and one ORBYTE_SUBMODULE row per module
    below the package for the module start to create them from."""
    rows = submodules(modules)
    out = ["// Generated from the module lines of the api/ description. Do not edit.", "#pragma once", "",
           "// The package's modules, in creation order.", "enum Submodule : int {", "    kRootModule,"]
    out += ["    %s," % names.module_constant(name) for name, _, _ in rows]
    out += ["    kModuleCount", "};", "",
            "// ROW(constant, full name, parent's constant, attribute in the parent, __package__, is a package)",
            "#define ORBYTE_SUBMODULES(ROW) \\"]
    for name, parent, package in rows:
        full = "%s.%s" % (PACKAGE, name)
        out.append('    ROW(%s, "%s", %s, "%s", "%s", %s) \\' % (
            names.module_constant(name), full, names.module_constant(parent), name.rsplit(".", 1)[-1],
            full if package else ".".join(p for p in (PACKAGE, parent) if p), "true" if package else "false"))
    out += ["    /* end */", ""]
    return "\n".join(out)


def declarations(types, usage, target):
    takes, returns = usage
    out = ["// Generated from the api/ description. Do not edit.", "#pragma once", "", "#include <cstdint>",
           "#include <string>", "", '#include "runtime/values/records.h"', ""]
    if not target.testing:
        out[-1:] = ['#include "generated/generic_declarations.h"', ""]
    else:
        # test-only element tags have no generic wrappers: their stand-ins (iteration_fallback)
        out += iteration_declarations(types) + [""]
    for d in types:
        s = stem(d)
        out.append("// %s (%s)" % (d.python_name, d.kind))
        if d.kind in ("enum", "pyinterface"):
            out.append("extern PyObject* %s;" % names.symbol("tyds", s))
        else:
            out.append("extern PyTypeObject %s;" % names.symbol("tyds", s))
        if d.kind == "enum":
            out.append("PyObject* %s();" % names.symbol("eypi", s))
            value_t = "uint8_t" if d.byte_based else "int32_t"
            if d.qualified_name in takes:
                out.append("int %s(PyObject* obj, %s* out);" % (names.to_clr(s), value_t))
            if d.qualified_name in returns:
                out.append("PyObject* %s(%s value);" % (names.to_py(s), value_t))
        else:
            out.append("bool %s(std::string& message);" % names.symbol("bltp", s, "is_not_valid"))
        if d.kind == "pyinterface":
            out.append("extern PyType_Spec %s;" % names.symbol("spec", s))
            if d.qualified_name in takes:
                out.append("int %s(PyObject* obj, VariantArg* out);" % names.to_clr(s))
            if d.qualified_name in returns:
                out.append("PyObject* %s(const VariantArg& value);" % names.to_py(s))
        if d.fields:
            out.append("int %s();" % names.symbol("eypi", s))
        if d.kind == "class":
            if d.qualified_name in takes:
                out.append("int %s(PyObject* obj, void** out);" % names.to_clr(s))
            if d.qualified_name in returns:
                out.append("PyObject* %s(void* handle);" % names.to_py(s))
        if d.kind == "struct":
            out.append("int %s(PyObject* obj, VariantArg* out);" % names.to_clr(s))
            out.append("PyObject* %s(void* handle);" % names.to_py(s))
        if d.kind == "interface":
            # what interfaces extending this one serve of it
            for prop in d.properties:
                out.append("PyObject* %s(PyObject* self, void* closure);" % names.member("phfn", s, "get_" + prop.python))
                if prop.writable:
                    out.append("int %s(PyObject* self, PyObject* value, void* closure);" % names.member(
                        "phfn", s, "set_" + prop.python))
            for python in sorted({m.python for m in d.methods}):
                noargs = [m for m in d.methods if m.python == python]
                if len(noargs) == 1 and not noargs[0].params:
                    out.append("PyObject* %s(PyObject* self, PyObject* ignored);" % names.member("hgfn", s, python))
                else:
                    out.append("PyObject* %s(PyObject* self, PyObject* args, PyObject* kwargs);" % names.member(
                        "hgfn", s, python))
                out.append("int %s(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** result);"
                           % names.member("htgn", s, python))
            if d.qualified_name in takes:
                out.append("int %s(PyObject* obj, VariantArg* out);" % names.to_clr(s))
            if d.qualified_name in returns:
                out.append("PyObject* %s(void* handle);" % names.to_py(s))
        out.append("")
    return "\n".join(out) + "\n"


def iteration_tags(types):
    tags = []
    for d in types:
        if d.iterates and d.iterates[1] not in tags:
            tags.append(d.iterates[1])
    return tags


def iteration_declarations(types):
    out = []
    for tag in iteration_tags(types):
        out.append("// the enumerable wrapper of element %s: its iteration slot and validity query" % tag)
        out.append("PyObject* %s(PyObject* self);" % names.generic("bltp", tag, "iterable_tp_iter"))
        out.append("bool %s(std::string& message);" % names.generic("bltp", tag, "iterable_is_not_valid"))
    return out


def iteration_fallback(types):
    """Stand-ins for the enumerable wrappers of the elements that types iterate, over
    the fixed non-generic enumerable: kept apart so that the generic wrappers of the
    element catalogue can take their place."""
    out = ["// Generated from the api/ description. Do not edit.",
           '#include "wrappers/template/iteration_fallback.h"', ""]
    for tag in iteration_tags(types):
        out.append("PyObject* %s(PyObject* self) {" % names.generic("bltp", tag, "iterable_tp_iter"))
        out.append("    return wrapper_template::iterate_over_fixed_enumerable(self);")
        out.append("}")
        out.append("bool %s(std::string& message) {" % names.generic("bltp", tag, "iterable_is_not_valid"))
        out.append("    return wrapper_template::fixed_enumerable_is_not_valid(message);")
        out.append("}")
        out.append("")
    return "\n".join(out)


def registration_table(types, order, installers, target, generic_rows=None):
    by_path = {d.python_name[len("zorvik.orbyte."):]: d for d in types}
    position = {path: number for number, path in enumerate(order)}
    for path, d in by_path.items():
        if d.container and path in position:
            container = by_path.get(path.rsplit("+", 1)[0])
            if container is None or position.get(container.python_name[len("zorvik.orbyte."):], len(order)) > position[path]:
                raise ApiError("%s: %s is registered before its containing type" % (d.source, d.qualified_name))
    listed = set(order)
    missing = [p for p in by_path if p not in listed]
    if missing:
        raise ApiError("types missing from api/registration_order.txt: %s" % ", ".join(sorted(missing)))
    rows = []
    for path in order:
        d = by_path.get(path)
        if d is None:
            if generic_rows and path in generic_rows:
                rows.append(generic_rows[path])
            continue  # declared by a later piece of work
        s = stem(d)
        tyds = names.symbol("tyds", s)
        module = names.module_constant("" if target.testing else d.submodule)
        if d.container:
            installer = installers.get(d.qualified_name) or "nullptr"
            rows.append('{TypeRowKind::nested_static, %s, "%s", &%s, &%s, %s, nullptr, nullptr, nullptr, nullptr},' % (
                module, d.name, tyds, names.symbol("tyds", stem(by_path[path.rsplit("+", 1)[0]])), installer))
        elif d.kind == "enum":
            rows.append('{TypeRowKind::enumeration, %s, "%s", nullptr, nullptr, nullptr, %s, nullptr, &%s, "%s"},' % (
                module, d.name, names.symbol("eypi", s), tyds, d.python_name))
        elif d.kind == "pyinterface":
            rows.append('{TypeRowKind::interface_spec, %s, "%s", nullptr, nullptr, nullptr, nullptr, &%s, &%s, nullptr},'
                        % (module, d.name, names.symbol("spec", s), tyds))
        else:
            kind = "static_structure" if d.kind == "struct" else "static_class"
            installer = installers.get(d.qualified_name) or "nullptr"
            rows.append('{TypeRowKind::%s, %s, "%s", &%s, nullptr, %s, nullptr, nullptr, nullptr, nullptr},'
                        % (kind, module, d.name, tyds, installer))
    out = ["// Generated from the api/ description. Do not edit.", '#include "runtime/types/type_rows.h"',
           '#include "generated/declarations.h"']
    if target.testing:
        out.append('#include "%s"' % target.include)
    out += ["", "namespace {", "", "const TypeRow kRows[] = {"]
    out += ["    " + r for r in rows]
    out += ["};", "", "}  // namespace", "",
            "int %s(PyObject* const* modules);" % target.registration_function,
            "int %s(PyObject* const* modules) {" % target.registration_function,
            "    return run_type_rows(kRows, sizeof kRows / sizeof kRows[0], modules);",
            "}", ""]
    if not rows:
        raise ApiError("no type to register")
    return "\n".join(out)


def waiting_upcalls(decl):
    """The slots of an interface's members waiting for their types ("later"): empty for
    now, but no other member may take them."""
    return [up.slot for up in bindings.upcalls(decl) if up.target.later]


def upcall_table(upcalls, target, waiting=()):
    waiting = list(waiting)
    count = target.upcall_slots
    if count is None:
        count = max([slot for slot, _, _ in upcalls] + [-1]) + 1
    slots = [None] * count
    declarations_ = []
    for i, slot in enumerate(waiting):
        if slot >= count:
            raise ApiError("upcall slot %d is outside the table's %d slots" % (slot, count))
        if slot in waiting[:i]:
            raise ApiError("upcall slot %d used twice" % slot)
    for slot, name, declaration in upcalls:
        if slot >= count:
            raise ApiError("upcall slot %d is outside the table's %d slots" % (slot, count))
        if slots[slot] is not None or slot in waiting:
            raise ApiError("upcall slot %d used twice" % slot)
        slots[slot] = name
        declarations_.append('extern "C" %s;' % declaration)
    out = ["// Generated from the api/ description. Do not edit.", '#include "runtime/callbacks/callback_tables.h"',
           '#include "wrappers/template/wrapper_unit.h"'] + (['#include "%s"' % target.include] if target.testing else []) + [
           ""] + declarations_ + [
        "", 'extern "C" {', "", "// Members of Python implementations, in the slot order the managed side expects."]
    if target.testing:
        out.append("extern callback_t %s[%d];" % (target.upcall_table, max(count, 1)))
    out.append("callback_t %s[%d] = {" % (target.upcall_table, max(count, 1)))
    if not slots:
        out.append("    nullptr,")
    for slot, name in enumerate(slots):
        out.append("    %s,  // %d" % ("reinterpret_cast<callback_t>(&%s)" % name if name else "nullptr", slot))
    out += ["};", "", "}  // extern \"C\"", ""]
    return "\n".join(out)
