"""Texture data keeps real pixels: made from every bytes-like kind and checked against its
size, converted between pixel formats by rules Python recomputes here, and mapped by
rectangle for reading and writing."""
import ctypes
import struct
import unittest

import support
import texture_support
from texture_support import pattern, texture

orbyte = None
r = None
probe = None
hooks = None


def setUpModule():
    global orbyte, r, probe, hooks
    texture_support.set_up()
    orbyte, r, probe, hooks = texture_support.orbyte, texture_support.r, texture_support.probe, texture_support.hooks


def handle_of(wrapper):
    return hooks.extract(wrapper, "ref")[1]


def luma(red, green, blue):
    return (299 * red + 587 * green + 114 * blue + 500) // 1000


class Pixels(support.HandleAccounting):
    def test_a_round_trip_through_each_bytes_like_kind(self):
        data = pattern(2 * 3 * 4)
        for kind, made in [("bytes", lambda: bytes(data)), ("bytearray", lambda: bytearray(data)),
                           ("memoryview", lambda: memoryview(bytearray(data))),
                           ("memoryview of bytes", lambda: memoryview(data)), ("array", lambda: __import__("array").array("B", data))]:
            with self.subTest(kind):
                image = r.TextureData(2, 3, 8, 4, r.PixelFormat.R8G8B8A8, made())
                self.assertEqual((image.width, image.height, image.stride, image.bytes_per_pixel, image.pixel_format),
                                 (2, 3, 8, 4, r.PixelFormat.R8G8B8A8))
                self.assertEqual(image.data, bytearray(data))
                self.assertIsInstance(image.data, bytearray)
                del image
        # a longer buffer keeps only the rows the image needs; padding bytes of the stride stay
        image = r.TextureData(width=1, height=2, stride=4, bytes_per_pixel=3, pixel_format=r.PixelFormat.R8G8B8,
                              data=bytes(range(10)))
        self.assertEqual(image.data, bytearray(range(8)))
        del image

    def test_the_buffer_is_viewed_for_the_call_only_and_copied(self):
        data = bytearray(pattern(16))
        image = r.TextureData(2, 2, 8, 4, r.PixelFormat.B8G8R8A8, data)
        data.extend(b"grows")  # no view is held after the call
        data[0] ^= 0xFF  # and the texture has its own copy
        self.assertEqual(image.data, bytearray(pattern(16)))
        read = image.data
        read[1] ^= 0xFF
        self.assertEqual(image.data, bytearray(pattern(16)))
        del image, read

    def test_sizes_the_buffer_cannot_hold_are_refused(self):
        L8, RGBA = r.PixelFormat.L8, r.PixelFormat.R8G8B8A8
        cases = [
            ("a short buffer", (2, 2, 8, 4, RGBA, bytes(15)), "ArgumentException",
             "the pixel data holds 15 bytes; 2 x 2 pixels with a stride of 8 need 16 (Parameter 'data')"),
            ("no buffer", (1, 1, 1, 1, L8, None), "ArgumentException", None),
            ("a stride shorter than a row", (4, 1, 3, 1, L8, bytes(4)), "ArgumentException", None),
            ("a huge height", (1, 2147483647, 2147483647, 1, L8, bytes(16)), "ArgumentException", None),
            ("a negative width", (-1, 1, 1, 1, L8, bytes(4)), "ArgumentOutOfRangeException", None),
            ("a negative stride", (1, 1, -4, 1, L8, bytes(4)), "ArgumentOutOfRangeException", None),
            ("bytes per pixel not the format's", (1, 1, 4, 3, RGBA, bytes(4)), "ArgumentException", None),
            ("an image too large to make", (65536, 65536, RGBA), "ArgumentOutOfRangeException",
             "an image of 65536 x 65536 R8G8B8A8 pixels is too large (Parameter 'width')"),
            # an int's worth of bytes is still more than one array holds
            ("an image of an int's bytes", (2147483647, 1, L8), "ArgumentOutOfRangeException",
             "an image of 2147483647 x 1 L8 pixels is too large (Parameter 'width')"),
            # no rows, but a row longer than the stride's int
            ("a row of no image", (2147483647, 0, r.PixelFormat.FLOAT32_RGBA), "ArgumentOutOfRangeException",
             "an image of 2147483647 x 0 Float32Rgba pixels is too large (Parameter 'width')"),
            ("an unknown format by size", (1, 1, r.PixelFormat.UNKNOWN), "ArgumentException", None),
        ]
        for label, arguments, exception, text in cases:
            with self.subTest(label):
                with self.assertRaises(RuntimeError) as caught:
                    r.TextureData(*arguments)
                message = str(caught.exception)
                self.assertTrue(message.startswith("Proxy error(System.%s): " % exception), message)
                if text is not None:
                    self.assertEqual(message, "Proxy error(System.%s): %s" % (exception, text))

    def test_a_strided_view_is_refused_without_a_view_held(self):
        data = bytearray(pattern(32))
        strided = memoryview(data)[::2]
        with self.assertRaises(TypeError) as caught:
            r.TextureData(2, 2, 8, 4, r.PixelFormat.R8G8B8A8, strided)
        texts = caught.exception.args[0]
        self.assertEqual(len(texts), 3)
        self.assertEqual(texts[0], "can't get internal buffer")
        with self.assertRaises(BufferError) as caught:
            orbyte.shading.Texture().content = strided
        self.assertEqual(str(caught.exception), "can't get internal buffer")
        strided.release()
        data.extend(b"x")  # nothing else holds a view

    def test_by_size_and_empty(self):
        for fmt, bpp in [("L8", 1), ("L16", 2), ("R8G8B8", 3), ("R8G8B8A8", 4), ("FLOAT32_RGBA", 16), ("B8", 1)]:
            with self.subTest(fmt):
                image = r.TextureData(3, 2, getattr(r.PixelFormat, fmt))
                self.assertEqual((image.stride, image.bytes_per_pixel, image.data), (3 * bpp, bpp, bytearray(6 * bpp)))
                del image
        blocks = r.TextureData(5, 5, r.PixelFormat.DXT1)  # 4 x 4 blocks of 8 bytes
        self.assertEqual((blocks.stride, blocks.bytes_per_pixel, len(blocks.data)), (16, 0, 32))
        empty = r.TextureData()
        self.assertEqual((empty.width, empty.height, empty.stride, empty.pixel_format, empty.data),
                         (0, 0, 0, r.PixelFormat.UNKNOWN, bytearray()))
        del blocks, empty

    def test_a_model_reads_a_pixel_as_a_number(self):
        level = probe.function("TextureDataLevel", ctypes.c_double, ctypes.c_void_p, ctypes.c_int, ctypes.c_int)
        rgb, data = texture(3, 2, "R8G8B8")
        grey, grey_data = texture(3, 2, "L8")
        wide, wide_data = texture(2, 1, "L16")
        for image, x, y, expected in [
                (rgb, 2, 1, (0.299 * data[15] / 255.0 + 0.587 * data[16] / 255.0 + 0.114 * data[17] / 255.0)),
                (grey, 1, 1, grey_data[4] / 255.0),
                (wide, 1, 0, (wide_data[2] | wide_data[3] << 8) / 65535.0)]:
            self.assertAlmostEqual(level(handle_of(image), x, y), expected, places=12)
        with self.assertRaises(RuntimeError) as caught:
            level(handle_of(rgb), 3, 0)
        self.assertIn("ArgumentOutOfRangeException", str(caught.exception))
        del rgb, grey, wide


class Conversion(support.HandleAccounting):
    def converted(self, fmt, target, width=3, height=2):
        image, data = texture(width, height, fmt)
        image.transform_pixel_format(pixel_format=getattr(r.PixelFormat, target))
        result = (image.pixel_format, image.bytes_per_pixel, image.stride, bytes(image.data))
        del image
        return data, result

    def test_between_byte_formats(self):
        def pixels(data, size):
            return [data[i:i + size] for i in range(0, len(data), size)]

        # (from, to, bytes per pixel from and to, what each pixel becomes)
        cases = [
            ("R8G8B8", "R8G8B8A8", 3, 4, lambda p: bytes([p[0], p[1], p[2], 255])),
            ("R8G8B8A8", "B8G8R8A8", 4, 4, lambda p: bytes([p[2], p[1], p[0], p[3]])),
            ("B8G8R8A8", "R8G8B8", 4, 3, lambda p: bytes([p[2], p[1], p[0]])),
            ("R8G8B8A8", "A8R8G8B8", 4, 4, lambda p: bytes([p[3], p[0], p[1], p[2]])),
            ("R8G8B8", "L8", 3, 1, lambda p: bytes([luma(p[0], p[1], p[2])])),
            ("B8G8R8A8", "BYTE_LA", 4, 2, lambda p: bytes([luma(p[2], p[1], p[0]), p[3]])),
            ("L8", "R8G8B8A8", 1, 4, lambda p: bytes([p[0], p[0], p[0], 255])),
            ("BYTE_LA", "B8G8R8A8", 2, 4, lambda p: bytes([p[0], p[0], p[0], p[1]])),
            ("R8G8B8", "X8R8G8B8", 3, 4, lambda p: bytes([255, p[0], p[1], p[2]])),
            ("R8G8B8A8", "A8", 4, 1, lambda p: bytes([p[3]])),
            ("R8G8B8", "G8", 3, 1, lambda p: bytes([p[1]])),
        ]
        for source, target, size, target_size, rule in cases:
            with self.subTest(source + " to " + target):
                data, (fmt, bpp, stride, converted) = self.converted(source, target)
                self.assertEqual((fmt, bpp, stride), (getattr(r.PixelFormat, target), target_size, 3 * target_size))
                self.assertEqual(converted, b"".join(rule(p) for p in pixels(data, size)))

    def test_through_other_formats(self):
        data, (_, _, _, converted) = self.converted("R5G6B5", "R8G8B8")
        expected = bytearray()
        for i in range(0, len(data), 2):
            word = data[i] | data[i + 1] << 8
            for value, bits in ((word >> 11, 5), ((word >> 5) & 63, 6), (word & 31, 5)):
                expected.append(int(value / ((1 << bits) - 1) * 255 + 0.5))
        self.assertEqual(converted, bytes(expected))
        # byte values go to float and back exactly
        image, data = texture(2, 2, "R8G8B8")
        image.transform_pixel_format(r.PixelFormat.FLOAT32_RGB)
        floats = struct.unpack("<12f", bytes(image.data))
        self.assertEqual(floats, tuple(struct.unpack("<f", struct.pack("<f", b / 255.0))[0] for b in data))
        image.transform_pixel_format(r.PixelFormat.L16)
        image.transform_pixel_format(r.PixelFormat.R8G8B8)
        grey = [int(min(max(0.299 * f[0] + 0.587 * f[1] + 0.114 * f[2], 0.0), 1.0) * 65535 + 0.5)
                for f in zip(floats[0::3], floats[1::3], floats[2::3])]
        self.assertEqual(bytes(image.data), bytes(b for g in grey for b in [int(g / 65535.0 * 255 + 0.5)] * 3))
        del image

    def test_what_cannot_be_converted(self):
        blocks = r.TextureData(4, 4, r.PixelFormat.DXT5)
        with self.assertRaises(RuntimeError) as caught:
            blocks.transform_pixel_format(r.PixelFormat.R8G8B8A8)
        self.assertIn("NotSupportedException", str(caught.exception))
        self.assertEqual(blocks.pixel_format, r.PixelFormat.DXT5)  # unchanged
        with self.assertRaises(TypeError) as caught:
            blocks.transform_pixel_format(16)
        self.assertEqual(str(caught.exception), "can't build PixelFormat value from 'int'")
        del blocks


class Mapping(support.ShimTrace):
    def test_overloads_run_their_members(self):
        image, _ = texture(4, 4, "R8G8B8A8")
        rect = orbyte.utilities.Rect(1, 1, 2, 2)
        cases = [((r.PixelMapMode.READ_ONLY,), "call_000_MapPixels"),
                 ((r.PixelMapMode.READ_ONLY, r.PixelFormat.L8), "call_001_MapPixels"),
                 ((rect, r.PixelMapMode.READ_ONLY, r.PixelFormat.L8), "call_002_MapPixels")]
        for arguments, member in cases:
            with self.subTest(member):
                members, mapping = self.ran(lambda: image.map_pixels(*arguments))
                self.assertIn("TextureData." + member, members)
                self.assertIs(type(mapping), r.PixelMapping)
                del mapping
        with self.assertRaises(TypeError) as caught:
            image.map_pixels(0)
        self.assertEqual(len(caught.exception.args[0]), 3)
        del image, rect

    def test_a_rectangle_is_read_in_the_format_asked(self):
        image, data = texture(4, 3, "R8G8B8A8")
        mapping = image.map_pixels(orbyte.utilities.Rect(1, 1, 2, 2), r.PixelMapMode.READ_ONLY, r.PixelFormat.B8G8R8)
        self.assertEqual((mapping.width, mapping.height, mapping.stride), (2, 2, 6))
        expected = b"".join(bytes([data[o + 2], data[o + 1], data[o]])
                            for y in (1, 2) for x in (1, 2) for o in [y * 16 + x * 4])
        self.assertEqual(mapping.data, bytearray(expected))
        whole = image.map_pixels(r.PixelMapMode.READ_WRITE)
        self.assertEqual((whole.width, whole.height, whole.stride, whole.data), (4, 3, 16, bytearray(data)))
        for rect in [(3, 0, 2, 1), (-1, 0, 1, 1), (0, 0, 1, 4), (0, 0, -1, 1)]:
            with self.subTest(rect=rect):
                with self.assertRaises(RuntimeError) as caught:
                    image.map_pixels(orbyte.utilities.Rect(*rect), r.PixelMapMode.READ_ONLY, r.PixelFormat.L8)
                self.assertIn("ArgumentOutOfRangeException", str(caught.exception))
        del image, mapping, whole

    def test_written_through_a_mapping_and_read_back(self):
        fill = probe.function("PixelMappingFill", ctypes.c_int, ctypes.c_void_p, ctypes.c_int)
        modes = [(r.PixelMapMode.READ_WRITE, True), (r.PixelMapMode.WRITE_ONLY, True), (r.PixelMapMode.READ_ONLY, False)]
        for mode, writes in modes:
            with self.subTest(mode.name):
                image, data = texture(4, 3, "R8G8B8")
                with image.map_pixels(orbyte.utilities.Rect(1, 1, 2, 2), mode, r.PixelFormat.R8G8B8A8) as mapping:
                    if mode == r.PixelMapMode.WRITE_ONLY:
                        self.assertEqual(mapping.data, bytearray(16))
                    self.assertEqual(fill(handle_of(mapping), 100), 0)
                    self.assertEqual(mapping.data, bytearray(range(100, 116)))
                    self.assertEqual(image.data, bytearray(data))  # written back only when the mapping ends
                expected = bytearray(data)
                if writes:
                    for y in (0, 1):
                        for x in (0, 1):
                            source = 100 + y * 8 + x * 4
                            target = (1 + y) * 12 + (1 + x) * 3
                            expected[target:target + 3] = bytes([source, source + 1, source + 2])
                self.assertEqual(image.data, expected)
                # the wrapper keeps its handle; the disposed mapping keeps its size and has no data
                self.assertEqual((mapping.width, mapping.stride), (2, 8))
                with self.assertRaises(RuntimeError) as caught:
                    mapping.data
                self.assertIn("ObjectDisposedException", str(caught.exception))
                del image, mapping

    def test_an_error_in_the_block_propagates_after_disposal(self):
        image, _ = texture(2, 2, "L8")
        with self.assertRaises(KeyError):
            with image.map_pixels(r.PixelMapMode.READ_WRITE) as mapping:
                raise KeyError("inside")
        with self.assertRaises(RuntimeError):
            mapping.data
        with self.assertRaises(TypeError) as caught:
            r.PixelMapping()
        self.assertEqual(str(caught.exception), "type has no available constructor")
        del image, mapping


if __name__ == "__main__":
    unittest.main()
