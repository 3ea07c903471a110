// A test program whose global set-up fails: the set-up guard must end it with a failure before
// GoogleTest could list its test as skipped.
#include <gtest/gtest.h>

namespace {

struct FailingEnvironment : ::testing::Environment {
    void SetUp() override { ASSERT_TRUE(false) << "the set-up fails on purpose"; }
};
const bool s_installed = ::testing::AddGlobalTestEnvironment(new FailingEnvironment) != nullptr;

TEST(SetUpGuardProbe, NeverRuns) {
    ADD_FAILURE() << "a test ran after a failed set-up";
}

} // namespace
