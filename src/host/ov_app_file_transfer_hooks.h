// Host hooks of the app file transfer: the watch tells its radio; the desktop does nothing.
#pragma once

#include <cstdint>

// After a file was staged for the companion.
void Ov_AppFileTransfer_OnStaged(uint32_t app_id, uint16_t file_id, uint8_t flag);
// After a staged file was taken back.
void Ov_AppFileTransfer_OnUnstaged(uint16_t file_id, uint32_t value);
// After an app was told of a delivered file.
void Ov_AppFileTransfer_OnDelivered(uint32_t app_id, uint16_t file_id);
