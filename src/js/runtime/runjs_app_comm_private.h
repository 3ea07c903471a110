// Companion messages of the JavaScript app host: session changes and packets of the
// companion-messaging service turned into the messaging module's notices.
#pragma once

#include <cstdint>

uint32_t Ovapp_RunJs_HandleAppCommMsg(int16_t subtype, const void *payload);
