// Helpers of the popup manager's tests: a table of test popup kinds whose notice handlers record
// what they are told and answer what a test scripts, a host app context with its own queue, the
// host queue's messages run as the system app runs them, and the manager's log lines.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/ov_gui_app_common.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "gui/ovgui_popupmgr_private.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace pmtest {

constexpr int kKinds = 10;
// Ids the manager treats specially.
constexpr int kVoiceId = 24;
constexpr int kCloseConfirmId = 32;
constexpr uint32_t kDefault = kPopupActionDefault;

// One notice as a popup kind saw it.
struct Notice {
    int popup;
    uint32_t kind;
    bool with_context;
    uint32_t type;
    uint16_t sub_kind;
    uintptr_t data;
    int32_t default_action;
};

struct Kind {
    PopupDescriptor descriptor;
    uint32_t id;
    // The answer to every notice (kDefault: the notice's default action).
    uint32_t answer = kDefault;
    // Runs inside the notice handler before it answers (may call the context operations).
    std::function<void(uint32_t kind, PopupContext *context)> during;
    std::string path; // empty: the path getter answers none
    std::vector<int32_t> signals;
    std::vector<int32_t> events;
    std::function<int(svgml *view, int32_t event, intptr_t a1)> on_event;
};

inline Kind *kinds() {
    static Kind table[kKinds + 2];
    return table;
}
inline std::vector<Notice> &notices() {
    static std::vector<Notice> list;
    return list;
}
inline std::vector<std::string> &log_lines() {
    static std::vector<std::string> lines;
    return lines;
}
inline int &display_requests() {
    static int count = 0;
    return count;
}
// The shortcut table: index -> kind slot, -1 for none.
inline int *shortcuts() {
    static int table[10];
    return table;
}

inline int index_of(const PopupDescriptor *d) {
    for (int i = 0; i < kKinds + 2; i++)
        if (&kinds()[i].descriptor == d) return i;
    return -1;
}

template <int N>
uint32_t notice_action(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                       uintptr_t data) {
    notices().push_back(
        {N, kind, context != nullptr, type, sub_kind, data, Ovgui_Popupmgr_GetNoticeArgument()});
    Kind &k = kinds()[N];
    if (k.during) k.during(kind, context);
    return k.answer;
}

template <int N> const char *view_path(PopupContext *, svgml *) {
    return kinds()[N].path.empty() ? nullptr : kinds()[N].path.c_str();
}

template <int N>
int view_event(svgml *view, int32_t, int32_t, int64_t, int32_t event, intptr_t a1, intptr_t,
               intptr_t) {
    Kind &k = kinds()[N];
    k.events.push_back(event);
    if (event == kEvSignal) k.signals.push_back((int32_t)a1);
    return k.on_event ? k.on_event(view, event, a1) : 0;
}

template <int N> void fill(uint32_t id) {
    static char name[8];
    snprintf(name, sizeof name, "p%d", N);
    Kind &k = kinds()[N];
    k = Kind{};
    k.descriptor = PopupDescriptor{name, notice_action<N>, view_path<N>, view_event<N>, 5, 64};
    k.id = id;
}

// Kinds 0..9 have ids 0..9; slot 10 is the voice assistant (24), slot 11 the close confirm (32).
inline void reset_kinds() {
    fill<0>(0), fill<1>(1), fill<2>(2), fill<3>(3), fill<4>(4), fill<5>(5), fill<6>(6), fill<7>(7),
        fill<8>(8), fill<9>(9), fill<10>(kVoiceId), fill<11>(kCloseConfirmId);
    for (int i = 0; i < 10; i++) shortcuts()[i] = -1;
}

inline const PopupDescriptor *by_id(uint32_t id) {
    for (int i = 0; i < kKinds + 2; i++)
        if (kinds()[i].id == id) return &kinds()[i].descriptor;
    return nullptr;
}

inline const sOvguiPopupsHooks &hooks() {
    static sOvguiPopupsHooks h = [] {
        sOvguiPopupsHooks t = {};
        t.get_popup_by_id = [](uint32_t id) -> const PopupDescriptor * {
            // The table walk at the start ends at the first id without a popup.
            return by_id(id);
        };
        t.get_popup_id = [](const PopupDescriptor *d) -> uint32_t {
            int i = index_of(d);
            return i < 0 ? 0 : kinds()[i].id;
        };
        t.get_shortcut = [](uint32_t index) -> const PopupDescriptor * {
            if (index >= 10 || shortcuts()[index] < 0) return nullptr;
            return &kinds()[shortcuts()[index]].descriptor;
        };
        t.enable_display = [](bool) { display_requests()++; };
        return t;
    }();
    return h;
}

inline int log_forward(const char *, const char *format, va_list args) {
    char line[512];
    vsnprintf(line, sizeof line, format, args);
    log_lines().push_back(line);
    return 1;
}

inline bool logged(const std::string &text) {
    for (const std::string &line : log_lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The host: an app context with its own queue and window 1, the manager started on it.
class PopupmgrTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
    }
    void SetUp() override {
        reset_kinds();
        notices().clear();
        log_lines().clear();
        display_requests() = 0;
        Ov_DebugLog_SetForwardHook(log_forward);
        queue = (uint32_t)Ov_Vos_MsgQueueCreate("PopupHostQ", 60, 48);
        ASSERT_GT(queue, 0u);
        host = AppCommon{};
        host.instance = Ov_Gui_Glue_CreateContext();
        ASSERT_NE(host.instance, nullptr);
        set_app_context(host.instance, &host);
        host.queue = queue;
        host.window = 1;
        host.lattix.window = 1;
        host.lattix.app_queue = (int32_t)queue;
        host.lattix.locale = 0x656e7573;
        Ovgui_Popupmgr_SetPopupsHooks(&hooks());
        ASSERT_EQ(Ovgui_Popupmgr_Init(&host), 0u);
    }
    void TearDown() override {
        if (g_popupmgr.started) Ovgui_Popupmgr_Uninit(&host);
        Ovgui_Popupmgr_SetPopupsHooks(nullptr);
        Ov_DebugLog_SetForwardHook(nullptr);
        Ov_Gui_Glue_DestroyContext(host.instance);
        Ov_Vos_MsgQueueDelete(queue);
    }
    const PopupDescriptor *d(int n) { return &kinds()[n].descriptor; }
    Kind &kind(int n) { return kinds()[n]; }
    PopupContext *at(int position) { return g_popupmgr.queue[position]; }
    PopupContext *context_of(int n) {
        uint8_t p = Ovgui_Popupmgr_GetQueuePosition(d(n));
        return p == 255 ? nullptr : at(p);
    }
    // The kind slots in queue order.
    std::vector<int> order() {
        std::vector<int> out;
        for (PopupContext *c : g_popupmgr.queue)
            if (c) out.push_back(index_of(c->descriptor));
        return out;
    }
    void show(int n, uint8_t priority) {
        kind(n).descriptor.defaultPriority = priority;
        ASSERT_EQ(Ovgui_Popupmgr_ShowById(kind(n).id, true), 0u);
    }
    // The host queue's messages, as the system app runs them; answers how many it ran.
    int drain() {
        int count = 0;
        for (;;) {
            int16_t type = 0, subtype = 0;
            uint32_t value = 0, length = 0;
            uint8_t payload[48] = {};
            if (Ov_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &value, payload, sizeof payload,
                                       &length) != kov_ok)
                return count;
            count++;
            WM_Message m;
            memcpy(&m, payload, sizeof m);
            if (type == kov_msg_wm && m.type == kWmMsgAppEvent) {
                // The glue puts a posted app event's value at the start of the record's payload.
                uint64_t v = 0;
                memcpy(&v, m.payload, sizeof v);
                if (v == kPopupmgrPassEvent) Ovgui_Popupmgr_RunRequestedPass();
            } else if (type == kov_msg_timer) {
                Ovgui_Popupmgr_HandleMessage(type, subtype, payload);
            }
        }
    }
    std::vector<Notice> notices_of(int n, uint32_t kind_filter) {
        std::vector<Notice> out;
        for (const Notice &x : notices())
            if (x.popup == n && x.kind == kind_filter) out.push_back(x);
        return out;
    }
    AppCommon host{};
    uint32_t queue = 0;
};

} // namespace pmtest
