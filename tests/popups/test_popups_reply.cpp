// The replies of the single notification popup: which reply options are emojis, the reply texts
// the popup keeps, and the layout of the reply face for each reply state (the reply views' element
// ids are checked with the other popup views).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "popup_live_view.h"
#include "popups/popup_notif_single.h"

namespace {

struct LabelCase {
    const char *label;
    bool emoji;
};

TEST(NotifSingleReply, OneEmojiWithOrWithoutSelectorIsAnEmojiButton) {
    const LabelCase cases[] = {
        {"\xF0\x9F\x91\x8D", true},                  // thumbs up
        {"\xE2\x9D\xA4\xEF\xB8\x8F", true},          // heavy heart and a variation selector
        {"\xE2\x98\x80", true},                      // sun, from the older symbol block
        {"OK", false},                               // plain text
        {"\xF0\x9F\x91\x8D\xF0\x9F\x91\x8D", false}, // two emojis
        {"\xF0\x9F\x91\x8D ok", false},              // an emoji in a text
        {"\xC3\xA9", false},                         // one character that is no emoji
        {"", false},
        {"\xEF\xB8\x8F", false}, // a lone variation selector
        {"\xF0\x9F\x91", false}, // a cut sequence at the end
    };
    for (const LabelCase &c : cases)
        EXPECT_EQ(NotifSingle_IsEmojiLabel(c.label), c.emoji) << "label \"" << c.label << "\"";
}

TEST(NotifSingleReply, ChosenTextIsCutToTheLabelBufferAndReplacesTheLastOne) {
    sOvNotifSingleData data{};
    OvSwbEventRef events{};
    NotifSingle_SetReply(&data, "On my way", &events);
    ASSERT_NE(data.replyText, nullptr);
    EXPECT_STREQ(data.replyText, "On my way");
    EXPECT_EQ(data.replyLength, 9);
    EXPECT_EQ(data.replyCapacity, 10);
    EXPECT_EQ(data.replyState, (uint32_t)kNotifReplyOption);
    EXPECT_EQ(data.viewState, (uint32_t)kNotifViewReply);
    EXPECT_EQ(data.selectedEvents, &events);

    std::string longer(400, 'x');
    NotifSingle_SetReply(&data, longer.c_str(), &events);
    ASSERT_NE(data.replyText, nullptr);
    EXPECT_EQ(data.replyLength, 241);
    EXPECT_EQ(std::string(data.replyText), std::string(241, 'x'));
    free(data.replyText);
}

class ReplyLayout : public popuptest::PopupLiveView {
  protected:
    // The y of a layout once its animation ran: on screen when it is the chosen one.
    int32_t y_of(const char *name) {
        int32_t x = 0, y = 0;
        EXPECT_EQ(gravuGetPosition(view, find(name), &x, &y), 0) << name;
        return (int16_t)(y & 0xffff);
    }
};

TEST_F(ReplyLayout, EachReplyStateBringsInItsLayoutAndTakesTheOthersOut) {
    ASSERT_EQ(open("popup_notif_single_response.gui"), 0);
    struct Row {
        uint32_t replyState;
        const char *shown;
    };
    const Row rows[] = {
        {kNotifReplyConfirm, "confirm-layout"}, {kNotifReplyUndo, "undo-layout"},
        {kNotifReplyOption, "undo-layout"},     {kNotifReplyEmojis, "undo-layout"},
        {kNotifReplySent, "sent-layout"},       {kNotifReplyConfirm, "confirm-layout"}};
    sOvNotifSingleData data{};
    for (const Row &row : rows) {
        data.replyState = row.replyState;
        NotifSingle_UpdateReplyLayout(view, &data);
        settle();
        for (const char *layout : {"confirm-layout", "undo-layout", "sent-layout"})
            EXPECT_EQ(y_of(layout) < 300, strcmp(layout, row.shown) == 0)
                << "reply state " << row.replyState << ", " << layout;
    }
    // No reply yet: the layouts stay as they were.
    data.replyState = kNotifReplyNone;
    NotifSingle_UpdateReplyLayout(view, &data);
    settle();
    EXPECT_LT(y_of("confirm-layout"), 300);
}

} // namespace
