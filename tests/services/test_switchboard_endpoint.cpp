// Switchboard endpoints: deletions, dismiss-all, replies and their failure events, launches, icons.
#include <gtest/gtest.h>

#include <cstring>

#include "services/ov_switchboard_endpoint.h"
#include "swb_test_support.h"

using namespace swbtest;

namespace {

// Set up during static initialisation, before Google Test runs the first test.
const bool installed = install_environment();

constexpr uint32_t kR = 0x40006000;

// Sends an event through the router to the service queue and serves it there.
void service_event(uint32_t record_id, uint32_t event_id, uint32_t context) {
    // Dispatching only queues the event; pump() then lets the service act on it, so the effects
    // can be checked as soon as this helper returns.
    ASSERT_EQ(Ov_SwitchboardRouter_DispatchEvent(record_id, event_id, context), kov_ok);
    pump();
}

std::string reply_section(uint32_t swbid, const std::string &text, uint32_t failure_context) {
    // The caller picks the failure context so that a test can tell from the number which section's
    // failure event came back through popups().
    return "sections { swbid: " + hex(swbid) + " response_message { text: \"" + text +
           "\" failure_events { event_id: 48 context: " + std::to_string(failure_context) +
           " } } }\n";
}

std::string center_section(uint32_t swbid, bool dismissed_event) {
    // The second dismiss event is optional, which gives the tests centres with one event and with
    // two.
    return "sections { swbid: " + hex(swbid) +
           " notification_center { dismiss_events { event_id: 50 } " +
           (dismissed_event ? "dismiss_events { event_id: 51 context: 7 } " : "") + "} }\n";
}

using EndpointTest = SwitchboardTest;

TEST_F(EndpointTest, RecordDeleteWaitsForAPopupThatStillHoldsTheRecord) {
    ASSERT_EQ(store_text(kR, head(kR) + popup_section(kR + 1)), kov_ok);
    ASSERT_EQ(store_text(kR + 10, head(kR + 10) + popup_section(kR + 11)), kov_ok);
    // Stands in for a popup on screen: while this reference is held, the record may be marked for
    // deletion but must not disappear.
    ASSERT_EQ(RefCount_Take(kR, kov_swb_owner_popup_mgr), kov_ok);
    // Record kR + 10 asks for kR to go.
    service_event(kR + 10, SWBID_EVENT_RECORD_DELETE, kR);
    EXPECT_TRUE(Ov_Switchboard_RecordStore_IsDeletePending(kR));
    EXPECT_EQ(refcount(kR + 10), 0); // the router's reference was given back
    ASSERT_EQ(RefCount_Release(kR, kov_swb_owner_popup_mgr), kov_ok);
    // Releasing the last reference does not delete the record on the spot in this test; the
    // service queue has to be served once more before the record and its file are checked.
    pump();
    EXPECT_FALSE(loaded(kR));
    EXPECT_FALSE(ovtest::exists(record_host_path(kR)));
    EXPECT_TRUE(loaded(kR + 10));
}

TEST_F(EndpointTest, DeleteBySectionTypeTakesEveryRecordOfTheType) {
    ASSERT_EQ(store_text(kR, head(kR) + center_section(kR + 1, false)), kov_ok);
    ASSERT_EQ(store_text(kR + 10, head(kR + 10) + center_section(kR + 11, false)), kov_ok);
    ASSERT_EQ(store_text(kR + 20, head(kR + 20) + popup_section(kR + 21)), kov_ok);
    // Called directly with context 0, which elsewhere means any type. Here it must be refused, or
    // one event could empty the store; kR is checked to be still loaded.
    sOvSwbRouterMsg no_type = {0, SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE, 0};
    EXPECT_EQ(Ov_Switchboard_Endpoint_RecordDeleteBySectionType(&no_type), kov_invalid_param);
    EXPECT_TRUE(loaded(kR));
    // The event comes from no record, so its record id is 0; the context carries the section type.
    service_event(0, SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE, kov_swb_type_notification_center);
    EXPECT_FALSE(loaded(kR));
    EXPECT_FALSE(loaded(kR + 10));
    EXPECT_TRUE(loaded(kR + 20));
}

TEST_F(EndpointTest, DismissAllDeletesEveryNotificationCentreRecord) {
    ASSERT_EQ(store_text(kR, head(kR) + center_section(kR + 1, true)), kov_ok);
    ASSERT_EQ(store_text(kR + 10, head(kR + 10) + center_section(kR + 11, false)), kov_ok);
    ASSERT_EQ(store_text(kR + 20, head(kR + 20) + popup_section(kR + 21)), kov_ok);
    // The sender is itself a stored record without a notification centre, so it must survive its
    // own event and end with no references.
    service_event(kR + 20, SWBID_EVENT_DISMISS_ALL, 0);
    EXPECT_FALSE(loaded(kR));
    EXPECT_FALSE(loaded(kR + 10));
    EXPECT_TRUE(loaded(kR + 20));
    EXPECT_EQ(refcount(kR + 20), 0);
}

TEST_F(EndpointTest, AReplyThatCannotBeSentDispatchesItsFailureEvents) {
    ASSERT_EQ(store_text(kR, head(kR) + reply_section(kR + 1, "On my way", 61)), kov_ok);
    // Empties the queue of store notices, so that the single message expected below can only be
    // the failure event.
    popups();
    // The desktop has no phone to send the reply to.
    service_event(kR, SWBID_EVENT_RESPONSE_MESSAGE, kR + 1);
    std::vector<Msg> events = popups();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].router().context, 61u);
    // A delivered event carries a reference for the popup manager. The test took the message in
    // its place and so has to give that reference back.
    RefCount_Release(kR, kov_swb_owner_popup_mgr);
    EXPECT_EQ(refcount(kR), 0);

    // The context must name a reply section.
    ASSERT_EQ(store_text(kR + 10, head(kR + 10) + popup_section(kR + 11)), kov_ok);
    // With record id 0 there is no router reference to return. Section kR + 11 exists but is a
    // popup, giving kov_invalid_handle, while kR + 12 does not exist at all, giving kov_not_found.
    sOvSwbRouterMsg wrong = {0, SWBID_EVENT_RESPONSE_MESSAGE, kR + 11};
    EXPECT_EQ(Ov_Switchboard_Endpoint_ResponseMessage(&wrong), kov_invalid_handle);
    wrong.context = kR + 12;
    EXPECT_EQ(Ov_Switchboard_Endpoint_ResponseMessage(&wrong), kov_not_found);
    sOvSwbRouterMsg generated = {kR, SWBID_EVENT_GENERATED_RESPONSE, kR + 1};
    // The direct call skips the router, so the test takes the reference the router would have
    // taken. The endpoint gives it back, as the count of 0 shows.
    RefCount_Take(kR, kov_swb_owner_router);
    EXPECT_EQ(Ov_Switchboard_Endpoint_DeviceGeneratedResponse(&generated), kov_ok);
    EXPECT_EQ(refcount(kR), 0);
}

TEST_F(EndpointTest, TypedRepliesMustFitWithTheSectionText) {
    std::string prefix(20, 'p');
    ASSERT_EQ(store_text(kR, head(kR) + reply_section(kR + 1, prefix, 71)), kov_ok);
    popups();
    // The 20 characters of section text and 1990 typed ones make 2010 together. The call reports
    // kov_fail and still dispatches the section's failure event, 71, exactly once.
    std::string text(1990, 't');
    EXPECT_EQ(Ov_Switchboard_SendResponseMessage(kR + 1, text.data(), (uint32_t)text.size()),
              kov_fail);
    EXPECT_EQ(contexts_of(popups()), (std::vector<uint32_t>{71}));
    RefCount_Release(kR, kov_swb_owner_popup_mgr);
    EXPECT_EQ(refcount(kR), 0);
    EXPECT_EQ(Ov_Switchboard_SendResponseMessage(kR + 99, "x", 1), kov_not_found);
}

// Handed to capture_reply as its user pointer: answer is set by the test beforehand, the other two
// are filled by the callback.
struct Captured {
    std::string text;
    uint32_t buffer_size = 0;
    int answer = 0;
};

int capture_reply(void *user, char *buffer, uint32_t length, uint32_t buffer_size) {
    Captured *c = (Captured *)user;
    // Copies by length and does not look for a terminator, and the copy lets the test compare the
    // text after the decoder has returned.
    c->text.assign(buffer, length);
    c->buffer_size = buffer_size;
    return c->answer;
}

// Opens the section and runs a decoder over its body.
template <typename F> int with_section(uint32_t swbid, F decode) {
    // Opening takes a reference under kMfgcmd, so the file is closed and the reference released
    // here after the decoder is done; decoders must do neither. EXPECT is used because ASSERT
    // cannot return from a function with a result.
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    EXPECT_EQ(Ov_Switchboard_DataAccess_OpenSection(swbid, &record_id, &file, &length, kMfgcmd),
              kov_ok);
    int outcome = decode(file, length, record_id);
    fclose(file);
    RefCount_Release(record_id, kMfgcmd);
    return outcome;
}

TEST_F(EndpointTest, ReplyTextsAreCutToTheBuffer) {
    std::string long_text(250, 'a');
    ASSERT_EQ(store_text(kR, head(kR) + reply_section(kR + 1, long_text, 81)), kov_ok);
    popups();
    Captured captured;
    char buffer[kOvSwbReplyBufferSize];
    int outcome = with_section(kR + 1, [&](FILE *file, uint32_t length, uint32_t record_id) {
        return Ov_Switchboard_DecodeResponseMessage(file, length, record_id, buffer, sizeof buffer,
                                                    capture_reply, &captured);
    });
    EXPECT_EQ(outcome, 0);
    // Of the 250 characters 200 arrive, the same number the callback is given as buffer size. The
    // longer text is cut, not refused, and the outcome is 0.
    EXPECT_EQ(captured.text, std::string(200, 'a'));
    EXPECT_EQ(captured.buffer_size, 200u);
    EXPECT_TRUE(popups().empty()); // sent: no failure events

    // The same section again, now with a callback that reports failure: the decoder answers -2,
    // not the callback's own -1, and dispatches the failure event.
    captured.answer = -1;
    outcome = with_section(kR + 1, [&](FILE *file, uint32_t length, uint32_t record_id) {
        return Ov_Switchboard_DecodeResponseMessage(file, length, record_id, buffer, sizeof buffer,
                                                    capture_reply, &captured);
    });
    EXPECT_EQ(outcome, -2);
    EXPECT_EQ(popups().size(), 1u);
    RefCount_Release(kR, kov_swb_owner_popup_mgr);
}

struct Launch {
    uint8_t uuid[16];
    std::string name;
    eOvStatus answer;
};
// Global because the launch callback has no user pointer through which a test could pass its
// state.
Launch g_launch;

eOvStatus capture_launch(const uint8_t uuid[16], const char *name) {
    // The uuid is 16 raw bytes without a terminator, hence the fixed length here and memcmp in the
    // test.
    memcpy(g_launch.uuid, uuid, 16);
    g_launch.name = name;
    return g_launch.answer;
}

TEST_F(EndpointTest, AppLaunchesHandTheirTargetToTheLauncher) {
    // The first section has a uuid of exactly 16 characters and two failure events, 91 and 92; the
    // second has only a name, to show what happens when the optional parts are absent.
    ASSERT_EQ(store_text(kR, head(kR) + "sections { swbid: " + hex(kR + 1) +
                                 " app_launch { app { uuid: \"0123456789abcdef\" name: \"Timer\" } "
                                 "failure_events { event_id: 48 context: 91 } failure_events { "
                                 "event_id: 48 context: 92 } } }" +
                                 "sections { swbid: " + hex(kR + 2) +
                                 " app_launch { app { name: \"Bare\" } } }"),
              kov_ok);
    popups();
    auto launch = [](FILE *file, uint32_t length, uint32_t record_id) {
        return Ov_Switchboard_DecodeAppLaunch(file, length, record_id, capture_launch);
    };
    g_launch = {{0}, "", kov_ok};
    EXPECT_EQ(with_section(kR + 1, launch), 0);
    EXPECT_EQ(memcmp(g_launch.uuid, "0123456789abcdef", 16), 0);
    EXPECT_EQ(g_launch.name, "Timer");
    EXPECT_TRUE(popups().empty());

    // A failed launch sends the last failure event; without one, event 0 finds no endpoint.
    g_launch.answer = kov_not_supported;
    EXPECT_EQ(with_section(kR + 1, launch), -2);
    EXPECT_EQ(contexts_of(popups()), (std::vector<uint32_t>{92}));
    RefCount_Release(kR, kov_swb_owner_popup_mgr);
    // The answer is still kov_not_supported. The launcher is reached even without a uuid, and the
    // failure is reported though there is no event to send.
    EXPECT_EQ(with_section(kR + 2, launch), -2);
    EXPECT_EQ(g_launch.name, "Bare");
    EXPECT_TRUE(popups().empty());

    // Through the service queue the desktop's launcher refuses; references are all given back.
    service_event(kR, SWBID_EVENT_APP_LAUNCH, kR + 1);
    EXPECT_EQ(contexts_of(popups()), (std::vector<uint32_t>{92}));
    RefCount_Release(kR, kov_swb_owner_popup_mgr);
    EXPECT_EQ(refcount(kR), 0);
}

TEST(SwitchboardIcons, PredefinedIconsMapToTheirFiles) {
    char path[96];
    // The icon numbers 128 to 178 are valid, both ends included, and are padded to four digits in
    // the file name, so 128 becomes icon_0128.png. The neighbours 127 and 179 are not found.
    EXPECT_EQ(Ov_Switchboard_PredefinedImagePath(128, path, sizeof path), kov_ok);
    EXPECT_STREQ(path, "./Resources/shared/notification_app_icons/icon_0128.png");
    EXPECT_EQ(Ov_Switchboard_PredefinedImagePath(178, path, sizeof path), kov_ok);
    EXPECT_STREQ(path, "./Resources/shared/notification_app_icons/icon_0178.png");
    EXPECT_EQ(Ov_Switchboard_PredefinedImagePath(127, path, sizeof path), kov_not_found);
    EXPECT_EQ(Ov_Switchboard_PredefinedImagePath(179, path, sizeof path), kov_not_found);
    // The number is valid, but the path does not fit in 10 bytes: the result is an error, not a
    // shortened path.
    EXPECT_EQ(Ov_Switchboard_PredefinedImagePath(130, path, 10), kov_no_mem);
}

} // namespace
