// App permissions: the permission names and ids, the records built from a manifest, their
// validation, and the rule-driven migration of permission records between versions.
#pragma once

#include <cstdint>

#include "appmgmt/ov_app_types_private.h"
#include "vos/ov_status.h"

// Public permission ids 1..11; the table's row 0 and row 7 are empty.
constexpr uint32_t kOvPermissionIdMax = 11;
constexpr uint32_t kOvPermissionMaxRequested = 11;
constexpr uint32_t kOvPermissionRecordVersion = 1;
enum : uint32_t {
    kOvPermissionUserProfile = 1,
    kOvPermissionActivity = 2,
    kOvPermissionHeartRate = 3,
    kOvPermissionLocation = 4,
    kOvPermissionInternet = 5,
    kOvPermissionBackground = 6,
    kOvPermissionExercise = 8,
    kOvPermissionRawPpg = 9,
    kOvPermissionMic = 10,
    kOvPermissionAod = 11,
};

// A migration rule: an operation byte and up to five bit numbers (0: no bit). Operation bits 0
// and 1 give the kind (0 change, 1 test), bits 2 and 3 the mode.
struct OvPermissionRule {
    uint8_t operation;
    uint8_t bits[5];
};
static_assert(sizeof(OvPermissionRule) == 6, "a rule is 6 bytes");
constexpr uint8_t kOvPermissionRuleChange = 0;
constexpr uint8_t kOvPermissionRuleTest = 1;
// Change mode 0 sets the bits, mode 1 clears them; test mode 0 runs the next rule when all the
// bits are set, mode 1 when none is.
inline uint8_t Ovsys_Permission_RuleOp(uint8_t kind, uint8_t mode) {
    return (uint8_t)(kind | (mode << 2));
}

// One row of a migration table: the rules that take a record from this version to the next.
struct OvPermissionRuleStep {
    uint32_t version;
    uint32_t rule_count;
    const OvPermissionRule *rules;
};

// The id of a permission name (exact match); the empty text gives row 0's id; others 0.
uint32_t Ovsys_Permission_IdFromName(const char *name);
// Builds the two records from up to 11 collected ids (more: the defaults only).
void Ovsys_Permission_BuildRecords(uint32_t count, const uint32_t *ids,
                                   OvPermissionRecord *out_record,
                                   OvRequestedPermissions *out_requested);
// True when check is 0, or when every bit is an allowed internal bit, respectively every id
// lies in 1..11.
bool Ovsys_Permission_InternalBitsAllowed(uint32_t check, const OvPermissionRecord *record);
bool Ovsys_Permission_RequestedIdsValid(uint32_t check, const OvRequestedPermissions *record);
bool Ovsys_Permission_IsAllowedInternalBit(uint32_t bit);
bool Ovsys_Permission_IsValidId(uint32_t id);
bool Ovsys_Permission_IsOldVersion(uint32_t version);
bool Ovsys_Permission_IsCurrentVersion(const OvPermissionRecord *record);
void Ovsys_Permission_InitRecord(OvPermissionRecord *out_record);
void Ovsys_Permission_RecordFromBits(OvPermissionRecord *out_record, const uint32_t *bits,
                                     uint32_t count);
void Ovsys_Permission_InitRequested(OvRequestedPermissions *out_record);
// Bit 0 and id 0 are never set.
bool Ovsys_Permission_HasBit(const OvPermissionRecord *record, uint32_t bit);
bool Ovsys_Permission_HasRequested(const OvRequestedPermissions *record, uint32_t id);

// Runs the table's rules from the record's version up to the target; a broken table is fatal.
eOvStatus Ovsys_Permission_Migrate(const OvPermissionRuleStep *table, uint32_t target_version,
                                   OvPermissionRecord *record);
// Copies the record and migrates the copy when its version differs; true on success. The
// system defines no migration table, so a record keeps its bits and version.
bool Ovsys_Permission_MigrateTo(OvPermissionRecord *out_record, uint32_t target_version,
                                const OvPermissionRecord *source);
