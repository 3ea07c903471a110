// The switcher store and settings accessors over the real key-value store and settings manager.
#include <gtest/gtest.h>

#include <cstring>

#include "appmgmt/appmgmt_test_support.h"
#include "gui/ov_gui_app_common.h"
#include "host/ov_kv.h"
#include "services/settings/ov_settings_mgr.h"
#include "support/capture.h"
#include "sysapps/switcher_settings.h"
#include "sysapps/switcher_store.h"

namespace {

// Checks the switcher store against the raw 48 bytes saved under its key, and follows one settings
// write through the message queue to the accessors. The record helpers open the key-value store
// themselves, so they show what was really saved and not what the switcher store holds in memory.
// Each store test ends with SwitcherStore_OnDestroy, since FieldsAndTheirChecks begins by
// expecting a closed store.
const bool s_ready = apptest::install_system();

struct Record {
    uint8_t bytes[48];
};

// The record starts zeroed, so bytes the read does not fill come back as 0. EXPECT is used because
// ASSERT returns without a value and needs a void function.
Record read_record() {
    int32_t handle = 0;
    Record r{};
    EXPECT_EQ(Ov_Kv_Open(kSwitcherStoreKvStore, &handle), kov_ok);
    uint16_t length = 0;
    Ov_Kv_Read(handle, kSwitcherStoreKey, sizeof r.bytes, &length, r.bytes);
    Ov_Kv_Close(handle);
    return r;
}

void write_record(const Record &r) {
    int32_t handle = 0;
    ASSERT_EQ(Ov_Kv_Open(kSwitcherStoreKvStore, &handle), kov_ok);
    ASSERT_EQ(Ov_Kv_Write(handle, kSwitcherStoreKey, sizeof r.bytes, r.bytes), kov_ok);
    Ov_Kv_Close(handle);
}

TEST(SwitcherStore, AFirstStartMigratesAndAResetCountIsCleared) {
    int32_t handle = 0;
    ASSERT_EQ(Ov_Kv_Open(kSwitcherStoreKvStore, &handle), kov_ok);
    // With no saved record the store finds version 0, which sets off the migration.
    Ov_Kv_Delete(handle, kSwitcherStoreKey);
    Ov_Kv_Close(handle);
    ovtest::Captured first = ovtest::run_captured([] { SwitcherStore_OnCreate(nullptr); });
    EXPECT_NE(first.out.find("SwitcherStore_OnCreate: KV version 0 but 2 expected. Migrating."),
              std::string::npos)
        << first.out;
    ASSERT_EQ(SwitcherStore_OnCreate(nullptr), kov_ok);
    Record r = read_record();
    // Byte 0 holds the version, now 2.
    EXPECT_EQ(r.bytes[0], 2);
    uint8_t count = 11;
    ASSERT_EQ(SwitcherStore_Set(kSwitcherStoreVaIdleShown, &count, 1), kov_ok);
    SwitcherStore_OnDestroy(nullptr);
    ASSERT_EQ(SwitcherStore_OnCreate(nullptr), kov_ok);
    // The variable still holds 11 from before, so the 0 checked next can only come from the store.
    ASSERT_EQ(SwitcherStore_Get(kSwitcherStoreVaIdleShown, &count, 1), kov_ok);
    EXPECT_EQ(count, 0);
    SwitcherStore_OnDestroy(nullptr);
}

TEST(SwitcherStore, FieldsAndTheirChecks) {
    EXPECT_EQ(SwitcherStore_Get(kSwitcherStoreCurrentFirmware, nullptr, 6), kov_fail); // closed
    ASSERT_EQ(SwitcherStore_OnCreate(nullptr), kov_ok);
    uint8_t one = 1;
    uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Ids 5 and 11 are refused even with a valid pointer and length; the next two calls fail on a
    // wrong length and a null pointer.
    EXPECT_EQ(SwitcherStore_Set(5, &one, 1), kov_invalid_param);
    EXPECT_EQ(SwitcherStore_Set(11, &one, 1), kov_invalid_param);
    EXPECT_EQ(SwitcherStore_Set(kSwitcherStoreCriticalBatteryShown, eight, 2), kov_invalid_param);
    EXPECT_EQ(SwitcherStore_Set(kSwitcherStoreNcHintTime, nullptr, 8), kov_invalid_param);
    ASSERT_EQ(SwitcherStore_Set(kSwitcherStoreNcHintTime, eight, 8), kov_ok);
    // The hint time fills bytes 40 to 47, the last eight of the record.
    EXPECT_EQ(memcmp(read_record().bytes + 40, eight, 8), 0);
    // Setting the value already held writes nothing: a change made behind the store's back stays.
    Record behind = read_record();
    // Byte 36 lies outside the hint time, so a rewrite of the whole record from memory would undo
    // this change and show itself.
    behind.bytes[36] = 0x5A;
    write_record(behind);
    ASSERT_EQ(SwitcherStore_Set(kSwitcherStoreNcHintTime, eight, 8), kov_ok);
    EXPECT_EQ(read_record().bytes[36], 0x5A);
    SwitcherStore_OnDestroy(nullptr);
}

TEST(SwitcherSettings, WritesShowAfterTheirChangeMessage) {
    int32_t queue = Ov_Vos_MsgQueueCreate("swset", 32, 48);
    ASSERT_GT(queue, 0);
    AppCommon context{};
    context.queue = (uint32_t)queue;
    context.settingsHandle = Ov_SettingsMgr_Open(1, context.queue);
    ASSERT_GT(context.settingsHandle, 0);
    Switcher_Settings_Open(&context);
    // Starting from the current value makes the test work whichever way the setting was left.
    bool dnd = Switcher_Settings_IsDndOn();
    ASSERT_EQ(Switcher_Settings_SetDnd(dnd ? 0 : 1), kov_ok);
    // The write succeeded, but the snapshot keeps the old value until the change message is
    // handled.
    EXPECT_EQ(Switcher_Settings_IsDndOn(), dnd);
    Ov_SettingsMgr_NotifyChanged(43); // as the service thread announces a change
    int16_t type, subtype;
    uint32_t value, length;
    uint8_t payload[48];
    while (Ov_Vos_MsgQueueReceive(context.queue, 0, &type, &subtype, &value, payload,
                                  sizeof payload, &length) == kov_ok)
        EXPECT_EQ(Switcher_Settings_HandleMessage(&context, type, subtype, payload), 12u);
    EXPECT_EQ(Switcher_Settings_IsDndOn(), !dnd);
    EXPECT_EQ(Switcher_Settings_SetTheaterMode(1), kov_not_supported);
    EXPECT_FALSE(Switcher_Settings_IsTheaterModeOn());
    Switcher_Settings_Close();
    Ov_SettingsMgr_Close(context.settingsHandle);
    Ov_Vos_MsgQueueDelete(context.queue);
}

} // namespace
