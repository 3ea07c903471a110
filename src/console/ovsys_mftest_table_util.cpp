// Command-table helpers of the console: look-up, word-count check, sub-menus and help listings,
// and the top table.
#include "console/ovsys_mftest_table_util_private.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "console/ovsys_mftest_tables_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Turns the words of a console line into a handler call and reads the numbers that handlers are
// given. For a line such as "app x", the top row's handler calls EnterSubmenu, which searches the
// sub-table for "x" and either runs that row through CheckArgs or falls back to HelpOrUnknown. A
// bare "app" opens a nested menu on the same sub-table instead. The functions keep no state of
// their own, but they rely on tables that end with a row whose name is null.
constexpr int kDefaultMaxWords = 224;
constexpr size_t kSubPromptSize = 16;
constexpr size_t kSubPromptWordMax = 12;

// A row may leave its help null, which prints as empty, but a null name ends the listing at that
// row.
void prv_print_rows(const sOvMftestCmd *table) {
    for (const sOvMftestCmd *row = table; row->name; row++) {
        Ovsys_Mftest_Printf("%s\t%s\r\n", row->name, row->help ? row->help : "");
    }
}

} // namespace

// The first match wins, so a later row whose name differs only in case is never reached. The
// result points into the table itself; out_code is written on every path and must not be null.
const sOvMftestCmd *Ovsys_MftestTable_Find(const sOvMftestCmd *table, const char *word,
                                           int *out_code) {
    if (!word || word[0] == '\0') {
        *out_code = 2;
        return nullptr;
    }
    for (const sOvMftestCmd *row = table; row->name; row++) {
        if (strcasecmp(row->name, word) == 0) {
            *out_code = 1;
            return row;
        }
    }
    *out_code = 0;
    return nullptr;
}

bool Ovsys_MftestTable_ReadNumber(const char *word, int64_t min, int64_t max, int64_t *out,
                                  int base) {
    if (!word || !out) return false;
    // strtoll sets errno on overflow but never clears it, so an ERANGE left by an earlier call
    // would refuse a good number.
    errno = 0;
    long long value = strtoll(word, nullptr, base);
    // An overflowing word comes back as the nearest 64-bit limit, which would pass the range test
    // when min or max is that limit; only ERANGE tells them apart. On refusal out keeps its old
    // value.
    if (errno == ERANGE || value < min || value > max) return false;
    *out = value;
    return true;
}

bool Ovsys_MftestTable_ReadUnsigned(const char *word, uint64_t max, uint64_t *out, int base) {
    if (!word || !out) return false;
    // Leading spaces are skipped here so that the test for a minus sign sees the first real
    // character; otherwise " -1" would read as 18446744073709551615. A plus sign is still
    // accepted.
    const char *digits = word;
    while (isspace((unsigned char)*digits)) digits++;
    // strtoull takes a minus sign and negates the value in the unsigned type.
    if (*digits == '-') return false;
    errno = 0;
    unsigned long long value = strtoull(digits, nullptr, base);
    if (errno == ERANGE || value > max) return false;
    *out = value;
    return true;
}

// The whole number is compared with 0 before it is narrowed: "256" gives 1, where a plain cut to 8
// bits would give 0.
bool Ovsys_MftestTable_ReadFlag(const char *word, uint8_t *out, int base) {
    int64_t value = 0;
    if (!out || !Ovsys_MftestTable_ReadNumber(word, INT32_MIN, INT32_MAX, &value, base))
        return false;
    *out = value != 0 ? 1 : 0;
    return true;
}

bool Ovsys_MftestTable_ReadU32(const char *word, uint32_t max, uint32_t *out, int base) {
    int64_t value = 0;
    // The limit widens to 64 bits without loss, so "4294967296" and "-1" are refused here and the
    // cast below drops nothing.
    if (!out || !Ovsys_MftestTable_ReadNumber(word, 0, max, &value, base)) return false;
    *out = (uint32_t)value;
    return true;
}

// The low four bits of range hold the fewest words and the next four the most, the command's own
// name included. Range 0x32 takes 2 to 3 words, so one or two arguments; 0x00 takes 1 to 224,
// because a zero half selects its default.
bool Ovsys_MftestTable_CheckArgs(const sOvMftestCmd *row, int argc, char **argv) {
    int fewest = row->range & 0x0F;
    int most = (row->range >> 4) & 0x0F;
    if (fewest == 0) fewest = 1;
    if (most == 0) most = kDefaultMaxWords;
    if (argc < fewest || argc > most) {
        OV_LOGA("Help: %s\r\n", row->help ? row->help : "");
        OV_LOGA("%s: %s, got %i, need between %i and %i args", row->name,
                argc < fewest ? "missing required argument(s)" : "too many arguments", argc, fewest,
                most);
        return false;
    }
    // The handler's own result is dropped: true means that it ran, not that it succeeded.
    row->handler(argc, argv);
    return true;
}

void Ovsys_MftestTable_EnterSubmenu(const sOvMftestCmd *table, int argc, char **argv) {
    if (argc < 2) {
        char prompt[kSubPromptSize];
        size_t length = strlen(argv[0]);
        OV_ASSERT_FATAL(length + 4 < kSubPromptSize);
        size_t shown = length < kSubPromptWordMax ? length : kSubPromptWordMax;
        memcpy(prompt, "\r\n", 2);
        memcpy(prompt + 2, argv[0], shown);
        // Four bytes are copied so that the terminating NUL comes along: "app" fills 2 + 3 + 4 = 9
        // bytes.
        memcpy(prompt + 2 + shown, " $ ", 4);
        // The nested loop reuses the shared line buffer: this row's own words are no longer
        // needed once it runs.
        Ovsys_Mftest_RunMenu(prompt, Ovsys_Mftest_GetLineBuffer(), table, OV_MFTEST_LINE_SIZE, 1);
        return;
    }
    int code = 0;
    const sOvMftestCmd *row = Ovsys_MftestTable_Find(table, argv[1], &code);
    if (!row) {
        // The table was searched first, so a row named "?" or "help" takes precedence over the
        // general listing.
        Ovsys_MftestTable_HelpOrUnknown(table, argv[1]);
        return;
    }
    // The words shift by one, so the row sees its own name as argv[0]: "app x 5" arrives with argc
    // 3 and "x" runs with 2. A refusal has only been logged so far, hence the status here.
    if (!Ovsys_MftestTable_CheckArgs(row, argc - 1, argv + 1)) Ovsys_Mftest_ReportStatus(1);
}

void Ovsys_MftestTable_HelpOrUnknown(const sOvMftestCmd *table, const char *word) {
    if (!word) {
        OV_LOGE("Command string is null, check command table");
        return;
    }
    if (strcasecmp(word, "?") == 0 || strcasecmp(word, "help") == 0) {
        Ovsys_MftestTable_PrintHelp(table);
        return;
    }
    Ovsys_Mftest_Printf("\r\n");
    Ovsys_Mftest_ReportUnknown();
}

// A listing ends with a result record as every command does, so that a tool reading the
// console's answers knows where it ends.
int Ovsys_MftestTable_PrintTopHelp(int, char **) {
    Ovsys_Mftest_Printf("\r\n");
    prv_print_rows(ovsys_mfgTopCmdTable);
    Ovsys_Mftest_ReportPass();
    return 0;
}

void Ovsys_MftestTable_PrintHelp(const sOvMftestCmd *table) {
    Ovsys_Mftest_Printf("\r\n");
    Ovsys_Mftest_Printf("<Enter>\treturn to previous menu\r\n");
    prv_print_rows(table);
    Ovsys_Mftest_ReportPass();
}

namespace {

// Each handler binds one sub-table to the plain argc and argv signature that a row needs. A new
// group takes a handler here, a row below and a declaration of its table.
OV_MFTEST_SUBMENU(prv_alarms_menu, ovsys_mfgAlarmsCmdTable)
OV_MFTEST_SUBMENU(prv_app_menu, ovsys_mfgAppCmdTable)
OV_MFTEST_SUBMENU(prv_appcomms_menu, ovsys_mfgAppCommsCmdTable)
OV_MFTEST_SUBMENU(prv_apps_menu, ovsys_mfgAppMgrCmdTable)
OV_MFTEST_SUBMENU(prv_charger_menu, ovsys_mfgChargerCmdTable)
OV_MFTEST_SUBMENU(prv_va_menu, ovsys_mfgVaCmdTable)
OV_MFTEST_SUBMENU(prv_dict_menu, ovsys_mfgDictCmdTable)
OV_MFTEST_SUBMENU(prv_fwup_menu, ovsys_mfgFwupCmdTable)
OV_MFTEST_SUBMENU(prv_goals_menu, ovsys_mfgGoalsCmdTable)
OV_MFTEST_SUBMENU(prv_gfx_menu, ovsys_mfgGfxCmdTable)
OV_MFTEST_SUBMENU(prv_hrm_menu, ovsys_mfgHrmCmdTable)
OV_MFTEST_SUBMENU(prv_js_menu, ovsys_mfgJsCmdTable)
OV_MFTEST_SUBMENU(prv_pay_menu, ovsys_mfgPayCmdTable)
OV_MFTEST_SUBMENU(prv_popup_menu, ovsys_mfgPopupCmdTable)
OV_MFTEST_SUBMENU(prv_settings_menu, ovsys_mfgSettingsCmdTable)
OV_MFTEST_SUBMENU(prv_swb_menu, ovsys_mfgSwbCmdTable)
OV_MFTEST_SUBMENU(prv_tact_menu, ovsys_mfgTactCmdTable)
OV_MFTEST_SUBMENU(prv_track_menu, ovsys_mfgTrackCmdTable)
OV_MFTEST_SUBMENU(prv_wifi_menu, ovsys_mfgWifiCmdTable)
OV_MFTEST_SUBMENU(prv_music_menu, ovsys_mfgMusicCmdTable)
OV_MFTEST_SUBMENU(prv_outft_menu, ovsys_mfgOutftCmdTable)

} // namespace

// Range 0x00 lets a group's name through both alone and with more words, and EnterSubmenu needs
// both. The quit row is copied from an object defined elsewhere, so the table is filled during
// start-up and static constructors must not count on it.
const sOvMftestCmd ovsys_mfgTopCmdTable[] = {
    {"?", "\tPrints this table", Ovsys_MftestTable_PrintTopHelp, 0x00},
    {"alarms", "\tAlarms Commands", prv_alarms_menu, 0x00},
    {"app", "\tApp Commands", prv_app_menu, 0x00},
    {"appcomms", "App Comms Simulations", prv_appcomms_menu, 0x00},
    {"apps", "\tAppMgr Commands", prv_apps_menu, 0x00},
    {"charger", "\tCharger & battery Commands", prv_charger_menu, 0x00},
    {"va", "\tVoice Assistant Tests", prv_va_menu, 0x00},
    {"dict", "\tDictation Tests", prv_dict_menu, 0x00},
    {"fwup", "\tFW update Commands", prv_fwup_menu, 0x00},
    {"goals", "\tGoals Commands", prv_goals_menu, 0x00},
    {"gfx", "\tGraphics Tests", prv_gfx_menu, 0x00},
    {"hrm", "\tHeart Rate Commands", prv_hrm_menu, 0x00},
    {"js", "\tJavascript Tests", prv_js_menu, 0x00},
    {"pay", "\tPayments Commands", prv_pay_menu, 0x00},
    {"popup", "\tPopup manager", prv_popup_menu, 0x00},
    {"settings", "\tSettings commands", prv_settings_menu, 0x00},
    {"swb", "\tSwitchboard commands", prv_swb_menu, 0x00},
    {"tact", "\tTactile Input related commands", prv_tact_menu, 0x00},
    {"track", "\tTracker Commands", prv_track_menu, 0x00},
    {"wifi", "\tWifi Commands", prv_wifi_menu, 0x00},
    {"music", "\tMusic Commands", prv_music_menu, 0x00},
    {"outft", "\tTest Device-to-Mobile file transfer", prv_outft_menu, 0x00},
    ovsys_mfgQuitRow,
    {nullptr, nullptr, nullptr, 0},
};
