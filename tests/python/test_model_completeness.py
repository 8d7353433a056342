"""Every member of the product's stand-in models has its behaviour: none falls back on the
generated member base that answers "not built yet"."""
import ctypes
import unittest

import support


def setUpModule():
    global probe
    import zorvik.orbyte  # noqa: F401
    import _orbyte_testing as hooks
    hooks.join_runtime()
    probe = support.Probe()


def unbuilt(entry):
    return list(filter(None, probe.function(entry, ctypes.py_object)().split("\n")))


class Completeness(unittest.TestCase):
    def test_no_product_member_is_left_to_its_generated_base(self):
        self.assertEqual(unbuilt("UnbuiltMembers"), [])

    def test_the_search_finds_what_a_test_model_leaves_unbuilt(self):
        # the test-only forms leave members to their bases on purpose; the same search,
        # pointed at them, must find those
        found = unbuilt("UnbuiltTestingMembers")
        self.assertIn("IFace.Area", found)


if __name__ == "__main__":
    unittest.main()
