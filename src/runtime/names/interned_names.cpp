/*
 * Keeps one global Python string for each fixed text the runtime uses, so that a lookup can pass a
 * ready str instead of building one from C text every time. The globals start null because no str
 * can be made before the interpreter is up. The table ties the address of each global to its text,
 * and fn_intern_static_ucso walks it to fill them, so a new name needs both a global and a row.
 */
#include "runtime/names/interned_names.h"

extern "C" {
PyObject* PyWrpIdStr_Empty = nullptr;
PyObject* PyWrpIdRawIo_Write = nullptr;
PyObject* PyWrpIdRawIo_ReadInto = nullptr;
PyObject* PyWrpIdRawIo_Seek = nullptr;
PyObject* PyWrpIdRawIo_Flush = nullptr;
PyObject* PyWrpIdRawIo_Close = nullptr;
PyObject* PyWrpIdRawIo_Closed = nullptr;
PyObject* PyWrpIdRawIo_Readable = nullptr;
PyObject* PyWrpIdRawIo_Writable = nullptr;
PyObject* PyWrpIdRawIo_Seekable = nullptr;
PyObject* PyWrpIdRawIo_Tell = nullptr;
PyObject* PyWrpIdRawIo_Truncate = nullptr;
// The value under this name in a type's own dictionary picks the kind:
// fn_is_instance_has_host_markattr gives 0 for None and 1 for Ellipsis. Base types are not
// searched, so a subclass needs a marker of its own.
PyObject* PyWrpIdMarkattr_ZorvikClrHost = nullptr;
PyObject* PyWrpIdMarkattr_ZorvikClrCastableObj = nullptr;
// Two sorts of value sit under this name. Ellipsis sends extract_handle to the record inside the
// object, while a safe target handle set on an instance is itself asked for the handle.
PyObject* PyWrpIdMarkattr_Handle = nullptr;
PyObject* PyWrpIdTypeName_EnumType = nullptr;
PyObject* PyWrpIdTypeName_IntEnum = nullptr;
PyObject* PyWrpIdTypeName_IntFlag = nullptr;
PyObject* PyWrpIdTypeName_Uuid = nullptr;
PyObject* PyWrpIdTypeName_Decimal = nullptr;
PyObject* PyWrpIdTypeName_DecimalTuple = nullptr;
PyObject* PyWrpIdTypeName_RawIOBase = nullptr;
PyObject* PyWrpIdTypeName_BufferedIOBase = nullptr;
PyObject* PyWrpIdTypeName_BytesAsStream = nullptr;
// Has the same text as PyWrpIdModuleName_DateTime. Interning gives one str for both, so the two
// slots hold equal pointers, each with its own reference, and a pointer comparison cannot tell the
// type name from the module name.
PyObject* PyWrpIdTypeName_DateTime = nullptr;
PyObject* PyWrpIdTypeName_TimeZone = nullptr;
PyObject* PyWrpIdTypeName_PurePath = nullptr;
// Python's UUID has both bytes and bytes_le, and they differ in the order of the first three
// fields: a UUID starting 00112233 begins 33 22 11 00 in bytes_le. The two texts are not
// interchangeable.
PyObject* PyWrpIdUuid_BytesLe = nullptr;
// For Decimal("1.25"), as_tuple gives sign 0, digits (1, 2, 5) and exponent -2. For infinities and
// NaNs the exponent is a letter, not an int.
PyObject* PyWrpIdDecimal_Exponent = nullptr;
PyObject* PyWrpIdDecimal_Sign = nullptr;
PyObject* PyWrpIdDecimal_Digits = nullptr;
PyObject* PyWrpIdDecimal_AsTuple = nullptr;
PyObject* PyWrpIdDateTime_Tzinfo = nullptr;
PyObject* PyWrpIdDateTime_UtcOffset = nullptr;
PyObject* PyWrpIdDateTime_Utc = nullptr;
PyObject* PyWrpIdList_Extend = nullptr;
PyObject* PyWrpIdList_Pop = nullptr;
PyObject* PyWrpIdList_Clear = nullptr;
PyObject* PyWrpIdList_Remove = nullptr;
PyObject* PyWrpIdList_Index = nullptr;
PyObject* PyWrpIdOsPath_DirName = nullptr;
PyObject* PyWrpIdOsPath_Join = nullptr;
PyObject* PyWrpIdTraceBack_FormatException = nullptr;
PyObject* PyWrpIdTraceBack_FormatExceptionOnly = nullptr;
// The text is "FormatCallbackException", unlike the format_exception names above, so search by the
// table's text and not by this identifier.
PyObject* PyWrpIdTraceBack_FormatExceptionWarning = nullptr;
PyObject* PyWrpIdTraceBack_Unknown = nullptr;
PyObject* PyWrpIdType_Qualname = nullptr;
PyObject* PyWrpIdWeakref_Finalize = nullptr;
PyObject* PyWrpIdOwn_Version = nullptr;
PyObject* PyWrpIdOwn_BackwardCompatibilityThreshold = nullptr;
PyObject* PyWrpIdCastMeth_TypeOf = nullptr;
PyObject* PyWrpIdCastMeth_AsUniEnum = nullptr;
PyObject* PyWrpIdCastMeth_AssertTp = nullptr;
PyObject* PyWrpIdCastMeth_GetTpExtraBind = nullptr;
PyObject* PyWrpIdCastMeth_GetTpExtraTie = nullptr;
PyObject* PyWrpIdModuleName_Enum = nullptr;
PyObject* PyWrpIdModuleName_Uuid = nullptr;
PyObject* PyWrpIdModuleName_Decimal = nullptr;
PyObject* PyWrpIdModuleName_Io = nullptr;
PyObject* PyWrpIdModuleName_DateTime = nullptr;
PyObject* PyWrpIdModuleName_PathLib = nullptr;
PyObject* PyWrpIdModuleName_ZorvikNexbase = nullptr;
PyObject* PyWrpIdModuleName_Weakref = nullptr;
PyObject* PyWrpIdModuleName_Builtins = nullptr;
// Filled last, although it is declared in the middle. Rows bind by address, so the two orders need
// not match.
PyObject* PyWrpIdModuleName_OsPath = nullptr;
PyObject* PyWrpIdFuncName_Super = nullptr;
PyObject* PyWrpIdObject_Repr = nullptr;
PyObject* PyWrpIdObject_Hash = nullptr;
PyObject* PyWrpIdObject_LT = nullptr;
PyObject* PyWrpIdObject_LE = nullptr;
PyObject* PyWrpIdObject_EQ = nullptr;
PyObject* PyWrpIdObject_NE = nullptr;
PyObject* PyWrpIdObject_GT = nullptr;
PyObject* PyWrpIdObject_GE = nullptr;
PyObject* PyWrpIdObject_Init = nullptr;
}

namespace {

struct InternedName {
    // Points at the global itself rather than holding its value, so the loop can write through a
    // row although the table is const.
    PyObject** slot;
    // Must be null-terminated UTF-8, since PyUnicode_InternFromString takes no length.
    const char* text;
};

// The order in which the names are interned.
const InternedName kNames[] = {
    {&PyWrpIdStr_Empty, ""},
    {&PyWrpIdRawIo_Write, "write"},
    {&PyWrpIdRawIo_ReadInto, "readinto"},
    {&PyWrpIdRawIo_Seek, "seek"},
    {&PyWrpIdRawIo_Flush, "flush"},
    {&PyWrpIdRawIo_Close, "close"},
    {&PyWrpIdRawIo_Closed, "closed"},
    {&PyWrpIdRawIo_Readable, "readable"},
    {&PyWrpIdRawIo_Writable, "writable"},
    {&PyWrpIdRawIo_Seekable, "seekable"},
    {&PyWrpIdRawIo_Tell, "tell"},
    {&PyWrpIdRawIo_Truncate, "truncate"},
    {&PyWrpIdMarkattr_ZorvikClrHost, "_zorvik_clr_host"},
    {&PyWrpIdMarkattr_ZorvikClrCastableObj, "_zorvik_clr_castable_obj"},
    {&PyWrpIdMarkattr_Handle, "_zrvsc2p_handle"},
    {&PyWrpIdTypeName_EnumType, "EnumType"},
    {&PyWrpIdTypeName_IntEnum, "IntEnum"},
    {&PyWrpIdTypeName_IntFlag, "IntFlag"},
    {&PyWrpIdTypeName_Uuid, "UUID"},
    {&PyWrpIdTypeName_Decimal, "Decimal"},
    {&PyWrpIdTypeName_DecimalTuple, "DecimalTuple"},
    {&PyWrpIdTypeName_RawIOBase, "RawIOBase"},
    {&PyWrpIdTypeName_BufferedIOBase, "BufferedIOBase"},
    {&PyWrpIdTypeName_BytesAsStream, "BytesAsStream"},
    {&PyWrpIdTypeName_DateTime, "datetime"},
    {&PyWrpIdTypeName_TimeZone, "timezone"},
    {&PyWrpIdTypeName_PurePath, "PurePath"},
    {&PyWrpIdUuid_BytesLe, "bytes_le"},
    {&PyWrpIdDecimal_Exponent, "exponent"},
    {&PyWrpIdDecimal_Sign, "sign"},
    {&PyWrpIdDecimal_Digits, "digits"},
    {&PyWrpIdDecimal_AsTuple, "as_tuple"},
    {&PyWrpIdDateTime_Tzinfo, "tzinfo"},
    {&PyWrpIdDateTime_UtcOffset, "utcoffset"},
    {&PyWrpIdDateTime_Utc, "utc"},
    {&PyWrpIdList_Extend, "extend"},
    {&PyWrpIdList_Pop, "pop"},
    {&PyWrpIdList_Clear, "clear"},
    {&PyWrpIdList_Remove, "remove"},
    {&PyWrpIdList_Index, "index"},
    {&PyWrpIdOsPath_DirName, "dirname"},
    {&PyWrpIdOsPath_Join, "join"},
    {&PyWrpIdTraceBack_FormatException, "format_exception"},
    {&PyWrpIdTraceBack_FormatExceptionOnly, "format_exception_only"},
    {&PyWrpIdTraceBack_FormatExceptionWarning, "FormatCallbackException"},
    {&PyWrpIdTraceBack_Unknown, "<unknown>"},
    {&PyWrpIdType_Qualname, "__qualname__"},
    {&PyWrpIdWeakref_Finalize, "finalize"},
    {&PyWrpIdOwn_Version, "VERSION"},
    {&PyWrpIdOwn_BackwardCompatibilityThreshold, "_BACKWARD_COMPATIBILITY_THRESHOLD"},
    {&PyWrpIdCastMeth_TypeOf, "_type_of"},
    {&PyWrpIdCastMeth_AsUniEnum, "_as_uni_enum"},
    {&PyWrpIdCastMeth_AssertTp, "_zrvsc2p_asserttp"},
    {&PyWrpIdCastMeth_GetTpExtraBind, "_zrvsc2p_gettpextrabind"},
    {&PyWrpIdCastMeth_GetTpExtraTie, "_zrvsc2p_gettpextratie"},
    {&PyWrpIdModuleName_Enum, "enum"},
    {&PyWrpIdModuleName_Uuid, "uuid"},
    {&PyWrpIdModuleName_Decimal, "decimal"},
    {&PyWrpIdModuleName_Io, "io"},
    {&PyWrpIdModuleName_DateTime, "datetime"},
    {&PyWrpIdModuleName_PathLib, "pathlib"},
    {&PyWrpIdModuleName_ZorvikNexbase, "zorvik.nexbase"},
    {&PyWrpIdModuleName_Weakref, "weakref"},
    {&PyWrpIdFuncName_Super, "super"},
    {&PyWrpIdModuleName_Builtins, "builtins"},
    {&PyWrpIdObject_Repr, "__repr__"},
    {&PyWrpIdObject_Hash, "__hash__"},
    {&PyWrpIdObject_LT, "__lt__"},
    {&PyWrpIdObject_LE, "__le__"},
    {&PyWrpIdObject_EQ, "__eq__"},
    {&PyWrpIdObject_NE, "__ne__"},
    {&PyWrpIdObject_GT, "__gt__"},
    {&PyWrpIdObject_GE, "__ge__"},
    {&PyWrpIdObject_Init, "__init__"},
    {&PyWrpIdModuleName_OsPath, "os.path"},
};

}  // namespace

// Needs a running interpreter and the GIL. If a string cannot be made, its slot stays null and a
// Python error is set; nothing is returned to say so. A later call tries only the slots that are
// still null.
void fn_intern_static_ucso() {
    for (const InternedName& name : kNames) {
        // an interned str is immortal for the process: a repeated start keeps the first one
        if (*name.slot == nullptr) *name.slot = PyUnicode_InternFromString(name.text);
    }
}
