// Key service: delivers the desktop keyboard and the mouse pointer to the app in front.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// The window-manager messages the key service posts (class 73) to its client queue, 32 bytes.
// A key, subtype 0.
struct sOvKeyMessage {
    uint64_t kind; // 15
    uint32_t zero;
    uint8_t unused1[4];
    int32_t event;     // 9 key down, 65 key up
    int32_t key_code;  // the window's key codes
    int32_t modifiers; // 1 shift, 2 control, 4 alt
    uint8_t unused2[4];
};
static_assert(sizeof(sOvKeyMessage) == 32, "a window-manager message is 32 bytes");

// The pointer moved without a pressed button, subtype 73.
struct sOvPointerMessage {
    uint64_t kind; // 13
    uint32_t zero;
    uint8_t unused1[4];
    uint16_t x; // screen pixels
    uint16_t y;
    uint32_t touch_kind; // 0x200, a hover
    uint32_t time_ms;
    uint8_t unused2[4];
};
static_assert(sizeof(sOvPointerMessage) == 32, "a window-manager message is 32 bytes");

constexpr uint64_t kOvWmMessageKey = 15;
constexpr uint64_t kOvWmMessageTouch = 13;
constexpr uint32_t kOvWmTouchHover = 0x200;
constexpr int16_t kOvKeySubtypeKey = 0;
constexpr int16_t kOvKeySubtypePointer = 73;

// Registers the key and pointer callbacks with the window service and creates the service's
// lock; called at start-up before the window opens.
void Ov_ServiceKey_Init();
// One client at a time: the queue of the app in front. Registering the same queue again updates
// it; a second queue, or unregistering a queue that is not registered, is fatal. 0.
eOvStatus Ov_ServiceKey_RegisterClient(uint32_t queue);
eOvStatus Ov_ServiceKey_UnregisterClient(uint32_t queue);
// Unregisters the callbacks, closes every client channel and destroys the lock.
void Ov_ServiceKey_Stop();

// The window's close button asks this handler (the launcher's "leave the foreground app") to
// act; the start-up registers it. Without one the close button does nothing.
typedef eOvStatus (*tOvServiceKeyCloseHandler)();
void Ov_ServiceKey_SetCloseHandler(tOvServiceKeyCloseHandler handler);
