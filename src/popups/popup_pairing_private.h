// The Bluetooth pairing popup: shows the pairing code at full brightness while a phone pairs.
#pragma once

#include "gui/ovgui_popupmgr.h"

int Pairing_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3);
extern const PopupDescriptor kPairingDescriptor;
