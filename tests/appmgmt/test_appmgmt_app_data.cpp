// App data objects: file- and memory-backed blobs behind "AppDta" handles, their owners and
// quotas, reads at the edges and storing them elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "appmgmt/appdata/ov_app_data.h"
#include "appmgmt_test_support.h"

namespace {

// Exercises app data objects on a started system with a temporary file root, checking both the
// returned statuses and the files left on the host. The initialiser runs before main, because
// GoogleTest needs its global environments registered before the tests start. Objects are created
// for an owner id and then used from the test's own thread or, through run_as, as some app. Two
// recording callbacks show when a block or file is given back.
const bool s_ready = apptest::install_system();

// The callbacks receive no context argument, so their records live at namespace scope and SetUp
// clears them for each test.
std::atomic<int> s_freed{0};
std::vector<std::string> s_closed_paths;

void prv_free(void *bytes) {
    free(bytes);
    s_freed++;
}

eOvStatus prv_closed(const char *path) {
    s_closed_paths.push_back(path);
    return kov_ok;
}

// Hands a heap copy to a new object, which gives it back through prv_free. Returns the handle, or
// the negated status when the object is refused; the copy is then freed directly and s_freed does
// not count it.
int32_t memory_object(const std::string &bytes, uint32_t owner) {
    // malloc(0) may return null, so empty content still gets a block of one byte.
    void *copy = malloc(bytes.size() ? bytes.size() : 1);
    memcpy(copy, bytes.data(), bytes.size());
    int32_t handle = Ov_AppData_NewFromMemory(copy, (uint32_t)bytes.size(), owner, prv_free);
    if (handle <= 0) free(copy); // a refused block stays its creator's
    return handle;
}

// Reads at most 64 bytes from the offset, which is enough for the short texts here. A failed read
// gives "(error)", so it cannot be mistaken for an empty object.
std::string read_all(int32_t handle, uint32_t offset = 0) {
    char buffer[64];
    uint32_t count = 0;
    if (Ov_AppData_Read(handle, offset, buffer, sizeof buffer, &count) != kov_ok) return "(error)";
    return std::string(buffer, count);
}

class AppData : public ::testing::Test {
  protected:
    void SetUp() override {
        // Runs before the counters are reset, so nothing it releases can show up in a test's
        // counts.
        Ov_AppData_Init();
        s_freed = 0;
        s_closed_paths.clear();
    }
};

TEST_F(AppData, BothKindsReadToTheirEnd) {
    int32_t memory = memory_object("hello memory", 112);
    ASSERT_GT(memory, 0);
    ASSERT_TRUE(ovtest::write_file(ovtest::host("staging/blob.txt"), "file content"));
    int32_t file = Ov_AppData_NewFromFile("/system/staging/blob.txt", false, 112, prv_closed);
    ASSERT_GT(file, 0);
    // The same checks run on both kinds, because a reader should not notice whether memory or a
    // file lies behind the handle.
    for (auto [handle, text] :
         {std::pair<int32_t, std::string>{memory, "hello memory"}, {file, "file content"}}) {
        sOvAppDataSize size;
        ASSERT_EQ(Ov_AppData_GetSize(handle, &size), kov_ok);
        EXPECT_EQ(size.count * size.element_size, text.size());
        EXPECT_EQ(read_all(handle), text);
        EXPECT_EQ(read_all(handle, 6), text.substr(6));
        // Starts at 99 so that the 0 expected below must have been written by the call.
        uint32_t count = 99;
        char byte;
        EXPECT_EQ(Ov_AppData_Read(handle, (uint32_t)text.size(), &byte, 1, &count), kov_ok);
        EXPECT_EQ(count, 0u) << "at the end: nothing, and no error";
        EXPECT_TRUE(Ov_AppData_IsValid(handle));
        ASSERT_EQ(Ov_AppData_Delete(handle), kov_ok);
        EXPECT_FALSE(Ov_AppData_IsValid(handle));
        EXPECT_EQ(Ov_AppData_Read(handle, 0, &byte, 1, &count), kov_invalid_handle);
    }
    // One of the two objects was a file, so prv_free ran once; the file reported its path through
    // prv_closed instead.
    EXPECT_EQ(s_freed, 1) << "the memory went back through its callback";
    EXPECT_EQ(s_closed_paths, std::vector<std::string>{"/system/staging/blob.txt"});
    EXPECT_TRUE(ovtest::exists(ovtest::host("staging/blob.txt"))) << "a kept file stays";

    // A temporary file goes when its object closes.
    ASSERT_TRUE(ovtest::write_file(ovtest::host("staging/temp.txt"), "temporary"));
    // The close callback may be null.
    int32_t temp = Ov_AppData_NewFromFile("/system/staging/temp.txt", true, 112, nullptr);
    ASSERT_EQ(Ov_AppData_Delete(temp), kov_ok);
    EXPECT_FALSE(ovtest::exists(ovtest::host("staging/temp.txt")));
}

TEST_F(AppData, AnObjectBelongsToItsOwner) {
    int32_t handle = memory_object("private", 5);
    ASSERT_GT(handle, 0);
    // To another app the object looks as if it did not exist: it gets the invalid-handle status,
    // not a refusal of permission.
    ovtest::run_as(6, [&] {
        sOvAppDataSize size;
        EXPECT_EQ(Ov_AppData_GetSize(handle, &size), kov_invalid_handle);
        EXPECT_EQ(read_all(handle), "(error)");
        EXPECT_EQ(Ov_AppData_Delete(handle), kov_invalid_handle);
    });
    // The failed delete by app 6 must have left the object intact for its owner.
    ovtest::run_as(5, [&] { EXPECT_EQ(read_all(handle), "private"); });
    EXPECT_EQ(read_all(handle), "private") << "system processes reach every object";
    EXPECT_EQ(memory_object("orphan", 127), -(int32_t)kov_invalid_handle) << "no app to own it";
    ovtest::run_as(5, [&] { EXPECT_EQ(Ov_AppData_Delete(handle), kov_ok); });
}

TEST_F(AppData, RecordsAndQuotasRunOut) {
    std::vector<int32_t> handles;
    // An app holds at most ten handles.
    for (int i = 0; i < 10; i++) handles.push_back(memory_object("x", 7));
    for (int32_t handle : handles) ASSERT_GT(handle, 0);
    // The eleventh object of app 7 is refused while half of the twenty records are still free, so
    // this is the limit per app.
    EXPECT_EQ(memory_object("x", 7), -(int32_t)kov_no_mem);
    // Twenty records in all.
    for (int i = 0; i < 10; i++) handles.push_back(memory_object("y", 112));
    for (int32_t handle : handles) ASSERT_GT(handle, 0);
    EXPECT_EQ(memory_object("z", 112), -(int32_t)kov_no_mem);
    // The file does not exist, yet the answer is the lack of a record.
    EXPECT_EQ(Ov_AppData_NewFromFile("/system/staging/none", false, 112, nullptr),
              -(int32_t)kov_no_mem);
    for (int32_t handle : handles) EXPECT_EQ(Ov_AppData_Delete(handle), kov_ok);
    // Ten objects for each of two owners. The two refused blocks are missing from the count
    // because memory_object freed them itself.
    EXPECT_EQ(s_freed, 20);
}

TEST_F(AppData, SavingMovesATemporaryFileAndCopiesAKeptOne) {
    ASSERT_TRUE(ovtest::write_file(ovtest::host("staging/moved.txt"), "moved"));
    int32_t temp = Ov_AppData_NewFromFile("/system/staging/moved.txt", true, 112, nullptr);
    // The target already has other content, so the test also shows that saving replaces an
    // existing file.
    ASSERT_TRUE(ovtest::write_file(ovtest::host("staging/target1.txt"), "old target"));
    ASSERT_EQ(Ov_AppData_SaveAs(temp, "/system/staging/target1.txt"), kov_ok);
    EXPECT_FALSE(Ov_AppData_IsValid(temp)) << "saving deletes the handle";
    EXPECT_FALSE(ovtest::exists(ovtest::host("staging/moved.txt")));
    EXPECT_EQ(ovtest::read_file(ovtest::host("staging/target1.txt")), "moved")
        << "the moved file outlives the object";

    ASSERT_TRUE(ovtest::write_file(ovtest::host("staging/kept.txt"), "kept"));
    int32_t kept = Ov_AppData_NewFromFile("/system/staging/kept.txt", false, 112, nullptr);
    // A kept file still belongs to someone else, so saving has to leave the source in place beside
    // the copy.
    ASSERT_EQ(Ov_AppData_SaveAs(kept, "/system/staging/target2.txt"), kov_ok);
    EXPECT_EQ(ovtest::read_file(ovtest::host("staging/kept.txt")), "kept");
    EXPECT_EQ(ovtest::read_file(ovtest::host("staging/target2.txt")), "kept");

    // A memory block is written with the access check apps get, whoever saves it.
    int32_t memory = memory_object("from memory", 112);
    // The file objects above could be saved to this folder, but a memory block cannot. The refusal
    // leaves the handle usable, as the next save relies on it.
    EXPECT_EQ(Ov_AppData_SaveAs(memory, "/system/staging/target3.txt"), kov_fail);
    ASSERT_EQ(Ov_AppData_SaveAs(memory, "/private/data/target3.txt"), kov_ok);
    EXPECT_EQ(ovtest::read_file(ovtest::host("apps/112/private/data/target3.txt")), "from memory");
}

// An app stores content only where its own file access lets it write.
TEST_F(AppData, AnAppSavesOnlyWhereItMayWrite) {
    // Both files exist beforehand, so the checks at the end can tell an untouched file from one
    // that was replaced or moved away.
    ASSERT_TRUE(ovtest::write_file(ovtest::host("Resources/precious.bin"), "system data"));
    ASSERT_TRUE(ovtest::write_file(ovtest::host("staging/incoming.txt"), "from the phone"));
    int32_t file = Ov_AppData_NewFromFile("/system/staging/incoming.txt", true, 5, nullptr);
    int32_t memory = memory_object("bytes", 5);
    ovtest::run_as(5, [&] {
        // The device path leads to the file under Resources on the host. Owning the object does
        // not help: the target decides.
        EXPECT_EQ(Ov_AppData_SaveAs(file, "/mnt/sysassets/precious.bin"), kov_fail);
        // Even the app's own folder is refused when it is named by its system path; the same app
        // may write under /private/data.
        EXPECT_EQ(Ov_AppData_SaveAs(memory, "/system/apps/5/x.bin"), kov_fail);
        EXPECT_TRUE(Ov_AppData_IsValid(file)) << "a refused save keeps the object";
        EXPECT_EQ(Ov_AppData_SaveAs(memory, "/private/data/mine.bin"), kov_ok);
    });
    EXPECT_EQ(ovtest::read_file(ovtest::host("Resources/precious.bin")), "system data");
    // A refused save must not use up the temporary source file.
    EXPECT_TRUE(ovtest::exists(ovtest::host("staging/incoming.txt")));
    EXPECT_EQ(ovtest::read_file(ovtest::host("apps/5/private/data/mine.bin")), "bytes");
    EXPECT_FALSE(ovtest::exists(ovtest::host("apps/5/x.bin")));
    // The refused save left this object alive, so it is deleted here to give its record back.
    EXPECT_EQ(Ov_AppData_Delete(file), kov_ok);
}

} // namespace
