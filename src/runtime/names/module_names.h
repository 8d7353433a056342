// The module's own interned names, kept for the life of the process.
#pragma once

#include "runtime/names/interned_names.h"

extern "C" {
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_C6067AD5;  // "zorvik.vestrel"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_15FC0AB4;  // "zorvik.tethra"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_1DFEF1EF;  // "Type"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_E80999FE;  // "Object"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_BEAD0F5C;  // "Enum"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_C22C1F54;  // "name"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_8AFFC383;  // "indices"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_8A17BCC3;  // "to_mesh"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_98BB0B47;  // "direction"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_B400BD67;  // "target"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_19F21125;  // "bind_pipeline"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_FCF21BA2;  // "bind_vertex_buffer"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_0260A5B0;  // "bind_index_buffer"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_B5AA1AEE;  // "bind_descriptor_set"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_9DC6F508;  // "draw"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_B4418D04;  // "draw_index"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_911FFC82;  // "push_constants"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_E4E8820A;  // "add"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_B1E7EE3A;  // "get_decoders"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_739475D0;  // "get_encoders"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_317CAEB9;  // "decode"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_C3B770C2;  // "encode"
extern ORBYTE_EXPORT_DATA PyObject* PyWrpIdUcsO_F5216B0F;  // "file_extension"
}

// Interns the names above.
void wrpPyj_mlof_FFFFFF_dynamic_ucso();
