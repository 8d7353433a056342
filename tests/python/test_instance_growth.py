"""Instancing: one entity placed by many nodes costs what as many entities of their own cost, to
build, to save, to open and to take off again, by measures the machine cannot blur: the parents
the entities visit, keep or look up (the probe's TakeParentSteps, counted by the list of parents
itself at every node read of it, so that no search of it goes uncounted) and the bytes the managed
side allocates, between n nodes and 8n. An entity that searched or copied its list of parents at
each node added would visit some n^2 / 2 of them, or allocate as many references. The order the nodes took the entity in survives a
save and an open, and each node taken off leaves the others in that order."""
import ctypes
import io
import unittest

import support

orbyte = None


def setUpModule():
    global orbyte, steps, allocated, document
    orbyte = support.joined()
    probe = support.Probe()
    steps = probe.function("TakeParentSteps", ctypes.c_longlong)
    allocated = probe.function("AllocatedBytes", ctypes.c_longlong)
    document = orbyte.FileFormat.get_format_by_extension(".oscene")


def build(count, shared):
    scene = orbyte.Scene()
    box = orbyte.entities.Box()
    for i in range(count):
        scene.root_node.create_child_node("n%06d" % i, box if shared else orbyte.entities.Box())
    return scene


def saved(scene):
    out = io.BytesIO()
    scene.save(out, document)
    return out.getvalue()


def opened(data):
    scene = orbyte.Scene()
    scene.open(io.BytesIO(data))
    return scene


def taken_off(scene):
    """Every node's entity taken off, the first node's first, as a scene is emptied."""
    for node in scene.root_node.child_nodes:
        node.entities.clear()


def parents(entity):
    return [node.name for node in entity.parent_nodes]


class InstanceGrowth(support.HandleAccounting):

    def costs(self, count, shared):
        """The parent steps and the bytes allocated of each step, at a count of nodes."""
        spent = {}
        held = {}

        def measured(step, call):
            steps()
            before = allocated()
            held[step] = call()
            spent[step] = (steps(), allocated() - before)

        measured("build", lambda: build(count, shared))
        measured("save", lambda: saved(held["build"]))
        measured("open", lambda: opened(held["save"]))
        measured("take off", lambda: taken_off(held["open"]))
        return spent

    def test_growth_shared_and_own(self):
        n = 300
        for shared in (True, False):
            small, large = self.costs(n, shared), self.costs(8 * n, shared)
            for step in ("build", "save", "open", "take off"):
                with self.subTest(step=step, shared=shared):
                    added = large[step][0] - small[step][0]
                    # a node's entity is attached once and detached once; an open attaches it
                    # and then puts the parents in the document's order (each visited twice),
                    # and a list of later parents indexed once past a few is indexed again as it
                    # doubles and as its holes are closed up
                    self.assertLessEqual(added, 8 * 7 * n, "parents visited for 7n more nodes")
                    # what 8n nodes allocate is at most 8 times what n do, and a little more
                    # (fixed costs make it less): a quadratic path allocates 64 times as much
                    self.assertLessEqual(large[step][1], 10 * max(small[step][1], 4096), "bytes allocated for 8n nodes")
            if shared:
                shared_bytes = dict((step, large[step][1] - small[step][1]) for step in large)
            else:
                own_bytes = dict((step, large[step][1] - small[step][1]) for step in large)
        for step in ("build", "save", "open"):
            with self.subTest(step=step, measure="bytes"):
                # a shared box costs each further node about what a box of its own does (a node's
                # place in the shared box's list and the box's own fields are some 40 bytes each,
                # of some 650 a node costs its build); a list of parents copied at each node added
                # would cost 7n x 4.5n x 8 bytes more
                self.assertLessEqual(shared_bytes[step], 1.25 * own_bytes[step], "bytes allocated for 7n more nodes")

    def test_order_of_parents_kept(self):
        scene = build(40, True)
        box = scene.root_node.child_nodes[0].entities[0]
        names = ["n%06d" % i for i in range(40)]
        self.assertEqual(parents(box), names)
        # every third taken off (the first among them), then the first put back: it comes last
        nodes = list(scene.root_node.child_nodes)
        for node in nodes[::3]:
            node.entities.remove(box)
        nodes[0].add_entity(box)
        expected = [name for i, name in enumerate(names) if i % 3] + [names[0]]
        self.assertEqual(parents(box), expected)
        again = opened(saved(scene))
        self.assertEqual(parents(again.root_node.child_nodes[1].entities[0]), expected)
        for i, node in enumerate(again.root_node.child_nodes):
            with self.subTest(node=node.name):
                self.assertEqual(len(node.entities), 1 if i % 3 or i == 0 else 0)
        # each node taken off in turn leaves the rest in order, to none
        for node in list(again.root_node.child_nodes)[1:]:
            node.entities.clear()
        self.assertEqual(parents(again.root_node.child_nodes[0].entities[0]), [names[0]])
        again.root_node.child_nodes[0].entities.clear()
        self.assertEqual(len(box.parent_nodes), len(expected))


if __name__ == "__main__":
    unittest.main()
