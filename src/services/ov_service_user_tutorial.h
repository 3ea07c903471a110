// User tutorial service: passes the tutorial state changes of the system screens on to the
// subscribed queues.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Tutorial messages: class 98, subtype = the event bits, value = ms time, payload as sent.
constexpr int16_t kOvMsgTutorial = 98;
constexpr uint16_t kOvTutorialClientCount = 2;

// Creates the tutorial lock.
void Ov_ServiceUserTutorial_Init();
// Sends the 4-byte state to every client whose mask has one of the event bits (0: every
// client); the status of the last failed send, else 0.
eOvStatus Ov_ServiceUserTutorial_SendState(uint32_t state, uint16_t events);
eOvStatus Ov_ServiceUserTutorial_Send(uint16_t events, const void *payload, uint32_t length);
// Registers the queue for every event: 0; 2 when both places are taken; the channel's refusal.
eOvStatus Ov_ServiceUserTutorial_RegisterClient(uint32_t queue);
// 0; 1 when the queue is not registered.
eOvStatus Ov_ServiceUserTutorial_UnregisterClient(uint32_t queue);
