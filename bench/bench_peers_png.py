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

Then a wider table of saves alone, with numpy to make the images (without it, the table is
skipped): at 256 x 256 and 1024 x 1024 (with --large, 4096 x 4096 too), each image as RGB, as
RGBA with its alpha constant (255), smooth (a diagonal ramp) and varying (seeded random), and
as 8-bit grey. Smooth images: a linear gradient (`linear`), a radial one (`radial`), one of a
different slope a channel (`slopes`), a linear one with seeded noise of +-1 and +-2 (`noise1`,
`noise2`), steps of 16 levels across, so that every row is the one above (`steps16`).
Photo-like: a radial gradient with seeded noise of +-4 (`photo`), a seeded random field of 9 x 9
colours smoothed over the image with noise of +-2 (`blurred`). Flat: one colour (`one`), a few
areas of one colour each (`areas`), a checkerboard of 8-pixel squares (`checker`), blocks of
16 pixels of six seeded colours (`palette`). The rendered scene is `render` (RGBA as rendered,
and its RGB). Each file is read back by both libraries, whose pixels must be the image's;
each save warmed once, then medians of 3.

Run it under an interpreter that has Pillow, for one the system's:
  ./scripts/run-python.sh --interpreter /usr/bin/python3 bench/bench_peers_png.py [--large]
Without Pillow it says so and measures nothing.

Prints:
  png_save/<image> <ms> <ms Pillow> <ratio> <KB file> <KB Pillow's file> <size ratio>
  png_open/<image> <ms> <ms Pillow> <ratio>
  png_table/<image>_<variant>_<side> <ms> <ms Pillow> <ratio> <KB file> <KB Pillow's file> <size ratio>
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
TABLE_REPEATS = 3


def median_ms(run, repeats=REPEATS):
    run()
    times = []
    for _ in range(repeats):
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


def saves(texture, picture):
    """The module's save of the texture and Pillow's of the same pixels, each into memory, each
    returning the file's bytes."""
    def ours_save():
        stream = io.BytesIO()
        texture.save(stream, "png")
        return stream.getvalue()

    def pillow_save():
        stream = io.BytesIO()
        picture.save(stream, "PNG")
        return stream.getvalue()
    return ours_save, pillow_save


def compare(name, texture, mode, image_module):
    size = (texture.width, texture.height)
    pixels = bytes(texture.data)
    picture = image_module.frombytes(mode, size, pixels)
    ours_save, pillow_save = saves(texture, picture)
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


def table_images(numpy):
    """The wider table's images by name: each makes an array of side x side x channels."""
    def ramps(side):
        y, x = numpy.mgrid[0:side, 0:side]
        return x, y

    def linear(side):
        x, y = ramps(side)
        return numpy.stack([x * 255 // side, y * 255 // side, (x + y) * 127 // side], -1)

    def radial(side):
        x, y = ramps(side)
        d = numpy.hypot(x - side / 2, y - side / 2) / (side * 0.7072)
        return numpy.stack([d * 255, 255 - d * 200, d * 100 + 50], -1)

    def slopes(side):
        x, y = ramps(side)
        return numpy.stack([x * 255 // side, (x * 3 + y) * 255 // (4 * side), (x * 7 % (2 * side)) * 127 // side], -1)

    def noisy(base, spread, seed):
        return lambda side: base(side) + numpy.random.default_rng(seed).integers(-spread, spread + 1, (side, side, 3))

    def steps16(side):
        x, _ = ramps(side)
        v = (x * 16 // side) * 16
        return numpy.stack([v, 255 - v, v // 2], -1)

    def blurred(side):
        rng = numpy.random.default_rng(3)
        grid = 9
        field = rng.integers(0, 256, (grid, grid, 3)).astype(float)
        t = numpy.linspace(0, grid - 1, side)
        i = numpy.minimum(t.astype(int), grid - 2)
        f = (t - i)[:, None]
        rows = field[i] * (1 - f)[:, :, None] + field[i + 1] * f[:, :, None]
        smooth = rows[:, i] * (1 - f.T)[:, :, None] + rows[:, i + 1] * f.T[:, :, None]
        return smooth + rng.integers(-2, 3, (side, side, 3))

    def one(side):
        return numpy.broadcast_to(numpy.array([30, 120, 200]), (side, side, 3))

    def areas(side):
        a = numpy.zeros((side, side, 3), int)
        a[:side // 2] = (200, 30, 30)
        a[side // 2:, :side // 3] = (20, 200, 20)
        a[side // 3:2 * side // 3, side // 2:] = (240, 240, 10)
        return a

    def checker(side):
        x, y = ramps(side)
        return numpy.where(((x // 8 + y // 8) % 2)[..., None], numpy.array([250, 250, 250]), numpy.array([20, 40, 60]))

    def palette(side):
        rng = numpy.random.default_rng(4)
        colours = rng.integers(0, 256, (6, 3))
        blocks = rng.integers(0, 6, (side // 16 + 1, side // 16 + 1))
        x, y = ramps(side)
        return colours[blocks[y // 16, x // 16]]

    def render(side):
        bitmap, _ = rendered(side)
        return numpy.frombuffer(bytes(bitmap.data), numpy.uint8).reshape(side, side, 4)

    return (("linear", linear), ("radial", radial), ("slopes", slopes), ("noise1", noisy(linear, 1, 1)),
            ("noise2", noisy(linear, 2, 6)), ("steps16", steps16), ("photo", noisy(radial, 4, 2)), ("blurred", blurred),
            ("render", render), ("one", one), ("areas", areas), ("checker", checker), ("palette", palette))


def table_variants(numpy, image, side):
    """The image's variants by name, each with its Pillow mode."""
    image = numpy.clip(image, 0, 255).astype(numpy.uint8)
    if image.shape[-1] == 4:
        yield "rgba", image, "RGBA"
        yield "rgb", numpy.ascontiguousarray(image[..., :3]), "RGB"
        return
    x, y = numpy.mgrid[0:side, 0:side][::-1]
    yield "rgb", image, "RGB"
    for name, alpha in (("alpha_constant", numpy.full((side, side), 255)),
                        ("alpha_smooth", 255 - (x + y) * 200 // (2 * side)),
                        ("alpha_varying", numpy.random.default_rng(5).integers(0, 256, (side, side)))):
        yield name, numpy.concatenate([image, alpha.astype(numpy.uint8)[..., None]], -1), "RGBA"
    grey = (image[..., 0].astype(int) * 3 + image[..., 1].astype(int) * 5 + image[..., 2].astype(int) * 2) // 10
    yield "grey", grey.astype(numpy.uint8), "L"


TABLE_FORMATS = {"RGB": (3, "R8G8B8"), "RGBA": (4, "R8G8B8A8"), "L": (1, "L8")}


def save_table(sides, image_module):
    try:
        import numpy
    except ImportError:
        print("png_table: skipped: numpy is not installed for %s" % sys.executable)
        return
    for side in sides:
        for kind, make in table_images(numpy):
            for variant, array, mode in table_variants(numpy, make(side), side):
                pixels = array.tobytes()
                channels, pixel_format = TABLE_FORMATS[mode]
                texture = orbyte.render.TextureData(side, side, side * channels, channels,
                                                    getattr(orbyte.render.PixelFormat, pixel_format), pixels)
                picture = image_module.frombytes(mode, (side, side), pixels)
                ours_save, pillow_save = saves(texture, picture)
                ours_file, pillow_file = ours_save(), pillow_save()
                reopened = image_module.open(io.BytesIO(ours_file))
                reopened.load()
                if reopened.mode != mode or reopened.tobytes() != pixels \
                        or bytes(orbyte.render.TextureData.from_stream(io.BytesIO(ours_file)).data) != pixels:
                    raise SystemExit("png %s_%s_%d: the pixels read back differ from the image's" % (kind, variant, side))
                save_ms = median_ms(ours_save, TABLE_REPEATS)
                pillow_save_ms = median_ms(pillow_save, TABLE_REPEATS)
                print("png_table/%s_%s_%d %.2f %.2f %.2f %.1f %.1f %.2f" % (
                    kind, variant, side, save_ms, pillow_save_ms, save_ms / pillow_save_ms,
                    len(ours_file) / 1024.0, len(pillow_file) / 1024.0, len(ours_file) / float(len(pillow_file))))
                sys.stdout.flush()
                del texture, picture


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
    save_table((256, 1024, 4096) if "--large" in sys.argv[1:] else (256, 1024), Image)


if __name__ == "__main__":
    main()
