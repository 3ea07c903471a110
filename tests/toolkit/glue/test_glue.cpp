// The toolkit glue: instance record, display parameters, host callbacks and the pointer state,
// timers, app events, files on device paths, errors and the date formatter's hooks.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/capture.h"
#include "support/scratch.h"
#include "toolkit/glue/glue_test_support.h"
#include "toolkit/glue/ov_gui_lattix_ctx.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

using namespace gluetest;

namespace {

// Drives the toolkit glue through its public calls and checks what comes out on the other side:
// return codes, fields of the app context, and the calls that reach the fakes. The fixture owns
// one instance with its context, and the fakes record into the shared host() state. The callbacks
// below add short texts or numbers to g_calls and g_fired, which reset() does not touch, so a test
// that uses them clears them first. Several tests depend on the order of their steps, since a
// touch, a timer or an exit changes what the next call does.
class GlueTest : public ::testing::Test {
  protected:
    // The app member is built before SetUp runs, so reset() empties the host state after the
    // instance exists and the test body starts with empty lists.
    void SetUp() override { reset(); }
    App app;
};

TEST_F(GlueTest, InstanceRecordAccessorsCheckTheTag) {
    EXPECT_EQ(app.instance->tag, kGravuInstanceTag);
    EXPECT_EQ(app.instance->display_param13, 32u);
    int marker;
    EXPECT_EQ(set_user_data(app.instance, &marker), 0);
    EXPECT_EQ(get_user_data(app.instance), &marker);
    // A copy that differs only in its tag, so a refusal can come from nothing but the tag check.
    GravuInstance forged = *app.instance;
    forged.tag = 0x12345678;
    EXPECT_EQ(get_user_data(&forged), nullptr);
    EXPECT_EQ(set_cache(&forged, nullptr), 22);
    EXPECT_EQ(get_graphics(nullptr), nullptr);
    // One report of 22 for each of the three refused calls: two on the forged record and one on
    // the null pointer. The getters answer nullptr, while the setter returns the error code as
    // well.
    EXPECT_EQ(host().errors, (std::vector<int>{22, 22, 22}));

    EXPECT_EQ(set_display_param(app.instance, 6, 1), 0); // not a stored code: reported
    EXPECT_EQ(host().errors.size(), 4u);
    // Code 12 is a stored one, so the value set here is read back from the instance instead of
    // being worked out from the window.
    EXPECT_EQ(set_display_param(app.instance, 12, 500), 0);
    EXPECT_EQ(Ov_Gui_Glue_GetDisplayParam(app.instance, 12), 500u);

    EXPECT_EQ(set_instance_flag(app.instance, 17, true), 0u);
    // The answer is the flag's earlier state, as a mask in its own bit position and not as 0 or 1.
    // The first call therefore gives 0 and this one 1 << 17.
    EXPECT_EQ(set_instance_flag(app.instance, 17, false), 1u << 17);
    EXPECT_EQ(test_instance_flag(app.instance, 17), 0u);

    int32_t x = 0, y = 0;
    scale_to_device(app.instance, 3, 4, &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_FLOAT_EQ(app.instance->scale, 1.0f);
    // At scale 2, 7 becomes 3.5 and is returned as 4, so the conversion rounds where a plain
    // integer cast would give 3. 8 divides evenly to 4.
    app.instance->scale = 2.0f;
    scale_from_device(app.instance, 7, 8, &x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 4);
}

TEST_F(GlueTest, SteppedClockFreezesTheInstanceTime) {
    // Frozen at a known instance time, as a paused clock at 5000 would be.
    app.instance->frozen_clock = 5000;
    app.instance->frozen_at = Ov_Vos_TickGetMs();
    // One step is 10 ms: 5000 + 3 * 10 = 5030, and one step back gives 5020. The step count still
    // ends at 4, because it adds the sizes of the moves, 3 + 1, and not their sum.
    EXPECT_EQ(step_clock(app.instance, 3), 5030u);
    EXPECT_EQ(step_clock(app.instance, -1), 5020u);
    EXPECT_EQ(app.instance->step_count, 4);
    EXPECT_EQ(Ov_Gui_Glue_GetTimeMs(app.instance), 5020u);
    // A step of 0 ends the freeze and returns 0. From then on the instance time follows the system
    // tick again, which the next check allows to differ by up to a second.
    EXPECT_EQ(step_clock(app.instance, 0), 0u);
    EXPECT_EQ(get_frozen_clock(app.instance), 0u);
    uint32_t tick = Ov_Vos_TickGetMs();
    EXPECT_LE(Ov_Vos_TimeDiff(Ov_Gui_Glue_GetTimeMs(app.instance), tick), 1000u);
    // From a running clock the freeze starts at the current time.
    uint64_t frozen = step_clock(app.instance, 1);
    // The single step has already added its 10 ms, so the frozen time is compared with the tick
    // plus 10.
    EXPECT_LE(Ov_Vos_TimeDiff((uint32_t)frozen, Ov_Vos_TickGetMs() + 10), 1000u);
}

TEST_F(GlueTest, DisplayParameters) {
    struct Case {
        bool window;
        uint32_t code;
        uint32_t answer;
        // -1 has to mean "no report", because 0 is a code that really gets reported: unknown code
        // 11 with a readable window answers 0 and reports 0. Without a window the same code
        // answers and reports 22.
        int error; // -1 none
    } cases[] = {
        {true, 1, 10, -1},   {true, 2, (uint32_t)-20, -1},
        {true, 3, 300, -1},  {true, 6, 300, -1},
        {true, 9, 300, -1},  {true, 4, 280, -1},
        {true, 7, 280, -1},  {true, 10, 280, -1},
        {true, 5, 0, -1},    {true, 8, 16, -1},
        {true, 13, 32, -1},  {true, 11, 0, 0},   // unknown code, window readable
        {false, 11, 22, 22},                     // unknown code, no window
        {false, 3, 22, 22},  {false, 8, 16, -1}, // the depth needs no window
    };
    for (const Case &c : cases) {
        host().has_window = c.window;
        // The host state lives through the whole loop, so reports of an earlier row would
        // otherwise count for this one.
        host().errors.clear();
        EXPECT_EQ(Ov_Gui_Glue_GetDisplayParam(app.instance, c.code), c.answer) << c.code;
        if (c.error < 0) {
            EXPECT_TRUE(host().errors.empty()) << c.code;
        } else {
            EXPECT_EQ(host().errors, std::vector<int>{c.error}) << c.code;
        }
    }
}

// What the callbacks saw, as short texts.
std::vector<std::string> g_calls;
// State 0 is a press and any other value a release. The text holds time, button and position, so
// "press 4 0 1,2" is button 0 at time 4 on 1,2.
int on_button(GravuInstance *, uint32_t time, uint32_t button, uint32_t state, int32_t x,
              int32_t y) {
    g_calls.push_back((state == 0 ? "press " : "release ") + std::to_string(time) + " " +
                      std::to_string(button) + " " + std::to_string(x) + "," + std::to_string(y));
    return 0;
}
int on_drag(GravuInstance *, uint32_t, int32_t x, int32_t y) {
    g_calls.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
    return 0;
}
int on_char(GravuInstance *, uint32_t, uint32_t code, uint32_t, uint32_t) {
    g_calls.push_back("char " + std::to_string(code));
    return 0;
}
int on_special(GravuInstance *, uint32_t, uint32_t code, uint32_t, uint32_t) {
    g_calls.push_back("special " + std::to_string(code));
    return 0;
}
int on_draw(GravuInstance *, uint32_t) {
    g_calls.push_back("draw");
    return 0;
}
int on_teardown(GravuInstance *, uint32_t) {
    g_calls.push_back("teardown");
    return 0;
}
// Runs the function at once and passes its result back, which is how gravuRunInEventLoop can
// return the value to its caller in the test.
int on_run(GravuInstance *instance, uint32_t, tOvGuiGlueRunFunction function, void *argument) {
    return function(instance, argument);
}

TEST_F(GlueTest, PointerStateFollowsPressAndRelease) {
    g_calls.clear();
    Ov_Gui_Glue_SetPointerButtonCallback(app.instance, on_button);
    Ov_Gui_Glue_SetPointerDragCallback(app.instance, on_drag);
    Ov_Gui_Glue_SetDrawCallback(app.instance, on_draw);
    // Before the start's first draw the released mark is clear: a touch down is a drag.
    Ov_Gui_Glue_PointerDownOrDrag(app.instance, 1, 5, 6);
    // This up sets the released mark. That is why the up after it is dropped, the touch at time 4
    // counts as a press, and the touch at time 5, with the mark clear again, is a drag.
    Ov_Gui_Glue_PointerUp(app.instance, 2, 5, 6);
    Ov_Gui_Glue_PointerUp(app.instance, 3, 5, 6); // a second up without a down: nothing
    Ov_Gui_Glue_PointerDownOrDrag(app.instance, 4, 1, 2);
    Ov_Gui_Glue_PointerDownOrDrag(app.instance, 5, 3, 4);
    Ov_Gui_Glue_PointerUp(app.instance, 6, 3, 4);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"drag 5,6", "release 2 0 5,6", "press 4 0 1,2",
                                                 "drag 3,4", "release 6 0 3,4"}));
    g_calls.clear();
    // Puts the context back to its state before the first draw. Without the DrawNow that follows,
    // the touch would arrive as "drag 0,0"; the recorded press shows that drawing sets the mark.
    app.ctx.pointer_released = 0;
    Ov_Gui_Glue_DrawNow(app.instance);
    Ov_Gui_Glue_PointerDownOrDrag(app.instance, 7, 0, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"draw", "press 7 0 0,0"}));
}

TEST_F(GlueTest, KeysGoToTheCharacterOrSpecialSlotAndExitClearsSlots) {
    g_calls.clear();
    Ov_Gui_Glue_SetCharKeyDownCallback(app.instance, on_char);
    Ov_Gui_Glue_SetKeyDownCallback(app.instance, on_special);
    Ov_Gui_Glue_SetTeardownCallback(app.instance, on_teardown);
    Ov_Gui_Glue_SetRunCallback(app.instance, on_run);
    // 255 and 256 lie on the two sides of the border: codes up to 255 go to the character slot,
    // and 256 goes to the special slot. kOvGuiGlueKeyUp also lands in the special slot, as 4031.
    Ov_Gui_Glue_KeyDown(app.instance, 255, 0x2000);
    Ov_Gui_Glue_KeyDown(app.instance, 256, 0x4000);
    Ov_Gui_Glue_KeyDown(app.instance, kOvGuiGlueKeyUp, 0);
    EXPECT_EQ(Ov_Gui_Glue_KeyUp(app.instance, 65, 7), 0); // no key-up slot: nothing
    // The modifiers are stored even though no callback took the key.
    EXPECT_EQ(Ov_Gui_Glue_GetKeyModifiers(app.instance), 7u);
    Ov_Gui_Glue_Exit(app.instance, 0);
    // Leaves no entry in g_calls, since the exit has emptied the character slot. The teardown
    // callback ran before its own slot was cleared.
    Ov_Gui_Glue_KeyDown(app.instance, 66, 0);
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"char 255", "special 256", "special 4031", "teardown"}));
    // The run-function slot survives the exit.
    auto function = [](GravuInstance *, void *argument) { return *(int *)argument; };
    int value = 42;
    EXPECT_EQ(gravuRunInEventLoop(app.instance, function, &value), 42);
}

std::vector<uint32_t> g_fired;
GravuInstance *g_rearm = nullptr;
void on_timer(GravuInstance *instance, uint32_t, uint32_t value) {
    g_fired.push_back(value);
    // Only value 100 arms a new timer, and it does so with 101, so the chain ends after one more
    // call. Other tests leave g_rearm null and get no new timer.
    if (value == 100 && instance == g_rearm) Ov_Gui_Glue_SetTimer(instance, 0, on_timer, 101);
}

TEST_F(GlueTest, TimersFireWhenDueAndAllFireOnAFrozenClock) {
    g_fired.clear();
    EXPECT_EQ(Ov_Gui_Glue_NextTimerDelay(app.instance), -1);
    // Fills every slot: timer 0 is due at once and the rest in a minute, so a normal run can fire
    // only the first.
    for (uint32_t i = 0; i < kOvGuiGlueTimerSlots; i++) {
        ASSERT_EQ(Ov_Gui_Glue_SetTimer(app.instance, i == 0 ? 0 : 60000, on_timer, i), 0);
    }
    // With no slot free the call fails with 16 and also reports it, and timer 99 is never armed.
    EXPECT_EQ(Ov_Gui_Glue_SetTimer(app.instance, 5, on_timer, 99), 16);
    EXPECT_EQ(host().errors.back(), 16);
    EXPECT_EQ(host().invalidations.front(), 1u); // delay 0 asks for a frame after 1 ms
    EXPECT_EQ(host().invalidations.back(), 60000u);
    EXPECT_EQ(Ov_Gui_Glue_NextTimerDelay(app.instance), 0);
    Ov_Gui_Glue_RunTimers(app.instance);
    EXPECT_EQ(g_fired, std::vector<uint32_t>{0});
    int32_t delay = Ov_Gui_Glue_NextTimerDelay(app.instance);
    // 60000 less the time the test has taken so far; the margin leaves a slow machine one second.
    EXPECT_GT(delay, 59000);
    // A frozen clock fires everything, and a callback may arm the slot it was freed from.
    g_fired.clear();
    g_rearm = app.instance;
    // Any nonzero value freezes the clock. Due times are then ignored, so the timers that still
    // have a minute to go fire as well.
    app.instance->frozen_clock = 1000;
    // Slot 0 is the only free one, because timer 0 has fired, so 100 goes there and is the first
    // that the walk meets.
    Ov_Gui_Glue_SetTimer(app.instance, 0, on_timer, 100);
    Ov_Gui_Glue_RunTimers(app.instance);
    // If the walk went back to slot 0 for the timer armed during it, 101 would make this 33.
    EXPECT_EQ(g_fired.size(), 32u); // 100 in slot 0, then the 31 long ones
    EXPECT_EQ(g_fired.front(), 100u);
    // 101 took slot 0 again, behind the walk: it fires at the next update.
    EXPECT_EQ(Ov_Gui_Glue_NextTimerDelay(app.instance), 0);
    Ov_Gui_Glue_RunTimers(app.instance);
    EXPECT_EQ(g_fired.back(), 101u);
    EXPECT_EQ(Ov_Gui_Glue_NextTimerDelay(app.instance), -1);
    // The instance goes away with the fixture, so its address must not stay behind for a later
    // test to match.
    g_rearm = nullptr;
}

TEST_F(GlueTest, AnUpdateBeforeATimerIsDueAsksForAnotherWakeUp) {
    g_fired.clear();
    ASSERT_EQ(Ov_Gui_Glue_SetTimer(app.instance, 5000, on_timer, 7), 0);
    // Drops the request that SetTimer made itself, so the one counted below can only come from
    // RunTimers.
    host().invalidations.clear();
    // The window was drawn early (its wake-up merged into an earlier one): the timer waits and
    // asks to be woken when it is due.
    Ov_Gui_Glue_RunTimers(app.instance);
    EXPECT_TRUE(g_fired.empty());
    ASSERT_EQ(host().invalidations.size(), 1u);
    // The new delay is the time that remains, not the full 5000 again. The lower bound tolerates
    // up to a second between arming the timer and this run.
    EXPECT_GT(host().invalidations.back(), 4000u);
    EXPECT_LE(host().invalidations.back(), 5000u);
    // Nothing left to wait for: no wake-up.
    app.instance->frozen_clock = 1;
    // The frozen clock makes timer 7 fire early and frees its slot. After the thaw the last run
    // finds nothing armed, so it neither fires nor asks for a frame.
    Ov_Gui_Glue_RunTimers(app.instance);
    app.instance->frozen_clock = 0;
    host().invalidations.clear();
    Ov_Gui_Glue_RunTimers(app.instance);
    EXPECT_EQ(g_fired, std::vector<uint32_t>{7});
    EXPECT_TRUE(host().invalidations.empty());
}

TEST_F(GlueTest, AppEventsReachTheAppQueue) {
    // The message system is started once for the process, even when this test is repeated in the
    // same run.
    static bool vos_ready = false;
    if (!vos_ready) {
        Ov_Vos_Init();
        vos_ready = true;
    }
    int32_t queue = Ov_Vos_MsgQueueCreate("glueTstQ", 4, 32);
    ASSERT_GT(queue, 0);
    app.ctx.app_queue = queue;
    ASSERT_EQ(Ov_Gui_Glue_PostAppEvent(app.instance, 0x1122334455667788ull), 0);
    int16_t type = 0, subtype = -1;
    uint32_t value = 0, length = 0;
    uint8_t payload[32];
    ASSERT_EQ(Ov_Vos_MsgQueueReceive((uint32_t)queue, 0, &type, &subtype, &value, payload,
                                     sizeof payload, &length),
              kov_ok);
    EXPECT_EQ(type, kov_msg_wm);
    EXPECT_EQ(subtype, 0);
    EXPECT_EQ(length, 32u);
    uint32_t kind;
    uint64_t carried;
    // The payload is a plain byte array, so the fields are copied out instead of being read
    // through a cast pointer that might be misaligned.
    memcpy(&kind, payload, 4);
    memcpy(&carried, payload + 16, 8); // the message record's payload
    EXPECT_EQ(kind, 4096u);
    EXPECT_EQ(carried, 0x1122334455667788ull);
    // Queue 0 means the app has no queue: the post returns 22 instead of succeeding.
    app.ctx.app_queue = 0;
    EXPECT_EQ(Ov_Gui_Glue_PostAppEvent(app.instance, 1), 22);
}

TEST_F(GlueTest, UnknownVibrationNamesAreReported) {
    EXPECT_EQ(Ov_Gui_Glue_Vibrate(app.instance, "vibe-ring"), 0);
    EXPECT_EQ(Ov_Gui_Glue_Vibrate(app.instance, nullptr), 0);
    ovtest::Captured out = ovtest::run_captured([&] {
        // reset() switched logging off, and the message checked below goes to the log, so it has
        // to be switched on inside the captured part.
        set_log_enabled(1);
        Ov_Gui_Glue_Vibrate(app.instance, "vibe-rign");
    });
    EXPECT_NE(out.err.find("Error 22 Missing vibra pattern  'vibe-rign'"), std::string::npos)
        << out.err;
}

TEST_F(GlueTest, ErrorsAreFormattedRelativeToTheRootAndSentToTheConsole) {
    char root[256];
    ASSERT_EQ(Ov_Gui_Glue_GetFsRoot(app.instance, root, sizeof root), 0);
    // The root already ends with a slash, so the name is appended directly. The formatter takes
    // the whole root off again, which leaves "Resources/clock/face.png" in the text.
    std::string named = std::string(root) + "Resources/clock/face.png";
    Ov_Gui_Glue_FormatError("./Resources/clock/MAIN.GUI", 12, 2, "Cannot open", named.c_str(),
                            "defs");
    Ov_Gui_Glue_FormatError("source/gravu/libgravu/x", 40, 22, "Bad", nullptr, nullptr);
    ASSERT_EQ(host().console.size(), 2u);
    EXPECT_EQ(host().console[0].source, "./Resources/clock/MAIN.GUI");
    // The console gets one less than the line passed in: 12 becomes 11.
    EXPECT_EQ(host().console[0].line, 11u);
    EXPECT_EQ(host().console[0].text, "Error 2 Cannot open 'Resources/clock/face.png' in defs");
    EXPECT_EQ(host().console[1].source, "");
    EXPECT_EQ(host().console[1].line, 0u);
    EXPECT_EQ(host().console[1].text, "Error 22 Bad");

    char tiny[4];
    // A buffer too small for the root gives 7, while a null buffer is a bad argument and gives 22.
    EXPECT_EQ(Ov_Gui_Glue_GetFsRoot(app.instance, tiny, sizeof tiny), 7);
    EXPECT_EQ(Ov_Gui_Glue_GetFsRoot(app.instance, nullptr, 8), 22);
}

TEST_F(GlueTest, FilesOnDevicePaths) {
    const char *path = "/private/data/glue_test.bin";
    FILE *file = Ov_Gui_Glue_FileOpen(app.instance, path, "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Ov_Gui_Glue_FileWrite(app.instance, "abcdef", 1, 6, file), 6u);
    Ov_Gui_Glue_FileClose(app.instance, file);
    file = Ov_Gui_Glue_FileOpen(app.instance, path, "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Ov_Gui_Glue_FileSize(app.instance, file), 6);
    EXPECT_EQ(Ov_Gui_Glue_FileSeek(app.instance, file, 2, SEEK_SET), 0);
    char buffer[8] = {};
    // Asks for 8 bytes at position 2 of a 6-byte file, so 4 arrive. The buffer starts zeroed and
    // keeps its terminator for the string comparison.
    EXPECT_EQ(Ov_Gui_Glue_FileRead(app.instance, buffer, 1, 8, file), 4u);
    EXPECT_STREQ(buffer, "cdef");
    EXPECT_EQ(Ov_Gui_Glue_FileTell(app.instance, file), 6);
    Ov_Gui_Glue_FileClose(app.instance, file);
    EXPECT_EQ(Ov_Gui_Glue_FileRemove(app.instance, path), 0);
    EXPECT_EQ(Ov_Gui_Glue_FileOpen(app.instance, path, "rb"), nullptr);
    // Resources are read-only for the toolkit's files.
    EXPECT_EQ(Ov_Gui_Glue_FileOpen(app.instance, "/mnt/sysassets/new.bin", "wb"), nullptr);
    // Read straight after the failed open, before another file call can change the stored error.
    EXPECT_EQ(Ov_Gui_Glue_GetErrno(), EACCES);
    EXPECT_EQ(Ov_Gui_Glue_AllocViewImage(app.instance, 100), nullptr);
    // The answer is the size passed in, even for a null image.
    EXPECT_EQ(Ov_Gui_Glue_FreeViewImage(app.instance, nullptr, 100), 100u);
}

GravuInstance *g_debug_instance = nullptr;
// The hook receives an opaque pointer and ignores it; the test chooses the instance through the
// global.
GravuInstance *debug_instance(void *) {
    return g_debug_instance;
}

TEST_F(GlueTest, ViewDebuggingCommands) {
    // kHooks is constant and has no context hook, so the test fills that entry in a copy.
    sOvGuiGlueHooks hooks = kHooks;
    hooks.get_lattix_context = debug_instance;
    g_debug_instance = app.instance;
    Ov_Gui_Glue_SetHooks(&hooks);
    std::vector<uint8_t> large(65536);
    OvGui_LattixCtx_Init(&app.ctx, 10, 0, 0, nullptr, 0, nullptr, large.size(), large.data(), 0, 5);
    // Splits a recorded result into 32-bit numbers so that it can be compared field by field.
    // Bytes beyond the last full group of 4 are dropped.
    auto fields = [](const std::string &result) {
        std::vector<uint32_t> out(result.size() / 4);
        memcpy(out.data(), result.data(), out.size() * 4);
        return out;
    };
    uint8_t pool = 3;
    // 8 is the return value of a handled command, and 12 of one that is not known. What the
    // command found out travels in the recorded result, not in the return value.
    EXPECT_EQ(Ov_Gui_Glue_HandleDebugCommand(&app.ctx, '.', &pool), 8);
    EXPECT_EQ(fields(host().results.back()),
              (std::vector<uint32_t>{0, 7000, 0, 0})); // the glyph pool
    pool = 4;
    Ov_Gui_Glue_HandleDebugCommand(&app.ctx, '.', &pool);
    EXPECT_EQ(fields(host().results.back()), (std::vector<uint32_t>{1, 0, 0, 0}));
    EXPECT_EQ(Ov_Gui_Glue_HandleDebugCommand(&app.ctx, ')', nullptr), 8);
    EXPECT_EQ(fields(host().results.back()), (std::vector<uint32_t>{18, 0, 0}));
    EXPECT_EQ(Ov_Gui_Glue_HandleDebugCommand(&app.ctx, '/', nullptr), 8);
    EXPECT_EQ(host().results.back().size(), 8u);
    size_t sent = host().results.size();
    EXPECT_EQ(Ov_Gui_Glue_HandleDebugCommand(&app.ctx, 'z', nullptr),
              12); // not handled, nothing sent
    EXPECT_EQ(host().results.size(), sent);
    // Without an element id the top view is dumped; with no views there is nothing to dump.
    EXPECT_EQ(Ov_Gui_Glue_HandleDebugCommand(&app.ctx, '&', nullptr), 8);
    EXPECT_EQ(fields(host().results.back()), std::vector<uint32_t>{14});
    host().selector[0] = "clock";
    Ov_Gui_Glue_HandleDebugCommand(&app.ctx, '\'', nullptr);
    // The selector "clock" is found, but there is no view for it to match, so the result starts
    // with the same 14 as before, now followed by four zero fields.
    EXPECT_EQ(fields(host().results.back()), (std::vector<uint32_t>{14, 0, 0, 0, 0}));
    g_debug_instance = nullptr;
}

TEST_F(GlueTest, CancelEndsAPressOnce) {
    g_calls.clear();
    Ov_Gui_Glue_SetPointerButtonCallback(app.instance, on_button);
    // Sets the mark that a first draw would set, so the touch counts as a press and not as a drag.
    app.ctx.pointer_released = 1;
    Ov_Gui_Glue_PointerDownOrDrag(app.instance, 1, 0, 0);
    EXPECT_EQ(Ov_Gui_Glue_PointerCancel(app.instance), 0);
    EXPECT_EQ(app.ctx.pointer_released, 1u);
    Ov_Gui_Glue_PointerUp(app.instance, 2, 0, 0); // the cancel already ended the press
    // No release text appears: the cancel does not go through the button callback, and since it
    // set the released mark, the later up is dropped like a second up.
    EXPECT_EQ(g_calls, std::vector<std::string>{"press 1 0 0,0"});
}

TEST_F(GlueTest, HeapCallsRefuseABadInstance) {
    void *block = Ov_Gui_Glue_Alloc(app.instance, 3, 10);
    ASSERT_NE(block, nullptr);
    // The block may move when it grows, so the returned pointer replaces the old one before it is
    // freed.
    block = Ov_Gui_Glue_Realloc(app.instance, 3, block, 1000);
    ASSERT_NE(block, nullptr);
    Ov_Gui_Glue_Free(app.instance, block);
    // A zeroed record does not carry the instance tag, so the allocation is refused and reported
    // before any heap is used.
    GravuInstance forged{};
    EXPECT_EQ(Ov_Gui_Glue_Alloc(&forged, 3, 10), nullptr);
    EXPECT_EQ(host().errors, std::vector<int>{22});
}

TEST_F(GlueTest, AnErrorReportNamesTheCodeThatReportedIt) {
    // Straight from a caller, and through a guard that reports for the public call it serves.
    GravuInstance forged{};
    // Counts down to the direct ReportError call in the lambda. Adding or removing a line between
    // here and that call means changing the 4, or the expected location no longer matches.
    const uint32_t direct_line = __LINE__ + 4;
    ovtest::Captured out = ovtest::run_captured([&] {
        set_log_enabled(1);
        set_glue_error_hook(Ov_Gui_Glue_ReportError);
        Ov_Gui_Glue_ReportError(2, 0x47505542);
        Ov_Gui_Glue_HeapAlloc(&forged, 3, 10);
    });
    ASSERT_TRUE(out.exited_ok());
    const std::string here =
        std::string("file: ") + __FILE__ + ", line: " + std::to_string(direct_line) + ", func: ";
    EXPECT_NE(out.err.find("func_addr: 0x47505542 lr: 0x00000000, " + here), std::string::npos)
        << out.err;
    // The check that fails sits in a shared guard, yet the report has to name the public function
    // that was called, or it would point every bad instance at the same place.
    EXPECT_NE(out.err.find(", func: Ov_Gui_Glue_HeapAlloc, expr: Critical glue error"),
              std::string::npos)
        << out.err;
    EXPECT_NE(out.err.find("Error 22 Critical glue error in Ov_Gui_Glue_HeapAlloc ("),
              std::string::npos)
        << out.err;
    // The developer's console gets the same line.
    Ov_Gui_Glue_HeapAlloc(&forged, 3, 10);
    ASSERT_FALSE(host().console.empty());
    // rfind with start position 0 can match only at the beginning, so 0 means the text starts with
    // this prefix. The rest of the line is left unchecked.
    EXPECT_EQ(host().console.back().text.rfind("Error 22 Critical glue error in "
                                               "Ov_Gui_Glue_HeapAlloc (",
                                               0),
              0u)
        << host().console.back().text;
}

} // namespace

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The device root is a fresh folder for the file tests, with an app folder of its own.
    std::string folder = ovscratch::make_folder("toolkit_glue_");
    // The folder change comes before Ov_Vfs_Init, which is told only the relative app folder. If
    // either step fails the program ends with 1 before a test can write files into the folder it
    // was started from.
    if (folder.empty() || chdir(folder.c_str()) != 0) return 1;
    Ov_Vfs_Init("apps/1/", nullptr);
    return RUN_ALL_TESTS();
}
