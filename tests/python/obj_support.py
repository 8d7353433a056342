"""What the OBJ suites share: a colour as a tuple, the square and triangle most cases are made
of."""


def colour(vector):
    return (vector.x, vector.y, vector.z)


WHITE = (1.0, 1.0, 1.0)

TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]

OBJ_SQUARE = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
SQUARE = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
