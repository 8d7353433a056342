"""The templates of type registration, run on test-only types through the hooks module."""
import enum
import gc
import types
import unittest

import _orbyte_testing as hooks

TYPE_INIT = "Type initialization internal error (%d) <%s>"


class RowTemplates(unittest.TestCase):
    def setUp(self):
        self.module = types.ModuleType("rows")

    def test_static_rows_mark_and_add(self):
        cases = [("class", "RefClass", None), ("structure", "ValueStruct", Ellipsis), ("plain", "Plain", "absent")]
        for case, name, host_marker in cases:
            with self.subTest(case):
                hooks.run_rows(case, self.module)
                cls = getattr(self.module, name)
                if host_marker == "absent":
                    self.assertNotIn("_zorvik_clr_host", cls.__dict__)
                    self.assertNotIn("_zrvsc2p_handle", cls.__dict__)
                else:
                    self.assertIs(cls.__dict__["_zorvik_clr_host"], host_marker)
                    self.assertIs(cls.__dict__["_zrvsc2p_handle"], Ellipsis)

    def test_nested_type_goes_into_its_container_only(self):
        hooks.run_rows("nested", self.module)
        container = self.module.Container
        self.assertEqual(container.Nested.__name__, "Container+Nested")
        self.assertIs(container.__dict__["Nested"]._zrvsc2p_handle, Ellipsis)
        self.assertFalse(hasattr(self.module, "Nested"))

    def test_static_member_installer_runs_and_its_failure_ends_the_table(self):
        calls = hooks.set_installer_failure(False)
        hooks.run_rows("class", self.module)
        self.assertEqual(hooks.set_installer_failure(True), calls + 1)
        try:
            with self.assertRaises(ImportError) as caught:
                hooks.run_rows("class", types.ModuleType("other"))
            self.assertEqual(str(caught.exception), "Type initialization internal error (-1020) <rows.RefClass,member>")
        finally:
            hooks.set_installer_failure(False)

    def test_static_field_installer_failure_names_the_short_class_name(self):
        with self.assertRaises(ImportError) as caught:
            hooks.install_undecodable_field()
        self.assertEqual(str(caught.exception), "Type initialization internal error (-1020) <FieldHolder,\ufffd>")

    def test_enumeration_row_and_its_owned_slot(self):
        hooks.run_rows("enumeration", self.module)
        color = self.module.Color
        self.assertTrue(issubclass(color, enum.IntEnum))
        self.assertIs(hooks.row_slots()[0], color)
        del self.module.Color, color
        gc.collect()
        kept = hooks.row_slots()[0]  # the slot's own reference keeps the type alive
        self.assertEqual([m.name for m in kept], ["RED", "BLUE"])

    def test_enumeration_creator_failing_silently_still_fails_the_row(self):
        with self.assertRaises(ImportError) as caught:
            hooks.run_rows("failing enumeration", self.module)
        self.assertEqual(str(caught.exception), TYPE_INIT % (-1013, "rows.Color"))
        self.assertIsNone(caught.exception.__cause__)

    def test_interface_row_makes_a_subclassable_heap_type_with_instance_dicts(self):
        hooks.run_rows("interface", self.module)
        interface = self.module.IThing
        self.assertIs(hooks.row_slots()[1], interface)
        self.assertNotIn("_zorvik_clr_host", interface.__dict__)
        instance = interface()
        instance.attribute = 1  # instances carry a dictionary on every interpreter
        self.assertEqual(instance.attribute, 1)

    def test_adding_to_something_that_is_not_a_module_fails_with_1014(self):
        with self.assertRaises(ImportError) as caught:
            hooks.run_rows("plain", object())
        self.assertTrue(str(caught.exception).startswith("Type initialization internal error (-1014) <"))
        self.assertIsNotNone(caught.exception.__cause__)


if __name__ == "__main__":
    unittest.main()
