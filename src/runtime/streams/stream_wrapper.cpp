/*
 * Python file methods run here against a managed stream reached through the PyHost_ph_Stream
 * table. A typical method refuses a stream marked closed, makes one or more managed calls, tests
 * for a pending Python exception after them, and turns the count or position into a Python object.
 * Reads of unknown length and lines are collected in GrowingBytes; line reading also needs a
 * seekable stream, since it gives back the bytes it read too far. The converters at the end carry
 * a stream across as a managed handle or as the Python object itself, and the types are registered
 * before a handle is wrapped.
 */
#include "runtime/streams/stream_wrapper.h"

#include <climits>
#include <cstring>

#include "runtime/streams/buffer_view.h"
#include "runtime/errors/errors.h"
#include "runtime/fixed/fixed_wrappers.h"
#include "runtime/objects/handles.h"
#include "runtime/bindings/host_state.h"
#include "runtime/errors/import_helpers.h"
#include "runtime/names/interned_names.h"
#include "runtime/types/module_helpers.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/objects/tethra_capsule.h"
#include "runtime/sequences/type_methods.h"
#include "runtime/types/type_helpers.h"

namespace {

constexpr char kClosed[] = "I/O operation on closed stream";
// Used as a prefix by both messages of refuse_unseekable, hence the space at its end.
constexpr char kNeedsSeekable[] = "the operation supported only for seekable inner streams. ";
// The managed Read and Write take a signed 32-bit count.
constexpr Py_ssize_t kChunkLimit = INT32_MAX;
constexpr Py_ssize_t kFirstReadSize = 1024;

// An unchecked cast: self must be a `_StreamWrapper`, which the interpreter ensures for the slots
// and methods of the type.
PyShStreamObject* as_stream(PyObject* self) { return reinterpret_cast<PyShStreamObject*>(self); }

void* handle_of(PyObject* self) { return as_stream(self)->base.handle; }

// Answers true with ValueError set, so a caller returns null at once. The flag records only what
// went through this wrapper; when managed code closes the stream itself, the flag stays 0 and the
// next managed call has to report it.
bool refuse_closed(PyObject* self) {
    if (!as_stream(self)->closed) return false;
    PyErr_SetString(PyExc_ValueError, kClosed);
    return true;
}

// Lines are found by reading ahead and seeking back over what followed the line end.
bool refuse_unseekable(void* handle) {
    bool can_seek = PyHost_ph_Stream::can_seek(handle);
    // The answer cannot show a failure, as false is also a normal result; only the pending
    // exception tells them apart. It is chained below a TypeError that names the failed check.
    if (PyErr_Occurred()) {
        PyShlErr_ChainFormat(PyExc_TypeError, "%san exception was thrown during 'CanSeek' check", kNeedsSeekable);
        return true;
    }
    if (can_seek) return false;
    PyErr_Format(PyExc_TypeError, "%sthe inner stream is not seekable", kNeedsSeekable);
    return true;
}

// ------------------------------------------------------------------ reading

// One managed Read of at most `ask` bytes: the count read, or -1 with an error. A
// count beyond the request would have the caller use bytes nobody wrote.
Py_ssize_t managed_read(void* handle, char* into, Py_ssize_t ask) {
    // `ask` must not exceed kChunkLimit, or the cast would change the count. The callers keep to
    // this through free_size(), the chunk size of readinto, and the size test in stream_read.
    int32_t got = PyHost_ph_Stream::read(handle, into, static_cast<int32_t>(ask));
    if (PyErr_Occurred()) return -1;
    // This test also keeps -1 free as the error value of this function: a negative count from the
    // managed side becomes an OSError instead of passing as an error without an exception.
    if (got < 0 || got > ask) {
        PyErr_Format(PyExc_OSError, "the managed Read returned invalid length %d (should have been between 0 and %zd)",
                     static_cast<int>(got), ask);
        return -1;
    }
    return got;
}

// Growth starts in fixed steps, then triples, and ends at an eighth per step to limit spare
// memory. From the first 1024 bytes the sizes run 1024, 5120, 9216, 27648, 82944, 148480. Above
// 524287 bytes the sum is capped at PY_SSIZE_T_MAX, tested by subtraction so that it cannot
// overflow. The result exceeds the argument except at that maximum, which make_room refuses
// beforehand.
Py_ssize_t grown_capacity(Py_ssize_t capacity) {
    if (capacity <= 8192) return capacity + 4096;
    if (capacity <= 65536) return capacity * 3;
    if (capacity <= 524287) return capacity + 65536;
    Py_ssize_t step = capacity / 8;
    return capacity > PY_SSIZE_T_MAX - step ? PY_SSIZE_T_MAX : capacity + step;
}

// A bytes buffer that grows while a stream is read into it, never beyond `limit`
// bytes (no limit when negative).
class GrowingBytes {
public:
    explicit GrowingBytes(Py_ssize_t limit) : limit_(limit) {}
    GrowingBytes(const GrowingBytes&) = delete;
    GrowingBytes& operator=(const GrowingBytes&) = delete;
    ~GrowingBytes() { Py_XDECREF(bytes_); }

    // Must succeed before any other member is used, because the accessors read bytes_ without a
    // null test. A limit below 1024 is allocated exactly: limit 10 gives capacity 10, and limit 0
    // an empty object that is at its limit already.
    bool start() {
        capacity_ = limit_ >= 0 && limit_ < kFirstReadSize ? limit_ : kFirstReadSize;
        bytes_ = PyBytes_FromStringAndSize(nullptr, capacity_);
        return bytes_ != nullptr;
    }

    bool at_limit() const { return limit_ >= 0 && filled_ >= limit_; }

    // Room for the next read: false with an error when the buffer cannot grow.
    bool make_room() {
        // Growth waits until the buffer is completely full, so a read may be asked for just the
        // few bytes that are left.
        if (filled_ < capacity_) return true;
        if (capacity_ == PY_SSIZE_T_MAX) {
            PyErr_SetString(PyExc_OverflowError,
                            "unbounded read returned more bytes than a Python bytes buffer can hold");
            return false;
        }
        Py_ssize_t next = grown_capacity(capacity_);
        // The callers test at_limit() first, so here a full buffer is still below its limit and
        // the clamped size remains larger than the old one. With limit 6000 and capacity 5120 the
        // next size is 6000 instead of 9216.
        if (limit_ >= 0 && next > limit_) next = limit_;
        // On failure _PyBytes_Resize frees the object and sets bytes_ to null, which the
        // destructor accepts. The buffer is unusable from then on, so the callers return at once.
        if (_PyBytes_Resize(&bytes_, next) < 0) return false;
        capacity_ = next;
        return true;
    }

    // A resize may move the object, so this pointer and data() hold only until the next
    // make_room() or release().
    char* free_space() const { return PyBytes_AS_STRING(bytes_) + filled_; }
    Py_ssize_t free_size() const { return capacity_ - filled_ < kChunkLimit ? capacity_ - filled_ : kChunkLimit; }
    char* data() const { return PyBytes_AS_STRING(bytes_); }
    Py_ssize_t filled() const { return filled_; }
    void add(Py_ssize_t count) { filled_ += count; }
    // Sets the fill mark outright, where add() moves it on. read_line uses it to cut off what was
    // read after the line end.
    void keep(Py_ssize_t count) { filled_ = count; }

    // The bytes read, as a new reference.
    PyObject* release() {
        // Shrinking in place is allowed because this object holds the sole reference to the bytes.
        // After a full read the sizes already agree and nothing is resized.
        if (filled_ != capacity_ && _PyBytes_Resize(&bytes_, filled_) < 0) return nullptr;
        PyObject* result = bytes_;
        // Ownership passes to the caller; without the null the destructor would drop the same
        // reference again.
        bytes_ = nullptr;
        return result;
    }

private:
    Py_ssize_t limit_;
    PyObject* bytes_ = nullptr;
    Py_ssize_t capacity_ = 0;
    Py_ssize_t filled_ = 0;
};

// The rest of the stream, or at most `limit` bytes of it when `limit` is not
// negative. The buffer starts small whatever the limit: a huge count must not
// allocate its whole size up front for a stream that holds a few bytes.
PyObject* read_whole(void* handle, Py_ssize_t limit) {
    GrowingBytes buffer(limit);
    if (!buffer.start()) return nullptr;
    while (!buffer.at_limit()) {
        if (!buffer.make_room()) return nullptr;
        Py_ssize_t got = managed_read(handle, buffer.free_space(), buffer.free_size());
        if (got < 0) return nullptr;
        // A count of 0 is the end of the stream. A short count is not, so the loop goes on until a
        // read brings nothing or the limit is reached.
        if (got == 0) break;
        buffer.add(got);
    }
    return buffer.release();
}

// One line, newline included; at most `limit` bytes when `limit` is not negative.
PyObject* read_line(void* handle, Py_ssize_t limit) {
    GrowingBytes buffer(limit);
    if (!buffer.start()) return nullptr;
    while (!buffer.at_limit()) {
        if (!buffer.make_room()) return nullptr;
        // Fetched anew in each round, after make_room(), which may have moved the buffer.
        char* chunk = buffer.free_space();
        Py_ssize_t got = managed_read(handle, chunk, buffer.free_size());
        if (got < 0) return nullptr;
        if (got == 0) break;
        // Searching the new chunk is enough, as the loop only continues past chunks without a
        // newline.
        auto* newline = static_cast<char*>(std::memchr(chunk, '\n', static_cast<size_t>(got)));
        if (newline == nullptr) {
            buffer.add(got);
            continue;
        }
        // The line end is counted from the start of the whole buffer, not of the chunk. If a first
        // read brings the 5 bytes "ab\ncd", the newline is at index 2, line_end is 3 and beyond is
        // 0 + 5 - 3 = 2. `beyond` has to be computed before keep() changes filled().
        Py_ssize_t line_end = newline - buffer.data() + 1;
        Py_ssize_t beyond = buffer.filled() + got - line_end;
        buffer.keep(line_end);
        if (beyond > 0) {
            // Origin 1 counts from the current position, so the next read starts right after the
            // newline. If the seek fails, the line is dropped and the error is reported, since the
            // position no longer matches what the caller would have received.
            PyHost_ph_Stream::seek(handle, -static_cast<int64_t>(beyond), 1);
            if (PyErr_Occurred()) return nullptr;
        }
        break;
    }
    return buffer.release();
}

// The optional size argument of read, readline and readlines: -1 when absent or None.
bool optional_size(PyObject* args, const char* name, Py_ssize_t* size) {
    Py_ssize_t given = PyTuple_GET_SIZE(args);
    if (fn_check_args_count_out_of_range(given, name, 0, 1)) return false;
    *size = -1;
    return given == 0 || fn_conv_py_optional_to_ssize_t(args, size);
}

// ------------------------------------------------------------------ methods

PyObject* stream_close(PyObject* self, PyObject*) {
    PyShStreamObject* stream = as_stream(self);
    // Closing a second time does nothing and raises nothing; the managed Close is not repeated.
    if (stream->closed) Py_RETURN_NONE;
    PyHost_ph_Stream::close(stream->base.handle);
    // a failed Close leaves the stream unusable all the same
    stream->closed = 1;
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

PyObject* stream_flush(PyObject* self, PyObject*) {
    if (refuse_closed(self)) return nullptr;
    PyHost_ph_Stream::flush(handle_of(self));
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

// The query is a template argument, so each capability gets its own function with the plain
// signature that the method table needs.
template <bool (*Query)(void*)>
PyObject* stream_capability(PyObject* self, PyObject*) {
    if (refuse_closed(self)) return nullptr;
    bool answer = Query(handle_of(self));
    if (PyErr_Occurred()) return nullptr;
    return PyBool_FromLong(answer);
}

PyObject* stream_tell(PyObject* self, PyObject*) {
    if (refuse_closed(self)) return nullptr;
    int64_t position = PyHost_ph_Stream::position(handle_of(self));
    // Any value could be a genuine result of the managed call, so the failure test relies on the
    // pending exception alone.
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLongLong(position);
}

PyObject* stream_seek(PyObject* self, PyObject* args) {
    int64_t offset;
    int whence = 0;
    if (!PyArg_ParseTuple(args, "O&|i:seek", fn_conv_py_long_to_clr_int64, &offset, &whence)) return nullptr;
    // The cast folds both bounds into one test: -1 becomes 4294967295 and is refused like 3.
    if (static_cast<unsigned int>(whence) > 2) {
        PyErr_Format(PyExc_ValueError, "invalid whence (%i, should be 0, 1 or 2)", whence);
        return nullptr;
    }
    // Only an offset from the start must not be negative; with whence 1 or 2 a negative offset
    // moves backwards. The arguments are judged before the closed test, so a bad argument is
    // reported even on a closed stream.
    if (whence == 0 && offset < 0) {
        PyErr_Format(PyExc_ValueError, "negative seek value %zd", static_cast<Py_ssize_t>(offset));
        return nullptr;
    }
    if (refuse_closed(self)) return nullptr;
    int64_t position = PyHost_ph_Stream::seek(handle_of(self), offset, whence);
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLongLong(position);
}

PyObject* stream_truncate(PyObject* self, PyObject* args) {
    Py_ssize_t given = PyTuple_GET_SIZE(args);
    if (fn_check_args_count_out_of_range(given, "truncate", 0, 1)) return nullptr;
    // With no argument or None, at_position stays 1 and the 0 in `length` is no request of the
    // caller. A given size clears the flag, which is how an explicit 0 differs from an absent one.
    int32_t at_position = 1;
    int64_t length = 0;
    if (given == 1 && PyTuple_GET_ITEM(args, 0) != Py_None) {
        if (!fn_conv_py_long_to_clr_int64(PyTuple_GET_ITEM(args, 0), &length)) return nullptr;
        at_position = 0;
    }
    if (refuse_closed(self)) return nullptr;
    int64_t new_length = PyHost_ph_Stream::set_length(handle_of(self), at_position, length);
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLongLong(new_length);
}

PyObject* stream_write(PyObject* self, PyObject* data) {
    if (refuse_closed(self)) return nullptr;
    Py_buffer view;
    // The export is held over all managed writes, so that the exporter keeps the memory in place;
    // each way out below has to release it. The exporter's own error is replaced by a TypeError
    // naming the argument's type.
    if (PyObject_GetBuffer(data, &view, PyBUF_FULL_RO) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "write argument must be bytes-like object, not '%s'", Py_TYPE(data)->tp_name);
        return nullptr;
    }
    // PyBUF_FULL_RO also admits strided buffers, whose bytes do not lie in one run, while the loop
    // below walks `buf` as plain consecutive memory.
    if (!PyBuffer_IsContiguous(&view, 'C')) {
        PyBuffer_Release(&view);
        PyErr_Format(PyExc_TypeError, "write argument must be contiguous buffer, not '%s'", Py_TYPE(data)->tp_name);
        return nullptr;
    }
    void* handle = handle_of(self);
    const char* bytes = static_cast<const char*>(view.buf);
    Py_ssize_t written = 0;
    // The body runs at least once, so an empty buffer still makes one managed Write with count 0.
    // Larger data goes out in pieces of at most kChunkLimit bytes; if a later piece fails, the
    // earlier ones have already been written and the exception does not tell how many.
    do {
        Py_ssize_t chunk = view.len - written < kChunkLimit ? view.len - written : kChunkLimit;
        PyHost_ph_Stream::write(handle, bytes + written, static_cast<int32_t>(chunk));
        if (PyErr_Occurred()) {
            PyBuffer_Release(&view);
            return nullptr;
        }
        written += chunk;
    } while (written < view.len);
    Py_ssize_t length = view.len;
    PyBuffer_Release(&view);
    return PyLong_FromSsize_t(length);
}

PyObject* stream_writelines(PyObject* self, PyObject* lines) {
    PyObject* iterator = PyObject_GetIter(lines);
    if (iterator == nullptr) return nullptr;
    PyObject* line;
    while ((line = PyIter_Next(iterator)) != nullptr) {
        // stream_write tests for a closed stream at each line, so closing it from within the
        // iterable is noticed. Lines written before an error stay written.
        PyObject* written = stream_write(self, line);
        Py_DECREF(line);
        if (written == nullptr) {
            Py_DECREF(iterator);
            return nullptr;
        }
        Py_DECREF(written);
    }
    Py_DECREF(iterator);
    // PyIter_Next returns null both at the end and on an error; only the pending exception
    // separates the two.
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

PyObject* stream_readline(PyObject* self, PyObject* args) {
    Py_ssize_t size;
    if (!optional_size(args, "readline", &size)) return nullptr;
    if (refuse_closed(self) || refuse_unseekable(handle_of(self))) return nullptr;
    return read_line(handle_of(self), size);
}

PyObject* stream_readlines(PyObject* self, PyObject* args) {
    Py_ssize_t hint;
    if (!optional_size(args, "readlines", &hint)) return nullptr;
    if (refuse_closed(self) || refuse_unseekable(handle_of(self))) return nullptr;
    PyObject* lines = PyList_New(0);
    if (lines == nullptr) return nullptr;
    // Without a positive hint the list extends itself from this object, so the lines come through
    // stream_iter and stream_iternext until the stream ends.
    if (hint < 1) {
        PyObject* extend = PyShValue_Name(PyWrpIdList_Extend);
        PyObject* done = extend != nullptr ? PyObject_CallMethodObjArgs(lines, extend, self, nullptr) : nullptr;
        if (done == nullptr) {
            Py_DECREF(lines);
            return nullptr;
        }
        Py_DECREF(done);
        return lines;
    }
    Py_ssize_t total = 0;
    // The hint counts bytes and is tested between lines, so the line that reaches it is kept
    // whole. With hint 5 and lines of 3 bytes, two lines are returned, 6 bytes in all.
    while (total < hint) {
        PyObject* line = read_line(handle_of(self), -1);
        if (line == nullptr) {
            Py_DECREF(lines);
            return nullptr;
        }
        Py_ssize_t length = PyBytes_GET_SIZE(line);
        // A blank line still holds its newline, so length 0 occurs only at the end of the stream.
        if (length == 0) {
            Py_DECREF(line);
            break;
        }
        int appended = PyList_Append(lines, line);
        Py_DECREF(line);
        if (appended < 0) {
            Py_DECREF(lines);
            return nullptr;
        }
        total += length;
    }
    return lines;
}

PyObject* stream_readinto(PyObject* self, PyObject* target) {
    if (refuse_closed(self)) return nullptr;
    Py_buffer view;
    // PyBUF_FULL asks for writable memory, so a read-only object such as bytes fails here and gets
    // the TypeError below.
    if (PyObject_GetBuffer(target, &view, PyBUF_FULL) < 0) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "readinto argument must be read-write bytes-like object, not '%s'",
                     target == Py_None ? "None" : Py_TYPE(target)->tp_name);
        return nullptr;
    }
    if (!PyBuffer_IsContiguous(&view, 'C')) {
        PyBuffer_Release(&view);
        PyErr_Format(PyExc_TypeError, "readinto argument must be read-write contiguous buffer, not '%s'",
                     Py_TYPE(target)->tp_name);
        return nullptr;
    }
    void* handle = handle_of(self);
    char* bytes = static_cast<char*>(view.buf);
    Py_ssize_t total = 0;
    // An empty target makes no managed call and gives 0. If a later piece fails, the target keeps
    // the bytes already stored although the call raises.
    while (total < view.len) {
        Py_ssize_t ask = view.len - total < kChunkLimit ? view.len - total : kChunkLimit;
        Py_ssize_t got = managed_read(handle, bytes + total, ask);
        if (got < 0) {
            PyBuffer_Release(&view);
            return nullptr;
        }
        total += got;
        // A short read ends the call even if the stream has more to give, so the result may be
        // less than the target's size; asking again could block on a stream that delivers slowly.
        if (got < ask) break;
    }
    PyBuffer_Release(&view);
    return PyLong_FromSsize_t(total);
}

PyObject* stream_read(PyObject* self, PyObject* args) {
    Py_ssize_t size;
    if (!optional_size(args, "read", &size)) return nullptr;
    if (refuse_closed(self)) return nullptr;
    void* handle = handle_of(self);
    // Any negative size means the whole rest of the stream. A size beyond the 32-bit count cannot
    // go into a single managed Read, so it is collected piece by piece with the size as limit.
    if (size < 0 || size > kChunkLimit) return read_whole(handle, size < 0 ? -1 : size);
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, size);
    if (bytes == nullptr) return nullptr;
    // A single managed Read: fewer bytes than asked for may come back although the stream has not
    // ended.
    Py_ssize_t got = managed_read(handle, PyBytes_AS_STRING(bytes), size);
    if (got < 0) {
        Py_DECREF(bytes);
        return nullptr;
    }
    // Cuts off the tail that was never written. On failure the resize has already freed the object
    // and set `bytes` to null, so there is nothing left to release.
    if (got != size && _PyBytes_Resize(&bytes, got) < 0) return nullptr;
    return bytes;
}

PyObject* stream_readall(PyObject* self, PyObject*) {
    if (refuse_closed(self)) return nullptr;
    return read_whole(handle_of(self), -1);
}

PyObject* stream_fileno(PyObject*, PyObject*) {
    PyErr_SetString(PyExc_ValueError, "fileno method is not supported");
    return nullptr;
}

PyObject* stream_isatty(PyObject* self, PyObject*) {
    if (refuse_closed(self)) return nullptr;
    Py_RETURN_FALSE;
}

PyObject* stream_exit(PyObject* self, PyObject* args) {
    PyObject* result = wrpPye_bltp_idisposable_exit(self, args);
    // disposal ends the stream also when it failed
    as_stream(self)->closed = 1;
    return result;
}

// ----------------------------------------------------------- type helpers

constexpr char kStreamName[] = "Stream";

// typemeth's class form: the type helpers reach the table's type members.
using StreamType = typemeth::TableBinding<PyHost_ph_Stream, &wrpPye_tyds_stream, wrpPye_uafn_stream_invalidate,
                                          kStreamName>;

// ------------------------------------------------------------- iteration

PyObject* stream_iter(PyObject* self) {
    if (refuse_closed(self) || refuse_unseekable(handle_of(self))) return nullptr;
    // The stream is its own iterator, so several loops over it share one position and each
    // continues where the last one stopped.
    return Py_NewRef(self);
}

PyObject* stream_iternext(PyObject* self) {
    PyObject* line = read_line(handle_of(self), -1);
    // Passes on both an error and a line. An empty result is the end of the stream, reported as
    // null without an exception, which the interpreter takes as the end of the iteration.
    if (line == nullptr || PyBytes_GET_SIZE(line) > 0) return line;
    Py_DECREF(line);
    return nullptr;
}

PyObject* stream_get_closed(PyObject* self, void*) { return PyBool_FromLong(as_stream(self)->closed); }

// Has to be defined before wrpPye_tyds_stream: make_stream_type() stores the address of this
// table, and objects of one source file are initialized in the order of their definitions.
auto g_stream_methods = method_table(
    methods({
        {"close", stream_close, METH_NOARGS, nullptr},
        {"flush", stream_flush, METH_NOARGS, nullptr},
        {"readable", stream_capability<PyHost_ph_Stream::can_read>, METH_NOARGS, nullptr},
        {"seekable", stream_capability<PyHost_ph_Stream::can_seek>, METH_NOARGS, nullptr},
        {"writable", stream_capability<PyHost_ph_Stream::can_write>, METH_NOARGS, nullptr},
        {"tell", stream_tell, METH_NOARGS, nullptr},
        {"seek", stream_seek, METH_VARARGS, nullptr},
        {"truncate", stream_truncate, METH_VARARGS, nullptr},
        {"write", stream_write, METH_O, nullptr},
        {"writelines", stream_writelines, METH_O, nullptr},
        {"readline", stream_readline, METH_VARARGS, nullptr},
        {"readlines", stream_readlines, METH_VARARGS, nullptr},
        {"readinto", stream_readinto, METH_O, nullptr},
        {"read", stream_read, METH_VARARGS, nullptr},
        {"readall", stream_readall, METH_NOARGS, nullptr},
        {"fileno", stream_fileno, METH_NOARGS, nullptr},
        {"isatty", stream_isatty, METH_NOARGS, nullptr},
        {"__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},
        {"__exit__", stream_exit, METH_VARARGS, nullptr},
    }),
    type_helper_methods<typemeth::ClassHelpers<StreamType>, HelperOrder::interop>());

PyGetSetDef g_stream_getset[] = {
    {const_cast<char*>("closed"), stream_get_closed, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The shape of sealed_wrapper_type (wrapper_base.h), with the stream's own record,
// iteration by lines and `closed` property.
PyTypeObject make_stream_type() {
    PyTypeObject type = sealed_wrapper_type("zorvik.orbyte._tesmar._interop._StreamWrapper",
                                            wrpPye_tpsb_stream_tp_new, g_stream_methods.data());
    // The record holds `closed` behind the base, so tp_alloc must reserve the larger size.
    type.tp_basicsize = sizeof(PyShStreamObject);
    type.tp_iter = stream_iter;
    type.tp_iternext = stream_iternext;
    type.tp_getset = g_stream_getset;
    return type;
}

// The stream types of io and of the companion package travel as themselves: the
// managed side proxies them through the raw-I/O callbacks. 1 when `obj` is one,
// 0 when not, -1 with the error of a failed import or instance test.
int is_python_stream(PyObject* obj) {
    // a file's name, tried against a stream overload first, is none: answered without the
    // companion package's import, which a process's first save by name would otherwise pay
    if (PyUnicode_CheckExact(obj) || PyBytes_CheckExact(obj)) return 0;
    PyObject** const kTypes[][2] = {
        {&PyWrpIdModuleName_Io, &PyWrpIdTypeName_RawIOBase},
        {&PyWrpIdModuleName_Io, &PyWrpIdTypeName_BufferedIOBase},
        {&PyWrpIdModuleName_ZorvikNexbase, &PyWrpIdTypeName_BytesAsStream},
    };
    // The io types come first, so the companion package is imported only for an object that is
    // neither of them.
    for (auto& names : kTypes) {
        PyObject* module_name = PyShValue_Name(*names[0]);
        PyObject* type_name = module_name != nullptr ? PyShValue_Name(*names[1]) : nullptr;
        if (type_name == nullptr) return -1;
        PyObject* type = PyShImport_ImportType(module_name, type_name);
        if (type == nullptr) return -1;
        int found = PyObject_IsInstance(obj, type);
        Py_DECREF(type);
        // Ends the search on a match (1) as well as on a failed instance test (-1); only 0 moves
        // on to the next type.
        if (found != 0) return found;
    }
    return 0;
}

}  // namespace

extern "C" {

PyTypeObject wrpPye_tyds_stream = make_stream_type();

bool wrpPye_bltp_stream_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_Stream::get_instance(), message);
}

bool wrpPye_uafn_stream_invalidate() {
    // Computed on the first call and kept for the life of the process, so a later call raises from
    // the same recorded state without testing the table again.
    static const PyHostState state = PyHostState_compute(wrpPye_bltp_stream_is_not_valid, nullptr);
    return PyHostState_raise(state);
}

void wrpPye_init_fields_stream(PyObject* self) { as_stream(self)->closed = 0; }

PyObject* wrpPye_tpsb_stream_tp_new(PyTypeObject* type, PyObject*, PyObject*) {
    // Tested before the allocation, so that an unusable binding table raises without leaving a
    // half-built object behind.
    if (wrpPye_uafn_stream_invalidate()) return nullptr;
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    as_stream(self)->base.handle = nullptr;
    as_stream(self)->base.struct_flag = 0;
    wrpPye_init_fields_stream(self);
    return self;
}

// Tries None, then this wrapper type, then any object holding a managed handle, and the Python
// stream types last, as they may need imports. Kind 0 carries a handle (null for None), kind 2 the
// Python object. No reference is taken for `out`, so the caller must keep `obj` alive while it is
// in use.
int wrpPye_conv_py_to_clr_stream(PyObject* obj, VariantArg* out) {
    if (obj == Py_None) {
        out->kind = 0;
        out->value = nullptr;
        return 1;
    }
    if (PyObject_TypeCheck(obj, &wrpPye_tyds_stream)) {
        out->kind = 0;
        out->value = handle_of(obj);
        return 1;
    }
    void* handle = nullptr;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
        if (wrpPye_uafn_stream_invalidate()) return 0;
        bool assignable = PyHost_ph_Stream::btp_IsAssignable(handle) != 0;
        if (PyErr_Occurred()) return 0;
        // A managed object of another class is not tried as a Python stream; it goes straight to
        // the TypeError at the end.
        if (assignable) {
            out->kind = 0;
            out->value = handle;
            return 1;
        }
    } else {
        int python_stream = is_python_stream(obj);
        if (python_stream < 0) return 0;
        if (python_stream > 0) {
            out->kind = 2;
            out->value = obj;
            return 1;
        }
    }
    PyErr_Format(PyExc_TypeError, "can't build Stream from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
}

PyObject* wrpPye_conv_clr_to_py_stream(const VariantArg& value) {
    // Kind 6 brings a Python object whose reference becomes the result's, hence no new reference;
    // null gives None.
    if (value.kind == 6) {
        auto* obj = static_cast<PyObject*>(value.value);
        return obj != nullptr ? obj : Py_NewRef(Py_None);
    }
    if (value.kind == 0 && value.value != nullptr && streams_register_types() < 0) {
        // The handle counts as consumed on failure too, so it is released here, while the
        // registration error stays pending.
        fn_release_handle_keeping_error(value.value, false, nullptr);
        return nullptr;
    }
    return fn_conv_clr_icnpt_to_py_icnpt(value, &wrpPye_tyds_stream);
}

int streams_register_types() {
    static bool registered = false;
    if (registered) return 0;
    if (PyType_Ready(&wrpPye_tyds_shlbufferview) < 0 || PyType_Ready(&wrpPye_tyds_stream) < 0) return -1;
    if (fn_register_sealed_wrapper_type(&wrpPye_tyds_stream) < 0) return -1;
    // Set only after every step has succeeded, so a failed attempt is repeated by the next call.
    // The flag has no lock of its own: callers must hold the GIL, which the calls above need
    // anyway.
    registered = true;
    return 0;
}

}  // extern "C"
