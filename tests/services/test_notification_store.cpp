// Notification store: handles, chunked texts, date order, events, locking, time-outs, app names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/ov_kv.h"
#include "services/ovsys_notification.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

// The settings the store reads live in the key-value store of a temporary host root.
class Environment : public ovtest::VfsRootEnvironment {
  public:
    void SetUp() override {
        // The host root comes first because the key-value store that holds the settings lives in
        // it.
        VfsRootEnvironment::SetUp();
        Ov_Vos_Init();
        Ov_Kv_Init();
        Ov_SettingsMgr_Init();
        // The queue has room for 40 messages, enough for the test that publishes into every slot
        // before it reads any event.
        int32_t queue = Ov_Vos_MsgQueueCreate("notifQ", 40, 16);
        ASSERT_GT(queue, 0);
        client = (uint32_t)queue;
    }
    static inline uint32_t client = 0;
};

const bool installed = [] {
    // GoogleTest takes ownership of a registered environment and deletes it, so nothing here frees
    // it. Registration must happen before the tests run, hence the static initialiser.
    auto *environment = new Environment;
    ovtest::VfsRootEnvironment::instance = environment;
    ::testing::AddGlobalTestEnvironment(environment);
    return true;
}();

struct Event {
    uint16_t event;
    uint32_t handle;
};

// Empties the client queue without waiting, so each call returns just what arrived since the one
// before. The event kind travels as the message subtype and the notification handle as the
// payload.
std::vector<Event> events() {
    std::vector<Event> out;
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, handle = 0, length = 0;
    while (Ov_Vos_MsgQueueReceive(Environment::client, 0, &type, &subtype, &value, &handle,
                                  sizeof handle, &length) == kov_ok) {
        EXPECT_EQ(type, kov_msg_notification);
        out.push_back({(uint16_t)subtype, handle});
    }
    return out;
}

void set_notifications(uint32_t on) {
    uint32_t words[2] = {on, 3};
    ASSERT_EQ(OvSystemSettings_Put(kov_system_setting_notifications, words, sizeof words), kov_ok);
}

uint32_t now() {
    return Ov_Vos_TimeGetUtc(nullptr);
}

class NotificationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Ovsys_Notification_Init();
        // The stored setting outlives a single test, and one test turns it off, so it is turned on
        // again here.
        set_notifications(1);
        ASSERT_EQ(Ovsys_Notif_RegisterClient(Environment::client, 0x0F), kov_ok);
        events();
    }
    void TearDown() override {
        // Unregistering comes before the draining, so that no new event can slip in behind it.
        Ovsys_Notif_UnregisterClient(Environment::client);
        events();
    }
    // A published notification with a date and a primary message.
    uint32_t add(uint32_t uid, uint32_t date, const char *primary = "hello") {
        // Failures are reported with EXPECT because a fatal ASSERT cannot be used in a function
        // that returns a value.
        uint32_t h = Ovsys_Notif_NotificationGet(uid);
        EXPECT_NE(h, 0u);
        // Date and sort time are set before publishing, since the place in the date order decides
        // whether the notification is announced.
        Ovsys_Notif_SetDate(h, date);
        Ovsys_Notif_UpdateSortTime(h);
        uint16_t length = (uint16_t)strlen(primary);
        // The arguments are total length, offset, data and chunk length; here one chunk carries
        // the whole text.
        Ovsys_Notif_SetPrimaryMessage(h, length, 0, primary, length);
        EXPECT_EQ(Ovsys_Notif_Publish(h), kov_ok);
        return h;
    }
    std::string primary(uint32_t h) {
        char buffer[128];
        EXPECT_EQ(Ovsys_Notif_CopyPrimaryMessage(h, buffer, sizeof buffer), kov_ok);
        return buffer;
    }
    std::string secondary(uint32_t h) {
        char buffer[600];
        EXPECT_EQ(Ovsys_Notif_CopySecondaryMessage(h, buffer, sizeof buffer), kov_ok);
        return buffer;
    }
};

TEST_F(NotificationTest, HandlesNameASlotAndAGeneration) {
    uint32_t first = Ovsys_Notif_NotificationGet(1);
    ASSERT_NE(first, 0u);
    // The top byte of a handle is the slot and the lower bits change with each use of it, which is
    // how a stale handle is recognised. Zero is never a valid handle, even for slot 0.
    EXPECT_EQ(first >> 24, 0u);
    EXPECT_EQ(Ovsys_Notif_GetUid(first), 1u);
    EXPECT_EQ(Ovsys_Notif_FindByUid(1), first);
    ASSERT_EQ(Ovsys_Notif_Remove(first), kov_ok);
    // The slot comes back with a new handle; the old one names nothing.
    uint32_t second = Ovsys_Notif_NotificationGet(2);
    EXPECT_EQ(second >> 24, first >> 24);
    EXPECT_NE(second, first);
    EXPECT_EQ(Ovsys_Notif_SetUid(first, 9), kov_invalid_param);
    EXPECT_EQ(Ovsys_Notif_GetCategory(first), -1);
    EXPECT_EQ(Ovsys_Notif_FindByUid(1), 0u);
    // Categories end at 11 and app icon ids at 22; the next value up is refused in both cases.
    EXPECT_EQ(Ovsys_Notif_SetCategory(second, 12), kov_invalid_param);
    EXPECT_EQ(Ovsys_Notif_SetCategory(second, 11), kov_ok);
    EXPECT_EQ(Ovsys_Notif_SetAppIconId(second, 23), kov_invalid_param);
    EXPECT_EQ(Ovsys_Notif_SetAppIconId(second, 22), kov_ok);
    EXPECT_EQ(Ovsys_Notif_GetAppIconId(second), 22);
    // The top byte 0x1E names slot 30, one past the last of the thirty slots.
    EXPECT_EQ(Ovsys_Notif_SetUid(0x1E000001, 9), kov_invalid_param);
}

TEST_F(NotificationTest, TheThirtyFirstTakesTheOldestUnlockedSlotSilently) {
    std::vector<uint32_t> handles;
    // Dates rise with the index, so each notification is the newest when published and every one
    // is announced. handles[0] ends up the oldest.
    for (uint32_t i = 0; i < kOvNotifSlots; i++) handles.push_back(add(100 + i, now() - 100 + i));
    EXPECT_EQ(events().size(), kOvNotifSlots);
    ASSERT_EQ(Ovsys_Notif_SetLocked(handles[0], 1), kov_ok);
    uint32_t extra = Ovsys_Notif_NotificationGet(500);
    ASSERT_NE(extra, 0u);
    EXPECT_EQ(Ovsys_Notif_GetUid(handles[1]), 0u); // the oldest unlocked one went
    EXPECT_EQ(Ovsys_Notif_GetUid(handles[0]), 100u);
    EXPECT_TRUE(events().empty());
    // The recycled notification was published and the new one is not yet, so the count drops by
    // one.
    EXPECT_EQ(Ovsys_Notif_GetPublishedCount(), kOvNotifSlots - 1);

    for (uint32_t i = 0; i < kOvNotifSlots; i++) {
        uint32_t h = i == 1 ? extra : handles[i];
        // Slot 0 has been locked since earlier in the test, and locking it again would not return
        // kov_ok.
        if (i != 0) {
            ASSERT_EQ(Ovsys_Notif_SetLocked(h, 1), kov_ok);
        }
    }
    EXPECT_EQ(Ovsys_Notif_NotificationGet(501), 0u); // every slot is locked
}

TEST_F(NotificationTest, TextsAreCutToWholeCharactersAndCleaned) {
    uint32_t h = Ovsys_Notif_NotificationGet(1);
    // 300 two-byte characters: cut within 508 bytes, whole characters, ending in "...".
    std::string accents;
    // Each character is the two bytes C3 A9, so the text is 600 bytes and arrives in six chunks.
    // Every call repeats the total length and gives its own offset.
    for (int i = 0; i < 300; i++) accents += "\xc3\xa9";
    for (uint16_t at = 0; at < accents.size(); at += 100) {
        uint16_t n = (uint16_t)std::min<size_t>(100, accents.size() - at);
        ASSERT_EQ(Ovsys_Notif_SetSecondaryMessage(h, (uint16_t)accents.size(), at,
                                                  accents.data() + at, n),
                  kov_ok);
    }
    std::string cut = secondary(h);
    EXPECT_LE(cut.size(), kOvNotifSecondaryCapacity);
    ASSERT_GE(cut.size(), 3u);
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    // An even number of bytes before the dots means no character was split. Within 508 bytes, at
    // most 252 characters (504 bytes) fit beside the three dots.
    EXPECT_EQ((cut.size() - 3) % 2, 0u);
    EXPECT_EQ(cut.substr(0, cut.size() - 3), accents.substr(0, cut.size() - 3));

    struct Case {
        const char *name;
        std::string in;
        std::string out;
    } cases[] = {
        {"variation selectors go", "ok\xef\xb8\x8f!\xef\xb8\x8f", "ok!"},
        {"primary has no ellipsis", std::string(100, 'x'), std::string(80, 'x')},
        {"a character cut at the end goes", std::string(79, 'x') + "\xe2\x82\xac",
         std::string(79, 'x')},
        {"empty", "", ""},
    };
    // All cases write to the same notification, so each also shows that a chunk at offset 0
    // replaces the earlier text. In the third case 79 letters and a three-byte character make 82
    // bytes; a cut at 80 would leave one stray byte, so the whole character goes.
    for (const Case &c : cases) {
        ASSERT_EQ(Ovsys_Notif_SetPrimaryMessage(h, (uint16_t)c.in.size(), 0, c.in.data(),
                                                (uint16_t)c.in.size()),
                  kov_ok);
        EXPECT_EQ(primary(h), c.out) << c.name;
    }
    // Readers get the pointers only while the notification is locked.
    EXPECT_EQ(Ovsys_Notif_GetSecondaryMessage(h), nullptr);
    ASSERT_EQ(Ovsys_Notif_SetLocked(h, 1), kov_ok);
    ASSERT_NE(Ovsys_Notif_GetSecondaryMessage(h), nullptr);
    EXPECT_EQ(std::string(Ovsys_Notif_GetSecondaryMessage(h)), cut);
    // A second lock is refused with status 4.
    EXPECT_EQ(Ovsys_Notif_SetLocked(h, 1), (eOvStatus)4);
    EXPECT_TRUE(Ovsys_Notif_HasTextBlock(h));
}

TEST_F(NotificationTest, NotificationsAreKeptInDateOrder) {
    uint32_t t = now() - 1000;
    uint32_t middle = add(1, t + 50);
    uint32_t newest = add(2, t + 90);
    uint32_t oldest = add(3, t + 10); // arrives last, sorts first
    EXPECT_EQ(Ovsys_Notif_GetLatest(), newest);
    uint32_t h = 0;
    // Previous means older and next means newer; stepping past the oldest gives
    // kov_invalid_handle.
    ASSERT_EQ(Ovsys_Notif_GetPrevious(newest, &h), kov_ok);
    EXPECT_EQ(h, middle);
    ASSERT_EQ(Ovsys_Notif_GetPrevious(middle, &h), kov_ok);
    EXPECT_EQ(h, oldest);
    EXPECT_EQ(Ovsys_Notif_GetPrevious(oldest, &h), kov_invalid_handle);
    ASSERT_EQ(Ovsys_Notif_GetNext(oldest, &h), kov_ok);
    EXPECT_EQ(h, middle);
    uint32_t position = 0, count = 0;
    EXPECT_TRUE(Ovsys_Notif_GetPosition(oldest, &position, &count));
    // Positions count from the newest at 0, so the oldest of three is at 2.
    EXPECT_EQ(position, 2u);
    EXPECT_EQ(count, 3u);
    // An old one sorted in behind newer published ones is counted but not announced.
    std::vector<Event> announced = events();
    ASSERT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced[0].handle, middle);
    EXPECT_EQ(announced[0].event, kOvNotifEventNew);
    EXPECT_EQ(announced[1].handle, newest);
    EXPECT_EQ(Ovsys_Notif_GetPublishedCount(), 3);
}

TEST_F(NotificationTest, EventsFollowCategoryAndTheNotificationsSetting) {
    uint32_t h = Ovsys_Notif_NotificationGet(1);
    Ovsys_Notif_SetCategory(h, 1);
    ASSERT_EQ(Ovsys_Notif_Publish(h), kov_ok);
    uint32_t silent = Ovsys_Notif_NotificationGet(2);
    Ovsys_Notif_SetSilent(silent, true);
    ASSERT_EQ(Ovsys_Notif_Publish(silent), kov_ok);
    std::vector<Event> got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event, kOvNotifEventNewCategory1);

    set_notifications(0);
    uint32_t quiet = Ovsys_Notif_NotificationGet(3);
    ASSERT_EQ(Ovsys_Notif_Publish(quiet), kov_ok);
    EXPECT_TRUE(events().empty());
    // Neither the silent flag nor the setting stops a notification from being published; they only
    // hold back the event, so all three are counted.
    EXPECT_EQ(Ovsys_Notif_GetPublishedCount(), 3);
    EXPECT_EQ(Ovsys_Notif_GetLatest(), quiet);

    // The setting is still off, yet the removal is announced, and the category picks the kind of
    // event.
    ASSERT_EQ(Ovsys_Notif_Remove(h), kov_ok);
    got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event, kOvNotifEventRemovedCategory1);
    EXPECT_EQ(got[0].handle, h);
}

TEST_F(NotificationTest, ALockedNotificationGoesWhenItIsUnlocked) {
    uint32_t h = add(1, now() - 10);
    events();
    ASSERT_EQ(Ovsys_Notif_SetLocked(h, 1), kov_ok);
    // The status is not kov_ok, but the request is remembered: the notification stays readable
    // while locked, and unlocking it frees the slot and sends the event.
    EXPECT_EQ(Ovsys_Notif_Remove(h), kov_invalid_handle);
    EXPECT_EQ(Ovsys_Notif_GetUid(h), 1u);
    EXPECT_TRUE(events().empty());
    ASSERT_EQ(Ovsys_Notif_SetLocked(h, 0), kov_ok);
    EXPECT_EQ(Ovsys_Notif_GetUid(h), 0u);
    std::vector<Event> got = events();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event, kOvNotifEventRemoved);
    EXPECT_EQ(Ovsys_Notif_GetPublishedCount(), 0);
}

TEST_F(NotificationTest, TheTimeoutCheckRemovesNotificationsOlderThanADay) {
    uint32_t old = add(1, now() - 2 * 86400);
    // This one is 100 seconds past the limit of a day, so the lock alone keeps it.
    uint32_t locked_old = add(2, now() - 86400 - 100);
    uint32_t fresh = add(3, now() - 60);
    uint32_t after_fresh = add(4, now() - 30);
    Ovsys_Notif_SetLocked(locked_old, 1);
    events();
    ASSERT_EQ(Ovsys_Notif_CheckTimeout(), kov_ok);
    EXPECT_EQ(Ovsys_Notif_GetUid(old), 0u);
    EXPECT_EQ(Ovsys_Notif_GetUid(locked_old), 2u); // marked, freed once unlocked
    EXPECT_EQ(Ovsys_Notif_GetUid(fresh), 3u);
    EXPECT_EQ(Ovsys_Notif_GetUid(after_fresh), 4u);
    // Only the unlocked old notification is announced as removed at this point.
    EXPECT_EQ(events().size(), 1u);
    Ovsys_Notif_SetLocked(locked_old, 0);
    EXPECT_EQ(Ovsys_Notif_GetUid(locked_old), 0u);
    EXPECT_EQ(Ovsys_Notif_GetAge(fresh) >= 60, true);
}

TEST_F(NotificationTest, DuplicatesShareDateLengthsAndCrc) {
    uint32_t date = now() - 100;
    uint32_t a = add(1, date, "same text");
    uint32_t b = add(2, date, "same text");
    // Both texts are nine bytes long and the dates are equal, so only the CRC can tell this one
    // apart.
    uint32_t c = add(3, date, "other txt");
    uint32_t undated = Ovsys_Notif_NotificationGet(4);
    // The status reads the other way round from the name: kov_invalid_handle means a duplicate was
    // found, kov_ok that there is none. It holds for either one of the pair.
    EXPECT_EQ(Ovsys_Notif_IsDuplicate(b), kov_invalid_handle);
    EXPECT_EQ(Ovsys_Notif_IsDuplicate(a), kov_invalid_handle);
    EXPECT_EQ(Ovsys_Notif_IsDuplicate(c), kov_ok);
    EXPECT_EQ(Ovsys_Notif_IsDuplicate(undated), kov_ok);
}

TEST_F(NotificationTest, AnAppDisplayNamePublishesTheNotificationsWaitingForIt) {
    uint32_t waiting = Ovsys_Notif_NotificationGet(1);
    Ovsys_Notif_SetAppKey(waiting, 42);
    Ovsys_Notif_SetWaitAppName(waiting, true);
    uint32_t other = Ovsys_Notif_NotificationGet(2);
    Ovsys_Notif_SetAppKey(other, 42);
    uint32_t foreign = Ovsys_Notif_NotificationGet(3);
    Ovsys_Notif_SetAppKey(foreign, 7);
    // The name is four bytes long and comes in two chunks; it counts as present only when the
    // second one has filled it.
    ASSERT_EQ(Ovsys_Notif_SetAppDisplayName(42, 4, 0, "Ch", 2), kov_ok);
    EXPECT_FALSE(Ovsys_Notif_HasAppDisplayName(waiting)); // not complete yet
    ASSERT_EQ(Ovsys_Notif_SetAppDisplayName(42, 4, 2, "at", 2), kov_ok);
    EXPECT_TRUE(Ovsys_Notif_HasAppDisplayName(waiting));
    EXPECT_TRUE(Ovsys_Notif_HasAppDisplayName(other));
    EXPECT_FALSE(Ovsys_Notif_HasAppDisplayName(foreign));
    EXPECT_FALSE(Ovsys_Notif_IsWaitingAppName(waiting));
    std::vector<Event> got = events();
    // Both notifications with key 42 get the name, but only the one marked as waiting is published
    // by it.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].handle, waiting);
    Ovsys_Notif_SetLocked(other, 1);
    ASSERT_NE(Ovsys_Notif_GetAppDisplayName(other), nullptr);
    EXPECT_STREQ(Ovsys_Notif_GetAppDisplayName(other), "Chat");

    uint32_t late = Ovsys_Notif_NotificationGet(4);
    Ovsys_Notif_SetAppKey(late, 42);
    // This notification was created after the name had arrived, so it has to get it from those
    // that share its app key.
    ASSERT_EQ(Ovsys_Notif_ShareAppName(late), kov_ok);
    Ovsys_Notif_SetLocked(late, 1);
    ASSERT_NE(Ovsys_Notif_GetAppDisplayName(late), nullptr);
    EXPECT_STREQ(Ovsys_Notif_GetAppDisplayName(late), "Chat");
}

TEST_F(NotificationTest, ActionLabelsSetTheirActions) {
    uint32_t h = Ovsys_Notif_NotificationGet(1);
    ASSERT_EQ(Ovsys_Notif_SetActionLabel(h, false, 5, 0, "Clear", 5), kov_ok);
    // The flags start as the opposite of what is expected, so a call that leaves them untouched
    // fails the test.
    bool positive = true, negative = false;
    ASSERT_EQ(Ovsys_Notif_GetActions(h, &positive, &negative), kov_ok);
    EXPECT_FALSE(positive);
    EXPECT_TRUE(negative);
    std::string long_label(20, 'l');
    ASSERT_EQ(Ovsys_Notif_SetActionLabel(h, true, 20, 0, long_label.data(), 20), kov_ok);
    Ovsys_Notif_SetLocked(h, 1);
    // A label is cut to 16 bytes, without an ellipsis.
    EXPECT_EQ(std::string(Ovsys_Notif_GetActionLabel(h, true)), std::string(16, 'l'));
    EXPECT_EQ(std::string(Ovsys_Notif_GetActionLabel(h, false)), "Clear");
}

} // namespace
