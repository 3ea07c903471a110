// The resource folder monitor on real folders: the path lists of the environment, which changed
// files are copied over their running copies, the longest whole-component source match, and the
// monitor thread with inotify from start to stop.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "toolkit/event/monitor_assets_private.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vfs/vfs_test_support.h"

namespace {

// The tests build small source and target trees in a temporary folder, change files in them and
// read the targets back to see what was copied. Some call the parser and the copy step directly:
// lists() fills src and dst, then changed() hands one folder to monitor_assets_changed() and gets
// the number of copies. The others pass the same colon-separated lists through two environment
// variables, which must be set before start_resource_monitor(), and judge the thread by the files
// it leaves behind.
std::string prv_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// The stream is a temporary, so the file is closed and its text written out before the next
// statement runs. Existing content is replaced.
void prv_write(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

class EventMonitor : public ::testing::Test {
  protected:
    void SetUp() override {
        root = ovtest::make_temp_folder("monitor");
        ASSERT_FALSE(root.empty());
        instance = Ov_Gui_Glue_CreateContext();
        ASSERT_NE(instance, nullptr);
        // The two icons folders must exist before a monitor starts, because the thread test relies
        // on a subfolder that was there from the beginning.
        for (const char *dir : {"/src/views", "/src/views/icons", "/run/views", "/run/views/icons",
                                "/a/res", "/a/resources", "/t1", "/t2"})
            ASSERT_EQ(system(("mkdir -p " + root + dir).c_str()), 0);
    }
    // The monitor goes first, since its thread works with the instance and the folders removed
    // after it. This also runs when an assertion ended the test early with the thread still alive.
    void TearDown() override {
        stop_resource_monitor(nullptr);
        Ov_Gui_Glue_DestroyContext(instance);
        ovtest::remove_tree(root);
    }
    // Sources and targets pair up by position: the second source is copied to the second target.
    void lists(const std::string &sources, const std::string &targets) {
        parse_monitor_paths(instance, sources.c_str(), src);
        parse_monitor_paths(instance, targets.c_str(), dst);
    }
    int changed(const std::string &folder) {
        std::string path = root + folder;
        const char *paths[] = {path.c_str()};
        return monitor_assets_changed(instance, src, dst, paths, 1);
    }
    std::string root;
    GravuInstance *instance = nullptr;
    MonitorPathList src{}, dst{};
};

TEST_F(EventMonitor, PathListsSplitAndResolve) {
    MonitorPathList entries;
    // Four parts in, four entries out, with trailing slashes dropped; the empty fifth entry marks
    // the end of the list.
    parse_monitor_paths(instance, "/one/:/two:rel/dir:/a/", entries);
    EXPECT_STREQ(entries[0], "/one");
    EXPECT_STREQ(entries[1], "/two");
    // Relative folders are placed under the device file system's root.
    char fs_root[256] = {0};
    Ov_Gui_Glue_GetFsRoot(instance, fs_root, sizeof fs_root);
    std::string base = fs_root;
    while (!base.empty() && base.back() == '/') base.pop_back();
    EXPECT_EQ(std::string(entries[2]), base + "/rel/dir");
    EXPECT_STREQ(entries[3], "/a");
    EXPECT_STREQ(entries[4], "");
    // A leading ".." climbs one folder from the root: with a base of "/x/fs" the entry becomes
    // "/x/up".
    parse_monitor_paths(instance, "../up", entries);
    EXPECT_EQ(std::string(entries[0]), base.substr(0, base.rfind('/')) + "/up");
}

TEST_F(EventMonitor, OnlyChangedFilesThatExistAreCopied) {
    lists(root + "/src/views", root + "/run/views");
    prv_write(root + "/src/views/main.gui", "<svg id='new'/>");
    prv_write(root + "/run/views/main.gui", "<svg id='old'/>");
    prv_write(root + "/src/views/same.gui", "<svg id='same'/>");
    prv_write(root + "/run/views/same.gui", "<svg id='same'/>");
    prv_write(root + "/src/views/fresh.gui", "<svg id='fresh'/>");
    prv_write(root + "/src/views/.hidden.gui", "x");
    prv_write(root + "/run/views/.hidden.gui", "y");
    prv_write(root + "/src/views/main.gui#", "x");
    prv_write(root + "/run/views/main.gui#", "y");
    // Of the five sources just main.gui counts: same.gui has equal content, fresh.gui has no
    // running copy, and the names with a leading dot or a trailing "#" are passed over although
    // their contents differ.
    EXPECT_EQ(changed("/src/views"), 1);
    EXPECT_EQ(prv_read(root + "/run/views/main.gui"), "<svg id='new'/>");
    EXPECT_EQ(prv_read(root + "/run/views/.hidden.gui"), "y");
    EXPECT_EQ(prv_read(root + "/run/views/main.gui#"), "y");
    struct stat st;
    EXPECT_NE(stat((root + "/run/views/fresh.gui").c_str(), &st), 0);
    // Saving again without a change copies nothing.
    EXPECT_EQ(changed("/src/views"), 0);
    // Subfolders map to the same subfolder of the target.
    prv_write(root + "/src/views/icons/a.png", "new");
    prv_write(root + "/run/views/icons/a.png", "old");
    // The changed folder lies below the listed source, so the rest of its path, "/icons", is added
    // to the target.
    EXPECT_EQ(changed("/src/views/icons"), 1);
    EXPECT_EQ(prv_read(root + "/run/views/icons/a.png"), "new");
}

TEST_F(EventMonitor, TheLongestWholeComponentSourceWins) {
    // "/a/res" is also a character prefix of "/a/resources"; a plain string comparison could pick
    // the first pair and write to t1.
    lists(root + "/a/res:" + root + "/a/resources", root + "/t1:" + root + "/t2");
    prv_write(root + "/a/resources/x", "new");
    prv_write(root + "/t1/x", "t1");
    prv_write(root + "/t2/x", "t2");
    EXPECT_EQ(changed("/a/resources"), 1);
    EXPECT_EQ(prv_read(root + "/t2/x"), "new");
    EXPECT_EQ(prv_read(root + "/t1/x"), "t1");
    // "/a/res" is no prefix of "/a/resourcesX" in whole components.
    lists(root + "/a/res", root + "/t1");
    ASSERT_EQ(system(("mkdir -p " + root + "/a/resourcesX").c_str()), 0);
    prv_write(root + "/a/resourcesX/x", "other");
    EXPECT_EQ(changed("/a/resourcesX"), 0);
    EXPECT_EQ(prv_read(root + "/t1/x"), "t1");
}

TEST_F(EventMonitor, TheThreadCopiesASavedFileAndEndsWhenStopped) {
    // Both copies start out equal, so "two" can reach the target only through the save made after
    // the start.
    prv_write(root + "/src/views/main.gui", "one");
    prv_write(root + "/run/views/main.gui", "one");
    setenv("RESOURCES_DIRECTORY", (root + "/src/views").c_str(), 1);
    setenv("RESOURCES_TARGET", (root + "/run/views").c_str(), 1);
    ASSERT_EQ(start_resource_monitor(instance), 0);
    ASSERT_TRUE(resource_monitor_running());
    // One monitor per process: a second start leaves the first.
    EXPECT_EQ(start_resource_monitor(instance), 0);
    // A change in a subfolder that existed at the start is seen too.
    prv_write(root + "/run/views/icons/i.png", "old");
    // The old target copy is written before this save, because a file without a running copy would
    // not be copied.
    prv_write(root + "/src/views/icons/i.png", "new");
    prv_write(root + "/src/views/main.gui", "two");
    bool copied = false;
    // Waits up to 500 times 10 ms, five seconds in all, and leaves as soon as both files have
    // arrived. A half-written file merely costs another round.
    for (int i = 0; i < 500 && !copied; i++) {
        copied = prv_read(root + "/run/views/main.gui") == "two" &&
                 prv_read(root + "/run/views/icons/i.png") == "new";
        if (!copied) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(copied);
    stop_resource_monitor(instance);
    EXPECT_FALSE(resource_monitor_running());
    // After the stop nothing is copied any more.
    prv_write(root + "/src/views/main.gui", "three");
    // Gives a thread that had survived the stop time to copy the file; without the pause the next
    // check would pass too early to mean anything.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(prv_read(root + "/run/views/main.gui"), "two");
    unsetenv("RESOURCES_DIRECTORY");
    unsetenv("RESOURCES_TARGET");
}

TEST_F(EventMonitor, MissingSourcesAreDroppedQuietly) {
    setenv("RESOURCES_DIRECTORY", (root + "/nowhere").c_str(), 1);
    setenv("RESOURCES_TARGET", (root + "/run/views").c_str(), 1);
    // Dropping the one listed source leaves nothing to watch, so the start reports success without
    // a running thread.
    EXPECT_EQ(start_resource_monitor(instance), 0);
    EXPECT_FALSE(resource_monitor_running());
    // A source without a target stops the monitor with "Invalid path".
    setenv("RESOURCES_DIRECTORY", (root + "/src/views:" + root + "/a/res").c_str(), 1);
    // Both sources exist here, so neither is dropped and the second one is left without a partner
    // in the target list.
    EXPECT_EQ(start_resource_monitor(instance), 22);
    EXPECT_FALSE(resource_monitor_running());
    unsetenv("RESOURCES_DIRECTORY");
    unsetenv("RESOURCES_TARGET");
}

} // namespace
