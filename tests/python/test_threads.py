"""Python threads creating, using and releasing wrappers concurrently: every call
answers for its own thread's objects and every managed handle is released once."""
import gc
import sys
import threading
import traceback
import unittest

import support

THREADS = 8
ROUNDS = 150

orbyte = probe = None


def setUpModule():
    global orbyte, probe
    import zorvik.orbyte as orbyte_module

    orbyte = orbyte_module
    probe = support.Probe()


class ConcurrentWrappers(unittest.TestCase):
    def test_eight_threads_create_use_and_release_wrappers(self):
        gc.collect()
        live, double = probe.live_handles(), probe.double_releases()
        shared = orbyte.Z3DObject("shared")
        type_text = str(orbyte.Z3DObject())
        barrier = threading.Barrier(THREADS)
        failures = []
        seen = [None] * THREADS

        def work(index):
            try:
                barrier.wait()
                answers = []
                for i in range(ROUNDS):
                    name = "t%d-%d" % (index, i)
                    obj = orbyte.Z3DObject(name)
                    other = orbyte.CustomObject(name.upper())
                    obj.set_property("i", i)
                    obj.set_property("other", other)
                    back = orbyte.Z3DObject._reinterpret_obj(obj.get_property("other"))
                    shared.set_property(name, index)
                    answers.append([obj.name, obj.get_property("i"), back == other, back.name,
                                    obj.properties.count, str(obj), shared.get_property(name)])
                    if i % 3 == 0:
                        shared.remove_property(name)
                    del obj, other, back
                seen[index] = answers
            except BaseException:
                failures.append(traceback.format_exc())

        threads = [threading.Thread(target=work, args=(index,)) for index in range(THREADS)]
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1e-5)  # switch threads as often as possible
        try:
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        finally:
            sys.setswitchinterval(interval)

        self.assertEqual(failures, [])
        for index in range(THREADS):
            expected = [["t%d-%d" % (index, i), i, True, ("t%d-%d" % (index, i)).upper(), 2, type_text, index]
                        for i in range(ROUNDS)]
            self.assertEqual(seen[index], expected)
        kept = THREADS * sum(1 for i in range(ROUNDS) if i % 3 != 0)
        self.assertEqual(shared.properties.count, kept)
        del shared
        gc.collect()
        self.assertEqual(probe.live_handles(), live)
        self.assertEqual(probe.double_releases(), double)


if __name__ == "__main__":
    unittest.main()
