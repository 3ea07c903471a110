// The toolkit's platform glue: what the toolkit asks of the app framework, window manager,
// settings, clock, files and heap of this system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/ov_gui_lattix_ctx.h"
#include "toolkit/gravulib/gravulib.h"

struct GravuInstance;
struct svgml;

// A window's rectangle relative to its parent, as the window manager gives it.
struct OvGuiGlueRect {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};

// The calls of the subsystems above the toolkit that the glue makes. The start-up registers the
// real functions; a missing entry behaves as a refusal of that call.
struct sOvGuiGlueHooks {
    // window manager
    uint32_t (*get_window_rect)(int32_t window, OvGuiGlueRect *out_rect);
    uint32_t (*invalidate_window)(int32_t window, const OvGuiGlueRect *rect, uint32_t delay_ms);
    // app framework
    GravuInstance *(*get_lattix_context)(void *app_context);
    uint32_t (*find_element_by_id)(void *app_context, const char *element_id,
                                   const char *ancestor_id, svgml **out_view, int32_t *out_element);
    // system settings
    int32_t (*settings_open)(uint32_t store_type, uint32_t queue);
    uint32_t (*settings_get)(int32_t handle, uint16_t setting, void *buffer, uint32_t length,
                             uint32_t *out_length);
    uint32_t (*settings_close)(int32_t handle);
    uint32_t (*get_clock_type)(void *buffer, uint32_t length, uint32_t *out_length);
    // the system string table
    int32_t (*sys_text_key_by_name)(const char *reference);
    uint32_t (*sys_text_max_length)(uint32_t id, uint32_t *out_length);
    uint32_t (*sys_text_copy)(uint32_t id, uint64_t size, char *buffer);
    uint32_t (*sys_locale_get_text)(uint32_t id, char *buffer, uint64_t size, uint32_t *out_length);
    // the console's view-debugging commands
    uint32_t (*debug_command_result)(const void *result, uint32_t size);
    uint32_t (*get_dump_selector)(uint32_t index, char *buffer, uint32_t *in_out_size);
    // the developer bridge's console (kind 3 is an error)
    uint32_t (*send_console_message)(uint8_t from_host, const char *source, uint32_t line,
                                     uint32_t column, uint32_t kind, const char *message);
};

// The kind of an error line on the developer bridge's console.
constexpr uint32_t kOvGuiGlueConsoleKindError = 3;

// Registers the calls above the toolkit (the table must outlive its use); null clears them.
void Ov_Gui_Glue_SetHooks(const sOvGuiGlueHooks *hooks);
const sOvGuiGlueHooks *Ov_Gui_Glue_GetHooks();

// ---- instance record and exit

// The new instance record (tag set, 32 handle slots), or null after reporting 22.
GravuInstance *Ov_Gui_Glue_CreateContext();
int Ov_Gui_Glue_DestroyContext(GravuInstance *instance);
// Reports a non-zero code as "Exit", calls the teardown slot, clears the timers and all callback
// slots but the run function.
void Ov_Gui_Glue_Exit(GravuInstance *instance, int code);
// The glue's fields of the instance's app context, or null after reporting 22 when the instance
// or its app context is missing.
sOvGuiLattixCtx *Ov_Gui_Glue_GetLattixCtx(GravuInstance *instance);

// ---- display parameters

uint32_t Ov_Gui_Glue_GetDisplayParam(GravuInstance *instance, uint32_t code);

// ---- host callbacks (each setter answers the app context, null for a bad instance)

void *Ov_Gui_Glue_SetTeardownCallback(GravuInstance *instance, tOvGuiGlueTeardownCb function);
void *Ov_Gui_Glue_SetSystemCommandCallback(GravuInstance *instance,
                                           tOvGuiGlueSystemCommandCb function);
void *Ov_Gui_Glue_SetDrawCallback(GravuInstance *instance, tOvGuiGlueDrawCb function);
void *Ov_Gui_Glue_SetCharKeyDownCallback(GravuInstance *instance, tOvGuiGlueKeyCb function);
void *Ov_Gui_Glue_SetCharKeyUpCallback(GravuInstance *instance, tOvGuiGlueKeyCb function);
void *Ov_Gui_Glue_SetKeyDownCallback(GravuInstance *instance, tOvGuiGlueKeyCb function);
void *Ov_Gui_Glue_SetKeyUpCallback(GravuInstance *instance, tOvGuiGlueKeyCb function);
void *Ov_Gui_Glue_SetPointerButtonCallback(GravuInstance *instance,
                                           tOvGuiGluePointerButtonCb function);
void *Ov_Gui_Glue_SetPointerDragCallback(GravuInstance *instance, tOvGuiGluePointerCb function);
void *Ov_Gui_Glue_SetPointerMoveCallback(GravuInstance *instance, tOvGuiGluePointerCb function);
void *Ov_Gui_Glue_SetScreenSizeCallback(GravuInstance *instance, tOvGuiGlueScreenSizeCb function);
void *Ov_Gui_Glue_SetRunCallback(GravuInstance *instance, tOvGuiGlueRunCb function);
// Exist for the toolkit start and store nothing.
void *Ov_Gui_Glue_SetClientMessageCallback(GravuInstance *instance, void *function);
void *Ov_Gui_Glue_SetOrientationCallback(GravuInstance *instance, void *function);

// Dispatchers the app framework calls; an absent slot does nothing (0).
int Ov_Gui_Glue_SendSystemCommand(GravuInstance *instance, uint64_t code);
int gravuRunInEventLoop(GravuInstance *instance, tOvGuiGlueRunFunction function, void *argument);
int Ov_Gui_Glue_DrawNow(GravuInstance *instance);
int Ov_Gui_Glue_Paint(GravuInstance *instance);
int Ov_Gui_Glue_PointerDownOrDrag(GravuInstance *instance, uint32_t time_ms, int32_t x, int32_t y);
int Ov_Gui_Glue_PointerUp(GravuInstance *instance, uint32_t time_ms, int32_t x, int32_t y);
int Ov_Gui_Glue_PointerMove(GravuInstance *instance, uint32_t time_ms, int32_t x, int32_t y);
int Ov_Gui_Glue_PointerCancel(GravuInstance *instance);
int Ov_Gui_Glue_KeyDown(GravuInstance *instance, uint16_t code, uint32_t modifiers);
int Ov_Gui_Glue_KeyUp(GravuInstance *instance, uint16_t code, uint32_t modifiers);
int Ov_Gui_Glue_RunTimers(GravuInstance *instance);

// Hardware buttons reach the key dispatchers as these codes: button 0 up, 1 back, 2 down.
constexpr uint16_t kOvGuiGlueKeyUp = kKeyF1 + 1;
constexpr uint16_t kOvGuiGlueKeyBack = kKeyCancel;
constexpr uint16_t kOvGuiGlueKeyDown = kKeyF1;

// ---- timers, window, keys, locale, vibration

// Arms the first free timer slot (16 when all 32 are busy) and invalidates the window after the
// delay (1 ms for 0). 0.
int Ov_Gui_Glue_SetTimer(GravuInstance *instance, uint32_t delay_ms,
                         tOvGuiGlueTimerCallback callback, uint64_t value);
// Milliseconds to the earliest deadline (0 when due), -1 with no timer, 0 for a bad instance.
int32_t Ov_Gui_Glue_NextTimerDelay(GravuInstance *instance);
int Ov_Gui_Glue_InvalidateAppWindow(GravuInstance *instance);
// The same after the delay (at least 1 ms): a request made while the window is being updated
// must outlive that update, which clears the window's dirty marks when it is done.
int Ov_Gui_Glue_InvalidateAppWindowLater(GravuInstance *instance, uint32_t delay_ms);
// Posts a window message of kind 4096 carrying the value (type 73, subtype 0, 32 bytes) to the
// app queue; 22 when the post fails.
int Ov_Gui_Glue_PostAppEvent(GravuInstance *instance, uint64_t value);
uint32_t Ov_Gui_Glue_GetKeyModifiers(GravuInstance *instance);
// The app context's locale code; en_US without an app context.
uint32_t Ov_Gui_Glue_GetLocale(GravuInstance *instance);
// Plays the vibration pattern of a "vibe-..." name; an unknown name is reported.
int Ov_Gui_Glue_Vibrate(GravuInstance *instance, const char *name);
int Ov_Gui_Glue_PushAutoreleasePool(void **out_pool);
int Ov_Gui_Glue_DrainAutoreleasePool(void *pool);

// Window message kind of a posted app event.
constexpr uint32_t kOvGuiGlueAppEventKind = 4096;

// ---- hooks without effect in this system

// Called by the toolkit start with (100, 100), with the width, and with its name and height.
void Ov_Gui_Glue_WindowSetupOrigin(int32_t x, int32_t y);
void Ov_Gui_Glue_WindowSetupWidth(int32_t width);
void Ov_Gui_Glue_WindowSetupName(const char *name, int32_t height);
// Called when the pointer cursor changes.
void Ov_Gui_Glue_NoOp(GravuInstance *instance, int32_t cursor);
void Ov_Gui_Glue_ScreenSizeChanged(GravuInstance *instance);
void Ov_Gui_Glue_FrameDone(GravuInstance *instance);
int Ov_Gui_Glue_ViewDestroyed(GravuInstance *instance, svgml *view);
// The cache-file hook.
int Ov_Gui_Glue_ReturnZero();
void Ov_Gui_Glue_TimerArmed(GravuInstance *instance);
void Ov_Gui_Glue_PlatformExit(GravuInstance *instance);
// Called by the program entry.
int Ov_Gui_Glue_PlatformStart();
int Ov_Gui_Glue_HookWithValue(int32_t value);
// 0, or 22 with a report for a bad instance.
int Ov_Gui_Glue_CheckInstance(GravuInstance *instance);
// Always 0x80000000 (no value).
int32_t Ov_Gui_Glue_NoValue(GravuInstance *instance);

// ---- system locale and texts

// Setting 1 through a settings client; en_US when it cannot be read as 4 bytes.
uint32_t Ov_Gui_Glue_SysLocaleGet();
int32_t Ov_Gui_Glue_SysTextKeyByName(const char *reference);
uint32_t Ov_Gui_Glue_SysTextMaxLength(uint32_t id, uint32_t *out_length);
uint32_t Ov_Gui_Glue_SysTextCopy(uint32_t id, uint64_t size, char *buffer);
// The length of the system text of the id copied into the buffer; 0 and an empty text when it
// cannot be had.
uint32_t Ov_Gui_Glue_SysTextById(uint32_t id, char *buffer, uint64_t size);

// ---- files on device paths

FILE *Ov_Gui_Glue_FileOpen(GravuInstance *instance, const char *path, const char *mode);
int Ov_Gui_Glue_FileClose(GravuInstance *instance, FILE *stream);
size_t Ov_Gui_Glue_FileRead(GravuInstance *instance, void *buffer, size_t size, size_t count,
                            FILE *stream);
size_t Ov_Gui_Glue_FileWrite(GravuInstance *instance, const void *buffer, size_t size, size_t count,
                             FILE *stream);
int Ov_Gui_Glue_FileSeek(GravuInstance *instance, FILE *stream, long offset, int whence);
long Ov_Gui_Glue_FileTell(GravuInstance *instance, FILE *stream);
int Ov_Gui_Glue_GetErrno();
int Ov_Gui_Glue_FileRemove(GravuInstance *instance, const char *path);
// The stream's size, or -1 with a report.
int64_t Ov_Gui_Glue_FileSize(GravuInstance *instance, FILE *stream);
// The device file system's host root, zero-padded: 0; 7 when it leaves no spare byte, 22 for a
// missing buffer or length 0 (both reported).
int Ov_Gui_Glue_GetFsRoot(GravuInstance *instance, char *buffer, size_t length);
// The desktop keeps no precompiled view images.
void *Ov_Gui_Glue_AllocViewImage(GravuInstance *instance, size_t size);
size_t Ov_Gui_Glue_FreeViewImage(GravuInstance *instance, void *block, size_t size);

// ---- memory

void *Ov_Gui_Glue_HeapAlloc(GravuInstance *instance, int alloc_class, size_t size);
void *Ov_Gui_Glue_HeapCalloc(GravuInstance *instance, size_t count, size_t size);
void *Ov_Gui_Glue_HeapRealloc(GravuInstance *instance, int alloc_class, void *block, size_t size);
void Ov_Gui_Glue_HeapFree(GravuInstance *instance, void *block);
// The toolkit's own allocation calls, used by every toolkit module.
void *Ov_Gui_Glue_Alloc(GravuInstance *instance, int alloc_class, size_t size);
void *Ov_Gui_Glue_AllocArray(GravuInstance *instance, size_t count, size_t size);
void *Ov_Gui_Glue_Realloc(GravuInstance *instance, int alloc_class, void *block, size_t size);
void Ov_Gui_Glue_Free(GravuInstance *instance, void *block);

// ---- time and errors

// The frozen clock when set, else the system tick.
uint32_t Ov_Gui_Glue_GetTimeMs(GravuInstance *instance);
// The hook every toolkit failure is reported through ("Critical glue error"), naming where it
// was reported.
void Ov_Gui_Glue_ReportError(int error, uint32_t caller_tag,
                             GravuCaller where = GravuCaller::here());
// The toolkit's type in assertion reports: the glue's error reports and the toolkit's own
// assertions, also those of the system's widget classes.
constexpr uint32_t kOvGuiGlueAssertType = 2;
// Reports the error as above and answers it, for a failure path's return.
int Ov_Gui_Glue_Fail(int error, uint32_t caller_tag, GravuCaller where = GravuCaller::here());
// Formats one error line, sends it to the developer bridge's console and prints it through the
// toolkit's reporter. Name and location are optional; file and line count only for ".gui" files.
void Ov_Gui_Glue_FormatError(const char *file, int line, int error, const char *message,
                             const char *name, const char *location);
// The line Ov_Gui_Glue_FormatError builds (at most 127 characters and a terminator).
constexpr size_t kOvGuiGlueErrorLineSize = 128;
void Ov_Gui_Glue_FormatErrorLine(char *out, size_t size, int error, const char *message,
                                 const char *name, const char *location);

// ---- the console's view-debugging commands (message type 59)

// Answers 8 after sending the command's result, 12 for a character it does not handle.
int Ov_Gui_Glue_HandleDebugCommand(void *app_context, uint8_t command, const void *payload);

// ---- date and time texts

uint32_t Ov_Gui_Glue_Is24HourClock();
int32_t Ov_Gui_Glue_MonthTextId(int32_t index);
int32_t Ov_Gui_Glue_ShortMonthTextId(int32_t index);
int32_t Ov_Gui_Glue_WeekdayTextId(int32_t index);
int32_t Ov_Gui_Glue_ShortWeekdayTextId(int32_t index);
int32_t Ov_Gui_Glue_AmPmTextId(int32_t index);
int32_t Ov_Gui_Glue_AmPmShortTextId(int32_t index);
int32_t Ov_Gui_Glue_TimeSeparatorTextId();
