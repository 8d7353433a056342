"""Building and walking a node tree through the wrappers, and reading each node's local
translation, against the floor of an empty C-API method called from Python once per
node, measured in the same run.

Prints one line per case: <case> <ns per node> <ns floor> <ratio>.
"""
import sys
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

NODES = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
FAN_OUT = 10
REPEATS = 5


def best_per_node(run):
    best = None
    for _ in range(REPEATS):
        subject = run.prepare()
        start = time.perf_counter()
        run(subject)
        elapsed = (time.perf_counter() - start) * 1e9 / NODES
        best = elapsed if best is None else min(best, elapsed)
    return best


def build(root):
    """NODES nodes under the root, FAN_OUT children per node, breadth first."""
    nodes = [root]
    for i in range(NODES):
        nodes.append(nodes[i // FAN_OUT].create_child_node("n"))
    return nodes


def walk(root):
    """Every node below the root, depth first, through get_child."""
    stack = [root]
    count = 0
    while stack:
        node = stack.pop()
        i = 0
        child = node.get_child(0)
        while child is not None:
            stack.append(child)
            count += 1
            i += 1
            child = node.get_child(i)
    return count


def walk_children(root):
    """Every node below the root, depth first, through the child_nodes list wrappers."""
    stack = [root]
    count = 0
    while stack:
        node = stack.pop()
        for child in node.child_nodes:
            stack.append(child)
            count += 1
    return count


def main():
    hooks.join_runtime()
    noop = hooks.noop

    def floor(root):
        for _ in range(NODES):
            noop(root)

    def building(root):
        build(root)

    def walking(root):
        walk(root)

    def walking_children(root):
        walk_children(root)

    def reading_translation(nodes):
        for node in nodes:
            node.transform.translation

    def fresh_root():
        return orbyte.Scene().root_node

    def built_tree():
        root = fresh_root()
        build(root)
        return root

    def built_nodes():
        return build(fresh_root())[1:]

    floor.prepare = fresh_root
    building.prepare = fresh_root
    walking.prepare = built_tree
    walking_children.prepare = built_tree
    reading_translation.prepare = built_nodes
    base = best_per_node(floor)
    for name, run in (("create_child_node", building), ("walk_get_child", walking),
                      ("walk_child_nodes", walking_children), ("transform_translation", reading_translation)):
        cost = best_per_node(run)
        print("%s/capi %.1f %.1f %.2f" % (name, cost, base, cost / base))


if __name__ == "__main__":
    main()
