// What the app manager's own files share: its locks, its in-memory state and the install
// transitions of appman_info that the package manager's steps run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "appmgmt/ovsys_app_mgr.h"

// Module type code of the app manager's assertion reports.
constexpr uint32_t kOvAppmgrAssertType = 27;
// Event records of the app manager and the package manager.
constexpr uint32_t kOvAppmgrEventCategory = 9;
constexpr uint32_t kOvAppmgrEventTransition = 48;

// Fatal with the calling place.
#define OV_APPMGR_FATAL(message) OV_Assert_Fatal(__FILE__, __LINE__, __func__, (message), 0)

// Start-up of the database half: clears the cache, (re)creates the locks and opens store 114.
void Ovsys_Appmgr_InitDatabase();
// "AppProp", recursive, without time-out.
void Ovsys_Appmgr_PropLock();
void Ovsys_Appmgr_PropUnlock();
// Releases every level of "AppProp" and "AppMgr" that the calling thread holds.
void Ovsys_Appmgr_ReleaseAllLocks();
void Ovsys_Appmgr_ClearCacheEntry(uint32_t app_id);
// Deletes every record of the id from store 114: 0 or the first failing store status.
eOvStatus Ovsys_Appmgr_DeleteAppRecords(uint32_t app_id);
// Deletes one record of the id (a missing one counts as deleted).
eOvStatus Ovsys_Appmgr_DeleteProperty(uint32_t app_id, uint16_t property);
// Records {event, id, built-in id of the UUID, status} in the event log.
void Ovsys_Appmgr_RecordTransition(uint32_t event, uint32_t app_id, const OvUuid *uuid,
                                   uint32_t status);

// The install transitions. Announce tells the listeners that an install starts and waits for
// the answer: a running app of the id has ended by then (0), or could not be ended
// (kOvAppmgrAppStillRunning, nothing may be touched). Mark takes "AppMgr" (kept on success:
// the property writes that follow release it), refuses a pending install with 1283, marks an
// installed id as upgrading and refuses a new id with 1281 when 39 apps are counted, marks the
// id pending and announces it. Begin is the two in a row. Finish makes the id registered and
// announces it.
eOvStatus Ovsys_Appmgr_AnnounceInstall(uint32_t app_id, const OvUuid *uuid, uint32_t app_type);
eOvStatus Ovsys_Appmgr_MarkInstallPending(uint32_t app_id, const OvUuid *uuid, uint32_t app_type);
eOvStatus Ovsys_Appmgr_BeginInstall(uint32_t app_id, const OvUuid *uuid, uint32_t app_type);
eOvStatus Ovsys_Appmgr_FinishInstall(uint32_t app_id);
// An install that was announced but failed before it changed anything: the listeners are told.
void Ovsys_Appmgr_AnnounceInstallFailed(uint32_t app_id, eOvStatus status);

// The records of an installed app, kept while its upgrade runs: a failed upgrade writes them
// back, so the installed version stays as it was.
struct sOvAppmgrRecordCopy {
    uint16_t property;
    std::string bytes;
};
typedef std::vector<sOvAppmgrRecordCopy> tOvAppmgrRecords;
// Reads every record of the id: 0, or the failing store status.
eOvStatus Ovsys_Appmgr_SaveRecords(uint32_t app_id, tOvAppmgrRecords *out_records);
// Replaces every record of the id with the saved ones: 0, or the first failing store status.
eOvStatus Ovsys_Appmgr_RestoreRecords(uint32_t app_id, const tOvAppmgrRecords *records);
// The roll-back of a failed upgrade: the saved records come back, the id is registered again
// and neither pending nor upgrading (its count unchanged), the listeners are told that the
// install failed, and every level of "AppProp" and "AppMgr" that the caller holds is released.
eOvStatus Ovsys_Appmgr_OnUpgradeError(uint32_t app_id, const tOvAppmgrRecords *records);
// At start-up, with "AppMgr" held: an upgrade cut short by a kill ends as the version it was
// replacing. The saved records come back and the id is registered again, neither pending nor
// upgrading; nobody is told, no listener being registered yet.
eOvStatus Ovsys_Appmgr_RecoverUpgrade(uint32_t app_id, const tOvAppmgrRecords *records);
