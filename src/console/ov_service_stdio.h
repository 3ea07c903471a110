// Standard-input service of the console: wakes the console when input may be waiting, and the
// raw reads and writes of standard input and output.
#pragma once

#include <cstdint>

#include "vos/ov_vos_flags.h"

// Remembers the event-flag group and the bits to set in it when input may be waiting.
void Ov_ServiceStdio_RegisterRx(sOvVosFlags *group, uint8_t bits);
void Ov_ServiceStdio_UnregisterRx();
// Sets the registered bits in the registered group (OR); nothing without a group or bits.
void Ov_ServiceStdio_NotifyRx();
// Called every 10 ms by "SerialPoll" while input may be waiting: when standard input is not at
// its end, as NotifyRx.
void Ov_ServiceStdio_PollRx();
// Blocks until input may be waiting for the console: bytes in the stream's buffer, or standard
// input readable without waiting (a byte, or its end).
void Ov_ServiceStdio_WaitInput();
// True when standard input is a terminal that echoes what is typed itself (its line discipline's
// echo is on): the console then does not echo the line a second time.
bool Ov_ServiceStdio_InputEchoes();
// One write of the block to standard output, then a flush; the count written.
uint32_t Ov_ServiceStdio_Write(const void *data, uint32_t length);
// 0 at once when standard input is at its end; else blocking reads of one byte until the count
// is reached or a read gives nothing. The count read.
uint32_t Ov_ServiceStdio_Read(void *buffer, uint32_t count);
