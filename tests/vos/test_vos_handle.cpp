// Handle tables: generations, owners and quotas, shared handles, delete callbacks, clean-up.
#include <gtest/gtest.h>

#include <string>

#include "support/capture.h"
#include "vos/ov_handle.h"
#include "vos/ovsys_resource_mgr.h"

namespace {

// 5 and 6 act as ordinary apps, bound by quotas and kept to their own handles. 112 and 120 have
// system rights: they reach other apps' handles and may create shared ones. The tests also use 0
// and 127, which are refused as owners.
constexpr uint32_t kApp = 5, kOtherApp = 6, kSystem = 112, kSystemApp = 120;

// The resource is itself an int counter, so each test can see how often the delete callback ran
// for it.
uint32_t count_delete(void *resource) {
    ++*(int *)resource;
    return kov_ok;
}

// Tables live for the whole program (they join a process-wide chain), so each test has its own.
struct Table {
    sOvHandleSlot slots[8];
    sOvHandleTable table;
};

} // namespace

TEST(VosHandle, StaleHandlesAreRefusedAfterTheirSlotIsReused) {
    static Table t;
    ASSERT_EQ(Ov_Handle_Init(&t.table, t.slots, 8, 4, 8, 0, "stale"), kov_ok);
    int resource = 0;
    tOvHandle first = Ov_Handle_Create(&t.table, &resource, kApp, 3, 0, count_delete);
    // A handle is the generation times 512 plus the slot index plus 1, so 0 is never a valid one.
    // Slot 0 gives 1 at generation 0 and 513 at generation 1.
    EXPECT_EQ(first, 1); // slot 0, generation 0
    EXPECT_EQ(Ov_Handle_GetResource(&t.table, first, kApp, 3), &resource);
    EXPECT_EQ(Ov_Handle_Delete(&t.table, first, kApp), kov_ok);
    EXPECT_EQ(resource, 1);

    // The free list hands out slot 1 next; slot 0 comes back with generation 1.
    int other = 0;
    tOvHandle next = Ov_Handle_Create(&t.table, &other, kApp, 3, 0, nullptr);
    EXPECT_EQ(next, 2);
    tOvHandle reused = 0;
    // "next" holds slot 1, so six creations use up slots 2 to 7 and the seventh gets slot 0 again.
    // The system id is used because these seven handles exceed the per-app limit of 4, which would
    // stop kApp.
    for (int i = 0; i < 7 && reused != 513; i++) {
        reused = Ov_Handle_Create(&t.table, &other, kSystem, 3, 0, nullptr);
    }
    EXPECT_EQ(reused, 513);
    EXPECT_EQ(Ov_Handle_GetResource(&t.table, first, kSystem, 3), nullptr);
    EXPECT_EQ(Ov_Handle_Validate(&t.table, first, kApp, 3), kov_invalid_handle);
    EXPECT_EQ(Ov_Handle_GetOwner(&t.table, first), kOvAppIdNone);
    EXPECT_EQ(Ov_Handle_GetType(&t.table, first), 0);
    // Even a system app cannot delete through the stale number, so the slot's new handle survives.
    EXPECT_EQ(Ov_Handle_Delete(&t.table, first, kSystem), kov_invalid_handle);
    EXPECT_EQ(resource, 1); // the callback ran once only
    EXPECT_EQ(Ov_Handle_GetOwner(&t.table, reused), kSystem);
    // Zero, a negative number, and two numbers whose slots lie beyond the eight in the table: 9
    // would mean slot index 8.
    for (tOvHandle bad : {0, -2, 0x1FF, 9}) {
        EXPECT_EQ(Ov_Handle_GetResource(&t.table, bad, kSystem, 0), nullptr) << bad;
    }
}

TEST(VosHandle, OwnersQuotasAndSharing) {
    static Table t;
    Ov_Handle_Init(&t.table, t.slots, 8, 1, 8, 0, "owners");
    int resource = 0;
    tOvHandle app = Ov_Handle_Create(&t.table, &resource, kApp, 5, 0, nullptr);
    ASSERT_GT(app, 0);
    // Seven slots are still free; it is the limit of one handle per app that refuses this.
    EXPECT_EQ(Ov_Handle_Create(&t.table, &resource, kApp, 5, 0, nullptr), kOvHandleErrFull);
    // The app is also over its limit here, yet the error names the sharing, so that rule is
    // checked first.
    EXPECT_EQ(Ov_Handle_Create(&t.table, &resource, kApp, 5, 1, nullptr), kOvHandleErrShared);
    // A null resource is reported with the same error as an unacceptable owner.
    EXPECT_EQ(Ov_Handle_Create(&t.table, nullptr, kApp, 5, 0, nullptr), kOvHandleErrBadOwner);
    EXPECT_EQ(Ov_Handle_Create(&t.table, &resource, 127, 5, 0, nullptr), kOvHandleErrBadOwner);
    EXPECT_EQ(Ov_Handle_Create(&t.table, &resource, 0, 5, 0, nullptr), kOvHandleErrBadOwner);

    // A private handle resolves for its owner and the system apps only; a shared one for all.
    tOvHandle shared = Ov_Handle_Create(&t.table, &resource, kSystem, 5, 1, nullptr);
    ASSERT_GT(shared, 0);
    struct Case {
        tOvHandle handle;
        uint32_t app;
        bool resolves;
    } cases[] = {
        {app, kApp, true},       {app, kOtherApp, false},
        {app, kSystemApp, true}, {app, 127, false},
        {app, 0, false},         {shared, kOtherApp, true},
        {shared, kApp, true},    {shared, kSystemApp, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Ov_Handle_GetResource(&t.table, c.handle, c.app, 5) != nullptr, c.resolves)
            << c.handle << " for " << c.app;
    }
    // A foreign app's look-up does not open the slot to it later either.
    EXPECT_EQ(Ov_Handle_GetResource(&t.table, app, kOtherApp, 5), nullptr);

    // A foreign private handle looks invalid to the caller, whereas a shared one, which the caller
    // can resolve, gives kov_not_permitted.
    EXPECT_EQ(Ov_Handle_Delete(&t.table, app, kOtherApp), kov_invalid_handle);
    EXPECT_EQ(Ov_Handle_Delete(&t.table, shared, kApp), kov_not_permitted);
    EXPECT_EQ(Ov_Handle_Delete(&t.table, app, kSystemApp), kov_ok);
    EXPECT_EQ(Ov_Handle_Delete(&t.table, shared, kSystemApp), kov_ok);
    EXPECT_EQ(Ov_Handle_GetInUse(&t.table), 0);
    // This is a high-water mark: it stays at 2 after both handles are gone.
    EXPECT_EQ(Ov_Handle_GetMaxUsed(&t.table), 2);
    EXPECT_EQ(Ov_Handle_GetAppCount(&t.table, kApp), 0);
}

TEST(VosHandle, TypesMatchExactlyOrThroughTypeZero) {
    static Table t;
    Ov_Handle_Init(&t.table, t.slots, 8, 8, 8, 0, "types");
    int resource = 0;
    tOvHandle typed = Ov_Handle_Create(&t.table, &resource, kApp, 5, 0, nullptr);
    tOvHandle untyped = Ov_Handle_Create(&t.table, &resource, kApp, 0, 0, nullptr);
    EXPECT_NE(Ov_Handle_GetResource(&t.table, typed, kApp, 5), nullptr);
    EXPECT_EQ(Ov_Handle_GetResource(&t.table, typed, kApp, 7), nullptr);
    // A handle made with type 0 answers to any requested type, while a typed one answers only to
    // its own type or to 0.
    EXPECT_NE(Ov_Handle_GetResource(&t.table, untyped, kApp, 7), nullptr);

    tOvHandle other = Ov_Handle_Create(&t.table, &resource, kOtherApp, 5, 0, nullptr);
    // The search begins after the given handle, with 0 meaning from the start. kOvAppIdNone
    // accepts any owner and type 0 any type.
    EXPECT_EQ(Ov_Handle_FindNext(&t.table, 0, kOvAppIdNone, 0), typed);
    EXPECT_EQ(Ov_Handle_FindNext(&t.table, typed, kOvAppIdNone, 5), other);
    EXPECT_EQ(Ov_Handle_FindNext(&t.table, 0, kOtherApp, 0), other);
    EXPECT_EQ(Ov_Handle_FindNext(&t.table, other, kOvAppIdNone, 0), 0);
    EXPECT_EQ(Ov_Handle_FromSlot(&t.table, 1), untyped);
    // A slot that holds no handle gives 0.
    EXPECT_EQ(Ov_Handle_FromSlot(&t.table, 5), 0);
}

TEST(VosHandle, CleanupDeletesEveryHandleOfTheAppAndRunsEachCallbackOnce) {
    static Table t;
    Ov_Handle_Init(&t.table, t.slots, 8, 4, 8, 0, "cleanup");
    int counts[4] = {};
    for (int i = 0; i < 3; i++) {
        ASSERT_GT(Ov_Handle_Create(&t.table, &counts[i], kApp, 1, 0, count_delete), 0);
    }
    tOvHandle kept = Ov_Handle_Create(&t.table, &counts[3], kOtherApp, 1, 0, count_delete);
    EXPECT_EQ(Ov_Handle_GetAppCount(&t.table, kApp), 3);

    // The table registered its clean-up with the resource manager when it was set up.
    EXPECT_EQ(Ovsys_ResourceMgr_AppExited(kApp), kov_ok);
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 3);
    EXPECT_EQ(counts[3], 0);
    EXPECT_EQ(Ov_Handle_GetAppCount(&t.table, kApp), 0);
    EXPECT_EQ(Ov_Handle_GetInUse(&t.table), 1);
    // A second clean-up finds nothing to delete and still succeeds; the unchanged sum shows that
    // no callback ran again.
    EXPECT_EQ(Ov_Handle_CleanupHandlesForApp(kApp, &t.table), kov_ok);
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 3);
    EXPECT_NE(Ov_Handle_GetResource(&t.table, kept, kOtherApp, 1), nullptr);
}

TEST(VosHandle, AnEleventhOwnerIsRefusedUntilAnOwnerRecordIsFree) {
    static struct {
        sOvHandleSlot slots[20];
        sOvHandleTable table;
    } t;
    Ov_Handle_Init(&t.table, t.slots, 20, 2, 20, 0, "owners");
    int resource = 0;
    tOvHandle first = 0;
    // Ten apps with one handle each use up the owner records while half of the 20 slots are still
    // free, so the refusal below is not about slots.
    for (uint32_t app = 1; app <= 10; app++) {
        tOvHandle h = Ov_Handle_Create(&t.table, &resource, app, 1, 0, nullptr);
        ASSERT_GT(h, 0) << app;
        if (app == 1) first = h;
    }
    EXPECT_EQ(Ov_Handle_Create(&t.table, &resource, 11, 1, 0, nullptr), kOvHandleErrFull);
    // App 10 already has an owner record and is below its limit of 2, so it may still create.
    EXPECT_GT(Ov_Handle_Create(&t.table, &resource, 10, 1, 0, nullptr), 0);
    // This was app 1's only handle, so deleting it also frees the owner record that app 11 then
    // takes.
    Ov_Handle_Delete(&t.table, first, 1);
    EXPECT_GT(Ov_Handle_Create(&t.table, &resource, 11, 1, 0, nullptr), 0);
}

TEST(VosHandle, DumpListsOwnersAndSlots) {
    auto run = ovtest::run_captured([] {
        static Table t;
        Ov_Handle_Init(&t.table, t.slots, 8, 4, 8, 0, "dumped");
        static int resource;
        Ov_Handle_Create(&t.table, &resource, kApp, 9, 0, nullptr);
        Ov_Handle_DumpAll("dumped");
    });
    // The expected text stops at the resource's number sign because the address after it changes
    // from run to run.
    EXPECT_NE(run.out.find("Handles: dumped\r\n"
                           "Number of handles: 8, in use: 1, max used: 1, max app: 4  \r\n"
                           "Appid: 5 handles used: 1\r\n"
                           "Index: 0 HANDLE: 1 APP: 5 TYPE: 9 RESOURCE: #"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\r\n\r\n"), std::string::npos);
}
