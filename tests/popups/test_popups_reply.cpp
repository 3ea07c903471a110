// The replies of the single notification popup: which reply options are emojis, the reply texts
// the popup keeps, and the reply views it loads (every element id it looks up, and the layout
// of the reply face for each reply state).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "popups/popup_notif_single.h"
#include "popups/popup_system_common.h"
#include "toolkit/widgets/live_view_support.h"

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

struct ViewRow {
    const char *file;
    std::vector<const char *> ids;
};

void PrintTo(const ViewRow &row, std::ostream *os) {
    *os << row.file;
}

const ViewRow kViews[] = {
    {"popup_notif_single_secondary.gui",
     {"notif-single-secondary", "popup", "secondary-action-tile-list", "dictation-tile",
      "dictate-button", "select-language-button", "quick-text-0", "quick-text-button-2",
      "emoji-button-0", "emoji-button-2", "more-emojis-button-tile", "more-emojis-button",
      "more-quick-texts-button-tile", "more-quick-texts-button"}},
    {"popup_notif_single_more_quick_texts.gui",
     {"more-quick-texts", "popup", "quick-text-0", "quick-text-9", "quick-text-button-9"}},
    {"popup_notif_single_more_emojis.gui",
     {"more-emojis", "popup", "more-emojis-tile-list", "line-2", "line-6", "emoji-button-0",
      "emoji-button-17", "send-button", "cancel-button"}},
    {"popup_notif_single_response.gui",
     {"notif-single-response", "popup", "response-text", "confirm-layout", "undo-layout",
      "sent-layout", "retry-button", "send-button", "undo-button"}},
    {"popup_dictation_select_language.gui",
     {"popup", "language-en-US", "language-zh-TW", "language-button"}},
    {"popup_dictation_disabled.gui", {"popup", "dictation-disabled-button"}},
};

class ReplyViews : public livetest::LiveView, public ::testing::WithParamInterface<ViewRow> {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(Ovgui_Popups_RegisterSystemWidgets(instance), 0);
    }
    void settle() {
        for (int i = 0; i < 4; i++) {
            frame();
            advance(20);
        }
    }
};

TEST_P(ReplyViews, LoadsWithTheIdsThePopupUses) {
    const ViewRow &row = GetParam();
    ASSERT_EQ(open(row.file), 0);
    ASSERT_NE(view, nullptr);
    for (const char *id : row.ids) EXPECT_NE(find(id), 0) << id;
    settle();
}

INSTANTIATE_TEST_SUITE_P(NotifSingle, ReplyViews, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<ViewRow> &info) {
                             std::string name = info.param.file;
                             std::string out;
                             for (char c : name.substr(0, name.size() - 4))
                                 out += isalnum((unsigned char)c) ? c : '_';
                             return out;
                         });

class ReplyLayout : public ReplyViews {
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
