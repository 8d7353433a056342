"""The template's out parameters: delivery in order, and nothing leaked when they cannot be delivered."""
import enum
import gc
import unittest

import support


class Color(enum.IntEnum):
    RED = 1
    BLUE = 2


def setUpModule():
    global hooks, probe, vestrel
    import zorvik.orbyte  # noqa: F401
    import zorvik.vestrel as vestrel
    import _orbyte_testing as hooks
    hooks.join_runtime()
    probe = support.Probe()


class OutParameters(unittest.TestCase):
    def setUp(self):
        gc.collect()
        self.live = probe.live_handles()

    def tearDown(self):
        gc.collect()
        self.assertEqual(probe.live_handles(), self.live)
        self.assertEqual(probe.double_releases(), 0)

    def test_out_values_fill_their_lists_and_the_result_is_returned(self):
        first, second = [], ["kept first", "kept second"]
        result = hooks.call_with_outs(Color, False, (1, first, second))
        self.assertIs(type(result), vestrel.Object)
        self.assertEqual(first, [Color.RED])                       # appended to an empty list
        self.assertIs(type(second[0]), vestrel.Object)             # replaces the first item
        self.assertEqual(second[1], "kept second")
        self.assertEqual(probe.live_handles(), self.live + 2)
        del result, second

    def test_undeliverable_out_value_gives_back_the_rest_and_the_result(self):
        first, second = [], []
        with self.assertRaises(ValueError):  # the enumeration refuses 99
            hooks.call_with_outs(Color, False, (99, first, second))
        self.assertEqual((first, second), ([], []))
        self.assertEqual(probe.live_handles(), self.live)

    def test_error_during_the_call_gives_back_every_out_value_and_the_result(self):
        first, second = [], []
        with self.assertRaises(RuntimeError):
            hooks.call_with_outs(Color, True, (1, first, second))
        self.assertEqual((first, second), ([], []))
        self.assertEqual(probe.live_handles(), self.live)

    def test_out_argument_must_be_exactly_a_list(self):
        class MyList(list):
            pass
        with self.assertRaises(TypeError) as caught:
            hooks.call_with_outs(Color, False, (1, MyList(), []))
        self.assertEqual(str(caught.exception), "argument should be empty list, not 'MyList'")


if __name__ == "__main__":
    unittest.main()
