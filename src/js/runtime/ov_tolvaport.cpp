// The JavaScript port record, console lines and the shared port entries.
#include "js/runtime/ov_tolvaport_private.h"

#include <cstdio>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "host/ov_annotation_log.h"
#include "host/ovpub_developer_bridge.h"
#include "js/engine/quoll.h"
#include "js/runtime/ov_tolvaport_filetransfer_private.h"
#include "js/runtime/ov_tolvaport_messaging_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

// The app's private data, kept by the app host.
char **Ovapp_RunJs_GetLaunchArgs(uint32_t *out_count);
const char *Ovapp_RunJs_GetMainPath();
void Ovapp_RunJs_NotifyLauncherBusy();

namespace {

constexpr size_t kLineSize = 128;
constexpr uint32_t kMaxExtraFields = 8;

struct tOvTolvaport {
    AppCommon *app;
    void *user;
    tOvTolvaportAlloc allocate;
    tOvTolvaportFree free;
    uint8_t clock_face;
    uint8_t extra_count;
    int32_t annotation_log;
    void *extra[kMaxExtraFields];
};

tOvTolvaport *s_port;

tOvTolvaport *prv_port() {
    OV_ASSERT_FATAL(s_port != nullptr);
    return s_port;
}

uint32_t prv_kind(uint32_t level) {
    return level >= kOvJsLevelInfo && level <= kOvJsLevelError ? level - 1 : 0;
}

} // namespace

void Ov_Tolvaport_Init(const tOvTolvaportOptions *options) {
    OV_ASSERT_FATAL(options != nullptr && options->allocate != nullptr &&
                    options->free != nullptr && options->extra_count <= kMaxExtraFields);
    tOvTolvaport *port = (tOvTolvaport *)options->allocate(options->user, sizeof *port);
    OV_ASSERT_FATAL(port != nullptr);
    memset(port, 0, sizeof *port);
    port->app = options->app;
    port->user = options->user;
    port->allocate = options->allocate;
    port->free = options->free;
    port->extra_count = options->extra_count;
    port->annotation_log = Ov_AnnotationLog_Open();
    if (port->annotation_log <= 0) OV_LOGE("Error opening annotation log");
    s_port = port;
    Ov_Tolvaport_FileTransfer_Init();
}

void Ov_Tolvaport_Deinit() {
    tOvTolvaport *port = s_port;
    if (port == nullptr) return;
    // The app's companion session and file-transfer listener end with the app.
    Ov_Tolvaport_Messaging_Close();
    Ov_Tolvaport_FileTransfer_Deinit();
    if (port->annotation_log > 0) Ov_AnnotationLog_Close(port->annotation_log);
    s_port = nullptr;
    port->free(port->user, port);
}

bool Ov_Tolvaport_IsActive() {
    return s_port != nullptr;
}

void *Ov_Tolvaport_Malloc(size_t size) {
    tOvTolvaport *port = prv_port();
    return port->allocate(port->user, size);
}

void Ov_Tolvaport_Free(void *block) {
    if (block == nullptr) return;
    tOvTolvaport *port = prv_port();
    port->free(port->user, block);
}

void *Ov_Tolvaport_GetExtraField(uint32_t index) {
    tOvTolvaport *port = prv_port();
    if (index >= port->extra_count) {
        OV_LOGE("Failed to get extra field: index %d is out of bounds. Extra fields count: %d",
                (int)index, (int)port->extra_count);
        return nullptr;
    }
    return port->extra[index];
}

bool Ov_Tolvaport_SetExtraField(uint32_t index, void *value) {
    tOvTolvaport *port = prv_port();
    if (index >= port->extra_count) {
        OV_LOGE("Failed to set extra field: index %d is out of bounds. Extra fields count: %d.",
                (int)index, (int)port->extra_count);
        return false;
    }
    port->extra[index] = value;
    return true;
}

AppCommon *Ov_Tolvaport_GetApp() {
    return s_port ? s_port->app : nullptr;
}

int32_t Ov_Tolvaport_GetAppQueue() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    return app ? (int32_t)app->queue : 0;
}

bool Ov_Tolvaport_IsClockFace() {
    return prv_port()->clock_face != 0;
}

void Ov_Tolvaport_SetClockFace(bool on) {
    prv_port()->clock_face = on ? 1 : 0;
}

namespace {
// A line cut to the buffer keeps its line end, so that it does not run into the next one.
void prv_keep_line_end(char *buffer, size_t size, int written, bool line_end) {
    if (line_end && written >= (int)size) memcpy(buffer + size - 3, "\r\n", 3);
}
} // namespace

void Ov_Tolvaport_PrintText(const char *text) {
    Ov_DebugLog_PrintText(text);
}

void Ov_Tolvaport_ConsoleLog(uint32_t level, const char *source, uint32_t line, uint32_t column,
                             bool line_end, const char *text) {
    char buffer[kLineSize];
    int written = snprintf(buffer, sizeof buffer, "%s:%u:%u> %s%s", source ? source : "(null)",
                           (unsigned)line + 1, (unsigned)column + 1, text ? text : "",
                           line_end ? "\r\n" : "");
    prv_keep_line_end(buffer, sizeof buffer, written, line_end);
    Ov_DebugLog_PrintText(buffer);
    OvDevBridgeConsoleMessage message = {};
    message.from_host = 0;
    message.source = (char *)source;
    message.line = line;
    message.column = column;
    message.kind = prv_kind(level);
    message.message = (char *)(text ? text : "");
    // The bridge refuses the copy unless it is initialised; nothing else is to be done then.
    (void)Ovpub_DeveloperBridge_SendConsoleMessage(&message);
}

void Ov_Tolvaport_ConsoleTrace(uint32_t type, const tOvJsStack *frames, bool line_end,
                               const char *text) {
    uint32_t count = frames ? frames->count : 0;
    const char *end = line_end ? "\r\n" : "";
    char buffer[kLineSize];
    if (text != nullptr) {
        int written;
        if (count > 0)
            written = snprintf(buffer, sizeof buffer, "%s:%u:%u> %s%s", frames->sources[0],
                               (unsigned)frames->lines[0] + 1, (unsigned)frames->columns[0] + 1,
                               text, end);
        else
            written = snprintf(buffer, sizeof buffer, "(null):0:0> %s%s", text, end);
        prv_keep_line_end(buffer, sizeof buffer, written, line_end);
        Ov_DebugLog_PrintText(buffer);
    }
    for (uint32_t i = 0; i < count; i++) {
        int written = snprintf(buffer, sizeof buffer, "  at %s:%u:%u\r\n", frames->sources[i],
                               (unsigned)frames->lines[i] + 1, (unsigned)frames->columns[i] + 1);
        prv_keep_line_end(buffer, sizeof buffer, written, true);
        Ov_DebugLog_PrintText(buffer);
    }
    OvDevBridgeTraceMessage trace = {};
    trace.kind = type == 2 ? 2 : (type == 1 ? 1 : 0);
    trace.message = (char *)text;
    trace.frame_count = count;
    trace.frame_sources = count ? frames->sources : nullptr;
    trace.frame_lines = count ? frames->lines : nullptr;
    trace.frame_columns = count ? frames->columns : nullptr;
    (void)Ovpub_DeveloperBridge_SendTraceMessage(&trace);
}

uint64_t Ov_Tolvaport_GetTimeMs() {
    return Ov_Vos_TimeGetMs64(nullptr);
}

uint64_t Ov_Tolvaport_GetTickMs() {
    return Ov_Vos_TimeGetMs64(nullptr);
}

int64_t Ov_Tolvaport_GetTzOffsetMs() {
    return (int64_t)Ov_Vos_TimeGetTzOffset() * 1000;
}

void Ov_Tolvaport_NotifyLauncherBusy() {
    Ovapp_RunJs_NotifyLauncherBusy();
}

void Ov_Tolvaport_OnDictationMessage(int16_t, const void *) {}

void Ov_Tolvaport_SendEvalResult(bool success, const void *request, const char *text) {
    eOvStatus status = Ovpub_DeveloperBridge_SendEvalResult(success, text, (const char *)request);
    if (status != kov_ok) OV_LOGE("Failed to send eval result: %d", (int)status);
}

bool Ov_Tolvaport_EmitPromiseEvent() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app == nullptr) return false;
    eOvStatus status =
        Ov_Vos_MsgQueueSend(app->queue, kov_msg_js_run_jobs, 0, Ov_Vos_TimeGetMs(), nullptr, 0);
    if (status != kov_ok) {
        OV_LOGE("Failed to emit promise event: status=%d", (int)status);
        return false;
    }
    return true;
}

void Ov_Tolvaport_Annotate(uint16_t type, uint16_t subtype, const void *data, uint32_t length) {
    tOvTolvaport *port = s_port;
    if (port == nullptr || port->annotation_log <= 0) return;
    uint32_t status = Ov_AnnotationLog_Write(port->annotation_log, type, subtype, data, length);
    if (status != 0) OV_LOGE("Error %d writing annotation with type: %d", (int)status, (int)type);
}

char **Ov_Tolvaport_GetLaunchArgs(uint32_t *out_count) {
    return Ovapp_RunJs_GetLaunchArgs(out_count);
}

const char *Ov_Tolvaport_GetMainPath() {
    return Ovapp_RunJs_GetMainPath();
}
