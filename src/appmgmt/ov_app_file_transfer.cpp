// App file transfer, incoming side: files from the phone move from an app's transfer folder to
// its stage folder one name at a time (later ones of the same name wait in its pending folder),
// and the listener queues of apps hear of new files and of their outgoing files.
#include "appmgmt/ov_app_file_transfer.h"

#include <cstdio>
#include <cstring>

#include "appmgmt/appdata/ov_app_data.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovpub_file_stub.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vfs/ovutil_path.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

// Ov_AppFileTransfer_FileReceived moves an arrival with MoveFile and tells the app. The app calls
// OpenNextFile, and deleting the object it gets runs FileConsumed, which lifts a pending file of
// the same name into the stage folder and notifies again. The folders themselves are the queue, so
// nothing about the files is kept in memory. What the calls share is the listener table, guarded
// by s_lock, which Init has to create before the first listener call. The outgoing side sends its
// events through the same table.
constexpr uint32_t kNoOwner = kOvAppIdNone;
constexpr const char *kStageFolder = "/stage/";
constexpr const char *kPendingFolder = "/pending/";
constexpr const char *kTransferMarker = "/transfer/";

struct sListener {
    int32_t owner;   // 127: none
    int32_t channel; // 0: a free slot
};

// The outgoing side has a lock of its own and sends events while holding it, so the order is
// outgoing lock first, then this one. Calling into the outgoing side with this lock held would
// turn the order round and could deadlock.
sOvVosMutex s_lock;
sListener s_listeners[kOvAppFileTransferListeners];

void prv_lock() {
    if (Ov_Vos_MutexLock(&s_lock, kOvVosWaitForever) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppFileTransfer Mutex", 0);
}

void prv_unlock() {
    if (Ov_Vos_MutexUnlock(&s_lock) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppFileTransfer Mutex", 0);
}

// The device path an app's folders hang below: a system process names the app's own root, an
// app reaches its folders relative to its root.
void prv_root(uint32_t app_id, char *out, size_t size) {
    // For app 5 a system process gets "/system/approot/5". An app gets an empty root whatever
    // app_id says, so its paths start at "/stage/" or "/pending/".
    if (Ov_AppId_IsSystem(Ov_Vos_ProcessGetCurrentId())) {
        snprintf(out, size, "%s%u", "/system/approot/", app_id);
    } else {
        out[0] = '\0';
    }
}

// user_data is the slot given to Ov_Vos_MsgChannelOpen. The callback takes s_lock, so a close must
// not be made by code that holds it.
uint32_t prv_on_channel_closed(void *user_data) {
    sListener *listener = (sListener *)user_data;
    prv_lock();
    listener->owner = kNoOwner;
    listener->channel = 0;
    prv_unlock();
    return kov_ok;
}

// Expects s_lock to be held. An app that has registered two queues is reached through the first
// matching slot only.
sListener *prv_listener_of(uint32_t app_id) {
    for (sListener &listener : s_listeners) {
        if (listener.channel != 0 && listener.owner == (int32_t)app_id) return &listener;
    }
    return nullptr;
}

sListener *prv_listener_to(int32_t queue) {
    for (sListener &listener : s_listeners) {
        if (listener.channel != 0 &&
            Ov_Vos_MsgChannelGetQueue(listener.channel, kov_msg_appfiletransfer) == (uint32_t)queue)
            return &listener;
    }
    return nullptr;
}

struct sFirstFile {
    char name[sizeof(OvPubFileWalkEntry::name)];
    bool found;
};

// Returning true goes on to the next entry and false ends the walk, so the first regular file wins
// and folders are passed over.
bool prv_first_file(const OvPubFileWalkEntry *entry, void *user_data) {
    sFirstFile *first = (sFirstFile *)user_data;
    if (!S_ISREG(entry->status.st_mode)) return true;
    snprintf(first->name, sizeof first->name, "%s", entry->name);
    first->found = true;
    return false;
}

} // namespace

eOvStatus Ov_AppFileTransfer_Init() {
    if (Ov_Vos_MutexCreate(&s_lock, "AppFileTransfer Mutex") != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppFileTransfer Mutex", 0);
    for (sListener &listener : s_listeners) listener = {(int32_t)kNoOwner, 0};
    if (Ov_AppFileTransferOutgoing_Init() != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "outgoing file transfer", 0);
    return kov_ok;
}

void Ov_AppFileTransfer_Deinit() {
    Ov_Vos_MutexDelete(&s_lock);
    Ov_AppFileTransferOutgoing_Deinit();
}

eOvStatus Ov_AppFileTransfer_RegisterListener(int32_t queue) {
    if (queue <= 0) return kov_invalid_param;
    prv_lock();
    eOvStatus status = kov_ok;
    sListener *free_slot = nullptr;
    for (sListener &listener : s_listeners) {
        if (listener.channel == 0 && !free_slot) free_slot = &listener;
    }
    // Tested before the free slot, so a queue that is already registered is reported as such even
    // when the table is full.
    if (prv_listener_to(queue)) {
        status = kov_invalid_handle;
    } else if (!free_slot) {
        status = kov_no_mem;
    } else {
        // The lock stays held from the choice of the slot until its fields are set, so no other
        // registration can pick the same slot. The slot lives in a static array, so the pointer
        // stays valid for the close callback.
        int32_t channel = Ov_Vos_MsgChannelOpen((uint32_t)queue, kov_msg_appfiletransfer,
                                                prv_on_channel_closed, free_slot);
        if (channel > 0) {
            free_slot->channel = channel;
            free_slot->owner = (int32_t)Ov_Vos_ProcessGetCurrentId();
        } else {
            // A channel of -2 becomes status 2; a channel of 0 carries no status and is reported
            // as kov_no_mem.
            status = channel < 0 ? (eOvStatus)-channel : kov_no_mem;
        }
    }
    prv_unlock();
    return status;
}

eOvStatus Ov_AppFileTransfer_UnregisterListener(int32_t queue) {
    if (queue <= 0) return kov_invalid_param;
    prv_lock();
    sListener *listener = prv_listener_to(queue);
    int32_t channel = listener ? listener->channel : 0;
    prv_unlock();
    if (channel == 0) return kov_invalid_handle;
    // Closed outside the lock: the channel's close callback takes it to free the slot.
    Ov_Vos_MsgChannelClose(channel);
    prv_lock();
    // The close callback may have freed the slot by now, and another registration may have taken
    // it. The slot is cleared only while it still holds the channel closed here.
    if (listener->channel == channel) {
        listener->owner = (int32_t)kNoOwner;
        listener->channel = 0;
    }
    prv_unlock();
    return kov_ok;
}

void Ov_AppFileTransfer_NotifyIncoming(uint32_t app_id) {
    prv_lock();
    sListener *listener = prv_listener_of(app_id);
    // The send happens under the lock, so the close callback cannot clear the slot between the
    // lookup and the send.
    if (listener)
        Ov_Vos_MsgChannelSend(listener->channel, kov_msg_appfiletransfer,
                              kOvAppFileTransferIncoming, 0, nullptr, 0);
    prv_unlock();
}

eOvStatus Ov_AppFileTransfer_NotifyOutgoingEvent(uint32_t app_id,
                                                 const AppFileTransferEvent *event) {
    if (!event) return kov_invalid_param;
    prv_lock();
    sListener *listener = prv_listener_of(app_id);
    eOvStatus status = kov_not_found;
    if (listener)
        status = Ov_Vos_MsgChannelSend(listener->channel, kov_msg_appfiletransfer,
                                       kOvAppFileTransferOutgoing, 0, event, sizeof *event);
    prv_unlock();
    return status;
}

eOvStatus Ov_AppFileTransfer_MakePath(const char *name, uint32_t app_id, const char *folder,
                                      char *buffer, uint32_t size) {
    if (!name || !folder || !buffer || size < kOvAppFileTransferPathSize) return kov_invalid_param;
    char root[48];
    prv_root(app_id, root, sizeof root);
    int length = snprintf(buffer, size, "%s/%s/%s", root, folder, name);
    // snprintf returns the length the whole path needs, so a cut path is noticed. The limit is 101
    // characters even when the caller's buffer is larger.
    return length < 0 || length >= (int)kOvAppFileTransferPathSize ? kov_fail : kov_ok;
}

eOvStatus Ov_AppFileTransfer_MoveFile(const char *path, uint32_t app_id, const char *marker,
                                      const char *fallback) {
    if (!path || !marker) return kov_invalid_param;
    const char *found = strstr(path, marker);
    if (!found) return kov_invalid_param;
    // For "/system/approot/5/transfer/a.txt" and the marker "/transfer/" this is "a.txt".
    const char *rest = found + strlen(marker);
    // Names come from the peer: one that would lead out of the app's folders moves nowhere.
    if (!OvUtil_Path_IsPlainName(rest)) return kov_invalid_param;
    char root[48], target[kOvVfsPathSize];
    prv_root(app_id, root, sizeof root);
    snprintf(target, sizeof target, "%s%s%s", root, kStageFolder, rest);
    struct stat st;
    OvUtil_FileSystem_EnsureDirectory(target);
    // The stat comes first so that a staged file the app has not consumed yet is not replaced. A
    // rename that fails goes on to the fallback as well.
    if (Ov_Vfs_Stat(target, &st) != 0 && Ov_Vfs_Rename(path, target) == 0) return kov_ok;
    if (!fallback) return kov_fail;
    snprintf(target, sizeof target, "%s%s%s", root, fallback, rest);
    OvUtil_FileSystem_EnsureDirectory(target);
    // One file per name waits in the fallback folder: with a.txt staged and another a.txt pending,
    // a third arrival replaces the pending one.
    if (Ov_Vfs_Stat(target, &st) == 0) Ov_Vfs_Remove(target);
    return Ov_Vfs_Rename(path, target) == 0 ? kov_ok : kov_fail;
}

eOvStatus Ov_AppFileTransfer_FileReceived(const char *device_path, uint32_t app_id) {
    if (!device_path || !strstr(device_path, kTransferMarker)) return kov_invalid_param;
    eOvStatus status =
        Ov_AppFileTransfer_MoveFile(device_path, app_id, kTransferMarker, kPendingFolder);
    if (status == kov_invalid_param) return status;
    if (status != kov_ok) return kov_fail;
    // Sent also when the file went to the pending folder, so a message does not promise a new name
    // in the stage folder.
    Ov_AppFileTransfer_NotifyIncoming(app_id);
    return kov_ok;
}

int32_t Ov_AppFileTransfer_OpenNextFile(char *buffer, int32_t size) {
    if (!buffer || size < (int32_t)kOvAppFileTransferPathSize) return -1;
    uint32_t caller = Ov_Vos_ProcessGetCurrentId();
    char root[48], folder[kOvVfsPathSize];
    prv_root(caller, root, sizeof root);
    snprintf(folder, sizeof folder, "%s/stage", root);
    sFirstFile first = {};
    // A folder can be listed without holding a regular file, so found is checked as well as the
    // scan's result.
    if (Ovpub_File_scandir(folder, prv_first_file, &first) != 0 || !first.found)
        return -(int32_t)kov_not_found;
    if (snprintf(buffer, (size_t)size, "/%s/%s", "stage", first.name) >= size)
        return -(int32_t)kov_not_found;
    // The buffer holds the app's own view of the path, "/stage/<name>", and FileConsumed is handed
    // over as the object's callback.
    return Ov_AppData_NewFromFile(buffer, true, (int32_t)caller, Ov_AppFileTransfer_FileConsumed);
}

eOvStatus Ov_AppFileTransfer_FileConsumed(const char *path) {
    if (!path) return kov_fail;
    // The object's close removed the temporary file already; a file still there goes now.
    struct stat st;
    if (Ov_Vfs_Stat(path, &st) == 0) Ov_Vfs_Remove(path);
    const char *slash = strrchr(path, '/');
    if (!slash || !slash[1]) {
        OV_LOGE("Could not extract filename from %s", path);
        return kov_fail;
    }
    uint32_t app_id = Ov_Vos_ProcessGetCurrentId();
    char root[48], pending[kOvVfsPathSize];
    prv_root(app_id, root, sizeof root);
    snprintf(pending, sizeof pending, "%s%s%s", root, kPendingFolder, slash + 1);
    // The stage name has just been freed, so the pending file can take it. With no fallback, a
    // stage folder that holds the name again makes MoveFile fail; the pending file then stays
    // where it is and no message is sent.
    if (Ov_Vfs_Stat(pending, &st) == 0 &&
        Ov_AppFileTransfer_MoveFile(pending, app_id, kPendingFolder, nullptr) == kov_ok) {
        Ov_AppFileTransfer_NotifyIncoming(app_id);
    }
    return kov_ok;
}
