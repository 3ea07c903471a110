// The quick settings popup on its own view when the settings service cannot store anything:
// every write of the settings it controls fails, and the popup reports it on its helper line and
// goes on instead of ending the program; its auto-dismiss restarts on every handled control
// event but an unload.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "gui/ov_gui_app_common.h"
#include "gui/ovgui_popupmgr_private.h"
#include "popup_live_view.h"
#include "popups/popup_quick_settings_private.h"
#include "services/settings/ov_system_settings.h"
#include "toolkit/event/dispatch_view_event.h"

namespace {

constexpr int kScreen = 300;

class QuickSettingsView : public popuptest::PopupLiveView {
  protected:
    void SetUp() override {
        PopupLiveView::SetUp();
        // A context of the manager's own type stands in the slot of the popup being prepared,
        // so that the view's handler finds its private data. Held, its auto-dismiss is kept as
        // the ms asked for instead of a running deadline.
        memset(&popup, 0, sizeof popup);
        // The popups' texts of the built English table, as the host app holds them.
        std::ifstream in(OV_RUN_DIR "/Resources/popups/lang/en_US.bin", std::ios::binary);
        table.assign(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(table.empty());
        host.langTable = table.data();
        set_client_data(instance, &host);
        popup.descriptor = &kQuickSettingsDescriptor;
        popup.flags = kPopupFlagHeld;
        g_popupmgr.preparing = &popup;
    }
    void TearDown() override {
        set_client_data(instance, nullptr);
        g_popupmgr.preparing = nullptr;
        PopupLiveView::TearDown();
    }
    // Opens the popup's view with its handler and loads it as the popup manager does: both load
    // passes with the popup's context on the view.
    void open_popup() {
        std::string path = fixture("popup_quick_settings.gui");
        svgml *placeholder = create_view(instance, "placeholder", kScreen, kScreen, 0, nullptr,
                                         nullptr, nullptr, nullptr, nullptr);
        ASSERT_EQ(gravuOpen(placeholder, "app1", kScreen, kScreen, kSvgmlNone, 0, 0, nullptr,
                            QuickSettings_ViewEvent, nullptr, nullptr, nullptr, path.c_str(),
                            nullptr),
                  0);
        view = top_view(instance->view_list);
        ASSERT_NE(view, nullptr);
        view->doc->client_data = &popup;
        dispatch_view_event(view, view->first, kEvNow, kEvLoad, (intptr_t)kEvUnset,
                            (intptr_t)kEvUnset, (intptr_t)kEvUnset, 0);
    }
    void send(const char *id, int32_t event) {
        int32_t element = find(id);
        ASSERT_NE(element, 0) << id;
        QuickSettings_ViewEvent(view, element, 0, now(), event, 0, 0, 2);
    }
    sOvQuickSettingsData *data() { return (sOvQuickSettingsData *)popup.privateData; }

    PopupContext popup{};
    AppCommon host{};
    std::vector<uint8_t> table;
};

TEST_F(QuickSettingsView, SettingsThatCannotBeWrittenAreShownAndThePopupGoesOn) {
    // No settings store is open in this program: reads answer the defaults, every write fails.
    uint32_t word = 1;
    ASSERT_NE(OvSystemSettings_Put(kov_system_setting_dnd_enabled, &word, sizeof word), kov_ok);
    open_popup();
    ASSERT_FALSE(HasFatalFailure());
    // Each control that writes one of its settings: do-not-disturb (43), sleep mode (45),
    // always-on display (36) and brightness (12, stored as auto: the next choice is dim).
    const struct {
        const char *id;
        int32_t event;
    } controls[] = {
        {"DND-toggle", kEvSelect},
        {"sleep-toggle", kEvSelect},
        {"aod-toggle", kEvSelect},
        {"brightness-toggle-auto", kEvActivate},
    };
    for (const auto &control : controls) {
        PopupSys_SetText(view, 0, "shortcut-helper-title", "-");
        send(control.id, control.event);
        EXPECT_EQ(text_of("shortcut-helper-title"), "Setting unavailable")
            << control.id << " " << control.event;
    }
    settle();
}

TEST_F(QuickSettingsView, EveryControlEventButAnUnloadRestartsTheMinute) {
    open_popup();
    EXPECT_EQ(popup.dismissAt, kQuickSettingsDismissMs);
    popup.dismissAt = 0;
    send("theater-toggle", kEvSelect);
    EXPECT_EQ(popup.dismissAt, kQuickSettingsDismissMs);
    popup.dismissAt = 0;
    send("theater-toggle", kEvUnload);
    EXPECT_EQ(popup.dismissAt, 0u);
    // The theater toggle's first use opened its explanation: its bit is marked at once.
    EXPECT_NE(data()->firstUseSeen & 0x0010, 0);
}

} // namespace
