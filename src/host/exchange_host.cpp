/*
 * Fills a table of function pointers from one managed type, after which the inline wrappers of the
 * class call straight through them. Those wrappers test no slot for null, so initialize must have
 * returned true before any of them is used.
 */
#include "exchange_host.h"

#include "member_binding.h"

namespace {
constexpr char kTypeName[] = "Zorvik.Tesmar.Interop.ExchangeHost";

// Lets the binder write a typed function pointer through the untyped slot it expects.
template <class Fn>
void** slot_of(Fn& fn) {
    return reinterpret_cast<void**>(&fn);
}
}  // namespace

ExchangeHost& ExchangeHost::get_instance() {
    static ExchangeHost host;
    return host;
}

bool ExchangeHost::set_method_ptr(const char* member, void** slot) {
    return bind_member(assembly_, kTypeName, member, slot, message_);
}

bool ExchangeHost::initialize(const char* assembly) {
    // Only the pointer is kept, so the caller's string must outlive this object.
    assembly_ = assembly;
    // FreeInstance is bound twice, so instances and structs are released through the same managed
    // member.
    const MemberBinding members[] = {
        {"GetTypeName", &get_type_name_},
        {"SetExceptionCallback", slot_of(set_exception_callback_)},
        {"SetCatchAndClearErrorCallback", slot_of(set_catch_and_clear_error_callback_)},
        {"SetU16StrBuilderCallback", slot_of(set_u16_bytes_builder_callback_)},
        {"SetPyUnraisableStrBuilderCallback", slot_of(set_py_unraisable_str_builder_)},
        {"SetPyStrBuilderCallback", slot_of(set_py_str_builder_callback_)},
        {"SetPyBytesBuilderCallback", slot_of(set_py_bytes_builder_callback_)},
        {"SetPyObjApiCallbacks", slot_of(set_py_obj_api_callbacks_)},
        {"SetPyStaticCallbacks", slot_of(set_py_static_callbacks_)},
        {"SetPyGenericCallbacks", slot_of(set_py_generic_callbacks_)},
        {"SetPyToCsReglTpFx", slot_of(set_regltp_pytocsfx_)},
        {"FreeInstance", slot_of(free_instance_)},
        {"FreeInstance", slot_of(free_struct_)},
        {"InitServices", slot_of(init_services_)},
        {"BoxStcTarget", &box_stc_target_},
    };
    // Stops at the first failure; slots bound before it keep their new values.
    for (const MemberBinding& m : members) {
        if (!set_method_ptr(m.member, m.slot)) return false;
    }
    return true;
}
