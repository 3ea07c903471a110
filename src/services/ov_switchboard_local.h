// Switchboard local records: notifications and calls the device raises itself, encoded and stored.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Records are encoded into a buffer of this size; a description that does not fit fails.
constexpr uint32_t kOvSwbLocalRecordSize = 1000;
// Ids taken per record: the record and its parts (record id + 1 .. + 6).
constexpr uint32_t kOvSwbLocalIdsPerRecord = 7;
// The system text of the built-in dismiss action.
constexpr uint32_t kOvSwbDismissTextId = 657246624;

// A text of the description; a null pointer means the text is absent.
struct OvSwbText {
    uint16_t length;
    const char *text;
};

// A notification as its source describes it.
struct OvSwbAncsNotification {
    uint32_t ttl_s;     // seconds the record lives
    uint32_t uid;       // context of events 51, 52 and 53
    uint8_t show_popup; // 1: show the popup at once
    uint8_t has_positive_action;
    uint8_t call_action_count; // calls: accept and decline events (0 or 1)
    uint8_t has_negative_action;
    uint32_t icon_id; // predefined icon; 0 none
    uint32_t number2; // 0 none
    OvSwbText app_id;
    OvSwbText title;
    OvSwbText app_name;
    OvSwbText message;
    OvSwbText sender;
    OvSwbText positive_action_text;
    OvSwbText negative_action_text;
};

// Encodes a notification record (popup, texts, notification-centre entry) and stores it. 1 for a
// null description; 4 when it cannot be encoded; else the store's status. The out id receives
// the record id taken in every case after the argument check.
eOvStatus Ov_Switchboard_CreateLocalRecord(const OvSwbAncsNotification *notification,
                                           uint32_t *out_record_id);
// The incoming-call variant: its popup, and a record that deletes itself 30 s after it was stored.
eOvStatus Ov_Switchboard_CreateLocalCallRecord(const OvSwbAncsNotification *notification,
                                               uint32_t *out_record_id);
