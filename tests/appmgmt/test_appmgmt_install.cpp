// The install pipeline end to end: real ZIP bundles through every check and install step into the
// installed-app database and the device file system, upgrades, partial updates, roll-back of
// failed installs and removal.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "appmgmt/ovsys_app_asset_manifest.h"
#include "appmgmt/ovsys_app_mgr_private.h"
#include "appmgmt/ovsys_permission_migration.h"
#include "appmgmt_test_support.h"
#include "host/sim/ov_service_crypto.h"
#include "services/settings/ov_system_settings.h"
#include "vfs/ovutil_filesystem_sim.h"

using apptest::Bundle;
using apptest::Listener;
using apptest::make_bundle;
using apptest::manifest;

namespace {

// Initialising this constant installs the system before main, so every test finds it running.
const bool s_ready = apptest::install_system();

constexpr const char *kUuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
constexpr const char *kOtherUuid = "11111111-2222-3333-4444-555555555555";
constexpr uint32_t kBuiltinId = 111;

class Install : public ::testing::Test {
  protected:
    // Tests rely on starting without installed apps: several expect the first install to get id 1
    // and look in apps/1 for its files.
    void SetUp() override { apptest::fresh_database(); }
    // The switcher's thread has handled what this test's installs told it before the program
    // goes on (to the next test, or to its end).
    void TearDown() override { apptest::settle_listeners(); }
};

std::string asset(uint32_t id, const std::string &name) {
    return ovtest::host("apps/" + std::to_string(id) + "/assets/" + name);
}

// The entries of an app's asset manifest, name to digest.
std::vector<std::pair<std::string, std::string>> manifest_entries(uint32_t id) {
    // The entries keep the order of the manifest, and tests index into them. A manifest that
    // cannot be opened gives an empty list, which then fails the caller's size check.
    std::vector<std::pair<std::string, std::string>> entries;
    OvAssetManifestHandle *handle = nullptr;
    if (Ovsys_AppAssetManifest_Open(id, &handle) != kov_ok) return entries;
    char name[127];
    uint8_t digest[32];
    // The loop stops at the first status that is not kov_ok. The digest is stored with an explicit
    // length because its raw bytes may include zeros.
    while (Ovsys_AppAssetManifest_ReadEntry(handle, name, digest) == kov_ok)
        entries.push_back({name, std::string((const char *)digest, 32)});
    Ovsys_AppAssetManifest_Close(handle);
    return entries;
}

// Gives the digest as 32 raw bytes, the same form manifest_entries uses, so the two compare
// directly.
std::string sha256(const std::string &bytes) {
    uint8_t digest[32];
    Ovpub_Crypto_HashSha256(bytes.data(), (uint32_t)bytes.size(), digest);
    return std::string((const char *)digest, 32);
}

TEST_F(Install, ABundleInstallsWithItsRecordsAssetsAndEvents) {
    // Created before the install so that it also hears the first event, which is sent before
    // anything is registered.
    Listener listener;
    std::string script(5000, 'x'); // compressible: a deflated entry
    std::string icon = "\x89PNG\r\n\x1a\n-icon";
    // The manifest mixes values that count with values that must be ignored: a hexadecimal build
    // id, a locale key with capitals and an unknown permission name.
    std::string text = manifest(kUuid, "0x10",
                                "\"appType\":\"clockface\",\"i18n\":{\"fr\":{\"name\":\"Montre\"},"
                                "\"en-US\":{\"name\":\"Ignored\"}},\"requestedPermissions\":["
                                "\"access_activity\",\"access_exercise\",\"bogus\"],\"iconFile\":"
                                "\"img/icon.png\",\"wipeColor\":\"#ff0000\"");
    Bundle bundle = make_bundle(
        "full", {{"manifest.json", text}, {"app/main.js", script}, {"img/icon.png", icon}});
    // The count is compared with this value and not with a fixed number, so the check is about the
    // one app added.
    uint16_t count_before = apptest::info().app_count;
    ASSERT_EQ(apptest::install(bundle), kov_ok);

    uint32_t id = apptest::id_of(kUuid);
    ASSERT_EQ(id, 1u) << "the lowest free id";
    EXPECT_TRUE(Ovsys_Appmgr_IsAppInstalled(id));
    OvAppmgrInfo info = apptest::info();
    EXPECT_EQ(info.app_count, count_before + 1);
    EXPECT_EQ(OvUtil_Bits128_Count(&info.pending), 0u);

    char name[kOvAppmgrNameSize];
    ASSERT_EQ(Ovsys_Appmgr_GetName(id, name), kov_ok);
    EXPECT_STREQ(name, "Demo");
    // The build id is the text "0x10" read as a hexadecimal number, so 16. The second getter adds
    // bit 63 for a sideloaded app, giving 0x8000000000000010.
    uint64_t build_id = 0;
    ASSERT_EQ(Ovsys_Appmgr_GetBuildId(id, &build_id), kov_ok);
    EXPECT_EQ(build_id, 16u);
    ASSERT_EQ(Ovsys_Appmgr_GetBuildIdWithSideloadBit(id, &build_id), kov_ok);
    EXPECT_EQ(build_id, 16u | (1ull << 63)) << "every desktop bundle counts as sideloaded";
    // js and builtin start at the opposite of what is expected, so a call that wrote nothing would
    // fail the checks.
    uint8_t type = 0, js = 0, builtin = 1;
    EXPECT_EQ(Ovsys_Appmgr_GetAppType(id, &type), kov_ok);
    EXPECT_EQ(type, kOvAppTypeClockFace);
    Ovsys_Appmgr_IsJsApp(id, &js);
    EXPECT_EQ(js, 1);
    EXPECT_EQ(Ovsys_Appmgr_IsBuiltin(id, &builtin), kov_ok);
    EXPECT_EQ(builtin, 0);
    // The French name from its own entry; en-US is not a lower-case key, so the app's name.
    ASSERT_EQ(Ovsys_Appmgr_GetDisplayNameByLocale(id, 0x66720000, name), kov_ok);
    EXPECT_STREQ(name, "Montre");
    ASSERT_EQ(Ovsys_Appmgr_GetDisplayNameByLocale(id, kOvLocaleEnUs, name), kov_ok);
    EXPECT_STREQ(name, "Demo");
    char icon_file[128], wipe[8];
    ASSERT_EQ(Ovsys_Appmgr_GetIconFile(id, icon_file), kov_ok);
    EXPECT_STREQ(icon_file, "img/icon.png");
    ASSERT_EQ(Ovsys_Appmgr_GetWipeColor(id, wipe), kov_ok);
    EXPECT_STREQ(wipe, "#ff0000");
    // access_activity and access_exercise with their second bits; the unknown name adds nothing.
    EXPECT_TRUE(Ovsys_Appmgr_AppHasPermission(id, 10));
    EXPECT_TRUE(Ovsys_Appmgr_AppHasPermission(id, 24));
    EXPECT_TRUE(Ovsys_Appmgr_AppHasPermission(id, 3));
    EXPECT_TRUE(Ovsys_Appmgr_AppHasPermission(id, 30));
    EXPECT_TRUE(Ovsys_Appmgr_AppHasPermission(id, 17)) << "a default bit";
    EXPECT_FALSE(Ovsys_Appmgr_AppHasPermission(id, 15));
    // Requests are recorded apart from grants and have their own numbers: the two known names set
    // 2 and 8 here, while the grants above are at 3, 10, 24 and 30.
    EXPECT_TRUE(Ovsys_Appmgr_AppRequested(id, 2));
    EXPECT_TRUE(Ovsys_Appmgr_AppRequested(id, 8));
    EXPECT_FALSE(Ovsys_Appmgr_AppRequested(id, 4));

    // Every entry is an asset, inflated or stored, with its digest in the asset manifest.
    EXPECT_EQ(ovtest::read_file(asset(id, "app/main.js")), script);
    EXPECT_EQ(ovtest::read_file(asset(id, "img/icon.png")), icon);
    EXPECT_EQ(ovtest::read_file(asset(id, "manifest.json")), text);
    auto entries = manifest_entries(id);
    // The size is asserted first because the lines below index the list. The manifest lists the
    // files in the order the bundle holds them.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].first, "manifest.json");
    EXPECT_EQ(entries[1].first, "app/main.js");
    EXPECT_EQ(entries[1].second, sha256(script));
    EXPECT_EQ(entries[2].second, sha256(icon));
    // The bin folder is made for this bundle as well, though it has no binary to put there.
    EXPECT_TRUE(ovtest::is_folder(ovtest::host("apps/1/bin")));
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/1/bin/app.bundle"))) << "a JavaScript bundle";

    auto events = listener.take();
    EXPECT_EQ(Listener::codes(events),
              (std::vector<int16_t>{kOvAppmgrEventInstallStarting, kOvAppmgrEventPendingInstall,
                                    kOvAppmgrEventInstalled}));
    for (const auto &event : events) EXPECT_EQ(event.app_id, id);
    OvUuid uuid = apptest::uuid_of(kUuid);
    EXPECT_TRUE(OvUtil_Uuid_IsEqual(&events.back().uuid, &uuid));
}

// The second install is answered before any step begins: the status says the app is installed, no
// event is sent and the database record stays byte for byte the same.
TEST_F(Install, TheSameBuildCountsAsInstalledAndChangesNothing) {
    Bundle bundle = make_bundle("same", {{"manifest.json", manifest(kUuid, "7")}});
    ASSERT_EQ(apptest::install(bundle), kov_ok);
    OvAppmgrInfo before = apptest::info();
    // Created after the first install, so an event it receives could only come from the second.
    Listener listener;
    EXPECT_EQ(apptest::install(bundle), kOvPkgMgrAlreadyInstalled);
    EXPECT_TRUE(listener.take().empty());
    // A stored sideload flag that differs from the bundle's counts as installed too, whatever
    // the build.
    uint32_t id = apptest::id_of(kUuid);
    // Bundles count as sideloaded, so clearing the stored flag makes the two differ. Build 8 is
    // then turned away although build 7 is installed.
    ASSERT_EQ(Ovsys_Appmgr_SetSideloaded(id, 0), kov_ok);
    Bundle newer = make_bundle("newer", {{"manifest.json", manifest(kUuid, "8")}});
    EXPECT_EQ(apptest::install(newer), kOvPkgMgrAlreadyInstalled);
    OvAppmgrInfo after = apptest::info();
    // The snapshot was taken before SetSideloaded, so this equality also shows that the sideload
    // flag is not part of OvAppmgrInfo.
    EXPECT_EQ(memcmp(&before, &after, sizeof before), 0);
}

TEST_F(Install, AnUpgradeKeepsItsIdAndAPartialUpdateDeletesOnlyWhatItLists) {
    Bundle first = make_bundle("v1", {{"manifest.json", manifest(kUuid, "1")},
                                      {"main.js", "old"},
                                      {"img/a.png", "A"},
                                      {"keep/b.png", "B"}});
    ASSERT_EQ(apptest::install(first), kov_ok);
    uint32_t id = apptest::id_of(kUuid);
    uint16_t count = apptest::info().app_count;

    Listener listener;
    // Only .partial.json at the top of the bundle is an instruction; the one in sub/ is installed
    // like any other file. keep/b.png is neither in this bundle nor in the delete list, so it has
    // to survive.
    Bundle second = make_bundle("v2", {{"manifest.json", manifest(kUuid, "2")},
                                       {"main.js", "new"},
                                       {".partial.json", "{\"delete\":[\"img/a.png\"]}"},
                                       {"sub/.partial.json", "an ordinary asset"}});
    ASSERT_EQ(apptest::install(second), kov_ok);
    EXPECT_EQ(apptest::id_of(kUuid), id);
    EXPECT_EQ(apptest::info().app_count, count) << "an upgrade is counted once";
    uint64_t build_id = 0;
    Ovsys_Appmgr_GetBuildId(id, &build_id);
    EXPECT_EQ(build_id, 2u);
    EXPECT_EQ(Listener::codes(listener.take()),
              (std::vector<int16_t>{kOvAppmgrEventInstallStarting, kOvAppmgrEventPendingUpgrade,
                                    kOvAppmgrEventUpgraded}));

    EXPECT_EQ(ovtest::read_file(asset(id, "main.js")), "new");
    EXPECT_FALSE(ovtest::exists(asset(id, "img"))) << "the emptied folder goes with its file";
    EXPECT_EQ(ovtest::read_file(asset(id, "keep/b.png")), "B");
    EXPECT_FALSE(ovtest::exists(asset(id, ".partial.json")));
    EXPECT_EQ(ovtest::read_file(asset(id, "sub/.partial.json")), "an ordinary asset");
    // The asset manifest follows: the changed file's digest in place, the deleted file gone.
    auto entries = manifest_entries(id);
    std::vector<std::string> names;
    for (const auto &entry : entries) names.push_back(entry.first);
    // Kept entries hold their places, img/a.png drops out, and the new file is added at the end.
    // That leaves main.js at index 1, where its digest is checked next.
    EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "main.js", "keep/b.png",
                                               "sub/.partial.json"}));
    EXPECT_EQ(entries[1].second, sha256("new"));

    // A full bundle (no .partial.json) replaces every asset.
    Bundle third = make_bundle("v3", {{"manifest.json", manifest(kUuid, "3")}});
    ASSERT_EQ(apptest::install(third), kov_ok);
    EXPECT_FALSE(ovtest::exists(asset(id, "keep")));
    // Only manifest.json is left: without the instruction file, assets that the new bundle does
    // not name are removed along with their manifest entries.
    EXPECT_EQ(manifest_entries(id).size(), 1u);
}

// The installed app holds only manifest.json, so there is no nothere.png to delete. The update
// fails with the delete step's own status instead of passing over the name.
TEST_F(Install, APartialUpdateThatNamesAMissingFileFails) {
    ASSERT_EQ(apptest::install(make_bundle("base", {{"manifest.json", manifest(kUuid, "1")}})),
              kov_ok);
    Bundle update = make_bundle("missing", {{"manifest.json", manifest(kUuid, "2")},
                                            {".partial.json", "{\"delete\":[\"nothere.png\"]}"}});
    EXPECT_EQ(apptest::install(update), kOvPkgMgrRemoveFailed);
}

// The checks refuse a bundle before anything is touched.
TEST_F(Install, ChecksRefuseBadBundlesWithoutTouchingTheDatabase) {
    // Each reason is a piece of the expected text and is searched for within the failure detail,
    // so the wording around it may change.
    const struct {
        const char *label;
        apptest::Files files;
        eOvStatus expected;
        const char *reason; // what the failure record tells the developer
    } cases[] = {
        {"system uuid",
         {{"manifest.json", manifest("00000001-0000-4000-8000-0000002e5d94", "1")}},
         kov_invalid_handle,
         "\"uuid\" 00000001-0000-4000-8000-0000002e5d94 is reserved"},
        {"reserved uuid",
         {{"manifest.json", manifest("00000002-0000-4000-8000-0000002e5d94", "1")}},
         kov_invalid_handle,
         "is reserved for the system"},
        {"no manifest", {{"other.json", "{}"}}, kov_fail, "the bundle has no manifest.json"},
        {"not a uuid",
         {{"manifest.json", manifest("12345", "1")}},
         kov_fail,
         "\"uuid\" is missing"},
        {"type with a capital",
         {{"manifest.json", manifest(kUuid, "1", "\"appType\":\"Clockface\"")}},
         kov_fail,
         "\"appType\""},
        {"manifest over 1024 bytes",
         {{"manifest.json", manifest(kUuid, "1", "\"pad\":\"" + std::string(1100, 'p') + "\"")}},
         kov_fail,
         "more than 1024"},
    };
    // Taken once for all cases: if one bundle changed the record, that case and the ones after it
    // would fail.
    OvAppmgrInfo before = apptest::info();
    for (const auto &c : cases) {
        Listener listener;
        EXPECT_EQ(apptest::install(make_bundle("check", c.files)), c.expected) << c.label;
        std::string reason = Ovsys_PkgMgr_GetLastFailure()->detail;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.label << ": " << reason;
        // Not even the install-starting event is sent, which separates these checks from a failure
        // in an install step, where InstallFailed is announced.
        EXPECT_TRUE(listener.take().empty()) << c.label;
        OvAppmgrInfo after = apptest::info();
        EXPECT_EQ(memcmp(&before, &after, sizeof before), 0) << c.label;
    }
}

TEST_F(Install, AJavaScriptBundleHoldsAtMostTenMebibytes) {
    std::string text = manifest(kUuid, "1");
    const uint32_t limit = 0xA00000;
    // The limit is 10 x 1024 x 1024 = 10,485,760 bytes and includes the manifest, so the filler is
    // that much less the manifest's length. A run of zeros deflates to very little, so it is the
    // inflated size that counts.
    std::string filler(limit - text.size(), '\0');
    EXPECT_EQ(apptest::install(make_bundle("big", {{"manifest.json", text}, {"fill.bin", filler}})),
              kov_ok);
    // Both bundles carry build 1. Without a fresh database the second would be the same build of
    // an installed app and not a first install.
    apptest::fresh_database();
    filler.push_back('\0');
    EXPECT_EQ(apptest::install(make_bundle("big", {{"manifest.json", text}, {"fill.bin", filler}})),
              kOvPkgMgrTooLarge);
}

// Entries whose declared sizes add up past 4 GiB (which a 32-bit sum would wrap to a small
// total) are refused: the sizes they declare are not the sizes they inflate to.
TEST_F(Install, EntrySizesThatWouldWrapAreRefused) {
    // A run of one letter compresses well, so both entries are deflated, which the loop below
    // checks before it patches them.
    std::string filler(3000, 'f');
    Bundle bundle = make_bundle(
        "wrap", {{"manifest.json", manifest(kUuid, "1")}, {"a.bin", filler}, {"b.bin", filler}});
    std::string bytes = ovtest::read_file(bundle.host);
    // The directory sizes of the two deflated entries become 2 GiB each.
    size_t at = 0;
    for (int entry = 0; entry < 3; entry++) {
        // Finds the next central directory header by its signature. Starting at at + 1 steps past
        // the header found in the previous round.
        at = bytes.find(std::string("PK\x01\x02", 4), at + 1);
        ASSERT_NE(at, std::string::npos);
        // The first header belongs to manifest.json, which keeps its true size.
        if (entry == 0) continue;
        ASSERT_EQ(bytes[at + 10], 8) << "a deflated entry";
        // Offset 24 of a directory header holds the uncompressed size, little-endian, so these
        // bytes read as 0x80000000. Two of them add up to 2^32, which a 32-bit sum would take for
        // 0, leaving only the manifest's size. The length 4 is given because the literal begins
        // with a zero byte.
        bytes.replace(at + 24, 4, std::string("\x00\x00\x00\x80", 4));
    }
    ASSERT_TRUE(ovtest::write_file(bundle.host, bytes));
    EXPECT_EQ(apptest::install(bundle), kov_fail);
    // The message names a.bin, the first of the two patched entries.
    EXPECT_NE(std::string(Ov_AppBundle_GetLastError()).find("a.bin"), std::string::npos)
        << Ov_AppBundle_GetLastError();
    EXPECT_EQ(apptest::id_of(kUuid), kOvAppIdNone);
}

// A failure in an install step rolls the whole install back: nothing of the app stays.
TEST_F(Install, AFailedInstallLeavesNothingBehind) {
    // The first three cases fail on what the manifest says, the last three on the path of the
    // second entry. Both kinds pass the early checks and fail only once the install has begun.
    const struct {
        const char *label;
        const char *entry;
        std::string text;
        eOvStatus expected;
        const char *reason;
    } cases[] = {
        {"no name", "a.js", "{\"uuid\":\"" + std::string(kUuid) + "\",\"buildId\":\"1\"}", kov_fail,
         "\"name\" is missing"},
        {"no build id", "a.js", "{\"name\":\"N\",\"uuid\":\"" + std::string(kUuid) + "\"}",
         kov_fail, "\"buildId\" is missing"},
        {"build id with trailing text", "a.js", manifest(kUuid, "12abc"), kov_fail,
         "\"buildId\" is missing or is not a number"},
        // Entry names that would leave the asset folder (patched in below).
        {"parent folder", "zz/evil.txt", manifest(kUuid, "1"), (eOvStatus)41,
         "the entry path ../evil.txt would leave"},
        {"absolute path", "zevil.txt", manifest(kUuid, "1"), (eOvStatus)41, "/evil.txt"},
        {"backslash", "z_evil.txt", manifest(kUuid, "1"), (eOvStatus)41, "would leave"},
    };
    for (const auto &c : cases) {
        apptest::fresh_database();
        Bundle bundle = make_bundle("broken", {{"manifest.json", c.text}, {c.entry, "payload"}});
        std::string label = c.label;
        // Each replacement is as long as the text it replaces, so the offsets and lengths recorded
        // in the archive still hold. The label selects the patch, so a case that is renamed has to
        // be renamed here too.
        if (label == "parent folder") apptest::patch_file(bundle.host, "zz/", "../");
        if (label == "absolute path") apptest::patch_file(bundle.host, "zevil", "/evil");
        if (label == "backslash") apptest::patch_file(bundle.host, "z_evil", "z\\evil");
        Listener listener;
        EXPECT_EQ(apptest::install(bundle), c.expected) << c.label;
        std::string reason = Ovsys_PkgMgr_GetLastFailure()->detail;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.label << ": " << reason;
        auto codes = Listener::codes(listener.take());
        // InstallFailed is searched for and not expected at a fixed place, because the cases fail
        // at different steps and may send different events before it.
        EXPECT_NE(std::find(codes.begin(), codes.end(), kOvAppmgrEventInstallFailed), codes.end())
            << c.label;
        OvAppmgrInfo info = apptest::info();
        // A first install after fresh_database gets id 1, so bit 1 and the folder apps/1 are where
        // remains would show.
        EXPECT_FALSE(OvUtil_Bits128_Test(&info.registered, 1)) << c.label;
        EXPECT_EQ(OvUtil_Bits128_Count(&info.pending), 0u) << c.label;
        EXPECT_EQ(apptest::id_of(kUuid), kOvAppIdNone) << c.label;
        EXPECT_FALSE(ovtest::exists(ovtest::host("apps/1"))) << c.label;
        EXPECT_FALSE(ovtest::exists(ovtest::host("apps/evil.txt"))) << c.label;
        EXPECT_FALSE(ovtest::exists("/evil.txt")) << c.label;
    }
}

// The count is written straight into the record without 39 apps being there. The limit therefore
// goes by the stored count and not by the number of registered ids.
TEST_F(Install, ACountOf39AppsRefusesANewOneInStart) {
    OvAppmgrInfo info = apptest::info();
    info.app_count = 39;
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    Listener listener;
    EXPECT_EQ(apptest::install(make_bundle("full", {{"manifest.json", manifest(kUuid, "1")}})),
              kOvAppmgrNoFreeId);
    auto codes = Listener::codes(listener.take());
    // Announced, refused, rolled back (the id was pending) and cleaned up.
    EXPECT_EQ(codes.front(), kOvAppmgrEventInstallStarting);
    EXPECT_NE(std::find(codes.begin(), codes.end(), kOvAppmgrEventRemoved), codes.end());
    info = apptest::info();
    EXPECT_EQ(OvUtil_Bits128_Count(&info.pending), 0u);
    EXPECT_FALSE(OvUtil_Bits128_Test(&info.registered, 1));
}

TEST_F(Install, AnInstallCleansUpWhatAnEarlierFailedOneLeft) {
    // An install interrupted after start: id 5 pending, with files.
    OvAppmgrInfo info = apptest::info();
    // A pending bit with no finished install behind it is how the database shows an interrupted
    // one. The folder made below gives the clean-up something to delete.
    OvUtil_Bits128_SetBit(&info.pending, 5);
    ASSERT_EQ(Ovsys_Appmgr_WriteInfo(&info), kov_ok);
    ASSERT_EQ(OvUtil_File_MkdirP("/system/apps/5/assets/", 0), kov_ok);
    ASSERT_EQ(apptest::install(make_bundle("clean", {{"manifest.json", manifest(kUuid, "1")}})),
              kov_ok);
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/5")));
    info = apptest::info();
    EXPECT_FALSE(OvUtil_Bits128_Test(&info.pending, 5));
    // The new app gets the lowest free id, 1, whether or not 5 was still marked when the install
    // began.
    EXPECT_EQ(apptest::id_of(kUuid), 1u);
}

TEST_F(Install, RemovalTakesEverythingTheAppOwned) {
    ASSERT_EQ(apptest::install(
                  make_bundle("gone", {{"manifest.json", manifest(kUuid, "1")}, {"x.js", "x"}})),
              kov_ok);
    // The second app is there to show that the removal is limited to the one id: its uuid still
    // has to resolve at the end.
    ASSERT_EQ(
        apptest::install(make_bundle("stays", {{"manifest.json", manifest(kOtherUuid, "1")}})),
        kov_ok);
    uint32_t id = apptest::id_of(kUuid);
    uint16_t count = apptest::info().app_count;
    Listener listener;
    ASSERT_EQ(Ovsys_Appmgr_RemoveApp(id), kov_ok);
    auto events = listener.take();
    EXPECT_EQ(Listener::codes(events),
              (std::vector<int16_t>{kOvAppmgrEventRemoving, kOvAppmgrEventRemovalPending,
                                    kOvAppmgrEventRemoved}));
    EXPECT_EQ(events.front().app_id, id) << "the removal is announced while the app is known";
    EXPECT_EQ(apptest::id_of(kUuid), kOvAppIdNone);
    char name[kOvAppmgrNameSize];
    // The database answers that the property is missing, so no record of the old app can be read
    // by whatever gets this id next.
    EXPECT_EQ(Ovsys_Appmgr_GetName(id, name), kOvAppmgrPropertyMissing);
    char icon[128];
    EXPECT_EQ(Ovsys_Appmgr_GetIconFile(id, icon), kOvAppmgrPropertyMissing);
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/" + std::to_string(id))));
    OvAppmgrInfo info = apptest::info();
    EXPECT_EQ(info.app_count, count - 1);
    EXPECT_FALSE(OvUtil_Bits128_Test(&info.registered, id));
    EXPECT_NE(apptest::id_of(kOtherUuid), kOvAppIdNone);

    // An id that holds no app: announced with no local id, its bits cleared all the same.
    ASSERT_EQ(Ovsys_Appmgr_RemoveApp(9), kov_ok);
    events = listener.take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].app_id, kOvAppIdNone);
}

TEST_F(Install, AClockFaceTheUserChoseBecomesActiveOnceInstalled) {
    // Two settings are involved: the clock face the user selected, and the active one. The active
    // one starts as another uuid, so the check at the end can pass only if the install changed it.
    OvUuid chosen = apptest::uuid_of(kUuid);
    ASSERT_EQ(OvSystemSettings_Put(kov_system_setting_user_selected_clockface, chosen.bytes, 16),
              kov_ok);
    OvUuid other = apptest::uuid_of(kOtherUuid);
    ASSERT_EQ(OvSystemSettings_Put(kov_system_setting_active_clockface, other.bytes, 16), kov_ok);
    ASSERT_EQ(apptest::install(make_bundle(
                  "face", {{"manifest.json", manifest(kUuid, "1", "\"appType\":\"clockface\"")}})),
              kov_ok);
    OvUuid active;
    ASSERT_EQ(OvSystemSettings_Get(kov_system_setting_active_clockface, active.bytes, 16), kov_ok);
    EXPECT_TRUE(OvUtil_Uuid_IsEqual(&active, &chosen));
}

// Everything the installed version of an app is made of: its records, its files (path and
// bytes), its id and the count.
struct InstalledState {
    // The lists are compared in order. That works for files because list_files sorts each folder,
    // so the order in which the file system returns names does not matter.
    apptest::Files files;
    std::vector<std::pair<uint16_t, std::string>> records;
    uint32_t id;
    uint16_t count;
    bool operator==(const InstalledState &other) const {
        return files == other.files && records == other.records && id == other.id &&
               count == other.count;
    }
};

// Adds each file below the folder with its path relative to the starting point: the folder img
// under an empty prefix gives "img/a.png". Empty folders leave no trace in the list, and a folder
// that cannot be opened adds nothing.
void list_files(const std::string &host, const std::string &prefix, apptest::Files *out) {
    DIR *folder = opendir(host.c_str());
    if (!folder) return;
    std::vector<std::string> names;
    while (struct dirent *item = readdir(folder)) {
        std::string name = item->d_name;
        // Without this test the recursion would enter "." again and again and never end.
        if (name != "." && name != "..") names.push_back(name);
    }
    // The folder is read to the end and closed before the recursion, so only one is open at a time
    // however deep the tree is.
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string path = host + "/" + name;
        if (ovtest::is_folder(path)) {
            list_files(path, prefix + name + "/", out);
        } else {
            out->push_back({prefix + name, ovtest::read_file(path)});
        }
    }
}

InstalledState installed_state(const char *uuid) {
    InstalledState state;
    state.id = apptest::id_of(uuid);
    state.count = apptest::info().app_count;
    list_files(ovtest::host("apps/" + std::to_string(state.id)), "", &state.files);
    // Records are taken as property number and raw bytes, so a changed value shows up whatever its
    // type.
    tOvAppmgrRecords records;
    EXPECT_EQ(Ovsys_Appmgr_SaveRecords(state.id, &records), kov_ok);
    for (const auto &record : records) state.records.push_back({record.property, record.bytes});
    return state;
}

// Only a first install is removed when it fails: an upgrade that fails at any step leaves the
// installed version as it was, and says why.
TEST_F(Install, AFailedUpgradeKeepsTheInstalledVersion) {
    const struct {
        const char *label;
        apptest::Files files;
        eOvStatus expected;
        const char *reason;
    } cases[] = {
        {"a partial update deleting a file the app lacks",
         {{"manifest.json", manifest(kUuid, "2")},
          {"main.js", "new"},
          {".partial.json", "{\"delete\":[\"img/none.png\"]}"}},
         kOvPkgMgrRemoveFailed,
         "deletes img/none.png"},
        {"a manifest without a name",
         {{"manifest.json", "{\"uuid\":\"" + std::string(kUuid) + "\",\"buildId\":\"2\"}"},
          {"main.js", "new"}},
         kov_fail,
         "\"name\" is missing"},
        {"an entry path leaving the app's folder",
         {{"manifest.json", manifest(kUuid, "2")}, {"main.js", "new"}, {"zz/evil.txt", "x"}},
         (eOvStatus)41,
         "would leave"},
        // The partial update writes main.js anew over the installed one before it fails: the
        // kept version's main.js must still read "old".
        {"a partial update that replaces a file, then leaves the app's folder",
         {{"manifest.json", manifest(kUuid, "2")},
          {".partial.json", "{\"delete\":[\"img/a.png\"]}"},
          {"main.js", "new"},
          {"zz/evil.txt", "x"}},
         (eOvStatus)41,
         "would leave"},
    };
    // Each round installs version 1 afresh, lets one upgrade fail, compares the state before and
    // after, and then shows that version 3 still goes in.
    for (const auto &c : cases) {
        apptest::fresh_database();
        ASSERT_EQ(apptest::install(make_bundle(
                      "v1", {{"manifest.json", manifest(kUuid, "1", "\"iconFile\":\"i.png\"")},
                             {"main.js", "old"},
                             {"img/a.png", "A"}})),
                  kov_ok);
        // Keeps the stored flag equal to that of the bundles. If they differed, the update would
        // be answered as already installed and no upgrade step would run.
        ASSERT_EQ(Ovsys_Appmgr_SetSideloaded(apptest::id_of(kUuid), 1), kov_ok);
        // Taken after the flag is set, since the records are part of what is compared.
        InstalledState before = installed_state(kUuid);
        // An empty list would make the comparison below pass without showing anything about the
        // files.
        ASSERT_FALSE(before.files.empty());

        Bundle update = make_bundle("v2", c.files);
        // The label decides whether the entry name is patched: "leaving" and "leaves" both contain
        // "leav". A reworded label without it would leave the path zz/evil.txt unpatched, and the
        // update would not fail as expected.
        if (std::string(c.label).find("leav") != std::string::npos)
            apptest::patch_file(update.host, "zz/", "../");
        Listener listener;
        EXPECT_EQ(apptest::install(update), c.expected) << c.label;
        std::string reason = Ovsys_PkgMgr_GetLastFailure()->detail;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.label << ": " << reason;
        auto codes = Listener::codes(listener.take());
        EXPECT_NE(std::find(codes.begin(), codes.end(), kOvAppmgrEventInstallFailed), codes.end())
            << c.label;
        EXPECT_EQ(std::find(codes.begin(), codes.end(), kOvAppmgrEventRemoved), codes.end())
            << c.label << ": the app was not removed";

        InstalledState after = installed_state(kUuid);
        EXPECT_TRUE(after == before) << c.label;
        EXPECT_TRUE(Ovsys_Appmgr_IsAppInstalled(before.id)) << c.label;
        OvAppmgrInfo info = apptest::info();
        // An install cleans up ids that are still pending together with their files, so a bit left
        // here would put the kept version in line for deletion.
        EXPECT_EQ(OvUtil_Bits128_Count(&info.pending), 0u) << c.label;
        EXPECT_EQ(OvUtil_Bits128_Count(&info.upgrade), 0u) << c.label;
        uint64_t build_id = 0;
        // The build id is asked for separately because it is answered from a cache, which could
        // still hold the failed version's 2 while the stored records are right again.
        ASSERT_EQ(Ovsys_Appmgr_GetBuildId(before.id, &build_id), kov_ok);
        EXPECT_EQ(build_id, 1u) << c.label << ": the cache holds the kept version";
        EXPECT_FALSE(ovtest::exists(ovtest::host("staging/upgrade"))) << c.label;
        // The kept version still upgrades.
        ASSERT_EQ(apptest::install(make_bundle("v3", {{"manifest.json", manifest(kUuid, "3")}})),
                  kov_ok)
            << c.label;
        EXPECT_EQ(apptest::id_of(kUuid), before.id) << c.label;
    }
}

// The app's own files are the app's: an upgrade that fails puts back what it replaced and
// nothing else, so what the app wrote while the upgrade ran (it may be launched from outside
// meanwhile) stays. Its files are replaced as apps save, by a new file under the old name.
std::string s_saving_folder;
// Takes the place of the asset step. It acts as the app saving its files in the middle of the
// upgrade, then fails to force the roll-back. The folder comes from a global because the step
// receives only the install.
eOvStatus prv_save_then_fail(sOvPkgMgrInstall *) {
    ovtest::remove_tree(s_saving_folder + "/state.txt");
    EXPECT_TRUE(ovtest::write_file(s_saving_folder + "/state.txt", "saved during the upgrade"));
    EXPECT_TRUE(ovtest::write_file(s_saving_folder + "/new.txt", "made during the upgrade"));
    return kov_fail;
}

TEST_F(Install, AFailedUpgradeLeavesTheAppsOwnFilesAsTheAppLastWroteThem) {
    ASSERT_EQ(apptest::install(make_bundle(
                  "own1", {{"manifest.json", manifest(kUuid, "1")}, {"main.js", "old"}})),
              kov_ok);
    uint32_t id = apptest::id_of(kUuid);
    s_saving_folder = ovtest::host("apps/" + std::to_string(id) + "/private/data");
    ASSERT_EQ(system(("mkdir -p " + s_saving_folder).c_str()), 0);
    ASSERT_TRUE(ovtest::write_file(s_saving_folder + "/state.txt", "saved before"));
    // A copy of the step table, so that replacing one step affects this install alone and not the
    // table other installs use.
    OvBundleTypeSteps type = *Ovsys_PkgMgr_AppBundleType();
    type.install_assets_to_filesystem = prv_save_then_fail;
    OvAppBundle bundle;
    memset(&bundle, 0, sizeof bundle);
    ASSERT_EQ(Ov_AppBundle_Open(
                  make_bundle("own2", {{"manifest.json", manifest(kUuid, "2")}, {"main.js", "new"}})
                      .device.c_str(),
                  &bundle),
              kov_ok);
    // The test calls InstallBundle directly to pass its own step table, so it takes and releases
    // the package manager's lock itself.
    Ovsys_PkgMgr_Lock();
    EXPECT_EQ(Ovsys_PkgMgr_InstallBundle(&bundle, &type, kOvPkgMgrClientSideload), kov_fail);
    Ovsys_PkgMgr_Unlock();
    Ov_AppBundle_Close(&bundle);
    EXPECT_EQ(ovtest::read_file(asset(id, "main.js")), "old") << "the installed version is back";
    // A roll-back that restored the whole app folder would bring back "saved before" here and
    // remove new.txt, losing what the app had written.
    EXPECT_EQ(ovtest::read_file(s_saving_folder + "/state.txt"), "saved during the upgrade");
    EXPECT_EQ(ovtest::read_file(s_saving_folder + "/new.txt"), "made during the upgrade");
    EXPECT_TRUE(Ovsys_Appmgr_IsAppInstalled(id));
}

// What an upgrade replaces (the old assets, the copy it kept of them) is moved aside, not left
// in the app's folder, and goes when the discarded folders are emptied.
TEST_F(Install, WhatAnUpgradeReplacesWaitsAsideUntilEmptied) {
    const std::string discard = ovtest::host("staging/discard");
    // Empties what earlier installs left, so that the copies counted below come from this test
    // alone.
    Ovsys_PkgMgr_EmptyDiscarded();
    ASSERT_EQ(apptest::install(make_bundle(
                  "aside1", {{"manifest.json", manifest(kUuid, "1")}, {"old.txt", "old"}})),
              kov_ok);
    uint32_t id = apptest::id_of(kUuid);
    ASSERT_EQ(apptest::install(make_bundle(
                  "aside2", {{"manifest.json", manifest(kUuid, "2")}, {"new.txt", "new"}})),
              kov_ok);
    EXPECT_FALSE(ovtest::exists(asset(id, "old.txt")));
    EXPECT_EQ(ovtest::read_file(asset(id, "new.txt")), "new");
    apptest::Files aside;
    list_files(discard, "", &aside);
    // Matches by the end of the path because the names of the folders in the discard area are not
    // fixed here. The suffix is 8 characters long, so a longer path means that the file lies
    // inside some folder.
    size_t old_copies = std::count_if(aside.begin(), aside.end(), [](const auto &file) {
        return file.first.size() > 8 && file.first.ends_with("/old.txt") && file.second == "old";
    });
    EXPECT_EQ(old_copies, 2u) << "the replaced assets and the upgrade's copy of them";
    // The app's own upgrade copy has already left the staging area at this point, while the
    // discarded files still wait.
    EXPECT_FALSE(ovtest::exists(ovtest::host("staging/upgrade/" + std::to_string(id))));

    Ovsys_PkgMgr_EmptyDiscarded();
    aside.clear();
    list_files(discard, "", &aside);
    // The text after << is evaluated only when the check fails, and then the list has a first
    // element to name.
    EXPECT_TRUE(aside.empty()) << aside.size() << " files left, the first " << aside[0].first;
    EXPECT_FALSE(ovtest::exists(ovtest::host("staging/upgrade"))) << "the emptied copies' folder";
    // Emptying must not reach the live assets, which lie outside the discard folder.
    EXPECT_EQ(ovtest::read_file(asset(id, "new.txt")), "new");
}

TEST_F(Install, ASameBuildIsToldApartByItsFiles) {
    Bundle bundle = make_bundle("same", {{"manifest.json", manifest(kUuid, "4")}, {"a.js", "one"}});
    ASSERT_EQ(apptest::install(bundle), kov_ok);
    uint32_t id = apptest::id_of(kUuid);
    // All cases carry build 4, so the build id cannot tell them apart. They differ from the
    // installed files by nothing, by content, by an added file and by a missing one.
    const struct {
        const char *label;
        apptest::Files files;
        bool same;
    } cases[] = {
        {"the same files", {{"manifest.json", manifest(kUuid, "4")}, {"a.js", "one"}}, true},
        {"a changed file", {{"manifest.json", manifest(kUuid, "4")}, {"a.js", "two"}}, false},
        {"a file more",
         {{"manifest.json", manifest(kUuid, "4")}, {"a.js", "one"}, {"b.js", "b"}},
         false},
        {"a file less", {{"manifest.json", manifest(kUuid, "4")}}, false},
    };
    for (const auto &c : cases) {
        Bundle other = make_bundle("other", c.files);
        // The install gives the same answer in every case and changes nothing, so each case is
        // compared with the files of the first bundle. Whoever needs to know whether the files
        // differ has to ask BundleMatchesInstalled.
        EXPECT_EQ(apptest::install(other), kOvPkgMgrAlreadyInstalled) << c.label;
        OvAppBundle handle;
        memset(&handle, 0, sizeof handle);
        ASSERT_EQ(Ov_AppBundle_Open(other.device.c_str(), &handle), kov_ok);
        EXPECT_EQ(Ovsys_PkgMgr_BundleMatchesInstalled(&handle, id), c.same) << c.label;
        Ov_AppBundle_Close(&handle);
    }
}

// The runtime is there straight after fresh_database, without an install, and the count of other
// apps is still 0.
TEST_F(Install, TheBuiltInRuntimeIsRegisteredAndNotCounted) {
    EXPECT_TRUE(Ovsys_Appmgr_IsAppInstalled(kBuiltinId));
    char name[kOvAppmgrNameSize];
    ASSERT_EQ(Ovsys_Appmgr_GetName(kBuiltinId, name), kov_ok);
    EXPECT_STREQ(name, "RunJS");
    // The two counts are kept apart, so the runtime does not use up room under the limit on
    // installed apps.
    uint32_t non_builtin = 0, builtin = 0;
    ASSERT_EQ(Ovsys_Appmgr_GetNonBuiltinAppCount(&non_builtin), kov_ok);
    ASSERT_EQ(Ovsys_Appmgr_GetBuiltinAppCount(&builtin), kov_ok);
    EXPECT_EQ(non_builtin, 0u);
    EXPECT_EQ(builtin, 1u);
    OvUuid uuid;
    ASSERT_EQ(Ovsys_Appmgr_GetAppUuid(kBuiltinId, &uuid), kov_ok);
    char text[kOvUuidTextSize];
    EXPECT_STREQ(OvUtil_Uuid_ToString(&uuid, text), "000013ff-0000-4000-8000-0000002e5d94");
    char path[128];
    // The binary lies in a system folder of its own and not under apps/111, so the path cannot be
    // worked out from the id.
    ASSERT_EQ(Ovsys_Appmgr_GetBinaryPath(kBuiltinId, path), kov_ok);
    EXPECT_STREQ(path, "/system/runjs/runjs.elf");
    // The assets path names folder 112 although the runtime's id is 111, so callers have to ask
    // for it and not build it from the id.
    ASSERT_EQ(Ovsys_Appmgr_GetAssetsPath(kBuiltinId, path), kov_ok);
    EXPECT_STREQ(path, "/system/apps/112/assets/Resources/runjs/");
}

} // namespace
