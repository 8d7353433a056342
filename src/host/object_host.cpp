/*
 * Fills a table of function pointers for the managed object service while its single instance is
 * constructed. The first member that fails stops the binding and marks the instance not valid;
 * nothing is retried, as the static is constructed only once.
 */
#include "object_host.h"

#include "exchange_host.h"
#include "member_binding.h"

namespace {
constexpr char kTypeName[] = "Zorvik.Tesmar.Interop.ObjectHost";

template <class Fn>
void** slot_of(Fn& fn) {
    // Lets one binding routine fill pointers of different signatures by treating each one's
    // storage as an untyped slot.
    return reinterpret_cast<void**>(&fn);
}
}  // namespace

ObjectHost& ObjectHost::get_instance() {
    static ObjectHost host;
    return host;
}

bool ObjectHost::set_method_ptr(const char* member, void** slot) {
    if (bind_member(assembly_, kTypeName, member, slot, message_)) return true;
    not_valid_ = true;
    return false;
}

ObjectHost::ObjectHost() : assembly_(ExchangeHost::get_instance().get_assembly_name()) {
    const MemberBinding members[] = {
        {"ToStringOfObj", slot_of(to_string_of_obj_)},
        {"ToStringOfStc", slot_of(to_string_of_stc_)},
        {"GetHashOfObj", slot_of(get_hash_of_obj_)},
        {"GetHashOfStc", slot_of(get_hash_of_stc_)},
        {"IsEqualsOfObj", slot_of(equals_of_obj_)},
        {"IsEqualsOfStc", slot_of(equals_of_stc_)},
        {"IsTypeOf", &is_type_of_},
        {"GetTypeName", &get_type_name_},
        {"GetObjType", slot_of(get_obj_type_)},
        {"GetStcType", slot_of(get_stc_type_)},
        {"Dispose", slot_of(dispose_)},
    };
    // Returning early keeps the first failure's message from being overwritten by a later one.
    for (const MemberBinding& m : members) {
        if (!set_method_ptr(m.member, m.slot)) return;
    }
}
