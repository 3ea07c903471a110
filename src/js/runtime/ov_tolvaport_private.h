// The JavaScript port: the record that exists while a JavaScript app runs, its memory and extra
// fields, console lines and their copies to the developer bridge, time and launcher notices.
#pragma once

#include <cstddef>
#include <cstdint>

struct AppCommon;

typedef void *(*tOvTolvaportAlloc)(void *user, size_t size);
typedef void (*tOvTolvaportFree)(void *user, void *block);

struct tOvTolvaportOptions {
    AppCommon *app;
    void *user; // handed to both callbacks (the app's toolkit instance)
    void *unused;
    tOvTolvaportAlloc allocate;
    tOvTolvaportFree free;
    uint8_t extra_count;
};

// One frame list of a console trace: count, then per frame its source name and 0-based position.
struct tOvJsStack {
    uint32_t count;
    char **sources;
    uint32_t *lines;
    uint32_t *columns;
};

// Console levels: 1 log, 2 info, 3 warn, 4 error.
enum : uint32_t {
    kOvJsLevelLog = 1,
    kOvJsLevelInfo = 2,
    kOvJsLevelWarn = 3,
    kOvJsLevelError = 4,
};

// Lifecycle and memory. Missing options or callbacks are fatal.
void Ov_Tolvaport_Init(const tOvTolvaportOptions *options);
void Ov_Tolvaport_Deinit();
bool Ov_Tolvaport_IsActive();
void *Ov_Tolvaport_Malloc(size_t size);
void Ov_Tolvaport_Free(void *block);
void *Ov_Tolvaport_GetExtraField(uint32_t index);
bool Ov_Tolvaport_SetExtraField(uint32_t index, void *value);
AppCommon *Ov_Tolvaport_GetApp();
// The running app's message queue, where the device services post its notices; 0 for none.
int32_t Ov_Tolvaport_GetAppQueue();
bool Ov_Tolvaport_IsClockFace();
void Ov_Tolvaport_SetClockFace(bool on);

// Console output. Line and column are 0-based; the printed line shows them 1-based.
void Ov_Tolvaport_PrintText(const char *text);
void Ov_Tolvaport_ConsoleLog(uint32_t level, const char *source, uint32_t line, uint32_t column,
                             bool line_end, const char *text);
// Type 2 errors, 1 level 1, else 0. The header line is printed only when a text is given.
void Ov_Tolvaport_ConsoleTrace(uint32_t type, const tOvJsStack *frames, bool line_end,
                               const char *text);

// Time.
uint64_t Ov_Tolvaport_GetTimeMs();
uint64_t Ov_Tolvaport_GetTickMs();
int64_t Ov_Tolvaport_GetTzOffsetMs();

// Notices.
void Ov_Tolvaport_NotifyLauncherBusy();
void Ov_Tolvaport_SendEvalResult(bool success, const void *request, const char *text);
// Posts the promise-jobs message to the app's own queue.
bool Ov_Tolvaport_EmitPromiseEvent();
void Ov_Tolvaport_Annotate(uint16_t type, uint16_t subtype, const void *data, uint32_t length);
// Dictation results addressed to the app; the simulator has no dictation for apps.
void Ov_Tolvaport_OnDictationMessage(int16_t subtype, const void *payload);

// Launch information from the app host.
char **Ov_Tolvaport_GetLaunchArgs(uint32_t *out_count);
const char *Ov_Tolvaport_GetMainPath();
