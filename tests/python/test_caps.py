"""The caps that close an open sweep's ends, checked against Python's own arithmetic: each
cap covers its outline less its holes."""
import unittest

import support
from scene_files import signed_volume

orbyte = e = p = u = None


def setUpModule():
    global orbyte, e, p, u
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    _orbyte_testing.join_runtime()
    orbyte = orbyte_module
    e, p, u = orbyte.entities, orbyte.profiles, orbyte.utilities


def read(mesh):
    """(points as (x, y, z, w) tuples, polygons as index lists) of a mesh."""
    return [(v.x, v.y, v.z, v.w) for v in mesh.control_points], [list(polygon) for polygon in mesh.polygons]


def volume(mesh):
    points, polygons = read(mesh)
    return signed_volume([[points[i][:3] for i in polygon] for polygon in polygons])


def line(*points):
    return e.Line.from_points([u.Vector3(x, y, 0.0) for x, y in points])


def loop_area(points):
    """The signed area of a closed loop of (x, y) points, positive counterclockwise."""
    return sum(a[0] * b[1] - b[0] * a[1] for a, b in zip(points, points[1:] + points[:1])) / 2.0


def crossing(p1, p2, q1, q2):
    """Whether the segments cross at a point inside both."""
    def side(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])
    return side(q1, q2, p1) * side(q1, q2, p2) < 0 and side(p1, p2, q1) * side(p1, p2, q2) < 0


def square_hole(x, y, size):
    """A square hole (clockwise) of the size with its lower left corner at (x, y)."""
    return [(x, y), (x, y + size), (x + size, y + size), (x + size, y)]


# outlines counterclockwise, holes clockwise; a triangular hole's rightmost corner is (5, 5)
HOLE_BY_A_SLOT = (
    # a slot down from the top edge, its far wall bent towards the hole: that wall's corner
    # (5.7, 5) is the outline's nearest to the hole, across the slot's near wall
    [(0, 0), (10, 0), (10, 10), (5.6, 10), (5.7, 5), (5.6, 0.5), (5.5, 0.5), (5.5, 10), (0, 10)],
    [[(4, 4), (4, 6), (5, 5)]])
HOLE_UNDER_A_NOTCH = (
    # the ray along +x meets the slanted edge from (6, 2) to (7, 9), whose upper end a notch
    # down from the top to (6.4, 6.5) hides from the hole
    [(0, 0), (6, 0), (6, 2), (7, 9), (7, 10), (6.6, 10), (6.4, 6.5), (6.2, 10), (0, 10)],
    [[(4, 4), (4, 6), (5, 5)]])


class CapBridges(support.HandleAccounting):
    """An open sweep's cap joins each hole in through a bridge to a point the hole sees: the cap
    is one polygon per filled outline, none of its edges crosses another, and its triangles
    cover the profile's area."""

    def test_each_hole_is_bridged_to_a_point_it_sees(self):
        cases = [
            ("a hole beside a slot whose far wall is nearest",) + HOLE_BY_A_SLOT,
            ("a hole under a notch that hides the end of the edge its ray meets",) + HOLE_UNDER_A_NOTCH,
            ("a plate of 3 by 2 square holes, each ray meeting the hole to its right",
             [(0, 0), (3, 0), (3, 2), (0, 2)],
             [square_hole(i + 0.25, j + 0.25, 0.5) for i in range(3) for j in range(2)]),
            ("holes whose rightmost corners line up, behind a notch",
             [(0, 0), (4, 0), (4, 3), (2.5, 3), (2.2, 1.4), (2.0, 3), (0, 3)],
             [square_hole(1.0, 0.3, 0.5), square_hole(1.0, 1.2, 0.5), square_hole(1.0, 2.1, 0.5),
              [(3.0, 1.0), (3.0, 2.0), (3.5, 1.5)]]),
        ]
        for label, outline, holes in cases:
            outline = [(float(x), float(y)) for x, y in outline]
            holes = [[(float(x), float(y)) for x, y in hole] for hole in holes]
            with self.subTest(label):
                profile = p.ArbitraryProfile(line(*outline))
                for hole in holes:
                    profile.holes.append(line(*hole))
                mesh = e.LinearExtrusion(profile, 2.0).to_mesh()
                points, polygons = read(mesh)
                sides = len(outline) + sum(len(hole) for hole in holes)
                caps = [[points[i][:2] for i in polygon] for polygon in polygons
                        if len({points[i][2] for i in polygon}) == 1]
                # one cap a end: the outline, and each hole all round with its bridge both ways
                self.assertEqual((len(polygons), [len(cap) for cap in caps]),
                                 (sides + 2, [sides + 2 * len(holes)] * 2))
                for cap in caps:
                    edges = list(zip(cap, cap[1:] + cap[:1]))
                    crossed = [(a, b) for a, b in edges for c, d in edges if crossing(a, b, c, d)]
                    self.assertEqual(crossed, [])
                area = loop_area(outline) + sum(loop_area(hole) for hole in holes)
                triangulated = mesh.triangulate()
                corners = [(v.x, v.y, v.z) for v in triangulated.control_points]
                for z in (0.0, 2.0):
                    covered = 0.0
                    for t in triangulated.polygons:
                        a, b, c = (corners[i] for i in t)
                        if a[2] == b[2] == c[2] == z:
                            covered += abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1])) / 2.0
                    self.assertAlmostEqual(covered, area, places=9, msg="cap at z = %r" % z)
                self.assertAlmostEqual(volume(mesh), 2.0 * area, places=9)
                del profile, mesh, triangulated


if __name__ == "__main__":
    unittest.main()
