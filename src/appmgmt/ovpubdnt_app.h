// The app debug-command channel: a system test sends a running app a command as an ordinary
// message and waits for the bytes it answers; and the recording of input and app events.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// How long a sender waits for the app's answer.
constexpr uint32_t kOvDebugCommandTimeoutMs = 10000;
constexpr uint16_t kOvDebugRecordingVersion = 1;

// Posts {type, subtype, time, payload} to the app's queue and waits for its result, which is
// copied into the result buffer (zero-filled beyond it). 0 when the app answered; 1 when a
// pointer and its size do not go together; 14 when the app does not run; 259 (the buffer
// zero-filled) when no answer came in time; a failed post's status.
eOvStatus Ovpubdnt_App_SendDebugCommand(uint32_t app_id, int16_t type, int16_t subtype,
                                        const void *payload, uint64_t payload_size, void *result,
                                        uint64_t result_size);
// Called by the app that received a command: 0 when the result was copied; 2 when it is larger
// than the sender expects (the sender gets zeros); 7 when no command waits for this app; 1 for
// a pointer without a size or the reverse. The sender is woken in every case.
eOvStatus Ovpubdnt_App_DebugCommandResult(const void *result, uint64_t size);
// Records events into a file: a 20-byte header {u16 version, the device address text}, then
// records {u8 length, u8 kind 1..2, u8 sub-kind 0..3, u8 0, u32 ms} and their payload.
eOvStatus Ovpubdnt_App_StartRecording(const char *device_path);
eOvStatus Ovpubdnt_App_RecordEvent(uint8_t kind, uint8_t sub_kind, const void *data,
                                   uint32_t length);
eOvStatus Ovpubdnt_App_StopRecording();
