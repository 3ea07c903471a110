// The system's own widget classes: their register functions, handlers and public operations.
#pragma once

#include <cstdint>

#include "toolkit/event/register_widget_type.h"
#include "toolkit/widgets/gravu_widgets.h"

// Register functions: (toolkit instance) -> 0 or the registry's status (12 full, 17 bound to
// another handler, 22 bad argument). Registering the same class twice answers 0.
int ComboButtonWidget_Register(GravuInstance *instance);
int MarqueeTextWidget_Register(GravuInstance *instance);
int StatusBarWidget_Register(GravuInstance *instance);
int SquareButtonToggleWidget_Register(GravuInstance *instance);
int TapButtonWidget_Register(GravuInstance *instance);
int ApplicationPopupWidget_Register(GravuInstance *instance);
int TextToggleWidget_Register(GravuInstance *instance);
int PairingScreenWidget_Register(GravuInstance *instance);
int SpinnerWidget_Register(GravuInstance *instance);
int ScrollIndicatorWidget_Register(GravuInstance *instance);
int BatteryIndicatorWidget_Register(GravuInstance *instance);
int KeypadWidget_Register(GravuInstance *instance);
int ElapsedTimeValueWidget_Register(GravuInstance *instance);
int CircleWipeViewWidget_Register(GravuInstance *instance);
int CycleViewWidget_Register(GravuInstance *instance);
int CycleViewItemWidget_Register(GravuInstance *instance);
int PopupTrayWidget_Register(GravuInstance *instance);
int CheckboxTileWidget_Register(GravuInstance *instance);
int GpsWidget_Register(GravuInstance *instance);
int TumblerViewWidget_Register(GravuInstance *instance);
int LargeValueWidget_Register(GravuInstance *instance);
int MediumValueWidget_Register(GravuInstance *instance);
int TextResizeWidget_Register(GravuInstance *instance);
int DynamicResizeWidget_Register(GravuInstance *instance);
int SwipeRightWidget_Register(GravuInstance *instance);
int VoiceAssistantWidget_Register(GravuInstance *instance);

// Class handlers.
GRAVU_WIDGET(combo_button_event);
GRAVU_WIDGET(cog_tracking_event);
GRAVU_WIDGET(marquee_text_event);
GRAVU_WIDGET(status_bar_event);
GRAVU_WIDGET(square_button_toggle_event);
GRAVU_WIDGET(tap_button_widget);
GRAVU_WIDGET(application_popup_event);
GRAVU_WIDGET(text_toggle_event);
GRAVU_WIDGET(pairing_screen_event);
GRAVU_WIDGET(spinner_event);
GRAVU_WIDGET(scroll_indicator_event);
GRAVU_WIDGET(battery_indicator_event);
GRAVU_WIDGET(keypad_event);
GRAVU_WIDGET(keypad_button_event);
GRAVU_WIDGET(elapsed_time_value_event);
GRAVU_WIDGET(circle_wipe_view_event);
GRAVU_WIDGET(cycleview_event);
GRAVU_WIDGET(cycleview_item_event);
GRAVU_WIDGET(popup_tray_event);
GRAVU_WIDGET(checkbox_tile_event);
GRAVU_WIDGET(gps_widget_event);
GRAVU_WIDGET(tumblerview_event);
GRAVU_WIDGET(value_widget_event);
GRAVU_WIDGET(text_resize_event);
GRAVU_WIDGET(dynamic_resize_event);
GRAVU_WIDGET(swipe_right_event);
GRAVU_WIDGET(voice_assistant_event);

// Tumbler: the number of digits its items are padded to with leading zeroes (1 to 4; others
// turn padding off); 22 (reported) when the tumbler has no "leading-zero-limit".
int TumblerViewWidget_SetLeadingZeroLimit(svgml *view, int32_t tumbler, int32_t limit);

// Combo button: shows (expand) or hides (collapse) it, animated or at once without sound.
int ComboButtonWidget_SetVisible(svgml *view, int32_t element, int32_t show, int32_t animate);
// Enables or disables it (enable or disable animations).
int ComboButtonWidget_SetEnabled(svgml *view, int32_t element, int32_t enable);
// Marquee: sets the text, static (ellipsis, no scrolling) or scrolling when wider than the widget.
int MarqueeTextWidget_SetText(svgml *view, int32_t element, int32_t length, const char *text,
                              bool is_static);
// Marquee: starts scrolling unless the text is static.
int MarqueeTextWidget_StartScroll(svgml *view, int32_t element);
// Popup tray: attaches the content group it fits itself to (22 for a tray or group that is not a
// use or svg, or a tray with another data size).
int PopupTrayWidget_SetContent(svgml *view, int32_t tray, int32_t group);
// Popup tray: the value of the first `var` with the id inside the tray (0x80000000 for none).
int32_t PopupTrayWidget_GetVarValue(svgml *view, int32_t tray, const char *name);

// Value texts: lays out the value, unit and label of a "large-value" or "medium-value" element,
// stepping font sizes down until they fit; 22 (reported) for a null view or value, an element
// that is none, not a use or svg, or of another class.
int LargeValueWidget_SetText(svgml *view, int32_t element, const char *value, const char *unit,
                             const char *label);
int MediumValueWidget_SetText(svgml *view, int32_t element, const char *value, const char *unit,
                              const char *label);
// A unit label with plural forms: up to three system text ids; with three the count chooses
// (above 1 the third, 1 the second, else the first), with fewer the first is used.
struct ValueUnitText {
    const uint32_t *ids;
    uint64_t count;
};
struct ValueUnitTextPair {
    const ValueUnitText *first;  // the label of a nested "large-value"
    const ValueUnitText *second; // the label of a nested "medium-value" and the second text
};
// The length of the system text of the id chosen for the count, 0 when missing.
uint32_t ValueWidget_GetUnitText(const uint32_t *ids, uint64_t id_count, char *buffer,
                                 uint32_t size, int64_t count);
// Fills a layout: a nested value widget gets the main text, the extra text as unit and the
// label; otherwise the elements with the first and second ids (default "text" and "unit") get
// the main and second texts and each "aligned-content" inside re-aligns.
void prv_fill_value_layout(svgml *view, int32_t layout, int64_t time, const ValueUnitTextPair *pair,
                           const char *first_id, const char *second_id, const char *main,
                           const char *second, const char *extra);
// A value-widget routine keeping a value in `value` and a mode in `mode`, calling the layout
// callback when either changes and after the second pass of load and reload.
typedef void (*ValueLayoutCallback)(svgml *view, int32_t element, int64_t time, void *user);
int ValueWidget_GenericEvent(svgml *view, int32_t source, int32_t element, int64_t time,
                             int32_t code, intptr_t a1, intptr_t a2, intptr_t a3,
                             ValueLayoutCallback layout, void *user);
