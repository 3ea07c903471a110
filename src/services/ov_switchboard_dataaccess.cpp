// Switchboard data access: section lookups and bodies, and record and section iterators.
#include "services/ov_switchboard_dataaccess.h"

#include "services/ov_switchboard_cache_private.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_util_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Keeps the section cache in step with the record store and answers section queries from it. A
// store change flags old rows, parses the record file into new ones through prv_cache_part, with
// sLoad naming the record they belong to, and commits. Lookups and iterators then read committed
// rows, and opening a section goes from its row to the record file. Functions that touch the cache
// take the Switchboard lock, and loading takes it again inside a store change, so the lock must
// allow nesting by the same thread. Each commit moves the generation on, which makes older
// iterators stop.
struct sLoad {
    uint32_t record_id;
};

// Runs for each part of a record. A false result marks the part as unusable, and the load then
// gives up the whole record, including the rows added for its earlier parts.
bool prv_cache_part(pb_istream_t *part, bool, void *user) {
    sLoad *load = (sLoad *)user;
    sOvSwbPart info;
    if (!Ov_Switchboard_ReadPart(part, 0, nullptr, nullptr, &info)) {
        if (info.error == kov_swb_part_remaining) {
            OV_LOGE("Unexpected data remaining (%d bytes) when parsing section", (int)info.detail);
        }
        PB_RETURN_ERROR(part, "bad section");
    }
    // A type that does not fit the row's 16 bits is kept as 0, which no type filter selects.
    uint16_t type = info.type <= UINT16_MAX ? (uint16_t)info.type : 0;
    // This fails for a body beyond the size limit, a full table or a swbid that is already live,
    // also when another record owns that swbid.
    if (Ov_SwbCache_AddUncommitted(info.swbid, load->record_id, type, info.body_offset,
                                   info.body_length) != kov_ok) {
        PB_RETURN_ERROR(part, "section cannot be cached");
    }
    return true;
}

// Remembers the first record that failed to load during a rebuild, because the walk itself does
// not report it.
struct sRebuild {
    eOvStatus first_failure;
};

// Reports success even when the record could not be loaded, so one bad record does not count as a
// failure of the walk.
eOvStatus prv_load_walk(uint32_t record_id, void *user, uint32_t owner) {
    sRebuild *rebuild = (sRebuild *)user;
    eOvStatus status = kov_ok;
    // The return value can be ignored: it is non-zero only for a null out_status.
    Ov_Switchboard_DataAccess_LoadRecord(record_id, &status, owner);
    if (status != kov_ok && rebuild->first_failure == kov_ok) rebuild->first_failure = status;
    return kov_ok;
}

// Logs the failure with status, change and record id as three data words. The caller of the change
// handler gets no other sign of it.
void prv_report(eOvStatus status, uint32_t change, uint32_t record_id) {
    uint32_t data[3] = {(uint32_t)status, change, record_id};
    ASSERT_Log_Data(kOvSwbAssertType, OV_HERE(), __FILE__, __LINE__, __func__, "kov_ok == status",
                    data, sizeof data);
}

eOvStatus prv_load_one(uint32_t record_id) {
    eOvStatus status = kov_ok;
    Ov_Switchboard_DataAccess_LoadRecord(record_id, &status, kov_swb_owner_dataaccess);
    return status;
}

// The magic is the only sign of an active iterator, so memory that was never zeroed could be taken
// for one.
bool prv_record_iterator_active(const OvSwitchboardRecordIterator *iterator) {
    return iterator->magic == kOvSwbRecordIteratorMagic;
}

bool prv_section_iterator_active(const OvSwitchboardSectionIterator *iterator) {
    return iterator->magic == kOvSwbSectionIteratorMagic;
}

} // namespace

eOvStatus Ov_Switchboard_DataAccess_HandleRecordStoreChange(uint32_t change, uint32_t record_id) {
    // A deletion passes with or without a record id: with one it drops that record's rows, without
    // one it leads to a full rebuild.
    if (change > kov_swb_change_started || (change == kov_swb_change_started && record_id != 0) ||
        (change <= kov_swb_change_replaced && record_id == 0)) {
        return kov_invalid_param;
    }
    Ov_Switchboard_Lock();
    eOvStatus status = kov_ok;
    if (change <= kov_swb_change_replaced) {
        // The old rows are committed away before the load, because flagged rows would still use up
        // places in the table.
        if (Ov_SwbCache_MarkRecordDeleted(record_id) == kov_ok) Ov_SwbCache_Commit();
        status = prv_load_one(record_id);
        // Needed after a failed load too: it drops the rows that the load flagged.
        Ov_SwbCache_Commit();
    } else if (change == kov_swb_change_deleted && record_id != 0) {
        // Deleting a record with no rows skips the commit, so running iterators stay usable.
        if (Ov_SwbCache_MarkRecordDeleted(record_id) == kov_ok) Ov_SwbCache_Commit();
    } else {
        eOvStatus walk;
        sRebuild rebuild;
        // Each attempt starts from an empty table. Rows left from an interrupted walk would
        // otherwise be refused as duplicates when their records are loaded again.
        do {
            rebuild.first_failure = kov_ok;
            Ov_SwbCache_Clear();
            Ov_SwbCache_Commit();
            walk = Ov_Switchboard_RecordStore_ForEachRecord(prv_load_walk, &rebuild,
                                                            kov_swb_owner_recordstore);
            Ov_SwbCache_Commit();
        } while (walk == kov_cache_changed);
        // A failed walk outweighs a failed record. In both cases the rows that did load remain
        // committed.
        status = walk != kov_ok ? walk : rebuild.first_failure;
    }
    Ov_Switchboard_Unlock();
    // Reported after the lock is released, and the result is still kov_ok: callers get an error
    // only for bad arguments.
    if (status != kov_ok) prv_report(status, change, record_id);
    return kov_ok;
}

// The new rows stay invisible to lookups until the caller commits.
eOvStatus Ov_Switchboard_DataAccess_LoadRecord(uint32_t record_id, eOvStatus *out_status,
                                               uint32_t owner) {
    if (!out_status) return kov_invalid_handle;
    Ov_Switchboard_Lock();
    FILE *file = nullptr;
    uint32_t size = 0;
    eOvStatus status = Ov_Switchboard_RecordStore_OpenRecord(record_id, &file, &size, owner);
    if (status != kov_ok) {
        *out_status = status;
        Ov_Switchboard_Unlock();
        return kov_ok;
    }
    OV_LOGD("Parsing record '%u'", record_id);
    pb_istream_t stream;
    // The stream is limited to the record's size, so the decoder cannot read past it.
    Ov_Switchboard_PbIstreamFromFile(file, size, &stream);
    sLoad load = {record_id};
    if (!Ov_Switchboard_DecodeRecord(&stream, prv_cache_part, &load, nullptr)) {
        OV_LOGE("Failed to parse record: [%s]", Ov_Switchboard_PbError(&stream));
        // Flags the record's committed rows as well as the ones just added. Without this, the
        // parts read before the error would go live at the next commit.
        Ov_SwbCache_MarkRecordDeleted(record_id);
        status = kov_fail;
    }
    fclose(file);
    // The reference belongs to the owner that was passed in, so it must be released under that
    // same owner.
    RefCount_Release(record_id, owner);
    *out_status = status;
    Ov_Switchboard_Unlock();
    return kov_ok;
}

// The outs are written only on success; after a failure they keep their old values, and neither a
// file nor a reference is left behind.
eOvStatus Ov_Switchboard_DataAccess_OpenSection(uint32_t swbid, uint32_t *out_record_id,
                                                FILE **out_file, uint32_t *out_length,
                                                uint32_t owner) {
    if (!out_record_id || !out_file || !out_length) return kov_invalid_param;
    Ov_Switchboard_Lock();
    const OvSwitchboardSectionCacheEntry *row = Ov_SwbCache_Find(swbid);
    if (!row) {
        Ov_Switchboard_Unlock();
        return kov_not_found;
    }
    // The row's values are copied before the file is opened, so nothing further down depends on
    // the row pointer.
    uint32_t record_id = row->record_id, offset = row->body_offset, length = row->body_length;
    FILE *file = nullptr;
    uint32_t size = 0;
    eOvStatus status = Ov_Switchboard_RecordStore_OpenRecord(record_id, &file, &size, owner);
    if (status != kov_ok) {
        Ov_Switchboard_Unlock();
        return status;
    }
    long start = ftell(file);
    // Checks the row against the file as it is now: offset 100 and length 50 need 150 bytes, so a
    // 140-byte record is refused.
    if ((uint64_t)offset + length > size || fseek(file, (long)offset, SEEK_SET) != 0) {
        OV_LOGE("Failed to seek to section '%lu' within record '%lu': %lu %lu %u %u",
                (unsigned long)swbid, (unsigned long)record_id, (unsigned long)start,
                (unsigned long)size, offset, length);
        fclose(file);
        RefCount_Release(record_id, owner);
        Ov_Switchboard_Unlock();
        return kov_not_found;
    }
    *out_record_id = record_id;
    *out_file = file;
    *out_length = length;
    Ov_Switchboard_Unlock();
    return kov_ok;
}

// For an unknown section the out value is left alone. A type of 0 can also stand for one that was
// too large for the row.
eOvStatus Ov_Switchboard_DataAccess_GetSectionType(uint32_t swbid, uint32_t *out_type) {
    if (!out_type) return kov_invalid_param;
    Ov_Switchboard_Lock();
    const OvSwitchboardSectionCacheEntry *row = Ov_SwbCache_Find(swbid);
    if (row) *out_type = row->section_type;
    Ov_Switchboard_Unlock();
    // After the unlock the pointer is only compared with null and not followed, since the row may
    // already have moved.
    return row ? kov_ok : kov_not_found;
}

// Takes no reference, so the record may be gone by the time the caller uses the id.
eOvStatus Ov_Switchboard_DataAccess_GetSectionRecordId(uint32_t swbid, uint32_t *out_record_id) {
    if (!out_record_id) return kov_invalid_param;
    Ov_Switchboard_Lock();
    const OvSwitchboardSectionCacheEntry *row = Ov_SwbCache_Find(swbid);
    if (row) *out_record_id = row->record_id;
    Ov_Switchboard_Unlock();
    return row ? kov_ok : kov_not_found;
}

eOvStatus Ov_Switchboard_DataAccess_RecordIteratorInit(OvSwitchboardRecordIterator *iterator,
                                                       uint32_t section_type) {
    if (!iterator) return kov_invalid_param;
    if (prv_record_iterator_active(iterator)) return kov_already_exists;
    Ov_Switchboard_Lock();
    iterator->magic = kOvSwbRecordIteratorMagic;
    // Positions have a meaning only within one commit's ordering, so the generation is stored with
    // them.
    iterator->generation = Ov_SwbCache_Get()->generation;
    iterator->section_type = section_type;
    iterator->position = kOvSwbIteratorNotStarted;
    Ov_Switchboard_Unlock();
    return kov_ok;
}

eOvStatus Ov_Switchboard_DataAccess_RecordIteratorNext(OvSwitchboardRecordIterator *iterator,
                                                       uint32_t *out_record_id) {
    if (!iterator || !out_record_id) return kov_invalid_param;
    if (!prv_record_iterator_active(iterator)) return kov_not_started;
    Ov_Switchboard_Lock();
    const sOvSwbCache *cache = Ov_SwbCache_Get();
    // The iterator stays active after this refusal; it must be ended before it can be initialised
    // again.
    if (iterator->generation != cache->generation) {
        Ov_Switchboard_Unlock();
        return kov_cache_changed;
    }
    uint32_t n = cache->committed;
    uint32_t start = 0;
    bool have_last = false;
    uint32_t last = 0;
    // The not-started value needs its own case, since 65535 + 1 would start behind every row.
    if (iterator->position != kOvSwbIteratorNotStarted) {
        start = (uint32_t)iterator->position + 1;
        // Once the end was reached the position equals n, which is no valid index place, so no
        // last record is read and further calls report the end again.
        if (iterator->position < n) {
            have_last = true;
            last = cache->rows[cache->record_index[iterator->position]].record_id;
        }
    }
    for (uint32_t q = start; q < n; q++) {
        const OvSwitchboardSectionCacheEntry &row = cache->rows[cache->record_index[q]];
        // The index keeps a record's rows together, so comparing with the last returned id is
        // enough to skip the rest of them. With record ids 3, 5, 5, 9 the stops are positions 0, 1
        // and 3.
        if (row.deleted || (have_last && row.record_id == last)) continue;
        if (iterator->section_type != 0 && row.section_type != iterator->section_type) continue;
        iterator->position = (uint16_t)q;
        *out_record_id = row.record_id;
        Ov_Switchboard_Unlock();
        return kov_ok;
    }
    iterator->position = (uint16_t)n;
    *out_record_id = 0;
    Ov_Switchboard_Unlock();
    return kov_end_of_iteration;
}

// Zeroing the iterator removes the magic, which makes it ready for another init. No lock is
// needed, as only the caller's memory changes.
eOvStatus Ov_Switchboard_DataAccess_RecordIteratorEnd(OvSwitchboardRecordIterator *iterator) {
    if (!iterator) return kov_invalid_param;
    if (!prv_record_iterator_active(iterator)) return kov_not_started;
    *iterator = OvSwitchboardRecordIterator{};
    return kov_ok;
}

eOvStatus Ov_Switchboard_DataAccess_SectionIteratorInit(OvSwitchboardSectionIterator *iterator,
                                                        uint32_t record_id, uint32_t section_class,
                                                        uint32_t section_type) {
    // Class and type filters exclude each other, so at most one of the two checks in the next step
    // applies.
    if (!iterator || section_class > kov_swb_class_expression ||
        (section_class != 0 && section_type != 0)) {
        return kov_invalid_param;
    }
    if (prv_section_iterator_active(iterator)) return kov_already_exists;
    Ov_Switchboard_Lock();
    uint16_t first = 0, end = 0;
    // Record id 0 means no filter and skips this check, so an empty cache still gives a valid
    // iterator that ends at once.
    if (record_id != 0 && !Ov_SwbCache_RecordRange(record_id, &first, &end)) {
        Ov_Switchboard_Unlock();
        return kov_not_found;
    }
    iterator->magic = kOvSwbSectionIteratorMagic;
    iterator->generation = Ov_SwbCache_Get()->generation;
    iterator->record_id = record_id;
    iterator->section_class = section_class;
    iterator->section_type = section_type;
    iterator->position = kOvSwbIteratorNotStarted;
    Ov_Switchboard_Unlock();
    return kov_ok;
}

eOvStatus Ov_Switchboard_DataAccess_SectionIteratorNext(OvSwitchboardSectionIterator *iterator,
                                                        uint32_t *out_swbid,
                                                        uint32_t *out_record_id) {
    if (!iterator || !out_swbid) return kov_invalid_param;
    if (!prv_section_iterator_active(iterator)) return kov_not_started;
    Ov_Switchboard_Lock();
    const sOvSwbCache *cache = Ov_SwbCache_Get();
    if (iterator->generation != cache->generation) {
        Ov_Switchboard_Unlock();
        return kov_cache_changed;
    }
    uint16_t first = 0, limit = cache->committed;
    // The range is looked up again at each step; with an unchanged generation it is the same one
    // as before.
    if (iterator->record_id != 0) Ov_SwbCache_RecordRange(iterator->record_id, &first, &limit);
    // With a record filter the position counts places in the record index, otherwise it is a row
    // number. For a record range [1, 3) the steps visit 1 and 2, then store 3 as the end.
    uint32_t start =
        iterator->position == kOvSwbIteratorNotStarted ? first : (uint32_t)iterator->position + 1;
    for (uint32_t q = start; q < limit; q++) {
        const OvSwitchboardSectionCacheEntry &row =
            cache->rows[iterator->record_id != 0 ? cache->record_index[q] : q];
        // Flagging alone does not change the generation, so a running iterator can meet such rows
        // and has to pass over them.
        if (row.deleted) continue;
        // Rows store no class; it is derived from the section type each time.
        if (iterator->section_class != 0 &&
            Ov_Switchboard_Util_SectionClass(row.section_type) != iterator->section_class) {
            continue;
        }
        if (iterator->section_type != 0 && row.section_type != iterator->section_type) continue;
        iterator->position = (uint16_t)q;
        *out_swbid = row.swbid;
        if (out_record_id) *out_record_id = row.record_id;
        Ov_Switchboard_Unlock();
        return kov_ok;
    }
    // The next call starts one past the limit, so the end is reported again until the iterator is
    // ended.
    iterator->position = limit;
    *out_swbid = 0;
    if (out_record_id) *out_record_id = 0;
    Ov_Switchboard_Unlock();
    return kov_end_of_iteration;
}

// Also required after kov_cache_changed, because init refuses an iterator that still carries its
// magic.
eOvStatus Ov_Switchboard_DataAccess_SectionIteratorEnd(OvSwitchboardSectionIterator *iterator) {
    if (!iterator) return kov_invalid_param;
    if (!prv_section_iterator_active(iterator)) return kov_not_started;
    *iterator = OvSwitchboardSectionIterator{};
    return kov_ok;
}

void Ov_Switchboard_DataAccess_DumpCache() {
    Ov_Switchboard_Lock();
    const sOvSwbCache *cache = Ov_SwbCache_Get();
    OV_LOGA("Section Cache: count: %u, count_uncommitted: %u", (unsigned)cache->committed,
            (unsigned)(cache->total - cache->committed));
    // Goes through all places and not just the used ones, so rows left behind by a clear or a
    // commit are printed too, possibly without the deleted mark. Compare the index with the counts
    // above to tell them apart.
    for (uint32_t i = 0; i < kOvSwbCacheRows; i++) {
        const OvSwitchboardSectionCacheEntry &row = cache->rows[i];
        // A record id of 0 is taken to mean that the place was never filled.
        if (row.record_id == 0) continue;
        OV_LOGA("Record_id: %u, section_id: 0x%08X, index: %d %s", (unsigned)row.record_id,
                (unsigned)row.swbid, (int)i, row.deleted ? "(deleted)" : "");
    }
    Ov_Switchboard_Unlock();
}
