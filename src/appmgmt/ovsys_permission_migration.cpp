// App permissions: the permission names and ids, the records built from a manifest, their
// validation, and the rule-driven migration of permission records between versions.
#include "appmgmt/ovsys_permission_migration.h"

#include <cstring>

#include "host/ov_event_log.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

struct sPermissionRow {
    uint64_t id;
    const char *name;
    uint32_t bit;        // 0: none
    uint32_t second_bit; // 0: none
};

const sPermissionRow kPermissions[] = {
    {0, "", 0, 0},
    {1, "access_user_profile", 9, 0},
    {2, "access_activity", 10, 24},
    {3, "access_heart_rate", 11, 0},
    {4, "access_location", 15, 0},
    {5, "access_internet", 0, 0},
    {6, "run_background", 0, 0},
    {7, "", 0, 0},
    {8, "access_exercise", 3, 30},
    {9, "access_raw_ppg", 45, 0},
    {10, "access_mic", 46, 0},
    {11, "access_aod", 49, 0},
};

// Present in every record built from a manifest, in this order.
const uint32_t kDefaultBits[] = {17, 12, 16, 7, 8, 18, 19, 35, 36, 37, 38, 40, 41, 29, 44};

// The only internal bits a record built from a manifest may hold.
const uint32_t kAllowedBits[] = {3,  7,  8,  9,  10, 11, 12, 14, 15, 16, 17, 18, 19, 20,
                                 24, 29, 30, 35, 36, 37, 38, 40, 41, 44, 45, 46, 49};

constexpr uint32_t kBitCount = 256;
constexpr uint32_t kMigrationEventCategory = 83;

} // namespace

uint32_t Ovsys_Permission_IdFromName(const char *name) {
    if (!name) return 0;
    for (const sPermissionRow &row : kPermissions) {
        if (strcmp(row.name, name) == 0) return (uint32_t)row.id;
    }
    return 0;
}

void Ovsys_Permission_BuildRecords(uint32_t count, const uint32_t *ids,
                                   OvPermissionRecord *out_record,
                                   OvRequestedPermissions *out_requested) {
    Ovsys_Permission_RecordFromBits(out_record, kDefaultBits,
                                    sizeof kDefaultBits / sizeof kDefaultBits[0]);
    Ovsys_Permission_InitRequested(out_requested);
    if (count > kOvPermissionMaxRequested) {
        OV_LOGE("num_perms: %u exceeds max: %d , ignoring grant list", count, 256);
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        uint32_t id = ids[i];
        if (id < sizeof kPermissions / sizeof kPermissions[0]) {
            const sPermissionRow &row = kPermissions[id];
            if (row.bit) OvUtil_Bits256_SetBit(&out_record->bits, row.bit);
            if (row.second_bit) OvUtil_Bits256_SetBit(&out_record->bits, row.second_bit);
        }
        OvUtil_Bits256_SetBit(&out_requested->ids, id);
    }
}

bool Ovsys_Permission_IsAllowedInternalBit(uint32_t bit) {
    for (uint32_t allowed : kAllowedBits) {
        if (allowed == bit) return true;
    }
    return false;
}

bool Ovsys_Permission_IsValidId(uint32_t id) {
    return id >= 1 && id <= kOvPermissionIdMax;
}

bool Ovsys_Permission_InternalBitsAllowed(uint32_t check, const OvPermissionRecord *record) {
    if (!check) return true;
    for (uint32_t bit = 0; bit < kBitCount; bit++) {
        if (OvUtil_Bits256_Test(&record->bits, bit) && !Ovsys_Permission_IsAllowedInternalBit(bit))
            return false;
    }
    return true;
}

bool Ovsys_Permission_RequestedIdsValid(uint32_t check, const OvRequestedPermissions *record) {
    if (!check) return true;
    for (uint32_t id = 0; id < kBitCount; id++) {
        if (OvUtil_Bits256_Test(&record->ids, id) && !Ovsys_Permission_IsValidId(id)) return false;
    }
    return true;
}

bool Ovsys_Permission_IsOldVersion(uint32_t version) {
    return version < 2;
}

bool Ovsys_Permission_IsCurrentVersion(const OvPermissionRecord *record) {
    return record && record->version == kOvPermissionRecordVersion;
}

void Ovsys_Permission_InitRecord(OvPermissionRecord *out_record) {
    memset(out_record, 0, sizeof *out_record);
    out_record->version = kOvPermissionRecordVersion;
}

void Ovsys_Permission_RecordFromBits(OvPermissionRecord *out_record, const uint32_t *bits,
                                     uint32_t count) {
    Ovsys_Permission_InitRecord(out_record);
    for (uint32_t i = 0; i < count; i++) OvUtil_Bits256_SetBit(&out_record->bits, bits[i]);
}

void Ovsys_Permission_InitRequested(OvRequestedPermissions *out_record) {
    memset(out_record, 0, sizeof *out_record);
}

bool Ovsys_Permission_HasBit(const OvPermissionRecord *record, uint32_t bit) {
    return record && bit != 0 && OvUtil_Bits256_Test(&record->bits, bit);
}

bool Ovsys_Permission_HasRequested(const OvRequestedPermissions *record, uint32_t id) {
    return record && id != 0 && OvUtil_Bits256_Test(&record->ids, id);
}

eOvStatus Ovsys_Permission_Migrate(const OvPermissionRuleStep *table, uint32_t target_version,
                                   OvPermissionRecord *record) {
    if (!table || !record || record->version >= target_version) return kov_ok;
    uint32_t old_version = record->version;
    for (uint32_t version = record->version; version < target_version; version++) {
        const OvPermissionRuleStep &step = table[version];
        if (step.version != version || !step.rules)
            OV_Assert_Fatal(__FILE__, __LINE__, __func__, "bad permission migration table", 0);
        // A test rule decides whether the rule after it runs; the decision is used up there.
        bool conditional = false, run_next = true;
        for (uint32_t r = 0; r < step.rule_count; r++) {
            const OvPermissionRule &rule = step.rules[r];
            uint8_t kind = rule.operation & 3, mode = (rule.operation >> 2) & 3;
            if (kind > kOvPermissionRuleTest || mode > 1)
                OV_Assert_Fatal(__FILE__, __LINE__, __func__, "bad permission rule", 0);
            if (conditional) {
                conditional = false;
                if (!run_next) continue;
            }
            tOvUtilBits256 mask = {};
            for (uint8_t bit : rule.bits) {
                if (bit) OvUtil_Bits256_SetBit(&mask, bit);
            }
            if (kind == kOvPermissionRuleTest) {
                tOvUtilBits256 held;
                OvUtil_Bits256_Intersection(&held, &record->bits, &mask);
                run_next = mode == 1 ? OvUtil_Bits256_Count(&held) == 0
                                     : OvUtil_Bits256_Equal(&held, &mask);
                conditional = true;
            } else if (mode == 0) {
                OvUtil_Bits256_Or(&record->bits, &mask);
            } else {
                tOvUtilBits256 keep;
                OvUtil_Bits256_Inverted(&keep, &mask);
                OvUtil_Bits256_And(&record->bits, &keep);
            }
        }
    }
    uint32_t event[2] = {old_version, target_version};
    Ov_EventLog_Record(nullptr, kMigrationEventCategory, 0, event, sizeof event);
    record->version = target_version;
    return kov_ok;
}

bool Ovsys_Permission_MigrateTo(OvPermissionRecord *out_record, uint32_t target_version,
                                const OvPermissionRecord *source) {
    if (!out_record || !source) return false;
    *out_record = *source;
    if (out_record->version == target_version) return true;
    return Ovsys_Permission_Migrate(nullptr, target_version, out_record) == kov_ok;
}
