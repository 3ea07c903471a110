// Package manager: the table-driven install pipeline of app bundles, its check and install steps
// and their roll-back.
#include "appmgmt/ovsys_pkg_mgr.h"

#include <dirent.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_app_mgr_private.h"
#include "appmgmt/ovsys_permission_migration.h"
#include "appmgmt/ovsys_pkg_mgr_upgrade_private.h"
#include "host/ov_event_log.h"
#include "host/sim/ov_mmm.h"
#include "host/sim/ov_pkg_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"

namespace {

// The bound is exclusive: prv_size_check refuses a total of 10485761 bytes or more and lets
// 10485760 pass, which is why its message prints the limit minus 1.
constexpr uint32_t kJsBundleSizeLimit = 0xA00001; // a JavaScript bundle holds at most 10 MiB
constexpr uint32_t kEventTypeVersion = 18;
constexpr uint32_t kEventTypeSuccess = 12;
constexpr uint32_t kNestedBundlesMax = 40;
constexpr uint32_t kStoreRowsMax = 12;
constexpr uint16_t kSettingUserClockface = 34;
constexpr uint32_t kPathSize = 128;

// The reserved UUIDs that no bundle may carry: the system's and the one after it.
const OvUuid kReservedUuids[] = {
    {{0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x2e, 0x5d,
      0x94}},
    {{0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x40, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x2e, 0x5d,
      0x94}},
};

// The storage manager's reservation row.
struct __attribute__((packed)) sReservationRow {
    // Packing puts id at offset 2 and makes a row 16 bytes. With natural alignment two bytes would
    // be inserted after type, and two more at the end, giving 20.
    uint16_t type;
    uint32_t id;
    uint32_t record_count;
    uint32_t limit;
    uint16_t record_size;
};

// Created by Ovsys_PkgMgr_Init and reached through Ovsys_PkgMgr_Lock and Ovsys_PkgMgr_Unlock. The
// check and install runners do not take it themselves.
sOvVosMutex s_lock;
// One record shared by all installs. Ovsys_PkgMgr_InstallBundle clears it, a step may write the
// detail text, and prv_log_failure fills in the rest when a step fails.
OvPkgMgrFailure s_failure;

// Where discarded folders wait for their removal, each under a number of its own.
constexpr const char *kDiscardFolder = "/system/staging/discard/";

// Install statuses of the steps, in the log line and in the event record.
enum : uint32_t {
    // prv_log_failure passes these numbers on as the event type as well, so changing one changes
    // both the log line and the recorded event.
    kStatusSize = 50,
    kStatusGlobalId = 27,
    kStatusType = 28,
    kStatusApi = 29,
    kStatusPermission = 1,
    kStatusLocale = 30,
    kStatusIsInstalled = 24,
    kStatusPending = 23,
    kStatusAllocateId = 2,
    kStatusStart = 3,
    kStatusRegister = 8,
    kStatusFlash = 9,
    kStatusRemoveAssets = 52,
    kStatusInstallAssets = 25,
    kStatusStores = 26,
    kStatusFinish = 11,
};

void prv_record(uint32_t type, const void *data, uint32_t length) {
    Ov_EventLog_Record(nullptr, kOvAppmgrEventCategory, type, data, length);
}

// Logs a failed step with its install status and records it.
void prv_log_failure(eOvStatus code, const char *step, uint32_t app_id, uint32_t client,
                     uint32_t status) {
    s_failure.step = step;
    s_failure.install_status = status;
    s_failure.code = code;
    // A step that named no cause may have met one in the bundle (a manifest field, an entry).
    if (!s_failure.detail[0])
        snprintf(s_failure.detail, sizeof s_failure.detail, "%s", Ov_AppBundle_GetLastError());
    if (s_failure.detail[0]) OV_LOGA("Install failure: %s", s_failure.detail);
    OV_LOGA("Error %d at install step %s", (int)code, step);
    OV_LOGA("Installer error %d for appid %d, client %d with install status %d", (int)code,
            (int)app_id, (int)client, (int)status);
    // The failure event carries two 32-bit words, a zero and the status code. The failed step is
    // told only by the event type.
    uint32_t record[2] = {0, code};
    prv_record(status, record, sizeof record);
}

// "ll-cc", or "ll" for a language alone.
const char *prv_locale_text(OvLocaleCode code, char *out /* 6 bytes */) {
    // The code packs four letters, the first in the top byte: 0x656E5553 gives "en-US". With
    // 0x656E0000 the third letter is zero, so the dash is overwritten by a terminator and "en"
    // remains.
    out[0] = (char)(code >> 24);
    out[1] = (char)(code >> 16);
    out[2] = '-';
    out[3] = (char)(code >> 8);
    out[4] = (char)code;
    out[5] = '\0';
    if (!out[3]) out[2] = '\0';
    return out;
}

// Why a bundle's build id cannot be taken, whichever step meets it first.
constexpr char kBuildIdRefused[] = "manifest.json: \"buildId\" is missing or is not a number";

// Names the manifest field whose value the app's records could not take.
void prv_explain_register_failure(OvAppBundle *bundle) {
    // The failed setter is not known here, so the bundle's fields are read again in turn and the
    // first one that cannot be read is named. When all three read well, the general text about the
    // app's records is used.
    char name[kOvAppmgrNameSize];
    uint64_t build_id = 0;
    int32_t count = 0;
    if (Ov_AppBundle_GetName(bundle, name) != kov_ok) {
        Ovsys_PkgMgr_SetFailureDetail("manifest.json: \"name\" is missing or empty");
    } else if (Ov_AppBundle_GetBuildId(bundle, &build_id) != kov_ok) {
        Ovsys_PkgMgr_SetFailureDetail("%s", kBuildIdRefused);
    } else if (Ov_AppBundle_GetLocaleCount(bundle, &count) != kov_ok) {
        Ovsys_PkgMgr_SetFailureDetail("manifest.json: \"i18n\" cannot be read");
    } else {
        Ovsys_PkgMgr_SetFailureDetail("the app's records cannot be written");
    }
}

bool prv_has_uuid(const OvUuid *uuid, const OvUuid *list, size_t count) {
    for (size_t i = 0; i < count; i++) {
        if (OvUtil_Uuid_IsEqual(uuid, &list[i])) return true;
    }
    return false;
}

// -- check steps

eOvStatus prv_size_check(OvAppBundle *bundle, const OvBundleTypeSteps *, uint8_t) {
    uint8_t js = 0;
    if (Ov_AppBundle_IsJsBundle(bundle, &js) != kov_ok) return kov_fail;
    // The limit is on the sum of the unpacked entry sizes, not on the size of the archive. Bundles
    // that are not JavaScript have no limit here.
    if (js && bundle->zip.total_uncompressed >= kJsBundleSizeLimit) {
        Ovsys_PkgMgr_SetFailureDetail("its entries hold %u bytes, at most %u are allowed",
                                      bundle->zip.total_uncompressed, kJsBundleSizeLimit - 1);
        return kOvPkgMgrTooLarge;
    }
    return kov_ok;
}

eOvStatus prv_global_id_check(OvAppBundle *bundle, const OvBundleTypeSteps *, uint8_t) {
    OvUuid uuid;
    eOvStatus status = Ov_AppBundle_GetUuid(bundle, &uuid);
    if (status != kov_ok || OvUtil_Uuid_IsNullOrZero(&uuid)) {
        // A bundle without a readable manifest has told why already.
        if (!Ov_AppBundle_GetLastError()[0])
            Ovsys_PkgMgr_SetFailureDetail("manifest.json: \"uuid\" is missing, zero or no UUID");
        return kov_fail;
    }
    // Runs only once the UUID is known to be readable and not zero. A reserved UUID gets a status
    // of its own, kov_invalid_handle, where an unusable one gives kov_fail.
    if (prv_has_uuid(&uuid, kReservedUuids, sizeof kReservedUuids / sizeof kReservedUuids[0])) {
        char text[kOvUuidTextSize];
        Ovsys_PkgMgr_SetFailureDetail("manifest.json: \"uuid\" %s is reserved for the system",
                                      OvUtil_Uuid_ToString(&uuid, text));
        return kov_invalid_handle;
    }
    return kov_ok;
}

eOvStatus prv_type_check(OvAppBundle *bundle, const OvBundleTypeSteps *, uint8_t) {
    int32_t type = 0;
    // Types 16 to 19 pass, both ends included. A type that cannot be read fails the same way as
    // one outside the range.
    if (Ov_AppBundle_GetAppType(bundle, &type) != kov_ok || type < 16 || type > 19) {
        Ovsys_PkgMgr_SetFailureDetail(
            "manifest.json: \"appType\" is neither \"app\" nor \"clockface\"");
        return kov_fail;
    }
    return kov_ok;
}

eOvStatus prv_api_check(OvAppBundle *bundle, const OvBundleTypeSteps *, uint8_t) {
    uint8_t js = 0;
    // A JavaScript bundle needs no API list. If the kind cannot be read, the bundle is treated as
    // a native one and its list is still checked.
    if (Ov_AppBundle_IsJsBundle(bundle, &js) == kov_ok && js) return kov_ok;
    OvAppApiList list;
    if (Ov_AppBundle_GetApiList(bundle, &list) != kov_ok) return kov_fail;
    // The count comes from the bundle, so it is cut to the size of the entries array before it is
    // used as a loop bound.
    uint32_t count = list.count < kOvAppApiEntries ? list.count : kOvAppApiEntries;
    for (uint32_t i = 0; i < count; i++) {
        if (!Ov_PkgMgr_CheckApiEntry(&list.entries[i])) return kov_fail;
    }
    return kov_ok;
}

eOvStatus prv_permission_check(OvAppBundle *bundle, const OvBundleTypeSteps *type, uint8_t) {
    int32_t app_type = 0;
    eOvStatus status = Ov_AppBundle_GetAppType(bundle, &app_type);
    if (status != kov_ok) return status;
    OvPermissionRecord record;
    OvRequestedPermissions requested;
    status = Ov_AppBundle_GetPermissions(bundle, &record);
    if (status != kov_ok) return status;
    status = Ov_AppBundle_GetRequestedPermissions(bundle, &requested);
    if (status != kov_ok) return status;
    // Only these two types have their permissions held to the allowed bits and to ids 1 to 11; an
    // id of 12 would refuse such a bundle. Other types skip that test but meet the sideload rule
    // below.
    bool third_party = app_type == kOvAppTypeApp || app_type == kOvAppTypeClockFace;
    if (third_party && (!Ovsys_Permission_InternalBitsAllowed(1, &record) ||
                        !Ovsys_Permission_RequestedIdsValid(1, &requested))) {
        Ovsys_PkgMgr_SetFailureDetail(
            "manifest.json: \"requestedPermissions\" asks for permissions apps cannot hold");
        return kov_invalid_handle;
    }
    uint8_t sideloaded = 0;
    if (Ov_PkgMgr_GetSideloadFlag(bundle, type->sideload_flag_key, &sideloaded) != kov_ok)
        return kov_fail;
    // The policy is read for every bundle that gets this far, so a failed read stops the install
    // even when the bundle is not sideloaded. The policy bit itself matters only for a sideloaded
    // bundle that is neither an app nor a clock face.
    uint16_t policy = 0;
    status = Ovsys_Appmgr_GetSideloadFlags(&policy);
    if (status != kov_ok) return status;
    if (sideloaded && !third_party && !(policy & kOvSideloadOtherTypes))
        return kOvPkgMgrNotPermitted;
    return kov_ok;
}

eOvStatus prv_locale_check(OvAppBundle *bundle, const OvBundleTypeSteps *, uint8_t) {
    uint8_t all = 0;
    if (Ov_AppBundle_SupportsAllLocales(bundle, &all) == kov_ok && all) return kov_ok;
    int32_t count = 0;
    if (Ov_AppBundle_GetLocaleCount(bundle, &count) != kov_ok) return kov_fail;
    // An empty locale list restricts nothing, so the bundle passes. This also keeps a zero or
    // negative count away from the allocation below.
    if (count <= 0) return kov_ok;
    OvLocaleCode *codes = (OvLocaleCode *)malloc(sizeof(OvLocaleCode) * (size_t)count);
    if (!codes) return kov_no_mem;
    eOvStatus status = Ov_AppBundle_GetLocaleList(bundle, count, codes);
    // A list reported as not found counts as a match, like an empty one. After any other failed
    // read the loop does not run, found stays false and the check fails.
    bool found = status == kov_not_found;
    OvLocaleCode current = Ovsys_Appmgr_CurrentLocale();
    for (int32_t i = 0; status == kov_ok && i < count; i++) found = found || codes[i] == current;
    free(codes);
    if (!found) {
        char text[6];
        Ovsys_PkgMgr_SetFailureDetail("manifest.json: \"i18n\" does not list the watch's locale %s",
                                      prv_locale_text(current, text));
    }
    return found ? kov_ok : kov_fail;
}

// -- install steps

eOvStatus prv_is_installed(sOvPkgMgrInstall *install) {
    // The answer goes into install->installed, while the returned status only tells whether the
    // question could be answered. The runner turns a set flag into kOvPkgMgrAlreadyInstalled.
    OvUuid uuid;
    eOvStatus status = Ov_AppBundle_GetUuid(install->bundle, &uuid);
    if (status != kov_ok) return status;
    uint32_t app_id = kOvAppIdNone;
    install->installed = 0;
    // A UUID without a local id belongs to a new app: installed stays 0 and the install goes on.
    if (Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) != kov_ok) return kov_ok;
    uint64_t bundle_build = 0, stored_build = 0;
    uint8_t bundle_sideloaded = 0, stored_sideloaded = 0;
    status = Ov_AppBundle_GetBuildId(install->bundle, &bundle_build);
    if (status != kov_ok) {
        // An upgrade is told from a reinstall by its build id.
        Ovsys_PkgMgr_SetFailureDetail("%s", kBuildIdRefused);
        return status;
    }
    status = Ovsys_Appmgr_GetBuildId(app_id, &stored_build);
    if (status == kov_ok)
        status = Ov_PkgMgr_GetSideloadFlag(install->bundle, install->type->sideload_flag_key,
                                           &bundle_sideloaded);
    if (status == kov_ok) status = Ovsys_Appmgr_IsSideloaded(app_id, &stored_sideloaded);
    if (status != kov_ok) return status;
    // A sideloaded bundle does not replace an app that was installed otherwise, nor the reverse.
    // The app is reported as installed whatever the build ids are.
    if ((bundle_sideloaded != 0) != (stored_sideloaded != 0)) {
        install->installed = 1;
    } else {
        // With stored build 7, a bundle of build 8 gives 0 and goes on as an upgrade. Build 7
        // again gives 1, unless the app manager does not report the app as installed; then the
        // install is run again.
        install->installed = bundle_build == stored_build && Ovsys_Appmgr_IsAppInstalled(app_id);
    }
    return kov_ok;
}

eOvStatus prv_install_or_removal_pending(sOvPkgMgrInstall *install) {
    OvAppmgrInfo info;
    eOvStatus status = Ovsys_Appmgr_ReadInfo(&info);
    if (status != kov_ok) return status;
    // Only notes that some app is still marked pending. The runner acts on it by calling the clean
    // step before a local id is allocated.
    install->pending = OvUtil_Bits128_Count(&info.pending) != 0;
    return kov_ok;
}

eOvStatus prv_allocate_local_id(sOvPkgMgrInstall *install) {
    OvUuid uuid;
    eOvStatus status = Ov_AppBundle_GetUuid(install->bundle, &uuid);
    if (status != kov_ok) return status;
    // Look-up and allocation happen under one hold of the lock, so no other holder can give this
    // UUID an id between the two.
    Ovsys_Appmgr_Lock();
    uint32_t app_id = kOvAppIdNone;
    if (Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) == kov_ok) {
        status = kov_ok; // an upgrade keeps its id
    } else {
        status = Ovsys_Appmgr_AllocateLocalId(&app_id);
    }
    Ovsys_Appmgr_Unlock();
    if (status == kov_ok) install->app_id = app_id;
    return status;
}

// An upgrade keeps the installed version aside once the announcement has been answered: by
// then the switcher has ended the app, which saves nothing more while it is kept.
eOvStatus prv_keep_if_upgrade(sOvPkgMgrInstall *install) {
    OvAppmgrInfo info;
    eOvStatus status = Ovsys_Appmgr_ReadInfo(&info);
    if (status == kov_ok && OvUtil_Bits128_Test(&info.registered, install->app_id) &&
        !Ov_AppId_IsSystem(install->app_id))
        status = Ovsys_PkgMgr_KeepInstalled(install);
    // If the info cannot be read or the installed version cannot be set aside, the install counts
    // as not having changed anything, and prv_install_failed only tells the listeners. After
    // success a later failure has to be rolled back.
    install->untouched = status != kov_ok;
    return status;
}

// The order matters: the announcement ends the running app, then the installed version is set
// aside, and only then is the install marked pending. Setting it aside earlier would let the app
// still save data into the version being kept.
eOvStatus prv_start(sOvPkgMgrInstall *install) {
    OvUuid uuid = {};
    int32_t type = 0;
    // The results of these two reads are not looked at, so both variables start zeroed and a
    // failed read passes zeros on. prv_allocate_local_id has already read the same UUID
    // successfully by this point.
    Ov_AppBundle_GetUuid(install->bundle, &uuid);
    Ov_AppBundle_GetAppType(install->bundle, &type);
    eOvStatus status = Ovsys_Appmgr_AnnounceInstall(install->app_id, &uuid, (uint32_t)type);
    if (status != kov_ok) {
        Ovsys_PkgMgr_SetFailureDetail("the running app could not be ended");
        install->untouched = true;
        return status;
    }
    status = prv_keep_if_upgrade(install);
    if (status != kov_ok) return status;
    status = Ovsys_Appmgr_MarkInstallPending(install->app_id, &uuid, (uint32_t)type);
    if (status == kOvAppmgrPending)
        Ovsys_PkgMgr_SetFailureDetail("another install or removal is under way");
    return status;
}

// Must be entered with the app manager's lock held: the step releases that lock at its end but
// takes only the property lock. This is why it has to run directly after start, before any step
// that expects the lock to be free.
eOvStatus prv_register_with_manager(sOvPkgMgrInstall *install) {
    OvAppBundle *bundle = install->bundle;
    uint32_t id = install->app_id;
    Ovsys_Appmgr_PropLock();
    uint8_t sideloaded = 0, js = 0, all_locales = 0;
    char name[kOvAppmgrNameSize];
    OvAppVersion version;
    OvUuid uuid;
    uint64_t build_id = 0;
    int32_t app_type = 0;
    // The setters are chained with &&, so the first failure stops the chain and leaves ok false.
    // The later blocks test ok and are skipped, which leads straight to the failure exit.
    bool ok = Ovsys_Appmgr_SetBuiltin(id, 0) == kov_ok &&
              Ov_PkgMgr_GetSideloadFlag(bundle, install->type->sideload_flag_key, &sideloaded) ==
                  kov_ok &&
              Ovsys_Appmgr_SetSideloaded(id, sideloaded) == kov_ok &&
              Ov_AppBundle_GetName(bundle, name) == kov_ok &&
              Ovsys_Appmgr_SetName(id, name) == kov_ok;
    if (ok) {
        // An unreadable kind is stored as not JavaScript rather than failing the step, in line
        // with prv_api_check and the flash step.
        if (Ov_AppBundle_IsJsBundle(bundle, &js) != kov_ok) js = 0;
        OV_LOGD(js ? "Installing a JS App" : "Installing a C App");
        ok = Ovsys_Appmgr_SetJsApp(id, js) == kov_ok &&
             Ov_AppBundle_GetVersion(bundle, &version) == kov_ok &&
             Ovsys_Appmgr_SetVersion(id, &version) == kov_ok &&
             Ov_AppBundle_GetUuid(bundle, &uuid) == kov_ok &&
             Ovsys_Appmgr_SetUuid(id, &uuid) == kov_ok &&
             Ov_AppBundle_GetBuildId(bundle, &build_id) == kov_ok &&
             Ovsys_Appmgr_SetBuildId(id, build_id) == kov_ok &&
             Ov_AppBundle_GetAppType(bundle, &app_type) == kov_ok &&
             Ovsys_Appmgr_SetAppType(id, (uint8_t)app_type) == kov_ok &&
             Ov_AppBundle_SupportsAllLocales(bundle, &all_locales) == kov_ok &&
             Ovsys_Appmgr_SetLocaleIndependent(id, all_locales) == kov_ok;
    }
    int32_t locale_count = 0;
    if (ok) ok = Ov_AppBundle_GetLocaleCount(bundle, &locale_count) == kov_ok && locale_count >= 0;
    if (ok) {
        // Room for at least one code is asked for, because malloc of zero bytes may return null,
        // and a bundle without locales would then look like a failed allocation.
        OvLocaleCode *codes = (OvLocaleCode *)malloc(sizeof(OvLocaleCode) *
                                                     (size_t)(locale_count ? locale_count : 1));
        ok = codes && (locale_count == 0 ||
                       Ov_AppBundle_GetLocaleList(bundle, locale_count, codes) == kov_ok);
        // Display names are appended one by one below, so those of an older version are deleted
        // first; otherwise an upgrade would add to them.
        ok = ok && Ovsys_Appmgr_SetLocaleList(id, (uint32_t)locale_count, codes) == kov_ok &&
             Ovsys_Appmgr_DeleteDisplayNames(id) == kov_ok;
        // Every listed locale needs a readable name. The first one without it ends the loop with
        // ok false, and the codes are still freed afterwards.
        for (int32_t i = 0; ok && i < locale_count; i++) {
            char localized[kOvAppmgrNameSize];
            ok = Ov_AppBundle_GetNameForLocale(bundle, codes[i], localized) == kov_ok &&
                 Ovsys_Appmgr_AppendDisplayNameByLocale(id, codes[i], localized) == kov_ok;
        }
        free(codes);
    }
    if (ok) {
        OvAppApiList list;
        ok = Ov_AppBundle_GetApiList(bundle, &list) == kov_ok;
        // After a failed read count becomes kOvAppApiEntries, but ok is false by then, so the loop
        // does not start. Otherwise it is the smaller of the listed count and the array size.
        uint32_t count = ok && list.count < kOvAppApiEntries ? list.count : kOvAppApiEntries;
        for (uint32_t i = 0; ok && i < count && list.count; i++)
            ok = Ovsys_Appmgr_SetApiEntry(id, &list.entries[i], i) == kov_ok;
    }
    // Stays kov_fail until the requested permissions have been stored, so the value returned at
    // the end is kov_ok only when that last required record was written.
    eOvStatus result = kov_fail;
    if (ok) {
        OvPermissionRecord record;
        OvRequestedPermissions requested;
        if (Ov_AppBundle_GetPermissions(bundle, &record) != kov_ok ||
            Ov_AppBundle_GetRequestedPermissions(bundle, &requested) != kov_ok) {
            OV_LOGE("Invalid permissions in bundle");
            return kov_fail;
        }
        ok = Ovsys_Appmgr_SetPermissions(id, &record) == kov_ok;
        result = ok ? Ovsys_Appmgr_SetRequestedPermissions(id, &requested) : kov_fail;
        ok = ok && result == kov_ok;
    }
    if (ok) {
        // A look the bundle does not give must not be left over from an older version.
        char icon[kPathSize];
        // The icon and the wipe color are optional: a failed read deletes the stored property and
        // the step goes on. Failing to store a value that was read does fail the step.
        eOvStatus status = Ov_AppBundle_GetIconFile(bundle, icon);
        if (status == kov_ok) {
            ok = Ovsys_Appmgr_SetIconFile(id, icon) == kov_ok;
        } else {
            OV_LOGD("Icon file get failure (%d).", (int)status);
            Ovsys_Appmgr_DeleteProperty(id, kOvAppPropIconFile);
        }
        char wipe[8];
        status = Ov_AppBundle_GetWipeColor(bundle, wipe);
        if (status == kov_ok) {
            // The leading ok keeps a failure from storing the icon; a plain assignment would
            // overwrite it with the result for the color.
            ok = ok && Ovsys_Appmgr_SetWipeColor(id, wipe) == kov_ok;
        } else {
            OV_LOGD("Wipe color get failure (%d).", (int)status);
            Ovsys_Appmgr_DeleteProperty(id, kOvAppPropWipeColor);
        }
    }
    // On failure both locks stay held: the roll-back releases them.
    if (!ok) {
        prv_explain_register_failure(bundle);
        return kov_fail;
    }
    // The property lock was taken last and is released first. Both must be free before the
    // following steps, which work on files and stores.
    Ovsys_Appmgr_PropUnlock();
    Ovsys_Appmgr_Unlock();
    return result;
}

eOvStatus prv_allocate_and_install_to_flash(sOvPkgMgrInstall *install) {
    uint32_t id = install->app_id;
    OvAppmgrInfo info;
    if (Ovsys_Appmgr_ReadInfo(&info) != kov_ok) OV_APPMGR_FATAL("appman_info cannot be read");
    char path[kPathSize];
    // On an upgrade the old bundle file is deleted up front. A JavaScript bundle is not copied
    // below, so without this the app.bundle of an earlier native version would stay in the folder.
    if (OvUtil_Bits128_Test(&info.upgrade, id) && !Ov_AppId_IsSystem(id)) {
        OV_LOGD("Upgrading app %d", (int)id);
        snprintf(path, sizeof path, "/system/apps/%u/bin/app.bundle", id);
        if (OvUtil_FileSystem_Exists(path) && Ov_Vfs_Remove(path) != 0) return kov_fail;
    }
    snprintf(path, sizeof path, "/system/apps/%u/bin/", id);
    uint32_t status = OvUtil_File_MkdirP(path, 0);
    if (status != kov_ok) return (eOvStatus)status;
    uint8_t js = 0;
    // Only a JavaScript bundle skips the copy; one whose kind cannot be read is copied like a
    // native bundle. The bin folder has to exist before this, hence the order.
    if (Ov_AppBundle_IsJsBundle(install->bundle, &js) != kov_ok || !js) {
        snprintf(path, sizeof path, "/system/apps/%u/bin/app.bundle", id);
        eOvStatus copied = Ov_AppBundle_CopyTo(install->bundle, path, 0, "wb");
        if (copied != kov_ok) return copied;
    }
    // Made for both kinds of bundle. For app 40 the step leaves /system/apps/40/bin/ and
    // /system/approot/40/.
    snprintf(path, sizeof path, "/system/approot/%u/", id);
    return (eOvStatus)OvUtil_File_MkdirP(path, 0);
}

eOvStatus prv_install_assets_to_filesystem(sOvPkgMgrInstall *install) {
    return Ovsys_PkgMgr_InstallAssetsFromBundle(install->bundle, install->app_id, 1, install->type);
}

eOvStatus prv_allocate_stores(sOvPkgMgrInstall *install) {
    uint32_t id = install->app_id;
    OvAppmgrInfo info;
    if (Ovsys_Appmgr_ReadInfo(&info) != kov_ok) OV_APPMGR_FATAL("appman_info cannot be read");
    OvAppStoreList stores;
    // Reservations are set again only when the app is marked as an upgrade. A first install goes
    // straight to the allocation at the end.
    if (OvUtil_Bits128_Test(&info.upgrade, id)) {
        if (Ov_AppBundle_GetStoreList(install->bundle, &stores) != kov_ok) return kov_fail;
        uint32_t logs =
            stores.log_count < kOvAppStoreLogsMax ? stores.log_count : kOvAppStoreLogsMax;
        // Counts one constant row, one for a key-value store if there is one, and one per log. A
        // key-value store with 10 logs needs 12 rows and fits; with 11 logs it needs 13 and the
        // step fails before the array is written.
        uint32_t rows_needed = 1 + (stores.kv_store ? 1 : 0) + stores.log_count;
        if (rows_needed > kStoreRowsMax) {
            OV_LOGD("Passed in a buffer that is too small to fit all stores");
            return kov_fail;
        }
        sReservationRow rows[kStoreRowsMax];
        uint32_t n = 0;
        rows[n++] = {5, 801, 50400, 280, 24};
        if (stores.kv_store) rows[n++] = {1, stores.kv_store, 0, 0, 0};
        for (uint32_t i = 0; i < logs; i++) {
            const OvAppStoreLog &log = stores.logs[i];
            // Each log is reserved with four bytes more per record than the bundle states: records
            // of 20 bytes are entered as 24.
            rows[n++] = {5, log.log_id, log.record_count, log.limit,
                         (uint16_t)(log.record_size + 4)};
        }
        // The rows are handed over first and applied second. If either call fails, the step ends
        // before any store is allocated.
        if (Ov_Mmm_SetReservations(id, rows) != kov_ok || Ov_Mmm_ApplyReservations(id) != kov_ok)
            return kov_fail;
    }
    // Read again because the list was filled above only for an upgrade; a first install has not
    // read it yet.
    eOvStatus status = Ov_AppBundle_GetStoreList(install->bundle, &stores);
    if (status != kov_ok) return status;
    return Ovsys_Appmgr_AllocateStores(id, &stores);
}

eOvStatus prv_finish(sOvPkgMgrInstall *install) {
    // Comes first so that a clock face becomes active only after its install has been completed.
    // If this fails, the settings are left alone.
    eOvStatus status = Ovsys_Appmgr_FinishInstall(install->app_id);
    if (status != kov_ok) return status;
    // A clock face the user chose before it was installed becomes the active one.
    OvUuid uuid, chosen;
    if (Ovsys_Appmgr_GetAppUuid(install->app_id, &uuid) == kov_ok &&
        OvSystemSettings_Get(kSettingUserClockface, chosen.bytes, sizeof chosen.bytes) == kov_ok &&
        OvUtil_Uuid_IsEqual(&uuid, &chosen)) {
        // The result is not looked at, and failed reads above merely skip this line: the app is
        // installed by now, and the choice of clock face cannot turn that into a failure.
        OvSystemSettings_Put(kov_system_setting_active_clockface, uuid.bytes, sizeof uuid.bytes);
    }
    return kov_ok;
}

eOvStatus prv_clean() {
    OvAppmgrInfo info;
    eOvStatus status = Ovsys_Appmgr_ReadInfo(&info);
    if (status != kov_ok) return status;
    // Walks a copy of the pending set taken before the loop, so removals do not disturb the walk.
    // With apps 3 and 17 pending it finds 3, searches on from 4, finds 17 and ends after 18.
    // Starting at 1 keeps id 0 out.
    for (int32_t id = OvUtil_Bits128_FindNextSet(&info.pending, 1);
         id > 0 && id < (int32_t)kOvAppIdNone;
         id = OvUtil_Bits128_FindNextSet(&info.pending, id + 1)) {
        Ovsys_Appmgr_RemoveApp((uint32_t)id);
    }
    return kov_ok;
}

eOvStatus prv_remove_existing_assets(sOvPkgMgrInstall *install) {
    return Ovsys_PkgMgr_RemoveExistingAssetsStep(install);
}

// The values are matched to the fields by position, so their order has to follow the structure's
// declaration. Several steps share a signature, and swapping two of those would compile without a
// word. The runners skip a step that is null.
const OvBundleTypeSteps kAppBundleType = {
    ".bundle.app0.",
    4,
    256,
    kOvAppBundleMaskApp,
    nullptr,
    prv_size_check,
    prv_global_id_check,
    prv_type_check,
    prv_api_check,
    prv_permission_check,
    prv_locale_check,
    prv_is_installed,
    prv_install_or_removal_pending,
    prv_allocate_local_id,
    prv_start,
    prv_allocate_and_install_to_flash,
    prv_remove_existing_assets,
    prv_install_assets_to_filesystem,
    Ovsys_PkgMgr_AssetPathIsSafe,
    prv_register_with_manager,
    prv_allocate_stores,
    prv_finish,
    prv_clean,
    Ovsys_Appmgr_OnError,
};

// One step of the runners: its function, its name in the log and its install status.
struct sInstallStepRow {
    // A pointer to a member rather than a function: the row names the slot, and type->*row.slot
    // fetches the function from the bundle type at hand. One table thus serves any bundle type.
    tOvPkgMgrInstallStep OvBundleTypeSteps::*slot;
    const char *name;
    uint32_t status;
};

struct sCheckRow {
    tOvPkgMgrCheckStep OvBundleTypeSteps::*slot;
    const char *name;
    uint32_t status;
};

// The order is part of the rules: an identity check runs only the first kIdentityChecks rows, so a
// row inserted among the first three pushes another out of that mode. The first failure ends the
// run, so the order also decides which cause is reported.
const sCheckRow kChecks[] = {
    {&OvBundleTypeSteps::size_check, "bundle_type->size_check", kStatusSize},
    {&OvBundleTypeSteps::global_id_check, "bundle_type->global_id_check", kStatusGlobalId},
    {&OvBundleTypeSteps::type_check, "bundle_type->type_check", kStatusType},
    {&OvBundleTypeSteps::api_check, "bundle_type->api_check", kStatusApi},
    {&OvBundleTypeSteps::permission_check, "bundle_type->permission_check", kStatusPermission},
    {&OvBundleTypeSteps::locale_check, "bundle_type->locale_check", kStatusLocale},
};
constexpr size_t kIdentityChecks = 3; // mode 1 ends after the type check

// The install steps in the order they run (register_with_manager right after start). The
// roll-back of steps from start on also runs clean.
const sInstallStepRow kInstallSteps[] = {
    {&OvBundleTypeSteps::start, "bundle_type->start", kStatusStart},
    {&OvBundleTypeSteps::register_with_manager, "bundle_type->register_with_manager",
     kStatusRegister},
    {&OvBundleTypeSteps::allocate_and_install_to_flash,
     "bundle_type->allocate_and_install_to_flash", kStatusFlash},
    {&OvBundleTypeSteps::remove_existing_assets, "bundle_type->remove_existing_assets",
     kStatusRemoveAssets},
    {&OvBundleTypeSteps::install_assets_to_filesystem, "bundle_type->install_assets_to_filesystem",
     kStatusInstallAssets},
    {&OvBundleTypeSteps::allocate_stores, "bundle_type->allocate_stores", kStatusStores},
    {&OvBundleTypeSteps::finish, "bundle_type->finish", kStatusFinish},
};

// A failure here is only logged. The caller goes on with the install or returns the status of the
// step that failed, not that of the cleaning.
void prv_run_clean(const OvBundleTypeSteps *type) {
    if (!type->clean) return;
    eOvStatus status = type->clean();
    if (status != kov_ok) OV_LOGA("Error %d at install step %s", (int)status, "bundle_type->clean");
}

// A failed install step: logged, recorded, rolled back.
eOvStatus prv_install_failed(sOvPkgMgrInstall *install, eOvStatus code, const char *step,
                             uint32_t status, bool clean) {
    // Logging comes before any roll-back. After it there are three ways out: an upgrade gets its
    // old version back, an untouched install only tells the listeners, and the rest are undone
    // through on_error.
    prv_log_failure(code, step, install->app_id, install->client, status);
    if (install->upgrade) {
        // Only a first install is removed: an upgrade that fails leaves the installed version
        // as it was, with its id and its place in the count.
        Ovsys_PkgMgr_PutBackInstalled(install);
        Ovsys_PkgMgr_DropUpgradeCopy(install, true);
        return code;
    }
    // Nothing has changed yet: there is nothing to roll back, only the listeners to tell.
    if (install->untouched) {
        Ovsys_Appmgr_AnnounceInstallFailed(install->app_id, code);
        return code;
    }
    if (install->type->on_error) install->type->on_error(install->app_id);
    // Clean is asked for only by the steps of kInstallSteps. A failure before them, such as a
    // failed id allocation, runs on_error alone.
    if (clean) prv_run_clean(install->type);
    return code;
}

} // namespace

const OvBundleTypeSteps *Ovsys_PkgMgr_AppBundleType() {
    return &kAppBundleType;
}

namespace {

constexpr const char *kStagingFolder = "/system/staging/";
constexpr const char *kStagingFilePrefix = "app_install.tmp";

// What an install that was killed left in the staging folder: the bundles the developer bridge
// was receiving. The copies of apps being upgraded are the app manager's start-up's to bring
// back (Ovsys_PkgMgr_RecoverUpgrades).
void prv_remove_staging_leftovers() {
    DIR *folder = Ov_Vfs_Opendir(kStagingFolder);
    if (!folder) return;
    size_t prefix = strlen(kStagingFilePrefix);
    while (struct dirent *item = readdir(folder)) {
        // Only the start of the name is compared, so "app_install.tmp" with any ending is removed,
        // while other entries such as the discard folder are left.
        if (strncmp(item->d_name, kStagingFilePrefix, prefix) != 0) continue;
        char path[kOvVfsPathSize];
        int n = snprintf(path, sizeof path, "%s%s", kStagingFolder, item->d_name);
        // A name that does not fit is not one of ours: never remove a cut path.
        if (n < 0 || (size_t)n >= sizeof path) continue;
        if (Ov_Vfs_Remove(path) != 0) OV_LOGE("Staging: %s cannot be removed", path);
    }
    closedir(folder);
}

// The folders installs moved aside (Ovsys_PkgMgr_Discard), with the folder that held them; the
// next discard makes it again.
void prv_remove_discarded() {
    if (OvUtil_FileSystem_Exists(kDiscardFolder) &&
        OvUtil_File_RemoveRecursive(kDiscardFolder) != kov_ok)
        OV_LOGE("Staging: %s cannot be removed", kDiscardFolder);
}

} // namespace

// Has to run before any other call that takes the lock, and before a bundle is received: the
// clearing below runs without the lock and would delete a bundle file still being written.
void Ovsys_PkgMgr_Init() {
    if (Ov_Vos_MutexCreate(&s_lock, "PkgMgr") != kov_ok) OV_APPMGR_FATAL("PkgMgr");
    prv_remove_staging_leftovers();
    prv_remove_discarded();
}

// Moves a folder out of the way by renaming it, which spares the caller the recursive removal;
// Ovsys_PkgMgr_EmptyDiscarded or the next start does that later. A null or absent folder counts as
// done.
uint32_t Ovsys_PkgMgr_Discard(const char *folder) {
    if (!folder || !OvUtil_FileSystem_Exists(folder)) return kov_ok;
    // Counting starts at 0 again with each run of the program. Ovsys_PkgMgr_Init empties the
    // discard folder first, so the numbers of an earlier run are normally free.
    static std::atomic<uint32_t> s_discarded{0};
    std::string from = folder;
    while (from.size() > 1 && from.back() == '/') from.pop_back();
    char aside[kPathSize];
    // The first discard goes to /system/staging/discard/1. The atomic increment gives concurrent
    // callers different numbers.
    snprintf(aside, sizeof aside, "%s%u", kDiscardFolder, s_discarded.fetch_add(1) + 1);
    if (OvUtil_File_MkdirP(kDiscardFolder, 0) == kov_ok && Ov_Vfs_Rename(from.c_str(), aside) == 0)
        return kov_ok;
    // Another file system, or a number still taken: removed now instead.
    return OvUtil_File_RemoveRecursive(folder);
}

void Ovsys_PkgMgr_EmptyDiscarded() {
    // Held through the whole removal, so anyone calling Ovsys_PkgMgr_Lock meanwhile waits until
    // the folders are gone.
    Ovsys_PkgMgr_Lock();
    prv_remove_discarded();
    // Emptied by the last upgrade; no upgrade runs while the lock is held.
    Ovsys_PkgMgr_TidyUpgradeCopies();
    Ovsys_PkgMgr_Unlock();
}

void Ovsys_PkgMgr_Lock() {
    // Waits without a time limit, and a failure is fatal, so callers have no status to test. Each
    // call needs its matching Ovsys_PkgMgr_Unlock.
    if (Ov_Vos_MutexLock(&s_lock, kOvVosWaitForever) != kov_ok) OV_APPMGR_FATAL("PkgMgr");
}

void Ovsys_PkgMgr_Unlock() {
    if (Ov_Vos_MutexUnlock(&s_lock) != kov_ok) OV_APPMGR_FATAL("PkgMgr");
}

eOvStatus Ovsys_PkgMgr_CheckBundle(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                   uint32_t client, uint32_t mode) {
    if (!bundle || !type) return kov_invalid_param;
    if (mode == kOvPkgMgrCheckNone) return kov_ok;
    // Any mode other than none and identity runs all six checks.
    size_t count =
        mode == kOvPkgMgrCheckIdentity ? kIdentityChecks : sizeof kChecks / sizeof kChecks[0];
    for (size_t i = 0; i < count; i++) {
        tOvPkgMgrCheckStep step = type->*kChecks[i].slot;
        if (!step) continue;
        // The step sees only the low byte of the client, while the log line below keeps the full
        // number: client 0x105 reaches the step as 5.
        eOvStatus code = step(bundle, type, (uint8_t)client);
        if (code == kov_ok) continue;
        // No local id exists during the checks, so both the log line and on_error are given app id
        // 0.
        prv_log_failure(code, kChecks[i].name, 0, client, kChecks[i].status);
        if (type->on_error) type->on_error(0);
        return code;
    }
    return kov_ok;
}

eOvStatus Ovsys_PkgMgr_RunInstallSteps(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                       uint32_t client) {
    if (!bundle || !type) return kov_invalid_param;
    sOvPkgMgrInstall install = {bundle, type, (uint8_t)client, 0, 0, 0, 0, nullptr};

    // Without an is_installed step the flag stays 0 and the bundle is always installed.
    eOvStatus code = type->is_installed ? type->is_installed(&install) : kov_ok;
    if (code != kov_ok)
        return prv_install_failed(&install, code, "bundle_type->is_installed", kStatusIsInstalled,
                                  false);
    OvAppVersion version = {0, 0, 0};
    eOvStatus version_status = Ov_AppBundle_GetVersion(bundle, &version);
    // An unreadable version costs only the event here. For the app bundle type the install still
    // fails later, because prv_register_with_manager requires the version.
    if (version_status != kov_ok) {
        OV_LOGE("Could not get bundle version. Status = %d", (int)version_status);
    } else {
        // The record is 8 bytes: the low byte of the type code, the installed flag, then the
        // version, which has to fit in the remaining six. It is written before the early return
        // below, so a refused reinstall is recorded too.
        uint8_t record[8] = {(uint8_t)type->type_code, install.installed};
        memcpy(record + 2, &version, sizeof version);
        prv_record(kEventTypeVersion, record, sizeof record);
    }
    // This is not handled as a failed step: nothing is logged or rolled back, and the failure
    // record stays as it was.
    if (install.installed) return kOvPkgMgrAlreadyInstalled;

    code = type->install_or_removal_pending ? type->install_or_removal_pending(&install) : kov_ok;
    if (code != kov_ok)
        return prv_install_failed(&install, code, "bundle_type->install_or_removal_pending",
                                  kStatusPending, false);
    // Half-installed apps of earlier failed installs go first.
    if (install.pending) prv_run_clean(type);

    code = type->allocate_local_id ? type->allocate_local_id(&install) : kov_ok;
    if (code != kov_ok)
        return prv_install_failed(&install, code, "bundle_type->allocate_local_id",
                                  kStatusAllocateId, false);
    // From here on each failure asks for clean as well, since the start step may have marked the
    // app pending. No later step runs after a failure.
    for (const sInstallStepRow &row : kInstallSteps) {
        tOvPkgMgrInstallStep step = type->*row.slot;
        if (!step) continue;
        code = step(&install);
        if (code != kov_ok) return prv_install_failed(&install, code, row.name, row.status, true);
    }
    // The kept version is given up only after the last step has succeeded; until then any failing
    // step can still bring it back.
    Ovsys_PkgMgr_DropUpgradeCopy(&install, false);
    uint8_t success[8] = {0};
    prv_record(kEventTypeSuccess, success, sizeof success);
    return kov_ok;
}

const OvPkgMgrFailure *Ovsys_PkgMgr_GetLastFailure() {
    // Points at the shared record, not at a copy: the next Ovsys_PkgMgr_InstallBundle clears it,
    // so a caller that needs it longer has to copy it.
    return &s_failure;
}

void Ovsys_PkgMgr_SetFailureDetail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    // Replaces any earlier detail and cuts a text that does not fit. prv_log_failure takes the
    // bundle's own error only while this text is empty, so a detail set here has precedence.
    vsnprintf(s_failure.detail, sizeof s_failure.detail, format, args);
    va_end(args);
}

eOvStatus Ovsys_PkgMgr_InstallBundle(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                     uint32_t client) {
    // Both the record and the bundle's last error are cleared before the first check; otherwise an
    // old text could be reported as the cause of a new failure. A null bundle or type therefore
    // returns kov_invalid_param with an empty record.
    memset(&s_failure, 0, sizeof s_failure);
    Ov_AppBundle_ClearLastError();
    eOvStatus status = Ovsys_PkgMgr_CheckBundle(bundle, type, client, kOvPkgMgrCheckAll);
    if (status != kov_ok) return status;
    return Ovsys_PkgMgr_RunInstallSteps(bundle, type, client & 0xFF);
}

bool Ovsys_PkgMgr_BundleHasType(OvAppBundle *bundle, uint32_t type_bit) {
    uint32_t mask = 0;
    // A mask that cannot be read counts as not having the type. If type_bit holds several bits,
    // one match is enough.
    return Ov_AppBundle_GetTypeMask(bundle, &mask) == kov_ok && (mask & type_bit) != 0;
}

bool Ovsys_PkgMgr_FindNestedBundle(OvAppBundle *bundle, const OvBundleTypeSteps *type,
                                   OvAppBundle *out_bundle) {
    if (!bundle || !type || !out_bundle) return false;
    if (!Ovsys_PkgMgr_BundleHasType(bundle, type->type_code)) {
        OV_LOGD("Bundle doesn't have type of interest: %d", (int)type->type_code);
        return false;
    }
    for (uint32_t index = 0; index < kNestedBundlesMax; index++) {
        char name[48];
        // For the app bundle type the names run from ".bundle.app0.0" to ".bundle.app0.39".
        snprintf(name, sizeof name, "%s%u", type->name_prefix, index);
        OvNestedBundleRecord record;
        uint32_t status = Ov_PkgMgr_FindNestedItem(bundle, name, &record);
        // The first missing number ends the search, so the numbering must have no gaps: with items
        // 0 and 2 but no 1, item 2 is not reached. Any other error skips just that item.
        if (status == kOvAppBundleMissing) return false;
        if (status != kov_ok) continue;
        // Cleared before each attempt, so nothing from a nested bundle that failed to open is
        // carried into the next one. The first that opens is returned, and the contents count only
        // when the result is true.
        memset(out_bundle, 0, sizeof *out_bundle);
        if (Ov_AppBundle_OpenNested(bundle, &record, out_bundle) == kov_ok) return true;
    }
    return false;
}
