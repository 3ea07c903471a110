// Standard-input service of the console: tells the console when input is ready.
#pragma once

// Called every 10 ms by "SerialPoll": when standard input is not at its end, wakes the console.
void Ov_ServiceStdio_PollRx();
