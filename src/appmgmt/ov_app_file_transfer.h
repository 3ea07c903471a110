// App file transfer: files that arrive for an app from its companion on the phone, and the
// files an app stages for the phone.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Messages of class 43 (kov_msg_appfiletransfer) to a listener.
enum : int16_t {
    kOvAppFileTransferIncoming = 0, // a file is ready in the stage folder (or waits behind one)
    kOvAppFileTransferOutgoing = 1, // an AppFileTransferEvent
};
// What became of a staged outgoing file.
enum : int32_t {
    kOvAppFileTransferStarted = 1,
    kOvAppFileTransferComplete = 2,
    kOvAppFileTransferExpired = 3,
    kOvAppFileTransferRemoved = 4, // withdrawn by the app, or replaced by a file of that name
};
struct AppFileTransferEvent {
    int32_t event;
    int32_t file_id;
};

constexpr uint32_t kOvAppFileTransferListeners = 10;
// The phone's answer for an outgoing file was neither complete nor expire.
constexpr eOvStatus kOvAppFileTransferNoAction = (eOvStatus)4;
constexpr uint32_t kOvAppFileTransferPathSize = 102; // 101 characters and the terminator
constexpr uint32_t kOvAppFileTransferNameMax = 64;
constexpr uint16_t kOvAppFileTransferIdMax = 800;
constexpr uint32_t kOvAppFileTransferStagedMax = 20; // per app
constexpr uint32_t kOvAppFileTransferAppsMax = 40;
constexpr uint32_t kOvAppFileTransferEnumerateMax = 20;
constexpr uint32_t kOvAppFileTransferRecordSize = 99;
constexpr const char *kOvAppFileTransferListPath = "/system/approot/list.dat";

// One staged file as the enumeration hands it out.
struct __attribute__((packed)) StagedFileEntry {
    char name[kOvAppFileTransferNameMax + 1];
    uint16_t file_id;
};

// A record of "/system/approot/list.dat" (99 bytes).
struct __attribute__((packed)) AppFileTransferListRecord {
    uint8_t uuid[16];
    uint64_t build_id; // bit 63 set for a sideloaded app
    uint16_t file_id;
    char name[kOvAppFileTransferNameMax + 1];
    uint32_t size;
    uint32_t crc;
};
static_assert(sizeof(AppFileTransferListRecord) == 99, "a list record is 99 bytes");

// -- incoming files and the listeners
// Creates the lock, frees the ten listener slots and starts the outgoing side; failures are
// fatal.
eOvStatus Ov_AppFileTransfer_Init();
void Ov_AppFileTransfer_Deinit();
// Registers the calling app's queue for class 43: 0; 1 for a queue of 0 or less; 7 when it is
// registered already; 2 when all ten slots are taken; a failed channel open negated.
eOvStatus Ov_AppFileTransfer_RegisterListener(int32_t queue);
eOvStatus Ov_AppFileTransfer_UnregisterListener(int32_t queue);
// Tells the app's listener that a file is ready; nothing when it has none.
void Ov_AppFileTransfer_NotifyIncoming(uint32_t app_id);
// Sends an AppFileTransferEvent to the app's listener; 14 when it has none.
eOvStatus Ov_AppFileTransfer_NotifyOutgoingEvent(uint32_t app_id,
                                                 const AppFileTransferEvent *event);
// A file has arrived for an app in its "/transfer/" folder (the device path): it moves to the
// app's "/stage/" folder, or to "/pending/" while a file of that name is still staged, and the
// app is told. 0; 1 when the path has no "/transfer/" part, 3 when the file cannot be moved.
eOvStatus Ov_AppFileTransfer_FileReceived(const char *device_path, uint32_t app_id);
// For the calling app: an app-data object of the first staged file (its path "/stage/<name>"
// in the buffer), or a negated status: -1 for a buffer under 102 bytes, -14 when none is staged.
int32_t Ov_AppFileTransfer_OpenNextFile(char *buffer, int32_t size);
// Run when the app deletes that object: the file goes, and a pending file of its name moves up.
eOvStatus Ov_AppFileTransfer_FileConsumed(const char *path);
// Moves the file after the marker to the app's stage folder, or to the fallback folder when the
// stage folder holds that name already: 0; 1 without the marker; 3 when it cannot be moved.
eOvStatus Ov_AppFileTransfer_MoveFile(const char *path, uint32_t app_id, const char *marker,
                                      const char *fallback);
// The app's root then "/folder/name": 0; 1 for a buffer under 102 bytes; 3 when it does not fit.
eOvStatus Ov_AppFileTransfer_MakePath(const char *name, uint32_t app_id, const char *folder,
                                      char *buffer, uint32_t size);

// -- outgoing files
// Asks the phone (the control peer) to fetch a staged file: the control server registers it at
// start-up; without one the file simply waits.
typedef eOvStatus (*tOvAppFileTransferPeerRequest)(int32_t file_id, int32_t app_id,
                                                   const char *device_path, const char *name);
void Ov_AppFileTransferOutgoing_SetPeerRequest(tOvAppFileTransferPeerRequest request);
// Creates its lock and rebuilds the id bitmap and the app count from the staging folders.
eOvStatus Ov_AppFileTransferOutgoing_Init();
void Ov_AppFileTransferOutgoing_Deinit();
// For the calling app: stages a copy of the file under the name; 0 and the new file id.
eOvStatus Ovpub_AppFileTransfer_StageOutbound(const char *source_path, const char *name,
                                              uint16_t *out_file_id);
eOvStatus Ov_AppFileTransferOutgoing_UnstageFile(uint16_t file_id);
eOvStatus Ov_AppFileTransferOutgoing_EnumerateStagedFiles(uint32_t max_count,
                                                          StagedFileEntry *entries,
                                                          uint32_t *out_count);
// The phone's answer for a staged file: 1 transfer started, 2 complete, 3 expired, 4 removed;
// 0 also when no app has the id; 3 for another event.
eOvStatus Ov_AppFileTransferOutgoing_NotifyApplication(int32_t file_id, uint32_t event);
// Action 1 completes the file, 2 expires it; anything else answers kOvAppFileTransferNoAction.
eOvStatus Ov_AppFileTransferOutgoing_HandleMobileAction(int32_t file_id, uint32_t action);
eOvStatus Ov_AppFileTransferOutgoing_NotifyMobile();
void Ov_AppFileTransferOutgoing_ClearMobileNotified();
// Rewrites the list of every staged file; the record count, with the list's path in out_path
// (null on failure).
uint32_t Ov_AppFileTransferOutgoing_FreezeList(const char **out_path);
uint32_t Ov_AppFileTransferOutgoing_GetCount();
uint32_t Ov_AppFileTransferOutgoing_Read(int32_t file_id, uint32_t offset, void *buffer,
                                         uint32_t size);
eOvStatus Ov_AppFileTransferOutgoing_GetDetails(int32_t file_id, char *out_name /* 65 */,
                                                uint32_t *out_size);
// "/outgoing/stage/<name>" (the app's view) or "/system/approot/<id>/outgoing/stage/<name>",
// or "/system" + folder + "/" + name, in 256 bytes.
eOvStatus Ov_AppFileTransferOutgoing_MakePath(char *buffer, bool system_form, const char *folder,
                                              uint32_t app_id, const char *name);
