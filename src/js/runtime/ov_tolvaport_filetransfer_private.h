// The file-transfer port of the JavaScript runtime: the app's listener registration with the
// app file-transfer service, received files, staged outgoing files and the pending folder.
#pragma once

#include <cstdint>

// Folder of the data an app hands to enqueue() before it is staged.
constexpr const char *kOvJsFileTransferPendingFolder = "/outgoing/pending/";
constexpr uint32_t kOvJsFileTransferNameMax = 64;
constexpr uint32_t kOvJsFileTransferStagedMax = 20;

// Results of Ov_Tolvaport_FileTransfer_TakeNextFile.
enum : uint32_t {
    kOvJsTakeNone = 0,
    kOvJsTakeNotSaved = 1,
    kOvJsTakeSaved = 2,
};

struct tOvJsStagedFile {
    char *name; // a port block the caller frees
    uint32_t file_id;
};

void Ov_Tolvaport_FileTransfer_Init();
void Ov_Tolvaport_FileTransfer_Deinit();
void Ov_Tolvaport_FileTransfer_SetPendingNotice(bool flag);
// At the module's first use: empties the pending folder and replays a new-file notice that
// arrived before the module existed.
void Ov_Tolvaport_FileTransfer_OnModuleCreated();
// Saves the next received file under the name (none: its own name), replacing a file of that
// name; its own name (the part after the last "/") goes to out_received (65 bytes).
uint32_t Ov_Tolvaport_FileTransfer_TakeNextFile(const char *name, char *out_received);
const char *Ov_Tolvaport_FileTransfer_GetPendingFolder();
// 0 staged, 1 failed.
uint32_t Ov_Tolvaport_FileTransfer_Stage(const char *source_path, const char *name,
                                         uint32_t *out_file_id);
void Ov_Tolvaport_FileTransfer_Cancel(uint32_t file_id);
// The staged files of the app (at most 20): the count.
uint32_t Ov_Tolvaport_FileTransfer_ListStaged(tOvJsStagedFile *out /* 20 */);
