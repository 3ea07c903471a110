// Notification content of record-driven popups: a view's notification elements filled from a
// record section (title, subtitle, app name and icon, body, colour, age) and the text fitting.
#pragma once

#include <cstdint>

#include <pb_decode.h>

#include "toolkit/svgml/svgml.h"

constexpr uint32_t kPopupNotifTextSize = 1001;
enum : uint32_t {
    kFitTextDirect = 0x10,
    kFitTextLimitChars = 0x20,
    kFitTextEllipsis = 0x40,
};

// The decoder of an alert's actions (field 6) and its argument.
typedef bool (*tPopupActionDecoder)(pb_istream_t *stream, const pb_field_t *field, void **arg);

// 0; 22 when the section cannot be decoded. Section 0 shows the empty display.
uint32_t PopupNotifPopulate(svgml *view, int32_t element, uint32_t section_id);
uint32_t PopupAlertPopulate(svgml *view, int32_t element, uint32_t section_id,
                            tPopupActionDecoder actions, void *argument);
// Fits the text into the element's capacity (its "text" child when it has one); 22 without a
// capacity.
int PopupNotifCommon_FitText(svgml *view, int32_t element, uint32_t size, char *text,
                             uint32_t flags);
void PopupNotifCommon_SetAppIcon(svgml *view, uint32_t icon, int32_t icon_element,
                                 int32_t title_element);
// The age text of a notification sent at utc_s, as shown in its "timestamp" element.
uint32_t PopupNotifCommon_FormatAge(uint64_t utc_s, uint32_t now_s, char *buffer, uint32_t size);
// Walks a message's length-delimited fields: each field whose tag is in the mask (bit 1 << tag)
// goes to the visitor as a stream of its own bytes; other fields are skipped. False on a stream
// error or when the visitor fails.
typedef bool (*tPopupFieldVisitor)(uint32_t tag, pb_istream_t *field, void *arg);
bool PopupNotifCommon_VisitFields(pb_istream_t *stream, uint32_t tag_mask,
                                  tPopupFieldVisitor visitor, void *arg);
// Reads a string field into the buffer, cut to size - 1 bytes (the rest is skipped) and without
// trailing blanks; false on a stream error.
bool PopupNotifCommon_ReadString(pb_istream_t *stream, char *buffer, uint32_t size);
// The notification texts of an opened notification: "timestamp" value 1, "title" value 2 and
// "content" expanded; collapsing sets them back (values 0 and 1, "content" collapsed).
void PopupNotifCommon_ExpandText(svgml *view, int32_t element, uint32_t flags);
void PopupNotifCommon_CollapseText(svgml *view, int32_t element, uint32_t flags);
// A one-slot mailbox: stores the value and answers the one stored before.
int32_t PopupNotifCommon_ExchangeOpenOrigin(int32_t value);
