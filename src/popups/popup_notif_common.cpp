// Notification content population.
#include "popups/popup_notif_common_private.h"

#include "popups/popup_time_text_private.h"

#include <cstring>
#include <ctime>

#include "ov_switchboard.pb.h"
#include "popups/popup_time_text_private.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_endpoint.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

// The section is opened and its record released under this same owner. The two calls in prv_decode
// have to name the same one for the reference count to balance.
constexpr uint32_t kOwner = kov_swb_owner_notification_center;
constexpr uint32_t kEmptyColour = 0xFFF5D314;
// prv_colour leaves the top byte at zero, so no colour taken from a record can equal this value.
constexpr uint32_t kNoColour = 0xFFFFFFFF;
// The limit is inclusive: an age of 3599 seconds is still worded relatively, and 3600 is the first
// to get a clock time.
constexpr uint32_t kRelativeAgeLimit = 3599;
constexpr uint32_t kIconPathSize = 75;

// The population of one view: module state, filled again by every call.
struct sPopulation {
    svgml *view;
    // The element that the name lookups of a population start from: "common" when the element has
    // one, else the element itself.
    int32_t parent;
    // One scratch buffer for the decode callbacks and the icon steps. Each read overwrites it, so
    // a text has to reach its element before the next field is read.
    char text[kPopupNotifTextSize];
};
sPopulation s_pop;

// A nanopb field callback, run while pb_decode walks the record. The field's arg holds the name of
// the element that receives the text, so one function serves all four text fields.
bool prv_set_text(pb_istream_t *stream, const pb_field_t *, void **arg) {
    const char *name = (const char *)*arg;
    if (!PopupNotifCommon_ReadString(stream, s_pop.text, sizeof s_pop.text)) return false;
    int32_t element = gravuFindElement(s_pop.view, s_pop.parent, 4, name);
    if (!element) {
        printf("%s:%u:  couldn't find element\n", "PopupNotifCommon_decode_string_to_setwidgettext",
               (unsigned)__LINE__);
        // A layout without this element is accepted: the field has been consumed and decoding goes
        // on. Returning false here would fail the whole record.
        return true;
    }
    // Any nonzero result, including the 22 for an element without text capacity, makes the
    // callback fail. pb_decode then stops and the populate call ends with 22.
    if (PopupNotifCommon_FitText(s_pop.view, element, sizeof s_pop.text, s_pop.text, 0x60) != 0) {
        printf("%s:%u:  gravuSetWidgetText failed\n",
               "PopupNotifCommon_decode_string_to_setwidgettext", (unsigned)__LINE__);
        return false;
    }
    return true;
}

// Element names per field of the common expression.
char kAppName[] = "app-name", kTitle[] = "title", kContent[] = "content", kSubtitle[] = "subtitle",
     kTimestamp[] = "timestamp";

void prv_set_timestamp(uint64_t utc_s) {
    int32_t element = gravuFindElement(s_pop.view, s_pop.parent, 4, kTimestamp);
    if (!element) return;
    char text[100];
    PopupNotifCommon_FormatAge(utc_s, Ov_Vos_TimeGetUtc(nullptr), text, sizeof text);
    int ret = gravuSetWidgetText(s_pop.view, element, (int32_t)strlen(text) + 1, text);
    OV_ASSERT_LOG(0, ret == 0);
}

// Every text a population may write starts empty: a pooled tile or a reused view keeps what an
// earlier notification left in it otherwise (its time among them, which a record without one,
// or the empty display, would go on showing).
void prv_clear_texts() {
    const char *const names[] = {kTitle, kSubtitle, kAppName, kContent, kTimestamp};
    for (const char *name : names) {
        int32_t element = gravuFindElement(s_pop.view, s_pop.parent, 4, name);
        // The length counts the terminator, so an empty text has length 1.
        if (element) gravuSetWidgetText(s_pop.view, element, 1, "");
    }
    // Puts the title back to the value PopupNotifCommon_CollapseText gives it, since a reused tile
    // may have been left at the expanded value 2.
    int32_t title = gravuFindElement(s_pop.view, s_pop.parent, 4, kTitle);
    if (title) gravuSetWidgetValue(s_pop.view, title, 1, 3);
}

// Shows or hides the "empty-text" of the element being filled (a list has one in every pooled
// tile, so the search stays under that element); true when the display is empty.
bool prv_empty_display(uint32_t section_id, uint32_t *colour) {
    // The colour is written only for section 0. Otherwise the caller's value stays as it was, and
    // the caller replaces it after decoding.
    int32_t empty = gravuFindElement(s_pop.view, s_pop.parent, 4, "empty-text");
    if (!empty) {
        OV_LOGE("%s: Widget %s not found!", "SetEmptyDisplay", "empty-text");
        if (section_id == 0) *colour = kNoColour;
        return section_id == 0;
    }
    gravuAnimateWidget(s_pop.view, empty, section_id == 0 ? kEvEnable : kEvDisable, 0);
    if (section_id == 0) *colour = kEmptyColour;
    return section_id == 0;
}

// Swaps the first and third colour bytes and keeps the middle one: 0x112233 gives 0x330000 |
// 0x2200 | 0x11, which is 0x332211.
uint32_t prv_colour(bool has, uint32_t rgb) {
    if (!has) return kNoColour;
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// Returns 0 on success, the status when the section can't be opened, and 3 when its content
// doesn't decode. Callers only test for nonzero.
uint32_t prv_decode(uint32_t section_id, const pb_msgdesc_t *fields, void *record) {
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    eOvStatus status =
        Ov_Switchboard_DataAccess_OpenSection(section_id, &record_id, &file, &length, kOwner);
    if (status != kov_ok) return status;
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    uint32_t result = 0;
    // The callbacks set element texts while this runs, so a record that fails halfway may already
    // have changed some of them.
    if (!pb_decode(&stream, fields, record)) {
        OV_LOGE("%s:%u:  Failed to decode %u [%s]",
                "PopupNotifCommon_DecodeFieldsFromSectionStream", 701u, record_id,
                stream.errmsg ? stream.errmsg : "(none)");
        result = 3;
    }
    // Reached after a good and a failed decode alike, so the file and the record reference taken
    // by the open are given back on both paths.
    fclose(file);
    RefCount_Release(record_id, kOwner);
    return result;
}

// Without an icon the texts move one place along: the title goes into the subtitle and the app
// name into the title. With app name "Mail", title "Ann" and subtitle "Hi", the result is title
// "Mail" and subtitle "Ann"; "Hi" is replaced.
void prv_handle_no_icon() {
    int32_t icon = gravuFindElement(s_pop.view, s_pop.parent, 4, "app-icon");
    int32_t title = gravuFindElement(s_pop.view, s_pop.parent, 4, kTitle);
    int32_t subtitle = gravuFindElement(s_pop.view, s_pop.parent, 4, kSubtitle);
    int32_t app_name = gravuFindElement(s_pop.view, s_pop.parent, 4, kAppName);
    if (icon) PopupNotifCommon_SetAppIcon(s_pop.view, 0, icon, title);
    int32_t length = 0;
    // This copy has to come before the next one, which overwrites the title that is read here.
    if (title && subtitle) {
        int ret = gravuGetWidgetText(s_pop.view, title, sizeof s_pop.text, &length, s_pop.text);
        OV_ASSERT_LOG(0, ret == 0);
        if (ret == 0)
            OV_ASSERT_LOG(0, gravuSetWidgetText(s_pop.view, subtitle, 0x80000000, s_pop.text) == 0);
    }
    if (title && app_name) {
        int ret = gravuGetWidgetText(s_pop.view, app_name, sizeof s_pop.text, &length, s_pop.text);
        OV_ASSERT_LOG(0, ret == 0);
        if (ret == 0)
            OV_ASSERT_LOG(0, gravuSetWidgetText(s_pop.view, title, 0x80000000, s_pop.text) == 0);
    }
}

void prv_show_icon(uint32_t number) {
    int32_t icon = gravuFindElement(s_pop.view, s_pop.parent, 4, "app-icon");
    int32_t title = gravuFindElement(s_pop.view, s_pop.parent, 4, kTitle);
    if (!icon) {
        OV_ASSERT_LOG(0, icon != 0);
        return;
    }
    PopupNotifCommon_SetAppIcon(s_pop.view, number, icon, title);
    int32_t length = 0;
    // A record without a sender leaves the title empty, because prv_begin cleared it. The app name
    // then takes its place, unless that is empty too.
    if (title &&
        gravuGetWidgetText(s_pop.view, title, sizeof s_pop.text, &length, s_pop.text) == 0 &&
        s_pop.text[0] == 0) {
        int32_t app_name = gravuFindElement(s_pop.view, s_pop.parent, 4, kAppName);
        if (app_name &&
            gravuGetWidgetText(s_pop.view, app_name, sizeof s_pop.text, &length, s_pop.text) == 0 &&
            s_pop.text[0])
            OV_ASSERT_LOG(0, gravuSetWidgetText(s_pop.view, title, 0x80000000, s_pop.text) == 0);
    }
}

// Sets up the population and the "common" element; returns the element that holds the texts.
int32_t prv_begin(svgml *view, int32_t element, int32_t *out_common) {
    // Has to run before any other step of a population, since the helpers and decode callbacks
    // take the view and parent from s_pop. As there is only one s_pop, a second population must
    // not start before the first has finished.
    s_pop.view = view;
    int32_t common = gravuFindElement(view, element, 4, "common");
    // The element is disabled while its texts change, and prv_end enables it again.
    if (common) gravuSetWidgetState(view, common, kEvDisable, 3);
    s_pop.parent = common ? common : element;
    *out_common = common;
    prv_clear_texts();
    return s_pop.parent;
}

// Ends what prv_begin started. For the empty display "common" is enabled and then animated to
// disabled, leaving "empty-text" to show. The populate calls return 22 before reaching this when
// the section fails, so "common" then stays disabled.
void prv_end(int32_t common, bool empty) {
    if (!common) return;
    gravuSetWidgetState(s_pop.view, common, kEvEnable, 3);
    if (empty) gravuAnimateWidget(s_pop.view, common, kEvDisable, 3);
}

struct sUiEntry {
    // Room for 20 bytes and the terminator. A longer key is cut, and the lookup then uses the cut
    // name.
    char key[21];
};

bool prv_ui_field(uint32_t tag, pb_istream_t *field, void *arg) {
    sUiEntry *entry = (sUiEntry *)arg;
    // The mask in prv_ui_entry lets only tags 1 and 2 through, so anything but the key is the
    // value.
    return tag == 1 ? PopupNotifCommon_ReadString(field, entry->key, sizeof entry->key)
                    : PopupNotifCommon_ReadString(field, s_pop.text, sizeof s_pop.text);
}

// One ui data entry {1 key, 2 value}: the element named by the key gets the value as its text.
bool prv_ui_entry(pb_istream_t *stream, const pb_field_t *, void **) {
    sUiEntry entry = {};
    // The buffer still holds the previous text. Without this reset, an entry that has a key but no
    // value would write that old text into its element.
    s_pop.text[0] = 0;
    if (!PopupNotifCommon_VisitFields(stream, 1u << 1 | 1u << 2, prv_ui_field, &entry)) {
        printf("%s:%u:  decode failed\n", "decodeUiData", (unsigned)__LINE__);
        return false;
    }
    const char *key = entry.key;
    if (key[0] && s_pop.text[0]) {
        int32_t element = gravuFindElement(s_pop.view, s_pop.parent, 4, key);
        // When the widget call refuses the text, it is set on the element directly. The outcome of
        // that second call isn't checked, and neither an unknown key nor a refused text fails the
        // record.
        if (element && gravuSetWidgetText(s_pop.view, element, 0x80000000, s_pop.text) != 0)
            gravuSetElementText(s_pop.view, element, (int32_t)strlen(s_pop.text) + 1, s_pop.text);
    }
    return true;
}

} // namespace

// Walks a message by hand and passes each length-delimited field whose tag bit is in the mask to
// the visitor; other fields are skipped. A mask of 1u << 1 | 1u << 2, for example, selects tags 1
// and 2. An empty message succeeds without a visit.
bool PopupNotifCommon_VisitFields(pb_istream_t *stream, uint32_t tag_mask,
                                  tPopupFieldVisitor visitor, void *arg) {
    while (stream->bytes_left > 0) {
        pb_wire_type_t wire;
        uint32_t tag = 0;
        bool eof = false;
        // A failed tag read with eof set is the regular end of the message and counts as success;
        // without eof it is an error.
        if (!pb_decode_tag(stream, &wire, &tag, &eof)) return eof;
        // The range test has to stand before the shift, because shifting a 32-bit value by 32 or
        // more is undefined.
        if (wire != PB_WT_STRING || tag >= 32 || !(tag_mask & (1u << tag))) {
            if (!pb_skip_field(stream, wire)) return false;
            continue;
        }
        pb_istream_t field;
        if (!pb_make_string_substream(stream, &field)) return false;
        bool ok = visitor(tag, &field, arg);
        // The substream is closed first, even after a failed visit, because closing moves the
        // parent stream past the field.
        if (!pb_close_string_substream(stream, &field) || !ok) return false;
    }
    return true;
}

bool PopupNotifCommon_ReadString(pb_istream_t *stream, char *buffer, uint32_t size) {
    // The copy is bounded by the destination; whatever does not fit is skipped.
    size_t length = stream->bytes_left;
    // The size must be at least 1, as size - 1 would wrap for 0. With size 21 and a 30-byte field,
    // 20 bytes are kept and 10 skipped.
    size_t kept = length < size - 1 ? length : size - 1;
    if (!pb_read(stream, (pb_byte_t *)buffer, kept)) return false;
    // A null buffer makes pb_read discard the bytes, which leaves the stream at the end of the
    // field.
    if (!pb_read(stream, nullptr, length - kept)) return false;
    // Only trailing blanks go. A text of nothing but blanks becomes empty, so callers that test
    // for an empty text treat it as absent.
    while (kept > 0 && (buffer[kept - 1] == ' ' || buffer[kept - 1] == '\t' ||
                        buffer[kept - 1] == '\r' || buffer[kept - 1] == '\n'))
        kept--;
    buffer[kept] = 0;
    return true;
}

// Shortens the text in place to what the element can hold and then sets it. Returns 22 when there
// is no usable capacity, else the result of the setter.
int PopupNotifCommon_FitText(svgml *view, int32_t element, uint32_t size, char *text,
                             uint32_t flags) {
    int32_t target = gravuFindTextElement(view, element, 4, "text");
    if (!target) target = element;
    int32_t capacity = gravuGetTextCapacity(view, target);
    if (capacity == (int32_t)0x80000000 || capacity <= 0) return 22;
    text[size - 1] = 0;
    // The capacity includes the terminator, so one byte is taken off.
    size_t limit = (size_t)capacity - 1;
    size_t length = strlen(text);
    // Allows four bytes per character, the longest UTF-8 form: a limit of 40 bytes gives 10
    // characters. Without the flag the largest size_t means no character limit.
    size_t chars_limit = (flags & kFitTextLimitChars) ? limit / 4 : (size_t)-1;
    bool ellipsis = (flags & kFitTextEllipsis) != 0;
    // Cut at a character boundary to the byte and character limits.
    size_t bytes = 0, chars = 0;
    while (bytes < length) {
        size_t step = 1;
        // The lead byte gives the length of the UTF-8 sequence, so the cut never lands behind a
        // lead byte whose sequence would pass the limit.
        unsigned char c = (unsigned char)text[bytes];
        if (c >= 0xF0)
            step = 4;
        else if (c >= 0xE0)
            step = 3;
        else if (c >= 0xC0)
            step = 2;
        if (bytes + step > limit || chars + 1 > chars_limit) break;
        bytes += step;
        chars++;
    }
    if (bytes < length) {
        if (ellipsis) {
            // Gives up whole characters until the ellipsis fits, which takes three bytes but
            // counts as one character. With a limit of 8 bytes, "Notification" is first cut to 8
            // letters and then to 5, giving "Notif" plus the ellipsis, 8 bytes in all.
            while (bytes > 0 && (bytes + 3 > limit || chars + 1 > chars_limit)) {
                // Continuation bytes have the form 10xxxxxx; stepping back over them ends on the
                // lead byte.
                do bytes--;
                while (bytes > 0 && ((unsigned char)text[bytes] & 0xC0) == 0x80);
                chars--;
            }
            memcpy(text + bytes, "\xE2\x80\xA6", 3);
            bytes += 3;
        }
        if (bytes < size) text[bytes] = 0;
    }
    int32_t with_terminator = (int32_t)strlen(text) + 1;
    return (flags & kFitTextDirect) ? gravuSetElementText(view, target, with_terminator, text)
                                    : gravuSetWidgetText(view, element, with_terminator, text);
}

// The icon element is required, while the title element may be 0. An icon number without a
// predefined image is handled like no icon.
void PopupNotifCommon_SetAppIcon(svgml *view, uint32_t icon, int32_t icon_element,
                                 int32_t title_element) {
    OV_ASSERT_FATAL(icon_element != 0);
    char path[kIconPathSize];
    int32_t trigger = kEvCustom;
    if (Ov_Switchboard_PredefinedImagePath(icon, path, sizeof path) != kov_ok) {
        gravuSetWidgetState(view, icon_element, kEvDisable, 3);
        // The image goes too: a pooled tile or a reused view would otherwise go on showing the
        // icon of the notification it held before.
        gravuSetWidgetImage(view, icon_element, "");
    } else {
        gravuSetWidgetState(view, icon_element, kEvEnable, 3);
        gravuSetWidgetImage(view, icon_element, path);
        trigger = kEvEnable;
    }
    // The title is told in both cases, with kEvEnable when an icon shows and kEvCustom when none
    // does.
    if (title_element) gravuAnimateWidget(view, title_element, trigger, 3);
}

uint32_t PopupNotifCommon_FormatAge(uint64_t utc_s, uint32_t now_s, char *buffer, uint32_t size) {
    // A time later than now counts as age 0; the unsigned subtraction would otherwise wrap to a
    // huge age.
    uint64_t age = utc_s < now_s ? now_s - utc_s : 0;
    buffer[0] = 0;
    if (age <= kRelativeAgeLimit) {
        Ovapps_Lib_LocaleFormatTimeAgo((uint32_t)age, buffer, size);
    } else {
        time_t when = (time_t)utc_s;
        struct tm local;
        localtime_r(&when, &local);
        // Ages from 3600 to 86399 seconds show the clock time, even across midnight: 23:00 seen at
        // 08:00 still reads as a time. From 86400 on, day and month are shown.
        const char *day_time = Popup_Is24Hour() ? "%H:%M" : "%I:%M %p";
        strftime(buffer, size, age < 86400 ? day_time : "%d %b", &local);
    }
    return (uint32_t)strlen(buffer);
}

// Decodes the section (unless the display is empty) and fills the element with the colour the
// getter takes from the record; false after logging a decode failure.
template <typename Record, typename Colour>
bool prv_decode_and_fill(const char *name, svgml *view, int32_t element, uint32_t section_id,
                         const pb_msgdesc_t *fields, Record *record, Colour colour) {
    uint32_t fill = kNoColour;
    bool empty = prv_empty_display(section_id, &fill);
    if (!empty) {
        if (prv_decode(section_id, fields, record) != 0) {
            OV_LOGE("%s:%u:  Failed to decode %u", name, (unsigned)__LINE__, section_id);
            return false;
        }
        // The colour can only be taken now, because the record's fields are filled by the decode
        // above.
        fill = colour(*record);
    }
    // A refused colour is only logged; the texts are in place, and the call still succeeds.
    if (gravuSetViewportFill(view, element, fill) != 0)
        OV_LOGE("%s:%u:  setting color failed", name, (unsigned)__LINE__);
    return true;
}

// Fills an element from a notification section, or shows the empty display for section 0. Returns
// 0, or 22 when the section can't be opened or decoded.
uint32_t PopupNotifPopulate(svgml *view, int32_t element, uint32_t section_id) {
    int32_t common = 0;
    prv_begin(view, element, &common);
    NotificationCommonExpression record = NotificationCommonExpression_init_zero;
    record.app_name.funcs.decode = prv_set_text;
    record.app_name.arg = kAppName;
    // Names shift here: the record's sender goes to the "title" element and the record's title to
    // "subtitle".
    record.sender.funcs.decode = prv_set_text;
    record.sender.arg = kTitle;
    record.message.funcs.decode = prv_set_text;
    record.message.arg = kContent;
    record.title.funcs.decode = prv_set_text;
    record.title.arg = kSubtitle;
    if (!prv_decode_and_fill("PopupNotifPopulate", view, element, section_id,
                             NotificationCommonExpression_fields, &record,
                             [](const NotificationCommonExpression &r) {
                                 return prv_colour(r.has_number2, r.number2);
                             }))
        return 22;
    bool empty = section_id == 0;
    // Both icon steps read texts back from the elements, so they have to follow the decode that
    // filled them.
    if (!empty && record.has_icon_id && record.icon_id != 0)
        prv_show_icon(record.icon_id);
    else
        prv_handle_no_icon();
    if (!empty && record.has_timestamp) prv_set_timestamp(record.timestamp);
    prv_end(common, empty);
    return 0;
}

// The alert counterpart of PopupNotifPopulate, with the same results. The record's attributes name
// their own target elements, and its actions go to the caller's decoder together with the
// argument.
uint32_t PopupAlertPopulate(svgml *view, int32_t element, uint32_t section_id,
                            tPopupActionDecoder actions, void *argument) {
    int32_t common = 0;
    prv_begin(view, element, &common);
    TriggerExpression record = TriggerExpression_init_zero;
    record.attributes.funcs.decode = prv_ui_entry;
    record.actions.funcs.decode = actions;
    record.actions.arg = argument;
    if (!prv_decode_and_fill(
            "PopupAlertPopulate", view, element, section_id, TriggerExpression_fields, &record,
            [](const TriggerExpression &r) { return prv_colour(r.has_id5, r.id5); }))
        return 22;
    bool empty = section_id == 0;
    // Without an icon an alert only hides "app-icon"; its texts stay where they are.
    int32_t icon = gravuFindElement(view, s_pop.parent, 4, "app-icon");
    int32_t title = gravuFindElement(view, s_pop.parent, 4, kTitle);
    if (icon)
        PopupNotifCommon_SetAppIcon(view, !empty && record.has_number9 ? record.number9 : 0, icon,
                                    title);
    if (!empty && record.has_timestamp) prv_set_timestamp(record.timestamp);
    prv_end(common, empty);
    return 0;
}

// Searches under the given element and not under s_pop, so it works on any tile, whichever was
// populated last. Elements that are missing are passed over.
void PopupNotifCommon_ExpandText(svgml *view, int32_t element, uint32_t flags) {
    int32_t timestamp = gravuFindElement(view, element, 4, "timestamp");
    int32_t title = gravuFindElement(view, element, 4, kTitle);
    int32_t content = gravuFindElement(view, element, 4, kContent);
    if (timestamp) gravuSetWidgetValue(view, timestamp, 1, (int32_t)flags);
    if (title) gravuSetWidgetValue(view, title, 2, (int32_t)flags);
    if (content) gravuSetWidgetState(view, content, kEvExpand, (int32_t)flags);
}

// Undoes PopupNotifCommon_ExpandText: the timestamp goes from 1 back to 0, the title from 2 to 1,
// and the content collapses.
void PopupNotifCommon_CollapseText(svgml *view, int32_t element, uint32_t flags) {
    int32_t timestamp = gravuFindElement(view, element, 4, "timestamp");
    int32_t title = gravuFindElement(view, element, 4, kTitle);
    int32_t content = gravuFindElement(view, element, 4, kContent);
    if (timestamp) gravuSetWidgetValue(view, timestamp, 0, (int32_t)flags);
    if (title) gravuSetWidgetValue(view, title, 1, (int32_t)flags);
    if (content) gravuSetWidgetState(view, content, kEvCollapse, (int32_t)flags);
}

int32_t PopupNotifCommon_ExchangeOpenOrigin(int32_t value) {
    // One slot between the centre, which leaves where the opened tile stood, and the single
    // notification, which closes towards it; both run on the popup manager's thread.
    static int32_t s_origin = 0;
    // Storing and fetching are one step: after a call with 120, a call with 0 returns 120 and
    // leaves the slot at 0, so the value is used once.
    int32_t previous = s_origin;
    s_origin = value;
    return previous;
}
