// The toolkit's base library: log printer, error reporter, bounded strings, ratios, calendar.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "support/capture.h"
#include "toolkit/gravulib/gravulib.h"

using ovtest::run_captured;

// Output is captured from stderr, where a line ends in "\r\n" that the caller does not write.
// set_log_enabled returns the earlier setting, so a caller can silence the log for a while and
// then put back what it found.
TEST(GravuLog, PrintsOneTerminalLinePerCallAndNothingWhenSwitchedOff) {
    auto run = run_captured([] {
        log_printf("GRAVU: first %d", 1);
        int previous = set_log_enabled(0);
        log_printf("GRAVU: hidden");
        set_log_enabled(previous);
        // Reading a volatile pointer happens at run time, so the compiler cannot treat the %s
        // argument as a known null; the printer itself has to turn it into "(null)".
        const char *volatile none = nullptr;
        log_printf("GRAVU: %s", none);
    });
    EXPECT_TRUE(run.exited_ok());
    EXPECT_EQ(run.err, "GRAVU: first 1\r\nGRAVU: (null)\r\n");
}

TEST(GravuLog, CutsLongMessagesTo1023Characters) {
    // The cut applies to the message text and the line ending is added after it, so 1500
    // characters leave as 1023 plus "\r\n", 1025 bytes in total.
    auto run = run_captured([] { log_printf("%s", std::string(1500, 'x').c_str()); });
    EXPECT_EQ(run.err, std::string(1023, 'x') + "\r\n");
}

// A null message, name or location drops out together with its quotes or its "in", leaving no
// doubled spaces. The path somedir/a/b.c prints as a/b.c because the directory prefix is cut as
// well.
TEST(GravuReportError, ChoosesTheFormByWhatIsPresent) {
    struct Case {
        const char *message, *name, *location, *expected;
    } cases[] = {
        {"bad", "n", "loc", "GRAVU: a/b.c:7: Error 22 bad 'n' in loc"},
        {"bad", "n", nullptr, "GRAVU: a/b.c:7: Error 22 bad 'n'"},
        {"bad", nullptr, "loc", "GRAVU: a/b.c:7: Error 22 bad in loc"},
        {"bad", nullptr, nullptr, "GRAVU: a/b.c:7: Error 22 bad"},
        {nullptr, "n", "loc", "GRAVU: a/b.c:7: Error 22 'n'"},
        {nullptr, nullptr, "loc", "GRAVU: a/b.c:7: Error 22 in loc"},
        {nullptr, nullptr, nullptr, "GRAVU: a/b.c:7: Error 22"},
    };
    for (const Case &c : cases) {
        int result = 0;
        auto run = run_captured([&] {
            result = report_error("somedir/a/b.c", 7, 22, c.message, c.name, c.location, 5);
        });
        EXPECT_EQ(run.err, std::string(c.expected) + "\r\n");
    }
    int result = -1;
    auto silent = run_captured([] {
        set_log_enabled(0);
        report_error("x/a/b.c", 1, 2, "m", 0, 0, 0);
    });
    EXPECT_EQ(silent.err, "");
    // A null path gives 22 instead of the last argument, 9. The call after it has a path and gives
    // back its 9 even though logging is off.
    result = report_error(nullptr, 1, 2, "m", nullptr, nullptr, 9);
    EXPECT_EQ(result, 22);
    set_log_enabled(0);
    EXPECT_EQ(report_error("x/y.c", 1, 2, "m", nullptr, nullptr, 9), 9);
    set_log_enabled(1);
}

// The cut falls after the last slash or backslash among the first eight characters. In
// "../../ov_gui/x.c" that is the sixth character, so "ov_gui/x.c" remains; in "longfolder/x.c" the
// slash is the eleventh, so the path stays whole. "ab" covers a path shorter than the eight
// characters.
TEST(GravuReportError, SkipsTheLeadingDirectoryWithinEightCharacters) {
    struct Case {
        const char *path, *printed;
    } cases[] = {
        {"source/gravu/libgravu/gravulib/strlcat", "gravu/libgravu/gravulib/strlcat"},
        {"../../ov_gui/x.c", "ov_gui/x.c"},
        {"longfolder/x.c", "longfolder/x.c"},
        {"ab", "ab"},
        {"..\\win\\x.c", "x.c"},
    };
    for (const Case &c : cases) {
        auto run = run_captured([&] { report_error(c.path, 3, 12, nullptr, nullptr, nullptr, 0); });
        EXPECT_EQ(run.err, "GRAVU: " + std::string(c.printed) + ":3: Error 12\r\n") << c.path;
    }
}

TEST(GravuStrings, BoundedAppendCutsAndReports) {
    // The results are printed inside the lambda and compared afterwards as captured text, with
    // stdout carrying the values and stderr the reports.
    auto run = run_captured([] {
        char buffer[4] = "ab";
        // The result is the length the joined text would need, 2 + 3 = 5, while the four bytes
        // hold "abx" and the terminator. A result not below the size therefore means the text was
        // cut.
        size_t result = strlcat_checked(buffer, "xyz", sizeof buffer);
        printf("%zu %s|", result, buffer);
        // The array has no terminator within its size, so its whole size counts as the old length:
        // 3 + 2 = 5. It is not printed, since %s would read past its end.
        char full[3] = {'a', 'b', 'c'};
        printf("%zu|", strlcat_checked(full, "xy", sizeof full));
    });
    EXPECT_EQ(run.out, "5 abx|5|");
    EXPECT_EQ(
        run.err,
        "GRAVU: gravu/libgravu/gravulib/strlcat:63: Error 7 Truncated output string\r\n"
        "GRAVU: gravu/libgravu/gravulib/strlcat:76: Error 7 Unterminated destination string\r\n");
}

namespace {
int g_hook_error = 0;
// Keeps the latest error code for the test to read. The test sets g_hook_error to 0 before a call
// it expects to fail, so an old 22 cannot pass for a new one.
void prv_hook(int error, uint32_t, GravuCaller) {
    g_hook_error = error;
}
} // namespace

// The log switch and the hook outlive the calls made here, so both are put back at the end for the
// tests that follow.
TEST(GravuStrings, CopyVariantsAndTheGlueHook) {
    set_log_enabled(0);
    set_glue_error_hook(prv_hook);
    char buffer[8];
    EXPECT_EQ(strlcpy_checked(buffer, "hello", sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "hello");
    // Source and destination are the same buffer, which must leave the text as it was and still
    // report its length.
    EXPECT_EQ(strlcpy_checked(buffer, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(strlcpy_checked(nullptr, "x", 4), 22u);

    g_hook_error = 0;
    EXPECT_EQ(strlcpy_or_null(buffer, "much too long", sizeof buffer), nullptr);
    EXPECT_EQ(g_hook_error, 22);
    EXPECT_EQ(strlcpy_or_null(buffer, "ok", sizeof buffer), buffer);

    strcpy(buffer, "ab");
    g_hook_error = 0;
    // "ab" and "cdefgh" make 8 characters and need 9 bytes with the terminator, one more than the
    // buffer has.
    EXPECT_EQ(strlcat_bounded(buffer, "cdefgh", sizeof buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "ab"); // refused whole, nothing appended
    EXPECT_EQ(g_hook_error, 22);
    EXPECT_EQ(strlcat_bounded(buffer, "cd", sizeof buffer, 4), 0u); // size above capacity
    EXPECT_EQ(strlcat_bounded(buffer, "cd", sizeof buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "abcd");

    g_hook_error = 0;
    // The size 8 is above the capacity 3, as in the refused append, and the hook gets 22, yet the
    // result here is 3 and not 0.
    EXPECT_EQ(strlcpy_bounded(buffer, "abc", sizeof buffer, 3), 3u);
    EXPECT_EQ(g_hook_error, 22);
    set_glue_error_hook(nullptr);
    set_log_enabled(1);
}

// Computes (a * b) / (c * d) as a whole part and a count of 1/steps, rounded to the nearest step.
// 2/3 in 100 steps is 66.67, so 67; 10/4 in 10 steps is 2 and 5. When the fraction rounds up to a
// full set of steps it carries: 1.999999 in one step becomes 2 and 0.
TEST(GravuNumbers, RatioRoundCarriesAndRefuses) {
    struct Case {
        uint64_t a, b, c, d;
        uint32_t steps;
        bool ok;
        uint32_t whole, fraction;
    } cases[] = {
        {1, 1999999, 1, 1000000, 1, true, 2, 0},
        {1, 2, 1, 3, 100, true, 0, 67},
        {1, 1, 1, 2, 1, true, 1, 0}, // a half rounds up
        {10, 1, 4, 1, 10, true, 2, 5},
        {1ull << 40, 1ull << 30, 1, 1, 1, false, 0, 0}, // product above 64 bits
        {1ull << 40, 1, 1, 1, 1, false, 0, 0},          // whole part above 32 bits
        {1, 1, 0, 5, 1, false, 0, 0},                   // zero divisor
    };
    for (const Case &c : cases) {
        uint32_t whole = 99, fraction = 99;
        EXPECT_EQ(ratio_round(c.a, c.b, c.c, c.d, c.steps, &whole, &fraction), c.ok);
        if (c.ok) {
            EXPECT_EQ(whole, c.whole);
            EXPECT_EQ(fraction, c.fraction);
        }
    }
}

// struct tm counts years from 1900 and months and days of the year from 0. So 29 February is month
// 1 and day 31 + 28 = 59, and year 1 is stored as 1 - 1900. One second before year 1 gives null.
TEST(GravuCalendar, MatchesTheHostForManyInstantsAndRefusesBeforeYearOne) {
    struct tm ours, host;
    int64_t seconds = 0;
    ASSERT_NE(utc_from_epoch(&seconds, &ours), nullptr);
    EXPECT_EQ(ours.tm_year, 70);
    EXPECT_EQ(ours.tm_wday, 4);
    EXPECT_EQ(ours.tm_yday, 0);
    seconds = 951782400; // 2000-02-29T00:00:00Z
    utc_from_epoch(&seconds, &ours);
    EXPECT_EQ(ours.tm_mon, 1);
    EXPECT_EQ(ours.tm_mday, 29);
    EXPECT_EQ(ours.tm_yday, 59);
    seconds = -62135596800; // 0001-01-01, a Monday
    utc_from_epoch(&seconds, &ours);
    EXPECT_EQ(ours.tm_year, 1 - 1900);
    EXPECT_EQ(ours.tm_wday, 1);
    seconds = -62135596801;
    EXPECT_EQ(utc_from_epoch(&seconds, &ours), nullptr);
    EXPECT_EQ(utc_from_epoch(nullptr, &ours), nullptr);

    // Every day's last second over 2^36 seconds, sampled on an odd stride.
    for (int64_t s = -62135596800; s < (1ll << 36); s += 86400ll * 7919 + 86399) {
        time_t t = (time_t)s;
        ASSERT_NE(gmtime_r(&t, &host), nullptr);
        ASSERT_NE(utc_from_epoch(&s, &ours), nullptr);
        ASSERT_EQ(ours.tm_year, host.tm_year) << s;
        ASSERT_EQ(ours.tm_yday, host.tm_yday) << s;
        ASSERT_EQ(ours.tm_mon, host.tm_mon) << s;
        ASSERT_EQ(ours.tm_mday, host.tm_mday) << s;
        ASSERT_EQ(ours.tm_wday, host.tm_wday) << s;
        ASSERT_EQ(ours.tm_hour * 3600 + ours.tm_min * 60 + ours.tm_sec,
                  host.tm_hour * 3600 + host.tm_min * 60 + host.tm_sec)
            << s;
    }
}

TEST(GravuMisc, HashLayoutLocksAndStackSampler) {
    // The hash multiplies the state by 131 and adds the next byte, wrapping at 32 bits. Byte 0xff
    // is added as -1, hence 0xffffffff.
    EXPECT_EQ(hash131_bytes("ab", 2), 97u * 131u + 98u);
    EXPECT_EQ(hash131_bytes("\xff", 1), 0xffffffffu); // bytes are signed
    EXPECT_EQ(hash131_bytes("ab", 0), 0u);
    EXPECT_EQ(hash131_bytes(nullptr, 3), 0u);
    uint32_t state;
    hash131_set(&state, 1);
    hash131_add(&state, 2);
    EXPECT_EQ(hash131_get(&state), 133u);

    uint32_t width, height, stride;
    compute_image_layout(24u << 16, 1, 4, 6, &width, &height, &stride);
    EXPECT_EQ(width, 5u);
    EXPECT_EQ(height, 7u);
    EXPECT_EQ(stride, 16u); // 5 pixels of 24 bits padded to four words
    // Null may be passed for outputs the caller does not want. One row of 33 one-bit pixels needs
    // two 32-bit words, so the stride is 8 bytes.
    EXPECT_EQ(compute_image_layout(1u << 16, 0, 33, 1, nullptr, nullptr, &stride), 0);
    EXPECT_EQ(stride, 8u);

    pthread_mutex_t mutex;
    ASSERT_EQ(mutex_create(&mutex), 0);
    ASSERT_EQ(mutex_lock(&mutex, kGravuMutexWait), 0);
    int busy = -1;
    // The try comes from a second thread while this one holds the lock, and must return at once
    // with 16 (EBUSY on Linux). join() also makes the write to busy visible here.
    std::thread([&] { busy = mutex_lock(&mutex, kGravuMutexTry); }).join();
    EXPECT_EQ(busy, 16);
    // An unknown mode is refused with 22 before any waiting, although the mutex is still held.
    EXPECT_EQ(mutex_lock(&mutex, 3), 22);
    EXPECT_EQ(mutex_unlock(&mutex), 0);
    EXPECT_EQ(mutex_destroy(&mutex), 0);

    profile_reset(0);
    stack_depth_sample(1);
    int other = -1;
    // The sample taken with 1 does not carry over to another thread, which reads 0.
    std::thread([&] { other = stack_depth_sample(0); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_GE(stack_depth_sample(0), 0);
}
