// Switchboard util: for-each loops that restart when the section cache changes, section counts.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct OvSwbForEachSection;
typedef eOvStatus (*tOvSwbForEachSectionCallback)(OvSwbForEachSection *context);

// Filled by the caller. With record_id 0 every record's sections are visited and record_id
// receives each visited section's record.
struct OvSwbForEachSection {
    tOvSwbForEachSectionCallback callback;
    uint32_t record_id;
    uint32_t swbid; // the visited section
    uint32_t section_class;
    uint32_t section_type;
    void *user;
};

struct OvSwbForEachRecord;
typedef eOvStatus (*tOvSwbForEachRecordCallback)(OvSwbForEachRecord *context);

struct OvSwbForEachRecord {
    tOvSwbForEachRecordCallback callback;
    uint32_t record_id; // the visited record
    uint32_t section_type;
};

// Runs the callback for every matching section. A change of the cache starts the walk again from
// the first section (so a section may be seen twice), at most 5 times, then 20. Results: the first
// non-zero callback status, 3 when a section of another record turns up under a record filter,
// an iterator error, or 0; 1 without context or callback.
eOvStatus Ov_Switchboard_Util_ForEachSection(OvSwbForEachSection *context);
eOvStatus Ov_Switchboard_Util_ForEachRecord(OvSwbForEachRecord *context);
// The record's committed sections of any class; 1 for a null out, or the iterator status.
eOvStatus Ov_Switchboard_Util_CountSections(uint32_t record_id, uint32_t *out_count);
// 1 for configurations (32, 33), 2 for expressions (34-37, 39), 0 otherwise (38 included).
uint32_t Ov_Switchboard_Util_SectionClass(uint32_t section_type);
