// Path, environment and file helpers of the platform layer.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pal.h"
#include "temp_folder.h"

namespace {

TEST(PalPath, AppendAddsOneSlashWhateverThePathEndsWith) {
    struct Case {
        std::string path, part, expected;
    };
    const Case cases[] = {
        {"", "a", "a"},
        {"", "", ""},
        {"a", "b", "a/b"},
        {"/a/b", "c.so", "/a/b/c.so"},
        {"a/", "b", "a//b"},
        {"/", "b", "//b"},
        {"a", "", "a/"},
        {"a", "/b", "a//b"},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        pal::path_append(path, c.part);
        EXPECT_EQ(path, c.expected) << "'" << c.path << "' + '" << c.part << "'";
    }
}

TEST(PalPath, BuildPathAppendsEachPartInTurn) {
    EXPECT_EQ(pal::build_path("base"), "base");
    EXPECT_EQ(pal::build_path("/rt", "libzorvik.embed.coreclrwrap.so"), "/rt/libzorvik.embed.coreclrwrap.so");
    EXPECT_EQ(pal::build_path("a", "b", "c"), "a/b/c");
    EXPECT_EQ(pal::build_path("", "b", "c"), "b/c");
    EXPECT_EQ(pal::build_path("/rt/", "x"), "/rt//x");
    const char* part = "from-char-pointer";
    EXPECT_EQ(pal::build_path(std::string("s"), part, std::string("t")), "s/from-char-pointer/t");
}

TEST(PalPath, JoinPutsOneSeparatorBetweenNeighbours) {
    struct Case {
        std::vector<std::string> items;
        char separator;
        std::string expected;
    };
    const Case cases[] = {
        {{}, ':', ""},
        {{"a"}, ':', "a"},
        {{"a", "b", "c"}, ':', "a:b:c"},
        {{"", ""}, ':', ":"},
        {{"/x", "", "/y"}, ':', "/x::/y"},
        {{"a:b", "c"}, ':', "a:b:c"},
        {{"a", "b"}, ';', "a;b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pal::join(c.items, c.separator), c.expected) << ::testing::PrintToString(c.items);
    }
}

TEST(PalPath, GetDirectoryIsEverythingBeforeTheLastSlash) {
    struct Case {
        std::string path, expected;
    };
    const Case cases[] = {
        {"/usr/bin/python3", "/usr/bin"},
        {"a/b", "a"},
        {"a/b/", "a/b"},
        {"/python3", ""},
        {"/", ""},
        {"python3", ""},
        {"", ""},
        {"a//b", "a/"},
    };
    for (const Case& c : cases) EXPECT_EQ(pal::path_get_directory(c.path), c.expected) << "'" << c.path << "'";
}

TEST(PalPath, EntryPointExeNamesTheRunningFile) {
    std::string exe = pal::get_entry_point_exe();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.front(), '/');
    EXPECT_TRUE(pal::is_file_exists(exe));
}

class PalGetenv : public ::testing::Test {
protected:
    static constexpr const char* kName = "HOST_NATIVE_TEST_PAL_GETENV";
    void TearDown() override { unsetenv(kName); }
};

TEST_F(PalGetenv, UnsetClearsOutAndFails) {
    unsetenv(kName);
    std::string out = "stale";
    EXPECT_FALSE(pal::getenv(kName, out));
    EXPECT_EQ(out, "");
}

TEST_F(PalGetenv, SetButEmptyBehavesAsUnset) {
    setenv(kName, "", 1);
    std::string out = "stale";
    EXPECT_FALSE(pal::getenv(kName, out));
    EXPECT_EQ(out, "");
}

TEST_F(PalGetenv, ValueIsReturnedAsItStands) {
    for (const char* value : {"/opt/runtime", " ", "a:b", "0"}) {
        setenv(kName, value, 1);
        std::string out = "stale";
        EXPECT_TRUE(pal::getenv(kName, out)) << "'" << value << "'";
        EXPECT_EQ(out, value);
    }
}

TEST(PalFiles, FileExistsWhenItCanBeOpenedForReading) {
    host_test::TempFolder scratch;
    scratch.make_file("present.so");
    EXPECT_TRUE(pal::is_file_exists(scratch.at("present.so")));
    EXPECT_FALSE(pal::is_file_exists(scratch.at("absent.so")));
    EXPECT_FALSE(pal::is_file_exists(scratch.at("absent/present.so")));
    EXPECT_FALSE(pal::is_file_exists(""));
}

TEST(PalNumbers, ToIntReadsTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {{"0", 0}, {"42", 42}, {"-7", -7}, {" 3", 3}, {"12abc", 12}, {"abc", 0}, {"0x10", 0}, {"010", 10}};
    for (const Case& c : cases) EXPECT_EQ(pal::to_int(c.text), c.expected) << "'" << c.text << "'";
}

}  // namespace
