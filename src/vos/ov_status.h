// Common status codes and message classes shared by every subsystem.
#pragma once

#include <cstdint>

// The unsigned status that system functions return; 0 is success. Each service adds its own
// numeric range next to its code (key-value store 768..770, settings from 832, app manager from
// 1280).
enum eOvStatus : uint32_t {
    kov_ok = 0,
    kov_invalid_param = 1,  // bad argument, bad or foreign queue handle, payload too long
    kov_no_mem = 2,         // no memory or no free slot
    kov_fail = 3,           // general failure
    kov_no_thread = 4,      // no such thread
    kov_end_of_list = 5,    // end of a list
    kov_not_permitted = 6,  // the caller may not do this to the resource
    kov_invalid_handle = 7, // a handle or id that names nothing, or a stale handle
    kov_not_supported = 9,  // the desktop cannot serve this device interface
    kov_nothing_to_do = 13,
    kov_not_found = 14,
    // 15 and 17 mean one thing per owner, which names it in its own header.
    kov_wrong_state = 15, // the call does not fit the state it finds
    kov_list_corrupt = 16,
    kov_in_use = 17,    // taken already: busy, bound, existing, or kept by its owner
    kov_not_ready = 18, // not ready, or shutting down
    kov_buffer_too_small = 22,
    kov_no_space = 28,     // the device's storage has no room left for a write
    kov_queue_full = 256,  // the queue's ring is full; the message was not stored
    kov_queue_empty = 257, // a receive with time-out 0 found the queue empty
    kov_timeout = 259,     // a wait ended at its time-out
    kov_unavailable = 261, // a semaphore taken with time-out 0 was at zero
};

// One number space for message classes (the type of every message) and for the subtype of
// timer-expiry messages, whose subtype names the timer's purpose. A subsystem that adds a class
// takes a number that nothing else uses.
enum eOvMsgId : int16_t {
    kov_msg_altimeter = 3,
    kov_msg_button_timer = 5, // timer purpose: button debounce and hold
    kov_msg_bt_headset = 4,
    kov_msg_charger = 6,
    kov_msg_hrm = 8,
    kov_msg_location = 10,
    kov_msg_gui = 11,      // GUI-thread events (0 frame tick, 2 touch, 3 button)
    kov_msg_launcher = 12, // launcher and app lifecycle (102 shut down)
    kov_msg_timer = 13,    // virtual-OS timer expiry
    kov_msg_goal_met = 17,
    kov_msg_battery = 18,
    kov_msg_altim_service = 20,
    kov_msg_alarm_event = 22,
    kov_msg_alarm_timer = 23, // timer purpose: the alarm manager's minute timers
    kov_msg_alarm_trigger = 24,
    kov_msg_music = 27,
    kov_msg_alarm_mgr = 31,
    kov_msg_appmgr = 35,
    kov_msg_appfiletransfer = 43,
    kov_msg_display = 45,
    kov_msg_button = 46,
    kov_msg_payments = 47,
    kov_msg_gyroscope = 49,
    kov_msg_offwrist = 52,
    kov_msg_wifi = 53,
    kov_msg_process = 54,
    kov_msg_orientation = 55,
    kov_msg_app_idle = 56,
    kov_msg_view_debug = 59,
    kov_msg_setting_changed = 60,
    kov_msg_companion = 61,
    kov_msg_accelerometer = 65,
    kov_msg_autodetect = 68,
    kov_msg_swim_lap = 72,
    kov_msg_wm = 73,
    kov_msg_setting_set = 79,
    kov_msg_gps = 83,
    kov_msg_websocket = 84,
    kov_msg_devbridge = 85,
    // The runtime's notices to its own app (3 is a step of a chunked JPEG decode).
    kov_msg_js_jpeg = 86,
    kov_msg_poll_memory_pressure = 87,
    kov_msg_js_clock_tick = 88,
    kov_msg_js_timer = 89,
    kov_msg_js_geolocation_timeout = 90,
    kov_msg_switchboard_scheduler = 91, // timer purpose: the switchboard scheduler
    kov_msg_js_eval = 93,
    kov_msg_switchboard_endpoint = 94,
    kov_msg_switchboard_store = 95,
    kov_msg_js_run_jobs = 97,
    kov_msg_dictation = 104,
    kov_msg_voice_assistant = 105,
    kov_msg_js_heap_snapshot = 106,
};

// Process ids: 1..111 installed apps, 112..126 the system's own apps (112 the system), 127 none.
constexpr uint32_t kOvAppIdSystem = 112;
constexpr uint32_t kOvAppIdSystemLast = 126;
constexpr uint32_t kOvAppIdNone = 127;
inline bool Ov_AppId_IsSystem(uint32_t id) {
    return id >= kOvAppIdSystem && id <= kOvAppIdSystemLast;
}
