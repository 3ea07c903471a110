// Command-table helpers of the console: look-up, word-count check, sub-menus and help listings.
#pragma once

#include "console/ovsys_mftest.h"

// Case-insensitive search in table order: the row or null; code 1 found, 0 not found, 2 for a
// null or empty word.
const sOvMftestCmd *Ovsys_MftestTable_Find(const sOvMftestCmd *table, const char *word,
                                           int *out_code);
// Checks the word count against the row's range and runs the handler: false when refused.
bool Ovsys_MftestTable_CheckArgs(const sOvMftestCmd *row, int argc, char **argv);
// The body of a sub-menu row: alone it opens the nested prompt, with more words it runs them.
void Ovsys_MftestTable_EnterSubmenu(const sOvMftestCmd *table, int argc, char **argv);
// "?" and "help" list the table; any other word is answered UNKNOWN COMMAND.
void Ovsys_MftestTable_HelpOrUnknown(const sOvMftestCmd *table, const char *word);
int Ovsys_MftestTable_PrintTopHelp(int argc, char **argv);
// How a command's numbers are written: decimal, or in any C base (0x hexadecimal, a leading 0
// octal, else decimal), or hexadecimal.
enum eOvMftestBase : int {
    kOvMftestBase10 = 10,
    kOvMftestBaseC = 0,
    kOvMftestBase16 = 16,
};

// The one number reader of every command table. A word is read as the C library reads it in
// that base (leading spaces, a sign, the digits up to the first other character; a word without
// digits reads as 0), but never wrapped or cut to fewer bits: false when the value lies outside
// min..max or beyond 64 bits. A command checks every number of its line before it acts, so that
// a refused line changes nothing.
bool Ovsys_MftestTable_ReadNumber(const char *word, int64_t min, int64_t max, int64_t *out,
                                  int base = kOvMftestBase10);
// The same for a 64-bit unsigned word (a sign is refused).
bool Ovsys_MftestTable_ReadUnsigned(const char *word, uint64_t max, uint64_t *out,
                                    int base = kOvMftestBase10);
// A flag: the truth of a number that fits a 32-bit integer (0 or not 0).
bool Ovsys_MftestTable_ReadFlag(const char *word, uint8_t *out, int base = kOvMftestBase10);
// A 32-bit unsigned number, 0..max.
bool Ovsys_MftestTable_ReadU32(const char *word, uint32_t max, uint32_t *out,
                               int base = kOvMftestBase10);
void Ovsys_MftestTable_PrintHelp(const sOvMftestCmd *table);

// The top table and the sub-tables of the command groups.
extern const sOvMftestCmd ovsys_mfgTopCmdTable[];
