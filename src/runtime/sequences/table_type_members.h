// The type members ("btp_...") of the fixed binding tables. Every fixed shim binds
// them one after the other from some slot on, so their forwarders are written once
// here: a table class derives from the form it has, naming itself (for its
// get_instance()) and the slot of its "btp_IsAssignable".
//   interface form: the value to test or convert travels as a VariantArg;
//   class form:     the object travels as a bare handle, and "btp_ReInterpretObj" is bound too.
// Each table's source checks with type_members_in_place that its binding order has
// the members where its base reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/values/records.h"

namespace fixed_tables {

// The entry point bound at `slot` of Self's table, called with `args`.
template <class Self, class Fn, class... Args>
int32_t call_slot(size_t slot, Args... args) {
    return Self::get_instance().template fn<Fn>(slot)(args...);
}

constexpr bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Whether `members` (a table's binding order) holds Table's type members where its base reads them.
template <class Table, size_t N>
constexpr bool type_members_in_place(const char* const (&members)[N]) {
    constexpr size_t first = Table::kFirstTypeMember;
    constexpr size_t count = sizeof(Table::kTypeMembers) / sizeof(Table::kTypeMembers[0]);
    if (first + count > N) return false;
    for (size_t i = 0; i < count; ++i) {
        if (!same_text(members[first + i], Table::kTypeMembers[i])) return false;
    }
    return true;
}

}  // namespace fixed_tables

template <class Self, size_t First>
class InterfaceTypeMembers {
public:
    static constexpr size_t kFirstTypeMember = First;
    static constexpr const char* kTypeMembers[] = {"btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs"};

    static int32_t btp_IsAssignable(VariantArg* value) {
        return fixed_tables::call_slot<Self, int32_t (*)(VariantArg*)>(First, value);
    }
    static int32_t btp_TypeOf(void** type_handle) {
        return fixed_tables::call_slot<Self, int32_t (*)(void**)>(First + 1, type_handle);
    }
    static int32_t btp_CastTo(VariantArg* value, void** out) {
        return fixed_tables::call_slot<Self, int32_t (*)(VariantArg*, void**)>(First + 2, value, out);
    }
    static int32_t btp_CastAs(VariantArg* value, void** out) {
        return fixed_tables::call_slot<Self, int32_t (*)(VariantArg*, void**)>(First + 3, value, out);
    }
};

template <class Self, size_t First>
class ClassTypeMembers {
public:
    static constexpr size_t kFirstTypeMember = First;
    static constexpr const char* kTypeMembers[] = {"btp_IsAssignable", "btp_TypeOf", "btp_CastTo",
                                                   "btp_ReInterpretObj", "btp_CastAs"};

    static int32_t btp_IsAssignable(void* handle) {
        return fixed_tables::call_slot<Self, int32_t (*)(void*)>(First, handle);
    }
    static int32_t btp_TypeOf(void** type_handle) {
        return fixed_tables::call_slot<Self, int32_t (*)(void**)>(First + 1, type_handle);
    }
    static int32_t btp_CastTo(VariantArg* value, void** out) {
        return fixed_tables::call_slot<Self, int32_t (*)(VariantArg*, void**)>(First + 2, value, out);
    }
    static int32_t btp_ReInterpretObj(void* object_handle, void** out) {
        return fixed_tables::call_slot<Self, int32_t (*)(void*, void**)>(First + 3, object_handle, out);
    }
    static int32_t btp_CastAs(void* handle, void** out) {
        return fixed_tables::call_slot<Self, int32_t (*)(void*, void**)>(First + 4, handle, out);
    }
};
