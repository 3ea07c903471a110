// Console core: the receive thread that runs the interpreter, the transmit thread that writes
// queued output, the interpreter and the shorthand result records.
#include "console/ovsys_mftest.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_io_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_launcher.h"
#include "host/ov_event_log.h"
#include "util/ovutil_version.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_semaphore.h"
#include "vos/ov_vos_thread.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr uint32_t kInitBitConsole = 7;
constexpr uint32_t kInitWaitMs = 60000;
constexpr uint32_t kAssertModuleConsole = 78;
constexpr int16_t kTxQueueDepth = 2;
constexpr uint32_t kTxPieceSize = 44;
const char *const kModelName = "Arlet 2";
// The build tag that also ends the developer bridge's User-Agent.
const char *const kBuildTag = "d2b0f0bc9f";
constexpr size_t kVersionTextSize = 18;
constexpr size_t kBuildIdSize = 64;
const char *const kTopPrompt = "\r\nmfgtst $ ";

// Event-log record of every executed line: its first 17 characters and whether it failed.
constexpr uint32_t kEventCategoryConsole = 52;
constexpr uint32_t kEventTypeLine = 1;
struct __attribute__((packed)) sOvMftestEventRecord {
    char line[17];
    uint8_t result;
};
static_assert(sizeof(sOvMftestEventRecord) == 18, "the event record is 18 bytes");

struct __attribute__((packed)) sOvMftestTxPacket {
    uint32_t length;
    uint8_t data[kTxPieceSize];
};
static_assert(sizeof(sOvMftestTxPacket) == 48, "a transmit packet is 48 bytes");

std::atomic<uint8_t> s_tx_ready{0};
// Packets queued for the transmit thread and not yet written: direct prints wait for them, so
// that a command's output follows the echo of its line.
std::atomic<uint32_t> s_tx_pending{0};
// Set while a command line runs, so that the program's end can let its result out first.
std::atomic<bool> s_line_running{false};
constexpr uint32_t kDrainWaitMs = 500;
// How long the program's end waits for a running command: "gfx shutdown" learns that the system
// app has ended only at the next of its one-second polls, and its result must still come out.
constexpr uint32_t kEndWaitMs = 2500;
uint32_t s_tx_queue = 0;
sOvVosSemaphore s_reply_sem;
std::atomic<tOvMftestRawKeyHook> s_raw_key_hook{nullptr};
std::atomic<uint8_t> s_muted{0};
std::atomic<uint8_t> s_echo{1};
uint8_t s_event_report = 1;
uint8_t s_last_result = 0;

// Shared by every menu level: only one line runs at a time (see Ovsys_Mftest_RunMenu).
char s_line[OV_MFTEST_LINE_SIZE];
char *s_argv[OV_MFTEST_MAX_ARGS + 1];
int s_argc = 0;

int prv_quit(int argc, char **) {
    if (argc != 1) {
        Ovsys_Mftest_ReportUsage("quit", 1);
        return 0;
    }
    uint8_t running = 0;
    // A system app that is still starting takes the shut-down message once it is up.
    if (Ov_Gui_SystemApp_IsRunning(&running) == kov_ok && running &&
        Ov_Gui_SystemApp_WaitUp(kOvGuiSystemAppUpWaitMs)) {
        // The system app ends the process once it has ended the app in front.
        eOvStatus posted = Ov_Gui_Launcher_ExitForegroundApp();
        if (posted == kov_ok) {
            Ovsys_Mftest_ReportPass();
            return 0;
        }
        OV_LOGE("quit: the system app did not take its shut-down message (%u); ending here",
                (unsigned)posted);
    }
    // No system app to end the process (the console stopped it, or it does not answer): it
    // ends here. Other threads still run, so no exit handlers.
    Ovsys_Mftest_ReportPass();
    fflush(nullptr);
    _exit(0);
}

void prv_print_banner() {
    OV_LOGA("Houston, this is %s!!", kModelName);
    OV_LOGA("Press ? anytime for help");
    char version[kVersionTextSize];
    OV_ASSERT_FATAL(OvUtil_Version_ToString(version, sizeof version));
    OV_LOGA("Version: %s (%s %s): %s", version, __DATE__, __TIME__, kBuildTag);
    // The desktop has no GNU build-id note to report: the text stays empty.
    char build_id[kBuildIdSize] = {0};
    OV_LOGA("GNU_BUILD_ID: %s", build_id);
}

} // namespace

extern const sOvMftestCmd ovsys_mfgQuitRow = {"quit", "\tExit the simulator", prv_quit, 0x00};

static void prv_drain_tx() {
    for (uint32_t waited = 0; s_tx_pending.load() && waited < kDrainWaitMs; waited++) {
        Ov_Vos_ThreadSleep(1);
    }
}

void Ovsys_Mftest_Flush() {
    for (uint32_t waited = 0; (s_line_running.load() || s_tx_pending.load()) && waited < kEndWaitMs;
         waited++) {
        Ov_Vos_ThreadSleep(1);
    }
}

void Ovsys_Mftest_Printf(const char *format, ...) {
    prv_drain_tx();
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
}

void Ov_Mftest_RunTxThread(void *) {
    OV_ASSERT_FATAL(!s_tx_ready.load());
    int32_t queue = Ov_Vos_MsgQueueCreate("MftstTx", kTxQueueDepth, sizeof(sOvMftestTxPacket));
    OV_ASSERT_FATAL(queue > 0);
    s_tx_queue = (uint32_t)queue;
    OV_ASSERT_FATAL(Ov_Vos_SemaphoreCreate(&s_reply_sem, "MfgWaitRsp", 0) == kov_ok);
    Ovsys_MftestIo_Init();
    s_tx_ready.store(1);
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        sOvMftestTxPacket packet;
        OV_ASSERT_FATAL(Ov_Vos_MsgQueueReceive(s_tx_queue, -1, &type, &subtype, &value, &packet,
                                               sizeof packet, &length) == kov_ok);
        if (!s_raw_key_hook.load() && packet.length <= kTxPieceSize) {
            Ovsys_MftestIo_WriteOut(packet.data, packet.length, 1);
        }
        s_tx_pending.fetch_sub(1);
        Ov_Vos_ThreadKeepAlive();
    }
}

void Ov_Mftest_RunRxThread(void *) {
    while (!s_tx_ready.load()) Ov_Vos_ThreadSleep(1);
    OV_ASSERT_FATAL(Ovsys_InitTracking_MarkDone(kInitBitConsole) == kov_ok);
    eOvStatus waited = Ovsys_InitTracking_WaitAllTimeout(kInitWaitMs);
    if (waited != kov_ok) {
        ASSERT_Log(kAssertModuleConsole, OV_HERE(), __FILE__, __LINE__, "Ov_Mftest_RunRxThread",
                   "0");
        OV_LOGA("################");
        OV_LOGA("Houston, we have a problem");
        OV_LOGA("System thread initialization failed to complete in %dmS (status code %d)",
                (int)kInitWaitMs, (int)waited);
        OV_LOGA("################");
        OV_ASSERT_FATAL(false);
    }
    // A command read at once (standard input may hold a whole script) must find the system up.
    if (!Ov_Gui_SystemApp_WaitUp(kOvGuiSystemAppUpWaitMs))
        OV_LOGW("Console: the system app is not up; commands run without it");
    prv_print_banner();
    Ovsys_Mftest_RunMenu(kTopPrompt, s_line, ovsys_mfgTopCmdTable, sizeof s_line, 0);
    for (;;) Ov_Vos_ThreadSleep(1000);
}

void Ovsys_Mftest_Write(uint64_t length, const void *data) {
    if (length == 0 || !s_tx_ready.load() || s_muted.load()) return;
    const uint8_t *bytes = static_cast<const uint8_t *>(data);
    while (length > 0) {
        sOvMftestTxPacket packet;
        memset(&packet, 0, sizeof packet);
        packet.length = (uint32_t)(length < kTxPieceSize ? length : kTxPieceSize);
        memcpy(packet.data, bytes, packet.length);
        s_tx_pending.fetch_add(1);
        for (;;) {
            eOvStatus sent = Ov_Vos_MsgQueueSend(s_tx_queue, 0, 0, 0, &packet, sizeof packet);
            if (sent == kov_ok) break;
            OV_ASSERT_FATAL(sent == kov_queue_full);
            Ov_Vos_ThreadSleep(1);
        }
        bytes += packet.length;
        length -= packet.length;
    }
}

void Ovsys_Mftest_WritePrompt(const char *prompt) {
    const char *text = prompt ? prompt : "\r\n $";
    Ovsys_Mftest_Write(strlen(text), text);
}

void Ovsys_Mftest_RunMenu(const char *prompt, char *line, const sOvMftestCmd *table, uint32_t size,
                          uint8_t return_on_empty) {
    for (;;) {
        Ov_Vos_ThreadKeepAlive();
        tOvMftestRawKeyHook hook = s_raw_key_hook.load();
        if (hook) {
            uint8_t key = 0;
            for (;;) {
                if (Ovsys_MftestIo_ReadRaw(&key, 1, -1) == 1 && hook(key)) break;
            }
            s_raw_key_hook.store(nullptr);
        }
        Ovsys_Mftest_WritePrompt(prompt);
        Ovsys_MftestIo_ReadLine(size, line, prompt, s_echo.load());
        int empty = Ovsys_Mftest_ExecuteLine(table, (uint16_t)size, line);
        if (empty && return_on_empty) return;
    }
}

void Ovsys_Mftest_SetRawKeyHook(tOvMftestRawKeyHook hook) {
    OV_ASSERT_FATAL(!s_raw_key_hook.load());
    s_raw_key_hook.store(hook);
}

void Ovsys_Mftest_GiveReplySem() {
    OV_ASSERT_FATAL(Ov_Vos_SemaphoreGive(&s_reply_sem) == kov_ok);
}

void Ovsys_Mftest_TakeReplySem() {
    OV_ASSERT_FATAL(Ov_Vos_SemaphoreTake(&s_reply_sem, kOvVosWaitForever) == kov_ok);
}

void Ovsys_Mftest_SetOutputEnabled(uint8_t on) {
    s_muted.store(on ? 0 : 1);
}
void Ovsys_Mftest_SetEcho(uint8_t on) {
    s_echo.store(on);
}
uint8_t Ovsys_Mftest_GetEcho() {
    return s_echo.load();
}
void Ovsys_Mftest_SetEventReport(uint8_t on) {
    s_event_report = on;
}
char *Ovsys_Mftest_GetLineBuffer() {
    return s_line;
}

const sOvMftestCmd *Ovsys_Mftest_Tokenize(const sOvMftestCmd *table, char *line, int32_t size,
                                          uint32_t limit, int *out_argc, char **out_argv,
                                          int *out_code) {
    *out_code = 0;
    *out_argc = 0;
    out_argv[0] = nullptr;
    if (!line || line[0] == '\0' || size <= 0) {
        *out_code = 2;
        return nullptr;
    }
    uint32_t count = 0;
    bool quoted = false;
    for (int32_t i = 0; i < size && line[i] != '\0'; i++) {
        if (count >= limit) break;
        char c = line[i];
        bool separator = (c == ' ' && !quoted) || (c == '"' && quoted);
        if (separator) {
            line[i] = '\0';
            out_argv[count] = nullptr;
            quoted = false;
        } else if (c == '"' && !quoted) {
            quoted = true;
        } else if (out_argv[count] == nullptr) {
            out_argv[count] = &line[i];
            count++;
            // Inside a word until the next separator clears the slot.
            out_argv[count] = line;
        }
    }
    *out_argc = (int)count;
    if (count == 0 || !out_argv[0] || out_argv[0][0] == '\0') {
        *out_code = 2;
        return nullptr;
    }
    return Ovsys_MftestTable_Find(table, out_argv[0], out_code);
}

int Ovsys_Mftest_ExecuteLine(const sOvMftestCmd *table, uint16_t size, char *line) {
    // The echo of the line goes out before anything the command prints or logs.
    prv_drain_tx();
    sOvMftestEventRecord record;
    memset(&record, 0, sizeof record);
    if (s_event_report) {
        memcpy(record.line, line, strnlen(line, sizeof record.line));
        Ov_EventLog_Record(nullptr, kEventCategoryConsole, kEventTypeLine, &record, sizeof record);
    }
    int code = 0;
    const sOvMftestCmd *row =
        Ovsys_Mftest_Tokenize(table, line, size, OV_MFTEST_MAX_ARGS, &s_argc, s_argv, &code);
    if (code == 2) return 1;
    if (code == 0) {
        Ovsys_MftestTable_HelpOrUnknown(table, s_argv[0]);
        return 0;
    }
    s_line_running.store(true);
    bool accepted = Ovsys_MftestTable_CheckArgs(row, s_argc, s_argv);
    s_line_running.store(false);
    if (!accepted) Ovsys_Mftest_ReportStatus(1);
    bool failed = !accepted || s_last_result == 1;
    s_last_result = failed ? 1 : 0;
    if (failed && s_event_report) {
        record.result = 1;
        Ov_EventLog_Record(nullptr, kEventCategoryConsole, kEventTypeLine, &record, sizeof record);
    }
    return 0;
}

void Ovsys_Mftest_ReportPass() {
    Ovsys_MftestData_PrintRecord(1, "result", kOvMftestText, "PASS");
    s_last_result = 0;
}

void Ovsys_Mftest_ReportFail(int16_t code) {
    Ovsys_MftestData_PrintRecord(2, "result", kOvMftestText, "FAIL", "error_code", kOvMftestS16,
                                 (int32_t)code);
    s_last_result = 1;
}

void Ovsys_Mftest_ReportStatus(int32_t status) {
    if (status == 0) {
        Ovsys_Mftest_ReportPass();
    } else {
        Ovsys_Mftest_ReportFail((int16_t)status);
    }
}

void Ovsys_Mftest_ReportUnknown() {
    Ovsys_MftestData_PrintRecord(1, "result", kOvMftestText, "UNKNOWN COMMAND");
}

void Ovsys_Mftest_ReportValue(uint32_t value) {
    Ovsys_MftestData_PrintRecord(1, "value", kOvMftestU16, value);
}

void Ovsys_Mftest_SetLastResult(uint8_t result) {
    s_last_result = result;
}
uint8_t Ovsys_Mftest_GetLastResult() {
    return s_last_result;
}

void Ovsys_Mftest_ReportUsage(const char *usage, int16_t code) {
    Ovsys_MftestData_PrintRecord(1, "USAGE", kOvMftestText, usage);
    Ovsys_Mftest_ReportFail(code);
}
