// Package manager: the stored install results, two lists of app builds (staged or installing,
// and failed) in one record of the system store.
#include <cstring>

#include "appmgmt/ovsys_app_mgr_private.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "host/ov_event_log.h"
#include "host/ov_kv.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Keeps two fixed-size lists of app builds in one key-value record. The add, mark, remove and
// clear calls load the whole record, edit it in memory and write it back under the package
// manager's lock. Ovsys_PkgMgr_ResultsInit has to run first, since it opens the store handle that
// loads and saves share and replaces an unreadable record with an empty one. A slot with a zero
// uuid is free, so removing is zeroing, adding takes the first free slot and listing skips the
// gaps.
constexpr uint16_t kResultsKey = 289;
constexpr uint32_t kEventTypeFailureLog = 34;
constexpr uint32_t kEventTypeResult = 49;

struct OvInstallResults {
    OvInstallResultEntry staged[kOvInstallResultEntries];
    OvInstallResultEntry failed[kOvInstallResultEntries];
};
// The struct's raw bytes are the stored form: two equal lists of 1316 bytes each. A change to the
// entry or to the number of slots stops the build here, before it can clash with records already
// stored.
static_assert(sizeof(OvInstallResults) == 2632, "the install results record is 2632 bytes");

// 0 means that no store is open. Ovsys_PkgMgr_ResultsInit closes a handle above 0 before it opens
// another, so it can run more than once.
int32_t s_store = 0;

// The whole site word takes part, not just its low byte: the same build with site 0x102 and with
// site 0x002 makes two separate entries.
bool prv_same(const OvInstallResultEntry &a, const OvInstallResultEntry &b) {
    return memcmp(a.uuid.bytes, b.uuid.bytes, sizeof a.uuid.bytes) == 0 &&
           a.build_id == b.build_id && a.site == b.site;
}

// A zero uuid is the mark of a free slot, so an entry carrying one would be skipped by the lists
// and overwritten by the next add.
bool prv_usable(const OvInstallResultEntry *entry) {
    return entry && !OvUtil_Uuid_IsNullOrZero(&entry->uuid);
}

// A record of another length counts as a failure even when the read succeeds, because part of the
// caller's struct would then hold no stored data. Callers use the struct only on kov_ok.
eOvStatus prv_load(OvInstallResults *results) {
    uint16_t got = 0;
    uint32_t status = Ov_Kv_Read(s_store, kResultsKey, sizeof *results, &got, results);
    if (status == kov_ok && got != sizeof *results) return (eOvStatus)kov_kv_bad_length;
    return (eOvStatus)status;
}

eOvStatus prv_save(const OvInstallResults *results) {
    return (eOvStatus)Ov_Kv_Write(s_store, kResultsKey, sizeof *results, results);
}

// The pointer leads into the caller's loaded copy, so zeroing through it changes nothing in the
// store until prv_save runs.
OvInstallResultEntry *prv_find(OvInstallResultEntry *list, const OvInstallResultEntry &entry) {
    for (uint32_t i = 0; i < kOvInstallResultEntries; i++) {
        if (prv_same(list[i], entry)) return &list[i];
    }
    return nullptr;
}

// Puts the entry in the list unless it is there; false when the list is full.
bool prv_add(OvInstallResultEntry *list, const OvInstallResultEntry &entry) {
    if (prv_find(list, entry)) return true;
    for (uint32_t i = 0; i < kOvInstallResultEntries; i++) {
        // Gaps left by removals are filled first, so the order of the list is not the order of
        // adding: with slots A, free, C a new entry lands at index 1.
        if (OvUtil_Uuid_IsNullOrZero(&list[i].uuid)) {
            list[i] = entry;
            return true;
        }
    }
    return false;
}

// A read-modify-write of the record under "PkgMgr": change answers its status, and the record
// is written only when it answers 0.
template <typename Change> eOvStatus prv_update(Change change) {
    // The lock spans load, change and save. Otherwise two changes could start from the same record
    // and the later write would lose the earlier one.
    Ovsys_PkgMgr_Lock();
    OvInstallResults results;
    eOvStatus status = prv_load(&results);
    if (status == kov_ok) status = change(results);
    if (status == kov_ok) status = prv_save(&results);
    Ovsys_PkgMgr_Unlock();
    return status;
}

// No capacity is passed, so out_entries must have room for kOvInstallResultEntries entries. When
// the load fails the count is 0 and the status tells why.
eOvStatus prv_list(bool failed, uint8_t site, OvInstallResultEntry *out_entries,
                   uint32_t *out_count) {
    if (!out_entries || !out_count) return kov_invalid_param;
    Ovsys_PkgMgr_Lock();
    OvInstallResults results;
    eOvStatus status = prv_load(&results);
    *out_count = 0;
    if (status == kov_ok) {
        const OvInstallResultEntry *list = failed ? results.failed : results.staged;
        for (uint32_t i = 0; i < kOvInstallResultEntries; i++) {
            if (OvUtil_Uuid_IsNullOrZero(&list[i].uuid)) continue;
            // Site 0 takes every entry. Any other value is compared with the low byte alone, so
            // site 3 also finds an entry stored as 0x503.
            if (site != 0 && (uint8_t)(list[i].site & 0xFF) != site) continue;
            out_entries[(*out_count)++] = list[i];
        }
    }
    Ovsys_PkgMgr_Unlock();
    return status;
}

} // namespace

void Ovsys_PkgMgr_ResultsInit() {
    if (s_store > 0) Ov_Kv_Close(s_store);
    s_store = 0;
    if (Ov_Kv_Open(kOvKvSystemStore, &s_store) != kov_ok)
        OV_APPMGR_FATAL("store 112 cannot be opened");
    OvInstallResults results;
    eOvStatus status = prv_load(&results);
    if (status != kov_ok) {
        // A missing key just means that nothing was stored yet and stays quiet. Any other status,
        // a wrong length included, is logged before the lists are replaced by empty ones.
        if (status != kov_kv_key_not_found) {
            OV_LOGW("System store %d: the install results' record (key %u) is damaged (status "
                    "%u); the lists of staged and failed installs start empty",
                    (int)kOvKvSystemStore, (unsigned)kResultsKey, (unsigned)status);
        }
        memset(&results, 0, sizeof results);
        if (prv_save(&results) != kov_ok) OV_APPMGR_FATAL("install results cannot be written");
    }
}

void Ovsys_PkgMgr_LoadInstallResults() {
    Ovsys_PkgMgr_ResultsInit();
}

eOvStatus Ovsys_PkgMgr_ClearAllResults() {
    return prv_update([](OvInstallResults &results) {
        memset(&results, 0, sizeof results);
        return kov_ok;
    });
}

eOvStatus Ovsys_PkgMgr_ClearStaged() {
    return prv_update([](OvInstallResults &results) {
        memset(results.staged, 0, sizeof results.staged);
        return kov_ok;
    });
}

eOvStatus Ovsys_PkgMgr_ClearFailed() {
    return prv_update([](OvInstallResults &results) {
        memset(results.failed, 0, sizeof results.failed);
        return kov_ok;
    });
}

eOvStatus Ovsys_PkgMgr_AddStaged(const OvInstallResultEntry *entry) {
    if (!prv_usable(entry)) return kov_invalid_param;
    return prv_update([entry](OvInstallResults &results) {
        return prv_add(results.staged, *entry) ? kov_ok : kov_no_mem;
    });
}

// Both lists change in one write. If the failed list is full, kov_no_mem keeps prv_update from
// saving, so the stored record still has the entry as staged.
eOvStatus Ovsys_PkgMgr_MarkFailed(const OvInstallResultEntry *entry) {
    if (!prv_usable(entry)) return kov_invalid_param;
    return prv_update([entry](OvInstallResults &results) {
        OvInstallResultEntry *staged = prv_find(results.staged, *entry);
        if (staged) memset(staged, 0, sizeof *staged);
        return prv_add(results.failed, *entry) ? kov_ok : kov_no_mem;
    });
}

// Removing an entry that is not there answers kov_ok too, so callers need not ask first.
eOvStatus Ovsys_PkgMgr_RemoveStaged(const OvInstallResultEntry *entry) {
    if (!prv_usable(entry)) return kov_invalid_param;
    return prv_update([entry](OvInstallResults &results) {
        OvInstallResultEntry *found = prv_find(results.staged, *entry);
        if (found) memset(found, 0, sizeof *found);
        return kov_ok;
    });
}

eOvStatus Ovsys_PkgMgr_RemoveFailed(const OvInstallResultEntry *entry) {
    if (!prv_usable(entry)) return kov_invalid_param;
    return prv_update([entry](OvInstallResults &results) {
        OvInstallResultEntry *found = prv_find(results.failed, *entry);
        if (found) memset(found, 0, sizeof *found);
        return kov_ok;
    });
}

eOvStatus Ovsys_PkgMgr_ListStaged(uint8_t site, OvInstallResultEntry *out_entries,
                                  uint32_t *out_count) {
    return prv_list(false, site, out_entries, out_count);
}

eOvStatus Ovsys_PkgMgr_ListFailed(uint8_t site, OvInstallResultEntry *out_entries,
                                  uint32_t *out_count) {
    return prv_list(true, site, out_entries, out_count);
}

eOvStatus Ovsys_PkgMgr_IsStaged(const OvInstallResultEntry *entry, bool *out_flag) {
    if (!entry || !out_flag) return kov_invalid_param;
    *out_flag = false;
    Ovsys_PkgMgr_Lock();
    OvInstallResults results;
    eOvStatus status = prv_load(&results);
    // The prv_usable test comes first because an all-zero entry would otherwise match a free slot
    // and be reported as staged.
    if (status == kov_ok) *out_flag = prv_usable(entry) && prv_find(results.staged, *entry);
    Ovsys_PkgMgr_Unlock();
    return status;
}

bool Ovsys_PkgMgr_HasStagedForSite(uint8_t site) {
    // Full-size array, as the list call is not told how much room there is. A record that cannot
    // be loaded answers false, the same as an empty list.
    OvInstallResultEntry entries[kOvInstallResultEntries];
    uint32_t count = 0;
    return Ovsys_PkgMgr_ListStaged(site, entries, &count) == kov_ok && count > 0;
}

bool Ovsys_PkgMgr_HasFailedForSite(uint8_t site) {
    OvInstallResultEntry entries[kOvInstallResultEntries];
    uint32_t count = 0;
    return Ovsys_PkgMgr_ListFailed(site, entries, &count) == kov_ok && count > 0;
}

eOvStatus Ovsys_PkgMgr_LogInstallFailureForSite(OvAppBundle *bundle, const OvInstallSite *site) {
    if (!bundle || !site) return kov_invalid_param;
    // A site that is switched off counts as success, and nothing is stored or logged for it.
    if (!site->enabled) return kov_ok;
    OvInstallResultEntry entry;
    memset(&entry, 0, sizeof entry);
    uint64_t build_id = 0;
    eOvStatus status = Ov_AppBundle_GetUuid(bundle, &entry.uuid);
    if (status == kov_ok) status = Ov_AppBundle_GetBuildId(bundle, &build_id);
    if (status == kov_ok) {
        entry.build_id = build_id;
        uint16_t detail = site->detail ? site->detail(bundle) : 0;
        // The code sits in the low byte, where prv_list looks for it, and the detail above it:
        // code 3 with detail 5 gives 0x503.
        entry.site = (uint32_t)site->code | ((uint32_t)detail << 8);
        status = Ovsys_PkgMgr_MarkFailed(&entry);
    }
    if (status != kov_ok) {
        OV_LOGW("%s: Install failure logging failed: %d", "Ovsys_PkgMgr_LogInstallFailureForSite",
                (int)status);
        uint32_t code = status;
        Ov_EventLog_Record(nullptr, kOvAppmgrEventCategory, kEventTypeFailureLog, &code,
                           sizeof code);
    }
    return status;
}

// Reads byte 0 and the four bytes at offsets 8 to 11, so the caller must pass at least 12 readable
// bytes. memcpy is used because the word may be unaligned.
eOvStatus Ovsys_PkgMgr_RecordResult(const void *result_record) {
    if (!result_record) return kov_invalid_param;
    const uint8_t *bytes = (const uint8_t *)result_record;
    uint32_t word = 0;
    memcpy(&word, bytes + 8, sizeof word);
    uint32_t record[4] = {bytes[0], word, 0, 0};
    Ov_EventLog_Record(nullptr, kOvAppmgrEventCategory, kEventTypeResult, record, sizeof record);
    return kov_ok;
}
