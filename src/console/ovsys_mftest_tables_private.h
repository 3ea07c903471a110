// The console's command tables: the top table and the sub-table of every command group.
#pragma once

#include "console/ovsys_mftest.h"
#include "console/ovsys_mftest_table_util_private.h"

// A sub-menu row's handler: opens or runs its table.
#define OV_MFTEST_SUBMENU(function, table)                                                         \
    int function(int argc, char **argv) {                                                          \
        Ovsys_MftestTable_EnterSubmenu((table), argc, argv);                                       \
        return 0;                                                                                  \
    }

// A "?" row's handler: the listing of its table.
#define OV_MFTEST_HELP(function, table)                                                            \
    int function(int, char **) {                                                                   \
        Ovsys_MftestTable_PrintHelp(table);                                                        \
        return 0;                                                                                  \
    }

// Declares the command groups' tables, so that the top table's handlers can name them while each
// is defined elsewhere. The extern matters for the definitions too: a const object at namespace
// scope is otherwise private to its source file, so a defining file needs this declaration in
// view. The arrays have no size here, so sizeof cannot count their rows, and code that walks them
// depends on the closing row with a null name.
extern const sOvMftestCmd ovsys_mfgAlarmsCmdTable[];
extern const sOvMftestCmd ovsys_mfgAppCmdTable[];
extern const sOvMftestCmd ovsys_mfgAppCommsCmdTable[];
extern const sOvMftestCmd ovsys_mfgAppMgrCmdTable[];
extern const sOvMftestCmd ovsys_mfgChargerCmdTable[];
extern const sOvMftestCmd ovsys_mfgVaCmdTable[];
extern const sOvMftestCmd ovsys_mfgDictCmdTable[];
extern const sOvMftestCmd ovsys_mfgFwupCmdTable[];
extern const sOvMftestCmd ovsys_mfgGoalsCmdTable[];
extern const sOvMftestCmd ovsys_mfgGfxCmdTable[];
extern const sOvMftestCmd ovsys_mfgHrmCmdTable[];
extern const sOvMftestCmd ovsys_mfgJsCmdTable[];
extern const sOvMftestCmd ovsys_mfgPayCmdTable[];
extern const sOvMftestCmd ovsys_mfgPopupCmdTable[];
extern const sOvMftestCmd ovsys_mfgSettingsCmdTable[];
extern const sOvMftestCmd ovsys_mfgSwbCmdTable[];
extern const sOvMftestCmd ovsys_mfgTactCmdTable[];
extern const sOvMftestCmd ovsys_mfgTrackCmdTable[];
extern const sOvMftestCmd ovsys_mfgWifiCmdTable[];
extern const sOvMftestCmd ovsys_mfgMusicCmdTable[];
extern const sOvMftestCmd ovsys_mfgOutftCmdTable[];
// This is a single row, not a table: it has no closing row after it, so it must not be passed to
// the look-up or the listings. A table takes it in by copying it as one of its elements, ahead of
// the closing row.
extern const sOvMftestCmd ovsys_mfgQuitRow;
