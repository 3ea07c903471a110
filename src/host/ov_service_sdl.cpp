// Window service: the SDL window with its OpenGL context, the event loop, frame presentation and
// screen snapshots.
#include "host/ov_service_sdl.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/ov_service_sdl_input_private.h"
#include "host/sim/ov_gfx_accel.h"
#include "vos/ov_assert.h"
#include "vos/ov_status.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_flags.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_semaphore.h"
#include "vos/ov_vos_time.h"

namespace {

// Set by the start-up, read by snapshot takers and the frame presentation.
std::atomic<tOvServiceSdlInvalidateHandler> s_invalidate_handler{nullptr};
// Asks for a full frame when the frame sink's client has just initialised: frames go out only
// when something changes, and a new client must see the screen as it is.
std::atomic<tOvServiceSdlSinkReadyHandler> s_sink_ready_handler{nullptr};
bool s_sink_was_ready;
std::atomic<tOvServiceSdlFrameSinkState> s_frame_sink_state{nullptr};
std::atomic<tOvServiceSdlFrameSinkPush> s_frame_sink_push{nullptr};

constexpr size_t kTitleSize = 80;
constexpr size_t kMessageSize = 256; // one message of the start, with SDL's error text
// An idle window still gives the window manager about 30 chances a second to draw.
constexpr uint32_t kFrameTickWaitMs = 33;
// Video drivers whose wait sleeps on the desktop's own event source. On the others (the offscreen
// driver of a headless simulator) SDL's wait looks for events every millisecond, so the loop
// sleeps on its own wake-up instead, given by every push from another thread.
constexpr const char *kSelfWaitingDrivers[] = {"x11", "wayland"};
constexpr int32_t kSimControlInitialised = 2;
constexpr uint32_t kBytesPerPixel = 4;

// The snapshot handshake, by flag value.
constexpr uint32_t kSnapshotIdle = 1;      // no snapshot in progress
constexpr uint32_t kSnapshotRequested = 2; // the next presented frame is wanted
constexpr uint32_t kSnapshotReady = 4;     // the snapshot surface holds it

// The four system cursors created at start; only the arrow is shown.
enum { kCursorHand, kCursorWait, kCursorIBeam, kCursorArrow, kCursorCount };

struct sOvServiceSdl {
    char title[kTitleSize];
    int32_t screen_width;
    int32_t screen_height;
    int32_t headless;
    SDL_Window *window;
    SDL_GLContext context;
    int32_t quit;       // main thread only
    uint8_t frame_tick; // under lock
    uint8_t gl_loaded;
    std::atomic<bool> locks_created;
    std::atomic<tOvServiceSdlTouchCallback> touch_callback;
    std::atomic<tOvServiceSdlKeyCallback> key_callback;
    std::atomic<tOvServiceSdlPointerCallback> pointer_callback;
    std::atomic<tOvServiceSdlFrameTickCallback> frame_tick_callback;
    std::atomic<GravuInstance *> snapshot_context;
    SDL_Surface *frame_surface;    // screen size, to the control peer
    SDL_Surface *snapshot_surface; // screen size, to the snapshot taker
    SDL_Surface *readback_surface; // window size, as read from GL
    SDL_Cursor *cursors[kCursorCount];
    sOvVosMutex lock;    // "ov_service_sdl": the frame-tick flag, outer lock of presentation
    sOvVosMutex gl_lock; // "ov_service_sdl_gl": the holder has the GL context current
    sOvVosFlags snapshot_flags;
    sOvVosSemaphore wake;        // "ov_service_sdl_wake": an event was pushed from another thread
    bool driver_waits;           // the video driver's own wait sleeps until an event comes
    std::atomic<bool> tick_soon; // the loop's next tick comes at once
};

sOvServiceSdl s_sdl;
sOvGlTable s_gl;

// The start run ahead of Init by a thread of its own (Ov_ServiceSdl_Prepare). Its messages are
// kept and written by Init, where the start would have written them.
struct sOvServiceSdlPrepare {
    bool started;
    bool deferring; // messages go into the text below
    std::string messages;
    uint32_t status;
    sOvVosSemaphore opened; // "ov_service_sdl_open": status holds the start's result
};
sOvServiceSdlPrepare s_prepare;
std::atomic<tOvServiceSdlGlWarmUp> s_gl_warm_up{nullptr};

void prv_say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void prv_say(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    if (s_prepare.deferring) {
        char line[kMessageSize];
        vsnprintf(line, sizeof line, format, arguments);
        s_prepare.messages += line;
    } else {
        vprintf(format, arguments);
    }
    va_end(arguments);
}

// The entry points in lookup order, each tied to its slot in the table.
struct sOvGlEntryPoint {
    const char *name;
    size_t offset;
};
#define OV_GL_ENTRY(name)                                                                          \
    { #name, offsetof(sOvGlTable, name) }
const sOvGlEntryPoint kGlEntryPoints[] = {
    OV_GL_ENTRY(glTexSubImage2D),
    OV_GL_ENTRY(glReadBuffer),
    OV_GL_ENTRY(glReadPixels),
    OV_GL_ENTRY(glDeleteTextures),
    OV_GL_ENTRY(glClear),
    OV_GL_ENTRY(glClearColor),
    OV_GL_ENTRY(glGetError),
    OV_GL_ENTRY(glGetString),
    OV_GL_ENTRY(glPixelStorei),
    OV_GL_ENTRY(glBlendFunc),
    OV_GL_ENTRY(glBlendFuncSeparate),
    OV_GL_ENTRY(glEnable),
    OV_GL_ENTRY(glDisable),
    OV_GL_ENTRY(glTexParameteri),
    OV_GL_ENTRY(glTexImage2D),
    OV_GL_ENTRY(glBindTexture),
    OV_GL_ENTRY(glGenTextures),
    OV_GL_ENTRY(glGetIntegerv),
    OV_GL_ENTRY(glViewport),
    OV_GL_ENTRY(glActiveTexture),
    OV_GL_ENTRY(glBindBuffer),
    OV_GL_ENTRY(glUniform1f),
    OV_GL_ENTRY(glUniform2f),
    OV_GL_ENTRY(glUniform3f),
    OV_GL_ENTRY(glUniform4f),
    OV_GL_ENTRY(glUniform4fv),
    OV_GL_ENTRY(glUniform1i),
    OV_GL_ENTRY(glUniform2i),
    OV_GL_ENTRY(glUniform3i),
    OV_GL_ENTRY(glUniform4i),
    OV_GL_ENTRY(glVertexAttribPointer),
    OV_GL_ENTRY(glEnableVertexAttribArray),
    OV_GL_ENTRY(glDisableVertexAttribArray),
    OV_GL_ENTRY(glBufferData),
    OV_GL_ENTRY(glDrawArrays),
    OV_GL_ENTRY(glDrawElements),
    OV_GL_ENTRY(glUniformMatrix3fv),
    OV_GL_ENTRY(glUniformMatrix4fv),
    OV_GL_ENTRY(glFrontFace),
    OV_GL_ENTRY(glGenBuffers),
    OV_GL_ENTRY(glDeleteShader),
    OV_GL_ENTRY(glDeleteProgram),
    OV_GL_ENTRY(glDeleteBuffers),
    OV_GL_ENTRY(glCreateShader),
    OV_GL_ENTRY(glShaderSource),
    OV_GL_ENTRY(glCompileShader),
    OV_GL_ENTRY(glGetShaderInfoLog),
    OV_GL_ENTRY(glCreateProgram),
    OV_GL_ENTRY(glAttachShader),
    OV_GL_ENTRY(glDetachShader),
    OV_GL_ENTRY(glLinkProgram),
    OV_GL_ENTRY(glGetProgramInfoLog),
    OV_GL_ENTRY(glGetUniformLocation),
    OV_GL_ENTRY(glGetAttribLocation),
    OV_GL_ENTRY(glUseProgram),
    OV_GL_ENTRY(glGetProgramiv),
    OV_GL_ENTRY(glGetShaderiv),
    OV_GL_ENTRY(glFlush),
    OV_GL_ENTRY(glPixelMapfv),
    OV_GL_ENTRY(glCheckFramebufferStatus),
    OV_GL_ENTRY(glBindFramebuffer),
    OV_GL_ENTRY(glFramebufferTexture2D),
    OV_GL_ENTRY(glGenFramebuffers),
    OV_GL_ENTRY(glDeleteFramebuffers),
    OV_GL_ENTRY(glColorMask),
};
#undef OV_GL_ENTRY
static_assert(sizeof kGlEntryPoints / sizeof kGlEntryPoints[0] == kOvGlEntryPointCount);

// Looks every entry point up once; a missing one is reported and ends the event loop at once,
// since the renderer would otherwise call through a null pointer.
void prv_load_gl() {
    bool missing = false;
    for (const sOvGlEntryPoint &entry : kGlEntryPoints) {
        void *address = SDL_GL_GetProcAddress(entry.name);
        if (!address) {
            prv_say("Couldn't load GL function %s: %s\n", entry.name, SDL_GetError());
            missing = true;
        }
        memcpy(reinterpret_cast<char *>(&s_gl) + entry.offset, &address, sizeof address);
    }
    if (missing) {
        prv_say("Error on load!!\n");
        s_sdl.quit = 1;
    }
    s_sdl.gl_loaded = 1;
}

// Where no display can be reached a headless simulator still needs a real GL context: SDL's
// offscreen driver gives one through EGL. A driver the user names is taken as given.
bool prv_may_use_offscreen() {
    if (!s_sdl.headless || getenv("SDL_VIDEODRIVER")) return false;
    const char *current = SDL_GetCurrentVideoDriver();
    return !current || strcmp(current, "offscreen") != 0;
}

bool prv_display_reachable() {
    return getenv("DISPLAY") || getenv("WAYLAND_DISPLAY");
}

bool prv_driver_waits() {
    const char *driver = SDL_GetCurrentVideoDriver();
    for (const char *name : kSelfWaitingDrivers)
        if (driver && strcmp(driver, name) == 0) return true;
    return false;
}

uint32_t prv_start_video(const char *driver) {
    if (SDL_VideoInit(driver) != 0) {
        prv_say("Error initializing SDL video:  %s\n", SDL_GetError());
        return kov_fail;
    }
    s_sdl.driver_waits = prv_driver_waits();
    s_sdl.cursors[kCursorHand] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    s_sdl.cursors[kCursorWait] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    s_sdl.cursors[kCursorIBeam] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM);
    s_sdl.cursors[kCursorArrow] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    return kov_ok;
}

void prv_stop_video() {
    for (SDL_Cursor *&cursor : s_sdl.cursors) {
        if (cursor) SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    SDL_VideoQuit();
}

SDL_Surface *prv_create_surface(int32_t width, int32_t height) {
    return SDL_CreateRGBSurface(0, width, height, 32, 0x00FF0000, 0x0000FF00, 0x000000FF,
                                0xFF000000);
}

// -- the frame as the software 2-D accelerator sees it

// The pixel calls of the compatibility context that the renderer's table does not carry.
struct sPrvPixelCalls {
    void (*glDrawPixels)(GLsizei, GLsizei, GLenum, GLenum, const void *);
    void (*glWindowPos2i)(GLint, GLint);
    GLboolean (*glIsEnabled)(GLenum);
};
sPrvPixelCalls s_pixel_calls;

// The accelerator may be called by a thread that already has the context current (a window
// drawing its frame): the context is only ever current under the GL lock, so that thread holds it.
bool prv_take_gl_for_accel() {
    if (SDL_GL_GetCurrentContext() == s_sdl.context && s_sdl.context) return false;
    Ov_ServiceSdl_AcquireGl();
    return true;
}

bool prv_load_pixel_calls() {
    if (!s_pixel_calls.glDrawPixels) {
        s_pixel_calls.glDrawPixels =
            (decltype(s_pixel_calls.glDrawPixels))SDL_GL_GetProcAddress("glDrawPixels");
        s_pixel_calls.glWindowPos2i =
            (decltype(s_pixel_calls.glWindowPos2i))SDL_GL_GetProcAddress("glWindowPos2i");
        s_pixel_calls.glIsEnabled =
            (decltype(s_pixel_calls.glIsEnabled))SDL_GL_GetProcAddress("glIsEnabled");
    }
    return s_pixel_calls.glDrawPixels && s_pixel_calls.glWindowPos2i && s_pixel_calls.glIsEnabled;
}

// GL rows run bottom up; the accelerator's top down.
void prv_flip_rows(uint8_t *pixels, int width, int height) {
    size_t row = (size_t)width * kBytesPerPixel;
    uint8_t *spare = static_cast<uint8_t *>(malloc(row));
    if (!spare) return;
    for (int y = 0; y < height / 2; y++) {
        uint8_t *a = pixels + (size_t)y * row, *b = pixels + (size_t)(height - 1 - y) * row;
        memcpy(spare, a, row);
        memcpy(a, b, row);
        memcpy(b, spare, row);
    }
    free(spare);
}

bool prv_accel_read(int x, int y, int w, int h, uint8_t *rgba) {
    if (!s_sdl.gl_loaded || !s_sdl.context) return false;
    bool took = prv_take_gl_for_accel();
    const int n = kOvServiceSdlScale, frame_height = s_sdl.screen_height * n;
    GLint read_framebuffer = 0, pack_alignment = 4;
    s_gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    s_gl.glGetIntegerv(GL_PACK_ALIGNMENT, &pack_alignment);
    if (read_framebuffer != 0) s_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    s_gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    s_gl.glReadPixels(x * n, frame_height - (y + h) * n, w * n, h * n, GL_RGBA, GL_UNSIGNED_BYTE,
                      rgba);
    s_gl.glPixelStorei(GL_PACK_ALIGNMENT, pack_alignment);
    if (read_framebuffer != 0)
        s_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_framebuffer);
    if (took) Ov_ServiceSdl_ReleaseGl();
    prv_flip_rows(rgba, w * n, h * n);
    return true;
}

// Writes the pixels straight over the frame: no program, blending, clipping or depth applies,
// and the renderer's state is put back afterwards.
bool prv_accel_write(int x, int y, int w, int h, const uint8_t *rgba) {
    if (!s_sdl.gl_loaded || !s_sdl.context) return false;
    const int n = kOvServiceSdlScale, frame_height = s_sdl.screen_height * n;
    size_t bytes = (size_t)w * n * h * n * kBytesPerPixel;
    uint8_t *flipped = static_cast<uint8_t *>(malloc(bytes));
    if (!flipped) return false;
    memcpy(flipped, rgba, bytes);
    prv_flip_rows(flipped, w * n, h * n);
    bool took = prv_take_gl_for_accel();
    bool ok = prv_load_pixel_calls();
    if (ok) {
        static const GLenum kTests[] = {GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_STENCIL_TEST,
                                        GL_TEXTURE_2D};
        GLboolean was[sizeof kTests / sizeof kTests[0]];
        for (size_t i = 0; i < sizeof kTests / sizeof kTests[0]; i++) {
            was[i] = s_pixel_calls.glIsEnabled(kTests[i]);
            s_gl.glDisable(kTests[i]);
        }
        GLint program = 0, draw_framebuffer = 0, unpack_alignment = 4;
        s_gl.glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        s_gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_framebuffer);
        s_gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
        s_gl.glUseProgram(0);
        if (draw_framebuffer != 0) s_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        s_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        s_pixel_calls.glWindowPos2i(x * n, frame_height - (y + h) * n);
        s_pixel_calls.glDrawPixels(w * n, h * n, GL_RGBA, GL_UNSIGNED_BYTE, flipped);
        s_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
        if (draw_framebuffer != 0)
            s_gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw_framebuffer);
        s_gl.glUseProgram((GLuint)program);
        for (size_t i = 0; i < sizeof kTests / sizeof kTests[0]; i++)
            if (was[i]) s_gl.glEnable(kTests[i]);
    }
    if (took) Ov_ServiceSdl_ReleaseGl();
    free(flipped);
    return ok;
}

uint32_t prv_open_window() {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // The close button is passed on as a key (the launcher leaves the foreground app); it must
    // not also end the event loop as SDL does by default for the last window.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

    // Headless needs no more than a hidden window on this desktop: there is no dock icon or
    // menu bar to suppress. The window is created at its final size because SDL's offscreen
    // driver gives the GL context a surface of the creation size and never grows it.
    // A window opened ahead of Init stays hidden until Init shows it.
    bool hidden = s_sdl.headless || s_prepare.started;
    Uint32 flags = SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : 0);
    s_sdl.window = SDL_CreateWindow(s_sdl.title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    s_sdl.screen_width * kOvServiceSdlScale,
                                    s_sdl.screen_height * kOvServiceSdlScale, flags);
    if (!s_sdl.window) {
        prv_say("Error creating SDL window:  %s\n", SDL_GetError());
        return kov_fail;
    }
    s_sdl.context = SDL_GL_CreateContext(s_sdl.window);
    if (!s_sdl.context) {
        prv_say("Error creating GL Context:  %s\n", SDL_GetError());
        SDL_DestroyWindow(s_sdl.window);
        s_sdl.window = nullptr;
        return kov_fail;
    }

    Ov_Vos_MutexMustLock(&s_sdl.gl_lock);
    SDL_GL_MakeCurrent(s_sdl.window, s_sdl.context);
    if (!s_sdl.gl_loaded) prv_load_gl();
    SDL_SetWindowSize(s_sdl.window, s_sdl.screen_width * kOvServiceSdlScale,
                      s_sdl.screen_height * kOvServiceSdlScale);
    if (s_sdl.cursors[kCursorArrow]) {
        SDL_SetCursor(s_sdl.cursors[kCursorArrow]);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_ShowCursor(SDL_DISABLE);
    }
    SDL_GL_MakeCurrent(s_sdl.window, nullptr);
    Ov_Vos_MutexMustUnlock(&s_sdl.gl_lock);
    Ov_GfxAccel_SetFrameAccess(kOvServiceSdlScale, s_sdl.screen_width, prv_accel_read,
                               prv_accel_write);

    // Frames are read straight from the GL context before the swap, so the window gets no SDL
    // window surface (which would put a second renderer with its own context on this window).
    if (!s_sdl.frame_surface) {
        s_sdl.frame_surface = prv_create_surface(s_sdl.screen_width, s_sdl.screen_height);
        s_sdl.snapshot_surface = prv_create_surface(s_sdl.screen_width, s_sdl.screen_height);
        s_sdl.readback_surface = prv_create_surface(s_sdl.screen_width * kOvServiceSdlScale,
                                                    s_sdl.screen_height * kOvServiceSdlScale);
    }
    if (!s_sdl.frame_surface || !s_sdl.snapshot_surface || !s_sdl.readback_surface) {
        prv_say("Error creating frame surfaces:  %s\n", SDL_GetError());
        return kov_fail;
    }
    return kov_ok;
}

// Averages the window picture (GL rows, bottom row first, bytes blue, green, red, alpha) over
// blocks of scale x scale pixels into the screen picture: top row first, bytes red, green,
// blue and 255.
void prv_average_blocks(const uint8_t *source, int32_t source_pitch, int32_t source_rows,
                        uint8_t *target, int32_t target_pitch, int32_t width, int32_t height) {
    constexpr int32_t n = kOvServiceSdlScale;
    constexpr uint32_t block_pixels = n * n;
    for (int32_t y = 0; y < height; y++) {
        const uint8_t *rows[n];
        for (int32_t k = 0; k < n; k++)
            rows[k] = source + (size_t)(source_rows - 1 - (n * y + k)) * (size_t)source_pitch;
        uint8_t *out = target + (size_t)y * (size_t)target_pitch;
        for (int32_t x = 0; x < width; x++) {
            uint32_t blue = 0, green = 0, red = 0;
            for (int32_t k = 0; k < n; k++) {
                const uint8_t *pixel = rows[k] + (size_t)x * n * kBytesPerPixel;
                for (int32_t j = 0; j < n; j++, pixel += kBytesPerPixel) {
                    blue += pixel[0];
                    green += pixel[1];
                    red += pixel[2];
                }
            }
            out[0] = (uint8_t)(red / block_pixels);
            out[1] = (uint8_t)(green / block_pixels);
            out[2] = (uint8_t)(blue / block_pixels);
            out[3] = 255;
            out += kBytesPerPixel;
        }
    }
}

// Reads the frame just drawn into a screen-size surface; the caller holds the GL context. The
// frame is the back buffer of the window's own framebuffer, whatever the renderer left bound.
void prv_read_frame(SDL_Surface *target) {
    s_gl.glFlush();
    GLint read_framebuffer = 0;
    s_gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
    if (read_framebuffer != 0) s_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    GLint read_buffer = GL_BACK;
    s_gl.glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    s_gl.glReadBuffer(GL_BACK);

    SDL_Surface *window_picture = s_sdl.readback_surface;
    s_gl.glReadPixels(0, 0, window_picture->w, window_picture->h, GL_BGRA, GL_UNSIGNED_BYTE,
                      window_picture->pixels);

    s_gl.glReadBuffer((GLenum)read_buffer);
    if (read_framebuffer != 0)
        s_gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_framebuffer);

    prv_average_blocks(static_cast<const uint8_t *>(window_picture->pixels), window_picture->pitch,
                       window_picture->h, static_cast<uint8_t *>(target->pixels), target->pitch,
                       target->w, target->h);
}

// A frame sink is registered and its client initialised: frames go to it.
bool prv_sink_ready() {
    tOvServiceSdlFrameSinkState sink_state = s_frame_sink_state.load();
    return sink_state && sink_state() == kSimControlInitialised;
}

void prv_check_sink_ready() {
    bool ready = prv_sink_ready();
    tOvServiceSdlSinkReadyHandler handler = s_sink_ready_handler.load();
    if (ready && !s_sink_was_ready && handler) handler();
    s_sink_was_ready = ready;
}

void prv_frame_tick_always() {
    prv_check_sink_ready();
    tOvServiceSdlFrameTickCallback callback = s_sdl.frame_tick_callback.load();
    if (!callback) return;
    Ov_Vos_MutexMustLock(&s_sdl.lock);
    Ov_Vos_MutexMustUnlock(&s_sdl.lock);
    callback(1);
}

void prv_frame_tick_if_enabled() {
    tOvServiceSdlFrameTickCallback callback = s_sdl.frame_tick_callback.load();
    if (!callback) return;
    Ov_Vos_MutexMustLock(&s_sdl.lock);
    uint8_t enabled = s_sdl.frame_tick;
    Ov_Vos_MutexMustUnlock(&s_sdl.lock);
    if (enabled) callback(1);
}

// Only the desktop can resize the window (it is not resizable). Coordinates and frames assume
// four window pixels per screen pixel, so the window goes back to that size.
void prv_keep_window_size() {
    int width = 0, height = 0;
    SDL_GetWindowSize(s_sdl.window, &width, &height);
    int want_width = s_sdl.screen_width * kOvServiceSdlScale;
    int want_height = s_sdl.screen_height * kOvServiceSdlScale;
    if (width != want_width || height != want_height)
        SDL_SetWindowSize(s_sdl.window, want_width, want_height);
}

void prv_dispatch_window_event(const SDL_Event *event) {
    switch (event->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        prv_frame_tick_always();
        break;
    case SDL_WINDOWEVENT_CLOSE: {
        SDL_Event close_key = *event;
        close_key.key.keysym.sym = (SDL_Keycode)kOvKeyCodeClose;
        close_key.key.keysym.mod = KMOD_NONE;
        HandleButtonEvent(&close_key);
        break;
    }
    case SDL_WINDOWEVENT_RESIZED:
        prv_keep_window_size();
        break;
    default:
        break;
    }
}

// A frame sink (the control client) that has just become ready gets the screen at once, not at
// the next tick.
bool prv_sink_became_ready() {
    return !s_sink_was_ready && prv_sink_ready();
}

// One event within the time-out: 1, or 0 when it is time for a frame tick (the time-out passed,
// a tick was asked for at once, or a sink became ready). Without a driver that waits by itself
// the loop looks at the queue, then sleeps until a push from another thread wakes it or the
// time-out passes; a wake-up given before the look is spent by it.
int prv_wait_event(SDL_Event *event, uint32_t timeout_ms) {
    if (s_sdl.driver_waits) return SDL_WaitEventTimeout(event, (int)timeout_ms);
    const int64_t deadline = Ov_Vos_MonotonicMs() + timeout_ms;
    for (;;) {
        Ov_Vos_SemaphoreTake(&s_sdl.wake, 0);
        SDL_PumpEvents();
        if (SDL_PeepEvents(event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return 1;
        int64_t left = deadline - Ov_Vos_MonotonicMs();
        if (left <= 0 || s_sdl.tick_soon.exchange(false) || prv_sink_became_ready()) return 0;
        Ov_Vos_SemaphoreTake(&s_sdl.wake, (uint32_t)left);
    }
}

void prv_dispatch(const SDL_Event *event) {
    uint32_t now = Ov_Vos_TickGetMs();
    switch (event->type) {
    case SDL_QUIT:
        s_sdl.quit = 1;
        break;
    case SDL_WINDOWEVENT:
        prv_dispatch_window_event(event);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        HandleButtonEvent(event);
        break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
        HandleMouseEvent(event, now);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        HandleMouseEvent(event, now);
        SDL_CaptureMouse(event->type == SDL_MOUSEBUTTONDOWN ? SDL_TRUE : SDL_FALSE);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        HandleFingerEvent(event, now);
        break;
    case SDL_USEREVENT:
        if (event->user.code == kOvUserEventWheelRelease) HandleWheelRelease(now);
        break;
    default:
        break;
    }
}

} // namespace

const sOvGlTable *Ov_ServiceSdl_GetGlTable() {
    return &s_gl;
}

namespace {

void prv_store(const char *title, int32_t screen_width, int32_t screen_height, int32_t headless) {
    s_sdl.quit = 0;
    // The last byte stays 0 so that a title of 80 characters or more is cut, not left open.
    memset(s_sdl.title, 0, sizeof s_sdl.title);
    if (title) strncpy(s_sdl.title, title, sizeof s_sdl.title - 1);
    s_sdl.screen_width = screen_width;
    s_sdl.screen_height = screen_height;
    s_sdl.headless = headless;
}

// SDL, its video driver, the locks and the window with its GL context.
uint32_t prv_start() {
    if (SDL_Init(SDL_INIT_TIMER) != 0) {
        prv_say("Error initializing SDL:  %s\n", SDL_GetError());
        s_sdl.quit = 1;
        return kov_fail;
    }
    bool offscreen_first = prv_may_use_offscreen() && !prv_display_reachable();
    uint32_t status = prv_start_video(offscreen_first ? "offscreen" : nullptr);
    if (status != kov_ok && prv_may_use_offscreen()) status = prv_start_video("offscreen");
    if (status != kov_ok) {
        s_sdl.quit = 1;
        return kov_fail;
    }

    if (!s_sdl.locks_created) {
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_sdl.lock, "ov_service_sdl") == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_sdl.gl_lock, "ov_service_sdl_gl") == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_FlagsCreate(&s_sdl.snapshot_flags, "ov_service_sdl_ss") == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_FlagsSet(&s_sdl.snapshot_flags, kSnapshotIdle, kOvVosFlagsOr) ==
                        kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_SemaphoreCreate(&s_sdl.wake, "ov_service_sdl_wake", 0) == kov_ok);
        s_sdl.locks_created = true;
    }

    Ov_Vos_MutexMustLock(&s_sdl.lock);
    s_sdl.frame_tick = 1;
    Ov_Vos_MutexMustUnlock(&s_sdl.lock);

    status = prv_open_window();
    if (status != kov_ok && !s_sdl.window && prv_may_use_offscreen()) {
        // A display was found but no window came up on it: try once more without one.
        prv_stop_video();
        if (prv_start_video("offscreen") == kov_ok) status = prv_open_window();
    }
    if (status != kov_ok) s_sdl.quit = 1;
    return status;
}

// -- the GL driver's compilations, made while the system starts

// A software GL driver compiles each program anew for every render state it is drawn with, on
// the thread that draws, and keeps what it compiled in its disk cache. With a cold cache (a first
// start on a machine) the first frame would wait for one compilation after another; on the
// offscreen driver helper threads, each with a GL context on a hidden window of its own, make
// those draws in parallel while the system starts, and the window's context then finds them in
// the cache. The offscreen driver's contexts share no display connection between threads, a
// desktop display's may.
constexpr int kWarmHelperMax = 4;
// Cores left to the system's own start.
constexpr int kWarmSpareCores = 2;
// The helpers' windows hold every warm-up draw.
constexpr int kWarmWindowSide = 16;

struct sOvServiceSdlWarmHelpers {
    SDL_Window *windows[kWarmHelperMax];
    int count;                  // windows made, one helper each; the main thread closes them
    std::atomic<uint32_t> next; // the next item a helper takes
    std::atomic<int> finished;  // helpers that are done with their window
};
sOvServiceSdlWarmHelpers s_warm;
std::atomic<tOvServiceSdlGlDrawWarmUp> s_draw_warm_up{nullptr};
std::atomic<uint32_t> s_draw_warm_up_count{0};

// An SDL thread, so that SDL's per-thread state goes with it.
int prv_warm_helper(void *data) {
    // The helpers gain something only when the cache is cold; they must not take the cores the
    // system's own start runs on.
    SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
    SDL_Window *window = static_cast<SDL_Window *>(data);
    SDL_GLContext context = SDL_GL_CreateContext(window); // current on this thread
    if (context) {
        tOvServiceSdlGlDrawWarmUp draw = s_draw_warm_up.load();
        const uint32_t items = s_draw_warm_up_count.load();
        for (uint32_t item = s_warm.next.fetch_add(1); item < items;
             item = s_warm.next.fetch_add(1))
            draw(item);
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
    }
    s_warm.finished.fetch_add(1);
    Ov_ServiceSdl_WakeEventLoop();
    return 0;
}

// On the preparing thread, where SDL's video runs before the event loop does: the helpers'
// windows, and the helpers, which make their contexts themselves.
void prv_start_warm_helpers() {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!s_draw_warm_up.load() || !driver || strcmp(driver, "offscreen") != 0) return;
    int helpers = std::min(kWarmHelperMax, SDL_GetCPUCount() - kWarmSpareCores);
    for (int i = 0; i < helpers; i++) {
        SDL_Window *window = SDL_CreateWindow("warm-up", 0, 0, kWarmWindowSide, kWarmWindowSide,
                                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) break;
        s_warm.windows[s_warm.count++] = window;
    }
    for (int i = 0; i < s_warm.count; i++) {
        SDL_Thread *thread = SDL_CreateThread(prv_warm_helper, "ov_sdl_warm", s_warm.windows[i]);
        if (thread) {
            SDL_DetachThread(thread);
        } else {
            s_warm.finished.fetch_add(1);
        }
    }
}

// On the main thread, where SDL's video runs once the event loop does.
void prv_close_warm_windows() {
    if (s_warm.count == 0 || s_warm.finished.load() < s_warm.count) return;
    for (int i = 0; i < s_warm.count; i++) SDL_DestroyWindow(s_warm.windows[i]);
    s_warm.count = 0;
}

// The preparing thread: the start, then the warm-up with the GL context. The context is taken
// before Init learns of the window, so whoever draws first waits for the warm-up rather than
// doing its work again. An SDL thread, so that SDL's per-thread state goes with it.
int prv_prepare_thread(void *) {
    uint32_t status = prv_start();
    tOvServiceSdlGlWarmUp warm_up = s_gl_warm_up.load();
    bool warm = status == kov_ok && !s_sdl.quit && warm_up;
    if (warm) {
        Ov_ServiceSdl_AcquireGl();
        prv_start_warm_helpers();
    }
    s_prepare.status = status;
    OV_ASSERT_FATAL(Ov_Vos_SemaphoreGive(&s_prepare.opened) == kov_ok);
    if (warm) {
        warm_up();
        Ov_ServiceSdl_ReleaseGl();
    }
    return 0;
}

} // namespace

void Ov_ServiceSdl_Prepare(const char *title, int32_t screen_width, int32_t screen_height,
                           int32_t headless) {
    if (s_prepare.started) return;
    prv_store(title, screen_width, screen_height, headless);
    OV_ASSERT_FATAL(Ov_Vos_SemaphoreCreate(&s_prepare.opened, "ov_service_sdl_open", 0) == kov_ok);
    s_prepare.deferring = true;
    s_prepare.started = true;
    SDL_Thread *thread = SDL_CreateThread(prv_prepare_thread, "ov_sdl_prepare", nullptr);
    if (thread) {
        SDL_DetachThread(thread);
    } else {
        // Init starts the window itself.
        s_prepare.started = false;
        s_prepare.deferring = false;
    }
}

void Ov_ServiceSdl_SetGlWarmUp(tOvServiceSdlGlWarmUp warm_up) {
    s_gl_warm_up.store(warm_up);
}

void Ov_ServiceSdl_SetGlDrawWarmUp(uint32_t count, tOvServiceSdlGlDrawWarmUp draw) {
    s_draw_warm_up_count.store(draw ? count : 0);
    s_draw_warm_up.store(draw);
}

uint32_t Ov_ServiceSdl_Init(const char *title, int32_t screen_width, int32_t screen_height,
                            int32_t headless) {
    if (!s_prepare.started) prv_store(title, screen_width, screen_height, headless);
    const char *resources = getenv("RESOURCES_DIRECTORY");
    if (resources) printf("Resources Path: %s\n", resources);
    if (!s_prepare.started) return prv_start();

    OV_ASSERT_FATAL(Ov_Vos_SemaphoreTake(&s_prepare.opened, kOvVosWaitForever) == kov_ok);
    fputs(s_prepare.messages.c_str(), stdout);
    s_prepare.messages.clear();
    s_prepare.deferring = false;
    // The preparation is spent: a later Init starts the window itself.
    s_prepare.started = false;
    if (s_prepare.status == kov_ok && !s_sdl.headless) SDL_ShowWindow(s_sdl.window);
    return s_prepare.status;
}

uint32_t Ov_ServiceSdl_RunEventLoop() {
    if (s_sdl.quit) return kov_ok;
    for (;;) {
        SDL_Event event;
        prv_close_warm_windows();
        if (!prv_wait_event(&event, kFrameTickWaitMs)) {
            prv_frame_tick_always();
            if (s_sdl.quit) return kov_ok;
            continue;
        }
        prv_dispatch(&event);
        prv_frame_tick_if_enabled();
    }
}

int Ov_ServiceSdl_PushEvent(SDL_Event *event) {
    int pushed = SDL_PushEvent(event);
    if (pushed > 0) Ov_ServiceSdl_WakeEventLoop();
    return pushed;
}

void Ov_ServiceSdl_WakeEventLoop() {
    if (s_sdl.locks_created) Ov_Vos_SemaphoreGiveMax(&s_sdl.wake, 1);
}

void Ov_ServiceSdl_TickSoon() {
    s_sdl.tick_soon.store(true);
    Ov_ServiceSdl_WakeEventLoop();
}

void Ov_ServiceSdl_AcquireGl() {
    Ov_Vos_MutexMustLock(&s_sdl.gl_lock);
    SDL_GL_MakeCurrent(s_sdl.window, s_sdl.context);
}

void Ov_ServiceSdl_ReleaseGl() {
    SDL_GL_MakeCurrent(s_sdl.window, nullptr);
    Ov_Vos_MutexMustUnlock(&s_sdl.gl_lock);
}

void Ov_ServiceSdl_PresentFrame(const void *region) {
    (void)region;
    Ov_Vos_MutexMustLock(&s_sdl.lock);
    Ov_Vos_MutexMustLock(&s_sdl.gl_lock);
    SDL_GL_MakeCurrent(s_sdl.window, s_sdl.context);

    tOvServiceSdlFrameSinkPush sink_push = s_frame_sink_push.load();
    if (sink_push && prv_sink_ready()) {
        prv_read_frame(s_sdl.frame_surface);
        sink_push(s_sdl.frame_surface->pixels,
                  (uint32_t)(s_sdl.frame_surface->pitch * s_sdl.frame_surface->h));
    }
    uint32_t flags = 0;
    if (Ov_Vos_FlagsWait(&s_sdl.snapshot_flags, kSnapshotRequested, &flags, 0, 1, 0) == kov_ok) {
        prv_read_frame(s_sdl.snapshot_surface);
        OV_ASSERT_FATAL(Ov_Vos_FlagsSet(&s_sdl.snapshot_flags, kSnapshotReady, kOvVosFlagsOr) ==
                        kov_ok);
    }

    SDL_GL_SwapWindow(s_sdl.window);
    SDL_GL_MakeCurrent(s_sdl.window, nullptr);
    Ov_Vos_MutexMustUnlock(&s_sdl.gl_lock);
    Ov_Vos_MutexMustUnlock(&s_sdl.lock);
}

void Ov_ServiceSdl_ClearFrame() {
    Ov_ServiceSdl_AcquireGl();
    s_gl.glClearColor(0, 0, 0, 1);
    s_gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Ov_ServiceSdl_ReleaseGl();
}

uint32_t Ov_ServiceSdl_GetFrameBufferId() {
    return 0;
}

void Ov_ServiceSdl_EnableFrameTick(uint32_t n) {
    if (n != 1) return;
    Ov_Vos_MutexMustLock(&s_sdl.lock);
    s_sdl.frame_tick = 1;
    Ov_Vos_MutexMustUnlock(&s_sdl.lock);
}

void Ov_ServiceSdl_DisableFrameTick(uint32_t n) {
    if (n != 1) return;
    Ov_Vos_MutexMustLock(&s_sdl.lock);
    s_sdl.frame_tick = 0;
    Ov_Vos_MutexMustUnlock(&s_sdl.lock);
}

bool Ov_ServiceSdl_IsDisplayPresent() {
    return true;
}

void Ov_ServiceSdl_DisplayInit() {}

uint32_t Ov_ServiceSdl_GetSnapshotParam() {
    return 0;
}

void Ov_ServiceSdl_GetSnapshotInfo(int64_t *width, int64_t *height, int64_t *bytes_per_row) {
    if (width) *width = s_sdl.screen_width;
    if (height) *height = s_sdl.screen_height;
    if (bytes_per_row) *bytes_per_row = (int64_t)s_sdl.screen_width * kBytesPerPixel;
}

uint32_t Ov_ServiceSdl_TakeSnapshot(void *destination) {
    return Ov_ServiceSdl_TakeSnapshotWithin(destination, kOvVosWaitForever);
}

uint32_t Ov_ServiceSdl_TakeSnapshotWithin(void *destination, uint32_t timeout_ms) {
    if (!destination) return kov_invalid_param;
    uint32_t flags = 0;
    sOvVosFlags *handshake = &s_sdl.snapshot_flags;
    if (Ov_Vos_FlagsWait(handshake, kSnapshotIdle, &flags, 0, 1, timeout_ms) != kov_ok)
        return kov_timeout;
    OV_ASSERT_FATAL(Ov_Vos_FlagsSet(handshake, kSnapshotRequested, kOvVosFlagsOr) == kov_ok);
    GravuInstance *context = s_sdl.snapshot_context.load();
    tOvServiceSdlInvalidateHandler invalidate = s_invalidate_handler.load();
    if (context && invalidate) invalidate(context);
    if (Ov_Vos_FlagsWait(handshake, kSnapshotReady, &flags, 0, 1, timeout_ms) != kov_ok) {
        // The request is withdrawn unless the presenter took it meanwhile: it is reading that
        // frame now, and the snapshot is ready in a moment.
        if (Ov_Vos_FlagsWait(handshake, kSnapshotRequested, &flags, 0, 1, 0) == kov_ok) {
            OV_ASSERT_FATAL(Ov_Vos_FlagsSet(handshake, kSnapshotIdle, kOvVosFlagsOr) == kov_ok);
            return kov_timeout;
        }
        OV_ASSERT_FATAL(
            Ov_Vos_FlagsWait(handshake, kSnapshotReady, &flags, 0, 1, kOvVosWaitForever) == kov_ok);
    }

    const SDL_Surface *snapshot = s_sdl.snapshot_surface;
    size_t row_bytes = (size_t)s_sdl.screen_width * kBytesPerPixel;
    for (int32_t y = 0; y < s_sdl.screen_height; y++) {
        memcpy(static_cast<uint8_t *>(destination) + (size_t)y * row_bytes,
               static_cast<const uint8_t *>(snapshot->pixels) + (size_t)y * snapshot->pitch,
               row_bytes);
    }
    OV_ASSERT_FATAL(Ov_Vos_FlagsSet(handshake, kSnapshotIdle, kOvVosFlagsOr) == kov_ok);
    return kov_ok;
}

void Ov_ServiceSdl_SetSnapshotContext(GravuInstance *context) {
    s_sdl.snapshot_context.store(context);
}

void Ov_ServiceSdl_SetFrameSink(tOvServiceSdlFrameSinkState get_state,
                                tOvServiceSdlFrameSinkPush push) {
    s_frame_sink_push.store(push);
    s_frame_sink_state.store(get_state);
}

void Ov_ServiceSdl_SetInvalidateHandler(tOvServiceSdlInvalidateHandler handler) {
    s_invalidate_handler.store(handler);
}

void Ov_ServiceSdl_SetFrameSinkReadyHandler(tOvServiceSdlSinkReadyHandler handler) {
    s_sink_ready_handler.store(handler);
}

uint32_t Ov_ServiceSdl_RegisterTouchCallback(tOvServiceSdlTouchCallback callback) {
    s_sdl.touch_callback.store(callback);
    return kov_ok;
}

tOvServiceSdlTouchCallback Ov_ServiceSdl_GetTouchCallback() {
    return s_sdl.touch_callback.load();
}

uint32_t Ov_ServiceSdl_RegisterFrameTickCallback(tOvServiceSdlFrameTickCallback callback) {
    s_sdl.frame_tick_callback.store(callback);
    return kov_ok;
}

uint32_t Ov_ServiceSdl_RegisterKeyCallback(tOvServiceSdlKeyCallback callback) {
    s_sdl.key_callback.store(callback);
    return kov_ok;
}

uint32_t Ov_ServiceSdl_RegisterPointerCallback(tOvServiceSdlPointerCallback callback) {
    s_sdl.pointer_callback.store(callback);
    return kov_ok;
}

tOvServiceSdlKeyCallback Ov_ServiceSdl_GetKeyCallback() {
    return s_sdl.key_callback.load();
}

tOvServiceSdlPointerCallback Ov_ServiceSdl_GetPointerCallback() {
    return s_sdl.pointer_callback.load();
}
