// GUI thread: owns the window manager and its queue "GUIQ", and starts the system app.
#pragma once

// Thread "GUI": creates "GUIQ" (20 entries, 32-byte payloads), sets init bit 1, waits for all
// init bits, then runs the window manager's loop for the life of the process.
void Ov_Gui_Thread(void *argument);
