// The binding contract shared by every binding object: members are bound one
// after another by name; the first one that cannot be bound ends the binding
// and records its message.
#pragma once

#include <string>

std::string missing_method_error_message(const char* assembly, const char* type, const char* member,
                                         int code);

struct MemberBinding {
    const char* member;
    void** slot;
};

// One step of the contract: true when `member` was bound into `slot`; otherwise
// `message` holds the missing-method text.
bool bind_member(const char* assembly, const char* type, const char* member, void** slot,
                 std::string& message);
