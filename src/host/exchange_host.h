// Binding of the managed exchange service: callback registration, service
// start-up and release of managed handles.
#pragma once

#include <string>

#include "fork_guard.h"

class ExchangeHost {
public:
    static ExchangeHost& get_instance();

    // Binds every member anew; true only when all were bound.
    bool initialize(const char* assembly);
    const std::string& error_msg() const { return message_; }
    const char* get_assembly_name() const { return assembly_; }

    void set_exception_callback(void* fn) { set_exception_callback_(fn); }
    void set_catch_and_clear_error_callback(void* fn) { set_catch_and_clear_error_callback_(fn); }
    void set_u16_bytes_builder_callback(void* fn) { set_u16_bytes_builder_callback_(fn); }
    void set_py_str_builder_callback(void* fn) { set_py_str_builder_callback_(fn); }
    void set_py_unraisable_str_builder(void* fn) { set_py_unraisable_str_builder_(fn); }
    void set_py_bytes_builder_callback(void* fn) { set_py_bytes_builder_callback_(fn); }
    void set_py_obj_api_callbacks(void* const* table) { set_py_obj_api_callbacks_(table); }
    void set_py_static_callbacks(void* const* const* tables) { set_py_static_callbacks_(tables); }
    void set_py_generic_callbacks(void* const* const* tables) { set_py_generic_callbacks_(tables); }
    void set_regltp_pytocsfx(void* const* table) { set_regltp_pytocsfx_(table); }
    // Releases run from deallocators, so a forked child skips them without a word:
    // the handles die with the child.
    void free_instance(void* handle) {
        if (!fork_guard::in_forked_child()) free_instance_(handle);
    }
    void free_struct(void* handle) {
        if (!fork_guard::in_forked_child()) free_struct_(handle);
    }
    void init_services() { init_services_(); }

    ExchangeHost(const ExchangeHost&) = delete;
    ExchangeHost& operator=(const ExchangeHost&) = delete;

private:
    using set_fn = void (*)(void*);
    using set_table_fn = void (*)(void* const*);
    using set_tables_fn = void (*)(void* const* const*);
    using handle_fn = void (*)(void*);

    ExchangeHost() = default;
    bool set_method_ptr(const char* member, void** slot);

    // Slot order; the binding order differs (the unraisable-string builder is bound
    // before the string builder).
    void* get_type_name_ = nullptr;
    set_fn set_exception_callback_ = nullptr;
    set_fn set_catch_and_clear_error_callback_ = nullptr;
    set_fn set_u16_bytes_builder_callback_ = nullptr;
    set_fn set_py_str_builder_callback_ = nullptr;
    set_fn set_py_unraisable_str_builder_ = nullptr;
    set_fn set_py_bytes_builder_callback_ = nullptr;
    set_table_fn set_py_obj_api_callbacks_ = nullptr;
    set_tables_fn set_py_static_callbacks_ = nullptr;
    set_tables_fn set_py_generic_callbacks_ = nullptr;
    set_table_fn set_regltp_pytocsfx_ = nullptr;
    handle_fn free_instance_ = nullptr;
    handle_fn free_struct_ = nullptr;
    void (*init_services_)() = nullptr;
    void* box_stc_target_ = nullptr;

    const char* assembly_ = nullptr;
    std::string message_;
};
