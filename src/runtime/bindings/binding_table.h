// A binding table: the managed entry points of one shim type, bound by name on
// first use in a fixed order, stopping at the first member that cannot be bound.
// Concrete tables (PyHost_ph_<Kind>, PyHost_cs_<HASH>_<Class>, PyHost_gn_<Kind>_<HASH>)
// hold one process-wide BindingTable and forward to its slots.
#pragma once

#include <cstddef>
#include <string>

#include "host/exchange_host.h"
#include "host/fork_guard.h"
#include "host/member_binding.h"

template <size_t N>
class BindingTable {
public:
    BindingTable(const char* type_name, const char* const (&members)[N])
        : assembly_(ExchangeHost::get_instance().get_assembly_name()) {
        // first needed in a forked child: nothing is bound, and every slot refuses there
        if (fork_guard::in_forked_child()) return;
        for (size_t i = 0; i < N; ++i) {
            if (!bind_member(assembly_, type_name, members[i], &slots_[i], message_)) {
                not_valid_ = true;
                return;
            }
        }
    }
    BindingTable(const BindingTable&) = delete;
    BindingTable& operator=(const BindingTable&) = delete;

    bool is_not_valid() const { return not_valid_; }
    const std::string& error_msg() const { return message_; }
    const char* assembly() const { return assembly_; }

    // The slot's function pointer, typed by the caller; in a forked child a
    // function of that type that raises the refusal instead. Callers reach a slot
    // only through a valid table (no wrapper of an invalid type can exist).
    template <class Fn>
    Fn fn(size_t slot) const {
        return fork_guard::guarded(reinterpret_cast<Fn>(slots_[slot]));
    }

private:
    void* slots_[N] = {};
    const char* assembly_;
    bool not_valid_ = false;
    std::string message_;
};

// Copies the table's state into `message` and answers its not-valid flag: the
// contract of every `..._is_not_valid(std::string&)` validity query.
template <class Table>
bool table_is_not_valid(const Table& table, std::string& message) {
    if (!table.is_not_valid()) return false;
    message = table.error_msg();
    return true;
}
