// App bundles: the ZIP reader (opening, damaged and unsupported archives, the entry walk, stored
// and deflated reads) and the manifest and partial-update list read through the bundle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appmgmt/ovsys_permission_migration.h"
#include "appmgmt_test_support.h"

using apptest::Bundle;
using apptest::make_bundle;
using apptest::manifest;

namespace {

// This initialiser runs during static initialisation, before any test body starts, so the tests
// below can assume that the system is already installed.
const bool s_ready = apptest::install_system();

constexpr const char *kUuid = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

// An open bundle that closes itself.
struct Open {
    // The handle is cleared before the open, padding included, so a refused open can later be
    // compared byte by byte with a zeroed one. The destructor closes only what was really opened.
    // An Open must not be copied, because both copies would then close the same bundle.
    OvAppBundle bundle;
    eOvStatus status;
    explicit Open(const std::string &device) {
        memset(&bundle, 0, sizeof bundle);
        status = Ov_AppBundle_Open(device.c_str(), &bundle);
    }
    ~Open() {
        if (status == kov_ok) Ov_AppBundle_Close(&bundle);
    }
};

// Rewinding first makes the result independent of how far an earlier walk got. The one record is
// filled anew on each step, so its name is copied into a string before the next call. An empty
// vector means that the walk had nothing to show.
std::vector<std::string> entry_names(OvAppBundle *bundle) {
    std::vector<std::string> names;
    OvBundleEntryRecord record;
    Ov_AppBundle_RewindEntries(bundle);
    while (Ov_AppBundle_NextEntry(bundle, &record)) names.push_back(record.name);
    Ov_AppBundle_EndEntries(bundle);
    return names;
}

// Sets a u16 field of the first central-directory header (8 is the flags).
void patch_central_u16(const std::string &host, size_t field, uint16_t value) {
    std::string bytes = ovtest::read_file(host);
    // The four bytes are the ZIP signature of a central-directory header, and field offsets count
    // from its first byte. The search takes the first match in the file, which is the header of
    // the first entry as long as no entry's own data contains these bytes.
    size_t at = bytes.find(std::string("PK\x01\x02", 4));
    // A failed assertion here returns from this helper only. The test that called it carries on
    // with an unpatched archive and reports its own failure as well.
    ASSERT_NE(at, std::string::npos);
    // ZIP fields are little-endian, so the low byte goes first: 6000 is 0x1770 and is written as
    // 70 17. In a four-byte field the upper two bytes keep their value, so the new number is exact
    // only where they were zero.
    bytes[at + field] = (char)(value & 0xFF);
    bytes[at + field + 1] = (char)(value >> 8);
    ASSERT_TRUE(ovtest::write_file(host, bytes));
}

TEST(Bundle, DamagedAndUnsupportedArchivesAreRefusedWhole) {
    const std::string content = "stored content that the check reads";
    struct Case {
        const char *label;
        // This is a plain function pointer, so the lambdas in the table can capture nothing. They
        // get the archive's path and the stored text as arguments instead.
        void (*spoil)(const std::string &host, const std::string &content);
        eOvStatus expected;
    };
    // The intact row proves that the archive opens before anything is done to it, so each refusal
    // comes from the row's own change. In the central header, offset 8 holds the flags, where bit
    // 0 means encryption and bit 3 a data descriptor. Offset 10 holds the method, and 12 is
    // neither stored (0) nor deflated (8).
    const Case cases[] = {
        {"intact", [](const std::string &, const std::string &) {}, kov_ok},
        {"not a zip",
         [](const std::string &host, const std::string &) {
             ASSERT_TRUE(ovtest::write_file(host, "just some text, no archive"));
         },
         kov_invalid_handle},
        {"a one-byte comment",
         [](const std::string &host, const std::string &) {
             std::string bytes = ovtest::read_file(host);
             // An archive without a comment ends in a two-byte comment length, low byte first.
             // Setting that byte to 1 and appending one character gives an archive that is well
             // formed by the ZIP format, yet the reader is expected to refuse it.
             bytes[bytes.size() - 2] = 1;
             ASSERT_TRUE(ovtest::write_file(host, bytes + "c"));
         },
         kov_fail},
        {"truncated",
         [](const std::string &host, const std::string &) {
             std::string bytes = ovtest::read_file(host);
             // The end record of an archive without a comment is 22 bytes long, so cutting 10
             // leaves its signature and first fields in place but not the whole record.
             ASSERT_TRUE(ovtest::write_file(host, bytes.substr(0, bytes.size() - 10)));
         },
         kov_fail},
        {"stored data that fails its CRC",
         [](const std::string &host, const std::string &content) {
             // The replacement has the same six-letter length as the text it covers. No offset or
             // size moves, and the CRC-32 is the one thing that no longer agrees.
             apptest::patch_file(host, content.substr(0, 6), "STORED");
         },
         kov_fail},
        {"a data descriptor",
         [](const std::string &host, const std::string &) { patch_central_u16(host, 8, 1u << 3); },
         kov_fail},
        {"encryption",
         [](const std::string &host, const std::string &) { patch_central_u16(host, 8, 1); },
         kov_fail},
        {"another method",
         [](const std::string &host, const std::string &) { patch_central_u16(host, 10, 12); },
         kov_fail},
    };
    for (const Case &c : cases) {
        // The archive is built again for each case, so no damage carries over to the next one. The
        // "-0" option makes zip store the text uncompressed, and the CRC case depends on that
        // because it looks for the plain text inside the file.
        Bundle bundle = make_bundle("spoilt", {{"a.txt", content}}, "-0");
        c.spoil(bundle.host, content);
        Open open(bundle.device);
        EXPECT_EQ(open.status, c.expected) << c.label;
        if (open.status != kov_ok) {
            // Comparing whole structures with memcmp also compares padding bytes. That works
            // because both sides were filled by memset, not by member initialisers.
            OvAppBundle zero;
            memset(&zero, 0, sizeof zero);
            EXPECT_EQ(memcmp(&open.bundle, &zero, sizeof zero), 0) << c.label << ": left zeroed";
        }
    }
    OvAppBundle bundle;
    memset(&bundle, 0, sizeof bundle);
    EXPECT_EQ(Ov_AppBundle_Open("/system/staging/no_such_bundle.zip", &bundle), kov_fail);
    // One byte over the limit is answered with kov_invalid_param, which sets a bad argument apart
    // from the kov_fail of an archive that cannot be read.
    EXPECT_EQ(
        Ov_AppBundle_OpenAt("/system/staging/spoilt.zip", 0, kOvAppBundleMaxSize + 1, &bundle),
        kov_invalid_param);
    EXPECT_EQ(Ov_AppBundle_Open(nullptr, &bundle), kov_invalid_param);
    // Operations on a closed handle.
    OvUuid uuid;
    // None of the refused opens filled the handle, so it is still all zero and counts as closed.
    // The getters must cope with that: one reports failure, the other a count of 0.
    EXPECT_EQ(Ov_AppBundle_GetUuid(&bundle, &uuid), kov_fail);
    EXPECT_EQ(Ov_AppBundle_GetEntryCount(&bundle), 0u);
}

// Deflated entries are checked at open as stored ones are: their CRC-32 and their declared size.
TEST(Bundle, DeflatedEntriesThatDoNotMatchTheirDirectoryAreRefused) {
    // The declared size is 5000, or 0x1388, so the upper half of the four-byte size field is zero.
    // Patching the lower half alone therefore sets the whole size to 100 or 6000.
    const std::string content(5000, 'x'); // compressible: zip deflates it
    const struct {
        const char *label;
        // Offset 16 is the CRC-32 and offset 24 the uncompressed size. With 100 declared, the
        // inflater produces more than it may and is stopped on the way. With 6000 it ends after
        // 5000 bytes, and the final check finds the shortfall.
        size_t field; // in the central-directory header
        uint16_t value;
        const char *reason;
    } cases[] = {
        {"the CRC-32 differs", 16, 0x1234, "fails its size or CRC-32 check"},
        {"it inflates past its declared size", 24, 100, "inflates past its declared size"},
        {"it inflates short of its declared size", 24, 6000, "fails its size or CRC-32 check"},
    };
    for (const auto &c : cases) {
        Bundle bundle = make_bundle("deflated", {{"big.txt", content}});
        patch_central_u16(bundle.host, c.field, c.value);
        Open open(bundle.device);
        EXPECT_EQ(open.status, kov_fail) << c.label;
        // All three cases return the same status, so only the error text tells which check refused
        // the archive. It is read straight after the open, before another bundle call can replace
        // it.
        EXPECT_NE(std::string(Ov_AppBundle_GetLastError()).find(c.reason), std::string::npos)
            << c.label << ": " << Ov_AppBundle_GetLastError();
    }
}

// A name cut to the reader's 63 characters would install under another name, and two names that
// share their first 63 characters would become one file.
TEST(Bundle, NamesLongerThanTheFieldAreRefused) {
    const std::string prefix(63, 'n');
    // The first name has 68 characters. The next two have 64 each and differ only in the last, so
    // cutting them would make them equal. In the third case the folder alone takes 70, which shows
    // that the limit applies to the whole path and not to the file name.
    const apptest::Files cases[] = {
        {{prefix + "x.txt", "long"}},
        {{prefix + "a", "one"}, {prefix + "b", "two"}},
        {{std::string(70, 'd') + "/x.txt", "under a long folder"}},
    };
    for (const auto &files : cases) {
        Open open(make_bundle("long", files).device);
        EXPECT_EQ(open.status, kov_fail) << files[0].first;
        EXPECT_NE(std::string(Ov_AppBundle_GetLastError()).find("longer than 63"),
                  std::string::npos)
            << Ov_AppBundle_GetLastError();
    }
    // A name of exactly 63 characters is the longest that fits, which fixes the limit as "more
    // than 63" and catches an off-by-one in either direction.
    Open fits(make_bundle("fits", {{prefix, "63 characters"}}).device);
    ASSERT_EQ(fits.status, kov_ok);
    EXPECT_EQ(entry_names(&fits.bundle), std::vector<std::string>{prefix});
}

TEST(Bundle, TheEntryWalkSkipsFoldersAndTheRootUpdateList) {
    // Four files go in and a folder entry is added below, which makes the five that the count
    // reports. The walk leaves out the folder and the ".partial.json" at the root. The one under
    // "sub/" is an ordinary file and stays in.
    Bundle bundle = make_bundle("walk", {{"manifest.json", "{}"},
                                         {"dir/file.txt", "in a folder"},
                                         {".partial.json", "{\"delete\":[]}"},
                                         {"sub/.partial.json", "ordinary"}});
    // Folder entries as zip -r writes them.
    std::string command = "cd " + apptest::shell_quote(ovtest::host("staging")) +
                          " && mkdir -p folder && zip -q -X walk.zip folder && rmdir folder";
    // The folder entry has to be in the archive before it is opened. The empty folder exists on
    // disk just long enough for zip to record it.
    ASSERT_EQ(system(command.c_str()), 0);
    Open open(bundle.device);
    ASSERT_EQ(open.status, kov_ok);
    EXPECT_EQ(Ov_AppBundle_GetEntryCount(&open.bundle), 5u) << "every entry, folders too";
    EXPECT_EQ(entry_names(&open.bundle),
              (std::vector<std::string>{"manifest.json", "dir/file.txt", "sub/.partial.json"}));
    // The delete-list walk finds what the entry walk hides.
    EXPECT_EQ(Ov_AppBundle_ForEachPartialDelete(&open.bundle, nullptr, nullptr), kov_ok);
    // With no callback the delete-list walk still tells whether a list exists: kov_ok for an empty
    // one, kov_not_found for a bundle without the file.
    Open plain(make_bundle("plain", {{"manifest.json", "{}"}}).device);
    EXPECT_EQ(Ov_AppBundle_ForEachPartialDelete(&plain.bundle, nullptr, nullptr), kov_not_found);
}

TEST(Bundle, DeflatedEntriesReadInOrderOnly) {
    std::string text;
    for (int i = 0; i < 400; i++) text += "line " + std::to_string(i) + " of a compressible file\n";
    // The long text is worth compressing and "tiny" is not, so zip deflates the first entry and
    // stores the second. One archive thus exercises both ways of reading.
    Bundle bundle = make_bundle("deflate", {{"big.txt", text}, {"small.txt", "tiny"}});
    {
        Open open(bundle.device);
        ASSERT_EQ(open.status, kov_ok);
        OvBundleEntryRecord record;
        Ov_AppBundle_RewindEntries(&open.bundle);
        ASSERT_TRUE(Ov_AppBundle_NextEntry(&open.bundle, &record));
        ASSERT_EQ(record.size, text.size());
        char part[100];
        // Each read starts where the last one ended: at 0, at 100, then at 200 up to the end. A
        // deflated stream can only be continued forwards, so changing the order of these calls
        // would change what they return.
        ASSERT_EQ(Ov_AppBundle_ReadEntry(&open.bundle, &record, 0, 100, part), kov_ok);
        EXPECT_EQ(std::string(part, 100), text.substr(0, 100));
        ASSERT_EQ(Ov_AppBundle_ReadEntry(&open.bundle, &record, 100, 100, part), kov_ok);
        EXPECT_EQ(std::string(part, 100), text.substr(100, 100));
        std::string rest(text.size() - 200, '\0');
        ASSERT_EQ(
            Ov_AppBundle_ReadEntry(&open.bundle, &record, 200, (uint32_t)rest.size(), rest.data()),
            kov_ok);
        EXPECT_EQ(rest, text.substr(200));
        // The range is one byte longer than the entry, while the buffer holds only 100 bytes. The
        // request must therefore be refused before anything is written.
        EXPECT_EQ(Ov_AppBundle_ReadEntry(&open.bundle, &record, 0, (uint32_t)text.size() + 1, part),
                  kov_invalid_param);
        // The next entry is stored; its bytes come straight from the file.
        ASSERT_TRUE(Ov_AppBundle_NextEntry(&open.bundle, &record));
        // Reading three bytes from offset 1 of "tiny" gives "iny". For a stored entry the first
        // read may start anywhere, unlike for the deflated one.
        ASSERT_EQ(Ov_AppBundle_ReadEntry(&open.bundle, &record, 1, 3, part), kov_ok);
        EXPECT_EQ(std::string(part, 3), "iny");
        // Closed in the middle of an inflate: the inflater's memory goes back to its pool.
    }
    // A refused first read must not spoil the entry: a read from 0 still succeeds after it. Each
    // round then closes the bundle with only 100 bytes inflated, so an inflater that was not given
    // back would show up in a later round.
    for (int round = 0; round < 3; round++) {
        Open open(bundle.device);
        OvBundleEntryRecord record;
        Ov_AppBundle_RewindEntries(&open.bundle);
        ASSERT_TRUE(Ov_AppBundle_NextEntry(&open.bundle, &record));
        char part[100];
        // A first read that does not start at 0 yields nothing.
        EXPECT_EQ(Ov_AppBundle_ReadEntry(&open.bundle, &record, 100, 100, part), kov_fail);
        EXPECT_EQ(Ov_AppBundle_ReadEntry(&open.bundle, &record, 0, 100, part), kov_ok) << round;
    }
}

TEST(Bundle, CopyToWritesAndVerifiesTheBundleBytes) {
    Bundle bundle = make_bundle("copy", {{"manifest.json", manifest(kUuid, "1")}});
    Open open(bundle.device);
    ASSERT_EQ(open.status, kov_ok);
    ASSERT_EQ(Ov_AppBundle_CopyTo(&open.bundle, "/system/staging/copy.bin", 0, "wb"), kov_ok);
    // The copy must equal the archive byte for byte, so the whole files are compared and not just
    // their entries.
    EXPECT_EQ(ovtest::read_file(ovtest::host("staging/copy.bin")), ovtest::read_file(bundle.host));
    EXPECT_EQ(Ov_AppBundle_CopyTo(&open.bundle, "/nowhere/copy.bin", 0, "wb"), (eOvStatus)2857);
}

// One manifest key read through the bundle.
struct ManifestValue {
    eOvStatus status;
    uint64_t build_id;
    int32_t app_type;
    std::string name;
};

ManifestValue read_manifest(const std::string &text) {
    Open open(make_bundle("keys", {{"manifest.json", text}}).device);
    // The starting values tell "never read" apart from a real answer: an app type of -1 means that
    // the getter wrote nothing, while 0 is what an unknown type gives. The open's status is
    // returned if it failed, and is otherwise replaced by that of the build id.
    ManifestValue value = {open.status, 0, -1, ""};
    if (open.status != kov_ok) return value;
    value.status = Ov_AppBundle_GetBuildId(&open.bundle, &value.build_id);
    Ov_AppBundle_GetAppType(&open.bundle, &value.app_type);
    // The buffer holds the 30 characters that a name is cut to, plus the terminator.
    char name[31] = "";
    if (Ov_AppBundle_GetName(&open.bundle, name) == kov_ok) value.name = name;
    return value;
}

TEST(Manifest, KeysAreReadAsTheirTypes) {
    // The prefix chooses the base, so "0x10" is 16 and "010" is octal 8. The largest 64-bit value
    // is accepted and one more is refused. "-1" is refused too, not wrapped round. An empty string
    // counts as missing, which is a different status from a bad value.
    const struct {
        const char *build_id_member;
        eOvStatus status;
        uint64_t build_id;
    } build_ids[] = {
        {"\"buildId\":\"0x10\"", kov_ok, 16},
        {"\"buildId\":\"010\"", kov_ok, 8},
        {"\"buildId\":\"18446744073709551615\"", kov_ok, UINT64_MAX},
        {"\"buildId\":12", kov_ok, 12},
        {"\"buildId\":\"12abc\"", kOvAppBundleBadValue, 0},
        {"\"buildId\":\"-1\"", kOvAppBundleBadValue, 0},
        {"\"buildId\":\"18446744073709551616\"", kOvAppBundleBadValue, 0},
        {"\"buildId\":\"\"", kOvAppBundleMissing, 0},
        {"\"other\":1", kOvAppBundleMissing, 0},
    };
    for (const auto &c : build_ids) {
        ManifestValue value =
            read_manifest(std::string("{\"name\":\"n\",") + c.build_id_member + "}");
        EXPECT_EQ(value.status, c.status) << c.build_id_member;
        if (c.status == kov_ok) {
            EXPECT_EQ(value.build_id, c.build_id) << c.build_id_member;
        }
    }
    // A manifest without the key means an ordinary app. A value that is present but unknown gives
    // 0, and the comparison is case-sensitive, so "Clockface" is unknown.
    const struct {
        const char *member;
        int32_t type;
    } types[] = {
        {"\"x\":0", kOvAppTypeApp},
        {"\"appType\":\"app\"", kOvAppTypeApp},
        {"\"appType\":\"clockface\"", kOvAppTypeClockFace},
        {"\"appType\":\"Clockface\"", 0},
        {"\"appType\":\"watch\"", 0},
    };
    for (const auto &c : types)
        EXPECT_EQ(read_manifest(std::string("{") + c.member + "}").app_type, c.type) << c.member;

    // A name longer than 30 characters is cut; the app's own "name" is never a translation's,
    // wherever that stands in the text.
    EXPECT_EQ(read_manifest("{\"name\":\"" + std::string(40, 'a') + "\"}").name,
              std::string(30, 'a'));
    // The translation stands first here, so a search for the first "name" in the text would
    // wrongly return "Montre".
    EXPECT_EQ(read_manifest("{\"i18n\":{\"fr\":{\"name\":\"Montre\"}},\"name\":\"Watch\"}").name,
              "Watch");

    // The digits are those of kUuid in upper case, with the first hyphen missing and an extra one
    // at the end. Only the 32 hexadecimal digits count, not their case or the place of the
    // hyphens.
    Open open(make_bundle("uuid", {{"manifest.json",
                                    manifest("0F1E2D3C4B5A-6978-8796-A5B4C3D2E1F0-", "1")}})
                  .device);
    OvUuid uuid, expected = apptest::uuid_of(kUuid);
    ASSERT_EQ(Ov_AppBundle_GetUuid(&open.bundle, &uuid), kov_ok);
    EXPECT_TRUE(OvUtil_Uuid_IsEqual(&uuid, &expected));
}

TEST(Manifest, LocalesAndTheirNames) {
    Open open(make_bundle("i18n",
                          {{"manifest.json", manifest(kUuid, "1",
                                                      "\"i18n\":{\"en-US\":{\"name\":\"American\"},"
                                                      "\"fr\":{\"name\":\"Montre\"}}")}})
                  .device);
    int32_t count = 0;
    ASSERT_EQ(Ov_AppBundle_GetLocaleCount(&open.bundle, &count), kov_ok);
    ASSERT_EQ(count, 2);
    OvLocaleCode codes[2];
    // The array has room for two codes. A count of 3 has to be refused before the list is written,
    // or the call would run past the end.
    EXPECT_EQ(Ov_AppBundle_GetLocaleList(&open.bundle, 3, codes), kov_fail) << "count must match";
    ASSERT_EQ(Ov_AppBundle_GetLocaleList(&open.bundle, 2, codes), kov_ok);
    // A locale code packs lower-case ASCII letters from the top byte down: 65 6E 75 73 spells
    // "enus". A language alone leaves the lower half zero, as in 66 72 00 00 for "fr".
    EXPECT_EQ(codes[0], 0x656E7573u);
    EXPECT_EQ(codes[1], 0x66720000u);
    char name[31];
    // Keys are matched exactly: "en-US" is not found as "en-us", so the app's name stands in.
    ASSERT_EQ(Ov_AppBundle_GetNameForLocale(&open.bundle, codes[0], name), kov_ok);
    EXPECT_STREQ(name, "Demo");
    ASSERT_EQ(Ov_AppBundle_GetNameForLocale(&open.bundle, codes[1], name), kov_ok);
    EXPECT_STREQ(name, "Montre");
    // A country code whose language has an entry takes the language's name.
    ASSERT_EQ(Ov_AppBundle_GetNameForLocale(&open.bundle, 0x66726361, name), kov_ok);
    // The code asked for spells "frca". The manifest has no such entry, so the lookup falls back
    // to "fr".
    EXPECT_STREQ(name, "Montre");

    // A translation written as people write JSON, indented, is read however long it is.
    Open indented(
        make_bundle("indented",
                    {{"manifest.json",
                      manifest(kUuid, "1",
                               "\"i18n\": {\n    \"fr\": {\n        \"name\": \"Montre\",\n"
                               "        \"description\": \"Une montre\"\n    }\n  }")}})
            .device);
    ASSERT_EQ(indented.status, kov_ok);
    ASSERT_EQ(Ov_AppBundle_GetNameForLocale(&indented.bundle, 0x66720000, name), kov_ok);
    EXPECT_STREQ(name, "Montre");

    // A key that is not a locale code fails the whole count and is not just passed over. A
    // manifest with no "i18n" at all is different: it succeeds with a count of 0.
    Open odd(
        make_bundle("odd", {{"manifest.json", manifest(kUuid, "1", "\"i18n\":{\"toolong\":{}}")}})
            .device);
    EXPECT_EQ(Ov_AppBundle_GetLocaleCount(&odd.bundle, &count), kov_fail);
    Open none(make_bundle("none", {{"manifest.json", manifest(kUuid, "1")}}).device);
    ASSERT_EQ(none.status, kov_ok);
    ASSERT_EQ(Ov_AppBundle_GetLocaleCount(&none.bundle, &count), kov_ok);
    EXPECT_EQ(count, 0);
}

TEST(Manifest, RequestedPermissionsBecomeRecordsAndStores) {
    // The three getters derive their results from the same list. A failed assertion leaves only
    // the lambda, so the caller's structures may then still hold the values of an earlier call.
    auto records = [](const std::string &list, OvPermissionRecord *record,
                      OvRequestedPermissions *requested, OvAppStoreList *stores) {
        Open open(
            make_bundle("perm", {{"manifest.json",
                                  manifest(kUuid, "1", "\"requestedPermissions\":[" + list + "]")}})
                .device);
        ASSERT_EQ(Ov_AppBundle_GetPermissions(&open.bundle, record), kov_ok);
        ASSERT_EQ(Ov_AppBundle_GetRequestedPermissions(&open.bundle, requested), kov_ok);
        ASSERT_EQ(Ov_AppBundle_GetStoreList(&open.bundle, stores), kov_ok);
    };
    OvPermissionRecord record;
    OvRequestedPermissions requested;
    OvAppStoreList stores;
    // Eleven names are collected; the twelfth is not.
    std::string twelve;
    // Each repeated name takes a place of its own, so the limit of eleven applies to array items
    // and not to distinct permissions.
    for (int i = 0; i < 11; i++) twelve += "\"access_location\",";
    twelve += "\"access_aod\"";
    records(twelve, &record, &requested, &stores);
    EXPECT_TRUE(Ovsys_Permission_HasRequested(&requested, kOvPermissionLocation));
    EXPECT_FALSE(Ovsys_Permission_HasRequested(&requested, kOvPermissionAod));
    // A requested permission and the bits it grants are numbered separately: requesting the
    // location permission sets bit 15 in the record.
    EXPECT_TRUE(Ovsys_Permission_HasBit(&record, 15));
    EXPECT_EQ(stores.log_count, 0u);

    // Only an array requests anything.
    Open text(
        make_bundle("permtext", {{"manifest.json",
                                  manifest(kUuid, "1", "\"requestedPermissions\":\"access_mic\"")}})
            .device);
    ASSERT_EQ(Ov_AppBundle_GetRequestedPermissions(&text.bundle, &requested), kov_ok);
    // The structure still held the location request from the call above, so a count of 0 also
    // shows that the getter clears it before filling it.
    EXPECT_EQ(OvUtil_Bits256_Count(&requested.ids), 0u);

    records("\"access_exercise\"", &record, &requested, &stores);
    ASSERT_EQ(stores.log_count, 1u);
    EXPECT_EQ(stores.kv_store, 0u);
    EXPECT_EQ(stores.logs[0].log_id, 901u);
    EXPECT_EQ(stores.logs[0].limit, 282u);
    EXPECT_EQ(stores.logs[0].record_count, 111000u);
    EXPECT_EQ(stores.logs[0].record_size, 37u);
}

// The paths of a ".partial.json" delete list, in order.
struct Collected {
    std::vector<std::string> paths;
    // The default is never reached, so the walk runs to the end of the list unless a test sets a
    // smaller number.
    size_t stop_after = SIZE_MAX;
};

eOvStatus prv_collect(const char *path, void *context) {
    Collected *collected = (Collected *)context;
    // The path is stored before the count is compared, so with stop_after at 2 the second path is
    // kept and the call that delivered it returns 77. A status other than kov_ok ends the walk and
    // is passed back to its caller.
    collected->paths.push_back(path);
    return collected->paths.size() >= collected->stop_after ? (eOvStatus)77 : kov_ok;
}

TEST(Manifest, TheDeleteListIsWalkedAcrossItsBuffer) {
    std::string list = "{\"delete\":[";
    std::vector<std::string> expected;
    // The paths are 62 or 63 characters long and the whole list comes to 2642 bytes. It is
    // therefore read in more than one piece, and every path must still arrive whole and in order.
    for (int i = 0; i < 40; i++) {
        std::string path = "folder" + std::to_string(i) + "/" + std::string(50, 'p') + ".png";
        list += (i ? "," : "") + ("\"" + path + "\"");
        expected.push_back(path);
    }
    list += "]}";
    ASSERT_GT(list.size(), 1528u) << "longer than one buffer";
    Open open(make_bundle("partial", {{".partial.json", list}}).device);
    Collected collected;
    ASSERT_EQ(Ov_AppBundle_ForEachPartialDelete(&open.bundle, prv_collect, &collected), kov_ok);
    EXPECT_EQ(collected.paths, expected);
    Collected stopped;
    stopped.stop_after = 2;
    EXPECT_EQ(Ov_AppBundle_ForEachPartialDelete(&open.bundle, prv_collect, &stopped),
              (eOvStatus)77);
    EXPECT_EQ(stopped.paths.size(), 2u);

    // A list file without a "delete" key has its own status, different from the kov_not_found of a
    // bundle that has no such file.
    Open no_key(make_bundle("nokey", {{".partial.json", "{\"keep\":[]}"}}).device);
    EXPECT_EQ(Ov_AppBundle_ForEachPartialDelete(&no_key.bundle, prv_collect, &collected),
              (eOvStatus)3106);
}

} // namespace
