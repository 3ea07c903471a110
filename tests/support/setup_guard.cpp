// Test-program guard: a failed global set-up ends the program with a failure before any test.
//
// GoogleTest marks every test of a program "Skipped" when a global environment's set-up fails,
// and CTest counts skipped tests as passing, so a broken set-up would leave the whole program
// green. Linked into every test program, this listener turns such a set-up into a failed run:
// it reports the failure and exits non-zero before any test is listed as skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace {

class SetUpGuard : public ::testing::EmptyTestEventListener {
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest &unit) override {
        const ::testing::TestResult &result = unit.ad_hoc_test_result();
        if (!result.Failed()) return;
        for (int i = 0; i < result.total_part_count(); i++) {
            const ::testing::TestPartResult &part = result.GetTestPartResult(i);
            if (!part.failed()) continue;
            fprintf(stderr, "%s:%d: set-up failure: %s\n",
                    part.file_name() ? part.file_name() : "?", part.line_number(), part.summary());
        }
        fprintf(stderr,
                "[  FAILED  ] the global set-up of this test program failed; no test ran\n");
        fflush(nullptr);
        // Other threads of the set-up may still run: end without running exit handlers.
        _exit(1);
    }
};

const bool s_guard_installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SetUpGuard);
    return true;
}();

} // namespace
