// Console core: the receive thread that runs the interpreter, the transmit thread that writes
// queued output, the command-row format, the interpreter and the shorthand result records.
#pragma once

#include <cstdint>

// The line buffer of every menu, and the longest line the editor keeps (one less).
constexpr uint32_t OV_MFTEST_LINE_SIZE = 1124;
// The most words the tokenizer splits a line into.
constexpr uint32_t OV_MFTEST_MAX_ARGS = 224;

typedef int (*tOvMftestHandler)(int argc, char **argv);

// One command row. The range's low nibble is the fewest words (0 stands for 1), its high nibble
// the most (0 stands for 224); the count includes the command word. A table ends with a row of
// zeros.
struct __attribute__((packed)) sOvMftestCmd {
    const char *name;
    const char *help;
    tOvMftestHandler handler;
    uint8_t range;
};

// Thread "MftestRxDriver": sets init bit 7, waits for all init bits, prints the banner and runs
// the top-level menu for the life of the process.
void Ov_Mftest_RunRxThread(void *argument);
// Thread "MftestTxDriver": creates "MftstTx" and writes queued console output for the life of
// the process.
void Ov_Mftest_RunTxThread(void *argument);

// Queues output for standard output in pieces of at most 44 bytes; dropped while the transmit
// thread is not ready or output is muted.
void Ovsys_Mftest_Write(uint64_t length, const void *data);
// Writes the prompt; a null prompt writes "\r\n $".
void Ovsys_Mftest_WritePrompt(const char *prompt);
// Prompt, read a line, execute it; returns on an empty line when return_on_empty is set.
void Ovsys_Mftest_RunMenu(const char *prompt, char *line, const sOvMftestCmd *table, uint32_t size,
                          uint8_t return_on_empty);
// A one-shot hook that takes raw input bytes until it answers true; registering while one is
// set is a fatal assertion.
typedef bool (*tOvMftestRawKeyHook)(uint8_t key);
void Ovsys_Mftest_SetRawKeyHook(tOvMftestRawKeyHook hook);
void Ovsys_Mftest_GiveReplySem();
void Ovsys_Mftest_TakeReplySem();
void Ovsys_Mftest_SetOutputEnabled(uint8_t on);
void Ovsys_Mftest_SetEcho(uint8_t on);
uint8_t Ovsys_Mftest_GetEcho();

// Direct prints of the console thread (records, listings, messages), flushed at once.
void Ovsys_Mftest_Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Waits a little (at most two and a half seconds) for the command that runs and the output queued
// to reach the terminal: the program's end calls it, so that a command's result is never cut off.
void Ovsys_Mftest_Flush();

// Runs one line against a table: 1 for an empty line, else 0.
int Ovsys_Mftest_ExecuteLine(const sOvMftestCmd *table, uint16_t size, char *line);
// Splits the line in place into at most limit words and looks the first up: the row or null;
// code 1 found, 0 not found, 2 empty line.
const sOvMftestCmd *Ovsys_Mftest_Tokenize(const sOvMftestCmd *table, char *line, int32_t size,
                                          uint32_t limit, int *out_argc, char **out_argv,
                                          int *out_code);
void Ovsys_Mftest_SetEventReport(uint8_t on);
// The line buffer that every menu level shares (OV_MFTEST_LINE_SIZE bytes).
char *Ovsys_Mftest_GetLineBuffer();

// Shorthand records: PASS and FAIL set the last-result flag (0 and 1).
void Ovsys_Mftest_ReportPass();
void Ovsys_Mftest_ReportFail(int16_t code);
void Ovsys_Mftest_ReportStatus(int32_t status);
void Ovsys_Mftest_ReportUnknown();
void Ovsys_Mftest_ReportValue(uint32_t value);
void Ovsys_Mftest_SetLastResult(uint8_t result);
uint8_t Ovsys_Mftest_GetLastResult();
// The record USAGE (text) and FAIL with the code: the common answer to wrong words.
void Ovsys_Mftest_ReportUsage(const char *usage, int16_t code);
