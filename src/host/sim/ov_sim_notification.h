// Phone-bound notification data: there is no phone on the desktop.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// 9 (not supported).
eOvStatus Ov_Notification_SendReplyText(const char *text, uint32_t length);
eOvStatus Ov_Notification_SendAncsData(const void *data, uint32_t length);
// Asks the phone to delete all its notifications: 9 (not supported).
eOvStatus Ov_Notification_DeleteAllOnPhone(const void *list);
