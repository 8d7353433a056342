/*
 * Turns a lookup of a managed member by name into a yes-or-no answer plus a message. A forked
 * child is turned away before the host is touched, then the host is obtained, and only then is the
 * member looked up.
 */
#include "member_binding.h"

#include <exception>

#include "fork_guard.h"
#include "host_environment.h"

std::string missing_method_error_message(const char* assembly, const char* type, const char* member,
                                         int code) {
    std::string text = "While initializing the host for the '";
    text += type;
    text += " (Assembly=";
    text += assembly;
    text += ")' type, an error occurred - Method '";
    text += member;
    text += "' not found (error=" + std::to_string(code) + ")";
    return text;
}

bool bind_member(const char* assembly, const char* type, const char* member, void** slot,
                 std::string& message) {
    if (fork_guard::in_forked_child()) {
        message = fork_guard::kRefusalMessage;
        return false;
    }
    int code;
    try {
        // Called without arguments, so a host that nothing has started yet is started here with
        // the default folders.
        code = HostEnvironment::instance().try_create_delegate(assembly, type, member, slot);
    } catch (const std::exception& e) {
        message = e.what();  // the host could not be started for this binding
        return false;
    }
    if (code == 0) return true;
    message = missing_method_error_message(assembly, type, member, code);
    return false;
}
