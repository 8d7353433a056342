"""The set of live handles against Python's own set: every answer and count after each add,
removal and query, on runs of values that share home slots (found from the set's own hash),
runs that wrap around the end of the table, and the aligned addresses handles are."""
import ctypes
import random
import unittest

import support

# the multiplier of the set's hash and its inverse modulo 2^64: a value whose product with the
# multiplier has top bits h has home h
MULTIPLIER = 0x9E3779B97F4A7C15
ADD, REMOVE, CONTAINS = 0, 1, 2


def inverse(value, modulus):
    # pow(x, -1, m) is 3.8's: Euclid's for the older interpreters
    a, b, x, y = value, modulus, 1, 0
    while b:
        q = a // b
        a, b, x, y = b, a - q * b, y, x - q * y
    return x % modulus


def signed(value):
    value &= (1 << 64) - 1
    return value - (1 << 64) if value >= 1 << 63 else value


def with_home(home, bits, low):
    """A value whose home is `home` in a table of 2^bits slots (`low` picks one of many)."""
    product = (home << (64 - bits)) | (low & ((1 << (64 - bits)) - 1))
    return signed(product * inverse(MULTIPLIER, 1 << 64))


class HandleSetTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        import zorvik.orbyte  # noqa: F401  (starts the runtime)
        cls.run_ops = support.Probe().function(
            "HandleSetRun", None, ctypes.POINTER(ctypes.c_longlong), ctypes.POINTER(ctypes.c_ubyte),
            ctypes.c_int, ctypes.POINTER(ctypes.c_ubyte), ctypes.POINTER(ctypes.c_int))

    def check(self, ops):
        """Runs (op, value) pairs on a fresh set and on a Python set, answer by answer."""
        count = len(ops)
        values = (ctypes.c_longlong * count)(*[v for _, v in ops])
        kinds = (ctypes.c_ubyte * count)(*[k for k, _ in ops])
        results = (ctypes.c_ubyte * count)()
        counts = (ctypes.c_int * count)()
        self.run_ops(values, kinds, count, results, counts)
        model = set()
        for i, (kind, value) in enumerate(ops):
            if kind == ADD:
                expected = 2 if value == 0 else int(value not in model)
                if value:
                    model.add(value)
            elif kind == REMOVE:
                expected = int(value in model)
                model.discard(value)
            else:
                expected = int(value in model)
            self.assertEqual((results[i], counts[i]), (expected, len(model)),
                             "operation %d (%d of %#x)" % (i, kind, value & ((1 << 64) - 1)))

    def test_values_sharing_home_slots(self):
        # clusters on a few homes of the smallest table, the last one running past its end,
        # removed from the middle of their runs and added again
        for seed in range(40):
            rng = random.Random(seed)
            homes = [15, 14, 0, 1] if seed % 2 else [rng.randrange(16) for _ in range(3)]
            pool = [with_home(rng.choice(homes), 4, rng.getrandbits(60)) for _ in range(7)]
            ops = [(ADD, v) for v in pool]
            for _ in range(300):
                ops.append((rng.choice((ADD, REMOVE, REMOVE, CONTAINS)), rng.choice(pool)))
            self.check(ops)

    def test_aligned_addresses_through_growth_and_back(self):
        rng = random.Random(7)
        base = 0x7F3A_0000_0000
        pool = [base + 8 * rng.randrange(1 << 20) for _ in range(3000)]
        ops = [(ADD, v) for v in pool]
        ops += [(CONTAINS, v) for v in pool[::7]]
        order = pool[:]
        rng.shuffle(order)
        ops += [(REMOVE, v) for v in order[:2500]]
        ops += [(CONTAINS, v) for v in pool]
        ops += [(rng.choice((ADD, REMOVE, CONTAINS)), rng.choice(pool)) for _ in range(5000)]
        self.check(ops)

    def test_zero_is_refused_and_never_there(self):
        self.check([(ADD, 0), (CONTAINS, 0), (REMOVE, 0), (ADD, -1), (ADD, 1 << 62),
                    (REMOVE, -1), (CONTAINS, 1 << 62), (REMOVE, 5)])


if __name__ == "__main__":
    unittest.main()
