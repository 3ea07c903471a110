// Element handles: 32-bit values that name an element of a view through the slot table that all
// views of an instance share, with generations so that a stale value never reaches an element.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

// List heads inside the slot table.
enum : uint16_t {
    kSlotFreeList = 1,
    kSlotOrdinaryList = 2,
    kSlotGrabList = 3,
    kSlotFirstHandle = 4
};
constexpr uint32_t kHandleGenerationMask = 0x3fff;

// Creates the instance's handle context on first use and attaches it to the view: 0, 12 without
// memory, 22 when the instance has no handle slots.
int attach_handle_context(svgml *view);
// Detaches the context from its instance and frees it.
void free_handle_context(GravuHandleContext *context);
GravuHandleContext *instance_handle_context(GravuInstance *instance);
// Grows the instance's slot table so that at least `wanted` slots are free (for hosts that keep
// one grab per element they hand out): 0, 12 without memory or past 0xffff slots, 22 without a
// handle context. Slot pointers taken before the call are not valid after it.
int reserve_handle_slots(GravuInstance *instance, uint32_t wanted);

// Ordinary handles live until the next host message, grabs until released. 0 for the offset
// none (no report), 0 with 22 for an offset no buffer holds, 0 with 12 when no slot is free.
GravuHandle get_element_handle(svgml *view, int32_t offset);
GravuHandle get_grab_handle(svgml *view, int32_t offset);
GravuHandle renew_element_handle(svgml *view, GravuHandle handle);
GravuHandle renew_grab_handle(svgml *view, GravuHandle handle);

// The slot of a valid handle of the view, else slot 0 (which names no element).
GravuHandleSlot *handle_slot(svgml *view, GravuHandle handle);
bool handle_valid(svgml *view, GravuHandle handle);
int32_t get_handle_element_offset(svgml *view, GravuHandle handle);
uint8_t *get_handle_element(svgml *view, GravuHandle handle, int32_t *out_offset);
uint32_t get_handle_element_code(svgml *view, GravuHandle handle);
bool handle_is_top_level(svgml *view, GravuHandle handle);
GravuHandle get_parent_handle(svgml *view, GravuHandle handle);
GravuHandle get_first_child_handle(svgml *view, GravuHandle handle);
// Moves a handle in place to the next record (mode 1) or the next sibling (other modes) inside
// the bound's subtree (the whole view for bound 0); 0 and the slot freed past the end.
GravuHandle step_element_handle(svgml *view, int mode, GravuHandle bound, GravuHandle handle);

int release_element_handle(svgml *view, GravuHandle handle);
// Frees every ordinary handle of the instance; stops with 22 at a locked slot.
int release_element_handles(GravuInstance *instance);
// A locked marker in the ordinary list; closing it frees every ordinary handle taken after it.
GravuHandle open_handle_scope(GravuInstance *instance);
int close_handle_scope(GravuInstance *instance, GravuHandle marker);
void release_view_handles(svgml *view);

// Content moves: handles of the view in the list whose offset lies in [from, to) move by delta;
// with a negative delta those inside the removed range name no element.
void shift_handles(svgml *view, uint16_t list, int32_t from, int32_t to, int32_t delta);
// Makes every handle of the view name no element (its content is gone).
void clear_view_handles(svgml *view);
// Looks every handle's buffer up again after the buffers were rebuilt.
void refresh_handle_buffers(svgml *view);
