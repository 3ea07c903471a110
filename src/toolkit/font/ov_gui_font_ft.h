// The font engine over FreeType: one face record per font file of the font table, faces opened
// on demand and closed least recently used first, family matching, face handles, metrics,
// kerning and glyph rendering into run-length coded glyph records. Process-wide, one lock.
#pragma once

#include <cstdint>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "util/ovutil_list.h"
#include "vos/ov_handle.h"

// Pixel formats of glyph records.
constexpr uint32_t kOvGlyphFormatCoverageRle = 0x10080008; // run-length coded 8-bit coverage
constexpr uint32_t kOvGlyphFormatBgra = 0x01208888;        // rows of B, G, R, A bytes
constexpr uint32_t kOvGlyphFormatColorRle = 0x12208888;    // colour, already run-length coded

// Face handles live in the handle table "Font" with this resource type.
constexpr uint8_t kOvFontHandleType = 23;
constexpr uint32_t kOvFontPoolSize = 0x43c00;

constexpr uint32_t kOvFontFileNameSize = 64;
constexpr uint32_t kOvFontPostScriptSize = 32;
constexpr uint32_t kOvFontFamilySize = 24;

// Face states.
enum : uint32_t {
    kOvFontFaceUnusable = 0, // the file could not be opened at start
    kOvFontFaceFallback = 1, // a fallback face of the current locale
    kOvFontFaceKnown = 2,
};

// Styles of a face.
enum : uint32_t {
    kOvFontStyleNormal = 0,
    kOvFontStyleItalic = 1,
    kOvFontStyleOblique = 2,
};

struct OvFontFace {
    sOvUtilListNode lru_link; // in the open-face list
    OvFontFace *next;         // in table order
    uint32_t state;
    uint32_t face_tag;
    char file_name[kOvFontFileNameSize];
    char postscript_name[kOvFontPostScriptSize];
    char family_name[kOvFontFamilySize];
    uint32_t weight;
    uint32_t style;
    uint32_t width_class;
    uint8_t has_kerning;
    uint32_t face_id;   // name checksum of the PostScript name
    uint32_t family_id; // name checksum of the family name
    uint32_t last_code_point;
    uint32_t last_glyph_index;
    int32_t strike; // selected bitmap strike, -1 none
    uint16_t actual_size;
    uint16_t requested_size; // 0: none set
    uint32_t owner;          // the process that last opened the face, 127 none
    FT_Face ft_face;         // null while closed
    FT_StreamRec stream;
};

// What Ov_Gui_FontGetInfo copies: the face's fields from the tag through the kerning flag.
struct OvFontInfo {
    uint32_t face_tag;
    char file_name[kOvFontFileNameSize];
    char postscript_name[kOvFontPostScriptSize];
    char family_name[kOvFontFamilySize];
    uint32_t weight;
    uint32_t style;
    uint32_t width_class;
    uint8_t has_kerning;
};

struct OvFontMetrics {
    uint32_t face_tag;
    uint16_t actual_size;
    int16_t line_height;
    int16_t ascender;
    int16_t descender;
};

// A rendered glyph. `length` is the data buffer's capacity on the way in and the bytes needed
// or used on the way out.
struct OvGlyph {
    uint32_t code_point;
    uint32_t face_tag; // of the face that supplied it, possibly a fallback face
    uint16_t size;     // the actual pixel size rendered
    int16_t advance;
    int16_t left;
    int16_t top;
    int16_t width;
    int16_t rows;
    uint32_t format;
    uint32_t stride;
    uint32_t length;
    uint8_t *data;
};

// 0, or 3 when already initialised or FreeType cannot start. Called when the system app starts.
uint32_t Ov_Gui_FontInit();
void Ov_Gui_FontDestroy();
// Makes the locale row's fallback files the fallback faces. 0.
uint32_t Ov_Gui_FontSetLocale(uint32_t locale);
void Ov_Gui_FontResetLocale();
// The face id of the best face for the family, style, weight and width: 0, or 14.
uint32_t Ov_Gui_FontMatch(const char *family, uint32_t style, uint32_t weight, uint32_t width,
                          uint32_t *out_face_id);
// A face handle owned by the calling process, or -14 when no face has the id.
tOvHandle Ov_Gui_FontOpen(uint32_t face_id);
// A face handle for the file of the table, or 0.
tOvHandle Ov_Gui_FontOpenFile(const char *file_name);
void Ovpub_Font_FaceRelease(tOvHandle handle);
uint32_t Ov_Gui_FontGetFace(tOvHandle handle, FT_Face *out_face);
uint32_t Ov_Gui_FontGetInfo(tOvHandle handle, OvFontInfo *out_info);
uint32_t Ov_Gui_FontGetMetrics(tOvHandle handle, uint16_t size, OvFontMetrics *out_metrics);
// Glyph load flags: 1 default, 2 no hinting, 3 no auto-hinting, 4 forced auto-hinting.
bool Ov_Gui_FontSetHinting(uint32_t mode);
uint32_t Ov_Gui_FontGetKerning(tOvHandle handle, uint16_t size, uint32_t left, uint32_t right,
                               int32_t *out_kerning);
// Fills the glyph record; with a null data pointer only the record and the needed length.
// 0; 1 size 0 or no record; 7 bad handle or no glyph; 2 data buffer too small; 3 FreeType failed.
uint32_t Ov_Gui_FontGlyphLoad(tOvHandle handle, uint16_t size, uint32_t code_point, OvGlyph *glyph);

// For tests and diagnostics: faces open now, and the face record of a table file.
uint32_t Ov_Gui_FontOpenFaceCount();
const OvFontFace *Ov_Gui_FontFindFace(const char *file_name);
