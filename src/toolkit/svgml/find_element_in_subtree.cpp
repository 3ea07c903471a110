// Element lookup by name and path, walks over a view's elements, and the edits of the element
// tree: create, copy (a `symbol` becomes a `use`), move and remove, keeping the document, the
// handles and the event layer's remembered offsets right.
#include "toolkit/svgml/find_element_in_subtree.h"

#include <cstring>

#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/complete_start_tag_private.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// The order of the tests is the priority. Flags of 12 (4 and 8) give kFindWithStart, because the
// descendants bit is never tested and is only the fallback.
uint32_t prv_mode(uint32_t flags) {
    if (flags & kFindSiblings) return kFindSiblings;
    if (flags & kFindUnnamed) return kFindUnnamed;
    if (flags & kFindWithStart) return kFindWithStart;
    return kFindDescendants;
}

// Kinds that hold definitions rather than placed content. prv_walk passes over them with their
// whole subtree unless the caller asks for that very kind.
bool prv_definitions(GravuElementCode code) {
    return code == kElemStyle || code == kElemSymbol || code == kElemMask;
}

// Skips "./" pairs and one '#'; answers whether the path is "." alone.
const char *prv_clean_path(const char *path, bool *dot) {
    *dot = strcmp(path, ".") == 0;
    while (path[0] == '.' && path[1] == '/') path += 2;
    // Comes after the "./" pairs, so "././#a" is looked up as "a".
    if (path[0] == '#') path++;
    return path;
}

// Elements lie one after another, parents before children: adding the record size leads to the
// first child or the next element, adding the subtree size leads past all descendants. Each
// matched path step narrows the range to that element for good. For "a/b" only the first matching
// "a" is searched, and a later "a" that does hold a "b" is not tried.
int32_t prv_walk(svgml *view, int32_t at, int32_t end, uint32_t mode, GravuElementCode code,
                 const char *path) {
    const char *step = path;
    size_t step_length = strcspn(step, "/");
    while (at < end && at < view->end) {
        uint8_t *record = get_element(view, at, 0);
        // A record of size 0 would keep the walk on the same offset forever.
        if (!record || element_record_size(record) == 0) return kSvgmlNone;
        GravuElementCode kind = element_code(record);
        uint32_t size = element_record_size(record), subtree = element_subtree(record);
        // The subtree size counts the record itself, so a smaller value is raised to keep each hop
        // moving past the record.
        if (subtree < size) subtree = size;
        // With code 0 no definition kind matches, so styles, symbols and masks are all passed
        // over.
        if (prv_definitions(kind) && kind != (code & kElemCodeMask)) {
            at += (int32_t)subtree;
            continue;
        }
        const char *name = element_lookup_name(view, record);
        // The lengths must agree first, so "ab" does not match the step "a". An empty path has
        // length 0 and thus matches elements without a name.
        bool same = strlen(name) == step_length && memcmp(name, step, step_length) == 0;
        bool last = step[step_length] == 0;
        // The kind is checked on the last step only; the earlier steps of a path match by name
        // alone.
        if (same && last && (!code || kind == (code & kElemCodeMask))) return at;
        if (same && !last) {
            step += step_length + 1;
            step_length = strcspn(step, "/");
            // From here on the walk sees only this element's descendants, starting with its first
            // child.
            end = at + (int32_t)subtree;
            at += (int32_t)size;
            continue;
        }
        // A symbol, mask or style of the kind asked for is compared, never searched inside.
        bool skip =
            prv_definitions(kind) || mode == kFindSiblings || (mode == kFindUnnamed && *name);
        at += (int32_t)(skip ? subtree : size);
    }
    return kSvgmlNone;
}

// Offsets before the change stay. Inserting 48 bytes at 200 turns 200 into 248. Removing 48 bytes
// at 200 turns 210 into none, because its element is gone, and 300 into 252. removed_to matters
// only for a negative delta.
void prv_move_remembered(svgml *view, int32_t from, int32_t delta, int32_t removed_to) {
    for (int32_t &offset : view->doc->remembered) {
        if (offset == kSvgmlNone || offset < from) continue;
        if (delta < 0 && offset < removed_to)
            offset = kSvgmlNone;
        else
            offset += delta;
    }
}

} // namespace

// A null record or a kind without the named bit gives "" instead of null, so prv_walk can measure
// and compare the result directly. kPosId is read only when the bit says the record has that
// field.
const char *element_lookup_name(svgml *view, const uint8_t *record) {
    if (!record || !(element_code(record) & kGroupBitNamed)) return "";
    return get_name_string(view, svgml_u16(record, kPosId));
}

int32_t find_element_from(svgml *view, int32_t begin, int32_t end, uint32_t flags,
                          GravuElementCode code, const char *path) {
    if (!view || !path || view->end <= view->first) return kSvgmlNone;
    bool dot;
    path = prv_clean_path(path, &dot);
    // "." answers with the start itself, without looking at its kind or at the search mode.
    if (dot) return begin;
    return prv_walk(view, begin, end ? end : view->end, prv_mode(flags), code, path);
}

int32_t find_element_in_subtree(svgml *view, int32_t start, int32_t end, uint32_t flags,
                                GravuElementCode code, const char *path) {
    if (!view || !path || view->end <= view->first) return kSvgmlNone;
    int32_t range_end = end;
    // Start 0 means the first element of the view, and an end of 0 then means the whole view
    // instead of that element's subtree, so other top-level elements are searched too.
    if (start == 0) {
        start = view->first;
        if (end == 0) range_end = view->end;
    }
    uint8_t *record = get_element(view, start, 0);
    if (!record) return kSvgmlNone;
    // With a given start, an end of 0 limits the search to the start's own subtree. A sibling
    // search that should go past the start therefore needs an explicit end.
    if (range_end == 0) range_end = start + (int32_t)element_subtree(record);
    bool dot;
    path = prv_clean_path(path, &dot);
    if (dot) return start;
    uint32_t mode = prv_mode(flags);
    int32_t at = start;
    // The two descendant modes begin behind the start's own record, so the start is never its own
    // result.
    if (mode == kFindDescendants || mode == kFindUnnamed) at += element_record_size(record);
    return prv_walk(view, at, range_end, mode, code, path);
}

// Call it with current as kSvgmlNone first, then with each offset it returned. The walk ends with
// kSvgmlNone, while 0 reports a failure, so a loop has to test for both.
int32_t find_next_element(svgml *view, int32_t bound, int32_t current, GravuElementCode code,
                          uint32_t flags) {
    if (!view) return 0;
    int32_t from = view->first, to = view->end;
    if (bound != kSvgmlNone) {
        uint8_t *record = get_element(view, bound, 0);
        if (!record) return 0;
        from = bound;
        to = bound + (int32_t)element_subtree(record);
    }
    int32_t at;
    if (current == kSvgmlNone) {
        // The first call with a bound continues from the bound, which is thus never returned
        // itself. Without a bound the view's first element is the first candidate.
        current = bound;
        at = bound == kSvgmlNone ? view->first : kSvgmlNone;
    } else {
        at = kSvgmlNone;
        // A current element outside the bound's subtree is refused, since walking on from it would
        // leave the range.
        if (current < from || current >= to) {
            svgml_error(kGravuInvalid);
            return 0;
        }
    }
    if (at == kSvgmlNone) {
        uint8_t *record = get_element(view, current, 0);
        if (!record) return 0;
        // The bound is always entered. Skipping its subtree would jump straight to the end of the
        // range and find nothing.
        bool skip = (flags & kNextSkipSubtree) && current != bound;
        at = current + (int32_t)(skip ? element_subtree(record) : element_record_size(record));
    }
    while (at < to) {
        uint8_t *record = get_element(view, at, 0);
        if (!record || element_record_size(record) == 0) return 0;
        GravuElementCode kind = element_code(record);
        // Code 0 accepts any kind, and the flags add conditions that must all hold. kPosType is
        // read only after the interaction bit has been checked.
        bool match = (!code || kind == (code & kElemCodeMask)) &&
                     (!(flags & kNextNamed) || *element_lookup_name(view, record)) &&
                     (!(flags & kNextWidget) ||
                      ((kind & kGroupBitInteraction) && svgml_u16(record, kPosType) != 0));
        if (match) return at;
        at += (int32_t)((flags & kNextSkipSubtree) ? element_subtree(record)
                                                   : element_record_size(record));
    }
    return kSvgmlNone;
}

const char *get_element_debug_name(svgml *view, int32_t offset) {
    // The three special values are handled before any record lookup because they are not positions
    // in the view. A real offset that leads to no record gives null, not a text.
    if (offset == kSvgmlNone) return "UNDEFINED";
    if (offset == -1) return "SYSTEM";
    if (offset == -2) return "APPLICATION";
    if (!view || view->end <= view->first) return "NULL";
    uint8_t *record = get_element(view, offset, 0);
    return record ? element_lookup_name(view, record) : nullptr;
}

const char *get_handle_element_name(svgml *view, GravuHandle handle) {
    uint8_t *record = get_handle_element(view, handle, nullptr);
    if (!record) {
        svgml_error(kGravuInvalid);
        return nullptr;
    }
    return element_lookup_name(view, record);
}

// The table works both ways, so 6 gives 7 and 7 gives 6. Events 12 to 16, 31 and 32 give
// kSvgmlNone, the remaining numbers in range give 0, and a number outside 0 to 41 reports an error
// and also returns kSvgmlNone.
int32_t opposite_event(int32_t event) {
    static const int32_t kPairs[][2] = {{2, 3},   {6, 7},   {8, 9},   {18, 19}, {20, 21}, {22, 23},
                                        {24, 25}, {26, 27}, {28, 29}, {35, 36}, {40, 41}};
    if (event < 0 || event > 41) {
        svgml_error(kGravuInvalid);
        return kSvgmlNone;
    }
    for (const auto &pair : kPairs) {
        if (event == pair[0]) return pair[1];
        if (event == pair[1]) return pair[0];
    }
    if ((event >= 12 && event <= 16) || event == 31 || event == 32) return kSvgmlNone;
    return 0;
}

GravuHandle create_element(svgml *view, int32_t position, GravuHandle parent,
                           GravuElementCode code) {
    if (!view || !(view->state & kStateModifiable)) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    uint32_t size = element_base_size(code);
    // Checked before anything is inserted, so an unsuitable size leaves the content as it was.
    if (size % 8 != 0) {
        svgml_error(kGravuBadState);
        return 0;
    }
    // Without a parent handle the element goes to the top level, marked by a parent of kSvgmlNone.
    // A handle that no longer leads to an element is an error, not a top-level insert.
    int32_t parent_offset = kSvgmlNone;
    if (parent) {
        parent_offset = get_handle_element_offset(view, parent);
        if (parent_offset == kSvgmlNone) {
            svgml_error(kGravuInvalid);
            return 0;
        }
    }
    if (insert_content(view, position, parent_offset, size, nullptr, 0) != kGravuOk) return 0;
    uint8_t *record = get_element_address(view, position);
    svgml_set_u32(record, kPosKind, code);
    svgml_set_u32(record, kPosParent, (uint32_t)parent_offset);
    // A new element has no children, so its subtree is just its own record.
    svgml_set_u32(record, kPosSubtree, size);
    svgml_set_u16(record, kPosRecordSize, (uint16_t)size);
    init_element_record(view, record);
    GravuHandle handle = get_element_handle(view, position);
    if (!handle) svgml_error(kGravuBadState);
    return handle;
}

int copy_elements(svgml *target, int32_t position, int32_t parent, svgml *source,
                  int32_t source_offset, uint32_t count) {
    if (count == 0) return kGravuOk;
    if (!target || !source || (target->state & kStateBorrowed)) return svgml_fail(kGravuInvalid);
    // Within one view the target may not lie inside the copied range. Both edges are allowed, so
    // an element can be copied directly before or after itself.
    if (target == source && position > source_offset && position < source_offset + (int32_t)count)
        return svgml_fail(kGravuInvalid);
    int status = insert_content(target, position, parent, count, source, source_offset);
    if (status != kGravuOk) return status;
    // Parents are stored as offsets, so links inside the copy move by this distance. Copying from
    // 200 to 500 gives 300, and a child whose parent was 200 now names 500. A record whose parent
    // lies outside the range is a top one and gets the new parent.
    int32_t distance = position - source_offset;
    for (int32_t at = position; at < position + (int32_t)count;) {
        uint8_t *record = get_element_address(target, at);
        if (!record || element_record_size(record) == 0) return kGravuInvalid;
        int32_t original = element_parent(record);
        bool inside = original != kSvgmlNone && original >= source_offset &&
                      original < source_offset + (int32_t)count;
        svgml_set_u32(record, kPosParent, (uint32_t)(inside ? original + distance : parent));
        // A copied rule is not in this document's style list.
        if (element_code(record) == kElemStyle) svgml_set_u32(record, 24, kSvgmlUnset32);
        // Steps by record size, not by subtree, so that nested records are corrected as well.
        at += element_record_size(record);
    }
    // Name references belong to one view, so only a copy from another view needs them interned
    // again.
    if (target != source)
        return copy_name_refs(target, position, position + (int32_t)count, source);
    return kGravuOk;
}

int remove_element_by_handle(svgml *view, GravuHandle handle) {
    int32_t offset;
    uint8_t *record = get_handle_element(view, handle, &offset);
    if (!record) return svgml_fail(kGravuInvalid);
    // Size and parent are read before the handle is released and the content deleted. The release
    // precedes the modifiable test, so a refused removal uses up the handle too. Remembered
    // offsets are left to remove_element.
    uint32_t subtree = element_subtree(record);
    int32_t parent = element_parent(record);
    release_element_handle(view, handle);
    if (!(view->state & kStateModifiable)) return svgml_fail(kGravuInvalid);
    return delete_content(view, offset, parent, subtree);
}

GravuHandle insert_copy_at(svgml *view, int32_t position, GravuHandle parent, const char *name,
                           svgml *source_view, GravuHandle source) {
    int32_t parent_offset, source_offset;
    uint8_t *parent_record = get_handle_element(view, parent, &parent_offset);
    uint8_t *source_record = get_handle_element(source_view, source, &source_offset);
    if (!parent_record || !source_record || !(view->state & kStateModifiable)) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    GravuElementCode code = element_code(source_record);
    if (!(code & kKindBitContent) && code != kElemSymbol) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    // Only a child boundary is accepted. For a parent at 100 with a subtree of 80, position 180
    // appends, while 140 is valid only if the record there names 100 as its parent; a grandchild's
    // offset is refused.
    int32_t parent_end = parent_offset + (int32_t)element_subtree(parent_record);
    bool valid = position == parent_end;
    if (!valid && position > parent_offset && position < parent_end) {
        uint8_t *child = get_element(view, position, 0);
        valid = child && element_parent(child) == parent_offset;
    }
    if (!valid) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    uint32_t count = element_subtree(source_record);
    if (copy_elements(view, position, parent_offset, source_view, source_offset, count) != kGravuOk)
        return 0;
    // The copy is addressed by its offset anew after the insertion, and once more after add_name,
    // instead of keeping a pointer across calls that change the view's storage.
    uint8_t *copy = get_element_address(view, position);
    // Only the code bits change and the other kind bits stay. Left as a symbol, the copy would be
    // passed over by name searches as a definition.
    if (code == kElemSymbol)
        svgml_set_u32(copy, kPosKind, (element_kind(copy) & ~kElemCodeMask) | kElemUse);
    // Without a new name the copy keeps the source's id, which the move functions rely on.
    if (name && (element_code(copy) & kGroupBitNamed)) {
        uint16_t reference = add_name(view, name);
        copy = get_element_address(view, position);
        svgml_set_u16(copy, kPosId, reference);
    }
    // Elements at or after the position now lie count bytes further on, and the remembered offsets
    // have to follow them.
    prv_move_remembered(view, position, (int32_t)count, 0);
    return get_element_handle(view, position);
}

GravuHandle insert_copy_before(svgml *view, GravuHandle sibling, GravuHandle parent,
                               const char *name, svgml *source_view, GravuHandle source) {
    int32_t offset = get_handle_element_offset(view, sibling);
    if (offset == kSvgmlNone) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    // The sibling's own offset becomes the position; insert_copy_at checks that it is a child of
    // this parent.
    return insert_copy_at(view, offset, parent, name, source_view, source);
}

GravuHandle insert_copy_after(svgml *view, GravuHandle sibling, GravuHandle parent,
                              const char *name, svgml *source_view, GravuHandle source) {
    int32_t offset;
    uint8_t *record = get_handle_element(view, sibling, &offset);
    if (!record) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    // Adding the subtree passes the sibling's descendants too. For the last child this is the
    // parent's end, which insert_copy_at accepts as an append.
    return insert_copy_at(view, offset + (int32_t)element_subtree(record), parent, name,
                          source_view, source);
}

int remove_element(svgml *view, GravuHandle handle) {
    int32_t offset;
    uint8_t *record = get_handle_element(view, handle, &offset);
    if (!record) return svgml_fail(kGravuInvalid);
    // Offset and size are kept from before the removal, because neither the handle nor the record
    // can supply them afterwards. A failed removal leaves the remembered offsets alone.
    int32_t size = (int32_t)element_subtree(record);
    int status = remove_element_by_handle(view, handle);
    if (status != kGravuOk) return status;
    prv_move_remembered(view, offset, -size, offset + size);
    return kGravuOk;
}

// A move is a copy followed by removing the original, so the result is a new handle and the source
// handle is used up on success and failure alike. Working with handles matters, because the copy
// may shift the original to another offset.
GravuHandle move_element_before(svgml *view, GravuHandle sibling, GravuHandle parent,
                                GravuHandle source) {
    GravuHandle moved = insert_copy_before(view, sibling, parent, nullptr, view, source);
    if (!moved) {
        release_element_handle(view, source);
        return 0;
    }
    remove_element(view, source);
    return moved;
}

GravuHandle move_element_after(svgml *view, GravuHandle sibling, GravuHandle parent,
                               GravuHandle source) {
    GravuHandle moved = insert_copy_after(view, sibling, parent, nullptr, view, source);
    if (!moved) {
        release_element_handle(view, source);
        return 0;
    }
    // Looks the original up again by its handle, so an offset changed by the insertion does no
    // harm.
    remove_element(view, source);
    return moved;
}
