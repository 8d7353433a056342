"""Generates, from the api/ description, the C++ wrapper units, their declarations,
the registration table and the upcall table, and the C# shims of the stand-in
interop assembly.

    generate.py --api DIR --out DIR [--list] [--reference DIR] [--require-reference]
                [--orders FILE | --no-orders] [--signatures FILE]

The description is checked against reference data it is never generated from: a
folder holding the documented binding orders (`binding-orders.json`) and member
signatures (`member-signatures.json`). The folder is --reference, else the
environment variable ORBYTE_REFERENCE_DIR, else the first `shared/oracles` holding
the binding orders found looking upwards from the repository's parent folder;
--orders and --signatures name either file on its own. Each type's derived binding
order is compared with the documented one; each type's members, enumeration members
and upcall slots with the documented signatures (codegen/signature_check.py). Without
the folder those checks are skipped, said in one line; --require-reference (CI)
refuses to generate without either file.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import api_model  # noqa: E402
import bindings  # noqa: E402
import catalogue  # noqa: E402
import emit_cpp  # noqa: E402
import emit_csharp  # noqa: E402
import emit_generic_cpp  # noqa: E402
import emit_generic_csharp  # noqa: E402
import emit_tables  # noqa: E402
import generic  # noqa: E402
import signature_check  # noqa: E402


class Target(object):
    """Where and under which names one description's outputs go: the product's, or
    the test-only types' (compiled into the test module, never into the product)."""

    def __init__(self, testing):
        self.testing = testing
        if testing:
            self.declarations = os.path.join("generated_testing", "declarations.h")
            self.registration = "testing_registration.cpp"
            self.registration_function = "run_testing_registration_table"
            self.upcalls = "testing_upcalls.cpp"
            self.upcall_table = "testing_upcall_table"
            self.upcall_slots = None  # as many as the description uses
            self.shims = os.path.join("managed", "TestingShims.g.cs")
            self.iteration = "testing_iteration_fallback.cpp"
        else:
            self.declarations = os.path.join("generated", "declarations.h")
            self.registration = "registration_table.cpp"
            self.registration_function = "run_registration_table"
            self.upcalls = "upcall_table.cpp"
            self.upcall_table = "m_all_regltp_pytocsfx"
            self.upcall_slots = emit_tables.UPCALL_SLOTS
            self.shims = os.path.join("managed", "Shims.g.cs")
            self.submodules = os.path.join("generated", "submodules.h")

    @property
    def include(self):
        """The declarations a unit includes besides the product's."""
        return self.declarations.replace(os.sep, "/") if self.testing else None

    def unit_path(self, decl):
        if self.testing:
            return os.path.join("wrappers_testing", decl.qualified_name.replace("+", "_") + ".cpp")
        folder = decl.submodule.replace(".", "_") or "root"
        return os.path.join("wrappers", folder, decl.qualified_name.replace("+", "_") + ".cpp")

    def outputs(self, types, elements):
        files = [self.declarations, self.registration, self.upcalls, self.shims]
        files += [self.unit_path(d) for d in types]
        if self.testing:
            files.append(self.iteration)
        else:
            files += [self.submodules, emit_generic_csharp.PATH] + emit_generic_cpp.outputs(elements)
        return files


def write(root, relative, text):
    path = os.path.join(root, relative)
    folder = os.path.dirname(path)
    if not os.path.isdir(folder):
        os.makedirs(folder)
    if os.path.exists(path):
        with open(path) as f:
            if f.read() == text:
                return  # unchanged files keep their time stamps
    with open(path, "w") as f:
        f.write(text)


REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERENCE = os.path.join("shared", "oracles")
REFERENCE_VARIABLE = "ORBYTE_REFERENCE_DIR"
ORDERS = "binding-orders.json"
SIGNATURES = "member-signatures.json"


def find_reference(start):
    """The reference folder from `start` upwards (the repository's parent first): the
    first `shared/oracles` that holds the binding orders."""
    folder = os.path.abspath(start)
    while True:
        candidate = os.path.join(folder, REFERENCE)
        if os.path.isfile(os.path.join(candidate, ORDERS)):
            return candidate
        parent = os.path.dirname(folder)
        if parent == folder:
            return None
        folder = parent


def reference_folder(named=None):
    """The reference folder: `named`, else the environment variable, else the one found
    above the repository (None without one)."""
    return named or os.environ.get(REFERENCE_VARIABLE) or find_reference(os.path.dirname(REPOSITORY))


def reference_required():
    """Whether this run is CI's, where every check against the reference data must run."""
    return os.environ.get("CI", "").lower() in ("1", "true", "yes", "on")


def orders_path(options):
    if options.no_orders:
        return None
    if options.orders:
        return options.orders
    folder = reference_folder(options.reference)
    return os.path.join(folder, ORDERS) if folder else None


def signatures_path(options, orders):
    """The member signatures: named, else beside the binding orders. Binding orders named
    on their own or a folder found by looking upwards may lack them (None: skipped); a
    folder named as the reference data may not."""
    if options.signatures:
        return options.signatures
    if orders is None:
        return None
    candidate = os.path.join(os.path.dirname(os.path.abspath(orders)), SIGNATURES)
    named = None if options.orders else (options.reference or os.environ.get(REFERENCE_VARIABLE))
    return candidate if named or os.path.isfile(candidate) else None


CHECKS = ["binding orders", "member signatures", "upcall slots"]


def skipped_checks(orders, signatures):
    """The checks against the reference data that this run cannot make."""
    return CHECKS if orders is None else (CHECKS[1:] if signatures is None else [])


def shown_path(path):
    """A path inside the repository as messages show it: relative to the repository."""
    absolute = os.path.abspath(path)
    if absolute.startswith(os.path.join(REPOSITORY, "")):
        return os.path.relpath(absolute, REPOSITORY).replace(os.sep, "/")
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--api", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--list", action="store_true", help="print the files generated, one per line")
    parser.add_argument("--reference", help="the folder of the reference data (binding orders, member signatures)")
    parser.add_argument("--require-reference", action="store_true",
                        help="refuse to generate without the reference data (CI)")
    parser.add_argument("--orders", help="the documented binding orders (JSON)")
    parser.add_argument("--no-orders", action="store_true", help="skip every check against the reference data")
    parser.add_argument("--signatures", help="the documented member signatures (JSON)")
    parser.add_argument("--find-reference", action="store_true", help="print the reference folder used, if any")
    parser.add_argument("--testing", action="store_true",
                        help="the test-only description: outputs for the test module, no binding-order check")
    options = parser.parse_args()
    target = Target(options.testing)
    try:
        if options.find_reference:
            print(reference_folder(options.reference) or "")
            return 0
        types, by_name = api_model.load(options.api, REPOSITORY)
        api_model.check_references(types, by_name, set(catalogue.BUILTIN) | set(catalogue.ARRAY_ONLY))
        # the generic wrappers are the product's alone
        elements = generic.Catalogue([], []) if options.testing else generic.load(options.api, by_name)
        catalogue.register_generic(elements)
        if not options.testing:
            catalogue.use_elements(elements)
        if options.list:
            for relative in target.outputs(types, elements):
                print(os.path.join(options.out, relative).replace(os.sep, "/"))
            return 0
        order_path = os.path.join(options.api, "registration_order.txt")
        order = api_model.read_registration_order(order_path)
        path = None if options.testing else orders_path(options)
        signatures = None if options.testing else signatures_path(options, path)
        if options.require_reference and not all(p is not None and os.path.isfile(p) for p in (path, signatures)):
            raise api_model.ApiError("the reference data is required and was not found (set %s to the folder of "
                                     "%s and %s)" % (REFERENCE_VARIABLE, ORDERS, SIGNATURES))
        for what, named in (("binding orders", path), ("member signatures", signatures)):
            if named is not None and not os.path.isfile(named):
                raise api_model.ApiError("%s %s: no such file" % (what, named))
        orders = bindings.load_orders(path) if path else None
        kinds = bindings.load_kinds(path) if path else None
        generic.check_orders(elements, orders)
        report = signature_check.check_all(types, by_name, elements, order_path,
                                           signature_check.load(path) if path else None,
                                           signature_check.load(signatures) if signatures else None,
                                           shown_path(order_path))
        skipped = [] if options.testing else skipped_checks(path, signatures)
        if skipped:
            sys.stderr.write("generate.py: not checked, no reference data (set %s): %s\n" % (
                REFERENCE_VARIABLE, ", ".join(skipped)))
        elif signatures is not None:
            print("generate.py: %s" % report.summary())
        usage = catalogue.used_converters(types, by_name)
        for used, generic_used in zip(usage, generic.usage(elements)):
            used.update(generic_used)
        installers = {}
        upcalls, waiting = [], []
        for decl in types:
            bindings.check_bindings(decl, bindings.binding_order(decl), orders, kinds)
            text, extra = emit_cpp.emit(decl, by_name, usage, target.include)
            write(options.out, target.unit_path(decl), text)
            if decl.kind == "pyinterface":
                upcalls.extend(extra or [])
                waiting.extend(emit_tables.waiting_upcalls(decl))
            elif extra:
                installers[decl.qualified_name] = extra
        write(options.out, target.declarations, emit_tables.declarations(types, usage, target))
        write(options.out, target.registration,
              emit_tables.registration_table(types, order, installers, target, generic.registration_rows(elements)))
        write(options.out, target.upcalls, emit_tables.upcall_table(upcalls, target, waiting))
        write(options.out, target.shims, emit_csharp.shims(types, by_name))
        if options.testing:
            # test-only element tags have no generic wrappers: stand-ins over the fixed enumerable
            write(options.out, target.iteration, emit_tables.iteration_fallback(types))
        else:
            write(options.out, target.submodules, emit_tables.submodules_header(api_model.read_modules(options.api)))
            for relative, text in emit_generic_cpp.emit(elements).items():
                write(options.out, relative, text)
            write(options.out, emit_generic_csharp.PATH, emit_generic_csharp.shims(elements))
    except api_model.ApiError as error:
        sys.stderr.write("generate.py: %s\n" % error)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
