// Notification store: up to 30 phone notifications received attribute by attribute.
#include "services/ovsys_notification.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "services/ov_service_display.h"
#include "services/settings/ov_system_settings.h"
#include "util/ovutil_crc.h"
#include "util/ovutil_utf8.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_pool.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ovutil_msgmgr.h"

namespace {

// The store's code in assertion reports.
constexpr uint32_t kAssertType = 33;

// A handle packs the slot index into its top byte and this 24-bit counter into the rest. Slot 2
// with counter 5 gives 0x02000005.
constexpr uint32_t kHandleCounterMask = 0x00FFFFFF;
// The counter runs from 1 to this value and then starts again at 1. It is never 0, so even a
// handle for slot 0 is nonzero and 0 can mean "no notification".
constexpr uint32_t kHandleCounterLast = 0x00FFFFFE;
constexpr uint32_t kHandleSlotShift = 24;
// The largest handle accepted: 0x1D is 29, the last of 30 slot indexes, followed by a full
// counter.
constexpr uint32_t kHandleLast = 0x1DFFFFFF;

// The text block of a notification holds the secondary message, the primary message and the app
// display name, each with its terminator.
constexpr uint32_t kBlockSize = 693;
constexpr uint32_t kPoolMemory = 3520;
// 3520 / 693 gives 5 whole blocks, so far fewer notifications can hold message text than there are
// slots. That is why prv_ensure_block has to evict.
constexpr uint32_t kBlockCount = kPoolMemory / kBlockSize;
// This offset must stay 0: prv_release_texts hands slot.secondary back to the pool as the address
// of the whole block.
constexpr uint32_t kSecondaryAt = 0;
constexpr uint32_t kPrimaryAt = kSecondaryAt + kOvNotifSecondaryCapacity + 1;
// The app name has no pointer of its own in the slot; prv_app_name works it out from the block
// start and this offset.
constexpr uint32_t kAppNameAt = kPrimaryAt + kOvNotifPrimaryCapacity + 1;
static_assert(kAppNameAt + kOvNotifAppNameCapacity + 1 <= kBlockSize, "the texts fit one block");

constexpr uint8_t kCategory1 = 1;
constexpr uint8_t kCategoryNow = 5; // sorted by arrival rather than by date
constexpr uint32_t kCategory1LifetimeMs = 20000;
constexpr uint32_t kMaxAgeSeconds = 86400;
constexpr uint16_t kAllowedEvents = 0x0F;
constexpr uint32_t kEvictionRetryMs = 1;
// The lock flag already had the value asked for.
constexpr eOvStatus kAlreadySo = (eOvStatus)4;

// U+FE0F, the emoji presentation selector, is dropped from every text.
constexpr uint8_t kVariationSelector[3] = {0xEF, 0xB8, 0x8F};

// Guards the slot table, both lists, the counters and the client record. The helpers that take a
// slot or a slot index, and also prv_index and prv_slot, expect the caller to hold it.
// prv_locked_text, prv_copy_text, prv_chunk, prv_set_flag, prv_get_flag, prv_read and prv_write
// take it themselves.
sOvVosMutex s_lock;    // "notification center lock"
sOvVosMutex s_bt_lock; // "bt notif lock": created for the notification source, not taken here
bool s_locks_made = false;
sOvVosBlockPool s_pool;
// Goes up and down with each block taken or returned, so prv_ensure_block knows the pool is empty
// before it asks for a block.
uint32_t s_blocks_in_use = 0;

// After Ovsys_Notif_Init a slot is in one of two lists. Allocated slots are linked both ways from
// oldest to newest, and free slots are chained through next alone.
OvNotifSlot s_slots[kOvNotifSlots];
// Which texts of each slot are complete (bit per eText). A text that fills its capacity keeps the
// same length word as one still being received, so completeness is kept apart from it.
uint8_t s_complete[kOvNotifSlots];
uint8_t s_alloc_head = NOTIF_INVALID_IDX; // oldest
uint8_t s_alloc_tail = NOTIF_INVALID_IDX; // newest
uint8_t s_free_head = NOTIF_INVALID_IDX;
uint32_t s_handle_counter = 0;
// Number of allocated slots with the published flag; prv_publish raises it once per notification
// and prv_free lowers it.
uint8_t s_published = 0;
// Raised by prv_publish while the display is off. Removing a notification does not lower it;
// Ovsys_Notif_ResetUnseenCount and Ovsys_Notif_Init set it to 0.
uint16_t s_unseen = 0;
uint32_t s_generation = 0; // the notification generation; stays 0 on the desktop

sOvUtilMsgMgrClient s_client;
sOvUtilMsgMgr s_clients = {
    1, kov_msg_notification, kAssertType, &s_client, nullptr, 0, kAllowedEvents, 0};

// The values index kTextRules and also give the bit in s_complete, so the order must match the
// table and a uint8_t has room for no more than eight texts.
enum eText {
    kTextPrimary,
    kTextSecondary,
    kTextSubtitle,
    kTextPositive,
    kTextNegative,
    kTextAppName
};

struct sTextRule {
    // Most bytes of the text that are kept, without the terminator.
    uint16_t capacity;
    // A text that had to be cut ends in three dots.
    bool ellipsis;
    // The finished text is added to the slot's checksum, which Ovsys_Notif_IsDuplicate compares.
    bool crc;
};

// One entry per eText value, in the order of the enum.
const sTextRule kTextRules[] = {
    {kOvNotifPrimaryCapacity, false, true},      {kOvNotifSecondaryCapacity, true, true},
    {kOvNotifSubtitleCapacity, true, false},     {kOvNotifActionLabelCapacity, false, false},
    {kOvNotifActionLabelCapacity, false, false}, {kOvNotifAppNameCapacity, false, false},
};

// Category 1 has its own new and removed events, expires after 20 seconds and is left out of the
// unseen count.
bool prv_is_category1(const OvNotifSlot &slot) {
    return slot.category == kCategory1;
}

// The slot index of a live handle, or NOTIF_INVALID_IDX.
uint8_t prv_index(uint32_t handle) {
    // Rejects 0 and anything beyond the last slot before the table is touched.
    if (handle < 1 || handle > kHandleLast) return NOTIF_INVALID_IDX;
    uint32_t index = handle >> kHandleSlotShift;
    // Comparing the whole handle catches stale ones. If slot 2 was 0x02000005 and has been reused
    // as 0x02000009, the old handle finds the right slot but no longer matches.
    if (index >= kOvNotifSlots || s_slots[index].handle != handle) return NOTIF_INVALID_IDX;
    return (uint8_t)index;
}

// The pointer is good only while the caller holds s_lock, since the slot can be freed and reused
// afterwards.
OvNotifSlot *prv_slot(uint32_t handle) {
    uint8_t index = prv_index(handle);
    return index == NOTIF_INVALID_IDX ? nullptr : &s_slots[index];
}

// The message carries just the handle. The callers hold s_lock.
void prv_send(uint16_t event, uint32_t handle) {
    Ovutil_MsgMgr_Send(&s_clients, event, &handle, sizeof handle);
}

// Takes the slot out of the allocated list. A missing neighbour means the slot was at that end, so
// the head or tail moves instead.
void prv_unlink(uint8_t index) {
    OvNotifSlot &slot = s_slots[index];
    if (slot.prev != NOTIF_INVALID_IDX) {
        s_slots[slot.prev].next = slot.next;
    } else {
        s_alloc_head = slot.next;
    }
    if (slot.next != NOTIF_INVALID_IDX) {
        s_slots[slot.next].prev = slot.prev;
    } else {
        s_alloc_tail = slot.prev;
    }
    slot.next = slot.prev = NOTIF_INVALID_IDX;
}

// Links the slot in just newer than `older`, or at the oldest end for NOTIF_INVALID_IDX.
void prv_link_after(uint8_t index, uint8_t older) {
    OvNotifSlot &slot = s_slots[index];
    // The newer neighbour has to be read before any link changes, because writing
    // s_slots[older].next below would lose it.
    uint8_t newer = older == NOTIF_INVALID_IDX ? s_alloc_head : s_slots[older].next;
    slot.prev = older;
    slot.next = newer;
    if (older != NOTIF_INVALID_IDX) {
        s_slots[older].next = index;
    } else {
        s_alloc_head = index;
    }
    if (newer != NOTIF_INVALID_IDX) {
        s_slots[newer].prev = index;
    } else {
        s_alloc_tail = index;
    }
}

// Also works on a slot without texts: the block is returned only when the flag says it is owned,
// and free accepts null.
void prv_release_texts(OvNotifSlot &slot) {
    if (slot.flags & kov_notif_owns_text) {
        // The secondary message sits at the start of the block, so this frees the primary message
        // and the app name with it.
        Ov_Vos_BlockPoolFree(slot.secondary);
        s_blocks_in_use--;
    }
    free(slot.subtitle);
    free(slot.positive_label);
    free(slot.negative_label);
    slot.primary = slot.secondary = slot.subtitle = slot.positive_label = slot.negative_label =
        nullptr;
    // With the ownership flag cleared and the pointers null, a second call can neither return the
    // block twice nor lower the count twice.
    slot.flags &= (uint16_t) ~(kov_notif_owns_text | kov_notif_shared_block);
}

// Frees an allocated, unlocked notification; false when it is locked or not allocated.
bool prv_free(uint8_t index, bool with_events) {
    OvNotifSlot &slot = s_slots[index];
    // A locked notification is left whole because a reader may hold pointers into its texts.
    // Callers that want it gone later set the expired flag.
    if (!(slot.flags & kov_notif_allocated) || (slot.flags & kov_notif_locked)) return false;
    uint32_t handle = slot.handle;
    if (slot.flags & kov_notif_published) {
        // The count drops even when no event is sent, so silent evictions keep it right.
        s_published--;
        // The event goes out before the slot is cleared, since its kind depends on the category
        // still stored there.
        if (with_events)
            prv_send(prv_is_category1(slot) ? kOvNotifEventRemovedCategory1 : kOvNotifEventRemoved,
                     handle);
    }
    prv_release_texts(slot);
    prv_unlink(index);
    slot = OvNotifSlot{};
    s_complete[index] = 0;
    // The next link now belongs to the free list. A caller walking the allocated list must
    // therefore save the next index before calling this.
    slot.next = s_free_head;
    slot.prev = NOTIF_INVALID_IDX;
    s_free_head = index;
    return true;
}

// Makes sure the notification has its text block; an evictable notification's block is taken
// when the pool is empty. False when none can be had.
bool prv_ensure_block(uint8_t index) {
    OvNotifSlot &slot = s_slots[index];
    if (slot.flags & kov_notif_owns_text) return true;
    // At most two attempts to evict, with a short sleep before the second. The loop is skipped
    // altogether while the pool still has a block.
    for (int walk = 0; walk < 2 && s_blocks_in_use >= kBlockCount; walk++) {
        if (walk > 0) Ov_Vos_ThreadSleep(kEvictionRetryMs);
        for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX; i = s_slots[i].next) {
            const OvNotifSlot &other = s_slots[i];
            // The slot that needs the block is passed over, so it can never evict itself.
            // Notifications without a block would gain nothing, and locked ones cannot be freed.
            if (i == index || !(other.flags & kov_notif_evictable) ||
                !(other.flags & kov_notif_owns_text) || (other.flags & kov_notif_locked)) {
                continue;
            }
            // The whole notification goes, not just its texts, and no removed event is sent. The
            // walk must stop here because prv_free has reused the next link.
            prv_free(i, false);
            break;
        }
    }
    if (s_blocks_in_use >= kBlockCount) return false;
    char *block = (char *)Ov_Vos_BlockPoolAllocate(&s_pool);
    if (!block) return false;
    // Clears what the previous owner left, so all three texts start out as empty strings.
    memset(block, 0, kBlockSize);
    s_blocks_in_use++;
    slot.secondary = block + kSecondaryAt;
    slot.primary = block + kPrimaryAt;
    // From here on prv_release_texts must return the block, and prv_app_name can work out an
    // address.
    slot.flags |= kov_notif_owns_text | kov_notif_shared_block;
    return true;
}

// Null until the slot has its block; otherwise an address inside the block, which must not be
// freed by itself.
char *prv_app_name(const OvNotifSlot &slot) {
    return (slot.flags & kov_notif_owns_text) ? slot.secondary - kSecondaryAt + kAppNameAt
                                              : nullptr;
}

// The buffer of a text, allocated on first use; null when it cannot be had.
char *prv_text_buffer(uint8_t index, eText text) {
    // The primary and secondary messages and the app name live in the pool block. The subtitle and
    // the action labels each get their own heap buffer.
    OvNotifSlot &slot = s_slots[index];
    char **own = nullptr;
    switch (text) {
    case kTextPrimary:
        return prv_ensure_block(index) ? slot.primary : nullptr;
    case kTextSecondary:
        return prv_ensure_block(index) ? slot.secondary : nullptr;
    case kTextAppName:
        return prv_ensure_block(index) ? prv_app_name(slot) : nullptr;
    case kTextSubtitle:
        own = &slot.subtitle;
        break;
    case kTextPositive:
        own = &slot.positive_label;
        break;
    case kTextNegative:
        own = &slot.negative_label;
        break;
    }
    // One byte beyond the capacity leaves room for the terminator, and a later chunk reuses the
    // same buffer.
    if (!*own) *own = (char *)calloc(1, kTextRules[text].capacity + 1u);
    return *own;
}

// The length word is 0 for a text not begun, capacity + 1 while it is being received, and the
// stored byte count plus the terminator once finished: "abc" gives 4.
void prv_set_length(OvNotifSlot &slot, eText text, uint16_t value) {
    switch (text) {
    case kTextPrimary:
        slot.primary_length = value;
        break;
    case kTextSecondary:
        slot.secondary_length = value;
        break;
    case kTextSubtitle:
        slot.subtitle_length = value;
        break;
    case kTextPositive:
        slot.positive_label_length = (int16_t)value;
        break;
    case kTextNegative:
        slot.negative_label_length = (int16_t)value;
        break;
    case kTextAppName:
        slot.app_name_length = value;
        break;
    }
}

uint16_t prv_get_length(const OvNotifSlot &slot, eText text) {
    switch (text) {
    case kTextPrimary:
        return slot.primary_length;
    case kTextSecondary:
        return slot.secondary_length;
    case kTextSubtitle:
        return slot.subtitle_length;
    case kTextPositive:
        return (uint16_t)slot.positive_label_length;
    case kTextNegative:
        return (uint16_t)slot.negative_label_length;
    case kTextAppName:
        return slot.app_name_length;
    }
    return 0;
}

const char *prv_text_pointer(const OvNotifSlot &slot, eText text) {
    switch (text) {
    case kTextPrimary:
        return slot.primary;
    case kTextSecondary:
        return slot.secondary;
    case kTextSubtitle:
        return slot.subtitle;
    case kTextPositive:
        return slot.positive_label;
    case kTextNegative:
        return slot.negative_label;
    case kTextAppName:
        return prv_app_name(slot);
    }
    return nullptr;
}

// For example, kTextSubtitle is 2 and gives the bit 0x04.
uint8_t prv_bit(eText text) {
    return (uint8_t)(1u << text);
}

// The slot index comes from pointer arithmetic, so the argument must be an element of s_slots and
// not a copy.
bool prv_complete(const OvNotifSlot &slot, eText text) {
    return (s_complete[&slot - s_slots] & prv_bit(text)) && prv_text_pointer(slot, text);
}

// The checksum carries on from the value in the slot, so the result depends on the order in which
// the texts are finished and the date is set.
void prv_crc_add(OvNotifSlot &slot, const void *data, uint32_t length) {
    uint8_t high = (uint8_t)(slot.crc >> 8), low = (uint8_t)slot.crc;
    OvUtil_Crc16_Update(&high, &low, data, 0, length);
    slot.crc = (uint16_t)((high << 8) | low);
}

// Cuts the received bytes to whole characters and drops every U+FE0F; the new byte count.
uint32_t prv_clean_text(char *buffer, uint32_t received) {
    uint32_t in = 0, out = 0;
    while (in < received) {
        uint32_t length = OvUtil_Utf8_SequenceLength((uint8_t)buffer[in]);
        // A byte that cannot start a character is kept as a single byte, so the loop always moves
        // forward.
        if (length == 0) length = 1;
        // A character whose last bytes were cut off at the capacity is dropped whole, leaving
        // valid text at the end.
        if (in + length > received) break;
        if (length == 3 && memcmp(buffer + in, kVariationSelector, 3) == 0) {
            in += 3;
            continue;
        }
        // The output never runs ahead of the input, so cleaning in place is possible. The ranges
        // can overlap, hence memmove. "a", U+FE0F, "b" comes in as 5 bytes and leaves as 2.
        memmove(buffer + out, buffer + in, length);
        out += length;
        in += length;
    }
    return out;
}

// Replaces the last whole character that starts at least 4 bytes before the end with "...".
uint32_t prv_add_ellipsis(char *buffer, uint32_t length) {
    // Stays at this value when the text is shorter than 4 bytes; the text is then returned
    // unchanged.
    uint32_t last = UINT32_MAX;
    for (uint32_t at = 0; at < length;) {
        // The dots must replace from the start of a character, so only character starts are
        // remembered. For 10 ASCII bytes the last such start is 6, and the result is 6 bytes plus
        // the dots, 9 in all.
        if (at + 4 <= length) last = at;
        uint32_t step = OvUtil_Utf8_SequenceLength((uint8_t)buffer[at]);
        at += step == 0 ? 1 : step;
    }
    if (last == UINT32_MAX) return length;
    memcpy(buffer + last, "...", 3);
    // Never more than the length passed in, so the buffer cannot overflow. The caller writes the
    // new terminator.
    return last + 3;
}

// Stores one chunk of a text (_notifSetAttr).
bool prv_set_text(uint8_t index, eText text, uint16_t total_length, uint16_t offset,
                  const char *chunk, uint16_t chunk_length) {
    OvNotifSlot &slot = s_slots[index];
    const sTextRule &rule = kTextRules[text];
    if (!chunk && chunk_length > 0) return false;
    // With a capacity of 40 this is 41, which is also the length word of a finished text of 40
    // bytes. Only the bit in s_complete tells the two apart.
    uint16_t incomplete = (uint16_t)(rule.capacity + 1);
    uint16_t current = prv_get_length(slot, text);
    if (current == 0 || (s_complete[index] & prv_bit(text))) {
        // A new text starts with its first chunk; late chunks of a finished text are ignored.
        if (offset != 0 && current != 0) return true;
        // A chunk at offset 0 for a finished text starts it over. Until the new text is finished,
        // readers are told there is none.
        s_complete[index] &= (uint8_t)~prv_bit(text);
        prv_set_length(slot, text, incomplete);
    }
    char *buffer = prv_text_buffer(index, text);
    if (!buffer) {
        // Back to "not begun", so the next chunk counts as the start of a new text.
        prv_set_length(slot, text, 0);
        return false;
    }
    // Chunks wholly beyond the capacity count as accepted, so a sender of a long text sees no
    // error.
    if (offset >= rule.capacity) return true;
    uint32_t length = chunk_length;
    bool cut = total_length > rule.capacity;
    // The sum is made in 32 bits so that two 16-bit values cannot wrap. With a capacity of 100, 30
    // bytes at offset 90 are cut to 10.
    if ((uint32_t)offset + length > rule.capacity) {
        length = rule.capacity - offset;
        cut = true;
    }
    if (length > 0) memcpy(buffer + offset, chunk, length);
    // The text is finished once a chunk reaches this point. What counts is how far the chunk
    // reaches and not how many bytes have come in, so chunks are expected in order.
    uint32_t expected = total_length < rule.capacity ? total_length : rule.capacity;
    if ((uint32_t)offset + length < expected) return true;

    // Cleaning waits for the whole text because a character can be split across two chunks.
    uint32_t bytes = prv_clean_text(buffer, offset + length);
    if (rule.ellipsis && cut) bytes = prv_add_ellipsis(buffer, bytes);
    buffer[bytes] = '\0';
    // The byte count after cleaning, plus one for the terminator. An empty text gives 1 and so
    // differs from one not begun.
    prv_set_length(slot, text, (uint16_t)(bytes + 1));
    s_complete[index] |= prv_bit(text);
    // The checksum covers the text as stored, after cutting and cleaning.
    if (rule.crc) prv_crc_add(slot, buffer, bytes);
    return true;
}

// Returns a pointer into the store, usable after s_lock is released because prv_free refuses
// locked notifications. The caller must first call Ovsys_Notif_SetLocked and keep it locked while
// reading. Without the lock flag, or with an unfinished text, the result is null.
const char *prv_locked_text(uint32_t handle, eText text) {
    Ov_Vos_MutexMustLock(&s_lock);
    const OvNotifSlot *slot = prv_slot(handle);
    const char *result = slot && (slot->flags & kov_notif_locked) && prv_complete(*slot, text)
                             ? prv_text_pointer(*slot, text)
                             : nullptr;
    Ov_Vos_MutexMustUnlock(&s_lock);
    return result;
}

// For callers that do not lock the notification: the text is copied under s_lock and cut to the
// buffer size. A bad handle leaves the buffer untouched.
eOvStatus prv_copy_text(uint32_t handle, eText text, char *buffer, uint32_t size) {
    if (!buffer || size == 0) return kov_invalid_param;
    Ov_Vos_MutexMustLock(&s_lock);
    const OvNotifSlot *slot = prv_slot(handle);
    if (!slot) {
        Ov_Vos_MutexMustUnlock(&s_lock);
        return kov_invalid_param;
    }
    // A text that is missing or still being received gives an empty string and kov_ok.
    buffer[0] = '\0';
    if (prv_complete(*slot, text)) snprintf(buffer, size, "%s", prv_text_pointer(*slot, text));
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

// The shared path of the chunked text setters. A dead handle, a null chunk with a length, and a
// buffer that cannot be had all give kov_invalid_param.
eOvStatus prv_chunk(uint32_t handle, eText text, uint16_t total_length, uint16_t offset,
                    const char *chunk, uint16_t chunk_length) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    bool ok = index != NOTIF_INVALID_IDX &&
              prv_set_text(index, text, total_length, offset, chunk, chunk_length);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return ok ? kov_ok : kov_invalid_param;
}

// Sorts the notification in by its sort time (_Notif_Reorder): just newer than the newest other
// notification whose sort time is set and not later, else at the oldest end. Tells whether a
// newer published notification exists and whether the place stayed the same.
void prv_reorder(uint8_t index, bool *out_newer_published, bool *out_unchanged) {
    OvNotifSlot &slot = s_slots[index];
    // A notification with neither date nor sort time is treated as arriving now; otherwise it
    // would sort as the oldest of all.
    if (slot.date == 0 && slot.sort_time == 0) slot.sort_time = Ov_Vos_TimeGetUtc(nullptr);
    bool newer_published = false;
    // The walk runs from newest to oldest. With times 50, 30 and 10 in the list, a new 30 stops at
    // the old 30 and lands between it and 50.
    uint8_t older = s_alloc_tail;
    while (older != NOTIF_INVALID_IDX) {
        const OvNotifSlot &other = s_slots[older];
        if (older != index) {
            // Equal times stop the walk too, so the later arrival becomes the newer one. Entries
            // without a sort time are passed over.
            if (other.sort_time != 0 && other.sort_time <= slot.sort_time) break;
            if (other.flags & kov_notif_published) newer_published = true;
        }
        older = other.prev;
    }
    // The slot is already in place when it is the neighbour just newer than the stopping point, or
    // the head when the walk ran off the oldest end.
    bool unchanged =
        older == NOTIF_INVALID_IDX ? s_alloc_head == index : s_slots[older].next == index;
    if (!unchanged) {
        // Unlinking comes first: prv_link_after reads the neighbours' links, which must no longer
        // lead to this slot.
        prv_unlink(index);
        prv_link_after(index, older);
    }
    if (out_newer_published) *out_newer_published = newer_published;
    if (out_unchanged) *out_unchanged = unchanged;
}

// A setting that cannot be read leaves notifications on, the setting's default: a damaged
// settings store must not end the system at the next notification.
bool prv_notifications_enabled() {
    uint32_t words[2] = {0, 0};
    eOvStatus status = OvSystemSettings_Get(kov_system_setting_notifications, words, sizeof words);
    if (status != kov_ok) {
        OV_LOGE("Notifications: setting 17 could not be read (status %d); notifications stay on",
                (int)status);
        return true;
    }
    return words[0] != 0;
}

// Can be called again for a notification already published. It is sorted again and may be
// announced again, but it is counted once.
void prv_publish(uint8_t index) {
    OvNotifSlot &slot = s_slots[index];
    bool newer_published = false, unchanged = false;
    prv_reorder(index, &newer_published, &unchanged);
    if (!(slot.flags & kov_notif_published)) {
        s_published++;
        slot.flags |= kov_notif_published;
    }
    // A notification that moved to a place behind a newer published one raises neither the unseen
    // count nor an event. One that kept its place goes on.
    if (!unchanged && newer_published) return;
    // Counted before the setting and the silent flag are looked at, so unannounced notifications
    // count as unseen too.
    if (!Ov_ServiceDisplay_IsDisplayOn() && !prv_is_category1(slot)) s_unseen++;
    if (prv_notifications_enabled() && !(slot.flags & kov_notif_silent)) {
        prv_send(prv_is_category1(slot) ? kOvNotifEventNewCategory1 : kOvNotifEventNew,
                 slot.handle);
    }
}

// Seconds since the sort time. A time in the future gives 0 instead of wrapping to a huge unsigned
// number.
uint32_t prv_age(const OvNotifSlot &slot) {
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    return now > slot.sort_time ? now - slot.sort_time : 0;
}

// Only the address of the slot is tested after the unlock, to choose the status; its contents are
// not read.
eOvStatus prv_set_flag(uint32_t handle, uint16_t flag, bool value) {
    Ov_Vos_MutexMustLock(&s_lock);
    OvNotifSlot *slot = prv_slot(handle);
    if (slot) {
        if (value) {
            slot->flags |= flag;
        } else {
            slot->flags &= (uint16_t)~flag;
        }
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return slot ? kov_ok : kov_invalid_param;
}

// A dead handle reads as false, the same as a clear flag.
bool prv_get_flag(uint32_t handle, uint16_t flag) {
    Ov_Vos_MutexMustLock(&s_lock);
    const OvNotifSlot *slot = prv_slot(handle);
    bool value = slot && (slot->flags & flag);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return value;
}

// Runs the field function under s_lock and returns its result by value. A dead handle gives the
// zero value of that type, which callers cannot tell from a stored zero.
template <typename F> auto prv_read(uint32_t handle, F field) -> decltype(field(s_slots[0])) {
    Ov_Vos_MutexMustLock(&s_lock);
    const OvNotifSlot *slot = prv_slot(handle);
    auto value = slot ? field(*slot) : decltype(field(s_slots[0])){};
    Ov_Vos_MutexMustUnlock(&s_lock);
    return value;
}

// The change runs under s_lock and not at all for a dead handle. It must not call a public
// function of the store, which would lock again.
template <typename F> eOvStatus prv_write(uint32_t handle, F change) {
    Ov_Vos_MutexMustLock(&s_lock);
    OvNotifSlot *slot = prv_slot(handle);
    if (slot) change(*slot);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return slot ? kov_ok : kov_invalid_param;
}

// Handed over by Ovsys_Notif_RegisterClient. It takes s_lock because the client record is used
// under that lock by registration and sending as well.
uint32_t prv_on_client_closed(void *user_data) {
    Ov_Vos_MutexMustLock(&s_lock);
    Ovutil_MsgMgr_UpdateMask(&s_clients, (sOvUtilMsgMgrClient *)user_data);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

// The printed length is the length word and so includes the terminator; the hex bytes stop before
// it.
void prv_print_text(const char *label_length, const char *label_text, uint16_t length_word,
                    const char *text) {
    Ov_DebugLog_PrintDec(label_length, length_word, 1);
    Ov_DebugLog_PrintText(label_text);
    Ov_DebugLog_PrintText(text);
    Ov_DebugLog_PrintNewline();
    Ov_DebugLog_PrintHexBytes(text, (uint32_t)strlen(text));
}

} // namespace

void Ovsys_Notification_Init() {
    Ovsys_Notif_Init();
}

void Ovsys_Notif_PoolInit() {
    OV_ASSERT_FATAL(Ov_Vos_BlockPoolCreate(&s_pool, "Notification pool", nullptr, kBlockSize) ==
                    kov_ok);
}

void Ovsys_Notif_Init() {
    // The mutexes and the pool are made on the first call only. Later calls just empty the store.
    if (!s_locks_made) {
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "notification center lock") == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_bt_lock, "bt notif lock") == kov_ok);
        Ovsys_Notif_PoolInit();
        s_locks_made = true;
    }
    Ov_Vos_MutexMustLock(&s_lock);
    // Must come before the slots are reset below, which would lose the only pointers to the texts.
    // Locked notifications are released as well, and no events are sent.
    for (OvNotifSlot &slot : s_slots) prv_release_texts(slot);
    memset(s_complete, 0, sizeof s_complete);
    for (uint8_t i = 0; i < kOvNotifSlots; i++) {
        s_slots[i] = OvNotifSlot{};
        // Chains the slots 0, 1, 2 and so on into the free list; the last one ends it.
        s_slots[i].next = i + 1u < kOvNotifSlots ? (uint8_t)(i + 1) : NOTIF_INVALID_IDX;
        s_slots[i].prev = NOTIF_INVALID_IDX;
    }
    s_free_head = 0;
    s_alloc_head = s_alloc_tail = NOTIF_INVALID_IDX;
    s_handle_counter = 0;
    s_published = 0;
    s_unseen = 0;
    Ov_Vos_MutexMustUnlock(&s_lock);
}

void Ovsys_Notif_Deinit() {}

// Takes a slot and returns its new handle, or 0 when the table is full of locked notifications.
// The notification has no texts and is unpublished until Ovsys_Notif_Publish, or until its awaited
// app name arrives.
uint32_t Ovsys_Notif_NotificationGet(uint32_t uid) {
    Ov_Vos_MutexMustLock(&s_lock);
    // A full table gives up its oldest unlocked notifications, silently.
    for (uint8_t i = s_alloc_head; s_free_head == NOTIF_INVALID_IDX && i != NOTIF_INVALID_IDX;) {
        // Saved first because prv_free reuses the next link. Locked slots are refused there and
        // the walk moves on until one slot is free.
        uint8_t next = s_slots[i].next;
        prv_free(i, false);
        i = next;
    }
    if (s_free_head == NOTIF_INVALID_IDX) {
        Ov_Vos_MutexMustUnlock(&s_lock);
        return 0;
    }
    uint8_t index = s_free_head;
    OvNotifSlot &slot = s_slots[index];
    // The free list must move on before the slot is reset, which wipes the link.
    s_free_head = slot.next;
    s_handle_counter = s_handle_counter >= kHandleCounterLast ? 1 : s_handle_counter + 1;
    slot = OvNotifSlot{};
    s_complete[index] = 0;
    // The fresh counter makes this handle differ from the last one given out for the same slot.
    slot.handle = ((uint32_t)index << kHandleSlotShift) | (s_handle_counter & kHandleCounterMask);
    slot.flags = kov_notif_allocated;
    slot.uid = uid;
    slot.generation = s_generation;
    slot.creation_ms = Ov_Vos_TickGetMs();
    // Starts the checksum that prv_crc_add continues with the date and the two messages.
    uint8_t high = 0, low = 0;
    OvUtil_Crc16_Init(&high, &low);
    slot.crc = (uint16_t)((high << 8) | low);
    slot.next = slot.prev = NOTIF_INVALID_IDX;
    // Joins at the newest end for now; the sort time takes effect with the first publish or
    // resort.
    prv_link_after(index, s_alloc_tail);
    uint32_t handle = slot.handle;
    Ov_Vos_MutexMustUnlock(&s_lock);
    return handle;
}

eOvStatus Ovsys_Notif_Publish(uint32_t handle) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    if (index != NOTIF_INVALID_IDX) prv_publish(index);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return index != NOTIF_INVALID_IDX ? kov_ok : kov_invalid_param;
}

// Moves the notification to the place its sort time asks for without publishing, counting or
// sending an event.
eOvStatus Ovsys_Notif_Resort(uint32_t handle) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    if (index != NOTIF_INVALID_IDX) prv_reorder(index, nullptr, nullptr);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return index != NOTIF_INVALID_IDX ? kov_ok : kov_invalid_param;
}

// Removes at once when the notification is unlocked. A locked one is marked expired and gives
// kov_invalid_handle; it goes when it is unlocked.
eOvStatus Ovsys_Notif_Remove(uint32_t handle) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    eOvStatus status = kov_invalid_param;
    if (index != NOTIF_INVALID_IDX) {
        if (s_slots[index].flags & kov_notif_locked) {
            s_slots[index].flags |= kov_notif_expired;
            status = kov_invalid_handle;
        } else {
            prv_free(index, true);
            status = kov_ok;
        }
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

// Sends no events for the notifications it frees. Clients learn of locked ones later, when
// Ovsys_Notif_SetLocked releases them.
void Ovsys_Notif_RemoveAll() {
    Ov_Vos_MutexMustLock(&s_lock);
    for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX;) {
        uint8_t next = s_slots[i].next;
        // Has an effect only on locked notifications, which prv_free refuses; the others are
        // cleared on the next line.
        s_slots[i].flags |= kov_notif_expired;
        prv_free(i, false);
        i = next;
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
}

// The lock is a single flag and not a count, so one unlock ends it however many readers there are.
eOvStatus Ovsys_Notif_SetLocked(uint32_t handle, uint8_t locked) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    eOvStatus status = kov_invalid_param;
    if (index != NOTIF_INVALID_IDX) {
        OvNotifSlot &slot = s_slots[index];
        bool is_locked = slot.flags & kov_notif_locked;
        if (is_locked == (locked != 0)) {
            status = kAlreadySo;
        } else if (locked) {
            slot.flags |= kov_notif_locked;
            status = kov_ok;
        } else {
            slot.flags &= (uint16_t)~kov_notif_locked;
            // Carries out the removal that was put off while the notification was locked. The
            // handle is dead after this.
            if (slot.flags & kov_notif_expired) prv_free(index, true);
            status = kov_ok;
        }
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

eOvStatus Ovsys_Notif_CheckTimeout() {
    // A wait of 0 means the check gives up at once when the store is busy and returns the lock's
    // status. The caller can try again later.
    eOvStatus status = Ov_Vos_MutexLock(&s_lock, 0);
    if (status != kov_ok) return status;
    uint32_t now_ms = Ov_Vos_TickGetMs();
    // The list runs from oldest to newest, so after the first dated notification young enough, the
    // age of the later ones need not be checked.
    bool only_old = true;
    for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX;) {
        uint8_t next = s_slots[i].next;
        OvNotifSlot &slot = s_slots[i];
        // Expired notifications still listed are normally locked ones, and prv_free leaves them
        // until they are unlocked.
        if (slot.flags & kov_notif_expired) {
            prv_free(i, true);
        } else if (prv_is_category1(slot) &&
                   Ov_Vos_TimeDiff(now_ms, slot.creation_ms) > kCategory1LifetimeMs) {
            // Set before the attempt so that a locked notification, which prv_free refuses, is
            // removed when it is unlocked. The limit is passed at 20001 ms and not at 20000.
            slot.flags |= kov_notif_expired;
            prv_free(i, true);
        } else if (only_old && slot.date != 0) {
            // The age is taken from the sort time, while the date only decides whether the check
            // applies. Exactly 86400 seconds is still kept.
            if (prv_age(slot) > kMaxAgeSeconds) {
                slot.flags |= kov_notif_expired;
                prv_free(i, true);
            } else {
                // Ends only the age check. The walk goes on, because category 1 and expired
                // notifications can stand anywhere in the list.
                only_old = false;
            }
        }
        i = next;
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

// Walks from the newest end past unpublished notifications. Without a published one it returns 0
// and writes an assertion report.
uint32_t Ovsys_Notif_GetLatest() {
    Ov_Vos_MutexMustLock(&s_lock);
    uint32_t handle = 0;
    for (uint8_t i = s_alloc_tail; i != NOTIF_INVALID_IDX && handle == 0; i = s_slots[i].prev) {
        if (s_slots[i].flags & kov_notif_published) handle = s_slots[i].handle;
    }
    if (handle == 0) {
        uint8_t count = s_published;
        ASSERT_Log_Data(kAssertType, OV_HERE(), __FILE__, __LINE__, __func__,
                        "published notification", &count, sizeof count);
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return handle;
}

// Finds the next older published notification. The starting one need not be published itself.
eOvStatus Ovsys_Notif_GetPrevious(uint32_t handle, uint32_t *out_handle) {
    if (!out_handle) return kov_invalid_param;
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    // kov_invalid_param means the handle is dead; kov_invalid_handle means nothing older is
    // published. In both cases *out_handle is left alone.
    eOvStatus status = index == NOTIF_INVALID_IDX ? kov_invalid_param : kov_invalid_handle;
    for (uint8_t i = index == NOTIF_INVALID_IDX ? NOTIF_INVALID_IDX : s_slots[index].prev;
         i != NOTIF_INVALID_IDX; i = s_slots[i].prev) {
        if (!(s_slots[i].flags & kov_notif_published)) continue;
        *out_handle = s_slots[i].handle;
        status = kov_ok;
        break;
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

// The mirror of Ovsys_Notif_GetPrevious, walking towards the newest end with the same status
// values.
eOvStatus Ovsys_Notif_GetNext(uint32_t handle, uint32_t *out_handle) {
    if (!out_handle) return kov_invalid_param;
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    eOvStatus status = index == NOTIF_INVALID_IDX ? kov_invalid_param : kov_invalid_handle;
    for (uint8_t i = index == NOTIF_INVALID_IDX ? NOTIF_INVALID_IDX : s_slots[index].next;
         i != NOTIF_INVALID_IDX; i = s_slots[i].next) {
        if (!(s_slots[i].flags & kov_notif_published)) continue;
        *out_handle = s_slots[i].handle;
        status = kov_ok;
        break;
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

// Position 0 is the newest. Unpublished notifications are counted too, so the total can exceed
// Ovsys_Notif_GetPublishedCount.
bool Ovsys_Notif_GetPosition(uint32_t handle, uint32_t *out_position, uint32_t *out_count) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    uint32_t position = 0, count = 0;
    bool found = false;
    for (uint8_t i = s_alloc_tail; i != NOTIF_INVALID_IDX; i = s_slots[i].prev) {
        if (i == index) {
            position = count;
            found = true;
        }
        count++;
    }
    // For a dead handle the position is left untouched, but the count is still written.
    if (found && out_position) *out_position = position;
    if (out_count) *out_count = count;
    Ov_Vos_MutexMustUnlock(&s_lock);
    return found;
}

uint8_t Ovsys_Notif_GetPublishedCount() {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t count = s_published;
    Ov_Vos_MutexMustUnlock(&s_lock);
    return count;
}

uint16_t Ovsys_Notif_GetUnseenCount() {
    Ov_Vos_MutexMustLock(&s_lock);
    uint16_t count = s_unseen;
    Ov_Vos_MutexMustUnlock(&s_lock);
    return count;
}

void Ovsys_Notif_ResetUnseenCount() {
    Ov_Vos_MutexMustLock(&s_lock);
    s_unseen = 0;
    Ov_Vos_MutexMustUnlock(&s_lock);
}

// Returns the oldest match of the current generation, or 0.
uint32_t Ovsys_Notif_FindByUid(uint32_t uid) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint32_t handle = 0;
    for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX && handle == 0; i = s_slots[i].next) {
        if (s_slots[i].uid == uid && s_slots[i].generation == s_generation)
            handle = s_slots[i].handle;
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return handle;
}

// kov_invalid_handle means a duplicate was found. A dead handle and a notification without a date
// give kov_ok, as does one without a match.
eOvStatus Ovsys_Notif_IsDuplicate(uint32_t handle) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    eOvStatus status = kov_ok;
    if (index != NOTIF_INVALID_IDX && s_slots[index].date != 0) {
        const OvNotifSlot &slot = s_slots[index];
        for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX; i = s_slots[i].next) {
            const OvNotifSlot &other = s_slots[i];
            if (i == index || other.date == 0) continue;
            // The texts themselves are not compared: two equal lengths and an equal checksum
            // decide. Call this after the date and both messages are in, since each of them
            // changes the checksum.
            if (other.primary_length == slot.primary_length &&
                other.secondary_length == slot.secondary_length && other.crc == slot.crc) {
                status = kov_invalid_handle;
                break;
            }
        }
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

eOvStatus Ovsys_Notif_RegisterClient(uint32_t queue, uint16_t event_mask) {
    Ov_Vos_MutexMustLock(&s_lock);
    eOvStatus status =
        Ovutil_MsgMgr_RegisterClient(&s_clients, prv_on_client_closed, queue, event_mask);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

eOvStatus Ovsys_Notif_UnregisterClient(uint32_t queue) {
    Ov_Vos_MutexMustLock(&s_lock);
    eOvStatus status = Ovutil_MsgMgr_UnregisterClient(&s_clients, queue);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

// Prints the published notifications from oldest to newest and holds s_lock throughout.
void Ovsys_Notif_Dump() {
    Ov_Vos_MutexMustLock(&s_lock);
    for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX; i = s_slots[i].next) {
        OvNotifSlot &slot = s_slots[i];
        if (!(slot.flags & kov_notif_published)) continue;
        // The lock flag is set during printing, so the flags printed below include it. The saved
        // value is used at the end to put back the state the caller had.
        uint16_t flags_before = slot.flags;
        slot.flags |= kov_notif_locked;
        Ov_DebugLog_PrintText("=============================================");
        Ov_DebugLog_PrintHex("\r\nNotification handle: 0x", slot.handle, 4);
        Ov_DebugLog_PrintDec(" (", (int32_t)slot.handle, 1);
        Ov_DebugLog_PrintText(")\r\n");
        Ov_DebugLog_PrintDec("\r\nNotification category:     ", slot.category, 1);
        Ov_DebugLog_PrintDec("\r\nNotification app icon id:  ", slot.app_icon_id, 1);
        Ov_DebugLog_PrintDec("\r\nNotification uid:          ", (int32_t)slot.uid, 1);
        Ov_DebugLog_PrintHex("\r\nNotification flags:        ", slot.flags, 2);
        Ov_DebugLog_PrintHex("\r\nNotification CRC:          ", slot.crc, 2);
        if (prv_complete(slot, kTextSecondary)) {
            prv_print_text("\r\nSecondary Message length ",
                           "\r\nSecondary Message: ", slot.secondary_length, slot.secondary);
        }
        if (prv_complete(slot, kTextPrimary)) {
            prv_print_text("\r\nPrimary Message length ",
                           "\r\nPrimary Message: ", slot.primary_length, slot.primary);
        }
        if (prv_complete(slot, kTextSubtitle)) {
            prv_print_text("\r\nSubtitle length ", "\r\nSubtitle: ", slot.subtitle_length,
                           slot.subtitle);
        }
        if (slot.date != 0) {
            Ov_DebugLog_PrintDec("\r\nDatetime in seconds (unix epoch): ", (int32_t)slot.date, 1);
            Ov_DebugLog_PrintDec("\r\nRelative time (s): ", (int32_t)prv_age(slot), 1);
        }
        if (prv_complete(slot, kTextAppName)) {
            prv_print_text("\r\nApp Display Name length ",
                           "\r\nApplication Display Name: ", slot.app_name_length,
                           prv_app_name(slot));
        }
        // An action can exist before its label is finished, so the flag and the text are tested
        // separately.
        if (slot.flags & kov_notif_positive_action) {
            if (prv_complete(slot, kTextPositive)) {
                Ov_DebugLog_PrintText("\r\nPositive Action: ");
                Ov_DebugLog_PrintText(slot.positive_label);
            } else {
                Ov_DebugLog_PrintText("\r\n\tPositive Action (no label).\r\n");
            }
        }
        if (slot.flags & kov_notif_negative_action) {
            if (prv_complete(slot, kTextNegative)) {
                Ov_DebugLog_PrintText("\r\nNegative Action: ");
                Ov_DebugLog_PrintText(slot.negative_label);
            } else {
                Ov_DebugLog_PrintText("\r\n\tNegative Action (no label).\r\n");
            }
        }
        Ov_DebugLog_PrintText("\r\nSilent: ");
        Ov_DebugLog_PrintText((slot.flags & kov_notif_silent) ? "true" : "false");
        Ov_DebugLog_PrintNewline();
        slot.flags =
            (uint16_t)((slot.flags & ~kov_notif_locked) | (flags_before & kov_notif_locked));
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
}

bool Ovsys_Notif_HasTextBlock(uint32_t handle) {
    uint32_t index = handle >> kHandleSlotShift;
    return index < kOvNotifSlots && (s_slots[index].flags & kov_notif_owns_text);
}

// Values above the limit are refused before the handle is looked up.
eOvStatus Ovsys_Notif_SetCategory(uint32_t handle, uint8_t category) {
    if (category > kOvNotifMaxCategory) return kov_invalid_param;
    return prv_write(handle, [&](OvNotifSlot &s) { s.category = category; });
}

// Returns -1 for a dead handle, so that category 0 stays distinguishable. prv_read would give 0
// for both.
int32_t Ovsys_Notif_GetCategory(uint32_t handle) {
    Ov_Vos_MutexMustLock(&s_lock);
    const OvNotifSlot *slot = prv_slot(handle);
    int32_t category = slot ? slot->category : -1;
    Ov_Vos_MutexMustUnlock(&s_lock);
    return category;
}

eOvStatus Ovsys_Notif_SetUid(uint32_t handle, uint32_t uid) {
    return prv_write(handle, [&](OvNotifSlot &s) { s.uid = uid; });
}

uint32_t Ovsys_Notif_GetUid(uint32_t handle) {
    return prv_read(handle, [](const OvNotifSlot &s) { return s.uid; });
}

// Set this before the app name arrives: Ovsys_Notif_SetAppDisplayName finds its notifications by
// this key.
eOvStatus Ovsys_Notif_SetAppKey(uint32_t handle, uint32_t app_key) {
    return prv_write(handle, [&](OvNotifSlot &s) { s.app_key = app_key; });
}

uint32_t Ovsys_Notif_GetAppKey(uint32_t handle) {
    return prv_read(handle, [](const OvNotifSlot &s) { return s.app_key; });
}

eOvStatus Ovsys_Notif_SetAppIconId(uint32_t handle, uint8_t icon_id) {
    if (icon_id > kOvNotifMaxAppIconId) return kov_invalid_param;
    return prv_write(handle, [&](OvNotifSlot &s) { s.app_icon_id = icon_id; });
}

uint8_t Ovsys_Notif_GetAppIconId(uint32_t handle) {
    return prv_read(handle, [](const OvNotifSlot &s) { return s.app_icon_id; });
}

// Stores the date without touching the sort time; Ovsys_Notif_UpdateSortTime carries it over.
eOvStatus Ovsys_Notif_SetDate(uint32_t handle, uint32_t date) {
    return prv_write(handle, [&](OvNotifSlot &s) {
        s.date = date;
        // Adds the four bytes of the date, so equal texts with different dates normally do not
        // count as duplicates.
        prv_crc_add(s, &date, sizeof date);
    });
}

uint32_t Ovsys_Notif_GetDate(uint32_t handle) {
    return prv_read(handle, [](const OvNotifSlot &s) { return s.date; });
}

// Changes the value only. The notification keeps its place in the list until Ovsys_Notif_Resort or
// a publish.
eOvStatus Ovsys_Notif_SetSortTime(uint32_t handle, uint32_t sort_time) {
    return prv_write(handle, [&](OvNotifSlot &s) { s.sort_time = sort_time; });
}

eOvStatus Ovsys_Notif_UpdateSortTime(uint32_t handle) {
    return prv_write(handle, [](OvNotifSlot &s) {
        // Category and date must be set before this call, as both are read here. Without a date
        // the sort time becomes 0, and prv_reorder then fills in the current time.
        s.sort_time = s.category == kCategoryNow ? Ov_Vos_TimeGetUtc(nullptr) : s.date;
    });
}

uint32_t Ovsys_Notif_GetSortTime(uint32_t handle) {
    return prv_read(handle, [](const OvNotifSlot &s) { return s.sort_time; });
}

uint32_t Ovsys_Notif_GetAge(uint32_t handle) {
    return prv_read(handle, [](const OvNotifSlot &s) { return prv_age(s); });
}

eOvStatus Ovsys_Notif_SetActions(uint32_t handle, bool positive, bool negative) {
    return prv_write(handle, [&](OvNotifSlot &s) {
        // Both flags are cleared first, so the call replaces the earlier choice instead of adding
        // to it.
        s.flags = (uint16_t)(s.flags & ~(kov_notif_positive_action | kov_notif_negative_action));
        if (positive) s.flags |= kov_notif_positive_action;
        if (negative) s.flags |= kov_notif_negative_action;
    });
}

eOvStatus Ovsys_Notif_GetActions(uint32_t handle, bool *out_positive, bool *out_negative) {
    if (!out_positive || !out_negative) return kov_invalid_param;
    // Reads through prv_write because that reports a dead handle by its status. The two outputs
    // then stay untouched.
    return prv_write(handle, [&](OvNotifSlot &s) {
        *out_positive = s.flags & kov_notif_positive_action;
        *out_negative = s.flags & kov_notif_negative_action;
    });
}

eOvStatus Ovsys_Notif_SetSilent(uint32_t handle, bool silent) {
    return prv_set_flag(handle, kov_notif_silent, silent);
}

bool Ovsys_Notif_IsSilent(uint32_t handle) {
    return prv_get_flag(handle, kov_notif_silent);
}

// The flag does not hold back Ovsys_Notif_Publish. It asks Ovsys_Notif_SetAppDisplayName to
// publish the notification once the name is complete.
eOvStatus Ovsys_Notif_SetWaitAppName(uint32_t handle, bool wait) {
    return prv_set_flag(handle, kov_notif_wait_app_name, wait);
}

bool Ovsys_Notif_IsWaitingAppName(uint32_t handle) {
    return prv_get_flag(handle, kov_notif_wait_app_name);
}

// Can only be set here; it is clear again when the slot is given out anew.
eOvStatus Ovsys_Notif_SetFlag10(uint32_t handle) {
    return prv_set_flag(handle, kov_notif_flag10, true);
}

eOvStatus Ovsys_Notif_SetFlag11(uint32_t handle, bool value) {
    return prv_set_flag(handle, kov_notif_flag11, value);
}

eOvStatus Ovsys_Notif_SetFlag14(uint32_t handle, bool value) {
    return prv_set_flag(handle, kov_notif_flag14, value);
}

bool Ovsys_Notif_GetFlag10(uint32_t handle) {
    return prv_get_flag(handle, kov_notif_flag10);
}

bool Ovsys_Notif_GetFlag11(uint32_t handle) {
    return prv_get_flag(handle, kov_notif_flag11);
}

bool Ovsys_Notif_GetFlag14(uint32_t handle) {
    return prv_get_flag(handle, kov_notif_flag14);
}

bool Ovsys_Notif_HasAppDisplayName(uint32_t handle) {
    return prv_get_flag(handle, kov_notif_app_name);
}

eOvStatus Ovsys_Notif_SetPrimaryMessage(uint32_t handle, uint16_t total_length, uint16_t offset,
                                        const char *chunk, uint16_t chunk_length) {
    return prv_chunk(handle, kTextPrimary, total_length, offset, chunk, chunk_length);
}

// Null unless the notification is locked and the message is finished; the same holds for the other
// getters that return text pointers.
const char *Ovsys_Notif_GetPrimaryMessage(uint32_t handle) {
    return prv_locked_text(handle, kTextPrimary);
}

eOvStatus Ovsys_Notif_CopyPrimaryMessage(uint32_t handle, char *buffer, uint32_t size) {
    return prv_copy_text(handle, kTextPrimary, buffer, size);
}

eOvStatus Ovsys_Notif_SetSecondaryMessage(uint32_t handle, uint16_t total_length, uint16_t offset,
                                          const char *chunk, uint16_t chunk_length) {
    return prv_chunk(handle, kTextSecondary, total_length, offset, chunk, chunk_length);
}

const char *Ovsys_Notif_GetSecondaryMessage(uint32_t handle) {
    return prv_locked_text(handle, kTextSecondary);
}

eOvStatus Ovsys_Notif_CopySecondaryMessage(uint32_t handle, char *buffer, uint32_t size) {
    return prv_copy_text(handle, kTextSecondary, buffer, size);
}

eOvStatus Ovsys_Notif_SetSubtitle(uint32_t handle, uint16_t total_length, uint16_t offset,
                                  const char *chunk, uint16_t chunk_length) {
    return prv_chunk(handle, kTextSubtitle, total_length, offset, chunk, chunk_length);
}

const char *Ovsys_Notif_GetSubtitle(uint32_t handle) {
    return prv_locked_text(handle, kTextSubtitle);
}

// Does the work of prv_chunk itself, so that the action flag is set under the same lock as the
// label.
eOvStatus Ovsys_Notif_SetActionLabel(uint32_t handle, bool positive, uint16_t total_length,
                                     uint16_t offset, const char *chunk, uint16_t chunk_length) {
    Ov_Vos_MutexMustLock(&s_lock);
    uint8_t index = prv_index(handle);
    bool ok =
        index != NOTIF_INVALID_IDX && prv_set_text(index, positive ? kTextPositive : kTextNegative,
                                                   total_length, offset, chunk, chunk_length);
    // Set from the first accepted chunk on, so the action is known while its label is still coming
    // in.
    if (ok)
        s_slots[index].flags |= positive ? kov_notif_positive_action : kov_notif_negative_action;
    Ov_Vos_MutexMustUnlock(&s_lock);
    return ok ? kov_ok : kov_invalid_param;
}

const char *Ovsys_Notif_GetActionLabel(uint32_t handle, bool positive) {
    return prv_locked_text(handle, positive ? kTextPositive : kTextNegative);
}

// Gives the chunk to each notification it reaches with this app key and no name yet. The status is
// kov_ok even when none matches.
eOvStatus Ovsys_Notif_SetAppDisplayName(uint32_t app_key, uint16_t total_length, uint16_t offset,
                                        const char *chunk, uint16_t chunk_length) {
    Ov_Vos_MutexMustLock(&s_lock);
    eOvStatus status = kov_ok;
    for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX; i = s_slots[i].next) {
        OvNotifSlot &slot = s_slots[i];
        if (slot.app_key != app_key || (slot.flags & kov_notif_app_name)) continue;
        // This may evict another notification to get a block, but never slot i, so the link used
        // to continue the walk stays valid. A failure is remembered and the others are still
        // served.
        if (!prv_set_text(i, kTextAppName, total_length, offset, chunk, chunk_length)) {
            status = kov_invalid_param;
            continue;
        }
        // More chunks are needed; the flag is set and a waiting notification published only once
        // the whole name is in.
        if (!prv_complete(slot, kTextAppName)) continue;
        slot.flags |= kov_notif_app_name;
        if (slot.flags & kov_notif_wait_app_name) {
            // Cleared before publishing so that the notification is not published a second time on
            // account of its name.
            slot.flags &= (uint16_t)~kov_notif_wait_app_name;
            prv_publish(i);
        }
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

const char *Ovsys_Notif_GetAppDisplayName(uint32_t handle) {
    return prv_locked_text(handle, kTextAppName);
}

// Copies a name already known for the same app key to the notifications that lack it, not just to
// the one given. Finding no name is not an error. Waiting notifications keep their wait flag and
// are not published.
eOvStatus Ovsys_Notif_ShareAppName(uint32_t handle) {
    Ov_Vos_MutexMustLock(&s_lock);
    const OvNotifSlot *slot = prv_slot(handle);
    if (!slot) {
        Ov_Vos_MutexMustUnlock(&s_lock);
        return kov_invalid_param;
    }
    uint32_t app_key = slot->app_key;
    const char *name = nullptr;
    for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX && !name; i = s_slots[i].next) {
        if (s_slots[i].app_key == app_key && (s_slots[i].flags & kov_notif_app_name))
            name = prv_app_name(s_slots[i]);
    }
    eOvStatus status = kov_ok;
    if (name) {
        // The name is copied out first because giving a block to another notification may evict
        // the one it came from.
        char copy[kOvNotifAppNameCapacity + 1];
        snprintf(copy, sizeof copy, "%s", name);
        uint16_t length = (uint16_t)strlen(copy);
        for (uint8_t i = s_alloc_head; i != NOTIF_INVALID_IDX; i = s_slots[i].next) {
            OvNotifSlot &other = s_slots[i];
            if (other.app_key != app_key || (other.flags & kov_notif_app_name)) continue;
            // Drops a partly received name, so that the copy below starts as a new text at offset
            // 0.
            prv_set_length(other, kTextAppName, 0);
            s_complete[i] &= (uint8_t)~prv_bit(kTextAppName);
            // The whole name goes in as one chunk, so it is finished at once unless no block can
            // be had.
            if (prv_set_text(i, kTextAppName, length, 0, copy, length) &&
                prv_complete(other, kTextAppName)) {
                other.flags |= kov_notif_app_name;
            } else {
                status = kov_invalid_param;
            }
        }
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}
