// Helpers for the renderer tests: the window's GL context under SDL's offscreen driver, frame
// read-back, and comparison with the reference images under tests/ref_images/.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/graphics/gravu_graphics.h"

namespace gfxtest {

// Window pixels per screen pixel in each direction.
constexpr int kScale = 4;

// Opens the window (hidden, offscreen driver) once per process and makes its GL context current
// on the calling thread. False when no GL context can be had.
bool open_gl();

// An RGBA picture, top row first.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    uint32_t at(int x, int y) const; // 0xAABBGGRR
};

// The window pixels of the screen rectangle (0, 0, width, height) of the default framebuffer,
// i.e. a picture of kScale * width by kScale * height.
Image read_screen(int width, int height);
// The colour in the middle of screen pixel (x, y) of a picture from read_screen.
uint32_t screen_pixel(const Image &image, int x, int y);

// Compares the picture with tests/ref_images/<name>.png: a pixel counts as different when a
// channel differs by more than kChannelTolerance, and at most kPixelTolerance (a fraction) of
// the pixels may differ. With OV_UPDATE_REF_IMAGES=1 in the environment the reference is written
// instead. Returns an empty text on success, else what went wrong.
constexpr int kChannelTolerance = 2;
constexpr double kPixelTolerance = 0.002;
std::string compare_with_reference(const Image &image, const std::string &name);

bool write_png(const std::string &path, const Image &image);
bool read_png(const std::string &path, Image *image);

// The toolkit instance of the tests (one per process), with an app context of defaults.
GravuInstance *instance();

// A graphics context of the test instance, of the given screen size, on a cleared (opaque
// black) frame.
GravuGraphics *new_context(int width, int height, int depth = 0);

// Makes a copy of the build's run folder (its Resources tree, removed when the program ends) the
// working directory and the root of the device file system, and starts the font engine over the
// watch's fonts there (once per process); false when they cannot be had.
bool open_run_folder();

// Runs the code with standard error on a pseudo-terminal (so that the toolkit log writes there)
// and returns what it wrote.
std::string capture_terminal_log(const std::function<void()> &code);

// Channels of a GravuColor.
inline int red(uint32_t c) {
    return c & 0xff;
}
inline int green(uint32_t c) {
    return (c >> 8) & 0xff;
}
inline int blue(uint32_t c) {
    return (c >> 16) & 0xff;
}
inline int alpha(uint32_t c) {
    return c >> 24;
}

} // namespace gfxtest
