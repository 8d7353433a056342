// Parsing of runtime folder names "netcore<major>.<minor>".

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>
#include <string>

#include "netcore_version_parser.h"

namespace {

using netcore_version_parser::split;
using netcore_version_parser::try_parse;
using netcore_version_parser::try_parse_int;

// Follows a runtime folder name from text to comparable numbers: cutting at the dot, reading each
// half as an integer, parsing the whole name, and ordering the results. Two kinds of bad input are
// kept apart throughout. Malformed text gives false, while a number too large for a signed 32-bit
// integer throws std::out_of_range.
TEST(NetcoreVersionParser, SplitNeedsExactlyOneDot) {
    struct Case {
        const char* text;
        bool ok;
        const char* first;
        const char* second;
    };
    // split looks at the dot alone, so "." succeeds with two empty halves and "ab.cd" passes too.
    // Rejecting such halves is left to the integer check.
    const Case cases[] = {
        {"8.0", true, "8", "0"},
        {"10.25", true, "10", "25"},
        {".", true, "", ""},
        {".5", true, "", "5"},
        {"8.", true, "8", ""},
        {"ab.cd", true, "ab", "cd"},
        {"", false, nullptr, nullptr},
        {"8", false, nullptr, nullptr},
        {"8.0.1", false, nullptr, nullptr},
        {"..", false, nullptr, nullptr},
        {"8..0", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string first = "f", second = "s";
        ASSERT_EQ(split(c.text, first, second), c.ok);
        if (c.ok) {
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(second, c.second);
        }
    }
}

TEST(NetcoreVersionParser, ParseIntAcceptsAsciiDigitsOnly) {
    struct Case {
        // A std::string rather than a char pointer, so the row with an embedded NUL keeps its
        // three characters. A pointer would end at the NUL and present plain "1", which is
        // accepted.
        std::string text;
        bool ok;
        int32_t value;
    };
    // std::stoi by itself would take " 1", "+1" and the leading digit of "1a", so these rows need
    // a check of each character first. Leading zeros are harmless: "007" is 7.
    const Case cases[] = {
        {"0", true, 0},
        {"7", true, 7},
        {"007", true, 7},
        {"10", true, 10},
        {"2147483647", true, INT32_MAX},
        {"", false, 0},
        {"-1", false, 0},
        {"+1", false, 0},
        {" 1", false, 0},
        {"1 ", false, 0},
        {"1a", false, 0},
        {"0x1", false, 0},
        {"1.0", false, 0},
        {"\xd9\xa3", false, 0},  // a non-ASCII digit
        {std::string("1\0" "2", 3), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        // No row expects -99, so a success that never stored a number would be noticed.
        int32_t value = -99;
        ASSERT_EQ(try_parse_int(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// These texts are digits throughout and pass the character check, so the failure comes from the
// conversion. 2147483648 is the first value out of range.
TEST(NetcoreVersionParser, ParseIntThrowsStoiBeyondTheSigned32BitRange) {
    for (const char* text : {"2147483648", "4294967296", "99999999999", "99999999999999999999999999"}) {
        SCOPED_TRACE(text);
        int32_t value = -99;
        try {
            try_parse_int(text, value);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "stoi");
        }
    }
}

TEST(NetcoreVersionParser, TryParseReadsMajorAndMinor) {
    struct Case {
        const char* name;
        int32_t major, minor;
    };
    // Leading zeros do not switch to octal: "08.010" gives 8 and 10.
    const Case cases[] = {
        {"netcore8.0", 8, 0},
        {"netcore7.1", 7, 1},
        {"netcore10.0", 10, 0},
        {"netcore08.010", 8, 10},
        {"netcore0.0", 0, 0},
        {"netcore2147483647.2147483647", INT32_MAX, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetcoreVersion version;
        ASSERT_TRUE(try_parse(c.name, version));
        EXPECT_EQ(version.major, c.major);
        EXPECT_EQ(version.minor, c.minor);
    }
}

// The names fail at different stages: some lack the exact lower-case prefix, some do not have
// exactly one dot, and others, such as "netcorea.b", split well but have a half that is not made
// of digits.
TEST(NetcoreVersionParser, TryParseRejectsOtherNames) {
    for (const char* name : {"", "netcore", "netcore.", "netcore8", "netcore8.0.1", "netcore.5", "netcore8.",
                             "netcore8.0-rc", "NetCore8.0", "NETCORE8.0", "netcore 8.0", "netcore8.0 ",
                             "netcore-1.0", "netcore+1.0", "xnetcore8.0", "netcor8.0", "net8.0", "8.0",
                             "netcore8,0", "netcorea.b"}) {
        NetcoreVersion version;
        EXPECT_FALSE(try_parse(name, version)) << "'" << name << "'";
    }
}

// The caller has to expect an exception here and not a false result. Either half can cause it, as
// the second name shows with its minor number.
TEST(NetcoreVersionParser, TryParseLetsOversizedNumbersThrow) {
    for (const char* name : {"netcore99999999999.0", "netcore1.2147483648"}) {
        NetcoreVersion version;
        EXPECT_THROW(try_parse(name, version), std::out_of_range) << name;
    }
}

TEST(NetcoreVersion, OrdersByMajorThenMinorNumerically) {
    // Read as decimals 8.10 would be below 8.9; compared part by part, 10 is above 9.
    const NetcoreVersion v9_9{9, 9}, v10_0{10, 0}, v8_9{8, 9}, v8_10{8, 10};
    EXPECT_TRUE(v9_9 < v10_0);
    EXPECT_FALSE(v10_0 < v9_9);
    EXPECT_TRUE(v8_9 < v8_10);
    EXPECT_FALSE(v8_10 < v8_9);
    // A version is not less than itself, which the standard sorting functions require of an
    // ordering.
    EXPECT_FALSE(v8_9 < v8_9);
    // The names are in the opposite order to the versions, so a comparison that looked at names
    // would give the other answer.
    EXPECT_TRUE((NetcoreFolder{v8_10, "b"} < NetcoreFolder{v9_9, "a"}));
    EXPECT_FALSE((NetcoreFolder{v8_9, "b"} < NetcoreFolder{v8_9, "a"}));  // the name plays no part
}

}  // namespace
