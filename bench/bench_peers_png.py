"""PNG saves and opens against Pillow's, side by side in one run.

Images at 256 x 256 and 2048 x 2048: the demo scene of examples/render_scene.py rendered (RGBA),
a textured image (RGB: a smooth gradient with seeded random noise of up to +-12 a channel, as a
photograph or a scanned texture holds), a smooth one (an RGBA gradient, each channel rising by
one every few pixels) and a flat one (RGB, three areas of one colour each, as a drawing holds). Each is saved as PNG to an
io.BytesIO by `TextureData.save(stream, "png")` and by Pillow's `Image.save(stream, "PNG")` at
its default level (compress_level 6), and each library opens the other's file
(`TextureData.from_stream`, `Image.open(...).load()`), whose pixels must be the image's own.
Each step is warmed once, then timed 5 times; the lines give the medians. Goals: a save and an
open in at most Pillow's time (ratio <= 1.0), a file at most 1.1 times the size of Pillow's.

Run it under an interpreter that has Pillow, for one the system's:
  ./scripts/run-python.sh --interpreter /usr/bin/python3 bench/bench_peers_png.py
Without Pillow it says so and measures nothing.

Prints:
  png_save/<image> <ms> <ms Pillow> <ratio> <KB file> <KB Pillow's file> <size ratio>
  png_open/<image> <ms> <ms Pillow> <ratio>
"""
import io
import os
import random
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "examples"))

import zorvik.orbyte as orbyte  # noqa: E402

REPEATS = 5


def median_ms(run):
    run()
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        run()
        times.append((time.perf_counter() - start) * 1e3)
    return statistics.median(times)


def rendered(side):
    import render_scene
    scene, camera, options = render_scene.demo_scene()
    bitmap = orbyte.render.TextureData(side, side, orbyte.render.PixelFormat.R8G8B8A8)
    scene.render(camera, bitmap, options)
    return bitmap, "RGBA"


def textured(side):
    rng = random.Random(side)
    noise = rng.randbytes(side * side * 3) if hasattr(rng, "randbytes") else bytes(
        rng.getrandbits(8) for _ in range(side * side * 3))
    try:
        import numpy
    except ImportError:
        numpy = None
    if numpy is not None:
        y, x = numpy.mgrid[0:side, 0:side]
        base = numpy.stack([(x * 160 // side + y * 90 // side + 40 * c) for c in range(3)], axis=-1)
        jitter = numpy.frombuffer(noise, dtype=numpy.uint8).reshape(side, side, 3).astype(numpy.int64) % 25 - 12
        data = numpy.clip(base + jitter, 0, 255).astype(numpy.uint8).tobytes()
    else:
        data = bytes(min(255, max(0, ((i // 3 % side) * 160 // side + (i // (3 * side)) * 90 // side + 40 * (i % 3))
                                  + noise[i] % 25 - 12)) for i in range(side * side * 3))
    return orbyte.render.TextureData(side, side, side * 3, 3, orbyte.render.PixelFormat.R8G8B8, data), "RGB"


def smooth(side):
    """An RGBA gradient, each channel rising by one every side / 256 pixels or so: a smooth image."""
    data = bytearray(side * side * 4)
    for y in range(side):
        row = bytearray()
        for x in range(side):
            row += bytes((x * 255 // side, y * 255 // side, (x + y) * 127 // side, 255 - x * 100 // side))
        data[y * side * 4:(y + 1) * side * 4] = row
    return orbyte.render.TextureData(side, side, side * 4, 4, orbyte.render.PixelFormat.R8G8B8A8, bytes(data)), "RGBA"


def flat(side):
    """An RGB image of three flat areas: a drawing's or a chart's."""
    red, green, black = bytes((200, 30, 30)) * side, bytes((20, 200, 20)) * (side // 3), bytes(3 * (side - side // 3))
    data = red * (side // 2) + (green + black) * (side - side // 2)
    return orbyte.render.TextureData(side, side, side * 3, 3, orbyte.render.PixelFormat.R8G8B8, data), "RGB"


def compare(name, texture, mode, image_module):
    size = (texture.width, texture.height)
    pixels = bytes(texture.data)
    picture = image_module.frombytes(mode, size, pixels)

    def ours_save():
        stream = io.BytesIO()
        texture.save(stream, "png")
        return stream.getvalue()

    def pillow_save():
        stream = io.BytesIO()
        picture.save(stream, "PNG")
        return stream.getvalue()

    ours_file, pillow_file = ours_save(), pillow_save()
    save_ms, pillow_save_ms = median_ms(ours_save), median_ms(pillow_save)
    # each opens the other's file: the same bytes for both would favour neither, and the
    # cross-read checks the pixels
    opened = orbyte.render.TextureData.from_stream(io.BytesIO(pillow_file))
    reopened = image_module.open(io.BytesIO(ours_file))
    reopened.load()
    if bytes(opened.data) != pixels or reopened.mode != mode or reopened.tobytes() != pixels:
        raise SystemExit("png %s: the pixels read back differ from the image's" % name)
    open_ms = median_ms(lambda: orbyte.render.TextureData.from_stream(io.BytesIO(pillow_file)))
    pillow_open_ms = median_ms(lambda: image_module.open(io.BytesIO(ours_file)).load())
    print("png_save/%s %.2f %.2f %.2f %.1f %.1f %.2f" % (
        name, save_ms, pillow_save_ms, save_ms / pillow_save_ms,
        len(ours_file) / 1024.0, len(pillow_file) / 1024.0, len(ours_file) / float(len(pillow_file))))
    print("png_open/%s %.2f %.2f %.2f" % (name, open_ms, pillow_open_ms, open_ms / pillow_open_ms))
    sys.stdout.flush()


def main():
    try:
        from PIL import Image
    except ImportError:
        print("png: skipped: Pillow is not installed for %s" % sys.executable)
        return
    for side in (256, 2048):
        for kind, make in (("render", rendered), ("textured", textured), ("smooth", smooth), ("flat", flat)):
            texture, mode = make(side)
            compare("%s_%d" % (kind, side), texture, mode, Image)
            del texture


if __name__ == "__main__":
    main()
