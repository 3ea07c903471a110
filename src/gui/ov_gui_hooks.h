// Calls of the GUI core into the layers above it (services, app management, the developer links),
// registered by the start-up; an empty entry does nothing.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct AppLangEntry;

// What the recording of a touch (record_event kind 1) carries: the touch kind in its first byte,
// then the point.
struct sOvGuiTouchRecord {
    uint8_t kind;
    uint8_t unused[3];
    int32_t x;
    int32_t y;
};
static_assert(sizeof(sOvGuiTouchRecord) == 12, "a touch record is 12 bytes");

struct sOvGuiHooks {
    // display and idle services: user activity, touches while the display sleeps, buttons
    void (*display_user_touched)();
    void (*idle_touch_event)();
    void (*idle_button_press)();
    void (*idle_large_object)();
    // the simulator-control notifier: "app.status" and "display.status"
    void (*notify_app_state)(uint32_t app_id, uint32_t state);
    void (*notify_display_event)(int16_t subtype);
    // the developer bridge: whether it is initialised, an error console line, app closed
    bool (*devbridge_initialised)();
    void (*devbridge_console_error)(const char *text);
    void (*devbridge_app_closed)(uint32_t app_id);
    // the app manager: JavaScript apps, installed ids, UUID look-up, the start-up app
    bool (*is_js_app)(uint32_t app_id);
    bool (*is_installed)(uint32_t app_id);
    uint32_t (*local_id_by_uuid)(const char *uuid_text, uint32_t *out_app_id);
    // the local id of the first built-in app and whether it is a clock face; 127 for none
    uint32_t (*startup_app)(bool *out_is_clock_face);
    // the app debug channel's recording
    void (*record_event)(uint8_t kind, uint8_t sub_kind, const void *data, uint32_t length);
    // the app support library: the row of an app's translation tables for the current locale
    // (-1 for none, the locale's code stored) and the check of a loaded table (0 valid)
    int32_t (*lang_find_entry)(uint32_t count, const AppLangEntry *entries, uint32_t *out_code);
    uint32_t (*lang_check_table)(const uint8_t *table, uint32_t size);
    // the console: lets the command that runs finish its output before the program ends
    void (*console_flush)();
    // the display and idle services hear of the wake gestures the console simulates: a quick-view
    // frame coming, wrist up, wrist down, a double tap
    void (*display_quickview_pre_flip)();
    void (*idle_wrist_up)();
    void (*idle_wrist_down)();
    void (*idle_double_tap)();
};

// The table must outlive its use; null clears it.
void Ov_Gui_SetHooks(const sOvGuiHooks *hooks);
const sOvGuiHooks *Ov_Gui_GetHooks();

// The system app's queue ("appq70"): the launcher's and the switcher's; 0 while it does not run.
void Ov_Gui_SystemApp_SetQueue(uint32_t queue);
uint32_t Ov_Gui_SystemApp_GetQueue();
