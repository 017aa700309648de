// The loader accepts the real module and refuses libraries that fail a check.
#include <gtest/gtest.h>

#include "loader/loader.h"
#include "test_host.h"

using LoaderTest = HostTest;

// Loads the real module, looking for the record named kavtervo; once it is unloaded, the library
// handle is null.
TEST_F(LoaderTest, LoadsTheModuleAndFindsItsRun) {
    mh::LoadedModule module;
    std::string error;
    ASSERT_TRUE(mh::load_module(host(), KAV_MODULE_PATH, "kavtervo", module, error)) << error;
    EXPECT_NE(module.procedure_main, nullptr);
    EXPECT_NE(module.image, nullptr);
    mh::unload_module(module);
    EXPECT_EQ(module.library, nullptr);
}

// Each fixture fails one check; the error must give both the reason and the full path, and the
// entry point must stay null.
TEST_F(LoaderTest, RefusesLibrariesThatFailACheck) {
    struct Case {
        const char* library;
        const char* reason;
    } cases[] = {
        {"fixture_no_tag.so", "does not begin with the tag KAV_Image_Information="},
        {"fixture_bad_magic.so", "wrong magic number"},
        {"fixture_no_record.so", "holds no record named kavtervo"},
        {"no_such_library.so", "cannot be loaded"},
    };
    for (const Case& c : cases) {
        mh::LoadedModule module;
        std::string error;
        std::string path = std::string(KAV_FIXTURE_DIR) + "/" + c.library;
        EXPECT_FALSE(mh::load_module(host(), path, "kavtervo", module, error)) << c.library;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.library << ": " << error;
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_EQ(module.procedure_main, nullptr);
    }
}

// A well-formed fixture loads, and its entry point can be called before it is unloaded.
TEST_F(LoaderTest, AcceptsAWellFormedFixture) {
    mh::LoadedModule module;
    std::string error;
    ASSERT_TRUE(mh::load_module(host(), std::string(KAV_FIXTURE_DIR) + "/fixture_good.so", "kavtervo", module,
                                error))
        << error;
    module.procedure_main();
    mh::unload_module(module);
}
