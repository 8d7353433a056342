/*
 * Holds a second set of interned strings, filled by a call of its own: running
 * fn_intern_static_ucso leaves these null. The identifiers do not show their text. The table below
 * binds the two, and the comments in the header only repeat it, so change both together.
 */
#include "runtime/names/module_names.h"

extern "C" {
// register_companion_types spells this module name in its own literals, so a new text here does
// not change which module it searches.
PyObject* PyWrpIdUcsO_C6067AD5 = nullptr;
PyObject* PyWrpIdUcsO_15FC0AB4 = nullptr;
PyObject* PyWrpIdUcsO_1DFEF1EF = nullptr;
PyObject* PyWrpIdUcsO_E80999FE = nullptr;
PyObject* PyWrpIdUcsO_BEAD0F5C = nullptr;
PyObject* PyWrpIdUcsO_C22C1F54 = nullptr;
PyObject* PyWrpIdUcsO_8AFFC383 = nullptr;
PyObject* PyWrpIdUcsO_8A17BCC3 = nullptr;
PyObject* PyWrpIdUcsO_98BB0B47 = nullptr;
PyObject* PyWrpIdUcsO_B400BD67 = nullptr;
PyObject* PyWrpIdUcsO_19F21125 = nullptr;
PyObject* PyWrpIdUcsO_FCF21BA2 = nullptr;
PyObject* PyWrpIdUcsO_0260A5B0 = nullptr;
PyObject* PyWrpIdUcsO_B5AA1AEE = nullptr;
PyObject* PyWrpIdUcsO_9DC6F508 = nullptr;
PyObject* PyWrpIdUcsO_B4418D04 = nullptr;
PyObject* PyWrpIdUcsO_911FFC82 = nullptr;
PyObject* PyWrpIdUcsO_E4E8820A = nullptr;
PyObject* PyWrpIdUcsO_B1E7EE3A = nullptr;
PyObject* PyWrpIdUcsO_739475D0 = nullptr;
PyObject* PyWrpIdUcsO_317CAEB9 = nullptr;
PyObject* PyWrpIdUcsO_C3B770C2 = nullptr;
PyObject* PyWrpIdUcsO_F5216B0F = nullptr;
}

namespace {

struct ModuleName {
    PyObject** slot;
    const char* text;
};

// Rows may change order freely, but a global without a row stays null after the interning call.
const ModuleName kModuleNames[] = {
    {&PyWrpIdUcsO_C6067AD5, "zorvik.vestrel"},
    {&PyWrpIdUcsO_15FC0AB4, "zorvik.tethra"},
    {&PyWrpIdUcsO_1DFEF1EF, "Type"},
    {&PyWrpIdUcsO_E80999FE, "Object"},
    {&PyWrpIdUcsO_BEAD0F5C, "Enum"},
    {&PyWrpIdUcsO_C22C1F54, "name"},
    {&PyWrpIdUcsO_8AFFC383, "indices"},
    {&PyWrpIdUcsO_8A17BCC3, "to_mesh"},
    {&PyWrpIdUcsO_98BB0B47, "direction"},
    {&PyWrpIdUcsO_B400BD67, "target"},
    {&PyWrpIdUcsO_19F21125, "bind_pipeline"},
    {&PyWrpIdUcsO_FCF21BA2, "bind_vertex_buffer"},
    {&PyWrpIdUcsO_0260A5B0, "bind_index_buffer"},
    {&PyWrpIdUcsO_B5AA1AEE, "bind_descriptor_set"},
    {&PyWrpIdUcsO_9DC6F508, "draw"},
    {&PyWrpIdUcsO_B4418D04, "draw_index"},
    {&PyWrpIdUcsO_911FFC82, "push_constants"},
    {&PyWrpIdUcsO_E4E8820A, "add"},
    {&PyWrpIdUcsO_B1E7EE3A, "get_decoders"},
    {&PyWrpIdUcsO_739475D0, "get_encoders"},
    {&PyWrpIdUcsO_317CAEB9, "decode"},
    {&PyWrpIdUcsO_C3B770C2, "encode"},
    {&PyWrpIdUcsO_F5216B0F, "file_extension"},
};

}  // namespace

// Call with the GIL held. Filled slots are skipped, so a repeated call takes no further
// references, while a slot whose string could not be made is tried again.
void wrpPyj_mlof_FFFFFF_dynamic_ucso() {
    for (const ModuleName& name : kModuleNames) {
        if (*name.slot == nullptr) *name.slot = PyUnicode_InternFromString(name.text);
    }
}
