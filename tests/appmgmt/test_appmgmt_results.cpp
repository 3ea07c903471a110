// Install results: the staged and failed build lists in store 112, kept across a restart.
#include <gtest/gtest.h>

#include "appmgmt_test_support.h"

namespace {

const bool s_ready = apptest::install_system();

constexpr uint16_t kResultsKey = 289;

OvInstallResultEntry entry(uint8_t first, uint64_t build_id, uint32_t site = kOvInstallSiteBundle) {
    OvInstallResultEntry result;
    memset(&result, 0, sizeof result);
    result.uuid.bytes[0] = first;
    result.uuid.bytes[15] = 0x5A;
    result.build_id = build_id;
    result.site = site;
    return result;
}

uint32_t staged_count(uint8_t site = 0) {
    OvInstallResultEntry entries[kOvInstallResultEntries];
    uint32_t count = 0;
    EXPECT_EQ(Ovsys_PkgMgr_ListStaged(site, entries, &count), kov_ok);
    return count;
}

uint32_t failed_count(uint8_t site = 0) {
    OvInstallResultEntry entries[kOvInstallResultEntries];
    uint32_t count = 0;
    EXPECT_EQ(Ovsys_PkgMgr_ListFailed(site, entries, &count), kov_ok);
    return count;
}

class Results : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Ovsys_PkgMgr_ClearAllResults(), kov_ok); }
};

TEST_F(Results, StagedAndFailedLists) {
    OvInstallResultEntry a = entry(1, 10);
    ASSERT_EQ(Ovsys_PkgMgr_AddStaged(&a), kov_ok);
    ASSERT_EQ(Ovsys_PkgMgr_AddStaged(&a), kov_ok);
    EXPECT_EQ(staged_count(), 1u) << "the same entry takes one place";
    bool staged = false;
    ASSERT_EQ(Ovsys_PkgMgr_IsStaged(&a, &staged), kov_ok);
    EXPECT_TRUE(staged);
    // Entries are the same only when UUID, build and site all are.
    OvInstallResultEntry other_site = entry(1, 10, 7);
    ASSERT_EQ(Ovsys_PkgMgr_AddStaged(&other_site), kov_ok);
    EXPECT_EQ(staged_count(), 2u);
    EXPECT_EQ(staged_count(kOvInstallSiteBundle), 1u);
    EXPECT_TRUE(Ovsys_PkgMgr_HasStagedForSite(7));
    EXPECT_FALSE(Ovsys_PkgMgr_HasFailedForSite(7));

    // Marking as failed moves a staged entry; one that was never staged is added all the same.
    ASSERT_EQ(Ovsys_PkgMgr_MarkFailed(&a), kov_ok);
    EXPECT_EQ(staged_count(kOvInstallSiteBundle), 0u);
    OvInstallResultEntry b = entry(2, 20);
    ASSERT_EQ(Ovsys_PkgMgr_MarkFailed(&b), kov_ok);
    EXPECT_EQ(failed_count(kOvInstallSiteBundle), 2u);
    ASSERT_EQ(Ovsys_PkgMgr_RemoveFailed(&a), kov_ok);
    EXPECT_EQ(failed_count(), 1u);
    ASSERT_EQ(Ovsys_PkgMgr_RemoveStaged(&other_site), kov_ok);
    EXPECT_EQ(staged_count(), 0u);

    OvInstallResultEntry zero = entry(0, 1);
    zero.uuid.bytes[15] = 0;
    EXPECT_EQ(Ovsys_PkgMgr_AddStaged(&zero), kov_invalid_param);
    EXPECT_EQ(Ovsys_PkgMgr_MarkFailed(nullptr), kov_invalid_param);
    ASSERT_EQ(Ovsys_PkgMgr_ClearFailed(), kov_ok);
    EXPECT_EQ(failed_count(), 0u);
}

TEST_F(Results, AFullListRefusesAndStaysAsItWas) {
    for (uint64_t build = 1; build <= kOvInstallResultEntries; build++) {
        OvInstallResultEntry e = entry(3, build);
        ASSERT_EQ(Ovsys_PkgMgr_MarkFailed(&e), kov_ok) << build;
    }
    OvInstallResultEntry staged = entry(9, 9);
    ASSERT_EQ(Ovsys_PkgMgr_AddStaged(&staged), kov_ok);
    // The 48th: refused, and the staged entry it would have moved stays staged.
    EXPECT_EQ(Ovsys_PkgMgr_MarkFailed(&staged), kov_no_mem);
    EXPECT_EQ(staged_count(), 1u);
    EXPECT_EQ(failed_count(), 47u);
}

TEST_F(Results, TheRecordPersistsAndADamagedOneIsReset) {
    OvInstallResultEntry a = entry(4, 40);
    ASSERT_EQ(Ovsys_PkgMgr_AddStaged(&a), kov_ok);
    Ovsys_PkgMgr_ResultsInit(); // a restart
    EXPECT_EQ(staged_count(), 1u);

    int32_t store = 0;
    ASSERT_EQ(Ov_Kv_Open(112, &store), kov_ok);
    std::string short_record(2630, '\x11');
    ASSERT_EQ(Ov_Kv_Write(store, kResultsKey, (uint32_t)short_record.size(), short_record.data()),
              kov_ok);
    Ovsys_PkgMgr_LoadInstallResults();
    std::string record(2632, '\xff');
    uint16_t length = 0;
    ASSERT_EQ(Ov_Kv_Read(store, kResultsKey, (uint16_t)record.size(), &length, record.data()),
              kov_ok);
    EXPECT_EQ(length, 2632u);
    EXPECT_EQ(record, std::string(2632, '\0'));
    Ov_Kv_Close(store);
}

uint16_t prv_site_detail(OvAppBundle *) {
    return 0xBEEF;
}

TEST_F(Results, AnInstallFailureIsLoggedForItsSite) {
    apptest::Bundle bundle = apptest::make_bundle(
        "site",
        {{"manifest.json", apptest::manifest("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0", "0x99")}});
    OvAppBundle handle;
    memset(&handle, 0, sizeof handle);
    ASSERT_EQ(Ov_AppBundle_Open(bundle.device.c_str(), &handle), kov_ok);
    OvInstallSite disabled = {kOvInstallSiteBundle, 0, prv_site_detail};
    ASSERT_EQ(Ovsys_PkgMgr_LogInstallFailureForSite(&handle, &disabled), kov_ok);
    EXPECT_EQ(failed_count(), 0u);
    OvInstallSite site = {kOvInstallSiteBundle, 1, prv_site_detail};
    ASSERT_EQ(Ovsys_PkgMgr_LogInstallFailureForSite(&handle, &site), kov_ok);
    Ov_AppBundle_Close(&handle);
    OvInstallResultEntry entries[kOvInstallResultEntries];
    uint32_t count = 0;
    ASSERT_EQ(Ovsys_PkgMgr_ListFailed(kOvInstallSiteBundle, entries, &count), kov_ok);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(entries[0].build_id, 0x99u);
    EXPECT_EQ(entries[0].site, 0xBEEF04u);
    EXPECT_EQ(entries[0].uuid.bytes[0], 0x0f);
}

} // namespace
