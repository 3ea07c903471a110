// The expired-alerts popup.
#include "popups/popup_expired_alert_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/ov_kv.h"
#include "host/sim/ov_sim_voice_assistant.h"
#include "host/sim/ov_sim_voice_assistant_override.h"
#include "host/sim/ov_vibe.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_texts_private.h"
#include "popups/popup_time_text_private.h"
#include "popups/popup_view_fill_private.h"
#include "popups/popup_voice_assistant_private.h"
#include "services/ov_alarm_mgr.h"
#include "services/ov_alarms.h"
#include "services/ov_service_display.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/glue_strftime.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

// An alert that gets no answer within this time comes back as a timer notice, which auto-snoozes
// the shown group and moves on to the next one.
constexpr uint32_t kRingNoticeMs = 60000;
constexpr uint32_t kVibeAlert = 3;
constexpr uint32_t kShowWindowS = 1800;  // older alerts are not shown
constexpr uint32_t kEventWindowS = 7200; // older assistant alerts send no events
constexpr uint32_t kTimerAppId = 0x13ED;
constexpr uint32_t kText12Hour = 1019844046;
constexpr uint32_t kText24Hour = 649605218;
constexpr uint32_t kTextAmPm = 1059102927;
constexpr uint32_t kTextTimer = 471635981;
constexpr uint32_t kTextDefaultContent = 724282959;

// The numeric order carries meaning: among alerts of equal time the lower kind goes first in the
// queue, kinds up to kKindCountdown group by equal expire time, and kinds from kKindAssistantTimer
// on group whatever their time. Renumbering changes both the sorting and the grouping.
enum : uint8_t {
    kKindClassic = 1,
    kKindAssistantAlarm = 2,
    kKindCountdown = 3,
    kKindAssistantTimer = 4,
    kKindAssistantReminder = 5,
};

// The override is asked about at the moment of the call, so the receiver is chosen anew for one
// event after another. The token expression runs once, since just one branch is evaluated.
#define VA_ALERT(name, token)                                                                      \
    (Ov_Voice_AssistantOverride_IsActive() ? Ov_Voice_AssistantOverride_##name(token)              \
                                           : Ov_Voice_Assistant_##name(token))

// Yields null for a null context; callers that can run without popup data test the result before
// using it.
sOvExpiredData *prv_data(PopupContext *context) {
    return context ? (sOvExpiredData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

unsigned long long prv_id(const sOvExpiredItem *item) {
    return (unsigned long long)item->alarm.alarm_id;
}

// Reads a token or message of an alert into a new heap text; null when there is none.
char *prv_read_text(uint64_t id, bool token, bool *failed) {
    uint64_t alarm = id;
    uint16_t length = 0;
    // The first call passes no buffer and serves to learn the length. The status "more data than
    // allocated" is therefore the expected answer here, and any other status, like a length of 0,
    // counts as having no text.
    eOvStatus status = token ? Ovpub_AlarmMgr_GetToken(&alarm, 0, nullptr, &length)
                             : Ovpub_AlarmMgr_GetMessage(&alarm, 0, nullptr, &length);
    if (status != kov_kv_more_data_than_allocated || length == 0) return nullptr;
    // The extra zeroed byte leaves space behind the text: a length of 5 gives 6 bytes.
    char *text = (char *)calloc(1, (size_t)length + 1);
    if (!text) {
        OV_LOGE("%s: Unable to malloc memory", "prv_popup_expired_create_link");
        *failed = true;
        return nullptr;
    }
    uint16_t read = 0;
    // The stored text may hold its own terminator: the buffer has room for one more.
    uint16_t room = (uint16_t)(length + 1);
    status = token ? Ovpub_AlarmMgr_GetToken(&alarm, room, text, &read)
                   : Ovpub_AlarmMgr_GetMessage(&alarm, room, text, &read);
    if (status != kov_ok) {
        // A token that exists but cannot be read makes the caller drop the alert, because its
        // assistant events could not be sent. An unreadable message just returns null, and the
        // alert is shown without its own label.
        if (token)
            OV_LOGE("%s: Unable to retrieve token for alarm_id:%16.16llx",
                    "prv_popup_expired_create_link", (unsigned long long)id);
        *failed = token;
        free(text);
        return nullptr;
    }
    return text;
}

// Frees the item and its two texts but neither unlinks it nor sends an event. It is meant for
// items that were not queued or have just been taken out of the queue; a queued item goes through
// prv_delete_item.
void prv_free_item(sOvExpiredItem *item) {
    free(item->token);
    free(item->message);
    free(item);
}

// Takes ownership of an item that will not be shown and frees it, so the caller must not touch it
// afterwards. The alarm is dismissed at the alarm manager, and a reminder first leaves its text as
// a notification so that the user still sees it.
void prv_no_show(sOvExpiredItem *item) {
    OV_LOGI("%s: Ignoring alert with alarm_id:%16.16llx as it is more than 30 minutes old or "
            "disabled.",
            "prv_popup_expired_alert_no_show_action", prv_id(item));
    bool reminder = item->alarm.type == 2;
    if (reminder) {
        OV_LOGW("%s: Sending reminder with label \"%s\" to the NC.",
                "prv_popup_expired_snooze_action_internal", item->message ? item->message : "");
        const char *text = item->message ? item->message : "";
        Ovgui_PopupVa_PostNotification(0, text, (uint32_t)strlen(text));
    }
    uint64_t id = item->alarm.alarm_id;
    eOvStatus status = Ovpub_AlarmMgr_Dismiss(&id);
    // An alarm that is already deleted counts as dismissed, since there is nothing left to do for
    // it.
    if (status != kov_ok && status != kov_alarm_deleted && !reminder)
        OV_LOGE("%s: dismissing alarm alarm_id:%16.16llx failed!",
                "prv_popup_expired_alert_no_show_action", prv_id(item));
    prv_free_item(item);
}

// Builds the queue item for an expiry notice. The caller owns the result; null means that there is
// nothing to queue, either because of a failure or because the alert was too old or disabled and
// prv_no_show has already dealt with it.
sOvExpiredItem *prv_create_link(uint16_t sub_kind, const sOvAlarmMgrNotice *event) {
    sOvExpiredItem *item = (sOvExpiredItem *)calloc(1, sizeof *item);
    if (!item) {
        OV_LOGE("%s: Unable to malloc memory", "prv_popup_expired_create_link");
        return nullptr;
    }
    item->expireTime = event->time;
    // Sub kind 2 is a countdown, which has no alarm behind it. The item keeps alarm id 0 from
    // calloc, and that zero is what PopupExpired_KindCode later recognises it by.
    if (sub_kind == 2) return item;
    uint64_t id = event->alarm_id;
    if (Ovpub_AlarmMgr_GetAlarm(&id, &item->alarm) != kov_ok) {
        OV_LOGE("%s: Unable to lookup alarm data for alarm_id:%16.16llx",
                "prv_popup_expired_create_link", (unsigned long long)event->alarm_id);
        prv_free_item(item);
        return nullptr;
    }
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    // The limit itself is already too old: for an expire time of 10000, a clock of 11799 gives
    // 9999 < 10000 and the alert is shown, while 11800 gives 10000 < 10000 and it is not.
    bool recent = now - kShowWindowS < item->expireTime;
    uint32_t type = item->alarm.type;
    // These types become classic alarms. They carry neither token nor message, and their enabled
    // flag is not looked at: being recent is enough to be shown.
    if (type < 1 || type > 3) {
        if (recent) return item;
        prv_no_show(item);
        return nullptr;
    }
    bool failed = false;
    item->token = prv_read_text(item->alarm.alarm_id, true, &failed);
    if (failed) {
        prv_free_item(item);
        return nullptr;
    }
    // The failure flag is not tested again after this call, so a message that could not be read
    // does not cost the user the alert.
    item->message = prv_read_text(item->alarm.alarm_id, false, &failed);
    // The started event goes out when the item is created, before it is queued. prv_delete_item
    // sends the matching stopped event, which is why items with a token have to leave through it.
    if (recent && item->alarm.enabled) {
        if (item->token) {
            OV_LOGI("%s: Started event sent with token:%s.", "prv_popup_expired_create_link",
                    item->token);
            VA_ALERT(SendAlertStarted, item->token);
        }
        return item;
    }
    if (now >= item->expireTime + kEventWindowS) {
        free(item->token);
        item->token = nullptr;
    }
    prv_no_show(item);
    return nullptr;
}

// Unlinks and frees the item the link points to, telling the assistant it stopped.
void prv_delete_item(sOvExpiredItem **link) {
    // Working on the link instead of the item makes removal at the head and in the middle the
    // same. Afterwards the link points to the following item, so a loop that deletes must not
    // advance as well.
    OV_ASSERT_FATAL(link && *link);
    sOvExpiredItem *item = *link;
    *link = item->next;
    if (item->token) {
        OV_LOGI("%s: Stopped%s event sent with token:%s.", "prv_popup_expired_delete_item",
                item->foregrounded ? " and Foregrounded" : "", item->token);
        // An alert that was in the foreground is reported as leaving it before it is reported as
        // stopped. The token must still be allocated for both events, so the item is freed last.
        if (item->foregrounded) VA_ALERT(SendAlertEnteredBackground, item->token);
        VA_ALERT(SendAlertStopped, item->token);
    }
    prv_free_item(item);
}

// Tells whether an item is shown and answered together with the first one. Two classic alarms that
// both expire at 1000 form a group, while one at 1000 and one at 1060 are shown one after the
// other; assistant timers and reminders group with their own kind at any time.
bool prv_in_group(const sOvExpiredItem *first, const sOvExpiredItem *item) {
    uint8_t kind = PopupExpired_KindCode(first);
    if (PopupExpired_KindCode(item) != kind) return false;
    if (kind <= kKindCountdown) return item->expireTime == first->expireTime;
    return true;
}

// Starts the vibration, pokes the display and asks for the timer notice that ends the ringing. The
// three belong together: without the notice an unanswered alert would not be auto-snoozed.
void prv_ring(PopupContext *context) {
    Ov_Vibe_PlayPattern(kVibeAlert);
    Ov_ServiceDisplay_Poke();
    Ovgui_Popupmgr_SetTimerNotice(context, kRingNoticeMs);
}

// Puts a newly expired alert into the queue and returns what the popup manager should do with the
// view; 0 leaves the screen as it is. The queue owns the item from then on.
uint32_t prv_handle_new_expiration(PopupContext *context, sOvExpiredData *data, uint16_t sub_kind,
                                   const sOvAlarmMgrNotice *event) {
    for (sOvExpiredItem **link = &data->first; *link; link = &(*link)->next) {
        sOvExpiredItem *item = *link;
        // Alarms are matched by the low 32 bits of their id, and countdowns are skipped because
        // their id is 0. A fully equal id is a repeated notice and is ignored. With ids
        // 0x100000007 and 0x200000007 the low halves agree but the whole ids differ, so the queued
        // item gives way to the new one.
        if (!item->alarm.alarm_id || (uint32_t)item->alarm.alarm_id != (uint32_t)event->alarm_id)
            continue;
        if (item->alarm.alarm_id == event->alarm_id) {
            OV_LOGD("%s: Ignoring alarm_id: %16.16llx expired message as it is already in queue",
                    "prv_popup_expired_handle_new_expiration", (unsigned long long)event->alarm_id);
            return 0;
        }
        OV_LOGW("%s: Replacing existing item for alarm_id: %16.16llx",
                "prv_popup_expired_handle_new_expiration", prv_id(item));
        prv_delete_item(link);
        // The loop has to end here, because the item it stood on has been freed.
        break;
    }
    sOvExpiredItem *item = prv_create_link(sub_kind, event);
    if (!item) return 0;
    uint8_t kind = PopupExpired_KindCode(item);
    sOvExpiredItem **link = &data->first;
    int position = 0;
    bool after_first_run = false;
    // Finds the place by expire time, then by kind, except that assistant timers and reminders
    // join a run of their own kind. With a classic alarm at 100, an assistant timer at 110 and a
    // classic alarm at 120, a new assistant timer at 130 passes the first two and lands at
    // position 2, ahead of the alarm at 120.
    while (*link) {
        sOvExpiredItem *at = *link;
        uint8_t at_kind = PopupExpired_KindCode(at);
        if (at->expireTime > item->expireTime) break;
        if (at_kind == kind &&
            (at->expireTime == item->expireTime || kind >= kKindAssistantTimer)) {
            // Join the run of like items that starts here.
            bool starts_first = at == data->first;
            // This condition must agree with prv_in_group. If the two differed, an item could be
            // placed inside a run without being shown or dismissed with it.
            while (*link && PopupExpired_KindCode(*link) == kind &&
                   ((*link)->expireTime == item->expireTime || kind >= kKindAssistantTimer)) {
                link = &(*link)->next;
                position++;
            }
            // When the run starts at the head it is the group on screen, so the new item must
            // appear in the present view.
            after_first_run = starts_first;
            break;
        }
        // At equal times the lower kind goes first, so a classic alarm is shown before an
        // assistant alarm of the same second.
        if (at->expireTime == item->expireTime && kind < at_kind) break;
        link = &(*link)->next;
        position++;
    }
    item->next = *link;
    *link = item;
    // A new head needs its own view over the current one, a new member of the shown group just
    // needs the view refilled, and an item further back waits without any sign until its turn
    // comes.
    uint32_t action = item == data->first ? kPopupActionReplaceOver
                      : after_first_run   ? kPopupActionRefresh
                                          : 0u;
    OV_LOGI("%s: inserting item to position %d of queue. alarm_id:%16.16llx, type:%d, "
            "expire_time:%u, token_id:%s, label:%s",
            "prv_popup_expired_handle_new_expiration", position, prv_id(item), (int)kind,
            (unsigned)item->expireTime, item->token ? item->token : "",
            item->message ? item->message : "");
    // During a relax the ringing is put off, and the state notice for the end of the relax does it
    // instead. An item that waits further back does not ring either; prv_dismiss_current_items
    // rings when its turn comes.
    if (action && !Ovgui_Popupmgr_IsRelaxInProgress()) {
        OV_LOGI("%s: Vibe+poke+timeout as no relax", "prv_popup_expired_notice_action");
        prv_ring(context);
    }
    return action;
}

// Removes queued alerts whose alarm was deleted or disabled elsewhere, and returns the action that
// brings the view in line with what is left.
uint32_t prv_handle_alarm_change(sOvExpiredData *data, const sOvAlarmMgrNotice *event) {
    bool first_deleted = false, other_deleted = false;
    // Id 0 in the notice means that all alarms are gone. Countdowns stay in the queue, since they
    // have no alarm that could be purged.
    bool purge = event->alarm_id == 0;
    for (sOvExpiredItem **link = &data->first; *link;) {
        sOvExpiredItem *item = *link;
        bool remove = false;
        if (item->alarm.alarm_id && purge) {
            OV_LOGI("%s: Deleting item for alarm_id: %16.16llx as we got the purge signal.",
                    "prv_popup_expired_handle_alarm_change", 0ull);
            remove = true;
        } else if (item->alarm.alarm_id && item->alarm.alarm_id == event->alarm_id) {
            // The notice does not say what changed, so the alarm is looked up again. The alert
            // stays if the alarm still exists and is enabled.
            OvAlarmInfo info = {};
            uint64_t id = item->alarm.alarm_id;
            eOvStatus status = Ovpub_AlarmMgr_GetAlarm(&id, &info);
            bool active = status == kov_ok && info.enabled;
            if (!active) {
                OV_LOGI("%s: Deleting item for alarm_id: %16.16llx. Lookup status: %d, "
                        "is_active: %d.",
                        "prv_popup_expired_handle_alarm_change", prv_id(item), (int)status,
                        (int)active);
                remove = true;
            }
        }
        if (!remove) {
            link = &item->next;
            continue;
        }
        (link == &data->first ? first_deleted : other_deleted) = true;
        prv_delete_item(link);
    }
    if (!data->first) return kPopupActionDiscard;
    // Once the head is gone, the next item may be of another kind and need another view file, so
    // the view is replaced. If just later items went, a refresh is enough to correct the rows and
    // their numbering.
    if (first_deleted || (purge && other_deleted)) return kPopupActionReplaceUnder;
    return other_deleted ? (uint32_t)kPopupActionRefresh : 0u;
}

// Shared by the snooze button and the unanswered case; user selects between the alarm manager's
// snooze and its auto-snooze. Only alarms can be snoozed: an assistant timer is dismissed, and a
// reminder is kept as a notification and then dismissed. The item itself stays allocated, and the
// caller deletes it.
void prv_snooze_internal(sOvExpiredItem *item, uint8_t kind, bool user) {
    uint64_t id = item->alarm.alarm_id;
    eOvStatus status = kov_ok;
    switch (kind) {
    case kKindClassic:
    case kKindAssistantAlarm:
        status = user ? Ovpub_AlarmMgr_Snooze(&id) : Ovpub_AlarmMgr_AutoSnooze(&id);
        // The snoozed event is sent after the alarm manager has accepted the snooze, and it comes
        // ahead of the stopped event that follows when the caller deletes the item.
        if (kind == kKindAssistantAlarm && status == kov_ok && item->token) {
            OV_LOGI("%s: Sending Snoozed event with token:%s.",
                    "prv_popup_expired_snooze_action_internal", item->token);
            VA_ALERT(SendAlertSnoozed, item->token);
        }
        break;
    case kKindAssistantTimer:
        status = Ovpub_AlarmMgr_Dismiss(&id);
        break;
    case kKindAssistantReminder: {
        const char *text = item->message ? item->message : "";
        OV_LOGW("%s: Sending reminder with label \"%s\" to the NC.",
                "prv_popup_expired_snooze_action_internal", text);
        Ovgui_PopupVa_PostNotification(0, text, (uint32_t)strlen(text));
        status = Ovpub_AlarmMgr_Dismiss(&id);
        break;
    }
    // A countdown ends up here: it has no alarm id to act on, so removing it from the queue is all
    // that happens.
    default:
        break;
    }
    if (status != kov_ok && status != kov_alarm_deleted)
        OV_LOGE("%s: Snoozing alarm alarm_id:%16.16llx failed!",
                "prv_popup_expired_snooze_action_internal", prv_id(item));
}

void prv_primary_action(sOvExpiredItem *item, uint8_t kind) {
    OV_LOGI("%s: Dismissing item with alarm_id:%16.16llx.", "prv_popup_expired_primary_action",
            prv_id(item));
    // The countdown item has alarm id 0, so there is no alarm to dismiss.
    if (kind == kKindCountdown) return;
    uint64_t id = item->alarm.alarm_id;
    eOvStatus status = Ovpub_AlarmMgr_Dismiss(&id);
    if (status != kov_ok && status != kov_alarm_deleted)
        OV_LOGE("%s: dismissing alarm alarm_id:%16.16llx failed!",
                "prv_popup_expired_primary_action", prv_id(item));
}

void prv_secondary_action(sOvExpiredItem *item, uint8_t kind) {
    OV_LOGI("%s: Snoozing item with alarm_id:%16.16llx.", "prv_popup_expired_secondary_action",
            prv_id(item));
    prv_snooze_internal(item, kind, true);
}

// Stands for "no answer from the user": it is used when the ringing time runs out, on the back
// key, and when the popup manager refuses the popup.
void prv_ignored_action(sOvExpiredItem *item, uint8_t kind) {
    OV_LOGI("%s: AutoSnoozing item with alarm_id:%16.16llx.", "prv_popup_expired_ignored_action",
            prv_id(item));
    prv_snooze_internal(item, kind, false);
}

// Applies one action to the whole group on screen and removes it, then either closes the popup or
// rings for the next group. Callers must not keep pointers to queue items across this call.
void prv_dismiss_current_items(PopupContext *context, sOvExpiredData *data,
                               void (*action)(sOvExpiredItem *, uint8_t)) {
    if (data->first) {
        Ov_Vibe_Stop();
        // The loop frees the real first item, so the group is compared against this copy. Only its
        // alarm data and expire time may be used, because its token and message pointers are stale
        // after the first deletion.
        sOvExpiredItem first = *data->first;
        uint8_t kind = PopupExpired_KindCode(&first);
        while (data->first && prv_in_group(&first, data->first)) {
            // The action comes first, as it still needs the item's token and message, which the
            // deletion frees.
            action(data->first, kind);
            prv_delete_item(&data->first);
        }
    }
    if (!data->first) {
        Ovgui_Popupmgr_RequestDiscard(context);
        return;
    }
    // The next group can be of another kind, so the view is replaced, and the group gets a full
    // ringing time of its own.
    Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceUnder);
    OV_LOGI("%s: Vibe+poke+timeout as we have another item to display",
            "prv_popup_expired_dismiss_current_items");
    prv_ring(context);
}

// Reports the shown group as being in the foreground. The flag in the item keeps this to one event
// per stay, so the function can run again after a reload and then reports just the items that have
// joined since.
void prv_foreground_current_items(sOvExpiredData *data) {
    for (sOvExpiredItem *item = data->first; item && prv_in_group(data->first, item);
         item = item->next) {
        if (item->foregrounded) continue;
        OV_LOGI("%s: Foregrounding alarm_id:%16.16llx, token:%s (event sent if token).",
                "prv_popup_expired_forground_current_items", prv_id(item),
                item->token ? item->token : "");
        if (item->token) VA_ALERT(SendAlertEnteredForeground, item->token);
        item->foregrounded = 1;
    }
}

void prv_launch_timer_app() {
    OvUuid uuid = {};
    OvUtil_AppUuid_FromBuiltinId(kTimerAppId, &uuid);
    // The count passed with these arguments takes in the closing null entry.
    const char *arguments[] = {"cd", nullptr};
    Ovgui_Popups_LaunchApp(uuid.bytes, arguments, 2);
}

// The hour and minute an item shows: the time of day it rang for, or of its snooze.
void prv_shown_time(const sOvExpiredItem *item, int *hour, int *minute) {
    // A snoozed alarm rings later than its set time, so its hour comes from the expire time;
    // otherwise the alarm's own seconds of the day are used. 27000 seconds give 27000 / 3600 = 7
    // hours and 450 % 60 = 30 minutes, shown as 7:30.
    uint32_t seconds =
        item->alarm.snoozes != 0 ? Ov_UserAlarms_SecondsOfDay(item->expireTime) : item->alarm.time;
    *hour = (int)(seconds / 3600 % 24);
    *minute = (int)(seconds / 60 % 60);
}

// Writes a time in the user's 12- or 24-hour form. Either element may be 0, which leaves that part
// out, so views without an AM/PM field can use it too.
void prv_set_time(svgml *view, int32_t time_element, int32_t ampm_element, int hour, int minute) {
    struct tm broken = {};
    broken.tm_hour = hour;
    broken.tm_min = minute;
    // Days of the month count from 1 in struct tm, so a zeroed day would not be a valid date for
    // the formatter.
    broken.tm_mday = 1;
    bool h24 = Popup_Is24Hour();
    char text[24];
    strftime_localized(view->instance, text, sizeof text,
                       Popup_GetViewText(view, h24 ? kText24Hour : kText12Hour), &broken);
    if (time_element) {
        gravuSetWidgetText(view, time_element, (int32_t)0x80000000, text);
        gravuAnimateWidget(view, time_element, kEvEnable, 0);
    }
    if (ampm_element) {
        // In 24-hour form the field is set to an empty text instead of being skipped, so an AM or
        // PM from an earlier fill does not stay on screen.
        text[0] = 0;
        if (!h24)
            strftime_localized(view->instance, text, sizeof text,
                               Popup_GetViewText(view, kTextAmPm), &broken);
        gravuSetWidgetText(view, ampm_element, (int32_t)0x80000000, text);
        gravuAnimateWidget(view, ampm_element, kEvEnable, 0);
    }
}

void prv_alarm_popup(svgml *view, const sOvExpiredItem *item) {
    int hour = 0, minute = 0;
    prv_shown_time(item, &hour, &minute);
    OV_LOGI("%s: populating alarm with alarm_id:%16.16llx to hour:%d, min:%d", "alarmPopupEvent",
            prv_id(item), hour, minute);
    prv_set_time(view, gravuFindElement(view, 0, 4, "time-text"),
                 gravuFindElement(view, 0, 4, "time-text-ampm"), hour, minute);
}

// Fills the numbered rows of an assistant alert view from the shown group and disables the rows
// left over. It runs on load and on reload, so it has to correct what an earlier, longer group
// left behind.
void prv_set_alert(svgml *view, int32_t list, sOvExpiredData *data) {
    int count = 0;
    for (sOvExpiredItem *item = data->first; item && prv_in_group(data->first, item);
         item = item->next)
        count++;
    int i = 0;
    int32_t last = 0;
    // The count from the first pass bounds this loop, which keeps it inside the group and off the
    // end of the list. A missing row is logged and passed over, and its alert still counts in the
    // numbering.
    for (sOvExpiredItem *item = data->first; i < count; item = item->next, i++) {
        char name[24];
        snprintf(name, sizeof name, "alert-item-%d", i);
        int32_t row = gravuFindElement(view, list, 4, name);
        if (!row) {
            OV_LOGE("%s: Alert item %s not found", "prv_popup_expired_set_alert", name);
            continue;
        }
        gravuAnimateWidget(view, row, kEvEnable, 0);
        // The position is shown for groups alone: the second of three alerts reads "2/3", while a
        // single alert has no number.
        if (count > 1) {
            char number[24];
            snprintf(number, sizeof number, "%d/%d", i + 1, count);
            int32_t n = gravuFindElement(view, row, 4, "alert-number");
            if (n) gravuSetWidgetText(view, n, (int32_t)0x80000000, number);
            gravuAnimateWidget(view, row, kEvExpand, 0);
        }
        uint8_t kind = PopupExpired_KindCode(item);
        int32_t time = gravuFindElement(view, row, 4, "alert-time");
        int32_t ampm = gravuFindElement(view, row, 4, "alert-time-ampm");
        if (kind == kKindAssistantTimer) {
            char text[24];
            // A timer that has run out is shown as zero remaining time and not as a time of day.
            uint32_t zero = 0;
            Popup_FormatTimeText(view, &zero, text, sizeof text,
                                 Popup_GetViewText(view, kTextTimer), false);
            if (time) gravuSetWidgetText(view, time, (int32_t)0x80000000, text);
        } else {
            int hour = 0, minute = 0;
            prv_shown_time(item, &hour, &minute);
            OV_LOGI("%s: populating alert with alarm_id:%16.16llx to hour:%d, min:%d",
                    "prv_popup_expired_set_alert", prv_id(item), hour, minute);
            prv_set_time(view, time, ampm, hour, minute);
            struct tm now = {};
            Popup_GetLocalTm(&now);
            // The row gets this extra event when the alert's time is not the current minute, as
            // with an alert that had to wait behind another.
            if (now.tm_hour != hour || now.tm_min != minute)
                gravuAnimateWidget(view, row, kEvCustom, 0);
        }
        if (kind != kKindAssistantAlarm) {
            int32_t content = gravuFindElement(view, row, 4, "alert-content");
            // A missing message and an empty one are treated alike, and both fall back to the
            // default text.
            if (content)
                gravuSetWidgetText(view, content, (int32_t)0x80000000,
                                   item->message && item->message[0]
                                       ? item->message
                                       : Popup_GetViewText(view, kTextDefaultContent));
        }
        last = row;
    }
    // This is the last row that was really found, so a missing row at the end does not swallow the
    // event; it stays 0 when no row exists.
    if (last) gravuAnimateWidget(view, last, kEvCollapse, 0);
    gravuSendWidgetEvent(view, list, kEvSetSize, 0, 0, 0);
    // Runs until a name is not found, so the view must number its rows without gaps. With five
    // rows and two alerts, rows 2, 3 and 4 are disabled and the search for alert-item-5 ends the
    // loop.
    for (int n = count;; n++) {
        char name[24];
        snprintf(name, sizeof name, "alert-item-%d", n);
        int32_t row = gravuFindElement(view, list, 4, name);
        if (!row) break;
        gravuAnimateWidget(view, row, kEvDisable, 0);
    }
}

// Follows the popup in and out of the foreground, passing it on to the assistant and to the
// vibration. A popup that comes back starts its vibration again, since going away may have stopped
// it.
void prv_signal(svgml *view, sOvExpiredData *data, intptr_t signal) {
    if (signal == kPopupSignalReactivated) Ov_Vibe_PlayPattern(kVibeAlert);
    if (signal == kPopupSignalReactivated || signal == kPopupSignalActivated) {
        data->foregrounded = 1;
        prv_foreground_current_items(data);
        return;
    }
    if (signal < kPopupSignalDeactivated || signal > kPopupSignalReplacedOver ||
        signal == kPopupSignalReactivated)
        return;
    data->foregrounded = 0;
    int32_t secondary = gravuFindElement(view, 0, 4, "secondary-button");
    if (secondary) gravuAnimateWidget(view, secondary, 3, 0);
    // The whole queue is searched and not just the first group: a newer alert may have been
    // inserted at the head, which leaves the items that were in the foreground further back.
    for (sOvExpiredItem *item = data->first; item; item = item->next) {
        if (!item->foregrounded) continue;
        OV_LOGI("%s: Backgrounding alarm_id:%16.16llx, token:%s (event sent if token).",
                "prv_popup_expired_signal_event", prv_id(item), item->token ? item->token : "");
        if (item->token) VA_ALERT(SendAlertEnteredBackground, item->token);
        item->foregrounded = 0;
    }
    // With the display off the vibration is left running, so the alert can still be noticed.
    if (Ovgui_Popupmgr_IsDisplayOn()) Ov_Vibe_Stop();
}

} // namespace

// Works the kind out from the alarm data on each call, so there is no stored copy to keep in step.
// The zero id is tested before the type, because a countdown's type field is just zeroed memory.
uint8_t PopupExpired_KindCode(const sOvExpiredItem *item) {
    if (!item->alarm.alarm_id) return kKindCountdown;
    switch (item->alarm.type) {
    case 1:
        return kKindAssistantAlarm;
    case 2:
        return kKindAssistantReminder;
    case 3:
        return kKindAssistantTimer;
    default:
        // Alarm types the popup does not know ring as a classic alarm.
        return kKindClassic;
    }
}

// Entry point for what the popup manager reports. Kinds are bit flags, so the cases match exact
// combinations. The result is a set of action flags, with 0 for no change and kPopupActionDefault
// to leave the matter to the manager.
uint32_t prv_popup_expired_notice_action(uint32_t kind, PopupContext *context, uint32_t type,
                                         uint16_t sub_kind, uintptr_t payload) {
    sOvExpiredData *data = prv_data(context);
    const sOvAlarmMgrNotice *event = (const sOvAlarmMgrNotice *)payload;
    switch (kind) {
    case kPopupNoticeSend:
        return kPopupActionDefault;
    case kPopupNoticeInserted | kPopupNoticeSend:
    case kPopupNoticeSend | kPopupNoticeQueued:
        // Type 31 carries an alarm manager notice: sub kind 0 reports a changed alarm, and the
        // others report an expiry.
        if (type == 31 && event) {
            return sub_kind == 0 ? prv_handle_alarm_change(data, event)
                                 : prv_handle_new_expiration(context, data, sub_kind, event);
        }
        if (kind == (kPopupNoticeSend | kPopupNoticeQueued) && type == kPopupRequestType &&
            sub_kind == kPopupRequestQueryBelow && payload) {
            PopupRequest *request = (PopupRequest *)payload;
            // Only the PIN pad may answer, and only while this popup is waiting for it; anyone
            // else gets result 18. Clearing the flag below means that a second answer is turned
            // down as well.
            if (request->callerId != kPopupIdPinPad || !data->waitingForPinPad) {
                request->result = 18;
                return 0;
            }
            request->result = 0;
            data->waitingForPinPad = 0;
            const uint8_t *unlocked = (const uint8_t *)request->data;
            // A first byte other than 0 opens the timer app. The alert is dismissed in either
            // case, as the user has already responded to it.
            if (unlocked && unlocked[0] != 0) prv_launch_timer_app();
            prv_dismiss_current_items(context, data, prv_primary_action);
        }
        return 0;
    case kPopupNoticeRefused:
        // The refused alert is not queued but must not get lost, so it is auto-snoozed through a
        // temporary item. Countdowns are left out because they have no alarm to snooze.
        if (type == 31 && event && sub_kind != 2) {
            sOvExpiredItem *item = prv_create_link(sub_kind, event);
            if (item) {
                OV_LOGW("%s: Item of type:%d with alarm_id:%16.16llx \"auto-snoozed\" as the "
                        "popup manager was full!",
                        "prv_popup_expired_notice_action", (int)PopupExpired_KindCode(item),
                        prv_id(item));
                prv_ignored_action(item, PopupExpired_KindCode(item));
                // The local pointer serves as the link. The item was not queued and its next
                // pointer is null, so this just sends the stopped event, frees the item and leaves
                // the pointer null.
                prv_delete_item(&item);
            }
        }
        return kPopupActionDefault;
    case kPopupNoticeInserted | kPopupNoticeShortcut:
    case kPopupNoticeShowById:
        OV_LOGI("%s: Vibe+poke+timeout as no relax", "prv_popup_expired_notice_action");
        prv_ring(context);
        return kPopupActionDefault;
    case kPopupNoticeTimer:
        // The ringing time has passed without an answer.
        if (data) prv_dismiss_current_items(context, data, prv_ignored_action);
        return 0;
    case kPopupNoticeState:
        // Makes up for the ringing that prv_handle_new_expiration held back during the relax.
        if (payload == kPopupChangeRelaxEnded) {
            OV_LOGI("%s: Vibe+poke+timeout done now as relax ended",
                    "prv_popup_expired_notice_action");
            prv_ring(context);
        }
        return kPopupActionDefault;
    // Deletes what is still queued so that the assistant hears of the stop and the memory is
    // released. The alarms themselves are neither dismissed nor snoozed here.
    case kPopupNoticeDiscard:
        while (data && data->first) prv_delete_item(&data->first);
        Ov_Vibe_Stop();
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// The head of the queue decides the view, which is why a change of head asks for a replaced view
// and not for a refresh. Null means that there is nothing to show.
const char *prv_popup_expired_get_gui_path(PopupContext *context, svgml *) {
    sOvExpiredData *data = prv_data(context);
    if (!data || !data->first) return nullptr;
    switch (PopupExpired_KindCode(data->first)) {
    case kKindCountdown:
        return "./Resources/popups/countdown_complete.gui";
    case kKindAssistantAlarm:
        return "./Resources/popups/popup_voice_assistant_alarm.gui";
    case kKindAssistantReminder:
        return "./Resources/popups/popup_voice_assistant_reminder.gui";
    case kKindAssistantTimer:
        return "./Resources/popups/popup_voice_assistant_timer.gui";
    default:
        return "./Resources/popups/alarms_alert.gui";
    }
}

namespace {
int prv_expired_element_event(svgml *view, int32_t element, int32_t target, int64_t time,
                              int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
// The elements that get the handler below during root setup. The call passes their count as a
// plain 3, which has to change along with this list.
const char *const kExpiredElements[] = {"popup", "va-expired-alert", "secondary-button"};
} // namespace

int prv_popup_expired_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                                 int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    if (Popup_IsRootSetup(view, element, event, a3, time)) {
        Popup_FillElements(view, kExpiredElements, 3, prv_expired_element_event, target, time,
                           event);
        return 0;
    }
    return prv_expired_element_event(view, element, target, time, event, a1, a2, a3);
}

namespace {
int prv_expired_element_event(svgml *view, int32_t element, int32_t target, int64_t time,
                              int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    // The client pointer is checked with the popup manager before it is cast, as events can reach
    // the handler for a document that belongs to no popup.
    if (!Ovgui_Popupmgr_IsPopupContext(client)) return 0;
    PopupContext *context = (PopupContext *)client;
    sOvExpiredData *data = prv_data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    auto is = [&](const char *id) { return name && strcmp(name, id) == 0; };
    bool loaded = (event == kEvLoad || event == kEvReload) && a3 == 2;
    if (loaded && is("popup")) {
        // A refresh may have added alerts to the group while it was on screen, and those still
        // need their foreground event.
        if (event == kEvReload && data->foregrounded) {
            prv_foreground_current_items(data);
            if (!data->first) return 0;
        }
        // Only the classic view has its time filled in here; the assistant views are filled
        // through their va-expired-alert list.
        if (data->first && PopupExpired_KindCode(data->first) == kKindClassic)
            prv_alarm_popup(view, data->first);
        return 0;
    }
    if (loaded && is("va-expired-alert")) {
        prv_set_alert(view, element, data);
        return 0;
    }
    if (is("top-padding") && event == kEvUnhighlight) {
        int32_t text = gravuFindElement(view, 0, 4, "secondary-button-text");
        if (text) gravuAnimateWidget(view, text, kEvCollapse, 0);
        return 0;
    }
    if (is("primary-button")) {
        if (event == kEvActivate) prv_dismiss_current_items(context, data, prv_primary_action);
        return 0;
    }
    if (is("secondary-button")) {
        // The queue can already be empty while the view is still waiting to be discarded, and the
        // kind is read from the first item.
        if (!data->first) return 0;
        // For alarms, timers and reminders of the alarm manager this button snoozes; for a
        // countdown it opens the timer app.
        if (PopupExpired_KindCode(data->first) != kKindCountdown) {
            if (event == kEvActivate)
                prv_dismiss_current_items(context, data, prv_secondary_action);
            return 0;
        }
        if (loaded) {
            gravuSetWidgetState(view, element,
                                Ovgui_Popupmgr_IsAppRunning() ? kEvCollapse : kEvExpand,
                                event == kEvLoad ? (int32_t)a3 : 0);
        } else if (event == kEvActivate) {
            // On a locked device the app has to wait for the PIN. The alert stays queued, and the
            // PIN pad's answer in prv_popup_expired_notice_action launches the app and dismisses
            // it.
            if (Ovgui_Popupmgr_IsDeviceLocked()) {
                uint32_t answer =
                    Ovgui_Popups_RequestPopup(context, kPopupIdPinPad, 1, 255, nullptr);
                // Answer 18 means that the PIN pad was refused. No reply will come, so the popup
                // does not start waiting and goes on vibrating.
                if (answer != 18) {
                    data->waitingForPinPad = 1;
                    Ov_Vibe_Stop();
                }
                return 0;
            }
            prv_launch_timer_app();
            prv_dismiss_current_items(context, data, prv_primary_action);
        }
        return 0;
    }
    // Going back counts as ignoring the alert and not as dismissing it, so an alarm will ring
    // again after its auto-snooze.
    if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) {
        prv_dismiss_current_items(context, data, prv_ignored_action);
        return 0;
    }
    // The signal is handled here and still passed on, so the default handling runs for it as well.
    // With an empty queue there is nothing to report to the assistant.
    if (event == kEvSignal && data->first) prv_signal(view, data, a1);
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
} // namespace
