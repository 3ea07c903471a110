// Start-up of the virtual OS.
#pragma once

// Creates the queue and channel tables and the channel block pool; a failure is fatal.
void Ov_Vos_Init();
