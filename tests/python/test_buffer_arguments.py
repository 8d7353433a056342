"""Array arguments of numbers given as an object with a buffer: a memoryview or an array of
the element's own type (and a numpy array of doubles), one-dimensional and C-contiguous,
is copied in one block; every other object is read item by item as before. Each case is
checked against the same object read item by item through a plain Python sequence over it
(the same values, or the same error in type and text), the block copy told from the item
read by the bytes the managed side allocates (a read item by item grows a list and copies
it: three times the array's bytes), and the buffer released after every call."""
import array
import ctypes
import io
import random
import struct
import sys
import unittest

import support

orbyte = None
e = u = None
allocated = None

try:
    import numpy
except ImportError:
    numpy = None


def setUpModule():
    global orbyte, e, u, allocated
    orbyte = support.joined()
    e, u = orbyte.entities, orbyte.utilities
    allocated = support.Probe().function("AllocatedBytes", ctypes.c_longlong)


class Items(object):
    """The object's items through its own item read alone: the sequence read of old."""

    def __init__(self, obj):
        self.obj = obj

    def __len__(self):
        return len(self.obj)

    def __getitem__(self, index):
        return self.obj[index]


class ShiftedArray(array.array):
    """An array whose item read is its own: never taken for its buffer."""

    def __getitem__(self, index):
        return array.array.__getitem__(self, index) + 1


class PlainArray(array.array):
    pass


def interleaved(code, values):
    """Every other item of an array of twice the values: a memoryview with a stride of two items."""
    junk = [7] * len(values) if code in "il" else [0.5] * len(values)
    return memoryview(array.array(code, [x for pair in zip(values, junk) for x in pair]))[::2]


def int_cases():
    """(label, object of the values, whether the block copy must take it); None: not decided
    by the bytes (too few items to tell)."""
    def cast(code, shape=None):
        def make(values):
            data = array.array("i", values).tobytes()
            return memoryview(data).cast(code) if shape is None else memoryview(data).cast(code, shape(len(values)))
        return make

    cases = [
        ("array i", lambda v: array.array("i", v), True),
        ("memoryview of array i", lambda v: memoryview(array.array("i", v)), True),
        ("bytes cast to i", cast("i"), True),
        ("bytes cast to @i", cast("@i"), True),
        ("one item at a stride", lambda v: memoryview(array.array("i", v[:1] + [9]))[::2], None),
        ("empty array i", lambda v: array.array("i"), None),
        ("bytes cast to I", cast("I"), False),
        ("array I", lambda v: array.array("I", [x & 0xFFFFFFFF for x in v]), False),
        ("array l", lambda v: array.array("l", v), False),
        ("array q", lambda v: array.array("q", v), False),
        ("array h", lambda v: array.array("h", [x % 30000 for x in v]), False),
        ("array d", lambda v: array.array("d", v), False),
        ("bytes cast to f", cast("f"), False),
        ("bytes cast to ?", lambda v: memoryview(bytes(x & 1 for x in v)).cast("?"), False),
        ("bytes", lambda v: bytes(x & 0xFF for x in v), False),
        ("bytearray", lambda v: bytearray(x & 0xFF for x in v), False),
        ("memoryview of a ctypes array (<i)", lambda v: memoryview((ctypes.c_int32 * len(v))(*v)), False),
        ("every other item", lambda v: interleaved("i", v), False),
        ("reversed", lambda v: memoryview(array.array("i", v))[::-1], False),
        ("two-dimensional", cast("i", lambda n: (n // 3, 3)), False),
        ("array subclass reading its own items", lambda v: ShiftedArray("i", v), False),
        ("array subclass", lambda v: PlainArray("i", v), False),
        ("list", lambda v: list(v), False),
        ("tuple", lambda v: tuple(v), False),
    ]
    if numpy is not None:
        as_numpy = lambda dtype: (lambda v: numpy.array(v, dtype=dtype))
        cases += [
            ("numpy int32", as_numpy(numpy.int32), False),  # its items are no ints
            ("memoryview of numpy int32", lambda v: memoryview(numpy.array(v, dtype=numpy.int32)), True),
            ("memoryview of numpy >i4", lambda v: memoryview(numpy.array(v, dtype=">i4")), False),
            ("memoryview of numpy <i4", lambda v: memoryview(numpy.array(v, dtype="<i4")), True),
            ("memoryview of numpy int64", lambda v: memoryview(numpy.array(v, dtype=numpy.int64)), False),
            ("memoryview of numpy uint32",
             lambda v: memoryview(numpy.array([x & 0xFFFFFFFF for x in v], dtype=numpy.uint32)), False),
            ("memoryview of numpy int16", lambda v: memoryview(numpy.array(v, dtype=numpy.int16)), False),
            ("memoryview of numpy float64", lambda v: memoryview(numpy.array(v, dtype=numpy.float64)), False),
            ("memoryview of numpy float32", lambda v: memoryview(numpy.array(v, dtype=numpy.float32)), False),
            ("memoryview of numpy bool", lambda v: memoryview(numpy.array([x & 1 for x in v], dtype=bool)), False),
            ("memoryview of a numpy slice", lambda v: memoryview(numpy.array(v + v, dtype=numpy.int32)[::2]), False),
            ("memoryview of numpy (n/3, 3)",
             lambda v: memoryview(numpy.array(v, dtype=numpy.int32).reshape(-1, 3)), False),
            ("memoryview of numpy int32 reshaped flat",
             lambda v: memoryview(numpy.array(v, dtype=numpy.int32).reshape(-1, 3).reshape(-1)), True),
        ]
    return cases


def double_cases():
    def cast(code, shape=None):
        def make(values):
            data = array.array("d", values).tobytes()
            return memoryview(data).cast(code) if shape is None else memoryview(data).cast(code, shape(len(values)))
        return make

    cases = [
        ("array d", lambda v: array.array("d", v), True),
        ("bytes cast to d", cast("d"), True),
        ("empty array d", lambda v: array.array("d"), None),
        ("array f", lambda v: array.array("f", v), False),
        ("bytes cast to q", cast("q"), False),
        ("array i", lambda v: array.array("i", range(len(v))), False),
        ("memoryview of a ctypes array (<d)", lambda v: memoryview((ctypes.c_double * len(v))(*v)), False),
        ("every other item", lambda v: interleaved("d", v), False),
        ("two-dimensional", cast("d", lambda n: (n // 4, 4)), False),
        ("array subclass reading its own items", lambda v: ShiftedArray("d", v), False),
        ("tuple", lambda v: tuple(v), False),
    ]
    if numpy is not None:
        cases += [
            ("numpy float64", lambda v: numpy.array(v), True),
            ("memoryview of numpy float64", lambda v: memoryview(numpy.array(v)), True),
            ("numpy >f8", lambda v: numpy.array(v, dtype=">f8"), False),
            ("numpy float32", lambda v: numpy.array(v, dtype=numpy.float32), False),
            ("numpy int32", lambda v: numpy.arange(len(v), dtype=numpy.int32), False),
            ("numpy bool", lambda v: numpy.array([x > 0 for x in v]), False),
            ("numpy slice", lambda v: numpy.array(v + v)[::2], False),
            ("numpy (n/4, 4)", lambda v: numpy.array(v).reshape(-1, 4), False),
            ("numpy subclass", lambda v: numpy.array(v).view(type("Sub", (numpy.ndarray,), {})), False),
        ]
    return cases


def outcome(call):
    """The call's result, or its error as (type, text)."""
    try:
        return ("result", call())
    except Exception as failure:  # the error itself is the outcome compared
        return ("error", type(failure).__name__, str(failure))


def released(obj):
    """Whether the object holds no view of its buffer any more."""
    if isinstance(obj, memoryview):
        try:
            obj.release()
        except BufferError:
            return False
        return True
    if isinstance(obj, array.array):
        try:
            obj.append(obj[0] if len(obj) else 0)
        except BufferError:
            return False
        obj.pop()
        return True
    return True


def seeded_ints(rng, count):
    ends = [0, -1, 1, 2 ** 31 - 1, -2 ** 31]
    return [rng.choice(ends) if rng.random() < 0.2 else rng.randrange(-2 ** 31, 2 ** 31) for _ in range(count)]


def seeded_doubles(rng, count):
    ends = [0.0, -0.0, 1e300, -5e-324, float("inf"), 2.0 ** 53 + 1, 1e7 + 0.1]
    return [rng.choice(ends) if rng.random() < 0.2 else rng.uniform(-1e9, 1e9) for _ in range(count)]


class BufferArguments(support.HandleAccounting):

    def compare(self, cases, values, member):
        """Each case's outcome through `member` against the same object read item by item."""
        for label, make, _ in cases:
            with self.subTest(label=label, count=len(values)):
                obj = make(values)
                expected = outcome(lambda: member(Items(obj)))
                # a view held keeps a reference to its exporter
                references = sys.getrefcount(obj)
                self.assertEqual(outcome(lambda: member(obj)), expected)
                self.assertEqual(sys.getrefcount(obj), references)
                self.assertTrue(released(obj), "the buffer is still held")
                del obj

    def test_int_arrays_give_what_their_items_give(self):
        def smoothing(obj):
            element = e.VertexElementSmoothingGroup()
            element.set_data(obj)
            return list(element.data)

        rng = random.Random(5150)
        for count in (3, 12, 96):
            self.compare(int_cases(), seeded_ints(rng, count), smoothing)

    def test_triangle_mesh_indices_give_what_their_items_give(self):
        vd = u.VertexDeclaration()
        vd.add_field(u.VertexFieldDataType.F_VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
        rng = random.Random(8088)
        points = 40
        raw = struct.pack("<%df" % (3 * points), *[rng.uniform(-1e6, 1e6) for _ in range(3 * points)])

        def triangles(obj):
            mesh = e.TriMesh.from_raw_data(vd, raw, obj, False)
            out = []
            mesh.indices_to_array(out)
            return (mesh.vertices_count, mesh.indices_count, list(out[0]))

        for count in (3, 30, 300):
            values = [rng.randrange(points) for _ in range(count)]
            self.compare(int_cases(), values, triangles)
            # an index out of the points: the mesh's own refusal, whichever way it came
            self.compare(int_cases()[:4], values[:-1] + [points], triangles)

    def test_double_arrays_give_what_their_items_give(self):
        def matrix(obj):
            return u.Matrix4(obj).to_array()[:]

        rng = random.Random(6502)
        for count in (16, 12, 4):
            self.compare(double_cases(), seeded_doubles(rng, count), matrix)

    def taken_costs(self, cases, values, member, item_size):
        """Per case: (bytes the call allocates, bytes its item-by-item read allocates)."""
        costs = {}
        for label, make, taken in cases:
            if taken is None:
                continue
            obj = make(values)
            for given in (obj, Items(obj)):
                outcome(lambda: member(given))  # warmed
            spent = []
            for given in (obj, Items(obj)):
                before = allocated()
                failed = outcome(lambda: member(given))[0] == "error"
                spent.append(allocated() - before)
            costs[label] = (taken, failed, spent)
            del obj
        return costs

    def check_taken(self, cases, values, member, item_size):
        n = len(values)
        for label, (taken, failed, (block, items)) in sorted(self.taken_costs(cases, values, member, item_size).items()):
            with self.subTest(label=label):
                if taken:
                    self.assertLessEqual(block, item_size * n + 256)
                elif not failed:
                    # the read item by item grows a list of the values and copies it: three arrays' bytes
                    self.assertGreaterEqual(items, 3 * item_size * n)
                    self.assertGreaterEqual(block, 3 * item_size * n)

    def test_the_block_copy_is_taken_where_it_must_be(self):
        rng = random.Random(1)
        n = 6000
        ints = [rng.randrange(1000) for _ in range(n)]
        element = e.VertexElementSmoothingGroup()
        self.check_taken(int_cases(), ints, element.set_data, 4)
        weights = e.VertexElementWeight()
        self.check_taken(double_cases(), [float(x) for x in ints], weights.set_data, 8)
        del element, weights

    def test_growth_of_a_block_argument(self):
        """The bytes a call allocates at n items and at 8n: the array alone for a block,
        and a triangle mesh's indices no more than its own storage of them."""
        element = e.VertexElementSmoothingGroup()
        vd = u.VertexDeclaration()
        vd.add_field(u.VertexFieldDataType.F_VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)

        def spent(call):
            call()
            before = allocated()
            call()
            return allocated() - before

        n = 3 * 2000
        costs = {}
        for count in (n, 8 * n):
            indices = memoryview(array.array("i", [i % 1000 for i in range(count)]))
            raw = bytes(12 * 1000)
            costs[count] = (spent(lambda: element.set_data(indices)),
                            spent(lambda: e.TriMesh.from_raw_data(vd, raw, indices, False)),
                            spent(lambda: e.TriMesh.from_raw_data(vd, raw, Items(indices), False)))
            self.assertTrue(released(indices))
        grown = [(costs[8 * n][i] - costs[n][i]) / float(7 * n) for i in range(3)]
        self.assertLessEqual(grown[0], 4.01)
        # the mesh's own storage of an index is what remains; the item read paid 8 bytes more
        self.assertLessEqual(grown[1], grown[2] - 7.9)
        del element

    @unittest.skipIf(numpy is None, "needs numpy, whose copies let other threads run")
    def test_data_changed_by_another_thread_meanwhile_gives_one_of_its_states(self):
        """Another thread rewrites the array between two states while the calls copy it
        (numpy's copy lets the interpreter lock go): every index read is one of the two."""
        import threading
        points, count = 1000, 3 * 100000
        vd = u.VertexDeclaration()
        vd.add_field(u.VertexFieldDataType.F_VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
        raw = bytes(12 * points)
        first = numpy.arange(count, dtype=numpy.int32) % points
        second = (first * 7 + 3) % points
        shared = first.copy()
        stop = threading.Event()

        def rewrite():
            while not stop.is_set():
                numpy.copyto(shared, second)
                numpy.copyto(shared, first)

        writer = threading.Thread(target=rewrite)
        writer.start()
        try:
            for _ in range(20):
                mesh = e.TriMesh.from_raw_data(vd, raw, memoryview(shared), False)
                out = io.BytesIO()
                mesh.write_32b_indices_to(out)
                read = numpy.frombuffer(out.getvalue(), dtype=numpy.int32)
                self.assertEqual(len(read), count)
                self.assertTrue(bool(((read == first) | (read == second)).all()))
                del mesh
        finally:
            stop.set()
            writer.join()

    def test_a_released_memoryview_is_the_item_read_error(self):
        view = memoryview(array.array("i", [1, 2, 3]))
        view.release()
        element = e.VertexElementSmoothingGroup()
        failure = outcome(lambda: element.set_data(view))
        self.assertEqual(failure, outcome(lambda: element.set_data(Items(view))))
        self.assertEqual(failure[0], "error")
        self.assertIn("released memoryview", failure[2])
        del element


if __name__ == "__main__":
    unittest.main()
