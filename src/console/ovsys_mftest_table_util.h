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
// Reads a decimal word as atoi does (leading digits, an optional sign) into out: false when the
// value lies outside min..max, so that a command answers its usage instead of a wrapped value.
bool Ovsys_MftestTable_ReadNumber(const char *word, int64_t min, int64_t max, int64_t *out);
void Ovsys_MftestTable_PrintHelp(const sOvMftestCmd *table);

// The top table and the sub-tables of the command groups.
extern const sOvMftestCmd ovsys_mfgTopCmdTable[];
