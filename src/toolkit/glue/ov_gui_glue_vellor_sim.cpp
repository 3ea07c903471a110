// Platform glue of the toolkit on the desktop: device-path files, the host heap, the instance
// time and the error hook with its formatted reporter.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/svgml.h"
#include "toolkit/svgml/write_svgml_private.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_status.h"
#include "vos/ov_vos_time.h"

namespace {

// Assertion reports of the glue carry this type code.
constexpr const char *kCriticalGlueError = "Critical glue error";

bool prv_valid(GravuInstance *instance, GravuCaller where = GravuCaller::here()) {
    if (gravu_instance_valid(instance)) return true;
    glue_error(kGravuInvalid, kGravuNoCallerTag, where);
    return false;
}

// The host root, zero-padded into the buffer: 0, 7 when no spare byte is left, 22 for a bad
// buffer. Reports nothing, so the error reporter can use it.
int prv_fs_root(char *buffer, size_t length) {
    if (!buffer || length == 0) return kGravuInvalid;
    memset(buffer, 0, length);
    char root[kOvVfsPathSize];
    Ov_Vfs_GetHostRoot(root);
    strncpy(buffer, root, length);
    if (length < 2 || buffer[length - 2] != 0) {
        buffer[length - 1] = 0;
        return kGravuTooBig;
    }
    return 0;
}

bool prv_ends_with_gui(const char *file) {
    size_t length = strlen(file);
    return length >= 4 && strcasecmp(file + length - 4, ".gui") == 0;
}

} // namespace

// ---- files on device paths

FILE *Ov_Gui_Glue_FileOpen(GravuInstance *, const char *path, const char *mode) {
    if (!path || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    return Ov_Vfs_CheckedFopen(path, mode);
}

int Ov_Gui_Glue_FileClose(GravuInstance *, FILE *stream) {
    return stream ? fclose(stream) : EOF;
}

size_t Ov_Gui_Glue_FileRead(GravuInstance *, void *buffer, size_t size, size_t count,
                            FILE *stream) {
    return stream ? fread(buffer, size, count, stream) : 0;
}

size_t Ov_Gui_Glue_FileWrite(GravuInstance *, const void *buffer, size_t size, size_t count,
                             FILE *stream) {
    return stream ? fwrite(buffer, size, count, stream) : 0;
}

int Ov_Gui_Glue_FileSeek(GravuInstance *, FILE *stream, long offset, int whence) {
    return stream ? fseek(stream, offset, whence) : -1;
}

long Ov_Gui_Glue_FileTell(GravuInstance *, FILE *stream) {
    return stream ? ftell(stream) : -1;
}

int Ov_Gui_Glue_GetErrno() {
    return errno;
}

int Ov_Gui_Glue_FileRemove(GravuInstance *, const char *path) {
    return Ov_Vfs_Unlink(path);
}

int64_t Ov_Gui_Glue_FileSize(GravuInstance *, FILE *stream) {
    // The raw status call: the public one refuses an app the descriptors of streams it did not
    // open through the public file interface, and the glue's streams never are.
    struct stat st;
    if (!stream || Ov_Vfs_Fstat(fileno(stream), &st) != 0) {
        glue_error(errno ? errno : kGravuInvalid, kGravuNoCallerTag);
        return -1;
    }
    return (int64_t)st.st_size;
}

int Ov_Gui_Glue_GetFsRoot(GravuInstance *, char *buffer, size_t length) {
    int result = prv_fs_root(buffer, length);
    if (result) glue_error(result, kGravuNoCallerTag);
    return result;
}

void *Ov_Gui_Glue_AllocViewImage(GravuInstance *, size_t) {
    return nullptr;
}

size_t Ov_Gui_Glue_FreeViewImage(GravuInstance *, void *, size_t size) {
    return size;
}

// ---- memory

void *Ov_Gui_Glue_HeapAlloc(GravuInstance *instance, int, size_t size) {
    if (!prv_valid(instance)) return nullptr;
    void *block = malloc(size ? size : 1);
    if (!block) glue_error(kGravuNoMemory, kGravuNoCallerTag);
    return block;
}

void *Ov_Gui_Glue_HeapCalloc(GravuInstance *instance, size_t count, size_t size) {
    if (!prv_valid(instance)) return nullptr;
    void *block = calloc(count ? count : 1, size ? size : 1);
    if (!block) glue_error(kGravuNoMemory, kGravuNoCallerTag);
    return block;
}

void *Ov_Gui_Glue_HeapRealloc(GravuInstance *instance, int, void *block, size_t size) {
    if (!prv_valid(instance)) return nullptr;
    void *grown = realloc(block, size ? size : 1);
    if (!grown) glue_error(kGravuNoMemory, kGravuNoCallerTag);
    return grown;
}

void Ov_Gui_Glue_HeapFree(GravuInstance *instance, void *block) {
    if (!prv_valid(instance)) return;
    free(block);
}

void *Ov_Gui_Glue_Alloc(GravuInstance *instance, int alloc_class, size_t size) {
    return Ov_Gui_Glue_HeapAlloc(instance, alloc_class, size);
}

void *Ov_Gui_Glue_AllocArray(GravuInstance *instance, size_t count, size_t size) {
    return Ov_Gui_Glue_HeapCalloc(instance, count, size);
}

void *Ov_Gui_Glue_Realloc(GravuInstance *instance, int alloc_class, void *block, size_t size) {
    return Ov_Gui_Glue_HeapRealloc(instance, alloc_class, block, size);
}

void Ov_Gui_Glue_Free(GravuInstance *instance, void *block) {
    Ov_Gui_Glue_HeapFree(instance, block);
}

// ---- time

uint32_t Ov_Gui_Glue_GetTimeMs(GravuInstance *instance) {
    if (!prv_valid(instance)) return Ov_Vos_TickGetMs();
    return instance->frozen_clock ? (uint32_t)instance->frozen_clock : Ov_Vos_TickGetMs();
}

// ---- errors

void Ov_Gui_Glue_ReportError(int error, uint32_t caller_tag, GravuCaller where) {
    const char *file = where.file ? where.file : "";
    const char *function = where.function ? where.function : "";
    // The error line names the reporting code too: it is what a developer's console shows.
    char location[kOvGuiGlueErrorLineSize];
    format_text(location, sizeof location, "%s (%s:%u)", function, file, (unsigned)where.line);
    Ov_Gui_Glue_FormatError(nullptr, 0, error, kCriticalGlueError, nullptr, location);
    int32_t data = error;
    ASSERT_Log_Data(kOvGuiGlueAssertType, (const void *)(uintptr_t)caller_tag, file, where.line,
                    function, kCriticalGlueError, &data, sizeof data);
}

int Ov_Gui_Glue_Fail(int error, uint32_t caller_tag, GravuCaller where) {
    Ov_Gui_Glue_ReportError(error, caller_tag, where);
    return error;
}

void Ov_Gui_Glue_FormatErrorLine(char *out, size_t size, int error, const char *message,
                                 const char *name, const char *location) {
    if (!message) message = "";
    if (name && location) {
        format_text(out, size, "Error %d %s '%s' in %s", error, message, name, location);
    } else if (name) {
        format_text(out, size, "Error %d %s '%s'", error, message, name);
    } else if (location) {
        format_text(out, size, "Error %d %s in %s", error, message, location);
    } else {
        format_text(out, size, "Error %d %s", error, message);
    }
}

void Ov_Gui_Glue_FormatError(const char *file, int line, int error, const char *message,
                             const char *name, const char *location) {
    // Names under the file system's root are shown relative to it.
    char root[kOvVfsPathSize];
    if (name && prv_fs_root(root, sizeof root) == 0) {
        size_t root_length = strlen(root);
        if (root_length > 0 && strncmp(name, root, root_length) == 0) name += root_length;
    }
    // Only markup files have lines worth showing.
    if (!file || !prv_ends_with_gui(file)) {
        file = nullptr;
        line = 0;
    }
    char text[kOvGuiGlueErrorLineSize];
    Ov_Gui_Glue_FormatErrorLine(text, sizeof text, error, message, name, location);

    const sOvGuiGlueHooks *hooks = Ov_Gui_Glue_GetHooks();
    if (hooks && hooks->send_console_message) {
        hooks->send_console_message(0, file, line > 0 ? (uint32_t)(line - 1) : 0, 0,
                                    kOvGuiGlueConsoleKindError, text);
    }
    report_error(file ? file : "", line, error, message, name, location, 0);
}

// ---- the console's view-debugging commands

namespace {

constexpr int kDebugHandled = 8;
constexpr int kDebugNotHandled = 12;
constexpr uint32_t kStatusNotReady = 18;
constexpr uint32_t kStatusNotSet = 14;
constexpr uint32_t kSelectorSize = 64;
constexpr uint32_t kStateUnloadingBit = 0x40;

uint32_t prv_send(const sOvGuiGlueHooks *hooks, const uint32_t *fields, uint32_t size) {
    return hooks && hooks->debug_command_result ? hooks->debug_command_result(fields, size) : 0;
}

// The console's element id (index 0) or ancestor id (index 1); empty when not set.
uint32_t prv_selector(const sOvGuiGlueHooks *hooks, uint32_t index, char *out) {
    memset(out, 0, kSelectorSize);
    if (!hooks || !hooks->get_dump_selector) return 0;
    uint32_t size = kSelectorSize;
    uint32_t status = hooks->get_dump_selector(index, out, &size);
    if (status == kStatusNotSet) {
        out[0] = 0;
        return 0;
    }
    out[kSelectorSize - 1] = 0;
    return status;
}

// The topmost view that is not being unloaded.
svgml *prv_top_view(GravuInstance *instance) {
    svgml *top = instance ? instance->view_list : nullptr;
    while (top && top->above) top = top->above;
    while (top && (top->state & kStateUnloadingBit)) top = top->below;
    return top;
}

uint32_t prv_find(const sOvGuiGlueHooks *hooks, void *app_context, GravuInstance *instance,
                  svgml **view, int32_t *element, bool *whole_view) {
    char id[kSelectorSize], ancestor[kSelectorSize];
    uint32_t status = prv_selector(hooks, 0, id);
    if (status == 0) status = prv_selector(hooks, 1, ancestor);
    if (status) return status;
    *whole_view = id[0] == 0;
    if (*whole_view) {
        *view = prv_top_view(instance);
        *element = *view ? (*view)->first : 0;
        return *view ? 0u : kStatusNotSet;
    }
    if (!hooks || !hooks->find_element_by_id) return kStatusNotSet;
    return hooks->find_element_by_id(app_context, id, ancestor[0] ? ancestor : nullptr, view,
                                     element);
}

uint32_t prv_dump(const sOvGuiGlueHooks *hooks, void *app_context, GravuInstance *instance) {
    svgml *view = nullptr;
    int32_t element = 0;
    bool whole_view = false;
    uint32_t status = prv_find(hooks, app_context, instance, &view, &element, &whole_view);
    if (status) return status;
    if (!view || view->first >= view->end) return kStatusNotSet;
    // Every app's assets are read-only, the system app's too: the dump goes to the app's
    // private data, where it can be written.
    (void)app_context;
    const char *path = "/private/data/dump.svgml";
    FILE *file = Ov_Gui_Glue_FileOpen(instance, path, "wb");
    if (!file) return kGravuNotFound;
    write_svgml(file, view, whole_view ? 0 : element, 0, 0);
    Ov_Gui_Glue_FileClose(instance, file);
    return 0;
}

} // namespace

int Ov_Gui_Glue_HandleDebugCommand(void *app_context, uint8_t command, const void *payload) {
    const sOvGuiGlueHooks *hooks = Ov_Gui_Glue_GetHooks();
    GravuInstance *instance = app_context && hooks && hooks->get_lattix_context
                                  ? hooks->get_lattix_context(app_context)
                                  : nullptr;
    uint32_t result[5] = {};
    switch (command) {
    case '&':
        result[0] = app_context ? prv_dump(hooks, app_context, instance) : (uint32_t)kGravuInvalid;
        prv_send(hooks, result, 4);
        return kDebugHandled;
    case '\'': {
        svgml *view = nullptr;
        int32_t element = 0, x = 0, y = 0, width = 0, height = 0;
        bool whole_view = false;
        uint32_t status = app_context
                              ? prv_find(hooks, app_context, instance, &view, &element, &whole_view)
                              : (uint32_t)kGravuInvalid;
        if (status == 0)
            status = (uint32_t)get_element_bounds(view, element, &x, &y, &width, &height);
        result[0] = status;
        result[1] = (uint32_t)x;
        result[2] = (uint32_t)y;
        result[3] = (uint32_t)width;
        result[4] = (uint32_t)height;
        prv_send(hooks, result, 20);
        return kDebugHandled;
    }
    case '.': {
        uint8_t index = payload ? *(const uint8_t *)payload : 0;
        const sOvGuiLattixCtx *ctx = (const sOvGuiLattixCtx *)app_context;
        if (!ctx || index >= kOvGuiLattixPoolCount) {
            result[0] = 1;
        } else {
            result[1] = (uint32_t)ctx->pools[index].size;
            result[2] = ctx->pool_peak[index];
            result[3] = ctx->pool_in_use[index];
        }
        prv_send(hooks, result, 16);
        return kDebugHandled;
    }
    case ')':
        result[0] = kStatusNotReady;
        prv_send(hooks, result, 12);
        return kDebugHandled;
    case '*':
    case '+':
    case ',':
        result[0] = kStatusNotReady;
        prv_send(hooks, result, 4);
        return kDebugHandled;
    case '-':
        result[0] = kStatusNotReady;
        prv_send(hooks, result, 16);
        return kDebugHandled;
    case '/':
        result[0] = kStatusNotReady;
        prv_send(hooks, result, 8);
        return kDebugHandled;
    default:
        return kDebugNotHandled;
    }
}
