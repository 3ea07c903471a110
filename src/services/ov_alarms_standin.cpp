// Stands in for the alarm table until it is built: no alarms.
#include "services/ov_alarms.h"

void Ov_Alarms_Init() {}
