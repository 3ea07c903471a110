// Modules "user-profile" (the wearer's body data and heart-rate zones, for apps holding the
// user-profile permission) and "user-settings" (units, locale, device and preference settings),
// read on demand through their ports.
#include <cstdio>
#include <cstring>

#include "appmgmt/ovpub_settings.h"
#include "host/sim/ov_sim_heart_rate.h"
#include "host/sim/ov_sim_user_profile.h"
#include "host/sim/ov_sim_user_settings.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "js/runtime/ov_tolvaport_user_private.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/lib/ov_apps_lib_heart_rate.h"
#include "vos/ov_assert.h"

namespace {

// Both modules keep one of these in their own state slot. Init stores undefined, the first Get
// replaces it with the constructed module, and Deinit drops the reference and frees the slot.
struct ModuleState {
    quoll_value_t module;
};

// Turns a port's answer into what script sees: false becomes undefined, so an app can tell missing
// data from a number. Callers may scale value before knowing whether it is available, since their
// locals start at 0 and the result is then ignored.
quoll_value_t prv_number_if(bool available, double value) {
    return available ? quoll_create_number(value) : quoll_create_undefined();
}

// ---- user profile

// The wearer's data is given only to apps holding the user-profile permission.
bool prv_profile_allowed() {
    return Ov_Tolvaport_HasPermission(kOvJsPermUserProfile);
}

// The pattern of the profile getters: the arguments are ignored, and the port decides on
// permission and missing data. The permission is looked up again at each read, so holding on to
// the User object yields no data by itself.
quoll_value_t prv_age(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                      const uint32_t) {
    uint32_t value = 0;
    bool ok = Ov_Tolvaport_UserProfile_GetAge(&value);
    return prv_number_if(ok, value);
}

// The divisor is a double to keep the fraction: a stored 1750 becomes 1.75, where integer division
// would give 1.
quoll_value_t prv_height(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                         const uint32_t) {
    uint32_t value = 0;
    bool ok = Ov_Tolvaport_UserProfile_GetHeight(&value);
    return prv_number_if(ok, value / 1000.0);
}

quoll_value_t prv_gender(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                         const uint32_t) {
    int32_t value = 0;
    // Absence comes from the port's result and not from the value, since 0 is a real answer that
    // selects "male".
    if (!Ov_Tolvaport_UserProfile_GetGender(&value)) return quoll_create_undefined();
    return Ov_JsAPI_String(value == 0 ? "male" : "female");
}

// The stored integer carries one decimal: 705 becomes 70.5.
quoll_value_t prv_weight(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                         const uint32_t) {
    uint32_t value = 0;
    bool ok = Ov_Tolvaport_UserProfile_GetWeight(&value);
    return prv_number_if(ok, value / 10.0);
}

quoll_value_t prv_bmr(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                      const uint32_t) {
    uint32_t value = 0;
    bool ok = Ov_Tolvaport_UserProfile_GetBmr(&value);
    return prv_number_if(ok, value);
}

// Undefined covers three cases that the port folds into one false: no permission, a library that
// reports no resting rate, and a stored rate of 0.
quoll_value_t prv_resting(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                          const uint32_t) {
    uint32_t value = 0;
    bool ok = Ov_Tolvaport_UserProfile_GetRestingHeartRate(&value);
    return prv_number_if(ok, value);
}

quoll_value_t prv_stride_walk(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                              const uint32_t) {
    uint32_t value = 0;
    bool ok = Ov_Tolvaport_UserProfile_GetStrideWalk(&value);
    return prv_number_if(ok, value / 1000.0);
}

quoll_value_t prv_stride_run(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                             const uint32_t) {
    uint32_t value = 0;
    bool ok = Ov_Tolvaport_UserProfile_GetStrideRun(&value);
    return prv_number_if(ok, value / 1000.0);
}

// Indexed by zone number less 1. Both tables need four entries, because prv_heart_rate_zone uses
// the same index from 0 to 3 for whichever table it picked.
const char *const kStandardZones[] = {"out-of-range", "fat-burn", "cardio", "peak"};
// Zones 3 and 4 share a name, so script sees three distinct names when custom zones are in use.
const char *const kCustomZones[] = {"below-custom", "custom", "above-custom", "above-custom"};

// Takes an argument, unlike the getters around it, and is therefore installed as a function by
// Ov_JsAPI_UserProfile_Init.
quoll_value_t prv_heart_rate_zone(const quoll_value_t, const quoll_value_t,
                                  const quoll_value_t args[], const uint32_t count) {
    uint8_t bpm = 0;
    tOvJsArgSpec arg_desc = {&bpm, kOvJsArgU8, 0, {}};
    // Binds the single argument to bpm as an unsigned 8-bit number. A failed binding goes back to
    // script as the error it is, before the port is asked.
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    uint32_t zone = Ov_Tolvaport_HeartRate_GetZone(bpm);
    // 0 means no permission and 5 a service zone above 3. Both must stop here, since names[zone -
    // 1] would read outside the table. Service zone 2 arrives as 3 and picks names[2], "cardio" or
    // "above-custom".
    if (zone == 0 || zone > 4) return quoll_create_undefined();
    const char *const *names =
        Ov_Tolvaport_HeartRate_HasCustomZones() ? kCustomZones : kStandardZones;
    return Ov_JsAPI_String(names[zone - 1]);
}

// For classes whose members are all accessors on the prototype, so an instance has nothing to set
// up.
quoll_value_t prv_empty_constructor(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                    const uint32_t) {
    return quoll_create_undefined();
}

// Builds the Stride object along with the User: user.stride stays the same object, while its
// numbers are fetched at each read.
quoll_value_t prv_user_constructor(const quoll_value_t, const quoll_value_t self,
                                   const quoll_value_t[], const uint32_t) {
    quoll_value_t stride = Ov_JsAPI_ConstructRegistryClass("Stride", nullptr, 0);
    if (quoll_value_is_error(stride)) return stride;
    Ov_JsAPI_DefineReadOnly(self, "stride", stride);
    quoll_release_value(stride);
    return quoll_create_undefined();
}

quoll_value_t prv_profile_module_constructor(const quoll_value_t, const quoll_value_t self,
                                             const quoll_value_t[], const uint32_t) {
    quoll_value_t user = Ov_JsAPI_ConstructRegistryClass("User", nullptr, 0);
    if (quoll_value_is_error(user)) return user;
    Ov_JsAPI_DefineReadOnly(self, "user", user);
    // The same User object under the name that ES modules use for a default export.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_DefineReadOnly(self, "default", user);
    quoll_release_value(user);
    return quoll_create_undefined();
}

// ---- user settings

// One system setting of 4 bytes; false when it cannot be read.
bool prv_setting(uint32_t id, uint32_t size, uint32_t *out) {
    uint32_t value = 0, length = 0;
    // On failure *out is left untouched, so callers must test the result before using their value.
    if (Ovpub_Settings_Get(id, &value, size, &length) != kov_ok) return false;
    // A length other than the one asked for means that id and size disagree in the code, which is
    // treated as fatal rather than as a missing setting.
    OV_ASSERT_FATAL(length == size);
    *out = size == 1 ? (value & 0xFF) : value;
    return true;
}

// Maps a units setting to a name: 0 gives zero, 2 gives two, and the rest gives other. A caller
// without a third unit passes null for two, and a stored 2 then falls through to other.
quoll_value_t prv_units_of(uint32_t id, const char *zero, const char *two, const char *other) {
    uint32_t value = 0;
    if (!prv_setting(id, 4, &value)) return quoll_create_undefined();
    if (value == 0) return Ov_JsAPI_String(zero);
    if (value == 2 && two != nullptr) return Ov_JsAPI_String(two);
    return Ov_JsAPI_String(other);
}

quoll_value_t prv_units_distance(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                 const uint32_t) {
    return prv_units_of(kov_system_setting_measurementType, "us", nullptr, "metric");
}

// Temperature follows the measurement type, so "us" distances come with "F".
quoll_value_t prv_units_temperature(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                    const uint32_t) {
    return prv_units_of(kov_system_setting_measurementType, "F", nullptr, "C");
}

quoll_value_t prv_units_weight(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    return prv_units_of(kov_system_setting_weightUnits, "us", nullptr, "metric");
}

// Reads the same setting as prv_units_weight but keeps the third choice apart: a stored 2 is
// "stone" here and "metric" there.
quoll_value_t prv_units_body_weight(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                    const uint32_t) {
    return prv_units_of(kov_system_setting_weightUnits, "us", "stone", "metric");
}

quoll_value_t prv_units_volume(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                               const uint32_t) {
    return prv_units_of(kov_system_setting_volumeUnits, "us", nullptr, "metric");
}

quoll_value_t prv_pool_length(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                              const uint32_t) {
    double metres = 0;
    return Ov_Tolvaport_Settings_GetPoolLength(&metres) ? quoll_create_number(metres)
                                                        : quoll_create_undefined();
}

// The packed code holds four letters from the most significant byte down: "en-us" for en_US.
quoll_value_t prv_language(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    // For 0x656E5553 the shifts below take 0x65 'e', 0x6E 'n', 0x55 'U' and 0x53 'S' in turn; the
    // loop then lowers the last two.
    uint32_t code = 0;
    if (!prv_setting(kov_system_setting_locale, 4, &code)) return quoll_create_undefined();
    char text[6];
    text[0] = (char)(code >> 24);
    text[1] = (char)(code >> 16);
    text[2] = '-';
    text[3] = (char)(code >> 8);
    text[4] = (char)code;
    text[5] = '\0';
    // ASCII folding: the dash and letters already in lower case lie outside 'A' to 'Z' and pass
    // unchanged.
    for (int i = 0; i < 5; i++) {
        if (text[i] >= 'A' && text[i] <= 'Z') text[i] = (char)(text[i] - 'A' + 'a');
    }
    return Ov_JsAPI_String(text);
}

quoll_value_t prv_airplane(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                           const uint32_t) {
    uint32_t value = 0;
    // The setting is stored in 4 bytes like its neighbours; a 1-byte read is refused.
    if (!prv_setting(kov_system_setting_airplane_mode, 4, &value)) return quoll_create_undefined();
    return quoll_create_boolean(value != 0);
}

quoll_value_t prv_clock_display(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                                const uint32_t) {
    uint32_t value = 0;
    if (!prv_setting(kov_system_setting_clockType, 4, &value)) return quoll_create_undefined();
    return Ov_JsAPI_String(value == 1 ? "24h" : "12h");
}

quoll_value_t prv_first_day(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                            const uint32_t) {
    uint32_t value = 0;
    if (!prv_setting(kov_system_setting_firstDayOfWeek, 4, &value)) return quoll_create_undefined();
    // The low byte is read as signed, so a stored 0xFF reaches script as -1 and not as 255.
    return quoll_create_number((int8_t)(value & 0xFF));
}

// Property name, then the registry class behind it. The constructor looks the class up by this
// text, so a new row also needs its prv_class call in Ov_JsAPI_UserSettings_Init.
const char *const kSettingObjects[][2] = {
    {"units", "UnitSettings"},
    {"exercise", "ExerciseSettings"},
    {"locale", "LocaleSettings"},
    {"device", "DeviceSettings"},
    {"preferences", "PreferencesSettings"},
};

// Makes all the sub-objects when the module is first asked for. One failure fails the whole
// construction: the error is returned and later rows are not tried.
quoll_value_t prv_settings_constructor(const quoll_value_t, const quoll_value_t self,
                                       const quoll_value_t[], const uint32_t) {
    for (const auto &row : kSettingObjects) {
        quoll_value_t object = Ov_JsAPI_ConstructRegistryClass(row[1], nullptr, 0);
        if (quoll_value_is_error(object)) return object;
        Ov_JsAPI_DefineReadOnly(self, row[0], object);
        quoll_release_value(object);
    }
    return quoll_create_undefined();
}

// Constructs the module on first use and hands out the same object from then on. The matching Init
// must have run, since the slot's state is used directly.
quoll_value_t prv_get_module(uint32_t slot, const char *module_class) {
    ModuleState *state = (ModuleState *)Ov_JsAPI_StateGet(slot);
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass(module_class, nullptr, 0);
        // The failure is not stored: module stays undefined, and the next call tries again.
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    // The caller gets a reference of its own to release; the slot keeps its one until prv_deinit.
    return quoll_acquire_value(state->module);
}

void prv_deinit(uint32_t slot) {
    ModuleState *state = (ModuleState *)Ov_JsAPI_StateGet(slot);
    if (state == nullptr) return;
    // Has to come before the slot is freed, as the reference lives in it. A module nobody asked
    // for is still undefined here and takes the same path.
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(slot);
}

struct Member {
    const char *name;
    quoll_external_handler_t get;
};

// Registers a class and puts its getters on the prototype with no setter, so each read runs the
// handler again. A class without getters passes null and 0, and the loop is skipped.
void prv_class(const char *name, quoll_external_handler_t constructor, const Member *members,
               size_t count) {
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass(name, constructor);
    for (size_t i = 0; i < count; i++)
        Ov_JsAPI_DefineAccessor(proto, members[i].name, members[i].get, nullptr);
    quoll_release_value(proto);
}

// stride is absent because prv_user_constructor defines it on the instance, and heartRateZone
// because it is a function and not a getter.
const Member kUserMembers[] = {{"age", prv_age},       {"height", prv_height},
                               {"gender", prv_gender}, {"weight", prv_weight},
                               {"bmr", prv_bmr},       {"restingHeartRate", prv_resting}};
const Member kStrideMembers[] = {{"walk", prv_stride_walk}, {"run", prv_stride_run}};
// Seven names over five getters: distance, speed and height follow the one measurement setting.
const Member kUnitMembers[] = {
    {"distance", prv_units_distance}, {"speed", prv_units_distance},
    {"height", prv_units_distance},   {"temperature", prv_units_temperature},
    {"weight", prv_units_weight},     {"bodyWeight", prv_units_body_weight},
    {"volume", prv_units_volume}};
const Member kExerciseMembers[] = {{"poolLength", prv_pool_length}};
const Member kLocaleMembers[] = {{"language", prv_language}};
const Member kDeviceMembers[] = {{"airplaneModeEnabled", prv_airplane}};
const Member kPreferenceMembers[] = {{"clockDisplay", prv_clock_display},
                                     {"firstDayOfWeek", prv_first_day}};

// Works on true arrays alone: for a pointer, such as the members parameter of prv_class, the
// division gives a wrong count.
#define OV_COUNT(a) (sizeof(a) / sizeof((a)[0]))

} // namespace

// Registers the classes without constructing them. Their order is free, as long as all are
// registered before the first Get runs the chain from module to User to Stride.
void Ov_JsAPI_UserProfile_Init() {
    ModuleState *state =
        (ModuleState *)Ov_JsAPI_StateAlloc(kOvJsStateUserProfile, sizeof(ModuleState));
    state->module = quoll_create_undefined();
    prv_class("UserProfileModule", prv_profile_module_constructor, nullptr, 0);
    prv_class("User", prv_user_constructor, kUserMembers, OV_COUNT(kUserMembers));
    // prv_class has released its own reference to the prototype, so it is fetched again through
    // the class to add the one function.
    quoll_value_t user = Ov_JsAPI_GetRegistryClass("User");
    quoll_value_t proto = Ov_JsAPI_GetNamed(user, "prototype");
    Ov_JsAPI_DefineFunction(proto, "heartRateZone", prv_heart_rate_zone);
    quoll_release_value(proto);
    quoll_release_value(user);
    prv_class("Stride", prv_empty_constructor, kStrideMembers, OV_COUNT(kStrideMembers));
}

void Ov_JsAPI_UserProfile_Deinit() {
    prv_deinit(kOvJsStateUserProfile);
}

// A missing permission is reported but does not withhold the module: the app gets an object whose
// profile values read undefined, because the ports test the permission themselves.
quoll_value_t Ov_JsAPI_UserProfile_Get() {
    if (!prv_profile_allowed()) Ov_JsAPI_ReportNoPermission("user profile");
    return prv_get_module(kOvJsStateUserProfile, "UserProfileModule");
}

void Ov_JsAPI_UserSettings_Init() {
    ModuleState *state =
        (ModuleState *)Ov_JsAPI_StateAlloc(kOvJsStateUserSettings, sizeof(ModuleState));
    state->module = quoll_create_undefined();
    prv_class("UserSettings", prv_settings_constructor, nullptr, 0);
    prv_class("UnitSettings", prv_empty_constructor, kUnitMembers, OV_COUNT(kUnitMembers));
    prv_class("ExerciseSettings", prv_empty_constructor, kExerciseMembers,
              OV_COUNT(kExerciseMembers));
    prv_class("LocaleSettings", prv_empty_constructor, kLocaleMembers, OV_COUNT(kLocaleMembers));
    prv_class("DeviceSettings", prv_empty_constructor, kDeviceMembers, OV_COUNT(kDeviceMembers));
    prv_class("PreferencesSettings", prv_empty_constructor, kPreferenceMembers,
              OV_COUNT(kPreferenceMembers));
}

void Ov_JsAPI_UserSettings_Deinit() {
    prv_deinit(kOvJsStateUserSettings);
}

quoll_value_t Ov_JsAPI_UserSettings_Get() {
    return prv_get_module(kOvJsStateUserSettings, "UserSettings");
}

// ---- ports. Each answers whether the value is available; the profile entries answer false
// for an app without the user-profile permission.

bool Ov_Tolvaport_UserProfile_GetAge(uint32_t *out) {
    // Tested before the service is read, so *out stays untouched for an app without the
    // permission.
    if (!prv_profile_allowed()) return false;
    *out = Ov_UserProfile_GetAge();
    return *out != 0;
}

bool Ov_Tolvaport_UserProfile_GetHeight(uint32_t *out) {
    if (!prv_profile_allowed()) return false;
    *out = Ov_UserProfile_GetHeight();
    return *out != 0;
}

bool Ov_Tolvaport_UserProfile_GetGender(int32_t *out) {
    if (!prv_profile_allowed()) return false;
    *out = (int32_t)Ov_UserProfile_GetGender();
    // Here -1 marks a missing value, because 0 is a real one.
    return *out != -1;
}

bool Ov_Tolvaport_UserProfile_GetWeight(uint32_t *out) {
    if (!prv_profile_allowed()) return false;
    *out = Ov_UserProfile_GetWeight();
    return *out != 0;
}

// The service keeps kcal per day x 10000 / 1440; floor(b x 0.144) is computed exactly as
// b x 5066549580960 / 2^45 for every 16-bit b.
bool Ov_Tolvaport_UserProfile_GetBmr(uint32_t *out) {
    if (!prv_profile_allowed()) return false;
    // Widened to 64 bits for the product below: 65535 x 5066549580960 is about 3.3 x 10^17. A rate
    // of 12500 gives 1800.
    uint64_t rate = Ov_UserProfile_GetBmr();
    // The stored rate is tested and not the result: a rate of 6 counts as available although 0.864
    // is cut to 0.
    if (rate == 0) return false;
    *out = (uint32_t)((rate * 5066549580960ull) >> 45);
    return true;
}

bool Ov_Tolvaport_UserProfile_GetRestingHeartRate(uint32_t *out) {
    if (!prv_profile_allowed() || !Ovapps_Lib_HeartRateHasRestingHeartRate()) return false;
    *out = Ov_UserProfile_GetRestingHeartRate();
    return *out != 0;
}

bool Ov_Tolvaport_UserProfile_GetStrideWalk(uint32_t *out) {
    if (!prv_profile_allowed()) return false;
    *out = Ov_UserProfile_GetStrideWalk();
    return *out != 0;
}

bool Ov_Tolvaport_UserProfile_GetStrideRun(uint32_t *out) {
    if (!prv_profile_allowed()) return false;
    *out = Ov_UserProfile_GetStrideRun();
    return *out != 0;
}

uint32_t Ov_Tolvaport_HeartRate_GetZone(uint8_t bpm) {
    if (!prv_profile_allowed()) return 0;
    uint8_t zone = Ov_HeartRate_GetZone(bpm);
    // Moves service zones 0 to 3 up to 1 to 4, which frees 0 for the missing permission. Higher
    // service zones all become 5, which prv_heart_rate_zone turns into undefined.
    return zone > 3 ? 5 : zone + 1u;
}

bool Ov_Tolvaport_HeartRate_HasCustomZones() {
    return Ovapps_Lib_HeartRateHasCustomZones();
}

// Yards are given in metres (x 0.914).
bool Ov_Tolvaport_Settings_GetPoolLength(double *out_metres) {
    uint8_t length = 0, metric = 0;
    // 25 yards become 25 x 914 / 1000.0 = 22.85, and 25 metres stay 25. Dividing by a double keeps
    // the fraction.
    if (Ov_UserSettings_GetPoolLength(&length, &metric) != kov_ok) return false;
    *out_metres = metric == 0 ? length * 914 / 1000.0 : length;
    return true;
}
