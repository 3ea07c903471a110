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
int CheckboxTileWidget_Register(GravuInstance *instance);
int GpsWidget_Register(GravuInstance *instance);
int TumblerViewWidget_Register(GravuInstance *instance);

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
GRAVU_WIDGET(checkbox_tile_event);
GRAVU_WIDGET(gps_widget_event);
GRAVU_WIDGET(tumblerview_event);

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
