// Element handles through the instance's slot table: free, ordinary and grab lists headed by
// slots 1 to 3, generations that make old values stale, scopes that free what they bracketed.
#include "toolkit/svgml/get_element_handle.h"

#include <cstring>
#include <initializer_list>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/svgml_glue.h"

namespace {

// Slots 0 to 3 are not handles.
constexpr uint32_t kReservedSlots = 4;

// Gives null both for an invalid instance and for a valid one to which no view has attached a
// context yet, so callers handle the two cases alike.
GravuHandleContext *prv_context(GravuInstance *instance) {
    if (!gravu_instance_valid(instance)) return nullptr;
    return (GravuHandleContext *)instance->handle_context;
}

// List heads are slots of the same table, so the first member's prev is the head and the first
// assignment updates the head too. Index 0 ends a list, which is why slot 0 is never written here.
void prv_unlink(GravuHandleContext *c, uint16_t index) {
    GravuHandleSlot &slot = c->slots[index];
    if (slot.prev) c->slots[slot.prev].next = slot.next;
    if (slot.next) c->slots[slot.next].prev = slot.prev;
    slot.next = slot.prev = 0;
}

// Puts a slot right after the head of a list.
void prv_push(GravuHandleContext *c, uint16_t head, uint16_t index) {
    // New members go to the front, so a list runs from newest to oldest. close_handle_scope
    // depends on this order, and the free list hands out the slot freed last.
    GravuHandleSlot &slot = c->slots[index];
    slot.prev = head;
    slot.next = c->slots[head].next;
    if (slot.next) c->slots[slot.next].prev = index;
    c->slots[head].next = index;
}

// The low 16 bits hold the slot index and the 14 bits above them the generation: slot 5 in
// generation 3 gives 0x00030005. The top two bits stay zero.
GravuHandle prv_value(GravuHandleContext *c, uint16_t index) {
    return (GravuHandle)index | (GravuHandle)(c->slots[index].generation & kHandleGenerationMask)
                                    << 16;
}

// Any change makes values built from the old generation fail in prv_index. The count wraps from
// 0x3fff to 0.
void prv_bump(GravuHandleSlot &slot) {
    slot.generation = (uint16_t)((slot.generation + 1) & kHandleGenerationMask);
}

// The slot must leave its list before prv_push overwrites its links. Bumping here makes the old
// value stale at once, not only when the slot is taken again.
void prv_free_slot(GravuHandleContext *c, uint16_t index) {
    prv_unlink(c, index);
    GravuHandleSlot &slot = c->slots[index];
    prv_bump(slot);
    slot.view = nullptr;
    slot.buffer = nullptr;
    slot.offset = kSvgmlNone;
    slot.flags = 0;
    prv_push(c, kSlotFreeList, index);
}

// Tests against the used bytes, not the capacity, so an empty buffer matches no offset and null
// means that no record can start there.
svgmlbuffer *prv_buffer_of(svgml *view, int32_t offset) {
    for (svgmlbuffer *b = first_buffer(view); b; b = b->next) {
        if (offset >= b->first && offset < b->first + b->used) return b;
    }
    return nullptr;
}

// Shared path of ordinary and grab handles. The generation is bumped on taking as well as on
// freeing, so the first handle from a new slot 4 is 0x00010004.
GravuHandle prv_take(svgml *view, int32_t offset, uint16_t list) {
    // The offset none passes through as handle 0 without an error, which lets the renew functions
    // hand over a failed lookup unchecked.
    if (offset == kSvgmlNone) return 0;
    if (!view || !view->handles) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    svgmlbuffer *buffer =
        (offset >= view->first && offset < view->end) ? prv_buffer_of(view, offset) : nullptr;
    if (!buffer) {
        svgml_error(kGravuInvalid);
        return 0;
    }
    GravuHandleContext *c = view->handles;
    uint16_t index = c->slots[kSlotFreeList].next;
    // A head whose next is 0 has no members, so the table has run out of free slots.
    if (index == 0) {
        svgml_error(kGravuNoMemory);
        return 0;
    }
    prv_unlink(c, index);
    GravuHandleSlot &slot = c->slots[index];
    prv_bump(slot);
    slot.view = view;
    slot.buffer = buffer;
    slot.offset = offset;
    // Grabs carry a flag besides standing in their own list, so a slot shows its kind without a
    // list walk.
    slot.flags = (uint16_t)(kSlotInUse | (list == kSlotGrabList ? kSlotGrab : 0));
    prv_push(c, list, index);
    return prv_value(c, index);
}

// Returns 0 for every handle that does not name a taken slot, handle 0 included, as its index lies
// below the reserved limit. The view is not compared here; callers that work for one view do that
// themselves.
uint16_t prv_index(GravuHandleContext *c, GravuHandle handle) {
    uint32_t index = handle & 0xffff;
    uint32_t generation = (handle >> 16) & kHandleGenerationMask;
    if (!c || index < kReservedSlots || index >= c->slot_count) return 0;
    const GravuHandleSlot &slot = c->slots[index];
    // The in-use test also turns away a value that happens to match the current generation of a
    // free slot.
    if (!(slot.flags & kSlotInUse) || (slot.generation & kHandleGenerationMask) != generation)
        return 0;
    return (uint16_t)index;
}

} // namespace

GravuHandleContext *instance_handle_context(GravuInstance *instance) {
    return prv_context(instance);
}

// Counts free slots only up to the wanted number and returns early when there are enough. Lists
// link by index, not by address, so they survive the table moving.
int reserve_handle_slots(GravuInstance *instance, uint32_t wanted) {
    GravuHandleContext *c = prv_context(instance);
    if (!c) return kGravuInvalid;
    uint32_t free_count = 0;
    for (uint16_t index = c->slots[kSlotFreeList].next; index && free_count < wanted;
         index = c->slots[index].next)
        free_count++;
    if (free_count >= wanted) return kGravuOk;
    uint32_t grown = c->slot_count * 2;
    // Doubling is used when it is enough. With 68 slots, 10 of them free and 100 wanted, 90 more
    // are needed; 136 is less than 158, so the table grows to 168.
    if (grown < c->slot_count + (wanted - free_count)) grown = c->slot_count + wanted;
    // Links and handles hold 16-bit indices, so the size is capped, and the next test fails the
    // call if the cap leaves too few new slots.
    if (grown > 0xffff) grown = 0xffff;
    if (grown - c->slot_count < wanted - free_count) return kGravuNoMemory;
    // Nothing in the context has changed yet, so a failed reallocation leaves the old table in
    // use.
    GravuHandleSlot *slots =
        (GravuHandleSlot *)svgml_realloc(instance, c->slots, grown * sizeof(GravuHandleSlot));
    if (!slots) return kGravuNoMemory;
    // The added slots need zero links, flags and generation before they can be pushed.
    memset(slots + c->slot_count, 0, (grown - c->slot_count) * sizeof(GravuHandleSlot));
    uint32_t old = c->slot_count;
    c->slots = slots;
    c->slot_count = grown;
    // Pushing from the top down leaves the lowest new slot first in the free list, ahead of the
    // slots that were free before.
    for (uint32_t i = grown - 1; i >= old; i--) {
        c->slots[i].offset = kSvgmlNone;
        prv_push(c, kSlotFreeList, (uint16_t)i);
    }
    return kGravuOk;
}

// The first view of an instance builds the context and later ones share it. It is stored in the
// instance only when the table is complete, so a failure on the way leaves nothing half attached.
int attach_handle_context(svgml *view) {
    GravuInstance *instance = view->instance;
    if (!gravu_instance_valid(instance)) return svgml_fail(kGravuInvalid);
    GravuHandleContext *c = prv_context(instance);
    if (!c) {
        if (instance->display_param13 == 0) return svgml_fail(kGravuInvalid);
        c = (GravuHandleContext *)svgml_calloc(instance, 1, sizeof(GravuHandleContext));
        if (!c) return kGravuNoMemory;
        c->instance = instance;
        // display_param13 is the number of usable slots; the four reserved ones are added on top.
        c->slot_count = instance->display_param13 + kReservedSlots;
        c->slots =
            (GravuHandleSlot *)svgml_calloc(instance, c->slot_count, sizeof(GravuHandleSlot));
        if (!c->slots) {
            svgml_free(instance, c);
            return kGravuNoMemory;
        }
        // The zeroed table already has empty lists, but offset 0 would name content, so each slot,
        // slot 0 and the heads included, is set to none.
        for (uint32_t i = 0; i < c->slot_count; i++) c->slots[i].offset = kSvgmlNone;
        // Every slot from 4 on starts in the free list, slot 4 first.
        for (uint32_t i = c->slot_count - 1; i >= kReservedSlots; i--)
            prv_push(c, kSlotFreeList, (uint16_t)i);
        instance->handle_context = c;
    }
    view->handles = c;
    return kGravuOk;
}

// Frees the table with all handles in it. The handles pointers of views are not reset here, so no
// view may use its own after this.
void free_handle_context(GravuHandleContext *context) {
    if (!context) return;
    GravuInstance *instance = context->instance;
    // The instance's pointer is cleared only if it still refers to this context.
    if (gravu_instance_valid(instance) && instance->handle_context == context)
        instance->handle_context = nullptr;
    svgml_free(instance, context->slots);
    svgml_free(instance, context);
}

GravuHandle get_element_handle(svgml *view, int32_t offset) {
    return prv_take(view, offset, kSlotOrdinaryList);
}

GravuHandle get_grab_handle(svgml *view, int32_t offset) {
    return prv_take(view, offset, kSlotGrabList);
}

// Takes a second slot for the same element and leaves the given handle valid, so both need
// releasing. A stale handle gives 0 without an error.
GravuHandle renew_element_handle(svgml *view, GravuHandle handle) {
    return get_element_handle(view, get_handle_element_offset(view, handle));
}

GravuHandle renew_grab_handle(svgml *view, GravuHandle handle) {
    return get_grab_handle(view, get_handle_element_offset(view, handle));
}

// Returns null only when there is no context. A bad handle, or one of another view, gives slot 0,
// whose offset is none, so readers need no extra test; nothing may be written through that result.
GravuHandleSlot *handle_slot(svgml *view, GravuHandle handle) {
    GravuHandleContext *c = view ? view->handles : nullptr;
    if (!c) return nullptr;
    uint16_t index = prv_index(c, handle);
    if (index && c->slots[index].view != view) index = 0;
    return &c->slots[index];
}

// Slot 0 has a null view and so fails the comparison. A handle whose element was deleted still
// counts as valid until it is released.
bool handle_valid(svgml *view, GravuHandle handle) {
    GravuHandleSlot *slot = handle_slot(view, handle);
    return slot && slot->view == view;
}

int32_t get_handle_element_offset(svgml *view, GravuHandle handle) {
    GravuHandleSlot *slot = handle_slot(view, handle);
    return slot ? slot->offset : kSvgmlNone;
}

// The offset is written even when the result is null. A null view yields the offset none, which
// ends the test before the view is read.
uint8_t *get_handle_element(svgml *view, GravuHandle handle, int32_t *out_offset) {
    int32_t offset = get_handle_element_offset(view, handle);
    if (out_offset) *out_offset = offset;
    if (offset == kSvgmlNone || offset < view->first || offset >= view->end) return nullptr;
    return get_element_address(view, offset);
}

uint32_t get_handle_element_code(svgml *view, GravuHandle handle) {
    uint8_t *record = get_handle_element(view, handle, nullptr);
    return record ? element_code(record) : kSvgmlUnset32;
}

bool handle_is_top_level(svgml *view, GravuHandle handle) {
    uint8_t *record = get_handle_element(view, handle, nullptr);
    return record && element_parent(record) == kSvgmlNone;
}

// Each success takes a new ordinary handle; the one passed in stays as it was.
GravuHandle get_parent_handle(svgml *view, GravuHandle handle) {
    uint8_t *record = get_handle_element(view, handle, nullptr);
    if (!record || element_parent(record) == kSvgmlNone) return 0;
    return get_element_handle(view, element_parent(record));
}

GravuHandle get_first_child_handle(svgml *view, GravuHandle handle) {
    if (!view) return 0;
    // Handle 0 stands for the document itself, whose first child is the first record, if there is
    // one.
    if (handle == 0) return view->end > view->first ? get_element_handle(view, view->first) : 0;
    int32_t offset;
    uint8_t *record = get_handle_element(view, handle, &offset);
    // Children follow their parent's record directly, so there is one only if the subtree is
    // larger than the record. At offset 96 with a record of 40 and a subtree of 104, the first
    // child is at 136.
    if (!record || element_record_size(record) >= element_subtree(record)) return 0;
    return get_element_handle(view, offset + element_record_size(record));
}

// Reuses the slot instead of taking another, so the handle stays in its list and keeps its flags.
// Once the handle is accepted, each return of 0 has freed its slot, so the caller must not release
// it again.
GravuHandle step_element_handle(svgml *view, int mode, GravuHandle bound, GravuHandle handle) {
    GravuHandleContext *c = view ? view->handles : nullptr;
    uint16_t index = c ? prv_index(c, handle) : 0;
    if (!index || c->slots[index].view != view) return 0;
    int32_t from = view->first, to = view->end;
    if (bound != 0) {
        int32_t bound_offset;
        uint8_t *bound_record = get_handle_element(view, bound, &bound_offset);
        if (!bound_record) {
            prv_free_slot(c, index);
            return 0;
        }
        // The bound's own offset counts as inside, so a walk in mode 1 can start at the bound and
        // go down into its children.
        from = bound_offset;
        to = bound_offset + (int32_t)element_subtree(bound_record);
    }
    int32_t offset = c->slots[index].offset;
    uint8_t *record = offset != kSvgmlNone ? get_handle_element(view, handle, nullptr) : nullptr;
    if (!record) {
        prv_free_slot(c, index);
        return 0;
    }
    // A handle outside the bound is an error, unlike running past the end, which ends the walk
    // without a report.
    if (offset < from || offset >= to) {
        prv_free_slot(c, index);
        svgml_error(kGravuInvalid);
        return 0;
    }
    // With a record of 40 and a subtree of 104 at offset 96, mode 1 goes to 136 and other modes go
    // to 200.
    int32_t next =
        offset + (int32_t)(mode == 1 ? element_record_size(record) : element_subtree(record));
    if (next >= to || next >= view->end) {
        prv_free_slot(c, index);
        return 0;
    }
    GravuHandleSlot &slot = c->slots[index];
    // The value passed in becomes stale with each step; only the returned one names the new
    // element.
    prv_bump(slot);
    slot.offset = next;
    slot.buffer = prv_buffer_of(view, next);
    return prv_value(c, index);
}

int release_element_handle(svgml *view, GravuHandle handle) {
    GravuHandleContext *c = view ? view->handles : nullptr;
    uint16_t index = c ? prv_index(c, handle) : 0;
    // Scope markers have a null view, so they cannot be released this way.
    if (!index || c->slots[index].view != view) return svgml_fail(kGravuInvalid);
    prv_free_slot(c, index);
    return kGravuOk;
}

int release_element_handles(GravuInstance *instance) {
    GravuHandleContext *c = prv_context(instance);
    if (!c) return svgml_fail(kGravuInvalid);
    for (uint16_t index = c->slots[kSlotOrdinaryList].next; index;) {
        if (c->slots[index].flags & kSlotLocked) return svgml_fail(kGravuInvalid);
        // Freeing moves the slot into the free list, so its successor must be read first.
        uint16_t next = c->slots[index].next;
        prv_free_slot(c, index);
        index = next;
    }
    return kGravuOk;
}

// Failure is reported as the value none instead of 0. The marker has no view and no offset, so the
// functions that work for one view pass over it.
GravuHandle open_handle_scope(GravuInstance *instance) {
    GravuHandleContext *c = prv_context(instance);
    if (!c) {
        svgml_error(kGravuInvalid);
        return (GravuHandle)kSvgmlNone;
    }
    uint16_t index = c->slots[kSlotFreeList].next;
    if (index == 0) {
        svgml_error(kGravuNoMemory);
        return (GravuHandle)kSvgmlNone;
    }
    prv_unlink(c, index);
    GravuHandleSlot &slot = c->slots[index];
    prv_bump(slot);
    slot.view = nullptr;
    slot.buffer = nullptr;
    slot.offset = kSvgmlNone;
    slot.flags = kSlotInUse | kSlotLocked;
    prv_push(c, kSlotOrdinaryList, index);
    return prv_value(c, index);
}

// Scopes close from the inside out. After taking A, marker 1, B, marker 2 and C, the list reads C,
// marker 2, B, marker 1, A; closing marker 2 frees C, then closing marker 1 frees B, and A stays.
// Grabs stand in another list and are not touched.
int close_handle_scope(GravuInstance *instance, GravuHandle marker) {
    GravuHandleContext *c = prv_context(instance);
    if (!c) return svgml_fail(kGravuBadState);
    uint16_t marker_index = prv_index(c, marker);
    if (!marker_index || !(c->slots[marker_index].flags & kSlotLocked))
        return svgml_fail(kGravuInvalid);
    // Everything taken after the marker stands before it in the ordinary list.
    for (uint16_t index = c->slots[kSlotOrdinaryList].next; index && index != marker_index;) {
        // An inner scope is still open. Handles newer than its marker have already been freed when
        // the call fails here.
        if (c->slots[index].flags & kSlotLocked) return svgml_fail(kGravuInvalid);
        uint16_t next = c->slots[index].next;
        prv_free_slot(c, index);
        index = next;
    }
    // The marker goes last, which makes its value stale, so closing the same scope again fails.
    prv_free_slot(c, marker_index);
    return kGravuOk;
}

void release_view_handles(svgml *view) {
    GravuHandleContext *c = view ? view->handles : nullptr;
    if (!c) return;
    for (uint16_t list : {kSlotOrdinaryList, kSlotGrabList}) {
        for (uint16_t index = c->slots[list].next; index;) {
            uint16_t next = c->slots[index].next;
            // The lists are shared by all views of the instance, so members of other views and
            // scope markers are skipped.
            if (c->slots[index].view == view) prv_free_slot(c, index);
            index = next;
        }
    }
}

// The range is in offsets from before the change, while the buffers must already have their final
// ranges for the lookup at the end.
void shift_handles(svgml *view, uint16_t list, int32_t from, int32_t to, int32_t delta) {
    GravuHandleContext *c = view ? view->handles : nullptr;
    if (!c) return;
    for (uint16_t index = c->slots[list].next; index; index = c->slots[index].next) {
        GravuHandleSlot &slot = c->slots[index];
        if (slot.view != view || slot.offset == kSvgmlNone) continue;
        if (slot.offset < from || slot.offset >= to) continue;
        // Deleting 40 bytes at 96 makes handles at 96 to 135 name nothing and moves one at 136 to
        // 96. The slots stay taken, so their owners must still release them.
        if (delta < 0 && slot.offset < from - delta) {
            slot.offset = kSvgmlNone;
            slot.buffer = nullptr;
            continue;
        }
        slot.offset += delta;
        slot.buffer = prv_buffer_of(view, slot.offset);
    }
}

void clear_view_handles(svgml *view) {
    GravuHandleContext *c = view ? view->handles : nullptr;
    if (!c) return;
    // Scanning the table reaches ordinary and grab handles in one pass; free slots have a null
    // view and never match.
    for (uint32_t i = kReservedSlots; i < c->slot_count; i++) {
        if (c->slots[i].view != view) continue;
        c->slots[i].offset = kSvgmlNone;
        c->slots[i].buffer = nullptr;
    }
}

// Offsets are kept and only the buffer pointers change, so this suits repacking, where each record
// keeps its offset.
void refresh_handle_buffers(svgml *view) {
    GravuHandleContext *c = view ? view->handles : nullptr;
    if (!c) return;
    for (uint32_t i = kReservedSlots; i < c->slot_count; i++) {
        if (c->slots[i].view != view || c->slots[i].offset == kSvgmlNone) continue;
        c->slots[i].buffer = prv_buffer_of(view, c->slots[i].offset);
    }
}
