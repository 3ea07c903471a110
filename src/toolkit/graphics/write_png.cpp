// PNG screenshots of the frame on screen (the toolkit's screenshot debug key).
#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <vector>

#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/graphics_private.h"
#include "util/ovutil_png.h"

namespace {

// libpng's memory comes from the toolkit allocator.
constexpr int kPngAllocClass = 2;

png_voidp prv_png_alloc(png_structp png, png_alloc_size_t size) {
    return Ov_Gui_Glue_Alloc((GravuInstance *)png_get_mem_ptr(png), kPngAllocClass, size);
}

void prv_png_free(png_structp png, png_voidp block) {
    if (block) Ov_Gui_Glue_Free((GravuInstance *)png_get_mem_ptr(png), block);
}

// The frame on screen as window pixels (top row first), read from the front buffer, which
// holds the frame last presented. Where the surface has no separate front buffer the frame
// is read from the back buffer.
bool prv_read_front(GravuGraphics *graphics, int width, int height, std::vector<uint8_t> *rgb) {
    const sOvGlTable *gl = graphics_gl();
    gl->glGetError();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->glReadBuffer(GL_FRONT);
    if (gl->glGetError() != GL_NO_ERROR) gl->glReadBuffer(GL_BACK);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    rgb->resize((size_t)width * height * 3);
    gl->glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb->data());
    gl->glReadBuffer(GL_BACK);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    (void)graphics;
    return gl->glGetError() == GL_NO_ERROR;
}

} // namespace

int graphics_write_png(GravuGraphics *graphics, FILE *file) {
    if (!graphics || !file || graphics->width <= 0 || graphics->height <= 0)
        return graphics_fail(kGravuInvalid);
    // One screen pixel covers a block of window pixels: the picture is the screen's size, each
    // pixel the average of its block, like the frames the control peer receives.
    const int width = graphics->width, height = graphics->height;
    const int scale = kOvServiceSdlScale;
    std::vector<uint8_t> window;
    if (!prv_read_front(graphics, width * scale, height * scale, &window))
        return graphics_fail(kGravuInvalid);

    png_structp png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OvUtil_Png_Error,
                                                OvUtil_Png_IgnoreWarning, graphics->instance,
                                                prv_png_alloc, prv_png_free);
    if (!png) return graphics_fail(kGravuInvalid);
    png_infop info = png_create_info_struct(png);
    png_bytep volatile row = nullptr; // read again after a long jump
    if (!info || setjmp(png_jmpbuf(png))) {
        if (row) png_free(png, row);
        png_destroy_write_struct(&png, &info);
        return graphics_fail(kGravuInvalid);
    }
    row = (png_bytep)png_malloc(png, (png_alloc_size_t)width * 3);
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t window_stride = (size_t)width * scale * 3;
    // GL rows run bottom up; the PNG starts with the frame's top row.
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            unsigned sum[3] = {0, 0, 0};
            for (int dy = 0; dy < scale; dy++) {
                const uint8_t *p =
                    &window[(size_t)(y * scale + dy) * window_stride + (size_t)x * scale * 3];
                for (int dx = 0; dx < scale; dx++) {
                    for (int c = 0; c < 3; c++) sum[c] += p[dx * 3 + c];
                }
            }
            for (int c = 0; c < 3; c++) row[x * 3 + c] = (png_byte)(sum[c] / (scale * scale));
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_free(png, row);
    png_destroy_write_struct(&png, &info);
    return kGravuOk;
}
