// The document model's content buffers: element records in document order in a chain of
// buffers that never split a record, and the edits that keep offsets, parents, subtree sizes,
// handles and registered pointers right when bytes move.
#include "toolkit/svgml/insert_content.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/svgml/add_name.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/get_element_handle.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Size 0 still gives one block, and one byte over a block gives two, so a buffer never has zero
// capacity.
uint32_t prv_round_up(uint32_t size) {
    uint32_t blocks = (size + kSvgmlBufferSize - 1) / kSvgmlBufferSize;
    return (blocks ? blocks : 1) * kSvgmlBufferSize;
}

// Returns a complete, zeroed and unlinked buffer or null, with nothing left allocated on failure.
// Its first offset is 0 until the caller sets it or fixes the ranges.
svgmlbuffer *prv_new_buffer(svgml *view, uint32_t capacity) {
    svgmlbuffer *buffer = (svgmlbuffer *)svgml_calloc(view->instance, 1, sizeof(svgmlbuffer));
    if (!buffer) return nullptr;
    buffer->data = (uint8_t *)svgml_calloc(view->instance, 1, capacity);
    if (!buffer->data) {
        svgml_free(view->instance, buffer);
        return nullptr;
    }
    buffer->capacity = (int32_t)capacity;
    buffer->flags = kBufferOwnsData;
    return buffer;
}

// Bytes the buffer does not own are left alone. The chain is not updated, so the caller must have
// unlinked the buffer or be dropping the chain.
void prv_free_buffer(svgml *view, svgmlbuffer *buffer) {
    if (buffer->flags & kBufferOwnsData) svgml_free(view->instance, buffer->data);
    svgml_free(view->instance, buffer);
}

// Sets links only; the new buffer's first offset must be set afterwards.
void prv_link_after(svgmlbuffer *at, svgmlbuffer *buffer) {
    buffer->prev = at;
    buffer->next = at->next;
    if (at->next) at->next->prev = buffer;
    at->next = buffer;
}

svgmlbuffer *prv_last_buffer(svgml *view) {
    // Despite its name, last_buffer is the buffer found by the latest lookup and can be anywhere
    // in the chain, so the end has to be walked to.
    svgmlbuffer *b = view->last_buffer;
    while (b && b->next) b = b->next;
    return b;
}

// Buffer ranges follow from their used sizes: each buffer starts where the one before ends.
void prv_fix_ranges(svgmlbuffer *from) {
    // The starting buffer's own first offset must be right already; those before it are not
    // touched.
    for (svgmlbuffer *b = from; b && b->next; b = b->next) b->next->first = b->first + b->used;
}

// Registered pointers are kept as offsets across a move and turned back into addresses after.
struct PointerOffsets {
    // Entry i belongs to content_pointers[i], so pointers must not be registered or removed
    // between saving and restoring.
    int32_t offsets[kSvgmlContentPointers];
    uint32_t count;
};

// Must run before any byte moves, since turning an address into an offset needs the buffers as
// they were. A null pointer, or one outside this view's used bytes, is saved as none and left
// alone on restoring.
void prv_save_pointers(svgml *view, PointerOffsets *saved) {
    GravuHandleContext *context = view->handles;
    saved->count = context ? context->content_pointer_count : 0;
    for (uint32_t i = 0; i < saved->count; i++) {
        uint8_t **pointer = context->content_pointers[i];
        saved->offsets[i] = pointer && *pointer ? get_element_offset(view, *pointer) : kSvgmlNone;
    }
}

// Moves each saved offset at or after `from` by delta, then points the variables again.
void prv_restore_pointers(svgml *view, PointerOffsets *saved, int32_t from, int32_t delta) {
    GravuHandleContext *context = view->handles;
    for (uint32_t i = 0; i < saved->count; i++) {
        int32_t offset = saved->offsets[i];
        if (offset == kSvgmlNone) continue;
        // Callers pass the first offset whose bytes moved, so pointers before the change keep
        // their offset and only get a new address.
        if (offset >= from) offset += delta;
        uint8_t *address = nullptr;
        for (svgmlbuffer *b = first_buffer(view); b; b = b->next) {
            // The last buffer also accepts an offset beyond its used bytes but within its
            // capacity. That arises when content is deleted from the end under a registered
            // pointer.
            if (offset >= b->first && offset < b->first + b->capacity &&
                (offset < b->first + b->used || !b->next)) {
                address = b->data + (offset - b->first);
                break;
            }
        }
        if (address) *context->content_pointers[i] = address;
    }
}

// Copies the records of [offset, offset + count) of a view into one run of bytes, checking
// each record on the way.
int prv_gather_records(svgml *view, int32_t offset, uint32_t count, std::vector<uint8_t> &out) {
    out.reserve(out.size() + count);
    uint32_t done = 0;
    while (done < count) {
        // Each record is looked up anew, because the range may run over several buffers.
        uint8_t *record = get_element_address(view, offset + (int32_t)done);
        if (!record) return kGravuInvalid;
        uint32_t size = element_record_size(record);
        // A size of 0 would keep the loop from ever advancing, and a record reaching beyond count
        // means the range does not end between two records. Bytes copied so far stay in out, so a
        // failed result must be discarded.
        if (size == 0 || size > kSvgmlMaxRecord || element_subtree(record) < size ||
            done + size > count)
            return kGravuInvalid;
        out.insert(out.end(), record, record + size);
        done += size;
    }
    return kGravuOk;
}

// Splits a run of whole records into unit sizes for packing.
int prv_record_units(const uint8_t *bytes, uint32_t count, std::vector<uint32_t> &units) {
    // Works on a flat copy, reading only the size field, and applies the same size limits as
    // prv_gather_records.
    uint32_t at = 0;
    while (at < count) {
        uint32_t size = svgml_u16(bytes + at, kPosRecordSize);
        if (size == 0 || size > kSvgmlMaxRecord || at + size > count) return kGravuInvalid;
        units.push_back(size);
        at += size;
    }
    return kGravuOk;
}

// Packs units into the buffer from its current used size on, taking fresh buffers linked
// after it when one is full. The buffers are made first, so a lack of memory changes nothing.
int prv_pack(svgml *view, svgmlbuffer *buffer, const uint8_t *bytes,
             const std::vector<uint32_t> &units) {
    // Count the buffers the packing needs.
    uint32_t extra = 0;
    // This dry run must decide exactly as the copying loop below, or the fresh buffers would not
    // match what is needed. With room for 100 bytes, units of 64 and 40 count one extra buffer,
    // since 36 bytes are left after the first.
    int32_t room = buffer->capacity - buffer->used;
    for (uint32_t size : units) {
        if ((int32_t)size > room) {
            extra++;
            room = (int32_t)kSvgmlBufferSize;
        }
        room -= (int32_t)size;
    }
    std::vector<svgmlbuffer *> fresh;
    for (uint32_t i = 0; i < extra; i++) {
        svgmlbuffer *b = prv_new_buffer(view, kSvgmlBufferSize);
        if (!b) {
            // None of the fresh buffers is linked yet, so freeing them leaves the chain as it was.
            for (svgmlbuffer *made : fresh) prv_free_buffer(view, made);
            return kGravuNoMemory;
        }
        fresh.push_back(b);
    }
    svgmlbuffer *current = buffer;
    size_t next_fresh = 0;
    uint32_t at = 0;
    for (uint32_t size : units) {
        // Space left at the end of a buffer is given up, not filled with a later, smaller unit,
        // because records must stay in document order.
        if ((int32_t)size > current->capacity - current->used) {
            svgmlbuffer *b = fresh[next_fresh++];
            // Linking after the current buffer keeps the buffers that followed it behind all the
            // packed units.
            prv_link_after(current, b);
            current = b;
        }
        // The source must be a separate copy, as the packing overwrites the bytes it replaces.
        memcpy(current->data + current->used, bytes + at, size);
        current->used += (int32_t)size;
        at += size;
    }
    // Splitting leaves partly filled buffers behind, and this flag is what makes compact_content
    // do its work.
    if (extra) view->state |= kStateFragmented;
    prv_fix_ranges(buffer);
    return kGravuOk;
}

// The buffer that takes bytes inserted at an offset, and whether they go to its end.
svgmlbuffer *prv_insert_buffer(svgml *view, int32_t offset, uint32_t count) {
    // An offset on a border belongs to two buffers. The earlier one is preferred if the bytes fit
    // its end, otherwise the later one takes them at its start. A full buffer ending there is used
    // only if no content follows.
    svgmlbuffer *inside = nullptr, *ending = nullptr;
    for (svgmlbuffer *b = first_buffer(view); b; b = b->next) {
        if (offset < b->first) break;
        int32_t end = b->first + b->used;
        if (offset < end) {
            inside = b;
            break;
        }
        if (offset == end) {
            // A buffer that ends here and has room takes the bytes without moving anything.
            if (b->capacity - b->used >= (int32_t)count) return b;
            ending = b;
        }
    }
    return inside ? inside : ending;
}

// Grows the single buffer of a contiguous view to hold `total` bytes.
int prv_grow_single(svgml *view, svgmlbuffer *buffer, uint32_t total) {
    // Growing may move the data, so addresses into it are stale afterwards. On failure the buffer
    // keeps its old data and capacity.
    if ((int32_t)total <= buffer->capacity) return kGravuOk;
    uint32_t capacity = prv_round_up(total);
    uint8_t *data = (uint8_t *)svgml_realloc(view->instance, buffer->data, capacity);
    if (!data) return kGravuNoMemory;
    memset(data + buffer->capacity, 0, capacity - (uint32_t)buffer->capacity);
    buffer->data = data;
    buffer->capacity = (int32_t)capacity;
    return kGravuOk;
}

// Opens `count` bytes at `offset`, filled from `bytes` (whole records, or one zeroed unit).
int prv_open_gap(svgml *view, int32_t offset, const uint8_t *bytes, uint32_t count, bool records) {
    if (!view->last_buffer) {
        // A contiguous view must hold the whole insertion in one buffer, while other views start
        // at the normal size and extend the chain.
        uint32_t capacity =
            (view->open_flags & kOpenContiguous) ? prv_round_up(count) : kSvgmlBufferSize;
        svgmlbuffer *b = prv_new_buffer(view, capacity);
        if (!b) {
            // The first read error is kept; later ones do not replace it.
            if (view->doc->read_error == 0) view->doc->read_error = kGravuNoMemory;
            return svgml_fail(kGravuNoMemory);
        }
        b->first = view->first;
        view->last_buffer = b;
    }
    if (view->open_flags & kOpenContiguous) {
        // A contiguous view has a single buffer, so once it has grown there is no other case to
        // handle.
        svgmlbuffer *b = first_buffer(view);
        if (prv_grow_single(view, b, (uint32_t)b->used + count) != kGravuOk)
            return svgml_fail(kGravuNoMemory);
        uint32_t at = (uint32_t)(offset - b->first);
        memmove(b->data + at + count, b->data + at, (size_t)b->used - at);
        memcpy(b->data + at, bytes, count);
        view->doc->bytes_moved += (uint32_t)b->used - at;
        b->used += (int32_t)count;
        return kGravuOk;
    }
    svgmlbuffer *b = prv_insert_buffer(view, offset, count);
    if (!b) return svgml_fail(kGravuInvalid);
    uint32_t at = (uint32_t)(offset - b->first);
    // The bytes fit, so only this buffer's tail moves and the buffers after it just get new first
    // offsets.
    if (b->capacity - b->used >= (int32_t)count) {
        memmove(b->data + at + count, b->data + at, (size_t)b->used - at);
        memcpy(b->data + at, bytes, count);
        view->doc->bytes_moved += (uint32_t)b->used - at;
        b->used += (int32_t)count;
        prv_fix_ranges(b);
        return kGravuOk;
    }
    // No room: the inserted records and the buffer's tail are packed again from the offset on.
    std::vector<uint8_t> run(bytes, bytes + count);
    std::vector<uint32_t> units;
    // A zeroed gap has a record size of 0, which prv_record_units would refuse, so it is passed on
    // as one unit.
    if (records) {
        if (prv_record_units(bytes, count, units) != kGravuOk) return svgml_fail(kGravuInvalid);
    } else {
        units.push_back(count);
    }
    uint32_t tail = (uint32_t)b->used - at;
    run.insert(run.end(), b->data + at, b->data + b->used);
    if (prv_record_units(b->data + at, tail, units) != kGravuOk) return svgml_fail(kGravuInvalid);
    // Cutting the used size to the insertion point lets prv_pack write over the tail, which is
    // already copied into run. If packing fails the tail bytes are still in place, and restoring
    // the size brings them back.
    int32_t used = b->used;
    b->used = (int32_t)at;
    int status = prv_pack(view, b, run.data(), units);
    if (status != kGravuOk) {
        b->used = used;
        return svgml_fail(status);
    }
    view->doc->bytes_moved += tail;
    return kGravuOk;
}

} // namespace

svgmlbuffer *first_buffer(svgml *view) {
    // Works back from the buffer of the latest lookup; a null view or one without content gives
    // null.
    svgmlbuffer *b = view ? view->last_buffer : nullptr;
    while (b && b->prev) b = b->prev;
    return b;
}

// The search starts at the buffer found last, which keeps walks over neighbouring records short,
// and the buffer found becomes the next start. The address holds only until content moves, and
// nothing checks that a record begins at the offset.
uint8_t *get_element_address(svgml *view, int32_t offset) {
    svgmlbuffer *b = view ? view->last_buffer : nullptr;
    while (b && offset < b->first) b = b->prev;
    while (b && offset >= b->first + b->used) b = b->next;
    if (!b || offset < b->first) {
        svgml_error(kGravuInvalid);
        return nullptr;
    }
    view->last_buffer = b;
    return b->data + (offset - b->first);
}

// Code 0 accepts any element. Unlike get_element_address, this checks the view's limits first, so
// view->end is refused.
uint8_t *get_element(svgml *view, int32_t offset, GravuElementCode code) {
    if (!view || offset < view->first || offset >= view->end) {
        svgml_error(kGravuInvalid);
        return nullptr;
    }
    uint8_t *record = get_element_address(view, offset);
    if (!record) return nullptr;
    if (code != 0 && element_code(record) != (code & kElemCodeMask)) {
        svgml_error(kGravuInvalid);
        return nullptr;
    }
    return record;
}

// An address just past a buffer's used bytes gives none, even if it lies within the capacity.
int32_t get_element_offset(svgml *view, const uint8_t *address) {
    for (svgmlbuffer *b = first_buffer(view); b; b = b->next) {
        if (address >= b->data && address < b->data + b->used)
            return b->first + (int32_t)(address - b->data);
    }
    return kSvgmlNone;
}

int32_t get_parent_offset(svgml *view, int32_t offset) {
    uint8_t *record = get_element(view, offset, 0);
    return record ? element_parent(record) : kSvgmlNone;
}

// The element itself does not count. For a at 96 with a record of 40 and a subtree of 104, b must
// lie from 136 to 199.
bool is_descendant(svgml *view, int32_t a, int32_t b) {
    if (!view || a < view->first || a >= view->end) return false;
    uint8_t *record = get_element_address(view, a);
    if (!record) return false;
    return a + (int32_t)element_record_size(record) <= b &&
           b < a + (int32_t)element_subtree(record);
}

// Without a source view the gap is count zero bytes, which the caller fills with a record. The
// order of the steps matters: copy the source, save pointers as offsets, move bytes, point the
// variables again, then correct offsets in records and handles.
int insert_content(svgml *view, int32_t offset, int32_t parent, uint32_t count, svgml *source_view,
                   int32_t source_offset) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    if (count == 0) return kGravuOk;
    // view->end is allowed here, which is how content is appended.
    if (offset < view->first || offset > view->end) return svgml_fail(kGravuInvalid);
    if (view->state & kStateBorrowed) return svgml_fail(kGravuInvalid);
    std::vector<uint8_t> bytes;
    bool records = source_view != nullptr;
    if (records) {
        // The source may be this view, whose bytes are about to move: take a copy first.
        if (prv_gather_records(source_view, source_offset, count, bytes) != kGravuOk)
            return svgml_fail(kGravuInvalid);
    } else {
        // A zeroed gap is a single unit that cannot be split, so it has to fit into one buffer.
        if (count > kSvgmlBufferSize) return svgml_fail(kGravuInvalid);
        bytes.assign(count, 0);
    }
    view->doc->bytes_inserted += count;
    PointerOffsets saved;
    prv_save_pointers(view, &saved);
    int status = prv_open_gap(view, offset, bytes.data(), count, records);
    if (status != kGravuOk) return status;
    // A pointer to the record that stood at the offset moves along with that record and does not
    // end up on the inserted bytes.
    prv_restore_pointers(view, &saved, offset, (int32_t)count);
    // The walk begins behind the inserted bytes, because a zeroed gap has record size 0 and would
    // end it at once. Copied records therefore keep the parent offsets of their source.
    adjust_after_insert(view, offset, offset + (int32_t)count, parent, (int32_t)count);
    return kGravuOk;
}

// The range should cover whole subtrees, as parents are only shifted, not looked up again. Unlike
// in insert_content, a count of 0 is an error.
int delete_content(svgml *view, int32_t offset, int32_t parent, uint32_t count) {
    if (!view || !view->doc || count == 0 || offset < view->first ||
        offset + (int64_t)count > view->end)
        return svgml_fail(kGravuInvalid);
    if (view->state & kStateBorrowed) return svgml_fail(kGravuInvalid);
    PointerOffsets saved;
    prv_save_pointers(view, &saved);
    int32_t from = offset, to = offset + (int32_t)count;
    svgmlbuffer *start = nullptr;
    // One deletion can cut several buffers. Their first offsets stay as they were during the loop,
    // so every comparison uses the old positions. With buffers 0 to 1000 and 1000 to 1600,
    // deleting 800 to 1200 takes 200 bytes from each, and the ranges become 0 to 800 and 800 to
    // 1200.
    for (svgmlbuffer *b = first_buffer(view); b; b = b->next) {
        int32_t b_end = b->first + b->used;
        int32_t cut_from = from > b->first ? from : b->first;
        int32_t cut_to = to < b_end ? to : b_end;
        if (cut_from >= cut_to) continue;
        if (!start) start = b;
        uint32_t at = (uint32_t)(cut_from - b->first);
        uint32_t length = (uint32_t)(cut_to - cut_from);
        uint32_t rest = (uint32_t)(b_end - cut_to);
        memmove(b->data + at, b->data + at + length, rest);
        // Only the bytes just vacated at the end of the used part are cleared.
        memset(b->data + at + rest, 0, length);
        b->used -= (int32_t)length;
        view->doc->bytes_moved += rest;
    }
    // The first buffer cut keeps its own start, so the ranges can be rebuilt from there. A buffer
    // emptied by the cut stays in the chain with used size 0.
    if (start) prv_fix_ranges(start);
    view->doc->bytes_deleted += count;
    if (!(view->open_flags & kOpenContiguous)) view->state |= kStateFragmented;
    // Only pointers behind the removed range shift; one inside it keeps its offset and so points
    // at what has moved up.
    prv_restore_pointers(view, &saved, to, -(int32_t)count);
    // What followed the removed range now starts at offset itself, so the walk begins there.
    adjust_after_insert(view, offset, offset, parent, -(int32_t)count);
    return kGravuOk;
}

// Here offset is the old position from which content moved, while start is the new position of the
// first record to correct. Inserting 40 bytes at 96 under a parent at 48 leaves that parent value
// alone, turns a parent value of 96 into 136, and adds 40 to the subtree at 48.
void adjust_after_insert(svgml *view, int32_t offset, int32_t start, int32_t parent,
                         int32_t delta) {
    // Handles still hold old offsets at this point, so their range needs the old end.
    int32_t old_end = view->end;
    view->end += delta;
    svgmlumem *doc = view->doc;
    if (doc->style_head != kSvgmlNone && doc->style_head >= offset) doc->style_head += delta;
    // Records before the change need no visit for their parents, since a parent stands before its
    // children in document order. The bytes must have moved already, as records are read at their
    // new places.
    for (int32_t at = start; at < view->end;) {
        uint8_t *record = get_element_address(view, at);
        if (!record) break;
        uint32_t size = element_record_size(record);
        if (size == 0) break;
        int32_t p = element_parent(record);
        if (p != kSvgmlNone && p >= offset)
            svgml_set_u32(record, kPosParent, (uint32_t)(p + delta));
        // Style records also hold the offset of another record at byte 24, which shifts by the
        // same rule as a parent.
        if (element_code(record) == kElemStyle) {
            int32_t next = svgml_i32(record, 24);
            if (next != kSvgmlNone && next >= offset)
                svgml_set_u32(record, 24, (uint32_t)(next + delta));
        }
        at += (int32_t)size;
    }
    // Ancestors grow with their content; one the parser has not closed yet gets its size when
    // it closes.
    for (int32_t p = parent; p != kSvgmlNone && p >= view->first && p < view->end;) {
        uint8_t *record = get_element_address(view, p);
        if (!record || !element_is_closed(record)) break;
        svgml_set_u32(record, kPosSubtree, (uint32_t)((int32_t)element_subtree(record) + delta));
        p = element_parent(record);
    }
    // Runs once the buffers have their final ranges, because each shifted handle looks its buffer
    // up again.
    shift_handles(view, kSlotOrdinaryList, offset, old_end, delta);
    shift_handles(view, kSlotGrabList, offset, old_end, delta);
}

// Bytes are added or removed at the end of the element's own record, before its children, and the
// element keeps its offset. All addresses taken before the call may be stale after it.
int resize_element_at(svgml *view, int32_t offset, uint32_t new_size) {
    uint8_t *record = get_element(view, offset, 0);
    if (!record) return kGravuInvalid;
    // Record sizes are multiples of 8, so a size like 44 is refused while 40 and 48 pass.
    if (new_size % 8 != 0 || new_size == 0 || new_size > kSvgmlMaxRecord)
        return svgml_fail(kGravuInvalid);
    if (!(view->state & kStateModifiable) || (view->state & kStateBorrowed))
        return svgml_fail(kGravuInvalid);
    uint32_t old_size = element_record_size(record);
    if (new_size == old_size) return kGravuOk;
    int32_t delta = (int32_t)new_size - (int32_t)old_size;
    // Read now, because the record's address may no longer hold once bytes have moved.
    int32_t parent = element_parent(record);
    PointerOffsets saved;
    // Saving pointers does not change last_buffer, so the next line still finds the record's
    // buffer there.
    prv_save_pointers(view, &saved);
    svgmlbuffer *b = view->last_buffer; // the buffer get_element found
    uint32_t at = (uint32_t)(offset - b->first);
    if (delta > 0) {
        if (view->open_flags & kOpenContiguous) {
            // After this the capacity test below succeeds, so a contiguous buffer is never split.
            if (prv_grow_single(view, b, (uint32_t)(b->used + delta)) != kGravuOk)
                return svgml_fail(kGravuNoMemory);
        }
        if (b->capacity - b->used >= delta) {
            uint32_t end = at + old_size;
            // Moves what follows the record up by delta, then clears the opened bytes, so the
            // record's new part reads as zero.
            memmove(b->data + end + delta, b->data + end, (size_t)b->used - end);
            memset(b->data + end, 0, (size_t)delta);
            view->doc->bytes_moved += (uint32_t)b->used - end;
            b->used += delta;
            svgml_set_u16(b->data + at, kPosRecordSize, (uint16_t)new_size);
            prv_fix_ranges(b);
        } else {
            // The grown record and the rest of its buffer are packed again from its place.
            std::vector<uint8_t> run(b->data + at, b->data + at + old_size);
            run.insert(run.end(), (size_t)delta, 0);
            // The new size must be in the copy before it is cut into units, as the units are read
            // from this very field.
            svgml_set_u16(run.data(), kPosRecordSize, (uint16_t)new_size);
            run.insert(run.end(), b->data + at + old_size, b->data + b->used);
            std::vector<uint32_t> units;
            if (prv_record_units(run.data(), (uint32_t)run.size(), units) != kGravuOk)
                return svgml_fail(kGravuInvalid);
            int32_t used = b->used;
            // Packing starts at the record itself, which may land in a fresh buffer. Its offset
            // does not change, since that buffer begins where this one now ends.
            b->used = (int32_t)at;
            int status = prv_pack(view, b, run.data(), units);
            if (status != kGravuOk) {
                b->used = used;
                return svgml_fail(status);
            }
            view->doc->bytes_moved += (uint32_t)run.size();
        }
    } else {
        // What follows the record closes up over the cut, and the vacated bytes at the end are
        // cleared before the used size drops.
        uint32_t cut = at + new_size;
        uint32_t length = (uint32_t)-delta;
        memmove(b->data + cut, b->data + cut + length, (size_t)b->used - cut - length);
        memset(b->data + b->used - length, 0, length);
        view->doc->bytes_moved += (uint32_t)b->used - cut - length;
        b->used -= (int32_t)length;
        svgml_set_u16(b->data + at, kPosRecordSize, (uint16_t)new_size);
        prv_fix_ranges(b);
        if (!(view->open_flags & kOpenContiguous)) view->state |= kStateFragmented;
    }
    // The record may be in another buffer by now, so it is looked up again by its offset.
    uint8_t *moved = get_element_address(view, offset);
    if (!moved) return kGravuInvalid;
    uint32_t subtree = (uint32_t)((int32_t)element_subtree(moved) + delta);
    // A subtree includes its own record, so its size is not allowed below new_size. This has to be
    // done here, because adjust_after_insert starts with the parent and does not reach this
    // record.
    svgml_set_u32(moved, kPosSubtree, subtree < new_size ? new_size : subtree);
    // The point is where content starts to move in old offsets. For a record of 40 at 96, growing
    // to 56 gives point 136 and a walk from 152; shrinking to 24 gives 120 for both.
    int32_t point = offset + (int32_t)(delta > 0 ? old_size : new_size);
    prv_restore_pointers(view, &saved, point, delta);
    adjust_after_insert(view, point, offset + (int32_t)new_size, parent, delta);
    return kGravuOk;
}

// The handle stays usable after the resize, since its element's offset lies before the bytes that
// move.
int resize_element(svgml *view, GravuHandle handle, uint32_t new_size) {
    int32_t offset = get_handle_element_offset(view, handle);
    if (offset == kSvgmlNone) return svgml_fail(kGravuInvalid);
    return resize_element_at(view, offset, new_size);
}

// Packs the records tightly without changing any offset, so parents, subtree sizes and style links
// need no correction. Only addresses change, and those are renewed at the end.
int compact_content(svgml *view) {
    if (!view || !view->doc) return svgml_fail(kGravuInvalid);
    // Names are trimmed even when the content needs no packing.
    trim_ram_names(view);
    if (!(view->state & kStateFragmented) || (view->state & kStateBorrowed)) return kGravuOk;
    svgmlbuffer *head = first_buffer(view);
    if (!head) {
        view->state &= ~kStateFragmented;
        return kGravuOk;
    }
    PointerOffsets saved;
    prv_save_pointers(view, &saved);
    uint32_t total = (uint32_t)(view->end - view->first);
    if (view->open_flags & kOpenContiguous) {
        uint32_t capacity = prv_round_up(total);
        if ((int32_t)capacity != head->capacity) {
            uint8_t *data = (uint8_t *)svgml_realloc(view->instance, head->data, capacity);
            // Shrinking is optional here: if the reallocation fails, the old buffer still holds
            // everything and the call goes on.
            if (data) {
                head->data = data;
                head->capacity = (int32_t)capacity;
            }
        }
    } else {
        std::vector<uint8_t> run;
        // The records are copied out first because the refill writes over the same buffers.
        if (prv_gather_records(view, view->first, total, run) != kGravuOk)
            return svgml_fail(kGravuInvalid);
        std::vector<uint32_t> units;
        // The sizes were already checked while gathering, so the status has nothing to add.
        prv_record_units(run.data(), total, units);
        // Refill the buffers in chain order, each as full as whole records allow.
        svgmlbuffer *current = head;
        current->used = 0;
        uint32_t at = 0;
        for (uint32_t size : units) {
            if ((int32_t)size > current->capacity - current->used) {
                // Greedy refilling never needs more buffers than held the records before.
                if (!current->next) return svgml_fail(kGravuInvalid);
                current = current->next;
                // Resetting each buffer only on reaching it is enough, as those never reached are
                // freed below.
                current->used = 0;
            }
            memcpy(current->data + current->used, run.data() + at, size);
            current->used += (int32_t)size;
            at += size;
        }
        view->doc->bytes_moved += total;
        // Free what is left after the last used buffer.
        svgmlbuffer *rest = current->next;
        current->next = nullptr;
        while (rest) {
            svgmlbuffer *next = rest->next;
            prv_free_buffer(view, rest);
            rest = next;
        }
        head->first = view->first;
        prv_fix_ranges(head);
        // The buffer of the latest lookup may be among those just freed, so the search start must
        // be reset before anything is looked up.
        view->last_buffer = head;
    }
    view->state &= ~kStateFragmented;
    // With a delta of 0 no saved offset changes; the call only turns the offsets back into
    // addresses in the refilled buffers.
    prv_restore_pointers(view, &saved, view->end, 0);
    refresh_handle_buffers(view);
    return kGravuOk;
}

// Leaves the view empty but usable, with its handle slots still taken and naming no element.
void clear_content(svgml *view) {
    if (!view || !view->doc) return;
    // Done first so that no slot keeps a pointer to a buffer that is about to be freed.
    clear_view_handles(view);
    svgmlbuffer *b = first_buffer(view);
    while (b) {
        svgmlbuffer *next = b->next;
        prv_free_buffer(view, b);
        b = next;
    }
    view->last_buffer = nullptr;
    svgmlumem *doc = view->doc;
    svgml_free(view->instance, doc->ram);
    doc->ram = nullptr;
    doc->ram_capacity = doc->ram_used = 0;
    // ROM names always come with an image the document only borrows.
    doc->rom = nullptr;
    doc->rom_size = 0;
    // The image entry is released after the buffers and the ROM names that may refer to the image
    // are gone.
    if (doc->image_entry) svgml_cache_release(view->instance, doc->image_entry);
    doc->image_entry = nullptr;
    doc->image = nullptr;
    doc->image_size = 0;
    doc->image_base = 0;
    view->state &= ~(kStateMapped | kStateBorrowed | kStateFragmented | kStateC | kStateA);
    // An empty view has end equal to first; first itself is kept, so new content starts at the
    // same offset.
    view->end = view->first;
    update_view_flags(view);
}

// Works only on a view without buffers. On failure the data still belongs to the caller; on
// success with owned set, it is later freed through the instance, so it must come from the same
// allocator. view->end is left to the caller.
int set_single_buffer(svgml *view, uint8_t *data, uint32_t used, uint32_t capacity, bool owned) {
    if (view->last_buffer) return svgml_fail(kGravuInvalid);
    svgmlbuffer *b = (svgmlbuffer *)svgml_calloc(view->instance, 1, sizeof(svgmlbuffer));
    if (!b) return kGravuNoMemory;
    b->data = data;
    b->used = (int32_t)used;
    b->capacity = (int32_t)capacity;
    b->first = view->first;
    b->flags = owned ? (uint32_t)kBufferOwnsData : 0u;
    view->last_buffer = b;
    return kGravuOk;
}

// The new buffer has used size 0, and the caller fills it. last_buffer changes only when this is
// the view's first buffer.
svgmlbuffer *append_buffer(svgml *view, uint32_t capacity) {
    svgmlbuffer *b = prv_new_buffer(view, capacity);
    if (!b) return nullptr;
    svgmlbuffer *last = prv_last_buffer(view);
    if (last) {
        prv_link_after(last, b);
        b->first = last->first + last->used;
    } else {
        b->first = view->first;
        view->last_buffer = b;
    }
    return b;
}

// Stores the address of the caller's variable, so that variable must outlive the registration.
// Edits then rewrite it when bytes move. The list belongs to the context shared by the instance's
// views and has a fixed size.
int push_content_pointer(svgml *view, uint8_t **pointer) {
    GravuHandleContext *context = view ? view->handles : nullptr;
    if (!context || !pointer || context->content_pointer_count >= kSvgmlContentPointers)
        return svgml_fail(kGravuInvalid);
    context->content_pointers[context->content_pointer_count++] = pointer;
    return kGravuOk;
}

// Removes the pointer registered last, so pushes and pops must be nested.
int pop_content_pointer(svgml *view) {
    GravuHandleContext *context = view ? view->handles : nullptr;
    if (!context || context->content_pointer_count == 0) return svgml_fail(kGravuInvalid);
    context->content_pointers[--context->content_pointer_count] = nullptr;
    return kGravuOk;
}

namespace {

// Only these elements have an id at kPosSurface; in other records those bytes must not be read as
// one.
bool prv_has_surface(GravuElementCode code) {
    switch (code) {
    case kElemSvg:
    case kElemUse:
    case kElemCanvas:
    case kElemMask:
    case kElemSymbol:
    case kElemUseMask:
        return true;
    default:
        return false;
    }
}

void prv_release_surface_of(svgml *view, uint8_t *record) {
    if (!prv_has_surface(element_code(record))) return;
    int32_t id = svgml_i32(record, kPosSurface);
    if (id == kSvgmlNone) return;
    svgml_release_surface(view->instance, id);
    // Clearing the id keeps a later call from releasing the same surface twice.
    svgml_set_u32(record, kPosSurface, kSvgmlUnset32);
}

} // namespace

// Releases the surfaces of the element, of everything below it and of all its ancestors, leaving
// siblings alone. The ids are cleared in place and no record moves.
int release_subtree_textures(svgml *view, int32_t offset) {
    uint8_t *record = get_element(view, offset, 0);
    if (!record) return kGravuInvalid;
    int32_t end = offset + (int32_t)element_subtree(record);
    for (int32_t at = offset; at < end && at < view->end;) {
        uint8_t *r = get_element_address(view, at);
        // A size of 0 would stop the walk from advancing. Surfaces released before such a failure
        // stay released.
        if (!r || element_record_size(r) == 0) return kGravuInvalid;
        prv_release_surface_of(view, r);
        at += element_record_size(r);
    }
    // The second pass follows the parent offsets up to the top level, where the parent is none.
    for (int32_t p = element_parent(get_element_address(view, offset)); p != kSvgmlNone;) {
        uint8_t *r = get_element(view, p, 0);
        if (!r) return kGravuInvalid;
        prv_release_surface_of(view, r);
        p = element_parent(r);
    }
    return kGravuOk;
}
