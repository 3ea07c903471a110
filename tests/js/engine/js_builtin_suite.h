// Parameterised suites over script cases: each case runs as its own test in a fresh context.
#pragma once

#include "js_builtin_cases.h"

#include <gtest/gtest.h>

#include <ostream>

class JsBuiltinTest : public JsEngineTest,
                      public ::testing::WithParamInterface<js_script_case_t> {};

inline void PrintTo(const js_script_case_t &c, std::ostream *os) {
    *os << c.script;
}

// Defines the case runner for one test suite name.
#define JS_BUILTIN_SUITE(suite)                                                                    \
    class suite : public JsBuiltinTest {};                                                         \
    TEST_P(suite, CompletionValue) {                                                               \
        EXPECT_EQ(js_run(GetParam().script), GetParam().expected) << GetParam().script;            \
    }
