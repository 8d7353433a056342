"""Meshes: reading control points, triangulating, building from Python lists.

Prints one line per case: <case> <cost> <baseline> <ratio>, with
- mesh_points_iterate/direct: ns per control point of a 100,000-point mesh read from
  Python by iterating its control points, against the managed item getter behind the
  list called from C for every index (goal: at most 2 times);
- mesh_triangulate/pyfan: ms of PolygonModifier.triangulate(mesh) on 100,000 quads,
  marshalling included, against a fan triangulation in pure Python of the same
  polygons held in Python lists (goal: at most 0.5 times);
- mesh_create_polygon/direct: ns per polygon of building a mesh of 100,000 quads with
  create_polygon from Python lists, against the managed member behind it called from C
  with each list converted as the wrapper converts it (goal: at most 3 times).
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "tests", "python"))

import _orbyte_testing as hooks  # noqa: E402
import zorvik.orbyte as orbyte  # noqa: E402

SIZE = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
REPEATS = 5


def best(measure):
    return min(measure() for _ in range(REPEATS))


def grid(quads):
    """Points and quads of a strip of `quads` unit squares."""
    points = [(float(i), float(j), 0.0) for i in range(quads + 1) for j in (0, 1)]
    polygons = [[2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1] for i in range(quads)]
    return points, polygons


def python_fan(polygons):
    triangles = []
    for polygon in polygons:
        first = polygon[0]
        for k in range(1, len(polygon) - 1):
            triangles.append([first, polygon[k], polygon[k + 1]])
    return triangles


def main():
    hooks.join_runtime()
    e, u = orbyte.entities, orbyte.utilities
    points = grid(SIZE // 2 - 1)[0]  # two points per step: SIZE points
    mesh = e.Mesh("bench")
    control_points = mesh.control_points
    for x, y, z in points:
        control_points.append(u.Vector4(x, y, z, 1.0))

    def iterate():
        start = time.perf_counter()
        for _ in control_points:
            pass
        return (time.perf_counter() - start) * 1e9 / len(points)

    # the managed side compiles a member again, optimised, after its first calls
    iterate(), hooks.mesh_points_direct(control_points)
    cost, direct = float("inf"), float("inf")
    for _ in range(REPEATS):
        cost, direct = min(cost, iterate()), min(direct, hooks.mesh_points_direct(control_points))
    print("mesh_points_iterate/direct %.1f %.1f %.2f" % (cost, direct, cost / direct))

    quads = [list(q) for q in grid(100000)[1]]
    strip = e.Mesh("strip")
    for x, y, z in grid(100000)[0]:
        strip.control_points.append(u.Vector4(x, y, z, 1.0))
    for quad in quads:
        strip.create_polygon(quad)
    if len(python_fan(quads)) != e.PolygonModifier.triangulate(strip).polygon_count:
        raise SystemExit("the two triangulations disagree")

    def managed():
        start = time.perf_counter()
        e.PolygonModifier.triangulate(strip)
        return (time.perf_counter() - start) * 1e3

    def pure():
        start = time.perf_counter()
        python_fan(quads)
        return (time.perf_counter() - start) * 1e3

    # interleaved, and more repeats: the managed runs share the process with the collector
    cost, baseline = float("inf"), float("inf")
    for _ in range(3 * REPEATS):
        cost, baseline = min(cost, managed()), min(baseline, pure())
    print("mesh_triangulate/pyfan %.1f %.1f %.2f" % (cost, baseline, cost / baseline))

    def build():
        target = e.Mesh("built")
        create = target.create_polygon
        start = time.perf_counter()
        for quad in quads:
            create(quad)
        return (time.perf_counter() - start) * 1e9 / len(quads)

    build(), hooks.mesh_polygons_direct(e.Mesh("warm"), quads)
    cost = best(build)
    direct = best(lambda: hooks.mesh_polygons_direct(e.Mesh("direct"), quads))
    print("mesh_create_polygon/direct %.1f %.1f %.2f" % (cost, direct, cost / direct))


if __name__ == "__main__":
    main()
