// Apps offered to apps: the calling app's identity, installed UUIDs and the clock-face list.
#pragma once

#include <cstdint>

#include "util/ovutil_uuid.h"
#include "vos/ov_status.h"

// One row of the clock-face list (56 bytes).
struct OvClockFaceRow {
    uint8_t active; // 1 for the active clock face
    uint32_t app_id;
    char display_name[31];
    OvUuid uuid;
};
static_assert(sizeof(OvClockFaceRow) == 56, "a clock-face row is 56 bytes");

// Whether an app is a clock face; the switcher, above this library, answers it and the start-up
// registers its test. Without one no app counts as a clock face.
typedef bool (*tOvpubClockFaceTest)(uint32_t app_id);
void Ovpub_App_SetClockFaceTest(tOvpubClockFaceTest test);

// The calling app's UUID as text (37 bytes).
eOvStatus Ovpub_App_GetCurrentAppUuidText(char *out_text);
// The calling app's build id as "%016llx" (20 bytes).
eOvStatus Ovpub_App_GetCurrentBuildIdText(char *out_text);
// Whether the UUID maps to a local id; always 0.
eOvStatus Ovpub_App_IsUuidInstalled(const OvUuid *uuid, bool *out_installed);
// Every installed clock face that was not sideloaded, one row each (the caller's array holds one
// row per installed clock face); the active one flagged.
eOvStatus Ovpub_App_ListClockFaces(OvClockFaceRow *out_rows, uint64_t *out_count);
