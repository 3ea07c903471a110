// App file transfer: files that move between an app and its companion on the phone.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// A file has arrived for an app in its "/transfer/" folder (the device path): it moves to the
// app's "/pending/" folder and the app is told. 0; 1 when the path has no "/transfer/" part,
// 3 when the file cannot be moved.
eOvStatus Ov_AppFileTransfer_FileReceived(const char *device_path, uint32_t app_id);
// The phone's answer for a file an app staged for it: 1 delivered, 2 complete, 3 expired,
// 4 failed. 0, or 3 for an event outside 1..4.
eOvStatus Ov_AppFileTransferOutgoing_NotifyApplication(int32_t file_id, uint32_t event);

// Creates the transfer lock, marks the five transfer slots free and starts the bookkeeping.
eOvStatus Ov_AppFileTransfer_Init();
