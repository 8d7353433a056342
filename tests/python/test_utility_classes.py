"""Reference types of zorvik.orbyte.utilities: vertex declarations and fields, semantic attributes,
the watermark operations, the parse exception and the stream extension."""
import gc
import unittest

import support


def setUpModule():
    global u, probe
    import zorvik.orbyte as orbyte
    u = orbyte.utilities
    probe = support.Probe()


Accounted = support.HandleAccounting


class VertexDeclarations(Accounted):
    def test_fields_in_order(self):
        declaration = u.VertexDeclaration()
        position = declaration.add_field(u.VertexFieldDataType.F_VECTOR4, u.VertexFieldSemantic.POSITION, 0, None)
        uv = declaration.add_field(data_type=u.VertexFieldDataType.VECTOR2, semantic=u.VertexFieldSemantic.UV,
                                   index=1, alias="uv1")
        self.assertIs(type(position), u.VertexField)
        self.assertEqual((declaration.count, declaration.size, declaration.sealed), (2, 16 + 16, False))
        self.assertEqual([(f.data_type, f.semantic, f.alias, f.index, f.offset, f.size)
                          for f in (declaration[0], declaration[1])],
                         [(u.VertexFieldDataType.F_VECTOR4, u.VertexFieldSemantic.POSITION, None, 0, 0, 16),
                          (u.VertexFieldDataType.VECTOR2, u.VertexFieldSemantic.UV, "uv1", 1, 16, 16)])
        self.assertIs(type(declaration[1].data_type), u.VertexFieldDataType)
        self.assertEqual(declaration[0], position)  # the same managed field
        self.assertEqual(position.compare_to(uv), -1)
        for index in (2, -1):
            with self.assertRaises(IndexError) as caught:
                declaration[index]
            self.assertEqual(str(caught.exception), "list index out of range")
        with self.assertRaises(OverflowError) as caught:
            declaration[2 ** 31]
        self.assertEqual(str(caught.exception), "the index (2147483648) is out of the INT32 range")
        with self.assertRaises(TypeError):
            len(declaration)
        with self.assertRaises(TypeError):
            declaration[0] = position
        other = u.VertexDeclaration()
        self.assertEqual(declaration.compare_to(other), 1)
        self.assertEqual(declaration.compare_to(None), 1)
        self.assertIsNone(declaration.clear())
        self.assertEqual((declaration.count, declaration.size), (0, 0))

    def test_iteration_yields_the_fields_in_order(self):
        declaration = u.VertexDeclaration()
        self.assertEqual(list(declaration), [])
        for semantic in (u.VertexFieldSemantic.POSITION, u.VertexFieldSemantic.NORMAL, u.VertexFieldSemantic.UV):
            declaration.add_field(u.VertexFieldDataType.VECTOR3, semantic, 0, None)
        fields = list(declaration)
        self.assertEqual([type(f) for f in fields], [u.VertexField] * 3)
        self.assertEqual([f.semantic for f in fields], [u.VertexFieldSemantic.POSITION, u.VertexFieldSemantic.NORMAL,
                                                        u.VertexFieldSemantic.UV])
        self.assertEqual([f.offset for f in declaration], [0, 24, 48])  # a new iteration, a new enumerator
        iterator = iter(declaration)
        next(iterator)
        del iterator  # an enumerator dropped before its end is released too

    def test_strict_arguments(self):
        declaration = u.VertexDeclaration()
        with self.assertRaises(TypeError) as caught:
            declaration.add_field(17, u.VertexFieldSemantic.POSITION, 0, None)
        self.assertEqual(str(caught.exception), "can't build VertexFieldDataType value from 'int'")
        with self.assertRaises(OverflowError):
            declaration.add_field(u.VertexFieldDataType.FLOAT, u.VertexFieldSemantic.POSITION, 2 ** 31, None)
        with self.assertRaises(TypeError) as caught:
            u.VertexDeclaration.from_geometry(None, 1)
        self.assertEqual(str(caught.exception), "can't build bool from 'int'")
        with self.assertRaises(RuntimeError):  # the managed side refuses a null geometry
            u.VertexDeclaration.from_geometry(None, True)
        with self.assertRaises(TypeError) as caught:
            u.VertexField()
        self.assertEqual(str(caught.exception), "type has no available constructor")

    def test_semantic_attribute(self):
        one = u.SemanticAttribute(u.VertexFieldSemantic.NORMAL)
        two = u.SemanticAttribute(u.VertexFieldSemantic.UV, "uv")
        self.assertEqual((one.semantic, one.alias, two.semantic, two.alias),
                         (u.VertexFieldSemantic.NORMAL, None, u.VertexFieldSemantic.UV, "uv"))
        self.assertIsNone(u.SemanticAttribute(u.VertexFieldSemantic.UV, None).alias)
        with self.assertRaises(TypeError) as caught:
            u.SemanticAttribute(2)
        self.assertEqual(len(caught.exception.args[0]), 2)


class FileSystems(Accounted):
    def test_context_manager_disposes_once(self):
        fs = u.FileSystem.create_dummy_file_system()
        with fs as entered:
            self.assertIs(entered, fs)
            self.assertEqual(fs.read_file("any", None).read(), b"")
        with self.assertRaises(RuntimeError) as caught:  # disposed: the managed side refuses
            fs.read_file("any", None)
        self.assertIn("ObjectDisposedException", str(caught.exception))
        with self.assertRaises(KeyError):
            with u.FileSystem.create_dummy_file_system():
                raise KeyError("propagates")
        with self.assertRaises(TypeError):
            u.FileSystem.create_dummy_file_system(None)
        with self.assertRaises(TypeError) as caught:
            u.FileSystem()
        self.assertEqual(str(caught.exception), "type has no available constructor")

    def test_local_files_round_trip(self):
        import os
        import tempfile
        folder = tempfile.mkdtemp()
        try:
            local = u.FileSystem.create_local_file_system(folder)
            out = local.write_file("data.bin", None)
            out.write(b"\x00payload")
            out.close()
            with open(os.path.join(folder, "data.bin"), "rb") as f:
                self.assertEqual(f.read(), b"\x00payload")
            back = local.read_file(file_name="data.bin", options=None)
            self.assertEqual(back.read(), b"\x00payload")
            back.close()
            with self.assertRaises(RuntimeError):
                local.read_file("absent.bin", None)
            with self.assertRaises(TypeError) as caught:
                local.read_file(5, None)
            self.assertEqual(str(caught.exception), "can't build String from 'int'")
            with self.assertRaises(TypeError) as caught:
                local.read_file("data.bin", u.Vector3())
            self.assertEqual(str(caught.exception), "can't build IOConfig value from 'zorvik.orbyte.utilities.Vector3'")
        finally:
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))
            os.rmdir(folder)

    def test_zip_over_a_python_stream(self):
        import io
        import sys
        import zipfile
        data = io.BytesIO()
        with zipfile.ZipFile(data, "w") as archive:
            archive.writestr("models/a.txt", b"hello")
        data.seek(0)
        before = sys.getrefcount(data)
        fs = u.FileSystem.create_zip_file_system(data, "models")  # the stream overload, the object itself
        self.assertEqual(fs.read_file("a.txt", None).read(), b"hello")
        self.assertGreater(sys.getrefcount(data), before)  # held by the managed file system
        del fs
        gc.collect()
        self.assertEqual(sys.getrefcount(data), before)  # given back with the last handle
        self.assertFalse(data.closed)
        with self.assertRaises(TypeError) as caught:
            u.FileSystem.create_zip_file_system(5, "x")
        self.assertEqual(caught.exception.args[0][0], "can't build Stream from 'int'")
        self.assertEqual(len(caught.exception.args[0]), 2)
        with self.assertRaises(RuntimeError):  # the file-name overload: no such archive
            u.FileSystem.create_zip_file_system("/nonexistent/archive.zip")


class StaticClasses(Accounted):
    def test_watermark_refuses_what_is_no_mesh(self):
        with self.assertRaises(TypeError) as caught:
            u.Watermark()
        self.assertEqual(str(caught.exception), "type has no available constructor")
        with self.assertRaises(TypeError) as caught:
            u.Watermark.encode_watermark(1, "text")
        self.assertEqual(len(caught.exception.args[0]), 3)
        self.assertEqual(caught.exception.args[0][0], "can't build Mesh value from 'int'")
        with self.assertRaises(TypeError) as caught:
            u.Watermark.decode_watermark(u.Vector3())
        self.assertEqual(len(caught.exception.args[0]), 2)
        with self.assertRaises(RuntimeError):  # a null mesh reaches the managed side
            u.Watermark.decode_watermark(None)

    def test_parse_exception_is_a_plain_wrapper(self):
        error = u.ParseException("bad input")
        self.assertTrue(str(error).endswith("ParseException: bad input"))  # the managed string form
        self.assertNotIsInstance(error, BaseException)
        with self.assertRaises(TypeError):
            raise error
        with self.assertRaises(TypeError) as caught:
            u.ParseException(5)
        self.assertEqual(str(caught.exception), "can't build String from 'int'")
        with self.assertRaises(TypeError):
            u.ParseException()

    def test_io_extension_helpers(self):
        import zorvik.vestrel as vestrel
        self.assertIs(type(u.IOExtension._type_of()), vestrel.Type)
        self.assertFalse(u.IOExtension._is_assignable(u.VertexDeclaration()))
        self.assertEqual(tuple(u.IOExtension._cast_to(u.VertexDeclaration())), (0, None))
        self.assertEqual(tuple(u.IOExtension._cast_as(None)), (0, None))
        with self.assertRaises(TypeError) as caught:
            u.IOExtension._reinterpret_obj(1)
        self.assertEqual(str(caught.exception),
                         "cannot convert from  'int' to 'zorvik.orbyte.utilities.IOExtension'")
        with self.assertRaises(TypeError) as caught:
            u.IOExtension()
        self.assertEqual(str(caught.exception), "type has no available constructor")


class Vertices(Accounted):
    """Vertices come from triangle meshes; the probe hands one out here."""

    def vertex(self, index=0):
        import ctypes
        import _orbyte_testing as hooks
        new_vertex = probe.function("NewVertex", ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_void_p))
        declaration = ctypes.c_void_p()
        handle = new_vertex(index, ctypes.byref(declaration))

        class Holder(object):
            pass
        holders = Holder(), Holder()
        holders[0]._zrvsc2p_handle = hooks.safe_target_handle(handle)
        holders[1]._zrvsc2p_handle = hooks.safe_target_handle(declaration.value)
        status, vertex = u.Vertex._cast_to(holders[0])
        self.assertNotEqual(status, 0)
        status, fields = u.VertexDeclaration._cast_to(holders[1])
        self.assertNotEqual(status, 0)
        return vertex, fields

    def test_reading_by_field(self):
        import struct
        vertex, fields = self.vertex()
        position, weight = fields[0], fields[1]
        self.assertIs(type(vertex), u.Vertex)
        self.assertEqual(vertex.read_vector4(position), u.Vector4(1.0, 2.0, 3.0, 4.0))
        self.assertEqual(vertex.read_f_vector4(field=position), u.FVector4(1.0, 2.0, 3.0, 4.0))
        self.assertEqual(vertex.read_vector3(position), u.Vector3(1.0, 2.0, 3.0))
        self.assertEqual(vertex.read_f_vector3(position), u.FVector3(1.0, 2.0, 3.0))
        self.assertEqual(vertex.read_vector2(position), u.Vector2(1.0, 2.0))
        self.assertEqual(vertex.read_f_vector2(position), u.FVector2(1.0, 2.0))
        self.assertEqual(vertex.read_double(position), 1.0)
        nearest = struct.unpack("f", struct.pack("f", 0.1))[0]
        self.assertEqual(vertex.read_float(weight), nearest)
        self.assertNotEqual(vertex.read_float(weight), 0.1)
        other, _ = self.vertex(index=3)
        self.assertEqual(vertex.compare_to(other), -1)

    def test_arguments(self):
        vertex, fields = self.vertex()
        with self.assertRaises(TypeError) as caught:
            vertex.read_vector4(u.Vector3())
        self.assertEqual(str(caught.exception), "can't build VertexField value from 'zorvik.orbyte.utilities.Vector3'")
        with self.assertRaises(RuntimeError):  # None is a null field: the managed side refuses it
            vertex.read_double(None)
        with self.assertRaises(TypeError):
            vertex.read_double()
        with self.assertRaises(TypeError):
            vertex.read_double(column=fields[0])
        with self.assertRaises(TypeError) as caught:
            vertex.compare_to(fields)
        self.assertEqual(str(caught.exception),
                         "can't build Vertex value from 'zorvik.orbyte.utilities.VertexDeclaration'")
        with self.assertRaises(TypeError) as caught:
            u.Vertex()
        self.assertEqual(str(caught.exception), "type has no available constructor")


if __name__ == "__main__":
    unittest.main()
