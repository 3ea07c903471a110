// App file transfer: files arriving for an app (staged one name at a time, pending behind a
// staged one, consumed through app-data objects) and files an app stages for the phone (ids,
// limits, replacement, the phone's answers, the frozen list, a restart).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appmgmt/appdata/ov_app_data.h"
#include "appmgmt/ov_app_file_transfer.h"
#include "appmgmt_test_support.h"
#include "host/sim/ov_sim_file_props.h"
#include "util/file/ovutil_crc_file.h"

namespace {

// It returns a value so that it can initialise s_ready: the system is then installed during static
// initialisation, before main runs and before any test or environment.
bool prv_started() {
    apptest::install_system();
    return true;
}
const bool s_ready = prv_started();

// Several tests spell these ids out in device paths such as /system/approot/5/transfer/..., so a
// change here has to be made in those strings too.
constexpr uint32_t kApp = 5;
constexpr uint32_t kOtherApp = 6;

// Starts the transfer service once the system is up.
class TransferEnvironment : public ::testing::Environment {
  public:
    // GoogleTest runs this after all static initialisers and before the first test, so the system
    // that s_ready installs is in place by then.
    void SetUp() override { Ov_AppFileTransfer_Init(); }
};
// The comma expression drops the returned pointer and keeps true. GoogleTest owns the environment
// from here and deletes it, so it has to come from new.
const bool s_transfer = (::testing::AddGlobalTestEnvironment(new TransferEnvironment), true);

struct Message {
    int16_t subtype;
    AppFileTransferEvent event;
};

// An app's own queue, registered by the app as its file-transfer listener; the test reads it.
class TransferListener {
  public:
    // Registration takes no app id, so both calls run under the app's identity. ASSERT_GT only
    // leaves the lambda: after a failed creation the object still exists, with the failure
    // recorded and the queue not registered.
    explicit TransferListener(uint32_t app_id) : app_id_(app_id) {
        ovtest::run_as((uint8_t)app_id_, [&] {
            queue_ = Ov_Vos_MsgQueueCreate("XferLsnr", 16, sizeof(AppFileTransferEvent));
            ASSERT_GT(queue_, 0);
            EXPECT_EQ(Ov_AppFileTransfer_RegisterListener(queue_), kov_ok);
        });
    }
    // Unregisters while the queue handle still exists, then deletes the queue. The service has
    // only a few listener slots, so each test has to give its own back.
    ~TransferListener() {
        ovtest::run_as((uint8_t)app_id_, [&] {
            Ov_AppFileTransfer_UnregisterListener(queue_);
            Ov_Vos_MsgQueueDelete((uint32_t)queue_);
        });
    }
    // Takes every waiting message off the queue, so a second call returns only what came in
    // between. Tests use that to separate one step's messages from the next. The loop ends at the
    // first receive that is not kov_ok, which is how an empty queue ends it.
    std::vector<Message> drain() {
        std::vector<Message> messages;
        while (true) {
            int16_t type = 0, subtype = 0;
            uint32_t value = 0, length = 0;
            AppFileTransferEvent event = {};
            if (Ov_Vos_MsgQueueReceive((uint32_t)queue_, 0, &type, &subtype, &value, &event,
                                       sizeof event, &length) != kov_ok)
                break;
            EXPECT_EQ(type, kov_msg_appfiletransfer);
            messages.push_back({subtype, event});
        }
        return messages;
    }
    int32_t queue() const { return queue_; }

  private:
    uint32_t app_id_;
    int32_t queue_ = 0;
};

// For example, app_host(5, "stage/note.txt") is the host path of apps/5/stage/note.txt. An empty
// relative part names the app's own folder.
std::string app_host(uint32_t id, const std::string &relative) {
    return ovtest::host("apps/" + std::to_string(id) + "/" + relative);
}

// A file from the phone lands in the transfer folder and is handed over.
eOvStatus arrive(uint32_t id, const std::string &name, const std::string &content) {
    // mkdir makes one level at a time, so the app folder comes first. The results are ignored
    // because either folder may exist from an earlier arrival.
    mkdir(app_host(id, "").c_str(), 0777);
    mkdir(app_host(id, "transfer").c_str(), 0777);
    EXPECT_TRUE(ovtest::write_file(app_host(id, "transfer/" + name), content));
    // The same file under its device name: the test writes through the host path, while the
    // service is told /system/approot/5/transfer/note.txt.
    std::string device = "/system/approot/" + std::to_string(id) + "/transfer/" + name;
    return Ov_AppFileTransfer_FileReceived(device.c_str(), id);
}

// The first file finds the stage free, the second has to wait in pending, and the third overwrites
// the second there. "second" is therefore never delivered, although its arrival was announced.
TEST(Incoming, SameNamedFilesWaitTheirTurn) {
    TransferListener listener(kApp);
    ASSERT_EQ(arrive(kApp, "note.txt", "first"), kov_ok);
    ASSERT_EQ(arrive(kApp, "note.txt", "second"), kov_ok);
    ASSERT_EQ(arrive(kApp, "note.txt", "third"), kov_ok) << "replaces the waiting one";
    EXPECT_EQ(ovtest::read_file(app_host(kApp, "stage/note.txt")), "first");
    EXPECT_EQ(ovtest::read_file(app_host(kApp, "pending/note.txt")), "third");
    // This also empties the queue, so that the drain after the first delete sees the promotion
    // alone.
    EXPECT_EQ(listener.drain().size(), 3u) << "told of every arrival";

    ovtest::run_as(kApp, [&] {
        char path[64];
        // The path "/stage/note.txt" would fit in 64 bytes. The call refuses by the size of the
        // buffer, not by the length of the path at hand.
        EXPECT_EQ(Ov_AppFileTransfer_OpenNextFile(path, sizeof path), -1) << "buffer too small";
        char buffer[128];
        int32_t handle = Ov_AppFileTransfer_OpenNextFile(buffer, sizeof buffer);
        ASSERT_GT(handle, 0);
        EXPECT_STREQ(buffer, "/stage/note.txt");
        char content[16];
        uint32_t count = 0;
        ASSERT_EQ(Ov_AppData_Read(handle, 0, content, sizeof content, &count), kov_ok);
        // The bytes read carry no terminator, so the string is built from the count: 5 for
        // "first".
        EXPECT_EQ(std::string(content, count), "first");
        // Consuming it brings the waiting one up.
        ASSERT_EQ(Ov_AppData_Delete(handle), kov_ok);
    });
    EXPECT_EQ(ovtest::read_file(app_host(kApp, "stage/note.txt")), "third");
    EXPECT_FALSE(ovtest::exists(app_host(kApp, "pending/note.txt")));
    auto messages = listener.drain();
    // Moving the waiting file up to the stage sends the same kind of message as an arrival, so a
    // listener needs no separate case for it.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].subtype, kOvAppFileTransferIncoming);

    ovtest::run_as(kApp, [&] {
        char buffer[128];
        int32_t handle = Ov_AppFileTransfer_OpenNextFile(buffer, sizeof buffer);
        ASSERT_GT(handle, 0);
        ASSERT_EQ(Ov_AppData_Delete(handle), kov_ok);
        // With nothing staged or pending the result is the negated status, where the small buffer
        // above gave a plain -1. A caller can test for a handle with "greater than 0" in both
        // cases.
        EXPECT_EQ(Ov_AppFileTransfer_OpenNextFile(buffer, sizeof buffer), -(int32_t)kov_not_found);
    });
    EXPECT_FALSE(ovtest::exists(app_host(kApp, "stage/note.txt")));
}

// Three ways to be refused: a path in another folder of the app, a path that starts in the
// transfer folder but climbs out with "..", and a well-formed path with no file behind it. Only
// the last gives kov_fail; the others are parameter errors.
TEST(Incoming, PathsOutsideTheTransferFolderMoveNothing) {
    mkdir(app_host(kApp, "").c_str(), 0777);
    ASSERT_TRUE(ovtest::write_file(app_host(kApp, "elsewhere.txt"), "x"));
    EXPECT_EQ(Ov_AppFileTransfer_FileReceived("/system/approot/5/elsewhere.txt", kApp),
              kov_invalid_param);
    // The refused file has to stay where it was, as a move before the check would lose it.
    EXPECT_TRUE(ovtest::exists(app_host(kApp, "elsewhere.txt")));
    EXPECT_EQ(Ov_AppFileTransfer_FileReceived("/system/approot/5/transfer/../../x", kApp),
              kov_invalid_param);
    EXPECT_EQ(Ov_AppFileTransfer_FileReceived("/system/approot/5/transfer/gone.txt", kApp),
              kov_fail);
}

// Eleven queues compete for ten slots. All ten registrations have to succeed, so no other listener
// may still be registered when this test starts.
TEST(Incoming, ListenerSlots) {
    std::vector<int32_t> queues;
    for (int i = 0; i < 11; i++) {
        char name[16];
        snprintf(name, sizeof name, "XSlot%d", i);
        queues.push_back(Ov_Vos_MsgQueueCreate(name, 2, sizeof(AppFileTransferEvent)));
        ASSERT_GT(queues.back(), 0);
    }
    for (int i = 0; i < 10; i++) EXPECT_EQ(Ov_AppFileTransfer_RegisterListener(queues[i]), kov_ok);
    // The table is full here, yet a queue that is already registered is reported as a duplicate
    // and not as lack of room: the duplicate check comes before the search for a free slot.
    EXPECT_EQ(Ov_AppFileTransfer_RegisterListener(queues[0]), kov_invalid_handle);
    EXPECT_EQ(Ov_AppFileTransfer_RegisterListener(queues[10]), kov_no_mem);
    EXPECT_EQ(Ov_AppFileTransfer_RegisterListener(0), kov_invalid_param);
    // A deleted queue closes its channel, which frees the slot.
    Ov_Vos_MsgQueueDelete((uint32_t)queues[9]);
    EXPECT_EQ(Ov_AppFileTransfer_RegisterListener(queues[10]), kov_ok);
    for (int i = 0; i < 11; i++) {
        // Queue 9 was deleted above without being unregistered, and queue 10 now holds its slot.
        // The loop frees the remaining ten, which leaves the table empty for other tests.
        if (i == 9) continue;
        EXPECT_EQ(Ov_AppFileTransfer_UnregisterListener(queues[i]), kov_ok);
        Ov_Vos_MsgQueueDelete((uint32_t)queues[i]);
    }
    EXPECT_EQ(Ov_AppFileTransfer_UnregisterListener(queues[0]), kov_invalid_handle);
}

// -- outgoing

struct PeerRequest {
    int32_t file_id;
    int32_t app_id;
    std::string path;
    std::string name;
};
// Global because the request hook is a plain function with no context argument. The fixture clears
// it before each test.
std::vector<PeerRequest> s_requests;

// Plays the phone's side: it records the request and accepts it. The path and name are copied into
// strings, so they can be compared after the call has returned.
eOvStatus prv_peer_request(int32_t file_id, int32_t app_id, const char *path, const char *name) {
    s_requests.push_back({file_id, app_id, path, name});
    return kov_ok;
}

// Stages a file of the app's own as that app: the status, the id in out_id.
eOvStatus stage(uint32_t app_id, const std::string &name, const std::string &content,
                uint16_t *out_id) {
    // Starts as a failure because ASSERT_TRUE leaves only the lambda: if the source cannot be
    // written, the caller sees kov_fail and not an unset status.
    eOvStatus status = kov_fail;
    ovtest::run_as((uint8_t)app_id, [&] {
        ASSERT_TRUE(ovtest::write_file(app_host(app_id, "private/data/source.bin"), content));
        status =
            Ovpub_AppFileTransfer_StageOutbound("/private/data/source.bin", name.c_str(), out_id);
    });
    return status;
}

// The call takes no app id and lists the files of the app it runs as. The vector starts at the
// largest size and is cut to the count reported, which stays 0 if nothing is written to it.
std::vector<StagedFileEntry> staged(uint32_t app_id) {
    std::vector<StagedFileEntry> entries(kOvAppFileTransferEnumerateMax);
    uint32_t count = 0;
    ovtest::run_as((uint8_t)app_id, [&] {
        EXPECT_EQ(Ov_AppFileTransferOutgoing_EnumerateStagedFiles(kOvAppFileTransferEnumerateMax,
                                                                  entries.data(), &count),
                  kov_ok);
    });
    entries.resize(count);
    return entries;
}

// staged() returns a finished list before the first file is removed, so removing files does not
// disturb the loop.
void unstage_all(uint32_t app_id) {
    for (const StagedFileEntry &entry : staged(app_id)) {
        uint16_t id = entry.file_id;
        ovtest::run_as((uint8_t)app_id, [&] { Ov_AppFileTransferOutgoing_UnstageFile(id); });
    }
}

class Outgoing : public ::testing::Test {
  protected:
    void SetUp() override {
        // The files have to go before Init, which rebuilds the ids in use from the folders. A file
        // left by an earlier test would keep its id, and tests that expect to start at 1 would
        // fail.
        unstage_all(kApp);
        unstage_all(kOtherApp);
        Ov_AppFileTransferOutgoing_Init(); // ids are handed out from 1 again
        Ov_AppFileTransferOutgoing_SetPeerRequest(prv_peer_request);
        s_requests.clear();
    }
};

TEST_F(Outgoing, StagingAsksThePhoneAndTheAnswersReachTheApp) {
    TransferListener listener(kApp);
    uint16_t id = 0;
    ASSERT_EQ(stage(kApp, "log.csv", "a,b,c", &id), kov_ok);
    EXPECT_EQ(id, 1);
    ASSERT_EQ(s_requests.size(), 1u);
    EXPECT_EQ(s_requests[0].file_id, 1);
    EXPECT_EQ(s_requests[0].app_id, (int32_t)kApp);
    EXPECT_EQ(s_requests[0].path, "/system/approot/5/outgoing/stage/log.csv");
    EXPECT_EQ(s_requests[0].name, "log.csv");
    EXPECT_EQ(ovtest::read_file(app_host(kApp, "outgoing/stage/log.csv")), "a,b,c");
    // The id is kept with the staged file as a property as well as being returned to the caller.
    uint16_t stored = 0;
    ASSERT_EQ(Ov_FileProps_GetFileId(nullptr, "/system/approot/5/outgoing/stage/log.csv", &stored),
              0);
    EXPECT_EQ(stored, 1);

    // Room for 64 characters and the terminator; staging a name of 65 characters is refused in
    // LimitsAndReplacement.
    char name[65];
    uint32_t size = 0;
    ASSERT_EQ(Ov_AppFileTransferOutgoing_GetDetails(1, name, &size), kov_ok);
    EXPECT_STREQ(name, "log.csv");
    EXPECT_EQ(size, 5u);
    char bytes[8];
    // Reading from offset 2 of "a,b,c" with room for 8 returns the 3 bytes left: a read that
    // reaches the end is short, not an error.
    EXPECT_EQ(Ov_AppFileTransferOutgoing_Read(1, 2, bytes, sizeof bytes), 3u);
    EXPECT_EQ(std::string(bytes, 3), "b,c");
    EXPECT_EQ(Ov_AppFileTransferOutgoing_GetCount(), 1u);

    // The phone starts the transfer (the file stays), then completes it (the file goes).
    ASSERT_EQ(Ov_AppFileTransferOutgoing_NotifyApplication(1, 1), kov_ok);
    EXPECT_TRUE(ovtest::exists(app_host(kApp, "outgoing/stage/log.csv")));
    ASSERT_EQ(Ov_AppFileTransferOutgoing_HandleMobileAction(1, 1), kov_ok);
    EXPECT_FALSE(ovtest::exists(app_host(kApp, "outgoing/stage/log.csv")));
    auto messages = listener.drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].subtype, kOvAppFileTransferOutgoing);
    EXPECT_EQ(messages[0].event.event, kOvAppFileTransferStarted);
    EXPECT_EQ(messages[1].event.event, kOvAppFileTransferComplete);
    EXPECT_EQ(messages[1].event.file_id, 1);

    // Answers for ids that no app has change nothing.
    EXPECT_EQ(Ov_AppFileTransferOutgoing_NotifyApplication(1, 2), kov_ok);
    EXPECT_EQ(Ov_AppFileTransferOutgoing_NotifyApplication(555, 3), kov_ok);
    EXPECT_EQ(Ov_AppFileTransferOutgoing_HandleMobileAction(1, 0), (eOvStatus)4);
    ASSERT_EQ(stage(kApp, "x", "x", &id), kov_ok);
    // This id is in use, so it is the action number 5 that is refused. For an id that no app has,
    // the same call returned kov_ok above.
    EXPECT_EQ(Ov_AppFileTransferOutgoing_NotifyApplication(id, 5), kov_fail);
    ASSERT_EQ(Ov_AppFileTransferOutgoing_HandleMobileAction(id, 2), kov_ok);
    EXPECT_EQ(listener.drain().back().event.event, kOvAppFileTransferExpired);
}

TEST_F(Outgoing, LimitsAndReplacement) {
    TransferListener listener(kApp);
    uint16_t id = 0;
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(stage(kApp, "f" + std::to_string(i), "data", &id), kov_ok) << i;
        // The loop index starts at 0 and ids at 1, so "f3" gets id 4, which the replacement below
        // relies on.
        EXPECT_EQ(id, i + 1) << "ids rise";
    }
    // The twenty-first name is refused and uses up no id: the next successful stage gets 21.
    EXPECT_EQ(stage(kApp, "f20", "data", &id), kov_buffer_too_small);
    EXPECT_EQ(staged(kApp).size(), 20u);
    // A file of an existing name replaces it: the app hears the old id go, the new file has a
    // new id.
    ASSERT_EQ(stage(kApp, "f3", "newer", &id), kov_ok);
    EXPECT_EQ(id, 21);
    auto messages = listener.drain();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().event.event, kOvAppFileTransferRemoved);
    EXPECT_EQ(messages.back().event.file_id, 4);
    EXPECT_EQ(staged(kApp).size(), 20u);

    // Names and sources that would reach outside the app are refused.
    EXPECT_EQ(stage(kApp, "../escape", "x", &id), kov_invalid_param);
    EXPECT_EQ(stage(kApp, std::string(65, 'n'), "x", &id), kov_invalid_param);
    ovtest::run_as(kApp, [&] {
        EXPECT_EQ(Ovpub_AppFileTransfer_StageOutbound("/system/approot/6/private/data/x.bin",
                                                      "stolen", &id),
                  kov_invalid_param)
            << "another app's file";
        // Ids go up to 800. 999 is outside the range and so a parameter error, while 700 is a
        // possible id that no file has.
        EXPECT_EQ(Ov_AppFileTransferOutgoing_UnstageFile(999), kov_invalid_param);
        EXPECT_EQ(Ov_AppFileTransferOutgoing_UnstageFile(700), kov_not_found);
    });
}

TEST_F(Outgoing, IdsWrapAndSurviveARestart) {
    uint16_t id = 0;
    // Ids 1 and 2 stay staged while the rest of the range is used up and given back.
    ASSERT_EQ(stage(kApp, "keep1", "k", &id), kov_ok);
    ASSERT_EQ(stage(kApp, "keep2", "k", &id), kov_ok);
    // Each round stages the same name and so replaces the previous file, which frees its id. The
    // app holds one file at a time and the 20-file limit is never met. The source is written once,
    // so staging has to leave it in place.
    ovtest::run_as(kOtherApp, [&] {
        ASSERT_TRUE(ovtest::write_file(app_host(kOtherApp, "private/data/cycle.bin"), "c"));
        for (int i = 3; i <= 800; i++) {
            ASSERT_EQ(Ovpub_AppFileTransfer_StageOutbound("/private/data/cycle.bin", "cycle", &id),
                      kov_ok);
            ASSERT_EQ(id, i);
        }
    });
    // After 800 the search goes back to 1. Ids 1 and 2 are held by kApp, and 3 was freed when the
    // second round replaced its file.
    ASSERT_EQ(stage(kOtherApp, "cycle", "c", &id), kov_ok);
    EXPECT_EQ(id, 3) << "wrapped past 800, skipping the ids in use";

    // A restart rebuilds the ids from the folders; the search starts at 1 again.
    Ov_AppFileTransferOutgoing_Init();
    std::vector<uint16_t> kept;
    for (const StagedFileEntry &entry : staged(kApp)) kept.push_back(entry.file_id);
    EXPECT_EQ(kept, (std::vector<uint16_t>{1, 2}));
    ASSERT_EQ(stage(kOtherApp, "fresh", "f", &id), kov_ok);
    // After the restart 1 and 2 belong to kApp and 3 to "cycle", so 4 is the lowest id free.
    EXPECT_EQ(id, 4);
}

TEST_F(Outgoing, TheFrozenListHasARecordPerStagedFile) {
    // Two apps known to the app manager, one sideloaded.
    uint32_t ids[] = {kApp, kOtherApp};
    for (uint32_t app : ids) {
        OvUuid uuid = {};
        // The first uuid byte carries the app id, so a record in the list can be traced to its
        // app.
        uuid.bytes[0] = (uint8_t)app;
        ASSERT_EQ(Ovsys_Appmgr_SetUuid(app, &uuid), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetBuildId(app, 0x1000 + app), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetSideloaded(app, app == kOtherApp), kov_ok);
    }
    uint16_t id = 0;
    ASSERT_EQ(stage(kApp, "one.txt", "first file", &id), kov_ok);
    // This overwrites the first file's id; the last check of the test relies on id naming the
    // second file.
    ASSERT_EQ(stage(kOtherApp, "two.txt", "second", &id), kov_ok);
    const char *path = nullptr;
    uint32_t count = Ov_AppFileTransferOutgoing_FreezeList(&path);
    ASSERT_EQ(count, 2u);
    ASSERT_STREQ(path, "/system/approot/list.dat");
    std::string list = ovtest::read_file(ovtest::host("apps/list.dat"));
    // The file is exactly two records, with no header or trailer. This has to hold before the
    // memcpy below, which copies list.size() bytes into an array of two.
    ASSERT_EQ(list.size(), 2 * sizeof(AppFileTransferListRecord));
    AppFileTransferListRecord records[2];
    memcpy(records, list.data(), list.size());
    EXPECT_EQ(records[0].uuid[0], kApp);
    EXPECT_EQ(records[0].build_id, 0x1000u + kApp);
    // Bit 63 marks the sideloaded app: build 0x1006 becomes 0x8000000000001006, while the other
    // app's 0x1005 stays as it is.
    EXPECT_EQ(records[1].build_id, (0x1000u + kOtherApp) | (1ull << 63));
    EXPECT_STREQ(records[0].name, "one.txt");
    EXPECT_EQ(records[0].size, 10u);
    // The checksum is worked out afresh from the staged copy, so the record has to describe the
    // file the phone will fetch.
    uint32_t crc = 0;
    ASSERT_TRUE(OvUtil_Crc32_File("/system/approot/5/outgoing/stage/one.txt", &crc));
    EXPECT_EQ(records[0].crc, crc);
    EXPECT_EQ(records[1].file_id, id);
}

} // namespace
