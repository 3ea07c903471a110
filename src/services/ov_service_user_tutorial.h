// User tutorial service.
#pragma once

// Creates the tutorial lock.
void Ov_ServiceUserTutorial_Init();
