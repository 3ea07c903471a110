// Console commands of the running apps: raw messages, widget dumps and element boxes through
// the app debug channel, and the launcher's view of the apps.
#include "console/ovsys_mfg_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ovpubdnt_app.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "gui/ov_gui_app_launcher.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int16_t kDebugDump = 38;
constexpr int16_t kDebugXywh = 39;
constexpr int16_t kDebugMouseThreshold = 47;
constexpr uint32_t kDebugRequestSize = 16;
constexpr eOvStatus kAppNotRunning = kov_not_found;
constexpr uint32_t kAnswerCannotOpen = 2;
constexpr uint32_t kLastListedId = 127;
constexpr size_t kSelectorSize = 128;
constexpr size_t kAppNameSize = 32;

// The element ids the running command asked for; empty when not given.
char s_selectors[2][kSelectorSize];

void prv_set_selectors(const char *element, const char *ancestor) {
    snprintf(s_selectors[0], kSelectorSize, "%s", element ? element : "");
    snprintf(s_selectors[1], kSelectorSize, "%s", ancestor ? ancestor : "");
    Ovsys_MftestData_PrintRecord(2, "id", kOvMftestText, s_selectors[0], "ancestor", kOvMftestText,
                                 s_selectors[1]);
}

// Sends a debug command; false (and the FAIL printed) when it could not be delivered.
bool prv_send_debug(uint32_t app_id, int16_t subtype, void *answer, uint64_t answer_size) {
    uint8_t request[kDebugRequestSize] = {0};
    uint32_t sent = Ovsys_MfgApp_SendDebugCommand(app_id, kov_msg_view_debug, subtype, request,
                                                  sizeof request, answer, answer_size);
    if (sent == kov_ok) return true;
    Ovsys_Mftest_ReportFail(sent == kAppNotRunning ? 2 : 3);
    return false;
}

// An app id as the launcher takes it (16 bits); FAIL 1 (and false) when it does not fit.
bool prv_app_id(const char *word, uint32_t *out) {
    if (Ovsys_MftestTable_ReadU32(word, UINT16_MAX, out)) return true;
    Ovsys_Mftest_ReportFail(1);
    return false;
}

// A message type or subtype: any 16-bit value, written signed or unsigned.
bool prv_message_word(const char *word, uint16_t *out) {
    int64_t value = 0;
    if (!Ovsys_MftestTable_ReadNumber(word, INT16_MIN, UINT16_MAX, &value)) return false;
    *out = (uint16_t)value;
    return true;
}

int prv_msg(int, char **argv) {
    uint32_t app_id = 0, payload = 0;
    uint16_t type = 0, subtype = 0;
    if (!prv_app_id(argv[1], &app_id)) return 0;
    if (!prv_message_word(argv[2], &type) || !prv_message_word(argv[3], &subtype) ||
        !Ovsys_MftestTable_ReadU32(argv[4], UINT32_MAX, &payload)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ovsys_MftestData_PrintRecord(4, "id", kOvMftestU16, app_id, "msg", kOvMftestU16, (uint32_t)type,
                                 "submsg", kOvMftestU16, (uint32_t)subtype, "payload", kOvMftestU32,
                                 payload);
    uint32_t queue = 0;
    if (Ov_Gui_Launcher_GetAppQueue(app_id, &queue) != kov_ok || queue == 0) {
        Ovsys_Mftest_Printf("Could not get application q(%d) - is it running?\r\n", (int)app_id);
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    if (Ov_Vos_MsgQueueSendWaiting(queue, (int16_t)type, (int16_t)subtype, Ov_Vos_TimeGetMs(),
                                   &payload, sizeof payload, kOvMfgAppRoomWaitMs) != kov_ok) {
        Ovsys_Mftest_Printf("Could not send to appQ - is it full?\r\n");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_dump(int argc, char **argv) {
    uint32_t app_id = 0;
    if (!prv_app_id(argv[1], &app_id)) return 0;
    prv_set_selectors(argc >= 3 ? argv[2] : nullptr, argc >= 4 ? argv[3] : nullptr);
    uint32_t answer = 0;
    if (!prv_send_debug(app_id, kDebugDump, &answer, sizeof answer)) return 0;
    if (answer == 0) {
        Ovsys_Mftest_ReportPass();
    } else {
        Ovsys_Mftest_ReportFail(answer == kAnswerCannotOpen ? 4 : 5);
    }
    return 0;
}

int prv_xywh(int argc, char **argv) {
    uint32_t app_id = 0;
    if (!prv_app_id(argv[1], &app_id)) return 0;
    prv_set_selectors(argv[2], argc >= 4 ? argv[3] : nullptr);
    struct {
        uint32_t status;
        int32_t x, y;
        uint32_t w, h;
    } answer = {0, 0, 0, 0, 0};
    if (!prv_send_debug(app_id, kDebugXywh, &answer, sizeof answer)) return 0;
    if (answer.status != 0) {
        Ovsys_Mftest_ReportFail(4);
        return 0;
    }
    Ovsys_MftestData_ReportRecord(0, 4, "x", kOvMftestS32, answer.x, "y", kOvMftestS32, answer.y,
                                  "w", kOvMftestU32, answer.w, "h", kOvMftestU32, answer.h);
    return 0;
}

int prv_mthresh(int, char **argv) {
    uint32_t app_id = 0;
    if (!prv_app_id(argv[1], &app_id)) return 0;
    uint32_t answer[2] = {0, 0};
    if (!prv_send_debug(app_id, kDebugMouseThreshold, answer, sizeof answer)) {
        return 0;
    }
    if (answer[0] != 0) {
        Ovsys_Mftest_ReportFail(4);
        return 0;
    }
    Ovsys_MftestData_ReportRecord(0, 1, "Mouse Threshhold", kOvMftestS16, answer[1]);
    return 0;
}

int prv_not_supported(int, char **) {
    // Clock themes and app caches are not kept by this system.
    Ovsys_Mftest_ReportFail(kov_not_supported);
    return 0;
}

int prv_control_stop(int, char **argv) {
    // Only an app id can be asked to end: the request for any other number would be posted and
    // dropped by the launcher without a word.
    int64_t app = 0;
    if (!Ovsys_MftestTable_ReadNumber(argv[1], 1, kOvAppIdSystemLast, &app)) {
        Ovsys_Mftest_ReportStatus(kov_invalid_param);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(
        Ov_Gui_Launcher_RequestAppExit((uint32_t)app, kOvExitReasonRequested));
    return 0;
}

int prv_control_list(int, char **) {
    uint32_t app_id = 0;
    eOvStatus status = Ovsys_Appmgr_GetFirstRegisteredApp(&app_id);
    while (status == kov_ok) {
        if (app_id < 1 || app_id >= kLastListedId) {
            Ovsys_Mftest_ReportPass();
            return 0;
        }
        char name[kAppNameSize] = {0};
        if (Ovsys_Appmgr_GetName(app_id, name) == kov_ok) {
            Ovsys_MftestData_PrintRecord(2, "Id", kOvMftestU8, app_id, "Name", kOvMftestText, name);
        }
        status = Ovsys_Appmgr_GetNextRegisteredApp(app_id, &app_id);
    }
    Ovsys_Mftest_ReportStatus(status == kOvAppmgrNotInstalled ? 0 : (int32_t)status);
    return 0;
}

int prv_control_astate(int, char **argv) {
    int64_t number = 0;
    if (!Ovsys_MftestTable_ReadNumber(argv[1], INT16_MIN, INT16_MAX, &number)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    int16_t app_id = (int16_t)number;
    uint32_t state = 0;
    eOvStatus status = Ov_Gui_Launcher_GetAppState((uint32_t)(uint16_t)app_id, &state);
    if (status != kov_ok) {
        Ovsys_Mftest_ReportFail((int16_t)status);
        return 0;
    }
    Ovsys_MftestData_ReportRecord(0, 2, "app_id", kOvMftestS16, (int32_t)app_id, "state",
                                  kOvMftestS16, (int32_t)state);
    return 0;
}

int prv_control_uiloaded(int, char **argv) {
    uint32_t app_id = 0;
    if (!prv_app_id(argv[1], &app_id)) return 0;
    // The main interface counts as loaded once the running app has drawn its first frame.
    bool loaded = Ov_Gui_Launcher_GetForegroundAppId() == app_id &&
                  Ov_Gui_Launcher_HasDrawnFirstFrame(app_id);
    Ovsys_MftestData_ReportRecord(0, 1, "loaded", kOvMftestS16, (int32_t)loaded);
    return 0;
}

const sOvMftestCmd s_control_table[] = {
    {"stop", "Shutdown <app_id>", prv_control_stop, 0x22},
    {"list", "List apps", prv_control_list, 0x11},
    {"astate", "Check the state of an application <app_id>", prv_control_astate, 0x22},
    {"uiloaded", "Verifies whether an app's main UI has been loaded or not <app_id>",
     prv_control_uiloaded, 0x22},
    {nullptr, nullptr, nullptr, 0},
};
OV_MFTEST_SUBMENU(prv_control_menu, s_control_table)

} // namespace

uint32_t Ovsys_MfgApp_SendDebugCommand(uint32_t app_id, int16_t type, int16_t subtype,
                                       const void *request, uint64_t request_size, void *answer,
                                       uint64_t answer_size) {
    // The sender reports every refused post, so the room is waited for before it is asked.
    uint32_t queue = 0;
    if (Ov_Gui_Launcher_GetAppQueue(app_id, &queue) == kov_ok && queue != 0) {
        uint32_t started = Ov_Vos_TickGetMs();
        int32_t room = 0, also = 0;
        while (Ov_Vos_MsgQueueGetSpace(queue, &room, &also) == kov_ok && room == 0 &&
               Ov_Vos_TickGetMs() - started < kOvMfgAppRoomWaitMs)
            Ov_Vos_ThreadSleep(1);
    }
    return Ovpubdnt_App_SendDebugCommand(app_id, type, subtype, request, request_size, answer,
                                         answer_size);
}

uint32_t Ovsys_MfgApp_GetDumpSelector(uint32_t index, char *buffer, uint32_t *in_out_size) {
    if (index > 1) {
        if (buffer && in_out_size && *in_out_size > 0) buffer[0] = '\0';
        return 1;
    }
    if (!in_out_size) return 1;
    const char *text = s_selectors[index];
    uint32_t length = (uint32_t)strlen(text);
    if (length == 0) {
        if (!buffer) {
            *in_out_size = 1;
        } else if (*in_out_size > 0) {
            buffer[0] = '\0';
        }
        return kov_not_found;
    }
    if (!buffer) {
        *in_out_size = length + 1;
        return 0;
    }
    if (*in_out_size == 0) return 2;
    uint32_t copied = length < *in_out_size - 1 ? length : *in_out_size - 1;
    memcpy(buffer, text, copied);
    buffer[copied] = '\0';
    return *in_out_size < length + 1 ? 2 : 0;
}

const sOvMftestCmd ovsys_mfgAppCmdTable[] = {
    {"msg", "Send Message to application. <app_id> <type> <subtype> <payload>", prv_msg, 0x55},
    {"dump",
     "Dump Lattix Widget Hierarchy. <app_id> <Optional: Element ID> <Optional: Ancestor ID>",
     prv_dump, 0x42},
    {"xywh",
     "Find the xywh coordinates of an element. <app_id> <Element ID> <Optional: Ancestor ID>",
     prv_xywh, 0x43},
    {"control", "Control apps", prv_control_menu, 0x00},
    {"mthresh", "Mouse Threshold. <app_id>", prv_mthresh, 0x22},
    {"clocktheme", "Change a clock's theme. <app_id> <theme index>", prv_not_supported, 0x33},
    {"clearcache", "Delete an app's cache files. <app ID>", prv_not_supported, 0x22},
    {nullptr, nullptr, nullptr, 0},
};
