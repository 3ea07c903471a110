// Switchboard router: the endpoint table, events with references, change notices, event lists.
#include <gtest/gtest.h>

#include "services/ov_switchboard.h"
#include "swb_test_support.h"

using namespace swbtest;

namespace {

const bool installed = install_environment();

constexpr uint32_t kR = 0x40004000;

using RouterTest = SwitchboardTest;

// Six service events and the popup event fill 7 slots, and 200 to 202 bring the table to 10. A
// full table answers 18 and an event already present answers 17. Registering 202 again while the
// table is full gives 17, so the duplicate is noticed before the lack of room. An event has one
// endpoint, whichever queue asks for it.
TEST_F(RouterTest, TheTableTakesTenDistinctEvents) {
    // The start-up registered six events of the service queue and the test the popup event.
    EXPECT_EQ(Ov_SwitchboardRouter_Register(SWBID_EVENT_RECORD_DELETE, popup_queue(), 0), 17);
    EXPECT_EQ(Ov_SwitchboardRouter_Register(200, popup_queue(), 0), 0);
    EXPECT_EQ(Ov_SwitchboardRouter_Register(201, popup_queue(), 0), 0);
    EXPECT_EQ(Ov_SwitchboardRouter_Register(202, popup_queue(), 0), 0);
    EXPECT_EQ(Ov_SwitchboardRouter_Register(203, popup_queue(), 0), 18);
    EXPECT_EQ(Ov_SwitchboardRouter_Register(202, popup_queue(), 0), 17);
    EXPECT_EQ(Ov_SwitchboardRouter_Unregister(203), kov_not_found);
    EXPECT_EQ(Ov_SwitchboardRouter_Unregister(201), kov_ok);
    EXPECT_EQ(Ov_SwitchboardRouter_Register(203, popup_queue(), 0), 0);
}

TEST_F(RouterTest, EventsCarryAReferenceOnTheirRecord) {
    ASSERT_EQ(store_text(kR, head(kR) + popup_section(kR + 1)), kov_ok);
    // Storing the record put an addition notice on the queue; it is taken off here so that the
    // next read returns the event alone.
    popups();
    // The reference is taken for the receiver and keeps counting after the message has been read.
    // Whoever takes the event off the queue has to release it, as this test does below.
    EXPECT_EQ(Ov_SwitchboardRouter_DispatchEvent(kR, SWBID_EVENT_POPUP_SHOW, kR + 1), kov_ok);
    EXPECT_EQ(refcount(kR), 1);
    std::vector<Msg> events = popups();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kov_msg_switchboard_endpoint);
    EXPECT_EQ(events[0].subtype, kOvSwbRouterMsgEvent);
    sOvSwbRouterMsg m = events[0].router();
    EXPECT_EQ(m.record_id, kR);
    EXPECT_EQ(m.event_id, (uint32_t)SWBID_EVENT_POPUP_SHOW);
    EXPECT_EQ(m.context, kR + 1);
    RefCount_Release(kR, kov_swb_owner_popup_mgr);

    // No endpoint: nothing is sent and no reference stays.
    EXPECT_EQ(Ov_SwitchboardRouter_DispatchEvent(kR, SWBID_EVENT_POSITIVE_ACTION, 7),
              kov_not_found);
    EXPECT_EQ(refcount(kR), 0);
    // Record 0 takes no reference.
    EXPECT_EQ(Ov_SwitchboardRouter_DispatchEvent(0, SWBID_EVENT_POPUP_SHOW, 5), kov_ok);
    ASSERT_EQ(popups().size(), 1u);
}

TEST_F(RouterTest, AFailedSendLeavesNoReference) {
    ASSERT_EQ(store_text(kR, head(kR) + popup_section(kR + 1)), kov_ok);
    // The addition notice was not drained, so it holds one of the 20 places and 19 events fit. The
    // other 21 sends must give back their references, or the count would end at 40.
    for (int i = 0; i < 40; i++) Ov_SwitchboardRouter_DispatchEvent(kR, SWBID_EVENT_POPUP_SHOW, 0);
    // The queue holds 20; the other sends failed and gave their references back.
    EXPECT_EQ(refcount(kR), 20 - 1); // one slot went to the record's own addition notice
}

TEST_F(RouterTest, RecordChangesReachTheQueuesThatAskedForThem) {
    uint32_t ids[] = {kR, kR + 10};
    for (uint32_t id : ids) ASSERT_EQ(store_text(id, head(id) + popup_section(id + 1)), kov_ok);
    std::vector<Msg> added = popups();
    ASSERT_EQ(added.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(added[i].subtype, kOvSwbRouterMsgRecordAdded);
        EXPECT_EQ(added[i].router().record_id, ids[i]);
    }
    // The service queue registered with mask 0: it hears of no change.
    for (const Msg &m : drain(service_queue())) EXPECT_NE(m.type, kov_msg_switchboard_endpoint);
    // Deleting two records in one call sends a single notice with record id 0, so a receiver can't
    // learn from it which records went. Additions are announced one by one with their ids.
    ASSERT_EQ(Ov_Switchboard_RecordStore_DeleteRecords(ids, 2, kMfgcmd), kov_ok);
    std::vector<Msg> deleted = popups();
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0].subtype, kOvSwbRouterMsgRecordsDeleted);
    EXPECT_EQ(deleted[0].router().record_id, 0u);
    // An addition has to name its record, so id 0 is refused, as is the unknown kind of change 7.
    EXPECT_EQ(Ov_SwitchboardRouter_HandleRecordStoreChange(kov_swb_change_added, 0),
              kov_invalid_param);
    EXPECT_EQ(Ov_SwitchboardRouter_HandleRecordStoreChange(7, kR), kov_invalid_param);
}

// The entry is not unregistered by hand. Dispatching to the deleted queue reports kov_not_found,
// and the new registration returns 0 rather than 17, which shows that the old entry no longer
// blocks event 300.
TEST_F(RouterTest, AQueueThatGoesAwayFreesItsSlot) {
    int32_t queue = Ov_Vos_MsgQueueCreate("goneQ", 4, 16);
    ASSERT_GT(queue, 0);
    ASSERT_EQ(Ov_SwitchboardRouter_Register(300, (uint32_t)queue, 0), 0);
    ASSERT_EQ(Ov_Vos_MsgQueueDelete((uint32_t)queue), kov_ok);
    EXPECT_EQ(Ov_SwitchboardRouter_DispatchEvent(0, 300, 0), kov_not_found);
    EXPECT_EQ(Ov_SwitchboardRouter_Register(300, popup_queue(), 0), 0);
}

// A popup section whose show list holds an event nobody handles between two popup events.
TEST_F(RouterTest, DispatchingAnEventListSkipsEventsWithoutEndpoint) {
    uint32_t r = kR;
    ASSERT_EQ(
        store_text(
            r, head(r) + "sections { swbid: " + hex(r + 1) +
                   " popup { show_events { event_id: 48 context: 1 } show_events { event_id: 52 }"
                   " hide_events { event_id: 48 context: 9 } show_events { event_id: 48 context: 2 "
                   "} } }"),
        kov_ok);
    popups();
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    // Opening a section also takes a reference on its record for the given owner, so closing the
    // file is not enough: the RefCount_Release() below has to go with it.
    ASSERT_EQ(Ov_Switchboard_DataAccess_OpenSection(r + 1, &record_id, &file, &length, kMfgcmd),
              kov_ok);
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    OvSwbEventRef show;
    // The result describes where the show events lie in the stored record, not the events
    // themselves. It can therefore be used after the file is closed, and dispatching needs the
    // record id beside it.
    Ov_Switchboard_EventRefFromStream(&stream, PopupExpression_show_events_tag, &show);
    fclose(file);
    RefCount_Release(r, kMfgcmd);

    // Event 52 has no endpoint and is passed over without changing the status. The hide event with
    // context 9 lies between the show events but belongs to another field, so only contexts 1 and
    // 2 arrive. Each event sent holds its own reference, hence the two releases.
    EXPECT_EQ(Ov_Switchboard_DispatchEvents(r, &show), kov_ok);
    std::vector<Msg> events = popups();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].router().context, 1u);
    EXPECT_EQ(events[1].router().context, 2u);
    EXPECT_EQ(refcount(r), 2);
    RefCount_Release(r, kMfgcmd);
    RefCount_Release(r, kMfgcmd);

    // An empty list counts as success with nothing to send, while a null reference is a bad
    // argument.
    OvSwbEventRef empty = show;
    empty.length = 0;
    EXPECT_EQ(Ov_Switchboard_DispatchEvents(r, &empty), kov_ok);
    EXPECT_EQ(Ov_Switchboard_DispatchEvents(r, nullptr), kov_invalid_param);
    EXPECT_EQ(Ov_Switchboard_DispatchEvents(r + 5, &show), kov_not_found);
    // A capture that points into the wrong bytes is refused and leaves no reference.
    OvSwbEventRef wrong = show;
    wrong.offset = 0;
    EXPECT_EQ(Ov_Switchboard_DispatchEvents(r, &wrong), kov_invalid_handle);
    EXPECT_EQ(refcount(r), 0);
}

} // namespace
