// An app of the test with an asset cache, in a device root that holds the image fixtures under
// its private data folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/scratch.h"
#include "toolkit/cache/gravu_cache.h"
#include "toolkit/glue/glue_test_support.h"
#include "vfs/ov_vfs_sim.h"

namespace cachetest {

// Fixtures are reached as "/private/data/<name>".
class CacheEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        root = ovscratch::make_folder("toolkit_cache_");
        ASSERT_FALSE(root.empty());
        ASSERT_EQ(chdir(root.c_str()), 0);
        Ov_Vfs_Init("apps/1/", nullptr);
        ASSERT_EQ(system(("cp " OV_FIXTURES "/* " + root + "/apps/1/private/data/").c_str()), 0);
    }
    std::string root;
};

inline std::string fixture(const std::string &name) {
    return "/private/data/" + name;
}

struct CacheApp {
    gluetest::App app;
    GravuAssetCache *cache = nullptr;
    CacheApp() { cache = create_cache(app.instance); }
    ~CacheApp() {
        if (cache) destroy_cache(cache);
    }
};

} // namespace cachetest
