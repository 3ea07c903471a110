// Notification store: up to 30 phone notifications received attribute by attribute.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvNotifSlots = 30;
constexpr uint8_t NOTIF_INVALID_IDX = 255;

// Message class of the store's events; the payload is the u32 handle.
constexpr int16_t kov_msg_notification = 34;
constexpr uint16_t kOvNotifEventNew = 1;
constexpr uint16_t kOvNotifEventRemoved = 2;
constexpr uint16_t kOvNotifEventNewCategory1 = 4;
constexpr uint16_t kOvNotifEventRemovedCategory1 = 8;

// Text capacities in bytes (without the terminator).
constexpr uint16_t kOvNotifPrimaryCapacity = 80;
constexpr uint16_t kOvNotifSecondaryCapacity = 508;
constexpr uint16_t kOvNotifSubtitleCapacity = 50;
constexpr uint16_t kOvNotifActionLabelCapacity = 16;
constexpr uint16_t kOvNotifAppNameCapacity = 16;

constexpr uint8_t kOvNotifMaxCategory = 11;
constexpr uint8_t kOvNotifMaxAppIconId = 22;

// Slot flags.
enum eOvNotifFlag : uint16_t {
    kov_notif_published = 0x0001,
    kov_notif_allocated = 0x0004,
    kov_notif_locked = 0x0008, // texts are readable; the notification is not freed
    kov_notif_positive_action = 0x0010,
    kov_notif_negative_action = 0x0020,
    kov_notif_expired = 0x0040, // freed as soon as it is unlocked
    kov_notif_shared_block = 0x0080,
    kov_notif_silent = 0x0100,
    kov_notif_owns_text = 0x0200,
    kov_notif_flag10 = 0x0400,
    kov_notif_flag11 = 0x0800,
    kov_notif_app_name = 0x1000,
    kov_notif_wait_app_name = 0x2000, // published when the app display name arrives
    kov_notif_flag14 = 0x4000,
    kov_notif_evictable = 0x8000, // its text block may go to another notification
};

// One notification. The length words are 0 while a text is absent, capacity + 1 while it is
// being received, and its byte count + 1 once complete.
struct OvNotifSlot {
    uint32_t handle; // 0 = free
    uint8_t next;    // toward newer (the free list uses it too)
    uint8_t prev;    // toward older
    uint16_t flags;
    uint8_t category;
    uint16_t primary_length;
    uint16_t secondary_length;
    uint16_t subtitle_length;
    int16_t positive_label_length;
    int16_t negative_label_length;
    uint16_t app_name_length;
    uint8_t app_icon_id;
    uint16_t crc; // over the primary and secondary messages and the date
    uint32_t uid;
    uint32_t generation;
    uint32_t creation_ms; // millisecond tick
    uint32_t date;        // POSIX seconds, 0 = none
    uint32_t sort_time;   // POSIX seconds
    uint32_t app_key;     // groups the notifications of one app
    char *primary;
    char *secondary;
    char *positive_label;
    char *negative_label;
    char *subtitle;
};

// Start-up: creates the text pool and both locks; failures are fatal.
void Ovsys_Notification_Init();
void Ovsys_Notif_Init();
void Ovsys_Notif_PoolInit();
void Ovsys_Notif_Deinit();

// A new notification (the oldest unlocked one makes room when all 30 are taken); 0 when every
// slot is locked.
uint32_t Ovsys_Notif_NotificationGet(uint32_t uid);
// Sorts it in by its sort time, counts it published and announces it; 1 for a bad handle.
eOvStatus Ovsys_Notif_Publish(uint32_t handle);
eOvStatus Ovsys_Notif_Resort(uint32_t handle);
// Frees it with a removal event; a locked one is only marked expired (7).
eOvStatus Ovsys_Notif_Remove(uint32_t handle);
void Ovsys_Notif_RemoveAll();
// 4 when the lock flag already has that value; unlocking an expired notification frees it.
eOvStatus Ovsys_Notif_SetLocked(uint32_t handle, uint8_t locked);
// Frees expired notifications, category-1 ones older than 20 s and dated ones older than a day;
// the lock's status when it is busy.
eOvStatus Ovsys_Notif_CheckTimeout();

// The newest published notification, 0 when none.
uint32_t Ovsys_Notif_GetLatest();
// The nearest published notification older (newer) than the given one; 7 when none.
eOvStatus Ovsys_Notif_GetPrevious(uint32_t handle, uint32_t *out_handle);
eOvStatus Ovsys_Notif_GetNext(uint32_t handle, uint32_t *out_handle);
// Position from the newest (0) over all allocated notifications, and their number.
bool Ovsys_Notif_GetPosition(uint32_t handle, uint32_t *out_position, uint32_t *out_count);
uint8_t Ovsys_Notif_GetPublishedCount();
uint16_t Ovsys_Notif_GetUnseenCount();
void Ovsys_Notif_ResetUnseenCount();
uint32_t Ovsys_Notif_FindByUid(uint32_t uid);
// 7 when another dated notification has the same message lengths and CRC, else 0.
eOvStatus Ovsys_Notif_IsDuplicate(uint32_t handle);
eOvStatus Ovsys_Notif_RegisterClient(uint32_t queue, uint16_t event_mask);
eOvStatus Ovsys_Notif_UnregisterClient(uint32_t queue);
void Ovsys_Notif_Dump();
bool Ovsys_Notif_HasTextBlock(uint32_t handle);

// Attributes: setters answer 0 or 1 (bad handle or value), getters the value or 0.
eOvStatus Ovsys_Notif_SetCategory(uint32_t handle, uint8_t category);
int32_t Ovsys_Notif_GetCategory(uint32_t handle); // -1 for a bad handle
eOvStatus Ovsys_Notif_SetUid(uint32_t handle, uint32_t uid);
uint32_t Ovsys_Notif_GetUid(uint32_t handle);
eOvStatus Ovsys_Notif_SetAppKey(uint32_t handle, uint32_t app_key);
uint32_t Ovsys_Notif_GetAppKey(uint32_t handle);
eOvStatus Ovsys_Notif_SetAppIconId(uint32_t handle, uint8_t icon_id);
uint8_t Ovsys_Notif_GetAppIconId(uint32_t handle);
eOvStatus Ovsys_Notif_SetDate(uint32_t handle, uint32_t date);
uint32_t Ovsys_Notif_GetDate(uint32_t handle);
eOvStatus Ovsys_Notif_SetSortTime(uint32_t handle, uint32_t sort_time);
// Now for category 5, the date otherwise.
eOvStatus Ovsys_Notif_UpdateSortTime(uint32_t handle);
uint32_t Ovsys_Notif_GetSortTime(uint32_t handle);
// Current UTC seconds minus the sort time; 0 when the sort time lies ahead.
uint32_t Ovsys_Notif_GetAge(uint32_t handle);
eOvStatus Ovsys_Notif_SetActions(uint32_t handle, bool positive, bool negative);
eOvStatus Ovsys_Notif_GetActions(uint32_t handle, bool *out_positive, bool *out_negative);
eOvStatus Ovsys_Notif_SetSilent(uint32_t handle, bool silent);
bool Ovsys_Notif_IsSilent(uint32_t handle);
eOvStatus Ovsys_Notif_SetWaitAppName(uint32_t handle, bool wait);
bool Ovsys_Notif_IsWaitingAppName(uint32_t handle);
eOvStatus Ovsys_Notif_SetFlag10(uint32_t handle);
eOvStatus Ovsys_Notif_SetFlag11(uint32_t handle, bool value);
eOvStatus Ovsys_Notif_SetFlag14(uint32_t handle, bool value);
bool Ovsys_Notif_GetFlag10(uint32_t handle);
bool Ovsys_Notif_GetFlag11(uint32_t handle);
bool Ovsys_Notif_GetFlag14(uint32_t handle);
bool Ovsys_Notif_HasAppDisplayName(uint32_t handle);

// Texts arrive in chunks: total_length is the whole text's length, offset where the chunk goes.
// A text is complete once a chunk reaches its end (or the capacity); it is then cut to whole
// characters, loses every U+FE0F and, for texts with an ellipsis that were cut, ends in "...".
// Readers get the texts only while the notification is locked; the copies work at any time.
eOvStatus Ovsys_Notif_SetPrimaryMessage(uint32_t handle, uint16_t total_length, uint16_t offset,
                                        const char *chunk, uint16_t chunk_length);
const char *Ovsys_Notif_GetPrimaryMessage(uint32_t handle);
eOvStatus Ovsys_Notif_CopyPrimaryMessage(uint32_t handle, char *buffer, uint32_t size);
eOvStatus Ovsys_Notif_SetSecondaryMessage(uint32_t handle, uint16_t total_length, uint16_t offset,
                                          const char *chunk, uint16_t chunk_length);
const char *Ovsys_Notif_GetSecondaryMessage(uint32_t handle);
eOvStatus Ovsys_Notif_CopySecondaryMessage(uint32_t handle, char *buffer, uint32_t size);
eOvStatus Ovsys_Notif_SetSubtitle(uint32_t handle, uint16_t total_length, uint16_t offset,
                                  const char *chunk, uint16_t chunk_length);
const char *Ovsys_Notif_GetSubtitle(uint32_t handle);
// Also sets the action's flag.
eOvStatus Ovsys_Notif_SetActionLabel(uint32_t handle, bool positive, uint16_t total_length,
                                     uint16_t offset, const char *chunk, uint16_t chunk_length);
const char *Ovsys_Notif_GetActionLabel(uint32_t handle, bool positive);
// Stores the name for every notification of the app key that has none yet and publishes those
// that waited for it.
eOvStatus Ovsys_Notif_SetAppDisplayName(uint32_t app_key, uint16_t total_length, uint16_t offset,
                                        const char *chunk, uint16_t chunk_length);
const char *Ovsys_Notif_GetAppDisplayName(uint32_t handle);
// Copies the name of the first notification of the same app key that has one to the others.
eOvStatus Ovsys_Notif_ShareAppName(uint32_t handle);
