// Phone-bound notification data: there is no phone on the desktop.
#include "host/sim/ov_sim_notification.h"

eOvStatus Ov_Notification_SendReplyText(const char *, uint32_t) {
    return kov_not_supported;
}

eOvStatus Ov_Notification_SendAncsData(const void *, uint32_t) {
    return kov_not_supported;
}

eOvStatus Ov_Notification_DeleteAllOnPhone(const void *) {
    return kov_not_supported;
}
