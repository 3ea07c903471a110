// Switchboard endpoints: the service thread's handlers of deletion, dismiss, reply, launch events.
#pragma once

#include <cstdint>
#include <cstdio>

#include "services/ov_switchboard_router.h"
#include "vos/ov_status.h"

// Reply buffers: the reply text of an event 49, and a typed reply with its section's prefix.
constexpr uint32_t kOvSwbReplyBufferSize = 200;
constexpr uint32_t kOvSwbTypedReplyBufferSize = 2000;

// Predefined notification icons and their files.
constexpr uint32_t kOvSwbFirstIcon = 128;
constexpr uint32_t kOvSwbLastIcon = 178;

// Receives the decoded reply text (length bytes in a buffer of buffer_size); negative means the
// reply could not be sent.
typedef int (*tOvSwbReplySender)(void *user, char *buffer, uint32_t length, uint32_t buffer_size);
// Launches the app of a record; 0 when it was launched.
typedef eOvStatus (*tOvSwbAppLauncher)(const uint8_t uuid[16], const char *name);

// Every handler takes the router's payload and releases the reference the router took.
eOvStatus Ov_Switchboard_Endpoint_ResponseMessage(const sOvSwbRouterMsg *event);
eOvStatus Ov_Switchboard_Endpoint_RecordDelete(const sOvSwbRouterMsg *event);
eOvStatus Ov_Switchboard_Endpoint_RecordDeleteBySectionType(const sOvSwbRouterMsg *event);
eOvStatus Ov_Switchboard_Endpoint_DismissAll(const sOvSwbRouterMsg *event);
eOvStatus Ov_Switchboard_Endpoint_AppLaunch(const sOvSwbRouterMsg *event);
eOvStatus Ov_Switchboard_Endpoint_DeviceGeneratedResponse(const sOvSwbRouterMsg *event);

// Sends text appended to the reply prefix of the ResponseMessageExpression section; when that
// fails the section's failure events go out. 0, 3 on any failure, or the section's open status.
eOvStatus Ov_Switchboard_SendResponseMessage(uint32_t swbid, const char *text, uint32_t length);
// Decodes a ResponseMessageExpression body at the file's position and hands its text to the
// sender. 0 sent, -1 decoding failed (or no file or buffer), -2 sending failed (the failure
// events were dispatched for the record).
int Ov_Switchboard_DecodeResponseMessage(FILE *file, uint32_t length, uint32_t record_id,
                                         char *buffer, uint32_t buffer_size,
                                         tOvSwbReplySender sender, void *user);
// Decodes an AppLaunchExpression body and launches its app. 0 launched, -1 decoding failed or an
// argument missing, -2 the launch failed (the failure event was dispatched).
int Ov_Switchboard_DecodeAppLaunch(FILE *file, uint32_t length, uint32_t record_id,
                                   tOvSwbAppLauncher launcher);
// The image file of a predefined icon; 14 for an id outside 128-178, 2 when the path does not
// fit. A null buffer or size 0 is fatal.
eOvStatus Ov_Switchboard_PredefinedImagePath(uint32_t icon_id, char *buffer, uint32_t buffer_size);
