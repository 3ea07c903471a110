// A JavaScript context without an app: runs a script named "app.js", then its promise jobs, and
// answers the console output with each line's location prefix taken off.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"

class JsScriptTest : public ::testing::Test {
  protected:
    void Open(const tOvJsApiVersion &version) {
        tOvJContextOptions options = {};
        options.api_version = version;
        ASSERT_TRUE(Ov_JContext_Create(&options));
        open_ = true;
    }
    void SetUp() override { Open(kOvJsApiVersion_6_0_0); }
    void TearDown() override {
        if (open_) Ov_JContext_Destroy();
    }
    void Reopen(const tOvJsApiVersion &version) {
        Ov_JContext_Destroy();
        open_ = false;
        Open(version);
    }
    // The raw console output of the script and of the jobs it queued.
    std::string RunRaw(const std::string &source) {
        testing::internal::CaptureStdout();
        quoll_value_t func =
            quoll_parse(nullptr, 0, (const uint8_t *)source.data(), source.size(), 0);
        EXPECT_FALSE(quoll_value_is_error(func)) << source;
        quoll_set_resource_name(func, (const uint8_t *)"app.js", 6);
        quoll_value_t result = quoll_run(func);
        if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
        quoll_release_value(result);
        quoll_release_value(func);
        for (int i = 0; i < 100; i++) {
            quoll_value_t jobs = quoll_run_all_enqueued_jobs();
            bool failed = quoll_value_is_error(jobs);
            if (failed) Ov_JsAPI_PrintUnhandled(jobs);
            quoll_release_value(jobs);
            if (!failed) break;
        }
        return testing::internal::GetCapturedStdout();
    }
    // The console lines without their "source:line:column> " prefix, joined by "\n".
    std::string Run(const std::string &source) {
        std::string raw = RunRaw(source), out;
        size_t at = 0;
        while (at < raw.size()) {
            size_t end = raw.find("\r\n", at);
            if (end == std::string::npos) end = raw.size();
            std::string line = raw.substr(at, end - at);
            size_t mark = line.find("> ");
            if (mark != std::string::npos) line = line.substr(mark + 2);
            at = end + 2;
            // System log lines ("[E][time][] ...") are not the script's output.
            if (line.size() > 3 && line[0] == '[' && line[2] == ']' && line[3] == '[') continue;
            if (!out.empty()) out += "\n";
            out += line;
        }
        return out;
    }
    bool open_ = false;
};
