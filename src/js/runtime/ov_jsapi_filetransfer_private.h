// Module "file-transfer": files the companion sends to the app (the inbox) and files the app
// sends to the companion (the outbox), with the state of every outgoing transfer.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

// State slot of the module.
enum : uint32_t { kOvJsStateFileTransfer = 11 };

// Transfer states, as readyState names them.
enum : int32_t {
    kOvJsTransferPending = 0,
    kOvJsTransferTransferring = 1,
    kOvJsTransferTransferred = 2,
    kOvJsTransferCanceled = 3,
    kOvJsTransferError = 4,
};

void Ov_JsAPI_FileTransfer_Init();
void Ov_JsAPI_FileTransfer_Deinit();
quoll_value_t Ov_JsAPI_FileTransfer_Get();
// A name for the companion: 1 to 64 characters of the allowed set, not "." and not starting
// with ".."; a refused name is written to the console with the reason.
bool Ov_JsAPI_FileTransfer_IsValidFilename(const char *name);

// Entry points of the app host.
void Ov_JsAPI_FileTransfer_OnOutgoingChange(uint32_t file_id, int32_t new_state);
// The service's event for an outgoing file: the new state, or -1 for an event it does not know.
int32_t Ov_JsAPI_FileTransfer_StateOfEvent(int32_t event);
void Ov_JsAPI_FileTransfer_OnNewFile();
