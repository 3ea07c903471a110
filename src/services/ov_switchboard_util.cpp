// Switchboard util: for-each loops that restart when the section cache changes, section counts.
#include "services/ov_switchboard_util_private.h"

#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "vos/ov_debug_log.h"

namespace {

// How often a walk starts again after the cache changed under it before it gives up.
constexpr uint32_t kMaxRestarts = 5;

} // namespace

// The callback steers the walk through its status: kov_ok continues and anything else stops it and
// becomes the result. Because a restart begins at the first section again, callbacks must cope
// with being called twice for the same section.
eOvStatus Ov_Switchboard_Util_ForEachSection(OvSwbForEachSection *context) {
    if (!context || !context->callback) return kov_invalid_param;
    // Kept apart because the walk overwrites the context's record id when there is no filter. A
    // restart that read it back from the context would cover only the record visited last.
    uint32_t filter = context->record_id;
    OvSwitchboardSectionIterator iterator = {};
    eOvStatus status = Ov_Switchboard_DataAccess_SectionIteratorInit(
        &iterator, filter, context->section_class, context->section_type);
    if (status != kov_ok) {
        OV_LOGE("Util cannot create section iterator, status = %d", (int)status);
        return status;
    }
    uint32_t restarts = 0;
    eOvStatus result = kov_ok;
    for (;;) {
        uint32_t swbid = 0, record_id = 0;
        status = Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &swbid, &record_id);
        if (status == kov_cache_changed) {
            // The old iterator is ended before a new one is created in the same variable.
            Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
            // Five changes lead to five restarts and the sixth gives up. The iterator has already
            // been ended, so this returns directly instead of reaching the common end below.
            if (restarts == kMaxRestarts) {
                OV_LOGD("Max retry reached, stop recreating section iterator");
                return kov_cache_changed;
            }
            restarts++;
            status = Ov_Switchboard_DataAccess_SectionIteratorInit(
                &iterator, filter, context->section_class, context->section_type);
            if (status != kov_ok) {
                OV_LOGE("Util cannot recreate section iterator, status = %d", (int)status);
                return status;
            }
            continue;
        }
        // The result still holds kov_ok here, either from the start or from the last callback,
        // since any other value would have left the loop.
        if (status == kov_end_of_iteration) break;
        if (status != kov_ok) {
            OV_LOGE("Util cannot iterate to next section, status = %d", (int)status);
            result = status;
            break;
        }
        // Under a filter the iterator must stay within the one record; a section of another one is
        // reported as a failure and not handed to the callback.
        if (filter != 0 && record_id != filter) {
            result = kov_fail;
            break;
        }
        context->swbid = swbid;
        // With a filter the field already holds the right id and is left alone.
        if (filter == 0) context->record_id = record_id;
        result = context->callback(context);
        if (result != kov_ok) break;
    }
    Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
    return result;
}

// Follows the same restart scheme as the section walk, but has no record filter: the record id in
// the context is purely an output, and whatever the caller put there is overwritten at the first
// visit.
eOvStatus Ov_Switchboard_Util_ForEachRecord(OvSwbForEachRecord *context) {
    if (!context || !context->callback) return kov_invalid_param;
    OvSwitchboardRecordIterator iterator = {};
    eOvStatus status =
        Ov_Switchboard_DataAccess_RecordIteratorInit(&iterator, context->section_type);
    if (status != kov_ok) {
        OV_LOGE("Util cannot create record iterator, status = %d", (int)status);
        return status;
    }
    uint32_t restarts = 0;
    eOvStatus result = kov_ok;
    for (;;) {
        uint32_t record_id = 0;
        status = Ov_Switchboard_DataAccess_RecordIteratorNext(&iterator, &record_id);
        if (status == kov_cache_changed) {
            Ov_Switchboard_DataAccess_RecordIteratorEnd(&iterator);
            // The same limit as for sections: five fresh starts, then kov_cache_changed, with the
            // iterator already ended.
            if (restarts == kMaxRestarts) {
                OV_LOGD("Max retry reached, stop recreating record iterator");
                return kov_cache_changed;
            }
            restarts++;
            status = Ov_Switchboard_DataAccess_RecordIteratorInit(&iterator, context->section_type);
            if (status != kov_ok) {
                OV_LOGE("Util cannot recreate record iterator, status = %d", (int)status);
                return status;
            }
            continue;
        }
        if (status == kov_end_of_iteration) break;
        if (status != kov_ok) {
            OV_LOGE("Util cannot iterate to next record, status = %d", (int)status);
            result = status;
            break;
        }
        context->record_id = record_id;
        // A status other than kov_ok ends the walk and is returned unchanged, after the iterator
        // has been ended.
        result = context->callback(context);
        if (result != kov_ok) break;
    }
    Ov_Switchboard_DataAccess_RecordIteratorEnd(&iterator);
    return result;
}

eOvStatus Ov_Switchboard_Util_CountSections(uint32_t record_id, uint32_t *out_count) {
    if (!out_count) return kov_invalid_param;
    // Repeats until one pass runs through undisturbed; unlike the walks above there is no limit.
    // The count is declared inside the loop, so a broken-off pass adds nothing: after 3 sections
    // and a cache change, counting begins at 0 again.
    for (;;) {
        OvSwitchboardSectionIterator iterator = {};
        eOvStatus status =
            Ov_Switchboard_DataAccess_SectionIteratorInit(&iterator, record_id, 0, 0);
        if (status != kov_ok) return status;
        uint32_t count = 0, swbid = 0;
        while ((status = Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &swbid,
                                                                       nullptr)) == kov_ok) {
            count++;
        }
        // Ended before the status is examined, so all ways out of the loop body below have
        // released it.
        Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
        if (status == kov_cache_changed) continue;
        // The output stays untouched on an error; it is written only when the end was reached.
        if (status != kov_end_of_iteration) return status;
        *out_count = count;
        return kov_ok;
    }
}

// New section types must be entered here, or they fall into the default and are reported as
// belonging to no particular class.
uint32_t Ov_Switchboard_Util_SectionClass(uint32_t section_type) {
    switch (section_type) {
    case kov_swb_type_scheduler:
    case kov_swb_type_ttl:
        return kov_swb_class_configuration;
    case kov_swb_type_popup:
    case kov_swb_type_response_message:
    case kov_swb_type_notification_common:
    case kov_swb_type_notification_center:
    case kov_swb_type_trigger:
        return kov_swb_class_expression;
    default:
        return kov_swb_class_any;
    }
}
