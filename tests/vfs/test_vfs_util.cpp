// File utilities: whole files, folders and removal, extended attributes, copies, regions, paths.
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "vfs/ov_vfs_sim.h"
#include "vfs/ov_xattr.h"
#include "vfs/ovpub_file_stub.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vfs/ovutil_path.h"
#include "vfs/vfs_test_support.h"

namespace {

// Initialising this constant registers the test environment before main runs, so the temporary
// host root and process 112's mount of /private/data exist when the first test starts. The tests
// share that one root and nothing empties it between them, so a new test should pick names of its
// own. Most calls under test take virtual paths, while data() gives the host path of the same
// file, which lets a result be checked without going through the layer being tested.
const bool s_installed = ovtest::install_vfs_root();

// The system's own private data folder (process 112 with the system app's folders).
std::string data(const std::string &name) {
    // data("ten.bin") is the host side of /private/data/ten.bin, following the "apps/112/" and
    // "/private/data/" pair given to Ov_Vfs_Init. Call it from inside a test only: the root path
    // stays empty until the environment's SetUp has run.
    return ovtest::host("apps/112/private/data/" + name);
}

TEST(FileUtil, WholeFilesReadExactlyTheAskedLength) {
    ASSERT_EQ(OvUtil_FileSystem_WriteFile("/private/data/ten.bin", "0123456789", 10), 0u);
    char buffer[16];
    testing::internal::CaptureStdout();
    // The file holds 10 bytes and 16 are asked for. A short read counts as a failure, not as a
    // smaller success, and it prints a message, which is why standard output is captured around
    // this call.
    EXPECT_EQ(OvUtil_FileSystem_ReadFile("/private/data/ten.bin", buffer, 16), (uint32_t)kov_fail);
    fflush(stdout);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Could not read file \""),
              std::string::npos);
    EXPECT_EQ(OvUtil_FileSystem_ReadFile("/private/data/ten.bin", buffer, 10), 0u);
    EXPECT_EQ(memcmp(buffer, "0123456789", 10), 0);
    // A missing file has a status of its own, so callers can tell it from a file that is too
    // short.
    EXPECT_EQ(OvUtil_FileSystem_ReadFile("/private/data/none.bin", buffer, 10),
              (uint32_t)kov_not_found);
    // Writing makes no parent folders: /nowhere does not exist, so the write fails.
    EXPECT_EQ(OvUtil_FileSystem_WriteFile("/nowhere/x", "x", 1), (uint32_t)kov_fail);

    uint64_t size = 0;
    EXPECT_EQ(OvUtil_FileSystem_GetFileSize("/private/data/ten.bin", &size), 0);
    EXPECT_EQ(size, 10u);
    EXPECT_NE(OvUtil_FileSystem_GetFileSize("/private/data/none.bin", &size), 0);
    EXPECT_TRUE(OvUtil_FileSystem_Exists("/private/data/ten.bin"));
    EXPECT_FALSE(OvUtil_FileSystem_IsDirectory("/private/data/ten.bin"));
    EXPECT_TRUE(OvUtil_FileSystem_IsDirectory("/private/data"));
    EXPECT_TRUE(OvUtil_FileSystem_Delete("/private/data/ten.bin"));
    // A delete that fails says so.
    EXPECT_FALSE(OvUtil_FileSystem_Delete("/private/data/ten.bin"));
}

// State files are replaced whole through a temporary file beside them: a failure at any step
// leaves the old file as it was and no temporary file behind.
TEST(FileUtil, ReplacingAFileLeavesTheOldOneOrTheNewOneWhole) {
    // The temporary name is a dot, the file's name and ".tmp". The checks below depend on this
    // exact spelling, both to see that nothing is left behind and to block the name on purpose.
    const std::string file = data("state.bin"), temp = data(".state.bin.tmp");
    ASSERT_EQ(OvUtil_FileSystem_WriteFile("/private/data/state.bin", "old", 3), 0u);
    // The first write created the file; this one has to replace an existing file, and a longer
    // text shows that the new content is there in full.
    ASSERT_EQ(OvUtil_FileSystem_WriteFile("/private/data/state.bin", "newer", 5), 0u);
    EXPECT_EQ(ovtest::read_file(file), "newer");
    EXPECT_FALSE(ovtest::exists(temp));

    struct Case {
        const char *name;
        std::function<void(sOvUtilFileReplace *)> step; // run between begin and commit
        bool commit;
    } cases[] = {
        {"written in pieces with a gap",
         [](sOvUtilFileReplace *r) {
             // Two bytes at offset 0 and one at offset 6 make a file of 7 bytes. Offsets 2 to 5
             // are never written and must read back as zeros, which is the text held in
             // "replaced".
             EXPECT_EQ(OvUtil_File_ReplaceWrite(r, "ab", 2), 0u);
             EXPECT_EQ(OvUtil_File_ReplaceWriteAt(r, 6, "z", 1), 0u);
         },
         true},
        {"abandoned", [](sOvUtilFileReplace *r) { OvUtil_File_ReplaceWrite(r, "lost", 4); }, false},
        {"rename refused",
         [&](sOvUtilFileReplace *r) {
             OvUtil_File_ReplaceWrite(r, "lost", 4);
             // A folder where the file should go: the rename cannot replace it.
             ASSERT_EQ(rename(file.c_str(), (file + ".kept").c_str()), 0);
             // The write itself succeeds, so the commit gets as far as its rename and fails there.
             // The real file waits under the ".kept" name and is put back after the case.
             ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
         },
         true},
    };
    // The first case replaces the file; the others fail and leave that file.
    const std::string replaced("ab\0\0\0\0z", 7);
    // The order of the cases matters: the first one leaves the 7-byte content that the two failing
    // cases must then find untouched.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        const Case &c = cases[i];
        sOvUtilFileReplace replace;
        // Each successful begin is closed by exactly one commit or abort.
        ASSERT_EQ(OvUtil_File_ReplaceBegin(&replace, "/private/data/state.bin"), 0u) << c.name;
        c.step(&replace);
        if (c.commit) {
            uint32_t status = OvUtil_File_ReplaceCommit(&replace);
            EXPECT_EQ(status, i == 0 ? 0u : (uint32_t)kov_fail) << c.name;
        } else {
            OvUtil_File_ReplaceAbort(&replace);
        }
        // No abort follows a failed commit, so the commit has to remove the temporary file by
        // itself.
        EXPECT_FALSE(ovtest::exists(temp)) << c.name;
        // Only the refused rename leaves a folder here. rmdir works on empty folders only, so it
        // also shows that nothing was put inside; then the saved file returns for the content
        // check.
        if (ovtest::is_folder(file)) {
            ASSERT_EQ(rmdir(file.c_str()), 0);
            ASSERT_EQ(rename((file + ".kept").c_str(), file.c_str()), 0);
        }
        EXPECT_EQ(ovtest::read_file(file), replaced) << c.name;
    }

    // No temporary file can be made: nothing changes.
    ASSERT_EQ(mkdir(temp.c_str(), 0755), 0);
    // A folder already occupies the temporary name, so the write fails before it reaches the state
    // file.
    EXPECT_EQ(OvUtil_FileSystem_WriteFile("/private/data/state.bin", "x", 1), (uint32_t)kov_fail);
    EXPECT_EQ(ovtest::read_file(file), replaced);
    ASSERT_EQ(rmdir(temp.c_str()), 0);
    sOvUtilFileReplace replace;
    EXPECT_EQ(OvUtil_File_ReplaceBegin(&replace, "/nowhere/x"), (uint32_t)kov_fail);
    EXPECT_EQ(OvUtil_File_ReplaceBegin(nullptr, "/private/data/x"), (uint32_t)kov_invalid_param);
    // A host path that fits while the temporary name beside it does not.
    std::string name(253 - data("").size(), 'n');
    // The name is sized so that the host path has 253 characters. The leading dot and ".tmp" add
    // five, which makes 258, and begin must report that as kov_no_mem. The subtraction is
    // unsigned, so the host folder's own path has to be shorter than 253 characters.
    EXPECT_EQ(OvUtil_File_ReplaceBegin(&replace, ("/private/data/" + name).c_str()),
              (uint32_t)kov_no_mem);
}

TEST(FileUtil, FoldersAreMadeAlongThePathAndFailuresReported) {
    // The last part of the path is taken as a file name: e and e/f are made, file.txt is not.
    EXPECT_EQ(OvUtil_FileSystem_EnsureDirectory("/private/data/e/f/file.txt"), 0u);
    EXPECT_TRUE(ovtest::is_folder(data("e/f")));
    // This call takes the folder itself, and a folder that already exists is a success.
    EXPECT_EQ(OvUtil_File_EnsureDir("/private/data/e/f"), 0u);
    // Without a slash there is no folder part to make, which has a different status from a folder
    // that cannot be made.
    EXPECT_EQ(OvUtil_FileSystem_EnsureDirectory("nofolder"), (uint32_t)kov_invalid_handle);
    ASSERT_TRUE(ovtest::write_file(data("plain"), "x"));
    // "plain" is a regular file, so nothing can be made beneath it.
    EXPECT_EQ(OvUtil_File_MkdirP("/private/data/plain/sub", 0), (uint32_t)kov_fail);
    EXPECT_EQ(OvUtil_File_MkdirP("/nowhere/sub", 0), (uint32_t)kov_fail);
    EXPECT_EQ(OvUtil_File_MkdirP(nullptr, 0), (uint32_t)kov_invalid_param);
}

TEST(FileUtil, RemovalStaysInsideTheTree) {
    std::string outside = ovtest::make_temp_folder("outside");
    ASSERT_TRUE(ovtest::write_file(outside + "/keep", "k"));
    ASSERT_EQ(OvUtil_File_MkdirP("/private/data/tree/a/b", 0), 0u);
    ASSERT_TRUE(ovtest::write_file(data("tree/a/b/f"), "f"));
    // The link leads out of the tree to a folder with a file in it. A removal that followed links
    // would delete "keep" as well.
    ASSERT_EQ(symlink(outside.c_str(), data("tree/link").c_str()), 0);
    EXPECT_EQ(OvUtil_File_RemoveRecursive("/private/data/tree"), 0u);
    // exists() uses lstat, which does not follow links, so even a dangling link left at this path
    // would be noticed.
    EXPECT_FALSE(ovtest::exists(data("tree")));
    EXPECT_EQ(ovtest::read_file(outside + "/keep"), "k");
    ovtest::remove_tree(outside);

    // The file goes, then each folder that it left empty, up to the first that is not empty.
    ASSERT_EQ(OvUtil_File_MkdirP("/private/data/p/q", 0), 0u);
    ASSERT_TRUE(ovtest::write_file(data("p/q/only.txt"), "o"));
    // This file keeps /private/data from becoming empty, which gives the climb below a definite
    // place to stop.
    ASSERT_TRUE(ovtest::write_file(data("stays"), "s"));
    // The status is kov_fail although the file, q and p are all gone: the climb ends at the first
    // folder that cannot be removed, and that refusal is what the call returns.
    EXPECT_EQ(OvUtil_File_RemoveWithParents("/private/data/p/q/only.txt"), (uint32_t)kov_fail);
    EXPECT_FALSE(ovtest::exists(data("p")));
    EXPECT_TRUE(ovtest::exists(data("stays")));
    // An empty path has no parent to climb to and gets a different status from a null one.
    EXPECT_EQ(OvUtil_File_RemoveWithParents(""), (uint32_t)kov_invalid_handle);
    EXPECT_EQ(OvUtil_File_RemoveWithParents(nullptr), (uint32_t)kov_invalid_param);
}

TEST(Xattr, SetGetListAndRemoveWithTheFile) {
    ASSERT_TRUE(ovtest::write_file(data("a.bin"), "a"));
    // The result is a count of bytes, not a status, so success here is 2 and failure is
    // kOvXattrFailed.
    EXPECT_EQ(Ov_Xattr_Set("/private/data/a.bin", "version", "\x01\x02", 2), 2u);
    EXPECT_EQ(Ov_Xattr_Set("/private/data/a.bin", "build", "b7", 2), 2u);
    // An attribute is stored as a plain file with the attribute's name, in a folder called after
    // the file plus ".xattr". That makes it readable through the host path.
    EXPECT_EQ(ovtest::read_file(data("a.bin.xattr/version")), "\x01\x02");
    char buffer[8] = {};
    EXPECT_EQ(Ov_Xattr_Get("/private/data/a.bin", "version", buffer, sizeof buffer), 2u);
    // A buffer that is too small cuts the value instead of failing: one of the two bytes is
    // delivered and the count says 1.
    EXPECT_EQ(Ov_Xattr_Get("/private/data/a.bin", "version", buffer, 1), 1u);
    EXPECT_EQ(Ov_Xattr_Get("/private/data/a.bin", "missing", buffer, 8), kOvXattrFailed);

    std::vector<std::string> names;
    auto collect = [](const OvPubFileWalkEntry *entry, void *user) {
        // Names starting with a dot are left out, so the folder's own "." and ".." entries cannot
        // disturb the comparison.
        if (entry->name[0] != '.') ((std::vector<std::string> *)user)->push_back(entry->name);
        return true;
    };
    EXPECT_EQ(Ovpub_File_scandir("/private/data/a.bin.xattr", collect, &names), 0);
    // "version" was set first, yet "build" has to come first: the scan must deliver names in
    // sorted order.
    EXPECT_EQ(names, (std::vector<std::string>{"build", "version"}));

    EXPECT_EQ(Ov_Vfs_Remove("/private/data/a.bin"), 0);
    EXPECT_FALSE(ovtest::exists(data("a.bin")));
    EXPECT_FALSE(ovtest::exists(data("a.bin.xattr")));

    // A remove that fails keeps the attributes of what is still there.
    ASSERT_EQ(OvUtil_File_MkdirP("/private/data/full/x", 0), 0u);
    // The trailing slash is dropped before ".xattr" is added, so the folder is full.xattr beside
    // "full" and not a hidden one inside it.
    EXPECT_EQ(Ov_Xattr_Set("/private/data/full/", "tag", "t", 1), 1u);
    EXPECT_TRUE(ovtest::exists(data("full.xattr/tag")));
    // "full" still contains x, so it cannot be removed. Its attributes must go only after the
    // removal itself has succeeded.
    EXPECT_NE(Ov_Vfs_Remove("/private/data/full"), 0);
    EXPECT_TRUE(ovtest::exists(data("full.xattr/tag")));
    EXPECT_EQ(Ov_Xattr_RemoveAll("/private/data/full"), 0u);
    EXPECT_FALSE(ovtest::exists(data("full.xattr")));
    // Nothing is left by now, and removing nothing is still a success.
    EXPECT_EQ(Ov_Xattr_RemoveAll("/private/data/full"), 0u);
}

TEST(Xattr, NamesCannotLeaveTheAttributeFolder) {
    ASSERT_TRUE(ovtest::write_file(data("n.bin"), "n"));
    // These names are empty, stand for a folder, or contain a separator of either kind. A
    // backslash is refused just like a forward slash.
    const char *bad[] = {"", ".", "..", "../escape", "a/b", "..\\escape", "/abs"};
    for (const char *name : bad) {
        EXPECT_EQ(Ov_Xattr_Set("/private/data/n.bin", name, "x", 1), kOvXattrFailed) << name;
        char buffer[4];
        EXPECT_EQ(Ov_Xattr_Get("/private/data/n.bin", name, buffer, 4), kOvXattrFailed) << name;
    }
    // "../escape", joined to the n.bin.xattr folder, would land exactly here.
    EXPECT_FALSE(ovtest::exists(data("escape")));
    // The refusal comes before the attribute folder is created, so a bad name leaves no trace.
    EXPECT_FALSE(ovtest::exists(data("n.bin.xattr")));
    std::string long_name(1100, 'n');
    // This name has no separators or dots; its length of 1100 alone gets it refused.
    EXPECT_EQ(Ov_Xattr_Set("/private/data/n.bin", long_name.c_str(), "x", 1), kOvXattrFailed);
}

TEST(FileUtil, CopyHostCopiesWholeFiles) {
    ASSERT_TRUE(ovtest::write_file(data("empty"), ""));
    // There are no bytes to move, but the target file must be created all the same.
    EXPECT_EQ(OvUtil_File_CopyHost(data("empty").c_str(), data("empty.copy").c_str()), 0u);
    EXPECT_TRUE(ovtest::exists(data("empty.copy")));
    EXPECT_EQ(ovtest::read_file(data("empty.copy")), "");
    std::string content;
    // The letters repeat every 26 bytes, so a piece that is lost or shifted shows up in the
    // comparison unless the shift is a multiple of 26.
    for (int i = 0; i < 1300; i++) content += (char)('a' + i % 26);
    ASSERT_TRUE(ovtest::write_file(data("big"), content));
    EXPECT_EQ(OvUtil_File_CopyHost(data("big").c_str(), data("big.copy").c_str()), 0u);
    EXPECT_EQ(ovtest::read_file(data("big.copy")), content);
    // A source that cannot be opened and a target that cannot be made are reported with different
    // statuses.
    EXPECT_EQ(OvUtil_File_CopyHost(data("none").c_str(), data("x").c_str()),
              (uint32_t)kov_file_source_open_failed);
    EXPECT_EQ(OvUtil_File_CopyHost(data("big").c_str(), data("no/folder").c_str()),
              (uint32_t)kov_file_target_failed);
    // Unlike CopyHost, this call takes virtual paths.
    EXPECT_EQ(Ov_Vfs_CopyFile("/private/data/big", "/private/data/big.2"), 0u);
    EXPECT_EQ(ovtest::read_file(data("big.2")), content);
}

// Owns up to two open files and closes them at the end of the scope, also when a failed ASSERT
// leaves the test early. Either pointer may be null. Do not copy it, or the same stream would be
// closed twice.
struct Streams {
    FILE *source, *target;
    ~Streams() {
        if (source) fclose(source);
        if (target) fclose(target);
    }
};

// Byte i is (i * 31 + seed) modulo 256; seed 3 gives 3, 34, 65 and so on. As 31 is odd, the values
// repeat only after 256 bytes, so data copied from a wrong offset differs unless it is off by a
// multiple of 256.
std::string pattern(size_t length, int seed) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; i++) text[i] = (char)((i * 31 + seed) & 0xFF);
    return text;
}

TEST(FileRegion, CopiesAndFillsWriteExactlyTheAskedLength) {
    const std::string source = pattern(50000, 3);
    ASSERT_TRUE(ovtest::write_file(data("src.bin"), source));
    const struct {
        uint32_t source_offset, length, target_offset;
    } cases[] = {{10, 1000, 5}, {0, 16384, 0}, {7, 40000, 100}, {1, 1, 1}};
    for (const auto &c : cases) {
        // The target starts as 60000 x bytes for each case, so a stray write outside the region
        // stands out.
        ASSERT_TRUE(ovtest::write_file(data("dst.bin"), std::string(60000, 'x')));
        Streams s{fopen(data("src.bin").c_str(), "rb"), fopen(data("dst.bin").c_str(), "rb+")};
        EXPECT_EQ(
            OvUtil_File_CopyRegion(s.source, c.source_offset, c.length, s.target, c.target_offset),
            0u);
        // read_file opens the file separately and sees only what has left this stream's buffer.
        fflush(s.target);
        std::string got = ovtest::read_file(data("dst.bin"));
        // This must stop the test on failure, since the substr calls below throw when they start
        // past the end. An unchanged size also shows that the file was neither cut nor extended.
        ASSERT_EQ(got.size(), 60000u);
        EXPECT_EQ(got.substr(c.target_offset, c.length), source.substr(c.source_offset, c.length));
        EXPECT_EQ(got.substr(0, c.target_offset), std::string(c.target_offset, 'x'));
        // With offset 100 and length 40000 the region ends at 40100, and the remaining 19900 bytes
        // must still be x.
        EXPECT_EQ(got.substr(c.target_offset + c.length),
                  std::string(60000 - c.target_offset - c.length, 'x'))
            << "the copy ran past its region at length " << c.length;
        // C requires a flush or a reposition between writing and reading on an update stream, and
        // the compare now reads what the copy wrote.
        rewind(s.target);
        EXPECT_EQ(OvUtil_File_CompareRegion(s.source, c.source_offset, c.length, s.target,
                                            c.target_offset),
                  0u);
    }

    ASSERT_TRUE(ovtest::write_file(data("fill.bin"), std::string(20000, 'x')));
    Streams fill{nullptr, fopen(data("fill.bin").c_str(), "rb+")};
    // One byte at offset 3: its neighbours at 2 and 4 must survive.
    EXPECT_EQ(OvUtil_File_ZeroFill(fill.target, 3, 1), 0u);
    EXPECT_EQ(OvUtil_File_ZeroFill(fill.target, 100, 17000), 0u);
    fflush(fill.target);
    std::string filled = ovtest::read_file(data("fill.bin"));
    EXPECT_EQ(filled.size(), 20000u);
    EXPECT_EQ(filled.substr(0, 3), "xxx");
    EXPECT_EQ(filled[3], '\0');
    EXPECT_EQ(filled[4], 'x');
    EXPECT_EQ(filled.substr(100, 17000), std::string(17000, '\0'));
    EXPECT_EQ(filled.substr(17100), std::string(2900, 'x'));
}

TEST(FileRegion, CompareAndReadReportDifferencesAndShortFiles) {
    ASSERT_TRUE(ovtest::write_file(data("one.bin"), pattern(20000, 1)));
    std::string changed = pattern(20000, 1);
    // A single flipped bit is the only difference between the two files.
    changed[12345] ^= 1;
    ASSERT_TRUE(ovtest::write_file(data("two.bin"), changed));
    Streams s{fopen(data("one.bin").c_str(), "rb"), fopen(data("two.bin").c_str(), "rb")};
    // A length of 12345 covers offsets 0 to 12344 and stops just before the changed byte.
    EXPECT_EQ(OvUtil_File_CompareRegion(s.source, 0, 12345, s.target, 0), 0u);
    EXPECT_EQ(OvUtil_File_CompareRegion(s.source, 0, 20000, s.target, 0), (uint32_t)kov_fail);
    // The region runs from 15000 to 25000 but both files end at 20000. Their bytes agree up to
    // there, and the missing rest must still count as a failure.
    EXPECT_EQ(OvUtil_File_CompareRegion(s.source, 15000, 10000, s.target, 15000),
              (uint32_t)kov_fail);
    EXPECT_EQ(OvUtil_File_CompareRegion(s.source, 0, 0, s.target, 0), 0u);
    EXPECT_EQ(OvUtil_File_CompareRegion(nullptr, 0, 1, s.target, 0), (uint32_t)kov_fail);

    char buffer[4];
    EXPECT_EQ(OvUtil_File_ReadAt(s.source, 19996, 4, buffer), 0u);
    EXPECT_EQ(memcmp(buffer, pattern(20000, 1).data() + 19996, 4), 0);
    // Only two bytes remain from 19998, so a request for four fails.
    EXPECT_EQ(OvUtil_File_ReadAt(s.source, 19998, 4, buffer), (uint32_t)kov_fail);
    // A source that ends inside the region.
    FILE *target = fopen(data("out.bin").c_str(), "wb");
    EXPECT_EQ(OvUtil_File_CopyRegion(s.source, 19000, 2000, target, 0), (uint32_t)kov_fail);
    EXPECT_EQ(OvUtil_File_CopyRegion(s.source, 0, 0, target, 0), 0u);
    EXPECT_EQ(OvUtil_File_CopyRegion(nullptr, 0, 10, target, 0), (uint32_t)kov_fail);
    EXPECT_EQ(OvUtil_File_ZeroFill(nullptr, 0, 10), (uint32_t)kov_fail);

    // Without a scratch buffer the region calls give 2.
    OvUtil_File_SetScratchAllocator([](uint32_t) -> void * { return nullptr; }, nullptr);
    // The allocator set above returns null, so each of the three calls must report kov_no_mem
    // before doing any work on the files.
    EXPECT_EQ(OvUtil_File_CopyRegion(s.source, 0, 10, target, 0), (uint32_t)kov_no_mem);
    EXPECT_EQ(OvUtil_File_CompareRegion(s.source, 0, 10, s.target, 0), (uint32_t)kov_no_mem);
    EXPECT_EQ(OvUtil_File_ZeroFill(target, 0, 10), (uint32_t)kov_no_mem);
    // The allocator setting outlives this test. Left in place, it would make later region calls in
    // the same program fail.
    OvUtil_File_SetScratchAllocator(nullptr, nullptr);
    fclose(target);
}

TEST(PathText, FolderNameJoinAndCompare) {
    char out[32];
    EXPECT_EQ(OvUtil_Path_GetDirectory("/a/b/c.txt", out, sizeof out), 0u);
    EXPECT_STREQ(out, "/a/b/");
    EXPECT_EQ(OvUtil_Path_GetDirectory("c.txt", out, sizeof out), (uint32_t)kov_invalid_handle);
    // "/a/b/" needs five characters and a terminator, so a buffer of 5 is one short.
    EXPECT_EQ(OvUtil_Path_GetDirectory("/a/b/c.txt", out, 5), (uint32_t)kov_no_mem);
    EXPECT_EQ(OvUtil_Path_GetDirectory("/a/", out, 0), (uint32_t)kov_invalid_param);
    EXPECT_EQ(OvUtil_Path_ReplaceName("/a/b/c.txt", out, sizeof out, "d.bin"), 0u);
    EXPECT_STREQ(out, "/a/b/d.bin");
    EXPECT_EQ(OvUtil_Path_ReplaceName("/a/b/c.txt", out, sizeof out, nullptr), 0u);
    EXPECT_STREQ(out, "/a/b/");

    char cut[] = "/a/b/c";
    EXPECT_EQ(OvUtil_Path_CutAtLastSlash(cut), 0u);
    // This one edits the text in place and drops the slash, whereas GetDirectory keeps it.
    EXPECT_STREQ(cut, "/a/b");
    char plain[] = "abc";
    EXPECT_EQ(OvUtil_Path_CutAtLastSlash(plain), (uint32_t)kov_invalid_handle);
    const char *name = nullptr;
    EXPECT_EQ(OvUtil_Path_GetFileName("/a/b/c", &name), 0u);
    EXPECT_STREQ(name, "c");

    EXPECT_TRUE(OvUtil_Path_Equal("/a/b/", "/a/b"));
    EXPECT_TRUE(OvUtil_Path_Equal("/", "/"));
    EXPECT_FALSE(OvUtil_Path_Equal("/", ""));
    // Exactly one trailing slash is ignored, so a doubled one still makes the paths differ.
    EXPECT_FALSE(OvUtil_Path_Equal("/a/b//", "/a/b"));
    EXPECT_FALSE(OvUtil_Path_Equal(nullptr, "/a"));

    // A join leaves one slash between the parts whichever side brings it, and none is added for an
    // empty target or part. The bound limits how much of the part is used: 2 takes "bc" from
    // "bcdef". In the last row 8 + 1 + 13 characters exceed the 16-byte target, which must then
    // stay as it was.
    const struct {
        const char *target, *part;
        size_t bound;
        uint32_t status;
        const char *result;
    } joins[] = {
        {"a/", "/b", 8, 0, "a/b"},    {"a", "b", 8, 0, "a/b"},
        {"a", "/b", 8, 0, "a/b"},     {"a/", "b", 8, 0, "a/b"},
        {"", "/b", 8, 0, "/b"},       {"a", "", 8, 0, "a"},
        {"a", "bcdef", 2, 0, "a/bc"}, {"abcdefgh", "ijklmnopqrstu", 32, 2, "abcdefgh"},
    };
    for (const auto &j : joins) {
        char target[16];
        snprintf(target, sizeof target, "%s", j.target);
        EXPECT_EQ(OvUtil_Path_Join(target, sizeof target, j.part, j.bound), j.status) << j.part;
        EXPECT_STREQ(target, j.result);
    }
    std::string huge(1100, 'h');
    char target[16] = "a";
    // An over-long part is refused as a bad parameter, not with the status 2 of a part that merely
    // does not fit the target.
    EXPECT_EQ(OvUtil_Path_Join(target, sizeof target, huge.c_str(), huge.size()),
              (uint32_t)kov_invalid_param);

    char slashes[] = "a\\b\\c";
    EXPECT_EQ(OvUtil_Path_ToForwardSlashes(slashes, 5), 0u);
    EXPECT_STREQ(slashes, "a/b/c");
    // The text has only 5 characters, so a stated length of 9 is refused.
    EXPECT_EQ(OvUtil_Path_ToForwardSlashes(slashes, 9), (uint32_t)kov_fail);
    // Counting stops at the bound even though the text goes on.
    EXPECT_EQ(OvUtil_String_Nlen("abcdef", 4), 4u);
    EXPECT_EQ(OvUtil_String_Nlen("ab", 4), 2u);
}

} // namespace
