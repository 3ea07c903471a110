// Test support for live views: a toolkit instance started by gravuOpen on fixture markup files
// (copied into a device folder of the run folder), driven through the glue's host dispatchers
// with synthetic touches, keys and timer ticks on a frozen instance clock, with the events the
// app's view handler and a recording widget type see, and the frames read back under SDL's
// offscreen driver.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "toolkit/cache/gravu_cache.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/svgml/set_element_text.h"
#include "toolkit/widgets/gravu_widgets.h"

namespace livetest {

// One event as a handler saw it: "who code a1 a2 a3" with unset arguments as "-".
struct Seen {
    std::string who;
    int32_t code;
    int64_t a1, a2, a3;
    std::string text() const {
        auto arg = [](int64_t v) { return v == kEvUnset ? std::string("-") : std::to_string(v); };
        return who + " " + std::to_string(code) + " " + arg(a1) + " " + arg(a2) + " " + arg(a3);
    }
};

inline std::vector<Seen> &app_events() {
    static std::vector<Seen> list;
    return list;
}
inline std::vector<Seen> &widget_events() {
    static std::vector<Seen> list;
    return list;
}
inline int &invalidations() {
    static int count = 0;
    return count;
}

inline std::string name_of(svgml *view, int32_t element) {
    if (element == kEvApplication) return "APP";
    if (element == kEvSystem) return "SYS";
    if (!ev_in_view(view, element)) return "none";
    const char *id = ev_id(view, element);
    return *id ? id : "?";
}

// The app's view event handler: records what reaches the application.
inline int record_app(svgml *view, int32_t element, int32_t, int64_t, int32_t code, intptr_t a1,
                      intptr_t a2, intptr_t a3) {
    // Key events carry a pointer to the key word; it is recorded as the key itself.
    bool key = code >= kEvKeyDown && code <= kEvKeyPress;
    bool pointer = (code == kEvGetValue || code == kEvGetMode || code == kEvSetText);
    app_events().push_back({name_of(view, element), code, a1, a2,
                            key       ? (int64_t) * (int32_t *)a3
                            : pointer ? 0
                                      : (int64_t)a3});
    return 0;
}

// A widget type that records each event and hands it to the default widget.
inline int record_widget(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code,
                         intptr_t a1, intptr_t a2, intptr_t a3) {
    bool key = code >= kEvKeyDown && code <= kEvKeyPress;
    widget_events().push_back({name_of(view, element), code, a1, a2,
                               key && a3 ? (int64_t) * (int32_t *)a3 : (int64_t)a3});
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

inline uint32_t window_rect(int32_t, OvGuiGlueRect *rect) {
    *rect = OvGuiGlueRect{0, 0, 64, 64};
    return 0;
}
inline uint32_t invalidate(int32_t, const OvGuiGlueRect *, uint32_t) {
    invalidations()++;
    return 0;
}
// The system texts (am/pm and the like) from the system table in force.
inline uint32_t system_text(uint32_t id, char *buffer, uint64_t size, uint32_t *out_length) {
    return (uint32_t)Uifwk_I18n_SysLocaleGetText(id, buffer, size, out_length);
}
inline const sOvGuiGlueHooks &hooks() {
    static sOvGuiGlueHooks h = [] {
        sOvGuiGlueHooks table = {};
        table.get_window_rect = window_rect;
        table.invalidate_window = invalidate;
        table.sys_locale_get_text = system_text;
        return table;
    }();
    return h;
}

inline std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

constexpr int kSize = 64;
constexpr uint64_t kStartClock = 1000000;

class LiveView : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gfxtest::open_gl());
        ASSERT_TRUE(gfxtest::open_run_folder());
        folder = "/Resources/c1_live_" + std::to_string(getpid());
        ASSERT_EQ(system(("mkdir -p ." + folder).c_str()), 0);
        Ov_Gui_Glue_SetHooks(&hooks());
        app_events().clear();
        widget_events().clear();
        invalidations() = 0;
        instance = Ov_Gui_Glue_CreateContext();
        ASSERT_NE(instance, nullptr);
        context = sOvGuiLattixCtx{};
        context.window = 1;
        context.locale = 0x656e7573;
        set_app_context(instance, &context);
        instance->frozen_clock = kStartClock;
        ASSERT_EQ(create_event_loop(instance), 0);
        ASSERT_NE(create_cache(instance), nullptr);
        ASSERT_EQ(register_widget_type(instance, "recorder", record_widget), 0);
    }
    void TearDown() override {
        if (instance) {
            gravu_on_teardown(instance, 0);
            Ov_Gui_Glue_DestroyContext(instance);
        }
        Ov_Gui_Glue_SetHooks(nullptr);
        system(("rm -rf ." + folder).c_str());
    }
    // Copies a fixture into the device folder; answers its device path.
    std::string fixture(const std::string &name) {
        std::string text = read_text(std::string(LIVE_FIXTURES "/") + name);
        EXPECT_FALSE(text.empty()) << name;
        std::ofstream("." + folder + "/" + name, std::ios::binary) << text;
        return folder + "/" + name;
    }
    // Starts the instance on the fixture view; answers gravuOpen's status.
    int open(const std::string &name, const char *definitions = nullptr) {
        std::string path = fixture(name);
        std::string defs = definitions ? fixture(definitions) : "";
        svgml *placeholder = create_view(instance, "placeholder", kSize, kSize, 0, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
        int status = gravuOpen(placeholder, "app1", kSize, kSize, kSvgmlNone, 0, 0, nullptr,
                               record_app, nullptr, nullptr, definitions ? defs.c_str() : nullptr,
                               path.c_str(), nullptr);
        view = top_view(instance->view_list);
        return status;
    }
    int32_t find(const char *name) { return gravuFindElement(view, 0, kFindWithStart, name); }
    // Host input through the glue's dispatchers, as the window manager delivers it.
    void down(int x, int y) { Ov_Gui_Glue_PointerDownOrDrag(instance, now(), x, y); }
    void drag(int x, int y) { Ov_Gui_Glue_PointerDownOrDrag(instance, now(), x, y); }
    void up(int x, int y) { Ov_Gui_Glue_PointerUp(instance, now(), x, y); }
    void tap(int x, int y) {
        down(x, y);
        advance(50);
        up(x, y);
    }
    void key(uint16_t code, uint32_t modifiers = 0) {
        Ov_Gui_Glue_KeyDown(instance, code, modifiers);
        Ov_Gui_Glue_KeyUp(instance, code, modifiers);
    }
    uint32_t now() { return (uint32_t)instance->frozen_clock; }
    // Moves the frozen clock forward in 10 ms steps and, as the host's timer service does on a
    // running clock, calls the glue timers that are due at each step.
    void advance(int64_t ms) {
        for (int64_t done = 0; done < ms;) {
            int64_t step = ms - done < 10 ? ms - done : 10;
            instance->frozen_clock += (uint64_t)step;
            done += step;
            run_due_timers();
        }
    }
    void run_due_timers() {
        for (sOvGuiGlueTimer &slot : context.timers) {
            if (!slot.callback || (uint32_t)slot.deadline > now()) continue;
            tOvGuiGlueTimerCallback callback = slot.callback;
            uint32_t value = (uint32_t)slot.value;
            slot = sOvGuiGlueTimer{};
            callback(instance, now(), value);
        }
    }
    gfxtest::Image frame() {
        Ov_Gui_Glue_DrawNow(instance);
        return gfxtest::read_screen(kSize, kSize);
    }
    std::vector<std::string> app_texts(int32_t only_code = -1) {
        std::vector<std::string> out;
        for (const Seen &s : app_events())
            if (only_code < 0 || s.code == only_code) out.push_back(s.text());
        return out;
    }
    std::vector<std::string> widget_texts(int32_t only_code = -1) {
        std::vector<std::string> out;
        for (const Seen &s : widget_events())
            if (only_code < 0 || s.code == only_code) out.push_back(s.text());
        return out;
    }
    // The text shown by a named element: its own text or that of its "text" descendant.
    std::string text_of(const char *name) {
        int32_t element = find(name);
        GravuElementCode code = ev_code(view, element);
        if (code != kElemText && code != kElemTextArea)
            element = ev_find(view, element, "text", false, false);
        uint8_t *rec = ev_record(view, element);
        if (!rec || text_is_unset(rec)) return "";
        return std::string(text_buffer(rec), (size_t)text_length(rec));
    }

    GravuInstance *instance = nullptr;
    sOvGuiLattixCtx context{};
    svgml *view = nullptr;
    std::string folder;
};

} // namespace livetest
