// Helpers for the renderer tests: the window's GL context under SDL's offscreen driver, frame
// read-back, and comparison with the reference images under tests/ref_images/.
#include "toolkit/graphics/gfx_test_support.h"

#include <fcntl.h>
#include <png.h>
#include <pty.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <gtest/gtest.h>

#include "host/ov_service_sdl.h"
#include "support/scratch.h"
#include "toolkit/font/ov_gui_font_ft.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/glue/ov_gui_lattix_ctx.h"
#include "vfs/ov_vfs_sim.h"

// Mesa's software rasteriser keeps some allocations of its shader variants unreferenced until
// the context is destroyed, which the window never is; the leak checker is told to leave the
// driver's own memory alone.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libLLVM\n";
}

namespace gfxtest {

namespace {

bool s_open = false;
bool s_tried = false;

// Stops SDL's timer thread once every test of the program has run, so that the program exits
// with no thread of SDL's or the renderer's (which keeps to the calling thread under the
// sanitizers, see scripts/run-tests) still running: the leak checker stops every thread at exit,
// and a thread winding down under it crashed its tracer. The window and GL context stay: closing
// them unloads the driver, whose unfreed memory the checker could then no longer tell apart.
class StopSdlThreadsAtEnd : public ::testing::Environment {
  public:
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_TIMER); }
};

std::string prv_program_folder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    path[length] = '\0';
    std::string folder = path;
    return folder.substr(0, folder.rfind('/'));
}

} // namespace

bool open_gl() {
    if (s_tried) return s_open;
    s_tried = true;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // No shader cache: its writer thread would outlive the tests, and tests share no cache.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    if (Ov_ServiceSdl_Init("Orvek Simulator", 300, 300, 1) != 0) return false;
    Ov_ServiceSdl_AcquireGl();
    s_open = Ov_ServiceSdl_GetGlTable()->glClear != nullptr;
    ::testing::AddGlobalTestEnvironment(new StopSdlThreadsAtEnd);
    return s_open;
}

uint32_t Image::at(int x, int y) const {
    const uint8_t *p = &rgba[((size_t)y * width + x) * 4];
    return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

Image read_screen(int width, int height) {
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    Image image;
    image.width = width * kScale;
    image.height = height * kScale;
    std::vector<uint8_t> rows((size_t)image.width * image.height * 4);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL rows run bottom up.
    image.rgba.resize(rows.size());
    size_t stride = (size_t)image.width * 4;
    for (int y = 0; y < image.height; y++)
        memcpy(&image.rgba[y * stride], &rows[(image.height - 1 - y) * stride], stride);
    return image;
}

uint32_t screen_pixel(const Image &image, int x, int y) {
    return image.at(x * kScale + kScale / 2, y * kScale + kScale / 2);
}

bool write_png(const std::string &path, const Image &image) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; y++)
        png_write_row(png, &image.rgba[(size_t)y * image.width * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    fclose(file);
    return true;
}

bool read_png(const std::string &path, Image *image) {
    png_image decoded;
    memset(&decoded, 0, sizeof(decoded));
    decoded.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&decoded, path.c_str())) return false;
    decoded.format = PNG_FORMAT_RGBA;
    image->width = (int)decoded.width;
    image->height = (int)decoded.height;
    image->rgba.resize(PNG_IMAGE_SIZE(decoded));
    bool ok = png_image_finish_read(&decoded, nullptr, image->rgba.data(), 0, nullptr) != 0;
    png_image_free(&decoded);
    return ok;
}

std::string compare_with_reference(const Image &image, const std::string &name) {
    std::string path = std::string(OV_REF_IMAGES_DIR) + "/" + name + ".png";
    const char *update = getenv("OV_UPDATE_REF_IMAGES");
    if (update && strcmp(update, "1") == 0) {
        return write_png(path, image) ? "" : "cannot write " + path;
    }
    Image reference;
    if (!read_png(path, &reference)) return "no reference image " + path;
    if (reference.width != image.width || reference.height != image.height)
        return "size differs from " + path;
    size_t differing = 0, pixels = (size_t)image.width * image.height;
    for (size_t i = 0; i < pixels; i++) {
        for (int c = 0; c < 4; c++) {
            if (abs(image.rgba[i * 4 + c] - reference.rgba[i * 4 + c]) > kChannelTolerance) {
                differing++;
                break;
            }
        }
    }
    if (differing > pixels * kPixelTolerance) {
        // What was drawn is left beside the test program for a look (the working folder may be
        // a scratch folder that goes when the program ends).
        std::string actual = prv_program_folder() + "/" + name + ".actual.png";
        write_png(actual, image);
        return std::to_string(differing) + " of " + std::to_string(pixels) +
               " pixels differ from " + path + " (drawn: " + actual + ")";
    }
    return "";
}

bool open_run_folder() {
    static int state = 0;
    if (state == 0) {
        state = -1;
        // A copy of the build's run folder, so that what the tests make there stays theirs.
        std::string folder = ovscratch::make_run_folder("ov_run_", OV_RUN_DIR);
        if (folder.empty() || chdir(folder.c_str()) != 0) return false;
        Ov_Vfs_Init("", "/");
        if (Ov_Gui_FontInit() != 0) return false;
        // en_us: the system family names resolve to the watch's Latin faces.
        Ov_Gui_FontSetLocale('e' << 24 | 'n' << 16 | 'u' << 8 | 's');
        state = 1;
    }
    return state == 1;
}

std::string capture_terminal_log(const std::function<void()> &code) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "";
    fflush(stderr);
    int saved = dup(STDERR_FILENO);
    dup2(slave, STDERR_FILENO);
    code();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(slave);
    fcntl(master, F_SETFL, O_NONBLOCK);
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(master, buffer, sizeof(buffer))) > 0) out.append(buffer, (size_t)n);
    close(master);
    return out;
}

GravuInstance *instance() {
    static GravuInstance *s_instance = nullptr;
    if (!s_instance) {
        s_instance = Ov_Gui_Glue_CreateContext();
        static sOvGuiLattixCtx s_app_context = {};
        set_app_context(s_instance, &s_app_context);
    }
    return s_instance;
}

GravuGraphics *new_context(int width, int height, int depth) {
    GravuGraphics *graphics = graphics_create(instance(), width, height, depth, 0, 0, 0);
    if (graphics) graphics_clear(graphics, 0xff000000u);
    return graphics;
}

} // namespace gfxtest
