// Module "user-activity": today's activity (local and adjusted), the daily goals with
// "reachgoal", the primary goal and the minute and day history, for apps holding the activity
// permission; and the activity port over the activity counters, history and goals.
#include <cstring>

#include "appmgmt/ovpub_activity.h"
#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_user_profile.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "js/runtime/ov_tolvaport_user_private.h"
#include "services/ovsys_goals.h"
#include "vos/ov_assert.h"

namespace {

// Upper limit of one minute query, the maxRecordCount shown to the app, and the size of the read
// buffer in Ov_Tolvaport_Activity_ReadMinutes.
constexpr uint32_t kMinuteCapacity = 60;
// The same limit for days; it also sizes every series in Ov_Tolvaport_Activity_ReadDays.
constexpr uint32_t kDayCapacity = 6;
constexpr uint32_t kBarometerType = 1;
// All five goals.
constexpr uint32_t kGoalMask = 31;
// Indexed by the goal number of the goals service, the same numbering prv_target takes: 1 is
// calories and 2 is distance. kActivityNames has these two the other way round, so the tables
// can't stand in for each other.
const char *const kGoalNames[] = {"steps", "calories", "distance", "elevationGain",
                                  "activeMinutes"};

struct ActivityState {
    // Undefined until the first Ov_JsAPI_UserActivity_Get, then an owned reference that is kept
    // until Deinit.
    quoll_value_t module;
};

// Registration with the goals service; 0 means none.
int32_t s_goals_handle;

ActivityState *prv_state() {
    return (ActivityState *)Ov_JsAPI_StateGet(kOvJsStateUserActivity);
}

bool prv_allowed() {
    return Ov_Tolvaport_HasPermission(kOvJsPermActivity);
}

// Turns a failed read into undefined, so script code can tell "not available" from a real 0.
quoll_value_t prv_int_or_undefined(bool available, int32_t value) {
    return available ? quoll_create_number(value) : quoll_create_undefined();
}

// Newer apps on a watch without a barometer have no elevation.
bool prv_no_elevation() {
    return Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_1_0) &&
           !Ov_Tolvaport_Sensor_IsAvailable(kBarometerType);
}

// The flag sits on the script object as the read-only property set by prv_activity_constructor. A
// missing or non-boolean value counts as false.
bool prv_is_adjusted(quoll_value_t self) {
    quoll_value_t adjusted = Ov_JsAPI_GetNamed(self, "adjusted");
    bool result = quoll_value_is_boolean(adjusted) && quoll_get_boolean_value(adjusted);
    quoll_release_value(adjusted);
    return result;
}

typedef bool (*tActivityRead)(bool adjusted, int32_t *out);
typedef bool (*tGoalRead)(int32_t *out);

// One getter body for all activity values: the port function and the elevation rule are template
// arguments, so each instance is a plain handler that can be put in a table. The object's own flag
// picks the adjusted or the local figure.
template <tActivityRead Read, bool Elevation>
quoll_value_t prv_activity_get(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    if (Elevation && prv_no_elevation()) return quoll_create_undefined();
    int32_t value = 0;
    bool ok = Read(prv_is_adjusted(self), &value);
    return prv_int_or_undefined(ok, value);
}

// Like prv_activity_get, but goals have no adjusted variant, so the object itself is not looked
// at.
template <tGoalRead Read, bool Elevation>
quoll_value_t prv_goal_get(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    if (Elevation && prv_no_elevation()) return quoll_create_undefined();
    int32_t value = 0;
    bool ok = Read(&value);
    return prv_int_or_undefined(ok, value);
}

quoll_value_t prv_primary_goal(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    int32_t goal = 0;
    if (!Ov_Tolvaport_Goals_GetPrimary(&goal)) return quoll_create_undefined();
    // The port answers true only for goals 0 to 4, which keeps the index inside the five names;
    // goal 2 gives "distance".
    return Ov_JsAPI_String(kGoalNames[goal]);
}

// ---- history records

void prv_record_free(void *native) {
    Ov_Tolvaport_Free(native);
}
// Serves two ends: it names the function that frees the record, and its address marks the objects
// that carry one, which is what prv_record checks.
const quoll_object_native_info_t kRecordInfo = {prv_record_free};

// Answers null for an object without a record of this kind, for example when a getter is called on
// some other object.
tOvJsActivityRecord *prv_record(quoll_value_t object) {
    void *native = nullptr;
    if (!quoll_get_object_native_pointer_checked(object, &native, &kRecordInfo)) return nullptr;
    return (tOvJsActivityRecord *)native;
}

quoll_value_t prv_record_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t[], const uint32_t) {
    // An object that already has a record is left alone; attaching a second one would lose the
    // pointer to the first.
    if (!quoll_value_is_object(self) || prv_record(self) != nullptr)
        return quoll_create_undefined();
    tOvJsActivityRecord *record =
        (tOvJsActivityRecord *)Ov_Tolvaport_Malloc(sizeof(tOvJsActivityRecord));
    // -1 marks a value as absent in all six fields, so a new record reads as undefined throughout
    // until prv_query fills it.
    if (record == nullptr)
        return Ov_JsAPI_Error_OutOfMemory("Couldn't create ActivityHistoryRecord");
    *record = {-1, -1, -1, -1, -1, -1};
    // From here on the record belongs to the object and is released through prv_record_free.
    quoll_set_object_native_pointer(self, record, &kRecordInfo);
    return quoll_create_undefined();
}

// The field is chosen by its byte offset, so one template serves all six getters. It copies four
// bytes as int32_t, and a field added here must have that type and use -1 for "absent".
template <size_t Offset>
quoll_value_t prv_record_get(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                             const uint32_t) {
    tOvJsActivityRecord *record = prv_record(self);
    if (record == nullptr) return quoll_create_undefined();
    int32_t value;
    memcpy(&value, (const uint8_t *)record + Offset, sizeof value);
    return prv_int_or_undefined(value != -1, value);
}

typedef bool (*tHistoryRead)(tOvJsActivityRecord *records, uint32_t count);

// Common body of both history queries. The whole history is read into a temporary native array
// first, then each entry is copied into its own script object, limited to what the app's
// permissions cover.
quoll_value_t prv_query(const quoll_value_t args[], uint32_t count, tHistoryRead read,
                        uint32_t capacity) {
    // Without an options object, or without a limit in it, the query asks for the full capacity.
    uint32_t wanted = capacity;
    if (count >= 1 && !quoll_value_is_undefined(args[0])) {
        quoll_value_t limit = Ov_JsAPI_GetNamed(args[0], "limit");
        tOvJsArgSpec arg_desc = {&wanted, kOvJsArgU32, 1, {}};
        quoll_value_t bound = quoll_value_is_undefined(limit)
                                  ? quoll_create_undefined()
                                  : Ov_JsAPI_BindArgs(1, &limit, &arg_desc, 1, 0);
        quoll_release_value(limit);
        // A limit that can't be bound as an unsigned number goes back to the script as the error,
        // before anything is allocated.
        if (quoll_value_is_error(bound)) return bound;
    }
    // A limit of 0 gives an empty array without reading the history, so it succeeds even where a
    // read would fail.
    if (wanted == 0) return quoll_create_array(0);
    // Too large a limit is cut, not refused: 100 becomes 60 for minutes and 6 for days. This also
    // bounds the allocation below and matches what the readers can fill.
    if (wanted > capacity) wanted = capacity;
    tOvJsActivityRecord *records =
        (tOvJsActivityRecord *)Ov_Tolvaport_Malloc(wanted * sizeof(tOvJsActivityRecord));
    if (records == nullptr)
        return Ov_JsAPI_Error_OutOfMemory("Couldn't create ActivityHistoryRecord");
    // The readers answer false without the activity permission, so such an app gets this error and
    // not an array of empty records.
    if (!read(records, wanted)) {
        Ov_Tolvaport_Free(records);
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Could not read history");
    }
    bool activity = prv_allowed();
    // Heart rate has a permission of its own. Without it the two fields keep the -1 from the
    // constructor and read as undefined, while the activity fields are still filled.
    bool heart_rate = Ov_Tolvaport_HasPermission(kOvJsPermHeartRate);
    quoll_value_t array = quoll_create_array(wanted);
    for (uint32_t i = 0; i < wanted; i++) {
        quoll_value_t object = Ov_JsAPI_ConstructRegistryClass("ActivityHistoryRecord", nullptr, 0);
        tOvJsActivityRecord *record = prv_record(object);
        OV_ASSERT_FATAL(record != nullptr);
        if (activity) {
            record->distance = records[i].distance;
            record->calories = records[i].calories;
            record->steps = records[i].steps;
            record->floors = records[i].floors;
        }
        if (heart_rate) {
            record->average_heart_rate = records[i].average_heart_rate;
            record->resting_heart_rate = records[i].resting_heart_rate;
        }
        // The store hands back a value that has to be released as well as the local reference to
        // the object, once per record.
        quoll_release_value(quoll_set_property_by_index(array, i, object));
        quoll_release_value(object);
    }
    Ov_Tolvaport_Free(records);
    return array;
}

quoll_value_t prv_query_minutes(const quoll_value_t, const quoll_value_t,
                                const quoll_value_t args[], const uint32_t count) {
    return prv_query(args, count, Ov_Tolvaport_Activity_ReadMinutes, kMinuteCapacity);
}

quoll_value_t prv_query_days(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                             const uint32_t count) {
    return prv_query(args, count, Ov_Tolvaport_Activity_ReadDays, kDayCapacity);
}

// Builds the object behind minuteHistory and dayHistory. The reference returned is the caller's to
// release.
quoll_value_t prv_history(uint32_t capacity, quoll_external_handler_t query) {
    quoll_value_t history = quoll_create_object();
    quoll_value_t max = quoll_create_number(capacity);
    Ov_JsAPI_SetNamed(history, "maxRecordCount", max);
    quoll_release_value(max);
    Ov_JsAPI_DefineFunction(history, "query", query);
    return history;
}

// ---- classes

quoll_value_t prv_empty_constructor(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                    const uint32_t) {
    return quoll_create_undefined();
}

// The argument is optional: Today creates the local object with none and the adjusted one with
// true. The getters later read the property set here.
quoll_value_t prv_activity_constructor(const quoll_value_t, const quoll_value_t self,
                                       const quoll_value_t args[], const uint32_t count) {
    bool adjusted =
        count >= 1 && quoll_value_is_boolean(args[0]) && quoll_get_boolean_value(args[0]);
    Ov_JsAPI_DefineReadOnly(self, "adjusted", quoll_create_boolean(adjusted));
    return quoll_create_undefined();
}

// Both objects are created before either is attached, so a failure leaves no half-filled object;
// the first is released if the second can't be created.
quoll_value_t prv_today_constructor(const quoll_value_t, const quoll_value_t self,
                                    const quoll_value_t[], const uint32_t) {
    quoll_value_t local = Ov_JsAPI_ConstructRegistryClass("Activity", nullptr, 0);
    if (quoll_value_is_error(local)) return local;
    quoll_value_t yes = quoll_create_boolean(true);
    quoll_value_t adjusted = Ov_JsAPI_ConstructRegistryClass("Activity", &yes, 1);
    if (quoll_value_is_error(adjusted)) {
        quoll_release_value(local);
        return adjusted;
    }
    Ov_JsAPI_DefineReadOnly(self, "local", local);
    Ov_JsAPI_DefineReadOnly(self, "adjusted", adjusted);
    quoll_release_value(local);
    quoll_release_value(adjusted);
    return quoll_create_undefined();
}

// Runs once per context in normal use, since Ov_JsAPI_UserActivity_Get keeps the result. Each part
// is attached and then the local reference is released; an error in a part is returned as the
// constructor's result.
quoll_value_t prv_module_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t[], const uint32_t) {
    quoll_value_t today = Ov_JsAPI_ConstructRegistryClass("Today", nullptr, 0);
    if (quoll_value_is_error(today)) return today;
    Ov_JsAPI_DefineReadOnly(self, "today", today);
    quoll_release_value(today);
    quoll_value_t goals = Ov_JsAPI_ConstructRegistryClass("Goals", nullptr, 0);
    if (quoll_value_is_error(goals)) return goals;
    Ov_JsAPI_DefineReadOnly(self, "goals", goals);
    quoll_release_value(goals);
    // This must be the same version test as the one around ActivityHistoryRecord in
    // Ov_JsAPI_UserActivity_Init: a query builds objects of that class and would find none
    // registered otherwise.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_0_0)) {
        quoll_value_t minutes = prv_history(kMinuteCapacity, prv_query_minutes);
        Ov_JsAPI_DefineReadOnly(self, "minuteHistory", minutes);
        quoll_release_value(minutes);
        quoll_value_t days = prv_history(kDayCapacity, prv_query_days);
        Ov_JsAPI_DefineReadOnly(self, "dayHistory", days);
        quoll_release_value(days);
    }
    // An accessor and not a fixed property, so the primary goal is looked up at every read and
    // follows a later change.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_1_0))
        Ov_JsAPI_DefineAccessor(self, "primaryGoal", prv_primary_goal, nullptr);
    return quoll_create_undefined();
}

// Names and getters are paired by position, so both arrays must keep the same order. No setter is
// given.
void prv_define_getters(quoll_value_t proto, const char *const names[5],
                        const quoll_external_handler_t getters[5]) {
    for (int i = 0; i < 5; i++) Ov_JsAPI_DefineAccessor(proto, names[i], getters[i], nullptr);
}

// Order of the two getter tables in Ov_JsAPI_UserActivity_Init, for activity and goals alike; it
// is not the goal numbering.
const char *const kActivityNames[5] = {"steps", "distance", "calories", "elevationGain",
                                       "activeMinutes"};

// A goal target of the goals service, as an int.
int32_t prv_target(uint32_t goal) {
    return (int32_t)Ovsys_Goals_GetTarget(goal);
}

} // namespace

void Ov_JsAPI_UserActivity_Init() {
    ActivityState *state =
        (ActivityState *)Ov_JsAPI_StateAlloc(kOvJsStateUserActivity, sizeof(ActivityState));
    // Marks the module as not yet built; its objects are created on first use, while the classes
    // are registered now.
    state->module = quoll_create_undefined();
    quoll_release_value(Ov_JsAPI_DefineRegistryClass("UserActivityModule", prv_module_constructor));
    quoll_release_value(Ov_JsAPI_DefineRegistryClass("Today", prv_today_constructor));
    quoll_value_t activity = Ov_JsAPI_DefineRegistryClass("Activity", prv_activity_constructor);
    const quoll_external_handler_t activity_getters[5] = {
        prv_activity_get<Ov_Tolvaport_Activity_GetSteps, false>,
        prv_activity_get<Ov_Tolvaport_Activity_GetDistance, false>,
        prv_activity_get<Ov_Tolvaport_Activity_GetCalories, false>,
        prv_activity_get<Ov_Tolvaport_Activity_GetElevationGain, true>,
        prv_activity_get<Ov_Tolvaport_Activity_GetActiveMinutes, false>};
    prv_define_getters(activity, kActivityNames, activity_getters);
    quoll_release_value(activity);
    quoll_value_t goals = Ov_JsAPI_DefineRegistryClass("Goals", prv_empty_constructor);
    const quoll_external_handler_t goal_getters[5] = {
        prv_goal_get<Ov_Tolvaport_Goals_GetSteps, false>,
        prv_goal_get<Ov_Tolvaport_Goals_GetDistance, false>,
        prv_goal_get<Ov_Tolvaport_Goals_GetCalories, false>,
        prv_goal_get<Ov_Tolvaport_Goals_GetElevationGain, true>,
        prv_goal_get<Ov_Tolvaport_Goals_GetActiveMinutes, false>};
    prv_define_getters(goals, kActivityNames, goal_getters);
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    // Puts the events prototype behind the Goals class, so a goals object can take listeners for
    // "reachgoal".
    Ov_JsAPI_SetPrototype(goals, events);
    quoll_release_value(events);
    quoll_release_value(goals);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_0_0)) {
        quoll_value_t record =
            Ov_JsAPI_DefineRegistryClass("ActivityHistoryRecord", prv_record_constructor);
        Ov_JsAPI_DefineAccessor(record, "steps",
                                prv_record_get<offsetof(tOvJsActivityRecord, steps)>, nullptr);
        Ov_JsAPI_DefineAccessor(record, "distance",
                                prv_record_get<offsetof(tOvJsActivityRecord, distance)>, nullptr);
        Ov_JsAPI_DefineAccessor(record, "calories",
                                prv_record_get<offsetof(tOvJsActivityRecord, calories)>, nullptr);
        Ov_JsAPI_DefineAccessor(record, "floors",
                                prv_record_get<offsetof(tOvJsActivityRecord, floors)>, nullptr);
        Ov_JsAPI_DefineAccessor(record, "averageHeartRate",
                                prv_record_get<offsetof(tOvJsActivityRecord, average_heart_rate)>,
                                nullptr);
        Ov_JsAPI_DefineAccessor(record, "restingHeartRate",
                                prv_record_get<offsetof(tOvJsActivityRecord, resting_heart_rate)>,
                                nullptr);
        quoll_release_value(record);
    }
    // Goal messages are requested from the start, even if the app never asks for the module;
    // Ov_JsAPI_UserActivity_OnGoalReached ignores them until it exists.
    Ov_Tolvaport_Goals_Register();
}

void Ov_JsAPI_UserActivity_Deinit() {
    ActivityState *state = prv_state();
    if (state == nullptr) return;
    // Unregisters before the state goes away. A goal reported later still finds no state and is
    // dropped.
    Ov_Tolvaport_Goals_Unregister();
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(kOvJsStateUserActivity);
}

quoll_value_t Ov_JsAPI_UserActivity_Get() {
    // The missing permission is reported, yet the module is still handed out; its getters then
    // answer undefined, because each port function checks the permission again.
    if (!prv_allowed()) Ov_JsAPI_ReportNoPermission("user activity");
    ActivityState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("UserActivityModule", nullptr, 0);
        // An error is returned without being stored, so the next call tries to build the module
        // again.
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    // The caller gets a reference of its own and must release it; the stored one keeps the module
    // alive between calls.
    return quoll_acquire_value(state->module);
}

void Ov_JsAPI_UserActivity_OnGoalReached() {
    ActivityState *state = prv_state();
    // Without a module no script can hold the goals object, so there is nobody to tell.
    if (state == nullptr || quoll_value_is_undefined(state->module)) return;
    quoll_value_t goals = Ov_JsAPI_GetNamed(state->module, "goals");
    if (quoll_value_is_object(goals)) {
        // The handler property runs first, then the listeners added for the event.
        Ov_JsAPI_CallOnHandler(goals, "onreachgoal", quoll_create_undefined());
        Ov_JsAPI_Events_DispatchByName(goals, quoll_create_undefined(), "reachgoal");
    }
    quoll_release_value(goals);
}

// ---- port: every entry answers false for an app without the activity permission.

bool Ov_Tolvaport_Activity_GetSteps(bool adjusted, int32_t *out) {
    if (!prv_allowed()) return false;
    *out = Ovpub_Activity_GetSteps(adjusted ? 1 : 0);
    return true;
}

// The division drops the remainder, so 1999 gives 1. The distance goal is scaled the same way,
// which keeps the two comparable.
bool Ov_Tolvaport_Activity_GetDistance(bool adjusted, int32_t *out) {
    if (!prv_allowed()) return false;
    *out = Ovpub_Activity_GetDistance(adjusted ? 1 : 0) / 1000;
    return true;
}

bool Ov_Tolvaport_Activity_GetCalories(bool adjusted, int32_t *out) {
    if (!prv_allowed()) return false;
    *out = (int16_t)Ovpub_Activity_GetCalories(adjusted ? 1 : 0);
    return true;
}

// Whole units only: a reading of 125 gives 12, as for the elevation goal.
bool Ov_Tolvaport_Activity_GetElevationGain(bool adjusted, int32_t *out) {
    if (!prv_allowed()) return false;
    *out = Ovpub_Activity_GetElevationGain(adjusted ? 1 : 0) / 10;
    return true;
}

bool Ov_Tolvaport_Activity_GetActiveMinutes(bool adjusted, int32_t *out) {
    if (!prv_allowed()) return false;
    *out = Ovpub_Activity_GetActiveMinutes(adjusted ? 1 : 0);
    return true;
}

bool Ov_Tolvaport_Goals_GetSteps(int32_t *out) {
    if (!prv_allowed()) return false;
    *out = prv_target(0);
    return true;
}

bool Ov_Tolvaport_Goals_GetDistance(int32_t *out) {
    if (!prv_allowed()) return false;
    *out = prv_target(2) / 1000;
    return true;
}

// The target passes through the same scaling as the calories in both histories.
bool Ov_Tolvaport_Goals_GetCalories(int32_t *out) {
    if (!prv_allowed()) return false;
    *out = (int32_t)Ov_UserProfile_ScaleByBmr((uint32_t)prv_target(1));
    return true;
}

bool Ov_Tolvaport_Goals_GetElevationGain(int32_t *out) {
    if (!prv_allowed()) return false;
    *out = prv_target(3) / 10;
    return true;
}

bool Ov_Tolvaport_Goals_GetActiveMinutes(int32_t *out) {
    if (!prv_allowed()) return false;
    *out = prv_target(4);
    return true;
}

bool Ov_Tolvaport_Goals_GetPrimary(int32_t *out) {
    if (!prv_allowed()) return false;
    uint32_t goal = Ovsys_Goals_GetPrimaryGoal();
    // Any other number means there is no usable primary goal, and the script sees undefined.
    // prv_primary_goal relies on this limit for its table index.
    if (goal > 4) return false;
    *out = (int32_t)goal;
    return true;
}

void Ov_Tolvaport_Goals_Register() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    // Goal messages go to the app's queue, so without an app there is nothing to register.
    if (app == nullptr) return;
    uint32_t handle = Ovsys_Goals_RegisterClient(app->queue, kGoalMask);
    // A refusal is stored as 0, which makes the later unregistration skip the service call.
    s_goals_handle = handle == kOvGoalsRegisterRefused ? 0 : (int32_t)handle;
}

void Ov_Tolvaport_Goals_Unregister() {
    // Only a positive handle is given back, and clearing it afterwards makes a repeated call
    // harmless to the service.
    if (s_goals_handle > 0) (void)Ovsys_Goals_UnregisterClient(s_goals_handle);
    s_goals_handle = 0;
}

bool Ov_Tolvaport_Activity_ReadMinutes(tOvJsActivityRecord *records, uint32_t count) {
    if (!prv_allowed()) return false;
    if (count == 0) return true;
    // At most 60 records are written, even for a larger count; entries beyond that are left as the
    // caller had them.
    uint32_t n = count < kMinuteCapacity ? count : kMinuteCapacity;
    // One source record a minute: u32 time (0 = no data), u8 steps, u8 calories, u8 average
    // heart rate, u16 distance in centimetres, u8 elevation in tenths of a floor.
    constexpr uint32_t kMinuteBytes = 12;
    // Zeroed, so a slot the history call leaves untouched has time 0 and counts as a minute
    // without data.
    uint8_t buffer[kMinuteCapacity * kMinuteBytes] = {};
    if (Ovpub_ActivityHistory_GetMinutes0(n, buffer, n * kMinuteBytes) != kov_ok) return false;
    for (uint32_t i = 0; i < n; i++) {
        // The output runs in the opposite order to the source: with n = 3, records[0] comes from
        // byte 24 and records[2] from byte 0.
        const uint8_t *source = buffer + (n - 1 - i) * kMinuteBytes;
        uint32_t time;
        uint16_t centimetres;
        memcpy(&time, source, sizeof time);
        // Bytes 7 and 8 are not aligned for a 16-bit read, hence the copy instead of a pointer
        // cast.
        memcpy(&centimetres, source + 7, sizeof centimetres);
        // A minute without data keeps its place in the result with every field absent, so
        // positions still match minutes. A recorded minute with no steps gives 0 instead.
        if (time == 0) {
            records[i] = {-1, -1, -1, -1, -1, -1};
            continue;
        }
        // Whole metres, remainder dropped: 7550 cm gives 75. Floors are cut likewise, so 25 tenths
        // give 2.
        records[i].distance = centimetres / 100;
        records[i].calories = (int32_t)Ov_UserProfile_ScaleByBmr(source[5]);
        records[i].steps = source[4];
        records[i].floors = source[9] / 10;
        // A rate of 0 means none was measured and becomes absent; the minute source has no resting
        // rate at all.
        records[i].average_heart_rate = source[6] != 0 ? source[6] : -1;
        records[i].resting_heart_rate = -1;
    }
    return true;
}

bool Ov_Tolvaport_Activity_ReadDays(tOvJsActivityRecord *records, uint32_t count) {
    if (!prv_allowed()) return false;
    if (count == 0) return true;
    uint32_t n = count < kDayCapacity ? count : kDayCapacity;
    // Set before any read, so the caller finds absent values and not raw memory if one of the
    // reads fails.
    for (uint32_t i = 0; i < n; i++) records[i] = {-1, -1, -1, -1, -1, -1};
    // One row per metric and one column per day; the row number is the metric number used in reads
    // and kOrder.
    uint32_t series[6][kDayCapacity] = {};
    eOvStatus (*const reads[6])(uint32_t *, uint32_t) = {
        Ovpub_ActivityHistory_GetDays0, Ovpub_ActivityHistory_GetDays1,
        Ovpub_ActivityHistory_GetDays2, Ovpub_ActivityHistory_GetDays3,
        Ovpub_ActivityHistory_GetDays4, Ovpub_ActivityHistory_GetDays5};
    static const uint32_t kOrder[6] = {2, 1, 0, 3, 4, 5};
    for (uint32_t metric : kOrder) {
        // Each read fetches all six days whatever n is, and a single failure fails the whole
        // query.
        if (reads[metric](series[metric], kDayCapacity) != kov_ok) return false;
    }
    // Days keep the order of the source, unlike minutes. A day with zero steps reads as 0, since
    // there is no time field here to mark missing data.
    for (uint32_t i = 0; i < n; i++) {
        records[i].distance = (int32_t)series[2][i] / 100;
        records[i].calories = (int32_t)Ov_UserProfile_ScaleByBmr(series[1][i]);
        records[i].steps = (int32_t)series[0][i];
        // Only the low 16 bits hold the floor count, in tenths: 0x0001007B is masked to 123 and
        // gives 12.
        records[i].floors = (int32_t)(series[3][i] & 0xFFFF) / 10;
        records[i].average_heart_rate = -1;
        // 0 stands for no resting rate that day. The average rate is absent for every day, the
        // reverse of the minute history.
        records[i].resting_heart_rate = series[5][i] != 0 ? (int32_t)series[5][i] : -1;
    }
    return true;
}
