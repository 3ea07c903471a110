// Switchboard record format: ids, section types, file streams and the validation of every record.
#include "services/ov_switchboard_record.h"

#include <cstring>

#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// The version text is read in pieces of at most this many bytes, each checked on its own.
constexpr uint32_t kVersionPiece = 13;
// Only versions from 0.0.x to 0.4.x pass: "0.4.9" is read, while "0.5.0" and "1.0.0" are refused.
// The patch number is logged as part of the text but never compared.
constexpr uint32_t kMaxMajor = 0;
constexpr uint32_t kMinorLimit = 5;

// The read callback of every file stream. A short read returns false, which makes the decoder
// fail, so a byte count larger than the file ends in an error and not in stale buffer contents.
// Its address also serves to recognise file streams later.
bool prv_file_read(pb_istream_t *stream, pb_byte_t *buffer, size_t count) {
    FILE *file = (FILE *)stream->state;
    OV_ASSERT_FATAL(file != nullptr && buffer != nullptr);
    return fread(buffer, 1, count, file) == count;
}

// One decimal number at *text, advancing past it; false for no digit or an overflow.
bool prv_parse_number(const char **text, uint32_t *out) {
    // Works on a copy of the pointer, so that on failure neither the caller's position nor its
    // number changes.
    const char *p = *text;
    if (*p < '0' || *p > '9') return false;
    uint64_t value = 0;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (uint64_t)(*p - '0');
        // Checked after each digit, so the value stays within 32 bits before the next
        // multiplication and the 64-bit sum cannot wrap. 4294967295 is accepted, 4294967296 is
        // refused.
        if (value > UINT32_MAX) return false;
        p++;
    }
    *out = (uint32_t)value;
    *text = p;
    return true;
}

struct sValidation {
    uint32_t expected_namespace;
};

// Every piece has to be a version by itself. "0.4.5" is one piece; the 14 characters
// "0.4.5-release7" are read as "0.4.5-release", which passes, and "7", which fails the record. The
// buffer is one byte longer than a piece and zero-filled, so the text is terminated.
bool prv_check_version(pb_istream_t *stream, const pb_field_t *, void **) {
    while (stream->bytes_left > 0) {
        char piece[kVersionPiece + 1] = {0};
        uint32_t take =
            stream->bytes_left < kVersionPiece ? (uint32_t)stream->bytes_left : kVersionPiece;
        if (!pb_read(stream, (pb_byte_t *)piece, take)) return false;
        OV_LOGD("Record version is '%s'", piece);
        uint32_t major = 0, minor = 0, patch = 0;
        if (Ov_Switchboard_ParseVersion(piece, &major, &minor, &patch) != kov_ok) {
            OV_LOGE("Invalid record version string '%s'", piece);
            PB_RETURN_ERROR(stream, "invalid version");
        }
        if (major != kMaxMajor || minor >= kMinorLimit) {
            OV_LOGE("Record version '%s' not compatible with implementation version '%s'", piece,
                    kOvSwbVersion);
            PB_RETURN_ERROR(stream, "incompatible version");
        }
    }
    return true;
}

// Covers the errors that carry no text of their own. Stream failures are filtered out by the
// caller, because the stream's error text already explains them.
void prv_log_part_error(const sOvSwbPart &part) {
    switch (part.error) {
    case kov_swb_part_multiple_ids:
        OV_LOGE("Found multiple section ids when parsing configuration or section");
        break;
    case kov_swb_part_multiple_types:
        OV_LOGE("Found multiple section types when parsing configuration or section");
        break;
    case kov_swb_part_id_wire_type:
        OV_LOGE("Found swbid field with unexpected wire type %lu", (unsigned long)part.detail);
        break;
    case kov_swb_part_namespace:
        OV_LOGE("Swbid for section is from an unexpected namespace %lu",
                (unsigned long)part.detail);
        break;
    case kov_swb_part_type_wire_type:
        OV_LOGE("Found section encoded with unexpected wire type %lu", (unsigned long)part.detail);
        break;
    case kov_swb_part_remaining:
        OV_LOGE("Unexpected data remaining when parsing section");
        break;
    case kov_swb_part_incomplete:
        OV_LOGE("Missing section id or section type when parsing configuration or section");
        break;
    default:
        break;
    }
}

// Applies one set of rules to configurations and sections alike. It passes no body handler, so
// only the framing, the swbid and the wire types are checked here; the contents of a body are
// skipped.
bool prv_validate_part(pb_istream_t *stream, bool, void *user) {
    sValidation *v = (sValidation *)user;
    sOvSwbPart part;
    if (!Ov_Switchboard_ReadPart(stream, v->expected_namespace, nullptr, nullptr, &part)) {
        if (part.error != kov_swb_part_stream) {
            prv_log_part_error(part);
        }
        PB_RETURN_ERROR(stream, "invalid section");
    }
    // A type outside the list, or app launch, is only logged and the part still counts as valid,
    // so a record with unfamiliar sections is not refused as a whole.
    if (part.type < kov_swb_type_scheduler || part.type > kov_swb_type_trigger ||
        part.type == kov_swb_type_app_launch) {
        OV_LOGD("Record contains a section with unknown type %lu", (unsigned long)part.type);
    }
    return true;
}

struct sVisit {
    tOvSwbPartVisitor visitor;
    void *user;
    bool is_section;
};

bool prv_visit_part(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sVisit *visit = (sVisit *)*arg;
    return visit->visitor(stream, visit->is_section, visit->user);
}

// The visit structures live on this stack frame, which is enough because the decoder runs every
// callback before it returns. Without a visitor both callbacks stay null and the decoder skips the
// parts.
bool prv_decode_record(pb_istream_t *stream, pb_callback_t version, tOvSwbPartVisitor visitor,
                       void *user, uint32_t *out_record_id) {
    sVisit configurations = {visitor, user, false};
    sVisit sections = {visitor, user, true};
    SwitchboardRecord record = SwitchboardRecord_init_zero;
    record.version = version;
    if (visitor) {
        record.configurations.funcs.decode = prv_visit_part;
        record.configurations.arg = &configurations;
        record.sections.funcs.decode = prv_visit_part;
        record.sections.arg = &sections;
    }
    bool decoded = pb_decode(stream, SwitchboardRecord_fields, &record);
    // Copied even when decoding failed, so that the caller's error message can name the record if
    // its id had been read by then.
    if (out_record_id) *out_record_id = record.record_id;
    return decoded;
}

} // namespace

// Neither seeks nor takes ownership: the caller positions the file first, keeps it open while the
// stream is in use and closes it afterwards.
void Ov_Switchboard_PbIstreamFromFile(FILE *file, uint32_t byte_count, pb_istream_t *out_stream) {
    out_stream->callback = prv_file_read;
    out_stream->state = file;
    out_stream->bytes_left = byte_count;
#ifndef PB_NO_ERRMSG
    out_stream->errmsg = nullptr;
#endif
}

// A nanopb substream is a copy of its parent and keeps the callback and state, which is why
// comparing the callback also works inside a record's parts.
FILE *Ov_Switchboard_PbIstreamFile(const pb_istream_t *stream) {
    return stream && stream->callback == prv_file_read ? (FILE *)stream->state : nullptr;
}

eOvStatus Ov_Switchboard_ParseVersion(const char *text, uint32_t *out_major, uint32_t *out_minor,
                                      uint32_t *out_patch) {
    if (!text) return kov_invalid_handle;
    uint32_t numbers[3];
    const char *p = text;
    for (int i = 0; i < 3; i++) {
        if (i > 0) {
            if (*p != '.') return kov_invalid_handle;
            p++;
        }
        if (!prv_parse_number(&p, &numbers[i])) return kov_invalid_handle;
    }
    if (out_major) *out_major = numbers[0];
    if (out_minor) *out_minor = numbers[1];
    if (out_patch) *out_patch = numbers[2];
    return kov_ok;
}

const char *Ov_Switchboard_PbError(const pb_istream_t *stream) {
    const char *text = stream ? PB_GET_ERROR(stream) : nullptr;
    return text ? text : "(none)";
}

bool Ov_Switchboard_ReadPart(pb_istream_t *stream, uint32_t expected_namespace,
                             tOvSwbBodyHandler handler, void *user, sOvSwbPart *out) {
    *out = sOvSwbPart{};
    bool have_id = false, have_type = false;
    // The id and the body may come in either order, and the loop stops once both were seen. A
    // repeated id is therefore reported as such only when it precedes the body; in the order id,
    // body, id the second one is found below as remaining data.
    while (!(have_id && have_type)) {
        pb_wire_type_t wire_type;
        uint32_t field = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &wire_type, &field, &eof)) {
            out->error = eof ? kov_swb_part_incomplete : kov_swb_part_stream;
            return false;
        }
        if (field == SwitchboardSection_swbid_tag) {
            if (have_id) {
                out->error = kov_swb_part_multiple_ids;
                return false;
            }
            if (wire_type != PB_WT_32BIT) {
                out->error = kov_swb_part_id_wire_type;
                out->detail = (uint32_t)wire_type;
                return false;
            }
            if (!pb_decode_fixed32(stream, &out->swbid)) {
                out->error = kov_swb_part_stream;
                return false;
            }
            uint32_t ns = Ov_Switchboard_Namespace(out->swbid);
            // The namespace is the top two bits: 1073741825 shifted right by 30 gives 1. An
            // expected namespace of 0 turns this check off.
            if (expected_namespace != 0 && ns != expected_namespace) {
                out->error = kov_swb_part_namespace;
                out->detail = ns;
                return false;
            }
            have_id = true;
            continue;
        }
        // Every field other than the swbid is taken as the typed body, whatever its number, so a
        // second such field is an error and not an extension to skip.
        if (have_type) {
            out->error = kov_swb_part_multiple_types;
            return false;
        }
        if (wire_type != PB_WT_STRING) {
            out->error = kov_swb_part_type_wire_type;
            out->detail = (uint32_t)wire_type;
            return false;
        }
        pb_istream_t body;
        if (!pb_make_string_substream(stream, &body)) {
            out->error = kov_swb_part_stream;
            return false;
        }
        FILE *file = Ov_Switchboard_PbIstreamFile(stream);
        // Must be asked before the handler runs. The length prefix has just been consumed, so the
        // file now stands on the first byte of the body. For a stream without a file, or when
        // ftell fails, the offset becomes 0.
        long position = file ? ftell(file) : 0;
        out->type = field;
        out->body_offset = position > 0 ? (uint32_t)position : 0;
        out->body_length = (uint32_t)body.bytes_left;
        bool accepted = !handler || handler(field, &body, user);
        // The substream is closed even when the handler refused, which skips the unread rest of
        // the body and hands its error text back to the parent. A refusal is reported as a body
        // error even if closing fails as well.
        if (!pb_close_string_substream(stream, &body) || !accepted) {
            out->error = accepted ? kov_swb_part_stream : kov_swb_part_body;
            return false;
        }
        have_type = true;
    }
    if (stream->bytes_left > 0) {
        out->error = kov_swb_part_remaining;
        out->detail = (uint32_t)stream->bytes_left;
        return false;
    }
    return true;
}

// Leaves the version callback empty, so the version text is skipped without a check; use the
// validation where the version matters.
bool Ov_Switchboard_DecodeRecord(pb_istream_t *stream, tOvSwbPartVisitor visitor, void *user,
                                 uint32_t *out_record_id) {
    pb_callback_t skip_version = {};
    return prv_decode_record(stream, skip_version, visitor, user, out_record_id);
}

eOvStatus Ov_Switchboard_ValidateRecord(uint32_t expected_namespace, pb_istream_t *stream,
                                        uint32_t *out_record_id) {
    if (!stream || expected_namespace < 1 || expected_namespace > 2) return kov_invalid_param;
    sValidation validation = {expected_namespace};
    pb_callback_t version = {};
    version.funcs.decode = prv_check_version;
    version.arg = &validation;
    uint32_t record_id = 0;
    if (!prv_decode_record(stream, version, prv_validate_part, &validation, &record_id)) {
        OV_LOGE("Error validating record %lu [%s]", (unsigned long)record_id,
                Ov_Switchboard_PbError(stream));
        return kov_invalid_handle;
    }
    // The record's own id can be judged only now, since it is known for certain after the whole
    // record was decoded. The swbids of the parts were held to the same namespace on the way.
    uint32_t ns = Ov_Switchboard_Namespace(record_id);
    if (ns != expected_namespace) {
        OV_LOGE("Record id %lu is outside of namespace %lu", (unsigned long)record_id,
                (unsigned long)expected_namespace);
        return kov_invalid_handle;
    }
    OV_LOGD("Validated record %lu", (unsigned long)record_id);
    if (out_record_id) *out_record_id = record_id;
    return kov_ok;
}
