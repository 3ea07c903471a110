// The font engine over FreeType: face records of the font table, faces opened on demand and
// closed least recently used first when FreeType's pool runs out, locale fallbacks, family
// matching by name hashes and OS/2 classes, face handles, metrics, kerning and glyph rendering.
#include "toolkit/font/ov_gui_font_ft.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

#include "toolkit/font/ov_gui_draw_glyph_rle_private.h"
#include "toolkit/font/ov_gui_font_ftsystem_private.h"
#include "toolkit/font/ov_gui_font_table_private.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr const char *kSourceFile = "../../products/common/src/ov_gui/ov_gui_font_ft";
// Passed to Ov_Vos_MutexLock as its wait, so a thread that needs the engine blocks until the
// current holder is done and never gets a busy result.
constexpr uint32_t kWaitForever = 0xFFFFFFFF;

// Handle table "Font": 4 slots, at most 2 handles per app and 4 for the system.
constexpr int32_t kHandleSlots = 4;
constexpr uint16_t kHandlesPerApp = 2;
constexpr uint16_t kHandlesForSystem = 4;

constexpr FT_Error kFtOutOfMemory = 0x40;
constexpr FT_Error kFtCannotOpenResource = 0x01;

// Lines of the fatal reports, as the engine's callers know them.
constexpr uint32_t kLineLongPath = 808;
constexpr uint32_t kLineNoFaceToClose = 632;
constexpr uint32_t kLineNoMemoryForGlyph = 1180;

// Control codes 16..25 are drawn with the digits 0..9 when a face lacks them.
constexpr uint32_t kDigitControlFirst = 16;
constexpr uint32_t kDigitControlLast = 25;
constexpr uint32_t kDigitControlShift = 32;

// Tags of face records start here, so a tag never reads as an index.
constexpr uint32_t kFaceTagBase = 0x46540000; // "FT"

// The glyph load flags of the hinting modes 1..4.
constexpr FT_Int32 kHintingFlags[4] = {0, FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT,
                                       FT_LOAD_NO_AUTOHINT, FT_LOAD_FORCE_AUTOHINT};

// The one engine instance, shared by the whole process and guarded by its mutex. Between calls a
// face record is linked in open_list exactly while its ft_face is non-null, and open_count changes
// together with that list. Code that opens or closes a face has to update the link, the count and
// ft_face together.
struct FontEngine {
    bool initialised;
    // Kept apart from initialised because FontDestroy leaves it set: the handle table is set up
    // once and survives a destroy followed by another init.
    bool handles_made;
    OvFontFace *faces; // the face list in table order
    sOvUtilList open_list;
    uint8_t open_count;
    FT_Library library;
    FT_Memory memory;
    uint32_t locale;
    // Base flags for the glyph loads, replaced by Ov_Gui_FontSetHinting. prv_load adds
    // FT_LOAD_COLOR for each face that has colour glyphs, so that flag is not stored here.
    FT_Int32 load_flags;
    sOvVosMutex mutex; // "GUI Font"
    sOvHandleTable handles;
    sOvHandleSlot handle_slots[kHandleSlots];
};

FontEngine s_engine;

// Callers rely on this not returning: after a failed lock, or with no face left to close, they
// carry no error path of their own.
[[noreturn]] void prv_fatal(uint32_t line) {
    OV_Assert_Fatal(kSourceFile, line, nullptr, nullptr, 0);
}

// Logs and returns, unlike prv_fatal, so the caller carries on. The function and expression texts
// tell one caller's report from another's.
void prv_report(const char *function, const char *expression) {
    ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), kSourceFile, __LINE__, function, expression);
}

void prv_lock() {
    if (Ov_Vos_MutexLock(&s_engine.mutex, kWaitForever) != kov_ok) prv_fatal(__LINE__);
}

void prv_unlock() {
    if (Ov_Vos_MutexUnlock(&s_engine.mutex) != kov_ok) prv_fatal(__LINE__);
}

// Holds the engine lock for a scope, so every early return of the public functions gives it back.
// The face helpers below do not lock; they expect the caller to hold one of these.
struct FontLock {
    FontLock() { prv_lock(); }
    ~FontLock() { prv_unlock(); }
};

OvFontFace *prv_face_of_node(sOvUtilListNode *node) {
    return reinterpret_cast<OvFontFace *>(node); // the link is the record's first field
}

// Looks the handle up for the calling process and the font type. A null result is what the public
// functions turn into kov_invalid_handle.
OvFontFace *prv_resolve(tOvHandle handle) {
    return (OvFontFace *)Ov_Handle_GetResource(&s_engine.handles, handle,
                                               Ov_Vos_ProcessGetCurrentId(), kOvFontHandleType);
}

// Closes the least recently used open face other than the one asking; 14 when none is left.
uint32_t prv_close_lru(OvFontFace *asking) {
    // The walk goes from the tail, the least recently used end, towards the front. With A, B, C
    // from front to tail and C asking, C is skipped and B is closed. The asking face may be absent
    // from the list, as when it is still being opened, and a null argument lets any face be
    // closed.
    sOvUtilListNode *node = nullptr;
    if (OvUtil_List_Last(&s_engine.open_list, &node) != kov_ok) return kov_not_found;
    while (node) {
        OvFontFace *face = prv_face_of_node(node);
        if (face != asking) {
            OvUtil_List_Remove(&face->lru_link);
            s_engine.open_count--;
            FT_Done_Face(face->ft_face);
            // Only the FreeType object goes. The record keeps its names, ids and requested_size,
            // so handles to it stay usable and prv_open_face can restore it later.
            face->ft_face = nullptr;
            face->owner = kOvAppIdNone;
            return kov_ok;
        }
        if (OvUtil_List_Prev(&s_engine.open_list, &node) != kov_ok) break;
    }
    return kov_not_found;
}

// Needs an open face. Leaves the size really obtained in actual_size, or 0 when none could be set,
// which prv_ready takes as failure. requested_size is recorded in both cases, so it may differ
// from actual_size.
void prv_select_size(OvFontFace *face, uint16_t size) {
    face->strike = -1;
    FT_Face ft = face->ft_face;
    if (FT_IS_SCALABLE(ft)) {
        // Sizes are 26.6 fixed point, hence the factor 64. A zero width means the same as the
        // height, and zero resolutions mean 72 dpi, where one point is one pixel, so size counts
        // pixels.
        face->actual_size = FT_Set_Char_Size(ft, 0, (FT_F26Dot6)size * 64, 0, 0) == 0 ? size : 0;
    } else {
        // A bitmap face: the size itself, else the nearest strike below it, else the smallest
        // one above.
        int32_t best = -1, best_height = 0;
        for (int32_t i = 0; i < ft->num_fixed_sizes; i++) {
            // y_ppem is 26.6 too and is rounded up to whole pixels: 1280 gives 20, and 1281 gives
            // 21.
            int32_t height = (int32_t)((ft->available_sizes[i].y_ppem + 63) >> 6);
            if (height == size) {
                best = i;
                best_height = height;
                break;
            }
            bool below = height < size;
            bool best_below = best >= 0 && best_height < size;
            // A strike below the size beats any strike above it, whatever the order in the file.
            // For size 30 and strikes 40, 20, 28, the choice moves from 40 to 20 and then to 28.
            // For size 16 and strikes 28, 20, none is below, so the smaller one, 20, wins.
            if (best < 0 || (below && (!best_below || height > best_height)) ||
                (!below && !best_below && height < best_height)) {
                best = i;
                best_height = height;
            }
        }
        face->strike = best;
        face->actual_size = 0;
        if (best >= 0 && FT_Select_Size(ft, best) == 0) face->actual_size = (uint16_t)best_height;
    }
    face->requested_size = size;
}

// Opens a face (or touches an open one). Probes are linked at the least recently used end, so
// looking into a face does not push out the faces that are really in use.
uint32_t prv_open_face(OvFontFace *face, bool probe) {
    if (face->ft_face) {
        // A face that is already open moves to the front whatever probe says; the flag only
        // decides where a newly opened face is linked.
        OvUtil_List_MoveToFront(&s_engine.open_list, &face->lru_link);
        return 0;
    }
    // Each further pass follows the closing of one more face, so the loop ends with the face open,
    // with an error, or with the fatal report once nothing is left to close.
    for (;;) {
        // The stream is opened again on each pass because FreeType closes the caller's stream when
        // FT_Open_Face fails.
        FT_Error stream_error = Ov_Gui_FtSystem_StreamOpen(&face->stream, face->file_name);
        if (stream_error) return stream_error == kFtCannotOpenResource ? kov_not_found : kov_fail;
        FT_Open_Args args = {};
        args.flags = FT_OPEN_STREAM;
        args.stream = &face->stream;
        FT_Error error = FT_Open_Face(s_engine.library, &args, 0, &face->ft_face);
        if (error == kFtOutOfMemory) {
            face->ft_face = nullptr;
            if (prv_close_lru(face) != kov_ok) prv_fatal(kLineNoFaceToClose);
            continue;
        }
        if (error == kFtCannotOpenResource) {
            face->ft_face = nullptr;
            return kov_not_found;
        }
        break;
    }
    // Errors other than the two handled in the loop, such as a damaged or unknown file format, end
    // up here with no face.
    if (!face->ft_face) return kov_fail;
    face->owner = Ov_Vos_ProcessGetCurrentId();
    // Clears the one-entry lookup cache of prv_glyph_index. A zero index never counts as a hit
    // there, so the pair 0, 0 means empty.
    face->last_code_point = 0;
    face->last_glyph_index = 0;
    face->strike = -1;
    face->actual_size = 0;
    // A face closed to free memory gets its last size back here. prv_load depends on this, since
    // it reopens a face in the middle of a load without going through prv_ready.
    if (face->requested_size) prv_select_size(face, face->requested_size);
    s_engine.open_count++;
    if (probe) {
        OvUtil_List_InsertTail(&s_engine.open_list, &face->lru_link);
    } else {
        OvUtil_List_InsertAfter(&s_engine.open_list.links, &face->lru_link);
    }
    return 0;
}

// The face must be open. Remembers the last lookup, which pays off in kerning runs: after the pair
// A, V the entry holds V, so the left glyph of the next pair V, A is found without a search.
// Misses are looked up again each time.
uint32_t prv_glyph_index(OvFontFace *face, uint32_t code_point) {
    if (face->last_code_point == code_point && face->last_glyph_index)
        return face->last_glyph_index;
    uint32_t index = FT_Get_Char_Index(face->ft_face, code_point);
    if (index == 0 && code_point >= kDigitControlFirst && code_point <= kDigitControlLast) {
        // Code 16 becomes 48, the digit 0, and code 25 becomes 57, the digit 9. The result is
        // remembered under the control code, so a repeated lookup skips both searches.
        index = FT_Get_Char_Index(face->ft_face, code_point + kDigitControlShift);
    }
    face->last_code_point = code_point;
    face->last_glyph_index = index;
    return index;
}

// Copies a name-table string: UTF-16 big-endian (any language but 0) reduced to its low bytes.
void prv_copy_name(const FT_SfntName &name, char *out, size_t size) {
    // Zeroing the whole field and stopping at size - 1 keeps the copy terminated, since FreeType's
    // name strings carry no terminator. Longer names are cut.
    memset(out, 0, size);
    size_t length = 0;
    if (name.language_id != 0) {
        // Starting at 1 in steps of 2 picks the low byte of each big-endian unit: the bytes 00 41
        // 00 62 become "Ab".
        for (FT_UInt i = 1; i < name.string_len && length < size - 1; i += 2)
            out[length++] = (char)name.string[i];
    } else {
        for (FT_UInt i = 0; i < name.string_len && length < size - 1; i++)
            out[length++] = (char)name.string[i];
    }
}

// Fills a record by opening the face once, reading its names and OS/2 classes, and closing it
// again. During start-up at most one face is therefore open at a time, and later matching works
// without opening any file.
void prv_face_init(OvFontFace *face, const char *path, uint32_t index) {
    if (strlen(path) > kOvFontFileNameSize - 1) prv_fatal(kLineLongPath);
    memset(face, 0, sizeof *face);
    face->state = kOvFontFaceKnown;
    // The index is the file's place in the font table, so the tag of a face does not depend on
    // whether other files could be opened.
    face->face_tag = kFaceTagBase + index;
    face->strike = -1;
    face->owner = kOvAppIdNone;
    // Defaults for a face without an OS/2 table: regular weight and medium width on the OS/2
    // scales.
    face->weight = 400;
    face->width_class = 5;
    strcpy(face->file_name, path);
    OvUtil_List_NodeInit(&face->lru_link);
    // No size is chosen during this probe, because the cleared record has requested_size 0.
    if (prv_open_face(face, true) != 0) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), kSourceFile, __LINE__, "_fontFaceInit",
                   "(font_info_ptr == NULL)");
        // The record stays in the list in this state, and the searches by id, family and handle
        // pass over it. Clearing its name also keeps Ov_Gui_FontFindFace from finding it under its
        // path.
        face->state = kOvFontFaceUnusable;
        face->file_name[0] = 0;
        return;
    }
    FT_Face ft = face->ft_face;
    face->requested_size = 0;
    face->has_kerning = FT_HAS_KERNING(ft) ? 1 : 0;
    FT_UInt names = FT_Get_Sfnt_Name_Count(ft);
    for (FT_UInt i = 0; i < names; i++) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(ft, i, &name) != 0) continue;
        // When a font holds several records of one kind, for other platforms or languages, each
        // overwrites the one before, so the last readable one sets the name and the id made from
        // it.
        if (name.name_id == TT_NAME_ID_FONT_FAMILY) {
            prv_copy_name(name, face->family_name, sizeof face->family_name);
        } else if (name.name_id == TT_NAME_ID_PS_NAME) {
            prv_copy_name(name, face->postscript_name, sizeof face->postscript_name);
        }
    }
    face->face_id =
        name_key_checksum(face->postscript_name, (uint32_t)strlen(face->postscript_name));
    face->family_id = name_key_checksum(face->family_name, (uint32_t)strlen(face->family_name));
    const TT_OS2 *os2 = (const TT_OS2 *)FT_Get_Sfnt_Table(ft, FT_SFNT_OS2);
    if (os2) {
        face->weight = os2->usWeightClass;
        face->width_class = os2->usWidthClass;
        // Bit 0 of fsSelection marks italic and bit 9 oblique. A face with both set counts as
        // italic.
        face->style = (os2->fsSelection & 1)          ? kOvFontStyleItalic
                      : (os2->fsSelection & (1 << 9)) ? kOvFontStyleOblique
                                                      : kOvFontStyleNormal;
    }
    // Closed again until something needs it.
    OvUtil_List_Remove(&face->lru_link);
    s_engine.open_count--;
    FT_Done_Face(face->ft_face);
    face->ft_face = nullptr;
    face->owner = kOvAppIdNone;
}

// Returns the first usable face in table order, so when two files share a PostScript name the
// earlier one is always taken.
OvFontFace *prv_face_by_id(uint32_t face_id) {
    for (OvFontFace *face = s_engine.faces; face; face = face->next) {
        if (face->state != kOvFontFaceUnusable && face->face_id == face_id) return face;
    }
    return nullptr;
}

// Opens the face for a size; false when it cannot be opened or the size cannot be had.
bool prv_ready(OvFontFace *face, uint16_t size) {
    if (prv_open_face(face, false) != 0) return false;
    if (face->requested_size != size || face->actual_size == 0) prv_select_size(face, size);
    return face->actual_size != 0;
}

// Rounds to the nearest pixel with halves away from zero: 95 gives 1, 96 gives 2 and -96 gives -2.
int32_t prv_round_26_6(FT_Pos value) {
    return (int32_t)(value > 0 ? (value + 32) / 64 : (value - 32) / 64);
}

// Rounds towards positive infinity: 65 gives 2 and -65 gives -1, because the negated value is
// truncated before the sign returns.
int32_t prv_ceil_div64(FT_Pos value) {
    return (int32_t)(value >= 0 ? (value + 63) / 64 : -((-value) / 64));
}

// Rounds away from zero on both sides: 65 gives 2 and -65 gives -2. For negative values it differs
// from prv_ceil_div64, so the two cannot be swapped.
int32_t prv_away_div64(FT_Pos value) {
    return (int32_t)(value >= 0 ? (value + 63) / 64 : -((-value + 63) / 64));
}

// The rasteriser sweeps its scan lines from the bottom of the glyph; the coverage stream is
// written from the top, so the spans are gathered and handed over a row at a time from the top.
struct GatheredSpan {
    int32_t y;
    FT_Span span;
};

// Called by FreeType during FT_Outline_Render, possibly several times for one row. The spans are
// copied because the array is valid only during the call.
void prv_gather_spans(int y, int count, const FT_Span *spans, void *user) {
    std::vector<GatheredSpan> *gathered = (std::vector<GatheredSpan> *)user;
    for (int i = 0; i < count; i++) gathered->push_back({y, spans[i]});
}

void prv_write_spans(OvRleWriter *writer, std::vector<GatheredSpan> &gathered) {
    // Larger y is higher up, so the descending order starts at the top row. The sort has to be
    // stable to keep the spans of a row in the left-to-right order in which the rasteriser gave
    // them.
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](const GatheredSpan &a, const GatheredSpan &b) { return a.y > b.y; });
    for (const GatheredSpan &g : gathered) {
        Ov_Gui_RleWriter_AddSpan(writer, g.y, g.span.x, g.span.len, g.span.coverage);
    }
}

// Loads the glyph, closing faces while FreeType runs out of memory. A load that ran out of
// memory can leave the face's hinting state half made, so the face is opened afresh before the
// next try.
FT_Error prv_load(OvFontFace *face, uint32_t index) {
    for (;;) {
        FT_Int32 flags = s_engine.load_flags | (FT_HAS_COLOR(face->ft_face) ? FT_LOAD_COLOR : 0);
        FT_Error error = FT_Load_Glyph(face->ft_face, index, flags);
        if (error != kFtOutOfMemory) return error;
        // Frees memory by closing another face before this one is reopened. If this is the only
        // open face, nothing more can be freed and the failure is fatal.
        if (prv_close_lru(face) != kov_ok) prv_fatal(kLineNoMemoryForGlyph);
        OvUtil_List_Remove(&face->lru_link);
        s_engine.open_count--;
        FT_Done_Face(face->ft_face);
        face->ft_face = nullptr;
        // Reopening has already selected the old size again. An actual_size of 0 means that
        // failed, and the out-of-memory error goes back to the caller. The glyph index stays valid
        // because it belongs to the font file.
        if (prv_open_face(face, false) != 0 || face->actual_size == 0) return error;
    }
}

// Serves both steps of a load: with null data it fills the record and the needed length without
// rendering, and with a buffer it renders too. The face may be a fallback, so its own tag and
// actual size go into the record, next to the code point that was asked for.
uint32_t prv_create_glyph(OvFontFace *face, uint32_t index, uint16_t size, uint32_t code_point,
                          OvGlyph *glyph) {
    if (!prv_ready(face, size)) return kov_invalid_handle;
    if (prv_load(face, index) != 0) return kov_fail;
    FT_GlyphSlot slot = face->ft_face->glyph;
    const FT_Glyph_Metrics &m = slot->metrics;
    // Read first, because length is the buffer's capacity on the way in and is overwritten with a
    // byte count on the way out.
    uint32_t capacity = glyph->length;
    glyph->code_point = code_point;
    glyph->face_tag = face->face_tag;
    glyph->size = face->actual_size;
    glyph->advance = (int16_t)prv_round_26_6(m.horiAdvance);
    glyph->left = (int16_t)prv_away_div64(m.horiBearingX);
    glyph->top = (int16_t)prv_ceil_div64(m.horiBearingY);
    glyph->width = (int16_t)(m.width / 64);
    // The parts above and below the baseline are rounded up separately, so both partly covered
    // edge rows count. With a bearing of 650 and a height of 800, that is 11 rows above and 3 for
    // the remaining 150, 14 in all.
    glyph->rows =
        (int16_t)(prv_ceil_div64(m.horiBearingY) + prv_ceil_div64(m.height - m.horiBearingY));
    glyph->stride = 0;
    uint32_t needed;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        glyph->format = kOvGlyphFormatCoverageRle;
        if (glyph->width < 0) glyph->width = 0;
        if (glyph->rows < 0) glyph->rows = 0;
        // Asks for one byte per row plus one per pixel: a glyph 10 wide and 14 high needs 154. The
        // coded stream's real length is only known after rendering and then replaces this figure.
        needed = (uint32_t)glyph->rows + (uint32_t)glyph->width * (uint32_t)glyph->rows;
    } else if (slot->format == FT_GLYPH_FORMAT_BITMAP) {
        if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_BGRA) {
            ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), kSourceFile, 1237, "_glyphCreate", "false");
            return kov_invalid_handle;
        }
        glyph->format = kOvGlyphFormatBgra;
        // A bitmap strike brings its own pixel box, which replaces the values worked out from the
        // metrics above. The advance still comes from the metrics.
        glyph->width = (int16_t)slot->bitmap.width;
        glyph->rows = (int16_t)slot->bitmap.rows;
        glyph->left = (int16_t)slot->bitmap_left;
        glyph->top = (int16_t)slot->bitmap_top;
        glyph->stride = (uint32_t)glyph->width * 4;
        needed = (uint32_t)glyph->rows * glyph->stride;
    } else {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), kSourceFile, 1246, "_glyphCreate", "false");
        return kov_invalid_handle;
    }
    if (!glyph->data) {
        glyph->length = needed;
        return 0;
    }
    // Here length still holds the caller's capacity, not the needed size; a caller learns that
    // size from a call with null data.
    if (capacity < needed) return kov_no_mem;
    if (glyph->format == kOvGlyphFormatCoverageRle) {
        OvRleWriter writer;
        Ov_Gui_RleWriter_Init(&writer, glyph->width, glyph->rows, glyph->left, glyph->top,
                              glyph->data, capacity);
        // A glyph without area, such as a space, skips the rasteriser, but the writer is still
        // finished so that the record gets a valid length.
        if (needed != 0) {
            std::vector<GatheredSpan> gathered;
            FT_Raster_Params params = {};
            // Direct mode hands coverage spans to the callback instead of drawing into a bitmap,
            // so no full-size pixel buffer is needed.
            params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT;
            params.gray_spans = prv_gather_spans;
            params.user = &gathered;
            if (FT_Outline_Render(s_engine.library, &slot->outline, &params) != 0) return kov_fail;
            prv_write_spans(&writer, gathered);
        }
        if (Ov_Gui_RleWriter_Finish(&writer) != 0) return kov_fail;
        glyph->length = writer.used;
    } else {
        if (slot->bitmap.pitch % 4 != 0) return kov_fail;
        // Copied row by row because the source pitch may be wider than the packed stride of the
        // record.
        for (int32_t row = 0; row < glyph->rows; row++) {
            memcpy(glyph->data + (size_t)row * glyph->stride,
                   slot->bitmap.buffer + (ptrdiff_t)row * slot->bitmap.pitch, glyph->stride);
        }
        glyph->length = needed;
    }
    return 0;
}

} // namespace

uint32_t Ov_Gui_FontInit() {
    if (s_engine.initialised) return kov_fail;
    if (!s_engine.handles_made) {
        Ov_Handle_Init(&s_engine.handles, s_engine.handle_slots, kHandleSlots, kHandlesPerApp,
                       kHandlesForSystem, 0, "Font");
        s_engine.handles_made = true;
    }
    // The mutex has to exist before the FontLock below can take it.
    Ov_Vos_MutexCreate(&s_engine.mutex, "GUI Font");
    FontLock lock;
    s_engine.memory = Ov_Gui_FtSystem_NewMemory();
    if (FT_New_Library(s_engine.memory, &s_engine.library) != 0) {
        Ov_Gui_FtSystem_DoneMemory(s_engine.memory);
        return kov_fail;
    }
    FT_Add_Default_Modules(s_engine.library);
    OvUtil_List_Init(&s_engine.open_list, nullptr);
    s_engine.open_count = 0;
    s_engine.locale = 0;
    s_engine.load_flags = 0;
    s_engine.faces = nullptr;
    uint32_t count = 0;
    const char *const *files = Ov_Gui_FontTable_GetFontFiles(&count);
    OvFontFace **link = &s_engine.faces;
    for (uint32_t i = 0; i < count; i++) {
        // Records come from the same FreeType memory object that Ov_Gui_FontDestroy returns them
        // to, so they must be freed before that object is.
        OvFontFace *face =
            (OvFontFace *)s_engine.memory->alloc(s_engine.memory, sizeof(OvFontFace));
        OV_ASSERT_FATAL(face);
        // Must run before the record is linked: it clears the whole record, including next, which
        // then ends the list until another record follows.
        prv_face_init(face, files[i], i);
        *link = face;
        link = &face->next;
    }
    s_engine.initialised = true;
    return 0;
}

void Ov_Gui_FontDestroy() {
    if (!s_engine.initialised) return;
    {
        // The inner block ends the lock's scope before the mutex is deleted, so the unlock still
        // finds a live mutex.
        FontLock lock;
        // Faces are closed first, since closing one uses both the library and the stream held in
        // its record. The records go next, then the library, and last the memory object that the
        // library frees through.
        while (prv_close_lru(nullptr) == kov_ok) {
        }
        if (s_engine.open_count != 0) prv_report(__func__, "font_info_open_face_count == 0");
        for (OvFontFace *face = s_engine.faces; face;) {
            OvFontFace *next = face->next;
            s_engine.memory->free(s_engine.memory, face);
            face = next;
        }
        s_engine.faces = nullptr;
        if (FT_Done_Library(s_engine.library) != 0) prv_report(__func__, "rc == 0");
        s_engine.library = nullptr;
        Ov_Gui_FtSystem_DoneMemory(s_engine.memory);
        s_engine.memory = nullptr;
        s_engine.initialised = false;
    }
    Ov_Vos_MutexDelete(&s_engine.mutex);
}

uint32_t Ov_Gui_FontSetLocale(uint32_t locale) {
    FontLock lock;
    // Marks already match this locale, so the table need not be read again. After init or a reset
    // the stored locale is 0.
    if (locale == s_engine.locale) return 0;
    s_engine.locale = locale;
    uint32_t count = 0;
    const char *const *fallbacks = Ov_Gui_FontTable_GetLocaleFallbacks(locale, &count);
    for (OvFontFace *face = s_engine.faces; face; face = face->next) {
        if (face->state == kOvFontFaceUnusable) continue;
        // Every usable face is first put back to known, which drops the marks of the previous
        // locale before the new ones are set.
        face->state = kOvFontFaceKnown;
        for (uint32_t i = 0; i < count; i++) {
            if (strcmp(face->file_name, fallbacks[i]) == 0) face->state = kOvFontFaceFallback;
        }
    }
    return 0;
}

void Ov_Gui_FontResetLocale() {
    FontLock lock;
    s_engine.locale = 0;
    for (OvFontFace *face = s_engine.faces; face; face = face->next) {
        if (face->state == kOvFontFaceFallback) face->state = kOvFontFaceKnown;
    }
}

// A family without text is replaced by a system name chosen by weight, an alias by the locale's
// family at the same index. The result is tried as a PostScript name first, and such a hit ignores
// style, weight and width. Only then are the faces of that family scored.
uint32_t Ov_Gui_FontMatch(const char *family, uint32_t style, uint32_t weight, uint32_t width,
                          uint32_t *out_face_id) {
    FontLock lock;
    if (!family) return kov_not_found;
    const char *name = family;
    if (name[0] == 0)
        name = weight == 300 ? "System-Light" : weight == 700 ? "System-Bold" : "System-Regular";
    uint32_t alias_count = 0, family_count = 0;
    const char *const *aliases = Ov_Gui_FontTable_GetAliasNames(&alias_count);
    const char *const *families =
        Ov_Gui_FontTable_GetLocaleFamilies(s_engine.locale, &family_count);
    for (uint32_t i = 0; i < alias_count; i++) {
        if (strncmp(name, aliases[i], 32) == 0) {
            if (families) name = families[i];
            break;
        }
    }
    uint32_t hash = name_key_checksum(name, (uint32_t)strlen(name));
    OvFontFace *found = prv_face_by_id(hash);
    if (!found) {
        uint32_t best_score = 0;
        for (OvFontFace *face = s_engine.faces; face; face = face->next) {
            if (face->state == kOvFontFaceUnusable || face->family_id != hash) continue;
            // The base of 1 lets a face of the right family win even when nothing else agrees. A
            // match in style and width but not in weight scores 3. Only a higher score replaces
            // the choice, so ties go to the earlier face in the table.
            uint32_t score = 1 + (style == face->style) + (weight == face->weight) +
                             (width == face->width_class);
            if (score > best_score) {
                best_score = score;
                found = face;
            }
        }
    }
    if (!found) return kov_not_found;
    if (out_face_id) *out_face_id = found->face_id;
    return 0;
}

// Creates a handle to the record without opening the font file; that waits until metrics, kerning
// or a glyph is needed.
tOvHandle Ov_Gui_FontOpen(uint32_t face_id) {
    FontLock lock;
    OvFontFace *face = prv_face_by_id(face_id);
    if (!face) return -(tOvHandle)kov_not_found;
    return Ov_Handle_Create(&s_engine.handles, face, Ov_Vos_ProcessGetCurrentId(),
                            kOvFontHandleType, 0, nullptr);
}

tOvHandle Ov_Gui_FontOpenFile(const char *file_name) {
    FontLock lock;
    if (!file_name) return 0;
    for (OvFontFace *face = s_engine.faces; face; face = face->next) {
        if (face->state != kOvFontFaceUnusable && strcmp(face->file_name, file_name) == 0) {
            tOvHandle handle =
                Ov_Handle_Create(&s_engine.handles, face, Ov_Vos_ProcessGetCurrentId(),
                                 kOvFontHandleType, 0, nullptr);
            // Negative error codes from the handle table are folded into 0, unlike in
            // Ov_Gui_FontOpen, which passes them on.
            return handle > 0 ? handle : 0;
        }
    }
    return 0;
}

// Gives up only the handle. The face stays open until its memory is needed or the engine is
// destroyed.
void Ovpub_Font_FaceRelease(tOvHandle handle) {
    if (Ov_Handle_Delete(&s_engine.handles, handle, Ov_Vos_ProcessGetCurrentId()) != kov_ok) {
        prv_report(__func__, "false");
    }
}

uint32_t Ov_Gui_FontGetFace(tOvHandle handle, FT_Face *out_face) {
    FontLock lock;
    OvFontFace *face = prv_resolve(handle);
    if (!face) return kov_invalid_handle;
    // Does not open the face, so the call can succeed and hand out null while the face is closed.
    if (out_face) *out_face = face->ft_face;
    return 0;
}

// Reads only what prv_face_init stored, so it works for a closed face and does not change the open
// list.
uint32_t Ov_Gui_FontGetInfo(tOvHandle handle, OvFontInfo *out_info) {
    FontLock lock;
    OvFontFace *face = prv_resolve(handle);
    if (!face) return kov_invalid_handle;
    if (out_info) {
        out_info->face_tag = face->face_tag;
        memcpy(out_info->file_name, face->file_name, sizeof out_info->file_name);
        memcpy(out_info->postscript_name, face->postscript_name, sizeof out_info->postscript_name);
        memcpy(out_info->family_name, face->family_name, sizeof out_info->family_name);
        out_info->weight = face->weight;
        out_info->style = face->style;
        out_info->width_class = face->width_class;
        out_info->has_kerning = face->has_kerning;
    }
    return 0;
}

uint32_t Ov_Gui_FontGetMetrics(tOvHandle handle, uint16_t size, OvFontMetrics *out_metrics) {
    FontLock lock;
    if (size == 0 || !out_metrics) return kov_invalid_param;
    OvFontFace *face = prv_resolve(handle);
    if (!face) return kov_invalid_handle;
    if (!prv_ready(face, size)) return kov_invalid_handle;
    const FT_Size_Metrics &m = face->ft_face->size->metrics;
    out_metrics->face_tag = face->face_tag;
    // For a bitmap face this can differ from the size asked for, and the other metrics belong to
    // this size.
    out_metrics->actual_size = face->actual_size;
    out_metrics->line_height = (int16_t)((m.height + 32) / 64);
    out_metrics->ascender = (int16_t)((m.ascender + 32) / 64);
    // Descenders are normally negative, so 32 is subtracted to round to the nearest pixel: -200
    // becomes -232 / 64, which is -3.
    out_metrics->descender = (int16_t)((m.descender - 32) / 64);
    return 0;
}

bool Ov_Gui_FontSetHinting(uint32_t mode) {
    // Modes count from 1, so the check also keeps mode - 1 inside the table of flags. A new mode
    // applies to glyphs loaded from then on.
    if (mode < 1 || mode > 4) return false;
    FontLock lock;
    s_engine.load_flags = kHintingFlags[mode - 1];
    return true;
}

uint32_t Ov_Gui_FontGetKerning(tOvHandle handle, uint16_t size, uint32_t left, uint32_t right,
                               int32_t *out_kerning) {
    FontLock lock;
    if (size == 0 || !out_kerning) return kov_invalid_param;
    OvFontFace *face = prv_resolve(handle);
    if (!face) return kov_invalid_handle;
    *out_kerning = 0;
    // From here on a missing glyph, an unavailable size or a FreeType error all give kerning 0
    // with success, so text layout carries on without an adjustment.
    if (!face->has_kerning || left == 0 || right == 0) return 0;
    if (prv_open_face(face, false) != 0) return 0;
    uint32_t left_index = prv_glyph_index(face, left);
    uint32_t right_index = prv_glyph_index(face, right);
    if (left_index == 0 || right_index == 0) return 0;
    if (!prv_ready(face, size)) return 0;
    FT_Vector kerning = {};
    if (FT_Get_Kerning(face->ft_face, left_index, right_index, FT_KERNING_DEFAULT, &kerning) != 0) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), kSourceFile, __LINE__, "_glyphKerningGet",
                   "(rc == 0)");
        return 0;
    }
    *out_kerning = prv_round_26_6(kerning.x);
    return 0;
}

uint32_t Ov_Gui_FontGlyphLoad(tOvHandle handle, uint16_t size, uint32_t code_point,
                              OvGlyph *glyph) {
    FontLock lock;
    if (size == 0 || !glyph) return kov_invalid_param;
    OvFontFace *face = prv_resolve(handle);
    if (!face) return kov_invalid_handle;
    // Opened as a probe, so that a newly opened face lacking the glyph stays at the closing end.
    // The face that finally supplies the glyph is moved to the front by prv_ready.
    if (prv_open_face(face, true) != 0) return kov_invalid_handle;
    uint32_t index = prv_glyph_index(face, code_point);
    OvFontFace *source = face;
    if (index == 0) {
        // The locale's fallback faces: the open ones first, then the closed ones are opened.
        source = nullptr;
        bool any_closed = false;
        for (OvFontFace *f = s_engine.faces; f && !source; f = f->next) {
            if (f == face || f->state != kOvFontFaceFallback) continue;
            if (!f->ft_face) {
                any_closed = true;
                continue;
            }
            prv_open_face(f, true);
            uint32_t i = prv_glyph_index(f, code_point);
            if (i) {
                source = f;
                index = i;
            }
        }
        // Runs only if the first pass skipped a closed face. Faces that are open now were already
        // asked, so only the closed ones cost a file open.
        for (OvFontFace *f = s_engine.faces; f && !source && any_closed; f = f->next) {
            if (f == face || f->state != kOvFontFaceFallback || f->ft_face) continue;
            if (prv_open_face(f, true) != 0) continue;
            uint32_t i = prv_glyph_index(f, code_point);
            if (i) {
                source = f;
                index = i;
            }
        }
        if (!source) {
            uint32_t missing = code_point;
            ASSERT_Log_Data(kOvGuiGlueAssertType, OV_HERE(), kSourceFile, __LINE__, "_glyphCreate",
                            "(glyph_index!=0)", &missing, sizeof missing);
            // No face has the character, so glyph 0 of the face asked for, the font's own
            // missing-glyph shape, is drawn instead. The lookup failure is logged, not returned.
            source = face;
            index = 0;
        }
    }
    // Searching the fallbacks may have closed the chosen face again. That is harmless, because
    // prv_ready reopens it and the index still fits the same file.
    return prv_create_glyph(source, index, size, code_point, glyph);
}

uint32_t Ov_Gui_FontOpenFaceCount() {
    FontLock lock;
    return s_engine.open_count;
}

// The record belongs to the engine and is freed by Ov_Gui_FontDestroy, so the caller must not keep
// it beyond that.
const OvFontFace *Ov_Gui_FontFindFace(const char *file_name) {
    FontLock lock;
    for (OvFontFace *face = s_engine.faces; face; face = face->next) {
        if (strcmp(face->file_name, file_name) == 0) return face;
    }
    return nullptr;
}
