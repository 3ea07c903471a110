// Console commands of the alarm manager: create, change, fire and list the user alarms, and
// drive the countdown and stopwatch timers.
#include <cstdlib>
#include <cstring>

#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "host/ov_kv.h"
#include "host/sim/ov_smart_wake.h"
#include "services/ov_alarm_mgr.h"
#include "services/ov_alarms.h"
#include "services/ov_countdown.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

// Turns console words into calls on the alarm manager, then prints the whole alarm table so that
// the effect can be seen. Commands that name an alarm resolve the word through prv_alarm_argument
// and hand the resulting status to prv_dump, which reports the outcome; a command that refuses its
// words reports the failure itself and prints no table. Timer commands work the same way through
// prv_timer_report. Register, unregister and events share a queue and a channel that live on
// between commands. Handlers return 0 even on failure, as the outcome is in the report.
const char *const kFunc = "dumpAlarmMgrAlarms";
// The same number as the place of "all_types" in kTypeNames.
constexpr uint32_t kListAll = 6;
// A label for the printout only. Typed as an argument (ff in hexadecimal) it is above
// kMaxIndexArgument and is taken as an alarm id.
constexpr uint8_t kDetachedIndex = 255;
// Arguments are read as hexadecimal, so the highest index is typed as 10.
constexpr uint64_t kMaxIndexArgument = 16;
constexpr int16_t kEventQueueDepth = 20;
constexpr uint8_t kEventQueuePayload = 24;
constexpr uint16_t kNewSnoozeSeconds = 30;
constexpr uint8_t kNewSnoozeCount = 4;
constexpr uint32_t kMaxAlarmType = 3;
constexpr uint8_t kDefaultSmartWakeMinutes = 30;
// Set in place of a last-used number that is out of range, so that no timer is marked. That holds
// only while kOvCountdownTimers is at most 2, since timers are numbered from 0.
constexpr uint32_t kLastUsedNone = 2;

const char *const kTypeNames[] = {"classic_alarm", "alert_alarm", "alert_reminder", "alert_timer",
                                  "alert_max",     "all_alerts",  "all_types"};
// The position is the bit number in day_flags: mon is bit 0 (0x01) and sun is bit 6 (0x40).
// Printing and parsing both rely on this order.
const char *const kDayNames[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

// The queue and the channel are set together and cleared together; a queue of 0 means that nothing
// is registered.
uint32_t s_event_queue = 0;
int32_t s_event_channel = 0;

const char *prv_type_name(uint32_t type) {
    return type < sizeof kTypeNames / sizeof kTypeNames[0] ? kTypeNames[type] : "invalid";
}

// Ringing is tested first, so a ringing alarm shows BUZZ whatever its remaining snooze time is.
const char *prv_snooze_state(const OvAlarmInfo &info) {
    if (info.ringing) return "BUZZ";
    return info.snooze_remaining == kOvAlarmNotSnoozed ? "OFF" : "ZZZZ";
}

// One alert text of an alarm (token or message), or an empty text; the caller frees it.
char *prv_alarm_text(uint64_t id, bool token) {
    // The first call passes no buffer and only asks for the length. A text "abcde" stored with its
    // terminator has length 6 and gets 7 bytes, which calloc has zeroed.
    uint16_t length = 0;
    eOvStatus sized = token ? Ovpub_AlarmMgr_GetToken(&id, 0, nullptr, &length)
                            : Ovpub_AlarmMgr_GetMessage(&id, 0, nullptr, &length);
    // The stored length counts the text's own terminator; one more byte keeps it whole.
    uint32_t size =
        sized == kov_kv_more_data_than_allocated && length > 0 ? (uint32_t)length + 1 : 1;
    char *text = static_cast<char *>(calloc(size, 1));
    if (!text) {
        OV_LOGE(token ? "Could not alloc buffer for alert id"
                      : "Could not alloc buffer for alert msg");
        return nullptr;
    }
    // Size 1 also covers a sizing call that failed for another reason, so such a text is shown as
    // empty without an error line.
    if (sized == kov_kv_key_not_found || size == 1) return text;
    uint16_t got = 0;
    eOvStatus read = token ? Ovpub_AlarmMgr_GetToken(&id, (uint16_t)size, text, &got)
                           : Ovpub_AlarmMgr_GetMessage(&id, (uint16_t)size, text, &got);
    if (read != kov_ok && read != kov_kv_more_data_than_allocated) {
        OV_LOGE(token ? "Could not retrieve alert id" : "Could not retrieve alert msg");
        // What a failed read left in the buffer is not shown. The caller still gets the buffer and
        // has to free it.
        text[0] = '\0';
    }
    return text;
}

void prv_log_alarm(uint32_t index, const OvAlarmInfo &info, const char *token,
                   const char *message) {
    const char *days[7];
    // Days that are off become empty texts rather than being left out, because the format below
    // always takes seven of them. The time is in seconds of the day: 37800 prints as 10:30:00.
    for (uint32_t d = 0; d < 7; d++) days[d] = (info.day_flags & (1u << d)) ? kDayNames[d] : "";
    OV_LOGD("%d: id=%16.16llx %s @%2.2d:%2.2d:%2.2d %s %s %s %s %s %s %s %s", (int)index,
            (unsigned long long)info.alarm_id, info.enabled ? " enable" : "disable",
            (int)(info.time / 3600), (int)(info.time / 60 % 60), (int)(info.time % 60),
            (info.day_flags & kOvAlarmRepeat) ? "rpt" : "once", days[0], days[1], days[2], days[3],
            days[4], days[5], days[6]);
    OV_LOGD("\t SNOOZE # %u @ %u secs [%s] rem %4.4u sec (%2.2u/%2.2u)", info.snooze_max,
            info.snooze_sec, prv_snooze_state(info), info.snooze_remaining, info.auto_snoozes,
            info.snoozes);
    OV_LOGD("\t status=%s utime=%u, type=%s, id=\"%s\", msg=\"%s\"", info.ringing ? "Act" : "Idl",
            info.unix_time, prv_type_name(info.type), token, message);
    OV_LOGD("\t creation_ts=%u smart_wake_mins=%u, is_smart_wake=%u", info.creation_ts,
            info.smart_wake_mins, info.smart_woken);
}

void prv_print_alarm(uint32_t index, const OvAlarmInfo &info, const char *token,
                     const char *message) {
    // The leading 20 is the number of name, type and value groups that follow and must change with
    // them. The 64-bit id is split over two 32-bit fields: 0x100000002 prints as idhi 1 and idlo
    // 2.
    Ovsys_MftestData_PrintRecord(
        20, "index", kOvMftestU8, index, "enabled", kOvMftestU8, (uint32_t)info.enabled, "time",
        kOvMftestU32, info.time, "idhi", kOvMftestU32 | kOvMftestHex,
        (uint32_t)(info.alarm_id >> 32), "idlo", kOvMftestU32 | kOvMftestHex,
        (uint32_t)info.alarm_id, "repeat", kOvMftestU8, (uint32_t)(info.day_flags & kOvAlarmRepeat),
        "day_flags", kOvMftestU16, (uint32_t)info.day_flags, "snooze_num", kOvMftestU8,
        (uint32_t)info.snooze_max, "snooze_sec", kOvMftestU16, (uint32_t)info.snooze_sec,
        "snooze_active", kOvMftestText, prv_snooze_state(info), "alert_id", kOvMftestText, token,
        "alert_msg", kOvMftestText, message, "unix_time", kOvMftestU32, info.unix_time,
        "alert_type", kOvMftestText, prv_type_name(info.type), "alert_state", kOvMftestU8,
        (uint32_t)info.ringing, "snz_auto", kOvMftestU16, (uint32_t)info.auto_snoozes, "snz_count",
        kOvMftestU16, (uint32_t)info.snoozes, "creation_ts", kOvMftestU32, info.creation_ts,
        "smart_wake_mins", kOvMftestU8, (uint32_t)info.smart_wake_mins, "is_smart_wake",
        kOvMftestU8, (uint32_t)info.smart_woken);
}

// One pass over the listed alarms: the log lines or the records. The last error, 0 for none.
eOvStatus prv_walk_alarms(const uint64_t *ids, uint32_t count, bool records) {
    eOvStatus last_error = kov_ok;
    for (uint32_t i = 0; i < count; i++) {
        OvAlarmInfo info;
        eOvStatus read = Ovpub_AlarmMgr_GetAlarm(&ids[i], &info);
        // An alarm that cannot be read is skipped and the walk goes on. Its status is kept, so one
        // bad alarm still shows in the final report while the others are printed.
        if (read != kov_ok) {
            OV_LOGE("%s: Alarm error %d on index %d", kFunc, (int)read, (int)i);
            last_error = read;
            continue;
        }
        // Either text is null when its buffer could not be allocated. The printers then get an
        // empty text, and free accepts the null.
        char *token = prv_alarm_text(ids[i], true);
        char *message = prv_alarm_text(ids[i], false);
        if (records) {
            prv_print_alarm(i, info, token ? token : "", message ? message : "");
        } else {
            prv_log_alarm(i, info, token ? token : "", message ? message : "");
        }
        free(token);
        free(message);
    }
    return last_error;
}

// The whole alarm table as log lines and as one record per alarm, then PASS or FAIL.
void prv_dump(eOvStatus status) {
    // The command itself failed, so its status is reported and no table is printed.
    if (status != kov_ok) {
        Ovsys_Mftest_ReportFail((int16_t)status);
        return;
    }
    // Held over both walks, so that the log lines and the records describe the same set of alarms.
    Ov_UserAlarms_Lock();
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    OvAlarmNext next;
    if (Ov_UserAlarms_FindNext(now, 0, &next, false) != kov_ok) {
        OV_LOGD("No alarms due.");
    } else {
        OV_LOGD("Next alarm is due at: %d; current time is: %d. Difference is %d.",
                (int)next.expiry, (int)now, (int)(next.expiry - now));
    }
    OV_LOGD("NOTE: detached-snooze alarm is listed separately at index 255 if in use.");
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    Ov_Vos_TimeGetLocalDate(&year, &month, &day, &hour, &minute, &second);
    OV_LOGD("Local time is %d-%2.2d-%2.2d  %2.2d:%2.2d:%2.2d", year, month, day, hour, minute,
            second);
    OvAlarmInfo detached;
    // The active alarm gets a line of its own only when it is enabled or ringing. Its texts are
    // not looked up and print as empty.
    bool show_detached = Ovpub_AlarmMgr_GetActiveAlarm(&detached) == kov_ok &&
                         (detached.enabled || detached.ringing);
    uint64_t ids[kOvAlarmMaxEntries];
    uint32_t count = 0;
    eOvStatus last_error = Ovpub_AlarmMgr_Enumerate(kListAll, kOvAlarmMaxEntries, ids, &count);
    if (last_error != kov_ok) {
        OV_LOGE("%s: AlarmMgr error: %d", kFunc, (int)last_error);
        // With a count of 0 both walks do nothing, so ids is never read after a failed
        // enumeration; the detached alarm can still be printed.
        count = 0;
    }
    eOvStatus walked = prv_walk_alarms(ids, count, false);
    if (show_detached) prv_log_alarm(kDetachedIndex, detached, "", "");
    // The second walk reads the same ids again to print the records. Its status is dropped, and
    // the first walk's status decides the report.
    prv_walk_alarms(ids, count, true);
    if (show_detached) prv_print_alarm(kDetachedIndex, detached, "", "");
    Ov_UserAlarms_Unlock();
    // A failed enumeration leaves nothing to walk, so walked is then kov_ok and the enumeration's
    // own error stays in last_error.
    if (walked != kov_ok) last_error = walked;
    Ovsys_Mftest_ReportStatus(last_error);
}

// An alarm argument (hexadecimal): an index into the list by next expiry when small enough, else
// an id. A word that is no 64-bit number is refused with FAIL 1 (and false).
bool prv_alarm_argument(const char *text, uint64_t *out) {
    uint64_t value = 0;
    if (!Ovsys_MftestTable_ReadUnsigned(text, UINT64_MAX, &value, kOvMftestBase16)) {
        Ovsys_Mftest_ReportFail(1);
        return false;
    }
    uint64_t ids[kOvAlarmMaxEntries];
    uint32_t count = 0;
    // Small numbers depend on how many alarms there are: "a" is 10, which is index 10 when twelve
    // alarms are listed but id 10 when only five are. If the list cannot be read, the number is
    // taken as an id.
    if (Ovpub_AlarmMgr_Enumerate(kListAll, kOvAlarmMaxEntries, ids, &count) == kov_ok &&
        value <= kMaxIndexArgument && value < count) {
        value = ids[value];
    }
    *out = value;
    return true;
}

// A part of HH:MM; a number that does not fit counts as out of range, and so is ignored.
int64_t prv_time_part(const char *text) {
    int64_t value = 0;
    // -1 lies outside both ranges that prv_apply_options accepts, so an unreadable part adds
    // nothing to the time.
    return Ovsys_MftestTable_ReadNumber(text, INT64_MIN, INT64_MAX, &value) ? value : -1;
}

bool prv_one_alarm_argument(int argc) {
    if (argc == 2) return true;
    OV_LOGE("Invalid format. Specify alarm-id.");
    Ovsys_Mftest_ReportFail(1);
    return false;
}

// Applies "create" and "update" words to a record; false when a word is not understood.
bool prv_apply_options(OvAlarmInfo *info, int argc, char **argv) {
    bool snooze_seconds_taken = false;
    for (int i = 0; i < argc; i++) {
        const char *word = argv[i];
        // The colon has to be the third character, so the hour takes two places. "10:15" gives 15
        // * 60 + 10 * 3600 = 36900 seconds; in "25:15" the hour is out of range and 900 remains.
        if (strlen(word) >= 3 && word[2] == ':') {
            int64_t hours = prv_time_part(word), minutes = prv_time_part(word + 3);
            uint32_t time = 0;
            if (minutes >= 0 && minutes < 60) time += (uint32_t)minutes * 60;
            if (hours >= 0 && hours < 24) time += (uint32_t)hours * 3600;
            info->time = time;
            continue;
        }
        if (strcmp(word, "rep") == 0) {
            info->day_flags |= kOvAlarmRepeat;
            continue;
        }
        if (strcmp(word, "norep") == 0) {
            // The cast keeps the inverted mask at the 16 bits of day_flags; the day bits stay as
            // they are.
            info->day_flags &= (uint16_t)~kOvAlarmRepeat;
            continue;
        }
        const char *day = word;
        bool clear = false;
        // "mon" and "+mon" both set the day and "-mon" clears it. The words add to the flags
        // already there, so updating a Monday alarm with "tue" leaves it on both days.
        if (word[0] == '+' || word[0] == '-') {
            clear = word[0] == '-';
            day = word + 1;
        }
        int day_index = -1;
        for (int d = 0; d < 7; d++) {
            if (strcmp(day, kDayNames[d]) == 0) day_index = d;
        }
        if (day_index >= 0) {
            if (clear) {
                info->day_flags &= (uint16_t) ~(1u << day_index);
            } else {
                info->day_flags |= (uint16_t)(1u << day_index);
            }
            continue;
        }
        // The snooze seconds (16 bits), then the snooze count (8 bits): a number that does not
        // fit is refused like one that does not parse.
        int64_t number = 0;
        // Numbers are told apart by order alone: the first is the snooze seconds, up to 65535, and
        // later ones are the snooze count, up to 255. "540 1" means 540 seconds and 1 snooze. Zero
        // is refused for both.
        int64_t most = snooze_seconds_taken ? UINT8_MAX : UINT16_MAX;
        if (!Ovsys_MftestTable_ReadNumber(word, 1, most, &number, kOvMftestBaseC)) {
            Ovsys_Mftest_Printf("Unparsed parameter: %s\r\n", word);
            return false;
        }
        if (!snooze_seconds_taken) {
            info->snooze_sec = (uint16_t)number;
            snooze_seconds_taken = true;
        } else {
            info->snooze_max = (uint8_t)number;
        }
    }
    // An alarm left with no day and nothing in the high byte of its flags gets today's local
    // weekday. A day number of 2 sets 1 << 2 = 0x04, the bit that prints as "wed". This also
    // applies when an update has just cleared the last day.
    if ((info->day_flags & kOvAlarmDayMask) == 0 && (info->day_flags & 0xFF00) == 0) {
        uint16_t year = 0;
        uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
        Ov_Vos_TimeGetLocalDate(&year, &month, &day, &hour, &minute, &second);
        info->day_flags |= (uint16_t)(1u << Ov_Vos_TimeDayOfWeek(year, month, day, nullptr));
    }
    return true;
}

int prv_list(int, char **) {
    prv_dump(kov_ok);
    return 0;
}

int prv_clear(int, char **) {
    // Clearing and saving happen under one lock so that no other change falls between them. It is
    // released before prv_dump, which takes the lock itself and then reports the save's status.
    Ov_UserAlarms_Lock();
    Ov_UserAlarms_Clear(Ov_Vos_TimeGetUtc(nullptr));
    eOvStatus saved = Ov_UserAlarms_Save();
    Ov_UserAlarms_Unlock();
    prv_dump(saved);
    return 0;
}

int prv_enable(int argc, char **argv) {
    if (!prv_one_alarm_argument(argc)) return 0;
    uint64_t id = 0;
    if (!prv_alarm_argument(argv[1], &id)) return 0;
    prv_dump(Ovpub_AlarmMgr_SetEnabled(&id, true));
    return 0;
}

int prv_disable(int argc, char **argv) {
    if (!prv_one_alarm_argument(argc)) return 0;
    uint64_t id = 0;
    if (!prv_alarm_argument(argv[1], &id)) return 0;
    prv_dump(Ovpub_AlarmMgr_SetEnabled(&id, false));
    return 0;
}

// Shared by the commands whose manager call takes nothing but the id: check the word count,
// resolve the alarm, act, then print the table. Enable and disable pass a second argument and so
// repeat these steps themselves.
int prv_id_action(int argc, char **argv, eOvStatus (*action)(uint64_t *)) {
    if (!prv_one_alarm_argument(argc)) return 0;
    uint64_t id = 0;
    if (!prv_alarm_argument(argv[1], &id)) return 0;
    prv_dump(action(&id));
    return 0;
}

int prv_delete(int argc, char **argv) {
    return prv_id_action(argc, argv, Ovpub_AlarmMgr_Delete);
}
int prv_snooze(int argc, char **argv) {
    return prv_id_action(argc, argv, Ovpub_AlarmMgr_Snooze);
}
int prv_autosnooze(int argc, char **argv) {
    return prv_id_action(argc, argv, Ovpub_AlarmMgr_AutoSnooze);
}
int prv_dismiss(int argc, char **argv) {
    return prv_id_action(argc, argv, Ovpub_AlarmMgr_Dismiss);
}

int prv_smart_wake_callback(int argc, char **argv) {
    uint64_t id = 0;
    if (!prv_one_alarm_argument(argc) || !prv_alarm_argument(argv[1], &id)) return 0;
    // The callback is given only the low 32 bits of the id, so 0x100000002 arrives as 2. It leaves
    // no status to report, hence the plain kov_ok.
    Ov_AlarmMgr_SmartAlarmCallback((uint32_t)id);
    prv_dump(kov_ok);
    return 0;
}

int prv_smart_wake_register(int argc, char **argv) {
    if (!prv_one_alarm_argument(argc)) return 0;
    uint64_t id = 0;
    if (!prv_alarm_argument(argv[1], &id)) return 0;
    OvAlarmInfo info;
    uint32_t window = kDefaultSmartWakeMinutes;
    // The alarm's own window is used when it can be read, even if that is 0; the 30-minute default
    // serves only an alarm that cannot be read.
    if (Ovpub_AlarmMgr_GetAlarm(&id, &info) == kov_ok) window = info.smart_wake_mins;
    prv_dump(Ov_SmartWake_Request((uint32_t)id, window, Ov_AlarmMgr_SmartAlarmCallback));
    return 0;
}

int prv_create(int argc, char **argv) {
    OvAlarmInfo info;
    // Fields that no word sets keep their zero, the type (classic_alarm) among them. The defaults
    // of 30 seconds and 4 snoozes are filled in before the words are applied, so that the words
    // can replace them.
    memset(&info, 0, sizeof info);
    info.alarm_id = kOvAlarmNewId;
    info.snooze_sec = kNewSnoozeSeconds;
    info.snooze_max = kNewSnoozeCount;
    if (!prv_apply_options(&info, argc - 1, argv + 1)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    prv_dump(Ovpub_AlarmMgr_SetAlarm(&info));
    return 0;
}

// Starts from the stored alarm, so whatever the words leave out keeps its value. argv[1] is read
// without a check here, so the command must not be run with fewer than two words.
int prv_update(int argc, char **argv) {
    uint64_t id = 0;
    if (!prv_alarm_argument(argv[1], &id)) return 0;
    OvAlarmInfo info;
    eOvStatus status = Ovpub_AlarmMgr_GetAlarm(&id, &info);
    if (status == kov_ok) {
        // The options start after the command and the alarm. A word that is refused ends the
        // command before SetAlarm, so words already applied to this local record are lost and the
        // stored alarm stays as it was.
        if (!prv_apply_options(&info, argc - 2, argv + 2)) {
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        status = Ovpub_AlarmMgr_SetAlarm(&info);
    }
    prv_dump(status);
    return 0;
}

// Saves the type first and the texts in a second call. If the second call fails, the new type has
// already been stored. argv[1] and argv[2] are read unchecked, so at least three words are needed.
int prv_set_type(int argc, char **argv) {
    uint64_t id = 0;
    if (!prv_alarm_argument(argv[1], &id)) return 0;
    uint32_t type = 0;
    if (!Ovsys_MftestTable_ReadU32(argv[2], kMaxAlarmType, &type)) {
        Ovsys_Mftest_Printf("Alarm type must be 0..%u\r\n", kMaxAlarmType);
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    OvAlarmInfo info;
    eOvStatus status = Ovpub_AlarmMgr_GetAlarm(&id, &info);
    if (status == kov_ok) {
        info.type = type;
        status = Ovpub_AlarmMgr_SetAlarm(&info);
        // The id is taken again from the record after the save, so the texts go to the id that the
        // record then carries.
        id = info.alarm_id;
    }
    if (status == kov_ok && argc > 3) {
        const char *token = argv[3];
        const char *message = argc > 4 ? argv[4] : nullptr;
        // Lengths include the terminator, so a token "abc" is passed with 4. Without a fifth word
        // the message is null with length 0.
        status = Ovpub_AlarmMgr_SetMsgAndToken(&id, message,
                                               message ? (uint16_t)(strlen(message) + 1) : 0, token,
                                               (uint16_t)(strlen(token) + 1));
    }
    prv_dump(status);
    return 0;
}

// Refuses the empty word, signs, blanks and hexadecimal prefixes, none of which the number reader
// is left to judge.
bool prv_all_digits(const char *word) {
    if (!*word) return false;
    for (const char *c = word; *c; c++)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// Serves both time commands; creation chooses which field is written. The time is checked before
// the alarm is looked up, so a bad time is the failure reported when both words are wrong.
int prv_set_time_field(int argc, char **argv, bool creation) {
    // The row takes the alarm alone; without a time there is nothing to set.
    if (argc < 3) {
        Ovsys_Mftest_ReportUsage("<alarm_id> <unix_time>", 1);
        return 0;
    }
    // The time is decimal digits and nothing else, and fits 32 bits: "1e9" read as far as it
    // goes would be 1, and a time cut to its low bits would be another moment.
    uint64_t id = 0;
    uint32_t time = 0;
    if (!prv_all_digits(argv[2]) || !Ovsys_MftestTable_ReadU32(argv[2], UINT32_MAX, &time)) {
        Ovsys_Mftest_Printf("Not a unix time: %s\r\n", argv[2]);
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    if (!prv_alarm_argument(argv[1], &id)) return 0;
    OvAlarmInfo info;
    eOvStatus status = Ovpub_AlarmMgr_GetAlarm(&id, &info);
    if (status == kov_ok) {
        // A one-time alarm given a time that has come already would ring at once and be gone;
        // it keeps the time it has.
        uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
        // Equal counts as past: with the clock at 1000 a one-time alarm is refused 1000 and
        // accepts 1001. Repeating alarms and creation times are exempt from this test.
        if (!creation && !(info.day_flags & kOvAlarmRepeat) && time <= now) {
            Ovsys_Mftest_Printf("Single shot times must be in the future: %u is not after %u\r\n",
                                (unsigned)time, (unsigned)now);
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        if (creation) {
            info.creation_ts = time;
        } else {
            info.unix_time = time;
        }
        status = Ovpub_AlarmMgr_SetAlarm(&info);
    }
    prv_dump(status);
    return 0;
}

int prv_set_unix_time(int argc, char **argv) {
    return prv_set_time_field(argc, argv, false);
}
int prv_set_creation_time(int argc, char **argv) {
    return prv_set_time_field(argc, argv, true);
}

int prv_trigger(int, char **) {
    Ovsys_Mftest_Printf("Trigger Alarm Manager not yet supported. Can't trigger\r\n");
    Ovsys_Mftest_ReportFail(kov_not_supported);
    return 0;
}

int prv_settime(int argc, char **argv) {
    // With a wrong number of words both texts are empty. The length tests below then fail, and
    // argv is not read past its end.
    const char *date = argc == 3 ? argv[1] : "";
    const char *time = argc == 3 ? argv[2] : "";
    bool date_ok = strlen(date) == 10 && date[4] == '-' && date[7] == '-';
    size_t time_length = strlen(time);
    // The length is tested first, so time[2] and time[5] lie within the text or on its terminator.
    // "13:45" and "13:45:30" pass, while "13:456" does not.
    bool time_ok = time_length >= 5 && time[2] == ':' && (time[5] == ':' || time[5] == '\0');
    // Year, month, day, hours, minutes and seconds, each refused when it does not fit its field.
    const char *fields[6] = {date, date + 5, date + 8,
                             time, time + 3, time_ok && time[5] == ':' ? time + 6 : "0"};
    int64_t part[6] = {0, 0, 0, 0, 0, 0};
    bool parts_ok = date_ok && time_ok;
    for (int i = 0; parts_ok && i < 6; i++) {
        // The limits only make sure that the later casts lose nothing. A month of 13 passes here,
        // and whether the date exists is left to Ov_Vos_TimeFromDate.
        parts_ok =
            Ovsys_MftestTable_ReadNumber(fields[i], 0, i == 0 ? UINT16_MAX : UINT8_MAX, &part[i]);
    }
    uint32_t seconds = 0;
    if (!parts_ok ||
        Ov_Vos_TimeFromDate((uint16_t)part[0], (uint8_t)part[1], (uint8_t)part[2], (uint8_t)part[3],
                            (uint8_t)part[4], (uint8_t)part[5], &seconds) != kov_ok) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    // The desktop follows the host's clock, which the simulator may not set.
    Ovsys_Mftest_Printf("Setting the clock to %u is not supported by the desktop\r\n",
                        seconds - (uint32_t)Ov_Vos_TimeGetTzOffset());
    Ovsys_Mftest_ReportFail(kov_not_supported);
    return 0;
}

int prv_register(int, char **) {
    eOvStatus status = kov_ok;
    if (s_event_queue) {
        status = Ov_Vos_MsgQueueDelete(s_event_queue);
        s_event_queue = 0;
        s_event_channel = 0;
    }
    int32_t queue = Ov_Vos_MsgQueueCreate("AlMfg", kEventQueueDepth, kEventQueuePayload);
    if (queue <= 0) {
        // Creation answers a handle above 0 or a negated status, so -5 is reported as status 5.
        // The registration below uses the same convention.
        prv_dump((eOvStatus)(uint32_t)-queue);
        return 0;
    }
    int32_t channel = Ovpub_AlarmMgr_Register((uint32_t)queue);
    if (channel <= 0) {
        // The queue is not in s_event_queue yet, so without this delete no later command could
        // reach it to remove it.
        Ov_Vos_MsgQueueDelete((uint32_t)queue);
        prv_dump((eOvStatus)(uint32_t)-channel);
        return 0;
    }
    s_event_queue = (uint32_t)queue;
    s_event_channel = channel;
    prv_dump(status);
    return 0;
}

int prv_unregister(int, char **) {
    if (!s_event_queue) {
        prv_dump(kov_ok);
        return 0;
    }
    // The manager is told to stop before the queue goes, so it is not left posting to a deleted
    // one. The two statuses are joined by OR, and the result is 0 only when both are.
    uint32_t closed = Ovpub_AlarmMgr_Unregister(s_event_channel);
    uint32_t deleted = Ov_Vos_MsgQueueDelete(s_event_queue);
    s_event_queue = 0;
    s_event_channel = 0;
    prv_dump((eOvStatus)(closed | deleted));
    return 0;
}

int prv_events(int, char **) {
    if (!s_event_queue) {
        prv_dump(kov_ok);
        return 0;
    }
    // Takes messages out until the queue is empty, which is the normal end and prints the table. A
    // second run therefore shows only what has come since; any other receive status ends the loop
    // as a failure.
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        sOvAlarmMgrNotice notice;
        // Cleared for each message, so that a shorter one does not show fields left from the
        // message before.
        memset(&notice, 0, sizeof notice);
        eOvStatus got = Ov_Vos_MsgQueueReceive(s_event_queue, 0, &type, &subtype, &value, &notice,
                                               sizeof notice, &length);
        if (got == kov_queue_empty) {
            prv_dump(kov_ok);
            return 0;
        }
        if (got != kov_ok) {
            prv_dump(got);
            return 0;
        }
        if (type != kov_msg_alarm_mgr) {
            OV_LOGE("<Unexpected Message>");
        } else if (subtype == kOvAlarmNoticeTimerExpired) {
            OV_LOGD("Timer expired: %x.", notice.channel);
        } else if (subtype == kOvAlarmNoticeTriggered) {
            OV_LOGD("Alarm expired: %16.16llx.", (unsigned long long)notice.alarm_id);
        } else if (subtype == kOvAlarmNoticeChanged) {
            OV_LOGD("Alarms changed: %16.16llx.", (unsigned long long)notice.alarm_id);
        } else {
            OV_LOGE("Unknown message subtype.");
        }
    }
}

// -- timers

void prv_timer_report(eOvStatus status) {
    // The counterpart of prv_dump for timers: a failed action reports its status, and the timers
    // are listed only after a good one.
    if (status != kov_ok) {
        Ovsys_Mftest_ReportFail((int16_t)status);
        return;
    }
    uint32_t last_used = Ovpub_AlarmMgr_TimerGetCurrent();
    if (last_used >= kOvCountdownTimers) last_used = kLastUsedNone;
    for (uint32_t timer = 0; timer < kOvCountdownTimers; timer++) {
        OvTimerInfo info;
        eOvStatus read = Ovpub_AlarmMgr_TimerGetInfo(timer, &info);
        if (read != kov_ok) {
            // A timer that cannot be read gets a short record with its status, and the remaining
            // timers are still listed. The leading 3 counts the groups of name, type and value.
            Ovsys_MftestData_PrintRecord(3, "timer", kOvMftestU16, timer, "name", kOvMftestText,
                                         Ov_Countdown_TimerName(timer), "status", kOvMftestU16,
                                         (uint32_t)read);
            continue;
        }
        // The count of 8 has to match the groups that follow. lastused is 1 for the timer whose
        // number equals last_used and 0 for the others.
        Ovsys_MftestData_PrintRecord(
            8, "timer", kOvMftestU16, timer, "name", kOvMftestText, Ov_Countdown_TimerName(timer),
            "state", kOvMftestText, Ov_Countdown_StateName(info.state), "value", kOvMftestU16,
            info.elapsed_ms, "rollover", kOvMftestU16, info.rollover_ms, "stop", kOvMftestU16,
            (uint32_t)info.stop, "notify", kOvMftestU16, (uint32_t)info.notify, "lastused",
            kOvMftestU16, (uint32_t)(timer == last_used));
    }
    Ovsys_Mftest_ReportPass();
}

int prv_timers_list(int, char **) {
    prv_timer_report(kov_ok);
    return 0;
}

// Reads argv[1] to argv[3] without checking argc, so the command needs at least four words. The
// flags "stop" and "notify" may follow in either order; unknown words are announced and passed
// over.
int prv_timers_start(int argc, char **argv) {
    // The timer, its value and its rollover are 32-bit numbers; one that does not fit is
    // refused as the alarm manager refuses a bad one.
    uint32_t timer = 0, value = 0, rollover = 0;
    if (!Ovsys_MftestTable_ReadU32(argv[1], UINT32_MAX, &timer) ||
        !Ovsys_MftestTable_ReadU32(argv[2], UINT32_MAX, &value) ||
        !Ovsys_MftestTable_ReadU32(argv[3], UINT32_MAX, &rollover)) {
        prv_timer_report(kov_invalid_param);
        return 0;
    }
    bool stop = false, notify = false;
    for (int i = 4; i < argc; i++) {
        if (strcmp(argv[i], "notify") == 0) {
            notify = true;
        } else if (strcmp(argv[i], "stop") == 0) {
            stop = true;
        } else {
            Ovsys_Mftest_Printf(" Ignoring extra parameter\r\n");
        }
    }
    eOvStatus status = kov_invalid_param;
    // The value must lie below the rollover, which also rules out a rollover of 0: value 0 with
    // rollover 1000 starts, 1000 with 1000 does not. A refused pair leaves status at
    // kov_invalid_param, so the report fails.
    if (timer < kOvCountdownTimers && value < rollover)
        status = Ovpub_AlarmMgr_TimerStart(timer, value, rollover, stop, notify);
    prv_timer_report(status);
    return 0;
}

// A number that does not parse is reported as kov_invalid_param. One that does goes to the action
// as it is, without a comparison with the number of timers, and the action's status decides the
// report.
int prv_timer_action(int argc, char **argv, eOvStatus (*action)(uint32_t)) {
    if (argc != 2) {
        Ovsys_Mftest_Printf("Invalid format. Specify timer-id.\r\n");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    uint32_t timer = 0;
    if (!Ovsys_MftestTable_ReadU32(argv[1], UINT32_MAX, &timer)) {
        prv_timer_report(kov_invalid_param);
        return 0;
    }
    prv_timer_report(action(timer));
    return 0;
}

int prv_timers_setlast(int argc, char **argv) {
    return prv_timer_action(argc, argv, Ovpub_AlarmMgr_TimerSetCurrent);
}
int prv_timers_pause(int argc, char **argv) {
    return prv_timer_action(argc, argv, Ovpub_AlarmMgr_TimerPause);
}
int prv_timers_resume(int argc, char **argv) {
    return prv_timer_action(argc, argv, ReprogramTimerInternal);
}
int prv_timers_stop(int argc, char **argv) {
    return prv_timer_action(argc, argv, TimerStopInternal);
}

// The row of nulls closes the table, so new commands go above it.
const sOvMftestCmd s_timers_table[] = {
    {"list", "List all timers", prv_timers_list, 0x00},
    {"start", "Start a timer. Format is: timer-id value rollover [stop] [notify]", prv_timers_start,
     0x04},
    {"setlast", "Set the last used timer.", prv_timers_setlast, 0x00},
    {"pause", "Pause a timer", prv_timers_pause, 0x00},
    {"resume", "Resume a timer", prv_timers_resume, 0x00},
    {"stop", "Stop a timer", prv_timers_stop, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

// Makes prv_timers_menu from the table above; the "timers" row of the alarm table uses it as its
// handler.
OV_MFTEST_SUBMENU(prv_timers_menu, s_timers_table)

} // namespace

// The last value of a row goes with the words that its handler reads unchecked: update reads
// argv[1] and has 2, set_type reads argv[2] and has 3. A handler changed to read further words
// needs its row changed too, or a check of argc of its own. The row of nulls stays last.
const sOvMftestCmd ovsys_mfgAlarmsCmdTable[] = {
    {"list", "List all alarm manager timers", prv_list, 0x00},
    {"clear", "Clear all alarms for testing", prv_clear, 0x00},
    {"enable", "Enable an existing alarm", prv_enable, 0x00},
    {"disable", "Disable an existing alarm", prv_disable, 0x00},
    {"create",
     "Create a new alarm. In any order, specify: \r\n\tHH:MM snooze_sec num_snooze rep|norep [one "
     "or more of: mon tue wed thu fri sat sun]\r\n\tDefault is rep current_day",
     prv_create, 0x00},
    {"update",
     "Update an existing alarm. Specify same options as for creation except need to pass id "
     "1st\r\n\taka 'alarms update 0 10:15 540 1 rep mon'. Only need last 2 digits of id\r\n\tPut "
     "'-' before a day of week to remove it, ie -mon to remove monday",
     prv_update, 0x02},
    {"set_type",
     "Set the type and strings for an existing alarm\r\n\talarm_id type (0=classic, "
     "1=alert_alarm, 2=alert_reminder, 3=alert_timer) id_string msg_string",
     prv_set_type, 0x03},
    {"set_unix_time",
     "Set the unix timestamp to expire for an existing alarm\r\n\talarm_id unix_time, single "
     "shot times must be in the future.",
     prv_set_unix_time, 0x02},
    {"set_creation_time",
     "Set the creation timestamp for an existing alarm\r\n\talarm_id unix_time, single shot "
     "times must be in the future.",
     prv_set_creation_time, 0x02},
    {"delete", "Delete an existing alarm", prv_delete, 0x00},
    {"snooze", "Snooze the indicated alarm, by ID", prv_snooze, 0x00},
    {"autosnooze", "Autosnooze the indicated alarm, by ID", prv_autosnooze, 0x00},
    {"dismiss", "Dismiss the indicated alarm, by ID", prv_dismiss, 0x00},
    {"trigger", "Advances the system time to trigger the next alarm", prv_trigger, 0x00},
    {"settime", "Set local system date and time, e.g. set 2013-04-25 13:45", prv_settime, 0x00},
    {"register", "Register for alarm manager events", prv_register, 0x00},
    {"unregister", "Unregister for alarm manager events", prv_unregister, 0x00},
    {"events", "Dump and clear monitored events", prv_events, 0x00},
    {"smart_wake_callback", "Fake a smartwake callback, by ID or index", prv_smart_wake_callback,
     0x00},
    {"smart_wake_register", "Fake a smartwake registration, by ID or index",
     prv_smart_wake_register, 0x00},
    {"timers", "Timers subcommands", prv_timers_menu, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
