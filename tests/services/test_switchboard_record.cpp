// Switchboard record format: versions, validation of records read from files, typed bodies.
#include <gtest/gtest.h>

#include "services/ov_switchboard_record.h"
#include "swb_test_support.h"

using namespace swbtest;

namespace {

const bool installed = install_environment();

// Both ids share the low part 0x100 and differ only in their top bits, so a case that swaps one
// for the other changes nothing but the namespace.
constexpr uint32_t kR1 = 0x40000100; // namespace 1
constexpr uint32_t kR2 = 0x80000100; // namespace 2

struct Validated {
    eOvStatus status;
    uint32_t record_id;
};

// The bytes go through a real file because the validator is to read from a file stream. The stream
// is limited to the byte count and reads from the open file, so the file may be closed only after
// the validation. Each call overwrites the same path.
Validated validate(const std::string &bytes, uint32_t expected_namespace) {
    std::string path = ovtest::root() + "/record.bin";
    EXPECT_TRUE(ovtest::write_file(path, bytes));
    FILE *file = fopen(path.c_str(), "rb");
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, (uint32_t)bytes.size(), &stream);
    Validated result{kov_ok, 0};
    result.status = Ov_Switchboard_ValidateRecord(expected_namespace, &stream, &result.record_id);
    fclose(file);
    return result;
}

// A section {swbid, popup {}} written by hand.
Pb raw_section(uint32_t swbid) {
    // The empty body still writes a tag and a zero length, so the section has a type though the
    // popup holds no fields. In bytes: 5 for the id, 2 for the tag of field 34 and 1 for the
    // length, 8 in all.
    return Pb().fixed32(1, swbid).sub(34, "");
}

// Record id and version are the two fields a record can't do without. Strings and nested messages
// share one wire type, which is why sub() can write the version text too.
Pb raw_head(uint32_t record_id, const std::string &version = "0.4.5") {
    Pb p;
    p.fixed32(1, record_id).sub(2, version);
    return p;
}

TEST(SwitchboardRecord, ParsesVersionsOfThreeDecimalNumbers) {
    struct Case {
        const char *text;
        eOvStatus status;
        uint32_t major, minor, patch;
    } cases[] = {
        {"0.4.5", kov_ok, 0, 4, 5},
        {"10.20.30", kov_ok, 10, 20, 30},
        {"0.4.5-beta", kov_ok, 0, 4, 5}, // trailing characters are ignored
        {"1.0", kov_invalid_handle, 0, 0, 0},
        {"0..4", kov_invalid_handle, 0, 0, 0},
        {"0. 4.5", kov_invalid_handle, 0, 0, 0},
        {".4.5", kov_invalid_handle, 0, 0, 0},
        {"4294967296.0.0", kov_invalid_handle, 0, 0, 0}, // overflows 32 bits
        {"4294967295.0.0", kov_ok, 4294967295u, 0, 0},
        {"", kov_invalid_handle, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting at 99 shows that the parser really writes its results: with 0 as the start, the
        // zero in "0.4.5" would pass even if it were never stored. After a failure the outputs are
        // not looked at.
        uint32_t major = 99, minor = 99, patch = 99;
        EXPECT_EQ(Ov_Switchboard_ParseVersion(c.text, &major, &minor, &patch), c.status) << c.text;
        if (c.status == kov_ok) {
            EXPECT_EQ(major, c.major) << c.text;
            EXPECT_EQ(minor, c.minor) << c.text;
            EXPECT_EQ(patch, c.patch) << c.text;
        }
    }
}

TEST(SwitchboardRecord, ValidatesRecordsWrittenByProtoc) {
    struct Case {
        const char *name;
        std::string text;
        uint32_t expected_namespace;
        eOvStatus status;
    } cases[] = {
        {"minimal", head(kR1), 1, kov_ok},
        {"namespace 2", head(kR2) + popup_section(kR2 + 1), 2, kov_ok},
        {"version 0.4.9", head(kR1, "0.4.9") + popup_section(kR1 + 1), 1, kov_ok},
        {"version 0.0.0", head(kR1, "0.0.0"), 1, kov_ok},
        {"version 0.5.0", head(kR1, "0.5.0"), 1, kov_invalid_handle},
        {"version 1.0.0", head(kR1, "1.0.0"), 1, kov_invalid_handle},
        {"version 1.0", head(kR1, "1.0"), 1, kov_invalid_handle},
        // A longer version text is checked in pieces of 13 bytes: the second piece is no version.
        {"version in pieces", head(kR1, "0.4.5--------trailing"), 1, kov_invalid_handle},
        {"section in another namespace", head(kR2) + popup_section(kR1 + 1), 2, kov_invalid_handle},
        {"record id in another namespace", head(kR2) + popup_section(kR1 + 1), 1,
         kov_invalid_handle},
        {"app launch (type 38)",
         head(kR1) + "sections { swbid: " + hex(kR1 + 1) + " app_launch { app { name: \"x\" } } }",
         1, kov_ok},
        {"every type",
         head(kR1) + ttl_config(kR1 + 1, 1) + "configurations { swbid: " + hex(kR1 + 2) +
             " scheduler { mode: 0 } }" + popup_section(kR1 + 3) +
             "sections { swbid: " + hex(kR1 + 4) + " response_message { text: \"ok\" } }" +
             "sections { swbid: " + hex(kR1 + 5) + " notification_common { title: \"t\" } }" +
             "sections { swbid: " + hex(kR1 + 6) + " notification_center { } }" +
             "sections { swbid: " + hex(kR1 + 7) + " trigger { timestamp: 5 } }",
         1, kov_ok},
    };
    for (const Case &c : cases) {
        Validated v = validate(protoc_encode(c.text), c.expected_namespace);
        EXPECT_EQ(v.status, c.status) << c.name;
        if (c.status == kov_ok) {
            // The accepted cases use one fixed id per namespace, so the expected id follows from
            // the namespace.
            EXPECT_EQ(v.record_id, c.expected_namespace == 2 ? kR2 : kR1) << c.name;
        }
    }
}

// A section or configuration needs exactly one id, written as fixed32, and one length-delimited
// body, in either order and with nothing after them. The field number of the body is its type; an
// unknown one such as 50 passes as long as its wire type is right. Writing the bytes by hand
// allows shapes that protoc would not produce. The "cut short" case keeps 15 bytes: 12 of the
// head, 2 for the section's tag and length, and 1 of the 8 bytes that length promises.
TEST(SwitchboardRecord, RefusesMalformedSections) {
    struct Case {
        const char *name;
        std::string bytes;
        eOvStatus status;
    } cases[] = {
        {"well formed", raw_head(kR1).sub(4, raw_section(kR1 + 1)).bytes, kov_ok},
        {"unknown type 50", raw_head(kR1).sub(4, Pb().fixed32(1, kR1 + 1).sub(50, "abc")).bytes,
         kov_ok},
        {"body before id", raw_head(kR1).sub(4, Pb().sub(34, "").fixed32(1, kR1 + 1)).bytes,
         kov_ok},
        {"swbid as varint", raw_head(kR1).sub(4, Pb().u32(1, kR1 + 1).sub(34, "")).bytes,
         kov_invalid_handle},
        {"type as varint", raw_head(kR1).sub(4, Pb().fixed32(1, kR1 + 1).u32(34, 1)).bytes,
         kov_invalid_handle},
        {"two ids",
         raw_head(kR1).sub(4, Pb().fixed32(1, kR1 + 1).fixed32(1, kR1 + 2).sub(34, "")).bytes,
         kov_invalid_handle},
        {"two types", raw_head(kR1).sub(4, Pb().fixed32(1, kR1 + 1).sub(34, "").sub(36, "")).bytes,
         kov_invalid_handle},
        {"data after both",
         raw_head(kR1).sub(4, Pb().fixed32(1, kR1 + 1).sub(34, "").u32(7, 1)).bytes,
         kov_invalid_handle},
        {"no type", raw_head(kR1).sub(4, Pb().fixed32(1, kR1 + 1)).bytes, kov_invalid_handle},
        {"no id", raw_head(kR1).sub(3, Pb().sub(33, "")).bytes, kov_invalid_handle},
        {"configuration in another namespace",
         raw_head(kR1).sub(3, Pb().fixed32(1, kR2 + 1).sub(33, "")).bytes, kov_invalid_handle},
        {"no version", Pb().fixed32(1, kR1).bytes, kov_invalid_handle},
        {"no record id", Pb().sub(2, "0.4.5").bytes, kov_invalid_handle},
        {"cut short", raw_head(kR1).sub(4, raw_section(kR1 + 1)).bytes.substr(0, 15),
         kov_invalid_handle},
        {"empty file", "", kov_invalid_handle},
    };
    for (const Case &c : cases) EXPECT_EQ(validate(c.bytes, 1).status, c.status) << c.name;
}

// Namespaces 0 and 3 lie just outside the accepted 1 and 2. The status tells the two kinds of
// failure apart: an empty file in a valid namespace gives kov_invalid_handle, so kov_invalid_param
// here means that the argument itself was refused.
TEST(SwitchboardRecord, RefusesBadArguments) {
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(nullptr, 0, &stream);
    uint32_t id = 0;
    EXPECT_EQ(Ov_Switchboard_ValidateRecord(0, &stream, &id), kov_invalid_param);
    EXPECT_EQ(Ov_Switchboard_ValidateRecord(3, &stream, &id), kov_invalid_param);
    EXPECT_EQ(Ov_Switchboard_ValidateRecord(1, nullptr, &id), kov_invalid_param);
}

// Bodies read with the generated tables keep their defaults and their size limits.
TEST(SwitchboardRecord, DecodesBodiesWithDefaultsAndLimits) {
    // The stream points into the caller's bytes without copying them. A temporary string from
    // protoc_encode() is enough, since it lives until the whole call expression has ended.
    auto decode = [](const std::string &bytes, const pb_msgdesc_t *fields, void *out) {
        pb_istream_t stream = pb_istream_from_buffer((const pb_byte_t *)bytes.data(), bytes.size());
        return pb_decode(&stream, fields, out);
    };
    // The text sets kind alone, so priority 3 is the default of the message. has_expiry_time tells
    // a missing expiry from one of 0, which the value alone could not do.
    TtlConfiguration ttl = TtlConfiguration_init_default;
    ASSERT_TRUE(
        decode(protoc_encode("kind: 1", "TtlConfiguration"), TtlConfiguration_fields, &ttl));
    EXPECT_EQ(ttl.kind, 1u);
    EXPECT_EQ(ttl.priority, 3u);
    EXPECT_FALSE(ttl.has_expiry_time);

    AppLaunchExpression launch = AppLaunchExpression_init_default;
    // The name field has to hold the terminator as well: 31 characters fit and 32 make the
    // decoding fail instead of being cut off. The same struct serves all three decodes because
    // pb_decode sets the fields back to their defaults first.
    std::string name31(31, 'n'), name32(32, 'n');
    EXPECT_TRUE(decode(protoc_encode("app { name: \"" + name31 + "\" }", "AppLaunchExpression"),
                       AppLaunchExpression_fields, &launch));
    EXPECT_STREQ(launch.app.name, name31.c_str());
    EXPECT_FALSE(decode(protoc_encode("app { name: \"" + name32 + "\" }", "AppLaunchExpression"),
                        AppLaunchExpression_fields, &launch));
    // The uuid here has 17 bytes, one more than the 16 of a UUID, and is refused in the same way.
    EXPECT_FALSE(decode(protoc_encode("app { uuid: \"12345678901234567\" }", "AppLaunchExpression"),
                        AppLaunchExpression_fields, &launch));
}

} // namespace
