// The type members ("btp_...") of the fixed binding tables, forwarded by name: a
// table class derives from the form it has, beside bindings::NamedTable.
//   interface form: the value to test or convert travels as a VariantArg;
//   class form:     the object travels as a bare handle, and "btp_ReInterpretObj" is bound too.
#pragma once

#include <cstdint>

#include "runtime/values/records.h"

// What both forms take alike.
template <class Self>
class TypeMembersOfEitherForm {
public:
    static int32_t btp_TypeOf(void** type_handle) { return Self::template forward<"btp_TypeOf">(type_handle); }
    static int32_t btp_CastTo(VariantArg* value, void** out) { return Self::template forward<"btp_CastTo">(value, out); }
};

template <class Self>
class InterfaceTypeMembers : public TypeMembersOfEitherForm<Self> {
public:
    static int32_t btp_IsAssignable(VariantArg* value) { return Self::template forward<"btp_IsAssignable">(value); }
    static int32_t btp_CastAs(VariantArg* value, void** out) { return Self::template forward<"btp_CastAs">(value, out); }
};

template <class Self>
class ClassTypeMembers : public TypeMembersOfEitherForm<Self> {
public:
    static int32_t btp_IsAssignable(void* handle) { return Self::template forward<"btp_IsAssignable">(handle); }
    static int32_t btp_ReInterpretObj(void* object_handle, void** out) {
        return Self::template forward<"btp_ReInterpretObj">(object_handle, out);
    }
    static int32_t btp_CastAs(void* handle, void** out) { return Self::template forward<"btp_CastAs">(handle, out); }
};
