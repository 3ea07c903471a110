// Table-driven script cases for the built-in tests: each script's completion value as text.
#pragma once

#include "js_script_helpers.h"

#include <vector>

struct js_script_case_t {
    const char *script;
    const char *expected; // completion text, or "throws <error text>"
};

// Runs every case in the current context and checks its text.
inline void js_expect_cases(const std::vector<js_script_case_t> &cases) {
    for (const js_script_case_t &c : cases) EXPECT_EQ(js_run(c.script), c.expected) << c.script;
}
