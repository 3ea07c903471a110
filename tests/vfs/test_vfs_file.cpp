// Public file interface: files, descriptor ownership, directory ids, the merged walk and folders.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vfs/ov_vfs_sim.h"
#include "vfs/ovpub_file_stub.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_debug_log.h"

namespace {

// Exercises the file calls offered to apps, mostly from inside run_as, and compares their results
// with the host's own view of files and descriptors. Device paths are mapped to a shared host
// root, installed here before the tests run. The run_as bodies execute in the test process, so a
// descriptor opened as one app can be tried as another and then checked from outside. Open
// descriptors, directory ids and the overlay root outlive a single call, which is why tests close
// or reset what they opened or set.
const bool s_installed = ovtest::install_vfs_root();

constexpr uint8_t kApp = 7;
constexpr uint8_t kOtherApp = 8;

// Asks the host directly, so the answer does not depend on which app owns the descriptor.
// Descriptor numbers are reused, so it tells something about a closed file only while nothing else
// has been opened since.
bool prv_fd_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

TEST(PubFile, OpenWriteReadSeekAndStatus) {
    ovtest::run_as(kApp, [] {
        // Cleared first, so the EACCES checked below must come from this open.
        errno = 0;
        EXPECT_EQ(Ovpub_File_open("/mnt/assets/x.bin", O_WRONLY | O_CREAT), -1);
        EXPECT_EQ(errno, EACCES);

        // Host flags beyond the access mode, append, create and truncate bits are dropped.
        int32_t fd = Ovpub_File_open("/private/data/f.bin", O_RDWR | O_CREAT | O_TRUNC | O_EXCL);
        ASSERT_GE(fd, 0);
        std::string data(5000, 'q');
        EXPECT_EQ(Ovpub_File_write(fd, data.data(), (uint32_t)data.size()), 5000);
        EXPECT_EQ(Ovpub_File_lseek(fd, 10, SEEK_SET), 10);
        // Zero-filled and longer than the 4 bytes read, which leaves a terminator for the string
        // comparison.
        char buffer[8] = {};
        EXPECT_EQ(Ovpub_File_read(fd, buffer, 4), 4);
        EXPECT_STREQ(buffer, "qqqq");
        // Filled while the descriptor is open; its size is compared after the close, next to that
        // of the stat by path.
        OvFileStat by_fd;
        EXPECT_EQ(Ovpub_File_fstat(fd, &by_fd), 0);
        EXPECT_EQ(Ovpub_File_close(fd), 0);
        EXPECT_FALSE(prv_fd_open(fd));

        OvFileStat st;
        // Filled with 0xEE so that the reserved fields can be zero only if stat writes them.
        memset(&st, 0xEE, sizeof st);
        ASSERT_EQ(Ovpub_File_stat("/private/data/f.bin", &st), 0);
        struct stat host;
        ASSERT_EQ(stat(ovtest::host("apps/7/private/data/f.bin").c_str(), &host), 0);
        EXPECT_EQ(st.size, 5000u);
        // The public structure keeps the time in 32 bits, so the host value is narrowed before
        // comparing.
        EXPECT_EQ(st.mtime, (uint32_t)host.st_mtime);
        // The OR is zero only when all three elements are.
        EXPECT_EQ(st.reserved0[0] | st.reserved0[1] | st.reserved0[2], 0u);
        EXPECT_EQ(st.reserved2, 0u);
        for (uint8_t byte : st.reserved1) EXPECT_EQ(byte, 0);
        EXPECT_EQ(by_fd.size, 5000u);
        EXPECT_NE(Ovpub_File_stat("/private/data/none", &st), 0);
        EXPECT_TRUE(Ovpub_File_exists("/private/data/f.bin"));
        EXPECT_FALSE(Ovpub_File_exists("/private/data/none"));

        EXPECT_EQ(Ovpub_File_rename("/private/data/f.bin", "/private/data/g.bin"), 0);
        EXPECT_EQ(Ovpub_File_remove("/private/data/g.bin"), 0);
        // The file is gone after the first remove, and a second one must report that.
        EXPECT_NE(Ovpub_File_remove("/private/data/g.bin"), 0);
    });
}

TEST(PubFile, AppsUseOnlyDescriptorsTheyOpened) {
    // Kept outside the bodies because three run_as calls, under two apps, work on the same
    // descriptor.
    int32_t fd = -1;
    ovtest::run_as(kApp,
                   [&] { fd = Ovpub_File_open("/private/data/own.bin", O_WRONLY | O_CREAT); });
    ASSERT_GE(fd, 0);
    int pipe_fds[2];
    // Made with the host call, so no app has a claim to either end.
    ASSERT_EQ(pipe(pipe_fds), 0);
    ovtest::run_as(kOtherApp, [&] {
        char byte = 'x';
        errno = 0;
        // The descriptor is open in this process, yet the other app gets EBADF, just as for a
        // number that is not open at all.
        EXPECT_EQ(Ovpub_File_write(fd, &byte, 1), -1);
        EXPECT_EQ(errno, EBADF);
        EXPECT_EQ(Ovpub_File_close(fd), -1);
        // A descriptor of the system, never opened here, is out of reach.
        EXPECT_EQ(Ovpub_File_close(pipe_fds[0]), -1);
        // With nothing opened by this app, closing everything succeeds and does nothing; the two
        // checks after the body confirm that both foreign descriptors survived.
        EXPECT_EQ(Ovpub_File_close_all(), 0);
    });
    EXPECT_TRUE(prv_fd_open(fd));
    EXPECT_TRUE(prv_fd_open(pipe_fds[0]));
    // The refused attempts left the ownership as it was, so the opener can still close its file.
    ovtest::run_as(kApp, [&] { EXPECT_EQ(Ovpub_File_close(fd), 0); });
    // System code may read and close any descriptor.
    EXPECT_EQ(write(pipe_fds[1], "z", 1), 1);
    char byte = 0;
    // Outside run_as there is no ownership check: a pipe end made by the host call can be read and
    // closed through the public interface.
    EXPECT_EQ(Ovpub_File_read(pipe_fds[0], &byte, 1), 1);
    EXPECT_EQ(Ovpub_File_close(pipe_fds[0]), 0);
    close(pipe_fds[1]);
}

TEST(PubFile, FiveDirectoryIdsAndReaddirToTheEnd) {
    ovtest::run_as(kApp, [] {
        ASSERT_EQ(Ovpub_File_mkdir("/private/data/d", 0777), 0);
        std::vector<int32_t> ids;
        // Ids are handed out from the lowest free one, so five opens of the same folder give 0 to
        // 4.
        for (int i = 0; i < 5; i++) ids.push_back(Ovpub_File_opendir("/private/data/d"));
        EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4}));
        testing::internal::CaptureStdout();
        EXPECT_EQ(Ovpub_File_opendir("/private/data/d"), -1);
        // Pushes out text still held in the stdio buffer before the capture is read.
        fflush(stdout);
        EXPECT_NE(testing::internal::GetCapturedStdout().find("Out of directory ids"),
                  std::string::npos);
        EXPECT_EQ(Ovpub_File_closedir(2), 0);
        // Id 2 is the only free one and is given out again, so the ids vector still names five
        // open directories for the closing loop.
        EXPECT_EQ(Ovpub_File_opendir("/private/data/d"), 2);

        // The end of a directory is shown by a null result pointer while the return value stays 0,
        // so the loop has to test both. The pointer starts non-null to make that change visible.
        OvPubFileDirEntry entry, *got = &entry;
        int named = 0;
        while (Ovpub_File_readdir(0, &entry, &got) == 0 && got) named++;
        EXPECT_EQ(named, 2); // "." and ".."
        // Reading past the end can be repeated and gives the same answer.
        EXPECT_EQ(Ovpub_File_readdir(0, &entry, &got), 0);
        EXPECT_EQ(got, nullptr);
        for (int32_t id : ids) EXPECT_EQ(Ovpub_File_closedir(id), 0);
        // A closed id behaves like a finished directory, and closing it once more also returns 0.
        EXPECT_EQ(Ovpub_File_readdir(0, &entry, &got), 0);
        EXPECT_EQ(got, nullptr);
        EXPECT_EQ(Ovpub_File_closedir(0), 0);
        // Listing another app's folder is refused like any read there.
        EXPECT_EQ(Ovpub_File_opendir("/system/apps/9"), -1);
    });
}

TEST(PubFile, CloseAllClosesEveryFileAndDirectoryOfTheApp) {
    // Opened outside run_as, so it belongs to the system and must outlast the app's close_all.
    int32_t system_fd = Ovpub_File_open("/private/data/sys.bin", O_WRONLY | O_CREAT);
    ASSERT_GE(system_fd, 0);
    ovtest::run_as(kApp, [] {
        int32_t a = Ovpub_File_open("/private/data/a", O_WRONLY | O_CREAT);
        int32_t b = Ovpub_File_open("/private/data/b", O_WRONLY | O_CREAT);
        int32_t dir = Ovpub_File_opendir("/private/data");
        ASSERT_GE(a, 0);
        ASSERT_GE(b, 0);
        ASSERT_EQ(dir, 0);
        EXPECT_EQ(Ovpub_File_close_all(), 0);
        // Checked on the host right after close_all, before another open could take the same
        // numbers.
        EXPECT_FALSE(prv_fd_open(a));
        EXPECT_FALSE(prv_fd_open(b));
        EXPECT_EQ(Ovpub_File_opendir("/private/data"), 0); // the id is free again
        // Gives back the id taken by the line above.
        EXPECT_EQ(Ovpub_File_close_all(), 0);
    });
    // The system's own file stays open.
    EXPECT_TRUE(prv_fd_open(system_fd));
    EXPECT_EQ(Ovpub_File_close(system_fd), 0);
}

// Holds copies of the texts, so the results can be examined after the walk has ended.
struct Walked {
    std::string directory, name;
    off_t size;
};

// Walk callback: true asks for the next entry and false ends the walk. The third stored entry
// makes the size 3, so 3 < 3 is false and a fourth is not requested.
bool prv_collect(const OvPubFileWalkEntry *entry, void *user) {
    auto *seen = (std::vector<Walked> *)user;
    // The dot entries are skipped before counting, so they do not use up the limit of three.
    if (std::string(entry->name) == "." || std::string(entry->name) == "..") return true;
    seen->push_back({entry->directory, entry->name, entry->status.st_size});
    return seen->size() < 3;
}

TEST(PubFile, ScandirMergesBothRootsInNameOrder) {
    std::string overlay = ovtest::make_temp_folder("overlay");
    ASSERT_EQ(OvUtil_File_MkdirHostPath((overlay + "/apps/7/private/data/list").c_str()), 0u);
    ASSERT_EQ(OvUtil_File_MkdirHostPath((overlay + "/apps/7/private/data/only").c_str()), 0u);
    ASSERT_EQ(OvUtil_File_MkdirHostPath(ovtest::host("apps/7/private/data/list").c_str()), 0u);
    // Host files hold one byte and overlay files two, so the size in a walk result tells which
    // root an entry came from.
    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/7/private/data/list/a"), "1"));
    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/7/private/data/list/c"), "1"));
    ASSERT_TRUE(ovtest::write_file(overlay + "/apps/7/private/data/list/b", "22"));
    ASSERT_TRUE(ovtest::write_file(overlay + "/apps/7/private/data/list/c", "22"));
    ASSERT_TRUE(ovtest::write_file(overlay + "/apps/7/private/data/list/d", "22"));
    ASSERT_TRUE(ovtest::write_file(overlay + "/apps/7/private/data/only/z", "22"));
    // The overlay applies to the whole process, so it is set before the walks and reset at the end
    // of the test.
    Ov_Vfs_SetOverlayRoot(overlay.c_str());
    ovtest::run_as(kApp, [] {
        std::vector<Walked> seen;
        // A walk ended by its callback still returns 0.
        EXPECT_EQ(Ovpub_File_scandir("/private/data/list", prv_collect, &seen), 0);
        // a from the host root, b and c from the overlay (c once), then the callback stopped.
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[0].name, "a");
        EXPECT_EQ(seen[0].size, 1);
        EXPECT_EQ(seen[1].name, "b");
        EXPECT_EQ(seen[2].name, "c");
        // Two bytes mean the overlay's c was reported, although a mapped path prefers the host
        // root when both have the file.
        EXPECT_EQ(seen[2].size, 2);
        // The callback gets the device path of the folder, not a host path.
        EXPECT_EQ(seen[0].directory, "/private/data/list");

        seen.clear();
        EXPECT_EQ(Ovpub_File_scandir("/private/data/only", prv_collect, &seen), 0);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].name, "z");
        seen.clear();
        // A missing folder counts as empty and gives 0, while a folder the app may not read gives
        // -1.
        EXPECT_EQ(Ovpub_File_scandir("/private/data/absent", prv_collect, &seen), 0);
        EXPECT_TRUE(seen.empty());
        EXPECT_EQ(Ovpub_File_scandir("/system/apps/9", prv_collect, &seen), -1);
        EXPECT_EQ(Ovpub_File_scandir(nullptr, prv_collect, &seen), -1);
    });
    std::vector<Walked> seen;
    EXPECT_EQ(Ovpub_File_scandir("/system/apps/7/private/data/only", prv_collect, &seen), 0);
    ASSERT_EQ(seen.size(), 1u);
    // When the system walks through "/system/apps", the reported directory starts at "/apps",
    // without the "/system" of the request.
    EXPECT_EQ(seen[0].directory, "/apps/7/private/data/only");
    // Reset before the tree is deleted, so later mappings do not look in a folder that is gone.
    Ov_Vfs_SetOverlayRoot(nullptr);
    ovtest::remove_tree(overlay);
}

TEST(PubFile, CopyNeedsReadAtTheSourceAndWriteAtTheTarget) {
    ASSERT_EQ(OvUtil_File_MkdirHostPath(ovtest::host("apps/9/private/data").c_str()), 0u);
    // The secret really exists, so the failed copy below is a matter of access and not of a
    // missing file.
    ASSERT_TRUE(ovtest::write_file(ovtest::host("apps/9/private/data/secret"), "s"));
    ovtest::run_as(kApp, [] {
        int32_t fd = Ovpub_File_open("/private/data/src", O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(Ovpub_File_write(fd, "copy me", 7), 7);
        ASSERT_EQ(Ovpub_File_close(fd), 0);
        EXPECT_EQ(Ovpub_File_copy("/private/data/src", "/private/data/dst"), 0);
        EXPECT_EQ(Ovpub_File_copy("/system/apps/9/private/data/secret", "/private/data/stolen"),
                  -1);
        // The source is readable here; the target alone causes the refusal.
        EXPECT_EQ(Ovpub_File_copy("/private/data/src", "/mnt/assets/src"), -1);
        EXPECT_EQ(Ovpub_File_copy("/private/data/none", "/private/data/x"), -1);
    });
    EXPECT_EQ(ovtest::read_file(ovtest::host("apps/7/private/data/dst")), "copy me");
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/7/private/data/stolen")));
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/7/assets/src")));
}

TEST(PubFile, FolderCallsWorkInsideWritableFoldersAndReportFailures) {
    ovtest::run_as(kApp, [] {
        // Makes the missing parents too, whereas mkdir below adds one level inside the existing m.
        EXPECT_EQ(Ovpub_File_mkdir_r("/private/data/m/n/o"), 0);
        EXPECT_TRUE(ovtest::is_folder(ovtest::host("apps/7/private/data/m/n/o")));
        EXPECT_EQ(Ovpub_File_mkdir("/private/data/m/p", 0777), 0);
        errno = 0;
        EXPECT_EQ(Ovpub_File_mkdir("/private/data/m/p", 0777), -1);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(Ovpub_File_mkdir("/mnt/assets/q", 0777), -1);
        EXPECT_EQ(Ovpub_File_mkdir_r("/mnt/assets/q/r"), -1);
        // The folder is there and the call must fail without removing it; the last check of the
        // test confirms this.
        EXPECT_EQ(Ovpub_File_rm_r("/mnt/assets"), -1);
        EXPECT_EQ(Ovpub_File_rm_r("/private/data/m"), 0);
        EXPECT_FALSE(ovtest::exists(ovtest::host("apps/7/private/data/m")));
        // Unlike walking a missing folder, removing one is an error.
        EXPECT_EQ(Ovpub_File_rm_r("/private/data/m"), -1);
    });
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/7/assets/q")));
    EXPECT_TRUE(ovtest::is_folder(ovtest::host("apps/7/assets")));
}

TEST(PubFile, RealpathGivesTheAbsoluteDevicePath) {
    ovtest::run_as(kApp, [] {
        char out[kOvVfsPathSize];
        // The relative path starts in /private/data, and "x/.." is cancelled, leaving only y.
        EXPECT_EQ(Ovpub_File_realpath("x/../y", out, sizeof out), 0u);
        EXPECT_STREQ(out, "/private/data/y");
        char small[8];
        // "/private/data/y" needs 16 bytes with its terminator, so 8 are too few, and the call
        // reports an error instead of a shortened path.
        EXPECT_EQ(Ovpub_File_realpath("x/../y", small, sizeof small), (uint32_t)kov_invalid_handle);
        std::string long_path(300, 'a');
        // The output buffer is large enough now, but 300 characters do not fit a device path; the
        // code is the same as for a small buffer.
        EXPECT_EQ(Ovpub_File_realpath(long_path.c_str(), out, sizeof out),
                  (uint32_t)kov_invalid_handle);
    });
}

} // namespace
