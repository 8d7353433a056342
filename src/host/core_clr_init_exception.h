// Failure of coreclr_wrap_initialize, with the domain and its properties in the message.
#pragma once

#include <exception>
#include <string>

class CoreClrInitException : public std::exception {
public:
    CoreClrInitException(int code, const std::string& executable_path, const char* domain_name,
                         int property_count, const char* const* keys, const char* const* values);
    ~CoreClrInitException() override = default;
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};
