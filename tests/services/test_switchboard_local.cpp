// Switchboard local records, checked by decoding the stored files with protoc.
#include <gtest/gtest.h>

#include <cstring>

#include "host/sim/ov_sim_switchboard.h"
#include "services/ov_switchboard_local.h"
#include "swb_test_support.h"

using namespace swbtest;

namespace {

// The initialiser runs install_environment() during static initialisation, before main enters and
// so before the first test body needs it.
const bool installed = install_environment();

// OvSwbText is a length and a borrowed pointer: no bytes are copied here, so the string must
// outlive each call that reads the field. The length leaves out the terminator and has 16 bits, so
// a string over 65535 bytes would wrap.
OvSwbText text(const char *t) {
    return {(uint16_t)strlen(t), t};
}

// The description is zeroed first, so fields left unset, such as has_positive_action and
// call_action_count, start at 0. Each test then changes just the fields it is about. The ttl_s of
// 2592000 is 30 * 86400, or 30 days.
OvSwbAncsNotification notification() {
    OvSwbAncsNotification n = {};
    n.ttl_s = 2592000;
    n.uid = 77;
    n.show_popup = 1;
    n.icon_id = 130;
    n.app_id = text("com.example.chat");
    n.title = text("Dinner");
    n.app_name = text("Chat");
    n.message = text("Table at eight");
    n.sender = text("Ann");
    n.negative_action_text = text("Clear");
    return n;
}

// Going through the file and protoc checks the bytes really stored, independently of the decoder
// the service itself uses.
std::string decoded(uint32_t record_id) {
    return protoc_decode(ovtest::read_file(record_host_path(record_id)));
}

// The search moves on by one character after each match, so overlapping matches count too. It
// matches plain substrings: a needle ending in a number, such as "event_id: 51", would also count
// "event_id: 510".
size_t count(const std::string &haystack, const std::string &needle) {
    size_t n = 0;
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1))
        n++;
    return n;
}

using LocalTest = SwitchboardTest;

TEST_F(LocalTest, ANotificationBecomesAStoredRecordWithPopupTextsAndCentreEntry) {
    OvSwbAncsNotification n = notification();
    uint32_t r = 0;
    // Taken before the creation, this is the lower bound for the expiry; a second clock reading at
    // the end gives the upper bound, so the check holds even when a second passes in between.
    uint64_t before = now_s();
    ASSERT_EQ(Ov_Switchboard_CreateLocalRecord(&n, &r), kov_ok);
    EXPECT_EQ(Ov_Switchboard_Namespace(r), 1u);
    EXPECT_TRUE(loaded(r));
    // Shown at once: the mode-0 configuration sent the popup event for the popup section.
    std::vector<Msg> notices = popups();
    // The context of a popup event is the id of the section to show, and the popup section lies at
    // record id + 3.
    EXPECT_EQ(contexts_of(notices), (std::vector<uint32_t>{r + 3}));

    std::string t = decoded(r);
    EXPECT_NE(t.find("version: \"0.4.5\""), std::string::npos) << t;
    for (const char *expected :
         {"app_id: \"com.example.chat\"", "icon_id: 130", "app_name: \"Chat\"", "sender: \"Ann\"",
          "message: \"Table at eight\"", "title: \"Dinner\"", "kind: 2", "mode: 0"}) {
        EXPECT_NE(t.find(expected), std::string::npos) << expected << "\n" << t;
    }
    EXPECT_EQ(t.find("number2"), std::string::npos) << t;
    EXPECT_NE(t.find("common_section_id: " + std::to_string(r + 5)), std::string::npos) << t;
    // Dismissing deletes the record and tells the source: [50 / r, 51 / uid].
    EXPECT_EQ(count(t, "context: 77"), 2u) << t; // in the built-in action and in the centre entry
    EXPECT_EQ(count(t, "label:"), 1u) << t;      // only the built-in action
    EXPECT_NE(t.find("label: \"Dismiss\""), std::string::npos) << t;
    EXPECT_NE(t.find("style: 2"), std::string::npos) << t;

    uint32_t type = 0;
    // A new record's sections have fixed offsets from its id, and here the type number is the
    // offset plus 31: the popup at r + 3 has type 34. Offset 4 stays empty in a notification
    // record; call records use it.
    for (auto [part, expected] : {std::pair{1u, 32u}, {2u, 33u}, {3u, 34u}, {5u, 36u}, {6u, 37u}}) {
        EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionType(r + part, &type), kov_ok) << part;
        EXPECT_EQ(type, expected) << part;
    }
    EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionType(r + 4, &type), kov_not_found);
    // The expiry lies 30 days ahead.
    size_t at = t.find("expiry_time: ");
    // This must stop the test, since the next line does pointer arithmetic with the position. The
    // 13 added there is the length of "expiry_time: " with its space.
    ASSERT_NE(at, std::string::npos);
    uint64_t expiry = strtoull(t.c_str() + at + 13, nullptr, 10);
    EXPECT_GE(expiry, before + 2592000);
    EXPECT_LE(expiry, now_s() + 2592000);
}

// The built-in action gives one label, and each of the other two actions adds one: 1 + 1 + 1 = 3
// with both. Event 51 depends on the negative text, not only on has_negative_action: with the flag
// at 0, "Clear" still gives two such events and an empty text gives none.
TEST_F(LocalTest, ActionsFollowTheDescription) {
    struct Case {
        const char *name;
        uint8_t positive, negative;
        const char *negative_text;
        size_t labels;
        size_t dismissed_events; // event 51 across the record
    } cases[] = {
        {"no actions", 0, 0, "Clear", 1, 2},
        {"no negative text", 0, 0, "", 1, 0},
        {"both actions", 1, 1, "Decline", 3, 1},
    };
    for (const Case &c : cases) {
        OvSwbAncsNotification n = notification();
        n.has_positive_action = c.positive;
        n.has_negative_action = c.negative;
        n.positive_action_text = text("Reply");
        n.negative_action_text = text(c.negative_text);
        uint32_t r = 0;
        ASSERT_EQ(Ov_Switchboard_CreateLocalRecord(&n, &r), kov_ok) << c.name;
        std::string t = decoded(r);
        EXPECT_EQ(count(t, "label:"), c.labels) << c.name << "\n" << t;
        EXPECT_EQ(count(t, "event_id: 51"), c.dismissed_events) << c.name << "\n" << t;
        if (c.positive) {
            EXPECT_EQ(count(t, "event_id: 52"), 1u) << c.name;
        }
    }
}

TEST_F(LocalTest, AHiddenNotificationOnlyReachesTheCentre) {
    OvSwbAncsNotification n = notification();
    n.show_popup = 0;
    uint32_t r = 0;
    ASSERT_EQ(Ov_Switchboard_CreateLocalRecord(&n, &r), kov_ok);
    std::vector<Msg> notices = popups();
    EXPECT_TRUE(contexts_of(notices).empty());
    // popups() returns everything waiting on the queue while contexts_of() picks out the popup
    // events, so a list of one message with no contexts means that only the notice of the new
    // record arrived.
    ASSERT_EQ(notices.size(), 1u); // the addition notice
    OvSwitchboardRecordIterator iterator = {};
    ASSERT_EQ(
        Ov_Switchboard_DataAccess_RecordIteratorInit(&iterator, kov_swb_type_notification_center),
        kov_ok);
    uint32_t found = 0;
    EXPECT_EQ(Ov_Switchboard_DataAccess_RecordIteratorNext(&iterator, &found), kov_ok);
    EXPECT_EQ(found, r);
    Ov_Switchboard_DataAccess_RecordIteratorEnd(&iterator);
}

// A record takes its own id and the six after it for its parts, which makes the step 7. An id is
// used up even when the creation fails: the third call reports an error, yet still hands out
// second + 7 and leaves neither a file nor a loaded record.
TEST_F(LocalTest, RecordIdsComeSevenApartAndOversizedTextsFail) {
    OvSwbAncsNotification n = notification();
    uint32_t first = 0, second = 0, third = 0;
    ASSERT_EQ(Ov_Switchboard_CreateLocalRecord(&n, &first), kov_ok);
    ASSERT_EQ(Ov_Switchboard_CreateLocalRecord(&n, &second), kov_ok);
    EXPECT_EQ(second - first, 7u);
    // The string needs its own variable because text() keeps only a pointer into it.
    std::string big(990, 'm');
    n.message = text(big.c_str());
    EXPECT_EQ(Ov_Switchboard_CreateLocalRecord(&n, &third), (eOvStatus)4);
    EXPECT_EQ(third - second, 7u);
    EXPECT_FALSE(ovtest::exists(record_host_path(third)));
    EXPECT_FALSE(loaded(third));
    EXPECT_EQ(Ov_Switchboard_CreateLocalRecord(nullptr, &third), kov_invalid_param);
}

// Call events appear only when has_positive_action and call_action_count are both set: {1, 1}
// gives two, while {1, 0} and {0, 1} give none. The ttl_s of 30 turns into a delay of 30 * 1000 =
// 30000 ms.
TEST_F(LocalTest, ACallRecordShowsItsPopupAndDeletesItselfLater) {
    OvSwbAncsNotification n = notification();
    n.ttl_s = 30;
    struct Case {
        uint8_t positive, actions;
        size_t call_events;
    } cases[] = {{1, 1, 2}, {1, 0, 0}, {0, 1, 0}};
    for (const Case &c : cases) {
        n.has_positive_action = c.positive;
        n.call_action_count = c.actions;
        uint32_t r = 0;
        ASSERT_EQ(Ov_Switchboard_CreateLocalCallRecord(&n, &r), kov_ok);
        // This also empties the queue, so the next pass sees the event of its own record alone.
        EXPECT_EQ(contexts_of(popups()), (std::vector<uint32_t>{r + 3}));
        std::string t = decoded(r);
        EXPECT_NE(t.find("caller: \"Ann\""), std::string::npos) << t;
        EXPECT_NE(t.find("delay_ms: 30000"), std::string::npos) << t;
        EXPECT_NE(t.find("mode: 1"), std::string::npos) << t;
        EXPECT_NE(t.find("hide_events"), std::string::npos) << t;
        EXPECT_EQ(count(t, "event_id: 52") + count(t, "event_id: 53"), c.call_events) << t;
        EXPECT_EQ(t.find("notification_center"), std::string::npos) << t;
        uint32_t type = 0;
        EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionType(r + 4, &type), kov_ok);
        EXPECT_EQ(type, 32u);
    }
    // The self-deletion is what the scheduler waits for now.
    EXPECT_TRUE(Ov_Vos_TimerIsActive(Ov_Switchboard_Scheduler_GetTimer()));
}

} // namespace
