// The single notification and alert popups: one record's notification or alert full screen with
// its actions, and the replies to a notification (quick texts, emojis, dictation) sent back
// through the switchboard.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "popups/popup_switchboard_common_private.h"

constexpr uint32_t kNotifMaxActions = 6;
constexpr uint32_t kNotifMaxQuickTexts = 10;
constexpr uint32_t kNotifMaxEmojis = 18;
// Option slots: the quick texts first, then the emojis.
constexpr uint32_t kNotifEmojiSlot = kNotifMaxQuickTexts;
constexpr uint32_t kNotifOptionSlots = kNotifMaxQuickTexts + kNotifMaxEmojis;

// View states: which face of the popup shows.
enum : uint32_t {
    kNotifViewNotification = 1,
    kNotifViewOptions = 2,
    kNotifViewEmojis = 3,
    kNotifViewQuickTexts = 4,
    kNotifViewDictation = 5,       // in the language of the system
    kNotifViewDictationChosen = 6, // in the language the user chose
    kNotifViewLanguage = 7,
    kNotifViewDictationOff = 8,
    kNotifViewReply = 9,
    kNotifViewLeaving = 10,
};

// Reply states.
enum : uint32_t {
    kNotifReplyNone = 0,
    kNotifReplyConfirm = 1, // a dictated text waits for the user
    kNotifReplyUndo = 2,    // send pressed: the text goes when the timer notice comes
    kNotifReplyOption = 3,  // a quick text or a single emoji chosen
    kNotifReplyEmojis = 4,  // composed emojis
    kNotifReplySent = 5,
};

struct sOvNotifSingleData {
    sOvPopupSwitchboardCommon tie;
    uint32_t commonSectionId;
    uint32_t alertSectionId;
    uint8_t actionCount;
    uint8_t quickTextCount;
    uint8_t emojiCount;
    OvSwbEventRef actionEvents[kNotifMaxActions];
    OvSwbEventRef optionEvents[kNotifOptionSlots];
    uint8_t actionHasOptions[kNotifMaxActions];
    uint32_t responseSectionId;
    uint16_t selectedAction;
    int32_t popupElement;
    uint32_t viewState;
    uint32_t templateKind; // 1 notification, 2 alert
    uint32_t replyState;
    const OvSwbEventRef *selectedEvents;
    char *replyText;
    uint16_t replyLength;
    uint16_t replyCapacity;
    uint8_t actionDispatched;
    uint8_t returnToCentre;
    uint8_t contentShown;
    uint32_t dictationLanguage; // packed locale code, as "enus"
};
static_assert(sizeof(sOvNotifSingleData) <= 688, "fits the popup's private data");

uint32_t NotifSingle_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                  uint16_t sub_kind, uintptr_t data);
const char *NotifSingle_GetGuiPath(PopupContext *context, svgml *below);
const char *AlertSingle_GetGuiPath(PopupContext *context, svgml *below);
int NotifSingle_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                          intptr_t a1, intptr_t a2, intptr_t a3);
// Takes a chosen text (cut to 241 bytes) as the reply, with the events of its option.
void NotifSingle_SetReply(sOvNotifSingleData *data, const char *text, const OvSwbEventRef *events);
// Shows the layout of the reply view for the reply state.
void NotifSingle_UpdateReplyLayout(svgml *view, sOvNotifSingleData *data);
// True when a reply option's label is a single emoji (variation selectors aside): it goes on an
// emoji button; any other label is a quick text.
bool NotifSingle_IsEmojiLabel(const char *label);

inline constexpr PopupDescriptor kNotifSingleDescriptor = {
    "NotifSingle", NotifSingle_NoticeAction, NotifSingle_GetGuiPath, NotifSingle_ViewEvent, 4, 688};
inline constexpr PopupDescriptor kAlertSingleDescriptor = {
    "AlertSingle", NotifSingle_NoticeAction, AlertSingle_GetGuiPath, NotifSingle_ViewEvent, 4, 688};
