// The markup layer's roads to its neighbours: the platform glue for files, memory, time, errors
// and vibration, the app's string tables, the font layer, the asset cache, the graphics
// context's surfaces and the renderer's line tables.
#include "toolkit/svgml/svgml_glue.h"

#include <cstring>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/font/ov_gui_font_ft.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_graphics.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/i18n/uifwk_i18n.h"

namespace {

// The allocation class the desktop glue ignores; the markup layer has no use for classes.
constexpr int kAllocClass = 0;

// The face a family name is checked with: upright, regular weight, normal width.
constexpr uint32_t kFontCheckStyle = 0;
constexpr uint32_t kFontCheckWeight = 400;
constexpr uint32_t kFontCheckWidth = 5;

GravuAssetCache *prv_cache(GravuInstance *instance) {
    return gravu_instance_valid(instance) ? instance->cache : nullptr;
}

} // namespace

void svgml_error(int error, GravuCaller where) {
    Ov_Gui_Glue_ReportError(error, kSvgmlCallerTag, where);
}

void svgml_format_error(const char *file, int line, int error, const char *message,
                        const char *name, const char *location) {
    Ov_Gui_Glue_FormatError(file, line, error, message, name, location);
}

void *svgml_alloc(GravuInstance *instance, size_t size) {
    return Ov_Gui_Glue_Alloc(instance, kAllocClass, size);
}

void *svgml_calloc(GravuInstance *instance, size_t count, size_t size) {
    return Ov_Gui_Glue_AllocArray(instance, count, size);
}

void *svgml_realloc(GravuInstance *instance, void *block, size_t size) {
    return Ov_Gui_Glue_Realloc(instance, kAllocClass, block, size);
}

void svgml_free(GravuInstance *instance, void *block) {
    if (block) Ov_Gui_Glue_Free(instance, block);
}

FILE *svgml_file_open(GravuInstance *instance, const char *path, const char *mode) {
    if (!path || !mode) return nullptr;
    return Ov_Gui_Glue_FileOpen(instance, path, mode);
}

size_t svgml_file_read(GravuInstance *instance, FILE *file, void *buffer, size_t size) {
    return file ? Ov_Gui_Glue_FileRead(instance, buffer, 1, size, file) : 0;
}

size_t svgml_file_write(GravuInstance *instance, FILE *file, const void *data, size_t size) {
    return file ? Ov_Gui_Glue_FileWrite(instance, data, 1, size, file) : 0;
}

int64_t svgml_file_tell(GravuInstance *instance, FILE *file) {
    return file ? Ov_Gui_Glue_FileTell(instance, file) : -1;
}

void svgml_file_close(GravuInstance *instance, FILE *file) {
    if (file) Ov_Gui_Glue_FileClose(instance, file);
}

int svgml_fs_root(GravuInstance *instance, char *buffer, size_t size) {
    return Ov_Gui_Glue_GetFsRoot(instance, buffer, size);
}

int64_t svgml_time_ms(GravuInstance *instance) {
    return Ov_Gui_Glue_GetTimeMs(instance);
}

bool svgml_font_known(GravuInstance *instance, const char *family) {
    // Faces are drawn through a graphics context; without one there is nothing to check for.
    GravuGraphics *graphics =
        gravu_instance_valid(instance) ? (GravuGraphics *)instance->graphics : nullptr;
    if (!graphics) return true;
    // Only whether the family has a face: selecting the face would also ask for its metrics at
    // the size asked, and there is no size here.
    return Ov_Gui_FontMatch(family, kFontCheckStyle, kFontCheckWeight, kFontCheckWidth, nullptr) ==
           0;
}

int32_t svgml_view_text(svgml *view, int32_t length, uint64_t size, char *buffer) {
    return Uifwk_I18n_GetViewText(view, length, size, buffer);
}

int32_t svgml_view_text_max(svgml *view, int32_t length, const char *reference) {
    return Uifwk_I18n_GetViewTextMaxLength(view, length, reference);
}

void svgml_vibrate_start(GravuInstance *instance, const char *name) {
    if (name && *name) Ov_Gui_Glue_Vibrate(instance, name);
}

// Vibration patterns end by themselves; the glue offers no call to stop one early.
void svgml_vibrate_stop(GravuInstance *) {}

void *svgml_cache_acquire(GravuInstance *instance, const char *path, int mode,
                          const uint8_t **out_data, uint32_t *out_size) {
    GravuAssetCache *cache = prv_cache(instance);
    GravuCacheEntry *entry = cache && path ? acquire_cache_entry(cache, path, mode) : nullptr;
    if (out_data) *out_data = entry ? cache_entry_data(entry) : nullptr;
    if (out_size) *out_size = entry ? (uint32_t)cache_entry_size(entry) : 0;
    return entry;
}

void svgml_cache_release(GravuInstance *instance, void *entry) {
    GravuAssetCache *cache = prv_cache(instance);
    if (cache && entry) release_cache_entry(cache, (GravuCacheEntry *)entry);
}

int svgml_cache_file_name(GravuInstance *instance, const char *path, char *buffer, size_t size,
                          bool with_prefix) {
    return make_cache_file_name(instance, path, buffer, size, with_prefix);
}

void svgml_release_surface(GravuInstance *instance, int32_t surface_id) {
    GravuGraphics *graphics =
        gravu_instance_valid(instance) ? (GravuGraphics *)instance->graphics : nullptr;
    if (graphics) graphics_surface_release(graphics, surface_id);
}

uint32_t svgml_line_table_size(int16_t rows) {
    return line_table_size(rows);
}

void svgml_reset_line_table(uint8_t *table, int16_t rows) {
    if (table) reset_line_table(table, rows);
}
