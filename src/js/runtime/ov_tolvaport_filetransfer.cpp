// The file-transfer port of the JavaScript runtime: the app's listener registration with the
// app file-transfer service, received files, staged outgoing files and the pending folder.
#include "js/runtime/ov_tolvaport_filetransfer_private.h"

#include <cstdio>
#include <cstring>

#include "appmgmt/appdata/ov_app_data.h"
#include "appmgmt/ov_app_file_transfer.h"
#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_tolvaport_messaging_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"

namespace {

constexpr size_t kPathSize = 256;
// Stage statuses the service answers for refusals it knows.
constexpr int32_t kStageInvalid = 1;
constexpr int32_t kStageNoMemory = 2;
constexpr int32_t kStageBusy = 17;
constexpr int32_t kStageFull = 2849;
// Unstage answers that are not failures: done, or the file had gone already.
constexpr int32_t kUnstageNotFound = 14;

// A new-file notice came before the app required the module (one JavaScript app at a time).
uint8_t s_pending_notice;

} // namespace

void Ov_Tolvaport_FileTransfer_Init() {
    s_pending_notice = 0;
    eOvStatus status = Ov_AppFileTransfer_RegisterListener(Ov_Tolvaport_GetAppQueue());
    if (status != kov_ok)
        OV_LOGE("Failed to register for AppFileTransfer Events [%d]", (int)status);
}

void Ov_Tolvaport_FileTransfer_Deinit() {
    eOvStatus status = Ov_AppFileTransfer_UnregisterListener(Ov_Tolvaport_GetAppQueue());
    if (status != kov_ok) OV_LOGD("Failed to unregister from AppFileTransfer [%d]", (int)status);
}

void Ov_Tolvaport_FileTransfer_SetPendingNotice(bool flag) {
    s_pending_notice = flag ? 1 : 0;
}

void Ov_Tolvaport_FileTransfer_OnModuleCreated() {
    const char *folder = kOvJsFileTransferPendingFolder;
    int32_t dir_id = Ovpub_File_opendir(folder);
    if (dir_id < 0) {
        OV_LOGE("Failed to open directory %s", folder);
    } else {
        // Names are collected first: removing while reading would skip entries.
        char names[kOvJsFileTransferStagedMax][kOvJsFileTransferNameMax + 1];
        bool more = true;
        while (more) {
            uint32_t count = 0;
            OvPubFileDirEntry entry;
            OvPubFileDirEntry *out = nullptr;
            while (count < kOvJsFileTransferStagedMax &&
                   Ovpub_File_readdir(dir_id, &entry, &out) == 0 && out != nullptr) {
                if (strcmp(out->name, ".") == 0 || strcmp(out->name, "..") == 0) continue;
                size_t length = strnlen(out->name, sizeof names[0] - 1);
                memcpy(names[count], out->name, length);
                names[count++][length] = '\0';
            }
            more = count == kOvJsFileTransferStagedMax;
            for (uint32_t i = 0; i < count; i++) {
                char path[kPathSize];
                if (snprintf(path, sizeof path, "%s%s", folder, names[i]) < (int)sizeof path)
                    (void)Ovpub_File_remove(path);
            }
        }
        if (Ovpub_File_closedir(dir_id) != 0) OV_LOGE("Failed to close directory %s", folder);
    }
    if (s_pending_notice) {
        int32_t queue = Ov_Tolvaport_GetAppQueue();
        eOvStatus status = queue > 0 ? Ov_Vos_MsgQueueSend((uint32_t)queue, kOvJsMsgPortNotice,
                                                           kOvJsPortNoticeNewFile, 0, nullptr, 0)
                                     : kov_invalid_handle;
        if (status == kov_ok)
            s_pending_notice = 0;
        else
            OV_LOGE("Failed to notify data sent: status=%d", (int)status);
    }
}

uint32_t Ov_Tolvaport_FileTransfer_TakeNextFile(const char *name, char *out_received) {
    out_received[0] = '\0';
    char path[kOvAppFileTransferPathSize];
    int32_t handle = Ov_AppFileTransfer_OpenNextFile(path, (int32_t)sizeof path);
    if (handle <= 0) return kOvJsTakeNone;
    path[sizeof path - 1] = '\0';
    const char *slash = strrchr(path, '/');
    const char *own = slash ? slash + 1 : path;
    size_t length = strnlen(own, kOvJsFileTransferNameMax);
    memcpy(out_received, own, length);
    out_received[length] = '\0';
    eOvStatus status = Ov_AppData_SaveAs(handle, name ? name : out_received);
    // A handle that could not be saved is deleted too, so it does not hold one of the few
    // app-data objects.
    if (Ov_AppData_IsValid(handle)) Ov_AppData_Delete(handle);
    return status == kov_ok ? kOvJsTakeSaved : kOvJsTakeNotSaved;
}

const char *Ov_Tolvaport_FileTransfer_GetPendingFolder() {
    return kOvJsFileTransferPendingFolder;
}

uint32_t Ov_Tolvaport_FileTransfer_Stage(const char *source_path, const char *name,
                                         uint32_t *out_file_id) {
    uint16_t file_id = 0;
    int32_t status = (int32_t)Ovpub_AppFileTransfer_StageOutbound(source_path, name, &file_id);
    OV_LOGD("FT Stage Outbound: %s = 0x%x, id = %d", source_path, (unsigned)status, (int)file_id);
    *out_file_id = file_id;
    if (status == kov_ok) return 0;
    if (status != kStageInvalid && status != kStageNoMemory && status != kStageBusy &&
        status != kStageFull)
        OV_LOGE("Unexpected status from Ovpub_AppFileTransfer_StageOutbound: 0x%x",
                (unsigned)status);
    return 1;
}

void Ov_Tolvaport_FileTransfer_Cancel(uint32_t file_id) {
    int32_t status = (int32_t)Ov_AppFileTransferOutgoing_UnstageFile((uint16_t)file_id);
    // A refusal here changes nothing for the app: the service's event never comes and the
    // transfer keeps its state.
    if (status != kov_ok && status != kUnstageNotFound)
        OV_LOGE("Failed to cancel file transfer %u: status=%d", (unsigned)file_id, (int)status);
}

uint32_t Ov_Tolvaport_FileTransfer_ListStaged(tOvJsStagedFile *out) {
    StagedFileEntry entries[kOvJsFileTransferStagedMax] = {};
    uint32_t count = 0;
    eOvStatus status = Ov_AppFileTransferOutgoing_EnumerateStagedFiles(kOvJsFileTransferStagedMax,
                                                                       entries, &count);
    if (status != kov_ok) {
        OV_LOGE("Failed to enumerate staged files: status=%d", (int)status);
        return 0;
    }
    if (count > kOvJsFileTransferStagedMax) count = kOvJsFileTransferStagedMax;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; i++) {
        size_t length = strnlen(entries[i].name, sizeof entries[i].name - 1);
        char *name = (char *)Ov_Tolvaport_Malloc(length + 1);
        if (name == nullptr) break;
        memcpy(name, entries[i].name, length);
        name[length] = '\0';
        out[kept].name = name;
        out[kept].file_id = entries[i].file_id;
        kept++;
    }
    return kept;
}
