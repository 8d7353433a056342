"""Texture data saved and loaded as PNG and raw images through paths and Python streams. A PNG
the stand-in writes is decoded here by an independent reader, and PNGs written here, plain and
interlaced, are decoded by the stand-in."""
import ctypes
import io
import math
import os
import random
import struct
import subprocess
import tempfile
import unittest
import zlib

import support
import texture_support
from texture_support import texture

orbyte = None
r = None
probe = None
hooks = None


def setUpModule():
    global orbyte, r, probe, hooks
    texture_support.set_up()
    orbyte, r, probe, hooks = texture_support.orbyte, texture_support.r, texture_support.probe, texture_support.hooks


# --- an independent PNG reader: chunks, CRCs, zlib and the five row filters ---

def read_png(blob):
    assert blob[:8] == b"\x89PNG\r\n\x1a\n", blob[:8]
    at, chunks = 8, []
    while at < len(blob):
        length, kind = struct.unpack(">I4s", blob[at:at + 8])
        body = blob[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", blob[at + 8 + length:at + 12 + length])
        assert crc == zlib.crc32(kind + body) & 0xFFFFFFFF, kind
        chunks.append((kind, body))
        at += 12 + length
    assert chunks[0][0] == b"IHDR" and chunks[-1][0] == b"IEND"
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    assert (compression, filtering, interlace) == (0, 0, 0)
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour]
    bpp = channels * depth // 8
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    row_bytes = width * bpp
    assert len(raw) == height * (row_bytes + 1)
    rows, previous, filters, row_filters = [], bytearray(row_bytes), set(), []
    for y in range(height):
        kind = raw[y * (row_bytes + 1)]
        line = bytearray(raw[y * (row_bytes + 1) + 1:(y + 1) * (row_bytes + 1)])
        filters.add(kind)
        row_filters.append(kind)
        for i in range(row_bytes):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 0:
                p = 0
            elif kind == 1:
                p = a
            elif kind == 2:
                p = b
            elif kind == 3:
                p = (a + b) // 2
            else:
                est = a + b - c
                pa, pb, pc = abs(est - a), abs(est - b), abs(est - c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            line[i] = (line[i] + p) & 0xFF
        rows.append(bytes(line))
        previous = line
    return {"size": (width, height), "depth": depth, "colour": colour, "pixels": b"".join(rows), "filters": filters,
            "row_filters": row_filters}


def paeth(a, b, c):
    est = a + b - c
    pa, pb, pc = abs(est - a), abs(est - b), abs(est - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filter_scores(row, previous, bpp):
    """The five filters' scores of a row: its bytes under the filter, each as far from zero as
    it is taken as signed, added up."""
    scores = []
    for kind in range(5):
        total = 0
        for i in range(len(row)):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            p = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            value = (row[i] - p) & 0xFF
            total += min(value, 256 - value)
        scores.append(total)
    return scores


def rows_for_every_filter(rng, width, height, bpp):
    """Rows of PNG bytes that take each filter in turn at their best, in turn: noise (no filter
    is best everywhere), the Paeth predictor of itself under noise after a first pixel one off
    the row above's (Paeth), noise, a ramp (Sub), a copy of the row above (Up), the mean of its
    left and above (Average), zeros (None)."""
    size = width * bpp
    rows = []
    for y in range(height):
        above = rows[-1] if rows else bytes(size)
        kind = ["noise", "paeth", "noise", "ramp", "copy", "mean", "zeros"][y % 7]
        if kind == "noise":
            row = bytearray(rng.randrange(256) for _ in range(size))
        elif kind == "ramp":
            start = rng.randrange(256)
            row = bytearray((start + i // bpp) & 0xFF for i in range(size))
        elif kind == "copy":
            row = bytearray(above)
        else:
            row = bytearray(size)
            for i in range(size if kind != "zeros" else 0):
                a = row[i - bpp] if i >= bpp else 0
                c = above[i - bpp] if i >= bpp else 0
                if kind == "mean":
                    row[i] = (a + above[i]) // 2
                else:
                    row[i] = paeth(a, above[i], c) if i >= bpp else (above[i] + 1) & 0xFF
        rows.append(bytes(row))
    return rows


# --- a PNG writer of our own, for the stand-in to decode ---

CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
# each Adam7 pass's first column and row, and its steps across and down
ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def pack(depth, samples):
    """One PNG row of samples of `depth` bits (big-endian, high bits first)."""
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in samples)
    if depth == 8:
        return bytes(samples)
    bits = "".join(format(v, "0%db" % depth) for v in samples)
    bits += "0" * (-len(bits) % 8)
    return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))


def unpack(depth, row, count):
    """The first `count` samples of a PNG row of `depth` bits."""
    if depth == 16:
        return list(struct.unpack(">%dH" % count, row[:2 * count]))
    bits = "".join(format(b, "08b") for b in row)
    return [int(bits[i * depth:(i + 1) * depth], 2) for i in range(count)]


def filtered(rows, bpp, filters, first=0):
    """The rows, each after its filter byte: filters[(first + y) % len(filters)] for row y."""
    out, previous = bytearray(), bytes(len(rows[0]))
    for y, row in enumerate(rows):
        kind = filters[(first + y) % len(filters)]
        out.append(kind)
        for i in range(len(row)):
            a = row[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            p = [0, a, b, (a + b) // 2, None][kind]
            if p is None:
                est = a + b - c
                pa, pb, pc = abs(est - a), abs(est - b), abs(est - c)
                p = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
            out.append((row[i] - p) & 0xFF)
        previous = row
    return bytes(out)


def image_data(width, height, depth, colour, rows, filters, interlaced=False):
    """The image data before compression. Interlaced, each of the seven passes that has
    pixels is an image of its own, its rows filtered from its own first row; row y of pass
    p (1 to 7) takes filters[(p + y) % len(filters)]."""
    channels = CHANNELS[colour]
    bpp = max(1, channels * depth // 8)
    if not interlaced:
        return filtered(rows, bpp, filters)
    samples = [unpack(depth, row, width * channels) for row in rows]
    out = b""
    for number, (left, top, across, down) in enumerate(ADAM7, 1):
        columns, lines = range(left, width, across), range(top, height, down)
        if columns and lines:
            part = [pack(depth, [v for x in columns for v in samples[y][x * channels:(x + 1) * channels]]) for y in lines]
            out += filtered(part, bpp, filters, number)
    return out


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_file(width, height, depth, colour, data, interlace=0, palette=None, transparency=None):
    """A PNG of the image data given, compressed here, its IDAT split in two around a tEXt chunk."""
    blob = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    if palette is not None:
        blob += png_chunk(b"PLTE", palette)
    if transparency is not None:
        blob += png_chunk(b"tRNS", transparency)
    data = zlib.compress(data)
    blob += png_chunk(b"IDAT", data[:10]) + png_chunk(b"tEXt", b"Comment\x00split") + png_chunk(b"IDAT", data[10:])
    return blob + png_chunk(b"IEND", b"")


def write_png(width, height, depth, colour, rows, filters, palette=None, transparency=None, interlaced=False):
    """A PNG of the rows given (each packed as a plain image's row), written plain or interlaced."""
    return png_file(width, height, depth, colour, image_data(width, height, depth, colour, rows, filters, interlaced),
                    int(interlaced), palette, transparency)


# --- Pillow, where an interpreter of a staged version has it ---

PILLOW_PYTHON = "/usr/bin/python3"

# Run under that interpreter: every colour type each side writes, read by the other, pixel for
# pixel; images of seeded noise over gradients, so that each writer's rows take several filters.
PILLOW_CROSS_READS = r"""
import io, random, struct, sys
from PIL import Image
import zorvik.orbyte as orbyte
r = orbyte.render
rng = random.Random(13)

def image_bytes(width, height, channels, top=255):
    return bytes(min(top, max(0, (x * 5 + y * 3 + 70 * c) % (top + 1) + rng.randrange(-9, 10)))
                 for y in range(height) for x in range(width) for c in range(channels))

failures, checked = [], 0
sizes = [(1, 1), (7, 5), (67, 33), (300, 9)]
# the stand-in's formats as Pillow reads them: (format, bytes a pixel, Pillow's mode, its pixels as bytes)
def grey16(image):
    return b"".join(struct.pack("<H", v) for v in image.getdata())
for fmt, bpp, mode, pixels in [("L8", 1, "L", Image.Image.tobytes), ("BYTE_LA", 2, "LA", Image.Image.tobytes),
                               ("R8G8B8", 3, "RGB", Image.Image.tobytes), ("R8G8B8A8", 4, "RGBA", Image.Image.tobytes),
                               ("L16", 2, None, grey16)]:
    for width, height in sizes:
        data = image_bytes(width, height, bpp)
        texture = r.TextureData(width, height, width * bpp, bpp, getattr(r.PixelFormat, fmt), data)
        stream = io.BytesIO()
        texture.save(stream, "png")
        opened = Image.open(io.BytesIO(stream.getvalue()))
        opened.load()
        checked += 1
        if (mode is not None and opened.mode != mode) or opened.size != (width, height) or pixels(opened) != data:
            failures.append("Pillow reads the stand-in's %s %dx%d as %s other pixels" % (fmt, width, height, opened.mode))
# Pillow's modes as the stand-in reads them: (mode, bytes a pixel, the format read, the pixels it gives)
def grey16_of(width, height, data):
    image = Image.new("I;16", (width, height))
    image.frombytes(data)
    return image
def palette_of(width, height, data):
    image = Image.frombytes("P", (width, height), bytes(b % 40 for b in data))
    image.putpalette(bytes(rng.randrange(256) for _ in range(40 * 3)))
    return image
def palette_pixels(image):
    rgb = image.convert("RGB")
    return rgb.tobytes()
cases = [("L", 1, "L8", None, None), ("LA", 2, "BYTE_LA", None, None), ("RGB", 3, "R8G8B8", None, None),
         ("RGBA", 4, "R8G8B8A8", None, None), ("I;16", 2, "L16", grey16_of, None), ("P", 1, "R8G8B8", palette_of, palette_pixels),
         ("1", 1, "L8", lambda w, h, d: Image.frombytes("L", (w, h), d).convert("1", dither=getattr(Image, "Dither", Image).NONE),
          lambda image: image.convert("L").tobytes())]
for mode, bpp, fmt, make, expected in cases:
    for width, height in sizes:
        data = image_bytes(width, height, bpp)
        image = make(width, height, data) if make else Image.frombytes(mode, (width, height), data)
        stream = io.BytesIO()
        image.save(stream, "PNG")
        loaded = r.TextureData.from_stream(io.BytesIO(stream.getvalue()))
        want = expected(image) if expected else (grey16(image) if mode == "I;16" else image.tobytes())
        checked += 1
        if (loaded.width, loaded.height, loaded.pixel_format) != (width, height, getattr(r.PixelFormat, fmt)) \
                or bytes(loaded.data) != want:
            failures.append("the stand-in reads Pillow's %s %dx%d as %s other pixels" % (mode, width, height, loaded.pixel_format))
# smooth, photo-like and flat images in every layout the writer keeps (RGB, RGBA of constant,
# smooth and varying alpha, grey), through each way a picture is saved, as Pillow and the
# stand-in read them back; 72 rows, more than the writer looks at ahead of its compressor
import math, os, tempfile
folder = tempfile.mkdtemp()
width, height = 96, 72
def clip(v):
    return min(255, max(0, int(v)))
def radial(x, y, c):
    return math.hypot(x - width / 2, y - height / 2) * (3 + c) + 40 * c
colours = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(6)]
blocks = [[rng.randrange(6) for _ in range(width // 16 + 1)] for _ in range(height // 16 + 1)]
kinds = {
    "linear": lambda x, y, c: x * 255 // width if c == 0 else y * 255 // height if c == 1 else (x + y) * 127 // width,
    "noise": lambda x, y, c: x * 2 + y + 50 * c + rng.randrange(-1, 2),
    "steps": lambda x, y, c: (x * 16 // width) * 16 if c == 0 else 255 - (x * 16 // width) * 16,
    "photo": lambda x, y, c: radial(x, y, c) + rng.randrange(-4, 5),
    "one colour": lambda x, y, c: (30, 120, 200)[c],
    "checkerboard": lambda x, y, c: (250 if (x // 8 + y // 8) % 2 else 20 + 20 * c),
    "palette": lambda x, y, c: colours[blocks[y // 16][x // 16]][c],
}
alphas = {"constant": lambda x, y: 255, "smooth": lambda x, y: 255 - (x + y), "varying": lambda x, y: rng.randrange(256)}
layouts = [("R8G8B8", "RGB", None), ("L8", "L", None)] + [("R8G8B8A8", "RGBA", alpha) for alpha in alphas]
def saved(texture, route):
    if route == "stream":
        stream = io.BytesIO()
        texture.save(stream, "png")
        return stream.getvalue()
    name = os.path.join(folder, "picture.png")
    if route == "path":
        texture.save(name)
    else:
        texture.save(name, "png")
    with open(name, "rb") as f:
        return f.read()
for kind, value in kinds.items():
    for fmt, mode, alpha in layouts:
        pixels = bytearray()
        for y in range(height):
            for x in range(width):
                rgb = [clip(value(x, y, c)) for c in range(3)]
                if mode == "L":
                    pixels.append((rgb[0] * 3 + rgb[1] * 5 + rgb[2] * 2) // 10)
                else:
                    pixels += bytes(rgb)
                    if alpha:
                        pixels.append(clip(alphas[alpha](x, y)))
        pixels = bytes(pixels)
        bpp = len(mode)
        texture = r.TextureData(width, height, width * bpp, bpp, getattr(r.PixelFormat, fmt), pixels)
        for route in ("stream", "path", "path and format"):
            blob = saved(texture, route)
            opened = Image.open(io.BytesIO(blob))
            opened.load()
            checked += 1
            if opened.mode != mode or opened.size != (width, height) or opened.tobytes() != pixels \
                    or bytes(r.TextureData.from_stream(io.BytesIO(blob)).data) != pixels:
                failures.append("%s %s (%s alpha) saved by %s reads back as other pixels" % (kind, fmt, alpha, route))
# a render into a file, a scene lit from one side, against the same render into a picture
scene = orbyte.Scene()
e, u = orbyte.entities, orbyte.utilities
scene.root_node.create_child_node("ball", e.Sphere(1.0, 24, 12))
camera = e.Camera("camera")
scene.root_node.create_child_node("camera", camera).transform.set_translation(0.0, 1.0, 4.0)
camera.look_at = u.Vector3(0.0, 0.0, 0.0)
sun = e.Light("sun", e.LightType.DIRECTIONAL)
sun.direction = u.Vector3(0.5, -1.0, -0.6)
scene.root_node.create_child_node("sun", sun)
options = orbyte.ImageRenderOptions()
options.background_color = u.Vector3(0.55, 0.75, 0.95)
picture = r.TextureData(width, height, r.PixelFormat.R8G8B8A8)
scene.render(camera, picture, options)
name = os.path.join(folder, "scene.png")
scene.render(camera, name, u.Vector2(float(width), float(height)), "png", options)
opened = Image.open(name)
opened.load()
checked += 1
if opened.mode != "RGBA" or opened.tobytes() != bytes(picture.data) or len(set(opened.getdata())) < 8:
    failures.append("a render into a file reads back as other pixels than a render into a picture")
print("\n".join(failures))
print("checked %d" % checked)
sys.exit(1 if failures else 0)
"""


def pillow_interpreter():
    """Why Pillow's cross-reads cannot run here, or None: PILLOW_PYTHON with Pillow, of a CPython
    version that is staged."""
    if not os.path.exists(PILLOW_PYTHON):
        return "%s is missing" % PILLOW_PYTHON
    found = subprocess.run([PILLOW_PYTHON, "-c", "import sys, PIL; print('%d%d' % sys.version_info[:2])"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, universal_newlines=True)
    if found.returncode != 0:
        return "%s has no Pillow" % PILLOW_PYTHON
    if not os.path.exists(os.path.join(support.STAGE, "py" + found.stdout.strip(), "interpreter")):
        return "the CPython of %s is not staged" % PILLOW_PYTHON
    return None


class Files(support.ShimTrace):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def test_saved_and_loaded_through_paths_and_streams(self):
        formats = ["L8", "L16", "BYTE_LA", "R8G8B8", "R8G8B8A8"]
        for fmt in formats:
            for kind in ("png", "raw"):
                for through in ("path", "stream"):
                    with self.subTest(format=fmt, kind=kind, through=through):
                        image, data = texture(5, 4, fmt)
                        if through == "path":
                            name = self.path("image." + kind)
                            image.save(name)
                            loaded = r.TextureData.from_file(name)
                        else:
                            stream = io.BytesIO()
                            image.save(stream, kind)
                            stream.seek(0)
                            loaded = r.TextureData.from_stream(stream)
                            self.assertFalse(stream.closed)
                        self.assertEqual((loaded.width, loaded.height, loaded.pixel_format, loaded.stride),
                                         (5, 4, getattr(r.PixelFormat, fmt), image.stride))
                        self.assertEqual(loaded.data, bytearray(data))
                        del image, loaded
        # raw keeps any format and stride exactly
        image, data = texture(3, 2, "FLOAT32_RGB", stride=40)
        image.save(self.path("float.raw"), "raw")
        loaded = r.TextureData.from_file(file_name=self.path("float.raw"))
        self.assertEqual((loaded.pixel_format, loaded.stride, loaded.data), (r.PixelFormat.FLOAT32_RGB, 40, bytearray(data)))
        with open(self.path("float.raw"), "rb") as f:
            blob = f.read()
        self.assertEqual(blob[:28], b"RAWIMG01" + struct.pack("<5i", 3, 2, 40, 12, 30))
        self.assertEqual(blob[28:], data)
        del image, loaded

    def test_a_saved_png_is_one_any_reader_opens(self):
        # (format, PNG colour type, bit depth, the pixels as PNG rows hold them)
        def big_endian(data):
            return b"".join(data[i + 1:i + 2] + data[i:i + 1] for i in range(0, len(data), 2))

        def rgba_of_bgra(data):
            return b"".join(bytes([data[i + 2], data[i + 1], data[i], data[i + 3]]) for i in range(0, len(data), 4))
        cases = [("L8", 0, 8, lambda d: d), ("L16", 0, 16, big_endian), ("BYTE_LA", 4, 8, lambda d: d),
                 ("R8G8B8", 2, 8, lambda d: d), ("R8G8B8A8", 6, 8, lambda d: d), ("B8G8R8A8", 6, 8, rgba_of_bgra)]
        for fmt, colour, depth, rows in cases:
            with self.subTest(fmt):
                # smooth gradients with noise, so that rows choose different filters
                width, height = 40, 30
                base, _ = texture(width, height, "R8G8B8A8", data=bytes(
                    ((x * 6 + y * 3) + (x * y) % 5) & 0xFF for y in range(height) for x in range(width) for _ in range(4)))
                image, data = texture(width, height, fmt) if fmt in ("L16", "BYTE_LA") else (base, None)
                if fmt not in ("L16", "BYTE_LA", "R8G8B8A8"):
                    image.transform_pixel_format(getattr(r.PixelFormat, fmt))
                data = bytes(image.data)
                stream = io.BytesIO()
                image.save(stream, "PNG")
                decoded = read_png(stream.getvalue())
                self.assertEqual((decoded["size"], decoded["colour"], decoded["depth"]), ((width, height), colour, depth))
                self.assertEqual(decoded["pixels"], rows(data))
                self.assertTrue(decoded["filters"] <= {0, 1, 2, 3, 4})
                del base, image
        # a varied image uses several filters
        image, _ = texture(64, 64, "R8G8B8", data=bytes((x * x + y * 7) & 0xFF for y in range(64) for x in range(64)
                                                            for _ in range(3)))
        stream = io.BytesIO()
        image.save(stream, "png")
        self.assertGreater(len(read_png(stream.getvalue())["filters"]), 1)
        del image

    def test_each_row_takes_the_filter_of_smallest_score(self):
        # rows of every length about the vector widths (16 and 32 bytes), of every pixel size
        # the writer writes, built so that each filter is the best for some rows
        rng = random.Random(11)
        kinds = [("L8", 0, 8, 1), ("L16", 0, 16, 2), ("BYTE_LA", 4, 8, 2), ("R8G8B8", 2, 8, 3), ("R8G8B8A8", 6, 8, 4)]
        chosen = set()
        for fmt, colour, depth, bpp in kinds:
            for width in (1, 2, 5, 11, 16, 33, 67):
                height = 13
                rows = rows_for_every_filter(rng, width, height, bpp)
                data = b"".join(rows)
                if depth == 16:  # the image holds its samples little-endian, the file big-endian
                    data = b"".join(data[i + 1:i + 2] + data[i:i + 1] for i in range(0, len(data), 2))
                with self.subTest(fmt, width=width):
                    image, _ = texture(width, height, fmt, data=data)
                    stream = io.BytesIO()
                    image.save(stream, "png")
                    decoded = read_png(stream.getvalue())
                    self.assertEqual((decoded["size"], decoded["colour"], decoded["depth"]), ((width, height), colour, depth))
                    self.assertEqual(decoded["pixels"], b"".join(rows))
                    previous = bytes(width * bpp)
                    for y, row in enumerate(rows):
                        scores = filter_scores(row, previous, bpp)
                        # the first of the smallest: a later filter must score strictly less
                        self.assertEqual(decoded["row_filters"][y], scores.index(min(scores)), (y, scores))
                        previous = row
                    chosen.update(decoded["row_filters"])
                    del image
        self.assertEqual(sorted(chosen), [0, 1, 2, 3, 4])

    def test_rows_longer_than_a_compressor_call_round_trip(self):
        # the writer hands the compressor 64 KiB of rows at a time, and the reader takes them as
        # much; a row of 66,000 bytes goes alone both ways, beside rows that fit several at a time
        rng = random.Random(14)
        for width, height in ((16500, 3), (5000, 20)):
            with self.subTest(width=width):
                data = bytes(((i // 4) * 7 + rng.randrange(3)) & 0xFF for i in range(width * height * 4))
                image, _ = texture(width, height, "R8G8B8A8", data=data)
                stream = io.BytesIO()
                image.save(stream, "png")
                decoded = read_png(stream.getvalue())
                self.assertEqual((decoded["size"], decoded["pixels"] == data), ((width, height), True))
                loaded = r.TextureData.from_stream(io.BytesIO(stream.getvalue()))
                self.assertEqual(bytes(loaded.data) == data, True)
                del image, loaded

    def test_noisy_and_hard_edged_images_are_compressed_by_the_lazy_matcher(self):
        # the default level's first-found matches made these 18% and 12% larger (8,638 and 31,274
        # bytes) than the lazy matcher with the strategy for filtered data makes them
        light, dark = bytes((250, 250, 250)) * 8, bytes((20, 40, 60)) * 8
        stripes = [(light + dark) * 64, (dark + light) * 64]
        checkerboard = b"".join(stripes[(y // 8) % 2] for y in range(1024))
        rng, photo = random.Random(21), bytearray()
        for y in range(256):
            for x in range(256):
                d = math.hypot(x - 128, y - 128) / (256 * 0.7072)
                red, green, blue = (min(255, max(0, int(v) + rng.randrange(-4, 5))) for v in (d * 255, 255 - d * 200, d * 100 + 50))
                photo.append((red * 3 + green * 5 + blue * 2) // 10)
        for name, side, fmt, data, most in (("checkerboard", 1024, "R8G8B8", checkerboard, 7900),
                                            ("photograph", 256, "L8", bytes(photo), 29500)):
            with self.subTest(name):
                image, _ = texture(side, side, fmt, data=data)
                stream = io.BytesIO()
                image.save(stream, "png")
                loaded = r.TextureData.from_stream(io.BytesIO(stream.getvalue()))
                self.assertEqual(bytes(loaded.data) == data, True)
                self.assertLess(len(stream.getvalue()), most)
                del image, loaded

    def test_each_filter_is_undone_on_rows_of_any_length(self):
        rng = random.Random(12)
        # (colour type, bit depth, bytes a pixel, the pixel format read)
        kinds = [(0, 8, 1, "L8"), (4, 8, 2, "BYTE_LA"), (0, 16, 2, "L16"), (2, 8, 3, "R8G8B8"), (6, 8, 4, "R8G8B8A8"),
                 (2, 16, 6, "SHORT_RGB"), (6, 16, 8, "SHORT_RGBA")]
        for colour, depth, bpp, fmt in kinds:
            for width in (1, 2, 5, 16, 33, 67):
                height = 6
                rows = [bytes(rng.randrange(256) for _ in range(width * bpp)) for _ in range(height)]
                expected = b"".join(rows)
                if depth == 16:
                    expected = b"".join(expected[i + 1:i + 2] + expected[i:i + 1] for i in range(0, len(expected), 2))
                for filters in ([0], [1], [2], [3], [4], [4, 3, 2, 1, 0, 3]):
                    with self.subTest(fmt, width=width, filters=filters):
                        loaded = r.TextureData.from_stream(io.BytesIO(write_png(width, height, depth, colour, rows, filters)))
                        self.assertEqual((loaded.width, loaded.height, loaded.pixel_format),
                                         (width, height, getattr(r.PixelFormat, fmt)))
                        self.assertEqual(bytes(loaded.data), expected)
                        del loaded

    def test_pillow_reads_what_the_stand_in_writes_and_back(self):
        missing = pillow_interpreter()
        if missing:
            self.skipTest(missing)
        env = dict(os.environ, ORBYTE_BUILD_DIR=os.path.dirname(support.STAGE))
        result = subprocess.run([os.path.join(support.REPOSITORY, "scripts", "run-python.sh"), "--interpreter", PILLOW_PYTHON,
                                 "-c", PILLOW_CROSS_READS], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                universal_newlines=True, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("checked %d" % (48 + 7 * 5 * 3 + 1), result.stdout)

    def test_the_stand_in_reads_pngs_written_here(self):
        rng = random.Random(3)
        width, height = 7, 5

        def rows_of(size):
            return [bytes(rng.randrange(256) for _ in range(size)) for _ in range(height)]
        palette = bytes(rng.randrange(256) for _ in range(3 * 4))
        indices = [bytes(rng.randrange(4) for _ in range(width)) for _ in range(height)]
        grey1 = [bytes(rng.randrange(256) for _ in range(1)) for _ in range(height)]
        cases = []
        for filters in ([0], [1], [2], [3], [4], [0, 1, 2, 3, 4]):
            rgb = rows_of(width * 3)
            cases.append(("RGB filters %s" % filters, write_png(width, height, 8, 2, rgb, filters), "R8G8B8", b"".join(rgb)))
        rgba, grey, ga, grey16 = rows_of(width * 4), rows_of(width), rows_of(width * 2), rows_of(width * 2)
        cases += [
            ("RGBA", write_png(width, height, 8, 6, rgba, [4, 3]), "R8G8B8A8", b"".join(rgba)),
            ("grey", write_png(width, height, 8, 0, grey, [2, 1]), "L8", b"".join(grey)),
            ("grey with alpha", write_png(width, height, 8, 4, ga, [3]), "BYTE_LA", b"".join(ga)),
            ("grey 16", write_png(width, height, 16, 0, grey16, [4]), "L16",
             b"".join(row[i + 1:i + 2] + row[i:i + 1] for row in grey16 for i in range(0, len(row), 2))),
            ("palette with transparency",
             write_png(width, height, 8, 3, indices, [1], palette=palette, transparency=b"\x00\x80"), "R8G8B8A8",
             b"".join(palette[3 * i:3 * i + 3] + bytes([[0, 128, 255, 255][i]]) for row in indices for i in row)),
            ("grey 1 bit", write_png(width, height, 1, 0, grey1, [0]), "L8",
             b"".join(bytes(255 * ((row[0] >> (7 - x)) & 1) for x in range(width)) for row in grey1)),
        ]
        for label, blob, fmt, pixels in cases:
            with self.subTest(label):
                loaded = r.TextureData.from_stream(io.BytesIO(blob))
                self.assertEqual((loaded.width, loaded.height, loaded.pixel_format), (width, height, getattr(r.PixelFormat, fmt)))
                self.assertEqual(bytes(loaded.data), pixels)
                del loaded

    def test_an_interlaced_png_reads_as_the_same_picture_written_plain(self):
        rng = random.Random(5)
        # (label, colour type, bit depth, colour key or palette alphas); a key is the samples of one pixel
        kinds = ([("grey %d" % d, 0, d, None) for d in (1, 2, 4, 8, 16)]
                 + [("RGB 8", 2, 8, None), ("RGB 16", 2, 16, None)]
                 + [("palette %d" % d, 3, d, None) for d in (1, 2, 4, 8)]
                 + [("grey with alpha 8", 4, 8, None), ("grey with alpha 16", 4, 16, None),
                    ("RGBA 8", 6, 8, None), ("RGBA 16", 6, 16, None)]
                 + [("grey 2 keyed", 0, 2, (1,)), ("grey 8 keyed", 0, 8, (77,)), ("grey 16 keyed", 0, 16, (40000,)),
                    ("RGB 8 keyed", 2, 8, (10, 200, 30)), ("RGB 16 keyed", 2, 16, (1, 65535, 300)),
                    ("palette 4 with alphas", 3, 4, (0, 90, 255, 17))])
        # smaller than the 8 x 8 grid of passes (some passes empty), one grid, and larger with partial grids
        sizes = [(1, 1), (2, 3), (5, 1), (1, 5), (3, 2), (4, 4), (8, 8), (9, 10), (13, 7), (17, 19)]
        for label, colour, depth, key in kinds:
            channels = CHANNELS[colour]
            entries = min(1 << depth, 20) if colour == 3 else 0
            palette = bytes(rng.randrange(256) for _ in range(3 * entries)) if colour == 3 else None
            alphas = bytes(key) if colour == 3 and key else None
            transparency = struct.pack(">%dH" % len(key), *key) if key and colour != 3 else alphas
            top = entries - 1 if colour == 3 else (1 << depth) - 1
            for width, height in sizes:
                # one pixel in three is the key, where there is one
                pixels = [[list(key) if key and colour != 3 and rng.randrange(3) == 0
                           else [rng.randrange(top + 1) for _ in range(channels)] for _ in range(width)] for _ in range(height)]
                rows = [pack(depth, [v for p in row for v in p]) for row in pixels]
                with self.subTest(label, width=width, height=height):
                    plain = r.TextureData.from_stream(io.BytesIO(
                        write_png(width, height, depth, colour, rows, [4, 2], palette, transparency)))
                    interlaced = r.TextureData.from_stream(io.BytesIO(
                        write_png(width, height, depth, colour, rows, [0, 1, 2, 3, 4], palette, transparency, True)))
                    self.assertEqual((interlaced.width, interlaced.height, interlaced.pixel_format, interlaced.stride),
                                     (width, height, plain.pixel_format, plain.stride))
                    self.assertEqual(bytes(interlaced.data), bytes(plain.data))
                    del plain, interlaced

    def test_a_damaged_interlaced_png_is_refused(self):
        rng = random.Random(8)
        grey = [bytes(rng.randrange(256) for _ in range(8)) for _ in range(8)]
        data = image_data(8, 8, 8, 0, grey, [1, 4, 2], interlaced=True)
        # the passes of 8 x 8 pixels of one byte: 1 x 1, 1 x 1, 2 x 1, 2 x 2, 4 x 2, 4 x 4 and 8 x 4 pixels,
        # each row after its filter byte
        sizes = [(1, 1), (1, 1), (2, 1), (2, 2), (4, 2), (4, 4), (8, 4)]
        self.assertEqual(len(data), sum((w + 1) * h for w, h in sizes))
        sixth = sum((w + 1) * h for w, h in sizes[:5])
        bad_filter = bytearray(data)
        bad_filter[sixth + 5] = 5  # the filter byte of the second row of pass 6
        compressed = zlib.compress(data)
        cut = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 0, 0, 0, 1))
               + png_chunk(b"IDAT", compressed[:len(compressed) // 2]) + png_chunk(b"IEND", b""))
        plain_data = image_data(8, 8, 8, 0, grey, [0])
        self.assertLess(len(plain_data), len(data))
        truncated = "Proxy error(System.IO.InvalidDataException): the PNG image data is truncated"
        cases = [
            ("its compressed data cut short", cut, truncated),
            # complete in itself, but a plain image's rows, fewer bytes than the passes take
            ("a plain image's data", png_file(8, 8, 8, 0, plain_data, 1), truncated),
            ("one pass row too few", png_file(8, 8, 8, 0, data[:-9], 1), truncated),
            ("an unknown filter in a pass", png_file(8, 8, 8, 0, bytes(bad_filter), 1),
             "Proxy error(System.IO.InvalidDataException): the PNG row 1 of pass 6 names the unknown filter 5"),
            # far more than 64 bytes can inflate to, refused before anything is allocated
            ("a header promising too much", png_file(8000, 8000, 8, 6, bytes(64), 1), truncated),
            ("too many pixels", png_file(8193, 8192, 1, 0, bytes(64), 1),
             "Proxy error(System.NotSupportedException): the PNG image is 8193 x 8192 pixels, more than the "
             "67108864 (2^26) an image may have"),
            ("too many bytes", png_file(8192, 8192, 16, 6, bytes(64), 1),
             "Proxy error(System.NotSupportedException): the PNG image is 8192 x 8192 pixels of ShortRgba, "
             "%d bytes decoded, more than the 268435456 (2^28, 256 MiB) an image may take" % (8192 * 8192 * 8)),
        ]
        for label, blob, message in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    r.TextureData.from_stream(io.BytesIO(blob))
                self.assertEqual(str(caught.exception), message)
        # the undamaged file reads, from a stream and from a file
        with open(self.path("interlaced.png"), "wb") as f:
            f.write(png_file(8, 8, 8, 0, data, 1))
        for loaded in (r.TextureData.from_stream(io.BytesIO(png_file(8, 8, 8, 0, data, 1))),
                       r.TextureData.from_file(self.path("interlaced.png"))):
            self.assertEqual((loaded.pixel_format, bytes(loaded.data)), (r.PixelFormat.L8, b"".join(grey)))
        del loaded

    def test_damaged_and_unknown_images_are_refused(self):
        image, _ = texture(4, 4, "R8G8B8")
        stream = io.BytesIO()
        image.save(stream, "png")
        good = stream.getvalue()
        damaged = bytearray(good)
        damaged[40] ^= 0xFF  # inside the first IDAT chunk: its CRC no longer matches
        interlaced = bytearray(good)
        interlaced[28] = 2  # no such interlace method
        interlaced[29:33] = struct.pack(">I", zlib.crc32(bytes(interlaced[12:29])) & 0xFFFFFFFF)
        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        signature = b"\x89PNG\r\n\x1a\n"
        # a header promising far more pixels than its data can hold is refused before any allocation
        huge = (signature + chunk(b"IHDR", struct.pack(">IIBBBBB", 8000, 8000, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"\x00" * 64)) + chunk(b"IEND", b""))
        critical = (signature + chunk(b"IHDR", struct.pack(">IIBBBBB", 1, 1, 8, 0, 0, 0, 0))
                    + chunk(b"QUUX", b"") + chunk(b"IDAT", zlib.compress(b"\x00\x07")) + chunk(b"IEND", b""))
        cases = [("a broken CRC", bytes(damaged), "InvalidDataException"),
                 ("a header promising too much", huge, "InvalidDataException"),
                 ("an unknown critical chunk", critical, "InvalidDataException"),
                 ("a truncated file", good[:-20], "InvalidDataException"),
                 ("not an image", b"GIF89a....", "InvalidDataException"),
                 ("an unknown interlace method", bytes(interlaced), "InvalidDataException"),
                 ("a raw image too short", b"RAWIMG01" + struct.pack("<5i", 4, 4, 4, 1, 1) + bytes(3),
                  "InvalidDataException")]
        for label, blob, exception in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    r.TextureData.from_stream(io.BytesIO(blob))
                self.assertTrue(str(caught.exception).startswith("Proxy error(System.IO.%s)" % exception)
                                or str(caught.exception).startswith("Proxy error(System.%s)" % exception),
                                str(caught.exception))
        for call, exception in [(lambda: image.save(io.BytesIO(), "jpg"), "ArgumentException"),
                                (lambda: image.save(self.path("x.png"), None), "ArgumentNullException"),
                                (lambda: r.TextureData.from_stream(None), "ArgumentNullException"),
                                (lambda: r.TextureData.from_file(self.path("missing.png")), "IO.FileNotFoundException")]:
            with self.assertRaises(RuntimeError) as caught:
                call()
            self.assertTrue(str(caught.exception).startswith("Proxy error(System.%s)" % exception), str(caught.exception))
        del image

    def test_a_colour_key_makes_its_pixels_transparent(self):
        width, height = 6, 3
        rng = random.Random(11)
        cases = []
        for depth in (1, 2, 4, 8, 16):
            top = (1 << depth) - 1
            key = top // 2 + (depth == 1)
            grey = [[rng.choice([key, rng.randrange(top + 1)]) for _ in range(width)] for _ in range(height)]
            grey[0][:2] = [key, key ^ 1]  # one transparent pixel and one opaque at least
            if depth == 16:
                expected = b"".join(struct.pack("<4H", v, v, v, 0 if v == key else 0xFFFF) for row in grey for v in row)
                fmt = "SHORT_RGBA"
            else:
                expected = b"".join(bytes([v * 255 // top, 0 if v == key else 255]) for row in grey for v in row)
                fmt = "BYTE_LA"
            cases.append(("grey %d bits" % depth, depth, 0, [pack(depth, row) for row in grey], struct.pack(">H", key),
                          fmt, expected))
        for depth in (8, 16):
            top = (1 << depth) - 1
            key = (top // 3, top // 2, top)
            # exact matches, and pixels that match the key in one or two samples only
            pixels = [[rng.choice([key, (key[0], key[1], 0), (key[0], 1, key[2]), tuple(rng.randrange(top + 1) for _ in range(3))])
                       for _ in range(width)] for _ in range(height)]
            pixels[0][:2] = [key, (0, 0, 0)]
            if depth == 16:
                expected = b"".join(struct.pack("<4H", *(p + (0 if p == key else 0xFFFF,))) for row in pixels for p in row)
                fmt = "SHORT_RGBA"
            else:
                expected = b"".join(bytes(p + (0 if p == key else 255,)) for row in pixels for p in row)
                fmt = "R8G8B8A8"
            cases.append(("RGB %d bits" % depth, depth, 2, [pack(depth, [v for p in row for v in p]) for row in pixels],
                          struct.pack(">3H", *key), fmt, expected))
        for label, depth, colour, rows, key, fmt, expected in cases:
            with self.subTest(label):
                loaded = r.TextureData.from_stream(io.BytesIO(write_png(width, height, depth, colour, rows, [0, 1, 4],
                                                                        transparency=key)))
                self.assertEqual((loaded.width, loaded.height, loaded.pixel_format), (width, height, getattr(r.PixelFormat, fmt)))
                self.assertEqual(bytes(loaded.data), expected)
                del loaded
        # a key of the wrong length is a damaged file
        with self.assertRaises(RuntimeError) as caught:
            r.TextureData.from_stream(io.BytesIO(write_png(1, 1, 8, 0, [b"\x05"], [0], transparency=b"\x00")))
        self.assertEqual(str(caught.exception), "Proxy error(System.IO.InvalidDataException): the PNG colour key (tRNS) "
                                                "is damaged: 1 bytes")

    def test_an_open_allocates_its_file_and_its_pixels_once_and_a_save_a_few_rows(self):
        allocated = probe.function("AllocatedBytes", ctypes.c_longlong)
        rng = random.Random(15)
        for side in (256, 1024):
            with self.subTest(side=side):
                noise = bytes(rng.randrange(256) for _ in range(4096))
                data = (noise * (side * side * 4 // 4096 + 1))[:side * side * 4]
                image, _ = texture(side, side, "R8G8B8A8", data=data)
                stream = io.BytesIO()
                before = allocated()
                image.save(stream, "png")
                saved = allocated() - before
                blob = stream.getvalue()
                # four rows, the 64 KiB held for the compressor and an IDAT chunk's buffer
                self.assertLess(saved, 8 * (side * 4 + 1) + (256 << 10), side)
                before = allocated()
                loaded = r.TextureData.from_stream(io.BytesIO(blob))
                opened = allocated() - before
                self.assertEqual(bytes(loaded.data), data)
                # the file's bytes, the pixels, and 64 KiB of rows as they are inflated
                self.assertLess(opened, len(blob) + side * side * 4 + (256 << 10), (side, len(blob)))
                del image, loaded

    def test_a_png_larger_than_an_image_may_be_is_refused_before_decoding(self):
        # an honest file: 16383 x 32768 one-bit pixels, zero rows compressed to some 64 KB, that
        # would decode to 512 MiB of grey pixels
        width, height = 16383, 32768
        row = b"\x00" * (1 + (width + 7) // 8)
        packer = zlib.compressobj(9)
        data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
        blob = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0))
                + chunk(b"IDAT", data) + chunk(b"IEND", b""))
        self.assertLess(len(blob), 1 << 20)
        with self.assertRaises(RuntimeError) as caught:
            r.TextureData.from_stream(io.BytesIO(blob))
        self.assertEqual(str(caught.exception), "Proxy error(System.NotSupportedException): the PNG image is 16383 x "
                                                "32768 pixels, more than the 67108864 (2^26) an image may have")
        self.assertEqual(1 << 26, 67108864)

    def test_a_failed_save_keeps_the_file_it_would_replace(self):
        name = self.path("keep.png")
        with open(name, "wb") as f:
            f.write(b"precious")
        empty = r.TextureData()
        with self.assertRaises(RuntimeError):
            empty.save(name)
        with open(name, "rb") as f:
            self.assertEqual(f.read(), b"precious")
        self.assertEqual(os.listdir(self.folder.name), ["keep.png"])  # no partial file left
        image, _ = texture(2, 2, "L8")
        image.save(name)
        self.assertEqual(os.listdir(self.folder.name), ["keep.png"])
        with open(name, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        del empty, image

    def test_save_overloads(self):
        image, _ = texture(2, 2, "L8")
        stream = io.BytesIO()
        cases = [("save(str)", lambda: image.save(self.path("a.png")), "call_001_Save"),
                 ("save(str, str)", lambda: image.save(self.path("a"), "raw"), "call_002_Save"),
                 ("save(file_name=, format=)", lambda: image.save(file_name=self.path("b"), format="png"), "call_002_Save"),
                 ("save(stream, str)", lambda: image.save(stream, "png"), "call_000_Save"),
                 ("save(stream=, format=)", lambda: image.save(stream=stream, format="raw"), "call_000_Save"),
                 ("save(stream)", lambda: image.save(stream), None),
                 ("save()", lambda: image.save(), None)]
        for label, call, member in cases:
            with self.subTest(label):
                members, outcome = self.ran(call, "TextureData", catch=TypeError)
                if member is None:
                    self.assertIsInstance(outcome, TypeError)
                    self.assertEqual(len(outcome.args[0]), 3)
                else:
                    self.assertIsNone(outcome)
                calls = [m for m in members if m.startswith("TextureData.call_")]
                self.assertEqual(calls, [] if member is None else ["TextureData." + member])
        with open(self.path("a"), "rb") as f:
            self.assertEqual(f.read(8), b"RAWIMG01")  # the format given wins over the name
        with open(self.path("b"), "rb") as f:
            self.assertEqual(f.read(4), b"\x89PNG")
        del image


if __name__ == "__main__":
    unittest.main()
