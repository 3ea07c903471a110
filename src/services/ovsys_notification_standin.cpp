// Stands in for the notification store until it is built: no notifications.
#include "services/ovsys_notification.h"

void Ovsys_Notification_Init() {}
