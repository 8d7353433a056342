// Runtime folder and product assembly folder discovery over real directories.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host_environment.h"
#include "pal.h"
#include "temp_folder.h"

namespace {

using host_test::TempFolder;

// Runs the host's folder searches against real temporary directories and compares the returned
// text exactly. One search picks the highest runtime folder that holds a given file; another
// collects product sub-folders, with `canvora` placed last. Directory tests fill a temporary
// folder first, call pal, then build the expected paths from that same folder. Where several
// sub-folders are found, the expected order comes from the listing itself, since the file system
// decides it. The final test checks how the runtime folder joins the product list and works on
// plain strings.
constexpr char kWrapper[] = "libzorvik.embed.coreclrwrap.so";

// GoogleTest builds a new fixture object for each test, so entries made in `scratch_` by one test
// are not seen through another's.
class FolderScanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expectations depend on telling folders from links and regular files by the type in
        // the directory listing. Where that type is not reported the tests would fail without
        // saying anything about pal, so they are skipped; a skip in SetUp also keeps the test body
        // from running.
        if (!host_test::listing_reports_types(scratch_.path()))
            GTEST_SKIP() << "the file system under /tmp does not report entry types";
    }

    // The sub-folders among `names`, in the reverse of the order the listing returns them.
    std::vector<std::string> reverse_listing(const std::string& folder, const std::set<std::string>& names) const {
        std::vector<std::string> ordered;
        // Call this after the entries exist, because the order is read from disk and need not
        // follow names or creation. A listing of beta, canvora, alpha with `names` {alpha, beta}
        // keeps beta, alpha and returns alpha, beta.
        for (const std::string& name : host_test::listing_order(folder)) {
            if (names.count(name)) ordered.push_back(name);
        }
        std::reverse(ordered.begin(), ordered.end());
        return ordered;
    }

    TempFolder scratch_;
};

// ---------------------------------------------------------------------------
// pal::get_major_netcore_path

struct RuntimeCase {
    const char* label;
    std::vector<std::string> holding_file;  // runtime folders that hold the wrapper library
    std::vector<std::string> empty_dirs;    // folders without it
    std::vector<std::string> plain_files;   // regular files (carrying the wrapper when given as "x/lib")
    std::vector<std::pair<std::string, std::string>> links;  // target, link name
    const char* expected;                   // sub-folder name, or null for "not found"
};

// As text "netcore9.9" sorts after "netcore10.0", so that row fails unless majors compare as
// numbers; 8.9 against 8.10 does the same for minors. In the malformed row each folder holds the
// wrapper, which leaves the name as the sole reason to reject it, and the low netcore1.0 must
// still win. The link rows give the link a higher version than the real folder, so following it
// would change the answer.
const RuntimeCase kRuntimeCases[] = {
    {"only the folder that holds the file qualifies",
     {"netcore7.1"}, {"netcore6.0", "netcore8.0"}, {}, {}, "netcore7.1"},
    {"highest of several holders wins",
     {"netcore6.0", "netcore8.0", "netcore7.1"}, {}, {}, {}, "netcore8.0"},
    {"major compares as a number", {"netcore9.9", "netcore10.0"}, {}, {}, {}, "netcore10.0"},
    {"minor compares as a number", {"netcore8.9", "netcore8.10"}, {}, {}, {}, "netcore8.10"},
    {"leading zeros are plain digits", {"netcore7.5", "netcore08.01"}, {}, {}, {}, "netcore08.01"},
    {"largest 32-bit major is accepted", {"netcore2147483647.0", "netcore9.0"}, {}, {}, {}, "netcore2147483647.0"},
    {"malformed names are not runtime folders",
     {"netcore1.0", "netcore8", "netcore8.0.1", "netcore.5", "netcore8.", "netcore8.0-rc", "NetCore8.0",
      "netcore 9.0", "netcore+9.0", "netcore-9.0", "xnetcore9.0", "netcore9.0 "},
     {}, {}, {}, "netcore1.0"},
    {"only malformed names", {"netcore8", "netcore8.0.1", "NetCore8.0"}, {}, {}, {}, nullptr},
    {"no folder holds the file", {}, {"netcore6.0", "netcore8.0"}, {}, {}, nullptr},
    {"empty base folder", {}, {}, {}, {}, nullptr},
    {"a regular file with a runtime name is not a folder",
     {"netcore2.0"}, {}, {"netcore9.0"}, {}, "netcore2.0"},
    {"a link to a folder holding the file is skipped",
     {"netcore7.0", "store"}, {}, {}, {{"store", "netcore9.0"}}, "netcore7.0"},
    {"a link to a valid runtime folder is skipped",
     {"netcore7.0"}, {}, {}, {{"netcore7.0", "netcore9.0"}}, "netcore7.0"},
    {"a lone link finds nothing", {"store"}, {}, {}, {{"store", "netcore9.0"}}, nullptr},
};

TEST_F(FolderScanTest, MajorNetcorePathPicksHighestRuntimeHoldingTheFile) {
    for (const RuntimeCase& c : kRuntimeCases) {
        SCOPED_TRACE(c.label);
        // A new base for each row matters: a netcore10.0 left over from one row would win the
        // next.
        TempFolder base;
        for (const std::string& dir : c.holding_file) base.make_file(dir + "/" + kWrapper);
        for (const std::string& dir : c.empty_dirs) base.make_dir(dir);
        for (const std::string& file : c.plain_files) base.make_file(file);
        // Links are made last, when the folders they point to already exist.
        for (const auto& link : c.links) base.make_link(link.first, link.second);

        // The marker shows that a failed search leaves `out` as it was; starting from an empty
        // string could not tell that from clearing it.
        std::string out = "unchanged";
        bool found = pal::get_major_netcore_path(base.path(), kWrapper, out);
        if (c.expected == nullptr) {
            EXPECT_FALSE(found);
            EXPECT_EQ(out, "unchanged");
        } else {
            EXPECT_TRUE(found);
            // The answer is the runtime folder itself, without the file name that was searched
            // for.
            EXPECT_EQ(out, base.path() + "/" + c.expected);
        }
    }
}

// pal::path_append adds a slash even after a trailing one, so appending to this base as given
// would yield "//netcore7.1". The search must return the single-slash form, because the text is
// compared as it stands.
TEST_F(FolderScanTest, MajorNetcorePathKeepsOneSlashAfterATrailingSlash) {
    scratch_.make_file(std::string("netcore7.1/") + kWrapper);
    std::string out;
    ASSERT_TRUE(pal::get_major_netcore_path(scratch_.path() + "/", kWrapper, out));
    EXPECT_EQ(out, scratch_.path() + "/netcore7.1");
}

// The higher folder holds just the debug library, so the first search has to pass over 9.0 and
// settle for 8.0. The second search reuses `out`, which also shows that an earlier result is
// replaced.
TEST_F(FolderScanTest, MajorNetcorePathSearchesTheGivenFileName) {
    scratch_.make_file("netcore9.0/libzorvik.embed.coreclrwrap.debug.so");
    scratch_.make_file(std::string("netcore8.0/") + kWrapper);
    std::string out;
    ASSERT_TRUE(pal::get_major_netcore_path(scratch_.path(), kWrapper, out));
    EXPECT_EQ(out, scratch_.path() + "/netcore8.0");
    ASSERT_TRUE(pal::get_major_netcore_path(scratch_.path(), "libzorvik.embed.coreclrwrap.debug.so", out));
    EXPECT_EQ(out, scratch_.path() + "/netcore9.0");
}

// Covers two bases that cannot be listed, a path that does not exist and a path to a regular file.
// Both give false with `out` untouched, not an exception.
TEST_F(FolderScanTest, MajorNetcorePathOfAMissingFolderFails) {
    std::string out = "unchanged";
    EXPECT_FALSE(pal::get_major_netcore_path(scratch_.at("absent"), kWrapper, out));
    EXPECT_EQ(out, "unchanged");
    scratch_.make_file("not-a-folder");
    EXPECT_FALSE(pal::get_major_netcore_path(scratch_.at("not-a-folder"), kWrapper, out));
    EXPECT_EQ(out, "unchanged");
}

// An oversized number is not treated as a malformed name: the exception leaves the search, even
// though netcore1.0 holds the file and would otherwise be found. 2147483648 is the first value
// past the signed 32-bit range, and the third name puts the excess in the minor number.
TEST_F(FolderScanTest, OversizedVersionNumberThrowsStoiAndClosesTheFolder) {
    for (const char* name : {"netcore99999999999.0", "netcore2147483648.0", "netcore1.99999999999",
                             "netcore99999999999999999999999.0"}) {
        SCOPED_TRACE(name);
        TempFolder base;
        base.make_file(std::string("netcore1.0/") + kWrapper);
        base.make_dir(name);  // throws whether or not it holds the file
        std::string out = "unchanged";
        // Counted after the folders are built and right before the call, so a difference can be
        // put down to the search.
        size_t descriptors = host_test::open_descriptor_count();
        try {
            pal::get_major_netcore_path(base.path(), kWrapper, out);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            // The bare function name is the text libstdc++ gives this exception; libc++ words it
            // differently.
            EXPECT_STREQ(e.what(), "stoi");
        }
        EXPECT_EQ(out, "unchanged");
        // The exception passes through while the directory is open, so the handle has to be
        // released during unwinding. A count one higher would mean it stayed open.
        EXPECT_EQ(host_test::open_descriptor_count(), descriptors) << "the folder handle leaked";
    }
}

// ---------------------------------------------------------------------------
// pal::get_app_folders

TEST_F(FolderScanTest, AppFoldersListsSubFoldersInReverseWithCanvoraLast) {
    // `canvora` is left out of this set because its place is fixed at the end, whatever the
    // listing order.
    const std::set<std::string> others = {"alpha", "beta", "gamma", "delta", "epsilon"};
    for (const std::string& name : others) scratch_.make_dir(name);
    scratch_.make_dir("canvora");
    scratch_.make_file("loose.dll");
    scratch_.make_file("zeta.txt");
    // If links were followed, alpha would turn up a second time under this name.
    scratch_.make_link("alpha", "linked");

    std::vector<std::string> expected;
    for (const std::string& name : reverse_listing(scratch_.path(), others)) expected.push_back(scratch_.at(name));
    expected.push_back(scratch_.at("canvora"));

    std::vector<std::string> out;
    pal::get_app_folders(scratch_.path(), false, out);
    EXPECT_EQ(out, expected);
}

// Starts from a list that is not empty to show where new items go. With a listing of alpha, beta
// the result is beta, alpha, "/already/there", canvora, which is what inserting each ordinary
// folder at the front and adding canvora at the back gives.
TEST_F(FolderScanTest, AppFoldersPutsOthersBeforeAndCanvoraAfterExistingItems) {
    const std::set<std::string> others = {"alpha", "beta"};
    for (const std::string& name : others) scratch_.make_dir(name);
    scratch_.make_dir("canvora");

    std::vector<std::string> expected;
    for (const std::string& name : reverse_listing(scratch_.path(), others)) expected.push_back(scratch_.at(name));
    expected.push_back("/already/there");
    expected.push_back(scratch_.at("canvora"));

    std::vector<std::string> out = {"/already/there"};
    pal::get_app_folders(scratch_.path(), false, out);
    EXPECT_EQ(out, expected);
}

TEST_F(FolderScanTest, AppFoldersInDebugKeepOnlyFoldersWithDebugSubFolder) {
    // In debug mode the reported path is the `debug` folder inside the product folder, so each of
    // these four should appear with that suffix.
    for (const char* name : {"alpha", "gamma", "delta", "canvora"}) scratch_.make_dir(std::string(name) + "/debug");
    scratch_.make_dir("beta");              // no debug build
    scratch_.make_dir("omega/release");     // something else, still no debug build
    scratch_.make_file("debug");            // a file at the top is not a sub-folder
    scratch_.make_link("alpha", "linked");  // a link to a folder with a debug build

    std::vector<std::string> expected;
    // beta and omega are absent from this set, as neither has a `debug` folder of its own.
    for (const std::string& name : reverse_listing(scratch_.path(), {"alpha", "gamma", "delta"}))
        expected.push_back(scratch_.at(name) + "/debug");
    expected.push_back(scratch_.at("canvora") + "/debug");

    std::vector<std::string> out;
    pal::get_app_folders(scratch_.path(), true, out);
    EXPECT_EQ(out, expected);
}

// The special place of canvora does not exempt it from the debug rule: without a `debug` folder it
// is dropped like the others.
TEST_F(FolderScanTest, AppFoldersInDebugDropCanvoraWithoutDebugBuild) {
    scratch_.make_dir("canvora");
    scratch_.make_dir("alpha/debug");
    std::vector<std::string> out;
    pal::get_app_folders(scratch_.path(), true, out);
    EXPECT_EQ(out, std::vector<std::string>{scratch_.at("alpha") + "/debug"});
}

// The entry type counts before the name does. The link is not added as canvora, and its target
// appears once, under its real name.
TEST_F(FolderScanTest, AppFoldersSkipsALinkNamedCanvora) {
    scratch_.make_dir("real");
    scratch_.make_link("real", "canvora");
    std::vector<std::string> out;
    pal::get_app_folders(scratch_.path(), false, out);
    EXPECT_EQ(out, std::vector<std::string>{scratch_.at("real")});
}

TEST_F(FolderScanTest, AppFoldersOfAFolderWithoutSubFoldersFindsNothing) {
    scratch_.make_file("Product.dll");
    scratch_.make_file("Product.pdb");
    std::vector<std::string> out;
    pal::get_app_folders(scratch_.path(), false, out);
    EXPECT_TRUE(out.empty());
    // `out` is reused without clearing, since it has just been shown to be empty.
    pal::get_app_folders(scratch_.path(), true, out);
    EXPECT_TRUE(out.empty());
}

// With one ordinary folder next to canvora the order is fixed, so the expected list can be written
// out without asking for the listing.
TEST_F(FolderScanTest, AppFoldersKeepsOneSlashAfterATrailingSlash) {
    scratch_.make_dir("alpha/debug");
    scratch_.make_dir("canvora/debug");
    std::vector<std::string> out;
    pal::get_app_folders(scratch_.path() + "/", false, out);
    EXPECT_EQ(out, (std::vector<std::string>{scratch_.at("alpha"), scratch_.at("canvora")}));
    // The search adds to what the list holds, so the first results would otherwise remain in the
    // second comparison.
    out.clear();
    pal::get_app_folders(scratch_.path() + "/", true, out);
    EXPECT_EQ(out, (std::vector<std::string>{scratch_.at("alpha/debug"), scratch_.at("canvora/debug")}));
}

// A base that cannot be listed is neither an error nor a reason to clear: earlier items stay, in
// both modes.
TEST_F(FolderScanTest, AppFoldersOfAMissingFolderLeavesTheListAlone) {
    std::vector<std::string> out = {"/kept/one", "/kept/two"};
    pal::get_app_folders(scratch_.at("absent"), false, out);
    pal::get_app_folders(scratch_.at("absent"), true, out);
    EXPECT_EQ(out, (std::vector<std::string>{"/kept/one", "/kept/two"}));
}

// ---------------------------------------------------------------------------
// HostEnvironment::complete_app_folders

TEST(CompleteAppFolders, AppendsTheRuntimeFolderUnlessTheSameTextIsPresent) {
    // `folders` is the list before the call and `expected` the list after it.
    struct Case {
        std::vector<std::string> folders;
        std::string runtime;
        std::vector<std::string> expected;
    };
    // A runtime folder already in the list keeps its position, first or last, and is not added
    // again. Otherwise it goes to the end, also when the list is empty.
    const Case cases[] = {
        {{}, "/rt", {"/rt"}},
        {{"/a", "/b"}, "/rt", {"/a", "/b", "/rt"}},
        {{"/rt", "/a"}, "/rt", {"/rt", "/a"}},
        {{"/a", "/rt"}, "/rt", {"/a", "/rt"}},
        // Exact text only: no path normalisation.
        {{"/rt/"}, "/rt", {"/rt/", "/rt"}},
        {{"/x/../rt"}, "/rt", {"/x/../rt", "/rt"}},
        {{"/RT"}, "/rt", {"/RT", "/rt"}},
        {{"/rt/a"}, "/rt", {"/rt/a", "/rt"}},
    };
    for (const Case& c : cases) {
        // The call edits the list in place, so it gets a copy; the original is still needed for
        // the failure message.
        std::vector<std::string> folders = c.folders;
        HostEnvironment::complete_app_folders(folders, c.runtime);
        EXPECT_EQ(folders, c.expected) << "from " << ::testing::PrintToString(c.folders);
    }
}

}  // namespace
