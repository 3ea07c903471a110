// The markup reader: view and definition files into documents, by copying an element of an
// open definition file, from a compiled cache image, or by parsing the text; and the compiled
// cache files themselves.
#pragma once

#include <cstdint>
#include <cstdio>

#include "toolkit/svgml/svgml.h"

// Header of a compiled view (cache file or cache image), little-endian.
constexpr uint8_t kCacheMagic[4] = {0x67, 0x75, 0x69, 0x00};
constexpr uint32_t kCacheHeaderSize = 16;

svgml *read_svgml_view(svgml *above, GravuInstance *instance, const char *name, int32_t width,
                       int32_t height, uint32_t open_flags, void *client_data,
                       GravuViewEventCallback view_event, GravuHostEventFunction host_event,
                       GravuPostEventFunction post_event, GravuTraceHook trace_hook);
svgml *open_view(svgml *above, GravuInstance *instance, const char *name, int32_t width,
                 int32_t height, uint32_t open_flags, void *client_data,
                 GravuViewEventCallback view_event, GravuHostEventFunction host_event,
                 GravuPostEventFunction post_event, GravuTraceHook trace_hook);
// Fills an existing view's document: 0 or an error code (also passed to the error hook).
int read_svgml(svgml *view, uint32_t read_flags);
int check_view_path(svgml *view, const char *name);
svgml *find_definition_view(svgml *view, const char *name, int32_t *out_element);
int copy_definition_element(svgml *view, svgml *definitions, int32_t element);
// Feeds the text of the view's path to the parser: 0, 2 when the file exists nowhere, or the
// parser's error.
int read_svgml_text(svgml *view);
int parse_cached_asset(svgml *view, const char *path, int mode);
int write_cache_file(svgml *view, FILE *file);
int read_cache_file(svgml *view, FILE *file);
int load_cache_image(svgml *view, const uint8_t *image, uint32_t size);
int read_cache_entry(svgml *view, void *entry, const uint8_t *data, uint32_t size);
// Resolves a name against a base path (up to `limit` characters): 0, 14 or 22.
int resolve_name(const char *base, const char *name, char *out, int size, int limit);
