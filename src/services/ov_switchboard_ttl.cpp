// Switchboard time to live: expired records are removed and the first to expire makes room.
#include "services/ov_switchboard_ttl_private.h"

#include "host/sim/ov_sim_switchboard.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_util_private.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

// One flag lasts for the whole sweep and is what the caller gets; the other is reset before each
// walk and decides whether another one is worthwhile.
struct sSweep {
    bool removed_any;
    bool removed_this_pass;
};

// Best record found so far; record id 0 means none has been found.
struct sCandidate {
    uint32_t record_id;
    uint64_t expiry_time;
    uint32_t priority;
};

// The record id stays 0, so the TTL sections of all records are visited.
eOvStatus prv_walk_ttl(tOvSwbForEachSectionCallback callback, void *user) {
    OvSwbForEachSection context = {};
    context.callback = callback;
    context.section_type = kov_swb_type_ttl;
    context.user = user;
    return Ov_Switchboard_Util_ForEachSection(&context);
}

eOvStatus prv_remove_if_expired(OvSwbForEachSection *context) {
    sSweep *sweep = (sSweep *)context->user;
    TtlConfiguration ttl;
    eOvStatus status = Ov_Switchboard_Ttl_ReadConfiguration(context->swbid, &ttl);
    // Unlike the scheduler's callbacks, this one passes errors on, so a section that cannot be
    // read ends the walk.
    if (status != kov_ok) return status;
    if (!ttl.has_expiry_time) {
        OV_LOGI("TTL ignoring record %u with no posix timestamp", context->record_id);
        return kov_ok;
    }
    // The expiry moment itself already counts as expired: with an expiry of 1000 the record stays
    // at 999 and goes at 1000.
    if ((uint64_t)Ov_Vos_TimeGetUtc(nullptr) < ttl.expiry_time) return kov_ok;
    OV_LOGI("Removing expired record %u", context->record_id);
    status = Ov_Switchboard_RecordStore_DeleteRecord(context->record_id, kov_swb_owner_ttl);
    if (status != kov_ok) {
        OV_LOGI("TTL cannot remove expired record %u", context->record_id);
        return status;
    }
    sweep->removed_any = sweep->removed_this_pass = true;
    return kov_ok;
}

// Only remembers a candidate and deletes nothing, so this walk does not disturb the cache it is
// reading.
eOvStatus prv_note_oldest(OvSwbForEachSection *context) {
    sCandidate *candidate = (sCandidate *)context->user;
    TtlConfiguration ttl;
    eOvStatus status = Ov_Switchboard_Ttl_ReadConfiguration(context->swbid, &ttl);
    if (status != kov_ok) return status;
    if (!ttl.has_expiry_time) {
        OV_LOGI("TTL ignoring record %u with no posix timestamp", context->record_id);
        return kov_ok;
    }
    // Among (500, priority 3), (500, priority 1) and (400, priority 9) the last wins, because
    // priority matters only between equal expiry times. When both values are equal the record
    // visited first stays, and seeing a section again after a restart changes nothing.
    if (ttl.expiry_time < candidate->expiry_time ||
        (ttl.expiry_time == candidate->expiry_time && ttl.priority < candidate->priority)) {
        *candidate = {context->record_id, ttl.expiry_time, ttl.priority};
    }
    return kov_ok;
}

} // namespace

eOvStatus Ov_Switchboard_Ttl_ReadConfiguration(uint32_t swbid, TtlConfiguration *out) {
    if (swbid == 0 || !out) return kov_invalid_param;
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    eOvStatus status =
        Ov_Switchboard_DataAccess_OpenSection(swbid, &record_id, &file, &length, kov_swb_owner_ttl);
    if (status != kov_ok) {
        OV_LOGE("TTL cannot get section_id 0x%x, status = %d", swbid, (int)status);
        return status;
    }
    *out = TtlConfiguration_init_default;
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    // On failure the code below still closes the file and releases the record before kov_fail is
    // returned.
    if (!pb_decode(&stream, TtlConfiguration_fields, out)) {
        OV_LOGE("Failed to parse TTL configuration: [%s]", Ov_Switchboard_PbError(&stream));
        status = kov_fail;
    }
    fclose(file);
    if (RefCount_Release(record_id, kov_swb_owner_ttl) != kov_ok) {
        OV_LOGE("TTL cannot release reference on record %u", record_id);
    }
    return status;
}

eOvStatus Ov_Switchboard_Ttl_RemoveExpired(bool *out_removed) {
    sSweep sweep = {};
    eOvStatus status;
    // Every deletion changes the cache and starts the walk again, which gives up after a few
    // restarts; a pass that removed something is followed by another until one runs through,
    // so that many records expiring together all go.
    do {
        sweep.removed_this_pass = false;
        // Another walk needs both a changed cache and a deletion in this pass. Each repetition has
        // therefore removed at least one record, and a cache that only others keep changing ends
        // the loop with kov_cache_changed.
        status = prv_walk_ttl(prv_remove_if_expired, &sweep);
    } while (status == kov_cache_changed && sweep.removed_this_pass);
    // Filled in on failure too, since records may have gone before the error occurred.
    if (out_removed) *out_removed = sweep.removed_any;
    return status;
}

eOvStatus Ov_Switchboard_Ttl_EvictOldest() {
    // Starts at the largest values, so any earlier expiry time replaces it.
    sCandidate candidate = {0, UINT64_MAX, UINT32_MAX};
    eOvStatus status = prv_walk_ttl(prv_note_oldest, &candidate);
    if (status != kov_ok) return status;
    // No record carries an expiry time: nothing is deleted, yet the call succeeds. A caller that
    // needs room cannot take kov_ok as proof that some was made.
    if (candidate.record_id == 0) return kov_ok;
    OV_LOGI("Removing oldest record %u", candidate.record_id);
    // Done before the deletion, and not undone when the deletion fails.
    Ov_Ancs_ForgetRecord(candidate.record_id);
    status = Ov_Switchboard_RecordStore_DeleteRecord(candidate.record_id, kov_swb_owner_ttl);
    if (status != kov_ok) OV_LOGI("TTL cannot remove oldest record %u", candidate.record_id);
    return status;
}
