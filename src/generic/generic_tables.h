// The binding tables of the generic wrappers, `PyHost_gn_<Kind>_<TAG>`: one process-
// wide table per kind and element tag on the shim "Zorvik.Tesmar.Generic.SiApi<Kind>_<TAG>".
// A generated table names its shim (kShim) and its members in binding order
// (kMembers); every forwarder finds its slot by member name at compile time, so a
// table that does not bind a member cannot be asked for it.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/bindings/named_table.h"
#include "runtime/values/records.h"

namespace gn {

// Form: the element form of the kind's element outputs (element_forms.h).
// HandleTypeTest: whether "btp_IsAssignable" takes a bare handle (the array and List
// kinds) rather than a VariantArg.
template <class Self, class Form, bool HandleTypeTest = false>
class GenericTable : public bindings::NamedTable<Self> {
    using Named = bindings::NamedTable<Self>;

public:
    // ---- enumerator
    static int32_t move_next(void* enumerator, typename Form::Out* item) {
        return Named::template forward<"MoveNext">(enumerator, item);
    }
    // ---- enumerable
    static int32_t get_enumerator(void* enumerable, VariantArg* out) {
        return Named::template forward<"GetEnumerator">(enumerable, out);
    }
    // ---- type members
    static int32_t btp_TypeOf(void** type_handle) { return Named::template forward<"btp_TypeOf">(type_handle); }
    static int32_t btp_CastTo(VariantArg* value, void** out) {
        return Named::template forward<"btp_CastTo">(value, out);
    }
    static int32_t btp_CastAs(VariantArg* value, void** out) {
        return Named::template forward<"btp_CastAs">(value, out);
    }
    static int32_t btp_IsAssignable(VariantArg* value) {
        static_assert(!HandleTypeTest, "this kind tests a bare handle");
        return Named::template forward<"btp_IsAssignable">(value);
    }
    static int32_t btp_IsAssignable(void* handle) {
        static_assert(HandleTypeTest, "this kind tests a VariantArg");
        return Named::template forward<"btp_IsAssignable">(handle);
    }
};

// The validity query every `..._is_not_valid(std::string&)` export answers.
template <class Table>
bool is_not_valid(std::string& message) {
    return named_table_is_not_valid<Table>(message);
}

}  // namespace gn
