// Texts of the host's start-up failure and of an unbound member.

#include <gtest/gtest.h>

#include <climits>
#include <exception>
#include <string>

#include "core_clr_init_exception.h"
#include "member_binding.h"

namespace {

// Pins the wording of two error texts, the one carried by CoreClrInitException and the one
// missing_method_error_message builds. Expected texts are spelled out, so a change in order,
// punctuation or number format fails here. The two show codes differently: -2147024894 appears as
// 0x80070002 in the first and as signed decimal in the second.
const char* const kNoKeys[] = {nullptr};

// With a property count of 0 nothing follows the two fixed entries, and the one-element null array
// can serve as both keys and values. Returning std::string copies the text before the temporary
// exception that owns it is gone.
std::string init_failure_message(int code) {
    return CoreClrInitException(code, "E", "D", 0, kNoKeys, kNoKeys).what();
}

TEST(CoreClrInitException, CodeIsLowerCaseHexOfTheUnsigned32BitValue) {
    struct Case {
        int code;
        const char* hex;
    };
    // Negative codes wrap by 2^32: -2147024894 + 4294967296 = 2147942402, which is 80070002 in
    // hex. There is no padding to eight digits, so 0x0ABCDEF0 loses its leading zero.
    const Case cases[] = {
        {-2147024894, "80070002"},
        {-1, "ffffffff"},
        {INT_MIN, "80000000"},
        {1, "1"},
        {0x10, "10"},
        {0xabc, "abc"},
        {0x0ABCDEF0, "abcdef0"},
        {INT_MAX, "7fffffff"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(init_failure_message(c.code),
                  std::string("coreclr_initialize failed (0x") + c.hex + ") [<APP_DOMAIN_NAME>='D',<HOST_EXE_PATH>='E']")
            << c.code;
    }
}

TEST(CoreClrInitException, MessageListsDomainPathAndPropertiesInOrder) {
    const char* keys[] = {"TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS", "APP_NI_PATHS", "NATIVE_DLL_SEARCH_DIRECTORIES",
                          "AppDomainCompatSwitch"};
    // The first value is empty on purpose: its key must still be listed, with nothing between the
    // quotes.
    const char* values[] = {"", "/a:/b", "/a:/b", "/a:/b", "UseLatestBehaviorWhenTFMNotSpecified"};
    CoreClrInitException error(-2147024894, "/usr/bin/python3", "ZorvikCLRHostDomain", 5, keys, values);
    // Reading through the base class shows that what() is overridden, which is how a handler for
    // std::exception would see it.
    const std::exception& as_base = error;
    EXPECT_STREQ(as_base.what(),
                 "coreclr_initialize failed (0x80070002) [<APP_DOMAIN_NAME>='ZorvikCLRHostDomain',"
                 "<HOST_EXE_PATH>='/usr/bin/python3',<TRUSTED_PLATFORM_ASSEMBLIES>='',<APP_PATHS>='/a:/b',"
                 "<APP_NI_PATHS>='/a:/b',<NATIVE_DLL_SEARCH_DIRECTORIES>='/a:/b',"
                 "<AppDomainCompatSwitch>='UseLatestBehaviorWhenTFMNotSpecified']");
}

TEST(CoreClrInitException, PropertyCountLimitsWhatIsListed) {
    const char* keys[] = {"K1", "K2", "K3"};
    const char* values[] = {"V1", "V2", "V3"};
    // The arrays hold three pairs but the count says 2, so K3 must not appear. The empty
    // executable path keeps its entry.
    EXPECT_STREQ(CoreClrInitException(5, "", "D", 2, keys, values).what(),
                 "coreclr_initialize failed (0x5) [<APP_DOMAIN_NAME>='D',<HOST_EXE_PATH>='',<K1>='V1',<K2>='V2']");
}

TEST(CoreClrInitException, IsThrownAndCaughtAsAStdException) {
    const char* keys[] = {"K"};
    const char* values[] = {"V"};
    try {
        throw CoreClrInitException(-1, "E", "D", 1, keys, values);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "coreclr_initialize failed (0xffffffff) [<APP_DOMAIN_NAME>='D',<HOST_EXE_PATH>='E',<K>='V']");
    }
}

// The code is printed as signed decimal, so INT_MIN keeps its minus sign. The type comes before
// its assembly in the text, although the assembly is the first argument.
TEST(MissingMethodErrorMessage, NamesTypeAssemblyMemberAndSignedCode) {
    struct Case {
        int code;
        const char* shown;
    };
    const Case cases[] = {{-2147024894, "-2147024894"}, {-1, "-1"}, {INT_MIN, "-2147483648"}, {1, "1"}, {INT_MAX, "2147483647"}};
    for (const Case& c : cases) {
        EXPECT_EQ(missing_method_error_message("Orbyte.Interop", "Orbyte.Interop.Exchange", "GetVersion", c.code),
                  std::string("While initializing the host for the 'Orbyte.Interop.Exchange (Assembly=Orbyte.Interop)' "
                              "type, an error occurred - Method 'GetVersion' not found (error=") +
                      c.shown + ")");
    }
}

}  // namespace
