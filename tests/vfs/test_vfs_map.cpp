// Device file system: start-up folders, prefix mapping, normalisation, overlay and access classes.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "vfs/ov_vfs_sim.h"
#include "vfs/vfs_test_support.h"

namespace {

// Checks how device paths become host paths and what each caller may do with them. A path is made
// absolute, normalised, matched against prefix rows and resolved below the host root or, for files
// missing there, the overlay; the matching row also gives an access class that the Checked calls
// enforce. The host root is installed here before the tests run. Tests share that root and the app
// folders in it, and those that set an overlay or swap a folder for a link must undo it before
// they end.
const bool s_installed = ovtest::install_vfs_root();

constexpr uint8_t kApp = 7;

// Bundles the three outputs of one mapping, so a test can look at a single one in an expression.
struct Mapped {
    int32_t result;
    std::string host;
    uint16_t access_class;
};

Mapped map(const char *device_path) {
    char host[kOvVfsPathSize];
    // 99 is none of the classes expected in these tests, so a mapping that leaves the class unset
    // shows up.
    uint16_t access_class = 99;
    int32_t result = Ov_Vfs_MapPathWithOverlay(device_path, host, &access_class);
    // The buffer is not preset, so the mapping has to store a terminated string even when it
    // refuses; the tests expect an empty one then.
    return {result, host, access_class};
}

TEST(VfsStart, CreatesSharedFoldersThenTheSystemAppsOwn) {
    const char *shared[] = {"cache",
                            "staging",
                            "Resources/switchboard",
                            "apps",
                            "Resources",
                            "Resources/shared",
                            "Resources/switcher",
                            "Resources/popups",
                            "Resources/gps",
                            "Resources/research",
                            "Resources/fwup",
                            "Resources/fonts",
                            "service/exhist"};
    for (const char *folder : shared)
        EXPECT_TRUE(ovtest::is_folder(ovtest::host(folder))) << folder;
    // Without an app folder the start-up makes no per-app folder.
    EXPECT_FALSE(ovtest::VfsRootEnvironment::instance->system_app_folder_before_);
    const char *own[] = {"assets", "assets/cache", "private/data",   "transfer",
                         "stage",  "pending",      "outgoing/stage", "outgoing/pending"};
    for (const char *folder : own) {
        EXPECT_TRUE(ovtest::is_folder(ovtest::host(std::string("apps/112/") + folder))) << folder;
    }
    char root[kOvVfsPathSize];
    Ov_Vfs_GetHostRoot(root);
    // The stored root ends in a slash, which the test helper's root does not.
    EXPECT_EQ(std::string(root), ovtest::root() + "/");
}

// One line of the mapping table: who asks, for which device path, and the expected host path and
// class.
struct RowCase {
    uint8_t process_id;
    const char *device_path;
    const char *host; // below the root; null: refused (empty host path, no access)
    uint16_t access_class;
};

TEST(VfsMap, EveryRowMapsBelowTheRootOrTheAppFolder) {
    // Class 0 rows can be read but not changed by apps, class 2 rows can also be written, and 3
    // goes with every refusal. The class belongs to the row and not to the host file: app 7 gets 2
    // for "/private/data/notes.txt" but 0 for "/system/apps/7/private/data/n", though both lie in
    // the same folder. More specific prefixes win, so "/mnt/assets/Resources/fonts" leads to the
    // shared fonts while "/mnt/assets/main.js" stays with the app. App 7 is refused
    // "/system/apps/77", so ids are compared whole.
    const RowCase cases[] = {
        {112, "/system/cache/c.bin", "cache/c.bin", 0},
        {112, "/system/staging/b.zip", "staging/b.zip", 0},
        {112, "/system/switchboard/recordstore/r1", "Resources/switchboard/recordstore/r1", 0},
        {112, "/system/apps/9/private/data/x", "apps/9/private/data/x", 0},
        {112, "/system/approot/9/list.dat", "apps/9/list.dat", 0},
        {112, "/mnt/sysassets/system/lang/en_US.bin", "Resources/system/lang/en_US.bin", 0},
        {kApp, "/mnt/sysassets/system/lang/en_US.bin", "Resources/system/lang/en_US.bin", 0},
        {112, "/Resources/a.png", "Resources/a.png", 0},
        {kApp, "/mnt/assets/Resources/shared/s.png", "Resources/shared/s.png", 0},
        {kApp, "/mnt/assets/Resources/switcher/g.cfg", "Resources/switcher/g.cfg", 0},
        {kApp, "/mnt/assets/Resources/popups/a.gui", "Resources/popups/a.gui", 0},
        {kApp, "/mnt/assets/Resources/gps/t", "Resources/gps/t", 0},
        {kApp, "/mnt/assets/Resources/research/t", "Resources/research/t", 0},
        {kApp, "/mnt/assets/Resources/fwup/t", "Resources/fwup/t", 0},
        {kApp, "/mnt/assets/Resources/fonts/a.ttf", "Resources/fonts/a.ttf", 0},
        {kApp, "/private/data/Resources/fonts/a.ttf", "Resources/fonts/a.ttf", 0},
        {kApp, "/mnt/assets/main.js", "apps/7/assets/main.js", 0},
        {kApp, "/mnt/cache/x", "apps/7/assets/cache/x", 2},
        {kApp, "/private/data/notes.txt", "apps/7/private/data/notes.txt", 2},
        {kApp, "notes.txt", "apps/7/private/data/notes.txt", 2},
        {kApp, "/transfer/t", "apps/7/transfer/t", 0},
        {kApp, "/stage/s", "apps/7/stage/s", 0},
        {kApp, "/pending/p", "apps/7/pending/p", 2},
        {kApp, "/outgoing/stage/s", "apps/7/outgoing/stage/s", 0},
        {kApp, "/outgoing/pending/p", "apps/7/outgoing/pending/p", 2},
        {112, "/private/data/settings.txt", "apps/112/private/data/settings.txt", 2},
        {112, "/system/service/exhist/exhist.cbor", "service/exhist/exhist.cbor", 0},
        // The host root followed by a resource path comes back to the same file.
        {kApp, "@Resources/popups/a.gui", "Resources/popups/a.gui", 0},
        // Prefixes end at a folder boundary.
        {kApp, "/stagefoo/x", nullptr, 3},
        {kApp, "/private/database", nullptr, 3},
        {112, "/system/cachefoo", nullptr, 3},
        {kApp, "/private/data/../../etc/passwd", nullptr, 3},
        // An app reaches only its own folder in the shared app tree.
        {kApp, "/system/apps/7/private/data/n", "apps/7/private/data/n", 0},
        {kApp, "/system/approot/7/list.dat", "apps/7/list.dat", 0},
        {kApp, "/system/apps/9/private/data/x", nullptr, 3},
        {kApp, "/system/approot/9/list.dat", nullptr, 3},
        {kApp, "/system/apps/7/../9/x", nullptr, 3},
        {kApp, "/private/data/../../system/apps/9", nullptr, 3},
        {kApp, "/system/apps/77/x", nullptr, 3},
        {kApp, "/system/apps", nullptr, 3},
    };
    for (const RowCase &c : cases) {
        std::string device = c.device_path;
        // The host root is known only at run time, so "@" marks a row that starts with it:
        // "@Resources/popups/a.gui" becomes the root, a slash and the rest.
        if (device[0] == '@') device = ovtest::root() + "/" + device.substr(1);
        Mapped got;
        auto body = [&] { got = map(device.c_str()); };
        // The test program already runs as 112, so those rows are mapped directly; others need
        // run_as to switch the process id.
        if (c.process_id == 112)
            body();
        else
            ovtest::run_as(c.process_id, body);
        // Names the device path in each failure reported for this row.
        SCOPED_TRACE(device);
        EXPECT_EQ(got.access_class, c.access_class);
        if (c.host) {
            EXPECT_EQ(got.result, 0);
            EXPECT_EQ(got.host, ovtest::host(c.host));
        } else {
            EXPECT_EQ(got.result, -1);
            // Refusal has to empty the host path as well, so that a caller who ignores the result
            // has no usable path.
            EXPECT_EQ(got.host, "");
        }
    }
}

TEST(VfsPaths, NormalisesSegmentsAndSlashes) {
    // Pairs of input and expected text. In "/a/../../b" the first ".." removes a, the second finds
    // nothing left to remove and is dropped, and b remains as "/b". Backslashes become slashes,
    // trailing slashes go, and a path that reduces to the root becomes an empty string, not "/".
    const char *cases[][2] = {
        {"/a/b/../c", "/a/c"},         {"/a/./b", "/a/b"},   {"/a//b", "/a/b"},
        {"/mnt/cache/", "/mnt/cache"}, {"/a/../../b", "/b"}, {"/..", ""},
        {"\\a\\b\\", "/a/b"},          {"/a/b/..", "/a"},    {"/./.", ""},
    };
    for (auto &c : cases) {
        char text[kOvVfsPathSize];
        // Normalising works in place, so the literal is first copied into a writable buffer.
        snprintf(text, sizeof text, "%s", c[0]);
        Ov_Vfs_NormalizePath(text);
        EXPECT_STREQ(text, c[1]) << c[0];
    }
}

TEST(VfsPaths, RelativePathsStartInTheProcessCurrentDirectory) {
    ovtest::run_as(kApp, [] {
        char out[kOvVfsPathSize];
        EXPECT_STREQ(Ov_Vfs_GetDevicePath("x", out), "/private/data/x");
        EXPECT_STREQ(Ov_Vfs_GetDevicePath("a/./b/../c", out), "/private/data/a/c");
        // Only the text is built here: leaving /private/data is no error at this stage, because
        // access is decided when the path is mapped.
        EXPECT_STREQ(Ov_Vfs_GetDevicePath("../x", out), "/private/x");
        // A path that does not fit the device path buffer is refused, not cut.
        std::string long_path(300, 'a');
        // The same overlong path is reported in three ways: a null pointer here, kov_no_mem from
        // MakeAbsolute, and the no-access class from the mapping.
        EXPECT_EQ(Ov_Vfs_GetDevicePath(long_path.c_str(), out), nullptr);
        EXPECT_EQ(Ov_Vfs_MakeAbsolute(long_path.c_str(), out), (uint32_t)kov_no_mem);
        EXPECT_EQ(map(long_path.c_str()).access_class, kov_vfs_no_access);
    });
}

// Places three links in the app's data folder: one to an existing outside folder, one to a missing
// outside file and one to a folder inside. Only the last may be followed.
TEST(VfsMap, SymbolicLinksMayNotLeaveTheirRowFolder) {
    std::string outside = ovtest::make_temp_folder("outside");
    ASSERT_TRUE(ovtest::write_file(outside + "/secret", "s"));
    std::string data = ovtest::host("apps/7/private/data");
    ovtest::run_as(kApp, [] {}); // the app's folders
    ASSERT_EQ(symlink(outside.c_str(), (data + "/out").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/missing").c_str(), (data + "/dangling").c_str()), 0);
    ASSERT_EQ(mkdir((data + "/sub").c_str(), 0777), 0);
    ASSERT_EQ(symlink((data + "/sub").c_str(), (data + "/inner").c_str()), 0);
    ovtest::run_as(kApp, [&] {
        EXPECT_EQ(map("/private/data/out/secret").host, "");
        // The file does not exist yet, so the check has to cover the folder that would receive it,
        // not just existing files.
        EXPECT_EQ(map("/private/data/out/new").host, "");
        EXPECT_EQ(map("/private/data/dangling").host, "");
        // Opening a dangling link for writing would create its target, here outside the root; the
        // check after the body makes sure that did not happen.
        EXPECT_EQ(Ov_Vfs_CheckedFopen("/private/data/dangling", "w"), nullptr);
        // The result names the real folder: "inner/f" comes back as "sub/f".
        EXPECT_EQ(map("/private/data/inner/f").host, data + "/sub/f");
    });
    EXPECT_FALSE(ovtest::exists(outside + "/missing"));
    // Removes the link itself and not what it points to.
    unlink((data + "/out").c_str());
    unlink((data + "/dangling").c_str());
    ovtest::remove_tree(outside);
}

// A row folder is resolved when it is first used: one replaced by a link later leads nowhere.
TEST(VfsMap, ARowFolderReplacedByALinkLeadsNowhere) {
    std::string outside = ovtest::make_temp_folder("outside");
    ASSERT_TRUE(ovtest::write_file(outside + "/secret", "s"));
    std::string data = ovtest::host("apps/7/private/data");
    // This first use settles where the row folder really is, before it is swapped below.
    ovtest::run_as(kApp, [&] { EXPECT_EQ(map("/private/data/x").host, data + "/x"); });
    ASSERT_EQ(rename(data.c_str(), (data + ".real").c_str()), 0);
    // The app's data path now ends in the outside folder, where the secret exists, so following
    // the link would find a readable file.
    ASSERT_EQ(symlink(outside.c_str(), data.c_str()), 0);
    ovtest::run_as(kApp, [&] {
        EXPECT_EQ(map("/private/data/secret").host, "");
        EXPECT_EQ(Ov_Vfs_CheckedFopen("/private/data/secret", "r"), nullptr);
    });
    unlink(data.c_str());
    // Puts the real folder back for the tests that follow; the mapping after it shows that the row
    // works again.
    ASSERT_EQ(rename((data + ".real").c_str(), data.c_str()), 0);
    ovtest::run_as(kApp, [&] { EXPECT_EQ(map("/private/data/x").host, data + "/x"); });
    ovtest::remove_tree(outside);
}

// A checked operation on a path, and whether the class allows it.
struct CheckedCase {
    const char *what;
    // Returns 0 on success and -1 on failure with errno set, whatever the wrapped operation itself
    // returns.
    std::function<int()> call;
    bool allowed;
};

TEST(VfsAccess, CheckedOperationsFollowTheClassOfTheRow) {
    ovtest::run_as(kApp, [] {}); // the app's folders
    // Written through the host, since the app itself may not write below assets.
    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/7/assets/ro.txt"), "ro"));
    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/7/private/data/rw.txt"), "rw"));
    // Turns a stream into 0 or -1 and closes it. On failure nothing runs that could alter errno
    // before the caller looks at it.
    auto fopen_ok = [](const char *path, const char *mode) {
        FILE *file = Ov_Vfs_CheckedFopen(path, mode);
        if (!file) return -1;
        fclose(file);
        return 0;
    };
    // Does the same for descriptors; 0664 matters only when the flags make a file.
    auto open_ok = [](const char *path, int flags) {
        int fd = Ov_Vfs_CheckedOpen(path, flags, 0664);
        if (fd < 0) return -1;
        close(fd);
        return 0;
    };
    // Shared by the stat cases, which capture it by reference; their results are judged by the
    // return value alone.
    struct stat st;
    // Every kind of change has to be caught, not just the write modes: creating or truncating
    // through a read-only open is refused, and a rename needs write access at the target even when
    // the source is writable. The cases run in order on the same files, so ro.txt must survive the
    // refused remove and unlink for the later stat to succeed.
    const CheckedCase cases[] = {
        {"read below assets", [&] { return fopen_ok("/mnt/assets/ro.txt", "r"); }, true},
        {"write below assets", [&] { return fopen_ok("/mnt/assets/new.txt", "w"); }, false},
        {"append below assets", [&] { return fopen_ok("/mnt/assets/ro.txt", "a"); }, false},
        {"update below assets", [&] { return fopen_ok("/mnt/assets/ro.txt", "r+"); }, false},
        {"write below data", [&] { return fopen_ok("/private/data/new.txt", "w"); }, true},
        {"update below data", [&] { return fopen_ok("/private/data/rw.txt", "r+"); }, true},
        {"create read-only below assets",
         [&] { return open_ok("/mnt/assets/made.txt", O_RDONLY | O_CREAT); }, false},
        {"truncate read-only below assets",
         [&] { return open_ok("/mnt/assets/ro.txt", O_RDONLY | O_TRUNC); }, false},
        {"open write-only below data", [&] { return open_ok("/private/data/rw.txt", O_WRONLY); },
         true},
        {"open read-write below transfer", [&] { return open_ok("/transfer/x", O_RDWR | O_CREAT); },
         false},
        {"mkdir below stage", [&] { return Ov_Vfs_CheckedMkdir("/stage/d", 0777); }, false},
        {"mkdir below pending", [&] { return Ov_Vfs_CheckedMkdir("/pending/d", 0777); }, true},
        {"rename into assets",
         [&] { return Ov_Vfs_CheckedRename("/private/data/rw.txt", "/mnt/assets/rw.txt"); }, false},
        {"remove below assets", [&] { return Ov_Vfs_CheckedRemove("/mnt/assets/ro.txt"); }, false},
        {"unlink below assets", [&] { return Ov_Vfs_CheckedUnlink("/mnt/assets/ro.txt"); }, false},
        {"rmdir below stage", [&] { return Ov_Vfs_CheckedRmdir("/stage"); }, false},
        {"stat below assets", [&] { return Ov_Vfs_CheckedStat("/mnt/assets/ro.txt", &st); }, true},
        {"stat outside every row", [&] { return Ov_Vfs_CheckedStat("/etc/passwd", &st); }, false},
        {"exists outside every row", [&] { return Ov_Vfs_CheckedAccess("/etc/passwd"); }, false},
        {"read another app's data", [&] { return fopen_ok("/system/apps/9/private/data/x", "r"); },
         false},
        {"opendir another app's folder",
         [&] {
             DIR *dir = Ov_Vfs_CheckedOpendir("/system/apps/9");
             // An open directory would be a leak in this process, so it is closed before the
             // result is reported.
             if (dir) closedir(dir);
             return dir ? 0 : -1;
         },
         false},
    };
    // The other app's folder is really there, so opening it can fail only for lack of access.
    ASSERT_EQ(mkdir(ovtest::host("apps/9").c_str(), 0777), 0);
    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/9/private_x"), "x"));
    ovtest::run_as(kApp, [&] {
        for (const CheckedCase &c : cases) {
            // Reset for each case, so neither the EACCES check nor the printed reason can pick up
            // an earlier error.
            errno = 0;
            int result = c.call();
            if (c.allowed) {
                EXPECT_EQ(result, 0) << c.what << ": " << strerror(errno);
            } else {
                EXPECT_EQ(result, -1) << c.what;
                // Paths outside every row, such as "/etc/passwd", give the same EACCES as
                // forbidden rows.
                EXPECT_EQ(errno, EACCES) << c.what;
            }
        }
    });
    // Refused calls changed nothing.
    EXPECT_EQ(ovtest::read_file(ovtest::host("apps/7/assets/ro.txt")), "ro");
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/7/assets/made.txt")));
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/7/assets/new.txt")));
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/7/stage/d")));
    // The counterpart to the refused mkdir: the allowed one did reach the host.
    EXPECT_TRUE(ovtest::exists(ovtest::host("apps/7/pending/d")));
    // System code's raw operations do not look at the class.
    ovtest::run_as(kApp, [] {
        // Still running as app 7, so it is the choice of function and not the caller that skips
        // the check: CheckedFopen refused the same kind of write above.
        FILE *file = Ov_Vfs_Fopen("/mnt/assets/raw.txt", "w");
        ASSERT_NE(file, nullptr);
        fclose(file);
    });
    EXPECT_TRUE(ovtest::exists(ovtest::host("apps/7/assets/raw.txt")));
}

TEST(VfsOverlay, ServesOnlyWhatTheHostRootCannotRead) {
    std::string overlay = ovtest::make_temp_folder("overlay");
    ASSERT_EQ(mkdir((overlay + "/Resources").c_str(), 0777), 0);
    ASSERT_TRUE(ovtest::write_file(overlay + "/Resources/only_overlay.txt", "overlay"));
    // The two copies of both.txt differ in content and location, which shows which root was used.
    ASSERT_TRUE(ovtest::write_file(overlay + "/Resources/both.txt", "overlay"));
    ASSERT_TRUE(ovtest::write_file(ovtest::host("Resources/both.txt"), "host"));
    // The call returns the root it stored, with the trailing slashes reduced to one.
    EXPECT_EQ(std::string(Ov_Vfs_SetOverlayRoot((overlay + "//").c_str())), overlay + "/");

    // The host root is asked first; the overlay answers because the file is missing there.
    EXPECT_EQ(map("/mnt/sysassets/only_overlay.txt").host, overlay + "/Resources/only_overlay.txt");
    EXPECT_EQ(map("/mnt/sysassets/both.txt").host, ovtest::host("Resources/both.txt"));
    // A file that neither root has is made under the host root.
    EXPECT_EQ(map("/mnt/sysassets/new.txt").host, ovtest::host("Resources/new.txt"));
    char buffer[16] = {};
    FILE *file = Ov_Vfs_Fopen("/mnt/sysassets/only_overlay.txt", "r");
    ASSERT_NE(file, nullptr);
    // "overlay" has 7 letters, so the zero-filled 16-byte buffer stays terminated for the
    // comparison below.
    EXPECT_EQ(fread(buffer, 1, sizeof buffer, file), 7u);
    fclose(file);
    EXPECT_STREQ(buffer, "overlay");

    char host[kOvVfsPathSize];
    // The second argument picks the root: 0 is the host root and 1 the overlay. Unlike the
    // mapping, this call does not fall back to the other one, so the next line fails for the same
    // file.
    EXPECT_EQ(Ov_Vfs_ResolveInRoot("/mnt/sysassets/only_overlay.txt", 1, R_OK, host, nullptr), 0);
    EXPECT_EQ(Ov_Vfs_ResolveInRoot("/mnt/sysassets/only_overlay.txt", 0, R_OK, host, nullptr), -1);
    errno = 0;
    EXPECT_EQ(Ov_Vfs_ResolveInRoot("/mnt/sysassets/both.txt", 2, R_OK, host, nullptr), -1);
    // 2 names no root at all, which is reported as an invalid argument.
    EXPECT_EQ(errno, EINVAL);

    EXPECT_STREQ(Ov_Vfs_SetOverlayRoot(nullptr), "");
    // Without an overlay the path goes back below the host root, although no such file exists
    // there.
    EXPECT_EQ(map("/mnt/sysassets/only_overlay.txt").host,
              ovtest::host("Resources/only_overlay.txt"));
    errno = 0;
    EXPECT_EQ(Ov_Vfs_ResolveInRoot("/mnt/sysassets/both.txt", 1, R_OK, host, nullptr), -1);
    // Root 1 is a valid choice with nothing set behind it, so the error differs from the EINVAL
    // for an unknown root.
    EXPECT_EQ(errno, ENOTDIR);
    ovtest::remove_tree(overlay);
}

} // namespace

// A per-app path asked for by a process that has no folders (a reference in content, say) is
// refused; it must not end the program.
TEST(VfsMap, PerAppPathWithoutAppFoldersIsRefused) {
    // Process 120 runs with false as the last argument, which the other run_as calls in these
    // tests leave out, so that it has no folders of its own.
    ovtest::run_as(
        120,
        [] {
            // Both rows depend on the app's folder: each is refused through the normal result,
            // with -1, and the process goes on to the next mapping.
            Mapped cache = map("/mnt/cache/image.png");
            EXPECT_EQ(cache.result, -1);
            EXPECT_EQ(cache.host, "");
            EXPECT_EQ(map("/private/data/settings.json").result, -1);
        },
        false);
}
