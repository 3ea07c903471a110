// The interpreter's tokenizer and table look-up, the number reader of every command table, and
// the dump selector that apps read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/ovsys_mfg_app.h"
#include "console/ovsys_mftest.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"

namespace {

int prv_nothing(int, char **) {
    return 0;
}

const sOvMftestCmd kTable[] = {
    {"alpha", "first", prv_nothing, 0x00},
    {"beta", "second", prv_nothing, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

struct sTokens {
    int code;
    const sOvMftestCmd *row;
    std::vector<std::string> words;
};

sTokens prv_tokenize(const char *text, uint32_t limit = OV_MFTEST_MAX_ARGS) {
    static char line[OV_MFTEST_LINE_SIZE];
    snprintf(line, sizeof line, "%s", text);
    char *argv[OV_MFTEST_MAX_ARGS + 1];
    int argc = 0, code = -1;
    sTokens result;
    result.row = Ovsys_Mftest_Tokenize(kTable, line, sizeof line, limit, &argc, argv, &code);
    result.code = code;
    for (int i = 0; i < argc; i++) result.words.push_back(argv[i]);
    return result;
}

TEST(ConsoleInterpreter, TokenizerSplitsWordsAndQuotedTexts) {
    struct Case {
        const char *line;
        int code;
        std::vector<std::string> words;
    } cases[] = {
        {"alpha one two", 1, {"alpha", "one", "two"}},
        {"   BETA    x  ", 1, {"BETA", "x"}},
        {"alpha \"two words\" end", 1, {"alpha", "two words", "end"}},
        {"alpha ab\"c d\" e", 1, {"alpha", "ab\"c d", "e"}},
        {"gamma", 0, {"gamma"}},
        {"     ", 2, {}},
        {"", 2, {}},
    };
    for (const Case &c : cases) {
        sTokens tokens = prv_tokenize(c.line);
        EXPECT_EQ(tokens.code, c.code) << c.line;
        EXPECT_EQ(tokens.words, c.words) << c.line;
        EXPECT_EQ(tokens.row != nullptr, c.code == 1) << c.line;
    }
    EXPECT_STREQ(prv_tokenize("Beta").row->name, "beta");
}

TEST(ConsoleInterpreter, WordLimitKeepsTheRestOfTheLineInTheLastWord) {
    sTokens tokens = prv_tokenize("alpha b c d", 2);
    EXPECT_EQ(tokens.words, (std::vector<std::string>{"alpha", "b c d"}));
}

TEST(ConsoleInterpreter, WordCountIsCheckedAgainstTheRange) {
    static int calls = 0;
    const sOvMftestCmd row = {"cmd", "help", [](int, char **) { return ++calls; }, 0x32};
    char word[] = "cmd";
    char *argv[4] = {word, word, word, word};
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Ovsys_MftestTable_CheckArgs(&row, 1, argv));
    EXPECT_FALSE(Ovsys_MftestTable_CheckArgs(&row, 4, argv));
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(calls, 0);
    EXPECT_NE(log.find("cmd: missing required argument(s), got 1, need between 2 and 3 args"),
              std::string::npos);
    EXPECT_NE(log.find("cmd: too many arguments, got 4, need between 2 and 3 args"),
              std::string::npos);
    EXPECT_TRUE(Ovsys_MftestTable_CheckArgs(&row, 2, argv));
    EXPECT_TRUE(Ovsys_MftestTable_CheckArgs(&row, 3, argv));
    EXPECT_EQ(calls, 2);
}

TEST(ConsoleInterpreter, DumpSelectorCopiesCutsAndReportsEmptyTexts) {
    // "app dump 5 title" runs against no app, but the selector stays set for the app to read.
    char line[] = "dump 5 title";
    char *argv[3] = {line, line + 5, line + 7};
    line[4] = line[6] = '\0';
    testing::internal::CaptureStdout();
    int code = 0;
    const sOvMftestCmd *dump = Ovsys_MftestTable_Find(ovsys_mfgAppCmdTable, "dump", &code);
    ASSERT_NE(dump, nullptr);
    dump->handler(3, argv);
    testing::internal::GetCapturedStdout();

    char buffer[8];
    uint32_t size = 3;
    EXPECT_EQ(Ovsys_MfgApp_GetDumpSelector(0, buffer, &size), 2u);
    EXPECT_STREQ(buffer, "ti");
    size = 0;
    EXPECT_EQ(Ovsys_MfgApp_GetDumpSelector(0, nullptr, &size), 0u);
    EXPECT_EQ(size, 6u);
    size = sizeof buffer;
    EXPECT_EQ(Ovsys_MfgApp_GetDumpSelector(0, buffer, &size), 0u);
    EXPECT_STREQ(buffer, "title");
    EXPECT_EQ(Ovsys_MfgApp_GetDumpSelector(1, buffer, &size), 14u);
    EXPECT_STREQ(buffer, "");
    size = 0;
    EXPECT_EQ(Ovsys_MfgApp_GetDumpSelector(1, nullptr, &size), 14u);
    EXPECT_EQ(size, 1u);
    size = sizeof buffer;
    strcpy(buffer, "keep");
    EXPECT_EQ(Ovsys_MfgApp_GetDumpSelector(2, buffer, &size), 1u);
    EXPECT_STREQ(buffer, "");
}

TEST(ConsoleNumberReader, ReadsAsTheCLibraryDoesButNeverWraps) {
    struct Case {
        const char *word;
        int base;
        int64_t min, max;
        bool read;
        int64_t value;
    };
    const Case cases[] = {
        {"42", kOvMftestBase10, 0, 100, true, 42},
        {" 7x", kOvMftestBase10, 0, 100, true, 7}, // atoi's reading: digits up to the first other
        {"abc", kOvMftestBase10, 0, 100, true, 0}, // no digits read as 0
        {"abc", kOvMftestBase10, 1, 100, false, 0},
        {"0x2A", kOvMftestBaseC, 0, 100, true, 42},
        {"0x2A", kOvMftestBase10, 0, 100, true, 0},
        {"010", kOvMftestBaseC, 0, 100, true, 8},
        {"ff", kOvMftestBase16, 0, 255, true, 255},
        {"-1", kOvMftestBase10, 0, UINT32_MAX, false, 0},
        {"-1", kOvMftestBase10, -1, 0, true, -1},
        {"4294967296", kOvMftestBase10, 0, UINT32_MAX, false, 0},
        {"4294967295", kOvMftestBase10, 0, UINT32_MAX, true, 4294967295},
        {"99999999999999999999", kOvMftestBase10, INT64_MIN, INT64_MAX, false, 0},
        {"-99999999999999999999", kOvMftestBase10, INT64_MIN, INT64_MAX, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        int64_t value = -7;
        EXPECT_EQ(Ovsys_MftestTable_ReadNumber(c.word, c.min, c.max, &value, c.base), c.read);
        EXPECT_EQ(value, c.read ? c.value : -7) << "a refused word leaves the output alone";
    }
    uint64_t id = 0;
    EXPECT_TRUE(
        Ovsys_MftestTable_ReadUnsigned("ffffffffffffffff", UINT64_MAX, &id, kOvMftestBase16));
    EXPECT_EQ(id, UINT64_MAX);
    // strtoull would negate a signed word into a huge one.
    EXPECT_FALSE(Ovsys_MftestTable_ReadUnsigned(" -1", UINT64_MAX, &id, kOvMftestBase16));
    EXPECT_FALSE(
        Ovsys_MftestTable_ReadUnsigned("10000000000000000", UINT64_MAX, &id, kOvMftestBase16));
    uint8_t flag = 9;
    EXPECT_TRUE(Ovsys_MftestTable_ReadFlag("2", &flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(Ovsys_MftestTable_ReadFlag("0", &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_FALSE(Ovsys_MftestTable_ReadFlag("4294967296", &flag)) << "not read as false";
}

} // namespace
