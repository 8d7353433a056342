/*
 * Converts between Python's decimal objects and the four-word managed decimal. Inbound, a Decimal
 * is first turned into its tuple form, then exponent, sign and digits are read, rounded to what 96
 * bits and a scale of 28 can hold, and packed into the words. Outbound, the mantissa is split back
 * into digits and handed to the Decimal constructor as a sign, digits and exponent triple.
 * Failures return 0 or null with a Python exception pending, and the output words are written only
 * once the inbound conversion has succeeded.
 */
#include "runtime/values/decimal_converters.h"

#include <vector>

#include "runtime/errors/import_helpers.h"
#include "runtime/values/scalar_converters.h"

namespace {

using uint128 = unsigned __int128;

constexpr int64_t kMaxScale = 28;
constexpr int64_t kMaxDigits = 29;
// Although 29 digits can fit, not every 29-digit number does, so the digit limit alone is not
// enough and the mantissa is compared with this bound as well.
constexpr uint128 kMaxMantissa = (uint128{1} << 96) - 1;  // 79228162514264337593543950335
constexpr uint32_t kSignBit = 0x80000000u;
constexpr int kScaleShift = 16;

const char kTooLarge[] = "value too large for .Net decimal";

// Returns a new reference that the caller releases. The name is taken by reference because
// PyShValue_Name may have to fill the slot on first use.
PyObject* import_decimal_type(PyObject*& type_name) {
    PyObject* module_name = PyShValue_Name(PyWrpIdModuleName_Decimal);
    PyObject* name = PyShValue_Name(type_name);
    if (module_name == nullptr || name == nullptr) return nullptr;
    return PyShImport_ImportType(module_name, name);
}

PyObject* get_named_attribute(PyObject* obj, PyObject*& name_slot) {
    PyObject* name = PyShValue_Name(name_slot);
    if (name == nullptr) return nullptr;
    return PyObject_GetAttr(obj, name);
}

// The exponent of a decimal tuple: an int, or a str for the special values.
bool read_exponent(PyObject* obj, int64_t* exponent) {
    // Infinity and NaN carry a str here instead of an int. Callers read the exponent first, so
    // these values are refused before their digits, which may be an empty tuple, could pass for
    // zero.
    PyObject* value = get_named_attribute(obj, PyWrpIdDecimal_Exponent);
    if (value == nullptr) return false;
    bool done = false;
    if (PyUnicode_Check(value)) {
        if (PyUnicode_CompareWithASCIIString(value, "F") == 0) {
            PyErr_Format(PyExc_OverflowError, "value too large for .Net '%s'", "Decimal");
        } else if (PyUnicode_CompareWithASCIIString(value, "n") == 0 ||
                   PyUnicode_CompareWithASCIIString(value, "N") == 0) {
            PyErr_SetString(PyExc_OverflowError, "value is not a number");
        } else {
            PyErr_Format(PyExc_TypeError, "can't build '%s' from exponent value '%U'", "Decimal", value);
        }
    } else if (PyLong_Check(value)) {
        long long e = PyLong_AsLongLong(value);
        // -1 is also an ordinary exponent, as in 1.5, so only a pending exception marks a failure.
        // An int beyond 64 bits ends here with the interpreter's own OverflowError.
        if (!(e == -1 && PyErr_Occurred())) {
            *exponent = e;
            done = true;
        }
    } else {
        PyErr_Format(PyExc_TypeError, "unknown exponent type '%s'", Py_TYPE(value)->tp_name);
    }
    Py_DECREF(value);
    return done;
}

// Any nonzero integer counts as negative and is normalised to 1.
bool read_sign(PyObject* obj, int32_t* sign) {
    PyObject* value = get_named_attribute(obj, PyWrpIdDecimal_Sign);
    if (value == nullptr) return false;
    long s = PyLong_AsLong(value);
    Py_DECREF(value);
    if (s == -1 && PyErr_Occurred()) return false;
    *sign = s != 0 ? 1 : 0;
    return true;
}

// The digits, most significant first; each must be an int from 0 to 9.
bool read_digits(PyObject* obj, std::vector<uint8_t>* digits) {
    PyObject* value = get_named_attribute(obj, PyWrpIdDecimal_Digits);
    if (value == nullptr) return false;
    if (!PyTuple_Check(value)) {
        PyErr_Format(PyExc_TypeError, "the digits of a decimal must be a tuple, not '%.200s'",
                     Py_TYPE(value)->tp_name);
        Py_DECREF(value);
        return false;
    }
    Py_ssize_t count = PyTuple_GET_SIZE(value);
    digits->reserve(static_cast<size_t>(count));
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* item = PyTuple_GET_ITEM(value, i);
        long digit = PyLong_Check(item) ? PyLong_AsLong(item) : -1;
        if (digit < 0 || digit > 9) {
            // An int too big for a long leaves an OverflowError pending. It is cleared first
            // because formatting with %R runs the item's repr, which must not start with an
            // exception set.
            PyErr_Clear();
            PyErr_Format(PyExc_ValueError, "a digit of a decimal must be an integer from 0 to 9, not %R", item);
            // The item is borrowed from the tuple, so the tuple is released only after the message
            // has been built.
            Py_DECREF(value);
            return false;
        }
        digits->push_back(static_cast<uint8_t>(digit));
    }
    Py_DECREF(value);
    return true;
}

// Rounds the digits to at most 28 decimal places and 29 significant digits, half to
// even on the exact value (every dropped digit counts), and fits the mantissa in 96
// bits by giving up fractional digits. False on overflow.
bool round_to_managed(const std::vector<uint8_t>& all_digits, int64_t exponent, PyDecimalConvInfo* info,
                      uint128* mantissa) {
    size_t first = 0;  // leading zeros carry no value
    while (first < all_digits.size() && all_digits[first] == 0) ++first;
    const uint8_t* digits = all_digits.data() + first;
    __int128 n = static_cast<__int128>(all_digits.size() - first);
    *mantissa = 0;
    info->exponent = 0;
    info->digits_accepted = 0;
    info->rounding_digit_position = -1;
    if (n == 0) return true;
    // 128-bit arithmetic keeps the sums below from overflowing when the exponent is near the ends
    // of the 64-bit range.
    __int128 e = exponent;
    // With a nonzero leading digit the value is at least 10^(n+e-1), so here at least 10^29, which
    // is above the mantissa limit. A single digit with a large exponent is left to the scaling
    // loop at the end, which fails after at most 29 steps.
    if (n + e > kMaxDigits && n > 1) return false;

    __int128 kept = n;
    // Keeps just the digits down to the 28th decimal place. For digits 51 and exponent -30, kept
    // is 2 - 30 + 28 = 0: the 5 becomes the rounding digit, the 1 makes the rest nonzero, and the
    // result is 1 at exponent -28.
    if (e < -kMaxScale) kept = n + e + kMaxScale;
    if (kept > kMaxDigits) kept = kMaxDigits;
    // Every digit lies below a tenth of the smallest unit: the value rounds to zero.
    if (kept < 0) return true;
    __int128 result_exponent = e + (n - kept);

    // Each pass rounds afresh from the original digits, so a retry never rounds an already rounded
    // value. For 7922816251426433759354395033.6, all 29 digits exceed the limit; the second pass
    // keeps 28, sees 6 as the rounding digit and gives 7922816251426433759354395034 at exponent 0.
    for (;;) {
        uint128 value = 0;
        for (__int128 i = 0; i < kept; ++i) value = value * 10 + digits[i];
        int rounding_digit = 0;
        bool rest_nonzero = false;
        if (kept < n) {
            rounding_digit = digits[kept];
            for (__int128 i = kept + 1; i < n && !rest_nonzero; ++i) rest_nonzero = digits[i] != 0;
        }
        // An exact half rounds up only when the kept value is odd. With no digits kept the value
        // is 0, which is even, so 5E-29 becomes zero while 6E-29 becomes 1E-28.
        if (rounding_digit > 5 || (rounding_digit == 5 && (rest_nonzero || (value & 1) != 0))) ++value;
        if (value > kMaxMantissa) {
            // A fractional digit may be given up to make room; an integral one may not.
            if (result_exponent < 0 && kept > 0) {
                --kept;
                ++result_exponent;
                continue;
            }
            return false;
        }
        info->digits_accepted = static_cast<int32_t>(kept);
        info->rounding_digit_position = kept < n ? static_cast<int32_t>(kept) : -1;
        *mantissa = value;
        break;
    }
    if (*mantissa == 0) return true;
    // The managed scale cannot express a positive exponent, so the zeros are written into the
    // mantissa: 12E+2 becomes 1200 with exponent 0. The check after each step also keeps the
    // product far below the 128-bit limit.
    while (result_exponent > 0) {
        *mantissa *= 10;
        if (*mantissa > kMaxMantissa) return false;
        --result_exponent;
    }
    // Between -28 and 0 at this point, which lets the caller negate it straight into the scale
    // bits.
    info->exponent = static_cast<int64_t>(result_exponent);
    return true;
}

}  // namespace

extern "C" {

int fn_conv_py_decimal_tuple_to_clr_decimal(PyObject* obj, uint32_t* out) {
    PyDecimalConvInfo info{};
    int64_t exponent = 0;
    std::vector<uint8_t> digits;
    if (!read_exponent(obj, &exponent)) return 0;
    if (!read_sign(obj, &info.sign)) return 0;
    if (!read_digits(obj, &digits)) return 0;
    uint128 mantissa = 0;
    if (!round_to_managed(digits, exponent, &info, &mantissa)) {
        info.overflow = 1;
        PyErr_SetString(PyExc_OverflowError, kTooLarge);
        return 0;
    }
    if (mantissa == 0) {
        // neither the sign of a negative zero nor a scale survives
        out[0] = out[1] = out[2] = out[3] = 0;
        return 1;
    }
    out[0] = static_cast<uint32_t>(mantissa);
    out[1] = static_cast<uint32_t>(mantissa >> 32);
    out[2] = static_cast<uint32_t>(mantissa >> 64);
    // Trailing zeros survive through the scale: -1.50 gives mantissa 150 and flags 0x80020000.
    out[3] = (static_cast<uint32_t>(-info.exponent) << kScaleShift) | (info.sign ? kSignBit : 0u);
    return 1;
}

int fn_conv_py_decimal_to_clr_decimal(PyObject* obj, uint32_t* out) {
    PyObject* tuple_type = import_decimal_type(PyWrpIdTypeName_DecimalTuple);
    if (tuple_type == nullptr) return 0;
    int is_tuple = PyObject_IsInstance(obj, tuple_type);
    Py_DECREF(tuple_type);
    if (is_tuple < 0) return 0;
    // A DecimalTuple already has the three attributes, so it skips the as_tuple call that a
    // Decimal needs.
    if (is_tuple == 1) return fn_conv_py_decimal_tuple_to_clr_decimal(obj, out);

    PyObject* decimal_type = import_decimal_type(PyWrpIdTypeName_Decimal);
    if (decimal_type == nullptr) return 0;
    int is_decimal = PyObject_IsInstance(obj, decimal_type);
    Py_DECREF(decimal_type);
    if (is_decimal < 0) return 0;
    if (is_decimal == 0) {
        PyErr_Format(PyExc_TypeError, "can't build Decimal from '%s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    PyObject* as_tuple = PyShValue_Name(PyWrpIdDecimal_AsTuple);
    if (as_tuple == nullptr) return 0;
    PyObject* tuple = PyObject_CallMethodObjArgs(obj, as_tuple, nullptr);
    if (tuple == nullptr) return 0;
    int converted = fn_conv_py_decimal_tuple_to_clr_decimal(tuple, out);
    Py_DECREF(tuple);
    return converted;
}

int fn_read_py_decimal(PyObject* obj, uint32_t* out) { return fn_conv_py_decimal_to_clr_decimal(obj, out); }

int fn_read_py_decimal_tuple(PyObject* obj, uint32_t* out) {
    return fn_conv_py_decimal_tuple_to_clr_decimal(obj, out);
}

PyObject* fn_conv_clr_decimal_to_py_decimal(const uint32_t* record) {
    // Works on a copy: the managed side's record is left as it was.
    uint128 mantissa = (uint128{record[2]} << 64) | (uint128{record[1]} << 32) | record[0];
    // A 96-bit mantissa has at most 29 decimal digits, and they come out least significant first.
    uint8_t reversed[30];
    int count = 0;
    // The body runs at least once, so a zero mantissa still yields the single digit 0.
    do {
        reversed[count++] = static_cast<uint8_t>(mantissa % 10);
        mantissa /= 10;
    } while (mantissa != 0);

    PyObject* decimal_type = import_decimal_type(PyWrpIdTypeName_Decimal);
    if (decimal_type == nullptr) return nullptr;
    PyObject* digits = PyTuple_New(count);
    if (digits == nullptr) {
        Py_DECREF(decimal_type);
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        PyObject* digit = PyLong_FromLong(reversed[count - 1 - i]);
        if (digit == nullptr) {
            Py_DECREF(digits);
            Py_DECREF(decimal_type);
            return nullptr;
        }
        // Hands the digit's reference over to the tuple, so releasing the tuple on a later failure
        // also frees the digits stored so far.
        PyTuple_SET_ITEM(digits, i, digit);
    }
    int sign = (record[3] & kSignBit) != 0 ? 1 : 0;
    int scale = static_cast<int>((record[3] >> kScaleShift) & 0xFF);
    // The doubled parentheses pass one tuple as the sole argument; with a single pair its three
    // items would become separate arguments. Mantissa 150 with flags 0x80020000 calls the type
    // with (1, (1, 5, 0), -2), which gives Decimal('-1.50').
    PyObject* result = PyObject_CallFunction(decimal_type, "((iOi))", sign, digits, -scale);
    Py_DECREF(digits);
    Py_DECREF(decimal_type);
    return result;
}

PyObject* fn_write_py_decimal(const uint32_t* record) { return fn_conv_clr_decimal_to_py_decimal(record); }

}  // extern "C"
