// The system log's line format and levels, the plain prints, and the assertion reports.
#include <gtest/gtest.h>

#include <regex>

#include "support/capture.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

using ovtest::run_captured;

// The lambda runs in a process of its own: a later test ends it with _exit and still reads its
// output. A changed level or hook therefore does not reach the next test. regex_match must cover
// the whole output, so any extra text fails the check as well.
TEST(DebugLog, LineHasLevelTimeEmptyThreadColumnAndCrLf) {
    auto run = run_captured([] { Ov_DebugLog_Log(kov_log_info, "hello %d", 5); });
    EXPECT_TRUE(
        std::regex_match(run.out, std::regex(R"(\[I\]\[\d\d:\d\d:\d\d\.\d\d\d\]\[\] hello 5\r\n)")))
        << run.out;
}

TEST(DebugLog, ThresholdDropsLowLevelsButNeverLevel100) {
    auto run = run_captured([] {
        Ov_DebugLog_Log(kov_log_debug, "debug");
        Ov_DebugLog_Log(kov_log_verbose, "verbose");
        // 25 is not one of the named levels; it is still printed, with a question mark as its
        // letter.
        Ov_DebugLog_Log(25, "odd level");
        // 200 is above kov_log_always too, so that line gets through by an exception and not by
        // comparison with the threshold.
        Ov_DebugLog_SetLevel(200);
        Ov_DebugLog_Log(kov_log_error, "error");
        Ov_DebugLog_Log(kov_log_always, "always");
    });
    // Captures the level letter and the text. The time, as in 12:34:56.789, is always 12
    // characters long.
    std::regex line(R"(\[(.)\]\[[0-9:.]{12}\]\[\] ([^\r]*)\r\n)");
    std::string seen;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), line), end; it != end; ++it) {
        seen += (*it)[1].str() + ":" + (*it)[2].str() + ";";
    }
    // The verbose line is missing because the level in force at the start already drops it; the
    // error line is dropped by the raised one.
    EXPECT_EQ(seen, "D:debug;?:odd level;A:always;");
}

TEST(DebugLog, SetLevelAnnouncesItselfAndLogTextHandlesNull) {
    auto run = run_captured([] {
        Ov_DebugLog_SetLevel(5);
        Ov_DebugLog_LogText(kov_log_warning, nullptr);
        // LogText prints its text as it is, so a percent sign in it is never taken as a format.
        Ov_DebugLog_LogText(kov_log_warning, "%d stays literal");
    });
    EXPECT_NE(run.out.find("] Hurray! All norelease *_LOGs enabled of level >= 5!\r\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("[NULL]\r\n"), std::string::npos);
    EXPECT_NE(run.out.find("][] %d stays literal\r\n"), std::string::npos);
}

TEST(DebugLog, ForwardHookSeesLinesFromInfoUpWithTheirPrefix) {
    auto run = run_captured([] {
        // The hook gets the prefix apart from the unformatted message. The prefix starts with a
        // bracket, so its character 1 is the level letter. Writing to standard error keeps the
        // hook's output apart from the log's own.
        Ov_DebugLog_SetForwardHook([](const char *prefix, const char *format, va_list args) {
            fprintf(stderr, "<%c:", prefix[1]);
            vfprintf(stderr, format, args);
            fputc('>', stderr);
            return 0;
        });
        Ov_DebugLog_Log(kov_log_debug, "not forwarded");
        Ov_DebugLog_Log(kov_log_warning, "w%d", 1);
    });
    EXPECT_EQ(run.err, "<W:w1>");
    // The hook comes in addition to the normal output: the debug line is withheld from the hook
    // only, and the warning appears in both places.
    EXPECT_NE(run.out.find("not forwarded"), std::string::npos);
    EXPECT_NE(run.out.find("] w1\r\n"), std::string::npos);
}

TEST(DebugLog, PlainPrints) {
    auto run = run_captured([] {
        Ov_DebugLog_PrintText(nullptr);
        Ov_DebugLog_PrintText("|");
        Ov_DebugLog_PrintDec("d=", -5, 0);
        // A last argument of 1 prints the value as unsigned, which turns -1 into 4294967295.
        Ov_DebugLog_PrintDec(" u=", -1, 1);
        // The last argument counts bytes: 2 gives four digits, 00AB, while 0 gives just the digits
        // needed.
        Ov_DebugLog_PrintHex(" h=", 0xab, 2);
        Ov_DebugLog_PrintHex(" h=", 0xab, 0);
        // The whole part is zero and carries no sign, so the minus has to be printed separately.
        Ov_DebugLog_PrintFloat(" f=", 2, -0.5f);
        // The test values are exact in binary, so no rounding can alter the expected digits.
        Ov_DebugLog_PrintFloat(" f=", 4, 1.0625f);
        Ov_DebugLog_PrintFloat(" f=", 2, -3.25f);
        Ov_DebugLog_PrintNewline();
    });
    EXPECT_EQ(run.out, "[NULL]|d=-5 u=4294967295 h=00AB h=AB f=-0.50 f=1.0625 f=-3.25\r\n");
}

TEST(DebugLog, PlainPrintsReachAPipeAtOnce) {
    // _exit skips the stream's flush at exit: only what was written through arrives.
    auto run = run_captured([] {
        Ov_DebugLog_PrintText("last line of a quiet app\r\n");
        // This text has no line end, so flushing at line ends alone would lose it.
        Ov_DebugLog_PrintText("and its end");
        Ov_DebugLog_PrintNewline();
        _exit(0);
    });
    EXPECT_EQ(run.out, "last line of a quiet app\r\nand its end\r\n");
}

TEST(DebugLog, HexBytesAndHexDump) {
    unsigned char bytes[17];
    // Bytes 0 to 15 and then 'A' make 17, one more than a row holds, so the output has to start a
    // second row.
    for (int i = 0; i < 17; i++) bytes[i] = (unsigned char)(i == 16 ? 'A' : i);
    auto run = run_captured([&] {
        Ov_DebugLog_PrintHexBytes(bytes, 17);
        Ov_DebugLog_PrintHexBytes(bytes, 0x10000); // low 16 bits zero: nothing
        // 0x1000 is only the address to be printed; the data comes from the pointer and is the
        // bytes 0E, 0F and 41.
        Ov_DebugLog_HexDump(0x1000, bytes + 14, 3);
    });
    // The 13 missing bytes of the dump row are padded with three spaces each, 39 in all, so that
    // the text column stays aligned. Bytes that cannot be printed appear there as dots.
    EXPECT_EQ(run.out, " 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n 41\r\n"
                       "00001000 0E 0F 41" +
                           std::string(13 * 3 + 1, ' ').substr(1) + " \t..A\r\n");
}

TEST(AssertReports, AssertLogLinesMatchTheirFormats) {
    unsigned char data[] = {1, 200};
    auto run = run_captured([&] {
        ASSERT_Log(50, (const void *)0x12345678, "ov_handle.cpp", 10, "fn", "x > 0");
        ASSERT_Log_Data(2, (const void *)0x10, "", 0, "", "Critical glue error", data, 2);
        // With a null data pointer the data block is left out, even though the length is 4.
        ASSERT_Log_Data(2, (const void *)0x10, "f", 1, "g", "e", nullptr, 4);
        ASSERT_Log_Brief(7, (const void *)0xabc);
        ASSERT_Log_LowPriority(8, (const void *)0xdef);
        // The func and msg lines are each printed only when their argument is not null.
        ASSERT_Print("a.cpp", 3, "fn", nullptr);
        ASSERT_Print("b.cpp", 4, nullptr, "why");
    });
    EXPECT_EQ(
        run.err,
        "ASSERT_Log: Type: 50 func_addr: 0x12345678 lr: 0x00000000, file: ov_handle.cpp, "
        "line: 10, func: fn, expr: x > 0\r\n"
        "ASSERT_Log: Type: 2 func_addr: 0x00000010 lr: 0x00000000, file: , line: 0, func: , "
        "expr: Critical glue error\r\n"
        "data: \r\n1\r\n200\r\n"
        "ASSERT_Log: Type: 2 func_addr: 0x00000010 lr: 0x00000000, file: f, line: 1, func: g, "
        "expr: e\r\n"
        "ASSERT_Log: Type: 7 func_addr: 0x00000abc\r\n"
        "ASSERT_Log_LowPriority: Type: 8 func_addr: 0x00000def\r\n"
        "ASSERT: a.cpp:3\r\n func: fn\r\n"
        "ASSERT: b.cpp:4\r\n msg:  why\r\n");
    EXPECT_EQ(OV_Assert_StartupQuery(), 0);
}

TEST(AssertReports, FatalPrintsItsBlockAndAborts) {
    auto run = run_captured([] { OV_ASSERT_FATAL(1 + 1 == 3); });
    EXPECT_TRUE(run.aborted());
    // The file path and line number depend on the build, so they are matched by pattern. The macro
    // supplies neither function nor message, and both show as (null).
    EXPECT_TRUE(std::regex_match(run.err, std::regex("Calling OV_Assert_Fatal:\r\n"
                                                     "  file: .*test_vos_debug_log\\.cpp\r\n"
                                                     "  line: \\d+\r\n"
                                                     "  func: \\(null\\)\r\n"
                                                     "  msg : \\(null\\)\r\n"
                                                     "  LR  : 0x00000000\r\n")))
        << run.err;
}

// Without a terminal the log printer writes to the system log; the fatal report reaches standard
// error all the same, so a program that ends there never ends without a word.
TEST(AssertReports, FatalReportReachesStandardErrorWithoutATerminal) {
    auto run = run_captured(
        [] { OV_Assert_Fatal("store.cpp", 12, "Ovsys_Goals_Init", "goals cannot be read", 0); },
        false);
    EXPECT_TRUE(run.aborted());
    // The call passes fixed values for file and line, so the whole report can be compared exactly.
    EXPECT_EQ(run.err, "Calling OV_Assert_Fatal:\r\n"
                       "  file: store.cpp\r\n"
                       "  line: 12\r\n"
                       "  func: Ovsys_Goals_Init\r\n"
                       "  msg : goals cannot be read\r\n"
                       "  LR  : 0x00000000\r\n");
}

TEST(AssertReports, MacroReportsTheFailedExpressionAndGoesOn) {
    auto run = run_captured([] {
        int value = 3;
        OV_ASSERT_LOG(11, value == 4);
        // A condition that holds must print nothing; the match below covers all of standard error
        // and would fail on a second report.
        OV_ASSERT_LOG(11, value == 3);
        printf("went on");
    });
    EXPECT_EQ(run.out, "went on");
    // The function name is operator() because the macro is expanded inside a lambda.
    EXPECT_TRUE(std::regex_match(
        run.err, std::regex("ASSERT_Log: Type: 11 func_addr: 0x[0-9a-f]{8} "
                            "lr: 0x00000000, file: .*test_vos_debug_log\\.cpp, "
                            "line: \\d+, func: operator\\(\\), expr: value == 4\r\n")))
        << run.err;
}
