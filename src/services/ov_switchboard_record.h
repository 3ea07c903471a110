// Switchboard record format: ids, section types, file streams and the validation of every record.
#pragma once

#include <cstdint>
#include <cstdio>

#include <pb_decode.h>

#include "ov_switchboard.pb.h"
#include "vos/ov_status.h"

// Status codes the switchboard adds to the common set.
constexpr eOvStatus kov_end_of_iteration = (eOvStatus)8;
constexpr eOvStatus kov_not_started = (eOvStatus)16;
constexpr eOvStatus kov_already_exists = kov_in_use; // also: already started
constexpr eOvStatus kov_table_full = (eOvStatus)18;
constexpr eOvStatus kov_cache_changed = (eOvStatus)20;

// The switchboard's code in assertion reports.
constexpr uint32_t kOvSwbAssertType = 84;

// The version this implementation writes, and the newest one it reads (any 0.x with x below 5).
constexpr const char *kOvSwbVersion = "0.4.5";

// Bits 30-31 of a record id or swbid; only namespaces 1 (ids the device hands out) and 2 are
// valid.
constexpr uint32_t kOvSwbNamespaceShift = 30;
inline uint32_t Ov_Switchboard_Namespace(uint32_t id) {
    return id >> kOvSwbNamespaceShift;
}

// Section types: the field number of the body a configuration or section carries.
enum eOvSwbSectionType : uint32_t {
    kov_swb_type_scheduler = 32,
    kov_swb_type_ttl = 33,
    kov_swb_type_popup = 34,
    kov_swb_type_response_message = 35,
    kov_swb_type_notification_common = 36,
    kov_swb_type_notification_center = 37,
    kov_swb_type_app_launch = 38,
    kov_swb_type_trigger = 39,
};

// Section classes, for the class filters of the iterators.
enum eOvSwbSectionClass : uint32_t {
    kov_swb_class_any = 0,
    kov_swb_class_configuration = 1,
    kov_swb_class_expression = 2,
};

// A protobuf input stream that reads byte_count bytes from the file's current position. The
// file position of such a stream is where its next byte comes from.
void Ov_Switchboard_PbIstreamFromFile(FILE *file, uint32_t byte_count, pb_istream_t *out_stream);
// The file behind a stream made by Ov_Switchboard_PbIstreamFromFile (or a substream of one);
// null for any other stream.
FILE *Ov_Switchboard_PbIstreamFile(const pb_istream_t *stream);

// "major.minor.patch" in decimal, single dots, nothing between numbers and dots; characters
// after the third number are ignored. 0, or 7 when the text is not such a version.
eOvStatus Ov_Switchboard_ParseVersion(const char *text, uint32_t *out_major, uint32_t *out_minor,
                                      uint32_t *out_patch);

// Decodes a whole record and applies the format's rules. 0 with the record id in out; 1 for no
// stream or a namespace other than 1 or 2; 7 for an invalid record.
eOvStatus Ov_Switchboard_ValidateRecord(uint32_t expected_namespace, pb_istream_t *stream,
                                        uint32_t *out_record_id);

// What went wrong while reading one configuration or section.
enum eOvSwbPartError : uint32_t {
    kov_swb_part_ok = 0,
    kov_swb_part_multiple_ids,
    kov_swb_part_multiple_types,
    kov_swb_part_id_wire_type,   // detail: the wire type
    kov_swb_part_namespace,      // detail: the swbid's namespace
    kov_swb_part_type_wire_type, // detail: the wire type
    kov_swb_part_remaining,      // detail: the bytes left
    kov_swb_part_incomplete,     // the id or the typed body is missing
    kov_swb_part_stream,         // the stream failed (its error text tells why)
    kov_swb_part_body,           // the body handler refused the body
};

// One configuration or section as read from its record: its id, its type and where its body
// lies in the record file.
struct sOvSwbPart {
    uint32_t swbid;
    uint32_t type;
    uint32_t body_offset; // file position of the body's first byte
    uint32_t body_length;
    eOvSwbPartError error;
    uint32_t detail;
};

// Handles the body of a part: the stream is limited to the body; what is not read is skipped.
typedef bool (*tOvSwbBodyHandler)(uint32_t type, pb_istream_t *body, void *user);

// Reads the configuration or section in the stream (the submessage of a record): its swbid
// (fixed32, field 1, in the expected namespace unless that is 0) and exactly one typed body
// (length-delimited), and nothing else. The body goes to the handler (or is skipped without
// one). False with the reason in out->error.
bool Ov_Switchboard_ReadPart(pb_istream_t *stream, uint32_t expected_namespace,
                             tOvSwbBodyHandler handler, void *user, sOvSwbPart *out);

// Decodes the record in the stream, calling the visitor with the substream of every
// configuration (is_section false) and section, in file order. The record id goes to
// out_record_id when given. False when decoding failed (the stream's error text says why).
typedef bool (*tOvSwbPartVisitor)(pb_istream_t *part, bool is_section, void *user);
bool Ov_Switchboard_DecodeRecord(pb_istream_t *stream, tOvSwbPartVisitor visitor, void *user,
                                 uint32_t *out_record_id);

// The decoder's error text, or "(none)".
const char *Ov_Switchboard_PbError(const pb_istream_t *stream);
