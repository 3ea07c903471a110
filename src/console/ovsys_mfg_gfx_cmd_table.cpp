// Console commands of the touch screen and the window manager: touches, taps, swipes and
// wrist gestures, and the window, system-app and drawing tests.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "gui/ovutil_gfx.h"
#include "host/ov_service_sdl.h"
#include "host/sim/ov_gfx_accel.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int kScreenLast = 299;
constexpr int kCentre = 150;
constexpr int kSwipeStep = 25;
constexpr int kSwipeMoves = 6;
constexpr uint32_t kSlowMs = 65, kMediumMs = 35, kFastMs = 25;
constexpr int kControlSwipePauseEvery = 4;
constexpr int32_t kDefaultEndCount = 20;
// The console answers the next line within a moment: a control swipe repeats its end point at
// most this often (each 1 ms apart) and covers at most two screens, and a custom swipe takes at
// most this long and holds its end at most this long.
constexpr int64_t kMaxEndCount = 1000;
constexpr int64_t kMaxControlSpan = 2 * kWmScreenSize;
constexpr int64_t kMaxSwipeMs = 2000;
constexpr int64_t kMaxEndDelayMs = 2000;

int32_t s_control_end_count = kDefaultEndCount;

void prv_touch(uint32_t kind, int x, int y) {
    Ov_WM_InjectTouch(kind, (int16_t)x, (int16_t)y, Ov_Vos_TickGetMs());
}

void prv_tap(int x, int y) {
    prv_touch(kOvWmTouchDown, x, y);
    prv_touch(kOvWmTouchUp, x, y);
}

// A coordinate or a size as the window manager takes it (16 bits).
bool prv_coordinate(const char *word, int *out, int base = kOvMftestBase10) {
    int64_t value = 0;
    if (!Ovsys_MftestTable_ReadNumber(word, INT16_MIN, INT16_MAX, &value, base)) return false;
    *out = (int)value;
    return true;
}

bool prv_size(const char *word, int *out) {
    int64_t value = 0;
    if (!Ovsys_MftestTable_ReadNumber(word, 0, UINT16_MAX, &value)) return false;
    *out = (int)value;
    return true;
}

// The words from argv[first] as coordinates; FAIL 1 (and false) when one does not fit.
bool prv_coordinates(char **argv, int first, int count, int *out) {
    for (int i = 0; i < count; i++) {
        if (!prv_coordinate(argv[first + i], &out[i])) {
            Ovsys_Mftest_ReportFail(1);
            return false;
        }
    }
    return true;
}

// A window handle as typed (decimal); FAIL 1 (and false) when it does not fit.
bool prv_handle(const char *word, int32_t *out) {
    int64_t value = 0;
    if (!Ovsys_MftestTable_ReadNumber(word, INT32_MIN, INT32_MAX, &value)) {
        Ovsys_Mftest_ReportFail(1);
        return false;
    }
    *out = (int32_t)value;
    return true;
}

int prv_td(int, char **argv) {
    int at[2];
    if (!prv_coordinates(argv, 1, 2, at)) return 0;
    prv_touch(kOvWmTouchDown, at[0], at[1]);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_tu(int, char **argv) {
    int at[2];
    if (!prv_coordinates(argv, 1, 2, at)) return 0;
    prv_touch(kOvWmTouchUp, at[0], at[1]);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_txy(int, char **argv) {
    int at[2];
    if (!prv_coordinates(argv, 1, 2, at)) return 0;
    prv_tap(at[0], at[1]);
    Ovsys_Mftest_ReportPass();
    return 0;
}

#define PRV_TAP(function, x, y)                                                                    \
    int function(int, char **) {                                                                   \
        prv_tap((x), (y));                                                                         \
        Ovsys_Mftest_ReportPass();                                                                 \
        return 0;                                                                                  \
    }

PRV_TAP(prv_tul, 10, 10)
PRV_TAP(prv_tum, 150, 10)
PRV_TAP(prv_tur, 290, 10)
PRV_TAP(prv_tml, 10, 150)
PRV_TAP(prv_tc, 150, 150)
PRV_TAP(prv_tmr, 290, 150)
PRV_TAP(prv_tbl, 10, 290)
PRV_TAP(prv_tbm, 150, 290)
PRV_TAP(prv_tbr, 290, 290)

uint32_t prv_fixed_pause(const char *speed) {
    if (strcmp(speed, "s") == 0) return kSlowMs;
    if (strcmp(speed, "m") == 0) return kMediumMs;
    return kFastMs;
}

// A fixed swipe: down in the centre, six moves by the direction, up at the end point.
void prv_fixed_swipe(const char *speed, int dx, int dy) {
    uint32_t pause = prv_fixed_pause(speed);
    prv_touch(kOvWmTouchDown, kCentre, kCentre);
    // Vertical swipes begin their moves at the down point; horizontal ones move at once.
    int start = dy != 0 ? 0 : 1;
    for (int i = start; i < start + kSwipeMoves; i++) {
        Ov_Vos_ThreadSleep(pause);
        prv_touch(kOvWmTouchMove, kCentre + dx * kSwipeStep * i, kCentre + dy * kSwipeStep * i);
    }
    prv_touch(kOvWmTouchUp, kCentre + dx * kCentre, kCentre + dy * kCentre);
    Ovsys_Mftest_ReportPass();
}

int prv_su(int, char **argv) {
    return prv_fixed_swipe(argv[1], 0, -1), 0;
}
int prv_sd(int, char **argv) {
    return prv_fixed_swipe(argv[1], 0, 1), 0;
}
int prv_sl(int, char **argv) {
    return prv_fixed_swipe(argv[1], -1, 0), 0;
}
int prv_sr(int, char **argv) {
    return prv_fixed_swipe(argv[1], 1, 0), 0;
}

int prv_ccs(int, char **argv) {
    int64_t count = 0;
    if (!Ovsys_MftestTable_ReadNumber(argv[1], 0, kMaxEndCount, &count, kOvMftestBaseC)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    s_control_end_count = (int32_t)count;
    Ovsys_Mftest_ReportPass();
    return 0;
}

// A control swipe: one pixel per event from "from" towards "to" on one axis, the end point
// repeated the configured number of times, then the up event.
void prv_control_swipe(bool horizontal, int fixed, int from, int to, int direction) {
    if ((direction < 0 && from < to) || (direction > 0 && from > to)) {
        Ovsys_Mftest_ReportPass();
        return;
    }
    auto at = [&](uint32_t kind, int moving) {
        if (horizontal) {
            prv_touch(kind, moving, fixed);
        } else {
            prv_touch(kind, fixed, moving);
        }
    };
    at(kOvWmTouchDown, from);
    for (int moving = from + direction; moving != to && moving != to + direction && from != to;
         moving += direction) {
        if (moving % kControlSwipePauseEvery == 0) Ov_Vos_ThreadSleep(1);
        at(kOvWmTouchMove, moving);
    }
    for (int32_t i = 0; i < s_control_end_count; i++) {
        Ov_Vos_ThreadSleep(1);
        at(kOvWmTouchMove, to);
    }
    at(kOvWmTouchUp, to);
    Ovsys_Mftest_ReportPass();
}

// The three words of a control swipe (the fixed coordinate at fixed_word, from and to of the
// moving one); FAIL 1 when one does not fit or the swipe would cover more than two screens.
void prv_control_swipe_words(char **argv, bool horizontal, int fixed_word, int direction) {
    int fixed = 0, from = 0, to = 0;
    int from_word = fixed_word == 1 ? 2 : 1;
    if (!prv_coordinate(argv[fixed_word], &fixed, kOvMftestBaseC) ||
        !prv_coordinate(argv[from_word], &from, kOvMftestBaseC) ||
        !prv_coordinate(argv[3], &to, kOvMftestBaseC)) {
        Ovsys_Mftest_ReportFail(1);
        return;
    }
    bool moves = direction < 0 ? from >= to : from <= to;
    if (moves && abs(to - from) > kMaxControlSpan) {
        Ovsys_Mftest_ReportFail(1);
        return;
    }
    prv_control_swipe(horizontal, fixed, from, to, direction);
}

int prv_csu(int, char **argv) {
    return prv_control_swipe_words(argv, false, 1, -1), 0;
}
int prv_csd(int, char **argv) {
    return prv_control_swipe_words(argv, false, 1, 1), 0;
}
int prv_csl(int, char **argv) {
    return prv_control_swipe_words(argv, true, 2, -1), 0;
}
int prv_csr(int, char **argv) {
    return prv_control_swipe_words(argv, true, 2, 1), 0;
}

// The words of a custom swipe, read before anything is touched.
struct sPrvCustomSwipe {
    int64_t duration;
    bool traces;
    int64_t first, last, moves;
    int64_t end_delay;
};

// The speed word: "s", "m", "f" or a number of milliseconds; 0 when it is none of them.
int64_t prv_swipe_duration(const char *word) {
    if (strcmp(word, "s") == 0) return kSlowMs;
    if (strcmp(word, "m") == 0) return kMediumMs;
    if (strcmp(word, "f") == 0) return kFastMs;
    int64_t duration = 0;
    if (!Ovsys_MftestTable_ReadNumber(word, 1, kMaxSwipeMs, &duration, kOvMftestBaseC)) return 0;
    return duration;
}

// Reads and checks the words; false after the refusal has been printed.
bool prv_custom_swipe_words(int argc, char **argv, bool upward, sPrvCustomSwipe *swipe) {
    swipe->duration = prv_swipe_duration(argv[1]);
    if (swipe->duration <= 0) {
        Ovsys_Mftest_Printf("unknown option \"%s\"\r\n", argv[1]);
        Ovsys_Mftest_ReportFail(1);
        return false;
    }
    int64_t traces = 0;
    swipe->first = upward ? kScreenLast : 0;
    swipe->last = upward ? 0 : kScreenLast;
    swipe->moves = 0;
    swipe->end_delay = 0;
    int64_t *const numbers[] = {&traces, &swipe->first, &swipe->last, &swipe->moves};
    for (int i = 2; i < argc && i < 6; i++) {
        if (!Ovsys_MftestTable_ReadNumber(argv[i], INT32_MIN, INT32_MAX, numbers[i - 2],
                                          kOvMftestBaseC)) {
            Ovsys_Mftest_ReportFail(1);
            return false;
        }
    }
    swipe->traces = traces == 1;
    if (argc > 6 && !Ovsys_MftestTable_ReadNumber(argv[6], 0, kMaxEndDelayMs, &swipe->end_delay,
                                                  kOvMftestBaseC)) {
        Ovsys_Mftest_Printf("Sleep time \"%s\" is not valid and had no effect\r\n", argv[6]);
        Ovsys_Mftest_ReportFail(1);
        return false;
    }
    const char *refusal = nullptr;
    if (swipe->first < 0 || swipe->first > kScreenLast) {
        refusal = "first coordindate must be on-screen";
    } else if (upward ? swipe->last >= swipe->first : swipe->last <= swipe->first) {
        refusal = upward ? "last coordindate must be above first one (last > first)"
                         : "last coordindate must be above first one (first < last)";
    } else if (upward ? swipe->last < 0 : swipe->last >= kWmScreenSize) {
        refusal = "last coordindate must be on-screen";
    } else if (swipe->moves < 0) {
        Ovsys_Mftest_ReportFail(1);
        return false;
    } else if (swipe->moves >= llabs(swipe->last - swipe->first)) {
        refusal = "too many MOVEs";
    }
    if (refusal) {
        Ovsys_Mftest_Printf("%s\r\n", refusal);
        Ovsys_Mftest_ReportFail(1);
        return false;
    }
    return true;
}

// A custom vertical swipe at x 150 with optional tracing, end points, moves and end delay.
void prv_custom_swipe(int argc, char **argv, bool upward) {
    sPrvCustomSwipe swipe;
    if (!prv_custom_swipe_words(argc, argv, upward, &swipe)) return;
    // Fewer moves than pixels to cover: every step is at least one pixel.
    int64_t step = (llabs(swipe.last - swipe.first) + 1) / (swipe.moves + 1);
    uint32_t pause = (uint32_t)(swipe.duration / (swipe.moves + 1));
    if (swipe.traces) {
        Ovsys_Mftest_Printf(upward ? "DOWN: [x=%d, y=%d, step=%d, last=%d, duration=%u, end "
                                     "delay=%u]\r\n"
                                   : "DOWN: [x=%d, y=%d, step=%d, limit=%d, duration=%u, end "
                                     "delay=%u]\r\n",
                            kCentre, (int)swipe.first, (int)step, (int)swipe.last,
                            pause * (uint32_t)(swipe.moves + 1), (uint32_t)swipe.end_delay);
    }
    int64_t y = swipe.first;
    prv_touch(kOvWmTouchDown, kCentre, (int)y);
    for (int64_t i = 0; i < swipe.moves; i++) {
        y += upward ? -step : step;
        if (swipe.traces) Ovsys_Mftest_Printf("MOVE: %d\r\n", (int)y);
        Ov_Vos_ThreadSleep(pause);
        prv_touch(kOvWmTouchMove, kCentre, (int)y);
    }
    if (swipe.traces) Ovsys_Mftest_Printf("UP: %d\r\n", (int)swipe.last);
    Ov_Vos_ThreadSleep(pause);
    prv_touch(kOvWmTouchUp, kCentre, (int)swipe.last);
    if (swipe.end_delay) Ov_Vos_ThreadSleep((uint32_t)swipe.end_delay);
    Ovsys_Mftest_ReportPass();
}

int prv_suc(int argc, char **argv) {
    return prv_custom_swipe(argc, argv, true), 0;
}
int prv_sdc(int argc, char **argv) {
    return prv_custom_swipe(argc, argv, false), 0;
}

int prv_tsize(int, char **) {
    Ovsys_Mftest_Printf("[width,height]=[%d,%d]\r\n", kWmScreenSize, kWmScreenSize);
    Ovsys_Mftest_ReportPass();
    return 0;
}

// Wrist gestures as the sensors would report them: the window manager keeps the wake latency
// marks and tells the display service or the idle state machine of the gesture.
void prv_wake_event(uint32_t kind) {
    Ov_WM_SimulateWakeEvent(kind);
    Ovsys_Mftest_ReportPass();
}

int prv_pwu(int, char **) {
    return prv_wake_event(kWmWakeQuickView), 0;
}
int prv_wu(int, char **) {
    return prv_wake_event(kWmWakeWristUp), 0;
}
int prv_wd(int, char **) {
    return prv_wake_event(kWmWakeWristDown), 0;
}
int prv_dt(int, char **) {
    return prv_wake_event(kWmWakeDoubleTap), 0;
}

// -- test windows, owned by the thread "MFGWM"

constexpr int16_t kTestQueueDepth = 6;
constexpr uint8_t kTestQueuePayload = 32;
const sOvVosThreadDesc kTestThread = {0, "MFGWM", nullptr, 1024, 21, 112, 1};
constexpr uint32_t kThreadStartWaitMs = 5000;
constexpr uint32_t kMaxListed = 64;
constexpr size_t kNameSize = 32;
// A test window's colour is 0xRRGGBB; the window manager's fill takes it shifted by 8 bits.
constexpr uint32_t kMaxColour = 0xFFFFFF;

std::atomic<uint32_t> s_test_queue{0};
uint32_t s_test_thread = 0;

// Fills the painted window with the colour kept as its user data (0xRRGGBB) through a 2-D
// engine queue run in the window's paint: the window manager places it at the window's origin
// and clips it to what this frame repaints of it and to the window's own clip.
void prv_paint_test_window(const WM_Message *message) {
    uint64_t colour = 0;
    OV_ASSERT_FATAL(Ov_WM_GetWindowUserData(message->target, &colour) == kov_ok);
    WM_Rect window = {0, 0, 0, 0};
    OV_ASSERT_FATAL(Ov_WM_GetWindowRect(message->target, &window) == kov_ok);
    int32_t queue = Ov_GfxAccel_CmdQueueCreate(1, 0);
    OV_ASSERT_FATAL(queue > 0);
    OvGfxRect area = {0, 0, (int16_t)window.w, (int16_t)window.h};
    Ov_GFX_FillRectCommand(queue, (uint32_t)(colour << 8) | 0xFFu, &area, nullptr, 0);
    Ovpub_WM_Execute(message->target, queue);
    Ov_GfxAccel_CmdQueueDelete(queue);
}

void prv_test_window_thread(void *) {
    int32_t queue = Ov_Vos_MsgQueueCreate("MFGWM", kTestQueueDepth, kTestQueuePayload);
    OV_ASSERT_FATAL(queue > 0);
    s_test_queue.store((uint32_t)queue);
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        WM_Message message;
        memset(&message, 0, sizeof message);
        if (Ov_Vos_MsgQueueReceive((uint32_t)queue, -1, &type, &subtype, &value, &message,
                                   sizeof message, &length) != kov_ok) {
            return;
        }
        if (type != kov_msg_wm || length != sizeof message) continue;
        if (message.type == kWmMsgPaint) prv_paint_test_window(&message);
        Ov_WM_ReplyDefault(&message);
    }
}

bool prv_start_test_thread() {
    if (s_test_thread) return true;
    sOvVosThreadDesc desc = kTestThread;
    desc.entry = prv_test_window_thread;
    uint32_t thread = 0;
    if (Ov_Vos_ThreadCreate(&desc, nullptr, &thread) != kov_ok ||
        Ov_Vos_ThreadStart(thread) != kov_ok) {
        return false;
    }
    s_test_thread = thread;
    for (uint32_t waited = 0; !s_test_queue.load() && waited < kThreadStartWaitMs; waited++) {
        Ov_Vos_ThreadSleep(1);
    }
    return s_test_queue.load() != 0;
}

struct sPrvListed {
    int32_t handle;
    char name[kNameSize];
};
sPrvListed s_listed[kMaxListed];
uint32_t s_listed_count = 0;

// Runs under the window manager's lock: only copies, the records are printed after the walk.
void prv_collect_window(int32_t window, const char *name) {
    if (s_listed_count >= kMaxListed) return;
    s_listed[s_listed_count].handle = window;
    snprintf(s_listed[s_listed_count].name, kNameSize, "%s", name ? name : "");
    s_listed_count++;
}

int prv_wmls(int argc, char **argv) {
    bool visual = argc == 2 && strcmp(argv[1], "1") == 0;
    Ovsys_MftestData_PrintRecord(1, "iteration_order", kOvMftestText,
                                 visual ? "visual" : "creation");
    s_listed_count = 0;
    uint32_t status = Ov_WM_ForEachWindow(prv_collect_window, visual ? 1 : 0);
    for (uint32_t i = 0; status == kov_ok && i < s_listed_count; i++) {
        // The desktop has no parent: its rectangle is its place on the screen.
        WM_Rect rect = {0, 0, 0, 0};
        int32_t parent = 0;
        Ov_WM_GetWindowParent(s_listed[i].handle, &parent);
        if (parent)
            Ov_WM_GetWindowRect(s_listed[i].handle, &rect);
        else
            Ov_WM_GetWindowScreenRect(s_listed[i].handle, &rect);
        Ovsys_MftestData_PrintRecord(
            7, "handle", kOvMftestU32 | kOvMftestHex, (uint32_t)s_listed[i].handle, "name",
            kOvMftestText, s_listed[i].name, "x", kOvMftestS16, (int32_t)rect.x, "y", kOvMftestS16,
            (int32_t)rect.y, "w", kOvMftestU16, (uint32_t)rect.w, "h", kOvMftestU16,
            (uint32_t)rect.h, "parent", kOvMftestU32 | kOvMftestHex, (uint32_t)parent);
    }
    Ovsys_Mftest_ReportStatus((int32_t)status);
    return 0;
}

// x, y, width and height from argv[first]; FAIL 1 (and false) when one does not fit.
bool prv_rect_words(char **argv, int first, int place[4]) {
    if (!prv_coordinate(argv[first], &place[0]) || !prv_coordinate(argv[first + 1], &place[1]) ||
        !prv_size(argv[first + 2], &place[2]) || !prv_size(argv[first + 3], &place[3])) {
        Ovsys_Mftest_ReportFail(1);
        return false;
    }
    return true;
}

int prv_wmnew(int, char **argv) {
    int place[4];
    uint32_t colour = 0;
    if (!prv_rect_words(argv, 1, place)) return 0;
    if (!Ovsys_MftestTable_ReadU32(argv[5], kMaxColour, &colour, kOvMftestBaseC)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    if (!prv_start_test_thread()) {
        Ovsys_Mftest_Printf("Could not start the test-window thread\r\n");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    WM_Rect rect = {(int16_t)place[0], (int16_t)place[1], (uint16_t)place[2], (uint16_t)place[3]};
    int32_t window = Ov_WM_CreateWindow("Test Window", &rect, Ov_WM_GetDesktopWindow(),
                                        s_test_queue.load(), false);
    if (window <= 0) {
        Ovsys_Mftest_Printf("The window manager refused the window (%d)\r\n", (int)window);
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    uint32_t status = Ov_WM_SetWindowUserData(window, colour);
    if (status == kov_ok) status = Ov_WM_ShowWindow(window, true);
    Ovsys_Mftest_ReportStatus((int32_t)status);
    return 0;
}

int prv_wmmv(int, char **argv) {
    int32_t window = 0;
    int at[2];
    if (!prv_handle(argv[1], &window) || !prv_coordinates(argv, 2, 2, at)) return 0;
    Ovsys_Mftest_ReportStatus(
        (int32_t)Ov_WM_SetWindowPosition(window, (int16_t)at[0], (int16_t)at[1]));
    return 0;
}

// A window and a flag <0|1>; FAIL 1 (and false) when either does not fit.
bool prv_window_flag(char **argv, int32_t *window, uint8_t *flag) {
    if (!prv_handle(argv[1], window)) return false;
    if (!Ovsys_MftestTable_ReadFlag(argv[2], flag)) {
        Ovsys_Mftest_ReportFail(1);
        return false;
    }
    return true;
}

int prv_wmshow(int, char **argv) {
    int32_t window = 0;
    uint8_t shown = 0;
    if (!prv_window_flag(argv, &window, &shown)) return 0;
    Ovsys_Mftest_ReportStatus((int32_t)Ov_WM_ShowWindow(window, shown != 0));
    return 0;
}

int prv_wmontop(int, char **argv) {
    int32_t window = 0;
    uint8_t on_top = 0;
    if (!prv_window_flag(argv, &window, &on_top)) return 0;
    Ovsys_Mftest_ReportStatus((int32_t)Ov_WM_SetWindowOnTop(window, on_top != 0));
    return 0;
}

int prv_wmmvup(int, char **argv) {
    int32_t window = 0;
    if (!prv_handle(argv[1], &window)) return 0;
    Ovsys_Mftest_ReportStatus((int32_t)Ov_WM_RaiseWindow(window));
    return 0;
}

int prv_wmmvdn(int, char **argv) {
    int32_t window = 0;
    if (!prv_handle(argv[1], &window)) return 0;
    Ovsys_Mftest_ReportStatus((int32_t)Ov_WM_LowerWindow(window));
    return 0;
}

// -- the toolkit's file calls, run in the context of each app that owns a window

constexpr size_t kFileTestBytes = 16;
constexpr long kFileTestSeek = 8;

// The toolkit instance of the app whose main window this is (the running app, or the system app
// that hosts the popups), none for every other window: only those windows carry an instance as
// their user data, and a user data word is compared, never followed, before it is known to be one.
GravuInstance *prv_app_instance(int32_t window) {
    uint64_t user_data = 0;
    if (Ov_WM_GetWindowUserData(window, &user_data) != kov_ok || user_data == 0) return nullptr;
    GravuInstance *system_app = Ovgui_Popupmgr_GetHostContext();
    if (system_app && user_data == (uint64_t)(uintptr_t)system_app) return system_app;
    uint32_t running = Ov_Gui_Launcher_GetForegroundAppId();
    if (running != 0 && Ov_Gui_Launcher_GetAppWindow(running) == (uint32_t)window)
        return (GravuInstance *)(uintptr_t)user_data;
    return nullptr;
}

// Writes 16 bytes to the app's private data, reads them back and seeks, printing the positions.
void prv_file_test(GravuInstance *instance) {
    static const char kPath[] = "/private/data/test.txt";
    uint8_t bytes[kFileTestBytes];
    for (size_t i = 0; i < kFileTestBytes; i++) bytes[i] = (uint8_t)i;
    FILE *file = Ov_Gui_Glue_FileOpen(instance, kPath, "w");
    if (!file) {
        Ovsys_Mftest_ReportFail(1);
        return;
    }
    size_t written = Ov_Gui_Glue_FileWrite(instance, bytes, 1, sizeof bytes, file);
    Ov_Gui_Glue_FileClose(instance, file);
    if (written != sizeof bytes) {
        Ovsys_Mftest_ReportFail(2);
        return;
    }
    file = Ov_Gui_Glue_FileOpen(instance, kPath, "r");
    if (!file) {
        Ovsys_Mftest_ReportFail(1);
        return;
    }
    char text[kFileTestBytes + 1] = {0};
    unsigned long long count = Ov_Gui_Glue_FileRead(instance, text, 1, kFileTestBytes, file);
    Ovsys_Mftest_Printf("FTELL: %ld\r\n", Ov_Gui_Glue_FileTell(instance, file));
    Ov_Gui_Glue_FileSeek(instance, file, kFileTestSeek, SEEK_SET);
    Ovsys_Mftest_Printf("FTELL: %ld\r\n", Ov_Gui_Glue_FileTell(instance, file));
    Ov_Gui_Glue_FileClose(instance, file);
    Ovsys_Mftest_Printf("READ %llu BYTES: %s\r\n", count, text);
    Ovsys_Mftest_ReportPass();
}

// Every window in creation order: the file test for an app's window, FAIL 0 for the others.
int prv_filex(int, char **) {
    s_listed_count = 0;
    if (Ov_WM_ForEachWindow(prv_collect_window, 0) != kov_ok) return 0;
    for (uint32_t i = 0; i < s_listed_count; i++) {
        GravuInstance *instance = prv_app_instance(s_listed[i].handle);
        if (instance)
            prv_file_test(instance);
        else
            Ovsys_Mftest_ReportFail(0);
    }
    return 0;
}

// A width and a height other than 0 clip the window's drawing; either 0 clears the clip. The
// window is painted again so that the change shows.
int prv_wmclip(int, char **argv) {
    int32_t window = 0;
    int place[4];
    if (!prv_handle(argv[1], &window) || !prv_rect_words(argv, 2, place)) return 0;
    WM_Rect clip = {(int16_t)place[0], (int16_t)place[1], (uint16_t)place[2], (uint16_t)place[3]};
    uint32_t status = Ov_WM_SetWindowClip(window, clip.w != 0 && clip.h != 0 ? &clip : nullptr);
    if (status == kov_ok) Ov_WM_InvalidateWindow(window, nullptr, 1);
    Ovsys_Mftest_ReportStatus((int32_t)status);
    return 0;
}

int prv_wmstate(int, char **) {
    Ovsys_MftestData_PrintRecord(1, "running", kOvMftestU8, (uint32_t)Ov_WM_IsAvailable());
    Ovsys_MftestData_PrintRecord(1, "in aod", kOvMftestU8, (uint32_t)Ov_WM_IsAodActive());
    Ovsys_Mftest_ReportPass();
    return 0;
}

// -- the system app

constexpr uint32_t kSystemAppWaitMs = 10000;
constexpr uint32_t kSystemAppEnded = 8;

int prv_shutdown(int, char **) {
    Ovsys_Mftest_ReportStatus(Ov_Gui_SystemApp_Shutdown(kSystemAppWaitMs) == kSystemAppEnded ? 0
                                                                                             : 2);
    return 0;
}

int prv_launchsys(int, char **) {
    uint8_t running = 0;
    uint32_t status = Ov_Gui_SystemApp_IsRunning(&running);
    if (status != kSystemAppEnded && running) {
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    Ov_Gui_SystemApp_Launch();
    // PASS once the system app takes its messages, as at the program's start: a command typed
    // next (a shutdown, a quit, a popup) finds its launcher and its endpoints there.
    Ovsys_Mftest_ReportStatus(Ov_Gui_SystemApp_WaitUp(kOvGuiSystemAppUpWaitMs) ? 0 : 3);
    return 0;
}

// -- a texture image shown on the screen

constexpr size_t kTextureHeaderSize = 40;
constexpr uint32_t kKindCompressed = 0x80, kKindAlphaWord = 0x08;
constexpr uint32_t kBlitModeWord = 5;

struct sPrvTextureFormat {
    uint32_t code;
    uint32_t kind;
};
const sPrvTextureFormat kTextureFormats[] = {
    {0x00080008, 0x08}, {0x00208888, 0x40}, {0x01100565, 0x10}, {0x01208888, 0x41},
    {0x10080008, 0x88}, {0x10180888, 0xA1}, {0x10186666, 0xA0}, {0x10208888, 0xC0},
    {0x11100565, 0x90}, {0x11180888, 0xA1}, {0x12208888, 0xC0},
};

uint32_t prv_header_word(const uint8_t *header, size_t at) {
    uint32_t v;
    memcpy(&v, header + at, sizeof v);
    return v;
}

// The surface kind of a format code, 0 for a code the accelerator does not know.
uint32_t prv_texture_kind(uint32_t code) {
    for (const sPrvTextureFormat &f : kTextureFormats)
        if (f.code == code) return f.kind;
    return 0;
}

int32_t prv_texture_surface(int fd, const uint8_t *header, uint32_t kind) {
    int32_t offset = (int32_t)prv_header_word(header, 12);
    if (offset <= 0) offset = (int32_t)kTextureHeaderSize;
    uint32_t bits = (prv_header_word(header, 16) >> 16) & 0xFF;
    uint32_t width = prv_header_word(header, 24), height = prv_header_word(header, 28);
    uint32_t size = prv_header_word(header, 32);
    if (kind & kKindCompressed)
        return Ov_GfxAccel_SurfaceFromFileCompressed(fd, offset, width, height, kind, size);
    uint64_t stride = ((uint64_t)width * bits + 31) / 32 * 4;
    if (stride == 0) return 0;
    return Ov_GfxAccel_SurfaceFromFile(fd, offset, width, height, (uint32_t)(size / stride), kind);
}

// The whole screen from the surface; kinds with bit 3 carry an all-ones alpha word.
void prv_texture_blit(uint8_t blit[kOvGfxBlitSize], int32_t surface, uint32_t kind) {
    const uint32_t command = 1, mode = kBlitModeWord;
    const int16_t screen[4] = {0, 0, kWmScreenSize, kWmScreenSize};
    memset(blit, 0, kOvGfxBlitSize);
    memcpy(blit, &command, 4);
    memcpy(blit + 4, screen, sizeof screen);
    memcpy(blit + 12, screen, sizeof screen);
    memcpy(blit + 20, &surface, 4);
    if (kind & kKindAlphaWord) memset(blit + 32, 0xFF, 4);
    memcpy(blit + 40, &mode, 4);
}

void prv_present_blit(void *blit) {
    Ov_GfxAccel_Blit(blit, (int32_t)Ov_ServiceSdl_GetFrameBufferId());
    Ov_ServiceSdl_PresentFrame(nullptr);
}

// The system app is stopped first, so that nothing draws over the image.
int prv_show_texture(int, char **argv) {
    int fd = Ov_Vfs_Open(argv[1], O_RDONLY, 0);
    if (fd < 0) {
        Ovsys_Mftest_Printf("Failed to open file\r\n");
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    uint8_t header[kTextureHeaderSize];
    if (read(fd, header, sizeof header) != (ssize_t)sizeof header) {
        Ovsys_Mftest_Printf("Failed to read file\r\n");
        close(fd);
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    uint32_t kind = prv_texture_kind(prv_header_word(header, 16));
    if (kind == 0) {
        Ovsys_Mftest_Printf("  Unsupported source format %d\r\n", (int)prv_header_word(header, 16));
        close(fd);
        Ovsys_Mftest_ReportFail(4);
        return 0;
    }
    int32_t surface = prv_texture_surface(fd, header, kind);
    if (surface <= 0) {
        Ovsys_Mftest_Printf("Unable to read surface\r\n");
        close(fd);
        Ovsys_Mftest_ReportFail(5);
        return 0;
    }
    uint8_t blit[kOvGfxBlitSize];
    prv_texture_blit(blit, surface, kind);
    if (Ov_Gui_SystemApp_Shutdown(kSystemAppWaitMs) != kSystemAppEnded) {
        Ov_GfxAccel_SurfaceDelete(surface);
        close(fd);
        Ovsys_Mftest_ReportFail(6);
        return 0;
    }
    // Between two of the window manager's frames, so that none clears the image before it shows.
    Ov_WM_RunBetweenFrames(prv_present_blit, blit);
    Ov_GfxAccel_SurfaceDelete(surface);
    close(fd);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_mde(int argc, char **) {
    if (argc == 3) {
        Ovsys_Mftest_Printf("MUST build with OV_GUI_DEBUG_MEMORY for this functionality.\r\n");
        Ovsys_Mftest_ReportFail(2);
    } else {
        Ovsys_Mftest_Printf("USAGE: gfxShow [0/1]=[enable/disable] owner\r\n");
        Ovsys_Mftest_ReportFail(1);
    }
    return 0;
}

} // namespace

const sOvMftestCmd ovsys_mfgGfxCmdTable[] = {
    {"td", "Touch Down Event (td x y)", prv_td, 0x33},
    {"tu", "Touch Up Event (tu x y)", prv_tu, 0x33},
    {"su", "Swipe Up Event (su <s|m|f>)", prv_su, 0x22},
    {"sd", "Swipe Down Event (sd <s|m|f>)", prv_sd, 0x22},
    {"sl", "Swipe Left Event (sl <s|m|f>)", prv_sl, 0x22},
    {"sr", "Swipe Right Event (sr <s|m|f>)", prv_sr, 0x22},
    {"ccs",
     "Configure control swipe end count, (ccs <duplicate_times>) (num touch downs for last touch "
     "down event) (use touch down <1>)",
     prv_ccs, 0x22},
    {"csu", "Control Swipe Up Event (csu <x> <from_y> <to_y>)", prv_csu, 0x44},
    {"csd", "Control Swipe Down Event (csd <x> <from_y> <to_y>)", prv_csd, 0x44},
    {"csl", "Control Swipe Left Event (csl <from_x> <y> <to_x>)", prv_csl, 0x44},
    {"csr", "Control Swipe Right Event (csr <from_x> <y> <to_x>)", prv_csr, 0x44},
    {"suc",
     "Swipe Up Custom Event (suc <s|m|f|duration MS> optional: <traces 0|1> y-start y-end "
     "n-moves MS",
     prv_suc, 0x72},
    {"sdc",
     "Swipe Down Custom Event (sdc <s|m|f|duration MS> optional: <traces 0|1> y-start y-end "
     "n-moves MS",
     prv_sdc, 0x72},
    {"tul", "Touch Upper Left Corner (tul)", prv_tul, 0x11},
    {"tum", "Touch Upper Mid (tum)", prv_tum, 0x11},
    {"tur", "Touch Upper Right (tur)", prv_tur, 0x11},
    {"tml", "Touch Mid Left (tml)", prv_tml, 0x11},
    {"tc", "Touch Centre (tc)", prv_tc, 0x11},
    {"tmr", "Touch Mid Right (tmr)", prv_tmr, 0x11},
    {"tbl", "Touch Bottom Left (tbl)", prv_tbl, 0x11},
    {"tbm", "Touch Bottom Mid (tbm)", prv_tbm, 0x11},
    {"tbr", "Touch Bottom Mid (tbr)", prv_tbr, 0x11},
    {"txy", "Tap (x,y) location", prv_txy, 0x33},
    {"tsize", "Print display size", prv_tsize, 0x11},
    {"pwu", "Pre-Wrist up", prv_pwu, 0x00},
    {"wu", "Wrist up", prv_wu, 0x00},
    {"wd", "Wrist down", prv_wd, 0x00},
    {"dt", "Double tap", prv_dt, 0x00},
    {"wmls",
     "[0/1] List Windows, default is 0 (0 lists in creation order from oldest to newest, 1 list "
     "in visual order from bottom to top)",
     prv_wmls, 0x21},
    {"wmnew", "Create Window (<x> <y> <width> <height> <color>)", prv_wmnew, 0x66},
    {"wmmv", "Move Window (<handle> <x> <y>)", prv_wmmv, 0x44},
    {"wmshow", "Show/Hide Window (<handle> <0/1>)", prv_wmshow, 0x33},
    {"wmontop", "Set Window Always OnTop property (<handle> <0/1>)", prv_wmontop, 0x33},
    {"wmmvup", "Move Window To Top <handle>", prv_wmmvup, 0x22},
    {"wmmvdn", "Move Window To Bottom <handle>", prv_wmmvdn, 0x22},
    {"wmclip", "Clip Window (<handle> <x> <y> <width> <height>)", prv_wmclip, 0x66},
    {"filex", "Test out the FileX calls", prv_filex, 0x00},
    {"shutdown", "Shutdown apps (including switcher)", prv_shutdown, 0x11},
    {"launchsys", "Launch the system app (including switcher)", prv_launchsys, 0x11},
    {"wmstate", "Query the Window Manager state.", prv_wmstate, 0x00},
    {"show", "Show a TXI image from <filename>", prv_show_texture, 0x22},
    {"mde", "Enable mem debug for a particular owner(see ov_gui_mem_debug.h)", prv_mde, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
