// A live view with the tile-list classes registered on its instance, and what the tests read
// back of a list: tile positions, the list record, the saved order file.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/live_view_support.h"
#include "vfs/ov_vfs_sim.h"

namespace tiletest {

// The test process's data folder: emptied when first used (an earlier process with the same pid
// may have left saved orders there) and removed when the process ends.
struct OwnFolder {
    explicit OwnFolder(const std::string &relative) : path(std::filesystem::absolute(relative)) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ~OwnFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
};

class TileView : public livetest::LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(TileListWidget_Register(instance), 0);
        // The app's own data folder, where lists keep their saved orders: one per test process,
        // since the test cases run as parallel processes over the same host root.
        static const std::string folder = "apps/tilelist_test_" + std::to_string(getpid()) + "/";
        static const OwnFolder own(folder);
        Ov_Vfs_Init(folder.c_str(), "/private/data/");
    }
    // Opens the fixture and remembers the list element by id.
    void open_list(const char *fixture, const char *list_id) {
        ASSERT_EQ(open(fixture), 0);
        list = find(list_id);
        ASSERT_NE(list, kSvgmlNone);
        livetest::app_events().clear();
    }
    int32_t y_of(const char *tile) {
        return (int16_t)(get_attribute_length(view, find(tile), kAttrY) & 0xffff);
    }
    tOvTileListData *data() {
        uint8_t *rec = ev_record(view, list);
        return reinterpret_cast<tOvTileListData *>(rec + kPosDataBlock);
    }
    // The ids of the list's tiles in chain order.
    std::vector<std::string> order() {
        std::vector<std::string> out;
        int32_t index = 0;
        for (int32_t t = TileListWidget_GetFirstItem(view, list, &index); t;
             t = TileListWidget_GetNextItem(view, list, t))
            out.push_back(ev_id(view, t));
        return out;
    }
    // Runs the ticks until the spring rests (bounded).
    void settle() {
        for (int i = 0; i < 300 && (data()->flags & kTileListTicking); i++) advance(10);
    }
    // A device file through the glue, as the list reads it; "<missing>" when absent.
    std::string device_file(const std::string &path) {
        FILE *file = Ov_Gui_Glue_FileOpen(instance, path.c_str(), "rb");
        if (!file) return "<missing>";
        std::string text;
        char chunk[64];
        size_t got;
        while ((got = Ov_Gui_Glue_FileRead(instance, chunk, 1, sizeof(chunk), file)) > 0)
            text.append(chunk, got);
        Ov_Gui_Glue_FileClose(instance, file);
        return text;
    }
    void write_device_file(const std::string &path, const std::string &text) {
        FILE *file = Ov_Gui_Glue_FileOpen(instance, path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        ASSERT_EQ(Ov_Gui_Glue_FileWrite(instance, text.data(), 1, text.size(), file), text.size());
        Ov_Gui_Glue_FileClose(instance, file);
    }
    void remove_device_file(const std::string &path) {
        Ov_Gui_Glue_FileRemove(instance, path.c_str());
    }

    int32_t list = 0;
};

} // namespace tiletest
