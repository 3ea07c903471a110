// The reset system commands: every view is read again, and pictures and glyphs drawn before are
// taken from their files again instead of from what the instance kept of them.
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::LiveView;

gfxtest::Image prv_plain(uint32_t rgba) {
    gfxtest::Image image;
    image.width = image.height = 8;
    for (int i = 0; i < 64; i++) {
        for (int shift : {0, 8, 16, 24}) image.rgba.push_back((uint8_t)(rgba >> shift));
    }
    return image;
}

constexpr uint32_t kRed = 0xff0000ffu, kBlue = 0xffff0000u; // 0xAABBGGRR

class ResetCommand : public LiveView, public ::testing::WithParamInterface<uint64_t> {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        picture = "." + folder + "/picture.png";
        ASSERT_TRUE(gfxtest::write_png(picture, prv_plain(kRed)));
        ASSERT_EQ(open("reset.gui"), 0);
    }
    uint32_t picture_pixel() { return gfxtest::screen_pixel(frame(), 16, 16) | 0xff000000u; }
    std::string picture;
};

TEST_P(ResetCommand, PicturesAndTextAreTakenAgainFromTheirFiles) {
    ASSERT_EQ(picture_pixel(), kRed);
    gfxtest::Image before = frame();
    ASSERT_TRUE(gfxtest::write_png(picture, prv_plain(kBlue)));
    // Until the reset the instance draws what it has kept.
    EXPECT_EQ(picture_pixel(), kRed);
    ASSERT_EQ(Ov_Gui_Glue_SendSystemCommand(instance, GetParam()), 0);
    view = top_view(instance->view_list);
    ASSERT_NE(find("picture"), kSvgmlNone);
    EXPECT_EQ(picture_pixel(), kBlue);
    // The text beside it is drawn as before from the fonts made again.
    gfxtest::Image after = frame();
    int differing = 0, inked = 0;
    for (int y = 0; y < livetest::kSize; y++) {
        for (int x = 34; x < livetest::kSize; x++) {
            differing += gfxtest::screen_pixel(before, x, y) != gfxtest::screen_pixel(after, x, y);
            inked += (gfxtest::screen_pixel(after, x, y) & 0xffffff) != 0;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 20);
}

INSTANTIATE_TEST_SUITE_P(ReloadAndLocaleChange, ResetCommand, ::testing::Values(2u, 5u));

} // namespace
