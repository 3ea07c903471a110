// Console commands of the system settings: list, set and reset them, and shortcuts for the
// always-on display, brightness, do-not-disturb, screen wake and sleep mode.
#include <cstdlib>
#include <cstring>

#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "services/settings/ov_system_settings.h"
#include "util/ovutil_uuid.h"

namespace {

// No setting is larger; a larger one could not be listed.
constexpr uint32_t kMaxSettingSize = 256;
constexpr uint32_t kSecondsPerHour = 3600;
constexpr uint32_t kSecondsPerMinute = 60;
constexpr uint32_t kMaxHour = 23;
constexpr uint32_t kMaxBrightness = 3;
constexpr uint32_t kAodClockDigital = 0;
constexpr uint32_t kAodClockAnalog = 4;

// Offsets of the u32 fields the shortcuts touch.
constexpr uint32_t kAodEnabled = 0, kAodClockKind = 4, kAodOffHoursEnabled = 24,
                   kAodOffHoursStart = 28, kAodOffHoursEnd = 32;
constexpr uint32_t kSleepEnabled = 0, kSleepScheduleEnabled = 4, kSleepStart = 12, kSleepEnd = 16;

struct sPrvSetting {
    OvSystemSettingId id;
    uint32_t size;
    uint8_t bytes[kMaxSettingSize];
};

bool prv_read(OvSystemSettingId id, sPrvSetting *setting) {
    setting->id = id;
    setting->size = OvSystemSettings_GetSize(id);
    memset(setting->bytes, 0, sizeof setting->bytes);
    if (setting->size == 0 || setting->size > kMaxSettingSize) return false;
    return OvSystemSettings_Get(id, setting->bytes, setting->size) == kov_ok;
}

eOvStatus prv_write(const sPrvSetting *setting) {
    return OvSystemSettings_Put(setting->id, setting->bytes, setting->size);
}

uint32_t prv_field(const sPrvSetting *setting, uint32_t offset) {
    uint32_t value = 0;
    memcpy(&value, setting->bytes + offset, sizeof value);
    return value;
}

void prv_set_field(sPrvSetting *setting, uint32_t offset, uint32_t value) {
    memcpy(setting->bytes + offset, &value, sizeof value);
}

const char *prv_on_off(uint32_t value) {
    return value == 1 ? "ON" : "OFF";
}

// "<name> @<timestamp>:" and every byte of the value.
void prv_print_setting_line(uint32_t id, bool decimal) {
    const char *name = OvSystemSettings_GetName(id);
    uint32_t size = OvSystemSettings_GetSize(id);
    uint8_t value[kMaxSettingSize];
    uint32_t timestamp = 0;
    bool read =
        size > 0 && size <= kMaxSettingSize &&
        OvSystemSettings_GetWithTimestamp((OvSystemSettingId)id, value, size, &timestamp) == kov_ok;
    Ovsys_Mftest_Printf("%20.20s @%x:", name ? name : "<unknown>", timestamp);
    if (!read) {
        Ovsys_Mftest_Printf("*********");
    } else {
        for (uint32_t i = 0; i < size; i++) Ovsys_Mftest_Printf(decimal ? "%d " : "%x ", value[i]);
    }
    Ovsys_Mftest_Printf("\r\n");
}

int prv_list(int argc, char **argv) {
    int64_t mode = 0;
    if (argc >= 2 && !Ovsys_MftestTable_ReadNumber(argv[1], INT32_MIN, INT32_MAX, &mode)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    bool decimal = mode == 1;
    for (uint32_t id = 0; id < kOvSystemSettingCount; id++) prv_print_setting_line(id, decimal);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set(int argc, char **argv) {
    int32_t id = OvSystemSettings_FindByName(argv[1]);
    if (id < 0) {
        Ovsys_Mftest_Printf("Unknown setting.\r\n");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    sPrvSetting setting;
    setting.id = (OvSystemSettingId)id;
    setting.size = OvSystemSettings_GetSize((uint32_t)id);
    memset(setting.bytes, 0, sizeof setting.bytes);
    if (setting.size == 0 || setting.size > kMaxSettingSize) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    if (id == kov_system_setting_user_selected_clockface ||
        id == kov_system_setting_active_clockface) {
        OvUuid uuid;
        // A text that does not parse leaves sixteen zero bytes.
        OvUtil_Uuid_FromString(argc >= 3 ? argv[2] : "", &uuid);
        memcpy(setting.bytes, uuid.bytes,
               setting.size < sizeof uuid.bytes ? setting.size : sizeof uuid.bytes);
    } else {
        if ((uint32_t)(argc - 2) < setting.size) {
            Ovsys_Mftest_Printf("Not enough data.\r\n");
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        // One byte per word, written signed or unsigned; a larger number is refused rather
        // than cut to its low byte.
        for (uint32_t i = 0; i < setting.size; i++) {
            int64_t byte = 0;
            if (!Ovsys_MftestTable_ReadNumber(argv[2 + i], INT8_MIN, UINT8_MAX, &byte)) {
                Ovsys_Mftest_ReportFail(1);
                return 0;
            }
            setting.bytes[i] = (uint8_t)byte;
        }
    }
    eOvStatus status = prv_write(&setting);
    prv_print_setting_line((uint32_t)id, false);
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_reset(int, char **) {
    Ovsys_Mftest_ReportStatus(OvSystemSettings_Reset());
    return 0;
}

// The on/off shortcuts: show the field, or switch it and write the setting.
struct sPrvToggle {
    OvSystemSettingId id;
    uint32_t offset;
    const char *label;
    const char *record;
};

const sPrvToggle kAodToggle = {kov_system_setting_aod_enabled, kAodEnabled, "AOD Mode", "aod_mode"};
const sPrvToggle kDndToggle = {kov_system_setting_dnd_enabled, 0, "DnD Mode", "dnd_mode"};
const sPrvToggle kScreenWakeToggle = {kov_system_setting_wrist_flip, 0, "Screen Wake Mode",
                                      "screen_wake_mode"};
const sPrvToggle kSleepToggle = {kov_system_setting_sleepmode_enabled, kSleepEnabled, "Sleep Mode",
                                 "sleep_mode"};

int prv_toggle(const sPrvToggle &toggle, int argc, char **argv) {
    sPrvSetting setting;
    uint8_t on = 0;
    if ((argc >= 2 && !Ovsys_MftestTable_ReadFlag(argv[1], &on, kOvMftestBaseC)) ||
        !prv_read(toggle.id, &setting)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    eOvStatus status = kov_ok;
    if (argc < 2) {
        Ovsys_Mftest_Printf("%s: %s\r\n", toggle.label,
                            prv_on_off(prv_field(&setting, toggle.offset)));
    } else {
        prv_set_field(&setting, toggle.offset, on);
        status = prv_write(&setting);
    }
    Ovsys_MftestData_PrintRecord(1, toggle.record, kOvMftestText,
                                 prv_on_off(prv_field(&setting, toggle.offset)));
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_aod(int argc, char **argv) {
    return prv_toggle(kAodToggle, argc, argv);
}
int prv_dnd(int argc, char **argv) {
    return prv_toggle(kDndToggle, argc, argv);
}
int prv_screenwake(int argc, char **argv) {
    return prv_toggle(kScreenWakeToggle, argc, argv);
}
int prv_sleep(int argc, char **argv) {
    return prv_toggle(kSleepToggle, argc, argv);
}

int prv_brightness(int argc, char **argv) {
    static const char *const kNames[] = {"auto", "dim", "normal", "max"};
    sPrvSetting setting;
    if (!prv_read(kov_system_setting_backlight, &setting)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    eOvStatus status = kov_ok;
    if (argc < 2) {
        uint32_t level = prv_field(&setting, 0);
        Ovsys_Mftest_Printf("Brightness: %s\r\n",
                            level <= kMaxBrightness ? kNames[level] : "ERROR");
    } else {
        uint32_t level = 0;
        if (!Ovsys_MftestTable_ReadU32(argv[1], kMaxBrightness, &level, kOvMftestBaseC)) {
            Ovsys_Mftest_Printf("Valid arguments are 0..%d\r\n", (int)kMaxBrightness);
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        prv_set_field(&setting, 0, level);
        status = prv_write(&setting);
    }
    Ovsys_MftestData_PrintRecord(1, "brightness", kOvMftestU32, prv_field(&setting, 0));
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_aod_clock(int argc, char **argv) {
    eOvStatus status = kov_ok;
    if (argc < 2) {
        Ovsys_Mftest_Printf("Digital:\t%d..%d\r\n", (int)kAodClockDigital, (int)kAodClockDigital);
        Ovsys_Mftest_Printf("Analog:\t%d..%d\r\n", (int)kAodClockAnalog, (int)kAodClockAnalog);
    } else {
        uint32_t kind = 0;
        sPrvSetting setting;
        if (!Ovsys_MftestTable_ReadU32(argv[1], kAodClockAnalog, &kind, kOvMftestBaseC) ||
            (kind != kAodClockDigital && kind != kAodClockAnalog) ||
            !prv_read(kov_system_setting_aod_enabled, &setting)) {
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        prv_set_field(&setting, kAodClockKind, kind);
        status = prv_write(&setting);
    }
    Ovsys_MftestData_PrintRecord(4, "digital_min", kOvMftestU32, kAodClockDigital, "digital_max",
                                 kOvMftestU32, kAodClockDigital, "analog_min", kOvMftestU32,
                                 kAodClockAnalog, "analog_max", kOvMftestU32, kAodClockAnalog);
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

// The daily schedules: the enabled flag, start and end as seconds of the day.
struct sPrvSchedule {
    OvSystemSettingId id;
    uint32_t enabled, start, end;
    const char *status_name, *start_name, *end_name;
};

const sPrvSchedule kAodSchedule = {kov_system_setting_aod_enabled,
                                   kAodOffHoursEnabled,
                                   kAodOffHoursStart,
                                   kAodOffHoursEnd,
                                   "status",
                                   "aod_start",
                                   "aod_end"};
const sPrvSchedule kSleepSchedule = {kov_system_setting_sleepmode_enabled,
                                     kSleepScheduleEnabled,
                                     kSleepStart,
                                     kSleepEnd,
                                     "sleep_status",
                                     "sleep_start",
                                     "sleep_end"};

int prv_schedule(const sPrvSchedule &schedule, int argc, char **argv) {
    sPrvSetting setting;
    if (!prv_read(schedule.id, &setting)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    eOvStatus status = kov_ok;
    if (argc < 2) {
        uint32_t start = prv_field(&setting, schedule.start);
        uint32_t end = prv_field(&setting, schedule.end);
        Ovsys_Mftest_Printf("Enabled:\t%s\r\n",
                            prv_field(&setting, schedule.enabled) == 1 ? "YES" : "NO");
        Ovsys_Mftest_Printf("Time:\t\t%02u:%02u - %02u:%02u\r\n", start / kSecondsPerHour,
                            start % kSecondsPerHour / kSecondsPerMinute, end / kSecondsPerHour,
                            end % kSecondsPerHour / kSecondsPerMinute);
    } else {
        uint32_t enabled = 0;
        if (!Ovsys_MftestTable_ReadU32(argv[1], 1, &enabled, kOvMftestBaseC)) {
            Ovsys_Mftest_Printf("Enabled argument must be 0 or 1\r\n");
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        if (argc == 3) {
            Ovsys_Mftest_Printf("Both start and end hours are needed\r\n");
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        if (argc == 4) {
            uint32_t start = 0, end = 0;
            bool start_valid = Ovsys_MftestTable_ReadU32(argv[2], kMaxHour, &start, kOvMftestBaseC);
            if (!start_valid) Ovsys_Mftest_Printf("Hour must be 0..23\r\n");
            if (!Ovsys_MftestTable_ReadU32(argv[3], kMaxHour, &end, kOvMftestBaseC)) {
                Ovsys_Mftest_Printf("Hour must be 0..23\r\n");
                Ovsys_Mftest_ReportFail(1);
                return 0;
            }
            if (!start_valid) {
                Ovsys_Mftest_ReportFail(1);
                return 0;
            }
            prv_set_field(&setting, schedule.start, start * kSecondsPerHour);
            prv_set_field(&setting, schedule.end, end * kSecondsPerHour);
        }
        prv_set_field(&setting, schedule.enabled, enabled);
        status = prv_write(&setting);
    }
    Ovsys_MftestData_PrintRecord(
        3, schedule.status_name, kOvMftestText, prv_on_off(prv_field(&setting, schedule.enabled)),
        schedule.start_name, kOvMftestU32, prv_field(&setting, schedule.start), schedule.end_name,
        kOvMftestU32, prv_field(&setting, schedule.end));
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_aod_oh(int argc, char **argv) {
    return prv_schedule(kAodSchedule, argc, argv);
}
int prv_sleep_s(int argc, char **argv) {
    return prv_schedule(kSleepSchedule, argc, argv);
}

} // namespace

const sOvMftestCmd ovsys_mfgSettingsCmdTable[] = {
    {"list", "List all settings: list <#> display values in 0==hex(default), 1==decimal", prv_list,
     0x00},
    {"set", "Set a generic setting: set <name> <val-1>, <val-2>, etc.", prv_set, 0x02},
    {"reset", "Reset all settings", prv_reset, 0x00},
    {"aod", "<0|1> disable|enable AOD setting", prv_aod, 0x21},
    {"aod_clock", "<N> to select the UI or <cr> to list the options", prv_aod_clock, 0x21},
    {"aod_oh", "<0|1> and optional <start> <end> hours, or <cr> to list off-hour settings",
     prv_aod_oh, 0x41},
    {"brightness", "<0..3> set brightness (0=auto,...,3=max)", prv_brightness, 0x21},
    {"dnd", "<0|1> disable|enable DnD Mode", prv_dnd, 0x21},
    {"screenwake", "<0|1> disable|enable Screen Wake Mode (aka. wrist flip)", prv_screenwake, 0x21},
    {"sleep", "<0|1> disable|enable Sleep Mode", prv_sleep, 0x21},
    {"sleep_s", "<0|1> and optional <start> <end> hours, or <cr> to list schedule settings",
     prv_sleep_s, 0x41},
    {nullptr, nullptr, nullptr, 0},
};
