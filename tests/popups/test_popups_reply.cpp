// The single notification popup: the size its view takes from its "detail" when it comes up, which
// reply options are emojis, the reply texts the popup keeps, and the layout of the reply face for
// each reply state (the reply views' element ids are checked with the other popup views).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "gui/ovgui_popupmgr_private.h"
#include "popup_live_view.h"
#include "popups/popup_notif_single_private.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"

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

// The notification's view on a context of the manager's own type, in the slot of the popup being
// prepared, with its content taken as shown (no record is read).
class NotifSingleView : public popuptest::PopupLiveView {
  protected:
    void SetUp() override {
        PopupLiveView::SetUp();
        memset(&popup, 0, sizeof popup);
        popup.descriptor = &kNotifSingleDescriptor;
        g_popupmgr.preparing = &popup;
    }
    void TearDown() override {
        g_popupmgr.preparing = nullptr;
        PopupLiveView::TearDown();
    }
    // The real view, its "detail" given the height asked for (none: without a height).
    void open_view(const char *detail_height) {
        std::string text = livetest::read_text(LIVE_FIXTURES "/popup_notif_single.gui");
        const std::string detail = "<svg id='detail' x='0' y='0' width='300' height='300'>";
        size_t at = text.find(detail);
        ASSERT_NE(at, std::string::npos);
        std::string changed =
            std::string("<svg id='detail' x='0' y='0' width='300'") +
            (detail_height ? std::string(" height='") + detail_height + "'" : std::string()) + ">";
        text.replace(at, detail.size(), changed);
        std::string path = folder + "/notif_single.gui";
        std::ofstream("." + path, std::ios::binary) << text;
        svgml *placeholder = create_view(instance, "placeholder", 300, 300, 0, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
        ASSERT_EQ(gravuOpen(placeholder, "app1", 300, 300, kSvgmlNone, 0, 0, nullptr,
                            NotifSingle_ViewEvent, nullptr, nullptr, nullptr, path.c_str(),
                            nullptr),
                  0);
        view = top_view(instance->view_list);
        ASSERT_NE(view, nullptr);
        view->doc->client_data = &popup;
        data()->viewState = kNotifViewNotification;
        data()->contentShown = 1;
        data()->popupElement = find("popup");
    }
    sOvNotifSingleData *data() { return (sOvNotifSingleData *)popup.privateData; }
    // The popup manager's signal that the view came up, without its animations.
    void signal_shown() {
        NotifSingle_ViewEvent(view, 0, 0, now(), kEvSignal, kPopupSignalLoadedFirst, 0, 0);
    }
    int32_t root_height() {
        int32_t width = 0, height = 0;
        EXPECT_EQ(gravuGetSize(view, view->first, &width, &height), 0);
        return height;
    }
    PopupContext popup{};
};

TEST_F(NotifSingleView, TheNotificationTakesTheHeightOfItsDetail) {
    open_view("240");
    ASSERT_FALSE(HasFatalFailure());
    int32_t detail_height = get_attribute_length(view, find("detail"), kAttrHeight);
    ASSERT_NE(root_height(), detail_height);
    signal_shown();
    EXPECT_EQ(root_height(), detail_height);
    // It leaves at that height too.
    EXPECT_EQ(get_attribute_length(view, find("anim-height-out"), kAttrTo), detail_height);
    settle();
}

TEST_F(NotifSingleView, ADetailWithoutAHeightLeavesTheViewAsItIs) {
    open_view(nullptr);
    ASSERT_FALSE(HasFatalFailure());
    int32_t before = root_height();
    int32_t leave = get_attribute_length(view, find("anim-height-out"), kAttrTo);
    signal_shown();
    EXPECT_EQ(root_height(), before);
    EXPECT_EQ(get_attribute_length(view, find("anim-height-out"), kAttrTo), leave);
    settle();
}

} // namespace
