"""Whole-program outputs: the declarations every unit sees, the registration
table of the module start, and the upcall table handed to the managed side."""
from api_model import ApiError
from bindings import stem

UPCALL_SLOTS = 23

SUBMODULES = {
    "": "kRootModule", "animation": "kAnimationModule", "deformers": "kDeformersModule",
    "entities": "kEntitiesModule", "formats": "kFormatsModule", "formats.gltf": "kGltfModule",
    "profiles": "kProfilesModule", "render": "kRenderModule", "shading": "kShadingModule",
    "utilities": "kUtilitiesModule", "_tesmar._generic": "kGenericModule",
}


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
            out.append("extern PyObject* wrpPy_tyds_%s;" % s)
        else:
            out.append("extern PyTypeObject wrpPy_tyds_%s;" % s)
        if d.kind == "enum":
            out.append("PyObject* wrpPy_eypi_%s();" % s)
            value_t = "uint8_t" if d.byte_based else "int32_t"
            if d.qualified_name in takes:
                out.append("int wrpPy_conv_py_to_clr_%s(PyObject* obj, %s* out);" % (s, value_t))
            if d.qualified_name in returns:
                out.append("PyObject* wrpPy_conv_clr_to_py_%s(%s value);" % (s, value_t))
        else:
            out.append("bool wrpPy_bltp_%s_is_not_valid(std::string& message);" % s)
        if d.kind == "pyinterface":
            out.append("extern PyType_Spec wrpPy_spec_%s;" % s)
            if d.qualified_name in takes:
                out.append("int wrpPy_conv_py_to_clr_%s(PyObject* obj, VariantArg* out);" % s)
            if d.qualified_name in returns:
                out.append("PyObject* wrpPy_conv_clr_to_py_%s(const VariantArg& value);" % s)
        if d.fields:
            out.append("int wrpPy_eypi_%s();" % s)
        if d.kind == "class":
            if d.qualified_name in takes:
                out.append("int wrpPy_conv_py_to_clr_%s(PyObject* obj, void** out);" % s)
            if d.qualified_name in returns:
                out.append("PyObject* wrpPy_conv_clr_to_py_%s(void* handle);" % s)
        if d.kind == "struct":
            out.append("int wrpPy_conv_py_to_clr_%s(PyObject* obj, VariantArg* out);" % s)
            out.append("PyObject* wrpPy_conv_clr_to_py_%s(void* handle);" % s)
        if d.kind == "interface":
            # what interfaces extending this one serve of it
            for prop in d.properties:
                out.append("PyObject* wrpPy_phfn_%s_000_get_%s(PyObject* self, void* closure);" % (s, prop.python))
                if prop.writable:
                    out.append("int wrpPy_phfn_%s_000_set_%s(PyObject* self, PyObject* value, void* closure);" % (
                        s, prop.python))
            for python in sorted({m.python for m in d.methods}):
                noargs = [m for m in d.methods if m.python == python]
                if len(noargs) == 1 and not noargs[0].params:
                    out.append("PyObject* wrpPy_hgfn_%s_000_%s(PyObject* self, PyObject* ignored);" % (s, python))
                else:
                    out.append("PyObject* wrpPy_hgfn_%s_000_%s(PyObject* self, PyObject* args, PyObject* kwargs);" % (
                        s, python))
                out.append("int wrpPy_htgn_%s_000_%s(PyObject* self, PyObject* args, PyObject* kwargs, "
                           "PyObject** result);" % (s, python))
            if d.qualified_name in takes:
                out.append("int wrpPy_conv_py_to_clr_%s(PyObject* obj, VariantArg* out);" % s)
            if d.qualified_name in returns:
                out.append("PyObject* wrpPy_conv_clr_to_py_%s(void* handle);" % s)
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
        out.append("PyObject* wrpPygn_bltp_%s_iterable_tp_iter(PyObject* self);" % tag)
        out.append("bool wrpPygn_bltp_%s_iterable_is_not_valid(std::string& message);" % tag)
    return out


def iteration_fallback(types):
    """Stand-ins for the enumerable wrappers of the elements that types iterate, over
    the fixed non-generic enumerable: kept apart so that the generic wrappers of the
    element catalogue can take their place."""
    out = ["// Generated from the api/ description. Do not edit.",
           '#include "wrappers/template/iteration_fallback.h"', ""]
    for tag in iteration_tags(types):
        out.append("PyObject* wrpPygn_bltp_%s_iterable_tp_iter(PyObject* self) {" % tag)
        out.append("    return wrapper_template::iterate_over_fixed_enumerable(self);")
        out.append("}")
        out.append("bool wrpPygn_bltp_%s_iterable_is_not_valid(std::string& message) {" % tag)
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
        module = "kRootModule" if target.testing else SUBMODULES[d.submodule]
        if d.container:
            installer = installers.get(d.qualified_name) or "nullptr"
            rows.append('{TypeRowKind::nested_static, %s, "%s", &wrpPy_tyds_%s, &wrpPy_tyds_%s, %s, nullptr, nullptr, '
                        'nullptr, nullptr},' % (module, d.name, s, stem(by_path[path.rsplit("+", 1)[0]]), installer))
        elif d.kind == "enum":
            rows.append('{TypeRowKind::enumeration, %s, "%s", nullptr, nullptr, nullptr, wrpPy_eypi_%s, nullptr, '
                        '&wrpPy_tyds_%s, "%s"},' % (module, d.name, s, s, d.python_name))
        elif d.kind == "pyinterface":
            rows.append('{TypeRowKind::interface_spec, %s, "%s", nullptr, nullptr, nullptr, nullptr, &wrpPy_spec_%s, '
                        '&wrpPy_tyds_%s, nullptr},' % (module, d.name, s, s))
        else:
            kind = "static_structure" if d.kind == "struct" else "static_class"
            installer = installers.get(d.qualified_name) or "nullptr"
            rows.append('{TypeRowKind::%s, %s, "%s", &wrpPy_tyds_%s, nullptr, %s, nullptr, nullptr, nullptr, nullptr},'
                        % (kind, module, d.name, s, installer))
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


def upcall_table(upcalls, target):
    count = target.upcall_slots
    if count is None:
        count = max([slot for slot, _, _ in upcalls] + [-1]) + 1
    slots = [None] * count
    declarations_ = []
    for slot, name, declaration in upcalls:
        if slot >= count:
            raise ApiError("upcall slot %d is outside the table's %d slots" % (slot, count))
        if slots[slot] is not None:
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
