// App manager: its events and listeners, the install transitions of appman_info, app removal
// with everything an app owns, and the start-up that repairs the database.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/stat.h>

#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_app_mgr_private.h"
#include "appmgmt/ovsys_permission_migration.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "gui/ov_gui_app_launcher.h"
#include "host/ov_kv.h"
#include "host/ovsys_process_mgr.h"
#include "host/sim/ov_mmm.h"
#include "host/sim/ov_pkg_mgr.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int16_t kQueueDepth = 5;
constexpr uint8_t kQueuePayload = 4;
constexpr uint32_t kListenerSlots = 4;
constexpr uint32_t kPostAttempts = 200;
constexpr uint32_t kPostRetryMs = 25;
constexpr int32_t kAnswerTimeoutMs = 5000;
// How long an app that was asked to end, or ended as a kill ends it, is given until its thread
// has stopped (a JavaScript app stops at its engine's next step).
constexpr uint32_t kAppEndWaitMs = 5000;
constexpr uint16_t kMaxCountedApps = 39;
constexpr uint32_t kLastInstalledId = 111;
constexpr uint32_t kPercentCap = 100;

// The record log every app gets.
constexpr uint32_t kDefaultLogId = 801;
constexpr uint32_t kDefaultLogRecords = 50400;
constexpr uint32_t kDefaultLogLimit = 280;
constexpr uint32_t kDefaultLogRecordSize = 24;
constexpr uint32_t kLogLimitMax = 480;
constexpr uint32_t kLogRecordOverhead = 4;
constexpr uint32_t kRecordLogKind = 5;
constexpr uint16_t kReservationKvStore = 1;
constexpr uint16_t kReservationLog = 5;

// The path of an app's own key-value store (its id is the store id).
constexpr const char *kAppStorePathFormat = "/mnt/sysassets/lattix_em_kv_%u.bin";

struct __attribute__((packed)) sReservationRow {
    uint16_t type;
    uint32_t id;
    uint32_t record_count;
    uint32_t limit;
    uint16_t record_size;
};

uint32_t s_queue = 0;
uint32_t s_listeners[kListenerSlots];
uint8_t s_listener_count = 0;
uint32_t s_removing = kOvAppIdNone; // the id whose removal runs now
tOvAppmgrStartHook s_start_hook = nullptr;
// Answers still owed to waits that timed out: when they come they answer nothing.
uint32_t s_late_answers = 0;

std::mutex s_wait_lock;

const OvUuid kZeroUuid = {};

// Takes out the answers to earlier waits that timed out, so that none answers a later event.
void prv_drop_late_answers() {
    while (s_late_answers > 0) {
        int16_t type = 0, subtype = 0;
        uint32_t time_value = 0, length = 0;
        uint8_t answer[kQueuePayload];
        if (Ov_Vos_MsgQueueReceive(s_queue, 0, &type, &subtype, &time_value, answer, sizeof answer,
                                   &length) != kov_ok)
            return;
        s_late_answers--;
    }
}

eOvStatus prv_read_info_or_fatal(OvAppmgrInfo *info) {
    if (Ovsys_Appmgr_ReadInfo(info) != kov_ok) OV_APPMGR_FATAL("appman_info cannot be read");
    return kov_ok;
}

// The UUID and type of an id as far as they can be read (zero otherwise).
void prv_identity(uint32_t app_id, OvUuid *uuid, uint8_t *type) {
    memset(uuid, 0, sizeof *uuid);
    *type = 0;
    Ovsys_Appmgr_GetAppUuid(app_id, uuid);
    Ovsys_Appmgr_GetAppType(app_id, type);
}

void prv_print_progress(uint32_t app_id) {
    if (app_id <= kPercentCap) {
        printf("\rCompletion Percentage:  %d%%", (int)app_id);
    } else {
        printf("\rCompletion Percentage:  %d%% (Quorl always gives %d%%)", (int)app_id,
               (int)kLastInstalledId);
    }
    fflush(stdout);
}

// Names the apps that the store or the app folders still hold (not the built-in ones, which come
// back by themselves) into out, as "Name (id 3), id 7, ..."; answers how many there are.
uint32_t prv_describe_apps(char *out, size_t size) {
    uint32_t count = 0;
    size_t used = 0;
    out[0] = '\0';
    for (uint32_t id = 1; id <= kLastInstalledId; id++) {
        uint8_t builtin = 0;
        if (Ovsys_Appmgr_IsBuiltin(id, &builtin) == kov_ok && builtin) continue;
        char name[kOvAppmgrNameSize] = {};
        char folder[32];
        snprintf(folder, sizeof folder, "/system/apps/%u/", id);
        struct stat st;
        char item[64];
        if (Ovsys_Appmgr_GetName(id, name) == kov_ok && name[0]) {
            snprintf(item, sizeof item, "%s (id %u)", name, id);
        } else if (Ov_Vfs_Stat(folder, &st) == 0) {
            snprintf(item, sizeof item, "id %u", id);
        } else {
            continue;
        }
        count++;
        int wrote = snprintf(out + used, size - used, "%s%s", used ? ", " : "", item);
        if (wrote < 0 || (size_t)wrote >= size - used) {
            snprintf(out + size - 4, 4, "...");
            used = size - 1;
        } else {
            used += (size_t)wrote;
        }
    }
    return count;
}

// Says what rebuilding the header loses: every app with its data. A store that never held a
// header nor an app is a new watch's, and starts without a word.
void prv_warn_rebuild(uint32_t status, uint16_t got, const OvAppmgrInfo &info) {
    char apps[320];
    uint32_t count = prv_describe_apps(apps, sizeof apps);
    if (status == kOvAppmgrPropertyMissing && count == 0) return;
    char reason[64];
    if (status == kOvAppmgrPropertyMissing) {
        snprintf(reason, sizeof reason, "is missing");
    } else if (status == kOvAppmgrMoreData) {
        snprintf(reason, sizeof reason, "is damaged (longer than its %u bytes)",
                 (unsigned)sizeof info);
    } else if (status == kov_ok && got != sizeof info) {
        snprintf(reason, sizeof reason, "is damaged (%u of its %u bytes)", (unsigned)got,
                 (unsigned)sizeof info);
    } else if (status == kov_ok) {
        snprintf(reason, sizeof reason, "is of version %u, not %u", (unsigned)info.version,
                 (unsigned)kOvAppmgrInfoVersion);
    } else {
        snprintf(reason, sizeof reason, "cannot be read (status %u)", (unsigned)status);
    }
    if (count == 0) {
        OV_LOGW("App database (store %d): its header (key 0x%04X) %s; it is rebuilt empty, and "
                "no installed app was found to remove",
                (int)kOvAppmgrStoreId, (unsigned)kOvAppmgrInfoKey, reason);
    } else {
        OV_LOGW("App database (store %d): its header (key 0x%04X) %s; it is rebuilt empty, and "
                "every app is removed with its data: %u app%s (%s)",
                (int)kOvAppmgrStoreId, (unsigned)kOvAppmgrInfoKey, reason, (unsigned)count,
                count == 1 ? "" : "s", apps);
    }
}

// Brings appman_info into shape: a header that is missing, damaged (too long, too short or
// unreadable) or outdated removes every app and starts again from an empty one; a good one gets
// its app count checked. A header that cannot be read is rebuilt as a damaged one is: every
// later step reads it, and could only stop the start at each try.
void prv_check_info() {
    OvAppmgrInfo info;
    memset(&info, 0, sizeof info);
    uint16_t got = 0;
    uint32_t status =
        Ov_Kv_Read(Ovsys_Appmgr_GetKvStore(), kOvAppmgrInfoKey, sizeof info, &got, &info);
    bool rebuild = status != kov_ok || got != sizeof info || info.version != kOvAppmgrInfoVersion;
    if (rebuild) {
        prv_warn_rebuild(status, got, info);
        OvAppmgrInfo fresh;
        memset(&fresh, 0, sizeof fresh);
        fresh.version = kOvAppmgrInfoVersion;
        // Written first, so that the removals below find a header to work on.
        if (Ovsys_Appmgr_WriteInfo(&fresh) != kov_ok) OV_APPMGR_FATAL("appman_info write");
        printf("\nCongratulations!  Your Quorl has been selected to take part in an exciting\r\n"
               "new opportunity called %s().\r\n\nThis may take a few minutes.  Thank you for "
               "your patience.\r\n\n",
               "_Appmgr_RemoveAllApps");
        for (uint32_t id = 1; id <= kLastInstalledId; id++) {
            Ovsys_Appmgr_RemoveApp(id);
            prv_print_progress(id);
        }
        printf("\r%59s", "");
        printf("\r%s() is complete.\r\n", "_Appmgr_RemoveAllApps");
        fflush(stdout);
        if (Ovsys_Appmgr_WriteInfo(&fresh) != kov_ok) OV_APPMGR_FATAL("appman_info write");
        return;
    }
    uint16_t registered = 0;
    for (uint32_t id = 0; id < kOvAppIdNone; id++)
        registered += OvUtil_Bits128_Test(&info.registered, id) ? 1 : 0;
    if (info.app_count != registered) {
        info.app_count = registered;
        if (Ovsys_Appmgr_WriteInfo(&info) != kov_ok) OV_APPMGR_FATAL("appman_info write");
    }
}

void prv_remove_pending() {
    OvAppmgrInfo info;
    prv_read_info_or_fatal(&info);
    for (int32_t id = OvUtil_Bits128_FindNextSet(&info.pending, 1);
         id > 0 && id < (int32_t)kOvAppIdNone;
         id = OvUtil_Bits128_FindNextSet(&info.pending, id + 1)) {
        Ovsys_Appmgr_RemoveApp((uint32_t)id);
    }
}

eOvStatus prv_create_log(uint32_t app_id, uint32_t log_id, uint32_t limit, uint32_t records,
                         uint32_t record_size) {
    sReservationRow row = {kReservationLog, log_id, records, limit, (uint16_t)record_size};
    eOvStatus status = Ov_Mmm_CreateStore(app_id, 1, &row);
    if (status == kov_ok)
        status = Ov_Mmm_CreateRecordLog(app_id, log_id, record_size, records, kRecordLogKind);
    return status;
}

// Waits up to the time-out for the listener's answer to the event; false when none came.
bool prv_wait_answer(int16_t event, int32_t timeout_ms) {
    int16_t type = 0, subtype = 0;
    uint32_t time_value = 0, length = 0;
    uint8_t answer[kQueuePayload];
    uint32_t started = Ov_Vos_TimeGetMs();
    while (true) {
        uint32_t waited = Ov_Vos_TimeGetMs() - started;
        int32_t left = waited < (uint32_t)timeout_ms ? timeout_ms - (int32_t)waited : 0;
        eOvStatus status = Ov_Vos_MsgQueueReceive(s_queue, left, &type, &subtype, &time_value,
                                                  answer, sizeof answer, &length);
        if (status == kov_timeout || status == kov_queue_empty) return false;
        if (status != kov_ok) {
            OV_LOGD("status is %u", status);
            OV_APPMGR_FATAL("no answer from the app manager's listener");
        }
        if (type == kOvAppmgrAnswerType && subtype == event) return true;
        if (s_late_answers > 0) {
            // The answer to an earlier wait that timed out.
            s_late_answers--;
            continue;
        }
        OV_APPMGR_FATAL("answer to another app event");
    }
}

// The events before which an app of the id must have ended: its files are replaced or removed
// next.
bool prv_event_ends_app(int16_t event, uint32_t app_id) {
    return (event == kOvAppmgrEventInstallStarting || event == kOvAppmgrEventRemoving) &&
           app_id >= 1 && app_id <= kOvAppIdSystemLast;
}

} // namespace

// -- start-up

void Ovsys_Appmgr_Init() {
    memset(s_listeners, 0, sizeof s_listeners);
    s_listener_count = 0;
    s_removing = kOvAppIdNone;
    s_late_answers = 0;
    // A second start (a test's restart) begins from a fresh queue, as the process would.
    if (s_queue) Ov_Vos_MsgQueueDelete(s_queue);
    int32_t queue = Ov_Vos_MsgQueueCreate("AppMgrQ", kQueueDepth, kQueuePayload);
    if (queue <= 0) OV_APPMGR_FATAL("AppMgrQ cannot be created");
    s_queue = (uint32_t)queue;
    Ovsys_Appmgr_InitDatabase();

    // The utility library's app-UUID helpers reach the database through these lookups.
    static const sOvUtilAppUuidLookups kUuidLookups = {Ovsys_Appmgr_GetAppUuid,
                                                       Ovsys_Appmgr_GetLocalIdByUuid};
    OvUtil_AppUuid_RegisterLookups(&kUuidLookups);

    Ovsys_Appmgr_Lock();
    prv_check_info();
    if (OvUtil_File_MkdirP("/system/apps/", 0) != kov_ok) OV_APPMGR_FATAL("/system/apps/");
    Ovsys_PkgMgr_RecoverUpgrades();
    prv_remove_pending();
    if (Ovsys_Appmgr_SyncBuiltinApps() != kov_ok) OV_APPMGR_FATAL("built-in apps");
    Ovsys_Appmgr_MigratePermissions();
    Ovsys_Appmgr_RefreshUuidIndex();
    Ovsys_Appmgr_Unlock();
    if (s_start_hook) s_start_hook();
}

void Ovsys_Appmgr_SetStartHook(tOvAppmgrStartHook hook) {
    s_start_hook = hook;
}

uint32_t Ovsys_Appmgr_GetQueue() {
    return s_queue;
}

eOvStatus Ovsys_Appmgr_SyncBuiltinApps() {
    for (uint32_t id = 1; id <= kLastInstalledId; id++) {
        OvUuid uuid;
        uint64_t build_id = 0;
        if (Ovsys_Appmgr_GetAppUuid(id, &uuid) != kov_ok ||
            Ovsys_Appmgr_GetBuildId(id, &build_id) != kov_ok)
            continue;
        uint8_t builtin = 0;
        const OvBuiltinAppRow *row = nullptr;
        for (uint32_t r = 0; r < Ovsys_Appmgr_GetBuiltinRowCount(); r++) {
            if (Ovsys_Appmgr_GetBuiltinRow(r)->app_id == id) row = Ovsys_Appmgr_GetBuiltinRow(r);
        }
        bool remove = false;
        if (Ovsys_Appmgr_IsBuiltin(id, &builtin) != kov_ok) {
            remove = true;
        } else if (!builtin) {
            remove = row != nullptr;
        } else {
            OvUuid row_uuid = {};
            if (row) OvUtil_AppUuid_FromBuiltinId(row->builtin_id, &row_uuid);
            remove = !row || !OvUtil_Uuid_IsEqual(&row_uuid, &uuid) || row->build_id != build_id ||
                     !Ovsys_Appmgr_IsAppInstalled(id);
        }
        if (remove && Ovsys_Appmgr_RemoveApp(id) != kov_ok) OV_APPMGR_FATAL("built-in removal");
    }
    for (uint32_t r = 0; r < Ovsys_Appmgr_GetBuiltinRowCount(); r++) {
        const OvBuiltinAppRow *row = Ovsys_Appmgr_GetBuiltinRow(r);
        if (Ovsys_Appmgr_IsAppInstalled(row->app_id)) continue;
        OvUuid uuid;
        OvUtil_AppUuid_FromBuiltinId(row->builtin_id, &uuid);
        Ovsys_Appmgr_Lock();
        OvAppmgrInfo info;
        prv_read_info_or_fatal(&info);
        uint32_t id = row->app_id;
        OvPermissionRecord permissions;
        Ovsys_Permission_InitRecord(&permissions);
        bool ok = Ovsys_Appmgr_BeginInstall(id, &uuid, row->app_type) == kov_ok;
        ok = ok && Ovsys_Appmgr_SetBuiltin(id, 1) == kov_ok &&
             Ovsys_Appmgr_SetSideloaded(id, 0) == kov_ok &&
             Ovsys_Appmgr_SetName(id, row->name) == kov_ok &&
             Ovsys_Appmgr_SetUuid(id, &uuid) == kov_ok &&
             Ovsys_Appmgr_SetBuildId(id, row->build_id) == kov_ok &&
             Ovsys_Appmgr_SetVersion(id, &row->version) == kov_ok &&
             Ovsys_Appmgr_SetAppType(id, row->app_type) == kov_ok &&
             Ovsys_Appmgr_SetJsApp(id, row->js_app) == kov_ok &&
             Ovsys_Appmgr_AllocateStores(id, &row->stores) == kov_ok &&
             Ovsys_Appmgr_SetPermissions(id, &permissions) == kov_ok;
        if (ok) Ovsys_Appmgr_Unlock(); // the level that BeginInstall kept
        ok = ok && Ovsys_Appmgr_FinishInstall(id) == kov_ok;
        if (!ok) OV_APPMGR_FATAL("built-in app cannot be registered");
        Ovsys_Appmgr_Unlock();
    }
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_MigratePermissions() {
    tOvUtilBits128 installed;
    Ovsys_Appmgr_GetInstalledApps(&installed);
    for (uint32_t id = 1; id <= kLastInstalledId; id++) {
        if (!OvUtil_Bits128_Test(&installed, id)) continue;
        OvPermissionRecord record;
        if (Ovsys_Appmgr_GetPermissions(id, &record) != kov_ok) {
            // Without a record the app holds no permission, which is safe; it keeps running.
            OV_LOGE("Permission record of app %u cannot be read; it holds no permissions", id);
            continue;
        }
        if (Ovsys_Permission_IsCurrentVersion(&record)) continue;
        OvPermissionRecord migrated;
        if (!Ovsys_Permission_MigrateTo(&migrated, kOvPermissionRecordVersion, &record) ||
            Ovsys_Appmgr_SetPermissions(id, &migrated) != kov_ok) {
            OV_APPMGR_FATAL("permission record cannot be migrated");
        }
    }
    return kov_ok;
}

// -- listeners and events

eOvStatus Ovsys_Appmgr_RegisterListener(uint32_t queue) {
    if (!Ov_Vos_MsgQueueIsValid(queue)) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    eOvStatus status = kov_no_mem;
    for (uint32_t slot : s_listeners) {
        if (slot == queue) status = kov_ok;
    }
    for (uint32_t i = 0; status != kov_ok && i < kListenerSlots; i++) {
        if (s_listeners[i] == 0) {
            s_listeners[i] = queue;
            s_listener_count++;
            status = kov_ok;
        }
    }
    Ovsys_Appmgr_Unlock();
    return status;
}

eOvStatus Ovsys_Appmgr_UnregisterListener(uint32_t queue) {
    if (queue == 0) return kov_invalid_param;
    Ovsys_Appmgr_Lock();
    for (uint32_t &slot : s_listeners) {
        if (slot == queue) {
            slot = 0;
            s_listener_count--;
        }
    }
    Ovsys_Appmgr_Unlock();
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_WaitAppEnded(uint32_t app_id) {
    if (app_id < 1 || app_id > kOvAppIdSystemLast) return kov_ok;
    if (Ovsys_ProcessMgr_WaitAppEnded(app_id, kAppEndWaitMs)) return kov_ok;
    // Still running (the listener answered without ending it, or there is no listener): it is
    // ended as a kill ends it, and given as long again to stop.
    OV_LOGE("App %u still runs: it is ended now, with the data it last saved", app_id);
    Ov_Gui_Launcher_TerminateApp(app_id);
    if (Ovsys_ProcessMgr_WaitAppEnded(app_id, kAppEndWaitMs)) return kov_ok;
    OV_LOGE("App %u could not be ended: its files are left as they are", app_id);
    return kOvAppmgrAppStillRunning;
}

void _Appmgr_SendMessages(int16_t event, const OvUuid *uuid, uint32_t app_id, uint32_t value,
                          bool wait) {
    // One waiting event at a time: the answers carry nothing but the event code, so two threads
    // that waited together could take each other's answer.
    std::unique_lock<std::mutex> waiting(s_wait_lock, std::defer_lock);
    if (wait) {
        waiting.lock();
        prv_drop_late_answers();
    }
    OvAppEvent payload;
    payload.uuid = uuid ? *uuid : kZeroUuid;
    payload.app_id = app_id;
    payload.value = value;
    for (uint32_t i = 0; i < kListenerSlots; i++) {
        uint32_t queue = s_listeners[i];
        if (!queue) continue;
        eOvStatus status = kov_queue_full;
        for (uint32_t attempt = 0; attempt < kPostAttempts && status == kov_queue_full; attempt++) {
            status = Ov_Vos_MsgQueueSend(queue, kov_msg_appmgr, event, Ov_Vos_TimeGetMs(), &payload,
                                         sizeof payload);
            if (status == kov_queue_full) Ov_Vos_ThreadSleep(kPostRetryMs);
        }
        if (status == kov_queue_full) {
            Ov_Vos_ThreadSleep(kPostRetryMs);
            OV_APPMGR_FATAL("listener queue stays full");
        }
        // A listener whose queue has gone cannot answer; it is not worth stopping the system.
        if (status != kov_ok)
            OV_LOGE("App event %d not posted to queue %u: %u", event, queue, status);
    }
    if (!wait || s_listener_count == 0) return;
    if (prv_wait_answer(event, kAnswerTimeoutMs)) return;
    OV_LOGE("%s: Timed out app response to msg %d ... Are your assets up to date?",
            "_Appmgr_SendMessages", event);
    if (prv_event_ends_app(event, app_id)) {
        // An app slow to end (its unload handler saves on) would go on running beside what
        // replaces it: it is ended as a kill ends it, keeping what it saved last, and the
        // listener answers once it has ended.
        OV_LOGE("App %u has not ended: it is ended now, with the data it last saved", app_id);
        Ov_Gui_Launcher_TerminateApp(app_id);
        if (prv_wait_answer(event, kAnswerTimeoutMs)) return;
    }
    // Waiting longer would hold the caller (the bridge, the control server) for ever on a
    // listener that may never answer: the change goes ahead without the answer, and the caller
    // makes sure that the app has ended (Ovsys_Appmgr_WaitAppEnded).
    OV_LOGE("Going on without the answer to msg %d", event);
    s_late_answers++;
}

void Ovsys_Appmgr_NotifyAppListChanged() {
    _Appmgr_SendMessages(kOvAppmgrEventListChanged, &kZeroUuid, kOvAppIdNone, 0, true);
}

// -- install transitions

eOvStatus Ovsys_Appmgr_AnnounceInstall(uint32_t app_id, const OvUuid *uuid, uint32_t app_type) {
    _Appmgr_SendMessages(kOvAppmgrEventInstallStarting, uuid, app_id, app_type, true);
    return Ovsys_Appmgr_WaitAppEnded(app_id);
}

eOvStatus Ovsys_Appmgr_BeginInstall(uint32_t app_id, const OvUuid *uuid, uint32_t app_type) {
    eOvStatus status = Ovsys_Appmgr_AnnounceInstall(app_id, uuid, app_type);
    if (status != kov_ok) return status;
    return Ovsys_Appmgr_MarkInstallPending(app_id, uuid, app_type);
}

eOvStatus Ovsys_Appmgr_MarkInstallPending(uint32_t app_id, const OvUuid *uuid, uint32_t app_type) {
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    eOvStatus status = Ovsys_Appmgr_ReadInfo(&info);
    if (status != kov_ok) return status;
    if (OvUtil_Bits128_Count(&info.pending) != 0) return kOvAppmgrPending;
    bool upgrade = OvUtil_Bits128_Test(&info.registered, app_id);
    if (upgrade) {
        OvUtil_Bits128_SetBit(&info.upgrade, app_id);
    } else if (!Ov_AppId_IsSystem(app_id) && info.app_count >= kMaxCountedApps) {
        return kOvAppmgrNoFreeId;
    }
    OvUtil_Bits128_SetBit(&info.pending, app_id);
    status = Ovsys_Appmgr_WriteInfo(&info);
    int16_t event = upgrade ? kOvAppmgrEventPendingUpgrade : kOvAppmgrEventPendingInstall;
    _Appmgr_SendMessages(event, uuid, app_id, app_type, false);
    Ovsys_Appmgr_RecordTransition((uint32_t)event, app_id, uuid, status);
    return status;
}

eOvStatus Ovsys_Appmgr_FinishInstall(uint32_t app_id) {
    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    eOvStatus status = Ovsys_Appmgr_ReadInfo(&info);
    if (status != kov_ok) {
        Ovsys_Appmgr_Unlock();
        return status;
    }
    bool upgrade = OvUtil_Bits128_Test(&info.upgrade, app_id);
    if (!upgrade && !Ov_AppId_IsSystem(app_id)) info.app_count++;
    OvUtil_Bits128_SetBit(&info.registered, app_id);
    OvUtil_Bits128_ClearBit(&info.pending, app_id);
    OvUtil_Bits128_ClearBit(&info.upgrade, app_id);
    status = Ovsys_Appmgr_WriteInfo(&info);
    OvUuid uuid;
    uint8_t type = 0, builtin = 0;
    prv_identity(app_id, &uuid, &type);
    Ovsys_Appmgr_IsBuiltin(app_id, &builtin);
    Ovsys_Appmgr_Unlock();
    int16_t event = upgrade ? kOvAppmgrEventUpgraded : kOvAppmgrEventInstalled;
    // Built-in apps come and go silently.
    if (!builtin) _Appmgr_SendMessages(event, &uuid, app_id, type, false);
    Ovsys_Appmgr_RecordTransition((uint32_t)event, app_id, &uuid, status);
    return status;
}

// -- removal

eOvStatus _Appmgr_StartAppRemoval(uint32_t app_id) {
    if (app_id < 1 || app_id > kOvAppIdSystemLast) OV_APPMGR_FATAL("bad id to remove");
    OvUuid uuid = {};
    uint8_t type = 0;
    // An empty slot holds no records to read (a fresh database is cleared id by id): that is
    // what removing it finds, not a fault. A record that is there and cannot be read is one.
    eOvStatus uuid_status = Ovsys_Appmgr_GetAppUuid(app_id, &uuid);
    eOvStatus type_status = Ovsys_Appmgr_GetAppType(app_id, &type);
    if ((uuid_status != kov_ok && uuid_status != kov_kv_key_not_found) ||
        (type_status != kov_ok && type_status != kov_kv_key_not_found)) {
        OV_ASSERT_REPORT(kOvAppmgrAssertType, "kov_ok == status");
    }
    uint32_t found = kOvAppIdNone;
    Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &found);
    _Appmgr_SendMessages(kOvAppmgrEventRemoving, &uuid, found, type, true);
    // The app's files go next: it must have ended.
    eOvStatus ended = Ovsys_Appmgr_WaitAppEnded(app_id);
    if (ended != kov_ok) return ended;

    Ovsys_Appmgr_Lock();
    OvAppmgrInfo info;
    eOvStatus status = Ovsys_Appmgr_ReadInfo(&info);
    if (status != kov_ok) {
        Ovsys_Appmgr_Unlock();
        return status;
    }
    OvUtil_Bits128_SetBit(&info.pending, app_id);
    OvUtil_Bits128_ClearBit(&info.upgrade, app_id);
    if (Ovsys_Appmgr_WriteInfo(&info) != kov_ok)
        OV_ASSERT_REPORT(kOvAppmgrAssertType, "kov_ok == status");
    Ovsys_Appmgr_Unlock();
    _Appmgr_SendMessages(kOvAppmgrEventRemovalPending, &uuid, app_id, type, false);
    Ovsys_Appmgr_RecordTransition(kOvAppmgrEventRemovalPending, app_id, &uuid, 0);
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_RemoveApp(uint32_t app_id) {
    eOvStatus status = _Appmgr_StartAppRemoval(app_id);
    if (status != kov_ok) return status;
    Ovsys_Appmgr_Lock();
    s_removing = app_id;
    uint8_t builtin = 0;
    Ovsys_Appmgr_IsBuiltin(app_id, &builtin);
    OvAppmgrInfo info;
    status = Ovsys_Appmgr_ReadInfo(&info);
    if (status != kov_ok) {
        s_removing = kOvAppIdNone;
        Ovsys_Appmgr_Unlock();
        return status;
    }
    // The identity for the last event is read before the records go.
    OvUuid uuid;
    uint8_t type = 0;
    prv_identity(app_id, &uuid, &type);
    eOvStatus records = Ovsys_Appmgr_DeleteAppRecords(app_id);
    if (records != kov_ok)
        OV_LOGE("Error while removing app properties, err: %d. Continuing", (int)records);
    bool system_id = Ov_AppId_IsSystem(app_id);
    if (!builtin) {
        if (!system_id) {
            Ov_Mmm_Begin();
            if (Ov_Mmm_CloseLoggerRings(app_id) != kov_ok)
                OV_LOGE("Error closing apps' data logger rings. Continuing");
            if (Ov_Mmm_FreeAppStorage(app_id) != kov_ok)
                OV_LOGE(
                    "Error while performing MMM free (may be ok, but probably isn't). Continuing");
            Ov_Mmm_End();
            // The app's own key-value store goes too: a later app with this id must not find
            // the data of this one.
            char store_path[64];
            snprintf(store_path, sizeof store_path, kAppStorePathFormat, app_id);
            if (OvUtil_FileSystem_Exists(store_path)) Ov_Vfs_Remove(store_path);
        }
        Ovsys_Appmgr_Unlock();
        if (Ovsys_Appmgr_DeleteAppDirectories(app_id) != kov_ok)
            OV_LOGE(
                "flash allocation not found while deleting application (may be ok). Continuing");
        Ovsys_Appmgr_Lock();
        // Others may have changed the header while the lock was free.
        if (Ovsys_Appmgr_ReadInfo(&info) != kov_ok) {
            s_removing = kOvAppIdNone;
            Ovsys_Appmgr_Unlock();
            return kov_fail;
        }
    }
    if (OvUtil_Bits128_Test(&info.registered, app_id) && !system_id && !builtin &&
        info.app_count > 0)
        info.app_count--;
    OvUtil_Bits128_ClearBit(&info.registered, app_id);
    OvUtil_Bits128_ClearBit(&info.pending, app_id);
    OvUtil_Bits128_ClearBit(&info.upgrade, app_id);
    eOvStatus written = Ovsys_Appmgr_WriteInfo(&info);
    if (written != kov_ok) OV_LOGE("Error while writing appman_info to KV store file. Continuing");
    s_removing = kOvAppIdNone;
    if (builtin || system_id) {
        Ovsys_Appmgr_ClearCacheEntry(app_id);
        Ovsys_Appmgr_Unlock();
        Ovsys_Appmgr_RecordTransition(kOvAppmgrEventRemoved, app_id, &uuid, written);
        return written;
    }
    Ovsys_Appmgr_ClearCacheEntry(app_id);
    uint32_t deleted =
        Ov_Kv_Delete(Ovsys_Appmgr_GetKvStore(), Ovsys_Appmgr_Key(app_id, kOvAppPropUuid));
    if (deleted != kov_ok)
        ASSERT_Log(kOvAppmgrAssertType, OV_HERE(), __FILE__, __LINE__, "_deleteKey",
                   "kov_ok == status");
    Ovsys_Appmgr_Unlock();
    _Appmgr_SendMessages(kOvAppmgrEventRemoved, &uuid, app_id, type, false);
    Ovsys_Appmgr_RecordTransition(kOvAppmgrEventRemoved, app_id, &uuid, kov_ok);
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_DeleteAppDirectories(uint32_t app_id) {
    if (Ov_AppId_IsSystem(app_id)) return kov_ok;
    OV_LOGD("Deleting app directories %d", (int)app_id);
    char path[64];
    snprintf(path, sizeof path, "/system/apps/%u/", app_id);
    if (OvUtil_File_RemoveTree(path) != kov_ok)
        ASSERT_Log(kOvAppmgrAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_Appmgr_DeleteAppDirectories", "status == kov_ok");
    snprintf(path, sizeof path, "/system/approot/%u/", app_id);
    uint32_t status = OvUtil_File_RemoveTree(path);
    if (status != kov_ok)
        ASSERT_Log(kOvAppmgrAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_Appmgr_DeleteAppDirectories", "status == kov_ok");
    return (eOvStatus)status;
}

eOvStatus Ovsys_Appmgr_MmmDeleteKvStoreCb(uint32_t app_id, uint32_t store_type, uint32_t store_id) {
    OV_LOGD("Deleting DL store, appid: %u type: %d and id: %u", app_id, (int)store_type, store_id);
    if (store_type != kReservationKvStore || Ov_AppId_IsSystem(app_id)) return kov_ok;
    // The platform names no store folder on the desktop.
    OV_ASSERT_REPORT(kOvAppmgrAssertType, "kov_ok == status");
    return kov_fail;
}

// -- stores

eOvStatus Ovsys_Appmgr_CreateAppKvStore(uint32_t app_id) {
    sReservationRow row = {kReservationKvStore, app_id, 0, 0, 0};
    eOvStatus status = Ov_Mmm_CreateStore(app_id, 1, &row);
    if (status != kov_ok) return status;
    int32_t store = 0;
    status = (eOvStatus)Ov_Kv_Open((OvKvStoreId)app_id, &store);
    if (status == kov_ok) Ov_Kv_Close(store);
    return status;
}

eOvStatus Ovsys_Appmgr_CreateAppRecordLog(uint32_t app_id, uint32_t log_id, uint32_t limit,
                                          uint32_t record_count, uint32_t record_size) {
    return prv_create_log(app_id, log_id, limit, record_count, record_size + kLogRecordOverhead);
}

eOvStatus Ovsys_Appmgr_AllocateStores(uint32_t app_id, const OvAppStoreList *stores) {
    if (Ov_AppId_IsSystem(app_id)) return kov_ok;
    if (!stores) return kov_invalid_param;
    eOvStatus status = kov_ok;
    if (stores->kv_store) status = Ovsys_Appmgr_CreateAppKvStore(app_id);
    uint32_t logs = stores->log_count < kOvAppStoreLogsMax ? stores->log_count : kOvAppStoreLogsMax;
    for (uint32_t i = 0; status == kov_ok && i < logs; i++) {
        const OvAppStoreLog &log = stores->logs[i];
        if (log.log_id == kDefaultLogId || log.limit >= kLogLimitMax) return kov_invalid_handle;
        status = Ovsys_Appmgr_CreateAppRecordLog(app_id, log.log_id, log.limit, log.record_count,
                                                 log.record_size);
    }
    if (status == kov_ok)
        status = prv_create_log(app_id, kDefaultLogId, kDefaultLogLimit, kDefaultLogRecords,
                                kDefaultLogRecordSize);
    return status;
}

eOvStatus Ovsys_Appmgr_RemoveIncompatibleApps() {
    Ovsys_Appmgr_Lock();
    tOvUtilBits128 registered;
    Ovsys_Appmgr_GetRegisteredApps(&registered);
    OvLocaleCode locale = Ovsys_Appmgr_CurrentLocale();
    for (uint32_t id = 1; id < kOvAppIdSystem; id++) {
        if (!OvUtil_Bits128_Test(&registered, id)) continue;
        uint8_t builtin = 1;
        if (Ovsys_Appmgr_IsBuiltin(id, &builtin) != kov_ok || builtin) continue;
        bool remove = false;
        for (uint32_t index = 0; index < kOvAppApiEntries && !remove; index++) {
            OvAppApiEntry entry;
            if (Ovsys_Appmgr_GetApiEntry(id, index, &entry) == kov_ok &&
                !Ov_PkgMgr_CheckApiEntry(&entry))
                remove = true;
        }
        bool supported = false;
        eOvStatus status = Ovsys_Appmgr_SupportsLocale(id, locale, &supported);
        if ((status != kov_ok && status != kOvAppmgrMoreData) || (status == kov_ok && !supported))
            remove = true;
        if (remove) Ovsys_Appmgr_RemoveApp(id);
    }
    Ovsys_Appmgr_Unlock();
    return kov_ok;
}

// -- roll-back of a failed install

namespace {

// The header after a failed install: the id is installed again (kept) or left pending for the
// clean-up to remove; it is upgrading no more.
eOvStatus prv_write_failed_install(uint32_t app_id, bool kept) {
    OvAppmgrInfo info;
    prv_read_info_or_fatal(&info);
    if (kept) {
        OvUtil_Bits128_SetBit(&info.registered, app_id);
        OvUtil_Bits128_ClearBit(&info.pending, app_id);
    } else {
        OvUtil_Bits128_ClearBit(&info.registered, app_id);
        OvUtil_Bits128_SetBit(&info.pending, app_id);
    }
    OvUtil_Bits128_ClearBit(&info.upgrade, app_id);
    eOvStatus status = Ovsys_Appmgr_WriteInfo(&info);
    if (status != kov_ok) OV_ASSERT_REPORT(kOvAppmgrAssertType, "status == kov_ok");
    return status;
}

void prv_announce_failed_install(uint32_t app_id, const OvUuid *uuid, uint8_t type,
                                 eOvStatus status) {
    _Appmgr_SendMessages(kOvAppmgrEventInstallFailed, uuid, app_id, type, false);
    Ovsys_Appmgr_RecordTransition(kOvAppmgrEventInstallFailed, app_id, uuid, status);
}

} // namespace

void Ovsys_Appmgr_OnError(uint32_t app_id) {
    if (app_id >= 1 && app_id <= kOvAppIdSystemLast) {
        prv_write_failed_install(app_id, false);
        OvUuid uuid;
        uint8_t type = 0;
        prv_identity(app_id, &uuid, &type);
        eOvStatus status = Ovsys_Appmgr_DeleteAppRecords(app_id);
        if (status != kov_ok) printf("Error while removing app properties: %u\r\n", status);
        Ovsys_Appmgr_ClearCacheEntry(app_id);
        prv_announce_failed_install(app_id, &uuid, type, status);
    }
    Ovsys_Appmgr_ReleaseAllLocks();
}

void Ovsys_Appmgr_AnnounceInstallFailed(uint32_t app_id, eOvStatus status) {
    OvUuid uuid;
    uint8_t type = 0;
    prv_identity(app_id, &uuid, &type);
    prv_announce_failed_install(app_id, &uuid, type, status);
}

eOvStatus Ovsys_Appmgr_OnUpgradeError(uint32_t app_id, const tOvAppmgrRecords *records) {
    Ovsys_Appmgr_Lock();
    eOvStatus restored = Ovsys_Appmgr_RestoreRecords(app_id, records);
    if (restored != kov_ok) OV_LOGE("Records of app %u not restored: %d", app_id, (int)restored);
    eOvStatus status = prv_write_failed_install(app_id, true);
    OvUuid uuid;
    uint8_t type = 0;
    prv_identity(app_id, &uuid, &type);
    Ovsys_Appmgr_ReleaseAllLocks();
    prv_announce_failed_install(app_id, &uuid, type, status);
    return restored != kov_ok ? restored : status;
}

eOvStatus Ovsys_Appmgr_RecoverUpgrade(uint32_t app_id, const tOvAppmgrRecords *records) {
    eOvStatus restored = Ovsys_Appmgr_RestoreRecords(app_id, records);
    if (restored != kov_ok) return restored;
    return prv_write_failed_install(app_id, true);
}
