// Host hooks of the app file transfer: the watch tells its radio; the desktop does nothing.
#include "host/ov_app_file_transfer_hooks.h"

void Ov_AppFileTransfer_OnStaged(uint32_t, uint16_t, uint8_t) {}

void Ov_AppFileTransfer_OnUnstaged(uint16_t, uint32_t) {}

void Ov_AppFileTransfer_OnDelivered(uint32_t, uint16_t) {}
