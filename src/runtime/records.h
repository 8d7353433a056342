// Records that cross the boundary with the managed side.
#pragma once

#include <cstdint>

// One tagged value: kind 0 object handle, 1 boxed value handle, 2 and up a Python object.
struct VariantArg {
    int32_t kind;
    void* value;
};

// Zero-copy view of a Python str: length in code points (-1 for None), unit size
// in bytes (1, 2 or 4), the characters.
struct PyStringArg {
    int32_t length;
    int32_t unit_size;
    const void* chars;
};
