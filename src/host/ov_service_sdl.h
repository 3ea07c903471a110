// Window service: the SDL window with its OpenGL context, the event loop, frame presentation and
// screen snapshots.
#pragma once

#include <GL/gl.h>

#include <cstdint>

// The touch sample handed to the window manager's touch callback. The input translation fills
// the phase (bits 13-14 of flags: 1 down, 2 move, 3 up), x and y in screen pixels; the finger-id
// bits (8-12), the spare bytes and the extra value stay 0.
struct WM_TouchRecord {
    uint16_t flags;
    int16_t x;
    int16_t y;
    uint8_t spare[2];
    int16_t extra;
};
static_assert(sizeof(WM_TouchRecord) == 10, "the window manager reads a 10-byte touch sample");

constexpr uint16_t kOvTouchPhaseMask = 0x6000;
constexpr uint16_t kOvTouchPhaseDown = 0x2000;
constexpr uint16_t kOvTouchPhaseMove = 0x4000;
constexpr uint16_t kOvTouchPhaseUp = 0x6000;

// Callbacks the window service calls on the main thread.
// Touch: (the single touch record, cover flag 0, value 0, time in ms).
typedef void (*tOvServiceSdlTouchCallback)(WM_TouchRecord *record, uint32_t cover, uint32_t value,
                                           uint32_t time_ms);
// Frame tick: called with 1 when the window manager may draw the next frame.
typedef void (*tOvServiceSdlFrameTickCallback)(uint32_t flags);
// Key: (kind 9 key down, 65 key up, 0 the close key; key code; modifiers 1 shift, 2 ctrl, 4 alt).
typedef void (*tOvServiceSdlKeyCallback)(uint32_t kind, uint32_t key_code, uint32_t modifiers);
// Pointer movement without a pressed button: (time in ms, x, y in screen pixels); the result is
// the delivery status, which the window service does not use.
typedef uint32_t (*tOvServiceSdlPointerCallback)(uint32_t time_ms, uint16_t x, uint16_t y);

constexpr uint32_t kOvKeyKindClose = 0;
constexpr uint32_t kOvKeyKindDown = 9;
constexpr uint32_t kOvKeyKindUp = 65;
constexpr uint32_t kOvKeyModShift = 1;
constexpr uint32_t kOvKeyModCtrl = 2;
constexpr uint32_t kOvKeyModAlt = 4;
// The window's close button travels as this key code.
constexpr uint32_t kOvKeyCodeClose = 0xDEAD;

// One window pixel per screen pixel would be too small on a desktop: the window is four times the
// screen in each direction, and coordinates and frames are scaled by this factor.
constexpr int kOvServiceSdlScale = 4;

// The OpenGL entry points that the window loads once per process, in lookup order. The UI
// toolkit's renderer calls OpenGL only through this table, with the context taken by
// Ov_ServiceSdl_AcquireGl.
struct sOvGlTable {
    void (*glTexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
                            const void *);
    void (*glReadBuffer)(GLenum);
    void (*glReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void *);
    void (*glDeleteTextures)(GLsizei, const GLuint *);
    void (*glClear)(GLbitfield);
    void (*glClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
    GLenum (*glGetError)();
    const GLubyte *(*glGetString)(GLenum);
    void (*glPixelStorei)(GLenum, GLint);
    void (*glBlendFunc)(GLenum, GLenum);
    void (*glBlendFuncSeparate)(GLenum, GLenum, GLenum, GLenum);
    void (*glEnable)(GLenum);
    void (*glDisable)(GLenum);
    void (*glTexParameteri)(GLenum, GLenum, GLint);
    void (*glTexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
                         const void *);
    void (*glBindTexture)(GLenum, GLuint);
    void (*glGenTextures)(GLsizei, GLuint *);
    void (*glGetIntegerv)(GLenum, GLint *);
    void (*glViewport)(GLint, GLint, GLsizei, GLsizei);
    void (*glActiveTexture)(GLenum);
    void (*glBindBuffer)(GLenum, GLuint);
    void (*glUniform1f)(GLint, GLfloat);
    void (*glUniform2f)(GLint, GLfloat, GLfloat);
    void (*glUniform3f)(GLint, GLfloat, GLfloat, GLfloat);
    void (*glUniform4f)(GLint, GLfloat, GLfloat, GLfloat, GLfloat);
    void (*glUniform4fv)(GLint, GLsizei, const GLfloat *);
    void (*glUniform1i)(GLint, GLint);
    void (*glUniform2i)(GLint, GLint, GLint);
    void (*glUniform3i)(GLint, GLint, GLint, GLint);
    void (*glUniform4i)(GLint, GLint, GLint, GLint, GLint);
    void (*glVertexAttribPointer)(GLuint, GLint, GLenum, GLboolean, GLsizei, const void *);
    void (*glEnableVertexAttribArray)(GLuint);
    void (*glDisableVertexAttribArray)(GLuint);
    void (*glBufferData)(GLenum, GLsizeiptr, const void *, GLenum);
    void (*glDrawArrays)(GLenum, GLint, GLsizei);
    void (*glDrawElements)(GLenum, GLsizei, GLenum, const void *);
    void (*glUniformMatrix3fv)(GLint, GLsizei, GLboolean, const GLfloat *);
    void (*glUniformMatrix4fv)(GLint, GLsizei, GLboolean, const GLfloat *);
    void (*glFrontFace)(GLenum);
    void (*glGenBuffers)(GLsizei, GLuint *);
    void (*glDeleteShader)(GLuint);
    void (*glDeleteProgram)(GLuint);
    void (*glDeleteBuffers)(GLsizei, const GLuint *);
    GLuint (*glCreateShader)(GLenum);
    void (*glShaderSource)(GLuint, GLsizei, const GLchar *const *, const GLint *);
    void (*glCompileShader)(GLuint);
    void (*glGetShaderInfoLog)(GLuint, GLsizei, GLsizei *, GLchar *);
    GLuint (*glCreateProgram)();
    void (*glAttachShader)(GLuint, GLuint);
    void (*glDetachShader)(GLuint, GLuint);
    void (*glLinkProgram)(GLuint);
    void (*glGetProgramInfoLog)(GLuint, GLsizei, GLsizei *, GLchar *);
    GLint (*glGetUniformLocation)(GLuint, const GLchar *);
    GLint (*glGetAttribLocation)(GLuint, const GLchar *);
    void (*glUseProgram)(GLuint);
    void (*glGetProgramiv)(GLuint, GLenum, GLint *);
    void (*glGetShaderiv)(GLuint, GLenum, GLint *);
    void (*glFlush)();
    void (*glPixelMapfv)(GLenum, GLsizei, const GLfloat *);
    GLenum (*glCheckFramebufferStatus)(GLenum);
    void (*glBindFramebuffer)(GLenum, GLuint);
    void (*glFramebufferTexture2D)(GLenum, GLenum, GLenum, GLuint, GLint);
    void (*glGenFramebuffers)(GLsizei, GLuint *);
    void (*glDeleteFramebuffers)(GLsizei, const GLuint *);
    void (*glColorMask)(GLboolean, GLboolean, GLboolean, GLboolean);
};
constexpr int kOvGlEntryPointCount = 65;
static_assert(sizeof(sOvGlTable) == kOvGlEntryPointCount * sizeof(void *),
              "one pointer per entry point, no padding");

// The table, filled by Ov_ServiceSdl_Init (entries stay null until the window has opened).
const sOvGlTable *Ov_ServiceSdl_GetGlTable();

// Start and loop, on the main thread. Init returns 0, or 3 (kov_fail) when SDL, the window or
// its GL context cannot be brought up. When headless, the window is hidden and, where no display
// is reachable, SDL's offscreen video driver is used.
uint32_t Ov_ServiceSdl_Init(const char *title, int32_t screen_width, int32_t screen_height,
                            int32_t headless);
// Runs the start of Init ahead of it, on a thread of its own, so that the window and its GL
// context come up while the system services start; Init then waits for it and answers its
// result, writing its messages where it would have written them. The window stays hidden until
// Init. With the context up the thread runs the warm-up hook (the toolkit compiles its shader
// programs), holding the GL context until it returns. The title, sizes and headless flag given
// here are the ones Init uses.
typedef void (*tOvServiceSdlGlWarmUp)();
void Ov_ServiceSdl_SetGlWarmUp(tOvServiceSdlGlWarmUp warm_up);
// Alongside, on the offscreen driver, helper threads with GL contexts of their own make the
// draws whose compiled forms the GL driver keeps in its disk cache, so that the window's context
// finds them there rather than compiling them in its first frame: items 0 to count - 1 of the
// draw hook, each once, shared out among the helpers in any order (the hook may draw anything,
// as nothing it draws is shown). The helpers' hidden windows close once they are done.
typedef void (*tOvServiceSdlGlDrawWarmUp)(uint32_t item);
void Ov_ServiceSdl_SetGlDrawWarmUp(uint32_t count, tOvServiceSdlGlDrawWarmUp draw);
void Ov_ServiceSdl_Prepare(const char *title, int32_t screen_width, int32_t screen_height,
                           int32_t headless);
// Runs until a quit event has been seen and then 33 ms pass without events; returns 0.
uint32_t Ov_ServiceSdl_RunEventLoop();
// Events put into SDL's queue from another thread: the loop may be asleep until its next frame
// tick on a video driver that has no wait of its own, so the event is pushed and the loop woken.
// PushEvent answers as SDL_PushEvent; WakeEventLoop follows events added by other means.
int Ov_ServiceSdl_PushEvent(union SDL_Event *event);
void Ov_ServiceSdl_WakeEventLoop();
// The next frame tick comes at once instead of at its time (the first frame that shows something).
void Ov_ServiceSdl_TickSoon();

// The GL context: whoever holds "ov_service_sdl_gl" has the window's context current.
void Ov_ServiceSdl_AcquireGl();
void Ov_ServiceSdl_ReleaseGl();

// Frames, from the thread that draws (the GUI thread). The region is not used.
void Ov_ServiceSdl_PresentFrame(const void *region);
void Ov_ServiceSdl_ClearFrame();
uint32_t Ov_ServiceSdl_GetFrameBufferId();
void Ov_ServiceSdl_EnableFrameTick(uint32_t n);
void Ov_ServiceSdl_DisableFrameTick(uint32_t n);
bool Ov_ServiceSdl_IsDisplayPresent();
void Ov_ServiceSdl_DisplayInit();
uint32_t Ov_ServiceSdl_GetSnapshotParam();

// Screen snapshots (300 x 300 pixels, bytes red, green, blue, alpha 255, top row first).
void Ov_ServiceSdl_GetSnapshotInfo(int64_t *width, int64_t *height, int64_t *bytes_per_row);
// Blocks until the next presented frame has been captured, then copies height x bytes per row
// bytes into the destination. 1 for a null destination, else 0.
uint32_t Ov_ServiceSdl_TakeSnapshot(void *destination);
// The same, giving up when no frame has been presented within about the time-out (while the
// display is off none is): 259 (kov_timeout) then, and the request is withdrawn.
uint32_t Ov_ServiceSdl_TakeSnapshotWithin(void *destination, uint32_t timeout_ms);
struct GravuInstance;
// The toolkit instance whose window is invalidated to force a frame for a snapshot.
void Ov_ServiceSdl_SetSnapshotContext(GravuInstance *context);
// How a snapshot forces that frame (the toolkit glue's window invalidation); the start-up
// registers it. Without one a snapshot waits for the next frame drawn anyway.
typedef void (*tOvServiceSdlInvalidateHandler)(GravuInstance *context);

// Where presented frames go besides the screen: the simulator-control server, registered by the
// start-up. get_state answers the control channel's state (2 once its client has initialised:
// only then is a frame read back and pushed as one message).
typedef int32_t (*tOvServiceSdlFrameSinkState)();
typedef void (*tOvServiceSdlFrameSinkPush)(const void *pixels, uint32_t length);
void Ov_ServiceSdl_SetFrameSink(tOvServiceSdlFrameSinkState get_state,
                                tOvServiceSdlFrameSinkPush push);
void Ov_ServiceSdl_SetInvalidateHandler(tOvServiceSdlInvalidateHandler handler);
// Called on the main thread when the frame sink's client has initialised (the window manager
// then redraws the whole screen for it); the start-up registers it.
typedef void (*tOvServiceSdlSinkReadyHandler)();
void Ov_ServiceSdl_SetFrameSinkReadyHandler(tOvServiceSdlSinkReadyHandler handler);

// Callback registration: each replaces the previous one; null unregisters. Registration may
// happen on any thread while the event loop runs.
uint32_t Ov_ServiceSdl_RegisterTouchCallback(tOvServiceSdlTouchCallback callback);
tOvServiceSdlTouchCallback Ov_ServiceSdl_GetTouchCallback();
uint32_t Ov_ServiceSdl_RegisterFrameTickCallback(tOvServiceSdlFrameTickCallback callback);
uint32_t Ov_ServiceSdl_RegisterKeyCallback(tOvServiceSdlKeyCallback callback);
uint32_t Ov_ServiceSdl_RegisterPointerCallback(tOvServiceSdlPointerCallback callback);
