"""The api/ description is read strictly and each type's binding order is checked
against the documented orders before anything is generated."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATE = os.path.join(REPOSITORY, "codegen", "generate.py")

HEAD = "module zorvik.orbyte\nnamespace -\n"
Z3D = """class Z3DObject AE7C9C0E
  bindings 15
  ctor (name: str)
  ctor ()
  method RemoveProperty remove_property(property: Property) -> bool
  method RemoveProperty remove_property(property: str) -> bool
  method GetProperty get_property(property: str) -> any
  method SetProperty set_property(property: str, value: any)
  method FindProperty find_property(property_name: str) -> Property
  property Name name: str rw
  property Properties properties: PropertyCollection
"""
REST = """class Property 9A6B3CF5 noctor
  bindings 13 pending
class PropertyCollection 64B7ABAC noctor
  bindings 11 pending
"""
ORDER = "Z3DObject\nProperty\nPropertyCollection\n"
Z3D_ORDER = ["ctor_000_Z3DObject", "ctor_001_Z3DObject", "call_000_RemoveProperty", "call_001_RemoveProperty",
             "call_000_GetProperty", "call_000_SetProperty", "call_000_FindProperty", "get_Name", "set_Name",
             "get_Properties", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"]
TAIL = Z3D_ORDER[-5:]


class Description(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.api = os.path.join(self.folder, "api")
        os.mkdir(self.api)
        self.orders = [
            {"table": "PyHost_cs_AE7C9C0E_Z3DObject", "shim": "WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_Z3DObjec_AE7C9C0E",
             "kind": "class", "members": list(Z3D_ORDER)},
            {"table": "PyHost_cs_9A6B3CF5_Property", "shim": "WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_Property_9A6B3CF5",
             "kind": "class",
             "members": ["m%d" % i for i in range(8)] + TAIL},
            {"table": "PyHost_cs_64B7ABAC_PropertyCollection",
             "shim": "WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_Property_64B7ABAC", "kind": "class",
             "members": ["m%d" % i for i in range(6)] + TAIL},
        ]

    def tearDown(self):
        shutil.rmtree(self.folder)

    def generate(self, text, orders=True, extra=()):
        with open(os.path.join(self.api, "root.api"), "w") as f:
            f.write(text)
        with open(os.path.join(self.api, "registration_order.txt"), "w") as f:
            f.write(ORDER)
        command = [sys.executable, GENERATE, "--api", self.api, "--out", os.path.join(self.folder, "out")]
        if orders is None:
            pass
        elif orders:
            path = os.path.join(self.folder, "orders.json")
            with open(path, "w") as f:
                json.dump(self.orders, f)
            command += ["--orders", path]
        else:
            command += ["--no-orders"]
        result = subprocess.run(command + list(extra), stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        return result.returncode, result.stderr.decode()

    def assertRefused(self, text, message, orders=True):
        rc, err = self.generate(text, orders)
        self.assertEqual(rc, 1, err)
        self.assertIn(message, err)

    def test_the_description_generates(self):
        rc, err = self.generate(HEAD + Z3D + REST)
        self.assertEqual(rc, 0, err)
        with open(os.path.join(self.folder, "out", "wrappers", "root", "Z3DObject.cpp")) as f:
            first = f.readline()
        self.assertIn("Generated from %s." % os.path.join(self.api, "root.api"), first)
        # a description inside the repository is named by its path there, not the machine's
        with open(os.path.join(REPOSITORY, "api", "registration_order.txt")):
            pass
        out = os.path.join(self.folder, "real")
        result = subprocess.run([sys.executable, GENERATE, "--api", os.path.join(REPOSITORY, "api"), "--out", out],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        with open(os.path.join(out, "wrappers", "root", "Z3DObject.cpp")) as f:
            self.assertEqual(f.readline(), "// Generated from api/root.api. Do not edit: change the description instead.\n")

    def test_mistakes_are_errors_with_file_and_line(self):
        cases = [
            ("unknown member word", Z3D.replace("  ctor ()\n", "  ctr ()\n"), "root.api:6: unknown word 'ctr'"),
            ("access typo", Z3D.replace("name: str rw", "name: str wr"), "root.api:12: unknown word 'wr'"),
            ("unknown attribute", Z3D.replace("AE7C9C0E", "AE7C9C0E sealed"), "root.api:3: unknown attribute 'sealed'"),
            ("unknown kind", "klass Foo 12345678\n  bindings 1\n", "root.api:3: unknown word 'klass'"),
            ("unknown parameter type", Z3D.replace("value: any", "value: anything"),
             "root.api:10: unknown type 'anything' (parameter value of set_property)"),
            ("unknown result type", Z3D.replace("-> Property", "-> Propety"), "root.api:11: unknown type 'Propety'"),
            ("unknown base", Z3D.replace("AE7C9C0E", "AE7C9C0E : Base"), "unknown base type 'Base'"),
            ("missing noctor", Z3D.replace("  ctor (name: str)\n  ctor ()\n", ""),
             "root.api:3: class Z3DObject has no constructor lines; declare it 'noctor'"),
            ("ctor of a noctor class", Z3D.replace("AE7C9C0E", "AE7C9C0E noctor"), "declared 'noctor'"),
            ("interface with a base", "interface IFoo 12345678 : Z3DObject\n  bindings 5\n",
             "an interface has no Python base type"),
            ("mode typo", Z3D.replace("value: any", "value: our any"), "cannot read parameter 'value: our any'"),
            ("missing count", Z3D.replace("  bindings 15\n", ""), "Z3DObject states no member count"),
            ("optional string", Z3D.replace("value: any", "value: str?"), "str? cannot be optional"),
            ("collection of an unknown type", Z3D.replace("-> Property", "-> IList<Propety>"),
             "root.api:11: unknown type 'Propety'"),
            ("collection without a generic wrapper", Z3D.replace("-> Property", "-> IList<Property>"),
             "IList<Property> has no generic wrapper type (ilist)"),
            ("collection of an optional", Z3D.replace("-> Property", "-> List<Property?>"), "not a type"),
            ("extends a class", "interface IFoo 12345678 extends Property\n  bindings 5\n",
             "IFoo extends Property, a class"),
            ("extends typo", "interface IFoo 12345678 extend IBar\n  bindings 5\n", "unknown attribute 'extend'"),
            ("noctor on an interface", "interface IFoo 12345678 noctor\n  bindings 5\n", "'noctor' on a interface"),
            ("upcall on a class", Z3D.replace("name: str rw", "name: str rw upcall 3"),
             "only implementable interfaces have upcalls"),
            ("static interface member", "interface IFoo 12345678\n  bindings 6\n  method Go go() static\n",
             "static member go of an interface"),
            ("wrong count", Z3D.replace("bindings 15", "bindings 14"),
             "Z3DObject binds 15 members but its documentation states 14"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                self.assertRefused(HEAD + text + REST, message, orders=False)

    def test_binding_order_is_checked_against_the_documentation(self):
        swapped = Z3D.replace("  property Name name: str rw\n  property Properties properties: PropertyCollection\n",
                              "  property Properties properties: PropertyCollection\n  property Name name: str rw\n")
        self.assertRefused(HEAD + swapped + REST, "binding order differs from the documentation at position 7: "
                                                  "get_Properties here, get_Name there")
        misspelt = Z3D.replace("method GetProperty", "method GetPropety")
        self.assertRefused(HEAD + misspelt + REST, "at position 4: call_000_GetPropety here, call_000_GetProperty there")
        # without the documented orders only the stated count is checked
        rc, err = self.generate(HEAD + swapped + REST, orders=False)
        self.assertEqual(rc, 0, err)

    def test_pending_types_state_the_documented_count_and_end_with_its_tail(self):
        self.assertRefused(HEAD + Z3D + REST.replace("bindings 13", "bindings 12"),
                           "Property states 12 members but its documented binding order has 13")
        self.orders[1]["members"][-1] = "btp_Other"
        self.assertRefused(HEAD + Z3D + REST, "at position 12: btp_IsAssignable here, btp_Other there")

    def test_the_documented_kind_is_checked(self):
        self.orders[0]["kind"] = "impl"
        self.assertRefused(HEAD + Z3D + REST, "Z3DObject is declared a class but documented as a impl type")

    def test_an_undocumented_type_is_refused_when_the_orders_are_at_hand(self):
        self.orders.pop(1)
        self.assertRefused(HEAD + Z3D + REST, "Property (PyHost_cs_9A6B3CF5_Property) is not among the documented")

    def test_the_reference_folder_is_found_above_the_repository_or_named(self):
        env = dict(os.environ)
        env.pop("ORBYTE_REFERENCE_DIR", None)
        command = [sys.executable, GENERATE, "--api", self.api, "--out", self.folder, "--find-reference"]
        found = subprocess.run(command, stdout=subprocess.PIPE, env=env).stdout.decode().strip()
        expected = None
        folder = os.path.dirname(REPOSITORY)
        while expected is None:
            candidate = os.path.join(folder, "shared", "oracles")
            if os.path.isfile(os.path.join(candidate, "binding-orders.json")):
                expected = candidate
            elif os.path.dirname(folder) == folder:
                expected = ""
            folder = os.path.dirname(folder)
        self.assertEqual(found, expected)
        env["ORBYTE_REFERENCE_DIR"] = "/named/reference"
        named = subprocess.run(command, stdout=subprocess.PIPE, env=env).stdout.decode().strip()
        self.assertEqual(named, "/named/reference")
        rc, err = self.generate(HEAD + Z3D + REST, orders=None, extra=["--orders", "/no/such/orders.json"])
        self.assertEqual(rc, 1)
        self.assertIn("no such file", err)
        # a named folder must hold both files
        rc, err = self.generate(HEAD + Z3D + REST, orders=None, extra=["--reference", self.folder])
        self.assertEqual(rc, 1)
        self.assertIn("binding orders %s: no such file" % os.path.join(self.folder, "binding-orders.json"), err)

    def test_a_run_without_the_reference_data_says_which_checks_did_not_run(self):
        rc, err = self.generate(HEAD + Z3D + REST, orders=False)
        self.assertEqual(rc, 0, err)
        self.assertEqual(err.strip(), "generate.py: not checked, no reference data (set ORBYTE_REFERENCE_DIR): "
                                      "binding orders, member signatures, upcall slots")
        # the binding orders alone: the checks of the member signatures did not run
        rc, err = self.generate(HEAD + Z3D + REST, orders=True)
        self.assertEqual(rc, 0, err)
        self.assertIn("no reference data (set ORBYTE_REFERENCE_DIR): member signatures, upcall slots", err)
        # where the reference data is required (CI), its absence fails the run
        for orders in (False, True):
            with self.subTest(orders=orders):
                rc, err = self.generate(HEAD + Z3D + REST, orders=orders, extra=["--require-reference"])
                self.assertEqual(rc, 1)
                self.assertIn("generate.py: the reference data is required and was not found", err)


class WholeDescription(unittest.TestCase):
    """The product description is complete: nothing waits, and every documented class-shim
    table is described (its members then pass the generator's check against the orders)."""

    def test_no_type_or_member_waits_and_every_documented_table_is_described(self):
        sys.path.insert(0, os.path.join(REPOSITORY, "codegen"))
        try:
            import api_model
            import generate
            import names
        finally:
            sys.path.pop(0)
        types, _ = api_model.load(os.path.join(REPOSITORY, "api"), REPOSITORY)
        self.assertEqual([d.qualified_name for d in types if d.pending], [])
        waiting = ["%s.%s" % (d.qualified_name, getattr(m, "python", "ctor"))
                   for d in types for m in list(d.ctors) + d.methods + d.properties + d.fields if m.later]
        self.assertEqual(waiting, [])
        reference = subprocess.run([sys.executable, GENERATE, "--api", os.path.join(REPOSITORY, "api"), "--out",
                                    tempfile.gettempdir(), "--find-reference"],
                                   stdout=subprocess.PIPE).stdout.decode().strip()
        if not reference:
            if generate.reference_required():
                self.fail("the reference data is required here (CI): set ORBYTE_REFERENCE_DIR")
            self.skipTest("no reference data on this machine")
        with open(os.path.join(reference, "binding-orders.json")) as f:
            # the reflection type's table serves the type tests; it wraps no type of its own
            documented = set(e["table"] for e in json.load(f)
                             if e["table"].startswith("PyHost_cs_") and e["kind"] != "type test")
        self.assertEqual(len(documented), 285)
        self.assertEqual(sorted(documented - set(names.table_name(d) for d in types)), [])


class ProductForms(unittest.TestCase):
    """Forms that need the product's generic element catalogue, generated over a copy of api/."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.api = os.path.join(self.folder, "api")
        shutil.copytree(os.path.join(REPOSITORY, "api"), self.api)
        self.addCleanup(shutil.rmtree, self.folder)

    def generate_with(self, path=None, old=None, new=None):
        if path is not None:
            with open(os.path.join(self.api, path)) as f:
                text = f.read()
            self.assertIn(old, text)
            with open(os.path.join(self.api, path), "w") as f:
                f.write(text.replace(old, new, 1))
        out = os.path.join(self.folder, "out")
        result = subprocess.run([sys.executable, GENERATE, "--api", self.api, "--out", out, "--no-orders"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        return out

    def test_a_list_of_arrays_comes_back_through_the_list_interface_of_the_array_tag(self):
        # Mesh.polygons, as described
        out = self.generate_with()
        with open(os.path.join(out, "wrappers", "entities", "Mesh.cpp")) as f:
            unit = f.read()
        self.assertIn("wt::CollectionResult<wrpPygn_conv_clr_to_py_ilist_E2EB6BB6>", unit)
        with open(os.path.join(out, "managed", "Shims.g.cs")) as f:
            shims = f.read()
        self.assertIn("public static VariantArg get_Polygons(IntPtr handle)", shims)
        self.assertIn("Marshalling.CollectionResult(result)", shims)
        # the model's generated base holds the member with its managed type
        self.assertIn("public virtual global::System.Collections.Generic.IList<int[]> Polygons { get => throw new "
                      "NotImplementedException(\"Mesh.Polygons is not built yet\"); }", shims)

    def test_collection_arguments_and_array_results_take_their_element_converters(self):
        # PolygonModifier.triangulate and VertexElementUV.add_data, as described
        out = self.generate_with()
        units = {}
        for name in ("PolygonModifier", "VertexElementUV"):
            with open(os.path.join(out, "wrappers", "entities", name + ".cpp")) as f:
                units[name] = f.read()
        for name, kinds in [
            ("PolygonModifier", "wt::HandleResult<wrpPygn_conv_clr_to_py_array_E2EB6BB6>, kw_triangulate_002_76FB6B2D_"
             "PolygonModifier, wt::VariantRecordArg<wrpPygn_conv_py_to_clr_ilist_6FDAD6C7>, wt::VariantRecordArg<"
             "wrpPygn_conv_py_to_clr_ilist_E2EB6BB6>, wt::BoolArg, wt::OutArg<wt::HandleResult<"
             "wrpPygn_conv_clr_to_py_array_A8761733>>>"),
            ("PolygonModifier", "wt::VariantRecordArg<wrpPygn_conv_py_to_clr_ilist_BA8236A1>>"),
            ("VertexElementUV", "wt::VariantRecordArg<wrpPygn_conv_py_to_clr_iterable_690D13E3>>"),
            ("VertexElementUV", "wt::VariantRecordArg<wrpPygn_conv_py_to_clr_iterable_A8761733>>"),
        ]:
            with self.subTest(kinds):
                self.assertIn(kinds, units[name])
        with open(os.path.join(out, "managed", "Shims.g.cs")) as f:
            shims = f.read()
        self.assertIn("GenericCallbacks.EnumerableArg<global::Zorvik.Orbyte.Utilities.Vector2, VariantArg, ", shims)
        self.assertIn("GenericCallbacks.IListArg<int[], VariantArg, ", shims)

    def test_an_enumerable_argument_needs_its_element_converter(self):
        api = os.path.join(self.api, "entities.api")
        with open(api) as f:
            text = f.read()
        with open(api, "w") as f:
            f.write(text.replace("add_data(data: IEnumerable<Vector2>)", "add_data(data: IEnumerable<Node>)", 1))
        result = subprocess.run([sys.executable, GENERATE, "--api", self.api, "--out", os.path.join(self.folder, "o"),
                                 "--no-orders"], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("IEnumerable<Node> has no argument converter in the generic catalogue", result.stderr.decode())

    def test_a_static_field_answers_a_live_list_by_value(self):
        # FileFormat.formats, as described
        out = self.generate_with()
        with open(os.path.join(out, "wrappers", "root", "FileFormat.cpp")) as f:
            unit = f.read()
        self.assertRegex(unit, r"wt::static_get<Traits_D008C472_FileFormat, \d+ /\* getsa_Formats \*/, "
                         r"wt::CollectionResult<wrpPygn_conv_clr_to_py_ilist_F77919C5>>")
        with open(os.path.join(out, "managed", "Shims.g.cs")) as f:
            self.assertIn("public static VariantArg getsa_Formats()", f.read())


    def test_an_upcall_answers_an_array_and_a_waiting_member_keeps_its_slot_empty(self):
        # ITextureCodec answers arrays of decoders; ICommandList.bind_pipeline takes its slot
        out = self.generate_with()
        with open(os.path.join(out, "wrappers", "render", "ITextureCodec.cpp")) as f:
            self.assertIn("wt::Into<VariantArg, wrpPygn_conv_py_to_clr_array_269F2716>::record* result", f.read())
        with open(os.path.join(out, "upcall_table.cpp")) as f:
            self.assertIn("&rwpPy_mtfn_39C38BC9_ICommandList_000_bind_pipeline),  // 7\n", f.read())
        out = self.generate_with("render.api", "(pipeline: IPipeline) upcall 7\n",
                                 "(pipeline: IPipeline) upcall 7 later\n")
        with open(os.path.join(out, "upcall_table.cpp")) as f:
            table = f.read()
        self.assertIn("    nullptr,  // 7\n", table)
        self.assertNotIn("bind_pipeline", table)
        # the slot of a waiting member is taken: no other member may use it
        with open(os.path.join(self.api, "render.api")) as f:
            text = f.read()
        with open(os.path.join(self.api, "render.api"), "w") as f:
            f.write(text.replace("file_extension: str upcall 22", "file_extension: str upcall 7"))
        result = subprocess.run([sys.executable, GENERATE, "--api", self.api, "--out", out, "--no-orders"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 1)
        self.assertIn("upcall slot 7 used twice", result.stderr.decode())

if __name__ == "__main__":
    unittest.main()
