// User alarms: the stored alarm table.
#pragma once

// Creates the alarms lock and reads and validates the stored user alarms.
void Ov_Alarms_Init();
