// Managed System.IO.Stream objects as Python file-like objects (`_StreamWrapper`),
// the binding table of their managed shim, and the converters of stream
// parameters and results.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/bindings/named_table.h"
#include "runtime/names/interned_names.h"
#include "runtime/py_compat.h"
#include "runtime/values/records.h"
#include "runtime/objects/wrapper_base.h"

struct PyShStreamObject {
    PySealTpObject base;  // the handle is a managed System.IO.Stream
    int32_t closed;       // 1 once close() or __exit__ ran
};

// The managed shim "Zorvik.Tesmar.Interop.SiApiStream". Booleans cross as one byte;
// "btp_CastAs" takes the handle by address.
class PyHost_ph_Stream : public bindings::NamedTable<PyHost_ph_Stream> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiStream";
    static constexpr const char* kMembers[] = {
        "CanRead",  "CanSeek",   "CanWrite", "Length",           "Position",   "Close",
        "Flush",    "Read",      "Seek",     "SetLength",        "Write",      "btp_IsAssignable",
        "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs",
    };

    static bool can_read(void* handle) { return forward<"CanRead", uint8_t>(handle) != 0; }
    static bool can_seek(void* handle) { return forward<"CanSeek", uint8_t>(handle) != 0; }
    static bool can_write(void* handle) { return forward<"CanWrite", uint8_t>(handle) != 0; }
    static int64_t length(void* handle) { return forward<"Length", int64_t>(handle); }
    static int64_t position(void* handle) { return forward<"Position", int64_t>(handle); }
    static void close(void* handle) { forward<"Close", void>(handle); }
    static void flush(void* handle) { forward<"Flush", void>(handle); }
    static int32_t read(void* handle, void* buffer, int32_t count) { return forward<"Read">(handle, buffer, count); }
    static int64_t seek(void* handle, int64_t offset, int32_t origin) {
        return forward<"Seek", int64_t>(handle, offset, origin);
    }
    static int64_t set_length(void* handle, int32_t at_position, int64_t length) {
        return forward<"SetLength", int64_t>(handle, at_position, length);
    }
    static void write(void* handle, const void* buffer, int32_t count) {
        forward<"Write", void>(handle, buffer, count);
    }
    static int32_t btp_IsAssignable(void* handle) { return forward<"btp_IsAssignable">(handle); }
    static int32_t btp_TypeOf(void** type) { return forward<"btp_TypeOf">(type); }
    static int32_t btp_CastTo(VariantArg* value, void** out) { return forward<"btp_CastTo">(value, out); }
    static int32_t btp_ReInterpretObj(void* handle, void** out) { return forward<"btp_ReInterpretObj">(handle, out); }
    static int32_t btp_CastAs(void* handle, void** out) { return forward<"btp_CastAs">(&handle, out); }
};

extern "C" {

extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_stream;  // _StreamWrapper

// ---- validity of `_StreamWrapper`
bool wrpPye_bltp_stream_is_not_valid(std::string& message);
// Raises the recorded TypeError and answers true when the type is not usable.
bool wrpPye_uafn_stream_invalidate();

PyObject* wrpPye_tpsb_stream_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs);
void wrpPye_init_fields_stream(PyObject* self);

// ---- converters
// "O&" converter of System.IO.Stream parameters: 1, or 0 with an error.
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_stream(PyObject* obj, VariantArg* out);
// New reference (None for a null handle), or null with an error; a handle is consumed.
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_stream(const VariantArg& value);

// Readies `_ShlBufferView` and `_StreamWrapper` and adds `_StreamWrapper` to the
// wrapper types whose instances handle extraction reads: 0, or -1 with an error.
// Repeating it is harmless; the stream result converter calls it on first use.
// The markers and the module entries are the module start's.
__attribute__((visibility("default"))) int streams_register_types();
}

