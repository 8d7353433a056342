// Everything a generated wrapper unit includes: the template and the declarations
// of every wrapper type, through which the types reach one another.
#pragma once

#include <string>

#include "calls.h"
#include "enums.h"
#include "generated/declarations.h"
#include "helpers.h"
#include "pyinterfaces.h"
#include "runtime/binding_table.h"
#include "runtime/fixed_wrappers.h"
#include "runtime/host_state.h"
#include "runtime/module_names.h"
#include "type_objects.h"

namespace wt = wrapper_template;
