// The confirmation and dialog popups: "confirm" (a result screen), "System Dialog",
// "AppCloseConfirm" (may the running app close to open another), "ResetFail" and "Template".
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvConfirmData {
    uint32_t result; // 0 paid or paired, 1 unpaired or failed, 2 audio connected, 3 audio failed,
                     // 4 transfer done, 5 transit payment
    uint8_t cardIndex;
    uint8_t spare;
    uint8_t shown; // 1 while on screen
};
static_assert(sizeof(sOvConfirmData) == 8, "the popup's private data");

constexpr uint32_t kAppCloseNameSize = 30;
constexpr int32_t kAppCloseMaxArgs = 3;

// The request a caller hands "AppCloseConfirm", and the popup's copy of it. The popup's copy
// owns its argument texts: they are its own copies, freed when the popup goes.
struct sOvAppCloseRequest {
    char openApp[kAppCloseNameSize];
    char runningApp[kAppCloseNameSize];
    uint32_t reason;
    uint8_t uuid[16];
    int32_t argCount;
    char *args[kAppCloseMaxArgs];
};
static_assert(sizeof(sOvAppCloseRequest) == 112, "the popup's private data");

uint32_t Confirm_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                              uint16_t sub_kind, uintptr_t data);
const char *Confirm_GetGuiPath(PopupContext *context, svgml *below);
int Confirm_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t SystemDialog_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                   uint16_t sub_kind, uintptr_t data);
int SystemDialog_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                           int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t AppCloseConfirm_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                      uint16_t sub_kind, uintptr_t data);
int AppCloseConfirm_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                              int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
// Takes a caller's request into the popup's record: the names cut to 29 bytes and terminated,
// at most three argument texts copied (the popup's own), the ones held before released.
void AppCloseConfirm_TakeRequest(sOvAppCloseRequest *data, const sOvAppCloseRequest *request);
// Frees the argument texts the record owns.
void AppCloseConfirm_ReleaseArgs(sOvAppCloseRequest *data);
// The question of the view: the two names, and the further sentence for reason 18.
void AppCloseConfirm_FormatCopy(svgml *view, const sOvAppCloseRequest *data, char *out,
                                uint32_t size);
int ResetFail_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                        intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t Template_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                               uint16_t sub_kind, uintptr_t data);
int Template_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                       intptr_t a1, intptr_t a2, intptr_t a3);

extern const PopupDescriptor kConfirmDescriptor;
extern const PopupDescriptor kSystemDialogDescriptor;
extern const PopupDescriptor kAppCloseConfirmDescriptor;
extern const PopupDescriptor kResetFailDescriptor;
extern const PopupDescriptor kTemplateDescriptor;
