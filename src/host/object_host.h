// Binding of the managed object service: string form, hash, equality, run-time
// type and disposal of managed objects and boxed values.
#pragma once

#include <cstdint>
#include <string>

#include "fork_guard.h"

struct VariantArg;
typedef struct _object PyObject;

// Calls go straight through pointers filled at construction. Check is_not_valid() before making
// any: after a failed binding the members later in the binding order still hold null.
class ObjectHost {
public:
    // The first call binds every member.
    static ObjectHost& get_instance();

    // Set by the first member that cannot be bound and never cleared afterwards.
    bool is_not_valid() const { return not_valid_; }
    const std::string& error_msg() const { return message_; }

    // Each refuses in a forked child (see fork_guard.h).
    int32_t to_string_of_obj(void* handle, PyObject** out) {
        // The pointer passes through the guard on every call rather than once at binding, so a
        // fork that happens after binding is still noticed.
        return fork_guard::guarded(to_string_of_obj_)(handle, out);
    }
    int32_t to_string_of_stc(void* handle, PyObject** out) {
        return fork_guard::guarded(to_string_of_stc_)(handle, out);
    }
    int32_t get_hash_code_of_obj(void* handle) { return fork_guard::guarded(get_hash_of_obj_)(handle); }
    int32_t get_hash_code_of_stc(void* handle) { return fork_guard::guarded(get_hash_of_stc_)(handle); }
    bool equals_of_obj(void* handle, VariantArg* other) {
        // The managed side answers with one byte; any non-zero value counts as equal.
        return fork_guard::guarded(equals_of_obj_)(handle, other) != 0;
    }
    bool equals_of_stc(void* handle, VariantArg* other) {
        return fork_guard::guarded(equals_of_stc_)(handle, other) != 0;
    }
    int32_t get_obj_type(void* handle, void** type) { return fork_guard::guarded(get_obj_type_)(handle, type); }
    int32_t get_stc_type(void* handle, void** type) { return fork_guard::guarded(get_stc_type_)(handle, type); }
    void dispose(void* handle) { fork_guard::guarded(dispose_)(handle); }

    ObjectHost(const ObjectHost&) = delete;
    ObjectHost& operator=(const ObjectHost&) = delete;

private:
    ObjectHost();
    // Binds one member; on failure it also sets not_valid_, with the reason left in message_.
    bool set_method_ptr(const char* member, void** slot);

    int32_t (*to_string_of_obj_)(void*, PyObject**) = nullptr;
    int32_t (*to_string_of_stc_)(void*, PyObject**) = nullptr;
    int32_t (*get_hash_of_obj_)(void*) = nullptr;
    int32_t (*get_hash_of_stc_)(void*) = nullptr;
    uint8_t (*equals_of_obj_)(void*, VariantArg*) = nullptr;
    uint8_t (*equals_of_stc_)(void*, VariantArg*) = nullptr;
    // Already untyped, so its address goes into the binding table without a cast.
    void* is_type_of_ = nullptr;
    void* get_type_name_ = nullptr;
    int32_t (*get_obj_type_)(void*, void**) = nullptr;
    int32_t (*get_stc_type_)(void*, void**) = nullptr;
    void (*dispose_)(void*) = nullptr;

    // Kept as the pointer ExchangeHost returned, neither copied nor freed here, so that text must
    // outlive the binding.
    const char* assembly_ = nullptr;
    bool not_valid_ = false;
    std::string message_;
};
