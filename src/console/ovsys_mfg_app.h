// Console commands of the running apps: the element ids the last "dump" or "xywh" command
// asked an app's GUI for, and the console's way of sending a command to an app.
#pragma once

#include <cstdint>

// Index 0 the element id, 1 the ancestor id (any other index: 1, and an emptied buffer). 14
// for an empty selector (an empty text written, or size 1 without a buffer); without a buffer
// the size needed and 0; with one the text cut to size - 1 and terminated, 2 when it was cut.
uint32_t Ovsys_MfgApp_GetDumpSelector(uint32_t index, char *buffer, uint32_t *in_out_size);

// How long a console command waits for room in an app's queue: a burst of notices in front of
// it delays the command, never costs it.
constexpr uint32_t kOvMfgAppRoomWaitMs = 10000;

// A debug command to an app (Ovpubdnt_App_SendDebugCommand), offered again while the app's
// queue is full, for up to kOvMfgAppRoomWaitMs. Its status.
uint32_t Ovsys_MfgApp_SendDebugCommand(uint32_t app_id, int16_t type, int16_t subtype,
                                       const void *request, uint64_t request_size, void *answer,
                                       uint64_t answer_size);
