// Everything a generated wrapper unit includes: the template and the declarations
// of every wrapper type, through which the types reach one another.
#pragma once

#include <string>

#include "calls.h"
#include "enums.h"
#include "generated/declarations.h"
#include "helpers.h"
#include "interface_members.h"
#include "pyinterfaces.h"
#include "runtime/bindings/binding_table.h"
#include "runtime/fixed/fixed_collections.h"
#include "runtime/fixed/fixed_wrappers.h"
#include "runtime/bindings/host_state.h"
#include "runtime/names/module_names.h"
#include "type_helper_sets.h"
#include "type_objects.h"
#include "value_forms.h"
#include "value_types.h"

namespace wt = wrapper_template;
