// File-object operations the managed side performs on Python streams: a managed
// proxy stream over a Python file object calls these, synchronously, inside the
// Python call that entered the managed side. The file object is borrowed; every
// operation is a call by name, so any object with the file methods serves.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "runtime/streams/buffer_view.h"
#include "runtime/callbacks/callback_tables.h"
#include "runtime/errors/errors.h"
#include "runtime/names/interned_names.h"
#include "runtime/values/scalar_converters.h"

namespace {

// The result of `write` or `readinto`: None counts as 0 bytes (the callers tell it apart
// where it matters). A count outside the buffer would make the managed caller copy beyond
// it, so it is refused the way the interpreter's own buffered streams refuse it.
bool transferred_count(PyObject* result, int32_t capacity, const char* method, int32_t* count) {
    if (result == Py_None) {
        *count = 0;
        return true;
    }
    if (!fn_conv_py_long_to_clr_int32(result, count)) return false;
    if (*count < 0 || *count > capacity) {
        PyErr_Format(PyExc_OSError, "%s() returned invalid length %d (should have been between 0 and %d)", method,
                     static_cast<int>(*count), static_cast<int>(capacity));
        return false;
    }
    return true;
}

// Calls `method(view)` over `length` lent bytes and ends the loan before the
// callback returns; -1 with the error pending on failure, else the count the file
// reported. `none_result` receives whether the file answered None.
//
// The signal handlers run before every call, as a Python loop runs them between its calls:
// a blocking write(2) that a signal cuts short after it moved some bytes returns their
// count with Python's handler only flagged, and so does a file written in C that answers
// None; without them the next call could block for good with Ctrl-C unheard.
int32_t call_with_lent_bytes(PyObject* file, PyObject*& method_slot, const char* method_text, void* data,
                             int32_t length, bool read_only, bool* none_result) {
    if (length < 0) {
        PyErr_Format(PyExc_ValueError, "negative byte count (%d) for %s()", static_cast<int>(length), method_text);
        return -1;
    }
    if (PyErr_CheckSignals() < 0) return -1;
    PyObject* method = PyShValue_Name(method_slot);
    if (method == nullptr) return -1;
    PyObject* view = fn_create_shlbuffer_view(data, length, read_only ? 1 : 0);
    if (view == nullptr) return -1;
    PyObject* result = PyObject_CallMethodObjArgs(file, method, view, nullptr);
    int32_t count = -1;
    if (result != nullptr) {
        *none_result = result == Py_None;
        if (!transferred_count(result, length, method_text, &count)) count = -1;
        Py_DECREF(result);
    }
    // before the view goes: a writable view hands back what the file put there
    if (fn_end_shlbuffer_view_loan(view, count > 0 ? count : 0) < 0) count = -1;
    Py_DECREF(view);
    return count;
}

// How long a file that does not block may keep answering None before the call is refused:
// the deadline of every wait on another process. It is asked again after a pause that
// doubles up to kLongestPause, so that it is served soon after its peer moves, and a
// signal handler's exception (Ctrl-C) ends the wait within one pause.
constexpr std::chrono::seconds kNoneDeadline(10);
constexpr std::chrono::milliseconds kLongestPause(50);

// `write` or `readinto` over the lent bytes, asked again while it answers None (a file
// that does not block, with no room or no bytes yet): the count it answered at last, or
// -1 with the error pending, TimeoutError naming the file and None once it answered None
// for kNoneDeadline. None is never passed on as 0, which a reader takes for the end.
int32_t transfer_waiting_out_none(PyObject* file, PyObject*& method_slot, const char* method_text, void* data,
                                  int32_t length, bool read_only, const char* what_none_means) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point since;
    std::chrono::milliseconds pause(0);
    while (true) {
        bool none_result = false;
        int32_t count = call_with_lent_bytes(file, method_slot, method_text, data, length, read_only, &none_result);
        if (count < 0 || !none_result) return count;
        Clock::time_point now = Clock::now();
        if (pause.count() == 0) {
            since = now;
        } else if (now - since >= kNoneDeadline) {
            PyErr_Format(PyExc_TimeoutError, "%R %s for %d s: its %s() answered None (%s)", file,
                         read_only ? "took no bytes" : "gave no bytes", static_cast<int>(kNoneDeadline.count()),
                         method_text, what_none_means);
            return -1;
        }
        pause = std::min(std::max(pause * 2, std::chrono::milliseconds(1)), kLongestPause);
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kNoneDeadline - (now - since));
        std::this_thread::sleep_for(std::max(std::min(pause, left), std::chrono::milliseconds(1)));
    }
}

PyObject* call_method(PyObject* file, PyObject*& method_slot, PyObject* argument1 = nullptr,
                      PyObject* argument2 = nullptr) {
    PyObject* method = PyShValue_Name(method_slot);
    if (method == nullptr) return nullptr;
    return PyObject_CallMethodObjArgs(file, method, argument1, argument2, nullptr);
}

// seek(offset, whence): the new position as a Python object.
PyObject* call_seek(PyObject* file, int64_t offset, int32_t whence) {
    PyObject* offset_object = PyLong_FromLongLong(offset);
    if (offset_object == nullptr) return nullptr;
    PyObject* whence_object = PyLong_FromLong(whence);
    if (whence_object == nullptr) {
        Py_DECREF(offset_object);
        return nullptr;
    }
    PyObject* result = call_method(file, PyWrpIdRawIo_Seek, offset_object, whence_object);
    Py_DECREF(whence_object);
    Py_DECREF(offset_object);
    return result;
}

// The position `method` (seek or tell) answered, which is released; -1 with the error on
// failure. A position is an int from 0 to the largest the managed side counts in: any other
// answer is refused in words that say what was wrong with it, as the managed caller would
// otherwise take a negative one for a failure that left no error to tell of it.
int64_t position_result(PyObject* result, const char* method) {
    if (result == nullptr) return -1;
    int64_t value = -1;
    int integer = PyShLong_Check(result);
    if (integer == 0) {
        PyErr_Format(PyExc_TypeError, "%s() returned a '%s', not an integer position", method, Py_TYPE(result)->tp_name);
    } else if (integer > 0) {
        int overflow = 0;
        long long position = PyLong_AsLongLongAndOverflow(result, &overflow);
        if (overflow != 0 || (position < 0 && !PyErr_Occurred())) {
            PyErr_Format(PyExc_OSError, "%s() returned invalid position %R (should have been between 0 and %lld)", method,
                         result, static_cast<long long>(INT64_MAX));
        } else if (!PyErr_Occurred()) {
            value = static_cast<int64_t>(position);
        }
    }
    Py_DECREF(result);
    return value;
}

// 1 closed, 0 open, -1 error: the attribute `closed` must be exactly a bool.
int closed_state(PyObject* file) {
    PyObject* name = PyShValue_Name(PyWrpIdRawIo_Closed);
    PyObject* closed = name != nullptr ? PyObject_GetAttr(file, name) : nullptr;
    if (closed == nullptr || !PyBool_Check(closed)) {
        Py_XDECREF(closed);
        PyShlErr_ChainOrFormat(PyExc_TypeError, "An error occurred while checking if the stream is closed");
        return -1;
    }
    int state = closed == Py_True ? 1 : 0;
    Py_DECREF(closed);
    return state;
}

// readable(), writable(), seekable() of an open file: 1, 0 or -1.
int capability(PyObject* file, PyObject*& method_slot) {
    int closed = closed_state(file);
    if (closed != 0) return closed > 0 ? 0 : -1;
    PyObject* result = call_method(file, method_slot);
    if (result == nullptr) return -1;
    if (!PyBool_Check(result)) {
        PyErr_Format(PyExc_TypeError, "can't build bool from '%s'", Py_TYPE(result)->tp_name);
        Py_DECREF(result);
        return -1;
    }
    int answer = result == Py_True ? 1 : 0;
    Py_DECREF(result);
    return answer;
}

constexpr char kLengthFailed[] = "While calculating the length of the stream, an error occurred.";

int64_t length_failure() {
    PyShlErr_ChainOrFormat(PyExc_TypeError, kLengthFailed);
    return -1;
}

}  // namespace

extern "C" {

int32_t fn_clbk_rawio_write(PyObject* file, const uint8_t* data, int32_t count) {
    return transfer_waiting_out_none(file, PyWrpIdRawIo_Write, "write", const_cast<uint8_t*>(data), count, true,
                                     "no room yet");
}

int32_t fn_clbk_rawio_write_byte(PyObject* file, uint8_t value) {
    return transfer_waiting_out_none(file, PyWrpIdRawIo_Write, "write", &value, 1, true, "no room yet");
}

int32_t fn_clbk_rawio_read(PyObject* file, uint8_t* buffer, int32_t count) {
    return transfer_waiting_out_none(file, PyWrpIdRawIo_ReadInto, "readinto", buffer, count, false, "no bytes yet");
}

int32_t fn_clbk_rawio_readbyte(PyObject* file) {
    uint8_t value = 0;
    bool none_result = false;
    int32_t count = call_with_lent_bytes(file, PyWrpIdRawIo_ReadInto, "readinto", &value, 1, false, &none_result);
    if (count < 0) return -2;
    if (none_result) {
        PyErr_SetString(PyExc_OSError, "no bytes are available for reading");
        return -2;
    }
    return count == 0 ? -1 : static_cast<int32_t>(value);
}

int64_t fn_clbk_rawio_seek(PyObject* file, int64_t offset, int32_t whence) {
    return position_result(call_seek(file, offset, whence), "seek");
}

// The managed SetLength: besides cutting the file, a position beyond the new end
// moves to the end, as managed streams do.
int32_t fn_clbk_rawio_truncate(PyObject* file, int64_t length) {
    PyObject* length_object = PyLong_FromLongLong(length);
    if (length_object == nullptr) return -1;
    PyObject* result = call_method(file, PyWrpIdRawIo_Truncate, length_object);
    Py_DECREF(length_object);
    if (result == nullptr) return -1;
    Py_DECREF(result);

    int64_t position = position_result(call_method(file, PyWrpIdRawIo_Tell), "tell");
    if (position < 0) return -1;
    if (0 <= length && length < position) {
        PyObject* moved = call_seek(file, length, 0);
        if (moved == nullptr) return -1;
        Py_DECREF(moved);
    }
    return 0;
}

int32_t fn_clbk_rawio_flush(PyObject* file) {
    PyObject* result = call_method(file, PyWrpIdRawIo_Flush);
    if (result == nullptr) return -1;
    Py_DECREF(result);
    return 0;
}

// Called while the managed side disposes its proxy, possibly during the unwinding
// of another error: that error must survive, and a failed close has nowhere to go
// but the unraisable hook.
void fn_clbk_rawio_close(PyObject* file) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* result = call_method(file, PyWrpIdRawIo_Close);
    if (result == nullptr) {
        PyErr_WriteUnraisable(file);
    } else {
        Py_DECREF(result);
    }
    PyErr_Restore(type, value, traceback);
}

int32_t fn_clbk_rawio_readable(PyObject* file) { return capability(file, PyWrpIdRawIo_Readable); }

int32_t fn_clbk_rawio_writable(PyObject* file) { return capability(file, PyWrpIdRawIo_Writable); }

int32_t fn_clbk_rawio_seekable(PyObject* file) { return capability(file, PyWrpIdRawIo_Seekable); }

int64_t fn_clbk_rawio_tell(PyObject* file) { return position_result(call_method(file, PyWrpIdRawIo_Tell), "tell"); }

// -1 error, -2 not seekable, -3 closed; the file's position is left where it was.
int64_t fn_clbk_rawio_length(PyObject* file) {
    int closed = closed_state(file);
    if (closed != 0) return closed > 0 ? -3 : -1;
    PyObject* seekable = call_method(file, PyWrpIdRawIo_Seekable);
    if (seekable == nullptr || !PyBool_Check(seekable)) {
        Py_XDECREF(seekable);
        return length_failure();
    }
    bool can_seek = seekable == Py_True;
    Py_DECREF(seekable);
    if (!can_seek) return -2;

    PyObject* position = call_seek(file, 0, 1);
    if (position == nullptr) return length_failure();
    PyObject* end = call_seek(file, 0, 2);
    if (end == nullptr) {
        Py_DECREF(position);
        return length_failure();
    }
    PyObject* restored = call_method(file, PyWrpIdRawIo_Seek, position);
    Py_DECREF(position);
    if (restored == nullptr) {
        Py_DECREF(end);
        return length_failure();
    }
    Py_DECREF(restored);
    int64_t length = position_result(end, "seek");
    if (length < 0) return length_failure();
    return length;
}

// The name of the file on disk the file object reads, for what lies beside that file (an
// OBJ's material library): its `name` when that is a str and its fileno() a descriptor,
// which the managed side checks the name still leads to. 0 when it has no such name (a
// BytesIO, a file opened from a descriptor, whose name is a number, a wrapper without
// fileno): what an Exception says of it is no failure of the call, which reads no library.
// 1 with a new reference in `name`; -1 with the error pending for an interruption
// (PyShlErr_IsInterruption: KeyboardInterrupt, MemoryError, what a signal's handler raised
// while the property ran), which the call raises as itself.
int32_t fn_clbk_rawio_disk_name(PyObject* file, PyObject** name, int32_t* descriptor) {
    *name = nullptr;
    *descriptor = -1;
    PyObject* found = PyObject_GetAttrString(file, "name");
    if (found != nullptr && PyUnicode_Check(found)) {
        PyObject* number = PyObject_CallMethod(file, "fileno", nullptr);
        if (number != nullptr && PyLong_Check(number)) {
            int overflow = 0;
            long long value = PyLong_AsLongLongAndOverflow(number, &overflow);
            if (overflow == 0 && value >= 0 && value <= INT32_MAX && !PyErr_Occurred()) {
                *descriptor = static_cast<int32_t>(value);
                *name = found;
                found = nullptr;
            }
        }
        Py_XDECREF(number);
    }
    Py_XDECREF(found);
    if (PyErr_Occurred()) {
        if (PyShlErr_IsInterruption()) {
            Py_CLEAR(*name);
            return -1;
        }
        PyErr_Clear();
    }
    return *name != nullptr ? 1 : 0;
}

callback_t m_py_rawio_callbacks[14] = {
    reinterpret_cast<callback_t>(&fn_clbk_rawio_write),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_write_byte),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_read),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_readbyte),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_seek),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_truncate),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_flush),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_close),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_readable),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_writable),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_seekable),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_tell),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_length),
    reinterpret_cast<callback_t>(&fn_clbk_rawio_disk_name),
};

}  // extern "C"
