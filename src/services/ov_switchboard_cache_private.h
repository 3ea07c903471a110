// Switchboard section cache: packed rows of every loaded record's parts, found by swbid or record.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvSwbCacheRows = 900;
// Section bodies must start within, and be no longer than, this many bytes of their record file
// (the width of the row's offset and length fields).
constexpr uint32_t kOvSwbCacheMaxBody = 2000;
constexpr uint32_t kOvSwbCacheFirstGeneration = 1000;

struct __attribute__((packed)) OvSwitchboardSectionCacheEntry {
    uint32_t swbid;
    uint32_t record_id;
    uint16_t section_type;
    uint32_t body_offset : 11;
    uint32_t body_length : 11;
    uint32_t deleted : 1;
};
static_assert(sizeof(OvSwitchboardSectionCacheEntry) == 13, "a cache row is 13 packed bytes");

// Rows 0..committed-1 are live and sorted by swbid; rows committed..total-1 are additions not
// yet committed. The record index holds the committed row numbers sorted by record id.
struct sOvSwbCache {
    OvSwitchboardSectionCacheEntry rows[kOvSwbCacheRows];
    uint16_t committed;
    uint16_t total;
    uint16_t record_index[kOvSwbCacheRows];
    uint32_t generation; // one more at every commit; iterators notice a change by it
};

// Clears every row and the index; generation 1000.
void Ov_SwbCache_Init();
const sOvSwbCache *Ov_SwbCache_Get();
// The committed live row of the swbid, or null.
const OvSwitchboardSectionCacheEntry *Ov_SwbCache_Find(uint32_t swbid);
// The committed rows of a record: index positions [first, end); false (both 0) when it has none.
bool Ov_SwbCache_RecordRange(uint32_t record_id, uint16_t *out_first, uint16_t *out_end);
// 1 for an offset or length above 2000, 2 when all 900 rows are used, 17 when a live row
// already has the swbid; else the row is appended uncommitted.
eOvStatus Ov_SwbCache_AddUncommitted(uint32_t swbid, uint32_t record_id, uint16_t section_type,
                                     uint32_t body_offset, uint32_t body_length);
// Flags every committed and uncommitted row of the record; 0 when one was newly flagged, else 14.
eOvStatus Ov_SwbCache_MarkRecordDeleted(uint32_t record_id);
// Forgets every row (their bytes stay until overwritten).
void Ov_SwbCache_Clear();
// Live rows first in swbid order, flagged rows dropped, index rebuilt, generation + 1.
void Ov_SwbCache_Commit();
