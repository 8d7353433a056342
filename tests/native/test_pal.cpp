// Path, environment and file helpers of the platform layer.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pal.h"
#include "temp_folder.h"

namespace {

// Exercises the small platform helpers on which the folder searches and host start-up text rest:
// joining and cutting paths, reading environment variables, testing for files, reading numbers and
// keeping descriptors 0 to 2 occupied. Most are pure text functions checked by tables. The
// environment tests change the process and undo it afterwards, and the descriptor test runs in a
// forked child because it closes standard streams.
TEST(PalPath, AppendAddsOneSlashWhateverThePathEndsWith) {
    struct Case {
        std::string path, part, expected;
    };
    // The slash depends solely on whether the path is empty: "" + "a" stays "a", while "a" + ""
    // becomes "a/". Slashes already present are not merged, so callers must expect "a//b".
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
    // Parts may mix std::string and char pointers in one call.
    const char* part = "from-char-pointer";
    EXPECT_EQ(pal::build_path(std::string("s"), part, std::string("t")), "s/from-char-pointer/t");
}

TEST(PalPath, JoinPutsOneSeparatorBetweenNeighbours) {
    struct Case {
        std::vector<std::string> items;
        char separator;
        std::string expected;
    };
    // n items give n - 1 separators, and empty items keep their place. Nothing is escaped, so
    // {"a:b", "c"} and {"a", "b", "c"} produce the same text.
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
    // The last slash is dropped as well, so a file directly under the root gives "" and not "/". A
    // name without a slash gives the same empty result.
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

// The tests change the environment of the whole process; removing the variable after each one
// keeps it from reaching later tests.
class PalGetenv : public ::testing::Test {
protected:
    static constexpr const char* kName = "HOST_NATIVE_TEST_PAL_GETENV";
    void TearDown() override { unsetenv(kName); }
};

TEST_F(PalGetenv, UnsetClearsOutAndFails) {
    unsetenv(kName);
    // The old content shows that a failed lookup clears `out`, unlike the runtime folder search,
    // which leaves it alone.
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
    // A single space and "0" count as values: nothing is trimmed or interpreted, and only the
    // empty string is treated as unset.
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
    // Reading stops at the first character that is not a digit, so "0x10" gives 0, and "010" is
    // decimal 10, not octal 8. Text without a number gives 0 and no error.
    const Case cases[] = {{"0", 0}, {"42", 42}, {"-7", -7}, {" 3", 3}, {"12abc", 12}, {"abc", 0}, {"0x10", 0}, {"010", 10}};
    for (const Case& c : cases) EXPECT_EQ(pal::to_int(c.text), c.expected) << "'" << c.text << "'";
}

// Compares device numbers rather than paths, since a descriptor does not carry the name it was
// opened by.
bool holds_null_device(int fd) {
    struct stat status = {}, null = {};
    return fstat(fd, &status) == 0 && stat("/dev/null", &null) == 0 && S_ISCHR(status.st_mode) &&
           status.st_rdev == null.st_rdev;
}

// In a child: descriptors 0 and 2 closed, 1 on a pipe. Exit code 0 when only the closed ones
// get the null device, and a file opened afterwards takes none of the three numbers.
int closed_standard_descriptors_child() {
    // Each failed step returns its own code from 10 to 15, which the parent's assertion then
    // shows.
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], 1) != 1) return 10;
    close(0);
    close(2);
    pal::keep_standard_descriptors();
    if (!holds_null_device(0) || !holds_null_device(2)) return 11;
    struct stat out = {}, pipe_end = {};
    // Descriptor 1 was open, so it must still refer to the pipe; equal inode numbers show it was
    // not replaced.
    if (fstat(1, &out) != 0 || fstat(ends[1], &pipe_end) != 0 || out.st_ino != pipe_end.st_ino) return 12;
    // The access modes follow the use of each stream: input is opened for reading, error output
    // for writing.
    if ((fcntl(0, F_GETFL) & O_ACCMODE) != O_RDONLY || (fcntl(2, F_GETFL) & O_ACCMODE) != O_WRONLY) return 13;
    // open returns the lowest free number, so a result above 2 proves that 0, 1 and 2 are all
    // taken.
    int later = open("/dev/null", O_RDONLY);
    if (later <= 2) return 14;
    pal::keep_standard_descriptors();  // nothing closed: nothing opened
    int next = open("/dev/null", O_RDONLY);
    // Had the second call left a descriptor open, it would have taken later + 1 and pushed this
    // one higher.
    return next == later + 1 ? 0 : 15;
}

TEST(PalStandardDescriptors, OnlyClosedOnesGetTheNullDevice) {
    pid_t pid = fork();
    // _exit keeps the child from running on into the test framework, and carries the step code to
    // the parent.
    if (pid == 0) _exit(closed_standard_descriptors_child());
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
