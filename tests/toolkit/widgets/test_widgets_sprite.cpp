// Sprite images: the frame number written into the picture's file name, and the frames ahead of
// the sprite's animation loaded before it reaches them.
#include <cstdio>

#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;

// One colour per frame (0xAABBGGRR), red rising with the frame number.
uint32_t prv_colour(int frame) {
    return 0xff000000u | (uint32_t)(frame * 40);
}

class SpriteImage : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        for (int frame = 1; frame <= 6; frame++) {
            gfxtest::Image image;
            image.width = image.height = 4;
            for (int i = 0; i < 16; i++) {
                for (int shift : {0, 8, 16, 24})
                    image.rgba.push_back((uint8_t)(prv_colour(frame) >> shift));
            }
            ASSERT_TRUE(gfxtest::write_png(file(frame), image));
        }
        ASSERT_EQ(open("sprite.gui"), 0);
    }
    std::string file(int frame) {
        char name[32];
        snprintf(name, sizeof name, "/walk_%03d.png", frame);
        return "." + folder + name;
    }
    void remove_files() {
        for (int frame = 1; frame <= 6; frame++) std::remove(file(frame).c_str());
    }
    // The colour drawn for a frame the sprite is set to (black when it cannot be drawn).
    uint32_t shown(int frame) {
        gravuSetWidgetValue(view, find("walker"), frame, 0);
        return gfxtest::screen_pixel(this->frame(), 16, 16) | 0xff000000u;
    }
};

TEST_F(SpriteImage, LoadingPreloadsTheModesCountOfFrames) {
    EXPECT_EQ(shown(1), prv_colour(1));
    // Frames 2 and 3 were read when the view loaded; the others only exist as files.
    remove_files();
    EXPECT_EQ(shown(2), prv_colour(2));
    EXPECT_EQ(shown(3), prv_colour(3));
    EXPECT_EQ(shown(4), 0xff000000u);
    char href[96] = {};
    gravuGetWidgetImage(view, find("walker"), sizeof href, href);
    EXPECT_NE(std::string(href).find("walk_004.png"), std::string::npos) << href;
}

TEST_F(SpriteImage, ARunningAnimationAsksForTheFramesAhead) {
    ASSERT_EQ(gravuAnimateWidget(view, find("walker"), kEvActivate, 0), 0);
    advance(20); // the animation is still on its first frame, its preload timer has fired
    remove_files();
    EXPECT_EQ(shown(4), prv_colour(4));
    EXPECT_EQ(shown(5), prv_colour(5));
    EXPECT_EQ(shown(6), 0xff000000u);
}

} // namespace
