// The popup views of the settings, activity, wallet, power, always-on, dialog and procedure
// popups: each loads on an instance with the system widget classes, as the popup host has them,
// and holds every element id its popup looks up.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "popup_live_view.h"
#include "popups/popup_music_private.h"

namespace {

// One row is one test: the view to load and the ids that must be found in it. Rows are copied into
// gtest's parameter list, so both members have to stay valid after a copy.
struct ViewRow {
    // Path below the folder of the view fixtures, subfolder included, as in
    // "payments/payment_pad.gui". It has to end in ".gui", because the test name is made by
    // cutting the last four characters: a bare "popup_fwup" would be named "popup_".
    const char *file;
    // Copying a row copies these pointers and not the characters. String literals live as long as
    // the program, whereas a pointer into a temporary string would dangle by the time the test
    // runs.
    std::vector<const char *> ids;
};

// Numbered ids are mostly sampled and not listed in full. The perfect day row names "marker[0]"
// and "marker[13]", the ends of a run of fourteen, so a view that lost "marker[6]" would still
// pass. The brackets are part of the id and are matched as written. When a popup starts to look up
// another element, its id has to be added to the row by hand; nothing here derives the list from
// the popup's code.
const ViewRow kViews[] = {
    {"popup_quick_settings.gui",
     {"popup", "FTU", "splash-button", "splash-view", "splash-header", "splash-copy",
      "brightness-toggle-dim", "brightness-toggle-normal", "brightness-toggle-max",
      "brightness-toggle-auto", "DND-toggle", "sleep-toggle", "screen-wake-toggle",
      "theater-toggle", "aod-toggle", "default-title", "shortcut-helper-title",
      "shortcut-helper-copy"}},
    {"popup_success.gui",
     {"popup", "status-text", "header-text", "footer-text", "primary-button", "touchdown-button"}},
    {"popup_failure.gui", {"popup", "status-text", "primary-button", "touchdown-button"}},
    {"popup_fwup.gui", {"popup", "progress-bar"}},
    {"popup_pairing.gui", {"popup", "pairing-screen", "digit0", "digit3"}},
    {"popup_calibration_start.gui", {"popup", "start-button", "later-button"}},
    {"popup_calibration_instructions.gui", {"popup", "later-button"}},
    {"popup_calibration_status.gui", {"popup", "spinner"}},
    {"popup_calibration_error.gui", {"popup", "primary-button"}},
    {"popup_mode_hold_select_main.gui",
     {"popup", "radio-button-wallet", "radio-button-exercise", "item-button", "save-button"}},
    {"popup_mode_hold_select_exercise_type.gui",
     {"popup", "exercise-type-0", "sub-text", "save-button"}},
    {"popup_mode_hold_select_confirmation.gui", {"popup", "primary-button"}},
    {"popup_mode_hold_change.gui", {"popup"}},
    {"popup_system_dialog_template.gui", {"popup", "header", "secondary-info"}},
    {"popup_app_close_confirm.gui", {"popup", "copy", "primary-button", "secondary-button"}},
    {"popup_reset_fail.gui", {"popup", "primary-button"}},
    {"popup_template.gui", {"popup", "page-above", "page-below"}},
    {"popup_rtm_alert.gui", {"popup", "progress-dial", "status-text", "header"}},
    {"popup_rtm_goal_met.gui", {"popup", "status-text", "header"}},
    {"popup_rtm_perfect_day.gui",
     {"popup", "status-text", "header", "marker[0]", "marker[13]", "rotation-xform"}},
    {"popup_kel_nudge.gui", {"popup", "dial", "primary-info", "secondary-info"}},
    {"popup_run_detect.gui",
     {"popup", "primary-copy", "elapsed-time-value", "gps-status", "start-run-button"}},
    {"popup_battery.gui",
     {"popup", "charging-info-small", "charging-info-large", "download-info", "title-text",
      "progress-bar", "date", "format"}},
    {"popup_charger_fault.gui", {"popup", "primary-button"}},
    {"popup_critical_battery.gui", {"popup", "next-button", "info-view"}},
    {"popup_music_download_paused.gui", {"popup", "primary-button"}},
    {"popup_music.gui",
     {"popup", "m-texts[0]", "m-texts[1]", "intro", "m-track-title-text", "m-track-artist-text",
      "track-progress", "progress-animation", "m-more-button", "m-prev-button", "m-replay-button",
      "m-play-button", "m-pause-button", "m-playpause-button", "shuffle-tile", "shuffle-button",
      "remote-phone-status", "m-splash", "splash-button"}},
    // the assistant's answers and alert list, and its ringing alerts
    {"popup_voice_assistant_response_caption.gui",
     {"popup", "voice-assistant-widget", "bg", "veyla-response", "response-top-padding",
      "caption-item-0", "caption-item-3", "caption-text-widget", "more-indication"}},
    {"popup_voice_assistant_response_default_card.gui",
     {"popup", "voice-assistant-widget", "veyla-response", "response-top-padding",
      "veyla-caption-response-single", "veyla-ddc-response-body", "expand-button"}},
    {"popup_voice_assistant_alert_list.gui",
     {"popup", "veyla-alerts", "alarm-list", "reminder-list", "timer-list", "alert-padding",
      "header-group", "alarm-2", "alarm-button", "timer-footer"}},
    {"popup_voice_assistant_alarm.gui",
     {"popup", "va-expired-alert", "top-padding", "alert-item-1", "alert-number",
      "secondary-button", "secondary-button-text", "primary-button"}},
    {"popup_voice_assistant_reminder.gui",
     {"popup", "va-expired-alert", "top-padding", "alert-content", "secondary-button-text"}},
    {"popup_voice_assistant_timer.gui", {"popup", "va-expired-alert", "top-padding"}},
    {"popup_music_select_output.gui",
     {"popup", "music-select-output", "watch-button", "phone-button", "output-item[0]",
      "output-item[2]", "output-select-button", "name", "connected", "connecting",
      "watch-empty-tile", "phone-empty-tile", "phone-android-tile"}},
    // the dials take their statistic's icon in their "image"
    {"popup_aod_clock_digital.gui",
     {"popup-aod-clock", "status-bar", "dial-1", "dial-2", "image", "m0", "m1", "m2", "m3"}},
    {"popup_aod_clock_analog.gui",
     {"popup-aod-clock", "status-bar", "dial-1", "dial-2", "image", "m0", "m1", "m2", "m3"}},
    {"popup_aod_clock_minimal.gui", {"popup-aod-clock", "status-bar"}},
    {"popup_aod_app_cover.gui", {"popup"}},
    {"popup_aod_off_hours.gui", {"popup"}},
    {"popup_celebrate_fireworks.gui",
     {"popup", "goal-value", "goal-unit", "goal-image", "goal-spin-image"}},
    {"popup_celebrate_rainbow.gui",
     {"popup", "background", "goal-group", "star-spin", "rainbow-module", "goal-value"}},
    {"payments/payment_pad.gui", {"popup", "payment-keypad", "keypad-highlight", "keypad-dot-4"}},
    {"popup_payment.gui",
     {"popup", "payment-selector", "card-0", "card-9", "payment-spinner", "payment-hdbg",
      "payment-header", "balance-footer", "card-button", "payment-lock", "p-splash",
      "splash-button"}},
    {"payments/payment_implicit.gui", {"popup"}},
    {"payments/payment_implicit_swipe.gui", {"popup"}},
    {"security_locked.gui", {"popup"}},
    {"popup_ipass.gui",
     {"popup", "header", "copy", "footer", "aligner", "ipass-left", "ipass-mid", "confirm-icon"}},
    // the notification centre: the list in its tray, the toast's card and the card the previous
    // toast slides out on
    {"popup_notif_center.gui",
     {"popup", "content", "notif-pool", "clear-button-pool", "status-bar", "date-text",
      "quick-controls", "toast", "notif-dummy"}},
    // the single notification and alert, and the notification's reply views
    {"popup_notif_single.gui",
     {"notif-single", "popup", "detail", "anim-y-out", "anim-height-out", "timestamp", "title",
      "content", "action-button-0", "action-0", "action-button-5"}},
    {"popup_notif_alert.gui",
     {"notif-alert", "popup", "detail", "timestamp", "title", "content", "action-button-0"}},
    {"popup_notif_single_secondary.gui",
     {"notif-single-secondary", "popup", "secondary-action-tile-list", "dictation-tile",
      "dictate-button", "select-language-button", "quick-text-0", "quick-text-button-2",
      "emoji-button-0", "emoji-button-2", "more-emojis-button-tile", "more-emojis-button",
      "more-quick-texts-button-tile", "more-quick-texts-button"}},
    {"popup_notif_single_more_quick_texts.gui",
     {"more-quick-texts", "popup", "quick-text-0", "quick-text-9", "quick-text-button-9"}},
    {"popup_notif_single_more_emojis.gui",
     {"more-emojis", "popup", "more-emojis-tile-list", "line-2", "line-6", "emoji-button-0",
      "emoji-button-17", "send-button", "cancel-button"}},
    {"popup_notif_single_response.gui",
     {"notif-single-response", "popup", "response-text", "confirm-layout", "undo-layout",
      "sent-layout", "retry-button", "send-button", "undo-button"}},
    {"popup_dictation_select_language.gui",
     {"popup", "language-en-US", "language-zh-TW", "language-button"}},
    {"popup_dictation_disabled.gui", {"popup", "dictation-disabled-button"}},
};

// The instance has the toolkit's classes and the ones the popup host registers for these views,
// nothing more: a view that names another class does not load on the watch either.
void PrintTo(const ViewRow &row, std::ostream *os) {
    *os << row.file;
}

// Joins the live view fixture with a row as the parameter. gtest builds a new fixture object for
// each row, so a view opened for one row is not carried in the fixture to the next.
class PopupViews : public popuptest::PopupLiveView,
                   public ::testing::WithParamInterface<ViewRow> {};

// Runs once per row of kViews. Setup and loading use ASSERT, since the id checks mean nothing
// without a loaded view; the ids themselves use EXPECT, so a single run reports all the missing
// ones.
TEST_P(PopupViews, LoadsWithTheIdsItsPopupUses) {
    const ViewRow &row = GetParam();
    // Some rows name a file below "payments/", so that subfolder must exist under the test's own
    // folder before open() is called. The leading dot makes the path relative to the working
    // directory. With -p the command also creates missing parents and still returns 0 when the
    // folder is already there.
    ASSERT_EQ(system(("mkdir -p ." + folder + "/payments").c_str()), 0);
    ASSERT_EQ(open(row.file), 0);
    ASSERT_NE(view, nullptr);
    // A result of 0 counts as not found. The id is appended to the message because the failed
    // expression alone would not tell which entry of the row is missing.
    for (const char *id : row.ids) EXPECT_NE(find(id), 0) << id;
    // Comes after the lookups, so the ids are checked in the view as open() leaves it and not in
    // the state it reaches once settled.
    settle();
}

// Takes no parameter: these checks concern single views or the instance itself, and gtest wants
// all tests of one suite to share one fixture class.
class PopupClasses : public popuptest::PopupLiveView {};

// The music popup's provider colours, one of which it shows.
TEST_F(PopupClasses, TheMusicViewHoldsEveryProviderColour) {
    ASSERT_EQ(open("popup_music.gui"), 0);
    // The row for popup_music.gui in kViews does not list these three ids, so dropping one from
    // this loop would leave it unchecked in this table of views.
    for (const char *id : {"music-color-id", "vantrel-color-id", "quil-color-id"})
        EXPECT_NE(find(id), 0) << id;
}

// The classes the popup host registers for its views, the music popup's among them.
TEST_F(PopupClasses, TheHostRegistersEveryClassItsViewsName) {
    // No view is opened here: the classes have to be present on the instance as the fixture sets
    // it up. The list is kept by hand, so a newly registered class is covered only once its name
    // is added.
    for (const char *name :
         {"pairing-screen-widget", "combo-button", "scroll-indicator-cog-tracking", "spinner",
          "marquee-text-widget", "mixed-text", "battery-indicator", "text-toggle",
          "square-button-toggle", "dynamic-resize", "popup-tray", "swipe-right",
          "elapsed-time-value", "text-resize", "voice-assistant", "status-bar"}) {
        GravuWidgetHandler handler = nullptr;
        // Only the return value is judged; the handler is a required output that this test
        // ignores. The lookup goes through the event loop, whereas the music tray test below asks
        // the instance.
        EXPECT_NE(lookup_widget_type(instance->event_loop, name, &handler), 0) << name;
    }
}

// The music popup's text slots are of the popup's own class, registered with the others.
TEST_F(PopupClasses, TheMusicTrayClassIsRegistered) {
    GravuWidgetHandler handler = nullptr;
    EXPECT_NE(lookup_widget_type_ref(instance, "music-tray-anim", &handler), 0);
    // A nonzero lookup shows only that the name is known. Comparing the handler also proves that
    // it leads to the music popup's own function, and since the variable starts as null, a lookup
    // that left it unset would fail here.
    EXPECT_EQ(handler, MusicTrayAnimWidget_HandleEvent);
}

// The last argument names each test after its view, giving for example
// "SystemPopups/PopupViews.LoadsWithTheIdsItsPopupUses/popup_fwup", which can be used as a filter
// to run one view.
INSTANTIATE_TEST_SUITE_P(SystemPopups, PopupViews, ::testing::ValuesIn(kViews),
                         [](const ::testing::TestParamInfo<ViewRow> &info) {
                             std::string name = info.param.file;
                             std::string out;
                             // gtest accepts only letters, digits and underscores in a parameter
                             // name, and the names must be unique. "payments/payment_pad.gui"
                             // loses its last four characters and its slash becomes an underscore,
                             // giving "payments_payment_pad". Two files that differ only in such
                             // punctuation would collide.
                             for (char c : name.substr(0, name.size() - 4))
                                 out += isalnum((unsigned char)c) ? c : '_';
                             return out;
                         });

} // namespace
