// Console commands of the popup manager: show, hide and queue popups, replay canned service
// messages to the system app, and override the states by which popups are allowed.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ovpubdnt_app.h"
#include "console/ovsys_mfg_app.h"
#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ovgui_popupmgr.h"
#include "host/sim/ov_sim_music.h"
#include "popups/ovgui_popups_debug.h"
#include "popups/ovgui_popups_product.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

// The system app, whose queue the switcher and the popup manager share.
// The system app's debug operation that locks or unlocks the device.
constexpr uint32_t kDebugDeviceLock = 6;

// A canned message's payload: one word, or for the music events that carry a record the music
// record itself: the source (local source, source) and the word after it (the transfer's done
// flag in its first byte, an event's type), as the music service sends it.
constexpr uint8_t kCannedWord = sizeof(uint32_t);
constexpr uint8_t kCannedMusicRecord = sizeof(sOvMusicEventMsg);
static_assert(sizeof(sOvMusicTransferEndedMsg) == kCannedMusicRecord, "one music record size");

struct sPrvCannedMessage {
    const char *name;
    int16_t type;
    int16_t subtype;
    uint32_t words[3];
    uint8_t length = kCannedWord;
};

const sPrvCannedMessage kCannedMessages[] = {
    {"AlarmMgr-Alarm Expired", 31, 1, {0}},
    {"AlarmMgr-Timer Expired", 31, 2, {0}},
    {"Notification-Added", 34, 1, {0}},
    {"Notification-Removed", 34, 2, {0}},
    {"Notification-New Call", 34, 4, {0}},
    {"Notification-End Call", 34, 8, {0}},
    {"BT-Audio Connected-New Pair", 4, 4, {1}},
    {"BT-Audio Connected-Paired", 4, 4, {0}},
    {"BT-Audio Connection failed-New Pair", 4, 6, {1}},
    {"BT-Audio Connection failed-Paired", 4, 6, {0}},
    {"BT-Show Pairing code", 4, 0, {0}},
    {"BT-Hide Pairing code", 4, 1, {0}},
    {"BT-Status Unpaired", 4, 2, {0}},
    {"BT-Status Paired", 4, 3, {0}},
    {"RTM-Alert", 48, 0, {0}},
    {"RTM-Goal Met", 48, 1, {0}},
    {"RTM-Perfect Day", 48, 2, {0}},
    {"Goal-Celebration-Steps", 17, 0, {1}},
    {"Goal-Celebration-calorie", 17, 0, {2}},
    {"Goal-Celebration-distance", 17, 0, {4}},
    {"Goal-Celebration-altitude", 17, 0, {8}},
    {"Goal-Celebration-activeMin", 17, 0, {16}},
    {"Music-Transfer Ended", 27, 64, {1, 1, 1}, kCannedMusicRecord},
    {"Music-Play", 27, 4, {0}},
    {"Music-Paused", 27, 2, {0}},
    {"Music-Stopped", 27, 8, {0}},
    {"Music-Track Changed", 27, 1, {0}},
    {"Music-Unplayable File", 27, 128, {1, 1, 13}, kCannedMusicRecord},
    {"Music-Failed Due Wifi", 27, 128, {1, 1, 15}, kCannedMusicRecord},
    {"Payment-Transaction Success", 47, 3, {0}},
    {"Payment-Transaction Failed", 47, 2, {0}},
    {"Payment-Field Detect", 47, 1, {0}},
    {"Payment-Pin Change", 47, 4, {0}},
    {"Payment-Off Wrist", 47, 5, {0}},
    {"Payment-On Wrist", 47, 6, {0}},
    {"Payment-Device Unlocked", 47, 8, {0}},
    {"Payment-Device Locked", 47, 7, {0}},
    {"Payment-Device SE in use", 47, 10, {0}},
    {"Payment-Device SE available", 47, 11, {0}},
    {"Payment-New-Card-Added", 47, 14, {0}},
    {"WiFi-Connection success", 53, 4, {0}},
    {"WiFi-Connection failure", 53, 8, {0}},
    {"WiFi-Connection config start", 53, 16, {0}},
    {"WiFi-Connection config end", 53, 32, {0}},
    {"Run-Detect-Start", 68, 16, {0}},
    {"Run-Detect-Stop", 68, 4, {0}},
};
constexpr uint32_t kCannedCount = sizeof kCannedMessages / sizeof kCannedMessages[0];
static_assert(kCannedCount == 46, "the popup manager's canned messages");

int prv_msg(int argc, char **argv) {
    int64_t index = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, kCannedCount - 1, &index)) {
        Ovsys_MftestData_PrintRecord(1, "USAGE", kOvMftestText, "msg idx");
        for (uint32_t i = 0; i < kCannedCount; i++) {
            Ovsys_MftestData_PrintRecord(2, "idx", kOvMftestU8, i, "name", kOvMftestText,
                                         kCannedMessages[i].name);
        }
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    uint32_t queue = 0;
    if (Ov_Gui_Launcher_GetAppQueue(kOvGuiSystemAppId, &queue) != kov_ok || queue == 0) {
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    const sPrvCannedMessage &message = kCannedMessages[index];
    eOvStatus sent = Ov_Vos_MsgQueueSendWaiting(queue, message.type, message.subtype, 0,
                                                message.words, message.length, kOvMfgAppRoomWaitMs);
    Ovsys_Mftest_ReportStatus(sent == kov_ok ? 0 : 3);
    return 0;
}

// Sends one debug request to the popup manager in the system app: 0 when it was answered, else
// the sending error (14 no such app, 259 no answer in time).
uint32_t prv_debug(uint32_t operation, uint8_t id, sPopupDebugAnswer *answer, uint8_t flag = 0,
                   uint32_t value = 0) {
    sPopupDebugRequest request = {};
    request.operation = operation;
    request.id = id;
    request.flag = flag;
    request.value = value;
    *answer = {};
    return Ovsys_MfgApp_SendDebugCommand(kOvGuiSystemAppId, kov_msg_view_debug, kPopupDebugSubtype,
                                         &request, sizeof request, answer, sizeof *answer);
}

// The result rule of every debug row: a send error or a refusal is FAIL with its code.
void prv_report_answer(uint32_t sent, const sPopupDebugAnswer &answer) {
    if (sent != 0)
        Ovsys_Mftest_ReportFail((int16_t)sent);
    else
        Ovsys_Mftest_ReportStatus((int32_t)answer.status);
}

void prv_report_debug(uint32_t operation, uint8_t id, uint8_t flag = 0, uint32_t value = 0) {
    sPopupDebugAnswer answer;
    uint32_t sent = prv_debug(operation, id, &answer, flag, value);
    prv_report_answer(sent, answer);
}

// The usage record, then one record per popup of the registry, then FAIL 1.
void prv_list_popups(const char *usage) {
    Ovsys_MftestData_PrintRecord(1, "USAGE", kOvMftestText, usage);
    for (uint32_t id = 0; id <= UINT8_MAX; id++) {
        const PopupDescriptor *popup = Ovgui_Popups_GetPopupById((uint8_t)id);
        if (!popup) break;
        Ovsys_MftestData_PrintRecord(2, "idx", kOvMftestU8, id, "name", kOvMftestText, popup->name);
    }
    Ovsys_Mftest_ReportFail(1);
}

int prv_show(int argc, char **argv) {
    int64_t id = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, UINT8_MAX, &id)) {
        prv_list_popups("show idx");
        return 0;
    }
    prv_report_debug(kPopupDebugShow, (uint8_t)id);
    return 0;
}

int prv_hide(int argc, char **argv) {
    int64_t id = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, UINT8_MAX, &id)) {
        prv_list_popups("hide idx");
        return 0;
    }
    prv_report_debug(kPopupDebugHide, (uint8_t)id);
    return 0;
}

int prv_shortcut(int argc, char **argv) {
    int64_t index = 0;
    uint32_t value = 0;
    if ((argc != 2 && argc != 3) || !Ovsys_MftestTable_ReadNumber(argv[1], 0, UINT8_MAX, &index) ||
        (argc == 3 && !Ovsys_MftestTable_ReadU32(argv[2], UINT32_MAX, &value))) {
        Ovsys_MftestData_PrintRecord(1, "USAGE", kOvMftestText, "shortcut idx (optional value)");
        for (uint32_t index = 0; index <= UINT8_MAX; index++) {
            const PopupDescriptor *popup = Ovgui_Popups_GetShortcut((uint8_t)index);
            if (!popup) break;
            Ovsys_MftestData_PrintRecord(2, "idx", kOvMftestU8, index, "name", kOvMftestText,
                                         popup->name);
        }
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    prv_report_debug(kPopupDebugShortcut, (uint8_t)index, 0, value);
    return 0;
}

// Shows popups at random for a while; whenever one is refused the queue is cleared, and that
// clearing's result is printed.
constexpr uint32_t kHammerRounds = 500;
constexpr uint32_t kHammerPopupKinds = 35;
constexpr uint32_t kHammerPauseMs = 10;

int prv_hammer(int, char **) {
    for (uint32_t round = 0; round < kHammerRounds; round++) {
        sPopupDebugAnswer answer;
        uint32_t sent =
            prv_debug(kPopupDebugShow, (uint8_t)((uint32_t)rand() % kHammerPopupKinds), &answer);
        if (sent != 0 || answer.status != 0) prv_report_debug(kPopupDebugClear, 0);
        Ov_Vos_ThreadSleep(kHammerPauseMs);
    }
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_clear(int, char **) {
    prv_report_debug(kPopupDebugClear, 0);
    return 0;
}

// One record per queued popup, top first, until the popup manager has no entry at the index.
constexpr uint32_t kQueueEnd = 18;

int prv_queue(int, char **) {
    for (uint32_t position = 0; position <= UINT8_MAX; position++) {
        sPopupDebugAnswer answer;
        uint32_t sent = prv_debug(kPopupDebugQueueEntry, (uint8_t)position, &answer);
        if (sent != 0) {
            Ovsys_Mftest_ReportFail((int16_t)sent);
            return 0;
        }
        if (answer.status != 0) {
            Ovsys_Mftest_ReportStatus(answer.status == kQueueEnd ? 0 : (int32_t)answer.status);
            return 0;
        }
        const PopupDescriptor *descriptor = (const PopupDescriptor *)(uintptr_t)answer.descriptor;
        uint32_t flags = answer.flags;
        Ovsys_MftestData_PrintRecord(
            7, "q_idx", kOvMftestU8, position, "name", kOvMftestText,
            descriptor && descriptor->name ? descriptor->name : "", "view_loaded", kOvMftestU8,
            flags & 1u, "priority", kOvMftestU8, (uint32_t)answer.priority, "displayed",
            kOvMftestU8, (flags >> 3) & 1u, "suppressed", kOvMftestU8, (flags >> 6) & 1u,
            "focus_suppressed", kOvMftestU8, (flags >> 10) & 1u);
    }
    Ovsys_Mftest_ReportPass();
    return 0;
}

// Operation 19 makes the system app dump its popup views; its answer carries their count, so
// the state word is read from the popup manager once that answer has come back (the state is
// then as the system app's thread left it).
constexpr uint32_t kDebugDumpViews = 19;

int prv_state(int, char **) {
    sPopupDebugAnswer answer;
    uint32_t sent = prv_debug(kDebugDumpViews, 0, &answer);
    if (sent != 0 || answer.status != 0) {
        prv_report_answer(sent, answer);
        return 0;
    }
    uint32_t word = Ovgui_Popupmgr_GetState();
    auto bit = [word](unsigned n) { return (word >> n) & 1u; };
    Ovsys_MftestData_PrintRecord(
        11, "display_on", kOvMftestU8, bit(1), "device_locked", kOvMftestU8, bit(2), "off_wrist",
        kOvMftestU8, bit(3), "power_good", kOvMftestU8, bit(4), "voltage_low", kOvMftestU8, bit(11),
        "exercise_in_prog", kOvMftestU8, bit(5), "relax_in_prog", kOvMftestU8, bit(6),
        "app_running", kOvMftestU8, bit(7), "sleep_detected", kOvMftestU8, bit(8),
        "notif_suppressed", kOvMftestU8, bit(9), "touch_timeout", kOvMftestU8, bit(10));
    Ovsys_Mftest_ReportPass();
    return 0;
}

// The state overrides that take a flag <0|1>, by their command word (the lock is shown by the
// switcher, which tells the popup manager; the others go to the popup manager as they are).
struct sPrvFlagOverride {
    const char *name;
    uint32_t operation;
};
const sPrvFlagOverride kFlagOverrides[] = {
    {"set_display", 5},           {"set_lock", kDebugDeviceLock},
    {"set_off_wrist", 7},         {"set_exercise_in_prog", 9},
    {"set_relax_in_prog", 10},    {"set_app_running", 11},
    {"set_sleep_detected", 12},   {"set_enable", 13},
    {"set_notif_disabled", 14},   {"set_notif_supp_exer", 15},
    {"set_notif_supp_sleep", 16}, {"set_veyla", 18},
};
constexpr uint32_t kDebugChargerState = 8;
constexpr uint32_t kDebugTouchTimeout = 17;

int prv_set_flag(int argc, char **argv) {
    uint8_t flag = 0;
    for (const sPrvFlagOverride &row : kFlagOverrides) {
        if (strcmp(argv[0], row.name) != 0) continue;
        if (argc != 2 || !Ovsys_MftestTable_ReadFlag(argv[1], &flag)) break;
        prv_report_debug(row.operation, 0, flag);
        return 0;
    }
    Ovsys_Mftest_ReportFail(1);
    return 0;
}

// "set_charger_state" n: the charger state 0 to 3 in the id byte; the system app refuses more
// with 1, as the console refuses what does not fit the byte.
int prv_set_charger_state(int argc, char **argv) {
    int64_t state = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, UINT8_MAX, &state)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    prv_report_debug(kDebugChargerState, (uint8_t)state);
    return 0;
}

int prv_set_touch_timeout(int, char **) {
    prv_report_debug(kDebugTouchTimeout, 0);
    return 0;
}

} // namespace

const sOvMftestCmd ovsys_mfgPopupCmdTable[] = {
    {"show", "\t\tShow a popup by index", prv_show, 0x00},
    {"hammer", "\t\tShow a lot of popups", prv_hammer, 0x00},
    {"hide", "\t\thide a popup by index", prv_hide, 0x00},
    {"shortcut", "\tTrigger a shortcut by index", prv_shortcut, 0x00},
    {"msg", "\t\tSend the PopupMgr a msg", prv_msg, 0x00},
    {"queue", "\t\tDisplay the popup queue", prv_queue, 0x11},
    {"clear", "\t\tClear popup queue (hide all popups)", prv_clear, 0x11},
    {"set_display", "\tOverride PopupMgr display state <0|1>", prv_set_flag, 0x22},
    {"set_lock", "\tOverride PopupMgr lock state <0|1>", prv_set_flag, 0x22},
    {"set_off_wrist", "\tOverride PopupMgr off-wrist state", prv_set_flag, 0x22},
    {"set_charger_state",
     "Override PopupMgr charger state "
     "<0=unconnected/1=connected_not_charging/2=connected_charging/3=charger_voltage_low>",
     prv_set_charger_state, 0x22},
    {"set_exercise_in_prog", "Override PopupMgr exercise-in-prog state <0|1>", prv_set_flag, 0x22},
    {"set_relax_in_prog", "Override PopupMgr relax-in-prog state <0|1>", prv_set_flag, 0x22},
    {"set_app_running", "\tOverride PopupMgr app-running state <0|1>", prv_set_flag, 0x22},
    {"set_sleep_detected", "Override PopupMgr sleep-detected state <0|1>", prv_set_flag, 0x22},
    {"set_notif_disabled", "Override PopupMgr notif-disabled state <0|1>", prv_set_flag, 0x22},
    {"set_notif_supp_exer", "Override PopupMgr notif-suppressed-exercise state <0|1>", prv_set_flag,
     0x22},
    {"set_notif_supp_sleep", "Override PopupMgr notif-suppressed-sleep state <0|1>", prv_set_flag,
     0x22},
    {"set_touch_timeout", "Set PopupMgr touch-timeout state, clear with (set_display 1)",
     prv_set_touch_timeout, 0x11},
    {"set_enable", "\tSet PopupMgr enable state <0|1>", prv_set_flag, 0x22},
    {"set_veyla", "\tSet the Veyla popup to show when mode button is held <0|1>", prv_set_flag,
     0x22},
    {"state", "\t\tDisplay the PopupMgr state", prv_state, 0x11},
    {nullptr, nullptr, nullptr, 0},
};
