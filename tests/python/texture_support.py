"""What the texture suites share: the module state set up once (`set_up`), and texture data
made of a pattern of bytes."""
import random

import support

orbyte = None
r = None
probe = None
hooks = None


def set_up():
    """Joins the runtime and registers the texture wrappers: the setUpModule of the suites."""
    global orbyte, r, probe, hooks
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing

    orbyte = orbyte_module
    hooks = _orbyte_testing
    hooks.join_runtime()
    r = orbyte.render
    probe = support.Probe()
    hooks.register_sealed(r.TextureData)
    hooks.register_sealed(r.PixelMapping)


def pattern(length, seed=7):
    rng = random.Random(seed)
    return bytes(rng.randrange(256) for _ in range(length))



def texture(width, height, fmt, data=None, bpp=None, stride=None):
    bpp = {"L8": 1, "L16": 2, "BYTE_LA": 2, "R8G8B8": 3, "B8G8R8": 3, "R8G8B8A8": 4, "B8G8R8A8": 4,
           "A8R8G8B8": 4, "FLOAT32_RGB": 12, "R5G6B5": 2}[fmt] if bpp is None else bpp
    stride = width * bpp if stride is None else stride
    data = pattern(stride * height) if data is None else data
    return r.TextureData(width, height, stride, bpp, getattr(r.PixelFormat, fmt), data), data

