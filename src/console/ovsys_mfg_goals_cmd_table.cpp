// Console commands of the daily goals, the firmware-update progress, the JavaScript prompt into
// the running app and the developer bridge.
#include <cstdlib>
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_io_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_gui_fwup.h"
#include "host/ovpub_developer_bridge.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ovsys_js_repl.h"
#include "services/ovsys_goals.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kReplLineSize = 128;
// The switcher's app id: it is in front whenever no other app is.
constexpr size_t kUrlSize = 129;
constexpr size_t kVersionSize = 32;

// -- goals: the console keeps its own copy of the goals, read once at its first goal command.

OvGoalRecord s_goals;
bool s_goals_loaded = false;
// The goal table's refusals (an unknown goal, a target that is no 32-bit number) answer 2.
constexpr int16_t kGoalRefused = 2;

void prv_load_goals() {
    if (s_goals_loaded) return;
    for (uint32_t i = 0; i < kOvGoalCount; i++) {
        s_goals.goals[i].target = Ovsys_Goals_GetTarget(i);
        s_goals.goals[i].state = Ovsys_Goals_GetState(i);
    }
    s_goals_loaded = true;
}

// The goal index of the first argument, or -1 after printing the refusal.
int prv_goal_index(const char *text) {
    prv_load_goals();
    int64_t index = 0;
    if (!Ovsys_MftestTable_ReadNumber(text, 0, kOvGoalCount - 1, &index)) {
        Ovsys_MftestData_PrintRecord(1, "INVALID GOAL", kOvMftestText, "Check ovpub_goals.h");
        Ovsys_Mftest_ReportFail(kGoalRefused);
        return -1;
    }
    return (int)index;
}

// Sends all five goals; the service keeps the states it accepted, so the console's copy is
// checked against it and a goal it did not take is reported.
void prv_send_goals() {
    Ovsys_Goals_SetGoals(&s_goals, kOvGoalMaskAll);
    for (uint32_t i = 0; i < kOvGoalCount; i++) {
        if (Ovsys_Goals_GetTarget(i) != s_goals.goals[i].target) {
            Ovsys_Mftest_ReportFail(3);
            return;
        }
    }
    Ovsys_Mftest_ReportPass();
}

int prv_goals_act(int, char **argv) {
    int index = prv_goal_index(argv[1]);
    if (index < 0) return 0;
    for (uint32_t i = 0; i < kOvGoalCount; i++) {
        s_goals.goals[i].state = i == (uint32_t)index ? kOvGoalActive : kOvGoalOff;
    }
    prv_send_goals();
    return 0;
}

int prv_goals_get(int, char **argv) {
    int index = prv_goal_index(argv[1]);
    if (index < 0) return 0;
    Ovsys_MftestData_PrintRecord(1, "Threshold", kOvMftestU32, s_goals.goals[index].target);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_goals_set(int, char **argv) {
    int index = prv_goal_index(argv[1]);
    if (index < 0) return 0;
    uint32_t target = 0;
    if (!Ovsys_MftestTable_ReadU32(argv[2], UINT32_MAX, &target)) {
        Ovsys_Mftest_ReportFail(kGoalRefused);
        return 0;
    }
    s_goals.goals[index].target = target;
    prv_send_goals();
    return 0;
}

int prv_goals_update(int, char **) {
    // Re-evaluates every goal; a goal that has reached its target is celebrated.
    for (uint32_t i = 0; i < kOvGoalCount; i++) Ovsys_Goals_UpdateProgress(i);
    Ovsys_Mftest_ReportPass();
    return 0;
}

// -- firmware update: progress values are percentages of a total of 100.

constexpr uint32_t kFwupTotal = 100;
const char *const kFwupStates[] = {"Start", "In progress", "Success", "Invalid", "Failure"};

int prv_fwup_start(int, char **) {
    Ov_Gui_Fwup_Begin();
    Ov_Gui_Fwup_SetTotal(kFwupTotal);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_fwup_progress(int, char **argv) {
    uint32_t state[2] = {0, 0};
    Ov_Gui_Fwup_GetState(state);
    // Progress moves only while an update runs; elsewhere the value would be dropped unseen.
    if (state[0] != kFwupInProgress) {
        Ovsys_Mftest_Printf("No firmware update in progress\r\n");
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    uint32_t percent = 0;
    if (!Ovsys_MftestTable_ReadU32(argv[1], kFwupTotal, &percent)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ov_Gui_Fwup_SetBytes(percent);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_fwup_end(int, char **argv) {
    int64_t state = 0;
    if (!Ovsys_MftestTable_ReadNumber(argv[1], kFwupSuccess, kFwupFailure, &state)) {
        Ovsys_MftestData_PrintRecord(1, "In progress", kOvMftestS32, (uint32_t)kFwupInProgress);
        Ovsys_MftestData_PrintRecord(1, "Success", kOvMftestS32, (uint32_t)kFwupSuccess);
        Ovsys_MftestData_PrintRecord(1, "Invalid", kOvMftestS32, (uint32_t)kFwupInvalid);
        Ovsys_MftestData_PrintRecord(1, "Failure", kOvMftestS32, (uint32_t)kFwupFailure);
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ov_Gui_Fwup_End((uint32_t)state);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_fwup_stat(int, char **) {
    uint32_t state[2] = {0, 0};
    Ov_Gui_Fwup_GetState(state);
    const char *name = state[0] >= kFwupStart && state[0] <= kFwupFailure
                           ? kFwupStates[state[0] - kFwupStart]
                           : "Invalid";
    Ovsys_MftestData_ReportRecord(0, 2, "Current percent", kOvMftestU32, state[1], "State",
                                  kOvMftestText, name);
    return 0;
}

// -- JavaScript

// The foreground JavaScript app's queue, or 0 after printing the refusal.
uint32_t prv_js_app_queue() {
    uint32_t app = Ov_Gui_Launcher_GetForegroundAppId();
    // Without an app in front the switcher is there once it runs (it reports state 5).
    uint32_t switcher_state = 0;
    if (app == kOvAppIdNone &&
        Ov_Gui_Launcher_GetAppState(kOvGuiSystemAppId, &switcher_state) == kov_ok &&
        switcher_state == kLauncherForeground)
        app = kOvGuiSystemAppId;
    if (app == kOvAppIdNone) {
        Ovsys_Mftest_Printf("No currently running app\r\n");
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    uint8_t is_js = 0;
    if (Ovsys_Appmgr_IsJsApp(app, &is_js) != kov_ok || !is_js) {
        Ovsys_Mftest_Printf("Currently running app is not a JS app\r\n");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    uint32_t queue = 0;
    if (Ov_Gui_Launcher_GetAppQueue(app, &queue) != kov_ok || queue == 0) {
        Ovsys_Mftest_Printf("Can't find app queue - is the app running?\r\n");
        Ovsys_Mftest_ReportFail(4);
        return 0;
    }
    return queue;
}

int prv_js_repl(int, char **) {
    uint32_t queue = prv_js_app_queue();
    if (!queue) return 0;
    Ovsys_Mftest_Printf("Quoll -- Type '!' to exit REPL\r\n\r\n");
    char line[kReplLineSize];
    // While the prompt is open the developer bridge's evaluations are refused at once: the
    // prompt holds the engine for as long as it waits for a line.
    Ovsys_JsRepl_SetConsolePrompt(true);
    for (;;) {
        Ovsys_JsRepl_Lock();
        Ovsys_Mftest_WritePrompt("JS >> ");
        Ovsys_MftestIo_ReadLine(sizeof line, line, "JS >> ", 0);
        if (strcmp(line, "!") == 0) {
            Ovsys_Mftest_Printf("Exiting Quoll REPL\r\n");
            Ovsys_JsRepl_SetConsolePrompt(false);
            Ovsys_JsRepl_Unlock();
            Ovsys_Mftest_ReportPass();
            return 0;
        }
        Ovsys_JsRepl_SetCommand(line);
        eOvStatus sent =
            Ov_Vos_MsgQueueSend(queue, kov_msg_js_eval, 0, Ov_Vos_TimeGetMs(), nullptr, 0);
        if (sent == kov_ok) continue;
        Ovsys_JsRepl_Unlock();
        if (sent == kov_queue_full) {
            Ovsys_Mftest_Printf("Could not send to app queue - queue full\r\n");
            continue;
        }
        Ovsys_Mftest_Printf("Could not send to app queue - app may be closed\r\n");
        Ovsys_JsRepl_SetConsolePrompt(false);
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
}

int prv_js_heapsnapshot(int, char **) {
    uint32_t queue = prv_js_app_queue();
    if (!queue) return 0;
    uint32_t payload = 0;
    eOvStatus sent = Ov_Vos_MsgQueueSend(queue, kov_msg_js_heap_snapshot, 0, Ov_Vos_TimeGetMs(),
                                         &payload, sizeof payload);
    if (sent == kov_queue_full) {
        Ovsys_Mftest_Printf("Could not send to app queue - queue full\r\n");
    } else if (sent != kov_ok) {
        Ovsys_Mftest_Printf("Could not send to app queue - app may be closed\r\n");
    }
    Ovsys_Mftest_ReportStatus(sent == kov_ok ? 0 : 3);
    return 0;
}

int prv_js_version(int, char **) {
    tOvJsApiVersion version = Ov_JsAPI_Version_GetCurrent();
    char text[kVersionSize];
    Ov_JsAPI_Version_ToString(&version, text);
    OV_LOGA("JS SDK Version Version: %s", text);
    Ovsys_Mftest_ReportPass();
    return 0;
}

// -- developer bridge

int prv_bridge_connect(int argc, char **argv) {
    OvDevBridgeState state = kOvDevBridgeDisconnected;
    Ovpub_DeveloperBridge_GetState(&state);
    if (state > kOvDevBridgeDisconnected) {
        OV_LOGA("Already connected <%d>", (int)state);
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    eOvStatus status = kov_invalid_param;
    if (argc <= 2 && (argc < 2 || Ovpub_DeveloperBridge_SetUrl(argv[1]) == kov_ok)) {
        status = Ovpub_DeveloperBridge_Connect();
    }
    if (argc > 2 || status == kov_invalid_param) {
        OV_LOGA("usage: %s [URL]", argv[0]);
        OV_LOGA("  If no server specified, will re-use last specified.");
        OV_LOGA("  URL must be of the format wss://bridge.example.com:443/bridge/");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    OV_LOGA(status == kov_ok ? "Debug bridge started" : "Failed to start debug bridge");
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_bridge_disconnect(int, char **) {
    Ovsys_Mftest_ReportStatus(Ovpub_DeveloperBridge_Disconnect());
    return 0;
}

int prv_bridge_status(int, char **) {
    OvDevBridgeState state = kOvDevBridgeDisconnected;
    eOvStatus status = Ovpub_DeveloperBridge_GetState(&state);
    if (status != kov_ok) {
        OV_LOGA("Error getting bridge status: %d", (int)status);
        Ovsys_Mftest_ReportFail((int16_t)status);
        return 0;
    }
    char url[kUrlSize] = {0};
    Ovpub_DeveloperBridge_GetUrl(url, sizeof url);
    OV_LOGA("Bridge Status: %s", Ov_DeveloperBridge_StateName(state));
    OV_LOGA("Bridge URL: %s", url);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_bridge_log(int, char **) {
    OvDevBridgeState state = kOvDevBridgeDisconnected;
    Ovpub_DeveloperBridge_GetState(&state);
    if (state != kOvDevBridgeInitialized) {
        OV_LOGA("Not connected to Debugger");
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    char source[] = "app:///path/to/a/file.js";
    char text[] = "Test Message";
    OvDevBridgeConsoleMessage message = {0, source, 17, 18, kOvDevBridgeConsoleInfo, text};
    Ovsys_Mftest_ReportStatus(Ovpub_DeveloperBridge_SendConsoleMessage(&message));
    return 0;
}

const sOvMftestCmd s_bridge_table[] = {
    {"connect", "\tConnect to the debug bridge", prv_bridge_connect, 0x00},
    {"disconnect", "\tDisconnect from the debug bridge", prv_bridge_disconnect, 0x00},
    {"status", "\tBridge Status", prv_bridge_status, 0x00},
    {"log", "\tSend a log to the bridge", prv_bridge_log, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

OV_MFTEST_SUBMENU(prv_bridge_menu, s_bridge_table)

} // namespace

const sOvMftestCmd ovsys_mfgGoalsCmdTable[] = {
    {"act", "Activate a goal <goal>", prv_goals_act, 0x22},
    {"get", "Get a goal value <goal>", prv_goals_get, 0x22},
    {"set", "Set a goal value <goal> <value>", prv_goals_set, 0x33},
    {"update", "Update goals status - may trigger celebration", prv_goals_update, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgFwupCmdTable[] = {
    {"start", "Simulate firmware update start", prv_fwup_start, 0x11},
    {"progress", "Set firmware update progress. <percent to set>", prv_fwup_progress, 0x22},
    {"end", "Simulate firmware update end. <eOvgui_fwup_SubType index>", prv_fwup_end, 0x22},
    {"stat", "Get simulated firmware update status", prv_fwup_stat, 0x11},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgJsCmdTable[] = {
    {"repl", "\tStart the JS REPL", prv_js_repl, 0x11},
    {"heapsnapshot", "Capture a heap snapshot", prv_js_heapsnapshot, 0x11},
    {"version", "\tGet the JS SDK version", prv_js_version, 0x11},
    {"bridge", "\tDebug Bridge Commands", prv_bridge_menu, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
