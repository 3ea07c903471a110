// Test doubles for the toolkit glue: an instance with an app context, recording hooks for the
// calls above the toolkit, and a string-table builder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/i18n/uifwk_i18n.h"

namespace gluetest {

// What the fake subsystems above the toolkit answer and what they were asked.
struct Host {
    bool has_window = true;
    // The four numbers differ and one is negative, so an answer shows which member it was read
    // from: display code 1 gives 10, code 2 gives -20 as a uint32_t, code 3 gives 300 and code 4
    // gives 280.
    OvGuiGlueRect rect{10, -20, 300, 280};
    std::vector<uint32_t> invalidations; // delays
    bool settings_ok = true;
    uint32_t locale = kUifwkLocaleEnUs;
    bool clock_ok = true;
    uint32_t clock_24h = 0;
    std::vector<std::string> results;         // debug command results (raw bytes)
    std::map<uint32_t, std::string> selector; // dump selector by index
    struct Console {
        std::string source;
        uint32_t line;
        std::string text;
    };
    std::vector<Console> console;
    std::vector<int> errors; // every error the glue hook saw
};

// The hooks are plain function pointers without a context argument, so the fakes reach their state
// through this one static object. Being inside an inline function, it is the same object in every
// source file that includes the header.
inline Host &host() {
    static Host h;
    return h;
}

// A failure returns before *out is written. Window 0 counts as no window, which is why App sets
// its window to a nonzero number.
inline uint32_t fake_rect(int32_t window, OvGuiGlueRect *out) {
    if (!host().has_window || window == 0) return 7;
    *out = host().rect;
    return 0;
}
inline uint32_t fake_invalidate(int32_t, const OvGuiGlueRect *, uint32_t delay) {
    host().invalidations.push_back(delay);
    return 0;
}
inline int32_t fake_settings_open(uint32_t store, uint32_t) {
    return store == 1 ? 5 : 0;
}
// Answers only for handle 5, the one fake_settings_open gives for store 1, and only for id 1 with
// room for 4 bytes. A refusal returns 14 with the buffer and *out_length unchanged.
inline uint32_t fake_settings_get(int32_t handle, uint16_t id, void *buffer, uint32_t length,
                                  uint32_t *out_length) {
    if (handle != 5 || id != 1 || length < 4 || !host().settings_ok) return 14;
    memcpy(buffer, &host().locale, 4);
    *out_length = 4;
    return 0;
}
inline uint32_t fake_settings_close(int32_t) {
    return 0;
}
// The length must be exactly 4, while fake_settings_get also accepts a larger buffer. Here
// out_length may be null.
inline uint32_t fake_clock(void *buffer, uint32_t length, uint32_t *out_length) {
    if (!host().clock_ok || length != 4) return 1;
    memcpy(buffer, &host().clock_24h, 4);
    if (out_length) *out_length = 4;
    return 0;
}
// The system texts come from the table installed with Uifwk_I18n_SysLocaleSetTable.
inline int32_t fake_key_by_name(const char *reference) {
    return Uifwk_I18n_GetKey(Uifwk_I18n_SysLocaleGetTable(), reference);
}
inline uint32_t fake_max_length(uint32_t id, uint32_t *out) {
    return (uint32_t)Uifwk_I18n_GetMaxLength(Uifwk_I18n_SysLocaleGetTable(), id, out);
}
inline uint32_t fake_text_copy(uint32_t id, uint64_t size, char *buffer) {
    const char *text = Uifwk_I18n_GetLocaleString(Uifwk_I18n_SysLocaleGetTable(), id);
    if (!text) return 7;
    // strncpy fills the rest with zeros but writes no terminator when the text has size or more
    // characters, so the last byte tells whether it fitted. With size 4, "abc" returns 0; "abcd"
    // is cut to "abc" and returns 2. The size must be at least 1.
    strncpy(buffer, text, size);
    if (buffer[size - 1] != 0) {
        buffer[size - 1] = 0;
        return 2;
    }
    return 0;
}
inline uint32_t fake_locale_text(uint32_t id, char *buffer, uint64_t size, uint32_t *out_length) {
    return (uint32_t)Uifwk_I18n_SysLocaleGetText(id, buffer, size, out_length);
}
inline uint32_t fake_result(const void *result, uint32_t size) {
    // The explicit size keeps zero bytes inside the record, which a plain C string copy would stop
    // at.
    host().results.emplace_back((const char *)result, size);
    return 0;
}
inline uint32_t fake_selector(uint32_t index, char *buffer, uint32_t *size) {
    auto it = host().selector.find(index);
    if (it == host().selector.end()) return 14;
    // The size has to cover the terminator: "clock" needs 6 bytes. *size is only read here, not
    // updated with the length used.
    if (it->second.size() + 1 > *size) return 2;
    memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return 0;
}
inline uint32_t fake_console(uint8_t, const char *source, uint32_t line, uint32_t, uint32_t,
                             const char *text) {
    host().console.push_back({source ? source : "", line, text});
    return 0;
}

// Filled by position, so the entries must keep the member order of sOvGuiGlueHooks. A test that
// needs a hook left null here changes a copy.
inline const sOvGuiGlueHooks kHooks = {
    fake_rect,         fake_invalidate,     nullptr,     nullptr,          fake_settings_open,
    fake_settings_get, fake_settings_close, fake_clock,  fake_key_by_name, fake_max_length,
    fake_text_copy,    fake_locale_text,    fake_result, fake_selector,    fake_console,
};

inline void record_error(int error, uint32_t tag, GravuCaller where) {
    // Records first, then hands on to the normal reporter, so a test can check both the code and
    // the console text.
    host().errors.push_back(error);
    Ov_Gui_Glue_ReportError(error, tag, where);
}

// Fresh fakes, hooks registered, and every glue error recorded.
inline void reset() {
    host() = Host{};
    Ov_Gui_Glue_SetHooks(&kHooks);
    set_glue_error_hook(record_error);
    set_log_enabled(0);
}

// An instance whose app context is a zeroed glue record with a window.
struct App {
    GravuInstance *instance = nullptr;
    sOvGuiLattixCtx ctx{};
    App() {
        instance = Ov_Gui_Glue_CreateContext();
        // Nonzero, or fake_rect would refuse it.
        ctx.window = 3;
        ctx.locale = kUifwkLocaleEnUs;
        ctx.glyph_capacity = kOvGuiLattixDefaultGlyphCapacity;
        ctx.kern_capacity = kOvGuiLattixDefaultKernCapacity;
        // The instance is given the address of the ctx member, so an App must stay where it was
        // built. A copy would also destroy the same instance a second time.
        set_app_context(instance, &ctx);
    }
    ~App() { Ov_Gui_Glue_DestroyContext(instance); }
    App(const App &) = delete;
    App &operator=(const App &) = delete;
};

// Builds a string table image: entries by name ("_" not included) or by key.
struct TableBuilder {
    struct Row {
        uint32_t key;
        std::string text;
        uint16_t max;
    };
    std::vector<Row> rows;
    TableBuilder &named(const std::string &name, const std::string &text, uint16_t max = 0) {
        uint32_t key = name_key_checksum(name.data(), (uint32_t)name.size()) & kUifwkI18nKeyMask;
        return keyed(key, text, max);
    }
    TableBuilder &keyed(uint32_t key, const std::string &text, uint16_t max = 0) {
        // A max of 0 stands for the length of the text: "Hello" gets 5.
        rows.push_back({key, text, max ? max : (uint16_t)text.size()});
        return *this;
    }
    std::vector<uint8_t> build() const {
        std::vector<Row> sorted = rows;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Row &a, const Row &b) { return a.key < b.key; });
        // The image is a 4-byte head, 8 bytes per row, 2 zero bytes, then the texts. Two rows put
        // the first text at 4 + 16 + 2 = 22.
        std::vector<uint8_t> out(4 + 8 * sorted.size() + 2, 0);
        out[0] = (uint8_t)sorted.size();
        out[1] = (uint8_t)(sorted.size() >> 8);
        std::string area;
        for (size_t i = 0; i < sorted.size(); i++) {
            uint8_t *e = &out[4 + 8 * i];
            uint32_t key = sorted[i].key;
            // Offsets count from the start of the text area, terminators included: "ab" and "c"
            // get 0 and 3. They are 16 bits wide, so no text may start beyond 65535.
            uint16_t offset = (uint16_t)area.size(), max = sorted[i].max;
            memcpy(e, &key, 4);
            memcpy(e + 4, &offset, 2);
            memcpy(e + 6, &max, 2);
            area += sorted[i].text;
            area.push_back(0);
        }
        out.insert(out.end(), area.begin(), area.end());
        return out;
    }
};

// Only a view of the bytes: the vector must outlive the table pointer and must not be resized
// meanwhile.
inline const Uifwk_I18n_Table *as_table(const std::vector<uint8_t> &image) {
    return (const Uifwk_I18n_Table *)image.data();
}

} // namespace gluetest
