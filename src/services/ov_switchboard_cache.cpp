// Switchboard section cache: packed rows of every loaded record's parts, found by swbid or record.
#include "services/ov_switchboard_cache_private.h"

#include <algorithm>
#include <cstring>

#include "services/ov_switchboard_record.h"

namespace {

// Holds the section rows in one static table that is changed in two stages: additions are appended
// and deletions only flagged, then a commit sorts the live rows, drops the flagged ones and
// rebuilds the record index. Lookups by swbid and by record search only the committed part.
// Nothing here takes a lock, so callers must hold the Switchboard lock, also while they use a
// returned row pointer, because a commit moves rows.
sOvSwbCache s_cache;

} // namespace

void Ov_SwbCache_Init() {
    memset(&s_cache, 0, sizeof s_cache);
    s_cache.generation = kOvSwbCacheFirstGeneration;
}

const sOvSwbCache *Ov_SwbCache_Get() {
    return &s_cache;
}

const OvSwitchboardSectionCacheEntry *Ov_SwbCache_Find(uint32_t swbid) {
    uint32_t low = 0, high = s_cache.committed;
    while (low < high) {
        uint32_t middle = (low + high) / 2;
        uint32_t id = s_cache.rows[middle].swbid;
        if (id == swbid) {
            const OvSwitchboardSectionCacheEntry *row = &s_cache.rows[middle];
            // Swbids are unique among committed rows, so a flagged hit means there is no live one
            // further on.
            return row->deleted ? nullptr : row;
        }
        if (id < swbid) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return nullptr;
}

bool Ov_SwbCache_RecordRange(uint32_t record_id, uint16_t *out_first, uint16_t *out_end) {
    const uint16_t *begin = s_cache.record_index;
    const uint16_t *end = begin + s_cache.committed;
    // Flagging leaves record_id alone, so the index order holds between commits and the range may
    // include flagged rows. With record ids 3, 5, 5, 9 in index order, record 5 gives [1, 3).
    auto by_record = [](uint16_t row, uint32_t id) { return s_cache.rows[row].record_id < id; };
    const uint16_t *first = std::lower_bound(begin, end, record_id, by_record);
    const uint16_t *last = first;
    while (last < end && s_cache.rows[*last].record_id == record_id) last++;
    *out_first = first == last ? 0 : (uint16_t)(first - begin);
    *out_end = first == last ? 0 : (uint16_t)(last - begin);
    return first != last;
}

eOvStatus Ov_SwbCache_AddUncommitted(uint32_t swbid, uint32_t record_id, uint16_t section_type,
                                     uint32_t body_offset, uint32_t body_length) {
    if (body_offset > kOvSwbCacheMaxBody || body_length > kOvSwbCacheMaxBody)
        return kov_invalid_param;
    // Flagged rows still take up places until a commit drops them.
    if (s_cache.total >= kOvSwbCacheRows) return kov_no_mem;
    if (Ov_SwbCache_Find(swbid)) return kov_already_exists;
    // Uncommitted rows are unsorted, so they are scanned one by one. Flagged rows do not block
    // their swbid from being added again.
    for (uint32_t i = s_cache.committed; i < s_cache.total; i++) {
        if (s_cache.rows[i].swbid == swbid && !s_cache.rows[i].deleted) return kov_already_exists;
    }
    OvSwitchboardSectionCacheEntry &row = s_cache.rows[s_cache.total++];
    row.swbid = swbid;
    row.record_id = record_id;
    row.section_type = section_type;
    row.body_offset = body_offset;
    row.body_length = body_length;
    row.deleted = 0;
    return kov_ok;
}

eOvStatus Ov_SwbCache_MarkRecordDeleted(uint32_t record_id) {
    bool marked = false;
    uint16_t first = 0, end = 0;
    if (Ov_SwbCache_RecordRange(record_id, &first, &end)) {
        for (uint16_t i = first; i < end; i++) {
            OvSwitchboardSectionCacheEntry &row = s_cache.rows[s_cache.record_index[i]];
            // Only a fresh flag counts, so a second call for the same record returns
            // kov_not_found.
            if (!row.deleted) marked = true;
            row.deleted = 1;
        }
    }
    for (uint32_t i = s_cache.committed; i < s_cache.total; i++) {
        OvSwitchboardSectionCacheEntry &row = s_cache.rows[i];
        if (row.record_id != record_id) continue;
        if (!row.deleted) marked = true;
        row.deleted = 1;
    }
    return marked ? kov_ok : kov_not_found;
}

// The generation stays as it is, so iterators notice only after the next commit.
void Ov_SwbCache_Clear() {
    s_cache.committed = 0;
    s_cache.total = 0;
}

void Ov_SwbCache_Commit() {
    OvSwitchboardSectionCacheEntry *rows = s_cache.rows;
    // Flagged rows sort last: live 9, flagged 4, live 2 becomes 2, 9, 4, and live ends at 2.
    std::sort(rows, rows + s_cache.total,
              [](const OvSwitchboardSectionCacheEntry &a, const OvSwitchboardSectionCacheEntry &b) {
                  if (a.deleted != b.deleted) return a.deleted < b.deleted;
                  return a.swbid < b.swbid;
              });
    uint16_t live = 0;
    while (live < s_cache.total && !rows[live].deleted) live++;
    s_cache.committed = s_cache.total = live;
    for (uint16_t i = 0; i < live; i++) s_cache.record_index[i] = i;
    // The index refers to row numbers, so it can only be built after the rows have settled. Rows
    // of one record end up adjacent, in no promised order.
    std::sort(s_cache.record_index, s_cache.record_index + live, [](uint16_t a, uint16_t b) {
        return s_cache.rows[a].record_id < s_cache.rows[b].record_id;
    });
    s_cache.generation++;
}
