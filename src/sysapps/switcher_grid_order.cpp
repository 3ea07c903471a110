// The app grid's order: local app ids in the user's order, kept as a file of app UUIDs.
#include "sysapps/switcher_grid_order_private.h"

#include <cstdio>
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "gui/ov_gui.h"
#include "util/ovutil_uuid.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"

namespace {

// A line holds a UUID; longer lines are read in pieces of this size less one.
constexpr int kLineBuffer = 40;

void prv_check(const tOvSwitcherGridOrder *list) {
    OV_ASSERT_FATAL(list != nullptr);
}

bool prv_contains(const tOvSwitcherGridOrder *list, uint32_t app_id) {
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->app_id[i] == app_id) return true;
    return false;
}

// Going backwards from the end handles both "\n" and the "\r\n" that Save writes: "ab\r\n" shrinks
// from 4 characters to 2. An empty line is left as it is.
void prv_strip_line_end(char *line) {
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\r' || line[n - 1] == '\n')) line[--n] = '\0';
}

} // namespace

void Switcher_GridOrder_Load(tOvSwitcherGridOrder *list) {
    prv_check(list);
    // Zeroed before any file is opened, so a caller gets an empty list, not stale ids, when
    // neither file opens.
    list->count = 0;
    FILE *file = Ov_Vfs_Fopen(kSwitcherGridOrderPath, "r");
    // The default is tried only when the user's file can't be opened; a user's file without one
    // usable line still gives an empty list.
    if (!file) file = Ov_Vfs_Fopen(kSwitcherGridOrderDefaultPath, "r");
    if (!file) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return;
    }
    char line[kLineBuffer];
    // The count is tested before reading, so a full list ends the loop. Skipped lines use up no
    // place: with 3 lines whose second is rejected, the third lands at index 1.
    while (list->count < kSwitcherGridOrderMax && fgets(line, sizeof line, file)) {
        prv_strip_line_end(line);
        OvUuid uuid;
        uint32_t app_id = 0;
        if (!OvUtil_Uuid_FromString(line, &uuid)) continue;
        // A UUID that gives no local id is dropped here, so the next Save no longer writes it.
        if (Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) != kov_ok) continue;
        if (prv_contains(list, app_id)) continue;
        list->app_id[list->count++] = static_cast<uint8_t>(app_id);
    }
    fclose(file);
}

void Switcher_GridOrder_Save(const tOvSwitcherGridOrder *list) {
    prv_check(list);
    // The count is a byte and could hold up to 255, but the array has 100 places; the loop below
    // relies on this bound.
    OV_ASSERT_FATAL(list->count <= kSwitcherGridOrderMax);
    // The whole file is replaced at once, so a kill while saving keeps the previous order.
    // The folder is made on the first save of a fresh watch.
    sOvUtilFileReplace replace;
    if (OvUtil_FileSystem_EnsureDirectory(kSwitcherGridOrderPath) != 0 ||
        OvUtil_File_ReplaceBegin(&replace, kSwitcherGridOrderPath) != 0) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return;
    }
    for (uint32_t i = 0; i < list->count; ++i) {
        OvUuid uuid;
        // An app without a UUID loses its line only; the others are still written in order.
        if (Ovsys_Appmgr_GetAppUuid(list->app_id[i], &uuid) != kov_ok) {
            OV_ASSERT_REPORT(kOvGuiAssertType, "false");
            continue;
        }
        // The 2 extra bytes take the "\r\n" appended below.
        char text[kOvUuidTextSize + 2];
        OvUtil_Uuid_ToString(&uuid, text);
        strcat(text, "\r\n");
        OvUtil_File_ReplaceWrite(&replace, text, static_cast<uint32_t>(strlen(text)));
    }
    if (OvUtil_File_ReplaceCommit(&replace) != 0) OV_ASSERT_REPORT(kOvGuiAssertType, "false");
}

// For example, list {5, 9, 3} with set {3, 5, 7} becomes {5, 3, 7}: kept ids hold their relative
// order and 7 is appended.
void Switcher_GridOrder_Reconcile(tOvSwitcherGridOrder *list, const tOvUtilBits128 *apps) {
    prv_check(list);
    OV_ASSERT_FATAL(apps != nullptr);
    tOvUtilBits128 remaining = *apps;
    uint32_t i = 0;
    while (i < list->count) {
        uint8_t id = list->app_id[i];
        if (OvUtil_Bits128_Test(apps, id)) {
            // What stays set after the loop is exactly the ids the list lacks, so the appending
            // below adds no duplicates.
            OvUtil_Bits128_ClearBit(&remaining, id);
            ++i;
            continue;
        }
        // The next id moves into index i, so i must not advance or that id would go unchecked. For
        // the last entry the length is 0.
        memmove(&list->app_id[i], &list->app_id[i + 1], list->count - i - 1);
        list->count--;
    }
    // Ids are taken from the lowest up, so when the list fills, the highest ones are left out.
    for (int32_t id = OvUtil_Bits128_FindNextSet(&remaining, 0);
         id >= 0 && list->count < kSwitcherGridOrderMax;
         id = OvUtil_Bits128_FindNextSet(&remaining, static_cast<uint32_t>(id) + 1)) {
        list->app_id[list->count++] = static_cast<uint8_t>(id);
    }
}

uint8_t Switcher_GridOrder_GetCount(const tOvSwitcherGridOrder *list) {
    prv_check(list);
    return list->count;
}

uint32_t Switcher_GridOrder_GetAppId(const tOvSwitcherGridOrder *list, uint8_t index,
                                     uint32_t *out_app_id) {
    prv_check(list);
    // On failure the output is not written.
    if (index >= list->count || !out_app_id) return kov_invalid_param;
    *out_app_id = list->app_id[index];
    return kov_ok;
}

void Switcher_GridOrder_Clear(tOvSwitcherGridOrder *list) {
    prv_check(list);
    list->count = 0;
}

// Duplicates are not checked here, unlike in Load; a list being rebuilt must be cleared first.
uint32_t Switcher_GridOrder_Append(tOvSwitcherGridOrder *list, uint32_t app_id) {
    prv_check(list);
    if (list->count >= kSwitcherGridOrderMax) return kov_invalid_param;
    list->app_id[list->count++] = static_cast<uint8_t>(app_id);
    return kov_ok;
}
