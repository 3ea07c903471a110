// Switchboard record store on real files: checks, references, deferred deletion, scan, eviction.
#include <gtest/gtest.h>

#include "services/ov_switchboard_util_private.h"
#include "swb_test_support.h"

using namespace swbtest;

namespace {

// The constant exists only for its initializer: the call runs during static initialization, before
// any test body.
const bool installed = install_environment();

// Base id of the tests. Other records sit at offsets from it, mostly in steps of ten, because a
// record's sections take the ids right after its own: record kR + 40 has sections from kR + 41 on.
constexpr uint32_t kR = 0x40002000;

// Text form of a small record: its head and one popup section whose id is record_id + 1. It
// carries no expiry, which the eviction tests rely on. It must pass through protoc_encode before
// store(), while store_text() takes it as it is.
std::string simple_record(uint32_t record_id) {
    return head(record_id) + popup_section(record_id + 1);
}

using StoreTest = SwitchboardTest;

TEST_F(StoreTest, StoresAValidRecordAsItsOwnFileAndAnnouncesIt) {
    std::string bytes = protoc_encode(simple_record(kR));
    ASSERT_EQ(store(kR, bytes), kov_ok);
    EXPECT_EQ(ovtest::read_file(record_host_path(kR)), bytes);
    // Storing keeps no reference of its own, so a fresh record can be deleted at once.
    EXPECT_EQ(refcount(kR), 0);
    uint32_t record_id = 0;
    EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionRecordId(kR + 1, &record_id), kov_ok);
    EXPECT_EQ(record_id, kR);

    std::vector<Msg> notices = popups();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, kov_msg_switchboard_endpoint);
    EXPECT_EQ(notices[0].subtype, kOvSwbRouterMsgRecordAdded);
    EXPECT_EQ(notices[0].router().record_id, kR);

    FILE *file = nullptr;
    uint32_t size = 0;
    // Opening also takes a reference for the given owner, so the count goes from 0 to 1. Closing
    // the stream does not give it back; the caller must release it separately.
    ASSERT_EQ(Ov_Switchboard_RecordStore_OpenRecord(kR, &file, &size, kMfgcmd), kov_ok);
    EXPECT_EQ(size, bytes.size());
    EXPECT_EQ(refcount(kR), 1);
    fclose(file);
    EXPECT_EQ(RefCount_Release(kR, kMfgcmd), kov_ok);
}

// Each case uses its own record id, so a leftover of one could not change the result of the next.
// Content that fails the check gives kov_invalid_handle, while an id that is itself unacceptable
// gives kov_invalid_param although its bytes are well formed.
TEST_F(StoreTest, RefusesAndRemovesRecordsThatDoNotPassTheCheck) {
    struct Case {
        const char *name;
        uint32_t record_id;
        std::string bytes;
        eOvStatus status;
    } cases[] = {
        {"not protobuf", kR + 10, "\xff\xff\xff", kov_invalid_handle},
        {"another id inside", kR + 20, protoc_encode(simple_record(kR + 30)), kov_invalid_handle},
        {"expired", kR + 40, protoc_encode(head(kR + 40) + ttl_config(kR + 41, now_s() - 5)),
         kov_invalid_handle},
        {"kind 2 without expiry", kR + 50,
         protoc_encode(head(kR + 50) + "configurations { swbid: " + hex(kR + 51) +
                       " ttl { kind: 2 } }"),
         kov_invalid_handle},
        {"namespace 0", 0x00000100, protoc_encode(simple_record(0x00000100)), kov_invalid_param},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(store(c.record_id, c.bytes), c.status) << c.name;
        EXPECT_FALSE(ovtest::exists(record_host_path(c.record_id))) << c.name;
        EXPECT_FALSE(loaded(c.record_id)) << c.name;
    }
    // A TTL of another kind without an expiry is accepted, and so is a future expiry.
    EXPECT_EQ(store_text(kR + 60, head(kR + 60) + "configurations { swbid: " + hex(kR + 61) +
                                      " ttl { kind: 1 } }"),
              kov_ok);
    EXPECT_EQ(store_text(kR + 70, head(kR + 70) + ttl_config(kR + 71, now_s() + 60) +
                                      popup_section(kR + 72)),
              kov_ok);
    // The queue was not emptied since the start of the test, so two notices for seven stores also
    // show that the five refused records were never announced.
    EXPECT_TRUE(popups().size() == 2u);
}

TEST_F(StoreTest, CreatingAnExistingRecordLeavesItAlone) {
    std::string bytes = protoc_encode(simple_record(kR));
    ASSERT_EQ(store(kR, bytes), kov_ok);
    EXPECT_EQ(Ov_Switchboard_RecordStore_CreateRecord(kR), kov_already_exists);
    // Even identical bytes are refused: storing again is no way to update a record. Appending, in
    // turn, needs a record that was created before.
    EXPECT_EQ(store(kR, bytes), kov_already_exists);
    EXPECT_EQ(ovtest::read_file(record_host_path(kR)), bytes);
    EXPECT_EQ(Ov_Switchboard_RecordStore_AppendRecord(kR + 99, "x", 1), kov_not_found);
}

TEST_F(StoreTest, DeletingAReferencedRecordWaitsForTheLastRelease) {
    ASSERT_EQ(store_text(kR, simple_record(kR)), kov_ok);
    // Takes the notice of the addition out of the queue, so that the empty queue expected below
    // speaks for the deletion alone.
    popups();
    ASSERT_EQ(RefCount_Take(kR, kov_swb_owner_popup_mgr), kov_ok);

    // The call succeeds although the record is still in use: the file stays for its holder, and a
    // marker file records that the deletion is pending.
    EXPECT_EQ(Ov_Switchboard_RecordStore_DeleteRecord(kR, kMfgcmd), kov_ok);
    EXPECT_TRUE(ovtest::exists(record_host_path(kR)));
    EXPECT_TRUE(ovtest::exists(marker_host_path(kR)));
    EXPECT_TRUE(Ov_Switchboard_RecordStore_IsDeletePending(kR));
    EXPECT_TRUE(popups().empty());

    // The last release does not delete in place. It posts a clean-up message to the service queue,
    // and the files go only once that message is served.
    ASSERT_EQ(RefCount_Release(kR, kov_swb_owner_popup_mgr), kov_ok);
    // Drained by hand so that the message itself can be checked before it is served.
    std::vector<Msg> posted = drain(service_queue());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].type, kov_msg_switchboard_store);
    EXPECT_EQ(posted[0].subtype, kOvSwbStoreMsgCleanup);
    serve(posted[0]);

    EXPECT_FALSE(ovtest::exists(record_host_path(kR)));
    EXPECT_FALSE(ovtest::exists(marker_host_path(kR)));
    EXPECT_FALSE(loaded(kR));
    uint32_t type = 0;
    EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionType(kR + 1, &type), kov_not_found);
    std::vector<Msg> notices = popups();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].subtype, kOvSwbRouterMsgRecordsDeleted);
    EXPECT_EQ(notices[0].router().record_id, kR);
}

TEST_F(StoreTest, AnOverReleasedRecordIsOnlyCleanedOnceItsCountIsBackAtZero) {
    ASSERT_EQ(store_text(kR, simple_record(kR)), kov_ok);
    ASSERT_EQ(RefCount_Take(kR, kMfgcmd), kov_ok);
    ASSERT_EQ(Ov_Switchboard_RecordStore_DeleteRecord(kR, kMfgcmd), kov_ok);
    RefCount_Release(kR, kMfgcmd);
    RefCount_Release(kR, kMfgcmd); // one more than taken: -1
    EXPECT_EQ(refcount(kR), -1);
    // The clean-up runs with the count at -1. Only a count of exactly 0 lets the record go, so
    // both this pass and the requested one below leave the file.
    pump();
    EXPECT_TRUE(ovtest::exists(record_host_path(kR)));
    ASSERT_EQ(Ov_Switchboard_RecordStore_RequestCleanup(), kov_ok);
    pump();
    EXPECT_TRUE(ovtest::exists(record_host_path(kR)));
    RefCount_Take(kR, kMfgcmd); // back to 0: nothing asks for a clean-up, the daily one finds it
    ASSERT_EQ(Ov_Switchboard_RecordStore_RequestCleanup(), kov_ok);
    pump();
    EXPECT_FALSE(ovtest::exists(record_host_path(kR)));
}

TEST_F(StoreTest, DeletingSeveralRecordsAnnouncesThemTogether) {
    uint32_t ids[] = {kR, kR + 10, kR + 20};
    for (uint32_t id : ids) ASSERT_EQ(store_text(id, simple_record(id)), kov_ok);
    popups();
    EXPECT_EQ(Ov_Switchboard_RecordStore_DeleteRecords(ids, 3, kMfgcmd), kov_ok);
    std::vector<Msg> notices = popups();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].subtype, kOvSwbRouterMsgRecordsDeleted);
    // One notice stands for all three deletions, so it names no single record and carries 0;
    // deleting one record sends its id instead.
    EXPECT_EQ(notices[0].router().record_id, 0u);
    for (uint32_t id : ids) EXPECT_FALSE(ovtest::exists(record_host_path(id)));

    // An unknown id ends the call, but what went before is still announced and uncached.
    ASSERT_EQ(store_text(kR, simple_record(kR)), kov_ok);
    // The known id comes first, so it is already deleted when kR + 500 ends the call with
    // kov_not_found.
    uint32_t mixed[] = {kR, kR + 500};
    EXPECT_EQ(Ov_Switchboard_RecordStore_DeleteRecords(mixed, 2, kMfgcmd), kov_not_found);
    uint32_t type = 0;
    EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionType(kR + 1, &type), kov_not_found);
    uint32_t too_many[31] = {0};
    EXPECT_EQ(Ov_Switchboard_RecordStore_DeleteRecords(too_many, 31, kMfgcmd), kov_invalid_param);
}

TEST_F(StoreTest, TheStartScanKeepsValidRecordsAndClearsTheRest) {
    ASSERT_EQ(store_text(kR, simple_record(kR)), kov_ok);
    ASSERT_EQ(store_text(kR + 10, simple_record(kR + 10)), kov_ok);
    std::string folder = ovtest::host("Resources/switchboard/recordstore/");
    // Written behind the store's back, as a previous run may have left them.
    ASSERT_TRUE(ovtest::write_file(folder + "abc", "not a record"));
    // Neither "abc" nor "0" is a usable record id, and "123" is a folder. The scan must leave all
    // three alone: it removes only files it takes for records.
    ASSERT_TRUE(ovtest::write_file(folder + "0", "not a record"));
    ASSERT_EQ(mkdir((folder + "123").c_str(), 0755), 0);
    ASSERT_TRUE(ovtest::write_file(folder + std::to_string(kR + 20), "\x08\x01"));
    ASSERT_TRUE(
        ovtest::write_file(folder + std::to_string(kR + 30),
                           protoc_encode(head(kR + 30) + ttl_config(kR + 31, now_s() - 1))));
    // This record is valid, but its marker says that a deletion was pending. The marker carries
    // that over the restart, and the scan finishes the deletion and removes the marker too.
    ASSERT_TRUE(ovtest::write_file(marker_host_path(kR + 10), ""));
    ASSERT_TRUE(ovtest::write_file(folder + std::to_string(kR + 40),
                                   protoc_encode(simple_record(kR + 40))));
    // What a store killed before its rename leaves: not a record.
    const std::string unfinished = folder + "." + std::to_string(kR + 50) + ".tmp";
    ASSERT_TRUE(ovtest::write_file(unfinished, protoc_encode(simple_record(kR + 50))));
    popups();

    restart();
    std::vector<Msg> notices = popups();
    EXPECT_TRUE(loaded(kR));
    EXPECT_TRUE(loaded(kR + 40));
    uint32_t record_id = 0;
    // Loading at start also makes the sections known: kR + 41 leads back to its record.
    EXPECT_EQ(Ov_Switchboard_DataAccess_GetSectionRecordId(kR + 41, &record_id), kov_ok);
    for (uint32_t gone : {kR + 10, kR + 20, kR + 30}) {
        EXPECT_FALSE(loaded(gone)) << gone;
        EXPECT_FALSE(ovtest::exists(record_host_path(gone))) << gone;
    }
    EXPECT_FALSE(ovtest::exists(marker_host_path(kR + 10)));
    EXPECT_TRUE(ovtest::exists(folder + "abc"));
    EXPECT_TRUE(ovtest::exists(folder + "0"));
    EXPECT_TRUE(ovtest::is_folder(folder + "123"));
    EXPECT_FALSE(loaded(kR + 50));
    EXPECT_TRUE(notices.empty()); // a start is no addition
}

// A record's file appears whole or not at all: when it cannot be written, nothing is stored,
// announced or left behind.
TEST_F(StoreTest, ARecordThatCannotBeWrittenLeavesNothing) {
    const std::string temp =
        ovtest::host("Resources/switchboard/recordstore/." + std::to_string(kR) + ".tmp");
    // A folder under the temporary file's name makes opening it for writing fail, whatever rights
    // the test runs with.
    ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
    std::string bytes = protoc_encode(simple_record(kR));
    EXPECT_EQ(store(kR, bytes), kov_fail);
    EXPECT_FALSE(ovtest::exists(record_host_path(kR)));
    EXPECT_FALSE(loaded(kR));
    EXPECT_TRUE(popups().empty());
    ASSERT_EQ(rmdir(temp.c_str()), 0);
    // The same store now succeeds, so the failed attempt left nothing that would turn it into
    // kov_already_exists.
    ASSERT_EQ(store(kR, bytes), kov_ok);
    EXPECT_EQ(ovtest::read_file(record_host_path(kR)), bytes);
    EXPECT_FALSE(ovtest::exists(temp));
}

TEST_F(StoreTest, OnlyThirtyRecordsSurviveARestart) {
    for (uint32_t i = 0; i < 32; i++) {
        uint32_t id = kR + i * 10;
        // Written straight to disk, since the store itself would not take more than thirty.
        ASSERT_TRUE(ovtest::write_file(record_host_path(id), protoc_encode(simple_record(id))));
    }
    restart();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < 32; i++) kept += loaded(kR + i * 10) ? 1 : 0;
    // Only the number is fixed here, not which two records are dropped.
    EXPECT_EQ(kept, 30u);
}

TEST_F(StoreTest, AThirtyFirstRecordEvictsTheOneThatExpiresFirst) {
    // Far enough ahead that no record expires during the test. Record 7 gets base, the others base
    // + 100 to base + 129.
    uint64_t base = now_s() + 1000;
    for (uint32_t i = 0; i < 30; i++) {
        uint32_t id = kR + i * 10;
        // Record 7 expires first.
        uint64_t expiry = i == 7 ? base : base + 100 + i;
        ASSERT_EQ(store_text(id, head(id) + ttl_config(id + 1, expiry) + popup_section(id + 2)),
                  kov_ok)
            << i;
    }
    popups();
    uint32_t extra = kR + 5000;
    EXPECT_EQ(store_text(extra, simple_record(extra)), kov_ok);
    EXPECT_TRUE(loaded(extra));
    // Record 7 has the id kR + 7 * 10. Its neighbours, checked below, stay.
    EXPECT_FALSE(loaded(kR + 70));
    EXPECT_FALSE(ovtest::exists(record_host_path(kR + 70)));
    EXPECT_TRUE(loaded(kR + 60));
    EXPECT_TRUE(loaded(kR + 80));
}

TEST_F(StoreTest, WithoutExpiringRecordsAThirtyFirstRecordIsRefused) {
    for (uint32_t i = 0; i < 30; i++)
        ASSERT_EQ(store_text(kR + i * 10, simple_record(kR + i * 10)), kov_ok);
    uint32_t extra = kR + 5000;
    // No record has an expiry, so there is none to evict: the new one is refused and the thirty
    // stay loaded.
    EXPECT_EQ(store_text(extra, simple_record(extra)), kov_no_mem);
    EXPECT_FALSE(ovtest::exists(record_host_path(extra)));
    for (uint32_t i = 0; i < 30; i++) EXPECT_TRUE(loaded(kR + i * 10));
}

TEST_F(StoreTest, ForEachRecordWalksLoadedRecordsInNameOrder) {
    // Stored out of order on purpose. The file names are decimal ids, here all of ten digits, so
    // name order equals numeric order.
    uint32_t ids[] = {0x40000200, 0x40000030, 0x40000100};
    for (uint32_t id : ids) ASSERT_EQ(store_text(id, simple_record(id)), kov_ok);
    // On disk but never loaded, so the walk must pass it by.
    ASSERT_TRUE(ovtest::write_file(record_host_path(0x40000999), "unknown to the store"));
    struct Walk {
        std::vector<uint32_t> seen;
        uint32_t stop_at = 0;
    } walk;
    // Captures nothing, so that it converts to a plain function pointer; its state travels through
    // the user pointer.
    auto callback = [](uint32_t record_id, void *user, uint32_t) -> eOvStatus {
        Walk *w = (Walk *)user;
        w->seen.push_back(record_id);
        // The walk holds a reference to the record during the callback.
        EXPECT_EQ(refcount(record_id), 1);
        return record_id == w->stop_at ? kov_end_of_iteration : kov_ok;
    };
    EXPECT_EQ(Ov_Switchboard_RecordStore_ForEachRecord(callback, &walk, kMfgcmd), kov_ok);
    EXPECT_EQ(walk.seen, (std::vector<uint32_t>{0x40000030, 0x40000100, 0x40000200}));
    // Stopping at the second of three ids leaves two seen. The early end still counts as success,
    // and the references are given back.
    walk = Walk{{}, 0x40000100};
    EXPECT_EQ(Ov_Switchboard_RecordStore_ForEachRecord(callback, &walk, kMfgcmd), kov_ok);
    EXPECT_EQ(walk.seen.size(), 2u);
    for (uint32_t id : ids) EXPECT_EQ(refcount(id), 0);
    EXPECT_EQ(Ov_Switchboard_RecordStore_ForEachRecord(nullptr, nullptr, kMfgcmd),
              kov_invalid_param);
}

TEST_F(StoreTest, TouchingARecordStampsItWithNowAndKeepsItsBytes) {
    std::string bytes = protoc_encode(simple_record(kR));
    ASSERT_EQ(store(kR, bytes), kov_ok);
    // An old time, so that the new stamp cannot be mistaken for the one from storing.
    set_mtime(record_host_path(kR), 1000000);
    uint32_t seconds = 0;
    ASSERT_EQ(Ov_Switchboard_RecordStore_GetRecordTime(kR, &seconds), kov_ok);
    EXPECT_EQ(seconds, 1000000u);
    uint64_t before = now_s();
    ASSERT_EQ(Ov_Switchboard_RecordStore_TouchRecord(kR), kov_ok);
    ASSERT_EQ(Ov_Switchboard_RecordStore_GetRecordTime(kR, &seconds), kov_ok);
    EXPECT_GE(seconds, before);
    EXPECT_EQ(ovtest::read_file(record_host_path(kR)), bytes);
    // kR + 1 is the id of a section, not of a record, so it is not found; 0 is refused as a
    // parameter.
    EXPECT_EQ(Ov_Switchboard_RecordStore_TouchRecord(kR + 1), kov_not_found);
    EXPECT_EQ(Ov_Switchboard_RecordStore_TouchRecord(0), kov_invalid_param);
    EXPECT_EQ(Ov_Switchboard_RecordStore_GetRecordTime(kR + 1, &seconds), kov_not_found);
}

// Numbers without a name give "unknown", such as 19, right after the named owner 18.
TEST(SwitchboardNames, OwnersAndTraceOperationsHaveTheirLoggedNames) {
    EXPECT_STREQ(Ov_Switchboard_OwnerName(2), "popup mgr");
    EXPECT_STREQ(Ov_Switchboard_OwnerName(18), "voice_assistant");
    EXPECT_STREQ(Ov_Switchboard_OwnerName(19), "unknown");
    EXPECT_STREQ(Ov_Switchboard_TraceOpName(2), "delete requested");
    EXPECT_STREQ(Ov_Switchboard_TraceOpName(7), "unknown");
}

} // namespace
