// A process-wide font engine over the watch's prepared fonts, in a temporary device root, and
// an app with a graphics context whose font back end is ready.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/scratch.h"
#include "toolkit/font/ov_gui_font_ft.h"
#include "toolkit/glue/glue_test_support.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/graphics/gravu_graphics.h"
#include "vfs/ov_vfs_sim.h"

namespace fonttest {

// The device root is a fresh folder with a copy of the run folder's Resources tree (removed
// when the program ends).
class FontEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        root = ovscratch::make_run_folder("toolkit_fonts_", OV_RUN_DIR);
        ASSERT_FALSE(root.empty());
        ASSERT_EQ(chdir(root.c_str()), 0);
        Ov_Vfs_Init(nullptr, nullptr);
        ASSERT_EQ(Ov_Gui_FontInit(), 0u);
    }
    void TearDown() override { Ov_Gui_FontDestroy(); }
    std::string root;
};

// An app of the test with a graphics context (no GL) whose font state is created.
struct FontApp {
    gluetest::App app;
    GravuGraphics *graphics = new GravuGraphics{};
    FontApp() {
        graphics->instance = app.instance;
        EXPECT_EQ(Ov_Gui_LattixFont_ContextInit(graphics), 0);
    }
    ~FontApp() {
        Ov_Gui_LattixFont_ContextDeinit(graphics);
        delete graphics;
    }
    int32_t advance(const char *family, int32_t size, const std::string &text, int32_t flags = 0) {
        int32_t pen = 0;
        Ov_Gui_LattixFont_MeasureText(graphics, family, size, flags, 0, (int32_t)text.size(),
                                      text.c_str(), &pen);
        return pen;
    }
};

} // namespace fonttest
