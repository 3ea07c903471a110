// Program entry: brings the simulated watch up in its fixed order, then runs the window's event
// loop on the main thread. Also owns the service thread and the standard-input poll.
#include "frontdoor/ov_app_entry_private.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "appmgmt/appdata/ov_app_data.h"
#include "appmgmt/ov_app_file_transfer.h"
#include "appmgmt/ovpub_settings.h"
#include "appmgmt/ovpubdnt_app.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "console/ov_service_stdio.h"
#include "console/ovsys_mfg_app.h"
#include "console/ovsys_mftest.h"
#include "frontdoor/ov_developer_bridge_private.h"
#include "frontdoor/ov_simcontrol_server_private.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "host/ov_kv.h"
#include "host/ov_service_key.h"
#include "host/ov_service_sdl.h"
#include "host/ov_websocket.h"
#include "host/ovsys_mem.h"
#include "host/sim/ov_service_sensorhub.h"
#include "host/sim/ov_sim_app_comm.h"
#include "host/sim/ov_sim_hooks.h"
#include "js/runtime/ovsys_js_repl.h"
#include "popups/ovgui_popups_product.h"
#include "services/exhist/ovsys_exercise_history.h"
#include "services/ov_alarm_mgr.h"
#include "services/ov_alarms.h"
#include "services/ov_i18n.h"
#include "services/ov_service_button.h"
#include "services/ov_service_display.h"
#include "services/ov_service_location.h"
#include "services/ov_service_user_tutorial.h"
#include "services/ov_switchboard.h"
#include "services/ovsys_app_idle.h"
#include "services/ovsys_goals.h"
#include "services/ovsys_notification.h"
#include "services/settings/ov_settings_mgr.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "sysapps/switcher.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_graphics.h"
#include "toolkit/gravulib/gravulib.h"
#include "util/ovutil_uuid.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_pool.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_timer.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr int16_t kServiceQueueDepth = 20;
constexpr uint8_t kServiceQueuePayload = 48;
constexpr const char *kDefaultControlHost = "127.0.0.1";
constexpr uint16_t kDefaultControlPort = 63981;
constexpr const char *kWindowTitle = "Orvek Simulator";
constexpr int32_t kScreenSize = 300;
constexpr uint32_t kSerialPollMs = 10;
// Input that ended before it began leaves the serial poll nothing to do for the life of the
// process; it sleeps in steps of this length.
constexpr uint32_t kSerialIdleMs = 3600 * 1000;
constexpr uint32_t kShutdownGraceMs = 500;
constexpr uint64_t kSystemBytePoolBudget = 0xFFFFFFFFu;
// The folder of the watch's Resources tree, below the run folder.
constexpr char kResourcesFolder[] = "Resources";

// The lock file of the run folder, held by the simulator that uses the folder.
constexpr char kRunFolderLock[] = "simulator.lock";
// How long a start that finds the folder locked waits for the holder's process id, which the
// holder writes right after it took the lock.
constexpr int kLockHolderTries = 100;
constexpr useconds_t kLockHolderWaitUs = 10000;

// Init bits the entry point sets itself: its own, and the location service's (whose thread the
// desktop never starts).
constexpr uint32_t kInitBitEntry = 2;
constexpr uint32_t kInitBitLocation = 4;

// Status of a command line that cannot be used (or a start outside the run folder, or in one
// that another simulator uses), and of a control server that cannot listen.
constexpr int kExitBadOption = 2;
constexpr int kExitControlServer = 4;

uint32_t s_service_queue = 0;
sOvVosBytePool s_byte_pool_0;
// The run folder's lock, open for the life of the process.
int s_run_folder_lock = -1;

void prv_service_thread(void *);
void prv_serial_poll_thread(void *);

// The system threads, created in row order; every row belongs to the system (112), flag 1.
const sOvVosThreadDesc s_system_threads[] = {
    {0, "VOSTimers", Ov_VosTimers_Service, 256, 10, 112, 1},
    {0, "MftestRxDriver", Ov_Mftest_RunRxThread, 7000, 18, 112, 1},
    {0, "MftestTxDriver", Ov_Mftest_RunTxThread, 1536, 14, 112, 1},
    {0, "SerialPoll", prv_serial_poll_thread, 1536, 14, 112, 1},
    {0, "Display", Ov_ServiceDisplay_Thread, 1536, 14, 112, 1},
    {0, "ServiceThread", prv_service_thread, 2048, 14, 112, 1},
    {0, "GUI", Ov_Gui_Thread, 1408, 14, 112, 1},
    {0, "DeveloperBridge", Ov_DeveloperBridge_Thread, 4000, 14, 112, 1},
    {0, "SimWebSocket", Ov_WebSocket_ServiceThread, 4000, 14, 112, 1},
    {0, "SimControlServer", Ov_SimControlServer_Thread, 4000, 14, 112, 1},
    {0, "SimControlServerNotification", Ov_SimControlServer_NotificationThread, 4000, 14, 112, 1},
};

// The option's value, or null when the option is absent or is the last argument. found tells
// whether the option was given at all.
const char *prv_option_value(int argc, char **argv, const char *option, bool *found) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], option) != 0) continue;
        if (found) *found = true;
        return i + 1 < argc ? argv[i + 1] : nullptr;
    }
    return nullptr;
}

bool prv_parse_port(const char *text, uint16_t *port) {
    if (!text || !*text) return false;
    char *end = nullptr;
    errno = 0;
    long value = strtol(text, &end, 10);
    if (errno || *end != '\0' || value < 1 || value > 65535) return false;
    *port = (uint16_t)value;
    return true;
}

// The options the simulator knows; an option with a value takes the next argument whole.
struct sOvOptionRow {
    const char *name;
    bool takes_value;
};
const sOvOptionRow s_option_rows[] = {
    {"--vfs-overlay-root", true},       {"--headless", false}, {"--simulator-control-host", true},
    {"--simulator-control-port", true}, {"--help", false},
};

const sOvOptionRow *prv_option_row(const char *argument) {
    for (const sOvOptionRow &row : s_option_rows) {
        if (strcmp(argument, row.name) == 0) return &row;
    }
    return nullptr;
}

// The first argument that looks like an option and is none; a lone "-" is a plain argument.
const char *prv_first_unknown_option(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const sOvOptionRow *row = prv_option_row(argv[i]);
        if (row) {
            if (row->takes_value) i++;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            return argv[i];
        }
    }
    return nullptr;
}

void prv_print_usage(FILE *to) {
    fputs("Usage: simulator [options]\n"
          "Runs the watch in its run folder, the working folder, which holds the Resources tree\n"
          "and the watch's storage.\n"
          "  --headless                       create the window hidden\n"
          "  --simulator-control-port <port>  serve the simulator-control channel on this port\n"
          "                                   (1 to 65535; default 63981)\n"
          "  --simulator-control-host <host>  serve it on this host (default 127.0.0.1)\n"
          "  --vfs-overlay-root <folder>      a second root for files missing under the run "
          "folder\n"
          "  --help                           print this text\n",
          to);
}

bool prv_is_folder(const char *path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder this program lies in; empty when it cannot be read.
void prv_program_folder(char *out, size_t size) {
    ssize_t length = readlink("/proc/self/exe", out, size - 1);
    out[length > 0 ? length : 0] = '\0';
    char *slash = strrchr(out, '/');
    if (slash) {
        *slash = '\0';
    } else {
        out[0] = '\0';
    }
}

// The watch lives in its run folder: the working folder, which holds the Resources tree and
// where the storage folders are made. Started anywhere else the simulator would make a second,
// empty watch there, so it refuses and names the run folder its program was built into.
bool prv_in_run_folder() {
    if (prv_is_folder(kResourcesFolder)) return true;
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) snprintf(here, sizeof here, "the working folder");
    char program[PATH_MAX];
    prv_program_folder(program, sizeof program);
    char resources[PATH_MAX + sizeof kResourcesFolder + 1];
    snprintf(resources, sizeof resources, "%s/%s", program, kResourcesFolder);
    if (program[0] && strcmp(program, here) != 0 && prv_is_folder(resources)) {
        fprintf(stderr,
                "simulator: %s holds no %s folder, so it is not a run folder; start the "
                "simulator in its run folder %s\n",
                here, kResourcesFolder, program);
    } else {
        fprintf(stderr,
                "simulator: %s holds no %s folder, so it is not a run folder; start the "
                "simulator in a folder that holds the watch's %s tree\n",
                here, kResourcesFolder, kResourcesFolder);
    }
    return false;
}

// The process id that the lock file names; 0 when it names none yet.
long prv_lock_holder(int fd) {
    char text[24] = {};
    ssize_t got = pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return 0;
    char *end = nullptr;
    long pid = strtol(text, &end, 10);
    return end != text && pid > 0 ? pid : 0;
}

// A run folder serves one simulator at a time: a second would use the same storage, each
// writing over what the other keeps. The first start takes an flock on the folder's lock file
// for the life of its process (its end, a kill too, releases it) and writes its process id
// there; a start that finds the lock taken names that process and refuses.
bool prv_lock_run_folder() {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) snprintf(here, sizeof here, "the working folder");
    int fd = open(kRunFolderLock, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A folder that takes no new file takes none of the storage either: the start goes on
        // and meets that where it does.
        fprintf(stderr,
                "simulator: the run folder %s cannot be locked (%s); nothing keeps a "
                "second simulator from using it\n",
                here, strerror(errno));
        return true;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        char text[24];
        int length = snprintf(text, sizeof text, "%ld\n", (long)getpid());
        if (ftruncate(fd, 0) != 0 || pwrite(fd, text, (size_t)length, 0) != length)
            fprintf(stderr, "simulator: %s/%s cannot take this process's id\n", here,
                    kRunFolderLock);
        s_run_folder_lock = fd;
        return true;
    }
    int error = errno;
    if (error != EWOULDBLOCK) {
        fprintf(stderr, "simulator: the run folder %s cannot be locked (%s)\n", here,
                strerror(error));
        close(fd);
        return false;
    }
    long holder = 0;
    for (int i = 0; i < kLockHolderTries && holder == 0; i++) {
        holder = prv_lock_holder(fd);
        if (holder == 0) usleep(kLockHolderWaitUs);
    }
    close(fd);
    if (holder > 0) {
        fprintf(stderr,
                "simulator: the run folder %s is in use by another simulator (process %ld); end "
                "it, or start this one in another run folder\n",
                here, holder);
    } else {
        fprintf(stderr,
                "simulator: the run folder %s is in use by another simulator; end it, or start "
                "this one in another run folder\n",
                here);
    }
    return false;
}

uint32_t prv_payload_word(const uint8_t *payload, uint32_t length) {
    uint32_t word = 0;
    memcpy(&word, payload, length < sizeof word ? length : sizeof word);
    return word;
}

// One message of "srvThrQ" to the service that owns it; everything unlisted is consumed.
void prv_dispatch_service_message(int16_t type, int16_t subtype, uint32_t value, uint8_t *payload,
                                  uint32_t length) {
    switch (type) {
    case kov_msg_timer:
        switch (subtype) {
        case kov_msg_button_timer:
            Ov_ServiceButton_HandleMessage(type, subtype, value, payload);
            break;
        case kov_msg_alarm_timer:
            Ov_AlarmMgr_driver_service(type, subtype, value, payload);
            break;
        case kov_msg_switchboard_scheduler:
            Ov_SwitchboardScheduler_HandleTimer(type, subtype, value, payload);
            break;
        case kov_msg_switchboard_store:
            Ov_SwitchboardRecordStore_HandleMessage(type, subtype, value, payload);
            break;
        // The idle timers: the screen times out, goes dark and the touch panel sleeps.
        case kOvAppIdleTimeoutTimerSubtype:
        case kOvAppIdleLateTimerSubtype:
            Ovsys_AppIdle_HandleTimerAlarmMsg((uint32_t)subtype);
            break;
        default:
            break;
        }
        break;
    case kov_msg_alarm_event:
        if (subtype == kov_msg_alarm_trigger)
            Ov_AlarmMgr_driver_service(type, subtype, value, payload);
        break;
    case kov_msg_button:
        Ov_ServiceButton_HandleMessage(type, subtype, value, payload);
        break;
    case kov_msg_app_idle:
        Ovsys_AppIdle_HandleAppIdleMsg(subtype, prv_payload_word(payload, length));
        break;
    case kov_msg_setting_set: {
        uint16_t setting_id = 0;
        memcpy(&setting_id, payload, length < sizeof setting_id ? length : sizeof setting_id);
        Ov_SettingsMgr_NotifyChanged(setting_id);
        // A new backlight delay or always-on display setting applies at once.
        Ovsys_AppIdle_HandleSettingChanged(0, setting_id);
        break;
    }
    case kov_msg_switchboard_endpoint:
        Ov_Switchboard_HandleEndpointMessage(type, subtype, value, payload);
        break;
    case kov_msg_switchboard_store:
        Ov_SwitchboardRecordStore_HandleMessage(type, subtype, value, payload);
        break;
    default:
        break;
    }
}

// "ServiceThread": sets up the services that use "srvThrQ", then dispatches its messages one
// after another for the life of the process.
void prv_service_thread(void *) {
    Ov_AlarmMgr_Init(0, s_service_queue);
    Ov_ServiceButton_Init(Ov_Vos_ProcessGetCurrentId(), s_service_queue);
    Ov_ServiceButton_RegisterHook(
        [](WM_ButtonCode code) { return (eOvStatus)WM_ButtonCallback(code); });
    Ovsys_AppIdle_Init(s_service_queue);
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[kServiceQueuePayload] = {0};
        if (Ov_Vos_MsgQueueReceive(s_service_queue, -1, &type, &subtype, &value, payload,
                                   sizeof payload, &length) != kov_ok) {
            continue;
        }
        prv_dispatch_service_message(type, subtype, value, payload, length);
    }
}

bool prv_stdin_ready_now() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    struct timeval none = {0, 0};
    return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &none) > 0;
}

// "SerialPoll": feeds standard input to the console every 10 ms while input may be waiting; in
// between it sleeps, as the console has nothing to learn. Input that is already at its end at
// start (an empty file, /dev/null) never ends the process; input that ends later does.
void prv_serial_poll_thread(void *) {
    bool ended_at_start = false;
    bool shutting_down = false;
    if (prv_stdin_ready_now()) {
        int c = fgetc(stdin);
        if (c == EOF) {
            ended_at_start = true;
        } else {
            ungetc(c, stdin);
        }
    }
    // The console ignores the poll at the end of input.
    while (ended_at_start) Ov_Vos_ThreadSleep(kSerialIdleMs);
    for (;;) {
        Ov_ServiceStdio_WaitInput();
        Ov_Vos_ThreadSleep(kSerialPollMs);
        Ov_ServiceStdio_PollRx();
        if (!shutting_down && feof(stdin)) {
            // The launcher asks the app in front to exit and the system app then ends the
            // process; without a launcher there is nothing to end first.
            shutting_down = Ov_Gui_Launcher_ExitForegroundApp() == kov_ok;
            if (!shutting_down) {
                // Other threads still run: end at once without running exit handlers under them.
                fflush(nullptr);
                _exit(0);
            }
        }
    }
}

void prv_seed_random() {
    struct timeval now;
    gettimeofday(&now, nullptr);
    srand((unsigned)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_usec / 1000u));
}

// The system services in their fixed order; each asserts on its own failures.
void prv_init_services() {
    Ov_Kv_Init();
    Ov_ServiceDisplay_Init();
    Ovsys_PkgMgr_Init();
    Ovsys_PkgMgr_LoadInstallResults();
    Ov_SettingsMgr_Init();
    Ovsys_Appmgr_Init();
    Ov_Alarms_Init();
    Ov_ServiceUserTutorial_Init();
    Ov_ServiceLocation_Init();
    Ov_ServiceSensorhub_Init();
    Ovsys_JsRepl_Init();
    // The bridge serves the public calls the app host, the switcher and the console make of it.
    Ov_DeveloperBridge_RegisterHooks();
    Ov_DeveloperBridge_InitHeapSnapshot();
    Ov_AppData_Init();
    Ov_AppComm_Init();
    Ov_AppFileTransfer_Init();
    Ovsys_Goals_Init();
    Ovsys_ExerciseHistory_Init();
    Ovsys_Notification_Init();
    Ov_ServiceKey_Init();
}

// The toolkit's glue reaches the window manager, the app framework, settings, the app debug
// channel and the developer bridge's console through this table. Entries whose subsystem is not
// built yet stay empty, which the glue treats as a refusal.
const sOvGuiGlueHooks s_glue_hooks = {
    [](int32_t window, OvGuiGlueRect *rect) {
        return Ov_WM_GetWindowRect(window, reinterpret_cast<WM_Rect *>(rect));
    },
    [](int32_t window, const OvGuiGlueRect *rect, uint32_t delay_ms) {
        return Ov_WM_InvalidateWindow(window, reinterpret_cast<const WM_Rect *>(rect), delay_ms);
    },
    Ov_Gui_App_GetLattixContext,
    appCommon_FindElementById,
    Ov_SettingsMgr_Open,
    [](int32_t handle, uint16_t setting, void *buffer, uint32_t length, uint32_t *out_length) {
        uint16_t got = 0;
        uint32_t status = Ov_SettingsMgr_Get(handle, setting, buffer, (uint16_t)length, &got);
        if (out_length) *out_length = got;
        return status;
    },
    [](int32_t handle) { return (uint32_t)Ov_SettingsMgr_Close(handle); },
    [](void *buffer, uint32_t length, uint32_t *out_length) {
        return (uint32_t)Ovpub_Settings_GetClockType(buffer, length, out_length);
    },
    // the system string table, through the localisation forwarding
    Ov_I18n_SysTextKeyByName,
    [](uint32_t id, uint32_t *out_length) {
        return (uint32_t)Ov_I18n_SysTextMaxLength(id, out_length);
    },
    [](uint32_t id, uint64_t size, char *buffer) {
        return (uint32_t)Ov_I18n_SysTextCopy(id, size, buffer);
    },
    [](uint32_t id, char *buffer, uint64_t size, uint32_t *out_length) {
        int32_t length = 0;
        uint32_t size32 = size > UINT32_MAX ? UINT32_MAX : (uint32_t)size;
        uint32_t status = (uint32_t)Ov_I18n_SysLocaleGetText(id, buffer, size32, &length);
        if (out_length) *out_length = (uint32_t)length;
        return status;
    },
    [](const void *result, uint32_t size) {
        return (uint32_t)Ovpubdnt_App_DebugCommandResult(result, size);
    },
    Ovsys_MfgApp_GetDumpSelector,
    [](uint8_t from_host, const char *source, uint32_t line, uint32_t column, uint32_t kind,
       const char *text) {
        // The bridge copies both texts before the call returns.
        OvDevBridgeConsoleMessage message = {from_host, const_cast<char *>(source), line, column,
                                             kind,      const_cast<char *>(text)};
        return (uint32_t)Ovpub_DeveloperBridge_SendConsoleMessage(&message);
    },
};

// The GUI core reaches the services, the app manager and the developer links through this table.
const sOvGuiHooks s_gui_hooks = {
    [] { Ov_ServiceDisplay_UserTouched(); },
    [] { Ovsys_AppIdle_TouchEvent(); },
    [] { Ovsys_AppIdle_ButtonPress(); },
    [] { Ovsys_AppIdle_LargeObjectDetected(); },
    [](uint32_t app_id, uint32_t state) { Ov_SimControl_NotifyAppState(app_id, state); },
    [](int16_t subtype) { Ov_SimControl_NotifyDisplayEvent(subtype); },
    [] {
        OvDevBridgeState state = 0;
        return Ovpub_DeveloperBridge_GetState(&state) == kov_ok && state == kOvDevBridgeInitialized;
    },
    [](const char *text) {
        OvDevBridgeConsoleMessage message = {
            1, nullptr, 0, 0, kOvDevBridgeConsoleError, const_cast<char *>(text)};
        Ovpub_DeveloperBridge_SendConsoleMessage(&message);
    },
    [](uint32_t app_id) {
        Ovpub_DeveloperBridge_SendAppLifecycle((int32_t)app_id, kOvDevBridgeAppClosed);
    },
    [](uint32_t app_id) {
        uint8_t js = 0;
        return Ovsys_Appmgr_IsJsApp(app_id, &js) == kov_ok && js != 0;
    },
    [](uint32_t app_id) {
        OvUuid uuid;
        return Ovsys_Appmgr_GetAppUuid(app_id, &uuid) == kov_ok;
    },
    [](const char *text, uint32_t *out_app_id) {
        OvUuid uuid;
        if (!OvUtil_Uuid_FromString(text, &uuid)) return (uint32_t)kov_invalid_param;
        return (uint32_t)Ovsys_Appmgr_GetLocalIdByUuid(&uuid, out_app_id);
    },
    [](bool *out_is_clock_face) {
        const OvBuiltinAppRow *row =
            Ovsys_Appmgr_GetBuiltinRowCount() ? Ovsys_Appmgr_GetBuiltinRow(0) : nullptr;
        if (!row) return kOvAppIdNone;
        *out_is_clock_face = Switcher_IsAppClock(row->app_id);
        return row->app_id;
    },
    [](uint8_t kind, uint8_t sub_kind, const void *data, uint32_t length) {
        Ovpubdnt_App_RecordEvent(kind, sub_kind, data, length);
    },
    [](uint32_t count, const AppLangEntry *entries, uint32_t *out_code) {
        tOvLibLocaleEntry *rows = (tOvLibLocaleEntry *)calloc(count, sizeof *rows);
        if (!rows) return (int32_t)-1;
        for (uint32_t i = 0; i < count; i++) {
            uint64_t size = entries[i].tableSize;
            rows[i] = {entries[i].locale, size > UINT32_MAX ? UINT32_MAX : (uint32_t)size,
                       entries[i].path};
        }
        const tOvLibLocaleEntry *row = Ov_I18n_LocaleFindEntry(count, rows, out_code);
        int32_t index = row ? (int32_t)(row - rows) : -1;
        free(rows);
        return index;
    },
    [](const uint8_t *table, uint32_t size) {
        return (uint32_t)Ov_I18n_ValidateTable(table, size);
    },
    [] { Ovsys_Mftest_Flush(); },
    [] { Ov_ServiceDisplay_QuickviewPreFlip(); },
    [] { Ovsys_AppIdle_WristUp(); },
    [] { Ovsys_AppIdle_WristDown(); },
    [] { Ovsys_AppIdle_DoubleTap(); },
};

// The lower layers reach the higher ones only through what is registered here: the window's
// frames go to the control server, its close button to the launcher, a snapshot's forced frame
// to the toolkit glue, the file utilities' scratch buffers come from the system allocator, the
// simulated activity and GPS tell the goals and the location service, staged outgoing app files
// are offered to the control client, and the toolkit reports through its glue.
void prv_connect_layers() {
    Ov_ServiceSdl_SetFrameSink(Ov_SimControl_GetState, Ov_SimControl_PushFrame);
    Ov_ServiceSdl_SetFrameSinkReadyHandler(
        [] { Ov_WM_InvalidateWindow(Ov_WM_GetDesktopWindow(), nullptr, 0); });
    Ov_ServiceKey_SetCloseHandler(Ov_Gui_Launcher_ExitForegroundApp);
    Ov_ServiceSdl_SetInvalidateHandler(
        [](GravuInstance *instance) { Ov_Gui_Glue_InvalidateAppWindow(instance); });
    Ov_ServiceSdl_SetGlWarmUp(graphics_prepare_programs);
    Ov_ServiceSdl_SetGlDrawWarmUp(kGravuWarmDrawCount, graphics_warm_draw);
    OvUtil_File_SetScratchAllocator(Ovsys_Mem_AllocScratch, Ovsys_Mem_Free);
    Ov_SimHooks_SetGoals(Ovsys_Goals_UpdateProgress);
    Ov_SimHooks_SetLocation(Ov_ServiceLocation_SetFixStatus);
    Ov_AppFileTransferOutgoing_SetPeerRequest(Ov_SimControl_RequestAppCommFile);
    Ovsys_Appmgr_SetStartHook(Switcher_Start);
    Ovgui_Popups_Register();
    set_glue_error_hook(Ov_Gui_Glue_ReportError);
    Ov_Gui_Glue_SetHooks(&s_glue_hooks);
    Ov_Gui_SetHooks(&s_gui_hooks);
}

void prv_create_system_threads() {
    uint32_t handles[sizeof s_system_threads / sizeof s_system_threads[0]] = {0};
    for (size_t i = 0; i < sizeof s_system_threads / sizeof s_system_threads[0]; i++) {
        Ov_Vos_ThreadCreate(&s_system_threads[i], nullptr, &handles[i]);
    }
    for (uint32_t handle : handles) Ov_Vos_ThreadStart(handle);
}

} // namespace

void Ov_AppEntry_ParseOptions(int argc, char **argv, sOvAppEntryOptions *options) {
    *options = sOvAppEntryOptions{};
    options->overlay_root = prv_option_value(argc, argv, "--vfs-overlay-root", nullptr);
    prv_option_value(argc, argv, "--headless", &options->headless);
    prv_option_value(argc, argv, "--help", &options->help);
    bool host_given = false, port_given = false;
    const char *host = prv_option_value(argc, argv, "--simulator-control-host", &host_given);
    const char *port = prv_option_value(argc, argv, "--simulator-control-port", &port_given);
    options->control_server = host_given || port_given;
    options->control_host = host ? host : kDefaultControlHost;
    options->control_port = kDefaultControlPort;
    options->control_port_text = port;
    // A port option without its value (an empty variable in a script) is a mistake, not a
    // request for the default port.
    options->control_port_valid = !port_given || prv_parse_port(port, &options->control_port);
    options->unknown_option = prv_first_unknown_option(argc, argv);
}

void Ov_AppEntry_CreateServiceQueue() {
    int32_t handle = Ov_Vos_MsgQueueCreate("srvThrQ", kServiceQueueDepth, kServiceQueuePayload);
    OV_ASSERT_FATAL(handle > 0);
    s_service_queue = (uint32_t)handle;
}

uint32_t Ov_AppEntry_GetServiceQueue() {
    return s_service_queue;
}

int gravuStart(void *, void *, void *) {
    fputs("gravuStart now a no-op", stdout);
    return 0;
}

int Ov_AppEntry_Main(int argc, char **argv) {
    sOvAppEntryOptions options;
    Ov_AppEntry_ParseOptions(argc, argv, &options);
    if (options.help) {
        prv_print_usage(stdout);
        return 0;
    }
    if (options.unknown_option) {
        fprintf(stderr, "simulator: unknown option %s\n", options.unknown_option);
        prv_print_usage(stderr);
        return kExitBadOption;
    }
    if (!options.control_port_valid) {
        if (options.control_port_text) {
            fprintf(stderr,
                    "simulator: --simulator-control-port needs a port number from 1 to "
                    "65535, not \"%s\"\n",
                    options.control_port_text);
        } else {
            fprintf(stderr, "simulator: --simulator-control-port needs a port number from 1 to "
                            "65535, and none was given\n");
        }
        return kExitBadOption;
    }
    if (!prv_in_run_folder()) return kExitBadOption;
    if (!prv_lock_run_folder()) return kExitBadOption;

    prv_connect_layers();
    prv_seed_random();
    Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
    if (options.overlay_root) Ov_Vfs_SetOverlayRoot(options.overlay_root);
    // The window and its GL context come up on a thread of their own while the services start;
    // opening the window below takes them, or their failure.
    Ov_ServiceSdl_Prepare(kWindowTitle, kScreenSize, kScreenSize, options.headless);
    Ov_Vfs_Init(nullptr, nullptr);
    Ov_Vos_Init();
    Ovsys_InitTracking_Init();
    Ov_Vos_BytePoolCreate(&s_byte_pool_0, "byte pool 0", nullptr, kSystemBytePoolBudget);
    prv_init_services();
    Ov_AppEntry_CreateServiceQueue();
    Ov_SwitchboardRouter_Init();
    Ov_Switchboard_Init();

    uint32_t window = Ov_ServiceSdl_Init(kWindowTitle, kScreenSize, kScreenSize, options.headless);
    if (window != 0) return (int)window;

    prv_create_system_threads();
    Ovsys_InitTracking_MarkDone(kInitBitEntry);
    Ovsys_InitTracking_MarkDone(kInitBitLocation);
    Ovsys_InitTracking_WaitAll();

    if (options.control_server) {
        // A client may send at once: what it sends must find the system app's endpoints there.
        if (!Ov_Gui_SystemApp_WaitUp(kOvGuiSystemAppUpWaitMs))
            OV_LOGW("The system app is not up; the control server starts");
        // The line is written only once the server listens, so a port in use never reads as
        // a server that is starting.
        if (Ov_SimControlServer_Start(options.control_host, options.control_port) != kov_ok) {
            fprintf(stderr, "simulator: the simulator control server cannot listen on %s:%u\n",
                    options.control_host, (unsigned)options.control_port);
            fflush(nullptr);
            _exit(kExitControlServer);
        }
        Ov_DebugLog_Log(kov_log_info, "Simulator control server starting on %s:%d",
                        options.control_host, (int)options.control_port);
    }
    Ovsys_AppIdle_SystemUp();
    Ov_ServiceSdl_RunEventLoop();
    Ov_Vos_ThreadSleep(kShutdownGraceMs);
    // An exercise whose save failed when it was added gets another try before the process ends.
    Ovsys_ExerciseHistory_Save();
    Ov_ServiceKey_Stop();
    return 0;
}
