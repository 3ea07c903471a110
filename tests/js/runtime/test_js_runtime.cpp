// The app runtime below the app host: API versions, the per-app context and its port hooks,
// console lines, unhandled-error texts and script cache names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"

namespace {

std::string prv_version(const char *text) {
    tOvJsApiVersion v;
    if (!Ov_JsAPI_Version_Parse(text, &v)) return "refused";
    char out[32];
    Ov_JsAPI_Version_ToString(&v, out);
    return out;
}

TEST(JsApiVersion, Parse) {
    const struct {
        const char *text, *expected;
    } cases[] = {
        {"*", "6.0.0"},
        {"1.2.3", "1.2.3"},
        {"1.2", "refused"},
        {"1.2.3-", "refused"},
        {"1.2.3-abcdefghijklmno", "1.2.3-abcdefghijklmno"},
        {"1.2.3-abcdefghijklmnop", "refused"},
        {"1.2.3 ", "refused"},
        {"4.1.0-beta", "4.1.0-beta"},
        {"65537.0.1", "1.0.1"}, // each number keeps its low 16 bits
        {"x.1.2", "refused"},
    };
    for (const auto &c : cases) EXPECT_EQ(prv_version(c.text), c.expected) << c.text;
}

TEST(JsApiVersion, SupportedBy) {
    tOvJsApiVersion beta = {6, 0, 0, "beta"};
    const struct {
        tOvJsApiVersion a, b;
        bool expected;
    } cases[] = {
        {kOvJsApiVersion_1_0_0, kOvJsApiVersion_6_0_0, true},
        {kOvJsApiVersion_6_0_0, kOvJsApiVersion_5_2_0, false},
        {kOvJsApiVersion_4_1_0, kOvJsApiVersion_4_1_0, true},
        {kOvJsApiVersion_0_0_0, kOvJsApiVersion_6_0_0, false},
        {kOvJsApiVersion_1_0_0, kOvJsApiVersion_0_0_0, false},
        {beta, kOvJsApiVersion_6_0_0, false},
        {kOvJsApiVersion_6_0_0, beta, false},
        {{7, 0, 0, ""}, kOvJsApiVersion_6_0_0, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Ov_JsAPI_Version_IsSupportedBy(&c.a, &c.b), c.expected)
            << c.a.major << "." << c.a.minor << " by " << c.b.major << "." << c.b.minor;
}

TEST(JsApiVersion, DeprecationWarningIsCutTo127) {
    char text[128];
    Ov_JsAPI_Deprecated_Format("document.getElementsByClassNameLongOldName",
                               "document.getElementsByTypeNameLongNewName", "5.1.0", text);
    EXPECT_EQ(strlen(text), 127u);
    EXPECT_EQ(std::string(text).rfind("document.getElementsByClassNameLongOldName is deprecated "
                                      "and has been replaced with ",
                                      0),
              0u);
}

TEST(JsExecCacheNames, MainAndModuleFiles) {
    char out[128];
    Ov_JsAPI_Exec_MainCacheName("./app/index.js", out, sizeof out);
    EXPECT_STREQ(out, "/mnt/cache/index.js.snapshot");
    Ov_JsAPI_Exec_MainCacheName("main.js", out, sizeof out);
    EXPECT_STREQ(out, "/mnt/cache/index.js.snapshot");
    Ov_JsAPI_Exec_MainCacheName("./app/", out, sizeof out);
    EXPECT_STREQ(out, "/mnt/cache/index.js.snapshot");
    ASSERT_TRUE(Ov_JsAPI_Exec_ModuleCacheName("././lib/a.js", out, sizeof out));
    EXPECT_STREQ(out, "/mnt/cache/.#.#lib#a.js.snapshot");
    EXPECT_FALSE(Ov_JsAPI_Exec_ModuleCacheName("a", out, sizeof out));
    // Two long paths with the same last 107 characters get two files, each within 127.
    std::string tail = "./" + std::string(120, 'x') + "/m.js";
    char first[128], second[128];
    ASSERT_TRUE(Ov_JsAPI_Exec_ModuleCacheName(("./a" + tail).c_str(), first, sizeof first));
    ASSERT_TRUE(Ov_JsAPI_Exec_ModuleCacheName(("./b" + tail).c_str(), second, sizeof second));
    EXPECT_STRNE(first, second);
    EXPECT_LE(strlen(first), 127u);
}

TEST(JsContext, FatalTexts) {
    char text[64];
    const struct {
        uint32_t code;
        const char *expected;
    } cases[] = {{10, "Fatal Quoll Error: ERR_OUT_OF_MEMORY"},
                 {11, "Fatal Quoll Error: ERR_SYSCALL"},
                 {12, "Fatal Quoll Error: ERR_REF_COUNT_LIMIT"},
                 {120, "Fatal Quoll Error: ERR_FAILED_INTERNAL_ASSERTION"},
                 {3, "Fatal Quoll Error: 3"}};
    for (const auto &c : cases) {
        Ov_JContext_FatalText(c.code, text);
        EXPECT_STREQ(text, c.expected);
    }
}

// A context without an app: the port's blocks come from the heap.
class JsRuntime : public ::testing::Test {
  protected:
    void SetUp() override {
        tOvJContextOptions options = {};
        options.api_version = kOvJsApiVersion_6_0_0;
        ASSERT_TRUE(Ov_JContext_Create(&options));
    }
    void TearDown() override { Ov_JContext_Destroy(); }
    // Runs a script named "app.js" as a snapshot would; its console output.
    std::string Run(const std::string &source) {
        testing::internal::CaptureStdout();
        quoll_value_t func =
            quoll_parse(nullptr, 0, (const uint8_t *)source.data(), source.size(), 0);
        EXPECT_FALSE(quoll_value_is_error(func));
        quoll_set_resource_name(func, (const uint8_t *)"app.js", 6);
        quoll_value_t result = quoll_run(func);
        if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
        quoll_release_value(result);
        quoll_release_value(func);
        return testing::internal::GetCapturedStdout();
    }
};

TEST_F(JsRuntime, ConsoleLinesOnePerArgumentAtTheCallerAndCut) {
    EXPECT_EQ(Run("var a = 1;\n  console.info('x', 5);\n"), "app.js:2:3> x\r\napp.js:2:3> 5\r\n");
    // 300 characters: 246 and "..." in the message; the printed line stops at 127 and keeps
    // its line end, so the next line starts on its own.
    std::string out = Run("console.log('" + std::string(300, 'y') + "'); console.log('z');");
    EXPECT_EQ(out, "app.js:1:1> " + std::string(113, 'y') + "\r\napp.js:1:318> z\r\n");
    EXPECT_EQ(Run("console.trace('ignored');"), "  at app.js:1:1\r\n");
}

TEST_F(JsRuntime, UnhandledErrorsWithTheirBacktrace) {
    EXPECT_EQ(Run("function f() {\n  throw new RangeError('deep');\n}\nf();\n"),
              "app.js:2:3> Unhandled RangeError: deep\r\n  at app.js:2:3\r\n  at app.js:4:1\r\n");
    // A thrown non-error value, and an object whose long name fills the text.
    EXPECT_EQ(Run("throw 42;"), "(null):1:1> Unhandled exception: 42\r\n");
    char text[128];
    std::string thrower = "throw {name: '" + std::string(200, 'n') + "', message: 'm'}";
    quoll_value_t error = quoll_eval((const uint8_t *)thrower.data(), thrower.size(), 0);
    ASSERT_TRUE(quoll_value_is_error(error));
    Ov_JsAPI_UnhandledText(error, text);
    EXPECT_EQ(strlen(text), 127u);
    quoll_release_value(error);
}

TEST_F(JsRuntime, StateSlotsAndExtraFields) {
    EXPECT_EQ(Ov_JsAPI_StateGet(5), nullptr);
    void *block = Ov_JsAPI_StateAlloc(5, 16);
    EXPECT_EQ(Ov_JsAPI_StateGet(5), block);
    Ov_JsAPI_StateFree(5);
    EXPECT_EQ(Ov_JsAPI_StateGet(5), nullptr);
    EXPECT_EQ(Ov_Tolvaport_GetExtraField(3), nullptr); // count is 3: out of bounds
    EXPECT_FALSE(Ov_Tolvaport_SetExtraField(3, this));
    EXPECT_EQ(Ov_Tolvaport_GetExtraField(0), Ov_JContext_Get());
}

TEST_F(JsRuntime, RequireNamesAreGatedByTheAppsVersion) {
    // A module that the app's version no longer has reads as missing, with its text.
    quoll_value_t missing = Ov_JsAPI_Require_Module("resources");
    ASSERT_TRUE(quoll_value_is_error(missing));
    char text[128];
    Ov_JsAPI_ToStringEllipsis(missing, text, sizeof text, false);
    EXPECT_STREQ(text, "Error: Cannot find module 'resources'");
    quoll_release_value(missing);
    EXPECT_EQ(Run("try { require(''); } catch (e) { console.log(e.message); }"),
              "app.js:1:34> Empty path for require()\r\n");
}

} // namespace
