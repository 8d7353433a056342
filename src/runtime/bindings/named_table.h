// A binding table reached by member name. A concrete table names its shim (kShim)
// and its members in binding order (kMembers); every forwarder finds its slot by
// member name at compile time, so a table that does not bind a member cannot be
// asked for it, and a binding order can change without touching its callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "runtime/bindings/binding_table.h"

namespace bindings {

constexpr size_t kNoSlot = static_cast<size_t>(-1);

// A member name as a template argument.
template <size_t N>
struct MemberName {
    constexpr MemberName(const char (&text)[N]) {
        for (size_t i = 0; i < N; ++i) value[i] = text[i];
    }
    char value[N];
};

constexpr bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The slot of `member` in a binding order, or kNoSlot.
template <size_t N>
constexpr size_t slot_in(const char* const (&members)[N], const char* member) {
    for (size_t i = 0; i < N; ++i) {
        if (same_text(members[i], member)) return i;
    }
    return kNoSlot;
}

template <class Self>
class NamedTable {
public:
    // Built on first use; C++ destroys it at exit, after everything built later.
    static const auto& get_instance() {
        static const BindingTable<std::size(Self::kMembers)> table(Self::kShim, Self::kMembers);
        return table;
    }

    // The member, by name: the entry point takes exactly Args and returns R.
    template <MemberName member, class R = int32_t, class... Args>
    static R forward(Args... args) {
        constexpr size_t slot = slot_in(Self::kMembers, member.value);
        static_assert(slot != kNoSlot, "the table does not bind this member");
        return get_instance().template fn<R (*)(Args...)>(slot)(args...);
    }
};

}  // namespace bindings

// The validity query every `..._is_not_valid(std::string&)` export of a named table answers.
template <class Table>
bool named_table_is_not_valid(std::string& message) {
    return table_is_not_valid(Table::get_instance(), message);
}
