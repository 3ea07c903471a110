// Battery library: one subscription of the owner app to battery and charger events, fanned out
// to any number of callbacks on the owner's thread.
#include "sysapps/lib/ov_apps_lib_battery.h"

#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"

namespace {

constexpr int kClientPool = 1;
constexpr uint32_t kChargerEventFlags = 15;
constexpr uint16_t kHighestChargerState = 3;
// Tells the owner's toolkit that widgets changed and need drawing.
constexpr uint64_t kAppEventRedraw = 4;

// One registration, a node of a singly linked list. The pair of callback and user data identifies
// it, so one function can serve several clients through different user data, but a pair has one
// record at most.
struct sClient {
    sClient *next;
    tOvLibBatteryCallback callback;
    uint32_t event_mask;
    void *user_data;
    GravuInstance *instance; // whose allocator the record came from
};

// Between calls, subscribed_mask equals the union of the clients' masks, and charger_client holds
// a usable id only while that mask has the charger bit. Code that changes the list or a client's
// mask must therefore go through prv_apply_mask afterwards.
struct sLibrary {
    bool initialised;
    AppCommon *owner;
    int32_t owner_queue;
    uint32_t subscribed_mask;
    int32_t charger_client;
    uint8_t cached_level;
    sClient *clients; // in registration order
};

// Touched only on the owner's thread.
sLibrary s_lib;

// Logs a misuse before the function returns an error status. It is a macro so that __FILE__ and
// __LINE__ give the place of the failed check.
#define prv_report(name) ASSERT_Log(kOvGuiAssertType, OV_HERE(), __FILE__, __LINE__, name, "false")

// A failed query reads as state 0, so callers can't tell it from a service that reports 0.
uint32_t prv_charger_state() {
    uint32_t state = 0;
    return Ov_Charger_GetState(&state) == kov_ok ? state : 0;
}

// Masks 1 and 2 of two clients give 3; an empty list gives 0, which ends both subscriptions when
// applied.
uint32_t prv_union_mask() {
    uint32_t mask = 0;
    for (sClient *c = s_lib.clients; c; c = c->next) mask |= c->event_mask;
    return mask;
}

// Subscribes or unsubscribes the owner queue so the services send exactly what some client
// wants; false when the charger service refuses (nothing changed then).
bool prv_apply_mask(uint32_t wanted) {
    uint32_t had = s_lib.subscribed_mask;
    // The charger comes first because its registration is the one step that can refuse. Failing
    // here leaves the level subscription and subscribed_mask as they were. Going from mask 1 to 2,
    // for example, registers the charger here and drops the level subscription further down.
    if ((wanted & ~had & kOvLibBatteryEventCharger) != 0) {
        int32_t id = Ov_Charger_RegisterClient(s_lib.owner_queue, kChargerEventFlags);
        if (id <= 0) return false;
        s_lib.charger_client = id;
    }
    if ((wanted & ~had & kOvLibBatteryEventLevel) != 0) {
        s_lib.cached_level = Ov_Battery_GetLevel();
        Ov_Battery_RegisterClient(s_lib.owner_queue);
    }
    if ((had & ~wanted & kOvLibBatteryEventLevel) != 0) {
        Ov_Battery_UnregisterClient(s_lib.owner_queue);
        s_lib.cached_level = 0;
    }
    if ((had & ~wanted & kOvLibBatteryEventCharger) != 0)
        Ov_Charger_UnregisterClient(s_lib.charger_client);
    s_lib.subscribed_mask = wanted;
    return true;
}

// Returns the matching record or null. out_link receives the address of the pointer that leads to
// the match, or of the list's final null pointer when there is none. Registering appends through
// it and unregistering unlinks through it, with no special case for the first record.
sClient *prv_find(tOvLibBatteryCallback callback, void *user_data, sClient ***out_link) {
    sClient **link = &s_lib.clients;
    for (; *link; link = &(*link)->next) {
        if ((*link)->callback == callback && (*link)->user_data == user_data) break;
    }
    if (out_link) *out_link = link;
    return *link;
}

} // namespace

// A null owner or one without a queue is fatal, while a second Init without Uninit is reported and
// leaves the running library and its clients untouched.
eOvStatus Ovapps_Lib_BatteryInit(AppCommon *owner) {
    OV_ASSERT_FATAL(owner && Ov_Gui_App_GetQueue(owner) > 0);
    if (s_lib.initialised) {
        prv_report("Ovapps_Lib_BatteryInit");
        return kov_not_ready;
    }
    s_lib = sLibrary{};
    s_lib.owner = owner;
    s_lib.owner_queue = static_cast<int32_t>(Ov_Gui_App_GetQueue(owner));
    s_lib.initialised = true;
    return kov_ok;
}

eOvStatus Ovapps_Lib_BatteryUninit(AppCommon *owner) {
    OV_ASSERT_FATAL(owner && s_lib.initialised);
    if (static_cast<int32_t>(Ov_Gui_App_GetQueue(owner)) != s_lib.owner_queue) {
        prv_report("Ovapps_Lib_BatteryUninit");
        return kov_not_ready;
    }
    if (s_lib.subscribed_mask & kOvLibBatteryEventLevel)
        Ov_Battery_UnregisterClient(s_lib.owner_queue);
    if (s_lib.subscribed_mask & kOvLibBatteryEventCharger)
        Ov_Charger_UnregisterClient(s_lib.charger_client);
    // Clients still registered are given back to the allocators they came from.
    while (sClient *client = s_lib.clients) {
        s_lib.clients = client->next;
        Ov_Gui_Glue_Free(client->instance, client);
    }
    s_lib = sLibrary{};
    return kov_ok;
}

// The message type is checked before the Init state, so a foreign message gets kov_invalid_param
// even when the library isn't running.
eOvStatus Ovapps_Lib_BatteryEvent(AppCommon *, int16_t type, uint16_t subtype, const void *) {
    uint32_t interest;
    if (type == kov_msg_battery) {
        interest = kOvLibBatteryEventLevel;
    } else if (type == kov_msg_charger) {
        if (subtype > kHighestChargerState) return kov_ok;
        interest = kOvLibBatteryEventCharger;
    } else {
        return kov_invalid_param;
    }
    if (!s_lib.initialised) {
        prv_report("Ovapps_Lib_BatteryEvent");
        return kov_list_corrupt;
    }
    // Both values are fetched afresh for either kind of message, because a callback receives the
    // level and the charger state together.
    s_lib.cached_level = Ov_Battery_GetLevel();
    uint32_t charger = prv_charger_state();
    bool called = false;
    for (sClient *c = s_lib.clients; c; c = c->next) {
        if ((c->event_mask & interest) == 0) continue;
        c->callback(s_lib.cached_level, charger, c->user_data);
        called = true;
    }
    // One redraw request covers all the callbacks of this event, and none is posted when no client
    // was interested.
    if (called) Ov_Gui_Glue_PostAppEvent(Ov_Gui_App_GetLattixContext(s_lib.owner), kAppEventRedraw);
    return kov_ok;
}

eOvStatus Ovapps_Lib_BatteryRegisterCallback(GravuInstance *instance,
                                             tOvLibBatteryCallback callback, void *user_data,
                                             uint32_t event_mask, bool call_now) {
    // The range 1 to 3 demands at least one event bit. A zero mask must stay out, as the rollback
    // below takes an old mask of 0 to mean that the record is new.
    if (!callback || event_mask < 1 || event_mask > 3) return kov_invalid_param;
    if (!s_lib.initialised) {
        prv_report("Ovapps_Lib_BatteryRegisterCallback");
        return kov_list_corrupt;
    }
    sClient **tail = nullptr;
    sClient *client = prv_find(callback, user_data, &tail);
    uint32_t old_mask = client ? client->event_mask : 0;
    if (client) {
        client->event_mask = event_mask;
    } else {
        client = static_cast<sClient *>(Ov_Gui_Glue_Alloc(instance, kClientPool, sizeof *client));
        if (!client) {
            prv_report("Ovapps_Lib_BatteryRegisterCallback");
            return kov_no_mem;
        }
        *client = sClient{nullptr, callback, event_mask, user_data, instance};
        *tail = client;
    }
    if (!prv_apply_mask(prv_union_mask())) {
        // The charger service refused: the client keeps its former standing.
        if (old_mask) {
            client->event_mask = old_mask;
        } else {
            *tail = nullptr;
            Ov_Gui_Glue_Free(instance, client);
        }
        return kov_fail;
    }
    if (call_now) callback(s_lib.cached_level, prv_charger_state(), user_data);
    return kov_ok;
}

eOvStatus Ovapps_Lib_BatteryUnregisterCallback(GravuInstance *instance,
                                               tOvLibBatteryCallback callback, void *user_data) {
    if (!s_lib.initialised) {
        prv_report("Ovapps_Lib_BatteryUnregisterCallback");
        return kov_list_corrupt;
    }
    sClient **link = nullptr;
    sClient *client = prv_find(callback, user_data, &link);
    if (!client) {
        prv_report("Ovapps_Lib_BatteryUnregisterCallback");
        return kov_not_found;
    }
    *link = client->next;
    Ov_Gui_Glue_Free(instance, client);
    // The union can only shrink when a client leaves, so nothing new is registered here and the
    // call can't fail.
    prv_apply_mask(prv_union_mask());
    return kov_ok;
}

eOvStatus Ovapps_Lib_BatteryGetBatteryPercent(uint8_t *out_percent) {
    if (!out_percent) return kov_invalid_param;
    if (!s_lib.initialised) {
        prv_report("Ovapps_Lib_BatteryGetBatteryPercent");
        return kov_list_corrupt;
    }
    s_lib.cached_level = Ov_Battery_GetLevel();
    *out_percent = s_lib.cached_level;
    return kov_ok;
}

eOvStatus Ovapps_Lib_BatteryGetChargerState(uint32_t *out_state) {
    if (!out_state) return kov_invalid_param;
    if (!s_lib.initialised) {
        prv_report("Ovapps_Lib_BatteryGetChargerState");
        return kov_list_corrupt;
    }
    *out_state = prv_charger_state();
    return kov_ok;
}
