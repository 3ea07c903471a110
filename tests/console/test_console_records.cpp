// The result-record printer: header and value forms, quoting, refused descriptions.
#include <gtest/gtest.h>

#include <string>

#include "console/ovsys_mftest.h"
#include "console/ovsys_mftest_data_private.h"

namespace {

// Runs printer calls, captures what each one writes to standard output and compares it byte for
// byte with the expected header and value parts. prv_printed does the capturing and hands the
// call's own bool back through out_result, so a test can check text and outcome together. Two
// table-driven tests cover accepted and refused descriptions. The last test is a sequence: its
// steps share the last-result flag, so their order matters.
template <typename F> std::string prv_printed(F print, bool *out_result = nullptr) {
    testing::internal::CaptureStdout();
    // The outcome is held in a local so that the capture is ended before anything returns.
    // GoogleTest allows one standard output capture at a time, so one left open would break the
    // next row.
    bool result = print();
    std::string text = testing::internal::GetCapturedStdout();
    if (out_result) *out_result = result;
    return text;
}

TEST(ConsoleRecords, FieldKindsPrintInTheirForms) {
    const uint8_t bytes[] = {1, 2, 255};
    const int16_t signed_words[] = {-2, 7};
    const char *const texts[] = {"x", "y,z"};
    struct Case {
        const char *name;
        std::function<bool()> print;
        const char *expected;
    } cases[] = {
        {"text", [] { return Ovsys_MftestData_PrintRecord(1, "result", kOvMftestText, "PASS"); },
         "*hdr,result|*dat,PASS\r\n"},
        {"hex and quoted text",
         [] {
             // 255u with the hex flag prints as 0xFF, and the comma inside the text is what makes
             // the second value quoted.
             return Ovsys_MftestData_PrintRecord(2, "id", kOvMftestU32 | kOvMftestHex, 255u, "name",
                                                 kOvMftestText, "a,b");
         },
         "*hdr,id,name|*dat,0xFF,\"a,b\"\r\n"},
        {"u8 array",
         [&] {
             // An array field takes its element count, as 64 bits, before the pointer. Three
             // elements become three columns, b_0 to b_2.
             return Ovsys_MftestData_PrintRecord(1, "b", kOvMftestU8 | kOvMftestArray, (uint64_t)3,
                                                 bytes);
         },
         "*hdr,b_0,b_1,b_2|*dat,1,2,255\r\n"},
        {"signed array sign-extends",
         [&] {
             // The 16-bit -2 has to keep its sign when widened; read as unsigned it would print as
             // 65534.
             return Ovsys_MftestData_PrintRecord(1, "s", kOvMftestS16 | kOvMftestArray, (uint64_t)2,
                                                 signed_words);
         },
         "*hdr,s_0,s_1|*dat,-2,7\r\n"},
        {"text array",
         [&] {
             // Quoting is decided per element: x stays bare while y,z is quoted.
             return Ovsys_MftestData_PrintRecord(1, "t", kOvMftestText | kOvMftestArray,
                                                 (uint64_t)2, texts);
         },
         "*hdr,t_0,t_1|*dat,x,\"y,z\"\r\n"},
        {"plain u8 is not narrowed",
         [] { return Ovsys_MftestData_PrintRecord(1, "v", kOvMftestU8, 300u); },
         "*hdr,v|*dat,300\r\n"},
        {"negative s32 and empty text",
         [] {
             // Empty text leaves nothing between its two commas. Inner quotes are doubled and the
             // whole value is then wrapped in quotes.
             return Ovsys_MftestData_PrintRecord(3, "n", kOvMftestS32, -5, "e", kOvMftestText, "",
                                                 "q", kOvMftestText, "say \"hi\"");
         },
         "*hdr,n,e,q|*dat,-5,,\"say \"\"hi\"\"\"\r\n"},
        {"no fields", [] { return Ovsys_MftestData_PrintRecord(0); }, ""},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected outcome, so a result that was not passed back
        // fails the row.
        bool result = false;
        EXPECT_EQ(prv_printed(c.print, &result), c.expected) << c.name;
        EXPECT_TRUE(result) << c.name;
    }
}

TEST(ConsoleRecords, RefusedDescriptionsPrintNothing) {
    const uint8_t bytes[300] = {0};
    struct Case {
        const char *name;
        std::function<bool()> print;
    } cases[] = {
        {"kind 7", [] { return Ovsys_MftestData_PrintRecord(1, "k", 7u, 1u); }},
        {"hex on a signed kind",
         [] { return Ovsys_MftestData_PrintRecord(1, "k", kOvMftestS32 | kOvMftestHex, 1); }},
        {"hex on text",
         [] { return Ovsys_MftestData_PrintRecord(1, "k", kOvMftestText | kOvMftestHex, "t"); }},
        {"empty array",
         [&] {
             // The pointer is valid here, so the zero count alone is the reason for the refusal.
             return Ovsys_MftestData_PrintRecord(1, "a", kOvMftestU8 | kOvMftestArray, (uint64_t)0,
                                                 bytes);
         }},
        {"array above 256",
         [&] {
             // 257 is the first count above the limit, and the 300-byte buffer is large enough to
             // back it.
             return Ovsys_MftestData_PrintRecord(1, "a", kOvMftestU8 | kOvMftestArray,
                                                 (uint64_t)257, bytes);
         }},
        // The refusal of a later field keeps the earlier ones off the output too.
        {"second field refused",
         [] { return Ovsys_MftestData_PrintRecord(2, "ok", kOvMftestU8, 1u, "bad", 9u, 1u); }},
    };
    for (const Case &c : cases) {
        bool result = true;
        EXPECT_EQ(prv_printed(c.print, &result), "") << c.name;
        EXPECT_FALSE(result) << c.name;
    }
}

TEST(ConsoleRecords, ShorthandsAndReportRecordSetTheLastResult) {
    // The shorthand returns nothing, so the lambda supplies a true of its own and only the text is
    // checked.
    EXPECT_EQ(prv_printed([] {
                  Ovsys_Mftest_ReportFail(3);
                  return true;
              }),
              "*hdr,result,error_code|*dat,FAIL,3\r\n");
    EXPECT_EQ(Ovsys_Mftest_GetLastResult(), 1);
    // An unknown command leaves the flag as it was.
    EXPECT_EQ(prv_printed([] {
                  Ovsys_Mftest_ReportUnknown();
                  return true;
              }),
              "*hdr,result|*dat,UNKNOWN COMMAND\r\n");
    EXPECT_EQ(Ovsys_Mftest_GetLastResult(), 1);
    // With error code 0 the record comes first and the PASS record follows it; the flag then drops
    // from 1 to 0.
    EXPECT_EQ(
        prv_printed([] { return Ovsys_MftestData_ReportRecord(0, 1, "v", kOvMftestU16, 9u); }),
        "*hdr,v|*dat,9\r\n*hdr,result|*dat,PASS\r\n");
    EXPECT_EQ(Ovsys_Mftest_GetLastResult(), 0);
    bool result = true;
    // Kind 9 is refused, so a call given error code 0 still reports FAIL, with 0 as the printed
    // code, and returns false.
    EXPECT_EQ(prv_printed([] { return Ovsys_MftestData_ReportRecord(0, 1, "v", 9u, 1u); }, &result),
              "*hdr,result,error_code|*dat,FAIL,0\r\n");
    EXPECT_FALSE(result);
    // A non-zero code suppresses the record itself: column v does not appear, only the failure.
    EXPECT_EQ(
        prv_printed([] { return Ovsys_MftestData_ReportRecord(14, 1, "v", kOvMftestU8, 1u); }),
        "*hdr,result,error_code|*dat,FAIL,14\r\n");
    EXPECT_EQ(prv_printed([] {
                  // The printed code keeps the low 16 bits: 70000 - 65536 = 4464.
                  Ovsys_Mftest_ReportStatus(70000);
                  return true;
              }),
              "*hdr,result,error_code|*dat,FAIL,4464\r\n");
}

} // namespace
