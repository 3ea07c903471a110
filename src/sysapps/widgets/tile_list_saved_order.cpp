// The tile list's saved order: the order file written on each change and read back at load.
#include <cstdio>
#include <cstring>
#include <vector>

#include "sysapps/widgets/tile_list_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vfs/ov_vfs_sim.h"

using namespace tile_list;

namespace {

// The token buffer holds a whole id: longer tokens cannot name a tile and are skipped whole.
constexpr size_t kTokenSize = kTileListMaxTileIdLength + 1;

constexpr size_t kReadChunk = 41;

void prv_move_after(const Work &w, int32_t tile, int32_t node) {
    int32_t next = prv_next(w, node);
    if (next != kNone) prv_move_before(w, tile, next);
}

void prv_place_token(Work &w, const char *token, int32_t *cursor, int32_t *first_header,
                     bool *item_before_header) {
    std::vector<int32_t> chain = prv_chain(w);
    size_t start = 0;
    if (*cursor != w.list)
        while (start < chain.size() && chain[start] != *cursor) start++, (void)0;
    if (*cursor != w.list) start++;
    for (size_t i = start; i < chain.size(); i++) {
        int32_t t = chain[i];
        if (strcmp(ev_id(w.view, t), token) != 0) continue;
        int cls = prv_class(w, t);
        if (cls == kNameFooter) {
            int32_t last = kNone;
            for (int32_t c : chain)
                if (!(prv_item(w.view, c)->flags & kTileRemoving)) last = c;
            if (last != t) prv_move_before(w, t, w.list);
            return;
        }
        if (prv_next(w, *cursor) != t) prv_move_after(w, t, *cursor);
        *cursor = t;
        if (cls == kNameHeader && *first_header == kNone) *first_header = t;
        if (cls == kNameItem && *first_header == kNone) *item_before_header = true;
        return;
    }
}

} // namespace

namespace tile_list {

void prv_apply_order(Work &w) {
    char path[kTileListPathSize];
    if (TileListWidget_OrderFilePath(w.view, w.list, path, sizeof(path)) != 0) return;
    FILE *file = Ov_Gui_Glue_FileOpen(w.view->instance, path, "rb");
    if (!file) return;
    int32_t before_headers = prv_var(w.view, w.list, "items-before-headers", 1);
    int32_t cursor = w.list, first_header = kNone;
    bool item_before_header = false, overlong = false;
    char token[kTokenSize + 1];
    size_t length = 0;
    char chunk[kReadChunk + 1];
    for (;;) {
        size_t got = Ov_Gui_Glue_FileRead(w.view->instance, chunk, 1, kReadChunk, file);
        if (got == 0) {
            if (ferror(file)) {
                Ov_Gui_Glue_FileClose(w.view->instance, file);
                return;
            }
            break;
        }
        for (size_t i = 0; i < got; i++) {
            if (chunk[i] == ',') {
                token[length] = 0;
                if (!overlong && length > 0)
                    prv_place_token(w, token, &cursor, &first_header, &item_before_header);
                length = 0;
                overlong = false;
            } else if (length < kTokenSize - 1) {
                token[length++] = chunk[i];
            } else {
                overlong = true;
            }
        }
    }
    token[length] = 0;
    if (!overlong && length > 0)
        prv_place_token(w, token, &cursor, &first_header, &item_before_header);
    Ov_Gui_Glue_FileClose(w.view->instance, file);
    if (before_headers == 0 && item_before_header && first_header != kNone) {
        int32_t after = first_header;
        for (int32_t t : prv_chain(w)) {
            if (t == first_header) break;
            prv_move_after(w, t, after);
            after = t;
        }
    }
    prv_verify(w);
}

} // namespace tile_list

int TileListWidget_OrderFilePath(svgml *view, int32_t list, char *out, size_t size) {
    if (!out || size < kTileListPathSize || !ev_in_view(view, list)) return prv_fail(kGravuInvalid);
    out[0] = 0;
    const char *id = ev_id(view, list);
    size_t length = strlen(id);
    if (length == 0) {
        Ov_Gui_Glue_FormatError(nullptr, 0, kGravuInvalid, "A TileList must be assigned an ID.",
                                nullptr, nullptr);
        return prv_fail(kGravuInvalid);
    }
    if (length > (size_t)kTileListMaxIdLength) {
        Ov_Gui_Glue_FormatError(nullptr, 0, 7, "TileList ID is too long.", id, nullptr);
        return prv_fail(7);
    }
    // The id names a file: it must not climb out of the data folder.
    if (strchr(id, '/') || strstr(id, "..")) return prv_fail(kGravuInvalid);
    snprintf(out, size, "/private/data/%s-order.csv", id);
    return 0;
}

int TileListWidget_SaveOrder(svgml *view, int32_t list) {
    Work w;
    int status = prv_get(view, list, &w);
    if (status != 0) return status;
    char path[kTileListPathSize], temp[kTileListPathSize + 4];
    status = TileListWidget_OrderFilePath(view, list, path, sizeof(path));
    if (status != 0) return status;
    snprintf(temp, sizeof(temp), "%s.tmp", path);
    FILE *file = Ov_Gui_Glue_FileOpen(view->instance, temp, "wb");
    if (!file) return prv_fail(Ov_Gui_Glue_GetErrno());
    bool first = true, ok = true;
    for (int32_t t : prv_chain(w)) {
        const char *id = ev_id(view, t);
        if (!*id || (prv_item(view, t)->flags & kTileRemoving)) continue;
        size_t length = strlen(id);
        if (length > (size_t)kTileListMaxTileIdLength) {
            // Could not be read back whole: left out, and said so.
            Ov_Gui_Glue_FormatError(nullptr, 0, 7, "TileList tile ID is too long to be saved.", id,
                                    nullptr);
            prv_fail(7);
            continue;
        }
        if ((!first && Ov_Gui_Glue_FileWrite(view->instance, ",", 1, 1, file) != 1) ||
            Ov_Gui_Glue_FileWrite(view->instance, id, 1, length, file) != length) {
            ok = false;
            break;
        }
        first = false;
    }
    int error = ok ? 0 : Ov_Gui_Glue_GetErrno();
    if (Ov_Gui_Glue_FileClose(view->instance, file) != 0 && ok) {
        ok = false;
        error = Ov_Gui_Glue_GetErrno();
    }
    if (ok && Ov_Vfs_CheckedRename(temp, path) != 0) {
        ok = false;
        error = Ov_Gui_Glue_GetErrno();
    }
    if (!ok) {
        Ov_Gui_Glue_FileRemove(view->instance, temp);
        return prv_fail(error ? error : 5);
    }
    return 0;
}
