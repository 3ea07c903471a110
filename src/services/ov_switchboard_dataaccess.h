// Switchboard data access: section lookups and bodies, and record and section iterators.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vos/ov_status.h"

constexpr uint32_t kOvSwbRecordIteratorMagic = 0x7f07bd64;
constexpr uint32_t kOvSwbSectionIteratorMagic = 0x2ee93f7f;
constexpr uint16_t kOvSwbIteratorNotStarted = 0xFFFF;

// Iterators start zeroed; they hold no lock between steps and refuse to go on (20) once the
// cache has changed since they were created.
struct OvSwitchboardRecordIterator {
    uint32_t magic; // while active
    uint32_t generation;
    uint32_t section_type; // 0 = any
    uint16_t position;     // in the record index
};

struct OvSwitchboardSectionIterator {
    uint32_t magic; // while active
    uint32_t generation;
    uint32_t record_id;     // 0 = all records
    uint32_t section_class; // 0 any, 1 configurations, 2 expressions
    uint32_t section_type;  // 0 = any
    uint16_t position;
};

// Applies a record-store change: additions load the record's rows, deletions drop them, a start
// or a deletion of several records rebuilds the cache. 1 for a type above 3, type 3 with a record
// id, or type 0 or 1 without one.
eOvStatus Ov_Switchboard_DataAccess_HandleRecordStoreChange(uint32_t change, uint32_t record_id);
// Parses one record into uncommitted rows. 7 for a null out, else 0 with the outcome in
// out_status: 0, the open failure, or 3 when the record could not be parsed (its rows are then
// flagged deleted).
eOvStatus Ov_Switchboard_DataAccess_LoadRecord(uint32_t record_id, eOvStatus *out_status,
                                               uint32_t owner);
// Opens the section's record positioned at its body, with a reference taken for the owner. The
// caller closes the file and releases one reference on the record id. 1 for a null out, 14 for
// an unknown section or a body outside the file, or the open status.
eOvStatus Ov_Switchboard_DataAccess_OpenSection(uint32_t swbid, uint32_t *out_record_id,
                                                FILE **out_file, uint32_t *out_length,
                                                uint32_t owner);
eOvStatus Ov_Switchboard_DataAccess_GetSectionType(uint32_t swbid, uint32_t *out_type);
eOvStatus Ov_Switchboard_DataAccess_GetSectionRecordId(uint32_t swbid, uint32_t *out_record_id);

eOvStatus Ov_Switchboard_DataAccess_RecordIteratorInit(OvSwitchboardRecordIterator *iterator,
                                                       uint32_t section_type);
// The next record id in ascending order with a committed section (of the filter's type); 8 at
// the end (out 0). Takes no reference.
eOvStatus Ov_Switchboard_DataAccess_RecordIteratorNext(OvSwitchboardRecordIterator *iterator,
                                                       uint32_t *out_record_id);
eOvStatus Ov_Switchboard_DataAccess_RecordIteratorEnd(OvSwitchboardRecordIterator *iterator);

// 1 for a null iterator, a class above 2, or a class and a type together; 17 when active; 14
// when the record filter names a record without committed rows.
eOvStatus Ov_Switchboard_DataAccess_SectionIteratorInit(OvSwitchboardSectionIterator *iterator,
                                                        uint32_t record_id, uint32_t section_class,
                                                        uint32_t section_type);
// The next matching section: with a record filter that record's rows, else all rows in swbid
// order; 8 at the end (outs 0).
eOvStatus Ov_Switchboard_DataAccess_SectionIteratorNext(OvSwitchboardSectionIterator *iterator,
                                                        uint32_t *out_swbid,
                                                        uint32_t *out_record_id);
eOvStatus Ov_Switchboard_DataAccess_SectionIteratorEnd(OvSwitchboardSectionIterator *iterator);

// Prints the cache at level A (console).
void Ov_Switchboard_DataAccess_DumpCache();
