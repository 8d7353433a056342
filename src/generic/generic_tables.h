// The binding tables of the generic wrappers, `PyHost_gn_<Kind>_<TAG>`: one process-
// wide table per kind and element tag on the shim "Zorvik.Tesmar.Generic.SiApi<Kind>_<TAG>".
// A generated table names its shim (kShim) and its members in binding order
// (kMembers); every forwarder finds its slot by member name at compile time, so a
// table that does not bind a member cannot be asked for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "runtime/bindings/binding_table.h"
#include "runtime/sequences/table_type_members.h"
#include "runtime/values/records.h"

namespace gn {

constexpr size_t kNoSlot = static_cast<size_t>(-1);

// A member name as a template argument.
template <size_t N>
struct MemberName {
    constexpr MemberName(const char (&text)[N]) {
        for (size_t i = 0; i < N; ++i) value[i] = text[i];
    }
    char value[N];
};

template <class Self>
constexpr size_t slot_of(const char* member) {
    for (size_t i = 0; i < std::size(Self::kMembers); ++i) {
        if (fixed_tables::same_text(Self::kMembers[i], member)) return i;
    }
    return kNoSlot;
}

// Form: the element form of the kind's element outputs (element_forms.h).
// HandleTypeTest: whether "btp_IsAssignable" takes a bare handle (the array and List
// kinds) rather than a VariantArg.
template <class Self, class Form, bool HandleTypeTest = false>
class GenericTable {
public:
    // Built on first use; C++ destroys it at exit, after everything built later.
    static const auto& get_instance() {
        static const BindingTable<std::size(Self::kMembers)> table(Self::kShim, Self::kMembers);
        return table;
    }

    // ---- enumerator
    static int32_t move_next(void* enumerator, typename Form::Out* item) {
        return call<"MoveNext", int32_t (*)(void*, typename Form::Out*)>(enumerator, item);
    }
    // ---- enumerable
    static int32_t get_enumerator(void* enumerable, VariantArg* out) {
        return call<"GetEnumerator", int32_t (*)(void*, VariantArg*)>(enumerable, out);
    }
    // ---- type members
    static int32_t btp_TypeOf(void** type_handle) { return call<"btp_TypeOf", int32_t (*)(void**)>(type_handle); }
    static int32_t btp_CastTo(VariantArg* value, void** out) {
        return call<"btp_CastTo", int32_t (*)(VariantArg*, void**)>(value, out);
    }
    static int32_t btp_CastAs(VariantArg* value, void** out) {
        return call<"btp_CastAs", int32_t (*)(VariantArg*, void**)>(value, out);
    }
    static int32_t btp_IsAssignable(VariantArg* value) {
        static_assert(!HandleTypeTest, "this kind tests a bare handle");
        return call<"btp_IsAssignable", int32_t (*)(VariantArg*)>(value);
    }
    static int32_t btp_IsAssignable(void* handle) {
        static_assert(HandleTypeTest, "this kind tests a VariantArg");
        return call<"btp_IsAssignable", int32_t (*)(void*)>(handle);
    }

    // Any other member, by name: the entry point takes exactly Args and returns R.
    template <MemberName member, class R = int32_t, class... Args>
    static R forward(Args... args) {
        constexpr size_t slot = slot_of<Self>(member.value);
        static_assert(slot != kNoSlot, "the table does not bind this member");
        return get_instance().template fn<R (*)(Args...)>(slot)(args...);
    }

private:
    template <MemberName member, class Fn, class... Args>
    static int32_t call(Args... args) {
        constexpr size_t slot = slot_of<Self>(member.value);
        static_assert(slot != kNoSlot, "the table does not bind this member");
        return get_instance().template fn<Fn>(slot)(args...);
    }
};

// The validity query every `..._is_not_valid(std::string&)` export answers.
template <class Table>
bool is_not_valid(std::string& message) {
    return table_is_not_valid(Table::get_instance(), message);
}

}  // namespace gn
