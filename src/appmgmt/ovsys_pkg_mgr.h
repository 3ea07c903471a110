// Package manager: the install pipeline of app bundles, its asset installer and the stored
// install results.
#pragma once

#include <cerrno>
#include <cstdint>

#include "appmgmt/ov_app_bundle.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "vos/ov_status.h"

// Results of the pipeline that its callers tell apart (besides 0 and a step's own code).
constexpr eOvStatus kOvPkgMgrAlreadyInstalled = (eOvStatus)8;  // nothing was changed
constexpr eOvStatus kOvPkgMgrNotPermitted = kov_not_permitted; // sideloading this type is off
constexpr eOvStatus kOvPkgMgrTooLarge = kov_buffer_too_small;  // 22: the bundle is too large
constexpr eOvStatus kOvPkgMgrNoFreeId = kOvAppmgrNoFreeId;
constexpr eOvStatus kOvPkgMgrPending = kOvAppmgrPending;
constexpr eOvStatus kOvPkgMgrWriteFailed = (eOvStatus)2851; // a file write failed (quota)
constexpr eOvStatus kOvPkgMgrNoSpace = kov_no_space;        // the device has no room left
// The result of a file write that failed with the errno: a full device (or the user's disk
// quota) says so, any other failure is a failed write.
inline eOvStatus Ovsys_PkgMgr_WriteFailure(int error) {
    return error == ENOSPC || error == EDQUOT ? kOvPkgMgrNoSpace : kOvPkgMgrWriteFailed;
}
// Further codes of the install steps.
constexpr eOvStatus kOvPkgMgrRemoveFailed = (eOvStatus)2850; // a partial-update file stays
constexpr eOvStatus kOvPkgMgrTargetFailed = (eOvStatus)2854; // an asset folder or file failed
// The bundle copy cannot be opened.
constexpr eOvStatus kOvPkgMgrOpenFailed = kOvAppBundleOpenFailed;

// The client id of the developer bridge's and the console's installs.
constexpr uint8_t kOvPkgMgrClientSideload = 255;

// Check modes of Ovsys_PkgMgr_CheckBundle.
enum : uint32_t {
    kOvPkgMgrCheckNone = 0,
    kOvPkgMgrCheckIdentity = 1, // size, global id and type only
    kOvPkgMgrCheckAll = 2,
};

struct OvBundleTypeSteps;
struct sOvPkgMgrUpgrade;

// One install as the steps see it.
struct sOvPkgMgrInstall {
    OvAppBundle *bundle;
    const OvBundleTypeSteps *type;
    uint8_t client;
    uint32_t app_id;   // 0 until allocate_local_id has picked it
    uint8_t installed; // is_installed: the same build is installed already
    uint8_t pending;   // install_or_removal_pending: some id is pending
    uint8_t untouched; // start failed before it changed anything: nothing to roll back
    // Over an installed app: what its failure puts back (its records and files).
    sOvPkgMgrUpgrade *upgrade;
};

// Why the last install failed: the step (its text in the log), its install status, the code,
// and what the step told of the cause ("" when nothing). Callers read it while they hold
// "PkgMgr"; every install starts it afresh.
struct OvPkgMgrFailure {
    const char *step; // null when the last install did not fail
    uint32_t install_status;
    eOvStatus code;
    char detail[192];
};
const OvPkgMgrFailure *Ovsys_PkgMgr_GetLastFailure();
// A step tells why it fails, before it returns its code.
void Ovsys_PkgMgr_SetFailureDetail(const char *format, ...) __attribute__((format(printf, 1, 2)));

typedef eOvStatus (*tOvPkgMgrCheckStep)(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                        uint8_t client);
typedef eOvStatus (*tOvPkgMgrInstallStep)(sOvPkgMgrInstall *install);
// Asked about every asset path: full device path, the entry's path, the length of the prefix.
typedef bool (*tOvPkgMgrAssetPathCheck)(const char *full_path, const char *entry_path,
                                        uint32_t prefix_length);
// Told of every reported install error: code, app id, client, install status.
typedef void (*tOvPkgMgrEventCallback)(uint32_t code, uint32_t app_id, uint32_t client,
                                       uint32_t install_status);

// A bundle type: its fixed values and its step functions. An empty step is skipped as if it
// succeeded.
struct OvBundleTypeSteps {
    char name_prefix[24]; // names of bundles nested in one of this type, followed by an index
    uint32_t sideload_flag_key;
    uint32_t reserved_value;
    uint32_t type_code;
    tOvPkgMgrEventCallback on_event;
    tOvPkgMgrCheckStep size_check;
    tOvPkgMgrCheckStep global_id_check;
    tOvPkgMgrCheckStep type_check;
    tOvPkgMgrCheckStep api_check;
    tOvPkgMgrCheckStep permission_check;
    tOvPkgMgrCheckStep locale_check;
    tOvPkgMgrInstallStep is_installed;
    tOvPkgMgrInstallStep install_or_removal_pending;
    tOvPkgMgrInstallStep allocate_local_id;
    tOvPkgMgrInstallStep start;
    tOvPkgMgrInstallStep allocate_and_install_to_flash;
    tOvPkgMgrInstallStep remove_existing_assets;
    tOvPkgMgrInstallStep install_assets_to_filesystem;
    tOvPkgMgrAssetPathCheck asset_path_check;
    tOvPkgMgrInstallStep register_with_manager;
    tOvPkgMgrInstallStep allocate_stores;
    tOvPkgMgrInstallStep finish;
    eOvStatus (*clean)();
    void (*on_error)(uint32_t app_id);
};

// The one bundle type of this system: app bundles (ZIP archives with "manifest.json").
const OvBundleTypeSteps *Ovsys_PkgMgr_AppBundleType();

// Start-up and the lock.
// Creates the "PkgMgr" mutex; a failure is fatal.
// At start, before pending ids are removed: every upgrade that a kill cut short ends as the
// version it was replacing, with the app's data kept; the upgrade copies are then removed.
void Ovsys_PkgMgr_RecoverUpgrades();
void Ovsys_PkgMgr_Init();
// Take (without time-out) and release "PkgMgr"; callers of the pipeline hold it for a whole
// install. Failures are fatal.
void Ovsys_PkgMgr_Lock();
void Ovsys_PkgMgr_Unlock();

// Folders an install no longer needs (the assets it replaces, the copy an upgrade kept) are
// moved aside in one rename and removed once the install has been answered: removing a tree
// file by file costs more than the rest of the step, and nobody waits for it. Discard removes
// the folder at once when it cannot be moved; a folder that is not there counts as removed.
uint32_t Ovsys_PkgMgr_Discard(const char *folder);
// Removes what installs have discarded (takes "PkgMgr"). The developer bridge and the console
// call it once an install's answer is out; start-up removes whatever a kill left.
void Ovsys_PkgMgr_EmptyDiscarded();

// The pipeline.
// Runs every check, then the install steps with the client id's low byte; the first failure
// or 0 (8 when the same build is installed already).
eOvStatus Ovsys_PkgMgr_InstallBundle(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                     uint32_t client);
eOvStatus Ovsys_PkgMgr_CheckBundle(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                   uint32_t client, uint32_t mode);
// 1 for a null bundle or type.
eOvStatus Ovsys_PkgMgr_RunInstallSteps(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                       uint32_t client);
bool Ovsys_PkgMgr_BundleHasType(OvAppBundle *bundle, uint32_t type_bit);
// Opens the first nested bundle of the type; true when one was opened.
bool Ovsys_PkgMgr_FindNestedBundle(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                   OvAppBundle *out_bundle);

// The asset installer.
eOvStatus Ovsys_PkgMgr_DeleteExistingAssets(OvAppBundle *bundle, uint32_t app_id,
                                            const OvBundleTypeSteps *type);
// Copies every entry into the app's asset folder (mode 1) or only lists the entries (mode 0).
eOvStatus Ovsys_PkgMgr_InstallAssetsFromBundle(OvAppBundle *bundle, uint32_t app_id, uint32_t mode,
                                               const OvBundleTypeSteps *type);
// "/system/apps/<id>/assets/" + the entry name (backslashes become slashes) in 1025 bytes;
// 41 when the type's asset path check refuses the result.
eOvStatus Ovsys_PkgMgr_MakeAssetPath(char *out_path, const char *entry_name, uint32_t app_id,
                                     const OvBundleTypeSteps *type);
// Whether the bundle holds exactly the files of the installed app, byte for byte (by the
// digests of its asset manifest); true when the app has no asset manifest to tell by.
bool Ovsys_PkgMgr_BundleMatchesInstalled(OvAppBundle *bundle, uint32_t app_id);
// The remove_existing_assets step of the app bundle type.
eOvStatus Ovsys_PkgMgr_RemoveExistingAssetsStep(sOvPkgMgrInstall *install);
// The app bundle type's asset path check: refuses entry names that would leave the app's asset
// folder (empty names, absolute paths, backslashes, ".." parts).
bool Ovsys_PkgMgr_AssetPathIsSafe(const char *full_path, const char *entry_path,
                                  uint32_t prefix_length);
// Logs and records an install error, tells the type's event callback and, with clean set,
// runs its clean step; answers the code (nothing happens for 0).
eOvStatus Ovsys_PkgMgr_ReportInstallError(eOvStatus code, const OvBundleTypeSteps *type,
                                          uint32_t app_id, uint32_t client, uint32_t status,
                                          bool clean);
// Told of the install progress in percent (4, 8, ... 96, each higher than any reported before).
typedef void (*tOvPkgMgrProgressHook)(uint32_t percent);
void Ovsys_PkgMgr_SetProgressHook(tOvPkgMgrProgressHook hook);

// Install results: the staged and the failed builds, kept in store 112 key 289.
constexpr uint32_t kOvInstallResultEntries = 47;
constexpr uint8_t kOvInstallSiteBundle = 4;
struct __attribute__((packed)) OvInstallResultEntry {
    OvUuid uuid; // all zero: a free entry
    uint64_t build_id;
    uint32_t site; // low byte the site code; bits 8..23 two bytes of site detail
};
static_assert(sizeof(OvInstallResultEntry) == 28, "entries are stored as 28 bytes");
// Where an install came from: its site code, whether failures are logged, and the two bytes
// of detail that the site reports for a bundle.
struct OvInstallSite {
    uint8_t code;
    uint8_t enabled;
    uint16_t (*detail)(OvAppBundle *bundle);
};

// Opens store 112 and checks the record; a missing or damaged one is written back cleared.
// Fatal when the store cannot be opened or the record not written.
void Ovsys_PkgMgr_ResultsInit();
// The start-up's name for the same.
void Ovsys_PkgMgr_LoadInstallResults();
eOvStatus Ovsys_PkgMgr_ClearAllResults();
eOvStatus Ovsys_PkgMgr_ClearStaged();
eOvStatus Ovsys_PkgMgr_ClearFailed();
eOvStatus Ovsys_PkgMgr_AddStaged(const OvInstallResultEntry *entry);
eOvStatus Ovsys_PkgMgr_MarkFailed(const OvInstallResultEntry *entry);
eOvStatus Ovsys_PkgMgr_RemoveStaged(const OvInstallResultEntry *entry);
eOvStatus Ovsys_PkgMgr_RemoveFailed(const OvInstallResultEntry *entry);
// Copies every used entry whose site code is the filter (0: all) into out_entries, which holds
// kOvInstallResultEntries entries.
eOvStatus Ovsys_PkgMgr_ListStaged(uint8_t site, OvInstallResultEntry *out_entries,
                                  uint32_t *out_count);
eOvStatus Ovsys_PkgMgr_ListFailed(uint8_t site, OvInstallResultEntry *out_entries,
                                  uint32_t *out_count);
eOvStatus Ovsys_PkgMgr_IsStaged(const OvInstallResultEntry *entry, bool *out_flag);
bool Ovsys_PkgMgr_HasStagedForSite(uint8_t site);
bool Ovsys_PkgMgr_HasFailedForSite(uint8_t site);
eOvStatus Ovsys_PkgMgr_LogInstallFailureForSite(OvAppBundle *bundle, const OvInstallSite *site);
// Records a result record as a diagnostic event.
eOvStatus Ovsys_PkgMgr_RecordResult(const void *result_record);
