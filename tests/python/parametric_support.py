"""What the suites of the parametric meshes share: a mesh read as plain tuples, an entity made
with its properties set, its faces and volume, and the faces of a closed solid that point
into it."""
import math

from scene_files import area_vector, cross, dot, signed_volume, sub


def read(mesh):
    """(points as (x, y, z, w) tuples, polygons as index lists) of a mesh."""
    return [(v.x, v.y, v.z, v.w) for v in mesh.control_points], [list(polygon) for polygon in mesh.polygons]



def made(factory, **properties):
    """An entity from the factory, with the properties set (a callable gives the value)."""
    def make():
        entity = factory()
        for name, value in properties.items():
            setattr(entity, name, value() if callable(value) else value)
        return entity
    return make



def close(a, b, tolerance=1e-9):
    return abs(a - b) <= tolerance



def faces(mesh):
    """The corner positions of each polygon of a mesh."""
    points, polygons = read(mesh)
    return [[points[i][:3] for i in polygon] for polygon in polygons]



def volume(mesh):
    return signed_volume(faces(mesh))



# a direction no edge or face of the meshes below lies along
RAY = (0.5772156649, 0.3183098862, 0.7390851332)



def crossings(origin, triangles):
    """How many of the triangles a ray from the origin along RAY passes through."""
    count = 0
    for a, b, c in triangles:
        ab, ac = sub(b, a), sub(c, a)
        h = cross(RAY, ac)
        det = dot(ab, h)
        if abs(det) < 1e-15:
            continue
        s = sub(origin, a)
        w = dot(s, h) / det
        q = cross(s, ab)
        v = dot(RAY, q) / det
        if w >= 0 and v >= 0 and w + v <= 1 and dot(ac, q) / det > 0:
            count += 1
    return count



def faces_pointing_inward(test_faces):
    """The faces of a closed solid whose normal (by their winding) does not point away from it:
    a point a little way along the normal from the face's centre must lie outside the solid
    (a ray from it crosses the surface an even number of times), one a little way back
    inside. The faces are convex."""
    triangles = [(f[0], f[i], f[i + 1]) for f in test_faces for i in range(1, len(f) - 1)]
    wrong = []
    for face in test_faces:
        normal = area_vector(face)
        length = math.sqrt(dot(normal, normal))
        centre = tuple(sum(p[k] for p in face) / len(face) for k in range(3))
        ahead = tuple(c + 1e-6 * n / length for c, n in zip(centre, normal))
        behind = tuple(c - 1e-6 * n / length for c, n in zip(centre, normal))
        if crossings(ahead, triangles) % 2 != 0 or crossings(behind, triangles) % 2 != 1:
            wrong.append(face)
    return wrong



def positional_edges(test_faces):
    """Each directed edge of the faces by its end positions (to 1e-9), with how often it occurs."""
    edges = {}
    for face in test_faces:
        for i, a in enumerate(face):
            key = (tuple(round(c, 9) for c in a), tuple(round(c, 9) for c in face[(i + 1) % len(face)]))
            edges[key] = edges.get(key, 0) + 1
    return edges



def edges_to_themselves(test_faces):
    """The faces with an edge from a point to the same place."""
    return [face for face in test_faces if any(a == b for a, b in positional_edges([face]))]

