// Module "messaging": the app's peer socket to its companion, one CBOR-encoded value per
// message, with a send queue for messages the service cannot take yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "js/engine/quoll.h"

// State slot of the module.
enum : uint32_t { kOvJsStateMessaging = 16 };

void Ov_JsAPI_Messaging_Init();
void Ov_JsAPI_Messaging_Deinit();
quoll_value_t Ov_JsAPI_Messaging_Get();

// Entry points of the app host's companion-message handler.
void Ov_JsAPI_Messaging_OnOpen();
bool Ov_JsAPI_Messaging_HasMessageListeners();
void Ov_JsAPI_Messaging_OnMessage(const uint8_t *bytes, size_t size);
void Ov_JsAPI_Messaging_OnClose(uint32_t code, const char *reason, bool was_clean);
void Ov_JsAPI_Messaging_OnError(uint32_t code, const char *message);
void Ov_JsAPI_Messaging_OnDataSent();
void Ov_JsAPI_Messaging_Flush();
void Ov_JsAPI_Messaging_CheckBufferedAmount();
