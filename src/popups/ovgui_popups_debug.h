// The popup manager's debug commands (message type kov_msg_view_debug, subtype 40 to the system
// app): the console's popup commands, answered with a 24-byte record.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr int16_t kPopupDebugSubtype = 40;

// 16 bytes: u32 operation; u8 popup id or index; u8 flag; 2 bytes 0; u32 value; 4 bytes 0.
struct sPopupDebugRequest {
    uint32_t operation;
    uint8_t id;
    uint8_t flag;
    uint8_t reserved[2];
    uint32_t value;
    uint32_t unused;
};
static_assert(sizeof(sPopupDebugRequest) == 16, "the request record");

// 24 bytes: u32 status; for operation 3 the entry's descriptor (bytes 8 to 15), its state flags
// (16, 17) and priority (18).
struct sPopupDebugAnswer {
    uint32_t status;
    uint32_t reserved;
    uint64_t descriptor;
    uint16_t flags;
    uint8_t priority;
    uint8_t pad[5];
};
static_assert(sizeof(sPopupDebugAnswer) == 24, "the answer record");

enum : uint32_t {
    kPopupDebugHide = 0,
    kPopupDebugShow = 1,
    kPopupDebugShortcut = 2,
    kPopupDebugQueueEntry = 3,
    kPopupDebugClear = 4,
};

// Runs one request on the host thread and answers the waiting console.
void Ovgui_Popups_HandleDebugCommand(const void *payload);
