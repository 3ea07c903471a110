// Property-name ids: the framework's names are the engine's external magic strings, kept without
// heap strings, and the ids convert to names and back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "js/engine/lit_magic.h"
#include "js/runtime/ov_jsapi_magicstr_private.h"
#include "js_script_fixture.h"

namespace {

class JsMagicStr : public JsScriptTest {};

size_t prv_allocated() {
    quoll_heap_stats_t stats = {};
    EXPECT_TRUE(quoll_get_memory_stats(&stats));
    return stats.allocated_bytes;
}

TEST_F(JsMagicStr, FrameworkNamesTakeNoHeap) {
    // A framework name made at run time is one of the engine's names: no heap block.
    size_t before = prv_allocated();
    quoll_value_t name = quoll_create_string((const uint8_t *)"onmemorypressurechange");
    EXPECT_EQ(prv_allocated(), before);
    EXPECT_EQ(Ov_JsAPI_MagicStr_FromValue(name),
              Ov_JsAPI_MagicStr_FromValue(Ov_JsAPI_MagicStr_ToValue(630)));
    quoll_release_value(name);
    // A text of the same length that is no name is an ordinary heap string.
    quoll_value_t other = quoll_create_string((const uint8_t *)"onmemorypressurechangX");
    EXPECT_GT(prv_allocated(), before);
    EXPECT_EQ(Ov_JsAPI_MagicStr_FromValue(other), TOLVA_INVALID_MAGIC_ID);
    quoll_release_value(other);
    // Scripts see the same names.
    EXPECT_EQ(Run("var o = {}; o['getElementsByClassName'] = 1; console.log(Object.keys(o)[0]);"),
              "getElementsByClassName");
}

TEST_F(JsMagicStr, IdsConvertToNamesAndBack) {
    for (tolva_magic_id_t id : {0, 11, 60, 300, 635}) {
        quoll_value_t value = Ov_JsAPI_MagicStr_ToValue(id);
        char text[64] = {};
        quoll_string_to_utf8_char_buffer(value, (uint8_t *)text, sizeof text - 1);
        EXPECT_STREQ(text, Ov_JsAPI_MagicStr_ToCString(id));
        EXPECT_EQ(Ov_JsAPI_MagicStr_FromValue(value), id) << text;
        quoll_release_value(value);
    }
    EXPECT_STREQ(Ov_JsAPI_MagicStr_ToCString(0), "C");
    EXPECT_STREQ(Ov_JsAPI_MagicStr_ToCString(635), "GradientOpacityConstructor");
    // The engine's own names sit above the framework's.
    quoll_value_t prototype = quoll_create_string((const uint8_t *)"prototype");
    tolva_magic_id_t id = Ov_JsAPI_MagicStr_FromValue(prototype);
    quoll_release_value(prototype);
    EXPECT_EQ(id, kOvJsMagicStrEngineBase + LIT_MAGIC_STRING_prototype);
    quoll_value_t back = Ov_JsAPI_MagicStr_ToValue(id);
    char text[16] = {};
    quoll_string_to_utf8_char_buffer(back, (uint8_t *)text, sizeof text - 1);
    EXPECT_STREQ(text, "prototype");
    quoll_release_value(back);
    // Numbers and objects have no id.
    EXPECT_EQ(Ov_JsAPI_MagicStr_FromValue(quoll_create_number(3)), TOLVA_INVALID_MAGIC_ID);
    quoll_value_t object = quoll_create_object();
    EXPECT_EQ(Ov_JsAPI_MagicStr_FromValue(object), TOLVA_INVALID_MAGIC_ID);
    quoll_release_value(object);
}

TEST(JsMagicStrDeath, IdsOutsideBothRangesAreFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (tolva_magic_id_t id : {636, 907}) {
        EXPECT_DEATH(
            {
                // The engine log goes to standard output: here to the error stream that the
                // death test reads.
                setvbuf(stdout, nullptr, _IONBF, 0);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                tOvJContextOptions options = {};
                options.api_version = kOvJsApiVersion_6_0_0;
                Ov_JContext_Create(&options);
                Ov_JsAPI_MagicStr_ToValue(id);
            },
            "Invalid magic id");
    }
}

} // namespace
