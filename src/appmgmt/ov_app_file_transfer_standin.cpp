// Stands in for the app file transfer until it is built: a received file moves from the app's
// "/transfer/" folder to its "/pending/" folder; answers for staged files are accepted.
#include "appmgmt/ov_app_file_transfer.h"

#include <cstdio>
#include <cstring>

#include "vfs/ov_vfs_sim.h"

eOvStatus Ov_AppFileTransfer_FileReceived(const char *device_path, uint32_t app_id) {
    (void)app_id;
    if (!device_path) return kov_invalid_param;
    const char *part = strstr(device_path, "/transfer/");
    if (!part) return kov_invalid_param;
    char pending[kOvVfsPathSize];
    int prefix = (int)(part - device_path);
    if (snprintf(pending, sizeof(pending), "%.*s/pending/%s", prefix, device_path,
                 part + strlen("/transfer/")) >= (int)sizeof(pending))
        return kov_fail;
    char from[kOvVfsPathSize] = "", to[kOvVfsPathSize] = "";
    uint16_t access_class = 0;
    Ov_Vfs_MapPathWithOverlay(device_path, from, &access_class);
    Ov_Vfs_MapPathWithOverlay(pending, to, &access_class);
    if (!from[0] || !to[0] || rename(from, to) != 0) return kov_fail;
    return kov_ok;
}

eOvStatus Ov_AppFileTransferOutgoing_NotifyApplication(int32_t file_id, uint32_t event) {
    (void)file_id;
    return event >= 1 && event <= 4 ? kov_ok : kov_fail;
}

eOvStatus Ov_AppFileTransfer_Init() { return kov_ok; }
