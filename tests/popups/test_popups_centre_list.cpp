// The notification centre's list built from real switchboard records (written in protobuf text
// form and encoded by Debian's protoc): newest first, equal times by centre section, alerts
// beside notifications, unusable sections left out, and records that went are pruned.
#include <gtest/gtest.h>

#include "popups/popup_notif_center_list_private.h"
#include "services/swb_test_support.h"

using namespace swbtest;

namespace {

const bool installed = install_environment();

constexpr uint32_t kBase = 0x40005000;

// A notification record: its common section (with the time) and its centre section; the centre
// section's swbid is record + centre_offset so that ties can be ordered either way.
std::string notification(uint32_t record, uint64_t time, uint32_t centre_offset = 2) {
    return head(record) + "sections { swbid: " + hex(record + 1) +
           " notification_common { title: \"t\" timestamp: " + std::to_string(time) + " } }\n" +
           "sections { swbid: " + hex(record + centre_offset) +
           " notification_center { common_section_id: " + hex(record + 1) + " } }\n";
}

std::string alert(uint32_t record, uint64_t time) {
    return head(record) + "sections { swbid: " + hex(record + 1) +
           " trigger { timestamp: " + std::to_string(time) + " } }\n" +
           "sections { swbid: " + hex(record + 2) +
           " notification_center { trigger_section_id: " + hex(record + 1) + " } }\n";
}

class CentreListTest : public SwitchboardTest {
  protected:
    void SetUp() override {
        SwitchboardTest::SetUp();
        NotifCenter_ListReset();
    }
    void put(uint32_t record, const std::string &text) {
        ASSERT_EQ(store_text(record, text), kov_ok);
        pump();
    }
    std::vector<uint32_t> records() {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < NotifCenter_ListCount(); i++)
            out.push_back(NotifCenter_ListEntry(i)->recordId);
        return out;
    }
};

TEST_F(CentreListTest, NewestFirstAndEqualTimesByTheLargerCentreSection) {
    uint32_t old = kBase, tie_low = kBase + 0x100, tie_high = kBase + 0x200, late = kBase + 0x300;
    put(old, notification(old, 100));
    put(tie_low, notification(tie_low, 300, 2));
    put(tie_high, notification(tie_high, 300, 9));
    put(late, alert(late, 500));
    ASSERT_EQ(BuildNotifIdList(), 0u);
    EXPECT_EQ(records(), (std::vector<uint32_t>{late, tie_high, tie_low, old}));
    const sOvNotifListEntry *a = NotifCenter_ListEntry(0);
    EXPECT_EQ(a->commonSectionId, 0u);
    EXPECT_EQ(a->alertSectionId, late + 1);
    EXPECT_EQ(a->centerSectionId, late + 2);
    const sOvNotifListEntry *n = NotifCenter_ListEntry(3);
    EXPECT_EQ(n->commonSectionId, old + 1);
    EXPECT_EQ(n->alertSectionId, 0u);
    EXPECT_EQ(n->time, 100u);
    EXPECT_EQ(NotifCenter_ListEntry(4)->time, kNotifEntryFree);
    EXPECT_TRUE(NotifCenter_ListHasRecord(tie_low));
}

TEST_F(CentreListTest, ACentreSectionNamingNothingIsLeftOut) {
    uint32_t good = kBase, empty = kBase + 0x100;
    put(good, notification(good, 100));
    put(empty,
        head(empty) + "sections { swbid: " + hex(empty + 2) + " notification_center { } }\n");
    ASSERT_EQ(BuildNotifIdList(), 0u);
    EXPECT_EQ(records(), (std::vector<uint32_t>{good}));
}

TEST_F(CentreListTest, RecordsThatWentArePrunedAtTheNextBuild) {
    uint32_t a = kBase, b = kBase + 0x100;
    put(a, notification(a, 100));
    put(b, notification(b, 200));
    ASSERT_EQ(BuildNotifIdList(), 0u);
    ASSERT_EQ(NotifCenter_ListCount(), 2u);
    ASSERT_EQ(Ov_Switchboard_RecordStore_DeleteRecord(a, kMfgcmd), kov_ok);
    pump();
    ASSERT_EQ(BuildNotifIdList(), 0u);
    EXPECT_EQ(records(), (std::vector<uint32_t>{b}));
    EXPECT_FALSE(NotifCenter_ListHasRecord(a));
}

} // namespace
