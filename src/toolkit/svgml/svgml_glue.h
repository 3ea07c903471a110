// What the markup layer asks of its neighbours (platform glue, files, texts, fonts, the asset
// cache, the graphics context), gathered in one module so that each road is changed in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/svgml.h"

// The caller tag the markup layer reports its failures with.
constexpr uint32_t kSvgmlCallerTag = 0x53564d4c; // "SVML"

// The glue's error hook: every failure of the markup layer is passed through it.
void svgml_error(int error, GravuCaller where = GravuCaller::here());
// Passes the error to the hook and returns it, for one-step report-and-return.
inline int svgml_fail(int error, GravuCaller where = GravuCaller::here()) {
    svgml_error(error, where);
    return error;
}
// The glue's formatted reporter: one error line with the file and line it concerns, the
// message, a name and a location (each optional).
void svgml_format_error(const char *file, int line, int error, const char *message,
                        const char *name, const char *location);

// Memory of the toolkit (host heap).
void *svgml_alloc(GravuInstance *instance, size_t size);
void *svgml_calloc(GravuInstance *instance, size_t count, size_t size);
void *svgml_realloc(GravuInstance *instance, void *block, size_t size);
void svgml_free(GravuInstance *instance, void *block);

// Files on device paths ("rb" reads, "wb" writes a new file).
FILE *svgml_file_open(GravuInstance *instance, const char *path, const char *mode);
// Bytes read (0 at the end or on failure) and bytes written.
size_t svgml_file_read(GravuInstance *instance, FILE *file, void *buffer, size_t size);
size_t svgml_file_write(GravuInstance *instance, FILE *file, const void *data, size_t size);
// The current position, -1 when it cannot be read.
int64_t svgml_file_tell(GravuInstance *instance, FILE *file);
void svgml_file_close(GravuInstance *instance, FILE *file);
// The host root of the device file system, zero-padded into the buffer: 0, 7 when it does not
// fit with a spare byte.
int svgml_fs_root(GravuInstance *instance, char *buffer, size_t size);

// The instance time in milliseconds: the frozen clock when set, else the system tick.
int64_t svgml_time_ms(GravuInstance *instance);

// True when the font layer has a face for the family.
bool svgml_font_known(GravuInstance *instance, const char *family);

// Localised texts of the app that owns the view: the translation of the reference in the buffer
// (the new length, -1 on failure) and the longest translation of a reference (0 on failure).
int32_t svgml_view_text(svgml *view, int32_t length, uint64_t size, char *buffer);
int32_t svgml_view_text_max(svgml *view, int32_t length, const char *reference);

// Vibration patterns named by `audio` elements.
void svgml_vibrate_start(GravuInstance *instance, const char *name);
void svgml_vibrate_stop(GravuInstance *instance);

// The asset cache. Acquire modes: 2 find or load, 4 only an entry already present. Answers the
// entry (release it) with its bytes, or null.
void *svgml_cache_acquire(GravuInstance *instance, const char *path, int mode,
                          const uint8_t **out_data, uint32_t *out_size);
void svgml_cache_release(GravuInstance *instance, void *entry);
// The name a compiled view is kept under (with the cache folder in front when asked): 0 or 7.
int svgml_cache_file_name(GravuInstance *instance, const char *path, char *buffer, size_t size,
                          bool with_prefix);

// Offscreen surfaces of the graphics context that containers cache their drawing in.
void svgml_release_surface(GravuInstance *instance, int32_t surface_id);

// The line table a `textArea` keeps after its text buffer (the renderer's layout cache): its
// size for a row count, and its reset values.
uint32_t svgml_line_table_size(int16_t rows);
void svgml_reset_line_table(uint8_t *table, int16_t rows);
