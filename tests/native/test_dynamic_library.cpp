// Handle ownership of DynamicLibrary against the real dynamic loader.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "dynamic_library.h"
#include "pal.h"

#ifndef HOST_NATIVE_FIXTURE_LIB
#error "HOST_NATIVE_FIXTURE_LIB must name the fixture shared library built from fixture_lib.cpp"
#endif

namespace {

// Each test drives a DynamicLibrary through loads, releases and moves, then asks the loader
// itself, through loaded_in_process, whether the library is still mapped, so the object's own
// state and the process's state are checked separately. The suite uses three paths: the fixture
// library, which must be unloaded before and after each test; a library the process already holds,
// picked in SetUp; and a path that does not exist. A test must therefore give back every fixture
// reference it takes, by free, by destruction, or by a raw dlclose where the object is barred from
// closing.
const std::string kFixture = HOST_NATIVE_FIXTURE_LIB;
constexpr char kMissing[] = "/nonexistent/libhost-native-missing.so";

// A probe of its own must not keep the library alive, so its reference is dropped at once.
bool loaded_in_process(const std::string& path) {
    // RTLD_NOLOAD makes dlopen return null for a library that is not resident instead of mapping
    // it, so asking the question cannot change the answer. A successful probe still adds a
    // reference, which has to be balanced.
    void* handle = dlopen(path.c_str(), RTLD_NOLOAD | RTLD_NOW);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

int call_fixture(const DynamicLibrary& library) {
    auto fn = reinterpret_cast<int (*)()>(pal::get_symbol(library.handle(), "host_native_fixture_answer"));
    // A missing symbol gives -1, which fails the comparison with 42 instead of calling through a
    // null pointer.
    return fn == nullptr ? -1 : fn();
}

class DynamicLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body. With the fixture already mapped, a load would
        // only join it and the first-load expectations would mean nothing.
        ASSERT_FALSE(loaded_in_process(kFixture)) << "the fixture library must start unloaded";
        // Something the process has loaded since start-up.
        for (const char* name : {"libc.so.6", "libm.so.6", "libstdc++.so.6"}) {
            // The first name that is resident wins; if none is, resident_ stays empty and the
            // assertion below stops the test.
            if (loaded_in_process(name)) {
                resident_ = name;
                break;
            }
        }
        ASSERT_FALSE(resident_.empty()) << "no resident library to probe";
    }
    // A leaked reference would also fail the next test's SetUp in the same process, so the leak is
    // reported against the test that caused it.
    void TearDown() override { EXPECT_FALSE(loaded_in_process(kFixture)) << "the test left the fixture loaded"; }

    std::string resident_;
};

TEST_F(DynamicLibraryTest, StartsEmpty) {
    DynamicLibrary library;
    EXPECT_FALSE(library.is_loaded());
    EXPECT_FALSE(library.is_first_load());
    EXPECT_EQ(library.handle(), nullptr);
    library.free();  // nothing to release
    EXPECT_FALSE(library.is_loaded());
}

TEST_F(DynamicLibraryTest, TryLoadOfAResidentLibraryIsNotAFirstLoad) {
    DynamicLibrary library;
    ASSERT_TRUE(DynamicLibrary::try_load(resident_, library));
    EXPECT_TRUE(library.is_loaded());
    EXPECT_FALSE(library.is_first_load());
    library.free();
    EXPECT_FALSE(library.is_loaded());
    EXPECT_TRUE(loaded_in_process(resident_)) << "releasing our reference must not unload it";
}

TEST_F(DynamicLibraryTest, TryLoadOfANewLibraryIsAFirstLoad) {
    DynamicLibrary library;
    ASSERT_TRUE(DynamicLibrary::try_load(kFixture, library));
    EXPECT_TRUE(library.is_first_load());
    EXPECT_TRUE(loaded_in_process(kFixture));
    EXPECT_EQ(call_fixture(library), 42);
    library.free();
}

TEST_F(DynamicLibraryTest, SecondLoaderOfTheSameLibraryJoins) {
    DynamicLibrary first = DynamicLibrary::load(kFixture);
    DynamicLibrary second = DynamicLibrary::load(kFixture);
    EXPECT_TRUE(first.is_first_load());
    EXPECT_FALSE(second.is_first_load());
    // Two loads give the loader a count of two; this release leaves one, so the code stays mapped
    // and callable until second lets go.
    first.free();
    EXPECT_TRUE(loaded_in_process(kFixture)) << "the second owner still holds a reference";
    EXPECT_EQ(call_fixture(second), 42);
    second.free();
}

TEST_F(DynamicLibraryTest, FreeClosesWhenAllowed) {
    DynamicLibrary library = DynamicLibrary::load(kFixture);
    library.free();
    EXPECT_FALSE(library.is_loaded());
    EXPECT_FALSE(loaded_in_process(kFixture));
    library.free();  // a second release has nothing left to close
}

TEST_F(DynamicLibraryTest, FreeKeepsTheHandleWhenNotAllowed) {
    DynamicLibrary library = DynamicLibrary::load(kFixture);
    // Saved to compare with the handle after free, and to close the library by hand, since the
    // object will refuse to.
    void* handle = library.handle();
    library.set_can_free(false);
    library.free();
    EXPECT_EQ(library.handle(), handle);
    EXPECT_TRUE(loaded_in_process(kFixture));
    dlclose(handle);  // the test's own clean-up; the destructor must not close it again
}

TEST_F(DynamicLibraryTest, DestructionReleasesByTheSameRule) {
    { DynamicLibrary library = DynamicLibrary::load(kFixture); }
    EXPECT_FALSE(loaded_in_process(kFixture));

    void* handle = nullptr;
    {
        DynamicLibrary library = DynamicLibrary::load(kFixture);
        library.set_can_free(false);
        // Copied out before the scope ends, because the destructor leaves the library open and no
        // object remains to close it.
        handle = library.handle();
    }
    EXPECT_TRUE(loaded_in_process(kFixture));
    dlclose(handle);
}

TEST_F(DynamicLibraryTest, TryLoadReleasesWhatTheTargetHeld) {
    DynamicLibrary library = DynamicLibrary::load(kFixture);
    // The target gives up its fixture reference although the new load names another library.
    ASSERT_TRUE(DynamicLibrary::try_load(resident_, library));
    EXPECT_FALSE(loaded_in_process(kFixture));

    // Refills the target, so the failing load below starts from an object that owns something.
    // Even a failed try_load releases the old library and leaves the target empty.
    library = DynamicLibrary::load(kFixture);
    EXPECT_FALSE(DynamicLibrary::try_load(kMissing, library));
    EXPECT_FALSE(library.is_loaded());
    EXPECT_FALSE(loaded_in_process(kFixture));
}

// The first-load flag tells whether this object's own load brought the library
// in; an object that is loaded again must not keep the answer of its earlier load.
TEST_F(DynamicLibraryTest, ReusedObjectReportsTheFirstLoadOfItsLatestLoad) {
    DynamicLibrary library;
    ASSERT_TRUE(DynamicLibrary::try_load(kFixture, library));
    ASSERT_TRUE(library.is_first_load());
    // The flag must go from true to false here, which shows it is set anew by each load.
    ASSERT_TRUE(DynamicLibrary::try_load(resident_, library));
    EXPECT_FALSE(library.is_first_load()) << "a joined library reported as a first load";

    ASSERT_TRUE(DynamicLibrary::try_load(kFixture, library));
    ASSERT_TRUE(library.is_first_load());
    EXPECT_FALSE(DynamicLibrary::try_load(kMissing, library));
    EXPECT_FALSE(library.is_first_load()) << "an empty object reported as a first load";
}

TEST_F(DynamicLibraryTest, TryLoadOfAMissingLibraryFails) {
    DynamicLibrary library;
    EXPECT_FALSE(DynamicLibrary::try_load(kMissing, library));
    EXPECT_FALSE(library.is_loaded());
    EXPECT_FALSE(library.is_first_load());
}

TEST_F(DynamicLibraryTest, LoadOfAMissingLibraryThrowsTheLoadersReasonBesideItsText) {
    // each failure's own reason: the second names its own file, not the first one's
    for (const std::string missing : {std::string(kMissing), std::string(kMissing) + ".2"}) {
        try {
            DynamicLibrary::load(missing);
            FAIL() << "no exception";
        } catch (const LoadFailure& e) {
            EXPECT_STREQ(e.what(), "DynamicLibrary::load");
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The ": " after the path matters: a stale reason for "x.so" begins "x.so: " and
            // cannot pass for "x.so.2: ".
            EXPECT_EQ(e.reason().rfind(missing + ": ", 0), 0u) << e.reason();
        }
    }
    EXPECT_EQ(pal::take_load_error(), "");  // the reason was taken off the loader
}

TEST_F(DynamicLibraryTest, MoveAssignmentReleasesOwnHandleAndTakesTheOther) {
    DynamicLibrary target = DynamicLibrary::load(kFixture);
    ASSERT_TRUE(target.is_first_load());
    DynamicLibrary source;
    ASSERT_TRUE(DynamicLibrary::try_load(resident_, source));
    // Read before the move, which empties source.
    void* taken = source.handle();

    target = std::move(source);
    EXPECT_FALSE(loaded_in_process(kFixture)) << "the target's own handle was not released";
    EXPECT_EQ(target.handle(), taken);
    EXPECT_FALSE(target.is_first_load());
    EXPECT_FALSE(source.is_loaded());
}

TEST_F(DynamicLibraryTest, MoveAssignmentTakesTheFirstLoadFlag) {
    DynamicLibrary target;
    ASSERT_TRUE(DynamicLibrary::try_load(resident_, target));
    DynamicLibrary source = DynamicLibrary::load(kFixture);
    void* taken = source.handle();

    target = std::move(source);
    EXPECT_EQ(target.handle(), taken);
    // The flag travels with the handle: target held false from its joined library and now reports
    // the fixture's true.
    EXPECT_TRUE(target.is_first_load());
    EXPECT_FALSE(source.is_loaded());
    EXPECT_EQ(call_fixture(target), 42);

    source.free();  // the emptied source owns nothing
    EXPECT_TRUE(loaded_in_process(kFixture));
    target.free();
    EXPECT_FALSE(loaded_in_process(kFixture));
}

TEST_F(DynamicLibraryTest, MoveAssignmentKeepsTheTargetsCanFree) {
    {  // the target may not free: the taken handle stays open
        DynamicLibrary target;
        // The permission to free belongs to the object and is not moved. The source's default
        // would allow closing, yet the target's false still governs the handle it takes.
        target.set_can_free(false);
        DynamicLibrary source = DynamicLibrary::load(kFixture);
        target = std::move(source);
        void* handle = target.handle();
        target.free();
        EXPECT_EQ(target.handle(), handle);
        EXPECT_TRUE(loaded_in_process(kFixture));
        dlclose(handle);
    }
    EXPECT_FALSE(loaded_in_process(kFixture));
    {  // the source could not free, the target can
        DynamicLibrary target;
        DynamicLibrary source = DynamicLibrary::load(kFixture);
        // The reverse case: the source's false must not follow the handle, or the free below would
        // leave the fixture mapped.
        source.set_can_free(false);
        target = std::move(source);
        target.free();
        EXPECT_FALSE(target.is_loaded());
        EXPECT_FALSE(loaded_in_process(kFixture));
    }
}

TEST_F(DynamicLibraryTest, MoveAssignmentIntoATargetThatMayNotFreeKeepsItsLibraryLoaded) {
    // The host relies on this: its wrapper library is never unloaded, even when
    // the host drops the handle after a failed start.
    DynamicLibrary target = DynamicLibrary::load(kFixture);
    // The assignment below drops the handle without closing it, so this copy is the only way left
    // to release the reference.
    void* kept = target.handle();
    target.set_can_free(false);
    target = DynamicLibrary();
    EXPECT_FALSE(target.is_loaded());
    EXPECT_TRUE(loaded_in_process(kFixture));
    dlclose(kept);
}

TEST_F(DynamicLibraryTest, MoveConstructionTakesHandleAndFlag) {
    DynamicLibrary source = DynamicLibrary::load(kFixture);
    void* handle = source.handle();
    DynamicLibrary moved(std::move(source));
    EXPECT_EQ(moved.handle(), handle);
    EXPECT_TRUE(moved.is_first_load());
    EXPECT_FALSE(source.is_loaded());
    // Were the handle still shared, this call would take the last reference and unmap the library
    // under moved.
    source.free();
    EXPECT_TRUE(loaded_in_process(kFixture));
    moved.free();
}

TEST_F(DynamicLibraryTest, SelfMoveAssignmentKeepsTheHandle) {
    DynamicLibrary library = DynamicLibrary::load(kFixture);
    DynamicLibrary& alias = library;
    // Source and target are one object. An assignment that released its own handle first, or
    // emptied the source last, would lose the library here.
    library = std::move(alias);
    EXPECT_TRUE(library.is_loaded());
    EXPECT_TRUE(loaded_in_process(kFixture));
    library.free();
}

}  // namespace
