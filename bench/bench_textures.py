"""Texture data: making a 1024 x 1024 RGBA image from a bytes object of 4 MiB, against
copying the same bytes in Python (bytes(data) of a bytearray); and saving it as PNG to a
BytesIO, against saving it to a file path. Goals: at most 2 times and at most 1.5 times.
A third line makes the image by size alone (zeroed pixels, no buffer crossing), against
the same copy: what the managed side's allocation of 4 MiB costs without the copy that
first touches its pages.

Prints one line per case: <case> <us min> <us max> <baseline us min> <baseline us max> <ratio>
where min and max are over the repeats and the ratio is min over min.
"""
import io
import os
import sys
import tempfile
import time

import _orbyte_testing as hooks
import zorvik.orbyte as orbyte

SIDE = int(sys.argv[1]) if len(sys.argv) > 1 else 1024
REPEATS = 7


def spreads(*measures):
    """(min, max) of each measure over the repeats, every measure once per repeat."""
    samples = [[measure() for measure in measures] for _ in range(REPEATS)]
    return [(min(column), max(column)) for column in zip(*samples)]


def timed(run, count=1):
    def measure():
        start = time.perf_counter()
        for _ in range(count):
            run()
        return (time.perf_counter() - start) * 1e6 / count
    return measure


def line(case, measured, baseline):
    print("%s %.1f %.1f %.1f %.1f %.2f" % (case, measured[0], measured[1], baseline[0], baseline[1],
                                           measured[0] / baseline[0]))


def main():
    hooks.join_runtime()
    r = orbyte.render
    # smooth colours with some noise: an image of the kind textures hold
    row = bytes((x * 255 // (SIDE * 4)) for x in range(SIDE * 4))
    data = b"".join(bytes((b + y) & 0xFF for b in row) for y in range(SIDE))
    source = bytearray(data)
    stride = SIDE * 4
    rgba = r.PixelFormat.R8G8B8A8

    def make():
        r.TextureData(SIDE, SIDE, stride, 4, rgba, data)

    def copy():
        bytes(source)

    def by_size():
        r.TextureData(SIDE, SIDE, rgba)

    made, copied, sized = spreads(timed(make, 20), timed(copy, 20), timed(by_size, 20))
    line("texture_data_from_bytes_4MiB/bytes_copy", made, copied)
    line("texture_data_by_size_4MiB/bytes_copy", sized, copied)

    image = r.TextureData(SIDE, SIDE, stride, 4, rgba, data)
    folder = tempfile.mkdtemp()
    path = os.path.join(folder, "bench.png")

    def to_stream():
        image.save(io.BytesIO(), "png")

    def to_path():
        image.save(path)

    try:
        streamed, filed = spreads(timed(to_stream), timed(to_path))
    finally:
        if os.path.exists(path):
            os.remove(path)
        os.rmdir(folder)
    line("texture_data_save_png_4MiB/bytesio_vs_path", streamed, filed)


if __name__ == "__main__":
    main()
