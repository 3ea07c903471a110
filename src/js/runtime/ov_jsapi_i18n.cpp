// Modules "i18n", "resources" and "util", template interpolation and the native
// Number.prototype.toLocaleString: app texts looked up in the app's current language table,
// and numbers and distances formatted in the user's locale.
#include "js/runtime/ov_jsapi_i18n_private.h"

#include <cmath>
#include <cstring>
#include <string>

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "toolkit/i18n/uifwk_i18n.h"

namespace {

// The type argument of getResource: a longer text counts as empty.
constexpr size_t kTypeSize = 6;
// Size of the number and option text buffers. Both formatting functions at the end pass it on as
// the capacity, so any buffer given to them must have at least this many bytes.
constexpr size_t kFormatSize = 32;
// Lookup keys longer than this are not in any table.
constexpr size_t kKeySize = 256;

// Each of the three modules keeps one of these in its own state slot; undefined means the module
// has not been constructed yet.
struct ModuleState {
    quoll_value_t module;
};

// The text of a key value (converted with ToString); false when the conversion throws.
bool prv_key_text(quoll_value_t key, std::string *out, quoll_value_t *error) {
    // ToString can run script code and throw. The error value is then handed to the caller, who
    // returns it to the engine; on success the error output is left unset.
    quoll_value_t text = quoll_value_to_string(key);
    if (quoll_value_is_error(text)) {
        *error = text;
        return false;
    }
    uint32_t size = quoll_get_utf8_string_size(text);
    // The string is sized to the UTF-8 length first and filled in place. It may contain NUL bytes,
    // so its size, not strlen, gives the length.
    out->assign(size, '\0');
    if (size > 0) quoll_string_to_utf8_char_buffer(text, (uint8_t *)out->data(), size);
    quoll_release_value(text);
    return true;
}

// Null means not found. Keys of 256 bytes or more and empty keys are refused, and so are keys with
// an embedded NUL: as a C string, "ab" followed by NUL and "c" would be looked up as "ab".
const char *prv_lookup(const std::string &key) {
    if (key.empty() || key.size() >= kKeySize || key.find('\0') != std::string::npos)
        return nullptr;
    return Ov_Tolvaport_GetLocalizedText(key.c_str());
}

// A key without a translation is returned as its own text, so the script always has something to
// show. The key's length comes from the string itself, because it may hold NUL bytes.
quoll_value_t prv_gettext(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                          const uint32_t count) {
    if (count < 1) return Ov_JsAPI_Error_NotEnoughArguments();
    std::string key;
    quoll_value_t error;
    if (!prv_key_text(args[0], &key, &error)) return error;
    const char *text = prv_lookup(key);
    return quoll_create_string_sz_from_utf8((const uint8_t *)(text ? text : key.c_str()),
                                            text ? strlen(text) : key.size());
}

// Takes a type, a key and optional options. Unlike gettext, a missing text gives null, as does any
// type other than "text". The key is converted before the type is compared, so a key whose
// conversion throws gives that error for any type.
quoll_value_t prv_get_resource(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                               const uint32_t count) {
    char type[kTypeSize] = {};
    std::string key;
    tOvJsArgSpec arg_descs[1] = {{type, kOvJsArgStringBuffer, 0, {}}};
    arg_descs[0].extra.size = sizeof type;
    // Only the type is bound here; the key goes through ToString by hand and the options are read
    // later.
    quoll_value_t bound = Ov_JsAPI_BindArgs(count < 1 ? count : 1, args, arg_descs, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    if (count < 2) return Ov_JsAPI_Error_NotEnoughArguments();
    quoll_value_t error;
    if (!prv_key_text(args[1], &key, &error)) return error;
    if (strcmp(type, "text") != 0) return quoll_create_null();
    const char *text = prv_lookup(key);
    if (text == nullptr) return quoll_create_null();
    quoll_value_t found = Ov_JsAPI_String(text);
    // Options that are not an object are ignored, and the text is returned with its placeholders
    // untouched. The same happens when interpolationContext is undefined.
    if (count >= 3 && quoll_value_is_object(args[2])) {
        quoll_value_t context = Ov_JsAPI_GetNamed(args[2], "interpolationContext");
        if (quoll_value_is_error(context)) {
            // The text already created must be released on this path, because the error is
            // returned in its place.
            quoll_release_value(found);
            return context;
        }
        if (!quoll_value_is_undefined(context)) {
            quoll_value_t result;
            // An array supplies several sources, searched in order; any other value is the only
            // source.
            if (quoll_value_is_array(context)) {
                uint32_t n = quoll_get_array_length(context);
                // Serves as a growable list of values. Each element read from the array is a
                // reference of its own, released once the interpolation is done.
                std::basic_string<quoll_value_t> values;
                for (uint32_t i = 0; i < n; i++)
                    values.push_back(quoll_get_property_by_index(context, i));
                result = Ov_JsAPI_Util_Interpolate(found, values.data(), n);
                for (quoll_value_t v : values) quoll_release_value(v);
            } else {
                result = Ov_JsAPI_Util_Interpolate(found, &context, 1);
            }
            quoll_release_value(context);
            quoll_release_value(found);
            return result;
        }
        quoll_release_value(context);
    }
    return found;
}

// The first argument is the template and all later ones are sources in order of priority. The
// template must already be a string; it is not converted.
quoll_value_t prv_interpolate_template(const quoll_value_t, const quoll_value_t,
                                       const quoll_value_t args[], const uint32_t count) {
    if (count < 2) return Ov_JsAPI_Error_NotEnoughArguments();
    if (!quoll_value_is_string(args[0]))
        return Ov_JsAPI_Error_ArgInvalidAt(0, "Expected string for template");
    return Ov_JsAPI_Util_Interpolate(args[0], args + 1, count - 1);
}

// The option tables of toLocaleString: the property's text compared exactly.
uint32_t prv_option(quoll_value_t options, const char *name, const char *const *texts,
                    uint32_t count) {
    quoll_value_t value = Ov_JsAPI_GetNamed(options, name);
    uint32_t result = 0;
    if (!quoll_value_is_undefined(value) && !quoll_value_is_error(value)) {
        char text[kFormatSize] = {};
        quoll_value_t converted = quoll_value_to_string(value);
        // Text of 32 bytes or more is not copied, which leaves the buffer empty and matches
        // nothing. One byte is held back so that the text stays terminated for strcmp.
        if (!quoll_value_is_error(converted) && quoll_get_utf8_string_size(converted) < sizeof text)
            quoll_string_to_utf8_char_buffer(converted, (uint8_t *)text, sizeof text - 1);
        quoll_release_value(converted);
        for (uint32_t i = 0; i < count; i++)
            if (strcmp(text, texts[i]) == 0) result = i + 1;
    }
    quoll_release_value(value);
    return result;
}

// Only the second argument is read; the language comes from the user's settings, not from a locale
// argument. With the style "distance" the number is taken as metres, otherwise it is formatted as
// a decimal.
quoll_value_t prv_to_locale_string(const quoll_value_t, const quoll_value_t this_value,
                                   const quoll_value_t args[], const uint32_t count) {
    double x = quoll_value_is_number(this_value) ? quoll_get_number_value(this_value) : 0;
    uint32_t style = 0, glyphs = 0;
    if (count >= 2 && quoll_value_is_object(args[1])) {
        static const char *const kStyles[] = {"distance"};
        static const char *const kGlyphs[] = {"monospace", "monospace-skip-leading-1"};
        style = prv_option(args[1], "style", kStyles, 1);
        glyphs = prv_option(args[1], "glyphs", kGlyphs, 2);
    }
    char text[kFormatSize] = {};
    if (style == 1) {
        // Halves round away from zero; distances beyond the 32-bit range are clamped.
        double rounded = std::round(x);
        // NaN is the one value unequal to itself and is caught first, since it would fail both
        // range tests and reach the cast. Converting a double outside the int32_t range is
        // undefined in C++, so the limits are applied before it. For example, 2.5 gives 3 and -2.5
        // gives -3.
        int32_t metres = !(rounded == rounded)      ? 0
                         : rounded >= 2147483647.0  ? INT32_MAX
                         : rounded <= -2147483648.0 ? INT32_MIN
                                                    : (int32_t)rounded;
        Ov_Tolvaport_FormatDistance(text, metres, glyphs);
    } else {
        Ov_Tolvaport_FormatDecimal(text, glyphs, x);
    }
    return Ov_JsAPI_String(text);
}

ModuleState *prv_state(uint32_t slot) {
    return (ModuleState *)Ov_JsAPI_StateGet(slot);
}

// Sets up a module's state slot and registers a class with one native method. Nothing is
// constructed until prv_get is first called with the same slot and class name.
void prv_init(uint32_t slot, const char *class_name, const char *method,
              quoll_external_handler_t handler) {
    ModuleState *state = (ModuleState *)Ov_JsAPI_StateAlloc(slot, sizeof(ModuleState));
    state->module = quoll_create_undefined();
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass(class_name, Ov_JsAPI_NoConstructor);
    Ov_JsAPI_DefineFunction(proto, method, handler);
    quoll_release_value(proto);
}

// Does nothing when the slot has no state; otherwise the module reference is released before the
// memory that holds it.
void prv_deinit(uint32_t slot) {
    ModuleState *state = prv_state(slot);
    if (state == nullptr) return;
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(slot);
}

// Constructs the module on first use and then returns a new reference to the same object. The slot
// must have been initialised.
quoll_value_t prv_get(uint32_t slot, const char *class_name) {
    ModuleState *state = prv_state(slot);
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass(class_name, nullptr, 0);
        // An error is returned without being stored, so the next call tries the construction
        // again.
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    return quoll_acquire_value(state->module);
}

// Appends the value's text: a string as it is, anything else through ToString.
bool prv_append_value(std::string *out, quoll_value_t value) {
    quoll_value_t text = quoll_value_to_string(value);
    if (quoll_value_is_error(text)) {
        quoll_release_value(text);
        return false;
    }
    uint32_t size = quoll_get_utf8_string_size(text);
    // The old length is kept because resizing moves the end; the new bytes are written from there.
    size_t at = out->size();
    out->resize(at + size);
    if (size > 0) quoll_string_to_utf8_char_buffer(text, (uint8_t *)out->data() + at, size);
    quoll_release_value(text);
    return true;
}

} // namespace

// Replaces each {key} with the property of that name from the first source that has it. With name
// set to "Ann", "Hi {name}, \{x}" becomes "Hi Ann, {x}": the first brace is at 3 and its close at
// 8, then the backslash is dropped and its brace kept. The template and values are only borrowed;
// the caller releases them.
quoll_value_t Ov_JsAPI_Util_Interpolate(quoll_value_t template_text, const quoll_value_t values[],
                                        uint32_t count) {
    std::string source;
    quoll_value_t error;
    if (!prv_key_text(template_text, &source, &error)) return error;
    std::string out;
    size_t at = 0;
    while (at < source.size()) {
        size_t open = source.find('{', at);
        if (open == std::string::npos) break;
        // The test against the current position also keeps the index valid when the template
        // starts with a brace.
        if (open > at && source[open - 1] == '\\') {
            out.append(source, at, open - 1 - at);
            out.push_back('{');
            at = open + 1;
            continue;
        }
        size_t close = source.find('}', open + 1);
        // A brace that is never closed is not a placeholder; the rest of the template is copied as
        // it stands.
        if (close == std::string::npos) break;
        out.append(source, at, open - at);
        std::string key = source.substr(open + 1, close - open - 1);
        quoll_value_t name =
            quoll_create_string_sz_from_utf8((const uint8_t *)key.data(), key.size());
        for (uint32_t i = 0; i < count; i++) {
            // Sources that are not objects are skipped, so a script may pass undefined for one.
            if (quoll_value_is_undefined(values[i]) || !quoll_value_is_object(values[i])) continue;
            quoll_value_t found = quoll_get_property(values[i], name);
            // An undefined property or a failing getter moves on to the next source. A null
            // property counts as supplied and is inserted through ToString as "null".
            bool supplied = !quoll_value_is_undefined(found) && !quoll_value_is_error(found);
            if (supplied) prv_append_value(&out, found);
            quoll_release_value(found);
            if (supplied) break;
        }
        quoll_release_value(name);
        // Reached whether or not a value was found, so a placeholder that no source supplies
        // vanishes from the result.
        at = close + 1;
    }
    if (at < source.size()) out.append(source, at, std::string::npos);
    return quoll_create_string_sz_from_utf8((const uint8_t *)out.data(), out.size());
}

void Ov_JsAPI_I18n_Init() {
    prv_init(kOvJsStateI18n, "i18nModule", "gettext", prv_gettext);
}

void Ov_JsAPI_I18n_Deinit() {
    prv_deinit(kOvJsStateI18n);
}

quoll_value_t Ov_JsAPI_I18n_Get() {
    return prv_get(kOvJsStateI18n, "i18nModule");
}

void Ov_JsAPI_Resources_Init() {
    prv_init(kOvJsStateResources, "ResourcesModule", "getResource", prv_get_resource);
}

void Ov_JsAPI_Resources_Deinit() {
    prv_deinit(kOvJsStateResources);
}

quoll_value_t Ov_JsAPI_Resources_Get() {
    return prv_get(kOvJsStateResources, "ResourcesModule");
}

void Ov_JsAPI_Util_Init() {
    prv_init(kOvJsStateUtilModule, "UtilModule", "interpolateTemplate", prv_interpolate_template);
}

void Ov_JsAPI_Util_Deinit() {
    prv_deinit(kOvJsStateUtilModule);
}

quoll_value_t Ov_JsAPI_Util_Get() {
    return prv_get(kOvJsStateUtilModule, "UtilModule");
}

// Puts the native function on Number.prototype, so every number in the app's scripts uses it. If
// the prototype is not an object, nothing is installed.
void Ov_JsAPI_NumberFormat_Install() {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t number = Ov_JsAPI_GetNamed(global, "Number");
    quoll_value_t proto = Ov_JsAPI_GetNamed(number, "prototype");
    if (quoll_value_is_object(proto)) {
        quoll_value_t function = quoll_create_external_function(prv_to_locale_string);
        Ov_JsAPI_SetNamed(proto, "toLocaleString", function);
        quoll_release_value(function);
    }
    quoll_release_value(proto);
    quoll_release_value(number);
    quoll_release_value(global);
}

// Returns null without an active app, a language table or a key, and when the table lacks the key.
// Callers decide what that means: gettext falls back to the key, getResource gives null.
const char *Ov_Tolvaport_GetLocalizedText(const char *key) {
    AppCommon *app = Ov_Tolvaport_IsActive() ? Ov_Tolvaport_GetApp() : nullptr;
    if (app == nullptr || app->langTable == nullptr || key == nullptr) return nullptr;
    const Uifwk_I18n_Table *table = (const Uifwk_I18n_Table *)app->langTable;
    // Named texts are referenced in the table by a leading mark, so it is put before the key for
    // the search.
    std::string reference = std::string(1, kUifwkI18nNamedMark) + key;
    int32_t id = Uifwk_I18n_GetKey(table, reference.c_str());
    if (id < 0) return nullptr;
    return Uifwk_I18n_GetLocaleString(table, (uint32_t)id);
}

// The buffer must hold kFormatSize bytes. When the measurement setting can't be read, the distance
// is shown in metric units.
uint32_t Ov_Tolvaport_FormatDistance(char *buffer, int32_t metres, uint32_t glyphs) {
    uint32_t measurement = 1;
    if (OvSystemSettings_Get(kov_system_setting_measurementType, &measurement,
                             sizeof measurement) != kov_ok)
        measurement = 1;
    // Measurement type 0 is the US system (miles); the others are metric.
    uint32_t unit = measurement == 0 ? 0 : kOvLibLocaleUnitKm;
    // The formatter takes 32-bit millimetres, so the product is computed in 64 bits and then
    // clamped: 2147483 metres still fits, while 2147484 gives 2147484000 and is cut to INT32_MAX.
    int64_t mm = (int64_t)metres * 1000;
    int32_t clamped = mm > INT32_MAX ? INT32_MAX : mm < INT32_MIN ? INT32_MIN : (int32_t)mm;
    return Ovapps_Lib_LocaleFormatDistance(buffer, kFormatSize, clamped, (int)glyphs, unit);
}

// The buffer must hold kFormatSize bytes here too. The glyphs value is the number from prv_option,
// 0 when the option was not given.
uint32_t Ov_Tolvaport_FormatDecimal(char *buffer, uint32_t glyphs, double value) {
    return Ovapps_Lib_LocaleFormatDecimal(buffer, kFormatSize, (int)glyphs, value);
}
