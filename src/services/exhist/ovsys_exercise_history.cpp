// Exercise history: the last three exercise summaries, kept in one CBOR file.
#include "services/exhist/ovsys_exercise_history.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "util/smo/ov_smo.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int64_t kFormatVersion = 1;
constexpr int64_t kSixDays = 6 * 86400;
constexpr uint32_t kKeyCount = 14;
// The keys of an entry map, in file order; "ps" is there twice (pace seconds, peak speed).
const char *const kKeys[kKeyCount] = {"t",  "e", "x", "ah", "ph", "d",  "eg",
                                      "cb", "s", "u", "pm", "ps", "ps", "as"};

struct sSlot {
    uint8_t valid;
    OvExerciseHistoryEntry entry;
};

sOvVosMutex s_lock; // "ExHist"
bool s_lock_made = false;
sSlot s_slots[kOvExHistSlots];
uint8_t s_latest = 0;
uint8_t s_dirty = 0;

void prv_values(const OvExerciseHistoryEntry &e, int64_t values[kKeyCount]) {
    const int64_t v[kKeyCount] = {e.start_time,         e.active_duration, e.exercise_type,
                                  e.average_heart_rate, e.peak_heart_rate, e.distance_mm,
                                  e.elevation_gain,     e.calories,        e.steps,
                                  e.unit_system,        e.pace_minutes,    e.pace_seconds,
                                  e.peak_speed,         e.average_speed};
    memcpy(values, v, sizeof v);
}

// Reads one entry map: every key present (in any order; the two "ps" in their order), values
// within their ranges. False when the entry is to be skipped.
bool prv_read_entry(const sOvSmoNode *map, uint32_t now, OvExerciseHistoryEntry *out) {
    if (Ov_Smo_GetType(map) != OV_SMO_TYPE_OBJECT) return false;
    int64_t v[kKeyCount];
    bool seen[kKeyCount] = {false};
    for (const sOvSmoNode *child = Ov_Smo_GetFirstChild(map); child;
         child = Ov_Smo_GetNext(child)) {
        const char *name = Ov_Smo_GetName(child);
        if (!name) continue;
        for (uint32_t k = 0; k < kKeyCount; k++) {
            if (seen[k] || strcmp(kKeys[k], name) != 0) continue;
            seen[k] = true;
            v[k] = Ov_Smo_GetInteger(child);
            break;
        }
    }
    for (bool s : seen) {
        if (!s) return false;
    }
    if ((uint32_t)v[0] > now) return false;
    for (uint32_t k : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 10u, 11u}) {
        if (v[k] < 0) return false;
    }
    if (v[9] != 0 && v[9] != 1) return false;
    *out = OvExerciseHistoryEntry{};
    out->start_time = (uint32_t)v[0];
    out->active_duration = (uint32_t)v[1];
    out->exercise_type = (uint16_t)v[2];
    out->average_heart_rate = (uint8_t)v[3];
    out->peak_heart_rate = (uint8_t)v[4];
    out->distance_mm = (uint32_t)v[5];
    out->elevation_gain = (uint16_t)v[6];
    out->calories = (uint16_t)v[7];
    out->steps = (uint16_t)v[8];
    out->unit_system = (uint32_t)v[9];
    out->pace_minutes = (uint16_t)v[10];
    out->pace_seconds = (uint16_t)v[11];
    out->peak_speed = (int32_t)v[12];
    out->average_speed = (int32_t)v[13];
    return true;
}

void prv_load() {
    FILE *file = Ov_Vfs_Fopen(kOvExHistFile, "rb");
    if (!file) return;
    uint64_t size = 0;
    OV_ASSERT_FATAL(OvUtil_FileSystem_GetStreamSize(file, &size) == 0);
    uint8_t *data = size > 0 ? (uint8_t *)malloc(size) : nullptr;
    bool read = data && fread(data, 1, size, file) == size;
    fclose(file);
    sOvSmoNode *root = nullptr;
    if (!read || Ov_Smo_Deserialize(nullptr, nullptr, OV_SMO_FORMAT_CBOR, data, size, &root) !=
                     OV_SMO_SUCCESS) {
        free(data);
        return;
    }
    free(data);
    const sOvSmoNode *version = Ov_Smo_GetChildByName(root, "v");
    const sOvSmoNode *history = Ov_Smo_GetChildByName(root, "h");
    if (Ov_Smo_GetType(root) == OV_SMO_TYPE_OBJECT && version &&
        Ov_Smo_GetInteger(version) == kFormatVersion && history &&
        Ov_Smo_GetType(history) == OV_SMO_TYPE_ARRAY) {
        uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
        uint32_t filled = 0;
        for (const sOvSmoNode *item = Ov_Smo_GetFirstChild(history);
             item && filled < kOvExHistSlots; item = Ov_Smo_GetNext(item)) {
            if (!prv_read_entry(item, now, &s_slots[filled].entry)) continue;
            s_slots[filled].valid = 1;
            filled++;
        }
        for (uint8_t i = 1; i < filled; i++) {
            if (s_slots[i].entry.start_time > s_slots[s_latest].entry.start_time) s_latest = i;
        }
    }
    Ov_Smo_Destroy(root);
}

// Attaches the child, or frees it when it cannot be attached; false for no child or a failure.
bool prv_attach(sOvSmoNode *parent, const char *name, sOvSmoNode *child) {
    if (!child) return false;
    if (Ov_Smo_AddChild(parent, name, 0, child) == OV_SMO_SUCCESS) return true;
    Ov_Smo_Destroy(child);
    return false;
}

// The history as a tree {"v": 1, "h": [entry maps of the valid slots in slot order]}; null when
// memory runs out.
sOvSmoNode *prv_build_tree() {
    sOvSmoAllocator *allocator = Ov_Smo_DefaultAllocator();
    sOvSmoNode *root = Ov_Smo_CreateObject(allocator);
    if (!root) return nullptr;
    // Every node is attached as soon as it exists, so destroying the root frees everything.
    sOvSmoNode *history = nullptr;
    bool ok = prv_attach(root, "v", Ov_Smo_CreateInteger(allocator, kFormatVersion)) &&
              prv_attach(root, "h", history = Ov_Smo_CreateArray(allocator));
    for (uint32_t i = 0; ok && i < kOvExHistSlots; i++) {
        if (!s_slots[i].valid) continue;
        sOvSmoNode *map = Ov_Smo_CreateObject(allocator);
        ok = prv_attach(history, nullptr, map);
        int64_t values[kKeyCount];
        prv_values(s_slots[i].entry, values);
        for (uint32_t k = 0; ok && k < kKeyCount; k++) {
            ok = prv_attach(map, kKeys[k], Ov_Smo_CreateInteger(allocator, values[k]));
        }
    }
    if (!ok) {
        Ov_Smo_Destroy(root);
        return nullptr;
    }
    return root;
}

// Writes the file when the history changed since the last good save. The dirty flag is cleared
// only once the new file is in place, so a failed save is retried by the next one. Caller holds
// "ExHist".
eOvStatus prv_save() {
    if (!s_dirty) return kov_ok;
    sOvSmoNode *root = prv_build_tree();
    uint32_t size = 0;
    uint8_t *buffer = nullptr;
    if (root && Ov_Smo_Serialize(root, OV_SMO_FORMAT_CBOR, nullptr, &size) == OV_SMO_SUCCESS &&
        size > 0) {
        buffer = (uint8_t *)malloc(size);
    }
    eOvStatus status = kov_no_mem;
    if (buffer && Ov_Smo_Serialize(root, OV_SMO_FORMAT_CBOR, buffer, &size) == OV_SMO_SUCCESS) {
        status = OvUtil_File_EnsureDir(kOvExHistDir) == kov_ok &&
                         OvUtil_FileSystem_WriteFile(kOvExHistFile, buffer, size) == kov_ok
                     ? kov_ok
                     : kov_fail;
    }
    free(buffer);
    Ov_Smo_Destroy(root);
    if (status == kov_ok) {
        s_dirty = 0;
    } else {
        OV_LOGE("Exercise history: could not save %s, status %d", kOvExHistFile, (int)status);
    }
    return status;
}

} // namespace

void Ovsys_ExerciseHistory_Init() {
    if (!s_lock_made) {
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "ExHist") == kov_ok);
        s_lock_made = true;
    }
    Ov_Vos_MutexMustLock(&s_lock);
    memset(s_slots, 0, sizeof s_slots);
    s_latest = 0;
    s_dirty = 0;
    prv_load();
    Ov_Vos_MutexMustUnlock(&s_lock);
}

eOvStatus Ovsys_ExerciseHistory_Add(const OvExerciseHistoryEntry *entry) {
    if (!entry) return kov_invalid_param;
    Ov_Vos_MutexMustLock(&s_lock);
    if (s_slots[s_latest].valid) s_latest = (uint8_t)((s_latest + 1) % kOvExHistSlots);
    s_slots[s_latest].valid = 1;
    s_slots[s_latest].entry = *entry;
    s_dirty = 1;
    // Saved at once: an exercise the user just ended survives a crash or a kill. The entry is
    // kept in memory either way, and a failed save leaves the history dirty for the next one.
    eOvStatus status = prv_save();
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

uint8_t Ovsys_ExerciseHistory_CountRecent() {
    Ov_Vos_MutexMustLock(&s_lock);
    int64_t offset = Ov_Vos_TimeGetTzOffset();
    uint32_t local_now = (uint32_t)((int64_t)Ov_Vos_TimeGetUtc(nullptr) + offset);
    uint16_t year = 0;
    uint8_t month = 0, day = 0;
    Ov_Vos_TimeToDate(local_now, &year, &month, &day, nullptr, nullptr, nullptr);
    uint32_t local_midnight = 0;
    Ov_Vos_TimeFromDate(year, month, day, 0, 0, 0, &local_midnight);
    int64_t since = (int64_t)local_midnight - offset - kSixDays;
    uint8_t count = 0;
    for (const sSlot &slot : s_slots) {
        if (slot.valid && (int64_t)slot.entry.start_time >= since) count++;
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return count;
}

eOvStatus Ovsys_ExerciseHistory_Get(uint32_t age, OvExerciseHistoryEntry *out) {
    if (age >= kOvExHistSlots || !out) return kov_invalid_param;
    Ov_Vos_MutexMustLock(&s_lock);
    const sSlot &slot = s_slots[(s_latest + kOvExHistSlots - age) % kOvExHistSlots];
    eOvStatus status = slot.valid ? kov_ok : kov_not_found;
    if (slot.valid) *out = slot.entry;
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

eOvStatus Ovsys_ExerciseHistory_Save() {
    Ov_Vos_MutexMustLock(&s_lock);
    eOvStatus status = prv_save();
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}
