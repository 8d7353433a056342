"""The golden copies of generated units (tests/golden/) are what the generator writes,
and a change of an emitter shows as a difference at the line it changed. After an
intended change of the generator: python3 codegen/golden.py --write, and review the diff."""
import os
import sys
import unittest

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPOSITORY, "codegen"))

import golden  # noqa: E402


class GoldenUnits(unittest.TestCase):
    def test_the_golden_copies_are_what_the_generator_writes(self):
        found = golden.differences(golden.read_golden(), golden.generate_units())
        self.assertEqual(found, [], "the generator changed; review, then refresh: python3 codegen/golden.py --write")

    def test_one_unit_of_each_kind(self):
        texts = golden.read_golden()
        self.assertEqual(len(texts), len(golden.UNITS))
        for name, form in [("Gadget.cpp", "wt::make_static_type"), ("Mode.cpp", "wt::create_enumeration"),
                           ("ISource.cpp", "PyType_Spec"), ("Vector2.cpp", "static constexpr bool value_type = true"),
                           ("gn_1C150A13_int32.cpp", "gn::GenericTable")]:
            with self.subTest(name):
                self.assertIn(form, texts[name])

    def test_a_changed_emitter_differs_at_the_line_it_changed(self):
        # each change made to the generator in its own process, before it runs
        cases = [
            ("the slot references lose their member names",
             "import names; names.slot = lambda binding: str(binding.slot)",
             "Gadget.cpp", "slot_type_of = 25 /* btp_TypeOf */"),
            ("a member function family renamed",
             "import names; plain = names.member; names.member = lambda *a, **k: plain(*a, **k).replace('_pafn_', '_pxfn_')",
             "Gadget.cpp", "wrpPy_pafn_7E570002_Gadget_000_get_name"),
            ("the enumeration creator renamed",
             "import names; plain = names.symbol; names.symbol = lambda f, *a: plain('eyxi' if f == 'eypi' else f, *a)",
             "Mode.cpp", "wrpPy_eypi_7E570008_Mode"),
        ]
        wanted = golden.read_golden()
        for title, change, unit, lost in cases:
            with self.subTest(title):
                found = golden.differences(wanted, golden.generate_units(change, testing_only=True))
                first = [line for line in found if line.startswith("tests/golden/%s:" % unit)]
                self.assertEqual(len(first), 1, found)
                where, _, text = first[0].partition(": golden ")
                number = int(where.rsplit(":", 1)[1])
                golden_line = wanted[unit].split("\n")[number - 1]
                self.assertIn(lost, golden_line)
                self.assertIn(repr(golden_line), text)

    def test_the_first_differing_line_is_reported(self):
        cases = [
            ({"a.cpp": "x\ny\nz\n"}, {"a.cpp": "x\ny\nz\n"}, []),
            ({"a.cpp": "x\ny\nz\n"}, {"a.cpp": "x\nY\nZ\n"}, ["tests/golden/a.cpp:2: golden 'y', generated 'Y'"]),
            ({"a.cpp": "x\n"}, {"a.cpp": "x\ny\n"}, ["tests/golden/a.cpp:2: golden '', generated 'y'"]),
            ({"a.cpp": "x\ny\n"}, {"a.cpp": "x\ny"}, ["tests/golden/a.cpp:3: golden '', generated (end of file)"]),
            ({}, {"b.cpp": "x"}, ["tests/golden/b.cpp: no golden copy (refresh with: python3 codegen/golden.py --write)"]),
            ({"b.cpp": "x"}, {}, ["tests/golden/b.cpp: the generator no longer writes this unit"]),
        ]
        for wanted, generated, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(golden.differences(wanted, generated), expected)


if __name__ == "__main__":
    unittest.main()
