"""The peer readers and writer the PLY and STL suites share: small strict ones written from the
file layouts. They take the header and the lines as a line-based reader does, so a file that
only the project's own reader tolerates fails them."""
import struct

PLY_TYPES = {
    "char": "b", "int8": "b", "uchar": "B", "uint8": "B", "short": "h", "int16": "h",
    "ushort": "H", "uint16": "H", "int": "i", "int32": "i", "uint": "I", "uint32": "I",
    "float": "f", "float32": "f", "double": "d", "float64": "d",
}
HEADER_KEYWORDS = ("ply", "format", "comment", "obj_info", "element", "property")


def peer_ply(data):
    """A PLY file as a strict peer reads it: the header's lines as str.splitlines cuts them,
    each a known keyword; then the body by the declared types, in the declared byte order,
    to its last byte. {"comments": [...], "format": ..., "properties": {element name: [property
    name, ...]}, "types": {element name: {property name: struct code of its items}}, element
    name: [row, ...]}, a row being the property values in order (a list property as a list)."""
    end = data.index(b"end_header")
    lines = data[:end].decode("utf-8").splitlines()
    after = data[end + len(b"end_header"):]
    if not after.startswith(b"\n"):
        raise ValueError("end_header is not a line of its own")
    body = after[1:]
    if lines[0] != "ply":
        raise ValueError("no magic line")
    result, elements, fmt = {"comments": []}, [], None
    for line in lines[1:]:
        fields = line.split()
        if not fields or fields[0] not in HEADER_KEYWORDS:
            raise ValueError("not a header line: %r" % line)
        if fields[0] == "format":
            fmt = fields[1]
        elif fields[0] == "comment":
            result["comments"].append(line[len("comment "):])
        elif fields[0] == "element":
            if len(fields) != 3:
                raise ValueError("malformed element line: %r" % line)
            elements.append((fields[1], int(fields[2]), []))
        elif fields[0] == "property":
            if fields[1] == "list":
                if len(fields) != 5:
                    raise ValueError("malformed list property: %r" % line)
                elements[-1][2].append((fields[4], PLY_TYPES[fields[2]], PLY_TYPES[fields[3]]))
            else:
                if len(fields) != 3:
                    raise ValueError("malformed property: %r" % line)
                elements[-1][2].append((fields[2], None, PLY_TYPES[fields[1]]))
    result["format"] = fmt
    if fmt == "ascii":
        tokens, at = body.split(), 0

        def take(code):
            nonlocal at
            token = tokens[at]
            at += 1
            value = float(token) if code in "fd" else int(token)
            struct.pack("<" + code, value)  # refuses a value its type does not hold
            return value
    else:
        order = {"binary_little_endian": "<", "binary_big_endian": ">"}[fmt]
        at = 0

        def take(code):
            nonlocal at
            value, = struct.unpack_from(order + code, body, at)
            at += struct.calcsize(code)
            return value
    for name, count, properties in elements:
        result.setdefault("properties", {})[name] = [p[0] for p in properties]
        result.setdefault("types", {})[name] = {p[0]: p[2] for p in properties}
        rows = result.setdefault(name, [])
        for _ in range(count):
            row = []
            for _, count_code, code in properties:
                if count_code is None:
                    row.append(take(code))
                else:
                    row.append([take(code) for _ in range(take(count_code))])
            rows.append(row)
    left = len(tokens) - at if fmt == "ascii" else len(body) - at
    if left:
        raise ValueError("%d values or bytes after the last element" % left)
    return result


def peer_colours(parsed, element="vertex"):
    """The colour of each row of a peer-read PLY's element as (r, g, b, a), each of 0 to 255:
    its uchar properties red, green, blue and (255 when there is none) alpha; None when the
    element has no colour. A colour of another type is an error: a peer of scanners reads
    uchar only."""
    names = parsed["properties"][element]
    if "red" not in names:
        return None
    at = [names.index(c) if c in names else None for c in ("red", "green", "blue", "alpha")]
    types = parsed.get("types", {}).get(element, {})
    for name in ("red", "green", "blue", "alpha"):
        if name in names and types.get(name) != "B":
            raise ValueError("the colour component %s is not uchar" % name)
    return [tuple(row[i] if i is not None else 255 for i in at) for row in parsed[element]]


def peer_strips(rows):
    """The triangles of a peer-read tristrips element's rows (each row's one list of indices) as
    the strip format defines them: -1 ends a strip and begins the next; in a strip, item k and
    the two after it make triangle k, the first two swapped where k is odd, so that all face
    one way; a triangle with a corner twice is none (it joins strips), yet counts for the turn."""
    triangles = []
    for (items,) in rows:
        strips, strip = [], []
        for item in items + [-1]:
            if item == -1:
                strips.append(strip)
                strip = []
            else:
                strip.append(item)
        for strip in strips:
            for k in range(len(strip) - 2):
                a, b, c = strip[k:k + 3]
                if len(set((a, b, c))) == 3:
                    triangles.append((b, a, c) if k % 2 else (a, b, c))
    return triangles


def peer_face_rows(parsed, element="face"):
    """What each row of a peer-read PLY's face element gives its polygon: (corners, [(u, v) of
    each corner] from the float list texcoord (None without one), its colour (r, g, b, a) of 0
    to 1 from red, green, blue and alpha (uchar a 255th each, float as it is; None without))."""
    names = parsed["properties"][element]
    types = parsed["types"][element]
    at = {name: i for i, name in enumerate(names)}
    result = []
    for row in parsed[element]:
        corners = row[at["vertex_indices"]]
        uvs = None
        if "texcoord" in at:
            pairs = row[at["texcoord"]]
            if len(pairs) != 2 * len(corners):
                raise ValueError("texcoord gives %d values for %d corners" % (len(pairs), len(corners)))
            uvs = [(pairs[2 * k], pairs[2 * k + 1]) for k in range(len(corners))]
        colour = None
        if "red" in at:
            def channel(name, default):
                if name not in at:
                    return default
                value = row[at[name]]
                return value / 255 if types[name] == "B" else value
            colour = tuple(channel(name, 1.0) for name in ("red", "green", "blue", "alpha"))
        result.append((corners, uvs, colour))
    return result


def meshio_colours(data):
    """The vertex colours meshio reads of a PLY file, as peer_colours gives them; None when
    meshio is not installed (or gives the file no colour)."""
    try:
        import meshio
    except ImportError:
        return None
    import os
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "coloured.ply")
        with open(path, "wb") as stream:
            stream.write(data)
        mesh = meshio.read(path)
    channels = [mesh.point_data.get(name) for name in ("red", "green", "blue", "alpha")]
    if channels[0] is None:
        return None
    count = len(channels[0])
    return [tuple(int(channel[i]) if channel is not None else 255 for channel in channels) for i in range(count)]


def peer_stl(text):
    """An STL text as a strict line-based peer reads it: [(name, [triangle, ...]), ...], the
    name being the solid line's rest, stripped; any line out of its place is an error."""
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    solids, at = [], 0

    def expect(word):
        nonlocal at
        fields = lines[at].split()
        if fields[0] != word:
            raise ValueError("expected %s, found %r" % (word, lines[at]))
        at += 1
        return fields

    while at < len(lines):
        name = lines[at][len("solid"):].strip()
        expect("solid")
        triangles = []
        while lines[at].split()[0] == "facet":
            if expect("facet")[1] != "normal":
                raise ValueError("facet without normal")
            expect("outer")
            triangles.append([tuple(float(x) for x in expect("vertex")[1:]) for _ in range(3)])
            expect("endloop")
            expect("endfacet")
        expect("endsolid")
        solids.append((name, triangles))
    return solids


def peer_binary_stl(data):
    """A binary STL as a strict peer reads it, from the layout: an 80-byte header, the facet
    count, then 50 bytes a facet (a normal, three corners of float32 x, y, z, two attribute
    bytes) to the input's last byte. Corners are one point exactly when their coordinates are
    equal numbers (their bytes equal, or zeros of either sign), the point made at the first of
    them, the points in the order of their first corners. (name, [point, ...], [[i, j, k],
    ...]); ValueError("facet N") for a corner that is no finite number."""
    if len(data) < 84:
        raise ValueError("no header")
    count = struct.unpack_from("<I", data, 80)[0]
    if 84 + 50 * count != len(data):
        raise ValueError("count")
    header = data[:80].split(b"\0")[0].decode("utf-8").strip()
    name = header[5:].strip() if header.startswith("solid") and (len(header) == 5 or header[5].isspace()) else header
    points, numbers, polygons = [], {}, []
    for facet in range(count):
        corners = struct.unpack_from("<9f", data, 84 + 50 * facet + 12)
        polygon = []
        for corner in range(3):
            x, y, z = corners[3 * corner:3 * corner + 3]
            if any(c != c or c in (float("inf"), float("-inf")) for c in (x, y, z)):
                raise ValueError("facet %d" % facet)
            key = (x + 0.0, y + 0.0, z + 0.0)   # -0.0 + 0.0 is 0.0: zeros of either sign alike
            if key not in numbers:
                numbers[key] = len(points)
                points.append((x, y, z))
            polygon.append(numbers[key])
        polygons.append(polygon)
    return name, points, polygons


def ply_of(fmt, elements, blank=" ", comments=()):
    """A PLY file as a peer writes it: elements = [(name, properties, rows)], a property being
    (type, name) or ("list", count type, item type, name), a row its values in order (a list
    property's value a list). The words of each header line are parted by `blank`."""
    header = ["ply", blank.join(["format", fmt, "1.0"])] + [blank.join(["comment", c]) for c in comments]
    for name, properties, rows in elements:
        header.append(blank.join(["element", name, str(len(rows))]))
        header += [blank.join(("property",) + tuple(p)) for p in properties]
    head = ("\n".join(header + ["end_header"]) + "\n").encode()
    if fmt == "ascii":
        lines = []
        for _, _, rows in elements:
            for row in rows:
                values = []
                for value in row:
                    values += [len(value)] + list(value) if isinstance(value, list) else [value]
                lines.append(" ".join(repr(v) for v in values))
        return head + "".join(line + "\n" for line in lines).encode()
    order = "<" if fmt == "binary_little_endian" else ">"
    body = b""
    for _, properties, rows in elements:
        for row in rows:
            for prop, value in zip(properties, row):
                if prop[0] == "list":
                    body += struct.pack(order + PLY_TYPES[prop[1]] + PLY_TYPES[prop[2]] * len(value), len(value), *value)
                else:
                    body += struct.pack(order + PLY_TYPES[prop[0]], value)
    return head + body


TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 0, 1)]
