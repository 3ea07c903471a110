// Apps offered to apps: the calling app's identity, installed UUIDs and the clock-face list.
#include "appmgmt/ovpub_app.h"

#include <cstdio>
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_vos_thread.h"

namespace {

// Answers apps' questions about themselves and about what is installed, using the app manager's
// records. The identity calls start from the current process id and turn the manager's answer into
// text. The clock-face list walks the registered apps and filters them through a test registered
// from outside, so that test must be set before the list can hold rows.
constexpr uint32_t kBuildIdTextSize = 20;

// Shared by the setter and the list; null until a test is registered, and setting null empties the
// list again.
tOvpubClockFaceTest s_clock_face_test = nullptr;

} // namespace

void Ovpub_App_SetClockFaceTest(tOvpubClockFaceTest test) {
    s_clock_face_test = test;
}

eOvStatus Ovpub_App_GetCurrentAppUuidText(char *out_text) {
    if (!out_text) return kov_invalid_param;
    OvUuid uuid;
    eOvStatus status = Ovsys_Appmgr_GetAppUuid(Ov_Vos_ProcessGetCurrentId(), &uuid);
    if (status != kov_ok) return status;
    OvUtil_Uuid_ToString(&uuid, out_text);
    return kov_ok;
}

eOvStatus Ovpub_App_GetCurrentBuildIdText(char *out_text) {
    if (!out_text) return kov_invalid_param;
    uint64_t build_id = 0;
    eOvStatus status = Ovsys_Appmgr_GetBuildId(Ov_Vos_ProcessGetCurrentId(), &build_id);
    if (status != kov_ok) return status;
    // The 16 hex digits and the terminator take 17 of the 20 bytes; leading zeros are kept.
    snprintf(out_text, kBuildIdTextSize, "%016llx", (unsigned long long)build_id);
    return kov_ok;
}

eOvStatus Ovpub_App_IsUuidInstalled(const OvUuid *uuid, bool *out_installed) {
    // A null out is accepted and does nothing, whereas the text getters reject one. A null UUID
    // counts as not installed.
    if (!out_installed) return kov_ok;
    uint32_t app_id = kOvAppIdNone;
    *out_installed = uuid && Ovsys_Appmgr_GetLocalIdByUuid(uuid, &app_id) == kov_ok;
    return kov_ok;
}

eOvStatus Ovpub_App_ListClockFaces(OvClockFaceRow *out_rows, uint64_t *out_count) {
    if (!out_rows || !out_count) return kov_invalid_param;
    *out_count = 0;
    OvUuid active;
    eOvStatus status = OvSystemSettings_Get(kov_system_setting_active_clockface, active.bytes,
                                            sizeof active.bytes);
    if (status != kov_ok) return status;
    uint32_t active_id = kOvAppIdNone;
    // An active UUID that maps to no app is not an error: the rows are still listed, against the
    // "none" id.
    if (Ovsys_Appmgr_GetLocalIdByUuid(&active, &active_id) != kov_ok) active_id = kOvAppIdNone;
    uint32_t app_id = 0;
    for (eOvStatus walk = Ovsys_Appmgr_GetFirstRegisteredApp(&app_id); walk == kov_ok;
         walk = Ovsys_Appmgr_GetNextRegisteredApp(app_id, &app_id)) {
        uint8_t sideloaded = 0;
        char name[kOvAppmgrNameSize];
        // Skipped apps do not advance the count, so the rows stay contiguous. The walk goes on
        // from app_id, which is why the loop body must not change it.
        if (!s_clock_face_test || !s_clock_face_test(app_id)) continue;
        Ovsys_Appmgr_IsSideloaded(app_id, &sideloaded);
        if (sideloaded || Ovsys_Appmgr_GetDisplayName(app_id, name) != kov_ok) continue;
        OvClockFaceRow &row = out_rows[*out_count];
        // Clears the padding bytes as well, so nothing left in the caller's array shows through
        // the row.
        memset(&row, 0, sizeof row);
        row.active = app_id == active_id ? 1 : 0;
        row.app_id = app_id;
        // 30 characters and the terminator fill the 31-byte field; longer names are cut.
        snprintf(row.display_name, sizeof row.display_name, "%.30s", name);
        Ovsys_Appmgr_GetAppUuid(app_id, &row.uuid);
        (*out_count)++;
    }
    return kov_ok;
}
