// The companion-messaging port of the JavaScript runtime: the app's one session with the
// companion-messaging service, its state, sends, and the data-sent notice to the app itself.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Message class of the port's notices to its own app: subtype 0 data sent, 1 a new-file notice
// replayed (3 is the JPEG decoder's step).
constexpr int16_t kOvJsMsgPortNotice = kov_msg_js_jpeg;
enum : int16_t {
    kOvJsPortNoticeDataSent = 0,
    kOvJsPortNoticeNewFile = 1,
};

// The largest message the service carries.
constexpr uint32_t kOvJsMessagingMaxSize = 1027;

// Send results.
enum : uint32_t {
    kOvJsSendDone = 0,
    kOvJsSendBusy = 1,
    kOvJsSendStatus15 = 2,
    kOvJsSendNoService = 3,
    kOvJsSendFailed = 4,
};

bool Ov_Tolvaport_Messaging_Open();
void Ov_Tolvaport_Messaging_Close();
bool Ov_Tolvaport_Messaging_IsClosed();
uint32_t Ov_Tolvaport_Messaging_GetMaxMessageSize();
uint32_t Ov_Tolvaport_Messaging_Send(const uint8_t *bytes, uint32_t size);
// 0 when the data-sent notice was posted to the app's own queue, 1 otherwise.
uint32_t Ov_Tolvaport_Messaging_NotifyDataSent();
