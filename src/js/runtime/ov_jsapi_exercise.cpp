// Module "exercise": an app records one exercise (start with a type and options, pause, resume,
// stop, split laps) and reads its live statistics from the exercise port; which statistics
// exist depends on the app's permissions. State changes reach the app through onstatechange
// and "statechange" events.
#include "js/runtime/ov_jsapi_exercise_private.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "host/sim/ov_app_timeout.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"

namespace {

// These values double as bit positions in the from_mask of prv_change and as indexes into
// kStateNames, so renumbering one means changing all three.
enum : uint32_t { kStopped = 0, kStarted = 1, kPaused = 2 };
// The order of the actions is the order of the rows in kRules of prv_change. A new action needs a
// row at the same position and a raised upper limit in the check there.
enum : uint32_t {
    kActionStop = 0,
    kActionStart = 1,
    kActionPause = 2,
    kActionAutoPause = 3,
    kActionResume = 4,
    kActionAutoResume = 5,
};
// The type before the first start.
constexpr uint32_t kTypeNone = 21;
// In metres, used for a swim that gives no poolLength; other types pass it to the port unchanged.
constexpr uint32_t kDefaultPoolLength = 25;
// Pool lengths are kept in 16 bits by the port.
constexpr double kMaxPoolLength = 65535;
// Counted in UTF-8 bytes without the terminator, so buffers for a name are one byte larger.
constexpr size_t kNameLength = 25;
constexpr uint32_t kBarometer = 1;

// The index is the exercise type and has to agree with the kOvExercise constants: "cycling" sits
// at 4, "golf" at 15, "swim" at 18. Custom names have no entry here.
const char *const kTypeNames[] = {"run",           "treadmill",        "hiking",       "weight",
                                  "cycling",       "elliptical",       "spinning",     "yoga",
                                  "stair-climber", "circuit-training", "bootcamp",     "pilates",
                                  "kickboxing",    "tennis",           "martial-arts", "golf",
                                  "walk",          "workout",          "swim"};
constexpr uint32_t kTypeCount = 19;
const char *const kStateNames[] = {"stopped", "started", "paused"};

// One per app, allocated by Ov_JsAPI_Exercise_Init and freed by Ov_JsAPI_Exercise_Deinit. The two
// script values are references owned by this struct; both stay undefined until
// Ov_JsAPI_Exercise_Get first builds the module.
struct ExerciseState {
    quoll_value_t module;
    quoll_value_t exercise;
    // Written only by Init and prv_change, so it follows the calls made to the port.
    uint32_t state;
    uint32_t type;
    uint8_t gps;
    // What the app asked for at start. It survives a pause by the app, which switches the port's
    // detection off, so that prv_resume can switch it on again.
    uint8_t autopause;
    uint8_t disable_touch;
    uint32_t pool_length;
    char name[kNameLength + 1];
    // Set when the app itself pauses, which keeps automatic detection from resuming the exercise.
    uint8_t user_paused;
    // This and the next two are permissions read once in Init; they are not asked for again while
    // the state lives.
    uint8_t activity;
    uint8_t heart_rate;
    uint8_t location;
};

// The functions called from script use the result without a null test, because Init defines their
// classes only after allocating the state. The entry points at the end of the file can run without
// a state and do test it.
ExerciseState *prv_state() {
    return (ExerciseState *)Ov_JsAPI_StateGet(kOvJsStateExercise);
}

quoll_value_t prv_transition_error() {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Invalid exercise state transition");
}

// Custom exercises count as supporting GPS, while treadmill, swim and the other types not listed
// do not.
bool prv_supports_gps(uint32_t type) {
    return type == kOvExerciseRun || type == kOvExerciseHiking || type == kOvExerciseCycling ||
           type == kOvExerciseGolf || type == kOvExerciseWalk || type == kOvExerciseCustom;
}

bool prv_supports_autopause(uint32_t type) {
    return type == kOvExerciseRun || type == kOvExerciseCycling;
}

// A state change: the port first, then the new state, onstatechange and "statechange".
quoll_value_t prv_change(ExerciseState *s, uint32_t action) {
    static const struct {
        // from_mask has one bit for each state the action may start from. Stop has 2 | 4 = 6, so
        // it is accepted when started or paused. Pause has 2, and in the paused state the tested
        // bit is 4, so pausing twice gives the transition error.
        uint32_t from_mask, to;
    } kRules[] = {
        {(1u << kStarted) | (1u << kPaused), kStopped},
        {1u << kStopped, kStarted},
        {1u << kStarted, kPaused},
        {1u << kStarted, kPaused},
        {1u << kPaused, kStarted},
        {1u << kPaused, kStarted},
    };
    // The range test comes first because action then indexes the table. A refused transition
    // reaches neither the port nor the listeners.
    if (action > kActionAutoResume || !(kRules[action].from_mask & (1u << s->state)))
        return prv_transition_error();
    switch (action) {
    case kActionStop:
        Ov_Tolvaport_Exercise_Stop();
        break;
    case kActionStart:
        Ov_Tolvaport_Exercise_Start();
        break;
    case kActionPause:
    case kActionAutoPause:
        // The two pauses differ only in this flag; both end in the same paused state.
        Ov_Tolvaport_Exercise_Pause(action == kActionAutoPause);
        break;
    default:
        Ov_Tolvaport_Exercise_Resume(action == kActionAutoResume);
        break;
    }
    // Stored before the handlers run, so a handler that reads the exercise's state sees the new
    // one, and one that calls pause or resume is checked against it.
    s->state = kRules[action].to;
    if (!quoll_value_is_undefined(s->exercise)) {
        // The extra reference keeps the object alive through both calls, whatever a handler causes
        // to happen to the state's own reference. Nothing below reads the state again.
        quoll_value_t exercise = quoll_acquire_value(s->exercise);
        Ov_JsAPI_CallOnHandler(exercise, "onstatechange", quoll_create_undefined());
        Ov_JsAPI_Events_DispatchByName(exercise, quoll_create_undefined(), "statechange");
        quoll_release_value(exercise);
    }
    return quoll_create_undefined();
}

// ---- statistics

quoll_value_t prv_stat(eOvExerciseStat stat) {
    tOvExerciseValue v = Ov_Tolvaport_Exercise_Get(stat);
    // A figure the port does not know becomes undefined, which an app can tell apart from a real
    // 0.
    return v.known ? quoll_create_number(v.value) : quoll_create_undefined();
}

// Without the permission the port is not even asked.
quoll_value_t prv_stat_if(bool allowed, eOvExerciseStat stat) {
    return allowed ? prv_stat(stat) : quoll_create_undefined();
}

// Takes over the caller's reference: the property holds its own, so the value is released here and
// callers can pass a freshly created one directly.
void prv_put(quoll_value_t object, const char *name, quoll_value_t value) {
    Ov_JsAPI_DefineReadOnly(object, name, value);
    quoll_release_value(value);
}

bool prv_has_barometer() {
    return Ov_Tolvaport_Sensor_IsAvailable(kBarometer);
}

// Gives each simple getter the signature the engine calls. None of the expressions used below
// needs s, and the cast keeps the compiler from warning about that.
#define OV_EXERCISE_GETTER(fn, expr)                                                               \
    quoll_value_t fn(const quoll_value_t, const quoll_value_t, const quoll_value_t[],              \
                     const uint32_t) {                                                             \
        ExerciseState *s = prv_state();                                                            \
        (void)s;                                                                                   \
        return expr;                                                                               \
    }

// These getters do not look at permissions. Where a permission is missing, prv_new_stats puts an
// undefined property on the object itself, which script finds before the prototype's getter.
OV_EXERCISE_GETTER(prv_get_active_time, prv_stat(kOvExerciseStatActiveTime))
OV_EXERCISE_GETTER(prv_get_calories, prv_stat(kOvExerciseStatCalories))
OV_EXERCISE_GETTER(prv_get_steps, prv_stat(kOvExerciseStatSteps))
OV_EXERCISE_GETTER(prv_get_distance, prv_stat(kOvExerciseStatDistance))
OV_EXERCISE_GETTER(prv_get_elevation, prv_stat(kOvExerciseStatElevationGain))
OV_EXERCISE_GETTER(prv_get_swim_lengths, prv_stat(kOvExerciseStatSwimLengths))

quoll_value_t prv_get_speed(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                            const uint32_t) {
    // Speed, pace and heart rate check the permission here instead of being hidden by
    // prv_new_stats, so an app always gets an object and finds undefined members in it.
    bool allowed = prv_state()->activity;
    // A new object for each read: its numbers are a snapshot and do not change if the app keeps
    // it.
    quoll_value_t object = quoll_create_object();
    prv_put(object, "current", prv_stat_if(allowed, kOvExerciseStatSpeedCurrent));
    prv_put(object, "max", prv_stat_if(allowed, kOvExerciseStatSpeedMax));
    prv_put(object, "average", prv_stat_if(allowed, kOvExerciseStatSpeedAverage));
    return object;
}

// There is no "max" here, since the port has no such statistic for pace.
quoll_value_t prv_get_pace(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    bool allowed = prv_state()->activity;
    quoll_value_t object = quoll_create_object();
    prv_put(object, "current", prv_stat_if(allowed, kOvExerciseStatPaceCurrent));
    prv_put(object, "average", prv_stat_if(allowed, kOvExerciseStatPaceAverage));
    return object;
}

// Depends on the heart rate permission alone, so it can have values while speed and pace are
// undefined.
quoll_value_t prv_get_heart_rate(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                 const uint32_t) {
    bool allowed = prv_state()->heart_rate;
    quoll_value_t object = quoll_create_object();
    prv_put(object, "current", prv_stat_if(allowed, kOvExerciseStatHeartRateCurrent));
    prv_put(object, "max", prv_stat_if(allowed, kOvExerciseStatHeartRateMax));
    prv_put(object, "average", prv_stat_if(allowed, kOvExerciseStatHeartRateAverage));
    return object;
}

// Used for the prototypes of both statistics classes. No setter is given, and swimLengths is left
// out because prv_start adds it to the object of a swim only.
void prv_define_stats(quoll_value_t proto) {
    Ov_JsAPI_DefineAccessor(proto, "activeTime", prv_get_active_time, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "calories", prv_get_calories, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "steps", prv_get_steps, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "distance", prv_get_distance, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "elevationGain", prv_get_elevation, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "speed", prv_get_speed, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "pace", prv_get_pace, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "heartRate", prv_get_heart_rate, nullptr);
}

// A statistics object: the permissions' ruled-out statistics become read-only undefined values.
quoll_value_t prv_new_stats(ExerciseState *s, const char *class_name) {
    quoll_value_t stats = Ov_JsAPI_ConstructRegistryClass(class_name, nullptr, 0);
    if (quoll_value_is_error(stats)) return stats;
    if (!s->activity) {
        // Own properties on the instance win over the prototype's accessors, so the classes can be
        // defined the same way whatever the permissions are.
        for (const char *name : {"calories", "steps", "distance"})
            Ov_JsAPI_DefineReadOnly(stats, name, quoll_create_undefined());
    }
    // Elevation needs both the activity permission and a barometer; lacking either one hides it.
    if (!s->activity || !prv_has_barometer())
        Ov_JsAPI_DefineReadOnly(stats, "elevationGain", quoll_create_undefined());
    return stats;
}

// ---- the Exercise methods

quoll_value_t prv_get_state(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                            const uint32_t) {
    return Ov_JsAPI_String(kStateNames[prv_state()->state]);
}

quoll_value_t prv_get_type(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    uint32_t type = prv_state()->type;
    // A custom exercise (19) and the initial type (21) both lie past the table and read as
    // undefined.
    return type < kTypeCount ? Ov_JsAPI_String(kTypeNames[type]) : quoll_create_undefined();
}

void prv_warn(const char *text) {
    Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelWarn, text);
}

// Reads an option; false with the error when reading throws.
bool prv_option(quoll_value_t options, const char *name, quoll_value_t *out, quoll_value_t *error) {
    *out = Ov_JsAPI_GetNamed(options, name);
    // On success the caller owns the value and has to release it. On failure the reference moves
    // to error, leaving out undefined, so the caller returns the error and has nothing else to
    // release.
    if (!quoll_value_is_error(*out)) return true;
    *error = *out;
    *out = quoll_create_undefined();
    return false;
}

quoll_value_t prv_start(const quoll_value_t, const quoll_value_t this_value,
                        const quoll_value_t args[], const uint32_t count) {
    ExerciseState *s = prv_state();
    // Tested here although prv_change tests it too: the steps in between overwrite the type and
    // options and configure a fresh record in the port, which would wipe out a running exercise
    // before prv_change refused.
    if (s->state != kStopped) return prv_transition_error();
    quoll_value_t type_value = quoll_create_undefined(), options = quoll_create_undefined();
    tOvJsArgSpec arg_descs[2] = {{&type_value, kOvJsArgStringValue, 0, {}},
                                 {&options, kOvJsArgAny, 1, {}}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, arg_descs, 2, 0);
    if (quoll_value_is_error(bound)) return bound;
    if (!quoll_value_is_string(type_value)) return Ov_JsAPI_Error_ArgNotTypeAt(0, "string");
    if (count > 1 && !quoll_value_is_undefined(options) && !quoll_value_is_object(options))
        return Ov_JsAPI_Error_ArgNotTypeAt(1, "object");

    // Filled with zeros and one byte longer than the most that is copied, so the name is always
    // terminated. A string that is too long is not copied at all and is rejected below.
    char name[kNameLength + 1] = {};
    uint32_t size = quoll_get_utf8_string_size(type_value);
    if (size <= kNameLength)
        quoll_string_to_utf8_char_buffer(type_value, (uint8_t *)name, kNameLength);
    // A name found in the table gets its index, anything else stays custom: "walk" gives 16,
    // "rowing" gives 19.
    uint32_t type = kOvExerciseCustom;
    for (uint32_t t = 0; t < kTypeCount; t++)
        if (size <= kNameLength && strcmp(name, kTypeNames[t]) == 0) type = t;
    // An empty or overlong string never matches the table, so only the custom case has to check
    // the length.
    if (type == kOvExerciseCustom && (size == 0 || size > kNameLength))
        return Ov_JsAPI_Error_Create(
            QUOLL_ERROR_COMMON, "Invalid exercise name, string empty or longer than 25 characters");
    s->type = type;
    memcpy(s->name, name, sizeof s->name);

    // Every start begins from the defaults, so options of an earlier exercise do not carry over.
    s->gps = 0;
    s->autopause = 0;
    // A swim disables touch by default; the disableTouch option can override this in either
    // direction.
    s->disable_touch = type == kOvExerciseSwim;
    s->pool_length = kDefaultPoolLength;
    s->user_paused = 0;
    if (quoll_value_is_object(options)) {
        quoll_value_t value, error;
        if (!prv_option(options, "gps", &value, &error)) return error;
        // Undefined means the option was not given and leaves the default. Other values are
        // converted by the rules of JavaScript truthiness.
        if (!quoll_value_is_undefined(value)) {
            bool on = quoll_value_to_boolean(value);
            // Asking for GPS on a type without it only logs a warning and the start goes on; an
            // explicit false is accepted silently.
            if (prv_supports_gps(type))
                s->gps = on;
            else if (on)
                prv_warn("Exercise type does not support GPS");
        }
        quoll_release_value(value);
        if (!prv_option(options, "autopause", &value, &error)) return error;
        if (!quoll_value_is_undefined(value)) {
            bool on = quoll_value_to_boolean(value);
            if (prv_supports_autopause(type))
                s->autopause = on;
            else if (on)
                prv_warn("Exercise type does not support autopause");
        }
        quoll_release_value(value);
        if (!prv_option(options, "disableTouch", &value, &error)) return error;
        if (!quoll_value_is_undefined(value)) s->disable_touch = quoll_value_to_boolean(value);
        quoll_release_value(value);
        // The option is not read for other types, so a bad poolLength on a run does not fail the
        // start.
        if (type == kOvExerciseSwim) {
            if (!prv_option(options, "poolLength", &value, &error)) return error;
            if (!quoll_value_is_undefined(value)) {
                // The conversion can throw, for instance for an object whose valueOf throws. The
                // original value is released before the error test so that both paths are done
                // with it.
                quoll_value_t number = quoll_value_to_number(value);
                quoll_release_value(value);
                if (quoll_value_is_error(number)) return number;
                double length = quoll_get_number_value(number);
                quoll_release_value(number);
                // Swim lengths are counted by dividing by the pool length: a pool shorter than
                // a metre (or no number) would divide by zero.
                if (!(length >= 1 && length <= kMaxPoolLength))
                    return Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE, "Invalid pool length");
                // The fraction is dropped, so 33.3 becomes 33, and the test above ensures the
                // result is from 1 to 65535. That test is written negated because NaN fails both
                // comparisons and is thereby rejected too.
                s->pool_length = (uint32_t)length;
            } else {
                quoll_release_value(value);
            }
        }
    }
    // s->gps is set only for types that support it, so gps: true on "yoga" without the location
    // permission ends in the warning above, not in this error.
    if (s->gps && !s->location)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "No permission to access location");

    // The time comes from the port's clock, not from the script engine.
    quoll_value_t date = Ov_JsAPI_CreateDate((double)Ov_Tolvaport_GetTimeMs());
    Ov_JsAPI_SetNamed(this_value, "startDate", date);
    quoll_release_value(date);
    quoll_value_t stats = Ov_JsAPI_GetNamed(this_value, "stats");
    // The statistics objects are created at the first start and then stay on the exercise, so
    // later starts reuse them. Setting the property leaves this function its own reference,
    // released further down.
    if (quoll_value_is_undefined(stats)) {
        stats = prv_new_stats(s, "ExerciseStats");
        if (quoll_value_is_error(stats)) return stats;
        Ov_JsAPI_SetNamed(this_value, "stats", stats);
    }
    quoll_value_t lap = Ov_JsAPI_GetNamed(this_value, "currentLapStats");
    if (quoll_value_is_undefined(lap)) {
        lap = prv_new_stats(s, "ExerciseLapStats");
        if (quoll_value_is_error(lap)) {
            // stats is held at this point in either case, whether read or just created, so the
            // error path has to give it back.
            quoll_release_value(stats);
            return lap;
        }
        Ov_JsAPI_SetNamed(this_value, "currentLapStats", lap);
    }
    quoll_release_value(lap);
    // stats was read back by name and need not be an object. For the first swim the accessor is
    // added; if the property already has a value it is left alone.
    if (type == kOvExerciseSwim && quoll_value_is_object(stats)) {
        quoll_value_t lengths = Ov_JsAPI_GetNamed(stats, "swimLengths");
        if (quoll_value_is_undefined(lengths))
            Ov_JsAPI_DefineAccessor(stats, "swimLengths", prv_get_swim_lengths, nullptr);
        quoll_release_value(lengths);
    }
    quoll_release_value(stats);

    // The checks that can fail with an error come before this line, so a rejected start does not
    // switch off the app timeout or configure the port. Configure creates the fresh record and
    // therefore has to come before the start action in prv_change.
    Ov_AppTimeout_SetEnabled(0);
    Ov_Tolvaport_Exercise_Configure(type, s->pool_length);
    Ov_Tolvaport_Exercise_SetAutopause(s->autopause);
    Ov_Tolvaport_Exercise_SetTouchDisabled(s->disable_touch);
    return prv_change(s, kActionStart);
}

quoll_value_t prv_stop(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                       const uint32_t) {
    ExerciseState *s = prv_state();
    // Reverses what prv_start set up: the app timeout is on again, automatic pausing is off, and
    // touch is given back if this exercise had disabled it. This happens before prv_change, so the
    // listeners run with it already done.
    Ov_AppTimeout_SetEnabled(1);
    Ov_Tolvaport_Exercise_SetAutopause(false);
    if (s->disable_touch) Ov_Tolvaport_Exercise_SetTouchDisabled(false);
    return prv_change(s, kActionStop);
}

quoll_value_t prv_pause(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                        const uint32_t) {
    ExerciseState *s = prv_state();
    // The second case turns an automatic pause into one by the app, so detection will not resume
    // it. The state is already paused, so prv_change still answers with the transition error.
    if (s->state == kStarted || (s->state == kPaused && !s->user_paused)) {
        s->user_paused = 1;
        // Detection is switched off in the port only; s->autopause keeps the app's wish for
        // prv_resume.
        if (s->autopause) Ov_Tolvaport_Exercise_SetAutopause(false);
    }
    return prv_change(s, kActionPause);
}

quoll_value_t prv_resume(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                         const uint32_t) {
    ExerciseState *s = prv_state();
    // Cleared so that a later automatic pause can again be ended automatically. The port gets back
    // the detection setting that prv_pause took away.
    s->user_paused = 0;
    Ov_Tolvaport_Exercise_SetAutopause(s->autopause);
    return prv_change(s, kActionResume);
}

quoll_value_t prv_split_lap(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                            const uint32_t) {
    ExerciseState *s = prv_state();
    // A paused exercise can still be split; only a stopped one has no lap to end.
    if (s->state == kStopped)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Exercise is stopped");
    bool activity = s->activity, heart = s->heart_rate;
    // Unlike the live statistics objects, the returned lap holds plain read-only values that no
    // longer change.
    quoll_value_t lap = quoll_create_object();
    prv_put(lap, "activeTime", prv_stat(kOvExerciseStatActiveTime));
    prv_put(lap, "calories", prv_stat_if(activity, kOvExerciseStatCalories));
    prv_put(lap, "steps", prv_stat_if(activity, kOvExerciseStatSteps));
    prv_put(lap, "distance", prv_stat_if(activity, kOvExerciseStatDistance));
    // The barometer is asked about only when the activity permission is there.
    prv_put(lap, "elevationGain",
            prv_stat_if(activity && prv_has_barometer(), kOvExerciseStatElevationGain));
    quoll_value_t speed = quoll_create_object();
    // A finished lap has no current reading, so this member exists but is undefined, here and for
    // pace and heart rate, giving the same shape as the live objects.
    prv_put(speed, "current", quoll_create_undefined());
    prv_put(speed, "max", prv_stat_if(activity, kOvExerciseStatSpeedMax));
    prv_put(speed, "average", prv_stat_if(activity, kOvExerciseStatSpeedAverage));
    prv_put(lap, "speed", speed);
    quoll_value_t pace = quoll_create_object();
    prv_put(pace, "current", quoll_create_undefined());
    prv_put(pace, "average", prv_stat_if(activity, kOvExerciseStatPaceAverage));
    prv_put(lap, "pace", pace);
    quoll_value_t heart_rate = quoll_create_object();
    prv_put(heart_rate, "current", quoll_create_undefined());
    prv_put(heart_rate, "max", prv_stat_if(heart, kOvExerciseStatHeartRateMax));
    prv_put(heart_rate, "average", prv_stat_if(heart, kOvExerciseStatHeartRateAverage));
    prv_put(lap, "heartRate", heart_rate);
    // Comes after all the reads, so that the figures returned are those from before the new lap
    // begins.
    Ov_Tolvaport_Exercise_StartLap();
    return lap;
}

} // namespace

void Ov_JsAPI_Exercise_Init() {
    // Without this permission no state is allocated and no class defined. Ov_JsAPI_Exercise_Get
    // then answers undefined, and the other entry points return at their null test.
    if (!Ov_Tolvaport_HasPermission(kOvJsPermExercise)) {
        Ov_JsAPI_ReportNoPermission("exercise");
        return;
    }
    ExerciseState *s = (ExerciseState *)Ov_JsAPI_StateAlloc(kOvJsStateExercise, sizeof *s);
    memset(s, 0, sizeof *s);
    // Set explicitly because zeroed memory is not assumed to be the engine's undefined value.
    s->module = quoll_create_undefined();
    s->exercise = quoll_create_undefined();
    s->state = kStopped;
    s->type = kTypeNone;
    s->pool_length = kDefaultPoolLength;
    s->activity = Ov_Tolvaport_HasPermission(kOvJsPermActivity);
    s->heart_rate = Ov_Tolvaport_HasPermission(kOvJsPermHeartRate);
    s->location = Ov_Tolvaport_HasPermission(kOvJsPermLocation);
    // Missing permissions here only reduce the statistics or rule out GPS; the module itself still
    // works, hence warnings and not errors.
    if (!s->activity)
        prv_warn("No permission to access user activity. The following stats will not be "
                 "available: calories, steps, elevation, distance, speed and pace.");
    if (!s->heart_rate)
        prv_warn("No permission to access heart rate. Heart rate stats will not be available.");
    if (!s->location)
        prv_warn("No permission to access location. GPS cannot be used to have more accurate "
                 "stats and position tracking.");

    // The classes are later constructed by name, so the prototypes returned here are released once
    // their members are defined.
    quoll_release_value(Ov_JsAPI_DefineRegistryClass("ExerciseModule", Ov_JsAPI_NoConstructor));
    quoll_value_t stats = Ov_JsAPI_DefineRegistryClass("ExerciseStats", Ov_JsAPI_NoConstructor);
    prv_define_stats(stats);
    quoll_release_value(stats);
    quoll_value_t lap = Ov_JsAPI_DefineRegistryClass("ExerciseLapStats", Ov_JsAPI_NoConstructor);
    prv_define_stats(lap);
    quoll_release_value(lap);
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass("Exercise", Ov_JsAPI_NoConstructor);
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    // Inheriting from the events prototype gives the exercise its event methods, which is how
    // listeners for "statechange" and "swimlength" get registered.
    Ov_JsAPI_SetPrototype(proto, events);
    quoll_release_value(events);
    Ov_JsAPI_DefineAccessor(proto, "state", prv_get_state, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "type", prv_get_type, nullptr);
    Ov_JsAPI_DefineFunction(proto, "start", prv_start);
    Ov_JsAPI_DefineFunction(proto, "stop", prv_stop);
    Ov_JsAPI_DefineFunction(proto, "pause", prv_pause);
    Ov_JsAPI_DefineFunction(proto, "resume", prv_resume);
    Ov_JsAPI_DefineFunction(proto, "splitLap", prv_split_lap);
    quoll_release_value(proto);
}

void Ov_JsAPI_Exercise_Deinit() {
    ExerciseState *s = prv_state();
    if (s == nullptr) return;
    // The stop has to come first: it notifies listeners through s->exercise, which is released
    // below. The state is freed last because all the steps before it still read it or may call
    // code that does.
    if (s->state != kStopped) {
        Ov_AppTimeout_SetEnabled(1);
        quoll_release_value(prv_change(s, kActionStop));
    }
    quoll_release_value(s->module);
    quoll_release_value(s->exercise);
    Ov_Tolvaport_Exercise_Deinit();
    Ov_JsAPI_StateFree(kOvJsStateExercise);
}

quoll_value_t Ov_JsAPI_Exercise_Get() {
    ExerciseState *s = prv_state();
    if (s == nullptr) return quoll_create_undefined();
    // The port is set up when the module is fetched, not in Init, with the permissions saved
    // there. An existing context is kept, so fetching the module again does not disturb a
    // recording.
    if (!Ov_Tolvaport_Exercise_HasContext())
        Ov_Tolvaport_Exercise_Init(s->activity, s->heart_rate, s->location);
    // Built on the first request and then shared, so every caller gets the same exercise object.
    if (quoll_value_is_undefined(s->module)) {
        quoll_value_t exercise = Ov_JsAPI_ConstructRegistryClass("Exercise", nullptr, 0);
        if (quoll_value_is_error(exercise)) return exercise;
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("ExerciseModule", nullptr, 0);
        if (quoll_value_is_error(module)) {
            quoll_release_value(exercise);
            return module;
        }
        // Both properties refer to the same object, so a default import and a named import of
        // exercise act on one recording.
        Ov_JsAPI_DefineReadOnly(module, "exercise", exercise);
        Ov_JsAPI_DefineReadOnly(module, "default", exercise);
        // Stored only after both objects exist. If either construction fails, the module stays
        // undefined and the next request tries again.
        s->exercise = exercise;
        s->module = module;
    }
    // The caller gets a reference of its own and releases it; the state keeps its own until
    // Deinit.
    return quoll_acquire_value(s->module);
}

void Ov_JsAPI_Exercise_OnAutodetect(bool unpause) {
    ExerciseState *s = prv_state();
    if (s == nullptr) return;
    // A run detector's pause counts only while started and if the app asked for autopause. With a
    // pause by the app in force, an unpause is ignored: user_paused is 1, so the second test fails
    // and the state stays paused.
    if (!unpause && s->state == kStarted && s->autopause)
        quoll_release_value(prv_change(s, kActionAutoPause));
    // A pause the app asked for stays until the app resumes.
    if (unpause && s->state == kPaused && !s->user_paused)
        quoll_release_value(prv_change(s, kActionAutoResume));
}

void Ov_JsAPI_Exercise_OnSwimLap(const void *) {
    ExerciseState *s = prv_state();
    // Lengths reported while a swim is paused are still passed on; only a stopped exercise or
    // another type drops them.
    if (s == nullptr || s->state == kStopped || s->type != kOvExerciseSwim) return;
    if (quoll_value_is_undefined(s->exercise)) return;
    // The port keeps no per-length figures: start, duration and strokes are 0, no stroke kind.
    quoll_value_t event = quoll_create_object();
    const char *const kFigures[] = {"lengthStart", "lengthDuration", "strokes"};
    for (const char *name : kFigures) Ov_JsAPI_DefineReadOnly(event, name, quoll_create_number(0));
    Ov_JsAPI_DefineReadOnly(event, "dominantStroke", quoll_create_undefined());
    // As in prv_change, the extra reference keeps the exercise alive through both calls. The
    // handler and the listeners receive the same event object, the handler first.
    quoll_value_t exercise = quoll_acquire_value(s->exercise);
    Ov_JsAPI_CallOnHandler(exercise, "onswimlength", event);
    Ov_JsAPI_Events_DispatchByName(exercise, event, "swimlength");
    quoll_release_value(exercise);
    quoll_release_value(event);
}
