// What the system popups (settings, activity, wallet, power, always-on display, dialogs and
// device procedures) share: their context lookup, the alerting conditions, their texts and the
// small element steps every one of them takes.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "popups/ovgui_popups_product.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"

struct AppCommon;

// Vibration patterns the popups play.
enum : uint32_t {
    kPopupVibeCelebrationShort = 0,
    kPopupVibeCelebrationLong = 1,
    kPopupVibeNudge = 4,
    kPopupVibePing = 6,
    kPopupVibeConfirmation = 7,
};

// A non-fatal report naming the step ("%s" of the popups' log lines) and the failed expression.
#define POPUP_SYS_REPORT(step, expr)                                                               \
    ASSERT_Log(kPopupAssertModule, OV_HERE(), __FILE__, __LINE__, (step), (expr))

// The popup context of a view, none when the view belongs to no popup.
PopupContext *PopupSys_ContextOf(svgml *view);
// The popup's private data, none without a context.
void *PopupSys_Data(PopupContext *context);
// No relax session runs and no popup holds focus: the popup may vibrate.
bool PopupSys_MayAlert();
// Do-not-disturb suppression or sleep mode is active.
bool PopupSys_IsQuiet();
// Plays the pattern when the popup may alert.
void PopupSys_VibeIfAllowed(uint32_t pattern);
// Pokes the display when the always-on display is active.
void PopupSys_PokeIfAod();
// The text of an id in the popups' language table; none when the table lacks it.
const char *PopupSys_Text(svgml *view, uint32_t text_id);
// An element anywhere below `start` (the whole view for 0); 0 when absent.
int32_t PopupSys_Find(svgml *view, int32_t start, const char *name);
// Sets the text of the element (found by name under `start`) to the language text; nothing
// when the element or the text is missing.
void PopupSys_SetTextById(svgml *view, int32_t start, const char *name, uint32_t text_id);
void PopupSys_SetText(svgml *view, int32_t start, const char *name, const char *text);
// Animates the element found by name (nothing when absent).
void PopupSys_Animate(svgml *view, int32_t start, const char *name, int32_t trigger,
                      uint32_t flags);
// The second pass of a load or reload.
inline bool PopupSys_IsSetupPass(int32_t event, intptr_t a3) {
    return (event == kEvLoad || event == kEvReload) && a3 == 2;
}
// Loads the popups' language table into the host app (once); the texts of every popup view come
// from it. A missing table leaves the views with their placeholders.
void PopupSys_LoadTexts(AppCommon *host);

// The start of these popups on the host app: their texts, the services that post to the host
// queue for them (goals, firmware update, wallet, run detection, the battery library) and the
// widget classes their views use. A registration that fails is reported and the popups that
// need it stay quiet; the others go on.
void Ovgui_Popups_SystemInit(AppCommon *host);
// The widget classes these popups' views use, on a toolkit instance; 0 or the first failure.
int Ovgui_Popups_RegisterSystemWidgets(GravuInstance *instance);
void Ovgui_Popups_SystemUninit(AppCommon *host);
