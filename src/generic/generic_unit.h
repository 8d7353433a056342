// Everything a generated generic unit includes: the generic templates and the
// declarations of every wrapper type, whose converters the element forms name.
#pragma once

#include <string>

#include "generated/declarations.h"
#include "generic/element_forms.h"
#include "generic/conversions.h"
#include "generic/enumerators.h"
#include "generic/generic_tables.h"
#include "generic/optional_values.h"
#include "generic/typed_callbacks.h"
#include "runtime/callbacks/callback_tables.h"
#include "generic/list_interface.h"
#include "generic/lists.h"
#include "generic/arrays.h"
#include "runtime/bindings/host_state.h"
#include "runtime/sequences/type_methods.h"
#include "runtime/fixed/fixed_wrappers.h"
#include "runtime/objects/wrapper_base.h"

// The typed callbacks are reached by name from outside the module.
#define ORBYTE_CALLBACK __attribute__((visibility("default")))
